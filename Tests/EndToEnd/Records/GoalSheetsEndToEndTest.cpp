// Goal and test sheets against the development server with its demo data
// (two goal sheets and one test sheet of Paul Anderson's back): the
// toggling soft delete, the long-term goal rule, moves, new sheets with
// the goals still open, closed sheets, and the activity screen that lists,
// opens, marks and deletes them.
#include "../../Support/ClientEndToEnd.h"
#include "DB.h"
#include "FieldFormat.h"
#include <QLabel>
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Records/KalmoraClientActivityByGoalModule.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Records/KalmoraFunctionalTestListModule.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Records/KalmoraNewGoalsDialog.h"
#include "StringList.h"
#include "Variants.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace GoalSheetsEndToEndLocal {

using TSheet = TKalmoraIncidentGoalsDialogForm;

// Runs the goal sheet dialog, the activity screen and the functional tests list against a fresh
// in-memory server. A dialog test puts its steps into ModalRun, then calls Edit or Add with an
// incident and a service date; the sheet runs those steps and the call answers whether anything
// was saved. Screens are opened through Manager->ShowModule, and the dialogs they raise are
// steered through hooks such as PrepareSheet and RunNewGoals. Checks on data sets show what the
// user sees, while Stored reads the server's tables and shows what was really saved.
class GoalSheetsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The database lives in memory and is started anew for each test, so rows deleted or added
        // by one test don't reach the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Captures what the sheet tells the server when it closes.
        Server.RegisterFunction(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("ValidateIncidentGoalTests"),
                                [this](TKalmoraServer &, TKalmoraServer::TCall &call) {
                                    Validated << VarToStr(call.Arg(1));
                                    TSOAReply r;
                                    r.Value = 0;
                                    return r;
                                }, Server.FunctionAccess(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("ValidateIncidentGoalTests")));
    }

    // Midnight of that day, the form in which the tests name a sheet's service date. The demo
    // dates move with today, so 7 finds the same sheet whenever the test runs.
    static QDateTime DaysAgo(int ADays) { return QDate::currentDate().addDays(-ADays).startOfDay(); }
    static QString Str(TDataSet *ADataSet, const char *AField)
    {
        return ADataSet->FieldByName(QString::fromLatin1(AField))->AsString();
    }
    // A complete edit of the current row, so rules tied to the field's change or to the post have
    // both run when it returns. The caller positions the data set first.
    static void SetField(TDataSet *ADataSet, const char *AField, const QVariant &AValue)
    {
        ADataSet->Edit();
        ADataSet->FieldByName(QString::fromLatin1(AField))->SetValue(AValue);
        ADataSet->Post();
    }
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }

    // Gets one entry for each call the server receives, in the order the sheets closed, so an
    // index stands for a sheet of the test.
    QStringList Validated;
};

} // namespace GoalSheetsEndToEndLocal

using namespace GoalSheetsEndToEndLocal;

