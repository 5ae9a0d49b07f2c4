// The daily note reports on the development server: which notes a job
// prints and how they are batched, and per note its captions, sections and
// services.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Exceptions.h"
#include "Reports/KalmoraServer.DocumentPrint.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSqlQuery>

#include <tuple>

namespace KalmoraServerNoteReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const char *const LiveNote = "COALESCE(N.DELETED, 'N') <> 'Y'";

TSOAReply Stream(TKalmoraServer &server, TCall &call, const char *AFunc, const QString &ASql, const QVariantList &ABinds)
{
    return CatalogueRows(server, call, ServiceReport, QLatin1String(AFunc), ASql, ABinds);
}

// The selection of "ProgressNoteID": the queued notes, else the criteria.
// The dates and status travel with a queue too (its moment and "*"); only
// the criteria read them.
void NoteCriteria(const TCall &call, QStringList &AWhere, QVariantList &ABinds)
{
    const QString start = OptionalParamDay(call, QStringLiteral("StartDate"));
    const QString end = OptionalParamDay(call, QStringLiteral("EndDate"));
    const QString status = VarToStr(call.Param(QStringLiteral("StatusCode"))).trimmed().toUpper();
    if (const int queue = ParamID(call, QStringLiteral("NotesQueueID")); queue > 0) {
        // Notes the user named print as named: the list of deleted notes
        // prints its flagged ones, as it prints one alone.
        AWhere << QStringLiteral("N.ID IN (SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ?)");
        ABinds << queue;
    } else {
        AWhere << QLatin1String(LiveNote);
        if (start.isEmpty() || end.isEmpty())
            throw Exception(QStringLiteral("%1 is missing.").arg(start.isEmpty() ? QStringLiteral("StartDate")
                                                                                 : QStringLiteral("EndDate")));
        AWhere << QStringLiteral("N.SERVICE_DATE BETWEEN ? AND ?");
        ABinds << start << end;
        if (!status.isEmpty() && status != QLatin1String("*")) {
            AWhere << QStringLiteral("COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY) = ?");
            ABinds << status;
        }
    }
    // An office chooses the notes of its appointments (a note without one
    // goes with its client's office).
    if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(
            call, QStringLiteral("LocationID"),
            QStringLiteral("COALESCE((SELECT A.LOCATION_ID FROM APPOINTMENT A WHERE A.ID = N.APPOINTMENT_ID), "
                           "(SELECT CL.LOCATION_ID FROM CLIENT CL WHERE CL.ID = I.CLIENT_ID))"));
        !offices.isEmpty())
        AWhere << offices;
    // A payor selects the notes of the incidents it covers.
    const std::pair<const char *, const char *> filters[] = {
        {"ProviderID", "N.PROVIDER_ID = ?"},
        {"PayorID", "EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM P WHERE P.INCIDENT_ID = N.INCIDENT_ID AND P.PAYOR_ID = ?)"},
        {"DivisionID", "I.DIVISION_ID = ?"},
        {"BillingLocationID", "I.BILLINGLOCATION_ID = ?"},
        {"IncidentID", "N.INCIDENT_ID = ?"}};
    for (const auto &[param, condition] : filters)
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(param), QLatin1String(condition), AWhere, ABinds);
}

// "ProgressNoteID": one row per note (NOTE_ID), or for the compact form one
// per incident with its notes (NOTE_IDS), in the order asked: by date (1
// newest first), grouped by provider when asked.
TSOAReply ProgressNoteID(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NotesQueueID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                       QStringLiteral("StatusCode"), QStringLiteral("DisplayOrder"), QStringLiteral("ProviderID"),
                       QStringLiteral("PayorID"), QStringLiteral("DivisionID"), QStringLiteral("BillingLocationID"),
                       QStringLiteral("IsVelmara"), QStringLiteral("GroupNotesByProvider"), QStringLiteral("IsCompact"),
                       QStringLiteral("IncidentID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID")});
    // Both editions print the same notes; the flag is only checked.
    YesNoParam(call, QStringLiteral("IsVelmara"));
    QStringList where;
    QVariantList binds;
    NoteCriteria(call, where, binds);
    QString order = VarToInt(call.Param(QStringLiteral("DisplayOrder"))) == 1 ? QStringLiteral("N.SERVICE_DATE DESC, N.ID DESC")
                                                                              : QStringLiteral("N.SERVICE_DATE, N.ID");
    if (ParamYes(call, QStringLiteral("GroupNotesByProvider")))
        order.prepend(QStringLiteral("N.PROVIDER_ID, "));
    const QString notes = QStringLiteral("SELECT N.ID, N.INCIDENT_ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = "
                                         "N.INCIDENT_ID WHERE %1 ORDER BY %2")
                              .arg(where.join(QStringLiteral(" AND ")), order);
    const QString sql = ParamYes(call, QStringLiteral("IsCompact"))
                            ? QStringLiteral("SELECT NULL, GROUP_CONCAT(ID) FROM (SELECT ID, INCIDENT_ID, ROW_NUMBER() OVER () "
                                             "AS R FROM (%1)) GROUP BY INCIDENT_ID ORDER BY MIN(R)")
                                  .arg(notes)
                            : QStringLiteral("SELECT ID, NULL FROM (%1)").arg(notes);
    return Stream(server, call, "ProgressNoteID", sql, binds);
}

// "ProgressNoteCaption" (NoteID, IsCompactVersion): the title and the
// section captions the practice set, else the usual ones. A single note's
// sections the practice times carry the note's minutes ("Subjective (15
// min)"); the compact form, several notes under one caption, carries none.
TSOAReply ProgressNoteCaption(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteID"), QStringLiteral("IsCompactVersion")});
    const QString compact = YesNoParam(call, QStringLiteral("IsCompactVersion"));
    const int given = ParamID(call, QStringLiteral("NoteID"), 0);
    const int note = compact == QLatin1String("Y") ? 0 : given;
    QStringList columns;
    const std::tuple<const char *, const char *, const char *> captions[] = {
        {"PROGRESSNOTE_REPORT_TITLE", "Progress Note", nullptr},
        {"SUBJECTIVE_CAPTION", "Subjective", "SUBJECTIVE"},
        {"OBJECTIVE_CAPTION", "Objective", "OBJECTIVE"},
        {"ASSESSMENT_CAPTION", "Assessment", "ASSESSMENT"},
        {"PLAN_CAPTION", "Plan", "PLAN"}};
    QStringList have;
    server.Run([&](QSqlDatabase &db) { have = TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA")); });
    for (const auto &[column, fallback, section] : captions) {
        QString caption = have.contains(QLatin1String(column))
                              ? QStringLiteral("COALESCE((SELECT NULLIF(TRIM(%1), '') FROM KALMORA ORDER BY ID LIMIT 1), '%2')")
                                    .arg(QLatin1String(column), QLatin1String(fallback))
                              : QStringLiteral("'%1'").arg(QLatin1String(fallback));
        const QString timed = section ? QLatin1String(section) + QStringLiteral("_TIMED") : QString();
        if (section && have.contains(timed))
            caption = QStringLiteral("%1 || CASE WHEN (SELECT %2 FROM KALMORA ORDER BY ID LIMIT 1) = 'Y' AND "
                                     "N.%3_DURATION > 0 THEN ' (' || N.%3_DURATION || ' min)' ELSE '' END")
                          .arg(caption, timed, QLatin1String(section));
        columns << caption;
    }
    return Stream(server, call, "ProgressNoteCaption",
                  QStringLiteral("SELECT %1 FROM (SELECT 1) LEFT JOIN PROGRESS_NOTE N ON N.ID = ?").arg(columns.join(QStringLiteral(", "))),
                  {note});
}

// A select list in the catalogue's field order: the expression a name
// maps to, Null for the fields this server does not keep.
QString SelectList(const char *AFunc, const QHash<QString, QString> &AExpressions)
{
    return DeclaredSelect(CatalogueFunctionFields(ServiceReport, QLatin1String(AFunc)), AExpressions);
}

// The note columns both note queries share (alias N for the note, I for its incident).
QHash<QString, QString> NoteColumns(TKalmoraServer &server)
{
    QStringList incident;
    server.Run([&](QSqlDatabase &db) { incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")); });
    const auto col = [&incident](const char *AName) {
        return incident.contains(QLatin1String(AName)) ? QStringLiteral("I.") + QLatin1String(AName) : QStringLiteral("NULL");
    };
    return {{QStringLiteral("NOTE_ID"), QStringLiteral("N.ID")},
            {QStringLiteral("INCIDENT_ID"), QStringLiteral("N.INCIDENT_ID")},
            {QStringLiteral("SERVICE_DATE"), QStringLiteral("N.SERVICE_DATE")},
            {QStringLiteral("VISITS"), QStringLiteral("(SELECT COUNT(*) FROM PROGRESS_NOTE V WHERE V.INCIDENT_ID = "
                                                      "N.INCIDENT_ID AND COALESCE(V.DELETED, 'N') <> 'Y' AND "
                                                      "V.SERVICE_DATE <= N.SERVICE_DATE)")},
            {QStringLiteral("TREATMENT_DURATION"), QStringLiteral("N.TREATMENT_DURATION")},
            {QStringLiteral("INCIDENT_DESCRIPTION"), QStringLiteral("I.DESCRIPTION")},
            {QStringLiteral("INJURY_DATE"), col("INJURY_DATE")},
            {QStringLiteral("REFERRAL_DATE"), col("REFERRAL_DATE")},
            {QStringLiteral("ASSESSMENT_DATE"), col("ASSESSMENT_DATE")},
            {QStringLiteral("PHYSICIAN_NAME"),
             QStringLiteral("(SELECT COALESCE(D.DISPLAY_NAME, TRIM(COALESCE(D.FIRST_NAME, '') || ' ' || COALESCE(D.LAST_NAME, "
                            "''))) FROM CONTACT D WHERE D.ID = %1)")
                 .arg(col("INCIDENT_DOCTORID"))},
            {QStringLiteral("DIAGNOSIS_COUNT"), QStringLiteral("0")},
            {QStringLiteral("KIND"), QStringLiteral("CASE WHEN N.ANNOTATION = 'Y' THEN 1 ELSE 0 END")},
            {QStringLiteral("FIRST_PRIMARY"), QStringLiteral("N.SIGN_TIMESTAMP")},
            {QStringLiteral("FIRST_SECONDARY"), QStringLiteral("N.SUPERVISOR_SIGN_TIMESTAMP")}};
}

// The header lines of the print options (alias N for the note, I its
// incident): the payors' IDs, and the physician named under his signature
// line (the note's own physician, else the incident's).
void AddPrintColumns(TKalmoraServer &server, QHash<QString, QString> &AColumns, const KalmoraDocumentPrint::TOptions &AOptions)
{
    AColumns.insert(QStringLiteral("PAYOR_ID_INFO"), KalmoraDocumentPrint::PayorIDInfoSql(AOptions, QStringLiteral("N.INCIDENT_ID")));
    if (!AOptions.PhysicianSign)
        return;
    QStringList incident;
    server.Run([&](QSqlDatabase &db) { incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")); });
    const QString physician = incident.contains(QLatin1String("INCIDENT_DOCTORID"))
                                  ? QStringLiteral("COALESCE(N.DOCTOR_ID, I.INCIDENT_DOCTORID)")
                                  : QStringLiteral("N.DOCTOR_ID");
    AColumns.insert(QStringLiteral("PHYSICIAN_ID"), physician);
    AColumns.insert(QStringLiteral("PHYSICIAN_DISPLAYNAME"),
                    QStringLiteral("(SELECT COALESCE(NULLIF(D.DISPLAY_NAME, ''), TRIM(COALESCE(D.FIRST_NAME, '') || ' ' || "
                                   "COALESCE(D.LAST_NAME, ''))) FROM CONTACT D WHERE D.ID = %1)")
                        .arg(physician));
}

// "ProgressNote" (NoteID, ShowBodyChart, ...): the note's header once per
// section (1 Subjective .. 4 Plan), each with its rich and plain text.
TSOAReply ProgressNote(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteID"), QStringLiteral("ShowBodyChart"), QStringLiteral("IncludePayorID"),
                       QStringLiteral("IncludePhysicianSign"), QStringLiteral("IncludeClientSignature"),
                       QStringLiteral("IsUSEdition")});
    QStringList sections;
    const char *const names[] = {"SUBJECTIVE", "OBJECTIVE", "ASSESSMENT", "PLAN"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QLatin1String(names[i]);
        sections << QStringLiteral("SELECT ID, %1 AS T, %2 AS M, %3_TEXT AS X, %3_DURATION AS D FROM PROGRESS_NOTE")
                        .arg(i + 1)
                        .arg(i == 3 ? QStringLiteral("PLAN_NOTE") : name, name);
    }
    QHash<QString, QString> columns = NoteColumns(server);
    columns.insert(QStringLiteral("SUB_TITLE"), QStringLiteral("S.T"));
    columns.insert(QStringLiteral("SUB_MEMO"), QStringLiteral("S.M"));
    columns.insert(QStringLiteral("SUB_TEXT"), QStringLiteral("S.X"));
    columns.insert(QStringLiteral("SUB_DURATION"), QStringLiteral("S.D"));
    const bool chart = VarToStr(call.Param(QStringLiteral("ShowBodyChart"))).toUpper() == QLatin1String("Y");
    columns.insert(QStringLiteral("BODY_MAP"), chart ? QStringLiteral("N.BODY_MAP") : QStringLiteral("NULL"));
    const KalmoraDocumentPrint::TOptions options = KalmoraDocumentPrint::ReadOptions(call);
    AddPrintColumns(server, columns, options);
    if (options.ClientSignature) {
        columns.insert(QStringLiteral("CLIENT_SIGNATURE"), QStringLiteral("N.SIGNATURE"));
        columns.insert(QStringLiteral("CLIENT_SIGNATURE_STAMP"), QStringLiteral("N.SIGNATURE_STAMP"));
    }
    const QString sql = QStringLiteral("SELECT %1 FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID JOIN (%2) S "
                                       "ON S.ID = N.ID WHERE N.ID = ? AND %3 ORDER BY S.T")
                            .arg(SelectList("ProgressNote", columns), sections.join(QStringLiteral(" UNION ALL ")),
                                 QLatin1String(LiveNote));
    return Stream(server, call, "ProgressNote", sql, {VarToInt(call.Param(QStringLiteral("NoteID")))});
}

// Which services a note prints ("ServiceType"): "N" none, "Y" and "D" the
// note's services, "P" those its provider performed (a service not yet
// posted counts as the note's provider's).
QString ServiceTypeOf(const TCall &call)
{
    QString type = VarToStr(call.Param(QStringLiteral("ServiceType"))).trimmed().toUpper();
    if (type.isEmpty())
        type = QStringLiteral("N");
    if (type != QLatin1String("N") && type != QLatin1String("Y") && type != QLatin1String("P") && type != QLatin1String("D"))
        throw Exception(QStringLiteral("Invalid value <%1> of ServiceType.").arg(type));
    return type;
}

// The services of notes as a table (S, joined to its note N): NOTE_ID,
// FEE_CODE, FEE_DESCRIPTION, LOCATION_CODE (the place of service's code, only
// with ALocationCode), UNITS, ITEMS, DURATION, MODIFIER_CODES, TOTAL_DURATION
// and SERVICE_ORDER; ALocationCode off leaves the code empty.
QString NoteServicesSql(const QString &AType, bool ALocationCode)
{
    return QStringLiteral(
               "SELECT S.PROGRESSNOTE_ID AS NOTE_ID, F.CODE AS FEE_CODE, F.DESCRIPTION AS FEE_DESCRIPTION, %1 AS "
               "LOCATION_CODE, S.UNITS AS UNITS, 1 AS ITEMS, S.DURATION AS DURATION, TRIM(COALESCE(S.MODIFIER_CODE1, '') "
               "|| ' ' || COALESCE(S.MODIFIER_CODE2, '') || ' ' || COALESCE(S.MODIFIER_CODE3, '')) AS MODIFIER_CODES, "
               "(SELECT SUM(T.DURATION) FROM PROGRESSNOTE_SERVICE T WHERE T.PROGRESSNOTE_ID = S.PROGRESSNOTE_ID) AS "
               "TOTAL_DURATION, S.ID AS SERVICE_ORDER FROM PROGRESSNOTE_SERVICE S JOIN PROGRESS_NOTE SN ON SN.ID = "
               "S.PROGRESSNOTE_ID LEFT JOIN FEE F ON F.ID = S.FEE_ID WHERE %2")
        .arg(ALocationCode ? QStringLiteral("(SELECT L.CODE FROM SERVICE_LOCATION L WHERE L.ID = S.SERVICELOCATION_ID)")
                           : QStringLiteral("NULL"),
             AType == QLatin1String("N")   ? QStringLiteral("0 = 1")
             : AType == QLatin1String("P") ? QStringLiteral("COALESCE((SELECT T.PROVIDER_ID FROM SERVICE_TRANSACTION T "
                                                            "WHERE T.ID = S.SERVICETRANSACTION_ID), SN.PROVIDER_ID) = "
                                                            "SN.PROVIDER_ID")
                                           : QStringLiteral("1 = 1"));
}

// "ProgressNoteServices" (NoteID, ServiceType, IncludeLocationCode): the
// note's services with their fee, as the service type chooses.
TSOAReply ProgressNoteServices(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteID"), QStringLiteral("ServiceType"), QStringLiteral("IncludeLocationCode")});
    const QString services = NoteServicesSql(ServiceTypeOf(call), ParamYes(call, QStringLiteral("IncludeLocationCode")));
    return Stream(server, call, "ProgressNoteServices",
                  QStringLiteral("SELECT NOTE_ID, FEE_CODE, FEE_DESCRIPTION, LOCATION_CODE, UNITS, ITEMS, DURATION, "
                                 "MODIFIER_CODES, TOTAL_DURATION FROM (%1) WHERE NOTE_ID = ? ORDER BY SERVICE_ORDER")
                      .arg(services),
                  {VarToInt(call.Param(QStringLiteral("NoteID")))});
}

// The goal and test sheets of the notes' incidents on the notes' days.
const char *const SheetOfNote = "H.INCIDENT_ID = N.INCIDENT_ID AND H.SERVICE_DATE = N.SERVICE_DATE AND "
                                "COALESCE(H.DELETED, 'N') <> 'Y'";

// The live goals of the notes' sheets; "Y" leaves out the goals met
// ("NoMetGoals"), or those not worked on that day ("TodayGoalsOnly").
QString GoalFilter(const TCall &call, const QString &ANotes)
{
    QString where = ANotes + QStringLiteral(" AND %1 AND COALESCE(G.DELETED, 'N') <> 'Y'").arg(QLatin1String(SheetOfNote));
    if (ParamYes(call, QStringLiteral("NoMetGoals")))
        where += QStringLiteral(" AND COALESCE(G.MET, 'N') <> 'Y'");
    if (ParamYes(call, QStringLiteral("TodayGoalsOnly")))
        where += QStringLiteral(" AND COALESCE(G.TODAY, 'N') = 'Y'");
    return where;
}

// "CompactProgressNote" (NoteIDs, ...): one row per note of the list with
// its incident and sections, repeated for each service the service type
// prints (once without); whether its goal sheet has goals to print (under
// the goal filters) and test results; the print options' header lines.
TSOAReply CompactProgressNote(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteIDs"), QStringLiteral("ServiceType"), QStringLiteral("PrintGoals"),
                       QStringLiteral("NoMetGoals"), QStringLiteral("TodayGoalsOnly"), QStringLiteral("PrintTestResults"),
                       QStringLiteral("IncludePayorID"), QStringLiteral("DisplayOrder"), QStringLiteral("IncludePhysicianSign"),
                       QStringLiteral("IncludeLocationCode"), QStringLiteral("IsUSEdition")});
    const QList<int> notes = IDList(call.Param(QStringLiteral("NoteIDs")));
    const QString order = VarToInt(call.Param(QStringLiteral("DisplayOrder"))) == 1 ? QStringLiteral("DESC") : QString();
    const QString services = NoteServicesSql(ServiceTypeOf(call), ParamYes(call, QStringLiteral("IncludeLocationCode")));
    QHash<QString, QString> columns = NoteColumns(server);
    for (const char *section : {"SUBJECTIVE", "OBJECTIVE", "ASSESSMENT", "PLAN_NOTE"})
        columns.insert(QLatin1String(section), QStringLiteral("N.") + QLatin1String(section));
    for (const char *service : {"FEE_CODE", "FEE_DESCRIPTION", "LOCATION_CODE", "UNITS", "ITEMS", "DURATION",
                                "MODIFIER_CODES", "TOTAL_DURATION"})
        columns.insert(QLatin1String(service), QStringLiteral("S.") + QLatin1String(service));
    const QString goals = QStringLiteral("EXISTS (SELECT 1 FROM INCIDENT_GOAL_HEADER H JOIN INCIDENT_GOAL G ON "
                                         "G.INCIDENTGOALHEADER_ID = H.ID WHERE %1)")
                              .arg(GoalFilter(call, QStringLiteral("1 = 1")));
    columns.insert(QStringLiteral("HAS_GOALS"), ParamYes(call, QStringLiteral("PrintGoals"))
                                                    ? QStringLiteral("CASE WHEN %1 THEN 'Y' ELSE 'N' END").arg(goals)
                                                    : QStringLiteral("'N'"));
    columns.insert(QStringLiteral("HAS_TESTRESULTS"),
                   ParamYes(call, QStringLiteral("PrintTestResults"))
                       ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM INCIDENT_TEST_HEADER H JOIN INCIDENT_TEST T ON "
                                        "T.INCIDENTTESTHEADER_ID = H.ID WHERE %1 AND COALESCE(T.DELETED, 'N') <> 'Y') THEN "
                                        "'Y' ELSE 'N' END")
                             .arg(QLatin1String(SheetOfNote))
                       : QStringLiteral("'N'"));
    AddPrintColumns(server, columns, KalmoraDocumentPrint::ReadOptions(call));
    return Stream(server, call, "CompactProgressNote",
                  QStringLiteral("SELECT %1 FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID LEFT JOIN (%5) S ON "
                                 "S.NOTE_ID = N.ID WHERE N.ID IN (%2) AND %3 ORDER BY N.SERVICE_DATE %4, N.ID %4, "
                                 "S.SERVICE_ORDER")
                      .arg(SelectList("CompactProgressNote", columns), IDsIn(), QLatin1String(LiveNote), order, services),
                  {IDArray(notes)});
}

// "ProgressNoteGoals" (NoteIDs, NoMetGoals, TodayGoalsOnly): the goals of
// the notes' goal sheets ("0": none).
TSOAReply ProgressNoteGoals(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteIDs"), QStringLiteral("NoMetGoals"), QStringLiteral("TodayGoalsOnly")});
    const QString where = GoalFilter(call, QStringLiteral("N.ID IN (%1)").arg(IDsIn()));
    return Stream(server, call, "ProgressNoteGoals",
                  QStringLiteral("SELECT H.INCIDENT_ID, H.SERVICE_DATE, G.DESCRIPTION, G.MET, G.MET_DATE, G.MET_PERCENTAGE, "
                                 "G.COMMENTS, G.GOAL_TERM, G.START_DATE, G.TODAY, G.TARGET_PERCENTAGE FROM PROGRESS_NOTE N "
                                 "JOIN INCIDENT_GOAL_HEADER H ON %1 JOIN INCIDENT_GOAL G ON G.INCIDENTGOALHEADER_ID = H.ID "
                                 "WHERE %2 ORDER BY N.SERVICE_DATE, N.ID, G.ORDINAL, G.ID")
                      .arg(QLatin1String(SheetOfNote), where),
                  {IDArray(IDList(call.Param(QStringLiteral("NoteIDs"))))});
}

// "TreatmentNoteGoals" (NoteID, NoMetGoals, TodayGoalsOnly): the goals of
// the note's goal sheet with the minutes spent on them.
TSOAReply TreatmentNoteGoals(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteID"), QStringLiteral("NoMetGoals"), QStringLiteral("TodayGoalsOnly")});
    const QString where = GoalFilter(call, QStringLiteral("N.ID = ?"));
    return Stream(server, call, "TreatmentNoteGoals",
                  QStringLiteral("SELECT H.ID, G.DESCRIPTION, G.COMMENTS, G.GOAL_TERM, NULL, G.DURATION, SUM(G.DURATION) "
                                 "OVER () FROM PROGRESS_NOTE N JOIN INCIDENT_GOAL_HEADER H ON %1 JOIN INCIDENT_GOAL G ON "
                                 "G.INCIDENTGOALHEADER_ID = H.ID WHERE %2 ORDER BY G.ORDINAL, G.ID")
                      .arg(QLatin1String(SheetOfNote), where),
                  {VarToInt(call.Param(QStringLiteral("NoteID")))});
}

// "ProgressNoteTestResults" (NoteIDs): the scores of the notes' test sheets.
TSOAReply ProgressNoteTestResults(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteIDs")});
    return Stream(server, call, "ProgressNoteTestResults",
                  QStringLiteral("SELECT H.INCIDENT_ID, H.SERVICE_DATE, F.DESCRIPTION, T.SCORE FROM PROGRESS_NOTE N JOIN "
                                 "INCIDENT_TEST_HEADER H ON %1 JOIN INCIDENT_TEST T ON T.INCIDENTTESTHEADER_ID = H.ID LEFT "
                                 "JOIN FUNCTIONAL_TEST F ON F.ID = T.FUNCTIONALTEST_ID WHERE N.ID IN (%2) AND "
                                 "COALESCE(T.DELETED, 'N') <> 'Y' ORDER BY N.SERVICE_DATE, N.ID, T.ID")
                      .arg(QLatin1String(SheetOfNote), IDsIn()),
                  {IDArray(IDList(call.Param(QStringLiteral("NoteIDs"))))});
}

// "ProgressNoteBodyChart" (NoteID): the marks of the note's body chart.
TSOAReply ProgressNoteBodyChart(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("NoteID")});
    return Stream(server, call, "ProgressNoteBodyChart",
                  QStringLiteral("SELECT ID, PAIN_LEVEL, SYMPTOM_SHARP, SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, "
                                 "SYMPTOM_BURNING, SYMPTOM_TINGLING, HOW_OFTEN, SYMPTOM_DESCRIPTION FROM "
                                 "PROGRESSNOTE_BODYMAP WHERE PROGRESSNOTE_ID = ? ORDER BY ID"),
                  {VarToInt(call.Param(QStringLiteral("NoteID")))});
}

void Register(TKalmoraServer &server)
{
    // A note printed from the screens that show it, its quick services or its report.
    const TKalmoraAccess printing =
        ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::ProgressNoteReport, KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}));
    RegisterHandlers(server, {
                                 {ServiceReport, "ProgressNoteID", ProgressNoteID, printing},
                                 {ServiceReport, "ProgressNoteCaption", ProgressNoteCaption, printing},
                                 {ServiceReport, "ProgressNote", ProgressNote, printing},
                                 {ServiceReport, "ProgressNoteServices", ProgressNoteServices, printing},
                                 {ServiceReport, "CompactProgressNote", CompactProgressNote, printing},
                                 {ServiceReport, "ProgressNoteGoals", ProgressNoteGoals, printing},
                                 {ServiceReport, "TreatmentNoteGoals", TreatmentNoteGoals, printing},
                                 {ServiceReport, "ProgressNoteTestResults", ProgressNoteTestResults, printing},
                                 {ServiceReport, "ProgressNoteBodyChart", ProgressNoteBodyChart, printing},
                             });
}

const TKalmoraServerAreaRegistrar Registrar({"NoteReports", nullptr, Register, nullptr});

} // namespace KalmoraServerNoteReportsArea
