// The invoice output on the development server, as a biller holding only the
// invoice run's right: posting gives positive
// numbers and removing drops only what is unposted, freeing its fee lines;
// the format settings, the user's claim-form record, the group attendance and
// the reprint lists read what the demo holds.
#include "KalmoraAppTransportClient.h"
#include "DemoServerTest.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "Variants.h"

#include <QDate>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <tuple>

namespace InvoiceOutputServerTestLocal {

// Signed in as a biller holding only the invoice run's right (the screen
// that produces, posts and removes invoices); the reprint's test signs in as
// a user holding only "Reproduce Invoices...".
class InvoiceOutputServer : public TDemoServerTest
{
protected:
    // The base fixture is set up before the sign-in. A test that needs other rights calls
    // SignInHolding again with another user name, and its later calls are made under those rights.
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        SignInHolding(QStringLiteral("biller"), {InvoiceRun});
    }
    // The rights are plain numbers handed to SignInHolding. This one is also passed as an argument
    // of the client run in the test of the three runs below.
    static constexpr int InvoiceRun = 20020;
    static constexpr int Reprint = 20060;

    const QString Invoice = QStringLiteral("SERVICE_INVOICE");
    const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
    const QString Operation = QStringLiteral("SERVICE_OPERATION");

    // Runs a service function as the signed-in user. Server.Exec and Server.Scalar, by contrast,
    // run SQL on the database directly, which the tests use to prepare rows and to check results.
    QVariant Call(const QString &AService, const QString &AFunc, const QVariantList &AArgs)
    {
        return Client->CallFunc(AService, AFunc, AArgs);
    }

    // The demo knee incident's invoices of a new batch: "-n=19" for the
    // insurer, "-n=2" for the client.
    QStringList Produce(int ABatch)
    {
        // The answer is one "number=style" line for each invoice. Skipping empty parts matters
        // when nothing was billed: an empty answer then gives an empty list and not a list holding
        // one empty string.
        return VarToStr(Call(Invoice, QStringLiteral("ProcessIncidentInvoice"),
                             {ABatch, 303, -1, -1, QVariant(), QString(), -1, 0, QVariant(), QVariant(),
                              QDate(2026, 12, 1), -1, QStringLiteral("Y"), QString(), -1}))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // A field of the first row of a query.
    QString First(const QString &AService, const QString &AFunc, const QStringList &AParams, const QVariantList &AArgs,
                  const QString &AField)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(AService, AFunc, AParams, AArgs));
        if (!ds || !ds->Active())
            return QStringLiteral("<none>");
        ds->First();
        return ds->Eof() ? QStringLiteral("<empty>") : ds->FieldByName(AField)->AsString();
    }
};

} // namespace InvoiceOutputServerTestLocal

using InvoiceOutputServerTestLocal::InvoiceOutputServer;

// Follows one batch through its life: two unposted invoices are made, one is posted, the batch is
// removed, and a second batch shows that the removed invoice's services can be billed again.
TEST_F(InvoiceOutputServer, PostingNumbersInvoicesAndRemovingDropsOnlyTheUnposted)
{
    const QStringList made = Produce(7);
    // One invoice is for the insurer and one for the client; the steps below post the first and
    // leave the second unposted.
    ASSERT_EQ(made.size(), 2);
    for (const QString &line : made)
        EXPECT_LT(line.section(QLatin1Char('='), 0, 0).toInt(), 0) << line.toStdString();

    // An invoice is posted by its temporary negative number, and the answer is again
    // "number=style", now with the lasting positive number. Everything before the '=' is the
    // number, everything after it the style.
    const QString posted = VarToStr(Call(Operation, QStringLiteral("CommitInvoice"), {made[0].section('=', 0, 0), 1}));
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_GT(posted.section(QLatin1Char('='), 0, 0).toInt(), 0);
    // Posting changes the number but must keep the style.
    EXPECT_EQ(posted.section(QLatin1Char('='), 1), made[0].section(QLatin1Char('='), 1));
    // The negative number no longer names an unposted invoice, so posting it a second time answers
    // an empty string.
    EXPECT_EQ(VarToStr(Call(Operation, QStringLiteral("CommitInvoice"), {made[0].section('=', 0, 0), 1})), QString())
        << "a number is posted once";

    // Removes by batch, although one of the batch's two invoices is already posted.
    Call(Operation, QStringLiteral("RemoveInvoices"), {7});
    // InvoiceStyle serves as the test for existence: it answers the style of an invoice that is
    // there and -1 for one that is gone, as the next check expects.
    EXPECT_EQ(VarToInt(Call(Lookup, QStringLiteral("InvoiceStyle"), {posted.section('=', 0, 0)})),
              posted.section('=', 1).toInt()) << "the posted invoice stays";
    EXPECT_EQ(VarToInt(Call(Lookup, QStringLiteral("InvoiceStyle"), {made[1].section('=', 0, 0)})), -1);
    // The posted invoice still holds its fee lines, so a new run over the same incident finds just
    // the removed invoice's lines and makes one invoice, in the same style as before.
    const QStringList again = Produce(8);
    ASSERT_EQ(again.size(), 1) << "the removed invoice's fee lines are free again";
    EXPECT_EQ(again[0].section('=', 1), made[1].section('=', 1));

    // RemoveInvoice takes an invoice number, where RemoveInvoices above takes a batch.
    Call(Operation, QStringLiteral("RemoveInvoice"), {again[0].section('=', 0, 0)});
    EXPECT_EQ(VarToInt(Call(Lookup, QStringLiteral("InvoiceStyle"), {again[0].section('=', 0, 0)})), -1);
}

