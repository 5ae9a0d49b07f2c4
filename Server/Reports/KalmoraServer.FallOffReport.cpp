// The scheduling reports of the development server: the patient fall-off
// report (clients whose last visit, last service or last attended
// appointment, lies between the last-visit date and the since date, by
// managing or last provider, division and the client's office, with the
// status letters of their last appointment day, their attended, no-show and
// cancelled days and their charges) and the report screens' provider list.
// Its demo needs the appointment book's resources, so this unit registers
// after the schedule units (areas register in link order).
#include "Accounts/KalmoraServer.Ledger.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <functional>

namespace KalmoraServerFallOffReportArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ReportRows;
using KalmoraServerAreaHelpers::PersonNameSql;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

// The parameters the three fall-off functions share; the two main queries add ShowEmails to them.
// Run declares the list before ReadOptions reads the values, so a new option has to be named here
// as well as read there.
const QStringList ExportParams{QStringLiteral("SinceDate"),         QStringLiteral("LastVisitDate"),
                               QStringLiteral("ReportType"),        QStringLiteral("ShowClientNotes"),
                               QStringLiteral("ShowIncidentPhysician"), QStringLiteral("ShowDiagnosisInfo"),
                               QStringLiteral("ShowFinancials"),    QStringLiteral("IncludeNoServiceClients"),
                               QStringLiteral("ProviderID"),        QStringLiteral("ProviderTypeID"),
                               QStringLiteral("DivisionID"),        QStringLiteral("LocationID"),
                               QStringLiteral("ActionID"),          QStringLiteral("UserID")};

// Filled once per request by ReadOptions and then handed by const reference to the functions that
// build the statement. Those only turn it into SQL text, so a new option needs a field here, a
// line in ReadOptions and its use in a builder.
struct TOptions
{
    // The window is half open: a last visit on LastVisit itself is in, one on Since is out. Select
    // puts both into the statement as quoted text.
    QString Since, LastVisit;
    // Scheduler takes the last visit from attended appointments instead of services; NoHistory
    // also lists the clients for whom no such visit is found.
    bool Scheduler = false, NoHistory = false;
    // The detail lines the main query fills; the export never asks for them.
    bool Notes = false, Physician = false, Diagnoses = false;
    // The charges (every query) and the e-mail addresses (the main queries,
    // which alone take ShowEmails) only where asked.
    bool Financials = false, Emails = false;
    // Provider below 0 means no provider filter, 0 the clients without a provider, above 0 that
    // one provider. ProviderKind 2 compares the last provider, any other value the managing one.
    // Division filters only above 0, so here 0 and -1 both mean every division.
    int Provider = -1, ProviderKind = 1, Division = -1;
    QList<int> Offices; // every office when empty
};

TOptions ReadOptions(TKalmoraServer &server, const TCall &call)
{
    TOptions o;
    o.Since = ParamDay(call, QStringLiteral("SinceDate"));
    o.LastVisit = ParamDay(call, QStringLiteral("LastVisitDate"));
    // Type 2 alone is scheduler-based; any other value works from the services.
    o.Scheduler = ParamID(call, QStringLiteral("ReportType")) == 2;
    o.NoHistory = ParamYes(call, QStringLiteral("IncludeNoServiceClients"));
    o.Notes = ParamYes(call, QStringLiteral("ShowClientNotes"));
    o.Physician = ParamYes(call, QStringLiteral("ShowIncidentPhysician"));
    o.Diagnoses = ParamYes(call, QStringLiteral("ShowDiagnosisInfo"));
    o.Financials = ParamYes(call, QStringLiteral("ShowFinancials"));
    o.Emails = ParamYes(call, QStringLiteral("ShowEmails"));
    o.Provider = ParamID(call, QStringLiteral("ProviderID"));
    o.ProviderKind = ParamID(call, QStringLiteral("ProviderTypeID"));
    o.Division = ParamID(call, QStringLiteral("DivisionID"));
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    return o;
}

