// Graphic objects, splitter, header panel, captioned container and the task
// pane group.
#include "Containers/OrbelClasses.h"
#include "Containers/OrbelCollection.h"
#include "Containers/OrbelContainer.h"
#include "Containers/OrbelShape.h"
#include "Containers/OrbelWinXPBar.h"
#include "Graphics/OrbelGraphics.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// A new QImage has undefined pixels, so it is filled before use. Comparing two of these pixel by
// pixel is then reliable.
QImage Filled(int W, int H, QColor C, QImage::Format F = QImage::Format_RGB32)
{
    QImage I(W, H, F);
    I.fill(C);
    return I;
}
} // namespace

// ---- Graphic objects -----------------------------------------------------------

TEST(GraphicObjects, FrameBatchesChangesUntilEndUpdate)
{
    TKFrame Frame;
    int Changes = 0;
    Frame.OnChange = [&](TKPersistent *) { ++Changes; };
    // Two properties change inside the update, but OnChange runs once, from EndUpdate. Outside an
    // update each real change reports at once, and setting the same value reports nothing.
    Frame.BeginUpdate();
    Frame.SetColor(clRed);
    Frame.SetStyle(kfsFlat);
    EXPECT_EQ(Changes, 0);
    Frame.EndUpdate();
    EXPECT_EQ(Changes, 1);
    Frame.SetBorders(Sides::Left);
    EXPECT_EQ(Changes, 2);
    Frame.SetBorders(Sides::Left); // same value: no change
    EXPECT_EQ(Changes, 2);

    TKFrame Copy;
    int CopyChanges = 0;
    Copy.OnChange = [&](TKPersistent *) { ++CopyChanges; };
    // Assign copies colour, style and borders but tells the listener only once.
    Copy.Assign(Frame);
    EXPECT_EQ(CopyChanges, 1);
    EXPECT_EQ(Copy.Color(), clRed);
    EXPECT_EQ(Copy.Style(), kfsFlat);
    EXPECT_EQ(Copy.Borders(), Sides::Left);
}

// PaintTo draws the frame and shrinks the rectangle passed to it by the border width on each side,
// leaving the room for the content. Starting from 40 by 30, a width of 2 leaves 36 by 26 at (2,
// 2). kfsNone has width 0, so it changes neither the rectangle nor a pixel.
TEST(GraphicObjects, FrameWidthAndPaintTo)
{
    const struct { TKFrameStyle Style; int Width; } Cases[] = {
        {kfsNone, 0}, {kfsFlat, 1}, {kfsGroove, 2}, {kfsBump, 2}, {kfsLowered, 2}, {kfsRaised, 2}};
    for (const auto &C : Cases) {
        TKFrame Frame;
        Frame.SetStyle(C.Style);
        EXPECT_EQ(Frame.BorderWidth(), C.Width) << C.Style;
        QImage Canvas = Filled(40, 30, Qt::white);
        QPainter P(&Canvas);
        QRect R(0, 0, 40, 30);
        Frame.PaintTo(P, R, clBtnFace);
        // The painter has to finish before the image it draws on is read for the comparison.
        P.end();
        EXPECT_EQ(R, QRect(0, 0, 40, 30).adjusted(C.Width, C.Width, -C.Width, -C.Width)) << C.Style;
        if (C.Style == kfsNone) {
            EXPECT_EQ(Canvas, Filled(40, 30, Qt::white)); // nothing drawn
        }
    }
}

