// Surveys and tasks moving rows through the server's order calls, and the
// deleted-items screen: flags per basket, one restore per basket, the
// server-side sort.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Practice/KalmoraOrderedCodeTables.h"
#include "Practice/KalmoraWastebasketListModule.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace OrderedAndDeletedListsTestLocal {

// Tests the ordered code tables and the deleted-items screen through their forms, with server
// calls recorded and answered by a fake host. Each fixture signs in, queues rows for the opening
// and returns the typed form; the test then moves, flags or sorts and looks at the recorded calls.
// A test that causes a reload queues the rows the server would return before it acts. Order
// matters in the builders: row positions and ordinals come from the order of the list passed in.
TDataSet *OrderedRows(const QString &AFunc, const QList<int> &AIDs)
{
    TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", AFunc);
    int ordinal = 1;
    for (int id : AIDs) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Row %1").arg(id));
        // Numbers by position in the list, not by ID: {11, 13, 12} gives row 13 the ordinal 2.
        t->FieldByName("ORDINAL")->SetAsInteger(ordinal++);
        t->Post();
    }
    t->First();
    return t;
}

// The ID identifies a record only together with the basket: 7 stands for one record in
// TBL_BODYPART and another in TBL_CLIENT.
struct TBinRow
{
    int ID;
    const char *Basket;
    int Kind;
};

TDataSet *BinRows(const QList<TBinRow> &ARows)
{
    TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", "RecycleBin");
    for (const TBinRow &r : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.ID);
        t->FieldByName("BASKET")->SetAsString(QString::fromLatin1(r.Basket));
        t->FieldByName("KIND_INDEX")->SetAsInteger(r.Kind);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Record %1").arg(r.ID));
        t->Post();
    }
    t->First();
    return t;
}

// googletest makes a new fixture for each test, so recorded calls and queued answers do not carry
// over from one to the next.
class OrderedListTest : public ::testing::Test
{
protected:
    template <class TForm>
    TForm *Open(const QString &AName, int AModuleID, const QString &AFunc, int ARights)
    {
        // The rights are in place before the screen opens, and differ per test to show what a
        // missing one blocks.
        Host.Resources.SignInWith({{AModuleID, ARights}});
        // Opening reads the list twice. The survey test relies on it: two reads here and one
        // reload make its three calls.
        for (int i = 0; i < 2; ++i)
            Host.Resources.Answer(AFunc, QVariant(), OrderedRows(AFunc, {11, 12, 13}));
        TKCustomModule *module = Host.Open(AName);
        // Null when the module did not open or its form has another class, so the callers assert
        // before using it.
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    TScreenHost Host;
};

class DeletedItemsTest : public ::testing::Test
{
protected:
    TKalmoraWastebasketListModuleForm *Open(const QList<TBinRow> &ARows)
    {
        Host.Resources.SignInWith({{10070, 0x8000}, {20120, 0x8000}});
        for (int i = 0; i < 2; ++i)
            Host.Resources.Answer("RecycleBin", QVariant(), BinRows(ARows));
        TKCustomModule *module = Host.Open("M_A_9");
        return module ? qobject_cast<TKalmoraWastebasketListModuleForm *>(module->Form()) : nullptr;
    }
    // Updates the action first, because its enabled state follows the flags only when it is
    // recomputed.
    bool RestoreEnabled(TKalmoraWastebasketListModuleForm *AForm)
    {
        AForm->actDeleteRecords->Update();
        return AForm->actDeleteRecords->isEnabled();
    }
    TScreenHost Host;
};

} // namespace OrderedAndDeletedListsTestLocal

using OrderedListTest = OrderedAndDeletedListsTestLocal::OrderedListTest;
using DeletedItemsTest = OrderedAndDeletedListsTestLocal::DeletedItemsTest;
using OrderedAndDeletedListsTestLocal::BinRows;
using OrderedAndDeletedListsTestLocal::OrderedRows;

// Tries both ends of the list: the first row can only go down and the last only up, with the edit
// right given in both cases.
TEST_F(OrderedListTest, MoveUpNeedsARowAboveAndTheEditRight)
{
    auto *form = Open<TKalmoraTaskListModuleForm>("M_9_2", 11260, "TASK", 2 | 0x8000);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->actMoveUp->Caption(), "Move up");
    form->dsGrid->DataSet()->First();
    EXPECT_FALSE(form->CanMove(-1));
    EXPECT_TRUE(form->CanMove(1));
    form->dsGrid->DataSet()->Last();
    EXPECT_TRUE(form->CanMove(-1));
    EXPECT_FALSE(form->CanMove(1));

}

