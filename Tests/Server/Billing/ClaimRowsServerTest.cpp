// The rows claims are made from on the demo server: each read of a claim
// file's rows carries interchange and group control numbers no other read
// had, from any session; the red form's rows carry the claim's boxes, six
// lines to a form; the eligibility request names the treating provider's NPI
// from her records, never from the contact.
#include "DemoClaimForPayorSettings.h"
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace ClaimRowsServerTestLocal {

// Tests alter the demo database directly with Server.Exec and then read rows back through a
// signed-in client, so each expectation covers the whole way from stored record to answered field.
// A read has two steps: BeginQueue takes the invoice number and answers a queue number, and
// OpenQuery takes that number with the name of the row function. The two helpers do both steps for
// invoice 3000. Some tests spell the steps out because they need the data set itself, several
// fields of one row, or a queue that outlives one read.
class ClaimRowsServer : public TDemoServerTest
{
protected:
    // A field of each row of invoice 3000 as the function answers it ("|"
    // between rows): the claim file's rows, or the red form's (style 19).
    QString InvoiceField(const char *AFunc, const char *AField)
    {
        // The invoice goes in by its number as text, and the integer that comes back is what the
        // row functions take as InvoiceQueueID. A fresh queue is begun on each call.
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        // The second parameter differs by function: HCFARedForm2 takes an invoice style, here 19,
        // while any other name passed in is read as a claim file with BatchID -1. A new function
        // that wants other parameters needs its own branch here.
        const bool form = QLatin1String(AFunc) == QLatin1String("HCFARedForm2");
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(
            QStringLiteral("SERVICE_INVOICE"), QLatin1String(AFunc),
            {QStringLiteral("InvoiceQueueID"), form ? QStringLiteral("UsingInvoiceStyleID") : QStringLiteral("BatchID")},
            {queue, form ? 19 : -1}));
        // The marker keeps a failed or empty read apart from a row whose field is empty. Without
        // it, a test that expects an empty box would pass when no row came back at all.
        if (!rows || !rows->Active() || rows->RecordCount() == 0)
            return QStringLiteral("<no rows>");
        QStringList values;
        for (rows->First(); !rows->Eof(); rows->Next())
            values << rows->FieldByName(QLatin1String(AField))->AsString();
        // The bars also tell the number of rows: two rows with an empty field give "|", one such
        // row gives an empty string, and a single filled row has no bar. Callers that want only
        // the first row cut the text at the first bar.
        return values.join(u'|');
    }
    // The claim rows of the demo's posted 5010 invoice 3000, read through a
    // queue as the invoice screen reads them.
    std::pair<QString, QString> ControlNumbers(TKalmoraAppTransportClient &AClient, const char *AFunc)
    {
        // The queue is begun on the client passed in and not on the fixture's own, so the queue
        // and the read that uses it belong to the same session.
        const int queue = VarToInt(AClient.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(AClient.OpenQuery(QStringLiteral("SERVICE_INVOICE"), QString::fromLatin1(AFunc),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                                         {queue, -1}));
        // An empty pair stands for a failed read. The caller asserts that the interchange number
        // is not empty, which turns this into a test failure.
        if (!rows || !rows->Active() || rows->RecordCount() == 0)
            return {};
        rows->First();
        // Only the first row is looked at. The pair is ordered interchange first, then group, and
        // the caller unpacks it in that order.
        return {rows->FieldByName(QStringLiteral("INTERCHANGE_CONTROLNUMBER"))->AsString(),
                rows->FieldByName(QStringLiteral("GROUP_CONTROLNUMBER"))->AsString()};
    }
};

} // namespace ClaimRowsServerTestLocal

using ClaimRowsServerTestLocal::ClaimRowsServer;

// Six reads are made, three turns of a session with two file formats each, and all six numbers go
// into one set. A number repeated between sessions, between formats or between two reads of one
// session is therefore caught.
TEST_F(ClaimRowsServer, EveryReadOfAClaimFilesRowsHasControlNumbersOfItsOwn)
{
    std::unique_ptr<TKalmoraAppTransportClient> other;
    // A fatal assertion inside a helper only leaves the helper. The macro makes it stop this test
    // too, so the loop below does not go on to use a session that was not set up.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(other, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    QSet<QString> seen;
    // The first session comes round again after the second. A count kept per session would repeat
    // itself on the second turn, and the third turn checks that the first session moves past the
    // numbers taken in the meantime.
    for (TKalmoraAppTransportClient *session : {Client.get(), other.get(), Client.get()})
        for (const char *func : {"I837P5010", "I837P4010"}) {
            // The 4010 rows are read with the invoice at style 9 and the 5010 rows with it at
            // style 17, so the style is switched just before the read.
            if (QLatin1String(func) == QLatin1String("I837P4010"))
                Server.Exec(QStringLiteral("UPDATE INVOICE SET INVOICESTYLE_ID = 9 WHERE INVOICE_NO = 3000"));
            const auto [interchange, group] = ControlNumbers(*session, func);
            // The style goes back before the checks, so the next turn's 5010 read finds the
            // invoice at 17 again. After a 5010 read the update changes nothing.
            Server.Exec(QStringLiteral("UPDATE INVOICE SET INVOICESTYLE_ID = 17 WHERE INVOICE_NO = 3000"));
            // This one is fatal because two empty numbers would satisfy the equality below and say
            // nothing about the file.
            ASSERT_FALSE(interchange.isEmpty()) << func;
            EXPECT_EQ(group, interchange) << func;
            EXPECT_FALSE(seen.contains(interchange)) << func << " " << interchange.toStdString();
            // Added after the lookup; adding it first would make the check above fail on each
            // read.
            seen << interchange;
        }
}

// The demo's treating provider of the incident has her number of the claim
// files only; the NPI her provider record keeps comes first.
TEST_F(ClaimRowsServer, TheEligibilityRequestNamesTheProvidersNpiFromHerRecords)
{
    // Each call runs the report again for the same incident and payor, so the second call sees the
    // provider record inserted between the two. The last name is checked as well, so that a
    // changed number cannot come from a different provider's row.
    const auto npi = [this] {
        std::unique_ptr<TDataSet> row(Client->OpenQuery(Report, QStringLiteral("InsuranceEligibility"),
                                                        {QStringLiteral("IncidentID"), QStringLiteral("PayorID")}, {301, 251}));
        EXPECT_TRUE(row && row->Active() && row->RecordCount() == 1);
        EXPECT_EQ(row->FieldByName(QStringLiteral("PROVIDER_LASTNAME"))->AsString(), QStringLiteral("Adams"));
        return row->FieldByName(QStringLiteral("PROVIDER_NPI"))->AsString();
    };
    // Before the insert the answer is the number kept for the claim files. It has to differ from
    // the one inserted next, or the second check could not show which source was used.
    EXPECT_EQ(npi(), QStringLiteral("1234567893"));
    // The NPI is read from the LICENSE column of PROVIDER. The row is keyed by 221, and the answer
    // moves from 1234567893 to 1669420386 once it exists.
    Server.Exec(QStringLiteral("INSERT INTO PROVIDER (ID, LICENSE) VALUES (221, '1669420386')"));
    EXPECT_EQ(npi(), QStringLiteral("1669420386"));
}

