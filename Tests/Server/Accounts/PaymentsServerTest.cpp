// The payment ledger on the development server: payments and write-offs
// posted to the cent, unapplied money applied, balances transferred,
// payments reversed, a billed service tagged for resubmission, and the
// lists of what a change would invalidate.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Catalogue/KalmoraModules.h"
#include "DemoServerTest.h"
#include "TransportSignIn.h"
#include "Currency.h"
#include "DB.h"
#include "Variants.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace PaymentsServerTestLocal {

// Payments, write-offs, balance transfers and reversals are sent through the signed-in client as
// the application sends them, and the outcome is then read from the server's own database, by SQL
// or through KalmoraPaymentLedger. The fixture adds four charge lines to incident 301 before each
// of its tests; Record writes the account record, Post sends it, and Due, Paid and Adjusted read
// back what it did. Incident totals also cover rows that were there before, so tests read them
// first and compare differences. A test that signs in as another user makes the client calls after
// that run under that user's rights. The test of an older database does without the fixture and
// starts two servers in turn on one file.
const QString Op = QStringLiteral("SERVICE_OPERATION");

// Amounts are written as decimal text and parsed, so an expected value such as 187.45 is not first
// rounded to a binary fraction.
Currency Money(const char *AText) { return Currency::Parse(QString::fromLatin1(AText)); }

// Writes go through Client, where rights and refusals apply; expectations are read through Server,
// which the signed-in user's rights do not touch. Keep the two apart when adding a helper, or a
// test may end up checking an answer with the same path that produced it.
class PaymentsServer : public TDemoServerTest
{
protected:
    // Paul Anderson's low back pain (incident 301) gets four services he
    // pays himself: lines 9901 to 9904.
    void SetUp() override
    {
        // The inserts below already use Server, so the base class has to set it up first.
        TDemoServerTest::SetUp();
        // The IDs are fixed so that tests can name the lines directly. The amounts matter too: the
        // first three add up to 187.45, which the first test pays exactly, and the fourth stays
        // open for write-offs and part payments.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (9801, "
                                   "301, '2026-11-02', '80.15'), (9802, 301, '2026-11-09', '62.30'), (9803, 301, "
                                   "'2026-11-16', '45.00'), (9804, 301, '2026-11-23', '30.00')"));
        // Each line charges its service's whole amount to party 101, so before any payment a line
        // owes exactly what its service costs. Tax is kept on the service, not here.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (9901, 9801, "
                                   "101, '80.15'), (9902, 9802, 101, '62.30'), (9903, 9803, 101, '45.00'), (9904, 9804, "
                                   "101, '30.00')"));
    }

    // MIN makes this one row even when a code occurs more than once. For an unknown code MIN gives
    // NULL, which reads as 0 and not as an error.
    int Method(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }

    // The record as the account operations write it.
    QString Record(int AMethod, const char *AAmount, const QList<std::pair<int, const char *>> &ALines)
    {
        // The applied amount goes in as a bare JSON number, just as the caller wrote it, so "62.3"
        // and "62.30" are both valid spellings of the same money.
        QStringList lines;
        for (const auto &[fee, applied] : ALines)
            lines << QStringLiteral("{\"transactionfee_id\":%1,\"applied\":%2}").arg(fee).arg(QLatin1String(applied));
        return QStringLiteral("{\"clientid\":101,\"incidentid\":301,\"partyid\":101,\"locationid\":1,\"date\":46330,"
                              "\"type\":%1,\"amount\":%2,\"description\":\"M\\u00fcller\",\"account\":\"\","
                              "\"account_name\":\"\",\"expiration\":\"\",\"receiptid\":\"\",\"xc_account\":\"\","
                              "\"xc_result\":\"\",\"payments\":[%3]}")
            .arg(AMethod)
            .arg(QLatin1String(AAmount), lines.join(QLatin1Char(',')));
    }

    // Runs a ledger read on the server's database connection and hands its result out through the
    // captured variable. This relies on Run having finished the call by the time it returns.
    template <typename F> Currency Ledger(F ARead)
    {
        Currency value;
        Server.Run([&](QSqlDatabase &db) { value = ARead(db); });
        return value;
    }
    // What the line still owes of its charge, without the service's tax: a line of 62.30 with 2.00
    // tax that has been paid 64.30 reads as -2.
    Currency Due(int AFee)
    {
        return Ledger([&](QSqlDatabase &db) { return KalmoraPaymentLedger::FeeLineDue(db, AFee); });
    }
    // Counts money applied to the incident's lines; money left unapplied on a header is not in it.
    // Of a payment of 100 with 90.15 applied, 90.15 is counted.
    Currency Paid() { return Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::IncidentPaid(db, 301); }); }
    // Write-offs are counted here and not in Paid, so a test can tell which of the two totals a
    // posting or its reversal moved.
    Currency Adjusted()
    {
        return Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::IncidentAdjustments(db, 301); });
    }
    // Answers the ID of the new payment header. A refused record arrives as an exception, not as
    // 0.
    int Post(const QString &ARecord) { return VarToInt(Client->CallFunc(Op, QStringLiteral("ApplyPayments"), {ARecord})); }
    // The header is bound, but the condition is pasted into the SQL as it is, so pass only literal
    // text written in the test. It should match one line of the header; no match reads as 0, which
    // the last test uses as an answer.
    int LineOf(int AHeader, const char *ACondition)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND %1")
                                 .arg(QLatin1String(ACondition)),
                             {AHeader})
            .toInt();
    }
    // Values come back as text in the order of the rows, so a comparison checks the number of rows
    // and their order as well as the values. Numbers are therefore expected as "110" or "0".
    QStringList Column(const QString &AFunc, const QStringList &AParams, const QVariantList &AValues, const char *AField)
    {
        // OpenQuery hands over a data set that the caller has to delete.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Op, AFunc, AParams, AValues));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QLatin1String(AField))->AsString();
        return out;
    }
};

} // namespace PaymentsServerTestLocal

