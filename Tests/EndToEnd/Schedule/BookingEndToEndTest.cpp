// Booking against the development server's demo: "New appointment" on a free
// slot opens the editor, OK books and the book reloads once with the new
// appointment current (its own push is not a second reload); "Edit
// appointment" changes it; a booking another sign-in makes reaches the book
// through the push the booking handler publishes.
#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "Editors/OrbelSpinEdit.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"
#include "EventLoopWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace BookingEndToEndLocal {

// Fixture that opens the appointment book as a signed-in user on a freshly started server. Tests
// pick a free cell with FreeSlot, cause a booking through the editor or through a second
// connection, and then wait on the event loop until the book's load or appointment count moves.
// What the book shows is checked next to what the server's table holds. The editor is modal, so
// its seam has to be set before the action that opens it is executed.
class BookingEndToEnd : public TClientEndToEnd
{
protected:
    // Not owned here: it is the form of the active module, found again by each SetUp.
    TKalmoraScheduleModuleForm *Book = nullptr;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // The booking's "Continue"/Cancel questions are answered "Continue".
        TEndToEndResources *res = Res.get();
        // A copy of the runner in place so far. The new one holds this copy, because calling
        // through res->TaskDialogRunner would then call itself without end.
        const auto answer = res->TaskDialogRunner;
        res->TaskDialogRunner = [answer](TKTaskDialog &d) {
            // Only a confirmation with buttons of its own gets its first button. A dialog without
            // them, or with another title, still goes to the earlier runner.
            if (d.Title() == QLatin1String("Confirmation") && d.CustomButtons()->Count() > 0)
                return TaskDialogFirstButtonID;
            return answer(d);
        };
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
        TKCustomModule *module = Manager->ActiveModule();
        ASSERT_TRUE(module);
        Book = qobject_cast<TKalmoraScheduleModuleForm *>(module->Form());
        ASSERT_TRUE(Book);
        Book->show();
        QApplication::setActiveWindow(Book->window());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, and those are gone once it
        // returns, so the seam must not keep them.
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {});
        TClientEndToEnd::TearDown();
    }

    // A free half hour of a provider column inside its hours: column and row.
    std::pair<int, int> FreeSlot() const
    {
        // Goes column by column and returns the first cell that fits. Column 0 is skipped, as are
        // columns without a schedule or of a resource type other than 0.
        for (int c = 1; c < Book->grdSchedules->Columns()->Count(); ++c) {
            const TKalmoraResourceSchedule *rs = Book->ScheduleOf(c);
            if (!rs || Book->ResourceTypeOf(rs->ResourceID) != 0)
                continue;
            // Stops one row short of the end, because the row below is read too.
            for (int r = 0; r + 1 < Book->grdSchedules->RowCount(); ++r) {
                const TKalmoraTimeSlot *slot = Book->SlotOf(r);
                // The slot must begin at least 60 minutes after the column's start and end by its
                // close. With hours from 480 to 1020, slots from 540 to 990 qualify.
                if (!slot || Book->IsSubRow(r) || slot->Time < rs->StartTime + 60 || slot->Time + 30 > rs->EndTime)
                    continue;
                if (!Book->AppointmentAt(c, r) && !Book->AppointmentAt(c, r + 1))
                    return {c, r};
            }
        }
        // Tells that no cell fits. Callers assert a column above 0 before they use the pair.
        return {-1, -1};
    }
};

} // namespace BookingEndToEndLocal

using namespace BookingEndToEndLocal;

