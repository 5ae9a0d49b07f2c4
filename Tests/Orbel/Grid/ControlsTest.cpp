/*
 * Tests wizard pages with their page control and selector, and three behaviours of smaller
 * controls. The fixture builds three pages of which the middle one is disabled, then calls Loaded,
 * which activates the first page that can be selected. From there page changes pass through the
 * control, which runs the exit and enter handlers and tells its selector. The control owns the
 * pages as their parent, and a test may delete a page itself because a deleted widget leaves its
 * parent.
 */
#include "Grid/OrbelControls.h"

#include <gtest/gtest.h>

namespace {
// A page that can be selected while it is enabled, as the wizard's pages.
class TTestPage : public TKCustomWizardPage
{
public:
    using TKCustomWizardPage::TKCustomWizardPage;
    // Asks for the page's state relative to its parent, so disabling the control as a whole would
    // not make its pages unselectable.
    bool CanSelect() const override { return isEnabledTo(parentWidget()); }
};

class TTestSelector : public TKWizardPageSelector
{
public:
    using TKWizardPageSelector::TKWizardPageSelector;
    QList<int> Kinds;
    void PagesChanged(int Kind, int Index, int Other) override
    {
        // Records the kind before the base class handles it, so the list keeps the order in which
        // the control sent the changes.
        Kinds << Kind;
        TKWizardPageSelector::PagesChanged(Kind, Index, Other);
    }
    int GetPageAt(const QPoint &) const override { return -1; }

protected:
    void DrawPages(QPainter &, const QRect &) override {}
};

struct WizardTest : ::testing::Test
{
    TKCustomWizardPageControl Control;
    TTestPage *Pages[3];
    QStringList Log;
    void SetUp() override
    {
        for (int I = 0; I < 3; ++I) {
            Pages[I] = new TTestPage(&Control);
            Pages[I]->SetCaption(QStringLiteral("Page %1").arg(I));
            // The handlers are set before Loaded runs, which is why "enter 0" is the first entry
            // in the log.
            Pages[I]->OnEnterPage = [this, I](TKCustomWizardPage *) { Log << QStringLiteral("enter %1").arg(I); };
            Pages[I]->OnExitPage = [this, I](TKCustomWizardPage *) { Log << QStringLiteral("exit %1").arg(I); };
        }
        // Has to come before Loaded, so that the first activation already sees page 1 as disabled.
        Pages[1]->setEnabled(false);
        Control.Loaded();
    }
};
} // namespace

TEST_F(WizardTest, NavigationSkipsDisabledPages)
{
    ASSERT_EQ(Control.ActivePage(), Pages[0]);
    Control.SelectNextPage();
    EXPECT_EQ(Control.ActivePage(), Pages[2]);
    EXPECT_TRUE(Pages[2]->isVisibleTo(&Control));
    EXPECT_FALSE(Pages[0]->isVisibleTo(&Control));
    Control.SelectNextPage(); // nothing after the last page
    EXPECT_EQ(Control.ActivePage(), Pages[2]);
    Control.SelectPriorPage();
    EXPECT_EQ(Control.ActivePage(), Pages[0]);
    // The old page's exit comes before the new page's enter. The second SelectNextPage found no
    // page and added nothing.
    EXPECT_EQ(Log, (QStringList{"enter 0", "exit 0", "enter 2", "exit 2", "enter 0"}));
    EXPECT_TRUE(Control.IsFirstPage(Pages[0]));
    EXPECT_TRUE(Control.IsLastPage(Pages[2]));
    EXPECT_TRUE(Pages[0]->IsForward(Pages[2]));
}

TEST_F(WizardTest, ShowingAPageActivatesIt)
{
    Control.show();
    Pages[2]->show();
    EXPECT_EQ(Control.ActivePage(), Pages[2]);
    EXPECT_TRUE(Pages[0]->isHidden());
}

TEST_F(WizardTest, PageIndexOutOfRangeRaises)
{
    try {
        Pages[0]->SetPageIndex(3);
        FAIL() << "no exception";
    } catch (const EKPageControl &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("3 is an invalid PageIndex value.  PageIndex must be between 0 and 2"));
    }
    Pages[0]->SetPageIndex(0); // its own index: nothing
    // Page 0 goes to the end and the others move up: the order becomes 1, 2, 0, so page 2 now has
    // index 1.
    Pages[0]->SetPageIndex(2);
    EXPECT_EQ(Control.Page(2), Pages[0]);
    EXPECT_EQ(Pages[2]->PageIndex(), 1);
}

