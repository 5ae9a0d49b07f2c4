// The timesheet editor against the development server: a provider's day of
// appointments opened as it is in the book, who may change it (state, rights,
// another user's lock), what stops finalizing, and the process notices.
#include "DB.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Messages.h"
#include "Editors/OrbelSpinEdit.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraParagraphTree.h"
#include "Schedule/KalmoraGroupAttendanceDialog.h"
#include "Schedule/KalmoraTimeSheetActivitiesAndGoalsDialog.h"
#include "Schedule/KalmoraTimeSheetInsertOptionDialog.h"
#include "Schedule/KalmoraTimeSheetModule.h"
#include "Schedule/KalmoraTimeSheetPostDialogModule.h"
#include "Schedule/KalmoraNewTimeSheetDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "FieldFormat.h"
#include "KalmoraClasses.Charges.h"
#include "Variants.h"
#include "Grid/OrbelGrid.h"
#include "../Report/ReportEndToEndSupport.h"
#include "Modules/Timesheet/Report.UI.Timesheets.h"
#include "Calendar/OrbelCalendars.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"
#include "EventLoopWait.h"
#include "ModalSteps.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace TimesheetEditorEndToEndLocal {

// Calls AStep with every event a widget gets while it lives.
class TEventFilterProbe : public QObject
{
public:
    // The filter is installed for the life of the probe; Qt drops it when the probe is destroyed.
    // Variables that AStep captures by reference must be declared before the probe so that they
    // outlive it.
    TEventFilterProbe(QObject *ATarget, std::function<void(QEvent *)> AStep) : FStep(std::move(AStep))
    {
        ATarget->installEventFilter(this);
    }
    // Returning false passes the event on, so the watched widget behaves as it would without the
    // probe.
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        FStep(AEvent);
        return false;
    }

private:
    std::function<void(QEvent *)> FStep;
};

// The three rights that most tests set through SignInWith, as the numbers SetPrivilege takes.
constexpr int ChangeFinalized = 21170;
constexpr int Finalize = 21180;
constexpr int Unlock = 23131;

// A test calls SignInWith, which makes the day's timesheet and sets Header, then shapes the stored
// blocks with SQL, and then calls Open. The SQL has to come before Open, because the editor reads
// the day when it opens. Tests that run several cases end each with SignOut; the server stays up,
// so rows left by one case are still there for the next.
class TimesheetEditorEndToEnd : public TClientEndToEnd
{
protected:
    int User = 0;
    int Provider = 0;
    // The ID of the timesheet under test. It is 0 until SignInWith has run, and FillDay, BlockID
    // and HeaderStatus find their rows through it.
    int Header = 0;
    QDate Day;
    // One entry for each task dialog that came up, as "title|instruction|content". Tests clear it
    // just before the step they watch, so that first() and size() speak of that step alone.
    QStringList Asked;

    void SetUp() override
    {
        // Unlike the settings fixture, this start passes true as its last argument, and the tests
        // then find offices, providers, clients, fees and appointments already there.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A user of the office who holds only the rights each test gives.
        User = Server.AddUser(QStringLiteral("ted"), QStringLiteral("t3d-pass!"), QStringLiteral("Ted Timesheet"), 1);
        // The number 21160 is the timesheet's right here and also its process number in the
        // PROCESS_LOCKS rows and in the update notices sent further down.
        Server.SetPrivilege(User, 1, 21160, 0x8007);
        // The book's first provider column works for the first provider.
        Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = (SELECT MIN(ID) FROM PROVIDER) WHERE ID = (SELECT "
                                   "MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'P')"));
        // The demo provider with the most booked clients, and his first such day.
        Provider = Scalar(QStringLiteral("SELECT R.PROVIDER_ID FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = "
                                         "A.RESOURCE_ID WHERE R.PROVIDER_ID > 0 AND A.CLIENT_ID IS NOT NULL AND "
                                         "A.FEE_ID > 0 GROUP BY R.PROVIDER_ID ORDER BY COUNT(*) DESC LIMIT 1"))
                       .toInt();
        // An ISO date is ten characters long, so left(10) cuts off a time part: "2024-03-05
        // 00:00:00" would become "2024-03-05".
        Day = QDate::fromString(Scalar(QStringLiteral("SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A JOIN RESOURCE "
                                                      "R ON R.ID = A.RESOURCE_ID WHERE R.PROVIDER_ID = ? AND "
                                                      "A.CLIENT_ID IS NOT NULL AND A.FEE_ID > 0"),
                                       {Provider})
                                    .toString()
                                    .left(10),
                                Qt::ISODate);
    }

    // Signs in with the given rights granted (the others taken away) and
    // makes the day's timesheet as the book's action does.
    void SignInWith(std::initializer_list<std::pair<int, bool>> ARights)
    {
        // The rights are written before the sign-in, so the session starts with them. A right
        // given as false is written as 0, which also takes away what an earlier case granted.
        for (const auto &[right, granted] : ARights)
            Server.SetPrivilege(User, 1, right, granted ? 0x8000 : 0);
        // This check stops the helper if the sign-in fails. The callers wrap SignInWith in the
        // same macro, because a fatal failure in here does not end the test by itself.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("ted"), QStringLiteral("t3d-pass!"), 1, true));
        // Answers each task dialog with Yes instead of showing it, so that no question blocks the
        // test. A test can therefore show what was asked and what Yes leads to, but not what No
        // does.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return int(mrYes);
        };
        // The service is called with the provider, the day and the user, and hands back the day's
        // blocks. The dataset belongs to the caller, so the unique_ptr frees it.
        std::unique_ptr<TDataSet> rows(Res->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("TIME_SHEET"),
            {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
             QStringLiteral("StopTime"), QStringLiteral("UserID")},
            {Provider, QVariant(Day.startOfDay()), 0, 0, User}));
        // The header ID is read from the first row, so an empty result has to stop here.
        ASSERT_TRUE(rows && !rows->IsEmpty());
        Header = rows->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger();
    }

    // Closes the screens (which gives back their locks) and signs out.
    void SignOut()
    {
        // The order matters: the screens go first, while the session is still there to give back
        // their locks, and the session itself goes last. Forms returned by Open must not be used
        // after this, and Manager and Res stay empty until the next sign-in.
        Manager.reset();
        // Messages the client showed during the case were not expected by the test, so each is
        // reported as a failure with its text.
        for (const QString &m : Res->Shown)
            ADD_FAILURE() << m.toStdString();
        Res->SignOut();
        Res.reset();
    }

    // Opens the editor for Provider and Day and waits until it shows Header. Returns null if the
    // active module has no timesheet form, so callers assert the result first. The form belongs to
    // its module.
    TKalmoraTimesheetModuleForm *Open()
    {
        Manager->ShowModule(QStringLiteral("M_X_7"),
                            {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                             QStringLiteral("StopTime")},
                            {Provider, QVariant(Day.startOfDay()), 0, 0});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraTimesheetModuleForm *>(module->Form()) : nullptr;
        if (!form)
            return nullptr;
        form->resize(1200, 700);
        form->show();
        QApplication::setActiveWindow(form->window());
        // This is EXPECT and not ASSERT because the method returns a value, and a fatal assertion
        // may be used only in a function returning void. The form comes back even if the wait runs
        // out.
        EXPECT_TRUE(WaitFor([&] { return form->Active() && form->TimeSheetHeaderID() == Header; }));
        return form;
    }

    // Every block filled in as a provider would: occurred on the booked fee,
    // the rest unscheduled time on the first fee.
    void FillDay()
    {
        // COALESCE fills only the gaps in fee and incident, while STATUS is overwritten on each
        // block. Fees of category 'D' are passed over for the gaps, since that is the mileage
        // category and its blocks would also need readings and a comment, which are not set here.
        Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' "
                                   "END, FEE_ID = COALESCE(FEE_ID, (SELECT MIN(F.ID) FROM FEE F LEFT JOIN FEE_TYPE T ON T.ID = "
                                   "F.FEE_TYPEID WHERE COALESCE(T.CATEGORY, '') <> 'D')), INCIDENT_ID = "
                                   "COALESCE(INCIDENT_ID, (SELECT MIN(ID) FROM INCIDENT)) WHERE TIMESHEET_HEADERID = ?"),
                    {Header});
    }
    // ARow counts from 0 in order of start time and then ID, which the tests rely on matching the
    // grid's rows: BlockID(4) is the block shown in grid row 4. Adding blocks or changing start
    // times shifts the numbers.
    int BlockID(int ARow)
    {
        return Scalar(QStringLiteral("SELECT ID FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? ORDER BY START_TIME, ID "
                                     "LIMIT 1 OFFSET ?"),
                      {Header, ARow})
            .toInt();
    }
    // A timesheet that is still open may have NULL or an empty status; both come back as an empty
    // string. The tests otherwise look for "F" after finalizing and "P" after posting.
    QString HeaderStatus()
    {
        return Scalar(QStringLiteral("SELECT COALESCE(STATUS, '') FROM TIMESHEET_HEADER WHERE ID = ?"), {Header}).toString();
    }
    QVariant Scalar(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
    // Rows 0, 1 and 3 become one three-block appointment (7001) with another
    // appointment's block (7002) inside its time, all without status.
    void ThreeBlockAppointment(const QVariant &AFee, int ABookedFee, int ABookedIncident)
    {
        // The end time is what bounds the entry. With quarter-hour blocks from 480 the four rows
        // start at 480, 495, 510 and 525, and the end is 480 + 45 = 525. Row 3 starts where the
        // entry ends, so it lies outside although it has the same appointment number.
        const int start = Scalar(QStringLiteral("SELECT START_TIME FROM TIME_SHEET WHERE ID = ?"), {BlockID(0)}).toInt();
        Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = NULL, FEE_ID = ?, INCIDENT_ID = NULL, ORIGINAL_FEEID = ?, "
                                   "ORIGINAL_INCIDENTID = ?, APPOINTMENT_ID = 7001, END_TIME = ? WHERE ID IN (?, ?, ?, ?)"),
                    {AFee, ABookedFee, ABookedIncident, start + 45, BlockID(0), BlockID(1), BlockID(2), BlockID(3)});
        // Comes after the shared update, so row 2 has the same times and values as its neighbours
        // and differs only in its appointment number. A change that spreads by time alone would
        // wrongly reach it.
        Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET APPOINTMENT_ID = 7002 WHERE ID = ?"), {BlockID(2)});
    }
    // A new fee with what it asks of timesheets; its ID.
    int AddFee(const char *ACode, const char *AColumns, const char *AValues)
    {
        // AColumns and AValues continue the two lists, so each starts with a comma and both must
        // have the same number of items: ", MILEAGE_CODE" with ", 'Y'" gives "RATE, MILEAGE_CODE"
        // and "30, 'Y'".
        Server.Exec(QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE%1) VALUES (?, ?, 30%2)")
                        .arg(QLatin1String(AColumns), QLatin1String(AValues)),
                    {QLatin1String(ACode), QLatin1String(ACode)});
        // The fee just added has the highest ID. Tests build on this as well when they pick a fee
        // by MAX(ID).
        return Scalar(QStringLiteral("SELECT MAX(ID) FROM FEE")).toInt();
    }
    // Picks a value in a drop-down cell as the user does: the cell's editor,
    // the value, then Tab.
    static void Choose(TKalmoraTimesheetModuleForm *AForm, TKDBCustomColumn *AColumn, int ARow, const QString &AValue)
    {
        // Row and column are set before EditCell, so that the editor opens on the cell the grid
        // treats as current. The value is the stored key, such as a fee's ID, and not the caption
        // the user sees.
        TKDBGrid *grid = AForm->grdTimeSheet;
        grid->setFocus();
        grid->SetCurrentRow(ARow);
        grid->SetCurrentColumn(grid->Columns()->IndexOf(AColumn));
        grid->EditCell(grid->Columns()->IndexOf(AColumn), ARow, true);
        // The cast gives null if the column opens another kind of editor or none at all, and the
        // assertion below then names the problem.
        auto *combo = qobject_cast<TKCustomComboBox *>(grid->InplaceEdit());
        ASSERT_TRUE(combo && combo->isVisible()) << "the cell opens its drop-down editor";
        combo->SetAsValue(AValue);
        // Tab goes to whichever widget has the focus, as the drop-down may have passed it to an
        // inner edit. Leaving the cell is what completes the edit and runs the column's handling.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : combo, Qt::Key_Tab);
    }
    // Fields of a block as stored, joined by spaces (NULL as "-").
    QString Stored(int ARow, const char *AFields)
    {
        // Builds one SQL expression from the names: "FEE_ID START_MILE" becomes COALESCE(FEE_ID,
        // '-') || ' ' || COALESCE(START_MILE, '-'), which reads "12 -" for fee 12 without a
        // reading. It reads the table, so changes still held in the grid show up only after
        // ApplyChanges.
        QStringList parts;
        for (const QString &f : QString::fromLatin1(AFields).split(QLatin1Char(' ')))
            parts << QStringLiteral("COALESCE(%1, '-')").arg(f);
        return Scalar(QStringLiteral("SELECT %1 FROM TIME_SHEET WHERE ID = ?").arg(parts.join(QStringLiteral(" || ' ' || "))),
                      {BlockID(ARow)})
            .toString();
    }
};

} // namespace TimesheetEditorEndToEndLocal

