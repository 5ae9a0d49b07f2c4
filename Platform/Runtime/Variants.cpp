/*
 * Converts a QVariant to text, numbers, booleans, dates, money and lines, choosing the path by the
 * type it holds. Null is settled first in the conversions written out here, giving an empty, zero,
 * false or invalid result, and Currency is recognised by its registered type id. The integer
 * conversions share one helper that goes through VarToFloat for dates, VarToDate builds on
 * VarToDateTime, and VarToLines on VarToStr. Text that cannot be read as a number or date raises
 * EConvertError, while VarToBool answers false for it.
 */
#include "Variants.h"

#include <QRegularExpression>
#include "DateUtils.h"
#include "Exceptions.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Marked noreturn so that the converters can end in this call without returning a value.
[[noreturn]] void CastError(const QVariant &value, const char *to)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QString::fromLatin1(value.typeName()), QString::fromLatin1(to)));
}

bool IsCurrency(const QVariant &v)
{
    return v.typeId() == qMetaTypeId<Currency>();
}

// Bool is not counted as an integer, so callers test for it separately.
bool IsInteger(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Text as a number in the invariant form ("1234.5"); false when it is none.
bool TextToDouble(QString s, double &d)
{
    // The first attempt takes plain numbers; the second drops commas, so 1,234.5 reads as 1234.5.
    // The finite test at the end turns away inf and nan, which the parser accepts as numbers.
    s = s.trimmed();
    bool ok = false;
    d = QLocale::c().toDouble(s, &ok);
    if (!ok) {
        // Thousands separators as typed by users.
        d = QLocale::c().toDouble(QString(s).remove(u','), &ok);
        if (ok && !s.contains(u','))
            ok = false;
    }
    return ok && std::isfinite(d);
}

qint64 RoundHalfEven(double d, const QVariant &value)
{
    // The upper bound is 2 to the power 63, one more than the largest qint64, so it is excluded;
    // its negative is the smallest qint64 and is allowed. Outside this range, or for a NaN, the
    // cast below would be undefined.
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        CastError(value, "Int64");
    return static_cast<qint64>(std::nearbyint(d)); // default rounding mode: half to even
}

qint64 ToInt64(const QVariant &value, const char *target)
{
    if (value.isNull())
        return 0;
    const int id = value.typeId();
    if (IsCurrency(value)) {
        // Half to even on the exact value.
        const qint64 raw = value.value<Currency>().Raw();
        // Works on whole numbers, so no double can blur a tie. A value of 2.5 leaves q at 2, which
        // is even and stays; 3.5 goes from 3 to 4. The direction comes from raw and not q, because
        // q is 0 for -0.6, which must become -1.
        qint64 q = raw / Currency::Scale, r = raw % Currency::Scale;
        const qint64 ar = r < 0 ? -r : r;
        if (ar * 2 > Currency::Scale || (ar * 2 == Currency::Scale && q % 2 != 0))
            q += raw < 0 ? -1 : 1;
        return q;
    }
    if (id == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (IsInteger(id))
        return id == QMetaType::ULongLong || id == QMetaType::ULong ? qint64(value.toULongLong())
                                                                   : value.toLongLong();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return RoundHalfEven(value.toDouble(), value);
    if (id == QMetaType::QDateTime || id == QMetaType::QDate)
        return RoundHalfEven(VarToFloat(value), value);
    if (id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar) {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        // Tried before the double so that long integers stay exact: 9007199254740993 would become
        // 9007199254740992 on the way through a double. Text such as 2.5 fails here and is rounded
        // below, to 2.
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        double d;
        if (TextToDouble(s, d))
            return RoundHalfEven(d, value);
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    }
    CastError(value, target);
}

} // namespace

bool VarIsNull(const QVariant &value)
{
    // Qt 6 answers isNull() for invalid variants and for typed nulls read
    // from a query.
    return value.isNull();
}

// The text test is needed because in Qt 6 a variant holding an empty or null QString is not itself
// null.
bool VarIsNullOrEmptyStr(const QVariant &value)
{
    return value.isNull() || ((value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
                              && value.toString().isEmpty());
}

QString VarToStr(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (IsCurrency(value))
        return value.value<Currency>().ToString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Writes the fewest digits that read back as the same double, so 0.1 stays 0.1.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of midnight is left out, so such a value reads as a plain date. Milliseconds are
        // written only when they are not zero.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QString VarToStrDef(const QVariant &value, const QString &defaultText)
{
    return value.isNull() ? defaultText : VarToStr(value);
}

int VarToInt(const QVariant &value)
{
    const qint64 n = ToInt64(value, "Integer");
    // The range is tested in 64 bits before narrowing: 3000000000 raises an error instead of
    // wrapping to -1294967296.
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        CastError(value, "Integer");
    return int(n);
}

qint64 VarToInt64(const QVariant &value)
{
    return ToInt64(value, "Int64");
}

// Dates and times become day numbers and booleans 1 or 0. Empty or blank text counts as 0, but
// other text that is no number raises an error.
double VarToFloat(const QVariant &value)
{
    if (value.isNull())
        return 0;
    if (IsCurrency(value))
        return value.value<Currency>().ToDouble();
    const int id = value.typeId();
    if (id == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (IsInteger(id) || id == QMetaType::Double || id == QMetaType::Float)
        return value.toDouble();
    if (id == QMetaType::QDateTime)
        return DateTimeToDayNumber(value.toDateTime());
    if (id == QMetaType::QDate)
        return DateToDayNumber(value.toDate());
    if (id == QMetaType::QTime)
        return TimeToDayNumber(value.toTime());
    if (id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar) {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return 0;
        double d;
        if (TextToDouble(s, d))
            return d;
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    }
    CastError(value, "Double");
}

// Text is true for Y, T, TRUE and YES in any case, or for a number other than zero, so 2 is true
// and 0.0 is false. Other text, and types not handled here such as dates, answer false without an
// error.
bool VarToBool(const QVariant &value)
{
    if (value.isNull())
        return false;
    if (IsCurrency(value))
        return !value.value<Currency>().IsZero();
    const int id = value.typeId();
    if (id == QMetaType::Bool)
        return value.toBool();
    if (IsInteger(id))
        return value.toLongLong() != 0 || (id == QMetaType::ULongLong && value.toULongLong() != 0);
    if (id == QMetaType::Double || id == QMetaType::Float)
        return value.toDouble() != 0;
    if (id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar) {
        const QString s = value.toString().trimmed().toUpper();
        if (s == u"Y" || s == u"T" || s == u"TRUE" || s == u"YES")
            return true;
        double d;
        return TextToDouble(s, d) && d != 0;
    }
    return false;
}

QDateTime VarToDateTime(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    const int id = value.typeId();
    if (id == QMetaType::QDateTime)
        return value.toDateTime();
    if (id == QMetaType::QDate) {
        const QDate d = value.toDate();
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    if (id == QMetaType::QTime)
        return CombineDateTime(QDate(), value.toTime());
    if (IsCurrency(value) || IsInteger(id) || id == QMetaType::Double || id == QMetaType::Float)
        return DayNumberToDateTime(VarToFloat(value));
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return QDateTime();
        // Each format must match the whole text, so 2024-03-05 14:30 falls through to the one
        // without seconds. A date alone is tried next and gives midnight, and last of all a number
        // is read as a day number.
        for (const QString &f : {QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                 QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm")}) {
            const QDateTime dt = QDateTime::fromString(s, f);
            if (dt.isValid())
                return dt;
        }
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        double n;
        if (TextToDouble(s, n))
            return DayNumberToDateTime(n);
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    }
    CastError(value, "Date");
}

QDate VarToDate(const QVariant &value)
{
    const QDate d = DateOf(VarToDateTime(value));
    return d == ZeroDate() ? QDate() : d; // the zero date is the null date
}

Currency VarToCurrency(const QVariant &value)
{
    return VariantToCurrency(value);
}

// An invalid date must become an empty variant: wrapped as it is, it would not count as null for
// VarIsNull in Qt 6.
QVariant DateTimeToVariant(const QDateTime &value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}

// A run of breaks counts as one and empty parts are dropped, so a CR LF CR LF b gives just a and
// b, and null gives an empty list.
QStringList VarToLines(const QVariant &value)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    return VarToStr(value).split(breaks, Qt::SkipEmptyParts);
}
