// The listing and tracking reports of the development server: the documents
// kept for clients in a period ("DocumentsOnFile"), the incidents' next
// physician appointments and evaluations ("PhysicianAppointmentTracking"),
// the visits the incidents allow against those used ("Compliance"), and
// the listings of set-up tables ("DiagnosticCodes", "GoalListing",
// "PayorListing") and of contacts ("OtherContactlisting", "PhysicianListing",
// "ProviderListing").
//
// Compliance counts an incident's visit days up to the effective date: days
// with a service or a treatment note. An incident allows a total of visits and a number of
// visits in a window of days; it is deficient when it used more than its
// total, or fewer visits in the window before the effective date than the
// window allows (the client is not keeping to the plan).
//
// A document is one of three kinds: written in the program (a form, its
// DOCUMENTNAME_ID set), uploaded by the client (BY_CLIENT "Y") or scanned
// and imported (any other stored file). Types are the storage types; -2
// asks for documents without one. Statuses belong to written documents.
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>

namespace KalmoraServerListingReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// Builds one SQLite SELECT for each report call and returns its rows as the reply's stream. A
// handler reads the call's parameters, adds a condition to the WHERE text for each filter in use
// and its value to the bind list, then runs the query inside server.Run with the catalogue's field
// list for the requested function. Text and binds grow side by side, so each ? must be added in
// the same order as its value. A call for definitions only reads no parameters and builds the
// query from defaults. The demo rows give the document, appointment and compliance reports
// something to show.
const QString Report = QLatin1String(KalmoraServiceNames::Report);

// SQL for a contact's name, with %1 standing for the table alias. The display name wins unless it
// is null or empty; otherwise last and first name are joined and TRIM strips commas and spaces
// from both ends. With only the last name Sato the join gives "Sato, ", which becomes "Sato". For
// a LEFT JOIN that found no contact the result is an empty string, not null.
const QString NameSQL = QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), TRIM(COALESCE(%1.LAST_NAME, '') || ', ' || "
                                       "COALESCE(%1.FIRST_NAME, ''), ', '))");

// ---------------------------------------------------------------------------
// Documents on file

struct TDocumentOptions
{
    // Status is compared as text, and "-1" stands for no status filter. Start and End stay empty
    // when only definitions are asked for, because the options are then used as constructed here.
    QString Start, End, Status = QStringLiteral("-1");
    // The defaults ask for everything: kind 7 is 1 + 2 + 4, all three kinds of document, and -1
    // sets no filter on type or provider.
    int DateType = 1, Kind = 7, Type = -1, Provider = -1;
    QList<int> Offices; // every office when empty
    // The provider of a user who reports on himself; -1 for everyone else.
    int OwnProvider = -1;
};

// Turns the call's parameters into the values DocumentsOnFile and DocumentKindWhere work with, so
// that the building of the query no longer touches the call's filters. It is used only when rows
// are wanted; a definitions call gets a default TDocumentOptions instead.
TDocumentOptions ReadDocumentOptions(TKalmoraServer &server, const TCall &call)
{
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                       QStringLiteral("DocumentKind"), QStringLiteral("DocTypeID"), QStringLiteral("StatusCode"),
                       QStringLiteral("ProviderID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID")});
    TDocumentOptions o;
    o.Start = ParamDay(call, QStringLiteral("StartDate"));
    o.End = ParamDay(call, QStringLiteral("EndDate"));
    // Any value but 2 falls back to 1, the document's own date, so the query has just two date
    // columns to choose between.
    o.DateType = ParamID(call, QStringLiteral("DateType")) == 2 ? 2 : 1;
    o.Kind = ParamID(call, QStringLiteral("DocumentKind"));
    o.Type = ParamID(call, QStringLiteral("DocTypeID"));
    // A call without StatusCode keeps the default "-1". Reading it unconditionally would replace
    // that default, and written documents would then be compared with whatever came back.
    if (call.HasParam(QStringLiteral("StatusCode")))
        o.Status = VarToStr(call.Param(QStringLiteral("StatusCode")));
    o.Provider = ParamID(call, QStringLiteral("ProviderID"));
    // Taken from the session's user and not from the ProviderID parameter, so the restriction
    // holds whatever provider the caller asks for. Both conditions apply when both are set.
    o.OwnProvider = OwnReportProvider(server, call.Session.UserID);
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    return o;
}

// The kinds asked for, each with its own type or status filter.
QString DocumentKindWhere(const TDocumentOptions &o, QVariantList &ABinds)
{
    // The three conditions exclude one another: a nonzero DOCUMENTNAME_ID makes a document written
    // whatever BY_CLIENT says, and BY_CLIENT only divides the rest. COALESCE puts rows with nulls
    // into a kind as well; without it a null BY_CLIENT would match neither uploaded nor scanned.
    const QString written = QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0) <> 0");
    const QString uploaded = QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0) = 0 AND COALESCE(D.BY_CLIENT, 'N') = 'Y'");
    const QString scanned = QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0) = 0 AND COALESCE(D.BY_CLIENT, 'N') <> 'Y'");
    // Stays empty for other values, such as -1, which leaves the type unfiltered. The type is
    // written into the text as a number, so it adds no ? and needs no bind.
    QString type;
    if (o.Type == -2)
        type = QStringLiteral(" AND D.DOCTYPE_ID IS NULL");
    else if (o.Type > 0)
        type = QStringLiteral(" AND D.DOCTYPE_ID = %1").arg(o.Type);
    // Kind is a set of bits: 1 written, 2 scanned, 4 uploaded. Kind 3 with type 3604 and status
    // "C" gives "(written AND status = ?) OR (scanned AND D.DOCTYPE_ID = 3604)" with "C" as the
    // one bind. The type filter is left off written documents and the status filter off stored
    // files.
    QStringList kinds;
    if (o.Kind & 1) {
        // A document without either status counts as 'X' here, the same fallback DocumentsOnFile
        // uses when it shows the status. Change both together, or the filter and the displayed
        // text will disagree.
        if (o.Status != QLatin1String("-1")) {
            kinds << QStringLiteral("(%1 AND COALESCE(D.STATUS_PRIMARY, D.STATUS, 'X') = ?)").arg(written);
            // Bound right where its ? is added. The caller has already bound the period and binds
            // the providers afterwards, so this value has to land between them.
            ABinds << o.Status;
        } else {
            kinds << QStringLiteral("(%1)").arg(written);
        }
    }
    if (o.Kind & 2)
        kinds << QStringLiteral("(%1%2)").arg(scanned, type);
    if (o.Kind & 4)
        kinds << QStringLiteral("(%1%2)").arg(uploaded, type);
    // With no kind asked for, the condition is the constant 0, which is false in SQLite. The query
    // stays valid and gives no rows; an empty string would leave "()" in the WHERE clause.
    return kinds.isEmpty() ? QStringLiteral("0") : kinds.join(QStringLiteral(" OR "));
}

