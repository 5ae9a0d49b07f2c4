// Picture controls: image, image label, chart with markers, signature pad.
#include "Images/OrbelImage.h"
#include "Graphics/OrbelGraphics.h"
#include "Exceptions.h"

#include <QBuffer>
#include <QTest>
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Grabbing renders the widget into a pixmap, so it need not be shown first. Positions match widget
// coordinates at a device pixel ratio of 1.
QColor At(QWidget &W, int X, int Y)
{
    return W.grab().toImage().pixelColor(X, Y);
}
} // namespace

TEST(Image, ImageListEntryWinsOverThePicture)
{
    TKImage Image;
    Image.resize(32, 32);
    // A known background, so the pixel the picture would cover never reads
    // whatever memory the grab happened to get.
    QPalette pal = Image.palette();
    pal.setColor(QPalette::Window, Qt::white);
    Image.setPalette(pal);
    Image.setAutoFillBackground(true);
    Image.Picture().SetBitmap(Filled(32, 32, Qt::red));
    Image.SetImages({Filled(16, 16, Qt::blue)});
    Image.SetImageIndex(0);
    // The 16 x 16 entry covers (4, 4) but not (24, 24), while the picture would cover both.
    EXPECT_EQ(At(Image, 4, 4), QColor(Qt::blue));
    EXPECT_EQ(At(Image, 24, 24), QColor(Qt::white)); // the picture is not drawn at all
    // The list has one entry, so index 3 matches none and the picture is drawn again.
    Image.SetImageIndex(3);
    EXPECT_EQ(At(Image, 4, 4), QColor(Qt::red));
}

TEST(Image, CentredPictureLargerThanTheControlStartsAtTheCorner)
{
    TKImage Image;
    Image.resize(20, 20);
    Image.SetCenter(true);
    Image.Picture().SetBitmap(Filled(50, 10, Qt::green));
    // Centring would put the left edge at (20 - 50) / 2 = -15, which is held at 0. Vertically the
    // picture fits: (20 - 10) / 2 = 5.
    EXPECT_EQ(Image.DrawnRect(), QRect(0, 5, 50, 10));
}

TEST(Image, AutoSizeOnlyAtScaleOne)
{
    TKImage Image;
    Image.SetAutoSize(true);
    Image.Picture().SetBitmap(Filled(48, 40, Qt::green));
    EXPECT_EQ(Image.size(), QSize(48, 40));

    TKImage Scaled;
    Scaled.SetScaleFactor(1.5f);
    Scaled.SetAutoSize(true);
    Scaled.Picture().SetBitmap(Filled(48, 40, Qt::green));
    // At scale 1.5 the control keeps its initial 32 x 32 instead of following the picture.
    EXPECT_EQ(Scaled.size(), QSize(32, 32));
}

TEST(Image, CanvasOnlyForBitmaps)
{
    TKImage Image;
    QImage &Canvas = Image.Canvas(); // a new bitmap of the control's size
    EXPECT_EQ(Canvas.size(), QSize(32, 32));
    // Replaces the bitmap that Canvas created, so the reference taken above must not be used from
    // here on.
    Image.Picture().SetGraphic(Filled(8, 8, Qt::red), TKGraphicKind::gkPNG);
    EXPECT_THROW(Image.Canvas(), Exception);
}

TEST(ImageLabel, GlyphBeforeTheTextAndSizes)
{
    TKImageLabel Label;
    Label.SetCaption(QStringLiteral("<b>3</b> found"));
    // Measured before the glyph is added, so the sizes below can be built from it: 16 for the
    // glyph, 4 for the gap, then the text. Doubling the scale turns that gap into the 8 that Ident
    // reports.
    const QSize Text = Label.TextExtent();
    EXPECT_EQ(Label.size(), Text);
    Label.SetImages({Filled(16, 24, Qt::red)});
    Label.SetImageIndex(0);
    EXPECT_EQ(Label.width(), 16 + 0 + 4 + Text.width());
    EXPECT_EQ(Label.height(), qMax(Text.height(), 24));
    Label.ChangeScale(2, 1);
    EXPECT_EQ(Label.Ident(), 8);
    // Empty lines and a lone "&" keep their height.
    Label.SetCaption(QStringLiteral("a\n\n&"));
    EXPECT_EQ(Label.DrawnLines(), QStringList({"a", " ", "& "}));
}

