// The appointment book against the development server's demo: the demo week
// shows, resource, week and location changes reload, and an appointment
// another sign-in adds reaches the book by the schedule push subject while
// the book keeps its cell.
#include "Calendar/OrbelCalendars.h"
#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Variants.h"

#include "ClientEndToEnd.h"
#include "EventLoopWait.h"
#include "ModalSteps.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "Editors/OrbelEdits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ScheduleEndToEnd : public TClientEndToEnd
{
protected:
    TKalmoraScheduleModuleForm *Book = nullptr;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        ASSERT_NO_FATAL_FAILURE(OpenBook());
    }

    void OpenBook()
    {
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
        TKCustomModule *module = Manager->ActiveModule();
        ASSERT_TRUE(module);
        Book = qobject_cast<TKalmoraScheduleModuleForm *>(module->Form());
        ASSERT_TRUE(Book);
        // Shown as the main window shows it: the book subscribes to the push
        // subject when its view shows.
        Book->show();
        QApplication::setActiveWindow(Book->window());
        QCoreApplication::processEvents();
    }

    int Columns() const { return Book->grdSchedules->Columns()->Count() - 1; }

    // A second workstation signed in at the first office, its messaging on.
    void SignInOther(TKalmoraAppTransportClient &AOther, int &ASession)
    {
        AOther.SetHeartbeatInterval(60);
        AOther.Start(QStringLiteral("localhost"), Server.Port());
        const QJsonObject login =
            QJsonDocument::fromJson(AOther.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).toUtf8()).object();
        ASession = login.value(QStringLiteral("sessionid")).toInt();
        ASSERT_GT(ASession, 0);
        AOther.StartMessaging(QStringLiteral("localhost"), Server.Port() + 1);
        ASSERT_TRUE(WaitFor([&] { return AOther.MessagingActive(); }));
    }
};

// The front desk's book: the book, its appointments and the daily notes.
class FrontDeskBook : public ScheduleEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int desk = Server.AddUser(QStringLiteral("frontdesk"), QStringLiteral("Fr0nt#2026"), QStringLiteral("Flo Desk"), 1);
        for (const int right : {10030, 21010, 21011})
            Server.SetPrivilege(desk, 1, right, 0x8000 | 1 | 2 | 4);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("frontdesk"), QStringLiteral("Fr0nt#2026"), 1));
        ASSERT_NO_FATAL_FAILURE(OpenBook());
    }
};

TEST_F(ScheduleEndToEnd, DemoWeekShowsAndSelectorsReload)
{
    // the first office, open Monday to Sunday
    EXPECT_GE(Book->cbxLocations->Items()->Count(), 2); // the two offices (and all locations)
    EXPECT_EQ(Book->cbxLocations->GetAsValue(), QStringLiteral("1"));
    EXPECT_EQ(Book->StartTime(), 480);
    EXPECT_EQ(Book->EndTime(), 1020);
    EXPECT_GE(Book->grdSchedules->RowCount(), 37);
    // all providers: three of them on Monday and Wednesday, two on the other
    // days (Ben works part time)
    EXPECT_EQ(Columns(), 2 * 3 + 5 * 2);
    EXPECT_GT(Book->AppointmentCount(), 10);
    // every box has its text: the client's name where the booking has none
    for (int c = 1; c <= Columns(); ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount(); ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r)) {
                EXPECT_FALSE(a->Description.isEmpty()) << a->ID;
            }

    // one resource: its week
    Book->BeginUpdate();
    Book->cbxResources->SetItemIndex(1);
    Book->EndUpdate();
    Book->ResourceChange();
    EXPECT_EQ(Columns(), 7); // Monday to Sunday
    EXPECT_GT(Book->AppointmentCount(), 0);

    // the next week has no appointments yet
    Book->NextWeek(7);
    EXPECT_EQ(Columns(), 7);
    EXPECT_EQ(Book->AppointmentCount(), 0);
    Book->NextWeek(-7);
    EXPECT_GT(Book->AppointmentCount(), 0);

    // the second office
    Book->BeginUpdate();
    Book->cbxLocations->SetAsValue(QStringLiteral("2"));
    Book->EndUpdate();
    Book->LocationChange();
    EXPECT_EQ(Book->ScheduleModule()->FLocationID, 2);
    EXPECT_EQ(Columns(), 5);
    EXPECT_EQ(Book->AppointmentCount(), 5);
}

