// The task dialog's markup renderer: sizes, line breaking, plain text and
// link hit-testing, measured against the fonts the renderer is given.
#include "TaskDialog/OrbelTaskDialogMarkup.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Both the renderer and the expected values take their metrics from this font, so the comparisons
// hold even if the font system substitutes another family. EntitiesAndStyles states the 9 points
// again for its bold width, so a change of size here must be made there too.
QFont BaseFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(9);
    return f;
}

// The painter is null, so the flags rule out painting and colours and only the result is filled
// in. The default width of 400 keeps the short samples on one line; wrapping tests pass their own.
TKRichMarkupResult Measure(const QString &Text, int Width = 400)
{
    TKRichMarkupParams p;
    p.Font = BaseFont();
    p.MeasureOnly = true;
    p.NoPainting = true;
    p.NoColors = true;
    TKRichMarkupResult r;
    DrawRichMarkup(nullptr, Text, QRect(0, 0, Width, 100), p, r);
    return r;
}

// Unlike Measure this leaves MeasureOnly unset and hands in a point. The rectangle starts at (0,
// 0), so the point is also an offset from the top left corner of the text area.
TKRichMarkupResult HitTest(const QString &Text, const QPoint &Point, int Width = 400)
{
    TKRichMarkupParams p;
    p.Font = BaseFont();
    p.NoPainting = true;
    p.NoColors = true;
    p.Point = Point;
    TKRichMarkupResult r;
    DrawRichMarkup(nullptr, Text, QRect(0, 0, Width, 200), p, r);
    return r;
}

// Line spacing includes the leading between lines, so n lines of one font are expected to be n
// times this value high.
int LineHeight(const QFont &F)
{
    return QFontMetrics(F).lineSpacing();
}

QFont Sized(int Points, bool Bold = false)
{
    QFont f = BaseFont();
    f.setPointSize(Points);
    f.setBold(Bold);
    return f;
}

} // namespace

TEST(TaskDialogMarkup, FontSizesFollowTheSizeTable)
{
    // Sizes 1, 3 and 5 go through a table to 8, 12 and 16 points, while 20 is taken as the point
    // size itself.
    struct Case
    {
        const char *Size;
        int Points;
    } cases[] = {{"1", 8}, {"3", 12}, {"5", 16}, {"20", 20}};
    for (const Case &c : cases) {
        const QString text = QStringLiteral("<FONT SIZE=\"%1\">Xg</FONT>").arg(QLatin1String(c.Size));
        const TKRichMarkupResult r = Measure(text);
        // The base font sets a minimum line height: size 1 gives 8 points, smaller than the 9 of
        // the base font, so there the base font decides.
        EXPECT_EQ(r.Height, qMax(LineHeight(Sized(c.Points)), LineHeight(BaseFont()))) << c.Size;
        // A reported width is the text's advance plus 2 pixels. The hit tests below count from x =
        // 1, so one of the two lies left of the text.
        EXPECT_EQ(r.Width, QFontMetrics(Sized(c.Points)).horizontalAdvance(QStringLiteral("Xg")) + 2) << c.Size;
    }
}

TEST(TaskDialogMarkup, LineBreakTagEndsTheLineAndAddsACarriageReturn)
{
    const int h = LineHeight(BaseFont());
    for (const QString &text : {QStringLiteral("one<BR>two"), QStringLiteral("one<br>two"), QStringLiteral("one\rtwo")}) {
        const TKRichMarkupResult r = Measure(text);
        EXPECT_EQ(r.PlainText, QStringLiteral("one\rtwo")) << text.toStdString();
        EXPECT_EQ(r.Height, 2 * h) << text.toStdString();
    }
    // Line feeds alone are dropped: callers turn them into tags first.
    EXPECT_EQ(Measure(QStringLiteral("one\ntwo")).Height, h);
}