// "DocumentsOnFile" (StartDate, EndDate, DateType, DocumentKind, DocTypeID,
// StatusCode, ProviderID, LocationID, ActionID, UserID): the clients'
// documents by client name and date.
TSOAReply DocumentsOnFile(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    // The default options still produce a complete query, so a definitions call goes through the
    // same SELECT and gets the same columns.
    const TDocumentOptions o = call.DefinitionsOnly() ? TDocumentOptions() : ReadDocumentOptions(server, call);
    server.Run([&](QSqlDatabase &db) {
        // CREATE_DATE can carry a time, as the demo's " 10:00:00" shows, so only its first ten
        // characters are compared. With the time left on, a document created at 10:00 on the last
        // day would sort after the bare end date and drop out of the period.
        const QString day = o.DateType == 2 ? QStringLiteral("substr(D.CREATE_DATE, 1, 10)") : QStringLiteral("D.DOC_DATE");
        // The period's two values come first because its BETWEEN is the first condition with
        // placeholders. The order after that is status, chosen provider, own provider.
        QVariantList binds{o.Start, o.End};
        QStringList where{QStringLiteral("COALESCE(D.DELETED, 'N') <> 'Y'"), day + QStringLiteral(" BETWEEN ? AND ?")};
        where << QStringLiteral("(%1)").arg(DocumentKindWhere(o, binds));
        // The provider asked for matches as author or as co-provider, which takes two placeholders
        // and so the same value twice.
        if (o.Provider > 0) {
            where << QStringLiteral("(D.PROVIDER_ID = ? OR D.CO_PROVIDERID = ?)");
            binds << o.Provider << o.Provider;
        }
        // A user who reports on himself sees only the documents he wrote or co-wrote.
        if (o.OwnProvider >= 0) {
            where << QStringLiteral("(COALESCE(D.PROVIDER_ID, 0) = ? OR COALESCE(D.CO_PROVIDERID, 0) = ?)");
            binds << o.OwnProvider << o.OwnProvider;
        }
        // The office is the incident's service office, then its billing office, then the client's
        // own. The last step matters for documents without an incident, whose LEFT JOIN gives
        // nulls. The condition gets the office list but no bind list, so it does not shift the
        // order of the binds.
        if (!o.Offices.isEmpty())
            where << KalmoraServerAreaHelpers::OfficeCondition(
                QStringLiteral("COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID, C.LOCATION_ID)"), o.Offices);
        // A written document shows its status where a stored file shows where it came from.
        const QString sql =
            QStringLiteral(
                "SELECT D.ID, %1, D.DOC_DATE, substr(D.CREATE_DATE, 1, 10), %2, D.CO_PROVIDERID, %3, D.DESCRIPTION, "
                "CASE WHEN COALESCE(D.DOCUMENTNAME_ID, 0) <> 0 THEN CASE COALESCE(D.STATUS_PRIMARY, D.STATUS, 'X') "
                "WHEN 'C' THEN 'Complete Signed' WHEN 'U' THEN 'Complete Unsigned' ELSE 'Incomplete' END ELSE "
                "D.LOCATION END, D.STATUS_SECONDARY, CL.FILE_NUMBER, COALESCE(ST.DESCRIPTION, CASE WHEN "
                "COALESCE(D.DOCUMENTNAME_ID, 0) <> 0 THEN 'Clinical Document' ELSE '' END) FROM DOCUMENT D JOIN "
                "CLIENT CL ON CL.ID = D.CONTACT_ID JOIN CONTACT C ON C.ID = D.CONTACT_ID LEFT JOIN CONTACT P ON P.ID "
                "= D.PROVIDER_ID LEFT JOIN CONTACT CP ON CP.ID = D.CO_PROVIDERID LEFT JOIN INCIDENT I ON I.ID = "
                "D.INCIDENT_ID LEFT JOIN STORAGE_TYPE ST ON ST.ID = D.DOCTYPE_ID WHERE %4 ORDER BY 2 COLLATE NOCASE, "
                "D.CONTACT_ID, %5, D.ID")
                .arg(NameSQL.arg(QStringLiteral("C")), NameSQL.arg(QStringLiteral("P")), NameSQL.arg(QStringLiteral("CP")),
                     where.join(QStringLiteral(" AND ")), day);
        // The inner join to CLIENT limits the report to contacts that have a client record.
        // Provider, co-provider, incident and storage type are LEFT JOINs, so a document lacking
        // one of them is still listed with that column empty.
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Physician and evaluation tracking

// The incidents' next physician visits (action type 1) and evaluations due
// (2), each a row of its own; both kinds with -1. DateFlag tells which of
// the period's ends were given (1 start, 2 end).
TSOAReply PhysicianAppointmentTracking(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    // A condition that is always true, so that the joined text is never empty and "WHERE ... AND"
    // stays valid when no filter is set.
    QStringList where{QStringLiteral("1 = 1")};
    QVariantList binds;
    int order = 1;
    // Both kinds by default. Each entry becomes one part of the UNION ALL below and its number is
    // also the KIND column, so an incident with both dates set gives two rows.
    QStringList kinds{QStringLiteral("1"), QStringLiteral("2")};
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("DateFlag"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                           QStringLiteral("IncludeDischargedClients"), QStringLiteral("OrderBy"),
                           QStringLiteral("ActionTypeID"), QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                           QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")});
        const int flag = ParamID(call, QStringLiteral("DateFlag"));
        // Both ends are read whatever the flag says; the flag picks those applied.
        OptionalParamDay(call, QStringLiteral("StartDate"));
        OptionalParamDay(call, QStringLiteral("EndDate"));
        // The flag is a set of bits: 1 applies the start, 2 the end, 3 both and 0 neither. DUE is
        // the date of the row's own kind, so the period tests the doctor visit in one row and the
        // evaluation in the other.
        if (flag & 1) {
            where << QStringLiteral("R.DUE >= ?");
            binds << ParamDay(call, QStringLiteral("StartDate"));
        }
        if (flag & 2) {
            where << QStringLiteral("R.DUE <= ?");
            binds << ParamDay(call, QStringLiteral("EndDate"));
        }
        // Unless they are asked for, an incident with any discharge date is left out, even one
        // still to come. Compliance differs: it keeps an incident until the discharge date is
        // reached.
        if (!ParamYes(call, QStringLiteral("IncludeDischargedClients")))
            where << QStringLiteral("R.DISCHARGE_DATE IS NULL");
        const std::pair<const char *, int> filters[] = {{"R.PROVIDER_ID", ParamID(call, QStringLiteral("ProviderID"))},
                                                        {"R.DIVISION_ID", ParamID(call, QStringLiteral("DivisionID"))}};
        // An ID of 0 or less means no filter. The conditions name columns of the outer R and not
        // of the parts inside it, so each ? occurs once even when R is a union of two SELECTs;
        // inside the parts every value would have to be bound twice.
        for (const auto &[column, id] : filters)
            if (id > 0) {
                where << QStringLiteral("%1 = ?").arg(QLatin1String(column));
                binds << id;
            }
        // The condition is made without access to the bind list, so it can stand between
        // conditions with placeholders without moving them.
        if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"), QStringLiteral("R.LOCATION_ID"));
            !offices.isEmpty())
            where << offices;
        if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0) {
            where << QStringLiteral("COALESCE(R.PROVIDER_ID, 0) = ?");
            binds << own;
        }
        // Only 0 changes the order: it sorts by column 11, the provider's name, and then by
        // client. Any other value sorts by column 1, the client's name. A column added before the
        // eleventh in the SELECT means changing that number too.
        order = ParamID(call, QStringLiteral("OrderBy")) == 0 ? 0 : 1;
        const int type = ParamID(call, QStringLiteral("ActionTypeID"));
        // Any other type, -1 included, leaves both kinds in place.
        if (type == 1 || type == 2)
            kinds = {QString::number(type)};
    }
    // Each part takes the incidents that have its date and calls that date DUE, which lets one set
    // of outer conditions serve both kinds. For kind 1, %2 becomes I.NEXT_DOCTOR_VISIT both in the
    // column and in the IS NOT NULL test.
    QStringList parts;
    for (const QString &kind : kinds)
        parts << QStringLiteral("SELECT I.ID AS INCIDENT_ID, I.CLIENT_ID, I.DESCRIPTION, I.DISCHARGE_DATE, "
                                "I.NEXT_DOCTOR_VISIT, I.NEXT_EVALUATION_DUEDATE, I.INCIDENT_DOCTORID, I.PRIMARY_PROVIDERID "
                                "AS PROVIDER_ID, I.DIVISION_ID, COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID) AS "
                                "LOCATION_ID, %1 AS KIND, %2 AS DUE FROM INCIDENT I WHERE %2 IS NOT NULL AND "
                                "COALESCE(I.DELETED, 'N') <> 'Y'")
                     .arg(kind, kind == QLatin1String("1") ? QStringLiteral("I.NEXT_DOCTOR_VISIT")
                                                           : QStringLiteral("I.NEXT_EVALUATION_DUEDATE"));
    server.Run([&](QSqlDatabase &db) {
        // The pieces go in through one arg call with several strings, which fills the markers in a
        // single pass; a percent sign within an inserted piece is not taken for a marker. The
        // numbers in ORDER BY are positions of selected columns. The join to the client's contact
        // is an inner one, so a deleted or absent contact removes the row, while a missing doctor,
        // provider, division or office only leaves blanks.
        const QString sql =
            QStringLiteral("SELECT %1, R.INCIDENT_ID, R.DESCRIPTION, R.DISCHARGE_DATE, R.NEXT_DOCTOR_VISIT, "
                           "R.NEXT_EVALUATION_DUEDATE, %2, D.WORK_PHONE, D.FAX, DV.DESCRIPTION, %3, L.CODE, R.KIND FROM "
                           "(%4) R JOIN CONTACT C ON C.ID = R.CLIENT_ID LEFT JOIN CONTACT D ON D.ID = R.INCIDENT_DOCTORID "
                           "LEFT JOIN CONTACT P ON P.ID = R.PROVIDER_ID LEFT JOIN DIVISION DV ON DV.ID = R.DIVISION_ID "
                           "LEFT JOIN LOCATIONS L ON L.ID = R.LOCATION_ID WHERE %5 AND COALESCE(C.DELETED, 'N') <> 'Y' "
                           "ORDER BY %6 COLLATE NOCASE, 1 COLLATE NOCASE, R.INCIDENT_ID, R.KIND")
                .arg(NameSQL.arg(QStringLiteral("C")), NameSQL.arg(QStringLiteral("D")), NameSQL.arg(QStringLiteral("P")),
                     parts.join(QStringLiteral(" UNION ALL ")), where.join(QStringLiteral(" AND ")),
                     order == 1 ? QStringLiteral("1") : QStringLiteral("11"));
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Compliance

// "Compliance" (EffectiveDate, OnlyShowDeficientClients, ProviderID,
// DivisionID, ZoneID, LocationID, ActionID, UserID): the open incidents with
// visits allowed, by client name.
TSOAReply Compliance(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    QVariantList binds;
    QStringList where{QStringLiteral("1 = 1")};
    // Today serves only a definitions call, which has no effective date but still needs a valid
    // date in the query text. Otherwise it is replaced below.
    QString day = QDate::currentDate().toString(Qt::ISODate);
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("EffectiveDate"), QStringLiteral("OnlyShowDeficientClients"),
                           QStringLiteral("ProviderID"), QStringLiteral("DivisionID"), QStringLiteral("ZoneID"),
                           QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")});
        day = ParamDay(call, QStringLiteral("EffectiveDate"));
        const std::pair<const char *, int> filters[] = {{"R.PRIMARY_PROVIDERID", ParamID(call, QStringLiteral("ProviderID"))},
                                                        {"R.DIVISION_ID", ParamID(call, QStringLiteral("DivisionID"))},
                                                        {"R.ZONE_ID", ParamID(call, QStringLiteral("ZoneID"))}};
        // The filters and their binds are the only placeholders in this query; the effective date
        // is written into the text, so it takes no place among them.
        for (const auto &[column, id] : filters)
            if (id > 0) {
                where << QStringLiteral("%1 = ?").arg(QLatin1String(column));
                binds << id;
            }
        if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"), QStringLiteral("R.LOCATION_ID"));
            !offices.isEmpty())
            where << offices;
        // A user who reports on himself sees only the incidents he manages.
        if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0) {
            where << QStringLiteral("COALESCE(R.PRIMARY_PROVIDERID, 0) = ?");
            binds << own;
        }
        // Tests the counts that the inner query has worked out. With 12 visits allowed and 3 in 7
        // days, an incident with 5 visits, 2 of them in the window, is within its total but
        // deficient because 2 < 3. An incident without a window, PERIOD_ALLOWED 0, can be
        // deficient only by going over its total.
        if (ParamYes(call, QStringLiteral("OnlyShowDeficientClients")))
            where << QStringLiteral("(R.USED > R.ALLOWED OR (R.PERIOD_ALLOWED > 0 AND R.PERIOD_USED < R.PERIOD_ALLOWED))");
    }
    // Counts days, not entries: a service and a treatment note on the same day, or two services,
    // make one visit. A service in a batch counts once the batch is committed, and one without a
    // batch counts at once. The %1 at the end takes a further limit on the day, so the total and
    // the window use the same definition of a visit.
    const QString visits = QStringLiteral(
        "(SELECT COUNT(DISTINCT V.DAY) FROM (SELECT date(T.SERVICE_DATE) AS DAY FROM SERVICE_TRANSACTION T WHERE "
        "T.INCIDENT_ID = I.ID AND (T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL) UNION SELECT date(N.SERVICE_DATE) FROM "
        "PROGRESS_NOTE N WHERE N.INCIDENT_ID = I.ID AND COALESCE(N.DELETED, 'N') <> 'Y') V WHERE V.DAY <= :day%1)");
    // Gives each open incident its allowance and both counts. The window's lower bound is
    // exclusive: for the 10th and 7 days it is later than the 3rd, so the 4th to the 10th, seven
    // days. An incident without a contact date counts as begun, and one discharged on the
    // effective day is already closed. The :day marks become a quoted date at the end, after
    // visits has been inserted, because that text contains them too.
    const QString rows =
        QStringLiteral("SELECT I.ID, I.CLIENT_ID, I.DESCRIPTION, I.PRIMARY_PROVIDERID, I.DIVISION_ID, C.ZONE_ID, "
                       "COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID) AS LOCATION_ID, %1 AS NAME, "
                       "I.FREQ_TOTAL_VISITS_ALLOWED AS ALLOWED, COALESCE(I.FREQ_VISITS_ALLOWED, 0) AS PERIOD_ALLOWED, "
                       "COALESCE(I.FREQ_INTHISMANYDAYS, 0) AS PERIOD_DAYS, %2 AS USED, %3 AS PERIOD_USED FROM INCIDENT I "
                       "JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE COALESCE(I.FREQ_TOTAL_VISITS_ALLOWED, 0) > 0 AND "
                       "COALESCE(I.DELETED, 'N') <> 'Y' AND COALESCE(C.DELETED, 'N') <> 'Y' AND COALESCE(I.CONTACT_DATE, "
                       ":day) <= :day AND (I.DISCHARGE_DATE IS NULL OR I.DISCHARGE_DATE > :day)")
            .arg(NameSQL.arg(QStringLiteral("C")), visits.arg(QString()),
                 visits.arg(QStringLiteral(" AND V.DAY > date(:day, '-' || COALESCE(I.FREQ_INTHISMANYDAYS, 0) || ' days')")))
            .replace(QStringLiteral(":day"), QStringLiteral("'%1'").arg(day));
    server.Run([&](QSqlDatabase &db) {
        // Selecting from the rows as R lets the conditions and the columns name the counts instead
        // of repeating the subqueries. The last column is what is left of the total: 12 allowed
        // and 5 used show 7, and a negative number means the total was exceeded.
        const QString sql =
            QStringLiteral("SELECT R.CLIENT_ID, R.NAME, R.ID, R.DESCRIPTION, %1, DV.DESCRIPTION, R.ALLOWED, R.USED, "
                           "CASE WHEN R.PERIOD_ALLOWED > 0 THEN R.PERIOD_ALLOWED || ' in ' || R.PERIOD_DAYS || ' days' "
                           "ELSE '' END, CASE WHEN R.PERIOD_ALLOWED > 0 THEN R.PERIOD_USED || ' in ' || R.PERIOD_DAYS || "
                           "' days' ELSE '' END, R.ALLOWED - R.USED FROM (%2) R LEFT JOIN CONTACT P ON P.ID = "
                           "R.PRIMARY_PROVIDERID LEFT JOIN DIVISION DV ON DV.ID = R.DIVISION_ID WHERE %3 ORDER BY 2 "
                           "COLLATE NOCASE, R.CLIENT_ID, R.ID")
                .arg(NameSQL.arg(QStringLiteral("P")), rows, where.join(QStringLiteral(" AND ")));
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Listings of set-up tables

// "DiagnosticCodes" (CountryID, CodeType "99" all, "09", "10"): the codes of
// a country (0 or below: every country), by code.
TSOAReply DiagnosticCodes(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    QString where = QStringLiteral("COALESCE(D.DELETED, 'N') <> 'Y'");
    // Filled in the order the conditions are added, country before code type. With country 2 and
    // type "10" the binds are 2 and "10"; with "99" only the 2 remains.
    QVariantList binds;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("CountryID"), QStringLiteral("CodeType")});
        const int country = ParamID(call, QStringLiteral("CountryID"));
        const QString type = VarToStr(call.Param(QStringLiteral("CodeType")));
        if (country > 0) {
            where += QStringLiteral(" AND D.COUNTRY_ID = ?");
            binds << country;
        }
        // An empty code type is treated like "99", so a call that leaves it blank gets codes of
        // every type and not just those stored with an empty one.
        if (type != QLatin1String("99") && !type.isEmpty()) {
            where += QStringLiteral(" AND D.CODE_TYPE = ?");
            binds << type;
        }
    }
    // Sorted by code and then by ID, so equal codes, which can occur when several countries are
    // listed together, keep a fixed order.
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT D.CODE, D.DESCRIPTION FROM DIAGNOSIS D WHERE %1 ORDER BY D.CODE, D.ID").arg(where),
            binds, CatalogueFunctionFields(Report, call.Request.Func), call.DefinitionsOnly());
    });
    return reply;
}

