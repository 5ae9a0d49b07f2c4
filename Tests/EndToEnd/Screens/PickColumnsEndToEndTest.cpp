// Every check and pick column (check box, drop-down list, date), and every
// text and number column (not the button cells, which open a dialog), bound
// to a field, on every data grid of every registered screen whose edits the
// screen takes up (it reacts to an edit of the grid): each is editable, and
// opens its editor by a click and by a key, or toggles its box by a click
// and by Space. A column left out says why in the tables below.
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
    // Kept in one string because WalkEditedColumns groups what it left out by the reason's text:
    // the eleven measure columns below then print as one line with a count.
    static const QString measures = QStringLiteral("shown only: of the measures only Default is edited");
    // A key is the form's class name, the grid's object name and the field name, joined by single
    // spaces, exactly as WalkEditedColumns builds it. The lookup is exact, so a column whose key
    // differs in one letter is opened like the others.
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

// Googletest builds a new fixture for each test, so both walks below start with a server and a
// sign-in of their own.
class PickColumnsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The server has to be running before SignIn can reach it.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure while signing in ends SetUp here, and googletest then does not run the
        // test's body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

bool IsPick(TKCustomColumn *AColumn)
{
    // A cast to a base class succeeds too, so a column class derived from one of these three
    // counts as a pick without being named here.
    return qobject_cast<TKDBCheckBoxColumn *>(AColumn) || qobject_cast<TKDBComboBoxColumn *>(AColumn)
           || qobject_cast<TKDBDateColumn *>(AColumn);
}

// A column typed into: text (but no pick, nor a button cell that opens a
// dialog of its own) or a number.
bool IsTyped(TKCustomColumn *AColumn)
{
    // The text cast also accepts classes derived from the text column, so picks and button cells
    // are ruled out by name. Without that, a pick derived from it would be walked by both tests.
    return (qobject_cast<TKDBTextColumn *>(AColumn) && !IsPick(AColumn) && !qobject_cast<TKDBButtonColumn *>(AColumn))
           || qobject_cast<TKDBCustomNumberColumn *>(AColumn);
}

// Whether the screen takes up the grid's edits, or this column's.
bool EditedByTheScreen(TKDBGrid *AGrid, TKCustomColumn *AColumn)
{
    // One assigned handler is enough, on the grid or on the column. WalkEditedColumns later clears
    // these same handlers, so the question must be asked before that.
    return AGrid->OnEditAccept || AGrid->OnAfterEdit || AGrid->OnApplyCell || AGrid->OnEdit || AColumn->OnAfterEdit
           || AColumn->OnEditAccept || AColumn->OnEdit;
}