using namespace PaymentsServerTestLocal;

TEST_F(PaymentsServer, PaymentAndWriteOffMoveTheIncidentsTotalsToTheCent)
{
    // Both totals are read before anything is posted, since the incident may already hold payments
    // and write-offs of its own.
    const Currency paid = Paid(), adjusted = Adjusted();
    // 80.15 + 62.30 + 45.00 = 187.45, so the payment is used up to the cent and the three lines
    // end at zero.
    const int header = Post(Record(Method("CASH"), "187.45", {{9901, "80.15"}, {9902, "62.3"}, {9903, "45"}}));
    ASSERT_GT(header, 0);
    const int writeOff = Post(Record(Method("WO"), "12.5", {{9904, "12.5"}}));
    ASSERT_GT(writeOff, 0);
    EXPECT_EQ(Paid() - paid, Money("187.45"));
    EXPECT_EQ(Adjusted() - adjusted, Money("12.50"));
    EXPECT_EQ(Due(9901), Currency());
    EXPECT_EQ(Due(9902), Currency());
    EXPECT_EQ(Due(9903), Currency());
    EXPECT_EQ(Due(9904), Money("17.50"));
    // The three columns are joined into one text. In SQL a NULL in any of them would make the
    // whole result NULL, so a column left empty fails the comparison too.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT WRITE_OFF || PAYMENT_DATE || DESCRIPTION FROM PAYMENT_HEADER WHERE ID = ?"),
                            {writeOff}).toString(),
              QStringLiteral("Y2026-11-04M\u00fcller"));
    EXPECT_EQ(Ledger([&](QSqlDatabase &db) { return KalmoraPaymentLedger::HeaderUnapplied(db, header); }), Currency());
    // The row queries' subqueries read the same amounts.
    const auto sql = [&](const QString &ASubquery) {
        // The ledger's SQL pieces refer to the charge line by the alias they are given, so the
        // query around them has to name TRANSACTION_FEE with the same F.
        return VarToCurrency(Server.Scalar(QStringLiteral("SELECT (%1) FROM TRANSACTION_FEE F WHERE F.ID = 9904").arg(ASubquery)));
    };
    using KalmoraPaymentLedger::TApplied;
    // The 12.50 on this line must show up as a write-off only: the payment and transfer pieces
    // give zero, and the due piece agrees with Due at 17.50.
    EXPECT_EQ(sql(KalmoraPaymentLedger::LineAppliedSql(TApplied::WriteOffs, QStringLiteral("F"))), Money("12.5"));
    EXPECT_EQ(sql(KalmoraPaymentLedger::LineAppliedSql(TApplied::Payments, QStringLiteral("F"))), Currency());
    EXPECT_EQ(sql(KalmoraPaymentLedger::LineTransferredSql(QStringLiteral("F"))), Currency());
    EXPECT_EQ(sql(KalmoraPaymentLedger::LineDueSql(QStringLiteral("F"))), Money("17.50"));

    // Money beyond the lines stays unapplied on the header; more applied than paid is refused whole.
    const int over = Post(Record(Method("CASH"), "20", {{9904, "7.45"}}));
    // 20.00 paid less 7.45 applied leaves 12.55 on the header.
    EXPECT_EQ(Ledger([&](QSqlDatabase &db) { return KalmoraPaymentLedger::HeaderUnapplied(db, over); }), Money("12.55"));
    EXPECT_EQ(Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::Unapplied(db, QStringLiteral("PARTY_ID"), 101); }),
              Money("12.55"));
    // Counted before the refused records, so that a header written before the refusal and left
    // behind would be noticed.
    const int headers = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt();
    // One cent more applied than the record's amount. The line itself still owes 17.50 - 7.45 =
    // 10.05, so it is the amount paid that sets the limit here.
    EXPECT_THROW(Post(Record(Method("CASH"), "10", {{9904, "10.01"}})), std::exception);
    EXPECT_THROW(Post(Record(Method("CASH"), "10", {{424242, "10"}})), std::exception);
    EXPECT_THROW(Post(Record(99999, "10", {})), std::exception);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt(), headers);

    // A user without the payment rights posts nothing.
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk-pw"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 10012, 0x8000);
    // From here on Client acts as the clerk, so posts that need the administrator's rights belong
    // above this line.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("clerk"), QStringLiteral("clerk-pw"), 1));
    // A payment with no lines is a valid record, as the 70.00 posted in the next test shows, so
    // the refusal comes from the missing right and not from the content.
    EXPECT_THROW(Post(Record(Method("CASH"), "1", {})), std::exception);
    EXPECT_THROW(Client->CallFunc(Op, QStringLiteral("TransferBalance"), {QStringLiteral("9904"), -1, QDate(2026, 12, 1),
                                                                         QString(), QStringLiteral("Y")}),
                 std::exception);
}

