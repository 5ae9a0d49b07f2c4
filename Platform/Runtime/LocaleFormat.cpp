/*
 * Converts numbers and money to and from text through a neutral form with "." as the decimal
 * point, putting the settings' separators in or taking them out at the edges. One shared settings
 * object, built on first use, is read again at each conversion, so replaced settings count from
 * the next call. Doubles round half to even, while Currency amounts keep their exact decimals. The
 * parsers leave the caller's value alone when they answer false.
 */
#include "LocaleFormat.h"

#include "Currency.h"

#include <QLocale>
#include <cmath>

namespace LocaleFormatSettingsLocal {

TFormatSettings &Current()
{
    // One build serves one country; its formats are those the dataset layer
    // writes and reads, whatever the desktop session happens to be set to.
    static TFormatSettings Settings = [] {
        const QLocale l(QLocale::English, QLocale::UnitedStates);
        TFormatSettings s;
        s.DecimalSeparator = l.decimalPoint().at(0);
        s.ThousandSeparator = l.groupSeparator().at(0);
        s.CurrencyString = l.currencySymbol(QLocale::CurrencySymbol);
        s.CurrencyDecimals = 2;
        return s;
    }();
    return Settings;
}

} // namespace LocaleFormatSettingsLocal

const TFormatSettings &FormatSettings()
{
    return LocaleFormatSettingsLocal::Current();
}

void SetFormatSettings(const TFormatSettings &Settings)
{
    // Overwrites the shared object in place: a reference obtained earlier from FormatSettings()
    // shows the new values too.
    LocaleFormatSettingsLocal::Current() = Settings;
}

namespace LocaleFormat {

namespace {

// A C-locale number text with the workstation's decimal separator.
QString Localized(QString Text)
{
    // Every "." is replaced, so the text must carry no grouping yet.
    const QChar s = FormatSettings().DecimalSeparator;
    if (s != u'.')
        Text.replace(u'.', s);
    return Text;
}

// Currency symbol, grouped whole part and fraction of a positive amount,
// wrapped as the settings write negative amounts.
QString MoneyText(const QString &Digits, bool Negative)
{
    const TFormatSettings &fs = FormatSettings();
    QString whole = Digits, fraction;
    const int dot = Digits.indexOf(u'.');
    if (dot >= 0) {
        whole = Digits.left(dot);
        fraction = Digits.mid(dot + 1);
    }
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        // A separator goes in where a multiple of three digits is left: "1234567" gets one before
        // indexes 1 and 4, giving "1,234,567". A sign in Digits would be counted as a digit.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += fs.ThousandSeparator;
        grouped += whole.at(i);
    }
    QString text = fs.CurrencyString + grouped;
    if (dot >= 0)
        text += fs.DecimalSeparator + fraction;
    if (!Negative)
        return text;
    return fs.NegativeMoneyInParentheses ? QLatin1Char('(') + text + QLatin1Char(')') : QLatin1Char('-') + text;
}

bool IsNegativeZero(const QString &Text)
{
    for (QChar c : Text)
        if (c.isDigit() && c != u'0')
            return false;
    return Text.startsWith(u'-');
}

} // namespace

bool TextToFloat(const QString &Text, double &Value) { return TextToFloat(Text, Value, false); }

