// Booking from the appointment book without a server: the booking request
// and its resource keys, the answer and the conflict lines, extra resources,
// the quick mode, working hours and the waiting-list offer.
#include "AppointmentEditorFixture.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "DateUtils.h"
#include "DisplayFormatCases.h"
#include "KalmoraUtils.h"
#include "Grid/OrbelGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraFindWaitingListDialog.h"
#include "Shell/KalmoraNoteImage.h"
#include "ScheduleFixture.h"
#include "TestSmtpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace BookingTestLocal {

using namespace ScheduleTest;

// As a day number counted from December 30, 1899 this date is 46100, the value the requests and
// the conflict lines carry.
const QDate Thursday(2026, 3, 19);

// The request travels as JSON text in the call's first argument. Text that does not parse gives an
// empty object, whose values read as 0 or an empty string, so the tests that expect -1 or 11 still
// notice it.
QJsonObject Sent(const TScreenCall &ACall)
{
    return QJsonDocument::fromJson(ACall.Args.value(0).toString().toUtf8()).object();
}

// Builds the server's reply to a booking: the new appointment's ID, an error text and the
// conflicts. An empty conflict list leaves the key out altogether, so Answer(12, QJsonArray()) and
// Answer(12) are the same reply.
QString Answer(int AID, const QJsonArray &AConflicts = {}, const QString &AError = QString())
{
    QJsonObject o{{"id", AID}, {"error", AError}};
    if (!AConflicts.isEmpty())
        o.insert("conflicts", AConflicts);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Drives a booking from the chosen slot to the recorded request. A test opens the Thursday column,
// makes a slot current with GoTo, gives the module a client and queues the server's answers; then
// it starts the booking and reads the requests back through Bookings and Sent. The editor and the
// waiting-list window are replaced by handlers set as seams, which act on the form and return its
// result. The answers and the handler must be in place before the booking starts.
class Booking : public ScheduleBook
{
protected:
    TKalmoraScheduleModuleForm *F = nullptr;

    void SetUp() override
    {
        SignIn({{10030, 0x8007}, {21010, 0x8007}, {21013, 0x8007}, {21700, 0x8000}, {21011, 0x8000}}, {1});
        Host.Resources.ConfirmAnswer = true; // the demo's dates lie in the past
        Host.Resources.GlobalSettings()->SetDefaultAppointmentColor(0xC0FFC0);
    }
    // Several handlers capture locals of their test by reference, so they must not stay set once
    // the test has ended. The two settings are changed by single tests and go back to false for
    // the next one.
    void TearDown() override
    {
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal, {});
        Host.Resources.GlobalSettings()->SetEnforceMinimumDuration(false);
        Host.Resources.GlobalSettings()->SetAllowBookUnavailableTimes(false);
    }
    // The column is open from 480 to 1020 minutes, which is 8:00 to 17:00. The resource type is
    // set after opening because the module is reached through the opened form.
    void OpenThursday(const QString &AType = QStringLiteral("P"))
    {
        F = OpenBook({{11, Thursday, 480, 1020}}, {});
        ASSERT_TRUE(F);
        F->ScheduleModule()->FResourceType = AType;
    }
    // Makes the cell of column 1 at the minute current.
    void GoTo(int AMinute)
    {
        // Rows without a slot are passed over, and so are sub-rows, which repeat the time of the
        // row they belong to. For 600 the search therefore stops at the main row of 10:00.
        for (int r = 0; r < F->grdSchedules->RowCount(); ++r)
            if (F->SlotOf(r) && F->SlotOf(r)->Time == AMinute && !F->IsSubRow(r)) {
                F->grdSchedules->SetCurrentColumn(1);
                F->grdSchedules->SetCurrentRow(r);
                return;
            }
        // FAIL leaves only this helper; the calling test goes on with whatever cell was current
        // before.
        FAIL() << "no row at " << AMinute;
    }
    // What opening the editor on the slot reads, with the resource's minimum.
    void AnswerEditorOpening(int AMinDuration)
    {
        // The ID 200 is the incident that WithClient makes current, and 11 below is the column's
        // resource.
        Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"),
                                                  {{{"ID", 200}}}));
        EditorAnswers::Opening(Host.Resources, EditorAnswers::Location(480, 1020, 15));
        Host.Resources.Answer(QStringLiteral("RESOURCE_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_DETAIL"),
                                                  {{{"ID", 11}, {"MIN_DURATION", AMinDuration}}}));
    }
    // Sets the client and the incident together, since a booking needs both. The incident is
    // chosen by its value 200, not by its place in the list.
    void WithClient()
    {
        F->ScheduleModule()->FClientID = 100;
        F->cbxIncidents->SetItems(QStringList{QStringLiteral("Knee=200")});
        F->cbxIncidents->SetAsInteger(200);
    }
    // The book reloads once after a booking: it finds its column again.
    // (a posted start of the view, run by Pump)
    void AnswerReload(int AEnd = 1020)
    {
        // The column has the same resource and day as the one OpenThursday opened, which is what
        // lets the book find it again. The appointment list is empty, so the new appointment
        // becomes current by the ID in the booking's answer and not by a row.
        AnswerStart(QStringLiteral("Main=1"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}, {11, 0}}),
                    ColumnRows({{11, Thursday, 480, AEnd}}), ApptRows({}));
    }
    // Returns the bookings recorded since Calls was last cleared, in the order they were sent, so
    // a loop has to clear Calls to count only its own round.
    std::vector<TScreenCall> Bookings() const { return Host.Resources.CallsOf(QStringLiteral("AddAppointment")); }
};

} // namespace BookingTestLocal

