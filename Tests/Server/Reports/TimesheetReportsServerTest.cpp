// The timesheet status, timesheet and recap functions over timesheets written
// into the demo database: which days a provider kept a timesheet for (a day
// he saw a client without one is "not initialized"), the blocks with their
// status names and mileage, and the recap's status codes, mileage version and
// providers.
#include "DemoServerTest.h"

#include "DB.h"
#include "Core/KalmoraServerDB.h"

#include <QDate>
#include <QSqlDatabase>

namespace TimesheetReportsServerTestLocal {

// Runs the report service's timesheet, recap and payroll functions through the client and compares
// their rows, as text, with a small October 2026 fixture. SetUp writes the fees, appointments,
// headers and blocks; Rows turns a query's result into strings, and Recap calls it with the
// recap's parameters. The expected lists are worked out from those fixture rows, so a header or
// block changed there alters several tests at once. Some tests first update headers, blocks or the
// admin user through Server and then query through Client, so the update has to come before the
// query.
const QString ReportService = QStringLiteral("SERVICE_REPORT");
// Values are matched to these names by position, so a recap's argument list has to keep this
// order.
const QStringList RecapNames{"StartDate", "EndDate",    "ProviderID", "PayorID",        "ClientID",
                             "StatusCodes", "LocationID", "AreaID",   "MileageVersion", "ShowServiceLocation",
                             "IncludePayorInfo"};

class TimesheetReportsServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Server.Run([](QSqlDatabase &db) {
            SQLExec(db, QStringLiteral("INSERT INTO FEE (ID, DESCRIPTION, RATE, MILEAGE_CODE) VALUES (9901, 'Drive', "
                                       "'0.55', 'Y'), (9902, 'Treatment', '45', 'N')"));
            // The appointments below take MIN(R.ID) over provider 222's resources; without a
            // resource of his that SELECT would yield no row and insert nothing.
            SQLExec(db, QStringLiteral("INSERT INTO RESOURCE (ID, PROVIDER_ID) SELECT 9701, 222 WHERE NOT EXISTS "
                                       "(SELECT 1 FROM RESOURCE WHERE PROVIDER_ID = 222)"));
            // A day he saw a client and kept no timesheet for, and one booked but deleted.
            SQLExec(db, QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, CLIENT_ID, START_TIME, "
                                       "DURATION, DELETED) SELECT 1, MIN(R.ID), V.D, (SELECT MIN(CLIENT_ID) FROM INCIDENT), "
                                       "540, 45, V.X FROM RESOURCE R, (SELECT '2026-10-08' AS D, 'N' AS X UNION ALL "
                                       "SELECT '2026-10-09', 'Y') V WHERE R.PROVIDER_ID = 222 GROUP BY V.D"));
            // An empty status is reported by TimesheetStatus as I. Header 9804 has no provider, so
            // it adds no day to provider 222's list, yet its block still counts in a recap of all
            // providers.
            SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_HEADER (ID, PROVIDER_ID, TIMESHEET_DATE, START_TIME, "
                                       "STOP_TIME, STATUS) VALUES (9801, 222, '2026-10-05', 480, 960, 'F'), (9802, "
                                       "222, '2026-10-06', 480, 960, 'P'), (9803, 222, '2026-10-07', 480, 960, ''), "
                                       "(9804, NULL, '2026-10-07', 480, 960, '')"));
            // Header 9803 gets no block, so it shows in TimesheetStatus but not in the recap. The
            // drive block alone has miles: 1220 - 1200 = 20.
            SQLExec(db, QStringLiteral(
                            "INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, FEE_ID, INCIDENT_ID, START_TIME, "
                            "END_TIME, START_MILE, STOP_MILE) VALUES (9801, 'O', 9902, (SELECT MIN(ID) FROM INCIDENT), 480, 720, NULL, NULL), (9801, 'S', NULL, NULL, 720, 750, NULL, "
                            "NULL), (9801, '', NULL, NULL, 750, 810, NULL, NULL), (9801, 'O', 9901, NULL, 810, 840, "
                            "1200, 1220), (9802, 'H', NULL, NULL, 480, 960, NULL, NULL), (9804, 'X', NULL, NULL, 480, "
                            "960, NULL, NULL)"));
        });
    }

    // The rows of a function as "field=text" joined by "|", one text a row.
    QStringList Rows(const QString &AFunc, const QStringList &ANames, const QVariantList &AValues,
                     const QStringList &AFields)
    {
        // Held by a unique_ptr so that the data set is freed on return, also when reading a field
        // throws.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(ReportService, AFunc, ANames, AValues));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            // Cells follow the order of AFields, and a Null becomes empty text: a block without
            // miles gives "Occurred|240||N".
            for (const QString &f : AFields)
                row << ds->FieldByName(f)->AsString();
            out << row.join(u'|');
        }
        return out;
    }

    // Covers the whole of October, with -1 for provider, payor, client, location and area, which
    // leaves these unfiltered.
    QStringList Recap(const QString &AFunc, const QString &ACodes, const char *AMileage, const QStringList &AFields)
    {
        return Rows(AFunc, RecapNames,
                    {QDate(2026, 10, 1), QDate(2026, 10, 31), -1, -1, -1, ACodes, -1, -1, QLatin1String(AMileage),
                     QStringLiteral("N"), QStringLiteral("N")},
                    AFields);
    }
};

} // namespace TimesheetReportsServerTestLocal

