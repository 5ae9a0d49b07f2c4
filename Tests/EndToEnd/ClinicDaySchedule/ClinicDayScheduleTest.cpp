// A clinic's working day in the appointment book, driven through the real
// main window with mouse and keys against the development server in-process:
// the week the book opens on, "Today appointments", opening an appointment
// with a double-click, arriving and leaving, the appointment detail and the
// invoicing key.
#include "Calendar/OrbelCalendars.h"
#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraServer.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraModuleMenus.h"
#include "SignInResources.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace ClinicDayScheduleTestLocal {

class ClinicDaySchedule : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TSignInResources> Res;
    std::unique_ptr<TKalmoraMainForm> W;
    TKalmoraScheduleModuleForm *Book = nullptr;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Res = std::make_unique<TSignInResources>();
        ASSERT_NO_FATAL_FAILURE(Res->Connect(Server.Port(), QStringLiteral("203.0.113.5"), QStringLiteral("Test")));
        ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
        W = std::make_unique<TKalmoraMainForm>();
        W->resize(1400, 900);
        W->show();
        W->ModuleMgr->Start();
        QApplication::setActiveWindow(W.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        W.reset();
        if (Res) {
            EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
            Res->SignOut();
        }
        Res.reset();
        Server.Stop();
    }

    // Opens the book as its menu item does.
    void OpenBook()
    {
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(TKalmoraScheduleModule::ModuleName());
        ASSERT_TRUE(item);
        item->trigger();
        QApplication::processEvents();
        TKCustomModule *module = W->ModuleMgr->ActiveModule();
        ASSERT_TRUE(module);
        Book = qobject_cast<TKalmoraScheduleModuleForm *>(module->Form());
        ASSERT_TRUE(Book);
    }

    // Runs a book action as its tool bar button or menu item does.
    void PressAction(const char *AName)
    {
        TCustomAction *a = Book->Action(QString::fromLatin1(AName));
        ASSERT_TRUE(a) << AName;
        a->Update();
        ASSERT_TRUE(a->isEnabled()) << AName;
        a->trigger();
        QApplication::processEvents();
    }

    // The first cell of a booked (not blocked) appointment of a client, clicked
    // as a user clicks it; its column, row and appointment ID.
    struct TCell
    {
        int Col = -1, Row = -1, ID = 0;
    };
    TCell ClickAppointment()
    {
        TKGrid *grid = Book->grdSchedules;
        for (int c = 1; c < grid->Columns()->Count(); ++c)
            for (int r = 0; r < grid->RowCount(); ++r)
                if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r); a && !a->IsBlock() && a->ClientID > 0) {
                    grid->ScrollToColumn(grid->Columns()->GetItem(c));
                    grid->ScrollToRow(r);
                    QApplication::processEvents();
                    const QRect cell = grid->GetCellRect(c, r);
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    QApplication::processEvents();
                    return {c, r, a->ID};
                }
        return {};
    }
};

TEST_F(ClinicDaySchedule, TheBookOpensOnTodaysWeek)
{
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    const QDate today = QDate::currentDate();
    // The practice's week starts on Sunday (1).
    EXPECT_EQ(Book->edtWeekCalendar->FirstDateOfWeek(), today.addDays(-(today.dayOfWeek() % 7)));
    EXPECT_EQ(Book->edtWeekCalendar->LastDateOfWeek(), Book->edtWeekCalendar->FirstDateOfWeek().addDays(6));

    // A week later, then back with "Today appointments".
    PressAction("actNextWeek");
    EXPECT_GT(Book->edtWeekCalendar->FirstDateOfWeek(), today);
    PressAction("actToday");
    EXPECT_LE(Book->edtWeekCalendar->FirstDateOfWeek(), today);
    EXPECT_GE(Book->edtWeekCalendar->LastDateOfWeek(), today);
    EXPECT_EQ(Book->ScheduleModule()->CurrentDate(), today);
}

TEST_F(ClinicDaySchedule, DetailKeyAndInvoicingKeyOnAnAppointment)
{
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    const TCell cell = ClickAppointment();
    ASSERT_GT(cell.ID, 0);
    // The hot-key line the main window shows for the book.
    EXPECT_TRUE(W->HotKeys->text().contains(QStringLiteral("<b>F4</b> [Appointment Detail]")))
        << W->HotKeys->text().toStdString();
    EXPECT_FALSE(W->HotKeys->text().contains(QStringLiteral("<b>F5</b>"))) << "F5 belongs to Activity by service";

    // F4: the appointment's detail balloon, read from the server.
    QTest::keyClick(Book->grdSchedules, Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_TRUE(Book->LastDetailText.contains(QStringLiteral("Check-in time"))) << Book->LastDetailText.toStdString();

    // F11: the book's own invoicing runs (the demo client has nothing to
    // invoice), not an ambiguous key that does nothing.
    W->ModuleMenus->UpdateActions();
    QTest::keyClick(Book->grdSchedules, Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_EQ(Res->Shown, QStringList({QStringLiteral("Validating...|Nothing to invoice!")}));
    Res->Shown.clear();
}

} // namespace ClinicDayScheduleTestLocal
