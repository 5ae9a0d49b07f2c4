// A charge posted through the real transport to the development server: the
// rule rows with what each party has used, the split, the transaction with
// its fee lines, splits and statistics, the coding-edit question and a
// posting the server refuses half-way.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "Core/KalmoraServer.h"
#include "StringList.h"

#include "TransportSignIn.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The request API straight over the transport client, with the user's
// answers scripted.
class TTransportResources : public TMessageTransportResources
{
public:
    using TMessageTransportResources::TMessageTransportResources;

    // Keeps the question's text for the test to check and returns the scripted answer at once, so
    // nothing waits for a user.
    bool ShowConfirmation(const QString &, const QString &AContent, const QString &, bool) override
    {
        Messages << AContent;
        return ConfirmAnswer;
    }
    using TKalmoraCustomResources::ShowConfirmation;

    // The answer starts as No; the coding-edit test relies on that to see its check end at the
    // first question.
    bool ConfirmAnswer = false;
};

// Each test gets its own in-memory server with one office, one biller and two billing rules for
// incident 12, reached through a real signed-in client. A test builds a charge, applies it to work
// out the shares, and then creates the transaction; the results are read back from the charge,
// from the server's tables and from the messages collected on the way.
class ChargePostingEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;
    // Built on the client object, so it must be released before the client is.
    std::unique_ptr<TTransportResources> Res;
    // One fixed day for all charges, so that a later charge counts an earlier one as posted on the
    // same service date.
    const QDate Day{2025, 3, 10};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        const int user =
            Server.AddUser(QStringLiteral("billing"), QStringLiteral("b1llpw!"), QStringLiteral("Bea Billing"), office);
        // The client account's rights: a charge that fails half-way deletes its transaction.
        Server.SetPrivilege(user, office, 10012, 0x8000 | 1 | 2 | 4);
        // A biller posts every provider's services.
        Server.SetPrivilege(user, office, 23110, 0x8000);
        // Incident 12 of client 1: the payor 10 pays 80 % after a 20.00
        // deductible, the client the rest.
        AddRule(1, 10, QStringLiteral("Blue Payor"), QStringLiteral("80"), QStringLiteral("20"));
        AddRule(2, 1, QStringLiteral("Client"), QStringLiteral("100"), QStringLiteral("0"));

        // An ASSERT that fails inside the helper only leaves the helper; this wrapper stops the
        // set-up as well.
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("billing"), QStringLiteral("b1llpw!"), office));
        Res = std::make_unique<TTransportResources>(*Client);
        // Charges are given no resources of their own, so the test first makes sure that the
        // global ones are the object whose messages it reads.
        ASSERT_EQ(KalmoraCustomResources, Res.get());
        Res->SetCountryID(2);
    }

    void TearDown() override
    {
        // Taken down in the reverse of the set-up order: the resources use the client, and the
        // client talks to the server.
        Res.reset();
        Client.reset();
        Server.Stop();
    }

    // Adds one party's rule to incident 12 of client 1. The ordinal sets the party's place, and
    // the percentage and deductible are given as text and stored as numbers. The bound values must
    // keep the order of the question marks in the statement.
    void AddRule(int ordinal, int party, const QString &name, const QString &pct, const QString &deductible)
    {
        Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE (INCIDENT_ID, ORDINAL, CLIENT_ID, PARTY_ID, PARTY_NAME, "
                                   "INVOICESTYLE_ID, RULE_PERCENTAGE, RULE_DEDUCTIBLE, RULE_ACTION, WARNING, "
                                   "ALWAYS_CHARGE, CHARGE_TO_CLIENT_ONLY, ENABLE_CCI_CHECKING, MAX_DEDUCTIBLE) "
                                   "VALUES (12, ?, 1, ?, ?, 3, ?, ?, 'R0', 'Y', 'N', 'N', 'Y', -1)"),
                    {ordinal, party, name, pct.toDouble(), deductible.toDouble()});
    }

    // A charge of 100 for one visit that is not yet posted. Its incident matches the one the rules
    // were added for; the caller still has to apply it before it has any shares.
    std::unique_ptr<TKalmoraCharge> NewCharge(int feeID)
    {
        auto c = std::make_unique<TKalmoraCharge>(0, -1);
        c->IncidentID = 12;
        c->ServiceDate = Day;
        c->FeeID = feeID;
        c->Description = QStringLiteral("Treatment");
        c->SetTreatingProviderID(4);
        c->Visits = 1;
        c->Quantity = 1;
        c->Units = Currency(1);
        c->SetAmount(Currency(100));
        c->Amount4 = Currency(100);
        return c;
    }

    // Joins each rule's share in rule order, payor first, for example "64/36". It is meaningful
    // only after the charge has been applied.
    QString Shares(const TKalmoraCharge &c)
    {
        QStringList out;
        for (int i = 0; i < c.RuleCount(); ++i)
            out << c.GetBillingRuleEntry(i)->Charge.ToString();
        return out.join(QLatin1Char('/'));
    }

    int Count(const QString &sql) { return Server.Scalar(sql).toInt(); }
};

