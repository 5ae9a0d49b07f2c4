// The group reports and the printed client activities of the account by
// service. The group reports: the attendance sheets of therapy groups (a group's
// session days of a period fourteen to a page, one line per member) and the
// group scheduling worksheet. A group is a contact of type "GP" whose first
// incident holds its weekly schedule days and plan.
#include "Currency.h"
#include "Exceptions.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>

namespace KalmoraServerGroupReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// Answers the data requests behind three printed outputs: a therapy group's attendance sheets, its
// weekly worksheet, and a client's activity list. The attendance handlers share one path: Groups
// picks the groups and works out their session days, PageDays cuts out one page, and each handler
// turns that into rows. A caller takes PAGE_COUNT from GroupAttendancePage, then asks for header
// and member lines page by page with the same period, since page numbers have meaning only for
// that list of days. The worksheet is a single query, while the activity list adds up ledger
// amounts service by service. The handlers keep no state between calls; Register ties each one to
// its function name and the right it needs.
const QString Report = QLatin1String(KalmoraServiceNames::Report);
// Used both to count pages and to cut them, so the two agree. It also sets the highest column
// number a page can fill, ATTN_DATE14 and ATTN_CODE14.
constexpr int DaysPerPage = 14;

// A correlated subquery: the query that embeds it must call the group's contact G. It gives the
// lowest ID among the incidents not deleted, or NULL when there is none, and then whatever is
// joined or matched on it finds nothing.
const QString GroupIncident =
    QStringLiteral("(SELECT MIN(X.ID) FROM INCIDENT X WHERE X.CLIENT_ID = G.ID AND COALESCE(X.DELETED, 'N') <> 'Y')");

// One chosen group. Groups fills it by position, so the order of the fields matters. Days is
// ascending and holds no date twice, which the paging relies on.
struct TGroup
{
    int ID = 0;
    QString Name;
    QList<QDate> Days; // the session days of the period
};

// The groups chosen (one, or all with -1) in name order, each with the days
// of the period that fall on its schedule days; a payor above 0 keeps the
// groups whose incident bills it.
QList<TGroup> Groups(TKalmoraServer &server, const TCall &call)
{
    // If either date does not parse, the day loop below does not run and each group comes back
    // without session days.
    const QDate start = QDate::fromString(ParamDay(call, QStringLiteral("StartDate")), Qt::ISODate);
    const QDate end = QDate::fromString(ParamDay(call, QStringLiteral("EndDate")), Qt::ISODate);
    // Zero or less means no filter, for the group and for the payor alike; the SQL tests this
    // itself with "? <= 0 OR", which is why each value is bound twice.
    const int group = ParamID(call, QStringLiteral("GroupID"));
    const int payor = ParamID(call, QStringLiteral("PayorID"));
    // A run of a caller who may print it at some offices: the groups held there.
    const QString offices =
        ReportOfficeCondition(call, QStringLiteral("(SELECT SERVICELOCATION_ID FROM INCIDENT WHERE ID = %1)").arg(GroupIncident));
    QList<TGroup> groups;
    server.Run([&](QSqlDatabase &db) {
        // The weekdays arrive as one comma-separated text per group, so a group stays a single row
        // however many schedule days it has. The binds must keep the order of the question marks:
        // group twice, then payor twice.
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT G.ID, %1, (SELECT GROUP_CONCAT(D.DAY_OF_WEEK) FROM TREATMENTPLAN_DAY D WHERE "
                           "D.INCIDENT_ID = %2 AND COALESCE(D.DELETED, 'N') <> 'Y') FROM CONTACT G WHERE G.CONTACT_TYPE = "
                           "'GP' AND COALESCE(G.DELETED, 'N') <> 'Y' AND (? <= 0 OR G.ID = ?) AND (? <= 0 OR EXISTS "
                           "(SELECT 1 FROM INCIDENT_BILLINGRULE B WHERE B.INCIDENT_ID = %2 AND B.PARTY_ID = ? AND "
                           "COALESCE(B.DELETED, 'N') <> 'Y'))%3 ORDER BY UPPER(%1), G.ID")
                .arg(PartyNameSql(QStringLiteral("G")), GroupIncident, offices.isEmpty() ? QString() : QStringLiteral(" AND ") + offices),
            {group, group, payor, payor});
        while (q.next()) {
            TGroup g{q.value(0).toInt(), q.value(1).toString(), {}};
            // A group without schedule days yields NULL here, which becomes an empty list and so
            // no session days.
            const QStringList weekdays = q.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            // Both ends of the period count. Qt numbers weekdays from 1 for Monday to 7 for
            // Sunday, and the stored days are compared as that text. With "1,3" and two weeks
            // starting on a Monday, the group gets four days. A weekday stored twice still adds
            // its date once.
            for (QDate d = start; d.isValid() && d <= end; d = d.addDays(1))
                if (weekdays.contains(QString::number(d.dayOfWeek())))
                    g.Days << d;
            // Groups without a session day are kept as well; GroupAttendancePage leaves them out
            // itself, the header and the member lines do not.
            groups << g;
        }
    });
    return groups;
}

