// Framed links, the request server with its pool, TLS, frame limits and
// messaging, over real loopback sockets.
#include "SOABinary.h"
#include "SOACrypt.h"
#include "SOALink.h"
#include "SOAMessaging.h"
#include "SOAPool.h"
#include "SOARequestServer.h"
#include "TestHttpsServer.h"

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
    // Starts listening at once on a port the system picks, which tests read from Server.Port(). A
    // test that needs other settings has to Stop, change them and Start again. Without a
    // certificate the server speaks plain frames only.
    explicit EchoServer(const TTestCertificate *cert = nullptr, bool requireTls = false)
    {
        if (cert) {
            Server.Settings.Tls = TSOATlsContext::Server(cert->Certificate.toPem(), cert->Key.toPem());
            Server.Settings.RequireTls = requireTls;
        }
        // "Fail" is answered with an error reply, which still travels as a normal frame and leaves
        // the connection usable. A call without arguments echoes an empty value, since value(0)
        // does not fail on an empty list.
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

// Without a trusted certificate the pool connects in plain.
TSOAPoolSettings Settings(int port, const TTestCertificate *trusted = nullptr)
{
    TSOAPoolSettings s;
    s.Port = port;
    if (trusted)
        s.Tls = TSOATlsContext::Client(trusted->Certificate.toPem());
    s.Retries = 1;
    return s;
}

// A raw frame: header, payload and its transfer check.
void SendFrame(TSOASocket &raw, const QByteArray &payload, uint32_t announced = 0)
{
    // The announced size covers the payload and the 4-byte check but not the 8-byte header: "abc"
    // announces 7. A caller that passes its own size gets a frame without the check, which the
    // receiver sees as unfinished.
    const uint32_t size = announced ? announced : uint32_t(payload.size() + 4);
    uint32_t check = SOAAdler32(payload.constData(), size_t(payload.size()));
    unsigned char header[8] = {0, 0, 0, 0, SOAFrameVersion, 0, 0, 0};
    std::memcpy(header, &size, 4);
    // iovec has no const pointer, hence the cast; sending only reads the payload.
    iovec parts[3] = {{header, 8}, {const_cast<char *>(payload.constData()), size_t(payload.size())}, {&check, 4}};
    raw.SendAll(parts, announced ? 2 : 3);
}

// True when the server drops the connection instead of answering.
bool Dropped(TSOASocket &raw)
{
    // The timeout separates the two outcomes: a server that keeps the connection open but silent
    // runs into it and counts as not dropped. Any other transport error means the connection
    // ended, and a received byte means the server answered.
    raw.SetReceiveTimeout(5000);
    char byte;
    try {
        raw.ReceiveExact(&byte, 1);
    } catch (const ESOATransportError &e) {
        return !e.Message().contains(QLatin1String("timed out"));
    }
    return false;
}

// EchoServer does not look at the service name, so any will do.
TSOARequest Call(const QString &func, const QVariant &arg)
{
    TSOARequest r;
    r.Service = QStringLiteral("S");
    r.Func = func;
    r.Args = {arg};
    return r;
}

// Polls every 5 ms, for conditions that another thread brings about. The predicate runs on the
// calling thread and has to take its own lock if it reads shared data.
template <typename Pred> bool WaitFor(Pred p, int ms = 3000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (p())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, in case the condition came true during the final sleep.
    return p();
}

} // namespace

TEST(SOALink, PooledCallsPlainAndEncrypted)
{
    const TTestCertificate cert = MakeTestCertificate();
    EchoServer echo(&cert);
    // The cast gives both list entries one type, without which the loop would not compile. The
    // same server takes both rounds, as it has a certificate but does not insist on TLS.
    for (const TTestCertificate *trusted : {(const TTestCertificate *)nullptr, &cert}) {
        TSOAConnectionPool pool;
        pool.SetSettings(Settings(echo.Server.Port(), trusted));
        pool.Activate();
        const TSOAReply a = pool.Call(Call(QStringLiteral("Echo"), QStringLiteral("x")));
        EXPECT_TRUE(a.Ok);
        EXPECT_EQ(a.Value.toString(), QStringLiteral("x"));
        EXPECT_EQ(a.ResultStream, QByteArray("Echo"));
        const TSOAReply e = pool.Call(Call(QStringLiteral("Fail"), 1));
        EXPECT_FALSE(e.Ok);
        EXPECT_EQ(e.ErrorCode, 7);
        // The error reply must not cost the connection either: after both calls the same one is
        // back in the pool.
        EXPECT_EQ(pool.IdleCount(), 1); // one connection serves call after call
    }
}

