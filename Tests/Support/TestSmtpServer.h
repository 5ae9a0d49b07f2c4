// A mail server on a loopback port for tests of everything that sends mail:
// plain, STARTTLS or TLS from the first byte (with the HTTPS test peer's
// certificate), AUTH LOGIN, every accepted message kept, and errors on request.
#pragma once

#include "TestHttpsServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryFile>

#include <memory>
#include <vector>

struct TTestMailAttachment
{
    QString FileName;
    QByteArray ContentType;
    QByteArray Data; // decoded
};

struct TTestMail
{
    QString EnvelopeFrom;
    QStringList EnvelopeTo;
    QByteArray Raw;
    bool OverTls = false;
    QString User; // the account that logged in, empty without login

    // A header's text as sent (encoded words decoded), empty when absent.
    QString Header(const QByteArray &AName) const;
    // The first text part, decoded.
    QString Text() const;
    std::vector<TTestMailAttachment> Attachments() const;
};

class TTestSmtpServer : public QTcpServer
{
public:
    enum TMode { Plain, StartTls, ImplicitTls };

    explicit TTestSmtpServer(TMode AMode = Plain);
    ~TTestSmtpServer() override;

    TMode Mode;
    // With an account set, mail is accepted only after AUTH LOGIN with these.
    QString Account, Password;
    // A reply given instead of the normal one to a command ("RCPT", "DATA",
    // "MAIL", "EHLO", "DATA-END" for the end of the message text).
    QMap<QString, QByteArray> FailWith;
    std::vector<TTestMail> Messages;
    int Sessions = 0;
    QStringList Commands; // every command line received, AUTH arguments hidden

    QString Port() const { return QString::number(serverPort()); }
    // A file holding the certificate a client must trust.
    QString CAFile() const { return FCAFile->fileName(); }
    const TTestCertificate &Certificate() const { return FCert; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    TTestCertificate FCert;
    std::unique_ptr<QTemporaryFile> FCAFile;
};