// Shared by the header and the member lines, which must be asked with the same values for dates
// and codes to line up.
const QStringList PageParams{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("GroupID"),
                             QStringLiteral("PayorID"), QStringLiteral("PageID")};

// "GroupAttendancePage": per group with session days, its number of pages.
// A payor is a choice of the Velmara edition's sheets only ("IsVelmara"
// "Y"); the other editions count the pages of every payor, and a payor
// sent with them is refused.
TSOAReply GroupAttendancePage(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("GroupID"),
                       QStringLiteral("PayorID"), QStringLiteral("IsVelmara")});
    const QString edition = YesNoParam(call, QStringLiteral("IsVelmara"));
    // Only an ID above 0 is a chosen payor, the same test Groups makes, so 0 or -1 passes for the
    // other editions. The refusal comes before any group is read.
    if (edition != QLatin1String("Y") && ParamID(call, QStringLiteral("PayorID")) > 0)
        throw Exception(QStringLiteral("A payor is chosen only on the Velmara edition's attendance sheets."));
    QList<QHash<QString, QVariant>> rows;
    // The page count rounds up: 14 days give (14 + 13) / 14 = 1 page, 15 days give 28 / 14 = 2.
    // Without the skip, a group with no days would be listed with 0 pages.
    for (const TGroup &g : Groups(server, call))
        if (!g.Days.isEmpty())
            rows << QHash<QString, QVariant>{{QStringLiteral("GROUP_ID"), g.ID},
                                             {QStringLiteral("GROUP_NAME"), g.Name},
                                             {QStringLiteral("PAGE_COUNT"), int((g.Days.size() + DaysPerPage - 1) / DaysPerPage)}};
    return CatalogueRowsReply(Report, QStringLiteral("GroupAttendancePage"), rows, call.DefinitionsOnly());
}

// The session days of page PageID (from 1) of the group.
QList<QDate> PageDays(const TGroup &AGroup, int APage)
{
    // Page 1 starts at index 0 and page 2 at index 14, so of 20 days page 2 holds the last 6. A
    // page past the end is empty. APage must be at least 1, which both callers ensure with qMax.
    // The widening to qsizetype comes before the multiplication, so a huge page number cannot
    // overflow int.
    return AGroup.Days.mid(qsizetype(APage - 1) * DaysPerPage, DaysPerPage);
}

