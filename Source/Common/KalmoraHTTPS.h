// The one HTTPS client of the program and the base of every connector to an
// outside web service: blocking Get/Post and a fire-and-forget PostAsync.
// Certificates and host names are verified (TLS 1.2 or later) against the
// system's CA store plus any CA file the deployment adds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Query values appended to an address; each is percent-encoded on its own, so
// "&", "=" or "?" inside a value never split it.
using TKalmoraQuery = QList<QPair<QString, QString>>;

class TKalmoraHTTPSClient : public QObject
{
    Q_OBJECT
public:
    explicit TKalmoraHTTPSClient(QObject *Owner = nullptr);
    ~TKalmoraHTTPSClient() override;

    // Blocking requests; the reply body is read one character per byte through
    // the ANSI code page (ResponseBytes keeps the raw bytes). A GET sends no body.
    QString Get(const QString &Url, const QString &ContentType, const QString &Data,
                const TKalmoraQuery &Query = {});
    QString Post(const QString &Url, const QString &ContentType, const QString &Data,
                 const TKalmoraQuery &Query = {});
    // Starts a POST and returns "" at once; the client deletes itself when the
    // request ends, failed or not, and must not be used again.
    QString PostAsync(const QString &Url, const QString &ContentType, const QString &Data,
                      const TKalmoraQuery &Query = {});

    bool AsyncCall() const { return FAsyncCall; }
    bool ResponseNoException() const { return FResponseNoException; }
    void SetResponseNoException(bool Value) { FResponseNoException = Value; }
    // Seconds without any traffic after which a blocking request is aborted.
    unsigned Timeout() const { return FTimeout; }
    void SetTimeout(unsigned Value) { FTimeout = Value; }
    int StatusCode() const { return FStatusCode; }
    const QByteArray &ResponseBytes() const { return FResponse; }

    // A header sent with every later request of this client (a bearer token,
    // say); an empty value removes it.
    void SetRequestHeader(const QByteArray &Name, const QByteArray &Value);

    // Extra trusted authorities for this client (a private CA, a test server).
    void AddCACertificates(const QList<QSslCertificate> &Certificates);
    // A PEM file of authorities every client trusts besides the system store.
    static bool SetDeploymentCAFile(const QString &FileName);

    // "%XX" (UTF-8) for everything but letters, digits and "-._~".
    static QString EncodeQueryValue(const QString &Value);
    static QUrl BuildUrl(const QString &Url, const TKalmoraQuery &Query);

protected:
    // Called when any request ends; an asynchronous client deletes itself here.
    virtual void RequestDone();

private:
    QNetworkReply *StartRequest(bool IsPost, const QString &Url, const QString &ContentType, const QString &Data,
                                const TKalmoraQuery &Query);
    QString Perform(bool IsPost, const QString &Url, const QString &ContentType, const QString &Data,
                    const TKalmoraQuery &Query);

    QNetworkAccessManager *FManager;
    QList<QSslCertificate> FExtraCAs;
    QList<QPair<QByteArray, QByteArray>> FHeaders;
    QByteArray FResponse;
    bool FAsyncCall = false;
    bool FResponseNoException = false;
    unsigned FTimeout = 60;
    int FStatusCode = 0;
};
