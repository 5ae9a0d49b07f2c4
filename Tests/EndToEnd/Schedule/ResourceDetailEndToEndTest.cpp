// The resource record against the development server: a new room is saved
// under an ID of "SEQ_RESOURCE" before its weekly rows, which all carry that
// ID, and reopens with its hours.
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Schedule/KalmoraResourceDetailModule.h"
#include "Schedule/KalmoraResourceShiftDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include <QGroupBox>
#include <QLabel>
#include "Variants.h"

#include "ClientEndToEnd.h"

#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QDate>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the resource detail screen against an in-memory server and checks the outcome mostly by
// querying the tables directly. The fixture creates one office and one administrator, signs in,
// and offers a helper that opens a record by ID. The tests then change controls or data sets, call
// the form's own actions, and compare the stored rows, the messages shown and the state of the
// screen. Message boxes and the modal shift dialog are answered by replaceable functions, so
// nothing waits for a user. Each test inserts the further records it needs.
class ResourceDetailEndToEnd : public TClientEndToEnd
{
protected:
    // ID of the office the user signs in to; Open passes it on as the location of the record.
    int Office = 0;
    // User ID, kept because the copy test changes this user's rights at other locations later on.
    int Admin = 0;

    // The office comes first because the user, the privilege and the office hours all refer to its
    // ID. This server starts without the provider data the book test relies on, so the tests can
    // insert fixed IDs such as 1, 2 and 3.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), Office);
        Server.SetPrivilege(Admin, Office, 11161, 0x8000 | 1 | 2 | 4);
        Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME) VALUES (?, 480, "
                                   "1020)"),
                    {Office});
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), Office, true));
    }
    // An ID of -1 opens a new, unsaved record. The type passed is "R" whatever the ID, and the
    // copy test opens its provider records through here as well. The result is null when no module
    // is active or its form is of another class, so callers assert it before use.
    TKalmoraResourceDetailModuleForm *Open(int AResourceID)
    {
        Manager->ShowModule(QStringLiteral("M_0_G"),
                            {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID")},
                            {AResourceID, QStringLiteral("R"), Office});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraResourceDetailModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }
};

} // namespace

TEST_F(ResourceDetailEndToEnd, NewRoomIsSavedBeforeItsWeeklyRows)
{
    auto *form = Open(-1);
    ASSERT_TRUE(form);
    form->edtDescription->ChangeValue(QStringLiteral("Hydro pool"));
    TDataSet *rows = form->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(rows);
    // The seven weekly rows are offered before the room has been saved, so at this point they
    // cannot carry its final ID.
    ASSERT_EQ(rows->RecordCount(), 7);
    ASSERT_TRUE(rows->Locate(QStringLiteral("WEEK"), 2));
    rows->Edit();
    rows->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(540);
    rows->FieldByName(QStringLiteral("END_TIME"))->SetAsInteger(600);
    rows->Post();
    // Tells the form that the weekly rows were edited. The next test saves without this call, and
    // no rows are stored there.
    form->ScheduleEdited();
    ASSERT_TRUE(form->ApplyChanges());

    // Read after the save, when the form has replaced the -1 it was opened with by the stored ID.
    const int id = form->ResourceID();
    EXPECT_GE(id, 1000); // from the sequence, not the table
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM RESOURCE WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Hydro pool"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RESOURCE_TYPE FROM RESOURCE WHERE ID = ?"), {id}).toString(),
              QStringLiteral("R"));
    // One row was edited, yet the whole week must be stored.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND "
                                           "LOCATION_ID = ?"),
                            {id, Office})
                  .toInt(),
              7);
    // No other resource has rows in this database, so a row found here would have been written
    // under a wrong ID, such as the -1 of the unsaved room.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID <> ?"), {id}).toInt(),
              0);

    // Opening the record by its new ID shows that the hours can be read back and were not just
    // left in the first form.
    auto *again = Open(id);
    ASSERT_TRUE(again);
    TDataSet *stored = again->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(stored && stored->Locate(QStringLiteral("WEEK"), 2));
    EXPECT_EQ(stored->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), 540);
    EXPECT_EQ(stored->FieldByName(QStringLiteral("END_TIME"))->AsInteger(), 600);
}