using namespace TimesheetEditorEndToEndLocal;

// One row of the table of states: what is set up first, then what the editor must show.
struct TEditStateCase
{
    const char *Name;
    const char *Status;
    // The two rights given at sign-in, and whether a lock row of another user is put in before the
    // editor opens. LockedByOther is also the expected visibility of the "Locked by" label.
    bool MayChangeFinalized, MayUnlock, LockedByOther;
    // Expected outcome. FinalizeEnabled goes with the caption: the same button reads "Unfinalize"
    // when a finalized timesheet may still be changed.
    bool ReadOnly, FinalizeEnabled;
    const char *FinalizeCaption;
    bool UnlockEnabled;
};

// Runs six combinations of status, rights and lock through a full sign-in, opening and sign-out. A
// posted timesheet stays read-only even with both rights, and a lock of another user makes an open
// one read-only even for someone who may unlock it.
TEST_F(TimesheetEditorEndToEnd, StateRightsAndAnotherUsersLockDecideWhatMayBeChanged)
{
    const TEditStateCase cases[] = {
        {"open", "", false, false, false, false, true, "Finalize", false},
        {"finalized, no right to change it", "F", false, false, false, true, false, "Finalize", false},
        {"finalized, may change it", "F", true, false, false, false, true, "Unfinalize", false},
        {"posted", "P", true, true, false, true, false, "Finalize", false},
        {"locked by another", "", true, false, true, true, false, "Finalize", false},
        {"locked by another, may unlock", "", true, true, true, true, false, "Finalize", true},
    };
    // Added once before the loop: the server lives through the sign-outs, so the same user can
    // hold the lock in both locked cases.
    const int other = Server.AddUser(QStringLiteral("nora"), QStringLiteral("n0ra-pass!"), QStringLiteral("Nora Other"), 1);
    for (const TEditStateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(
            SignInWith({{Finalize, true}, {ChangeFinalized, c.MayChangeFinalized}, {Unlock, c.MayUnlock}}));
        // The header exists only after SignInWith, so the status can't be set earlier. It is
        // written in each case, also as empty, to replace what the case before left.
        Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = ? WHERE ID = ?"),
                    {QString::fromLatin1(c.Status), Header});
        // Starts each case without timesheet locks. The row inserted for the other user is not
        // given back at sign-out, as the check at the end of the loop shows, so it would otherwise
        // carry over into the next case.
        Server.Exec(QStringLiteral("DELETE FROM PROCESS_LOCKS WHERE PROCESS_ID = 21160"));
        if (c.LockedByOther)
            Server.Exec(QStringLiteral("INSERT INTO PROCESS_LOCKS (PROCESS_ID, RECORD_ID, USER_ID, SESSION_ID, "
                                       "LOCK_STAMP) VALUES (21160, ?, ?, -1, ?)"),
                        {Header, other, QDateTime::currentDateTime()});
        TKalmoraTimesheetModuleForm *form = Open();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->GridReadOnly(), c.ReadOnly);
        EXPECT_EQ(form->btnFinalize->isEnabled(), c.FinalizeEnabled);
        EXPECT_EQ(form->btnFinalize->text(), QLatin1String(c.FinalizeCaption));
        // An action works out its enabled state in Update; the call makes sure that the state read
        // next belongs to the timesheet now shown.
        form->actUnlock->Update();
        EXPECT_EQ(form->actUnlock->Enabled(), c.UnlockEnabled);
        // isVisibleTo asks whether the label would show if the form did, so the answer does not
        // depend on the state of the window itself.
        EXPECT_EQ(form->lblLockedBy->isVisibleTo(form), c.LockedByOther)
;
        if (c.LockedByOther) {
            EXPECT_EQ(form->lblLockedBy->text(), QStringLiteral(" (Locked by nora)"));
        }
        SignOut();
        // Leaving gives back only the lock this user held.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE PROCESS_ID = 21160 AND RECORD_ID = ?"),
                         {Header})
                      .toInt(),
                  c.LockedByOther ? 1 : 0);
    }
}

// One change to a filled day and the place where finalizing must stop because of it.
struct TFinalizeStopCase
{
    const char *Name;
    // The plain "?" is bound to the fifth block's ID, whereas "?2" is replaced in the text before
    // the statement runs.
    const char *Change; // SQL on the fifth block (?1) with the block above it (?2)
    // Null when finalizing is expected to go through; Column is null then too.
    const char *Hint;
    const char *Column;
};

// Finalizing asks for the attestation first, even when it then stops at an incomplete block. A
// cancelled block without a comment stops it if the block above has another fee, but not if both
// have the same fee.
TEST_F(TimesheetEditorEndToEnd, FinalizingStopsAtTheFirstIncompleteBlockAndOtherwiseAttests)
{
    const TFinalizeStopCase cases[] = {
        {"empty status", "UPDATE TIME_SHEET SET STATUS = NULL WHERE ID = ?", "Status is missing", "colStatus"},
        {"client cancelled without comment, another fee above",
         "UPDATE TIME_SHEET SET STATUS = 'X', COMMENT = NULL, FEE_ID = (SELECT MAX(ID) FROM FEE WHERE ID <> (SELECT "
         "FEE_ID FROM TIME_SHEET WHERE ID = ?2)) WHERE ID = ?",
         "Comment is missing.", "colComment"},
        {"client cancelled without comment, same fee above",
         "UPDATE TIME_SHEET SET STATUS = 'X', COMMENT = NULL, FEE_ID = (SELECT FEE_ID FROM TIME_SHEET WHERE ID = ?2) "
         "WHERE ID = ?",
         nullptr, nullptr},
    };
    for (const TFinalizeStopCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
        // Puts the timesheet back to open, so the case does not depend on the status an earlier
        // one left behind.
        Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = '' WHERE ID = ?"), {Header});
        FillDay();
        QString sql = QString::fromLatin1(c.Change);
        // Writes the ID of block 3, the one above, into the text. If that ID is 17, the subquery
        // ends in "WHERE ID = 17" and a single "?" is left for block 4.
        sql.replace(QStringLiteral("?2"), QString::number(BlockID(3)));
        Server.Exec(sql, {BlockID(4)});
        TKalmoraTimesheetModuleForm *form = Open();
        ASSERT_TRUE(form);
        // Cleared after opening, so the first entry is the question that the click on Finalize
        // brings up.
        Asked.clear();
        QTest::mouseClick(form->btnFinalize, Qt::LeftButton);
        ASSERT_FALSE(Asked.isEmpty());
        EXPECT_TRUE(Asked.first().contains(QStringLiteral("I am attesting"))) << Asked.first().toStdString();
        if (c.Hint) {
            EXPECT_EQ(Res->BalloonHint()->Hint(), QLatin1String(c.Hint));
            // The editor also has to lead the user to the gap: the current cell moves to the fifth
            // block, row 4, and to the column with the missing value.
            EXPECT_EQ(form->grdTimeSheet->CurrentRow(), 4);
            EXPECT_EQ(form->grdTimeSheet->Columns()->GetItem(form->grdTimeSheet->CurrentColumn())->objectName(),
                      QLatin1String(c.Column));
            EXPECT_EQ(HeaderStatus(), QString());
        } else {
            EXPECT_EQ(HeaderStatus(), QStringLiteral("F"));
            EXPECT_EQ(form->btnFinalize->text(), QStringLiteral("Unfinalize")) << "reloaded after finalizing";
        }
        SignOut();
    }
}

// The blocks are complete as far as the editor can tell, and it is the server that turns down the
// fee. The user is led to the block, and the grid keeps what it has loaded.
TEST_F(TimesheetEditorEndToEnd, AFeeTheServerDisallowsIsShownAtItsFirstBlockWithoutReloading)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    // The fee with the highest ID is forbidden and put on blocks 2 and 6. Two blocks are needed to
    // show that the editor goes to the first of them.
    const int fee = Scalar(QStringLiteral("SELECT MAX(ID) FROM FEE")).toInt();
    Server.Exec(QStringLiteral("UPDATE FEE SET NOT_ALLOWED_ON_TIMESHEET_ENTRY = 'Y' WHERE ID = ?"), {fee});
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET FEE_ID = ? WHERE ID IN (?, ?)"), {fee, BlockID(2), BlockID(6)});
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // Counted after opening, so that an equal count later proves that the refusal caused no new
    // read of the day.
    const int loads = form->Loads();
    QTest::mouseClick(form->btnFinalize, Qt::LeftButton);
    EXPECT_EQ(Res->BalloonHint()->Hint(), QStringLiteral("The fee code is disallowed for the provider."));
    EXPECT_EQ(form->grdTimeSheet->CurrentRow(), 2);
    EXPECT_EQ(form->Loads(), loads);
    EXPECT_EQ(HeaderStatus(), QString());
}

// Covers when a process notice makes the editor read the day again: it must name process 21160 and
// the shown timesheet, and while the module is suspended it is held back until Resume.
TEST_F(TimesheetEditorEndToEnd, ANoticeDuringADialogRefreshesOnceOnResumeAndOtherNoticesAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The notice of the editor's own lock comes back to it and changes nothing.
    EXPECT_FALSE(WaitFor([&] { return form->Loads() > 1; }, 500));
    EXPECT_EQ(form->Loads(), 1) << "opening reads the day once";

    TKCustomModule *module = Manager->ActiveModule();
    // Puts the editor in the state it has while a dialog lies over it.
    module->Suspend();
    // Four notices are posted: two that match, one for another timesheet and one for another
    // process. After Resume the load count may go from 1 to 2 and no further, so the two matching
    // ones must be merged into one refresh.
    PostMessage(form, WM_KALMORA_PROCESS_UPDATE, 21160, Header);
    PostMessage(form, WM_KALMORA_PROCESS_UPDATE, 21160, Header);
    PostMessage(form, WM_KALMORA_PROCESS_UPDATE, 21160, Header + 1000);
    PostMessage(form, WM_KALMORA_PROCESS_UPDATE, 10016, Header);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Loads(), 1) << "a suspended editor only notes the notice";
    module->Resume();
    EXPECT_TRUE(WaitFor([&] { return form->Loads() == 2; }));
    // Gives a second refresh the chance to run before the count is checked again; the wait above
    // ends as soon as the first is done.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Loads(), 2);

    // Another timesheet's notice leaves an active editor alone.
    PostMessage(form, WM_KALMORA_PROCESS_UPDATE, 21160, Header + 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Loads(), 2);
}

