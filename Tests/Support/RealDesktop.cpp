/*
 * Brings up a whole working day on a private virtual X display: a demo server, a claim relay and
 * the client program. Mouse and keyboard input goes in through xdotool, while questions about
 * widgets go over a local socket to the program's probe. The order of starting matters: the
 * display number names the database connection, the relay is configured from the server's
 * database, and the program needs the server's port. Every started piece is held in one parts
 * object, which the destructor takes down. A failing step returns false and leaves its text in
 * FError.
 */
#include "RealDesktop.h"

#include "DemoRelay.h"
#include "ProcessBenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RealDesktop {

namespace RealDesktopLocal {

QRect RectOf(const QJsonObject &AObject)
{
    return QRect(AObject.value(QStringLiteral("x")).toInt(), AObject.value(QStringLiteral("y")).toInt(),
                 AObject.value(QStringLiteral("w")).toInt(), AObject.value(QStringLiteral("h")).toInt());
}

// Takes the first match only. An empty array, which Ask also gives when the connection is lost or
// the answer is late, leaves the place at its defaults.
TPlace PlaceOf(const QJsonArray &AAnswer)
{
    TPlace p;
    if (AAnswer.isEmpty())
        return p;
    p.Answer = AAnswer.first().toObject();
    p.Found = true;
    p.Hidden = p.Answer.value(QStringLiteral("hidden")).toBool();
    p.Rect = RectOf(p.Answer);
    return p;
}

// An unset or empty variable falls back to the build path, taken relative to the folder of the
// test binary and not to the current directory.
QString Program(const char *AVariable, const QString &ABuildPath)
{
    const QString set = qEnvironmentVariable(AVariable);
    return set.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(ABuildPath) : set;
}

} // namespace RealDesktopLocal

QRect TPlace::Button() const
{
    const QJsonObject b = Answer.value(QStringLiteral("button")).toObject();
    return b.isEmpty() ? QRect() : RealDesktopLocal::RectOf(b);
}

