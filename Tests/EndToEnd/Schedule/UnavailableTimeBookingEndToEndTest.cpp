// The front desk books outside a provider's hours where the practice allows
// it: in quick mode on a slot before or after the column's hours the book
// asks "Are you sure you want to book an appointment at an unavailable
// time?", and on Yes the appointment is in the database.
#include "Catalogue/KalmoraServices.h"
#include "Core/KalmoraServer.h"
#include "Grid/OrbelGrid.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"
#include "EventLoopWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace UnavailableTimeBookingEndToEndLocal {

class UnavailableTimeBookingEndToEnd : public TClientEndToEnd
{
protected:
    QStringList Questions;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The practice allows it, as the book's settings dialog stores it;
        // the providers start two hours later and stop two hours earlier
        // than the book's day.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SCHEDULE_BOOK_UNAVAILABLETIMES = 'Y'"));
        Server.Exec(QStringLiteral("UPDATE RESOURCE_SCHEDULE SET START_TIME = START_TIME + 120, END_TIME = END_TIME - 120"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("maria"), QStringLiteral("Maria#2026"), 1, true));
        // the practice's settings, as the main window reads them after sign-in
        Res->LoadSettings();
        const auto answer = Res->TaskDialogRunner;
        Res->TaskDialogRunner = [this, answer](TKTaskDialog &d) {
            if (d.Title() == QLatin1String("Confirmation")) {
                Questions << d.Content().trimmed();
                if (d.CustomButtons()->Count() > 0)
                    return TaskDialogFirstButtonID;
            }
            return answer(d);
        };
    }
};

} // namespace UnavailableTimeBookingEndToEndLocal

using namespace UnavailableTimeBookingEndToEndLocal;

TEST_F(UnavailableTimeBookingEndToEnd, TheFrontDeskBooksAnUnavailableTimeInQuickModeAfterSayingYes)
{
    ASSERT_TRUE(Res->GlobalSettings()->AllowBookUnavailableTimes());
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName(),
                        {QStringLiteral("ClientID"), QStringLiteral("LocationID"), QStringLiteral("IncidentID")},
                        {101, 1, 301});
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(book);
    book->resize(1600, 2600);
    book->show();
    QApplication::setActiveWindow(book->window());
    QCoreApplication::processEvents();
    book->ScheduleModule()->FResourceType = QStringLiteral("P");
    ASSERT_TRUE(WaitFor([&] { return book->IncidentSelectorValue() == 301; })) << book->IncidentSelectorValue();
    // a free slot of a provider column outside its hours
    int column = -1, row = -1;
    const TKalmoraResourceSchedule *schedule = nullptr;
    for (int c = 1; c < book->grdSchedules->Columns()->Count() && column < 0; ++c) {
        const TKalmoraResourceSchedule *rs = book->ScheduleOf(c);
        if (!rs || book->ResourceTypeOf(rs->ResourceID) != 0)
            continue;
        for (int r = 0; r < book->grdSchedules->RowCount() && column < 0; ++r) {
            const TKalmoraTimeSlot *slot = book->SlotOf(r);
            if (slot && !book->IsSubRow(r) && (slot->Time < rs->StartTime || slot->Time >= rs->EndTime) &&
                slot->Time + 60 <= 1440 && !book->AppointmentAt(c, r) && !book->AppointmentAt(c, r + 1)) {
                column = c;
                row = r;
                schedule = rs;
            }
        }
    }
    ASSERT_GT(column, 0) << "no slot outside a provider's hours";
    const int resource = schedule->ResourceID;
    const int minute = book->SlotOf(row)->Time;
    const QDate day = schedule->ScheduleDate;
    book->grdSchedules->SetCurrentColumn(column);
    book->grdSchedules->SetCurrentRow(row);
    TCustomAction *quick = book->Action(QStringLiteral("actQuickNewAppointment"));
    quick->Update();
    ASSERT_TRUE(quick->Enabled());
    quick->Execute();
    EXPECT_TRUE(Questions.contains(QStringLiteral("Are you sure you want to book an appointment at an unavailable time?")))
        << Questions.join(u'\n').toStdString();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = 101 AND RESOURCE_ID = ? "
                                           "AND APPOINTMENT_DATE = ? AND START_TIME = ? AND STATUS = 'P' AND "
                                           "COALESCE(DELETED, 'N') <> 'Y'"),
                            {resource, day.toString(Qt::ISODate), minute})
                  .toInt(),
              1);
}
