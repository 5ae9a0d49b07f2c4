// The work queue of the unbilled services report over the demo data: the
// batches call writes the selected fees into the queue, 20 rows a batch or a
// run per provider, drops the queue it replaces, and the rows go with their
// unload or with the session; another office without the right is refused.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ReceivablesReportsServerTestLocal {

// Matched by position with the values in Batches: a name added here needs its value at the same
// place there.
const QStringList BatchNames{"QueueID",         "AsOfDate",  "DateType",   "UpUntilDate", "PriorToDate",
                             "PayorRange",      "ShowBy",    "ProviderID", "ProviderIndividually",
                             "QueuePreviousID", "LocationID"};

// The tests use the helpers in a fixed order: Batches fills a queue and returns how many batches
// it has, Rows reads one of them through the client, and QueueRows looks past the client at the
// queue table itself to see what is stored or has been removed.
class ReceivablesReportsServer : public TDemoServerTest
{
protected:
    // Besides returning the count, each call writes a queue. APrevious names a queue to drop in
    // the same call, with 0 for none, and the default location -1 puts no limit on the office.
    int Batches(int AQueue, int APrevious = 0, bool AByProvider = false, int ALocation = -1)
    {
        const QDate today = QDate::currentDate();
        // The values follow BatchNames one by one. UpUntilDate is today and PriorToDate lies in
        // 1900, so the dates leave out nothing that the demo has up to now.
        const QVariantList values{AQueue, today, 1, today, QDate(1900, 1, 1), 3, "C", -1,
                                  AByProvider ? "Y" : "N", APrevious, ALocation};
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("UnbilledServicesBatches"), BatchNames, values));
        // Not fatal, because the function returns a value and an ASSERT can't be used in it.
        EXPECT_EQ(ds->RecordCount(), 1);
        ds->First();
        return ds->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger();
    }

    // A batch's rows as "client amount".
    QStringList Rows(int AQueue, int ABatch)
    {
        // No batch count is sent with the fetch here; the check of that count is exercised with
        // the receivables options.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("UnbilledServices"),
                                                       {QStringLiteral("QueueID"), QStringLiteral("BatchID")},
                                                       {AQueue, ABatch}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() + u' ' +
                       ds->FieldByName(QStringLiteral("AMOUNT"))->AsString();
        return out;
    }

    // Counts by queue ID alone, across all sessions. Two sessions that use the same ID are
    // therefore added together, which the test of equal IDs makes use of.
    int QueueRows(int AQueue)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ?"), {AQueue}).toInt();
    }

    // Another 21 unbilled fees of Brooks, Harlan, by a second provider: one
    // batch more by provider than all together, whatever the demo's count
    // up to its one batch.
    void AddFees()
    {
        // 21 is one more than a batch holds, so the second provider fills two batches alone. With
        // 5 demo fees of one other provider, for example, 26 rows together need 2 batches, while 5
        // and 21 apart need 1 + 2 = 3.
        for (int i = 0; i < 21; ++i) {
            // No BATCH_ID is set, so these services count as posted in the same way as those that
            // the count in the first test accepts with BATCH_ID IS NULL.
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, "
                                       "SERVICELOCATION_ID, AMOUNT, CHARGED) VALUES (?, 329, date('now', '-3 days'), "
                                       "222, 1, '10.00', '10.00')"),
                        {9000 + i});
            // The party is the client, so these are his own shares. No invoice line is written,
            // which leaves them unbilled.
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                       "(?, 141, '10.00', 'Y')"),
                        {9000 + i});
        }
    }
};

} // namespace ReceivablesReportsServerTestLocal

using namespace ReceivablesReportsServerTestLocal;

// The expected numbers come from an SQL count made apart from the report, so the test holds for
// any demo data with at least one such fee. The queue is checked against it before and after 21
// more fees, and then once more split by provider.
TEST_F(ReceivablesReportsServer, TheQueueHandsOutTheUnbilledFeesInBatches)
{
    // The live charge lines of posted services no invoice holds.
    const int fees = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON "
                                                  "T.ID = F.TRANSACTION_ID WHERE COALESCE(F.DELETED, 'N') <> 'Y' AND "
                                                  "(T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL) AND NOT EXISTS (SELECT 1 "
                                                  "FROM INVOICE_LINE L WHERE L.TRANSACTIONFEE_ID = F.ID) AND F.AMOUNT <> 0 "
                                                  "AND T.SERVICE_DATE <= date('now')"))
                         .toInt();
    // With no fees at all the comparison below would be 0 batches against (0 + 19) / 20 = 0 and
    // would pass without testing anything.
    ASSERT_GT(fees, 0);
    // Adding 19 before the whole-number division rounds up: 20 fees give 39 / 20 = 1 batch, 21
    // give 40 / 20 = 2.
    EXPECT_EQ(Batches(501), (fees + 19) / 20);
    const QStringList rows = Rows(501, 1);
    EXPECT_TRUE(rows.contains(QStringLiteral("Brooks, Harlan 64.25"))) << rows.join('\n').toStdString();

    AddFees();
    // All 21 pass the conditions of the count above: not deleted, posted, on no invoice, not zero
    // and dated before today. The count can therefore be carried forward without asking again.
    const int all = fees + 21;
    // Queue 501 is filled a second time under its own ID. The sum over its batches below equals
    // the fees once, so the second run takes the place of the first and doesn't add to it.
    ASSERT_EQ(Batches(501), (all + 19) / 20) << "20 rows a batch";
    // At least 22 fees are queued by now, so the first batch must be full.
    EXPECT_EQ(Rows(501, 1).size(), 20);
    qsizetype listed = 0;
    // Reads all batches up to the expected count. A fee lost or repeated at the border between two
    // batches would change the sum.
    for (int batch = 1; batch <= (all + 19) / 20; ++batch)
        listed += Rows(501, batch).size();
    EXPECT_EQ(listed, all);

    // Providers individually: the second provider's fees are batches of their own.
    const int byProvider = Batches(502, 501, true);
    // Strictly more batches than before: a batch that starts anew with each provider can't fill up
    // with the next one's fees.
    EXPECT_GT(byProvider, (all + 19) / 20);
    EXPECT_EQ(QueueRows(501), 0) << "the replaced queue is dropped";
    // Grouping by provider changes how the fees are cut into batches, not which fees are queued.
    EXPECT_EQ(QueueRows(502), all);
}

