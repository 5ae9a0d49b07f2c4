// Editing the demo's book against the development server: an appointment
// dragged to another provider, resized, marked arrived (posting its service
// with "AO") and cancelled with a note; each change reloads the book once,
// and a change another sign-in makes reaches it by the push.
#include "Catalogue/KalmoraServices.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Editors/OrbelEdits.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "Schedule/KalmoraFindWaitingListDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"
#include "DateUtils.h"
#include "EventLoopWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace ScheduleEditingEndToEndLocal {

// Fixture for the tests below: it starts a server, signs in through the virtual SignInUser and
// opens the schedule module, whose form the tests drive directly. Derived fixtures replace the
// sign-in, so the same book is exercised with narrower rights. Results are mostly read back from
// the database through Column, which shows what was stored even where the book's loaded copy says
// something else.
class ScheduleEditingEndToEnd : public TClientEndToEnd
{
protected:
    // Filled in by SetUp from the active module's form and not deleted in this fixture. It stays
    // null when SetUp stops at an earlier assertion.
    TKalmoraScheduleModuleForm *Book = nullptr;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // SignInUser comes after the server start because the overrides add their user and rights
        // to the running server. A fatal assertion in a helper returns from that helper alone, so
        // the wrapper is what stops SetUp after a failed sign-in.
        ASSERT_NO_FATAL_FAILURE(SignInUser());
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
        TKCustomModule *module = Manager->ActiveModule();
        ASSERT_TRUE(module);
        Book = qobject_cast<TKalmoraScheduleModuleForm *>(module->Form());
        ASSERT_TRUE(Book);
        // The tests compute mouse points from ClientRect and GetCellRect, so the form gets a large
        // size and is really shown. The processEvents call below lets the show and resize take
        // effect before a test asks for a rectangle.
        Book->resize(1600, 2600);
        Book->show();
        QApplication::setActiveWindow(Book->window());
        QCoreApplication::processEvents();
        Book->ScheduleModule()->FResourceType = QStringLiteral("P");
    }
    virtual void SignInUser() { SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true); }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, and those are gone by the
        // time TearDown runs. Clearing the seams keeps a later dialog from calling a handler whose
        // captures no longer exist.
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {});
        TClientEndToEnd::TearDown();
    }
    // The cell of an appointment in the book: column and its first row.
    QPoint CellOf(int AID) const
    {
        // The search goes column by column and from the top row down, so for an appointment
        // covering several rows the hit is its first one. Column 0 is not searched, which is why a
        // found cell has x of 1 or more and callers can test x > 0.
        for (int c = 1; c < Book->grdSchedules->Columns()->Count(); ++c)
            for (int r = 0; r < Book->grdSchedules->RowCount(); ++r)
                if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r); a && a->ID == AID)
                    return {c, r};
        return {-1, -1};
    }
    // Makes the cell current, which is how the tests say what EditAppointment,
    // SetAppointmentStatus, MoveToWaitingList and the named actions work on. The {-1, -1} of a
    // failed CellOf is passed on unchecked, so a caller unsure of the appointment has to assert
    // the cell first.
    void Select(const QPoint &ACell)
    {
        Book->grdSchedules->SetCurrentColumn(ACell.x());
        Book->grdSchedules->SetCurrentRow(ACell.y());
    }
    // Finds the row whose slot starts exactly at AMinute, counted in minutes from midnight, and
    // skips sub rows. With slots at 600 and 615, 600 gives the row of ten o'clock while 605 gives
    // -1, since a minute inside a slot does not match.
    int RowOf(int AMinute) const
    {
        for (int r = 0; r < Book->grdSchedules->RowCount(); ++r)
            if (Book->SlotOf(r) && Book->SlotOf(r)->Time == AMinute && !Book->IsSubRow(r))
                return r;
        return -1;
    }
    // Reads one stored field of an appointment, past the book and its loaded copy. A placeholder
    // can bind a value but not a column name, so AName goes into the SQL text and has to be a real
    // column; the ID is bound.
    QVariant Column(int AID, const char *AName)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM APPOINTMENT WHERE ID = ?").arg(QLatin1String(AName)), {AID});
    }
};

// A front desk of the first office with the book and the status right only.
class StatusDeskEndToEnd : public ScheduleEditingEndToEnd
{
protected:
    void SignInUser() override
    {
        // The user has to exist and hold the rights before SignIn, so that the session begins with
        // them. AddUser's result is the user id that SetPrivilege needs.
        const int desk = Server.AddUser(QStringLiteral("desk"), QStringLiteral("Desk#2026-pw!"), QStringLiteral("Dee Desk"), 1);
        for (int right : {10030, 22500})
            Server.SetPrivilege(desk, 1, right, 0x8000);
        SignIn(QStringLiteral("desk"), QStringLiteral("Desk#2026-pw!"), 1, true);
    }
};

// A front desk whose only booking right is the waiting list's.
class WaitingListDeskEndToEnd : public ScheduleEditingEndToEnd
{
protected:
    void SignInUser() override
    {
        const int desk = Server.AddUser(QStringLiteral("wl"), QStringLiteral("Wl#2026-pw!"), QStringLiteral("Wendy List"), 1);
        // The booking in this fixture's test has to succeed on these rights alone, so adding one
        // here would weaken what that test proves.
        for (int right : {10030, 22500, 21700})
            Server.SetPrivilege(desk, 1, right, 0x8000);
        SignIn(QStringLiteral("wl"), QStringLiteral("Wl#2026-pw!"), 1, true);
    }
    void TearDown() override
    {
        // The base TearDown clears the note and appointment dialogs' seams but not this one. The
        // handler set in the test captures a local flag by reference, so it is dropped here before
        // the base runs.
        Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal, {});
        ScheduleEditingEndToEnd::TearDown();
    }
};

// A front desk of the first office with the book, its note and status
// rights only.
class NoteDeskEndToEnd : public ScheduleEditingEndToEnd
{
protected:
    void SignInUser() override
    {
        // The login name matters beyond the sign-in: the note test expects "desk" in NOTE_USERNAME
        // when this user wrote the note, and "desk2" when the other desk's text was kept.
        const int desk =
            Server.AddUser(QStringLiteral("desk"), QStringLiteral("Desk#2026-pw!"), QStringLiteral("Dee Desk"), 1);
        for (int right : {10030, 21011, 22500})
            Server.SetPrivilege(desk, 1, right, 0x8000);
        SignIn(QStringLiteral("desk"), QStringLiteral("Desk#2026-pw!"), 1, true);
    }
};

