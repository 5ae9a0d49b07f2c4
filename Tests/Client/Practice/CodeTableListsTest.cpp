// The code-table lists: deleting flagged rows, the code search, new rows
// from the sequence with their defaults, the modifiers' exclusive flags, the
// fee-type colour number and every member opening with its own query.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "StringList.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace CodeTableListsTestLocal {

// Rows of a member's query: (ID, CODE) pairs, described after their code.
TDataSet *CodeRows(const QString &AService, const QString &AFunc, const QList<QPair<int, QString>> &ARows)
{
    // The table comes with the columns registered for the service and function. ID has to be among
    // them, while CODE and DESCRIPTION are filled where the member has them, so one helper serves
    // lists of different shapes.
    TMemTable *t = TFakeResources::Table(AService, AFunc);
    for (const auto &r : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.first);
        if (TField *code = t->FindField("CODE"))
            code->SetAsString(r.second);
        if (TField *description = t->FindField("DESCRIPTION"))
            description->SetAsString(r.second + QStringLiteral(" description"));
        t->Post();
    }
    // Appending leaves the cursor on the last row; the screen is given the table standing on its
    // first.
    t->First();
    return t;
}

// GoogleTest builds a new fixture object for each TEST_F, so recorded calls, queued answers and
// the signed-in user do not carry over from one test to the next.
class CodeTableListTest : public ::testing::Test
{
protected:
    // The screen loads twice as it opens (shown, then updated): the rows
    // are answered for both.
    template <class TForm>
    TForm *Open(const QString &AModuleName, int AModuleID, const QList<QPair<int, QString>> &ARows,
                int ARights = 1 | 2 | 4 | 0x8000)
    {
        // Rights and answers have to be in place before Host.Open, because the screen runs its
        // queries while opening.
        Host.Resources.SignInWith({{AModuleID, ARights}});
        const TKalmoraCodeTable *table = KalmoraCodeTables::Find(AModuleID);
        for (int i = 0; i < 2; ++i)
            Host.Resources.Answer(QString::fromLatin1(table->Query), QVariant(),
                                  CodeRows(QString::fromLatin1(table->Service), QString::fromLatin1(table->Query), ARows));
        TKCustomModule *module = Host.Open(AModuleName);
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }

    TScreenHost Host;
};

} // namespace CodeTableListsTestLocal

using CodeTableListTest = CodeTableListsTestLocal::CodeTableListTest;
using CodeTableListsTestLocal::CodeRows;

// Follows a deletion from flagging to reload. Rows 0 and 1 hold IDs 7 and 9, so a single
// ArchiveRecord call carries "7,9", and the list then fetches itself again.
TEST_F(CodeTableListTest, FlaggedInjuriesAreArchivedInOneCallWithoutAQuestion)
{
    auto *form = Open<TKalmoraInjuryListModuleForm>(
        "M_1_9", 11040, {{7, "SPR"}, {9, "STR"}, {11, "FX"}});
    ASSERT_TRUE(form);
    EXPECT_EQ(Host.LastStatus(), "3 injury(s)");
    // With no row flagged the action must not be usable: either Update reports false or the action
    // ends up disabled.
    EXPECT_FALSE(form->actDeleteRecords->Update() && form->actDeleteRecords->isEnabled());
    form->grdList->SetSelected(0, true);
    form->grdList->SetSelected(1, true);
    EXPECT_EQ(Host.LastStatus(), "3 injury(s) (2 flagged)");

    // The Delete key belongs to the grid here, not to the action.
    EXPECT_TRUE(form->actDeleteRecords->shortcut().isEmpty());
    // Queued before the key is sent, since the reload happens inside the key handler. It holds
    // just the row that survives, ID 11.
    Host.Resources.Answer("INJURY", QVariant(), CodeRows("SERVICE_HOUSEKEEPING", "INJURY", {{11, "FX"}}));
    int key = Qt::Key_Delete;
    form->grdList->OnKeyDown(form->grdList, key, {});
    // The key is passed by reference; zero tells the grid that the handler has consumed it.
    EXPECT_EQ(key, 0);

    ASSERT_EQ(Host.Resources.CallCount("ArchiveRecord"), 1);
    const TFakeCall *archive = Host.Resources.LastCall("ArchiveRecord");
    EXPECT_EQ(archive->Args, (QVariantList{"TBL_INJURY", "7,9"}));
    EXPECT_TRUE(Host.Resources.Questions.isEmpty());
    // Two loads while opening plus one after archiving.
    EXPECT_EQ(Host.Resources.CallCount("INJURY"), 3);
    EXPECT_EQ(Host.LastStatus(), "1 injury(s)");
}