TEST(SOALink, ServerWithAnotherCertificateIsRefused)
{
    const TTestCertificate serverCert = MakeTestCertificate();
    // Made separately from the server's, so the client trusts a certificate the server cannot
    // present.
    const TTestCertificate otherCert = MakeTestCertificate();
    EchoServer echo(&serverCert);
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port(), &otherCert));
    try {
        pool.Activate();
        ADD_FAILURE() << "connected to a server whose certificate is not the trusted one";
    } catch (const ESOATransportError &e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Encryption refused"))) << e.Message().toStdString();
    }
    // A failed Activate must not leave a pool that calls can slip through: a later call fails as
    // well.
    EXPECT_THROW(pool.Call(Call(QStringLiteral("Echo"), 1)), ESOATransportError);
    // A trust text without a certificate is refused when the context is made, before any
    // connection exists.
    EXPECT_THROW(TSOATlsContext::Client("no certificate here"), ESOATransportError);
}

TEST(SOALink, ServerRequiringTlsDropsPlainFrames)
{
    const TTestCertificate cert = MakeTestCertificate();
    EchoServer echo(&cert, true);
    TSOAConnectionPool plain;
    plain.SetSettings(Settings(echo.Server.Port()));
    plain.Activate(); // the connection opens; its first frame is refused
    EXPECT_THROW(plain.Call(Call(QStringLiteral("Echo"), 1)), ESOATransportError);
    TSOAConnectionPool tls;
    tls.SetSettings(Settings(echo.Server.Port(), &cert));
    tls.Activate();
    // The same server goes on serving encrypted clients after it refused a plain one.
    EXPECT_EQ(tls.Call(Call(QStringLiteral("Echo"), 3)).Value.toInt(), 3);
}

TEST(SOALink, PlainServerRefusesTlsClientsClearly)
{
    const TTestCertificate cert = MakeTestCertificate();
    EchoServer echo;
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port(), &cert));
    // The client's handshake gets no proper answer, so Activate itself fails and no call is ever
    // sent.
    EXPECT_THROW(pool.Activate(), ESOATransportError);
}

TEST(SOALink, FramesAboveTheGuestLimitNeedALiveSession)
{
    EchoServer echo;
    // The constructor has already started the server, so it is stopped while the session check is
    // put in place.
    echo.Server.Stop();
    echo.Server.SessionAlive = [](const QString &token) { return token == QLatin1String("live"); };
    echo.Server.Start(QStringLiteral("127.0.0.1"), 0);
    // The text alone has as many characters as the limit allows bytes, and the other fields of the
    // request take the frame over it.
    const QString big(SOAGuestFrameLimit, QLatin1Char('x'));
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port()));
    TSOARequest small = Call(QStringLiteral("Echo"), 1);
    EXPECT_TRUE(pool.Call(small).Ok); // small frames need no session
    TSOARequest guest = Call(QStringLiteral("Echo"), big);
    EXPECT_THROW(pool.Call(guest), ESOATransportError);
    // A token the server does not know must count the same as none at all.
    guest.Token = QStringLiteral("dead");
    EXPECT_THROW(pool.Call(guest), ESOATransportError);
    guest.Token = QStringLiteral("live");
    // The same pool succeeds after two refused calls, so it has to replace the connections the
    // server dropped. The reply is as large as the request and must pass the client's own limit.
    EXPECT_EQ(pool.Call(guest).Value.toString(), big);
}