// "GoalListing": every goal, by code.
TSOAReply GoalListing(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {});
    }
    // The WHERE text is fixed and there is nothing to bind; the parameters make no difference to
    // the rows, and only deleted goals are left out.
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT G.CODE, G.DESCRIPTION FROM GOAL G WHERE COALESCE(G.DELETED, 'N') <> 'Y' ORDER BY "
                               "G.CODE COLLATE NOCASE, G.ID"),
            {}, CatalogueFunctionFields(Report, call.Request.Func), call.DefinitionsOnly());
    });
    return reply;
}

// "PayorListing" (ShowAdjuster "Y"/"N", ZoneID, -1 every zone): the payors by
// name, each with its adjusters when asked for (a row per adjuster).
TSOAReply PayorListing(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    // The contact type alone makes a payor here. The PAYOR table is joined with LEFT JOIN further
    // down, so a payor contact without a row there is listed with its invoice style and billing
    // kind empty.
    QString where = QStringLiteral("C.CONTACT_TYPE = 'PA' AND COALESCE(C.DELETED, 'N') <> 'Y'");
    QVariantList binds;
    bool adjusters = false;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("ShowAdjuster"), QStringLiteral("ZoneID")});
        adjusters = ParamYes(call, QStringLiteral("ShowAdjuster"));
        const int zone = ParamID(call, QStringLiteral("ZoneID"));
        if (zone > 0) {
            where += QStringLiteral(" AND C.ZONE_ID = ?");
            binds << zone;
        }
    }
    // The SELECT names the alias A in either case, so the join must be there even when adjusters
    // are not wanted. ON 0 matches nothing, which gives one row per payor with the adjuster
    // columns blank and the last column 'N'. The deleted test belongs in the ON: in the WHERE
    // clause it could not be told from a filter on the payors.
    const QString adjuster = adjusters ? QStringLiteral("LEFT JOIN PAYOR_ADJUSTER PJ ON PJ.PAYOR_ID = C.ID LEFT "
                                                        "JOIN CONTACT A ON A.ID = PJ.ID AND COALESCE(A.DELETED, 'N') "
                                                        "<> 'Y'")
                                       : QStringLiteral("LEFT JOIN CONTACT A ON 0");
    server.Run([&](QSqlDatabase &db) {
        // The bare NULLs keep a place for columns that have no value here. The expressions carry
        // no aliases, so keep their number and order in step with the function's field list in the
        // catalogue.
        const QString sql =
            QStringLiteral(
                "SELECT C.ID, COALESCE(NULLIF(C.DISPLAY_NAME, ''), C.COMPANY_NAME), C.STREET, C.CITY, C.REGION_ID, "
                "(SELECT R.DESCRIPTION FROM REGIONS R WHERE R.ID = C.REGION_ID), NULL, C.POSTAL_CODE, C.WORK_PHONE, "
                "C.FAX, C.WORK_EMAIL, P.PRIMARY_INVOICESTYLEID, C.COUNTRY_ID, (SELECT B.DESCRIPTION FROM "
                "PAYOR_BILLINGKIND B WHERE B.ID = P.BILLINGKIND_ID), NULL, NULL, %1, A.WORK_PHONE, A.OTHER_PHONE, A.FAX, A.WORK_EMAIL, CASE WHEN A.ID IS NULL THEN 'N' ELSE 'Y' END "
                "FROM CONTACT C LEFT JOIN PAYOR P ON P.ID = C.ID %2 WHERE %3 ORDER BY 2 COLLATE NOCASE, C.ID")
                .arg(NameSQL.arg(QStringLiteral("A")), adjuster, where);
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Contact listings

// Other contacts and physicians (CategoryID, ZoneID; -1 all): by name, with
// company, address, phones, e-mails, category and, for physicians, licence.
struct TCategoryListing
{
    // These strings go into the SQL text as they are, without binding, so they must remain
    // literals of the program. Table is joined under the alias T and needs ID, CATEGORY_ID and
    // DELETED. License is an expression such as "T.LICENSE", or "NULL" where the table has no
    // licence, which keeps the number of columns the same.
    const char *ContactType, *Table, *License;
    int Action;
};

// Runs one query for both kinds of contact, with the differences supplied by AListing. Filters are
// added as in the other listings: the category is tested on the kind's own table T, the zone on
// the contact C, and an ID of 0 or less sets no filter.
TSOAReply CategoryListing(TKalmoraServer &server, TCall &call, const TCategoryListing &AListing)
{
    TSOAReply reply;
    QString where = QStringLiteral("C.CONTACT_TYPE = '%1' AND COALESCE(C.DELETED, 'N') <> 'Y' AND COALESCE(T.DELETED, "
                                   "'N') <> 'Y'")
                        .arg(QLatin1String(AListing.ContactType));
    QVariantList binds;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("CategoryID"), QStringLiteral("ZoneID")});
        const int category = ParamID(call, QStringLiteral("CategoryID"));
        const int zone = ParamID(call, QStringLiteral("ZoneID"));
        if (category > 0) {
            where += QStringLiteral(" AND T.CATEGORY_ID = ?");
            binds << category;
        }
        if (zone > 0) {
            where += QStringLiteral(" AND C.ZONE_ID = ?");
            binds << zone;
        }
    }
    server.Run([&](QSqlDatabase &db) {
        // The join to T is an inner one, so a contact of the right type is listed only if it also
        // has a row in its kind's table. The NO_FURTHER_CONTACT mark is read just for type "XX";
        // for the others NULL takes its place in the column order.
        const QString sql =
            QStringLiteral("SELECT %1, C.LAST_NAME, C.FIRST_NAME, C.CREDENTIALS, C.SALUTATION, C.COMPANY_NAME, %2, "
                           "C.STREET, C.CITY, C.REGION_ID, (SELECT R.DESCRIPTION FROM REGIONS R WHERE R.ID = C.REGION_ID), "
                           "C.COUNTRY_ID, NULL, C.POSTAL_CODE, C.WORK_PHONE, C.FAX, C.HOME_EMAIL, C.WORK_EMAIL, "
                           "C.JOB_TITLE, %3, (SELECT G.DESCRIPTION FROM CONTACT_CATEGORY G WHERE G.ID = T.CATEGORY_ID) "
                           "FROM CONTACT C JOIN %4 T ON T.ID = C.ID WHERE %5 ORDER BY 1 COLLATE NOCASE, C.ID")
                .arg(NameSQL.arg(QStringLiteral("C")), QLatin1String(AListing.License),
                     QLatin1String(AListing.ContactType) == QLatin1String("XX") ? QStringLiteral("T.NO_FURTHER_CONTACT")
                                                                                : QStringLiteral("NULL"),
                     QLatin1String(AListing.Table), where);
        // The field list is looked up by the name in the request, not by the handler.
        // PhysicianListing and PhysicianListingExp therefore share this query while each uses the
        // list under its own name.
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// The type "XX" is also what makes CategoryListing select T.NO_FURTHER_CONTACT, so changing it
// here would lose that column's values as well as change the contacts listed.
TSOAReply OtherContactlisting(TKalmoraServer &server, TCall &call)
{
    return CategoryListing(server, call, {"XX", "OTHER", "NULL", KalmoraScreens::OtherContactlistingReport});
}

// The printed and the exported physician listings answer the same rows.
TSOAReply PhysicianListing(TKalmoraServer &server, TCall &call)
{
    return CategoryListing(server, call, {"DR", "DOCTOR", "T.LICENSE", KalmoraScreens::PhysicianListingReport});
}

// "ProviderListing" (ShowCompensationInfo "Y"/"N", ZoneID; -1 all): the
// providers by name; with compensation, a row per fee they are paid for
// (rate kind H hourly, V visit, Q quantity, F fixed, P percentage, U unit).
TSOAReply ProviderListing(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    // P comes from a LEFT JOIN, and COALESCE turns its missing DELETED into 'N', so a provider
    // contact without a PROVIDER row stays in the list.
    QString where = QStringLiteral("C.CONTACT_TYPE = 'PR' AND COALESCE(C.DELETED, 'N') <> 'Y' AND COALESCE(P.DELETED, 'N') <> "
                                   "'Y'");
    QVariantList binds;
    bool compensation = false;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("ShowCompensationInfo"), QStringLiteral("ZoneID")});
        compensation = ParamYes(call, QStringLiteral("ShowCompensationInfo"));
        const int zone = ParamID(call, QStringLiteral("ZoneID"));
        if (zone > 0) {
            where += QStringLiteral(" AND C.ZONE_ID = ?");
            binds << zone;
        }
    }
    // Both forms define CP, F and L, which the SELECT names in either case; ON 0 leaves them null
    // and gives one row per provider. The test for a rate other than 0 stands in the ON clause, so
    // a provider without any such rate still has one row. In the WHERE clause it would remove him.
    const QString join = compensation
                             ? QStringLiteral("LEFT JOIN COMPENSATION CP ON CP.PROVIDER_ID = C.ID AND COALESCE(CP.RATE, 0) "
                                              "<> 0 LEFT JOIN FEE F ON F.ID = CP.FEE_ID LEFT JOIN LEDGERACCOUNT L ON L.ID "
                                              "= CP.LEDGERACCOUNT_ID")
                             : QStringLiteral("LEFT JOIN COMPENSATION CP ON 0 LEFT JOIN FEE F ON 0 LEFT JOIN "
                                              "LEDGERACCOUNT L ON 0");
    server.Run([&](QSqlDatabase &db) {
        // The rate kind is the first flag found 'Y' in the order of the CASE: a row with both
        // BY_HOURLY and BY_VISIT set shows 'H'. With none set the kind is null. Sorting by name,
        // ID and then fee code keeps a provider's fee rows together, even when two providers share
        // a name.
        const QString sql =
            QStringLiteral(
                "SELECT C.ID, %1, C.LAST_NAME, C.FIRST_NAME, P.BIRTH_DATE, C.CREDENTIALS, C.JOB_TITLE, P.LICENSE, "
                "C.HOME_PHONE, C.WORK_PHONE, C.OTHER_PHONE, C.STREET, C.CITY, (SELECT R.DESCRIPTION FROM REGIONS R "
                "WHERE R.ID = C.REGION_ID), C.POSTAL_CODE, C.COUNTRY_ID, F.CODE, F.DESCRIPTION, CASE WHEN CP.BY_HOURLY "
                "= 'Y' THEN 'H' WHEN CP.BY_VISIT = 'Y' THEN 'V' WHEN CP.BY_QUANTITY = 'Y' THEN 'Q' WHEN "
                "CP.BY_FIXEDRATE = 'Y' THEN 'F' WHEN CP.BY_PERCENTAGE = 'Y' THEN 'P' WHEN CP.BY_UNIT = 'Y' THEN 'U' "
                "END, CP.RATE, L.DESCRIPTION, C.HOME_EMAIL, C.WORK_EMAIL, P.EMPLOYEE_NO, P.CAN_NOT_BILL FROM CONTACT "
                "C LEFT JOIN PROVIDER P ON P.ID = C.ID %2 WHERE %3 ORDER BY 2 COLLATE NOCASE, C.ID, F.CODE")
                .arg(NameSQL.arg(QStringLiteral("C")), join, where);
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// Names the two DOCUMENT columns the documents report depends on: BY_CLIENT separates uploaded
// from scanned files, and CO_PROVIDERID is read by the provider filters and the co-provider's
// name. Without them the query of DocumentsOnFile would fail.
void CreateSchema(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("DOCUMENT"), {{"BY_CLIENT", "VARCHAR(1)"}, {"CO_PROVIDERID", "INTEGER"}});
    });
}

