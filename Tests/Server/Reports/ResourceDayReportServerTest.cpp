// The resource day reports' queries over the demo Monday and the resource
// list their options screens pick from: one resource's day, a kind's or every
// resource's, the switches that leave phone numbers and e-mails out, and an
// office without the right refused.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ResourceDayReportServerTestLocal {

// The tests ask the server for day and week reports over the demo Monday and compare the rows,
// flattened to text, with what the demo data or rows of their own should give. Resources reads the
// list that the options screen picks from, ResourceID finds a resource's ID in it by description,
// and Lines runs a day report for that ID. An ID above zero means one resource, 0 every resource,
// and -1, -2 and -3 the providers, rooms and equipment. Report parameters travel as two lists
// matched by position, so a value added to one needs its name at the same place in the other.
class ResourceDayReportServer : public TDemoServerTest
{
protected:
    // "id=description/type" per element of the office's resource list.
    QStringList Resources(int ALocation)
    {
        // The service answers with JSON text, which is turned into UTF-8 bytes because the parser
        // takes bytes. Text that is not a JSON array gives an empty array, and so an empty list.
        const QJsonArray a = QJsonDocument::fromJson(Client->CallFunc(QStringLiteral("SERVICE_REPORT"),
                                                                      QStringLiteral("ReportResources"),
                                                                      {ALocation, QString(), QStringLiteral("N"), 1})
                                                         .toString()
                                                         .toUtf8())
                                 .array();
        QStringList out;
        for (const QJsonValue &v : a)
            out << QStringLiteral("%1=%2/%3")
                       .arg(v[QStringLiteral("id")].toInt())
                       .arg(v[QStringLiteral("description")].toString())
                       .arg(v[QStringLiteral("resourcetype")].toInt());
        return out;
    }
    // Each line is taken apart at its first '=' and then at the first '/': "12=Treatment Room 1/1"
    // gives the description "Treatment Room 1" and the ID 12. A description that itself held a
    // slash would be cut there and not be found.
    int ResourceID(const QString &ADescription)
    {
        for (const QString &line : Resources(1))
            if (line.section(u'=', 1).section(u'/', 0, 0) == ADescription)
                return line.section(u'=', 0, 0).toInt();
        // Zero stands for "not found" here but for "every resource" in the reports, so callers
        // check that the ID is above zero before they use it.
        return 0;
    }
    // "resource|time|client|incident|home phone|home e-mail" per line.
    QStringList Lines(const char *AFunc, int AResource, const char *APhones = "N", const char *AEmails = "N",
                      int ALocation = 1)
    {
        // Days of the week run from 1 for Monday to 7 for Sunday, so a Wednesday goes back 1 - 3 =
        // -2 days and a Sunday six days, to the Monday of the same week.
        const QDate today = QDate::currentDate();
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        QVariantList values{monday, AResource, "N", "N", "N", APhones, AEmails};
        // Seven values stand before these nine switches and two after them, which makes the
        // eighteen that the names below call for.
        for (int i = 0; i < 9; ++i)
            values << QStringLiteral("N");
        values << ALocation << 1;
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QLatin1String(AFunc),
            {"ProduceDate", "ResourceID", "SuppressIncidentInformation", "IncludeBalances", "IncludeFundingLimits",
             "SuppressPhoneNO", "IncludeEmails", "ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress",
             "ShowDiagnosisInfo", "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme", "ShowFeeCode",
             "ShowOverdueEval", "LocationID", "UserID"},
            values));
        QStringList out;
        // The empty cells stay in the line, so a column keeps its place between the bars and the
        // tests can compare by prefix or by ending.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells;
            for (const char *f : {"RESOURCE_DESCRIPTION", "START_TIME", "CLIENT_NAME", "INCIDENT_DESCRIPTION", "HOME_PHONE",
                                  "HOME_EMAIL"})
                cells << ds->FieldByName(QLatin1String(f))->AsString();
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace ResourceDayReportServerTestLocal

using namespace ResourceDayReportServerTestLocal;

TEST_F(ResourceDayReportServer, TheOfficesResourcesComeUnderTheirKindsHeadings)
{
    const QStringList list = Resources(1);
    ASSERT_FALSE(list.isEmpty());
    // Headings are entries of the same list with negative IDs, the same ones that the reports
    // accept as a whole kind.
    EXPECT_EQ(list.first(), QStringLiteral("-1=Providers/0"));
    EXPECT_TRUE(list.contains(QStringLiteral("-2=Rooms/1"))) << list.join(u' ').toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("-3=Equipment/2"))) << list.join(u' ').toStdString();
    const qsizetype rooms = list.indexOf(QStringLiteral("-2=Rooms/1"));
    // The slice runs from after the first heading up to the one for rooms: with that heading at
    // index 4 it holds entries 1 to 3. The filter looks for a part of the text because the ID in
    // front is not known beforehand.
    EXPECT_TRUE(list.mid(1, rooms - 1).filter(QStringLiteral("Dr. Claire Adams/0")).size() == 1) << list.join(u' ').toStdString();
    EXPECT_TRUE(list.mid(rooms).filter(QStringLiteral("Treatment Room 1/1")).size() == 1) << list.join(u' ').toStdString();
}

TEST_F(ResourceDayReportServer, OneResourcesDayAKindsOrAllAndTheSwitches)
{
    const int moreno = ResourceID(QStringLiteral("Dr. Claire Adams"));
    ASSERT_GT(moreno, 0);
    // Both day reports must give the same four lines in the same order. Start times are minutes
    // after midnight, so 540 is nine o'clock and 720 is noon.
    for (const char *func : {"ResourceDayAtAGlance", "ResourceDaySheets"}) {
        const QStringList day = Lines(func, moreno);
        ASSERT_EQ(day.size(), 4) << day.join(u'\n').toStdString();
        EXPECT_TRUE(day[0].startsWith(QStringLiteral("Dr. Claire Adams|540|Anderson, Paul|Neck pain|"))) << day[0].toStdString();
        EXPECT_TRUE(day[1].startsWith(QStringLiteral("Dr. Claire Adams|540|Baker, Susan|"))) << day[1].toStdString();
        EXPECT_TRUE(day[2].startsWith(QStringLiteral("Dr. Claire Adams|600|Castillo, Diego|"))) << day[2].toStdString();
        // Lunch stands where the client's name would be and has no incident, hence the two bars in
        // a row.
        EXPECT_TRUE(day[3].startsWith(QStringLiteral("Dr. Claire Adams|720|Lunch||"))) << day[3].toStdString();
    }
    const QStringList rooms = Lines("ResourceDayAtAGlance", -2);
    EXPECT_EQ(rooms.size(), 1);
    // value(0) gives an empty string for an empty list, so a report without rows fails the check
    // and does not read past the end.
    EXPECT_TRUE(rooms.value(0).startsWith(QStringLiteral("Treatment Room 1|540|Anderson, Paul"))) << rooms.join(u'\n').toStdString();
    // Every resource together has one line more than the providers alone, and that is the single
    // line found for the rooms above.
    EXPECT_EQ(Lines("ResourceDayAtAGlance", 0).size(), Lines("ResourceDayAtAGlance", -1).size() + 1);
    // Phones go unless suppressed; e-mails only when asked.
    for (const QString &line : Lines("ResourceDayAtAGlance", moreno, "Y", "N"))
        EXPECT_TRUE(line.endsWith(QStringLiteral("||"))) << line.toStdString();
}

TEST_F(ResourceDayReportServer, AnOfficeWithoutTheRightAndAnUnknownResourceAreRefused)
{
    // Resource 0 is accepted for office 1, so the refusal here comes from office 99.
    EXPECT_ANY_THROW(Lines("ResourceDayAtAGlance", 0, "N", "N", 99));
    // Kinds end at -3, and an ID below that is refused, not answered with an empty report.
    EXPECT_ANY_THROW(Lines("ResourceDayAtAGlance", -4));
}

// A resource, client and incident of this test's own on the demo Monday: the
// day reports tell what is owed and the funding limits when asked.
TEST_F(ResourceDayReportServer, TheBalanceAndFundingOfTheAppointmentsIncidentWhenAsked)
{
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Uma Vance is the client and Vance Fund the payor. Both are contacts, so that the fees below
    // can name either as the party that owes.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES (99881, 'PT', 'Uma', "
                               "'Vance'), (99883, 'IN', NULL, 'Vance Fund')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION) VALUES (99881, 99881, 'Knee')"));
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, AMOUNT, "
                               "CHARGED, VISITS) VALUES (99881, 99881, '2026-11-10', 'Assessment', '80.00', '80.00', 1)"));
    // The charge of 80.00 is split into 30.00 for the client and 50.00 for the fund. The balance
    // must show the whole and the client's line only her part.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (99881, 99881, "
                               "99881, '30.00'), (99882, 99881, 99883, '50.00')"));
    // The rule allows six visits and the one transaction counts as one, which gives "1 of 6
    // visits".
    Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE (ID, INCIDENT_ID, ORDINAL, PARTY_ID, PARTY_NAME, RULE_VISITS) "
                               "VALUES (99881, 99881, 1, 99883, 'Vance Fund', 6)"));
    // The resource is inserted without an ID, so the highest one is read straight afterwards;
    // another insert in between would make the appointment point to the wrong resource.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL) VALUES ('P', 1, "
                               "'Dr. Money Test', 98)"));
    const int resource = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION) VALUES (99881, 1, ?, 99881, 99881, ?, 600, 30)"),
                {resource, monday.toString(Qt::ISODate)});
    // The two switches take the fourth and fifth places. Eleven more switches stay off, and the
    // office and user bring the list to eighteen values.
    const auto texts = [&](const char *ABalances, const char *AFunding) {
        QVariantList values{monday, resource, "N", ABalances, AFunding};
        for (int i = 0; i < 11; ++i)
            values << QStringLiteral("N");
        values << 1 << 1;
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("ResourceDaySheets"),
            {"ProduceDate", "ResourceID", "SuppressIncidentInformation", "IncludeBalances", "IncludeFundingLimits",
             "SuppressPhoneNO", "IncludeEmails", "ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress",
             "ShowDiagnosisInfo", "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme", "ShowFeeCode",
             "ShowOverdueEval", "LocationID", "UserID"},
            values));
        // The four fields of each line go into one list, so the expected text also proves that the
        // resource has a single line: a second one would add four more parts.
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            for (const char *f : {"CLIENT_NAME", "BALANCE_DESCRIPTION", "PATIENT_RESPONSIBILITY", "FUNDING_DESCRIPTION"})
                out << ds->FieldByName(QLatin1String(f))->AsString();
        return out.join(u'|');
    };
    EXPECT_EQ(texts("Y", "Y"), QStringLiteral("Vance, Uma|Balance: $80.00|Client owes: $30.00|Vance Fund: 1 of 6 visits"));
    // With both switches off the line itself remains with the client's name, and only the three
    // money and funding columns are empty.
    EXPECT_EQ(texts("N", "N"), QStringLiteral("Vance, Uma|||"));
}

// Each detail switch of the day reports fills its own column of a demo
// Monday line and leaves it empty when off. Harold Evans's evaluation fell
// due three days before; Susan Baker's is due in two weeks, so with only the
// overdue ones asked for hers goes.
TEST_F(ResourceDayReportServer, EachDetailSwitchFillsItsColumnOnlyWhenOn)
{
    // The switches are in the order of the request but leave out IncludeFutureAppts, which belongs
    // between the fifth and the sixth. The lambda below relies on that gap.
    const QStringList switches{"ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress", "ShowDiagnosisInfo",
                               "IncludeRefPhysician", "ShowColorScheme", "ShowFeeCode", "ShowOverdueEval"};
    // The client's line's fields, each "FIELD=value", with the one switch on.
    const auto line = [&](const char *AFunc, const QString &AClient, const QString &AOn, const QStringList &AFields) {
        const QDate today = QDate::currentDate();
        QVariantList values{today.addDays(1 - today.dayOfWeek()), 0, "N", "N", "N", "N", "N"};
        // The first five switches go in, then a fixed "N" for IncludeFutureAppts, then the last
        // three. Changing the order of the list above would turn on a different switch from the
        // one named.
        for (const QString &name : switches.mid(0, 5))
            values << (name == AOn ? "Y" : "N");
        values << "N";
        for (const QString &name : switches.mid(5))
            values << (name == AOn ? "Y" : "N");
        values << 1 << 1;
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QLatin1String(AFunc),
            {"ProduceDate", "ResourceID", "SuppressIncidentInformation", "IncludeBalances", "IncludeFundingLimits",
             "SuppressPhoneNO", "IncludeEmails", "ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress",
             "ShowDiagnosisInfo", "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme", "ShowFeeCode",
             "ShowOverdueEval", "LocationID", "UserID"},
            values));
        // Each line whose client name starts with AClient adds its fields, so the exact
        // comparisons below hold only while the client has one line on that Monday.
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString().startsWith(AClient))
                for (const QString &f : AFields)
                    out << f + u'=' + ds->FieldByName(f)->AsString();
        return out.join(u' ');
    };
    // Each case names a switch, the client to look at, the columns that it fills and the exact
    // text expected with it on.
    struct
    {
        const char *Switch, *Client;
        QStringList Fields;
        const char *On;
    } cases[] = {
        {"ShowDivisionInfo", "Evans", {"DIVISION_NAME"}, "DIVISION_NAME=Orthopaedics"},
        {"ShowClientNotes", "Evans", {"CONTACT_NOTES"}, "CONTACT_NOTES=Left a message about booking his next visit; Asked to be called once his surgeon "
                                                   "clears him to drive"},
        {"ShowClientAddress", "Evans", {"STREET", "CITY"}, "STREET=301 River Road CITY=Springfield"},
        {"ShowDiagnosisInfo", "Evans", {"DIAGNOSTIC_CODES", "BODY_PARTS"}, "DIAGNOSTIC_CODES=M54.5 BODY_PARTS=Knee"},
        {"IncludeRefPhysician", "Evans", {"REFERRING_PHYSICIAN"}, "REFERRING_PHYSICIAN=Okafor, Grace"},
        {"ShowColorScheme", "Evans", {"COLOR_SCHEME"}, "COLOR_SCHEME=Evaluation"},
        {"ShowFeeCode", "Evans", {"FEE_CODE"}, "FEE_CODE=BRACE-RENT"},
    };
    for (const char *func : {"ResourceDayAtAGlance", "ResourceDaySheets"})
        for (const auto &c : cases) {
            EXPECT_EQ(line(func, QLatin1String(c.Client), QLatin1String(c.Switch), c.Fields).toStdString(), c.On)
                << func << " " << c.Switch;
            // With no switch on, the expected text is each field name with nothing after the
            // equals sign, such as "STREET= CITY=" for the address. An empty AOn matches none of
            // the names, so all the switches are sent as "N".
            QStringList off;
            for (const QString &f : c.Fields)
                off << f + u'=';
            EXPECT_EQ(line(func, QLatin1String(c.Client), QString(), c.Fields), off.join(u' ')) << func << " " << c.Switch;
        }
    // The evaluation date, with the administrator's dates on reports.
    const auto due = [&](const char *AClient, const QString &AOn) {
        // The date is the only field asked for, so a text that ends in the equals sign means that
        // the line has no date.
        return !line("ResourceDaySheets", QLatin1String(AClient), AOn, {"EVAL_DUE_DATE"}).endsWith(u'=');
    };
    EXPECT_TRUE(due("Evans", QString()));
    EXPECT_TRUE(due("Evans", QStringLiteral("ShowOverdueEval")));
    EXPECT_TRUE(due("Baker", QString()));
    EXPECT_FALSE(due("Baker", QStringLiteral("ShowOverdueEval")));
}

// The week report: the resources with a booked week, one resource's week as
// cells a day per column (a heading line first), and the export's line per
// start time with the week's dates.
class ResourceWeekReportServer : public ResourceDayReportServer
{
protected:
    // The request and the expected dates both come from this day, so the week tests hold on
    // whatever day they are run.
    QDate Monday() const
    {
        const QDate today = QDate::currentDate();
        return today.addDays(1 - today.dayOfWeek());
    }
    std::unique_ptr<TDataSet> Week(const char *AFunc, int AResource, int ALocation = 1)
    {
        QStringList names{"StartDate", "EndDate", "ResourceID", "LocationID", "UserID"};
        QVariantList values{Monday(), Monday().addDays(6), AResource, ALocation, 1};
        // Only this function takes the extra switch, and the match is on the full name, so
        // ResourceWeekAtAGlanceExp goes without it. Name and value are inserted at the same index,
        // between the resource and the office, to keep the lists paired.
        if (QLatin1String(AFunc) == u"ResourceWeekAtAGlance") {
            names.insert(3, QStringLiteral("SuppressIncidentInformation"));
            values.insert(3, QStringLiteral("N"));
        }
        return std::unique_ptr<TDataSet>(
            Client->OpenQuery(QStringLiteral("SERVICE_REPORT"), QLatin1String(AFunc), names, values));
    }
    // Reading a column runs through the whole dataset and leaves it at the end, so a caller that
    // wants a field afterwards has to move to a record first.
    static QStringList Column(TDataSet &ADataSet, const char *AField)
    {
        QStringList out;
        for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
            out << ADataSet.FieldByName(QLatin1String(AField))->AsString();
        return out;
    }
};

TEST_F(ResourceWeekReportServer, TheResourcesOfTheWeekAndOneResourcesWeekADayPerColumn)
{
    const int moreno = ResourceID(QStringLiteral("Dr. Claire Adams"));
    ASSERT_GT(moreno, 0);
    // The dataset lives until the end of the statement, which is long enough because Column
    // returns a list of its own.
    EXPECT_EQ(Column(*Week("WeekResourceList", moreno), "RESOURCE_DESCRIPTION"), QStringList{"Dr. Claire Adams"});
    EXPECT_TRUE(Column(*Week("WeekResourceList", -2), "RESOURCE_DESCRIPTION").contains(QStringLiteral("Treatment Room 1")));
    EXPECT_FALSE(Column(*Week("WeekResourceList", -1), "RESOURCE_DESCRIPTION").contains(QStringLiteral("Treatment Room 1")));

    const std::unique_ptr<TDataSet> week = Week("ResourceWeekAtAGlance", moreno);
    const QStringList times = Column(*week, "START_TIME");
    const QStringList info = Column(*week, "APPOINTMENT_INFO");
    // Each line of the week is seven records, one per day, so the number of records must divide by
    // seven.
    ASSERT_EQ(times.size() % 7, 0);
    ASSERT_GE(times.size(), 35) << "a heading line and at least four lines of Monday";
    QStringList monday;
    // Record numbers start at 1 and the index at 0. Index 8, for example, is record 9: the second
    // line's Tuesday, since 8 % 7 is 1.
    for (qsizetype i = 0; i < times.size(); ++i) {
        week->SetRecNo(int(i) + 1);
        EXPECT_EQ(week->FieldByName(QStringLiteral("APPOINTMENT_DATE"))->AsDate(), Monday().addDays(i % 7)) << i;
        // The first seven records are the heading line, marked by a start time of -1, and no later
        // record may carry that mark.
        EXPECT_EQ(times[i] == u"-1", i < 7) << i;
        // Past the heading, every seventh record is a Monday cell. Empty ones are left out, since
        // a line may be there for another day's sake, and the text before the first " - " is the
        // name.
        if (i >= 7 && i % 7 == 0 && !info[i].isEmpty())
            monday << times[i] + u' ' + info[i].section(QStringLiteral(" - "), 0, 0);
    }
    EXPECT_EQ(monday, (QStringList{"540 Anderson, Paul", "540 Baker, Susan", "600 Castillo, Diego", "720 Lunch"}))
        << monday.join(u'\n').toStdString();
    // The loop has left the dataset on its last record, so there is a current record to read the
    // description from.
    EXPECT_EQ(week->FieldByName(QStringLiteral("RESOURCE_DESCRIPTION"))->AsString(), QStringLiteral("Dr. Claire Adams"));
    EXPECT_ANY_THROW(Week("ResourceWeekAtAGlance", moreno, 99));
}

TEST_F(ResourceWeekReportServer, TheExportHasALinePerStartTimeWithTheWeeksDates)
{
    const int moreno = ResourceID(QStringLiteral("Dr. Claire Adams"));
    ASSERT_GT(moreno, 0);
    const std::unique_ptr<TDataSet> ds = Week("ResourceWeekAtAGlanceExp", moreno);
    ASSERT_FALSE(ds->IsEmpty());
    // The fields of the first record are read here, before Column moves the dataset on.
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TOTAL_DAYS"))->AsInteger(), 7);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DATE_1"))->AsDate(), Monday());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DATE_7"))->AsDate(), Monday().addDays(6));
    const QStringList times = Column(*ds, "START_TIME");
    // removeDuplicates changes the list and returns how many entries it took out, so it works on a
    // copy and must return 0.
    EXPECT_EQ(QStringList(times).removeDuplicates(), 0) << "one line per start time";
    // The position of 540 among the times is also that of its cell in DATA_1, because both lists
    // come from the same records in the same order.
    const qsizetype nine = times.indexOf(QStringLiteral("540"));
    ASSERT_GE(nine, 0);
    const QString cell = Column(*ds, "DATA_1").value(nine);
    // Two appointments start at nine on Monday. With one line per start time they have to share a
    // cell.
    EXPECT_TRUE(cell.contains(QStringLiteral("Anderson, Paul")) && cell.contains(QStringLiteral("Baker, Susan")))
        << cell.toStdString();
    // If noon were missing, indexOf would give -1 and value an empty string, so the check would
    // fail without reading outside the list.
    EXPECT_EQ(Column(*ds, "DATA_1").value(times.indexOf(QStringLiteral("720"))), QStringLiteral("Lunch"));
}

// A user who reports on himself lists and reports only his own provider's
// resource, whichever resource, kind or week his screen asks for.
TEST_F(ResourceDayReportServer, AUserWhoReportsOnHimselfSeesOnlyHisOwnResource)
{
    // Both IDs are looked up before the user is limited to himself, because the list no longer
    // offers the room after that.
    const int moreno = ResourceID(QStringLiteral("Dr. Claire Adams"));
    const int room = ResourceID(QStringLiteral("Treatment Room 1"));
    ASSERT_GT(moreno, 0);
    ASSERT_GT(room, 0);
    // Her day is read while the admin still sees everything, to serve as the measure below. The
    // whole office must have more lines than she has, or the later equality would not show that
    // anything was held back.
    const QStringList hers = Lines("ResourceDayAtAGlance", moreno);
    ASSERT_LT(hers.size(), Lines("ResourceDayAtAGlance", 0).size());
    // The limit is set on the signed-in user's own row, with the provider taken from the resource.
    // The same session goes on, so the server has to notice the change without a new sign-in.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = (SELECT PROVIDER_ID FROM "
                               "RESOURCE WHERE ID = ?) WHERE NAME = 'admin'"),
                {moreno});
    // The headings for rooms and equipment go too, as nothing under them is hers.
    EXPECT_EQ(Resources(1), (QStringList{QStringLiteral("-1=Providers/0"), QStringLiteral("%1=Dr. Claire Adams/0").arg(moreno)}));
    // Every resource, all providers and her own ID must each come down to the same lines.
    for (const int resource : {0, -1, moreno})
        EXPECT_EQ(Lines("ResourceDaySheets", resource), hers) << resource;
    // Asking a day report for the rooms or for one room gives no lines, whereas the week's list at
    // the end of this test refuses the room with an error.
    EXPECT_TRUE(Lines("ResourceDayAtAGlance", -2).isEmpty());
    EXPECT_TRUE(Lines("ResourceDayAtAGlance", room).isEmpty());
    const auto week = [&](int AResource) {
        const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("WeekResourceList"),
                                                       {"StartDate", "EndDate", "ResourceID", "LocationID", "UserID"},
                                                       {monday, monday.addDays(6), AResource, 1, 1}));
        QStringList ids;
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ds->FieldByName(QStringLiteral("RESOURCE_ID"))->AsString();
        return ids;
    };
    // The week's list asked for every resource returns her ID alone.
    EXPECT_EQ(week(0), QStringList{QString::number(moreno)});
    EXPECT_ANY_THROW(week(room));
}

