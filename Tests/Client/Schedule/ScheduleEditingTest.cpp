// Editing the book on its grid without a server: the bottom edge and the
// resize, the move threshold and the drop, the clipboard, the colour scheme
// and the detail of an appointment or a blocking.
#include "Grid/OrbelCustomGrid.h"
#include "MemTable.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "Schedule/KalmoraScheduleEditControls.h"
#include "ScheduleFixture.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "DisplayFormatCases.h"
#include "FieldFormat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace ScheduleEditingTestLocal {

using namespace ScheduleTest;

// Edits an open book through the form's own handlers, while queued answers stand in for the
// server. A test opens the book, puts the grid on a slot, queues the answers an action will ask
// for, runs the action, and then reads the recorded calls and the form's state. The answers have
// to be queued before the action, since the form takes them while it runs. Positions come from the
// live grid, so the form must be open and laid out before a cell or an appointment rectangle is
// read.
class ScheduleEditing : public ScheduleBook
{
protected:
    // Null until Open() or a direct OpenBook() sets it. The helpers below use it without a check,
    // so the book must be opened first.
    TKalmoraScheduleModuleForm *F = nullptr;
    // Times are minutes after midnight: 40 runs from 600 (10:00) to 630 and 41 from 660 to 690,
    // both for resource 11 in column 1. Column 2, resource 12, stays empty and serves as a drop
    // target.
    const QList<TApptRow> Appts = {{40, 11, Monday, 600, 30}, {41, 11, Monday, 660, 30}};

    void SetUp() override
    {
        SignIn({{10030, 0x8007}, {21010, 0x8007}, {21011, 0x8007}, {21013, 0x8007}, {22500, 0x8007}}, {1});
    }
    // Showing the form and pumping events comes last, so that the tests read rectangles from a
    // grid that has its final size.
    void Open()
    {
        F = OpenBook({{11, Monday}, {12, Monday}}, Appts);
        ASSERT_TRUE(F);
        F->ScheduleModule()->FResourceType = QStringLiteral("P");
        F->resize(1000, 2400);
        F->show();
        Pump();
    }
    // Queues the same rows the book was opened with. After an accepted change the reload therefore
    // puts the book back to its starting state: a resized appointment has 30 minutes again and a
    // pasted copy does not appear.
    void AnswerReload() { AnswerLoad(ColumnRows({{11, Monday}, {12, Monday}}), ApptRows(Appts)); }
    // Searches from the top for the first main row whose slot starts exactly at this minute, and
    // gives -1 if there is none. A minute between two slot starts, such as 605 with 15-minute
    // slots, is not rounded.
    int RowOf(int AMinute) const
    {
        // A row may have no slot, so the pointer is tested before its time is read. Sub rows are
        // passed over because they would give a second row for the same time.
        for (int r = 0; r < F->grdSchedules->RowCount(); ++r)
            if (F->SlotOf(r) && F->SlotOf(r)->Time == AMinute && !F->IsSubRow(r))
                return r;
        return -1;
    }
    // Sets the column before the row. The minute must be a slot start, or the row would be set to
    // -1.
    void GoTo(int AMinute, int ACol = 1)
    {
        F->grdSchedules->SetCurrentColumn(ACol);
        F->grdSchedules->SetCurrentRow(RowOf(AMinute));
    }
    // The rectangle is in the coordinates of the grid's viewport, the same ones the mouse handlers
    // are given here. A global position needs mapToGlobal() first.
    QRect Cell(int AMinute, int ACol = 1) const { return F->grdSchedules->GetCellRect(ACol, RowOf(AMinute)); }
    Qt::CursorShape Cursor() const { return F->grdSchedules->viewport()->cursor().shape(); }
    int Count(const char *AFunc) const { return Host.Resources.CallCount(QLatin1String(AFunc)); }
    // Gives the arguments of the latest call by that name, or an empty list if there was none, so
    // comparing with an expected list also fails when the call was not made.
    QVariantList ArgsOf(const char *AFunc) const
    {
        const TScreenCall *c = Host.Resources.LastCall(QLatin1String(AFunc));
        return c ? c->Args : QVariantList();
    }
};

} // namespace ScheduleEditingTestLocal

