/*
 * Paints with the drawing helpers onto small images and reads the pixels back: frames, gradients,
 * scaled pictures, plain text, focus frames and tagged text. QRect counts its right and bottom as
 * inside, so probes often look at the last covered pixel and the one after it. Expected colours
 * come from the blend and interpolation helpers where rounding matters, otherwise from literals.
 * The tagged-text tests compare whole images or the bounds of the inked pixels, often against runs
 * drawn by hand in the same font.
 */
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// A white canvas to draw on and read pixels back from.
struct Canvas
{
    QImage Image;
    explicit Canvas(int W = 40, int H = 30) : Image(W, H, QImage::Format_ARGB32)
    {
        Image.fill(Qt::white);
    }
    TColor At(int X, int Y) const { return QColorToColor(Image.pixelColor(X, Y)); }
    // Compares the full width, so a single stray pixel fails the row.
    bool RowIs(int Y, TColor C) const
    {
        for (int X = 0; X < Image.width(); ++X)
            if (At(X, Y) != C)
                return false;
        return true;
    }
    // Columns [X0, X1) hold a pixel of exactly this colour.
    bool Holds(TColor C, int X0 = 0, int X1 = -1) const
    {
        // A negative X1 stands for the image width.
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = X0; X < (X1 < 0 ? Image.width() : X1); ++X)
                if (At(X, Y) == C)
                    return true;
        return false;
    }
    bool Untouched(const QRect &R) const
    {
        // QRect's right and bottom are the last pixels inside, hence the inclusive loops.
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X)
                if (At(X, Y) != clWhite)
                    return false;
        return true;
    }
};

TEST(OrbelGraphics, FrameStylesInsetTheirRect)
{
    struct Case
    {
        TKFrameStyle Style;
        int Width;
        quint8 Sides;
        QRect Inner;
    };
    const QRect Box(0, 0, 20, 10);
    // With a width of 3, groove and bump take 2 pixels a side while flat takes all 3, so its right
    // edge is 20 - 3 = 17. A side that is not drawn is not inset either: lowered with left and top
    // leaves the edges 20 and 10 in place.
    const Case Cases[] = {
        {kfsGroove, 3, Sides::All, RectFromEdges(2, 2, 18, 8)},
        {kfsBump, 3, Sides::All, RectFromEdges(2, 2, 18, 8)},
        {kfsFlat, 3, Sides::All, RectFromEdges(3, 3, 17, 7)},
        {kfsLowered, 2, Sides::Left | Sides::Top, RectFromEdges(2, 2, 20, 10)},
        {kfsNone, 3, Sides::All, Box},
    };
    for (const Case &C : Cases) {
        Canvas Img;
        QPainter P(&Img.Image);
        QRect Inner;
        DrawColorFrame(P, Box, C.Style, TColor(0x808080), C.Width, C.Sides, Inner);
        P.end();
        EXPECT_EQ(Inner, C.Inner) << int(C.Style);
        // The untouched probes start at 2 because the two drawn rows and columns run through to
        // the far edges.
        if (C.Sides == (Sides::Left | Sides::Top)) {
            // The right and bottom edges stay as they were.
            EXPECT_TRUE(Img.Untouched(QRect(19, 2, 1, 8)));
            EXPECT_TRUE(Img.Untouched(QRect(2, 9, 18, 1)));
            EXPECT_FALSE(Img.Untouched(QRect(0, 0, 1, 10)));
        }
    }
}

TEST(OrbelGraphics, FlatFrameDrawsRingsExcludingLineEnds)
{
    Canvas Img;
    QPainter P(&Img.Image);
    QRect Inner;
    // The rectangle covers columns 1..10 and rows 1..6, so (10, 6) is its last pixel, and column
    // 11 and row 7 lie outside.
    DrawColorFrame(P, QRect(1, 1, 10, 6), kfsFlat, clRed, 1, Sides::All, Inner);
    P.end();
    EXPECT_EQ(Img.At(1, 1), clRed);
    EXPECT_EQ(Img.At(10, 6), clRed); // right-bottom corner of the ring
    EXPECT_EQ(Img.At(11, 6), clWhite);
    EXPECT_EQ(Img.At(10, 7), clWhite);
    EXPECT_EQ(Img.At(2, 2), clWhite);
}

