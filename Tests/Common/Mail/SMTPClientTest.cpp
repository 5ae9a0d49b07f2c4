// The mail client against the loopback catcher: each TLS mode, login,
// refused certificates and logins, and the message as it arrives.
#include "KalmoraSMTPClient.h"
#include "TestSmtpServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace SMTPClientTestLocal {

// Sets the connection up without opening it. The server must be running already, as its port is
// read here, and a test may still change a field before Connect, as the certificate check below
// does with CAFile.
void Aim(TKalmoraSMTPClient &c, const TTestSmtpServer &s, TKalmoraSslType AType)
{
    c.Host = QStringLiteral("localhost");
    c.Port = s.Port();
    c.SslType = AType;
    c.CAFile = s.CAFile();
    c.EmailFrom = QStringLiteral("front@clinic.test");
    c.EmailFromFullName = QStringLiteral("Riverside Front Desk");
}

} // namespace SMTPClientTestLocal

using namespace SMTPClientTestLocal;

TEST(SMTPClient, EachTlsModeDeliversWithLoginAndTheMessageKeepsItsParts)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Statement.pdf"));
    QByteArray bytes("%PDF-1.4\n");
    // As 7 and 256 share no factor, i * 7 % 256 runs through all 256 byte values before it
    // repeats. The file therefore holds zeros, CRs and LFs, which would be damaged if it were sent
    // as text.
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7 % 256);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The first line has 12 times 18 characters, 216 in all, so it must be folded to fit the line
    // limit checked below, and its accents need an encoding. The second starts with a dot, which
    // SMTP doubles on the wire and the receiver must reduce to one again.
    const QString longLine = QString(QStringLiteral("Résumé of visits. ")).repeated(12) + QStringLiteral("\n.dot line");

    struct TCase
    {
        TTestSmtpServer::TMode Mode;
        TKalmoraSslType Type;
        bool Tls;
    } cases[] = {{TTestSmtpServer::Plain, sslNone, false},
                 {TTestSmtpServer::StartTls, sslExplicity, true},
                 {TTestSmtpServer::ImplicitTls, sslImplicit, true}};
    // Server and client are new in each round, so no session or message carries over from one mode
    // to the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        TTestSmtpServer server(c.Mode);
        server.Account = QStringLiteral("front");
        server.Password = QStringLiteral("s3cret");
        TKalmoraSMTPClient client;
        QStringList log;
        client.Log = &log;
        Aim(client, server, c.Type);
        ASSERT_TRUE(client.Connect(QStringLiteral("front"), QStringLiteral("s3cret"))) << client.ErrorMessage().toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("RequestDone Rq=Connect No Error")));
        // An empty result means that the mail was accepted; a failure comes back as text, as the
        // test of refusals shows.
        EXPECT_EQ(client.MailSync(QStringLiteral("pat@home.test"), QStringLiteral("gp@doc.test"),
                                  QStringLiteral("Your statement – March"), longLine, {pdf}),
                  QString());
        ASSERT_EQ(server.Messages.size(), 1u);
        const TTestMail &m = server.Messages[0];
        EXPECT_EQ(m.OverTls, c.Tls);
        EXPECT_EQ(m.User, QStringLiteral("front"));
        EXPECT_EQ(m.EnvelopeFrom, QStringLiteral("front@clinic.test"));
        // The envelope names both addresses, while the headers keep them apart as To and Cc.
        EXPECT_EQ(m.EnvelopeTo, QStringList({QStringLiteral("pat@home.test"), QStringLiteral("gp@doc.test")}));
        EXPECT_EQ(m.Header("From"), QStringLiteral("\"Riverside Front Desk\" <front@clinic.test>"));
        EXPECT_EQ(m.Header("To"), QStringLiteral("pat@home.test"));
        EXPECT_EQ(m.Header("Cc"), QStringLiteral("gp@doc.test"));
        // The dash is not ASCII, so the subject has to be encoded for the header and must read the
        // same after decoding.
        EXPECT_EQ(m.Header("Subject"), QStringLiteral("Your statement – March"));
        // Mail lines end in CR LF, so the ends are made alike first, and trimming ignores blank
        // space around the text.
        EXPECT_EQ(m.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed().toStdString(), longLine.trimmed().toStdString());
        for (const QByteArray &line : m.Raw.split('\n'))
            EXPECT_LE(line.size(), 77) << line.constData(); // 76 and the CR
        const auto att = m.Attachments();
        ASSERT_EQ(att.size(), 1u);
        EXPECT_EQ(att[0].FileName, QStringLiteral("Statement.pdf"));
        EXPECT_EQ(att[0].ContentType, QByteArray("application/pdf"));
        EXPECT_EQ(att[0].Data, bytes);
        // Holds for the mode without TLS too, where the login itself crosses the connection
        // unencrypted.
        EXPECT_FALSE(server.Commands.join(u'\n').contains(QStringLiteral("s3cret")));
    }
}

// One client goes through a refused login, a refused certificate and a refused recipient in turn,
// so this also shows that a failed Connect does not spoil the next one.
TEST(SMTPClient, RefusedLoginsCertificatesAndRecipientsComeBackWithTheirReason)
{
    TTestSmtpServer server(TTestSmtpServer::StartTls);
    server.Account = QStringLiteral("front");
    server.Password = QStringLiteral("s3cret");
    TKalmoraSMTPClient client;
    QStringList log;
    client.Log = &log;
    Aim(client, server, sslExplicity);
    EXPECT_FALSE(client.Connect(QStringLiteral("front"), QStringLiteral("wrong")));
    EXPECT_NE(client.ErrorCode(), 0);
    // 535 is the SMTP reply for rejected credentials; the server's own code must survive into the
    // error text.
    EXPECT_TRUE(client.ErrorMessage().contains(QStringLiteral("535"))) << client.ErrorMessage().toStdString();
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("RequestDone Rq=Connect Error: ")));

    // The system's store does not know the test certificate.
    client.CAFile.clear();
    // The password is right this time, so the certificate is what makes the connection fail.
    EXPECT_FALSE(client.Connect(QStringLiteral("front"), QStringLiteral("s3cret")));
    EXPECT_TRUE(client.ErrorMessage().contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << client.ErrorMessage().toStdString();

    // With the certificate file back in place the same client connects, which rules out a lasting
    // effect of the two failures.
    client.CAFile = server.CAFile();
    ASSERT_TRUE(client.Connect(QStringLiteral("front"), QStringLiteral("s3cret")));
    // Set after the login, so that the session is good and the refusal falls on the recipient.
    // MailSync then returns the 550 as text, and no message is stored.
    server.FailWith.insert(QStringLiteral("RCPT"), "550 5.1.1 No such user");
    const QString err = client.MailSync(QStringLiteral("nobody@x.test"), QString(), QStringLiteral("S"),
                                        QStringLiteral("B"), {});
    EXPECT_TRUE(err.contains(QStringLiteral("550"))) << err.toStdString();
    EXPECT_TRUE(server.Messages.empty());
}

TEST(SMTPClient, PlausibleAddresses)
{
    struct
    {
        const char *Text;
        bool Ok;
    } cases[] = {{"a@b.c", true}, {"@b.cd", false}, {"ab.cd@", false}, {"ab.c@d", false},
                 {"a@b.", false}, {"a.b@c", false}, {"ab@c", false},  {"front@clinic.test", true}};
    for (const auto &c : cases)
        EXPECT_EQ(IsPlausibleEmailAddress(QString::fromLatin1(c.Text)), c.Ok) << c.Text;
}