using namespace BookingTestLocal;

// The lines keep their own fixed day and time forms under any settings; the
// book's slots follow the program's.
TEST(BookingConflicts, LinesReadAsDateAndTimeEqualResourceAtLocation)
{
    const QJsonObject withLocation{{"date", 46100}, {"time", 570}, {"resource", "Dr Lee"}, {"location", "Eastside"}};
    const QJsonObject without{{"date", 46100}, {"time", 870}, {"resource", "Dr Lee"}};
    // The same two lines are expected under every display setting, while the slot caption changes
    // with it. This keeps the two kinds of time text apart.
    for (const auto &c : DisplayFormatCases::Cases) {
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        EXPECT_EQ(KalmoraConflictLine(withLocation), QStringLiteral("Thursday, March 19, 2026 at 09:30 AM=Dr Lee at Eastside"));
        EXPECT_EQ(KalmoraConflictLine(without), QStringLiteral("Thursday, March 19, 2026 at 02:30 PM=Dr Lee"));
        EXPECT_EQ(TimeSlotCaption(QTime(8, 30)), c.MorningSlot) << c.Name;
    }
    QStringList lines;
    // Two conflicts in one answer give two lines, although the answer also carries an appointment
    // ID: a booking can succeed and still have conflicts.
    KalmoraAddConflictLines(QJsonObject{{"id", 3}, {"conflicts", QJsonArray{without, withLocation}}}, lines);
    EXPECT_EQ(lines.size(), 2);
}

TEST_F(Booking, TheRequestCarriesTheColumnsResourceByType)
{
    struct TCase
    {
        const char *Type;
        int TypeNumber;
        const char *Key;
    };
    OpenThursday();
    // P and G share the provider key and type number 0, so G shows that a different column type
    // can end in the same key.
    for (const TCase &c : {TCase{"P", 0, "presourceid"}, TCase{"G", 0, "presourceid"}, TCase{"R", 1, "rresourceid"},
                           TCase{"E", 2, "eresourceid"}}) {
        // Without this the second type would find two bookings and the size check below would
        // fail.
        Host.Resources.Calls.clear();
        F->ScheduleModule()->FResourceType = QLatin1String(c.Type);
        GoTo(600);
        WithClient();
        Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"),
                                                  {{{"ID", 200}}}));
        Host.Resources.Answer(QStringLiteral("RESOURCE_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_DETAIL"),
                                                  {{{"ID", 11}, {"MIN_DURATION", 0}}}));
        // The editor's opening answers have to match the type of the column, so the type number
        // changes along with FResourceType.
        EditorAnswers::Opening(Host.Resources, EditorAnswers::Location(480, 1020, 15), true, c.TypeNumber);
        // An empty list means that the checks were read and raised no question, which differs from
        // giving no answer at all.
        EditorAnswers::Checks(Host.Resources, {});
        Host.Resources.Answer(QStringLiteral("AddAppointment"), Answer(12, QJsonArray()));
        // Queued before the action, because the reload is only posted by the booking and reads its
        // answers later, inside Pump.
        AnswerReload();
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
                   std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([](TKalmoraAppointmentDialogForm &d) {
            d.btnOKClick();
            // The hint is where the editor would explain a refused OK, so an empty one shows that
            // the input was accepted.
            EXPECT_TRUE(d.LastHint().isEmpty()) << d.LastHint().toStdString();
            return d.ModalResult();
        }));
        // The count is taken just before the action, so openings and reloads from earlier rounds
        // do not matter.
        const int loads = F->LoadCount();
        F->Action(QStringLiteral("actNewAppointment"))->Execute();
        // The reload waits in the event queue; without Pump the load count would still be the old
        // one.
        Pump();
        const auto sent = Bookings();
        ASSERT_EQ(sent.size(), 1u) << c.Type;
        const QJsonObject o = Sent(sent[0]);
        EXPECT_EQ(o.value("startdate").toInteger(), 46100);
        EXPECT_EQ(o.value("enddate").toInteger(), 46100);
        EXPECT_EQ(o.value("status").toString(), QStringLiteral("P"));
        // These check the JSON type and not the value: the flags must travel as true or false, not
        // as numbers or text.
        EXPECT_TRUE(o.value("confirmed").isBool());
        EXPECT_TRUE(o.value("monday").isBool());
        EXPECT_TRUE(o.value("athome").isBool());
        EXPECT_EQ(o.value("starttime").toInt(), 600);
        // A booking that does not come from the waiting list says so with -1 instead of leaving
        // the key out.
        EXPECT_EQ(o.value("waitinglistid").toInt(), -1);
        // All three keys are looked at: the one for the column's type holds 11 and the other two
        // hold -1. A key left out would read as 0 and fail.
        for (const char *key : {"presourceid", "rresourceid", "eresourceid"})
            EXPECT_EQ(o.value(QLatin1String(key)).toInt(), QLatin1String(key) == QLatin1String(c.Key) ? 11 : -1)
                << c.Type << " " << key;
        // booked: no report, the book reloads once with the new appointment current
        EXPECT_TRUE(F->LastConflictReport.isEmpty());
        EXPECT_TRUE(Host.Resources.Messages.isEmpty()) << Host.Resources.Messages.join('\n').toStdString();
        // The current appointment takes the ID from the server's answer.
        EXPECT_EQ(F->ScheduleModule()->FApptID, 12);
        EXPECT_EQ(F->LoadCount(), loads + 1);
    }
}