// "GroupAttendanceHeader": the group's name, payor, office and district and the page's days.
TSOAReply GroupAttendanceHeader(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, PageParams);
    QList<QHash<QString, QVariant>> rows;
    // A page below 1 is read as page 1, because PageDays needs a positive number.
    const int page = qMax(1, ParamID(call, QStringLiteral("PageID")));
    for (const TGroup &g : Groups(server, call)) {
        // The ID and name come from Groups, so the group still gets its row when the query below
        // finds no incident; the payor, office and district are then left unset.
        QHash<QString, QVariant> row{{QStringLiteral("GROUP_ID"), g.ID}, {QStringLiteral("GROUP_NAME"), g.Name}};
        server.Run([&](QSqlDatabase &db) {
            // Repeats the rule of GroupIncident with the group's ID bound, since this query has no
            // contact G. The payor is the first billing rule by ordinal, then ID, whose party is
            // not the group itself. The office is left-joined, so an incident without one still
            // returns its payor, and the district falls back to an empty text.
            QSqlQuery q = SQLExec(
                db,
                QStringLiteral("SELECT (SELECT %1 FROM INCIDENT_BILLINGRULE B JOIN CONTACT P ON P.ID = B.PARTY_ID WHERE "
                               "B.INCIDENT_ID = I.ID AND B.PARTY_ID <> I.CLIENT_ID AND COALESCE(B.DELETED, 'N') <> 'Y' "
                               "ORDER BY B.ORDINAL, B.ID LIMIT 1), L.COMPANY_NAME, COALESCE((SELECT D.DESCRIPTION FROM DISTRICT D "
                               "JOIN LOCATION O ON O.DISTRICT_ID = D.ID WHERE O.ID = L.ID), '') FROM INCIDENT I LEFT JOIN "
                               "LOCATIONS L ON L.ID = I.SERVICELOCATION_ID WHERE I.ID = (SELECT MIN(X.ID) FROM INCIDENT X "
                               "WHERE X.CLIENT_ID = ? AND COALESCE(X.DELETED, 'N') <> 'Y')")
                    .arg(PartyNameSql(QStringLiteral("P"))),
                {g.ID});
            if (q.next()) {
                row.insert(QStringLiteral("PAYOR_NAME"), q.value(0));
                row.insert(QStringLiteral("SCHOOL_NAME"), q.value(1));
                row.insert(QStringLiteral("DISTRICT_NAME"), q.value(2));
            }
        });
        const QList<QDate> days = PageDays(g, page);
        // Column numbers start at 1: the first day of any page is ATTN_DATE1, and GroupAttendance
        // writes that day's code to ATTN_CODE1.
        for (qsizetype i = 0; i < days.size(); ++i)
            row.insert(QStringLiteral("ATTN_DATE%1").arg(i + 1), days.at(i));
        // Tells how many of the numbered columns are filled, as a last page can hold fewer than
        // 14; it is 0 on a page past the group's days.
        row.insert(QStringLiteral("TOTAL_COLUMN"), int(days.size()));
        rows << row;
    }
    return CatalogueRowsReply(Report, QStringLiteral("GroupAttendanceHeader"), rows, call.DefinitionsOnly());
}

