#include "Exceptions.h"
#include "KalmoraHTTPS.h"

#include <QPointer>
#include <QSslKey>
#include <QTest>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// A self-signed certificate for "localhost", made fresh for each run.
struct TTestCertificate
{
    QSslKey Key;
    QSslCertificate Certificate;
};

QByteArray BioBytes(BIO *bio)
{
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, len);
}

TTestCertificate MakeCertificate()
{
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600 * 24);
    X509_set_pubkey(x, pkey);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1,
                               -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (const auto &[nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, pkey, EVP_sha256());

    BIO *kb = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(kb, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    BIO *cb = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(cb, x);
    TTestCertificate result{QSslKey(BioBytes(kb), QSsl::Ec), QSslCertificate(BioBytes(cb))};
    BIO_free(kb);
    BIO_free(cb);
    X509_free(x);
    EVP_PKEY_free(pkey);
    return result;
}

// Answers every request with its method, decoded query items and body.
class TTestHttpsServer : public QTcpServer
{
public:
    explicit TTestHttpsServer(const TTestCertificate &Cert) : FCert(Cert) { listen(QHostAddress::LocalHost); }

    QString LastTarget;
    QByteArray LastHead;
    QByteArray LastBody;
    int ReplyStatus = 200;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(handle);
        socket->setPrivateKey(FCert.Key);
        socket->setLocalCertificate(FCert.Certificate);
        auto *buffer = new QByteArray;
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const auto headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer->left(headEnd);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            LastHead = head;
            LastBody = buffer->mid(headEnd + 4, length);
            LastTarget = QString::fromLatin1(head.left(head.indexOf('\r')).split(' ').value(1));
            const QByteArray body = "reply:" + LastBody;
            socket->write("HTTP/1.1 " + QByteArray::number(ReplyStatus) + (ReplyStatus == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        socket->startServerEncryption();
    }

private:
    TTestCertificate FCert;
};

} // namespace

class KalmoraHTTPS : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Cert = MakeCertificate(); }
    QString Url(const QString &path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(Server.serverPort()).arg(path);
    }
    static inline TTestCertificate Cert;
    TTestHttpsServer Server{Cert};
};

TEST_F(KalmoraHTTPS, UntrustedCertificateFails)
{
    ASSERT_FALSE(Cert.Certificate.isNull());
    TKalmoraHTTPSClient client;
    client.SetTimeout(10);
    EXPECT_THROW(client.Get(Url("/x"), "text/plain", ""), Exception);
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
    const QUrlQuery query(QUrl(Server.LastTarget).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("fixed", QUrl::FullyDecoded), "1");
    EXPECT_EQ(query.queryItemValue("name", QUrl::FullyDecoded), "a&b=c");
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "x+y %z?/;");
    EXPECT_TRUE(Server.LastHead.contains("User-Agent: Mozilla/4.0"));

    // Post: UTF-8 body, the form content type by default; one client serves many requests.
    EXPECT_EQ(client.Post(Url("/p"), "", QString::fromUtf8("Zo\u00eb")), QString::fromUtf8("reply:Zo\u00c3\u00ab"));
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
    client.SetResponseNoException(true);
    EXPECT_EQ(client.Post(Url("/missing"), "application/json", "{}"), "reply:{}");
    EXPECT_EQ(client.StatusCode(), 404);
}

TEST_F(KalmoraHTTPS, PostAsyncFreesItself)
{
    QPointer<TKalmoraHTTPSClient> client = new TKalmoraHTTPSClient;
    client->AddCACertificates({Cert.Certificate});
    EXPECT_EQ(client->PostAsync(Url("/async"), "text/plain", "fire"), "");
    EXPECT_TRUE(client->AsyncCall());
    for (int i = 0; i < 200 && client; ++i)
        QTest::qWait(25);
    EXPECT_TRUE(client.isNull());
    EXPECT_EQ(Server.LastBody, "fire");
}