TEST(ImageLabel, AlignmentLayoutAndWordWrap)
{
    TKImageLabel Label;
    // Off, so that the label keeps the 200 x 100 set below and there is spare room to align in.
    Label.SetAutoSize(false);
    Label.SetImages({Filled(16, 16, Qt::red)});
    Label.SetImageIndex(0);
    Label.SetCaption(QStringLiteral("<b>ab</b>"));
    Label.resize(200, 100);
    // Text starts after the 16 pixel glyph and the gap of 4. Line height comes from the label's
    // own font, so the expectations hold whatever font the machine supplies.
    const int Left = 16 + 4, LineH = QFontMetrics(Label.Font()).height();
    const int W = Label.TextExtent().width();
    struct Case { TAlignment A; TTextLayout L; QPoint At; };
    // Alignment works within the room to the right of the glyph. For a text 30 wide, centring
    // gives x = 20 + (200 - 20 - 30) / 2 = 95 and right alignment gives 170.
    const Case Cases[] = {
        {taLeftJustify, tlTop, {Left, 0}},
        {taCenter, tlCenter, {Left + (200 - Left - W) / 2, (100 - LineH) / 2}},
        {taRightJustify, tlBottom, {200 - W, 100 - LineH}},
    };
    for (const Case &C : Cases) {
        Label.SetAlignment(C.A);
        Label.SetLayout(C.L);
        ASSERT_EQ(Label.LineRects().size(), 1);
        EXPECT_EQ(Label.LineRects().first().topLeft(), C.At) << int(C.A) << int(C.L);
    }

    // Wrapping breaks at spaces within the room beside the glyph; a word
    // wider than the room keeps a line of its own; auto-size keeps the width.
    Label.SetAlignment(taLeftJustify);
    Label.SetLayout(tlTop);
    Label.SetCaption(QStringLiteral("one two three\nverylongwordindeed"));
    const QFontMetrics M(Label.Font());
    // One pixel more than "one two" needs, so those words stay together and "three" moves to the
    // next line.
    const int Room = M.horizontalAdvance(QStringLiteral("one two")) + 1;
    Label.resize(Left + Room, 10);
    Label.SetWordWrap(true);
    EXPECT_EQ(Label.WrappedLines(Room), QStringList({"one two", "three", "verylongwordindeed"}));
    Label.SetAutoSize(true);
    // The height of 10 set above is replaced by three lines, while the width stays as it was.
    EXPECT_EQ(Label.size(), QSize(Left + Room, 3 * LineH));
    Label.SetWordWrap(false);
    // Without wrapping only the line break in the caption splits the text, and auto-size shrinks
    // the height to match.
    EXPECT_EQ(Label.WrappedLines(Room).size(), 2);
    EXPECT_EQ(Label.height(), 2 * LineH);
}

TEST(ChartXY, MarkersAreRatiosOfThePicture)
{
    TKChartXY Chart;
    Chart.resize(300, 200);
    Chart.Picture().SetBitmap(Filled(200, 100, Qt::white));
    Chart.show();
    // The chart is larger than its picture, so the click tells the two apart: 100 / 200 and 50 /
    // 100 give 0.5, whereas 100 / 300 of the control would not.
    QTest::mouseClick(&Chart, Qt::LeftButton, {}, QPoint(100, 50));
    ASSERT_EQ(Chart.ItemCount(), 1);
    TKChartXYItem *Item = Chart.Items(0);
    EXPECT_DOUBLE_EQ(Item->XRatio(), 0.5);
    EXPECT_DOUBLE_EQ(Item->YRatio(), 0.5);
    EXPECT_EQ(Chart.ItemIndex(), 0);
    EXPECT_EQ(Chart.ItemRect(Item, true).center(), QPoint(99, 49)); // the square (93, 43)-(107, 57)
    // QRect includes its right and bottom edges, so this square is 14 pixels wide and its centre
    // rounds down to (99, 49), although the marker stands at (100, 50).
    EXPECT_EQ(Chart.ItemRect(Item, true), QRect(QPoint(93, 43), QPoint(106, 56)));
    // The selected marker shows the hot-spot colour.
    EXPECT_EQ(At(Chart, 95, 49), QColor(Qt::green));

    Chart.SetScaleFactor(1.5f);
    // The marker's centre moves to (150, 75), and its half size of 7 becomes 10.5, rounded up to
    // 11. Coordinate stays in unscaled picture pixels.
    EXPECT_EQ(Chart.ItemRect(Item, true).topLeft(), QPoint(150 - 11, 75 - 11));
    EXPECT_EQ(Item->Coordinate(), QPoint(100, 50));
}