// "GroupAttendance": a line per active member, clients first ("C"), then the
// other members ("N"); a client's code of a day is "A" when attended or
// completed, "X" or "N" when cancelled or absent, empty otherwise.
TSOAReply GroupAttendance(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, PageParams);
    QList<QHash<QString, QVariant>> rows;
    const int page = qMax(1, ParamID(call, QStringLiteral("PageID")));
    for (const TGroup &g : Groups(server, call)) {
        // The same cut as in the header, so column i means the same date in both replies.
        const QList<QDate> days = PageDays(g, page);
        server.Run([&](QSqlDatabase &db) {
            // The left join keeps members who have no contact record; their name is put together
            // from the member row. TRIM strips commas and spaces from both ends, so a member with
            // only a last name shows no trailing comma. Sorting by column 2 orders by that final
            // name within clients and non-clients.
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT M.CLIENT_ID, COALESCE(%1, TRIM(COALESCE(M.LAST_NAME, '') || ', ' "
                                                 "|| COALESCE(M.FIRST_NAME, ''), ', ')) FROM GROUP_MEMBER M LEFT JOIN "
                                                 "CONTACT C ON C.ID = M.CLIENT_ID WHERE M.GROUP_ID = ? AND "
                                                 "COALESCE(M.DELETED, 'N') <> 'Y' AND COALESCE(M.INACTIVED, 'N') <> 'Y' "
                                                 "ORDER BY CASE WHEN COALESCE(M.CLIENT_ID, 0) > 0 THEN 0 ELSE 1 END, 2")
                                      .arg(PartyNameSql(QStringLiteral("C"))),
                                  {g.ID});
            while (q.next()) {
                // A NULL client reads as 0, which makes the member a non-client, in line with the
                // COALESCE in the sort.
                const int client = q.value(0).toInt();
                QHash<QString, QVariant> row{{QStringLiteral("GROUP_ID"), g.ID},
                                             {QStringLiteral("MEMBER_NAME"), q.value(1)},
                                             {QStringLiteral("RECORD_TYPE"), client > 0 ? QStringLiteral("C") : QStringLiteral("N")}};
                // The client test sits in the loop condition, so a non-client's row gets no
                // ATTN_CODE columns at all, while a client's row gets one for each day of the
                // page, even when the code is empty.
                for (qsizetype i = 0; client > 0 && i < days.size(); ++i) {
                    // Matched by client and calendar date only; with several appointments on that
                    // day the one that starts first decides. DATE() drops a time part so that the
                    // comparison with the ISO day holds.
                    const QVariant status = SQLScalar(
                        db,
                        QStringLiteral("SELECT S.STATUS FROM APPOINTMENT S WHERE S.CLIENT_ID = ? AND DATE(S.APPOINTMENT_DATE) "
                                       "= ? AND COALESCE(S.DELETED, 'N') <> 'Y' ORDER BY S.START_TIME LIMIT 1"),
                        {client, days.at(i).toString(Qt::ISODate)});
                    const QString s = status.toString();
                    row.insert(QStringLiteral("ATTN_CODE%1").arg(i + 1),
                               s == QLatin1String("A") || s == QLatin1String("C") ? QStringLiteral("A")
                               : s == QLatin1String("X") || s == QLatin1String("N") ? s
                                                                                      : QString());
                }
                rows << row;
            }
        });
    }
    return CatalogueRowsReply(Report, QStringLiteral("GroupAttendance"), rows, call.DefinitionsOnly());
}

