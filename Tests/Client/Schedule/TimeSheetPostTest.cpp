// Timesheet posting against scripted server answers: the lock held by
// another user, the money carried only by the lead provider's charge, the
// order of commit, marking and unlock, a refused marking keeping the dialog
// open, an unavailable fee with and without a package, and a failed commit
// taking the batch back.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Calendar/OrbelCalendars.h"
#include "Exceptions.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraTimeSheetPostDialogModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace TimeSheetPostTestLocal {

// The services under which the prepared tables are declared; the field layout of each answer is
// looked up by service and name.
const QString Schedule = QStringLiteral("SERVICE_SCHEDULE");
const QString Operation = QStringLiteral("SERVICE_OPERATION");
// Batch is the number in every charge row, and the tests expect it back in the commit, marking and
// delete calls.
constexpr int Batch = 77, Lead = 221, Assistant = 222, Party = 253;

using TRow = QList<QPair<QString, QVariant>>;

// Every row names Lead as the lead provider, so AProvider alone decides whether it is the lead's
// charge. Some values differ on purpose to show which one is used: DURATION is 45 but
// ACTUAL_DURATION 40, and UNITS is 3 while the rate's units are 4. An APackage of -1 means a
// single fee.
TRow ChargeRow(int AProvider, int AFee, int APackage = -1)
{
    return {{"BATCH_ID", Batch},       {"APPOINTMENT_DATE", QDate(2025, 1, 10)}, {"INCIDENT_ID", 303},
            {"FEEPACKAGE_ID", APackage}, {"SERVICE_FEEID", AFee},               {"FEE_DESCRIPTION", "Therapy"},
            {"PROVIDER_ID", AProvider}, {"SERVICELOCATION_ID", 3},             {"DURATION", 45},
            {"QUANTITY", 1},            {"VISITS", 1},                          {"UNITS", 3},
            {"GROUP_INDEX", 0},         {"LEAD_PROVIDERID", Lead},              {"ACTUAL_DURATION", 40},
            {"TREATMENTLOCATION_ID", 5}, {"AT_HOME", "N"},                      {"PROGRESSNOTE_REQUIRED", "Y"}};
}

// Res is declared before Form, so the form is destroyed first and the resources outlive it.
class TimeSheetPost : public ::testing::Test
{
protected:
    TFakeScreenResources Res;
    std::unique_ptr<TKalmoraTimeSheetPostDialogModuleForm> Form;

    void SetUp() override
    {
        Res.SignInWith({{21190, 0x8000}});
        Form = std::make_unique<TKalmoraTimeSheetPostDialogModuleForm>();
        Form->cbxProviders->SetItems(QStringList{QStringLiteral("<All Providers>=-1")});
        Form->cbxProviders->SetAsInteger(-1);
        // The end of the month lies after the rows' date of January 10.
        Form->edtDate->SetAsDate(QDate(2025, 1, 31));
    }
    void AnswerRows(const QList<TRow> &ARows)
    {
        // An empty string means the lock was obtained. A name would be the person who holds it, as
        // in the first test.
        Res.Answer("LockProcess", QString());
        Res.Answer("TIMESHEET_CHARGE", QVariant(), TFakeResources::Table(Schedule, QStringLiteral("TIMESHEET_CHARGE"), ARows));
    }
    // One priced and split row as the server would answer it.
    void AnswerRow(int ATransaction)
    {
        // Each call queues one set of answers, used up by one charge row. A test therefore calls
        // this once for each row it expects to be priced, in row order.
        Res.Answer("TRANSACTION_STATISTICS", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("TRANSACTION_STATISTICS"), {{{"ID", 12}}}));
        // A single rule gives the full 100 percent to one party, so the charge is not divided and
        // the expected amount equals the rate.
        Res.Answer("BILLING_RULES_TIMESHEET", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("BILLING_RULES"),
                                         {{{"CLIENT_ID", 103}, {"PARTY_ID", Party}, {"INVOICESTYLE_ID", 9},
                                           {"RULE_PERCENTAGE", 100}, {"RULE_ACTION", "R0"}}}));
        Res.Answer("INCIDENT_RATE", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("INCIDENT_RATE"),
                                         {{{"RATE", "80.00"}, {"RATE_4", "80.0000"}, {"RATE_UNITS", 4}}}));
        Res.Answer("CreateTransaction", ATransaction);
    }
    // Keeps the order of the calls, which the counts alone do not show.
    QStringList CallNames() const
    {
        QStringList out;
        for (const TFakeCall &c : Res.Calls)
            out << c.Func;
        return out;
    }
    // The form is never run modally here, so its ModalResult property tells whether posting ended
    // with success.
    bool Closed() const { return Form->property("ModalResult").toInt() == mrOk; }
};

