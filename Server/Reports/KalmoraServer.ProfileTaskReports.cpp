// The client profile's detail queries (diagnoses, goals, payors, tasks,
// treatment plan and comments of a client, or of one of its incidents), the
// client missing fields report, the functional test results and the task
// status report with their export rows.
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>

#include <tuple>

namespace KalmoraServerProfileTaskReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// All handlers in Register are filed under this one service name. It is built before Registrar,
// because objects at namespace scope in one source file are built in the order of their
// definition.
const QString Report = QLatin1String(KalmoraServiceNames::Report);

// The incidents a profile covers: the one chosen, else every incident of the client.
QString ProfileIncidents(const TCall &call, QVariantList &ABinds)
{
    // Builds the subselect that the profile queries place inside IN (...), and adds its values to
    // ABinds in the order of its question marks: the client first, then the incident if one is
    // chosen. Client 12 with incident 40 gives two marks and the binds 12, 40; client 12 with
    // incident 0 gives one mark and the bind 12.
    const int client = ParamID(call, QStringLiteral("ClientID"));
    const int incident = ParamID(call, QStringLiteral("IncidentID"));
    ABinds << client;
    // The client condition stays beside the chosen incident, so an incident ID that belongs to
    // another client selects nothing instead of showing that client's record.
    if (incident > 0) {
        ABinds << incident;
        return QStringLiteral("SELECT X.ID FROM INCIDENT X WHERE X.CLIENT_ID = ? AND X.ID = ?");
    }
    return QStringLiteral("SELECT X.ID FROM INCIDENT X WHERE X.CLIENT_ID = ? AND COALESCE(X.DELETED, 'N') <> 'Y'");
}

// Shared path of the five profile queries that work by incident. ASql must hold %1 where the
// incident subselect goes and no question mark of its own, since the binds cover only the marks
// that ProfileIncidents writes.
TSOAReply ProfileRows(TKalmoraServer &server, TCall &call, const QStringList &AKnown, const QString &ASql)
{
    DeclareParams(call, AKnown);
    QVariantList binds;
    // Fills binds as a side effect, so it has to run before binds is handed to ReportRows.
    const QString incidents = ProfileIncidents(call, binds);
    return ReportRows(server, call, ASql.arg(incidents), binds);
}

// ProfileIncidents reads both of these names, so each handler that goes through ProfileRows passes
// this same list.
const QStringList ProfileParams{QStringLiteral("ClientID"), QStringLiteral("IncidentID")};

// The alias ID stands for the INCIDENT_DIAGNOSIS row, so ID.ID is the key of that row and serves
// as the last tie-break after the ordinal. A diagnosis recorded on two of the covered incidents is
// listed twice, once under each.
TSOAReply ClientProfileDiagnosis(TKalmoraServer &server, TCall &call)
{
    return ProfileRows(server, call, ProfileParams,
                       QStringLiteral("SELECT D.CODE AS CODE, D.DESCRIPTION AS DESCRIPTION FROM INCIDENT_DIAGNOSIS ID "
                                      "JOIN DIAGNOSIS D ON D.ID = ID.DIAGNOSIS_ID WHERE ID.INCIDENT_ID IN (%1) AND "
                                      "COALESCE(ID.DELETED, 'N') <> 'Y' ORDER BY ID.INCIDENT_ID, ID.ORDINAL, ID.ID"));
}

// A description entered on the incident's goal wins over the one in GOAL; NULLIF turns an empty
// text into NULL so that COALESCE moves on to the catalogue text. The LEFT JOIN keeps goals
// without a GOAL row, whose CODE is then NULL. The incident is known only through the header, so a
// deleted header hides all its goals.
TSOAReply ClientProfileGoal(TKalmoraServer &server, TCall &call)
{
    return ProfileRows(server, call, ProfileParams,
                       QStringLiteral("SELECT G.CODE AS CODE, COALESCE(NULLIF(IG.DESCRIPTION, ''), G.DESCRIPTION) AS "
                                      "DESCRIPTION FROM INCIDENT_GOAL IG JOIN INCIDENT_GOAL_HEADER H ON H.ID = "
                                      "IG.INCIDENTGOALHEADER_ID LEFT JOIN GOAL G ON G.ID = IG.GOAL_ID WHERE H.INCIDENT_ID IN "
                                      "(%1) AND COALESCE(IG.DELETED, 'N') <> 'Y' AND COALESCE(H.DELETED, 'N') <> 'Y' ORDER "
                                      "BY H.INCIDENT_ID, IG.ORDINAL, IG.ID"));
}

