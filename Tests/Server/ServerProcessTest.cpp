// The server program under hostile load, in a process of its own so that its
// memory can be read and its descriptors limited: huge frame headers, masses
// of null arguments, idle connections and a descriptor limit leave it small
// and answering.
#include "ServerFixture.h"

#include "SOABinary.h"
#include "SOALink.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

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
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" KALMORA_SERVER_PROGRAM),
                      QStringList{QStringLiteral("--db"), QStringLiteral(":memory:"), QStringLiteral("--port"),
                                  QStringLiteral("0")}
                          + extra);
        if (!Process.waitForStarted(10000))
            return;
        QByteArray out;
        const QRegularExpression listening(QStringLiteral(":(\\d+) \\(messaging"));
        while (Port == 0 && Process.waitForReadyRead(30000)) {
            out += Process.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch())
                Port = m.captured(1).toInt();
        }
    }
    ~TServerProcess()
    {
        Process.terminate();
        if (!Process.waitForFinished(10000))
            Process.kill();
        Process.waitForFinished(5000);
    }

    // Resident memory in kB.
    qint64 Resident() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(Process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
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
