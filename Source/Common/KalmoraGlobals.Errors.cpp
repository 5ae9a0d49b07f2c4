/*
 * Turns the server's error text into what the user reads. ParseServerError splits the text into
 * kind and message, and ScheduleConflictMessage builds on it, adding the requested times when a
 * provider, room or equipment is taken.
 */
#include "KalmoraGlobals.Errors.h"
#include "FieldFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTime>

void ParseServerError(const QString &AText, QString &AMessage, QString &AKind)
{
    AKind.clear();
    // The whole text is the default that the early returns leave in place. AKind is cleared first,
    // so it must not be the same string as AText.
    AMessage = AText;
    // CR LF, LF and CR all end a line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = AText.split(breaks);
    if (AText.isEmpty() || lines.isEmpty())
        return;
    const QString first = lines.first();
    if (first.compare(QLatin1String("deadlock"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) == 0) {
        AKind = QString::fromLatin1(KalmoraErrorKind::Deadlock);
        AMessage = lines.mid(1).join(QStringLiteral("\r\n")).trimmed();
        return;
    }
    // "exception 5", "exception_min_duration", "Too short", "At trigger" gives kind
    // EXCEPTION_MIN_DURATION and message "Too short"; lines after the third are dropped.
    if (first.startsWith(QLatin1String("exception"), Qt::CaseInsensitive) && lines.size() >= 2) {
        AKind = lines.at(1).trimmed().toUpper();
        if (!AKind.isEmpty() && lines.size() >= 3)
            AMessage = lines.at(2).trimmed();
    }
}

QString ExceptionMessage(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

QString ScheduleConflictMessage(const std::exception &E, int AStartTime, int ADuration)
{
    const QString text = ExceptionMessage(E);
    QString message, kind;
    ParseServerError(text, message, kind);
    if (kind == QLatin1String(KalmoraErrorKind::MinDuration))
        return message;
    if (kind == QLatin1String(KalmoraErrorKind::ProviderNotAvailable)
        || kind == QLatin1String(KalmoraErrorKind::RoomNotAvailable)
        || kind == QLatin1String(KalmoraErrorKind::EquipmentNotAvailable)) {
        // Times of day wrap at midnight, as a day fraction would.
        const auto timeOf = [](int minutes) { return FieldFormat::DisplayMinuteOfDay(minutes); };
        // A start of 1410 with 60 minutes ends at 1470, which is 30 minutes past midnight.
        return message + QLatin1Char(' ')
               + QStringLiteral("from %1 to %2").arg(timeOf(AStartTime), timeOf(AStartTime + ADuration));
    }
    // Other kinds, and texts without one, are shown unparsed.
    return text;
}

QString FeeNotAvailableText(const QString &AMessage)
{
    QString text = AMessage;
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, QStringLiteral("is disallowed for"));
    return text;
}