// "GroupSchedulingWorksheet": per group its type, plan, payor, providers,
// members and weekly times (minute of the day per weekday).
TSOAReply GroupSchedulingWorksheet(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("ProviderID"), QStringLiteral("GroupID"), QStringLiteral("FeeTypeID"),
                       QStringLiteral("PayorID"), QStringLiteral("SchoolID"), QStringLiteral("AreaID")});
    // These conditions and the filters below refer to aliases of the final query (G, C, I, F). The
    // client row is left-joined, so the COALESCE on C.DELETED also keeps a group that has none.
    QStringList where{QStringLiteral("G.CONTACT_TYPE = 'GP'"), QStringLiteral("COALESCE(G.DELETED, 'N') <> 'Y'"),
                      QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    QVariantList binds;
    // Each condition carries one question mark and the query below writes none of its own, so the
    // binds match in the order the conditions were added. Provider, payor and area use EXISTS
    // rather than a join, so a group with several matches is not repeated.
    AddIDConditions(call, {
        {"GroupID", "G.ID = ?"},
        {"ProviderID", "EXISTS (SELECT 1 FROM GROUP_PROVIDER GP JOIN RESOURCE R ON R.ID = GP.RESOURCE_ID WHERE GP.GROUP_ID "
                       "= G.ID AND COALESCE(GP.DELETED, 'N') <> 'Y' AND R.PROVIDER_ID = ?)"},
        {"FeeTypeID", "F.FEE_TYPEID = ?"},
        {"PayorID", "EXISTS (SELECT 1 FROM INCIDENT_BILLINGRULE B WHERE B.INCIDENT_ID = I.ID AND B.PARTY_ID = ? AND "
                    "COALESCE(B.DELETED, 'N') <> 'Y')"},
        {"SchoolID", "I.SERVICELOCATION_ID = ?"},
        {"AreaID", "EXISTS (SELECT 1 FROM LOCATION O WHERE O.ID = I.SERVICELOCATION_ID AND O.DISTRICT_ID = ?)"}},
                    where, binds);
    // Gives the earliest time of one weekday, or NULL when the group does not meet then. It is
    // called for 1 to 5, Monday to Friday; a weekend day has no time column but still counts in
    // FREQ_COUNT.
    const auto dayTime = [](int ADay) {
        return QStringLiteral("(SELECT MIN(D.DAY_TIME) FROM TREATMENTPLAN_DAY D WHERE D.INCIDENT_ID = I.ID AND "
                              "D.DAY_OF_WEEK = %1 AND COALESCE(D.DELETED, 'N') <> 'Y')")
            .arg(ADay);
    };
    // A template for both member lists: %1 is the name, %2 an optional join, %3 an extra
    // condition. Clients are named through their contact and need only the dummy "1 = 1"; the
    // others are named from the member row and picked by a missing client ID. The inner select
    // sorts the names before they are joined.
    const QString members = QStringLiteral(
        "(SELECT GROUP_CONCAT(N, '; ') FROM (SELECT %1 AS N FROM GROUP_MEMBER M %2 WHERE M.GROUP_ID = G.ID AND %3 AND "
        "COALESCE(M.DELETED, 'N') <> 'Y' AND COALESCE(M.INACTIVED, 'N') <> 'Y' ORDER BY 1))");
    // The plan is the incident's first one not deleted, and its fee goes before the incident's
    // own. With days of 30 and 45 minutes, DURATION shows 45 and MULTIPLE_DURATION 'Y'. One arg
    // call takes at most nine texts, so the second fills %10 and %11; none of the first nine may
    // contain such a marker, or it would be replaced too.
    return ReportRows(
        server, call,
        QStringLiteral(
            "SELECT I.ID AS INCIDENT_ID, G.ID AS GROUP_ID, %1 AS GROUP_NAME, C.GROUPTYPE_ID AS GROUPTYPE_ID, (SELECT "
            "T.DESCRIPTION FROM GROUP_TYPE T WHERE T.ID = C.GROUPTYPE_ID) AS GROUP_TYPE, I.TEACHER AS TEACHER_NAME, "
            "(SELECT V.DESCRIPTION FROM FUNCTIONALITY_LEVEL V WHERE V.ID = I.FUNCTIONALITYLEVEL_ID) AS FUNC_LEVEL, "
            "(SELECT GROUP_CONCAT(COALESCE(NULLIF(IG.DESCRIPTION, ''), GL.DESCRIPTION), '; ') FROM INCIDENT_GOAL IG JOIN "
            "INCIDENT_GOAL_HEADER GH ON GH.ID = IG.INCIDENTGOALHEADER_ID LEFT JOIN GOAL GL ON GL.ID = IG.GOAL_ID WHERE "
            "GH.INCIDENT_ID = I.ID AND COALESCE(IG.DELETED, 'N') <> 'Y') AS INCIDENT_GOALS, TP.COMMENTS AS OFFICE_COMMENT, %2 AS CLIENT_MEMBERS, %3 AS NONCLIENT_MEMBERS, (SELECT FT.DESCRIPTION FROM "
            "FEE_TYPE FT WHERE FT.ID = F.FEE_TYPEID) AS FEETYPE_DESC, TP.FREQ AS PLAN_FREQ, TP.DURATION_PERIOD AS "
            "DURATION_PERIOD, (SELECT %4 FROM CONTACT P WHERE P.ID = TP.PAYOR_ID) AS PAYOR_NAME, TP.EXPIRY_DATE AS "
            "EXPIRY_DATE, (SELECT GROUP_CONCAT(R.DESCRIPTION, '; ') FROM GROUP_PROVIDER GP JOIN RESOURCE R ON R.ID = "
            "GP.RESOURCE_ID WHERE GP.GROUP_ID = G.ID AND COALESCE(GP.DELETED, 'N') <> 'Y') AS PROVIDER_NAMES, %5 AS "
            "MON_TIME, %6 AS TUE_TIME, %7 AS WED_TIME, %8 AS THU_TIME, %9 AS FRI_TIME, (SELECT MAX(D.DURATION) FROM "
            "TREATMENTPLAN_DAY D WHERE D.INCIDENT_ID = I.ID AND COALESCE(D.DELETED, 'N') <> 'Y') AS DURATION, (SELECT "
            "COUNT(*) FROM TREATMENTPLAN_DAY D WHERE D.INCIDENT_ID = I.ID AND COALESCE(D.DELETED, 'N') <> 'Y') AS "
            "FREQ_COUNT, CASE WHEN (SELECT COUNT(DISTINCT D.DURATION) FROM TREATMENTPLAN_DAY D WHERE D.INCIDENT_ID = I.ID "
            "AND COALESCE(D.DELETED, 'N') <> 'Y') > 1 THEN 'Y' ELSE 'N' END AS MULTIPLE_DURATION FROM CONTACT G LEFT JOIN CLIENT C ON C.ID = G.ID LEFT JOIN INCIDENT I ON I.ID = %10 LEFT JOIN "
            "INCIDENT_TREATMENTPLAN TP ON TP.ID = (SELECT MIN(P.ID) FROM INCIDENT_TREATMENTPLAN P WHERE P.INCIDENT_ID = "
            "I.ID AND COALESCE(P.DELETED, 'N') <> 'Y') LEFT JOIN FEE F ON F.ID = COALESCE(TP.FEE_ID, I.FEE_ID) WHERE %11 "
            "ORDER BY UPPER(%1), G.ID")
            .arg(PartyNameSql(QStringLiteral("G")),
                 members.arg(PartyNameSql(QStringLiteral("X")), QStringLiteral("JOIN CONTACT X ON X.ID = M.CLIENT_ID"),
                             QStringLiteral("1 = 1")),
                 members.arg(QStringLiteral("TRIM(COALESCE(M.LAST_NAME, '') || ', ' || COALESCE(M.FIRST_NAME, ''), ', ')"),
                             QString(), QStringLiteral("COALESCE(M.CLIENT_ID, 0) <= 0")),
                 PartyNameSql(QStringLiteral("P")), dayTime(1), dayTime(2), dayTime(3), dayTime(4), dayTime(5))
            .arg(GroupIncident, where.join(QStringLiteral(" AND "))),
        binds);
}

