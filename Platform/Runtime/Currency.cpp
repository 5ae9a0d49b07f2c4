/*
 * Does fixed-point money arithmetic on a 64-bit count of ten-thousandths, and converts it to and
 * from text, doubles and variants. Doubles and text meet in one decimal parser, so both round the
 * same way. Products, quotients and rounded values are computed in 128 bits or range-checked
 * before being narrowed, so an overflow raises an exception instead of wrapping. Mask formatting
 * splits the format into sections, parses the chosen one into tokens, rounds the magnitude to the
 * places that mask shows, and only then lays out the digits. Variant conversion sends each source
 * type down one of these paths.
 */
#include "Currency.h"
#include "Exceptions.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// Divides with rounding half away from zero.
Wide DivRoundAway(Wide num, Wide den)
{
    // Integer division truncates toward zero, so the remainder tells whether to move one step
    // further out. The step's direction comes from the operands' signs because q may be 0 and
    // carry none: -7 / 2 gives q = -3, r = -1, and the tie moves it to -4.
    Wide q = num / den;
    Wide r = num % den;
    if (r != 0) {
        Wide ar = r < 0 ? -r : r;
        Wide ad = den < 0 ? -den : den;
        if (ar * 2 >= ad)
            q += ((num < 0) != (den < 0)) ? -1 : 1;
    }
    return q;
}

// Narrows a 128-bit intermediate to the stored width, raising EOverflow when it does not fit.
qint64 CheckRange(Wide v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw EOverflow(QStringLiteral("Currency overflow"));
    return static_cast<qint64>(v);
}

constexpr qint64 Pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Decimal text -> ten-thousandths, rounding extra places half away from zero.
bool ParseDecimal(QStringView text, bool allowThousands, qint64 &raw)
{
    text = text.trimmed();
    qsizetype i = 0, n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    Wide whole = 0;
    int digits = 0;
    bool lastWasDigit = false;
    for (; i < n; ++i) {
        QChar c = text[i];
        // isDigit also accepts digits of other scripts, whose codes would break the subtraction of
        // '0', hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128) {
            whole = whole * 10 + (c.unicode() - u'0');
            // Checked after each digit, so a very long number is refused before the 128-bit
            // accumulator, or the later multiplication by Scale, can overflow.
            if (whole > Wide(std::numeric_limits<qint64>::max()))
                return false;
            ++digits;
            // A comma passes only between two digits. Group lengths are not checked, so 12,34
            // reads as 1234, while a leading, doubled or trailing comma ends the scan and fails
            // the text.
            lastWasDigit = true;
        } else if (c == u',' && allowThousands && lastWasDigit && i + 1 < n && text[i + 1].isDigit()) {
            lastWasDigit = false;
        } else {
            break;
        }
    }
    Wide frac = 0;
    int places = 0;
    bool roundUp = false;
    if (i < n && text[i] == u'.') {
        ++i;
        for (; i < n; ++i) {
            QChar c = text[i];
            if (!(c.isDigit() && c.unicode() < 128))
                break;
            // Four places are kept and the fifth alone decides the rounding; later digits are read
            // but cannot change a half-away result. 1.00005 gives frac 0 with roundUp set, so raw
            // becomes 10001.
            if (places < 4) {
                frac = frac * 10 + (c.unicode() - u'0');
                ++places;
            } else if (places == 4) {
                roundUp = c.unicode() >= u'5';
                ++places;
            }
            ++digits;
        }
    }
    // Leftover characters such as an exponent or currency sign fail here, as does text with no
    // digit at all ("-" or "."). Both "5." and ".5" pass.
    if (i != n || digits == 0)
        return false;
    // Scales a short fraction up to ten-thousandths: ".5" has frac 5 and one place, and becomes
    // 5000.
    while (places < 4) {
        frac *= 10;
        ++places;
    }
    // The sign is applied after rounding, so negative amounts also round away from zero, and
    // before the range check, so the lowest qint64 is still accepted.
    Wide v = whole * Currency::Scale + frac + (roundUp ? 1 : 0);
    if (negative)
        v = -v;
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        return false;
    raw = static_cast<qint64>(v);
    return true;
}

