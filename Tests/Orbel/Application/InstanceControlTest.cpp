// The running-copies limit, shown with real processes: the test program
// starts itself again; under KALMORA_COPY_TEST the child runs only the small
// copy routine below and reports on stdout.
#include "Application/OrbelInstanceControl.h"
#include "Application/OrbelVersionInfo.h"

#include "KalmoraVersion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Stdout is a pipe in a child copy and so is buffered in blocks; without the flush the parent
// would wait for a line that has not left the child.
void Say(const char *Text)
{
    std::fputs(Text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A child copy: counts itself under KALMORA_COPY_PATH with the limit
// KALMORA_COPY_MAX, then runs until its stdin closes. Prints "REFUSED",
// "RUNNING", later "RAISED" when another copy brought its window forward.
void RunCopy()
{
    // The window is shown before the control decides, so that a refused copy has something to
    // hide.
    QWidget Main;
    Main.setWindowTitle(QStringLiteral("copy"));
    Main.show();
    TKInstanceControl Control;
    Control.SetProgramPath(qEnvironmentVariable("KALMORA_COPY_PATH"));
    const quint32 Max = qEnvironmentVariableIntValue("KALMORA_COPY_MAX");
    Control.OnGetMaxInstances = [Max](QObject *, quint32 &MaxInstances) { MaxInstances = Max; };
    quint64 Raised = 0;
    Control.OnMaxInstancesReached = [&Raised](QObject *, quint64 Handle) { Raised = Handle; };
    // The count and the decision happen here, so the path and both callbacks have to be set first.
    Control.Loaded();
    if (Control.Refused()) {
        const bool Hidden = !Main.isVisible();
        // Raised holds the handle passed to the callback, which the parent compares with the first
        // copy's process id; it stays 0 if the callback did not run.
        Say(QStringLiteral("REFUSED %1 %2").arg(Raised).arg(Hidden ? "hidden" : "shown").toLatin1().constData());
        // The queued quit ends the loop at once.
        QTimer::singleShot(5000, [] { Say("NOQUIT"); qApp->exit(9); });
        qApp->exec();
        return;
    }
    // Minimised before RUNNING is printed. A parent that waits for that line can then start
    // another copy, knowing that a window no longer minimised was brought forward by it.
    Main.showMinimized();
    Say(QStringLiteral("RUNNING %1").arg(QCoreApplication::applicationPid()).toLatin1().constData());
    QTimer Poll;
    bool Reported = false;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        if (!Reported && !Main.isMinimized()) {
            Reported = true;
            Say("RAISED");
        }
    });
    Poll.start(20);
    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        char Buffer[64];
        // A result of 0 is end of file, reached when the parent closes the pipe. A descriptor at
        // end of file stays readable, so the notifier is switched off to keep it from firing again
        // before the loop ends.
        if (::read(STDIN_FILENO, Buffer, sizeof Buffer) <= 0) {
            Input.setEnabled(false);
            qApp->quit();
        }
    });
    // Ends a copy after a minute if its stdin never closes.
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    qApp->exec();
}

