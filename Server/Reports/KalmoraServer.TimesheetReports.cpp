// The timesheet reports of the development server: which providers kept
// their timesheets (status report), the blocks of the timesheets (timesheet
// report and recap, with the recap's providers), and the payroll report and
// the payroll export, hours per provider over a pay period from the
// finalized and posted timesheets. Blocks marked personal ("P") or holiday
// ("H") are paid leave; a block's fee may make it vacation, other leave,
// development, time without pay or lunch (its timesheet type); every other
// block with a status is worked time; the
// hours in the pay period split the worked hours into regular hours and hours
// over the base pay. Mileage is paid at the rate of the block's fee.
#include "Schedule/KalmoraServer.Schedule.h"

#include "Currency.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerTimesheetReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

const QStringList PayrollParams{QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                                QStringLiteral("HoursInPayPeriod"), QStringLiteral("ProviderID")};

struct TPayrollOptions
{
    QString Start, End;
    Currency HoursInPayPeriod;
    int Provider = -1;
    // The offices whose timesheets count, as a condition on the header's
    // office; empty: every office (ReportOfficeCondition).
    QString Offices;
};

TPayrollOptions ReadOptions(const TCall &call)
{
    DeclareParams(call, PayrollParams);
    TPayrollOptions o;
    const QDate start = ScheduleArgDate(call.Param(QStringLiteral("StartDate")));
    const QDate end = ScheduleArgDate(call.Param(QStringLiteral("EndDate")));
    if (!call.DefinitionsOnly() && (!start.isValid() || !end.isValid()))
        throw Exception(QStringLiteral("The pay period's dates are missing."));
    o.Start = start.toString(Qt::ISODate);
    o.End = end.toString(Qt::ISODate);
    o.HoursInPayPeriod = VarToCurrency(call.Param(QStringLiteral("HoursInPayPeriod")));
    o.Provider = call.HasParam(QStringLiteral("ProviderID")) ? VarToInt(call.Param(QStringLiteral("ProviderID"))) : -1;
    if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("H.LOCATION_ID"));
        !offices.isEmpty())
        o.Offices = QStringLiteral(" AND ") + offices;
    return o;
}

// The pay kind of a block: none without a status; personal ("P") or holiday
// ("H") by its status; else the timesheet type of its fee: vacation "V",
// compassionate leave "L", professional development "D", other "X", time
// without pay "T", personal "P", holiday "H", lunch "N"; anything else
// (chargeable "C", no type) is worked time.
const QString PayKindSQL = QStringLiteral(
    "(CASE WHEN COALESCE(T.STATUS, '') = '' THEN '' WHEN T.STATUS IN ('P', 'H') THEN T.STATUS WHEN "
    "PF.TIMESHEET_TYPE IN ('V', 'L', 'D', 'X', 'T', 'P', 'H', 'N') THEN PF.TIMESHEET_TYPE ELSE 'C' END)");