// "Next Payor" follows the incident's billing rules and ends with the client.
// A payment, write-off or unapplied money takes from each line at most what
// the line owes with its tax; a refused record leaves no row behind.
TEST_F(PaymentsServer, ALineTakesNoMoreThanItOwes)
{
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET TAX = '3.00' WHERE ID = 9804"));
    const auto rows = [&] {
        // Headers and lines are counted together, as "headers/lines", so a refusal that leaves
        // only one of the two behind is still seen.
        return Server.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM PAYMENT_HEADER) || '/' || (SELECT COUNT(*) "
                                            "FROM PAYMENT)")).toString();
    };
    const QString before = rows();
    // In each case the amount paid equals the sum applied, so the record is consistent in itself
    // and only the limit of a line can refuse it. The repeated line shows that amounts add up per
    // line: 50 and 40 would each fit into 80.15, but 90 does not.
    const struct
    {
        const char *Name, *Method, *Amount;
        QList<std::pair<int, const char *>> Lines;
    } refused[] = {
        {"a cent beyond the line", "CASH", "80.16", {{9901, "80.16"}}},
        {"the same line twice", "CASH", "90", {{9901, "50"}, {9901, "40"}}},
        {"beyond the line and its tax", "CASH", "33.01", {{9904, "33.01"}}},
        {"a write-off beyond the line", "WO", "45.01", {{9903, "45.01"}}},
    };
    for (const auto &c : refused) {
        EXPECT_THROW(Post(Record(Method(c.Method), c.Amount, c.Lines)), std::exception) << c.Name;
        EXPECT_EQ(rows(), before) << c.Name;
    }
    // Exactly at the limit: 80.15 for the first line and 30.00 + 3.00 for the fourth make 113.15.
    EXPECT_GT(Post(Record(Method("CASH"), "113.15", {{9901, "80.15"}, {9904, "33"}})), 0);
    EXPECT_EQ(Due(9901), Currency());
    // Paid up, the line takes nothing more, but a refund may take back from it.
    EXPECT_THROW(Post(Record(Method("CASH"), "0.01", {{9901, "0.01"}})), std::exception);
    // A negative amount raises what is due, so the upper limit that just refused one cent does not
    // apply to it.
    EXPECT_GT(Post(Record(Method("CASH"), "-10", {{9901, "-10"}})), 0);
    EXPECT_EQ(Due(9901), Money("10"));

    // Unapplied money reaches a line up to what it owes with its tax as well.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET TAX = '2.00' WHERE ID = 9802"));
    // A record without lines still gets one payment line, with no charge line set, that holds the
    // whole 70.00. Its ID is what the overpayment calls work on.
    const int unapplied = LineOf(Post(Record(Method("CASH"), "70", {})), "TRANSACTIONFEE_ID IS NULL");
    const auto apply = [&](const char *AAmount) {
        return VarToInt(Client->CallFunc(Op, QStringLiteral("ApplyServiceOverpayment"),
                                         {unapplied, 9902, QString::fromLatin1(AAmount)}));
    };
    // One cent above 62.30 + 2.00. This call answers a refusal with 0, whereas posting a record
    // throws.
    EXPECT_EQ(apply("64.31"), 0);
    // While the payment line still holds money, the call answers with that line's own ID: 70.00 -
    // 64.30 = 5.70 remains.
    EXPECT_EQ(apply("64.30"), unapplied) << "$5.70 left";
    EXPECT_EQ(Due(9902), Money("-2")) << "the tax is kept beside the charge";
}

// Unapplied money moves to an incident of the same or another client (one
// member of a family paid for another); the money leaves one account for the
// other, never to its own incident or to a deleted one.
TEST_F(PaymentsServer, AnUnappliedPaymentMovesToAnotherClientsIncident)
{
    const int line = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                  "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'"))
                         .toInt();
    ASSERT_GT(line, 0);
    // The incident belongs to client 101 like the valid target 301, so its deleted flag is what
    // sets it apart.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, DELETED) VALUES "
                               "(9399, 101, 'Closed', 1, 'Y')"));
    // Answers the ID of the header made for the other incident; a refused move throws.
    const auto move = [&](int AIncident, const char *AAmount) {
        return VarToInt(Client->CallFunc(Op, QStringLiteral("TransferPayment"),
                                         {line, AIncident, QString::fromLatin1(AAmount), 1}));
    };
    const auto owed = [&](int AClient) {
        return Ledger([&](QSqlDatabase &db) { return KalmoraPaymentLedger::Unapplied(db, QStringLiteral("CLIENT_ID"), AClient); });
    };
    // Both clients' balances are taken before the refused moves as well, so money moved by one of
    // those would also upset the differences at the end.
    const Currency own = owed(104), other = owed(101);
    EXPECT_THROW(move(304, "5"), std::exception) << "its own incident";
    EXPECT_THROW(move(9399, "5"), std::exception) << "a deleted incident";
    // The line holds 35.50, so this is one cent too much.
    EXPECT_THROW(move(301, "35.51"), std::exception) << "more than is unapplied";
    const int entry = move(301, "10");
    ASSERT_GT(entry, 0);
    // The moved money gets a header of its own under the receiving client and incident, not a
    // changed copy of the old assignment.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_ID || ':' || INCIDENT_ID FROM PAYMENT_HEADER WHERE ID = ?"),
                            {entry}).toString(),
              QStringLiteral("101:301"));
    EXPECT_EQ(owed(104), own - Money("10"));
    EXPECT_EQ(owed(101), other + Money("10"));
}