TEST(GraphicObjects, ImageObjectTransparencyOnlyForBitmapsAndPicturesReport)
{
    TKImageObject Image;
    int Changes = 0;
    Image.OnChange = [&](TKPersistent *) { ++Changes; };
    // The request is dropped, not remembered: with no graphic the flag stays false and OnChange
    // stays silent.
    Image.SetTransparent(true);
    EXPECT_FALSE(Image.Transparent()); // no graphic
    EXPECT_EQ(Changes, 0);

    // The same red image is used for the icon, the metafile and the bitmap, so the stored kind
    // decides about transparency, not the pixels. The flag is asked for again after each change of
    // graphic.
    Image.Picture().SetGraphic(Filled(4, 4, Qt::red), TKGraphicKind::gkIcon);
    EXPECT_EQ(Changes, 1); // a change of the picture's content reports directly
    Image.SetTransparent(true);
    EXPECT_FALSE(Image.Transparent());
    Image.Picture().SetGraphic(Filled(4, 4, Qt::red), TKGraphicKind::gkMetafile);
    Image.SetTransparent(true);
    EXPECT_FALSE(Image.Transparent());

    Image.Picture().SetBitmap(Filled(4, 4, Qt::red));
    Image.SetTransparent(true);
    EXPECT_TRUE(Image.Transparent());
    EXPECT_EQ(Image.Alignment(), kiaStretch);
    EXPECT_EQ(Image.Layout(), kilStretch);
}

TEST(GraphicObjects, ShapeDrawsCaptionCentred)
{
    TKShape Shape;
    Shape.resize(80, 40);
    Shape.SetShape(stEllipse);
    Shape.SetBrushColor(clWhite);
    Shape.SetCaption(QStringLiteral("Room 4"));
    const QImage Shot = Shape.grab().toImage();
    Shot.save(QStringLiteral("/tmp/images-shape.png"));
    // Text pixels near the centre, none at the far left of the ellipse's middle row.
    bool Dark = false;
    // The shape is 80 by 40 with its centre at (40, 20), and the scan covers a box of 40 by 12
    // around it. The brush is white, so a dark pixel this far inside the outline belongs to the
    // caption.
    for (int x = 20; x < 60; ++x)
        for (int y = 14; y < 26; ++y)
            if (qGray(Shot.pixel(x, y)) < 100)
                Dark = true;
    EXPECT_TRUE(Dark);
}

// ---- Splitter and header panel -------------------------------------------------------

TEST(Splitter, GripCentredOnePixelTowardsTheStart)
{
    // On an upright bar the grip sits one pixel left of the middle. In a bar 8 wide, a grip 4 wide
    // would start at 4 / 2 - 1 = 1. Along the length it is centred exactly.
    TKSplitter Left;
    Left.SetAlign(TKAlign::alLeft);
    Left.resize(8, 100);
    const QRect G = Left.HandleRect();
    EXPECT_EQ(G.x(), (8 - G.width()) / 2 - 1);
    EXPECT_EQ(G.y(), (100 - G.height()) / 2);

    // For a lying bar the axes swap, so the one-pixel shift goes to y.
    TKSplitter Top;
    Top.SetAlign(TKAlign::alTop);
    Top.resize(100, 8);
    const QRect H = Top.HandleRect();
    EXPECT_EQ(H.x(), (100 - H.width()) / 2);
    EXPECT_EQ(H.y(), (8 - H.height()) / 2 - 1);

    // Never above or left of the bar.
    TKSplitter Thin;
    // In a bar 3 wide, a grip 2 or 3 wide would come out at -1 by the formula above, so the
    // position is held at 0.
    Thin.SetAlign(TKAlign::alLeft);
    Thin.resize(3, 100);
    EXPECT_EQ(Thin.HandleRect().x(), 0);
    Thin.grab().toImage().save(QStringLiteral("/tmp/images-splitter.png"));
}