TEST(SOALink, HugeHeadersAndHalfSentFramesEndTheConnection)
{
    EchoServer echo;
    echo.Server.Stop();
    // Both waits are far shorter than the 5000 ms Dropped allows, so a server that hangs up in
    // time is told apart from one that never does.
    echo.Server.Settings.FrameTimeout = 300;
    echo.Server.Settings.IdleTimeout = 300;
    echo.Server.Start(QStringLiteral("127.0.0.1"), 0);
    {
        // 1 GiB announced, a few bytes sent: dropped at the header.
        TSOASocket raw;
        raw.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
        SendFrame(raw, "abc", 1u << 30);
        EXPECT_TRUE(Dropped(raw));
    }
    {
        // Within the limit but never finished: dropped after the frame timeout.
        TSOASocket raw;
        raw.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
        SendFrame(raw, "abc", 1000);
        EXPECT_TRUE(Dropped(raw));
    }
    {
        // Trickled a byte at a time, each within the read timeout: the frame
        // as a whole has a deadline, so the peer cannot hold it open for ever.
        TSOASocket raw;
        raw.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
        SendFrame(raw, "a", 50000);
        bool dropped = false;
        // At most 80 bytes follow in about 8 seconds, far from the 50000 announced, so the frame
        // can never complete and only a deadline can end the loop early.
        for (int i = 0; i < 80 && !dropped; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            try {
                char byte = 'x';
                iovec one{&byte, 1};
                raw.SendAll(&one, 1);
                // The server has nothing to answer to an unfinished frame, so a readable socket
                // here means that it closed the connection. A send that fails shows the same
                // thing.
                dropped = raw.WaitReadable(0);
            } catch (const ESOATransportError &) {
                dropped = true;
            }
        }
        EXPECT_TRUE(dropped);
    }
    {
        // Silent: dropped after the idle timeout.
        TSOASocket raw;
        raw.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
        EXPECT_TRUE(Dropped(raw));
    }
    // After all these broken peers the server must still take a normal client, even with the short
    // timeouts.
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port()));
    EXPECT_TRUE(pool.Call(Call(QStringLiteral("Echo"), 1)).Ok);
}

TEST(SOALink, ASocketWithoutALiveSessionIsClosedSoonerThanASignedInOne)
{
    EchoServer echo;
    echo.Server.Stop();
    echo.Server.SessionAlive = [](const QString &token) { return token == QLatin1String("live"); };
    // The two waits are 200 times apart, so a single look at 900 ms can tell which of them
    // applied.
    echo.Server.Settings.IdleTimeout = 60000;
    echo.Server.Settings.GuestIdleTimeout = 300;
    echo.Server.Start(QStringLiteral("127.0.0.1"), 0);
    // Sends one request and reads its reply to the last byte. Anything left unread would make the
    // socket readable later, and the check below would mistake it for a closed connection.
    const auto answered = [](TSOASocket &ARaw, const QString &AToken) {
        TSOARequest r = Call(QStringLiteral("Echo"), 1);
        r.Token = AToken;
        SendFrame(ARaw, r.Encode());
        ARaw.SetReceiveTimeout(5000);
        unsigned char header[8];
        ARaw.ReceiveExact(reinterpret_cast<char *>(header), 8);
        uint32_t size = 0;
        std::memcpy(&size, header, 4);
        // The size in the header includes the trailing check, so this many bytes finish the frame.
        QByteArray rest(qsizetype(size), Qt::Uninitialized);
        ARaw.ReceiveExact(rest.data(), size_t(size));
    };
    const struct
    {
        const char *Token; // of a first request; null: none sent
        bool Dropped;
    } cases[] = {{nullptr, true}, {"", true}, {"dead", true}, {"live", false}};
    for (const auto &c : cases) {
        TSOASocket raw;
        raw.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
        // The echo answers every token, even an empty or unknown one, because small frames need no
        // session. Only the length of the idle wait depends on it.
        if (c.Token)
            answered(raw, QString::fromLatin1(c.Token));
        // Well past the guest wait, far from the signed-in one.
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        bool closed = false;
        try {
            // The reply has been read in full, so the socket turns readable only when the server
            // closes it.
            closed = raw.WaitReadable(0);
        } catch (const ESOATransportError &) {
            closed = true;
        }
        EXPECT_EQ(closed, c.Dropped) << (c.Token ? c.Token : "(silent)");
    }
}