// A room saved before its hours were touched has no stored rows: the rows
// offered when it is opened again are inserted by the first save that edits them.
TEST_F(ResourceDetailEndToEnd, RoomSavedWithoutItsHoursSavesThemLater)
{
    auto *form = Open(-1);
    ASSERT_TRUE(form);
    form->edtDescription->ChangeValue(QStringLiteral("Gym"));
    // Only the description has changed, so the room is saved alone and the count below must be 0.
    ASSERT_TRUE(form->ApplyChanges());
    const int id = form->ResourceID();
    ASSERT_GT(id, 0);
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ?"), {id}).toInt(),
              0);

    auto *again = Open(id);
    ASSERT_TRUE(again);
    TDataSet *rows = again->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(rows && rows->Locate(QStringLiteral("WEEK"), 3));
    rows->Edit();
    rows->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(600);
    // Only the start time is changed, on one row; the save must still insert all seven.
    rows->Post();
    again->ScheduleEdited();
    ASSERT_TRUE(again->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND "
                                           "LOCATION_ID = ?"),
                            {id, Office})
                  .toInt(),
              7);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND WEEK = 3"),
                            {id})
                  .toInt(),
              600);

    // Stored rows are updated from then on.
    auto *third = Open(id);
    ASSERT_TRUE(third);
    TDataSet *stored = third->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(stored && stored->Locate(QStringLiteral("WEEK"), 3));
    EXPECT_EQ(stored->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), 600);
    // The second edit of the same row tells an update from an insert: the count must stay at 7,
    // where inserting the week again would give 14, and the start time must go from 600 to 660.
    stored->Edit();
    stored->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(660);
    stored->Post();
    third->ScheduleEdited();
    ASSERT_TRUE(third->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ?"), {id}).toInt(),
              7);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND WEEK = 3"),
                            {id})
                  .toInt(),
              660);
}

TEST_F(ResourceDetailEndToEnd, DuplicatesAskToFixAndARefusedDeleteKeepsTheScreen)
{
    // Both rooms are of the same type and in the same office, so renaming one can make it a
    // duplicate of the other.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (1, 'R', ?, "
                               "'Gym'), (2, 'R', ?, 'Pool')"),
                {Office, Office});
    auto *form = Open(2);
    ASSERT_TRUE(form);
    // With "Gym" and "Pool" the check passes, so the refusal further down can only come from the
    // new name.
    EXPECT_TRUE(form->CheckDataIntegrity());
    // Typed in lower case on purpose: "gym" has to be found as a duplicate of "Gym".
    form->edtDescription->ChangeValue(QStringLiteral("gym"));
    ASSERT_TRUE(form->IsModified(QStringLiteral("Resource.Detail")));

    // "Fix LATER" goes on
    EXPECT_TRUE(form->CheckDataIntegrity());
    // Each message is logged as its instruction, a bar and its content; nothing follows the bar
    // here because the content is empty. The log is then cleared.
    EXPECT_EQ(Res->Shown.join(QLatin1Char('\n')).trimmed(), QStringLiteral("Duplicated resource(s) were found.|"));
    Res->Shown.clear();
    // "Fix NOW" stays
    Res->TaskDialogRunner = [](TKTaskDialog &) { return TaskDialogFirstButtonID; };
    EXPECT_FALSE(form->CheckDataIntegrity());

    // a future appointment refuses the delete; the typed description stays pending
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (?, 999, 2, ?, 600, 30)"),
                {Office, QDate::currentDate().addDays(1).toString(Qt::ISODate)});
    // Declared outside the runner, which holds it by reference and adds to it while DeleteResource
    // runs. The confirmation is answered with yes and not recorded, so the list holds just the
    // messages that come after it.
    QStringList shown;
    Res->TaskDialogRunner = [&shown](TKTaskDialog &d) {
        if (d.Title() == QLatin1String("Confirmation"))
            return int(mrYes);
        shown << d.Instruction();
        return int(mrCancel);
    };
    form->DeleteResource();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Failed to delete resource(s)!")}));
    // Comparing the pointers shows that the same form is still the active one, not that the record
    // was closed and opened again.
    EXPECT_EQ(Manager->ActiveModule() ? Manager->ActiveModule()->Form() : nullptr, form);
    EXPECT_TRUE(form->IsModified(QStringLiteral("Resource.Detail")));
    EXPECT_EQ(form->ResourceID(), 2);
}