// A refused lock must end the posting before any row is read. UnlockProcess must not be called
// either, as this user never got the lock.
TEST_F(TimeSheetPost, AnotherPosterHoldsTheLock)
{
    Res.Answer("LockProcess", QStringLiteral("Dana Lee"));
    Form->btnPostClick();
    EXPECT_EQ(Res.Messages, QStringList{QStringLiteral(
                                "Timesheet|Unable to post timesheet(s)|Dana Lee is posting timesheets. Only one person "
                                "can process at same time.")});
    EXPECT_EQ(Res.CallCount(QStringLiteral("TIMESHEET_CHARGE")), 0);
    EXPECT_EQ(Res.CallCount(QStringLiteral("UnlockProcess")), 0);
}

TEST_F(TimeSheetPost, OnlyTheLeadProviderCarriesMoneyAndTheBatchIsMarkedBeforeUnlocking)
{
    // The third row has fee 0 and must create no transaction, which is why only two sets of priced
    // answers follow for three rows.
    AnswerRows({ChargeRow(Lead, 40), ChargeRow(Assistant, 40), ChargeRow(Lead, 0)});
    AnswerRow(901);
    AnswerRow(902);
    Res.Answer("PostTimeSheet", 2);
    Form->btnPostClick();

    const auto created = Res.CallsOf(QStringLiteral("CreateTransaction"));
    // This check must stop the test, because the loop below uses the same index for the two
    // expected cases.
    ASSERT_EQ(created.size(), 2u);
    struct
    {
        int Provider;
        Currency Amount;
    } const cases[] = {{Lead, Currency::Parse(QStringLiteral("80"))}, {Assistant, Currency()}};
    for (size_t i = 0; i < created.size(); ++i) {
        const QVariantList &a = created[i].Args;
        // Stops before the fixed positions, up to 32, are read from a shorter list.
        ASSERT_EQ(a.size(), 36);
        SCOPED_TRACE(i);
        EXPECT_EQ(a[5].toInt(), cases[i].Provider);
        // Positions 11, 12 and 27 carry the money: 80 for the lead and a default Currency() for
        // the assistant, although both rows have the same fee and rate.
        EXPECT_EQ(VariantToCurrency(a[11]), cases[i].Amount);
        EXPECT_EQ(VariantToCurrency(a[12]), cases[i].Amount);
        EXPECT_EQ(VariantToCurrency(a[27]), cases[i].Amount);
        EXPECT_EQ(VariantToCurrency(a[22]), Currency(80)); // the rate travels always
        EXPECT_EQ(VariantToCurrency(a[10]), Currency(4));  // the units of the rate
        EXPECT_EQ(a[17].toString(), QStringLiteral("Y"));
        EXPECT_EQ(a[18].toString(), QStringLiteral("Y"));
        EXPECT_EQ(a[19].toInt(), -1);
        // The actual 40 minutes are sent, not the planned 45.
        EXPECT_EQ(a[24].toInt(), 40);
        EXPECT_EQ(a[31].toInt(), Batch);
        EXPECT_EQ(a[32].toInt(), -1);
    }
    const TFakeCall *commit = Res.LastCall(QStringLiteral("CommitTransactions"));
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->Args, (QVariantList{Batch, QStringLiteral("N"), 0}));
    // Takes everything from the commit to the end of the log, so the check also proves that no
    // call follows the unlock.
    EXPECT_EQ(CallNames().mid(CallNames().indexOf(QStringLiteral("CommitTransactions"))),
              (QStringList{QStringLiteral("CommitTransactions"), QStringLiteral("PostTimeSheet"),
                           QStringLiteral("UnlockProcess")}));
    EXPECT_EQ(Res.LastCall(QStringLiteral("PostTimeSheet"))->Args, QVariantList{Batch});
    EXPECT_EQ(Res.CallCount(QStringLiteral("DeleteBatchTransaction")), 0);
    EXPECT_TRUE(Closed());
}

