// State changes of the book's appointments without a server: the status
// answers, the note loop of a cancellation with its log text and provider
// text, charging by the user's setting, the posting of an appointment's
// services in one batch, deleting and check-in, notes and day notes, and the
// move to the waiting list.
#include "../../Common/Billing/BillingFixture.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "KalmoraClasses.User.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "ScheduleFixture.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace AppointmentStatusTestLocal {

using namespace ScheduleTest;

// The fixture runs the real book form against scripted server answers. A test opens a book with
// OpenWith, selects a slot with GoTo, queues the answers the next action will read, installs a
// function in place of any modal dialog, calls the form and then compares the recorded calls,
// messages and appointment fields. A dialog function must be installed before the action that
// opens the dialog, because it plays the user's part while that action is still running.
class AppointmentStatus : public ScheduleBook
{
protected:
    TKalmoraScheduleModuleForm *F = nullptr;
    // Filled by the TextStaff function that OpenWith installs. Each entry is the contact number, a
    // colon and the text, so one comparison checks both receiver and wording.
    QStringList StaffTexts;

    void SetUp() override
    {
        QList<QPair<int, int>> rights;
        // 21700 and 20050 are the two rights the overpayment test later leaves out, to show that
        // its question then stays away.
        for (int r : {10030, 21010, 21011, 21012, 21013, 21014, 22500, 21700, 20050})
            rights << qMakePair(r, 0x8007);
        SignIn(rights, {1});
    }
    void TearDown() override
    {
        // The installed functions capture the fixture or locals of a test body by reference. Left
        // in place they would outlive what they refer to and be called by a later test, so each
        // one is emptied here.
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::CheckInOutTimeDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::DeleteAppointmentDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::TextStaff, {});
        // The settings are put back as well, so that a test which switches on charging, texting or
        // the waiting list does not change what the next one sees.
        TKalmoraGlobalSettings *gs = Host.Resources.GlobalSettings();
        gs->SetNeedCommentForAppointmentCancellation(false);
        gs->SetTextProviderUponApptCancelled(false);
        gs->SetTimeSheetEnabled(false);
        gs->SetApplyOverpaymentAfterEntry(QStringLiteral("N"));
        Settings()->SetAutoChargeUpon(QString());
        Settings()->SetTriggerWaitingList(false);
    }
    TKalmoraUserSettings *Settings() { return Host.Resources.User()->Settings(); }

    void OpenWith(const QList<TApptRow> &AAppts, const QList<TColumnRow> &AColumns = {{11, Monday}})
    {
        // The default column is resource 11 on Monday, which the tests reach as column 1.
        F = OpenBook(AColumns, AAppts);
        // A failed ASSERT in a helper returns from the helper only. The test body goes on after it
        // unless it checks for the failure itself.
        ASSERT_TRUE(F);
        Seams::Set(KalmoraScheduleSeams::TextStaff,
                   std::function<void(int, const QString &)>([this](int AContact, const QString &AText) {
                       // The number is filled in first and the text last, so a percent sign inside
                       // the text is not taken for another marker.
                       StaffTexts << QStringLiteral("%1:%2").arg(AContact).arg(AText);
                   }));
    }
    // AMinute counts from midnight, so 600 is 10:00 and 660 is 11:00. Rows without a slot and sub
    // rows are passed over, which leaves the main row of the slot. The result is -1 when no row
    // has that time, and GoTo hands that value on to the grid unchecked.
    int RowOf(int AMinute) const
    {
        for (int r = 0; r < F->grdSchedules->RowCount(); ++r)
            if (F->SlotOf(r) && F->SlotOf(r)->Time == AMinute && !F->IsSubRow(r))
                return r;
        return -1;
    }
    void GoTo(int AMinute, int ACol = 1)
    {
        F->grdSchedules->SetCurrentColumn(ACol);
        F->grdSchedules->SetCurrentRow(RowOf(AMinute));
    }
    // Returns the arguments of the latest call of that name. If there was none the list is empty,
    // so a comparison fails with a readable difference instead of reading through a null pointer.
    QVariantList ArgsOf(const char *AFunc) const
    {
        const TScreenCall *c = Host.Resources.LastCall(QLatin1String(AFunc));
        return c ? c->Args : QVariantList();
    }
    // Calls add up over a test until its call list is cleared. Checks in the middle of a test
    // therefore compare with a count taken before or expect the running total.
    int Count(const char *AFunc) const { return Host.Resources.CallCount(QLatin1String(AFunc)); }
    TKalmoraAppointment *Appt(int AID) const { return F->LocateAppointment(AID); }
};

// Used in both directions: as the message the book must show when a status change is answered with
// -1, and as the refusal text the server gives in the closed day test.
const QString Timesheet = QStringLiteral(
    "Please note that the scheduler for this day cannot be changed since the Timesheet has already been initialized.");

} // namespace AppointmentStatusTestLocal