// A resource's shortest appointment that ends inside a slot opens the editor
// at the end of that slot.
TEST_F(Booking, ANewAppointmentOpensAtTheResourcesMinimumInWholeSlots)
{
    OpenThursday();
    GoTo(600);
    WithClient();
    // With 15-minute slots an appointment of 20 minutes from 600 ends at 620, inside the slot from
    // 615 to 630. The end moves to 630, so the editor shows 30.
    AnswerEditorOpening(20);
    int shown = -1;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&shown](TKalmoraAppointmentDialogForm &d) {
        // The duration is read before any input and the editor is cancelled, so the value is the
        // one it opened with and no request may follow.
        shown = d.edtDuration->AsValue().toInt();
        return mrCancel;
    }));
    F->NewAppointment();
    EXPECT_EQ(shown, 30);
    EXPECT_TRUE(Bookings().empty());
}

// One request goes out for the column's resource and one for each ticked extra resource, and the
// conflicts of all answers end up in one report. An error for an extra resource neither stops the
// next request nor shows a message.
TEST_F(Booking, ExtraResourcesAreBookedTooAndAllConflictsReported)
{
    OpenThursday();
    GoTo(600);
    WithClient();
    AnswerEditorOpening(30);
    EditorAnswers::Checks(Host.Resources, {});
    auto conflict = [](int ATime, const char *AResource) {
        return QJsonArray{QJsonObject{{"date", 46100}, {"time", ATime}, {"resource", AResource}}};
    };
    // Answers to the same call are used up in the order they were queued: the column's own
    // booking, then resource 12, then 13. The middle one has ID 0 and an error, yet its conflict
    // must be reported too.
    Host.Resources.Answer(QStringLiteral("AddAppointment"), Answer(40, conflict(600, "Dr Lee")));
    Host.Resources.Answer(QStringLiteral("AddAppointment"), Answer(0, conflict(600, "Dr Ann"), QStringLiteral("busy")));
    Host.Resources.Answer(QStringLiteral("AddAppointment"), Answer(41, conflict(630, "Dr Bo")));
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([](TKalmoraAppointmentDialogForm &d) {
        // a second provider in the list to book for as well
        auto *item = new QListWidgetItem(QStringLiteral("Dr Bo"), d.chklstResources);
        // The new item needs its check box and its ID in the user role before Select All, since it
        // is ticked there along with the one already in the list.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, 13);
        d.btnSelectAllClick();
        d.btnOKClick();
        return d.ModalResult();
    }));
    F->NewAppointment();
    const auto sent = Bookings();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Sent(sent[1]).value("presourceid").toInt(), 12);
    // Reaching a third request shows that the failed booking for 12 did not end the run.
    EXPECT_EQ(Sent(sent[2]).value("presourceid").toInt(), 13);
    EXPECT_EQ(Sent(sent[2]).value("rresourceid").toInt(), -1);
    EXPECT_EQ(Sent(sent[0]).value("duration").toInt(), 30); // the resource's minimum, as the editor keeps it
    // The lines keep the order of the answers. 600 minutes reads as 10:00 AM and 630 as 10:30 AM.
    EXPECT_EQ(F->LastConflictReport,
              (QStringList{QStringLiteral("Thursday, March 19, 2026 at 10:00 AM=Dr Lee"),
                           QStringLiteral("Thursday, March 19, 2026 at 10:00 AM=Dr Ann"),
                           QStringLiteral("Thursday, March 19, 2026 at 10:30 AM=Dr Bo")}));
    // the lines go to the conflict report; the extra resource's error is not shown
    EXPECT_TRUE(Host.Resources.Messages.isEmpty()) << Host.Resources.Messages.join(u'\n').toStdString();
}

TEST_F(Booking, TheBookIsDisabledWhileTheEditorIsOpenWhateverItsOutcome)
{
    OpenThursday();
    GoTo(600);
    WithClient();
    AnswerEditorOpening(0);
    // Each flag starts at the opposite of what is expected, so a handler that never ran would fail
    // the test.
    bool gridEnabled = true, barEnabled = true, editorEnabled = false;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &d) {
        // The state is read inside the handler because it holds only while the editor is open.
        gridEnabled = F->grdSchedules->isEnabled();
        barEnabled = F->gbxOptionBar->isEnabled();
        editorEnabled = d.isEnabled();
        return mrCancel;
    }));
    F->NewAppointment();
    EXPECT_FALSE(gridEnabled);
    EXPECT_FALSE(barEnabled);
    EXPECT_TRUE(editorEnabled);
    // The editor was cancelled here, so the book has to be enabled again without a booking having
    // been made.
    EXPECT_TRUE(F->grdSchedules->isEnabled());
    EXPECT_TRUE(F->gbxOptionBar->isEnabled());
    EXPECT_TRUE(Bookings().empty());
}