// A desk of the first office with the book and the blocking right only.
class BlockDeskEndToEnd : public ScheduleEditingEndToEnd
{
protected:
    void SignInUser() override
    {
        const int desk =
            Server.AddUser(QStringLiteral("bk"), QStringLiteral("Bk#2026-pw!"), QStringLiteral("Bea Block"), 1);
        // Rights are set between adding the user and signing in, as in the other desks. The editor
        // tests of this fixture open and save blockings with no more than these two.
        for (int right : {10030, 21013})
            Server.SetPrivilege(desk, 1, right, 0x8000);
        SignIn(QStringLiteral("bk"), QStringLiteral("Bk#2026-pw!"), 1, true);
    }
};

// A front desk of the first office who books and writes appointment notes,
// and a second desk (another sign-in) changing the same visit meanwhile.
class TwoDesksEndToEnd : public ScheduleEditingEndToEnd
{
protected:
    // The second client is a member so that OtherDeskSets can use it from inside a dialog handler,
    // while the book's own client waits for that dialog. It is not connected by SetUp: a test that
    // needs it starts it and logs it in.
    TKalmoraAppTransportClient Other;

    void SignInUser() override
    {
        const int desk =
            Server.AddUser(QStringLiteral("front"), QStringLiteral("Front#2026-pw!"), QStringLiteral("Fran Front"), 1);
        for (int right : {10030, 21010, 21011})
            Server.SetPrivilege(desk, 1, right, 0x8000);
        SignIn(QStringLiteral("front"), QStringLiteral("Front#2026-pw!"), 1, true);
    }
    void TearDown() override
    {
        // The second session ends before the base tears the rest down. This also runs after the
        // test of the deleted colour scheme, which does not start this client at all.
        Other.Logout();
        ScheduleEditingEndToEnd::TearDown();
    }
    // The other desk's edit of the stored visit, with a room and colour of its choosing.
    int OtherDeskSets(int AID, int ARoom, int AColor)
    {
        // UpdateAppointment takes the whole visit, so the fields this desk does not mean to change
        // are read from the stored row at the moment of the call. With stale or made-up values
        // here, the call would itself overwrite them, and a test could not tell which desk's save
        // lost a field.
        const auto stored = [&](const char *AName) { return Column(AID, AName); };
        const auto flag = [&](const char *AName) {
            // A null or empty stored flag becomes "N": only an exact "Y" counts as set, so the
            // call sends one of the two letters whatever the row holds.
            return stored(AName).toString() == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
        };
        // The answer is returned as a number and the tests expect 1. An answer that does not
        // convert gives 0, so it fails the same check.
        return Other
            .CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateAppointment"),
                      {AID, stored("INCIDENT_ID"),
                       QDate::fromString(stored("APPOINTMENT_DATE").toString(), Qt::ISODate).startOfDay(),
                       stored("START_TIME"), stored("DURATION"), stored("RESOURCE_ID"), ARoom, -1, AColor,
                       stored("NOTES"), flag("CONFIRMED"), stored("FEE_ID"), stored("TREATMENTLOCATION_ID"),
                       flag("AT_HOME"), flag("TELEHEALTH"), QStringLiteral("N")})
            .toInt();
    }
};

} // namespace ScheduleEditingEndToEndLocal

using namespace ScheduleEditingEndToEndLocal;