TEST_F(InvoiceOutputServer, ABatchIsPostedWholeAndAnswersItsLines)
{
    const QStringList made = Produce(9);
    const QStringList posted =
        VarToStr(Call(Operation, QStringLiteral("CommitInvoices"), {9, 1})).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Posting a batch must answer one line for each invoice the run made, so none is left behind
    // or reported twice.
    ASSERT_EQ(posted.size(), made.size());
    for (const QString &line : posted)
        EXPECT_GT(line.section('=', 0, 0).toInt(), 0);
    // With the whole batch posted, there is nothing in it that may be removed; the first invoice
    // must still answer its style afterwards.
    Call(Operation, QStringLiteral("RemoveInvoices"), {9});
    EXPECT_EQ(VarToInt(Call(Lookup, QStringLiteral("InvoiceStyle"), {posted[0].section('=', 0, 0)})),
              posted[0].section('=', 1).toInt());
}

TEST_F(InvoiceOutputServer, SettingsAndPrintedRowsOfTheDemo)
{
    const struct
    {
        QString Service, Func;
        QStringList Params;
        QVariantList Args;
        QString Field, Expected;
    } cases[] = {
        {Lookup, "InvoiceStyleSettings", {"INVOICE_NO", "UsingInvoiceStyleID"}, {"901", 2}, "BOTTOM_MESSAGE",
         "Thank you for your visit."},
        {Lookup, "InvoiceStyleSettings", {"INVOICE_NO", "UsingInvoiceStyleID"}, {"901", 2}, "SHOW_GROUP_ATTENDEES", "Y"},
        {Invoice, "GroupAttendees", {"InvoiceNumber", "GroupAttendance"}, {"901", "D"}, "MEMBER_NAME", "Ann Lee"},
        {Invoice, "GenericInvoiceReceipt", {"INVOICE_NO", "UsingInvoiceStyleID"}, {"901", 2}, "CLIENT_NAME",
         "Tuesday Balance Class"},
        {Invoice, "EmailInfo", {"InvoiceNo"}, {"901"}, "TO_ADDRESS", "balance.class@example.org"},
        {Lookup, "USER_INVOICESETTING", {"UserID", "SettingID"}, {1, 8}, "SUPPRESS_SUBMISSION_REPORT", "N"},
        {Lookup, "HCFASettings", {"UserID"}, {1}, "PREVIEW_TYPE", "F"},
        {Lookup, "Invoice837IPSettings", {"UserID"}, {1}, "SUPPRESS_SUBMISSION_REPORT", "N"},
        {Lookup, "ReportTitleInfo", {"LocationID", "UseForcedBillingLocation"}, {1, "Y"}, "ID", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(First(c.Service, c.Func, c.Params, c.Args, c.Field), c.Expected) << c.Func.toStdString();
    // The -1 arguments leave the narrowing open; the reprinting tests below fill the division and
    // location among them. The answer has the "number=style" form, so "901=2" is invoice 901 in
    // style 2.
    EXPECT_EQ(VarToStr(Call(Lookup, QStringLiteral("InvoicesByNumber"), {245, 900, 1000, -1, -1, -1})),
              QStringLiteral("901=2"));
    EXPECT_EQ(VarToStr(Call(Lookup, QStringLiteral("InvoicesByDate"),
                            {245, QDate(2026, 11, 1), QDate(2026, 11, 30), -1, -1, -1})),
              QStringLiteral("901=2"));
}

// The insurer's rates show each fee of the knee incident under a code of
// his own: every claim and invoice output of his invoice carries those
// codes; the client's invoice keeps the fees' own.
TEST_F(InvoiceOutputServer, APayorsInvoiceShowsTheCodeHisRateShowsForTheFee)
{
    // The knee incident's services name their fee, as a posted charge does.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = 3 WHERE INCIDENT_ID = 303 AND FEE_ID IS NULL"));
    // The tail of a SELECT, shared by the two statements below. It begins at FROM and ends inside
    // the WHERE clause, so each statement puts its own column list in front and adds further
    // conditions with AND. Comparing PARTY_ID with CLIENT_ID leaves the shares billed to someone
    // other than the client.
    const QString shares = QStringLiteral("FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN "
                                          "INCIDENT I ON I.ID = T.INCIDENT_ID WHERE T.INCIDENT_ID = 303 AND F.PARTY_ID <> "
                                          "I.CLIENT_ID");
    // Rates that exist already for a payor and fee of this incident get a code made from the fee:
    // fee 3 becomes "PK3". The prefix is what the loop below recognises a payor's code by.
    Server.Exec(QStringLiteral("UPDATE PAYOR_RATE SET SHOW_FEECODE = 'PK' || FEE_ID WHERE EXISTS (SELECT 1 %1 AND F.PARTY_ID = "
                               "PAYOR_RATE.PAYOR_ID AND T.FEE_ID = PAYOR_RATE.FEE_ID)")
                    .arg(shares));
    // Adds the rates that are missing, so that after both statements every payor and fee of the
    // incident has a "PK" code. DISTINCT keeps several services of one fee from adding the same
    // rate more than once.
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, SHOW_FEECODE, DELETED) SELECT DISTINCT T.FEE_ID, "
                               "F.PARTY_ID, 'PK' || T.FEE_ID, 'N' %1 AND NOT EXISTS (SELECT 1 FROM PAYOR_RATE R WHERE R.FEE_ID = "
                               "T.FEE_ID AND R.PAYOR_ID = F.PARTY_ID)")
                    .arg(shares));
    // The temporary numbers are not needed, because the batch is posted as a whole next and
    // answers the lasting ones.
    Produce(13);
    const QStringList posted =
        VarToStr(Call(Operation, QStringLiteral("CommitInvoices"), {13, 1})).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Both the insurer's and the client's invoice must be there, since the check below compares
    // the two kinds.
    ASSERT_EQ(posted.size(), 2);
    QStringList numbers;
    for (const QString &line : posted)
        numbers << line.section('=', 0, 0);
    // The outputs read their invoices from a queue, which is filled from a comma-separated list of
    // invoice numbers and known by the ID answered here.
    const int queueID = VarToInt(Call(Operation, QStringLiteral("BeginQueue"), {numbers.join(',')}));
    ASSERT_GT(queueID, 0);
    // The outputs differ in the parameters they take and in the field that carries the code, so
    // each entry names its own; all of them read the same queue.
    const struct
    {
        const char *Func;
        QStringList Params;
        QVariantList Args;
        const char *Field;
    } outputs[] = {
        {"I837P5010", {"InvoiceQueueID", "BatchID"}, {queueID, 13}, "FEE_CODE"},
        {"I837P4010", {"InvoiceQueueID", "BatchID"}, {queueID, 13}, "FEE_CODE"},
        {"EDI837P", {"InvoiceQueueID", "InvoiceStyleID", "BatchID"}, {queueID, 17, 13}, "FEE_CODE"},
        {"HCFARedForm", {"InvoiceQueueID", "UsingInvoiceStyleID"}, {queueID, 19}, "HCFA_FEECODE"},
        {"HCFAeBill", {"InvoiceQueueID"}, {queueID}, "FEE_CODE"},
    };
    for (const auto &o : outputs) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Invoice, QLatin1String(o.Func), o.Params, o.Args));
        ASSERT_TRUE(rows && rows->Active()) << o.Func;
        // Counts the payor's coded lines, since the comparison in the loop would pass unnoticed if
        // an output returned no such line.
        int payorLines = 0;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString code = rows->FieldByName(QLatin1String(o.Field))->AsString();
            const int invoice = rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsInteger();
            // Rows without a fee code or without a posted invoice number say nothing about whose
            // code is shown.
            if (code.isEmpty() || invoice <= 0)
                continue;
            // An invoice whose party is not its client is a payor's invoice. This is read from the
            // table and not from the output under test.
            const bool payor = Server.Scalar(QStringLiteral("SELECT PARTY_ID <> CLIENT_ID FROM INVOICE WHERE INVOICE_NO = ?"),
                                             {invoice})
                                   .toBool();
            payorLines += payor ? 1 : 0;
            // Works in both directions: a payor's line must carry the prefixed code, and a
            // client's line must not.
            EXPECT_EQ(code.startsWith(QLatin1String("PK")), payor) << o.Func << ": " << code.toStdString() << " on invoice "
                                                                   << invoice;
        }
        EXPECT_GT(payorLines, 0) << o.Func;
    }
}