// Starts from the billing rules and leaves out those where the client pays for himself (PARTY_ID
// equal to CLIENT_ID). The policy claim is matched on both incident and payor and is a LEFT JOIN,
// so a payor without a claim still appears, with NULL policy fields. Two claims of one payor on
// one incident give two rows for each of its billing rules.
TSOAReply ClientProfilePayorList(TKalmoraServer &server, TCall &call)
{
    // The text is filled in two rounds. This arg call puts in the name expressions for %2 to %4
    // and replaces %1 by the literal text %1, which leaves that marker in place for ProfileRows to
    // fill with the incident subselect. Without that first argument the name of P would land in %1
    // and the numbering would shift.
    return ProfileRows(
        server, call, ProfileParams,
        QStringLiteral("SELECT %2 AS PAYOR, P.STREET AS STREET, P.CITY AS CITY, (SELECT RG.CODE FROM REGIONS RG WHERE "
                       "RG.ID = P.REGION_ID) AS REGION, (SELECT K.DESCRIPTION FROM CLIENTS_COUNTRY K WHERE K.ID = "
                       "P.COUNTRY_ID) AS COUNTRY, P.POSTAL_CODE AS POSTAL_CODE, P.COUNTRY_ID AS COUNTRY_ID, P.WORK_PHONE "
                       "AS WORK_PHONE, P.FAX AS FAX, (SELECT %3 FROM CONTACT A WHERE A.ID = PC.ADJUSTER_ID) AS ADJUSTER, "
                       "(SELECT %4 FROM CONTACT H WHERE H.ID = PC.POLICYHOLDER_CONTACTID) AS POLICY_HOLDER, "
                       "PC.POLICYHOLDER_RELATIONSHIP AS POLICY_HOLDERDESC, PC.POLICYHOLDER_EMPLOYER AS "
                       "POLICYHOLDER_EMPLOYER, PC.POLICY_NUMBER AS POLICY_NUMBER, PC.ID_NUMBER AS ID_NUMBER, "
                       "PC.CLAIM_NUMBER AS CLAIM_NUMBER, PC.GROUP_NUMBER AS GROUP_NUMBER, PC.PREAPPROVAL_DATE AS "
                       "APPROVAL_DATE, B.TOTAL_AMOUNT AS TOTAL_AMOUNT, B.PERCENTAGE AS PERCENTAGE, B.VISITS AS VISITS, "
                       "B.COVERAGE_TO AS COVERAGE_TO FROM INCIDENT_BILLINGRULE B JOIN CONTACT P ON P.ID = B.PARTY_ID "
                       "LEFT JOIN INCIDENT_POLICYCLAIM PC ON PC.INCIDENT_ID = B.INCIDENT_ID AND PC.PAYOR_ID = B.PARTY_ID "
                       "WHERE B.INCIDENT_ID IN (%1) AND B.PARTY_ID <> B.CLIENT_ID AND COALESCE(B.DELETED, 'N') <> 'Y' "
                       "ORDER BY B.INCIDENT_ID, B.ORDINAL, B.ID")
            .arg(QStringLiteral("%1"), PartyNameSql(QStringLiteral("P")), PartyNameSql(QStringLiteral("A")),
                 PartyNameSql(QStringLiteral("H"))));
}

// Lists tasks whether or not they are done; TASK_DATE is NULL for an open one, which is also how
// TaskSource tells open tasks. The order within an incident comes from the task catalogue's
// ordinal, not from the date.
TSOAReply ClientProfileTask(TKalmoraServer &server, TCall &call)
{
    return ProfileRows(server, call, ProfileParams,
                       QStringLiteral("SELECT T.DESCRIPTION AS DESCRIPTION, IT.TASK_DATE AS TASK_DATE FROM INCIDENT_TASK "
                                      "IT JOIN TASK T ON T.ID = IT.TASK_ID WHERE IT.INCIDENT_ID IN (%1) ORDER BY "
                                      "IT.INCIDENT_ID, T.ORDINAL, T.ID"));
}

// Gives one row for each day of a treatment plan, with the plan's own columns repeated: a plan
// with three days gives three rows sharing one TREATMENTPLAN_ID. The deleted test for days sits in
// the ON clause, so a plan with no remaining days still gives one row with NULL day columns; in
// the WHERE clause the test could not tell a deleted day from a plan to keep.
TSOAReply ClientProfileTrPlan(TKalmoraServer &server, TCall &call)
{
    // As in ClientProfilePayorList, %1 is put back as itself for ProfileRows, while %2 becomes the
    // payor's name and %3 the provider's.
    return ProfileRows(
        server, call, ProfileParams,
        QStringLiteral("SELECT TP.ID AS TREATMENTPLAN_ID, NULL AS IEP, COALESCE(NULLIF(TP.FEE_CODE, ''), F.CODE) AS "
                       "FEE_CODE, F.DESCRIPTION AS DESCRIPTION, TP.FREQ AS FREQ, TP.DURATION_PERIOD AS DURATION_PERIOD, "
                       "D.DAY_OF_WEEK AS DAY_OF_WEEK, D.DAY_TIME AS DAY_TIME, D.DURATION AS DURATION, (SELECT %3 FROM "
                       "CONTACT V WHERE V.ID = D.PROVIDER_ID) AS PROVIDER_NAME, TP.COMMENTS AS OFFICE_COMMENTS, "
                       "TP.EFFECTIVE_DATE AS AUTH_DATE, TP.REF_NO AS AUTH_NUMBER, %2 AS PAYOR_NAME, TP.VISITS AS VISITS, "
                       "TP.START_DATE AS AUTH_FROM, TP.EXPIRY_DATE AS AUTH_TO, TP.CONTRACT_START AS CONTRACT_START, "
                       "TP.CONTRACT_END AS CONTRACT_END FROM INCIDENT_TREATMENTPLAN TP LEFT JOIN FEE F ON F.ID = "
                       "TP.FEE_ID LEFT JOIN CONTACT P ON P.ID = TP.PAYOR_ID LEFT JOIN TREATMENTPLAN_DAY D ON "
                       "D.TREATMENTPLAN_ID = TP.ID AND COALESCE(D.DELETED, 'N') <> 'Y' WHERE TP.INCIDENT_ID IN (%1) AND "
                       "COALESCE(TP.DELETED, 'N') <> 'Y' ORDER BY TP.INCIDENT_ID, TP.ID, D.DAY_OF_WEEK, D.DAY_TIME")
            .arg(QStringLiteral("%1"), PartyNameSql(QStringLiteral("P")), PartyNameSql(QStringLiteral("V"))));
}

// The client's comments; client -1 (comments left out) gives none.
TSOAReply ClientProfileNotes(TKalmoraServer &server, TCall &call)
{
    // The notes hang on the contact and not on an incident, so this query does not go through
    // ProfileRows and takes no IncidentID.
    DeclareParams(call, {QStringLiteral("ClientID")});
    // The single question mark is matched by the single bind, the client's ID. Notes of the same
    // date follow their ordinal, then their key, which keeps the order stable from one run to the
    // next.
    return ReportRows(server, call,
                      QStringLiteral("SELECT N.NOTE_DATE AS NOTE_DATE, N.NOTE AS NOTE, N.USER_NAME AS USER_NAME FROM "
                                     "CONTACT_NOTES N WHERE N.CONTACT_ID = ? AND COALESCE(N.DELETED, 'N') <> 'Y' ORDER BY "
                                     "N.NOTE_DATE, N.NOTE_ORDINAL, N.ID"),
                      {ParamID(call, QStringLiteral("ClientID"))});
}

// ---------------------------------------------------------------------------
// Client missing fields

// Per incident, a flag for each part of the record missing a required field:
// the client (birth date, gender), demographics (street, city, postal code, a
// phone), the incident (provider, referral date), statistics (a diagnosis),
// billing rules (none) and policy claims (a payor without its policy). Only
// incidents missing something are listed.
const QString MissingFlags = QStringLiteral(
    "CASE WHEN C.BIRTH_DATE IS NULL OR COALESCE(C.GENDER, '') = '' THEN 1 ELSE 0 END AS CLIENT_FLAG, "
    "CASE WHEN COALESCE(C.STREET, '') = '' OR COALESCE(C.CITY, '') = '' OR COALESCE(C.POSTAL_CODE, '') = '' OR "
    "COALESCE(C.HOME_PHONE, C.WORK_PHONE, C.OTHER_PHONE, '') = '' THEN 1 ELSE 0 END AS DEMOGRAPHICS_FLAG, "
    "CASE WHEN COALESCE(I.PRIMARY_PROVIDERID, 0) <= 0 OR I.REFERRAL_DATE IS NULL THEN 1 ELSE 0 END AS INCIDENT_FLAG, "
    "CASE WHEN NOT EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = I.ID AND COALESCE(D.DELETED, 'N') <> "
    "'Y') THEN 1 ELSE 0 END AS STATISTICS_FLAG, "
    "CASE WHEN NOT EXISTS (SELECT 1 FROM INCIDENT_BILLINGRULE B WHERE B.INCIDENT_ID = I.ID AND COALESCE(B.DELETED, 'N') <> "
    "'Y') THEN 1 ELSE 0 END AS BILLINGRULES_FLAG, "
    "CASE WHEN EXISTS (SELECT 1 FROM INCIDENT_BILLINGRULE B WHERE B.INCIDENT_ID = I.ID AND B.PARTY_ID <> I.CLIENT_ID AND "
    "COALESCE(B.DELETED, 'N') <> 'Y' AND NOT EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM PC WHERE PC.INCIDENT_ID = I.ID AND "
    "PC.PAYOR_ID = B.PARTY_ID AND COALESCE(PC.POLICY_NUMBER, '') <> '')) THEN 1 ELSE 0 END AS POLICYCLAIM_FLAG");

// Builds its WHERE clause piece by piece, with where and binds growing side by side. Each
// condition that holds a question mark must add its value at the same step, because values are
// matched to marks by position only. MissingFlags comes earlier in the SQL text and may therefore
// hold no question mark, or each later bind would shift.
TSOAReply ClientMissingFields(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                       QStringLiteral("DateFields"), QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                       QStringLiteral("LocationID"), QStringLiteral("UserID"), QStringLiteral("ActionID"),
                       QStringLiteral("SecurityUserID")});
    // The order is the contract with DateType: 1 is the referral date, 2 the contact date and 3
    // the assessment date. The names go into the SQL as text, so they come from this fixed list
    // and not from the call.
    static const char *const dateColumns[] = {"I.REFERRAL_DATE", "I.CONTACT_DATE", "I.ASSESSMENT_DATE"};
    // Clamping keeps the index inside the three entries: DateType 0 becomes 1 and reads entry 0,
    // DateType 7 becomes 3 and reads entry 2. A new column needs both a new entry and a higher
    // upper bound.
    const int dateType = qBound(1, ParamID(call, QStringLiteral("DateType")), 3);
    const QString dateColumn = QLatin1String(dateColumns[dateType - 1]);
    // Negative: discharged incidents and clients too; -999 none of the dates.
    const int signedFields = call.HasParam(QStringLiteral("DateFields")) ? VarToInt(call.Param(QStringLiteral("DateFields"))) : 0;
    // The size is a bit set: 1 counts the start date, 2 the end date, 3 both. So -3 applies both
    // dates and includes discharged clients, while 0 applies no date and leaves them out. -999
    // needs its own case because 999 has bits 1 and 2 set and would otherwise demand both dates.
    const int fields = signedFields == -999 ? 0 : std::abs(signedFields);
    QStringList where{QStringLiteral("COALESCE(I.DELETED, 'N') <> 'Y'"), QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    QVariantList binds;
    // Tests the signed value and not fields, which has lost the sign by now. A missing DateFields
    // counts as 0 and so takes this condition.
    if (signedFields >= 0)
        where << QStringLiteral("I.DISCHARGE_DATE IS NULL AND C.DISCHARGE_DATE IS NULL");
    // Both dates travel whichever DateFields counts; only those it counts must be there.
    const QString start = OptionalParamDay(call, QStringLiteral("StartDate"));
    const QString end = OptionalParamDay(call, QStringLiteral("EndDate"));
    // Each tuple ties a bit to its day, its parameter name for the error text and its comparison.
    // With DateFields 2 the first round is skipped and only the end date condition is added.
    // Comparing on DATE() takes off the time of day, so an incident timed on the end day itself
    // still passes.
    for (const auto &[bit, day, name, test] : {std::tuple{1, start, "StartDate", ">="}, std::tuple{2, end, "EndDate", "<="}}) {
        if (!(fields & bit))
            continue;
        // A date that counts but is empty stops the report instead of silently widening the
        // period.
        if (day.isEmpty())
            throw Exception(QStringLiteral("%1 is missing.").arg(QLatin1String(name)));
        where << QStringLiteral("DATE(%1) %2 ?").arg(dateColumn, QLatin1String(test));
        binds << day;
    }
    // Runs after the date loop, so the ID values follow the dates in binds just as their
    // conditions follow them in where.
    AddIDConditions(call,
                    {{"ProviderID", "I.PRIMARY_PROVIDERID = ?"},
                     {"DivisionID", "I.DIVISION_ID = ?"},
                     {"LocationID", "I.BILLINGLOCATION_ID = ?"},
                     {"UserID", "I.USER_ID = ?"}},
                    where, binds);
    // The inner query gives the flags their names so that the outer WHERE can add them up. Each
    // flag is 0 or 1, so a sum above 0 means at least one part is incomplete; an incident with
    // only the diagnosis and the billing rule missing sums to 2. A new flag must also be added to
    // this sum, or incidents missing only that part would not be listed.
    return ReportRows(
        server, call,
        QStringLiteral("SELECT * FROM (SELECT I.ID AS INCIDENT_ID, C.ID AS CLIENT_ID, %1 AS CLIENT_NAME, C.BIRTH_DATE AS "
                       "BIRTH_DATE, C.FILE_NUMBER AS FILE_NUMBER, (SELECT V.DESCRIPTION FROM DIVISION V WHERE V.ID = "
                       "I.DIVISION_ID) AS DIVISION_NAME, I.DESCRIPTION AS INCIDENT_DESCRIPTION, (SELECT U.NAME FROM "
                       "KALMORA_USERS U WHERE U.ID = I.USER_ID) AS USER_NAME, %2 FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                       "I.CLIENT_ID AND C.CONTACT_TYPE = 'PT' WHERE %3) WHERE CLIENT_FLAG + DEMOGRAPHICS_FLAG + "
                       "INCIDENT_FLAG + STATISTICS_FLAG + BILLINGRULES_FLAG + POLICYCLAIM_FLAG > 0 ORDER BY "
                       "UPPER(CLIENT_NAME), INCIDENT_ID")
            .arg(PartyNameSql(QStringLiteral("C")), MissingFlags, where.join(QStringLiteral(" AND "))),
        binds);
}

// ---------------------------------------------------------------------------
// Functional test results: the scores of the tests on the client documents of a period

const QStringList TestResultParams{
    QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DischargedPatientsOnly"),
    QStringLiteral("DischargedFrom"), QStringLiteral("DischargedTo"), QStringLiteral("ManagingProviderID"),
    QStringLiteral("PayorID"),    QStringLiteral("ClientID"),   QStringLiteral("DivisionID"),
    QStringLiteral("FuncTestID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
    QStringLiteral("UserID")};

// The FROM and WHERE of the results that pass every filter (D the document,
// R the result, T the test, I the incident, C the client, P the managing provider).
QString TestResultSource(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    // The three test result handlers leave the parameters to this method, so they accept the same
    // set and filter alike. They put their own column list before the returned text and must add
    // no question mark there, since ABinds starts with the document dates.
    DeclareParams(call, TestResultParams);
    QStringList where{QStringLiteral("DATE(D.DOC_DATE) BETWEEN ? AND ?"), QStringLiteral("COALESCE(D.DELETED, 'N') <> 'Y'")};
    // These two values belong to the BETWEEN that opens where, so they have to go in before any
    // other bind. BETWEEN includes both ends, and DATE() keeps a document timed 17:30 on the last
    // day inside the period.
    ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    // The discharge range travels whatever the switch (the edits' text); it
    // counts, and must be there, only for discharged clients.
    const QString dischargedFrom = OptionalParamDay(call, QStringLiteral("DischargedFrom"));
    const QString dischargedTo = OptionalParamDay(call, QStringLiteral("DischargedTo"));
    // The discharge condition needs an incident: for a document without one, I.DISCHARGE_DATE is
    // NULL, the BETWEEN is not true and the result drops out.
    if (ParamYes(call, QStringLiteral("DischargedPatientsOnly"))) {
        if (dischargedFrom.isEmpty() || dischargedTo.isEmpty())
            throw Exception(QStringLiteral("The discharge dates are missing."));
        where << QStringLiteral("DATE(I.DISCHARGE_DATE) BETWEEN ? AND ?");
        ABinds << dischargedFrom << dischargedTo;
    }
    AddIDConditions(call, {
        {"ManagingProviderID", "I.PRIMARY_PROVIDERID = ?"},
        {"PayorID", "EXISTS (SELECT 1 FROM INCIDENT_BILLINGRULE B WHERE B.INCIDENT_ID = I.ID AND B.PARTY_ID = ? AND "
                    "COALESCE(B.DELETED, 'N') <> 'Y')"},
        {"ClientID", "D.CONTACT_ID = ?"},
        {"DivisionID", "I.DIVISION_ID = ?"},
        {"FuncTestID", "R.FUNCTIONALTEST_ID = ?"},
        {"LocationID", "I.BILLINGLOCATION_ID = ?"}}, where, ABinds);
    // The incident and its provider are LEFT JOINs, so results on a document without an incident
    // remain while no filter asks for incident data. The aliases D, R, T, I, C and P are used by
    // the callers' column lists and ORDER BY, so renaming one here breaks them.
    return QStringLiteral("FROM DOCUMENT_FUNCTIONALTEST R JOIN DOCUMENT D ON D.ID = R.DOCUMENT_ID JOIN FUNCTIONAL_TEST T "
                          "ON T.ID = R.FUNCTIONALTEST_ID JOIN CONTACT C ON C.ID = D.CONTACT_ID LEFT JOIN INCIDENT I ON "
                          "I.ID = D.INCIDENT_ID LEFT JOIN CONTACT P ON P.ID = I.PRIMARY_PROVIDERID WHERE ") +
           where.join(QStringLiteral(" AND "));
}

TSOAReply TestResultAnalysis(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    // Must come before ReportRows, as it fills binds while building the text.
    const QString source = TestResultSource(server, call, binds);
    // The client name expression is used twice through the same %1, once as a column and once for
    // sorting, so both stay the same. All three markers are filled in one arg call.
    return ReportRows(server, call,
                      QStringLiteral("SELECT D.DOC_DATE AS SERVICE_DATE, C.ID AS CLIENT_ID, %1 AS CLIENT_NAME, I.ID AS "
                                     "INCIDENT_ID, %2 AS MANAGING_PROVIDER, T.ID AS FUNCTIONALTEST_ID, T.DESCRIPTION AS "
                                     "FUNCTIONALTEST_NAME, R.SCORE AS SCORE %3 ORDER BY D.DOC_DATE, UPPER(%1), T.ID")
                          .arg(PartyNameSql(QStringLiteral("C")), PartyNameSql(QStringLiteral("P")), source),
                      binds);
}

TSOAReply TestResultSummary(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    const QString source = TestResultSource(server, call, binds);
    // COUNT(*) counts results and COUNT(DISTINCT C.ID) counts clients: one client with the scores
    // 4, 5 and 5 on a test gives 3, 1 and an average of 4.67. AVG passes over NULL scores, while
    // COUNT(*) still counts their rows.
    return ReportRows(server, call,
                      QStringLiteral("SELECT T.ID AS FUNCTIONALTEST_ID, T.DESCRIPTION AS FUNCTIONALTEST_NAME, COUNT(*) AS "
                                     "FUNCTIONALTEST_COUNT, COUNT(DISTINCT C.ID) AS PATIENT_COUNT, ROUND(AVG(R.SCORE), 2) "
                                     "AS AVERAGE_SCORE %1 GROUP BY T.ID, T.DESCRIPTION ORDER BY UPPER(T.DESCRIPTION), T.ID")
                          .arg(source),
                      binds);
}

// Export form of TestResultAnalysis: the same filters through TestResultSource, but names split
// into last and first, and two diagnosis columns added for the incident.
TSOAReply TestResultAnalysisExp(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    const QString source = TestResultSource(server, call, binds);
    // The incident's first diagnosis code and its second diagnosis' body part.
    const QString diagnosis = QStringLiteral(
        "(SELECT %1 FROM INCIDENT_DIAGNOSIS X %2 WHERE X.INCIDENT_ID = I.ID AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY "
        "X.ORDINAL, X.ID LIMIT 1 OFFSET %3)");
    // The diagnosis template is filled twice before it enters the query. OFFSET counts from 0, so
    // 0 takes the first row for DIAG_CODE1 and 1 the second for BODY_PART2. LIMIT 1 keeps each
    // subselect to a single value, and an incident with too few diagnoses gives NULL there, not a
    // lost row.
    return ReportRows(
        server, call,
        QStringLiteral("SELECT D.DOC_DATE AS SERVICE_DATE, C.LAST_NAME AS CLIENT_LASTNAME, C.FIRST_NAME AS "
                       "CLIENT_FIRSTNAME, I.DESCRIPTION AS INCIDENT_DESCRIPTION, %1 AS DIAG_CODE1, %2 AS BODY_PART2, "
                       "P.LAST_NAME AS MANAGINGPROVIDER_LASTNAME, P.FIRST_NAME AS MANAGINGPROVIDER_FIRSTNAME, "
                       "T.DESCRIPTION AS FUNCTIONALTEST_NAME, R.SCORE AS SCORE %3 ORDER BY D.DOC_DATE, "
                       "UPPER(C.LAST_NAME), T.ID")
            .arg(diagnosis.arg(QStringLiteral("DG.CODE"), QStringLiteral("JOIN DIAGNOSIS DG ON DG.ID = X.DIAGNOSIS_ID"),
                               QStringLiteral("0")),
                 diagnosis.arg(QStringLiteral("BP.CODE"), QStringLiteral("JOIN BODYPART BP ON BP.ID = X.BODYPART_ID"),
                               QStringLiteral("1")),
                 source),
        binds);
}

// ---------------------------------------------------------------------------
// Task status: the incidents' follow-up tasks, completed in a period (1) or still open (2)

QString TaskSource(const TCall &call, QVariantList &ABinds)
{
    // Gives TaskStatus and TaskStatusExp the same parameters, filters and joins, so the report and
    // its export cover the same tasks. ABinds is filled in the order of the conditions: contact
    // dates, then completion dates if used, then IDs.
    DeclareParams(call, {QStringLiteral("TaskID"), QStringLiteral("TaskTypeID"), QStringLiteral("StartDate"),
                       QStringLiteral("EndDate"), QStringLiteral("ExcludeDischargedPatients"), QStringLiteral("DivisionID"),
                       QStringLiteral("ContactFrom"), QStringLiteral("ContactTo")});
    // An incident without a contact date passes whatever the contact range is; the NULL test is
    // needed because a BETWEEN on NULL is never true.
    QStringList where{QStringLiteral("COALESCE(I.DELETED, 'N') <> 'Y'"),
                      QStringLiteral("(I.CONTACT_DATE IS NULL OR DATE(I.CONTACT_DATE) BETWEEN ? AND ?)")};
    ABinds << ParamDay(call, QStringLiteral("ContactFrom")) << ParamDay(call, QStringLiteral("ContactTo"));
    // Only 2 asks for open tasks; 1 and any other value take the completed branch. StartDate and
    // EndDate are read only in that branch, since an open task has no date to compare with them.
    if (ParamID(call, QStringLiteral("TaskTypeID")) == 2) {
        where << QStringLiteral("IT.TASK_DATE IS NULL");
    } else {
        where << QStringLiteral("DATE(IT.TASK_DATE) BETWEEN ? AND ?");
        ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    }
    // Both dates must be empty, so a client discharged as a whole is left out even where the
    // incident itself is still open.
    if (ParamYes(call, QStringLiteral("ExcludeDischargedPatients")))
        where << QStringLiteral("I.DISCHARGE_DATE IS NULL AND C.DISCHARGE_DATE IS NULL");
    // Adds its values after the dates. The office condition that follows gets no access to ABinds,
    // so it has to carry its values in its own text.
    AddIDConditions(call, {{"TaskID", "IT.TASK_ID = ?"}, {"DivisionID", "I.DIVISION_ID = ?"}}, where, ABinds);
    // The report takes no office: a caller who may print it at some offices
    // sees the tasks of those offices' incidents only.
    if (const QString offices = ReportOfficeCondition(call, QStringLiteral("I.BILLINGLOCATION_ID")); !offices.isEmpty())
        where << offices;
    // The provider is a LEFT JOIN, so tasks of incidents without a primary provider stay in the
    // list with NULL names. Only TaskStatusExp selects columns of P.
    return QStringLiteral("FROM INCIDENT_TASK IT JOIN TASK T ON T.ID = IT.TASK_ID JOIN INCIDENT I ON I.ID = IT.INCIDENT_ID "
                          "JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = I.PRIMARY_PROVIDERID WHERE ") +
           where.join(QStringLiteral(" AND "));
}

TSOAReply TaskStatus(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    const QString source = TaskSource(call, binds);
    // Sorting by I.ID after the name keeps the tasks of one incident together, also when two
    // clients share a name or a client has several incidents.
    return ReportRows(server, call,
                      QStringLiteral("SELECT C.ID AS CLIENT_ID, %1 AS CLIENT_NAME, I.DESCRIPTION AS INCIDENT_DESCRIPTION, "
                                     "T.DESCRIPTION AS TASK_DESCRIPTION, IT.TASK_COMMENT AS TASK_COMMENT, IT.TASK_DATE AS "
                                     "TASK_DATE %2 ORDER BY UPPER(%1), I.ID, T.ORDINAL, T.ID")
                          .arg(PartyNameSql(QStringLiteral("C")), source),
                      binds);
}

// Adds the file number, billing location, notify and due dates and provider to what TaskStatus
// shows. The location name comes from a subselect, so an incident without a location keeps its
// row.
TSOAReply TaskStatusExp(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    const QString source = TaskSource(call, binds);
    return ReportRows(server, call,
                      QStringLiteral("SELECT C.FIRST_NAME AS FIRST_NAME, C.LAST_NAME AS LAST_NAME, C.FILE_NUMBER AS "
                                     "FILE_NUMBER, (SELECT L.COMPANY_NAME FROM LOCATIONS L WHERE L.ID = "
                                     "I.BILLINGLOCATION_ID) AS BILLING_LOCATION, T.DESCRIPTION AS TASK_DESCRIPTION, "
                                     "IT.TASK_COMMENT AS TASK_COMMENT, IT.TASK_DATE AS TASK_DATE, IT.NOTIFY_DATE AS "
                                     "NOTIFY_DATE, IT.DUE_DATE AS DUE_DATE, P.LAST_NAME AS PRIMARYPROVIDER_LASTNAME, "
                                     "P.FIRST_NAME AS PRIMARYPROVIDER_FIRSTNAME %1 ORDER BY UPPER(C.LAST_NAME), "
                                     "UPPER(C.FIRST_NAME), I.ID, T.ORDINAL, T.ID")
                          .arg(source),
                      binds);
}

// Binds each call name to its handler and to the right needed to run it. The six profile queries
// share one read right, made of the client views plus the profile and account summary reports, so
// a change to one usually belongs in all six. An export carries the same right as its report.
// ClientMissingFields alone adds ChoosingUser(); it is also the one handler here that filters on a
// UserID parameter.
void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {{Report, "ClientProfileDiagnosis", ClientProfileDiagnosis,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))},
                              {Report, "ClientProfileGoal", ClientProfileGoal,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))},
                              {Report, "ClientProfilePayorList", ClientProfilePayorList,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))},
                              {Report, "ClientProfileTask", ClientProfileTask,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))},
                              {Report, "ClientProfileTrPlan", ClientProfileTrPlan,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))},
                              {Report, "ClientProfileNotes", ClientProfileNotes,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))},
                              {Report, "ClientMissingFields", ClientMissingFields, ReportRight({KalmoraScreens::ClientMissingFieldsReport}).ChoosingUser()},
                              {Report, "TestResultAnalysis", TestResultAnalysis, ReportRight({KalmoraScreens::TestResultAnalysisReport})},
                              {Report, "TestResultSummary", TestResultSummary, ReportRight({KalmoraScreens::TestResultAnalysisReport})},
                              {Report, "TestResultAnalysisExp", TestResultAnalysisExp, ReportRight({KalmoraScreens::TestResultAnalysisReport})},
                              {Report, "TaskStatus", TaskStatus, ReportRight({KalmoraScreens::TaskStatusReport})},
                              {Report, "TaskStatusExp", TaskStatusExp, ReportRight({KalmoraScreens::TaskStatusReport})}});
}

// Has to stay the last definition: Report, ProfileParams, MissingFlags and TestResultParams above
// are then already built, whenever the registrar calls Register.
const TKalmoraServerAreaRegistrar Registrar({"ProfileTaskReports", nullptr, Register, nullptr, false});

} // namespace KalmoraServerProfileTaskReportsArea