TEST(TaskDialogMarkup, WrapsAtSpacesAndKeepsAnOverlongWordAloneOnItsLine)
{
    const QFontMetrics fm(BaseFont());
    const int h = fm.lineSpacing();
    const QString longWord = QStringLiteral("Supercalifragilistic");
    // Half the long word's width cannot hold the word, so it has to overflow a line of its own:
    // "a", the word and "b" make three lines.
    const int narrow = fm.horizontalAdvance(longWord) / 2;
    const TKRichMarkupResult r = Measure(QStringLiteral("a ") + longWord + QStringLiteral(" b"), narrow);
    EXPECT_EQ(r.Height, 3 * h);
    // The result reports the widest line as it is, even where that exceeds the width asked for.
    EXPECT_EQ(r.Width, fm.horizontalAdvance(longWord) + 2);

    // Words that fit share a line; the trailing space does not count.
    const int wide = fm.horizontalAdvance(QStringLiteral("alpha beta")) + 2;
    // The width is exact for "alpha beta", so "gamma" moves to the second line and the first line
    // decides the reported width.
    EXPECT_EQ(Measure(QStringLiteral("alpha beta gamma"), wide).Height, 2 * h);
    EXPECT_EQ(Measure(QStringLiteral("alpha beta gamma"), wide).Width, fm.horizontalAdvance(QStringLiteral("alpha beta")) + 2);
    // A word split by tags is not broken between its parts.
    EXPECT_EQ(Measure(QStringLiteral("ab<b>cd</b>ef"), 5).Height, h);
}

TEST(TaskDialogMarkup, MalformedTagsEndTheText)
{
    // Everything from the unclosed "<" on is lost, while the text before it stays, including its
    // trailing space.
    EXPECT_EQ(Measure(QStringLiteral("abc <b def")).PlainText, QStringLiteral("abc "));
    EXPECT_EQ(Measure(QStringLiteral("abc <")).PlainText, QStringLiteral("abc "));
    EXPECT_EQ(Measure(QStringLiteral("abc <b")).PlainText, QStringLiteral("abc "));
    // Empty text still takes the height of one line.
    EXPECT_EQ(Measure(QString()).Height, LineHeight(BaseFont()));
}

TEST(TaskDialogMarkup, EntitiesAndStyles)
{
    const QFontMetrics fm(BaseFont());
    // The ampersand entity draws one ampersand.
    EXPECT_EQ(Measure(QStringLiteral("R&amp;D")).Width, fm.horizontalAdvance(QStringLiteral("R&D")) + 2);
    // Decoded brackets are not read again as markup: the "b" between them stays text instead of
    // starting bold.
    EXPECT_EQ(Measure(QStringLiteral("a&lt;b&gt;c&nbsp;d")).PlainText, QStringLiteral("a<b>c d"));
    EXPECT_EQ(Measure(QStringLiteral("say &quot;hi&quot;")).PlainText, QStringLiteral("say \"hi\""));
    // Bold in either case, and only up to its closing tag.
    const int expected = QFontMetrics(Sized(9, true)).horizontalAdvance(QStringLiteral("W")) + fm.horizontalAdvance(QStringLiteral("W")) + 2;
    EXPECT_EQ(Measure(QStringLiteral("<b>W</B>W")).Width, expected);
    EXPECT_EQ(Measure(QStringLiteral("<B>W</b>W")).Width, expected);
    // Hidden text is measured as nothing but stays in the plain text.
    const TKRichMarkupResult hidden = Measure(QStringLiteral("a<Z>secret</Z>b"));
    EXPECT_EQ(hidden.PlainText, QStringLiteral("asecretb"));
    EXPECT_EQ(hidden.Width, fm.horizontalAdvance(QStringLiteral("ab")) + 2);
}