// Drives one child copy from the parent. The constructor starts it, WaitFor reads its output, and
// End lets it quit normally, while the destructor kills it if it is still running, for instance
// after a failed assertion.
class TCopy
{
public:
    TCopy(const QString &Path, int Max)
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("KALMORA_COPY_TEST"), QStringLiteral("1"));
        Env.insert(QStringLiteral("KALMORA_COPY_PATH"), Path);
        Env.insert(QStringLiteral("KALMORA_COPY_MAX"), QString::number(Max));
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        P.setProcessEnvironment(Env);
        P.setProcessChannelMode(QProcess::SeparateChannels);
        // The same test binary is started with a filter that leaves only the copy routine; the
        // variable set above keeps that test from skipping itself.
        P.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=InstanceControlCopy.Run")});
    }
    ~TCopy()
    {
        if (P.state() != QProcess::NotRunning) {
            P.kill();
            P.waitForFinished(5000);
        }
    }
    // The first line starting with Prefix, waiting up to 20 s.
    QString WaitFor(const QString &Prefix)
    {
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < 20000) {
            // Lines are consumed as they are read, so a later call sees only what came after.
            // Googletest's own output arrives on the same stream and is passed over, but kept in
            // Seen for failure messages.
            while (P.canReadLine()) {
                const QString Line = QString::fromLatin1(P.readLine()).trimmed();
                Seen << Line;
                if (Line.startsWith(Prefix))
                    return Line;
            }
            // The child has ended, so one last look is taken for output not yet fetched; without
            // any, the wait ends early instead of running its full time.
            if (P.state() == QProcess::NotRunning && !P.canReadLine())
                if (!P.waitForReadyRead(0))
                    break;
            P.waitForReadyRead(100);
        }
        // A null string stands for both a timeout and a child that ended without the line.
        return QString();
    }
    // Ends the copy normally: its stdin closes and it quits.
    bool End()
    {
        P.closeWriteChannel();
        return P.waitForFinished(20000);
    }
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended.
    bool Finished(int Ms) { return P.state() == QProcess::NotRunning || P.waitForFinished(Ms); }
    qint64 Pid() const { return P.processId(); }

    QProcess P;
    QStringList Seen;
};

