/*
 * Drives timers of a few milliseconds in real time, since callbacks arrive while the QTest waits
 * run the event loop. The timers share one handler object that exists from the first timer to the
 * last, so a timer left alive by one test would upset the counts and null checks of the others.
 */
#include "Graphics/OrbelTimer.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

TEST(OrbelTimer, IntervalZeroNeverStarts)
{
    TKTimer Timer(0, [](QObject *) {});
    Timer.SetEnabled(true);
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_EQ(TKTimerHandler::Instance()->ActiveCount(), 0u);
}

TEST(OrbelTimer, AutoDisableFiresOnceAndReadsDisabledInsideTheHandler)
{
    TKTimer Timer;
    int Ticks = 0;
    bool EnabledInside = true;
    Timer.SetInterval(5);
    Timer.SetAutoDisable(true);
    Timer.SetOnTimer([&](QObject *Sender) {
        ++Ticks;
        EnabledInside = static_cast<TKTimer *>(Sender)->Enabled();
    });
    Timer.SetEnabled(true);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks > 0; }, 2000));
    // Ten more intervals of 5 ms give a wrong second tick time to arrive before the count is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(Ticks, 1);
    EXPECT_FALSE(EnabledInside);
    EXPECT_EQ(TKTimerHandler::Instance()->ActiveCount(), 0u);
}

TEST(OrbelTimer, IntervalZeroPausesARunningTimer)
{
    int Ticks = 0;
    TKTimer Timer(5, [&](QObject *) { ++Ticks; });
    Timer.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks > 0; }, 2000));
    Timer.SetInterval(0);
    // Interval 0 stops the ticks but keeps the enabled state, so setting 5 again resumes them
    // without another SetEnabled.
    EXPECT_TRUE(Timer.Enabled());
    Ticks = 0;
    QTest::qWait(50);
    EXPECT_EQ(Ticks, 0);
    Timer.SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks > 0; }, 2000));
    Timer.SetEnabled(false);
    EXPECT_FALSE(Timer.Enabled());
}

TEST(OrbelTimer, HandlerMayFreeItsTimer)
{
    auto Timer = std::make_unique<TKTimer>(5, nullptr);
    bool Fired = false;
    Timer->SetOnTimer([&](QObject *) {
        Fired = true;
        // Frees the timer while its own callback is running. Fired is set first, so no capture is
        // used once the callback's owner is gone.
        Timer.reset();
    });
    Timer->SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Fired; }, 2000));
    EXPECT_EQ(TKTimerHandler::Instance(), nullptr);
}

TEST(OrbelTimer, SharedHandlerLivesWithTheTimers)
{
    EXPECT_EQ(TKTimerHandler::Instance(), nullptr);
    {
        TKTimer A, B;
        ASSERT_NE(TKTimerHandler::Instance(), nullptr);
        EXPECT_EQ(TKTimerHandler::Instance()->RefCount(), 2u);
        A.SetEnabled(true);
        B.SetEnabled(true);
        EXPECT_EQ(TKTimerHandler::Instance()->ActiveCount(), 2u);
    }
    EXPECT_EQ(TKTimerHandler::Instance(), nullptr);
    TKTimer C;
    EXPECT_NE(TKTimerHandler::Instance(), nullptr);
}

} // namespace