// The server answers a search with matching IDs, one per line. "2\r\n3" marks SH and SHL as hits;
// the four rows all stay in the dataset, the cursor moves to the first hit and the misses are
// painted grey.
TEST_F(CodeTableListTest, CodeSearchPaintsHitsAndFiltersNothing)
{
    auto *form = Open<TKalmoraBodyPartListModuleForm>(
        "M_1_1", 11010,
        {{1, "KN"}, {2, "SH"}, {3, "SHL"}, {4, "LB"}});
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->edtCode);
    // The box stands in the grid's input row, over the code column.
    EXPECT_EQ(form->ColumnOf(QStringLiteral("CODE"))->InplaceControl(), form->edtCode);
    Host.Resources.Answer("SearchBodyPartByCode", QStringLiteral("2\r\n3"));
    form->edtCode->setText("sh");
    EXPECT_TRUE(form->SearchByCode(form->edtCode->text()));
    // The typed "sh" goes to the server in upper case, while the module context checked below
    // keeps it as typed.
    EXPECT_EQ(Host.Resources.LastCall("SearchBodyPartByCode")->Args, (QVariantList{"SH"}));
    EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), 4);
    EXPECT_EQ(form->dsGrid->DataSet()->FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(Host.Manager->ActiveModule()->GetContexts("SearchBy").toInt(), 1);
    EXPECT_EQ(Host.Manager->ActiveModule()->GetContexts("SearchContext").toString(), "sh");

    // Runs the grid's formatting handler for one cell of column 2. The colour starts as
    // clWindowText, so getting that value back means the handler left the row unmarked.
    const auto textColor = [form](int ARow) {
        QString text;
        TColor color = clWindowText;
        QFont font;
        form->grdListCellFormatting(form->grdList, 2, ARow, text, color, font, {});
        return color;
    };
    // Row 1 is ID 2, a hit; row 0 is ID 1, which the search did not return.
    EXPECT_EQ(textColor(1), clWindowText);
    EXPECT_EQ(textColor(0), clGray);

    // Entering the box again starts afresh.
    form->ResetSearch();
    EXPECT_TRUE(form->edtCode->text().isEmpty());
    // An empty result list must mean "no search" and not "no hits", otherwise every row would now
    // turn grey.
    EXPECT_EQ(form->SearchResults()->Count(), 0);
    EXPECT_EQ(textColor(0), clWindowText);
}

// Execute alone has to produce a complete row: the key comes from the server's sequence, here
// 1234, and the flags get their defaults without an edit by the user.
TEST_F(CodeTableListTest, NewModifierTakesItsKeyAndDefaultsBeforeAnythingIsTyped)
{
    auto *form = Open<TKalmoraModifierListModuleForm>("M_5_A", 11090,
                                                      {{5, "GP"}});
    ASSERT_TRUE(form);
    Host.Resources.Answer("GetValue", 1234);
    form->actNewRecord->Execute();
    TDataSet *ds = form->dsGrid->DataSet();
    ASSERT_EQ(ds->RecordCount(), 2);
    // One number is requested from the modifier sequence for the one new row.
    EXPECT_EQ(Host.Resources.LastCall("GetValue")->Args, (QVariantList{"SEQ_MODIFIER", 1}));
    // Asks the grid where the new row landed, so the checks don't depend on whether it is inserted
    // above or below the existing one.
    const int row = form->grdList->CurrentRow();
    EXPECT_EQ(form->grdList->FieldByName("ID", row), "1234");
    EXPECT_EQ(form->grdList->FieldByName("BRING_FORWARD", row), "Y");
    EXPECT_EQ(form->grdList->FieldByName("PQRS_FUNC", row), "N");
    EXPECT_EQ(form->grdList->FieldByName("ALLOW_FOR_FUNC", row), "N");
}