// Minutes of a provider's blocks by kind, with the provider's names; one row
// per provider who kept a finalized timesheet in the period.
QString MinutesQuery(bool AEmployeeNumbers, const QString &AOffices)
{
    const QString minutes = QStringLiteral("(T.END_TIME - T.START_TIME)");
    QString kinds;
    static const char *const Kinds[][2] = {{"C", "WORKED"},     {"P", "PERSONAL"}, {"H", "HOLIDAY"},
                                           {"V", "VACATION"},   {"L", "COMP_LEAVE"}, {"D", "PRO_DEV"},
                                           {"X", "OTHER"},      {"T", "WITHOUT_PAY"}};
    for (const auto &[kind, column] : Kinds)
        kinds += QStringLiteral("SUM(CASE WHEN %1 = '%2' THEN %3 ELSE 0 END) AS %4_MINUTES, ")
                     .arg(PayKindSQL, QLatin1String(kind), minutes, QLatin1String(column));
    return QStringLiteral(
               "SELECT H.PROVIDER_ID, MAX(H.TIMESHEET_DATE) AS LAST_DAY, C.FIRST_NAME, C.LAST_NAME, %2 AS EMPLOYEE_NO, "
               "(SELECT SUM(X.STOP_TIME - X.START_TIME) FROM TIMESHEET_HEADER X WHERE X.PROVIDER_ID = H.PROVIDER_ID "
               "AND X.STATUS IN ('F', 'P') AND X.TIMESHEET_DATE BETWEEN ? AND ?%3) AS SHEET_MINUTES, "
               "SUM(CASE WHEN COALESCE(T.STATUS, '') <> '' THEN %1 ELSE 0 END) AS STATUS_MINUTES, "
               "%5"
               "SUM(CASE WHEN T.STATUS IN ('O', 'E') AND T.FEE_ID IS NOT NULL THEN %1 ELSE 0 END) AS CHARGED_MINUTES "
               "FROM TIMESHEET_HEADER H JOIN TIME_SHEET T ON T.TIMESHEET_HEADERID = H.ID LEFT JOIN FEE PF ON PF.ID = "
               "T.FEE_ID LEFT JOIN CONTACT C ON C.ID = H.PROVIDER_ID WHERE H.STATUS IN ('F', 'P') AND H.TIMESHEET_DATE BETWEEN ? AND ? AND (? < 0 "
               "OR H.PROVIDER_ID = ?) AND (? < 0 OR H.PROVIDER_ID = ?)%4 GROUP BY H.PROVIDER_ID ORDER BY C.LAST_NAME COLLATE NOCASE, "
               "C.FIRST_NAME COLLATE NOCASE, H.PROVIDER_ID")
        .arg(minutes,
             AEmployeeNumbers ? QStringLiteral("(SELECT P.EMPLOYEE_NO FROM PROVIDER P WHERE P.ID = H.PROVIDER_ID)")
                              : QStringLiteral("NULL"),
             QString(AOffices).replace(QLatin1String("H.LOCATION_ID"), QLatin1String("X.LOCATION_ID")), AOffices,
             kinds);
}

// The mileage of the provider's drive blocks in the period, each at its fee's rate.
Currency MileageAmount(QSqlDatabase &db, const TPayrollOptions &o, int AProvider)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT T.STOP_MILE - T.START_MILE AS MILES, F.RATE FROM TIMESHEET_HEADER H JOIN "
                                         "TIME_SHEET T ON T.TIMESHEET_HEADERID = H.ID JOIN FEE F ON F.ID = T.FEE_ID WHERE "
                                         "H.PROVIDER_ID = ? AND H.STATUS IN ('F', 'P') AND H.TIMESHEET_DATE BETWEEN ? AND "
                                         "? AND T.START_MILE IS NOT NULL AND T.STOP_MILE > T.START_MILE") + o.Offices,
                          {AProvider, o.Start, o.End});
    const TServerRow row(q);
    Currency amount;
    while (q.next())
        amount += Currency(row.Int(QStringLiteral("MILES"))) * row.Money(QStringLiteral("RATE"));
    return amount.RoundToCents();
}

Currency Hours(const TServerRow &ARow, const char *AMinutes)
{
    return Currency(ARow.Int(QLatin1String(AMinutes))) / Currency(60);
}

