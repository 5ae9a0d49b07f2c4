// The cell store: typed cells and their conversions, sort keys, rows and
// columns following the column collection.
#include "TreeGridFixtures.h"

#include "DateUtils.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A grid whose columns ask for every kind of cell, with "Yes"/"No" as its
// Boolean strings.
struct CellsTest : ::testing::Test
{
    TKGrid Grid;
    TKVirtualColumn *Virtual = nullptr;
    // Writes to the virtual column, logged in order as "column,row=value".
    QStringList Written;
    // The order of the AddColumn calls fixes the column indexes that the tests pass to Cell, so a
    // new column belongs at the end.
    void SetUp() override
    {
        Grid.TrueString = QStringLiteral("Yes");
        Grid.FalseString = QStringLiteral("No");
        Grid.AddColumn<TKTextColumn>();     // 0 string
        Grid.AddColumn<TKNumberColumn>();   // 1 float
        Grid.AddColumn<TKDateColumn>();     // 2 date
        Grid.AddColumn<TKCheckBoxColumn>(); // 3 Boolean
        Grid.AddColumn<TKImageColumn>();    // 4 image (integer)
        Virtual = Grid.AddColumn<TKVirtualColumn>(); // 5 virtual
        // The text depends on the position: column 5, row 0 gives 5 * 10 + 0 and so "50.5", while
        // row 1 gives a Boolean word in another case than TrueString.
        Virtual->OnGetText = [](QObject *, int ACol, int ARow, QString &Value) {
            Value = ARow == 1 ? QStringLiteral("yes") : QStringLiteral("%1.5").arg(ACol * 10 + ARow);
        };
        Virtual->OnSetText = [this](QObject *, int ACol, int ARow, const QString &Value) {
            Written << QStringLiteral("%1,%2=%3").arg(ACol).arg(ARow).arg(Value);
        };
        // Two rows make 0 and 1 the valid row indexes; the range test relies on 2 being the first
        // one outside.
        Grid.AddRow(2, nullptr, false);
    }
    // Looks the cell up anew on each call, which also moves the store's last position. Virtual
    // cells report that position, so tests call this again rather than keep a pointer.
    TKCell *Cell(int ACol, int ARow = 0) { return Grid.GetCell(ACol, ARow); }
};

// One conversion: Set writes through a single setter, and the four values are what the same cell
// must then return through each getter.
struct TConversion
{
    const char *Name;
    int Col;
    // A std::function rather than a plain function pointer, because one case captures a date.
    std::function<void(TKCell *)> Set;
    QString AsString;
    int AsInteger;
    double AsFloat;
    bool AsBoolean;
};

} // namespace

