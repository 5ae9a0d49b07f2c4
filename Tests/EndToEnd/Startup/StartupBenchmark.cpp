// Start-up of the real program under a fresh Xvfb, as a user meets it: from
// the process start to the sign-in dialog shown over the main window (goal:
// under 500 ms), and from the typed sign-in's Return to the main window
// titled with the user (goal: under
// 200 ms of the client's own time), with the server's time for that sign-in
// (mostly its password hash) reported apart. The development server runs as
// its own process on demo data; windows are seen through the X server's map
// notices, so nothing polls. Medians of five starts.
//   KALMORA_PROGRAM, KALMORA_SERVER_PROGRAM: the programs (default: the
//   build folder's Source/kalmora and Server/kalmora-server).
#include "../../Support/ProcessBenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace StartupBenchmarkLocal {

using Clock = std::chrono::steady_clock;

using KProcessBench::Median;
using KProcessBench::MsSince;

// The time a process's live threads ran so far, in ms (the scheduler's
// nanoseconds: the clock ticks of /proc/PID/stat are 10 ms).
double CpuMs(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// User and system time of a whole process, ended threads included, in ms
// (clock ticks: the server hashes on request threads that may be gone).
double ProcessCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // After the command name, which may hold spaces, utime and stime are the
    // 12th and 13th fields.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QString Program(const char *AVariable, const QString &ABuildPath)
{
    const QString set = qEnvironmentVariable(AVariable);
    return set.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(ABuildPath) : set;
}

// The X server and the development server, started once for all runs.
class TDesktop
{
public:
    TDesktop()
    {
        if (!StartDisplay() || !StartServer())
            return;
        QFile config(FDir.filePath(QStringLiteral("KalmoraClient3.config")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kalmora3>\n  <host>127.0.0.1</host>\n"
                                    "  <port>%1</port>\n  <servers>\n    <server>\n      <description>Demo Server</description>\n"
                                    "      <host>127.0.0.1</host>\n      <port>%1</port>\n    </server>\n  </servers>\n</kalmora3>\n")
                         .arg(FPort)
                         .toUtf8());
        FReady = true;
    }
    ~TDesktop()
    {
        if (FConnection)
            xcb_disconnect(FConnection);
        FServer.reset();
        if (FDisplayPid > 0) {
            kill(FDisplayPid, SIGTERM);
            waitpid(FDisplayPid, nullptr, 0);
        }
    }
    bool Ready() const { return FReady; }
    const QString &Error() const { return FError; }
    qint64 ServerPid() const { return FServer ? FServer->Pid() : 0; }
    QString Display() const { return QStringLiteral(":%1").arg(FDisplay); }
    QString WorkDir() const { return FDir.path(); }

    // Waits until a top-level window shown shows a title that holds
    // `ATitle` (a window mapped with it, or a shown one that takes it);
    // returns it, or 0 after `AMs` ms.
    xcb_window_t WaitTitle(const QByteArray &ATitle, int AMs)
    {
        const auto start = Clock::now();
        for (;;) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(FConnection)) {
                const int type = e->response_type & 0x7f;
                xcb_window_t w = 0;
                if (type == XCB_MAP_NOTIFY) {
                    w = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
                    // Its later titles are seen too.
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(FConnection, w, XCB_CW_EVENT_MASK, &mask);
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    const auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
                    if (p->atom == FNetWmName || p->atom == XCB_ATOM_WM_NAME)
                        w = p->window;
                }
                free(e);
                if (w && Title(w).contains(ATitle))
                    return w;
            }
            const int left = AMs - int(MsSince(start));
            if (left <= 0 || xcb_connection_has_error(FConnection))
                return 0;
            pollfd p{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            poll(&p, 1, left);
        }
    }

private:
    bool StartDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return Fail(QStringLiteral("no pipe"));
        FDisplayPid = fork();
        if (FDisplayPid == 0) {
            close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        const ssize_t n = FDisplayPid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
        close(fds[0]);
        if (n <= 0)
            return Fail(QStringLiteral("Xvfb did not start (package xvfb)"));
        FDisplay = QByteArray(number, int(n)).trimmed().toInt();
        FConnection = xcb_connect(Display().toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(FConnection))
            return Fail(QStringLiteral("cannot connect to Xvfb"));
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, screen->root, XCB_CW_EVENT_MASK, &mask);
        FNetWmName = Atom("_NET_WM_NAME");
        xcb_flush(FConnection);
        return true;
    }

    bool StartServer()
    {
        FServer = std::make_unique<KProcessBench::TDemoServer>();
        FPort = FServer->Port();
        return FServer->Ready() || Fail(FServer->Error());
    }

    bool Fail(const QString &AError)
    {
        FError = AError;
        return false;
    }

    xcb_atom_t Atom(const char *AName)
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, uint16_t(strlen(AName)), AName), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return atom;
    }

    QByteArray Title(xcb_window_t AWindow)
    {
        for (const xcb_atom_t property : {FNetWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
            xcb_get_property_reply_t *r = xcb_get_property_reply(
                FConnection, xcb_get_property(FConnection, 0, AWindow, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            QByteArray title;
            if (r)
                title = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
            if (!title.isEmpty())
                return title;
        }
        return {};
    }

    QTemporaryDir FDir;
    std::unique_ptr<KProcessBench::TDemoServer> FServer;
    pid_t FDisplayPid = -1;
    int FDisplay = 0;
    int FPort = 0;
    xcb_connection_t *FConnection = nullptr;
    xcb_atom_t FNetWmName = xcb_atom_t(XCB_ATOM_NONE);
    bool FReady = false;
    QString FError;
};

// xdotool on the test display; waits for it.
bool XdoTool(const TDesktop &ADesktop, const QStringList &AArgs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), ADesktop.Display());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), AArgs);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

