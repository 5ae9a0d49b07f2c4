// A clinic's working day in the appointment book, driven through the real
// main window with mouse and keys against the development server in-process:
// the week the book opens on, "Today appointments", opening an appointment
// with a double-click, arriving and leaving, the appointment detail, the
// invoicing key, and a second program that sees the book's changes pushed.
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Grid/OrbelColumns.h"
#include "Calendar/OrbelCalendars.h"
#include "FormControls/OrbelBalloonHint.h"
#include "ListControls/OrbelComboBox.h"
#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "EventLoopWait.h"
#include "KalmoraAppTransportClient.h"
#include "Messages.h"
#include "Variants.h"
#include "Grid/OrbelGrid.h"
#include "Core/KalmoraServer.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraClientListModule.h"
#include "Grid/OrbelDBGrid.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "StringList.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Editors/OrbelEdits.h"
#include "ModalSteps.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraLoginDialog.h"
#include "ClinicDayMainWindow.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraModuleMenus.h"
#include "SignInResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace ClinicDayScheduleTestLocal {

class ClinicDaySchedule : public ClinicDayMainWindow::TMainWindowDay
{
protected:
    TKalmoraScheduleModuleForm *Book = nullptr;
    void BeforeEndDay() override { Book = nullptr; }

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

    // The first cell of a booked (not blocked) appointment of a client (of the
    // incident, or the one appointment, when given), clicked as a user clicks
    // it; its column, row and appointment ID.
    struct TCell
    {
        int Col = -1, Row = -1, ID = 0;
    };
    TCell ClickAppointment(bool ANotArrived = false, int AIncidentID = 0, int AID = 0)
    {
        TKGrid *grid = Book->grdSchedules;
        for (int c = 1; c < grid->Columns()->Count(); ++c)
            for (int r = 0; r < grid->RowCount(); ++r)
                if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r); a && !a->IsBlock() && a->ClientID > 0 &&
                    (!ANotArrived || (a->CheckInTime <= 0 && a->CheckOutTime <= 0)) &&
                    (AIncidentID <= 0 || a->IncidentID == AIncidentID) && (AID <= 0 || a->ID == AID)) {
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

// The practice's first day of the week (1 Sunday ... 7 Saturday) decides the
// week the book opens on; it always holds today, and "Today appointments"
// comes back to it from another week.
TEST_F(ClinicDaySchedule, TheBookOpensOnTheWeekThatHoldsToday)
{
    const QDate today = QDate::currentDate();
    for (int first = 1; first <= 7; ++first) {
        SCOPED_TRACE(first);
        Server.Exec(QStringLiteral("UPDATE KALMORA SET FIRSTDAYOFWEEK = ?"), {first});
        ASSERT_NO_FATAL_FAILURE(StartDay());
        ASSERT_NO_FATAL_FAILURE(OpenBook());
        const QDate start = today.addDays(-((today.dayOfWeek() % 7 + 1 - first + 7) % 7));
        EXPECT_EQ(Book->edtWeekCalendar->FirstDateOfWeek(), start);
        EXPECT_EQ(Book->edtWeekCalendar->LastDateOfWeek(), start.addDays(6));
        // Every day of that week shows: the demo's providers work them all.
        QSet<QDate> shown;
        for (int c = 1; c < Book->grdSchedules->Columns()->Count(); ++c)
            if (const TKalmoraResourceSchedule *rs = Book->ScheduleOf(c))
                shown << rs->ScheduleDate;
        for (QDate d = start; d <= start.addDays(6); d = d.addDays(1))
            EXPECT_TRUE(shown.contains(d)) << d.toString(Qt::ISODate).toStdString();

        PressAction("actNextWeek");
        EXPECT_EQ(Book->edtWeekCalendar->FirstDateOfWeek(), start.addDays(7));
        PressAction("actToday");
        EXPECT_EQ(Book->edtWeekCalendar->FirstDateOfWeek(), start);
        EXPECT_EQ(Book->ScheduleModule()->CurrentDate(), today);
        EndDay();
    }
}

// On a full-HD screen the book of the demo week shows Monday to Sunday side
// by side in the main window: every day has its columns, none falls below a
// readable width or past the grid's right edge, no day's caption is cut, and
// the current day's frame runs along the day's outer edges, not across its
// columns (where it covered a letter of the day's caption).
TEST_F(ClinicDaySchedule, TheDemoWeekShowsMondayToSundayOnAFullHDScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    W->resize(1920, 1080);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    QApplication::processEvents();
    TKGrid *grid = Book->grdSchedules;
    TKColumns *columns = grid->Columns();
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    EXPECT_EQ(Book->edtWeekCalendar->FirstDateOfWeek(), monday);

    QList<QDate> days, week; // the days of the columns, in order, each once
    for (int d = 0; d < 7; ++d)
        week << monday.addDays(d);
    const int right = grid->GetBodyRect().right();
    for (int c = 1; c < columns->Count(); ++c) {
        const TKalmoraResourceSchedule *rs = Book->ScheduleOf(c);
        ASSERT_TRUE(rs);
        TKCustomColumn *col = columns->GetItem(c);
        if (days.isEmpty() || days.last() != rs->ScheduleDate) {
            days << rs->ScheduleDate;
            // the day's caption, bold as on the current day, fits its group
            QRect group = col->GetMemberRect(kckHeader);
            bool focused = false;
            ASSERT_TRUE(col->GetGroupHeaderRect(group, focused));
            QFont font = col->Header()->GroupTitleFont();
            font.setBold(true);
            EXPECT_LT(QFontMetrics(font).horizontalAdvance(col->Header()->GroupTitle()), group.width())
                << col->Header()->GroupTitle().toStdString();
        }
        EXPECT_GE(col->Width(), 96) << c;
        EXPECT_LE(col->GetMemberRect(kckHeader).right(), right) << c;
    }
    EXPECT_EQ(days, week);
    EXPECT_TRUE(columns->GetItem(1)->Header()->GroupTitle().startsWith(QStringLiteral("Monday")));
    EXPECT_TRUE(columns->GetItem(columns->Count() - 1)->Header()->GroupTitle().startsWith(QStringLiteral("Sunday")));
    EXPECT_FALSE(grid->HorzScrollBar()->Visible());

    // The frame's colour lies on the current day's right edge and on none of
    // the inner edges between its columns (empty cells of a few rows).
    ASSERT_EQ(Book->ScheduleModule()->CurrentDate(), today);
    const int first = Book->FirstColumnOfDay(int(DateToDayNumber(today)), 0);
    const int last = Book->LastColumnOfDay(0, first);
    ASSERT_GT(first, 0);
    // The current-time line, drawn over the frame, would cross the rows read
    // below for a few minutes a day: the book's clock stands before its day.
    ASSERT_GT(Book->StartTime(), 0);
    Book->NowMinutes = [] { return 0; };
    const QImage look = grid->viewport()->grab().toImage();
    const QRgb frame = qRgb(0x5E, 0x81, 0xAC);
    int checked = 0;
    for (int r = 1; r < 8; ++r) {
        if (r == grid->CurrentRow() || Book->IsSubRow(r))
            continue;
        const int y = grid->GetCellRect(first, r).center().y();
        EXPECT_EQ(look.pixel(grid->GetCellRect(last, r).right() - 1, y), frame) << r;
        for (int c = first + 1; c <= last; ++c)
            if (!Book->AppointmentAt(c - 1, r) && !Book->AppointmentAt(c, r)) {
                EXPECT_NE(look.pixel(grid->GetCellRect(c, r).left() + 1, y), frame) << c << " " << r;
                ++checked;
            }
    }
    if (last > first) {
        EXPECT_GT(checked, 0);
    }
}

// On a laptop screen the week scrolls sideways, and the book opens with the
// current cell in view, scrolled no further than that needs. The first load
// runs before the book has its size in the main window and scrolled into a
// viewport a few columns wide, which left the week's first day out of sight.
TEST_F(ClinicDaySchedule, OnALaptopScreenTheBookOpensScrolledNoFurtherThanToday)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    W->resize(1366, 768);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    QApplication::processEvents();
    TKGrid *grid = Book->grdSchedules;
    ASSERT_TRUE(grid->HorzScrollBar()->Visible()) << "the week's readable columns do not fit";
    const int col = grid->CurrentColumn();
    ASSERT_EQ(col, Book->FirstColumnOfDay(int(DateToDayNumber(QDate::currentDate())), 0));
    const QRect area = grid->GetScrollRect();
    const QRect header = grid->Columns()->GetItem(col)->GetMemberRect(kckHeader);
    EXPECT_GE(header.left(), area.left());
    EXPECT_LE(header.right(), area.right());
    // not scrolled at all, or just so far that the column ends at the right edge
    const int position = grid->HorzScrollBar()->Position();
    EXPECT_TRUE(position == 0 || header.right() >= area.right() - 1) << position << " " << header.right();
    EXPECT_LE(grid->FirstRow(), grid->CurrentRow());
    if (grid->CurrentRow() == 0) {
        EXPECT_EQ(grid->VertScrollBar()->Position(), 0);
    }
}