using namespace ScheduleEditingTestLocal;

TEST_F(ScheduleEditing, TheBottomEdgeResizesToTheSlotUnderThePointer)
{
    Open();
    GoTo(600);
    ASSERT_TRUE(F->CurrentAppointment());
    const QRect r = F->CurrentAppointment()->ClientRect;
    ASSERT_FALSE(r.isEmpty());
    // This is one pixel below the last row of the rectangle, because QRect::bottom() would be y +
    // height - 1. The distances in this test are counted up from here.
    const int bottom = r.y() + r.height();
    const int x = r.center().x();
    // Both sides of the limit are tried: 4 pixels above the bottom still shows the split cursor, 5
    // no longer does.
    for (const auto &[above, split] : std::vector<std::pair<int, bool>>{{0, true}, {4, true}, {5, false}, {12, false}}) {
        F->grdSchedulesMouseMove(Qt::NoButton, x, bottom - above);
        EXPECT_EQ(Cursor() == Qt::SplitVCursor, split) << above;
    }
    // a press 5 pixels above the bottom neither resizes nor moves
    EXPECT_FALSE(F->grdSchedulesBeforeMouseDown(Qt::LeftButton, x, bottom - 5));
    // The press is also passed to the ordinary handler, which must leave the drag state alone. A
    // press higher up in the appointment would start a move there.
    F->grdSchedulesMouseDown(Qt::LeftButton, x, bottom - 5);
    EXPECT_EQ(F->DragState(), TKalmoraApptDragState::adsNone);

    struct TCase
    {
        int Y;       // the release
        int Sent;    // the duration sent, 0 for none
    };
    // The new length runs from the start to the end of the slot under the release. A release in
    // slot 645 ends at 660, so 660 - 600 = 60 is sent; slot 615 ends at 630, which is the present
    // 30 minutes, so nothing is sent.
    const TCase cases[] = {
        {Cell(600).center().y(), 15},   // inside the start slot: one slot
        {Cell(615).center().y(), 0},    // the last slot it has: no change
        {Cell(645).center().y(), 60},
        {F->grdSchedules->viewport()->height() + 200, 0}, // outside the rows
    };
    // The x and bottom taken at the start stay valid for every case, because the reload brings
    // back the 30-minute appointment. Clearing the calls keeps an earlier case from satisfying or
    // spoiling the count.
    for (const TCase &c : cases) {
        Host.Resources.Calls.clear();
        GoTo(600);
        // The resize begins in this handler, which returns true when it takes the press, so no
        // grdSchedulesMouseDown() follows.
        ASSERT_TRUE(F->grdSchedulesBeforeMouseDown(Qt::LeftButton, x, bottom - 2));
        EXPECT_EQ(F->DragState(), TKalmoraApptDragState::adsResizing);
        if (c.Sent) {
            Host.Resources.Answer(QStringLiteral("ChangeAppointmentDuration"), 1);
            AnswerReload();
        }
        // The release alone decides the length; no mouse move is sent between press and release.
        F->grdSchedulesMouseUp(Qt::LeftButton, x, c.Y);
        EXPECT_EQ(F->DragState(), TKalmoraApptDragState::adsNone);
        if (c.Sent)
            EXPECT_EQ(ArgsOf("ChangeAppointmentDuration"), (QVariantList{40, c.Sent})) << c.Y;
        else
            EXPECT_EQ(Count("ChangeAppointmentDuration"), 0) << c.Y;
    }
}