TEST_F(ResourceDetailEndToEnd, ProviderScheduleIsCopiedWhereTheUserMayChangeIt)
{
    // The two further locations differ in the user's rights: North is given one at once, South
    // only for the second copy. That lets one run show both a copy and a refusal.
    const int north = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
    const int south = Server.AddLocation(QStringLiteral("South"), QStringLiteral("S"));
    Server.SetPrivilege(Admin, north, 11161, 0x8000 | 2);
    Server.SetPrivilege(Admin, Office, 21110, 0x8000); // the copy right, at the copied provider's office
    // The records that belong together share a PROVIDER_ID: 1, 2 and 3 are provider 70 at three
    // locations, so a copy from 1 has 2 and 3 as targets. Provider 71 has a single record and
    // therefore no target.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, PROVIDER_ID, DESCRIPTION, "
                               "ALWAYS_AVAILABLE) VALUES (1, 'P', ?, 70, 'Ann', 'Y'), (2, 'P', ?, 70, 'Ann', 'N'), "
                               "(3, 'P', ?, 70, 'Ann', 'N'), (4, 'P', ?, 71, 'Ben', 'Y')"),
                {Office, north, south, Office});
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                               "START_TIME, END_TIME) VALUES (?, 1, 'P', 2, 540, 600)"),
                {Office});
    QStringList shown;
    auto *form = Open(1);
    ASSERT_TRUE(form);
    // Puts instruction and content into one string, so a single comparison covers both the heading
    // and the location named below it.
    Res->TaskDialogRunner = [&shown](TKTaskDialog &d) {
        shown << d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
        return int(mrOk);
    };
    // A location without the right does not stop the copy. South is named in the message, while
    // North has received the 540 of the source row.
    form->CopySchedule();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Failed to copy resource schedule to the following location(s):|No "
                                                 "enough permission to copy schedule to location: South")}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = 2 AND "
                                           "LOCATION_ID = ? AND WEEK = 2"),
                            {north})
                  .toInt(),
              540);
    // The refused location must be left without any rows, not with part of a week.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = 3")).toInt(), 0);

    // with the right at every other location the copy succeeds
    shown.clear();
    Server.SetPrivilege(Admin, south, 11161, 0x8000 | 2);
    // North already has its rows from the first run; copying to it again must not turn the result
    // into a failure.
    form->CopySchedule();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Copy resource schedule has completed successfully!|")}));

    shown.clear();
    auto *ben = Open(4);
    ASSERT_TRUE(ben);
    // Record 4 is the only one of its provider, so the copy ends with its own message instead of
    // reporting success for no locations.
    ben->CopySchedule();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Nothing can be copied!|")}));
}

namespace {

// The shift dialog answered by the test: AFill sets the controls, then OK.
struct TShiftDialogAnswer
{
    // AFill is copied into the stored function, so a temporary lambda may be passed. The controls
    // are filled first and CheckInput runs on them afterwards, so a refused input comes back as
    // Cancel.
    explicit TShiftDialogAnswer(std::function<void(TKalmoraResourceShiftDialogForm &)> AFill)
        : Modal(KalmoraScheduleSeams::ResourceShiftDialogModal,
                std::function<TModalResult(TKalmoraResourceShiftDialogForm &)>([AFill](TKalmoraResourceShiftDialogForm &d) {
                    AFill(d);
                    return d.CheckInput() ? mrOk : mrCancel;
                }))
    {
    }
    // Belongs to the answer object, which the tests therefore declare in a block around the call
    // that opens the dialog.
    TSeamOverride Modal;
};

} // namespace