TEST_F(CellsTest, ConversionsFollowTheKindOfCell)
{
    const double May14 = DateToDayNumber(QDate(1961, 5, 14));
    // Floats round halves to even, so 2.5 gives 2 and 3.5 gives 4, but a date of 2.9 is cut to 2.
    // A string cell gives an integer only if its whole text is one, blanks aside: "1234.5" reads
    // as 0 but keeps 1234.5 as a float. Integers stop at 2147483647, and text that cannot be
    // converted gives 0 rather than an exception.
    const TConversion Cases[] = {
        {"float set 2.6 rounds to 3", 1, [](TKCell *C) { C->SetAsFloat(2.6); }, "2.6", 3, 2.6, false},
        {"float half rounds to even", 1, [](TKCell *C) { C->SetAsString("2.5"); }, "2.5", 2, 2.5, false},
        {"float text that is no number", 1, [](TKCell *C) { C->SetAsString("abc"); }, "abc", 0, 0, false},
        {"float date 0 is empty", 1, [](TKCell *C) { C->SetAsDateTime(0); }, "", 0, 0, false},
        {"float Boolean empties", 1, [](TKCell *C) { C->SetAsBoolean(true); }, "", 0, 0, false},
        {"string from Boolean", 0, [](TKCell *C) { C->SetAsBoolean(true); }, "Yes", 0, 0, true},
        {"string from float", 0, [](TKCell *C) { C->SetAsFloat(1234.5); }, "1234.5", 0, 1234.5, false},
        {"string reads integers only", 0, [](TKCell *C) { C->SetAsString(" 42 "); }, " 42 ", 42, 42, false},
        {"string compares T ignoring case", 0, [](TKCell *C) { C->SetAsString("yEs"); }, "yEs", 0, 0, true},
        {"string from date keeps the date part", 0, [May14](TKCell *C) { C->SetAsDateTime(May14 + 0.5); },
         "5/14/1961", 0, 0, false},
        {"integer set 2.5 holds 2", 4, [](TKCell *C) { C->SetAsFloat(2.5); }, "2", 2, 2, true},
        {"integer set 3.5 holds 4", 4, [](TKCell *C) { C->SetAsFloat(3.5); }, "4", 4, 4, true},
        {"integer date truncates", 4, [](TKCell *C) { C->SetAsDateTime(2.9); }, "2", 2, 2, true},
        {"integer from bad text", 4, [](TKCell *C) { C->SetAsString("x1"); }, "0", 0, 0, false},
        {"integer saturates", 4, [](TKCell *C) { C->SetAsFloat(1e12); }, "2147483647", 2147483647, 2147483647,
         true},
        {"date 0 is empty", 2, [](TKCell *C) { C->SetAsFloat(0); }, "", 0, 0, false},
        {"date from bad text is 0", 2, [](TKCell *C) { C->SetAsString("no date"); }, "", 0, 0, false},
        {"date from text", 2, [](TKCell *C) { C->SetAsString("5/14/1961"); }, "5/14/1961", int(May14), May14,
         false},
        {"date truncates for integers", 2, [](TKCell *C) { C->SetAsDateTime(2.75); }, "1/1/1900", 2, 2.75, false},
        {"Boolean from lower-case T", 3, [](TKCell *C) { C->SetAsString("yes"); }, "Yes", 1, 1, true},
        {"Boolean from -1 is False", 3, [](TKCell *C) { C->SetAsInteger(-1); }, "No", 0, 0, false},
        {"Boolean from a positive float", 3, [](TKCell *C) { C->SetAsFloat(0.5); }, "Yes", 1, 1, true},
        {"Boolean from date is False", 3, [](TKCell *C) { C->SetAsDateTime(5); }, "No", 0, 0, false},
    };
    for (const TConversion &T : Cases) {
        SCOPED_TRACE(T.Name);
        TKCell *C = Cell(T.Col);
        // The cases share the cells of row 0, so what an earlier case left behind has to go first.
        C->Clear();
        if (T.Col == 3)
            C->SetAsBoolean(true); // so that a False result shows
        T.Set(Cell(T.Col));
        EXPECT_EQ(Cell(T.Col)->AsString(), T.AsString);
        EXPECT_EQ(Cell(T.Col)->AsInteger(), T.AsInteger);
        EXPECT_DOUBLE_EQ(Cell(T.Col)->AsFloat(), T.AsFloat);
        EXPECT_EQ(Cell(T.Col)->AsBoolean(), T.AsBoolean);
    }
}

TEST_F(CellsTest, NewCellsStartEmptyAndClearResetsThem)
{
    EXPECT_EQ(Cell(4)->AsInteger(), -1); // an image cell shows no image
    EXPECT_EQ(Cell(2)->AsString(), QString());
    EXPECT_FALSE(Cell(3)->AsBoolean());
    EXPECT_FALSE(Cell(0)->Locked);
    Cell(4)->SetAsInteger(3);
    Cell(0)->SetAsString(QStringLiteral("x"));
    // Counting starts after the two writes above, so only the calls to Clear can add to it.
    int Changes = 0;
    Grid.OnChange = [&](QObject *, int, int) { ++Changes; };
    Cell(4)->Clear();
    Cell(0)->Clear();
    EXPECT_EQ(Cell(4)->AsInteger(), -1);
    EXPECT_EQ(Cell(0)->AsString(), QString());
    EXPECT_EQ(Changes, 0);
    Cell(5)->Clear(); // a virtual cell has nothing to clear but says so
    EXPECT_EQ(Changes, 1);
}

TEST_F(CellsTest, VirtualCellsAskTheirColumnForTheLastPosition)
{
    EXPECT_EQ(Cell(5, 0)->AsString(), QStringLiteral("50.5"));
    // "50.5" is no whole number, so the integer reading is 0 although the float reading succeeds,
    // just as in a string cell.
    EXPECT_EQ(Cell(5, 0)->AsInteger(), 0);
    EXPECT_DOUBLE_EQ(Cell(5, 0)->AsFloat(), 50.5);
    EXPECT_TRUE(Cell(5, 1)->AsBoolean());
    Cell(5, 1)->SetAsInteger(7);
    Cell(5, 0)->SetAsBoolean(false);
    // Nothing is stored in the cell: each setter turns its value into text for OnSetText, and
    // False arrives as the grid's FalseString.
    EXPECT_EQ(Written, QStringList({"5,1=7", "5,0=No"}));
    // A cell kept aside reports wherever the store looked last.
    TKCell *Kept = Cell(5, 0);
    // Called only for its effect on the store: the last position becomes column 0, row 1, and the
    // cell kept from (5, 0) now reports that.
    Cell(0, 1);
    EXPECT_EQ(Kept->RowIndex(), 1);
    EXPECT_EQ(Kept->ColumnIndex(), 0);
}