TEST_F(ScheduleEditing, TheDragBoxAppearsBeyondFourPixelsAndTheDropIsProbedBelowItsCorner)
{
    Open();
    GoTo(600);
    const QRect r = F->CurrentAppointment()->ClientRect;
    // Eight pixels below the top keeps the press away from the resizing edge at the bottom, so
    // that it starts a move.
    const QPoint press(r.center().x(), r.top() + 8);
    F->grdSchedulesMouseDown(Qt::LeftButton, press.x(), press.y());
    ASSERT_EQ(F->DragState(), TKalmoraApptDragState::adsMoving);
    // Four pixels off on both axes at once is still within the threshold. The next move is 5
    // pixels on x alone, which is enough to bring up the box.
    F->grdSchedulesMouseMove(Qt::LeftButton, press.x() + 4, press.y() - 4);
    EXPECT_FALSE(F->DragBoxVisible);
    F->grdSchedulesMouseMove(Qt::LeftButton, press.x() + 5, press.y());
    EXPECT_TRUE(F->DragBoxVisible);
    ASSERT_TRUE(F->ApptDragBox());
    QApplication::processEvents();

    // the box's corner such that the probe lands in a cell
    const auto dropOn = [this](const QRect &ACell) {
        // MoveAppointment() takes the global position of the box's corner, not of the pointer.
        // Taking (6, 18) off the cell's centre makes a probe at that offset from the corner hit
        // the centre exactly.
        const QPoint corner = F->grdSchedules->viewport()->mapToGlobal(ACell.center()) - QPoint(6, 18);
        F->MoveAppointment(corner.x(), corner.y());
    };
    // A drop on the slot where the appointment already starts is no move: nothing is sent, yet the
    // drag must still end and the box must be hidden.
    dropOn(Cell(600));
    EXPECT_EQ(Count("MoveAppointment"), 0);
    EXPECT_EQ(F->DragState(), TKalmoraApptDragState::adsNone);
    EXPECT_FALSE(F->ApptDragBox()->isVisible());

    GoTo(600);
    F->grdSchedulesMouseDown(Qt::LeftButton, press.x(), press.y());
    // A negative answer refuses the move. The form then shows the message for that code and ends
    // the drag just as after a success.
    Host.Resources.Answer(QStringLiteral("MoveAppointment"), -2);
    dropOn(Cell(720, 2));
    // The arguments are the appointment, the day, the new start, the resource it came from and the
    // resource it goes to. Column 2 belongs to 12, while the source stays 11.
    EXPECT_EQ(ArgsOf("MoveAppointment"), (QVariantList{40, Monday.startOfDay(), 720, 11, 12}));
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{QStringLiteral("Paste Appointment|Failed to Paste Appointment.|Possible Reason(s):\n\nCan not "
                                         "paste appointment to a different kind of resource or a different location.")});
    EXPECT_EQ(F->DragState(), TKalmoraApptDragState::adsNone);
}

