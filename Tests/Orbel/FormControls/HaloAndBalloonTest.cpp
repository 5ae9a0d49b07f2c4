/*
 * Checks the focus halo and the balloon hint around controls on small shown forms, then renders a
 * form of typical controls to pictures at two scales. Mask, shape and placement arithmetic goes
 * through static functions fed with plain numbers. Behaviour is checked on live objects: a form is
 * shown first, the halo is attached with SetFocus or the balloon opened with ActivateHint, and
 * then a focus change, timer, click or window event is caused. Where Qt delivers such a change
 * through the event loop, the test runs the loop before it reads the state back.
 */
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelFocusTools.h"
#include "FormControls/OrbelGroupBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A shown 300x200 form holding one plain control at ARect.
struct TFormWithControl
{
    explicit TFormWithControl(const QRect &ARect) : Control(new QWidget(&Form))
    {
        // The child exists before the form is shown, so Form.show() makes both visible. A child
        // added to a form already on screen would stay hidden until shown itself.
        Form.resize(300, 200);
        Control->setGeometry(ARect);
        Form.show();
    }
    // Form must stay declared before Control: members are built in this order, and Control's
    // initialiser passes &Form as the parent. Form then owns the control and deletes it, so the
    // struct needs no destructor.
    QWidget Form;
    QWidget *Control;
};

TEST(FocusHaloTest, DefaultsGiveA124By44HaloWithTheRoundedRectangleInside)
{
    TFormWithControl shown({50, 60, 100, 20});
    QWidget *control = shown.Control;
    TKControlFocus halo;
    halo.SetFocus(control);
    // The 100x20 control gains 12 pixels on each of its four sides: 100 + 24 = 124 and 20 + 24 =
    // 44. The position check below expects the same 12.
    EXPECT_EQ(halo.Handle()->size(), QSize(124, 44));
    EXPECT_TRUE(halo.Visible());
    // Centred on the control.
    const QPoint c = control->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(halo.Handle()->pos(), c + QPoint(-12, -12));

    // The rounded rectangle runs from (4, 4) up to (119, 39), right and bottom excluded.
    EXPECT_EQ(TKControlFocus::HaloShapeRect(115, 35, 0, 2.0), QRect(QPoint(4, 4), QPoint(118, 38)));
    // Without blur (c = 1) the mask holds the hard-edged shape.
    const QImage mask = TKControlFocus::BuildMask(115, 35, 0, 15, 0);
    // The mask is one pixel larger each way than the 115x35 passed in, so column 115 and row 35
    // exist and must be black. The probes below test both sides of that border: 114 is still
    // white, 115 is not.
    ASSERT_EQ(mask.size(), QSize(116, 36));
    const struct { int x, y, v; } probes[] = {{0, 18, 255}, {114, 18, 255}, {115, 18, 0},
                                              {57, 0, 255}, {57, 34, 255}, {57, 35, 0}};
    for (const auto &p : probes)
        EXPECT_EQ(qGray(mask.pixel(p.x, p.y)), p.v) << p.x << "," << p.y;

    // A blurred mask keeps a fully white inside and fades at the edge.
    const QImage blurred = TKControlFocus::BuildMask(115, 35, 0, 15, 2.0);
    // The two probes share a column: row 22 lies deep inside the shape, while row 3 is near the
    // top edge, where the blur must give a value strictly between black and white.
    EXPECT_EQ(qGray(blurred.pixel(60, 22)), 255);
    EXPECT_GT(qGray(blurred.pixel(60, 3)), 0);
    EXPECT_LT(qGray(blurred.pixel(60, 3)), 255);

    halo.SetFocus(nullptr);
    EXPECT_FALSE(halo.Visible());
}

TEST(FocusHaloTest, AlphaMapScalesTheColourBelow161AndKeepsItAbove)
{
    QImage mask(3, 1, QImage::Format_Grayscale8);
    mask.setPixel(0, 0, 0);
    // Raw bytes are written through scanLine so that the mask holds exactly these grey values.
    mask.scanLine(0)[0] = 0;
    mask.scanLine(0)[1] = 102;
    mask.scanLine(0)[2] = 255;
    // The colour carries red in its low byte, the reverse of QRgb. If the conversion were dropped,
    // the red checks below would read 0.
    const QImage map = TKControlFocus::MaskToAlphaMap(mask, 0x0000FF); // red
    // A zero mask value must give a pixel that is zero in all four channels, not just one with
    // zero alpha.
    EXPECT_EQ(map.pixel(0, 0), 0u);
    // Alpha takes the mask value, and the colour is scaled by it: 255 * 102 / 255 = 102. At mask
    // 255 the red stays at its full 255.
    EXPECT_EQ(QColor::fromRgba(map.pixel(1, 0)).alpha(), 102);
    EXPECT_EQ(qRed(map.pixel(1, 0)), 102);
    EXPECT_EQ(qRed(map.pixel(2, 0)), 255);
}

