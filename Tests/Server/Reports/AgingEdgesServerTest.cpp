// Every aging of the development server puts a service at the edges of its
// columns (29, 30, 31, 60, 61, 90, 91, 120 and 121 days) where its captions
// say: the receivables worklist ("Current", "30 days", "60 days", "90 days"),
// the receivables by invoice and the client's account summary (under 30,
// 30-59, 60-89, 90-119, 120 and over), the statements ("0-30", "31-60",
// "61-90", "Over 90 days") and the payment journal's payments by age ("0 - 30"
// to "91 - 120" and older).
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>
#include <string>

namespace AgingEdgesServerTestLocal {

// Seeds one client with nine services whose ages sit at the edges of the aging columns, then asks
// each report for its columns and compares them with the Edges table. Charged, Applied and Due
// derive each service's money from its age, so an amount found in a wrong column tells which
// service went astray. SetUp writes the rows under this test's own division and client, which
// keeps demo data out of the reports. Reports with a row per service or invoice are compared
// through Only, and those that add them up through Sums.
constexpr int Division = 99901, ClientID = 990901, Incident = 99901, Payment = 99901;

// A service's age in days and its column in each aging.
struct TEdge
{
    // Days before Today, and also the charge in dollars.
    int Days;
    // Column indexes counted from 0, and not alike between reports: the worklist and the statement
    // have four columns, the invoice aging and the journal five.
    int Worklist, ByInvoice, Statement, Journal;
};
// The reports disagree exactly at the edges. A service of 30 days is already in column 1 of the
// worklist and the invoice aging but still in column 0 of the statement and the journal. At 120
// days the invoice aging moves on to column 4, while the journal does so at 121.
const TEdge Edges[] = {{29, 0, 0, 0, 0},  {30, 1, 1, 0, 0},  {31, 1, 1, 1, 1},  {60, 2, 2, 1, 1}, {61, 2, 2, 2, 2},
                       {90, 3, 3, 2, 2},  {91, 3, 3, 3, 3},  {120, 3, 4, 3, 3}, {121, 3, 4, 3, 4}};

// A service of Days dollars, invoiced the day it was given, of which the
// client's payment today applied Days cents.
Currency Charged(const TEdge &AEdge) { return Currency(AEdge.Days); }
// Multiplies before dividing so that the whole-number division loses no cents: 29 days give 0.29.
Currency Applied(const TEdge &AEdge) { return Currency::FromRaw(AEdge.Days * Currency::Scale / 100); }
// Comes to 0.99 for each day of age, such as 28.71 for 29 days and 29.70 for 30, so no two
// services owe the same.
Currency Due(const TEdge &AEdge) { return Charged(AEdge) - Applied(AEdge); }

// Amounts as "a/b/c", readable where a test fails.
std::string Text(const QList<Currency> &AAmounts)
{
    QStringList out;
    for (const Currency &a : AAmounts)
        out << a.ToString();
    return out.join(u'/').toStdString();
}

// What each column of an aging that sums its services holds.
std::string Sums(int AColumns, int TEdge::*AColumn, Currency (*AAmount)(const TEdge &))
{
    // Starts with a zero for each column, so a column that no edge falls into is still compared.
    // The indexes read through AColumn must be below AColumns. For the statement with Due, column
    // 0 gets 28.71 + 29.70 = 58.41.
    QList<Currency> sums(AColumns);
    for (const TEdge &e : Edges)
        sums[e.*AColumn] += AAmount(e);
    return Text(sums);
}

class AgingEdgesServer : public TDemoServerTest
{
protected:
    // Read once, so that the rows and the report parameters count from the same day. It is the
    // real current day, as the account summary is given no date to count from.
    QDate Today;

