// The payroll functions over timesheets written into the demo database: only
// finalized and posted timesheets of the period count, worked time and paid
// leave by block status, the hours in the pay period splitting regular hours
// from hours over the base pay, mileage at its fee's rate, the provider filter.
#include "DemoServerTest.h"

#include "DB.h"
#include "Core/KalmoraServerDB.h"

#include <QDate>
#include <QSqlDatabase>

namespace PayrollServerTestLocal {

const QString PayrollService = QStringLiteral("SERVICE_REPORT");
const QStringList PayrollNames{"StartDate", "EndDate", "HoursInPayPeriod", "ProviderID"};
constexpr int PayrollProvider = 222;

class PayrollServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Server.Run([](QSqlDatabase &db) {
            SQLExec(db, QStringLiteral("INSERT INTO FEE (ID, DESCRIPTION, RATE, MILEAGE_CODE) VALUES (9901, 'Drive', "
                                       "'0.55', 'Y')"));
            // Finalized, posted, open, and finalized outside the period.
            SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_HEADER (ID, PROVIDER_ID, TIMESHEET_DATE, START_TIME, "
                                       "STOP_TIME, STATUS) VALUES (9801, 222, '2026-10-05', 480, 960, 'F'), (9802, "
                                       "222, '2026-10-06', 480, 960, 'P'), (9803, 222, '2026-10-07', 480, 960, ''), "
                                       "(9804, 222, '2026-11-02', 480, 960, 'F')"));
            SQLExec(db, QStringLiteral(
                            "INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, FEE_ID, START_TIME, END_TIME, "
                            "START_MILE, STOP_MILE) VALUES (9801, 'O', (SELECT MIN(ID) FROM FEE), 480, 720, NULL, NULL), "
                            "(9801, 'X', NULL, 720, 750, NULL, NULL), (9801, 'P', NULL, 750, 810, NULL, NULL), "
                            "(9801, '', NULL, 810, 840, NULL, NULL), (9801, 'O', 9901, 840, 870, 1200, 1220), "
                            "(9802, 'H', NULL, 480, 960, NULL, NULL), (9803, 'O', NULL, 480, 960, NULL, NULL), "
                            "(9804, 'O', NULL, 480, 960, NULL, NULL)"));
        });
    }

    // The rows of a payroll function as "field=text" pairs of the fields asked.
    QList<QStringList> Rows(const QString &AFunc, int AHours, int AProvider, const QStringList &AFields)
    {
        const QVariantList values{QDate(2026, 10, 1), QDate(2026, 10, 31), AHours, AProvider};
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(PayrollService, AFunc, PayrollNames, values));
        QList<QStringList> out;
        for (ds->First(); ds && !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString &f : AFields)
                row << f + u'=' + ds->FieldByName(f)->AsString();
            out << row;
        }
        return out;
    }
};

} // namespace PayrollServerTestLocal

using namespace PayrollServerTestLocal;

TEST_F(PayrollServer, HoursByKindOfTheFinalizedTimesheetsInThePeriod)
{
    const QStringList fields{"PROVIDER_ID",    "WORKED_HOURS", "REGULAR_HOURS",  "OVER_BASEPAY_HOURS",
                             "PERSONAL_HOURS", "HOLIDAY_HOURS", "VACATION_HOURS", "MILEAGE_AMOUNT"};
    struct
    {
        int Hours;
        const char *Regular, *Over;
    } cases[] = {{0, "5", "0"}, {4, "4", "1"}, {40, "5", "0"}};
    for (const auto &c : cases) {
        const QList<QStringList> rows = Rows(QStringLiteral("PayrollExp"), c.Hours, -1, fields);
        ASSERT_EQ(rows.size(), 1) << c.Hours;
        EXPECT_EQ(rows[0], (QStringList{"PROVIDER_ID=222", "WORKED_HOURS=5", QStringLiteral("REGULAR_HOURS=") + c.Regular,
                                        QStringLiteral("OVER_BASEPAY_HOURS=") + c.Over, "PERSONAL_HOURS=1",
                                        "HOLIDAY_HOURS=8", "VACATION_HOURS=0", "MILEAGE_AMOUNT=11"}))
            << c.Hours;
    }
    const QList<QStringList> report = Rows(
        QStringLiteral("Payroll"), 0, PayrollProvider,
        {"TIMESHEET_DATE", "SHEDULED_HOURS", "TIMESHEET_HOURS", "TOTAL_PAID_HOURS", "TOTAL_CHARGED_HOURS", "CHARGED_PERCENT"});
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report[0].mid(1), (QStringList{"SHEDULED_HOURS=16", "TIMESHEET_HOURS=14", "TOTAL_PAID_HOURS=14",
                                             "TOTAL_CHARGED_HOURS=4.5", "CHARGED_PERCENT=90"}));
    EXPECT_TRUE(report[0][0].startsWith(QStringLiteral("TIMESHEET_DATE=")));
}