TEST_F(WizardTest, PagesOfAnotherControlAreRefused)
{
    TKCustomWizardPageControl Other;
    auto *Stranger = new TTestPage(&Other);
    // Comparing with a page of another control raises an exception, while activating one is
    // silently ignored and keeps the current page.
    EXPECT_THROW(Pages[0]->IsForward(Stranger), EKPageControl);
    Control.SetActivePage(Stranger);
    EXPECT_EQ(Control.ActivePage(), Pages[0]);
}

TEST_F(WizardTest, DisablingTheActivePageMovesOn)
{
    Pages[1]->setEnabled(true);
    Control.SetActivePage(Pages[1]);
    // The search goes forward first and finds page 2. When that is disabled as well nothing
    // follows, so it goes back past page 1 to page 0.
    Pages[1]->setEnabled(false);
    EXPECT_EQ(Control.ActivePage(), Pages[2]);
    Pages[2]->setEnabled(false); // the last one: back to the previous enabled page
    EXPECT_EQ(Control.ActivePage(), Pages[0]);
}

TEST_F(WizardTest, RemovingTheActivePageActivatesItsNeighbour)
{
    Control.SetActivePage(Pages[2]);
    // Page 1 is disabled, so the nearest page that can be selected is page 0.
    delete Pages[2];
    EXPECT_EQ(Control.PageCount(), 2);
    EXPECT_EQ(Control.ActivePage(), Pages[0]);
    delete Pages[0];
    // The only page left cannot be selected: nothing stays active.
    EXPECT_EQ(Control.ActivePage(), nullptr);
}

TEST_F(WizardTest, SelectorHearsOfEveryChange)
{
    auto *Selector = new TTestSelector(&Control);
    EXPECT_EQ(Control.PageSelector(), Selector);
    // The selector was created after page 0 became active, so it must take the index over from the
    // control instead of waiting for a change.
    EXPECT_EQ(Selector->ActivePageIndex(), 0);
    Control.SelectNextPage();
    Pages[0]->SetCaption("Start");
    Pages[0]->SetPageIndex(1);
    // One entry for each of the three calls above, in their order.
    EXPECT_EQ(Selector->Kinds, (QList<int>{kpcActivated, kpcChanged, kpcMoved}));
    Selector->SetPosition(TKAlign::alClient); // refused inside a page control
    EXPECT_EQ(Selector->Position(), TKAlign::alTop);
    Control.resize(300, 200);
    // The selector at the top takes 32 pixels, leaving 200 - 32 = 168 for the page.
    EXPECT_EQ(Control.PageRect(), QRect(0, 32, 300, 168));
}

TEST(ControlsTest, RollMarkerSitsAroundTheRollOrigin)
{
    TKRollShadow Marker;
    Marker.SetPosition(QPoint(100, 100));
    // The origin lies 7 right of and 11 below the marker's corner: 100 - 7 = 93 and 100 - 11 = 89.
    // Both corner points belong to the rectangle, so it measures 32 x 32.
    EXPECT_EQ(Marker.geometry(), QRect(QPoint(93, 89), QPoint(124, 120)));
    EXPECT_TRUE(TKRollShadow::ShapeRegion().contains(QPoint(7, 3)));
    EXPECT_FALSE(TKRollShadow::ShapeRegion().contains(QPoint(20, 20)));
}

TEST(ControlsTest, UpdateLockHoldsBackStateRepaints)
{
    // Counts repaints in place of doing them, and makes StateChanged callable from the test.
    struct TProbe : TKCustomControlEx
    {
        int Repaints = 0;
        void Invalidate() override { ++Repaints; }
        using TKCustomControlEx::StateChanged;
    } Control;
    Control.BeginUpdate();
    Control.StateChanged();
    EXPECT_EQ(Control.Repaints, 0);
    Control.EndUpdate();
    // Ending the update does not make up for the repaint that was held back; the next state change
    // repaints again.
    EXPECT_EQ(Control.Repaints, 0);
    Control.StateChanged();
    EXPECT_EQ(Control.Repaints, 1);
}

TEST(ControlsTest, AcceleratorClicksWithAltOrFocus)
{
    TKCustomControlEx Control;
    Control.setFocusPolicy(Qt::StrongFocus);
    Control.show();
    int Clicks = 0;
    Control.OnClick = [&Clicks](QObject *) { ++Clicks; };
    Control.SetCaption("&Next");
    EXPECT_FALSE(Control.DialogChar('x', true));
    // The lower-case key matches the "N" marked in the caption and clicks the control, while "x"
    // above is not taken.
    EXPECT_TRUE(Control.DialogChar('n', true));
    EXPECT_EQ(Clicks, 1);
}
