// The hours around noon and midnight, where a 12-hour clock wraps.
#include "FieldFormat.h"

#include <gtest/gtest.h>

namespace ClockTimesTestLocal {

struct TClockCase
{
    QTime Time;
    const char *Twelve;     // "h:nn AM/PM"
    const char *TwelveLong; // "hh:nn:ss am/pm"
    const char *TwentyFour; // "hh:nn"
    const char *Short;      // "t"
};

// Hours 0 and 12 both show as 12 on the 12-hour clock, so only the marker tells midnight from
// noon: 00:30 gives "12:30 AM" and 12:00 gives "12:00 PM". The marker's letter case follows the
// pattern, upper for AM/PM and lower for am/pm.
const TClockCase ClockCases[] = {
    {QTime(0, 0), "12:00 AM", "12:00:00 am", "00:00", "12:00 AM"},
    {QTime(0, 30), "12:30 AM", "12:30:00 am", "00:30", "12:30 AM"},
    {QTime(12, 0), "12:00 PM", "12:00:00 pm", "12:00", "12:00 PM"},
    {QTime(11, 59, 59), "11:59 AM", "11:59:59 am", "11:59", "11:59 AM"},
    {QTime(23, 59), "11:59 PM", "11:59:00 pm", "23:59", "11:59 PM"},
};

} // namespace ClockTimesTestLocal

using namespace ClockTimesTestLocal;

TEST(ClockTimes, TwelveAndTwentyFourHourFormats)
{
    for (const TClockCase &k : ClockCases) {
        // The 24-hour text differs in each row, so it tells which case a failure belongs to.
        SCOPED_TRACE(k.TwentyFour);
        const QDateTime at(QDate(2025, 6, 1), k.Time);
        EXPECT_EQ(FieldFormat::FormatDateTime(QStringLiteral("h:nn AM/PM"), at), QLatin1String(k.Twelve));
        EXPECT_EQ(FieldFormat::FormatDateTime(QStringLiteral("hh:nn:ss am/pm"), at), QLatin1String(k.TwelveLong));
        EXPECT_EQ(FieldFormat::FormatDateTime(QStringLiteral("hh:nn"), at), QLatin1String(k.TwentyFour));
        EXPECT_EQ(FieldFormat::FormatDateTime(QStringLiteral("t"), at), QLatin1String(k.Short));
        // What is shown reads back as the same time.
        QTime back;
        ASSERT_TRUE(FieldFormat::ParseTime(QLatin1String(k.Twelve), back));
        // The shown text carries no seconds: 11:59:59 shows as "11:59 AM" and reads back as
        // 11:59:00, hence the expected time built from hour and minute alone.
        EXPECT_EQ(back, QTime(k.Time.hour(), k.Time.minute()));
        ASSERT_TRUE(FieldFormat::ParseTime(QLatin1String(k.TwentyFour), back));
        EXPECT_EQ(back, QTime(k.Time.hour(), k.Time.minute()));
    }
}
