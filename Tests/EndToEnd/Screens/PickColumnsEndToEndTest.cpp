// Every check and pick column (check box, drop-down list, date) bound to a
// field, on every data grid of every registered screen whose edits the screen
// takes up (it reacts to an edit of the grid): each is editable, and opens its
// editor by a click and by a key, or toggles its box by a click and by Space.
// A column left out says why in the table below.
#include "ClientEndToEnd.h"
#include "GridClicks.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"

#include <QApplication>
#include <QHash>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace PickColumnsEndToEndTest {

// Columns this walk does not open, by screen, grid and field, each with the
// reason its screen gives: shown for reading beside edited ones. A new
// column that does not open fails.
const QHash<QString, QString> &ShownOnly()
{
    static const QString measures = QStringLiteral("shown only: of the measures only Default is edited");
    static const QHash<QString, QString> columns = {
        {QStringLiteral("TKalmoraContactLogListModuleForm grdList CONTACT_DATE"),
         QStringLiteral("shown only: an entry's dates are edited in its dialog, only Completed in the list")},
        {QStringLiteral("TKalmoraContactLogListModuleForm grdList FOLLOWUP_DATE"),
         QStringLiteral("shown only: an entry's dates are edited in its dialog, only Completed in the list")},
        {QStringLiteral("TKalmoraDiagnosisListModuleForm grdList DELISTED"), QStringLiteral("shown only: the delisted mark is not editable")},
        {QStringLiteral("TKalmoraGroupDetailModuleForm grdSchedules SCHEDULED"),
         QStringLiteral("shown only: whether the day is booked is not editable")},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList DISCHARGE_FEECODE_1"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList DISCHARGE_FEECODE_2"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList EVERY_10_VISITS_FEECODE_1"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList EVERY_10_VISITS_FEECODE_2"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList EVERY_VISIT_FEECODE"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList HIGH_PRIORITY"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList INIT_FEECODE_1"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList INIT_FEECODE_2"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList MODIFIER_REQUIRED"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList PQRS_FUNC"), measures},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList PQRS_REEVAL_FEECODE"), measures},
        {QStringLiteral("TKalmoraRecurringChargeListModuleForm grdList LAST_CHARGED_DATE"),
         QStringLiteral("shown only: the server works out the last charge")},
    };
    return columns;
}

class PickColumnsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

bool IsPick(TKCustomColumn *AColumn)
{
    return qobject_cast<TKDBCheckBoxColumn *>(AColumn) || qobject_cast<TKDBComboBoxColumn *>(AColumn)
           || qobject_cast<TKDBDateColumn *>(AColumn);
}

// Whether the screen takes up the grid's edits, or this column's.
bool EditedByTheScreen(TKDBGrid *AGrid, TKCustomColumn *AColumn)
{
    return AGrid->OnEditAccept || AGrid->OnAfterEdit || AGrid->OnApplyCell || AGrid->OnEdit || AColumn->OnAfterEdit
           || AColumn->OnEditAccept || AColumn->OnEdit;
}

// One row of text fields, flags one character, for the grid's columns.
std::unique_ptr<TMemTable> OneRow(TKDBGrid *AGrid)
{
    auto rows = std::make_unique<TMemTable>();
    for (int i = 0; i < AGrid->Columns()->Count(); ++i) {
        auto *column = qobject_cast<TKDBCustomColumn *>(AGrid->Columns()->GetItem(i));
        if (!column || column->FieldName().isEmpty() || rows->FieldDefs().IndexOf(column->FieldName()) >= 0)
            continue;
        rows->FieldDefs().Add(column->FieldName(), ftString, qobject_cast<TKDBCheckBoxColumn *>(column) ? 1 : 255);
    }
    rows->CreateDataSet();
    rows->Append();
    rows->Post();
    rows->First();
    return rows;
}