// The claim file names each line's provider by the NPI the eligibility
// request names her by: her provider record's, ahead of the claim files' code.
TEST_F(ClaimRowsServer, TheClaimFileAndTheEligibilityRequestNameTheSameNpi)
{
    // The provider is found through the invoice's line and the service transaction behind it.
    // LIMIT 1 takes one line's provider, while the loop below expects the same NPI on each row, so
    // the invoice's lines must share that provider.
    const int provider = Server.Scalar(QStringLiteral("SELECT T.PROVIDER_ID FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID = "
                                                      "V.ID JOIN SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID WHERE "
                                                      "V.INVOICE_NO = 3000 LIMIT 1"))
                             .toInt();
    // A query that finds nothing converts to 0, which would otherwise go on as a provider ID in
    // the insert below.
    ASSERT_GT(provider, 0);
    // OR REPLACE covers both a provider with a record and one without. It puts a new row in place
    // of an old one, so columns not listed here do not keep their earlier values.
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PROVIDER (ID, LICENSE) VALUES (?, '1669420386')"), {provider});
    const int queue =
        VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {QStringLiteral("3000")}));
    std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010"),
                                                     {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, -1}));
    // The row count is part of the assertion because the loop would run zero times over an empty
    // set and the test would pass without comparing anything.
    ASSERT_TRUE(rows && rows->Active() && rows->RecordCount() > 0);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // The line's provider and the rendering provider are separate fields, and both must follow
        // the provider record.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("PROVIDER_NPI"))->AsString(), QStringLiteral("1669420386"));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("RENDERINGPROVIDER_NPI"))->AsString(), QStringLiteral("1669420386"));
    }
}

// The red form's rows carry the claim's boxes from the records the claim
// file is made from, and six service lines go on a form: the seventh opens
// the claim's second form.
TEST_F(ClaimRowsServer, TheClaimFormsRowsCarryTheBoxesSixLinesToAForm)
{
    // The invoice's line is joined to a list of six numbers, which adds six copies to the one
    // already there and makes seven. UNION drops equal values, so the six numbers must differ;
    // repeating one would add fewer lines.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, AMOUNT) SELECT INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, AMOUNT FROM INVOICE_LINE, (SELECT 1 UNION SELECT 2 UNION SELECT 3 UNION "
                               "SELECT 4 UNION SELECT 5 UNION SELECT 6) WHERE INVOICE_ID = (SELECT ID FROM INVOICE WHERE "
                               "INVOICE_NO = 3000)"));
    const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                {QStringLiteral("3000")}));
    std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFARedForm2"),
                                                     {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                                                     {queue, 19}));
    ASSERT_TRUE(rows && rows->Active());
    // The page numbers are collected in row order, so the comparison below checks the order of the
    // lines as well as how many fall on each form.
    QStringList forms;
    for (rows->First(); !rows->Eof(); rows->Next())
        forms << rows->FieldByName(QStringLiteral("PAGE_NUMBER"))->AsString();
    // Seven lines give six rows on form 1 and one on form 2. A demo invoice that started with more
    // than one line would change this list.
    EXPECT_EQ(forms, QStringList({"1", "1", "1", "1", "1", "1", "2"}));
    // The loop left the data set past its last row. It must go back to the first before the boxes
    // are read, because the reader below takes whatever row the set stands on.
    rows->First();
    const auto box = [&rows](const char *AField) { return rows->FieldByName(QLatin1String(AField))->AsString(); };
    EXPECT_EQ(box("CLIENT_NAME"), QStringLiteral("Sutton, Grace"));
    EXPECT_EQ(box("POLICYHOLDER_NAME"), QStringLiteral("Sutton, Grace")) << "she holds her policy herself";
    EXPECT_EQ(box("POLICYHOLDER_RELATION"), QStringLiteral("F"));
    EXPECT_EQ(box("POLICY_ID"), QStringLiteral("SRH3000"));
    EXPECT_EQ(box("PAYOR_CATEGORY"), QStringLiteral("GROUP HEALTH PLAN"));
    EXPECT_EQ(box("PROVIDER_NPI"), QStringLiteral("1992753883"));
    // Despite its name, this field holds the billing office's NPI when the payor has chosen
    // nothing else. The field above it is the treating provider's, so the two numbers must not be
    // swapped.
    EXPECT_EQ(box("BILLINGOFFICE_PAYORNO"), QStringLiteral("1669420386"));
    EXPECT_EQ(box("BILLINGLOCATION_TAXID"), QStringLiteral("987654321"));
    // EIN is a yes/no mark that goes with the tax number checked above; it does not hold a number
    // itself.
    EXPECT_EQ(box("EIN"), QStringLiteral("Y"));
    EXPECT_EQ(box("HCFA_FEECODE"), QStringLiteral("97110"));
    // This is the charge of one line and not of the claim, so the six copied lines leave it at 45.
    // A whole number this small is exact as a double, so a plain comparison will do.
    EXPECT_EQ(box("SERVICE_CHARGE").toDouble(), 45);
}

// A claim of a $300,000,000,000.00 line and three dimes: added up in
// floating point its total charge is $300,000,000,000.2999, never billed.
TEST_F(ClaimRowsServer, AClaimsTotalChargeIsTheExactSumOfItsLines)
{
    // The amounts are written as text, which keeps them out of floating point on the way in. This
    // update must come before the insert below, since it sets each line of the invoice and would
    // overwrite the dimes.
    Server.Exec(QStringLiteral("UPDATE INVOICE_LINE SET AMOUNT = '300000000000.00' WHERE INVOICE_ID = (SELECT ID FROM INVOICE "
                               "WHERE INVOICE_NO = 3000)"));
    // Three copies of the one line are added at 0.10 each; the list in the join sets how many.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, AMOUNT) SELECT INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, '0.10' FROM INVOICE_LINE, (SELECT 1 UNION SELECT 2 UNION SELECT 3) WHERE "
                               "INVOICE_ID = (SELECT ID FROM INVOICE WHERE INVOICE_NO = 3000)"));
    const int queue =
        VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {QStringLiteral("3000")}));
    std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010"),
                                                     {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, -1}));
    ASSERT_TRUE(rows && rows->Active());
    // One large line and three dimes make four rows. With another number of lines the expected sum
    // below would not hold.
    ASSERT_EQ(rows->RecordCount(), 4);
    // Each row repeats the claim's total: 300000000000.00 plus 3 times 0.10 is 300000000000.30,
    // and the currency's text drops the last zero. Comparing text shows the exact digits, where a
    // comparison of doubles could hide a small error.
    for (rows->First(); !rows->Eof(); rows->Next())
        EXPECT_EQ(VarToCurrency(rows->FieldByName(QStringLiteral("TOTAL_CHARGE"))->AsVariant()).ToString().toStdString(),
                  "300000000000.3");
}