// Two queues tell the two ways out apart: 601 is unloaded by name, and 602 is left to go with the
// session.
TEST_F(ReceivablesReportsServer, TheRowsGoWithTheirUnloadOrTheirSession)
{
    Batches(601);
    Batches(602);
    // Makes sure there is something to remove, as an empty queue would make the check after the
    // unload pass by itself.
    ASSERT_GT(QueueRows(601), 0);
    std::unique_ptr<TDataSet> unload(Client->OpenQuery(Report, QStringLiteral("UnbilledServicesUnload"),
                                                       {QStringLiteral("QueueID")}, {601}));
    EXPECT_EQ(QueueRows(601), 0);
    // An unload drops the queue it names and leaves the session's other one alone.
    EXPECT_GT(QueueRows(602), 0);

    // Moves the server's clock past the default session timeout, so the session has run out when
    // the next call arrives and the test needn't wait.
    Server.AdvanceClock((TKalmoraServer::DefaultSessionTimeout + 1) * 60);
    // The call names queue 0, not 602, so it is the end of the session that removes the rows and
    // not this unload. The delete takes care of the result in case the call does return one.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("UnbilledServicesUnload"),
                                              {QStringLiteral("QueueID")}, {0}));
    EXPECT_EQ(QueueRows(602), 0) << "an ended session leaves no queue behind";
}

// Queue IDs are the client's own counters: another session naming the same
// ID, as the queue it fills or the one it replaces, leaves this run's rows.
TEST_F(ReceivablesReportsServer, AnotherSessionsQueueOfTheSameIDLeavesThisRunsRows)
{
    const int batches = Batches(651);
    ASSERT_GT(batches, 0);
    // The size of one run. The second session queues the same unchanged data, so its run under the
    // same ID must add exactly as many rows.
    const int mine = QueueRows(651);
    // The first client is moved aside and not destroyed, so its session lives on while Client is
    // signed in anew. The helpers work through Client, which makes them act for whichever session
    // it holds.
    std::unique_ptr<TKalmoraAppTransportClient> first = std::move(Client);
    // The same user signs in again, so what keeps the rows apart has to be the session and not the
    // user. The macro stops the test if the sign-in helper fails fatally.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    Batches(651);
    EXPECT_EQ(QueueRows(651), 2 * mine) << "each session's run of its own";
    // Names 651 as the queue to replace. Both sessions have rows under that ID, and just those of
    // the caller may go.
    Batches(652, 651);
    EXPECT_EQ(QueueRows(651), mine) << "the other session dropped only its own rows";
    // Puts the first session back so that the last check asks as the queue's first owner, whose
    // batch must still be readable.
    Client = std::move(first);
    EXPECT_FALSE(Rows(651, 1).isEmpty());
}

TEST_F(ReceivablesReportsServer, AnOfficeWithoutTheRightAndAnUnknownParameterAreRefused)
{
    // Office 99 is one the user has no right to. The exception comes out of OpenQuery inside the
    // helper, before any batch count is read.
    EXPECT_ANY_THROW(Batches(701, 0, false, 99));
    // The refusal has to come before the queue is written, or rows would be left that no batch
    // count was ever given for.
    EXPECT_EQ(QueueRows(701), 0);
    // A parameter the report doesn't know is an error and is not skipped, so a misspelt option
    // can't quietly print an unfiltered report. The other four names are valid, which leaves
    // Colour as the one reason for the refusal.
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
    // The same shape as Batches, but for the receivables: it fills a queue for one division, drops
    // APrevious if one is given, and returns the number of batches.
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
    // Division 42 owes on two invoices in the demo data, well inside one batch. The rest of the
    // test reads batch 1, so it stops here if that is not so.
    ASSERT_EQ(batches(801, 0, 42), 1);
    std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("AccountsReceivableByInvoice"),
                                                     {QStringLiteral("QueueID"), QStringLiteral("BatchID")}, {801, 1}));
    QStringList seen;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QStringList line{rows->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString()};
        // AMOUNT1 and AMOUNT4 are two of the age columns. They show that what is still owed, not
        // what was invoiced, is put under its age.
        for (const char *field : {"INVOICED_AMOUNT", "PAID_AMOUNT", "TOTAL_DUE", "AMOUNT1", "AMOUNT4"})
            line << rows->FieldByName(QLatin1String(field))->AsCurrency().ToString();
        seen << line.join(u' ');
    }
    // The older invoice has all of its 95.5 in the fourth column. The other was invoiced at 80
    // with 30 paid, so the 50 left stands in the first.
    EXPECT_EQ(seen, QStringList({QStringLiteral("Okafor, Ines 95.5 0 95.5 0 95.5"),
                                 QStringLiteral("Okafor, Ines 80 30 50 50 0")}));
    std::unique_ptr<TDataSet> summary(
        Client->OpenQuery(Report, QStringLiteral("ARDivisionSummary"), {QStringLiteral("QueueID")}, {801}));
    ASSERT_EQ(summary->RecordCount(), 1);
    summary->First();
    EXPECT_EQ(summary->FieldByName(QStringLiteral("DIVISION_NAME"))->AsString(), QStringLiteral("South Clinic"));
    // 95.5 + 50 = 145.5, the amounts still due and not the 175.5 invoiced.
    EXPECT_EQ(summary->FieldByName(QStringLiteral("TOTAL_DUE"))->AsCurrency().ToString(), QStringLiteral("145.5"));

    // 21 more owing invoices of the division: two batches; the old queue goes.
    for (int i = 0; i < 21; ++i) {
        // All 21 charge lines hang on the one service 5242. Each gets an invoice of its own below,
        // since it is invoices that fill the batches here.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(?, 5242, 142, '1.00', 'Y')"),
                    {9100 + i});
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                                   "DIVISION_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (?, date('now'), 142, 330, "
                                   "142, 42, '1.00', '1.00', 'Y', 'N')"),
                    {8100 + i});
        // last_insert_rowid() is here the ID of the invoice inserted just before, so no other
        // insert may come between the two statements.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES "
                                   "(last_insert_rowid(), ?, '1.00')"),
                    {9100 + i});
    }
    // The 2 invoices from before and the 21 new ones make 23, which is one full batch of 20 and a
    // second with 3.
    EXPECT_EQ(batches(802, 801, 42), 2);
    EXPECT_EQ(QueueRows(801), 0);
    EXPECT_EQ(QueueRows(802), 23);
    // The receivables have an unload of their own, but their queue lies in the same table as that
    // of the unbilled services, which is why QueueRows can count both.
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
    // One sum covers both refused runs: neither may have written a row.
    EXPECT_EQ(QueueRows(803) + QueueRows(804), 0);
}

// On a day before Okafor's cheque (40 days ago) her first invoice still owed
// everything: a later payment was not received yet on the report's day.
TEST_F(ReceivablesReportsServer, AccountsReceivableAsOfAnEarlierDayLeavesOutLaterPayments)
{
    // Looks back 42 days, two days before the cheque. Both invoices were already there by then, so
    // the list keeps its two rows and just the paid and due amounts differ from today's.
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
    // The second row is 80 0 80 where today's report has 80 30 50.
    EXPECT_EQ(seen, QStringList({QStringLiteral("95.5 0 95.5"), QStringLiteral("80 0 80")}));
}

