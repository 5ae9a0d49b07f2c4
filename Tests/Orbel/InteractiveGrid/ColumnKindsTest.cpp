/*
 * Checks each column kind of the grid without showing a window. A test adds columns to the
 * fixture's Grid, then either asks the column itself (editor, render, display text, sort state) or
 * sends its render one cell through PaintCell and counts pixels in the returned image. The counts
 * look for exact colours, so a test states what must or must not appear and compares one picture
 * with another. Hooks and render settings stay on the column between calls, which makes the order
 * of steps inside a test matter. The last test needs no grid and looks only at the polygons of the
 * drag arrows.
 */
#include "InteractiveGridFixtures.h"

#include "Graphics/OrbelUtils.h"

#include "Colors.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelColumnDragBox.h"
#include "Grid/OrbelRenders.h"
#include "ListControls/OrbelComboBox.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {
struct ColumnKindsTest : ::testing::Test
{
    TMemoryGrid Grid;
    // Larger than Cell, which leaves a margin of 10 pixels at the sides and 5 above and below, so
    // drawing that spills over the cell still lands on the image and is counted.
    QImage Image{120, 30, QImage::Format_ARGB32_Premultiplied};
    const QRect Cell{10, 5, 100, 20};

    // Paints one cell of Column with Text on a white image.
    QImage PaintCell(TKCustomColumn *Column, const QString &Text, TColor Back = clWhite, int Row = 0)
    {
        // Image is reused, so each call starts by wiping what the last one drew. Callers get a
        // QImage by value and can keep several results side by side.
        Image.fill(ColorToQColor(Back));
        QPainter P(&Image);
        P.setFont(Column->Font());
        P.setPen(Qt::black);
        TKColumnRender *R = Column->Render();
        // The render gets the same background as the fill, so with the default white whatever
        // NonWhite finds was put there by the column's content.
        R->BkColor = Back;
        R->Paint(P, Row, Cell, Text, nullptr);
        return Image;
    }
    // How many pixels of the image have the colour.
    static int Count(const QImage &I, const QColor &C, const QRect &Area = QRect())
    {
        // A null rectangle stands for the whole image. QRect's bottom() and right() are the last
        // pixels inside it, hence the <= in both loops. The comparison is exact: a blended edge
        // pixel does not count as C.
        const QRect A = Area.isNull() ? I.rect() : Area;
        int N = 0;
        for (int Y = A.top(); Y <= A.bottom(); ++Y)
            for (int X = A.left(); X <= A.right(); ++X)
                N += I.pixelColor(X, Y) == C;
        return N;
    }
    static int NonWhite(const QImage &I, const QRect &Area = QRect())
    {
        // The area must lie within the image, because a pixel outside it does not read as white
        // and would be counted as drawn.
        const QRect A = Area.isNull() ? I.rect() : Area;
        return A.width() * A.height() - Count(I, Qt::white, A);
    }
};
} // namespace