TEST_F(InvoiceOutputServer, AClaimBatchAnswersTheClearingHousesOfItsPayorsOnceEach)
{
    // Two insurers sending through the demo clearing house, one without any.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, PARTY_ID, INVOICESTYLE_ID, DELETED) VALUES "
                               "(-9101, 31, 272, 17, 'N'), (-9102, 31, 273, 17, 'N'), (-9103, 32, 272, 17, 'N'), "
                               "(-9104, 32, 274, 17, 'N'), (-9105, 33, 274, 17, 'N'), (-9106, 35, 272, 17, 'N'), (-9107, 35, 274, 9, 'N')"));
    // The queue takes one invoice from batch 31 and one from batch 32, both of party 272, so
    // choosing by queue must answer that party's clearing house once.
    Server.Exec(QStringLiteral("INSERT INTO ID_QUEUES (QUEUE_ID, ITEM_ID) VALUES (9901, -9101), (9901, -9103)"));
    const int house = Server.Scalar(QStringLiteral("SELECT ID FROM CLEARING_HOUSE WHERE DESCRIPTION = 'Prairie Claims "
                                                   "Exchange'"))
                          .toInt();
    // A description that is not found would read as 0, which is also the ID the expected rows use
    // for a payor without a clearing house.
    ASSERT_GT(house, 0);
    const QString prairie = QString::number(house);
    // Invoices are chosen by queue or by batch, with 0 for the one not used. Batch 31 has two
    // payors sharing a house and gives one row. Batch 32 adds party 274, which has none and gives
    // "0=:", an ID of 0 with empty address and port. Batch 34 has no invoices and gives no rows.
    // In batch 35 party 274's invoice has style 9 while the others have 17, so no "0=:" row
    // appears.
    const struct
    {
        int Queue, Batch;
        QStringList Expected; // "ID=address:port"
    } cases[] = {
        {0, 31, {prairie + "=sftp.prairie-claims.invalid:22"}},
        {9901, 0, {prairie + "=sftp.prairie-claims.invalid:22"}},
        {0, 32, {"0=:", prairie + "=sftp.prairie-claims.invalid:22"}},
        {0, 33, {"0=:"}},
        {0, 34, {}},
        // Another style's invoice of the same run is not sent with the claims.
        {0, 35, {prairie + "=sftp.prairie-claims.invalid:22"}},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Invoice, QStringLiteral("I837PClearingHouse"),
                                                       {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                                       {c.Queue, c.Batch}));
        ASSERT_TRUE(ds);
        QStringList rows;
        // Each row is flattened to "ID=address:port" and the lists are compared whole, so the
        // order counts too: the row without a house is expected before the real one.
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName(QStringLiteral("CLEARINGHOUSE_ID"))->AsString() + u'=' +
                        ds->FieldByName(QStringLiteral("SFTP_ADDRESS"))->AsString() + u':' +
                        ds->FieldByName(QStringLiteral("SFTP_PORT"))->AsString();
        EXPECT_EQ(rows, c.Expected) << c.Queue << ' ' << c.Batch;
        if (c.Batch == 31) {
            // The loop above left the dataset past its last row, so it goes back to the first
            // before reading more fields.
            ds->First();
            EXPECT_EQ(ds->FieldByName(QStringLiteral("CLEARINGHOUSE_DESCRIPTION"))->AsString(),
                      QStringLiteral("Prairie Claims Exchange"));
            EXPECT_EQ(ds->FieldByName(QStringLiteral("SFTP_UPLOADFOLDER"))->AsString(), QStringLiteral("/inbound/837"));
        }
    }
}

