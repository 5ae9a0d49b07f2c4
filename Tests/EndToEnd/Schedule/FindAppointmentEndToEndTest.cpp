// The appointment finder against the development server's demo: opened from
// the book's "Find appointments" it lists the demo client's appointments,
// finds free demo times on its "Available Times" tab and books two checked
// ones into the book; a deleted demo appointment comes back with undelete.
#include "Calendar/OrbelCalendars.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraAvailableTimesPage.h"
#include "Schedule/KalmoraFindAppointmentDialogModule.h"
#include "Schedule/KalmoraNewScheduleDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "StringList.h"

#include "ClientEndToEnd.h"

#include <QCheckBox>
#include <QMap>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace FindAppointmentEndToEndTestLocal {

// Each test starts from a finished chain: signed in as admin, book opened, client set on the book,
// finder opened by the book's own action. Book and Finder therefore point at live forms before a
// test body runs, and a failed step in SetUp stops the test there.
class FindAppointmentEndToEnd : public TClientEndToEnd
{
protected:
    // Book and Finder are borrowed from the Manager's modules; the fixture never deletes them.
    TKalmoraScheduleModuleForm *Book = nullptr;
    TKalmoraFindAppointmentDialogModuleForm *Finder = nullptr;
    // The ID of the client with the most undeleted appointments at location 1. It is read from the
    // demo data, so the tests do not depend on a fixed ID.
    int Client = 0;

    void SetUp() override
    {
        // The database lives in memory, so what a test books or undeletes leaves nothing behind on
        // disk.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal assertion inside SignIn only returns from SignIn. This wrapper makes SetUp stop
        // as well, so the lines below do not run without a signed-in Manager.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
        ASSERT_TRUE(Manager->ActiveModule());
        Book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
        ASSERT_TRUE(Book);
        // COALESCE counts an empty DELETED as not deleted. Sorting by the count makes it likely
        // that the date range searched later holds some of the client's rows; the tests still
        // assert that it does.
        Client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE LOCATION_ID = 1 AND CLIENT_ID > 0 "
                                              "AND COALESCE(DELETED, 'N') <> 'Y' GROUP BY CLIENT_ID ORDER BY COUNT(*) "
                                              "DESC LIMIT 1"))
                     .toInt();
        ASSERT_GT(Client, 0);
        // The client has to be set before the action runs, because the finder takes him over from
        // the book: the first test expects the finder's client box to hold this ID.
        Book->ScheduleModule()->SetClientID(Client);
        TCustomAction *find = Book->Action(QStringLiteral("actFindAppointment"));
        ASSERT_TRUE(find);
        ASSERT_TRUE(find->Execute());
        // The action leaves the finder as the active module, so its form is fetched through the
        // Manager. The cast gives null when some other module is in front, and the assertion below
        // catches that.
        Finder = qobject_cast<TKalmoraFindAppointmentDialogModuleForm *>(Manager->ActiveModule()->Form());
        ASSERT_TRUE(Finder);
    }
    void TearDown() override
    {
        Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal, {});
        TClientEndToEnd::TearDown();
    }

    // Whether the book of the time's date shows the client's appointment at it.
    bool BookShows(const TKalmoraAvailableSchedule &ATime)
    {
        // The book is opened again with the wanted date as its parameter, so this also changes the
        // active module; a caller that needs the finder afterwards has to bring it back.
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName(), {QStringLiteral("CurrentDate")},
                            {QVariant(ATime.AvailableDate.startOfDay())});
        TKCustomModule *module = Manager->ActiveModule();
        auto *book = module ? qobject_cast<TKalmoraScheduleModuleForm *>(module->Form()) : nullptr;
        if (!book)
            return false;
        // Pending events run first, so the cells are read after the book has handled the date
        // change.
        QCoreApplication::processEvents();
        // The search starts at column 1 and passes over column 0. Client, start time and date must
        // all match, so another client's visit at the same hour does not count.
        for (int c = 1; c < book->grdSchedules->Columns()->Count(); ++c)
            for (int r = 0; r < book->grdSchedules->RowCount(); ++r)
                if (const TKalmoraAppointment *a = book->AppointmentAt(c, r);
                    a && a->ClientID == Client && a->StartTime == ATime.AvailableTime &&
                    a->StartDate == ATime.AvailableDate)
                    return true;
        return false;
    }

    // The demo's weeks around today, as the search's range.
    void LastAndNextWeeks()
    {
        // The range starts 14 days back and runs 5 weeks: -14 + 35 = 21, so it ends 21 days from
        // today. The tests' own SQL uses the same two dates with BETWEEN, which includes both
        // ends; change them together.
        Finder->edtStartingOn->SetAsDate(QDate::currentDate().addDays(-14));
        Finder->rbxWithIn->setChecked(true);
        Finder->edtWithIn->setText(QStringLiteral("5"));
        Finder->cbxWithInOptions->SetAsValue(QStringLiteral("W"));
    }
};

