// The report area of the development server: templates, each user's report
// options, the run log, the fax account and recipients and the office title
// block.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"
#include "SOATransportClient.h"

#include <QBuffer>

namespace ReportsServerTestLocal {

// These tests sign in to a running server as admin or clerk, call its report and lookup services
// by name, and check the answers against the tables behind them. The fixture opens the admin
// session in SetUp, Template loads a report's bytes and Query opens a dataset with named
// parameters. Rows are planted and read back by SQL on Server, so a stored result is checked apart
// from the service that wrote it. The last test starts a server of its own and looks only at its
// demo data.
const QString Report = QStringLiteral("SERVICE_REPORT");
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

class ReportsServerTest : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> C;

    // The admin session is opened last, once the base fixture is up and the admin's right at
    // Office is set, so that a test body starts with C signed in and ready to call.
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        Server.SetPrivilege(Admin, Office, 40140, 0x8000 | 2);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    }

    // CallFunc hands the template back through the stream pointer, and the unique_ptr takes
    // ownership so that the stream is freed even if reading throws. A null stream gives an empty
    // array, which is how the tests recognise a template that does not exist.
    QByteArray Template(TKalmoraAppTransportClient &AClient, const QString &AName)
    {
        QIODevice *stream = nullptr;
        AClient.CallFunc(Report, QStringLiteral("LoadReport"), {AName}, stream);
        std::unique_ptr<QIODevice> owned(stream);
        return owned ? owned->readAll() : QByteArray();
    }

    // Names and values are matched by position, so both lists need the same length and order. The
    // caller owns the dataset that comes back.
    std::unique_ptr<TDataSet> Query(const QString &AService, const QString &AFunc, const QStringList &ANames,
                                    const QVariantList &AValues)
    {
        return std::unique_ptr<TDataSet>(C->OpenQuery(AService, AFunc, ANames, AValues));
    }
};

TEST_F(ReportsServerTest, TemplatesComeFromTheProgramAndTheDesignerSavesThem)
{
    // The name is asked for in lower case while the template calls itself LocationTitle: finding a
    // template must not depend on the case of its name.
    const QByteArray title = Template(*C, QStringLiteral("locationtitle"));
    EXPECT_TRUE(title.contains("<report version=\"1\" name=\"LocationTitle\"")) << title.left(200).constData();
    EXPECT_TRUE(Template(*C, QStringLiteral("NoSuchReport")).isEmpty());

    // After the save the load must return exactly these bytes, so the saved template takes the
    // place of the one that was served before.
    const QByteArray edited = "<report version=\"1\" name=\"LocationTitle\"><page/></report>";
    C->CallFunc(Report, QStringLiteral("SaveReport"), {QStringLiteral("LocationTitle"), edited});
    EXPECT_EQ(Template(*C, QStringLiteral("LocationTitle")), edited);

    // Templates are practice settings: the clerk may not change them.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_ANY_THROW(clerk->CallFunc(Report, QStringLiteral("SaveReport"), {QStringLiteral("Other"), edited}));
    // The refused save must leave nothing behind: loading the name still gives an empty array.
    EXPECT_TRUE(Template(*clerk, QStringLiteral("Other")).isEmpty());
    // An admin may save templates, so what is refused here is the empty content.
    EXPECT_ANY_THROW(C->CallFunc(Report, QStringLiteral("SaveReport"), {QStringLiteral("Empty"), QByteArray()}));
}

TEST_F(ReportsServerTest, OptionsAreKeptPerReportAndUser)
{
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><report name=\"Ledger\"><a>Y</a></report>");
    EXPECT_EQ(C->CallFunc(Report, QStringLiteral("UpdateReportOptions"), {30020, QStringLiteral("Ledger"), text})
                  .toInt(),
              1);
    EXPECT_EQ(C->CallFunc(Report, QStringLiteral("ReportOptions"), {30020}).toString(), text);
    // The added space makes the second text differ from the first, and reading it back shows that
    // the text is not trimmed. The count of one then proves that the second save replaced the row
    // instead of adding another.
    C->CallFunc(Report, QStringLiteral("UpdateReportOptions"), {30020, QStringLiteral("Ledger"), text + u' '});
    EXPECT_EQ(C->CallFunc(Report, QStringLiteral("ReportOptions"), {30020}).toString(), text + u' ');
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_OPTIONS")).toInt(), 1);

    // The clerk may not run report 30020: no options of his are stored, and
    // the admin's are not his.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_EQ(clerk->CallFunc(Report, QStringLiteral("ReportOptions"), {30020}).toString(), QString());
    EXPECT_ANY_THROW(clerk->CallFunc(Report, QStringLiteral("UpdateReportOptions"),
                                     {30020, QStringLiteral("Ledger"), text}));
    // This call is the admin's, whose shorter text was accepted above, so the length of 4097
    // characters is what gets it refused. Options are not cut to fit, unlike the comments of the
    // fax log.
    EXPECT_ANY_THROW(C->CallFunc(Report, QStringLiteral("UpdateReportOptions"),
                                 {30020, QStringLiteral("Ledger"), QString(4097, u'x')}));
}

