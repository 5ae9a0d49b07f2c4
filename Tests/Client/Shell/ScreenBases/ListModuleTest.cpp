// The list screen base: status text, flags, searches with wrap-around,
// re-locating the context row, deleting flagged rows and a failed open.
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraListModule.h"
#include "ScreenFixtures.h"
#include "StringList.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Form under test, with two switches the tests set: Deleted is what DeleteRecords answers, and
// Refusal decides how the check of the whole form treats a save.
class TListTestForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TListTestForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraListModuleForm(AOwner, AParent)
    {
        auto *description = grdList->AddColumn<TKDBTextColumn>();
        description->SetFieldName("DESCRIPTION");
    }

    // False by default, so a delete counts as refused until a test sets this to true.
    bool Deleted = false;
    // Stays empty until DeleteRecords is called, which is how a test can tell that a delete was
    // held back.
    QString DeletedIDs;
    // How the screen's own check answers a save: refused with its marks
    // dropped (a list that never sends what it shows) or kept (a check the
    // edits fail, told on screen).
    enum TRefusal { NotRefused, DropsMarks, KeepsMarks } Refusal = NotRefused;
    // The base class answers first. A call that names a dataset keeps that answer; only the call
    // with an empty name, for the form as a whole, can be refused here.
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override
    {
        TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
        if (!ADataSetName.isEmpty() || Refusal == NotRefused)
            return;
        // The save is refused in both modes. What differs is what remains: DropsMarks leaves the
        // form unmodified afterwards, KeepsMarks leaves it modified.
        AAllow = false;
        if (Refusal == DropsMarks)
            ClearChanges();
    }
    // Records the IDs and answers with Deleted without removing a row, so the tests judge a delete
    // by the flags and search hits that remain.
    bool DeleteRecords(const QString &AIDs) override
    {
        DeletedIDs = AIDs;
        return Deleted;
    }
};

class TListTestModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    using TKalmoraListModule::TKalmoraListModule;
    // SetUp grants rights under this ID. Signing in again with another mask for the same ID
    // changes what the open form allows.
    static int ID() { return 90201; }
    static QString ModuleName() { return QStringLiteral("M_T_LIST"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TListTestForm>(); }
};

// Built during static initialisation, so M_T_LIST can already be opened by name when the first
// SetUp runs.
TKalmoraModuleRegistrar<TListTestModule> ListRegistrar;

// Rows with IDs 10, 20, 30 ... and a description each.
TMemTable *MakeRows(int ACount)
{
    // Returned as a raw pointer; the tests hand it straight to OpenList and do not delete it.
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("DESCRIPTION", ftString, 128);
    t->CreateDataSet();
    // Counting starts at 1 while grid rows start at 0, so row r holds ID (r + 1) * 10: row 0 is ID
    // 10 and row 5 is ID 60.
    for (int i = 1; i <= ACount; ++i) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(i * 10);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Row %1").arg(i));
        t->Post();
    }
    // Appending leaves the cursor on the last row, so it is moved back to the first.
    t->First();
    return t;
}

// A table that cannot be opened.
class TFailingTable : public TMemTable
{
public:
    using TMemTable::TMemTable;

protected:
    // Throws when the table is opened, not when it is built, so a test can still add fields and
    // pass it to OpenList.
    void InternalOpen() override { throw Exception(QStringLiteral("query failed")); }
};

class ListModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rights are granted before the module is opened, so the form comes up with them in place.
        FHost.Resources.SignInWith({{TListTestModule::ID(), 1 | 2 | 4 | 0x8000}});
        FModule = FHost.Open("M_T_LIST");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use FModule
        // and FForm without checking them.
        ASSERT_TRUE(FModule);
        FForm = qobject_cast<TListTestForm *>(FModule->Form());
        ASSERT_TRUE(FForm);
    }

    // The unit is set before the rows are opened, and an empty one gives "item(s)" in the status.
    // The true passed to OpenList clears the flags, so each load starts with none.
    void Load(int ACount, const QString &AUnit = QString())
    {
        FModule->SetContexts("MUnit", AUnit);
        FForm->OpenList("List.Test", MakeRows(ACount), true);
    }
    // Reads the dataset's current record, so it shows where a search or locate left the cursor.
    int CurrentID() const { return FForm->dsGrid->DataSet()->FieldByName("ID")->AsInteger(); }
    // Fills the result list directly, replacing earlier hits. The order of AIDs is the order in
    // which the searches visit them, whatever the order of the rows.
    void Hits(const QStringList &AIDs)
    {
        FForm->SearchResults()->Clear();
        for (const QString &id : AIDs)
            FForm->SearchResults()->Add(id);
    }

    TScreenHost FHost;
    // Both pointers refer to objects opened through FHost and are not deleted here. gtest builds a
    // new fixture for each test, so rights, recorded calls and form start fresh.
    TKCustomModule *FModule = nullptr;
    TListTestForm *FForm = nullptr;
};

} // namespace

