#include "KalmoraSecretColumns.h"

const QStringList &KalmoraSecretColumns()
{
    static const QStringList columns = {
        // mail, fax and phone accounts
        QStringLiteral("SMTP_PASSWORD"), QStringLiteral("FAX_PASSWORD"), QStringLiteral("FAX_KEY"),
        // claim files, eligibility and provincial billing
        QStringLiteral("SFTP_PASSWORD"), QStringLiteral("WEB_API_PASSWORD"), QStringLiteral("CLRHS_PASSWORD"),
        QStringLiteral("HCAI_PASSWORD"), QStringLiteral("TELEPLAN_PASSWORD"), QStringLiteral("PROVIDER_TELUS_PASSWORD"),
        QStringLiteral("AUTHENTICATION_PASSWORD"),
        // card payments
        QStringLiteral("XC_PASSWORD"),
        // connected services and the client portal
        QStringLiteral("INSIG_PASSWORD"), QStringLiteral("INSIG_APITOKEN"), QStringLiteral("FOTO_API_KEY"),
        QStringLiteral("PATIENT360_PASSWORD"), QStringLiteral("APIKEY"), QStringLiteral("WEB_PASSWORD"),
    };
    return columns;
}

bool KalmoraSecretColumn(const QString &AColumn)
{
    return KalmoraSecretColumns().contains(AColumn);
}

const QString &KalmoraSecretMask()
{
    static const QString mask = QStringLiteral("******");
    return mask;
}