TEST_F(Booking, AnswersWithoutAnIdShowTheirErrorOnly)
{
    // An answer with ID 0 books nothing. With no error text it stays silent, and with one the text
    // follows the reasons line of the message.
    for (const auto &[answer, message] :
         std::vector<std::pair<QString, QString>>{{Answer(0), QString()},
                                                  {Answer(0, {}, QStringLiteral("No free time")),
                                                   QStringLiteral("New Appointment|Failed to Book Appointment.|"
                                                                  "Possible Reason(s):\n\nNo free time")}}) {
        // The messages are compared as one joined text, so the first round must not leave anything
        // for the second.
        Host.Resources.Messages.clear();
        OpenThursday();
        GoTo(600);
        WithClient();
        Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"),
                                                  {{{"ID", 200}}}));
        EditorAnswers::Opening(Host.Resources, EditorAnswers::Location(480, 1020, 15));
        Host.Resources.Answer(QStringLiteral("RESOURCE_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_DETAIL"),
                                                  {{{"ID", 11}}}));
        EditorAnswers::Checks(Host.Resources, {});
        Host.Resources.Answer(QStringLiteral("AddAppointment"), answer);
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
                   std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([](TKalmoraAppointmentDialogForm &d) {
            d.btnOKClick();
            return d.ModalResult();
        }));
        F->NewAppointment();
        EXPECT_EQ(Host.Resources.Messages.join('\n'), message);
        // Without a new appointment the book has nothing to save or reload, so it must not count
        // as changed.
        EXPECT_FALSE(F->DataChanged());
    }
}

// Quick mode sends the request without opening the editor, so the duration, the colour and the fee
// have to come from the resource, incident and fee rows. It still runs the checks, and a declined
// one stops it.
TEST_F(Booking, QuickModeBooksTheSlotForTheCurrentClient)
{
    OpenThursday();
    GoTo(600);
    // without a client: the hint over the caption bar, nothing sent
    F->QuickNewAppointment();
    // The hint is a host call and not a message, so it is read from the last ShowCaptionHint,
    // whose first argument is the text.
    EXPECT_EQ(Host.LastHost(QStringLiteral("ShowCaptionHint")).value(0).toString(),
              QStringLiteral("Client is missing.  Please select a client from here."));
    EXPECT_TRUE(Bookings().empty());

    struct TCase
    {
        int MinDuration;
        bool Enforce;
        int FeeDuration, Booked;
    };
    // Without the enforced minimum the resource's 20 minutes are taken to the end of the slot,
    // giving 30. With it the fee's 45 minutes are booked, already three whole slots.
    for (const TCase &c : {TCase{20, false, 0, 30}, TCase{20, true, 45, 45}}) {
        Host.Resources.Calls.clear();
        GoTo(600);
        WithClient();
        AnswerReload();
        Host.Resources.GlobalSettings()->SetEnforceMinimumDuration(c.Enforce);
        Host.Resources.Answer(QStringLiteral("RESOURCE_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_DETAIL"),
                                                  {{{"ID", 11}, {"MIN_DURATION", c.MinDuration}}}));
        Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"),
                                                  {{{"ID", 200}, {"FEE_ID", 7}, {"APPOINTMENTCOLOR_ID", 3}}}));
        // The fee is read only when the minimum is enforced. Queued in the other case, this answer
        // would have no reader and could be left for a later call.
        if (c.Enforce)
            Host.Resources.Answer(QStringLiteral("FEE_DETAIL"), QVariant(),
                                  EditorAnswers::Rows(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                      QStringLiteral("FEE_DETAIL"), {{{"ID", 7}, {"DURATION", c.FeeDuration}}}));
        EditorAnswers::Checks(Host.Resources, {});
        // The answer carries a conflict on purpose: the empty report below would prove little if
        // there were nothing to report.
        Host.Resources.Answer(QStringLiteral("AddAppointment"), Answer(50, QJsonArray{QJsonObject{{"date", 46100}}}));
        F->QuickNewAppointment();
        Pump();
        const auto sent = Bookings();
        ASSERT_EQ(sent.size(), 1u);
        const QJsonObject o = Sent(sent[0]);
        EXPECT_EQ(o.value("duration").toInt(), c.Booked);
        EXPECT_EQ(o.value("bookoption").toString(), QStringLiteral("2"));
        // The colour 3 and the fee 7 come from the incident's row, since no editor was there to
        // choose them.
        EXPECT_EQ(o.value("colorid").toInt(), 3);
        EXPECT_EQ(o.value("feeid").toInt(), 7);
        // the office's open days (the fixture's office opens on Monday only)
        EXPECT_TRUE(o.value("monday").toBool());
        EXPECT_FALSE(o.value("tuesday").toBool());
        EXPECT_TRUE(F->LastConflictReport.isEmpty()); // the quick mode shows no report
        EXPECT_EQ(F->ScheduleModule()->FApptID, 50);
    }

    // a declined booking warning stops the quick booking
    Host.Resources.Calls.clear();
    GoTo(600);
    WithClient();
    Host.Resources.ConfirmAnswer = false;
    // With every question now declined, a date in the past would stop the booking at its own
    // question. Tomorrow lets it get as far as the checks, which the single CheckAppointment call
    // confirms.
    F->ScheduleModule()->FCurrentDate = QDate::currentDate().addDays(1);
    Host.Resources.Answer(QStringLiteral("RESOURCE_DETAIL"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_DETAIL"),
                                              {{{"ID", 11}}}));
    Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"),
                                              {{{"ID", 200}}}));
    // One check result that raises a question is enough: it is declined, so the call is made but
    // no booking follows.
    EditorAnswers::Checks(Host.Resources, {-2});
    F->QuickNewAppointment();
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("CheckAppointment")), 1);
    EXPECT_TRUE(Bookings().empty());

    // checks that could not be read (no rows came back) are not passed: the
    // questions they would have asked were never asked, so nothing is booked
    Host.Resources.Calls.clear();
    // No answer is queued for this call, so no rows come back and the result must be false.
    EXPECT_FALSE(F->CheckAppointment(200, 11, QDate::currentDate().addDays(1), 600, 0));
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("CheckAppointment")), 1);
    EditorAnswers::Checks(Host.Resources, {});
    // The arguments are the same as above; only the answer differs. Rows that can be read and hold
    // no question let the booking pass.
    EXPECT_TRUE(F->CheckAppointment(200, 11, QDate::currentDate().addDays(1), 600, 0));
}