namespace ReceivablesReportsServerTestLocal {

// Three invoices of a division of their own: 99801, the client's own, and
// 99802, the payor's, both of Ada Quill's discharged incident (collection rep
// 221, status 3, referral 201, adjuster 261 on the payor's claim, zone 1);
// 99803 of Ben Quill (zone 2, no incident details), who has unapplied money
// and a booked appointment four days ago. Every filter case runs inside the
// division, so other demo rows never count.
class ReceivablesFilters : public ReceivablesReportsServer
{
protected:
    // Run and the unpaid services test pass this as DivisionID; the SQL in SetUp repeats the
    // number as text, so a change has to be made in both.
    static constexpr int Division = 99801;

    // Adds the filter data to the plain fixture in two steps: single rows that each give a filter
    // something to match, then three invoices that differ in client, incident and party.
    void SetUp() override
    {
        ReceivablesReportsServer::SetUp();
        // The order matters, as contact 990011 is inserted without a name and then given its
        // company name by the UPDATE. The PAYMENT row has no charge line, which is what makes
        // Ben's 5.00 unapplied. Ben's appointment is booked and Ada's on the same day is
        // cancelled, so the attendance filter can tell them apart by their status alone.
        for (const QString &sql : {
                 QStringLiteral("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (99801, 'FILT', 'Filter "
                                "Clinic', 'N')"),
                 QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, ZONE_ID, DELETED) VALUES "
                                "(990001, 'PT', 'Quill', 'Ada', 1, 'N'), (990002, 'PT', 'Quill', 'Ben', 2, 'N'), "
                                "(990011, 'PA', NULL, NULL, NULL, 'N')"),
                 QStringLiteral("UPDATE CONTACT SET COMPANY_NAME = 'Quill Mutual', DISPLAY_NAME = 'Quill Mutual' WHERE "
                                "ID = 990011"),
                 QStringLiteral("INSERT INTO PAYOR (ID, BILLINGKIND_ID, NETWORK_ID) VALUES (990011, 4, 1)"),
                 QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID, COLLECTIONREP_ID, "
                                "COLLECTIONSTATUS_ID, REFERRALSOURCE_ID, DISCHARGE_DATE) VALUES (99801, 990001, 'Knee', "
                                "99801, 221, 3, 201, date('now', '-10 days')), (99802, 990002, 'Back', 99801, NULL, NULL, "
                                "NULL, NULL)"),
                 QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, ADJUSTER_ID) VALUES (99801, "
                                "990011, 261)"),
                 QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, AMOUNT, "
                                "WRITE_OFF, VOIDED, COMMITTED) VALUES (99801, 990002, 99802, 990002, date('now', '-6 "
                                "days'), '5.00', 'N', 'N', 'Y')"),
                 QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                                "(99801, NULL, '5.00', 'N')"),
                 QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, START_TIME, DURATION, CLIENT_ID, "
                                "APPOINTMENT_DATE, STATUS, DELETED) VALUES (1, 221, 540, 30, 990002, date('now', '-4 "
                                "days'), 'A', 'N'), (1, 221, 600, 30, 990001, date('now', '-4 days'), 'X', 'N')"),
             })
            Server.Exec(sql);
        // One number serves as the ID of the service, the ID of the charge line and the invoice
        // number, so an expected 99802 can be followed straight back to its row here.
        const struct
        {
            int Number, Client, Incident, Party;
            const char *Amount;
        } invoices[] = {{99801, 990001, 99801, 990001, "10.00"},
                        {99802, 990001, 99801, 990011, "20.00"},
                        {99803, 990002, 99802, 990002, "30.00"}};
        for (const auto &v : invoices) {
            // Services and invoices both date from five days ago, which gives the 5 days overdue
            // that the unpaid services test expects.
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT, CHARGED) "
                                       "VALUES (?, ?, date('now', '-5 days'), ?, ?)"),
                        {v.Number, v.Incident, v.Amount, v.Amount});
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                       "(?, ?, ?, ?, 'Y')"),
                        {v.Number, v.Number, v.Party, v.Amount});
            Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                                       "DIVISION_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (?, date('now', '-5 days'), "
                                       "?, ?, ?, 99801, ?, ?, 'Y', 'N')"),
                        {v.Number, v.Client, v.Incident, v.Party, v.Amount, v.Amount});
            // Takes the invoice's own ID from last_insert_rowid(), so it has to stay directly
            // behind the INVOICE insert.
            Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, AMOUNT) "
                                       "VALUES (last_insert_rowid(), ?, ?, ?)"),
                        {v.Number, v.Number, v.Amount});
        }
    }

    // The queue's first batch for the division and the extra options.
    std::unique_ptr<TDataSet> Run(int AQueue, const QDate &AAsOf, QStringList ANames, QVariantList AValues)
    {
        // Appended behind the caller's options, in the same order in both lists, because names and
        // values are matched by position.
        ANames << QStringLiteral("QueueID") << QStringLiteral("AsOfDate") << QStringLiteral("DivisionID");
        AValues << AQueue << AAsOf << Division;
        // This call fills the queue and must run first; the extra options are sent here and not
        // with the fetch below. Callers give each run its own queue ID.
        std::unique_ptr<TDataSet> batches(Client->OpenQuery(Report, QStringLiteral("ARBatches"), ANames, AValues));
        EXPECT_EQ(batches->RecordCount(), 1);
        return std::unique_ptr<TDataSet>(Client->OpenQuery(Report, QStringLiteral("AccountsReceivableByInvoice"),
                                                           {QStringLiteral("QueueID"), QStringLiteral("BatchID")},
                                                           {AQueue, 1}));
    }

    // Starts from the first row each time, so the same data set can be read again for another
    // column, and keeps the report's order of rows.
    QStringList Column(TDataSet &ARows, const QString &AField)
    {
        QStringList out;
        for (ARows.First(); !ARows.Eof(); ARows.Next())
            out << ARows.FieldByName(AField)->AsString();
        return out;
    }
};

} // namespace ReceivablesReportsServerTestLocal

