// The server program under hostile load, in a process of its own so that its
// memory can be read and its descriptors limited: huge frame headers, masses
// of null arguments, idle connections and a descriptor limit leave it small
// and answering.
#include "../ServerFixture.h"

#include "ProcessBenchmarkSupport.h"

#include "SOABinary.h"
#include "SOADataStream.h"
#include "SOALink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#ifdef KALMORA_SERVER_PROGRAM

namespace ServerProcessTestLocal {

// kalmora-server on a free port, optionally under a descriptor limit.
class TServerProcess
{
public:
    explicit TServerProcess(const QStringList &extra, rlim_t descriptorLimit = 0)
    {
        if (descriptorLimit)
            Process.setChildProcessModifier([descriptorLimit] {
                rlimit r{descriptorLimit, descriptorLimit};
                setrlimit(RLIMIT_NOFILE, &r);
            });
#ifdef KALMORA_SANITIZED
        // These tests measure the server's memory. The address sanitizer keeps
        // freed blocks resident for a while to catch late uses (its quarantine);
        // how much it holds then depends on how the bytes happened to arrive, and
        // it would count as the server's own. The tests that run the server in
        // their own process keep it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QStringList asan = environment.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan << QStringLiteral("quarantine_size_mb=0")).join(QLatin1Char(':')));
        Process.setProcessEnvironment(environment);
#endif
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" KALMORA_SERVER_PROGRAM),
                      QStringList{QStringLiteral("--db"), QStringLiteral(":memory:"), QStringLiteral("--port"),
                                  QStringLiteral("0")}
                          + extra);
        if (!Process.waitForStarted(10000))
            return;
#ifdef KALMORA_SANITIZED
        // A sanitizer's server loads the demo data several times slower, and
        // more so beside other sanitized programs.
        const int startWait = 120000;
#else
        const int startWait = 30000;
#endif
        Port = KProcessBench::ListeningPort(Process, startWait);
    }
    ~TServerProcess()
    {
        Process.terminate();
        if (!Process.waitForFinished(10000))
            Process.kill();
        Process.waitForFinished(5000);
    }

    // Resident memory in kB.
    qint64 Resident() const { return Status("VmRSS:"); }
    // The most the process has held resident since it started or since
    // ResetPeak, in kB.
    qint64 Peak() const { return Status("VmHWM:"); }
    void ResetPeak() const
    {
        QFile f(QStringLiteral("/proc/%1/clear_refs").arg(Process.processId()));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
    }
    // Waits for the memory a request freed to go back to the system (the
    // server hands it back after it has answered), then tells whether the
    // process is within the allowance of the start.
    bool SettlesWithin(qint64 AStart, qint64 AAllowance) const
    {
        return WaitUntil([&] { return Resident() - AStart < AAllowance; }, 10000);
    }
    qint64 Status(const QByteArray &AField) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(Process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(AField))
                return line.mid(AField.size()).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    // True when a fresh client gets the server's version.
    bool Answers() const
    {
        try {
            TKalmoraAppTransportClient c;
            c.Start(QStringLiteral("127.0.0.1"), Port);
            return c.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}).toString()
                   == TKalmoraServer::Version;
        } catch (const std::exception &) {
            return false;
        }
    }

    QProcess Process;
    int Port = 0;
};

// Sends a frame header announcing size bytes, then up to sendBytes of body
// (nulls), and reports whether the server dropped the connection.
bool SendAnnounced(int port, uint32_t size, const QByteArray &body)
{
    TSOASocket s;
    s.Connect(QStringLiteral("127.0.0.1"), port, 5000);
    unsigned char header[8] = {0, 0, 0, 0, SOAFrameVersion, 0, 0, 0};
    std::memcpy(header, &size, 4);
    iovec parts[2] = {{header, 8}, {const_cast<char *>(body.constData()), size_t(body.size())}};
    try {
        s.SendAll(parts, body.isEmpty() ? 1 : 2);
    } catch (const ESOATransportError &) {
        return true; // dropped while we were still sending
    }
    s.SetReceiveTimeout(10000);
    char byte;
    try {
        s.ReceiveExact(&byte, 1);
    } catch (const ESOATransportError &e) {
        return !e.Message().contains(QLatin1String("timed out"));
    }
    return false;
}