// Per client: the last visit, its provider, and the appointment day counts.
QString ClientsWithVisits(const TOptions &o)
{
    // A subquery tied to the outer client CL. MAX over no rows gives NULL, so a client who never
    // came has a NULL LAST_DAY, which Select relies on to find the clients without history. In the
    // scheduler form a deleted appointment, or one whose status is not an attended one, does not
    // count as a visit.
    const QString last = o.Scheduler
                             ? QStringLiteral("(SELECT MAX(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE A.CLIENT_ID = "
                                              "CL.ID AND A.STATUS IN (%1) AND COALESCE(A.DELETED, 'N') <> 'Y')")
                                   .arg(KalmoraPaymentLedger::AttendedStatusList())
                             : QStringLiteral("(SELECT MAX(S.SERVICE_DATE) FROM SERVICE_TRANSACTION S JOIN INCIDENT SI "
                                              "ON SI.ID = S.INCIDENT_ID WHERE SI.CLIENT_ID = CL.ID)");
    // Must look at the same visits as the last day above, or the report would show one visit's day
    // beside another visit's provider. Several visits can share that day, so the later start time,
    // or the higher service ID, decides which provider is taken. An appointment has no provider of
    // its own here: it comes from the resource it is booked on.
    const QString lastProvider = o.Scheduler
                                     ? QStringLiteral("(SELECT R.PROVIDER_ID FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = "
                                                      "A.RESOURCE_ID WHERE A.CLIENT_ID = CL.ID AND A.STATUS IN (%1) "
                                                      "AND COALESCE(A.DELETED, 'N') <> 'Y' ORDER BY "
                                                      "A.APPOINTMENT_DATE DESC, A.START_TIME DESC LIMIT 1)")
                                           .arg(KalmoraPaymentLedger::AttendedStatusList())
                                     : QStringLiteral("(SELECT S.PROVIDER_ID FROM SERVICE_TRANSACTION S JOIN INCIDENT SI "
                                                      "ON SI.ID = S.INCIDENT_ID WHERE SI.CLIENT_ID = CL.ID ORDER BY "
                                                      "S.SERVICE_DATE DESC, S.ID DESC LIMIT 1)");
    // A template whose %1 stays open for a list of status letters; it is filled three times below.
    // It counts days, not appointments: two attended appointments on one day make 1, while a day
    // with one attended and one cancelled appointment counts once in each of those figures. The
    // days are counted over the client's whole history, not just the window, and from appointments
    // even when the last visit comes from services.
    const QString days = QStringLiteral("(SELECT COUNT(DISTINCT A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE "
                                        "A.CLIENT_ID = CL.ID AND COALESCE(A.DELETED, 'N') <> 'Y' AND A.STATUS IN (%1))");
    // One row per undeleted client. INC is the undeleted incident with the highest ID and supplies
    // the managing provider, division, physician and diagnoses later on. STATUSES joins the
    // letters of the client's latest undeleted appointment day whatever their status, so that day
    // can be later than LAST_DAY, for instance after a no-show. CHARGES covers the charge lines of
    // the client's incidents with no limit to the window. All seven texts go in with one arg call,
    // which does not search inserted text for further markers.
    return QStringLiteral(
               "SELECT CL.ID AS CID, CL.LOCATION_ID AS LOC, %1 AS LAST_DAY, %2 AS LAST_PROV, "
               "(SELECT I.ID FROM INCIDENT I WHERE I.CLIENT_ID = CL.ID AND COALESCE(I.DELETED, 'N') <> 'Y' ORDER BY "
               "I.ID DESC LIMIT 1) AS INC, "
               "%3 AS D_ATTEND, %4 AS D_NOSHOW, %5 AS D_CANCEL, "
               "(SELECT GROUP_CONCAT(A.STATUS) FROM APPOINTMENT A WHERE A.CLIENT_ID = CL.ID AND COALESCE(A.DELETED, "
               "'N') <> 'Y' AND A.APPOINTMENT_DATE = (SELECT MAX(A2.APPOINTMENT_DATE) FROM APPOINTMENT A2 WHERE "
               "A2.CLIENT_ID = CL.ID AND COALESCE(A2.DELETED, 'N') <> 'Y')) AS STATUSES, "
               "(SELECT %6 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN "
               "INCIDENT SI ON SI.ID = S.INCIDENT_ID WHERE SI.CLIENT_ID = CL.ID AND %7) AS CHARGES FROM CLIENT CL WHERE "
               "COALESCE(CL.DELETED, 'N') <> 'Y'")
        .arg(last, lastProvider, days.arg(KalmoraPaymentLedger::AttendedStatusList()), days.arg(QStringLiteral("'N'")),
             days.arg(QStringLiteral("'X', 'T'")),
             KalmoraPaymentLedger::ExactSumSql(KalmoraPaymentLedger::LineChargedSql(QStringLiteral("F"))),
             KalmoraPaymentLedger::LiveChargeLineCondition(QStringLiteral("F"), QStringLiteral("S")));
}

