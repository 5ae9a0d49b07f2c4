// The shadow label, the image button and the look of a small form.
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelButtons.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelGroupBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Graphics/OrbelGraphics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QSet>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The colours used with this are opaque, so the premultiplied format stores them unchanged and
// exact comparisons hold.
QImage Filled(int W, int H, QColor Color)
{
    QImage Image(W, H, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Color);
    return Image;
}

// Five looks of one list: pixel value 10 * look in the red channel.
QList<QImage> Looks(int W, int H)
{
    // Indexes 0 to 4 get red 10, 20, 30, 40 and 50, so even the first look differs from plain
    // black.
    QList<QImage> List;
    for (int I = 0; I < 5; ++I)
        List << Filled(W, H, QColor(10 * (I + 1), 0, 0));
    return List;
}

// ---- shadow label ------------------------------------------------------------------------

TEST(ShadowLabel, AutoSizeLeavesRoomForTheShadowAndClNoneMeasuresPlain)
{
    TKLabel Label;
    Label.SetCaption("Patient");
    // Taken before a shadow colour is set, so this is the size of the text alone and the base for
    // the comparisons below.
    const QSize Plain = Label.size();
    Label.SetShadowColor(clBlack);
    // The room added each way is the size of the offset plus 2. The offset is 2 here, which gives
    // 4.
    EXPECT_EQ(Label.size(), Plain + QSize(2 + 2, 2 + 2));
    // A negative offset also needs room, counted by its size: 5 + 2 = 7 more in width, while the
    // vertical 3 gives 3 + 2 = 5 in height.
    Label.SetShadowHorzOffset(-5);
    Label.SetShadowVertOffset(3);
    EXPECT_EQ(Label.size(), Plain + QSize(5 + 2, 3 + 2));
    // The offsets of -5 and 3 are still set, so this shows that without a shadow colour they no
    // longer affect the size.
    Label.SetShadowColor(clNone);
    EXPECT_EQ(Label.size(), Plain);

    // An empty text and a lone accelerator mark are measured as a blank.
    Label.SetCaption(QString());
    // A blank's size keeps an empty auto-sized label from shrinking to zero width. The "&" alone
    // shows no character, so it must measure the same.
    const QSize Empty = Label.size();
    EXPECT_GT(Empty.width(), 0);
    Label.SetCaption("&");
    EXPECT_EQ(Label.size(), Empty);
}

TEST(ShadowLabel, ShadowTintsAndBlursOnlyBelowAndRightOfTheText)
{
    QImage Canvas = Filled(80, 40, Qt::white);
    QPainter P(&Canvas);
    QFont F = P.font();
    // A size in pixels keeps the glyphs equally large whatever the screen's resolution, which the
    // pixel counts below depend on.
    F.setPixelSize(24);
    F.setBold(true);
    P.setFont(F);
    P.setPen(Qt::white); // white text: whatever darkens is shadow
    // The two upright strokes give the shadow solid areas. It is moved 4 pixels right and down at
    // an opaque of 50, and NoPrefix turns off accelerator handling.
    DrawShadowText(P, "||", QRect(10, 5, 60, 30), DT::Left | DT::NoPrefix, 50, 4, 4, clBlack);
    P.end();
    int Dark = 0;
    int Darkest = 255;
    for (int Y = 0; Y < Canvas.height(); ++Y)
        for (int X = 0; X < Canvas.width(); ++X) {
            const int R = qRed(Canvas.pixel(X, Y));
            // Values from 250 up count as white, so the faintest rim of the blur is not held
            // against the rectangle.
            if (R < 250) {
                ++Dark;
                EXPECT_TRUE(QRect(10, 5, 60, 30).contains(X, Y)) << X << "," << Y; // never outside Rect
            }
            Darkest = std::min(Darkest, R);
        }
    EXPECT_GT(Dark, 20);
    // Opaque 50 over white: never darker than half, softened by the blur.
    EXPECT_GE(Darkest, 120);
    EXPECT_LT(Darkest, 200);
    // Left of where the text starts nothing is shaded.
    for (int Y = 5; Y < 35; ++Y)
        EXPECT_EQ(qRed(Canvas.pixel(11, Y)), 255) << Y;
}