    // The base class runs first because it provides Server and Client. The division, client,
    // incident and payment header come next, since the rows written in the loop refer to them by
    // id.
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Today = QDate::currentDate();
        Server.Exec(QStringLiteral("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (?, 'EDGE', 'Edge "
                                   "Clinic', 'N')"),
                    {Division});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DELETED) VALUES (?, "
                                   "'PT', 'Edge', 'Ivy', 'N')"),
                    {ClientID});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID, SERVICELOCATION_ID, "
                                   "BILLINGLOCATION_ID) VALUES (?, ?, 'Ankle', ?, 1, 1)"),
                    {Incident, ClientID, Division});
        // The header's amount is the sum of what its lines apply, 6.33, so the payment starts with
        // nothing unapplied.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, "
                                   "PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, WRITE_OFF, VOIDED, COMMITTED) VALUES (?, ?, ?, "
                                   "?, 1, ?, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), ?, 'N', 'N', 'Y')"),
                    {Payment, ClientID, Incident, ClientID, Today.toString(Qt::ISODate), TotalApplied().ToString()});
        // Raised before each use, so the services take the ids 99901 to 99909. The same id serves
        // the service, its fee and its invoice, which keeps the links between them simple.
        int id = 99900;
        for (const TEdge &e : Edges) {
            ++id;
            const QString day = Today.addDays(-e.Days).toString(Qt::ISODate);
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, SERVICELOCATION_ID, "
                                       "AMOUNT, CHARGED) VALUES (?, ?, ?, 1, ?, ?)"),
                        {id, Incident, day, Charged(e).ToString(), Charged(e).ToString()});
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                       "(?, ?, ?, ?, 'Y')"),
                        {id, id, ClientID, Charged(e).ToString()});
            // Dated on the day of service, so aging by service and aging by invoice start from the
            // same day. BALANCE already has the payment taken off.
            Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                       "PARTY_ID, DIVISION_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?, 'Y', 'N')"),
                        {id, id, day, ClientID, Incident, ClientID, Division, Charged(e).ToString(), Due(e).ToString()});
            // Ties the invoice to the fee that the payment below is applied to.
            Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (?, ?, ?)"),
                        {id, id, Charged(e).ToString()});
            // Applied today whatever the age of the service, so the journal finds the payment in
            // today's range and has to take its age from the service.
            Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, "
                                       "DELETED) VALUES (?, ?, ?, ?, 'N')"),
                        {Payment, id, Applied(e).ToString(), Today.toString(Qt::ISODate)});
        }
    }

    // 633 days over all edges make 633 cents, 6.33.
    static Currency TotalApplied()
    {
        Currency total;
        for (const TEdge &e : Edges)
            total += Applied(e);
        return total;
    }

    // A QVariantMap gives its keys and its values in the same sorted order, so names and values
    // pair up however the caller wrote them. The caller owns the dataset.
    std::unique_ptr<TDataSet> Query(const QString &AService, const QString &AFunc, const QVariantMap &AParams)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(AService, AFunc, AParams.keys(), AParams.values()));
    }

    // The amounts of the named columns in the current row.
    static std::string Columns(TDataSet &ADataSet, const QStringList &ANames)
    {
        // Reads the row the cursor stands on, so the caller must have moved it to one.
        QList<Currency> out;
        for (const QString &name : ANames)
            out << ADataSet.FieldByName(name)->AsCurrency();
        return Text(out);
    }

    // Due in the column AColumn of ACount, nothing in the others.
    static std::string Only(int ACount, int AColumn, Currency ADue)
    {
        // AColumn must be below ACount, as it indexes the list directly.
        QList<Currency> out(ACount);
        out[AColumn] = ADue;
        return Text(out);
    }
};

} // namespace AgingEdgesServerTestLocal

using namespace AgingEdgesServerTestLocal;

TEST_F(AgingEdgesServer, TheWorklistAgesEachServiceFromTheDayAsked)
{
    const auto rows = Query(Report, QStringLiteral("AccountsReceivableWorklist"),
                            {{"AsOfDate", Today}, {"ActionID", 30016}, {"DivisionID", Division}});
    const QStringList columns{"AMOUNT_CURRENT", "AMOUNT_30DAYS", "AMOUNT_60DAYS", "AMOUNT_90DAYS"};
    // Keyed by age in days, which is worked back from the service date and so does not rest on the
    // order of the rows.
    QMap<int, std::string> seen;
    for (rows->First(); !rows->Eof(); rows->Next())
        seen.insert(int(rows->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate().daysTo(Today)), Columns(*rows, columns));
    // Stops here if an age is missing or too many came, before the columns are compared.
    ASSERT_EQ(seen.size(), int(std::size(Edges)));
    // The service of 60 days, for example, must show its 59.40 in column 2 and nothing in the
    // other three.
    for (const TEdge &e : Edges)
        EXPECT_EQ(seen.value(e.Days), Only(4, e.Worklist, Due(e))) << e.Days << " days";
}