// The column's end does not belong to its hours. The column runs from 480 to 600, so the slot that
// starts at 600 exists as a row but is already unavailable.
TEST_F(Booking, ASlotAtTheColumnsEndIsOutsideItsHours)
{
    F = OpenBook({{11, Thursday, 480, 600}}, {});
    ASSERT_TRUE(F);
    F->ScheduleModule()->FResourceType = QStringLiteral("P");
    WithClient();
    GoTo(600);
    F->QuickNewAppointment();
    // With the setting off there is no question to answer, only a refusal, even though
    // ConfirmAnswer is true.
    EXPECT_EQ(Host.Resources.Messages.join('\n'),
              QStringLiteral("New Appointment|Can't book appointment in unavailable times.|"));
    // The setting turns the refusal into a question, which is then declined, so still nothing is
    // booked.
    Host.Resources.GlobalSettings()->SetAllowBookUnavailableTimes(true);
    Host.Resources.ConfirmAnswer = false;
    // Tomorrow keeps the question about past dates from being asked, since a declined one would
    // end the booking before the time is looked at.
    F->ScheduleModule()->FCurrentDate = QDate::currentDate().addDays(1);
    // Questions from the first attempt are dropped, so the text found below belongs to the second
    // one.
    Host.Resources.Questions.clear();
    F->QuickNewAppointment();
    EXPECT_TRUE(Host.Resources.Questions.contains(
        QStringLiteral("Are you sure you want to book an appointment at an unavailable time?")));
    EXPECT_TRUE(Bookings().empty());
}

TEST_F(Booking, WaitingListIsOfferedForProviderColumnsAndRefusesABookedEntry)
{
    OpenThursday(QStringLiteral("R"));
    // Both are filled in by BookWaitingList for an entry that was booked; the refusals only return
    // false.
    int client = 0, wired = 0;
    EXPECT_FALSE(F->BookWaitingList(1, 0, 600, 660, false, client, wired));
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("SEARCH_WAITINGLIST")), 0); // never for a room

    F->ScheduleModule()->FResourceType = QStringLiteral("P");
    auto rows = [](const QVariantHash &ARow) {
        return EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"), {ARow});
    };
    // The search still offers entry 77, but its detail says it is scheduled. The detail is read
    // after the choice, so an entry booked in the meantime is caught before a request goes out.
    Host.Resources.Answer(QStringLiteral("SEARCH_WAITINGLIST"), QVariant(),
                          rows({{"WAITINGLIST_ID", 77}, {"CLIENT_ID", 100}, {"START_TIME", 615}, {"DURATION", 30}}));
    Host.Resources.Answer(QStringLiteral("WAITLISTING_DETAIL"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("WAITLISTING_DETAIL"),
                                              {{{"ID", 77}, {"CLIENT_ID", 100}, {"SCHEDULED", "Y"}}}));
    // The handler accepts the window without choosing a row. It stays set, so the second offer
    // below is answered in the same way.
    Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal,
               std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>([](TKalmoraFindWaitingListDialogForm &) { return mrOk; }));
    EXPECT_FALSE(F->BookWaitingList(1, 0, 600, 660, false, client, wired));
    EXPECT_EQ(Host.Resources.Messages.join('\n'), QStringLiteral("Waiting List|Failed to book the given waiting list!|"
                                                                 "The waiting list item was booked already."));
    EXPECT_TRUE(Bookings().empty());

    // an open entry: asked whether it leaves the list, booked at its own time
    Host.Resources.Answer(QStringLiteral("SEARCH_WAITINGLIST"), QVariant(),
                          rows({{"WAITINGLIST_ID", 78}, {"CLIENT_ID", 100}, {"START_TIME", 615}, {"DURATION", 20}}));
    // This detail has no SCHEDULED value, so entry 78 counts as open. Its WC_ID is what comes back
    // in the last out-parameter.
    Host.Resources.Answer(QStringLiteral("WAITLISTING_DETAIL"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("WAITLISTING_DETAIL"),
                                              {{{"ID", 78}, {"CLIENT_ID", 100}, {"INCIDENT_ID", 200}, {"DURATION", 20},
                                                {"WC_ID", 9}}}));
    EditorAnswers::Checks(Host.Resources, {});
    Host.Resources.ConfirmAnswer = true;
    Host.Resources.Answer(QStringLiteral("AddAppointment"), Answer(90));
    // The arguments are the same as for the refused entry, so the different result comes from the
    // answers alone.
    EXPECT_TRUE(F->BookWaitingList(1, 0, 600, 660, false, client, wired));
    EXPECT_EQ(client, 100);
    EXPECT_EQ(wired, 9);
    ASSERT_EQ(Bookings().size(), 1u);
    const QJsonObject o = Sent(Bookings()[0]);
    EXPECT_EQ(o.value("waitinglistid").toInt(), 78);
    // The start is the entry's 615 and not the 600 the slot was offered with.
    EXPECT_EQ(o.value("starttime").toInt(), 615);
    // From 615 the entry's 20 minutes end at 635. The slot ends at 645, so 30 minutes are booked.
    EXPECT_EQ(o.value("duration").toInt(), 30);
    EXPECT_EQ(o.value("bookoption").toString(), QStringLiteral("2"));
}