// ---------------------------------------------------------------------------
// "ClientActivitiesByService" (IncidentID, Actived, UserID, IDs): the services
// chosen on the account by service, each with what was charged, paid,
// adjusted and is due, and for "-1" the incident's payments not yet applied.
// Actived is the screen's filter: "Y" only services with something unpaid or
// not yet invoiced, "N" only those paid and invoiced, "X" (or none) all; a
// chosen service the filter hides is not printed.

QHash<QString, QVariant> ActivityClient(QSqlDatabase &db, int AIncident)
{
    // The columns each printed line starts from. The row stays empty when no incident has this ID.
    QHash<QString, QVariant> row;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT C.ID, %1, C.BIRTH_DATE, C.FILE_NUMBER, I.ID, I.DESCRIPTION FROM INCIDENT I "
                                         "JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE I.ID = ?")
                              .arg(PartyNameSql(QStringLiteral("C"))),
                          {AIncident});
    if (q.next()) {
        // The names stand in the order of the SELECT; the column list, this array and the loop's 6
        // must change together.
        const char *const names[] = {"CLIENT_ID", "CLIENT_NAME", "BIRTH_DATE", "FILE_NUMBER", "INCIDENT_ID",
                                     "INCIDENT_DESCRIPTION"};
        for (int i = 0; i < 6; ++i)
            row.insert(QLatin1String(names[i]), q.value(i));
        // Replaces the raw value the loop has just stored with a real date; only the first ten
        // characters are read, so a time part does no harm.
        row.insert(QStringLiteral("BIRTH_DATE"), QDate::fromString(q.value(2).toString().left(10), Qt::ISODate));
    }
    return row;
}

