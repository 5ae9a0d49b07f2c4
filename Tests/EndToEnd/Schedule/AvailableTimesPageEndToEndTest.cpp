// The free-time search against the development server's demo, as a new user
// meets it: "Available Times" finds next week's free slots of the first
// office's providers, "Schedule..." books two checked times for a demo
// client and the appointment book shows them; the demo treatment plan's
// weekly slots come pre-checked.
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Schedule/KalmoraAvailableTimesPage.h"
#include "Schedule/KalmoraNewScheduleDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "StringList.h"

#include "ClientEndToEnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace AvailableTimesPageEndToEndLocal {

// Fixture that holds a free-time page of its own against a server started afresh for each test. A
// test hands the page a context through Setup, adjusts the search fields, calls the click handlers
// directly and then reads the page's grid and lists or the server's tables. The booking dialog is
// modal, so a test that books sets the dialog's seam first and answers from there.
class AvailableTimesPageEndToEnd : public TClientEndToEnd
{
protected:
    // Made after the sign-in and destroyed before the base teardown, so it does not outlive what
    // the base class takes down.
    std::unique_ptr<TKalmoraAvailableTimesPage> Page;

    void SetUp() override
    {
        // The in-memory database starts anew for each test, so appointments booked by one test are
        // not there for the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A failed sign-in ends SetUp here with Page still empty. The test body is then skipped
        // but TearDown runs, where resetting an empty pointer does nothing.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Page = std::make_unique<TKalmoraAvailableTimesPage>();
        Page->resize(1100, 680);
    }
    void TearDown() override
    {
        // The seam is not a member of the fixture, so a handler set by a test is emptied here
        // rather than left for the next one.
        Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal, {});
        Page.reset();
        TClientEndToEnd::TearDown();
    }
};

} // namespace AvailableTimesPageEndToEndLocal

using namespace AvailableTimesPageEndToEndLocal;

TEST_F(AvailableTimesPageEndToEnd, FreeDemoSlotsAreFoundAndTwoCheckedTimesAreBookedIntoTheBook)
{
    // MIN gives NULL when no client matches, which toInt turns into 0, so the assertion below
    // stops the test before it searches for nobody.
    const int client = Server.Scalar(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                                                    "I.CLIENT_ID WHERE C.CONTACT_TYPE = 'PT' AND I.SERVICELOCATION_ID = 1"))
                           .toInt();
    ASSERT_GT(client, 0);
    TKalmoraAvailableTimesContext context;
    context.ClientID = client;
    context.LocationID = 1;
    Page->Setup(context);
    ASSERT_GE(Page->lstResources->count(), 3); // the office's providers

    // Next week, each free time on its date.
    const QDate today = QDate::currentDate();
    // Lands on the Monday after today, never on today itself: from a Monday (1) it adds 7 days,
    // from a Wednesday (3) 5 and from a Sunday (7) 1.
    const QDate monday = today.addDays(8 - today.dayOfWeek());
    Page->edtAvailableStarting->setDate(monday);
    Page->chkShowAllAvailableOnly->setChecked(false);
    Page->edtDuration->setValue(30);
    Page->btnSearchTimesClick();
    ASSERT_GT(Page->grdAvailableTimes->rowCount(), 10);
    EXPECT_TRUE(Page->btnSchedule->isEnabled());
    EXPECT_GE(Page->FScheduleUniqueDates.size(), 5); // Monday to Friday
    SaveShot(Page.get(), "46-available-times");

    Page->SetRowChecked(0, true);
    Page->SetRowChecked(2, true);
    // Copied by value, because the checks after the booking still need the dates and times,
    // whatever has become of the page's selection by then.
    std::vector<TKalmoraAvailableSchedule> booked;
    for (int i = 0; i < Page->FScheduleSelection->Count(); ++i)
        booked.push_back(*static_cast<TKalmoraAvailableSchedule *>(Page->FScheduleSelection->Objects(i)));
    ASSERT_EQ(booked.size(), 2u);
    // Must be set before btnScheduleClick, which reaches the dialog through it. The handler acts
    // as the user and passes on the result the dialog itself arrived at, not a fixed OK.
    Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal,
               std::function<TModalResult(TKalmoraNewScheduleDialogForm &)>([](TKalmoraNewScheduleDialogForm &d) {
        SaveShot(&d, "47-new-appointments", QSize(640, 560));
        d.memApptNotes->setPlainText(QStringLiteral("Booked from the free times."));
        d.btnOKClick();
        return d.ModalResult();
    }));
    Page->btnScheduleClick();
    EXPECT_TRUE(Page->LastConflictLines().isEmpty()) << Page->LastConflictLines().join(u'|').toStdString();

    // Both are in the book of their date, for the client.
    for (const TKalmoraAvailableSchedule &s : booked) {
        SCOPED_TRACE(s.AvailableTime);
        // Exactly one row is expected, so a missing booking and a doubled one both fail. COALESCE
        // counts a row whose DELETED is NULL as live.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND APPOINTMENT_DATE = "
                                               "? AND START_TIME = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                {client, s.AvailableDate.toString(Qt::ISODate), s.AvailableTime})
                      .toInt(),
                  1);
        // Names and values are parallel lists. The book is opened again for each booked time,
        // since the two may fall on different dates.
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName(), {QStringLiteral("CurrentDate")},
                            {QVariant(s.AvailableDate.startOfDay())});
        TKCustomModule *module = Manager->ActiveModule();
        ASSERT_TRUE(module);
        auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(module->Form());
        ASSERT_TRUE(book);
        QCoreApplication::processEvents();
        bool shown = false;
        // Column 0 is left out of the search. Both loops test shown, so the first match ends them
        // and a later cell cannot set it back to false.
        for (int c = 1; c < book->grdSchedules->Columns()->Count() && !shown; ++c)
            for (int r = 0; r < book->grdSchedules->RowCount() && !shown; ++r)
                if (const TKalmoraAppointment *a = book->AppointmentAt(c, r))
                    shown = a->ClientID == client && a->StartTime == s.AvailableTime &&
                            a->StartDate == s.AvailableDate;
        EXPECT_TRUE(shown);
    }
}

