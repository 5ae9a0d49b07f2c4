// Shared main of every test program: widgets need an application object, and
// tests never open a real display.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace TestMain {

// A folder of this run's own for what programs keep per user or per machine
// (temporary files, dictation recordings, settings, documents, the instance
// lock): two runs on one machine, or a run beside the user's own program,
// never meet there. Empty when it cannot be made.
QByteArray MakeRunFolder()
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray path = base + "/kalmora-test-XXXXXX";
    if (!mkdtemp(path.data()))
        return {};
    for (const char *sub : {"/tmp", "/home", "/runtime"})
        if (mkdir(QByteArray(path + sub).constData(), 0700) != 0)
            return {};
    return path;
}

// Tests take today's date at one moment and the program, or the server,
// takes it at another: a program that ran across midnight would compare
// yesterday's figures with today's. One that would start in the last minutes
// of a day waits for the next (KALMORA_TEST_DAY_MARGIN minutes, default 10:
// more than the longest program takes).
void WaitForADayToRunIn()
{
    bool ok = false;
    int margin = qEnvironmentVariableIntValue("KALMORA_TEST_DAY_MARGIN", &ok);
    if (!ok)
        margin = 10;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    const qint64 left = now.secsTo(midnight);
    if (left >= qint64(margin) * 60)
        return;
    std::fprintf(stderr, "Waiting %lld s for midnight, so that the run keeps one date.\n", left + 1);
    QThread::sleep(static_cast<unsigned long>(left + 1));
}

} // namespace TestMain

int main(int argc, char **argv)
{
    // Without TZ the C library re-reads the zone file for every local
    // date-time, which makes date-heavy code ten times slower.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Development servers started by tests hash passwords at a cheap cost:
    // hundreds of sign-ins at the real cost would take minutes.
    if (qEnvironmentVariableIsEmpty("KALMORA_SERVER_PASSWORD_COST"))
        qputenv("KALMORA_SERVER_PASSWORD_COST", "low");
    // Programs a test starts (copies of itself, a server) share their
    // parent's folder, which the parent removes, and its day.
    const bool child = !qEnvironmentVariableIsEmpty("KALMORA_TEST_RUN");
    if (!child)
        TestMain::WaitForADayToRunIn();
    const QByteArray run = child ? QByteArray() : TestMain::MakeRunFolder();
    if (!run.isEmpty()) {
        qputenv("KALMORA_TEST_RUN", run);
        // The font cache stays the user's: rebuilding it would cost every program seconds.
        if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME") && !qgetenv("HOME").isEmpty())
            qputenv("XDG_CACHE_HOME", qgetenv("HOME") + "/.cache");
        qputenv("TMPDIR", run + "/tmp");
        qputenv("HOME", run + "/home");
        qputenv("XDG_RUNTIME_DIR", run + "/runtime");
        for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qunsetenv(xdg);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        // Qt takes the C library's locale from the desktop; numbers written by C
        // code (the spreadsheet writer, printf-style formats) must keep the point.
        std::setlocale(LC_NUMERIC, "C");
        // Settings a test writes (window placement, calendar) stay out of the
        // user's own configuration.
        QStandardPaths::setTestModeEnabled(true);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!run.isEmpty())
        QDir(QString::fromLocal8Bit(run)).removeRecursively();
    return result;
}