TEST_F(OrderedListTest, WithoutTheEditRightNoSurveyMoves)
{
    auto *form = Open<TKalmoraSatisfactionListModuleForm>("M_4_2", 11250, "SATISFACTION", 0x8000);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->actMoveUp->Caption(), "Move Up");
    // The last row has rows above it, so only the missing right can be what blocks the move.
    form->dsGrid->DataSet()->Last();
    EXPECT_FALSE(form->CanMove(-1));
}

TEST_F(OrderedListTest, TaskMoveReloadsOntoTheMovedTask)
{
    auto *form = Open<TKalmoraTaskListModuleForm>("M_9_2", 11260, "TASK", 2 | 0x8000);
    ASSERT_TRUE(form);
    // Locate also makes row 13 current, and MoveCurrent works on the current row.
    ASSERT_TRUE(form->dsGrid->DataSet()->Locate("ID", 13));
    Host.Resources.Answer("ChangeTaskOrder", 1);
    // The order after the move, for the reload. Without it the form would have no new rows to
    // show.
    Host.Resources.Answer("TASK", QVariant(), OrderedRows("TASK", {11, 13, 12}));
    EXPECT_TRUE(form->MoveCurrent(-1));
    // The moved row comes first, then the neighbour it passes: 13 moves above 12. The IDs are
    // expected as text here, as numbers in the survey test.
    EXPECT_EQ(Host.Resources.LastCall("ChangeTaskOrder")->Args, (QVariantList{"13", "12"}));
    EXPECT_EQ(form->dsGrid->DataSet()->FieldByName("ID")->AsInteger(), 13);
    // The cursor follows the key and not the old position: 13 was at index 2 and is now at 1.
    EXPECT_EQ(form->grdList->CurrentRow(), 1);
}

TEST_F(OrderedListTest, SurveyMoveSendsNoKeyChangeAfterwards)
{
    auto *form = Open<TKalmoraSatisfactionListModuleForm>("M_4_2", 11250, "SATISFACTION", 2 | 0x8000);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->dsGrid->DataSet()->Locate("ID", 11));
    Host.Resources.Answer("ChangeSatisfactionOrder", 1);
    Host.Resources.Answer("SATISFACTION", QVariant(), OrderedRows("SATISFACTION", {12, 11, 13}));
    EXPECT_TRUE(form->MoveCurrent(1));
    EXPECT_EQ(Host.Resources.LastCall("ChangeSatisfactionOrder")->Args, (QVariantList{11, 12}));
    EXPECT_EQ(form->dsGrid->DataSet()->FieldByName("ID")->AsInteger(), 11);
    // Nothing is pending, so the next save sends nothing at all.
    EXPECT_TRUE(form->ChangedDataSetNames().isEmpty());
    // Compares the total number of calls, so a save that sent anything under any name would show.
    const size_t before = Host.Resources.Calls.size();
    form->ApplyChanges();
    EXPECT_EQ(Host.Resources.Calls.size(), before);

    // A refused move leaves the list as it was.
    Host.Resources.Answer("ChangeSatisfactionOrder", 0);
    EXPECT_FALSE(form->MoveCurrent(1));
    // Two reads from opening and one from the accepted move; the refused one adds no reload.
    EXPECT_EQ(Host.Resources.CallCount("SATISFACTION"), 3);
}

// Flags rows 0 and 2 first, which share the ID 7 but not the basket, then swaps row 2 for row 1 so
// that both flags lie in TBL_BODYPART.
TEST_F(DeletedItemsTest, RestoreOnlyWithinOneBasket)
{
    auto *form = Open({{7, "TBL_BODYPART", 0}, {8, "TBL_BODYPART", 0}, {7, "TBL_CLIENT", 8}});
    ASSERT_TRUE(form);
    EXPECT_FALSE(RestoreEnabled(form));
    form->grdList->SetSelected(0, true);
    form->grdList->SetSelected(2, true);
    // Same key, other basket: two records flagged.
    EXPECT_EQ(form->FlaggedCount(), 2);
    // Row 1 has the basket of one flagged row and the ID of neither, so it must not count as
    // flagged.
    EXPECT_FALSE(form->IsFlagged(1));
    EXPECT_FALSE(RestoreEnabled(form));
    EXPECT_EQ(Host.LastStatus(), "3 item(s) (2 flagged)");
    form->grdList->SetSelected(2, false);
    form->grdList->SetSelected(1, true);
    EXPECT_TRUE(RestoreEnabled(form));

    // Makes the fake answer the question with yes; the next test leaves this unset and expects no
    // restore.
    Host.Resources.ConfirmAnswer = true;
    // What is left after the restore, queued for the read that follows it.
    Host.Resources.Answer("RecycleBin", QVariant(), BinRows({{7, "TBL_CLIENT", 8}}));
    form->actDeleteRecords->Execute();
    // Asserted rather than expected, since the next line reads element 0.
    ASSERT_EQ(Host.Resources.Questions.size(), 1);
    EXPECT_EQ(Host.Resources.Questions[0],
              "You have asked to recover 2 item(s), click YES to continue or NO to Cancel.");
    ASSERT_EQ(Host.Resources.CallCount("RecoverRecord"), 1);
    // Both keys travel in one call as a comma-separated list, which works because they share a
    // basket.
    EXPECT_EQ(Host.Resources.LastCall("RecoverRecord")->Args, (QVariantList{"TBL_BODYPART", "7,8"}));
    EXPECT_EQ(form->FlaggedCount(), 0);
}