TEST_F(ScheduleEditing, TheClipboardCopiesAgainMovesOnceAndEscapeEmptiesIt)
{
    Open();
    // The action's enabled state is brought up to date by Update(), so the checks below call it
    // before they read isEnabled().
    TCustomAction *paste = F->Action(QStringLiteral("actPasteAppointmentBlocking"));
    // copy, paste, paste: two copies
    GoTo(600);
    // Copying leaves the clipboard filled after a paste, so a single copy serves both passes of
    // the loop. Slot 720 is free again in the second pass because the reload does not contain the
    // first copy.
    F->CopyAppointment();
    for (int i = 0; i < 2; ++i) {
        GoTo(720);
        Host.Resources.Answer(QStringLiteral("CopyAppointment"), 90 + i);
        AnswerReload();
        F->PasteAppointment();
    }
    const auto copies = Host.Resources.CallsOf(QStringLiteral("CopyAppointment"));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].Args, (QVariantList{40, Monday.startOfDay(), 720, 11, 11}));
    ASSERT_TRUE(F->ClipBoard());
    // onto an occupied cell: that appointment's start
    GoTo(675);
    Host.Resources.Answer(QStringLiteral("CopyAppointment"), 92);
    AnswerReload();
    F->PasteAppointment();
    // Slot 675 is the second slot of appointment 41, which runs from 660 to 690. The start sent is
    // 660 and not the 675 of the selected cell.
    EXPECT_EQ(ArgsOf("CopyAppointment").value(2).toInt(), 660);
    // Escape empties it
    GoTo(720);
    F->grdSchedulesKeyDown(Qt::Key_Escape);
    EXPECT_FALSE(F->ClipBoard());
    paste->Update();
    EXPECT_FALSE(paste->isEnabled());

    // a move gesture over a copied appointment: Paste does nothing
    GoTo(600);
    F->CopyAppointment();
    const QRect r = F->CurrentAppointment()->ClientRect;
    F->grdSchedulesMouseDown(Qt::LeftButton, r.center().x(), r.top() + 8);
    F->grdSchedulesMouseUp(Qt::LeftButton, r.center().x(), r.top() + 8);
    GoTo(720);
    // The three earlier pastes are still in the record, so the count is compared with its value
    // just before this paste and not with zero.
    const int before = Count("CopyAppointment");
    F->PasteAppointment();
    EXPECT_EQ(Count("CopyAppointment"), before);

    // cut and paste: moved once, the clipboard is gone
    GoTo(600);
    F->CutAppointment();
    GoTo(720);
    Host.Resources.Answer(QStringLiteral("MoveAppointment"), 1);
    AnswerReload();
    F->PasteAppointment();
    // A cut goes out as MoveAppointment with the same argument order as a copy. Source and target
    // are both 11, as only the time changes.
    EXPECT_EQ(ArgsOf("MoveAppointment"), (QVariantList{40, Monday.startOfDay(), 720, 11, 11}));
    EXPECT_FALSE(F->ClipBoard());
    GoTo(720);
    paste->Update();
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(ScheduleEditing, ABlackSchemeTakesTheDefaultColourOfTheKind)
{
    // The two defaults differ, so the resulting colour tells which of them was taken.
    Host.Resources.GlobalSettings()->SetDefaultGroupColor(0x123456);
    Host.Resources.GlobalSettings()->SetDefaultAppointmentColor(0x654321);
    Open();
    GoTo(600);
    // The contact type is set on the loaded row itself, and the cell is selected again before the
    // colour is applied. With GP the group default must win over the appointment default.
    F->LocateAppointment(40)->ContactType = QStringLiteral("GP");
    F->grdSchedulesSelectCell(1, RowOf(600));
    // An answer of 0 is black and is not used as a colour: the row gets the default of its kind
    // instead. The second half of the test answers 0x80C0FF, which is taken as it is.
    Host.Resources.Answer(QStringLiteral("ApplyAppointmentColor"), 0);
    F->ApplyAppointmentColor(-1);
    EXPECT_EQ(F->LocateAppointment(40)->Color, TKalmoraColor(0x123456));
    GoTo(660);
    Host.Resources.Answer(QStringLiteral("ApplyAppointmentColor"), 0x80C0FF);
    F->ApplyAppointmentColor(3);
    EXPECT_EQ(ArgsOf("ApplyAppointmentColor"), (QVariantList{41, 3}));
    EXPECT_EQ(F->LocateAppointment(41)->Color, TKalmoraColor(0x80C0FF));
}

TEST_F(ScheduleEditing, TheDetailOfABlockingLeavesOutTheClientsLines)
{
    Open();
    // Builds a one-row detail table that differs between calls in its status alone, so a line
    // found in one text and not in the other comes from the status.
    auto detail = [](const QString &AStatus) {
        auto *t = new TMemTable;
        for (const char *f : {"STATUS", "DESCRIPTION", "FILE_NUMBER", "LOCATION_NAME", "PROVIDER", "NOTES", "NOTE_USERNAME",
                              "UPDATED_USERNAME", "CONFIRMED"})
            t->FieldDefs().Add(QLatin1String(f), ftString, 64);
        for (const char *f : {"START_TIME", "DURATION", "END_TIME", "LOCATION_ID", "CHECKIN_TIME", "NEXT_APPOINTMENT_TIME"})
            t->FieldDefs().Add(QLatin1String(f), ftInteger);
        for (const char *f : {"CHARGED", "BILLED", "PAID"})
            t->FieldDefs().Add(QLatin1String(f), ftCurrency);
        t->FieldDefs().Add(QStringLiteral("APPOINTMENT_DATE"), ftDate);
        t->FieldDefs().Add(QStringLiteral("NEXT_APPOINTMENT_DATE"), ftDate);
        t->FieldDefs().Add(QStringLiteral("BIRTH_DATE"), ftDate);
        t->FieldDefs().Add(QStringLiteral("APPOINTMENT_STAMP"), ftDateTime);
        // The fields must all be defined before the data set is created, and the row must be
        // posted before First() puts the table on it.
        t->CreateDataSet();
        t->Append();
        t->FieldByName("STATUS")->SetAsString(AStatus);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Ida Stone"));
        t->FieldByName("FILE_NUMBER")->SetAsString(QStringLiteral("F-9"));
        t->FieldByName("PROVIDER")->SetAsString(QStringLiteral("Dr Lee"));
        t->FieldByName("NOTES")->SetAsString(QStringLiteral("Bring shoes"));
        // Times are minutes after midnight: 600 is 10:00, the check-in at 510 is 8:30 and the next
        // visit at 570 is 9:30, the \"9:30am\" expected further down.
        t->FieldByName("START_TIME")->SetAsInteger(600);
        t->FieldByName("DURATION")->SetAsInteger(30);
        t->FieldByName("END_TIME")->SetAsInteger(630);
        t->FieldByName("CHECKIN_TIME")->SetAsInteger(510);
        t->FieldByName("APPOINTMENT_DATE")->SetAsDateTime(Monday.startOfDay());
        t->FieldByName("NEXT_APPOINTMENT_DATE")->SetAsDateTime(QDate(2026, 3, 19).startOfDay());
        t->FieldByName("NEXT_APPOINTMENT_TIME")->SetAsInteger(570);
        t->FieldByName("BIRTH_DATE")->SetAsDateTime(QDate(1961, 5, 4).startOfDay());
        t->FieldByName("LOCATION_ID")->SetAsInteger(1);
        // The raw value counts ten-thousandths: 12345000 / 10000 = 1234.50. BILLED is left unset
        // and must still come out as $0.00.
        t->FieldByName("CHARGED")->SetAsCurrency(Currency::FromRaw(12345000));
        t->FieldByName("PAID")->SetAsCurrency(Currency(45));
        t->FieldByName("APPOINTMENT_STAMP")->SetAsDateTime(QDateTime(Monday, QTime(12, 0), QTimeZone::utc()));
        t->Post();
        t->First();
        // The caller owns the table. In the calls below it is a temporary that lives until the end
        // of the statement, so the text must not refer back to it.
        return std::unique_ptr<TMemTable>(t);
    };
    const QString appointment = F->AppointmentDetailText(detail(QStringLiteral("A")).get());
    const QString blocking = F->AppointmentDetailText(detail(QStringLiteral("B")).get());
    for (const char *line : {"File#: F-9", "Status: Arrived", "Provider/Room/Equip: Dr Lee"}) {
        EXPECT_TRUE(appointment.contains(QLatin1String(line))) << line;
        EXPECT_FALSE(blocking.contains(QLatin1String(line))) << line;
    }
    EXPECT_FALSE(blocking.contains(QStringLiteral("Charged")));
    for (const QString &text : {appointment, blocking}) {
        EXPECT_TRUE(text.contains(QStringLiteral("Notes:  Bring shoes")));
        EXPECT_TRUE(text.contains(QStringLiteral("Duration: 30 min(s)")));
        // UPDATED_USERNAME is left unset above, and the text names that case instead of leaving
        // the line blank.
        EXPECT_TRUE(text.contains(QStringLiteral("Last updated by: <None>")));
    }
    // the stamp is shown in local time
    const QDateTime local = QDateTime(Monday, QTime(12, 0), QTimeZone::utc()).toLocalTime();
    // The expected text is worked out from noon UTC with the machine's own zone, date included, so
    // the check holds wherever the test runs, even where local time falls on another day.
    EXPECT_TRUE(appointment.contains(QStringLiteral("Created on: ") + local.date().toString(QStringLiteral("M/d/yyyy")) +
                                     QLatin1Char(' ') + local.time().toString(QStringLiteral("h:mm AP"))))
        << appointment.toStdString();
    // Times and dates without a form of their own follow the program's
    // settings; the birth date, the next visit and (with the right to see
    // them) the amounts keep the detail's fixed forms under any settings.
    SignIn({{10030, 0x8007}, {21010, 0x8007}, {21011, 0x8007}, {21013, 0x8007}, {22500, 0x8007}, {21800, 0x8000}}, {1});
    // The sign-in above repeats the fixture's rights and adds 21800, which brings the amounts into
    // the text. The table and the form stay the same, so differences between the passes come from
    // the display settings.
    for (const auto &c : DisplayFormatCases::Cases) {
        DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        const QString text = F->AppointmentDetailText(detail(QStringLiteral("A")).get());
        // DisplayDate() is called while the case's settings are in force, so the expected date
        // follows them like the text does. The fixed forms are written out literally and must
        // match in every case.
        for (const QString &part : {QStringLiteral("Check-in time: ") + c.MorningSlot,
                                    QStringLiteral("Date: ") + FieldFormat::DisplayDate(Monday),
                                    QStringLiteral("Birth date: May 4, 1961"),
                                    QStringLiteral("Next Appointment Date: Thu Mar 19, 2026 at 9:30am"),
                                    QStringLiteral("Charged: $1234.50"), QStringLiteral("Billed: $0.00"),
                                    QStringLiteral("Paid: $45.00")})
            EXPECT_TRUE(text.contains(part)) << c.Name << ": " << part.toStdString() << " in\n" << text.toStdString();
    }
}

