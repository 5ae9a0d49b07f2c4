// The clinical reports of the development server: the status of the
// progress notes and client documents of a period ("ProgressNoteStatus"),
// and the goal analysis, each goal's percentage per week or month from its
// goal sheets ("GoalAnalysis") with a summary per goal ("GoalAnalysisSummary").
//
// A note or document carries its status letter: "C" complete and signed,
// "X" incomplete, "U" complete but unsigned, "S" the client's or authorized
// signature missing. "!" marks a visit without its note: a service entered
// (or, by visits, an attended or completed appointment) on a day its
// incident has no note. Asking for "N" lists everything not complete and signed.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Currency.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace KalmoraServerClinicalReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

const QString ClientNameSQL = QStringLiteral("COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
                                             "COALESCE(C.FIRST_NAME, ''), ', '))");
const QString ProviderNameSQL = QStringLiteral("COALESCE(P.DISPLAY_NAME, TRIM(COALESCE(P.LAST_NAME, '') || ', ' || "
                                               "COALESCE(P.FIRST_NAME, ''), ', '))");
const QString CoProviderNameSQL = QStringLiteral("COALESCE(CP.DISPLAY_NAME, TRIM(COALESCE(CP.LAST_NAME, '') || ', ' || "
                                                 "COALESCE(CP.FIRST_NAME, ''), ', '))");

// ---------------------------------------------------------------------------
// Document and progress note status

struct TStatusOptions
{
    QString Start, End, Status;
    int DateType = 1, DocKind = 3, DocType = -1, Provider = -1, Division = -1;
    QList<int> Offices; // every office when empty
    // The provider of a user who reports on himself; -1 for everyone else.
    int OwnProvider = -1;
};

TStatusOptions ReadStatusOptions(TKalmoraServer &server, const TCall &call)
{
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                       QStringLiteral("DocKind"), QStringLiteral("StatusCode"), QStringLiteral("DocTypeID"),
                       QStringLiteral("ProviderID"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
                       QStringLiteral("ActionID"), QStringLiteral("UserID")});
    TStatusOptions o;
    o.Start = ParamDay(call, QStringLiteral("StartDate"));
    o.End = ParamDay(call, QStringLiteral("EndDate"));
    o.DateType = ParamID(call, QStringLiteral("DateType")) == 2 ? 2 : 1;
    o.DocKind = ParamID(call, QStringLiteral("DocKind"));
    o.Status = call.HasParam(QStringLiteral("StatusCode")) ? VarToStr(call.Param(QStringLiteral("StatusCode"))) : QString();
    if (o.Status.isEmpty())
        o.Status = QStringLiteral("*");
    o.DocType = ParamID(call, QStringLiteral("DocTypeID"));
    o.Provider = ParamID(call, QStringLiteral("ProviderID"));
    o.Division = ParamID(call, QStringLiteral("DivisionID"));
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    o.OwnProvider = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    return o;
}

// The notes of the period (by visits: only those of a day the incident had an
// attended or completed appointment).
QString NoteRows(int ADateType)
{
    const QString visit =
        ADateType == 2 ? QStringLiteral(" AND EXISTS (SELECT 1 FROM APPOINTMENT A WHERE A.INCIDENT_ID = N.INCIDENT_ID "
                                        "AND A.APPOINTMENT_DATE = N.SERVICE_DATE AND A.STATUS IN (%1) AND "
                                        "COALESCE(A.DELETED, 'N') <> 'Y')")
                             .arg(KalmoraPaymentLedger::AttendedStatusList())
                       : QString();
    return QStringLiteral(
               "SELECT N.PROVIDER_ID, N.CO_PROVIDERID, I.CLIENT_ID, I.DESCRIPTION AS INCIDENT_DESCRIPTION, I.DIVISION_ID, "
               "COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID) AS LOCATION_ID, N.SERVICE_DATE, 'Progress Note' AS "
               "DOC_TYPE, NULL AS DOCTYPE_ID, COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY, 'X') AS DOC_STATUS, "
               "N.STATUS_PRIMARY, N.STATUS_SECONDARY, N.SIGN_TIMESTAMP AS PRIMARY_STAMP, N.SUPERVISOR_SIGN_TIMESTAMP AS "
               "SECONDARY_STAMP FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID WHERE "
               "COALESCE(N.DELETED, 'N') <> 'Y' AND N.SERVICE_DATE BETWEEN :start AND :end%1")
        .arg(visit);
}