TEST(OrbelGraphics, ControlFrameWithoutStyleClearsTwoRings)
{
    Canvas Img;
    // Black marks what was not painted, since the cleared rings turn yellow.
    Img.Image.fill(Qt::black);
    QPainter P(&Img.Image);
    QRect Inner;
    const QRect Box(0, 0, 12, 12);
    DrawControlFrame(P, Box, kfsNone, clYellow, clRed, Sides::All, Inner);
    P.end();
    // The rings at 0 and 1 are overpainted, yet the inner rectangle is not inset: without a style
    // the frame reserves no room.
    EXPECT_EQ(Inner, Box);
    EXPECT_EQ(Img.At(0, 0), clYellow);
    EXPECT_EQ(Img.At(1, 5), clYellow);
    EXPECT_EQ(Img.At(10, 10), clYellow);
    EXPECT_EQ(Img.At(2, 2), clBlack);
}

TEST(OrbelGraphics, VerticalGradientRows)
{
    Canvas Img;
    {
        QPainter P(&Img.Image);
        // A height of 0 draws nothing, and a single row takes the first colour.
        DrawVerticalGradient(P, QRect(0, 0, 40, 0), clRed, clBlue);
        DrawVerticalGradient(P, QRect(0, 5, 40, 1), clRed, clBlue);
        // Row n of 4 is n / 4 of the way along: 0, 0.25, 0.5 and 0.75.
        DrawVerticalGradient(P, QRect(0, 10, 40, 4), clBlack, clWhite);
    }
    EXPECT_TRUE(Img.RowIs(0, clWhite));
    EXPECT_TRUE(Img.RowIs(5, clRed));
    EXPECT_TRUE(Img.RowIs(10, clBlack));
    EXPECT_TRUE(Img.RowIs(13, InterpolateColor(clBlack, clWhite, 0.75))); // stops a step short
    EXPECT_TRUE(Img.RowIs(14, clWhite));
}

TEST(OrbelGraphics, BandedGradientBitmap)
{
    // An unusual size shows whether the call replaced the bitmap.
    QImage Bitmap(3, 3, QImage::Format_RGB32);
    Bitmap.fill(Qt::green);
    MakeGradientBitmap(40, 20, clRed, clBlue, 1, 0, false, Bitmap);
    EXPECT_EQ(Bitmap.size(), QSize(3, 3)); // one band: left untouched

    // Four bands of 10 columns run from blue at the left to red at the right. The colours are
    // spread over the 3 steps between the bands, so band 1 is a third of the way: blue 255 · 2/3 =
    // 0xAA, red 255 / 3 = 0x55.
    MakeGradientBitmap(40, 20, clRed, clBlue, 4, 2, false, Bitmap);
    ASSERT_EQ(Bitmap.size(), QSize(40, 20));
    EXPECT_EQ(QColorToColor(Bitmap.pixelColor(0, 19)), clBlue); // kind 2 starts at Color2
    EXPECT_EQ(QColorToColor(Bitmap.pixelColor(39, 0)), clRed);
    EXPECT_EQ(QColorToColor(Bitmap.pixelColor(10, 0)), TColor(0xAA0055)); // band 1 of 4

    // Two bands leave only the pure end colours, so a mixed pixel would betray blending at the
    // dithered edge.
    MakeGradientBitmap(20, 40, clRed, clBlue, 2, 1, true, Bitmap);
    EXPECT_EQ(QColorToColor(Bitmap.pixelColor(5, 0)), clRed);
    // The dithered edge only ever borrows the previous band's colour.
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 20; ++X) {
            const TColor C = QColorToColor(Bitmap.pixelColor(X, Y));
            EXPECT_TRUE(C == clRed || C == clBlue);
        }
}

TEST(OrbelGraphics, GlassGradientAndGlow)
{
    Canvas Img(20, 10);
    {
        QPainter P(&Img.Image);
        DrawGlassGradient(P, QRect(0, 0, 20, 10), clWhite, clBlue, clBlack, 0);
    }
    // The weight grows with the row: 0 at the top and, in row 9 of 10, 0.9 · 255 = 229.5 rounded
    // to a whole number.
    EXPECT_TRUE(Img.RowIs(0, BlendColors(clBlack, clBlue, 0)));
    EXPECT_TRUE(Img.RowIs(9, BlendColors(clBlack, clBlue, int(std::nearbyint(0.9 * 255)))));

    {
        QPainter P(&Img.Image);
        DrawGlassGlow(P, QRect(0, 0, 20, 10), clWhite, clBlack, clBlack, clRed, 127, 0);
    }
    // Strongest at the centre column, fading by 2 per pixel.
    EXPECT_EQ(Img.At(10, 5), BlendColors(clBlack, clRed, 127));
    // Column 0 is 10 away from the centre: 127 + 10 · 2 = 147.
    EXPECT_EQ(Img.At(0, 5), BlendColors(clBlack, clRed, 147));
}