TEST_F(AgingEdgesServer, TheReceivablesByInvoiceAgeEachInvoiceFromTheDayAsked)
{
    // Must run before the next query: it prepares the batches under queue 991, and the rows are
    // then fetched by that queue and batch number. A total of 1 means that batch 1 holds them all.
    const auto batches = Query(Report, QStringLiteral("ARBatches"),
                               {{"QueueID", 991}, {"AsOfDate", Today}, {"DivisionID", Division}, {"QueuePreviousID", 0}});
    ASSERT_EQ(batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger(), 1);
    const auto rows = Query(Report, QStringLiteral("AccountsReceivableByInvoice"), {{"QueueID", 991}, {"BatchID", 1}});
    const QStringList columns{"AMOUNT0", "AMOUNT1", "AMOUNT2", "AMOUNT3", "AMOUNT4"};
    QMap<Currency, std::string> seen; // by what the invoice owes: each edge owes its own amount
    for (rows->First(); !rows->Eof(); rows->Next())
        seen.insert(rows->FieldByName(QStringLiteral("TOTAL_DUE"))->AsCurrency(), Columns(*rows, columns));
    ASSERT_EQ(seen.size(), int(std::size(Edges)));
    // Looking up by Due also checks TOTAL_DUE: an invoice with a wrong total is not found, and the
    // empty text cannot match.
    for (const TEdge &e : Edges)
        EXPECT_EQ(seen.value(Due(e)), Only(5, e.ByInvoice, Due(e))) << e.Days << " days";
}

TEST_F(AgingEdgesServer, TheAccountSummaryAgesWhatIsOwedFromTheInvoiceDay)
{
    const auto rows = Query(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("INCIDENT_ACCOUNTSUMMARY"),
                            {{"ClientID", ClientID}, {"IncidentID", Incident}});
    // The summary may hold rows for other kinds of contact. Without this flag the test would pass
    // when the client's row is missing, as nothing would be compared.
    bool found = false;
    for (rows->First(); !rows->Eof(); rows->Next())
        if (rows->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString() == QLatin1String("PT")) {
            found = true;
            // One row adds up the services: 28.71, 60.39, 119.79, 179.19 and 238.59 from the
            // youngest column to the oldest.
            EXPECT_EQ(Columns(*rows, {"AR_CURRENT", "AR_30DAYS", "AR_60DAYS", "AR_90DAYS", "AR_120DAYS"}),
                      Sums(5, &TEdge::ByInvoice, Due));
        }
    EXPECT_TRUE(found);
}

TEST_F(AgingEdgesServer, TheStatementAgesWhatTheClientOwesAtItsEndDate)
{
    // The statement query takes its clients from a queue, so the queue must exist first and its
    // number is passed on as ClientQueueID.
    const int queue = Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                       {QString::number(ClientID)})
                          .toInt();
    // The start lies 365 days back, well before the oldest service at 121 days, and the end date
    // is the day the ages count from.
    const auto rows = Query(Report, QStringLiteral("ClientStatements"),
                            {{"CrossIncident", "N"},
                             {"StartDate", Today.addDays(-365)},
                             {"EndDate", Today},
                             {"IncidentID", -1},
                             {"OverDueDaysFrom", 0},
                             {"OverDueDaysTo", 0},
                             {"ClientQueueID", queue},
                             {"LocationType", "B"},
                             {"NoFullPaidItems", "N"},
                             {"LocationID", -1}});
    ASSERT_FALSE(rows->IsEmpty());
    rows->First();
    // The edges at 30, 60, 90 and 120 days stay in the younger column here, which makes 58.41,
    // 90.09, 149.49 and 328.68.
    EXPECT_EQ(Columns(*rows, {"AMOUNT0", "AMOUNT1", "AMOUNT2", "AMOUNT3"}), Sums(4, &TEdge::Statement, Due));
}