// One provider's hours as both the report and the export name them.
QHash<QString, QVariant> ProviderHours(QSqlDatabase &db, const TServerRow &row, const TPayrollOptions &o)
{
    const auto money = [](Currency c) { return QVariant::fromValue(c); };
    const Currency worked = Hours(row, "WORKED_MINUTES");
    const Currency personal = Hours(row, "PERSONAL_MINUTES");
    const Currency holiday = Hours(row, "HOLIDAY_MINUTES");
    const Currency vacation = Hours(row, "VACATION_MINUTES");
    const Currency compassionate = Hours(row, "COMP_LEAVE_MINUTES");
    const Currency development = Hours(row, "PRO_DEV_MINUTES");
    const Currency other = Hours(row, "OTHER_MINUTES");
    const Currency charged = Hours(row, "CHARGED_MINUTES");
    const Currency cap = o.HoursInPayPeriod;
    const Currency regular = cap > Currency() && worked > cap ? cap : worked;
    const Currency paid = worked + personal + holiday + vacation + compassionate + development + other;
    const int provider = row.Int(QStringLiteral("PROVIDER_ID"));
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
            {QStringLiteral("WITHOUT_PAY_HOURS"), money(Hours(row, "WITHOUT_PAY_MINUTES"))},
            {QStringLiteral("ACTUAL_TOTAL_PAID_HOURS"), money(paid)},
            {QStringLiteral("WORKED_HOURS"), money(worked)},
            {QStringLiteral("REGULAR_HOURS"), money(regular)},
            {QStringLiteral("OVER_BASEPAY_HOURS"), money(worked - regular)},
            {QStringLiteral("PERSONAL_HOURS"), money(personal)},
            {QStringLiteral("VACATION_HOURS"), money(vacation)},
            {QStringLiteral("HOLIDAY_HOURS"), money(holiday)},
            {QStringLiteral("COMP_LEAVE_HOURS"), money(compassionate)},
            {QStringLiteral("PRO_DEV_HOURS"), money(development)},
            {QStringLiteral("OTHER_HOURS"), money(other)},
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
    const TPayrollOptions o = ReadOptions(call);
    const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        TKalmoraCatalogueRowsWriter writer(Report, call.Request.Func);
        if (!call.DefinitionsOnly()) {
            const bool numbers =
                TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER")).contains(QLatin1String("EMPLOYEE_NO"));
            QSqlQuery q = SQLExec(db, MinutesQuery(numbers, o.Offices),
                                  {o.Start, o.End, o.Start, o.End, o.Provider, o.Provider, own, own});
            const TServerRow row(q);
            while (q.next())
                writer.Add(ProviderHours(db, row, o));
        }
        reply.ResultStream = writer.Finish();
    });
    return reply;
}

// ---------------------------------------------------------------------------
// The status report

// A provider's name as the reports list it: last name, first name.
const QString ProviderNameSQL =
    QStringLiteral("TRIM(COALESCE(P.LAST_NAME, '') || ', ' || COALESCE(P.FIRST_NAME, ''), ', ')");

// "TimesheetStatus" (StartDate, EndDate, ProviderID, StatusFlag, LocationID,
// ActionID, UserID): per provider every day he saw clients or kept a
// timesheet, flagged "X" without a timesheet, "I" initialized, "F"
// finalized, "P" posted. The flag asked for: "*" all, "I" every day with a
// timesheet, "N" not finalized, "@" not initialized or not finalized, else
// that flag.
TSOAReply TimesheetStatus(TKalmoraServer &server, TCall &call)
{
    using namespace KalmoraServerAreaHelpers;
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ProviderID"),
                       QStringLiteral("StatusFlag"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID")});
    const int own = OwnReportProvider(server, call.Session.UserID);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
        if (call.DefinitionsOnly()) {
            reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT NULL, NULL, NULL, NULL"), {}, fields, true);
            return;
        }
        const QString start = ParamDay(call, QStringLiteral("StartDate"));
        const QString end = call.HasParam(QStringLiteral("EndDate")) && !VarToStr(call.Param(QStringLiteral("EndDate"))).isEmpty()
                                ? ParamDay(call, QStringLiteral("EndDate"))
                                : QStringLiteral("9999-12-31");
        const int provider = ParamID(call, QStringLiteral("ProviderID"));
        const QString flag = call.HasParam(QStringLiteral("StatusFlag")) ? VarToStr(call.Param(QStringLiteral("StatusFlag")))
                                                                       : QStringLiteral("*");
        // The days seen at the office chosen (or at the caller's offices) and
        // the timesheets kept there; a timesheet recorded with no office is no
        // other office's, and is listed. A provider keeps one timesheet a day,
        // so a day's status is his timesheet's wherever it was recorded.
        const QList<int> offices = ReportOfficeList(call, QStringLiteral("LocationID"));
        const QString seenAt = offices.isEmpty() ? QString()
                                                 : QStringLiteral(" AND ") + OfficeCondition(QStringLiteral("A.LOCATION_ID"), offices);
        const QString keptAt = offices.isEmpty() ? QString()
                                                 : QStringLiteral(" AND (LOCATION_ID IS NULL OR %1)")
                                                       .arg(OfficeCondition(QStringLiteral("LOCATION_ID"), offices));
        const QString sql = QStringLiteral(
            "SELECT PROVIDER_ID, PROVIDER_NAME, TIMESHEET_DATE, STATUS_FLAG FROM (SELECT D.PROVIDER_ID, %1 AS "
            "PROVIDER_NAME, D.DAY AS TIMESHEET_DATE, CASE WHEN H.ID IS NULL THEN 'X' WHEN H.STATUS IN ('F', 'P') THEN "
            "H.STATUS ELSE 'I' END AS STATUS_FLAG FROM (SELECT R.PROVIDER_ID, A.APPOINTMENT_DATE AS DAY FROM "
            "APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.CLIENT_ID IS NOT NULL AND "
            "COALESCE(A.DELETED, 'N') <> 'Y' AND R.PROVIDER_ID IS NOT NULL AND A.APPOINTMENT_DATE BETWEEN ? AND ?%2 "
            "UNION SELECT PROVIDER_ID, TIMESHEET_DATE FROM TIMESHEET_HEADER WHERE TIMESHEET_DATE BETWEEN ? AND ?%3) D "
            "LEFT JOIN TIMESHEET_HEADER H ON H.PROVIDER_ID = D.PROVIDER_ID AND H.TIMESHEET_DATE = D.DAY LEFT JOIN "
            "CONTACT P ON P.ID = D.PROVIDER_ID WHERE (? < 0 OR D.PROVIDER_ID = ?) AND (? < 0 OR D.PROVIDER_ID = ?)) WHERE ? = '*' OR STATUS_FLAG = ? OR "
            "(? = 'I' AND STATUS_FLAG <> 'X') OR (? = 'N' AND STATUS_FLAG = 'I') OR (? = '@' AND STATUS_FLAG IN "
            "('X', 'I')) ORDER BY PROVIDER_NAME COLLATE NOCASE, PROVIDER_ID, TIMESHEET_DATE")
                                .arg(ProviderNameSQL, seenAt, keptAt);
        reply.ResultStream = server.QueryStream(
            db, sql, {start, end, start, end, provider, provider, own, own, flag, flag, flag, flag, flag}, fields);
    });
    return reply;
}