TEST_F(GoalSheetsEndToEnd, DeletingAGoalTogglesItAndStampsTheHeader)
{
    TSheet sheet;
    // A failing ASSERT in here leaves the lambda alone; Edit still returns and the checks after it
    // still run.
    sheet.ModalRun = [this](TSheet &S) {
        TDataSet *goals = S.Goals();
        ASSERT_EQ(goals->RecordCount(), 3);
        EXPECT_FALSE(S.ReadOnly());
        EXPECT_FALSE(S.grab().isNull()) << "the sheet paints with its framed group";
        EXPECT_EQ(S.lblTitle->text(), QStringLiteral("Goals & Tests for ") +
                                          FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat, DaysAgo(7)));
        // Taken before the delete, since the header's stamp is compared with it afterwards.
        const QDateTime before = S.GoalHeader()->FieldByName(QStringLiteral("LAST_MODIFIED"))->AsDateTime();
        goals->First();
        // Flags the current goal. DeleteFlaggedGoals empties the selection when done, so the goal
        // has to be flagged again before the second delete.
        S.SetGoalFlag(true, false);
        S.DeleteFlaggedGoals();
        EXPECT_EQ(Str(goals, "DELETED"), QStringLiteral("Y"));
        EXPECT_FALSE(goals->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_EQ(goals->FieldByName(QStringLiteral("DELETED_BY"))->AsInteger(), Res->User()->ID());
        EXPECT_EQ(Str(goals, "UPDATED"), QStringLiteral("Y")) << "a goal of an earlier visit";
        EXPECT_EQ(S.GoalSelections()->Count(), 0);
        EXPECT_GT(S.GoalHeader()->FieldByName(QStringLiteral("LAST_MODIFIED"))->AsDateTime(), before);
        // Deleted again: restored.
        S.SetGoalFlag(true, false);
        S.DeleteFlaggedGoals();
        EXPECT_EQ(Str(goals, "DELETED"), QStringLiteral("N"));
        EXPECT_TRUE(goals->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_TRUE(goals->FieldByName(QStringLiteral("DELETED_BY"))->IsNull());

        // A goal made in this visit: its defaults, and deleting it leaves it not updated.
        S.actNewGoal->Execute();
        EXPECT_EQ(Str(goals, "NEW"), QStringLiteral("Y"));
        EXPECT_EQ(Str(goals, "TODAY"), QStringLiteral("N"));
        EXPECT_EQ(Str(goals, "SHOW_GOAL"), QStringLiteral("Y"));
        EXPECT_GT(goals->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
        // The row is still open from actNewGoal, so the field is set without a call to Edit first.
        goals->FieldByName(QStringLiteral("GOAL_ID"))->SetAsInteger(
            Stored(QStringLiteral("SELECT ID FROM GOAL WHERE CODE = 'LTG2'")).toInt());
        goals->Post();
        // The test sets the goal's ID and nothing else, so this text must have been filled in from
        // the goal code.
        EXPECT_EQ(Str(goals, "DESCRIPTION"), QStringLiteral("Walk 2 km without rest"));
        S.SetGoalFlag(true, false);
        S.DeleteFlaggedGoals();
        // The goal of the earlier visit became Y on the same action, so UPDATED tells old goals
        // from those made in this visit.
        EXPECT_EQ(Str(goals, "UPDATED"), QStringLiteral("N"));
        S.SaveSheet();
    };
    EXPECT_TRUE(sheet.Edit(301, DaysAgo(7)));
    EXPECT_EQ(Validated, QStringList{QStringLiteral("N")});
    // Two goals were deleted but the first was restored, which leaves the new one as the single
    // deleted row.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL WHERE DELETED = 'Y'")).toInt(), 1);
}

TEST_F(GoalSheetsEndToEnd, LongTermGoalRuleAndMoves)
{
    // Both passes start from the same stored goals because neither saves its sheet.
    for (const bool rule : {true, false}) {
        Res->GlobalSettings()->SetRequireLongTermGoal(rule);
        TSheet sheet;
        sheet.ModalRun = [rule](TSheet &S) {
            TDataSet *goals = S.Goals();
            // LTG1 (long), STG1 (short), STG2 (short): the rule skips STG1.
            goals->SetRecNo(1);
            // The long-term goal starts at N, so a Y found on it later can come from nothing but
            // the rule.
            SetField(goals, "TODAY", QStringLiteral("N"));
            goals->SetRecNo(3);
            // Set to N and then to Y, so that the second post is a real change to Y and can set
            // off the rule.
            SetField(goals, "TODAY", QStringLiteral("N"));
            SetField(goals, "TODAY", QStringLiteral("Y"));
            goals->SetRecNo(1);
            EXPECT_EQ(Str(goals, "TODAY"), rule ? QStringLiteral("Y") : QStringLiteral("N")) << rule;
            goals->SetRecNo(2);
            EXPECT_EQ(Str(goals, "TODAY"), QStringLiteral("Y")) << "the row between keeps its value";

            // Moves swap the goals and keep each position's ID and ORDINAL.
            goals->SetRecNo(1);
            const QString firstID = Str(goals, "ID"), firstGoal = Str(goals, "GOAL_ID");
            // The first goal can't move up; the call has to leave both the row and the cursor
            // where they are.
            S.MoveGoal(-1);
            EXPECT_EQ(goals->RecNo(), 1);
            EXPECT_EQ(Str(goals, "GOAL_ID"), firstGoal);
            // The cursor follows the goal: moved down from row 1, it is current at row 2 and still
            // has its GOAL_ID.
            S.MoveGoal(1);
            EXPECT_EQ(goals->RecNo(), 2);
            EXPECT_EQ(Str(goals, "GOAL_ID"), firstGoal);
            goals->SetRecNo(1);
            // Position 1 keeps its own ID while its GOAL_ID is now that of the goal which was
            // second.
            EXPECT_EQ(Str(goals, "ID"), firstID);
            EXPECT_NE(Str(goals, "GOAL_ID"), firstGoal);
            goals->SetRecNo(3);
            // The same limit at the other end: the last of three goals stays at row 3.
            S.MoveGoal(1);
            EXPECT_EQ(goals->RecNo(), 3);
        };
        EXPECT_FALSE(sheet.Edit(301, DaysAgo(7))) << "nothing saved";
    }
}

// The answer of Add and the flag sent to the server are separate results. The first sheet gives
// true and Y, the second false and N.
TEST_F(GoalSheetsEndToEnd, AddPassesTheNewGoalFlagOnlyAfterASaveAndKeepsTheAnswerAfterCancel)
{
    // The client's first sheet of an incident with none before it.
    TSheet first;
    first.ModalRun = [](TSheet &S) {
        S.actNewGoal->Execute();
        S.Goals()->FieldByName(QStringLiteral("GOAL_TERM"))->SetAsString(QStringLiteral("L"));
        S.Goals()->Post();
        // Save leaves the sheet open, so Cancel can still be clicked; what was saved before it
        // decides the answer.
        S.btnSave->click();
        S.btnCancel->click();
    };
    EXPECT_TRUE(first.Add(303, DaysAgo(0), QDateTime(), QDateTime())) << "saved, then cancelled";
    // value() gives an empty string for a missing entry, so a call that never came fails the
    // comparison instead of ending the run.
    EXPECT_EQ(Validated.value(0), QStringLiteral("Y"));

    TSheet unsaved;
    unsaved.ModalRun = [](TSheet &S) { S.btnCancel->click(); };
    EXPECT_FALSE(unsaved.Add(303, DaysAgo(1), QDateTime(), QDateTime()));
    // The server is told of the closing even when nothing was saved.
    EXPECT_EQ(Validated.value(1), QStringLiteral("N"));

    // A new sheet of Paul's back starts with the goals still open on the last one.
    TSheet next;
    // Starts at a count that the check can't accept, so a sheet that never ran its steps would
    // fail.
    int proposed = 0;
    next.ModalRun = [&proposed](TSheet &S) { proposed = S.Goals()->RecordCount(); };
    next.Add(301, DaysAgo(0), QDateTime(), QDateTime());
    EXPECT_EQ(proposed, 3);
}

TEST_F(GoalSheetsEndToEnd, NewSheetsInARowEachWithANewGoalSaveAndReload)
{
    // Counts deleted rows too, so the differences below are rows really added to the table.
    const auto storedGoals = [this] { return Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL")).toInt(); };
    const int before = storedGoals();
    const int walk = Stored(QStringLiteral("SELECT ID FROM GOAL WHERE CODE = 'LTG2'")).toInt();

    // The open goals are only proposed: a cancelled sheet stores none.
    TSheet cancelled;
    cancelled.ModalRun = [](TSheet &S) {
        TDataSet *goals = S.Goals();
        ASSERT_EQ(goals->RecordCount(), 3);
        for (goals->First(); !goals->Eof(); goals->Next()) {
            // Proposed goals carry placeholder IDs below 1 until the sheet is saved, and they are
            // marked NEW although they come from an earlier sheet.
            EXPECT_LT(goals->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
            EXPECT_EQ(Str(goals, "NEW"), QStringLiteral("Y"));
        }
        S.btnCancel->click();
    };
    EXPECT_FALSE(cancelled.Add(301, DaysAgo(3), QDateTime(), QDateTime()));
    EXPECT_EQ(storedGoals(), before);

    // Two sheets in a row, each keeping the open goals and adding one.
    for (const auto &[day, offered] : {std::pair{2, 3}, std::pair{1, 4}}) {
        TSheet sheet;
        int proposed = -1;
        sheet.ModalRun = [&proposed, walk](TSheet &S) {
            proposed = S.Goals()->RecordCount();
            S.actNewGoal->Execute();
            S.Goals()->FieldByName(QStringLiteral("GOAL_ID"))->SetAsInteger(walk);
            S.Goals()->Post();
            S.btnOK->click();
        };
        EXPECT_TRUE(sheet.Add(301, DaysAgo(day), QDateTime(), QDateTime())) << day;
        EXPECT_EQ(proposed, offered) << day;
    }
    // Goals carried over are stored again as rows of the new sheet: 3 + 1 for the first and 4 + 1
    // for the second.
    EXPECT_EQ(storedGoals(), before + 4 + 5);

    for (const auto &[day, rows] : {std::pair{2, 4}, std::pair{1, 5}}) {
        TSheet again;
        // A set drops duplicates, so reaching the expected size proves that the reloaded goals
        // have IDs of their own.
        QSet<int> ids;
        again.ModalRun = [&ids](TSheet &S) {
            for (S.Goals()->First(); !S.Goals()->Eof(); S.Goals()->Next())
                ids.insert(S.Goals()->FieldByName(QStringLiteral("ID"))->AsInteger());
        };
        EXPECT_FALSE(again.Edit(301, DaysAgo(day)));
        EXPECT_EQ(ids.size(), rows) << day;
        // No goal kept a placeholder of 0 after the save.
        EXPECT_FALSE(ids.contains(0));
    }
}

TEST_F(GoalSheetsEndToEnd, GoalCodesFollowTheIncidentsProviderType)
{
    // Ties one code to type 5, so that it can be told apart from LTG1, which must be offered in
    // all three cases.
    Server.Exec(QStringLiteral("UPDATE GOAL SET PROVIDERTYPE_ID = 5 WHERE CODE = 'LTG2'"));
    const auto offers = [this](int AIncident) {
        return VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GoalList"), {AIncident}))
            .contains(QLatin1String("LTG2"));
    };
    // An incident without a type is offered the code of type 5 as well; type 6 is refused it and
    // type 5 gets it.
    const struct
    {
        QVariant Type;
        bool Offered;
    } cases[] = {{QVariant(), true}, {6, false}, {5, true}};
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET PROVIDERTYPE_ID = ? WHERE ID = 301"), {c.Type});
        EXPECT_EQ(offers(301), c.Offered) << c.Type.toInt();
        EXPECT_TRUE(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GoalList"), {301}))
                        .contains(QLatin1String("LTG1")))
            << "codes of every type";
    }
}

TEST_F(GoalSheetsEndToEnd, ASheetOfADischargedIncidentIsReadOnlyAndAMissingIncidentShowsNothing)
{
    TSheet closed;
    bool shown = false;
    // Edit answers false both for a sheet closed without saving and for one that never opened. The
    // flag tells the two apart.
    closed.ModalRun = [&shown](TSheet &S) {
        shown = true;
        EXPECT_TRUE(S.ReadOnly());
        EXPECT_TRUE(S.btnSave->isHidden());
        EXPECT_TRUE(S.btnOK->isHidden());
        // The action works out its enabled state in Update, so it is refreshed before the state is
        // read.
        S.actNewGoal->Update();
        EXPECT_FALSE(S.actNewGoal->Enabled());
    };
    EXPECT_FALSE(closed.Edit(300, DaysAgo(0)));
    EXPECT_TRUE(shown);

    TSheet none;
    none.ModalRun = [](TSheet &) { ADD_FAILURE() << "no sheet without an incident"; };
    EXPECT_FALSE(none.Edit(999, DaysAgo(0)));
    // The one entry is from the read-only sheet; the missing incident told the server nothing.
    EXPECT_TRUE(Validated.size() == 1);
}

TEST_F(GoalSheetsEndToEnd, ActivityListsMarksEditsAndDeletesSheets)
{
    Manager->ShowModule(QStringLiteral("M_X_C"), {QStringLiteral("ClientID")}, {101});
    auto *form = qobject_cast<TKalmoraClientActivityByGoalModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    form->show();
    // Lets work queued by opening the screen finish before its controls are read.
    QCoreApplication::processEvents();
    QString caption;
    int image = -1;
    form->ModuleOptions(0, caption, image);
    EXPECT_EQ(caption, QStringLiteral("Anderson, Paul=101"));
    // At least two incidents plus the "All Incidents" item, which sits first although incident 301
    // is the one selected.
    ASSERT_GE(form->cbxIncident->count(), 3);
    EXPECT_EQ(form->cbxIncident->itemText(0), QStringLiteral("All Incidents"));
    EXPECT_EQ(form->cbxIncident->currentData().toInt(), 301);
    TDataSet *list = form->dsGrid->DataSet();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->RecordCount(), 2);
    EXPECT_TRUE(form->colMostRecent->Visible());
    EXPECT_FALSE(form->colIEPExpiryDate->Visible());

    // One most recent sheet per list; switching to tests saves the mark first.
    list->Last();
    // Makes sure the mark really moves: the last row must not have it before it is set.
    ASSERT_EQ(Str(list, "MOST_RECENT"), QStringLiteral("N"));
    SetField(list, "MOST_RECENT", QStringLiteral("Y"));
    list->First();
    // Marking the last row took the mark from the first without any edit of that row by the test.
    EXPECT_EQ(Str(list, "MOST_RECENT"), QStringLiteral("N"));
    form->cbxOptions->setCurrentIndex(1);
    // Setting the index in code doesn't emit activated in Qt, which is kept for the user's choice,
    // so the test emits it itself.
    emit form->cbxOptions->activated(1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL_HEADER WHERE INCIDENT_ID = 301 AND "
                                 "MOST_RECENT = 'Y'")).toInt(),
              1);
    // The earliest service date has the mark, which was set on the list's last row: the list runs
    // from newest to oldest.
    EXPECT_EQ(Stored(QStringLiteral("SELECT MOST_RECENT FROM INCIDENT_GOAL_HEADER WHERE INCIDENT_ID = 301 "
                                 "ORDER BY SERVICE_DATE LIMIT 1"))
                  .toString(),
              QStringLiteral("Y"));
    EXPECT_FALSE(form->colMostRecent->Visible());
    // The switch changes what the grid shows, so the data set is asked for again instead of using
    // the old pointer.
    list = form->dsGrid->DataSet();
    ASSERT_EQ(list->RecordCount(), 1);

    // Deleting on the test view archives test sheets.
    form->Selections()->Add(Str(list, "ID"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    QCoreApplication::processEvents();
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_TEST_HEADER WHERE DELETED = 'Y'")).toInt(), 1);
    // The selection holds a bare ID, so this shows that it was applied to the test sheets and to
    // no goal sheet.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL_HEADER WHERE DELETED = 'Y'")).toInt(), 0);

    // Back on goals: an edit of a sheet saves and the list reloads.
    form->cbxOptions->setCurrentIndex(0);
    emit form->cbxOptions->activated(0);
    list = form->dsGrid->DataSet();
    ASSERT_EQ(list->RecordCount(), 2);
    // The screen creates the sheet itself. This hook gets it before it runs and is the place to
    // give it its steps.
    form->PrepareSheet = [](TSheet &S) {
        S.ModalRun = [](TSheet &Sheet) {
            Sheet.Goals()->First();
            SetField(Sheet.Goals(), "MET_PERCENTAGE", 75);
            Sheet.btnOK->click();
        };
    };
    form->grdList->setFocus();
    form->actEditGoals->Update();
    form->actEditGoals->OnExecute(form->actEditGoals);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL WHERE MET_PERCENTAGE = 75")).toInt(), 1);
    EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), 2);

    // A new sheet under "All Incidents" must name its incident.
    form->cbxIncident->setCurrentIndex(0);
    emit form->cbxIncident->activated(0);
    EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), 2);
    // Starts at -1, so the 0 found below proves that the hook ran and that no incident was
    // proposed.
    int offered = -1;
    QString warning;
    // Takes the place of running the dialog: it fills the list from name=ID entries, leaves no
    // incident chosen, presses OK and keeps the warning. Returning false ends it as a cancelled
    // dialog.
    form->RunNewGoals = [&](TKalmoraNewGoalsDialogForm &D, const TStringList &AIncidents, int &AIncident, QDateTime &) {
        offered = AIncident;
        for (int i = 0; i < AIncidents.Count(); ++i)
            D.cbxIncident->addItem(AIncidents.Names(i), AIncidents.ValueFromIndex(i).toInt());
        D.cbxIncident->setCurrentIndex(-1);
        D.edtServiceDate->setDate(QDate::currentDate());
        D.btnOKClick();
        warning = D.LastWarning;
        return false;
    };
    form->actNewGoals->Execute();
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(warning, QStringLiteral("Incident is missing."));

    // Goal sheets are deleted only after their own question.
    Res->AnswerQuestions = false;
    list = form->dsGrid->DataSet();
    list->First();
    form->Selections()->Add(Str(list, "ID"));
    // True means that the action was carried out, not that anything was deleted: the question is
    // answered with no and the table stays as it was.
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("Are you sure you want to delete the Incident goal(s)?")));
    Res->Shown.clear();
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL_HEADER WHERE DELETED = 'Y'")).toInt(), 0);
}