// The rows of the report: V (visits per client) joined to the client, the
// incident and the providers, filtered by the options.
QString Select(const TOptions &o, const QString &AColumns, const QString &AOrder)
{
    // Comparing a NULL LAST_DAY gives NULL, which drops the row, so clients without history need
    // the IS NULL branch. Its outer parentheses keep the OR together once the conditions are
    // joined with AND. With Since 2026-11-01 and LastVisit 2026-08-01, a last visit on 2026-08-01
    // or 2026-10-31 is listed and one on 2026-11-01 is not.
    QStringList where{o.NoHistory ? QStringLiteral("(V.LAST_DAY IS NULL OR (V.LAST_DAY < '%1' AND V.LAST_DAY >= '%2'))")
                                  : QStringLiteral("V.LAST_DAY < '%1' AND V.LAST_DAY >= '%2'")};
    where[0] = where[0].arg(o.Since, o.LastVisit);
    where << QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'");
    // For 0 the COALESCE catches both a NULL and a stored 0. A provider above 0 is compared
    // directly, so clients whose column is NULL drop out.
    if (o.Provider >= 0) {
        // The managing provider is that of the client's newest incident, so a client without an
        // incident has none and appears under the choice 0.
        const QString column = o.ProviderKind == 2 ? QStringLiteral("V.LAST_PROV") : QStringLiteral("I.PRIMARY_PROVIDERID");
        where << (o.Provider == 0 ? QStringLiteral("COALESCE(%1, 0) = 0").arg(column)
                                  : QStringLiteral("%1 = %2").arg(column).arg(o.Provider));
    }
    // The division is also the newest incident's: choosing one leaves out the clients who have no
    // incident.
    if (o.Division > 0)
        where << QStringLiteral("I.DIVISION_ID = %1").arg(o.Division);
    // V.LOC is the office on the client's own record, not the office where the last visit took
    // place.
    if (!o.Offices.isEmpty())
        where << KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("V.LOC"), o.Offices);
    // The aliases V, C, CL, I, MP, LP, DR and DV are what the column and order texts of the
    // callers may use. The left joins keep a client who has no incident, provider, physician or
    // division; with inner joins those clients would vanish from the report. Each join goes by ID,
    // so there is still one row per client.
    return QStringLiteral("SELECT %1 FROM (%2) V JOIN CONTACT C ON C.ID = V.CID JOIN CLIENT CL ON CL.ID = V.CID "
                          "LEFT JOIN INCIDENT I ON I.ID = V.INC LEFT JOIN CONTACT MP ON MP.ID = I.PRIMARY_PROVIDERID "
                          "LEFT JOIN CONTACT LP ON LP.ID = V.LAST_PROV LEFT JOIN CONTACT DR ON DR.ID = "
                          "I.INCIDENT_DOCTORID LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID WHERE %3 ORDER BY %4")
        .arg(AColumns, ClientsWithVisits(o), where.join(QStringLiteral(" AND ")), AOrder);
}

// The common path of the three reports, which differ in their parameters, columns and order alone.
// The columns come as a function because they depend on options that are only read in here. The
// statement carries its values in its text, so the list of bound values at the end is empty.
TSOAReply Run(TKalmoraServer &server, TCall &call, const QStringList &AParams,
              const std::function<QString(const TOptions &)> &AColumns, const QString &AOrder)
{
    DeclareParams(call, AParams);
    const TOptions options = ReadOptions(server, call);
    return ReportRows(server, call, Select(options, AColumns(options), AOrder), {});
}