// ---------------------------------------------------------------------------
// The timesheet report and the recap

// Status codes by the names the reports print.
const char *const StatusNames[][2] = {{"O", "Occurred"},           {"C", "Coverage"},       {"X", "Client cancelled"},
                                      {"P", "Personal"},           {"Z", "Therapist cancelled"}, {"R", "Rebook"},
                                      {"M", "Makeup"},             {"E", "Occurred short"}, {"N", "Not occurred"},
                                      {"L", "Client late"},        {"W", "Therapist late"}, {"S", "No show"},
                                      {"H", "Holiday"},            {"U", "Unscheduled time"}};

QString StatusNameSQL()
{
    QString sql = QStringLiteral("CASE T.STATUS");
    for (const auto &s : StatusNames)
        sql += QStringLiteral(" WHEN '%1' THEN '%2'").arg(QLatin1String(s[0]), QLatin1String(s[1]));
    return sql + QStringLiteral(" ELSE COALESCE(T.STATUS, '') END");
}

// Every block with what the reports print of it. A block's kind is its fee's
// category ("D" drive for a mileage fee, "A" admin, "L" lunch); a block
// charged to a client is treatment time. The percentages are of the sheet's
// blocks with a status.
QString BlocksSQL()
{
    const QString kind = QStringLiteral("CASE WHEN F.ID IS NULL THEN NULL WHEN COALESCE(F.MILEAGE_CODE, 'N') = 'Y' THEN "
                                        "'D' ELSE FT.CATEGORY END");
    return QStringLiteral(
               "SELECT B.*, CASE WHEN SHEET_MINUTES > 0 THEN ROUND(100.0 * SUM(ADMIN_DURATION) OVER S / SHEET_MINUTES, "
               "2) ELSE 0 END AS ADMIN_PERCENT, CASE WHEN SHEET_MINUTES > 0 THEN ROUND(100.0 * SUM(DRIVE_DURATION) OVER "
               "S / SHEET_MINUTES, 2) ELSE 0 END AS DRIVE_PERCENT, CASE WHEN SHEET_MINUTES > 0 THEN ROUND(100.0 * "
               "SUM(TREATMENT_DURATION) OVER S / SHEET_MINUTES, 2) ELSE 0 END AS TREATMENT_PERCENT FROM (SELECT A.*, "
               "SUM(ACTUAL_DURATION) OVER (PARTITION BY TIMESHEETHEADER_ID) AS SHEET_MINUTES, CASE WHEN ACTUAL_TYPE = "
               "'A' THEN ACTUAL_DURATION ELSE 0 END AS ADMIN_DURATION, CASE WHEN ACTUAL_TYPE = 'D' THEN "
               "ACTUAL_DURATION ELSE 0 END AS DRIVE_DURATION, CASE WHEN ACTUAL_TYPE = 'L' THEN ACTUAL_DURATION ELSE 0 "
               "END AS LUNCH_DURATION, CASE WHEN CLIENT_ID IS NOT NULL AND COALESCE(ACTUAL_TYPE, '') NOT IN ('A', 'D', "
               "'L') THEN ACTUAL_DURATION ELSE 0 END AS TREATMENT_DURATION FROM (SELECT H.ID AS TIMESHEETHEADER_ID, "
               "H.PROVIDER_ID, %1 AS PROVIDER_NAME, H.TIMESHEET_DATE, H.LOCATION_ID, (SELECT O.DISTRICT_ID FROM "
               "LOCATION O WHERE O.ID = H.LOCATION_ID) AS DISTRICT_ID, T.START_TIME, "
               "T.END_TIME AS STOP_TIME, T.END_TIME - T.START_TIME AS DURATION, COALESCE(T.STATUS, '') AS STATUS_CODE, "
               "%2 AS TIMESHEET_STATUS, %3 AS ACTUAL_TYPE, I.CLIENT_ID, CASE WHEN C.ID IS NULL THEN NULL ELSE "
               "COALESCE(NULLIF(C.DISPLAY_NAME, ''), TRIM(COALESCE(C.LAST_NAME, '') || ', ' || COALESCE(C.FIRST_NAME, "
               "''), ', ')) END AS CLIENT_NAME, T.COMMENT AS TIMESHEET_COMMENT, T.START_MILE, T.STOP_MILE, CASE WHEN "
               "T.STOP_MILE >= T.START_MILE THEN T.STOP_MILE - T.START_MILE END AS MILEAGE, T.APPOINTMENT_CLIENTNAME "
               "AS ORIGINAL_CLIENTNAME, L.COMPANY_NAME AS SERVICELOCATION_NAME, H.START_TIME AS SHEET_STARTTIME, "
               "H.STOP_TIME AS SHEET_STOPTIME, F.RATE AS COST_PRICE, T.MILEAGE_COMMENT, CASE WHEN COALESCE(T.STATUS, "
               "'') = '' THEN 0 ELSE T.END_TIME - T.START_TIME END AS ACTUAL_DURATION, T.GROUP_INDEX AS GROUP_ID, CASE "
               "WHEN T.STATUS IN ('X', 'Z', 'N', 'S') THEN 'Y' ELSE 'N' END AS IS_CANCELLED, PC.PAYOR_ID, CASE WHEN "
               "PY.ID IS NULL THEN NULL ELSE COALESCE(NULLIF(PY.DISPLAY_NAME, ''), PY.COMPANY_NAME, PY.LAST_NAME) END "
               "AS PAYOR_NAME FROM TIMESHEET_HEADER H JOIN TIME_SHEET T ON T.TIMESHEET_HEADERID = H.ID LEFT JOIN "
               "CONTACT P ON P.ID = H.PROVIDER_ID LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN CONTACT C ON "
               "C.ID = I.CLIENT_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN FEE_TYPE FT ON FT.ID = F.FEE_TYPEID "
               "LEFT JOIN LOCATIONS L ON L.ID = H.LOCATION_ID LEFT JOIN (SELECT INCIDENT_ID, MIN(PAYOR_ID) AS "
               "PAYOR_ID FROM INCIDENT_POLICYCLAIM GROUP BY INCIDENT_ID) PC ON PC.INCIDENT_ID = T.INCIDENT_ID LEFT "
               "JOIN CONTACT PY ON PY.ID = PC.PAYOR_ID) A) B WINDOW S AS (PARTITION BY TIMESHEETHEADER_ID)")
        .arg(ProviderNameSQL, StatusNameSQL(), kind);
}

