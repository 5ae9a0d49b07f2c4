// User reminders without a server: the proposed time of a new reminder, the
// trigger time sent with it, the report's date bounds, the reminder dialog
// (time list, users, locations, recurrence, validation, read-only) and the
// reminder list (views, adding for several users, editing, deleting).
#include "../ScreenBases/ScreenFixtures.h"
#include "KalmoraUtils.h"
#include "Calendar/OrbelCalendars.h"
#include "DateUtils.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraUserReminders.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Works at three levels: time functions called with fixed clocks, the dialog run through a
// subclass that replaces the modal loop with a function, and the list module opened in a host. A
// test first prepares the server answers, then acts, then reads the returned values or the
// recorded calls. Dialog tests look at what Add and Edit hand back; list tests look at the
// arguments sent to the server. In the list tests the real modal dialog opens, so the function
// that operates it must be posted before the action that shows it.
constexpr int AllRights = 1 | 2 | 4 | 0x8000;

// QDateTime built from a date and a time alone is in local time, so expected and actual values
// compare in the same zone.
QDateTime At(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond = 0)
{
    return QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute, ASecond));
}

// Users rows as "Users" answers them.
TMemTable *UserRows(const QList<std::tuple<int, const char *, const char *>> &ARows)
{
    // An empty ARows still gives a table with its fields but no rows, which is how a test says
    // that there are no users.
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("NAME", ftString, 32);
    t->FieldDefs().Add("DISPLAY_NAME", ftString, 64);
    t->CreateDataSet();
    for (const auto &[id, name, display] : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        t->FieldByName("NAME")->SetAsString(QString::fromLatin1(name));
        t->FieldByName("DISPLAY_NAME")->SetAsString(QString::fromLatin1(display));
        t->Post();
    }
    // Back to the first row, since appending leaves the cursor at the end.
    t->First();
    return t;
}

// Builds one list row per ID, in the given order. RECURRENCE_STRING, ENTERED_BY and CREATE_STAMP
// stay unset, and the cell test relies on the unset CREATE_STAMP.
TMemTable *ListRows(const QList<int> &AIDs)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("NOTES", ftString, 1024);
    t->FieldDefs().Add("TRIGGER_TIME", ftDateTime);
    t->FieldDefs().Add("RECURRENCE_STRING", ftString, 1024);
    t->FieldDefs().Add("ENTERED_BY", ftString, 32);
    t->FieldDefs().Add("CREATE_STAMP", ftDateTime);
    t->CreateDataSet();
    for (int id : AIDs) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        // The line break is deliberate: the message column has to turn it into a blank. ID 10
        // gives "Call back", a line break, then "about 10".
        t->FieldByName("NOTES")->SetAsString(QStringLiteral("Call back\r\nabout %1").arg(id));
        t->FieldByName("TRIGGER_TIME")->SetAsDateTime(At(2026, 3, 2, 9, 0));
        t->Post();
    }
    t->First();
    return t;
}

// Builds the single row answered for REMINDER_DETAIL. The reminder time and the notes are fixed;
// the test picks the user, the recurrence code and its month and day.
TMemTable *DetailRow(int AID, int ARemindTo, const char *ARecurrence, int AMonth, int ADay, const QDate &AExpiry)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("REMIND_TIME", ftDateTime);
    t->FieldDefs().Add("NOTES", ftString, 1024);
    t->FieldDefs().Add("REMIND_TO", ftInteger);
    t->FieldDefs().Add("RECURRENCE", ftString, 1);
    for (const char *d : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"})
        t->FieldDefs().Add(d, ftString, 1);
    t->FieldDefs().Add("REMIND_MONTH", ftInteger);
    t->FieldDefs().Add("REMIND_DAY", ftInteger);
    t->FieldDefs().Add("EXPIRY_DATE", ftDateTime);
    t->CreateDataSet();
    t->Append();
    t->FieldByName("ID")->SetAsInteger(AID);
    t->FieldByName("REMIND_TIME")->SetAsDateTime(At(2026, 5, 4, 8, 30));
    t->FieldByName("NOTES")->SetAsString("Order supplies");
    t->FieldByName("REMIND_TO")->SetAsInteger(ARemindTo);
    t->FieldByName("RECURRENCE")->SetAsString(QString::fromLatin1(ARecurrence));
    // Every weekday flag is "N", so this row suits the recurrence codes that do not use weekdays.
    for (const char *d : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"})
        t->FieldByName(d)->SetAsString("N");
    t->FieldByName("REMIND_MONTH")->SetAsInteger(AMonth);
    t->FieldByName("REMIND_DAY")->SetAsInteger(ADay);
    // An invalid date leaves EXPIRY_DATE unset, which stands for a reminder that does not expire.
    if (AExpiry.isValid())
        t->FieldByName("EXPIRY_DATE")->SetAsDateTime(AExpiry.startOfDay());
    t->Post();
    t->First();
    return t;
}

// A dialog whose modal run is a function of the test: it returns what the
// dialog's own buttons decided.
class TScriptedReminderDialog : public TKalmoraReminderDialogForm
{
public:
    // Called in place of the modal loop. It works the controls and clicks the buttons as a user
    // would.
    std::function<void(TScriptedReminderDialog &)> OnRun;
    // Stays false when Add or Edit gives up before showing the dialog.
    bool Shown = false;
    TModalResult ShowModal() override
    {
        Shown = true;
        // Cleared first, so that the result comes from this run alone.
        SetModalResult(mrNone);
        if (OnRun)
            OnRun(*this);
        // A refused OK leaves mrNone, which would keep a real dialog open. There is no loop here
        // to continue, so the run ends as a cancel and Add returns false.
        return ModalResult() == mrNone ? mrCancel : ModalResult();
    }
};

// Runs AAction on the reminder dialog once it shows modally.
void OnReminderDialog(const std::function<void(TKalmoraReminderDialogForm &)> &AAction)
{
    // A zero timer fires once an event loop runs, here the one of the modal dialog. It must
    // therefore be posted before the action that opens the dialog. AAction is captured by value
    // because the caller's function object may be gone by then.
    QTimer::singleShot(0, [AAction] {
        // Does nothing if the active modal widget is missing or is some other dialog.
        if (auto *d = qobject_cast<TKalmoraReminderDialogForm *>(QApplication::activeModalWidget()))
            AAction(*d);
    });
}

} // namespace

