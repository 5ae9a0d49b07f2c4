#include "KalmoraSecretColumns.h"

#include <QRegularExpression>

const QStringList &KalmoraSecretColumns()
{
    static const QStringList columns = {
        // mail, fax and phone accounts; the reminder-call service's (and a
        // facility's) PASS_WORD
        QStringLiteral("SMTP_PASSWORD"), QStringLiteral("FAX_PASSWORD"), QStringLiteral("FAX_KEY"),
        QStringLiteral("PASS_WORD"),
        // claim files, eligibility and provincial billing; the pass code of
        // an office at a payor's portal
        QStringLiteral("SFTP_PASSWORD"), QStringLiteral("WEB_API_PASSWORD"), QStringLiteral("CLRHS_PASSWORD"),
        QStringLiteral("HCAI_PASSWORD"), QStringLiteral("TELEPLAN_PASSWORD"), QStringLiteral("PROVIDER_TELUS_PASSWORD"),
        QStringLiteral("AUTHENTICATION_PASSWORD"), QStringLiteral("PASS_CODE"),
        // card payments: the terminal's password, the web gateway's key
        QStringLiteral("XC_PASSWORD"), QStringLiteral("XCHARGE_AUTHKEY"),
        // connected services and the client portal; PW is the home-exercise
        // platform's password
        QStringLiteral("INSIG_PASSWORD"), QStringLiteral("INSIG_APITOKEN"), QStringLiteral("FOTO_API_KEY"),
        QStringLiteral("PATIENT360_PASSWORD"), QStringLiteral("APIKEY"), QStringLiteral("WEB_PASSWORD"),
        QStringLiteral("PW"),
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

bool KalmoraSecretSettingName(const QString &AName)
{
    static const QRegularExpression secretLike(QStringLiteral("PASSWORD|PASSWD|SECRET|TOKEN|API_?KEY|_KEY$"));
    const QString name = AName.trimmed().toUpper();
    return KalmoraSecretColumn(name) || name.contains(secretLike);
}

QString KalmoraMaskSecretSettings(const QString &AText)
{
    // Line by line (CR, LF or both end a line, as the settings' readers take
    // them), keeping each line's own break.
    static const QRegularExpression entry(QStringLiteral("(?<![^\\r\\n])([^=\\r\\n]*)=([^\\r\\n]*)"));
    QString out;
    qsizetype done = 0;
    for (auto it = entry.globalMatch(AText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!KalmoraSecretSettingName(m.captured(1)) || m.captured(2).trimmed().isEmpty())
            continue;
        out += AText.mid(done, m.capturedStart(2) - done) + KalmoraSecretMask();
        done = m.capturedEnd(2);
    }
    return out + AText.mid(done);
}