using namespace TimesheetReportsServerTestLocal;

TEST_F(TimesheetReportsServer, StatusFlagsPerDayTheProviderWorked)
{
    const struct
    {
        const char *Flag;
        QStringList Days;
    } cases[] = {
        {"*", {"2026-10-05|F", "2026-10-06|P", "2026-10-07|I", "2026-10-08|X"}},
        {"I", {"2026-10-05|F", "2026-10-06|P", "2026-10-07|I"}},
        {"P", {"2026-10-06|P"}},
        {"F", {"2026-10-05|F"}},
        {"X", {"2026-10-08|X"}},
        {"N", {"2026-10-07|I"}},
        {"@", {"2026-10-07|I", "2026-10-08|X"}},
    };
    for (const auto &c : cases) {
        const QStringList rows =
            Rows(QStringLiteral("TimesheetStatus"),
                 {"StartDate", "EndDate", "ProviderID", "StatusFlag", "LocationID", "ActionID", "UserID"},
                 {QDate(2026, 10, 1), QDate(2026, 10, 31), 222, QLatin1String(c.Flag), 1, 30300, 1},
                 {"TIMESHEET_DATE", "STATUS_FLAG"});
        // The date arrives as month/day/year text and is rewritten in ISO form, so "10/5/2026|F"
        // compares as "2026-10-05|F".
        QStringList days;
        for (const QString &row : rows)
            days << QDate::fromString(row.section(u'|', 0, 0), QStringLiteral("M/d/yyyy")).toString(Qt::ISODate) + u'|' +
                        row.section(u'|', 1);
        EXPECT_EQ(days, c.Days) << c.Flag;
    }
}

