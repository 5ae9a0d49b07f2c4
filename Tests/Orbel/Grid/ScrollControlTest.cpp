/*
 * Drives a scroll control through its bar objects and checks position, range, visibility and
 * notifications. A probe subclass logs the distance of each scroll the control is asked for, while
 * the fixture logs the positions sent to OnVerticalScroll. Several tests also compare the bar with
 * Qt's own scroll bar, which has to mirror it. The last two exercise rolling with the middle
 * button, including its timer, cursor and clean-up.
 */
#include "Grid/OrbelScrollControl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// A scroll control that records what its bars ask of it.
class TProbe : public TKScrollControl
{
public:
    QList<int> Deltas;
    int GetVertScrollDelta(int OldPos, int NewPos) override
    {
        // Signed distance: positive when the position grows, as in 75 to 81 giving 6.
        Deltas.append(NewPos - OldPos);
        return 0;
    }
    using TKScrollControl::RollMove;
    using TKScrollControl::RollTick;
};

struct ScrollBarTest : ::testing::Test
{
    // Declared before Bar, which points at a scroll bar obtained from it.
    TProbe Control;
    TKScrollBar *Bar = Control.VertScrollBar();
    QList<int> Reported;
    void SetUp() override
    {
        Control.OnVerticalScroll = [this](QObject *, int Position) { Reported.append(Position); };
    }
};
} // namespace

TEST_F(ScrollBarTest, HiddenBarKeepsPositionZero)
{
    ASSERT_FALSE(Bar->Visible());
    Bar->SetPosition(50);
    EXPECT_EQ(Bar->Position(), 0);
}

TEST_F(ScrollBarTest, PageDownStopsWhereTheLastPageShows)
{
    Bar->SetPageSize(20);
    Bar->SetMax(100);
    Bar->SetLargeChange(19);
    ASSERT_TRUE(Bar->Visible());
    Bar->SetPosition(75);
    // A full step would reach 75 + 19 = 94, but the last page of 20 starts at 100 - 20 + 1 = 81.
    // Reported then holds 81 alone, so setting the position from code does not raise the event,
    // while paging does.
    Bar->PageDown();
    EXPECT_EQ(Bar->Position(), 81);
    EXPECT_EQ(Reported, QList<int>{81});
    EXPECT_EQ(Bar->ScrollKind(), krkPage);
    // The window's own bar shows the same position and range.
    EXPECT_EQ(Control.verticalScrollBar()->value(), 81);
    EXPECT_EQ(Control.verticalScrollBar()->maximum(), 81);
    // A position change asks the control to scroll its content.
    EXPECT_EQ(Control.Deltas, (QList<int>{75, 6}));
}

TEST_F(ScrollBarTest, SmallerMaxClampsThePosition)
{
    // Needed for the bar to show, since a hidden bar refuses positions. With a page of 1 the last
    // position equals Max: 10 - 1 + 1 = 10.
    Bar->SetPageSize(1);
    ASSERT_TRUE(Bar->Visible());
    Bar->SetPosition(30);
    Bar->SetMax(10);
    EXPECT_EQ(Bar->Position(), 10);
}

TEST_F(ScrollBarTest, BarThatDoesNotHideStaysVisibleAndDisabled)
{
    Bar->SetAutoHide(false);
    Bar->SetPageSize(50);
    // A page of 50 covers the whole range of 10, so there is nothing to scroll. With AutoHide off
    // the bar is disabled instead of hidden.
    Bar->SetMax(10);
    EXPECT_TRUE(Bar->Visible());
    EXPECT_EQ(Control.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(Control.verticalScrollBar()->isEnabled());
}

TEST_F(ScrollBarTest, NextOnAnEmptyRangeSendsNothing)
{
    Bar->SetMax(0);
    Bar->Next();
    EXPECT_TRUE(Reported.isEmpty());
    Bar->SetMax(5);
    Bar->Next();
    EXPECT_EQ(Reported, QList<int>{1});
}

TEST_F(ScrollBarTest, ScrollBarsChooseWhichBarHidesItself)
{
    // The bar left out of the choice loses AutoHide but remains on screen; ssNone is what takes it
    // away.
    Control.SetScrollBars(TKScrollBars::ssVertical);
    EXPECT_TRUE(Control.VertScrollBar()->AutoHide());
    EXPECT_FALSE(Control.HorzScrollBar()->AutoHide());
    EXPECT_TRUE(Control.HorzScrollBar()->Visible());
    Control.SetScrollBars(TKScrollBars::ssNone);
    EXPECT_FALSE(Control.HorzScrollBar()->Visible());
}

TEST_F(ScrollBarTest, UpdatingHoldsBackScrollingUntilTheEnd)
{
    Bar->SetPageSize(1);
    Control.BeginUpdate();
    Bar->SetPosition(40);
    // The position is accepted during the update, but the control is not asked to scroll. Qt's bar
    // must show 40 once the update ends.
    EXPECT_TRUE(Control.Deltas.isEmpty());
    Control.EndUpdate();
    EXPECT_EQ(Control.verticalScrollBar()->value(), 40);
}

TEST_F(ScrollBarTest, RollingSpeedFollowsTheDistanceFromTheOrigin)
{
    Bar->SetPageSize(1);
    Control.RollMove(30); // 30 pixels below the origin (0, 0)
    ASSERT_TRUE(Control.RollDirection().Contains(krdDown));
    // The expected intervals fit 100 minus the distance with a floor of 1: a distance of 30 gives
    // 70, and 150 would fall below zero. Each tick with a direction also moves the bar by one, so
    // the position reaches 2 before the dead zone stops it.
    Control.RollTick(30);
    EXPECT_EQ(Control.RollTimer()->interval(), 70);
    EXPECT_EQ(Bar->Position(), 1);
    Control.RollTick(150);
    EXPECT_EQ(Control.RollTimer()->interval(), 1);
    Control.RollMove(-3); // inside the dead zone: no direction
    Control.RollTick(-3);
    EXPECT_EQ(Bar->Position(), 2);
}

TEST_F(ScrollBarTest, HidingTheControlWhileTheMiddleButtonIsHeldEndsTheRolling)
{
    Bar->SetPageSize(1);
    Control.resize(200, 200);
    Control.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), Control.viewport()->mapToGlobal(QPointF(50, 50)),
                      Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the rolling state can be checked at once.
    QApplication::sendEvent(Control.viewport(), &press);
    ASSERT_TRUE(Control.ViewState().Contains(kvsRolling));
    Control.RollMove(90); // below the origin: the roll-down cursor takes the whole application
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);

    Control.hide(); // no release will reach it
    EXPECT_FALSE(Control.ViewState().Contains(kvsRolling));
    EXPECT_FALSE(Control.RollTimer()->isActive());
    EXPECT_FALSE(Control.RollShadow()->isVisible());
    // An override cursor belongs to the application, so one left behind would outlive this control
    // and affect other widgets.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
