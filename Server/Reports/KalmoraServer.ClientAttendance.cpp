// The client attendance report of the development server: clients whose
// last, initial or any visit falls in the report period, counted from
// services or from attended appointments, with the appointments booked in a
// future period (optionally only clients with a given number of them), by
// managing provider and division of the client's newest incident and by the
// client's office. With the billing rules' notes, each row tells what is
// owed on the incident and by the client, and the funding limits of the
// incident's billing rules with what they have used. The export adds the
// client's appointment counts per status in the report period.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Reports/KalmoraServer.ReportMoney.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerClientAttendanceArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::ReportRows;
using KalmoraServerAreaHelpers::PersonNameSql;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

// The parameters both functions declare. ClientAttendance gets them too through MainParams, so a
// name added here is declared for the screen report and the export alike.
const QStringList ExportParams{QStringLiteral("StartDate"),      QStringLiteral("EndDate"),
                               QStringLiteral("DateType"),       QStringLiteral("ReportType"),
                               QStringLiteral("FutureStartDate"), QStringLiteral("FutureEndDate"),
                               QStringLiteral("IncludeDischargeClients"), QStringLiteral("FutureApptFrom"),
                               QStringLiteral("FutureApptTo"),   QStringLiteral("ProviderID"),
                               QStringLiteral("DivisionID"),     QStringLiteral("LocationID"),
                               QStringLiteral("ActionID"),       QStringLiteral("UserID")};
// Built from ExportParams, so it must stay below it: constants of one source file are initialised
// in the order they are defined.
const QStringList MainParams = ExportParams + QStringList{QStringLiteral("IncludeClientAddress"),
                                                          QStringLiteral("ShowClientNotes"),
                                                          QStringLiteral("ShowBillingRuleNotes"),
                                                          QStringLiteral("ShowEmails")};

// One call's choices, filled once by ReadOptions and then only read by the functions that build
// the SQL text.
struct TOptions
{
    // These days go into the SQL as quoted text and are compared with the yyyy-mm-dd text that
    // SQLite's date() returns, so they must have that form for text order to be date order.
    QString Start, End, FutureStart, FutureEnd;
    int DateType = 1;
    bool Scheduler = false, Discharged = false, Address = false, Notes = false, RuleNotes = false, Emails = false;
    // A value of -1 means no filter. Provider and Division filter only above 0, but From and To
    // already from 0, because no future appointments is a count one can ask for.
    int From = -1, To = -1, Provider = -1, Division = -1;
    QList<int> Offices; // every office when empty
};

TOptions ReadOptions(TKalmoraServer &server, const TCall &call)
{
    TOptions o;
    o.Start = ParamDay(call, QStringLiteral("StartDate"));
    o.End = ParamDay(call, QStringLiteral("EndDate"));
    o.FutureStart = ParamDay(call, QStringLiteral("FutureStartDate"));
    o.FutureEnd = ParamDay(call, QStringLiteral("FutureEndDate"));
    o.DateType = ParamID(call, QStringLiteral("DateType"));
    // Only 2 counts visits from appointments; with every other value they come from services.
    o.Scheduler = ParamID(call, QStringLiteral("ReportType")) == 2;
    o.Discharged = ParamYes(call, QStringLiteral("IncludeDischargeClients"));
    // The export declares none of the detail switches, so they stay off there.
    o.Address = ParamYes(call, QStringLiteral("IncludeClientAddress"));
    o.Notes = ParamYes(call, QStringLiteral("ShowClientNotes"));
    o.RuleNotes = ParamYes(call, QStringLiteral("ShowBillingRuleNotes"));
    o.Emails = ParamYes(call, QStringLiteral("ShowEmails"));
    o.From = ParamID(call, QStringLiteral("FutureApptFrom"));
    o.To = ParamID(call, QStringLiteral("FutureApptTo"));
    o.Provider = ParamID(call, QStringLiteral("ProviderID"));
    o.Division = ParamID(call, QStringLiteral("DivisionID"));
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    return o;
}