// Ties each function name to its handler and access right. The three reports with a LocationID
// parameter call ReportRight with the screen alone; the listings, which take no office, also pass
// nullptr. Use the form that fits the parameters when adding a report.
void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {{Report, "DocumentsOnFile", DocumentsOnFile, ReportRight({KalmoraScreens::DocumentsOnFileReport})},
                              {Report, "PhysicianAppointmentTracking", PhysicianAppointmentTracking,
                               ReportRight({KalmoraScreens::PhysicianAppointmentTrackingReport})},
                              {Report, "Compliance", Compliance, ReportRight({KalmoraScreens::ComplianceReport})},
                              {Report, "DiagnosticCodes", DiagnosticCodes, ReportRight({KalmoraScreens::DiagnosticCodesReport}, nullptr)},
                              {Report, "GoalListing", GoalListing, ReportRight({KalmoraScreens::GoalListingReport}, nullptr)},
                              {Report, "PayorListing", PayorListing,
                               ReportRight({KalmoraScreens::PayorListingReport}, nullptr)},
                              {Report, "OtherContactlisting", OtherContactlisting,
                               ReportRight({KalmoraScreens::OtherContactlistingReport}, nullptr)},
                              {Report, "PhysicianListing", PhysicianListing,
                               ReportRight({KalmoraScreens::PhysicianListingReport}, nullptr)},
                              {Report, "PhysicianListingExp", PhysicianListing,
                               ReportRight({KalmoraScreens::PhysicianListingReport}, nullptr)},
                              {Report, "ProviderListing", ProviderListing, ReportRight({KalmoraScreens::ProviderListingReport}, nullptr)}});
}