// ---------------------------------------------------------------------------

TEST(ReminderTimes, ProposedTimeIsTheNextFullHour)
{
    // The result is strictly later than Now: 14:00 sharp gives 15:00, not 14:00. The last case
    // carries through day, month and year at once.
    const struct
    {
        QDateTime Now, Expected;
    } cases[] = {
        {At(2026, 3, 10, 14, 20), At(2026, 3, 10, 15, 0)},
        {At(2026, 3, 10, 14, 0), At(2026, 3, 10, 15, 0)},
        {At(2026, 3, 10, 0, 5), At(2026, 3, 10, 1, 0)},
        // Past 23:00 the next hour is tomorrow's midnight, not today's.
        {At(2026, 3, 10, 23, 20), At(2026, 3, 11, 0, 0)},
        {At(2026, 12, 31, 23, 59, 59), At(2027, 1, 1, 0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProposedReminderTime(c.Now), c.Expected) << c.Now.toString().toStdString();
}

TEST(ReminderTimes, TriggerTimeIsTheEarlierOfReminderTimeAndNextRun)
{
    // The current time is passed in, so the expected dates do not depend on the day the test runs.
    const QDateTime now = At(2026, 3, 10, 12, 0); // a Tuesday
    TKalmoraReminderValues once;
    // The day before now: a one-off keeps its own time even when that has already passed.
    once.ReminderDateTime = At(2026, 3, 9, 8, 0);
    EXPECT_EQ(ReminderTriggerTime(once, now), once.ReminderDateTime) << "a one-off goes at its own time";

    TKalmoraReminderValues weekly;
    weekly.Recurrence = "W";
    // Days starts with Monday at index 0, so index 4 is Friday.
    weekly.Days[4] = "Y"; // Friday
    // Wednesday 11 March comes before the next Friday, 13 March, so the reminder time wins.
    weekly.ReminderDateTime = At(2026, 3, 11, 9, 0);
    EXPECT_EQ(ReminderTriggerTime(weekly, now), weekly.ReminderDateTime) << "reminder time before the next run";
    // Now the reminder time, 20 March, is later than the next Friday. The result takes its date
    // from the run, 13 March, and its clock from the reminder, 9:00.
    weekly.ReminderDateTime = At(2026, 3, 20, 9, 0);
    EXPECT_EQ(ReminderTriggerTime(weekly, now), At(2026, 3, 13, 9, 0)) << "next Friday at the reminder's clock";

    TKalmoraReminderValues monthly;
    // "D" repeats on a day of each month. From 10 March, day 31 next falls on 31 March, which is
    // before 1 June and so wins, at 7:30.
    monthly.Recurrence = "D";
    monthly.Day = 31;
    monthly.ReminderDateTime = At(2026, 6, 1, 7, 30);
    EXPECT_EQ(ReminderTriggerTime(monthly, now), At(2026, 3, 31, 7, 30));
    // The next run, 31 March, lies after this expiry date. An invalid time is the sign that there
    // is nothing left to trigger.
    monthly.ExpiryDate = QDate(2026, 3, 1);
    EXPECT_FALSE(ReminderTriggerTime(monthly, now).isValid()) << "an expired recurrence is not saved";
}

TEST(ReminderTimes, ReportRangeCoversTheWholeLastDay)
{
    QDateTime from, to;
    ReminderReportRange(QDate(2026, 3, 10), QDate(2026, 3, 10), from, to);
    EXPECT_EQ(from, At(2026, 3, 10, 0, 0));
    EXPECT_EQ(to, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 999)));
    // A time within the last second of the day must still be in the range; an upper bound of
    // 23:59:59 sharp would drop it.
    EXPECT_TRUE(QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 500)) <= to);
}