TEST_F(TimesheetReportsServer, RecapChoosesBlocksByStatusAndMileage)
{
    const QStringList fields{"TIMESHEET_STATUS", "DURATION", "MILEAGE", "IS_CANCELLED"};
    // Codes are single letters run together, so "OS" picks the O and the S blocks. * also takes
    // the block with an empty status, while an empty code text picks nothing. Mileage version Y
    // keeps just the block billed with the mileage fee 9901. The lists are compared in order: by
    // day, then by start time.
    const struct
    {
        const char *Codes, *Mileage;
        QStringList Blocks;
    } cases[] = {
        {"OS", "N", {"Occurred|240||N", "No show|30||Y", "Occurred|30|20|N"}},
        {"*", "N", {"Occurred|240||N", "No show|30||Y", "|60||N", "Occurred|30|20|N", "Holiday|480||N",
                    "Client cancelled|480||Y"}},
        {"", "N", {}},
        {"*", "Y", {"Occurred|30|20|N"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Recap(QStringLiteral("TimesheetRecap"), QLatin1String(c.Codes), c.Mileage, fields), c.Blocks)
            << c.Codes << c.Mileage;
    // One row per provider of the blocks chosen; the block without one last, as Null.
    const QStringList providers = Recap(QStringLiteral("MileageProviders"), QStringLiteral("*"), "N", {"PROVIDER_ID"});
    // Five of the six blocks belong to provider 222 and fold into one row; the empty text comes
    // from header 9804.
    EXPECT_EQ(providers, (QStringList{"222", ""}));
    EXPECT_EQ(Recap(QStringLiteral("MileageProviders"), QStringLiteral("H"), "N", {"PROVIDER_ID"}), QStringList{"222"});
}

TEST_F(TimesheetReportsServer, TimesheetBlocksOfOneProvidersDay)
{
    const QStringList rows = Rows(QStringLiteral("Timesheet"), {"StartDate", "EndDate", "ProviderID"},
                                  {QDate(2026, 10, 5), QDate(2026, 10, 5), 222},
                                  {"START_TIME", "STOP_TIME", "ACTUAL_TYPE", "DRIVE_DURATION", "TREATMENT_DURATION",
                                   "TREATMENT_PERCENT", "SHEET_STARTTIME", "SHEET_STOPTIME"});
    // 300 minutes carry a status: 240 of treatment (80%), 30 of driving.
    EXPECT_EQ(rows, (QStringList{"480|720||0|240|80|480|960", "720|750||0|0|80|480|960", "750|810||0|0|80|480|960",
                                 "810|840|D|30|0|80|480|960"}));
    EXPECT_THROW(Client->OpenQuery(ReportService, QStringLiteral("Timesheet"), {"StartDate", "Nonsense"},
                                   {QDate(2026, 10, 1), 1}),
                 Exception);
}

// The recap's location and payor columns are filled only where asked; the
// providers of the blocks chosen are the same either way.
TEST_F(TimesheetReportsServer, RecapShowsLocationAndPayorOnlyWhereAsked)
{
    // The fixture gives header 9801 no location, so without this there would be no name to show
    // even when it is asked for.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET LOCATION_ID = 1 WHERE ID = 9801"));
    // Paul Anderson's incident, which his insurer covers.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET INCIDENT_ID = 301 WHERE TIMESHEET_HEADERID = 9801 AND FEE_ID = 9902"));
    // Code O for provider 222 gives two blocks, the treatment first and then the drive, so index 0
    // below is the block with the incident.
    const auto recap = [this](const char *AFunction, const char *ALocation, const char *APayor, const QStringList &AFields) {
        return Rows(QLatin1String(AFunction), RecapNames,
                    {QDate(2026, 10, 1), QDate(2026, 10, 31), 222, -1, -1, QStringLiteral("O"), -1, -1,
                     QStringLiteral("N"), QLatin1String(ALocation), QLatin1String(APayor)},
                    AFields);
    };
    const QStringList fields{"SERVICELOCATION_NAME", "PAYOR_NAME"};
    const QStringList both = recap("TimesheetRecap", "Y", "Y", fields);
    ASSERT_EQ(both.size(), 2);
    EXPECT_TRUE(both[0].startsWith(QLatin1String("Kalmora Demo Clinic|"))) << both[0].toStdString();
    EXPECT_FALSE(both[0].endsWith(u'|')) << "the treatment block's incident has a payor";
    EXPECT_EQ(recap("TimesheetRecap", "N", "N", fields), (QStringList{"|", "|"}));
    // Each switch alone has to give the same text as both together, with the other column empty:
    // section 0 is the location, section 1 the payor.
    EXPECT_EQ(recap("TimesheetRecap", "Y", "N", fields)[0], both[0].section(u'|', 0, 0) + u'|');
    EXPECT_EQ(recap("TimesheetRecap", "N", "Y", fields)[0], u'|' + both[0].section(u'|', 1));
    EXPECT_EQ(recap("MileageProviders", "Y", "Y", {"PROVIDER_ID"}), recap("MileageProviders", "N", "N", {"PROVIDER_ID"}));
    // A switch text such as "maybe" raises an exception rather than counting as N.
    EXPECT_THROW(recap("TimesheetRecap", "maybe", "N", fields), Exception);
}

// A user who reports on himself reads only his own timesheets and hours,
// whichever provider (or all) his screen asks for.
TEST_F(TimesheetReportsServer, AUserWhoReportsOnHimselfReadsOnlyHisOwnTimesheets)
{
    const QDate from(2026, 10, 1), to(2026, 10, 31);
    const QStringList statusNames{"StartDate", "EndDate", "ProviderID", "StatusFlag", "LocationID", "ActionID", "UserID"};
    const QStringList payrollNames{"StartDate", "EndDate", "HoursInPayPeriod", "ProviderID"};
    const auto recap = [&](int AProvider) {
        return QVariantList{from, to, AProvider, -1, -1, QStringLiteral("*"), -1, -1, QStringLiteral("N"),
                            QStringLiteral("N"), QStringLiteral("N")};
    };
    // Function, parameter names and values for a provider; the count of the
    // provider-222 rows each lists for one who sees everyone.
    const struct
    {
        const char *Func;
        QStringList Names;
        std::function<QVariantList(int)> Values;
        // Just the number of rows is compared; Field has to name a column the function returns,
        // because Rows reads it for each row.
        const char *Field;
    } functions[] = {
        {"TimesheetStatus", statusNames, [&](int p) { return QVariantList{from, to, p, "*", 1, 30300, 1}; },
         "PROVIDER_ID"},
        {"Timesheet", {"StartDate", "EndDate", "ProviderID"}, [&](int p) { return QVariantList{from, to, p}; },
         "PROVIDER_NAME"},
        {"TimesheetRecap", RecapNames, recap, "PROVIDER_NAME"},
        {"MileageProviders", RecapNames, recap, "PROVIDER_ID"},
        {"Payroll", payrollNames, [&](int p) { return QVariantList{from, to, 0, p}; }, "PROVIDER_ID"},
        {"PayrollExp", payrollNames, [&](int p) { return QVariantList{from, to, 0, p}; }, "PROVIDER_ID"},
    };
    const auto count = [&](const auto &AFunction, int AProvider) {
        return Rows(QString::fromLatin1(AFunction.Func), AFunction.Names, AFunction.Values(AProvider),
                    {QString::fromLatin1(AFunction.Field)})
            .size();
    };
    // Counted before the admin user is restricted, as the upper bound for the last loop.
    QList<qsizetype> everyone;
    for (const auto &f : functions)
        everyone << count(f, -1);
    // The fixture has nothing for provider 99999, so zero rows even when 222 is asked for shows
    // that the requested id does not widen what the user sees.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 99999 WHERE NAME = 'admin'"));
    for (const auto &f : functions) {
        SCOPED_TRACE(f.Func);
        EXPECT_EQ(count(f, -1), 0);
        EXPECT_EQ(count(f, 222), 0);
    }
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 222 WHERE NAME = 'admin'"));
    for (qsizetype i = 0; i < everyone.size(); ++i) {
        SCOPED_TRACE(functions[i].Func);
        EXPECT_GT(count(functions[i], -1), 0);
        EXPECT_EQ(count(functions[i], -1), count(functions[i], 222));
        // Not strictly less, since a function may list provider 222 alone to begin with. The recap
        // does shrink, from six blocks to five, because the block of header 9804 has no provider.
        EXPECT_LE(count(functions[i], -1), everyone[i]);
    }
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}

// The area of a block is its office's, kept on the office's location row.
TEST_F(TimesheetReportsServer, RecapTakesTheBlocksOfOneAreaFromTheOfficesLocationRow)
{
    const int north = DemoArea("North"), south = DemoArea("South");
    ASSERT_GT(north, 0);
    ASSERT_GT(south, 0);
    PutTheOfficeInArea(north);
    // The fixture's headers carry no location, so after this the Holiday block of 9802 is the one
    // block an area can match.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET LOCATION_ID = 1 WHERE ID = 9802"));
    const auto area = [this](int AArea) {
        return Rows(QStringLiteral("TimesheetRecap"), RecapNames,
                    {QDate(2026, 10, 1), QDate(2026, 10, 31), -1, -1, -1, QStringLiteral("*"), -1, AArea,
                     QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")},
                    {"TIMESHEET_STATUS", "DURATION"});
    };
    EXPECT_EQ(area(north), QStringList{"Holiday|480"});
    EXPECT_EQ(area(south), QStringList());
    // -1 leaves the area out of the selection, so blocks whose header has no location come back
    // too.
    EXPECT_EQ(area(-1).size(), 6);
}