// One appointment goes through the whole sequence, and each stage starts from what the one before
// it stored: the resize measures the moved visit, and the billing stages change the resource it
// was dragged to. The stages therefore cannot be reordered. The visit is looked up and selected
// again after changes, because a reload can put it in another cell.
TEST_F(ScheduleEditingEndToEnd, DragResizeArriveAndCancelADemoAppointment)
{
    // a pending demo appointment of a provider, and another provider free at its time
    int id = 0, target = -1, start = 0;
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r) {
            const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
            // Blocks, visits without an incident and columns of another resource type are passed
            // over. ResourceTypeOf gives 0 for the provider columns this test drags between.
            if (!a || a->IsBlock() || a->Status() != QLatin1String("P") || a->IncidentID <= 0 ||
                Book->ResourceTypeOf(Book->ScheduleOf(c)->ResourceID) != 0)
                continue;
            // The other column must show the same date and open no later than the visit starts,
            // and it must stay open for 60 minutes after the visit ends, which leaves room for the
            // later resize. For a visit at 600 lasting 30, the column has to open by 600 and close
            // at 690 or later.
            for (int other = 1; other < Book->grdSchedules->Columns()->Count(); ++other) {
                const TKalmoraResourceSchedule *rs = Book->ScheduleOf(other);
                if (other == c || !rs || rs->ScheduleDate != Book->ScheduleOf(c)->ScheduleDate ||
                    Book->ResourceTypeOf(rs->ResourceID) != 0 || rs->StartTime > a->StartTime ||
                    rs->EndTime < a->StartTime + a->Duration + 60)
                    continue;
                bool free = true;
                // Row r is the visit's first row and is shared by both columns, so the walk down
                // starts there. It runs until 30 minutes past the end: for a visit at 600 lasting
                // 30, the slots from 600 up to but not including 660 must be empty. Checking just
                // the visit's own length would let the resize run into a neighbour.
                for (int rr = r; rr < Book->grdSchedules->RowCount() && Book->SlotOf(rr) &&
                                 Book->SlotOf(rr)->Time < a->StartTime + a->Duration + 30;
                     ++rr)
                    free = free && !Book->AppointmentAt(other, rr);
                if (free) {
                    // Plain numbers are kept instead of the pointer, because the appointment
                    // belongs to the book's loaded data and the book reloads after the drag.
                    id = a->ID;
                    target = other;
                    start = a->StartTime;
                    break;
                }
            }
        }
    ASSERT_GT(id, 0) << "no pending demo appointment with a free provider beside it";
    const int targetResource = Book->ScheduleOf(target)->ResourceID;

    // drag it over
    Select(CellOf(id));
    const QRect r = Book->CurrentAppointment()->ClientRect;
    // The grid's handlers are called directly with points inside the appointment. The press is 8
    // pixels below its top edge, away from the bottom edge that the resize below uses, and the 20
    // pixels sideways are enough to turn the press into a drag.
    Book->grdSchedulesMouseDown(Qt::LeftButton, r.center().x(), r.top() + 8);
    Book->grdSchedulesMouseMove(Qt::LeftButton, r.center().x() + 20, r.top() + 8);
    ASSERT_TRUE(Book->DragBoxVisible);
    // The counter is read just before the drop, so the check after it counts the reloads of this
    // one change. A difference of 2 would mean the book loaded twice for a single edit.
    int loads = Book->LoadCount();
    // The target column may lie outside the visible part of the grid. It is scrolled in and the
    // events are processed first, so that the cell rectangle below is the one on screen.
    Book->grdSchedules->ScrollToColumn(Book->grdSchedules->Columns()->GetItem(target));
    QCoreApplication::processEvents();
    const QRect cell = Book->grdSchedules->GetCellRect(target, RowOf(start));
    // MoveAppointment is given a global position, so the viewport point is mapped first. The
    // offset puts the point up and to the left of the cell's middle: a centre at global (400, 300)
    // becomes (394, 282).
    const QPoint corner = Book->grdSchedules->viewport()->mapToGlobal(cell.center()) - QPoint(6, 18);
    Book->MoveAppointment(corner.x(), corner.y());
    EXPECT_EQ(Column(id, "RESOURCE_ID").toInt(), targetResource);
    EXPECT_EQ(Book->LoadCount(), loads + 1);

    // resize it by one slot
    Select(CellOf(id));
    ASSERT_TRUE(Book->CurrentAppointment());
    // The old length is kept because the reload brings the new one, and both the row to release on
    // and the expected duration are counted from the old.
    const int length = Book->CurrentAppointment()->Duration;
    const QRect moved = Book->CurrentAppointment()->ClientRect;
    const int bottom = moved.y() + moved.height();
    // A press 2 pixels above the bottom edge starts a resize, which the handler reports by
    // returning true. Without that result the release below would not be testing a resize.
    ASSERT_TRUE(Book->grdSchedulesBeforeMouseDown(Qt::LeftButton, moved.center().x(), bottom - 2));
    // The slot that starts where the visit now ends is the first one it does not cover. Releasing
    // in that row takes it in: with a visit at 600 lasting 30 and an interval of 15, the release
    // is in the row of 630 and the stored duration becomes 45.
    const QRect last = Book->grdSchedules->GetCellRect(target, RowOf(start + length));
    loads = Book->LoadCount();
    Book->grdSchedulesMouseUp(Qt::LeftButton, moved.center().x(), last.center().y());
    EXPECT_EQ(Column(id, "DURATION").toInt(), length + Book->AppointmentLabelInterval());
    EXPECT_EQ(Book->LoadCount(), loads + 1);

    // arrived in a column linked to no provider: nobody could bill the
    // service, so nothing is posted and the book says why
    Res->User()->Settings()->SetAutoChargeUpon(QStringLiteral("AO"));
    Res->GlobalSettings()->SetTimeSheetEnabled(false);
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = NULL WHERE ID = ?"), {targetResource});
    Select(CellOf(id));
    Book->SetAppointmentStatus(QStringLiteral("A"));
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("A"));
    // Only services of a committed batch are counted, so a service left waiting in an open batch
    // would not pass as posted. The same query serves the refused and the successful arrival.
    const QString services = QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE APPOINTMENT_ID = ? AND "
                                            "BATCH_COMMITTED = 'Y'");
    EXPECT_EQ(Server.Scalar(services, {id}).toInt(), 0);
    // This is a fatal check because first() on an empty list is not valid.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().contains(QStringLiteral("Billing provider is missing"))) << Res->Shown.first().toStdString();
    Res->Shown.clear();

    // arrived in a provider's column: its service is posted in a committed
    // batch, its charge lines with it, under that provider
    Select(CellOf(id));
    // The visit is still arrived from the stage above, and setting a status it already has is
    // refused. Going back to pending makes the next arrival a real change that can post the
    // service.
    Book->SetAppointmentStatus(QStringLiteral("P"));
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 222 WHERE ID = ?"), {targetResource});
    Select(CellOf(id));
    Book->SetAppointmentStatus(QStringLiteral("A"));
    EXPECT_GE(Server.Scalar(services, {id}).toInt(), 1);
    // Counts the lines that would be wrong, those of a provider other than 222 or not posted, and
    // expects none; COALESCE makes a missing POSTED count as not posted. An empty result would
    // also give 0, so the check above, that at least one service exists, is needed with it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION T JOIN TRANSACTION_FEE F ON "
                                           "F.TRANSACTION_ID = T.ID WHERE T.APPOINTMENT_ID = ? AND (T.PROVIDER_ID <> 222 OR "
                                           "COALESCE(F.POSTED, 'N') <> 'Y')"),
                            {id})
                  .toInt(),
              0);

    // cancelled with a note
    Res->GlobalSettings()->SetNeedCommentForAppointmentCancellation(true);
    // The seam replaces the dialog's modal run. The handler gets the real form, fills it in as a
    // user would and returns the button pressed, so the test does not block on a window.
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([](TKalmoraAppointmentNotesDialogForm &d) {
        d.memNotes->SetAsValue(QStringLiteral("Flu"));
        return mrOk;
    }));
    Select(CellOf(id));
    Book->SetAppointmentStatus(QStringLiteral("X"));
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("X"));
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Flu"));
    // A cancelled visit must stay in the book and not vanish with the reload; the next line then
    // compares the book's own copy with the stored status.
    ASSERT_NE(CellOf(id).x(), -1);
    EXPECT_EQ(Book->LocateAppointment(id)->Status(), QStringLiteral("X"));

    // another sign-in sets it pending again: the book follows by the push
    TKalmoraAppTransportClient other;
    // This client has its own connection and session. Its change is not made through the book, so
    // the book can learn of it only from the server.
    other.SetHeartbeatInterval(60);
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());
    EXPECT_EQ(other.CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeAppointmentStatus"),
                             {id, QStringLiteral("P"), 0, QStringLiteral("Flu"), QStringLiteral("N"), QString()})
                  .toInt(),
              1);
    // The push arrives through the event loop some time after the call has returned, so the status
    // cannot be checked at once. The appointment is looked up anew on each try, because a reload
    // may replace the object, and a null in between just means waiting on.
    EXPECT_TRUE(WaitFor([&] {
        const TKalmoraAppointment *a = Book->LocateAppointment(id);
        return a && a->Status() == QLatin1String("P");
    }));
    other.Logout();
}