// Boxes 26, 31, 33 and 33a show what the payor's choices name: a payor
// without a choice gets the form's own (file number, treating provider,
// billing office and its NPI), and each choice changes its box only.
TEST_F(ClaimRowsServer, TheClaimFormsBoxesShowWhatThePayorChose)
{
    // One queue serves all the reads of this test, while the payor's choices change between them.
    // The expectations hold because the rows are made from the records at each OpenQuery, not
    // fixed when the queue begins.
    const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                {QStringLiteral("3000")}));
    // Sets the payor to exactly one choice, or to none when the column name is empty, and answers
    // the four boxes of the form's first row by field name.
    const auto boxes = [&](const QString &AColumn, const QVariant &AChoice) {
        // All four choices are cleared first, so that a case does not inherit the one before it
        // and the order of the cases does not matter.
        Server.Exec(QStringLiteral("UPDATE PAYOR SET HCFA_BOX26_SHOW = NULL, HCFA_31_SHOW = NULL, HCFA_33_SHOW = NULL, "
                                   "HCFA_33AB_SHOW = NULL WHERE ID = (SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000)"));
        // The column name is put into the statement's text because SQL cannot bind a name as a
        // parameter; the choice itself is bound.
        if (!AColumn.isEmpty())
            Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = ? WHERE ID = (SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = "
                                       "3000)").arg(AColumn), {AChoice});
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFARedForm2"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                                                         {queue, 19}));
        QHash<QString, QString> shown;
        // An empty result fails the assertion on the first read, and in the case loop it cannot
        // equal an expected set of four boxes.
        if (!rows || !rows->Active() || rows->RecordCount() == 0)
            return shown;
        rows->First();
        for (const char *f : {"CLIENT_FILENUMBER", "PRIMARY_PROVIDER", "BILLINGOFFICE_NAME", "BILLINGOFFICE_PAYORNO"})
            shown.insert(QLatin1String(f), rows->FieldByName(QLatin1String(f))->AsString());
        return shown;
    };
    // The incident is managed by another provider than the one treating.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = (SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = "
                               "301) WHERE ID = (SELECT INCIDENT_ID FROM INVOICE WHERE INVOICE_NO = 3000)"));
    // The payor's boxes without any choice are the base for the cases below. They are read after
    // the incident got its other managing provider, so that base and cases differ by the payor's
    // choice alone.
    const QHash<QString, QString> own = boxes(QString(), QVariant());
    ASSERT_FALSE(own.isEmpty());
    const QString office = own.value(QStringLiteral("BILLINGOFFICE_NAME"));
    const QString file = own.value(QStringLiteral("CLIENT_FILENUMBER"));
    ASSERT_FALSE(office.isEmpty());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(own.value(QStringLiteral("BILLINGOFFICE_PAYORNO")), QStringLiteral("1669420386"));
    const QString treating = own.value(QStringLiteral("PRIMARY_PROVIDER"));
    // Box 31 can show either of these, so equal texts would make the cases for them impossible to
    // tell apart.
    EXPECT_NE(treating, office);
    // The managing provider's name is built from the contact as first name, space, last name, and
    // not taken from the rows under test, which would only compare the form with itself.
    const QString managing = Server.Scalar(QStringLiteral("SELECT TRIM(P.FIRST_NAME || ' ' || P.LAST_NAME) FROM INVOICE V JOIN "
                                                          "INCIDENT I ON I.ID = V.INCIDENT_ID JOIN CONTACT P ON P.ID = "
                                                          "I.PRIMARY_PROVIDERID WHERE V.INVOICE_NO = 3000"))
                                 .toString();
    // The number is looked up in the order the eligibility test expects: the provider record's
    // LICENSE first, with a blank one counted as none, and then the external code kept under
    // invoice setting 8.
    const QString managingNpi =
        Server.Scalar(QStringLiteral("SELECT COALESCE((SELECT NULLIF(TRIM(PV.LICENSE), '') FROM PROVIDER PV WHERE PV.ID = "
                                     "I.PRIMARY_PROVIDERID), (SELECT X.EXTERNAL_CODE FROM PROVIDER_XCODE X WHERE "
                                     "X.PROVIDER_ID = I.PRIMARY_PROVIDERID AND X.INVOICESETTING_ID = 8)) FROM INVOICE V JOIN "
                                     "INCIDENT I ON I.ID = V.INCIDENT_ID WHERE V.INVOICE_NO = 3000"))
            .toString();
    ASSERT_FALSE(managing.isEmpty());
    ASSERT_FALSE(managingNpi.isEmpty());
    // These two checks guard the table below. If the managing and the treating provider had the
    // same name or NPI, a form that mixed them up would still pass. Only the text before the first
    // comma is compared, since the treating provider's box may carry more after the name.
    ASSERT_NE(managing, treating.section(u',', 0, 0));
    ASSERT_NE(managingNpi, QStringLiteral("1992753883"));
    // Each case gives a column, the choice written to it, the one box it may change and the text
    // expected there. For the file number, "FO" shows the file, "IN" the invoice number and "FI"
    // both joined by a dash. The treating provider appears in box 31 with her full text, but in
    // box 33 only up to the first comma.
    const struct {
        const char *Column, *Choice, *Box;
        QString Shown;
    } cases[] = {
        {"HCFA_BOX26_SHOW", "FO", "CLIENT_FILENUMBER", file},
        {"HCFA_BOX26_SHOW", "IN", "CLIENT_FILENUMBER", QStringLiteral("3000")},
        {"HCFA_BOX26_SHOW", "FI", "CLIENT_FILENUMBER", file + QStringLiteral("-3000")},
        {"HCFA_31_SHOW", "M", "PRIMARY_PROVIDER", managing},
        {"HCFA_31_SHOW", "C", "PRIMARY_PROVIDER", office},
        {"HCFA_31_SHOW", "T", "PRIMARY_PROVIDER", treating},
        {"HCFA_31_SHOW", "Z", "PRIMARY_PROVIDER", QStringLiteral("SIGNATURE ON FILE")},
        {"HCFA_31_SHOW", "X", "PRIMARY_PROVIDER", QString()},
        {"HCFA_33_SHOW", "B", "BILLINGOFFICE_NAME", office},
        {"HCFA_33_SHOW", "A", "BILLINGOFFICE_NAME", managing},
        {"HCFA_33_SHOW", "C", "BILLINGOFFICE_NAME", treating.section(u',', 0, 0)},
        {"HCFA_33AB_SHOW", "B", "BILLINGOFFICE_PAYORNO", QStringLiteral("1669420386")},
        {"HCFA_33AB_SHOW", "A", "BILLINGOFFICE_PAYORNO", managingNpi},
        {"HCFA_33AB_SHOW", "C", "BILLINGOFFICE_PAYORNO", QStringLiteral("1992753883")},
    };
    for (const auto &c : cases) {
        // The expected set starts as a copy of the unchosen boxes with one replaced. Comparing
        // whole sets checks the changed box and that the other three stayed as they were.
        QHash<QString, QString> expected = own;
        expected.insert(QLatin1String(c.Box), c.Shown);
        EXPECT_EQ(boxes(QLatin1String(c.Column), QLatin1String(c.Choice)), expected) << c.Column << "=" << c.Choice;
    }
}

// The claim file's pay-to loop carries the payor's own pay-to address where
// the payor names one, whole (its name the practice's when it names none),
// and the practice's address otherwise.
TEST_F(ClaimRowsServer, APayorsOwnPayToAddressReplacesThePractices)
{
    // The practice's region is cleared on purpose: a region code in the rows can then only have
    // come from the payor's address.
    Server.Exec(QStringLiteral("UPDATE INVOICE_SETTING SET COMPANY_NAME = 'Kalmora Billing', STREET = '1 Main St', CITY = "
                               "'Springfield', POSTAL_CODE = '62701', REGION_ID = NULL WHERE ID = 8"));
    // The first region with a code is taken, because a region without one would look the same as
    // no region at all in the rows.
    const QVariant region = Server.Scalar(QStringLiteral("SELECT ID FROM REGIONS WHERE COALESCE(CODE, '') <> '' ORDER BY ID LIMIT 1"));
    const QString regionCode = Server.Scalar(QStringLiteral("SELECT CODE FROM REGIONS WHERE ID = ?"), {region}).toString();
    ASSERT_FALSE(regionCode.isEmpty());
    const auto payTo = [&] {
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, -1}));
        QStringList parts;
        // An empty list cannot equal the five parts a case expects, so a failed read shows up as a
        // failed comparison.
        if (!rows || !rows->Active() || rows->RecordCount() == 0)
            return parts;
        rows->First();
        // The order of these fields is the order of the expected lists below: name, street, city,
        // region code, postal code. Change both together.
        for (const char *f : {"PAYTO_NAME", "PAYTO_STREET", "PAYTO_CITY", "PAYTO_REGIONCODE", "PAYTO_POSTALCODE"})
            parts << rows->FieldByName(QLatin1String(f))->AsString();
        return parts;
    };
    const QString payor = QStringLiteral("(SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000)");
    // The street decides. In the second case the payor has a name, city and postal code but no
    // street, and the practice's whole address is sent. In the fourth it has a street but no name,
    // and only the name comes from the practice.
    const struct {
        const char *Name, *Street, *City, *Zip;
        QStringList Sent;
    } cases[] = {
        {"", "", "", "", {"Kalmora Billing", "1 Main St", "Springfield", "", "62701"}},
        {"Lockbox 7", "", "Albany", "12207", {"Kalmora Billing", "1 Main St", "Springfield", "", "62701"}},
        {"Lockbox 7", "PO Box 77", "Albany", "12207", {"Lockbox 7", "PO Box 77", "Albany", regionCode, "12207"}},
        {"", "PO Box 77", "Albany", "12207", {"Kalmora Billing", "PO Box 77", "Albany", regionCode, "12207"}},
    };
    for (const auto &c : cases) {
        // Each case writes all five columns, so nothing needs resetting between cases. The region
        // is set even where the street is blank, and the first two cases expect an empty region
        // code there, which shows that a region alone does not bring in the payor's address.
        Server.Exec(QStringLiteral("UPDATE PAYOR SET EDI_LOOP2010AB_NAME = ?, EDI_LOOP2010AB_STREET = ?, EDI_LOOP2010AB_CITY = "
                                   "?, EDI_LOOP2010AB_ZIP = ?, EDI_LOOP2010AB_REGIONID = ? WHERE ID = %1").arg(payor),
                    {QLatin1String(c.Name), QLatin1String(c.Street), QLatin1String(c.City), QLatin1String(c.Zip), region});
        EXPECT_EQ(payTo(), c.Sent) << c.Name << "/" << c.Street;
    }
}

// Box 32 names the service facility where the claim's service office is not
// its billing office, or always when the payor asks; never when the payor
// excludes it, and then the claim file's row says so too.
TEST_F(ClaimRowsServer, BoxThirtyTwoNamesTheFacilityAsThePayorAsks)
{
    const QString invoice = QStringLiteral("(SELECT ID FROM INVOICE WHERE INVOICE_NO = 3000)");
    const QString payor = QStringLiteral("(SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000)");
    const QVariant billing = Server.Scalar(QStringLiteral("SELECT BILLINGLOCATION_ID FROM INVOICE WHERE ID = %1").arg(invoice));
    // The other office must have a company name, since that name is what the box shows and what
    // the test recognises the office by.
    const QVariant other = Server.Scalar(QStringLiteral("SELECT ID FROM LOCATIONS WHERE ID <> ? AND COALESCE(COMPANY_NAME, '') "
                                                        "<> '' ORDER BY ID LIMIT 1"), {billing});
    ASSERT_TRUE(other.isValid() && !other.isNull());
    // Cuts the joined text at the first bar, leaving the first row's value. The "<no rows>" marker
    // has no bar and comes through whole, so a failed read cannot pass for an empty box.
    const auto read = [&](const char *AFunc, const char *AField) { return InvoiceField(AFunc, AField).section(u'|', 0, 0); };
    const QString facility =
        Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = ?"), {other}).toString();
    const QString office =
        Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = ?"), {billing}).toString();
    // With equal names the test could not tell the service office from the billing office.
    ASSERT_NE(office, facility);
    // The first two cases differ only in where the service was given, and the third asks for the
    // box at the billing office itself. The last two set the exclusion against each of those
    // reasons, and it wins both times.
    const struct {
        bool Elsewhere;
        const char *Include, *Exclude;
        bool Shown;
    } cases[] = {
        {false, "N", "N", false}, {true, "N", "N", true}, {false, "Y", "N", true},
        {true, "N", "Y", false},  {false, "Y", "Y", false},
    };
    for (const auto &c : cases) {
        // Pointing the service office at the billing office is how a case says that the service
        // was not given elsewhere; the column is not cleared.
        Server.Exec(QStringLiteral("UPDATE INVOICE SET SERVICELOCATION_ID = ? WHERE ID = %1").arg(invoice),
                    {c.Elsewhere ? other : billing});
        Server.Exec(QStringLiteral("UPDATE PAYOR SET HCFA_INCLUDE_BOX32 = ?, EXCLUDE_LOOP2310C = ? WHERE ID = %1").arg(payor),
                    {QLatin1String(c.Include), QLatin1String(c.Exclude)});
        const QString shown = read("HCFARedForm2", "SERVICEOFFICE_NAME");
        // Where the box is shown at the billing office, it carries that office's own name. Where
        // it is not shown, the field is expected empty.
        EXPECT_EQ(shown, c.Shown ? (c.Elsewhere ? facility : office) : QString())
            << c.Elsewhere << c.Include << c.Exclude;
        // The claim file's row hands on the payor's letter as it stands, so "N" is expected here
        // as well as "Y", whatever the other two settings of the case are.
        EXPECT_EQ(read("I837P5010", "EXCLUDE_LOOP2310C"), QLatin1String(c.Exclude));
    }
}

// The client's SSN, digits only, goes into the claim file's patient loop only for a payor
// that asks for it.
TEST_F(ClaimRowsServer, TheClientsSsnIsSentOnlyToAPayorThatAsks)
{
    // The number is stored with dashes so that the test also sees them removed: 123-45-6789 must
    // arrive as 123456789.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET SSN = '123-45-6789' WHERE ID = (SELECT CLIENT_ID FROM INVOICE WHERE INVOICE_NO = "
                               "3000)"));
    for (const char *asks : {"N", "Y"}) {
        Server.Exec(QStringLiteral("UPDATE PAYOR SET EDI_SSN_2010CA = ? WHERE ID = (SELECT PARTY_ID FROM INVOICE WHERE "
                                   "INVOICE_NO = 3000)"), {QLatin1String(asks)});
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, -1}));
        // Rows must be there before the field is read, since with "N" the expected value is empty
        // and proves something only when it comes from a real row.
        ASSERT_TRUE(rows && rows->Active() && rows->RecordCount() > 0);
        rows->First();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("CLIENT_SSN"))->AsString(),
                  QLatin1String(asks) == QLatin1String("Y") ? QStringLiteral("123456789") : QString())
            << asks;
    }
}

// The claim names its rendering provider (loop 2310B) unless she bills under
// the billing office's own NPI and the payor does not want her sent then.
TEST_F(ClaimRowsServer, TheRenderingProviderIsLeftOutOnlyWhereSheIsTheBillingProviderAndThePayorSaysSo)
{
    // The provider behind the invoice's line is the one whose NPI the cases change, so that she
    // can be given the billing office's number or one of her own.
    const int provider = Server.Scalar(QStringLiteral("SELECT T.PROVIDER_ID FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID = "
                                                      "V.ID JOIN SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID WHERE "
                                                      "V.INVOICE_NO = 3000 LIMIT 1"))
                             .toInt();
    ASSERT_GT(provider, 0);
    // 1669420386 is the billing office's NPI and 1992753883 a different one. Of the four
    // combinations only the office's number together with "N" leaves her out; either condition
    // alone still shows her.
    const struct {
        const char *Npi, *Send, *Shown;
    } cases[] = {
        {"1992753883", "N", "Y"}, {"1669420386", "Y", "Y"}, {"1669420386", "N", "N"}, {"1992753883", "Y", "Y"},
    };
    for (const auto &c : cases) {
        // Each case writes the same provider's record again, so the statement must be able to
        // replace the row the case before it left.
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PROVIDER (ID, LICENSE) VALUES (?, ?)"), {provider, QLatin1String(c.Npi)});
        Server.Exec(QStringLiteral("UPDATE PAYOR SET SEND_RENDERINGPROVIDER = ? WHERE ID = (SELECT PARTY_ID FROM INVOICE WHERE "
                                   "INVOICE_NO = 3000)"), {QLatin1String(c.Send)});
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, -1}));
        ASSERT_TRUE(rows && rows->Active() && rows->RecordCount() > 0);
        rows->First();
        // The cases rest on this number being the billing office's. If the demo's office changed,
        // this check would fail by itself and point to the cause.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("BILLINGOFFICE_NPI"))->AsString(), QStringLiteral("1669420386"));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("SHOW_LOOP2310B"))->AsString(), QLatin1String(c.Shown)) << c.Npi << " " << c.Send;
    }
}

