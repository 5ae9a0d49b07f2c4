// The receivables options that change what the reports print, run on the
// server with each option off and on: the A/R's summary, histories and
// grouped clients, batches fetched as they were counted, taxes shown apart in
// the unbilled services and the payment application, the unpaid services by
// their rejection history, and invoice-based account statements.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ReceivablesOptionsServerTestLocal {

// A division of its own, so no other demo row counts: Ada Quill owes her own
// invoices 99901 ($10.00) and 99904 ($7.00) and, through Quill Mutual,
// 99902 ($20.00, $5.00 of it paid by cheque); Ben Quill owes through Quill
// Mutual 99903 ($30.00, two services of $12.00 and $18.00). All are dated
// five days ago.
class ReceivablesOptions : public TDemoServerTest
{
protected:
    // Passed as DivisionID by the helpers below, while the inserts in SetUp spell the same 99901
    // out in their SQL text. The two have to change together, or the reports run over a division
    // that holds none of these invoices.
    static constexpr int Division = 99901;

    // Builds the data from the outside in: the division, the people and the payor, their
    // incidents, then for each invoice its services, charge lines and invoice lines, and last the
    // cheque. A row is written after the rows whose IDs it names, so a new insert belongs below
    // the ones it refers to.
    void SetUp() override
    {
        // The base fixture goes first, since the inserts run through its Server and lean on demo
        // rows that are not written here, such as fee 7 and the payment method with the code
        // CHEQUE.
        TDemoServerTest::SetUp();
        for (const QString &sql : {
                 // The payor takes two rows under one ID: CONTACT 990111 carries the name Quill
                 // Mutual that the reports print, and PAYOR 990111 makes that contact a payor. The
                 // clients are CONTACT rows alone.
                 QStringLiteral("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (99901, 'OPTS', 'Options "
                                "Clinic', 'N')"),
                 QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DELETED) VALUES (990101, "
                                "'PT', 'Quill', 'Ada', 'N'), (990102, 'PT', 'Quill', 'Ben', 'N')"),
                 QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, DELETED) VALUES "
                                "(990111, 'PA', 'Quill Mutual', 'Quill Mutual', 'N')"),
                 QStringLiteral("INSERT INTO PAYOR (ID) VALUES (990111)"),
                 QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID) VALUES (99901, 990101, "
                                "'Knee', 99901), (99902, 990102, 'Back', 99901)"),
             })
            Server.Exec(sql);
        // Party decides who owes. Where it equals Client the invoice is the client's own and
        // prints with the payor name Client; where it is 990111 the same client's services are
        // owed by Quill Mutual.
        const struct
        {
            int Invoice, Client, Incident, Party;
            // Each pair is a service ID and its amount as text. The ID is used again for the
            // charge line, so the cheque and the remittances further down can name a service's
            // charge line by the same number, for example 99902 for the $20.00 one.
            QList<std::pair<int, const char *>> Services;
        } invoices[] = {{99901, 990101, 99901, 990101, {{99901, "10.00"}}},
                        {99902, 990101, 99901, 990111, {{99902, "20.00"}}},
                        {99903, 990102, 99902, 990111, {{99903, "12.00"}, {99905, "18.00"}}},
                        {99904, 990101, 99901, 990101, {{99904, "7.00"}}}};
        for (const auto &v : invoices) {
            // The invoice number is given, but the row's own ID is left to the database. The
            // services below are dated six days ago, one day before the invoice that bills them.
            Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                                       "DIVISION_ID, POSTED, DELETED) VALUES (?, date('now', '-5 days'), ?, ?, ?, 99901, "
                                       "'Y', 'N')"),
                        {v.Invoice, v.Client, v.Incident, v.Party});
            // Has to be read right after the INVOICE insert. The inserts in the loop below make
            // rows of their own, and after the first of them last_insert_rowid() would no longer
            // be the invoice's ID.
            const int invoice = Server.Scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
            for (const auto &[service, amount] : v.Services) {
                // The expected rows show fee 7 as the code 97110, while the word Exercise after it
                // is the description written here.
                Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                           "DESCRIPTION, AMOUNT, CHARGED) VALUES (?, ?, date('now', '-6 days'), 7, "
                                           "'Exercise', ?, ?)"),
                            {service, v.Incident, QLatin1String(amount), QLatin1String(amount)});
                Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) "
                                           "VALUES (?, ?, ?, ?, 'Y')"),
                            {service, service, v.Party, QLatin1String(amount)});
                // This line is what makes a service billed: it ties the charge line to the
                // invoice. TaxedService below leaves it out for its own service, which therefore
                // stays unbilled.
                Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                                           "SERVICE_DATE, AMOUNT) VALUES (?, ?, ?, date('now', '-6 days'), ?)"),
                            {invoice, service, service, QLatin1String(amount)});
            }
        }
        // The payment method is looked up by its code, so the test doesn't depend on its ID. Its
        // name and the description written here come back together in the history row as Payment -
        // Cheque (Cheque 118).
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES (99901, "
                                   "990101, 99901, 990111, date('now', '-2 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD "
                                   "WHERE CODE = 'CHEQUE'), '5.00', 'Cheque 118', 'N', 'N', 'Y')"));
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                                   "VALUES (99901, 99902, '5.00', date('now', '-2 days'), 'N')"));
    }

    // The first batch of the division's A/R under the options, each row as
    // "flag client/payor #invoice invoiced paid due description".
    QStringList Receivables(int AQueue, QStringList ANames, QVariantList AValues)
    {
        // Names and values are matched by position, so whatever is appended to one list has to be
        // appended to the other in the same order. The caller's options stay in front.
        ANames << QStringLiteral("QueueID") << QStringLiteral("AsOfDate") << QStringLiteral("DivisionID");
        AValues << AQueue << QDate::currentDate() << Division;
        // This call must come before the fetch, because it fills the queue that the fetch reads.
        // The report options go in here and are not sent again with the fetch, so the kind of rows
        // is settled when the queue is made.
        std::unique_ptr<TDataSet> batches(Client->OpenQuery(Report, QStringLiteral("ARBatches"), ANames, AValues));
        // An EXPECT and not an ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(batches->RecordCount(), 1);
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("AccountsReceivableByInvoice"),
                                                         {QStringLiteral("QueueID"), QStringLiteral("BatchID")},
                                                         {AQueue, 1}));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const auto text = [&](const char *AName) { return rows->FieldByName(QLatin1String(AName))->AsString(); };
            // Going through currency drops trailing zeros, so an amount stored as 10.00 is
            // compared as 10.
            const auto money = [&](const char *AName) {
                return rows->FieldByName(QLatin1String(AName))->AsCurrency().ToString();
            };
            // PAYMENT_FLAG leads the row and tells its kind: 0 for an invoice, 1 for a payment, 2
            // for a billed service, 4 for a sum. Rows without an invoice number keep a bare #, and
            // trimmed() removes the blank that an empty description leaves at the end.
            out << QStringList{text("PAYMENT_FLAG"), text("CLIENT_NAME") + u'/' + text("PAYOR_NAME"),
                               QStringLiteral("#") + text("INVOICE_NUMBER"), money("INVOICED_AMOUNT"), money("PAID_AMOUNT"),
                               money("TOTAL_DUE"), text("PAYMENT_DESCRIPTION")}
                       .join(u' ')
                       .trimmed();
        }
        return out;
    }

    // Works on a queue that Receivables has already filled under the same ID. The queue holds one
    // division, so the summary is expected to be a single row.
    QString DivisionDue(int AQueue)
    {
        std::unique_ptr<TDataSet> summary(
            Client->OpenQuery(Report, QStringLiteral("ARDivisionSummary"), {QStringLiteral("QueueID")}, {AQueue}));
        EXPECT_EQ(summary->RecordCount(), 1);
        summary->First();
        return summary->FieldByName(QStringLiteral("TOTAL_DUE"))->AsCurrency().ToString();
    }
};

} // namespace ReceivablesOptionsServerTestLocal

