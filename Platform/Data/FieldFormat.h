// Text forms of field values: the classic date/time format letters (d, m, y,
// h, n, s, am/pm) and the tolerant parsing of what users type into editors.
#pragma once

#include <QDateTime>
#include <QString>

namespace FieldFormat {

// The workstation's formats (month/day/year, 12-hour clock).
inline const QString ShortDateFormat = QStringLiteral("m/d/yyyy");
inline const QString LongTimeFormat = QStringLiteral("h:nn:ss AM/PM");
inline const QString ShortTimeFormat = QStringLiteral("h:nn AM/PM");

// `format` in the classic letters; "mm" right after an hour means minutes.
QString FormatDateTime(const QString &format, const QDateTime &value);

// What screens show, in the formats of the program's settings
// (FormatSettings()): the short date, the short time without seconds, both.
// Money is LocaleFormat::FormatMoney. Empty for an invalid value. Texts that
// go to the server or into files keep their own fixed formats.
QString DisplayDate(const QDate &value);
QString DisplayTime(const QTime &value);
QString DisplayDateTime(const QDateTime &value);
// A fixed format that spells the day out ("dddd, mmmm dd, yyyy hh:nn am/pm")
// with its 12-hour clock in the settings' clock where the settings keep a
// 24-hour one; unchanged under a 12-hour setting.
QString WithSettingsClock(const QString &format);
// A minute of the day (appointment and slot times).
QString DisplayMinuteOfDay(int minute);
// A minute of the day in a text's own fixed format ("hh:mm AM/PM").
QString FormatMinuteOfDay(const QString &format, int minute);

// "5/14/1961", "05/14/61", "1961-05-14". False on anything else.
bool ParseDate(const QString &text, QDate &date);
// "9:05", "9:05 PM", "21:05:30", "9:05:30.250 am".
bool ParseTime(const QString &text, QTime &time);
// A date, optionally followed by a time ("T" or blank between); or a time.
bool ParseDateTime(const QString &text, QDateTime &value);

// Numbers with '0', '#', ',' and '.' masks (sections "pos;neg;zero").
QString FormatFloat(const QString &format, double value);
// The number text of LocaleFormat (one conversion for datasets and editors):
// up to `precision` significant digits, no exponent for ordinary magnitudes
// ("1.5", "100", "0.0001").
QString FloatToStr(double value, int precision = 15);
// LocaleFormat::TextToFloat with exponents: blanks around, a leading sign,
// thousands separators, "1.5E+20".
bool ParseFloat(const QString &text, double &value);

} // namespace FieldFormat