TEST_F(ClinicDaySchedule, DetailKeyAndInvoicingKeyOnAnAppointment)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    const TCell cell = ClickAppointment();
    ASSERT_GT(cell.ID, 0);
    // The hot-key line the main window shows for the book.
    EXPECT_TRUE(W->HotKeys->text().contains(QStringLiteral("<b>F4</b> [Appointment Detail]")))
        << W->HotKeys->text().toStdString();
    EXPECT_EQ(W->HotKeys->text().count(QStringLiteral("<b>F5</b>")),
              W->HotKeys->text().count(QStringLiteral("<b>F5</b> [Activity by service]")))
        << "F5 belongs to Activity by service: " << W->HotKeys->text().toStdString();

    // F4: the appointment's detail balloon, read from the server, as wide as
    // its lines and whole on the screen.
    QTest::keyClick(Book->grdSchedules, Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_TRUE(Book->LastDetailText.contains(QStringLiteral("Check-in time"))) << Book->LastDetailText.toStdString();
    ASSERT_TRUE(Book->BalloonHint && Book->BalloonHint->Window());
    const QRect balloon = Book->BalloonHint->Window()->geometry();
    const QRect screen = Book->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(balloon)) << balloon.x() << ',' << balloon.y() << ' ' << balloon.width() << 'x'
                                          << balloon.height();
    EXPECT_LT(balloon.width(), screen.width() - 100) << "as wide as its lines, not as the screen";
    Book->BalloonHint->CancelHint();

    // F11, before any menu was opened: the book's own invoicing runs (the
    // demo client has nothing to invoice), not an ambiguous key that does
    // nothing.
    QTest::keyClick(Book->grdSchedules, Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_EQ(Res->Shown, QStringList({QStringLiteral("Validating...|Nothing to invoice!")}));
    Res->Shown.clear();
}

