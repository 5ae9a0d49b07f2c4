/*
 * Tests the column collection of a grid: widths and layout, display order, exclusive flags,
 * lookup, grouping, listeners and deletion. The fixture owns a test grid and puts recording
 * handlers in front of the ones the grid installed on the collection, so a test can check both the
 * reports and the grid's reaction to them. Tests add columns first and clear the records before
 * the step they measure. A column has an index in the collection and a separate display position,
 * and many checks turn on that difference.
 */
#include "GridFixtures.h"

#include <gtest/gtest.h>

namespace {
struct ColumnsTest : ::testing::Test
{
    TTestGrid Grid;
    // Initialised from Grid, which therefore has to be declared before it.
    TKColumns *Cols = Grid.Columns();
    struct TChange
    {
        TKCustomColumn *Column;
        TKColumnChangeKind Kind;
        int Param;
    };
    QList<TChange> Changes;
    QList<TKColumnsOperation> Operations;

    void SetUp() override
    {
        // Keep the grid's own reactions and record what the collection reports.
        auto Column = Cols->OnColumnChange;
        // Column is captured by value because this assignment replaces the member it was read
        // from. The change is recorded before the grid reacts, so changes set off by the reaction
        // follow it in the list.
        Cols->OnColumnChange = [this, Column](QObject *S, TKCustomColumn *C, TKColumnChangeKind K, int P) {
            Changes.append({C, K, P});
            Column(S, C, K, P);
        };
        auto Change = Cols->OnChange;
        Cols->OnChange = [this, Change](QObject *S, TKColumnsOperation Op, int V1, int V2) {
            Operations.append(Op);
            Change(S, Op, V1, V2);
        };
    }
    TKCustomColumn *Add(const QString &Caption = QString(), int Width = 80)
    {
        TKCustomColumn *C = Cols->Add<TTestTextColumn>(Caption);
        C->SetWidth(Width);
        return C;
    }
    void ShowWithInnerWidth(int Width)
    {
        Grid.resize(Width + 2, 300); // a one-pixel frame on each side
        Grid.show();
    }
};
} // namespace

