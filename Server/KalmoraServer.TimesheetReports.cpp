// The timesheet reports of the development server: the payroll report and
// the payroll export, hours per provider over a pay period from the
// finalized and posted timesheets. Blocks marked personal ("P") or holiday
// ("H") are paid leave; every other block with a status is worked time; the
// hours in the pay period split the worked hours into regular hours and hours
// over the base pay. Mileage is paid at the rate of the block's fee.
#include "KalmoraServer.Schedule.h"

#include "Currency.h"
#include "Exceptions.h"
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerDB.h"
#include "KalmoraServerRows.h"
#include "Variants.h"

#include <QSqlQuery>

namespace KalmoraServerTimesheetReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;

// Adds up the minutes of timesheet blocks per provider and turns them into the hours and amounts
// of a payroll row. PayrollRows reads the options, runs the query from MinutesQuery, and hands
// each provider's sums to ProviderHours, which converts them, splits off the hours over the cap
// and has MileageAmount run a further query for that provider. The area only reads the timesheet
// tables and keeps nothing between calls. Both functions share one handler, and the function's
// name selects the result fields.
const QString Report = QStringLiteral("SERVICE_REPORT");

const QStringList PayrollParams{QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                QStringLiteral("HoursInPayPeriod"), QStringLiteral("ProviderID")};

// Start and End are ISO text, and both days belong to the period. A negative Provider means all
// providers.
struct TPayrollOptions
{
    QString Start, End;
    Currency HoursInPayPeriod;
    int Provider = -1;
};

TPayrollOptions ReadOptions(const TCall &call)
{
    CheckParams(call, PayrollParams);
    TPayrollOptions o;
    const QDate start = ScheduleArgDate(call.Param(QStringLiteral("StartDate")));
    const QDate end = ScheduleArgDate(call.Param(QStringLiteral("EndDate")));
    // A call that wants just the field definitions may come without dates. The texts below are
    // then empty, which does no harm because PayrollRows runs no query for such a call.
    if (!call.DefinitionsOnly() && (!start.isValid() || !end.isValid()))
        throw Exception(QStringLiteral("The pay period's dates are missing."));
    o.Start = start.toString(Qt::ISODate);
    o.End = end.toString(Qt::ISODate);
    o.HoursInPayPeriod = VarToCurrency(call.Param(QStringLiteral("HoursInPayPeriod")));
    o.Provider = call.HasParam(QStringLiteral("ProviderID")) ? VarToInt(call.Param(QStringLiteral("ProviderID"))) : -1;
    return o;
}

// Minutes of a provider's blocks by kind, with the provider's names; one row
// per provider who kept a finalized timesheet in the period.
QString MinutesQuery(bool AEmployeeNumbers)
{
    const QString minutes = QStringLiteral("(T.END_TIME - T.START_TIME)");
    // Sheet time comes from a subquery because the join repeats a header for each of its blocks: a
    // sheet of 480 minutes with three blocks would count as 1440. The kinds overlap: an 'O' block
    // with a fee adds to status, worked and charged minutes, a 'P' block to status and personal,
    // one without a status to none. 'P' on a header is the sheet's own status, unrelated to 'P' on
    // a block. Sheets without blocks bring no row for their provider.
    return QStringLiteral(
               "SELECT H.PROVIDER_ID, MAX(H.TIMESHEET_DATE) AS LAST_DAY, C.FIRST_NAME, C.LAST_NAME, %2 AS EMPLOYEE_NO, "
               "(SELECT SUM(X.STOP_TIME - X.START_TIME) FROM TIMESHEET_HEADER X WHERE X.PROVIDER_ID = H.PROVIDER_ID "
               "AND X.STATUS IN ('F', 'P') AND X.TIMESHEET_DATE BETWEEN ? AND ?) AS SHEET_MINUTES, "
               "SUM(CASE WHEN COALESCE(T.STATUS, '') <> '' THEN %1 ELSE 0 END) AS STATUS_MINUTES, "
               "SUM(CASE WHEN COALESCE(T.STATUS, '') NOT IN ('', 'P', 'H') THEN %1 ELSE 0 END) AS WORKED_MINUTES, "
               "SUM(CASE WHEN T.STATUS = 'P' THEN %1 ELSE 0 END) AS PERSONAL_MINUTES, "
               "SUM(CASE WHEN T.STATUS = 'H' THEN %1 ELSE 0 END) AS HOLIDAY_MINUTES, "
               "SUM(CASE WHEN T.STATUS IN ('O', 'E') AND T.FEE_ID IS NOT NULL THEN %1 ELSE 0 END) AS CHARGED_MINUTES "
               "FROM TIMESHEET_HEADER H JOIN TIME_SHEET T ON T.TIMESHEET_HEADERID = H.ID LEFT JOIN CONTACT C ON "
               "C.ID = H.PROVIDER_ID WHERE H.STATUS IN ('F', 'P') AND H.TIMESHEET_DATE BETWEEN ? AND ? AND (? < 0 "
               "OR H.PROVIDER_ID = ?) GROUP BY H.PROVIDER_ID ORDER BY C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME "
               "COLLATE NOCASE, H.PROVIDER_ID")
        .arg(minutes, AEmployeeNumbers ? QStringLiteral("(SELECT P.EMPLOYEE_NO FROM PROVIDER P WHERE P.ID = H.PROVIDER_ID)")
                                       : QStringLiteral("NULL"));
}