// Paul Anderson's later appointments: one pending, one cancelled, one
// missed, one rebooked. A scheduler with the two day reports' rights sees
// "# of future appointments booked" count the booked one alone, as his
// appointments after the day that are not cancelled, missed, rebooked or
// held say.
TEST_F(ResourceDayReportServer, FutureAppointmentsBookedLeaveCancelledMissedAndRebookedOnesOut)
{
    const QDate monday = DemoMonday();
    const int paul = 101;
    // The four appointments fall on days 14 to 17 after the demo Monday and differ in date and
    // status only. Just the first, with status "P", may add to the count.
    for (const auto &[days, status] : {std::pair{14, "P"}, std::pair{15, "X"}, std::pair{16, "N"}, std::pair{17, "R"}})
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, START_TIME, "
                                   "DURATION, STATUS, DELETED) SELECT 1, MIN(ID), ?, ?, 600, 30, ?, 'N' FROM RESOURCE WHERE "
                                   "LOCATION_ID = 1"),
                    {paul, monday.addDays(days).toString(Qt::ISODate), QString::fromLatin1(status)});
    // The new user's ID is kept because the report request below has to name the user who is
    // signed in.
    const int user = SignInHolding(QStringLiteral("dayplanner"), {30230, 30220});
    // The expected number is counted from the table and not written as 1, so later appointments
    // that the demo data may already hold for him are included.
    const int booked = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND APPOINTMENT_DATE "
                                                    "> ? AND COALESCE(DELETED, 'N') = 'N' AND STATUS NOT IN ('X', 'T', "
                                                    "'N', 'R', 'H', 'B')"),
                                     {paul, monday.toString(Qt::ISODate)})
                           .toInt();
    for (const char *func : {"ResourceDayAtAGlance", "ResourceDaySheets"}) {
        QVariantList values{monday, 0};
        // Two values come before this loop, so i == 10 is the thirteenth in the list, the place of
        // IncludeFutureAppts among the names.
        for (int i = 0; i < 14; ++i)
            values << QString::fromLatin1(i == 10 ? "Y" : "N"); // IncludeFutureAppts
        values << 1 << user;
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QLatin1String(func),
            {"ProduceDate", "ResourceID", "SuppressIncidentInformation", "IncludeBalances", "IncludeFundingLimits",
             "SuppressPhoneNO", "IncludeEmails", "ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress",
             "ShowDiagnosisInfo", "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme", "ShowFeeCode",
             "ShowOverdueEval", "LocationID", "UserID"},
            values));
        // With resource 0 he has a line for the doctor and one for the room, and each of his lines
        // has to show the same count.
        QStringList shown;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() == QLatin1String("Anderson, Paul"))
                shown << ds->FieldByName(QStringLiteral("FUTUREAPPT_COUNT"))->AsString();
        std::printf("%s: future appointments booked of Paul Anderson %s, his booked later appointments %d\n", func,
                    qPrintable(shown.join(u' ')), booked);
        // Without a line of his the loop below would check nothing and pass, so an empty list
        // stops the test here.
        ASSERT_FALSE(shown.isEmpty()) << func;
        for (const QString &count : shown)
            EXPECT_EQ(count.toInt(), booked) << func;
    }
}