// An open timesheet from the day before must not keep the editor from showing the chosen
// provider's timesheet for the day on screen.
TEST_F(TimesheetEditorEndToEnd, SwitchingProviderDoesNotStopAtTheirUnfinalizedTimesheetOfAnotherDay)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    const int other = Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER WHERE ID <> ?"), {Provider}).toInt();
    ASSERT_GT(other, 0);
    // The other provider left the day before open; the day shown has none yet.
    std::unique_ptr<TDataSet> before(Res->OpenQuery(
        QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("TIME_SHEET"),
        {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
         QStringLiteral("StopTime"), QStringLiteral("UserID")},
        {other, QVariant(Day.addDays(-1).startOfDay()), 0, 0, User}));
    // The rows themselves are not used; the call is made so that the other provider has a
    // timesheet for the day before.
    ASSERT_TRUE(before && !before->IsEmpty());
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The choice is given as "name=ID". ModuleOptions takes the text by reference, so the test
    // also checks at the end that it comes back unchanged.
    QString option = QStringLiteral("Other=%1").arg(other);
    int image = -1;
    form->ModuleOptions(3, option, image);
    // Waits for a header other than the one opened first, which means that the switch has led to
    // another timesheet.
    ASSERT_TRUE(WaitFor([&] { return form->Active() && form->TimeSheetHeaderID() != Header; }));
    // The result is cut to the ID, a space and ten characters of date. For provider 7 that is 1 +
    // 11 = 12 characters, as in "7 2024-03-05", so a time part after the date does not matter.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PROVIDER_ID || ' ' || TIMESHEET_DATE FROM TIMESHEET_HEADER WHERE ID = ?"),
                     {form->TimeSheetHeaderID()})
                  .toString()
                  .left(QString::number(other).size() + 11),
              QStringLiteral("%1 %2").arg(other).arg(Day.toString(Qt::ISODate)));
    EXPECT_EQ(option, QStringLiteral("Other=%1").arg(other));
}

// Types into the cell as a user would and checks the table without calling ApplyChanges: leaving
// the cell is enough to store the comment.
TEST_F(TimesheetEditorEndToEnd, ACommentTypedIntoABlockIsStoredOnLeavingItsCell)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    TKDBGrid *grid = form->grdTimeSheet;
    grid->setFocus();
    grid->SetCurrentRow(1);
    grid->SetCurrentColumn(grid->Columns()->IndexOf(form->colComment));
    // This key both opens the editor and is its first letter, so "l" and the "ate bus" typed next
    // make "late bus". Losing the opening key would show in the stored text.
    QTest::keyClick(grid, Qt::Key_L);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid) << "typing opens the cell's editor";
    QTest::keyClicks(editor, QStringLiteral("ate bus"));
    // Tab is what leaves the cell. Afterwards the editor has nothing left to save, as IsModified
    // confirms.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COMMENT FROM TIME_SHEET WHERE ID = ?"), {BlockID(1)}).toString(),
              QStringLiteral("late bus"));
    EXPECT_FALSE(form->IsModified());
    SaveShot(form, "timesheet-editor", QSize(1200, 700));
}

// The status set on the first block must reach the other block of the same appointment within its
// time. "O" also puts back the booked fee and incident, while "X" leaves the actual fee and the
// missing incident alone.
TEST_F(TimesheetEditorEndToEnd, AStatusGoesToTheWholeAppointmentAndOccurredPutsBackWhatWasBooked)
{
    struct TCase
    {
        const char *Status;
        bool Booked; // the rows of the appointment carry the booked fee and incident
    };
    for (const TCase &c : {TCase{"O", true}, TCase{"X", false}}) {
        SCOPED_TRACE(c.Status);
        ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
        // The lowest fee is the booked one and the highest the actual one. They have to differ, or
        // the check could not tell whether the booked fee was put back.
        const int booked = Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE")).toInt();
        const int actual = Scalar(QStringLiteral("SELECT MAX(ID) FROM FEE")).toInt();
        const int incident = Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT")).toInt();
        ThreeBlockAppointment(actual, booked, incident);
        TKalmoraTimesheetModuleForm *form = Open();
        ASSERT_TRUE(form);
        const int column = form->grdTimeSheet->Columns()->IndexOf(form->colStatus);
        // Sets the value directly; the handler on the next line is then called by hand in place of
        // an editor being left, and it is the one that spreads the status.
        form->grdTimeSheet->SetCell(column, 0, QLatin1String(c.Status));
        form->colStatus->OnAfterEdit(form->colStatus, 0, QLatin1String(c.Status));
        ASSERT_TRUE(form->ApplyChanges());
        // Reads one block as "status fee incident", with "-" for no status and 0 for no fee or
        // incident, so that NULLs can be compared as text.
        const auto row = [&](int ARow) {
            return Scalar(QStringLiteral("SELECT COALESCE(STATUS, '-') || ' ' || COALESCE(FEE_ID, 0) || ' ' || "
                                         "COALESCE(INCIDENT_ID, 0) FROM TIME_SHEET WHERE ID = ?"),
                          {BlockID(ARow)})
                .toString();
        };
        // With booked fee 1, actual fee 40 and incident 3 this is "O 1 3" for occurred and "X 40
        // 0" for cancelled.
        const QString appointment = QStringLiteral("%1 %2 %3")
                                        .arg(QLatin1String(c.Status))
                                        .arg(c.Booked ? booked : actual)
                                        .arg(c.Booked ? incident : 0);
        EXPECT_EQ(row(0), appointment);
        EXPECT_EQ(row(1), appointment);
        EXPECT_EQ(row(2), QStringLiteral("- %1 0").arg(actual)) << "another appointment's block keeps its values";
        EXPECT_EQ(row(3), QStringLiteral("- %1 0").arg(actual)) << "the entry ends with its time";
        SignOut();
    }
}

// Every status the server lists reads whole in its cell, beside the arrow:
// "OCCURRED" never shows as "CURRED".
TEST_F(TimesheetEditorEndToEnd, EveryStatusReadsWholeBesideItsCellsArrow)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    TKDBGrid *grid = form->grdTimeSheet;
    // Guards the loop below: with an empty list of states it would check nothing and still pass.
    ASSERT_GT(form->colStatus->Items.size(), 10);
    // Row 0 stands for the whole column, as the width of the text area is what counts here.
    const QRect cell = grid->GetCellRect(grid->Columns()->IndexOf(form->colStatus), 0);
    const QRect text = form->colStatus->Render()->GetTextRect(cell);
    const QFontMetrics metrics(grid->Font());
    for (const QString &state : form->colStatus->Items) {
        // An item is "caption=value"; the part before the first "=" is what the cell shows and
        // what has to fit.
        const QString caption = state.section(QLatin1Char('='), 0, 0);
        EXPECT_LE(metrics.horizontalAdvance(caption), text.width()) << caption.toStdString();
    }
    SignOut();
}

// Changes the fee of one block twice, first to a mileage fee and then to a visit. The rest of the
// entry follows each time, and the mileage readings stay with the first but are emptied by the
// second.
TEST_F(TimesheetEditorEndToEnd, ANewFeeGoesToTheWholeEntryAndOnlyMileageKeepsTheReadings)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    // The two fees differ in what they ask for: MILE takes readings and has productivity type A,
    // VISIT needs a client and has type P.
    const int mileage = AddFee("MILE", ", MILEAGE_CODE, PRODUCTIVITY_TYPE", ", 'Y', 'A'");
    const int visit = AddFee("VISIT", ", CLIENT_REQUIRED_ON_TIMESHEET, PRODUCTIVITY_TYPE, IEP_REQUIRED", ", 'Y', 'P', 'Y'");
    ThreeBlockAppointment(QVariant(), 0, 0);
    // Readings go on block 0, which is in the entry, and on block 2, which belongs to another
    // appointment. The first must lose them later and the second must keep them.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET START_MILE = 10, STOP_MILE = 22, MILEAGE_COMMENT = 'clinic' WHERE ID "
                               "IN (?, ?)"),
                {BlockID(0), BlockID(2)});
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // Reads the grid and not the table, so it sees the values a choice has filled in before they
    // are saved.
    const auto cell = [form](const char *AField, int ARow) {
        return form->grdTimeSheet->FieldByName(QLatin1String(AField), ARow);
    };
    ASSERT_NO_FATAL_FAILURE(Choose(form, form->colActualFeeCode, 0, QString::number(mileage)));
    // Both blocks of the entry get the fee together with the values that depend on it, although
    // only block 0 was edited.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell("FEE_ID", row), QString::number(mileage));
        EXPECT_EQ(cell("FEE_CATEGORY", row), QStringLiteral("D"));
        EXPECT_EQ(cell("PRODUCTIVITY_TYPE", row), QStringLiteral("A"));
    }
    // Starts as false, so the handler must set it to true for the check to pass. At the end of the
    // test it is still true from here, so the handler then has to set it to false.
    bool editable = false;
    form->colStartMile->OnBeforeEdit(form->colStartMile, 0, editable);
    EXPECT_TRUE(editable) << "a mileage block takes readings";
    EXPECT_EQ(cell("START_MILE", 0), QStringLiteral("10"));

    // VISIT has no mileage code, so this choice has to empty the readings that were kept a moment
    // ago.
    ASSERT_NO_FATAL_FAILURE(Choose(form, form->colActualFeeCode, 0, QString::number(visit)));
    ASSERT_TRUE(form->ApplyChanges());
    // The fee's ID followed by three dashes, for start, stop and mileage comment all being NULL.
    const QString visitRow = QStringLiteral("%1 - - -").arg(visit);
    EXPECT_EQ(Stored(0, "FEE_ID START_MILE STOP_MILE MILEAGE_COMMENT"), visitRow) << "the readings go with the mileage";
    EXPECT_EQ(Stored(1, "FEE_ID START_MILE STOP_MILE MILEAGE_COMMENT"), visitRow);
    EXPECT_EQ(Stored(3, "FEE_ID START_MILE STOP_MILE MILEAGE_COMMENT"), QStringLiteral("- - - -")) << "the entry ends with its time";
    EXPECT_EQ(Stored(2, "FEE_ID START_MILE STOP_MILE MILEAGE_COMMENT"), QStringLiteral("- 10 22 clinic"))
        << "another appointment's block keeps its values";
    EXPECT_EQ(cell("CLIENT_REQUIRED", 1), QStringLiteral("Y"));
    // VISIT was added with type P, yet the cell stays empty, because a fee that requires a client
    // does not pass its type on to the block.
    EXPECT_EQ(cell("PRODUCTIVITY_TYPE", 1), QString()) << "a fee needing a client carries no productivity type";
    EXPECT_EQ(cell("FORM_TYPE", 1), QStringLiteral("1"));
    form->colStartMile->OnBeforeEdit(form->colStartMile, 0, editable);
    EXPECT_FALSE(editable);
}