TEST_F(InvoiceOutputServer, ClaimFileRowsAreOnePerServiceLineWithTheirControlNumbers)
{
    Produce(12);
    const QStringList posted =
        VarToStr(Call(Operation, QStringLiteral("CommitInvoices"), {12, 1})).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(posted.isEmpty());
    QStringList numbers;
    // Keeps the posted number in front of the '='; these numbers fill the queue and give the count
    // that the claim file has to match.
    for (const QString &line : posted)
        numbers << line.section('=', 0, 0);
    const int queueID = VarToInt(Call(Operation, QStringLiteral("BeginQueue"), {numbers.join(',')}));
    ASSERT_GT(queueID, 0);
    // Both formats are held to the same rules about grouping, control numbers and completeness.
    for (const char *func : {"I837P5010", "I837P4010"}) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Invoice, QLatin1String(func),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                                         {queueID, 12}));
        ASSERT_TRUE(rows) << func;
        rows->First();
        // An empty result has to fail here, because the loop below would otherwise run no checks
        // on it.
        ASSERT_FALSE(rows->Eof()) << func;
        // Invoice numbers in the order they first appear. A number that differs from the last one
        // starts a new group and must not have been seen before: 5, 5, 6 passes, while 5, 6, 5
        // fails at the second 5.
        QStringList seen;
        for (; !rows->Eof(); rows->Next()) {
            const QString invoice = rows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString();
            if (seen.isEmpty() || seen.last() != invoice) {
                EXPECT_FALSE(seen.contains(invoice)) << "an invoice's rows are together";
                seen << invoice;
            }
            // The line's control number must contain its own invoice number: for invoice 905,
            // "V905P12S40" matches, but the same text on a row of invoice 906 does not. The
            // anchors rule out anything before or after it.
            EXPECT_TRUE(rows->FieldByName(QStringLiteral("LINE_CONTROLNUMBER"))
                            ->AsString()
                            .contains(QRegularExpression(QStringLiteral("^V%1P\\d+S\\d+$").arg(invoice))))
                << rows->FieldByName(QStringLiteral("LINE_CONTROLNUMBER"))->AsString().toStdString();
            EXPECT_GT(rows->FieldByName(QStringLiteral("INTERCHANGE_CONTROLNUMBER"))->AsInteger(), 0);
        }
        // Together with the grouping check, this shows that every posted invoice reached the file.
        EXPECT_EQ(seen.size(), numbers.size()) << func;
    }
}

// The invoice run's date options reach the rows: "entered between" picks the
// services entered in the span, "occurring between" those dated in it.
TEST_F(InvoiceOutputServer, TheInvoiceRunsDateOptionsPickTheirServices)
{
    // Of the knee incident's services, one dated in October was entered in November.
    const int entered = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303")).toInt();
    // MIN over no rows gives null, which reads as 0; the updates and checks below need a real
    // service.
    ASSERT_GT(entered, 0);
    // All of the incident's services are first entered in October, and then one is moved to an
    // October service date with a November entry. The order matters, since this statement would
    // overwrite that entry date if it ran second.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET CREATED_AT = '2026-10-01 09:00:00' WHERE INCIDENT_ID = 303"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICE_DATE = '2026-10-20', CREATED_AT = '2026-11-05 "
                               "09:00:00' WHERE ID = ?"),
                {entered});
    // Bills the incident with the given date option over November and answers the IDs of the
    // services invoiced, joined by commas. They are read before the batch is removed, and the
    // removal frees the fee lines so that the next run can bill them again.
    const auto invoiced = [&](int ABatch, int AOption) {
        VarToStr(Call(Invoice, QStringLiteral("ProcessIncidentInvoice"),
                      {ABatch, 303, -1, -1, QVariant(), QString(), -1, AOption, QDate(2026, 11, 1), QDate(2026, 11, 30),
                       QDate(2026, 12, 1), -1, QStringLiteral("Y"), QString(), -1}));
        const QString services =
            Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT L.TRANSACTION_ID) FROM INVOICE_LINE L JOIN INVOICE V "
                                         "ON V.ID = L.INVOICE_ID WHERE V.BATCH_ID = ?"),
                          {ABatch})
                .toString();
        Call(Operation, QStringLiteral("RemoveInvoices"), {ABatch});
        return services;
    };
    // Option 3 goes by the entry date. The whole answer is compared, so no other service may be in
    // it.
    EXPECT_EQ(invoiced(41, 3), QString::number(entered)) << "entered in November";
    // Option 2 goes by the service date, 20 October, which lies outside the span. The list is
    // split before the search, so that ID 12 is not taken as found in 112.
    EXPECT_FALSE(invoiced(42, 2).split(u',').contains(QString::number(entered))) << "dated in October";
    // Option 0 ignores the span, although the same November dates are passed.
    EXPECT_TRUE(invoiced(43, 0).split(u',').contains(QString::number(entered))) << "every date";
}

