// What travels on the wire: a recording relay between client and server shows
// plain frames without "Client.cer", unreadable ones with it, and no stored
// password or hash in any reply.
#include "ServerFixture.h"

#include "KalmoraServerDB.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Relays every accepted connection to the target port and keeps a copy of
// the bytes of each direction.
class TRecordingRelay
{
public:
    // The socket already listens when the constructor returns, so a client may connect at once;
    // its connection waits in the backlog until AcceptLoop takes it.
    explicit TRecordingRelay(int target) : FTarget(target)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListen, 16);
        // The bind left the port at zero, which lets the system pick a free one; getsockname
        // writes the chosen port back into the same struct.
        socklen_t len = sizeof a;
        getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. Shutting the listening socket wakes the blocked accept, and once that
    // thread is joined nothing appends to FSockets or FPumps, so both are walked here without the
    // lock.
    ~TRecordingRelay()
    {
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        for (int fd : FSockets)
            ::shutdown(fd, SHUT_RDWR);
        // The shutdowns above end each blocked recv, so the joins return. Descriptors are closed
        // only afterwards, or a pump could still be using a number the system has handed out
        // again.
        for (auto &t : FPumps)
            t.join();
        for (int fd : FSockets)
            ::close(fd);
    }
    int Port() const { return FPort; }
    // Returns a copy taken under the lock, since a pump may be appending at the same moment.
    QByteArray ToServer()
    {
        std::lock_guard g(FLock);
        return FUp;
    }
    QByteArray ToClient()
    {
        std::lock_guard g(FLock);
        return FDown;
    }

private:
    void AcceptLoop()
    {
        for (;;) {
            const int c = ::accept(FListen, nullptr, nullptr);
            if (c < 0)
                return;
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(FTarget));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
            // Held until both pumps are stored; a pump that already has bytes waits for this lock
            // before recording them.
            std::lock_guard g(FLock);
            FSockets.push_back(c);
            FSockets.push_back(s);
            FPumps.emplace_back([this, c, s] { Pump(c, s, FUp); });
            FPumps.emplace_back([this, c, s] { Pump(s, c, FDown); });
        }
    }
    // Copies one direction until it ends. Bytes are recorded before they are sent on, so once a
    // client has its answer, the request and that answer are already in the recording and the
    // tests need no waiting.
    void Pump(int from, int to, QByteArray &record)
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buf, sizeof buf, 0);
            // Zero is the sender's orderly end and a negative value an error. Either way only the
            // sending half of the other socket is shut, so the opposite direction can still
            // finish.
            if (n <= 0)
                break;
            {
                std::lock_guard g(FLock);
                record.append(buf, n);
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the test program.
            if (::send(to, buf, size_t(n), MSG_NOSIGNAL) != n)
                break;
        }
        ::shutdown(to, SHUT_WR);
    }

    int FTarget;
    int FListen = -1;
    int FPort = 0;
    std::thread FAccept;
    std::mutex FLock;
    std::vector<int> FSockets;
    std::vector<std::thread> FPumps;
    // Client to server and server to client. All connections share these two buffers, guarded by
    // FLock.
    QByteArray FUp, FDown;
};

// Runs the test in a folder of its own, with or without "Client.cer".
struct TWorkingFolder
{
    QTemporaryDir Dir;
    // Initialised before the constructor body changes folder, so it holds the folder to go back
    // to. The destructor returns there before Dir removes the temporary one.
    QString Old = QDir::currentPath();
    explicit TWorkingFolder(bool withCertificate)
    {
        QDir::setCurrent(Dir.path());
        if (withCertificate) {
            QFile f(QStringLiteral("Client.cer"));
            f.open(QIODevice::WriteOnly);
            f.write("any content at all");
        }
    }
    ~TWorkingFolder() { QDir::setCurrent(Old); }
};

// The current folder must be set before this call, as the client is both made and started here. An
// empty passPhrase leaves the client's own in place.
std::unique_ptr<TKalmoraAppTransportClient> Through(TRecordingRelay &relay, const QString &passPhrase = QString())
{
    auto c = std::make_unique<TKalmoraAppTransportClient>();
    if (!passPhrase.isEmpty())
        c->SetPassPhrase(passPhrase);
    c->Start(QStringLiteral("127.0.0.1"), relay.Port());
    return c;
}

} // namespace