void BM_StartToSignInAndMainWindow(benchmark::State &state)
{
    static TDesktop desktop;
    if (!desktop.Ready()) {
        state.SkipWithError(desktop.Error().toUtf8().constData());
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No desktop's icon theme or platform theme: as on a bare workstation.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "QT_QPA_PLATFORMTHEME"})
        env.remove(QString::fromLatin1(name));
    std::vector<double> dialog, dialogCpu, signIn, signInCpu, serverCpu, resident;
    for (auto _ : state) {
        QProcess client;
        client.setProgram(Program("KALMORA_PROGRAM", QStringLiteral("../Source/kalmora")));
        client.setWorkingDirectory(desktop.WorkDir());
        client.setProcessEnvironment(env);
        client.setStandardOutputFile(QProcess::nullDevice());
        client.setStandardErrorFile(QProcess::nullDevice());
        const auto start = Clock::now();
        client.start();
        const xcb_window_t login = client.waitForStarted(10000) ? desktop.WaitTitle("Login", 30000) : 0;
        if (!login) {
            state.SkipWithError("no sign-in dialog appeared");
            break;
        }
        dialog.push_back(MsSince(start));
        dialogCpu.push_back(CpuMs(client.processId()));
        state.SetIterationTime(dialog.back() / 1000.0);
        // The user name has the focus; the password follows on Tab.
        const QString id = QString::number(login);
        const QString delay = QStringLiteral("--delay");
        if (!XdoTool(desktop, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id})
            || !XdoTool(desktop, {QStringLiteral("type"), delay, QStringLiteral("20"), QStringLiteral("admin")})
            || !XdoTool(desktop, {QStringLiteral("key"), QStringLiteral("Tab")})
            || !XdoTool(desktop, {QStringLiteral("type"), delay, QStringLiteral("20"), QStringLiteral("admin")})) {
            state.SkipWithError("xdotool could not type (package xdotool)");
            break;
        }
        QThread::msleep(200); // the typed keys handled
        const double clientBefore = CpuMs(client.processId());
        const double serverBefore = ProcessCpuMs(desktop.ServerPid());
        const auto signInStart = Clock::now();
        XdoTool(desktop, {QStringLiteral("key"), QStringLiteral("Return")});
        if (!desktop.WaitTitle("Current User: ", 30000)) {
            state.SkipWithError("no main window appeared");
            break;
        }
        signIn.push_back(MsSince(signInStart));
        signInCpu.push_back(CpuMs(client.processId()) - clientBefore);
        serverCpu.push_back(ProcessCpuMs(desktop.ServerPid()) - serverBefore);
        resident.push_back(KProcessBench::StatusMb(QString::number(client.processId()), "VmRSS"));
        client.terminate();
        if (!client.waitForFinished(10000))
            client.kill();
        client.waitForFinished(5000);
    }
    state.counters["dialog_ms"] = Median(dialog);
    state.counters["dialog_cpu_ms"] = Median(dialogCpu);
    state.counters["signin_ms"] = Median(signIn);
    state.counters["signin_client_cpu_ms"] = Median(signInCpu);
    state.counters["signin_server_cpu_ms"] = Median(serverCpu);
    state.counters["main_window_rss_mb"] = Median(resident);
}
BENCHMARK(BM_StartToSignInAndMainWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace StartupBenchmarkLocal

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