TEST_F(ReceivablesFilters, EachFilterSelectsItsInvoices)
{
    const QDate today = QDate::currentDate();
    // Each case adds one filter to the division. Filters on the incident, such as the collection
    // rep, select both of Ada's invoices, while those on the payor or its claim, such as adjuster
    // 261 or network 1, select just the payor's 99802. Status 0 finds the incident without a
    // status, BalanceTypeID 1 the client with unapplied money, and -1 filters nothing.
    const struct
    {
        const char *Name;
        QVariant Value;
        QStringList Invoices;
    } cases[] = {
        {"ReportType", 1, {"99801", "99802", "99803"}},
        {"AdjusterID", 261, {"99802"}},
        {"AdjusterID", 262, {}},
        {"CollectionRepID", 221, {"99801", "99802"}},
        {"CollectionStatusID", 3, {"99801", "99802"}},
        {"CollectionStatusID", 0, {"99803"}},
        {"ReferralID", 201, {"99801", "99802"}},
        {"PayorBillingKindID", 4, {"99802"}},
        {"NetworkID", 1, {"99802"}},
        {"NetworkID", 2, {}},
        {"ZoneID", 2, {"99803"}},
        {"ShowDischargedIncidentsOnly", "Y", {"99801", "99802"}},
        {"BalanceTypeID", 1, {"99803"}},
        {"BalanceTypeID", -1, {"99801", "99802", "99803"}},
    };
    // Raised before each run, here and in the ranges below, so that all the runs of this test have
    // queues of their own.
    int queue = 900;
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> rows = Run(++queue, today, {QLatin1String(c.Name)}, {c.Value});
        EXPECT_EQ(Column(*rows, QStringLiteral("INVOICE_NUMBER")), c.Invoices) << c.Name << " " << c.Value.toString().toStdString();
    }

    // Attendance: a booked appointment in the range counts, a cancelled one
    // does not; an empty range (the start after the end) filters nothing.
    const struct
    {
        // An invalid date stands for one that isn't given. The appointments lie four days ago,
        // inside the first range and before the second.
        QDate From, To;
        QStringList Invoices;
    } ranges[] = {{today.addDays(-5), today.addDays(-3), {"99803"}},
                  {today.addDays(-2), today, {}},
                  {QDate(1899, 12, 31), QDate(1899, 12, 30), {"99801", "99802", "99803"}},
                  {QDate(), QDate(), {"99801", "99802", "99803"}}};
    for (const auto &r : ranges) {
        // A missing date is sent as a null of the date and time type and not as an invalid date.
        // The last case shows that two such nulls filter nothing.
        std::unique_ptr<TDataSet> rows =
            Run(++queue, today, {QStringLiteral("ScheduleFrom"), QStringLiteral("ScheduleTo")},
                {r.From.isValid() ? QVariant(QDateTime(r.From, QTime())) : QVariant(QMetaType(QMetaType::QDateTime)),
                 r.To.isValid() ? QVariant(QDateTime(r.To, QTime())) : QVariant(QMetaType(QMetaType::QDateTime))});
        EXPECT_EQ(Column(*rows, QStringLiteral("INVOICE_NUMBER")), r.Invoices) << r.From.toString(Qt::ISODate).toStdString();
    }
}

// A balance moved to another payer today was still owed on the invoice two
// days ago.
TEST_F(ReceivablesFilters, ATransferCountsFromItsDayOn)
{
    // Moves 12.00 of Ben's 30.00 to Quill Mutual as of today, which leaves 18.00 on his invoice
    // from today on.
    Server.Exec(QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, PARTY_ID, AMOUNT, TRANSFER_DATE, DELETED) "
                               "VALUES (99803, 990011, '12.00', date('now'), 'N')"));
    const struct
    {
        int DaysAgo;
        const char *Due;
    } cases[] = {{0, "18"}, {2, "30"}};
    int queue = 950;
    for (const auto &c : cases) {
        // Zone 2 is Ben's, so the report comes down to his one invoice and its first row can be
        // read without a search.
        std::unique_ptr<TDataSet> rows =
            Run(++queue, QDate::currentDate().addDays(-c.DaysAgo), {QStringLiteral("ZoneID")}, {2});
        ASSERT_EQ(rows->RecordCount(), 1);
        rows->First();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("TOTAL_DUE"))->AsCurrency().ToString(), QLatin1String(c.Due)) << c.DaysAgo;
        // A transfer lowers what is due, but it is not money received, so the paid column stays at
        // 0 on both days.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("PAID_AMOUNT"))->AsCurrency().ToString(), QStringLiteral("0"));
    }
}

// Each row carries its client's newest notes when asked, and the contact log
// of the chosen category, without completed entries when asked.
TEST_F(ReceivablesFilters, RowsCarryTheClientsNotesAndContactLog)
{
    // The older note is there to be passed over: the tests expect the newest in the first column.
    // The log entries differ in one point each: the second is completed and the third has no
    // category.
    for (const QString &sql :
         {QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE, NOTE_DATE, DELETED) VALUES (990002, 'Old note', "
                         "date('now', '-9 days'), 'N'), (990002, 'Calls back Fridays', date('now', '-1 days'), 'N')"),
          QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, CONTACT_DATE, COMMENTCATEGORY_ID, COMMENT, COMPLETED, USER_ID, "
                         "DELETED) VALUES (990002, date('now', '-1 days'), 2, 'Left message', 'N', 1, 'N'), (990002, "
                         "date('now', '-2 days'), 2, 'Sent reminder', 'Y', 1, 'N'), (990002, date('now', '-3 days'), "
                         "NULL, 'Asked for plan', 'N', 1, 'N')")})
        Server.Exec(sql);
    // Category -1 shows all entries, with or without a category, while 2 drops the one that has
    // none. Notes and log are chosen independently, as the second case has log entries without a
    // note and the last a note without entries.
    const struct
    {
        const char *Notes;
        int Category;
        const char *ExcludeCompleted;
        const char *FirstNote;
        QStringList Log;
    } cases[] = {
        {"Y", -1, "N", "Calls back Fridays", {"Left message", "Sent reminder", "Asked for plan"}},
        {"N", -1, "Y", "", {"Left message", "Asked for plan"}},
        {"Y", 2, "N", "Calls back Fridays", {"Left message", "Sent reminder"}},
        // "<NONE>" (0) and a disabled list (-2) show no entries at all.
        {"N", 0, "N", "", {}},
        {"Y", -2, "N", "Calls back Fridays", {}},
    };
    int queue = 970;
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> rows = Run(++queue, QDate::currentDate(),
                                             {QStringLiteral("ZoneID"), QStringLiteral("ShowClientNotes"),
                                              QStringLiteral("ContactLogCategoryID"), QStringLiteral("ExcludeCompletedTasks")},
                                             {2, QLatin1String(c.Notes), c.Category, QLatin1String(c.ExcludeCompleted)});
        ASSERT_EQ(rows->RecordCount(), 1);
        rows->First();
        // Without ShowClientNotes the field is there but empty, which is why one comparison serves
        // both kinds of case.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("CLIENT_NOTES1"))->AsString(), QLatin1String(c.FirstNote)) << c.Category;
        QStringList log;
        // A row has ten numbered comment columns, and those left over are empty. Skipping them
        // leaves the entries in their order, newest first, to be compared with the list.
        for (int i = 1; i <= 10; ++i)
            if (const QString text = rows->FieldByName(QStringLiteral("CONTACTLOG_COMMENT%1").arg(i))->AsString(); !text.isEmpty())
                log << text;
        EXPECT_EQ(log, c.Log) << c.Category << c.ExcludeCompleted;
        // The user's name is checked just where an entry was printed; it comes from USER_ID 1 in
        // the inserts above.
        if (!c.Log.isEmpty()) {
            EXPECT_EQ(rows->FieldByName(QStringLiteral("USER_NAME1"))->AsString(), QStringLiteral("admin"));
        }
    }
}