// The client's six newest notes, each with its date; empty without the
// option.
QStringList NoteColumns(const TOptions &o)
{
    // The six note and six date columns are there with or without the option, so the shape of the
    // result does not change. A client with two notes has columns 1 and 2 filled, empty text in
    // notes 3 to 6 and NULL in their dates.
    QStringList notes, dates;
    for (int i = 1; i <= 6; ++i) {
        // Shared by the note and its date, so that both subqueries pick the same row: NOTE_DATE3
        // belongs to CLIENT_NOTES3. The ID settles notes of the same day; without it the two could
        // land on different notes. Blank notes are skipped before counting and use up no column.
        const QString newest = QStringLiteral("FROM CONTACT_NOTES N WHERE N.CONTACT_ID = V.CID AND COALESCE(N.DELETED, "
                                              "'N') <> 'Y' AND TRIM(COALESCE(N.NOTE, '')) <> '' ORDER BY N.NOTE_DATE "
                                              "DESC, N.ID DESC LIMIT 1 OFFSET %1")
                                   .arg(i - 1);
        // The + binds tighter than <<, so the value and its alias enter the list as one column.
        notes << (o.Notes ? QStringLiteral("COALESCE((SELECT N.NOTE %1), '')").arg(newest) : QStringLiteral("''"))
                     + QStringLiteral(" AS CLIENT_NOTES%1").arg(i);
        dates << (o.Notes ? QStringLiteral("(SELECT N.NOTE_DATE %1)").arg(newest) : QStringLiteral("NULL"))
                     + QStringLiteral(" AS NOTE_DATE%1").arg(i);
    }
    // All notes first, then all dates: the columns follow the order of the declared fields, not
    // pairs of note and date.
    return notes + dates;
}

// The diagnosis codes, body parts and injury codes of the client's incident,
// in the incident's order; empty without the option.
QStringList DiagnosisColumns(const TOptions &o)
{
    using KalmoraReportColumns::TDiagnosisItem;
    // Keeps the alias in both cases, so a column that was not asked for is still there with empty
    // text.
    const auto column = [&](TDiagnosisItem AItem, const char *AName) {
        return (o.Diagnoses ? KalmoraReportColumns::IncidentDiagnosisSql(QStringLiteral("V.INC"), AItem)
                            : QStringLiteral("''"))
               + QStringLiteral(" AS ") + QLatin1String(AName);
    };
    return {column(TDiagnosisItem::DiagnosisCode, "DIAGNOSTIC_CODES"), column(TDiagnosisItem::BodyPart, "BODY_PARTS"),
            column(TDiagnosisItem::InjuryCode, "INJURY_CODES")};
}

// What the client was charged, empty without the financial data.
QString ChargeColumn(const TOptions &o)
{
    // With the option a client without charges shows 0; without it the value is NULL, so the two
    // cases stay apart.
    return (o.Financials ? QStringLiteral("COALESCE(V.CHARGES, 0)") : QStringLiteral("NULL")) + QStringLiteral(" AS TOTAL_CHARGE");
}

// The declared fields of the main query, in order; the incident physician's
// lines are empty without the option.
QString MainColumns(const TOptions &o)
{
    // The COALESCE is for clients whose incident names no physician, or who have no incident: DR
    // is left joined and all its fields are then NULL.
    const auto physician = [&o](const QString &AValue, const char *AName) {
        return (o.Physician ? QStringLiteral("COALESCE(%1, '')").arg(AValue) : QStringLiteral("''"))
               + QStringLiteral(" AS ") + QLatin1String(AName);
    };
    const QStringList doctor{
        physician(PersonNameSql(QStringLiteral("DR")), "INCIDENT_PHYSICIAN"),
        physician(QStringLiteral("DR.CREDENTIALS"), "PHYSICIAN_CREDENTIALS"),
        physician(QStringLiteral("DR.STREET"), "PHYSICIAN_STREET"),
        physician(QStringLiteral("DR.CITY"), "PHYSICIAN_CITY"),
        physician(QStringLiteral("(SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = DR.REGION_ID)"), "PHYSICIAN_REGION"),
        physician(QStringLiteral("DR.POSTAL_CODE"), "PHYSICIAN_POSTALCODE"),
        physician(QStringLiteral("DR.WORK_PHONE"), "PHYSICIAN_PHONE")};
    // The markers are numbered by the order of the arguments, not by their place in the text: %5,
    // the notes and diagnoses, stands last. CLIENT_ID and CLIENT_NAME have to stay columns 1 and
    // 2, because ByClientName and ByLastAttended sort by column number.
    return QStringLiteral(
               "V.CID AS CLIENT_ID, %1 AS CLIENT_NAME, CL.BIRTH_DATE, I.ID AS INCIDENT_ID, I.DESCRIPTION AS "
               "INCIDENT_DESC, %2, %3 AS MANAGING_PROVIDER, %4 AS LAST_PROVIDER, C.HOME_PHONE AS CLIENT_PHONE, "
               "%6, V.LAST_DAY AS LAST_ATTENDED, V.STATUSES AS LAST_STATUS, V.D_ATTEND AS "
               "DAYS_ATTEND, V.D_NOSHOW AS DAYS_NOSHOW, V.D_CANCEL AS DAYS_CANCEL, %7, %5")
        .arg(PersonNameSql(QStringLiteral("C")), doctor.join(QStringLiteral(", ")), PersonNameSql(QStringLiteral("MP")),
             PersonNameSql(QStringLiteral("LP")), (NoteColumns(o) + DiagnosisColumns(o)).join(QStringLiteral(", ")),
             o.Emails ? QStringLiteral("C.HOME_EMAIL, C.WORK_EMAIL") : QStringLiteral("'' AS HOME_EMAIL, '' AS WORK_EMAIL"),
             ChargeColumn(o));
}