// The condition is tried before the clock is read, so AMs of 0 still gets one try. The limit is
// looked at only between tries: a condition that blocks for long can overrun it. The thread sleeps
// in between and runs no Qt events.
bool WaitUntil(const std::function<bool()> &ACondition, int AMs)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition()) {
        if (t.elapsed() > AMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The ids start at -1 for "none". Server is a pointer because constructing it launches the
// process, which must wait until the display is up.
struct TRealDesktop::TParts
{
    pid_t DisplayPid = -1;
    int Display = -1;
    std::unique_ptr<KProcessBench::TDemoServer> Server;
    TDemoRelay Relay;
    QString RelayFolder;
    QProcess Program;
    QLocalSocket Probe;
    QString Database; // the connection's name
};

TRealDesktop::TRealDesktop(const QSize &AScreen, const QString &AWork)
    : F(std::make_unique<TParts>()), FScreen(AScreen), FWork(AWork)
{
}

TRealDesktop::~TRealDesktop()
{
    // The program goes before the server and the display it is connected to, and the display goes
    // last.
    F->Probe.abort();
    if (F->Program.state() != QProcess::NotRunning) {
        F->Program.terminate();
        if (!F->Program.waitForFinished(5000))
            F->Program.kill();
        F->Program.waitForFinished(5000);
    }
    F->Server.reset();
    // The name is still empty when Start failed before the connection was added.
    if (!F->Database.isEmpty())
        QSqlDatabase::removeDatabase(F->Database);
    // The guard matters: kill with -1 would signal every process this user may signal. The
    // blocking waitpid then reaps the child so that no zombie stays behind.
    if (F->DisplayPid > 0) {
        kill(F->DisplayPid, SIGTERM);
        waitpid(F->DisplayPid, nullptr, 0);
    }
}

// Returns false in every case, so that callers can write "return Fail(...)" or put it after "||".
bool TRealDesktop::Fail(const QString &AError)
{
    FError = AError;
    return false;
}

QString TRealDesktop::Display() const { return QStringLiteral(":%1").arg(F->Display); }

// Stops at the first step that fails; what was started until then stays up until the destructor
// runs.
bool TRealDesktop::Start()
{
    // The tools are installed by scripts/install-deps.sh; without them the
    // day cannot be driven, which is a failure, not a reason to skip.
    for (const char *tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return Fail(QStringLiteral("%1 is missing (scripts/install-deps.sh installs xvfb, xdotool, imagemagick)")
                            .arg(QString::fromLatin1(tool)));
    if (!StartDisplay())
        return false;
    // True keeps the password cost the environment sets: the day needs a signed-in user, not the
    // sign-in's real time.
    F->Server = std::make_unique<KProcessBench::TDemoServer>(true);
    if (!F->Server->Ready())
        return Fail(F->Server->Error());
    // The display number keeps the connection names of two desktops in one process apart, as in
    // RealDesktop123.
    F->Database = QStringLiteral("RealDesktop%1").arg(F->Display);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), F->Database);
    db.setDatabaseName(F->Server->DatabasePath());
    // Read-only, so a query of the test cannot change the server's data; writes go through SetUp.
    // The timeout waits up to 10 s for a lock the server holds.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        return Fail(QStringLiteral("the server's database does not open: ") + db.lastError().text());
    if (!StartRelay())
        return false;
    return StartProgram();
}

// The demo's clearing house, a relay of the day's own on a free port: a demo
// running beside the test keeps the settings' port.
bool TRealDesktop::StartRelay()
{
    // The column name is pasted into the SQL, as a name cannot be bound like a value, so pass
    // literals only. A NULL column and an absent row both come back as an empty string.
    const auto setting = [&](const char *AColumn) {
        return Scalar(QStringLiteral("SELECT COALESCE(%1, '') FROM CLEARING_HOUSE WHERE DESCRIPTION = 'Summit Claims Relay'")
                          .arg(QLatin1String(AColumn)))
            .toString();
    };
    F->RelayFolder = setting("SFTP_UPLOADFOLDER");
    // The relay takes the account and folder the demo row already holds, so only the port has to
    // be changed in the database afterwards.
    F->Relay.Start(setting("SFTP_USERNAME"), F->RelayFolder, setting("SFTP_PASSWORD"));
    if (F->Relay.Port <= 0)
        return Fail(QStringLiteral("the claim relay did not start: ") + F->Relay.Output);
    return SetUp(QStringLiteral("UPDATE CLEARING_HOUSE SET SFTP_PORT = ? WHERE DESCRIPTION = 'Summit Claims Relay'"),
                 {F->Relay.Port})
           || Fail(QStringLiteral("the demo's clearing house was not pointed at the claim relay"));
}

// Writes over a second, short-lived connection, since the lasting one is read-only. True needs at
// least one changed row: an UPDATE whose WHERE matches nothing counts as a failure.
bool TRealDesktop::SetUp(const QString &ASql, const QVariantList &AArgs)
{
    const QString name = F->Database + QStringLiteral("Write");
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(F->Server->DatabasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(ASql);
            for (const QVariant &a : AArgs)
                q.addBindValue(a);
            written = q.exec() && q.numRowsAffected() >= 1;
        }
    }
    // The block above has ended by now, and with it the query and the handle; Qt wants both gone
    // before a connection is removed.
    QSqlDatabase::removeDatabase(name);
    return written;
}

QString TRealDesktop::ClaimInbox() const
{
    // QDir::filePath returns an absolute path unchanged, which would lose the relay's root. With
    // the slash dropped, "/claims/in" under "/tmp/r" becomes "/tmp/r/claims/in".
    return QDir(F->Relay.Root()).filePath(F->RelayFolder.mid(F->RelayFolder.startsWith(QLatin1Char('/')) ? 1 : 0));
}