// Arriving and leaving: the time typed into the time dialog is stored, the
// status stays, and the box's corner carries the check-in mark, then the
// check-out mark over it.
TEST_F(ClinicDaySchedule, CheckInAndCheckOutStoreTheTimeAndMarkTheBox)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    // The current-time line is drawn over the boxes in the check-in mark's
    // colour: run on the wall clock, it crossed the corner read below for one
    // minute a day. The book's clock stands at midnight, before its first slot.
    ASSERT_GT(Book->StartTime(), 0);
    Book->NowMinutes = [] { return 0; };
    const TCell cell = ClickAppointment(true);
    ASSERT_GT(cell.ID, 0);
    const QVariant status = Server.Scalar(QStringLiteral("SELECT STATUS FROM APPOINTMENT WHERE ID = ?"), {cell.ID});
    const struct
    {
        const char *Action, *Typed, *Column;
        int Minutes;
        QRgb Mark;
    } steps[] = {{"actCheckIn", "0930", "CHECKIN_TIME", 570, qRgb(0xBF, 0x61, 0x6A)},
                 {"actCheckout", "1015", "CHECKOUT_TIME", 615, qRgb(0xCC, 0xFF, 0xCC)}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Action);
        WhenShown<TKalmoraCheckInOutTimeDialogForm>([&](TKalmoraCheckInOutTimeDialogForm *d) {
            d->edtTime->setFocus();
            d->edtTime->SelectAll();
            QTest::keyClicks(d->edtTime->EditWindow(), QString::fromLatin1(step.Typed));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        PressAction(step.Action);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT %1 FROM APPOINTMENT WHERE ID = ?").arg(QLatin1String(step.Column)),
                                {cell.ID})
                      .toInt(),
                  step.Minutes);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS FROM APPOINTMENT WHERE ID = ?"), {cell.ID}), status);
        const TKalmoraAppointment *shown = Book->AppointmentAt(cell.Col, cell.Row);
        ASSERT_TRUE(shown);
        const QImage look = Book->grdSchedules->viewport()->grab().toImage();
        QRect box;
        int last = 0, unbroken = 0, first = 0, column = 0;
        Book->GetAppointmentRect(cell.Col, cell.Row, box, last, unbroken, first, column);
        // The mark fills the top left corner inside the box's frame.
        EXPECT_EQ(QColor(look.pixel(box.topLeft() + QPoint(4, 4))).rgb(), QColor(step.Mark).rgb());
    }
}