// Reprinting a contact's invoices narrows them to the division and billing
// location chosen.
TEST_F(InvoiceOutputServer, ReprintingNarrowsToTheChosenDivisionAndLocation)
{
    // Changes from the biller of SetUp to a user holding just the reprint right, so the two list
    // functions must work without the invoice run's right.
    SignInHolding(QStringLiteral("reprinter"), {Reprint});
    // The demo's invoice 901 bills an incident of division 3 at office 2.
    const int division = 3, location = 2;
    // The incident is created with the division and office the cases ask for, and the update below
    // attaches invoice 901 to it, so the result does not depend on the incident the invoice had
    // before.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID, BILLINGLOCATION_ID, DELETED) "
                               "VALUES (9391, 245, 'Balance class', ?, ?, 'N')"),
                {division, location});
    Server.Exec(QStringLiteral("UPDATE INVOICE SET INCIDENT_ID = 9391 WHERE INVOICE_NO = 901"));
    // In each case -1 leaves a filter open. Adding 1000 gives a division or location that the
    // invoice does not have, and the answer must then be empty.
    const struct
    {
        const char *Case;
        int Division, Location;
        const char *Expected;
    } cases[] = {
        {"any", -1, -1, "901=2"},
        {"its own", division, location, "901=2"},
        {"another division", division + 1000, -1, ""},
        {"another location", -1, location + 1000, ""},
    };
    for (const auto &c : cases) {
        // Every case is asked by number and again by date, because both lists have to narrow in
        // the same way.
        EXPECT_EQ(VarToStr(Call(Lookup, QStringLiteral("InvoicesByNumber"), {245, 900, 1000, c.Division, c.Location, -1})),
                  QLatin1String(c.Expected))
            << c.Case;
        EXPECT_EQ(VarToStr(Call(Lookup, QStringLiteral("InvoicesByDate"),
                                {245, QDate(2026, 11, 1), QDate(2026, 11, 30), c.Division, c.Location, -1})),
                  QLatin1String(c.Expected))
            << c.Case;
    }
}

