#include "LocaleFormat.h"

#include <QLocale>
#include <cmath>

const TFormatSettings &FormatSettings()
{
    // One build serves one country; its formats are those the dataset layer
    // writes and reads, whatever the desktop session happens to be set to.
    static const TFormatSettings Settings = [] {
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

namespace LocaleFormat {

namespace {

// A C-locale number text with the workstation's decimal separator.
QString Localized(QString Text)
{
    const QChar s = FormatSettings().DecimalSeparator;
    if (s != u'.')
        Text.replace(u'.', s);
    return Text;
}

bool IsNegativeZero(const QString &Text)
{
    for (QChar c : Text)
        if (c.isDigit() && c != u'0')
            return false;
    return Text.startsWith(u'-');
}

} // namespace

bool TextToFloat(const QString &Text, double &Value)
{
    const TFormatSettings &fs = FormatSettings();
    QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    QString c;
    c.reserve(t.size());
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch == fs.DecimalSeparator)
            c += u'.';
        else if (ch == fs.ThousandSeparator)
            continue;
        else if (ch.isDigit() && ch.unicode() < 128)
            c += ch;
        else if ((ch == u'-' || ch == u'+') && i == 0)
            c += ch;
        else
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
            const double rounded = QString::number(Value, 'g', Precision).toDouble();
            s = QString::number(rounded, 'f', qMax(0, Precision - 1 - int(std::floor(std::log10(mag)))));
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

double RoundHalfEven(double Value, int Decimals)
{
    if (!std::isfinite(Value))
        return Value;
    Decimals = qBound(0, Decimals, 15);
    const double scale = std::pow(10.0, Decimals);
    const double scaled = Value * scale;
    if (std::fabs(scaled) >= 9.0e15)
        return Value;
    // The default rounding mode sends halves to the even neighbour.
    return std::nearbyint(scaled) / scale;
}

QString FormatFixed(double Value, int Decimals)
{
    Decimals = qBound(0, Decimals, 15);
    QString s = QString::number(RoundHalfEven(Value, Decimals), 'f', Decimals);
    if (IsNegativeZero(s))
        s.remove(0, 1);
    return Localized(s);
}

QString FormatMoney(double Value, int Decimals)
{
    const TFormatSettings &fs = FormatSettings();
    Decimals = qBound(0, Decimals, 15);
    const double r = RoundHalfEven(Value, Decimals);
    QString digits = QString::number(std::fabs(r), 'f', Decimals);
    const bool negative = r < 0 && !IsNegativeZero(QLatin1Char('-') + digits);
    QString whole = digits, fraction;
    const int dot = digits.indexOf(u'.');
    if (dot >= 0) {
        whole = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += fs.ThousandSeparator;
        grouped += whole.at(i);
    }
    QString text = fs.CurrencyString + grouped;
    if (Decimals > 0)
        text += fs.DecimalSeparator + fraction;
    return negative ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

} // namespace LocaleFormat