TEST_F(ColumnsTest, NewColumnDefaults)
{
    TKCustomColumn C;
    EXPECT_EQ(C.Width(), 80);
    EXPECT_EQ(C.Options(), (TKColumnOptions{kcoCanClick, kcoCanSort, kcoCanMove}));
    EXPECT_EQ(C.WrapKind(), kwkEllipsis);
    EXPECT_EQ(C.ColumnType(), kctText);
    EXPECT_EQ(C.Header()->Color(), clDefault);
    EXPECT_EQ(C.Footer()->Color(), clWindow);
    EXPECT_EQ(C.Font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(C.Font().pointSize(), 9);
    EXPECT_EQ(C.Header()->GroupID(), -1);
    // A column outside a collection has no display position.
    EXPECT_EQ(C.Position(), -1);
}

TEST_F(ColumnsTest, WidthHasAMinimumAndReportsItsChange)
{
    TKCustomColumn *C = Add();
    Changes.clear();
    // The width is raised to the minimum of 8. The reported parameter is the change that took
    // effect, 8 - 80 = -72, and not the -77 asked for.
    C->SetWidth(3);
    EXPECT_EQ(C->Width(), 8);
    ASSERT_EQ(Changes.size(), 1);
    EXPECT_EQ(Changes[0].Kind, kccWidth);
    EXPECT_EQ(Changes[0].Param, -72);
}

TEST_F(ColumnsTest, LayoutFollowsDisplayOrderAndVisibility)
{
    Grid.SetOptions(Grid.Options() + kgoIndicator);
    TKCustomColumn *A = Add("A", 50), *B = Add("B", 60), *C = Add("C", 70);
    EXPECT_EQ(A->Left(), 12); // right of the indicator strip
    EXPECT_EQ(B->Left(), 62);
    // With C in front the lefts are counted anew: C at 12, then A at 12 + 70 = 82.
    C->SetPosition(0);
    EXPECT_EQ(C->Left(), 12);
    EXPECT_EQ(A->Left(), 82);
    EXPECT_EQ(A->Position(), 1);
    B->SetVisible(false);
    EXPECT_EQ(B->VisibleIndex(), -1);
    // Hidden B is left out and so is the 12-pixel strip: 70 + 50 = 120.
    EXPECT_EQ(Cols->ClientWidth(), 120);
    EXPECT_EQ(Cols->First(), C);
    EXPECT_EQ(Cols->Last(), A);
    EXPECT_EQ(C->NextColumn(false), A);
    A->SetEnabled(false);
    // With false the search passes over disabled columns, so A no longer counts; with true it is
    // found. Hidden columns are skipped either way, as B shows.
    EXPECT_EQ(C->NextColumn(false), nullptr);
    EXPECT_EQ(C->NextColumn(true), A);
    A->SetVisible(false);
    // The location goes by visible columns: C is alone although the collection still holds three.
    EXPECT_EQ(C->Location(), kclAlone);
}

TEST_F(ColumnsTest, AutoSizedColumnsShareTheSpareWidth)
{
    // Built as a form builds it: no sharing until the grid is complete.
    Grid.SetLoading(true);
    TKCustomColumn *A = Add("A", 100), *B = Add("B", 50);
    Add("Fixed", 30);
    A->SetOptions(A->Options() + kcoAutoSize);
    B->SetOptions(B->Options() + kcoAutoSize);
    ShowWithInnerWidth(630);
    Grid.SetLoading(false);
    Cols->ResizeColumns(nullptr, false);
    // The fixed column leaves 630 - 30 = 600, which is shared in proportion to the set widths 100
    // and 50, giving 400 and 200. The total then fits exactly, so the sideways bar has no range.
    EXPECT_EQ(A->Width(), 400);
    EXPECT_EQ(B->Width(), 200);
    EXPECT_EQ(Grid.HorzScrollBar()->Max(), 0);
}

TEST_F(ColumnsTest, OneSortedSearchAndDefaultColumnAtATime)
{
    TKCustomColumn *A = Add(), *B = Add();
    auto *Tree = Cols->Add<TTestTreeColumn>();
    A->SetSorted(true);
    B->SetSorted(true);
    EXPECT_FALSE(A->Sorted());
    EXPECT_TRUE(B->Sorted());
    // The tree column refuses to be sorted, and the refusal must not take the sorted state from B.
    Tree->SetSorted(true);
    EXPECT_FALSE(Tree->Sorted());
    EXPECT_TRUE(B->Sorted());

    A->SetOptions(A->Options() + kcoSearchColumn);
    B->SetOptions(B->Options() + kcoSearchColumn);
    EXPECT_FALSE(A->Options().Contains(kcoSearchColumn));
    EXPECT_TRUE(B->Options().Contains(kcoSearchColumn));

    A->SetDefault(true);
    B->SetDefault(true);
    EXPECT_FALSE(A->Default());
    EXPECT_TRUE(B->Default());
}

TEST_F(ColumnsTest, UniqueNameAndLookupByName)
{
    Add()->SetName("colText1");
    Add()->SetName("colText2");
    // 1 and 2 are taken, so the first free number is 3.
    EXPECT_EQ(Cols->UniqueName("colText"), QStringLiteral("colText3"));
    EXPECT_EQ(Cols->GetColumn("COLTEXT2"), Cols->GetItem(1));
    EXPECT_EQ(Cols->GetColumn("nothing"), nullptr);
}

TEST_F(ColumnsTest, InvalidMoveDoesNothingAndFiresNothing)
{
    Add("A");
    Add("B");
    Add("C");
    Operations.clear();
    Changes.clear();
    // With three columns the valid indexes are 0 to 2. The target is checked before anything is
    // reported, so listeners do not hear of a move that fails.
    Cols->MoveColumn(0, 5);
    EXPECT_TRUE(Operations.isEmpty());
    EXPECT_TRUE(Changes.isEmpty());
    EXPECT_EQ(Cols->GetItem(0)->Header()->Caption(), QStringLiteral("A"));
    Cols->MoveColumn(0, 2);
    EXPECT_EQ(Operations, QList<TKColumnsOperation>{kopMove});
    EXPECT_EQ(Cols->GetItem(2)->Header()->Caption(), QStringLiteral("A"));
    // Index order and display order are separate.
    EXPECT_EQ(Cols->GetPositionItem(0)->Header()->Caption(), QStringLiteral("A"));
}

TEST_F(ColumnsTest, GroupTitlesShareOneHalfHeightRectangle)
{
    Grid.SetHeaderSize(40);
    TKCustomColumn *A = Add("A", 50), *B = Add("B", 60);
    Add("C", 70);
    // Titles are compared without regard to case, so the neighbours form one group 50 + 60 = 110
    // wide. The title takes the upper half of the header, 40 / 2 = 20 high.
    A->Header()->SetGroupTitle("Visit");
    B->Header()->SetGroupTitle("VISIT");
    QRect R = A->GetMemberRect(kckHeader);
    // Starts as true so that the false expected below proves the call wrote it.
    bool Focused = true;
    ASSERT_TRUE(A->GetGroupHeaderRect(R, Focused));
    EXPECT_FALSE(Focused);
    EXPECT_EQ(R, QRect(A->Left(), 0, 110, 20));
}

TEST_F(ColumnsTest, GroupByIdWithoutTitlesKeepsTheFullHeight)
{
    Grid.SetHeaderSize(40);
    TKCustomColumn *A = Add("A", 50), *B = Add("B", 60);
    Cols->GetItem(1)->SetGroupID(3);
    A->SetGroupID(3);
    // Without a title there is no upper band to share, so the group rectangle keeps the full 40
    // pixels. It starts at A even when asked through B.
    B->Header()->SetGroupTitle(QString());
    QRect R = B->GetMemberRect(kckHeader);
    bool Focused;
    ASSERT_TRUE(B->GetGroupHeaderRect(R, Focused));
    EXPECT_EQ(R, QRect(A->Left(), 0, 110, 40));
    TKCustomColumn Alone;
    QRect Own(0, 0, 10, 10);
    // A column that belongs to no collection has no group, and the call returns false.
    EXPECT_FALSE(Alone.GetGroupHeaderRect(Own, Focused));
}

TEST_F(ColumnsTest, NotificationsReachRegisteredListenersUntilUnregistered)
{
    TKCustomColumn *C = Add();
    QList<TKColumnNotifyOperation> Seen;
    int Owner = 0;
    // The address of Owner serves as the key of the registration, and the same address removes it
    // again.
    C->RegisterNotification(&Owner, [&Seen](TKCustomColumn *, TKColumnNotifyOperation Op) { Seen.append(Op); });
    C->SetName("colRenamed");
    C->Header()->SetCaption("Caption");
    C->SetVisible(false);
    C->UnregisterNotification(&Owner);
    C->SetColor(clRed);
    // The rename is reported as a caption change too, hence two of that kind. The colour change
    // comes after unregistering and is missing.
    EXPECT_EQ(Seen, (QList<TKColumnNotifyOperation>{kcnCaptionChange, kcnCaptionChange, kcnVisibleChange}));
}

TEST_F(ColumnsTest, DeletingAColumnTakesItOutOfBothOrders)
{
    Add("A");
    Add("B");
    Add("C");
    Cols->Delete(1);
    ASSERT_EQ(Cols->Count(), 2);
    EXPECT_EQ(Cols->GetPositionItem(1)->Header()->Caption(), QStringLiteral("C"));
    // Deleting B moves C down from 2 to 1 in both index and display position, leaving no gap.
    EXPECT_EQ(Cols->GetItem(1)->Position(), 1);
    // A position out of range raises an exception instead of returning null.
    EXPECT_THROW(Cols->GetPositionItem(5), EListError);
    EXPECT_TRUE(Operations.contains(kopDelete));
}