// One row of text fields, flags one character, for the grid's columns.
std::unique_ptr<TMemTable> OneRow(TKDBGrid *AGrid)
{
    auto rows = std::make_unique<TMemTable>();
    for (int i = 0; i < AGrid->Columns()->Count(); ++i) {
        auto *column = qobject_cast<TKDBCustomColumn *>(AGrid->Columns()->GetItem(i));
        // Two columns may show the same field, but a field can be defined once: the first column
        // met defines it and sets its size, and later ones share it.
        if (!column || column->FieldName().isEmpty() || rows->FieldDefs().IndexOf(column->FieldName()) >= 0)
            continue;
        // The flag's field is one character wide, as stored; 255 leaves room for whatever the
        // other columns take, numbers and dates included, as all are text here.
        rows->FieldDefs().Add(column->FieldName(), ftString, qobject_cast<TKDBCheckBoxColumn *>(column) ? 1 : 255);
    }
    // The table is created from the definitions gathered above, so they must be complete by now.
    rows->CreateDataSet();
    // The row is posted with no field set: ClickAndKey needs a row to act on, not values, since it
    // compares a box's text before and after and otherwise looks for an open editor.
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
    // Measured once for both passes, in the viewport's coordinates, so the caller must have
    // scrolled the column into view first.
    const QRect cell = AGrid->GetCellRect(col, 0);
    // A box is judged by its cell's text changing, not by the grid's editing state, so it takes a
    // branch of its own.
    if (qobject_cast<TKDBCheckBoxColumn *>(AColumn)) {
        for (const bool byKey : {false, true}) {
            // Read afresh in each pass: the click may tick the box and Space untick it again, and
            // both count as a change.
            const QString was = AGrid->Cells(col, 0);
            if (byKey) {
                AGrid->SetCurrentColumn(col);
                QTest::keyClick(AGrid, Qt::Key_Space);
            } else {
                // The box sits where the column aligns it: left, centre or right.
                for (const int x : {cell.left() + 7, cell.center().x(), cell.right() - 7}) {
                    // For a cell spanning x 100 to 199 the clicks fall at 107, 149 and 192.
                    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
                    // Stops at the first click that toggles, as a further one could toggle the box
                    // back and look like no change.
                    if (AGrid->Cells(col, 0) != was)
                        break;
                }
            }
            if (AGrid->Cells(col, 0) == was)
                failed << (byKey ? QStringLiteral("Space toggles nothing") : QStringLiteral("a click toggles nothing"));
        }
        // With no failure the list is empty and joins to "", the caller's sign of success; with
        // two it reads "a click toggles nothing, Space toggles nothing".
        return failed.join(QStringLiteral(", "));
    }
    for (const bool byKey : {false, true}) {
        // Closes the editor the click pass opened. Left open, it would make the key pass succeed
        // without the key having opened anything.
        if (AGrid->GridState().Contains(kgtEditing)) {
            AGrid->ApplyEditing();
            AGrid->EndEditing();
        }
        if (byKey) {
            // A key acts on the current cell, so the column is made current first. The click pass
            // does not do this: the click itself has to move there, which the check of
            // CurrentColumn below proves.
            AGrid->SetCurrentColumn(col);
            // A digit is used because text and number columns can both take it as typed input.
            QTest::keyClick(AGrid, Qt::Key_1);
        } else {
            // Half a cell's height in from the right edge is the middle of a square button at that
            // end: with x from 100 to 199 and a height of 20, the click falls at 189. If that
            // starts no editing, the next click tries 104, near the left edge.
            QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - cell.height() / 2, cell.center().y()));
            if (!AGrid->GridState().Contains(kgtEditing))
                QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 4, cell.center().y()));
        }
        // Lets events queued by the click or key run before the state is judged.
        QCoreApplication::processEvents();
        // An editor open in another column is a failure too, so both the editing state and the
        // current column are checked.
        if (!AGrid->GridState().Contains(kgtEditing) || AGrid->CurrentColumn() != col)
            failed << (byKey ? QStringLiteral("a key opens no editor") : QStringLiteral("a click opens no editor"));
        // A drop-down left open would take the input meant for the next pass or column. The active
        // popup is asked for again after each close, since another may lie beneath it.
        for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
            popup->close();
    }
    // The key pass leaves its editor open; it is ended so that the next column starts with none.
    if (AGrid->GridState().Contains(kgtEditing))
        AGrid->EndEditing();
    return failed.join(QStringLiteral(", "));
}

