// The client record's "Tx Plan" page against the development server: plans
// with their used visits coloured, sorting by the server, group plans kept
// from editing, a new plan authorized and shown, flagged plans deleted; the
// plan dialog's required authorization date.
#include "ClientRecordEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Schedule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraNewTreatmentPlanAndScheduleDialog.h"
#include "../../Support/GridClicks.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QDate>
#include <gtest/gtest.h>

namespace TreatmentPlansEndToEndTestLocal {

// Positions of the plan grid's columns, counted from 0, as the tests pass them to the colour
// handlers, the cells and the header clicks. Column 0 is the flag box, so these start at 1.
// Reordering the grid's columns means changing them here too.
constexpr int ColUsedVisits = 9;
constexpr int ColAuthDate = 1;
constexpr int ColAuthNo = 2;
constexpr int ColFeeCode = 7;

// The tests work on incident plans 801 and 802 of the record opened for client 101. Each test
// drives the record form's own methods and then compares the form's list, the grid and the
// server's tables.
class TreatmentPlansEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Used visits are not written to the plans. They are counted from service transactions of
    // incident 301 whose fee matches a plan's, so the approved number is set on the plan and the
    // used number is made by adding rows.
    void PrepareServer() override
    {
        // Five approved visits with six used, six approved with five used.
        Server.Exec(QStringLiteral("UPDATE INCIDENT_TREATMENTPLAN SET VISITS = 5 WHERE ID = 801"));
        Server.Exec(QStringLiteral("UPDATE INCIDENT_TREATMENTPLAN SET VISITS = 6 WHERE ID = 802"));
        // Six single units dated 2026-10-10 to 2026-10-15, one more than the five visits plan 801
        // allows.
        for (int i = 0; i < 6; ++i)
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, FEE_ID, SERVICE_DATE, UNITS) VALUES "
                                       "(301, (SELECT ID FROM FEE WHERE CODE = '97110'), ?, 1)"),
                        {QDate(2026, 10, 10 + i).toString(Qt::ISODate)});
        // Five single units dated 2026-11-10 to 2026-11-14, which leaves one of plan 802's six
        // visits open.
        for (int i = 0; i < 5; ++i)
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, FEE_ID, SERVICE_DATE, UNITS) VALUES "
                                       "(301, (SELECT ID FROM FEE WHERE CODE = '97140'), ?, 1)"),
                        {QDate(2026, 11, 10 + i).toString(Qt::ISODate)});
    }
    // Looks a plan up by ID because sorting moves the rows. It asks TreatmentPlanAt, the same
    // lookup the form uses for a row, and gives -1 for a plan that is not listed. The tests pass
    // the result on unchecked, so the plan must be loaded.
    static int RowOf(TKalmoraClientDetailModuleForm *ARecord, int APlanID)
    {
        for (int r = 0; r < int(ARecord->FTreatmentPlans.size()); ++r)
            if (ARecord->TreatmentPlanAt(r)->ID == APlanID)
                return r;
        return -1;
    }
};

} // namespace TreatmentPlansEndToEndTestLocal

using namespace TreatmentPlansEndToEndTestLocal;

