// The mail client of reports, faxes (e-mails to a fax gateway) and
// appointment notifications. A transfer runs on a worker thread while the
// caller waits in a local event loop, so the window stays painted and
// loopback peers in the same process keep answering.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum TKalmoraSslType { sslImplicit, sslExplicity, sslNone };

class TKalmoraSMTPClient : public QObject
{
public:
    explicit TKalmoraSMTPClient(QObject *AOwner = nullptr);
    ~TKalmoraSMTPClient() override;

    QString Host;
    QString Port = QStringLiteral("smtp");
    TKalmoraSslType SslType = sslNone;
    QString EmailFrom;
    QString EmailFromFullName;
    QStringList *Log = nullptr; // not owned
    QString ContentType = QStringLiteral("text/plain");
    // Certificates trusted for TLS; empty: the system's store.
    QString CAFile;
    int TimeoutSeconds = 15;

    QString RequestCode() const { return FRequestCode; }
    int ErrorCode() const { return FErrorCode; }
    QString ErrorMessage() const { return FErrorMessage; }
    bool Connected() const { return FConnected; }

    // Greeting, hello, TLS and login; false with the reason in ErrorMessage.
    bool Connect(const QString &AUsername, const QString &APassword);
    // Sends one message and waits; empty on success, else the error text.
    QString MailSync(const QString &MailTo, const QString &CcTo, const QString &Subject, const QString &EmailText,
                     const QStringList &Attachments);
    // Starts the send and returns; OnMailDone gets the error text (empty on success).
    void Mail(const QString &MailTo, const QString &CcTo, const QString &Subject, const QString &EmailText,
              const QStringList &Attachments);
    std::function<void(const QString &AError)> OnMailDone;
    void Disconnect();

    // The whole message as it goes over the wire (headers, text, attachments).
    QByteArray BuildMessage(const QString &MailTo, const QString &CcTo, const QString &Subject,
                            const QString &EmailText, const QStringList &Attachments) const;
    QString SenderText() const;

    // The addresses of a list separated by "," or ";", "Name <a@b>" giving "a@b".
    static QStringList Addresses(const QString &AList);

    // One session's settings and results (the transfer worker's view).
    struct TTransfer;

private:
    QString FUsername, FPassword;
    QString FRequestCode;
    int FErrorCode = 0;
    QString FErrorMessage;
    bool FConnected = false;
    bool FBusy = false;

    void RequestDone(const QString &ARequest, int ACode, const QString &AMessage, const QStringList &ATrace);
    void Run(TTransfer &ATransfer, bool AWait);
    std::shared_ptr<TTransfer> NewTransfer(const QString &MailTo, const QString &CcTo, const QString &Subject,
                                           const QString &EmailText, const QStringList &Attachments) const;
};

// At least 5 characters, an "@" that is not first, and a "." after it that is not last.
bool IsPlausibleEmailAddress(const QString &AText);