bool TRealDesktop::StartDisplay()
{
    // A display number nobody holds (several runs and other programs share
    // the machine); when another Xvfb takes it first, ours ends and the
    // next number is tried.
    const QString size = QStringLiteral("%1x%2x24").arg(FScreen.width()).arg(FScreen.height());
    // The start depends on the process id, to spread parallel runs: id 1500 gives 100 + 100 = 200.
    // Numbers skipped as taken also use up one of the 40 tries.
    for (int n = 100 + int(getpid() % 700), tries = 0; tries < 40; ++n, ++tries) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        // Both strings are made before the fork, so the child only has to redirect its output and
        // exec.
        const QByteArray display = QStringLiteral(":%1").arg(n).toLatin1();
        const QByteArray screen = size.toLatin1();
        F->DisplayPid = fork();
        if (F->DisplayPid == 0) {
            // Its complaints about fonts and extensions are no news.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", display.constData(), "-screen", "0", screen.constData(), "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            // Reached only when exec failed. _exit skips the exit handlers and buffered output the
            // child copied from the test process.
            _exit(127);
        }
        if (F->DisplayPid < 0)
            return Fail(QStringLiteral("cannot start Xvfb"));
        bool ended = false;
        const bool up = WaitUntil(
            [&] {
                // With WNOHANG this returns the pid once the child has ended, and reaps it. The
                // flag remembers that, as a second wait for the same pid would be wrong.
                ended = waitpid(F->DisplayPid, nullptr, WNOHANG) == F->DisplayPid;
                return ended || QFile::exists(socket);
            },
            20000);
        if (up && !ended) {
            F->Display = n;
            return true;
        }
        // Only a child that is still running after the 20 s is killed here; one that ended was
        // already reaped by the poll.
        if (!ended) {
            kill(F->DisplayPid, SIGKILL);
            waitpid(F->DisplayPid, nullptr, 0);
        }
        // Keeps the destructor from signalling a pid that is reaped and may belong to another
        // process by then.
        F->DisplayPid = -1;
    }
    return Fail(QStringLiteral("Xvfb did not start (package xvfb)"));
}

bool TRealDesktop::StartProgram()
{
    QDir work(FWork);
    QFile config(work.filePath(QStringLiteral("KalmoraClient3.config")));
    if (!config.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("cannot write ") + config.fileName());
    // One arg call fills both %1 places, so the default host entry and the listed server get the
    // same port.
    config.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kalmora3>\n  <host>127.0.0.1</host>\n"
                                "  <port>%1</port>\n  <servers>\n    <server>\n      <description>Demo Server</description>\n"
                                "      <host>127.0.0.1</host>\n      <port>%1</port>\n    </server>\n  </servers>\n</kalmora3>\n")
                     .arg(F->Server->Port())
                     .toUtf8());
    config.close();
    const QString probe = work.filePath(QStringLiteral("probe"));
    QProcessEnvironment env = ProgramEnvironment();
    // Added after the shared environment is built, because ProgramEnvironment removes this
    // variable.
    env.insert(QStringLiteral("KALMORA_WIDGET_PROBE"), probe);
    F->Program.setProcessEnvironment(env);
    F->Program.setWorkingDirectory(FWork);
    F->Program.setProgram(RealDesktopLocal::Program("KALMORA_PROGRAM", QStringLiteral("../Source/kalmora")));
    F->Program.setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file, not a pipe, so nobody has to drain it while the program runs;
    // ProgramLog reads it back.
    F->Program.setStandardOutputFile(work.filePath(QStringLiteral("kalmora.log")));
    F->Program.start();
    if (!F->Program.waitForStarted(10000))
        return Fail(QStringLiteral("the program did not start: ") + F->Program.program());
    const bool listening = WaitUntil(
        [&] {
            F->Probe.connectToServer(probe);
            // The wait also ends when the program is no longer running, so its result alone does
            // not prove a connection; hence the second check below.
            return F->Probe.waitForConnected(200) || !ProgramRunning();
        },
        60000);
    if (!listening || !ProgramRunning())
        return Fail(QStringLiteral("the program's probe does not answer; its log:\n") + ProgramLog());
    return true;
}

QProcessEnvironment TRealDesktop::ProgramEnvironment() const
{
    const QDir work(FWork);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Display());
    // Replaces any platform the test's caller chose, such as offscreen, so that real X windows
    // appear.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A first start on a bare workstation: no kept window places or
    // settings, no desktop's themes.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("cache")));
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "QT_QPA_PLATFORMTHEME",
                             "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "KALMORA_WIDGET_PROBE"})
        env.remove(QString::fromLatin1(name));
    // No name server may answer here: the sign-in's lookups of the public
    // address's web services give up after a second, not the resolver's five.
    env.insert(QStringLiteral("RES_OPTIONS"), QStringLiteral("timeout:1 attempts:1"));
    return env;
}