using namespace AppointmentStatusTestLocal;

TEST_F(AppointmentStatus, TheAnswerDecidesAndTheSameStatusSendsNothing)
{
    OpenWith({{40, 11, Monday, 600, 30}});
    GoTo(600);
    // The row names no status and the appointment opens as P, so asking for P is no change and
    // must not reach the server.
    F->SetAppointmentStatus(QStringLiteral("P"));
    EXPECT_EQ(Count("ChangeAppointmentStatus"), 0);

    struct TCase
    {
        int Answer;
        QString Status;
        bool Message;
    };
    // Only the answer 1 moves the appointment to L. The answers 0 and -4 leave it at P without a
    // word, and -1 leaves it at P with the timesheet message. The case with 1 has to stay last:
    // once the status is L, asking for L again would send nothing and the scripted answer would
    // not be read.
    for (const TCase &c : {TCase{-1, QStringLiteral("P"), true}, TCase{0, QStringLiteral("P"), false},
                           TCase{-4, QStringLiteral("P"), false}, TCase{1, QStringLiteral("L"), false}}) {
        Host.Resources.Messages.clear();
        Host.Resources.Answer(QStringLiteral("ChangeAppointmentStatus"), c.Answer);
        F->SetAppointmentStatus(QStringLiteral("L"));
        EXPECT_EQ(Appt(40)->Status(), c.Status) << c.Answer;
        EXPECT_EQ(Host.Resources.Messages,
                  c.Message ? QStringList{QStringLiteral("Change appointment status|Failed to change appointment status.|") +
                                          Timesheet}
                            : QStringList())
            << c.Answer;
    }
    // The order is appointment, new status, 0, note, log flag and log text. A change that is no
    // cancellation sends an empty note, N and an empty log text.
    EXPECT_EQ(ArgsOf("ChangeAppointmentStatus"),
              (QVariantList{40, QStringLiteral("L"), 0, QString(), QStringLiteral("N"), QString()}));
}

