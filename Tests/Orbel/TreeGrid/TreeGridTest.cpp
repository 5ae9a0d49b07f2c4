// The tree grid: building the tree, expanding and collapsing, deleting and
// sorting whole subtrees, footers, searching, painting and the user's
// keyboard and mouse on the expand boxes.
#include "TreeGridFixtures.h"

#include "Colors.h"
#include "Exceptions.h"
#include "Graphics/OrbelUtils.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
// Drives a three-column tree grid by direct calls and simulated input, and compares texts, levels,
// visibility and captions with results worked out by hand. A test starts with a fresh grid, lets
// Fill build the tree from an outline and then looks rows up through Row, while the handlers from
// SetUp log expands to Events. Row holds plain indexes taken at fill time, so it goes stale once
// rows are inserted, deleted or sorted; after that the tests use literal indexes or look at the
// text.
struct TreeGridTest : ::testing::Test
{
    TTreeGrid Grid;
    QList<int> Row; // row index of every outline entry
    QStringList Events;
    void SetUp() override
    {
        // The bool is logged as 1 or 0, so opening row 0 gives "before 0 1". The last parameter,
        // by which a handler may refuse, is left untouched here.
        Grid.OnBeforeExpand = [this](QObject *, int ARow, bool Expand, bool &) {
            Events << QStringLiteral("before %1 %2").arg(ARow).arg(Expand);
        };
        Grid.OnExpand = [this](QObject *, int ARow, bool Expand) {
            Events << QStringLiteral("expand %1 %2").arg(ARow).arg(Expand);
        };
    }
    // Row is replaced by the indexes of this outline alone, while rows already in the grid stay
    // and are not listed in it.
    void Fill(const QStringList &Outline) { Row = Grid.Fill(Outline); }
    QList<int> Levels() const
    {
        QList<int> L;
        for (int R = 0; R < Grid.RowCount(); ++R)
            L << Grid.GetLevel(R);
        return L;
    }
};
} // namespace

// ---- Building the tree ---------------------------------------------------------------------

TEST_F(TreeGridTest, ChildRowsFollowTheirParentsDescendantsAndStayHiddenUnderACollapsedParent)
{
    Fill({"P", ".C1", "Q"});
    Grid.AddChildRow(0, kcrLast, nullptr); // after Q exists: still inside P's subtree
    Grid.SetCell(1, Grid.LastAddedRow(), QStringLiteral("C2"));
    // Row 1 is C1 here. Its new child G1 takes row 2 and pushes C2 to 3; C0, added first under P
    // below, then shifts all of them down by one more.
    Grid.AddChildRow(1, kcrLast, nullptr);
    Grid.SetCell(1, Grid.LastAddedRow(), QStringLiteral("G1"));
    Grid.AddChildRow(0, kcrFirst, nullptr);
    Grid.SetCell(1, Grid.LastAddedRow(), QStringLiteral("C0"));
    EXPECT_EQ(Grid.Texts(), QStringList({"P", "C0", "C1", "G1", "C2", "Q"}));
    EXPECT_EQ(Levels(), QList<int>({0, 1, 1, 2, 1, 0}));
    EXPECT_EQ(Grid.Texts(true), QStringList({"P", "Q"}));
    EXPECT_EQ(Grid.VisibleCount(), 2);
    // Direct children only: C0, C1 and C2 count, G1 does not.
    EXPECT_EQ(Grid.GetRows(0)->ChildCount(), 3);

    const struct
    {
        // -1 means there is no such row. Siblings share a parent, so the Next of C1 is C2 at row
        // 4, past its own child G1 at row 3. Direct counts children and All counts every
        // descendant, which makes 3 and 4 for P.
        int Index, Parent, First, Last, Next, Prev, Direct, All;
    } Cases[] = {
        {0, -1, 1, 4, 5, -1, 3, 4}, // P
        {1, 0, -1, -1, 2, -1, 0, 0}, // C0
        {2, 0, 3, 3, 4, 1, 1, 1},    // C1
        {3, 2, -1, -1, -1, -1, 0, 0}, // G1
        {4, 0, -1, -1, -1, 2, 0, 0}, // C2
        {5, -1, -1, -1, -1, 0, 0, 0}, // Q
    };
    for (const auto &T : Cases) {
        SCOPED_TRACE(T.Index);
        EXPECT_EQ(Grid.GetParent(T.Index), T.Parent);
        EXPECT_EQ(Grid.GetFirstChild(T.Index), T.First);
        EXPECT_EQ(Grid.GetLastChild(T.Index), T.Last);
        EXPECT_EQ(Grid.GetNextSibling(T.Index), T.Next);
        EXPECT_EQ(Grid.GetPrevSibling(T.Index), T.Prev);
        EXPECT_EQ(Grid.GetChildCount(T.Index, false), T.Direct);
        EXPECT_EQ(Grid.GetChildCount(T.Index, true), T.All);
    }
    // The six rows run from 0 to 5, so 6 is the first index out of range.
    EXPECT_THROW(Grid.GetParent(6), EListError);
    EXPECT_THROW(Grid.AddChildRow(9, kcrLast, nullptr), EListError);
}

TEST_F(TreeGridTest, ChildOfAnExpandedParentShowsAtOnce)
{
    Fill({"P", ".C1"});
    Grid.SetExpanded(0, true);
    QObject Data;
    Grid.AddChildRow(0, kcrLast, &Data);
    EXPECT_TRUE(Grid.RowVisible(2));
    EXPECT_EQ(Grid.GetRows(2)->Data, &Data);
    EXPECT_EQ(Grid.VisibleCount(), 3);
    // Under the collapsed C1 a grandchild stays hidden.
    Grid.AddChildRow(1, kcrLast, nullptr);
    // The grandchild goes directly below C1 and takes index 2, so this asks about a different row
    // than the check above; the row with Data has moved to 3.
    EXPECT_FALSE(Grid.RowVisible(2));
    EXPECT_EQ(Grid.VisibleCount(), 3);
}

TEST_F(TreeGridTest, DefaultValuesFillNewRows)
{
    Grid.SetOptions(Grid.Options() + kgoUseDefaultValues);
    Grid.Text->SetDefaultValue(QStringLiteral("new"));
    // The handler answers for column 2 only, so the text column keeps the default set on the
    // column itself.
    Grid.OnDefaultValue = [](QObject *, int ACol, int ARow, QString &Value) {
        if (ACol == 2)
            Value = QString::number(ARow * 10);
    };
    Grid.AddRow(2, nullptr, false);
    // AddRow made rows 0 and 1, so this child becomes row 2 and the handler gives it 2 * 10 = 20.
    Grid.AddChildRow(1, kcrLast, nullptr);
    EXPECT_EQ(Grid.Texts(), QStringList({"new", "new", "new"}));
    EXPECT_EQ(Grid.Cells(2, 1), QStringLiteral("10"));
    EXPECT_EQ(Grid.Cells(2, 2), QStringLiteral("20"));
}

TEST_F(TreeGridTest, AddCellsFillsRowAfterRow)
{
    // With three columns a row, seven values fill rows 0 and 1 and just the first cell of row 2;
    // the rest of that row stays empty.
    Grid.AddCells({"1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(Grid.RowCount(), 3);
    EXPECT_EQ(Grid.Cells(0, 2), QStringLiteral("7"));
    EXPECT_EQ(Grid.Cells(1, 2), QString());
    EXPECT_EQ(Grid.Cells(2, 1), QStringLiteral("6"));
    // Caught by hand rather than with EXPECT_THROW because the message, which names the column
    // before the row, is checked as well.
    try {
        Grid.Cells(5, 0);
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Cell out of bounds (5, 0)"));
    }
}

// ---- Expanding and collapsing ----------------------------------------------------------------

TEST_F(TreeGridTest, ExpandingShowsChildrenAndCollapsingHidesEveryShownDescendant)
{
    Fill({"P", ".C1", "..G1", ".C2", "Q"});
    Grid.SetExpanded(Row[0], true);
    EXPECT_EQ(Events, QStringList({"before 0 1", "expand 0 1"}));
    EXPECT_EQ(Grid.Texts(true), QStringList({"P", "C1", "C2", "Q"}));
    Grid.SetExpanded(Row[1], true);
    EXPECT_EQ(Grid.Texts(true), QStringList({"P", "C1", "G1", "C2", "Q"}));
    Grid.SetExpanded(Row[0], false);
    EXPECT_EQ(Grid.Texts(true), QStringList({"P", "Q"}));
    EXPECT_EQ(Grid.VisibleCount(), 2);
    // C1 kept its state: expanding P again brings G1 back with it.
    Grid.SetExpanded(Row[0], true);
    EXPECT_EQ(Grid.Texts(true), QStringList({"P", "C1", "G1", "C2", "Q"}));
    // Only the direct parent is asked whether a row is shown.
    Grid.SetExpanded(Row[0], false);
    // C1 is still expanded, so GetRowShown answers true for G1, while RowVisible is false because
    // the collapsed P hides the whole branch.
    EXPECT_TRUE(Grid.GetRowShown(Row[2]));
    EXPECT_FALSE(Grid.RowVisible(Row[2]));
}

TEST_F(TreeGridTest, ExpandingARowThatIsOutOfViewWaitsForItsParent)
{
    Fill({"P", ".C1", "..G1", ".C2"});
    // C1 is itself hidden at this point, so the call changes its state but shows nothing; G1
    // appears once P opens.
    Grid.SetExpanded(Row[1], true);
    EXPECT_TRUE(Grid.GetExpanded(Row[1]));
    EXPECT_EQ(Grid.Texts(true), QStringList({"P"}));
    Grid.SetExpanded(Row[0], true);
    EXPECT_EQ(Grid.Texts(true), QStringList({"P", "C1", "G1", "C2"}));
}

TEST_F(TreeGridTest, RefusedOrChildlessExpandsChangeNothing)
{
    Fill({"P", ".C1", "Q"});
    // Replaces the handler from SetUp, which is why the log entry below has no expand flag.
    Grid.OnBeforeExpand = [this](QObject *, int ARow, bool, bool &Allow) {
        Events << QStringLiteral("before %1").arg(ARow);
        Allow = false;
    };
    Grid.SetExpanded(Row[0], true);
    EXPECT_FALSE(Grid.GetExpanded(Row[0]));
    EXPECT_FALSE(Grid.RowVisible(Row[1]));
    Grid.OnBeforeExpand = nullptr;
    Grid.SetExpanded(Row[2], true);
    EXPECT_FALSE(Grid.GetExpanded(Row[2]));
    // OnExpand from SetUp is still connected, so the single entry shows that it fired neither for
    // the refused P nor for the childless Q.
    EXPECT_EQ(Events, QStringList({"before 0"}));
    EXPECT_THROW(Grid.SetExpanded(3, true), EListError);
}

TEST_F(TreeGridTest, CollapsingMovesAHiddenCurrentRowUpToTheParent)
{
    Fill({"P", ".C1", ".C2", "Q"});
    Grid.SetExpanded(Row[0], true);
    Grid.SetCurrentRow(Row[2]);
    Grid.SetExpanded(Row[0], false);
    EXPECT_EQ(Grid.CurrentRow(), Row[0]);
}

// ---- Deleting and inserting ----------------------------------------------------------------------

TEST_F(TreeGridTest, DeletingARowRemovesItsWholeSubtree)
{
    Fill({"A", "P", ".C1", "..G1", "...H1", ".C2", "Q"});
    Grid.SetExpanded(Row[1], true);
    Grid.SetExpanded(Row[2], true);
    Grid.SetCurrentRow(Row[6]);
    // Six rows were visible, as H1 is hidden under the collapsed G1. Removing C1 and G1 leaves
    // four, and the current row follows Q from index 6 to 3.
    ASSERT_TRUE(Grid.DeleteRow(Row[2])); // C1 with G1 and H1
    EXPECT_EQ(Grid.Texts(), QStringList({"A", "P", "C2", "Q"}));
    EXPECT_EQ(Grid.VisibleCount(), 4);
    EXPECT_EQ(Grid.GetRows(1)->ChildCount(), 1);
    EXPECT_EQ(Grid.Cells(1, Grid.CurrentRow()), QStringLiteral("Q"));
    ASSERT_TRUE(Grid.DeleteRow(1));
    EXPECT_EQ(Grid.Texts(), QStringList({"A", "Q"}));
    EXPECT_EQ(Grid.VisibleCount(), 2);
    // The Index-th direct child of a parent.
    Fill({"R", ".D0", ".D1", "..E", ".D2"});
    // The second Fill added to A and Q, so R is row 2. Children are counted from 0 and E is not a
    // direct child, so index 1 means D1, which takes E with it.
    Grid.DeleteChildRow(2, 1);
    EXPECT_EQ(Grid.Texts(), QStringList({"A", "Q", "R", "D0", "D2"}));
}

TEST_F(TreeGridTest, InsertedRowsJoinTheSubtreeTheyLandIn)
{
    Fill({"P", ".C1", ".C2", "Q"});
    // Row 2 was C2, so the new row lands between two children of P and becomes a child at level 1,
    // hidden because P is collapsed.
    ASSERT_TRUE(Grid.InsertRow(2, nullptr));
    EXPECT_EQ(Grid.GetLevel(2), 1);
    EXPECT_EQ(Grid.GetParent(2), 0);
    EXPECT_FALSE(Grid.RowVisible(2));
    EXPECT_EQ(Grid.GetRows(0)->ChildCount(), 3);
    // Nothing lies above row 0, so this row joins the top level and is visible at once, together
    // with P and Q.
    ASSERT_TRUE(Grid.InsertRow(0, nullptr));
    EXPECT_EQ(Grid.GetLevel(0), 0);
    EXPECT_EQ(Grid.VisibleCount(), 3);
    EXPECT_EQ(Grid.LastAddedRow(), 0);
}

TEST_F(TreeGridTest, ChangesAboveTheFirstDisplayedRowKeepItInPlace)
{
    QStringList Outline;
    for (int I = 0; I < 30; ++I)
        Outline << QStringLiteral("P%1").arg(I) << QStringLiteral(".C%1a").arg(I) << QStringLiteral(".C%1b").arg(I);
    Fill(Outline);
    for (int I = 0; I < 30; ++I)
        Grid.SetExpanded(Row[I * 3], true);
    Grid.show();
    // All 90 rows are visible now, so scroll position and row index agree: position 40 is C13a,
    // below P13 at row 39. They drift apart as soon as a row is hidden.
    Grid.VertScrollBar()->SetPosition(40);
    ASSERT_EQ(Grid.FirstRow(), 40);
    const QString Top = Grid.Cells(1, Grid.FirstRow());
    Grid.SetExpanded(0, false); // two rows above disappear
    EXPECT_EQ(Grid.Cells(1, Grid.FirstRow()), Top);
    // The position counts visible rows, so hiding two above lowers it from 40 to 38 while the same
    // row stays on top.
    EXPECT_EQ(Grid.VertScrollBar()->Position(), 38);
    Grid.AddChildRow(0, kcrFirst, nullptr); // hidden, above: only the index moves
    EXPECT_EQ(Grid.Cells(1, Grid.FirstRow()), Top);
    EXPECT_EQ(Grid.VertScrollBar()->Position(), 38);
    // P0 now has three children in rows 1 to 3, which puts P1 at row 4. It is expanded, so three
    // visible rows go and 38 becomes 35.
    Grid.DeleteRow(4); // P1 with its two children
    EXPECT_EQ(Grid.Cells(1, Grid.FirstRow()), Top);
    EXPECT_EQ(Grid.VertScrollBar()->Position(), 35);
}

// ---- Sorting ----------------------------------------------------------------------------------------

TEST_F(TreeGridTest, SortingOrdersSiblingsWithinTheirParentAndMovesWholeSubtrees)
{
    Fill({"b", ".y", "..y2", "..y1", ".x", "a", ".z", ".w", "c"});
    Grid.SetExpanded(Row[0], true);
    Grid.SetCurrentRow(Row[4]); // x
    Grid.Text->SetSorted(true);
    EXPECT_EQ(Grid.Texts(), QStringList({"a", "w", "z", "b", "x", "y", "y1", "y2", "c"}));
    EXPECT_EQ(Levels(), QList<int>({0, 1, 1, 0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(Grid.Texts(true), QStringList({"a", "b", "x", "y", "c"}));
    EXPECT_EQ(Grid.Cells(1, Grid.CurrentRow()), QStringLiteral("x"));
    // Every child still sits under its own parent.
    const QList<int> Parents{-1, 0, 0, -1, 3, 3, 5, 5, -1};
    for (int R = 0; R < Grid.RowCount(); ++R)
        EXPECT_EQ(Grid.GetParent(R), Parents[R]) << R;
    // Descending order turns siblings round within their parent, but a parent still comes before
    // its children: y, then y2 and y1, then x.
    Grid.Text->SetSortKind(kskDescending);
    EXPECT_EQ(Grid.Texts(), QStringList({"c", "b", "y", "y2", "y1", "x", "a", "z", "w"}));
    // y2 at row 3 belongs to y at row 2, and z at row 7 to a at row 6.
    EXPECT_EQ(Grid.GetParent(3), 2);
    EXPECT_EQ(Grid.GetParent(6 + 1), 6);
}

TEST_F(TreeGridTest, NumbersSortByValueAndResortFollowsNewRows)
{
    Fill({"a=10", "b=9", "c=100"});
    // The values tell number order from text order: as text, "10" and "100" would come before "9",
    // but by value b=9 is first.
    Grid.Number->SetSorted(true);
    EXPECT_EQ(Grid.Texts(), QStringList({"b", "a", "c"}));
    Grid.Fill({"d=50"});
    Grid.ResortGrid();
    EXPECT_EQ(Grid.Texts(), QStringList({"b", "a", "d", "c"}));
}

TEST_F(TreeGridTest, AColumnThatCannotSortLeavesTheRows)
{
    Fill({"b", "a", "c"});
    // Without kcoCanSort a request to sort must neither move rows nor fire OnSortColumn, which the
    // counter records.
    Grid.Text->SetOptions(Grid.Text->Options() - kcoCanSort);
    int Fired = 0;
    Grid.OnSortColumn = [&](QObject *, int, bool) { ++Fired; };
    Grid.Text->SetSorted(true);
    EXPECT_EQ(Grid.Texts(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(Fired, 0);
}

// ---- Footers ------------------------------------------------------------------------------------------

TEST_F(TreeGridTest, FootersWithVisibleOnlyTakeOnlyTheVisibleRows)
{
    Grid.SetOptions(Grid.Options() + kgoFooter);
    Grid.Number->SetPrecision(1);
    Grid.CalculateFooter(false);
    Fill({"a=10", ".c=1000", "b=20", ".d=3000", "e=30"});
    // The casts give both columns one pointer type, without which the braced list has no common
    // element type to loop over.
    for (TKCustomColumn *C : {static_cast<TKCustomColumn *>(Grid.Text), static_cast<TKCustomColumn *>(Grid.Number)})
        C->Footer()->SetFormulaKind(kfkCount);
    Grid.CalculateFooter(false);
    // Without visible-only the two children under collapsed parents count too, which makes 5.
    EXPECT_EQ(Grid.Number->Footer()->Caption(), QStringLiteral("5"));
    // The first row hidden too, so that it cannot seed the extremes.
    Grid.SetRowVisible(Row[0], false);
    const struct
    {
        // All takes 10, 1000, 20, 3000 and 30, so the sum is 4060 and the average 812. Visible
        // leaves out the hidden first row and both children; 20 and 30 remain, with sum 50 and
        // average 25.
        TKFormulaKind Kind;
        QString All, Visible;
    } Cases[] = {
        {kfkSum, "4,060", "50"},
        {kfkAverage, "812", "25"},
        {kfkCount, "5", "2"},
        {kfkMaximum, "3,000", "30"},
        {kfkMinimum, "10", "20"},
        {kfkCustom, "0", "0"},
    };
    for (const auto &T : Cases) {
        SCOPED_TRACE(int(T.Kind));
        Grid.Number->Footer()->SetFormulaKind(T.Kind);
        Grid.CalculateFooter(false);
        EXPECT_EQ(Grid.Number->Footer()->Caption(), T.All);
        Grid.CalculateFooter(true);
        EXPECT_EQ(Grid.Number->Footer()->Caption(), T.Visible);
    }
    Grid.Text->Footer()->SetFormulaKind(kfkDistinct);
    // The visible texts are now "b" and "B", and the expected count of 1 shows that distinct
    // ignores case. Over all rows a, c, b and d make 4.
    Grid.SetCell(1, Row[4], QStringLiteral("B"));
    Grid.CalculateFooter(true);
    EXPECT_EQ(Grid.Text->Footer()->Caption(), QStringLiteral("1"));
    Grid.CalculateFooter(false);
    EXPECT_EQ(Grid.Text->Footer()->Caption(), QStringLiteral("4"));
    // Number still has kfkCustom from the last table entry and Text has kfkDistinct, so these are
    // the two kinds checked on an empty grid.
    Grid.ClearRows(true);
    Grid.CalculateFooter(true);
    EXPECT_EQ(Grid.Number->Footer()->Caption(), QStringLiteral("0"));
    EXPECT_EQ(Grid.Text->Footer()->Caption(), QStringLiteral("0"));
}

// ---- Searching -------------------------------------------------------------------------------------------

TEST_F(TreeGridTest, SearchTextFindsTheFirstMatchInItsRange)
{
    Fill({"Apple", "banana", ".Cherry", "apricot", "grape"});
    // The ksoFromCurrent cases start from apricot at row 3. Nothing from there down contains "an",
    // so the answer is -1 unless ksoContinueFromTop carries the search on to banana at row 1.
    Grid.SetCurrentRow(Row[3]);
    const struct
    {
        QString S;
        TKGridSearchOptions Options;
        // The row index of the match, or -1. Case counts unless ksoCaseInsensitive is given: "ap"
        // passes over Apple and finds apricot at row 3. Cherry is hidden under the collapsed
        // banana, so "*rr*" reaches row 2 only with ksoSearchInvisible.
        int Found;
    } Cases[] = {
        {"an", {}, 1},
        {"ap", {}, 3},
        {"ap", {ksoCaseInsensitive}, 0},
        {"Ap", {ksoPartialMatch}, 0},
        {"ap", {ksoPartialMatch}, 3},
        {"apple", {ksoExactMatch}, -1},
        {"apple", {ksoExactMatch, ksoCaseInsensitive}, 0},
        {"*rr*", {ksoPatternMatch}, -1},
        {"*rr*", {ksoPatternMatch, ksoSearchInvisible}, 2},
        {"A*E", {ksoPatternMatch, ksoCaseInsensitive}, 0},
        {"an", {ksoFromCurrent}, -1},
        {"an", {ksoFromCurrent, ksoContinueFromTop}, 1},
        {"ape", {ksoFromCurrent}, 4},
    };
    for (const auto &T : Cases) {
        // The option bits belong in the trace because the same text occurs with several option
        // sets.
        SCOPED_TRACE(T.S.toStdString() + " " + std::to_string(T.Options.Bits()));
        EXPECT_EQ(Grid.SearchText(1, T.S, T.Options), T.Found);
    }
}

// ---- Cells on screen ---------------------------------------------------------------------------------------

TEST_F(TreeGridTest, PaintsOffscreenWithHintMarksAndCellColours)
{
    Grid.SetAppearanceOptions(Grid.AppearanceOptions() + kaoHintMarks);
    Grid.SetOptions(Grid.Options() + kgoGrid + kgoIndicator + kgoFooter);
    Grid.Tree->SetShowLines(true);
    Fill({"P=1.5", ".C1=2", "..G1=3", ".C2=4", "Q=5"});
    Grid.SetExpanded(Row[0], true);
    Grid.SetExpanded(Row[1], true);
    Grid.GetCell(1, Row[3])->SetHint(QStringLiteral("note"));
    Grid.GetCell(2, Row[4])->SetColor(clYellow);
    Grid.GetCell(1, Row[4])->SetFontStyle({TKFontStyle::fsBold});
    Grid.show();
    const QPixmap Shot = Grid.grab();
    EXPECT_FALSE(Shot.isNull());
    // Paint starts from a magenta image, so a pixel the grid left undrawn can pass for neither the
    // red mark nor the yellow cell.
    const QImage Image = Grid.Paint();
    QRect Cell = Grid.GetCellRect(1, Row[3]);
    // Takes the grid lines off the rectangle, so that the pixel tested next to the top right
    // corner lies in the hint mark and not on a line.
    Grid.ExcludeGrid(Cell);
    EXPECT_EQ(Image.pixelColor(RectRight(Cell) - 2, Cell.y() + 1), ColorToQColor(clRed));
    const QRect Yellow = Grid.GetCellRect(2, Row[4]);
    EXPECT_EQ(Image.pixelColor(Yellow.x() + 3, Yellow.y() + 3), ColorToQColor(clYellow));
    EXPECT_EQ(Grid.GetCellColor(2, Row[4]), clYellow);
}

TEST_F(TreeGridTest, ADisabledCellRefusesEditingWithoutAskingTheColumn)
{
    Fill({"a"});
    Grid.show();
    // The column itself must allow editing, so that Enabled is the one thing that differs between
    // the two attempts.
    Grid.Text->SetOptions(Grid.Text->Options() + kcoCanEdit);
    bool Asked = false;
    Grid.Text->OnBeforeEdit = [&](QObject *, int, bool &) { Asked = true; };
    Grid.GetCell(1, 0)->Enabled = false;
    Grid.SetCurrentColumn(1);
    Grid.EditCell(1, 0, true);
    EXPECT_FALSE(Grid.GridState().Contains(kgtEditing));
    EXPECT_FALSE(Asked);
    // The same call now succeeds, which proves that the first refusal came from the disabled cell
    // and not from some other obstacle.
    Grid.GetCell(1, 0)->Enabled = true;
    Grid.EditCell(1, 0, true);
    EXPECT_TRUE(Grid.GridState().Contains(kgtEditing));
    EXPECT_TRUE(Asked);
}

TEST_F(TreeGridTest, SpaceAndAClickOnTheBoxToggleTheRow)
{
    Fill({"P", ".C1", "Q"});
    Grid.show();
    // The key goes to the current cell, so the tree column has to be current for Space to reach
    // the expand box of P.
    Grid.SetCurrentColumn(0);
    Grid.SetCurrentRow(Row[0]);
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_TRUE(Grid.GetExpanded(Row[0]));
    EXPECT_TRUE(Grid.RowVisible(Row[1]));
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_FALSE(Grid.GetExpanded(Row[0]));

    // A click in the cell beside the box selects only; on the box it toggles.
    const QRect Cell = Grid.GetCellRect(0, Row[0]);
    const QRect Box = Grid.Tree->GetTreeBoxRect(Cell, Grid.GetLevel(Row[0]));
    // Calls the grid's mouse handlers directly with a press and a release at one point; ssLeft is
    // set only while the button is down.
    auto Click = [&](const QPoint &P) {
        Grid.MouseDown(Qt::LeftButton, {ssLeft}, P.x(), P.y());
        Grid.MouseUp(Qt::LeftButton, {}, P.x(), P.y());
    };
    Click(QPoint(RectRight(Cell) - 5, Cell.center().y()));
    EXPECT_FALSE(Grid.GetExpanded(Row[0]));
    Click(Box.center());
    EXPECT_TRUE(Grid.GetExpanded(Row[0]));
    EXPECT_EQ(Events.last(), QStringLiteral("expand 0 1"));
    // The column may refuse.
    Grid.Tree->OnBeforeExpand = [](QObject *, int, bool &Allow) { Allow = false; };
    Click(Box.center());
    // The row was already open, so staying open shows that the column can refuse a collapse as
    // well as an expand.
    EXPECT_TRUE(Grid.GetExpanded(Row[0]));
    // A grid that takes no edits (an account's rows) opens and closes its
    // rows by the box all the same, once each click.
    Grid.Tree->OnBeforeExpand = nullptr;
    Grid.ReadOnly = true;
    Grid.OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    Click(Box.center());
    // A click that toggled twice would leave the row open and fail here; the next click must then
    // open it again.
    EXPECT_FALSE(Grid.GetExpanded(Row[0]));
    Click(Box.center());
    EXPECT_TRUE(Grid.GetExpanded(Row[0]));
}

TEST_F(TreeGridTest, RowHeightsScrollRangeAndClearing)
{
    Fill({"P", ".C1", "Q"});
    Grid.SetRowHeights(Row[0], 40);
    EXPECT_EQ(Grid.RowHeights(Row[0]), 40);
    // Sets the height for all rows and overrides the 40 given to row 0 alone.
    Grid.SetRowHeight(30);
    EXPECT_EQ(Grid.RowHeights(Row[0]), 30);
    EXPECT_EQ(Grid.RowHeights(Row[1]), 30);
    // A scale of 2 to 1 doubles the row height from 30 to 60.
    Grid.ChangeScale(2, 1);
    EXPECT_EQ(Grid.RowHeights(Row[2]), 60);
    Grid.ClearRows(true);
    EXPECT_EQ(Grid.RowCount(), 0);
    EXPECT_EQ(Grid.VisibleCount(), 0);
}

// A read-only grid is read-only to the user; the program reloading it must
// not show the old rows again after the new ones.
TEST_F(TreeGridTest, AReadOnlyGridReloadsWithoutKeepingItsOldRows)
{
    Fill({"a", "b"});
    Grid.ReadOnly = true;
    for (int load = 0; load < 2; ++load) {
        Grid.BeginUpdate();
        Grid.ClearRows(true);
        Fill({"a", "b"});
        Grid.EndUpdate();
    }
    // Had ClearRows been refused because of ReadOnly, the two reloads would have left 2 + 2 * 2 =
    // 6 rows.
    EXPECT_EQ(Grid.Texts(), QStringList({"a", "b"}));
    // Unlike the clearing above, a swap does respect ReadOnly, so the order stays.
    Grid.SwapRows(0, 1);
    EXPECT_EQ(Grid.Texts(), QStringList({"a", "b"}));
}

TEST_F(TreeGridTest, SwapAndReserveAskFirst)
{
    Fill({"a", "b", "c"});
    // ToPos is a reference, so the handler redirects the swap from row 1 to row 2: a and c change
    // places and b stays.
    Grid.OnSwappingRows = [](QObject *, int, int &ToPos, bool &) { ToPos = 2; };
    Grid.SwapRows(0, 1);
    EXPECT_EQ(Grid.Texts(), QStringList({"c", "b", "a"}));
    Grid.OnReservingRows = [](QObject *, int Count, bool &Allow) { Allow = Count < 10; };
    Grid.ReserveRows(20);
    EXPECT_EQ(Grid.RowCount(), 3);
    // The count is the number of rows to add, not a new total: 2 passes the handler's limit and 3
    // + 2 = 5, with the added rows empty. The 20 before it was refused.
    Grid.ReserveRows(2);
    EXPECT_EQ(Grid.RowCount(), 5);
    EXPECT_EQ(Grid.Cells(1, 4), QString());
}