// A call of "ServerVersion" with n null arguments, as encoded on the wire.
QByteArray NullArguments(int n)
{
    TSOAWriter w(qsizetype(n) + 64);
    w.WriteU8(0x51);
    w.WriteU8(TSOARequest::rkCall);
    w.WriteU8(0);
    w.WriteString(QStringLiteral("SERVICE_SECURITY"));
    w.WriteString(QString());
    w.WriteString(QStringLiteral("ServerVersion"));
    w.WriteString(QString());
    w.WriteString(QString());
    w.WriteVariant(QVariant());
    w.WriteU32(uint32_t(n));
    QByteArray nulls(n, char(vtNull));
    w.WriteRaw(nulls.constData(), n);
    return w.Take();
}

// A save of rows into CLIENT with many fields, every one Null: the stream
// that decodes to the most memory per byte. The fields name no column, so
// nothing is stored even where the rows are decoded.
QByteArray NullRowSave(int ABytes)
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("CLIENT");
    set.KeyFields = QStringLiteral("ID");
    set.Fields.append({QStringLiteral("ID"), ftInteger, 0, QStringLiteral("CLIENT.ID"), true, false});
    for (int i = 1; i < 64; ++i)
        set.Fields.append({QStringLiteral("NONE_%1").arg(i), ftString, 8, QStringLiteral("CLIENT.NONE_%1").arg(i),
                           false, false});
    TSOAChange c;
    c.Kind = usInserted;
    c.Values = QVariantList(64);
    const int rowBytes = 1 + 8; // kind and null bitmap
    set.Changes.assign(size_t(ABytes / rowBytes), c);
    return SOAEncodeChanges(set);
}

// Sends one request on a connection of its own and returns the reply.
TSOAReply SendRaw(int APort, const TSOARequest &ARequest)
{
    TSOALink link(std::make_unique<TSOASocket>());
    link.Socket().Connect(QStringLiteral("127.0.0.1"), APort, 5000);
    link.Send(ARequest.Encode());
    return TSOAReply::Decode(link.Receive());
}

} // namespace ServerProcessTestLocal

using ServerProcessTestLocal::TServerProcess;

TEST(ServerProcess, HostileFramesAndIdleConnectionsLeaveTheServerSmallAndAnswering)
{
    TServerProcess server({});
    ASSERT_GT(server.Port, 0);
    ASSERT_TRUE(server.Answers());
    const qint64 start = server.Resident();
    ASSERT_GT(start, 0);
    const qint64 allowance = 100 * 1024; // kB

    // Headers announcing 1 GiB with a few bytes behind them.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ServerProcessTestLocal::SendAnnounced(server.Port, 1u << 30, QByteArray(16, 'x')));
    EXPECT_LT(server.Resident() - start, allowance);
    EXPECT_TRUE(server.Answers());

    // 60 MB of null arguments before sign-in.
    const QByteArray nulls = ServerProcessTestLocal::NullArguments(60 * 1000 * 1000);
    EXPECT_TRUE(ServerProcessTestLocal::SendAnnounced(server.Port, uint32_t(nulls.size() + 4), nulls));
    EXPECT_LT(server.Resident() - start, allowance);
    EXPECT_TRUE(server.Answers());

    // 200 idle connections, kept open while a fresh client calls.
    std::vector<std::unique_ptr<TSOASocket>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<TSOASocket>());
        idle.back()->Connect(QStringLiteral("127.0.0.1"), server.Port, 5000);
    }
    Pump(500);
    EXPECT_LT(server.Resident() - start, allowance);
    EXPECT_TRUE(server.Answers());
}