// Answers the exit code, or -1 when the copy did not start, crashed or was still running after
// AMs. In the last case it is killed, and its output so far is still handed over.
int TRealDesktop::RunAnotherCopy(int AMs, QString *AOutput)
{
    // No probe of its own: the test asks the first copy only.
    QProcess copy;
    copy.setProcessEnvironment(ProgramEnvironment());
    copy.setWorkingDirectory(FWork);
    copy.setProgram(F->Program.program());
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start();
    int code = -1;
    if (copy.waitForStarted(10000) && copy.waitForFinished(AMs) && copy.exitStatus() == QProcess::NormalExit)
        code = copy.exitCode();
    if (copy.state() != QProcess::NotRunning) {
        copy.kill();
        copy.waitForFinished(5000);
    }
    if (AOutput)
        *AOutput = QString::fromLocal8Bit(copy.readAll());
    return code;
}

// At most the last 4000 bytes, to keep failure messages readable; empty when the log cannot be
// opened.
QString TRealDesktop::ProgramLog() const
{
    QFile log(QDir(FWork).filePath(QStringLiteral("kalmora.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000)) : QString();
}

bool TRealDesktop::ProgramRunning() const { return F->Program.state() == QProcess::Running; }

// One request is one line and so is its answer: compact JSON holds no line break, so the newline
// marks the end. A lost connection, 30 s of silence and an answer that is no array all give an
// empty array.
QJsonArray TRealDesktop::Ask(const QJsonObject &ARequest)
{
    if (F->Probe.state() != QLocalSocket::ConnectedState)
        return {};
    F->Probe.write(QJsonDocument(ARequest).toJson(QJsonDocument::Compact) + '\n');
    F->Probe.flush();
    // The program answers between its own events: a long server call
    // delays the answer, a hung program never gives one.
    QElapsedTimer t;
    t.start();
    // An answer may arrive in pieces, so a whole line is awaited. waitForReadyRead also moves the
    // socket's data along, as no event loop runs here.
    while (!F->Probe.canReadLine()) {
        if (t.elapsed() > 30000 || F->Probe.state() != QLocalSocket::ConnectedState)
            return {};
        F->Probe.waitForReadyRead(100);
    }
    return QJsonDocument::fromJson(F->Probe.readLine()).array();
}

TPlace TRealDesktop::Find(const QJsonObject &AQuery, int AMs)
{
    QJsonObject request = AQuery;
    request.insert(QStringLiteral("cmd"), QStringLiteral("find"));
    TPlace place;
    // The place is assigned inside the condition, so the last answer outlives the wait, found or
    // not.
    WaitUntil([&] { return (place = RealDesktopLocal::PlaceOf(Ask(request))).Found; }, AMs);
    return place;
}

// Works as Find does, with the probe's "item" command: it asks again until there is a match or AMs
// has passed.
TPlace TRealDesktop::Item(const QJsonObject &AQuery, int AMs)
{
    QJsonObject request = AQuery;
    request.insert(QStringLiteral("cmd"), QStringLiteral("item"));
    TPlace place;
    WaitUntil([&] { return (place = RealDesktopLocal::PlaceOf(Ask(request))).Found; }, AMs);
    return place;
}

// Asks once without waiting, so the list must already be showing; an empty list can also mean that
// the probe gave no answer.
QStringList TRealDesktop::Items(const QJsonObject &AQuery)
{
    QJsonObject request = AQuery;
    request.insert(QStringLiteral("cmd"), QStringLiteral("items"));
    QStringList texts;
    for (const QJsonValue &v : Ask(request))
        texts << v.toString();
    return texts;
}

QJsonArray TRealDesktop::Windows() { return Ask({{QStringLiteral("cmd"), QStringLiteral("windows")}}); }

// One line per window for failure messages, such as: QDialog 'Open' at 10,20 300x200.
QString TRealDesktop::WindowList()
{
    QStringList lines;
    for (const QJsonValue &v : Windows()) {
        const QJsonObject w = v.toObject();
        const QRect r = RealDesktopLocal::RectOf(w);
        lines << QStringLiteral("%1 '%2' at %3,%4 %5x%6")
                     .arg(w.value(QStringLiteral("class")).toString(), w.value(QStringLiteral("text")).toString())
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
    }
    return lines.join(QLatin1Char('\n'));
}

// Blocks until xdotool has ended, which keeps successive inputs in order. AOutput is filled even
// on failure: a search without a match exits with an error, so the searching callers go by the
// output.
bool TRealDesktop::Xdo(const QStringList &AArgs, QByteArray *AOutput)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Display());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), AArgs);
    const bool done = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (AOutput)
        *AOutput = p.readAllStandardOutput();
    return done;
}

