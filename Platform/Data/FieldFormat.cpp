/*
 * Turns dates, times and numbers into text by format masks and reads typed text back into dates
 * and times. FormatDateTime walks a mask from left to right and hands AM/PM markers to AppendAmPm
 * and runs of one letter to AppendLetterRun, which calls FormatDateTime again for letters that
 * stand for a whole date or time. The Display functions take their masks from FormatSettings(),
 * while the letters c, t and ddddd use the fixed masks of the header. The date and time parsers
 * write their result only once the whole text has proved valid, so the caller's value survives a
 * failed parse.
 */
#include "FieldFormat.h"

#include "Currency.h"
#include "LocaleFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace FieldFormat {

namespace {

bool StartsWithCI(const QString &s, int pos, QLatin1StringView word)
{
    return QStringView(s).mid(pos).startsWith(word, Qt::CaseInsensitive);
}

// FormatDateTime asks this for the whole mask before it writes anything, because the hour stands
// ahead of the marker: in "h:nn am/pm" the h must already know that 21 prints as 9.
bool HasAmPm(const QString &format)
{
    return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

// Fills with zeros on the left but never cuts: width 2 turns 5 into "05", while width 1 leaves 14
// as "14". So "d" and "dd" can share one call.
QString Pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

namespace FieldFormatLocal {

// "am/pm", "a/p" (each in the case written) or "ampm" at Pos; answers how many letters it took,
// 0 when none stands there.
int AppendAmPm(const QString &format, int pos, const QTime &t, QString &out)
{
    // The first letter decides the case of the whole marker, so "Am/pm" gives "AM" or "PM". The
    // "ampm" form ignores it and writes capitals.
    const bool upper = format.at(pos).isUpper();
    if (StartsWithCI(format, pos, QLatin1StringView("am/pm"))) {
        QString s = t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
        out += upper ? s.toUpper() : s;
        return 5;
    }
    if (StartsWithCI(format, pos, QLatin1StringView("a/p"))) {
        QString s = t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
        out += upper ? s.toUpper() : s;
        return 3;
    }
    if (StartsWithCI(format, pos, QLatin1StringView("ampm"))) {
        out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        return 4;
    }
    return 0;
}

// One run of a format letter ("dd", "mmmm", "hh"); false for a letter that is no format letter.
// The letters stay one table: each case is a line or two, and "m" depends on the run before it.
// The value comes with its date and time already taken apart: this runs once per letter run of every cell.
bool AppendLetterRun(QChar lower, int run, const QDateTime &value, const QDate &d, const QTime &t, bool twelve,
                     bool &lastWasHour, QString &out)
{
    switch (lower.unicode()) {
    // Five d's stand for the fixed short date, six or more for the settings' long date. Both start
    // a new FormatDateTime pass with its own hour state. The long date mask in the settings must
    // not itself hold six d's in a row, or the calls would never end.
    case 'd':
        if (run == 1 || run == 2)
            out += d.isValid() ? Pad(d.day(), run) : QString();
        else if (run == 3)
            out += QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat);
        else if (run == 4)
            out += QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat);
        else if (run == 5)
            out += FormatDateTime(ShortDateFormat, value);
        else
            out += FormatDateTime(FormatSettings().LongDateFormat, value);
        break;
    case 'm':
        // One or two m's are minutes only while the last letter run was an hour. At 9:30 on 14 May
        // "hh:mm mm" gives "09:30 05": the first m run clears the flag, so the second is the
        // month.
        if (lastWasHour && run <= 2)
            out += Pad(t.minute(), run);
        else if (run <= 2)
            out += d.isValid() ? Pad(d.month(), run) : QString();
        else if (run == 3)
            out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
        else
            out += QLocale::c().monthName(d.month(), QLocale::LongFormat);
        break;
    case 'y':
        // One or two y's keep the last two digits, so 2005 gives "05"; three or more write all
        // four.
        if (d.isValid())
            out += run <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
        break;
    case 'h': {
        int h = t.hour();
        if (twelve) {
            // Hours 0 and 12 both leave 0 here and must print as 12: 0:30 becomes 12:30 am and
            // 12:30 stays 12:30 pm, while 21 becomes 9.
            h %= 12;
            if (h == 0)
                h = 12;
        }
        out += Pad(h, qMin(run, 2));
        lastWasHour = true;
        // Leaves ahead of the reset below the switch, so the flag stays set for the run that
        // follows.
        return true;
    }
    case 'n':
        out += Pad(t.minute(), qMin(run, 2));
        break;
    case 's':
        out += Pad(t.second(), qMin(run, 2));
        break;
    case 'z':
        // Seven milliseconds give "7" for z or zz and "007" from three z's on.
        out += run >= 3 ? Pad(t.msec(), 3) : QString::number(t.msec());
        break;
    case 'c':
        out += FormatDateTime(ShortDateFormat, value);
        // Midnight counts as a date without a time, so the date then stands alone.
        if (t != QTime(0, 0))
            out += QLatin1Char(' ') + FormatDateTime(LongTimeFormat, value);
        break;
    case 't':
        out += FormatDateTime(run >= 2 ? LongTimeFormat : ShortTimeFormat, value);
        break;
    default:
        return false;
    }
    lastWasHour = false;
    return true;
}

} // namespace FieldFormatLocal

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    const QDate d = value.date();
    // A value without a valid time formats as midnight, so hour letters still give text; day,
    // month and year numbers are left out for an invalid date.
    const QTime t = value.time().isValid() ? value.time() : QTime(0, 0);
    const bool twelve = HasAmPm(format);
    QString out;
    bool lastWasHour = false;
    int i = 0;
    const int n = format.size();
    while (i < n) {
        const QChar ch = format.at(i);
        const QChar lower = ch.toLower();
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes and not read as letters. When the closing
            // quote is missing, j becomes the length, so the rest of the mask is literal and the
            // loop ends.
            int j = format.indexOf(ch, i + 1);
            if (j < 0)
                j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (lower == QLatin1Char('a')) {
            const int taken = FieldFormatLocal::AppendAmPm(format, i, t, out);
            if (taken == 0)
                out += ch;
            // An a that starts no marker still moves one place on; without the qMax the loop would
            // stand still.
            i += qMax(taken, 1);
            continue;
        }
        int run = 1;
        while (i + run < n && format.at(i + run).toLower() == lower)
            ++run;
        // Separators and other literals keep an hour-minute pairing alive ("hh:mm").
        if (!FieldFormatLocal::AppendLetterRun(lower, run, value, d, t, twelve, lastWasHour, out))
            out += format.mid(i, run);
        i += run;
    }
    return out;
}

