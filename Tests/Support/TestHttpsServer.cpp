/*
 * Builds a throwaway self-signed certificate with OpenSSL and answers HTTPS requests with it on
 * the loopback interface. Each accepted connection gets its own TLS socket and buffer, which
 * collects bytes until one whole request is there. The request is then stored in the Last...
 * members, passed to Handler or echoed, and answered before the connection is closed. The stored
 * request and the counter are shared by all connections, so a later request overwrites an earlier
 * one.
 */
#include "TestHttpsServer.h"

#include <QSslSocket>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

QByteArray BioBytes(BIO *bio)
{
    char *data = nullptr;
    // The pointer leads into the BIO's own memory, so the bytes are copied out here and the BIO
    // may be freed afterwards.
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, len);
}

QByteArray StatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TTestCertificate MakeTestCertificate()
{
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    // X.509 numbers versions from zero: 2 means version 3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago until a day ahead, so a small clock difference does not make it "not
    // yet valid".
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
    // Signed last, since the signature covers every field and extension set above.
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

TTestHttpsServer::TTestHttpsServer(const TTestCertificate &Cert) : FCert(Cert)
{
    // No port is given, so the system picks a free one; Url() reads it back.
    listen(QHostAddress::LocalHost);
}

QString TTestHttpsServer::Url(const QString &Path) const
{
    return QStringLiteral("https://localhost:%1%2").arg(serverPort()).arg(Path);
}

void TTestHttpsServer::incomingConnection(qintptr handle)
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
        // The prefix is 15 characters long; trimmed() drops the space and the '\r' that splitting
        // at '\n' leaves. Without this header the length stays 0.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The body may arrive in later parts: with headEnd 40 and length 5, nothing is answered
        // before 49 bytes are there.
        if (buffer->size() < headEnd + 4 + length)
            return;
        LastHead = head;
        LastBody = buffer->mid(headEnd + 4, length);
        const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
        LastMethod = QString::fromLatin1(requestLine.value(0));
        LastTarget = QString::fromLatin1(requestLine.value(1));
        ++RequestCount;
        TTestHttpsReply reply;
        if (Handler)
            reply = Handler(LastMethod, LastTarget, LastBody);
        else {
            reply.Status = ReplyStatus;
            reply.Body = "reply:" + LastBody;
        }
        // Content-Length always gives the full body size: a 10-byte body with CutAfter 4 announces
        // 10 and sends 4.
        socket->write("HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + StatusText(reply.Status) +
                      "\r\nContent-Type: " + reply.ContentType + "\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(reply.Body.size()) + "\r\n\r\n"
                      + (reply.CutAfter >= 0 ? reply.Body.left(reply.CutAfter) : reply.Body));
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    // The handshake starts only after the key and certificate are set, as it presents them to the
    // client.
    socket->startServerEncryption();
}