// "New Treatment" of the goals screen opens the service entry as every other
// screen does: no appointment and no note (-1), the client and the incident.
TEST_F(GoalSheetsEndToEnd, NewTreatmentEntersServicesWithoutAppointmentOrNote)
{
    Manager->ShowModule(QStringLiteral("M_X_C"), {QStringLiteral("ClientID")}, {101});
    auto *form = qobject_cast<TKalmoraClientActivityByGoalModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    TCustomAction *action = nullptr;
    // The action is found by its object name among the screen's public actions, which is why a
    // missing one is caught by the ASSERT below.
    for (TCustomAction *a : form->actPublics->List())
        if (a->objectName() == QLatin1String("actNewTreatment"))
            action = a;
    ASSERT_TRUE(action);
    TKalmoraBillingDialogs &dialogs = KalmoraBillingDialogs();
    // A copy of the whole set of dialogs, since two of its entries are replaced and both must be
    // put back.
    const TKalmoraBillingDialogs kept = dialogs;
    QList<QVariantList> entered;
    // Both entries get the same recorder, so the test holds whichever of the two the action calls.
    dialogs.NewTreatment = dialogs.MultipleNewTreatment = [&](QObject *, int AAppt, int ANote, int AClient, int AIncident) {
        entered << QVariantList{AAppt, ANote, AClient, AIncident};
        return TKalmoraServiceEntryResult();
    };
    action->Update();
    EXPECT_TRUE(action->Execute());
    dialogs = kept;
    // Comparing the whole list also proves that the entry was opened once and not twice.
    EXPECT_EQ(entered, (QList<QVariantList>{{-1, -1, 101, form->cbxIncident->currentData().toInt()}}));
}

