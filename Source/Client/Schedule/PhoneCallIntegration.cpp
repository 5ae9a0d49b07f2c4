/*
 * Packs the account and the lines into one form body and posts it through the client it owns,
 * returning that client's answer.
 */
#include "PhoneCallIntegration.h"

#include "Exceptions.h"
#include "KalmoraHTTPS.h"

#include <QUrl>

TKalmoraPhoneCall::TKalmoraPhoneCall(const QString &ABaseUrl)
    : FBaseUrl(ABaseUrl.trimmed()), FHttp(std::make_unique<TKalmoraHTTPSClient>())
{
}

// Defined here because deleting the client needs its full class, which the header only declares.
TKalmoraPhoneCall::~TKalmoraPhoneCall() = default;

QByteArray TKalmoraPhoneCall::Body(const QString &UserName, const QString &Password, const QString &s)
{
    return QByteArrayLiteral("client=Kalmora&username=") + QUrl::toPercentEncoding(UserName) +
           QByteArrayLiteral("&password=") + QUrl::toPercentEncoding(Password) + QByteArrayLiteral("&data=") +
           QUrl::toPercentEncoding(s);
}

QString TKalmoraPhoneCall::Post(const QString &UserName, const QString &Password, const QString &s)
{
    if (FBaseUrl.isEmpty())
        throw Exception(QStringLiteral("The reminder-call service's address is not set up."));
    QString url = FBaseUrl;
    // The loop strips repeated slashes, so a base ending in "//" still joins the path with just
    // one.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    url += QStringLiteral("/csv/post.php");
    return FHttp->Post(url, QStringLiteral("application/x-www-form-urlencoded"),
                       QString::fromLatin1(Body(UserName, Password, s)));
}