TEST_F(ResourceDetailEndToEnd, ShiftTimesAreCheckedAndARangeOfDaysOffReportsTakenDates)
{
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (3, 'R', ?, "
                               "'Gym')"),
                {Office});
    // A fixed date keeps the weekday and the wording of the expected message the same on every
    // run.
    const QDate monday = QDate(2031, 3, 3);
    // Takes Wednesday, March 5, in advance, so the range entered later meets one occupied date.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, SHIFT_DATE, "
                               "SHIFT_STARTTIME, SHIFT_ENDTIME, DAY_OFF) VALUES (?, 3, 'R', ?, 600, 720, 'N')"),
                {Office, monday.addDays(2).toString(Qt::ISODate)});
    auto *form = Open(3);
    ASSERT_TRUE(form);

    // The OK checks of the dialog.
    {
        // The dialog is used on its own here, without the form's AddShift, so that its warning and
        // its controls can be read after Execute returns.
        TKalmoraResourceShiftDialogForm dialog(form);
        TShiftDialogAnswer answer([](TKalmoraResourceShiftDialogForm &d) {
            d.cbxStartTime->ChangeValue(QStringLiteral("540"));
            d.cbxEndTime->ChangeValue(QStringLiteral("525"));
        });
        QDate start = monday, end = monday;
        int from = -1, to = -1;
        bool off = false, replace = false, others = false;
        // The end of 525 lies before the start of 540, so CheckInput refuses it and Execute
        // returns false.
        EXPECT_FALSE(dialog.Execute(Office, -1, QStringLiteral("R"), start, end, from, to, off, replace, others));
        EXPECT_EQ(dialog.LastWarning, QStringLiteral("Shift end time can not be earlier than shift start time."));
        EXPECT_FALSE(dialog.chkApplyToOtherLocations->isVisibleTo(&dialog));
        // Equal times pass: only an end before the start is refused, so 540 to 540 is accepted.
        dialog.cbxEndTime->ChangeValue(QStringLiteral("540"));
        EXPECT_TRUE(dialog.CheckInput());
        // leaving the start date after the end date moves the end date along
        dialog.edtStartDate->SetAsDate(monday.addDays(3));
        // Called by hand because no focus change takes place in the test. The start is now March 6
        // and the end still March 3, so the end must follow to March 6.
        dialog.StartDateExit();
        EXPECT_EQ(dialog.edtEndDate->AsDate(), monday.addDays(3));
    }

    // Monday to Friday off: Wednesday has a shift already and is refused.
    Res->Shown.clear();
    {
        // The range runs from March 3 to March 7, five days. One is taken, so four days off are
        // created and the refused date is reported without undoing the others.
        TShiftDialogAnswer answer([monday](TKalmoraResourceShiftDialogForm &d) {
            d.edtStartDate->SetAsDate(monday);
            d.edtEndDate->SetAsDate(monday.addDays(4));
            d.chkDayOff->Click();
        });
        form->AddShift();
    }
    EXPECT_EQ(Res->Shown.join(QLatin1Char(';')).trimmed().toStdString(), (QStringList{QStringLiteral("Failed to create shift(s) on the following date(s):|Wednesday, "
                                                      "March 5, 2031")}).join(QLatin1Char(';')).toStdString());
    Res->Shown.clear();
    // The upper bound ends in "Z" because the dates are compared as text. A Friday stored with a
    // time, such as "2031-03-07T00:00", sorts after the bare date but before "2031-03-07Z", so it
    // is still counted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SHIFT WHERE RESOURCE_ID = 3 AND DAY_OFF = 'Y' "
                                           "AND SHIFT_DATE BETWEEN ? AND ?"),
                            {monday.toString(Qt::ISODate), monday.addDays(4).toString(Qt::ISODate) + QStringLiteral("Z")})
                  .toInt(),
              4);
    TDataSet *shifts = form->DataSetByName(QStringLiteral("Resource.Shift"));
    ASSERT_TRUE(shifts);
    // The four new days off and the Wednesday shift that was there before; the form's list has to
    // show them without being reopened.
    EXPECT_EQ(shifts->RecordCount(), 5);

    // Editing a day off opens on its date with the times empty and closed.
    ASSERT_TRUE(shifts->Locate(QStringLiteral("SHIFT_DATE"), QDateTime(monday, QTime(0, 0))) ||
                shifts->Locate(QStringLiteral("SHIFT_DATE"), monday.toString(Qt::ISODate)));
    // Kept before the edit, both to find the stored row again and to check which row is current
    // afterwards.
    const int mondayShift = shifts->FieldByName(QStringLiteral("ID"))->AsInteger();
    {
        // These expectations run while the dialog is being answered, so they see it as EditShift
        // prepared it. The day off is clicked away before the times are entered, because the time
        // fields are closed as long as it is checked.
        TShiftDialogAnswer answer([](TKalmoraResourceShiftDialogForm &d) {
            EXPECT_EQ(d.lblTitle->text(), QStringLiteral("Edit Special Shift"));
            EXPECT_TRUE(d.chkDayOff->Checked());
            EXPECT_FALSE(d.cbxStartTime->isEnabled());
            EXPECT_TRUE(d.cbxStartTime->AsValue().isEmpty());
            EXPECT_FALSE(d.edtEndDate->isVisibleTo(&d));
            d.chkDayOff->Click();
            d.cbxStartTime->ChangeValue(QStringLiteral("540"));
            d.cbxEndTime->ChangeValue(QStringLiteral("600"));
        });
        form->EditShift();
    }
    // The three columns are joined into one text, so a single query shows that the day off was
    // cleared and both times were stored.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DAY_OFF || ':' || SHIFT_STARTTIME || '-' || SHIFT_ENDTIME FROM "
                                           "RESOURCE_SHIFT WHERE ID = ?"),
                            {mondayShift})
                  .toString(),
              QStringLiteral("N:540-600"));
    // The data set is asked for again after the edit instead of using the earlier pointer. The
    // edited shift must still be the current row, so the user does not lose the place in the list.
    shifts = form->DataSetByName(QStringLiteral("Resource.Shift"));
    ASSERT_TRUE(shifts);
    EXPECT_EQ(shifts->FieldByName(QStringLiteral("ID"))->AsInteger(), mondayShift);

    // A room's shifts at a practice of several sites: no question about the others.
    Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    QStringList asked;
    // Records every task dialog raised from here on, so an empty list after the delete means that
    // none appeared.
    Res->TaskDialogRunner = [&asked](TKTaskDialog &d) {
        asked << d.Content();
        return int(mrYes);
    };
    // Flags all rows of the list, the four days off or edited shifts and the original one, which
    // gives the 5 checked below.
    form->ShiftFlags->Flag(true, true);
    EXPECT_EQ(form->ShiftFlags->Count(), 5);
    form->DeleteShifts();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SHIFT WHERE RESOURCE_ID = 3")).toInt(), 0);
}