// The client's visit days: service days, or days of attended (arrived,
// completed or late) appointments.
QString VisitDays(const TOptions &o)
{
    // Both branches must return the columns CID and DAY, since the rest of the query reads them as
    // W without knowing the source. date() cuts off a time of day, so entries of one day carry the
    // same DAY. A day may still occur several times; ClientsWithVisits removes the repeats when it
    // counts. The incident is joined only to find the client of a service, so visits of all the
    // client's incidents count together.
    return o.Scheduler ? QStringLiteral("SELECT A.CLIENT_ID AS CID, date(A.APPOINTMENT_DATE) AS DAY FROM APPOINTMENT A "
                                        "WHERE A.STATUS IN (%1) AND COALESCE(A.DELETED, 'N') <> 'Y'")
                             .arg(KalmoraPaymentLedger::AttendedStatusList())
                       : QStringLiteral("SELECT SI.CLIENT_ID AS CID, date(S.SERVICE_DATE) AS DAY FROM "
                                        "SERVICE_TRANSACTION S JOIN INCIDENT SI ON SI.ID = S.INCIDENT_ID WHERE %1")
                             .arg(KalmoraPaymentLedger::PostedServiceCondition(QStringLiteral("S")));
}

// Per client: the newest incident, the first and last visit days, the number
// of visit days, and the appointments booked in the future period.
QString ClientsWithVisits(const TOptions &o)
{
    // The shared tail of two subqueries, one counting the booked appointments and one taking the
    // latest. It refers to CL.ID, so it works only inside the query below. Without a match the
    // count is 0 and the latest date is NULL.
    const QString booked = QStringLiteral("FROM APPOINTMENT A WHERE A.CLIENT_ID = CL.ID AND COALESCE(A.DELETED, 'N') <> "
                                          "'Y' AND A.STATUS IN ('P', 'A', 'C', 'L') AND A.APPOINTMENT_DATE BETWEEN '%1' "
                                          "AND '%2'")
                               .arg(o.FutureStart, o.FutureEnd);
    // W is not defined here but in the WITH clause that Select puts in front. FIRST_DAY, LAST_DAY
    // and VISITS run over all the client's visits, not just those of the report period, and VISITS
    // counts days: services on 3, 3 and 10 May give 2. The newest incident is the undeleted one
    // with the highest ID, or NULL if the client has none. LOC is the client's own office, not the
    // incident's.
    return QStringLiteral("SELECT CL.ID AS CID, CL.LOCATION_ID AS LOC, (SELECT I.ID FROM INCIDENT I WHERE I.CLIENT_ID = "
                          "CL.ID AND COALESCE(I.DELETED, 'N') <> 'Y' ORDER BY I.ID DESC LIMIT 1) AS INC, (SELECT MIN(W.DAY) FROM W WHERE W.CID = CL.ID) AS "
                          "FIRST_DAY, (SELECT MAX(W.DAY) FROM W WHERE W.CID = CL.ID) AS LAST_DAY, (SELECT "
                          "COUNT(DISTINCT W.DAY) FROM W WHERE W.CID = CL.ID) AS VISITS, (SELECT COUNT(*) %1) AS "
                          "FUTURE, (SELECT MAX(A.APPOINTMENT_DATE) %1) AS LATEST FROM CLIENT CL WHERE COALESCE(CL.DELETED, "
                          "'N') <> 'Y'")
        .arg(booked);
}

QString Where(const TOptions &o)
{
    const QString range = QStringLiteral("BETWEEN '%1' AND '%2'").arg(o.Start, o.End);
    QStringList where{QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    // With visits on 5 January, 12 February and 10 March, a period of March finds the client by
    // last visit, January by initial visit, and February only by any visit. A client without
    // visits is never listed: his first and last days are NULL, which no BETWEEN accepts, and
    // EXISTS finds no row.
    if (o.DateType == 1)
        where << QStringLiteral("V.LAST_DAY ") + range;
    else if (o.DateType == 2)
        where << QStringLiteral("V.FIRST_DAY ") + range;
    else
        where << QStringLiteral("EXISTS (SELECT 1 FROM W WHERE W.CID = V.CID AND W.DAY %1)").arg(range);
    // Only the newest incident is tested, so a client whose newest incident is discharged drops
    // out even if an older one is open. A client without an incident stays, because the outer join
    // leaves his discharge date NULL.
    if (!o.Discharged)
        where << QStringLiteral("I.DISCHARGE_DATE IS NULL");
    // The range applies only when both ends are given. From 0 to 0 lists the clients with nothing
    // booked in the future period, from 1 to 3 those with one to three appointments.
    if (o.From >= 0 && o.To >= 0)
        where << QStringLiteral("V.FUTURE BETWEEN %1 AND %2").arg(o.From).arg(o.To);
    // Unlike the discharge test, this condition and the division's leave out clients without an
    // incident, since NULL equals no ID.
    if (o.Provider > 0)
        where << QStringLiteral("I.PRIMARY_PROVIDERID = %1").arg(o.Provider);
    if (o.Division > 0)
        where << QStringLiteral("I.DIVISION_ID = %1").arg(o.Division);
    if (!o.Offices.isEmpty())
        where << KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("V.LOC"), o.Offices);
    return where.join(QStringLiteral(" AND "));
}