TEST(OrbelGraphics, ScaledPictures)
{
    QImage Picture(8, 6, QImage::Format_ARGB32);
    Picture.fill(QColor(200, 0, 0, 255));
    Canvas Img;
    {
        QPainter P(&Img.Image);
        // The factor 0.5 counts as 1, so 8 by 6 pixels from (2, 2) reach column 9 and row 7.
        DrawScaledGraphic(P, 2, 2, Picture, true, 0.5f); // never shrunk
    }
    EXPECT_EQ(Img.At(9, 7), TColor(0x0000C8));
    EXPECT_EQ(Img.At(10, 7), clWhite);
    EXPECT_EQ(Img.At(9, 8), clWhite);

    Canvas Big;
    {
        QPainter P(&Big.Image);
        DrawScaledGraphic(P, 0, 0, Picture, true, 2.0f);
        // The list holds one image, so 1 is the first index past its end and nothing is drawn.
        DrawScaledImageListImage(P, 20, 0, QList<QImage>{Picture}, 1, true, 2.0f); // index = count
    }
    // Doubled, the picture covers columns 0..15 and rows 0..11.
    EXPECT_EQ(Big.At(15, 11), TColor(0x0000C8));
    EXPECT_EQ(Big.At(16, 11), clWhite);
    EXPECT_TRUE(Big.Untouched(QRect(20, 0, 20, 30)));

    Canvas Grey;
    {
        QPainter P(&Grey.Image);
        DrawScaledGraphic(P, 0, 0, Picture, false, 1.0f); // a disabled picture with alpha is greyed
    }
    const QColor C = Grey.Image.pixelColor(3, 3);
    // Equal channels mean grey; the exact shade is left open.
    EXPECT_EQ(C.red(), C.green());
    EXPECT_EQ(C.green(), C.blue());
}

TEST(OrbelGraphics, ScaleGraphicToStreamKeepsTheKind)
{
    QImage Picture(10, 4, QImage::Format_ARGB32);
    // Half transparent, because a format without alpha would lose this on the way through the
    // stream.
    Picture.fill(QColor(0, 0, 255, 128));
    QBuffer Buffer;
    // The buffer has to be open before the picture can be written to it.
    Buffer.open(QIODevice::ReadWrite);
    ScaleGraphicToStream(Buffer, Picture, 1.5f);
    QImage Back;
    ASSERT_TRUE(Back.loadFromData(Buffer.data(), "PNG"));
    EXPECT_EQ(Back.size(), QSize(15, 6));
    EXPECT_NEAR(Back.pixelColor(7, 3).alpha(), 128, 1);
}

TEST(OrbelGraphics, AlphaBitmapBlendsOverTheCanvas)
{
    QImage Bitmap(2, 1, QImage::Format_ARGB32);
    // One opaque and one fully transparent pixel, the two ends of the alpha range.
    Bitmap.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    Bitmap.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    Canvas Img;
    {
        QPainter P(&Img.Image);
        DrawAlphaBitmap(P, 3, 3, Bitmap);
    }
    // The pixel's own alpha serves as the weight: 255 for the first, 0 for the second.
    EXPECT_EQ(Img.At(3, 3), BlendColorsChecked(clBlack, clWhite, 255));
    EXPECT_EQ(Img.At(4, 3), BlendColorsChecked(clBlack, clWhite, 0));
}

