// The weekly rows' time lists and the limits a row's own times set.
#include "Schedule/KalmoraResourceDetailModule.h"

#include <gtest/gtest.h>

TEST(ResourceTimes, LocationDayGivesTheList)
{
    using F = TKalmoraResourceDetailModuleForm;
    const QStringList day = F::ScheduleTimeList(480, 600, 60);
    ASSERT_EQ(day.size(), 3);
    EXPECT_TRUE(day.first().endsWith(QStringLiteral("=480")));
    EXPECT_TRUE(day.last().endsWith(QStringLiteral("=600")));
    // start not before end: up to midnight, written as 0
    const QStringList open = F::ScheduleTimeList(600, 600, 60);
    EXPECT_EQ(open.size(), 15);
    EXPECT_TRUE(open.last().endsWith(QStringLiteral("=0")));
    EXPECT_EQ(F::ScheduleTimeList(0, 60, 0).size(), 5); // no interval: 15 minutes
}

TEST(ResourceTimes, RowTimesLimitEachOther)
{
    const struct
    {
        bool Start;
        int Minute, RowStart, RowEnd;
        bool Choosable;
    } cases[] = {
        {true, 540, 0, 600, true},   {true, 600, 0, 600, false}, {true, 660, 0, 600, false},
        {true, 900, 480, 0, true},   {false, 60, 0, 600, true},  {false, 480, 480, 0, false},
        {false, 540, 480, 600, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraResourceDetailModuleForm::TimeChoosable(c.Start, c.Minute, c.RowStart, c.RowEnd), c.Choosable)
            << c.Start << " " << c.Minute << " " << c.RowStart << "-" << c.RowEnd;
}
