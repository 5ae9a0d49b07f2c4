// Shared main of every test program: widgets need an application object, and
// tests never open a real display.
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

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

// A program that dies or hangs under load says which test it was in and
// where: ctest keeps only what reached the pipe, and a crash loses whatever
// the C library still buffered.
char CurrentTest[512] = "(none)";
std::atomic<qint64> TestStartedMs{0};
pthread_t MainThread;

void WriteText(const char *AText)
{
    const ssize_t written = write(STDERR_FILENO, AText, std::strlen(AText));
    (void)written;
}

void WriteStack()
{
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
}

// Only calls that are safe in a signal handler (the stack walker was loaded
// at start).
void OnFatalSignal(int ASignal)
{
    const char *name = ASignal == SIGSEGV ? "SIGSEGV" : ASignal == SIGBUS ? "SIGBUS" : ASignal == SIGFPE ? "SIGFPE"
                     : ASignal == SIGILL ? "SIGILL" : "SIGABRT";
    WriteText("\n*** ");
    WriteText(name);
    WriteText(" in test ");
    WriteText(CurrentTest);
    WriteText(", this thread's stack:\n");
    WriteStack();
    std::signal(ASignal, SIG_DFL);
    raise(ASignal);
}

void OnStackRequest(int)
{
    // The thread's own number, written without the C library's formatting.
    char text[64] = "*** the stack of thread ";
    char digits[24];
    int n = 0;
    for (long tid = long(gettid()); tid > 0 && n < 23; tid /= 10)
        digits[n++] = char('0' + tid % 10);
    size_t at = std::strlen(text);
    while (n > 0)
        text[at++] = digits[--n];
    const char *tail = pthread_equal(pthread_self(), MainThread) ? " (main):\n" : ":\n";
    std::memcpy(text + at, tail, std::strlen(tail) + 1);
    WriteText(text);
    WriteStack();
}

// A hang is mostly one thread waiting for another (a reply, a lock, the
// database thread): every thread of the program shows where it stands.
void WriteEveryThreadsStack()
{
    QDir tasks(QStringLiteral("/proc/self/task"));
    const pid_t self = gettid();
    for (const QString &entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t tid = pid_t(entry.toInt());
        if (tid <= 0 || tid == self)
            continue;
        syscall(SYS_tgkill, getpid(), tid, SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // one stack after the other
    }
}

// A modal window (or popup menu) that stays the front one for
// KALMORA_TEST_MODAL_SECONDS (default 300; 0: never) while the event loop
// runs has nobody to answer it (a test's step that never came or did not
// close it): its test fails naming it, and it is closed, so that the program
// goes on instead of waiting for ever.
class TModalWatch : public QObject
{
public:
    explicit TModalWatch(int ALimitSeconds) : FLimitMs(qint64(ALimitSeconds) * 1000)
    {
        startTimer(1000);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        QWidget *front = QApplication::activePopupWidget();
        if (!front)
            front = QApplication::activeModalWidget();
        if (front != FFront) {
            FFront = front;
            FSince.start();
            FClosing = false;
            return;
        }
        // Once closed, it has ten seconds to go.
        if (!front || FSince.elapsed() < (FClosing ? 10000 : FLimitMs))
            return;
        const QString what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(front->metaObject()->className()),
                                                            front->windowTitle());
        if (FClosing) {
            // It would not close: better a dead program that says why than a silent hang.
            std::fprintf(stderr, "\n*** the modal window %s of test %s would not close\n", qPrintable(what), CurrentTest);
            std::abort();
        }
        ADD_FAILURE() << "a modal window stayed open " << FLimitMs / 1000 << " s with nothing to answer it: "
                      << what.toStdString();
        FClosing = true;
        FSince.start();
        if (auto *dialog = qobject_cast<QDialog *>(front))
            dialog->reject();
        else
            front->close();
    }

private:
    qint64 FLimitMs;
    QPointer<QWidget> FFront;
    QElapsedTimer FSince;
    bool FClosing = false;
};

class TTestNames : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &AInfo) override
    {
        std::snprintf(CurrentTest, sizeof CurrentTest, "%s.%s", AInfo.test_suite_name(), AInfo.name());
        TestStartedMs = QDateTime::currentMSecsSinceEpoch();
    }
    void OnTestEnd(const ::testing::TestInfo &) override { TestStartedMs = 0; }
};

void WatchForCrashesAndHangs()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    MainThread = pthread_self();
    void *warm[1];
    backtrace(warm, 1);
#ifndef KALMORA_SANITIZED // the sanitizers report faults themselves
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnFatalSignal);
#endif
    std::signal(SIGUSR2, OnStackRequest);
    // One test running past KALMORA_TEST_HANG_SECONDS (default 600; ctest
    // stops a whole program at 1800) is named with every thread's stack,
    // once, before ctest's timeout kills it without a word.
    bool ok = false;
    int limit = qEnvironmentVariableIntValue("KALMORA_TEST_HANG_SECONDS", &ok);
    if (!ok)
        limit = 600;
    std::thread([limit] {
        qint64 reported = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const qint64 started = TestStartedMs;
            if (started == 0 || started == reported || QDateTime::currentMSecsSinceEpoch() - started < qint64(limit) * 1000)
                continue;
            reported = started;
            std::fprintf(stderr, "\n*** test %s has run for %d s\n", CurrentTest, limit);
            WriteEveryThreadsStack();
        }
    }).detach();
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
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestMain::TTestNames);
        TestMain::WatchForCrashesAndHangs();
        bool modalLimitSet = false;
        int modalLimit = qEnvironmentVariableIntValue("KALMORA_TEST_MODAL_SECONDS", &modalLimitSet);
        if (!modalLimitSet)
            modalLimit = 300;
        std::unique_ptr<TestMain::TModalWatch> modalWatch;
        if (modalLimit > 0)
            modalWatch = std::make_unique<TestMain::TModalWatch>(modalLimit);
        result = RUN_ALL_TESTS();
    }
    if (!run.isEmpty())
        QDir(QString::fromLocal8Bit(run)).removeRecursively();
    return result;
}