TEST_F(ReportsServerTest, RunsAreLogged)
{
    const QDateTime when(QDate(2026, 3, 2), QTime(9, 30));
    C->CallFunc(Report, QStringLiteral("LogReport"), {30020, when, 0});
    // Report 0 is passed over without an error, which is why the count below stays at one after
    // two calls.
    C->CallFunc(Report, QStringLiteral("LogReport"), {0, when, 0}); // not a report: nothing
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_LOG")).toInt(), 1);
    // The user and the office are not among the values sent to LogReport, so the server has to
    // take them from the session. Joining the columns with slashes lets one scalar check all four.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REPORT_ID || '/' || USER_ID || '/' || ACCESS_MODE || '/' || "
                                           "LOCATION_ID FROM REPORT_LOG"))
                  .toString(),
              QStringLiteral("30020/%1/0/%2").arg(Admin).arg(Office));
}

TEST_F(ReportsServerTest, FaxAccountRecipientsAndTitleBlock)
{
    const int north = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
    // Location 0 holds the account of the whole practice and the second row that of the north
    // office alone. Office gets no row, so that its lookup has to fall back.
    Server.Exec(QStringLiteral("INSERT INTO FAX_SETTINGS (LOCATION_ID, USER_ID, SMTP_HOST, FROM_ADDRESS, FAX_FOOTER) "
                               "VALUES (0, 0, 'practice.example', 'fax@practice.example', 'Practice footer'), "
                               "(?, 0, 'north.example', 'fax@north.example', 'North footer')"),
                {north});
    // A missing dataset and one without rows both give an empty string, so a failed lookup shows
    // up as a wrong host and not as a crash.
    auto fax = [&](int location) {
        auto ds = Query(Report, QStringLiteral("FaxSettings"), {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                        {Admin, location});
        return ds && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("SMTP_HOST"))->AsString() : QString();
    };
    // Office has no account of its own and gets the practice's; north has one, and it goes before
    // the practice's.
    EXPECT_EQ(fax(Office), QStringLiteral("practice.example"));
    EXPECT_EQ(fax(north), QStringLiteral("north.example"));
    EXPECT_ANY_THROW(Query(Report, QStringLiteral("FaxSettings"), {QStringLiteral("OfficeID")}, {1}));

    // All three recipients share record 5 and differ in type, so the query for type 2 must filter
    // on both values: two rows are left and the payor's is not among them.
    Server.Exec(QStringLiteral("INSERT INTO FAX_RECIPIENTS (RECORD_ID, ID_TYPE, CONTACT_ID, RECIPIENT_NAME, FAX) VALUES "
                               "(5, 2, 0, 'Dr. One', '111'), (5, 2, 9, 'Dr. Two', '222'), (5, 11, 0, 'Payor', '3')"));
    auto list = Query(Report, QStringLiteral("FaxRecipientList"), {QStringLiteral("ID"), QStringLiteral("IDType")},
                      {5, 2});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->RecordCount(), 2);
    // Contact 9 has to come after contact 0, so the order of the rows is checked as well as their
    // number.
    list->Last();
    EXPECT_EQ(list->FieldByName(QStringLiteral("CONTACT_ID"))->AsInteger(), 9);

    Server.Exec(QStringLiteral("UPDATE LOCATIONS SET STREET = '1 Main St', CITY = 'Troy', WORK_PHONE = '5185550100' "
                               "WHERE ID = ?"),
                {Office});
    auto title = Query(Lookup, QStringLiteral("ReportTitleInfo"), {QStringLiteral("LocationID")}, {Office});
    ASSERT_TRUE(title && !title->IsEmpty());
    EXPECT_EQ(title->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString(), QStringLiteral("Clinic A"));
    EXPECT_EQ(title->FieldByName(QStringLiteral("STREET"))->AsString(), QStringLiteral("1 Main St"));
    EXPECT_EQ(title->FieldByName(QStringLiteral("WORK_PHONE"))->AsString(), QStringLiteral("5185550100"));
    EXPECT_EQ(title->FieldByName(QStringLiteral("HAS_LOGO"))->AsString(), QStringLiteral("N"));
    // The footer comes from the fax account and follows the same fallback: Office has no row, so
    // the practice's footer is shown.
    EXPECT_EQ(title->FieldByName(QStringLiteral("FAX_FOOTER"))->AsString(), QStringLiteral("Practice footer"));
    EXPECT_ANY_THROW(Query(Lookup, QStringLiteral("ReportTitleInfo"), {QStringLiteral("Office")}, {Office}));
}

TEST_F(ReportsServerTest, BillingPapersHeadWithTheOfficeMarkedToBeUsedAlwaysForBilling)
{
    const int billing = Server.AddLocation(QStringLiteral("Billing Office"), QStringLiteral("B"));
    // The same office is asked for each time and only the switch changes, so a different heading
    // can come only from the switch or from the mark set in between.
    const auto heading = [&](const char *AForced) {
        auto title = Query(Lookup, QStringLiteral("ReportTitleInfo"),
                           {QStringLiteral("LocationID"), QStringLiteral("UseForcedBillingLocation")},
                           {Office, QString::fromLatin1(AForced)});
        return title && !title->IsEmpty() ? title->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString() : QString();
    };
    EXPECT_EQ(heading("Y"), QStringLiteral("Clinic A")) << "no office is marked";
    // The mark is kept in LOCATION, under the ID that the office has in LOCATIONS.
    Server.Exec(QStringLiteral("INSERT INTO LOCATION (ID, USED_FOR_BILLINGLOCATION) VALUES (?, 'Y')"), {billing});
    EXPECT_EQ(heading("Y"), QStringLiteral("Billing Office"));
    // With the switch off the mark has no effect and the office asked for heads the paper.
    EXPECT_EQ(heading("N"), QStringLiteral("Clinic A"));
}

TEST_F(ReportsServerTest, FaxesAreLoggedWithTheirSixteenValuesAndCategoriesListed)
{
    const QDateTime sent(QDate(2026, 3, 2), QTime(14, 41, 5));
    // CreateFaxLog takes its values by position, so their order matters as much as their number.
    // The comment is 5000 characters long on purpose, to run over what the log keeps.
    const QVariantList values{QStringLiteral("JOB1"), sent.date(), sent, QStringLiteral("9055550199"),
                              QString(5000, u'c'), 12, 30020, QStringLiteral("Y"), 7, 3, sent,
                              QStringLiteral("Dr. One"), Admin, QDate(2026, 3, 9), QStringLiteral("N"),
                              QDateTime(QDate(2026, 3, 9), QTime(14, 45))};
    C->CallFunc(Report, QStringLiteral("CreateFaxLog"), values);
    // The 5000 characters come back as 4096: a long comment is cut and the fax is still logged.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT JOB_ID || '/' || RECIPIENT_FAX || '/' || LENGTH(COMMENTS) || '/' || "
                                           "INCIDENT_ID || '/' || REPORT_ID || '/' || CONTACT_ID || '/' || "
                                           "RECIPIENT_NAME || '/' || FOLLOWUP_DATE || '/' || REMINDER_TIME || '/' || "
                                           "USER_ID FROM FAX_LOG"))
                  .toString(),
              QStringLiteral("JOB1/9055550199/4096/12/30020/7/Dr. One/2026-03-09/2026-03-09T14:45:00.000/%1").arg(Admin));
    // Fifteen values, with the last one, the reminder time, left off, are refused as a whole, and
    // the count below shows that no partial row was written.
    EXPECT_ANY_THROW(C->CallFunc(Report, QStringLiteral("CreateFaxLog"), values.mid(0, 15)));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_LOG")).toInt(), 1);

    Server.Exec(QStringLiteral("INSERT INTO COMMENT_CATEGORY (DESCRIPTION) VALUES ('Phone call'), ('Fax sent')"));
    auto ds = Query(Lookup, QStringLiteral("CommentCategory"), {}, {});
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 2);
    // 'Fax sent' was inserted second but is listed first, so the categories come in the order of
    // their descriptions and not of their IDs.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Fax sent"));
    EXPECT_ANY_THROW(Query(Lookup, QStringLiteral("CommentCategory"), {QStringLiteral("Kind")}, {1}));
    // The fax panels take the same categories as lines.
    EXPECT_EQ(C->CallFunc(Lookup, QStringLiteral("CommentCategory"), {}).toString(),
              QStringLiteral("Fax sent=2\r\nPhone call=1"));
}

// This test uses no fixture: it starts a server in memory with the demo data and stops it itself.
// Counts that must match exactly use EXPECT_EQ, while templates and categories need only be
// present, so the demo may gain more of them.
TEST(ReportsDemo, TheDemoOfficeHasATitleBlockAFaxAccountAndTwoRecipients)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE LENGTH(LOGO) > 100 AND "
                                           "WORK_PHONE <> ''"))
                  .toInt(),
              1);
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT FROM_ADDRESS FROM FAX_SETTINGS")).toString(),
              QStringLiteral("fax@kalmora-demo.example"));
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_RECIPIENTS")).toInt(), 2);
    EXPECT_GE(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_TEMPLATES")).toInt(), 1);
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_TEMPLATES WHERE NAME = 'FaxCover'")).toInt(), 1);
    EXPECT_GE(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM COMMENT_CATEGORY")).toInt(), 1);
    server.Stop();
}

} // namespace ReportsServerTestLocal
