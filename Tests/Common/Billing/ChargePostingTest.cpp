// A charge from its rules to its posting, against a scripted server.
#include "BillingFixture.h"
#include "FakeResources.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "StringList.h"

#include <gtest/gtest.h>

namespace {

// Runs a charge through rule loading, hand edits, checks and posting, then reads what the fake
// server recorded. SetUp scripts a server on which each posting call succeeds; a test swaps single
// entries in Res or changes Rows before the call that uses them, because scripts are looked up
// only when a request arrives. Apply has to come before CreateTransaction, which sends nothing for
// a charge that holds no rules.
class ChargePosting : public ::testing::Test
{
protected:
    // The charges reach the server through the global KalmoraCustomResources, so this object must
    // be the one it points to. SetUp asserts that, as otherwise Calls and Messages would say
    // nothing about the charge.
    TFakeResources Res;
    // The rows the next rules query answers with. The script reads them through this when it runs,
    // so a test may assign them after SetUp but must do so before Apply.
    std::vector<TRuleRow> Rows;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // charge that talks to other resources.
        ASSERT_EQ(KalmoraCustomResources, &Res);
        // A payor with PartyID 10 and a default row for the client, which is posted as party 1. A
        // charge of 100 splits over them as 80 and 20.
        Rows = {Payor(10), TRuleRow{}};
        // A new table is built for each query, and release() gives up its ownership because a
        // query script returns a bare pointer.
        Res.Queries[QStringLiteral("BILLING_RULES")] = [this](const QStringList &, const QVariantList &) {
            return static_cast<TDataSet *>(RuleRows(Rows).release());
        };
        // The lambda keeps its own copy of this counter and is mutable, so the count goes on
        // between calls after SetUp has returned: the first fee line gets 500, the second 501.
        // Each test starts again at 500.
        int next = 500;
        Res.Values[QStringLiteral("CreateTransaction")] = [](const QVariantList &) { return QVariant(9001); };
        Res.Values[QStringLiteral("CreateTransactionFee")] = [next](const QVariantList &) mutable {
            return QVariant(next++);
        };
        Res.Values[QStringLiteral("CreateSplitInfo")] = [](const QVariantList &) { return QVariant(1); };
        Res.Values[QStringLiteral("UpdateTransactionStatistic")] = [](const QVariantList &) { return QVariant(); };
        Res.Values[QStringLiteral("DeleteBatchTransaction")] = [](const QVariantList &) { return QVariant(1); };
    }

    // Builds a charge that is ready for Apply but not yet posted, hence TransactionID 0. Many
    // values differ from one another so that two arguments sent in the wrong places show up in the
    // comparison of the posted list.
    std::unique_ptr<TKalmoraCharge> NewCharge(Currency amount = Currency(100))
    {
        auto c = std::make_unique<TKalmoraCharge>(3, 77);
        c->TransactionID = 0;
        c->IncidentID = 12;
        c->ServiceDate = QDate(2025, 3, 10);
        c->FeeID = 31;
        c->Description = QStringLiteral("Assessment");
        c->SetTreatingProviderID(4);
        c->LocationCodeID = 6;
        c->TreatmentLocationID = 8;
        c->Duration = 45;
        c->Visits = 1;
        c->Quantity = 1;
        c->Units = Currency(1);
        // A changed amount or treating provider drops the splits, so tests add splits only after
        // this function has returned.
        c->SetAmount(amount);
        c->Amount4 = amount;
        c->OriginalAmount = Currency(120);
        c->OriginalAmount4 = Currency(120);
        c->HourlyRate = Currency(90);
        c->ExtensionTypeID = 2;
        c->Modifier1 = QStringLiteral("GP");
        c->AllowCompensation = true;
        c->GroupIndex = 5;
        return c;
    }

    // Unwraps a recorded argument for comparison as Currency. A variant that holds no such value
    // gives a default Currency, which then fails against the expected 80 or 20.
    static Currency Money(const QVariant &v) { return v.value<Currency>(); }
};