TEST_F(ScheduleEditing, TheInPlaceEditIsForBlockingsAndTheStatusMenuStaysOnTheScreen)
{
    // Opened here and not through Open(), because 41 has to be loaded with status B to be a
    // blocking. Appointment 40 stays an ordinary one for comparison.
    F = OpenBook({{11, Monday}, {12, Monday}},
                 {{40, 11, Monday, 600, 30}, {41, 11, Monday, 660, 30, QStringLiteral("B"), 0}});
    ASSERT_TRUE(F);
    F->resize(1000, 2400);
    F->show();
    Pump();
    // Measures the current appointment, so GoTo() must come first. The rectangle is made one pixel
    // narrower before the text area is derived from it.
    const auto textRect = [this] {
        QRect r = F->CurrentAppointment()->ClientRect;
        r.setWidth(r.width() - 1);
        return F->AppointmentTextRect(r);
    };
    // an appointment: a press at the left of its text prepares a move, no edit
    GoTo(600);
    QRect text = textRect();
    F->grdSchedulesMouseDown(Qt::LeftButton, text.left() + 5, text.center().y());
    // The edit may not exist yet or may exist hidden; both count as closed.
    EXPECT_TRUE(!F->InplaceEdit() || !F->InplaceEdit()->isVisible());
    EXPECT_EQ(F->DragState(), TKalmoraApptDragState::adsMoving);
    F->grdSchedulesMouseUp(Qt::LeftButton, text.left() + 5, text.center().y());

    // a blocking: the edit opens with its description; an emptied text is not sent
    GoTo(660);
    text = textRect();
    F->grdSchedulesMouseDown(Qt::LeftButton, text.left() + 5, text.center().y());
    ASSERT_TRUE(F->InplaceEdit());
    EXPECT_TRUE(F->InplaceEdit()->isVisible());
    EXPECT_EQ(F->InplaceEdit()->AsValue(), QStringLiteral("Appt 41"));
    // Applying an empty text must not reach the server, so no answer is queued for it.
    F->InplaceEdit()->SetAsValue(QString());
    F->InplaceEdit()->ApplyChanges();
    EXPECT_EQ(Count("ChangeAppointmentDescription"), 0);
    // Enter sends the new text
    F->grdSchedulesMouseDown(Qt::LeftButton, text.left() + 5, text.center().y());
    F->InplaceEdit()->SetAsValue(QStringLiteral("Lunch"));
    Host.Resources.Answer(QStringLiteral("ChangeAppointmentDescription"), 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() handles the key before it returns and does not take over the event, so the event
    // can live on the stack and the results can be checked straight away.
    QApplication::sendEvent(F->InplaceEdit(), &enter);
    EXPECT_EQ(ArgsOf("ChangeAppointmentDescription"), (QVariantList{41, QStringLiteral("Lunch")}));
    EXPECT_EQ(F->LocateAppointment(41)->Description, QStringLiteral("Lunch"));
    EXPECT_FALSE(F->InplaceEdit()->isVisible());
    // Checked after the edit and again after the menu: neither may leave the form in its updating
    // state once it has closed.
    EXPECT_FALSE(F->IsUpdating());

    // the status picture opens the status menu inside the work area
    GoTo(600);
    text = textRect();
    // Two pixels inside the top right corner of the text area is where the picture is hit. The
    // same handler took the presses near the left edge above as a move or an edit.
    F->grdSchedulesMouseDown(Qt::LeftButton, text.right() - 2, text.top() + 2);
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(F->popAppointmentStatus->isVisible());
    EXPECT_LE(F->LastStatusMenuPos.x(), screen->availableGeometry().right());
    EXPECT_EQ(F->popAppointmentStatus->actions().size(), 11); // nine statuses, two separators
    F->popAppointmentStatus->hide();
    // Lets pending events run after the menu is hidden, before the updating state is read.
    Pump();
    EXPECT_FALSE(F->IsUpdating());
}

TEST_F(ScheduleEditing, ASeriesIsSentWithTheAppointmentsLength)
{
    Open();
    GoTo(600);
    TMemTable *detail =
        TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("APPOINTMENT_DETAIL"));
    detail->Append();
    detail->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Stone, Ida"));
    detail->FieldByName("APPOINTMENT_DATE")->SetAsDateTime(Monday.startOfDay());
    detail->FieldByName("START_TIME")->SetAsInteger(600);
    // The detail says 45 minutes while the book's row has 30. The 45 expected in the request shows
    // that the length is taken from the detail.
    detail->FieldByName("DURATION")->SetAsInteger(45);
    detail->FieldByName("RECURRENCE")->SetAsString(QStringLiteral("W"));
    detail->FieldByName("MONDAY")->SetAsString(QStringLiteral("Y"));
    detail->FieldByName("END_DURATION")->SetAsInteger(3);
    detail->FieldByName("END_PERIOD")->SetAsString(QStringLiteral("W"));
    detail->Post();
    detail->First();
    Host.Resources.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(), detail);
    Host.Resources.Answer(QStringLiteral("LOCATION_SCHEDULE"), QVariant(), LocationRow(480, 1020, 15));
    // The answer reports one conflict for the series, which must become exactly one line in the
    // conflict report.
    Host.Resources.Answer(
        QStringLiteral("RecurrAppointment"),
        QStringLiteral(R"({"id":40,"conflicts":[{"date":46090,"time":600,"resource":"Dr Lee"}]})"));
    // Replaces the modal run of the dialog, which would otherwise wait for a user. Returning mrOk
    // without touching the form accepts the values as loaded. The seam is emptied after the call
    // so that it does not act on later dialogs.
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([](TKalmoraAppointmentDialogForm &) { return mrOk; }));
    F->RecurAppointment();
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {});
    // The request is a single argument, a JSON object held as text, so it is parsed before its
    // values are compared.
    const QJsonObject sent = QJsonDocument::fromJson(ArgsOf("RecurrAppointment").value(0).toString().toUtf8()).object();
    EXPECT_EQ(sent.value("id").toInt(), 40);
    EXPECT_EQ(sent.value("duration").toInt(), 45);
    EXPECT_EQ(sent.value("locationid").toInt(), 1);
    EXPECT_EQ(sent.value("recurrencetype").toString(), QStringLiteral("W"));
    // The table holds the weekday as the text Y; the request must carry it as a true JSON boolean,
    // not as a string.
    EXPECT_TRUE(sent.value("monday").isBool());
    EXPECT_EQ(F->LastConflictReport.size(), 1);
}