struct TBlockFilter
{
    QString Where;
    QVariantList Binds;
    // The recap's detail columns: the service location's name and the payor's
    // only where asked.
    bool ServiceLocation = true, PayorInfo = true;

    void Add(const QString &ACondition, const QVariantList &ABinds = {})
    {
        Where += (Where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + ACondition;
        Binds += ABinds;
    }
    void AddID(const TCall &call, const char *AParam, const char *AColumn)
    {
        const int id = KalmoraServerAreaHelpers::ParamID(call, QLatin1String(AParam));
        if (id >= 0)
            Add(QStringLiteral("%1 = ?").arg(QLatin1String(AColumn)), {id});
    }
};

// The dates and provider every block query reads (an end date may be empty:
// no end); a user who reports on himself sees only his own timesheets.
TBlockFilter DateProviderFilter(const TCall &call, int AOwnProvider)
{
    using namespace KalmoraServerAreaHelpers;
    TBlockFilter f;
    f.Add(QStringLiteral("TIMESHEET_DATE >= ?"), {ParamDay(call, QStringLiteral("StartDate"))});
    const QVariant end = call.HasParam(QStringLiteral("EndDate")) ? call.Param(QStringLiteral("EndDate")) : QVariant();
    if (!VarToStr(end).isEmpty())
        f.Add(QStringLiteral("TIMESHEET_DATE <= ?"), {ParamDay(call, QStringLiteral("EndDate"))});
    // 0 is the recap's "<UNASSIGNED PROVIDER>": the timesheets nobody is assigned to.
    if (KalmoraServerAreaHelpers::ParamID(call, QStringLiteral("ProviderID")) == 0)
        f.Add(QStringLiteral("PROVIDER_ID IS NULL"));
    else
        f.AddID(call, "ProviderID", "PROVIDER_ID");
    if (AOwnProvider >= 0)
        f.Add(QStringLiteral("PROVIDER_ID = ?"), {AOwnProvider});
    if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LOCATION_ID"));
        !offices.isEmpty())
        f.Add(offices);
    return f;
}