// The visits of the period without a note on their day: services entered,
// or attended and completed appointments.
QString MissingRows(int ADateType)
{
    const QString visits =
        ADateType == 2
            ? QStringLiteral("SELECT A.INCIDENT_ID, A.APPOINTMENT_DATE AS DAY, (SELECT R.PROVIDER_ID FROM RESOURCE R "
                             "WHERE R.ID = A.RESOURCE_ID) AS PROVIDER_ID FROM APPOINTMENT A WHERE A.STATUS IN (%1) "
                             "AND COALESCE(A.DELETED, 'N') <> 'Y' AND A.INCIDENT_ID IS NOT NULL AND A.APPOINTMENT_DATE "
                             "BETWEEN :start AND :end")
                  .arg(KalmoraPaymentLedger::AttendedStatusList())
            : QStringLiteral("SELECT T.INCIDENT_ID, T.SERVICE_DATE AS DAY, T.PROVIDER_ID FROM SERVICE_TRANSACTION T WHERE "
                             "T.INCIDENT_ID IS NOT NULL AND T.SERVICE_DATE BETWEEN :start AND :end");
    return QStringLiteral(
               "SELECT MIN(V.PROVIDER_ID), NULL, I.CLIENT_ID, I.DESCRIPTION, I.DIVISION_ID, "
               "COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID), V.DAY, 'Progress Note', NULL, '!', NULL, NULL, "
               "NULL, NULL FROM (%1) V JOIN INCIDENT I ON I.ID = V.INCIDENT_ID WHERE NOT EXISTS (SELECT 1 FROM "
               "PROGRESS_NOTE N WHERE N.INCIDENT_ID = V.INCIDENT_ID AND N.SERVICE_DATE = V.DAY AND COALESCE(N.DELETED, "
               "'N') <> 'Y') GROUP BY V.INCIDENT_ID, V.DAY")
        .arg(visits);
}

// The client documents of the period (documents of other contacts are not
// clinical paperwork), named as the notes' rows: a run of documents alone
// reads its columns by these names.
QString DocumentRows()
{
    return QStringLiteral(
        "SELECT D.PROVIDER_ID, D.CO_PROVIDERID, D.CONTACT_ID AS CLIENT_ID, I.DESCRIPTION AS INCIDENT_DESCRIPTION, "
        "I.DIVISION_ID, COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID) AS LOCATION_ID, D.DOC_DATE AS SERVICE_DATE, "
        "COALESCE(NULLIF(D.DESCRIPTION, ''), ST.DESCRIPTION, 'Document') AS DOC_TYPE, D.DOCTYPE_ID, "
        "COALESCE(D.STATUS_PRIMARY, 'X') AS DOC_STATUS, D.STATUS_PRIMARY, D.STATUS_SECONDARY, D.SIGNATURE_DATE AS "
        "PRIMARY_STAMP, NULL AS SECONDARY_STAMP FROM DOCUMENT D JOIN CLIENT CL ON CL.ID = D.CONTACT_ID LEFT JOIN "
        "INCIDENT I ON I.ID = D.INCIDENT_ID LEFT JOIN STORAGE_TYPE ST ON ST.ID = D.DOCTYPE_ID WHERE "
        "COALESCE(D.DELETED, 'N') <> 'Y' AND D.DOC_DATE BETWEEN :start AND :end");
}