// Unpaid services: each owing charge line with its client or payor share
// and its days overdue at the end of the range; the filters as for the A/R.
TEST_F(ReceivablesFilters, UnpaidServicesListTheOwingChargeLines)
{
    const QDate today = QDate::currentDate();
    // The range starts in 1900 and ends today, so it leaves out nothing older, and the days
    // overdue are counted up to today. The caller adds the division and one filter.
    const auto lines = [&](QStringList ANames, QVariantList AValues) {
        ANames << QStringLiteral("StartDate") << QStringLiteral("EndDate");
        AValues << QDateTime(QDate(1900, 1, 1), QTime()) << QDateTime(today, QTime());
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QStringLiteral("UnpaidServices"), ANames, AValues));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList line{rows->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString(),
                             rows->FieldByName(QStringLiteral("PAYOR_NAME"))->AsString()};
            // A line has its amount in either the client's or the payor's column, with 0 in the
            // other, and the balance beside it. That is how the expected rows tell whose share it
            // is.
            for (const char *field : {"CLIENT_AMOUNT", "CLIENT_PAID", "PAYOR_AMOUNT", "CURRENT_BALANCE"})
                line << rows->FieldByName(QLatin1String(field))->AsCurrency().ToString();
            line << rows->FieldByName(QStringLiteral("OVERDUE_DAYS"))->AsString()
                 << rows->FieldByName(QStringLiteral("DIVISION_NAME"))->AsString();
            out << line.join(u' ');
        }
        return out;
    };
    // The same two debts as in the receivables by invoice: 95.5 unpaid, and 80 less 30 paid leaves
    // 50.
    EXPECT_EQ(lines({QStringLiteral("DivisionID")}, {42}),
              QStringList({QStringLiteral("Okafor, Ines Client 95.5 0 0 95.5 130 South Clinic"),
                           QStringLiteral("Okafor, Ines Client 80 30 0 50 45 South Clinic")}));
    // An uninvoiced line of Ben Quill's incident, of yesterday.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT, CHARGED) VALUES "
                               "(99804, 99802, date('now', '-1 days'), '7.00', '7.00')"));
    // No invoice line follows, so this one is owed but not invoiced. It is the line that
    // ShowInvoicedServicesOnly has to drop.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (99804, "
                               "99804, 990002, '7.00', 'Y')"));
    const QString ada = QStringLiteral("Quill, Ada Client 10 0 0 10 5 Filter Clinic");
    // The payor's share stands in the third amount, with 0 under the client's amount and the
    // client's payments, although the row still names Ada as the client.
    const QString payor = QStringLiteral("Quill, Ada Quill Mutual 0 0 20 20 5 Filter Clinic");
    const QString ben = QStringLiteral("Quill, Ben Client 30 0 0 30 5 Filter Clinic");
    const QString unbilled = QStringLiteral("Quill, Ben Client 7 0 0 7 1 Filter Clinic");
    // ReportType 4 keeps the payor's line and 2 the clients' own. Status 0 takes both lines of
    // Ben's incident, the uninvoiced one too. OverDueDays 3 keeps the lines at 5 days and drops
    // the one at 1 day.
    const struct
    {
        const char *Name;
        QVariant Value;
        QStringList Lines;
    } cases[] = {
        {"ShowInvoicedServicesOnly", "N", {ada, payor, ben, unbilled}},
        {"ShowInvoicedServicesOnly", "Y", {ada, payor, ben}},
        {"ReportType", 4, {payor}},
        {"ReportType", 2, {ada, ben, unbilled}},
        {"PayorBillingKindID", 4, {payor}},
        {"CollectionStatusID", 0, {ben, unbilled}},
        {"OverDueDays", 3, {ada, payor, ben}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines({QStringLiteral("DivisionID"), QLatin1String(c.Name)}, {Division, c.Value}).join(u'\n'),
                  c.Lines.join(u'\n'))
            << c.Name;
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("UnpaidServices"),
                                              {QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                               QStringLiteral("Colour")},
                                              {QDate(1900, 1, 1), today, 1}));
}

// Payment application: each payment line with the service it paid, under the
// payor range, description and provider filters.
TEST_F(ReceivablesReportsServer, PaymentApplicationListsThePaymentsWithTheServicesTheyPaid)
{
    const QDate today = QDate::currentDate();
    // Each call sets one filter beside a fixed client and the last 60 days, a span that takes in
    // the cheque of 40 days ago.
    const auto lines = [&](const char *AName, const QVariant &AValue) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("PaymentApplication"),
            {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ClientID"), QLatin1String(AName)},
            {today.addDays(-60), today, 142, AValue}));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList line{rows->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(),
                             rows->FieldByName(QStringLiteral("PAYMENT_STYLE"))->AsString()};
            for (const char *field : {"FEE_AMOUNT", "AMOUNT", "DISCREP_AMOUNT"})
                line << rows->FieldByName(QLatin1String(field))->AsCurrency().ToString();
            out << line.join(u' ');
        }
        return out.join(u'\n');
    };
    // Builds the name from the contact as last name, comma, first name. An empty first name is
    // turned into null, which takes the comma away with it, so the result is then the last name
    // alone.
    const QString provider = Server.Scalar(QStringLiteral("SELECT TRIM(COALESCE(LAST_NAME, '') || COALESCE(', ' || "
                                                          "NULLIF(FIRST_NAME, ''), '')) FROM CONTACT WHERE ID = 221"))
                                 .toString();
    // The fee was 80, the payment 30, and DISCREP_AMOUNT is what the payment left open, 80 - 30 =
    // 50.
    const QString cheque = provider + QStringLiteral(" P 80 30 50");
    // Each filter has a value that finds the cheque and one that doesn't, so a filter that is
    // ignored fails on the second. The description takes % as a wildcard, and provider 0 finds
    // nothing here because the service has a provider.
    const struct
    {
        const char *Name;
        QVariant Value;
        QString Lines;
    } cases[] = {
        {"PayorRange", 1, cheque},
        {"PayorRange", 2, QString()},
        {"PaymentDesc", "%CHEQUE%2207%", cheque},
        {"PaymentDesc", "%VISA%", QString()},
        {"ProviderID", 221, cheque},
        {"ProviderID", 0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines(c.Name, c.Value), c.Lines) << c.Name << " " << c.Value.toString().toStdString();
    std::unique_ptr<TDataSet> providers(Client->OpenQuery(Report, QStringLiteral("PaymentApplicationProviders"),
                                                          {QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                                           QStringLiteral("ClientID")},
                                                          {today.addDays(-60), today, 142}));
    // The client has payments for one provider's services, so a run printed per provider would
    // have one part.
    ASSERT_EQ(providers->RecordCount(), 1);
    providers->First();
    EXPECT_EQ(providers->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger(), 221);
    std::unique_ptr<TDataSet> services(Client->OpenQuery(Report, QStringLiteral("PaymentApplicationSummaryByServices"),
                                                         {QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                                          QStringLiteral("ClientID")},
                                                         {today.addDays(-60), today, 142}));
    ASSERT_EQ(services->RecordCount(), 1);
    services->First();
    // The summary adds up what was paid, 30, and not the fee of 80.
    EXPECT_EQ(services->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString(), QStringLiteral("30"));
}