TEST_F(AppointmentStatus, ACancellationAsksAgainForABlankNoteAndTextsTheProviderOfTodayOnly)
{
    TKalmoraGlobalSettings *gs = Host.Resources.GlobalSettings();
    gs->SetNeedCommentForAppointmentCancellation(true);
    gs->SetTextProviderUponApptCancelled(true);
    OpenWith({{40, 11, Monday, 600, 30}, {41, 11, Monday, 660, 30}, {42, 11, Monday, 720, 30}});
    TKalmoraResourceSchedule *rs = F->ScheduleOf(1);
    // Two different numbers are given so that the text shows which one is used: it goes to 5, the
    // ProviderID, and not to 9.
    rs->ProviderID = 5;
    rs->WiredClientStaffID = 9;
    rs->FirstName = QStringLiteral("Lee");
    const QDate today = QDate::currentDate();
    // The dates are moved after opening because the texting depends on the real current day, while
    // the rows are still found by their minute. 40 and 42 count as today and 41 as yesterday,
    // whatever day the test runs.
    Appt(40)->StartDate = today;
    Appt(41)->StartDate = today.addDays(-1);
    Appt(42)->StartDate = today;

    // a therapist cancellation of today: blank, then a note with the log ticked
    int shown = 0;
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &d) {
        ++shown;
        // The first showing returns three spaces, which must count as blank although the text is
        // not empty. The second returns Flu with the log ticked, so the loop ends after two
        // showings.
        d.memNotes->SetAsValue(shown == 1 ? QStringLiteral("   ") : QStringLiteral("Flu"));
        d.chkContactLog->SetChecked(shown > 1);
        return mrOk;
    }));
    Host.Resources.Answer(QStringLiteral("ChangeAppointmentStatus"), 1);
    GoTo(600);
    F->SetAppointmentStatus(QStringLiteral("T"));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Host.Resources.Messages.contains(
        QStringLiteral("Appointment Cancellation|Cancellation note is blank!|A cancellation note must be entered in "
                       "order to cancel an appointment")));
    // The second answer of the dialog is what is sent: the note Flu, Y for the log and the log
    // text. The marker %1 stands twice in that text and a single arg call fills both places with
    // the same date.
    EXPECT_EQ(ArgsOf("ChangeAppointmentStatus"),
              (QVariantList{40, QStringLiteral("T"), 0, QStringLiteral("Flu"), QStringLiteral("Y"),
                            QStringLiteral("Appointment for %1 cancelled on %1 by tester:")
                                .arg(today.toString(QStringLiteral("M/d/yyyy")))}));
    EXPECT_EQ(Appt(40)->Status(), QStringLiteral("T"));
    // After the answer 1 the note and the name of the signed-in user are also stored in the book's
    // own appointment, without reloading it.
    EXPECT_EQ(Appt(40)->Notes, QStringLiteral("Flu"));
    EXPECT_EQ(Appt(40)->NoteUserName, QStringLiteral("tester"));
    // the same-day check ran
    EXPECT_EQ(Count("CheckAppointment"), 1);
    // The expected date is written with an English locale, so the day and month names do not
    // depend on the machine. Minute 600 appears in the text as 10:00AM.
    const QLocale english(QLocale::English);
    ASSERT_EQ(StaffTexts.size(), 1);
    EXPECT_EQ(StaffTexts.first(),
              QStringLiteral("5:Patient Appt 40 scheduled for %1 at 10:00AM has cancelled. The reason is as follows: Flu")
                  .arg(english.toString(today, QStringLiteral("dddd, MMMM dd, yyyy"))));

    // one of yesterday texts nobody; without the log the server gets no log text
    shown = 1;
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &d) {
        d.memNotes->SetAsValue(QStringLiteral("Snow"));
        return mrOk;
    }));
    Host.Resources.Answer(QStringLiteral("ChangeAppointmentStatus"), 1);
    GoTo(660);
    F->SetAppointmentStatus(QStringLiteral("X"));
    // The size is still 1 from the cancellation of 40, so the one of 41, dated yesterday, added no
    // text.
    EXPECT_EQ(StaffTexts.size(), 1);
    EXPECT_EQ(ArgsOf("ChangeAppointmentStatus"),
              (QVariantList{41, QStringLiteral("X"), 0, QStringLiteral("Snow"), QStringLiteral("N"), QString()}));

    // a rebooking makes no same-day check and texts the provider its reason
    Host.Resources.Answer(QStringLiteral("ChangeAppointmentStatus"), 1);
    GoTo(720);
    F->SetAppointmentStatus(QStringLiteral("R"));
    // The total of 2 comes from T on appointment 40 and X on appointment 41. R on appointment 42
    // added nothing to it.
    EXPECT_EQ(Count("CheckAppointment"), 2);
    ASSERT_EQ(StaffTexts.size(), 2);
    EXPECT_TRUE(StaffTexts.last().endsWith(QStringLiteral("The reason is as follows: Snow")));

    // cancelling the dialog changes nothing
    Appt(42)->SetStatus(QStringLiteral("P"));
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([](TKalmoraAppointmentNotesDialogForm &) { return mrCancel; }));
    // H asks for a note too. When the dialog returns mrCancel the change ends before the server
    // call, so neither the count nor the status P may move.
    const int sent = Count("ChangeAppointmentStatus");
    F->SetAppointmentStatus(QStringLiteral("H"));
    EXPECT_EQ(Count("ChangeAppointmentStatus"), sent);
    EXPECT_EQ(Appt(42)->Status(), QStringLiteral("P"));
}

TEST_F(AppointmentStatus, ArrivalAndCompletionChargeAsTheUserSettingSays)
{
    struct TCase
    {
        const char *On;
        bool Timesheet;
        // How many APPOINTMENT_CHARGE requests the change to A and the change to C must add. The
        // request for the services is what shows that charging was started; nothing is posted in
        // this test.
        int OnArrival, OnCompletion;
    };
    OpenWith({{40, 11, Monday, 600, 30}});
    GoTo(600);
    // AO charges on arrival, CO on completion and AC on both. The same AC charges at neither point
    // while the time sheet is enabled, and a value the book does not know, XX, charges nothing.
    for (const TCase &c : {TCase{"AO", false, 1, 0}, TCase{"CO", false, 0, 1}, TCase{"AC", false, 1, 1},
                           TCase{"AC", true, 0, 0}, TCase{"XX", false, 0, 0}}) {
        Settings()->SetAutoChargeUpon(QLatin1String(c.On));
        Host.Resources.GlobalSettings()->SetTimeSheetEnabled(c.Timesheet);
        // The case before left the appointment at C. Going back to P makes both A and C real
        // changes again, since a repeated status sends nothing.
        Appt(40)->SetStatus(QStringLiteral("P"));
        int before = Count("APPOINTMENT_CHARGE");
        Host.Resources.Answer(QStringLiteral("ChangeAppointmentStatus"), 1);
        F->SetAppointmentStatus(QStringLiteral("A"));
        EXPECT_EQ(Count("APPOINTMENT_CHARGE") - before, c.OnArrival) << c.On << c.Timesheet;
        before = Count("APPOINTMENT_CHARGE");
        Host.Resources.Answer(QStringLiteral("ChangeAppointmentStatus"), 1);
        F->SetAppointmentStatus(QStringLiteral("C"));
        EXPECT_EQ(Count("APPOINTMENT_CHARGE") - before, c.OnCompletion) << c.On << c.Timesheet;
    }
}