TEST(OrbelGraphics, AlignedTextPlacement)
{
    // Finds the first and last row with a pixel that is not white, or -1 for both when the image
    // is blank.
    auto InkRows = [](const QImage &Img) {
        int Top = -1, Bottom = -1;
        for (int Y = 0; Y < Img.height(); ++Y)
            for (int X = 0; X < Img.width(); ++X)
                if (Img.pixelColor(X, Y) != QColor(Qt::white)) {
                    if (Top < 0)
                        Top = Y;
                    Bottom = Y;
                }
        return std::make_pair(Top, Bottom);
    };
    auto Draw = [](TKVerticalAlignment V, const QString &Text, QBrush &After) {
        QImage Img(120, 60, QImage::Format_ARGB32);
        Img.fill(Qt::white);
        QPainter P(&Img);
        QFont F(QStringLiteral("DejaVu Sans"));
        F.setPixelSize(12);
        P.setFont(F);
        P.setPen(Qt::black);
        // A patterned brush, so that the solid style checked below can only come from the call.
        P.setBrush(QBrush(Qt::yellow, Qt::Dense4Pattern));
        DrawAlignedText(P, QRect(0, 0, 120, 60), taLeftJustify, V, Text, false);
        After = P.brush();
        return Img;
    };
    QBrush After;
    const auto Top = InkRows(Draw(kvaTop, "Mg", After));
    const auto Middle = InkRows(Draw(kvaMiddle, "Mg", After));
    const auto Bottom = InkRows(Draw(kvaBottom, "Mg", After));
    // One line of a 12 pixel font is short enough in 60 rows for these limits to keep the three
    // placements apart.
    EXPECT_LT(Top.second, 20);
    EXPECT_GT(Middle.first, 15);
    EXPECT_LT(Middle.second, 45);
    EXPECT_GT(Bottom.second, 50);
    EXPECT_EQ(After.style(), Qt::SolidPattern); // left solid, whatever it was
    // Two lines take twice the height, so they start higher when centred.
    const auto TwoLines = InkRows(Draw(kvaMiddle, "Mg\nMg", After));
    EXPECT_LT(TwoLines.first, Middle.first);
    // The text is cut with an ellipsis rather than wrapped.
    const QImage Long = Draw(kvaTop, QString(60, 'W'), After);
    // The same ink rows as a short text mean a single line; wrapping would add rows below.
    EXPECT_EQ(InkRows(Long), InkRows(Draw(kvaTop, "WW", After)));
}

// Measuring wrapped text gives its widest line, wider than the room only
// for a word that does not fit: a balloon wrapped at the screen's width is
// as wide as its text.
TEST(OrbelGraphics, WrappedTextMeasuresAsWideAsItsWidestLine)
{
    // Only measuring takes place, so one pixel is enough.
    QImage Img(1, 1, QImage::Format_ARGB32);
    QPainter P(&Img);
    QFont F(QStringLiteral("DejaVu Sans"));
    F.setPixelSize(12);
    P.setFont(F);
    const QFontMetrics Fm(F);
    // CalcRect turns the call into a measurement that writes its result into the rectangle.
    const quint32 Measure = DT::WordBreak | DT::NoPrefix | DT::CalcRect;
    const QString Short = QStringLiteral("Client name is missing.");
    const auto Measured = [&](const QString &AText, int ARoom) {
        // The origin is off zero to show that only the size is rewritten. The height starts at 0
        // because it is a result, not a limit.
        QRect R(5, 7, ARoom, 0);
        const int Height = DrawCanvasText(P, R, AText, Measure);
        EXPECT_EQ(R.topLeft(), QPoint(5, 7));
        EXPECT_EQ(R.height(), Height);
        return R.size();
    };
    // Given the screen's width: one line, as wide as the text.
    const QSize OneLine = Measured(Short, 1920);
    EXPECT_NEAR(OneLine.width(), Fm.horizontalAdvance(Short), 2);
    EXPECT_EQ(OneLine.height(), Fm.lineSpacing());
    // Two lines: as wide as the longer.
    const QSize TwoLines = Measured(Short + QStringLiteral("\nOK"), 1920);
    EXPECT_NEAR(TwoLines.width(), Fm.horizontalAdvance(Short), 2);
    EXPECT_EQ(TwoLines.height(), 2 * Fm.lineSpacing());
    // A narrow room wraps the text within it.
    const QSize Narrow = Measured(Short, 80);
    EXPECT_LE(Narrow.width(), 80);
    EXPECT_GT(Narrow.height(), Fm.lineSpacing());
    // A word wider than the room keeps its width.
    EXPECT_NEAR(Measured(QStringLiteral("Unbreakableword"), 20).width(),
                Fm.horizontalAdvance(QStringLiteral("Unbreakableword")), 2);
}