TEST_F(DeletedItemsTest, AnsweringNoSendsNothingAndKeepsTheFlags)
{
    auto *form = Open({{7, "TBL_BODYPART", 0}});
    ASSERT_TRUE(form);
    form->grdList->SetSelected(0, true);
    form->actDeleteRecords->Execute();
    EXPECT_EQ(Host.Resources.CallCount("RecoverRecord"), 0);
    // The flag survives the refusal, so the user can try again without choosing the rows anew.
    EXPECT_EQ(form->FlaggedCount(), 1);
}

TEST_F(DeletedItemsTest, SortingIsTheServers)
{
    auto *form = Open({{7, "TBL_BODYPART", 0}});
    ASSERT_TRUE(form);
    // Opening reads the list too, so the clicks are counted from here.
    const int before = Host.Resources.CallCount("RecycleBin");
    // Turns a column object into the index HeaderClicked takes, so the test does not depend on
    // column order. Gives -1 if the grid lacks the column.
    const auto column = [form](TKCustomColumn *c) {
        for (int i = 0; i < form->grdList->Columns()->Count(); ++i)
            if (form->grdList->Columns()->GetItem(i) == c)
                return i;
        return -1;
    };
    for (int i = 0; i < 2; ++i) {
        Host.Resources.Answer("RecycleBin", QVariant(), BinRows({{7, "TBL_BODYPART", 0}}));
        form->HeaderClicked(column(form->colDeletedOn));
    }
    // The two clicks on this column cause one read between them, while the two on colKind below
    // cause one each: before + 1, then before + 3.
    EXPECT_EQ(Host.Resources.CallCount("RecycleBin"), before + 1);
    // The third argument carries the sort to the server; it is 2 here and 0 after the clicks on
    // colKind.
    EXPECT_EQ(Host.Resources.LastCall("RecycleBin")->Args.value(2), 2);
    for (int i = 0; i < 2; ++i) {
        Host.Resources.Answer("RecycleBin", QVariant(), BinRows({{7, "TBL_BODYPART", 0}}));
        form->HeaderClicked(column(form->colKind));
    }
    EXPECT_EQ(Host.Resources.CallCount("RecycleBin"), before + 3);
    EXPECT_EQ(Host.Resources.LastCall("RecycleBin")->Args.value(2), 0);
    // A kind without a name gives an empty text instead of failing.
    EXPECT_EQ(TKalmoraWastebasketListModuleForm::KindName(20), "");
    EXPECT_EQ(TKalmoraWastebasketListModuleForm::KindName(45), "Adjuster");
}

// The filter box stands in the grid's input row over the description, and
// leaving it with a text filters every time, the same text too.
TEST_F(DeletedItemsTest, LeavingTheFilterBoxFiltersAgainWithTheSameText)
{
    auto *form = Open({{7, "TBL_BODYPART", 0}});
    ASSERT_TRUE(form);
    // The filter edit is the column's own in-place control, not a separate box placed over the
    // grid.
    EXPECT_EQ(form->colDescription->InplaceControl(), form->edtSearch);
    const int before = Host.Resources.CallCount("RecycleBin");
    form->edtSearch->setText(QStringLiteral("knee"));
    for (int i = 1; i <= 2; ++i) {
        Host.Resources.Answer("RecycleBin", QVariant(), BinRows({{7, "TBL_BODYPART", 0}}));
        // Sent straight to the edit, so no window needs real focus. sendEvent returns after
        // delivery, so the event may live on the stack.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(form->edtSearch, &out);
        // The text stays "knee" in both passes, and the count must still rise by one each time.
        EXPECT_EQ(Host.Resources.CallCount("RecycleBin"), before + i);
        EXPECT_EQ(Host.Resources.LastCall("RecycleBin")->Args.value(0), QStringLiteral("knee"));
    }
}