// A front desk of the first office with the finder and the booking right
// only, and a second desk (another sign-in) changing the same visit.
class FinderTwoDesksEndToEnd : public TClientEndToEnd
{
protected:
    // A second connection with its own sign-in, independent of the session the Manager's screens
    // use.
    TKalmoraAppTransportClient Other;
    TKalmoraFindAppointmentDialogModuleForm *Finder = nullptr;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // AddUser gives the new user's ID, which the rights below are stored under.
        const int desk =
            Server.AddUser(QStringLiteral("front"), QStringLiteral("Front#2026-pw!"), QStringLiteral("Fran Front"), 1);
        // Rights are held per user and office. Both are given at office 1 only, the office this
        // user signs in at.
        for (int right : {21070, 21010})
            Server.SetPrivilege(desk, 1, right, KALMORA_PERMISSION_ACCESS);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("front"), QStringLiteral("Front#2026-pw!"), 1, true));
        Manager->ShowModule(TKalmoraFindAppointmentDialogModule::ModuleName());
        ASSERT_TRUE(Manager->ActiveModule());
        Finder = qobject_cast<TKalmoraFindAppointmentDialogModuleForm *>(Manager->ActiveModule()->Form());
        ASSERT_TRUE(Finder);
        Other.SetHeartbeatInterval(60);
        // Both desks talk to the same server, found by its port, so a change made by one is stored
        // in the database the other reads.
        Other.Start(QStringLiteral("localhost"), Server.Port());
        ASSERT_FALSE(Other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());
    }
    void TearDown() override
    {
        // The second session ends before the base class takes its own things down.
        Other.Logout();
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {});
        TClientEndToEnd::TearDown();
    }
    QVariant Column(int AID, const char *AName)
    {
        // A placeholder can stand for a value but not for a column name, so the name is put into
        // the text and only the ID is bound. Pass literal column names only.
        return Server.Scalar(QStringLiteral("SELECT %1 FROM APPOINTMENT WHERE ID = ?").arg(QLatin1String(AName)), {AID});
    }
    // The other desk's edit of the stored visit with its own note and
    // confirmation; everything else as stored.
    int OtherDeskSets(int AID, const QString &ANote, bool AConfirmed)
    {
        // Every call runs its own query, so the values sent back are those stored at this moment,
        // not ones remembered from the finder's list.
        const auto stored = [&](const char *AName) { return Column(AID, AName); };
        // Turns a stored flag into a plain Y or N: an empty or null column is sent as N.
        const auto flag = [&](const char *AName) {
            return stored(AName).toString() == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
        };
        // The arguments go by position, so their order must stay that of UpdateAppointment. The
        // stored date is cut to its first ten characters before parsing: "2026-03-05T00:00:00"
        // gives 2026-03-05, which is then sent as the start of that day.
        return Other
            .CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateAppointment"),
                      {AID, stored("INCIDENT_ID"),
                       QDate::fromString(stored("APPOINTMENT_DATE").toString().left(10), Qt::ISODate).startOfDay(),
                       stored("START_TIME"), stored("DURATION"), stored("RESOURCE_ID"), stored("ROOM_RESOURCEID"),
                       stored("EQUIPMENT_RESOURCEID"), stored("COLOR_ID"), ANote,
                       AConfirmed ? QStringLiteral("Y") : QStringLiteral("N"), stored("FEE_ID"),
                       stored("TREATMENTLOCATION_ID"), flag("AT_HOME"), flag("TELEHEALTH"), QStringLiteral("N")})
            .toInt();
    }
};

} // namespace FindAppointmentEndToEndTestLocal

