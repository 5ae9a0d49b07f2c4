/*
 * Checks the hint window on its own and as shown by an edit: its growth at each popup, its hide
 * timer and who frees it. An edit creates its window in ShowHintWindow and forgets it as soon as
 * it hides, while deletion follows later from the event queue.
 */
#include "EditorFixtures.h"

#include "Editors/OrbelEdits.h"
#include "Editors/OrbelHintWindow.h"

#include <QTimer>

namespace {

using HintWindowTest = EditorTest;

TEST_F(HintWindowTest, AutoSizeWidensByTwelvePixelsEachPopup)
{
    auto *edit = Add<TKTextEdit>(10);
    Show();
    TKHintWindow hint(edit);
    hint.resize(240, 24);
    hint.SetHintMessage("Enter the <b>policy</b> number");
    // The twelve pixels are meant for 96 dpi and scale with the screen: at 120 dpi they are 15.
    const int extra = qRound(12 * hint.logicalDpiX() / 96.0);
    hint.Popup(-1, -1);
    EXPECT_EQ(hint.width(), 240 + extra);
    EXPECT_TRUE(hint.isVisible());
    hint.Popup(-1, -1);
    EXPECT_EQ(hint.width(), 240 + 2 * extra);

    hint.SetAutoSize(false);
    hint.Popup(5, 6);
    EXPECT_EQ(hint.geometry(), QRect(5, 6, 240 + 2 * extra, hint.height()));
}

TEST_F(HintWindowTest, IntervalZeroKeepsTheWindowUp)
{
    TKHintWindow hint;
    hint.SetInterval(0);
    hint.SetHintMessage("   ");
    hint.Popup(10, 10);
    EXPECT_EQ(hint.HideTimer(), nullptr);
    EXPECT_TRUE(hint.isVisible());
    // Spaces only: painting draws the frame and nothing else.
    EXPECT_FALSE(hint.grab().isNull());
}

TEST_F(HintWindowTest, HidingByTheTimerTellsTheEditWhichFreesTheWindow)
{
    auto *edit = Add<TKTextEdit>(10);
    edit->SetHint("Line one\nLine <i>two</i>");
    Show();
    edit->ShowHintWindow();
    QPointer<TKHintWindow> hint = edit->HintWindow();
    ASSERT_FALSE(hint.isNull());
    ASSERT_NE(hint->HideTimer(), nullptr);
    EXPECT_EQ(hint->HideTimer()->interval(), 4000);
    EXPECT_TRUE(hint->Flat());
    EXPECT_FALSE(hint->grab().isNull());

    hint->hide();
    EXPECT_EQ(edit->HintWindow(), nullptr);
    // Deferred deletes are asked for by type here, so the window is freed without returning to an
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hint.isNull());
}

} // namespace