// A new UUID each time keeps a test from counting copies of another test or run. The path only
// names the record; the program started is the test binary.
QString UniquePath()
{
    return QStringLiteral("/opt/kalmora test/%1/kalmora").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

// Entry point for the child processes, skipped in a normal run of the test program.
TEST(InstanceControlCopy, Run)
{
    if (qEnvironmentVariableIsEmpty("KALMORA_COPY_TEST"))
        GTEST_SKIP() << "runs only as a child copy";
    RunCopy();
}

TEST(InstanceControl, SecondCopyRaisesTheFirstAndEnds)
{
    const QString Path = UniquePath();
    TCopy First(Path, 1);
    const QString Running = First.WaitFor(QStringLiteral("RUNNING"));
    ASSERT_FALSE(Running.isEmpty()) << First.Seen.join('|').toStdString();

    TCopy Second(Path, 1);
    const QString Refused = Second.WaitFor(QStringLiteral("REFUSED"));
    ASSERT_FALSE(Refused.isEmpty()) << Second.Seen.join('|').toStdString();
    // The refused copy names the first one's process and hid its window.
    EXPECT_EQ(Refused, QStringLiteral("REFUSED %1 hidden").arg(First.Pid()));
    // Its stdin is still open, so the second copy must have ended by itself.
    EXPECT_TRUE(Second.Finished(10000));
    EXPECT_FALSE(First.WaitFor(QStringLiteral("RAISED")).isEmpty());
    // The refused copy is not counted.
    EXPECT_EQ(TKInstanceControl::RunningCopies(Path), 1);
    EXPECT_TRUE(First.End());
    EXPECT_EQ(TKInstanceControl::RunningCopies(Path), 0);
}

TEST(InstanceControl, LimitOfThreeFreesASlotWhenACopyEnds)
{
    const QString Path = UniquePath();
    std::vector<std::unique_ptr<TCopy>> Copies;
    for (int i = 0; i < 3; ++i) {
        Copies.push_back(std::make_unique<TCopy>(Path, 3));
        // Waiting for each copy in turn makes sure all three hold a slot before the fourth starts.
        ASSERT_FALSE(Copies.back()->WaitFor(QStringLiteral("RUNNING")).isEmpty()) << i;
    }
    TCopy Fourth(Path, 3);
    EXPECT_FALSE(Fourth.WaitFor(QStringLiteral("REFUSED")).isEmpty());

    ASSERT_TRUE(Copies[1]->End());
    TCopy Fifth(Path, 3);
    EXPECT_FALSE(Fifth.WaitFor(QStringLiteral("RUNNING")).isEmpty()) << Fifth.Seen.join('|').toStdString();
    // The two remaining copies and the fifth make three; the fourth was refused and is not among
    // them.
    EXPECT_EQ(TKInstanceControl::RunningCopies(Path), 3);
}

TEST(InstanceControl, KilledCopyDoesNotBlockAStart)
{
    const QString Path = UniquePath();
    TCopy First(Path, 1);
    ASSERT_FALSE(First.WaitFor(QStringLiteral("RUNNING")).isEmpty());
    // A killed process has no chance to take itself off the count, yet the next start must find
    // the slot free.
    First.P.kill();
    ASSERT_TRUE(First.P.waitForFinished(5000));

    TCopy Next(Path, 1);
    EXPECT_FALSE(Next.WaitFor(QStringLiteral("RUNNING")).isEmpty()) << Next.Seen.join('|').toStdString();
}

TEST(InstanceControl, DifferentPathsCountSeparately)
{
    const QString Path = UniquePath();
    QString Other = Path;
    // Replaces both matches: "/opt/kalmora test/<id>/kalmora" becomes "/opt/other
    // test/<id>/other".
    Other.replace(QStringLiteral("/kalmora"), QStringLiteral("/other"));
    TCopy A(Path, 1);
    ASSERT_FALSE(A.WaitFor(QStringLiteral("RUNNING")).isEmpty());
    TCopy B(Other, 1);
    EXPECT_FALSE(B.WaitFor(QStringLiteral("RUNNING")).isEmpty());
    // Paths differing only in spaces or backslashes share one record.
    EXPECT_EQ(TKInstanceControl::MappingNameOf(QStringLiteral("C:\\Program Files\\K\\k.exe")),
              QStringLiteral("C:ProgramFilesKk.exe"));
    EXPECT_EQ(TKInstanceControl::MappingNameOf(QStringLiteral("C:\\ProgramFiles\\K\\k.exe")),
              TKInstanceControl::MappingNameOf(QStringLiteral("C:\\Program Files\\K\\k.exe")));
}

TEST(InstanceControl, OnlyOnePerProcessAndDisabledDoesNothing)
{
    TKInstanceControl First;
    EXPECT_THROW(TKInstanceControl Second, EInstanceControl);
    // Has to precede Loaded, which would otherwise count this process.
    First.SetEnabled(false);
    First.Loaded();
    EXPECT_FALSE(First.Counted());
    EXPECT_FALSE(First.Refused());
}

TEST(VersionInfo, RunningProgramCarriesTheBuildVersion)
{
    TKVersionInfo Info;
    EXPECT_EQ(Info.LangCharSet(), QStringLiteral("040904B0"));
    EXPECT_EQ(Info.FileVersion(), QStringLiteral(KALMORA_VERSION));
    EXPECT_EQ(Info.ProductVersion(), QStringLiteral(KALMORA_VERSION));
    EXPECT_EQ(Info.ProductName(), QStringLiteral("Kalmora"));
    EXPECT_EQ(Info.Comment(), QStringLiteral(KALMORA_VERSION_COMMENT));
    QString Value;
    EXPECT_TRUE(Info.GetValue(QStringLiteral("\\StringFileInfo\\040904B0\\FileVersion"), Value));
    // A missing name makes GetValue return false, while GetLocalValue below answers with an empty
    // string.
    EXPECT_FALSE(Info.GetValue(QStringLiteral("\\StringFileInfo\\040904B0\\Nothing"), Value));
    EXPECT_TRUE(Info.GetLocalValue(QStringLiteral("Nothing")).isEmpty());
}

TEST(VersionInfo, FileWithoutVersionBlockRaises)
{
    TKVersionInfo Info;
    // A plain text file, which carries no version block.
    Info.SetFileName(QStringLiteral("/etc/hostname"));
    try {
        (void)Info.FileVersion();
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Error in detecting VersionInfo size!"));
    }
    // Setting the program again drops the failure.
    Info.SetFileName(QCoreApplication::applicationFilePath());
    // Reads through the same object, showing that the earlier failure does not stick.
    EXPECT_EQ(Info.FileVersion(), QStringLiteral(KALMORA_VERSION));
}
