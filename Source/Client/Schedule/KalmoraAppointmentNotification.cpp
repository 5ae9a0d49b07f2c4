/*
 * Turns stored settings and appointment data into the pieces that notifications need: SMTP
 * settings, e-mail lines and recipients, a comma-separated phone call line and cancellation texts.
 * The functions are free-standing and share no state; results go back by return value or reference
 * parameter, and sending is left to the caller. For mail, account settings are read from a dataset
 * row and then copied to the client, while greeting and appointment lines are built separately and
 * joined into the body. For calls, one function writes the request line and two others read the
 * answer. Times come in as minutes since midnight.
 */
#include "KalmoraAppointmentNotification.h"

#include "DB.h"
#include "FieldValue.h"
#include "FieldFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace KalmoraAppointmentNotificationLocal {

// A value of the comma-separated line: no comma, CR or LF of its own.
QString LineValue(const QString &AText)
{
    QString s = AText;
    // Each separator becomes one blank, so "a,b" turns into "a b" and the value cannot shift the
    // fields after it. Trimming comes last because a trailing line break has become blanks by
    // then.
    s.replace(QRegularExpression(QStringLiteral("[,\\r\\n]")), QStringLiteral(" "));
    return s.trimmed();
}

} // namespace KalmoraAppointmentNotificationLocal

TKalmoraMailAccount KalmoraMailAccount(TDataSet *AGlobal)
{
    using namespace KalmoraAppointmentNotificationLocal;
    TKalmoraMailAccount a;
    a.Host = FieldValue::Text(AGlobal, "SMTP_HOST").trimmed();
    // toInt gives 0 for empty or non-numeric text, so such a port falls back to 25 below, as does
    // a negative one.
    const int port = FieldValue::Text(AGlobal, "SMTP_PORT").trimmed().toInt();
    a.Port = port > 0 ? QString::number(port) : QStringLiteral("25");
    a.SslType = KalmoraSslTypeOf(FieldValue::Text(AGlobal, "SMTP_SSL_TYPE"));
    a.UserName = FieldValue::Text(AGlobal, "SMTP_USERNAME");
    a.Password = FieldValue::Text(AGlobal, "SMTP_PASSWORD");
    return a;
}

// Copies only the connection settings; user name and password stay in the account.
void KalmoraApplyMailAccount(TKalmoraSMTPClient &AClient, const TKalmoraMailAccount &AAccount)
{
    AClient.Host = AAccount.Host;
    AClient.Port = AAccount.Port;
    AClient.SslType = AAccount.SslType;
}

QString KalmoraSMTPConnectError(const TKalmoraSMTPClient &AClient, const TKalmoraMailAccount &AAccount)
{
    // The client's own message wins because it carries the request code; host and port are named
    // only when it has none.
    if (!AClient.ErrorMessage().isEmpty())
        return QStringLiteral("Rq=") + AClient.RequestCode() + QStringLiteral(" Error: ") + AClient.ErrorMessage();
    return QStringLiteral("Can't connect to the smtp server (%1:%2).").arg(AAccount.Host, AAccount.Port);
}

QString KalmoraEmailGreeting(const QString &AFirstName)
{
    const QString first = AFirstName.trimmed();
    return first.isEmpty() ? QStringLiteral("Hello!") : QStringLiteral("Dear %1,").arg(first);
}

QStringList KalmoraAppointmentEmailLines(int AStartMinute, const QDate &ADate, const QString &AResourceName,
                                        const QString &AVirtualLink)
{
    // The date is just a carrier for the time: 570 minutes become 34200 seconds and show as 9:30.
    // Widening to qint64 before multiplying keeps the product from overflowing int.
    const QString time =
        FieldFormat::FormatDateTime(QStringLiteral("h:nnampm"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(AStartMinute) * 60));
    const QString day = FieldFormat::FormatDateTime(QStringLiteral("dddd mmmm d, yyyy"), ADate.startOfDay());
    const QString resource = AResourceName.trimmed();
    QStringList lines;
    lines << (resource.isEmpty() ? QStringLiteral("%1 on %2.").arg(time, day)
                                 : QStringLiteral("%1 on %2 with %3.").arg(time, day, resource));
    const QString link = AVirtualLink.trimmed();
    if (!link.isEmpty())
        lines << QStringLiteral("Appointment Link") + QStringLiteral(": ") + link;
    return lines;
}

QStringList KalmoraAppointmentEmailBody(const QString &AGreeting, const QString &AHeader,
                                        const QStringList &AAppointmentLines, const QString &AFooter)
{
    // The empty strings are blank lines between the blocks. An empty header still takes up its
    // line.
    QStringList body{AGreeting, QString(), QString(), AHeader, QString(), QString()};
    body << AAppointmentLines;
    body << QString() << QString() << AFooter;
    return body;
}

void KalmoraEmailRecipients(const QString &AHome, const QString &AWork, QString &ATo, QString &ACc)
{
    ATo = AHome.trimmed();
    ACc = AWork.trimmed();
    // Without a home address the work address moves to To, and Cc is cleared so that it does not
    // get the same mail twice. If both are blank, both results are empty.
    if (ATo.isEmpty()) {
        ATo = ACc;
        ACc.clear();
    }
}