using namespace ReceivablesOptionsServerTestLocal;

// Each invoice, with the services it billed and the payments on it under it
// when asked; or only each party's sum, per client and payer, or by payor
// with the payor's clients together. The rows under an invoice owe nothing
// and a summary's division totals are its invoices'.
TEST_F(ReceivablesOptions, TheARListsInvoicesTheirHistoriesOrEachPartysSum)
{
    const QString ada = QStringLiteral("0 Quill, Ada/Client #99901 10 0 10");
    const QString adaLater = QStringLiteral("0 Quill, Ada/Client #99904 7 0 7");
    const QString adaPayor = QStringLiteral("0 Quill, Ada/Quill Mutual #99902 20 5 15");
    const QString ben = QStringLiteral("0 Quill, Ben/Quill Mutual #99903 30 0 30");
    // A payment row carries its money in the paid column alone, with 0 invoiced and 0 due. The
    // $5.00 is already taken off in the invoice row above it, so a due amount here would count it
    // twice.
    const QString cheque = QStringLiteral("1 Quill, Ada/Quill Mutual # 0 5 0 Payment - Cheque (Cheque 118)");
    // A billed service shows its amount as invoiced and nothing as paid or due, for the same
    // reason: the invoice row above already holds the debt.
    const auto billed = [](const char *AClient, const char *APayor, const char *AAmount) {
        return QStringLiteral("2 Quill, %1/%2 # %3 0 0 97110 Exercise").arg(QLatin1String(AClient), QLatin1String(APayor),
                                                                              QLatin1String(AAmount));
    };
    // Rows is compared in the order printed. By default Ada's invoices come before Ben's; with
    // ReportType 3 those of Quill Mutual come before the clients' own. The sums follow from the
    // invoices: Ada's own are 10 + 7 = 17, and with the payor's clients together Quill Mutual has
    // 20 + 30 = 50 invoiced, 5 paid and 45 due, in a row whose client name is empty.
    const struct
    {
        const char *Case;
        QStringList Names;
        QVariantList Values;
        QStringList Rows;
    } cases[] = {
        {"each invoice", {}, {}, {ada, adaLater, adaPayor, ben}},
        {"with the payments", {"ShowPaymentHistory"}, {"Y"}, {ada, adaLater, adaPayor, cheque, ben}},
        {"with the services",
         {"ShowInvoiceHistory"},
         {"Y"},
         {ada, billed("Ada", "Client", "10"), adaLater, billed("Ada", "Client", "7"), adaPayor,
          billed("Ada", "Quill Mutual", "20"), ben, billed("Ben", "Quill Mutual", "12"), billed("Ben", "Quill Mutual", "18")}},
        {"summed per client and payer",
         {"ShowSummaryOnly"},
         {"Y"},
         {"4 Quill, Ada/Client # 17 0 17", "4 Quill, Ada/Quill Mutual # 20 5 15", "4 Quill, Ben/Quill Mutual # 30 0 30"}},
        {"summed by payor",
         {"ShowSummaryOnly", "ReportType"},
         {"Y", 3},
         {"4 Quill, Ada/Quill Mutual # 20 5 15", "4 Quill, Ben/Quill Mutual # 30 0 30", "4 Quill, Ada/Client # 17 0 17"}},
        {"summed by payor, the clients together",
         {"ShowSummaryOnly", "ReportType", "GroupClients"},
         {"Y", 3, "Y"},
         {"4 /Quill Mutual # 50 5 45", "4 /Client # 17 0 17"}},
        // Group clients belongs to the summary by payor: alone it groups nothing.
        {"grouped without a summary", {"ReportType", "GroupClients"}, {3, "Y"}, {adaPayor, ben, ada, adaLater}},
    };
    // Each case fills a queue of its own, from 9901 up, so no case can read rows left by the one
    // before.
    int queue = 9900;
    for (const auto &c : cases) {
        ++queue;
        EXPECT_EQ(Receivables(queue, c.Names, c.Values).join(u'\n'), c.Rows.join(u'\n')) << c.Case;
        // The total is the same in every case, which catches history rows or sums being added on
        // top of the invoices they belong to.
        EXPECT_EQ(DivisionDue(queue), QStringLiteral("62")) << c.Case;
    }
}