namespace AppointmentStatusTestLocal {

// Adds an appointment of its own and the scripted answers for charging it. The tests pass A
// straight to ChargeAppointment, so no status change is involved. For each service the posting
// reads its rules and its rate, creates a transaction and a transaction fee, and finally commits
// the batch once, so the answers must be queued in the order of the services.
class Posting : public AppointmentStatus
{
protected:
    TKalmoraAppointment A;

    void SetUp() override
    {
        AppointmentStatus::SetUp();
        OpenWith({{40, 11, Monday, 600, 30}});
        // A takes its values from the opened appointment and keeps its id 40. The incident and the
        // description are then set on A alone, not on the one in the book.
        A.Assign(Appt(40));
        A.IncidentID = 200;
        A.Description = QStringLiteral("Stone, Ida");
    }
    // The services of the appointment and the answers of their posting.
    void AnswerServices(const QStringList &AFees)
    {
        TMemTable *rows = TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("APPOINTMENT_CHARGE"));
        // Fees are numbered from 31 in the order of the names, so Assessment becomes 31 and
        // Exercise 32, which the posting test finds again in the arguments.
        int fee = 31;
        for (const QString &f : AFees) {
            rows->Append();
            rows->FieldByName("FEE_ID")->SetAsInteger(fee++);
            rows->FieldByName("FEE_DESCRIPTION")->SetAsString(f);
            // Provider 4 and billing provider 6 differ on purpose of the check: they come back as
            // arguments 5 and 32 of CreateTransaction, and a mix-up would show.
            rows->FieldByName("PROVIDER_ID")->SetAsInteger(4);
            rows->FieldByName("BILLINGPROVIDER_ID")->SetAsInteger(6);
            rows->FieldByName("SERVICELOCATION_ID")->SetAsInteger(1);
            rows->FieldByName("TREATMENTLOCATION_ID")->SetAsInteger(8);
            rows->FieldByName("DURATION")->SetAsInteger(30);
            rows->FieldByName("VISITS")->SetAsInteger(1);
            rows->FieldByName("QUANTITY")->SetAsInteger(1);
            rows->FieldByName("BATCH_ID")->SetAsInteger(0);
            rows->Post();
        }
        rows->First();
        Host.Resources.Answer(QStringLiteral("APPOINTMENT_CHARGE"), QVariant(), rows);
        // This answer becomes the batch number. 77 returns in each transaction, in the commit and
        // in the removal of the batch.
        Host.Resources.Answer(QStringLiteral("GetValue"), 77);
    }
    // Queues what pricing one service takes: a row of default billing rules and a rate. Call it
    // once per service, in their order. release() gives the rule table out of its smart pointer,
    // as Answer takes a plain pointer.
    void AnswerPrice(int ARate)
    {
        Host.Resources.Answer(QStringLiteral("BILLING_RULES"), QVariant(), RuleRows({TRuleRow{}}).release());
        TMemTable *rate = TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INCIDENT_RATE"));
        rate->Append();
        rate->FieldByName("RATE")->SetAsCurrency(Currency(ARate));
        rate->FieldByName("RATE_4")->SetAsCurrency(Currency(ARate));
        rate->FieldByName("RATE_UNITS")->SetAsCurrency(Currency(1));
        rate->Post();
        rate->First();
        Host.Resources.Answer(QStringLiteral("INCIDENT_RATE"), QVariant(), rate);
    }
};

} // namespace AppointmentStatusTestLocal

TEST_F(Posting, TwoServicesGoIntoOneBatchAndTheOverpaymentIsOffered)
{
    struct TCase
    {
        const char *Setting;
        const char *Word; // nullptr: no question
        bool Right;
    };
    // A offers the oldest and Z the newest, while N asks nothing. The last case repeats A without
    // the two rights and must not ask either. It stays last because the smaller sign-in holds from
    // then on.
    for (const TCase &c : {TCase{"A", "oldest", true}, TCase{"Z", "newest", true}, TCase{"N", nullptr, true},
                           TCase{"A", nullptr, false}}) {
        if (!c.Right) {
            QList<QPair<int, int>> rights;
            for (int r : {10030, 21010, 21011, 21012, 21013, 21014, 22500})
                rights << qMakePair(r, 0x8007);
            SignIn(rights, {1});
        }
        // Emptied for each case so that the counts below are those of one charge, not of all cases
        // so far.
        Host.Resources.Calls.clear();
        Host.Resources.Questions.clear();
        // The question is answered with yes, which is what leads on to ApplyEntryOverpayment.
        Host.Resources.ConfirmAnswer = true;
        Host.Resources.GlobalSettings()->SetApplyOverpaymentAfterEntry(QLatin1String(c.Setting));
        AnswerServices({QStringLiteral("Assessment"), QStringLiteral("Exercise")});
        // The prices are taken in the order of the services: 60 for Assessment and 40 for
        // Exercise.
        AnswerPrice(60);
        AnswerPrice(40);
        for (int id : {501, 502})
            Host.Resources.Answer(QStringLiteral("CreateTransaction"), id);
        // These ids, not those of the transactions, are what the overpayment is applied to: they
        // arrive joined as 601,602.
        for (int id : {601, 602})
            Host.Resources.Answer(QStringLiteral("CreateTransactionFee"), id);
        Host.Resources.Answer(QStringLiteral("GetIncidentClientOverpayment"), CurrencyToVariant(Currency(40)));
        EXPECT_TRUE(F->ChargeAppointment(&A)) << c.Setting;

        const auto posted = Host.Resources.CallsOf(QStringLiteral("CreateTransaction"));
        ASSERT_EQ(posted.size(), 2u);
        const QVariantList &v = posted[0].Args;
        ASSERT_EQ(v.size(), 36);
        EXPECT_EQ(v[0].toInt(), -1);
        EXPECT_EQ(v[1].toInt(), 200);
        EXPECT_EQ(v[3].toInt(), 31);
        EXPECT_EQ(v[4].toString(), QStringLiteral("Assessment"));
        EXPECT_EQ(v[5].toInt(), 4);
        EXPECT_EQ(v[17].toString(), QStringLiteral("Y"));
        // Argument 19 ties the transaction to the appointment, here 40 from the copy in A.
        EXPECT_EQ(v[19].toInt(), 40);
        EXPECT_EQ(VariantToCurrency(v[22]), Currency(60));
        EXPECT_EQ(v[31].toInt(), 77);
        EXPECT_EQ(v[32].toInt(), 6);
        EXPECT_EQ(posted[1].Args[3].toInt(), 32);
        EXPECT_EQ(Count("CreateTransactionFee"), 2);
        // Two services, yet the commit names one batch, 77, which both transactions were created
        // in.
        EXPECT_EQ(ArgsOf("CommitTransactions"), (QVariantList{77, QStringLiteral("Y"), 0}));
        EXPECT_EQ(Count("DeleteBatchTransaction"), 0);
        if (c.Word) {
            EXPECT_EQ(Host.Resources.Questions,
                      QStringList{QStringLiteral("This patient has $40.00 in overpayments. Would you like %1 "
                                                 "automatically applied to the service(s)?")
                                      .arg(QLatin1String(c.Word))});
            EXPECT_EQ(ArgsOf("ApplyEntryOverpayment"),
                      (QVariantList{200, QStringLiteral("601,602"), QLatin1String(c.Setting)}));
        } else {
            // Without the setting or the right the overpayment is not even looked up, so no
            // question can follow.
            EXPECT_EQ(Count("GetIncidentClientOverpayment"), 0) << c.Setting;
        }
        // In the cases without a question the overpayment answer was not read. Left there, it
        // would stand before the answers of the next case.
        Host.Resources.Answers.clear();
    }
}