qulonglong TRealDesktop::WaitWindow(const QString &ATitle, int AMs)
{
    qulonglong id = 0;
    WaitUntil(
        [&] {
            QByteArray out;
            Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), ATitle}, &out);
            // A search prints one id per line and the first is taken. Empty output converts to 0,
            // which stands for "no window yet".
            id = out.split('\n').value(0).trimmed().toULongLong();
            return id != 0 || !ProgramRunning();
        },
        AMs);
    return id;
}

// Looks once, without waiting, so it also serves to check that a window is gone.
bool TRealDesktop::WindowShown(const QString &ATitle)
{
    QByteArray out;
    Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), ATitle}, &out);
    return !out.trimmed().isEmpty();
}

// No --sync on the moves: it waits for the pointer to move and never returns
// when it is there already; the X server handles the move before the click.
void TRealDesktop::Click(const QPoint &AAt, int AButton, int ACount)
{
    // Move and click share one xdotool run, so no other input of the test comes between them.
    // Repeats are 120 ms apart, close enough for a count of 2 to act as a double click.
    Xdo({QStringLiteral("mousemove"), QString::number(AAt.x()), QString::number(AAt.y()),
         QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(ACount), QStringLiteral("--delay"),
         QStringLiteral("120"), QString::number(AButton)});
}

void TRealDesktop::Wheel(const QPoint &AAt, int ASteps)
{
    // X reports the wheel as buttons, 4 for up and 5 for down. Steps of 3 press button 5 three
    // times, steps of -2 press button 4 twice.
    Xdo({QStringLiteral("mousemove"), QString::number(AAt.x()), QString::number(AAt.y()),
         QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(qAbs(ASteps)), QStringLiteral("--delay"),
         QStringLiteral("30"), ASteps > 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

void TRealDesktop::Key(const QStringList &AKeys)
{
    Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + AKeys);
}

void TRealDesktop::Type(const QString &AText)
{
    // The text goes to whatever has the keyboard focus, so the target field must be focused first.
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), AText});
}

// The path comes back even when neither way produced a picture, so its return does not prove that
// the file exists.
QString TRealDesktop::Shot(const QString &AFolder, const QString &AName)
{
    QDir().mkpath(AFolder);
    const QString file = QDir(AFolder).filePath(AName + QStringLiteral(".png"));
    // The program takes the picture through its own display connection: a
    // capture tool's start-up cost more than half a second a picture. A
    // program that does not answer (hung, gone) is pictured by the tool.
    const QJsonArray taken = Ask({{QStringLiteral("cmd"), QStringLiteral("shot")}, {QStringLiteral("file"), file}});
    // The program's word is not enough: the file must be there too, otherwise the tool takes the
    // picture.
    if (!taken.isEmpty() && taken.first().toBool() && QFileInfo::exists(file))
        return file;
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-display"), Display(), QStringLiteral("-window"), QStringLiteral("root"), file});
    return file;
}

// First column of the first row; an invalid QVariant when the query fails or finds no row.
// Arguments fill the question marks in order.
QVariant TRealDesktop::Scalar(const QString &ASql, const QVariantList &AArgs)
{
    QSqlQuery q(QSqlDatabase::database(F->Database));
    q.prepare(ASql);
    for (const QVariant &a : AArgs)
        q.addBindValue(a);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

} // namespace RealDesktop