TEST_F(PaymentsServer, ABalanceMovesToTheNextPayorAndThenToTheClient)
{
    // The incident's present rules are taken out first, so that the order of payors is exactly the
    // two rows inserted next: 241, then 253.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_BILLINGRULE SET DELETED = 'Y' WHERE INCIDENT_ID = 303"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL) VALUES "
                               "(303, 103, 241, 1), (303, 103, 253, 2)"));
    const auto next = [this](int AFee) {
        // Here -2 asks for the next payor by the billing rules; other tests pass -1 for the client
        // or a party's own ID. The answer is the new charge line's ID as text, or empty when
        // nothing was moved.
        return VarToStr(Client->CallFunc(Op, QStringLiteral("TransferBalance"),
                                         {QString::number(AFee), -2, QDate(2026, 12, 1), QString(), QStringLiteral("Y")}));
    };
    const auto owner = [this](const QString &ALine) {
        return Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM TRANSACTION_FEE WHERE ID = ?"), {ALine.toInt()}).toInt();
    };
    const QString second = next(6001);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(owner(second), 253);
    EXPECT_EQ(Due(6001), Currency());
    // The second move starts from the line the first one made. 253 is the last rule, so the
    // balance goes on to client 103.
    const QString client = next(second.toInt());
    ASSERT_FALSE(client.isEmpty());
    EXPECT_EQ(owner(client), 103);
    // The full 88.00 arrives after two moves; nothing is lost or left on the way.
    EXPECT_EQ(Due(client.toInt()), Money("88"));
    EXPECT_EQ(next(client.toInt()), QString()) << "the client is the last payer";
}

TEST_F(PaymentsServer, TransfersAndReversalsGoThereAndBack)
{
    // The insurer's share of Diego Castillo's evaluation goes to him, and back.
    const QString toClient = VarToStr(Client->CallFunc(
        Op, QStringLiteral("TransferBalance"), {QStringLiteral("6001"), -1, QDate(2026, 12, 1), QStringLiteral("denied"),
                                                QStringLiteral("Y")}));
    ASSERT_FALSE(toClient.isEmpty());
    const int line = toClient.toInt();
    // The old line stays and owes nothing; the 88.00 is now due on a new line charged to party
    // 103.
    EXPECT_EQ(Due(6001), Currency());
    EXPECT_EQ(Due(line), Money("88"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM TRANSACTION_FEE WHERE ID = ?"), {line}).toInt(), 103);
    EXPECT_EQ(VarToStr(Client->CallFunc(Op, QStringLiteral("TransferBalance"),
                                        {QStringLiteral("6001"), -1, QDate(2026, 12, 1), QString(), QStringLiteral("Y")})),
              QString())
        << "nothing left to move";
    const QString back = VarToStr(Client->CallFunc(
        Op, QStringLiteral("TransferBalance"), {QString::number(line), 241, QDate(2026, 12, 2), QString(), QStringLiteral("Y")}));
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(Due(line), Currency());
    EXPECT_EQ(Due(back.toInt()), Money("88"));

    // A payment reversed gives its services their dues back, once.
    const Currency paid = Paid();
    // 80.15 and 10.00 are applied, which leaves 9.85 on an unapplied line. The three parts are
    // reversed in two steps below.
    const int header = Post(Record(Method("CASH"), "100", {{9901, "80.15"}, {9902, "10"}}));
    const int applied = LineOf(header, "TRANSACTIONFEE_ID = 9901");
    const int unapplied = LineOf(header, "TRANSACTIONFEE_ID IS NULL");
    // The first argument is the list of payment lines to reverse. Later steps copy this list and
    // replace only that entry.
    const QVariantList refund{QString::number(applied), QDate(2026, 12, 3), Method("CASH"), QStringLiteral("refund"),
                              QString(), QString(), 1};
    const int reversal = VarToInt(Client->CallFunc(Op, QStringLiteral("ReversePayment"), refund));
    ASSERT_GT(reversal, 0);
    EXPECT_EQ(Due(9901), Money("80.15"));
    EXPECT_EQ(Paid() - paid, Money("10"));
    // Written as a try block because the message is checked as well: a refusal for some other
    // reason must not pass as the one for a second reversal.
    try {
        Client->CallFunc(Op, QStringLiteral("ReversePayment"), refund);
        ADD_FAILURE() << "reversed twice";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("reversed already"))) << "reversed once, and said so";
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REVERSAL_OF FROM PAYMENT_HEADER WHERE ID = ?"), {reversal}).toInt(), header);
    // Two lines at once: the applied one and the unapplied money, handed back by one reversal.
    QVariantList both = refund;
    // Line IDs are joined with commas. 10.00 applied and 9.85 unapplied give one reversal header
    // of -19.85.
    both[0] = QStringLiteral("%1,%2").arg(LineOf(header, "TRANSACTIONFEE_ID = 9902")).arg(unapplied);
    const int second = VarToInt(Client->CallFunc(Op, QStringLiteral("ReversePayments"), both));
    ASSERT_GT(second, 0);
    EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE ID = ?"), {second}).toString()),
              Money("-19.85"));
    EXPECT_EQ(Paid(), paid);
    EXPECT_EQ(Due(9902), Money("62.30"));
    // The unapplied 9.85 was handed back too, so the header must not offer it for use any more.
    EXPECT_EQ(Ledger([&](QSqlDatabase &db) { return KalmoraPaymentLedger::HeaderUnapplied(db, header); }), Currency());

    // A write-off taken back lowers the adjustments, not the payments, though the refund names cash.
    const Currency adjusted = Adjusted();
    const int writeOff = Post(Record(Method("WO"), "5", {{9904, "5"}}));
    // The copied refund still names cash. The reversal has to follow the kind of the original
    // payment, or the 5.00 would come off the payments and stay in the adjustments.
    QVariantList undo = refund;
    undo[0] = QString::number(LineOf(writeOff, "TRANSACTIONFEE_ID = 9904"));
    EXPECT_GT(VarToInt(Client->CallFunc(Op, QStringLiteral("ReversePayment"), undo)), 0);
    EXPECT_EQ(Adjusted(), adjusted);
    EXPECT_EQ(Paid(), paid);
    EXPECT_EQ(Due(9904), Money("30"));
}