TEST_F(TreatmentPlansEndToEnd, UsedVisitsAreColouredAndTheServerSortsByTheKey)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // Page 3 holds the plans. The list and the grid are looked at only after it has been opened.
    record->IncidentPageButtonClick(3);
    ASSERT_EQ(record->FTreatmentPlans.size(), 2u);
    ASSERT_EQ(record->grdTreatmentPlan->RowCount(), 2);
    const int over = RowOf(record, 801);
    const int within = RowOf(record, 802);
    EXPECT_EQ(record->TreatmentPlanAt(over)->UsedVisits, 6);
    EXPECT_EQ(record->TreatmentPlanAt(within)->UsedVisits, 5);
    // Both colours start as clNone so that a colour the form leaves alone can be told from one it
    // sets. They are put back before each further call for the same reason.
    TColor background = clNone, text = clNone;
    record->TreatmentPlanCellColors(ColUsedVisits, over, background, text);
    EXPECT_EQ(background, TColor(0x6A61BF));
    EXPECT_EQ(text, TColor(0xFFFFFF));
    background = text = clNone;
    record->TreatmentPlanCellColors(ColUsedVisits, within, background, text);
    EXPECT_EQ(background, TColor(0x8CBEA3));
    EXPECT_EQ(text, TColor(0xFFFFFF));
    // No approved units: the ordinary background.
    background = text = clNone;
    // Column 11, two to the right of the used visits. Only the background is set here; the text
    // colour stays clNone.
    record->TreatmentPlanCellColors(ColUsedVisits + 2, within, background, text);
    EXPECT_EQ(background, TColor(0xF0E9E5));
    EXPECT_EQ(text, clNone);

    // As the grid paints them: the "Used" colours on selected and highlighted
    // cells too; other cells keep only the highlight.
    const TColor highlight = 0x123456;
    const struct
    {
        int Col, Row;
        TKCellState State;
        TColor Shown;
    } cells[] = {
        {ColUsedVisits, over, TKCellState{kcsSelected}, TColor(0x6A61BF)},
        {ColUsedVisits, within, TKCellState{kcsHighlighted}, TColor(0x8CBEA3)},
        {ColUsedVisits + 2, within, TKCellState{kcsSelected}, TColor(0xF0E9E5)},
        {ColUsedVisits + 2, within, TKCellState{kcsHighlighted}, highlight},
    };
    for (const auto &c : cells) {
        // The cell colour goes in as the highlight, as if the grid had already chosen it. Three
        // cases must overwrite it, and the last, a plain highlighted cell, must come back as
        // 0x123456.
        TColor cell = highlight, grid = clNone;
        record->grdTreatmentPlan->OnCellColoring(nullptr, c.Col, c.Row, cell, grid, c.State);
        EXPECT_EQ(cell, c.Shown) << c.Col << "/" << c.Row;
    }

    // "Date" twice: keys 1 then 2; the server orders the rows.
    record->SortTreatmentPlans(ColAuthDate);
    EXPECT_EQ(record->FTreatmentPlanSortBy, 1);
    EXPECT_EQ(record->TreatmentPlanAt(0)->ID, 801);
    record->SortTreatmentPlans(ColAuthDate);
    EXPECT_EQ(record->FTreatmentPlanSortBy, 2);
    // With two plans the first row alone tells the direction: 801 leads under key 1 and 802 under
    // key 2.
    EXPECT_EQ(record->TreatmentPlanAt(0)->ID, 802);
    // Opening the page again starts unsorted.
    record->LoadIncidentPage(3);
    EXPECT_EQ(record->FTreatmentPlanSortBy, 0);
}

TEST_F(TreatmentPlansEndToEnd, AGroupPlanIsNotEditedAndANewPlanIsAuthorizedAndDeleted)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(3);
    int dialogs = 0;
    // Takes the place of the plan dialog: it counts the openings, fills in a new plan as a user
    // would and returns true for OK. The reference number is how the saved row is found again
    // below.
    record->OnTreatmentPlanDialog = [&](TKalmoraTreatmentPlan *APlan, bool ANew) {
        ++dialogs;
        if (ANew) {
            APlan->FeeID = Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = '97530'")).toInt();
            APlan->PayorID = 251;
            APlan->Visits = 8;
            APlan->EffectiveDate = QDate(2026, 12, 1);
            APlan->ReferenceNo = QStringLiteral("BPH-A-2002");
        }
        return true;
    };
    // The edit action judges the grid's current row, so plan 802 is made current before the action
    // is updated.
    record->grdTreatmentPlan->SetCurrentRow(RowOf(record, 802));
    record->actEditTreatmentPlan->Update();
    EXPECT_FALSE(record->actEditTreatmentPlan->isEnabled()) << "a group plan";
    // Called directly, past the disabled action: the method itself must refuse a group plan, so
    // the dialog count stays 0.
    record->EditTreatmentPlan();
    EXPECT_EQ(dialogs, 0);

    record->NewTreatmentPlan();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(record->FTreatmentPlans.size(), 3u);
    const int id = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT_TREATMENTPLAN WHERE REF_NO = 'BPH-A-2002'")).toInt();
    ASSERT_GT(id, 0);
    // After the save the grid stands on the new plan, wherever the reload placed its row.
    EXPECT_EQ(record->TreatmentPlanAt(record->grdTreatmentPlan->CurrentRow())->ID, id);
    // Joins two columns into one text, so a single query checks both the visits and the date.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT VISITS || '/' || EFFECTIVE_DATE FROM INCIDENT_TREATMENTPLAN WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("8/2026-12-01"));

    // Deleting goes by this list of plan IDs kept as text, not by the current row.
    record->FTreatmentPlanSelection->Add(QString::number(id));
    bool asked = false;
    record->OnDeleteTreatmentPlansQuestion = [&] {
        asked = true;
        return true;
    };
    record->DeleteTreatmentPlans();
    EXPECT_TRUE(asked);
    // A deleted plan keeps its row and is only marked, while the form's list drops it and falls
    // from three plans back to two.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT_TREATMENTPLAN WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(record->FTreatmentPlans.size(), 2u);
}