// The counterpart of client 101: with one incident there is nothing to combine, so the list holds
// that incident alone.
TEST_F(GoalSheetsEndToEnd, ClientWithOneIncidentHasNoAllIncidentsItem)
{
    Manager->ShowModule(QStringLiteral("M_X_C"), {QStringLiteral("ClientID")}, {102});
    auto *form = qobject_cast<TKalmoraClientActivityByGoalModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->cbxIncident->count(), 1);
    EXPECT_EQ(form->cbxIncident->findText(QStringLiteral("All Incidents")), -1);
    EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), 0);
}

TEST_F(GoalSheetsEndToEnd, FunctionalTestsListSavesNewAndEditedRows)
{
    Manager->ShowModule(QStringLiteral("M_1_5"));
    auto *form = qobject_cast<TKalmoraFunctionalTestListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    QCoreApplication::processEvents();
    TDataSet *list = form->dsGrid->DataSet();
    ASSERT_TRUE(list);
    list->First();
    // Kept now because the new record below becomes the current row, and the check needs the ID of
    // the edited one.
    const int edited = Str(list, "ID").toInt();
    int column = -1;
    // SetCell takes a column's position, so the description column is looked up by identity and
    // not by a fixed number.
    for (int i = 0; i < form->grdList->Columns()->Count(); ++i)
        if (form->grdList->Columns()->GetItem(i) == form->colDescription)
            column = i;
    ASSERT_GE(column, 0);
    form->grdList->SetCell(column, form->grdList->CurrentRow(), QStringLiteral("Timed up and go"));
    form->actNewRecord->Execute();
    // CurrentRow() is asked again here because actNewRecord moved to the new row; the old value
    // would overwrite the first edit.
    form->grdList->SetCell(column, form->grdList->CurrentRow(), QStringLiteral("Six minute walk"));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Stored(QStringLiteral("SELECT DESCRIPTION FROM FUNCTIONAL_TEST WHERE ID = %1").arg(edited)).toString(),
              QStringLiteral("Timed up and go"));
    // The condition on ID shows that the new row was stored under a real key and not a
    // placeholder.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM FUNCTIONAL_TEST WHERE DESCRIPTION = 'Six minute walk' AND "
                                     "ID > 0")).toInt(),
              1);
}

TEST_F(GoalSheetsEndToEnd, FunctionalTestsListAndArchiveWithoutQuestion)
{
    Manager->ShowModule(QStringLiteral("M_1_5"));
    auto *form = qobject_cast<TKalmoraFunctionalTestListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    QCoreApplication::processEvents();
    TDataSet *list = form->dsGrid->DataSet();
    ASSERT_TRUE(list);
    // Every live functional test of the practice, whichever areas' demo rows add them.
    EXPECT_EQ(list->RecordCount(),
              Stored(QStringLiteral("SELECT COUNT(*) FROM FUNCTIONAL_TEST WHERE COALESCE(DELETED, 'N') <> 'Y'")).toInt());
    // Without a lower limit, an empty list and an empty table would agree and the check above
    // would prove nothing.
    EXPECT_GE(list->RecordCount(), 3);
    // Any question would now be answered with no and stop the delete, so the archived row at the
    // end proves that none was asked.
    Res->AnswerQuestions = false;
    list->First();
    form->Selections()->Add(Str(list, "ID"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM FUNCTIONAL_TEST WHERE DELETED = 'Y'")).toInt(), 1);
}