TEST(ShadowLabel, OnAWidgetTheShadowIsLaidOverWhatIsBehind)
{
    QWidget Form;
    Form.resize(200, 60);
    // The form has to paint its own background, or the picture would hold no blue for the
    // transparent label to let through.
    Form.setAutoFillBackground(true);
    QPalette Pal = Form.palette();
    Pal.setColor(QPalette::Window, QColor(0, 0, 255));
    Form.setPalette(Pal);
    auto *Label = new TKLabel(&Form);
    Label->SetTransparent(true);
    // Font() is read into a local object, changed and handed back with SetFont; changing the local
    // one alone would leave the label as it was. The text colour travels in the font.
    TKFont Font = Label->Font();
    Font.setPixelSize(22);
    Font.setBold(true);
    Font.Color = clWhite;
    Label->SetFont(Font);
    Label->SetShadowColor(clBlack);
    Label->SetShadowOpaque(100);
    Label->SetCaption("Title");
    Label->move(10, 10);
    const QImage Shot = Form.grab().toImage();
    bool SawBlue = false, SawShadow = false, SawWhite = false;
    for (int Y = 10; Y < 10 + Label->height(); ++Y)
        for (int X = 10; X < 10 + Label->width(); ++X) {
            const QColor C = Shot.pixelColor(X, Y);
            // Three kinds of pixel are looked for inside the label: untouched blue, blue darkened
            // by the black shadow, and the white text. Red is low in the first two, so high red
            // and green mark the text.
            SawBlue |= C == QColor(0, 0, 255);
            SawShadow |= C.blue() < 128 && C.red() < 64;
            SawWhite |= C.red() > 240 && C.green() > 240;
        }
    EXPECT_TRUE(SawBlue) << "a transparent label shows what lies behind it";
    EXPECT_TRUE(SawShadow);
    EXPECT_TRUE(SawWhite);
}

// ---- image button -----------------------------------------------------------------------

TEST(ImageButton, ComposedRectIsCentredFromTheListSizes)
{
    TKImageButton Button;
    Button.resize(60, 40);
    Button.SetLeftBorders(Looks(10, 24));
    Button.SetFaces(Looks(20, 24));
    Button.SetRightBorders(Looks(10, 24));
    // The widths add up to 10 + 20 + 10 = 40 and the height is 24. In 60x40 that leaves (60 - 40)
    // / 2 = 10 at the left and (40 - 24) / 2 = 8 above.
    EXPECT_EQ(Button.ButtonRect(), QRect(10, 8, 40, 24));

    // A style without images has no size of its own, so it gives back the whole rectangle it was
    // asked about.
    TKCustomImageButtonStyle Empty;
    EXPECT_EQ(Empty.GetButtonRect(QRect(0, 0, 60, 40)), QRect(0, 0, 60, 40));
    // Without faces the height comes from the borders.
    TKCustomImageButtonStyle Borders;
    Borders.SetLeftBorders(Looks(6, 12));
    // One 6x12 border is all there is to centre: (60 - 6) / 2 = 27 and (40 - 12) / 2 = 14.
    EXPECT_EQ(Borders.GetButtonRect(QRect(0, 0, 60, 40)), QRect(27, 14, 6, 12));
}

TEST(ImageButton, PaintsColourThenLeftFaceAndRightImages)
{
    TKCustomImageButtonStyle Style;
    Style.SetColor(clWhite);
    Style.SetLeftBorders({Filled(3, 10, Qt::red)});
    Style.SetFaces({Filled(4, 10, Qt::green)});
    Style.SetRightBorders({Filled(3, 10, Qt::blue)});
    // Black is used nowhere in the style, so a pixel the painting missed would show up in the
    // comparison.
    QImage Canvas = Filled(17, 10, Qt::black);
    QPainter P(&Canvas);
    // 17 wide: the composed rect is 10 wide at x = 3.
    Style.PaintTo(P, Canvas.rect(), 0);
    P.end();
    // The spare 7 pixels cannot be split evenly: 3 white ones go to the left and 4 to the right,
    // around 3 red, 4 green and 3 blue.
    const QColor Expected[] = {Qt::white, Qt::white, Qt::white, Qt::red, Qt::red, Qt::red, Qt::green,
                               Qt::green, Qt::green, Qt::green, Qt::blue, Qt::blue, Qt::blue, Qt::white,
                               Qt::white, Qt::white, Qt::white};
    for (int X = 0; X < 17; ++X)
        EXPECT_EQ(Canvas.pixelColor(X, 5), Expected[X]) << X;
}