// Setting one flag to Y pushes the other to N, in both directions. The edits go through SetCell,
// as the exclusion is a reaction to a cell change in the grid.
TEST_F(CodeTableListTest, ModifierFlagsExcludeEachOther)
{
    auto *form = Open<TKalmoraModifierListModuleForm>("M_5_A", 11090,
                                                      {{5, "GP"}});
    ASSERT_TRUE(form);
    const int bringForward = form->ColumnIndexOf("BRING_FORWARD"), pqrs = form->ColumnIndexOf("PQRS_FUNC");
    form->grdList->SetCell(bringForward, 0, "Y");
    form->grdList->SetCell(pqrs, 0, "Y");
    EXPECT_EQ(form->grdList->FieldByName("PQRS_FUNC", 0), "Y");
    EXPECT_EQ(form->grdList->FieldByName("BRING_FORWARD", 0), "N");
    form->grdList->SetCell(bringForward, 0, "Y");
    EXPECT_EQ(form->grdList->FieldByName("BRING_FORWARD", 0), "Y");
    EXPECT_EQ(form->grdList->FieldByName("PQRS_FUNC", 0), "N");
    // Clearing one leaves the other alone.
    form->grdList->SetCell(bringForward, 0, "N");
    // Both flags are N at this point, which is allowed: the rule is at most one Y, not exactly
    // one.
    EXPECT_EQ(form->grdList->FieldByName("PQRS_FUNC", 0), "N");
    EXPECT_TRUE(form->ChangedDataSetNames().contains("List.Modifier"));
}

// Checks both directions of the colour edit: the stored text is decoded to preset the chooser, and
// the chosen colour is written back to the row as decimal text.
TEST_F(CodeTableListTest, FeeTypeColourIsStoredAsItsDecimal)
{
    auto *form = Open<TKalmoraFeeTypeListModuleForm>("M_5_7", 11070, {{3, "Treatment"}});
    ASSERT_TRUE(form);
    form->grdList->ApplyChange("COLOR", 0, "255");
    QColor offered;
    {
        // The replacement chooser lives for this inner block, just long enough to cover EditColor.
        // It notes the colour it was offered and returns true, which stands for a confirmed
        // choice.
        const TSeamOverride choose(KalmoraCodeTableSeams::FeeTypeColor,
                                   std::function<bool(const QColor &, QColor &)>([&offered](const QColor &AInitial, QColor &AChosen) {
                                       offered = AInitial;
                                       AChosen = QColor(94, 129, 172);
                                       return true;
                                   }));
        form->EditColor(0);
    }
    // 255 fills the lowest byte, and that byte is red; reading the number as RRGGBB would give
    // blue.
    EXPECT_EQ(offered, QColor(255, 0, 0));
    EXPECT_EQ(form->grdList->FieldByName("COLOR", 0), "11305310");
    EXPECT_TRUE(form->ChangedDataSetNames().contains("List.FeeType"));
}

TEST(CodeTableColourTest, StoredAsBlueGreenRedDecimal)
{
    // Red is the lowest byte, then green, then blue: 94 + 129 * 256 + 172 * 65536 = 94 + 33024 +
    // 11272192 = 11305310.
    EXPECT_EQ(KalmoraCodeTables::ColorToStored(QColor(94, 129, 172)), 11305310);
    EXPECT_EQ(KalmoraCodeTables::StoredToColor("11305310"), QColor(94, 129, 172));
    EXPECT_EQ(KalmoraCodeTables::StoredToColor("255"), QColor(255, 0, 0));
}

