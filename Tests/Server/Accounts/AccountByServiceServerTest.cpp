// The client account by service on the development server: the services
// with their exact totals row, a service's children from the ledger and the
// invoices, an unapplied payment applied, and transfers and services deleted
// without losing the money paid on them.
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "DB.h"
#include "DemoServerTest.h"
#include "../ServerFixture.h"
#include "KalmoraAppTransportClient.h"
#include "SOADataStream.h"
#include "Variants.h"

#include <gtest/gtest.h>
#include <memory>

namespace AccountByServiceServerTestLocal {

// Drives the account-by-service operations through a client connection and checks them against
// money known to the cent. SetUp writes one service with two charge lines, an invoice and a
// half-applied payment straight into the database; the tests then act through Client and read the
// outcome back as flattened rows from Services and Details, or by SQL on Server. Refused writes
// are checked by hashing the database before and after. Steps within a test build on each other,
// so their order matters: money applied early is what a later delete gives back.
const QString ByServiceOperation = QStringLiteral("SERVICE_OPERATION");
constexpr int TestIncident = 9901, TestClient = 109, TestPayor = 241, TestService = 99011;
// SetUp writes the first two charge lines. A test that needs a transfer brings in TransferLine
// itself.
constexpr int ClientLine = 990111, PayorLine = 990112, TransferLine = 990113;

class AccountByServiceServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the inserts go through the inherited Server. They run
        // parent before child, as each row names an ID written above it.
        TDemoServerTest::SetUp();
        // One service: $19.47 the client's, $77.88 the insurer's (invoiced);
        // a $10.00 cheque, half applied to the client's share, half unapplied.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION) VALUES (?, ?, 'Shoulder')"),
                    QVariantList{TestIncident, TestClient});
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, "
                                   "AMOUNT, CHARGED, VISITS) VALUES (?, ?, '2026-10-01', 'Manual therapy', '97.35', "
                                   "'97.35', 1)"),
                    QVariantList{TestService, TestIncident});
        // The two shares add up to the service's charge: 19.47 + 77.88 = 97.35.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (?, ?, ?, "
                                   "'19.47'), (?, ?, ?, '77.88')"),
                    QVariantList{ClientLine, TestService, TestClient, PayorLine, TestService, TestPayor});
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                                   "INVOICESTYLE_ID, AMOUNT, DELETED) VALUES (99901, 4711, ?, ?, ?, 19, '77.88', 'N')"),
                    QVariantList{TestClient, TestIncident, TestPayor});
        // Only PayorLine is put on the invoice, so the details show 77.88 billed for it and 0.00
        // for ClientLine.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, AMOUNT) "
                                   "VALUES (99901, ?, ?, '77.88')"),
                    QVariantList{TestService, PayorLine});
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, "
                                   "AMOUNT, DESCRIPTION) VALUES (99901, ?, ?, ?, '2026-10-02', '10.00', 'Cheque 7')"),
                    QVariantList{TestClient, TestIncident, TestClient});
        // A NULL TRANSACTIONFEE_ID marks money not yet applied. Payment 99902 is that half, and
        // its ID is what ApplyIncidentOverpayment is given later.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES "
                                   "(99901, 99901, ?, '5.00'), (99902, 99901, NULL, '5.00')"),
                    QVariantList{ClientLine});
    }

    // "type:ID charged/billed/paid/due" per row, the totals row last.
    QStringList Rows(TDataSet *ds)
    {
        QStringList rows;
        // Read as Currency and printed with two decimals, so amounts compare as text to the cent,
        // with no tolerance.
        const auto money = [ds](const char *AField) {
            return ds->FieldByName(QLatin1String(AField))->AsCurrency().FormatFloat(QStringLiteral("0.00"));
        };
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << QStringLiteral("%1:%2 %3/%4/%5/%6")
                        .arg(ds->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->AsInteger())
                        .arg(ds->FieldByName(QStringLiteral("ID"))->AsInteger())
                        .arg(money("CHARGED"), money("BILLED"), money("PAID"), money("DUE"));
        return rows;
    }

    // The answer of a write: the number of rows it changed.
    int Call(const char *AFunction, const QVariantList &AArgs)
    {
        return VarToInt(Client->CallFunc(ByServiceOperation, QLatin1String(AFunction), AArgs));
    }

    // AOption goes out as the Actived parameter. X brings the service and the unapplied money
    // together; N drops a service that still owes, and Y keeps it.
    QStringList Services(const char *AOption = "X")
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            ByServiceOperation, QStringLiteral("IncidentTransactions"),
            {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")},
            QVariantList{TestIncident, QString::fromLatin1(AOption), 1}));
        // A null answer becomes an empty list, so the test's comparison fails instead of the
        // helper crashing.
        return ds ? Rows(ds.get()) : QStringList();
    }

    QStringList Details()
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(ByServiceOperation, QStringLiteral("GetTransactionDetails"),
                                                       QVariantList{TestService}));
        return ds ? Rows(ds.get()) : QStringList();
    }
};