TEST(SOALink, HalfSentFramesShareOneBudget)
{
    EchoServer echo;
    echo.Server.Stop();
    // The budget is 3 MiB. One announced frame of 2 MiB fits, while two would need 4 MiB.
    echo.Server.Settings.FrameBudget = 3 << 20;
    echo.Server.Start(QStringLiteral("127.0.0.1"), 0);
    // Two peers each send 1 MiB of a 2 MiB frame and stop: the first holds
    // its buffer, the second would take the server past its budget.
    const QByteArray part(1 << 20, 'x');
    std::vector<std::unique_ptr<TSOASocket>> peers;
    for (int i = 0; i < 2; ++i) {
        peers.push_back(std::make_unique<TSOASocket>());
        peers.back()->Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
        SendFrame(*peers.back(), part, 2u << 20);
        // Gives the server time to count the first frame before the second arrives; otherwise
        // either of the two could be the one refused.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(Dropped(*peers.back()));
    // Once the peers are gone their share is free again: a large call is served.
    peers.clear();
    // Well within the frame timeout, a call of this size only gets through if closing the sockets
    // released what the half-sent frames held.
    const TSOARequest r = Call(QStringLiteral("Echo"), QString(500000, QLatin1Char('y')));
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(echo.Server.Port()));
    EXPECT_TRUE(pool.Call(r).Ok);
}

TEST(SOALink, ConnectionsAboveTheLimitsAreClosed)
{
    EchoServer echo;
    echo.Server.Stop();
    echo.Server.Settings.MaxConnectionsPerAddress = 3;
    echo.Server.Start(QStringLiteral("127.0.0.1"), 0);
    // Each pool keeps one connection, so removing a pool closes exactly one.
    std::vector<std::unique_ptr<TSOAConnectionPool>> pools;
    for (int i = 0; i < 3; ++i) {
        pools.push_back(std::make_unique<TSOAConnectionPool>());
        pools.back()->SetSettings(Settings(echo.Server.Port()));
        pools.back()->Activate(); // keeps its connection open
        // The answered call proves that the server has accepted and counted this connection before
        // the next one is opened.
        EXPECT_TRUE(pools.back()->Call(Call(QStringLiteral("Echo"), i)).Ok);
    }
    TSOASocket fourth;
    fourth.Connect(QStringLiteral("127.0.0.1"), echo.Server.Port(), 2000);
    EXPECT_TRUE(Dropped(fourth));
    pools.pop_back();
    // The server notices a closed connection on its own thread. Connecting before the count has
    // fallen could still meet the limit of 3.
    ASSERT_TRUE(WaitFor([&] { return echo.Server.ConnectionCount() == 2; }));
    TSOAConnectionPool again;
    again.SetSettings(Settings(echo.Server.Port()));
    EXPECT_TRUE(again.Call(Call(QStringLiteral("Echo"), 9)).Ok);
}