TEST_F(BookingEndToEnd, NewAppointmentBooksThroughTheEditorAndEditChangesIt)
{
    const auto [col, row] = FreeSlot();
    ASSERT_GT(col, 0);
    // This count, the resource and the minute are taken as plain numbers before the booking, so
    // the later checks do not depend on what the reload does to the book's objects.
    const int before = Book->AppointmentCount();
    const int resource = Book->ScheduleOf(col)->ResourceID;
    const int minute = Book->SlotOf(row)->Time;
    Book->grdSchedules->SetCurrentColumn(col);
    Book->grdSchedules->SetCurrentRow(row);
    QString hint;
    bool shown = false;
    QImage picture;
    bool bookEnabled = true;
    // Runs inside action->Execute() below. It returns a value, so no ASSERT can stand in it; what
    // it sees is stored in the locals above and checked once the action is over.
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
        shown = true;
        bookEnabled = Book->grdSchedules->isEnabled();
        d.show();
        QCoreApplication::processEvents();
        picture = d.grab().toImage();
        // the demo's first client, with her incident
        if (!d.cbxClients->ValueExists()) {
            // The client comes first and its change handler is called by hand, before the incident
            // list is looked at. Values the editor already filled in are left alone.
            d.cbxClients->SetItemIndex(0);
            d.cbxClientsListItemChange();
        }
        if (!d.cbxIncidents->ValueExists() && d.cbxIncidents->Items()->Count() > 0) {
            d.cbxIncidents->SetItemIndex(0);
            d.cbxIncidentsListItemChange();
        }
        if (!d.cbxColors->ValueExists() && d.cbxColors->Items()->Count() > 0)
            d.cbxColors->SetItemIndex(0);
        d.btnOKClick();
        // Read while the dialog still exists. An empty hint is taken below to mean that OK had no
        // complaint.
        hint = d.LastHint();
        return d.ModalResult();
    }));
    const int loads = Book->LoadCount();
    TCustomAction *action = Book->Action(QStringLiteral("actNewAppointment"));
    // Brings the enabled state up to date with the cell just selected before it is asserted.
    action->Update();
    ASSERT_TRUE(action->Enabled()) << Book->ScheduleModule()->FLocationID;
    action->Execute();
    // Without this, an editor that never opened would leave the checks below looking at initial
    // values. The message lists the dialogs shown instead.
    ASSERT_TRUE(shown) << Res->Shown.join('\n').toStdString();
    // the book is disabled while the editor is open, and enabled after it
    EXPECT_FALSE(bookEnabled);
    EXPECT_TRUE(Book->grdSchedules->isEnabled());
    // the editor as the user sees it: a sized form with more than one colour
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);
    EXPECT_GT(picture.height(), 200);
    if (const QString dir = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR"); !dir.isEmpty())
        picture.save(dir + QStringLiteral("/appointment-editor.png"));
    {
        // Samples every seventh pixel both ways and stops at the third colour. A form painted in
        // one colour gives a set of 1 and fails.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height() && colours.size() < 3; y += 7)
            for (int x = 0; x < picture.width() && colours.size() < 3; x += 7)
                colours.insert(picture.pixel(x, y));
        EXPECT_GE(colours.size(), 3);
    }
    ASSERT_TRUE(hint.isEmpty()) << hint.toStdString();
    // the book's own reload, posted once the action ends
    ASSERT_TRUE(WaitFor([&] { return Book->LoadCount() == loads + 1; }));
    EXPECT_EQ(Book->AppointmentCount(), before + 1);
    const int id = Book->ScheduleModule()->FApptID;
    ASSERT_GT(id, 0);
    // Joins both values into one text, so a single comparison covers column and time: resource 3
    // at minute 540 must read 3@540.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RESOURCE_ID || '@' || START_TIME FROM APPOINTMENT WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("%1@%2").arg(resource).arg(minute));
    // the server's push of this booking names this sign-in: no second reload
    WaitFor([] { return false; }, 300);
    // The wait above has a condition that never holds, so it runs for its full limit and gives a
    // late push the chance to cause a reload that would show here.
    EXPECT_EQ(Book->LoadCount(), loads + 1);

    // Edit appointment: 45 minutes
    Book->grdSchedules->SetCurrentColumn(col);
    Book->grdSchedules->SetCurrentRow(row);
    ASSERT_TRUE(Book->AppointmentAt(col, row));
    // The new booking must sit in the very cell that was selected, otherwise the edit below would
    // change some other appointment.
    ASSERT_EQ(Book->AppointmentAt(col, row)->ID, id);
    // Replaces the booking handler, which would otherwise run again for the edit.
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
        d.edtDuration->SetAsValue(QStringLiteral("45"));
        d.btnOKClick();
        hint = d.LastHint();
        return d.ModalResult();
    }));
    Book->Action(QStringLiteral("actEditAppointment"))->Execute();
    EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
    EXPECT_TRUE(WaitFor([&] { return Book->LoadCount() == loads + 2; }));
    // Read from the server's table, so the new duration must have been stored and not merely shown
    // in the book.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DURATION FROM APPOINTMENT WHERE ID = ?"), {id}).toInt(), 45);
}

TEST_F(BookingEndToEnd, AnotherSignInsBookingReachesTheBookByThePushOfTheHandler)
{
    const auto [col, row] = FreeSlot();
    ASSERT_GT(col, 0);
    const int before = Book->AppointmentCount();
    const TKalmoraResourceSchedule *rs = Book->ScheduleOf(col);
    // Starts at the free slot and lasts 15 minutes, so it stays within the free half hour. The
    // values taken from rs are copied here, before the book can reload.
    const QJsonObject request{{"incidentid", -1},
                              {"locationid", 1},
                              {"startdate", qint64(DateToDayNumber(rs->ScheduleDate))},
                              {"enddate", qint64(DateToDayNumber(rs->ScheduleDate))},
                              {"starttime", Book->SlotOf(row)->Time},
                              {"duration", 15},
                              {"presourceid", rs->ResourceID},
                              {"rresourceid", -1},
                              {"eresourceid", -1},
                              {"recurrencetype", "1"},
                              {"bookoption", "2"},
                              {"description", "Team huddle"}};
    // A connection and sign-in of its own, apart from the one the book uses, so the book cannot
    // take the push for its own booking.
    TKalmoraAppTransportClient other;
    other.SetHeartbeatInterval(60);
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());
    // The request travels as one JSON text argument and the reply is parsed the same way. A reply
    // that is not a JSON object gives an empty one, whose id reads as 0 and fails the next
    // assertion.
    const QJsonObject answer =
        QJsonDocument::fromJson(other.CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AddBlocking"),
                                               {QString::fromUtf8(QJsonDocument(request).toJson())})
                                    .toString()
                                    .toUtf8())
            .object();
    ASSERT_GT(answer.value("id").toInt(), 0);
    // The test never refreshes the book itself. The wait lets events run until the count has grown
    // by exactly one, and the second client stays signed in until then.
    ASSERT_TRUE(WaitFor([&] { return Book->AppointmentCount() == before + 1; }));
    other.Logout();
}