TEST(Splitter, DragResizesTheControlBeside)
{
    // The children are locals declared after the form. They are destroyed first and leave their
    // parent, so the form does not try to delete them.
    QWidget Form;
    Form.resize(400, 200);
    QWidget Side(&Form);
    Side.setGeometry(0, 0, 100, 200);
    TKSplitter Bar(&Form);
    Bar.SetAlign(TKAlign::alLeft);
    Bar.setGeometry(100, 0, 5, 200);
    Form.show();
    // The control is not set anywhere: the bar finds it as the neighbour that touches its left
    // edge, which is why the two geometries must meet at x = 100.
    ASSERT_EQ(Bar.ResizeControl(), &Side);
    // Pressing at x = 2 and moving to x = 42 is a drag of 40, so the side grows from 100 to 140
    // and the bar moves along with it. The positions are relative to the bar.
    QTest::mousePress(&Bar, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent Move(QEvent::MouseMove, QPointF(42, 50), Bar.mapToGlobal(QPointF(42, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Bar, &Move);
    EXPECT_EQ(Side.width(), 140);
    EXPECT_EQ(Bar.x(), 140);
}

TEST(HeaderPanel, ClicksOnHeaderAndGlyph)
{
    TKHeaderPanel Panel;
    Panel.resize(200, 150);
    Panel.SetCaption(QStringLiteral("Quick access"));
    Panel.SetGlyph(Filled(16, 16, Qt::blue));
    QStringList Events;
    Panel.OnHeaderClick = [&](QObject *) { Events << QStringLiteral("header"); };
    Panel.OnGlyphClick = [&](QObject *) { Events << QStringLiteral("glyph"); };
    Panel.show();

    const QPoint Glyph = Panel.GlyphRect().center() + QPoint(1, 1); // border of 1
    // The glyph lies inside the header, so one click on it reports both events, the header's
    // before the glyph's.
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, Glyph);
    EXPECT_EQ(Events, QStringList({QStringLiteral("header"), QStringLiteral("glyph")}));

    Events.clear();
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(Events, QStringList({QStringLiteral("header")}));

    // Pressed in the body, released on the header: nothing.
    Events.clear();
    // A header click needs the press as well as the release on the strip. Here y = 100 lies well
    // below it.
    QTest::mousePress(&Panel, Qt::LeftButton, {}, QPoint(20, 100));
    QTest::mouseRelease(&Panel, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(Events.isEmpty());
    Panel.grab().toImage().save(QStringLiteral("/tmp/images-headerpanel.png"));
}

TEST(HeaderPanel, BlendClampedAndChildrenBelowTheStrip)
{
    TKHeaderPanel Panel;
    // The blend is limited to 0 to 255, so values outside the range are cut to the nearer end and
    // not refused.
    Panel.SetHeaderBlend(300);
    EXPECT_EQ(Panel.HeaderBlend(), 255);
    Panel.SetHeaderBlend(-4);
    EXPECT_EQ(Panel.HeaderBlend(), 0);
    // Children start at 26: the border of 1, the strip of 24 and one more pixel. Without the
    // header only the border is left.
    EXPECT_EQ(Panel.ClientArea().top(), 1 + 24 + 1);
    Panel.SetShowHeader(false);
    EXPECT_EQ(Panel.ClientArea().top(), 1);
    Panel.SetShowHeader(true);
    // Scaling multiplies by 3 and divides by 2, so the strip goes from 24 to 36. The header font
    // is scaled with it.
    Panel.ChangeScale(3, 2);
    EXPECT_EQ(Panel.HeaderSize(), 36);
    EXPECT_EQ(Panel.HeaderFont().pointSize(), 18);
}

// ---- Captioned container ------------------------------------------------------------------

TEST(Container, AffectChildsModeCarriesTheEnabledState)
{
    TKContainer Box;
    QLineEdit Edit(&Box);
    TKContainer Inner(&Box);
    int Notices = 0;
    Box.OnEnabledChanged = [&](QObject *) { ++Notices; };
    Box.SetEnabledMode(TKEnabledMode::kemAffectChilds);
    Box.setEnabled(false);
    // isEnabledTo leaves out the state of the box itself, so false means the child was disabled on
    // its own account and does not merely inherit it from its parent.
    EXPECT_FALSE(Edit.isEnabledTo(&Box));
    EXPECT_FALSE(Inner.isEnabledTo(&Box));
    // Changing the mode counts as an enabled change too. Only growth is checked, so the number of
    // notices is left open.
    const int Before = Notices;
    Box.SetEnabledMode(TKEnabledMode::kemNormal);
    EXPECT_GT(Notices, Before);
    Box.setEnabled(true);
    // Normal mode leaves the children as they were.
    EXPECT_FALSE(Edit.isEnabled());
    EXPECT_FALSE(Inner.isEnabled());
}

TEST(Container, ClientAreaAndCaptionPlacement)
{
    TKContainer Box;
    Box.resize(60, 30);
    // The left and top edges have the border width of 2 plus a bound line of 1, the other two only
    // the 2. That leaves 55 by 25 at (3, 3). With the lines off, the inset is 2 on each side.
    Box.SetBorderWidth(2);
    Box.SetBorders(Sides::Left | Sides::Top);
    EXPECT_EQ(Box.ClientArea(), QRect(3, 3, 60 - 3 - 2, 30 - 3 - 2));
    Box.SetShowBoundLines(false);
    EXPECT_EQ(Box.ClientArea(), QRect(2, 2, 56, 26));
    // The glyph takes its width of 10 from the left of the client area, after the border of 2.
    Box.SetGlyph(Filled(10, 10, Qt::red));
    EXPECT_EQ(Box.ClientArea().left(), 12);

    Box.SetGlyph(QImage());
    Box.SetShowCaption(true);
    Box.SetAlignment(taRightJustify);
    Box.SetCaption(QStringLiteral("A caption far wider than the container"));
    // The flags are worked out while painting, so each caption needs a grab before they are read.
    // A caption that does not fit loses its right alignment and gets an ellipsis, while the short
    // one below is aligned right again.
    Box.grab();
    EXPECT_EQ(Box.LastCaptionFlags() & (DT::Right | DT::Center), 0u);
    EXPECT_NE(Box.LastCaptionFlags() & DT::EndEllipsis, 0u);
    Box.SetCaption(QStringLiteral("ok"));
    Box.grab();
    EXPECT_NE(Box.LastCaptionFlags() & DT::Right, 0u);
    Box.grab().toImage().save(QStringLiteral("/tmp/images-container.png"));
}

TEST(Container, AutoSizeFitsTheVisibleChildrenInsideTheBorders)
{
    TKContainer Box;
    Box.SetBorderWidth(2);
    Box.SetShowBoundLines(false);
    Box.show();
    auto *A = new QLineEdit(&Box);
    A->setGeometry(2, 2, 50, 20);
    auto *B = new QLineEdit(&Box);
    B->setGeometry(10, 30, 120, 20);
    // Qt does not show a child added to a parent that is already visible, and only visible
    // children count for the size.
    A->show();
    B->show();
    EXPECT_EQ(Box.size(), QSize(185, 41)); // off: the size stays
    // The box reaches from its origin to the furthest right and bottom edges of its children, plus
    // the border width. B ends at x = 130 and y = 50, which gives 132 by 52.
    Box.SetAutoSize(true);
    EXPECT_EQ(Box.size(), QSize(10 + 120 + 2, 30 + 20 + 2));
    // Children moving, growing or hiding refit it; borders are kept.
    B->resize(200, 20);
    EXPECT_EQ(Box.width(), 10 + 200 + 2);
    B->hide();
    EXPECT_EQ(Box.size(), QSize(2 + 50 + 2, 2 + 20 + 2));
    // The children keep their places, so only the right and bottom margins grow, from 54 by 24 to
    // 56 by 26.
    Box.SetBorderWidth(4);
    EXPECT_EQ(Box.size(), QSize(2 + 50 + 4, 2 + 20 + 4));
    // A manual resize snaps back while AutoSize is on.
    Box.resize(300, 300);
    EXPECT_EQ(Box.size(), QSize(2 + 50 + 4, 2 + 20 + 4));
    delete A;
    delete B;
    Box.resize(300, 300); // no children left: any size is kept
    EXPECT_EQ(Box.size(), QSize(300, 300));
}

// ---- Task pane group ----------------------------------------------------------------------

namespace {
// A group 200 pixels wide with three captioned items. The starting height of 10 does not last,
// because the bar sets its own height from its items.
struct TPane
{
    TPane()
    {
        Bar.resize(200, 10);
        Bar.SetCaption(QStringLiteral("Quick access"));
        for (const char *Text : {"Schedule", "Clients", "Billing"}) {
            TKWinXPBarItem *Item = Bar.Items().Add();
            Item->SetCaption(QString::fromLatin1(Text));
        }
    }
    TKWinXPBar Bar;
};

// Records the height after every resize and the thread it happened on.
class THeightLog : public QObject
{
public:
    explicit THeightLog(QWidget *W) : FWidget(W) { W->installEventFilter(this); }
    // Qt sends the resize event after the geometry has changed, so height() already gives the new
    // value. Returning false lets the event go on to the widget, which still needs it.
    bool eventFilter(QObject *, QEvent *E) override
    {
        if (E->type() == QEvent::Resize) {
            Heights << FWidget->height();
            if (QThread::currentThread() != qApp->thread())
                OffThread = true;
        }
        return false;
    }
    QList<int> Heights;
    bool OffThread = false;

private:
    QWidget *FWidget;
};
} // namespace

TEST(WinXPBar, SizesItselfToItsItems)
{
    TPane Pane;
    // The header takes 34, each item 20, the space around the items 8 and the edge 1, together
    // 103. Item 1 starts at y = 59, below the header, a gap of 4, item 0 and one more pixel.
    EXPECT_EQ(Pane.Bar.height(), 34 + 3 * 20 + 8 + 1);
    EXPECT_EQ(Pane.Bar.GetItemRect(1), QRect(3, 34 + 4 + 20 + 1, 200 - 8 - 3, 20));
    Pane.Bar.Items()[0]->SetVisible(false);
    Pane.Bar.Items()[1]->SetVisible(false);
    Pane.Bar.Items()[2]->SetVisible(false);
    // With no item visible the space of 8 goes as well, which leaves 35.
    EXPECT_EQ(Pane.Bar.height(), 34 + 1); // only the header
    Pane.Bar.Items()[2]->SetVisible(true);
    Pane.Bar.Items()[0]->SetVisible(true);
    ASSERT_EQ(Pane.Bar.VisibleCount(), 2);
    EXPECT_EQ(Pane.Bar.VisibleItem(0), Pane.Bar.Items()[0]); // collection order
}

TEST(WinXPBar, CollapseRollsInThreePixelStepsOnTheUiThread)
{
    TKContainer Host; // outlives the group it hosts
    TPane Pane;
    Pane.Bar.setParent(&Host);
    // After the move to its new parent the bar adjusts once, and the host takes over its height.
    // From then on the host follows each roll.
    Pane.Bar.AdjustHeight();
    EXPECT_EQ(Host.height(), Pane.Bar.height());
    Host.show();
    QApplication::processEvents();
    THeightLog Log(&Pane.Bar);

    Pane.Bar.SetCollapsed(true);
    EXPECT_TRUE(Pane.Bar.Rolling());
    EXPECT_FALSE(Pane.Bar.Collapsed()); // changes when the roll ends
    EXPECT_EQ(Log.Heights.size(), 1);   // one step at once, the rest on the timer
    Pane.Bar.SetCollapsed(false);       // ignored while rolling
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane.Bar.Rolling(); }, 3000));

    EXPECT_TRUE(Pane.Bar.Collapsed());
    EXPECT_EQ(Pane.Bar.height(), 34 + 1);
    EXPECT_EQ(Host.height(), 34 + 1);
    EXPECT_FALSE(Log.OffThread);
    // Offsets 17, 14, ..., 2, 0: seven steps of 3 px per item, then the header only.
    const QList<int> Expected{94, 85, 76, 67, 58, 49, 43, 35};
    // The height is 43 plus three times the offset, so offset 17 gives 94 and offset 2 gives 49.
    // The next step stops at 0 instead of going to -1 and gives 43. Dropping the space of 8 then
    // leaves the header at 35.
    EXPECT_EQ(Log.Heights, Expected);

    Pane.Bar.SetCollapsed(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane.Bar.Rolling(); }, 3000));
    EXPECT_FALSE(Pane.Bar.Collapsed());
    EXPECT_EQ(Pane.Bar.height(), 34 + 3 * 20 + 8 + 1);
}

