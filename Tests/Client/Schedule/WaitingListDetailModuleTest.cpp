// The entry screen's rules that need no server: the wanted duration kept in
// whole slots of another office, and the finder opened only for a client at
// an office, for the client's appointments or for the entry's free times.
#include "Schedule/KalmoraWaitingListDetailModule.h"
#include "Schedule/KalmoraWaitingListModule.h"

#include <gtest/gtest.h>

TEST(WaitingListDetailModule, DurationKeepsTheWantedTimeInWholeSlots)
{
    const struct
    {
        int Duration, Interval, Kept;
    } cases[] = {{60, 15, 60}, {50, 30, 60}, {10, 30, 30}, {0, 30, 30}, {45, 0, 45}, {61, 20, 80}};
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraWaitingListDetailModuleForm::DurationForInterval(c.Duration, c.Interval), c.Kept)
            << c.Duration << " at " << c.Interval;
}

TEST(WaitingListDetailModule, FinderOpensOnlyForAClientAtAnOffice)
{
    struct TCall
    {
        int Client, Location, Incident, Plan, Entry;
        bool NoTimes;
        bool operator==(const TCall &) const = default;
    };
    std::vector<TCall> calls;
    const TKalmoraWaitingListFinder saved = WaitingListFinder();
    WaitingListFinder() = [&calls](TKalmoraModuleForm *, int C, int L, int I, int T, int W, bool N) {
        calls.push_back({C, L, I, T, W, N});
    };
    TKalmoraWaitingListModuleForm form;
    OpenWaitingListFinder(&form, 0, 5, 7, 9);
    OpenWaitingListFinder(&form, 3, 0, 7, 9);
    EXPECT_TRUE(calls.empty());
    OpenWaitingListFinder(&form, 3, 5, 7, 9);
    OpenWaitingListFinder(&form, 3, 5, 7, -1);
    WaitingListFinder() = saved;
    EXPECT_EQ(calls, (std::vector<TCall>{{3, 5, 7, -1, 9, false}, {3, 5, 7, -1, -1, true}}));
}