// ---------------------------------------------------------------------------
// Demo: Owen Pryce's knee (client 3600, incident 3601) and his paperwork

void LoadDemo(TKalmoraServer &server)
{
    // Contact 3600 stands for the whole set: if it exists, nothing is inserted, so a second run
    // neither repeats the rows nor collides with their fixed IDs.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 3600")).toInt() > 0)
        return;
    // Read once, so all the rows are placed around the same day. They move with the day of
    // loading, which keeps the appointment and the follow-up in the future and the visits within
    // the compliance window.
    const QDate today = QDate::currentDate();
    const auto day = [&today](int ADays) { return today.addDays(ADays).toString(Qt::ISODate); };
    server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, STREET, CITY, "
                               "COUNTRY_ID, POSTAL_CODE, HOME_PHONE, LOCATION_ID, DELETED) VALUES (3600, 'PT', 'Pryce', "
                               "'Owen', 'Pryce, Owen', '18 Quarry Lane', 'Springfield', 2, '62704', '2175553600', 1, 'N')"));
    // DocumentsOnFile joins CLIENT, so without this row the two demo documents would not be
    // listed.
    server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (3600, "
                               "'3600', '1980-03-09', 'M', 1)"));
    server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, WORK_PHONE, "
                               "FAX, CREDENTIALS, COUNTRY_ID, CITY, DELETED) VALUES (3605, 'DR', 'Sato', 'Ken', 'Sato, "
                               "Ken', '2175553605', '2175553606', 'MD', 2, 'Springfield', 'N')"));
    // The physician listing joins DOCTOR to CONTACT, so the contact alone would not appear there.
    // OR IGNORE leaves a row already stored under this ID as it is.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOCTOR (ID) VALUES (3605)"));
    // Martin Brooks manages his knee; his physician sees him again in ten
    // days; twelve visits are allowed.
    server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, "
                               "DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID, INCIDENT_DOCTORID, NEXT_DOCTOR_VISIT, "
                               "NEXT_EVALUATION_DUEDATE, FREQ_TOTAL_VISITS_ALLOWED, FREQ_VISITS_ALLOWED, "
                               "FREQ_INTHISMANYDAYS) VALUES (3601, 3600, 'Left knee meniscus tear', ?, 222, 1, 1, 1, "
                               "3605, ?, ?, 12, 3, 7)"),
                {day(-30), day(10), day(25)});
    // Five of his twelve visits used in the last two weeks, two of them in
    // the last week, each documented by a signed note.
    for (const auto &[id, daysAgo] : {std::pair{3610, 13}, {3611, 11}, {3612, 9}, {3613, 6}, {3614, 2}})
        server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                                   "NOTE_STATUS, TIME_IN, TIME_OUT, TREATMENT_DURATION, SUBJECTIVE_TEXT, SIGN_TIMESTAMP, "
                                   "DELETED) VALUES (?, 3601, ?, 221, 'C', 'C', 540, 585, 45, 'Knee stiff in the "
                                   "morning.', ?, 'N')"),
                    {id, day(-daysAgo), day(-daysAgo) + QStringLiteral(" 10:00:00")});
    // Raises the sequence to the highest note ID inserted above, 3614, and leaves it alone if it
    // is already further on, so that it does not stand below the demo's own IDs.
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 3614 WHERE NAME = 'SEQ_PROGRESSNOTE' AND VALUE < 3614"));
    // A call back due in three days, and one done.
    const int user = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM KALMORA_USERS")).toInt();
    // One statement adds both entries, so the eight binds are two groups of four: contact day,
    // follow-up day, user, responsible user. The first is still open with its follow-up three days
    // ahead; the second is completed.
    server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (ID, CONTACT_ID, CONTACT_DATE, FOLLOWUP_DATE, COMMENTCATEGORY_ID, "
                               "COMMENT, USER_ID, COMPLETED, RESPONSIBLE_PARTY) VALUES (3606, 3600, ?, ?, (SELECT MIN(ID) "
                               "FROM COMMENT_CATEGORY), 'Call about the MRI results.', ?, 'N', ?), (3607, 3600, ?, ?, "
                               "(SELECT MIN(ID) FROM COMMENT_CATEGORY), 'Sent the referral to Dr. Sato.', ?, 'Y', ?)"),
                {day(-4), day(3), user, user, day(-10), day(-8), user, user});
    // The scanned document below has this type, and the report shows its description, 'Imaging',
    // in the type column.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO STORAGE_TYPE (ID, DESCRIPTION) VALUES (3604, 'Imaging')"));
    // A nonzero DOCUMENTNAME_ID, here -1, makes this a written document. The report shows its
    // status 'C' as 'Complete Signed' and, as it has no storage type, 'Clinical Document' as its
    // type.
    server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                               "CREATE_DATE, STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, USER_ID, "
                               "SIGN_STAMP, DELETED) VALUES (3602, 3600, 3601, 221, 'Initial Evaluation', ?, ?, 'C', "
                               "'C', -1, 'N', 'N', 1, ?, 'N')"),
                {day(-5), day(-5) + QStringLiteral(" 10:00:00"), day(-5) + QStringLiteral(" 16:30:00")});
    // Without DOCUMENTNAME_ID and BY_CLIENT this counts as scanned, so the report shows the stored
    // LOCATION where the written document shows its status.
    server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                               "CREATE_DATE, FILE_TYPE, DOCTYPE_ID, LOCATION, COMPRESSED, USER_ID, DELETED) VALUES (3603, "
                               "3600, 3601, 221, 'MRI report, left knee', ?, ?, 'PDF', 3604, "
                               "'/scans/pryce-mri-left-knee.pdf', 'N', 1, 'N')"),
                {day(-3), day(-3) + QStringLiteral(" 09:15:00")});
    // Creates the sequence if it does not exist yet; the update after it then raises an existing
    // one that is below 3603. Together they cover a missing, a lower and a higher value without
    // ever lowering it.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_DOCUMENT', 3603)"));
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 3603 WHERE NAME = 'SEQ_DOCUMENT' AND VALUE < 3603"));
}

// Constructing this object at program start hands over the area's name with its schema,
// registration and demo functions, which are reached through this entry and not called directly.
const TKalmoraServerAreaRegistrar Registrar({"ListingReports", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerListingReportsArea
