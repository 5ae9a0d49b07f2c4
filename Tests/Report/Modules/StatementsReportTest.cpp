// The statements job against a scripted server: the client queue and the
// query's parameters, one queue ended when the next preparation begins one,
// e-mail runs of one batch per statement whose recipients follow the batch
// each PDF came from, the greeting and body of a message, and the contact
// logs a run records (printed statements, or only those the mail server took).
#include "../ReportJobSupport.h"

#include "Kit/KalmoraEmailReport.h"
#include "Modules/Finances/Report.AccountStatements.h"
#include "Modules/Finances/Report.ClientStatements.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace StatementsReportTestLocal {

using namespace ReportJobSupport;

// The order matters: StatementRows appends its values by position, so a name added or moved here
// needs the same change in its AppendRecord list. The names also choose the column types there, by
// their "_ID" ending or "AMOUNT" start.
const QStringList Fields{"STATEMENT_ID", "ROW_ID",       "GROUP_ID",      "SERVICE_DATE",  "SHOW_CLIENTINFO",
                         "CLIENT_ID",    "CLIENT_NAME",  "PARTY_NAME",    "INCIDENT_DESCRIPTION", "AMOUNT0",
                         "AMOUNT1",      "AMOUNT2",      "AMOUNT3",       "HEADERLOCATION_ID", "HELLO_NAME",
                         "TO_ADDRESS",   "CC_ADDRESS",   "FROM_ADDRESS",  "FROM_FULLNAME", "EMAIL_SUBJECT",
                         "EMAIL_HEADER", "EMAIL_FOOTER", "CLIENT_ADDRESS", "PARTY_ADDRESS", "COMPANY_NAME",
                         "LOCATION_ADDRESS"};

// One statement row: number, client, hello name, To and Cc.
struct TStatementRow
{
    // A client of 0 stands for a statement without a client, which gets no contact log.
    int Statement, Client;
    const char *Hello;
    // Variants rather than text, so that a row can hold a null address as well as an empty one;
    // the e-mail test treats the two differently.
    QVariant To, Cc;
    // Goes to SHOW_CLIENTINFO; "Y" brings the "On behalf of:" line into the contact log's text.
    const char *ClientInfo = "N";
    // The four AMOUNT columns, whose sum the contact log gives as the balance.
    const char *Amounts[4] = {"0", "0", "0", "0"};
};

// Builds a new table at each call, one record per row given. What TStatementRow leaves out is the
// same in every record, such as header location 1, company "Server Clinic" and null address
// blocks.
TDataSet *StatementRows(const std::vector<TStatementRow> &ARows)
{
    auto *t = new TMemTable;
    for (const QString &f : Fields) {
        // The first match decides: CLIENT_ID becomes an integer, AMOUNT0 a currency, SERVICE_DATE
        // a date, and the rest, such as CLIENT_NAME, strings. Only strings are given a width.
        const TFieldType kind = f.endsWith(QLatin1String("_ID")) ? ftInteger
                                : f.startsWith(QLatin1String("AMOUNT")) ? ftCurrency
                                : f == QLatin1String("SERVICE_DATE")   ? ftDate
                                                                        : ftString;
        t->FieldDefs().Add(f, kind, kind == ftString ? 255 : 0);
    }
    t->CreateDataSet();
    for (const TStatementRow &r : ARows)
        t->AppendRecord({r.Statement, 1, 1, QDate(2026, 11, 2), QLatin1String(r.ClientInfo), r.Client,
                         QStringLiteral("Client %1").arg(r.Client), QStringLiteral("Party %1").arg(r.Statement),
                         QStringLiteral("Ankle"), QLatin1String(r.Amounts[0]), QLatin1String(r.Amounts[1]),
                         QLatin1String(r.Amounts[2]), QLatin1String(r.Amounts[3]), 1, QLatin1String(r.Hello), r.To,
                         r.Cc, QStringLiteral("billing@clinic.test"), QStringLiteral("Clinic Billing"),
                         QStringLiteral("Your statement"), QStringLiteral("Please find it attached."),
                         QStringLiteral("Riverside Physio"), QVariant(), QVariant(), QStringLiteral("Server Clinic"),
                         QVariant()});
    t->First();
    return t;
}

// GoogleTest makes a new fixture object for each test, so recorded calls, options and the
// temporary folder never carry over from one test to the next.
class StatementsReport : public ::testing::Test
{
protected:
    // Declared before Report, so it is destroyed after it: the report holds a pointer to these
    // resources for its whole life.
    TScriptedResources Resources;
    TKalmoraClientStatementsReport Report;
    QTemporaryDir Dir;

    void SetUp() override
    {
        // The key is the name LoadReport is asked for, and the second argument names the report
        // inside the template. The expression prints the client name from the dataset of the same
        // name.
        Resources.Templates.insert(QStringLiteral("ClientStatements"),
                                   OneLineTemplate(QStringLiteral("[ClientStatements.CLIENT_NAME]"),
                                                   QStringLiteral("ClientStatements")));
        // Every queue gets the same number, so tests tell a second queue from the first by
        // counting calls, not by the number.
        Resources.Answers.insert(QStringLiteral("BeginQueue"), 41);
        Report.SetResources(&Resources);
        // Only passed on to BeginQueue. The scripted server does not filter by it, so rows of
        // other clients, such as 105, still come back.
        Report.ClientIDs = QStringLiteral("104,112");
        Report.StartDate = QDate(2026, 10, 1);
        Report.EndDate = QDate(2026, 11, 30);
    }

    void Answer(const std::vector<TStatementRow> &ARows)
    {
        // Captures the rows by value, as the caller's temporary list is gone by the time the query
        // runs. Each query then gets a fresh table.
        Resources.DataSets.insert(QStringLiteral("ClientStatements"), [ARows] { return StatementRows(ARows); });
    }

    // The pointers lead into Resources.Calls, a vector, so any call recorded later may leave them
    // dangling. Read them first, and call this again after further work on the report.
    std::vector<const TCallRecord *> Logs() const
    {
        std::vector<const TCallRecord *> out;
        for (const TCallRecord &c : Resources.Calls)
            if (c.Func == QLatin1String("CreateFaxContactLog"))
                out.push_back(&c);
        return out;
    }

    // An e-mail run in stream mode: the PDFs made, in order.
    int EmailRun(TKalmoraEmailReport &AJob)
    {
        // Set before the job runs, since it decides the batches: one per statement here, against a
        // single batch for printing.
        Report.IsEmailing = true;
        AJob.SetResources(&Resources);
        AJob.SetExportPath(Dir.path() + u'/');
        AJob.SetJobID(QStringLiteral("STATEMENTS1"));
        AJob.AddReport(&Report);
        TKalmoraPdfStreams streams;
        int code = 0;
        // The streams collect the PDFs, and their number is the result. The code is not checked,
        // so a test must judge a run by that count.
        AJob.EmailBatch(code, false, &streams);
        return int(streams.size());
    }

    struct TMessage
    {
        QString From, To, Cc, Subject;
        QStringList Body;
        bool Skip = false;
    };
    // Asks the report directly for what it would put in one message. AIndex counts the PDFs made,
    // not the statements, so it shifts after a statement that gave no PDF. The sender's full name
    // is dropped.
    TMessage Message(TKalmoraEmailReport &AJob, int AIndex)
    {
        TMessage m;
        QString fromName;
        Report.UpdateEmailBatch(&AJob, AIndex, m.From, fromName, m.To, m.Cc, m.Subject, m.Body, m.Skip);
        return m;
    }
};

} // namespace StatementsReportTestLocal

using namespace StatementsReportTestLocal;

TEST_F(StatementsReport, TheClientQueueAndTheQueryParametersInOrder)
{
    Answer({{1, 104, "Emily", QStringLiteral("e@home.test"), QVariant()}});
    ASSERT_TRUE(Report.BeforePrepare());
    ASSERT_TRUE(Resources.Last(QStringLiteral("BeginQueue")));
    EXPECT_EQ(Resources.Last(QStringLiteral("BeginQueue"))->Args, QVariantList{QStringLiteral("104,112")});
    const TCallRecord *query = Resources.Last(QStringLiteral("ClientStatements"));
    ASSERT_TRUE(query);
    // The arguments are matched to these names by position: index 6 below is ClientQueueID, which
    // must carry the 41 from BeginQueue, and index 21 is ActionID.
    EXPECT_EQ(query->Params,
              (QStringList{"CrossIncident", "StartDate", "EndDate", "IncidentID", "OverDueDaysFrom", "OverDueDaysTo",
                           "ClientQueueID", "LocationType", "ProviderInfo", "OnlyVisitHistory", "ShowDiagnosticDetails",
                           "OnlyDayTotals", "DayVisitPhrase", "NoZeroCreditStatements", "NoFullPaidItems",
                           "UseBillingProvider", "ShowPayorPaymentDetail", "OnlyClientCharges", "IncludeModifiers",
                           "DivisionID", "LocationID", "ActionID", "UserID"}));
    EXPECT_EQ(query->Args.value(6).toInt(), 41);
    EXPECT_EQ(query->Args.value(21).toInt(), 31015);
    EXPECT_EQ(Report.BatchCount(), 1) << "printed statements go in one batch";
    // The queue must still be open here, because the query refers to it by number. Note that query
    // points into the recorded calls and must not be used after the next preparation adds more.
    EXPECT_EQ(Resources.CountOf(QStringLiteral("EndQueue")), 0);

    // A second preparation ends the first one's queue before it begins its own.
    Report.BeforePrepare();
    ASSERT_EQ(Resources.CountOf(QStringLiteral("EndQueue")), 1);
    EXPECT_EQ(Resources.Last(QStringLiteral("EndQueue"))->Args, QVariantList{41});
    EXPECT_EQ(Resources.CountOf(QStringLiteral("BeginQueue")), 2);
}

TEST_F(StatementsReport, EachPdfGoesToTheStatementItCameFrom)
{
    // The second statement has no address: no PDF, and the third keeps its own recipient.
    Answer({{1, 104, " Susan Baker ", QStringLiteral("susan@home.test"), QVariant()},
            {2, 105, "Tom", QVariant(), QVariant()},
            {3, 106, "", QStringLiteral(""), QStringLiteral("cc@home.test")},
            {4, 107, "Ann", QStringLiteral("billing@clinic"), QVariant()}});
    TKalmoraEmailReport job;
    // Sends the job's callback to the same method that Message calls directly.
    job.OnEmailBatch = [this](TKalmoraCustomEmailReport *S, int I, QString &F, QString &FN, QString &T, QString &C,
                              QString &Sub, QStringList &B, bool &Skip) { Report.UpdateEmailBatch(S, I, F, FN, T, C, Sub, B, Skip); };
    // Statements 1, 3 and 4 give PDFs 0, 1 and 2. Statement 2 has neither To nor Cc and gives
    // none, yet it still counts as a batch below.
    EXPECT_EQ(EmailRun(job), 3);
    EXPECT_EQ(Report.BatchCount(), 4) << "one batch per statement";

    const TMessage first = Message(job, 0);
    EXPECT_FALSE(first.Skip);
    EXPECT_EQ(first.To, QStringLiteral("susan@home.test"));
    EXPECT_EQ(first.From, QStringLiteral("billing@clinic.test"));
    ASSERT_EQ(first.Body.size(), 10);
    EXPECT_EQ(first.Body[0], QStringLiteral("Dear Susan Baker,"));
    EXPECT_EQ(first.Body[3], QStringLiteral("Please find it attached."));
    EXPECT_EQ(first.Body[9], QStringLiteral("Riverside Physio"));

    // An empty To is no plausible address: the third statement's PDF is made but not addressed.
    const TMessage third = Message(job, 1);
    EXPECT_TRUE(third.Skip);
    const TMessage fourth = Message(job, 2);
    EXPECT_TRUE(fourth.Skip) << "billing@clinic is no address to send to";
    // Index 3 is past the last of the three PDFs, although there are four batches; such an index
    // is skipped rather than given statement 4's recipient.
    EXPECT_TRUE(Message(job, 3).Skip);
}

TEST_F(StatementsReport, TheGreetingAndTheCcThatStandsInForAnEmptyTo)
{
    // Without a hello name the greeting falls back to a general one instead of "Dear ,".
    EXPECT_EQ(TKalmoraReportEmailEntry::Body(QString(), QStringLiteral("H"), QStringLiteral("F")).first(),
              QStringLiteral("Hello!"));
    Answer({{1, 104, "Ann", QStringLiteral("ann@home.test"), QStringLiteral("cc@home.test")}});
    TKalmoraEmailReport job;
    EXPECT_EQ(EmailRun(job), 1);
    EXPECT_EQ(Message(job, 0).Cc, QStringLiteral("cc@home.test"));
}

TEST_F(StatementsReport, PrintingLogsEveryStatementWithAClientOnceRightAfterTheRun)
{
    // The balance expected below is the sum of these amounts: 12.50 + 30.00 + 0.00 + 7.25 = 49.75.
    TStatementRow plain{1, 104, "Ann", QVariant(), QVariant(), "N", {"12.50", "30.00", "0.00", "7.25"}};
    TStatementRow onBehalf{2, 105, "Bo", QVariant(), QVariant(), "Y"};
    TStatementRow noClient{3, 0, "", QVariant(), QVariant()};
    Answer({plain, onBehalf, noClient});
    Report.EnableContactLog = true;
    Report.ContactLogCategoryID = 7;
    Report.ContactLogComment = QStringLiteral("By post.");
    Report.FollowUpDate = QDate(2026, 12, 20);
    Report.MarkedAsCompleted = true;
    // Stands in for the print job and reports success, so the run counts as printed without a
    // printer.
    const TSeamOverride printer(KalmoraReportSeams::PrintJob,
                                std::function([](const TKPreparedPages &, const TKPrintOptions &) { return true; }));
    Report.Print();
    const auto logs = Logs();
    // Three statements share one printed batch, but logs are made per statement: clients 104 and
    // 105 get one each, client 0 none.
    ASSERT_EQ(logs.size(), 2u) << "none for a statement without a client";
    const QVariantList &a = logs[0]->Args;
    // By position: client, category, then at 3 the text, the user, the follow-up date and the
    // completed flag, which is sent as "Y" rather than as a boolean.
    ASSERT_EQ(a.size(), 7);
    EXPECT_EQ(a[0].toInt(), 104);
    EXPECT_EQ(a[1].toInt(), 7);
    EXPECT_EQ(a[4].toInt(), Resources.Session().UserID);
    EXPECT_EQ(a[5].toDate(), QDate(2026, 12, 20));
    EXPECT_EQ(a[6].toString(), QStringLiteral("Y"));
    const QString text = a[3].toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Client Statement summary:\r\nPeriod: From 10/1/2026 to 11/30/2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Issued to: Party 1\r\nIncident Description: Ankle\r\nBalance: $49.75"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("On behalf of:")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("By post.")));
    EXPECT_TRUE(logs[1]->Args[3].toString().contains(QStringLiteral("On behalf of: Client 105")));

    // The summaries went with the run: closing the job records nothing more.
    Report.CreateContactLogs();
    EXPECT_EQ(Logs().size(), 2u);
}

TEST_F(StatementsReport, AnEmailRunLogsOnlyTheStatementsTheMailServerTook)
{
    Answer({{1, 104, "Ann", QStringLiteral("ann@home.test"), QVariant()},
            {2, 105, "Bo", QStringLiteral("bo@home.test"), QVariant()},
            {3, 106, "Cy", QStringLiteral("cy@home.test"), QVariant()}});
    Report.EnableContactLog = true;
    TKalmoraEmailReport job;
    EXPECT_EQ(EmailRun(job), 3);
    // The server refused the second message and the run stopped there.
    Report.EmailSent(&job, 0);
    // Unlike printing, an e-mail run leaves its logs to this call, which comes after the sends are
    // known. Only PDF 0 was reported as sent, so only client 104 is logged.
    Report.CreateContactLogs();
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->Args[0].toInt(), 104);
}

TEST_F(StatementsReport, TheSavedOptionsUnderTheirNames)
{
    Report.ProviderInfo = QStringLiteral("Y");
    Report.DayVisitPhrase = QStringLiteral("Visit");
    QDomDocument doc;
    QDomElement node = doc.createElement(QStringLiteral("report"));
    EXPECT_TRUE(Report.WriteOptions(node));
    QStringList names;
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    const QStringList own{"printvisithistoryonly", "showdiagnosticdetails", "showdaytotalonly", "dayvisitphrase",
                          "crossincidents", "notshowzeroorcredit", "notshowfullpaidservices", "printtearoff",
                          "notshowfooter", "fitwindowenvelope", "notshowagingsummary", "showclientfilenumber",
                          "statementheader", "enablecontactlog", "contactlogcategory", "contactlogcomment",
                          "markedascompleted", "nocreditcardinfo", "providerinfo", "usebillingprovider",
                          "showpayorpaymentdetail", "onlyclientcharges", "includemodifiers"};
    // Stops the test before the subtraction below could give a negative start.
    ASSERT_GE(names.size(), own.size());
    // Compares only the tail, so options written ahead of the report's own do not matter, while
    // the order of its own 23 does.
    EXPECT_EQ(names.mid(names.size() - own.size()), own);
    EXPECT_EQ(node.firstChildElement(QStringLiteral("providerinfo")).text(), QStringLiteral("Y"));
    EXPECT_EQ(node.firstChildElement(QStringLiteral("dayvisitphrase")).text(), QStringLiteral("Visit"));
}

