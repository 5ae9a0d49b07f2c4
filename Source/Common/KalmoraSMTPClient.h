// The mail client: the server's, which sends the practice's mail (reports,
// faxes as e-mails to a fax gateway, appointment notifications) for the
// clients, and the client's own for a mail account a user types in. A
// transfer runs on a worker thread while the caller waits in a local event
// loop, so the window stays painted and loopback peers in the same process
// keep answering.
#pragma once

#include "Seams.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum TKalmoraSslType { sslImplicit, sslExplicity, sslNone };

// A settings row's code: "I" implicit TLS, "E" explicit TLS, anything else none.
TKalmoraSslType KalmoraSslTypeOf(const QString &ACode);

namespace KalmoraMailSeams {
// The certificates mail servers are checked against when a client names none
// (tests point it at their own mail server's); unset: the system's store.
constexpr TSeam<QString()> CAFile{"Mail.CAFile"};
} // namespace KalmoraMailSeams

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

    // Sends a message composed elsewhere (BuildMessage's text) from AFrom to
    // the envelope's recipients; empty on success, else the error text.
    QString MailMessage(const QString &AFrom, const QStringList &ARecipients, const QByteArray &AMessage);

    // The addresses of a list separated by "," or ";", "Name <a@b>" giving "a@b".
    static QStringList Addresses(const QString &AList);

    // False: a transfer blocks the calling thread instead of waiting in a
    // local event loop (a server's worker, which must not run other events).
    bool WaitInEventLoop = true;

    // One session's settings and results (the transfer worker's view).
    struct TTransfer
    {
        QByteArray Url, User, Password, CAFile, From;
        QList<QByteArray> Recipients;
        QByteArray Message;
        qsizetype Sent = 0;
        bool Explicit = false, ConnectOnly = false, WantTrace = false;
        long Timeout = 15;
        // Results
        int Code = 0;
        QString Error;
        QStringList TraceLines;

        void Perform();
    };

protected:
    // Carries out one transfer and fills in its results.
    virtual void Run(TTransfer &ATransfer);
    // Runs AWork on a worker thread while the caller waits in a local event
    // loop, or right here without WaitInEventLoop.
    void Wait(const std::function<void()> &AWork);

private:
    QString FUsername, FPassword;
    QString FRequestCode;
    int FErrorCode = 0;
    QString FErrorMessage;
    bool FConnected = false;

    void RequestDone(const QString &ARequest, int ACode, const QString &AMessage, const QStringList &ATrace);
    std::shared_ptr<TTransfer> NewTransfer(const QString &AFrom, const QStringList &ARecipients,
                                           const QByteArray &AMessage) const;
    QString SendTransfer(TTransfer &ATransfer);
};

// At least 5 characters, an "@" that is not first, and a "." after it that is not last.
bool IsPlausibleEmailAddress(const QString &AText);