TEST(BalloonHintTest, PlacementFlipsAwayFromTheWorkAreaEdges)
{
    const QRect work(0, 0, 1000, 800);
    const int d = 16, w = 200, h = 60, sh = 21;
    // Right-down near the bottom opens upwards, above the control.
    {
        TKBalloonPosition pos = bpRightDown;
        const QPoint anchor(100, 780);
        QRect r = QRect(QPoint(), QSize(w, h)).translated(TKBalloonHint::StemOffset(pos, w, h, d, sh) + anchor);
        // PlaceBalloon changes both the rectangle and the position it is given, so the checks
        // after it read the results from r and pos. A 60 high balloon hanging from y = 780 would
        // end near 840, beyond the area's 800, hence the flip.
        TKBalloonHint::PlaceBalloon(r, pos, work, d, sh);
        EXPECT_EQ(pos, bpRightUp);
        // Top plus height is the first row below the balloon, 780 - 21 = 759. QRect::bottom()
        // would give one less.
        EXPECT_EQ(r.top() + r.height(), anchor.y() - sh);
        EXPECT_EQ(TKBalloonHint::StemTip(pos, r, d).x(), anchor.x());
    }
    // Automatic placement picks by quadrant; lower right starts right-down.
    const struct { QPoint anchor; TKBalloonPosition expected; } cases[] = {
        {{700, 500}, bpRightDown}, {{200, 500}, bpLeftDown}, {{200, 200}, bpLeftUp}, {{700, 200}, bpRightUp}};
    // The area's centre is (500, 400), and the anchors lie well inside their quadrants. A 200x60
    // balloon fits there without leaving the area, so the expected values show the first choice
    // alone, with no flip mixed in.
    for (const auto &c : cases) {
        TKBalloonPosition pos = bpAuto;
        QRect r = QRect(QPoint(), QSize(w, h)).translated(TKBalloonHint::StemOffset(pos, w, h, d, 0) + c.anchor);
        TKBalloonHint::PlaceBalloon(r, pos, work, d, 0);
        EXPECT_EQ(pos, c.expected) << c.anchor.x() << "," << c.anchor.y();
    }
    // A left-down balloon at the left edge turns right.
    TKBalloonPosition pos = bpLeftDown;
    QRect r = QRect(QPoint(), QSize(w, h)).translated(TKBalloonHint::StemOffset(pos, w, h, d, 0) + QPoint(50, 100));
    TKBalloonHint::PlaceBalloon(r, pos, work, d, 0);
    EXPECT_EQ(pos, bpRightDown);
    // Opening to the left from x = 50, a 200 wide balloon would cross the area's left edge at 0.
    // After the turn it starts at 50 - 16 = 34.
    EXPECT_EQ(r.left(), 50 - d);
}

TEST(BalloonHintTest, ClosesOnItsTimerAndASecondActivationClosesTheFirst)
{
    TFormWithControl shown({20, 20, 120, 21});
    QWidget *edit = shown.Control;
    TKBalloonHint balloon;
    int closed = 0;
    balloon.OnClose = [&](QObject *) { ++closed; };
    balloon.ActivateHint(edit, nullptr, "Enter a postal code", "Postal code", 8000);
    EXPECT_TRUE(balloon.Active());
    EXPECT_TRUE(balloon.Window()->isVisible());
    EXPECT_TRUE(balloon.HideTimer()->isActive());
    EXPECT_EQ(balloon.HideTimer()->interval(), 8000);

    // An activation while a balloon is up closes the old one first, which is why OnClose has been
    // counted once although the hint is active again.
    balloon.ActivateHint(edit, nullptr, "Second", "", 0);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(balloon.Active());
    EXPECT_FALSE(balloon.HideTimer()->isActive()) << "0 keeps the balloon up";

    balloon.ActivateHint(edit, nullptr, "Third", "", 30);
    EXPECT_EQ(closed, 2);
    // The 30 ms timer can only fire while the event loop runs, and this macro runs it until the
    // balloon closes. The 2000 is merely the longest wait. The third close comes from the timer,
    // the first two from replacement.
    QTRY_VERIFY_WITH_TIMEOUT(!balloon.Active(), 2000);
    EXPECT_EQ(closed, 3);
    EXPECT_FALSE(balloon.Window()->isVisible());
}