// The mileage of the provider's drive blocks in the period, each at its fee's rate.
Currency MileageAmount(QSqlDatabase &db, const TPayrollOptions &o, int AProvider)
{
    // The inner join to FEE leaves out blocks without a fee, which have no rate. Blocks whose end
    // reading is missing or not above the start are skipped, so no negative distance lowers the
    // sum. The sheet status and period conditions match those of MinutesQuery.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT T.STOP_MILE - T.START_MILE AS MILES, F.RATE FROM TIMESHEET_HEADER H JOIN "
                                         "TIME_SHEET T ON T.TIMESHEET_HEADERID = H.ID JOIN FEE F ON F.ID = T.FEE_ID WHERE "
                                         "H.PROVIDER_ID = ? AND H.STATUS IN ('F', 'P') AND H.TIMESHEET_DATE BETWEEN ? AND "
                                         "? AND T.START_MILE IS NOT NULL AND T.STOP_MILE > T.START_MILE"),
                          {AProvider, o.Start, o.End});
    const TServerRow row(q);
    Currency amount;
    while (q.next())
        amount += Currency(row.Int(QStringLiteral("MILES"))) * row.Money(QStringLiteral("RATE"));
    // Rounding waits until the sum is complete. Two drives of 3 miles at 0.585 come to 1.755 each
    // and 3.51 together; rounded one by one to 1.76 they would make 3.52.
    return amount.RoundToCents();
}

Currency Hours(const TServerRow &ARow, const char *AMinutes)
{
    // Both sides are Currency so that the fraction survives: 450 minutes give 7.5 hours, where
    // whole-number division would give 7.
    return Currency(ARow.Int(QLatin1String(AMinutes))) / Currency(60);
}