// Charging on arrival stops at a fee the payor refuses. The appointment's
// batch already holds a service an earlier attempt left uncommitted: the stop
// takes back only what this attempt posted, so that service and its charge
// line stay as they were.
TEST_F(ScheduleEditingEndToEnd, AChargeStoppedByARefusedFeeLeavesTheEarlierServicesOfTheBatch)
{
    // a pending appointment in a provider's column whose incident bills a party
    int id = 0;
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r) {
            const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
            if (!a || a->IsBlock() || a->Status() != QLatin1String("P") || a->IncidentID <= 0
                || Book->ResourceTypeOf(Book->ScheduleOf(c)->ResourceID) != 0)
                continue;
            // These conditions are asked of the database. Without a linked provider the charge
            // would stop with the missing-provider message instead, and without a billed party
            // there would be nobody to refuse the fee, so the test would not reach the stop it is
            // about.
            if (Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID "
                                             "WHERE A.ID = ? AND R.PROVIDER_ID > 0 AND A.FEE_ID > 0 AND EXISTS (SELECT 1 "
                                             "FROM BILLING_RULE B WHERE B.INCIDENT_ID = A.INCIDENT_ID AND B.PARTY_ID > 0)"),
                              {a->ID})
                    .toInt()
                > 0)
                id = a->ID;
        }
    ASSERT_GT(id, 0) << "no pending demo appointment of a provider whose incident bills a party";
    const int incident = Column(id, "INCIDENT_ID").toInt();
    const int fee = Column(id, "FEE_ID").toInt();
    // an earlier attempt's service of another fee, waiting uncommitted in the appointment's batch
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, APPOINTMENT_ID, INCIDENT_ID, FEE_ID, BATCH_ID, "
                               "BATCH_COMMITTED, AMOUNT) VALUES (990001, ?, ?, (SELECT MIN(ID) FROM FEE WHERE ID <> ?), "
                               "990, 'N', '40')"),
                {id, incident, fee});
    // The planted service gets a charge line in the same unposted state. With both rows in place
    // the test can see a clean-up that spares the service but removes its charge line.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                               "(990002, 990001, (SELECT MIN(PARTY_ID) FROM BILLING_RULE WHERE INCIDENT_ID = ?), '40', 'N')"),
                {incident});
    // every party of the incident refuses the appointment's fee
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, RATE, FEE_ALLOWED) SELECT ?, PARTY_ID, '10', "
                               "'N' FROM BILLING_RULE WHERE INCIDENT_ID = ? AND PARTY_ID > 0"),
                {fee, incident});
    // Takes the appointment's services and their charge lines as text, so one comparison notices a
    // row that was added, removed or altered. It queries afresh at each call, which lets the same
    // lambda give the state before and after.
    const auto services = [this, id] {
        return RowsText(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("APPOINTMENT_ID = ?"), {id}) + u'\n'
               + RowsText(QStringLiteral("TRANSACTION_FEE"),
                          QStringLiteral("TRANSACTION_ID IN (SELECT ID FROM SERVICE_TRANSACTION WHERE APPOINTMENT_ID = ?)"),
                          {id});
    };
    const QString before = services();
    // Proves that the snapshot covers the planted service. If it were missing here, equal
    // snapshots at the end would say nothing about it.
    ASSERT_TRUE(before.contains(QStringLiteral("990001")));

    Res->User()->Settings()->SetAutoChargeUpon(QStringLiteral("AO"));
    Res->GlobalSettings()->SetTimeSheetEnabled(false);
    Select(CellOf(id));
    Book->SetAppointmentStatus(QStringLiteral("A"));
    // The arrival itself stands although its charge was refused: the stop undoes what was posted,
    // not the status.
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("A"));
    ASSERT_FALSE(Res->Shown.isEmpty());
    EXPECT_TRUE(Res->Shown.first().startsWith(QStringLiteral("Invalid fee code."))) << Res->Shown.first().toStdString();
    Res->Shown.clear();
    EXPECT_EQ(services(), before) << "the earlier service and its charge line are kept";
}

// Another desk writes a note on an appointment after this book loaded: a
// status change or a move to the waiting list here keeps it, the note
// dialog of a cancellation and the appointment's editor start from it, and
// an edit leaving the note, the confirmation or the time alone keeps what the
// other desk stored while it was open.
TEST_F(ScheduleEditingEndToEnd, AStatusChangeKeepsTheNoteAnotherDeskWroteSinceTheBookLoaded)
{
    Res->User()->Settings()->SetAutoChargeUpon(QString());
    QList<int> pending;
    // Four different visits are needed, since each is put to its own use below. An appointment
    // fills several rows, so without the contains check a long one would be taken more than once.
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && pending.size() < 4; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && pending.size() < 4; ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
                a && !a->IsBlock() && a->Status() == QLatin1String("P") && a->IncidentID > 0 && Book->ScheduleOf(c)
                && !pending.contains(a->ID))
                pending << a->ID;
    ASSERT_EQ(pending.size(), 4) << "no four pending demo appointments in the book";
    const QString written = QStringLiteral("Bring the x-rays");
    // The notes are written straight to the table and the book is not reloaded, so its copies are
    // now older than the stored rows. That gap is what the rest of the test works on: a save that
    // sent the loaded note back would wipe this one.
    for (int id : pending)
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ?, NOTE_USERNAME = 'desk2' WHERE ID = ?"),
                    {written, id});

    Select(CellOf(pending[0]));
    Book->SetAppointmentStatus(QStringLiteral("A"));
    EXPECT_EQ(Column(pending[0], "STATUS").toString(), QStringLiteral("A"));
    EXPECT_EQ(Column(pending[0], "NOTES").toString(), written);
    Select(CellOf(pending[2]));
    Book->MoveToWaitingList();
    EXPECT_EQ(Column(pending[2], "NOTES").toString(), written);

    QString opened;
    const QString meanwhile = QStringLiteral("Running late, desk 2");
    // While the editor is open its fields still hold the values it opened with, and the other desk
    // then changes three of them in the database. The handler presses OK without touching a field,
    // so the save has to leave all three as the other desk stored them.
    Seams::Set(
        KalmoraScheduleSeams::AppointmentDialogModal,
        std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
            opened = d.memApptNotes->AsValue();
            // The other desk also confirms it by phone and moves it five minutes on.
            Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ?, CONFIRMED = 'Y', START_TIME = START_TIME + 5 "
                                       "WHERE ID = ?"),
                        {meanwhile, pending[3]});
            return mrOk;
        }));
    const int start = Column(pending[3], "START_TIME").toInt();
    // Starting from "N" means that the "Y" expected after the edit can come only from the other
    // desk's update inside the handler.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET CONFIRMED = 'N' WHERE ID = ?"), {pending[3]});
    Select(CellOf(pending[3]));
    Book->EditAppointment();
    EXPECT_EQ(opened, written);
    EXPECT_EQ(Column(pending[3], "NOTES").toString(), meanwhile);
    EXPECT_EQ(Column(pending[3], "CONFIRMED").toString(), QStringLiteral("Y"));
    // If the visit started at 600, the open editor still holds 600 while the row says 605. Getting
    // 605 back shows that the untouched time was not written over it.
    EXPECT_EQ(Column(pending[3], "START_TIME").toInt(), start + 5);

    // The appointment's own note action shows the stored note too.
    QString noted;
    Seams::Set(
        KalmoraScheduleSeams::AppointmentNotesDialogModal,
        std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &d) {
            noted = d.memNotes->AsValue();
            return mrOk;
        }));
    Select(CellOf(pending[1]));
    Book->Action(QStringLiteral("actAddEditAppointmentNote"))->Execute();
    EXPECT_EQ(noted, written);
    EXPECT_EQ(Column(pending[1], "NOTES").toString(), written);

    // With this setting a cancellation asks for a note, which brings up the dialog the next
    // handler answers.
    Res->GlobalSettings()->SetNeedCommentForAppointmentCancellation(true);
    QString shown;
    Seams::Set(
        KalmoraScheduleSeams::AppointmentNotesDialogModal,
        std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &d) {
            shown = d.memNotes->AsValue();
            // The text is added to what the dialog showed. The stored result can be the other
            // desk's note followed by "Flu" only if the dialog opened on the stored note and not
            // on the book's older copy.
            d.memNotes->SetAsValue(shown + QStringLiteral("\nFlu"));
            return mrOk;
        }));
    Select(CellOf(pending[1]));
    Book->SetAppointmentStatus(QStringLiteral("X"));
    EXPECT_EQ(shown, written);
    EXPECT_EQ(Column(pending[1], "NOTES").toString(), written + QStringLiteral("\nFlu"));
}