// Copy takes the current block and Paste fills the flagged ones, while Clear without flags works
// on the current block alone.
TEST_F(TimesheetEditorEndToEnd, FlaggedBlocksTakeACopiedEntryAndClearingEmptiesTheCurrentOne)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    // Gives block 0 a status and a comment that FillDay does not write, so pasted values can be
    // told from what was there before.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = 'C', COMMENT = 'covered' WHERE ID = ?"), {BlockID(0)});
    // Readings on one of the target blocks show the difference between the two commands: Paste
    // leaves them and Clear removes them.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET START_MILE = 5, STOP_MILE = 9 WHERE ID = ?"), {BlockID(6)});
    // The expected text is read before the editor opens. Block 5 lies between the two flagged
    // blocks and is read as well, to prove that it is not touched.
    const QString copied = Stored(0, "STATUS FEE_ID INCIDENT_ID COMMENT");
    const QString before5 = Stored(5, "STATUS FEE_ID INCIDENT_ID COMMENT");
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    TKDBGrid *grid = form->grdTimeSheet;
    form->actPaste->Update();
    EXPECT_FALSE(form->actPaste->Enabled()) << "nothing copied yet";
    grid->SetCurrentRow(0);
    form->actCopy->Execute();
    // The user flags two blocks with a click into their flag cells.
    for (int row : {6, 4}) {
        // The row is scrolled into view first, so the cell's rectangle is a place that the mouse
        // can really click.
        grid->ScrollToRow(row);
        const QRect flag = grid->GetCellRect(grid->Columns()->IndexOf(form->colFlag), row);
        QTest::mouseClick(grid->viewport() ? grid->viewport() : grid, Qt::LeftButton, {}, flag.center());
    }
    // The selections come in the order of the clicks, 6 before 4, and not in grid order.
    EXPECT_EQ(form->Selections(), (QList<int>{6, 4}));
    form->actPaste->Update();
    ASSERT_TRUE(form->actPaste->Enabled());
    form->actPaste->Execute();
    // Pasting uses up the flags. This matters for Clear below, which is then expected to act on
    // the current row.
    EXPECT_TRUE(form->Selections().isEmpty());
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Stored(4, "STATUS FEE_ID INCIDENT_ID COMMENT"), copied);
    EXPECT_EQ(Stored(6, "STATUS FEE_ID INCIDENT_ID COMMENT START_MILE STOP_MILE"), copied + QStringLiteral(" 5 9"))
        << "pasting leaves the readings alone";
    EXPECT_EQ(Stored(5, "STATUS FEE_ID INCIDENT_ID COMMENT"), before5);

    grid->SetCurrentRow(6);
    form->actClear->Execute();
    ASSERT_TRUE(form->ApplyChanges());
    // Six dashes: Clear empties the two readings along with status, fee, incident and comment.
    EXPECT_EQ(Stored(6, "STATUS FEE_ID INCIDENT_ID COMMENT START_MILE STOP_MILE"), QStringLiteral("- - - - - -"));
    EXPECT_EQ(Stored(4, "STATUS FEE_ID INCIDENT_ID COMMENT"), copied) << "only the current block without flags";
}

// The editor marks the cells for which finalizing would stop. Each case changes block 4 of an
// otherwise complete day and lists the columns that must be marked.
TEST_F(TimesheetEditorEndToEnd, MissingValuesAreColouredAsFinalizingWouldRefuseThem)
{
    // Added after the demo fees, so it has the highest ID. The cases use that: MAX(ID) is this
    // mileage fee and MAX(ID) - 1 is a different one.
    const int mileage = AddFee("MILE", ", MILEAGE_CODE, CLIENT_REQUIRED_ON_TIMESHEET", ", 'Y', 'Y'");
    struct TCase
    {
        const char *Name;
        // The part of an UPDATE between SET and WHERE; empty for the case that leaves the block
        // complete.
        const char *Change; // applied to block 4
        // Object names joined by spaces, since the loop below collects them from left to right. A
        // block without a status has all seven of its columns marked, and the other cases mark
        // just what is lacking.
        const char *Missing; // the columns marked, in grid order
    } const cases[] = {
        {"complete", "", ""},
        {"no status", "STATUS = NULL", "colStatus colActualFeeCode colIncident colComment colStartMile colStopMile colMileageComment"},
        {"no fee", "FEE_ID = NULL", "colActualFeeCode"},
        {"cancelled without comment", "STATUS = 'X', COMMENT = NULL, FEE_ID = (SELECT MAX(ID) - 1 FROM FEE)", "colComment"},
        {"mileage without client or readings", "FEE_ID = (SELECT MAX(ID) FROM FEE), INCIDENT_ID = NULL",
         "colIncident colStartMile colStopMile"},
        {"readings without comment", "START_MILE = 3", "colMileageComment"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
        FillDay();
        // Gives blocks 3 and 4 the same ordinary fee and clears comment and start reading, also
        // undoing the previous case. The equal fee matters for the cancelled case, where a comment
        // is demanded because the fee differs from the one above.
        Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = 'O', COMMENT = NULL, START_MILE = NULL, FEE_ID = "
                                   "(SELECT MIN(ID) FROM FEE WHERE ID <> ?) WHERE ID IN (?, ?)"),
                    {mileage, BlockID(3), BlockID(4)});
        // Skipped for the complete case, because an UPDATE with nothing between SET and WHERE
        // would not be valid SQL.
        if (*c.Change)
            Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET %1 WHERE ID = ?").arg(QLatin1String(c.Change)), {BlockID(4)});
        TKalmoraTimesheetModuleForm *form = Open();
        ASSERT_TRUE(form);
        // Keeps the current cell away from row 4, so that the colours asked for are those of a
        // block that is not selected.
        form->grdTimeSheet->SetCurrentRow(0);
        QStringList missing;
        // Asks for the colour of row 4 in each column and keeps the names of those that get the
        // one used for missing values.
        for (int col = 0; col < form->grdTimeSheet->Columns()->Count(); ++col)
            if (form->MissingValueColor(col, 4) == 14540287)
                missing << form->grdTimeSheet->Columns()->Items(col)->objectName();
        EXPECT_EQ(missing.join(QLatin1Char(' ')), QLatin1String(c.Missing));
        SignOut();
    }
}

// Checks what the balloon says about the selected block, and the two ways it closes: by a key in
// the grid or on its own.
TEST_F(TimesheetEditorEndToEnd, F4ShowsTheBlocksClientIncidentAndFeeInABalloon)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The block holds no client of its own in this query; the name is reached through its
    // incident, which FillDay has made sure of.
    const QString client = Scalar(QStringLiteral("SELECT C.DISPLAY_NAME FROM TIME_SHEET T JOIN INCIDENT I ON I.ID = "
                                                 "T.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE T.ID = ?"),
                                  {BlockID(1)})
                               .toString();
    const QString code =
        Scalar(QStringLiteral("SELECT F.CODE FROM TIME_SHEET T JOIN FEE F ON F.ID = T.FEE_ID WHERE T.ID = ?"), {BlockID(1)})
            .toString();
    form->grdTimeSheet->setFocus();
    form->grdTimeSheet->SetCurrentRow(1);
    QTest::keyClick(form->grdTimeSheet, Qt::Key_F4);
    ASSERT_TRUE(form->BalloonHint->Active());
    EXPECT_EQ(form->BalloonHint->Header(), QStringLiteral("Time sheet"));
    const QStringList lines = form->BalloonHint->Hint().split(QLatin1Char('\n'));
    // The lines are read by position below, so too short a text must stop the test with its
    // content shown, not run past the end of the list.
    ASSERT_GE(lines.size(), 10) << form->BalloonHint->Hint().toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("Client: ") + client);
    EXPECT_EQ(lines.at(4), QStringLiteral("Fee Code: ") + code);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Bill Duration: "))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" min(s)")));
    QTest::keyClick(form->grdTimeSheet, Qt::Key_Down);
    EXPECT_FALSE(form->BalloonHint->Active()) << "a key in the grid closes it";

    // Closed on its own (its time is up), the balloon has the grid repainted.
    QTest::keyClick(form->grdTimeSheet, Qt::Key_F4);
    ASSERT_TRUE(form->BalloonHint->Active());
    // Lets repaints that are already waiting happen before the count starts, so they are not taken
    // for the one the closing balloon causes.
    QCoreApplication::processEvents();
    // Declared before the probe that counts into it, so it is still there when the probe goes.
    int paints = 0;
    TEventFilterProbe probe(form->grdTimeSheet, [&](QEvent *AEvent) {
        if (AEvent->type() == QEvent::Paint)
            ++paints;
    });
    // Closes the balloon without a key in the grid, as happens when its time is up.
    form->BalloonHint->CancelHint();
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0);
}

// Choosing another incident moves the whole entry to it and asks what to do with the activities
// recorded under the old one. The prepared answer is Yes, so they are deleted.
TEST_F(TimesheetEditorEndToEnd, ANewClientIncidentGoesToTheEntryAndMayTakeTheOldOnesActivitiesAway)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    // The two incidents are the lowest and the highest that are not discharged. Both must stay
    // open, which is why they are left out when one is discharged below.
    const int oldIncident = Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE DISCHARGE_DATE IS NULL")).toInt();
    const int newIncident =
        Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT WHERE DISCHARGE_DATE IS NULL AND ID <> ?"), {oldIncident}).toInt();
    ThreeBlockAppointment(QVariant(), 0, 0);
    // Blocks 0, 1 and 3 get the old incident and block 2 gets none, so the test can tell the entry
    // from the foreign block inside it and from the block after it.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET INCIDENT_ID = ? WHERE ID IN (?, ?, ?)"),
                {oldIncident, BlockID(0), BlockID(1), BlockID(3)});
    // An activity record is tied to incident, provider and day. With these three matching, the
    // editor shows its ID on the blocks of that incident.
    Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_ACTIVITYHEADER (CLIENT_ID, INCIDENT_ID, PROVIDER_ID, TIMESHEET_DATE) "
                               "SELECT CLIENT_ID, ID, ?, ? FROM INCIDENT WHERE ID = ?"),
                {Provider, Day.toString(Qt::ISODate), oldIncident});
    const int activities = Scalar(QStringLiteral("SELECT MAX(ID) FROM TIMESHEET_ACTIVITYHEADER")).toInt();
    // A discharged incident is listed only to be refused.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = '2020-01-01' WHERE ID = (SELECT MIN(ID) FROM INCIDENT "
                               "WHERE ID NOT IN (?, ?))"),
                {oldIncident, newIncident});
    // With this setting the list also holds discharged incidents, so IncidentItemAccepted has
    // something to refuse.
    Res->User()->Settings()->SetScheduleShowDischargedClients(QStringLiteral("Y"));
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->grdTimeSheet->FieldByName(QStringLiteral("TIMESHEETACTIVITY_HEADERID"), 0), QString::number(activities));
    int discharged = 0, open = 0;
    // Adds one to either count, depending on whether the item may be chosen. Both must end above
    // 0, or one half of the rule would go untested.
    for (int i = 0; i < form->colIncident->Items.size(); ++i)
        ++(form->IncidentItemAccepted(i) ? open : discharged);
    EXPECT_GT(discharged, 0);
    EXPECT_GT(open, 0);
    Asked.clear();
    ASSERT_NO_FATAL_FAILURE(Choose(form, form->colIncident, 0, QString::number(newIncident)));
    // One question for the entry, not one for each of its blocks.
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().contains(QStringLiteral("Should the Activities and Goals be deleted?")))
        << Asked.first().toStdString();
    // The record is marked and not removed, and that has already happened before ApplyChanges
    // sends the blocks.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DELETED FROM TIMESHEET_ACTIVITYHEADER WHERE ID = ?"), {activities}).toString(),
              QStringLiteral("Y"));
    ASSERT_TRUE(form->ApplyChanges());
    for (int row : {0, 1})
        EXPECT_EQ(Stored(row, "INCIDENT_ID"), QString::number(newIncident)) << row;
    EXPECT_EQ(Stored(2, "INCIDENT_ID"), QStringLiteral("-")) << "another appointment's block";
    EXPECT_EQ(Stored(3, "INCIDENT_ID"), QString::number(oldIncident)) << "after the entry";
    // Block 1 was not edited itself, but the link to the deleted activities must be gone there
    // too.
    EXPECT_EQ(form->grdTimeSheet->FieldByName(QStringLiteral("TIMESHEETACTIVITY_HEADERID"), 1), QString());
}