TEST(OrbelGraphics, DottedFocusFrameInvertsAndUndoes)
{
    Canvas Img(12, 8);
    // The copy shares its pixels until painting detaches the canvas, so it keeps the white state.
    const QImage Before = Img.Image;
    {
        QPainter P(&Img.Image);
        DrawFocusFrame(P, QRect(1, 1, 10, 6), false);
    }
    // Pixels of the ring are inverted, white to black, with gaps between them; the interior is
    // left alone.
    EXPECT_EQ(Img.At(1, 1), clBlack);
    EXPECT_EQ(Img.At(2, 1), clWhite);
    EXPECT_EQ(Img.At(5, 4), clWhite);
    {
        QPainter P(&Img.Image);
        // Inverting the same pixels again restores them, so a dotted frame is removed by drawing
        // it once more with the same rectangle.
        DrawFocusFrame(P, QRect(1, 1, 10, 6), false);
    }
    EXPECT_EQ(Img.Image, Before);
    {
        QPainter P(&Img.Image);
        DrawFocusFrame(P, QRect(1, 1, 10, 6), true);
        // Read while the painter is still active: the solid form leaves its brush behind.
        EXPECT_EQ(P.brush().color(), ColorToQColor(clHighlight));
    }
    EXPECT_EQ(Img.At(10, 6), ColorToRGB(clHighlight));
    EXPECT_EQ(Img.At(5, 4), clWhite);
}

// ---- Markup -----------------------------------------------------------------

QFont TestFont()
{
    // Family and pixel size are fixed because results are compared with text drawn separately in
    // this font.
    QFont F(QStringLiteral("DejaVu Sans"));
    F.setPixelSize(14);
    return F;
}

// The default flags place text as the hand-drawn runs below do: vertically centred, on a single
// line, with mnemonics shown.
QImage Render(const QString &Markup, quint32 Flags = 0x24, int W = 200, int H = 30)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    P.setFont(TestFont());
    P.setPen(Qt::black);
    DrawMarkupText(&P, QRect(0, 0, W, H), Markup, Flags);
    return Img;
}

QRect InkBounds(const QImage &Img, QRgb Background = qRgb(255, 255, 255))
{
    // Starts null, so the first inked pixel becomes the rectangle and a blank image gives a null
    // one. The masks leave alpha out of the comparison.
    QRect R;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if ((Img.pixel(X, Y) & 0xFFFFFF) != (Background & 0xFFFFFF))
                R |= QRect(X, Y, 1, 1);
    return R;
}

TEST(OrbelMarkup, BoldRunThenPlainRunOnOneLine)
{
    const QImage Got = Render("<b>Total:</b> 12");
    // The same two runs drawn by hand, one after the other.
    QImage Want(200, 30, QImage::Format_ARGB32);
    Want.fill(Qt::white);
    {
        QPainter P(&Want);
        QFont Bold = TestFont();
        Bold.setBold(true);
        P.setFont(Bold);
        P.setPen(Qt::black);
        P.drawText(QRect(0, 0, 200, 30), Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, "Total:");
        // The plain run starts where the bold one ends, so the advance is taken from the bold
        // font; the plain one would misplace it.
        const int X = QFontMetrics(Bold).horizontalAdvance("Total:");
        P.setFont(TestFont());
        P.drawText(QRect(X, 0, 200 - X, 30), Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, " 12");
    }
    EXPECT_EQ(Got, Want);
    // Bold must make a visible difference, or the equality above would prove little.
    EXPECT_NE(Got, Render("Total: 12"));
}