const QStringList RecapParams{QStringLiteral("StartDate"),      QStringLiteral("EndDate"),
                              QStringLiteral("ProviderID"),     QStringLiteral("PayorID"),
                              QStringLiteral("ClientID"),       QStringLiteral("StatusCodes"),
                              QStringLiteral("LocationID"),     QStringLiteral("AreaID"),
                              QStringLiteral("MileageVersion"), QStringLiteral("ShowServiceLocation"),
                              QStringLiteral("IncludePayorInfo")};

// The recap's choices: payor, client, location and area (-1 or 0 all), the
// status codes ("*" all, none: no rows) and the mileage version (drive blocks only).
TBlockFilter RecapFilter(const TCall &call, int AOwnProvider)
{
    DeclareParams(call, RecapParams);
    TBlockFilter f = DateProviderFilter(call, AOwnProvider);
    const std::pair<const char *, const char *> ids[] = {
        {"PayorID", "PAYOR_ID"}, {"ClientID", "CLIENT_ID"}, {"LocationID", "LOCATION_ID"}, {"AreaID", "DISTRICT_ID"}};
    for (const auto &[param, column] : ids)
        if (KalmoraServerAreaHelpers::ParamID(call, QLatin1String(param)) > 0)
            f.AddID(call, param, column);
    const QString codes = call.HasParam(QStringLiteral("StatusCodes")) ? VarToStr(call.Param(QStringLiteral("StatusCodes")))
                                                                      : QStringLiteral("*");
    if (codes != QLatin1String("*"))
        f.Add(QStringLiteral("STATUS_CODE <> '' AND INSTR(?, STATUS_CODE) > 0"), {codes});
    if (KalmoraServerAreaHelpers::ParamYes(call, QStringLiteral("MileageVersion")))
        f.Add(QStringLiteral("ACTUAL_TYPE = 'D'"));
    for (const char *flag : {"ShowServiceLocation", "IncludePayorInfo"})
        KalmoraServerAreaHelpers::YesNoParam(call, QLatin1String(flag));
    f.ServiceLocation = KalmoraServerAreaHelpers::ParamYes(call, QStringLiteral("ShowServiceLocation"));
    f.PayorInfo = KalmoraServerAreaHelpers::ParamYes(call, QStringLiteral("IncludePayorInfo"));
    return f;
}