// The form names the incident's other policy (boxes 9 and 11d) unless the
// payor wants no other payor on its claims.
TEST_F(ClaimRowsServer, TheFormLeavesOutTheOtherPayorWhenThePayorSaysSo)
{
    // A template for a subquery that yields one column of the invoice. The column name is filled
    // in first, and the finished subquery is then put into the outer statement.
    const QString invoice = QStringLiteral("(SELECT %1 FROM INVOICE WHERE INVOICE_NO = 3000)");
    // A payor other than the invoice's own is needed, since the policy added below must count as
    // the incident's other one.
    const int other = Server.Scalar(QStringLiteral("SELECT ID FROM PAYOR WHERE ID <> %1 ORDER BY ID LIMIT 1")
                                        .arg(invoice.arg(QStringLiteral("PARTY_ID"))))
                          .toInt();
    ASSERT_GT(other, 0);
    // The policy gets two different numbers, so that the check below can tell which one the form
    // prints. The client is made its holder.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, ID_NUMBER, "
                               "POLICYHOLDER_CONTACTID) SELECT INCIDENT_ID, ?, 'OTHER-9', 'OTH9', CLIENT_ID FROM INVOICE WHERE "
                               "INVOICE_NO = 3000"),
                {other});
    for (const char *leaveOut : {"N", "Y"}) {
        Server.Exec(QStringLiteral("UPDATE PAYOR SET NOT_INCLUDE_SUBSEQUENT_PAYOR = ? WHERE ID = %1")
                        .arg(invoice.arg(QStringLiteral("PARTY_ID"))),
                    {QLatin1String(leaveOut)});
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFARedForm2"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                                                         {queue, 19}));
        ASSERT_TRUE(rows && rows->Active() && rows->RecordCount() > 0);
        rows->First();
        const bool shown = QLatin1String(leaveOut) == QLatin1String("N");
        // The form shows the policy's ID_NUMBER, OTH9, and not its POLICY_NUMBER, OTHER-9.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("OTHERPOLICYHOLDER_POLICYNUMBER"))->AsString(),
                  shown ? QStringLiteral("OTH9") : QString()) << leaveOut;
        // The mark is expected as "N" when the other payor is left out, not as an empty field,
        // although the policy is still on the incident.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("ANOTHERPAYOR_ONFILE"))->AsString(), QLatin1String(shown ? "Y" : "N")) << leaveOut;
    }
}