QString UnsignedDigits(quint64 v)
{
    return QString::number(v);
}

// The initialiser runs during static initialisation and exists for its side effect: it lets
// QVariant turn a stored Currency into a double or a string.
const bool RegisteredConverters = [] {
    QMetaType::registerConverter<Currency, double>([](const Currency &c) { return c.ToDouble(); });
    QMetaType::registerConverter<Currency, QString>([](const Currency &c) { return c.ToString(); });
    return true;
}();

} // namespace

Currency Currency::FromDouble(double value)
{
    // The bound is the largest qint64 divided by 10000, cut to whole units. NaN and infinities are
    // refused here too, as they have no decimal text to parse.
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.0)
        throw EConvertError(QStringLiteral("Invalid currency value: %1").arg(value));
    // Go through the shortest decimal text of the double so that 1.00005
    // rounds as written, not as its binary neighbour.
    qint64 raw = 0;
    // The 'f' format matters: the parser does not accept an exponent.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!ParseDecimal(text, false, raw))
        throw EConvertError(QStringLiteral("Invalid currency value: %1").arg(text));
    return FromRaw(raw);
}

void Currency::ThrowOverflow()
{
    throw EOverflow(QStringLiteral("Currency overflow"));
}

// Rounds half to even, unlike RoundTo: raw 12250 (1.225) has q = 122 and r = 50, and stays at
// 1.22, while RoundTo(2) gives 1.23. Raw 12350 goes to 1.24 either way.
Currency Currency::RoundToCents() const
{
    qint64 q = FValue / 100;
    qint64 r = FValue % 100;
    qint64 ar = r < 0 ? -r : r;
    // The direction is taken from FValue, since q is 0 for amounts under a cent: raw -60 must
    // become -100.
    if (ar > 50 || (ar == 50 && (q % 2) != 0))
        q += FValue < 0 ? -1 : 1;
    return FromRaw(CheckRange(Wide(q) * 100));
}

Currency Currency::RoundTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    // Negative decimals count as 0, so the coarsest rounding is to whole units. For two decimals f
    // is 100.
    const qint64 f = Pow10(4 - std::max(decimals, 0));
    return FromRaw(CheckRange(DivRoundAway(FValue, f) * f));
}

Currency Currency::Truncate(int decimals) const
{
    if (decimals >= 4)
        return *this;
    const qint64 f = Pow10(4 - std::max(decimals, 0));
    // Cuts toward zero, so the magnitude cannot grow and no range check is needed.
    return FromRaw(FValue / f * f);
}

// Accepts thousands commas, and leaves value untouched when it returns false.
bool Currency::TryParse(const QString &text, Currency &value)
{
    qint64 raw = 0;
    if (!ParseDecimal(text, true, raw))
        return false;
    value = FromRaw(raw);
    return true;
}

Currency Currency::Parse(const QString &text)
{
    Currency c;
    if (!TryParse(text, c))
        throw EConvertError(QStringLiteral("'%1' is not a valid currency value").arg(text));
    return c;
}

