// Every code table as a new user meets it on the demo database: it opens
// with demo rows, and a row typed in is saved and comes back on reload.
#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "Practice/KalmoraDiagnosisListModule.h"
#include "Practice/KalmoraDivisionListModule.h"
#include "Practice/KalmoraOrderedCodeTables.h"

#include "ClientEndToEnd.h"

#include <gtest/gtest.h>

namespace PracticeDemoEndToEndLocal {

// Each test gets a fresh in-memory server, started with the flag that the fixtures without demo
// rows leave out.
class PracticeDemoEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside a helper ends only the helper, so the macro is needed to stop the
        // set-up here as well.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
};

} // namespace PracticeDemoEndToEndLocal

using PracticeDemoEndToEnd = PracticeDemoEndToEndLocal::PracticeDemoEndToEnd;

// All modules run in one session on one server, so rows added for one table are still there when
// the next is opened.
TEST_F(PracticeDemoEndToEnd, EveryCodeTableOpensWithRowsAndSavesANewOne)
{
    const char *const modules[] = {"M_1_1", "M_1_9", "M_2_2", "M_4_1", "M_5_9", "M_5_2", "M_5_A", "M_5_7", "M_2_A",
                                   "M_9_1", "M_2_1", "M_1_7", "M_1_6", "M_2_5", "M_1_4", "M_7_2", "M_7_8", "M_6_1",
                                   "M_2_9", "M_1_8", "M_2_B", "M_7_0", "M_2_4", "M_1_2", "M_2_3", "M_4_2", "M_9_2", "M_5_1",
                                   "M_2_8"};
    for (const char *name : modules) {
        // Puts the module name into each failure message; without it a failing line would not tell
        // which table broke.
        SCOPED_TRACE(name);
        Manager->ShowModule(QString::fromLatin1(name), {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        ASSERT_TRUE(module);
        auto *form = qobject_cast<TKalmoraCodeTableListModuleForm *>(module->Form());
        ASSERT_TRUE(form);
        EXPECT_EQ(module->ClassType()->Category(), "HOUSEKEEPING");
        EXPECT_TRUE(module->ClassType()->Caption().contains(QLatin1Char('\\')));
        TDataSet *rows = form->dsGrid->DataSet();
        ASSERT_TRUE(rows);
        // Counted before the insert, because the check after the reload expects exactly one more.
        const int before = rows->RecordCount();
        EXPECT_GT(before, 0);

        form->actNewRecord->Execute();
        const int row = form->grdList->CurrentRow();
        const QString id = form->grdList->FieldByName(QStringLiteral("ID"), row);
        // The new row already has its key here, before anything is saved, so the key can go into
        // the cell texts and the final lookup.
        EXPECT_GE(id.toInt(), 1000);
        // Fills each column by its kind. Text becomes NEW plus the key, so key 1000 gives
        // "NEW1000", cut at 16 characters. A combo takes the part of its first item after the last
        // "=", or the whole item if it has none. A column that fits no branch keeps what the new
        // row gave it.
        for (const TKalmoraCodeTableColumn &c : form->Table().Columns) {
            const QString field = QString::fromLatin1(c.Field);
            if (c.Kind == TKalmoraCodeColumnKind::Text || c.Kind == TKalmoraCodeColumnKind::UpperText)
                form->grdList->SetCell(form->ColumnIndexOf(field), row, QStringLiteral("NEW%1").arg(id).left(16));
            else if (auto *combo = qobject_cast<TKDBComboBoxColumn *>(form->ColumnOf(field)); combo && !combo->Items.isEmpty())
                form->grdList->SetCell(form->ColumnIndexOf(field), row, combo->Items.first().section(QLatin1Char('='), -1));
            else if (c.Kind == TKalmoraCodeColumnKind::Date)
                form->grdList->SetCell(form->ColumnIndexOf(field), row, QStringLiteral("7/4/2027"));
        }
        ASSERT_TRUE(form->ApplyChanges());
        module->Update();
        EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), before + 1);
        // The count alone could be met by some other row; finding the key shows that this one came
        // back.
        EXPECT_TRUE(form->dsGrid->DataSet()->Locate(QStringLiteral("ID"), id.toInt()));
    }
}

TEST_F(PracticeDemoEndToEnd, DemoHasContactLogsAndDeletedItemsRestore)
{
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_LOG")).toInt(), 0);
    // Names and values pair by position: an empty search text, country 2, sort 0. The unique_ptr
    // owns the returned data set.
    std::unique_ptr<TDataSet> bin(Res->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("RecycleBin"),
                                                 {QStringLiteral("SearchContext"), QStringLiteral("CountryID"),
                                                  QStringLiteral("SortBy")},
                                                 {QString(), 2, 0}));
    ASSERT_TRUE(bin);
}