TEST_F(Posting, NoStopLeavesTheBatchOpen)
{
    // a fee the payor may not bill stops the posting: the batch goes, the user hears what was not posted
    AnswerServices({QStringLiteral("Assessment")});
    Host.Resources.Answer(QStringLiteral("BILLING_RULES"), QVariant(), RuleRows({TRuleRow{}}).release());
    // The error has three lines, and the second tells the book that the payor does not allow the
    // fee. In the third only %s is replaced, by "is disallowed for"; the percent sign of 100% must
    // survive, which a plain format call would not ensure.
    Host.Resources.Fail(QStringLiteral("INCIDENT_RATE"),
                        QStringLiteral("exception\nEXCEPTION_FEEISNOTAVAILABLE\nThe fee 100% %s Blue Cross"));
    EXPECT_FALSE(F->ChargeAppointment(&A));
    EXPECT_TRUE(Host.Resources.Messages.contains(
        QStringLiteral("New Treatment|Invalid fee code.|Fee Code: The fee 100% is disallowed for Blue Cross")));
    // The batch number was fetched before the price was known, so stopping has to remove batch 77
    // although no transaction was created in it.
    EXPECT_EQ(ArgsOf("DeleteBatchTransaction"), QVariantList{77});
    EXPECT_EQ(Count("CommitTransactions"), 0);
    EXPECT_EQ(Count("CreateTransaction"), 0);
    EXPECT_EQ(Count("GetIncidentClientOverpayment"), 0);
    EXPECT_TRUE(Host.Resources.Messages.last().endsWith(QStringLiteral("Not posted: Assessment")));

    // a failed price lookup skips that service; the other is posted
    Host.Resources.Messages.clear();
    AnswerServices({QStringLiteral("Assessment"), QStringLiteral("Exercise")});
    // The first service gets rules but a failing rate. The rules and the rate of 40 queued next
    // are therefore read by Exercise.
    Host.Resources.Answer(QStringLiteral("BILLING_RULES"), QVariant(), RuleRows({TRuleRow{}}).release());
    Host.Resources.Fail(QStringLiteral("INCIDENT_RATE"), QStringLiteral("the rate table is locked"));
    AnswerPrice(40);
    Host.Resources.Answer(QStringLiteral("CreateTransaction"), 510);
    Host.Resources.Answer(QStringLiteral("CreateTransactionFee"), 610);
    // Skipping a service for an ordinary error still counts as success, unlike the disallowed fee
    // above, which ends the whole posting with false.
    EXPECT_TRUE(F->ChargeAppointment(&A));
    const auto posted = Host.Resources.CallsOf(QStringLiteral("CreateTransaction"));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Args[4].toString(), QStringLiteral("Exercise"));
    EXPECT_EQ(Host.Resources.Messages.size(), 1);

    // a failing commit removes the batch and reaches the caller
    AnswerServices({QStringLiteral("Assessment")});
    AnswerPrice(60);
    Host.Resources.Answer(QStringLiteral("CreateTransaction"), 520);
    Host.Resources.Answer(QStringLiteral("CreateTransactionFee"), 620);
    Host.Resources.Fail(QStringLiteral("CommitTransactions"), QStringLiteral("disk full"));
    // The first part of this test already removed a batch, so the check is for one more removal
    // than now.
    const int deleted = Count("DeleteBatchTransaction");
    // The error is passed on after the clean-up: the caller gets the exception and the batch is
    // gone as well.
    EXPECT_THROW(F->ChargeAppointment(&A), Exception);
    EXPECT_EQ(Count("DeleteBatchTransaction"), deleted + 1);
}

// A coding-edit check the server cannot answer stops the posting: nothing
// of the appointment is posted unchecked.
TEST_F(Posting, ACodingCheckWithoutAnAnswerStopsThePosting)
{
    AnswerServices({QStringLiteral("Assessment")});
    TRuleRow checked;
    // This flag makes the posting ask CCI_CHECKING. No answer is queued for that request, and that
    // is the failure being tested.
    checked.CCI = QStringLiteral("Y");
    Host.Resources.Answer(QStringLiteral("BILLING_RULES"), QVariant(), RuleRows({checked}).release());
    // The rate is built by hand because AnswerPrice would also queue a row of default rules beside
    // the one with the check switched on.
    TMemTable *rate = TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INCIDENT_RATE"));
    rate->Append();
    rate->FieldByName("RATE")->SetAsCurrency(Currency(60));
    rate->FieldByName("RATE_4")->SetAsCurrency(Currency(60));
    rate->FieldByName("RATE_UNITS")->SetAsCurrency(Currency(1));
    rate->Post();
    rate->First();
    Host.Resources.Answer(QStringLiteral("INCIDENT_RATE"), QVariant(), rate);
    // The transaction would succeed if it were tried, so the count of 0 below shows that the
    // posting stopped before it.
    Host.Resources.Answer(QStringLiteral("CreateTransaction"), 530);
    EXPECT_FALSE(F->ChargeAppointment(&A));
    EXPECT_EQ(Count("CCI_CHECKING"), 1);
    EXPECT_EQ(Count("CreateTransaction"), 0);
    EXPECT_EQ(Count("CommitTransactions"), 0);
    ASSERT_FALSE(Host.Resources.Messages.isEmpty());
    EXPECT_TRUE(Host.Resources.Messages.last().endsWith(QStringLiteral("Not posted: Assessment")));
}

TEST_F(AppointmentStatus, DeletingAndCheckingIn)
{
    Settings()->SetTriggerWaitingList(true);
    OpenWith({{40, 11, Monday, 600, 30}, {41, 11, Monday, 660, 30, QStringLiteral("B"), 0}});
    // Belonging to a recurrence is what makes the dialog offer to delete the whole series.
    Appt(40)->RecurrenceID = 3;
    GoTo(600);
    bool asked = false;
    Seams::Set(KalmoraScheduleSeams::DeleteAppointmentDialogModal,
               std::function<TModalResult(TKalmoraDeleteAppointmentDialogForm &)>([&](TKalmoraDeleteAppointmentDialogForm &d) {
        // isHidden tells the state of the box itself. isVisible would also be false whenever the
        // dialog is not on the screen, and would say nothing about the box.
        asked = !d.chkDeleteRecurrence->isHidden();
        d.chkDeleteRecurrence->SetChecked(true);
        return mrYes;
    }));
    F->DeleteCurrentAppointment();
    EXPECT_TRUE(asked);
    // Y carries the ticked recurrence box to the server. The blocking further down is deleted with
    // N.
    EXPECT_EQ(ArgsOf("DeleteAppointment"), (QVariantList{40, QStringLiteral("Y"), 0}));
    EXPECT_EQ(F->ScheduleModule()->FApptID, -1);
    EXPECT_EQ(Count("SEARCH_WAITINGLIST"), 1);

    // a blocking: the plain question, its own right, no waiting list
    F = OpenBook({{11, Monday}}, {{41, 11, Monday, 660, 30, QStringLiteral("B"), 0}});
    GoTo(660);
    QString question;
    Seams::Set(KalmoraScheduleSeams::DeleteAppointmentDialogModal,
               std::function<TModalResult(TKalmoraDeleteAppointmentDialogForm &)>([&](TKalmoraDeleteAppointmentDialogForm &d) {
        question = d.lblQuestion->text();
        return mrYes;
    }));
    TCustomAction *del = F->Action(QStringLiteral("actDeleteAppointment"));
    // The enabled state is worked out in Update, so it is called before each look at isEnabled,
    // and again after the rights change.
    del->Update();
    EXPECT_TRUE(del->isEnabled());
    del->Execute();
    EXPECT_EQ(question, QStringLiteral("Are you sure that you want to delete the appointment(s)?"));
    EXPECT_EQ(ArgsOf("DeleteAppointment"), (QVariantList{41, QStringLiteral("N"), 0}));
    // Still the one search made for appointment 40, although the waiting list setting is on.
    EXPECT_EQ(Count("SEARCH_WAITINGLIST"), 1);
    SignIn({{10030, 0x8007}, {21012, 0x8007}}, {1});
    del->Update();
    EXPECT_FALSE(del->isEnabled());
}

// On a day whose timesheet is started the server refuses a check-in, a
// check-out and a delete with the closed day's text: the book says so, keeps
// the stored times and the appointment, and offers no waiting list for the
// slot still taken.
TEST_F(AppointmentStatus, AClosedDaysRefusalIsShownAndChangesNothingInTheBook)
{
    Settings()->SetTriggerWaitingList(true);
    OpenWith({{40, 11, Monday, 600, 30}});
    GoTo(600);
    Seams::Set(KalmoraScheduleSeams::CheckInOutTimeDialogModal,
               std::function<TModalResult(TKalmoraCheckInOutTimeDialogForm &)>([](TKalmoraCheckInOutTimeDialogForm &d) {
        // 615 is a time in minutes from midnight, 10:15, a quarter of an hour after the start. It
        // differs from the stored time, so a value kept by mistake would be seen.
        d.edtTime->SetAsValue(QStringLiteral("615"));
        return mrOk;
    }));
    for (const bool out : {false, true}) {
        SCOPED_TRACE(out ? "check-out" : "check-in");
        Host.Resources.Messages.clear();
        Host.Resources.Fail(out ? QStringLiteral("CheckOut") : QStringLiteral("CheckIn"), Timesheet);
        // Taken before the refused call, since the point is that the stored time stays what it
        // was, not that it has a certain value.
        const int before = out ? Appt(40)->CheckOutTime : Appt(40)->CheckInTime;
        F->CheckInOut(out);
        EXPECT_EQ(out ? Appt(40)->CheckOutTime : Appt(40)->CheckInTime, before);
        ASSERT_EQ(Host.Resources.Messages.size(), 1);
        EXPECT_TRUE(Host.Resources.Messages.first().contains(Timesheet)) << Host.Resources.Messages.first().toStdString();
    }
    Seams::Set(KalmoraScheduleSeams::DeleteAppointmentDialogModal,
               std::function<TModalResult(TKalmoraDeleteAppointmentDialogForm &)>(
                   [](TKalmoraDeleteAppointmentDialogForm &) { return mrYes; }));
    Host.Resources.Messages.clear();
    Host.Resources.Fail(QStringLiteral("DeleteAppointment"), Timesheet);
    F->DeleteCurrentAppointment();
    // The request did go out once. The book must wait for its outcome before it drops the
    // appointment or searches the waiting list.
    EXPECT_EQ(Count("DeleteAppointment"), 1);
    EXPECT_TRUE(Appt(40));
    EXPECT_EQ(Count("SEARCH_WAITINGLIST"), 0);
    ASSERT_EQ(Host.Resources.Messages.size(), 1);
    EXPECT_TRUE(Host.Resources.Messages.first().contains(Timesheet)) << Host.Resources.Messages.first().toStdString();
}

TEST_F(AppointmentStatus, CheckInWithAnEmptiedTimeSendsMidnight)
{
    OpenWith({{40, 11, Monday, 600, 30}});
    // The provider of the column is sent as the third argument of both CheckIn and CheckOut.
    F->ScheduleOf(1)->ProviderID = 5;
    GoTo(600);
    Seams::Set(KalmoraScheduleSeams::CheckInOutTimeDialogModal,
               std::function<TModalResult(TKalmoraCheckInOutTimeDialogForm &)>([](TKalmoraCheckInOutTimeDialogForm &d) {
        d.edtTime->SetAsValue(QString());
        return mrOk;
    }));
    F->CheckInOut(false);
    // An emptied time is sent as minute 0 and does not stop the check-in.
    EXPECT_EQ(ArgsOf("CheckIn"), (QVariantList{40, 0, 5}));
    Seams::Set(KalmoraScheduleSeams::CheckInOutTimeDialogModal,
               std::function<TModalResult(TKalmoraCheckInOutTimeDialogForm &)>([](TKalmoraCheckInOutTimeDialogForm &d) {
        d.edtTime->SetAsValue(QStringLiteral("615"));
        return mrOk;
    }));
    F->CheckInOut(true);
    EXPECT_EQ(ArgsOf("CheckOut"), (QVariantList{40, 615, 5}));
    EXPECT_EQ(Appt(40)->CheckOutTime, 615);
}

TEST_F(AppointmentStatus, NotesDayNotesAndTheWaitingList)
{
    OpenWith({{40, 11, Monday, 600, 30, QStringLiteral("P"), 100, 1, false, QStringLiteral("Old")},
              {41, 11, Monday, 660, 30}},
             {{11, Monday}, {12, Monday}});
    // A date and a name are set by hand so that their removal with the emptied note can be seen.
    Appt(40)->NoteDate = QDateTime(Monday, QTime(9, 0));
    Appt(40)->NoteUserName = QStringLiteral("ann");
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([](TKalmoraAppointmentNotesDialogForm &d) {
        d.memNotes->SetAsValue(QString());
        return mrOk;
    }));
    F->ChangeAppointmentNotes(40, QStringLiteral("Appt 40"), QStringLiteral("Old"), Appt(40)->NoteDate,
                              QStringLiteral("ann"));
    // The empty note is sent to the server as it is, with N for the log. The stamp of date and
    // user then goes from the appointment too, as there is no note left for it to describe.
    EXPECT_EQ(ArgsOf("ChangeAppointmentNotes"), (QVariantList{40, QString(), QStringLiteral("N")}));
    EXPECT_FALSE(Appt(40)->NoteDate.isValid());
    EXPECT_TRUE(Appt(40)->NoteUserName.isEmpty());

    // a day note saved on one column stands on every column of the day
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([](TKalmoraAppointmentNotesDialogForm &d) {
        d.memNotes->SetAsValue(QStringLiteral("Staff meeting"));
        return mrOk;
    }));
    // The answer is the id of the saved note. Both columns must take 55, or a later deletion from
    // the other column would not know which note to archive.
    Host.Resources.Answer(QStringLiteral("ChangeSchedulingNotes"), 55);
    F->ChangeSchedulingNotes(F->ScheduleOf(1));
    for (int c : {1, 2}) {
        EXPECT_EQ(F->ScheduleOf(c)->SchedulingNoteID, 55);
        EXPECT_EQ(F->ScheduleOf(c)->SchedulingNote, QStringLiteral("Staff meeting"));
    }
    // The note was saved from column 1 and is deleted from column 2, which shows that the action
    // works from either. Both columns go back to the id -1.
    GoTo(660, 2);
    F->Action(QStringLiteral("actDeleteSchedulingNote"))->Execute();
    EXPECT_EQ(ArgsOf("ArchiveRecord"), (QVariantList{QStringLiteral("TBL_SCHEDUELINGNOTE"), 55}));
    EXPECT_TRUE(Host.Resources.Questions.isEmpty());
    for (int c : {1, 2})
        EXPECT_EQ(F->ScheduleOf(c)->SchedulingNoteID, -1);

    // the move to the waiting list without a note: nothing stamped
    GoTo(660);
    Host.Resources.Answer(QStringLiteral("MoveToWaitingList"), 9);
    F->MoveToWaitingList();
    EXPECT_EQ(ArgsOf("MoveToWaitingList"), (QVariantList{41, QString(), QStringLiteral("N"), QString()}));
    // The move leaves the appointment in the book with the status X, and that status is what
    // disables the action below.
    EXPECT_EQ(Appt(41)->Status(), QStringLiteral("X"));
    EXPECT_FALSE(Appt(41)->NoteDate.isValid());
    // a cancelled appointment is not offered again
    TCustomAction *move = F->Action(QStringLiteral("actMoveToWaitingList"));
    move->Update();
    EXPECT_FALSE(move->isEnabled());
}