TEST(WinXPBar, ItemClicksAskFirstAndSkipDisabledItems)
{
    TPane Pane;
    Pane.Bar.Items()[1]->SetEnabled(false);
    Pane.Bar.show();
    QStringList Events;
    bool Allow = true;
    // OnCanChange runs before the other handlers and can stop the click by clearing its flag. An
    // allowed click reports the bar's OnItemClick, then the item's own OnClick, then the group's
    // OnClick.
    Pane.Bar.OnCanChange = [&](QObject *, TKWinXPBarItem *Item, bool &A) {
        Events << QStringLiteral("can:") + Item->Caption();
        A = Allow;
    };
    Pane.Bar.OnItemClick = [&](QObject *, TKWinXPBarItem *Item) { Events << QStringLiteral("item:") + Item->Caption(); };
    Pane.Bar.Items()[0]->OnClick = [&](QObject *) { Events << QStringLiteral("own"); };
    Pane.Bar.OnClick = [&](QObject *) { Events << QStringLiteral("group"); };

    // Item i is hovered for y in [42 + i * 20, 42 + (i + 1) * 20).
    QTest::mouseClick(&Pane.Bar, Qt::LeftButton, {}, QPoint(50, 45));
    EXPECT_EQ(Events, QStringList({"can:Schedule", "item:Schedule", "own", "group"}));

    Events.clear();
    // y = 65 falls on item 1, which is disabled. It is not asked about or clicked, yet the group
    // still gets its click.
    QTest::mouseClick(&Pane.Bar, Qt::LeftButton, {}, QPoint(50, 65));
    EXPECT_EQ(Events, QStringList({"group"}));

    Events.clear();
    Allow = false;
    QTest::mouseClick(&Pane.Bar, Qt::LeftButton, {}, QPoint(50, 90));
    // A refusal stops everything after the question, including the group's own click.
    EXPECT_EQ(Events, QStringList({"can:Billing"}));
    Pane.Bar.grab().toImage().save(QStringLiteral("/tmp/images-winxpbar.png"));
}