// The offer's dates follow the program's date settings.
TEST(WaitingListOffer, NoteDatesFollowTheDateSettings)
{
    for (const auto &c : DisplayFormatCases::Cases) {
        const DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        // An empty user name adds no brackets, so the text is just the date, a comma and the note.
        EXPECT_EQ(TKalmoraFindWaitingListDialogForm::NoteText(0, QStringLiteral("Call back"), QString(),
                                                              DisplayFormatCases::Sample.date()),
                  c.Date + QStringLiteral(", Call back"))
            << c.Name;
    }
}

TEST(WaitingListOffer, NotesAndMessageText)
{
    const QDate date(2026, 3, 19);
    // The note holds a plain percent sign as well as a %s. The first has to stay as typed while
    // the second must not remain in the text.
    const QString noted = TKalmoraFindWaitingListDialogForm::NoteText(3, QStringLiteral("100% paid on %s"), QString(), date);
    EXPECT_TRUE(noted.startsWith(QStringLiteral("100% paid on ")));
    EXPECT_FALSE(noted.contains(QStringLiteral("%s")));
    // The line break inside the note becomes a single space, as the text goes on one line, and the
    // user's name stands in brackets before it.
    EXPECT_TRUE(TKalmoraFindWaitingListDialogForm::NoteText(0, QStringLiteral("Call\r\nback"), QStringLiteral("amy"), date)
                    .endsWith(QStringLiteral(", (amy) Call back")));
    // Types 10 and 11 do not use their own number as picture index; they map to 0 and 7.
    EXPECT_EQ(KalmoraNoteImageIndex(10), 0);
    EXPECT_EQ(KalmoraNoteImageIndex(11), 7);
}

TEST_F(Booking, OfferTitleAndMessageEndWithTheLocationWithoutAResource)
{
    // Composes the message inside the open window, where the chosen entry is known. The resource
    // name is empty here, so neither the title nor the message may end with a "with" part.
    TKalmoraFindWaitingListDialogForm dlg;
    Host.Resources.Answer(QStringLiteral("SEARCH_WAITINGLIST"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"),
                                              {{{"WAITINGLIST_ID", 5},
                                                {"CLIENT_ID", 100},
                                                {"CLIENT_FIRSTNAME", " Ida "},
                                                {"START_TIME", 870},
                                                {"EMAIL", "ida@example.com"}}}));
    auto *settings = EditorAnswers::Rows(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("WAITINGLIST_EMAILSETTINGS"),
                                         {{{"WAITINGLIST_EMAIL_SUBJECT", "Free time"},
                                           {"WAITINGLIST_EMAIL_HEADER", "A time is free:"},
                                           {"WAITINGLIST_EMAIL_FOOTER", "Call us."},
                                           {"WAITINGLIST_EMAIL_USECLIENTNAME", "Y"}}});
    // The table goes straight to ComposeMessage and is not queued as an answer, so the test owns
    // it and has to keep it until the window's handler has run.
    std::unique_ptr<TMemTable> keep(settings);
    TKalmoraWaitingListMessage message;
    QString title;
    Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal,
               std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>([&](TKalmoraFindWaitingListDialogForm &d) {
        // The entry has an email address and no phone number, which is why Email is enabled below
        // and Text is not.
        message = d.ComposeMessage(settings);
        title = d.lblTitle->text();
        EXPECT_TRUE(d.EmailEnabled());
        EXPECT_FALSE(d.TextEnabled());
        // Text and Email act on the list's entry: not while another control has the focus
        d.grdNotes->setFocus();
        EXPECT_FALSE(d.EmailEnabled());
        d.grdWaitingList->setFocus();
        EXPECT_TRUE(d.EmailEnabled());
        return mrCancel;
    }));
    // Starts at 0 so that the -1 expected after the cancel shows that Execute wrote it.
    int start = 0;
    EXPECT_EQ(dlg.Execute(1, QStringLiteral("Eastside"), 0, Thursday.startOfDay(), 870, 930, 11, QString(), false, start),
              -1);
    EXPECT_EQ(start, -1);
    // The title pads the hour, so 870 minutes is 02:30 PM here and 2:30PM in the message.
    EXPECT_TRUE(title.endsWith(QStringLiteral(" at 02:30 PM at Eastside"))) << title.toStdString();
    EXPECT_EQ(message.Subject, QStringLiteral("Free time"));
    // The first name arrives as " Ida " and is trimmed for the greeting. The blank lines are part
    // of the expected layout between greeting, header, time and footer.
    EXPECT_EQ(message.Body, (QStringList{"Dear Ida,", "", "", "A time is free:", "", "",
                                         "2:30PM on Thursday March 19, 2026 at Eastside", "", "", "Call us."}));
    // no entries: no window
    bool shown = false;
    Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal,
               std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>([&](TKalmoraFindWaitingListDialogForm &) {
        shown = true;
        return mrOk;
    }));
    // The one search answer was used by the first call, so this search finds nothing. The result
    // is again -1, but the window's handler must not have run.
    EXPECT_EQ(dlg.Execute(1, QStringLiteral("Eastside"), 0, Thursday.startOfDay(), 870, 930, 11, QString(), false, start),
              -1);
    EXPECT_FALSE(shown);
}