TEST_F(TimeSheetPost, NothingMarkedPostedWarnsAndKeepsTheDialogOpen)
{
    AnswerRows({ChargeRow(Lead, 40)});
    AnswerRow(901);
    // The answer is the number of timesheets marked; 0 means the charges were committed but
    // nothing was marked.
    Res.Answer("PostTimeSheet", 0);
    Form->btnPostClick();
    EXPECT_EQ(Res.Messages, QStringList{QStringLiteral("New Treatment|Failed to create timesheet charge(s)!|1) No "
                                                       "timesheet found, or\n2) Timesheet(s) have not yet been finalized.")});
    EXPECT_FALSE(Closed());
    // The user can try again from the open dialog, so the button must be enabled and the lock
    // released.
    EXPECT_TRUE(Form->btnPost->isEnabled());
    EXPECT_EQ(Res.CallCount(QStringLiteral("UnlockProcess")), 1);
}

TEST_F(TimeSheetPost, AnUnavailableFeeSkipsAPackageRowAndStopsASingleFee)
{
    // The second line names the error and the third is the text for the user. Its %s is filled in
    // by the client: the expected message reads "is disallowed for" in that place.
    const QString refusal = QStringLiteral("exception\nEXCEPTION_FEEISNOTAVAILABLE\nThe fee Therapy %s Dana Lee.");
    struct
    {
        int Package;
        bool Committed;
    } const cases[] = {{9, true}, {-1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Package);
        // Both cases share one form and one log, so calls, messages and the modal result are
        // reset. Otherwise the mrOk of the package case would make the single fee look closed too.
        Res.Calls.clear();
        Res.Messages.clear();
        Form->setProperty("ModalResult", mrNone);
        AnswerRows({ChargeRow(Lead, 40, c.Package)});
        Res.Answer("TRANSACTION_STATISTICS", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("TRANSACTION_STATISTICS"), {}));
        Res.Answer("BILLING_RULES_TIMESHEET", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("BILLING_RULES"),
                                         {{{"CLIENT_ID", 103}, {"PARTY_ID", Party}, {"RULE_PERCENTAGE", 100}}}));
        Res.Fail(QStringLiteral("INCIDENT_RATE"), refusal);
        Res.Answer("PostTimeSheet", 1);
        Form->btnPostClick();
        EXPECT_EQ(Res.Messages, QStringList{QStringLiteral(
                                    "New Treatment|Invalid fee code.|Fee Code: The fee Therapy is disallowed for Dana Lee.")});
        EXPECT_EQ(Res.CallCount(QStringLiteral("CreateTransaction")), 0);
        // A package row is skipped and the batch is still committed, even with no transaction in
        // it. A single fee ends the posting before the commit.
        EXPECT_EQ(Res.CallCount(QStringLiteral("CommitTransactions")), c.Committed ? 1 : 0);
        // A stopped posting takes its batch back.
        EXPECT_EQ(Res.CallCount(QStringLiteral("DeleteBatchTransaction")), c.Committed ? 0 : 1);
        // The lock is released once whether the posting went on or stopped.
        EXPECT_EQ(Res.CallCount(QStringLiteral("UnlockProcess")), 1);
        EXPECT_EQ(Closed(), c.Committed);
    }
}

TEST_F(TimeSheetPost, AFailedCommitTakesTheBatchBackAndMarksNothing)
{
    AnswerRows({ChargeRow(Lead, 40)});
    AnswerRow(901);
    Res.Fail(QStringLiteral("CommitTransactions"), QStringLiteral("deadlock\nTry again"));
    // The error reaches the caller, yet the checks below require the cleanup to be done by then:
    // batch deleted, lock released and button enabled.
    EXPECT_THROW(Form->btnPostClick(), std::exception);
    EXPECT_EQ(Res.LastCall(QStringLiteral("DeleteBatchTransaction"))->Args, QVariantList{Batch});
    EXPECT_EQ(Res.CallCount(QStringLiteral("PostTimeSheet")), 0);
    EXPECT_EQ(Res.CallCount(QStringLiteral("UnlockProcess")), 1);
    EXPECT_TRUE(Form->btnPost->isEnabled());
}

// An empty timesheet counts as success. There is nothing to commit or mark, but the lock was taken
// and must still be released.
TEST_F(TimeSheetPost, NoChargeRowsClosesWithoutCommitting)
{
    AnswerRows({});
    Form->btnPostClick();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Res.CallCount(QStringLiteral("CommitTransactions")), 0);
    EXPECT_EQ(Res.CallCount(QStringLiteral("PostTimeSheet")), 0);
    EXPECT_EQ(Res.CallCount(QStringLiteral("UnlockProcess")), 1);
}

} // namespace TimeSheetPostTestLocal