TEST_F(AgingEdgesServer, TheJournalAgesEachPaymentByTheServicesItPaid)
{
    // Each date range is today alone, the day of the payment, so the ages can only come from the
    // services paid.
    QVariantMap params{{"StartDate", Today},  {"EndDate", Today},        {"DateType", 1},           {"StartFrom", Today},
                       {"EndTo", Today},      {"PayorRange", 3},         {"PaymentMethodStyleID", 3}, {"ShowReversalsOnly", "N"},
                       {"PaymentDesc", "%"}, {"ClientID", ClientID},     {"ActionID", 30050},       {"SecurityUserID", 1}};
    const auto rows = Query(Report, QStringLiteral("PaymentJournalSummaryByAge"), params);
    ASSERT_EQ(rows->RecordCount(), 1);
    rows->First();
    // Sums what was paid, not what is due: 0.59, 0.91, 1.51, 2.11 and 1.21, together the payment's
    // 6.33.
    EXPECT_EQ(Columns(*rows, {"AMOUNT0", "AMOUNT1", "AMOUNT2", "AMOUNT3", "AMOUNT4"}), Sums(5, &TEdge::Journal, Applied));
}

// Unapplied money moved to another incident is still the payment's: unapplied
// while it waits there, and aged by the service it pays there once applied.
TEST_F(AgingEdgesServer, TheJournalFollowsThePaymentsMoneyMovedToAnotherIncident)
{
    QVariantMap params{{"StartDate", Today},  {"EndDate", Today},        {"DateType", 1},           {"StartFrom", Today},
                       {"EndTo", Today},      {"PayorRange", 3},         {"PaymentMethodStyleID", 3}, {"ShowReversalsOnly", "N"},
                       {"PaymentDesc", "%"}, {"ClientID", ClientID},     {"ActionID", 30050},       {"SecurityUserID", 1}};
    const QStringList columns{"AMOUNT0", "AMOUNT1", "AMOUNT2", "AMOUNT3", "AMOUNT4", "UNAPPLIED_AMOUNT"};
    // Builds the five age columns as in the test before, then the unapplied amount as a sixth.
    // AAged45 goes to column 1, since 45 days lie between 31 and 60.
    const auto expected = [](Currency AAged45, Currency AUnapplied) {
        QList<Currency> sums(6);
        for (const TEdge &e : Edges)
            sums[e.Journal] += Applied(e);
        sums[1] += AAged45;
        sums[5] = AUnapplied;
        return Text(sums);
    };
    // Runs the query anew at each call, so it shows the changes made since the last one.
    const auto journal = [&] {
        const auto rows = Query(Report, QStringLiteral("PaymentJournalSummaryByAge"), params);
        rows->First();
        return Columns(*rows, columns);
    };
    // The header grows by the same 10 that the line below adds, so header and lines still agree at
    // 16.33. The line has no fee, which is what makes it unapplied.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET AMOUNT = AMOUNT + 10 WHERE ID = ?"), {Payment});
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, NULL, "
                               "'10.00', 'N')"),
                {Payment});
    // Must directly follow the insert of the unapplied line, because a later insert would replace
    // the id it returns.
    const int line = Server.Scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    // Her other incident, with a service given 45 days ago.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID, SERVICELOCATION_ID, "
                               "BILLINGLOCATION_ID) VALUES (99902, ?, 'Knee', ?, 1, 1)"),
                {ClientID, Division});
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, SERVICELOCATION_ID, AMOUNT, "
                               "CHARGED) VALUES (99950, 99902, ?, 1, '50', '50')"),
                {Today.addDays(-45).toString(Qt::ISODate)});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (99950, "
                               "99950, ?, '50', 'Y')"),
                {ClientID});
    // The new service is not paid yet, so the age columns are unchanged and the 10 shows as
    // unapplied.
    ASSERT_EQ(journal(), expected(Currency(), Currency(10)));
    // Moves 6.00 of the 10.00 to the other incident. The number returned is used below as the
    // header id of the moved money.
    const int moved =
        Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("TransferPayment"), {line, 99902, "6.00", 1}).toInt();
    ASSERT_GT(moved, 0);
    // 4.00 left behind and 6.00 waiting at the other incident still make 10.
    EXPECT_EQ(journal(), expected(Currency(), Currency(10)));
    // 4.00 of what moved pays the service there.
    Server.Exec(QStringLiteral("UPDATE PAYMENT SET AMOUNT = '2.00' WHERE PAYMENTHEADER_ID = ?"), {moved});
    // Has to come after the update, which changes each line of the moved header and would cut this
    // 4.00 to 2.00.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, 99950, "
                               "'4.00', 'N')"),
                {moved});
    // Column 1 rises by the 4.00 to 4.91, and 4.00 left behind plus 2.00 waiting there remain
    // unapplied.
    EXPECT_EQ(journal(), expected(Currency(4), Currency(6)));
}