TEST_F(ResourceDetailEndToEnd, FlagActionsStayOffWhileTheScreenIsReadOnly)
{
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (3, 'R', ?, "
                               "'Gym'), (1, 'P', ?, 'Ann'), (7, 'G', ?, 'Back class')"),
                {Office, Office, Office});
    // One shift for the room and one member for the group keep both grids filled, so an empty grid
    // cannot be the reason for a disabled action.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, SHIFT_DATE, "
                               "SHIFT_STARTTIME, SHIFT_ENDTIME, DAY_OFF) VALUES (?, 3, 'R', '2031-03-05', 600, 720, 'N')"),
                {Office});
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_GROUP (ID, GROUP_ID, RESOURCE_ID, ORDINAL) VALUES (10, 7, 1, 100)"));
    // Each case pairs a record with the page that holds its list: page 2 shows the room's shifts
    // and page 3 the group's members.
    struct
    {
        int Resource;
        const char *Type;
        int Page;
    } const cases[] = {{3, "R", 2}, {7, "G", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        // Opened without the Open helper, which passes neither the type "G" nor a page.
        Manager->ShowModule(QStringLiteral("M_0_G"),
                            {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID"),
                             QStringLiteral("ActivePage")},
                            {c.Resource, QLatin1String(c.Type), Office, c.Page});
        auto *form = qobject_cast<TKalmoraResourceDetailModuleForm *>(Manager->ActiveModule()->Form());
        ASSERT_TRUE(form);
        const bool shifts = c.Page == 2;
        if (shifts)
            form->LoadShifts(c.Resource);
        else
            form->LoadMembers(c.Resource);
        ASSERT_FALSE((shifts ? form->grdShifts : form->grdMembers)->IsEmpty());
        const QList<TCustomAction *> flags =
            shifts ? QList<TCustomAction *>{form->actSelectCurrentShift, form->actDeselectCurrentShift,
                                            form->actSelectAllShift, form->actDeselectAllShift}
                   : QList<TCustomAction *>{form->actSelectCurrentMember, form->actDeselectCurrentMember,
                                            form->actSelectAllMembers, form->actDeselectAllMembers};
        // The writable state comes first to show that the actions can be enabled at all; otherwise
        // actions that were permanently off would pass the read-only half.
        for (const bool readOnly : {false, true}) {
            form->SetReadOnly(readOnly);
            for (TCustomAction *a : flags) {
                // The enabled state is worked out in Update, so it has to run again after each
                // change of the read-only state.
                a->Update();
                EXPECT_EQ(a->Enabled(), !readOnly) << a->objectName().toStdString();
            }
        }
        // The screen is made writable and closed so that the next record starts without the state
        // left by this one.
        form->SetReadOnly(false);
        Manager->CloseModule(QStringLiteral("M_0_G"));
    }
}