// ---------------------------------------------------------------------------

class ReminderDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { Res.SignInWith({{10060, AllRights}}, 3); }

    // Users 7, 8, 9; offices 3 and 4 (or only 3).
    void Prepare(bool AOneLocation = false)
    {
        // User 8 has no display name on purpose, to reach the case where the list shows the name
        // alone.
        Res.Answer("Users", QVariant(), UserRows({{7, "tester", "Terry Tester"}, {8, "ann", ""}, {9, "bob", "Bob B"}}));
        // Locations come as text with one Name=ID pair per line, unlike the users, which come as
        // rows when adding.
        Res.Answer("UserLocations", AOneLocation ? "Main Office=3" : "Main Office=3\r\nNorth=4");
    }

    TFakeScreenResources Res;
};

TEST_F(ReminderDialogTest, TimeListHas288FiveMinuteSlotsFromMidnight)
{
    TKalmoraReminderDialogForm d;
    TKEditStrings *items = d.cbxTimes->Items();
    // 24 hours of 12 five-minute slots make 288. Each value is the number of minutes since
    // midnight, so index 1 is 5 and index 287 is 287 * 5 = 1435, or 23:55.
    ASSERT_EQ(items->Count(), 288);
    EXPECT_EQ(items->ValueFromIndex(0), "0");
    EXPECT_EQ(items->Names(0), QStringLiteral("12:00 AM"));
    EXPECT_EQ(items->ValueFromIndex(1), "5");
    EXPECT_EQ(items->ValueFromIndex(287), "1435");
}