// A payment on a service nobody provided: the providers' answer lists it as
// a provider without an ID, and provider 0 selects its line.
TEST_F(ReceivablesReportsServer, PaymentApplicationGivesServicesNobodyProvidedToProviderZero)
{
    // Takes one of the client's incidents from the demo data. MIN over no rows is null, which
    // reads as 0, and the check below then stops the test before anything is attached to incident
    // 0.
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = 142")).toInt();
    ASSERT_GT(incident, 0);
    // The null provider is the point of this service. The 40.00 it costs and the 15.00 paid below
    // leave 25.00 open.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, AMOUNT, "
                               "CHARGED) VALUES (99901, ?, date('now', '-3 days'), NULL, '40.00', '40.00')"),
                {incident});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (99901, "
                               "99901, 142, '40.00', 'Y')"));
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES (99901, 142, ?, "
                               "142, 1, date('now', '-2 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), "
                               "'15.00', 'Cash', 'N', 'N', 'Y')"),
                {incident});
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                               "VALUES (99901, 99901, '15.00', date('now', '-2 days'), 'N')"));
    const QDate today = QDate::currentDate();
    // Passes the data set on to the caller, who owns it, and adds the same client and 60 days to
    // each of the two queries.
    const auto query = [&](const char *AFunc, QStringList ANames = {}, QVariantList AValues = {}) {
        ANames << QStringLiteral("StartDate") << QStringLiteral("EndDate") << QStringLiteral("ClientID");
        AValues << today.addDays(-60) << today << 142;
        return std::unique_ptr<TDataSet>(Client->OpenQuery(Report, QLatin1String(AFunc), ANames, AValues));
    };
    std::unique_ptr<TDataSet> providers = query("PaymentApplicationProviders");
    QStringList seen;
    // A missing ID is written out as the word null, so it can't be mistaken for an empty text or
    // for a provider with the ID 0.
    for (providers->First(); !providers->Eof(); providers->Next())
        seen << (providers->FieldByName(QStringLiteral("PROVIDER_ID"))->IsNull()
                     ? QStringLiteral("null")
                     : providers->FieldByName(QStringLiteral("PROVIDER_ID"))->AsString());
    // Two are expected: 221 from the demo's cheque and the one without an ID from the payment just
    // made. The order is left open, so each is looked for by itself.
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.contains(QStringLiteral("null"))) << seen.join(u' ').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("221"))) << seen.join(u' ').toStdString();
    // The answer gives this provider no ID, but the filter needs a number, and 0 is the one that
    // stands for it.
    std::unique_ptr<TDataSet> lines = query("PaymentApplication", {QStringLiteral("ProviderID")}, {0});
    ASSERT_EQ(lines->RecordCount(), 1);
    lines->First();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(), QStringLiteral("<Unassigned>"));
    EXPECT_EQ(lines->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString(), QStringLiteral("15"));
    EXPECT_EQ(lines->FieldByName(QStringLiteral("DISCREP_AMOUNT"))->AsCurrency().ToString(), QStringLiteral("25"));
}

namespace ReceivablesReportsServerTestLocal {

// Unbilled fees of the filter division: Ada's own 12.00 of three days ago,
// entered from a note not yet signed; Quill Mutual's 40.00 for Ada four days
// ago (predictive 32.00, billed under the payor's code QM110); Ben's own 9.00
// of an incident not to be invoiced. Ada's note and a completed contact-log
// entry stand beside them.
class UnbilledOptions : public ReceivablesFilters
{
protected:
    // The three invoices of the parent fixture are billed and so never show up in these runs; the
    // three charge lines added here are the whole unbilled list of the division.
    void SetUp() override
    {
        ReceivablesFilters::SetUp();
        for (const QString &sql : {
                 // The note names no service. It stands on the same incident and day as service
                 // 99811, which is the one expected as unsigned, while 99812 of the same incident
                 // is a day older and counts as signed. PAYOR_RATE gives the payor's code for fee
                 // 7, so the same fee prints as QM110 for Quill Mutual and as 97110 for the
                 // clients.
                 QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, AMOUNT, CHARGED) "
                                "VALUES (99811, 99801, date('now', '-3 days'), 7, '12.00', '12.00'), (99812, 99801, "
                                "date('now', '-4 days'), 7, '40.00', '40.00'), (99813, 99802, date('now', '-3 days'), 7, "
                                "'9.00', '9.00')"),
                 QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, PREDICTIVE_AMOUNT, "
                                "POSTED) VALUES (99811, 99811, 990001, '12.00', NULL, 'Y'), (99812, 99812, 990011, "
                                "'40.00', '32.00', 'Y'), (99813, 99813, 990002, '9.00', NULL, 'Y')"),
                 QStringLiteral("UPDATE INCIDENT SET DO_NOT_INVOICE = 'Y' WHERE ID = 99802"),
                 QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, SHOW_FEECODE) VALUES (7, 990011, 'QM110')"),
                 QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, NOTE_STATUS) VALUES (99811, "
                                "99801, date('now', '-3 days'), 'D')"),
                 QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE, NOTE_DATE) VALUES (990001, 'Prefers "
                                "mornings', date('now', '-1 days'))"),
                 QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, COMMENTCATEGORY_ID, COMMENT, COMPLETED, CONTACT_DATE) "
                                "VALUES (990001, 5, 'Called the payor', 'Y', date('now', '-2 days'))"),
             })
            Server.Exec(sql);
    }

    // The first batch of the division's unbilled fees under the options.
    std::unique_ptr<TDataSet> Unbilled(int AQueue, QStringList ANames, QVariantList AValues, QStringList ARowNames = {},
                                       QVariantList ARowValues = {})
    {
        const QDate today = QDate::currentDate();
        // There are two sets of options: ANames goes to the call that fills the queue and decides
        // which fees are in it and at what amount, ARowNames to the call that reads the rows.
        ANames << QStringLiteral("QueueID") << QStringLiteral("AsOfDate") << QStringLiteral("UpUntilDate")
               << QStringLiteral("PriorToDate") << QStringLiteral("DivisionID");
        AValues << AQueue << today << today << QDate(1900, 1, 1) << Division;
        std::unique_ptr<TDataSet> batches(Client->OpenQuery(Report, QStringLiteral("UnbilledServicesBatches"), ANames, AValues));
        EXPECT_EQ(batches->RecordCount(), 1);
        ARowNames << QStringLiteral("QueueID") << QStringLiteral("BatchID");
        ARowValues << AQueue << 1;
        return std::unique_ptr<TDataSet>(Client->OpenQuery(Report, QStringLiteral("UnbilledServices"), ARowNames, ARowValues));
    }

    // Each row as "client payor amount code unsigned".
    QString Lines(TDataSet &ARows)
    {
        // Joined with line breaks in the report's order, so a missing, extra or misplaced row
        // shows up in one comparison.
        QStringList out;
        for (ARows.First(); !ARows.Eof(); ARows.Next())
            out << QStringList{ARows.FieldByName(QStringLiteral("CLIENT_NAME"))->AsString(),
                               ARows.FieldByName(QStringLiteral("PAYOR_NAME"))->AsString(),
                               ARows.FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString(),
                               ARows.FieldByName(QStringLiteral("FEE_CODE"))->AsString(),
                               ARows.FieldByName(QStringLiteral("UNSIGNED"))->AsBoolean() ? QStringLiteral("unsigned")
                                                                                          : QStringLiteral("signed")}
                       .join(u' ');
        return out.join(u'\n');
    }
};

} // namespace ReceivablesReportsServerTestLocal