bool TextToFloat(const QString &Text, double &Value, bool AllowExponent)
{
    const TFormatSettings &fs = FormatSettings();
    QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    QString c;
    c.reserve(t.size());
    int exponentAt = -1;
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (exponentAt >= 0) {
            // Only a sign right after the "E" and digits may follow it.
            if ((ch == u'-' || ch == u'+') && i == exponentAt + 1)
                c += ch;
            else if (ch.isDigit() && ch.unicode() < 128)
                c += ch;
            else
                return false;
        } else if (ch == fs.DecimalSeparator)
            c += u'.';
        else if (ch == fs.ThousandSeparator)
            continue;
        else if (ch.isDigit() && ch.unicode() < 128)
            c += ch;
        else if ((ch == u'-' || ch == u'+') && i == 0)
            c += ch;
        else if (AllowExponent && (ch == u'e' || ch == u'E') && i > 0) {
            exponentAt = i;
            c += u'e';
        } else
            return false;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

QString FloatToText(double Value, int Precision)
{
    if (Value == 0 || !std::isfinite(Value))
        return Value == 0 ? QStringLiteral("0") : QString::number(Value);
    QString s = QString::number(Value, 'g', Precision);
    if (s.contains(u'e')) {
        const double mag = std::fabs(Value);
        if (mag >= 1e-5 && mag < 1e15) {
            // Rounds to the significant digits first, since 'f' would bring the others back:
            // 123456 at Precision 3 becomes 123000, with max(0, 3 - 1 - 5) = 0 places. 0.000012 at
            // Precision 15 gets 14 + 5 = 19 places, and the zeros are trimmed below.
            const double rounded = QString::number(Value, 'g', Precision).toDouble();
            s = QString::number(rounded, 'f', qMax(0, Precision - 1 - int(std::floor(std::log10(mag)))));
            // Only zeros after a point may go; "123000" has no point and must keep its own.
            if (s.contains(u'.')) {
                while (s.endsWith(u'0'))
                    s.chop(1);
                if (s.endsWith(u'.'))
                    s.chop(1);
            }
        } else {
            s = s.toUpper();
        }
    }
    return Localized(s);
}

// 0.125 at two places is scaled to 12.5 and gives 0.12; 0.375 is scaled to 37.5 and gives 0.38.
double RoundHalfEven(double Value, int Decimals)
{
    if (!std::isfinite(Value))
        return Value;
    Decimals = qBound(0, Decimals, 15);
    const double scale = std::pow(10.0, Decimals);
    const double scaled = Value * scale;
    // Doubles this large have no fraction left to round, and a product that overflowed to infinity
    // ends here too.
    if (std::fabs(scaled) >= 9.0e15)
        return Value;
    // The default rounding mode sends halves to the even neighbour.
    return std::nearbyint(scaled) / scale;
}

QString FormatFixed(double Value, int Decimals)
{
    Decimals = qBound(0, Decimals, 15);
    QString s = QString::number(RoundHalfEven(Value, Decimals), 'f', Decimals);
    // -0.004 at two places prints as "-0.00"; the minus goes so that zero shows no sign.
    if (IsNegativeZero(s))
        s.remove(0, 1);
    return Localized(s);
}

QString FormatMoney(double Value, int Decimals)
{
    Decimals = qBound(0, Decimals, 15);
    const double r = RoundHalfEven(Value, Decimals);
    QString digits = QString::number(std::fabs(r), 'f', Decimals);
    const bool negative = r < 0 && !IsNegativeZero(QLatin1Char('-') + digits);
    return MoneyText(digits, negative);
}

QString FormatMoney(const Currency &Value, int Decimals)
{
    Decimals = qBound(0, Decimals, 4);
    // Rounded before the sign is tested, so -0.004 at two places counts as zero and gets no
    // negative marks.
    const Currency r = Value.RoundTo(Decimals);
    // The exact digits in the neutral form, then the workstation's marks.
    const QString digits = (r < Currency() ? -r : r).FormatFloat(
        Decimals > 0 ? QStringLiteral("0.") + QString(Decimals, u'0') : QStringLiteral("0"));
    return MoneyText(digits, r < Currency());
}

QString FormatMoneyUpTo(const Currency &Value, int MaxDecimals)
{
    MaxDecimals = qBound(0, MaxDecimals, 4);
    const Currency r = Value.RoundTo(MaxDecimals);
    int places = qMin(qBound(0, FormatSettings().CurrencyDecimals, 4), MaxDecimals);
    // Adds places until rounding loses nothing. Starting from 2, 18.5 stops at once, while 0.3333
    // differs at 2 (0.33) and 3 (0.333) and stops at 4.
    while (places < MaxDecimals && r.RoundTo(places) != r)
        ++places;
    return FormatMoney(r, places);
}

QString MoneyMask(int Decimals)
{
    const TFormatSettings &fs = FormatSettings();
    Decimals = qBound(0, Decimals, 4);
    // Masks always use "," and "." and quote literal text; the separators
    // come from the settings when the mask is applied.
    const QString symbol = QLatin1Char('"') + fs.CurrencyString + QLatin1Char('"');
    const QString number = QStringLiteral("#,0") + (Decimals > 0 ? QStringLiteral(".") + QString(Decimals, u'0') : QString());
    const QString positive = symbol + number;
    const QString negative = fs.NegativeMoneyInParentheses ? QLatin1Char('(') + positive + QLatin1Char(')')
                                                           : QLatin1Char('-') + positive;
    return positive + QLatin1Char(';') + negative;
}

bool TextToMoney(const QString &Text, Currency &Value)
{
    const TFormatSettings &fs = FormatSettings();
    QString t = Text.trimmed();
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // A minus ahead of the currency symbol must go first, since the symbol is looked for at the
    // start of the text below. It flips the sign rather than setting it, so "(-$3)" reads as 3.
    if (t.startsWith(u'-') && t.mid(1).trimmed().startsWith(fs.CurrencyString)) {
        negative = !negative;
        t = t.mid(1).trimmed();
    }
    if (!fs.CurrencyString.isEmpty() && t.startsWith(fs.CurrencyString))
        t = t.mid(fs.CurrencyString.size()).trimmed();
    if (t.isEmpty())
        return false;
    // Exact first; the double reading only for exponents and such.
    QString neutral;
    neutral.reserve(t.size());
    // Both marks are mapped in one pass so that swapped settings do not collide: with "," as
    // decimal and "." as grouping, "1.234,50" becomes "1,234.50".
    for (QChar ch : t)
        neutral += ch == fs.DecimalSeparator ? QChar(u'.') : ch == fs.ThousandSeparator ? QChar(u',') : ch;
    Currency c;
    if (!Currency::TryParse(neutral, c)) {
        double d;
        // Takes t, not neutral, because TextToFloat expects the settings' own separators. The size
        // limit is checked before FromDouble gets the value.
        if (!TextToFloat(t, d, true) || std::fabs(d) >= 9.0e14)
            return false;
        c = Currency::FromDouble(d);
    }
    Value = negative ? -c : c;
    return true;
}

} // namespace LocaleFormat