// Another desk cancelled the visit while this book still shows it pending:
// cancelling it here again, or moving it to the waiting list, is refused and
// said, the other desk's note and status stamp stay, no client is put on the
// list, and the book shows the stored status.
TEST_F(StatusDeskEndToEnd, ACancellationAnotherDeskMadeMeanwhileIsNotMadeAgain)
{
    // Pairs each action with the message expected for it. Both meet the same stale book but are
    // refused in different words, so the text also shows which check answered.
    const struct
    {
        const char *Action, *Refusal;
    } roads[] = {{"actClientCancelled", "The appointment already has this status."},
                 {"actMoveToWaitingList", "The appointment is already cancelled."}};
    // The two passes need different visits, because the first one is cancelled for good after its
    // pass.
    QList<int> used;
    for (const auto &road : roads) {
        SCOPED_TRACE(road.Action);
        int id = 0;
        for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
            for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r)
                if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
                    a && !a->IsBlock() && a->ID > 0 && a->Status() == QLatin1String("P") && Book->ScheduleOf(c)
                    && !used.contains(a->ID))
                    id = a->ID;
        ASSERT_GT(id, 0) << "no pending demo appointment in the book";
        used << id;
        const QString written = QStringLiteral("Flu (desk 2)");
        // The row changes behind the book, which goes on showing the visit as pending. The action
        // therefore stays enabled, and the refusal has to come from comparing with the stored
        // status.
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'X', NOTES = ?, LASTSTATUS_USERNAME = 'desk2' WHERE ID = ?"),
                    {written, id});
        const int waiting = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt();
        Res->GlobalSettings()->SetNeedCommentForAppointmentCancellation(true);
        // The handler would write a different note. If the refused cancellation stored anything,
        // "Cold (desk 1)" would turn up in the row and the comparison with the other desk's note
        // would fail.
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
                   std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>(
                       [&](TKalmoraAppointmentNotesDialogForm &d) {
                           d.memNotes->SetAsValue(QStringLiteral("Cold (desk 1)"));
                           return mrOk;
                       }));
        Res->Shown.clear();
        Select(CellOf(id));
        TCustomAction *action = Book->Action(QLatin1String(road.Action));
        // Update works out the action's enabled state again for the newly selected cell; without
        // it the assertion could read the state of an earlier selection.
        action->Update();
        ASSERT_TRUE(action->Enabled());
        // a refusal the shell showed ends the action silently
        EXPECT_THROW(action->Execute(), EAbort);
        ASSERT_EQ(Res->Shown.size(), 1);
        EXPECT_TRUE(Res->Shown.first().contains(QLatin1String(road.Refusal))) << Res->Shown.first().toStdString();
        Res->Shown.clear();
        // the book reloads as the event loop turns
        QCoreApplication::processEvents();
        EXPECT_EQ(Column(id, "NOTES").toString(), written);
        EXPECT_EQ(Column(id, "LASTSTATUS_USERNAME").toString(), QStringLiteral("desk2"));
        // An equal count shows that the refused move put no client on the list before it stopped.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt(), waiting);
        const QPoint cell = CellOf(id);
        ASSERT_GT(cell.x(), 0);
        EXPECT_EQ(Book->AppointmentAt(cell.x(), cell.y())->Status(), QStringLiteral("X"));
    }
}

// The desk cancels a visit and books the slot it frees for the waiting
// client the list offers her.
TEST_F(WaitingListDeskEndToEnd, TheWaitingListOfferBooksTheFreedSlotForTheDesk)
{
    int id = 0;
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r); a && !a->IsBlock() && a->ID > 0
                && a->Status() == QLatin1String("P") && a->RecurrenceID <= 0 && Book->ScheduleOf(c))
                id = a->ID;
    ASSERT_GT(id, 0) << "no pending demo appointment in the book";
    // The client, day and start are read before the cancellation, since they describe the slot
    // that must be filled afterwards.
    const int client = Column(id, "CLIENT_ID").toInt();
    const QVariant day = Column(id, "APPOINTMENT_DATE");
    const int start = Column(id, "START_TIME").toInt();
    // The waiting client differs from the one who cancels, so the booking found at the end cannot
    // be the old visit. If there is no such client, MIN gives null, which reads as 0; the incident
    // lookup then gives 0 as well and the assertion below stops the test.
    const int waiting = Server.Scalar(QStringLiteral("SELECT MIN(CLIENT_ID) FROM INCIDENT WHERE CLIENT_ID <> ?"), {client}).toInt();
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = ?"), {waiting}).toInt();
    ASSERT_GT(incident, 0);
    // the only entry the list offers
    Server.Exec(QStringLiteral("UPDATE WAITING_LIST SET DELETED = 'Y'"));
    // The entry asks for the cancelled visit's own duration, so it fits the freed slot exactly.
    Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, DURATION, SCHEDULED) "
                               "VALUES (?, ?, 1, ?, 'N')"),
                {waiting, incident, Column(id, "DURATION")});
    const int entry = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WAITING_LIST")).toInt();
    Res->User()->Settings()->SetTriggerWaitingList(true);
    // the booking checks' questions are answered "Continue"
    Res->TaskDialogRunner = [this](TKTaskDialog &d) {
        // A dialog titled "Confirmation" is answered with its first button. Another one is
        // recorded in Shown and cancelled, so an unexpected message ends up in the failure text of
        // the empty-list check below.
        if (d.Title() == QLatin1String("Confirmation"))
            return int(TaskDialogFirstButtonID);
        Res->Shown << d.Instruction() + QLatin1Char('|') + d.Content();
        return int(mrCancel);
    };
    bool offered = false;
    // OK is pressed without choosing anything on the form, so the booking has to come from the
    // entry the list opened on. The flag records that the offer was made at all.
    Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal,
               std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>([&](TKalmoraFindWaitingListDialogForm &) {
                   offered = true;
                   return mrOk;
               }));
    Select(CellOf(id));
    TCustomAction *cancel = Book->Action(QStringLiteral("actClientCancelled"));
    cancel->Update();
    ASSERT_TRUE(cancel->Enabled());
    cancel->Execute();
    EXPECT_TRUE(offered);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    Res->Shown.clear();
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("X"));
    // Exactly one is expected: none would mean the offer did not book, and two that the slot was
    // booked twice. The status condition leaves cancelled visits out.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND APPOINTMENT_DATE = ? AND "
                                           "START_TIME = ? AND STATUS = 'P'"),
                            {waiting, day, start})
                  .toInt(),
              1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SCHEDULED FROM WAITING_LIST WHERE ID = ?"), {entry}).toString(),
              QStringLiteral("Y"));
}

