// What screens show for a date, a time and an amount: one helper per kind,
// following the program's settings; a dataset's display text and the money
// mask of grid columns go through the same settings.
#include "Currency.h"
#include "DisplayFormatCases.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

using DisplayFormatCases::Cases;
using DisplayFormatCases::Sample;
using DisplayFormatCases::TDisplayCase;
using DisplayFormatCases::TDisplaySettingsScope;

TEST(DisplayFormat, HelpersFollowTheSettings)
{
    const Currency amount = Currency::FromDouble(1234.5);
    for (const TDisplayCase &c : Cases) {
        SCOPED_TRACE(c.Name);
        TDisplaySettingsScope scope(c.Settings);
        EXPECT_EQ(FieldFormat::DisplayDate(Sample.date()), c.Date);
        EXPECT_EQ(FieldFormat::DisplayTime(Sample.time().addSecs(42)), c.Time); // never seconds
        EXPECT_EQ(FieldFormat::DisplayDateTime(Sample), c.DateTime);
        EXPECT_EQ(FieldFormat::DisplayMinuteOfDay(510), c.MorningSlot);
        // A stamp that spells its day out keeps its own 12-hour clock only under a 12-hour setting.
        EXPECT_EQ(FieldFormat::FormatDateTime(FieldFormat::WithSettingsClock(QStringLiteral("mmmm dd, yyyy hh:nn am/pm")),
                                              Sample),
                  c.Settings.ShortTimeFormat.contains(QLatin1String("AM/PM")) ? QStringLiteral("March 05, 2026 02:30 pm")
                                                                              : QStringLiteral("March 05, 2026 ") + c.Time);
        EXPECT_EQ(LocaleFormat::FormatMoney(amount, 2), c.Money);
        EXPECT_EQ(LocaleFormat::FormatMoney(-amount, 2), c.NegativeMoney);
        EXPECT_EQ(LocaleFormat::FormatMoney(-1234.5, 2), c.NegativeMoney);
        // Grid columns and captions that take a mask show the same text.
        EXPECT_EQ(amount.FormatFloat(LocaleFormat::MoneyMask()), c.Money);
        EXPECT_EQ(FieldFormat::FormatFloat(LocaleFormat::MoneyMask(), -1234.5), c.NegativeMoney);
        // Nothing to show stays empty.
        EXPECT_EQ(FieldFormat::DisplayDate(QDate()), QString());
        EXPECT_EQ(FieldFormat::DisplayDateTime(QDateTime()), QString());
    }
}

// A dataset's display text (grids, labels) uses the helpers; the text it
// reads and writes for editors and the server keeps its fixed form.
TEST(DisplayFormat, FieldDisplayTextUsesTheSettingsAndTextStays)
{
    TMemTable t;
    t.FieldDefs().Add("DAY", ftDate);
    t.FieldDefs().Add("AT", ftTime);
    t.FieldDefs().Add("STAMP", ftDateTime);
    t.CreateDataSet();
    t.Append();
    t.FieldByName("DAY")->SetAsDateTime(Sample);
    t.FieldByName("AT")->SetAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(14, 30)));
    t.FieldByName("STAMP")->SetAsDateTime(Sample);
    t.Post();
    const QString storedTime = t.FieldByName("AT")->Text();
    for (const TDisplayCase &c : Cases) {
        SCOPED_TRACE(c.Name);
        TDisplaySettingsScope scope(c.Settings);
        EXPECT_EQ(t.FieldByName("DAY")->DisplayText(), c.Date);
        EXPECT_EQ(t.FieldByName("AT")->DisplayText(), c.Time);
        EXPECT_EQ(t.FieldByName("STAMP")->DisplayText(), c.DateTime);
        EXPECT_EQ(t.FieldByName("AT")->Text(), storedTime);
    }
    EXPECT_EQ(storedTime, QStringLiteral("2:30:00 PM"));
}

} // namespace
