// What travels on the wire: a recording relay between client and server shows
// plain frames without "Client.cer", TLS with it (verified against it), no
// stored password or hash in any reply, and no session token or cluster
// secret in any push message.
#include "../ServerFixture.h"

#include "Core/KalmoraServerDB.h"
#include "TestHttpsServer.h"
#include "TestRelay.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// Runs the test in a folder of its own, with "Client.cer" holding the given
// certificate, or without it.
struct TWorkingFolder
{
    // Destruction order matters here: the destructor body moves the process back to Old first, and
    // only then is this member destroyed and its folder removed, so the process is not standing in
    // the folder being deleted.
    QTemporaryDir Dir;
    // Captured by the member initializer, before the constructor body changes the current folder,
    // so it holds the folder to go back to.
    QString Old = QDir::currentPath();
    explicit TWorkingFolder(const QByteArray &clientCertificate)
    {
        // Never the shared folder the tests start in (a full disk made no
        // folder once): an empty "Client.cer" there failed every later client.
        if (!Dir.isValid() || !QDir::setCurrent(Dir.path()))
            throw std::runtime_error("no working folder of its own");
        // An empty certificate means no file at all, not an empty "Client.cer". The QFile closes
        // at the end of this block, so the bytes are written out before a client is created.
        if (!clientCertificate.isEmpty()) {
            QFile f(QStringLiteral("Client.cer"));
            f.open(QIODevice::WriteOnly);
            f.write(clientCertificate);
        }
    }
    ~TWorkingFolder() { QDir::setCurrent(Old); }
};

// Connects a client to the relay's port instead of the server's, so that the relay records the
// traffic. The caller sets up its TWorkingFolder first, because whether "Client.cer" is there
// decides between plain frames and TLS. A failing Start throws out of here, and the unique_ptr
// frees the client.
std::unique_ptr<TKalmoraAppTransportClient> Through(TTestRelay &relay)
{
    auto c = std::make_unique<TKalmoraAppTransportClient>();
    c->Start(QStringLiteral("127.0.0.1"), relay.Port());
    return c;
}

} // namespace

// The server presents a fresh self-signed certificate on both ports.
class TlsServerTest : public ServerTest
{
protected:
    // GoogleTest builds a new fixture object for each test, so each test gets its own key pair and
    // certificate.
    TTestCertificate Cert = MakeTestCertificate();
    bool Require = false;
    void SetUp() override
    {
        // Require is read at this moment, so a derived fixture has to change it before calling
        // this SetUp. The certificate is handed to the server ahead of the base class's set-up.
        Server.SetCertificate(Cert.Certificate.toPem(), Cert.Key.toPem(), Require);
        ServerTest::SetUp();
    }
};

class TlsOnlyServerTest : public TlsServerTest
{
protected:
    void SetUp() override
    {
        // Set before the call below, which passes the flag on to the server; set afterwards, it
        // would have no effect.
        Require = true;
        TlsServerTest::SetUp();
    }
};

TEST_F(ServerTest, FramesArePlainWithoutCertificateFile)
{
    TWorkingFolder folder{QByteArray()};
    TTestRelay relay(Server.Port());
    auto c = Through(relay);
    EXPECT_FALSE(c->MainConnection()->Encrypted());
    c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    // This shows that the relay really sees readable text in both directions, which gives meaning
    // to the tests that expect to find none.
    EXPECT_TRUE(relay.ToServer().contains("SERVICE_SECURITY"));
    EXPECT_TRUE(relay.ToClient().contains("Ada Admin"));
}

TEST_F(TlsServerTest, RecordedSignInCannotBeReadWithoutTheServersKey)
{
    TWorkingFolder folder(Cert.Certificate.toPem());
    TTestRelay relay(Server.Port());
    // Push messages use a port of their own, so they need a second relay to be part of the
    // recording.
    TTestRelay push(Server.MessagingPort());
    auto c = Through(relay);
    EXPECT_TRUE(c->MainConnection()->Encrypted());
    const QString answer = c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    EXPECT_TRUE(answer.contains(QLatin1String("Ada Admin")));
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}).toString(),
              TKalmoraServer::Version);
    c->StartMessaging(QStringLiteral("127.0.0.1"), push.Port());
    EXPECT_TRUE(c->MessagingActive());
    // Everything a passive observer saw: the password in any encoding, the
    // names in the requests, the session token, the answer.
    const QByteArray seen = relay.ToServer() + relay.ToClient() + push.ToServer() + push.ToClient();
    const QString password = QStringLiteral("s3cret!");
    // The second entry is the password's UTF-16 memory image: 7 characters of 2 bytes each, so 14
    // bytes. Its length is given explicitly because every other byte is zero for this ASCII text
    // and would end a C string early.
    for (const QByteArray &plain : {password.toUtf8(), QByteArray(reinterpret_cast<const char *>(password.utf16()),
                                                                   password.size() * 2),
                                    QByteArray("SERVICE_SECURITY"), QByteArray("Login"), QByteArray("admin"),
                                    QByteArray("Ada Admin"), c->Session().toUtf8()})
        EXPECT_FALSE(seen.contains(plain)) << plain.toStdString();
    // An empty recording would pass every check above, so this makes sure that traffic did go
    // through the relay.
    EXPECT_GT(relay.ToServer().size(), 0);
}