// A bar stretched taller than its items (by a resizing scroll area, as the
// main window's shortcuts are) clicks the item drawn under the pointer, and
// nothing in the empty room below the last one.
TEST(WinXPBar, AStretchedBarClicksTheItemDrawnUnderThePointer)
{
    QScrollArea Scroll; // outlives the bar it holds
    TPane Pane;
    // Lets the scroll area stretch the bar to its full height, far above the 103 its three items
    // need.
    Scroll.setWidgetResizable(true);
    Scroll.setWidget(&Pane.Bar);
    Scroll.resize(200, 400);
    Scroll.show();
    QApplication::processEvents();
    ASSERT_GT(Pane.Bar.height(), 300);
    QStringList Clicked;
    Pane.Bar.OnItemClick = [&](QObject *, TKWinXPBarItem *Item) { Clicked << Item->Caption(); };
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(&Pane.Bar, Qt::LeftButton, {}, Pane.Bar.GetItemRect(i).center());
    // Item 2 ends at y = 98, so this click lands at 118. That is below the items but still inside
    // the bar, whose height was checked above, so it tests the empty room and not a miss.
    QTest::mouseClick(&Pane.Bar, Qt::LeftButton, {}, QPoint(50, Pane.Bar.GetItemRect(2).bottom() + 20));
    EXPECT_EQ(Clicked, QStringList({"Schedule", "Clients", "Billing"}));
}