TEST_F(ChargePostingEndToEnd, PostsAndTheNextChargeSeesWhatWasUsed)
{
    auto first = NewCharge(31);
    ASSERT_TRUE(first->Apply(nullptr));
    // The payor's deductible comes off first: 100 - 20 = 80, of which 80 % is 64. The client bears
    // the remaining 36, which includes the 20.
    EXPECT_EQ(Shares(*first), QStringLiteral("64/36"));
    EXPECT_EQ(first->GetBillingRuleEntry(0)->PartyName, QStringLiteral("Blue Payor"));
    // The whole 100 goes to provider 4, giving the single split row counted below.
    first->AddSplit(4, Currency(100), Currency(100));
    TStringList stats, fees;
    stats.Add(QStringLiteral("7"));
    stats.Add(QStringLiteral("9"));
    first->CreateTransaction(5, 0, &stats, &fees);
    const int id = first->TransactionID;
    ASSERT_GT(id, 0);
    // One fee line for each of the two rules.
    EXPECT_EQ(fees.Count(), 2);
    // Neither a question nor an error came up during the posting.
    EXPECT_TRUE(Res->Messages.isEmpty());

    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM SERVICE_TRANSACTION WHERE ID = %1").arg(id)).toDouble(),
              100.0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BILLINGPROVIDER_ID FROM SERVICE_TRANSACTION WHERE ID = %1").arg(id))
                  .toInt(),
              4);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SERVICE_DATE FROM SERVICE_TRANSACTION WHERE ID = %1").arg(id))
                  .toString(),
              QStringLiteral("2025-03-10"));
    // No transaction needs naming here, as only one has been posted and the payor has one line in
    // it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_DEDUCTIBLE FROM TRANSACTION_FEE WHERE PARTY_ID = 10"))
                  .toDouble(),
              20.0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_STATISTIC")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SERVICE_SPLITINFO")), 1);

    // The deductible is paid now: the payor takes its full 80 %.
    auto second = NewCharge(31);
    ASSERT_TRUE(second->Apply(nullptr));
    EXPECT_EQ(Shares(*second), QStringLiteral("80/20"));
    // Both figures come from the first posting: the 20 deductible already met and the payor's 64
    // on the same day.
    EXPECT_EQ(second->GetBillingRuleEntry(0)->TotalUsedDeductible, Currency(20));
    EXPECT_EQ(second->GetBillingRuleEntry(0)->AmountOnServiceDate, Currency(64));

    // Editing the first service again leaves its own lines out.
    auto again = NewCharge(31);
    // Set before applying, so that the charge's own posted lines are not counted as used. The
    // deductible is then open again and the split returns to 64/36. The second charge was applied
    // but never posted, so it does not count either.
    again->TransactionID = id;
    ASSERT_TRUE(again->Apply(nullptr));
    EXPECT_EQ(Shares(*again), QStringLiteral("64/36"));
}

TEST_F(ChargePostingEndToEnd, NotPermittedCombinationIsAskedAbout)
{
    // The pair names fee 32 as the one being charged and fee 31 as the one already there, which is
    // why the test posts 31 first.
    Server.Exec(QStringLiteral("INSERT INTO CCI_CODEPAIR (FEE_ID, FEE_CODE, CCI_FEEID, CCI_FEECODE, PAYOR_ID, "
                               "CHECK_OPTION, CCI_OPTION) VALUES (32, '97140', 31, '97110', 0, 0, '0')"));
    auto first = NewCharge(31);
    ASSERT_TRUE(first->Apply(nullptr));
    EXPECT_TRUE(first->CCIChecking(0, 0)); // nothing charged yet that day
    // The check looks at what has been charged, so the first fee must be posted before the second
    // can conflict with it. Both lists may be null when there are no statistics to store and no
    // fee lines to return.
    first->CreateTransaction(1, 0, nullptr, nullptr);
    ASSERT_GT(first->TransactionID, 0);

    auto second = NewCharge(32);
    ASSERT_TRUE(second->Apply(nullptr));
    EXPECT_FALSE(second->CCIChecking(0, 0));
    ASSERT_EQ(Res->Messages.size(), 1); // a No ends the check
    // Only the beginning and the end are compared, which leaves the text between them open.
    EXPECT_TRUE(Res->Messages[0].startsWith(QStringLiteral("The current fee (97140) and the fee (97110,")));
    EXPECT_TRUE(Res->Messages[0].endsWith(QStringLiteral("not permitted by Blue Payor, Do you want to continue "
                                                         "process the charge?")));
}

TEST_F(ChargePostingEndToEnd, RefusedFeeLineLeavesNoTransaction)
{
    // Set before posting: the server then refuses the fee lines, a step that comes after the
    // transaction itself has been created.
    Server.FailFunction(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransactionFee"),
                        QStringLiteral("fee lines are closed"));
    auto c = NewCharge(31);
    ASSERT_TRUE(c->Apply(nullptr));
    c->CreateTransaction(1, 0, nullptr, nullptr);
    // The refusal is not thrown to the caller. It shows as a zero transaction ID, no row left in
    // the table and one message carrying the server's text.
    EXPECT_EQ(c->TransactionID, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")), 0);
    ASSERT_EQ(Res->Messages.size(), 1);
    EXPECT_TRUE(Res->Messages[0].contains(QStringLiteral("fee lines are closed")));
}

} // namespace