TEST_F(PaymentsServer, UnappliedMoneyIsSpentOnlyWhereItMayGo)
{
    // The demo's overpaid co-payment of $35.50 on Emily Dawson's ankle sprain.
    const int line = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                  "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'"))
                         .toInt();
    ASSERT_GT(line, 0);
    EXPECT_EQ(VarToCurrency(Client->CallFunc(Op, QStringLiteral("GetIncidentClientOverpayment"), {304, QString()})),
              Money("35.50"));
    // Answers the payment line's ID while money is left on it, and 0 otherwise. Since 0 can mean
    // refused as well as used up, check the dues to tell the two apart.
    const auto apply = [&](int APayment, int AFee, const char *AAmount) {
        return VarToInt(Client->CallFunc(Op, QStringLiteral("ApplyServiceOverpayment"),
                                         {APayment, AFee, QString::fromLatin1(AAmount)}));
    };
    EXPECT_EQ(apply(line, 6402, "40"), 0) << "more than is left";
    EXPECT_EQ(apply(line, 6001, "10"), 0) << "the insurer's line";
    EXPECT_EQ(apply(line, 6402, "20"), line);
    EXPECT_EQ(apply(line, 6403, "15.5"), 0) << "used up";
    EXPECT_EQ(Due(6402), Money("25"));
    EXPECT_EQ(Due(6403), Money("32.50"));
    EXPECT_EQ(VarToCurrency(Client->CallFunc(Op, QStringLiteral("GetIncidentClientOverpayment"), {304, QString()})), Currency());
    // The invoice of the first two services follows what was paid on them.
    EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT BALANCE FROM INVOICE WHERE INVOICE_NO = 4401")).toString()),
              Money("25"));

    // A waiting payment counts once committed and pays the open services, oldest first.
    const QString answer = VarToStr(Client->CallFunc(
        Op, QStringLiteral("ApplyIncidentPayment"),
        {-1, 1, 104, 304, QString(), 104, QStringLiteral("60"), QDate(2026, 12, 1), Method("CASH"), QStringLiteral("cash"),
         QStringLiteral("N"), QString(), QString(), QString(), QString(), QString(), QString()}));
    // The answer is text with the header's ID before the equals sign.
    const int header = answer.section(QLatin1Char('='), 0, 0).toInt();
    // Until it is committed the payment leaves the dues as they were. Afterwards 60.00 pays 25.00
    // and 32.50, and 2.50 stays unapplied.
    EXPECT_EQ(Due(6402), Money("25"));
    Client->CallFunc(Op, QStringLiteral("CommitPayment"), {header});
    EXPECT_EQ(Due(6402), Currency());
    EXPECT_EQ(Due(6403), Currency());
    EXPECT_EQ(VarToCurrency(Client->CallFunc(Op, QStringLiteral("GetIncidentClientOverpayment"), {304, QString()})),
              Money("2.50"));
}