TEST_F(Booking, TheOfferIsEmailedThroughThePracticesAccount)
{
    // A server inside the test takes the mail, so the whole way from the action to the delivered
    // message is run.
    TTestSmtpServer smtp;
    ASSERT_TRUE(smtp.isListening());
    // Both helpers queue one answer for one reading of the settings; the port is the one the test
    // server got.
    auto global = [&](const QString &AHost) {
        Host.Resources.Answer(QStringLiteral("GlobalSettings"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"),
                                                  {{{"SMTP_HOST", AHost}, {"SMTP_PORT", smtp.Port().toInt()}}}));
    };
    auto settings = [&](const QString &AFrom) {
        Host.Resources.Answer(QStringLiteral("WAITINGLIST_EMAILSETTINGS"), QVariant(),
                              EditorAnswers::Rows(QStringLiteral("SERVICE_LOOKUP"),
                                                  QStringLiteral("WAITINGLIST_EMAILSETTINGS"),
                                                  {{{"WAITINGLIST_FROM_ADDRESS", AFrom},
                                                    {"WAITINGLIST_EMAIL_SUBJECT", "Free time"},
                                                    {"WAITINGLIST_EMAIL_USECLIENTNAME", "N"}}}));
    };
    Host.Resources.Answer(QStringLiteral("SEARCH_WAITINGLIST"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"),
                                              {{{"WAITINGLIST_ID", 5},
                                                {"CLIENT_ID", 100},
                                                {"CLIENT_NAME", "Stone, Ida"},
                                                {"CLIENT_FIRSTNAME", "Ida"},
                                                {"START_TIME", 870},
                                                {"EMAIL", "ida@example.com"}}}));
    // The queue follows the three attempts. The first reads a blank host and stops there, so no
    // sender is queued for it; the second reads a host and an empty sender; the third gets both.
    // An extra or left-out answer would shift the later attempts.
    global(QStringLiteral(" "));
    global(QStringLiteral("127.0.0.1"));
    settings(QString());
    global(QStringLiteral("127.0.0.1"));
    settings(QStringLiteral("desk@example.com"));
    Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal,
               std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>([&](TKalmoraFindWaitingListDialogForm &d) {
        // All three attempts run in one window on the same entry, so only the queued settings
        // decide their outcome.
        d.actEmailExecute(); // no account
        d.actEmailExecute(); // no sender
        d.actEmailExecute(); // sent
        return mrCancel;
    }));
    TKalmoraFindWaitingListDialogForm dlg;
    int start = 0;
    dlg.Execute(1, QStringLiteral("Eastside"), 0, Thursday.startOfDay(), 870, 930, 11, QStringLiteral("Dr Lee"), false,
                start);
    // The messages come in the order of the attempts: two refusals, each with its own reason, and
    // then the confirmation.
    EXPECT_EQ(Host.Resources.Messages,
              (QStringList{QStringLiteral("Email Appointment Notification|Failed to email appointment notification(s)!|"
                                          "Email Account was not setup properly"),
                           QStringLiteral("Email Appointment Notification|Failed to email appointment notification(s)!|"
                                          "Email-from address is missing"),
                           QStringLiteral("Email Appointment Notification|The email has been sent to the client.|")}));
    // A single delivered message shows that the two refused attempts sent nothing.
    ASSERT_EQ(smtp.Messages.size(), 1u);
    EXPECT_EQ(smtp.Messages[0].EnvelopeTo, QStringList{QStringLiteral("ida@example.com")});
    EXPECT_EQ(smtp.Messages[0].Header("Subject"), QStringLiteral("Free time"));
    // USECLIENTNAME is N, so the greeting names nobody, although the entry has a first name.
    EXPECT_TRUE(smtp.Messages[0].Text().startsWith(QStringLiteral("Hello!")));
    // Here a resource name was given, so the line goes on after the location with "with Dr Lee".
    EXPECT_TRUE(smtp.Messages[0].Text().contains(QStringLiteral("2:30PM on Thursday March 19, 2026 at Eastside with Dr Lee")));
}

