// The printouts of the appointment finder on the development server: the
// appointments its criteria find ("ApptSearchResult") and the pending
// appointments handed to a client ("PendingAppointments"), one row per
// appointment or blocking with its client, provider, office, colour, fee
// and payors.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Schedule/KalmoraServer.Schedule.h"

#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerAppointmentFinderReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::FieldRows;

// Used both to register the two calls and to look up their declared fields, so a call is always
// described under the service it is registered for.
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// The finder and its report: either right reads the list.
constexpr int FinderScreen = KalmoraActionRights::FindAppointments, SearchReport = KalmoraScreens::AppointmentSearchResultsReport;

// What each declared field is, over the joins below.
const QHash<QString, QString> &Expressions()
{
    // Keys are declared field names, values are SQL over the aliases of Joins, so a new entry may
    // only use an alias joined there. None holds a placeholder, which leaves the binds to the
    // WHERE conditions alone. In DESCRIPTION an empty first name becomes NULL, the concatenation
    // with ', ' is then NULL too and falls back to '': 'Lee' and '' give 'Lee', 'Lee' and 'Ann'
    // give 'Lee, Ann'. The payor subqueries end in LIMIT 1 because a scalar subquery may yield
    // only one value.
    static const QHash<QString, QString> e{
        {QStringLiteral("ID"), QStringLiteral("A.ID")},
        {QStringLiteral("SCHEDULE_DATE"), QStringLiteral("A.APPOINTMENT_DATE")},
        {QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
        {QStringLiteral("DURATION"), QStringLiteral("A.DURATION")},
        // a blocking keeps its own text; an appointment is its client's name
        {QStringLiteral("DESCRIPTION"),
         QStringLiteral("CASE WHEN A.STATUS = 'B' OR C.ID IS NULL THEN A.DESCRIPTION WHEN COALESCE(C.LAST_NAME, '') "
                        "<> '' THEN C.LAST_NAME || COALESCE(', ' || NULLIF(C.FIRST_NAME, ''), '') ELSE "
                        "COALESCE(C.DISPLAY_NAME, A.DESCRIPTION) END")},
        {QStringLiteral("RESOURCE_NAME"), QStringLiteral("R.DESCRIPTION")},
        {QStringLiteral("STATUS"), QStringLiteral("A.STATUS")},
        {QStringLiteral("COLOR"), QStringLiteral("A.COLOR")},
        {QStringLiteral("FIRST_NAME"), QStringLiteral("P.FIRST_NAME")},
        {QStringLiteral("LAST_NAME"), QStringLiteral("P.LAST_NAME")},
        {QStringLiteral("SALUTATION"), QStringLiteral("C.SALUTATION")},
        {QStringLiteral("HOME_PHONE"), QStringLiteral("C.HOME_PHONE")},
        {QStringLiteral("WORK_PHONE"), QStringLiteral("C.WORK_PHONE")},
        {QStringLiteral("OTHER_PHONE"), QStringLiteral("C.OTHER_PHONE")},
        {QStringLiteral("FILE_NUMBER"), QStringLiteral("C.FILE_NUMBER")},
        {QStringLiteral("LOCATION_ID"), QStringLiteral("A.LOCATION_ID")},
        {QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")},
        {QStringLiteral("NOTES"), QStringLiteral("A.NOTES")},
        {QStringLiteral("DELETED"), QStringLiteral("COALESCE(A.DELETED, 'N')")},
        {QStringLiteral("FEE_CODE"), QStringLiteral("FE.CODE")},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("A.CLIENT_ID")},
        {QStringLiteral("CHECKIN_TIME"), QStringLiteral("A.CHECKIN_TIME")},
        {QStringLiteral("CHECKOUT_TIME"), QStringLiteral("A.CHECKOUT_TIME")},
        {QStringLiteral("WITH_TELEHEALTH"), QStringLiteral("CASE WHEN A.TELEHEALTH = 'Y' THEN 1 ELSE 0 END")},
        {QStringLiteral("AT_HOME"), QStringLiteral("CASE WHEN A.AT_HOME = 'Y' THEN 1 ELSE 0 END")},
        // the reasons the summary counts: cancelled, no-show, rebooked
        {QStringLiteral("IS_VALID_REASON"),
         QStringLiteral("CASE WHEN A.STATUS IN ('X', 'T', 'N', 'R') THEN 1 ELSE 0 END")},
        {QStringLiteral("LASTSTATUS_STAMP"), QStringLiteral("A.LASTSTATUS_STAMP")},
        {QStringLiteral("LASTSTATUS_USERNAME"), QStringLiteral("A.LASTSTATUS_USERNAME")},
        {QStringLiteral("DELETE_STAMP"), QStringLiteral("A.DELETE_STAMP")},
        {QStringLiteral("DELETE_BY"), QStringLiteral("(SELECT U.NAME FROM KALMORA_USERS U WHERE U.ID = A.DELETED_BY)")},
        {QStringLiteral("COLOR_DESCRIPTION"), QStringLiteral("AC.DESCRIPTION")},
        {QStringLiteral("SHOW_ON_PENDING"),
         QStringLiteral("CASE WHEN COALESCE(FE.DO_NOT_SHOW_ON_SCHEDULE_REPORT, 'N') = 'Y' THEN 0 ELSE 1 END")},
        {QStringLiteral("INCIDENT"), QStringLiteral("I.DESCRIPTION")},
        {QStringLiteral("HOME_EMAIL"), QStringLiteral("C.HOME_EMAIL")},
        {QStringLiteral("WORK_EMAIL"), QStringLiteral("C.WORK_EMAIL")},
        // who booked it, as the booking recorded; a later note's author is not
        {QStringLiteral("USER_NAME"), QStringLiteral("A.USER_NAME")},
        {QStringLiteral("PAYOR_1"), QStringLiteral("(SELECT B.PARTY_NAME FROM BILLING_RULE B WHERE B.INCIDENT_ID = "
                                                   "A.INCIDENT_ID AND B.ORDINAL = 1 ORDER BY B.ID LIMIT 1)")},
        {QStringLiteral("PAYOR_2"), QStringLiteral("(SELECT B.PARTY_NAME FROM BILLING_RULE B WHERE B.INCIDENT_ID = "
                                                   "A.INCIDENT_ID AND B.ORDINAL = 2 ORDER BY B.ID LIMIT 1)")},
        {QStringLiteral("JOB_TITLE"), QStringLiteral("P.JOB_TITLE")},
        // the office's header is added by the client from its title data
        {QStringLiteral("HAS_LOGO"), QStringLiteral("'N'")},
        {QStringLiteral("NAME_INCLUDED_IN_LOGO"), QStringLiteral("'N'")}};
    // The map is a function static, built on the first call and kept until the program ends, so
    // the reference stays valid for callers.
    return e;
}

const QString Joins = QStringLiteral(
    " FROM APPOINTMENT A LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID LEFT "
    "JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN CONTACT P ON P.ID = R.PROVIDER_ID LEFT JOIN LOCATIONS L ON "
    "L.ID = A.LOCATION_ID LEFT JOIN APPOINTMENT_COLOR AC ON AC.ID = A.COLOR_ID LEFT JOIN FEE FE ON FE.ID = "
    "COALESCE(A.FEE_ID, I.FEE_ID) ");

// True only when the helper's answer is exactly "Y".
bool Flag(const TCall &call, const char *AName)
{
    return KalmoraServerAreaHelpers::YesNoParam(call, QString::fromLatin1(AName)) == QLatin1String("Y");
}

// The signature choice and the summary flag: the pending list never
// carries signatures ("X"); the search result asks with "Y" or "N".
void CheckReportOptions(const TCall &call)
{
    // Trimmed and upper-cased first, so " y " counts as "Y".
    const QString signature = VarToStr(call.Param(QStringLiteral("ShowSignature"))).trimmed().toUpper();
    // Compared without regard to case, so the spelling of the call's name does not change which
    // rule applies.
    const bool pending = call.Request.Func.compare(QLatin1String("PendingAppointments"), Qt::CaseInsensitive) == 0;
    // An empty value passes for both reports. Otherwise "Y" is refused for the pending list and
    // "X" for the search result.
    if (!signature.isEmpty() && (pending ? signature != QLatin1String("X")
                                         : signature != QLatin1String("Y") && signature != QLatin1String("N")))
        throw Exception(QStringLiteral("Invalid value <%1> of ShowSignature.").arg(signature));
    // The result is dropped, because this flag changes neither the conditions nor the columns.
    Flag(call, "SummaryByReasons");
}

// The finder's criteria as conditions and their binds.
struct TReportFilter
{
    // Starts with a condition that is always true, so joining the list with AND gives a valid
    // WHERE clause even if nothing is added.
    QStringList Where{QStringLiteral("1 = 1")};
    // Positional: the values must stand in the order of the question marks in Where, so each
    // condition and its binds are appended together.
    QVariantList Binds;
};

// Turns the criteria into conditions that are all joined with AND. A criterion left at "any" adds
// nothing, and a bad StatusOption throws before any SQL is run.
TReportFilter ReportFilter(const TCall &call)
{
    TReportFilter filter;
    QStringList &w = filter.Where;
    QVariantList &binds = filter.Binds;
    const auto id = [&](const char *AName) { return VarToInt(call.Param(QString::fromLatin1(AName))); };
    KalmoraServerAreaHelpers::AddIDCondition(call, QStringLiteral("LocationID"), QStringLiteral("A.LOCATION_ID = ?"), w,
                                             binds);
    // One resource may stand in any of three columns of the appointment, so the same ID is bound
    // three times, once per placeholder.
    if (const int resource = id("ResourceID"); resource > 0) {
        w << QStringLiteral("(A.RESOURCE_ID = ? OR A.ROOM_RESOURCEID = ? OR A.EQUIPMENT_RESOURCEID = ?)");
        binds << resource << resource << resource;
    }
    // Kept outside its own test because the incident branch below needs it as well.
    const int client = id("ClientID");
    if (client > 0) {
        w << QStringLiteral("A.CLIENT_ID = ?");
        binds << client;
    }
    // Incident 7 lists only that incident. Incident 0 with client 12 lists all of that client's
    // rows, whatever the incident. Only when both are 0 or below does the restriction to active
    // incidents apply; it adds no bind, so its text must hold no placeholder.
    if (const int incident = id("IncidentID"); incident > 0) {
        w << QStringLiteral("A.INCIDENT_ID = ?");
        binds << incident;
    } else if (client <= 0) {
        // the finder's "All Active Incidents": the printout lists what its grid lists
        w << ScheduleActiveIncidentRows();
    }
    // The division belongs to the incident, so a row without an incident has NULL here and drops
    // out once a division is chosen.
    if (const int division = id("DivisionID"); division > 0) {
        w << QStringLiteral("I.DIVISION_ID = ?");
        binds << division;
    }
    // "0", "-1" and nothing are any status; option 0 is "have", 1 "don't have".
    const QString statusOption = VarToStr(call.Param(QStringLiteral("StatusOption"))).trimmed();
    // Checked even when no status is given. An empty option works like "0".
    if (!statusOption.isEmpty() && statusOption != QLatin1String("0") && statusOption != QLatin1String("1"))
        throw Exception(QStringLiteral("Invalid value <%1> of StatusOption.").arg(statusOption));
    const QString status = VarToStr(call.Param(QStringLiteral("Status"))).trimmed().toUpper();
    if (!status.isEmpty() && status != QLatin1String("0") && status != QLatin1String("-1")) {
        // Status "x" with option "1" becomes A.STATUS <> 'X'. A row whose status is NULL matches
        // neither form.
        w << (statusOption == QLatin1String("1") ? QStringLiteral("A.STATUS <> ?") : QStringLiteral("A.STATUS = ?"));
        binds << status;
    }
    // -1 the regular colour (none chosen), above 0 that colour, 0 any.
    if (const int color = id("ColorID"); color == -1) {
        // A missing colour and a stored 0 or below all count as the regular one. A criterion below
        // -1 adds no condition.
        w << QStringLiteral("COALESCE(A.COLOR_ID, 0) <= 0");
    } else if (color > 0) {
        w << QStringLiteral("A.COLOR_ID = ?");
        binds << color;
    }
    // Either date may be missing, which leaves that side open. Both bounds are inclusive and are
    // bound as yyyy-MM-dd text.
    const QDate start = ScheduleArgDate(call.Param(QStringLiteral("StartDate")));
    const QDate end = ScheduleArgDate(call.Param(QStringLiteral("EndDate")));
    if (start.isValid()) {
        w << QStringLiteral("A.APPOINTMENT_DATE >= ?");
        binds << start.toString(Qt::ISODate);
    }
    if (end.isValid()) {
        w << QStringLiteral("A.APPOINTMENT_DATE <= ?");
        binds << end.toString(Qt::ISODate);
    }
    // A new client has had no service: nothing attended.
    if (Flag(call, "NewAppointments"))
        w << QStringLiteral("A.CLIENT_ID > 0 AND NOT EXISTS (SELECT 1 FROM APPOINTMENT E WHERE E.CLIENT_ID = "
                            "A.CLIENT_ID AND E.STATUS IN (%1) AND COALESCE(E.DELETED, 'N') <> 'Y')")
                 .arg(KalmoraPaymentLedger::AttendedStatusList());
    if (!Flag(call, "IncludeDeletedAppointments"))
        w << QStringLiteral("COALESCE(A.DELETED, 'N') <> 'Y'");
    // The COALESCE also keeps rows with no resource at all, where R.DELETED is NULL from the LEFT
    // JOIN.
    if (!Flag(call, "IncludeDeletedResources"))
        w << QStringLiteral("COALESCE(R.DELETED, 'N') <> 'Y'");
    // No COALESCE is needed, since NULL = 'Y' is not true and leaves the row out.
    if (Flag(call, "WebApptOnly"))
        w << QStringLiteral("A.WEB_BYCLIENT = 'Y'");
    // A user who sees only his own schedule gets only his own appointments:
    // whoever asks, never whoever (or nobody) the request names.
    w << ScheduleOwnScheduleRows();
    // Belongs to the placeholder in the condition just added, so it has to stay the last bind as
    // long as that condition is the last.
    binds << call.Session.UserID;
    return filter;
}

// The finder's criteria; an ID of 0 or below is "any".
TSOAReply Appointments(TKalmoraServer &server, TCall &call)
{
    // UserID is declared although the filter does not read it: the own-schedule condition takes
    // the user from the session.
    DeclareParams(call, {QStringLiteral("LocationID"), QStringLiteral("ResourceID"), QStringLiteral("ClientID"),
                       QStringLiteral("IncidentID"), QStringLiteral("DivisionID"), QStringLiteral("StatusOption"),
                       QStringLiteral("Status"), QStringLiteral("ColorID"), QStringLiteral("StartDate"),
                       QStringLiteral("EndDate"), QStringLiteral("NewAppointments"),
                       QStringLiteral("IncludeDeletedAppointments"), QStringLiteral("IncludeDeletedResources"),
                       QStringLiteral("UserID"), QStringLiteral("WebApptOnly"), QStringLiteral("ShowSignature"),
                       QStringLiteral("SummaryByReasons")});
    // Runs before the filter and the query, so a bad option ends the call without reading any
    // rows.
    CheckReportOptions(call);
    const TReportFilter filter = ReportFilter(call);
    // Looked up by the name of the call, so the one handler can serve two reports with different
    // columns.
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(ServiceReport, call.Request.Func);
    const QString select = DeclaredSelect(fields, Expressions());
    // The same field list built the select, so columns and fields stay in step. The three texts go
    // into one arg call, which replaces them in a single pass and leaves any percent sign inside
    // them alone. A.ID comes last in the order to settle ties, so equal rows keep a fixed
    // sequence.
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1%2WHERE %3 ORDER BY A.APPOINTMENT_DATE, A.START_TIME, L.COMPANY_NAME, "
            "R.DESCRIPTION, A.ID")
            .arg(select, Joins, filter.Where.join(QStringLiteral(" AND "))),
        filter.Binds);
}

void Register(TKalmoraServer &server)
{
    // Both names lead to the same handler, which tells them apart by the name in the request.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {ServiceReport, "ApptSearchResult", Appointments, ReportRight({FinderScreen, SearchReport})},
        {ServiceReport, "PendingAppointments", Appointments, ReportRight({FinderScreen, SearchReport})},
    });
}

// Nothing refers to this object by name; constructing it during static initialisation hands
// Register to the server's area list.
const TKalmoraServerAreaRegistrar Registrar({"AppointmentFinderReports", nullptr, Register, nullptr});

} // namespace KalmoraServerAppointmentFinderReportsArea