TEST_F(PaymentsServer, ResubmissionMethodChangesAndWhatAChangeWouldInvalidate)
{
    const QStringList detail{QStringLiteral("TransactionFeeID")};
    EXPECT_EQ(Column(QStringLiteral("TRANSACTION_DETAIL"), detail, {6401}, "PAID_AMOUNT"), QStringList{"110"});
    EXPECT_NE(Column(QStringLiteral("TRANSACTION_DETAIL"), detail, {6402}, "INVOICEHEADER_ID"), QStringList{"0"});
    // Answers 1 when the service was taken off its invoice. The same call further down gets 0,
    // because the service is then no longer on one.
    EXPECT_EQ(VarToInt(Client->CallFunc(Op, QStringLiteral("DeleteServiceInvoice"),
                                        {6402, QStringLiteral("7"), QStringLiteral("R-1"), QStringLiteral("corrected")})),
              1);
    EXPECT_EQ(Column(QStringLiteral("TRANSACTION_DETAIL"), detail, {6402}, "INVOICEHEADER_ID"), QStringList{"0"});
    EXPECT_EQ(Column(QStringLiteral("TRANSACTION_DETAIL"), detail, {6402}, "NOTES"), QStringList{"corrected"});
    EXPECT_EQ(VarToInt(Client->CallFunc(Op, QStringLiteral("DeleteServiceInvoice"), {6402, QString(), QString(), QString()})), 0)
        << "not billed any more";
    EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT BALANCE FROM INVOICE WHERE INVOICE_NO = 4401")).toString()),
              Currency());
    // A parameter with a wrong name must be refused; ignoring it would answer the query without
    // the filter.
    EXPECT_THROW(Client->OpenQuery(Op, QStringLiteral("TRANSACTION_DETAIL"), {QStringLiteral("FeeID")}, {6401}), std::exception);

    // The desk payment of the evaluation: its method may change to another payment method, never to a write-off.
    const int header = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Evaluation paid at "
                                                    "the desk'")).toInt();
    // The lookup answers name=ID pairs for a given payment header. The write-off method is missing
    // from this list, and the change itself refuses it too.
    const QString methods = VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PaymentTypesByLedgerAccount"),
                                                      {QString(), 1, 2, header, -1}));
    EXPECT_TRUE(methods.contains(QStringLiteral("Cheque=%1").arg(Method("CHEQUE"))));
    EXPECT_FALSE(methods.contains(QStringLiteral("Write-off")));
    // A refused change answers 0, so the return value has to be looked at; no exception is raised.
    EXPECT_EQ(VarToInt(Client->CallFunc(Op, QStringLiteral("ChangePaymentMethod"), {header, Method("WO"), QStringLiteral("x")})), 0);
    EXPECT_EQ(VarToInt(Client->CallFunc(Op, QStringLiteral("ChangePaymentMethod"),
                                        {header, Method("CHEQUE"), QStringLiteral("cheque 118")})),
              1);
    EXPECT_EQ(Column(QStringLiteral("PAYMENT_HEADER"), {QStringLiteral("PaymentHeaderID")}, {header}, "DESCRIPTION"),
              QStringList{"cheque 118"});
    const int line = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ?"), {header}).toInt();
    EXPECT_EQ(Column(QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {line}, "PAYMENTHEADER_ID"),
              QStringList{QString::number(header)});
    EXPECT_EQ(Column(QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {line}, "AMOUNT"), QStringList{"0"})
        << "an applied line has nothing to transfer";

    // What deleting the evaluation's line or editing the invoice would invalidate.
    const auto queue = [&](const char *AIDs) {
        // BeginQueue stores a list of IDs and answers a queue ID, which the validation queries
        // take in place of the list. Charge lines and invoice numbers are both queued this way.
        return VarToInt(Client->CallFunc(Op, QStringLiteral("BeginQueue"), {QLatin1String(AIDs)}));
    };
    const QStringList params{QStringLiteral("QueueID"), QStringLiteral("ShowPayments"), QStringLiteral("ShowInvoices")};
    const int lines = queue("6401");
    // The paid and invoiced line gives one row in each of two groups. Without payments only
    // invoice 4401 is left, as the next check shows.
    EXPECT_EQ(Column(QStringLiteral("VALIDATE_TRANSACTIONS"), params, {lines, QStringLiteral("Y"), QStringLiteral("Y")},
                     "GROUPINDEX"),
              (QStringList{"0", "1"}));
    EXPECT_EQ(Column(QStringLiteral("VALIDATE_TRANSACTIONS"), params, {lines, QStringLiteral("N"), QStringLiteral("Y")},
                     "TRANSACTION_NO"),
              QStringList{"4401"});
    // The invoice itself comes first and then the payment on its services; the order is part of
    // the check.
    EXPECT_EQ(Column(QStringLiteral("VALIDATE_INVOICE"), {QStringLiteral("QueueID")}, {queue("4401")}, "TRANSACTION_NO"),
              (QStringList{"4401", QString::number(header)}));
    EXPECT_TRUE(Column(QStringLiteral("VALIDATE_TRANSACTIONS"), params, {queue("6403"), QStringLiteral("Y"), QStringLiteral("Y")},
                       "TRANSACTION_NO")
                    .isEmpty());

    Client->CallFunc(Op, QStringLiteral("UpdateLastApplyOverpayment"), {QStringLiteral("Y")});
    // The setting is kept per user, so the row looked at is that of the user the client is signed
    // in as.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS_APPLYOVERPAYMENT FROM USER_SETTINGS WHERE USERID = (SELECT ID "
                                           "FROM KALMORA_USERS WHERE NAME = 'admin')")).toString(),
              QStringLiteral("Y"));
}

TEST(PaymentsDemoDatabase, PaymentsOfAnOlderDatabaseMoveOntoTheLedgerAndTheDemoIsLoadedOnce)
{
    // Declared before the servers, so it is destroyed after them and the directory is removed only
    // once the database is no longer in use.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.sqlite"));
    {
        // The inner block ends this server before a second one opens the same file.
        TKalmoraServer server;
        server.Start(file, 0, true);
        // The first start makes a database of the present layout. Adding the old table and one row
        // of it afterwards imitates a database from before the ledger.
        server.Exec(QStringLiteral("CREATE TABLE INCIDENT_PAYMENT (ID INTEGER PRIMARY KEY AUTOINCREMENT, LOCATION_ID INTEGER, "
                                   "CLIENT_ID INTEGER, INCIDENT_ID INTEGER, TRANSACTION_FEES TEXT, PARTY_ID INTEGER, AMOUNT "
                                   "CURRENCY, PAYMENT_DATE DATE, PAYMENTTYPE_ID INTEGER, DESCRIPTION VARCHAR(256), UNAPPLIED "
                                   "VARCHAR(1), RECEIPT_ID INTEGER, COMMITTED VARCHAR(1), USER_ID INTEGER, CREATE_STAMP "
                                   "DATETIME)"));
        server.Exec(QStringLiteral("INSERT INTO INCIDENT_PAYMENT (CLIENT_ID, INCIDENT_ID, PARTY_ID, AMOUNT, PAYMENT_DATE, "
                                   "PAYMENTTYPE_ID, DESCRIPTION, UNAPPLIED, COMMITTED) VALUES (101, 301, 101, '12.5', "
                                   "'2026-10-01', 1, 'Kept from before', 'Y', 'Y')"));
        server.Stop();
    }
    TKalmoraServer server;
    // The second start has to find the old table, carry its row over and drop the table. Demo rows
    // are already in the file and must not be added again.
    server.Start(file, 0, true);
    EXPECT_TRUE(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'INCIDENT_PAYMENT'")).toInt() == 0);
    Currency unapplied;
    server.Run([&](QSqlDatabase &db) { unapplied = KalmoraPaymentLedger::Unapplied(db, QStringLiteral("PARTY_ID"), 101); });
    // The row was marked unapplied and committed, so its 12.50 has to arrive as party 101's
    // unapplied money, and its date has to come along unchanged.
    EXPECT_EQ(unapplied, Currency::Parse(QStringLiteral("12.5")));
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT PAYMENT_DATE FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Kept from before'"))
                  .toString(),
              QStringLiteral("2026-10-01"));
    // Two starts with the same arguments, yet one row each of a demo payment, a demo invoice and a
    // payment method: a second load would make these counts 2.
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Overpaid co-payment'")).toInt(), 1);
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INVOICE_NO = 4401")).toInt(), 1);
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt(), 1);
    server.Stop();
}