TEST(ListStatusTest, CountUnitAndFlags)
{
    // An empty unit falls back to "item(s)", and the flagged part is left out when the count is 0.
    EXPECT_EQ(TKalmoraListModuleForm::StatusText(120, "", 0), "120 item(s)");
    EXPECT_EQ(TKalmoraListModuleForm::StatusText(120, "salutation(s)", 3), "120 salutation(s) (3 flagged)");
    EXPECT_EQ(TKalmoraListModuleForm::StatusText(0, "fee(s)", 0), "0 fee(s)");
}

TEST_F(ListModuleTest, StatusFollowsFlaggingAndUnflagging)
{
    Load(120);
    EXPECT_EQ(FHost.LastStatus(), "120 item(s)");
    FForm->grdList->SetSelected(0, true);
    FForm->grdList->SetSelected(5, true);
    EXPECT_EQ(FHost.LastStatus(), "120 item(s) (2 flagged)");
    // Flags are kept as record IDs, not row numbers: rows 0 and 5 give 10 and 60.
    EXPECT_EQ(FForm->Selections()->CommaText(), "10,60");
    FForm->grdList->SetSelected(0, false);
    EXPECT_EQ(FHost.LastStatus(), "120 item(s) (1 flagged)");
    FForm->grdList->SetSelected(5, false);
    EXPECT_EQ(FHost.LastStatus(), "120 item(s)");

    FModule->SetContexts("MUnit", "salutation(s)");
    for (int row : {1, 2, 3})
        FForm->grdList->SetSelected(row, true);
    EXPECT_EQ(FHost.LastStatus(), "120 salutation(s) (3 flagged)");
}

TEST_F(ListModuleTest, FlagColumnShowsTheFlagImage)
{
    Load(3);
    FForm->grdList->SetSelected(1, true);
    // Calls the formatting handler directly and returns the text it sets for the flag column: "2"
    // on a flagged row, "-1" on one without a flag.
    const auto flagText = [this](int row) {
        QString text;
        TColor color = clWindowText;
        QFont font;
        FForm->colFlagsCellFormatting(FForm->colFlags, row, text, color, font, {});
        return text;
    };
    EXPECT_EQ(flagText(1), "2");
    EXPECT_EQ(flagText(0), "-1");
    // While the form loads, no row shows a flag.
    FForm->BeginUpdate();
    EXPECT_EQ(flagText(1), "-1");
    FForm->EndUpdate();
}

TEST_F(ListModuleTest, FlagsSurviveReloadingUnlessCleared)
{
    Load(5);
    FForm->grdList->SetSelected(2, true);
    // The reload brings a new table with the same IDs. With false the flag on ID 30 is kept and
    // still counted.
    FForm->OpenList("List.Test", MakeRows(5), false);
    EXPECT_EQ(FForm->GetSelectedCount(), 1);
    EXPECT_EQ(FHost.LastStatus(), "5 item(s) (1 flagged)");
    FForm->OpenList("List.Test", MakeRows(5), true);
    EXPECT_EQ(FForm->GetSelectedCount(), 0);
}

// A list initialised (its rows read) but never shown holds its grid in no
// update once the initialisation is over; shown later, it still fits its
// columns to the rows at its first showing.
TEST_F(ListModuleTest, AListNeverShownLeavesItsGridOutOfUpdate)
{
    FModule->InitializeView();
    Load(3);
    // Runs work still queued by the initialisation, so an update that ends later is over before
    // the count is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_EQ(FForm->grdList->UpdateCount(), 0);
    FForm->resize(600, 300);
    FForm->show();
    // Rendering to a pixmap forces layout and painting; the passes after it let work run that was
    // itself queued by an earlier event.
    FForm->grab();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(FForm->grdList->FittedRowCount(), 3);
    EXPECT_EQ(FForm->grdList->UpdateCount(), 0);
}

