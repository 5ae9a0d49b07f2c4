/*
 * Tests the grid as a whole: geometry, scroll bars, scaling, painting, row moves and cell editing.
 * The fixture shows a grid of three columns, each 100 wide, in a client area of 400 x 300, which
 * is the base of the numbers below. Painting is checked by drawing into an image and reading
 * pixels, or by counting the cells the grid prepares. Tests that need rows set them first, since
 * scroll range, current row and editing depend on the row count. Cells are named by column first,
 * then row.
 */
#include "GridFixtures.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {
// Counts the cells the grid prepares for painting.
class TCountingGrid : public TTestGrid
{
public:
    mutable int Prepared = 0;

protected:
    // Counts the call and passes it on unchanged, so the painted result stays that of the test
    // grid.
    bool PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState State) override
    {
        ++Prepared;
        return TTestGrid::PrepareCellCanvas(ACol, ARow, AData, AText, State);
    }
};

struct GridControlTest : ::testing::Test
{
    TCountingGrid Grid;
    void SetUp() override
    {
        Grid.SetOptions(Grid.Options() + kgoGrid);
        for (int I = 0; I < 3; ++I)
            Grid.Columns()->Add<TTestTextColumn>(QStringLiteral("C%1").arg(I))->SetWidth(100);
        Grid.resize(402, 302); // client area 400 x 300
        Grid.show();
        // The colours of the current row depend on the focus, so the tests start without it.
        Grid.clearFocus();
    }
    QImage Paint()
    {
        QImage Image(Grid.ClientWidth(), Grid.ClientHeight(), QImage::Format_ARGB32_Premultiplied);
        // A colour the grid does not use here, so a pixel that still has it was never painted.
        Image.fill(Qt::magenta);
        QPainter P(&Image);
        Grid.PaintTo(P, Image.rect());
        return Image;
    }
};
} // namespace

TEST_F(GridControlTest, RowPitchFollowsTheGridLines)
{
    Grid.SetRows(10);
    struct
    {
        TKApperanceOptions Appearance;
        TKGridLinesStyle Lines;
        int Pitch;
    } const Cases[] = {
        {{}, klsNormal, 24},
        {{kao3DGridLines}, klsNormal, 25},
        {{kao3DGridLines}, klsVerticalOnly, 23},
    };
    for (const auto &C : Cases) {
        Grid.SetAppearanceOptions(C.Appearance);
        Grid.SetGridLinesStyle(C.Lines);
        // The distance between two neighbours is the row height of 23 plus its line: 24 with a
        // normal line, 25 with a 3D one and 23 when there are no horizontal lines.
        EXPECT_EQ(Grid.GetRowTop(3) - Grid.GetRowTop(2), C.Pitch);
        EXPECT_EQ(Grid.GetRowTop(0), Grid.GetBodyRect().y() + Grid.GetGridSpace(klpTop));
    }
}

TEST_F(GridControlTest, BandsAndCellGeometry)
{
    Grid.SetOptions(Grid.Options() + kgoIndicator + kgoFooter + kgoInput);
    Grid.SetRows(5);
    const QRect Body = Grid.GetBodyRect();
    EXPECT_EQ(Body.x(), 12);
    // Header row, input row, the 6-pixel splitter below it and one more pixel: the body starts at
    // 53.
    EXPECT_EQ(Body.y(), 23 + 23 + 6 + 1);
    EXPECT_EQ(RectBottom(Body), 300 - (23 + 5 + 1));
    // The body ends with the last column, 12 + 3 * 100 = 312, and not at the client width of 400.
    EXPECT_EQ(RectRight(Body), 312);
    // The cell begins after the strip and one column, 12 + 100 = 112. Its height of 23 leaves out
    // the line that is part of the row pitch of 24.
    EXPECT_EQ(Grid.GetCellRect(1, 2), QRect(112, Body.y() + 2 * 24, 100, 23));
}

TEST_F(GridControlTest, HorizontalBarWorksInPixels)
{
    Grid.Columns()->GetItem(0)->SetWidth(300);
    // The columns are now 300 + 100 + 100 = 500 wide in a client area of 400, and the page size is
    // one more than that area, 401.
    EXPECT_EQ(Grid.HorzScrollBar()->Max(), 500);
    EXPECT_EQ(Grid.HorzScrollBar()->PageSize(), Grid.ClientWidth() + 1);
    Grid.HorzScrollBar()->SetPosition(40);
    EXPECT_EQ(Grid.GetCellRect(1, 0).x(), 300 - 40);
    // One auto-sized column is enough to take the sideways bar out of use, and its position must
    // return from 40 to 0 or the cells would stay shifted.
    Grid.Columns()->GetItem(2)->SetOptions(Grid.Columns()->GetItem(2)->Options() + kcoAutoSize);
    EXPECT_EQ(Grid.HorzScrollBar()->Max(), 0);
    EXPECT_EQ(Grid.HorzScrollBar()->Position(), 0);
}

