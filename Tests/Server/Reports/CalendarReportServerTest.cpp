// The appointment calendars' queries over a client and a provider of this
// test's own with appointments in November 2031 and February 2032: a row per
// week of each month, a cell per day with its number and a line per
// appointment, cancelled ones left out on request, the provider's view with
// (on the resources linked to him) with or without last names, and an office
// without the right refused.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace CalendarReportServerTestLocal {

constexpr int TestClient = 99861;
constexpr int TestProvider = 99862;

class CalendarReportServer : public TDemoServerTest
{
protected:
    int Provider = 0;

    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES (?, 'PT', 'Tessa', "
                                   "'Quill')"),
                    {TestClient});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES (?, 'PR', 'Cal', "
                                   "'Test')"),
                    {TestProvider});
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL, PROVIDER_ID) "
                                   "VALUES ('P', 1, 'Dr. Calendar Test', 99, ?)"),
                    {TestProvider});
        Provider = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
        // Mon 3 Nov 2031 at 9:00 and 14:30 (cancelled by the client), Tue 24 Feb 2032 at 10:15.
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, "
                                   "START_TIME, DURATION, STATUS) VALUES (99861, 1, ?, ?, '2031-11-03', 540, 30, 'P'), "
                                   "(99862, 1, ?, ?, '2031-11-03', 870, 30, 'X'), (99863, 1, ?, ?, '2032-02-24', 615, 30, "
                                   "'P')"),
                    {Provider, TestClient, Provider, TestClient, Provider, TestClient});
    }
    // "month|week start|DAY1|...|DAY7" per row, line breaks as "/".
    QStringList Rows(const char *AFunc, const QVariantList &AValues, const QDate &AFrom = QDate(2031, 11, 1),
                     const QDate &ATo = QDate(2032, 2, 29))
    {
        QStringList names{"StartDate", "EndDate", "ExcludeCancelled"};
        if (QLatin1String(AFunc) == u"ProviderCalendar")
            names << QStringLiteral("NoLastName") << QStringLiteral("ProviderID");
        else
            names << QStringLiteral("ClientID");
        names << QStringLiteral("LocationID") << QStringLiteral("ActionID") << QStringLiteral("UserID");
        QVariantList values{AFrom, QDateTime(ATo, QTime(23, 59, 59, 999))};
        values << AValues << 1;
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(QStringLiteral("SERVICE_REPORT"), QLatin1String(AFunc), names, values));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells{ds->FieldByName(QStringLiteral("MONTH_ID"))->AsString(),
                              ds->FieldByName(QStringLiteral("WEEK_START_DATE"))->AsDate().toString(Qt::ISODate)};
            for (int i = 1; i <= 7; ++i)
                cells << ds->FieldByName(QStringLiteral("DAY%1").arg(i))->AsString().replace(u'\n', u'/');
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace CalendarReportServerTestLocal

using namespace CalendarReportServerTestLocal;

TEST_F(CalendarReportServer, AClientsMonthsAWeekPerRowWithTheDaysAppointments)
{
    const QStringList rows = Rows("PatientCalendar", {"N", TestClient, 1, 30600});
    // November 2031 has 6 Sunday-first weeks, December 5, January 5, February 5.
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^203111\\|"))).size(), 6);
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^203202\\|"))).size(), 5);
    EXPECT_EQ(rows.size(), 21);
    // The first week starts on the Sunday before the 1st; days of October stay empty.
    EXPECT_EQ(rows.value(0), QStringLiteral("203111|2031-10-26|||||||1")) << rows.value(0).toStdString();
    EXPECT_EQ(rows.value(1), QStringLiteral("203111|2031-11-02|2|3/9:00 am Dr. Calendar Test/2:30 pm Dr. Calendar Test|4|5|6|7|8"))
        << rows.value(1).toStdString();
    EXPECT_TRUE(rows.filter(QStringLiteral("|24/10:15 am Dr. Calendar Test|")).size() == 1) << rows.join(u'\n').toStdString();

    const QStringList kept = Rows("PatientCalendar", {"Y", TestClient, 1, 30600});
    EXPECT_EQ(kept.value(1), QStringLiteral("203111|2031-11-02|2|3/9:00 am Dr. Calendar Test|4|5|6|7|8"));
    // One month only.
    EXPECT_EQ(Rows("PatientCalendar", {"N", TestClient, 1, 30600}, QDate(2032, 2, 1), QDate(2032, 2, 29)).size(), 5);
}

TEST_F(CalendarReportServer, AProvidersCalendarNamesTheClientsWithOrWithoutLastName)
{
    EXPECT_EQ(Rows("ProviderCalendar", {"Y", "N", TestProvider, 1, 30800}).value(1),
              QStringLiteral("203111|2031-11-02|2|3/9:00 am Quill, Tessa|4|5|6|7|8"));
    EXPECT_EQ(Rows("ProviderCalendar", {"Y", "Y", TestProvider, 1, 30800}).value(1),
              QStringLiteral("203111|2031-11-02|2|3/9:00 am Tessa|4|5|6|7|8"));
    EXPECT_ANY_THROW(Rows("ProviderCalendar", {"Y", "N", TestProvider, 99, 30800}));
    EXPECT_ANY_THROW(Rows("PatientCalendar", {"N", TestClient, 99, 30600}));
}

// A user who reports on himself prints only his own provider calendar.
TEST_F(CalendarReportServer, AUserWhoReportsOnHimselfPrintsOnlyHisOwnCalendar)
{
    const QStringList calendar = Rows("ProviderCalendar", {"Y", "N", TestProvider, 1, 30800});
    ASSERT_FALSE(calendar.isEmpty());
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE NAME = 'admin'"),
                {TestProvider + 1});
    EXPECT_ANY_THROW(Rows("ProviderCalendar", {"Y", "N", TestProvider, 1, 30800}));
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE NAME = 'admin'"), {TestProvider});
    EXPECT_EQ(Rows("ProviderCalendar", {"Y", "N", TestProvider, 1, 30800}), calendar);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}