// A payor's money not applied to any service is paid money: the by-invoice
// totals take it off what is due and add it to what was paid, as the
// group's own row says.
TEST_F(PaymentsServer, APayorsUnappliedMoneyIsPaidInItsInvoicesTotals)
{
    const int payor = Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM TRANSACTION_FEE WHERE ID = 6001")).toInt();
    ASSERT_GT(payor, 0);
    // Sums the rows of the by-invoice list per TRANSACTION_TYPE. The tests below use kind 7, the
    // unapplied money, and kind 10, the totals.
    const auto totals = [&] {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Op, QStringLiteral("PayorInvoices"),
            {QStringLiteral("PayorID"), QStringLiteral("Actived"), QStringLiteral("LocationID"), QStringLiteral("UserID"), QString()},
            {payor, QStringLiteral("X"), -1, 1, 0}));
        std::map<int, std::pair<Currency, Currency>> kinds; // kind: paid, due
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // The brackets create a missing kind with zero amounts, and the two names refer to the
            // stored pair, so adding to them changes the map.
            auto &[paid, due] = kinds[ds->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->AsInteger()];
            paid += ds->FieldByName(QStringLiteral("PAID"))->AsCurrency();
            due += ds->FieldByName(QStringLiteral("DUE"))->AsCurrency();
        }
        return kinds;
    };
    const auto before = totals();
    // Written out here because Record is fixed to client 101 and incident 301. The empty list of
    // payments leaves the whole 50 unapplied.
    const QString record = QStringLiteral("{\"clientid\":104,\"incidentid\":304,\"partyid\":%1,\"locationid\":1,\"date\":46330,"
                                          "\"type\":%2,\"amount\":50,\"description\":\"Advance\",\"account\":\"\","
                                          "\"account_name\":\"\",\"expiration\":\"\",\"receiptid\":\"\",\"xc_account\":\"\","
                                          "\"xc_result\":\"\",\"payments\":[]}")
                               .arg(payor)
                               .arg(Method("CHEQUE"));
    ASSERT_GT(Post(record), 0);
    const auto after = totals();
    // This has to stop the test, since reading kind 7 with at() would throw if the group were
    // missing.
    ASSERT_TRUE(after.count(7)) << "the unapplied group";
    // The group may not exist before the payment; it then counts as zero, so the difference is the
    // 50.00 just posted in either case.
    const Currency group = after.at(7).first - (before.count(7) ? before.at(7).first : Currency());
    EXPECT_EQ(group, Money("50"));
    EXPECT_EQ(after.at(10).first - before.at(10).first, group) << "paid";
    // Subtracted the other way round, because what is due goes down by the amount by which paid
    // goes up.
    EXPECT_EQ(before.at(10).second - after.at(10).second, group) << "due";
}