// "Always available" is stored by the click itself, before any other save;
// a record without an office is told so and kept.
TEST_F(ResourceDetailEndToEnd, AlwaysAvailableIsStoredByItsClickAndAnOfficeIsRequired)
{
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ALWAYS_AVAILABLE) "
                               "VALUES (3, 'R', ?, 'Gym', 'N')"),
                {Office});
    auto *form = Open(3);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->chkAlwaysAvailable->isVisibleTo(form));
    // Clicks 8 pixels from the left edge at half height, not at the centre, which is where QTest
    // clicks when no position is given.
    QTest::mouseClick(form->chkAlwaysAvailable, Qt::LeftButton, {}, QPoint(8, form->chkAlwaysAvailable->height() / 2));
    EXPECT_TRUE(form->chkAlwaysAvailable->Checked());
    // ApplyChanges has not been called, so a stored "Y" can only come from the click.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ALWAYS_AVAILABLE FROM RESOURCE WHERE ID = 3")).toString(),
              QStringLiteral("Y"));

    // Reports an empty location as if the combo box had been cleared. The check must fail on that
    // alone, since it passes again once the office is put back.
    form->dsResource->NotifyChange(form->cbxLocations, QStringLiteral("LOCATION_ID"), QString());
    EXPECT_FALSE(form->CheckDataIntegrity());
    form->dsResource->NotifyChange(form->cbxLocations, QStringLiteral("LOCATION_ID"), QString::number(Office));
    EXPECT_TRUE(form->CheckDataIntegrity());
}