TEST(ImageButton, LookFollowsMouseAndPressAndClicksOnlyOnReleaseInside)
{
    QWidget Form;
    Form.resize(120, 80);
    auto *Button = new TKImageButton(&Form);
    Button->setGeometry(10, 10, 60, 40);
    Button->SetFaces(Looks(40, 24)); // button rect (10, 8, 40, 24)
    int Clicks = 0;
    Button->OnClick = [&](QObject *) { ++Clicks; };
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));

    // The look index picks the image: 0 at rest, 1 under the mouse, 4 while pressed inside.
    EXPECT_EQ(Button->LookIndex(), 0);
    QTest::mouseMove(Button, QPoint(30, 20));
    EXPECT_EQ(Button->LookIndex(), 1);
    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(Button->LookIndex(), 4);
    EXPECT_EQ(Button->State(), kbsDown);
    // Out of the button rect: the hot and pressed looks go; back in, pressed again.
    QTest::mouseMove(Button, QPoint(2, 2));
    EXPECT_EQ(Button->LookIndex(), 0);
    QTest::mouseMove(Button, QPoint(30, 20));
    EXPECT_EQ(Button->LookIndex(), 4);
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Button->State(), kbsUp);

    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(30, 20));
    // The press alone does not count: the release must also fall inside the button rect, so the
    // user can still back out by dragging away.
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(Clicks, 1) << "released outside the button rect";
    // A press outside the composed rect does nothing.
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(Clicks, 1);

    Button->setEnabled(false);
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(Clicks, 1);
    // Only the bit of value 2 is tested, because the other bits may still depend on where the
    // mouse is.
    EXPECT_EQ(Button->LookIndex() & 2, 2);
}

TEST(ImageButton, SharedStyleIsDrawnInsteadAndForgottenWhenFreed)
{
    QWidget Form;
    auto *A = new TKImageButton(&Form);
    auto *B = new TKImageButton(&Form);
    // A is given a size because its rectangle and pixels are checked; B is there only to show that
    // a second user of the style is told as well.
    A->resize(40, 30);
    A->SetFaces({Filled(10, 10, Qt::red)});
    auto *Shared = new TKCustomImageButtonStyle;
    Shared->SetFaces({Filled(20, 10, Qt::blue)});
    A->SetButtonStyle(Shared);
    B->SetButtonStyle(Shared);
    // The shared 20x10 face is centred in 40x30, at (10, 10), although A has a red face of its
    // own.
    EXPECT_EQ(A->ButtonRect(), QRect(10, 10, 20, 10));
    EXPECT_EQ(A->grab().toImage().pixelColor(15, 15), QColor(Qt::blue));
    // The buttons do not own a shared style, so the test deletes it. Both must drop their pointer
    // at that moment, or the next paint would use freed memory.
    delete Shared;
    EXPECT_EQ(A->ButtonStyle(), nullptr);
    EXPECT_EQ(B->ButtonStyle(), nullptr);
    // A falls back to its own 10x10 face, which was kept all along: (40 - 10) / 2 = 15 and (30 -
    // 10) / 2 = 10.
    EXPECT_EQ(A->ButtonRect(), QRect(15, 10, 10, 10));
    EXPECT_EQ(A->grab().toImage().pixelColor(20, 15), QColor(Qt::red));
}

TEST(ImageButton, ImageIsCentredInTheButtonAndGreyedWhenDisabled)
{
    TKImageButton Button;
    Button.resize(40, 40);
    Button.SetFaces({Filled(30, 30, Qt::white)});
    Button.SetImages({Filled(10, 10, QColor(255, 0, 0))});
    Button.SetImageIndex(0);
    QImage Shot = Button.grab().toImage();
    EXPECT_EQ(Shot.pixelColor(20, 20), QColor(255, 0, 0));
    // The 10x10 image covers 15 to 24 each way, so (14, 14) lies just outside it but still on the
    // white face, which covers 5 to 34.
    EXPECT_EQ(Shot.pixelColor(14, 14), QColor(Qt::white));
    Button.setEnabled(false);
    // The earlier picture is a copy and does not follow the button, so it must be grabbed again
    // after disabling.
    Shot = Button.grab().toImage();
    const QColor Grey = Shot.pixelColor(20, 20);
    EXPECT_EQ(Grey.red(), Grey.green());
    EXPECT_EQ(Grey.green(), Grey.blue());
}

// ---- the look of a small form -----------------------------------------------------------