// Every option of an incident's invoice run narrows the services it bills:
// its own value bills the knee's services, another value bills none of them.
TEST_F(InvoiceOutputServer, EachOptionOfTheInvoiceRunNarrowsItsServices)
{
    const auto scalar = [&](const char *ASql) { return Server.Scalar(QLatin1String(ASql)); };
    // The knee's services are of fees of one fee type.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = COALESCE(FEE_ID, (SELECT MIN(ID) FROM FEE)) "
                               "WHERE INCIDENT_ID = 303"));
    // Gives every fee used by the incident the same type, so the fee type read below fits all its
    // services.
    Server.Exec(QStringLiteral("UPDATE FEE SET FEE_TYPEID = 1 WHERE ID IN (SELECT FEE_ID FROM SERVICE_TRANSACTION WHERE "
                               "INCIDENT_ID = 303)"));
    // The incident's own values are read from the database, so the cases follow the demo data and
    // not fixed IDs.
    const QVariant division = scalar("SELECT DIVISION_ID FROM INCIDENT WHERE ID = 303");
    const QVariant provider = scalar("SELECT MIN(PROVIDER_ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303");
    const QVariant party = scalar("SELECT MIN(F.PARTY_ID) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                  "F.TRANSACTION_ID WHERE T.INCIDENT_ID = 303");
    const QVariant feeType = scalar("SELECT MIN(E.FEE_TYPEID) FROM SERVICE_TRANSACTION T JOIN FEE E ON E.ID = T.FEE_ID "
                                    "WHERE T.INCIDENT_ID = 303");
    const QDate first = scalar("SELECT MIN(SERVICE_DATE) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303").toDate();
    // Each filter needs a real value to be tried with. The message prints all of them, so a
    // failure shows which one the demo data lacks.
    ASSERT_TRUE(VarToInt(division) > 0 && VarToInt(provider) > 0 && VarToInt(party) > 0 && VarToInt(feeType) > 0
                && first.isValid())
        << VarToStr(division).toStdString() << ' ' << VarToStr(provider).toStdString() << ' ' << VarToStr(party).toStdString()
        << ' ' << VarToStr(feeType).toStdString() << ' ' << first.toString().toStdString();
    // Makes the entry day equal to the service day, so one span serves both "occurring between"
    // and "entered between".
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET CREATED_AT = SERVICE_DATE || ' 09:00:00' WHERE INCIDENT_ID = 303"));
    const QDate invoiceDay(2026, 12, 1);
    // The arguments of the run: batch, incident, division, provider, -, fee
    // lines, party, date option, start, end, invoice date, style, -, note, fee type.
    const auto run = [&](int ABatch, int AIndex, const QVariant &AValue, const QVariantList &AMore = {}) {
        // Starts from a run with every option open, then sets the argument under test and any
        // further index and value pairs: {8, first, 9, invoiceDay} fills the start and end dates.
        QVariantList args{ABatch, 303, -1, -1, QVariant(), QString(), -1, 0, QVariant(), QVariant(), invoiceDay, -1,
                          QStringLiteral("Y"), QString(), -1};
        args[AIndex] = AValue;
        for (qsizetype i = 0; i + 1 < AMore.size(); i += 2)
            args[VarToInt(AMore[i])] = AMore[i + 1];
        const QStringList made =
            VarToStr(Call(Invoice, QStringLiteral("ProcessIncidentInvoice"), args)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Frees the fee lines again. Without this the next case would find nothing left to bill,
        // and a filter that wrongly lets everything through would look as if it had worked.
        Call(Operation, QStringLiteral("RemoveInvoices"), {ABatch});
        return made.size();
    };
    // The ordinary filters are tried with two different values. The three date options keep the
    // same option number in Own and Other, and what changes between the two runs is the dates in
    // More.
    const struct
    {
        const char *Option;
        int Index;
        QVariant Own, Other;
        QVariantList More; // further arguments: index, value
    } cases[] = {
        {"division", 2, division, VarToInt(division) + 1000, {}},
        {"provider", 3, provider, VarToInt(provider) + 1000, {}},
        {"party", 6, party, VarToInt(party) + 1000, {}},
        {"fee type", 14, feeType, VarToInt(feeType) + 1000, {}},
        {"up to the end of a month", 7, 1, 1, {9, first}},
        {"occurring between", 7, 2, 2, {8, first, 9, invoiceDay}},
        {"entered between", 7, 3, 3, {8, first, 9, invoiceDay}},
    };
    // Every run gets a batch number of its own, so removing one batch cannot touch the invoices of
    // another.
    int batch = 61;
    for (const auto &c : cases) {
        EXPECT_GT(run(batch++, c.Index, c.Own, c.More), 0) << c.Option;
        QVariantList other = c.More;
        // A date option's other value is a span that ends before the first service.
        for (qsizetype i = 0; i + 1 < other.size(); i += 2)
            if (other[i + 1].typeId() == QMetaType::QDate)
                other[i + 1] = first.addDays(i == other.size() - 2 ? -1 : -30);
        // For options without dates the list is empty and the changed value alone must leave
        // nothing to bill.
        EXPECT_EQ(run(batch++, c.Index, c.Other, other), 0) << c.Option;
    }
}

// Every option the three invoice dialogs return reaches its run and changes
// the invoices made: a filter's own value bills the knee incident's services
// and another value none of them; the invoice date, note and style are what
// the invoices carry. The incident dialog's division and location are shown
// disabled on the incident's own and are no option of the user's.
TEST_F(InvoiceOutputServer, EveryOptionOfTheClientIncidentAndPayorRunsChangesTheInvoicesMade)
{
    // The test calls all three runs, so its user holds the payor run's 20021 as well as the
    // invoice run's right; the payor run also passes that number as an argument.
    SignInHolding(QStringLiteral("runner"), {InvoiceRun, 20021});
    const auto scalar = [&](const QString &ASql) { return Server.Scalar(ASql); };
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = COALESCE(FEE_ID, (SELECT MIN(ID) FROM FEE)) "
                               "WHERE INCIDENT_ID = 303"));
    Server.Exec(QStringLiteral("UPDATE FEE SET FEE_TYPEID = 1 WHERE ID IN (SELECT FEE_ID FROM SERVICE_TRANSACTION WHERE "
                               "INCIDENT_ID = 303)"));
    // Every service entered on its day; no day of the demo before the first
    // nor after the invoice day (whatever today is).
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET CREATED_AT = SERVICE_DATE || ' 09:00:00'"));
    // The first ten characters are the date without any time part, which is what the ISO format
    // expects. The dates are taken over all services, because the client and payor runs are not
    // tied to incident 303.
    const QDate first = QDate::fromString(scalar(QStringLiteral("SELECT MIN(SUBSTR(SERVICE_DATE, 1, 10)) FROM "
                                                                "SERVICE_TRANSACTION")).toString(), Qt::ISODate);
    const QDate last = QDate::fromString(scalar(QStringLiteral("SELECT MAX(SUBSTR(SERVICE_DATE, 1, 10)) FROM "
                                                               "SERVICE_TRANSACTION")).toString(), Qt::ISODate);
    ASSERT_TRUE(first.isValid() && last.isValid());
    // One day after the last service, so a span from the first service to the invoice day covers
    // them all.
    const QDate invoiceDay = last.addDays(1);
    const QVariant client = scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = 303"));
    // A payor is found as a party to the incident's fees who is not its client.
    const QVariant payor = scalar(QStringLiteral("SELECT MIN(F.PARTY_ID) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON "
                                                 "T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE "
                                                 "T.INCIDENT_ID = 303 AND F.PARTY_ID <> I.CLIENT_ID"));
    const QVariant division = scalar(QStringLiteral("SELECT DIVISION_ID FROM INCIDENT WHERE ID = 303"));
    const QVariant provider = scalar(QStringLiteral("SELECT MIN(PROVIDER_ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303"));
    const QVariant feeType = scalar(QStringLiteral("SELECT MIN(E.FEE_TYPEID) FROM SERVICE_TRANSACTION T JOIN FEE E ON "
                                                   "E.ID = T.FEE_ID WHERE T.INCIDENT_ID = 303"));
    const QVariant billing = scalar(QStringLiteral("SELECT BILLINGLOCATION_ID FROM INCIDENT WHERE ID = 303"));
    // A service's own location comes before that of its incident, which is used where the service
    // names none.
    const QVariant service = scalar(QStringLiteral("SELECT MIN(COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID)) FROM "
                                                   "SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE "
                                                   "T.INCIDENT_ID = 303"));
    // The generic invoice, where the demo insurer's own style is another.
    const QVariant style = 2;
    // Checks each value by name before any run, as a filter tried with a missing value would prove
    // nothing.
    for (const auto &[name, value] : {std::pair{"client", client}, std::pair{"payor", payor}, std::pair{"division", division},
                                      std::pair{"provider", provider}, std::pair{"fee type", feeType},
                                      std::pair{"billing office", billing}, std::pair{"service office", service}})
        ASSERT_GT(VarToInt(value), 0) << name;
    // Each run's arguments with every option open, and where each option stands.
    struct TRunOf
    {
        // The numbers are positions in Args, which differ from run to run. The last four default
        // to -1, meaning that the run has no such option, and the tests below leave it out.
        const char *Name, *Func;
        QVariantList Args;
        int Division, Provider, DateOption, Start, End, InvoiceDate, Note, FeeType;
        int Party = -1, Location = -1, BillingLocation = -1, Style = -1;
    };
    // The positions follow the member order of TRunOf. For the client run, the final -1, 8 says
    // that it has no party option and that the service office stands at index 8. Index 0 holds the
    // batch and is filled in for each run.
    const TRunOf runs[] = {
        {"incident", "ProcessIncidentInvoice",
         {0, 303, -1, -1, QVariant(), QString(), -1, 0, QVariant(), QVariant(), invoiceDay, -1, QStringLiteral("Y"), QString(), -1},
         2, 3, 7, 8, 9, 10, 13, 14, 6},
        {"client", "ProcessClientInvoice",
         {0, client, -1, -1, 0, QVariant(), QVariant(), invoiceDay, -1, InvoiceRun, QString(), -1},
         2, 3, 4, 5, 6, 7, 10, 11, -1, 8},
        {"payor", "ProcessPayorInvoice",
         {0, payor, -1, -1, -1, QString(), 0, QVariant(), QVariant(), invoiceDay, -1, -1, -1, 20021, QString(), -1},
         3, 4, 6, 7, 8, 9, 14, 15, 2, 12, 11, 10},
    };
    // Raised before each use, so the first run is batch 72.
    int batch = 71;
    // The invoices a run makes with the arguments changed as given (index,
    // value pairs); each is removed again after AInspect read it.
    const auto made = [&](const TRunOf &ARun, const QVariantList &AChanges, const std::function<void(int)> &AInspect = {}) {
        // Works on a copy, so the changes of one run do not carry over into the next.
        QVariantList args = ARun.Args;
        args[0] = ++batch;
        for (qsizetype i = 0; i + 1 < AChanges.size(); i += 2)
            args[VarToInt(AChanges[i])] = AChanges[i + 1];
        const QStringList lines = VarToStr(Call(Invoice, QLatin1String(ARun.Func), args)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Has to happen before the removal below, while the batch's invoices still exist.
        if (AInspect)
            AInspect(batch);
        Call(Operation, QStringLiteral("RemoveInvoices"), {batch});
        return lines.size();
    };
    int options = 0;
    for (const TRunOf &r : runs) {
        // With every option open the run must bill something. Otherwise an empty result for a
        // wrong filter value below would mean nothing.
        ASSERT_GT(made(r, {}), 0) << r.Name << " run bills the knee";
        // The filters: (option, own value, another value, further changes).
        struct TFilter
        {
            // OtherMore holds the dates for the second run, where a date option differs by its
            // span and not by its number. For the other filters it stays empty.
            const char *Option;
            int Index;
            QVariant Own, Other;
            QVariantList More, OtherMore;
        };
        // The first span covers every service. The second ends the day before the first service,
        // so it must find none under either date option.
        const QVariantList span{r.Start, first, r.End, invoiceDay};
        const QVariantList before{r.Start, first.addDays(-30), r.End, first.addDays(-1)};
        std::vector<TFilter> filters{
            {"division", r.Division, division, VarToInt(division) + 1000, {}, {}},
            {"provider", r.Provider, provider, VarToInt(provider) + 1000, {}, {}},
            {"fee type", r.FeeType, feeType, VarToInt(feeType) + 1000, {}, {}},
            {"up to the end of a month", r.DateOption, 1, 1, {r.End, invoiceDay}, {r.End, first.addDays(-1)}},
            {"occurring between", r.DateOption, 2, 2, span, before},
            {"entered between", r.DateOption, 3, 3, span, before},
        };
        // Index 2 marks the payor run, where this position holds an incident, so it is tried with
        // 303 and 100303. In the incident run the position holds the party, which is tried with
        // the payor.
        if (r.Party >= 0)
            filters.push_back({"party or incident", r.Party, r.Party == 2 ? QVariant(303) : payor,
                               r.Party == 2 ? QVariant(303 + 100000) : QVariant(VarToInt(payor) + 1000), {}, {}});
        if (r.Location >= 0)
            filters.push_back({"service office", r.Location, service, VarToInt(service) + 1000, {}, {}});
        if (r.BillingLocation >= 0)
            filters.push_back({"billing office", r.BillingLocation, billing, VarToInt(billing) + 1000, {}, {}});
        for (const TFilter &f : filters) {
            ++options;
            // The option and its value come first and any dates follow as further pairs, all set
            // in one run.
            EXPECT_GT(made(r, QVariantList{f.Index, f.Own} + f.More), 0) << r.Name << ": " << f.Option;
            // Falls back to More where a filter has no separate dates for its second run, so the
            // two runs differ in the filter's value alone.
            EXPECT_EQ(made(r, QVariantList{f.Index, f.Other} + (f.OtherMore.isEmpty() ? f.More : f.OtherMore)), 0)
                << r.Name << ": " << f.Option;
        }
        // What the invoices carry: the invoice day, the note and the style.
        const QDate day = invoiceDay.addDays(3);
        // The date set here lies three days after the default invoice day, so an option that is
        // ignored leaves the default in place and is noticed. Each entry names the column where
        // its value should end up.
        QList<std::tuple<const char *, int, QVariant, const char *>> carried{
            {"invoice date", r.InvoiceDate, day, "SUBSTR(INVOICE_DATE, 1, 10)"},
            {"note", r.Note, QStringLiteral("Asked of %1").arg(QLatin1String(r.Name)), "INVOICE_NOTE"}};
        if (r.Style >= 0)
            carried.append({"invoice style", r.Style, style, "INVOICESTYLE_ID"});
        for (const auto &c : carried) {
            const auto &[option, index, value, column] = c;
            // The column name is placed in the text, as SQL cannot bind one as a parameter; the
            // batch is bound. DISTINCT folds the invoices' equal values into one.
            const QString sql =
                QStringLiteral("SELECT GROUP_CONCAT(DISTINCT %1) FROM INVOICE WHERE BATCH_ID = ?").arg(QLatin1String(column));
            ++options;
            QStringList values;
            // The count is not used here; the callback reads the column while the batch is still
            // there.
            made(r, {index, value}, [&](int ABatch) {
                values = Server.Scalar(sql, {ABatch}).toString().split(u',');
            });
            // Dates are compared as ISO text, the form that the ten-character SUBSTR gives.
            const QString expected = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
            // Expecting a list of exactly one value also catches a run in which some invoices
            // carry something else.
            EXPECT_EQ(values, QStringList{expected}) << r.Name << ": " << option;
        }
    }
    // The count is 30: seven filters each for the incident and client runs and nine for the payor
    // run, then two carried values for each of the first two runs and three for the payor run,
    // which also has a style.
    std::cout << "[ options  ] " << options << " options of the client, incident and payor invoice runs reach the rows\n";
}