// A batch is fetched as it was counted: when another run replaced the queue's
// rows since, a fetch with the old count is refused rather than mixing two
// runs; so is an unbilled batch asked for in another order than queued.
TEST_F(ReceivablesOptions, ABatchIsFetchedOnlyAsItWasCounted)
{
    // Run for its effect alone: it leaves four invoices in queue 9911, which make one batch.
    Receivables(9911, {}, {});
    // ATotal is the number of batches the caller believes the queue has. The helper returns the
    // row count of the batch; a refusal comes out as an exception from OpenQuery, which the tests
    // below expect.
    const auto fetch = [&](const char *AFunc, int AQueue, int ABatch, int ATotal, QStringList ANames = {},
                           QVariantList AValues = {}) {
        ANames << QStringLiteral("QueueID") << QStringLiteral("BatchID") << QStringLiteral("TotalBatches");
        AValues << AQueue << ABatch << ATotal;
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QLatin1String(AFunc), ANames, AValues));
        return rows->RecordCount();
    };
    // The matching count goes first and succeeds, so the two refusals after it can be put down to
    // the one number each of them changes.
    EXPECT_EQ(fetch("AccountsReceivableByInvoice", 9911, 1, 1), 4);
    EXPECT_ANY_THROW(fetch("AccountsReceivableByInvoice", 9911, 1, 2)) << "counted two batches, the queue holds one";
    EXPECT_ANY_THROW(fetch("AccountsReceivableByInvoice", 9911, 2, 1)) << "a batch beyond the count";

    const QDate today = QDate::currentDate();
    // No division is given, so this queue is filled from all the unbilled services up to today,
    // the demo's among them. ShowBy C is the order that the fetches below must repeat.
    std::unique_ptr<TDataSet> batches(Client->OpenQuery(
        Report, QStringLiteral("UnbilledServicesBatches"),
        {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"), QStringLiteral("UpUntilDate"),
         QStringLiteral("PriorToDate"), QStringLiteral("ShowBy")},
        {9912, today, today, QDate(1900, 1, 1), QStringLiteral("C")}));
    batches->First();
    const int total = batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger();
    // Stops the test here if nothing is unbilled, since batch 1 would then not exist and the
    // refusals below would prove nothing.
    ASSERT_GT(total, 0);
    EXPECT_GT(fetch("UnbilledServices", 9912, 1, total, {QStringLiteral("ShowBy")}, {QStringLiteral("C")}), 0);
    EXPECT_ANY_THROW(fetch("UnbilledServices", 9912, 1, total + 1, {QStringLiteral("ShowBy")}, {QStringLiteral("C")}));
    EXPECT_ANY_THROW(fetch("UnbilledServices", 9912, 1, total, {QStringLiteral("ShowBy")}, {QStringLiteral("P")}))
        << "queued by client, asked for by payor";
}

