/*
 * Sends GET and POST requests through Qt's network classes and turns the outcome into a text or an
 * exception. Get and Post go through Perform, which lets StartRequest build and send the request
 * and then runs a local event loop until the reply ends. PostAsync uses the same StartRequest but
 * returns at once and leaves the end to a handler. Once a request has started, both ways finish in
 * RequestDone, which tells them apart by FAsyncCall. Headers and extra authorities are copied in
 * by StartRequest, so they must be set before it runs.
 */
#include "KalmoraHTTPS.h"

#include "Encoding.h"
#include "Exceptions.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

static QList<QSslCertificate> &DeploymentCAs()
{
    static QList<QSslCertificate> list;
    return list;
}

// Replaces the earlier list rather than adding to it: a file that yields no certificate empties
// the list and returns false. StartRequest reads the list anew, so existing clients follow the
// change with their next request.
bool TKalmoraHTTPSClient::SetDeploymentCAFile(const QString &FileName)
{
    const auto certs = QSslCertificate::fromPath(FileName, QSsl::Pem);
    DeploymentCAs() = certs;
    return !certs.isEmpty();
}

TKalmoraHTTPSClient::TKalmoraHTTPSClient(QObject *Owner)
    : QObject(Owner), FManager(new QNetworkAccessManager(this))
{
}

TKalmoraHTTPSClient::~TKalmoraHTTPSClient() = default;

void TKalmoraHTTPSClient::AddCACertificates(const QList<QSslCertificate> &Certificates)
{
    FExtraCAs += Certificates;
}

QString TKalmoraHTTPSClient::EncodeQueryValue(const QString &Value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(Value));
}

// Keeps a query already in the address and appends the new pairs to its encoded form. An address
// ending in "?a=1" with the pair "q", "x&y" ends in "?a=1&q=x%26y"; strict mode then takes those
// escapes as written.
QUrl TKalmoraHTTPSClient::BuildUrl(const QString &Url, const TKalmoraQuery &Query)
{
    QUrl url(Url.trimmed(), QUrl::TolerantMode);
    if (Query.isEmpty())
        return url;
    QString query = url.query(QUrl::FullyEncoded);
    for (const auto &item : Query) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += EncodeQueryValue(item.first) + QLatin1Char('=') + EncodeQueryValue(item.second);
    }
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QNetworkReply *TKalmoraHTTPSClient::StartRequest(bool IsPost, const QString &Url, const QString &ContentType,
                                                 const QString &Data, const TKalmoraQuery &Query)
{
    // Cleared before anything can throw, so a failed start does not leave the previous reply's
    // body and status readable.
    FResponse.clear();
    FStatusCode = 0;
    const QUrl url = BuildUrl(Url, Query);
    if (!url.isValid())
        throw Exception(QStringLiteral("Invalid address: %1").arg(Url));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0"));
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    // Redirects may not step down from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Set after the defaults, so an Accept or User-Agent given by the caller replaces the one
    // above. The content type of a POST is set further down and wins over one given here.
    for (const auto &[name, value] : FHeaders)
        request.setRawHeader(name, value);

    // Works on a copy of the process-wide default, so the added authorities apply to this request
    // alone.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!DeploymentCAs().isEmpty())
        tls.addCaCertificates(DeploymentCAs());
    if (!FExtraCAs.isEmpty())
        tls.addCaCertificates(FExtraCAs);
    request.setSslConfiguration(tls);

    if (!IsPost)
        return FManager->get(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      ContentType.isEmpty() ? QStringLiteral("application/x-www-form-urlencoded") : ContentType);
    return FManager->post(request, Data.toUtf8());
}