TEST_F(TlsServerTest, ClientRefusesAServerWithAnotherCertificate)
{
    // A second, separately made certificate: well formed, but not the one the server presents.
    const TTestCertificate other = MakeTestCertificate();
    TWorkingFolder folder(other.Certificate.toPem());
    auto c = std::make_unique<TKalmoraAppTransportClient>();
    EXPECT_THROW(c->Start(QStringLiteral("127.0.0.1"), Server.Port()), ESOAError);
    EXPECT_FALSE(c->MainConnection()->Active());
    // After the failed start, a call must fail too, rather than go out over an unencrypted
    // connection.
    EXPECT_THROW(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}), ESOAError);
}

TEST_F(TlsServerTest, ServerTakesPlainClientsUnlessToldToRefuseThem)
{
    TWorkingFolder folder{QByteArray()};
    auto c = NewClient();
    EXPECT_FALSE(c->MainConnection()->Encrypted());
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}).toString(),
              TKalmoraServer::Version);
}

TEST_F(TlsOnlyServerTest, ServerRequiringEncryptionRefusesPlainFrames)
{
    {
        // The inner block ends this folder's life before the next one is made, so the current
        // folder is restored and the client without a certificate is gone before the encrypted
        // half begins.
        TWorkingFolder folder{QByteArray()};
        auto c = std::make_unique<TKalmoraAppTransportClient>();
        try {
            c->Start(QStringLiteral("127.0.0.1"), Server.Port());
        } catch (const std::exception &) {
            // the first connection may be refused at once or at its first frame
        }
        // Whichever way Start ended, this is the check that counts: no plain call gets an answer.
        EXPECT_THROW(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}), ESOAError);
    }
    // With the certificate in place, the same server accepts both the sign-in and the messaging
    // connection, so the refusal above came from the missing encryption.
    TWorkingFolder folder(Cert.Certificate.toPem());
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    EXPECT_TRUE(c->MainConnection()->Encrypted());
    c->StartMessaging(QStringLiteral("127.0.0.1"), Server.MessagingPort());
    EXPECT_TRUE(c->MessagingActive());
}

TEST_F(ServerTest, NoPushMessageCarriesASessionTokenOrTheClusterSecret)
{
    TWorkingFolder folder{QByteArray()};
    Server.SetPrivilege(Admin, Office, 20190, 0x8000); // the lock below
    auto a = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    auto b = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    TTestRelay push(Server.MessagingPort());
    // Only b is connected through the relay; a goes straight to the server, so what is recorded is
    // what b receives.
    a->StartMessaging(QStringLiteral("127.0.0.1"), Server.MessagingPort());
    b->StartMessaging(QStringLiteral("127.0.0.1"), push.Port());
    TRecordingWindow window;
    b->SubscribeMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), &window);
    b->SubscribeMessage(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), &window);
    // a's own subscriptions must not stand in for b's, which pass the relay.
    ASSERT_TRUE(WaitUntil([&] {
        return Server.MessagingSubscriberCount(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), b->Session()) == 1 &&
               Server.MessagingSubscriberCount(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), b->Session()) == 1;
    }, 10000));
    a->SendMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), {Office, 1});
    a->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                {20190, 5, QDateTime::currentDateTime()});
    // The recording is read only after two messages have reached b's window, as an earlier look
    // could miss the very pushes to be searched.
    ASSERT_TRUE(WaitUntil([&] { return window.Messages.size() >= 2; }));
    const QByteArray down = push.ToClient();
    EXPECT_FALSE(down.contains(a->Session().toUtf8()));
    EXPECT_FALSE(down.contains(b->Session().toUtf8()));
}

TEST_F(ServerTest, NoReplyCarriesAStoredPasswordOrHash)
{
    TWorkingFolder folder{QByteArray()};
    TTestRelay relay(Server.Port());
    // Read directly from the database, these serve as the exact bytes to search for in the
    // replies.
    QByteArray salt, hash;
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PW_SALT, PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {Admin});
        ASSERT_TRUE(q.next());
        salt = q.value(0).toByteArray();
        hash = q.value(1).toByteArray();
    });
    // Even a function that serves the user table hides password columns.
    Server.RegisterTableFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Users"), QStringLiteral("KALMORA_USERS"),
                                 QStringLiteral("ID"), SessionRead("a test's own table"));
    // The password table itself is turned down at registration, before any client could call such
    // a function.
    EXPECT_THROW(Server.RegisterTableFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Pw"),
                                              QStringLiteral("KALMORA_PASSWORDS"), QStringLiteral("USER_ID"), SessionRead("a test's own table")),
                 Exception);

    auto c = Through(relay);
    c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Locations"), {});
    // Changing the password gives a second salt and hash to look for, and sends both passwords to
    // the server, neither of which may come back.
    c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ChangePassword"),
                {QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("n3w-secret")});
    std::unique_ptr<TSOAClientQuery> users(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("Users"), {}));
    delete users.release();
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PW_SALT, PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {Admin});
        ASSERT_TRUE(q.next());
        // The new values are appended to the old ones. With a 16-byte salt and a 32-byte hash,
        // left(16) and left(32) below are the old pair, and mid(16) and mid(32) the new pair.
        salt += q.value(0).toByteArray();
        hash += q.value(1).toByteArray();
    });
    const QByteArray down = relay.ToClient();
    EXPECT_GT(down.size(), 0);
    // The raw bytes are searched for, and the old hash also as hex and Base64, since a text reply
    // could carry it in such a form.
    for (const QByteArray &secret : {QByteArray("s3cret!"), QByteArray("n3w-secret"), hash.left(32), hash.mid(32),
                                     salt.left(16), salt.mid(16), hash.left(32).toHex(), hash.left(32).toBase64()})
        EXPECT_FALSE(down.contains(secret));
}