TEST(ServerProcess, SignedInCallWithMassesOfNullArgumentsIsRefusedWithoutGrowing)
{
    TServerProcess server({QStringLiteral("--demo")});
    ASSERT_GT(server.Port, 0);
    TKalmoraAppTransportClient c;
    c.Start(QStringLiteral("127.0.0.1"), server.Port);
    c.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
    ASSERT_FALSE(c.Session().isEmpty());
    const qint64 start = server.Resident();
    TSOARequest r;
    r.Service = QStringLiteral("SERVICE_SECURITY");
    r.Func = QStringLiteral("ServerVersion");
    r.Token = c.Session();
    r.Args = QVariantList(1000);
    QByteArray frame = r.Encode();
    // Turn the 1000 arguments into 60 million.
    const qsizetype countAt = frame.size() - 1000 - 4;
    const uint32_t many = 60 * 1000 * 1000;
    std::memcpy(frame.data() + countAt, &many, 4);
    frame.append(QByteArray(qsizetype(many) - 1000, char(vtNull)));
    TSOALink link(std::make_unique<TSOASocket>());
    link.Socket().Connect(QStringLiteral("127.0.0.1"), server.Port, 5000);
    link.Send(frame);
    frame.clear();
    const TSOAReply reply = TSOAReply::Decode(link.Receive());
    EXPECT_FALSE(reply.Ok);
    EXPECT_LT(server.Resident() - start, 100 * 1024);
    EXPECT_TRUE(server.Answers());
}

// Memory follows the bytes received, whoever sends them: a 10 MB save and
// 60 MB of texts in one call each keep the server within 116 MB of what it
// held before, at its peak and afterwards.
TEST(ServerProcess, LargeSavesAndTextArgumentsStayWithinTheirBytes)
{
    TServerProcess server({QStringLiteral("--demo")});
    ASSERT_GT(server.Port, 0);
#ifdef KALMORA_SANITIZED
    // The address sanitizer keeps a shadow byte for every eight the server
    // touches and pads each allocation with guard zones: the same bytes
    // received take about an eighth more.
    const qint64 allowance = 120 * 1024; // kB
#else
    // A loaded machine hands the bytes over in other chunks: the peak then
    // reaches about 107 MB; a second copy of the 60 MB of texts would pass
    // 120 MB all the same.
    const qint64 allowance = 116 * 1024; // kB
#endif
    auto send = [&](const TSOARequest &ARequest) {
        const qint64 start = server.Resident();
        server.ResetPeak();
        const TSOAReply reply = ServerProcessTestLocal::SendRaw(server.Port, ARequest);
        EXPECT_FALSE(reply.Ok);
        EXPECT_LT(server.Peak() - start, allowance);
        EXPECT_TRUE(server.SettlesWithin(start, allowance)) << server.Resident() - start;
    };
    // The rows of the save decode until they pass what its size allows.
    for (const auto &[user, password] : {std::pair{"maria", "Maria#2026"}, std::pair{"admin", "admin"}}) {
        SCOPED_TRACE(user);
        TKalmoraAppTransportClient c;
        c.Start(QStringLiteral("127.0.0.1"), server.Port);
        c.Login(QString::fromLatin1(user), QString::fromLatin1(password), 1, 2);
        ASSERT_FALSE(c.Session().isEmpty());

        TSOARequest save;
        save.Kind = TSOARequest::rkResolve;
        save.Service = QStringLiteral("SERVICE_LOOKUP");
        save.Func = QStringLiteral("Client");
        save.Token = c.Session();
        save.Changes = ServerProcessTestLocal::NullRowSave(10 * 1000 * 1000);
        send(save);

        TSOARequest texts;
        texts.Service = QStringLiteral("SERVICE_SECURITY");
        texts.Func = QStringLiteral("ServerVersion");
        texts.Token = c.Session();
        for (int i = 0; i < 60; ++i)
            texts.Args.append(QString(1000 * 1000, QLatin1Char('a' + i % 26)));
        send(texts);
        EXPECT_TRUE(server.Answers());
    }
}