TEST_F(PayrollServer, AnotherProviderAndAnUnknownParameterGetNothing)
{
    EXPECT_TRUE(Rows(QStringLiteral("Payroll"), 0, 221, {"PROVIDER_ID"}).isEmpty());
    EXPECT_THROW(Client->OpenQuery(PayrollService, QStringLiteral("PayrollExp"), {"StartDate", "Nonsense"},
                                   {QDate(2026, 10, 1), 1}),
                 Exception);
}

// A fee's timesheet type decides what its blocks are paid as: each kind of
// leave its own column, time without pay and lunch unpaid, chargeable time
// (and a fee without a type) worked; a block's own personal or holiday status
// still wins.
TEST_F(PayrollServer, AFeesTimesheetTypeMakesItsBlocksLeaveUnpaidOrWorkedTime)
{
    Server.Run([](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_HEADER (ID, PROVIDER_ID, TIMESHEET_DATE, START_TIME, STOP_TIME, "
                                   "STATUS) VALUES (9805, 222, '2026-10-08', 480, 1080, 'F')"));
        const char *const types[] = {"C", "V", "L", "D", "X", "T", "P", "H", "N"};
        int start = 480, fee = 9910;
        for (const char *type : types) {
            SQLExec(db, QStringLiteral("INSERT INTO FEE (ID, DESCRIPTION, RATE, TIMESHEET_TYPE) VALUES (?, ?, 10, ?)"),
                    {fee, QStringLiteral("Kind %1").arg(QLatin1String(type)), QLatin1String(type)});
            SQLExec(db, QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, FEE_ID, START_TIME, END_TIME) "
                                       "VALUES (9805, 'U', ?, ?, ?)"),
                    {fee, start, start + 60});
            ++fee;
            start += 60;
        }
        // A personal-time status on a vacation fee stays personal time.
        SQLExec(db, QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, FEE_ID, START_TIME, END_TIME) "
                                   "VALUES (9805, 'P', 9911, ?, ?)"),
                {start, start + 30});
    });
    // Before the day: worked 5, personal 1, holiday 8 (the fixture's days).
    const QStringList fields{"WORKED_HOURS",   "PERSONAL_HOURS", "HOLIDAY_HOURS", "VACATION_HOURS", "COMP_LEAVE_HOURS",
                             "PRO_DEV_HOURS",  "OTHER_HOURS",    "WITHOUT_PAY_HOURS", "TOTAL_PAID_HOURS"};
    const QList<QStringList> rows = Rows(QStringLiteral("Payroll"), 0, PayrollProvider, fields);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"WORKED_HOURS=6", "PERSONAL_HOURS=2.5", "HOLIDAY_HOURS=9", "VACATION_HOURS=1",
                                    "COMP_LEAVE_HOURS=1", "PRO_DEV_HOURS=1", "OTHER_HOURS=1", "WITHOUT_PAY_HOURS=1",
                                    "TOTAL_PAID_HOURS=21.5"}));
}