TEST_F(ServerTest, FramesArePlainWithoutCertificateFile)
{
    TWorkingFolder folder(false);
    TRecordingRelay relay(Server.Port());
    auto c = Through(relay);
    EXPECT_FALSE(c->MainConnection()->Encrypted());
    c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    // Finding readable names here also proves that the recording works, which gives the missing
    // names in the encrypted test their meaning.
    EXPECT_TRUE(relay.ToServer().contains("SERVICE_SECURITY"));
    EXPECT_TRUE(relay.ToClient().contains("Ada Admin"));
}

TEST_F(ServerTest, FramesAreUnreadableWithCertificateFile)
{
    TWorkingFolder folder(true);
    TRecordingRelay relay(Server.Port());
    auto c = Through(relay);
    EXPECT_TRUE(c->MainConnection()->Encrypted());
    const QString answer = c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    // The client reads the name from the decoded answer, while the recorded bytes below must not
    // contain it.
    EXPECT_TRUE(answer.contains(QLatin1String("Ada Admin")));
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}).toString(),
              TKalmoraServer::Version);
    for (const char *plain : {"SERVICE_SECURITY", "Login", "admin", "s3cret!"})
        EXPECT_FALSE(relay.ToServer().contains(plain)) << plain;
    EXPECT_FALSE(relay.ToClient().contains("Ada Admin"));
    // Without this, an empty recording would pass every check for missing text.
    EXPECT_GT(relay.ToServer().size(), 0);
}

TEST_F(ServerTest, WrongPassPhraseCannotCall)
{
    TWorkingFolder folder(true);
    auto c = std::make_unique<TKalmoraAppTransportClient>();
    c->SetPassPhrase(QStringLiteral("NOT-THE-SHARED-PHRASE===="));
    EXPECT_THROW(c->Start(QStringLiteral("127.0.0.1"), Server.Port()), ESOAError);
    // The failed start must leave the connection inactive, and a later call must throw as well.
    EXPECT_FALSE(c->MainConnection()->Active());
    EXPECT_THROW(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}), ESOAError);
}

TEST_F(ServerTest, NoReplyCarriesAStoredPasswordOrHash)
{
    // No certificate file, so the replies are searched in their plain form.
    TWorkingFolder folder(false);
    TRecordingRelay relay(Server.Port());
    QByteArray salt, hash;
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PW_SALT, PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {Admin});
        ASSERT_TRUE(q.next());
        salt = q.value(0).toByteArray();
        hash = q.value(1).toByteArray();
    });
    // Even a function that serves the user table hides password columns.
    Server.RegisterTableFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Users"), QStringLiteral("KALMORA_USERS"),
                                 QStringLiteral("ID"));
    EXPECT_THROW(Server.RegisterTableFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Pw"),
                                              QStringLiteral("KALMORA_PASSWORDS"), QStringLiteral("USER_ID")),
                 Exception);

    auto c = Through(relay);
    c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Locations"), {});
    c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ChangePassword"),
                {QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("n3w-secret")});
    // Fetched only so that the user table's rows pass through the relay and are searched below.
    std::unique_ptr<TSOAClientQuery> users(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("Users"), {}));
    delete users.release();
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PW_SALT, PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {Admin});
        ASSERT_TRUE(q.next());
        // Appended to the values read before the password change, so both old and new are searched
        // for.
        salt += q.value(0).toByteArray();
        hash += q.value(1).toByteArray();
    });
    const QByteArray down = relay.ToClient();
    EXPECT_GT(down.size(), 0);
    // The splits take 32 bytes for a hash and 16 for a salt: left() is the value before the
    // change, mid() the one after. An empty half would fail, because contains() finds an empty
    // array in anything.
    for (const QByteArray &secret : {QByteArray("s3cret!"), QByteArray("n3w-secret"), hash.left(32), hash.mid(32),
                                     salt.left(16), salt.mid(16), hash.left(32).toHex(), hash.left(32).toBase64()})
        EXPECT_FALSE(down.contains(secret));
}