// Walks the columns of the kind on every data grid of every registered
// screen that takes up its edits, and prints what it opened and left out.
void WalkEditedColumns(bool (*AKind)(TKCustomColumn *), const QHash<QString, QString> &ALeftOut, const char *AWhat)
{
    // Faults are gathered and reported at the end, so one run names every column that fails
    // instead of stopping at the first.
    QStringList faults;
    int screens = 0, grids = 0, columns = 0;
    // Keyed by the reason, with the columns left out for it as the value.
    QMap<QString, QStringList> leftOut;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc)
            continue;
        // Owns the form and the grids within it until the end of this pass of the loop. The form
        // itself is not shown; its grids are, one at a time.
        std::unique_ptr<QWidget> form(fc->Create(nullptr, nullptr));
        bool counted = false;
        // findChildren answers a list made beforehand, so taking a grid out of the form and
        // putting it back does not disturb the loop.
        for (TKDBGrid *grid : form->findChildren<TKDBGrid *>()) {
            QList<TKDBCustomColumn *> picks;
            // This must run before the handlers are cleared below: EditedByTheScreen reads them,
            // and would afterwards find none on the grid.
            for (int i = 0; i < grid->Columns()->Count(); ++i)
                if (auto *column = qobject_cast<TKDBCustomColumn *>(grid->Columns()->GetItem(i));
                    column && AKind(column) && !column->FieldName().isEmpty() && column->Visible()
                    && EditedByTheScreen(grid, column))
                    picks << column;
            if (picks.isEmpty())
                continue;
            ++grids;
            // A form with two grids of this kind adds two to the grids but one to the screens.
            screens += counted ? 0 : 1;
            counted = true;
            // The grid alone, as its screen leaves it once its records allow editing.
            grid->OnBeforeEdit = nullptr;
            grid->OnEditAccept = nullptr;
            grid->OnAfterEdit = nullptr;
            grid->OnEdit = nullptr;
            grid->OnApplyCell = nullptr;
            // A grid that opens read-only is walked as well; whether a column may be edited is
            // still its own option, checked below.
            grid->ReadOnly = false;
            // Declared before the data source, so it is destroyed after it, and the source does
            // not outlive the rows it points to.
            std::unique_ptr<TMemTable> rows = OneRow(grid);
            TDataSource source;
            source.SetDataSet(rows.get());
            grid->SetDataSource(&source);
            // Without a parent the grid is a window of its own, which can be shown and clicked
            // while its form stays hidden. Until it is given back below, the form does not own it.
            grid->setParent(nullptr);
            // Wide enough to bring many columns into view together; ScrollToColumn sees to the
            // rest.
            grid->resize(2400, 300);
            grid->show();
            // Qt gives keyboard focus to a widget in the active window, so the window is activated
            // before the grid asks for focus.
            QApplication::setActiveWindow(grid);
            grid->setFocus();
            // A first click makes the grid the user's: the window's own first click is spent on that.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->GetCellRect(0, 0).center());
            // That first click may itself have opened an editor in the first column, which would
            // be mistaken for the work of a later click.
            if (grid->GridState().Contains(kgtEditing))
                grid->EndEditing();
            // What the click set going runs before the user's next click.
            QTest::qWait(100);
            for (TKDBCustomColumn *column : picks) {
                const QString where = fc->ClassName() + QLatin1Char(' ') + grid->objectName() + QLatin1Char(' ')
                                      + column->FieldName();
                // Skipped before it is counted, so the columns printed are those tried; a grid
                // whose columns are all left out still counts among the grids.
                if (ALeftOut.contains(where)) {
                    leftOut[ALeftOut.value(where)] << where;
                    continue;
                }
                ++columns;
                // The column's own handlers belong to the screen as the grid's do, and would run
                // on this made-up row.
                column->OnBeforeEdit = nullptr;
                column->OnAfterEdit = nullptr;
                column->OnEditAccept = nullptr;
                column->OnEdit = nullptr;
                column->OnCellClick = nullptr;
                // A box the row's own flags hide is the screen's rule, not the column's.
                if (auto *check = qobject_cast<TKDBCheckBoxColumn *>(column))
                    check->OnCheckVisibility = nullptr;
                // The option is left as the screen set it: a column that lacks it is a fault at
                // once, and is not clicked.
                if (!column->Options().Contains(kcoCanEdit)) {
                    faults << where + QStringLiteral(": not editable");
                    continue;
                }
                // Must come before ClickAndKey, which takes the cell's place as it finds it.
                grid->ScrollToColumn(column);
                if (const QString failed = ClickAndKey(grid, column); !failed.isEmpty())
                    faults << where + QStringLiteral(": ") + failed;
            }
            grid->hide();
            // Detached while the source and rows still exist, as both are destroyed at the end of
            // this pass.
            grid->SetDataSource(nullptr);
            // Gives the grid back to its form, which then deletes it; otherwise nothing would own
            // it.
            grid->setParent(form.get());
        }
    }
    int left = 0;
    for (const QStringList &l : std::as_const(leftOut))
        left += int(l.size());
    // Printed whether or not the test passes, so a drop in the counts can be seen in the log.
    std::cout << AWhat << " columns of edited grids: " << columns << " columns in " << grids << " grids of " << screens
              << " screens opened by click and key; " << left << " left out\n";
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
        std::cout << "  left out, " << it.value().size() << " (" << it.key().toStdString() << "): "
                  << it.value().join(QStringLiteral(", ")).toStdString() << "\n";
    // A walk that finds no column has no faults either, so without this it would pass having
    // tested nothing.
    EXPECT_GT(columns, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(PickColumnsEndToEnd, EveryPickColumnOfAnEditedGridOpensByClickAndKey)
{
    // The kind is passed as a plain function, so both tests share one walk and differ in the
    // columns chosen, the table of exceptions and the word printed.
    WalkEditedColumns(IsPick, ShownOnly(), "pick");
}

// Text and number columns, typed into: as the pick columns above.
const QHash<QString, QString> &TypedShownOnly()
{
    // Reasons shared by several columns are named once, so that the walk prints those columns
    // together under one reason.
    static const QString item = QStringLiteral("shown only: the item's name the server supplies");
    static const QString right = QStringLiteral("shown only: the right's name");
    static const QString log = QStringLiteral("shown only: an entry is edited in its dialog, only Completed in the list");
    static const QString number = QStringLiteral("shown only: the row's number");
    // Keys are formed as in ShownOnly. The tables are separate because each walk looks up just the
    // columns of its own kind.
    static const QHash<QString, QString> columns = {
        {QStringLiteral("TKalmoraClientDetailModuleForm grdContacts CATEGORY"), QStringLiteral("shown only: looked up from the contact")},
        {QStringLiteral("TKalmoraClientDetailModuleForm grdContacts CONTACT_INFO"), QStringLiteral("shown only: looked up from the contact")},
        {QStringLiteral("TKalmoraFeeDetailModuleForm grdInventory LOCATION"), QStringLiteral("shown only: the office's name")},
        {QStringLiteral("TKalmoraFeeDetailModuleForm grdInventory QTY_ONHAND"),
         QStringLiteral("shown only: stock changes through inventory adjustments")},
        {QStringLiteral("TKalmoraPayorDetailModuleForm grdGroupNumbers LOCATION"), QStringLiteral("shown only: the office's name")},
        {QStringLiteral("TKalmoraGeneralEvaluationModuleForm grdStrengthOld DESCRIPTION"), item},
        {QStringLiteral("TKalmoraGeneralEvaluationModuleForm grdStrength DESCRIPTION"), item},
        {QStringLiteral("TKalmoraGeneralEvaluationModuleForm grdRangeOfMotion DESCRIPTION"), item},
        {QStringLiteral("TKalmoraGeneralEvaluationModuleForm grdFunctionalTest DESCRIPTION"), item},
        {QStringLiteral("TKalmoraCervicalEvaluationModuleForm grdPosture DESCRIPTION"), item},
        {QStringLiteral("TKalmoraCervicalEvaluationModuleForm grdRangeOfMotion DESCRIPTION"), item},
        {QStringLiteral("TKalmoraCervicalEvaluationModuleForm grdMyotomes DESCRIPTION"), item},
        {QStringLiteral("TKalmoraCervicalEvaluationModuleForm grdDermatomes DESCRIPTION"), item},
        {QStringLiteral("TKalmoraCervicalEvaluationModuleForm grdFunctionalTest DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdPosture DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdRangeOfMotion DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdFunctionalTest DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdMyotomes DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdDermatomes DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdSpecialTest DESCRIPTION"), item},
        {QStringLiteral("TKalmoraLumbarEvaluationModuleForm grdPalpation DESCRIPTION"), item},
        {QStringLiteral("TKalmoraDischargeSummaryModuleForm grdShortTermGoal GOAL_TEXT"),
         QStringLiteral("shown only: the goals set earlier are only marked met here")},
        {QStringLiteral("TKalmoraDischargeSummaryModuleForm grdLongTermGoal GOAL_TEXT"),
         QStringLiteral("shown only: the goals set earlier are only marked met here")},
        {QStringLiteral("TKalmoraSecurityUserDetailModuleForm grdDataPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityUserDetailModuleForm grdFuncPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityUserDetailModuleForm grdReportPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityUserDetailModuleForm grdSettingPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityRoleDetailModuleForm grdDataPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityRoleDetailModuleForm grdFuncPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityRoleDetailModuleForm grdReportPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraSecurityRoleDetailModuleForm grdSettingPrivileges DESCRIPTION"), right},
        {QStringLiteral("TKalmoraContactLogListModuleForm grdList COMMENT"), log},
        {QStringLiteral("TKalmoraContactLogListModuleForm grdList CATEGORY"), log},
        {QStringLiteral("TKalmoraContactLogListModuleForm grdList USER_NAME"), log},
        {QStringLiteral("TKalmoraContactLogListModuleForm grdList RESPONSIBLE_USER"), log},
        {QStringLiteral("TKalmoraICD9toICD10ListModuleForm grdList DESCRIPTION9"), QStringLiteral("shown only: looked up for the code")},
        {QStringLiteral("TKalmoraICD9toICD10ListModuleForm grdList DESCRIPTION10"), QStringLiteral("shown only: looked up for the code")},
        {QStringLiteral("TKalmoraMeasureListModuleForm grdList DESCRIPTION"), QStringLiteral("shown only: of the measures only Default is edited")},
        {QStringLiteral("TKalmoraDocumentNameListModuleForm grdList ID"), number},
        {QStringLiteral("TKalmoraFieldListModuleForm grdList ID"), number},
        {QStringLiteral("TKalmoraSectionListModuleForm grdList ID"), number},
        {QStringLiteral("TKalmoraTableListModuleForm grdList ID"), number},
        {QStringLiteral("TKalmoraRecurringChargeListModuleForm grdList INCIDENT_DESCRIPTION"),
         QStringLiteral("shown only: filled from the incident picked")},
        {QStringLiteral("TSalutationListForm grdList DESCRIPTION"),
         QStringLiteral("a sample screen of this test program, not of the clinic's")},
    };
    return columns;
}

TEST_F(PickColumnsEndToEnd, EveryTypedColumnOfAnEditedGridOpensByClickAndKey)
{
    // The key pass types the digit 1 into each of these columns, and an editor opening on it is
    // what counts; the text it then holds is not checked.
    WalkEditedColumns(IsTyped, TypedShownOnly(), "text and number");
}

} // namespace PickColumnsEndToEndTest