TEST_F(ResourceDetailEndToEnd, GroupMembersMoveWithTheirPositionsKept)
{
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (1, 'P', ?, "
                               "'Ann'), (2, 'P', ?, 'Ben'), (7, 'G', ?, 'Back class')"),
                {Office, Office, Office});
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_GROUP (ID, GROUP_ID, RESOURCE_ID, ORDINAL) VALUES (10, 7, 1, 100), "
                               "(11, 7, 2, 101)"));
    // Opened directly because a group needs the type "G" and the members page, which the Open
    // helper does not pass.
    Manager->ShowModule(QStringLiteral("M_0_G"),
                        {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID"),
                         QStringLiteral("ActivePage")},
                        {7, QStringLiteral("G"), Office, 3});
    auto *form = qobject_cast<TKalmoraResourceDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    // a group shows neither hours nor shifts
    EXPECT_FALSE(form->gbxSchedules->isVisibleTo(form));
    EXPECT_FALSE(form->tsShifts->TabVisible());
    EXPECT_TRUE(form->tsMembers->TabVisible());
    TDataSet *members = form->DataSetByName(QStringLiteral("Resource.Group"));
    ASSERT_TRUE(members);
    ASSERT_EQ(members->RecordCount(), 2);
    // The choices are written as name=ID, so the member column can show "Ann" while the row holds
    // 1.
    EXPECT_EQ(form->colMembers->Items, (QStringList{QStringLiteral("Ann=1"), QStringLiteral("Ben=2")}));
    members->First();
    // Moves the current row, the first, down by one. The members change places between the rows
    // while each row keeps its ID and ordinal: row 10 goes from 1:100 to 2:100 and row 11 from
    // 2:101 to 1:101.
    form->MoveMember(1);
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RESOURCE_ID || ':' || ORDINAL FROM RESOURCE_GROUP WHERE ID = 10"))
                  .toString(),
              QStringLiteral("2:100"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RESOURCE_ID || ':' || ORDINAL FROM RESOURCE_GROUP WHERE ID = 11"))
                  .toString(),
              QStringLiteral("1:101"));

    // a new member takes its ID and position from the sequences
    form->NewMember();
    // The new row is the current one, so the fields read here are its own. It must already belong
    // to group 7 before any save.
    EXPECT_EQ(members->FieldByName(QStringLiteral("GROUP_ID"))->AsInteger(), 7);
    EXPECT_GT(members->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_GT(members->FieldByName(QStringLiteral("ORDINAL"))->AsInteger(), 0);
}

TEST_F(ResourceDetailEndToEnd, NewProviderShowsItsFieldsAndTheCaptionBarListsTheType)
{
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (2, 'R', ?, "
                               "'Pool'), (4, 'R', ?, 'Gym')"),
                {Office, Office});
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET ALWAYS_AVAILABLE = 'Y' WHERE ID = 2"));
    auto *form = Open(2);
    ASSERT_TRUE(form);
    // always available: the times stay as they are, web booking can change
    bool accept = true;
    // The handler is called directly with a column and a row. The flag starts as the opposite of
    // the expected answer in both calls, true for column 2 and false for column 4, so a handler
    // that left it alone would fail.
    form->grdSchedules->OnBeforeEdit(nullptr, 2, 0, accept);
    EXPECT_FALSE(accept);
    accept = false;
    form->grdSchedules->OnBeforeEdit(nullptr, 4, 0, accept);
    EXPECT_TRUE(accept);
    EXPECT_TRUE(form->edtDescription->isVisibleTo(form));
    EXPECT_FALSE(form->cbxProviders->isVisibleTo(form));
    EXPECT_FALSE(form->edtLeadTime->isVisibleTo(form));
    EXPECT_EQ(form->actShowAll->Caption(), QStringLiteral("Show all rooms"));
    QString option;
    int image = -1;
    // The first argument selects the request. With 0 the open record comes back as name=ID, with 1
    // the text lists the records to choose from, and with 3 the text passed in names the record to
    // open.
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, QStringLiteral("Pool=2"));
    // Emptied so that the entry found below comes from this call and not from the one before.
    option.clear();
    form->ModuleOptions(1, option, image);
    EXPECT_TRUE(option.contains(QStringLiteral("Gym=4"))) << option.toStdString();
    option = QStringLiteral("Gym=4");
    // Choosing "Gym=4" switches the same form to record 4, with no new module being opened.
    form->ModuleOptions(3, option, image);
    EXPECT_EQ(form->ResourceID(), 4);

    // Starts a new record in the open form. The ID falls back to -1, the description is emptied,
    // the occupancy starts at 1 and a full week of rows is offered, as when the screen is opened
    // with -1.
    form->NewResource();
    EXPECT_EQ(form->ResourceID(), -1);
    EXPECT_TRUE(form->edtDescription->AsValue().isEmpty());
    EXPECT_EQ(form->edtMaxOccupancy->AsValue(), QStringLiteral("1"));
    TDataSet *rows = form->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 7);
    // An unsaved record has no description to show, so the caption uses a text for its type
    // together with the -1.
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, QStringLiteral("New Room=-1"));
}