TEST_F(ChargePosting, ApplyLoadsRulesAndSplits)
{
    auto c = NewCharge();
    EXPECT_TRUE(c->Apply(nullptr));
    // The element is copied because CallsOf returns a temporary vector. at(0) throws if no query
    // was made, so the test fails there instead of reading past the end.
    const TFakeCall q = Res.CallsOf(QStringLiteral("BILLING_RULES")).at(0);
    EXPECT_EQ(q.Service, QStringLiteral("SERVICE_OPERATION"));
    // Names and values are parallel lists: the 3 under FeePackageID is the charge's first
    // constructor argument, and the 0 under TransactionID says that nothing is posted yet.
    EXPECT_EQ(q.Params, (QStringList{"TransactionID", "IncidentID", "ServiceDate", "FeePackageID", "FeeID",
                                     "Duration", "Visits", "Quantity", "Units"}));
    EXPECT_EQ(q.Args, (QVariantList{0, 12, QDate(2025, 3, 10), 3, 31, 45, 1, 1, CurrencyToVariant(Currency(1))}));
    ASSERT_EQ(c->RuleCount(), 2);
    EXPECT_EQ(c->BillingRules()->CountryID(), 2);
    EXPECT_EQ(c->GetBillingRuleEntry(0)->Charge, Currency(80));
    EXPECT_EQ(c->GetBillingRuleEntry(1)->Charge, Currency(20));
    EXPECT_EQ(c->AppliedAmount, Currency(100));
    // Both rows are loaded, yet the active rule on the service date is the payor's and not the
    // client's.
    EXPECT_EQ(c->ActiveRule(c->ServiceDate)->PartyID, 10);

    // The payor's share edited by hand: the client takes the rest, the
    // amount stays.
    c->GetBillingRuleEntry(0)->Charge = Currency(70);
    // Charge and Charge4 hold the same share and are edited together, as Modify also takes the
    // amount twice.
    c->GetBillingRuleEntry(0)->Charge4 = Currency(70);
    // The 10 is the PartyID of the edited row, whose 70 is kept. The other row gets the rest, 100
    // - 70 = 30, so the applied amount is again 70 + 30 = 100.
    EXPECT_TRUE(c->Modify(10, c->ServiceDate, Currency(100), Currency(100), 1, Currency(1), nullptr));
    EXPECT_EQ(c->GetBillingRuleEntry(1)->Charge, Currency(30));
    EXPECT_EQ(c->AppliedAmount, Currency(100));
    EXPECT_EQ(c->Amount(), Currency(100));
}

TEST_F(ChargePosting, NoRuleRowsNoRules)
{
    // Without a script the fake returns nullptr for the rules query. Apply then returns false, and
    // the lookups by index and by date return nullptr instead of failing.
    Res.Queries.clear();
    auto c = NewCharge();
    EXPECT_FALSE(c->Apply(nullptr));
    EXPECT_EQ(c->RuleCount(), 0);
    EXPECT_EQ(c->GetBillingRuleEntry(0), nullptr);
    EXPECT_EQ(c->ActiveRule(c->ServiceDate), nullptr);
    EXPECT_FALSE(c->Modify(10, c->ServiceDate, Currency(100), Currency(100), 1, Currency(1), nullptr));
    // With no rule there is no party that could ask for the check, so the charge passes.
    EXPECT_TRUE(c->CCIChecking(0, 0));
    // Returns quietly without sending anything; both lists may be null.
    c->CreateTransaction(1, 0, nullptr, nullptr);
    EXPECT_TRUE(Res.CallsOf(QStringLiteral("CreateTransaction")).empty());
}

TEST_F(ChargePosting, ApplyFollowsALimitedClientShareAndDropsSplits)
{
    // A single client row with a limit: 500 in total less 450 used leaves 50, so the charge of 100
    // is cut to 50.
    Rows = {With(TRuleRow{}, [](TRuleRow &r) {
        r.Total = Currency(500);
        r.UsedAmount = Currency(450);
        r.Action = QStringLiteral("R1");
    })};
    auto c = NewCharge();
    // Added before Apply on purpose: the cut from 100 to 50 changes the amount, and a split made
    // for the old amount must not survive that.
    c->AddSplit(4, Currency(60), Currency(60));
    EXPECT_TRUE(c->Apply(nullptr));
    EXPECT_EQ(c->Amount(), Currency(50));
    EXPECT_EQ(c->Amount4, Currency(50));
    EXPECT_EQ(c->SplitInfoCount(), 0);
}