TEST_F(ReminderDialogTest, AddListsUsersTicksTheGivenOneAndReadsEverythingBack)
{
    Prepare();
    TScriptedReminderDialog d;
    d.OnRun = [](TScriptedReminderDialog &D) {
        EXPECT_EQ(D.lblTitle->text(), "Add Reminder");
        EXPECT_EQ(D.pgcReminder->ActivePage(), D.tshGeneral);
        // A failed ASSERT in here leaves only this function, not the test; the checks after Add
        // still run.
        ASSERT_EQ(D.cblUsers->count(), 3);
        EXPECT_EQ(D.cblUsers->item(0)->text(), "Terry Tester (tester)");
        EXPECT_EQ(D.cblUsers->item(1)->text(), "ann") << "no display name: the name alone";
        EXPECT_EQ(D.cblUsers->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(D.cblUsers->item(1)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(D.cbxUsers->isVisibleTo(&D));
        // 15 * 60 = 900 minutes since midnight.
        EXPECT_EQ(D.cbxTimes->AsValue(), "900"); // 15:00
        EXPECT_FALSE(D.cbxLocations->isEnabled());
        EXPECT_TRUE(D.rbxOnceOnly->isChecked());
        EXPECT_FALSE(D.edtExpiryDate->isEnabled());

        // Ticks user 9 next to user 7, who was ticked from the start, so that Add has to return
        // both in list order.
        D.cblUsers->item(2)->setCheckState(Qt::Checked);
        D.rbxMonthDay->click();
        // Choosing this recurrence fills in today's month. The test then sets its own values, so
        // the result does not depend on the date of the run.
        EXPECT_EQ(D.cbxMonths->AsInteger(), QDate::currentDate().month());
        D.cbxMonths->SetAsInteger(11);
        D.cbxDaysOfMonth->SetAsInteger(30);
        // Set after the recurrence is chosen, because the field is disabled for a one-off and a
        // change of recurrence empties it.
        D.edtExpiryDate->SetAsDate(QDate(2030, 1, 1));
        D.btnOK->click();
    };
    TKalmoraReminderValues v;
    v.ReminderDateTime = At(2026, 3, 10, 15, 0);
    v.Notes = "Staff meeting";
    QList<int> users;
    ASSERT_TRUE(d.Add(7, v, users));
    EXPECT_EQ(users, QList<int>({7, 9}));
    EXPECT_EQ(v.ReminderDateTime, At(2026, 3, 10, 15, 0));
    EXPECT_EQ(v.Notes, "Staff meeting");
    EXPECT_EQ(v.Recurrence, "M");
    EXPECT_EQ(v.Month, 11);
    EXPECT_EQ(v.Day, 30);
    // With users ticked instead of a location, the location comes back as -1.
    EXPECT_EQ(v.LocationID, -1);
    EXPECT_EQ(v.ExpiryDate, QDate(2030, 1, 1));
}

TEST_F(ReminderDialogTest, NoUsersMeansNoDialog)
{
    // Rows without a single user: Add has nobody to offer and returns false before it reaches
    // ShowModal.
    Res.Answer("Users", QVariant(), UserRows({}));
    TScriptedReminderDialog d;
    TKalmoraReminderValues v;
    QList<int> users;
    EXPECT_FALSE(d.Add(7, v, users));
    EXPECT_FALSE(d.Shown);
}

TEST_F(ReminderDialogTest, SingleLocationIsHiddenAndAllUsersGoesAsOneEntry)
{
    Prepare(true);
    TScriptedReminderDialog d;
    d.OnRun = [](TScriptedReminderDialog &D) {
        EXPECT_FALSE(D.cbxLocations->isVisibleTo(&D));
        // With one location there is nothing to choose, so the radio button is worded for
        // everybody and the combo is hidden.
        EXPECT_EQ(D.rbxLocation->text(), "All Users");
        D.rbxLocation->click();
        EXPECT_EQ(D.cblUsers->item(0)->checkState(), Qt::Unchecked) << "ticks are cleared";
        EXPECT_FALSE(D.cblUsers->isEnabled());
        D.btnOK->click();
    };
    TKalmoraReminderValues v;
    v.ReminderDateTime = At(2026, 3, 10, 15, 0);
    v.Notes = "Fire drill";
    QList<int> users;
    ASSERT_TRUE(d.Add(7, v, users));
    // The one entry -1 replaces the list of users, and the location ID tells whose users are
    // meant. It is 3, the only location answered, though the combo was never shown.
    EXPECT_EQ(users, QList<int>({-1}));
    EXPECT_EQ(v.LocationID, 3);
}

TEST_F(ReminderDialogTest, OkIsRefusedWithTheFirstMissingValue)
{
    // Each case starts from a reminder that would be accepted and spoils it. Break does that,
    // Message and Control name the expected complaint, and Advanced tells which page has to be in
    // front afterwards.
    const struct
    {
        const char *Name;
        std::function<void(TKalmoraReminderDialogForm &)> Break;
        const char *Message;
        const char *Control;
        bool Advanced;
    } cases[] = {
        {"date", [](auto &D) { D.edtDate->SetAsDate(QDate()); }, "Reminder date is missing.", "edtDate", false},
        {"time", [](auto &D) { D.cbxTimes->ClearValue(); }, "Reminder time is missing.", "cbxTimes", false},
        {"text", [](auto &D) { D.memNotes->SetText(QString()); }, "Reminder description is missing.", "memNotes", false},
        {"user", [](auto &D) { D.popDeselectAllClick(); }, "User is missing", "cblUsers", false},
        {"location",
         [](auto &D) {
             // The location must be chosen first; otherwise the combo is not in use and the ticked
             // user would satisfy the check.
             D.rbxLocation->click();
             D.cbxLocations->ClearValue();
         },
         "Location is missing.", "cbxLocations", false},
        {"week", [](auto &D) { D.rbxWeeks->click(); }, "Please select at least one reminder week.", "rbxWeeks", true},
        {"day",
         [](auto &D) {
             // Choosing the day recurrence fills in today's day, so the value has to be cleared
             // after the click.
             D.rbxDays->click();
             D.cbxDays->ClearValue();
         },
         "Reminder day is missing.", "cbxDays", true},
        {"month",
         [](auto &D) {
             D.rbxMonthDay->click();
             // Month and day are both cleared here, and the month has to be reported: that fixes
             // the order of the checks.
             D.cbxMonths->ClearValue();
             D.cbxDaysOfMonth->ClearValue();
         },
         "Reminder month is missing.", "cbxMonths", true},
        {"day of month",
         [](auto &D) {
             D.rbxMonthDay->click();
             D.cbxDaysOfMonth->ClearValue();
         },
         "Reminder date of month is missing.", "cbxDaysOfMonth", true},
    };
    for (const auto &c : cases) {
        // Each dialog asks for users and locations anew, so the answers are prepared once per
        // case.
        Prepare();
        TScriptedReminderDialog d;
        d.OnRun = [&](TScriptedReminderDialog &D) {
            c.Break(D);
            D.btnOK->click();
            // mrNone means that OK did not close the dialog. ShowModal then turns this into a
            // cancel, which is why Add returns false below.
            EXPECT_EQ(D.ModalResult(), mrNone) << c.Name;
            EXPECT_EQ(D.ValidationMessage(), QString::fromLatin1(c.Message)) << c.Name;
            ASSERT_TRUE(D.ValidationControl()) << c.Name;
            EXPECT_EQ(D.ValidationControl()->objectName(), QString::fromLatin1(c.Control)) << c.Name;
            EXPECT_EQ(D.pgcReminder->ActivePage(), c.Advanced ? D.tshAdvanced : D.tshGeneral) << c.Name;
        };
        TKalmoraReminderValues v;
        v.ReminderDateTime = At(2026, 3, 10, 15, 0);
        v.Notes = "Something";
        QList<int> users;
        EXPECT_FALSE(d.Add(7, v, users)) << c.Name;
        // A refused dialog must leave the caller's list of users untouched.
        EXPECT_TRUE(users.isEmpty()) << c.Name;
    }
}

TEST_F(ReminderDialogTest, RecurrenceChoicesResetTheirControls)
{
    Prepare();
    TScriptedReminderDialog d;
    d.OnRun = [](TScriptedReminderDialog &D) {
        D.rbxWeeks->click();
        D.chkDays[0]->SetChecked(true);
        // Set only to see it emptied by the next change of recurrence.
        D.edtExpiryDate->SetAsDate(QDate(2030, 1, 1));
        EXPECT_TRUE(D.chkDays[6]->isEnabled());
        D.rbxDays->click();
        EXPECT_FALSE(D.chkDays[0]->Checked()) << "day boxes are unticked";
        EXPECT_FALSE(D.chkDays[0]->isEnabled());
        // The newly chosen recurrence proposes today's day of the month.
        EXPECT_EQ(D.cbxDays->AsInteger(), QDate::currentDate().day());
        EXPECT_TRUE(D.edtExpiryDate->AsValue().isEmpty());
        // The expiry date is emptied but stays usable, since this is still a recurrence. Only the
        // one-off disables it, as checked further down.
        EXPECT_TRUE(D.edtExpiryDate->isEnabled());
        D.rbxOnceOnly->click();
        EXPECT_TRUE(D.cbxDays->AsValue().isEmpty());
        EXPECT_FALSE(D.cbxDays->isEnabled());
        EXPECT_FALSE(D.edtExpiryDate->isEnabled());
        // Back to weeks after the one-off: the boxes must be usable again and the earlier tick on
        // index 0 must not return.
        D.rbxWeeks->click();
        D.chkDays[2]->SetChecked(true);
        D.chkDays[5]->SetChecked(true);
        D.btnOK->click();
    };
    TKalmoraReminderValues v;
    v.ReminderDateTime = At(2026, 3, 10, 15, 0);
    v.Notes = "Inventory";
    QList<int> users;
    ASSERT_TRUE(d.Add(7, v, users));
    EXPECT_EQ(v.Recurrence, "W");
    // Indexes 2 and 5 are Wednesday and Saturday, counted from Monday at 0. Each day left unticked
    // is returned as "N", not as an empty string.
    EXPECT_EQ(v.Days, (std::array<QString, 7>{"N", "N", "Y", "N", "N", "Y", "N"}));
    // Month and day do not belong to a weekly recurrence and come back as 0, although the day was
    // filled in for a while.
    EXPECT_EQ(v.Month, 0);
    EXPECT_EQ(v.Day, 0);
}

TEST_F(ReminderDialogTest, EditShowsTheUserComboAndTheStoredRecurrence)
{
    // An edit fills a combo and takes the users as Name=ID text, not as the rows used when adding.
    Res.Answer("Users", "Ann=8\r\nBob B=9\r\nTerry Tester=7");
    Res.Answer("UserLocations", "Main Office=3\r\nNorth=4");
    TScriptedReminderDialog d;
    d.OnRun = [](TScriptedReminderDialog &D) {
        EXPECT_EQ(D.lblTitle->text(), "Edit Reminder");
        EXPECT_FALSE(D.cblUsers->isVisibleTo(&D));
        EXPECT_TRUE(D.cbxUsers->isVisibleTo(&D));
        EXPECT_EQ(D.cbxUsers->AsInteger(), 9);
        EXPECT_TRUE(D.rbxDays->isChecked());
        // The stored day has to win over today's day, which a click on the radio button would
        // propose.
        EXPECT_EQ(D.cbxDays->AsInteger(), 15);
        EXPECT_FALSE(D.cbxMonths->isEnabled());
        EXPECT_EQ(D.edtExpiryDate->AsDate(), QDate(2027, 2, 1));
        // Hands the reminder over to another user, so the returned list has to hold 8 and not the
        // 9 passed to Edit.
        D.cbxUsers->SetAsInteger(8);
        D.btnOK->click();
    };
    TKalmoraReminderValues v;
    v.ReminderDateTime = At(2026, 3, 10, 8, 30);
    v.Notes = "Rent";
    v.Recurrence = "D";
    v.Day = 15;
    v.ExpiryDate = QDate(2027, 2, 1);
    QList<int> users;
    // The arguments are the reminder's ID and its present user. The result is a list with one
    // user, in the same form as Add gives it.
    ASSERT_TRUE(d.Edit(55, 9, v, users));
    EXPECT_EQ(d.ReminderID(), 55);
    EXPECT_EQ(users, QList<int>({8}));
    EXPECT_EQ(v.Recurrence, "D");
    EXPECT_EQ(v.Day, 15);
    EXPECT_EQ(v.ExpiryDate, QDate(2027, 2, 1));
}

TEST_F(ReminderDialogTest, WithoutTheEditRightOnlyCancelWorks)
{
    // Signs in again with 2 and 4 missing from the AllRights mask; with what remains the dialog
    // comes up read-only.
    Res.SignInWith({{10060, 1 | 0x8000}}, 3);
    Prepare();
    TScriptedReminderDialog d;
    d.OnRun = [](TScriptedReminderDialog &D) {
        EXPECT_TRUE(D.IsReadOnly());
        EXPECT_FALSE(D.btnOK->isEnabled());
        EXPECT_TRUE(D.btnCancel->isEnabled());
        EXPECT_FALSE(D.rbxWeeks->isEnabled());
        EXPECT_TRUE(D.memNotes->ReadOnly());
        EXPECT_TRUE(D.chkDays[0]->ReadOnly());
        // The handler is called directly because the disabled button would swallow a click. It
        // must refuse by itself, so the run ends as a cancel.
        D.btnOKClick();
    };
    TKalmoraReminderValues v;
    v.ReminderDateTime = At(2026, 3, 10, 15, 0);
    v.Notes = "x";
    QList<int> users;
    EXPECT_FALSE(d.Add(7, v, users));
}

// ---------------------------------------------------------------------------

class ReminderListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host.Resources.SignInWith({{10060, AllRights}}, 3);
        // Opening loads the list twice: once as the view initialises, once as the host brings it up to date.
        for (int i = 0; i < 2; ++i)
            Host.Resources.Answer("REMINDER", QVariant(), ListRows({10, 20, 30}));
        Module = Host.Open("M_A_8");
        // A fatal failure in SetUp makes googletest skip the test body, so the tests may use
        // Module and Form without checking them.
        ASSERT_TRUE(Module);
        // Later checks compare with this count plus the reloads they expect, so they do not depend
        // on how often opening loads the list.
        Loads = Res().CallsOf("REMINDER").size();
        Form = qobject_cast<TKalmoraReminderListModuleForm *>(Module->Form());
        ASSERT_TRUE(Form);
    }
    TFakeScreenResources &Res() { return Host.Resources; }

    TScreenHost Host;
    size_t Loads = 0; // list loads made while opening
    TKCustomModule *Module = nullptr;
    TKalmoraReminderListModuleForm *Form = nullptr;
};

