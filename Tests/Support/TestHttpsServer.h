#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>

// A self-signed certificate for "localhost" (and 127.0.0.1), made fresh for each run.
struct TTestCertificate
{
    QSslKey Key;
    QSslCertificate Certificate;
};

TTestCertificate MakeTestCertificate();

// What a test peer answers to one request.
struct TTestHttpsReply
{
    int Status = 200;
    QByteArray ContentType = "text/plain";
    QByteArray Body;
    // Above -1: only this many bytes of the body are sent, though the head
    // announces all of them, and the connection closes (a reply cut off).
    int CutAfter = -1;
};

// A local HTTPS peer on a loopback port. Without a handler it answers every
// request with "reply:" and the request body. The last request is kept for checks.
class TTestHttpsServer : public QTcpServer
{
public:
    explicit TTestHttpsServer(const TTestCertificate &Cert);

    QString Url(const QString &Path) const;

    QString LastMethod;
    QString LastTarget;
    QByteArray LastHead;
    QByteArray LastBody;
    int ReplyStatus = 200;
    int RequestCount = 0;
    std::function<TTestHttpsReply(const QString &Method, const QString &Target, const QByteArray &Body)> Handler;

protected:
    void incomingConnection(qintptr handle) override;

private:
    TTestCertificate FCert;
};