using namespace FindAppointmentEndToEndTestLocal;

// Checks that the book hands its client to the finder, then compares the finder's list with a
// count taken straight from the table.
TEST_F(FindAppointmentEndToEnd, TheBooksFindListsTheDemoClientsAppointments)
{
    EXPECT_TRUE(Finder->pcMain->isTabVisible(Finder->pcMain->indexOf(Finder->tshAppointments)));
    EXPECT_EQ(Finder->cbxClients->GetAsValue().toInt(), Client);
    LastAndNextWeeks();
    // The button's handler is called directly, so the search has no need of a visible window.
    Finder->btnSearchClick();
    // The expected number comes from the database and not from a constant, because the range moves
    // with today's date.
    const int expected =
        Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND LOCATION_ID = 1 AND "
                                     "COALESCE(DELETED, 'N') <> 'Y' AND APPOINTMENT_DATE BETWEEN ? AND ?"),
                      {Client, QDate::currentDate().addDays(-14).toString(Qt::ISODate),
                       QDate::currentDate().addDays(21).toString(Qt::ISODate)})
            .toInt();
    // Without this check an empty range would pass, as zero rows would equal zero appointments.
    ASSERT_GT(expected, 0);
    EXPECT_EQ(Finder->RowCount(), expected);
    for (int r = 0; r < Finder->RowCount(); ++r)
        EXPECT_EQ(Finder->RowValue(r, "LOCATION_ID").toInt(), 1);
    // A current row is set and the window shown before the picture is saved, so that the picture
    // shows a filled list with a selection.
    Finder->SetCurrentRow(0);
    Finder->show();
    QCoreApplication::processEvents();
    SaveShot(Finder, "45-find-appointments", QSize(1100, 700));
    // Shown collects the messages put up during the test. It has to be empty, and its text is
    // printed when it is not.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
}

// Takes one deleted appointment, finds its row in the list, undeletes it through the finder's
// action and checks both the row and the stored record.
TEST_F(FindAppointmentEndToEnd, ADeletedDemoAppointmentIsUndeleted)
{
    // The lowest matching ID makes the choice repeatable. A row whose STATUS is null does not
    // match either, since a comparison with null is not true in SQL.
    const int deleted = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT WHERE DELETED = 'Y' AND STATUS "
                                                     "<> 'B' AND LOCATION_ID = 1"))
                            .toInt();
    ASSERT_GT(deleted, 0);
    // The finder opened on the book's client, but the deleted appointment may belong to someone
    // else. The client is set to 0 and the change handler called by hand, so that the search is
    // not held to him.
    Finder->cbxClients->SetAsInteger(0);
    Finder->ClientOrResourceChange();
    LastAndNextWeeks();
    // Deleted appointments are listed only with this box ticked; the first test counts on them
    // being left out without it.
    Finder->chkIncludeDeletedAppointments->setChecked(true);
    Finder->btnSearchClick();
    int row = -1;
    // The row is found by ID because the list's order is not assumed. It stays -1 when the
    // appointment lies outside the searched weeks, and the assertion below then ends the test.
    for (int r = 0; r < Finder->RowCount(); ++r)
        if (Finder->RowValue(r, "ID").toInt() == deleted)
            row = r;
    ASSERT_GE(row, 0);
    Finder->SetCurrentRow(row);
    // The action works on the current row and must be enabled for a deleted one.
    ASSERT_TRUE(Finder->actUndeleteAppointment->isEnabled());
    // The earlier runner is copied into the lambda, so it can still answer every other dialog.
    // Reading it from Res inside the lambda would call the lambda itself without end.
    auto answer = Res->TaskDialogRunner;
    Res->TaskDialogRunner = [answer](TKTaskDialog &d) {
        return d.Title() == QLatin1String("Undelete Appointment") ? int(mrYes) : answer(d);
    };
    Finder->actUndeleteAppointmentExecute();
    // The list's own row has to change without a new search; the query below then shows that the
    // change reached the database too.
    EXPECT_EQ(Finder->RowValue(row, "DELETED").toString(), QStringLiteral("N"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM APPOINTMENT WHERE ID = ?"), {deleted}).toString(),
              QStringLiteral("N"));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
}