// Each option the unbilled services screen sends changes the rows: the zone,
// the payor's network, incidents not to be invoiced, charges of unsigned
// notes, the payors' predictive amounts and the fee's own code.
TEST_F(UnbilledOptions, EachUnbilledOptionChangesTheRows)
{
    const QString ada = QStringLiteral("Quill, Ada Client 12 97110 unsigned");
    const QString payor = QStringLiteral("Quill, Ada Quill Mutual 40 QM110 signed");
    const QString ben = QStringLiteral("Quill, Ben Client 9 97110 signed");
    // Each case sets one option. ShowDoNotInvoiceClients is no exclusion: N lists everyone and Y
    // just Ben, whose incident is marked. The predictive amount replaces 40 by 32 on the payor's
    // line and leaves the other two alone, as they have none. With the fee's own code QM110
    // becomes 97110 and the amount stays.
    const struct
    {
        const char *Name;
        QVariant Value;
        QStringList Lines;
    } cases[] = {
        {"ZoneID", -1, {ada, payor, ben}},
        {"ZoneID", 2, {ben}},
        {"NetworkID", 1, {payor}},
        {"ShowDoNotInvoiceClients", "N", {ada, payor, ben}},
        {"ShowDoNotInvoiceClients", "Y", {ben}},
        {"OnlyUnsignedCharges", "Y", {ada}},
        {"UsePredictiveValues", "Y", {ada, QStringLiteral("Quill, Ada Quill Mutual 32 QM110 signed"), ben}},
        {"UseActualFeeCode", "Y", {ada, QStringLiteral("Quill, Ada Quill Mutual 40 97110 signed"), ben}},
    };
    // The queue number goes up after each case, so a case reads just the rows that it queued
    // itself.
    int queue = 901;
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> rows = Unbilled(queue, {QLatin1String(c.Name)}, {c.Value});
        EXPECT_EQ(Lines(*rows), c.Lines.join(u'\n')) << c.Name << " " << c.Value.toString().toStdString();
        ++queue;
    }
}

// The rows show the client's notes, the contact log of the chosen category
// (completed entries left out when asked) and the billing rules' notes only
// when asked for.
TEST_F(UnbilledOptions, UnbilledRowsShowNotesOnlyWhenAsked)
{
    // Filled says whether the named field of the first row should have any text. What the text
    // says is not compared.
    const struct
    {
        const char *Name;
        QVariant Value;
        const char *Field;
        bool Filled;
    } cases[] = {
        {"ShowClientNotes", "N", "CLIENT_NOTES1", false},
        {"ShowClientNotes", "Y", "CLIENT_NOTES1", true},
        // "<NONE>", as the screen sends it by default and with the list off.
        {"ContactLogCategoryID", 0, "CONTACTLOG_COMMENT1", false},
        {"ContactLogCategoryID", -1, "CONTACTLOG_COMMENT1", true},
        {"ContactLogCategoryID", 5, "CONTACTLOG_COMMENT1", true},
        {"ShowBillingRuleNotes", "N", "BALANCE_DESCRIPTION", false},
        {"ShowBillingRuleNotes", "Y", "BALANCE_DESCRIPTION", true},
    };
    int queue = 921;
    for (const auto &c : cases) {
        // Zone 1 is Ada's, who has both the note and the log entry. The option under test goes in
        // the second pair of lists, with the fetch, so it shapes the rows and not the queue.
        std::unique_ptr<TDataSet> rows =
            Unbilled(queue++, {QStringLiteral("ZoneID")}, {1}, {QLatin1String(c.Name)}, {c.Value});
        // The first row is read next, so the run ends here if the zone gave no rows.
        ASSERT_GT(rows->RecordCount(), 0);
        rows->First();
        EXPECT_EQ(!rows->FieldByName(QLatin1String(c.Field))->AsString().isEmpty(), c.Filled)
            << c.Name << " " << c.Value.toString().toStdString();
    }
    // Category 5 alone showed the entry in the loop above. Asking for open entries as well must
    // take it away, since it is the client's sole entry and is completed.
    std::unique_ptr<TDataSet> open = Unbilled(queue, {QStringLiteral("ZoneID")}, {1},
                                              {QStringLiteral("ContactLogCategoryID"), QStringLiteral("ExcludeCompletedTasks")},
                                              {5, "Y"});
    open->First();
    EXPECT_TRUE(open->FieldByName(QStringLiteral("CONTACTLOG_COMMENT1"))->AsString().isEmpty())
        << "a completed entry stays out when completed tasks are excluded";
}

