// User reminders against the development server in-process: a reminder added
// through the dialog for two users, listed, edited, reported by date and
// deleted.
#include "Calendar/OrbelCalendars.h"
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Shell/KalmoraUserReminders.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs AAction on the reminder dialog once it shows modally.
void OnReminderDialog(const std::function<void(TKalmoraReminderDialogForm &)> &AAction)
{
    // The dialog runs its own modal loop inside the call that opens it, so the action has to be
    // queued before that call and fires from within that loop. AAction is captured by value
    // because the caller's function object may be gone by then. The action must close the dialog
    // itself, or the opening call does not return.
    QTimer::singleShot(0, [AAction] {
        if (auto *d = qobject_cast<TKalmoraReminderDialogForm *>(QApplication::activeModalWidget()))
            AAction(*d);
        else
            ADD_FAILURE() << "no reminder dialog";
    });
}

// Each test gets a freshly started server and a signed-in client. The three ids are filled in by
// SetUp and serve both as dialog choices and as query parameters.
class UserRemindersEndToEnd : public TClientEndToEnd
{
protected:
    int Office = 0, Front = 0, Ann = 0;

    // The order matters: the office id is needed to add the users, the user id to grant the right,
    // and both the account and its right have to exist before the client signs in.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        Front = Server.AddUser(QStringLiteral("front"), QStringLiteral("fr0nt-pw"), QStringLiteral("Fran Front"), Office);
        Ann = Server.AddUser(QStringLiteral("ann"), QStringLiteral("ann-pw-1"), QStringLiteral("Ann Other"), Office);
        // Only front is given a right here. The dialog's user list still offers Ann in the first
        // test, but the office-wide test has to grant her one before she counts as a user of the
        // office.
        Server.SetPrivilege(Front, Office, TKalmoraReminderListModule::ID(), 0x8000 | 1 | 2 | 4);

        // A fatal failure inside SignIn would only return from SignIn. The macro ends SetUp as
        // well, and googletest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("front"), QStringLiteral("fr0nt-pw"), Office, true));
    }

    // Returns null both when no module became active and when the active one has a form of another
    // type, so callers assert on the result before using it.
    TKalmoraReminderListModuleForm *OpenList()
    {
        Manager->ShowModule(QStringLiteral("M_A_8"));
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraReminderListModuleForm *>(module->Form());
    }

    // The column name is pasted into the SQL because a placeholder can stand only for a value; the
    // user id is bound. An invalid variant means the user has no row, which the tests use to check
    // for absence. Call it where a user has at most one reminder.
    QVariant Stored(const QString &AColumn, int AUser)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM USER_REMINDERS WHERE REMIND_TO = ?").arg(AColumn), {AUser});
    }
};

QString Cell(TKalmoraListModuleForm *AForm, const char *AField, int ARow = 0)
{
    return AForm->grdList->FieldByName(QLatin1String(AField), ARow);
}

} // namespace

// One dialog entry becomes one row per recipient. The later edit and delete go through front's
// list and must leave Ann's row as it was.
TEST_F(UserRemindersEndToEnd, AddListEditAndDelete)
{
    auto *list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->grdList->RowCount(), 0);

    // A weekly reminder on Mondays for both users of the clinic.
    OnReminderDialog([this](TKalmoraReminderDialogForm &D) {
        EXPECT_EQ(D.cblUsers->count(), 2);
        D.memNotes->SetText(QStringLiteral("Check the\r\nfirst-aid kit"));
        // Ann is found by the id kept in the item's user data, so the order of the list does not
        // matter. Front is not ticked here, so the two rows counted below also show that the
        // dialog starts with the signed-in user ticked.
        for (int i = 0; i < D.cblUsers->count(); ++i)
            if (D.cblUsers->item(i)->data(Qt::UserRole).toInt() == Ann)
                D.cblUsers->item(i)->setCheckState(Qt::Checked);
        // click() emits the clicked signal as a user's press does, where setChecked() would emit
        // only toggled.
        D.rbxWeeks->click();
        D.chkDays[0]->SetChecked(true);
        D.btnOK->click();
    });
    // Returns only after the queued action has pressed OK, so the queries below see the saved
    // rows.
    list->actNewRecord->Execute();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS")).toInt(), 2);
    EXPECT_EQ(Stored("RECURRENCE", Ann).toString(), "W");
    EXPECT_EQ(Stored("MONDAY", Ann).toString(), "Y");
    EXPECT_EQ(Stored("ENTERED_BY", Ann).toString(), "front");
    ASSERT_EQ(list->grdList->RowCount(), 1) << "the list shows the signed-in user's own reminders";
    EXPECT_EQ(Cell(list, "RECURRENCE_STRING"), "Every Monday");
    EXPECT_EQ(Cell(list, "ENTERED_BY"), "front");
    EXPECT_FALSE(Cell(list, "TRIGGER_TIME").isEmpty());

    // Edited into a one-off with a new text.
    OnReminderDialog([](TKalmoraReminderDialogForm &D) {
        EXPECT_EQ(D.lblTitle->text(), "Edit Reminder");
        EXPECT_EQ(D.memNotes->Text(), "Check the\r\nfirst-aid kit");
        EXPECT_TRUE(D.rbxWeeks->isChecked());
        EXPECT_TRUE(D.chkDays[0]->Checked());
        D.memNotes->SetText(QStringLiteral("Restock the first-aid kit"));
        D.rbxOnceOnly->click();
        D.btnOK->click();
    });
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The call returns after the edit dialog has closed.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list->grdList, &enter);
    EXPECT_EQ(Stored("NOTES", Front).toString(), "Restock the first-aid kit");
    EXPECT_EQ(Stored("RECURRENCE", Front).toString(), "1");
    EXPECT_EQ(Stored("NOTES", Ann).toString(), "Check the\r\nfirst-aid kit") << "the other user's copy stays";
    ASSERT_EQ(list->grdList->RowCount(), 1);
    EXPECT_EQ(Cell(list, "NOTES"), "Restock the first-aid kit");
    EXPECT_EQ(Cell(list, "RECURRENCE_STRING"), "Once");

    // Flagged and deleted.
    list->grdList->SetSelected(0, true);
    EXPECT_TRUE(list->actDeleteRecords->Execute());
    EXPECT_EQ(list->grdList->RowCount(), 0);
    EXPECT_FALSE(Stored("ID", Front).isValid());
    EXPECT_TRUE(Stored("ID", Ann).isValid());
}