// What a new user does: from the book, find the client's appointments, then
// the free times of next week, book two of them and see them in the book.
TEST_F(FindAppointmentEndToEnd, FromTheBookAppointmentsAreListedFreeTimesFoundAndTwoBooked)
{
    LastAndNextWeeks();
    Finder->btnSearchClick();
    EXPECT_EQ(Finder->RowCount(),
              Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND LOCATION_ID = 1 AND "
                                           "COALESCE(DELETED, 'N') <> 'Y' AND APPOINTMENT_DATE BETWEEN ? AND ?"),
                            {Client, QDate::currentDate().addDays(-14).toString(Qt::ISODate),
                             QDate::currentDate().addDays(21).toString(Qt::ISODate)})
                  .toInt());
    // Guards the comparison above, which would also hold for an empty list.
    ASSERT_GT(Finder->RowCount(), 0);

    TKalmoraAvailableTimesPage *page = Finder->tsAvailableTimes;
    ASSERT_TRUE(Finder->pcMain->isTabVisible(Finder->pcMain->indexOf(page)));
    Finder->pcMain->setCurrentWidget(page);
    ASSERT_GE(page->lstResources->count(), 3); // the office's providers
    const QDate today = QDate::currentDate();
    // Qt numbers the days from Monday 1 to Sunday 7, so this is always the Monday of next week:
    // from Wednesday 8 - 3 = 5 days on, from Monday 7, from Sunday 1. The searched times are
    // therefore never in the past.
    const QDate monday = today.addDays(8 - today.dayOfWeek());
    page->edtAvailableStarting->setDate(monday);
    page->chkShowAllAvailableOnly->setChecked(false);
    page->edtDuration->setValue(30);
    page->btnSearchTimesClick();
    // Rows 0 and 2 are ticked further down, so the list needs at least three; more than ten shows
    // that the search found a real choice.
    ASSERT_GT(page->grdAvailableTimes->rowCount(), 10);
    ASSERT_TRUE(page->btnSchedule->isEnabled());
    Finder->show();
    QCoreApplication::processEvents();
    SaveShot(Finder, "48-find-available-times", QSize(1100, 700));

    // Two rows that are not neighbours are ticked, so a selection that merely took the first two
    // rows would show up in the checks below.
    page->SetRowChecked(0, true);
    page->SetRowChecked(2, true);
    // The times are copied by value before booking, so they stay usable below whatever the page
    // does with its selection while it books.
    std::vector<TKalmoraAvailableSchedule> booked;
    for (int i = 0; i < page->FScheduleSelection->Count(); ++i)
        booked.push_back(*static_cast<TKalmoraAvailableSchedule *>(page->FScheduleSelection->Objects(i)));
    ASSERT_EQ(booked.size(), 2u);
    int dialogs = 0;
    // Takes the place of showing the dialog modally, which would wait for a user. It types a note,
    // presses the dialog's own OK handler and hands back the result the dialog set, so the
    // dialog's own checks still run.
    Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal,
               std::function<TModalResult(TKalmoraNewScheduleDialogForm &)>([&dialogs](TKalmoraNewScheduleDialogForm &d) {
        ++dialogs;
        d.memApptNotes->setPlainText(QStringLiteral("Booked from the finder."));
        d.btnOKClick();
        return d.ModalResult();
    }));
    page->btnScheduleClick();
    // One dialog serves both ticked times.
    EXPECT_EQ(dialogs, 1);
    // No conflict may be reported for either time; the lines are printed if there are any.
    EXPECT_TRUE(page->LastConflictLines().isEmpty()) << page->LastConflictLines().join(u'|').toStdString();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();

    // Each time must give exactly one stored appointment. The ResourceID is accepted in two ways:
    // as the PROVIDER_ID of the booked column, or as the column's own ID when that column has no
    // provider.
    for (const TKalmoraAvailableSchedule &s : booked) {
        // Adds the start time to a failure message, which tells the two passes of the loop apart.
        SCOPED_TRACE(s.AvailableTime);
        // A provider's time books the column kept for that provider.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND APPOINTMENT_DATE = "
                                               "? AND START_TIME = ? AND RESOURCE_ID IN (SELECT ID FROM RESOURCE WHERE "
                                               "PROVIDER_ID = ? OR (COALESCE(PROVIDER_ID, 0) <= 0 AND ID = ?)) AND "
                                               "COALESCE(DELETED, 'N') <> 'Y'"),
                                {Client, s.AvailableDate.toString(Qt::ISODate), s.AvailableTime, s.ResourceID,
                                 s.ResourceID})
                      .toInt(),
                  1);
        EXPECT_TRUE(BookShows(s));
    }
}