// Works in two passes over one incident: first the chosen services, each with its fee lines added
// up, then, if asked, the payments with money left over. Both passes start each line from a copy
// of the same client row and write into one list, so payments follow all services whatever their
// dates.
TSOAReply ClientActivitiesByService(TKalmoraServer &server, TCall &call)
{
    namespace L = KalmoraPaymentLedger;
    DeclareParams(call, {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID"),
                       QStringLiteral("IDs")});
    const int incident = ParamID(call, QStringLiteral("IncidentID"));
    const QString filter = VarToStr(call.Param(QStringLiteral("Actived"))).trimmed().toUpper();
    // Case and surrounding spaces are already removed, so "y" is accepted; an unknown value stops
    // the request instead of being taken as "all".
    if (!filter.isEmpty() && filter != QLatin1String("Y") && filter != QLatin1String("N") && filter != QLatin1String("X"))
        throw Exception(QStringLiteral("Invalid value <%1> of Actived.").arg(filter));
    const QList<int> ids = IDList(call.Param(QStringLiteral("IDs")));
    QList<QHash<QString, QVariant>> rows;
    server.Run([&](QSqlDatabase &db) {
        const QHash<QString, QVariant> client = ActivityClient(db, incident);
        // The incident is a condition beside the ID list, so a chosen ID that belongs to another
        // incident prints nothing.
        QSqlQuery s = SQLExec(db,
                              QStringLiteral("SELECT T.ID, T.SERVICE_DATE, F.CODE, T.DESCRIPTION, T.CHARGED FROM "
                                             "SERVICE_TRANSACTION T LEFT JOIN FEE F ON F.ID = T.FEE_ID WHERE T.INCIDENT_ID "
                                             "= ? AND T.ID IN (%1) ORDER BY T.SERVICE_DATE, T.ID")
                                  .arg(IDsIn()),
                              {incident, IDArray(ids)});
        while (s.next()) {
            Currency paid, adjusted, due;
            bool unbilled = false;
            // The second column is 1 only for a line that is neither deleted nor billed, so a
            // deleted line cannot make its service count as not yet invoiced.
            QSqlQuery f = SQLExec(db,
                                  QStringLiteral("SELECT F.ID, CASE WHEN COALESCE(F.DELETED, 'N') = 'Y' OR %1 THEN 0 ELSE 1 END "
                                                 "FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = ?")
                                      .arg(L::BilledLineCondition()),
                                  {s.value(0)});
            // A service without fee lines leaves the sums at zero and unbilled false, so it counts
            // as settled: "N" shows it and "Y" hides it.
            while (f.next()) {
                const int fee = f.value(0).toInt();
                paid += L::FeeLinePaid(db, fee);
                adjusted += L::FeeLineWrittenOff(db, fee);
                due += L::FeeLineDue(db, fee);
                unbilled = unbilled || f.value(1).toInt() == 1;
            }
            // Any balance other than zero keeps a service open, a negative one included, and so
            // does a single unbilled line when everything is paid.
            const bool open = !due.IsZero() || unbilled;
            if ((filter == QLatin1String("Y") && !open) || (filter == QLatin1String("N") && open))
                continue;
            QHash<QString, QVariant> row = client;
            const QDate day = QDate::fromString(s.value(1).toString().left(10), Qt::ISODate);
            row.insert(QStringLiteral("ID"), s.value(0));
            // For a service both IDs are the same; a payment line below differs here.
            row.insert(QStringLiteral("TRANSACTION_ID"), s.value(0));
            row.insert(QStringLiteral("TRANSACTION_TYPE"), 1);
            row.insert(QStringLiteral("SERVICE_DATE"), day);
            row.insert(QStringLiteral("TRANSACTION_DATE"), day);
            row.insert(QStringLiteral("CODE"), s.value(2));
            row.insert(QStringLiteral("DESCRIPTION"), s.value(3));
            row.insert(QStringLiteral("CHARGED"), QVariant::fromValue(VarToCurrency(s.value(4))));
            // FeeLinePaid counts write-offs as paid, so they are taken out to avoid showing them
            // twice: 80.00 paid in total with 15.00 written off prints as PAID 65.00 and ADJUSTED
            // 15.00.
            row.insert(QStringLiteral("PAID"), QVariant::fromValue(paid - adjusted));
            row.insert(QStringLiteral("ADJUSTED"), QVariant::fromValue(adjusted));
            row.insert(QStringLiteral("DUE"), QVariant::fromValue(due));
            rows << row;
        }
        // -1 in the ID list is no service but the request for unapplied payments. The return
        // leaves only the lambda; the reply is still built from the services found.
        if (!ids.contains(-1))
            return;
        // Actived is not applied to payments: each one not voided is listed as long as it has an
        // unapplied amount.
        QSqlQuery p = SQLExec(db, QStringLiteral("SELECT ID, PAYMENT_DATE, DESCRIPTION FROM PAYMENT_HEADER WHERE INCIDENT_ID = ? "
                                                 "AND COALESCE(VOIDED, 'N') <> 'Y' ORDER BY PAYMENT_DATE, ID"),
                              {incident});
        while (p.next()) {
            const Currency unapplied = L::HeaderUnapplied(db, p.value(0).toInt());
            if (unapplied == Currency(0))
                continue;
            QHash<QString, QVariant> row = client;
            const QDate day = QDate::fromString(p.value(1).toString().left(10), Qt::ISODate);
            row.insert(QStringLiteral("ID"), p.value(0));
            // Every payment line carries -1 here, the value that asked for it, so only ID, the
            // payment header's, tells them apart.
            row.insert(QStringLiteral("TRANSACTION_ID"), -1);
            // 1 marks a service, 2 a payment. A payment line leaves code, service date, charged,
            // adjusted and due unset.
            row.insert(QStringLiteral("TRANSACTION_TYPE"), 2);
            row.insert(QStringLiteral("TRANSACTION_DATE"), day);
            row.insert(QStringLiteral("DESCRIPTION"), p.value(2).toString().isEmpty() ? QStringLiteral("Unapplied payment")
                                                                                      : p.value(2).toString());
            // Only the part not yet applied, not the whole payment; the applied part is already in
            // the PAID of the services it went to.
            row.insert(QStringLiteral("PAID"), QVariant::fromValue(unapplied));
            rows << row;
        }
    });
    return CatalogueRowsReply(Report, QStringLiteral("ClientActivitiesByService"), rows, call.DefinitionsOnly());
}