// "ProgressNoteStatus" (StartDate, EndDate, DateType, DocKind, StatusCode,
// DocTypeID, ProviderID, DivisionID, LocationID, ActionID, UserID): the notes
// (DocKind 1), documents (2) or both (3), by provider, client and date.
TSOAReply ProgressNoteStatus(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    const TStatusOptions o = call.DefinitionsOnly() ? TStatusOptions() : ReadStatusOptions(server, call);
    server.Run([&](QSqlDatabase &db) {
        QStringList parts;
        if (o.DocKind & 1)
            parts << NoteRows(o.DateType) << MissingRows(o.DateType);
        if (o.DocKind & 2)
            parts << DocumentRows();
        if (parts.isEmpty())
            parts << NoteRows(o.DateType) + QStringLiteral(" AND 0");
        QStringList where{QStringLiteral("1 = 1")};
        QVariantList binds;
        if (o.Status == QLatin1String("N")) {
            where << QStringLiteral("R.DOC_STATUS <> 'C'");
        } else if (o.Status != QLatin1String("*")) {
            where << QStringLiteral("R.DOC_STATUS = ?");
            binds << o.Status;
        }
        const std::pair<const char *, int> filters[] = {{"R.DOCTYPE_ID IS NULL OR R.DOCTYPE_ID", o.DocType},
                                                        {"R.DIVISION_ID", o.Division}};
        for (const auto &[column, id] : filters)
            if (id > 0) {
                where << QStringLiteral("(%1 = ?)").arg(QLatin1String(column));
                binds << id;
            }
        if (!o.Offices.isEmpty())
            where << KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("R.LOCATION_ID"), o.Offices);
        if (o.Provider > 0) {
            where << QStringLiteral("(R.PROVIDER_ID = ? OR R.CO_PROVIDERID = ?)");
            binds << o.Provider << o.Provider;
        }
        // A user who reports on himself sees only what he wrote or co-wrote.
        if (o.OwnProvider >= 0) {
            where << QStringLiteral("(COALESCE(R.PROVIDER_ID, 0) = ? OR COALESCE(R.CO_PROVIDERID, 0) = ?)");
            binds << o.OwnProvider << o.OwnProvider;
        }
        QString rows = parts.join(QStringLiteral(" UNION ALL "));
        rows.replace(QStringLiteral(":start"), QStringLiteral("'%1'").arg(o.Start))
            .replace(QStringLiteral(":end"), QStringLiteral("'%1'").arg(o.End));
        const QString sql =
            QStringLiteral(
                "SELECT R.PROVIDER_ID, %1, R.CO_PROVIDERID, %2, R.CLIENT_ID, %3, CASE WHEN COALESCE(C.DELETED, 'N') "
                "= 'Y' THEN 1 ELSE 0 END, R.INCIDENT_DESCRIPTION, R.SERVICE_DATE, R.DOC_TYPE, R.DOC_STATUS, "
                "R.STATUS_PRIMARY, R.STATUS_SECONDARY, substr(R.PRIMARY_STAMP, 1, 10), substr(R.PRIMARY_STAMP, 12, 8), "
                "substr(R.SECONDARY_STAMP, 1, 10), substr(R.SECONDARY_STAMP, 12, 8) FROM (%4) R LEFT JOIN CONTACT C ON "
                "C.ID = R.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = R.PROVIDER_ID LEFT JOIN CONTACT CP ON CP.ID = "
                "R.CO_PROVIDERID WHERE %5 ORDER BY 2 COLLATE NOCASE, R.PROVIDER_ID, 6 COLLATE NOCASE, R.CLIENT_ID, "
                "R.SERVICE_DATE, R.DOC_TYPE")
                .arg(ProviderNameSQL, CoProviderNameSQL, ClientNameSQL, rows, where.join(QStringLiteral(" AND ")));
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Goal analysis

struct TGoalOptions
{
    std::array<QString, 7> Starts;
    QString End;
    int Client = -1, ClientStatus = -1, Diagnosis = -1, Provider = -1, Division = -1;
    QList<int> Offices; // every office when empty
    // The provider of a user who reports on himself; -1 for everyone else.
    int OwnProvider = -1;
};

TGoalOptions ReadGoalOptions(TKalmoraServer &server, const TCall &call)
{
    QStringList known{QStringLiteral("EndDate"),    QStringLiteral("ClientID"),   QStringLiteral("ClientStatusID"),
                      QStringLiteral("DiagnosisID"), QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                      QStringLiteral("LocationID"), QStringLiteral("ActionID"),   QStringLiteral("UserID")};
    for (int i = 1; i <= 7; ++i)
        known << QStringLiteral("StartDate%1").arg(i);
    DeclareParams(call, known);
    TGoalOptions o;
    for (int i = 0; i < 7; ++i)
        o.Starts[std::size_t(i)] = ParamDay(call, QStringLiteral("StartDate%1").arg(i + 1));
    o.End = ParamDay(call, QStringLiteral("EndDate"));
    o.Client = ParamID(call, QStringLiteral("ClientID"));
    o.ClientStatus = ParamID(call, QStringLiteral("ClientStatusID"));
    o.Diagnosis = ParamID(call, QStringLiteral("DiagnosisID"));
    o.Provider = ParamID(call, QStringLiteral("ProviderID"));
    o.Division = ParamID(call, QStringLiteral("DivisionID"));
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    o.OwnProvider = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    return o;
}

// The sheets' goal rows up to the end date of the incidents the filters
// choose, goal by goal, oldest sheet first.
std::pair<QString, QVariantList> GoalSheetRows(const TGoalOptions &o)
{
    // A deleted incident's goals, or a deleted client's, count nowhere.
    QStringList where{QStringLiteral("COALESCE(H.DELETED, 'N') <> 'Y'"), QStringLiteral("COALESCE(G.DELETED, 'N') <> 'Y'"),
                      QStringLiteral("COALESCE(I.DELETED, 'N') <> 'Y'"), QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'"),
                      QStringLiteral("H.SERVICE_DATE <= ?")};
    QVariantList binds{o.End};
    if (o.ClientStatus == 1)
        where << QStringLiteral("I.DISCHARGE_DATE IS NULL");
    else if (o.ClientStatus == 0)
        where << QStringLiteral("I.DISCHARGE_DATE IS NOT NULL");
    const std::pair<const char *, int> filters[] = {
        {"I.CLIENT_ID = ?", o.Client},
        {"EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = I.ID AND D.DIAGNOSIS_ID = ? AND "
         "COALESCE(D.DELETED, 'N') <> 'Y')",
         o.Diagnosis},
        {"I.PRIMARY_PROVIDERID = ?", o.Provider},
        {"I.DIVISION_ID = ?", o.Division}};
    for (const auto &[condition, id] : filters)
        if (id > 0) {
            where << QLatin1String(condition);
            binds << id;
        }
    if (!o.Offices.isEmpty())
        where << KalmoraServerAreaHelpers::OfficeCondition(
            QStringLiteral("COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID)"), o.Offices);
    // A user who reports on himself sees only the goals of the incidents he manages.
    if (o.OwnProvider >= 0) {
        where << QStringLiteral("COALESCE(I.PRIMARY_PROVIDERID, 0) = ?");
        binds << o.OwnProvider;
    }
    const QString sql = QStringLiteral(
        "SELECT I.ID AS INCIDENT_ID, I.CLIENT_ID, %1 AS CLIENT_NAME, I.DESCRIPTION AS INCIDENT_DESCRIPTION, %2 AS "
        "PROVIDER_NAME, (SELECT DG.CODE FROM INCIDENT_DIAGNOSIS D JOIN DIAGNOSIS DG ON DG.ID = D.DIAGNOSIS_ID WHERE "
        "D.INCIDENT_ID = I.ID AND COALESCE(D.DELETED, 'N') <> 'Y' ORDER BY D.ORDINAL, D.ID LIMIT 1) AS DIAG_CODE1, "
        "COALESCE(GC.CODE, '') AS GOAL_CODE, G.GOAL_ID, G.DESCRIPTION AS GOAL_DESCRIPTION, G.GOAL_TERM, "
        "G.TARGET_PERCENTAGE, G.MET_PERCENTAGE, G.MET, H.SERVICE_DATE FROM INCIDENT_GOAL G JOIN INCIDENT_GOAL_HEADER H "
        "ON H.ID = G.INCIDENTGOALHEADER_ID JOIN INCIDENT I ON I.ID = H.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = "
        "I.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = I.PRIMARY_PROVIDERID LEFT JOIN GOAL GC ON GC.ID = G.GOAL_ID WHERE %3 "
        "ORDER BY CLIENT_NAME COLLATE NOCASE, I.ID, G.GOAL_ID, G.DESCRIPTION, H.SERVICE_DATE, H.ID");
    return {sql.arg(ClientNameSQL, ProviderNameSQL, where.join(QStringLiteral(" AND "))), binds};
}

// One goal of one incident over the periods.
struct TGoalLine
{
    QHash<QString, QVariant> Row;
    std::optional<Currency> Initial, Last;
    std::array<std::optional<Currency>, 7> Periods;
    Currency Target;
    bool MarkedMet = false, Reported = false;
};

// The period (0-6) a sheet's day falls in, -1 before the first.
int PeriodOf(const TGoalOptions &o, const QString &ADay)
{
    int period = -1;
    for (int i = 0; i < 7; ++i)
        if (ADay >= o.Starts[std::size_t(i)])
            period = i;
    return period;
}

// The first percentage ever recorded is the initial one; each period shows
// the last one recorded in it; the change runs from the initial to the last
// of the periods; a goal is met when marked so or when its last percentage
// reaches the target. Goals without a sheet in the periods are left out.
QList<TGoalLine> GoalLines(QSqlDatabase &db, const TGoalOptions &o)
{
    const auto [sql, binds] = GoalSheetRows(o);
    QSqlQuery q = SQLExec(db, sql, binds);
    const TServerRow row(q);
    QList<TGoalLine> lines;
    QString key;
    while (q.next()) {
        const QString goalKey = QStringLiteral("%1/%2/%3").arg(row.Str(QStringLiteral("INCIDENT_ID")),
                                                              row.Str(QStringLiteral("GOAL_ID")),
                                                              row.Str(QStringLiteral("GOAL_DESCRIPTION")));
        if (goalKey != key) {
            key = goalKey;
            TGoalLine line;
            for (const char *name : {"INCIDENT_ID", "CLIENT_ID", "CLIENT_NAME", "INCIDENT_DESCRIPTION", "PROVIDER_NAME",
                                     "DIAG_CODE1", "GOAL_CODE", "GOAL_DESCRIPTION", "GOAL_TERM"})
                line.Row.insert(QLatin1String(name), row.Value(QLatin1String(name)));
            lines << line;
        }
        TGoalLine &line = lines.last();
        const Currency percent = row.Money(QStringLiteral("MET_PERCENTAGE"));
        line.Target = row.Money(QStringLiteral("TARGET_PERCENTAGE"));
        line.MarkedMet = row.Str(QStringLiteral("MET")) == QLatin1String("Y");
        if (!line.Initial)
            line.Initial = percent;
        const int period = PeriodOf(o, row.Str(QStringLiteral("SERVICE_DATE")).left(10));
        if (period >= 0) {
            line.Periods[std::size_t(period)] = percent;
            line.Last = percent;
            line.Reported = true;
        }
    }
    lines.removeIf([](const TGoalLine &l) { return !l.Reported; });
    return lines;
}

QHash<QString, QVariant> GoalRow(const TGoalLine &ALine)
{
    const auto money = [](const std::optional<Currency> &c) { return c ? QVariant::fromValue(*c) : QVariant(); };
    QHash<QString, QVariant> r = ALine.Row;
    r.insert(QStringLiteral("TARGET_PERCENT"), QVariant::fromValue(ALine.Target));
    r.insert(QStringLiteral("PERCENT0"), money(ALine.Initial));
    for (int i = 0; i < 7; ++i)
        r.insert(QStringLiteral("PERCENT%1").arg(i + 1), money(ALine.Periods[std::size_t(i)]));
    r.insert(QStringLiteral("INC_DEC_PERCENT"), QVariant::fromValue(*ALine.Last - *ALine.Initial));
    r.insert(QStringLiteral("MET_ID"), ALine.MarkedMet || *ALine.Last >= ALine.Target ? 1 : 0);
    return r;
}

// The catalogue rows of a goal query from the goal lines its options choose
// (none when only the field definitions are asked for).
TSOAReply GoalReply(TKalmoraServer &server, TCall &call,
                    const std::function<void(const QList<TGoalLine> &, TKalmoraCatalogueRowsWriter &)> &AWrite)
{
    TSOAReply reply;
    const std::optional<TGoalOptions> o =
        call.DefinitionsOnly() ? std::nullopt : std::optional(ReadGoalOptions(server, call));
    server.Run([&](QSqlDatabase &db) {
        TKalmoraCatalogueRowsWriter writer(Report, call.Request.Func);
        AWrite(o ? GoalLines(db, *o) : QList<TGoalLine>(), writer);
        reply.ResultStream = writer.Finish();
    });
    return reply;
}

// "GoalAnalysis" (StartDate1..StartDate7, EndDate, ClientID, ClientStatusID,
// DiagnosisID, ProviderID, DivisionID, LocationID, ActionID, UserID): one row
// per goal of an incident.
TSOAReply GoalAnalysis(TKalmoraServer &server, TCall &call)
{
    return GoalReply(server, call, [](const QList<TGoalLine> &ALines, TKalmoraCatalogueRowsWriter &AWriter) {
        for (const TGoalLine &line : ALines)
            AWriter.Add(GoalRow(line));
    });
}

// "GoalAnalysisSummary" (the same parameters): per goal the number of
// clients' goals reported, how many were met and their average last percentage.
TSOAReply GoalAnalysisSummary(TKalmoraServer &server, TCall &call)
{
    return GoalReply(server, call, [](const QList<TGoalLine> &ALines, TKalmoraCatalogueRowsWriter &AWriter) {
        struct TSum
        {
            QString Code, Description;
            int Count = 0, Met = 0;
            Currency Total;
        };
        std::map<QString, TSum> sums; // by code and description, in that order
        for (const TGoalLine &line : ALines) {
            const QString code = line.Row.value(QStringLiteral("GOAL_CODE")).toString();
            const QString description = line.Row.value(QStringLiteral("GOAL_DESCRIPTION")).toString();
            TSum &s = sums[code.toUpper() + u'\x1f' + description.toUpper()];
            s.Code = code;
            s.Description = description;
            ++s.Count;
            s.Met += GoalRow(line).value(QStringLiteral("MET_ID")).toInt();
            s.Total += *line.Last;
        }
        for (const auto &[key, s] : sums)
            AWriter.Add({{QStringLiteral("GOAL_CODE"), s.Code},
                         {QStringLiteral("GOAL_DESCRIPTION"), s.Description},
                         {QStringLiteral("REPORT_COUNT"), s.Count},
                         {QStringLiteral("MET_COUNT"), s.Met},
                         {QStringLiteral("AVERAGE_PERCENT"),
                          QVariant::fromValue((s.Total / Currency(s.Count)).RoundToCents())}});
    });
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {{Report, "ProgressNoteStatus", ProgressNoteStatus, ReportRight({KalmoraScreens::ProgressNoteStatusReport})},
                              {Report, "GoalAnalysis", GoalAnalysis, ReportRight({KalmoraScreens::GoalAnalysisReport})},
                              {Report, "GoalAnalysisSummary", GoalAnalysisSummary, ReportRight({KalmoraScreens::GoalAnalysisReport})}});
}

// ---------------------------------------------------------------------------
// Demo: Emily Dawson's ankle sprain (incident 304) in the clinical reports

// Her X-ray report as it came from the scanner, kept packed, and the
// diagnosis of her sprain. Fixed IDs of their own, after the rows other
// areas number by "the next free ID".
void LoadScanAndDiagnosisDemo(TKalmoraServer &server, const QDate &today)
{
    QByteArray scan = DemoPdf(QStringLiteral("Dawson, Emily - right ankle X-ray: no fracture"));
    CompressStream(scan, 3);
    const QString day = today.addDays(-23).toString(Qt::ISODate);
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOC_STORAGE (ID, DOC_DATE, STORAGE_CONTENT) VALUES (3301, ?, ?)"),
                {day, scan});
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, DESCRIPTION, DOC_DATE, "
                               "STATUS_PRIMARY, STATUS_SECONDARY, FILE_TYPE, DOCUMENTNAME_ID, LOCATION, COMPRESSED, "
                               "USER_ID, DELETED) VALUES (3301, 104, 304, 'Ankle X-ray report (scan)', ?, 'C', 'C', "
                               "'PDF', 0, '/home/frontdesk/Scans/ankle-xray.pdf', 'Y', 1, 'N')"),
                {day});
    // S93.401 (initial encounter), ankle, sprain.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, "
                               "DIAGNOSISRECURRENCE_ID, BODYPART_ID, INJURY_ID, DELETED, ORDINAL) SELECT 3301, 304, 705, "
                               "744, 724, 731, 'N', 1 WHERE EXISTS (SELECT 1 FROM DIAGNOSIS WHERE ID = 705)"));
}