TEST_F(AccountByServiceServer, ServicesComeWithTheirUnappliedPaymentsAndAnExactTotalsRow)
{
    // Row 7 carries the incident's ID and gathers its unapplied money; row 8 is the payment behind
    // it. The same 5.00 stands in both, so the total takes rows 1 and 7 only: 5.00 + 5.00 = 10.00
    // paid and 92.35 - 5.00 = 87.35 due. Adding row 8 would count the money twice.
    EXPECT_EQ(Services(), (QStringList{QStringLiteral("1:99011 97.35/77.88/5.00/92.35"),
                                       QStringLiteral("7:9901 0.00/0.00/5.00/-5.00"),
                                       QStringLiteral("8:99902 0.00/0.00/5.00/-5.00"),
                                       QStringLiteral("10:0 97.35/77.88/10.00/87.35")}))
        << "the totals are the sums of the top rows: the unapplied $5.00 is paid and lowers what is owed";
    // The filter: the service still owes, so it is no "paid and billed" one.
    EXPECT_EQ(Services("N"), (QStringList{QStringLiteral("7:9901 0.00/0.00/5.00/-5.00"),
                                          QStringLiteral("8:99902 0.00/0.00/5.00/-5.00"),
                                          QStringLiteral("10:0 0.00/0.00/5.00/-5.00")}));
    EXPECT_EQ(Services("Y").first(), QStringLiteral("1:99011 97.35/77.88/5.00/92.35"));
    // Each charge line is followed by what touches it: the client's by its payment, the insurer's
    // by its invoice. The following row repeats the line's due and adds nothing to it. The client
    // owes 19.47 - 5.00 = 14.47, and 14.47 + 77.88 gives the 92.35 due on the service.
    EXPECT_EQ(Details(), (QStringList{QStringLiteral("2:990111 19.47/0.00/5.00/14.47"),
                                      QStringLiteral("6:99901 0.00/0.00/5.00/14.47"),
                                      QStringLiteral("2:990112 77.88/77.88/0.00/77.88"),
                                      QStringLiteral("5:99901 0.00/77.88/0.00/77.88")}));
    // A name that filters nothing is refused.
    EXPECT_ANY_THROW(std::unique_ptr<TDataSet>(Client->OpenQuery(ByServiceOperation, QStringLiteral("IncidentTransactions"),
                                                                 {QStringLiteral("ClientID")}, QVariantList{TestClient})));
}

