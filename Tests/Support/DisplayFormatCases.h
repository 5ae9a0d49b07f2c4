// Two sets of display settings and what a screen must show under each for
// the sample values 2026-03-05 14:30 and 1234.5, for tests that check screens
// through the shared display helpers.
#pragma once

#include "LocaleFormat.h"

#include <QDateTime>
#include <QString>

namespace DisplayFormatCases {

inline const QDateTime Sample(QDate(2026, 3, 5), QTime(14, 30));
inline const QString SampleMoney = QStringLiteral("1234.5");

struct TDisplayCase
{
    const char *Name;
    TFormatSettings Settings;
    QString Date, Time, DateTime, Money, NegativeMoney;
    QString MorningSlot; // 8:30
    QString LongDate;
};

// Sets only the separators and the currency sign. Date and time patterns, the negative money style
// and the first day of the week keep what a new TFormatSettings holds, so the en-US row below also
// depends on those defaults.
inline TFormatSettings UnitedStates()
{
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.CurrencyString = QStringLiteral("$");
    return s;
}

inline TFormatSettings DayFirst24Hour()
{
    TFormatSettings s = UnitedStates();
    s.CurrencyString = QStringLiteral("\u00A3");
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
    s.NegativeMoneyInParentheses = false;
    s.FirstDayOfWeek = Qt::Monday;
    return s;
}

// The expected texts are written out rather than computed, so a fault in the display helpers
// cannot hide in both sides of a comparison.
inline const TDisplayCase Cases[] = {
    {"en-US", UnitedStates(), QStringLiteral("3/5/2026"), QStringLiteral("2:30 PM"), QStringLiteral("3/5/2026 2:30 PM"),
     QStringLiteral("$1,234.50"), QStringLiteral("($1,234.50)"), QStringLiteral("8:30 AM"),
     QStringLiteral("Thursday, March 5, 2026")},
    {"day first, 24 hours", DayFirst24Hour(), QStringLiteral("05/03/2026"), QStringLiteral("14:30"),
     QStringLiteral("05/03/2026 14:30"), QStringLiteral("\u00A31,234.50"), QStringLiteral("-\u00A31,234.50"),
     QStringLiteral("08:30"), QStringLiteral("Thursday 5 March 2026")},
};

// Applies a case's settings until the scope ends.
class TDisplaySettingsScope
{
public:
    // FSaved takes its copy in the initializer list, before the new settings replace the current
    // ones. Nested scopes must end in reverse order, or an older copy is put back too soon.
    explicit TDisplaySettingsScope(const TFormatSettings &ASettings)
        : FSaved(FormatSettings())
    {
        SetFormatSettings(ASettings);
    }
    ~TDisplaySettingsScope() { SetFormatSettings(FSaved); }
    // A copy's destructor would put the saved settings back while the first scope still runs.
    TDisplaySettingsScope(const TDisplaySettingsScope &) = delete;
    TDisplaySettingsScope &operator=(const TDisplaySettingsScope &) = delete;

private:
    TFormatSettings FSaved;
};

} // namespace DisplayFormatCases