// Each name registered here is also the one its function uses to build the reply, so the two must
// be changed together.
void Register(TKalmoraServer &server)
{
    // Printed from each report's own options screen only, with its report
    // right; "All Schools" (-1) are the schools where the caller holds it
    // (the gate's offices, applied through the school filter).
    constexpr int AttendanceReport = KalmoraScreens::GroupAttendanceReport, WorksheetReport = KalmoraScreens::GroupSchedulingWorksheetReport;
    // The attendance requests have no office parameter, hence the null; Groups limits them through
    // ReportOfficeCondition instead. The worksheet names SchoolID, which its own filter list
    // applies.
    const TKalmoraAccess attendance = ReportRight({AttendanceReport}, nullptr);
    // The activity list is opened by the read right of the account views, not by a report right
    // like the other four.
    RegisterHandlers(server, {{Report, "GroupAttendancePage", GroupAttendancePage, attendance},
                              {Report, "GroupAttendanceHeader", GroupAttendanceHeader, attendance},
                              {Report, "GroupAttendance", GroupAttendance, attendance},
                              {Report, "GroupSchedulingWorksheet", GroupSchedulingWorksheet,
                               ReportRight({WorksheetReport}, "SchoolID")},
                              {Report, "ClientActivitiesByService", ClientActivitiesByService,
                               ReadRight(KalmoraScreens::AccountViews())}});
}

// Built at program start, after the constants above because they come first in the same file. The
// fourth entry, where the journal reports pass LoadDemo, is null: this area loads no demo rows.
const TKalmoraServerAreaRegistrar Registrar({"GroupReports", nullptr, Register, nullptr, false});

} // namespace KalmoraServerGroupReportsArea