TEST_F(AccountByServiceServer, UnappliedMoneyIsAppliedOnceAndComesBackWhenItsServiceGoes)
{
    // The client's line still owes 14.47, so the whole 5.00 fits and the first call answers 1. A
    // second call for the same payment answers -1, not 0.
    EXPECT_EQ(VarToInt(Client->CallFunc(ByServiceOperation, QStringLiteral("ApplyIncidentOverpayment"), QVariantList{TestIncident, QString(), 99902})), 1);
    EXPECT_EQ(VarToInt(Client->CallFunc(ByServiceOperation, QStringLiteral("ApplyIncidentOverpayment"), QVariantList{TestIncident, QString(), 99902})), -1)
        << "spent";
    // Rows 7 and 8 are gone and their 5.00 now counts in the service's own paid amount. The totals
    // stay at 10.00 and 87.35, because the money only changed places.
    EXPECT_EQ(Services(), (QStringList{QStringLiteral("1:99011 97.35/77.88/10.00/87.35"),
                                       QStringLiteral("10:0 97.35/77.88/10.00/87.35")}));

    // $10.00 of the insurer's share moved to the client, then taken back.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (?, ?, ?, '10.00')"),
                QVariantList{TransferLine, TestService, TestClient});
    // A transfer takes two rows: a charge line for the receiver, and this link from the line the
    // money came off. The charge lines now sum to 107.35, though the service still costs 97.35.
    Server.Exec(QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, PARTY_ID, "
                               "AMOUNT, TRANSFER_DATE) VALUES (?, ?, ?, '10.00', '2026-10-03')"),
                QVariantList{PayorLine, TransferLine, TestClient});
    const QStringList moved = Details();
    // Row 9 bears the transfer line's ID negated and takes 10.00 off both charged and billed. Row
    // 4 is the client's new line with 10.00 due, and the insurer's line keeps its 77.88 but owes
    // only 67.88.
    EXPECT_TRUE(moved.contains(QStringLiteral("9:-990113 -10.00/-10.00/0.00/0.00"))) << qPrintable(moved.join(QLatin1Char('|')));
    EXPECT_TRUE(moved.contains(QStringLiteral("4:990113 10.00/0.00/0.00/10.00")));
    EXPECT_TRUE(moved.contains(QStringLiteral("2:990112 77.88/77.88/0.00/67.88")));
    EXPECT_EQ(Services().first(), QStringLiteral("1:99011 97.35/67.88/10.00/87.35"))
        << "the charge is counted once; the $10.00 moved off the invoiced line is billed no more";
    EXPECT_EQ(Call("DeleteTransfers", {QString::number(TransferLine)}), 1);
    EXPECT_EQ(Call("DeleteTransfers", {QString::number(TransferLine)}), 0) << "gone already";
    EXPECT_TRUE(Details().contains(QStringLiteral("2:990112 77.88/77.88/0.00/77.88")));
    // The number 990113 is part of both the row 4 and the negated row 9 entries, so one search
    // proves that both are gone.
    EXPECT_FALSE(Details().join(QLatin1Char('|')).contains(QLatin1String("990113")));

    // The service goes; what was paid on it is unapplied money again, and its invoice goes too.
    EXPECT_EQ(Call("DeleteTransactions", {QString::number(TestService)}), 1);
    // The 10.00 comes back as two payments of 5.00. Payment 99901 is the half SetUp applied; the
    // half applied by the call above now stands as 99903, no longer as 99902. With no service
    // left, the due is 0.00 - 10.00 = -10.00.
    EXPECT_EQ(Services(), (QStringList{QStringLiteral("7:9901 0.00/0.00/10.00/-10.00"),
                                       QStringLiteral("8:99901 0.00/0.00/5.00/-5.00"),
                                       QStringLiteral("8:99903 0.00/0.00/5.00/-5.00"),
                                       QStringLiteral("10:0 0.00/0.00/10.00/-10.00")}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INVOICE WHERE ID = 99901")).toString(), QStringLiteral("Y"));
    // The IDs travel as one comma-separated text. IDs that match nothing count as 0 and raise no
    // error.
    EXPECT_EQ(Call("DeleteTransactions", {QString::number(TestService) + QStringLiteral(",424242")}), 0)
        << "nothing left to delete";
}

// Removing a service by its table is how a posting that failed half way is
// taken back. A service that was invoiced, paid or transferred keeps its
// money, its account and every row: the account view is the place to delete
// or change it. What does not touch the money still changes.
TEST_F(AccountByServiceServer, AServiceWrittenByItsTableNeverMovesItsMoney)
{
    // Turns a refusal by exception into -1, which keeps it apart from a write that ran and changed
    // no row.
    const auto byTable = [this](const char *AFunction, const QVariantList &AArgs) {
        try {
            return VarToInt(Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QLatin1String(AFunction), AArgs));
        } catch (const std::exception &) {
            return -1;
        }
    };
    const auto count = [this](const char *ASql, int AService) {
        return Server.Scalar(QLatin1String(ASql), {AService}).toInt();
    };
    const auto hash = [this] { return DatabaseHash(Server).toHex().toStdString(); };
    const QString tag = QStringLiteral("TBL_TRANSACTION"), service = QStringLiteral("ID=%1").arg(TestService);
    struct TWrite
    {
        const char *What, *Function;
        QVariantList Args;
    };
    // DeleteRecord takes the table's tag and the key; UpdateRecord takes the tag, the assignments
    // and the condition.
    const TWrite refused[] = {
        {"removed", "DeleteRecord", {tag, TestService}},
        {"moved to another incident", "UpdateRecord", {tag, QStringLiteral("INCIDENT_ID=310"), service}},
        {"repriced", "UpdateRecord", {tag, QStringLiteral("AMOUNT='0.01', CHARGED='0.01'"), service}},
        {"taken off the account", "UpdateRecord", {tag, QStringLiteral("BATCH_ID=7, BATCH_COMMITTED='N'"), service}},
    };
    const auto refusesAll = [&](const char *AState) {
        for (const TWrite &w : refused) {
            // Hashed anew for each write, so allowed changes made between two states do not count
            // and a mismatch points at the write that caused it.
            const std::string before = hash();
            EXPECT_EQ(byTable(w.Function, w.Args), -1) << AState << ": " << w.What;
            EXPECT_EQ(hash(), before) << AState << ": " << w.What;
        }
    };
    refusesAll("invoiced to the insurer and paid in part by the client");
    EXPECT_EQ(byTable("UpdateRecord", {tag, QStringLiteral("COMMENTS='Seen twice'"), service}), 1)
        << "a comment is no money";

    // Only transferred: the payment and the invoice are gone, the transfer is live.
    Server.Exec(QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE ID = 99901"));
    // Clears the applied and the unapplied payment alike, so that the transfer alone has to bring
    // about the refusals that follow.
    Server.Exec(QStringLiteral("DELETE FROM PAYMENT WHERE PAYMENTHEADER_ID = 99901"));
    Server.Exec(QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, PARTY_ID, "
                               "AMOUNT, TRANSFER_DATE) VALUES (?, ?, ?, '10.00', '2026-10-03')"),
                QVariantList{PayorLine, TransferLine, TestClient});
    refusesAll("transferred");

    // A posting taken back: the service, one charge line and a provider's split.
    constexpr int Fresh = 99012;
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (?, ?, "
                               "'2026-10-05', '40.00')"),
                QVariantList{Fresh, TestIncident});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (990121, ?, ?, "
                               "'40.00')"),
                QVariantList{Fresh, TestClient});
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_SPLITINFO (TRANSACTION_ID, PROVIDER_ID, AMOUNT) VALUES (?, 1, '40.00')"),
                QVariantList{Fresh});
    // The same call that was refused for TestService goes through here, as nothing was invoiced,
    // paid or transferred on this service.
    EXPECT_EQ(byTable("DeleteRecord", {tag, Fresh}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?", Fresh), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?", Fresh), 0)
        << "no charge line bills a service that is gone";
    EXPECT_EQ(count("SELECT COUNT(*) FROM SERVICE_SPLITINFO WHERE TRANSACTION_ID = ?", Fresh), 0);
    // The deletion stops at its own service: TestService still has ClientLine and PayorLine. Its
    // transfer above added a link but no charge line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?", TestService), 2);

    // Nor is a service posted as a bare row, past the posting's rules.
    const std::string before = hash();
    // The stream holds field definitions and no records, so the row appended below is the
    // dataset's one change. Each field names its SERVICE_TRANSACTION column.
    const QByteArray stream = TSOADataStreamWriter({{QStringLiteral("ID"), ftInteger, 0, QStringLiteral("SERVICE_TRANSACTION.ID"), true, false},
                                                    {QStringLiteral("INCIDENT_ID"), ftInteger, 0, QStringLiteral("SERVICE_TRANSACTION.INCIDENT_ID"), false, false},
                                                    {QStringLiteral("AMOUNT"), ftCurrency, 0, QStringLiteral("SERVICE_TRANSACTION.AMOUNT"), false, false}})
                                  .Finish();
    std::unique_ptr<TSOAClientQuery> row(Client->StreamToDataSet(stream, QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Patient360")));
    row->TableName = QStringLiteral("SERVICE_TRANSACTION");
    row->KeyFields = QStringLiteral("ID");
    row->AppendRecord({99013, TestIncident, 250});
    QStringList errors;
    Client->SetOnError([&](QObject *, const QString &AMessage, bool &) { errors << AMessage; });
    EXPECT_ANY_THROW(Client->ApplyChange(QString(), row.get()));
    EXPECT_EQ(hash(), before) << qPrintable(errors.join(QLatin1Char('|')));
}

TEST_F(AccountByServiceServer, InvoiceStylesCommentsAndNotesAreStored)
{
    // The call goes by the invoice number 4711, while the check below reads the same invoice by
    // its ID, 99901. SetUp gave it style 19.
    EXPECT_EQ(Call("ChangeInvoiceStyle", {4711, 20}), 1);
    EXPECT_EQ(Call("ChangeInvoiceStyle", {4712, 20}), 0) << "no such invoice";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INVOICESTYLE_ID FROM INVOICE WHERE ID = 99901")).toInt(), 20);
    EXPECT_EQ(Call("SetServiceComments", {QStringLiteral("Call the adjuster"), QStringLiteral("Y"), TestService}), 1);
    EXPECT_EQ(Call("SetServiceComments", {QStringLiteral("x"), QStringLiteral("N"), 424242}), 0);
    // Opened directly because the strings from Services carry only type, ID and money, not the
    // comment fields.
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(
        ByServiceOperation, QStringLiteral("IncidentTransactions"),
        {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")}, QVariantList{TestIncident, QStringLiteral("X"), 1}));
    ASSERT_TRUE(ds);
    // The service comes ahead of the unapplied payments, so the first row is TestService.
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("COMMENTS"))->AsString(), QStringLiteral("Call the adjuster"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ATTACHMENT_INCLUDED"))->AsString(), QStringLiteral("Y"));
    // The note hangs on a charge line, not on the service, hence PayorLine. The second argument is
    // what lands in REFERENCE_NO.
    EXPECT_EQ(Call("SetSubmissionNote", {QStringLiteral("7"), QStringLiteral("R-1"), QStringLiteral("resent"), PayorLine}), 1);
    EXPECT_EQ(Call("SetSubmissionNote", {QStringLiteral("7"), QStringLiteral("R-2"), QString(), 424242}), 0)
        << "a charge line that is gone gets no note";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REFERENCE_NO FROM TRANSACTIONFEE_SUBMISSION WHERE TRANSACTIONFEE_ID = ?"), QVariantList{PayorLine}).toString(),
              QStringLiteral("R-1"));
    const QString balloon = VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("TransactionDetail"), QVariantList{TestService}));
    EXPECT_TRUE(balloon.contains(QLatin1String("Charged: $97.35"))) << qPrintable(balloon);
}

} // namespace AccountByServiceServerTestLocal