TEST_F(ScheduleEndToEnd, AnotherSignInsBookingReachesTheBook)
{
    const int before = Book->AppointmentCount();
    // Small enough to scroll both ways.
    Book->resize(600, 400);
    QCoreApplication::processEvents();
    Book->grdSchedules->SetCurrentColumn(2);
    Book->grdSchedules->SetCurrentRow(3);
    ASSERT_TRUE(Book->grdSchedules->VertScrollBar()->Visible());
    ASSERT_TRUE(Book->grdSchedules->HorzScrollBar()->Visible());
    Book->grdSchedules->VertScrollBar()->SetPosition(40);
    Book->grdSchedules->HorzScrollBar()->SetPosition(30);
    const int vert = Book->grdSchedules->VertScrollBar()->Position();
    const int horz = Book->grdSchedules->HorzScrollBar()->Position();
    ASSERT_GT(vert, 0);
    ASSERT_GT(horz, 0);

    // The other sign-in books on the server, then tells the location's books.
    TKalmoraAppTransportClient other;
    other.SetHeartbeatInterval(60);
    other.Start(QStringLiteral("localhost"), Server.Port());
    const QJsonObject login =
        QJsonDocument::fromJson(other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).toUtf8()).object();
    const int session = login.value(QStringLiteral("sessionid")).toInt();
    ASSERT_GT(session, 0);
    other.StartMessaging(QStringLiteral("localhost"), Server.Port() + 1);
    ASSERT_TRUE(WaitFor([&] { return other.MessagingActive(); }));
    // Read before the reload, which renews the columns' schedules.
    const TKalmoraResourceSchedule *rs = Book->ScheduleOf(1);
    ASSERT_TRUE(rs);
    const QVariantList where{rs->ResourceID, rs->ScheduleDate.toString(Qt::ISODate)};
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, "
                               "DURATION, STATUS, DESCRIPTION) VALUES (1, ?, ?, 960, 30, 'B', 'Team huddle')"),
                where);
    other.SendMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), {1, session});
    ASSERT_TRUE(WaitFor([&] { return Book->AppointmentCount() == before + 1; }));
    EXPECT_EQ(Book->grdSchedules->CurrentColumn(), 2);
    EXPECT_EQ(Book->grdSchedules->CurrentRow(), 3);
    EXPECT_EQ(Book->grdSchedules->VertScrollBar()->Position(), vert);
    EXPECT_EQ(Book->grdSchedules->HorzScrollBar()->Position(), horz);

    // The book's own sign-in is ignored.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, "
                               "DURATION, STATUS, DESCRIPTION) VALUES (1, ?, ?, 990, 30, 'B', 'Quiet hour')"),
                where);
    other.SendMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), {1, Res->User()->SessionID()});
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Book->AppointmentCount(), before + 1);
    other.Logout();
}

// The front desk chooses "Add Daily Scheduling Note" from the grid's menu on
// a day's column; while the note's dialog is open another workstation books
// into the office and tells the books. The book does not reload under the
// dialog: the note is stored on the day and office chosen, and the booking
// shows once the dialog has closed.
TEST_F(FrontDeskBook, ADailyNoteIsStoredOnTheDayChosenWhileAPushWaitsForItsDialog)
{
    TKalmoraAppTransportClient other;
    int session = 0;
    ASSERT_NO_FATAL_FAILURE(SignInOther(other, session));
    const int column = 3;
    Book->grdSchedules->SetCurrentColumn(column);
    Book->grdSchedules->SetCurrentRow(3);
    const TKalmoraResourceSchedule *rs = Book->ScheduleOf(column);
    ASSERT_TRUE(rs);
    ASSERT_LE(rs->SchedulingNoteID, 0) << "a day without a note";
    const QDate day = rs->ScheduleDate;
    const QVariantList where{rs->ResourceID, day.toString(Qt::ISODate)};
    const int before = Book->AppointmentCount();
    int whileOpen = -1;
    WhenShown<TKalmoraAppointmentNotesDialogForm>([&](TKalmoraAppointmentNotesDialogForm *d) {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, "
                                   "DURATION, STATUS, DESCRIPTION) VALUES (1, ?, ?, 960, 30, 'B', 'Team huddle')"),
                    where);
        other.SendMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), {1, session});
        // Time for the push to arrive and for anything queued to run.
        WaitFor([] { return false; }, 800);
        whileOpen = Book->AppointmentCount();
        d->memNotes->SetAsValue(QStringLiteral("Fire drill at noon"));
        d->btnOK->click();
    });
    QAction *note = Book->Action(QStringLiteral("actAddEditSchedulingNote"));
    ASSERT_TRUE(note);
    Book->popGridMenu->popup(Book->grdSchedules->mapToGlobal(QPoint(60, 60)));
    ASSERT_TRUE(WaitFor([&] { return Book->popGridMenu->isVisible(); }));
    ASSERT_EQ(note->text(), QStringLiteral("Add Daily Scheduling Note"));
    Book->popGridMenu->setActiveAction(note);
    QTest::keyClick(Book->popGridMenu, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return whileOpen >= 0; }));
    EXPECT_EQ(whileOpen, before) << "nothing reloads under the dialog";
    EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT SUBSTR(NOTE_DATE, 1, 10) || '|' || LOCATION_ID FROM "
                                                    "SCHEDULING_NOTE WHERE NOTES = 'Fire drill at noon' AND "
                                                    "COALESCE(DELETED, 'N') <> 'Y'"))),
              day.toString(Qt::ISODate) + QStringLiteral("|1"));
    EXPECT_TRUE(WaitFor([&] { return Book->AppointmentCount() == before + 1; })) << "the booking shows after the dialog";
    other.Logout();
}

} // namespace