// Counts on the wire are checked against the bytes present and a ceiling
// before anything is allocated for them.
TEST(SOAProtocol, CountsBeyondTheBytesPresentAreRefused)
{
    // Writes the start of a request by hand up to the point where the count stands, since Encode
    // would put in a true count. The order must match what Decode reads, or the decoding would
    // fail before it reached the count.
    auto head = [](uint8_t kind) {
        TSOAWriter w;
        w.WriteU8(0x51);
        w.WriteU8(kind);
        w.WriteU8(0);
        for (int i = 0; i < 5; ++i)
            w.WriteString(QStringLiteral("s"));
        w.WriteVariant(QVariant());
        return w;
    };
    struct TCase
    {
        const char *Name;
        uint8_t Kind;
        uint32_t Count;
        // Bytes that follow the count, each the tag of a Null value.
        qsizetype Filler;
    };
    // Each case is one step past a bound. 1000 arguments need at least 1000 bytes and get 999. One
    // argument above the ceiling comes with enough bytes, so only the ceiling can refuse it. 6999
    // is one byte less than 7 for each of 1000 parameters.
    for (const TCase &c : {TCase{"arguments beyond the bytes", TSOARequest::rkCall, 1000, 999},
                           TCase{"arguments beyond the ceiling", TSOARequest::rkCall, SOAMaxArguments + 1,
                                 qsizetype(SOAMaxArguments) + 1},
                           TCase{"parameters beyond the bytes", TSOARequest::rkQuery, 1000, 6999}}) {
        TSOAWriter w = head(c.Kind);
        // A query carries one more string ahead of its count.
        if (c.Kind == TSOARequest::rkQuery)
            w.WriteString(QStringLiteral("@F"));
        w.WriteU32(c.Count);
        w.WriteRaw(QByteArray(c.Filler, char(vtNull)).constData(), c.Filler);
        EXPECT_THROW(TSOARequest::Decode(w.Take()), ESOAStreamError) << c.Name;
    }
    TSOARequest ok = Call(QStringLiteral("F"), QVariant());
    // The same count of 1000 as in the first case, now backed by its bytes, must be accepted.
    ok.Args = QVariantList(1000);
    EXPECT_EQ(TSOARequest::Decode(ok.Encode()).Args.size(), 1000);
    QString token;
    ok.Token = QStringLiteral("tok");
    // The token can be read from the start of a request, before the rest has arrived. With 12
    // bytes the token is not yet reached, and the answer is false rather than an exception.
    EXPECT_TRUE(TSOARequest::PeekToken(ok.Encode().left(40), token));
    EXPECT_EQ(token, QStringLiteral("tok"));
    EXPECT_FALSE(TSOARequest::PeekToken(ok.Encode().left(12), token));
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
            // Every call sends a number of its own: thread 3 in round 7 sends 3007. A reply handed
            // to the wrong thread would not match and would be missing from the 400.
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
    // One flipped bit makes the check wrong while the frame stays complete and well formed.
    // SendFrame cannot be used here, as it works out the right check itself.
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
    // Kept aside because the server object is destroyed before the port is needed again.
    const int port = echo->Server.Port();
    TSOAConnectionPool pool;
    pool.SetSettings(Settings(port));
    pool.Activate();
    EXPECT_TRUE(pool.Call(Call(QStringLiteral("Echo"), 1)).Ok);
    echo.reset();
    // The pool still holds a connection from before the stop. Connecting anew cannot help either,
    // as nothing listens on the port.
    EXPECT_THROW(pool.Call(Call(QStringLiteral("Echo"), 1)), ESOATransportError);
    TSOARequestServer again;
    again.Handler = [](const TSOARequest &) { return TSOAReply(); };
    again.Start(QStringLiteral("127.0.0.1"), port);
    // The pool is not activated again: it must replace its dead connection by itself once the port
    // answers.
    EXPECT_TRUE(pool.Call(Call(QStringLiteral("Echo"), 1)).Ok);
}

// A broker that takes the sessions "t1" and "t2" and stamps their connections.
struct TestBroker
{
    TSOAMessageBroker Broker;
    TestBroker()
    {
        // The identity depends on the token alone: "t1" becomes location "one" and "t2" becomes
        // "two", so a test can tell which session a message came from.
        Broker.Authenticate = [](const QString &token, TSOAClientIdentity &sender) {
            if (token != QLatin1String("t1") && token != QLatin1String("t2"))
                return false;
            sender.UserName = QStringLiteral("cluster");
            sender.Location = token == QLatin1String("t1") ? QStringLiteral("one") : QStringLiteral("two");
            return true;
        };
        Broker.Start(QStringLiteral("127.0.0.1"), 0);
    }
    // To be called before Connect, which needs the address and the token. Each client gets a node
    // ID of its own.
    void Prepare(TSOAMessagingClient &c, const QString &token)
    {
        c.Host = QStringLiteral("127.0.0.1");
        c.Port = Broker.Port();
        c.NodeID = TSOAMessagingClient::NewNodeID();
        c.Token = token;
    }
};