// The form's boxes 10, 12, 14, 15, 19, 24I/24J, 31 and the payor's block follow
// the payor's claim-form settings: a payor without them gets the form's own,
// and each setting changes its boxes only. The incident names no cause of
// injury and keeps every date box 15 may show.
TEST_F(ClaimRowsServer, TheClaimFormsBoxesFollowThePayorsFormSettings)
{
    const QString invoice = QStringLiteral("(SELECT %1 FROM INVOICE WHERE INVOICE_NO = 3000)");
    const int payor = Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000")).toInt();
    const int incident = Server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM INVOICE WHERE INVOICE_NO = 3000")).toInt();
    ASSERT_GT(payor, 0);
    ASSERT_GT(incident, 0);
    // The dates are all different, so the date in box 15 tells which of them was chosen.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET CAUSE_OF_LOST = NULL, INJURY_DATE = '2026-01-05', ASSESSMENT_DATE = "
                               "'2026-01-12', LAST_XRAY_DATE = '2026-01-08', LAST_DOCTOR_VISIT = '2026-01-07' WHERE ID = ?"),
                {incident});
    // The first ten characters of the stored date are its yyyy-mm-dd part, which sorts as text in
    // date order, so MIN finds the earliest service. Passing it through QDate turns anything that
    // is not such a date into an empty string, and the assertion below catches that.
    const QString firstService =
        QDate::fromString(Server.Scalar(QStringLiteral("SELECT MIN(SUBSTR(SERVICE_DATE, 1, 10)) FROM SERVICE_TRANSACTION WHERE "
                                                       "INCIDENT_ID = ?"),
                                        {incident})
                              .toString(),
                          Qt::ISODate)
            .toString(Qt::ISODate);
    ASSERT_FALSE(firstService.isEmpty());
    // The update that follows changes only rows that exist, so a provider without a record gets
    // one here. OR IGNORE leaves an existing record as it is, where OR REPLACE would drop its
    // other columns.
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO PROVIDER (ID) SELECT T.PROVIDER_ID FROM INVOICE_LINE L JOIN "
                               "SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID WHERE L.INVOICE_ID = %1")
                    .arg(invoice.arg(QStringLiteral("ID"))));
    Server.Exec(QStringLiteral("UPDATE PROVIDER SET TAXONOMY_CODE = '225100000X' WHERE ID IN (SELECT T.PROVIDER_ID FROM "
                               "INVOICE_LINE L JOIN SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID WHERE L.INVOICE_ID = %1)")
                    .arg(invoice.arg(QStringLiteral("ID"))));
    // Yes/no settings that the reader below puts back to "N" before each read. A new setting of
    // this kind belongs here, or its value would carry over into the next case.
    const char *const settings[] = {"HCFA_NOT_SHOW_PAYORINFO", "HCFA_NOT_INCLUDE_TAXONOMY_CODE", "SHOW_CLIENT_SIGNATURE_DATE",
                                    "INCLUDE_DATE_SIGNED_IN_BOX31", "SEND_OTHER", "SHOW_LASTVISIT_DATE"};
    // Date fields are kept apart from the text fields because they are read as dates and compared
    // in ISO form.
    const char *const dates[] = {"CLIENT_SIGNATURE_DATE", "BOX15_OTHER_DATE", "LAST_DOCTOR_VISIT", "INJURY_DATE"};
    const char *const texts[] = {"NO_PAYORINFO", "PAYOR_NAME", "ID_QUALIFIER_24I", "PROVIDER_ID_NO_24J", "INCLUDE_SIGNED_DATE",
                                 "CAUSE_OF_INJURY", "BOX15_OTHER_DATE_QUAL", "PREFIX_TEXT", "DATEFORMAT_IN_BOX19"};
    // Puts the payor back to a fixed state, applies at most one setting, and answers the fields of
    // the form's first row. The style is a parameter because the same setting can act differently
    // under 19 and 20. A null column means no setting at all.
    const auto boxes = [&](const char *AColumn, const char *AValue, int AStyle) {
        for (const char *setting : settings)
            Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = 'N' WHERE ID = ?").arg(QLatin1String(setting)), {payor});
        // These settings hold a code or a text and not "N" or "Y", so they are reset apart from
        // the loop above.
        Server.Exec(QStringLiteral("UPDATE PAYOR SET BOX15_SHOW = NULL, PREFIX_TEXT = 'Last seen ', DATEFORMAT_IN_BOX19 = "
                                   "'mmddyyyy', TEXT_NEXTTO_PAYORNAME = NULL WHERE ID = ?"),
                    {payor});
        if (AColumn)
            Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = ? WHERE ID = ?").arg(QLatin1String(AColumn)),
                        {QLatin1String(AValue), payor});
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFARedForm2"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                                                         {queue, AStyle}));
        QHash<QString, QString> shown;
        if (!rows || !rows->Active() || rows->RecordCount() == 0)
            return shown;
        rows->First();
        for (const char *f : texts)
            shown.insert(QLatin1String(f), rows->FieldByName(QLatin1String(f))->AsString());
        // An empty date is invalid, and its text is an empty string. That is why the checks below
        // can write "no date" as an empty QString.
        for (const char *f : dates)
            shown.insert(QLatin1String(f), rows->FieldByName(QLatin1String(f))->AsDateTime().date().toString(Qt::ISODate));
        return shown;
    };
    // What the form shows for a payor without any of the settings. Each case below is measured
    // against it, so an error here would spread to all of them; the checks that follow pin its
    // main values first.
    const QHash<QString, QString> own = boxes(nullptr, nullptr, 19);
    ASSERT_FALSE(own.isEmpty());
    const QString name = own.value(QStringLiteral("PAYOR_NAME"));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(own.value(QStringLiteral("NO_PAYORINFO")), QStringLiteral("N"));
    EXPECT_EQ(own.value(QStringLiteral("PROVIDER_ID_NO_24J")), QStringLiteral("225100000X"));
    EXPECT_EQ(own.value(QStringLiteral("INCLUDE_SIGNED_DATE")), QStringLiteral("Y"));
    EXPECT_EQ(own.value(QStringLiteral("CLIENT_SIGNATURE_DATE")), QString()) << "no date in box 12 unless asked";
    EXPECT_EQ(own.value(QStringLiteral("CAUSE_OF_INJURY")), QString());
    EXPECT_EQ(own.value(QStringLiteral("INJURY_DATE")), QStringLiteral("2026-01-05"));
    EXPECT_EQ(own.value(QStringLiteral("LAST_DOCTOR_VISIT")), QString()) << "box 19 names no visit unless asked";
    // Box 12's date, when the payor asks for one, is expected to be the invoice's date, brought
    // into the same ISO form as the date fields.
    const QString invoiceDate =
        QDate::fromString(Server.Scalar(QStringLiteral("SELECT SUBSTR(INVOICE_DATE, 1, 10) FROM INVOICE WHERE INVOICE_NO = 3000"))
                              .toString(),
                          Qt::ISODate)
            .toString(Qt::ISODate);
    // A case lists only the fields its setting changes, and an empty list means that the form must
    // stay as it was. In box 15 the letter picks the date and its qualifier together: "I" the
    // first service, "A" the assessment, "J" the injury and "X" the last X-ray.
    const struct {
        const char *Column, *Value;
        int Style;
        std::initializer_list<std::pair<const char *, QString>> Shown;
    } cases[] = {
        {"HCFA_NOT_SHOW_PAYORINFO", "Y", 19, {{"NO_PAYORINFO", QStringLiteral("Y")}}},
        {"HCFA_NOT_INCLUDE_TAXONOMY_CODE", "Y", 19, {{"ID_QUALIFIER_24I", QString()}, {"PROVIDER_ID_NO_24J", QString()}}},
        {"SHOW_CLIENT_SIGNATURE_DATE", "Y", 19, {{"CLIENT_SIGNATURE_DATE", invoiceDate}}},
        // Box 31's date: the printed form keeps it; the print-image file
        // carries it only for a payor that asks.
        {"INCLUDE_DATE_SIGNED_IN_BOX31", "Y", 19, {}},
        {"INCLUDE_DATE_SIGNED_IN_BOX31", "N", 20, {{"INCLUDE_SIGNED_DATE", QStringLiteral("N")}}},
        {"INCLUDE_DATE_SIGNED_IN_BOX31", "Y", 20, {}},
        {"SEND_OTHER", "Y", 19, {{"CAUSE_OF_INJURY", QStringLiteral("X")}}},
        {"BOX15_SHOW", "I", 19, {{"BOX15_OTHER_DATE_QUAL", QStringLiteral("454")}, {"BOX15_OTHER_DATE", firstService}}},
        {"BOX15_SHOW", "A", 19, {{"BOX15_OTHER_DATE_QUAL", QStringLiteral("444")}, {"BOX15_OTHER_DATE", QStringLiteral("2026-01-12")}}},
        {"BOX15_SHOW", "J", 19, {{"BOX15_OTHER_DATE_QUAL", QStringLiteral("439")}, {"BOX15_OTHER_DATE", QStringLiteral("2026-01-05")}}},
        {"BOX15_SHOW", "X", 19, {{"BOX15_OTHER_DATE_QUAL", QStringLiteral("455")}, {"BOX15_OTHER_DATE", QStringLiteral("2026-01-08")}}},
        {"SHOW_LASTVISIT_DATE", "Y", 19,
         {{"LAST_DOCTOR_VISIT", QStringLiteral("2026-01-07")}, {"PREFIX_TEXT", QStringLiteral("Last seen ")},
          {"DATEFORMAT_IN_BOX19", QStringLiteral("mmddyyyy")}}},
        // The text beside the name is for a payor billed after another.
        {"TEXT_NEXTTO_PAYORNAME", "SECONDARY", 19, {}},
    };
    for (const auto &c : cases) {
        // A copy of the unset form with the listed fields replaced, so a setting that also touched
        // another field would fail its case.
        QHash<QString, QString> expected = own;
        for (const auto &[field, shown] : c.Shown)
            expected.insert(QLatin1String(field), shown);
        EXPECT_EQ(boxes(c.Column, c.Value, c.Style), expected) << c.Column << "=" << c.Value << " style " << c.Style;
    }
    // The incident's cause of injury goes in box 10 whatever the payor says.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET CAUSE_OF_LOST = 'A' WHERE ID = ?"), {incident});
    // With a cause on the incident, the payor's setting no longer matters: both "N" and "Y" give
    // the incident's "A", where "Y" gave "X" while the incident named none.
    for (const char *other : {"N", "Y"})
        EXPECT_EQ(boxes("SEND_OTHER", other, 19).value(QStringLiteral("CAUSE_OF_INJURY")), QStringLiteral("A")) << other;
    // Billed after the incident's first payor, the name carries the text.
    const int first = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR WHERE ID <> ?"), {payor}).toInt();
    ASSERT_GT(first, 0);
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, DELETED) SELECT ID, "
                               "CLIENT_ID, ?, -100, 'N' FROM INCIDENT WHERE ID = ?"),
                {first, incident});
    // The text is added after the name with one space between them. The same setting changed
    // nothing in the cases above, so the difference comes from the new billing rule.
    EXPECT_EQ(boxes("TEXT_NEXTTO_PAYORNAME", "SECONDARY", 19).value(QStringLiteral("PAYOR_NAME")), name + QStringLiteral(" SECONDARY"));
    EXPECT_EQ(boxes(nullptr, nullptr, 19).value(QStringLiteral("PAYOR_NAME")), name) << "no text, no change";
    // A deleted rule puts no payor ahead of it.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_BILLINGRULE SET DELETED = 'Y' WHERE PARTY_ID = ? AND INCIDENT_ID = ?"), {first, incident});
    // The rule is only marked as deleted and its row is still there, so this shows that the mark
    // is looked at.
    EXPECT_EQ(boxes("TEXT_NEXTTO_PAYORNAME", "SECONDARY", 19).value(QStringLiteral("PAYOR_NAME")), name);
}