// AColumns is a ready list of SQL expressions that may use the aliases V, C, I, MP, DR and DV.
// Incident, providers and division are outer joins, so a missing one empties its columns but keeps
// the client. The client ID at the end of the sort order keeps clients of the same name in a fixed
// order.
QString Select(const TOptions &o, const QString &AColumns)
{
    // One arg call fills all four places in a single pass, so a percent sign inside an inserted
    // part is not taken for another placeholder.
    return QStringLiteral("WITH W AS (%1) SELECT %2 FROM (%3) V JOIN CONTACT C ON C.ID = V.CID LEFT JOIN INCIDENT I ON "
                          "I.ID = V.INC LEFT JOIN CONTACT MP ON MP.ID = I.PRIMARY_PROVIDERID LEFT JOIN CONTACT DR ON "
                          "DR.ID = I.INCIDENT_DOCTORID LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID WHERE %4 ORDER "
                          "BY C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME COLLATE NOCASE, V.CID")
        .arg(VisitDays(o), AColumns, ClientsWithVisits(o), Where(o));
}

// The declared fields of the report, in order; the client's address, notes
// (newest first) and e-mail addresses only with their options. The billing
// rules' notes (what is owed, the funding limits) follow the rows with theirs.
QString MainColumns(const TOptions &o)
{
    // A detail that is switched off becomes NULL instead of leaving the list, so the rows have the
    // same columns whatever the options.
    const auto when = [](bool AOn, const char *AExpr) { return AOn ? QString::fromLatin1(AExpr) : QStringLiteral("NULL"); };
    const QString notes = o.Notes ? KalmoraReportColumns::ContactNotesSql(QStringLiteral("V.CID")) : QStringLiteral("NULL");
    // The first arg call takes nine texts and fills %1 to %9; %10 is left for the second. That
    // second call scans the inserted texts as well, so none of them may contain a percent sign
    // followed by a digit. The balance, responsibility and funding columns are empty text here,
    // and ClientAttendance hands each row to AddTexts after the query.
    return QStringLiteral(
               "V.CID AS CLIENT_ID, %1 AS CLIENT_NAME, %5 AS CLIENT_STREET, %6 AS CLIENT_CITY, %7 AS CLIENT_REGION, '' "
               "AS CLIENT_COUNTRY, %8 AS CLIENT_POSTALCODE, C.COUNTRY_ID AS CLIENT_COUNTRYID, C.HOME_PHONE, "
               "C.HOME_PHONE2, C.WORK_PHONE, C.WORK_PHONE2, C.OTHER_PHONE, C.OTHER_PHONE2, %9 AS HOME_EMAIL, %10 AS "
               "WORK_EMAIL, I.DESCRIPTION AS INCIDENT_DESC, DV.DESCRIPTION AS DIVISION_NAME, %2 AS PROVIDER_NAME, "
               "V.FIRST_DAY AS INITIAL_VISIT_DATE, %3 AS REFERRAL_PHYSICIAN, V.VISITS AS VISITS_TO_DATE, V.LAST_DAY AS "
               "LAST_VISIT_DATE, V.FUTURE AS FUTURE_APPOINTMENTS, I.DISCHARGE_DATE, V.LATEST AS LATEST_APPT_DATE, "
               "I.ID AS INCIDENT_ID, '' AS BALANCE_DESCRIPTION, COALESCE(%4, '') AS CONTACT_NOTES, '' AS "
               "PATIENT_RESPONSIBILITY, '' AS FUNDING_DESCRIPTION")
        .arg(PersonNameSql(QStringLiteral("C")), PersonNameSql(QStringLiteral("MP")), PersonNameSql(QStringLiteral("DR")), notes,
             when(o.Address, "C.STREET"), when(o.Address, "C.CITY"),
             when(o.Address, "(SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = C.REGION_ID)"), when(o.Address, "C.POSTAL_CODE"),
             when(o.Emails, "C.HOME_EMAIL"))
        .arg(when(o.Emails, "C.WORK_EMAIL"));
}