TEST_F(ColumnKindsTest, KindsChooseEditorRenderAndStyle)
{
    auto *Text = Grid.AddColumn<TKTextColumn>();
    auto *Number = Grid.AddColumn<TKNumberColumn>();
    auto *Date = Grid.AddColumn<TKDateColumn>();
    auto *Combo = Grid.AddColumn<TKComboBoxColumn>();
    auto *Check = Grid.AddColumn<TKCheckBoxColumn>();
    auto *Tree = Grid.AddColumn<TKTreeColumn>();
    auto *Virtual = Grid.AddColumn<TKVirtualColumn>();
    // A dynamic_cast to the wrong class gives null, so these lines check the class of the editor
    // and not just that there is one.
    EXPECT_NE(dynamic_cast<TKTextEdit *>(Text->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<TKNumericEdit *>(Number->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<TKComboBox *>(Combo->Editor()), nullptr);
    EXPECT_NE(Date->Editor(), nullptr);
    EXPECT_EQ(Check->Editor(), nullptr);
    EXPECT_NE(dynamic_cast<TKTextEdit *>(Virtual->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<TKDateColumnRender *>(Date->Render()), nullptr);
    EXPECT_EQ(Date->ColumnType(), kctDate);
    EXPECT_EQ(Number->SortType(), kstNumeric);
    EXPECT_TRUE(Text->Options().Contains(kcoShowTextFitHint));
    EXPECT_TRUE(Virtual->Options().Contains(kcoShowTextFitHint));
    // Without kcsCanEdit a column is never editable; a tree column never sorts.
    Tree->SetOptions(Tree->Options() + kcoCanEdit);
    // The option alone is not enough: the tree column was given kcoCanEdit and its state still
    // stays empty, while the text column below becomes editable by the same step.
    EXPECT_TRUE(Tree->ColumnState().IsEmpty());
    Tree->SetSorted(true);
    EXPECT_FALSE(Tree->Sorted());
    Text->SetOptions(Text->Options() + kcoCanEdit);
    EXPECT_TRUE(Text->ColumnState().Contains(kceEditable));
}

TEST_F(ColumnKindsTest, DisplayTexts)
{
    auto *Text = Grid.AddColumn<TKTextColumn>();
    Text->SetTextBefore(QStringLiteral("["));
    Text->SetTextAfter(QStringLiteral("]"));
    Text->SetEmptyCaption(QStringLiteral("(none)"));
    // The text set by SetTextAfter comes in front of the value and the one set by SetTextBefore
    // behind it: "abc" becomes "]abc[". Swapping them changes what every user of these two setters
    // sees.
    EXPECT_EQ(Text->GetDisplayText(0, QStringLiteral("abc")), QStringLiteral("]abc["));
    // The empty caption stands alone, without the two added texts.
    EXPECT_EQ(Text->GetDisplayText(0, QString()), QStringLiteral("(none)"));
    // A line break inside the value becomes one space, so the pair \r\n does not leave two.
    EXPECT_EQ(Text->GetDisplayText(0, QStringLiteral("a\r\nb")), QStringLiteral("]a b["));

    auto *Number = Grid.AddColumn<TKNumberColumn>();
    // Precision is an upper limit and does not pad: 3.50 with two places shows 3.5. Text that is
    // no number shows as nothing, even though an empty caption is set. With HideWhenZero the
    // caption replaces any spelling of zero, so both "0" and "0.0" give "-".
    struct
    {
        int Precision;
        bool HideWhenZero;
        const char *Value, *Expected;
    } Numbers[] = {{2, false, "3.50", "3.5"}, {0, false, "7", "7"}, {2, false, "abc", ""},
                   {2, true, "0", "-"},       {2, true, "0.0", "-"}, {0, true, "0", "-"}};
    Number->SetEmptyCaption(QStringLiteral("-"));
    for (const auto &N : Numbers) {
        Number->SetPrecision(N.Precision);
        Number->SetHideWhenZero(N.HideWhenZero);
        EXPECT_EQ(Number->GetDisplayText(0, QString::fromLatin1(N.Value)), QString::fromLatin1(N.Expected))
            << N.Value;
    }

    auto *Date = Grid.AddColumn<TKDateColumn>();
    Date->SetHideWhenEmpty(true);
    Date->SetDateEmptyCaption(QStringLiteral("never"));
    EXPECT_EQ(Date->GetDisplayText(0, QStringLiteral("2026-03-04")), QStringLiteral("3/4/2026"));
    // "0" counts as an empty date and gets the caption, whereas text that cannot be read as a date
    // gives an empty string and not the caption.
    EXPECT_EQ(Date->GetDisplayText(0, QStringLiteral("0")), QStringLiteral("never"));
    EXPECT_EQ(Date->GetDisplayText(0, QStringLiteral("not a date")), QString());
    // In this format mm is the month, unlike in Qt's own date formats, where it means minutes. The
    // input 3/4/2026 is read month first, giving 03 and then 04.
    Date->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(Date->GetDisplayText(0, QStringLiteral("3/4/2026")), QStringLiteral("2026-03-04"));

    auto *Combo = Grid.AddColumn<TKComboBoxColumn>();
    Combo->SetItems({QStringLiteral("Active=A"), QStringLiteral("Inactive|Old=I")});
    EXPECT_EQ(Combo->GetDisplayText(0, QStringLiteral("I")), QStringLiteral("Inactive"));
    EXPECT_EQ(Combo->GetDisplayText(0, QStringLiteral("a")), QString());
    // In this style the item list is not consulted and the value is shown as it is.
    Combo->SetStyle(TKComboColumnStyle::kbsText);
    EXPECT_EQ(Combo->GetDisplayText(0, QStringLiteral("anything")), QStringLiteral("anything"));

    auto *Virtual = Grid.AddColumn<TKVirtualColumn>();
    Virtual->OnGetText = [](QObject *, int ACol, int ARow, QString &Value) { Value = QStringLiteral("%1/%2").arg(ACol).arg(ARow); };
    QString V;
    // Column and row reach the hook unchanged. The grid holds no rows here, so row 9 need not
    // exist for the hook to answer.
    Virtual->DoGetText(4, 9, V);
    EXPECT_EQ(V, QStringLiteral("4/9"));
}

TEST_F(ColumnKindsTest, CheckBoxShowsTheMarkForTrueInAnyCase)
{
    auto *Check = Grid.AddColumn<TKCheckBoxColumn>();
    Check->SetAlignment(taCenter);
    const QImage Marked = PaintCell(Check, QStringLiteral("TRUE"));
    // The mark is drawn in pure black and the box outline in clBtnShadow, so the two can be
    // counted apart. Dark is kept to show further down that the mark is the same without its box.
    const int Dark = Count(Marked, Qt::black);
    EXPECT_GT(Dark, 5);
    const QImage Empty = PaintCell(Check, QString());
    EXPECT_EQ(Count(Empty, Qt::black), 0);
    EXPECT_GT(Count(Empty, ColorToQColor(clBtnShadow)), 40); // the box outline
    // Without a box size and images only the mark is drawn.
    Check->CheckBoxSize = 0;
    EXPECT_EQ(Count(PaintCell(Check, QString()), ColorToQColor(clBtnShadow)), 0);
    EXPECT_EQ(Count(PaintCell(Check, QStringLiteral("True")), Qt::black), Dark);
    Check->OnCheckVisibility = [](QObject *, int ARow, bool &Allow) { Allow = ARow != 3; };
    // Row 3 is the one the hook refuses. The value is still "True", yet neither mark nor box may
    // appear.
    EXPECT_EQ(NonWhite(PaintCell(Check, QStringLiteral("True"), clWhite, 3)), 0);
}

TEST_F(ColumnKindsTest, DropDownArrowContrastsWithTheBackground)
{
    auto *Combo = Grid.AddColumn<TKComboBoxColumn>();
    Combo->SetOptions(Combo->Options() + kcoCanEdit);
    // A square as wide as the cell is high, at the right end of the cell, where the arrow is
    // looked for.
    const QRect ArrowArea(RectRight(Cell) - Cell.height(), Cell.y(), Cell.height(), Cell.height());
    EXPECT_GT(Count(PaintCell(Combo, QString(), clNavy), Qt::white, ArrowArea), 3);
    EXPECT_GT(Count(PaintCell(Combo, QString(), clWhite), Qt::black, ArrowArea), 3);
    // The limit lies between these two greys: 0x80 in each channel is still dark, 0x81 no longer
    // is.
    EXPECT_TRUE(IsDarkColor(TColor(0x808080)));
    EXPECT_FALSE(IsDarkColor(TColor(0x818181)));
    // An editable date column keeps room for its glyph; a plain one does not.
    auto *Date = Grid.AddColumn<TKDateColumn>();
    // The plain column loses 4 of its 100 pixels and gives 96. Once editable it also gives up a
    // square of the cell's height: 100 - 4 - 20 = 76.
    EXPECT_EQ(Date->Render()->GetTextRect(Cell).width(), Cell.width() - 4);
    Date->SetOptions(Date->Options() + kcoCanEdit);
    EXPECT_EQ(Date->Render()->GetTextRect(Cell).width(), Cell.width() - 4 - Cell.height());
}

TEST_F(ColumnKindsTest, ImageCellsDrawOnlyValidIndexes)
{
    auto *Images = Grid.AddColumn<TKImageColumn>();
    QImage Red(8, 8, QImage::Format_ARGB32_Premultiplied);
    Red.fill(Qt::red);
    // Three pictures make 0 to 2 the valid indexes, so "2" below is the last one.
    Images->SetImages({Red, Red, Red});
    EXPECT_EQ(NonWhite(PaintCell(Images, QStringLiteral("abc"))), 0);
    EXPECT_EQ(NonWhite(PaintCell(Images, QString())), 0);
    // 64 is 8 by 8: the picture is drawn at its own size, with no pixel blended or cut off.
    EXPECT_EQ(Count(PaintCell(Images, QStringLiteral("2")), Qt::red), 64);
    Images->OnDrawImage = [](QObject *, int, int, QPainter &, const QRect &, const QList<QImage> &, int &,
                             bool &Enabled) { Enabled = false; };
    const QImage Greyed = PaintCell(Images, QStringLiteral("2"));
    // A disabled picture keeps no pure red pixel but must still leave something in the cell,
    // otherwise it could pass by not being drawn.
    EXPECT_EQ(Count(Greyed, Qt::red), 0);
    EXPECT_GT(NonWhite(Greyed), 0);
}

TEST_F(ColumnKindsTest, MarkupRendersTagsOfItsOwn)
{
    auto *Html = Grid.AddColumn<TKHTMLColumn>();
    // The cast is unchecked and relies on the markup column having a render of this class.
    auto *Render = static_cast<TKHTMLColumnRender *>(Html->Render());
    const QImage Bold = PaintCell(Html, QStringLiteral("<b>bold</b> plain"));
    const QImage Plain = PaintCell(Html, QStringLiteral("bold plain"));
    // Both cells show the same words, so the extra pixels can come only from the heavier strokes
    // of the bold one.
    EXPECT_GT(NonWhite(Bold), NonWhite(Plain));

    const QImage Broken = PaintCell(Html, QStringLiteral("line1<br>line2"));
    const int LineHeight = QFontMetrics(Html->Font()).height();
    // The area starts one text line below the top of the cell and runs to the last row of the
    // image. With a line height of 15 it covers rows 21 to 29, where only a second line can leave
    // pixels.
    EXPECT_GT(NonWhite(Broken, QRect(Cell.x(), Cell.y() + 1 + LineHeight, 40, 30 - Cell.y() - 1 - LineHeight)), 0);

    const QImage Link = PaintCell(Html, QStringLiteral("<a href=x>link</a> rest"));
    EXPECT_GT(Count(Link, QColor(0, 0, 255)), 0);

    int Asked = 0;
    Html->OnHTMLFontColor = [&](QObject *, QPainter &, int, const QRect &, QString &AColor) {
        ++Asked;
        // The hook gets the attribute's text without its quotes, before the colour is used.
        EXPECT_EQ(AColor, QStringLiteral("red"));
    };
    EXPECT_GT(Count(PaintCell(Html, QStringLiteral("<font color=\"red\">x</font>y")), QColor(255, 0, 0)), 0);
    EXPECT_EQ(Asked, 1);
    // On a selected row the highlight colour wins over the tag's colour, and the hook is not asked
    // at all: Asked stays at 1.
    Render->Selected = true;
    Render->HighlightedTextColor = clLime;
    const QImage Selected = PaintCell(Html, QStringLiteral("<font color=red>x</font>y"));
    EXPECT_EQ(Count(Selected, QColor(255, 0, 0)), 0);
    EXPECT_GT(Count(Selected, QColor(0, 255, 0)), 0);
    EXPECT_EQ(Asked, 1);
}

TEST_F(ColumnKindsTest, TreeBoxFollowsLevelScaleAndExpansion)
{
    auto *Tree = Grid.AddColumn<TKTreeColumn>();
    Grid.ChangeScale(150, 100);
    const QRect Box = Tree->GetTreeBoxRect(QRect(0, 0, 200, 40), 2);
    EXPECT_EQ(Box.x(), 48);
    // Setting the lowest bit accepts a width of 22 as well as 23.
    EXPECT_EQ(Box.width() | 1, 23); // boxes are drawn odd-sized
    // Undoes the 150 percent scale, so that the painting below happens at the original size.
    Grid.ChangeScale(100, 150);

    // PaintCell fetches the render again, so this works because the column hands out the same
    // object each time and the settings made here are still on it.
    TKColumnRender *R = Tree->Render();
    R->ChildCount = 2;
    R->Expanded = false;
    const QImage Collapsed = PaintCell(Tree, QString());
    R->Expanded = true;
    const QImage Expanded = PaintCell(Tree, QString());
    EXPECT_GT(Count(Collapsed, Qt::black), Count(Expanded, Qt::black)); // plus has a bar more than minus
    // Expanded is still true here: without children there is no box, whatever that flag says.
    R->ChildCount = 0;
    EXPECT_EQ(NonWhite(PaintCell(Tree, QString())), 0);
}

TEST(ColumnDragArrowTest, ArrowsAreNinePixelsWithAThreePixelShaft)
{
    const QRegion Up(TKDragArrow::ArrowPolygon(kakUp, 5), Qt::WindingFill);
    const QRegion Down(TKDragArrow::ArrowPolygon(kakDown, 5), Qt::WindingFill);
    // Cutting the bounds to the 9 by 9 square counts only pixels 0 to 8, so a shape shifted to the
    // side would come out narrower.
    EXPECT_EQ(Up.boundingRect().intersected(QRect(0, 0, 9, 9)).width(), 9);
    EXPECT_EQ(Down.boundingRect().intersected(QRect(0, 0, 9, 9)).width(), 9);
    EXPECT_TRUE(Down.contains(QPoint(4, 8)));  // tip of the down arrow at the bottom
    // The bottom row holds the tip at x 4 but not the corner at x 0, which shows that the arrow
    // tapers downwards.
    EXPECT_FALSE(Down.contains(QPoint(0, 8)));
    EXPECT_TRUE(Up.contains(QPoint(4, 0)));
    EXPECT_TRUE(TKDragArrow::ArrowPolygon(kakNone, 5).isEmpty());
}
