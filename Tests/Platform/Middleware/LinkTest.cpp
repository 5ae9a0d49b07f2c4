// Framed links, the request server with its pool, encryption and messaging,
// over real loopback sockets.
#include "SOACrypt.h"
#include "SOALink.h"
#include "SOAMessaging.h"
#include "SOAPool.h"
#include "SOARequestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A request server that answers every call with its first argument and the function name.
struct EchoServer
{
    TSOARequestServer Server;
    explicit EchoServer(const QByteArray &passKey = QByteArray())
    {
        Server.PassKey = passKey;
        Server.Handler = [](const TSOARequest &r) {
            if (r.Func == QLatin1String("Fail"))
                return TSOAReply::Error(QStringLiteral("deadlock\nplease retry"), 7);
            TSOAReply a;
            a.Value = r.Args.value(0);
            a.ResultStream = r.Func.toUtf8();
            return a;
        };
        Server.Start(QStringLiteral("127.0.0.1"), 0);
    }
};

TSOAPoolSettings Settings(int port, const QByteArray &passKey = QByteArray())
{
    TSOAPoolSettings s;
    s.Port = port;
    s.PassKey = passKey;
    s.Retries = 1;
    return s;
}

TSOARequest Call(const QString &func, const QVariant &arg)
{
    TSOARequest r;
    r.Service = QStringLiteral("S");
    r.Func = func;
    r.Args = {arg};
    return r;
}

template <typename Pred> bool WaitFor(Pred p, int ms = 3000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (p())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return p();
}

} // namespace

TEST(SOALink, PooledCallsPlainAndEncrypted)
{
    const QByteArray key = SOAPassKey(QStringLiteral("shared phrase"));
    EchoServer echo(key);
    for (const QByteArray &clientKey : {QByteArray(), key}) {
        TSOAConnectionPool pool;
        pool.SetSettings(Settings(echo.Server.Port(), clientKey));
        pool.Activate();
        const TSOAReply a = pool.Call(Call(QStringLiteral("Echo"), QStringLiteral("x")));
        EXPECT_TRUE(a.Ok);
        EXPECT_EQ(a.Value.toString(), QStringLiteral("x"));
        EXPECT_EQ(a.ResultStream, QByteArray("Echo"));
        const TSOAReply e = pool.Call(Call(QStringLiteral("Fail"), 1));
        EXPECT_FALSE(e.Ok);
        EXPECT_EQ(e.ErrorCode, 7);
        EXPECT_EQ(pool.IdleCount(), 1); // one connection serves call after call
    }
}

TEST(SOALink, WrongPassPhraseCannotConnect)
{
    EchoServer echo(SOAPassKey(QStringLiteral("right")));
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port(), SOAPassKey(QStringLiteral("wrong"))));
    EXPECT_THROW(pool.Activate(), ESOATransportError);
    EXPECT_THROW(pool.Call(Call(QStringLiteral("Echo"), 1)), ESOATransportError);
}

TEST(SOALink, ConcurrentCallsEachTakeTheirOwnConnection)
{
    EchoServer echo;
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port()));
    pool.Activate();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                if (pool.Call(Call(QStringLiteral("Echo"), t * 1000 + i)).Value.toInt() == t * 1000 + i)
                    ++good;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(good, 400);
}

TEST(SOALink, FrameFailingItsCheckDropsTheConnection)
{
    EchoServer echo;
    TSOASocket raw;
    raw.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
    const QByteArray payload = Call(QStringLiteral("Echo"), 1).Encode();
    uint32_t size = uint32_t(payload.size() + 4);
    uint32_t badCheck = SOAAdler32(payload.constData(), size_t(payload.size())) ^ 1u;
    unsigned char header[8] = {0, 0, 0, 0, SOAFrameVersion, 0, 0, 0};
    std::memcpy(header, &size, 4);
    iovec parts[3] = {{header, 8}, {const_cast<char *>(payload.constData()), size_t(payload.size())}, {&badCheck, 4}};
    raw.SendAll(parts, 3);
    char byte;
    EXPECT_THROW(raw.ReceiveExact(&byte, 1), ESOATransportError);
}

TEST(SOALink, StoppedServerFailsTheCallAndANewOneServesAgain)
{
    auto echo = std::make_unique<EchoServer>();
    const int port = echo->Server.Port();
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(port));
    pool.Activate();
    EXPECT_TRUE(pool.Call(Call(QStringLiteral("Echo"), 1)).Ok);
    echo.reset();
    EXPECT_THROW(pool.Call(Call(QStringLiteral("Echo"), 1)), ESOATransportError);
    TSOARequestServer again;
    again.Handler = [](const TSOARequest &) { return TSOAReply(); };
    again.Start(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(pool.Call(Call(QStringLiteral("Echo"), 1)).Ok);
}

TEST(SOAMessaging, BrokerRelaysToSubscribersWithoutRegardToCase)
{
    TSOAMessageBroker broker;
    broker.Start(QStringLiteral("127.0.0.1"), 0);
    std::mutex lock;
    std::vector<TSOAMessage> got;
    TSOAMessagingClient a, b;
    for (TSOAMessagingClient *c : {&a, &b}) {
        c->Host = QStringLiteral("127.0.0.1");
        c->Port = broker.Port();
        c->NodeID = TSOAMessagingClient::NewNodeID();
    }
    b.OnMessage = [&](const TSOAMessage &m) {
        std::lock_guard g(lock);
        got.push_back(m);
    };
    b.Subscribe(QStringLiteral("msg.test.update"));
    b.Connect();
    a.Connect();
    ASSERT_TRUE(WaitFor([&] { return broker.ConnectionCount() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // subscription reaches the broker

    TSOAMessage m;
    m.Subject = QStringLiteral("MSG.TEST.UPDATE");
    m.Sender.UserName = QStringLiteral("u");
    m.Values = {5, 6};
    a.Publish(m);
    m.Subject = QStringLiteral("MSG.OTHER");
    a.Publish(m);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard g(lock);
        return !got.empty();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard g(lock);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Sender.UserName, QStringLiteral("u"));
    EXPECT_EQ(got[0].Values, (QVariantList{5, 6}));
}

TEST(SOAMessaging, HeartbeatFiresAtTheInterval)
{
    TSOAMessageBroker broker;
    broker.Start(QStringLiteral("127.0.0.1"), 0);
    TSOAMessagingClient c;
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = broker.Port();
    c.HeartbeatInterval = 1;
    std::atomic<int> beats{0};
    c.OnSendHeartbeat = [&] { ++beats; };
    c.Connect();
    EXPECT_TRUE(WaitFor([&] { return beats >= 2; }, 4000));
    c.Disconnect();
    EXPECT_FALSE(c.Active());
}