// Invoice 901 carries its billing office while its incident names none:
// reprinting by date or number at that office finds it, as the contact's
// invoices carrying that office say; at another office, not.
TEST_F(InvoiceOutputServer, ReprintingFindsAnInvoiceAtTheBillingOfficeItCarries)
{
    SignInHolding(QStringLiteral("reprinter"), {Reprint});
    // No billing office is given for this incident, so a match on office can come from the invoice
    // alone.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DELETED) VALUES (9392, 245, 'Balance class', "
                               "'N')"));
    Server.Exec(QStringLiteral("UPDATE INVOICE SET INCIDENT_ID = 9392, BILLINGLOCATION_ID = 1 WHERE INVOICE_NO = 901"));
    // Builds the expected answer straight from the invoices of contact 245 at office 1, in the
    // same "number=style" form as the reprint lists. Unposted invoices, with their negative
    // numbers, are left out.
    const QString carried =
        Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(INVOICE_NO || '=' || INVOICESTYLE_ID) FROM INVOICE WHERE (PARTY_ID "
                                     "= 245 OR CLIENT_ID = 245) AND BILLINGLOCATION_ID = 1 AND INVOICE_NO > 0 AND "
                                     "INVOICE_DATE BETWEEN '2026-11-01' AND '2026-11-30'"))
            .toString();
    // Pins the expected value itself, so that two empty strings cannot pass as agreement in the
    // loop below.
    EXPECT_EQ(carried, QStringLiteral("901=2"));
    // Office 1 is the one the invoice carries and must find it; office 2 must give an empty answer
    // from both lists.
    for (int office : {1, 2}) {
        const QString byDate = VarToStr(
            Call(Lookup, QStringLiteral("InvoicesByDate"), {245, QDate(2026, 11, 1), QDate(2026, 11, 30), -1, office, -1}));
        const QString byNumber = VarToStr(Call(Lookup, QStringLiteral("InvoicesByNumber"), {245, 900, 1000, -1, office, -1}));
        std::cout << "office " << office << ": by date \"" << byDate.toStdString() << "\", by number \""
                  << byNumber.toStdString() << "\", the invoices carrying office 1 \"" << carried.toStdString() << "\"\n";
        EXPECT_EQ(byDate, office == 1 ? carried : QString());
        EXPECT_EQ(byNumber, office == 1 ? carried : QString());
    }
}