TEST_F(TreatmentPlansEndToEnd, ThePlanDialogNeedsAnAuthorizationDate)
{
    TKalmoraNewTreatmentPlanAndScheduleDialogForm dialog;
    QStringList hints;
    dialog.OnHint = [&](QWidget *, const QString &AMessage) { hints << AMessage; };
    int shown = 0;
    // Runs in place of the modal loop. The first check fails on the empty date and gives the one
    // hint; the second passes once date and visits are filled, so exactly one hint may be
    // collected.
    dialog.OnShowModal = [&](TKalmoraNewTreatmentPlanAndScheduleDialogForm *D) {
        ++shown;
        EXPECT_EQ(D->windowTitle(), QStringLiteral("New Treatment Plan"));
        EXPECT_FALSE(D->CheckAndAccept());
        D->edtAuthDate->SetAsDate(QDate(2026, 12, 2));
        D->edtVisits->SetAsValue(QStringLiteral("4"));
        EXPECT_TRUE(D->CheckAndAccept());
        return int(mrOk);
    };
    TKalmoraTreatmentPlan plan;
    plan.LocationID = 1;
    EXPECT_TRUE(dialog.NewTreatmentPlan(&plan));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hints, QStringList{QStringLiteral("Authorization date is missing.")});
    // The entered values reach the caller's plan by the time NewTreatmentPlan returns.
    EXPECT_EQ(plan.EffectiveDate, QDate(2026, 12, 2));
    EXPECT_EQ(plan.Visits, 4);
}

// Every way the page reloads or a header is clicked shows each plan once, and
// each row's plan is the one its cells show: a flag set on a row deletes that
// row's plan. Also for a user who may not edit the client (the page read-only).
TEST_F(TreatmentPlansEndToEnd, EachPlanShowsOnceAndARowsActionsActOnThePlanItShows)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(3);
    TKGrid *grid = record->grdTreatmentPlan;
    // Compares each row's text with the plan behind it, then the sorted set of numbers. The set is
    // needed as well: GRP-7 shown twice, each time with its own plan, would pass the row check
    // alone. A failed ASSERT leaves only this lambda, so the later steps still run.
    const auto rowsMatchPlans = [&](const char *AStep) {
        ASSERT_EQ(grid->RowCount(), 2) << AStep;
        QStringList shown;
        for (int r = 0; r < grid->RowCount(); ++r) {
            const TKalmoraTreatmentPlan *plan = record->TreatmentPlanAt(r);
            ASSERT_TRUE(plan) << AStep;
            EXPECT_EQ(grid->Cells(ColAuthNo, r), plan->ReferenceNo) << AStep << " row " << r;
            shown << plan->ReferenceNo;
        }
        shown.sort();
        EXPECT_EQ(shown, QStringList({"BPH-A-1001", "GRP-7"})) << AStep;
    };
    for (const bool readOnly : {false, true}) {
        record->SetReadOnly(readOnly);
        record->LoadTreatmentPlans(record->GetIncidentID());
        rowsMatchPlans("reloaded");
        ClickGridHeader(grid, ColAuthDate);
        rowsMatchPlans("sorted by date");
        ClickGridHeader(grid, ColAuthNo);
        // Clicked twice to try both directions. If the grid reordered its own cells here, the
        // plans behind the rows would no longer match.
        ClickGridHeader(grid, ColAuthNo);
        rowsMatchPlans("a header the server does not sort by");
        ClickGridHeader(grid, ColFeeCode);
        rowsMatchPlans("fee code header");
        record->LoadTreatmentPlans(record->GetIncidentID());
        rowsMatchPlans("reloaded again");
    }
    // The loop ends in read-only mode, which has to be lifted before a plan is deleted.
    record->SetReadOnly(false);

    // The second row's flag, set by a click, deletes the plan that row shows.
    ClickGridHeader(grid, ColAuthDate);
    ClickGridHeader(grid, ColAuthDate);
    ClickGridHeader(grid, ColAuthNo);
    // Read before the delete, because the reload takes the row away.
    const QString shown = grid->Cells(ColAuthNo, 1);
    // Column 0 is the flag and row 1 the second row.
    ClickGridCell(grid, 0, 1);
    ASSERT_EQ(record->FTreatmentPlanSelection->Count(), 1);
    record->OnDeleteTreatmentPlansQuestion = [] { return true; };
    record->DeleteTreatmentPlans();
    // GROUP_CONCAT lists every deleted plan, so equality with one number also proves that no other
    // plan was marked.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(REF_NO) FROM INCIDENT_TREATMENTPLAN WHERE DELETED = 'Y'"))
                  .toString(),
              shown);
}