TEST(SOAMessaging, BrokerRelaysToSubscribersUnderTheStampedSender)
{
    TestBroker tb;
    // Messages arrive on the client's reader thread while the test thread looks at the list, so
    // both sides take this lock.
    std::mutex lock;
    std::vector<TSOAMessage> got;
    TSOAMessagingClient a, b;
    tb.Prepare(a, QStringLiteral("t1"));
    tb.Prepare(b, QStringLiteral("t2"));
    b.OnMessage = [&](const TSOAMessage &m) {
        std::lock_guard g(lock);
        got.push_back(m);
    };
    // Subscribed in lower case and published in upper case, so subjects have to match regardless
    // of case. Subscribing before Connect must work too.
    b.Subscribe(QStringLiteral("msg.test.update"));
    b.Connect();
    a.Connect();
    // Without a subject the count takes in every connected client, including one that subscribed
    // to nothing.
    ASSERT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount() == 2; }));
    // Publishing before the broker has the subscription would lose the message, as nobody would be
    // listed for it.
    ASSERT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount(QStringLiteral("MSG.TEST.UPDATE")) == 1; }));

    TSOAMessage m;
    m.Subject = QStringLiteral("MSG.TEST.UPDATE");
    // The sender fills in a false name, a password and its token. The broker must put its own
    // identity in their place, so that no subscriber sees them.
    m.Sender.UserName = QStringLiteral("pretender");
    m.Sender.Password = QStringLiteral("secret");
    m.Sender.Token = QStringLiteral("t1");
    m.Values = {5, 6};
    a.Publish(m);
    m.Subject = QStringLiteral("MSG.OTHER");
    a.Publish(m);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard g(lock);
        return !got.empty();
    }));
    // Leaves time for the message on the other subject to arrive, should the broker relay it by
    // mistake.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard g(lock);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Sender.UserName, QStringLiteral("cluster"));
    EXPECT_EQ(got[0].Sender.Location, QStringLiteral("one"));
    EXPECT_TRUE(got[0].Sender.Password.isEmpty());
    EXPECT_TRUE(got[0].Sender.Token.isEmpty());
    EXPECT_EQ(got[0].Values, (QVariantList{5, 6}));
}

TEST(SOAMessaging, ConnectionWithoutALiveSessionIsRefused)
{
    TestBroker tb;
    for (const QString &token : {QString(), QStringLiteral("forged")}) {
        TSOAMessagingClient c;
        tb.Prepare(c, token);
        c.Subscribe(QStringLiteral("MSG.TEST"));
        EXPECT_THROW(c.Connect(), ESOATransportError);
        EXPECT_FALSE(c.Active());
    }
    // The clients had asked for a subject before connecting, and a refused connection must leave
    // no trace of that.
    EXPECT_EQ(tb.Broker.SubscriberCount(), 0);
}

TEST(SOAMessaging, SubscriberThatStopsReadingIsDroppedWithoutHoldingUpPublishers)
{
    TestBroker tb;
    tb.Broker.Stop();
    // Changed while the broker is stopped. 50 waiting messages are far fewer than the 400
    // published below.
    tb.Broker.MaxQueuedMessages = 50;
    tb.Broker.Start(QStringLiteral("127.0.0.1"), 0);
    // A subscriber that presents its session and subscribes, then reads nothing.
    auto raw = std::make_unique<TSOASocket>();
    raw->Connect(QStringLiteral("127.0.0.1"), tb.Broker.Port(), 2000);
    TSOALink stalled(std::move(raw));
    // The two operations a client would send, written by hand: 1 presents the session, with the
    // token as its third string, and 2 subscribes to a subject. A real client cannot be used, as
    // its reader thread would keep emptying the socket.
    for (const QByteArray &op : {[] {
                                     TSOAWriter w;
                                     w.WriteU8(1);
                                     w.WriteString(QStringLiteral("c"));
                                     w.WriteString(QStringLiteral("n"));
                                     w.WriteString(QStringLiteral("t1"));
                                     return w.Take();
                                 }(),
                                 [] {
                                     TSOAWriter w;
                                     w.WriteU8(2);
                                     w.WriteString(QStringLiteral("MSG.BIG"));
                                     return w.Take();
                                 }()})
        stalled.Send(op);
    ASSERT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount(QStringLiteral("MSG.BIG")) == 1; }));
    TSOAMessage m;
    m.Subject = QStringLiteral("MSG.BIG");
    // 400 messages of 65536 characters are over 26 million characters, more than socket buffers
    // would normally take in, so the broker's queue has to fill up.
    m.Values = {QString(64 * 1024, QLatin1Char('v'))};
    for (int i = 0; i < 400; ++i)
        tb.Broker.Publish(m); // never waits for the stalled reader
    EXPECT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount() == 0; }, 5000));
}