TEST_F(ChargePosting, SplitsAccumulateAndSurviveUnchangedValues)
{
    auto c = NewCharge();
    // Amount and Amount4 are summed separately for each provider: 30 + 20 = 50 and 30.0001 + 20 =
    // 50.0001. The entry for provider 5 in between does not stop the later one for provider 4 from
    // joining the first.
    c->AddSplit(4, Currency(30), C("30.0001"));
    c->AddSplit(5, Currency(10), Currency(10));
    c->AddSplit(4, Currency(20), Currency(20));
    ASSERT_EQ(c->SplitInfoCount(), 2);
    EXPECT_EQ(c->GetSplitInfo(0)->Amount, Currency(50));
    EXPECT_EQ(c->GetSplitInfo(0)->Amount4, C("50.0001"));
    EXPECT_EQ(c->GetSplitInfo(2), nullptr);
    // Setting a value the charge already holds is no change and must keep the splits; only a
    // different provider or amount drops them.
    c->SetAmount(c->Amount());
    c->SetTreatingProviderID(c->TreatingProviderID());
    EXPECT_EQ(c->SplitInfoCount(), 2);
    c->SetTreatingProviderID(9);
    EXPECT_EQ(c->SplitInfoCount(), 0);
    c->AddSplit(4, Currency(1), Currency(1));
    // The amount goes from 100 to 99, which drops the split just added.
    c->SetAmount(Currency(99));
    EXPECT_EQ(c->SplitInfoCount(), 0);
}

TEST_F(ChargePosting, CreateTransactionSendsItsValuesInOrder)
{
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    // Added after Apply, so that nothing Apply does to the amount can drop it.
    c->AddSplit(4, Currency(100), Currency(100));
    c->AddSplit(0, Currency(1), Currency(1)); // no provider: not sent
    TStringList stats, fees;
    stats.Add(QStringLiteral("3"));
    stats.Add(QStringLiteral("8"));
    fees.Add(QStringLiteral("501")); // already listed: not added twice
    // 66 is the batch and 1234 the other leading number; they arrive as the 32nd and the 1st value
    // of the request.
    c->CreateTransaction(66, 1234, &stats, &fees);

    const auto t = Res.CallsOf(QStringLiteral("CreateTransaction"));
    ASSERT_EQ(t.size(), 1u);
    const Currency a(100), orig(120), rate(90);
    // The request carries no parameter names, so position alone gives each value its meaning. A
    // new value in the middle shifts those behind it and must be matched here.
    const QVariantList expected = {
        1234, 12, QDate(2025, 3, 10), 31, QStringLiteral("Assessment"), 4, 6, 45, 1, 1,
        CurrencyToVariant(Currency(1)), CurrencyToVariant(a), CurrencyToVariant(a), QStringLiteral("GP"), QString(),
        QString(), QString(), QStringLiteral("Y"), QStringLiteral("N"), 77, 3, 5, CurrencyToVariant(a),
        CurrencyToVariant(a), 0, 8, QStringLiteral("N"), CurrencyToVariant(orig), CurrencyToVariant(orig),
        CurrencyToVariant(rate), 2, 66, 4, -1, -1, QString()};
    // Asserted before the loop, which indexes up to 35 and would run past the end of a shorter
    // list.
    ASSERT_EQ(t[0].Args.size(), 36);
    // Compared one at a time so that a failure names its position, counted from 1, instead of
    // printing two lists of 36 values.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(t[0].Args[i], expected[i]) << "value " << i + 1;
    EXPECT_EQ(c->TransactionID, 9001);

    const auto st = Res.CallsOf(QStringLiteral("UpdateTransactionStatistic"));
    ASSERT_EQ(st.size(), 1u);
    // The statistics go out in one call, joined with commas, under the ID that CreateTransaction
    // has just returned.
    EXPECT_EQ(st[0].Args, (QVariantList{9001, QStringLiteral("3,8")}));

    const auto lines = Res.CallsOf(QStringLiteral("CreateTransactionFee"));
    // One fee line for each rule, in rule order: 80 for party 10, then 20 for party 1.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Args.size(), 14);
    EXPECT_EQ(lines[0].Args[0], 9001);
    EXPECT_EQ(lines[0].Args[1], 10);
    EXPECT_EQ(Money(lines[0].Args[2]), Currency(80));
    EXPECT_EQ(lines[0].Args[9], QStringLiteral("N"));
    EXPECT_EQ(lines[0].Args[12], QStringLiteral("N"));
    EXPECT_EQ(lines[0].Args[13], -1);
    EXPECT_EQ(lines[1].Args[1], 1);
    EXPECT_EQ(Money(lines[1].Args[2]), Currency(20));
    // The lines were answered with 500 and 501. 501 stood in the list already, so only 500 is
    // appended, behind it.
    EXPECT_EQ(fees.CommaText(), QStringLiteral("501,500"));

    const auto splits = Res.CallsOf(QStringLiteral("CreateSplitInfo"));
    // Two splits were added, but the one with provider 0 is left out.
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].Args, (QVariantList{9001, 4, CurrencyToVariant(a), CurrencyToVariant(a)}));
    EXPECT_TRUE(Res.Messages.empty());
}