// The book is suspended (no timer reload) while the finder starts, and
// resumed after it, which reloads it when something changed.
TEST_F(FindAppointmentEndToEnd, TheBookIsSuspendedWhileTheFinderStarts)
{
    // SetUp left the finder in front, so the book is brought back and its form fetched again
    // before the action is run a second time.
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(book);
    book->ScheduleModule()->SetClientID(Client);
    QStringList steps;
    book->OnViewSuspend = [&](QObject *, TKCustomModule *) { steps << QStringLiteral("suspend"); };
    // The form's own resume handler is kept and called from the recording one, so the book still
    // does its normal work on resume.
    const auto resume = book->OnViewResume;
    book->OnViewResume = [&](QObject *S, TKCustomModule *M) {
        steps << QStringLiteral("resume");
        if (resume)
            resume(S, M);
    };
    ASSERT_TRUE(book->Action(QStringLiteral("actFindAppointment"))->Execute());
    // Compares the whole list, so a second suspend, a missing resume or the wrong order all fail.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("suspend"), QStringLiteral("resume")}));
    EXPECT_FALSE(book->Module()->Suspended());
    EXPECT_TRUE(qobject_cast<TKalmoraFindAppointmentDialogModuleForm *>(Manager->ActiveModule()->Form()));
    // Both recording handlers refer to locals of this test while the form lives on until TearDown,
    // so they are taken off before the test returns.
    book->OnViewResume = resume;
    book->OnViewSuspend = nullptr;
}

namespace FindAppointmentEndToEndTestLocal {

// Which two offices of three the front desk holds the finder's right at
// (0 the demo's first, 1 its second, 2 a third one added), and the one of
// them he signs in at.
struct TTwoOffices
{
    // These are indexes into the fixture's Offices, not location IDs: {0, 2} means Offices[0] and
    // Offices[2].
    int Held[2];
    // Also an index into Offices. In all the cases below it is one of the two in Held.
    int SignInAt;
};

// A front-desk user holding the finder's right at two offices of three.
class FindAppointmentAtTwoOfThree : public TClientEndToEnd, public ::testing::WithParamInterface<TTwoOffices>
{
protected:
    // Location IDs. Only the first is known beforehand; SetUp fills in the other two before
    // anything uses them.
    int Offices[3] = {1, 0, 0};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // This has to be read before the annex is added, since afterwards the highest ID could be
        // the annex itself.
        Offices[1] = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
        Offices[2] = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        // The third office books one of the first office's clients too.
        Server.Exec(QStringLiteral(
                        "INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, START_TIME, "
                        "DURATION, STATUS, DELETED) SELECT ?, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, 1020, 30, "
                        "'P', 'N' FROM APPOINTMENT WHERE LOCATION_ID = 1 AND CLIENT_ID > 0 AND COALESCE(DELETED, "
                        "'N') <> 'Y' ORDER BY ID LIMIT 1"),
                    {Offices[2]});
        // The demo books only first-office clients at the second office: the
        // client of its first appointment becomes the second office's own.
        const int client = Server
                               .Scalar(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE LOCATION_ID = ? AND "
                                                      "CLIENT_ID > 0 ORDER BY ID LIMIT 1"),
                                       {Offices[1]})
                               .toInt();
        // Without a client at the second office the update below would change nothing, and the
        // test would no longer cover a client of that office.
        ASSERT_GT(client, 0);
        // Both tables hold the client's office. The test's SQL reads CLIENT first and falls back
        // to CONTACT, so the two are kept equal.
        for (const char *table : {"CONTACT", "CLIENT"})
            Server.Exec(QStringLiteral("UPDATE %1 SET LOCATION_ID = ? WHERE ID = ?").arg(QLatin1String(table)),
                        {Offices[1], client});
        const int user = Server.AddUser(QStringLiteral("frontdesk"), QStringLiteral("FrontDesk#2026"), QString(),
                                        Offices[GetParam().SignInAt]);
        // The rights are given at the two held offices only. The remaining one gets none, and that
        // is what the test relies on.
        for (int held : GetParam().Held)
            for (int right : {21070, 10030})
                Server.SetPrivilege(user, Offices[held], right, KALMORA_PERMISSION_ACCESS);
        ASSERT_NO_FATAL_FAILURE(
            SignIn(QStringLiteral("frontdesk"), QStringLiteral("FrontDesk#2026"), Offices[GetParam().SignInAt], true));
    }
};

} // namespace FindAppointmentEndToEndTestLocal