TEST_F(CellsTest, ChangesReachTheGridWithTheirPosition)
{
    QList<QPoint> Changed;
    Grid.OnChange = [&](QObject *, int ACol, int ARow) { Changed << QPoint(ACol, ARow); };
    Cell(0, 1)->SetAsString(QStringLiteral("a"));
    Cell(0, 1)->SetAsString(QStringLiteral("a")); // the same text again is no change
    Cell(4, 0)->SetAsInteger(-1);                  // nor is the value it holds
    Cell(3, 1)->SetHint(QStringLiteral("why"));
    // Of the four writes only two are reported. A hint counts as a change although the cell's
    // value stays the same.
    EXPECT_EQ(Changed, QList<QPoint>({QPoint(0, 1), QPoint(3, 1)}));
    // The last lookup above was for row 1.
    EXPECT_EQ(Grid.CellStore()->LastRow(), 1);
}

TEST_F(CellsTest, IPSortKeysCompareSegmentsByValue)
{
    // Each segment gets its number of digits in front: 10 becomes "210", 2 becomes "12", 30
    // becomes "230" and 4 becomes "14". Text comparison then agrees with the numeric order.
    EXPECT_EQ(IPSortKey(QStringLiteral("10.2.30.4")), QStringLiteral("210.12.230.14"));
    EXPECT_EQ(IPSortKey(QStringLiteral("9.0.0.1")), QStringLiteral("19.10.10.11"));
    // Compared as plain text "9" would come after "10"; with the digit counts "19" comes before
    // "210".
    EXPECT_LT(IPSortKey(QStringLiteral("9.0.0.1")), IPSortKey(QStringLiteral("10.0.0.2")));
    // Empty text counts as a single segment without digits.
    EXPECT_EQ(IPSortKey(QString()), QStringLiteral("0"));
}

TEST_F(CellsTest, SortTypesOrderTheRows)
{
    // The rows from SetUp are removed so that exactly three take part in the sorting.
    Grid.ClearRows(true);
    Grid.AddRow(3, nullptr, false);
    TKCells *Store = Grid.CellStore();
    auto Column0 = [&] {
        QStringList L;
        for (int R = 0; R < Grid.RowCount(); ++R)
            L << Grid.Cells(0, R);
        return L;
    };
    // The alphabetic order goes by character code, which puts "B" before "a". In the Boolean case
    // "Yes" and "yes" are equal, so they keep the order in which they were entered.
    const struct
    {
        TKSortType Type;
        QStringList Values;
        QStringList Ascending;
    } Cases[] = {
        {kstIP, {"10.0.0.2", "9.0.0.1", "9.0.0.10"}, {"9.0.0.1", "9.0.0.10", "10.0.0.2"}},
        {kstAlphabetic, {"b", "B", "a"}, {"B", "a", "b"}},
        {kstCaseInsensitive, {"c", "B", "a"}, {"a", "B", "c"}},
        {kstNumeric, {"10", "9", "-1.5"}, {"-1.5", "9", "10"}},
        {kstDate, {"1/2/2020", "12/31/2019", "1/1/2020"}, {"12/31/2019", "1/1/2020", "1/2/2020"}},
        {kstBoolean, {"Yes", "No", "yes"}, {"No", "Yes", "yes"}},
    };
    for (const auto &T : Cases) {
        SCOPED_TRACE(int(T.Type));
        // The previous case left the rows reordered, so the values are written again by position
        // before each sort.
        for (int R = 0; R < 3; ++R)
            Grid.SetCell(0, R, T.Values.at(R));
        Store->SortColumn(0, T.Type, kskAscending);
        EXPECT_EQ(Column0(), T.Ascending);
        Store->SortColumn(0, T.Type, kskDescending);
        // Descending is the exact reverse of ascending, equal keys included: the Boolean case ends
        // as "yes", "Yes", "No".
        QStringList Reversed(T.Ascending.rbegin(), T.Ascending.rend());
        EXPECT_EQ(Column0(), Reversed);
    }
    // Custom: the grid's event decides; here by length, longest first.
    Grid.OnCompare = [](QObject *, TKCell *A, TKCell *B, int &Compare) {
        // A negative result puts A first: for "ccc" against "a" it is 1 - 3 = -2.
        Compare = int(B->AsString().size() - A->AsString().size());
    };
    Grid.SetCell(0, 0, QStringLiteral("bb"));
    Grid.SetCell(0, 1, QStringLiteral("a"));
    Grid.SetCell(0, 2, QStringLiteral("ccc"));
    Store->SortColumn(0, kstCustom, kskAscending);
    EXPECT_EQ(Column0(), QStringList({"ccc", "bb", "a"}));
}