// While the note dialog of a status, of the move to the waiting list or of
// the appointment's own note is open, another desk stores a new note: a
// user who presses OK on the note as it opened keeps the other desk's note
// and its author; one who wrote his own stores it under his name.
TEST_F(NoteDeskEndToEnd, ANoteLeftAsItsDialogOpenedKeepsWhatAnotherDeskStoredMeanwhile)
{
    Res->User()->Settings()->SetAutoChargeUpon(QString());
    Res->GlobalSettings()->SetNeedCommentForAppointmentNoShow(true);
    // The two settings make the no-show and the cancellation ask for a note. Without them those
    // roads would change the status with no dialog, and the handler would not run.
    Res->GlobalSettings()->SetNeedCommentForAppointmentCancellation(true);
    struct TRoad
    {
        const char *Name;
        // Runs on whatever appointment is selected, so the loop selects the visit before calling
        // it.
        std::function<void()> Run;
    };
    const std::vector<TRoad> roads{
        {"did not attend", [&] { Book->SetAppointmentStatus(QStringLiteral("N")); }},
        {"therapist cancellation", [&] { Book->SetAppointmentStatus(QStringLiteral("T")); }},
        {"move to the waiting list", [&] { Book->MoveToWaitingList(); }},
        {"appointment note", [&] { Book->Action(QStringLiteral("actAddEditAppointmentNote"))->Execute(); }}};
    QList<int> pending;
    // The whole book is searched with no early end, because this test uses up many visits. The
    // contains check keeps a visit that spans several rows from being listed twice.
    for (int c = 1; c < Book->grdSchedules->Columns()->Count(); ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount(); ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
                a && !a->IsBlock() && a->ID > 0 && a->Status() == QLatin1String("P") && Book->ScheduleOf(c)
                && !pending.contains(a->ID))
                pending << a->ID;
    // Four roads, each run with and without a typed note, take eight visits, and the case after
    // the loop takes a ninth. The comparison is therefore strict: more than 8, not 8.
    ASSERT_GT(pending.size(), int(roads.size()) * 2) << "too few pending demo appointments in the book";
    const QString first = QStringLiteral("Prefers mornings");
    const QString meanwhile = QStringLiteral("Called: stuck in traffic, will come at 11 (desk 2)");
    const QString own = QStringLiteral("Flu, will call to rebook");
    int next = 0;
    for (const TRoad &road : roads)
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(road.Name) + (typed ? ", a note typed" : ", the note left as shown"));
            // Each run takes a fresh visit, because the run before it has given its own another
            // status or note.
            const int id = pending[next++];
            Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ?, NOTE_USERNAME = 'desk2' WHERE ID = ?"),
                        {first, id});
            QString shown;
            Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
                       std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>(
                           [&](TKalmoraAppointmentNotesDialogForm &d) {
                               // The text is read before the other desk's update, so it is what
                               // the dialog opened on. The update then falls between opening and
                               // OK, which is the moment the test is about.
                               shown = d.memNotes->AsValue();
                               Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ?, NOTE_USERNAME = 'desk2' "
                                                          "WHERE ID = ?"),
                                           {meanwhile, id});
                               if (typed)
                                   d.memNotes->SetAsValue(own);
                               return mrOk;
                           }));
            const QPoint cell = CellOf(id);
            ASSERT_GT(cell.x(), 0);
            Select(cell);
            road.Run();
            // a cancellation warns of the client's other visits that day
            Res->Shown.removeIf([](const QString &m) { return m.contains(QStringLiteral("other appointment(s)")); });
            EXPECT_EQ(shown, first);
            // Text and author must go together. Left alone, the row keeps the other desk's text
            // and "desk2"; with a typed note it holds the user's text and "desk". A mix would
            // credit one desk with the other's words.
            EXPECT_EQ(Column(id, "NOTES").toString(), typed ? own : meanwhile);
            EXPECT_EQ(Column(id, "NOTE_USERNAME").toString(), typed ? QStringLiteral("desk") : QStringLiteral("desk2"));
        }
    // A note the status needs stays the one shown when the other desk
    // emptied it meanwhile.
    const int id = pending[next];
    // After the loop next is 8, so this is the ninth visit, untouched so far. The note is set
    // without reloading the book, as in the loop.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ? WHERE ID = ?"), {first, id});
    Seams::Set(
        KalmoraScheduleSeams::AppointmentNotesDialogModal,
        std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &) {
            Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = '' WHERE ID = ?"), {id});
            return mrOk;
        }));
    Select(CellOf(id));
    Book->SetAppointmentStatus(QStringLiteral("N"));
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("N"));
    // Here the rule of the loop gives way. The user left the note alone, but keeping the other
    // desk's emptied one would leave a no-show without the note it needs, so the shown text is
    // stored again.
    EXPECT_EQ(Column(id, "NOTES").toString(), first);
}

// The blocking's editor opens on the text stored now; when another desk
// changes it while the editor is open, a user who left the text alone keeps
// the other desk's, one who wrote his own stores it.
TEST_F(BlockDeskEndToEnd, ABlockingsTextLeftAloneKeepsWhatAnotherDeskStoredMeanwhile)
{
    int id = 0;
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r); a && a->IsBlock() && a->ID > 0)
                id = a->ID;
    ASSERT_GT(id, 0) << "no demo blocking in the book";
    const QString renamed = QStringLiteral("Lunch (desk 2)");
    const QString meanwhile = QStringLiteral("Staff meeting (moved to room 3)");
    const QString own = QStringLiteral("Team lunch");
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DESCRIPTION = ? WHERE ID = ?"), {renamed, id});
    // Both passes use the same blocking, so their order counts. The first opens on the renamed
    // text, the other desk stores the meeting text and that stays. The second therefore opens on
    // the meeting text, the other desk puts the renamed one back, and the user's own text wins.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a text typed" : "the text left as shown");
        QString opened;
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
                   std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                       opened = d.edtDescription->AsValue();
                       // The other desk writes a text different from the one the editor just
                       // opened on. Storing the same text again would be no change, and the pass
                       // would prove nothing.
                       Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DESCRIPTION = ? WHERE ID = ?"),
                                   {typed ? renamed : meanwhile, id});
                       if (typed)
                           d.edtDescription->SetAsValue(own);
                       return mrOk;
                   }));
        // The cell is looked up in each pass, since the save of the first may have reloaded the
        // book.
        const QPoint cell = CellOf(id);
        ASSERT_GT(cell.x(), 0);
        Select(cell);
        Book->EditAppointment();
        EXPECT_EQ(opened, typed ? meanwhile : renamed);
        EXPECT_EQ(Column(id, "DESCRIPTION").toString(), typed ? own : meanwhile);
    }
}