TEST(TaskDialogMarkup, HitTestingFindsTheLinkUnderThePoint)
{
    const QFontMetrics fm(BaseFont());
    const QString text = QStringLiteral("See <a href=\"https://example.org/Case?Q=1\">here</a> or <A HREF=\"second\">there</A>");
    const int y = fm.lineSpacing() / 2;
    // The 1 is the left margin, and 3 more pixels put the point inside the first letter of the
    // link rather than on its edge.
    const int hereX = 1 + fm.horizontalAdvance(QStringLiteral("See ")) + 3;
    TKRichMarkupResult r = HitTest(text, QPoint(hereX, y));
    EXPECT_TRUE(r.Hit);
    EXPECT_EQ(r.Anchor, QStringLiteral("https://example.org/Case?Q=1")); // the target keeps its case
    // Links are numbered from 0 in text order, and the count covers the whole text, not just the
    // links up to the one hit.
    EXPECT_EQ(r.LinkIndex, 0);
    EXPECT_EQ(r.LinkCount, 2);
    EXPECT_TRUE(r.LinkRect.contains(QPoint(hereX, y)));

    // The offset is measured on the visible text alone, since tags take no width.
    const int thereX = 1 + fm.horizontalAdvance(QStringLiteral("See here or ")) + 3;
    r = HitTest(text, QPoint(thereX, y));
    EXPECT_TRUE(r.Hit);
    EXPECT_EQ(r.Anchor, QStringLiteral("second"));
    EXPECT_EQ(r.LinkIndex, 1);

    // Plain text and the space between lines are not links.
    EXPECT_FALSE(HitTest(text, QPoint(3, y)).Hit);
    EXPECT_FALSE(HitTest(text, QPoint(hereX, fm.lineSpacing() * 3)).Hit);
}

TEST(TaskDialogMarkup, LinkOnASecondLineIsHitThere)
{
    const QFontMetrics fm(BaseFont());
    const QString text = QStringLiteral("first line<br>go <a href=\"x://y\">there</a>");
    // One and a half line spacings down is the middle of the second line, and x counts from that
    // line's own start, so "first line" plays no part in it.
    const QPoint p(1 + fm.horizontalAdvance(QStringLiteral("go ")) + 2, fm.lineSpacing() + fm.lineSpacing() / 2);
    const TKRichMarkupResult r = HitTest(text, p);
    EXPECT_TRUE(r.Hit);
    EXPECT_EQ(r.Anchor, QStringLiteral("x://y"));
}

TEST(TaskDialogMarkup, PaintingStopsAtTheBottomButMeasuringCountsEverything)
{
    const int h = LineHeight(BaseFont());
    const QString text = QStringLiteral("1<br>2<br>3<br>4<br>5");
    QImage img(200, 2 * h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    // The painter is declared after the image, so it is destroyed first and never outlives the
    // device it paints on.
    QPainter p(&img);
    TKRichMarkupParams params;
    params.Font = BaseFont();
    TKRichMarkupResult painted;
    DrawRichMarkup(&p, text, img.rect(), params, painted);
    // Painting into room for two lines has to report less than all five; the exact line where it
    // stops is left open.
    EXPECT_LT(painted.Height, 5 * h);
    EXPECT_EQ(Measure(text).Height, 5 * h);
}

TEST(TaskDialogMarkup, PaintedLinksAreBlue)
{
    QImage img(300, 40, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TKRichMarkupParams params;
    // Large bold letters have wide solid strokes, so full-colour pixels outnumber the blended ones
    // at the edges.
    params.Font = Sized(14, true);
    TKRichMarkupResult r;
    DrawRichMarkup(&p, QStringLiteral("<a href=\"u\">MMMM</a>"), img.rect(), params, r);
    // Painting is ended before the pixels are read back.
    p.end();
    int blue = 0, other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Pure blue (0, 0, 255) counts as blue, while an edge pixel halfway to white, about
            // (128, 128, 255), fails the red and green limits and counts as other.
            const QColor c = img.pixelColor(x, y);
            if (c == Qt::white)
                continue;
            (c.blue() > 128 && c.red() < 100 && c.green() < 100 ? blue : other)++;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(blue, other);
}

TEST(TaskDialogMarkup, ColourValues)
{
    EXPECT_EQ(HexRGBToColor(QStringLiteral("#FF0000")), clRed);
    EXPECT_EQ(HexRGBToColor(QStringLiteral("#0000FF")), clBlue);
    // A value too short to hold three colour parts gives black, as does an unknown name below, so
    // a caller cannot tell a failure from real black.
    EXPECT_EQ(HexRGBToColor(QStringLiteral("#12")), clBlack);
    // Names are matched without regard to case.
    EXPECT_EQ(ColorConstantByName(QStringLiteral("CLNAVY")), clNavy);
    EXPECT_EQ(ColorConstantByName(QStringLiteral("clBtnFace")), clBtnFace);
    EXPECT_EQ(ColorConstantByName(QStringLiteral("clNoSuchColour")), clBlack);
}