// The first round asks for a time past the end of the day and is refused. The second asks for a
// length that is not a whole number of intervals and gets it rounded up.
TEST_F(TimesheetEditorEndToEnd, InsertedBlocksFillWholeIntervalsWithinTheTimesheetsHours)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    // Fixes the day at 480 to 960 minutes after midnight, 8:00 AM to 4:00 PM, in steps of 15, so
    // the results do not hang on the demo data.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET START_TIME = 480, STOP_TIME = 960, INTERVAL = 15 WHERE ID = ?"),
                {Header});
    const int fee = Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE")).toInt();
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    const auto blocks = [this] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {Header}).toInt();
    };
    const int before = blocks();
    // Past the end of the day: refused at the duration, the dialog stays.
    bool refused = false;
    // The step has to be registered before the action runs: Execute shows a modal dialog and
    // returns only once it is closed, so the step works the dialog from inside that call.
    WhenShown<TKalmoraTimeSheetInsertOptionDialog>([&](TKalmoraTimeSheetInsertOptionDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Option"));
        // 945 + 30 = 975, which is 15 minutes past the end at 960.
        d->cbxStartTime->SetAsInteger(945);
        d->edtDuration->SetAsValue(QStringLiteral("30"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
        // Read right after the click on OK: a refused dialog stays open and has not taken mrOk as
        // its result.
        refused = d->ModalResult() != mrOk;
        EXPECT_EQ(Res->BalloonHint()->Hint(), QStringLiteral("End time can not exceed 4:00 PM"));
        // The dialog is still open after the refusal, and without this Execute would not return.
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    form->actInsertTimeSheet->Execute();
    EXPECT_TRUE(refused);
    EXPECT_EQ(blocks(), before);
    // 20 minutes are two whole blocks, carrying the chosen fee.
    WhenShown<TKalmoraTimeSheetInsertOptionDialog>([&](TKalmoraTimeSheetInsertOptionDialog *d) {
        d->cbxStartTime->SetAsInteger(480);
        // 20 minutes need two quarter hours, so the entry runs from 480 to 510.
        d->edtDuration->SetAsValue(QStringLiteral("20"));
        d->cbxFeeCodes->SetAsInteger(fee);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    form->actInsertTimeSheet->Execute();
    EXPECT_EQ(blocks(), before + 2);
    // The two new blocks have the highest IDs, so the first of them is one below the maximum.
    const int first = Scalar(QStringLiteral("SELECT MAX(ID) - 1 FROM TIME_SHEET")).toInt();
    // Lists each block as "start-end:fee:incident". Both blocks have the end of the whole entry,
    // which gives "480-510" and "495-510" and not 495 as the end of the first.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(START_TIME || '-' || END_TIME || ':' || COALESCE(FEE_ID, 0) || ':' "
                                    "|| COALESCE(INCIDENT_ID, 0), ' ') FROM TIME_SHEET WHERE ID >= ?"),
                     {first})
                  .toString(),
              QStringLiteral("480-510:%1:0 495-510:%1:0").arg(fee));
    EXPECT_TRUE(WaitFor([&] { return form->Active(); }));
    EXPECT_EQ(form->grdTimeSheet->FieldByName(QStringLiteral("ID"), form->grdTimeSheet->CurrentRow()), QString::number(first))
        << "the first new block is selected";
}

// Goes through the attendance dialog three times: ticking and storing, reading back with the
// members' activities, and read-only.
TEST_F(TimesheetEditorEndToEnd, AGroupBlocksAttendanceIsTickedPerMemberAndStored)
{
    Server.SetPrivilege(User, 1, 21010, 0x8007);
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    // Picks an incident whose client is a group of at least two members. With one left unticked,
    // somebody must remain to be stored as attending.
    const int group = Scalar(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I WHERE (SELECT COUNT(*) FROM GROUP_MEMBER M "
                                            "WHERE M.GROUP_ID = I.CLIENT_ID AND COALESCE(M.DELETED, 'N') <> 'Y') >= 2"))
                          .toInt();
    ASSERT_GT(group, 0);
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) SELECT 1, (SELECT MIN(ID) FROM RESOURCE WHERE PROVIDER_ID = ?), "
                               "CLIENT_ID, ID, ?, 600, 60 FROM INCIDENT WHERE ID = ?"),
                {Provider, Day.toString(Qt::ISODate), group});
    // Ties the first block to the group, so the attendance action is enabled when that block is
    // current.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET INCIDENT_ID = ? WHERE ID = ?"), {group, BlockID(0)});
    // The IDs the dialog is expected to list, in ID order and without deleted or inactive members.
    const QStringList members =
        Scalar(QStringLiteral("SELECT GROUP_CONCAT(M.ID) FROM (SELECT M.ID FROM GROUP_MEMBER M JOIN INCIDENT I ON "
                              "I.CLIENT_ID = M.GROUP_ID WHERE I.ID = ? AND COALESCE(M.DELETED, 'N') <> 'Y' AND "
                              "COALESCE(M.INACTIVED, 'N') <> 'Y' ORDER BY M.ID) M"),
               {group})
            .toString()
            .split(QLatin1Char(','));
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->grdTimeSheet->SetCurrentRow(0);
    form->actGroupAttendance->Update();
    ASSERT_TRUE(form->actGroupAttendance->Enabled());
    // Everybody but the first member attended.
    int listed = 0;
    WhenShown<TKalmoraGroupAttendanceDialogForm>([&](TKalmoraGroupAttendanceDialogForm *d) {
        listed = d->lstGroupMembers->count();
        EXPECT_TRUE(d->lblTitle->text().startsWith(QStringLiteral("For "))) << d->lblTitle->text().toStdString();
        // With all ticked and the first taken off, the expected result is the list without its
        // first ID: members 4, 7 and 9 would be stored as "7,9".
        d->CheckAll(true);
        d->lstGroupMembers->item(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    form->actGroupAttendance->Execute();
    EXPECT_EQ(listed, members.size());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMBERS FROM GROUP_ATTENDANCE WHERE INCIDENT_ID = ? AND ATTENDANCE_DATE = ?"),
                     {group, Day.toString(Qt::ISODate)})
                  .toString(),
              members.mid(1).join(QLatin1Char(',')));
    // Opened again, the stored attendance is what is ticked; a ticked client
    // member's activities open from here, a member who is no client is refused.
    QStringList ticked;
    // Set from inside the nested dialog, so it proves that the activities of at least one client
    // member really opened.
    bool memberActivities = false;
    int refused = 0;
    WhenShown<TKalmoraGroupAttendanceDialogForm>([&](TKalmoraGroupAttendanceDialogForm *d) {
        ticked = d->TickedMembers().split(QLatin1Char(','));
        d->lstGroupMembers->setCurrentRow(0);
        EXPECT_FALSE(d->btnActivityAndGoals->isEnabled()) << "the first member did not attend";
        for (int i = 1; i < d->lstGroupMembers->count(); ++i) {
            d->lstGroupMembers->setCurrentRow(i);
            ASSERT_TRUE(d->btnActivityAndGoals->isEnabled());
            // Emptied for each member, so that an entry found afterwards is the refusal of this
            // member.
            Asked.clear();
            // Only a client member's dialog shows (a step left waiting would act in a later test).
            const int member = d->lstGroupMembers->item(i)->data(Qt::UserRole).toInt();
            // Members without a client ID are refused with a message instead of a dialog, so a
            // step is registered only for the others.
            if (Scalar(QStringLiteral("SELECT COALESCE(CLIENT_ID, 0) FROM GROUP_MEMBER WHERE ID = ?"), {member}).toInt() > 0)
                WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *a) {
                    memberActivities = true;
                    QTest::mouseClick(a->btnCancel, Qt::LeftButton);
                });
            // Returns once the nested dialog is closed, or at once after the refusal has been
            // answered.
            d->actActivityAndGoalsExecute();
            if (!Asked.isEmpty()) {
                ++refused;
                EXPECT_TRUE(Asked.first().startsWith(QStringLiteral("Group member|"))
                            && Asked.first().contains(QStringLiteral("is a non-client member")))
                    << Asked.first().toStdString();
            }
        }
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    form->actGroupAttendance->Execute();
    // The second opening must show what the first one stored, and not a fresh list with everybody
    // ticked.
    EXPECT_EQ(ticked, members.mid(1));
    EXPECT_TRUE(memberActivities);
    EXPECT_EQ(refused, 1) << "the demo group's volunteer";

    // Read-only, as from a posted timesheet or the book's all-locations view:
    // neither Space nor a click on a box moves a tick, and OK is off; without
    // a provider (the appointment book's call) no member's activities are offered.
    const QString stored =
        Scalar(QStringLiteral("SELECT MEMBERS FROM GROUP_ATTENDANCE WHERE INCIDENT_ID = ? AND ATTENDANCE_DATE = ?"),
               {group, Day.toString(Qt::ISODate)})
            .toString();
    WhenShown<TKalmoraGroupAttendanceDialogForm>([&](TKalmoraGroupAttendanceDialogForm *d) {
        EXPECT_FALSE(d->btnOK->isEnabled());
        EXPECT_TRUE(d->btnActivityAndGoals->isHidden());
        // The ticks as first shown; the key and the clicks below must leave them as they are.
        const QString shown = d->TickedMembers();
        d->lstGroupMembers->setCurrentRow(0);
        QTest::keyClick(d->lstGroupMembers, Qt::Key_Space);
        EXPECT_EQ(d->TickedMembers().toStdString(), shown.toStdString()) << "Space";
        for (int i = 0; i < 2; ++i) {
            // The box at the row's left end.
            const QRect row = d->lstGroupMembers->visualItemRect(d->lstGroupMembers->item(i));
            // Half a row height in from the left edge falls on the check box. A click on the name
            // would select the row and prove nothing about the box.
            QTest::mouseClick(d->lstGroupMembers->viewport(), Qt::LeftButton, {},
                              QPoint(row.left() + row.height() / 2, row.center().y()));
        }
        EXPECT_EQ(d->TickedMembers().toStdString(), shown.toStdString()) << "a click on a box";
        // OK is disabled, so this click must do nothing; Cancel then ends the dialog.
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    TKalmoraGroupAttendanceDialogForm readOnly;
    QString chosen;
    // Called directly with -1 for the provider and true for read-only. False is expected back
    // because the dialog ends with Cancel.
    EXPECT_FALSE(readOnly.Execute(group, -1, QStringLiteral("Back school"), Day, true, chosen));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMBERS FROM GROUP_ATTENDANCE WHERE INCIDENT_ID = ? AND ATTENDANCE_DATE = ?"),
                     {group, Day.toString(Qt::ISODate)})
                  .toString(),
              stored);
}

