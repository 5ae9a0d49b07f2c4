// The tasks, intake and portal pages against the development server: a
// typed comment makes a task applicable and locks the box, the intake page
// gives way to the statistics page while the practice takes no intakes, and
// a client on hold cannot have web booking switched on.
#include "ClientRecordEndToEnd.h"
#include "DB.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Records/KalmoraClientDetailModule.h"

#include <QStackedWidget>
#include <gtest/gtest.h>

namespace IncidentTasksEndToEndTestLocal {

// Works the tasks page through its grid and the portal page through its check boxes, and compares
// what the record shows with what the server stores. The tasks are inserted before a record is
// opened, so the page finds them when it loads. What a box allows depends on other values of the
// record, which is why the tests change such a value first and then ask for the box's state.
class IncidentTasksEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Both tasks start as not applicable and without a comment; task 1 becomes row 0 of the grid
    // and task 2 row 1.
    void PrepareServer() override
    {
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, APPLICABLE) VALUES (301, 1, 'N'), "
                                   "(301, 2, 'N')"));
    }
};

} // namespace IncidentTasksEndToEndTestLocal

using namespace IncidentTasksEndToEndTestLocal;

TEST_F(IncidentTasksEndToEnd, ATypedCommentMakesTheTaskApplicableAndLocksTheBox)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(7);
    ASSERT_EQ(record->pgcIncidents->currentWidget(), record->tshTasks);
    ASSERT_EQ(record->grdTasks->RowCount(), 2);
    // The tasks inserted for the incident hold no description, so the text has to come from the
    // TASK table.
    EXPECT_EQ(record->grdTasks->FieldByName(QStringLiteral("DESCRIPTION"), 0),
              Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM TASK WHERE ID = 1")).toString());
    EXPECT_FALSE(record->grdTasks->FieldByName(QStringLiteral("DESCRIPTION"), 0).isEmpty()) << "the task's own text";
    EXPECT_TRUE(record->TaskApplicableEditable(0));
    record->grdTasks->ApplyChange(QStringLiteral("TASK_COMMENT"), 0, QStringLiteral("Report faxed"));
    // ApplyChange only sets the cell. The rule that follows an edit is run by this call, with the
    // same row.
    record->TaskEdited(0);
    EXPECT_EQ(record->grdTasks->FieldByName(QStringLiteral("APPLICABLE"), 0), QStringLiteral("Y"));
    EXPECT_FALSE(record->TaskApplicableEditable(0));
    // The second task has no comment, so its box must stay free; the lock belongs to a row, not to
    // the column.
    EXPECT_TRUE(record->TaskApplicableEditable(1));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT APPLICABLE || ':' || TASK_COMMENT FROM INCIDENT_TASK WHERE "
                                           "INCIDENT_ID = 301 AND TASK_ID = 1"))
                  .toString(),
              QStringLiteral("Y:Report faxed"));
}

// Joins two independent checks on one record: the page that replaces the intake, and the box that
// depends on another box.
TEST_F(IncidentTasksEndToEnd, WithoutIntakesThePageShowsTheStatisticsAndOnHoldLocksWebBooking)
{
    Res->GlobalSettings()->SetShowClientIntake(false);
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // The page is loaded by number instead of through its button, so the replacement must happen
    // in the loading itself.
    record->LoadIncidentPage(8);
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshStatistics);
    ASSERT_TRUE(record->dsDiagnoses->DataSet());
    // The replacing page must bring its own rows along, not just become visible.
    EXPECT_EQ(record->dsDiagnoses->DataSet()->RecordCount(), 2);

    record->chkOnHold->SetChecked(true);
    record->IncidentPageButtonClick(10);
    EXPECT_FALSE(record->chkWebBooking->isEnabled());
    record->chkOnHold->SetChecked(false);
    // The portal page is already open, so it is loaded again to have the box's state worked out
    // from the cleared hold mark.
    record->LoadIncidentPage(10);
    EXPECT_TRUE(record->chkWebBooking->isEnabled());
}