// Her notes of the last weeks in each status and her initial evaluation.
void LoadPaperworkDemo(TKalmoraServer &server, const QDate &today)
{
    const struct
    {
        int DaysAgo;
        const char *Status, *Subjective;
    } notes[] = {{24, "C", "Ankle swollen, walking with a limp."},
                 {17, "U", "Swelling down, stairs still painful."},
                 {10, "X", "Balance exercises started."},
                 {3, "S", "Jogging on flat ground without pain."}};
    // Above the fixed demo IDs other areas load after this one (notes and
    // documents in the 800s and 900s), so the order of the areas never matters.
    int id = server.Scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(ID) FROM PROGRESS_NOTE), 0), COALESCE((SELECT "
                                          "VALUE FROM SEQUENCES WHERE NAME = 'SEQ_PROGRESSNOTE'), 0), 960)"))
                 .toInt();
    for (const auto &n : notes) {
        const QDate day = today.addDays(-n.DaysAgo);
        server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                                   "NOTE_STATUS, TIME_IN, TIME_OUT, TREATMENT_DURATION, SUBJECTIVE, SUBJECTIVE_TEXT, "
                                   "SIGN_TIMESTAMP, DELETED) VALUES (?, 304, ?, 221, ?, ?, 600, 645, 45, ?, ?, ?, 'N')"),
                    {++id, day.toString(Qt::ISODate), QString::fromLatin1(n.Status), QString::fromLatin1(n.Status),
                     QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 %1}")
                         .arg(QLatin1String(n.Subjective)),
                     QString::fromLatin1(n.Subjective),
                     *n.Status == 'C' ? QVariant(day.toString(Qt::ISODate) + QStringLiteral(" 11:05:00")) : QVariant()});
    }
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = ? WHERE NAME = 'SEQ_PROGRESSNOTE' AND VALUE < ?"), {id, id});
    const int document = server.Scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(ID) FROM DOCUMENT), 0), "
                                                      "COALESCE((SELECT VALUE FROM SEQUENCES WHERE NAME = "
                                                      "'SEQ_DOCUMENT'), 0), 960) + 1"))
                             .toInt();
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = ? WHERE NAME = 'SEQ_DOCUMENT'"), {document});
    server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                               "STATUS_PRIMARY, STATUS_SECONDARY, USER_ID, DELETED) VALUES (?, 104, 304, 221, 'Initial "
                               "ankle evaluation', ?, 'U', 'U', 1, 'N')"),
                {document, today.addDays(-24).toString(Qt::ISODate)});
    LoadScanAndDiagnosisDemo(server, today);
}

