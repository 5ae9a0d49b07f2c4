/*
 * Drives the HTTPS client against a real TLS server inside the test process. Each test gets its
 * own server, while the certificate is made once for the whole suite, and a client accepts it only
 * after adding it as a CA certificate. The server keeps the last request's target, head and body
 * for the checks and can be given a status or a handler to shape its reply.
 */
#include "Exceptions.h"
#include "KalmoraHTTPS.h"
#include "TestHttpsServer.h"

#include <QPointer>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

class KalmoraHTTPS : public ::testing::Test
{
protected:
    // Runs before the first fixture object is built, which matters because the Server member takes
    // Cert in its initialiser.
    static void SetUpTestSuite() { Cert = MakeTestCertificate(); }
    QString Url(const QString &path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(Server.serverPort()).arg(path);
    }
    static inline TTestCertificate Cert;
    TTestHttpsServer Server{Cert};
};

TEST_F(KalmoraHTTPS, UntrustedCertificateFails)
{
    // Without a certificate the request below would fail for the wrong reason and the test would
    // still pass.
    ASSERT_FALSE(Cert.Certificate.isNull());
    TKalmoraHTTPSClient client;
    client.SetTimeout(10);
    EXPECT_THROW(client.Get(Url("/x"), "text/plain", ""), Exception);
    // The handshake failed before an HTTP reply existed, so there is no status to report.
    EXPECT_EQ(client.StatusCode(), 0);
}

TEST_F(KalmoraHTTPS, TrustedCertificateAndQueryValuesArriveIntact)
{
    TKalmoraHTTPSClient client;
    client.SetTimeout(10);
    client.AddCACertificates({Cert.Certificate});
    const QString reply = client.Get(Url("/search?fixed=1"), "text/plain", "ignored",
                                     {{"name", "a&b=c"}, {"q", "x+y %z?/;"}});
    EXPECT_EQ(reply, "reply:"); // a GET sends no body
    EXPECT_EQ(client.StatusCode(), 200);
    // The query is taken still encoded so that the escaped & and = inside a value do not split it;
    // decoding follows once the pairs are separated. The fixed=1 already in the URL must survive
    // next to the added values.
    const QUrlQuery query(QUrl(Server.LastTarget).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("fixed", QUrl::FullyDecoded), "1");
    EXPECT_EQ(query.queryItemValue("name", QUrl::FullyDecoded), "a&b=c");
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "x+y %z?/;");
    EXPECT_TRUE(Server.LastHead.contains("User-Agent: Mozilla/4.0"));

    // Post: UTF-8 body, the form content type by default; one client serves many requests.
    EXPECT_EQ(client.Post(Url("/p"), "", QString::fromUtf8("Zo\u00eb")), QString::fromUtf8("reply:Zo\u00c3\u00ab"));
    // The body left as the two UTF-8 bytes C3 AB. The echoed reply above shows them as two
    // characters because the client reads that answer one byte per character.
    EXPECT_EQ(Server.LastBody, "Zo\xC3\xAB");
    EXPECT_TRUE(Server.LastHead.contains("application/x-www-form-urlencoded"));
}

TEST_F(KalmoraHTTPS, ErrorStatusRaisesUnlessAskedNotTo)
{
    TKalmoraHTTPSClient client;
    client.SetTimeout(10);
    client.AddCACertificates({Cert.Certificate});
    Server.ReplyStatus = 404;
    try {
        client.Post(Url("/missing"), "application/json", "{}");
        FAIL() << "404 must raise";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains("404")) << e.Message().toStdString();
    }
    // From here an error status is returned like a normal reply, body included, so the caller has
    // to look at StatusCode().
    client.SetResponseNoException(true);
    EXPECT_EQ(client.Post(Url("/missing"), "application/json", "{}"), "reply:{}");
    EXPECT_EQ(client.StatusCode(), 404);
}

// A reply whose body stops short of the length its head announced is an
// error, also for a caller that takes error statuses as answers: a cut-off
// document must never be kept as the whole one.
TEST_F(KalmoraHTTPS, AReplyCutOffMidBodyRaises)
{
    Server.Handler = [](const QString &, const QString &, const QByteArray &) {
        TTestHttpsReply reply;
        reply.ContentType = "application/pdf";
        reply.Body = QByteArray("%PDF-1.4\n") + QByteArray(4000, 'x') + "%%EOF";
        // The full body is 9 + 4000 + 5 = 4014 bytes, so the break comes well inside it.
        reply.CutAfter = 1000;
        return reply;
    };
    for (bool noException : {false, true}) {
        SCOPED_TRACE(noException);
        TKalmoraHTTPSClient client;
        client.SetTimeout(10);
        client.AddCACertificates({Cert.Certificate});
        client.SetResponseNoException(noException);
        EXPECT_THROW(client.Get(Url("/exercise.pdf"), "text/plain", ""), Exception);
    }
}

TEST_F(KalmoraHTTPS, PostAsyncFreesItself)
{
    // The client deletes itself, so it must live on the heap; QPointer turns null at that moment
    // and makes the deletion visible.
    QPointer<TKalmoraHTTPSClient> client = new TKalmoraHTTPSClient;
    client->AddCACertificates({Cert.Certificate});
    EXPECT_EQ(client->PostAsync(Url("/async"), "text/plain", "fire"), "");
    EXPECT_TRUE(client->AsyncCall());
    // qWait runs the event loop that both client and server need to make progress. The loop gives
    // up after 200 waits of 25 ms, about 5 seconds.
    for (int i = 0; i < 200 && client; ++i)
        QTest::qWait(25);
    EXPECT_TRUE(client.isNull());
    EXPECT_EQ(Server.LastBody, "fire");
}