TEST_F(ListModuleTest, SearchesWrapAroundBothWays)
{
    Load(10);
    // With no hits each search returns false instead of wrapping.
    EXPECT_FALSE(FForm->SearchFirst());
    EXPECT_FALSE(FForm->SearchNext());
    EXPECT_FALSE(FForm->SearchPrevious());

    // The hits are not in row order. The index goes 0 (70), 1 (20), then 2 (50) by SearchLast;
    // next wraps to 0 and previous wraps back to 2.
    Hits({"70", "20", "50"});
    ASSERT_TRUE(FForm->SearchFirst());
    EXPECT_EQ(CurrentID(), 70);
    EXPECT_TRUE(FForm->SearchNext());
    EXPECT_EQ(CurrentID(), 20);
    EXPECT_TRUE(FForm->SearchLast());
    EXPECT_EQ(CurrentID(), 50);
    EXPECT_TRUE(FForm->SearchNext());
    EXPECT_EQ(CurrentID(), 70);
    EXPECT_EQ(FForm->SearchIndex(), 0);
    EXPECT_TRUE(FForm->SearchPrevious());
    EXPECT_EQ(CurrentID(), 50);
    // IsSearchHit takes a grid row, not a position among the hits: row 1 is ID 20, row 0 is ID 10.
    EXPECT_TRUE(FForm->IsSearchHit(1));
    EXPECT_FALSE(FForm->IsSearchHit(0));
}

TEST_F(ListModuleTest, HitMissingFromTheListLeavesTheCurrentRow)
{
    Load(10);
    // 30 is listed, 999 is not, and 1 is only the beginning of 10.
    Hits({"30", "999", "1"});
    ASSERT_TRUE(FForm->SearchFirst());
    EXPECT_EQ(CurrentID(), 30);
    EXPECT_FALSE(FForm->SearchNext());
    EXPECT_EQ(CurrentID(), 30);
    // An ID that only starts like a listed one is no hit.
    EXPECT_FALSE(FForm->LocateSearchResult(2, false));
    EXPECT_EQ(CurrentID(), 30);
    // Three hits have indexes 0 to 2, so 3 is out of range and gives false.
    EXPECT_FALSE(FForm->LocateSearchResult(3, false));
}

TEST_F(ListModuleTest, HitsColourTheirRowsAndGreyTheOthers)
{
    Load(4);
    Hits({"20"});
    FForm->SearchFirst();
    TColor cell = clWhite, grid = clWhite, text = clWindowText;
    QString s;
    QFont f;
    FForm->grdListCellColoring(nullptr, 2, 1, cell, grid, {});
    EXPECT_EQ(cell, TColor(15326936));
    // The handler changes the colour it is given, so it is reset before the next row; otherwise
    // the hit's colour would carry over.
    cell = clWhite;
    FForm->grdListCellColoring(nullptr, 2, 0, cell, grid, {});
    EXPECT_EQ(cell, clWhite);
    FForm->grdListCellFormatting(nullptr, 2, 0, s, text, f, {});
    EXPECT_EQ(text, clGray);
    // text still holds clGray from the call before, so the handler has to set the hit's colour
    // itself for this to pass.
    FForm->grdListCellFormatting(nullptr, 2, 1, s, text, f, {});
    EXPECT_EQ(text, clWindowText);
}

TEST_F(ListModuleTest, ContextRowIsFoundAgainOrTheFirstRow)
{
    Load(10);
    struct
    {
        // 0, -1 and 55 match no row and fall back to the first one, ID 10.
        int Context, Expected;
    } cases[] = {{40, 40}, {0, 10}, {-1, 10}, {55, 10}};
    for (const auto &c : cases) {
        // Starts from the last row, ID 100, so that ending on 10 or 40 must be the work of
        // LocateContextID.
        FForm->dsGrid->DataSet()->Last();
        FModule->SetContexts("ContextID", c.Context);
        EXPECT_TRUE(FForm->LocateContextID("ID"));
        EXPECT_EQ(CurrentID(), c.Expected) << c.Context;
    }
    // Moving in the grid keeps the context.
    FForm->dsGrid->DataSet()->Locate("ID", 70);
    FForm->grdListAfterChangeRow(nullptr, 0);
    EXPECT_EQ(FModule->GetContexts("ContextID").toInt(), 70);
}