// The mask 2 | 0x8000 leaves out bits 1 and 4 of the fixture's default. The right is enforced
// twice: the action is disabled, and the grid refuses a row even when AddRow is called directly.
TEST_F(CodeTableListTest, WithoutTheAddRightNoRowIsAppended)
{
    auto *form = Open<TKalmoraSalutationListModuleForm>(
        "M_2_A", 11170, {{1, "Mr."}}, 2 | 0x8000);
    ASSERT_TRUE(form);
    form->actNewRecord->Update();
    EXPECT_FALSE(form->actNewRecord->isEnabled());
    form->grdList->AddRow(1, nullptr, false);
    EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), 1);
    // The refusal comes before the key is requested, so no sequence number is used up.
    EXPECT_EQ(Host.Resources.CallCount("GetValue"), 0);
    // The salutation list keeps a print action that does nothing.
    form->actPrint->Update();
    EXPECT_TRUE(form->actPrint->isVisible());
    EXPECT_FALSE(form->actPrint->isEnabled());
}

// Every member opens by its module name, runs its own query and registers
// the rows under its dataset name.
TEST(CodeTableMembersTest, EveryMemberOpensItsOwnTable)
{
    // Unit is the text that follows the row count in the status line; the ID is used both for the
    // rights and to find the table's description.
    struct TMember
    {
        const char *Name;
        int ID;
        const char *Unit;
    };
    const TMember members[] = {
        {"M_1_1", 11010, "body part(s)"}, {"M_1_9", 11040, "injury(s)"},    {"M_2_2", 11120, "category(s)"},
        {"M_4_1", 11030, "category(s)"},  {"M_5_9", 11110, "location(s)"},  {"M_5_2", 11050, "status"},
        {"M_5_A", 11090, "modifier(s)"},  {"M_5_7", 11070, "type(s)"},      {"M_2_A", 11170, "salutation(s)"},
        {"M_9_1", 11180, "category(s)"},  {"M_2_1", 11230, "district(s)"},  {"M_1_7", 11240, "goal(s)"},
        {"M_1_6", 11220, "level(s)"},     {"M_2_5", 11280, "network(s)"},   {"M_1_4", 11290, "type(s)"},
        {"M_7_2", 11300, "holiday(s)"},   {"M_5_1", 11400, "item(s)"},      {"M_7_8", 10092, "type(s)"},
        {"M_6_1", 10900, "type(s)"},      {"M_2_9", 11610, "race(s)"},      {"M_1_8", 11022, "code(s)"},
        {"M_2_B", 11310, "zone(s)"},      {"M_7_0", 12400, "reason(s)"},    {"M_2_4", 11320, "description(s)"},
    };
    for (const TMember &m : members) {
        // Names the member in the output of a failing check, which the loop would otherwise leave
        // unclear.
        SCOPED_TRACE(m.Name);
        // A new host per member keeps one screen's answers and calls out of the next. A failed
        // ASSERT_TRUE below still ends the whole test, so later members are then not tried.
        TScreenHost host;
        // 0x8000 by itself has to be enough to open a list; the editing bits are left out.
        host.Resources.SignInWith({{m.ID, 0x8000}});
        const TKalmoraCodeTable *table = KalmoraCodeTables::Find(m.ID);
        ASSERT_TRUE(table);
        for (int i = 0; i < 2; ++i)
            host.Resources.Answer(QString::fromLatin1(table->Query), QVariant(),
                                  CodeRows(QString::fromLatin1(table->Service), QString::fromLatin1(table->Query), {{1, "A"}}));
        TKCustomModule *module = host.Open(QString::fromLatin1(m.Name));
        ASSERT_TRUE(module);
        auto *form = qobject_cast<TKalmoraCodeTableListModuleForm *>(module->Form());
        ASSERT_TRUE(form);
        EXPECT_EQ(module->ClassType()->Category(), "HOUSEKEEPING");
        EXPECT_TRUE(form->DataSetByName(QString::fromLatin1(table->DataSet)));
        // With one row answered, body parts read "1 body part(s)" and M_5_2 reads "1 status".
        EXPECT_EQ(host.LastStatus(), QStringLiteral("1 ") + QLatin1String(m.Unit));
        const TFakeCall *query = host.Resources.LastCall(QString::fromLatin1(table->Query));
        ASSERT_TRUE(query);
        // The parameter list must match exactly: CountryID alone for a table that is kept per
        // country, otherwise none.
        EXPECT_EQ(query->Params, table->CountryParam ? QStringList{"CountryID"} : QStringList{});
    }
}
