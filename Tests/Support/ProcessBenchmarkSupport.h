// For benchmarks and tests that run the development server as a process of its
// own, so that the client's time and memory are counted apart from the
// server's: the server on demo data at a free port pair, fields of
// /proc/PID/status, connections and raw calls from other loopback addresses,
// and figures printed against their goals.
// Benchmark programs are not given Tests/Support as an include folder:
// include this by its path.
#pragma once

#include "SOALink.h"
#include "SOAProtocol.h"
#include "SOASocket.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace KProcessBench {

inline double MsSince(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - AStart).count();
}

inline double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// A field of /proc/APid/status in MB ("VmRSS", "VmHWM", "RssAnon"); APid
// "self" for this process.
inline double StatusMb(const QString &APid, const QByteArray &AField)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = AField + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A connection to the server on 127.0.0.1 from another loopback address
// (the whole of 127/8 is this machine's), so that the server counts it
// apart; null when it cannot be made.
inline std::unique_ptr<TSOASocket> ConnectFrom(const char *AFrom, int APort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, AFrom, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(APort));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TSOASocket>(fd);
}

// Figures against their goals, printed after a benchmark program's own table.
inline std::vector<std::string> &GoalLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void ReportGoal(const std::string &AWhat, double AFigure, double AGoal, const char *AUnit, const std::string &ANote = {})
{
    char line[512];
    std::snprintf(line, sizeof line, "%s: %.1f %s (goal: within %.0f %s) %s%s", AWhat.c_str(), AFigure, AUnit, AGoal,
                  AUnit, AFigure <= AGoal ? "met" : "MISSED", ANote.empty() ? "" : ("; " + ANote).c_str());
    GoalLines().push_back(line);
}

inline TSOARequest Request(const QString &AService, const QString &AFunc, const QVariantList &AArgs, const QString &AToken = {})
{
    TSOARequest r;
    r.Service = AService;
    r.Func = AFunc;
    r.Args = AArgs;
    r.Token = AToken;
    return r;
}

inline TSOARequest LoginRequest(const QString &AName, const QString &APassword)
{
    return Request(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login"),
                   {AName, APassword, QStringLiteral("127.0.0.1"), 0, QDateTime::currentDateTime(), 2});
}

// A connection from AFrom that sent the head of a sign-in frame and half of
// its body, and nothing after, as a peer holding connections half-sent does;
// null when it cannot be made.
inline std::unique_ptr<TSOASocket> HalfSentFrom(const char *AFrom, int APort)
{
    std::unique_ptr<TSOASocket> socket = ConnectFrom(AFrom, APort);
    if (!socket)
        return nullptr;
    const QByteArray body = LoginRequest(QStringLiteral("admin"), QStringLiteral("admin")).Encode();
    const uint32_t size = uint32_t(body.size() + 4); // the body and its checksum
    QByteArray sent(8, '\0');
    std::memcpy(sent.data(), &size, 4);
    sent[4] = char(SOAFrameVersion);
    sent += body.left(body.size() / 2);
    iovec part{sent.data(), size_t(sent.size())};
    try {
        socket->SendAll(&part, 1);
    } catch (const std::exception &) {
        return nullptr;
    }
    return socket;
}

// Whether the server closed the connection (it never writes to one that
// sent no whole request).
inline bool ClosedByServer(TSOASocket &ASocket)
{
    try {
        return ASocket.WaitReadable(0);
    } catch (const std::exception &) {
        return true;
    }
}