// Box 29 shows what others than the payor billed paid on the line's service:
// the client's payments, another payor's payments and the write-offs of
// their lines, less what the payor leaves out; $0 when it asks for that.
// Box 30 is the charge less box 29. The payor's own write-off counts never.
TEST_F(ClaimRowsServer, BoxTwentyNineCountsWhatOthersPaidAsThePayorAsks)
{
    const int payor = Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000")).toInt();
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INVOICE WHERE INVOICE_NO = 3000")).toInt();
    // The payments must belong to the service on the form's first row, because that is the row
    // read below; hence the order by date and then by line.
    const int service = Server.Scalar(QStringLiteral("SELECT L.TRANSACTION_ID FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                                     "L.INVOICE_ID WHERE V.INVOICE_NO = 3000 ORDER BY L.SERVICE_DATE, L.ID LIMIT 1"))
                            .toInt();
    const int other = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR WHERE ID <> ?"), {payor}).toInt();
    // A service has one fee line per party, and this is the share of the payor being billed. The
    // write-off placed on it is the one that must not count.
    const int own = Server.Scalar(QStringLiteral("SELECT ID FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ? AND PARTY_ID = ?"),
                                  {service, payor})
                        .toInt();
    ASSERT_GT(service, 0);
    ASSERT_GT(other, 0);
    ASSERT_GT(own, 0);
    // The client's line paid 10.10, the other payor's paid 20.20 and wrote
    // off 5.05; the payor's own line wrote off 7 and a deleted payment of
    // the client's counts nowhere.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (97001, ?, ?, "
                               "'15', 'Y'), (97002, ?, ?, '30', 'Y')"),
                {service, client, service, other});
    // Each entry is a header, the fee line it pays, an amount, whether it is a write-off and
    // whether the payment is deleted. The amounts are chosen so that each sum below can come from
    // one set of payments only: counting the 7 or the 3 by mistake would show at once.
    const struct {
        int Header, Fee;
        const char *Amount, *WriteOff, *Deleted;
    } payments[] = {{97011, 97001, "10.10", "N", "N"}, {97012, 97002, "20.20", "N", "N"}, {97013, 97002, "5.05", "Y", "N"},
                    {97014, own, "7", "Y", "N"}, {97015, 97001, "3", "N", "Y"}};
    for (const auto &p : payments) {
        // Each header names the client as its party, even for the other payor's payments. The sums
        // below therefore come out right only if the party is taken from the fee line that was
        // paid, and not from the header.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, AMOUNT, "
                                   "WRITE_OFF, VOIDED, COMMITTED) VALUES (?, ?, ?, 1, '2026-06-20', ?, ?, 'N', 'Y')"),
                    {p.Header, client, client, QLatin1String(p.Amount), QLatin1String(p.WriteOff)});
        // The header is written first, since the payment refers to it by ID. The deletion mark is
        // on the payment; the header of the deleted one looks like any other.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                                   "VALUES (?, ?, ?, '2026-06-20', ?)"),
                    {p.Header, p.Fee, QLatin1String(p.Amount), QLatin1String(p.Deleted)});
    }
    // "N" counts all three payments, 10.10 + 20.20 + 5.05 = 35.35. "X" leaves out the client's and
    // gives 25.25, "Z" leaves out the write-off and gives 30.30, and "Y" gives 0. The amounts are
    // compared as text, so 30.30 is written as 30.3.
    const struct {
        const char *Choice, *Paid;
    } cases[] = {{"N", "35.35"}, {"X", "25.25"}, {"Z", "30.3"}, {"Y", "0"}};
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE PAYOR SET FORCE_BOX29_TOBE_0 = ? WHERE ID = ?"), {QLatin1String(c.Choice), payor});
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFARedForm2"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                                                         {queue, 19}));
        ASSERT_TRUE(rows && rows->Active() && rows->RecordCount() > 0);
        rows->First();
        // The amounts are taken as Currency so that the subtraction below is exact: with a charge
        // of 45 and 35.35 paid, 9.65 must be due.
        const Currency charge = VarToCurrency(rows->FieldByName(QStringLiteral("SERVICE_CHARGE"))->AsVariant());
        const Currency paid = VarToCurrency(rows->FieldByName(QStringLiteral("PAID_AMOUNT"))->AsVariant());
        EXPECT_EQ(paid.ToString().toStdString(), c.Paid) << c.Choice;
        EXPECT_EQ(VarToCurrency(rows->FieldByName(QStringLiteral("BALANCE_DUE"))->AsVariant()), charge - paid) << c.Choice;
    }
}

// The claim file's payor settings, each off and on, as the rows of the
// demo's 5010 invoice 3000 carry them (and the red form's, where the setting
// is the payor's for paper and electronic claims alike), the claim set up so
// that each has something to change.
TEST_F(ClaimRowsServer, EachClaimFileSettingOfThePayorChangesWhatItsCaptionSays)
{
    const QString payor = QStringLiteral("(SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000)");
    // Must run before the first read, since the expected values below describe the claim as this
    // leaves it: two rows, codes 97110 and 3288F, with a total charge of 45.01.
    SetUpDemoClaimForPayorSettings(Server);
    // Each row's value of the field, "|" between rows.
    const auto read = [&](const char *AFunc, const char *AField) { return InvoiceField(AFunc, AField); };
    // Off is expected while the setting is NULL, and Shown once it holds the value in On. Both
    // cover all rows, so a lone "|" means two rows with an empty field. Where the two are equal,
    // the setting must leave that field alone, as with the diagnosis codes of the 4010 file.
    const struct {
        const char *Setting, *On, *Func, *Field, *Off, *Shown;
    } cases[] = {
        {"INCLUDE_SERVICEDATE_RANGE", "Y", "I837P5010", "LOOP2400_DTP02", "|", "RD8|RD8"},
        {"EDI837_CLIENTPAIDAMT_ONLOOP2300", "Y", "I837P5010", "CLIENTPAIDAMT_ONLOOP2300", "|", "Y|Y"},
        {"EDI837_CLIENTPAIDAMT_ONLOOP2300", "Y", "I837P5010", "PATIENT_PAID_AMOUNT", "0|0", "15|15"},
        {"DIAGNOSTIC_CODING_SYSTEM", "09", "I837P5010", "HEALTHCARE_CODES", "ABK:M545|ABK:M545", "BK:M545|BK:M545"},
        {"DIAGNOSTIC_CODING_SYSTEM", "09", "I837P4010", "HEALTHCARE_CODES", "BK:M545|BK:M545", "BK:M545|BK:M545"},
        {"DIAGNOSTIC_CODING_SYSTEM", "09", "HCFARedForm2", "DIAG_ICD", "0|0", "9|9"},
        {"NOT_SHOW_SERVICEOFFICE_NPI", "Y", "I837P5010", "SERVICEOFFICE_NPI", "1669420386|1669420386", "|"},
        {"EDI837_SUPERVISINGPROVIDER", "Y", "I837P5010", "SHOW_SUPERVISINGPROVIDER", "N|N", "Y|Y"},
        {"EDI837_SUPERVISINGPROVIDER", "Y", "I837P5010", "SUPERVISINGPROVIDER_NPI", "1234567893|1234567893",
         "1234567893|1234567893"},
        {"SEND_BOTH_DN_DK", "Y", "I837P5010", "SHOW_LOOP2420E", "N|N", "Y|Y"},
        {"SEND_BOTH_DN_DK", "Y", "I837P5010", "PHYSICIAN_NPI", "1932847563|1932847563", "1932847563|1932847563"},
        {"EDI_LOOP2010AA", "SL", "I837P5010", "BILLINGPROVIDER_LASTNAME", "Kalmora Demo Clinic|Kalmora Demo Clinic",
         "Kalmora North Clinic|Kalmora North Clinic"},
        {"EDI_LOOP2010AA", "SL", "I837P5010", "BILLINGOFFICE_STREET", "100 Main Street|100 Main Street",
         "45 Lake Avenue|45 Lake Avenue"},
        {"EDI_LOOP2010AA", "SL", "I837P5010", "EXCLUDE_LOOP2310C", "|", "Y|Y"},
        {"EDI_LOOP2010AA", "BP", "I837P5010", "BILLINGPROVIDER_LASTNAME", "Kalmora Demo Clinic|Kalmora Demo Clinic",
         "Adams|Adams"},
        {"EDI_LOOP2010AA", "BP", "I837P5010", "BILLINGOFFICE_NPI", "1669420386|1669420386", "1234567893|1234567893"},
        {"EDI_LOOP2010AA", "BP", "I837P5010", "BILLINGOFFICE_ENTITYTYPE", "2|2", "1|1"},
        {"BILLED_UNDER_MANAGINGPROVIDER", "Y", "I837P5010", "RENDERINGPROVIDER_NPI", "1992753883|1992753883",
         "1234567893|1234567893"},
        {"BILLED_UNDER_MANAGINGPROVIDER", "Y", "I837P5010", "SHOW_SUPERVISINGPROVIDER", "Y|Y", "N|N"},
        {"BILLED_UNDER_MANAGINGPROVIDER", "Y", "HCFARedForm2", "PROVIDER_NPI", "1992753883|1992753883", "1234567893|1234567893"},
        {"EXCLUDE_MIPS_IN_CLAIMS", "Y", "I837P5010", "FEE_CODE", "97110|3288F", "97110"},
        {"EXCLUDE_MIPS_IN_CLAIMS", "Y", "I837P5010", "TOTAL_CHARGE", "45.01|45.01", "45"},
        {"EXCLUDE_MIPS_IN_CLAIMS", "Y", "HCFARedForm2", "HCFA_FEECODE", "97110|3288F", "97110"},
    };
    for (const auto &c : cases) {
        // Billing under the managing provider is expected to turn the supervising provider off,
        // which can only be seen if she was on before. For the other settings she starts off, and
        // her own cases then set the column themselves.
        const bool supervising = QLatin1String(c.Setting) == QLatin1String("BILLED_UNDER_MANAGINGPROVIDER");
        Server.Exec(QStringLiteral("UPDATE PAYOR SET EDI837_SUPERVISINGPROVIDER = ? WHERE ID = %1").arg(payor),
                    {QLatin1String(supervising ? "Y" : "N")});
        // Off comes first, so each case shows the change in one direction, and the message tells
        // which of the two reads failed.
        for (const bool on : {false, true}) {
            // An empty QVariant writes NULL, so "off" here means that the payor has no value for
            // the setting, not that it says "N".
            Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = ? WHERE ID = %2").arg(QLatin1String(c.Setting), payor),
                        {on ? QVariant(QLatin1String(c.On)) : QVariant()});
            // Leaving out the second code also removes its row: the result goes from "97110|3288F"
            // to "97110" without a bar, and the total from 45.01 to 45.
            EXPECT_EQ(read(c.Func, c.Field), QLatin1String(on ? c.Shown : c.Off)) << c.Setting << " " << on << " " << c.Field;
        }
        // Cleared again so that the next setting is tested on its own.
        Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = NULL WHERE ID = %2").arg(QLatin1String(c.Setting), payor));
    }
}