TEST_F(ChargePosting, BillingProviderWhenSetElseTreating)
{
    // 0 means that no billing provider is set, so the treating provider 4 is sent; 15 is sent as
    // it is.
    for (int billing : {0, 15}) {
        // Forgets the calls of the previous pass, as the size check below expects exactly one
        // transaction.
        Res.Calls.clear();
        auto c = NewCharge();
        c->BillingProviderID = billing;
        c->ServiceDate = QDate(); // posts as of today
        ASSERT_TRUE(c->Apply(nullptr));
        c->CreateTransaction(1, 0, nullptr, nullptr);
        const auto t = Res.CallsOf(QStringLiteral("CreateTransaction"));
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].Args[32], billing > 0 ? billing : 4);
        EXPECT_EQ(t[0].Args[2], QDate::currentDate());
    }
}

TEST_F(ChargePosting, NothingPostedUnlessTheSplitCoversTheAmount)
{
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    // Apply left 100 applied to an amount of 100. With 99 the two differ, and the charge must not
    // reach the server at all.
    c->AppliedAmount = Currency(99); // a hand edit left the split short
    c->CreateTransaction(1, 0, nullptr, nullptr);
    EXPECT_TRUE(Res.CallsOf(QStringLiteral("CreateTransaction")).empty());
}

TEST_F(ChargePosting, NoTransactionNoFeeLines)
{
    // Both 0 and a negative answer count as no transaction. The answer is still stored in
    // TransactionID, where the caller can see it.
    for (int answer : {0, -1}) {
        Res.Calls.clear();
        Res.Values[QStringLiteral("CreateTransaction")] = [answer](const QVariantList &) { return QVariant(answer); };
        auto c = NewCharge();
        ASSERT_TRUE(c->Apply(nullptr));
        TStringList stats;
        stats.Add(QStringLiteral("3"));
        c->CreateTransaction(1, 0, &stats, nullptr);
        EXPECT_EQ(c->TransactionID, answer);
        // As the last recorded call is CreateTransaction itself, no statistics, fee line or split
        // followed, although a statistic was waiting to be sent.
        EXPECT_EQ(Res.Calls.back().Func, QStringLiteral("CreateTransaction"));
    }
}

TEST_F(ChargePosting, FailingFeeLineTakesTheTransactionBackAndSaysSo)
{
    // The transaction itself still succeeds with 9001, so the failure comes when the server
    // already holds half of the posting.
    Res.Values[QStringLiteral("CreateTransactionFee")] = [](const QVariantList &) -> QVariant {
        throw Exception(QStringLiteral("fee line refused"));
    };
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    // The exception is caught inside and turned into a message, so the caller learns of the
    // failure from TransactionID, which is back at 0.
    EXPECT_NO_THROW(c->CreateTransaction(1, 0, nullptr, nullptr));
    EXPECT_EQ(c->TransactionID, 0);
    // Taken back within its batch, under the poster's own right.
    const auto del = Res.CallsOf(QStringLiteral("DeleteBatchTransaction"));
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].Service, QStringLiteral("SERVICE_OPERATION"));
    // The 1 is the batch number passed to CreateTransaction; the transaction's ID is sent as text.
    EXPECT_EQ(del[0].Args, (QVariantList{1, QStringLiteral("9001")}));
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Kind, int(mtError));
    EXPECT_TRUE(Res.Messages[0].Content.contains(QStringLiteral("fee line refused")));
    EXPECT_TRUE(Res.Messages[0].Content.contains(QStringLiteral("removed again")));
}