QString KalmoraCallTimeText(int AMinute)
{
    return FieldFormat::FormatDateTime(QStringLiteral("h:nn AM/PM"),
                                       QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(AMinute) * 60));
}

QString KalmoraCallPhone(const QString &APhone)
{
    const QString phone = APhone.trimmed();
    // Keeps only the part before the first blank, so "5550100 home" gives "5550100". The trim
    // above ensures that a leading blank does not cut away everything.
    const int blank = phone.indexOf(QLatin1Char(' '));
    return (blank < 0 ? phone : phone.left(blank)).trimmed();
}

QString KalmoraPhoneCallLine(TDataSet *ARow)
{
    using namespace KalmoraAppointmentNotificationLocal;
    TField *date = ARow ? ARow->FindField(QStringLiteral("APPOINTMENT_DATE")) : nullptr;
    const QDate day = date && !date->IsNull() ? date->AsDateTime().date() : QDate();
    // The receiver tells the ten values apart by position, so a missing date stays as an empty
    // field. Free text goes through LineValue to keep the count fixed.
    const QStringList values{QString::number(FieldValue::Integer(ARow, "ID")),
                             QStringLiteral("1"),
                             LineValue(FieldValue::Text(ARow, "CLIENT_FIRSTNAME")),
                             LineValue(KalmoraCallPhone(FieldValue::Text(ARow, "CLIENT_PHONE"))),
                             day.isValid() ? day.toString(QStringLiteral("MM/dd/yyyy")) : QString(),
                             KalmoraCallTimeText(FieldValue::Integer(ARow, "START_TIME")),
                             LineValue(FieldValue::Text(ARow, "MESSAGE_STR")),
                             LineValue(FieldValue::Text(ARow, "LEAD_DAYS")),
                             KalmoraCallTimeText(FieldValue::Integer(ARow, "CALLTIME_FROM")),
                             KalmoraCallTimeText(FieldValue::Integer(ARow, "CALLTIME_TO"))};
    return values.join(QLatin1Char(','));
}

QList<TKalmoraCallAnswerLine> KalmoraReadCallAnswer(const QString &AAnswer, QStringList &ABadLines)
{
    QList<TKalmoraCallAnswerLine> lines;
    // CRLF, CR and LF all end a line, and empty parts are dropped.
    for (const QString &raw : AAnswer.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const int comma = line.indexOf(QLatin1Char(','));
        bool ok = false;
        // Without a comma ok stays false, so the line is reported as bad, just like one whose id
        // is not a number.
        const int id = comma < 0 ? 0 : line.left(comma).trimmed().toInt(&ok);
        if (!ok) {
            // Bad lines are appended; whatever the caller's list already held remains.
            ABadLines << line;
            continue;
        }
        // Only the first comma separates: "12, Busy, retry" gives id 12 and the text "Busy,
        // retry".
        lines << TKalmoraCallAnswerLine{id, line.mid(comma + 1).trimmed()};
    }
    return lines;
}

bool KalmoraSingleCallQueued(const QString &AAnswer)
{
    const int comma = AAnswer.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    bool ok = false;
    AAnswer.left(comma).trimmed().toInt(&ok);
    // The whole rest of the answer must be the word, in any case: "17, queued" passes, but further
    // text or a second line fails.
    return ok && AAnswer.mid(comma + 1).trimmed().compare(QLatin1String("Queued"), Qt::CaseInsensitive) == 0;
}

QString KalmoraMessageDay(const QDate &ADate)
{
    // The fixed English locale keeps day and month names independent of the system's language.
    return QLocale(QLocale::English).toString(ADate, QStringLiteral("dddd, MMMM dd, yyyy"));
}

QString KalmoraMessageTime(int AMinute)
{
    return FieldFormat::FormatMinuteOfDay(QStringLiteral("hh:nnampm"), AMinute);
}

QString KalmoraCancellationProviderText(const QString &AClient, const QDate &ADate, int AStartMinute,
                                        const QString &AReason)
{
    // The multi-argument arg fills all places in one pass, so a "%2" inside a client name is not
    // replaced.
    QString text = QStringLiteral("Patient %1 scheduled for %2 at %3 has cancelled.")
                       .arg(AClient, KalmoraMessageDay(ADate), KalmoraMessageTime(AStartMinute));
    if (!AReason.isEmpty())
        text += QStringLiteral(" The reason is as follows: ") + AReason;
    return text;
}

QString KalmoraCancellationClientText(const QString &ALocation, const std::optional<QString> &AProvider,
                                      const QDate &ADate, int AStartMinute, const QString &AFollowUp)
{
    const QString time = KalmoraMessageTime(AStartMinute), day = KalmoraMessageDay(ADate);
    const QString text =
        AProvider ? QStringLiteral("Hello from %1. Your appointment with %2 at %3 on %4 has been cancelled. %5")
                        .arg(ALocation, *AProvider, time, day, AFollowUp)
                  : QStringLiteral("Hello from %1. Your appointment at %2 on %3 has been cancelled. %4")
                        .arg(ALocation, time, day, AFollowUp);
    // An empty follow-up leaves a blank after the last full stop, which this removes.
    return text.trimmed();
}
