// The work queue of the unbilled services report over the demo data: the
// batches call writes the selected fees into the queue, 20 rows a batch or a
// run per provider, drops the queue it replaces, and the rows go with their
// unload or with the session; another office without the right is refused.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ReceivablesReportsServerTestLocal {

const QString Report = QStringLiteral("SERVICE_REPORT");

// Matched by position with the values in Batches: 11 names, 11 values. A name added, removed or
// moved here needs the same change there.
const QStringList BatchNames{"QueueID",         "AsOfDate",  "DateType",   "UpUntilDate", "PriorToDate",
                             "PayorRange",      "ShowBy",    "ProviderID", "ProviderIndividually",
                             "QueuePreviousID", "LocationID"};

// The helpers ask for a queue and its rows through the client, as the report does, but count what
// is stored directly in the server's database. That way a test can tell a dropped queue from one
// that merely is not handed out.
class ReceivablesReportsServer : public TDemoServerTest
{
protected:
    // Fills queue AQueue and returns its number of batches. APrevious names the queue to be
    // replaced, 0 for none. The checks are EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    int Batches(int AQueue, int APrevious = 0, bool AByProvider = false, int ALocation = -1)
    {
        const QDate today = QDate::currentDate();
        const QVariantList values{AQueue, today, 1, today, QDate(1900, 1, 1), 3, "C", -1,
                                  AByProvider ? "Y" : "N", APrevious, ALocation};
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("UnbilledServicesBatches"), BatchNames, values));
        EXPECT_EQ(ds->RecordCount(), 1);
        ds->First();
        return ds->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger();
    }

    // A batch's rows as "client amount".
    QStringList Rows(int AQueue, int ABatch)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("UnbilledServices"),
                                                       {QStringLiteral("QueueID"), QStringLiteral("BatchID")},
                                                       {AQueue, ABatch}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() + u' ' +
                       ds->FieldByName(QStringLiteral("AMOUNT"))->AsString();
        return out;
    }

    // Counts the rows of all batches of a queue. The receivables report stores its invoices in the
    // same table, so its test uses this too.
    int QueueRows(int AQueue)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ?"), {AQueue}).toInt();
    }

    // Another 21 unbilled fees of Brooks, Harlan, by a second provider: one
    // batch more by provider than all together, whatever the demo's count
    // up to its one batch.
    void AddFees()
    {
        // Each pass adds a service and a posted fee that refers to it by the same number, 9000 to
        // 9020. No invoice line is written, which is what leaves the fees unbilled.
        for (int i = 0; i < 21; ++i) {
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, "
                                       "SERVICELOCATION_ID, AMOUNT, CHARGED) VALUES (?, 329, date('now', '-3 days'), "
                                       "222, 1, '10.00', '10.00')"),
                        {9000 + i});
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                       "(?, 141, '10.00', 'Y')"),
                        {9000 + i});
        }
    }
};

} // namespace ReceivablesReportsServerTestLocal

using namespace ReceivablesReportsServerTestLocal;

TEST_F(ReceivablesReportsServer, TheQueueHandsOutTheUnbilledFeesInBatches)
{
    // Works out independently which fees the queue should hold: posted, on no invoice line and
    // with an amount other than zero.
    const int fees = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE F WHERE F.POSTED = 'Y' AND "
                                                  "NOT EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE L.TRANSACTIONFEE_ID = "
                                                  "F.ID) AND F.AMOUNT <> 0"))
                         .toInt();
    ASSERT_GT(fees, 0);
    // A precondition of the next check: more than 20 demo fees would make more than one batch.
    ASSERT_LE(fees, 20) << "the demo fits one batch";
    EXPECT_EQ(Batches(501), 1);
    const QStringList rows = Rows(501, 1);
    EXPECT_TRUE(rows.contains(QStringLiteral("Brooks, Harlan 64.25"))) << rows.join('\n').toStdString();

    AddFees();
    // Batches are rounded up by adding 19 before dividing. With 5 demo fees, for example, 26 rows
    // give 45 / 20 = 2 batches, the second holding 6 rows.
    const int all = fees + 21;
    // The same queue number is filled a second time. The total below must be the new count alone,
    // so the rows of the first filling may not remain beside the new ones.
    ASSERT_EQ(Batches(501), (all + 19) / 20) << "20 rows a batch";
    EXPECT_EQ(Rows(501, 1).size(), 20);
    qsizetype listed = 0;
    for (int batch = 1; batch <= (all + 19) / 20; ++batch)
        listed += Rows(501, batch).size();
    EXPECT_EQ(listed, all);

    // Providers individually: the second provider's fees are batches of their own.
    const int byProvider = Batches(502, 501, true);
    // With 5 demo fees of one other provider, 26 rows together fill 2 batches, but by provider it
    // takes 1 for the 5 and 2 for the 21, which makes 3.
    EXPECT_GT(byProvider, (all + 19) / 20);
    EXPECT_EQ(QueueRows(501), 0) << "the replaced queue is dropped";
    EXPECT_EQ(QueueRows(502), all);
}