// "All Locations" lists the appointments of both offices where his finder
// right holds, as many as the rows of those offices in the range say, and
// none of the office he holds no right at, whichever two he holds; an
// appointment there of a client of the office without his right stays out,
// as the client does of every list he reads.
TEST_P(FindAppointmentAtTwoOfThree, AllLocationsListsTheAppointmentsOfHisOffices)
{
    Manager->ShowModule(TKalmoraFindAppointmentDialogModule::ModuleName());
    ASSERT_TRUE(Manager->ActiveModule());
    auto *finder = qobject_cast<TKalmoraFindAppointmentDialogModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(finder);
    // The value 0 stands for the "All Locations" line. The assertion below proves that the box
    // really has such an entry and took it.
    finder->cbxLocations->SetAsInteger(0);
    ASSERT_EQ(finder->cbxLocations->AsInteger(), 0) << "no \"All Locations\" entry";
    // as his choice of the line does
    finder->cbxLocations->OnListItemChange(finder->cbxLocations, finder->cbxLocations->AsText());
    finder->edtStartingOn->SetAsDate(QDate::currentDate().addDays(-14));
    finder->rbxWithIn->setChecked(true);
    finder->edtWithIn->setText(QStringLiteral("5"));
    finder->cbxWithInOptions->SetAsValue(QStringLiteral("W"));
    finder->btnSearchClick();
    // Turns the two indexes of the case into location IDs.
    const int first = Offices[GetParam().Held[0]], second = Offices[GetParam().Held[1]];
    // The left joins keep appointments that have no incident or no client. Rows with a discharged
    // incident drop out, and a client counts when he has no office or belongs to one of the two.
    // That is why both IDs are bound twice: once for the appointment's office and once for the
    // client's.
    const int expected =
        Server
            .Scalar(
                QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT A LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID "
                               "LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = A.CLIENT_ID "
                               "WHERE A.LOCATION_ID IN (?, ?) AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                               "A.APPOINTMENT_DATE BETWEEN ? AND ? AND COALESCE(I.DISCHARGE_DATE, '') = '' AND "
                               "(COALESCE(A.CLIENT_ID, 0) <= 0 OR COALESCE(CL.LOCATION_ID, C.LOCATION_ID, 0) <= 0 OR "
                               "COALESCE(CL.LOCATION_ID, C.LOCATION_ID) IN (?, ?))"),
                {first, second, QDate::currentDate().addDays(-14).toString(Qt::ISODate),
                 QDate::currentDate().addDays(21).toString(Qt::ISODate), first, second})
            .toInt();
    // Counts the listed rows per office, for the printed line and for the check that the third
    // office has none.
    QMap<int, int> byOffice;
    for (int r = 0; r < finder->RowCount(); ++r)
        ++byOffice[finder->RowValue(r, "LOCATION_ID").toInt()];
    QStringList offices;
    for (auto it = byOffice.begin(); it != byOffice.end(); ++it)
        offices << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    // Printed on success too, so the log of a run shows the numbers for each pair of offices.
    std::printf("All Locations at %d and %d: %d rows (by office %s), %d appointments at his offices; shown: %s\n",
                first, second, finder->RowCount(), qPrintable(offices.join(QStringLiteral(", "))), expected,
                qPrintable(Res->Shown.join(u' ')));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    ASSERT_GT(expected, 0);
    EXPECT_EQ(finder->RowCount(), expected);
    // QMap's value gives 0 for an office with no rows, which is the result wanted here.
    for (int office : Offices)
        if (office != first && office != second)
            EXPECT_EQ(byOffice.value(office), 0);
    // and his resource list offers the columns of those offices alone
    for (int i = 0; i < finder->cbxResources->Items()->Count(); ++i) {
        // Entries with a value of 0 or less name no row in RESOURCE and are passed over.
        const int resource = finder->cbxResources->Items()->ValueFromIndex(i).toInt();
        if (resource > 0)
            EXPECT_THAT(
                Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {resource}).toInt(),
                ::testing::AnyOf(first, second))
                << finder->cbxResources->Items()->Strings(i).toStdString();
    }
}