QImage RenderAt(QWidget &Form, qreal Scale)
{
    // The image has the scaled size in real pixels, 540x390 for a 360x260 form at 1.5. Setting the
    // ratio lets the form keep painting in its own units.
    QImage Image((QSizeF(Form.size()) * Scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(Scale);
    Image.fill(Qt::white);
    Form.render(&Image);
    return Image;
}

TEST(FormLook, LabelledEditCheckBoxRadioGroupAndGroupBoxRenderAtTwoScales)
{
    QWidget Form;
    Form.resize(360, 260);
    auto *Title = new TKLabel(&Form);
    TKFont TitleFont = Title->Font();
    TitleFont.setBold(true);
    TitleFont.setPointSize(12);
    TitleFont.Color = clNavy;
    Title->SetFont(TitleFont);
    Title->SetShadowColor(clGray);
    Title->SetTransparent(true);
    Title->SetCaption("Client details");
    Title->move(12, 8);
    auto *Edit = new TKTextEdit(&Form);
    Edit->setGeometry(110, 40, 200, 21);
    Edit->SetAsValue("Jane Doe");
    auto *Label = new TKControlLabel(&Form);
    Label->SetHalfShade(true);
    Label->SetTransparent(false);
    Label->SetCircleSize(21);
    Label->SetAutoSize(true);
    Label->SetCaption("  Name:");
    Label->SetFocusControl(Edit);
    auto *Check = new TKCheckBox(&Form);
    Check->setGeometry(110, 70, 160, 20);
    Check->SetCaption("Active");
    Check->SetChecked(true);
    auto *Group = new TKGroupBox(&Form);
    Group->setGeometry(12, 100, 150, 140);
    Group->SetCaption("Reminders");
    auto *Radio = new TKRadioGroup(&Form);
    Radio->setGeometry(180, 100, 160, 140);
    Radio->SetCaption("Send");
    // Each line is one item, with the shown text before "=" and its value after it;
    // SetAsValue("Y") below therefore chooses "Every".
    Radio->Items().SetText("Never=N\nEvery=Y\nWeekly=W");
    Radio->Loaded(); // as a form load builds the buttons
    Radio->SetAsValue("Y");
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));

    const QString Folder = QDir::temp().filePath("kalmora-form-look");
    QDir().mkpath(Folder);
    for (const qreal Scale : {1.0, 1.5}) {
        const QImage Shot = RenderAt(Form, Scale);
        EXPECT_EQ(Shot.size(), (QSizeF(Form.size()) * Scale).toSize());
        // Every control painted something of its own.
        for (QWidget *W : std::initializer_list<QWidget *>{Title, Edit, Label, Check, Group, Radio}) {
            // The controls are direct children of the form, so their geometry is in form
            // coordinates and only needs scaling. The group box at (12, 100) is read from (18,
            // 150) at scale 1.5.
            const QRect R(W->geometry().topLeft() * Scale, W->size() * Scale);
            QSet<QRgb> Colours;
            // Every second pixel each way is enough to collect colours, and the limits on Shot's
            // size keep a control that reaches past the form from being read outside the picture.
            for (int Y = R.top(); Y <= R.bottom() && Y < Shot.height(); Y += 2)
                for (int X = R.left(); X <= R.right() && X < Shot.width(); X += 2)
                    Colours.insert(Shot.pixel(X, Y));
            // A flat background with one border colour would give two, so a third colour is needed
            // to show that the control drew more than that.
            EXPECT_GT(Colours.size(), 2) << W->metaObject()->className() << " at " << Scale;
        }
        EXPECT_TRUE(Shot.save(QDir(Folder).filePath(QStringLiteral("form-%1.png").arg(int(Scale * 100)))));
    }
}

// A control label in a layout gets room for its whole caption, also after the
// caption changes, and its control sits beside it, not over it.
TEST(ControlLabel, ALayoutGivesItsWholeCaptionAndKeepsItBesideItsControl)
{
    QWidget Form;
    auto *Grid = new QGridLayout(&Form);
    auto *Edit = new TKTextEdit(&Form);
    auto *Label = new TKControlLabel(&Form);
    Label->SetCaption(" Post treatment description");
    Label->SetFocusControl(Edit);
    Grid->addWidget(Label, 0, 0);
    Grid->addWidget(Edit, 0, 1);
    // The edit's column takes the spare width, so the label's column gets only what the label asks
    // for. A size hint that is too small would show at once.
    Grid->setColumnStretch(1, 1);
    Form.resize(400, 40);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // Measures at the time of the call, so the second use sees the new caption. It takes
    // DisplayText because that, not the raw caption, is what must fit.
    const auto Need = [&] { return QFontMetrics(Label->Font()).horizontalAdvance(Label->DisplayText()); };
    EXPECT_GE(Label->width(), Need());
    EXPECT_LE(Label->geometry().right(), Edit->geometry().left());

    Label->SetCaption(" A caption that grew a good deal longer:");
    // Changing the caption only asks for a new layout; running the events and activating the
    // layout applies it before the sizes are read.
    QApplication::processEvents();
    Form.layout()->activate();
    EXPECT_GE(Label->width(), Need());
    EXPECT_LE(Label->geometry().right(), Edit->geometry().left());
    // The colon at the end is dropped for display, while the leading blank is kept.
    EXPECT_EQ(Label->DisplayText(), QStringLiteral(" A caption that grew a good deal longer"));
}

} // namespace