// The export's fields, in order: the appointment counts per status of the
// report period.
QString ExportColumns(const TOptions &o)
{
    // Counts over the report period, not the future one, and always from appointments, even when
    // the visits come from services. One appointment with status X and two with N give
    // CLIENT_CANCELLED_COUNT 1 and NOSHOW_COUNT 2.
    const QString count = QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A WHERE A.CLIENT_ID = V.CID AND "
                                         "COALESCE(A.DELETED, 'N') <> 'Y' AND A.APPOINTMENT_DATE BETWEEN '%1' AND '%2' "
                                         "AND A.STATUS IN (%3))");
    const auto counted = [&](const QString &AStatuses) { return count.arg(o.Start, o.End, AStatuses); };
    return QStringLiteral("C.LAST_NAME AS CLIENT_LASTNAME, C.FIRST_NAME AS CLIENT_FIRSTNAME, %1 AS MANAGING_PROVIDER, "
                          "V.FIRST_DAY AS INITIAL_VISIT_DATE, V.VISITS AS VISITS_TO_DATE, V.LAST_DAY AS "
                          "LAST_VISIT_DATE, V.FUTURE AS FUTURE_APPOINTMENTS, V.LATEST AS LATEST_APPT_DATE, %2 AS "
                          "ATTENDED_COUNT, %3 AS CLIENT_CANCELLED_COUNT, %4 AS THERAPIST_CANCELLED_COUNT, %5 AS "
                          "REBOOK_COUNT, %6 AS HOLD_COUNT, %7 AS NOSHOW_COUNT")
        .arg(PersonNameSql(QStringLiteral("MP")), counted(KalmoraPaymentLedger::AttendedStatusList()),
             counted(QStringLiteral("'X'")), counted(QStringLiteral("'T'")), counted(QStringLiteral("'R'")),
             counted(QStringLiteral("'H'")), counted(QStringLiteral("'N'")));
}

TSOAReply Run(TKalmoraServer &server, TCall &call, const QStringList &AParams,
              QString (*AColumns)(const TOptions &))
{
    DeclareParams(call, AParams);
    const TOptions options = ReadOptions(server, call);
    return ReportRows(server, call, Select(options, AColumns(options)), {});
}


// Does not go through Run, because the rows have to be held in memory and completed one by one
// before the reply is made from them.
TSOAReply ClientAttendance(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, MainParams);
    const TOptions options = ReadOptions(server, call);
    QList<QHash<QString, QVariant>> rows;
    server.Run([&](QSqlDatabase &db) {
        rows = KalmoraInvoiceRows(db, Select(options, MainColumns(options)));
        // The loop takes each row by reference so that AddTexts works on the row itself, not on a
        // copy, and it stays inside the lambda because it needs the open database. A client
        // without an incident passes 0 as the incident ID, which is what toInt gives for NULL.
        for (QHash<QString, QVariant> &row : rows)
            KalmoraReportMoney::AddTexts(db, row, row.value(QStringLiteral("CLIENT_ID")).toInt(),
                                         row.value(QStringLiteral("INCIDENT_ID")).toInt(), options.RuleNotes,
                                         options.RuleNotes);
    });
    return CatalogueRowsReply(Report, call.Request.Func, rows, call.DefinitionsOnly());
}

TSOAReply ClientAttendanceExp(TKalmoraServer &server, TCall &call)
{
    return Run(server, call, ExportParams, ExportColumns);
}

void Register(TKalmoraServer &server)
{
    // Both functions ask for the right to the same report screen, so whoever may open the report
    // may also export it.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Report, "ClientAttendance", ClientAttendance,
                                                            ReportRight({KalmoraScreens::ClientAttendanceReport})},
                                                           {Report, "ClientAttendanceExp", ClientAttendanceExp,
                                                            ReportRight({KalmoraScreens::ClientAttendanceReport})},
                                                       });
}

} // namespace KalmoraServerClientAttendanceArea

namespace {
// Constructing this object while the program starts is what announces the area, so nothing in this
// file has to call Register.
const TKalmoraServerAreaRegistrar ClientAttendanceArea({"ClientAttendance", nullptr,
                                                     KalmoraServerClientAttendanceArea::Register, nullptr});
} // namespace