// What a click and a key do to the column's cell of the only row: "" when
// both open its editor (or toggle its box), else what failed.
QString ClickAndKey(TKDBGrid *AGrid, TKDBCustomColumn *AColumn)
{
    QStringList failed;
    const int col = AColumn->Index();
    const QRect cell = AGrid->GetCellRect(col, 0);
    if (qobject_cast<TKDBCheckBoxColumn *>(AColumn)) {
        for (const bool byKey : {false, true}) {
            const QString was = AGrid->Cells(col, 0);
            if (byKey) {
                AGrid->SetCurrentColumn(col);
                QTest::keyClick(AGrid, Qt::Key_Space);
            } else {
                // The box sits where the column aligns it: left, centre or right.
                for (const int x : {cell.left() + 7, cell.center().x(), cell.right() - 7}) {
                    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
                    if (AGrid->Cells(col, 0) != was)
                        break;
                }
            }
            if (AGrid->Cells(col, 0) == was)
                failed << (byKey ? QStringLiteral("Space toggles nothing") : QStringLiteral("a click toggles nothing"));
        }
        return failed.join(QStringLiteral(", "));
    }
    for (const bool byKey : {false, true}) {
        if (AGrid->GridState().Contains(kgtEditing)) {
            AGrid->ApplyEditing();
            AGrid->EndEditing();
        }
        if (byKey) {
            AGrid->SetCurrentColumn(col);
            QTest::keyClick(AGrid, Qt::Key_1);
        } else {
            QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - cell.height() / 2, cell.center().y()));
            if (!AGrid->GridState().Contains(kgtEditing))
                QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 4, cell.center().y()));
        }
        QCoreApplication::processEvents();
        if (!AGrid->GridState().Contains(kgtEditing) || AGrid->CurrentColumn() != col)
            failed << (byKey ? QStringLiteral("a key opens no editor") : QStringLiteral("a click opens no editor"));
        for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
            popup->close();
    }
    if (AGrid->GridState().Contains(kgtEditing))
        AGrid->EndEditing();
    return failed.join(QStringLiteral(", "));
}

TEST_F(PickColumnsEndToEnd, EveryPickColumnOfAnEditedGridOpensByClickAndKey)
{
    QStringList faults;
    int screens = 0, grids = 0, columns = 0;
    QMap<QString, QStringList> leftOut;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc)
            continue;
        std::unique_ptr<QWidget> form(fc->Create(nullptr, nullptr));
        bool counted = false;
        for (TKDBGrid *grid : form->findChildren<TKDBGrid *>()) {
            QList<TKDBCustomColumn *> picks;
            for (int i = 0; i < grid->Columns()->Count(); ++i)
                if (auto *column = qobject_cast<TKDBCustomColumn *>(grid->Columns()->GetItem(i));
                    column && IsPick(column) && !column->FieldName().isEmpty() && column->Visible()
                    && EditedByTheScreen(grid, column))
                    picks << column;
            if (picks.isEmpty())
                continue;
            ++grids;
            screens += counted ? 0 : 1;
            counted = true;
            // The grid alone, as its screen leaves it once its records allow editing.
            grid->OnBeforeEdit = nullptr;
            grid->OnEditAccept = nullptr;
            grid->OnAfterEdit = nullptr;
            grid->OnEdit = nullptr;
            grid->OnApplyCell = nullptr;
            grid->ReadOnly = false;
            std::unique_ptr<TMemTable> rows = OneRow(grid);
            TDataSource source;
            source.SetDataSet(rows.get());
            grid->SetDataSource(&source);
            grid->setParent(nullptr);
            grid->resize(2400, 300);
            grid->show();
            QApplication::setActiveWindow(grid);
            grid->setFocus();
            // A first click makes the grid the user's: the window's own first click is spent on that.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->GetCellRect(0, 0).center());
            if (grid->GridState().Contains(kgtEditing))
                grid->EndEditing();
            // What the click set going runs before the user's next click.
            QTest::qWait(100);
            for (TKDBCustomColumn *column : picks) {
                const QString where = fc->ClassName() + QLatin1Char(' ') + grid->objectName() + QLatin1Char(' ')
                                      + column->FieldName();
                if (ShownOnly().contains(where)) {
                    leftOut[ShownOnly().value(where)] << where;
                    continue;
                }
                ++columns;
                column->OnBeforeEdit = nullptr;
                column->OnAfterEdit = nullptr;
                column->OnEditAccept = nullptr;
                column->OnEdit = nullptr;
                column->OnCellClick = nullptr;
                // A box the row's own flags hide is the screen's rule, not the column's.
                if (auto *check = qobject_cast<TKDBCheckBoxColumn *>(column))
                    check->OnCheckVisibility = nullptr;
                if (!column->Options().Contains(kcoCanEdit)) {
                    faults << where + QStringLiteral(": not editable");
                    continue;
                }
                grid->ScrollToColumn(column);
                if (const QString failed = ClickAndKey(grid, column); !failed.isEmpty())
                    faults << where + QStringLiteral(": ") + failed;
            }
            grid->hide();
            grid->SetDataSource(nullptr);
            grid->setParent(form.get());
        }
    }
    int left = 0;
    for (const QStringList &l : std::as_const(leftOut))
        left += int(l.size());
    std::cout << "pick columns of edited grids: " << columns << " columns in " << grids << " grids of " << screens
              << " screens opened by click and key; " << left << " left out\n";
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
        std::cout << "  left out, " << it.value().size() << " (" << it.key().toStdString() << "): "
                  << it.value().join(QStringLiteral(", ")).toStdString() << "\n";
    EXPECT_GT(columns, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace PickColumnsEndToEndTest