TEST_F(ListModuleTest, DeleteNeedsFlagsAndKeepsThemWhenRefused)
{
    Load(5);
    FForm->actDeleteRecords->Update();
    EXPECT_FALSE(FForm->actDeleteRecords->isEnabled());
    Hits({"20"});
    FForm->SearchFirst();
    FForm->grdList->SetSelected(1, true);
    FForm->grdList->SetSelected(3, true);
    // Execute returns true although DeleteRecords answers false: it tells that the action ran, not
    // that rows were deleted.
    EXPECT_TRUE(FForm->actDeleteRecords->Execute());
    EXPECT_EQ(FForm->DeletedIDs, "20,40");
    EXPECT_EQ(FForm->GetSelectedCount(), 2);
    EXPECT_EQ(FForm->SearchResults()->Count(), 1);

    FForm->Deleted = true;
    EXPECT_TRUE(FForm->actDeleteRecords->Execute());
    EXPECT_EQ(FForm->GetSelectedCount(), 0);
    EXPECT_EQ(FForm->SearchResults()->Count(), 0);
}

TEST_F(ListModuleTest, DeleteWaitsForAnEditOfAnotherRowUnlessTheListNeverSendsIt)
{
    const struct
    {
        TListTestForm::TRefusal Refusal;
        bool Deletes;
    } cases[] = {{TListTestForm::DropsMarks, true}, {TListTestForm::KeepsMarks, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Refusal));
        Load(4);
        FForm->Refusal = c.Refusal;
        FForm->DeletedIDs.clear();
        // The flag is on row 0 (ID 10) and the edit on row 3 (ID 40), so the pending edit is not
        // in the row to be deleted.
        FForm->grdList->SetSelected(0, true);
        FForm->grdList->ApplyChange("DESCRIPTION", 3, "Typed");
        ASSERT_TRUE(FForm->IsModified("List.Test"));
        // With DropsMarks the refused save leaves nothing modified and "10" is deleted. With
        // KeepsMarks the form stays modified and DeleteRecords is not reached.
        FForm->actDeleteRecords->Execute();
        EXPECT_EQ(FForm->DeletedIDs, c.Deletes ? "10" : "");
        EXPECT_EQ(FForm->IsModified(), !c.Deletes);
        EXPECT_EQ(FForm->grdList->FieldByName("DESCRIPTION", 3), "Typed");
        // Both cases share one form, so the edit left by KeepsMarks and the flags are removed
        // before the next case.
        FForm->ClearChanges();
        FForm->ClearSelections();
    }
}

TEST_F(ListModuleTest, RightsGateNewRowsEditsAndDeletes)
{
    Load(3);
    FForm->grdList->SetSelected(0, true);
    // Signing in again replaces the rights of the open form. The actions pick them up at the next
    // Update, the grid handlers when they are called.
    FHost.Resources.SignInWith({{TListTestModule::ID(), 0x8000}});
    FForm->actNewRecord->Update();
    FForm->actDeleteRecords->Update();
    EXPECT_FALSE(FForm->actNewRecord->isEnabled());
    EXPECT_FALSE(FForm->actDeleteRecords->isEnabled());
    // Starts as true, so a false afterwards can only come from the handler.
    bool allow = true;
    int count = 1;
    QObject *data = nullptr;
    FForm->grdListBeforeAddRow(nullptr, count, data, allow);
    EXPECT_FALSE(allow);
    bool accept = true;
    FForm->grdListBeforeEdit(nullptr, 2, 0, accept);
    EXPECT_FALSE(accept);

    FHost.Resources.SignInWith({{TListTestModule::ID(), 2}});
    accept = true;
    FForm->grdListBeforeEdit(nullptr, 2, 0, accept);
    EXPECT_TRUE(accept);
}

TEST_F(ListModuleTest, PrintIsOffUntilTheScreenGivesItSomethingToDo)
{
    Load(3);
    FForm->actPrint->Update();
    EXPECT_FALSE(FForm->actPrint->isEnabled());
    // An empty handler is enough: the action is enabled because OnExecute is assigned, not because
    // of what it does.
    FForm->actPrint->OnExecute = [](TCustomAction *) {};
    FForm->actPrint->Update();
    EXPECT_TRUE(FForm->actPrint->isEnabled());
}

TEST_F(ListModuleTest, ListThatFailsToOpenLeavesTheFormReadOnly)
{
    Load(4);
    auto *failing = new TFailingTable;
    failing->FieldDefs().Add("ID", ftInteger);
    // The exception reaches the caller, the grid becomes read-only and the four rows loaded before
    // stay in place.
    EXPECT_THROW(FForm->OpenList("List.Test", failing, true), Exception);
    EXPECT_TRUE(FForm->grdList->ReadOnly);
    EXPECT_EQ(FForm->dsGrid->DataSet()->RecordCount(), 4);
}

#include "ListModuleTest.moc"