// Widened until its columns fit, the grid drops its sideways bar, also when the
// width came while it was hidden (the resize waits for its first paint) or
// while an update held its bars back.
TEST_F(GridControlTest, HorizontalBarGoesWhenTheColumnsFitAfterAResize)
{
    enum { Shown, Hidden, Held };
    for (const int Way : {Shown, Hidden, Held}) {
        Grid.resize(402, 302);
        Grid.show();
        // 500 pixels of columns do not fit into 400, so each pass starts with a visible bar.
        Grid.Columns()->GetItem(0)->SetWidth(300);
        ASSERT_TRUE(Grid.horizontalScrollBar()->isVisibleTo(&Grid)) << Way;
        if (Way == Hidden)
            Grid.hide();
        if (Way == Held)
            Grid.BeginUpdate();
        // The new client width is 600, enough for the 500 pixels of columns.
        Grid.resize(602, 302);
        if (Way == Held)
            Grid.EndUpdate();
        // Renders the grid, which for the hidden one brings the paint its resize was waiting for.
        Grid.grab();
        EXPECT_EQ(Grid.HorzScrollBar()->Max(), 0) << Way;
        EXPECT_FALSE(Grid.horizontalScrollBar()->isVisibleTo(&Grid)) << Way;
        EXPECT_EQ(Grid.GetCellRect(1, 0).x(), 300) << Way;
        // Back to 100, so that widening to 300 in the next pass is a real change again.
        Grid.Columns()->GetItem(0)->SetWidth(100);
    }
}

TEST_F(GridControlTest, VerticalBarCountsShownRows)
{
    // Rows 1 to 3 are hidden; rows past the end of the list count as shown. The bar counts shown
    // rows from 0, so 97 of them give a maximum of 96.
    Grid.Hidden = {false, true, true, true};
    Grid.SetRows(100);
    TKScrollBar *Bar = Grid.VertScrollBar();
    EXPECT_EQ(Bar->Max(), 96); // 97 shown rows
    // Whole rows only: a row that is partly visible does not count towards the page.
    const int Page = Grid.GetBodyRect().height() / 24;
    EXPECT_EQ(Bar->PageSize(), Page);
    // One row less than a page, so a page step keeps one row of the old view.
    EXPECT_EQ(Bar->LargeChange(), Page - 1);
    Bar->SetPosition(2);
    // The bar's position is an index among shown rows, while FirstRow is the real row number.
    EXPECT_EQ(Grid.FirstRow(), 5); // rows 0, 4 and 5 are the first three shown
    Bar->SetPosition(1);
    EXPECT_EQ(Grid.FirstRow(), 4);
    Grid.ScrollToRow(60);
    // Scrolling down goes just far enough to make row 60 the last one in view.
    EXPECT_EQ(Grid.FirstRow() + Grid.GetVisibleCount() - 1, 60);
    // Fewer rows than fit: the bar goes and the first row returns to the top.
    Grid.SetRows(3);
    EXPECT_FALSE(Bar->Visible());
    EXPECT_EQ(Grid.FirstRow(), 0);
}

TEST_F(GridControlTest, ChangeScaleScalesSizesButNotTheIndicator)
{
    QList<int> Scaled;
    Grid.OnChangeScale = [&Scaled](QObject *, int M, int D) { Scaled << M << D; };
    Grid.ChangeScale(3, 2);
    // 23 * 3 / 2 is 34.5 and is rounded up to 35. The strip of 12 and the splitter of 6 keep their
    // size.
    EXPECT_EQ(Grid.HeaderSize(), 35);
    EXPECT_EQ(Grid.RowHeight(), 35);
    EXPECT_EQ(Grid.IndicatorSize(), 12);
    EXPECT_EQ(Grid.InputSplitterSize(), 6);
    EXPECT_EQ(Grid.Columns()->GetItem(1)->Width(), 150);
    // The left edges must be laid out again after scaling: column 1 starts where the widened
    // column 0 ends, at 150.
    EXPECT_EQ(Grid.Columns()->GetItem(1)->Left(), 150);
    EXPECT_FLOAT_EQ(Grid.ScaleFactor(), 1.5f);
    EXPECT_EQ(Scaled, (QList<int>{3, 2}));
}