// The goal "Full ankle range of motion" (target 100, initial 40) on a sheet
// every week of the last four.
void LoadGoalDemo(TKalmoraServer &server, const QDate &today)
{
    server.Exec(QStringLiteral("INSERT INTO GOAL (CODE, DESCRIPTION) SELECT 'ROM1', 'Full ankle range of motion' WHERE "
                               "NOT EXISTS (SELECT 1 FROM GOAL WHERE CODE = 'ROM1')"));
    const int goal = server.Scalar(QStringLiteral("SELECT ID FROM GOAL WHERE CODE = 'ROM1'")).toInt();
    const std::pair<int, const char *> sheets[] = {{24, "40.00"}, {17, "55.00"}, {10, "70.00"}, {3, "85.00"}};
    for (const auto &[daysAgo, percent] : sheets) {
        const QDate day = today.addDays(-daysAgo);
        server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL_HEADER SET MOST_RECENT = 'N' WHERE INCIDENT_ID = 304"));
        server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL_HEADER (INCIDENT_ID, SERVICE_DATE, LAST_MODIFIED, MOST_RECENT, "
                                   "DELETED) VALUES (304, ?, ?, 'Y', 'N')"),
                    {day.toString(Qt::ISODate), QDateTime(day, QTime(10, 45)).toString(Qt::ISODate)});
        const int header = server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT_GOAL_HEADER WHERE INCIDENT_ID = 304"))
                               .toInt();
        server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL (INCIDENTGOALHEADER_ID, GOAL_ID, DESCRIPTION, "
                                   "TARGET_PERCENTAGE, MET_PERCENTAGE, GOAL_TERM, START_DATE, ORDINAL, TODAY, DURATION, "
                                   "MET, DELETED, UPDATED, SHOW_GOAL) VALUES (?, ?, 'Full ankle range of motion', "
                                   "'100.00', ?, 'L', ?, 1, 'Y', 15, 'N', 'N', 'Y', 'Y')"),
                    {header, goal, QString::fromLatin1(percent), today.addDays(-24).toString(Qt::ISODate)});
    }
}

void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 304")).toInt() == 0 ||
        server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE INCIDENT_ID = 304")).toInt() > 0)
        return;
    const QDate today = QDate::currentDate();
    LoadPaperworkDemo(server, today);
    LoadGoalDemo(server, today);
}

// Loaded last: the goal sheets' own demo fills an empty sheet table only.
const TKalmoraServerAreaRegistrar Registrar({"ClinicalReports", nullptr, Register, LoadDemo, true});

} // namespace KalmoraServerClinicalReportsArea