// Desk A edits a visit and changes only its note while desk B gives it a
// room and a colour: A's OK keeps B's room and colour with A's note. A field
// both change takes the value of the desk that confirms last only when that
// desk changed it: A's colour wins over B's when A picked one.
TEST_F(TwoDesksEndToEnd, AnEditKeepsTheRoomAndColourAnotherDeskChangedWhileItWasOpen)
{
    int id = 0;
    // The visit must start without a room, so that the room found after the edit can only be the
    // one the other desk gave it.
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
                a && !a->IsBlock() && a->Status() == QLatin1String("P") && a->IncidentID > 0 && a->RoomResourceID <= 0
                && Book->ScheduleOf(c) && Book->ResourceTypeOf(Book->ScheduleOf(c)->ResourceID) == 0)
                id = a->ID;
    ASSERT_GT(id, 0) << "no pending demo appointment in a provider's column";
    Server.Exec(
        QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ALWAYS_AVAILABLE) VALUES "
                       "('R', 1, 'Hydro pool', 'N')"));
    const int room = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    // The room is not marked always available, so it gets opening hours of its own: a row for each
    // WEEK from 0 to 6, from minute 0 to 1440. That way it is open whichever day the chosen visit
    // falls on.
    for (int week = 0; week < 7; ++week)
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                                   "START_TIME, END_TIME) VALUES (1, ?, 'R', ?, 0, 1440)"),
                    {room, week});
    // Picks a colour the visit does not have yet, so that the other desk's save is a real change.
    // COALESCE is needed because comparing an ID with null is not true for any row, and a visit
    // without a colour would then find none.
    const int colour = Server
                           .Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT_COLOR WHERE ID <> COALESCE((SELECT "
                                                  "COLOR_ID FROM APPOINTMENT WHERE ID = ?), 0)"),
                                   {id})
                           .toInt();
    const int fee = Column(id, "FEE_ID").toInt();
    ASSERT_GT(colour, 0);
    Other.SetHeartbeatInterval(60);
    Other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(Other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());

    // The other desk's answer is carried out of the handler and checked after the edit. The fatal
    // assertions of the test library need a function returning void, and the handler returns a
    // modal result.
    int answered = 0;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                   // The typed note exists only in the form at this point. The other desk's call
                   // just below rereads the stored row and so sends the old note; the new one must
                   // still win when this dialog is confirmed.
                   d.memApptNotes->SetAsValue(QStringLiteral("Bring a towel"));
                   answered = OtherDeskSets(id, room, colour);
                   return mrOk;
               }));
    Select(CellOf(id));
    Book->EditAppointment();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Bring a towel"));
    EXPECT_EQ(Column(id, "ROOM_RESOURCEID").toInt(), room);
    EXPECT_EQ(Column(id, "COLOR_ID").toInt(), colour);
    EXPECT_EQ(Column(id, "FEE_ID").toInt(), fee);

    // Both change the colour: the desk that picked one last and confirms wins.
    const int mine =
        Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT_COLOR WHERE ID <> ?"), {colour}).toInt();
    ASSERT_GT(mine, 0);
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                   d.cbxColors->SetAsInteger(mine);
                   // The other desk takes the room away and picks a colour that differs from the
                   // stored one: if that is 1 it sends 2, otherwise 1. In this round both desks
                   // change the colour, but only one of them changes the room.
                   answered = OtherDeskSets(id, -1, colour == 1 ? 2 : 1);
                   return mrOk;
               }));
    Select(CellOf(id));
    Book->EditAppointment();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(Column(id, "COLOR_ID").toInt(), mine);
    // The editor opened with the room and the user left it alone, so the removal stands. A null
    // column reads as 0, so the check accepts null as well as -1.
    EXPECT_LE(Column(id, "ROOM_RESOURCEID").toInt(), 0) << "the room the other desk took away stays away";
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Bring a towel"));
}

// A blocking booked in a room's column keeps the room as its main resource;
// the blocking desk changing only its text leaves it in the room (the
// editor opens on the room, not on no resource).
TEST_F(BlockDeskEndToEnd, AnEditOfABlockingBookedInARoomKeepsItInTheRoom)
{
    Server.Exec(
        QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ALWAYS_AVAILABLE) VALUES "
                       "('R', 1, 'Hydro pool', 'N')"));
    const int room = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    for (int week = 0; week < 7; ++week)
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                                   "START_TIME, END_TIME) VALUES (1, ?, 'R', ?, 0, 1440)"),
                    {room, week});
    // Booked as the book books a blocking in a room's column (rresourceid = the room).
    TKalmoraAppTransportClient other;
    other.SetHeartbeatInterval(60);
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());
    Res->GlobalSettings()->SetDefaultBlockingColor(0x800080);
    // Tomorrow keeps the blocking in the future on whatever day the test runs.
    const QDate day = QDate::currentDate().addDays(1);
    // The day number fills both %1 marks, which makes the start and end dates the same, and the
    // room goes into %2. The presourceid is -1, so the room is the one resource named. The cast to
    // qint64 writes the day as a whole number in the JSON.
    const QString request =
        QStringLiteral("{\"locationid\":1,\"startdate\":%1,\"enddate\":%1,\"starttime\":600,\"duration\":30,"
                       "\"expirydate\":0,\"endperiod\":\"\",\"endduration\":0,\"description\":\"Pool cleaning\","
                       "\"colorid\":0,\"feeid\":-1,\"notes\":\"\",\"presourceid\":-1,\"rresourceid\":%2,"
                       "\"eresourceid\":-1,\"recurrencetype\":\"1\",\"recurrenceday\":0,\"recurrenceweek\":0,"
                       "\"bookoption\":\"2\",\"copynotes\":false,\"donotcountasavailabletime\":false}")
            .arg(qint64(DateToDayNumber(day)))
            .arg(room);
    const QString answer =
        other.CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AddBlocking"), {request}).toString();
    other.Logout();
    // A refusal that is not a JSON object parses to an empty one, which gives an id of 0. The
    // assertion below then prints the raw answer.
    const int id = QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("id")).toInt();
    ASSERT_GT(id, 0) << answer.toStdString();
    // The starting point of the test: although the room was sent as rresourceid, it is stored as
    // the main resource. If it were not, the last check could not show that the edit kept it
    // there.
    ASSERT_EQ(Column(id, "RESOURCE_ID").toInt(), room);

    // The appointment is filled in by hand with the values just booked and passed to
    // UpdateBlocking directly, so the test does not depend on the room having a column in the
    // book. It lives on the stack and has to outlast that call.
    TKalmoraAppointment A;
    A.ID = id;
    A.LocationID = 1;
    A.SetStatus(QStringLiteral("B"));
    A.RoomResourceID = room;
    A.StartDate = day;
    A.StartTime = 600;
    A.Duration = 30;
    A.Description = QStringLiteral("Pool cleaning");
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                   d.edtDescription->SetAsValue(QStringLiteral("Pool cleaning (deep)"));
                   // The form's own OK handler is run and its result returned, where other tests
                   // simply return mrOk. A form that refused to close would not give mrOk, so an
                   // editor opened without a resource could not pass unnoticed.
                   d.btnOKClick();
                   return d.ModalResult();
               }));
    EXPECT_TRUE(Book->UpdateBlocking(1, &A));
    EXPECT_EQ(Column(id, "DESCRIPTION").toString(), QStringLiteral("Pool cleaning (deep)"));
    EXPECT_EQ(Column(id, "RESOURCE_ID").toInt(), room) << "the blocking left the room's column";
}

