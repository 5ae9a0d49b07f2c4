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

// Reads the office's resource list and the two resource day reports through the client and checks
// which lines they return for the demo Monday. Resources flattens the JSON list to text,
// ResourceID searches that text for a description, and Lines runs a report for the id found or for
// one of the special ids. Those are the negative heading ids of the list, which stand for a whole
// kind, and 0 for every resource. The expected lines rest on the demo's own appointments, as no
// test here adds data.
class ResourceDayReportServer : public TDemoServerTest
{
protected:
    // "id=description/type" per element of the office's resource list.
    QStringList Resources(int ALocation)
    {
        // Text that is not valid JSON gives an empty array and so an empty list, which the first
        // test rules out before it looks at entries.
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
    // Takes the text between "=" and "/", so "-2=Rooms/1" is found as "Rooms" and gives -2. The
    // result 0 means not found, but Lines would read 0 as every resource, so a caller has to check
    // it first.
    int ResourceID(const QString &ADescription)
    {
        for (const QString &line : Resources(1))
            if (line.section(u'=', 1).section(u'/', 0, 0) == ADescription)
                return line.section(u'=', 0, 0).toInt();
        return 0;
    }
    // "resource|time|client|incident|home phone|home e-mail" per line.
    QStringList Lines(const char *AFunc, int AResource, const char *APhones = "N", const char *AEmails = "N",
                      int ALocation = 1)
    {
        const QDate today = QDate::currentDate();
        // Gives the Monday of a week that begins on Sunday. On a Wednesday, day 3, it is today - 3
        // + 1, two days back; on a Sunday, 7 % 7 = 0, so it is tomorrow.
        const QDate monday = today.addDays(-(today.dayOfWeek() % 7) + 1);
        // Values pair with the names below by position: these seven, then nine switches left at N,
        // then the office and the user, eighteen in all.
        QVariantList values{monday, AResource, "N", "N", "N", APhones, AEmails};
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
    EXPECT_EQ(list.first(), QStringLiteral("-1=Providers/0"));
    EXPECT_TRUE(list.contains(QStringLiteral("-2=Rooms/1"))) << list.join(u' ').toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("-3=Equipment/2"))) << list.join(u' ').toStdString();
    const qsizetype rooms = list.indexOf(QStringLiteral("-2=Rooms/1"));
    // Entries follow their heading, so the providers lie between index 0 and the Rooms heading:
    // with that heading at index 4, mid(1, 3) takes 1 to 3.
    EXPECT_TRUE(list.mid(1, rooms - 1).filter(QStringLiteral("Dr. Alice Moreno/0")).size() == 1) << list.join(u' ').toStdString();
    EXPECT_TRUE(list.mid(rooms).filter(QStringLiteral("Treatment Room 1/1")).size() == 1) << list.join(u' ').toStdString();
}

TEST_F(ResourceDayReportServer, OneResourcesDayAKindsOrAllAndTheSwitches)
{
    const int moreno = ResourceID(QStringLiteral("Dr. Alice Moreno"));
    ASSERT_GT(moreno, 0);
    // Both reports have to give the same four lines. Start times are minutes from midnight, so 540
    // is 9:00 and the lunch at 720 is noon. Two clients share 9:00, and lunch has no incident.
    for (const char *func : {"ResourceDayAtAGlance", "ResourceDaySheets"}) {
        const QStringList day = Lines(func, moreno);
        ASSERT_EQ(day.size(), 4) << day.join(u'\n').toStdString();
        EXPECT_TRUE(day[0].startsWith(QStringLiteral("Dr. Alice Moreno|540|Anderson, Paul|Neck pain|"))) << day[0].toStdString();
        EXPECT_TRUE(day[1].startsWith(QStringLiteral("Dr. Alice Moreno|540|Baker, Susan|"))) << day[1].toStdString();
        EXPECT_TRUE(day[2].startsWith(QStringLiteral("Dr. Alice Moreno|600|Castillo, Diego|"))) << day[2].toStdString();
        EXPECT_TRUE(day[3].startsWith(QStringLiteral("Dr. Alice Moreno|720|Lunch||"))) << day[3].toStdString();
    }
    const QStringList rooms = Lines("ResourceDayAtAGlance", -2);
    EXPECT_EQ(rooms.size(), 1);
    // value(0) gives an empty string when there is no line, so a failed size check above does not
    // lead to an index out of range.
    EXPECT_TRUE(rooms.value(0).startsWith(QStringLiteral("Treatment Room 1|540|Anderson, Paul"))) << rooms.join(u'\n').toStdString();
    // All resources have one line more than the providers: the single room line checked above, so
    // equipment adds none that day.
    EXPECT_EQ(Lines("ResourceDayAtAGlance", 0).size(), Lines("ResourceDayAtAGlance", -1).size() + 1);
    // Phones go unless suppressed; e-mails only when asked.
    for (const QString &line : Lines("ResourceDayAtAGlance", moreno, "Y", "N"))
        EXPECT_TRUE(line.endsWith(QStringLiteral("||"))) << line.toStdString();
}

TEST_F(ResourceDayReportServer, AnOfficeWithoutTheRightAndAnUnknownResourceAreRefused)
{
    EXPECT_ANY_THROW(Lines("ResourceDayAtAGlance", 0, "N", "N", 99));
    // The headings run from -1 to -3, so -4 names no kind and must raise an error instead of
    // giving an empty day.
    EXPECT_ANY_THROW(Lines("ResourceDayAtAGlance", -4));
}
