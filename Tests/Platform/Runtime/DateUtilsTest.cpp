/*
 * Checks the conversions between Qt dates and times and a double that counts days from 30 December
 * 1899, with the time of day as its fraction. Several tests convert one way and back, so both
 * directions have to agree on sign, rounding and range. A null date and the number 0 stand for
 * each other, so 0 cannot name a day of its own.
 */
#include "DateUtils.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DateUtils, DayNumbersBothWays)
{
    const struct { double n; QDateTime dt; } cases[] = {
        {1, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
        {45292.75, QDateTime(QDate(2024, 1, 1), QTime(18, 0))},
        {0.5, QDateTime(QDate(1899, 12, 30), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))}, // fraction is still the time of day
        {-700, QDateTime(QDate(1898, 1, 29), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DayNumberToDateTime(c.n), c.dt) << c.n;
        // Before the epoch the fraction is taken away from the day instead of added: day -1 at
        // 06:00 is -1 - 0.25 = -1.25, not -0.75.
        EXPECT_DOUBLE_EQ(DateTimeToDayNumber(c.dt), c.n) << c.n;
    }
}

TEST(DateUtils, ZeroIsTheNullDate)
{
    EXPECT_FALSE(DayNumberToDateTime(0).isValid());
    EXPECT_FALSE(DayNumberToDate(0).isValid());
    EXPECT_FALSE(DayNumberToDate(0.5).isValid()); // a time-only value has no date
    EXPECT_EQ(DateTimeToDayNumber(QDateTime()), 0);
    EXPECT_EQ(DateToDayNumber(QDate()), 0);
    EXPECT_EQ(DateToDayNumber(ZeroDate()), 0);
    EXPECT_EQ(DayNumberToDate(45292.99), QDate(2024, 1, 1));
}

TEST(DateUtils, MillisecondsRoundInsteadOfTruncating)
{
    // Every millisecond of a day survives the trip through a double.
    const QDate d(2023, 6, 15);
    for (int ms : {0, 1, 999, 12345678, 43200001, 86399999}) {
        const QDateTime dt(d, QTime::fromMSecsSinceStartOfDay(ms));
        EXPECT_EQ(DayNumberToDateTime(DateTimeToDayNumber(dt)), dt) << ms;
        EXPECT_EQ(DayNumberToTime(TimeToDayNumber(dt.time())), dt.time()) << ms;
    }
    // Just short of midnight rounds onto the next day, not to 24:00.
    EXPECT_EQ(DayNumberToDateTime(45292.0 + 0.9999999999), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    // The fraction is about 9 microseconds short of a full day, so day -1 carries over to day 0.
    // The result is a valid midnight, although an input of 0 gives null.
    EXPECT_EQ(DayNumberToDateTime(-1.9999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST(DateUtils, MinutesAfterMidnight)
{
    EXPECT_EQ(MinutesAfterMidnight(QTime(8, 30, 59)), 510);
    EXPECT_EQ(MinutesAfterMidnight(QTime()), 0);
    EXPECT_EQ(TimeFromMinutes(510), QTime(8, 30));
    // Minutes wrap round the 1440 of a day in both directions.
    EXPECT_EQ(TimeFromMinutes(1440), QTime(0, 0));
    EXPECT_EQ(TimeFromMinutes(-1), QTime(23, 59));
}

TEST(DateUtils, Helpers)
{
    const QDateTime dt(QDate(2024, 2, 29), QTime(23, 50));
    EXPECT_EQ(IncMinute(dt, 15), QDateTime(QDate(2024, 3, 1), QTime(0, 5)));
    EXPECT_EQ(IncDay(dt, -1), QDateTime(QDate(2024, 2, 28), QTime(23, 50)));
    EXPECT_FALSE(IncMinute(QDateTime(), 5).isValid());
    EXPECT_EQ(MinutesBetween(dt, IncMinute(dt, 90)), 90);
    EXPECT_EQ(MinutesBetween(IncMinute(dt, 90), dt), 90);
    EXPECT_EQ(DateOf(dt), QDate(2024, 2, 29));
    EXPECT_EQ(TimeOf(dt), QTime(23, 50));
    // A missing date is filled with ZeroDate and a missing time with midnight; only with both
    // missing is the result null.
    EXPECT_EQ(CombineDateTime(QDate(), QTime(9, 0)), QDateTime(ZeroDate(), QTime(9, 0)));
    EXPECT_FALSE(CombineDateTime(QDate(), QTime()).isValid());
    EXPECT_EQ(CombineDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

TEST(DateUtils, DayNumbersOutsideTheCalendarAreNull)
{
    EXPECT_EQ(DayNumberToDate(MinDayNumber), QDate(1, 1, 1));
    // The last day counts up to its end: half a day past MaxDayNumber is still valid, a full day
    // is not.
    EXPECT_EQ(DayNumberToDate(MaxDayNumber + 0.5), QDate(9999, 12, 31));
    EXPECT_EQ(DateToDayNumber(QDate(1, 1, 1)), MinDayNumber);
    EXPECT_EQ(DateToDayNumber(QDate(9999, 12, 31)), MaxDayNumber);
    for (double n : {MaxDayNumber + 1, MinDayNumber - 1, 1e20, -1e20, 1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(DayNumberToDate(n).isValid()) << n;
        EXPECT_FALSE(DayNumberToDateTime(n).isValid()) << n;
        EXPECT_EQ(DayNumberToTime(n), QTime(0, 0)) << n;
    }
}