// Every write on a payment's lines or header, called by a user holding only
// its right: on a reversed payment, and on its reversal, nothing changes;
// the same call on a live payment (the control) does change it. The reversed
// payment keeps unapplied money, as it could before reversals were held.
TEST_F(PaymentsServer, AReversedPaymentAndItsReversalRefuseEveryWriteOnTheirLines)
{
    // The IDs of one payment: its header, the line applied to a charge and the line that holds the
    // rest. 0 stands for a line it does not have.
    struct TPayment
    {
        int Header = 0, Applied = 0, Unapplied = 0;
    };
    // One write call with the rights its user is given and the payment it is aimed at. Give a new
    // write on payment lines a row here, with just the rights it needs, or the control call will
    // fail.
    struct TCase
    {
        const char *Function;
        std::vector<int> Rights;
        bool OnReversal; // else on the reversed payment
        // Arguments are built from whichever payment is passed in, so the refused call and the
        // control differ only in their target.
        std::function<QVariantList(const TPayment &)> Args;
    };
    namespace R = KalmoraActionRights;
    const std::vector<TCase> cases{
        {"UnapplyPayments", {R::DeletePayments}, false, [](const TPayment &p) { return QVariantList{QString::number(p.Applied)}; }},
        {"UnapplyPayments", {R::DeletePayments}, true, [](const TPayment &p) { return QVariantList{QString::number(p.Applied)}; }},
        {"UnapplyPaymentHeaders", {R::DeletePayments}, false, [](const TPayment &p) { return QVariantList{QString::number(p.Header)}; }},
        {"UnapplyPaymentHeaders", {R::DeletePayments}, true, [](const TPayment &p) { return QVariantList{QString::number(p.Header)}; }},
        {"TransferPayment", {R::TransferUnappliedPayments}, false,
         [](const TPayment &p) { return QVariantList{p.Unapplied, 304, QStringLiteral("5"), 1}; }},
        {"ApplyIncidentOverpayment", {R::ApplyOverpayments}, false,
         [](const TPayment &p) { return QVariantList{301, QString(), p.Unapplied}; }},
        {"ApplyServiceOverpayment", {R::ApplyOverpayments, KalmoraScreens::ClientServices}, false,
         [](const TPayment &p) { return QVariantList{p.Unapplied, 9903, QStringLiteral("5")}; }},
        {"SetPaymentComments", {KalmoraScreens::ClientPayments}, false,
         [](const TPayment &p) { return QVariantList{QStringLiteral("changed"), p.Applied}; }},
        {"SetPaymentLocation", {R::ChangePaymentLocation}, false, [](const TPayment &p) { return QVariantList{p.Header, 2}; }},
    };
    // One text for the payment's lines, its location and the number of headers in the whole table.
    // The count catches a write such as TransferPayment that adds a header elsewhere. NULLs are
    // replaced inside the lines because one NULL would blank out the line it stands in, and an
    // unset DELETED reads the same as 'N'.
    const auto image = [&](int AHeader) {
        return Server.Scalar(QStringLiteral("SELECT (SELECT group_concat(ID || ':' || COALESCE(TRANSACTIONFEE_ID, '-') || ':' || "
                                            "AMOUNT || ':' || COALESCE(DELETED, 'N') || ':' || COALESCE(COMMENTS, ''), ' ') FROM "
                                            "PAYMENT WHERE PAYMENTHEADER_ID = ?) || ' @' || (SELECT LOCATION_ID FROM "
                                            "PAYMENT_HEADER WHERE ID = ?) || ' of ' || (SELECT COUNT(*) FROM PAYMENT_HEADER)"),
                             {AHeader, AHeader})
            .toString();
    };
    int fee = 9920;
    // Makes a new charge of 20.00 and pays 40.00 on it, so 20.00 is applied and 20.00 is left
    // over. The number is raised first, giving 9921, 9922 and so on, clear of the fixture's lines,
    // and serves as both service and line ID.
    const auto payment = [&] {
        ++fee;
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (?, 301, "
                                   "'2026-11-30', '20.00')"),
                    {fee});
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (?, ?, 101, '20.00')"),
                    {fee, fee});
        TPayment p;
        p.Header = Post(Record(Method("CASH"), "40", {{fee, "20"}}));
        p.Applied = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND TRANSACTIONFEE_ID = ?"),
                                  {p.Header, fee}).toInt();
        p.Unapplied = LineOf(p.Header, "TRANSACTIONFEE_ID IS NULL");
        return p;
    };
    int n = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on the %2").arg(QLatin1String(c.Function), c.OnReversal ? "reversal" : "reversed payment").toStdString());
        // The previous case left the client signed in as a user with few rights, who could not
        // post or reverse the payments made next.
        ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // The order matters: the reversed payment is made first, so its charge is fee - 1 and the
        // live payment's is fee. The checks of dues below count on this.
        TPayment reversed = payment(), live = payment();
        ASSERT_GT(reversed.Unapplied, 0);
        ASSERT_GT(live.Unapplied, 0);
        // Only the applied line is named here; the unapplied one is dealt with next.
        const int reversal = VarToInt(Client->CallFunc(Op, QStringLiteral("ReversePayment"),
                                                       {QString::number(reversed.Applied), QDate(2026, 12, 3), Method("CASH"),
                                                        QStringLiteral("refund"), QString(), QString(), 1}));
        ASSERT_GT(reversal, 0);
        // If no live unapplied line is left after the reversal, it is put back with its 20.00.
        // Otherwise the calls that spend unapplied money would fail for want of money and show
        // nothing about the reversal.
        if (LineOf(reversed.Header, "TRANSACTIONFEE_ID IS NULL AND COALESCE(DELETED, 'N') <> 'Y'") == 0)
            Server.Exec(QStringLiteral("UPDATE PAYMENT SET DELETED = 'N', AMOUNT = '20' WHERE ID = ?"), {reversed.Unapplied});
        // A reversal is given no unapplied line. The cases aimed at one use only its header and
        // its applied line, so the 0 is never sent.
        const TPayment target = c.OnReversal ? TPayment{reversal, LineOf(reversal, "TRANSACTIONFEE_ID IS NOT NULL"), 0} : reversed;
        const QString before = image(target.Header);
        const Currency due = Due(fee - 1), due3 = Due(9903);
        // Each case gets a user of its own, so rights given for one case cannot help a later one.
        const QString user = QStringLiteral("writer%1").arg(++n);
        const QString password = user + QStringLiteral("#2026!");
        const int id = Server.AddUser(user, password, user, 1);
        for (const int right : c.Rights)
            for (const int office : {1, 2, 3})
                Server.SetPrivilege(id, office, right, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), user, password, 1));
        // Some of these calls refuse by throwing and others by their answer, so the exception is
        // dropped and the test judges by the stored rows alone.
        try {
            Client->CallFunc(Op, QLatin1String(c.Function), c.Args(target));
        } catch (const std::exception &) {
        }
        EXPECT_EQ(image(target.Header), before);
        EXPECT_EQ(Due(fee - 1), due) << "the reversed payment's charge";
        EXPECT_EQ(Due(9903), due3);
        // Read after the refused call, so the change seen next can only come from the control
        // call.
        const QString liveBefore = image(live.Header);
        // Same user, same rights, same kind of arguments: if this works, the call above was not
        // stopped by a missing right or a malformed argument.
        EXPECT_NO_THROW(Client->CallFunc(Op, QLatin1String(c.Function), c.Args(live))) << "the control";
        EXPECT_NE(image(live.Header), liveBefore) << "the control";
    }
}