// A colour scheme deleted since (its row kept) still colours the visits that
// carry it: an edit that leaves the colour alone keeps it, though the
// editor's list no longer offers it.
TEST_F(TwoDesksEndToEnd, AnEditKeepsAColourWhoseSchemeWasDeletedWhenLeftAlone)
{
    int id = 0;
    for (int c = 1; c < Book->grdSchedules->Columns()->Count() && !id; ++c)
        for (int r = 0; r < Book->grdSchedules->RowCount() && !id; ++r)
            if (const TKalmoraAppointment *a = Book->AppointmentAt(c, r);
                a && !a->IsBlock() && a->Status() == QLatin1String("P") && a->IncidentID > 0 && a->RoomResourceID <= 0
                && Book->ScheduleOf(c) && Book->ResourceTypeOf(Book->ScheduleOf(c)->ResourceID) == 0)
                id = a->ID;
    ASSERT_GT(id, 0);
    const int colour = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT_COLOR")).toInt();
    ASSERT_GT(colour, 0);
    // The visit gets the scheme's id and a copy of its colour value, the two fields that are
    // compared after the edit.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET COLOR_ID = ?, COLOR = (SELECT COLOR FROM APPOINTMENT_COLOR "
                               "WHERE ID = ?) WHERE ID = ?"),
                {colour, colour, id});
    // The shade is read from the visit before the scheme is deleted. It is the value that must
    // survive the edit, whatever the scheme table says by then.
    const int shade = Column(id, "COLOR").toInt();
    Res->GlobalSettings()->SetDefaultAppointmentColor(0x80FFFF);
    // The scheme deleted as the settings dialog deletes it.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT_COLOR SET DELETED = 'Y', DELETE_STAMP = '2026-01-01T00:00:00', "
                               "DELETED_BY = 1 WHERE ID = ?"),
                {colour});
    bool accepted = false;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                   d.memApptNotes->SetAsValue(QStringLiteral("Bring a towel"));
                   d.btnOKClick();
                   // Whether the form took the OK is kept apart from the colour checks. A failure
                   // then shows if the editor refused the deleted scheme or accepted the edit and
                   // lost the colour.
                   accepted = d.ModalResult() == mrOk;
                   return d.ModalResult();
               }));
    Select(CellOf(id));
    Book->EditAppointment();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Bring a towel"));
    EXPECT_EQ(Column(id, "COLOR_ID").toInt(), colour) << "the colour the user left alone was dropped";
    EXPECT_EQ(Column(id, "COLOR").toInt(), shade);
}

// A visit booked in a room's column alone opens on its room and takes an
// edit of its note without asking for a provider.
TEST_F(TwoDesksEndToEnd, AVisitBookedInARoomOpensOnItsRoomAndStaysThere)
{
    Res->GlobalSettings()->SetDefaultAppointmentColor(0x80FFFF);
    Server.Exec(
        QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ALWAYS_AVAILABLE) VALUES "
                       "('R', 1, 'Hydro pool', 'N')"));
    const int room = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    for (int week = 0; week < 7; ++week)
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                                   "START_TIME, END_TIME) VALUES (1, ?, 'R', ?, 0, 1440)"),
                    {room, week});
    // Looks for an incident at location 1, with a client and no discharge, to book the visit on.
    // With none, MIN gives null, which reads as 0 and stops the test at the assertion below.
    const int incident = Server
                             .Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID > 0 AND "
                                                    "SERVICELOCATION_ID = 1 AND DISCHARGE_DATE IS NULL"))
                             .toInt();
    ASSERT_GT(incident, 0);
    Other.SetHeartbeatInterval(60);
    Other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(Other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());
    const QDate day = QDate::currentDate().addDays(1);
    // The arguments fill the marks by number and not by their place in the text: the day goes into
    // both %1, the room into %2 and the incident into %3, although %3 comes first in the string.
    // Changing the order of the arg calls would swap ids without an error here.
    const QString request =
        QStringLiteral(
            "{\"incidentid\":%3,\"locationid\":1,\"startdate\":%1,\"enddate\":%1,\"starttime\":600,"
            "\"duration\":30,\"expirydate\":0,\"endperiod\":\"\",\"endduration\":0,\"confirmed\":false,"
            "\"colorid\":-1,\"feeid\":-1,\"treatmentplanscheduleid\":-1,\"waitinglistid\":-1,\"status\":\"P\","
            "\"notes\":\"\",\"presourceid\":-1,\"rresourceid\":%2,\"eresourceid\":-1,\"recurrencetype\":\"1\","
            "\"recurrenceday\":0,\"recurrenceweek\":0,\"bookoption\":\"2\",\"copynotes\":false}")
            .arg(qint64(DateToDayNumber(day)))
            .arg(room)
            .arg(incident);
    const QString answer =
        Other.CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AddAppointment"), {request}).toString();
    const int id = QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("id")).toInt();
    ASSERT_GT(id, 0) << answer.toStdString();
    // Just the id, location, status and room are set; the date, time and duration are left as a
    // new object has them. The main resource is checked in the stored row after the edit.
    TKalmoraAppointment A;
    A.ID = id;
    A.LocationID = 1;
    A.SetStatus(QStringLiteral("P"));
    A.RoomResourceID = room;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
                   d.memApptNotes->SetAsValue(QStringLiteral("Bring a towel"));
                   d.btnOKClick();
                   // Whatever is not mrOk becomes a cancel. If the form asked for a provider and
                   // stayed open, UpdateAppointment would get the cancel and the expectation below
                   // would fail.
                   return d.ModalResult() == mrOk ? mrOk : mrCancel;
               }));
    EXPECT_TRUE(Book->UpdateAppointment(1, &A));
    EXPECT_EQ(Column(id, "RESOURCE_ID").toInt(), room);
}