namespace ReceivablesOptionsServerTestLocal {

// Ada's service of $100.00 with $6.25 tax, charged to herself: unbilled; then
// invoiced and $85.00 applied to it.
class TaxedService : public ReceivablesOptions
{
protected:
    // Runs on top of the parent's data, because the service hangs on its incident 99901 and its
    // client 990101. All of the parent's services are invoiced, so this one is the division's sole
    // unbilled service.
    void SetUp() override
    {
        ReceivablesOptions::SetUp();
        // The tax stands beside the charge and is not part of it: 100.00 charged and 6.25 tax make
        // the 106.25 that the tests expect. Provider 221 is set so that the providers' answer has
        // someone to name.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                   "PROVIDER_ID, AMOUNT, CHARGED, TAX) VALUES (99911, 99901, date('now', '-3 days'), 7, "
                                   "'Exercise', 221, '100.00', '100.00', '6.25')"));
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(99911, 99911, 990101, '100.00', 'Y')"));
    }

    // Fills the queue and reads its first batch back as code and amount, for example 97110 100,
    // TAX 6.25. SplitTaxes is sent with the batches call alone, so the tax rows are decided when
    // the queue is filled.
    QString Unbilled(int AQueue, const char *ASplit)
    {
        const QDate today = QDate::currentDate();
        std::unique_ptr<TDataSet> batches(Client->OpenQuery(
            Report, QStringLiteral("UnbilledServicesBatches"),
            {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"), QStringLiteral("UpUntilDate"),
             QStringLiteral("PriorToDate"), QStringLiteral("DivisionID"), QStringLiteral("SplitTaxes")},
            {AQueue, today, today, QDate(1900, 1, 1), Division, QLatin1String(ASplit)}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("UnbilledServices"),
                                                         {QStringLiteral("QueueID"), QStringLiteral("BatchID")},
                                                         {AQueue, 1}));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldByName(QStringLiteral("FEE_CODE"))->AsString() + u' ' +
                       rows->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString();
        return out.join(QStringLiteral(", "));
    }
};

} // namespace ReceivablesOptionsServerTestLocal

// Unbilled, a fee costs what it is charged with its tax; shown apart, the tax
// is a row of its own after it, and the total stays.
TEST_F(TaxedService, UnbilledTaxesAreShownApartOnlyWhenAsked)
{
    EXPECT_EQ(Unbilled(9921, "N"), QStringLiteral("97110 106.25"));
    EXPECT_EQ(Unbilled(9922, "Y"), QStringLiteral("97110 100, TAX 6.25"));
}