// A connection from one address, kept for many calls as a client keeps it;
// a failure to connect or a cut answers as an error reply.
class TRawClient
{
public:
    TRawClient(int APort, const char *AFrom) : FFrom(AFrom)
    {
        if (auto socket = ConnectFrom(AFrom, APort))
            FLink = std::make_unique<TSOALink>(std::move(socket));
    }
    // ASent, when given, is set once the request is on its way.
    TSOAReply Call(const TSOARequest &ARequest, std::atomic<bool> *ASent = nullptr)
    {
        if (!FLink)
            return TSOAReply::Error(QStringLiteral("no connection from ") + QString::fromLatin1(FFrom));
        try {
            FLink->Send(ARequest.Encode());
            if (ASent)
                *ASent = true;
            return TSOAReply::Decode(FLink->Receive());
        } catch (const std::exception &e) {
            return TSOAReply::Error(QString::fromLocal8Bit(e.what()));
        }
    }

private:
    QByteArray FFrom;
    std::unique_ptr<TSOALink> FLink;
};

// One call on a connection of its own from AFrom.
inline TSOAReply CallFrom(int APort, const char *AFrom, const TSOARequest &ARequest)
{
    return TRawClient(APort, AFrom).Call(ARequest);
}

// The request port a server started with --port 0 says it listens on, read
// from its output; 0 when it ends or stays silent for AMilliseconds.
inline int ListeningPort(QProcess &AServer, int AMilliseconds)
{
    QByteArray out;
    const QRegularExpression listening(QStringLiteral("^kalmora-server listening on .*:(\\d+) \\(messaging"),
                                       QRegularExpression::MultilineOption);
    while (AServer.waitForReadyRead(AMilliseconds)) {
        out += AServer.readAllStandardOutput();
        if (const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out)); m.hasMatch())
            return m.captured(1).toInt();
    }
    return 0;
}

// The demo server on a fresh database, listening once constructed (Ready).
//   KALMORA_SERVER_PROGRAM: the server (default: the build folder's
//   Server/kalmora-server, beside the benchmark programs' Tests/).
// Password hashes take their real cost even where the caller's environment
// lowers it (KALMORA_SERVER_PASSWORD_COST, as the tests do), unless
// AEnvironmentCost keeps what the environment says (tests that only need a
// signed-in user, not the sign-in's real time).
class TDemoServer
{
public:
    explicit TDemoServer(bool AEnvironmentCost = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!AEnvironmentCost)
            environment.remove(QStringLiteral("KALMORA_SERVER_PASSWORD_COST"));
        FProcess.setProcessEnvironment(environment);
        const QString set = qEnvironmentVariable("KALMORA_SERVER_PROGRAM");
        FProcess.setProgram(set.isEmpty() ? QDir(QCoreApplication::applicationDirPath())
                                                .absoluteFilePath(QStringLiteral("../Server/kalmora-server"))
                                          : set);
        // The server picks its own ports and says which once it listens: a
        // port picked here could be taken by another program before the server
        // binds it, and a connection to it then proves nothing of our server.
        FProcess.setArguments({QStringLiteral("--db"), FDir.filePath(QStringLiteral("demo.sqlite")), QStringLiteral("--port"),
                               QStringLiteral("0"), QStringLiteral("--demo")});
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
        if (!FProcess.waitForStarted(10000)) {
            FError = QStringLiteral("the server did not start: ") + FProcess.program();
            return;
        }
        FPort = ListeningPort(FProcess, 120000);
        if (FPort > 0)
            return;
        FError = QStringLiteral("the server does not listen");
    }
    ~TDemoServer()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    TDemoServer(const TDemoServer &) = delete;
    TDemoServer &operator=(const TDemoServer &) = delete;

    bool Ready() const { return FError.isEmpty(); }
    const QString &Error() const { return FError; }
    int Port() const { return FPort; }
    qint64 Pid() const { return FProcess.processId(); }
    // The server's database file, which a test may read beside it.
    QString DatabasePath() const { return FDir.filePath(QStringLiteral("demo.sqlite")); }
    // Starts the peak (VmHWM) afresh at what the server holds now.
    void ResetPeak() const
    {
        QFile f(QStringLiteral("/proc/%1/clear_refs").arg(Pid()));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
    }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};

} // namespace KProcessBench