TEST_F(AvailableTimesPageEndToEnd, TheDemoTreatmentPlanFindsItsWeeklySlotsPreChecked)
{
    const int slot = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM TREATMENTPLAN_DAY")).toInt();
    ASSERT_GT(slot, 0);
    TKalmoraAvailableTimesContext context;
    context.TreatmentPlanScheduleID = slot;
    context.LocationID = 1;
    // The context names a plan's slot instead of a client, and no search button is pressed in this
    // test: Setup alone has to fill the grid and check the rows.
    Page->Setup(context);
    ASSERT_GT(Page->grdAvailableTimes->rowCount(), 0);
    EXPECT_TRUE(Page->grdAvailableTimes->item(0, 1)->text().startsWith(QStringLiteral("Every ")));
    EXPECT_TRUE(Page->RowChecked(0));
    // As many selected entries as distinct dates, so a series checked only in part would fail.
    EXPECT_EQ(Page->FScheduleSelection->Count(), Page->FScheduleUniqueDates.size());
    EXPECT_FALSE(Page->btnBlock->isEnabled());
}

// A weekly search asked over two years finds the times free over the first
// year only (the longest a search walks); the series booked from it ends there.
TEST_F(AvailableTimesPageEndToEnd, AWeeklySeriesBookedFromATwoYearSearchEndsWhereTheSearchEnded)
{
    const int client = Server.Scalar(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                                                    "I.CLIENT_ID WHERE C.CONTACT_TYPE = 'PT' AND I.SERVICELOCATION_ID = 1"))
                           .toInt();
    ASSERT_GT(client, 0);
    TKalmoraAvailableTimesContext context;
    context.ClientID = client;
    context.LocationID = 1;
    Page->Setup(context);
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(8 - today.dayOfWeek());
    Page->edtAvailableStarting->setDate(monday);
    Page->rbxAvailableEnding->setChecked(true);
    // Lies beyond the longest search, so a series that ran to the date asked for would show in the
    // last date read below.
    Page->edtAvailableEnding->setDate(monday.addYears(2));
    Page->chkShowAllAvailableOnly->setChecked(true);
    Page->edtDuration->setValue(30);
    Page->btnSearchTimesClick();
    ASSERT_GT(Page->grdAvailableTimes->rowCount(), 0);
    Page->SetRowChecked(0, true);
    Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal,
               std::function<TModalResult(TKalmoraNewScheduleDialogForm &)>([](TKalmoraNewScheduleDialogForm &d) {
        d.btnOKClick();
        return d.ModalResult();
    }));
    Page->btnScheduleClick();
    EXPECT_TRUE(Page->LastConflictLines().isEmpty()) << Page->LastConflictLines().join(u'|').toStdString();

    // MAX covers the client's undeleted appointments altogether, so it gives the end of the new
    // series as long as none of the others lies later.
    const QVariant last = Server.Scalar(QStringLiteral("SELECT MAX(APPOINTMENT_DATE) FROM APPOINTMENT WHERE CLIENT_ID = ? "
                                                       "AND COALESCE(DELETED, 'N') <> 'Y'"),
                                        {client});
    // The first ten characters are the yyyy-MM-dd part, so a time stored after the date does not
    // spoil the parsing.
    const QDate lastDate = QDate::fromString(last.toString().left(10), Qt::ISODate);
    ASSERT_TRUE(lastDate.isValid()) << last.toString().toStdString();
    EXPECT_LE(lastDate, monday.addYears(1));
    // With the check above, this accepts the limit and the seven days before it, where a weekly
    // series must have its last date. If the year ends on a Tuesday, a Monday series stops one day
    // earlier and a Wednesday series six days earlier.
    EXPECT_GT(lastDate, monday.addYears(1).addDays(-8));
}
