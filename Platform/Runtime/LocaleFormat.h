// The workstation's number formats, captured once, and the conversions of
// numbers to and from the text in which they travel between controls, data
// sources and datasets. Everything that turns a typed number into a value, or
// a value into the text an editor shows, goes through here so that both sides
// agree on the separators.
#pragma once

#include <QChar>
#include <QString>

class Currency;

struct TFormatSettings
{
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QString CurrencyString;
    int CurrencyDecimals = 2;
    // What screens show, in the letters of FieldFormat::FormatDateTime
    // (d, m, y, h, n, am/pm); the time never carries seconds.
    QString ShortDateFormat = QStringLiteral("m/d/yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AM/PM");
    // The long date, for texts that spell the day out ("Thursday, March 5, 2026").
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    // "($12.00)" when set, "-$12.00" otherwise.
    bool NegativeMoneyInParentheses = true;
    // The first column of the calendars that follow the user's setting.
    Qt::DayOfWeek FirstDayOfWeek = Qt::Sunday;
};

// Captured on first use: the formats of the build's country (month/day/year
// dates, "." decimals, "," grouping, "$" money with negative amounts in
// parentheses), which the dataset's text conversion uses as well.
const TFormatSettings &FormatSettings();
// The program's settings replace the captured formats (signing in with other
// settings, or a test that shows the screens under two of them).
void SetFormatSettings(const TFormatSettings &Settings);

namespace LocaleFormat {

// A number typed with the workstation's separators: blanks around, a leading
// "+" or "-", grouping separators. False for anything else (no exponent, no
// currency symbol).
bool TextToFloat(const QString &Text, double &Value);
// The same, also taking a trailing exponent ("1.5E+20"): stored number texts
// carry one for magnitudes FloatToText writes that way.
bool TextToFloat(const QString &Text, double &Value, bool AllowExponent);
// Shortest text of a double with up to Precision significant digits, no
// grouping, the workstation's decimal separator ("1.5", "100", "0.0001").
QString FloatToText(double Value, int Precision = 15);
// Rounds to Decimals places, halves going to the even neighbour.
double RoundHalfEven(double Value, int Decimals);
// "#0.00": at least one integer digit, no grouping, exactly Decimals places
// (rounded half to even).
QString FormatFixed(double Value, int Decimals);
// The money form: currency symbol, grouping, exactly Decimals places,
// negative amounts as the settings say ("$1,234.50", "($12.00)" or "-$12.00").
QString FormatMoney(double Value, int Decimals);
// The money form of an exact amount, rounded half away from zero to Decimals
// (0..4) places, so stored amounts never pass through double.
QString FormatMoney(const Currency &Value, int Decimals);
// The money form with the settings' places, and more (up to MaxDecimals, at
// most four) only where the amount carries them: a rate typed to four places
// reads "$18.50" beside the two-place amounts, "$0.3333" where it needs them.
QString FormatMoneyUpTo(const Currency &Value, int MaxDecimals);
// The money form as a display mask of the number masks (FieldFormat::FormatFloat,
// Currency::FormatFloat, grid columns), for places that take a mask.
QString MoneyMask(int Decimals = 2);
// Reads back what the money form and the plain number form show: "$1,234.50",
// "($12.00)", "-$3", "1234.5678", ".5". False for anything else; more places
// than four round half away from zero.
bool TextToMoney(const QString &Text, Currency &Value);

} // namespace LocaleFormat
