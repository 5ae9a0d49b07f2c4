// Every check column of the data grids of every screen the program registers,
// on the field it is bound to as the server stores a flag (one character,
// "Y" or "N"): the row holding "Y" reads ticked and the other not, and where
// the user may tick, Space writes the flag's own letters back, whatever
// strings the grid itself was given.
#include "ClientEndToEnd.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"

#include <QTest>

#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace CheckColumnsEndToEndTest {

class CheckColumnsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

// The grid's fields as text, each check column's a one-character flag; a
// row holding "Y" in every flag, then one holding "N".
std::unique_ptr<TMemTable> FlagRows(TKDBGrid *AGrid)
{
    auto rows = std::make_unique<TMemTable>();
    QStringList flags;
    for (int i = 0; i < AGrid->Columns()->Count(); ++i) {
        auto *column = qobject_cast<TKDBCustomColumn *>(AGrid->Columns()->GetItem(i));
        if (!column || column->FieldName().isEmpty() || rows->FieldDefs().IndexOf(column->FieldName()) >= 0)
            continue;
        const bool flag = qobject_cast<TKDBCheckBoxColumn *>(column) != nullptr;
        rows->FieldDefs().Add(column->FieldName(), ftString, flag ? 1 : 255);
        if (flag)
            flags << column->FieldName();
    }
    rows->CreateDataSet();
    for (const QString &letter : {QStringLiteral("Y"), QStringLiteral("N")}) {
        rows->Append();
        for (const QString &f : flags)
            rows->FieldByName(f)->SetAsString(letter);
        rows->Post();
    }
    rows->First();
    return rows;
}

TEST_F(CheckColumnsEndToEnd, EveryCheckColumnOnAStoredFlagReadsAndWritesTheFlagsOwnLetters)
{
    int screens = 0, grids = 0, columns = 0, ticked = 0;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc)
            continue;
        std::unique_ptr<QWidget> form(fc->Create(nullptr, nullptr));
        bool counted = false;
        for (TKDBGrid *grid : form->findChildren<TKDBGrid *>()) {
            QList<int> checks;
            for (int i = 0; i < grid->Columns()->Count(); ++i)
                if (auto *check = qobject_cast<TKDBCheckBoxColumn *>(grid->Columns()->GetItem(i));
                    check && !check->FieldName().isEmpty())
                    checks << i;
            if (checks.isEmpty())
                continue;
            ++grids;
            if (!counted)
                ++screens;
            counted = true;
            // The grid alone: the screen's own reactions to an edit need its records.
            grid->OnBeforeEdit = nullptr;
            grid->OnEditAccept = nullptr;
            grid->OnAfterEdit = nullptr;
            grid->OnEdit = nullptr;
            grid->OnApplyCell = nullptr;
            std::unique_ptr<TMemTable> rows = FlagRows(grid);
            TDataSource source;
            source.SetDataSet(rows.get());
            grid->SetDataSource(&source);
            for (const int col : checks) {
                auto *check = static_cast<TKDBCheckBoxColumn *>(grid->Columns()->GetItem(col));
                const QString where = fc->ClassName() + QLatin1Char(' ') + grid->objectName() + QLatin1Char(' ')
                                      + check->FieldName();
                ++columns;
                ASSERT_EQ(grid->RowCount(), 2) << where.toStdString();
                EXPECT_EQ(grid->Cells(col, 0).compare(check->CheckedText(), Qt::CaseInsensitive), 0)
                    << where.toStdString() << ": \"Y\" reads ticked";
                EXPECT_NE(grid->Cells(col, 1).compare(check->CheckedText(), Qt::CaseInsensitive), 0)
                    << where.toStdString() << ": \"N\" reads unticked";
                if (grid->ReadOnly || !check->Options().Contains(kcoCanEdit) || !check->Visible())
                    continue;
                ++ticked;
                for (int row : {0, 1}) {
                    grid->SetCurrentRow(row);
                    grid->SetCurrentColumn(col);
                    QTest::keyClick(grid, Qt::Key_Space);
                }
                grid->ApplyChanges();
                rows->First();
                EXPECT_EQ(rows->FieldByName(check->FieldName())->AsString(), QStringLiteral("N")) << where.toStdString();
                rows->Next();
                EXPECT_EQ(rows->FieldByName(check->FieldName())->AsString(), QStringLiteral("Y")) << where.toStdString();
            }
            grid->SetDataSource(nullptr);
        }
    }
    EXPECT_GT(columns, 0);
    std::cout << "check columns on stored flags: " << columns << " columns (" << ticked << " the user ticks) in "
              << grids << " grids of " << screens << " screens\n";
}

} // namespace CheckColumnsEndToEndTest