bool ParseDate(const QString &text, QDate &date)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // A dash as the fifth character means year first, as in "1961-05-14"; the size test keeps
    // at(4) inside the text. Otherwise the parts are month, day and year, and the three separators
    // may be mixed.
    const bool iso = s.size() >= 8 && s.at(4) == QLatin1Char('-');
    const QStringList parts = s.split(QRegularExpression(QStringLiteral("[/\\-.]")));
    if (parts.size() != 3)
        return false;
    bool ok1, ok2, ok3;
    int a = parts[0].toInt(&ok1), b = parts[1].toInt(&ok2), y = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    QDate result;
    if (iso) {
        result = QDate(a, b, y);
    } else {
        // The number of digits typed decides, not the value: "49" becomes 2049 and "50" becomes
        // 1950, but "0049" stays the year 49.
        if (parts[2].size() <= 2)
            y += y < 50 ? 2000 : 1900;
        result = QDate(y, a, b);
    }
    if (!result.isValid())
        return false;
    date = result;
    return true;
}

bool ParseTime(const QString &text, QTime &time)
{
    QString s = text.trimmed().toLower();
    if (s.isEmpty())
        return false;
    // -1 means that no suffix was typed and the hour is on the 24-hour clock; 0 is am and 1 is pm.
    int pm = -1;
    for (const auto &[suffix, isPm] : {std::pair{QStringLiteral("am"), 0}, {QStringLiteral("pm"), 1},
                                       {QStringLiteral("a"), 0}, {QStringLiteral("p"), 1}}) {
        if (s.endsWith(suffix)) {
            pm = isPm;
            s.chop(suffix.size());
            s = s.trimmed();
            break;
        }
    }
    const QStringList parts = s.split(QLatin1Char(':'));
    // Hour and minute are both required, so "9" is refused here, and so is "9 pm".
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool ok;
    int h = parts[0].toInt(&ok);
    if (!ok)
        return false;
    int m = parts[1].toInt(&ok);
    if (!ok)
        return false;
    int sec = 0, ms = 0;
    if (parts.size() == 3) {
        const QStringList sp = parts[2].split(QLatin1Char('.'));
        sec = sp[0].toInt(&ok);
        if (!ok || sp.size() > 2)
            return false;
        if (sp.size() == 2) {
            // The digits after the dot are a fraction, not a count: ".25" is padded to "250" and
            // gives 250 ms, ".5" gives 500. Digits past the third are dropped.
            ms = sp[1].left(3).leftJustified(3, QLatin1Char('0')).toInt(&ok);
            if (!ok)
                return false;
        }
    }
    if (pm >= 0) {
        if (h < 1 || h > 12)
            return false;
        // 12 has to fall to 0 first: 12 am gives 0, 12 pm gives 12 and 9 pm gives 21.
        h = (h % 12) + (pm ? 12 : 0);
    }
    QTime result(h, m, sec, ms);
    if (!result.isValid())
        return false;
    time = result;
    return true;
}