TEST_F(ReceivablesReportsServer, TheRowsGoWithTheirUnloadOrTheirSession)
{
    Batches(601);
    // No previous queue is named, so the second queue leaves the first in place and both exist
    // side by side.
    Batches(602);
    ASSERT_GT(QueueRows(601), 0);
    // Unloading is done by opening a query. The result is not read, but the caller owns the data
    // set and has to free it.
    std::unique_ptr<TDataSet> unload(Client->OpenQuery(Report, QStringLiteral("UnbilledServicesUnload"),
                                                       {QStringLiteral("QueueID")}, {601}));
    EXPECT_EQ(QueueRows(601), 0);
    EXPECT_GT(QueueRows(602), 0);

    // Moves the server's clock one minute past the session timeout; a timeout of 30 would give 31
    // * 60 = 1860 seconds.
    Server.AdvanceClock((TKalmoraServer::DefaultSessionTimeout + 1) * 60);
    // The call names queue 0, not 602, so the rows of 602 can go only through the end of the
    // session and not through an unload. The delete frees the data set should the call return one
    // after all.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("UnbilledServicesUnload"),
                                              {QStringLiteral("QueueID")}, {0}));
    EXPECT_EQ(QueueRows(602), 0) << "an ended session leaves no queue behind";
}

TEST_F(ReceivablesReportsServer, AnOfficeWithoutTheRightAndAnUnknownParameterAreRefused)
{
    EXPECT_ANY_THROW(Batches(701, 0, false, 99));
    // A refused call must not have queued anything before it failed.
    EXPECT_EQ(QueueRows(701), 0);
    // The other four names are ones the report knows, so the refusal is down to Colour.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("UnbilledServicesBatches"),
                                              {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"),
                                               QStringLiteral("UpUntilDate"), QStringLiteral("PriorToDate"),
                                               QStringLiteral("Colour")},
                                              {702, QDate::currentDate(), QDate::currentDate(), QDate(1900, 1, 1), 1}));
    EXPECT_EQ(QueueRows(702), 0);
}