TEST_F(ReminderListTest, OpensTheSignedInUsersViewAndSwitchesViews)
{
    auto calls = Res().CallsOf("REMINDER");
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls.back().Service, "SERVICE_LOOKUP");
    EXPECT_EQ(calls.back().Params, QStringList({"UserID", "ViewOption"}));
    // The signed-in user's ID, then the view: 0 for pending and 1 for completed reminders.
    EXPECT_EQ(calls.back().Args, QVariantList({7, 0}));
    EXPECT_EQ(Form->grdList->RowCount(), 3);
    EXPECT_EQ(Form->colNextReminderTime->Header()->Caption(), "Next Reminder Time");
    EXPECT_EQ(Form->actNewRecord->Caption(), "New reminder");
    EXPECT_EQ(Form->actDeleteRecords->Caption(), "Delete selected reminder(s)");

    QString option;
    int image = -1;
    // The first argument selects the task: 0 reads the current view, 1 lists the views on offer,
    // and 3 switches to the view given in option.
    Form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, "Pending Reminders=0");
    option.clear();
    Form->ModuleOptions(1, option, image);
    EXPECT_EQ(option, "Pending Reminders=0\r\nCompleted Reminders=1");

    // Selected only to show that switching the view drops the selection, whose rows are no longer
    // listed.
    Form->grdList->SetSelected(0, true);
    Res().Answer("REMINDER", QVariant(), ListRows({40}));
    option = "Completed Reminders=1";
    Form->ModuleOptions(3, option, image);
    calls = Res().CallsOf("REMINDER");
    ASSERT_EQ(calls.size(), Loads + 1);
    EXPECT_EQ(calls.back().Args, QVariantList({7, 1}));
    EXPECT_EQ(Form->colNextReminderTime->Header()->Caption(), "Date/time completed");
    EXPECT_EQ(Form->Selections()->Count(), 0);
    EXPECT_EQ(Form->grdList->RowCount(), 1);
    option.clear();
    Form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, "Completed Reminders=1");
}