TEST_F(ChargePosting, UndeletableHalfPostedTransactionIsNamed)
{
    // Here a later step fails and so does taking the transaction back, which leaves 9001 on the
    // server.
    Res.Values[QStringLiteral("CreateSplitInfo")] = [](const QVariantList &) -> QVariant {
        throw Exception(QStringLiteral("split refused"));
    };
    Res.Values[QStringLiteral("DeleteBatchTransaction")] = [](const QVariantList &) -> QVariant {
        throw Exception(QStringLiteral("connection lost"));
    };
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    // The split is needed to reach the failing script: without one, CreateSplitInfo is not called
    // and the posting succeeds.
    c->AddSplit(4, Currency(100), Currency(100));
    c->CreateTransaction(1, 0, nullptr, nullptr);
    EXPECT_EQ(c->TransactionID, 0);
    ASSERT_EQ(Res.Messages.size(), 1u);
    // TransactionID is already 0, so the message is the place where the user can still find the
    // number of the leftover transaction, with the reason it could not be removed.
    EXPECT_TRUE(Res.Messages[0].Content.contains(QStringLiteral("Transaction 9001")));
    EXPECT_TRUE(Res.Messages[0].Content.contains(QStringLiteral("connection lost")));
}

TEST_F(ChargePosting, FailingTransactionReachesTheCaller)
{
    // Unlike a failing fee line, a refusal here leaves nothing on the server. The exception passes
    // to the caller, and no deletion is tried.
    Res.Values[QStringLiteral("CreateTransaction")] = [](const QVariantList &) -> QVariant {
        throw Exception(QStringLiteral("refused"));
    };
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    EXPECT_THROW(c->CreateTransaction(1, 0, nullptr, nullptr), Exception);
    EXPECT_TRUE(Res.CallsOf(QStringLiteral("DeleteBatchTransaction")).empty());
}

// Adds a payor that asks for the CCI check and a scripted answer with one conflicting fee. Option
// and Modifier go into that answer when the query runs, so a test sets them before it calls
// CCIChecking.
class CCICheck : public ChargePosting
{
protected:
    QString Option, Modifier;

    void SetUp() override
    {
        // Must come first, as the base SetUp assigns Rows and would overwrite the row that asks
        // for the check.
        ChargePosting::SetUp();
        Rows = {With(Payor(10), [](TRuleRow &r) { r.CCI = QStringLiteral("Y"); }), TRuleRow{}};
        // The table is returned closed and shows its row only once it has been opened.
        Res.Queries[QStringLiteral("CCI_CHECKING")] = [this](const QStringList &, const QVariantList &) {
            return static_cast<TDataSet *>(PendingTable(
                {{"FEE_CODE", ftString}, {"CCI_FEECODE", ftString}, {"CCI_FEEDESCRIPTION", ftString},
                 {"CCI_OPTION", ftString}, {"CCI_MODIFIER", ftString}},
                {{QStringLiteral("97110"), QStringLiteral("97140"), QStringLiteral("Manual"), Option, Modifier}}));
        };
    }
};

