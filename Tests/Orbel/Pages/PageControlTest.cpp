/*
 * Exercises a tabbed page control and the bar style behind it with geometry, hit tests, painted
 * pixels and event counts. Most control tests start from MakeControl, whose tabs are 128 wide
 * unless told otherwise, so the expected positions follow from adding widths and spaces; without a
 * background picture the bar is 28 high. Mouse input goes straight to the widget through
 * sendEvent, so its effects can be checked on the next line. The TabBarStyle tests mostly call the
 * style directly and paint it into a QImage, passing the scale as an argument. Two tests need a
 * shown and active window, because focus and the change event depend on it.
 */
#include "Pages/OrbelPageControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A new QImage holds uninitialised pixels, so the fill is what gives it a defined content. With
// one flat colour per picture, a single pixel read back from the canvas tells which picture was
// painted. The default format carries alpha; the bitmap test passes one without it.
QImage Solid(int W, int H, QColor Color, QImage::Format Format = QImage::Format_ARGB32)
{
    QImage Image(W, H, Format);
    Image.fill(Color);
    return Image;
}

// P is in the widget's own coordinates and is mapped to global ones for the event. Button is the
// one that caused the event and Buttons those held once it has happened, which is why a release
// passes an empty Buttons. sendEvent delivers synchronously and doesn't take ownership, so the
// event can live on the stack.
void Mouse(QWidget *W, QEvent::Type Type, QPoint P, Qt::MouseButton Button = Qt::NoButton,
           Qt::MouseButtons Buttons = Qt::NoButton)
{
    QMouseEvent Event(Type, QPointF(P), QPointF(W->mapToGlobal(P)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(W, &Event);
}

void ClickClose(QWidget *W, QPoint P)
{
    Mouse(W, QEvent::MouseMove, P);
    Mouse(W, QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
    Mouse(W, QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
}

// Size, tab width and space are set before the pages are added. AddPage returns the new page,
// which gets its index as caption; tests that care which page is active set it themselves.
std::unique_ptr<TKPageControl> MakeControl(int Pages, int Width = 500, int TabWidth = 128, int Space = 0)
{
    auto Control = std::make_unique<TKPageControl>();
    Control->resize(Width, 200);
    Control->SetTabWidth(TabWidth);
    Control->SetTabSpace(Space);
    for (int I = 0; I < Pages; ++I)
        Control->AddPage(false)->SetCaption(QStringLiteral("Page %1").arg(I));
    return Control;
}

// Records the order the tabs are drawn in.
class TRecordingPageControl : public TKPageControl
{
public:
    // Page indexes in painting order. What is painted later covers what came before, so the last
    // entry is the tab in front.
    QList<int> Drawn;

protected:
    // Notes the index, then lets the base class paint, so the recorded order comes from a real
    // paint pass.
    void DrawTab(QPainter &Canvas, int PageIndex, const QRect &Rect, TKCustomPage *Page) override
    {
        Drawn.append(PageIndex);
        TKPageControl::DrawTab(Canvas, PageIndex, Rect, Page);
    }
};



// Ten tabs need 1280 pixels in a bar of 500. From first index 6 the remaining four take 512 and
// still overflow; from 7 the remaining three take 384 and fit, so the surplus clicks on the right
// button have no effect.
TEST(PageControl, NavigationButtonsAndScrollingOfTenTabs)
{
    auto Control = MakeControl(10);
    EXPECT_FALSE(Control->RightNavButton()->isHidden());
    EXPECT_FALSE(Control->LeftNavButton()->isHidden());
    // The right button scrolls while the remaining tabs exceed the bar.
    for (int I = 0; I < 10; ++I)
        Control->RightNavButton()->Click();
    EXPECT_EQ(Control->FirstIndex(), 7);
    Control->LeftNavButton()->Click();
    EXPECT_EQ(Control->FirstIndex(), 6);

    // A second control starts unscrolled, so the index seen next comes from the activation alone.
    // Page 9 needs first index 7: it then spans 256 to 383, whereas from 6 it would end at 512,
    // past the edge. Page 2 lies left of the first shown tab, so the bar scrolls back just far
    // enough to start with it.
    auto Fresh = MakeControl(10);
    Fresh->SetActivePageIndex(9);
    EXPECT_EQ(Fresh->FirstIndex(), 7);
    QRect Tab;
    EXPECT_EQ(Fresh->TabAtPos(QPoint(300, 10), &Tab), Fresh->Pages(9));
    EXPECT_LE(Tab.x() + Tab.width(), 500);
    Fresh->SetActivePageIndex(2);
    EXPECT_EQ(Fresh->FirstIndex(), 2);
}

// The control asks for room for all its tabs: at its hinted width no tab
// scrolls out of sight.
TEST(PageControl, SizeHintLeavesRoomForEveryTab)
{
    // The space of 4 makes the pitch 132, so a hint that left out the spaces would come out short.
    // The starting width of 500 is too small on purpose: the buttons must first be there for their
    // vanishing to mean anything.
    auto Control = MakeControl(10, 500, 128, 4);
    ASSERT_FALSE(Control->RightNavButton()->isHidden());
    Control->resize(Control->sizeHint().width(), 200);
    Control->show();
    QApplication::processEvents();
    EXPECT_TRUE(Control->RightNavButton()->isHidden());
    EXPECT_TRUE(Control->LeftNavButton()->isHidden());
    // Tab 9 starts at 9 * 132 = 1188 when nothing is scrolled; the point lies 10 pixels inside it.
    EXPECT_EQ(Control->TabAtPos(QPoint(9 * 132 + 10, 10)), Control->Pages(9));
}

TEST(PageControl, HiddenTabsTakeNoRoomButTheirSpaceCounts)
{
    struct Case
    {
        int Pages;
        bool HideSecond;
        bool Buttons;
    };
    // Three tabs of 155 with space 15 fit (495); a hidden fourth adds its space (510).
    for (const Case &C : {Case{3, false, false}, Case{4, true, true}}) {
        auto Control = MakeControl(C.Pages, 500, 155, 15);
        if (C.HideSecond)
            Control->Pages(1)->SetTabVisible(false);
        EXPECT_EQ(!Control->RightNavButton()->isHidden(), C.Buttons) << C.Pages;
        // The second shown tab starts at 155 + 15 = 170, so x 175 is 5 pixels inside it. With page
        // 1 hidden that tab belongs to page 2. The hidden tab's space counts in the total but
        // doesn't push the next tab on: at 185 it would be missed here.
        EXPECT_EQ(Control->TabAtPos(QPoint(175, 10)), Control->Pages(C.HideSecond ? 2 : 1)) << C.Pages;
    }
}

// A page control whose every tab is hidden (a one-page screen) draws no bar
// and keeps no room for it; while one tab shows, the bar stays.
TEST(PageControl, HidingEveryTabGivesTheBarToThePages)
{
    struct Case
    {
        int Pages;
        int Hidden;
        int PageTop;
    };
    // The pairs separate some hidden from all hidden: one of two keeps the bar, two of two removes
    // it, and a single page with nothing hidden shows that one page alone is no reason to drop it.
    for (const Case &C : {Case{1, 1, 0}, Case{2, 1, 28}, Case{2, 2, 0}, Case{1, 0, 28}}) {
        auto Control = MakeControl(C.Pages, 400);
        // Taken while the bar still shows, so it includes the bar's 28 pixels. The later check
        // takes them off and adds PageTop: the hint shrinks by 28 when the bar is gone and is
        // unchanged when it stays.
        const QSize Before = Control->minimumSizeHint();
        for (int I = 0; I < C.Hidden; ++I)
            Control->Pages(I)->SetTabVisible(false);
        SCOPED_TRACE(testing::Message() << C.Pages << " pages, " << C.Hidden << " hidden");
        EXPECT_EQ(Control->ShowsTabs(), C.PageTop > 0);
        EXPECT_EQ(Control->Pages(0)->geometry(), QRect(0, C.PageTop, 400, 200 - C.PageTop));
        EXPECT_EQ(Control->minimumSizeHint().height(), Before.height() - 28 + C.PageTop);
        for (int I = 0; I < C.Hidden; ++I)
            Control->Pages(I)->SetTabVisible(true);
        EXPECT_EQ(Control->Pages(0)->geometry().top(), 28) << "shown again, the bar returns";
    }
}

TEST(PageControl, ChangingToNoPageKeepsTheActivePage)
{
    auto Control = MakeControl(3);
    Control->SetActivePageIndex(0);
    // ToPage is a reference to the pointer, so the handler changes the target in place. Setting it
    // to null refuses the change, and page 0 stays active.
    Control->OnChanging = [](QObject *, TKCustomPage *, TKCustomPage *&ToPage) { ToPage = nullptr; };
    Control->SetActivePageIndex(2);
    EXPECT_EQ(Control->ActivePageIndex(), 0);

    // A handler may redirect the change.
    Control->OnChanging = [&](QObject *, TKCustomPage *, TKCustomPage *&ToPage) { ToPage = Control->Pages(1); };
    Control->SetActivePageIndex(2);
    EXPECT_EQ(Control->ActivePageIndex(), 1);
}

// A close click first asks OnClosingPage; only when AllowClose comes back true is the page removed
// and OnClosePage called. Closing the active page hands over to the one that moves into its place,
// or to the previous one when it was the last.
TEST(PageControl, CloseButtonClosesAndActivatesTheNeighbour)
{
    auto Control = MakeControl(3);
    Control->SetTabCloseButtons({Solid(16, 16, Qt::red), Solid(16, 16, Qt::red), Solid(16, 16, Qt::yellow),
                                 Solid(16, 16, Qt::black)});
    Control->SetShowTabCloseButton(true);
    for (int I = 0; I < 3; ++I)
        Control->Pages(I)->SetAllowClose(true);
    // Collects each page the control asks about. Comparing the whole list also proves that one
    // click, made of a move, a press and a release, asks once.
    QList<TKCustomPage *> Closing;
    int Closed = 0, Changing = 0;
    bool Allow = false;
    Control->OnChanging = [&](QObject *, TKCustomPage *, TKCustomPage *&) { ++Changing; };
    Control->OnClosingPage = [&](QObject *, TKCustomPage *Page, bool &AllowClose) {
        Closing.append(Page);
        AllowClose = Allow;
    };
    Control->OnClosePage = [&](QObject *) { ++Closed; };
    TKCustomPage *Middle = Control->Pages(1);
    TKCustomPage *Last = Control->Pages(2);
    Control->SetActivePage(Middle);
    // The close button of tab 1 (x 128..255): 16 x 16 at the tab's right, centred.
    const QPoint CloseOfTab1(128 + 120, 14);

    ClickClose(Control.get(), CloseOfTab1);
    EXPECT_EQ(Closing, QList<TKCustomPage *>{Middle});
    EXPECT_EQ(Control->PageCount(), 3);
    EXPECT_EQ(Closed, 0);

    Allow = true;
    // Activating Middle earlier ran with the counter attached, so it is cleared here. The count of
    // 1 below then belongs to the close alone.
    Changing = 0;
    ClickClose(Control.get(), CloseOfTab1);
    EXPECT_EQ(Control->PageCount(), 2);
    EXPECT_EQ(Closed, 1);
    // Last has moved from index 2 to index 1, so its close button now lies under the same point.
    // That is why the next click can reuse CloseOfTab1.
    EXPECT_EQ(Control->ActivePage(), Last);
    EXPECT_EQ(Changing, 1);

    // The last page closed: the previous one takes over.
    ClickClose(Control.get(), CloseOfTab1);
    EXPECT_EQ(Control->PageCount(), 1);
    EXPECT_EQ(Control->ActivePageIndex(), 0);

    // A press outside the close button only activates.
    Mouse(Control.get(), QEvent::MouseButtonPress, QPoint(20, 14), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Control->PageCount(), 1);
}

// A refusal can't keep a page that is being destroyed. With the change set to null there is no
// successor either, so the active page becomes null though one page remains, and code reading
// ActivePage must allow for null.
TEST(PageControl, ClosedActivePageNeverStaysActiveWhenTheChangeIsRefused)
{
    auto Control = MakeControl(2);
    Control->SetActivePageIndex(0);
    Control->OnChanging = [](QObject *, TKCustomPage *, TKCustomPage *&ToPage) { ToPage = nullptr; };
    delete Control->Pages(0);
    EXPECT_EQ(Control->PageCount(), 1);
    EXPECT_EQ(Control->ActivePage(), nullptr);
}

// A negative space makes neighbours overlap, so painting and hit testing must agree on which tab
// is in front. The active tab is painted last in both priorities; the others go right to left for
// ktpLeft and left to right for ktpRight, leaving the preferred side on top.
TEST(PageControl, OverlappingTabsHitTestAndDrawingOrder)
{
    struct Case
    {
        TKTabPriority Priority;
        QList<int> Order;
    };
    for (const Case &C : {Case{TKTabPriority::ktpLeft, {3, 2, 0, 1}}, Case{TKTabPriority::ktpRight, {0, 2, 3, 1}}}) {
        TRecordingPageControl Control;
        Control.resize(600, 200);
        Control.SetTabSpace(-15);
        Control.SetTabPriority(C.Priority);
        for (int I = 0; I < 4; ++I)
            Control.AddPage(false);
        Control.SetActivePageIndex(1);
        // Drops anything recorded during the set-up, so the exact comparison covers only the paint
        // that grab triggers.
        Control.Drawn.clear();
        Control.grab();
        EXPECT_EQ(Control.Drawn, C.Order);
    }
    // Tabs at 0, 113, 226, 339 (width 128): the active tab 1 wins both of its overlaps.
    auto Control = MakeControl(4, 600, 128, -15);
    Control->SetActivePageIndex(1);
    EXPECT_EQ(Control->TabAtPos(QPoint(120, 10)), Control->Pages(1));
    EXPECT_EQ(Control->TabAtPos(QPoint(230, 10)), Control->Pages(1));
    // Tabs 2 (226 to 353) and 3 (339 to 466) share x 345 and neither is active, so here the
    // priority decides: the left one wins. At 590 the point is past the last tab and no page is
    // returned.
    EXPECT_EQ(Control->TabAtPos(QPoint(345, 10)), Control->Pages(2));
    EXPECT_EQ(Control->TabAtPos(QPoint(590, 10)), nullptr);
}

// x 400 is right of the only tab, which ends at 127, and y 10 is within the bar, so the pixel
// shows bare bar background. Once a bar colour is set it wins over the control's colour.
TEST(PageControl, BarBackgroundIsTheControlColourOrTheBarColour)
{
    auto Control = MakeControl(1);
    Control->SetColor(0x00FF00);
    EXPECT_EQ(Control->grab().toImage().pixelColor(400, 10), QColor(0, 255, 0));
    Control->SetTabBarColor(clRed);
    EXPECT_EQ(Control->grab().toImage().pixelColor(400, 10), QColor(255, 0, 0));
}

TEST(PageControl, InputControlStaysBelowTheBarAndPagesLeaveRoom)
{
    for (TKTabPosition Position : {TKTabPosition::ktpTop, TKTabPosition::ktpBottom}) {
        auto Control = MakeControl(1, 400);
        auto *Input = new QWidget(Control.get());
        Control->SetInputSize(20);
        Control->SetInputControl(Input);
        Control->SetTabPosition(Position);
        EXPECT_EQ(Input->geometry(), QRect(0, 29, 400, 20));
        const QRect Page = Control->Pages(0)->geometry();
        // The 48 pixels are 28 of bar plus 20 of input. The page gives them up at its top when the
        // tabs are on top, and at its bottom otherwise.
        EXPECT_EQ(Page.height(), 200 - 48);
        EXPECT_EQ(Page.top(), Position == TKTabPosition::ktpTop ? 48 : 0);
    }
}

TEST(PageControl, ChangeFiresOnlyWhenTheFormCanFocusThePage)
{
    QWidget Form;
    Form.resize(400, 300);
    auto *Control = new TKPageControl(&Form);
    Control->resize(400, 300);
    Control->AddPage(false);
    Control->AddPage(false);
    int Changes = 0;
    Control->OnChange = [&](QObject *) { ++Changes; };
    Control->SetActivePageIndex(1);
    // The form isn't shown yet, so the page changes without the event. Code that relies on
    // OnChange for its set-up won't hear of changes made before the window is up.
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Control->ActivePageIndex(), 1);
    Form.show();
    QApplication::setActiveWindow(&Form);
    // Activation arrives through the event loop, so the test has to wait for it; the change event
    // depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Control->SetActivePageIndex(0);
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(Control->Pages(0)->isHidden());
    EXPECT_TRUE(Control->Pages(1)->isHidden());
}

// A screen that makes its pages first and fills them after: each page's
// fields come after every page in the focus chain, yet a change of page
// focuses its own first field, so typing goes somewhere.
TEST(PageControl, AChangeOfPageFocusesItsFirstFieldThoughThePagesWereMadeFirst)
{
    QWidget Form;
    Form.resize(400, 300);
    auto *Control = new TKPageControl(&Form);
    Control->resize(400, 300);
    TKCustomPage *First = Control->AddPage(false);
    TKCustomPage *Second = Control->AddPage(false);
    auto *FirstField = new QLineEdit(First);
    auto *SecondField = new QLineEdit(Second);
    // A second field on the same page, never looked at again, makes "first field" mean something:
    // focus must go to SecondField and not merely to some field of the page.
    new QLineEdit(Second);
    Form.show();
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Control->SetActivePageIndex(1);
    EXPECT_EQ(QApplication::focusWidget(), SecondField);
    Control->SetActivePageIndex(0);
    EXPECT_EQ(QApplication::focusWidget(), FirstField);
}

// The arguments after the position are the client height, the client width and the bar height: 300
// comes back as the width, and a bottom bar starts at 200 - 28 = 172.
TEST(TabBarStyle, BarRectFollowsBackgroundPaddingAndScale)
{
    TKPageBarStyle Style;
    EXPECT_EQ(Style.GetTabBarRect(TKTabPosition::ktpTop, 200, 300, 28, 1.0f), QRect(0, 1, 300, 27));
    Style.SetBackground(Solid(10, 30, Qt::gray));
    Style.SetPaddingTop(2);
    EXPECT_EQ(Style.GetTabBarRect(TKTabPosition::ktpTop, 200, 300, 28, 1.0f), QRect(0, 2, 300, 28));
    // The picture's 30 pixels become 45 and the padding 3, leaving 42. With image scaling off, the
    // same factor leaves both at their plain size, so the rectangle equals the one at 1.0.
    EXPECT_EQ(Style.GetTabBarRect(TKTabPosition::ktpTop, 200, 300, 28, 1.5f), QRect(0, 3, 300, 42));
    EXPECT_EQ(Style.GetTabBarRect(TKTabPosition::ktpBottom, 200, 300, 28, 1.0f), QRect(0, 172, 300, 28));
    Style.SetScaleImages(false);
    EXPECT_EQ(Style.GetTabBarRect(TKTabPosition::ktpTop, 200, 300, 28, 1.5f), QRect(0, 2, 300, 28));
}

TEST(TabBarStyle, FacesFallBackToTheLookWithoutHot)
{
    TKPageBarStyle Style;
    Style.SetFaces({Solid(4, 20, Qt::red), Solid(4, 20, Qt::green), Solid(4, 20, Qt::blue)});
    struct Case
    {
        int Look;
        QColor Color;
    };
    // Only three faces are given, so looks 3 to 5 have no picture of their own and use the one
    // three places earlier: 4 falls back to face 1, green. Sampling x 37 with faces 4 pixels wide
    // also shows that the face fills the tab.
    for (const Case &C : {Case{0, Qt::red}, Case{3, Qt::red}, Case{4, Qt::green}, Case{5, Qt::blue}}) {
        QImage Canvas = Solid(40, 20, Qt::white);
        QPainter P(&Canvas);
        const QRect Text = Style.DrawTab(P, QRect(0, 0, 40, 20), C.Look, false, true, TKTabCloseStatus::ktcsNone, 1.0f);
        P.end();
        EXPECT_EQ(Canvas.pixelColor(37, 10), C.Color) << C.Look;
        // No close-button list: nothing drawn for it and the text keeps the whole tab.
        EXPECT_EQ(Text, QRect(0, 0, 40, 20));
    }
    EXPECT_TRUE(Style.GetTabCloseButtonRect(QRect(0, 0, 40, 20), 1.0f).isEmpty());
}

// The right border is taken off first, then the button: 100 - 5 - 10 = 85, centred vertically at
// (20 - 10) / 2 = 5. The text runs from the left border at 3 up to the button at 85, hence a width
// of 82.
TEST(TabBarStyle, BordersAndCloseButtonNarrowTheTextRect)
{
    TKPageBarStyle Style;
    Style.SetLeftBorders({Solid(3, 20, Qt::black)});
    Style.SetRightBorders({Solid(5, 20, Qt::black)});
    Style.SetCloseButtons({Solid(10, 10, Qt::red), Solid(10, 10, Qt::green), Solid(10, 10, Qt::blue)});
    EXPECT_EQ(Style.GetTabCloseButtonRect(QRect(0, 0, 100, 20), 1.0f), QRect(85, 5, 10, 10));
    QImage Canvas = Solid(100, 20, Qt::white);
    QPainter P(&Canvas);
    const QRect Text = Style.DrawTab(P, QRect(0, 0, 100, 20), 0, true, true, TKTabCloseStatus::ktcsPressed, 1.0f);
    P.end();
    EXPECT_EQ(Text, QRect(3, 0, 82, 20));
    // Pressed asks for image 3, which the list lacks: image 0.
    EXPECT_EQ(Canvas.pixelColor(90, 10), QColor(Qt::red));
}

// An RGB32 picture has no alpha, so one colour has to stand for transparency. Magenta fills the
// bottom left corner and so turns transparent wherever it occurs, also at (0, 0), while the single
// blue pixel stays opaque.
TEST(TabBarStyle, BitmapBackgroundIsTransparentInItsBottomLeftColour)
{
    QImage Bitmap = Solid(8, 8, Qt::magenta, QImage::Format_RGB32);
    Bitmap.setPixelColor(3, 3, Qt::blue);
    TKPageBarStyle Style;
    Style.SetBackground(Bitmap);
    EXPECT_EQ(Style.Background().pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(Style.Background().pixelColor(3, 3), QColor(Qt::blue));
}

TEST(TabBarStyle, SharedBackgroundSetsTheBarHeightOfItsUsers)
{
    // Declared before the controls, so it is destroyed after them and outlives both users.
    TKPageBarStyle Shared;
    auto First = MakeControl(2), Second = MakeControl(2);
    First->SetPageBarStyle(&Shared);
    Second->SetPageBarStyle(&Shared);
    // Set after both controls were attached, so the style has to tell its users: both bars and the
    // page layout follow without another call.
    Shared.SetBackground(Solid(10, 40, Qt::gray));
    EXPECT_EQ(First->TabBarHeight(), 40);
    EXPECT_EQ(Second->TabBarHeight(), 40);
    EXPECT_EQ(First->Pages(0)->geometry().top(), 40);
    // Shared style wins for measures; freeing it falls back to the own style.
    Shared.SetWidth(300);
    EXPECT_EQ(First->GetPageTabWidth(First->Pages(0)), 300);
    // On the heap so that it can be freed while still attached. The control must then forget the
    // pointer and measure with its own style, whose tab width MakeControl set to 128.
    auto *Loose = new TKPageBarStyle;
    Second->SetPageBarStyle(Loose);
    delete Loose;
    EXPECT_EQ(Second->PageBarStyle(), nullptr);
    EXPECT_EQ(Second->GetPageTabWidth(Second->Pages(0)), 128);
}

// 144 over 96 is a factor of 1.5: bar 28 to 42, input 20 to 30, tab 128 to 192. The pages start at
// 42 + 30 = 72, so the input size takes its room even though no input control was set.
TEST(PageControl, ResolutionChangeScalesBarInputAndTabs)
{
    auto Control = MakeControl(2, 600);
    Control->SetInputSize(20);
    Control->ChangeScale(144, 96);
    EXPECT_EQ(Control->TabBarHeight(), 42);
    EXPECT_EQ(Control->InputSize(), 30);
    EXPECT_EQ(Control->GetPageTabWidth(Control->Pages(0)), 192);
    EXPECT_EQ(Control->Pages(0)->geometry().top(), 72);
    // The second tab starts after the scaled first one.
    EXPECT_EQ(Control->TabAtPos(QPoint(200, 20)), Control->Pages(1));
}

TEST(PageControl, EveryTabHoldsItsWholeCaption)
{
    // Both looks of the tab bar: drawn plainly, and with border pictures,
    // a text offset, tab pictures, close buttons and overlapping tabs; at 96
    // and 144 dots per inch. A tab is as wide as its caption needs, never
    // narrower than the style's width.
    struct
    {
        const char *Name;
        bool Pictures;
        int Space, Dpi;
    } looks[] = {{"plain", false, 0, 96}, {"plain at 144", false, 0, 144},
                 {"pictures", true, -15, 96}, {"pictures at 144", true, -15, 144}};
    const QStringList captions = {QStringLiteral("General"), QStringLiteral("Reports/Labels/Form/Word Documents"),
                                  QStringLiteral("Data"), QStringLiteral("A rather long caption of a settings page")};
    for (const auto &look : looks) {
        auto Control = std::make_unique<TKPageControl>();
        Control->resize(1400, 200);
        Control->SetTabSpace(look.Space);
        if (look.Pictures) {
            Control->SetTabLeftBorders({Solid(6, 28, Qt::black)});
            Control->SetTabRightBorders({Solid(9, 28, Qt::black)});
            Control->SetTextLeft(4);
            Control->SetTabImages({Solid(16, 16, Qt::blue), Solid(16, 16, Qt::green)});
            Control->SetTabCloseButtons({Solid(12, 12, Qt::red)});
            Control->SetShowTabCloseButton(true);
        }
        for (const QString &caption : captions) {
            TKCustomPage *page = Control->AddPage(false);
            page->SetCaption(caption);
            page->SetImageIndex(look.Pictures ? 0 : -1);
            page->SetAllowClose(look.Pictures);
        }
        // Scaling comes after the pages and pictures are in place, so the tab widths have to be
        // worked out again for the larger font and parts.
        if (look.Dpi != 96)
            Control->ChangeScale(look.Dpi, 96);
        // Borders, text offset, picture and its gap, close button (a pixel of
        // rounding either way per part).
        const int chrome = look.Pictures ? Control->S(6 + 9 + 4 + 16 + 12) + 4 - 3 : 0;
        // The right edge of the tab before. Starting at -1 lets the first tab begin at 0, and each
        // later one may reach back over its neighbour by no more than the covered part.
        int priorRight = -1;
        for (int i = 0; i < Control->PageCount(); ++i) {
            TKCustomPage *page = Control->Pages(i);
            const QRect tab = Control->GetTabRect(page);
            // Measured in the highlight font, so the tab must have room for its caption in that
            // font too.
            const int text = QFontMetrics(Control->TabHighlightFont()).horizontalAdvance(page->Caption());
            // The part a neighbour in front covers counts against the tab.
            const int covered = qMax(0, -Control->S(look.Space));
            EXPECT_GE(tab.width() - chrome - covered, text) << look.Name << ": " << page->Caption().toStdString();
            EXPECT_GE(tab.width(), Control->S(128)) << look.Name;
            EXPECT_GE(tab.left(), priorRight + 1 - covered) << look.Name;
            priorRight = tab.right();
        }
    }
}

} // namespace