// All three pairs of offices appear. {0, 1} and {1, 2} run twice with a different sign-in office,
// which shows that the list follows the rights held and not the office signed in at.
INSTANTIATE_TEST_SUITE_P(EachPairOfOffices, FindAppointmentAtTwoOfThree,
                         ::testing::Values(TTwoOffices{{0, 2}, 0}, TTwoOffices{{0, 1}, 0}, TTwoOffices{{0, 1}, 1},
                                           TTwoOffices{{1, 2}, 1}, TTwoOffices{{1, 2}, 2}));

// Desk A edits a visit from the finder and picks only a colour while desk B
// writes a note and confirms the visit: A's OK keeps B's note and
// confirmation with A's colour, as an edit from the book does.
TEST_F(FinderTwoDesksEndToEnd, AFinderEditKeepsTheNoteAndConfirmationAnotherDeskStoredWhileItWasOpen)
{
    Finder->edtStartingOn->SetAsDate(QDate::currentDate().addDays(-14));
    Finder->rbxWithIn->setChecked(true);
    Finder->edtWithIn->setText(QStringLiteral("5"));
    Finder->cbxWithInOptions->SetAsValue(QStringLiteral("W"));
    Finder->btnSearchClick();
    int id = 0, row = -1;
    // Stops at the first visit that fits. It must start without a note and unconfirmed, or the
    // other desk's note and confirmation could not be told from what was stored already.
    for (int r = 0; r < Finder->RowCount() && !id; ++r) {
        const int found = Finder->RowValue(r, "ID").toInt();
        if (Server
                .Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE ID = ? AND STATUS = 'P' AND "
                                       "INCIDENT_ID > 0 AND COALESCE(CONFIRMED, 'N') <> 'Y' AND COALESCE(NOTES, '') = ''"),
                        {found})
                .toInt()
            == 1) {
            id = found;
            row = r;
        }
    }
    ASSERT_GT(id, 0) << "no unconfirmed pending demo visit without a note in the finder's list";
    // Picks a colour that differs from the stored one, with an empty colour counted as 0, so that
    // finding it afterwards proves desk A's edit was saved.
    const int colour = Server
                           .Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT_COLOR WHERE ID <> COALESCE((SELECT "
                                                  "COLOR_ID FROM APPOINTMENT WHERE ID = ?), 0)"),
                                   {id})
                           .toInt();
    ASSERT_GT(colour, 0);
    // Read before the edit, to show at the end that a field neither desk touched has kept its
    // value.
    const int fee = Column(id, "FEE_ID").toInt();
    Finder->SetCurrentRow(row);
    int answered = 0;
    // The lambda runs while desk A's dialog is open. The other desk's update therefore lands after
    // the dialog was filled and before A's OK is saved, which is the overlap this test is about.
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                   d.cbxColors->SetAsInteger(colour);
                   answered = OtherDeskSets(id, QStringLiteral("Called: running late"), true);
                   return mrOk;
               }));
    Finder->actEditAppointmentExecute();
    // The other desk's update must have gone through, or the checks on the note and confirmation
    // would have nothing to prove.
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    EXPECT_EQ(Column(id, "COLOR_ID").toInt(), colour);
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Called: running late"));
    EXPECT_EQ(Column(id, "CONFIRMED").toString(), QStringLiteral("Y"));
    EXPECT_EQ(Column(id, "FEE_ID").toInt(), fee);
}