// A/R by invoice: what each queued invoice still owes, by age, summed by
// division as money; the queue splits into batches of 20 invoices.
TEST_F(ReceivablesReportsServer, AccountsReceivableQueuesTheOwingInvoicesWithTheirAging)
{
    const auto batches = [this](int AQueue, int APrevious, int ADivision) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("ARBatches"),
            {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"), QStringLiteral("DivisionID"),
             QStringLiteral("QueuePreviousID")},
            {AQueue, QDate::currentDate(), ADivision, APrevious}));
        EXPECT_EQ(ds->RecordCount(), 1);
        ds->First();
        return ds->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger();
    };
    ASSERT_EQ(batches(801, 0, 42), 1);
    std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("AccountsReceivableByInvoice"),
                                                     {QStringLiteral("QueueID"), QStringLiteral("BatchID")}, {801, 1}));
    QStringList seen;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QStringList line{rows->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString()};
        // The line reads invoiced, paid, due, then two of the age columns. Amounts are written
        // without trailing zeros, 95.5 and not 95.50.
        for (const char *field : {"INVOICED_AMOUNT", "PAID_AMOUNT", "TOTAL_DUE", "AMOUNT1", "AMOUNT4"})
            line << rows->FieldByName(QLatin1String(field))->AsCurrency().ToString();
        seen << line.join(u' ');
    }
    // The first invoice is unpaid and its 95.5 stands in AMOUNT4; the second has 80 - 30 = 50
    // left, in AMOUNT1. Comparing whole lists also fixes the order of the rows.
    EXPECT_EQ(seen, QStringList({QStringLiteral("Okafor, Ines 95.5 0 95.5 0 95.5"),
                                 QStringLiteral("Okafor, Ines 80 30 50 50 0")}));
    std::unique_ptr<TDataSet> summary(
        Client->OpenQuery(Report, QStringLiteral("ARDivisionSummary"), {QStringLiteral("QueueID")}, {801}));
    // The queue was asked for one division, so there is one summary row, with 95.5 + 50 = 145.5
    // due.
    ASSERT_EQ(summary->RecordCount(), 1);
    summary->First();
    EXPECT_EQ(summary->FieldByName(QStringLiteral("DIVISION_NAME"))->AsString(), QStringLiteral("South Clinic"));
    EXPECT_EQ(summary->FieldByName(QStringLiteral("TOTAL_DUE"))->AsCurrency().ToString(), QStringLiteral("145.5"));

    // 21 more owing invoices of the division: two batches; the old queue goes.
    for (int i = 0; i < 21; ++i) {
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(?, 5242, 142, '1.00', 'Y')"),
                    {9100 + i});
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                                   "DIVISION_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (?, date('now'), 142, 330, "
                                   "142, 42, '1.00', '1.00', 'Y', 'N')"),
                    {8100 + i});
        // last_insert_rowid() is SQLite's number for the row inserted last on the connection, here
        // the invoice just above. Another insert between the two would tie the line to the wrong
        // row.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES "
                                   "(last_insert_rowid(), ?, '1.00')"),
                    {9100 + i});
    }
    EXPECT_EQ(batches(802, 801, 42), 2);
    EXPECT_EQ(QueueRows(801), 0);
    // The 2 demo invoices and the 21 new ones make 23 rows, hence the 2 batches: 20 and 3.
    EXPECT_EQ(QueueRows(802), 23);
    std::unique_ptr<TDataSet> unload(Client->OpenQuery(Report, QStringLiteral("ARUnload"), {QStringLiteral("QueueID")}, {802}));
    EXPECT_EQ(QueueRows(802), 0);

    // An office without the report's right is refused, and an unknown parameter.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("ARBatches"),
                                              {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"),
                                               QStringLiteral("LocationID")},
                                              {803, QDate::currentDate(), 99}));
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("ARBatches"),
                                              {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"),
                                               QStringLiteral("Colour")},
                                              {804, QDate::currentDate(), 1}));
    // Counts cannot be negative, so a sum of 0 shows that both refused calls left nothing.
    EXPECT_EQ(QueueRows(803) + QueueRows(804), 0);
}

// On a day before Okafor's cheque (40 days ago) her first invoice still owed
// everything: a later payment was not received yet on the report's day.
TEST_F(ReceivablesReportsServer, AccountsReceivableAsOfAnEarlierDayLeavesOutLaterPayments)
{
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(
        Report, QStringLiteral("ARBatches"),
        {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"), QStringLiteral("DivisionID")},
        {811, QDate::currentDate().addDays(-42), 42}));
    ASSERT_EQ(ds->RecordCount(), 1);
    std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("AccountsReceivableByInvoice"),
                                                     {QStringLiteral("QueueID"), QStringLiteral("BatchID")}, {811, 1}));
    QStringList seen;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QStringList line;
        for (const char *field : {"INVOICED_AMOUNT", "PAID_AMOUNT", "TOTAL_DUE"})
            line << rows->FieldByName(QLatin1String(field))->AsCurrency().ToString();
        seen << line.join(u' ');
    }
    // 42 days back lies before the payment of 40 days ago, so the second invoice shows 80 due
    // instead of the 50 it shows today.
    EXPECT_EQ(seen, QStringList({QStringLiteral("95.5 0 95.5"), QStringLiteral("80 0 80")}));
}