// One provider's hours as both the report and the export name them.
QHash<QString, QVariant> ProviderHours(QSqlDatabase &db, const TServerRow &row, const TPayrollOptions &o)
{
    const auto money = [](Currency c) { return QVariant::fromValue(c); };
    const Currency worked = Hours(row, "WORKED_MINUTES");
    const Currency personal = Hours(row, "PERSONAL_MINUTES");
    const Currency holiday = Hours(row, "HOLIDAY_MINUTES");
    const Currency charged = Hours(row, "CHARGED_MINUTES");
    const Currency cap = o.HoursInPayPeriod;
    // A cap of zero means no cap, and the worked time is then all regular. With a cap of 80, 85
    // worked hours split into 80 regular and 5 over base pay; 75 stay regular. Personal and
    // holiday hours do not count towards the cap.
    const Currency regular = cap > Currency() && worked > cap ? cap : worked;
    // Takes the full worked time, including hours over the cap: 85 worked and 8 personal hours
    // make 93 paid.
    const Currency paid = worked + personal + holiday;
    const int provider = row.Int(QStringLiteral("PROVIDER_ID"));
    // The keys are the field names of the result. Kinds of leave that no block status stands for
    // are sent as zero. The charged share is measured against worked hours, so 60 charged of 80
    // worked is 75 percent, and a provider with paid leave but no worked time gets 0 instead of a
    // division by zero.
    return {{QStringLiteral("TIMESHEET_DATE"), row.Value(QStringLiteral("LAST_DAY"))},
            {QStringLiteral("PROVIDER_ID"), provider},
            {QStringLiteral("PROVIDER_NAME"),
             row.Str(QStringLiteral("LAST_NAME")) + QStringLiteral(", ") + row.Str(QStringLiteral("FIRST_NAME"))},
            {QStringLiteral("PROVIDER_FIRSTNAME"), row.Str(QStringLiteral("FIRST_NAME"))},
            {QStringLiteral("PROVIDER_LASTNAME"), row.Str(QStringLiteral("LAST_NAME"))},
            {QStringLiteral("EMPLOYEE_NO"), row.Str(QStringLiteral("EMPLOYEE_NO"))},
            {QStringLiteral("PAY_TYPE"), QStringLiteral("Regular")},
            {QStringLiteral("MAXIMUM_HOURS_WORKED"), money(cap)},
            {QStringLiteral("SHEDULED_HOURS"), money(Hours(row, "SHEET_MINUTES"))},
            {QStringLiteral("TIMESHEET_HOURS"), money(Hours(row, "STATUS_MINUTES"))},
            {QStringLiteral("WITHOUT_PAY_HOURS"), money(Currency())},
            {QStringLiteral("ACTUAL_TOTAL_PAID_HOURS"), money(paid)},
            {QStringLiteral("WORKED_HOURS"), money(worked)},
            {QStringLiteral("REGULAR_HOURS"), money(regular)},
            {QStringLiteral("OVER_BASEPAY_HOURS"), money(worked - regular)},
            {QStringLiteral("PERSONAL_HOURS"), money(personal)},
            {QStringLiteral("VACATION_HOURS"), money(Currency())},
            {QStringLiteral("HOLIDAY_HOURS"), money(holiday)},
            {QStringLiteral("COMP_LEAVE_HOURS"), money(Currency())},
            {QStringLiteral("PRO_DEV_HOURS"), money(Currency())},
            {QStringLiteral("OTHER_HOURS"), money(Currency())},
            {QStringLiteral("TOTAL_PAID_HOURS"), money(paid)},
            {QStringLiteral("ADJUST_WORKED_HOURS"), money(Currency())},
            {QStringLiteral("TOTAL_CHARGED_HOURS"), money(charged)},
            {QStringLiteral("CHARGED_PERCENT"),
             money(worked.IsZero() ? Currency() : (charged * Currency(100) / worked).RoundToCents())},
            {QStringLiteral("HOLIDAYHOURS_IN_PAYPERIOD"), money(holiday)},
            {QStringLiteral("MILEAGE_AMOUNT"), money(MileageAmount(db, o, provider))}};
}

// "Payroll" and "PayrollExp" (StartDate, EndDate, HoursInPayPeriod,
// ProviderID (-1 all)): one row per provider, in name order.
TSOAReply PayrollRows(TKalmoraServer &server, TCall &call)
{
    // Read before the database run, so missing dates end the call before any query.
    const TPayrollOptions o = ReadOptions(call);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        TKalmoraCatalogueRowsWriter writer(Report, call.Request.Func);
        // For a definitions-only call the writer finishes without rows, and the reply carries just
        // the fields.
        if (!call.DefinitionsOnly()) {
            // A query that names a column the table lacks fails as a whole, so the employee number
            // is asked for only when PROVIDER has it and is NULL otherwise.
            const bool numbers =
                TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER")).contains(QLatin1String("EMPLOYEE_NO"));
            // Binds follow the placeholders by position: the period for the sheet-time subquery,
            // the period again for the main condition, then the provider twice, once for the "all"
            // test and once for the match.
            QSqlQuery q = SQLExec(db, MinutesQuery(numbers), {o.Start, o.End, o.Start, o.End, o.Provider, o.Provider});
            const TServerRow row(q);
            while (q.next())
                writer.Add(ProviderHours(db, row, o));
        }
        reply.ResultStream = writer.Finish();
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    // One handler serves both names, so a change to the figures reaches the report and the export
    // alike.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {{Report, "Payroll", PayrollRows},
                                                        {Report, "PayrollExp", PayrollRows}});
}

// The two null entries stand where the receivables area passes its schema and demo steps: this one
// has no tables or demo rows of its own and depends on the timesheets others store.
const TKalmoraServerAreaRegistrar Registrar({"TimesheetReports", nullptr, Register, nullptr});

} // namespace KalmoraServerTimesheetReportsArea