TEST_F(ReminderListTest, CellsShowTimesInWordsAndLineBreaksAsBlanks)
{
    EXPECT_EQ(Form->colNextReminderTime->GetDisplayText(0, Form->grdList->FieldByName("TRIGGER_TIME", 0)),
              "Monday, March 02, 2026 09:00 am");
    // The rows carry no CREATE_STAMP; an unset time must show as empty text and not as some zero
    // date.
    EXPECT_EQ(Form->colActiveTime->GetDisplayText(0, Form->grdList->FieldByName("CREATE_STAMP", 0)), "");
    QString text = "Call back\r\nabout 10";
    TColor color = clWindowText;
    QFont font;
    // The handler is called directly and changes the text in place. The two characters of the line
    // break become one blank, not two.
    Form->colReminderMessage->OnCellFormatting(Form->colReminderMessage, 0, text, color, font, {});
    EXPECT_EQ(text, "Call back about 10");
}

TEST_F(ReminderListTest, NewReminderForThreeUsersSendsThreeCallsThenReloads)
{
    Res().Answer("Users", QVariant(), UserRows({{7, "tester", ""}, {8, "ann", ""}, {9, "bob", ""}}));
    Res().Answer("UserLocations", "Main Office=3\r\nNorth=4");
    // The answer for the reload after saving; its fourth row shows that the grid took the new
    // list.
    Res().Answer("REMINDER", QVariant(), ListRows({10, 20, 30, 40}));
    const QDateTime proposed = ProposedReminderTime(QDateTime::currentDateTime());
    QDateTime seen;
    // Capturing by reference is fine here: Execute returns only after the dialog has closed, so
    // seen is still alive when this runs.
    OnReminderDialog([&](TKalmoraReminderDialogForm &D) {
        // The time list holds minutes since midnight, so the value times 60 gives the seconds to
        // add to the date.
        seen = QDateTime(D.edtDate->AsDate(), QTime(0, 0)).addSecs(D.cbxTimes->AsInteger() * 60);
        D.memNotes->SetText("Team lunch");
        D.popSelectAllClick();
        D.btnOK->click();
    });
    Form->actNewRecord->Execute();
    EXPECT_EQ(seen, proposed);
    const auto calls = Res().CallsOf("CreateUpdateReminder");
    ASSERT_EQ(calls.size(), 3u);
    // One call per ticked user, in list order: users 7, 8 and 9 for i = 0, 1 and 2. Apart from the
    // user the calls carry the same reminder.
    for (size_t i = 0; i < calls.size(); ++i) {
        const QVariantList &a = calls[i].Args;
        ASSERT_EQ(a.size(), 18);
        EXPECT_EQ(calls[i].Service, "SERVICE_OPERATION");
        // The reminder's ID comes first; -1 marks a new reminder, while an edit sends the real ID.
        EXPECT_EQ(a[0].toInt(), -1);
        EXPECT_EQ(a[1].toInt(), -1);
        EXPECT_EQ(a[2].toInt(), int(7 + i));
        EXPECT_EQ(a[4].toString(), "Team lunch");
        // "1" is the code for a one-off.
        EXPECT_EQ(a[5].toString(), "1");
        EXPECT_EQ(a[6].toString(), "N");
        EXPECT_DOUBLE_EQ(a[15].toDouble(), a[3].toDouble()) << "a one-off triggers at its reminder time";
        EXPECT_DOUBLE_EQ(a[16].toDouble(), 0.0);
    }
    // Times travel as day numbers in a double, hence the conversion and the tolerant comparison.
    EXPECT_DOUBLE_EQ(calls[0].Args[3].toDouble(), DateTimeToDayNumber(proposed));
    // Three saves, but the list is loaded only once, after the last of them.
    EXPECT_EQ(Res().CallsOf("REMINDER").size(), Loads + 1);
    EXPECT_EQ(Form->grdList->RowCount(), 4);
}