// Applied to a taxed service, $85.00 of the $106.25 it costs went $5.00 to
// the tax: shown apart, that part is a row of its own, in the details and in
// the summaries by service and fee type; the total applied stays.
TEST_F(TaxedService, PaymentApplicationShowsTheTaxPartOfEachAmountApart)
{
    // The client pays this one herself. The parent's cheque for the same client is also inside the
    // date range asked for below, but it was paid by Quill Mutual, and no expected result contains
    // its $5.00: PayorRange 1 leaves it out.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES (99911, 990101, "
                               "99901, 990101, date('now', '-1 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = "
                               "'CASH'), '85.00', 'Cash', 'N', 'N', 'Y')"));
    // The tax is 6.25 of 106.25, one seventeenth of the cost, so of the 85.00 applied here 85 / 17
    // = 5.00 falls to the tax and 80.00 to the fee.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                               "VALUES (99911, 99911, '85.00', date('now', '-1 days'), 'N')"));
    const QDate today = QDate::currentDate();
    // AName is the column that labels a row, which differs between the functions: the details have
    // a fee code, the summaries a description.
    const auto rows = [&](const char *AFunc, const char *ASplit, const char *AName) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QLatin1String(AFunc),
                                                       {QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                                        QStringLiteral("ClientID"), QStringLiteral("PayorRange"),
                                                        QStringLiteral("SplitTaxes")},
                                                       {today.addDays(-3), today, 990101, 1, QLatin1String(ASplit)}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QLatin1String(AName))->AsString() + u' ' +
                       ds->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString();
        // Sorting makes the comparison independent of the order in which the server lists the fee
        // and its tax.
        out.sort();
        return out.join(QStringLiteral(", "));
    };
    EXPECT_EQ(rows("PaymentApplication", "N", "FEE_CODE"), QStringLiteral("97110 85"));
    EXPECT_EQ(rows("PaymentApplication", "Y", "FEE_CODE"), QStringLiteral("97110 80, TAX 5"));
    EXPECT_EQ(rows("PaymentApplicationSummaryByServices", "N", "FEE_DESCRIPTION"), QStringLiteral("Exercise 85"));
    EXPECT_EQ(rows("PaymentApplicationSummaryByServices", "Y", "FEE_DESCRIPTION"), QStringLiteral("Exercise 80, Tax 5"));
    // The name of the fee type is read from the demo data and not written down here. The expected
    // text puts it before Tax 5, which matches the sorted rows as long as the name sorts before
    // Tax.
    const QString feeType = Server.Scalar(QStringLiteral("SELECT T.DESCRIPTION FROM FEE F JOIN FEE_TYPE T ON T.ID = "
                                                         "F.FEE_TYPEID WHERE F.ID = 7"))
                                .toString();
    EXPECT_EQ(rows("PaymentApplicationSummaryByFeeTypes", "Y", "FEETYPE_DESCRIPTION"),
              QStringList({feeType + QStringLiteral(" 80"), QStringLiteral("Tax 5")}).join(QStringLiteral(", ")));
    std::unique_ptr<TDataSet> providers(
        Client->OpenQuery(Report, QStringLiteral("PaymentApplicationProviders"),
                          {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ClientID"),
                           QStringLiteral("PayorRange"), QStringLiteral("SplitTaxes")},
                          {today.addDays(-3), today, 990101, 1, "Y"}));
    EXPECT_EQ(providers->RecordCount(), 1) << "the tax is the same provider's";
}