// The payor's numbers of an office, as the payor record's "Payor Numbers"
// tab keeps them: a biller's claims of the demo's invoice 3000 carry the
// billing office's override NPI in box 33a (and in loop 2010AA where it is
// asked there too) and its payor number in box 33b, the service office's
// number in loop 2310C where asked; another payor's numbers change nothing.
TEST_F(ClaimRowsServer, APayorsNumbersOfTheBilledOfficeGoOnItsClaims)
{
    // Done before the offices are looked up, so that the IDs below are those of the claim as it
    // will be read.
    SetUpDemoClaimForPayorSettings(Server);
    const QString invoice = QStringLiteral("SELECT %1 FROM INVOICE WHERE INVOICE_NO = 3000");
    const int payor = Server.Scalar(invoice.arg(QStringLiteral("PARTY_ID"))).toInt();
    const int office = Server.Scalar(invoice.arg(QStringLiteral("BILLINGLOCATION_ID"))).toInt();
    // A claim without a service office of its own is treated as served at the billing office, so
    // the two IDs may be the same.
    const int serviceOffice =
        Server.Scalar(invoice.arg(QStringLiteral("COALESCE(SERVICELOCATION_ID, BILLINGLOCATION_ID)"))).toInt();
    const int otherPayor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR WHERE ID <> ?"), {payor}).toInt();
    // A lookup that finds nothing gives 0 and makes the whole product 0, so one check covers the
    // three IDs.
    ASSERT_GT(payor * office * otherPayor, 0);
    SignInHolding(QStringLiteral("biller"), {20020, 20021, 10011});
    // Gives a payor one set of numbers for one office. Deleting first keeps it to a single row,
    // also when both offices are the same one and this is called twice for it. The last argument
    // switches loops 2010AA and 2310C together.
    const auto numbers = [&](int APayor, int AOffice, const char *AGroup, const char *ANpi, const char *AEdi) {
        Server.Exec(QStringLiteral("DELETE FROM PAYOR_GROUPNUMBER WHERE PAYOR_ID = ? AND LOCATION_ID = ?"), {APayor, AOffice});
        Server.Exec(QStringLiteral("INSERT INTO PAYOR_GROUPNUMBER (LOCATION_ID, PAYOR_ID, GROUP_NUMBER, NPI, EDI_2010AA, "
                                   "USE_PAYORNUMBER_EDI_2301C) VALUES (?, ?, ?, ?, ?, ?)"),
                    {AOffice, APayor, QLatin1String(AGroup), QLatin1String(ANpi), QLatin1String(AEdi), QLatin1String(AEdi)});
    };
    const auto read = [&](const char *AFunc, const char *AField) { return InvoiceField(AFunc, AField).section(u'|', 0, 0); };
    // Read before any numbers are stored, so this is the office's own NPI, which the checks below
    // expect wherever no override applies.
    const QString ownNpi = read("I837P5010", "BILLINGOFFICE_NPI");
    ASSERT_FALSE(ownNpi.isEmpty());
    // The override must differ from the office's own number, or using it could not be told from
    // ignoring it.
    ASSERT_NE(ownNpi, QStringLiteral("1518960147"));

    // Another payor's numbers of the offices: nothing changes.
    for (const int o : {office, serviceOffice})
        numbers(otherPayor, o, "OTHER-9", "1003000126", "Y");
    EXPECT_EQ(read("I837P5010", "BILLINGOFFICE_NPI"), ownNpi);
    EXPECT_EQ(read("HCFARedForm2", "BILLINGOFFICE_PAYORNO"), ownNpi);
    // Box 33b has no value of the office's own to fall back on, unlike 33a, so without this
    // payor's number it stays empty.
    EXPECT_EQ(read("HCFARedForm2", "BILLINGOFFICE_BILLINGNUMBER"), QString());

    // A null expectation stands for the office's own NPI, which is known only at run time, while
    // an empty string means that the field must be empty. The red form's two boxes carry the
    // payor's numbers either way; the claim file's fields wait for the switches.
    const struct
    {
        const char *Func, *Field;
        const char *EdiNo, *EdiYes; // EDI 2010AA and 2310C off, then on
    } cases[] = {
        {"HCFARedForm2", "BILLINGOFFICE_PAYORNO", "1518960147", "1518960147"},
        {"HCFARedForm2", "BILLINGOFFICE_BILLINGNUMBER", "PM-77", "PM-77"},
        {"I837P5010", "BILLINGOFFICE_NPI", nullptr, "1518960147"},
        {"I837P5010", "SERVICEOFFICE_REFID", "", "PM-77"},
        {"I837P5010", "SERVICEOFFICE_REFQUALIFIER", "", "G2"},
    };
    for (const bool edi : {false, true}) {
        // The numbers are stored again for both offices on each turn, replacing the rows of the
        // turn before, so only the switches differ between the two turns.
        for (const int o : {office, serviceOffice})
            numbers(payor, o, "PM-77", "1518960147", edi ? "Y" : "N");
        for (const auto &c : cases) {
            const char *expected = edi ? c.EdiYes : c.EdiNo;
            EXPECT_EQ(read(c.Func, c.Field), expected ? QLatin1String(expected) : ownNpi)
                << c.Func << " " << c.Field << " " << edi;
        }
    }
}