// Sorts by column 2, the client's name, without regard to case; column 1, the client's ID, gives
// namesakes a fixed order.
TSOAReply ByClientName(TKalmoraServer &server, TCall &call)
{
    return Run(server, call, ExportParams + QStringList{QStringLiteral("ShowEmails")}, MainColumns,
               QStringLiteral("2 COLLATE NOCASE, 1"));
}

// The longest absent come first. Clients without history, when included, stand before them, since
// SQLite sorts NULL ahead of other values.
TSOAReply ByLastAttended(TKalmoraServer &server, TCall &call)
{
    return Run(server, call, ExportParams + QStringList{QStringLiteral("ShowEmails")}, MainColumns,
               QStringLiteral("V.LAST_DAY, 2 COLLATE NOCASE"));
}

// Has its own column list with the name, address and phones in separate fields, and no notes,
// physician or diagnoses. The charge is the one column here that depends on an option.
TSOAReply Export(TKalmoraServer &server, TCall &call)
{
    return Run(server, call, ExportParams, [](const TOptions &o) {
        return QStringLiteral("C.SALUTATION, C.FIRST_NAME, C.LAST_NAME, CL.BIRTH_DATE, C.HOME_PHONE, C.WORK_PHONE, "
                              "C.STREET, C.CITY, (SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = C.REGION_ID) AS REGION, "
                              "C.COUNTRY_ID, C.POSTAL_CODE, C.HOME_EMAIL, C.WORK_EMAIL, V.LAST_DAY AS LAST_ATTENDED, "
                              "V.STATUSES AS LAST_STATUS, V.D_ATTEND AS DAYS_ATTEND, V.D_NOSHOW AS DAYS_NOSHOW, "
                              "V.D_CANCEL AS DAYS_CANCEL, %1, DV.DESCRIPTION AS "
                              "DIVISION_NAME, MP.LAST_NAME AS PRIMARYPROVIDER_LASTNAME, MP.FIRST_NAME AS "
                              "PRIMARYPROVIDER_FIRSTNAME").arg(ChargeColumn(o));
    }, QStringLiteral("C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME COLLATE NOCASE, V.CID"));
}

// "Providers": the practice's active providers as "Last, First=ID"; a user
// who reports on himself only gets his own provider.
TSOAReply Providers(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    // Below 0 the user is not limited to one provider. The value is bound twice: with -1 the test
    // "? < 0" lets every row pass, with 7 only the provider with ID 7 is left.
    const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    // A provider can be marked deleted on the contact or on the PROVIDER row, and either one
    // removes him. NOT EXISTS rather than a join keeps a contact of type PR that has no PROVIDER
    // row.
    return Value(KalmoraServerAreaHelpers::NameValueLines(
        server,
        QStringLiteral("SELECT %1, ID FROM CONTACT C WHERE CONTACT_TYPE = 'PR' AND COALESCE(DELETED, 'N') <> 'Y' AND NOT "
                       "EXISTS (SELECT 1 FROM PROVIDER O WHERE O.ID = C.ID AND O.DELETED = 'Y') AND (? < 0 OR ID = ?) ORDER BY LAST_NAME COLLATE NOCASE, FIRST_NAME COLLATE NOCASE")
            .arg(PersonNameSql(QStringLiteral("C"))),
        {own, own}));
}

// The three reports stand under the right of one screen; the provider list asks for a session read
// instead, with its reason given in words.
void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Report, "Providers", Providers,
         SessionRead("the providers a report's options pick from; one who reports on himself gets his own")},
        {Report, "PatientFallOffByClientName", ByClientName, ReportRight({KalmoraScreens::PatientFallOffReport})},
        {Report, "PatientFallOffByLastAttended", ByLastAttended, ReportRight({KalmoraScreens::PatientFallOffReport})},
        {Report, "PatientFallOffExp", Export, ReportRight({KalmoraScreens::PatientFallOffReport})},
    });
}