QString TKalmoraHTTPSClient::Perform(bool IsPost, const QString &Url, const QString &ContentType,
                                     const QString &Data, const TKalmoraQuery &Query)
{
    FAsyncCall = false;
    QNetworkReply *reply = StartRequest(IsPost, Url, ContentType, Data, Query);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    bool timedOut = false;
    // Aborting makes the reply emit finished, which quits the loop, so a time-out leaves by the
    // same path as a normal end and only timedOut tells the two apart.
    connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // The time-out counts seconds without traffic, not the whole request.
    auto traffic = [&] {
        // Restarting the timer pushes the limit back; 0 means no limit. The cap keeps the product
        // within an int: 2,000,000 s gives 2,000,000,000 ms, below 2,147,483,647.
        if (FTimeout > 0)
            idle.start(int(std::min<unsigned>(FTimeout, 2000000u)) * 1000);
    };
    connect(reply, &QNetworkReply::downloadProgress, &loop, traffic);
    connect(reply, &QNetworkReply::uploadProgress, &loop, traffic);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    traffic();
    // A quit that arrives before exec has no effect, so waiting for a reply that has already
    // finished would never end.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();

    FStatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    FResponse = reply->readAll();
    const auto error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Runs before the checks below throw, so an override also hears of failed requests. Body,
    // status and error text were read above for the same reason.
    RequestDone();

    // A failure of the connection itself (not an error status): the body,
    // if any came, may stop short of what the head announced.
    const bool transportFailed = (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)
                                 || error == QNetworkReply::ProtocolFailure;
    // The order matters: an abort also sets an error, so the time-out is tested first.
    // FResponseNoException silences the time-out and the error statuses, but not a failed or
    // broken connection. 401 and 407 never throw here; the caller sees them in StatusCode.
    if (timedOut) {
        if (!FResponseNoException)
            throw Exception(QStringLiteral("Request aborted on timeout"));
    } else if (FStatusCode == 0 && error != QNetworkReply::NoError) {
        throw Exception(errorText); // name look-up, connection or TLS failure
    } else if (transportFailed) {
        // Cut off after the status line: never handed on as the whole reply.
        throw Exception(QStringLiteral("The reply was cut off: %1").arg(errorText));
    } else if (FStatusCode >= 400 && FStatusCode != 401 && FStatusCode != 407 && !FResponseNoException) {
        throw Exception(QStringLiteral("%1 %2").arg(FStatusCode).arg(reason));
    }
    return TEncoding::ANSI()->GetString(FResponse);
}

void TKalmoraHTTPSClient::SetRequestHeader(const QByteArray &Name, const QByteArray &Value)
{
    // Names compare without case, so "authorization" replaces "Authorization" and a name is held
    // at most once.
    FHeaders.removeIf([&](const auto &h) { return h.first.compare(Name, Qt::CaseInsensitive) == 0; });
    if (!Value.isEmpty())
        FHeaders.append({Name, Value});
}

QString TKalmoraHTTPSClient::Get(const QString &Url, const QString &ContentType, const QString &Data,
                                 const TKalmoraQuery &Query)
{
    return Perform(false, Url, ContentType, Data, Query);
}

QString TKalmoraHTTPSClient::Post(const QString &Url, const QString &ContentType, const QString &Data,
                                  const TKalmoraQuery &Query)
{
    return Perform(true, Url, ContentType, Data, Query);
}

QString TKalmoraHTTPSClient::PostAsync(const QString &Url, const QString &ContentType, const QString &Data,
                                       const TKalmoraQuery &Query)
{
    // Must be set before the request starts, because RequestDone deletes the client only when it
    // finds this flag.
    FAsyncCall = true;
    QNetworkReply *reply = nullptr;
    try {
        reply = StartRequest(true, Url, ContentType, Data, Query);
    } catch (...) {
        // Nobody waits for the answer: end as a finished request would.
        QMetaObject::invokeMethod(this, [this] { RequestDone(); }, Qt::QueuedConnection);
        return QString();
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        FStatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        RequestDone();
    });
    return QString();
}

void TKalmoraHTTPSClient::RequestDone()
{
    if (FAsyncCall)
        deleteLater();
}