// Ben's two lines for Quill Mutual were denied: the $12.00 one by a
// remittance of 20 days ago (CO50) that a later one of 10 days ago paid
// $2.00 on; the $18.00 one twice, 30 days ago (CO16) and 15 days ago (CO97).
// Ada's lines were never denied.
TEST_F(ReceivablesOptions, UnpaidServicesAreChosenByTheirRejectionHistory)
{
    // The groups carry the dates of the remittances, and the rows inserted next point at them.
    // Groups 99901 and 99902 belong to the $12.00 line, 99903 and 99904 to the $18.00 line.
    Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENT_DATE, AMOUNT) VALUES (99901, 99901, "
                               "date('now', '-20 days'), '0'), (99902, 99901, date('now', '-10 days'), '2.00'), (99903, "
                               "99901, date('now', '-30 days'), '0'), (99904, 99901, date('now', '-15 days'), '0')"));
    // A denied line has claim status 4 and amount 0; the later answer on the $12.00 line has
    // status 1 and 2.00 paid. Nothing is written to PAYMENT, so that line's own amounts stay as
    // they were.
    Server.Exec(QStringLiteral("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, TRANSACTIONFEE_ID, CLAIM_STATUS, AMOUNT, "
                               "BILLED_AMOUNT, LINE_NO) VALUES (99901, 99901, 99901, 99903, '4', '0', '12.00', 1), (99902, "
                               "99901, 99902, 99903, '1', '2.00', '12.00', 2), (99903, 99901, 99903, 99905, '4', '0', "
                               "'18.00', 3), (99904, 99901, 99904, 99905, '4', '0', '18.00', 4)"));
    // REASON_CODE holds the bare number, while the letters CO appear just in the ERA_LINE text.
    // The report is expected to print both joined, as in CO50.
    Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_ADJUSTMENT (ID, REMITTANCE_ID, AMOUNT, ERA_LINE, REASON_CODE, "
                               "LINE_NO) VALUES (99901, 99901, '12.00', 'CAS*CO*50*12~', '50', 1), (99902, 99903, '18.00', "
                               "'CAS*CO*16*18~', '16', 1), (99903, 99904, '18.00', 'CAS*CO*97*18~', '97', 1)"));
    const QDate today = QDate::currentDate();
    // A line without rejection codes would end in a blank, which trimmed() removes, so it reads 10
    // and not 10 followed by a space.
    const auto lines = [&](int AType, const char *ACode) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("UnpaidServices"),
            {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DivisionID"),
             QStringLiteral("RejectionTypeID"), QStringLiteral("RejectionCode")},
            {QDateTime(QDate(1900, 1, 1), QTime()), QDateTime(today, QTime()), Division, AType, QLatin1String(ACode)}));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next())
            out << (rows->FieldByName(QStringLiteral("TOTAL_AMOUNT"))->AsCurrency().ToString() + u' ' +
                    rows->FieldByName(QStringLiteral("REJECTION_CODES"))->AsString())
                       .trimmed();
        return out.join(QStringLiteral(", "));
    };
    // The comma separates lines as well as the codes within a line, so 12 CO50, 18 CO97, CO16 is
    // two lines, the second with its newest code first. Type 2 finds a code in either case and
    // with or without its letters. Type 3 prints just the newest code of each line, and type 4
    // keeps the $18.00 line, denied twice with no payment since.
    const struct
    {
        int Type;
        const char *Code, *Lines;
    } cases[] = {
        {-1, "", "10, 7, 20, 12, 18"},
        {1, "", "12 CO50, 18 CO97, CO16"},
        {2, "co50", "12 CO50"},
        {2, "97", "18 CO97, CO16"},
        {2, "CO45", ""},
        {3, "", "12 CO50, 18 CO97"},
        {4, "", "18 CO97, CO16"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines(c.Type, c.Code), QLatin1String(c.Lines)) << c.Type << " " << c.Code;
    EXPECT_ANY_THROW(lines(5, "")) << "no held fees are kept";
}

// An invoice-based statement lists Emily Dawson's invoice 4401 (her first
// two services, $155.00) in place of the services, leaves out the service no
// invoice holds, and keeps the payment on the invoice's services.
TEST_F(ReceivablesOptions, AnInvoiceBasedStatementListsTheInvoicesInPlaceOfTheServices)
{
    // BeginQueue returns the ID of a client queue, which the statements take as ClientQueueID.
    // Both statement types below read the same queue, so it has to outlast the first run.
    const int queue =
        Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {QStringLiteral("104")}).toInt();
    const auto rows = [&](int AType) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("AccountStatements"),
            {QStringLiteral("StatementType"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
             QStringLiteral("IncidentID"), QStringLiteral("ClientQueueID"), QStringLiteral("LocationType")},
            {AType, QDate(2026, 10, 1), QDate(2026, 11, 30), -1, queue, QStringLiteral("B")}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString().section(u'\n', 0, 0) + u' ' +
                       ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date().toString(Qt::ISODate) +
                       u' ' + ds->FieldByName(QStringLiteral("TOTAL_AMOUNT"))->AsCurrency().ToString() +
                       (ds->FieldByName(QStringLiteral("INVOICEHEADER_ID"))->IsNull() ? QString() : QStringLiteral(" I"));
        return out.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(rows(1), "PT evaluation, low complexity 2026-10-19 110, Therapeutic exercise 2026-10-26 45, "
                       "Manual therapy 2026-11-02 48, Payment - Cash 2026-10-19 -110");
    // The 110 and 45 of the first run are now one row of 155, and the 48 of the uninvoiced service
    // is gone. The payment row is unchanged and carries no invoice mark.
    EXPECT_EQ(rows(2), "Invoice #4401 2026-10-26 155 I, Payment - Cash 2026-10-19 -110");
}