// Harold Evans, who stopped coming after his knee, gets what the report's
// detail lines show: his incident's physician and two notes of the front desk.
void LoadDetailDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // Needs incident 305 to belong to client 105, and stops once he has any note, so running
        // the demo again does not add the two notes twice.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 305 AND CLIENT_ID = 105")).toInt() == 0 ||
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT_NOTES WHERE CONTACT_ID = 105")).toInt() > 0)
            return;
        // The subselect gives NULL when contact 202 does not exist, so the incident never points
        // at a missing physician. One already entered is left alone.
        SQLExec(db, QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = (SELECT ID FROM CONTACT WHERE ID = 202) "
                                   "WHERE ID = 305 AND INCIDENT_DOCTORID IS NULL"));
        // The columns run from the newest note, so the one of 2026-11-24 becomes CLIENT_NOTES1 and
        // that of 2026-10-20 CLIENT_NOTES2.
        SQLExec(db, QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, INCIDENT_ID, NOTE_TYPE, NOTE_ORDINAL, NOTE, "
                                   "NOTE_DATE, USER_NAME, DELETED) VALUES (105, 305, 0, 0, 'Asked to be called once "
                                   "his surgeon clears him to drive', '2026-10-20', 'admin', 'N'), (105, 305, 0, 1, "
                                   "'Left a message about booking his next visit', '2026-11-24', 'admin', 'N')"));
    });
}

// The demo's appointment book has only the coming weeks: two clients, one
// per office, who attended weeks ago and have not come back since, so the
// scheduler-based report has someone to list in its default window. Few
// rows: the busiest clients of the book stay those of the coming weeks.
void LoadDemo(TKalmoraServer &server)
{
    LoadDetailDemo(server);
    const struct
    {
        // Days are counted back from today, so the visits keep their distance whenever the demo is
        // loaded. Unless a later appointment exists, client 107 has a last attended day 42 days
        // back but the status X of the cancelled visit 35 days back. The two visits of client 108
        // share a day: two status letters, but only one attended day.
        int Client, Office, DaysAgo, Start;
        const char *Status;
    } visits[] = {
        {107, 1, 42, 600, "A"}, {107, 1, 35, 600, "X"}, {108, 2, 60, 660, "A"}, {108, 2, 60, 720, "C"},
    };
    server.Run([&](QSqlDatabase &db) {
        // Both clients must exist and neither may have a past appointment. Appointments from today
        // on do not stop the load; rows from an earlier load do.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE ID IN (107, 108)")).toInt() < 2 ||
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID IN (107, 108) AND "
                                         "APPOINTMENT_DATE < date('now')"))
                    .toInt() > 0)
            return;
        // One transaction for the four visits: a part of them left behind would satisfy the check
        // above and the rest would never be added. MIN without GROUP BY returns a row even when
        // the office has no resource of type P, so the HAVING is what prevents an appointment
        // without a resource. The client is bound twice, once for the row and once to find his
        // newest incident.
        InTransaction(db, [&] {
            for (const auto &v : visits)
                SQLExec(db,
                        QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                       "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) SELECT ?, MIN(R.ID), ?, (SELECT "
                                       "MAX(I.ID) FROM INCIDENT I WHERE I.CLIENT_ID = ?), date('now', ?), ?, 45, ? FROM "
                                       "RESOURCE R WHERE R.LOCATION_ID = ? AND R.RESOURCE_TYPE = 'P' HAVING MIN(R.ID) IS "
                                       "NOT NULL"),
                        {v.Office, v.Client, v.Client, QStringLiteral("-%1 days").arg(v.DaysAgo), v.Start,
                         QString::fromLatin1(v.Status), v.Office});
        });
    });
}

} // namespace KalmoraServerFallOffReportArea

namespace {
// A static object: its constructor runs at program start and hands over the handlers and the demo
// loader, with no call from elsewhere in this unit.
const TKalmoraServerAreaRegistrar FallOffReportArea({"FallOffReport", nullptr,
                                                      KalmoraServerFallOffReportArea::Register,
                                                      KalmoraServerFallOffReportArea::LoadDemo});
} // namespace