// Opening the dialog makes a record at once. The test follows that record through the ways of
// leaving the dialog: it must go after Cancel, Escape or closing, and stay after OK.
TEST_F(TimesheetEditorEndToEnd, ActivitiesAndGoalsAreKeptPerClientAndDayAndAnUnsavedRecordGoesOnCancel)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    const int incident = Scalar(QStringLiteral("SELECT INCIDENT_ID FROM TIME_SHEET WHERE ID = ?"), {BlockID(1)}).toInt();
    // Counts the records not marked as deleted for this incident and provider. It is used inside
    // the open dialog as well as after it, to see the record come and go.
    const auto records = [&] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_ACTIVITYHEADER WHERE INCIDENT_ID = ? AND PROVIDER_ID = "
                                     "? AND COALESCE(DELETED, 'N') <> 'Y'"),
                      {incident, Provider})
            .toInt();
    };
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->grdTimeSheet->SetCurrentRow(1);
    form->actTimeSheetActivitiesGoals->Update();
    ASSERT_TRUE(form->actTimeSheetActivitiesGoals->Enabled());
    // Cancelled: the record made for the dialog goes again.
    WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *d) {
        EXPECT_EQ(records(), 1) << "opened on a record of its own";
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    form->actTimeSheetActivitiesGoals->Execute();
    EXPECT_EQ(records(), 0);
    // Escape and the window's close button end it as Cancel does.
    for (const bool escape : {true, false}) {
        WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *d) {
            EXPECT_EQ(records(), 1);
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        form->actTimeSheetActivitiesGoals->Execute();
        EXPECT_EQ(records(), 0) << (escape ? "Escape" : "closed");
    }
    // Saved: the ticked activity and the comment stay, and the time cell is tinted.
    int activity = 0;
    WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *d) {
        EXPECT_TRUE(d->lblTitle->text().startsWith(QStringLiteral("Timesheet Activities & Goals for ")));
        ASSERT_GT(d->cklActivities->count(), 1);
        // Ticks the second activity and keeps its ID from the item's user data, since the stored
        // detail row holds the ID and not the caption.
        d->cklActivities->item(1)->setCheckState(Qt::Checked);
        activity = d->cklActivities->item(1)->data(Qt::UserRole).toInt();
        d->edtComments->setPlainText(QStringLiteral("worked on balance"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    form->actTimeSheetActivitiesGoals->Execute();
    EXPECT_EQ(records(), 1);
    // Joins header and details, so the one string shows both parts as saved, for example "worked
    // on balance:5". Without a stored detail row the join would find nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT H.COMMENTS || ':' || GROUP_CONCAT(D.ACTIVITY_ID) FROM TIMESHEET_ACTIVITYHEADER H "
                                    "JOIN TIMESHEET_ACTIVITYDETAIL D ON D.HEADER_ID = H.ID WHERE H.INCIDENT_ID = ? AND "
                                    "H.PROVIDER_ID = ?"),
                     {incident, Provider})
                  .toString(),
              QStringLiteral("worked on balance:%1").arg(activity));
    // The editor has to be active again before the grid is read, because the link to the new
    // record is expected in it.
    EXPECT_TRUE(WaitFor([&] { return form->Active(); }));
    EXPECT_GT(form->grdTimeSheet->FieldByName(QStringLiteral("TIMESHEETACTIVITY_HEADERID"), 1).toInt(), 0);
    // Opened again, the record shows what was saved and Cancel keeps it.
    QString ticked;
    // Reads the contents first and then cancels. This time the record was saved earlier, so Cancel
    // must not take it away, as the count at the end checks.
    WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *d) {
        ticked = d->ChosenActivities() + QLatin1Char('|') + d->edtComments->toPlainText();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    // The block is made current again, so the action works on the same client as before whatever
    // the refresh did to the selection.
    form->grdTimeSheet->SetCurrentRow(1);
    form->actTimeSheetActivitiesGoals->Execute();
    EXPECT_EQ(ticked, QStringLiteral("%1|worked on balance").arg(activity));
    EXPECT_EQ(records(), 1);
}

// Follows a misspelt comment from typing to storing and checks that the parts for signing stay out
// of sight in the dialog.
TEST_F(TimesheetEditorEndToEnd, ActivitiesCommentIsSpellCheckedAndTheSigningPartsStayHidden)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    // An empty folder that lasts as long as the test, so the dictionary folder set on the next
    // line is the test's own and is removed afterwards.
    QTemporaryDir words;
    Res->SpellCheck()->SetDictionaryFolder(words.path());
    // Needs the English hunspell dictionary installed at this path; the test stops here if it is
    // not.
    ASSERT_TRUE(Res->SpellCheck()->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The communicator form is not made here: its action is kept hidden.
    ASSERT_TRUE(form->actCommunicatorForm);
    EXPECT_EQ(form->actCommunicatorForm->text(), QStringLiteral("Create/View Communicator/IEP Confirmation Form"));
    EXPECT_FALSE(form->actCommunicatorForm->isVisible());
    form->grdTimeSheet->SetCurrentRow(1);
    QStringList hidden;
    bool offered = false, underlined = false;
    WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *d) {
        offered = d->btnSpellCheck->isVisible() && d->btnSpellCheck->isEnabled();
        underlined = Res->SpellCheck()->Attached(d->edtComments);
        // The names are collected in the order of this list, and the comparison below relies on
        // that order.
        for (QWidget *w : std::initializer_list<QWidget *>{d->btnSignNote, d->lblIEPExpiryDate, d->lblTriennialDueDate,
                                                            d->lblActivitiesLog})
            if (!w->isVisible())
                hidden << w->objectName();
        d->edtComments->setPlainText(QStringLiteral("Balance with the pateint"));
        // The spelling dialog opens on top of the one this step is working in, so its own step has
        // to be registered before the button is clicked.
        WhenShown<TKalmoraSpellingDialogForm>([](TKalmoraSpellingDialogForm *s) {
            s->edtChangeTo->setText(QStringLiteral("patient"));
            s->btnChange->click();
        });
        d->btnSpellCheck->click();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    form->actTimeSheetActivitiesGoals->Execute();
    EXPECT_TRUE(offered) << "offered with dictionaries";
    EXPECT_TRUE(underlined) << "checked as it is typed";
    EXPECT_EQ(hidden, (QStringList{"btnSignNote", "lblIEPExpiryDate", "lblTriennialDueDate", "lblActivitiesLog"}));
    // The closing message has no content, which is why the expected entry ends in a bar. It must
    // come exactly once.
    EXPECT_EQ(Asked.count(QStringLiteral("Spelling Check|The spelling check is completed|")), 1) << Asked.join(u',').toStdString();
    const int incident = Scalar(QStringLiteral("SELECT INCIDENT_ID FROM TIME_SHEET WHERE ID = ?"), {BlockID(1)}).toInt();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COMMENTS FROM TIMESHEET_ACTIVITYHEADER WHERE INCIDENT_ID = ? AND PROVIDER_ID = "
                                    "? AND COALESCE(DELETED, 'N') <> 'Y'"),
                     {incident, Provider})
                  .toString(),
              QStringLiteral("Balance with the patient"));
    EXPECT_FALSE(Res->SpellCheck()->Attached(form->findChild<QPlainTextEdit *>(QStringLiteral("edtComments"))));
}

// Uses the paragraph library in both directions: a stock paragraph goes into the comment, and the
// comment becomes a new paragraph.
TEST_F(TimesheetEditorEndToEnd, ActivitiesCommentIsWrittenWithTheStockParagraphs)
{
    // 21400: adding stock paragraphs; the library is stored under the note editor's rights.
    Server.SetPrivilege(User, 1, 10016, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}, {21400, true}}));
    FillDay();
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->grdTimeSheet->SetCurrentRow(1);
    QString preview, comment;
    bool added = false;
    WhenShown<TKalmoraTimeSheetActivitiesGoalsDialogForm>([&](TKalmoraTimeSheetActivitiesGoalsDialogForm *d) {
        QTreeWidget *tree = d->grdCategory;
        // Keys and focus go to the active window.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // Searched through all levels, because the paragraphs lie below their categories. Exactly
        // one hit is needed, since the first one is used.
        const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("Home exercise program"),
                                                              Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // Enter on a paragraph puts its text at the comment's caret; the comment takes the focus.
        d->edtComments->setPlainText(QStringLiteral("Seen today. "));
        // Setting the text leaves the caret at the start, and the paragraph would then land in
        // front of "Seen today. ".
        d->edtComments->moveCursor(QTextCursor::End);
        tree->setFocus();
        tree->setCurrentItem(found[0]);
        // Taken while the paragraph is merely selected, before Enter, so it shows that selecting
        // is enough for the preview.
        preview = d->memParagraphs->toPlainText();
        QTest::keyClick(tree, Qt::Key_Return);
        EXPECT_TRUE(d->edtComments->hasFocus());
        // The comment becomes a paragraph of the library.
        d->UpdateParagraphActions();
        EXPECT_TRUE(d->actAddParagraph->isEnabled());
        // The paragraph dialog is modal too, so its step is registered before the action that
        // opens it.
        WhenShown<TKalmoraParagraphDialogForm>([](TKalmoraParagraphDialogForm *p) {
            p->edtDescription->setText(QStringLiteral("Seen today"));
            p->cbxCategory->SetAsInteger(2);
            p->btnOK->click();
        });
        d->actAddParagraph->trigger();
        // Looks in the same tree without opening the dialog again, so the new paragraph must have
        // been added to it at once.
        added = !tree->findItems(QStringLiteral("Seen today"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
        comment = d->edtComments->toPlainText();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    form->actTimeSheetActivitiesGoals->Execute();
    const QString text = Scalar(QStringLiteral("SELECT PARAGRAPH_TEXT FROM PARAGRAPH_DETAIL WHERE ID = 1")).toString();
    EXPECT_EQ(preview, text);
    EXPECT_EQ(comment, QStringLiteral("Seen today. ") + text);
    EXPECT_TRUE(added) << "the tree shows the new paragraph";
    // Counts by the full text, so the comment must have been stored exactly as it stood in the
    // dialog.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_ACTIVITYHEADER WHERE COMMENTS = ?"), {comment}).toInt(), 1);
}

// A provider's timesheets have to follow one another: a date cannot be opened while an earlier day
// with clients still lacks one.
TEST_F(TimesheetEditorEndToEnd, ADateAfterAMissedDayIsRefusedAndNamesThatDay)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    // The shown day is finalized; the provider's next day with clients has no timesheet.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'F' WHERE ID = ?"), {Header});
    // The provider's first day with a client after the shown one, which is the day the refusal has
    // to name.
    const QDate missed = QDate::fromString(
        Scalar(QStringLiteral("SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID "
                              "WHERE R.PROVIDER_ID = ? AND A.CLIENT_ID IS NOT NULL AND A.APPOINTMENT_DATE > ?"),
               {Provider, Day.toString(Qt::ISODate)})
            .toString(),
        Qt::ISODate);
    ASSERT_TRUE(missed.isValid()) << "the demo provider works more than one day";
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    Asked.clear();
    bool accept = true;
    // The handler gives its answer in accept. It starts as true, so the refusal must come from the
    // handler, and the date asked for is one day past the missed one.
    form->edtScheduleDateAcceptDate(missed.addDays(1), accept);
    EXPECT_FALSE(accept);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), QStringLiteral("Timesheet|Failed to initiate a new time sheet|A timesheet is still required for ") +
                                 QLocale(QLocale::English).toString(missed, QStringLiteral("dddd MMMM dd, yyyy")));
    EXPECT_EQ(form->TimeSheetHeaderID(), Header) << "the shown timesheet stays";
}