namespace BookingTestLocal {

TEST_F(Booking, TheWaitingListOfferShowsItsCommentAndNotesAsPictures)
{
    SignIn({{10030, 0x8007}, {21010, 0x8007}, {10080, 0x8000}}, {1}); // notes may be read
    OpenThursday();
    // Only the first entry has a comment, so only its cell may carry a picture; the second shows a
    // cell without one.
    Host.Resources.Answer(QStringLiteral("SEARCH_WAITINGLIST"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"),
                                              {{{"WAITINGLIST_ID", 77}, {"CLIENT_ID", 100}, {"INCIDENT_ID", 200},
                                                {"COMMENTS", "Mornings only"}, {"START_TIME", 600}},
                                               {{"WAITINGLIST_ID", 78}, {"CLIENT_ID", 101}, {"START_TIME", 660}}}));
    Host.Resources.Answer(QStringLiteral("NOTES"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("NOTES"),
                                              {{{"NOTE_TYPE", 10}, {"NOTE", "Call first"}},
                                               {{"NOTE_TYPE", 11}, {"NOTE", "Allergic"}},
                                               {{"NOTE_TYPE", 3}, {"NOTE", "Other"}}}));
    QStringList comments, notes;
    // The cells are read while the window is open, and its result is a cancel, so no entry is
    // booked.
    TSeamOverride modal(KalmoraScheduleSeams::FindWaitingListDialogModal,
                        std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>(
                            [&](TKalmoraFindWaitingListDialogForm &D) {
                                for (int r = 0; r < D.grdWaitingList->rowCount(); ++r) {
                                    const QTableWidgetItem *i = D.grdWaitingList->item(r, 0);
                                    // Text and picture index are joined by a slash, so a comment
                                    // written into the cell would show up before it.
                                    comments << i->text() + QLatin1Char('/') + i->data(Qt::UserRole).toString();
                                }
                                for (int r = 0; r < D.grdNotes->rowCount(); ++r) {
                                    const QTableWidgetItem *i = D.grdNotes->item(r, 0);
                                    notes << i->text() + QLatin1Char('/') + i->data(Qt::UserRole).toString();
                                }
                                return mrCancel;
                            }));
    TKalmoraFindWaitingListDialogForm dialog;
    int start = 0;
    dialog.Execute(1, QStringLiteral("Main"), -1, QDateTime(Thursday, QTime(0, 0)), 600, 660, 11, QString(), false,
                   start);
    // The first entry gives no text and picture 5, the second neither text nor picture.
    EXPECT_EQ(comments, (QStringList{QStringLiteral("/5"), QStringLiteral("/")})) << "a picture, no text";
    // The note types 10, 11 and 3 give pictures 0, 7 and 3: only the first two are mapped to
    // another index.
    EXPECT_EQ(notes, (QStringList{QStringLiteral("/0"), QStringLiteral("/7"), QStringLiteral("/3")}));
}

} // namespace BookingTestLocal

// A click on a phone header sorts the list; "Book" then takes the entry of
// the row the user chose, wherever the sort put it.
TEST_F(Booking, TheOfferedListSortsByPhoneAndBooksTheChosenRow)
{
    // The entries arrive with the higher phone number first, so sorting by phone has to swap them.
    // Only then does row 0 differ from the first entry the server sent.
    TKalmoraFindWaitingListDialogForm dlg;
    Host.Resources.Answer(QStringLiteral("SEARCH_WAITINGLIST"), QVariant(),
                          EditorAnswers::Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"),
                                              {{{"WAITINGLIST_ID", 5}, {"CLIENT_NAME", "Stone, Ida"}, {"START_TIME", 600},
                                                {"HOME_PHONE", "555-0199"}},
                                               {{"WAITINGLIST_ID", 6}, {"CLIENT_NAME", "Moss, Al"}, {"START_TIME", 630},
                                                {"HOME_PHONE", "555-0100"}}}));
    QStringList names;
    Seams::Set(KalmoraScheduleSeams::FindWaitingListDialogModal,
               std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>([&](TKalmoraFindWaitingListDialogForm &d) {
        // The header's signal is sent directly, which runs the sort without needing a mouse click
        // at the right place.
        emit d.grdWaitingList->horizontalHeader()->sectionClicked(7); // "Home Phone"
        for (int r = 0; r < d.grdWaitingList->rowCount(); ++r)
            names << d.grdWaitingList->item(r, 1)->text();
        // After the sort row 0 is the entry with 555-0100. Taking the row number as an index into
        // the server's order would give 5 instead of 6.
        d.SetCurrentRow(0);
        return mrOk;
    }));
    int start = 0;
    EXPECT_EQ(dlg.Execute(1, QStringLiteral("Eastside"), 0, Thursday.startOfDay(), 600, 660, 11, QString(), false, start),
              6);
    // The start comes from the chosen entry as well: 630, and not the 600 the offer was opened
    // with.
    EXPECT_EQ(start, 630);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Moss, Al"), QStringLiteral("Stone, Ida")}));
}