TEST(ChartXY, DeletingTheSelectedMarkerAndRefusals)
{
    TKChartXY Chart;
    Chart.Picture().SetBitmap(Filled(100, 100, Qt::white));
    Chart.AddItem(0.2, 0.2);
    Chart.AddItem(0.8, 0.8);
    Chart.SetItemIndex(1);
    bool Allow = false;
    // Captures Allow by reference, so changing the local variable later turns the refusal into
    // consent.
    Chart.OnDeleteItem = [&](QObject *, int, int, int, TKChartXYItem *, bool &A) { A = Allow; };
    QList<int> Selected;
    // Installed after the marker was selected, so Selected records just the change caused by the
    // deletion. An index of -1 comes with a null item.
    Chart.OnSelectItem = [&](QObject *, int, int, int Index, TKChartXYItem *Item) {
        Selected << Index;
        EXPECT_EQ(Item == nullptr, Index == -1);
    };
    Chart.DeleteItem(1);
    EXPECT_EQ(Chart.ItemCount(), 2);
    Allow = true;
    Chart.DeleteItem(1);
    EXPECT_EQ(Chart.ItemCount(), 1);
    EXPECT_EQ(Chart.ItemIndex(), -1);
    EXPECT_EQ(Selected, QList<int>({-1}));
    Chart.DeleteItem(5); // out of range: nothing
    EXPECT_EQ(Chart.ItemCount(), 1);
}

TEST(ChartXY, ReadOnlyChartSelectsButAddsNothing)
{
    TKChartXY Chart;
    Chart.resize(100, 100);
    Chart.Picture().SetBitmap(Filled(100, 100, Qt::white));
    // Added before the chart becomes read-only, since the test needs an existing marker to click
    // on.
    Chart.AddItem(0.5, 0.5);
    Chart.SetReadOnly(true);
    Chart.show();
    int NewItems = 0;
    Chart.OnNewItem = [&](QObject *, int, int, TKChartXYItem *, bool &) { ++NewItems; };
    QTest::mouseClick(&Chart, Qt::LeftButton, {}, QPoint(51, 51));
    EXPECT_EQ(Chart.ItemIndex(), 0);
    // Hits no marker. On a read-only chart this adds nothing, and OnNewItem is not even asked.
    QTest::mouseClick(&Chart, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Chart.ItemCount(), 1);
    EXPECT_EQ(NewItems, 0);
    Chart.DeleteItem(0);
    EXPECT_EQ(Chart.ItemCount(), 1);
}

TEST(ChartXY, SavedPictureCarriesTheMarkers)
{
    TKChartXY Chart;
    Chart.Picture().SetBitmap(Filled(60, 40, Qt::white));
    Chart.AddItem(0.5, 0.5);
    QBuffer Stream;
    Stream.open(QIODevice::ReadWrite);
    Chart.SaveToStream(Stream);
    QImage Saved;
    ASSERT_TRUE(Saved.loadFromData(Stream.data(), "BMP"));
    EXPECT_EQ(Saved.size(), QSize(60, 40));
    // The marker is centred at (30, 20) and reaches from x = 23 to 36, so this pixel lies inside
    // it.
    EXPECT_EQ(Saved.pixelColor(25, 20), QColor(Qt::red)); // no hot spot in the saved picture
    Saved.save(QStringLiteral("/tmp/images-chart.png"));
}

TEST(Signature, EmptyUntilDrawnOrLoaded)
{
    TKSignature Pad;
    Pad.show();
    EXPECT_TRUE(Pad.Empty());
    QTest::mousePress(&Pad, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&Pad, QPoint(60, 40));
    QTest::mouseRelease(&Pad, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_FALSE(Pad.Empty());
    EXPECT_EQ(Pad.Signature().pixelColor(10, 10), QColor(Qt::black)); // the dot of the press
    Pad.grab().toImage().save(QStringLiteral("/tmp/images-signature.png"));

    Pad.Clear();
    EXPECT_TRUE(Pad.Empty());
    QBuffer Blank;
    Blank.open(QIODevice::ReadWrite);
    // Saves the pad while it is empty, to have a blank picture for the load below.
    Pad.SaveToStream(Blank);

    QTest::mousePress(&Pad, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Pad.Empty());
    // Changing the colour discards the drawing, just as Clear does.
    Pad.SetColor(clYellow);
    EXPECT_TRUE(Pad.Empty());

    // Nothing here rewinds Blank after the save, so saving and loading have to work on the same
    // buffer without help from the caller.
    ASSERT_TRUE(Pad.LoadFromStream(Blank));
    EXPECT_FALSE(Pad.Empty()); // loaded, even though blank

    // A larger pad keeps the drawing.
    Pad.resize(150, 120);
    EXPECT_EQ(Pad.Signature().size(), QSize(150, 120));
}