TEST_F(GridControlTest, PaintingAsksOnlyForTheRowsInView)
{
    // A thousand times as many rows must not change the number of cells prepared.
    for (int Rows : {100, 100000}) {
        Grid.SetRows(Rows);
        Grid.Prepared = 0;
        Paint();
        const int Shown = Grid.GetBodyRect().height() / 24 + 1; // the last one partly
        EXPECT_EQ(Grid.Prepared, Shown * 3) << Rows;
    }
    Grid.VertScrollBar()->SetPosition(99990);
    Grid.Prepared = 0;
    Paint();
    // Rows 99,990 to 99,999 are the last ten, so with three columns at most 30 cells may be asked
    // for. The empty space below them must not ask for data.
    EXPECT_LE(Grid.Prepared, 10 * 3);
}

TEST_F(GridControlTest, PaintsCellsLinesAndTheEmptyArea)
{
    Grid.SetRows(2);
    Grid.SetGridLinesColor(clRed);
    Grid.Columns()->GetItem(0)->SetColor(clYellow);
    const QImage Image = Paint();
    const QRect Cell = Grid.GetCellRect(0, 0);
    const int Mid = Cell.y() + Cell.height() / 2;
    // One pixel inside the corner, clear of the grid lines.
    EXPECT_EQ(QColor(Image.pixel(Cell.x() + 1, Cell.y() + 1)), ColorToQColor(clYellow));
    // The vertical line takes the last pixel column inside the cell, while the horizontal one lies
    // just below the cell, at its bottom edge.
    EXPECT_EQ(QColor(Image.pixel(RectRight(Cell) - 1, Mid)), ColorToQColor(clRed));
    EXPECT_EQ(QColor(Image.pixel(Cell.x() + 5, RectBottom(Cell))), ColorToQColor(clRed));
    // Below the last row the column colour continues in empty cells.
    const QRect Empty = Grid.GetCellRect(0, 5);
    EXPECT_EQ(QColor(Image.pixel(Empty.x() + 1, Empty.y() + 1)), ColorToQColor(clYellow));
    // Nothing is left unpainted.
    for (int Y = 0; Y < Image.height(); Y += 7)
        for (int X = 0; X < Image.width(); X += 7)
            ASSERT_NE(QColor(Image.pixel(X, Y)), QColor(Qt::magenta)) << X << "," << Y;
}

TEST_F(GridControlTest, CurrentRowHighlightDependsOnFocusAndAppearance)
{
    Grid.SetRows(3);
    Grid.SetOptions(Grid.Options() + kgoSelectRow);
    Grid.SetCurrentRow(1);
    ASSERT_FALSE(Grid.Focused());
    EXPECT_FALSE(Grid.IsCellHighlighted(0, 1));
    // The default appearance hides the highlight while the grid has no focus. With the options
    // cleared it stays, in the inactive caption colours.
    Grid.SetAppearanceOptions({});
    EXPECT_TRUE(Grid.IsCellHighlighted(0, 1));
    EXPECT_EQ(Grid.GetActualCellColor(0, 1), clInactiveCaption);
    EXPECT_EQ(Grid.GetActualCellFontColor(0, 1), clInactiveCaptionText);
    EXPECT_EQ(Grid.GetCellState(0, 1), TKCellState{kcsHighlighted});
}

TEST_F(GridControlTest, SortedColumnCellsAreTinted)
{
    Grid.SetRows(2);
    // On a white column ksoDefault and ksoWhite both give plain white, so ksoDarker is the case
    // that shows a tint.
    Grid.Columns()->GetItem(1)->SetColor(clWhite);
    Grid.Columns()->GetItem(1)->SetSorted(true);
    struct
    {
        TKSortedStyle Style;
        TColor Expected;
    } const Cases[] = {{ksoDefault, clWhite}, {ksoDarker, BlendColors(clBlack, clWhite, 10)}, {ksoWhite, clWhite}};
    for (const auto &C : Cases) {
        Grid.SetSortedStyle(C.Style);
        const QImage Image = Paint();
        const QRect Cell = Grid.GetCellRect(1, 0);
        EXPECT_EQ(QColor(Image.pixel(Cell.x() + 1, Cell.y() + 1)), ColorToQColor(C.Expected)) << C.Style;
    }
}