// The blocks through a filter in the catalogue's columns of the function.
QByteArray BlockRows(TKalmoraServer &server, QSqlDatabase &db, const TCall &call, const TBlockFilter &AFilter,
                     const QString &AOrder)
{
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    QStringList columns;
    for (const TSOAFieldInfo &field : fields) {
        const QString name = field.Name.toUpper();
        const bool blank = (name == QLatin1String("SERVICELOCATION_NAME") && !AFilter.ServiceLocation) ||
                           (name == QLatin1String("PAYOR_NAME") && !AFilter.PayorInfo);
        columns << (blank ? QStringLiteral("NULL AS ") + field.Name : field.Name);
    }
    const QString sql = QStringLiteral("SELECT %1 FROM (%2)%3 ORDER BY %4")
                            .arg(columns.join(QStringLiteral(", ")), BlocksSQL(), AFilter.Where, AOrder);
    return server.QueryStream(db, sql, AFilter.Binds, fields, call.DefinitionsOnly());
}

const QString BlockOrder = QStringLiteral("PROVIDER_ID IS NULL, PROVIDER_NAME COLLATE NOCASE, PROVIDER_ID, TIMESHEET_DATE, START_TIME");

// "Timesheet" (StartDate, EndDate, ProviderID): the blocks of the timesheets.
TSOAReply TimesheetRows(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ProviderID")});
    const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = BlockRows(server, db, call, call.DefinitionsOnly() ? TBlockFilter() : DateProviderFilter(call, own),
                                       BlockOrder);
    });
    return reply;
}

// "TimesheetRecap" (the recap's eleven choices): the blocks chosen.
TSOAReply TimesheetRecap(TKalmoraServer &server, TCall &call)
{
    const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream =
            BlockRows(server, db, call, call.DefinitionsOnly() ? TBlockFilter() : RecapFilter(call, own), BlockOrder);
    });
    return reply;
}

// "MileageProviders" (the recap's eleven choices): the providers of the
// blocks chosen, one row each (a block without a provider gives a Null row).
TSOAReply MileageProviders(TKalmoraServer &server, TCall &call)
{
    const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const TBlockFilter filter = call.DefinitionsOnly() ? TBlockFilter() : RecapFilter(call, own);
        const QString sql = QStringLiteral("SELECT PROVIDER_ID, MAX(PROVIDER_NAME) AS PROVIDER_NAME FROM (%1)%2 GROUP "
                                           "BY PROVIDER_ID ORDER BY PROVIDER_ID IS NULL, 2 COLLATE NOCASE, PROVIDER_ID")
                                .arg(BlocksSQL(), filter.Where);
        reply.ResultStream = server.QueryStream(db, sql, filter.Binds,
                                                CatalogueFunctionFields(Report, call.Request.Func), call.DefinitionsOnly());
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {{Report, "Payroll", PayrollRows, ReportRight({KalmoraScreens::PayrollReport})},
                                                        {Report, "PayrollExp", PayrollRows, ReportRight({KalmoraScreens::PayrollReport})},
                                                        {Report, "TimesheetStatus", TimesheetStatus,
                                                         ReportRight({KalmoraScreens::TimesheetStatusReport})},
                                                        {Report, "Timesheet", TimesheetRows,
                                                         ReportRight({KalmoraScreens::TimesheetReport})},
                                                        {Report, "TimesheetRecap", TimesheetRecap,
                                                         ReportRight({KalmoraScreens::TimesheetRecapReport})},
                                                        {Report, "MileageProviders", MileageProviders,
                                                         ReportRight({KalmoraScreens::TimesheetStatusReport, KalmoraScreens::TimesheetReport, KalmoraScreens::TimesheetRecapReport})}});
}

const TKalmoraServerAreaRegistrar Registrar({"TimesheetReports", nullptr, Register, nullptr});

} // namespace KalmoraServerTimesheetReportsArea