// Posts a finalized day through the posting dialog, checks the charges in the database and then
// looks for the client in the printed report.
TEST_F(TimesheetEditorEndToEnd, AFinalizedDayIsPostedAsTheClientsCharges)
{
    // 21190: posting timesheets; 23110: the day is another provider's, whose
    // services only a user with the right to other providers' services posts.
    ASSERT_NO_FATAL_FAILURE(SignInWith(
        {{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}, {21190, true}, {23110, true}}));
    FillDay();
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'F' WHERE ID = ?"), {Header});
    // Counts the charges of the day over all clients, so the test compares before and after
    // instead of expecting a fixed number.
    const auto charges = [&] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE SERVICE_DATE = ?"),
                      {Day.toString(Qt::ISODate)})
            .toInt();
    };
    const int before = charges();
    Manager->ShowModule(QStringLiteral("M_B_R"));
    auto *post = Manager->ActiveModule()
                     ? qobject_cast<TKalmoraTimeSheetPostDialogModuleForm *>(Manager->ActiveModule()->Form())
                     : nullptr;
    ASSERT_TRUE(post);
    // The dialog posts for the date entered here, so it has to be the day of the finalized
    // timesheet.
    post->edtDate->SetAsDate(Day);
    post->btnPostClick();
    EXPECT_GT(charges(), before) << Asked.join(u',').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STATUS FROM TIMESHEET_HEADER WHERE ID = ?"), {Header}).toString(),
              QStringLiteral("P"));
    // The charges are the booked client's, and the editor's print shows his blocks of the day.
    const int booked = Scalar(QStringLiteral("SELECT MIN(ID) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? AND "
                                             "APPOINTMENT_ID IS NOT NULL"),
                              {Header})
                           .toInt();
    // The name is looked for in the report later. An empty name would be found in any text, which
    // is why it is ruled out two lines below.
    const QString client =
        Scalar(QStringLiteral("SELECT APPOINTMENT_CLIENTNAME FROM TIME_SHEET WHERE ID = ?"), {booked}).toString();
    ASSERT_FALSE(client.isEmpty());
    // A charge has no link to its block in this query; the two are matched by incident and day.
    EXPECT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION T JOIN TIME_SHEET B ON B.INCIDENT_ID = "
                                    "T.INCIDENT_ID WHERE B.ID = ? AND T.SERVICE_DATE = ?"),
                     {booked, Day.toString(Qt::ISODate)})
                  .toInt(),
              0);
    // Supplies the printers for the report for the rest of the test, so it does not depend on
    // those of the machine.
    TSeamOverride printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};
    // The timesheet report (30310) reads the provider's blocks at every office.
    for (const QString &office : Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS"), {}).toString().split(u','))
        Server.SetPrivilege(User, office.toInt(), 30310, 0x8000);
    Manager->ShowModule(QStringLiteral("M_435"), {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                        {Provider, QVariant(Day.startOfDay())});
    auto *report = Manager->ActiveModule()
                       ? qobject_cast<TKalmoraTimesheetReportForm *>(Manager->ActiveModule()->Form())
                       : nullptr;
    ASSERT_TRUE(report);
    report->actPreview->trigger();
    // The preview is what builds the report, so it has to be there before the pages are exported.
    ASSERT_TRUE(report->MainReport() && report->MainReport()->PreviewForm());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("timesheet.pdf"));
    ASSERT_TRUE(report->MainReport()->ExportPDFFile(pdf, false));
    // The check is made on the text of the exported PDF, so it covers what is really printed and
    // not the fields behind it.
    const QString text = ReportPdfText(pdf);
    EXPECT_TRUE(text.contains(client)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Occurred"))) << text.toStdString();
    report->MainReport()->ClosePreview();
}

// Shorter hours are refused as long as filled blocks would fall outside them, and the message
// names the hours that were chosen.
TEST_F(TimesheetEditorEndToEnd, NewHoursThatWouldDropEntriesAreRefusedWithTheChosenTimes)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    const int first = Scalar(QStringLiteral("SELECT MIN(START_TIME) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {Header}).toInt();
    const int last = Scalar(QStringLiteral("SELECT MAX(END_TIME) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {Header}).toInt();
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    // Half an hour later and earlier than the filled hours: entries would fall outside.
    WhenShown<TKalmoraNewTimeSheetDialogForm>([&](TKalmoraNewTimeSheetDialogForm *d) {
        // For a day filled from 480 to 1020 this asks for 510 to 990, which cuts off blocks at
        // both ends.
        d->cbxStartTime->SetAsInteger(first + 30);
        d->cbxStopTime->SetAsInteger(last - 30);
        d->btnContinueClick();
    });
    Asked.clear();
    form->actAdjustTimeSheet->Execute();
    // Turns minutes after midnight into the message's form: 510 becomes "08:30 AM". The English
    // locale is fixed, so the result does not change with the machine.
    const auto clock = [](int AMinutes) {
        return QLocale(QLocale::English).toString(QTime(0, 0).addSecs(AMinutes * 60), QStringLiteral("hh:mm AP"));
    };
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), QStringLiteral("Adjust Timesheet|Failed to adjust timesheet|There were data either before %1 "
                                            "or at/after %2")
                                 .arg(clock(first + 30), clock(last - 30)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(START_TIME) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {Header}).toInt(),
              first)
        << "nothing moved";
}

// Dates in the future and today bring up different questions. Cancelling must leave the shown
// timesheet in place and create none.
TEST_F(TimesheetEditorEndToEnd, ANewDayAsksWhetherItHasOccurredYet)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    // The shown day is done and the provider has no later working day left open.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'F' WHERE ID = ?"), {Header});
    // Later appointments would count as missed days, and the editor would refuse the date for that
    // reason before it asked anything.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE APPOINTMENT_DATE > ? AND RESOURCE_ID IN (SELECT "
                               "ID FROM RESOURCE WHERE PROVIDER_ID = ?)"),
                {Day.toString(Qt::ISODate), Provider});
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    const QDate today = QDate::currentDate();
    // Built from the current date, since the wording depends on whether the day is still to come.
    // The %1 is filled in when the texts are compared.
    const struct
    {
        QDate Date;
        QString Question;
    } cases[] = {
        {today.addDays(3), QStringLiteral("You are creating a timesheet for the date (%1) that has not yet occurred!")},
        {today.addDays(1), QStringLiteral("You are creating a timesheet for the date (%1) that has not yet occurred!")},
        {today, QStringLiteral("You have just asked for a timesheet to be created for %1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Date.toString(Qt::ISODate).toStdString());
        // The demo day may fall on one of these dates. It has its timesheet already, so there
        // would be nothing to ask.
        if (c.Date == Day)
            continue;
        QString asked;
        // Keeps the question and then cancels. If the dialog does not come up, asked stays empty,
        // and the check below fails with the messages that came instead.
        WhenShown<TKalmoraNewTimeSheetDialogForm>([&](TKalmoraNewTimeSheetDialogForm *d) {
            asked = d->lblTitle->text();
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        Asked.clear();
        bool accept = true;
        form->edtScheduleDateAcceptDate(c.Date, accept);
        EXPECT_EQ(asked, c.Question.arg(FieldFormat::DisplayDate(c.Date))) << Asked.join(u',').toStdString();
        EXPECT_FALSE(accept) << "cancelled, the date is refused";
        EXPECT_EQ(form->TimeSheetHeaderID(), Header);
    }
    // The shown timesheet is itself counted when its day is today or later; beyond that there may
    // be none.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ? AND TIMESHEET_DATE >= ?"),
                     {Provider, today.toString(Qt::ISODate)})
                  .toInt(),
              Day >= today ? 1 : 0)
        << "no timesheet was made";
}

// As a provider's day goes: the book's "Time sheet" makes the day's
// timesheet, it is filled and finalized in the editor, "Post Timesheet..."
// of the Actions menu posts it, and the client's account by service shows
// the charges.
TEST_F(TimesheetEditorEndToEnd, FromTheBookToTheClientsAccount)
{
    // Signs in directly and not through SignInWith, which would already make the timesheet that
    // the book's action is to make here. Header therefore stays 0 until it is looked up below.
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    // The same Yes to each question as in SignInWith, which is not used in this test.
    Res->TaskDialogRunner = [this](TKTaskDialog &d) {
        Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
        return int(mrYes);
    };
    // Switched on before the book opens, as its "Time sheet" action is expected to be visible.
    Res->GlobalSettings()->SetTimeSheetEnabled(true);
    // The book shows weekdays: the provider's first working weekday.
    Day = QDate::fromString(Scalar(QStringLiteral("SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A JOIN RESOURCE R ON "
                                                  "R.ID = A.RESOURCE_ID WHERE R.PROVIDER_ID = ? AND A.CLIENT_ID IS NOT NULL "
                                                  "AND A.FEE_ID > 0 AND STRFTIME('%w', A.APPOINTMENT_DATE) BETWEEN '1' AND '5'"),
                                   {Provider})
                                .toString()
                                .left(10),
                            Qt::ISODate);
    // In the query above STRFTIME('%w') counts from 0 for Sunday to 6 for Saturday, so '1' to '5'
    // are Monday to Friday. Without such a day the date is invalid and the test ends here.
    ASSERT_TRUE(Day.isValid());
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
    auto *book = Manager->ActiveModule() ? qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form())
                                         : nullptr;
    ASSERT_TRUE(book);
    book->show();
    QApplication::setActiveWindow(book->window());
    QCoreApplication::processEvents();
    // The provider's column of the day, a week at a time.
    const auto column = [&] {
        // Starts at 1, as the schedules are looked for after the first column. The search is
        // repeated after each change of week, because the columns then stand for other dates; -1
        // means that the week shown does not have the day.
        for (int c = 1; c < book->grdSchedules->Columns()->Count(); ++c)
            if (const TKalmoraResourceSchedule *rs = book->ScheduleOf(c);
                rs && rs->ProviderID == Provider && rs->ScheduleDate == Day)
                return c;
        return -1;
    };
    // Moves a week forward or back towards the day until its column appears. The limit of 60 weeks
    // ends the search if it never does.
    for (int week = 0; week < 60 && column() < 0 && book->ScheduleOf(1); ++week)
        book->NextWeek(book->ScheduleOf(1)->ScheduleDate < Day ? 7 : -7);
    ASSERT_GT(column(), 0) << "the book shows the provider's day";
    // The action works on the selected column, so this choice gives it both the provider and the
    // day.
    book->grdSchedules->SetCurrentColumn(column());
    book->grdSchedules->SetCurrentRow(0);
    TCustomAction *timeSheet = book->Action(QStringLiteral("actTimeSheet"));
    ASSERT_TRUE(timeSheet);
    EXPECT_EQ(timeSheet->text(), QStringLiteral("Time sheet"));
    EXPECT_TRUE(timeSheet->isVisible());
    QString asked;
    WhenShown<TKalmoraNewTimeSheetDialogForm>([&](TKalmoraNewTimeSheetDialogForm *d) {
        asked = d->lblTitle->text();
        QTest::mouseClick(d->btnContinue, Qt::LeftButton);
    });
    timeSheet->Execute();
    // The demo day can lie before or after the date of the run, so the expected wording is chosen
    // the same way as in the test of new days.
    EXPECT_EQ(asked, (Day > QDate::currentDate()
                          ? QStringLiteral("You are creating a timesheet for the date (%1) that has not yet occurred!")
                          : QStringLiteral("You have just asked for a timesheet to be created for %1"))
                         .arg(FieldFormat::DisplayDate(Day)));
    // Now the timesheet exists, and from here on FillDay, Stored and HeaderStatus can be used.
    Header = Scalar(QStringLiteral("SELECT ID FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ? AND TIMESHEET_DATE = ?"),
                    {Provider, Day.toString(Qt::ISODate)})
                 .toInt();
    ASSERT_GT(Header, 0) << Asked.join(u',').toStdString();
    auto *editor = Manager->ActiveModule() ? qobject_cast<TKalmoraTimesheetModuleForm *>(Manager->ActiveModule()->Form())
                                           : nullptr;
    ASSERT_TRUE(editor) << "the editor opens on the new day";
    editor->resize(1200, 700);
    editor->show();
    ASSERT_TRUE(WaitFor([&] { return editor->Active() && editor->TimeSheetHeaderID() == Header; }));
    // The day's booked clients are its blocks.
    const QString client = Scalar(QStringLiteral("SELECT APPOINTMENT_CLIENTNAME FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? "
                                                 "AND APPOINTMENT_ID IS NOT NULL ORDER BY START_TIME LIMIT 1"),
                                  {Header})
                               .toString();
    ASSERT_FALSE(client.isEmpty());
    QStringList shown;
    // Collects the names from the grid, so the check covers what the provider sees and not just
    // what was stored.
    for (int r = 0; r < editor->grdTimeSheet->RowCount(); ++r)
        shown << editor->grdTimeSheet->FieldByName(QStringLiteral("APPOINTMENT_CLIENTNAME"), r);
    EXPECT_TRUE(shown.contains(client)) << shown.join(u',').toStdString();
    SaveShot(editor, "79-timesheet-editor");

    // Filled in (as the editor tests type it), the book's "Time sheet" opens
    // the day again without asking, and it is finalized with the attestation.
    FillDay();
    // FillDay keeps booked fees, so a mileage fee may be among them, and its blocks need readings
    // and a comment before finalizing goes through. The doubled quote inside the SQL text stands
    // for a single one.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET START_MILE = 1200, STOP_MILE = 1212, "
                               "MILEAGE_COMMENT = 'To the client''s home' WHERE TIMESHEET_HEADERID = ? AND "
                               "FEE_ID IN (SELECT F.ID FROM FEE F JOIN FEE_TYPE T ON T.ID = F.FEE_TYPEID WHERE T.CATEGORY = "
                               "'D')"),
                {Header});
    asked.clear();
    timeSheet->Execute();
    EXPECT_EQ(asked, QString()) << "the day has its timesheet";
    // The editor is fetched again, as the action may have brought up another form than the one
    // used before.
    editor = Manager->ActiveModule() ? qobject_cast<TKalmoraTimesheetModuleForm *>(Manager->ActiveModule()->Form()) : nullptr;
    ASSERT_TRUE(editor);
    editor->show();
    ASSERT_TRUE(WaitFor([&] { return editor->Active() && editor->TimeSheetHeaderID() == Header; }));
    // The status was written by SQL behind the open screen, so equal values show that the day has
    // been read again.
    EXPECT_EQ(editor->grdTimeSheet->FieldByName(QStringLiteral("STATUS"), 0), Stored(0, "STATUS"));
    Asked.clear();
    QTest::mouseClick(editor->btnFinalize, Qt::LeftButton);
    // This is an assertion because posting needs a finalized day. If it fails, the balloon's text
    // names the block value that was missing.
    ASSERT_EQ(HeaderStatus(), QStringLiteral("F")) << Res->BalloonHint()->Hint().toStdString();

    // Posted from the Actions menu.
    auto *post = OpenFromMenu<TKalmoraTimeSheetPostDialogModuleForm>("M_B_R", "ACTIONS", nullptr, "Post Timesheet...");
    ASSERT_TRUE(post);
    post->edtDate->SetAsDate(Day);
    Asked.clear();
    QTest::mouseClick(post->btnPost, Qt::LeftButton);
    ASSERT_EQ(HeaderStatus(), QStringLiteral("P")) << Asked.join(u',').toStdString();

    // The booked client's account by service lists each posted charge.
    const int incident = Scalar(QStringLiteral("SELECT INCIDENT_ID FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? AND "
                                               "APPOINTMENT_CLIENTNAME = ? AND INCIDENT_ID IS NOT NULL LIMIT 1"),
                                {Header, client})
                             .toInt();
    const int clientID = Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
    // SkipEmptyParts matters here: without charges the split would otherwise give a list with one
    // empty text, and the check for an empty list would not notice.
    const QStringList posted = Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM SERVICE_TRANSACTION "
                                                     "WHERE INCIDENT_ID = ? AND SERVICE_DATE = ? ORDER BY ID)"),
                                      {incident, Day.toString(Qt::ISODate)})
                                   .toString()
                                   .split(u',', Qt::SkipEmptyParts);
    ASSERT_FALSE(posted.isEmpty());
    Manager->ShowModule(QStringLiteral("M_0_3"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                        {clientID, incident});
    auto *account = Manager->ActiveModule()
                        ? qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form())
                        : nullptr;
    ASSERT_TRUE(account);
    account->show();
    QCoreApplication::processEvents();
    for (const QString &id : posted) {
        SCOPED_TRACE(id.toStdString());
        const TKalmoraTransaction *found = nullptr;
        // Stops at the first match. The type is compared along with the ID, so a row of another
        // kind with the same number is not taken for the charge.
        for (int row = 0; row < account->grdTransactions->RowCount() && !found; ++row)
            if (const TKalmoraTransaction *t = account->TransactionOf(row); t && t->TransType == 1 && t->ID == id.toInt())
                found = t;
        ASSERT_TRUE(found) << "the charge shows";
        EXPECT_EQ(found->Date, Day);
        // A charge can have several fee lines, so the amount shown must equal their sum; COALESCE
        // makes it 0 where there are none.
        EXPECT_EQ(found->Charged,
                  VarToCurrency(Scalar(QStringLiteral("SELECT COALESCE(SUM(AMOUNT), 0) FROM TRANSACTION_FEE WHERE "
                                                      "TRANSACTION_ID = ?"),
                                       {id})
                                    .toString()));
    }
}