// An odd size difference centres the halo with the half rounded to even: with
// a border of 2 and an outline of 3 the halo is 17 pixels larger each way and
// stands 8 to the left and 8 above the control, not 9.
TEST(FocusHaloTest, AnOddlyLargerHaloIsCentredWithTheHalfRoundedToEven)
{
    TFormWithControl shown({50, 60, 100, 20});
    TKControlFocus halo;
    // Both values are set before SetFocus, so the halo is sized and placed with them from the
    // start.
    halo.Border = 2;
    halo.Thickness = 3;
    halo.SetFocus(shown.Control);
    ASSERT_EQ(halo.Handle()->size(), QSize(117, 37));
    EXPECT_EQ(halo.Handle()->pos(), shown.Control->mapToGlobal(QPoint(0, 0)) + QPoint(-8, -8));
}

// A halo hidden when the focus left its control shows again when the focus
// comes back.
TEST(FocusHaloTest, TheHaloComesBackWithTheFocus)
{
    QWidget form;
    form.resize(300, 200);
    auto *control = new QLineEdit(&form);
    auto *other = new QLineEdit(&form);
    other->move(0, 60);
    form.show();
    form.activateWindow();
    // Qt gives keyboard focus only to widgets in the active window, so without this wait the
    // setFocus calls below might have no effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    control->setFocus();
    TKControlFocus halo;
    halo.SetFocus(control);
    ASSERT_TRUE(halo.Visible());
    // The test never calls SetFocus on the halo again; it must notice by itself that the focus
    // left and later returned.
    other->setFocus();
    EXPECT_FALSE(halo.Visible());
    control->setFocus();
    EXPECT_TRUE(halo.Visible());
}

TEST(BalloonHintTest, EveryKindOfLineBreakFollowedByTextMakesItMultiLine)
{
    // A break counts only when text follows it. The trailing "\r\n" case matters because its "\n"
    // must not be taken for text after the "\r". The code points 0x2028 and 0x2029 are the Unicode
    // line and paragraph separators.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("one line"), false},        {QStringLiteral("a\nb"), true},
        {QStringLiteral("a\rb"), true},             {QStringLiteral("a\r\nb"), true},
        {QStringLiteral("a\vb"), true},             {QStringLiteral("a\fb"), true},
        {QStringLiteral("a") + QChar(0x2028) + u'b', true},
        {QStringLiteral("a") + QChar(0x2029) + u'b', true},
        {QStringLiteral("trailing\n"), false},      {QStringLiteral("trailing\r\n"), false},
    };
    for (const auto &[text, multi] : cases)
        EXPECT_EQ(TKBalloonHint::IsMultiLineText(text), multi) << text.toStdString();
}

// The balloon scales its corners with the form and tells its mouse events,
// with itself as the sender.
TEST(BalloonHintTest, ScalesItsCornersAndReportsItsMouseEvents)
{
    TKBalloonHint balloon;
    // The corner size is scaled by 144 / 96 = 1.5, and 9 is 6 * 1.5. ScaleValue below works from
    // ScaleFactor: 16 * 1.5 = 24.
    balloon.ChangeScale(144, 96);
    EXPECT_EQ(balloon.RoundCircleSize, 9);
    balloon.ScaleFactor = 1.5;
    EXPECT_EQ(balloon.ScaleValue(16), 24);

    TFormWithControl shown({20, 20, 120, 21});
    QWidget *edit = shown.Control;
    QStringList events;
    // The sender must be the hint object, not the window that received the mouse event; a wrong
    // sender is recorded as "?" and fails the comparisons.
    balloon.OnMouseDown = [&](QObject *S, QMouseEvent *) { events << (S == &balloon ? "down" : "?"); };
    balloon.OnMouseUp = [&](QObject *S, QMouseEvent *) { events << (S == &balloon ? "up" : "?"); };
    balloon.OnDblClick = [&](QObject *S) { events << (S == &balloon ? "double" : "?"); };
    balloon.ActivateHint(edit, nullptr, "Enter a postal code", "", 0);
    QTest::mouseClick(balloon.Window(), Qt::LeftButton, {}, QPoint(8, balloon.Window()->height() / 2));
    QTest::mouseDClick(balloon.Window(), Qt::LeftButton, {}, QPoint(8, balloon.Window()->height() / 2));
    // A double click also delivers presses and releases, whose exact sequence is left open. Only
    // the first click's pair and the presence of "double" are fixed.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.mid(0, 2), QStringList({"down", "up"}));
    EXPECT_TRUE(events.contains("double"));
}