TEST_F(ReminderListTest, CancelledDialogSavesNothing)
{
    Res().Answer("Users", QVariant(), UserRows({{7, "tester", ""}}));
    OnReminderDialog([](TKalmoraReminderDialogForm &D) { D.btnCancel->click(); });
    Form->actNewRecord->Execute();
    EXPECT_TRUE(Res().CallsOf("CreateUpdateReminder").empty());
    // A cancel does not reload the list either.
    EXPECT_EQ(Res().CallsOf("REMINDER").size(), Loads);
}

TEST_F(ReminderListTest, EnterEditsTheCurrentReminder)
{
    // Moves off the first row, so that the ID sent later proves that the current row is edited.
    Form->dsGrid->DataSet()->Locate("ID", 20);
    Res().Answer("REMINDER_DETAIL", QVariant(), DetailRow(20, 8, "M", 4, 30, QDate()));
    Res().Answer("Users", "Ann=8\r\nTerry=7");
    Res().Answer("UserLocations", "Main Office=3\r\nNorth=4");
    OnReminderDialog([](TKalmoraReminderDialogForm &D) {
        EXPECT_EQ(D.memNotes->Text(), "Order supplies");
        EXPECT_EQ(D.cbxMonths->AsInteger(), 4);
        EXPECT_EQ(D.cbxDaysOfMonth->AsInteger(), 30);
        D.memNotes->SetText("Order more supplies");
        D.btnOK->click();
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and returns after the dialog has closed, so the recorded calls
    // can be read right away.
    QApplication::sendEvent(Form->grdList, &enter);
    const auto detail = Res().CallsOf("REMINDER_DETAIL");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0].Params, QStringList({"ReminderID"}));
    EXPECT_EQ(detail[0].Args, QVariantList{20});
    const auto saved = Res().CallsOf("CreateUpdateReminder");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Args[0].toInt(), 20);
    // User 8 comes from REMIND_TO in the detail row and goes back unchanged, like the month and
    // day below.
    EXPECT_EQ(saved[0].Args[2].toInt(), 8);
    EXPECT_EQ(saved[0].Args[4].toString(), "Order more supplies");
    EXPECT_EQ(saved[0].Args[5].toString(), "M");
    EXPECT_EQ(saved[0].Args[13].toInt(), 4);
    EXPECT_EQ(saved[0].Args[14].toInt(), 30);
}