TEST_F(CCICheck, ModifierGoesIntoTheFirstFreeSlot)
{
    struct Case
    {
        QStringList Before;
        const char *Modifier;
        QStringList After;
        bool Warned;
    };
    // The modifier goes into the first empty slot unless a slot holds it already. With GP, KX and
    // 25 taken, 59 lands in the fourth; with all four taken by others nothing is changed and the
    // user is warned. An empty modifier changes nothing and gives no warning.
    const std::vector<Case> cases = {
        {{"", "", "", ""}, "59", {"59", "", "", ""}, false},
        {{"59", "", "", ""}, "59", {"59", "", "", ""}, false},
        {{"GP", "", "", ""}, "59", {"GP", "59", "", ""}, false},
        {{"GP", "KX", "25", ""}, "59", {"GP", "KX", "25", "59"}, false},
        {{"GP", "KX", "59", ""}, "59", {"GP", "KX", "59", ""}, false},
        {{"GP", "KX", "25", "76"}, "59", {"GP", "KX", "25", "76"}, true},
        {{"GP", "", "", ""}, "", {"GP", "", "", ""}, false},
    };
    for (const Case &k : cases) {
        Res.Messages.clear();
        Option = QStringLiteral("1");
        Modifier = QString::fromLatin1(k.Modifier);
        auto c = NewCharge();
        ASSERT_TRUE(c->Apply(nullptr));
        // Set after NewCharge, which puts GP into the first slot, and after Apply, so the check
        // sees exactly these four.
        c->Modifier1 = k.Before[0];
        c->Modifier2 = k.Before[1];
        c->Modifier3 = k.Before[2];
        c->Modifier4 = k.Before[3];
        // True even when no slot was free: with this option the missing modifier is worth a
        // message but does not stop the charge.
        EXPECT_TRUE(c->CCIChecking(0, 1));
        EXPECT_EQ((QStringList{c->Modifier1, c->Modifier2, c->Modifier3, c->Modifier4}), k.After)
            << k.Before.join(',').toStdString();
        EXPECT_EQ(!Res.Messages.empty(), k.Warned);
    }
    // The last recorded call stands for all the cases, since the modifiers are not among the
    // values sent.
    const TFakeCall q = Res.CallsOf(QStringLiteral("CCI_CHECKING")).back();
    EXPECT_EQ(q.Params, (QStringList{"IncidentID", "TransactionID", "ServiceDate", "FeeID", "PayorID", "CountryID",
                                     "CheckOption"}));
    EXPECT_EQ(q.Args, (QVariantList{12, 0, QDate(2025, 3, 10), 31, 10, 2, 1}));
}

TEST_F(CCICheck, NotPermittedCombinationAsksTheUser)
{
    Option = QStringLiteral("0");
    // With option 0 the user's answer becomes the result: refusing stops the charge, agreeing lets
    // it through.
    for (bool answer : {false, true}) {
        Res.Messages.clear();
        Res.ConfirmAnswer = answer;
        auto c = NewCharge();
        ASSERT_TRUE(c->Apply(nullptr));
        EXPECT_EQ(c->CCIChecking(5, 0), answer);
        ASSERT_EQ(Res.Messages.size(), 1u);
        EXPECT_EQ(Res.Messages[0].Title, QStringLiteral("Confirmation"));
        EXPECT_EQ(Res.Messages[0].Content,
                  QStringLiteral("The current fee (97110) and the fee (97140, which was already charged on the same "
                                 "date) combination is not permitted by Payor10, Do you want to continue process "
                                 "the charge?"));
    }
}

// A check the server gave no answer to never lets the charge through.
TEST_F(CCICheck, ACheckWithoutAnAnswerRefusesTheChargeAndSaysItFailed)
{
    // The query now yields nullptr. The failed flag lets the caller tell this refusal from one the
    // user chose.
    Res.Queries.erase(QStringLiteral("CCI_CHECKING"));
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    bool failed = false;
    EXPECT_FALSE(c->CCIChecking(0, 0, &failed));
    EXPECT_TRUE(failed);
    // The check is asked for once and not repeated after it failed.
    EXPECT_EQ(Res.CallsOf(QStringLiteral("CCI_CHECKING")).size(), 1u);
}

TEST_F(CCICheck, OnlyChargeablePartiesThatAskForIt)
{
    // With option 0 and a refusing user, a check that was made would return false, so the true
    // below shows that none was.
    Option = QStringLiteral("0");
    Res.ConfirmAnswer = false;
    Rows = {Payor(10), TRuleRow{}}; // no party asks for the check
    auto c = NewCharge();
    ASSERT_TRUE(c->Apply(nullptr));
    EXPECT_TRUE(c->CCIChecking(0, 0));
    EXPECT_TRUE(Res.CallsOf(QStringLiteral("CCI_CHECKING")).empty());

    Option = QStringLiteral("7"); // unknown option: nothing happens
    Rows = {With(Payor(10), [](TRuleRow &r) { r.CCI = QStringLiteral("Y"); }), TRuleRow{}};
    // A new charge is needed because c keeps the rules it loaded from the earlier rows.
    auto d = NewCharge();
    ASSERT_TRUE(d->Apply(nullptr));
    EXPECT_TRUE(d->CCIChecking(0, 0));
    EXPECT_TRUE(Res.Messages.empty());
}

} // namespace