bool ParseDateTime(const QString &text, QDateTime &value)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    int split = s.indexOf(QLatin1Char(' '));
    const int tpos = s.indexOf(QLatin1Char('T'));
    // Position 10 lies just behind a date of ten characters, as in "1961-05-14T21:05". If the text
    // holds a blank, the blank separates instead.
    if (tpos == 10 && split < 0)
        split = tpos;
    QDate d;
    if (split < 0) {
        if (ParseDate(s, d)) {
            value = QDateTime(d, QTime(0, 0));
            return true;
        }
        QTime t;
        if (ParseTime(s, t)) {
            // A bare time is put on the same date that DisplayTime and FormatMinuteOfDay use for
            // theirs.
            value = QDateTime(QDate(1899, 12, 30), t);
            return true;
        }
        return false;
    }
    QTime t;
    if (!ParseDate(s.left(split), d) || !ParseTime(s.mid(split + 1), t))
        return false;
    value = QDateTime(d, t);
    return true;
}

QString FormatFloat(const QString &format, double value)
{
    // Infinity and NaN have no digits for a mask to show, so they leave before the conversion to
    // Currency.
    if (!std::isfinite(value))
        return QString::number(value);
    // Masks show at most four places in practice; Currency formats them
    // exactly. Larger magnitudes fall back to plain text.
    if (std::fabs(value) < 9.0e14)
        return Currency::FromDouble(value).FormatFloat(format);
    return FloatToStr(value);
}

QString DisplayDate(const QDate &value)
{
    return value.isValid() ? FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(value, QTime(0, 0))) : QString();
}

// Replaces the whole clock part, seconds and marker included, by the settings' short time: with
// "hh:nn" there, "yyyy h:nn:ss am/pm" becomes "yyyy hh:nn". A mask without a marker has nothing to
// match and comes back unchanged.
QString WithSettingsClock(const QString &format)
{
    const QString &clock = FormatSettings().ShortTimeFormat;
    if (HasAmPm(clock))
        return format;
    static const QRegularExpression twelveHour(QStringLiteral("h{1,2}:(nn|mm)(:ss)?\\s*(am/pm|a/p|ampm)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = format;
    out.replace(twelveHour, clock);
    return out;
}

QString DisplayTime(const QTime &value)
{
    return value.isValid() ? FormatDateTime(FormatSettings().ShortTimeFormat, QDateTime(QDate(1899, 12, 30), value))
                           : QString();
}

QString DisplayDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    return DisplayDate(value.date()) + QLatin1Char(' ') + DisplayTime(value.time());
}

namespace FieldFormatLocal {
// Wraps any minute count into one day: 1500 becomes 60 and gives 1:00, -30 becomes 1410 and gives
// 23:30. 1440 is added because % keeps the sign of the dividend, and the second % brings positive
// counts back into the day.
QTime MinuteOfDay(int minute) { return QTime(0, 0).addSecs(qint64(((minute % 1440) + 1440) % 1440) * 60); }
} // namespace FieldFormatLocal

QString DisplayMinuteOfDay(int minute)
{
    return DisplayTime(FieldFormatLocal::MinuteOfDay(minute));
}

QString FormatMinuteOfDay(const QString &format, int minute)
{
    return FormatDateTime(format, QDateTime(QDate(1899, 12, 30), FieldFormatLocal::MinuteOfDay(minute)));
}

QString FloatToStr(double value, int precision) { return LocaleFormat::FloatToText(value, precision); }

bool ParseFloat(const QString &text, double &value) { return LocaleFormat::TextToFloat(text, value, true); }

} // namespace FieldFormat