TEST(WinXPBar, HeaderClickRollsEvenWithoutTheButtonShown)
{
    TPane Pane;
    Pane.Bar.resize(100, Pane.Bar.height()); // narrower than 115: no button drawn
    Pane.Bar.show();
    // y = 15 is inside the header strip of 34. The whole strip starts the roll, whether or not a
    // button is drawn on it.
    QTest::mouseClick(&Pane.Bar, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_TRUE(Pane.Bar.Rolling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane.Bar.Rolling(); }, 3000));
    EXPECT_TRUE(Pane.Bar.Collapsed());
}

TEST(WinXPBar, ItemNamesDisplayNamesAndActions)
{
    TPane Pane;
    TKWinXPBarItems &Items = Pane.Bar.Items();
    // Names are unique within the collection. A second item asking for a taken name stays unnamed,
    // so Find has one answer, and the search minds upper and lower case.
    Items[0]->SetName(QStringLiteral("Sched"));
    Items[1]->SetName(QStringLiteral("Sched"));
    EXPECT_TRUE(Items[1]->Name().isEmpty()); // the name is taken
    EXPECT_EQ(Items.Find(QStringLiteral("Sched")), Items[0]);
    EXPECT_EQ(Items.Find(QStringLiteral("sched")), nullptr);

    TKWinXPBarItem *Blank = Items.Add();
    EXPECT_EQ(Blank->GetDisplayName(), QStringLiteral("untitled"));
    Items[0]->SetVisible(false);
    // The display name is the caption, then the name in brackets, then a star because the item is
    // hidden.
    EXPECT_EQ(Items[0]->GetDisplayName(), QStringLiteral("Schedule [Sched]*"));

    QAction Action(QStringLiteral("Reports"));
    int Triggered = 0;
    QObject::connect(&Action, &QAction::triggered, [&] { ++Triggered; });
    // An item made from an action takes its caption and enabled state from it and follows later
    // changes. Find also accepts the action itself.
    TKWinXPBarItem *Linked = Items.Add(&Action);
    EXPECT_EQ(Linked->Caption(), QStringLiteral("Reports"));
    EXPECT_EQ(Items.Find(&Action), Linked);
    Action.setText(QStringLiteral("All reports"));
    EXPECT_EQ(Linked->Caption(), QStringLiteral("All reports"));
    Action.setEnabled(false);
    EXPECT_FALSE(Linked->Enabled());
    // A caption of its own no longer follows the action.
    Linked->SetCaption(QStringLiteral("Mine"));
    Action.setText(QStringLiteral("Other"));
    EXPECT_EQ(Linked->Caption(), QStringLiteral("Mine"));
}