TEST_F(CellsTest, ADirectionChangeReversesUnlessACellChangedInBetween)
{
    Grid.ClearRows(true);
    Grid.AddRow(3, nullptr, false);
    TKCells *Store = Grid.CellStore();
    // Equal keys: a reversal flips them, a fresh stable sort keeps their order.
    const QStringList Values{"a", "a", "b"};
    for (int R = 0; R < 3; ++R) {
        Grid.SetCell(0, R, Values.at(R));
        // The tag travels with its row and tells the two rows holding "a" apart, which their text
        // cannot.
        Grid.GetRows(R)->Tag = R;
    }
    auto Tags = [&] {
        QList<int> L;
        for (int R = 0; R < 3; ++R)
            L << Grid.GetRows(R)->Tag;
        return L;
    };
    Store->SortColumn(0, kstAlphabetic, kskAscending);
    EXPECT_TRUE(Store->Sorted());
    Store->SortColumn(0, kstAlphabetic, kskDescending);
    // The ascending order was 0, 1, 2, and a mere change of direction turns it round, so the equal
    // rows 0 and 1 swap as well.
    EXPECT_EQ(Tags(), QList<int>({2, 1, 0}));
    Store->SortColumn(0, kstAlphabetic, kskAscending);
    Grid.SetCell(1, 0, QStringLiteral("1.5")); // any change ends the sorted state
    EXPECT_FALSE(Store->Sorted());
    Store->SortColumn(0, kstAlphabetic, kskDescending);
    // Now the rows are really sorted again, starting from 0, 1, 2: "b" comes first and the equal
    // rows keep their order. A reversal would have given 2, 1, 0.
    EXPECT_EQ(Tags(), QList<int>({2, 0, 1}));
}

TEST_F(CellsTest, CellListsFollowTheColumnCollection)
{
    TKCells *Store = Grid.CellStore();
    EXPECT_EQ(Store->ColCount(), 6);
    // The values in columns 0 and 3 serve as markers to follow through the insertion, the move and
    // the deletions.
    Grid.SetCell(0, 0, QStringLiteral("first"));
    Grid.SetCell(3, 0, QStringLiteral("Yes"));
    // Inserted at 1: a check-box column gets Boolean cells there.
    Grid.InsertColumn(&CreateColumnOf<TKCheckBoxColumn>, 1);
    EXPECT_EQ(Store->ColCount(), 7);
    // The rows that already exist get the new cell too, of the kind the new column asks for.
    EXPECT_NE(dynamic_cast<TKBooleanCell *>(Grid.GetCell(1, 0)), nullptr);
    // The insertion at 1 pushed the marker from column 3 to column 4.
    EXPECT_EQ(Grid.Cells(4, 0), QStringLiteral("Yes"));
    Grid.Columns()->MoveColumn(0, 2);
    EXPECT_EQ(Grid.Cells(2, 0), QStringLiteral("first"));
    Grid.Columns()->Delete(2);
    EXPECT_EQ(Store->ColCount(), 6);
    // Deleting column 2 took "first" with it and moved the other marker back from 4 to 3.
    EXPECT_EQ(Grid.Cells(3, 0), QStringLiteral("Yes"));
    // Removing the last column leaves no rows.
    while (Grid.Columns()->Count() > 0)
        Grid.Columns()->Delete(0);
    EXPECT_EQ(Grid.RowCount(), 0);
    EXPECT_EQ(Store->VisibleRowCount(), 0);
}

TEST_F(CellsTest, RowIndexesOutOfRangeRaise)
{
    EXPECT_THROW(Grid.GetCell(0, 2), EListError);
    EXPECT_THROW(Grid.CellStore()->ShowRow(-1, false), EListError);
    // Asking for the row object answers null for a bad index, where asking for a cell raises.
    EXPECT_EQ(Grid.GetRows(2), nullptr);
    try {
        // There are six columns, so 6 is the first index outside. The message names the column
        // before the row.
        Grid.Cells(6, 0);
        // Without this the test would pass silently if nothing were thrown.
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Cell out of bounds (6, 0)"));
    }
    EXPECT_THROW(Grid.SetCell(0, -1, QString()), Exception);
}