// Two reminders lie half a second apart on either side of midnight, and a report for the single
// day 10 March must return just the first.
TEST_F(UserRemindersEndToEnd, ReportRangeIncludesTheLastSecondOfTheDay)
{
    // Inserted by SQL to fix the time to the millisecond. An end bound of 23:59:59 would lose this
    // row.
    Server.Exec(QStringLiteral("INSERT INTO USER_REMINDERS (REMIND_TIME, NOTES, RECURRENCE, REMIND_TO, TRIGGER_TIME, "
                               "ENTERED_BY) VALUES (?, ?, '1', ?, ?, 'front')"),
                {QStringLiteral("2026-03-10T23:59:59.500"), QStringLiteral("Late one"), Front,
                 QStringLiteral("2026-03-10T23:59:59.500")});
    // An end bound that included the next midnight would wrongly bring in this row.
    Server.Exec(QStringLiteral("INSERT INTO USER_REMINDERS (REMIND_TIME, NOTES, RECURRENCE, REMIND_TO, TRIGGER_TIME, "
                               "ENTERED_BY) VALUES (?, ?, '1', ?, ?, 'front')"),
                {QStringLiteral("2026-03-11T00:00:00.000"), QStringLiteral("Next day"), Front,
                 QStringLiteral("2026-03-11T00:00:00.000")});
    QDateTime from, to;
    ReminderReportRange(QDate(2026, 3, 10), QDate(2026, 3, 10), from, to);
    std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ReminderList"),
                                                {QStringLiteral("UserID"), QStringLiteral("StartDate"),
                                                 QStringLiteral("EndDate")},
                                                {Front, from, to}));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOTES"))->AsString(), "Late one");
    EXPECT_FALSE(ds->FindField(QStringLiteral("ID")));
}

TEST_F(UserRemindersEndToEnd, AllUsersAtTheOfficeGetTheirOwnCopy)
{
    // This user belongs to another clinic and holds no right at the sign-in office, so no copy may
    // reach him.
    const int elsewhere = Server.AddUser(QStringLiteral("bo"), QStringLiteral("bo-pw-12"), QStringLiteral("Bo Far"),
                                         Server.AddLocation(QStringLiteral("Clinic C"), QStringLiteral("C")));
    // The users at an office are those who hold a right there.
    Server.SetPrivilege(Ann, Office, TKalmoraReminderListModule::ID(), 0x8000);
    auto *list = OpenList();
    ASSERT_TRUE(list);
    OnReminderDialog([this](TKalmoraReminderDialogForm &D) {
        D.memNotes->SetText(QStringLiteral("Staff meeting at noon"));
        D.rbxLocation->click();
        EXPECT_EQ(D.cbxLocations->AsInteger(), Office) << "the sign-in office is proposed";
        D.btnOK->click();
    });
    list->actNewRecord->Execute();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS")).toInt(), 2);
    EXPECT_TRUE(Stored("ID", Front).isValid());
    EXPECT_TRUE(Stored("ID", Ann).isValid());
    EXPECT_FALSE(Stored("ID", elsewhere).isValid());
    // Two rows are stored, but the list shows only the signed-in user's own.
    EXPECT_EQ(list->grdList->RowCount(), 1);
}