TEST(WinXPBar, UntitledItemsShowTheirVisibleIndex)
{
    TPane Pane;
    Pane.Bar.Items()[2]->SetCaption(QString());
    QStringList Drawn;
    // A handler takes over the drawing of an item and is called once for each visible one. It has
    // to be removed again before the default drawing can be looked at.
    Pane.Bar.OnDrawItem = [&](QObject *, QPainter &, QRect &, TKDrawStates, TKWinXPBarItem *Item) {
        Drawn << Item->Caption();
    };
    Pane.Bar.grab();
    EXPECT_EQ(Drawn.size(), 3);
    Pane.Bar.OnDrawItem = nullptr;
    // The default drawing puts "(untitled 2)" in the third row: dark pixels there.
    const QImage Shot = Pane.Bar.grab().toImage();
    const QRect Row = Pane.Bar.GetItemRect(2);
    // Counts pixels darker than middle grey in the third row. More than 20 are needed, so a few
    // stray dark pixels do not pass for a caption.
    int Dark = 0;
    for (int x = Row.left(); x < Row.right(); ++x)
        for (int y = Row.top(); y < Row.bottom(); ++y)
            if (qGray(Shot.pixel(x, y)) < 128)
                ++Dark;
    EXPECT_GT(Dark, 20);
}