// A/R by invoice by entry date counts what had been entered by the day: a
// payment dated before the day but entered after it has not been received
// then. With predictive values a payor's invoice owes its predictive amount.
TEST_F(ReceivablesFilters, AccountsReceivableByEntryDateAndAtPredictiveValues)
{
    // The report's day lies between the two dates of the payment below: paid four days ago,
    // entered today.
    const QDate day = QDate::currentDate().addDays(-2);
    // CREATED_AT is set to the present moment on purpose, as it is the one thing that separates
    // the two kinds of date here.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, AMOUNT, "
                               "WRITE_OFF, VOIDED, COMMITTED, CREATED_AT) VALUES (99811, 990001, 99801, 990001, date('now', "
                               "'-4 days'), '10.00', 'N', 'N', 'Y', datetime('now'))"));
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (99811, "
                               "99801, '10.00', 'N')"));
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET PREDICTIVE_AMOUNT = '15.00' WHERE ID = 99802"));
    // Lists what each invoice still owes, sorted by its number. An invoice that owes nothing has
    // no row.
    const auto due = [&](int AQueue, QStringList ANames, QVariantList AValues) {
        std::unique_ptr<TDataSet> rows = Run(AQueue, day, ANames, AValues);
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString() + u' ' +
                       rows->FieldByName(QStringLiteral("TOTAL_DUE"))->AsCurrency().ToString();
        out.sort();
        return out.join(u' ');
    };
    // By its own date the 10.00 had come in by that day, so invoice 99801 is paid off and missing.
    // By entry date it had not, and the next line expects 99801 back with its 10.
    EXPECT_EQ(due(931, {QStringLiteral("DateType")}, {1}), QStringLiteral("99802 20 99803 30"));
    EXPECT_EQ(due(932, {QStringLiteral("DateType")}, {2}), QStringLiteral("99801 10 99802 20 99803 30"));
    // The payor's invoice is owed at 15 in place of 20, and Ben's stays at 30 because its line has
    // no predictive amount. Without a DateType the payment counts by its own date, so 99801 is
    // missing again.
    EXPECT_EQ(due(933, {QStringLiteral("UsePredictiveValues")}, {"Y"}), QStringLiteral("99802 15 99803 30"));
}

// Unpaid services at predictive values: the payor's line owes its predictive
// amount; and with unapplied money included, the payment application's
// providers name the provider without an ID, so a run per provider prints it.
TEST_F(ReceivablesFilters, UnpaidAtPredictiveValuesAndUnappliedMoneyInARunPerProvider)
{
    const QDate today = QDate::currentDate();
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET PREDICTIVE_AMOUNT = '15.00' WHERE ID = 99802"));
    // ReportType 4 with the division leaves the payor's one line. Its amount and its balance are
    // returned together, so both have to follow the predictive value.
    const auto payorLine = [&](const char *APredictive) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("UnpaidServices"),
            {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DivisionID"),
             QStringLiteral("ReportType"), QStringLiteral("UsePredictiveValues")},
            {QDateTime(QDate(1900, 1, 1), QTime()), QDateTime(today, QTime()), Division, 4, APredictive}));
        EXPECT_EQ(rows->RecordCount(), 1);
        rows->First();
        return rows->FieldByName(QStringLiteral("PAYOR_AMOUNT"))->AsCurrency().ToString() + u' ' +
               rows->FieldByName(QStringLiteral("CURRENT_BALANCE"))->AsCurrency().ToString();
    };
    EXPECT_EQ(payorLine("N"), QStringLiteral("20 20"));
    EXPECT_EQ(payorLine("Y"), QStringLiteral("15 15"));

    // Asks for Ben, whose one payment is the unapplied 5.00 of six days ago. It paid for no
    // service and so has no provider to lead to.
    const auto providers = [&](const char *AUnapplied) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            Report, QStringLiteral("PaymentApplicationProviders"),
            {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ClientID"),
             QStringLiteral("IncludeUnappliedPayments")},
            {today.addDays(-30), today, 990002, AUnapplied}));
        return rows->RecordCount();
    };
    // Without unapplied money Ben has no payment to report, and so no provider. With it the answer
    // has one row, which is the provider without an ID.
    EXPECT_EQ(providers("N"), 0);
    EXPECT_EQ(providers("Y"), 1);
    // Asks for the lines of that provider by the number 0, which is how a run per provider reaches
    // the unapplied money.
    std::unique_ptr<TDataSet> lines(Client->OpenQuery(
        Report, QStringLiteral("PaymentApplication"),
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ClientID"),
         QStringLiteral("IncludeUnappliedPayments"), QStringLiteral("ProviderID")},
        {today.addDays(-30), today, 990002, "Y", 0}));
    ASSERT_EQ(lines->RecordCount(), 1);
    lines->First();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString(), QStringLiteral("5"));
}

// A user who reports on himself reads the receivables of his own provider's
// services only: another provider's unbilled fees, invoices, unpaid lines and
// payments stay out whatever the screen sends.
TEST_F(ReceivablesReportsServer, AUserWhoReportsOnHimselfReadsOnlyHisOwnReceivables)
{
    const QDate today = QDate::currentDate();
    // The number of rows is enough here, since the test asks whether anything is shown and not
    // what.
    const auto count = [&](const char *AFunc, const QStringList &ANames, const QVariantList &AValues) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Report, QLatin1String(AFunc), ANames, AValues));
        return rows->RecordCount();
    };
    int queue = 930; // a queue of its own for every run
    // The helper raises the counter before each run, as does the next one, so both kinds of queue
    // draw on the same series of IDs and never meet.
    const auto unbilled = [&] { return Batches(++queue); };
    const auto receivable = [&] {
        std::unique_ptr<TDataSet> b(Client->OpenQuery(Report, QStringLiteral("ARBatches"),
                                                      {QStringLiteral("QueueID"), QStringLiteral("AsOfDate")},
                                                      {++queue, today}));
        b->First();
        return b->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger();
    };
    const auto unpaid = [&] {
        return count("UnpaidServices", {QStringLiteral("StartDate"), QStringLiteral("EndDate")}, {QDate(1900, 1, 1), today});
    };
    const auto applied = [&] {
        return count("PaymentApplication", {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ClientID")},
                     {today.addDays(-60), today, 142});
    };
    // Kept for the end, where the right provider must get back the same number of payment lines.
    const int payments = applied();
    // All four reports must have something to show before the switch, or the zeros after it would
    // prove nothing.
    ASSERT_GT(unbilled(), 0);
    ASSERT_GT(receivable(), 0);
    ASSERT_GT(unpaid(), 0);
    ASSERT_GT(payments, 0);
    // Sets the user to his own reports with a provider who has none of these services. It is
    // written straight to the database while the session is open, and the checks below expect it
    // to count at once, without a new sign-in.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 99999 WHERE NAME = 'admin'"));
    EXPECT_EQ(unbilled(), 0);
    EXPECT_EQ(receivable(), 0);
    EXPECT_EQ(unpaid(), 0);
    EXPECT_EQ(applied(), 0);
    // The payments of client 142 paid services of provider 221.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE NAME = 'admin'"));
    // The restriction follows the provider and doesn't just empty the report: as 221 the user sees
    // all of these payments again.
    EXPECT_EQ(applied(), payments);
    // Turns the restriction off again for the admin user; the provider set above stays.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}