// The front desk checks a client in who was checked in at 9:10: a time that
// is none ("1375") is refused and stays in the box to be mended, and the
// right one typed over it ("0955") is what the appointment stores.
TEST_F(ClinicDaySchedule, AWrongCheckInTimeStaysToBeMendedAndTheMendedOneIsStored)
{
    const int desk = Server.AddUser(QStringLiteral("fran"), QStringLiteral("fran-pw1!"), QStringLiteral("Fran"), 1);
    Server.SetPrivilege(desk, 1, 10030, 0x8000 | 7);
    Server.SetPrivilege(desk, 1, 21010, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(StartDay(QStringLiteral("fran"), QStringLiteral("fran-pw1!")));
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    Book->NowMinutes = [] { return 0; };
    const TCell cell = ClickAppointment(true);
    ASSERT_GT(cell.ID, 0);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET CHECKIN_TIME = 550 WHERE ID = ?"), {cell.ID});
    bool stayed = false;
    QString kept;
    WhenShown<TKalmoraCheckInOutTimeDialogForm>([&](TKalmoraCheckInOutTimeDialogForm *d) {
        d->edtTime->setFocus();
        d->edtTime->SelectAll();
        QTest::keyClicks(d->edtTime->EditWindow(), QStringLiteral("1375"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
        QApplication::processEvents();
        stayed = d->isVisible();
        kept = d->edtTime->Text();
        QApplication::setActiveWindow(d);
        d->edtTime->setFocus();
        d->edtTime->SelectAll();
        QTest::keyClicks(d->edtTime->EditWindow(), QStringLiteral("0955"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    PressAction("actCheckIn");
    EXPECT_TRUE(stayed) << "the wrong time closed the dialog";
    EXPECT_EQ(kept, QStringLiteral("1375"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CHECKIN_TIME FROM APPOINTMENT WHERE ID = ?"), {cell.ID}).toInt(), 595);
}

// The same typed with the keyboard alone: Enter on a time that is none
// ("1375") is told and refused; leaving the box then puts back the time it
// showed, never an empty one that OK would store as midnight over 9:10; the
// right time typed next and Enter store it.
TEST_F(ClinicDaySchedule, AWrongCheckInTimeConfirmedByEnterIsRefusedAndLeavingTheBoxKeepsATime)
{
    const int desk = Server.AddUser(QStringLiteral("fran"), QStringLiteral("fran-pw1!"), QStringLiteral("Fran"), 1);
    Server.SetPrivilege(desk, 1, 10030, 0x8000 | 7);
    Server.SetPrivilege(desk, 1, 21010, 0x8000 | 7);
    ASSERT_NO_FATAL_FAILURE(StartDay(QStringLiteral("fran"), QStringLiteral("fran-pw1!")));
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    Book->NowMinutes = [] { return 0; };
    const TCell cell = ClickAppointment(true);
    ASSERT_GT(cell.ID, 0);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET CHECKIN_TIME = 550 WHERE ID = ?"), {cell.ID});
    bool stayed = false;
    QString entered, kept;
    WhenShown<TKalmoraCheckInOutTimeDialogForm>([&](TKalmoraCheckInOutTimeDialogForm *d) {
        QApplication::setActiveWindow(d);
        d->edtTime->setFocus();
        QApplication::processEvents();
        entered = d->edtTime->AsValue();
        d->edtTime->SelectAll();
        QTest::keyClicks(d->edtTime->EditWindow(), QStringLiteral("1375"));
        QTest::keyClick(d->edtTime->EditWindow(), Qt::Key_Return);
        QApplication::processEvents();
        stayed = d->isVisible();
        // Away to Cancel and back, as Tab and Shift+Tab go.
        d->btnCancel->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        kept = d->edtTime->AsValue();
        d->edtTime->setFocus(Qt::BacktabFocusReason);
        d->edtTime->SelectAll();
        QTest::keyClicks(d->edtTime->EditWindow(), QStringLiteral("0955"));
        QTest::keyClick(d->edtTime->EditWindow(), Qt::Key_Return);
        QApplication::processEvents();
        if (d->isVisible())
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    PressAction("actCheckIn");
    EXPECT_TRUE(stayed) << "Enter on a wrong time closed the dialog";
    EXPECT_FALSE(entered.isEmpty());
    EXPECT_EQ(kept, entered) << "leaving the box after Enter on a wrong time";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CHECKIN_TIME FROM APPOINTMENT WHERE ID = ?"), {cell.ID}).toInt(), 595);
}

// A double click on an appointment's text opens its client's record, however
// narrow the week's columns make the box.
TEST_F(ClinicDaySchedule, DoubleClickOnAnAppointmentOpensItsClient)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    const TCell cell = ClickAppointment();
    ASSERT_GT(cell.ID, 0);
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE ID = ?"), {cell.ID}).toInt();
    QRect box;
    int last = 0, unbroken = 0, first = 0, column = 0;
    Book->GetAppointmentRect(cell.Col, cell.Row, box, last, unbroken, first, column);
    const QRect text = Book->AppointmentTextRect(box);
    QTest::mouseDClick(Book->grdSchedules->viewport(), Qt::LeftButton, {}, text.topLeft() + QPoint(4, 4));
    QApplication::processEvents();
    TKCustomModule *opened = W->ModuleMgr->ActiveModule();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->Form());
    EXPECT_STREQ(opened->Form()->metaObject()->className(), "TKalmoraClientDetailModuleForm");
    EXPECT_EQ(opened->GetContexts(QStringLiteral("ClientID")).toInt(), client);
}

// A service entered with F10 on a booked visit is stored with that visit.
TEST_F(ClinicDaySchedule, AServiceEnteredOnAVisitIsLinkedToIt)
{
    RegisterAccountsDialogRunners();
    // One of the week's visits becomes Paul's, for his back pain (still open).
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET CLIENT_ID = 101, INCIDENT_ID = 301 WHERE ID = (SELECT MIN(ID) "
                               "FROM APPOINTMENT WHERE CLIENT_ID > 0 AND STATUS <> 'B' AND LOCATION_ID = 1)"));
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    // A visit of an incident still open (the demo's back pain of Paul).
    const TCell cell = ClickAppointment(false, 301);
    ASSERT_GT(cell.ID, 0);
    const QVariant before = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION"));
    bool posted = false;
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        D->cbxFeeCodes->ChangeValue(
            Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = '97112'")).toString());
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        posted = D->ModalResult() == mrOk;
        if (!posted)
            D->SetModalResult(mrCancel);
    });
    QTest::keyClick(Book->grdSchedules, Qt::Key_F10);
    QApplication::processEvents();
    ASSERT_TRUE(posted) << Res->Shown.join(u'\n').toStdString() << Res->Questions.join(u'\n').toStdString();
    Res->Shown.clear();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID > ? AND APPOINTMENT_ID <> ?"),
                            {before.isNull() ? QVariant(0) : before, cell.ID})
                  .toInt(),
              0);
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID > ? AND APPOINTMENT_ID = ?"),
                            {before.isNull() ? QVariant(0) : before, cell.ID})
                  .toInt(),
              0);
}

// The front desk's round on a client from the main window: found by name in
// the client list, opened with Enter, a $45 service with F10 and a $50
// payment with F12; both account views then show the same amount owed.
TEST_F(ClinicDaySchedule, AServiceAndAPaymentFromTheMainWindowAgreeInBothAccountViews)
{
    RegisterAccountsDialogRunners();
    ASSERT_NO_FATAL_FAILURE(StartDay());
    TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(TKalmoraClientListModule::ModuleName());
    ASSERT_TRUE(item);
    item->trigger();
    QApplication::processEvents();
    auto *list = qobject_cast<TKalmoraClientListModuleForm *>(W->ModuleMgr->ActiveModule()->Form());
    ASSERT_TRUE(list);
    // The list loads in the background; its search boxes wait for it.
    const auto loaded = [list] { return !list->grdList->ReadOnly && !list->grdList->IsEmpty(); };
    ASSERT_TRUE(WaitFor(loaded));
    list->edtName->setFocus();
    QTest::keyClicks(list->edtName, QStringLiteral("Anderson"));
    QTest::keyClick(list->edtName, Qt::Key_Return);
    ASSERT_TRUE(WaitFor(loaded));
    list->grdList->setFocus();
    QTest::keyClick(list->grdList, Qt::Key_Return);
    QApplication::processEvents();
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(W->ModuleMgr->ActiveModule()->Form());
    ASSERT_TRUE(record);
    ASSERT_EQ(W->ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ClientID")).toInt(), 101);

    const auto total = [&](const char *ASql) {
        return VarToCurrency(Server.Scalar(QString::fromLatin1(ASql), {101}).toString());
    };
    const char *charged = "SELECT COALESCE(SUM(F.AMOUNT), 0) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                          "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE I.CLIENT_ID = ?";
    const Currency before = total(charged);
    bool shown = false;
    QString typed;
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        shown = true;
        D->cbxFeeCodes->ChangeValue(Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = '97140'")).toString());
        Type(D->edtAmount, QStringLiteral("45"));
        typed = D->edtAmount->Text();
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    PressKey(record, Qt::Key_F10);
    ASSERT_TRUE(shown) << "F10 opens the service entry";
    EXPECT_EQ(total(charged) - before, Currency(45)) << typed.toStdString() << Res->Shown.join(u'\n').toStdString();

    // F12: $50 in cash.
    const char *received = "SELECT COALESCE(SUM(P.AMOUNT), 0) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                           "P.PAYMENTHEADER_ID JOIN INCIDENT I ON I.ID = H.INCIDENT_ID WHERE I.CLIENT_ID = ? AND "
                           "COALESCE(P.DELETED, 'N') <> 'Y'";
    const Currency paidBefore = total(received);
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        D->cbxMethods->ChangeValue(
            Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toString());
        Type(D->edtAmount, QStringLiteral("50"));
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    PressKey(record, Qt::Key_F12);
    EXPECT_EQ(total(received) - paidBefore, Currency(50)) << Res->Shown.join(u'\n').toStdString();

    // Both account views, opened from the record's tool bar, agree on what
    // was billed (nothing yet); each says what its rows owe: by service the
    // insurer's $36.00 of the new service less the client's $41.00 not
    // applied, by invoice (no invoice yet) only that $41.00.
    QString owed[2], billed[2];
    const QPointer<TKalmoraClientDetailModuleForm> opened(record);
    for (int view = 0; view < 2; ++view) {
        ASSERT_TRUE(opened) << "the record stays open beside its views";
        (view == 0 ? opened->actActivityByService : opened->actActivityByInvoice)->trigger();
        QApplication::processEvents();
        QWidget *form = W->ModuleMgr->ActiveModule()->Form();
        if (auto *byService = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(form)) {
            owed[view] = byService->colDue->Footer()->Caption();
            billed[view] = byService->colBilled->Footer()->Caption();
        } else if (auto *byInvoice = qobject_cast<TKalmoraClientActivityByInvoiceModuleForm *>(form)) {
            owed[view] = byInvoice->colDue->Footer()->Caption();
            billed[view] = byInvoice->colBilled->Footer()->Caption();
        }
    }
    EXPECT_EQ(owed[0].toStdString(), "($5.00)");
    EXPECT_EQ(owed[1].toStdString(), "($41.00)");
    EXPECT_EQ(billed[0].toStdString(), billed[1].toStdString());
    Res->Shown.clear();
}

// A second program watches the same book: what either changes shows in the
// other without anyone refreshing.
TEST_F(ClinicDaySchedule, ChangesReachTheOtherProgramWithoutARefresh)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    TKalmoraAppTransportClient other;
    ClinicDayMainWindow::TChangeWatcher watcher(WM_KALMORA_SCHEDULE_UPDATE);
    const QString topic = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");
    ASSERT_NO_FATAL_FAILURE(StartOtherProgram(other, topic, &watcher));
    ASSERT_TRUE(WaitFor([&] { return Server.MessagingSubscriberCount(topic) >= 2; }))
        << "both programs listen for changes of the book";

    // The other program marks a visit arrived: the book shows it by itself.
    const TCell cell = ClickAppointment(true);
    ASSERT_GT(cell.ID, 0);
    ASSERT_EQ(VarToInt(other.CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckIn"), {cell.ID, 540})), 1);
    const auto shownCheckIn = [&] {
        for (int c = 1; c < Book->grdSchedules->Columns()->Count(); ++c)
            for (int r = 0; r < Book->grdSchedules->RowCount(); ++r)
                if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r); a && a->ID == cell.ID)
                    return a->CheckInTime;
        return -1;
    };
    EXPECT_TRUE(WaitFor([&] { return shownCheckIn() == 540; })) << shownCheckIn();

    // The book's user marks it left: the other program hears of it.
    watcher.Locations.clear();
    ASSERT_EQ(ClickAppointment(false, 0, cell.ID).ID, cell.ID);
    WhenShown<TKalmoraCheckInOutTimeDialogForm>([&](TKalmoraCheckInOutTimeDialogForm *d) {
        d->edtTime->setFocus();
        d->edtTime->SelectAll();
        QTest::keyClicks(d->edtTime->EditWindow(), QStringLiteral("1000"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    PressAction("actCheckout");
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CHECKOUT_TIME FROM APPOINTMENT WHERE ID = ?"), {cell.ID}).toInt(), 600);
    EXPECT_TRUE(WaitFor([&] { return watcher.Locations.contains(1); }));
    other.Logout();
}

// On every screen of the day the keys of the Actions menu (F10, F11, F12)
// and the screen's own keys never both answer: Qt would run neither.
// A balloon message at the book goes once the user turns to the incident
// selector: dropping its list down or typing into it.
TEST_F(ClinicDaySchedule, TheIncidentSelectorPutsAwayTheBalloonMessage)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    const struct
    {
        const char *How;
        std::function<void()> Turn;
    } ways[] = {
        {"dropped down", [&] { Book->cbxIncidents->DropDown(); }},
        {"typed into", [&] { QTest::keyClick(Book->cbxIncidents->EditWindow(), Qt::Key_B); }},
    };
    for (const auto &w : ways) {
        Res->ShowHintAt(mtWarning, Book->cbxResources, nullptr, QStringLiteral("Provider is missing."), QString());
        ASSERT_TRUE(Res->BalloonHint()->Active()) << w.How;
        Book->cbxIncidents->setFocus();
        w.Turn();
        QApplication::processEvents();
        EXPECT_FALSE(Res->BalloonHint()->Active()) << w.How;
        if (Book->cbxIncidents->IsDropdown())
            Book->cbxIncidents->CloseUp(true);
    }
}

TEST_F(ClinicDaySchedule, ActionsMenuKeysNeverCompeteWithTheScreensOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    QStringList ambiguous;
    for (const QString &screen : {TKalmoraScheduleModule::ModuleName(), TKalmoraClientListModule::ModuleName()}) {
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(screen);
        ASSERT_TRUE(item);
        item->trigger();
        QApplication::processEvents();
        if (auto *list = qobject_cast<TKalmoraClientListModuleForm *>(W->ModuleMgr->ActiveModule()->Form())) {
            // A flagged client in the focused list: the list's own F11 and
            // the menu's "Produce Invoices..." both have work to do.
            ASSERT_TRUE(WaitFor([list] { return !list->grdList->ReadOnly && !list->grdList->IsEmpty(); }))
                << "the list loads in the background";
            QApplication::setActiveWindow(W.get());
            QTest::mouseClick(list->grdList->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
            list->Selections()->Add(QStringLiteral("101"));
            QApplication::processEvents();
            list->grdList->setFocus(Qt::MouseFocusReason); // the name search takes it when the list opens
            list->actProduceInvoice->Update();
            ASSERT_TRUE(list->actProduceInvoice->Enabled());
        }
        W->ModuleMenus->UpdateActions();
        const QWidget *form = W->ModuleMgr->ActiveModule()->Form();
        for (const char *entry : {"M_B_1", "M_B_2", "M_B_3"}) {
            const QAction *menu = W->ModuleMenus->ModuleAction(QString::fromLatin1(entry));
            ASSERT_TRUE(menu);
            if (!menu->isEnabled() || menu->shortcut().isEmpty())
                continue;
            for (const QAction *own : form->findChildren<QAction *>())
                if (own->isEnabled() && own->shortcut() == menu->shortcut() && !own->associatedObjects().isEmpty())
                    ambiguous << screen + u' ' + menu->shortcut().toString();
        }
    }
    EXPECT_TRUE(ambiguous.isEmpty()) << ambiguous.join(u'\n').toStdString();
}

} // namespace ClinicDayScheduleTestLocal