QString Currency::ToString() const
{
    const bool negative = FValue < 0;
    // Negating in unsigned arithmetic keeps the lowest qint64 valid, as its magnitude has no
    // signed counterpart.
    const quint64 a = negative ? quint64(0) - quint64(FValue) : quint64(FValue);
    QString s = negative ? QStringLiteral("-") : QString();
    s += UnsignedDigits(a / Scale);
    quint64 frac = a % Scale;
    if (frac != 0) {
        // Leading zeros must be restored before trailing ones are dropped: raw 500 has frac 500,
        // padded to "0500" and trimmed to "05", giving 0.05.
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return s;
}

Currency operator*(Currency a, Currency b)
{
    // The raw product carries the scale twice, so one factor is divided out: 1.5 * 2.5 is 15000 *
    // 25000 / 10000 = 37500, or 3.75.
    return Currency::FromRaw(CheckRange(DivRoundAway(Wide(a.FValue) * b.FValue, Currency::Scale)));
}

Currency operator/(Currency a, Currency b)
{
    if (b.FValue == 0)
        throw EZeroDivide(QStringLiteral("Division by zero"));
    // Scaling the dividend first keeps four places in the quotient: 1 / 3 is 100000000 / 30000,
    // rounded to 3333, or 0.3333.
    return Currency::FromRaw(CheckRange(DivRoundAway(Wide(a.FValue) * Currency::Scale, b.FValue)));
}

namespace {

struct MaskToken
{
    enum Kind { Zero, Hash, Point, Literal } kind;
    QString text;
};

// A parsed section. The min counts are the places shown even when zero, and the max count limits
// the decimals: "#,##0.0#" gives intPlaces 4, minInt 1, maxDec 2, minDec 1.
struct Mask
{
    std::vector<MaskToken> tokens;
    bool thousands = false;
    int intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
    bool hasDigits = false;
};

// Splits at semicolons outside quotes. The quotes stay in the text because ParseMask needs them to
// recognise literals. The result has at least one section, so callers may read the first
// unconditionally.
QStringList SplitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

Mask ParseMask(const QString &section)
{
    Mask m;
    std::vector<MaskToken> raw;
    for (qsizetype i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            qsizetype j = section.indexOf(c, i + 1);
            if (j < 0)
                j = section.size();
            raw.push_back({MaskToken::Literal, section.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == u'0') {
            raw.push_back({MaskToken::Zero, {}});
        } else if (c == u'#') {
            raw.push_back({MaskToken::Hash, {}});
        } else if (c == u'.') {
            raw.push_back({MaskToken::Point, {}});
        } else {
            raw.push_back({MaskToken::Literal, QString(c)});
        }
    }
    // The outermost digit places must be known before the second pass: a comma strictly between
    // them switches on grouping and is dropped, while one outside stays literal text.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < qsizetype(raw.size()); ++i)
        if (raw[i].kind == MaskToken::Zero || raw[i].kind == MaskToken::Hash) {
            if (first < 0)
                first = i;
            last = i;
        }
    bool pointSeen = false;
    bool zeroSeenInInt = false;
    int decIndex = 0;
    for (qsizetype i = 0; i < qsizetype(raw.size()); ++i) {
        MaskToken t = raw[i];
        const bool inside = first >= 0 && i > first && i < last;
        if (t.kind == MaskToken::Literal && t.text == QStringLiteral(",") && inside) {
            m.thousands = true;
            continue;
        }
        if (t.kind == MaskToken::Point) {
            if (pointSeen) {
                t.kind = MaskToken::Literal;
                t.text = QStringLiteral(".");
            } else {
                pointSeen = true;
            }
        } else if (t.kind == MaskToken::Zero || t.kind == MaskToken::Hash) {
            m.hasDigits = true;
            if (!pointSeen) {
                ++m.intPlaces;
                if (t.kind == MaskToken::Zero)
                    zeroSeenInInt = true;
                // Once a 0 has appeared, later integer places are mandatory too, even when written
                // as #, so "0##" shows at least three digits.
                if (zeroSeenInInt)
                    ++m.minInt;
            } else {
                ++decIndex;
                m.maxDec = decIndex;
                if (t.kind == MaskToken::Zero)
                    m.minDec = decIndex;
            }
        }
        m.tokens.push_back(t);
    }
    return m;
}

QString FormatWithMask(const Mask &m, quint64 absRaw, bool negativeSign)
{
    // absRaw is already rounded to the places the mask shows.
    QString intDigits = QString::number(absRaw / Currency::Scale);
    // Without a mandatory integer place a zero whole part vanishes, so 0.5 under "#.##" shows as
    // ".5".
    if (intDigits == QStringLiteral("0") && m.minInt == 0)
        intDigits.clear();
    if (intDigits.size() < m.minInt)
        intDigits = intDigits.rightJustified(m.minInt, u'0');
    QString fracDigits = QString::number(absRaw % Currency::Scale).rightJustified(4, u'0');
    if (m.maxDec > 4)
        fracDigits += QString(m.maxDec - 4, u'0');
    fracDigits.truncate(m.maxDec);
    while (fracDigits.size() > m.minDec && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    QString out;
    if (negativeSign)
        out += u'-';
    const qsizetype n = intDigits.size();
    qsizetype next = 0; // next integer digit to emit
    int intPlaceIndex = 0;
    int decPlaceIndex = 0;
    auto emitDigit = [&](qsizetype k) {
        out += intDigits[k];
        const qsizetype fromRight = n - 1 - k;
        // Grouping counts from the right end of the number, not from mask positions, so surplus
        // digits are grouped as well.
        if (m.thousands && fromRight > 0 && fromRight % 3 == 0)
            out += u',';
    };
    for (const MaskToken &t : m.tokens) {
        switch (t.kind) {
        case MaskToken::Zero:
        case MaskToken::Hash:
            if (intPlaceIndex < m.intPlaces) {
                // Right-align the digits on the integer places; the first
                // place takes every surplus leading digit.
                const qsizetype upTo = n - (m.intPlaces - 1 - intPlaceIndex);
                for (; next < upTo && next < n; ++next)
                    emitDigit(next);
                ++intPlaceIndex;
            } else {
                if (decPlaceIndex < fracDigits.size())
                    out += fracDigits[decPlaceIndex];
                ++decPlaceIndex;
            }
            break;
        case MaskToken::Point:
            for (; m.intPlaces == 0 && next < n; ++next) // ".00" still shows the whole part
                emitDigit(next);
            // The point disappears with its decimals: 3 under "0.##" shows as "3".
            if (!fracDigits.isEmpty())
                out += u'.';
            break;
        case MaskToken::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

} // namespace

QString Currency::FormatFloat(const QString &format) const
{
    if (format.isEmpty())
        return ToString();
    const QStringList sections = SplitSections(format);
    // Sections are positive, negative and zero in that order; an empty or absent one falls back to
    // the first.
    const bool hasNeg = sections.size() > 1 && !sections[1].isEmpty();
    const bool hasZero = sections.size() > 2 && !sections[2].isEmpty();

    auto rounded = [](const Mask &m, quint64 a) -> quint64 {
        if (m.maxDec >= 4)
            return a;
        const quint64 f = quint64(Pow10(4 - m.maxDec));
        // Rounds the magnitude half away from zero: at two places 12350 becomes 12400. It must
        // precede layout, which merely cuts off digits.
        return (a / f + ((a % f) * 2 >= f ? 1 : 0)) * f;
    };
    const quint64 a = FValue < 0 ? quint64(0) - quint64(FValue) : quint64(FValue);

    const Mask first = ParseMask(sections[0]);
    if (FValue < 0 && hasNeg) {
        const Mask neg = ParseMask(sections[1]);
        const quint64 r = rounded(neg, a);
        // A negative amount that rounds to nothing shows as zero, unsigned.
        if (r != 0)
            return FormatWithMask(neg, r, false);
    }
    const quint64 r = rounded(first, a);
    if (r == 0 && hasZero)
        return FormatWithMask(ParseMask(sections[2]), 0, false);
    // The minus is left out when the mask has only literals or the amount rounds to zero.
    return FormatWithMask(first, r, first.hasDigits && FValue < 0 && r != 0);
}

QVariant CurrencyToVariant(Currency value)
{
    return QVariant::fromValue(value);
}

// Null variants and blank strings become zero; unsupported types and unreadable text raise
// EConvertError.
Currency VariantToCurrency(const QVariant &value)
{
    if (value.isNull())
        return Currency();
    const int id = value.typeId();
    // Tested apart from the switch because a custom type's id is assigned at run time and cannot
    // be a case label.
    if (id == qMetaTypeId<Currency>())
        return value.value<Currency>();
    switch (id) {
    case QMetaType::Bool:
        return Currency(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Currency(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Checked while still unsigned, since the cast to qint64 could turn a huge value negative.
        if (u > qulonglong(std::numeric_limits<qint64>::max() / Currency::Scale))
            throw EOverflow(QStringLiteral("Currency overflow"));
        return Currency(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Currency::FromDouble(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return Currency();
        return Currency::Parse(s);
    }
    default:
        break;
    }
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Currency)")
                            .arg(QString::fromLatin1(value.typeName())));
}