// One address gets a quarter of the connection slots: a thousand idle
// sockets from it leave clients from other addresses served.
TEST(ServerProcess, IdleSocketsOfOneAddressLeaveOtherAddressesServed)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 1200) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1200);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 1200)
        GTEST_SKIP() << "this process may not open 1,200 files";
    TServerProcess server({});
    ASSERT_GT(server.Port, 0);
    std::vector<std::unique_ptr<TSOASocket>> idle;
    for (int i = 0; i < 1000; ++i)
        if (auto s = KProcessBench::ConnectFrom("127.0.0.2", server.Port))
            idle.push_back(std::move(s));
    ASSERT_EQ(idle.size(), 1000u);
    // Those past the address's share are closed as they are accepted.
    auto closed = [&] {
        int n = 0;
        for (const auto &s : idle) {
            char byte;
            n += ::recv(s->Fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0 ? 1 : 0;
        }
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return closed() >= 750; }, 10000)) << closed();
    EXPECT_TRUE(server.Answers());
    auto other = KProcessBench::ConnectFrom("127.0.0.3", server.Port);
    ASSERT_TRUE(other);
    TSOALink link(std::move(other));
    TSOARequest version;
    version.Service = QStringLiteral("SERVICE_SECURITY");
    version.Func = QStringLiteral("ServerVersion");
    link.Send(version.Encode());
    EXPECT_EQ(TSOAReply::Decode(link.Receive()).Value.toString(), TKalmoraServer::Version);
}

// Password hashes take 19 MiB each: 32 wrong passwords at once hash a few at
// a time, so the server stays within 300 MB of its start, and signs in a
// fresh client afterwards.
TEST(ServerProcess, ParallelWrongPasswordsKeepTheServerSmall)
{
    // The hashes' real cost, not the cheap one the other tests use.
    const QByteArray cost = qgetenv("KALMORA_SERVER_PASSWORD_COST");
    qunsetenv("KALMORA_SERVER_PASSWORD_COST");
    TServerProcess server({QStringLiteral("--demo")});
    qputenv("KALMORA_SERVER_PASSWORD_COST", cost);
    ASSERT_GT(server.Port, 0);
    ASSERT_TRUE(server.Answers());
    const qint64 start = server.Resident();
    server.ResetPeak();
    std::vector<std::thread> tries;
    std::atomic<int> refused{0};
    for (int i = 0; i < 32; ++i)
        tries.emplace_back([&, i] {
            TSOARequest login;
            login.Service = QStringLiteral("SERVICE_SECURITY");
            login.Func = QStringLiteral("Login");
            // Known names and unknown ones: both cost a hash.
            login.Args = {i % 2 ? QStringLiteral("guess%1").arg(i) : QStringLiteral("maria"), QStringLiteral("wrong%1").arg(i),
                          QStringLiteral("127.0.0.1"), 0, QDateTime::currentDateTime(), 2};
            try {
                refused += ServerProcessTestLocal::SendRaw(server.Port, login).NewToken.isEmpty() ? 1 : 0;
            } catch (const ESOAError &) {
                ++refused; // dropped counts as refused
            }
        });
    for (std::thread &t : tries)
        t.join();
    EXPECT_EQ(refused, 32);
    EXPECT_LT(server.Peak() - start, 300 * 1024);
    TKalmoraAppTransportClient c;
    c.Start(QStringLiteral("127.0.0.1"), server.Port);
    c.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
    EXPECT_FALSE(c.Session().isEmpty());
}

TEST(ServerProcess, AcceptingGoesOnAfterRunningOutOfDescriptors)
{
    TServerProcess server({}, 64);
    ASSERT_GT(server.Port, 0);
    ASSERT_TRUE(server.Answers());
    {
        std::vector<std::unique_ptr<TSOASocket>> many;
        for (int i = 0; i < 80; ++i) {
            many.push_back(std::make_unique<TSOASocket>());
            many.back()->Connect(QStringLiteral("127.0.0.1"), server.Port, 5000);
        }
        Pump(500); // the server accepts until it runs out, then backs off
    }
    // Closed again: the server takes up the rest of the backlog and answers.
    EXPECT_TRUE(WaitUntil([&] { return server.Answers(); }, 20000));
    EXPECT_EQ(server.Process.state(), QProcess::Running);
}

#endif