TEST_F(GridControlTest, RowMovesFireTheirEvents)
{
    Grid.SetRows(3);
    QList<int> Changing, Selected;
    Grid.OnChangingRow = [&Changing](QObject *, TKShiftState, int, int &ToRow) { Changing << ToRow; };
    Grid.OnSelectCell = [&Selected](QObject *, int, int ARow) { Selected << ARow; };
    Grid.PriorRow({});
    // The event fires before the target is checked, so going up from row 0 reports -1. No cell is
    // selected then, and the current row stays 0.
    EXPECT_EQ(Changing, QList<int>{-1});
    Grid.NextRow({});
    Grid.NextRow({});
    Grid.NextRow({}); // already on the last row
    // On the last row NextRow returns before either event, unlike PriorRow on the first.
    EXPECT_EQ(Changing, (QList<int>{-1, 1, 2}));
    EXPECT_EQ(Selected, (QList<int>{1, 2}));
    EXPECT_EQ(Grid.CurrentRow(), 2);
}

TEST_F(GridControlTest, ColumnResizeShiftsTheColumnsToItsRight)
{
    QList<int> Resized;
    Grid.OnColumnResize = [&Resized](QObject *, int ACol) { Resized << ACol; };
    Grid.Columns()->GetItem(0)->SetWidth(120);
    EXPECT_EQ(Resized, QList<int>{0});
    // Column 1 moves from 100 to 120 by the 20 pixels column 0 gained.
    EXPECT_EQ(Grid.Columns()->GetItem(1)->Left(), 120);
}

TEST_F(GridControlTest, EditingWritesAcceptedValuesBack)
{
    Grid.SetRows(3);
    TKCustomColumn *C = Grid.Columns()->GetItem(1);
    // Editing is a choice of the column, so it has to be allowed before EditCell.
    C->SetOptions(C->Options() + kcoCanEdit);
    QStringList Log;
    Grid.OnEditAccept = [&Log](QObject *, int, int, QString &Value, bool &) { Log << "accept " + Value; };
    Grid.OnAfterEdit = [&Log](QObject *, int, int, const QString &Value) { Log << "after " + Value; };
    Grid.OnEditExit = [&Log](QObject *, int, int, const QString &Old, const QString &New, bool Accept) {
        Log << QStringLiteral("exit %1>%2 %3").arg(Old, New).arg(Accept);
    };
    Grid.SetCurrentColumn(1);
    Grid.EditCell(1, 0, true);
    ASSERT_NE(Grid.InplaceEdit(), nullptr);
    EXPECT_EQ(Grid.EditingCell(), QPoint(1, 0));
    EXPECT_EQ(Grid.InplaceEdit()->AsValue(), QStringLiteral("r0c1"));
    EXPECT_FALSE(Grid.ApplyEditing()); // unchanged: only the exit event
    Grid.InplaceEdit()->SetAsValue("new");
    // Applying writes the value but leaves the editor open; EndEditing below is what closes it.
    EXPECT_TRUE(Grid.ApplyEditing());
    EXPECT_EQ(Grid.Cells(1, 0), QStringLiteral("new"));
    // An unchanged text runs the exit event alone. A changed one goes through accept, is written
    // and reported by after, and exit comes last with the text from before the edit. The closing 1
    // is the Accept flag.
    EXPECT_EQ(Log, (QStringList{"exit r0c1>r0c1 1", "accept new", "after new", "exit r0c1>new 1"}));
    Grid.EndEditing();
    EXPECT_EQ(Grid.EditingCell(), QPoint(-1, -1));
    EXPECT_EQ(Grid.InplaceEdit(), nullptr);
}

TEST_F(GridControlTest, EnterMovesRightAndWrapsToTheNextRow)
{
    Grid.SetRows(3);
    Grid.SetOptions(Grid.Options() + kgoNavigateCell);
    Grid.SelectionMoveDirection = kmdRight;
    TKCustomColumn *Last = Grid.Columns()->GetItem(2);
    Last->SetOptions(Last->Options() + kcoCanEdit);
    Grid.SetCurrentColumn(2);
    Grid.EditCell(2, 0, true);
    ASSERT_TRUE(Grid.GridState().Contains(kgtEditing));
    // Enter is used up by the grid: it closes the editor and moves right. Column 2 is the last, so
    // the move wraps to column 0 of the next row, from row 0 to row 1.
    EXPECT_TRUE(Grid.EditorKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(Grid.GridState().Contains(kgtEditing));
    EXPECT_EQ(Grid.CurrentColumn(), 0);
    EXPECT_EQ(Grid.CurrentRow(), 1);
}