// The boundary case of the refusal: the late entry starts exactly when the new hours would end,
// and that already counts as outside.
TEST_F(TimesheetEditorEndToEnd, HalfPastSevenToHalfPastFiveIsRefusedWhenAnEntryIsLater)
{
    ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, false}}));
    FillDay();
    // Work logged from 5:30 PM.
    Server.Exec(QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, START_TIME, END_TIME, FEE_ID) SELECT "
                               "TIMESHEET_HEADERID, 'U', 1050, 1065, FEE_ID FROM TIME_SHEET WHERE ID = ?"),
                {BlockID(0)});
    TKalmoraTimesheetModuleForm *form = Open();
    ASSERT_TRUE(form);
    WhenShown<TKalmoraNewTimeSheetDialogForm>([&](TKalmoraNewTimeSheetDialogForm *d) {
        // 450 is 7:30 AM and 1050 is 5:30 PM. The entry from 1050 to 1065 is therefore "at" the
        // stop time, not before it.
        d->cbxStartTime->SetAsInteger(450);
        d->cbxStopTime->SetAsInteger(1050);
        d->btnContinueClick();
    });
    Asked.clear();
    form->actAdjustTimeSheet->Execute();
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Adjust Timesheet|Failed to adjust timesheet|There were data either before "
                                                "07:30 AM or at/after 05:30 PM")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(END_TIME) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {Header}).toInt(),
              1065)
        << "nothing moved";
}

// A posted timesheet, and one another user holds open, take no key in any
// cell: Delete, Backspace and typing in each column leave nothing to save,
// Save says nothing and the screen closes; the stored day is the day as it
// was. The control: an open timesheet of his own takes them.
TEST_F(TimesheetEditorEndToEnd, APostedOrHeldTimesheetTakesNoKeyInAnyCellAndClosesFreely)
{
    // Added before the loop, because the same user is needed just once while the cases share one
    // server.
    const int other =
        Server.AddUser(QStringLiteral("nora"), QStringLiteral("n0ra-pass!"), QStringLiteral("Nora Other"), 1);
    const struct
    {
        const char *What;
        const char *Status;
        // Held puts in a lock of the other user; TakesKeys marks the control case, without which a
        // test that sends its keys nowhere would pass as well.
        bool Held, TakesKeys;
    } cases[] = {
        {"open, his own", "", false, true}, {"posted", "P", false, false}, {"held by another", "", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The right to unlock is granted in all three cases, so the held timesheet must refuse
        // keys even to someone who could take over the lock.
        ASSERT_NO_FATAL_FAILURE(SignInWith({{Finalize, true}, {ChangeFinalized, true}, {Unlock, true}}));
        FillDay();
        Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = ? WHERE ID = ?"),
                    {QString::fromLatin1(c.Status), Header});
        Server.Exec(QStringLiteral("DELETE FROM PROCESS_LOCKS WHERE PROCESS_ID = 21160"));
        if (c.Held)
            Server.Exec(QStringLiteral("INSERT INTO PROCESS_LOCKS (PROCESS_ID, RECORD_ID, USER_ID, SESSION_ID, "
                                       "LOCK_STAMP) VALUES (21160, ?, ?, -1, ?)"),
                        {Header, other, QDateTime::currentDateTime()});
        // Every column of the day's blocks as stored.
        const auto day = [this] {
            // Builds the expression from the table's own column list, as in quote(ID) || '|' ||
            // quote(STATUS), so a column added later is covered too. quote() keeps NULL apart from
            // an empty text and keeps one NULL from wiping out the whole line.
            const QString columns =
                Scalar(QStringLiteral("SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') "
                                      "FROM pragma_table_info('TIME_SHEET')"))
                    .toString();
            // One line of text for each block in ID order, so two calls can be compared as plain
            // strings.
            return Scalar(QStringLiteral("SELECT GROUP_CONCAT(R, char(10)) FROM (SELECT %1 AS R FROM TIME_SHEET WHERE "
                                         "TIMESHEET_HEADERID = ? ORDER BY ID)")
                              .arg(columns),
                          {Header})
                .toString();
        };
        // Taken after the status and the lock are set but before the editor opens, so a change
        // made by merely opening would show as well.
        const QString before = day();
        TKalmoraTimesheetModuleForm *form = Open();
        ASSERT_TRUE(form);
        TKDBGrid *grid = form->grdTimeSheet;
        QStringList taken;
        int tried = 0;
        for (int col = 0; col < grid->Columns()->Count(); ++col) {
            // The user can't reach a hidden column. The number tried is printed at the end, so a
            // run that covered few columns can be seen.
            if (!grid->Columns()->Items(col)->Visible())
                continue;
            ++tried;
            // Focus, row and column are set again for each column, because Tab or an editor opened
            // by the keys may have moved them.
            grid->setFocus();
            grid->SetCurrentRow(0);
            grid->SetCurrentColumn(col);
            // Two ways of emptying a cell, a typed letter, and then Tab to leave the cell, so that
            // an edit in progress is completed.
            for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_X, Qt::Key_Tab}) {
                // Asked for again before each key: once a key opens an editor, the next one has to
                // go there and not to the grid.
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
                QTest::keyClick(target, key);
            }
            QCoreApplication::processEvents();
            if (form->IsModified()) {
                // Notes the column by its caption for the failure message and drops the change, so
                // the next column starts with nothing to save.
                taken << grid->Columns()->Items(col)->Header()->Caption();
                form->DiscardChanges();
            }
        }
        std::printf("%s: columns tried: %d, taking keys: %d\n", c.What, tried, int(taken.size()));
        if (c.TakesKeys) {
            // The open timesheet is done after this: its day may have changed, so the comparison
            // with the stored day below is not for it.
            EXPECT_FALSE(taken.isEmpty()) << "his own open day takes the keys";
            SignOut();
            continue;
        }
        EXPECT_TRUE(taken.isEmpty()) << "columns that took a key: " << taken.join(QStringLiteral(", ")).toStdString();
        // With nothing changed, saving must report success, as a refusal here would hold the user
        // on a timesheet he can't edit.
        EXPECT_TRUE(form->SendChanges());
        TKCustomModule *module = Manager->ActiveModule();
        ASSERT_TRUE(module);
        module->Close();
        QCoreApplication::processEvents();
        // Compares the pointers without touching the closed module, which may be gone by now.
        EXPECT_NE(Manager->ActiveModule(), module) << "the screen closes";
        EXPECT_EQ(day(), before);
        SignOut();
    }
}