TEST(SOAMessaging, HeartbeatFiresAtTheInterval)
{
    TestBroker tb;
    TSOAMessagingClient c;
    tb.Prepare(c, QStringLiteral("t1"));
    c.HeartbeatInterval = 1;
    // Counted on another thread while the test thread polls it, hence atomic.
    std::atomic<int> beats{0};
    c.OnSendHeartbeat = [&] { ++beats; };
    c.Connect();
    EXPECT_TRUE(WaitFor([&] { return beats >= 2; }, 4000));
    c.Disconnect();
    EXPECT_FALSE(c.Active());
}

// A handler on the reader thread that connects anew: the old reader ends
// without touching the client, whose new connection stays active and keeps
// delivering (the old reader used to go on and mark the client inactive).
TEST(SOAMessaging, AHandlerThatConnectsAgainLeavesTheNewConnectionActive)
{
    TestBroker tb;
    TSOAMessagingClient publisher, c;
    tb.Prepare(publisher, QStringLiteral("t1"));
    tb.Prepare(c, QStringLiteral("t2"));
    std::atomic<bool> reconnected{false};
    std::atomic<int> after{0};
    c.OnMessage = [&](const TSOAMessage &) {
        // exchange returns the old value, so only the first message reconnects and later ones are
        // counted. The flag is set before Connect, so a message that arrives meanwhile cannot
        // start a second reconnect.
        if (!reconnected.exchange(true))
            c.Connect();
        else
            ++after;
    };
    c.Subscribe(QStringLiteral("MSG.TEST"));
    c.Connect();
    publisher.Connect();
    ASSERT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount(QStringLiteral("MSG.TEST")) == 1; }));
    TSOAMessage m;
    m.Subject = QStringLiteral("MSG.TEST");
    publisher.Publish(m);
    ASSERT_TRUE(WaitFor([&] { return reconnected.load(); }));
    // The handler does not subscribe again, so the client has to carry its subjects over to the
    // new connection.
    ASSERT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount(QStringLiteral("MSG.TEST")) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the old reader has ended
    EXPECT_TRUE(c.Active());
    // Only a message that arrives after the reconnect raises the counter, which shows that the new
    // reader delivers and not merely that the client calls itself active.
    publisher.Publish(m);
    EXPECT_TRUE(WaitFor([&] { return after > 0; }));
}

// A heartbeat that finds the transport inactive connects again (as the
// transport client's publish does); while another thread disconnects, that
// must not bring the connection back behind its back.
TEST(SOAMessaging, AHeartbeatDuringADisconnectConnectsNothingAnew)
{
    TestBroker tb;
    TSOAMessagingClient c;
    tb.Prepare(c, QStringLiteral("t1"));
    c.HeartbeatInterval = 1;
    std::atomic<bool> beating{false};
    // Sets the flag first and then stays busy for 300 ms. The test thread waits for the flag, so
    // its Disconnect falls inside that sleep and the handler wakes to an inactive client.
    c.OnSendHeartbeat = [&] {
        beating = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the disconnect comes meanwhile
        if (!c.Active())
            c.Connect();
    };
    c.Connect();
    ASSERT_TRUE(WaitFor([&] { return beating.load(); }, 4000));
    c.Disconnect();
    EXPECT_FALSE(c.Active());
    // The handler may still be running when Disconnect returns. Only after this pause can a
    // connection it wrongly made be seen, so the state is checked a second time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(WaitFor([&] { return tb.Broker.SubscriberCount() == 0; }, 2000));
    EXPECT_FALSE(c.Active());
}