TEST_F(ScheduleEditing, AHeaderPressShowsItsResourceAndItsNotePictureOpensTheDayNote)
{
    // The first column alone gets a day note, as its picture is what this test presses.
    F = OpenBook({{11, Monday, 480, 1020, 1, QStringLiteral("Staff meeting")}, {12, Monday}}, Appts);
    ASSERT_TRUE(F);
    F->resize(1000, 2400);
    F->show();
    Pump();
    // repaint() draws at once, so the header has been painted before the note's rectangle is read
    // from the column's schedule.
    F->grdSchedules->repaint();
    TKalmoraResourceSchedule *rs = F->ScheduleOf(1);
    ASSERT_TRUE(rs);
    const QRect header = F->grdSchedules->GetHeaderRect();
    // the upper half selects the day and column only
    F->grdSchedulesHeaderMouseDown(Qt::LeftButton, 100, header.top() + 2, 1);
    F->grdSchedulesHeaderMouseUp(100, header.top() + 2, 1);
    EXPECT_EQ(F->grdSchedules->CurrentColumn(), 1);
    // Column 1 is now current, but the resource box must not have switched to its resource 11;
    // that is left to the lower half.
    EXPECT_NE(F->cbxResources->AsInteger(), 11);

    // the note picture opens the day's note
    ASSERT_FALSE(rs->SchedulingNoteRect.isEmpty());
    {
        QString title;
        // The handler writes to the local title by reference, so the seam must be emptied before
        // this block ends. The title is copied while the dialog is open and the dialog is then
        // cancelled.
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
                   std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &d) {
            title = d.lblTitle->text();
            return mrCancel;
        }));
        // The press is in the upper half at the picture's x; the release is what lands on the
        // picture's centre.
        F->grdSchedulesHeaderMouseDown(Qt::LeftButton, rs->SchedulingNoteRect.center().x(), header.top() + 2, 1);
        F->grdSchedulesHeaderMouseUp(rs->SchedulingNoteRect.center().x(), rs->SchedulingNoteRect.center().y(), 1);
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal, {});
        EXPECT_TRUE(title.startsWith(QStringLiteral("Daily Scheduling Notes on "))) << title.toStdString();
    }

    // the lower half shows that resource alone
    AnswerReload();
    // Two pixels above the header's last row is in the lower half. The reload is queued beforehand
    // because showing the resource alone loads the book again.
    F->grdSchedulesHeaderMouseDown(Qt::LeftButton, 100, header.bottom() - 2, 1);
    F->grdSchedulesHeaderMouseUp(100, header.bottom() - 2, 1);
    EXPECT_EQ(F->cbxResources->AsInteger(), 11);
}