TEST(OrbelMarkup, ColoursOfTextAndBackground)
{
    // Antialiased glyphs: look for a pixel close to the colour.
    auto Has = [](const QImage &Img, QColor C) {
        for (int Y = 0; Y < Img.height(); ++Y)
            for (int X = 0; X < Img.width(); ++X) {
                const QColor P = Img.pixelColor(X, Y);
                if (std::abs(P.red() - C.red()) + std::abs(P.green() - C.green()) + std::abs(P.blue() - C.blue()) < 90)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(Has(Render("<bgcolor=#ffff00>x"), QColor(255, 255, 0)));
    EXPECT_FALSE(Has(Render("<bgcolor=red>x"), QColor(255, 0, 0))); // names are not read for bgcolor
    // A text colour can be a web name, a hex value or a cl name.
    EXPECT_TRUE(Has(Render("<color=red>HH</color> ok"), QColor(255, 0, 0)));
    EXPECT_TRUE(Has(Render("<color=#00ff00>HH"), QColor(0, 255, 0)));
    EXPECT_TRUE(Has(Render("<color=clred>HH"), QColor(255, 0, 0)));
    EXPECT_FALSE(Has(Render("HH"), QColor(255, 0, 0)));
    // The colour ends with its closing tag.
    const QImage Closed = Render("<color=red>H</color>" + QString(20, 'W'));
    // From column 60 on there is only the run of W, well past the red H. Finding black there shows
    // that the cut-out is not blank.
    EXPECT_FALSE(Has(Closed.copy(60, 0, 140, 30), QColor(255, 0, 0)));
    EXPECT_TRUE(Has(Closed.copy(60, 0, 140, 30), QColor(0, 0, 0)));
}

TEST(OrbelMarkup, UnreadableValuesAreIgnoredWhilePainting)
{
    const QImage Plain = Render("x");
    // ParseHexColor throws on a short value such as #12. Painting must let no exception out and
    // draw as if the tag were absent.
    for (const char *Bad : {"<color=#12>x", "<color=clNoSuch>x", "<bgcolor=#zzzzzz>x", "<bgcolor=clNoSuch>x",
                            "<color=nosuchcolour>x", "<size=abc>x", "<size=-4>x", "<size=>x"})
        EXPECT_EQ(Render(QString::fromUtf8(Bad)), Plain) << Bad;
}

TEST(OrbelMarkup, AlignmentTags)
{
    const QRect Top = InkBounds(Render("x", 0, 200, 60));
    const QRect Bottom = InkBounds(Render("<valign=bottom>x", 0, 200, 60));
    // Flags of 0 put the text at the top of 60 rows, so a bottom-aligned line must sit far lower.
    EXPECT_GT(Bottom.top(), Top.top() + 20);
    // The closing tag gives back the alignment that the flags asked for.
    EXPECT_EQ(InkBounds(Render("<valign=bottom></valign>x", 0, 200, 60)), Top);
    const QRect Right = InkBounds(Render("<align=right>x"));
    EXPECT_GT(Right.left(), 180);
    // 0x26 differs from the default flags in one bit, and must put the text where the tag does.
    EXPECT_EQ(InkBounds(Render("x", 0x26)), Right);
}

TEST(OrbelMarkup, TextThatIsNoMarkup)
{
    struct Case
    {
        const char *Markup, *Shown;
    };
    // An empty or unknown tag stays as text, whereas br is consumed without breaking the line.
    // Entities are decoded in text that precedes a tag, which is why the third case ends in an
    // empty bold pair.
    const Case Cases[] = {
        {"a < b", "a < b"},
        {"x<>y", "x<>y"},
        {"Salt &amp; Pepper<b></b>", "Salt & Pepper"},
        {"<b>Salt &amp; Pepper", "Salt &amp; Pepper"}, // no entities after the last tag
        {"a<br>b", "ab"},
        {"a<zz>b", "a<zz>b"},
    };
    for (const Case &C : Cases) {
        // Unlike the default, these flags switch mnemonics off, so an ampersand in the text is
        // drawn as itself.
        const QImage Got = Render(QString::fromUtf8(C.Markup), 0x824);
        QImage Want(200, 30, QImage::Format_ARGB32);
        Want.fill(Qt::white);
        {
            QPainter P(&Want);
            QFont F = TestFont();
            // Only a bold tag at the start affects the whole text; the pair at the end of the
            // third case encloses nothing.
            F.setBold(QByteArray(C.Markup).startsWith("<b>"));
            P.setFont(F);
            P.setPen(Qt::black);
            P.drawText(QRect(0, 0, 200, 30), Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(C.Shown));
        }
        // Runs drawn one by one may lose a pixel of kerning.
        const QRect G = InkBounds(Got), W = InkBounds(Want);
        EXPECT_EQ(G.left(), W.left()) << C.Markup;
        EXPECT_EQ(G.top(), W.top()) << C.Markup;
        EXPECT_NEAR(G.right(), W.right(), 2) << C.Markup;
    }
}

TEST(OrbelMarkup, CanvasKeepsWhatTheLastTagsLeft)
{
    QImage Img(50, 20, QImage::Format_ARGB32);
    QPainter P(&Img);
    P.setFont(TestFont());
    P.setPen(Qt::black);
    // One tag may carry several settings. It is not closed, so its font stays on the painter after
    // the call.
    DrawMarkupText(&P, QRect(0, 0, 50, 20), "<font=arial size=14 b>x", 0);
    EXPECT_TRUE(P.font().bold());
    // The test font is set in pixels, for which Qt reports a point size of -1, so 14 can only come
    // from the tag.
    EXPECT_EQ(P.font().pointSize(), 14);
    EXPECT_EQ(P.font().family(), "arial");
    // Without a painter the call has to return without drawing.
    DrawMarkupText(nullptr, QRect(), "x", 0);
}

} // namespace