TEST_F(StatementsReport, AccountStatementQueuesOnePerListOrOneForBoth)
{
    const struct
    {
        // An empty list begins no queue and sends 0 as its number. Equal lists share one queue, so
        // 41 goes out in both places after a single BeginQueue and is ended once.
        const char *Case, *Payors, *Clients;
        int Begun, PayorQueue, ClientQueue, Ended;
    } cases[] = {{"payor statements", "274", "", 1, 41, 0, 1},
                 {"the same list for both", "104,112", "104,112", 1, 41, 41, 1},
                 {"a client's", "", "104", 1, 0, 41, 1}};
    for (const auto &c : cases) {
        // New for each case, so the counts start at zero, and outside the inner block, so it
        // outlives the report that still calls it on destruction.
        TScriptedResources resources;
        resources.Answers.insert(QStringLiteral("BeginQueue"), 41);
        {
            TKalmoraAccountStatementsReport report;
            report.SetResources(&resources);
            report.PayorIDs = QLatin1String(c.Payors);
            report.ClientIDs = QLatin1String(c.Clients);
            report.BeforePrepare();
            EXPECT_EQ(resources.CountOf(QStringLiteral("BeginQueue")), c.Begun) << c.Case;
            const TCallRecord *query = resources.Last(QStringLiteral("AccountStatements"));
            ASSERT_TRUE(query) << c.Case;
            ASSERT_EQ(query->Params.size(), 28) << c.Case;
            EXPECT_EQ(query->Params[7], QStringLiteral("PayorQueueID"));
            EXPECT_EQ(query->Args[7].toInt(), c.PayorQueue) << c.Case;
            EXPECT_EQ(query->Args[8].toInt(), c.ClientQueue) << c.Case;
        }
        // Checked after the inner block because the report ends its queue when it is destroyed.
        EXPECT_EQ(resources.CountOf(QStringLiteral("EndQueue")), c.Ended) << c.Case << ": ended once, when the job goes";
    }
}

TEST_F(StatementsReport, InvoiceBasedAccountStatementsSaveTheirTypeAsOne)
{
    TKalmoraAccountStatementsReport report;
    // The value in memory and the saved one differ: 2 is written as "1".
    report.StatementType = 2;
    QDomDocument doc;
    QDomElement node = doc.createElement(QStringLiteral("report"));
    EXPECT_TRUE(report.WriteOptions(node));
    EXPECT_EQ(node.firstChildElement(QStringLiteral("reporttype")).text(), QStringLiteral("1"));
    QStringList names;
    // Starts at "reporttype" to pass over whatever is written before it; the 27 names include
    // "reporttype" itself.
    for (QDomElement e = node.firstChildElement(QStringLiteral("reporttype")); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    EXPECT_EQ(names.size(), 27);
    EXPECT_TRUE(names.contains(QStringLiteral("showfullsplitinof")));
}

TEST_F(StatementsReport, TheHeaderLocationFillsTheClinicAndAnUnknownOneLeavesTheServersFields)
{
    // Takes the place of the default title answer, which has a company name only. The one location
    // has ID 1, so 9 in the loop below finds no match.
    Resources.DataSets.insert(QStringLiteral("ReportTitleInfo"), [] {
        return TScriptedResources::Table({"ID", "COMPANY_NAME", "NAME_INCLUDED_IN_LOGO", "STREET", "CITY", "HAS_LOGO"},
                                         {{"1", "Main Office", "N", "100 Main Street", "Springfield", "N"}});
    });
    for (const auto &[location, company] : {std::pair{1, "Main Office"}, {9, "Server Clinic"}}) {
        // Copies the value under its own name, since C++17 does not let a lambda capture a
        // structured binding directly.
        Resources.DataSets.insert(QStringLiteral("ClientStatements"), [location = location] {
            TDataSet *rows = StatementRows({{1, 104, "Ann", QVariant(), QVariant()}});
            // StatementRows leaves the cursor on its first row, so this changes the only record,
            // replacing the header location of 1 it was built with.
            rows->Edit();
            rows->FieldByName(QStringLiteral("HEADERLOCATION_ID"))->SetAsInteger(location);
            rows->Post();
            return rows;
        });
        ASSERT_TRUE(Report.BeforePrepare());
        ASSERT_TRUE(Report.PrepareDatasets(0));
        TDataSet *rows = Report.DataSetByName(QStringLiteral("ClientStatements"));
        ASSERT_TRUE(rows);
        rows->First();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString(), QLatin1String(company)) << location;
        // The address starts out null in StatementRows, so a value here can only come from the
        // location found. For 9 it stays null and the company remains the server's.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("LOCATION_ADDRESS"))->IsNull(), location != 1) << location;
    }
}