// Minimising the form hides the balloon until the form is back; another
// program coming to the front lowers it from the top.
TEST(BalloonHintTest, WaitsOutAMinimisedFormAndStepsBackForOtherPrograms)
{
    TFormWithControl shown({20, 20, 120, 21});
    QWidget &form = shown.Form;
    QWidget *edit = shown.Control;
    TKBalloonHint balloon;
    balloon.ActivateHint(edit, nullptr, "Enter a postal code", "Postal code", 0);
    ASSERT_TRUE(balloon.Window()->isVisible());

    form.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // Active and visible are separate states: the hint stays active while its window is hidden,
    // and that lets it reappear with the form.
    EXPECT_TRUE(balloon.Active());
    EXPECT_FALSE(balloon.Window()->isVisible());
    form.setWindowState(Qt::WindowNoState);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(balloon.Active());
    EXPECT_TRUE(balloon.Window()->isVisible());

    // The state change is sent straight to the application object, so the test needs no second
    // program to take the foreground.
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    EXPECT_FALSE(balloon.Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing window flags hides a Qt widget, so this checks that the balloon was shown again
    // after losing its stay-on-top flag.
    EXPECT_TRUE(balloon.Window()->isVisible());
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(qApp, &active);
    EXPECT_TRUE(balloon.Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(balloon.Window()->isVisible());
}

// A small form with the usual controls, rendered at 100 % and 150 %; the
// pictures go to the test's temporary folder for a look.
TEST(FormRenderTest, TypicalDetailFormRendersAtTwoScales)
{
    QWidget form;
    form.resize(360, 260);
    form.setAutoFillBackground(true);
    auto *group = new TKGroupBox(&form);
    group->SetStyle(kgbTopline);
    group->SetCaption("Patient");
    group->setGeometry(8, 8, 344, 244);
    auto *edit = new TKTextEdit(group);
    edit->setGeometry(110, 30, 200, 21);
    edit->SetAsValue("Smith");
    auto *label = new TKControlLabel(group);
    label->SetCaption("  Last name:");
    label->SetHalfShade(true);
    label->SetTransparent(false);
    label->SetCircleSize(21);
    label->SetAutoSize(true);
    label->SetFocusControl(edit);
    auto *check = new TKCheckBox(group);
    check->SetCaption("Active");
    check->setGeometry(110, 64, 120, 17);
    check->SetChecked(true);
    auto *radio = new TKRadioGroup(group);
    radio->SetStyle(kgbLabelBar);
    radio->SetCaption("Reminders");
    radio->setGeometry(14, 96, 300, 120);
    radio->Items().Add("Never=N");
    radio->Items().Add("Every visit=Y");
    // Builds the buttons from the items, so it follows the Add calls. The value "Y" set next
    // belongs to the item "Every visit=Y".
    radio->Loaded();
    radio->SetAsValue("Y");
    form.show();
    for (qreal scale : {1.0, 1.5}) {
        QImage img(QSize(int(360 * scale), int(260 * scale)), QImage::Format_ARGB32);
        // With the ratio set, the form paints in its own 360x260 units and still fills the image,
        // which is 540x390 at scale 1.5.
        img.setDevicePixelRatio(scale);
        img.fill(Qt::white);
        form.render(&img);
        const QString path = QDir::temp().filePath(QStringLiteral("formcontrols-%1.png").arg(int(scale * 100)));
        EXPECT_TRUE(img.save(path));
        // The check mark and the chosen radio button show as dark pixels.
        QImage flat = img;
        flat.setDevicePixelRatio(1);
        // The check box sits at (118, 72) on the form, so the sampled centre is (124, 80), or
        // (186, 120) at scale 1.5. The loops read the 49 pixels around it.
        const QPoint mark = check->mapTo(&form, QPoint(6, 8)) * scale;
        int dark = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                dark += qGray(flat.pixel(mark + QPoint(dx, dy))) < 100;
        EXPECT_GT(dark, 2) << scale;
    }
}

} // namespace