TEST_F(ReminderListTest, DoubleClickOpensTheCurrentReminder)
{
    Res().Answer("REMINDER_DETAIL", QVariant(), DetailRow(10, 7, "1", 0, 0, QDate()));
    Res().Answer("Users", "Terry=7");
    OnReminderDialog([](TKalmoraReminderDialogForm &D) { D.btnCancel->click(); });
    // A point inside the grid's viewport. Mouse events of a scroll area arrive at the viewport,
    // not at the grid itself, so the event is sent there.
    const QPoint at(40, 40);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, Form->grdList->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->grdList->viewport(), &click);
    ASSERT_EQ(Res().CallsOf("REMINDER_DETAIL").size(), 1u);
    EXPECT_TRUE(Res().CallsOf("CreateUpdateReminder").empty()) << "a cancelled edit saves nothing";
}

TEST_F(ReminderListTest, AReminderGoneFromTheServerOpensNoDialog)
{
    // Adding a row and deleting it again leaves the right fields with no rows, the answer for a
    // reminder that no longer exists.
    auto *empty = DetailRow(20, 8, "1", 0, 0, QDate());
    empty->First();
    empty->Delete();
    Res().Answer("REMINDER_DETAIL", QVariant(), empty);
    Form->EditReminder();
    // The users are requested on the way to the dialog, so no such request shows that the edit
    // stopped earlier. No dialog function is posted here; a dialog that opened would wait in its
    // modal loop.
    EXPECT_TRUE(Res().CallsOf("Users").empty());
}

TEST_F(ReminderListTest, DeleteAsksFirstAndSendsTheFlaggedIDs)
{
    // Rows 0 and 2 hold the IDs 10 and 30, which is where the "10,30" below comes from.
    Form->grdList->SetSelected(0, true);
    Form->grdList->SetSelected(2, true);
    Res().ConfirmAnswer = false;
    // Declining the question returns false, and nothing is sent.
    EXPECT_FALSE(Form->DeleteRecords("10,30"));
    EXPECT_TRUE(Res().CallsOf("DeleteReminders").empty());

    Res().ConfirmAnswer = true;
    Res().Answer("REMINDER", QVariant(), ListRows({20}));
    EXPECT_TRUE(Form->actDeleteRecords->Execute());
    EXPECT_EQ(Res().Questions.last(), "Are you sure you want to delete the reminder(s)?");
    const auto calls = Res().CallsOf("DeleteReminders");
    ASSERT_EQ(calls.size(), 1u);
    // The IDs go in one call, as a single comma-separated string.
    EXPECT_EQ(calls[0].Args, QVariantList({"10,30"}));
    EXPECT_EQ(Form->grdList->RowCount(), 1);
}

TEST_F(ReminderListTest, ListNeverSavesGridEditsAndPrintWaitsForTheReport)
{
    bool allow = true;
    // The handler clears allow, which was true, so changes in the grid are not applied.
    Form->BeforeApply(QString(), allow);
    EXPECT_FALSE(allow);
    EXPECT_FALSE(Form->IsModified());
    // The enabled state is worked out when the action is updated, so this has to come before the
    // check.
    Form->actPrint->Update();
    EXPECT_EQ(Form->actPrint->Caption(), "Print reminders");
    EXPECT_FALSE(Form->actPrint->isEnabled()) << "no report options screen is registered";
}
