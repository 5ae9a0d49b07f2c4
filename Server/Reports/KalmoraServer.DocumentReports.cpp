// The document report's datasets on the development server: a built-in
// form's record under its header (client, providers, physician, title and
// dates), and the goals, diagnoses, body chart, body map and services every
// printed document reads. A form's fields come from its own table or the
// canned record, whichever holds them; a field neither keeps prints empty.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Reports/KalmoraServer.DocumentPrint.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerDocumentReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

QString PersonName(const char *AAlias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), TRIM(COALESCE(%1.FIRST_NAME, '') || ' ' || "
                          "COALESCE(%1.LAST_NAME, '')))")
        .arg(QLatin1String(AAlias));
}

// The header every form prints (alias D for the document, C its client,
// P and Q the providers, M the physician).
QHash<QString, QString> HeaderColumns()
{
    return {{QStringLiteral("CLIENT_NAME"), PersonName("C")},
            {QStringLiteral("BIRTH_DATE"), QStringLiteral("C.BIRTH_DATE")},
            {QStringLiteral("PROVIDER_ID"), QStringLiteral("D.PROVIDER_ID")},
            {QStringLiteral("PROVIDER_DISPLAYNAME"), PersonName("P")},
            {QStringLiteral("PROVIDER_NAME"), PersonName("P")},
            {QStringLiteral("COPROVIDER_ID"), QStringLiteral("D.CO_PROVIDERID")},
            {QStringLiteral("COPROVIDER_DISPLAYNAME"), PersonName("Q")},
            {QStringLiteral("PHYSICIAN_ID"), QStringLiteral("D.DOCTOR_ID")},
            {QStringLiteral("PHYSICIAN_DISPLAYNAME"), PersonName("M")},
            {QStringLiteral("DOC_TITLE"), QStringLiteral("D.DESCRIPTION")},
            {QStringLiteral("EVALUATION_DATE"), QStringLiteral("D.DOC_DATE")},
            {QStringLiteral("DISCHARGE_DATE"), QStringLiteral("D.DOC_DATE")},
            {QStringLiteral("STATUS_PRIMARY"), QStringLiteral("D.STATUS_PRIMARY")},
            {QStringLiteral("STATUS_SECONDARY"), QStringLiteral("D.STATUS_SECONDARY")},
            {QStringLiteral("CLIENT_SIGNATURE"), QStringLiteral("D.SIGNATURE")},
            {QStringLiteral("CLIENT_SIGNATURE_STAMP"), QStringLiteral("D.SIGNATURE_STAMP")},
            {QStringLiteral("SIGNATURE_DATE"), QStringLiteral("D.SIGNATURE_DATE")},
            {QStringLiteral("OLD_STYLE"), QStringLiteral("COALESCE(D.OLD_STYLE, 'N')")},
            {QStringLiteral("REEVALUATION_DATE"), QStringLiteral("D.DOC_DATE")},
            {QStringLiteral("VISITS_TO_DATE"),
             QStringLiteral("(SELECT COUNT(*) FROM PROGRESS_NOTE V WHERE V.INCIDENT_ID = D.INCIDENT_ID AND "
                            "COALESCE(V.DELETED, 'N') <> 'Y' AND V.SERVICE_DATE <= D.DOC_DATE)")}};
}

// "InitialEvaluation" .. "DischargeSummary" (DocumentID, IncludePayorID,
// IncludeClientSignature, IsUSEdition): one row of the form's header and
// record; the payors' ID lines and the client's signature only when asked for.
TSOAReply FormReport(TKalmoraServer &server, TCall &call, const QString &AFunction, const QString &ATable)
{
    DeclareParams(call, {QStringLiteral("DocumentID"), QStringLiteral("IncludePayorID"),
                       QStringLiteral("IncludeClientSignature"), QStringLiteral("IsUSEdition")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(ServiceReport, AFunction);
    QHash<QString, QString> header = HeaderColumns();
    const KalmoraDocumentPrint::TOptions options = KalmoraDocumentPrint::ReadOptions(call);
    if (!options.ClientSignature)
        header.insert(QStringLiteral("CLIENT_SIGNATURE"), QStringLiteral("NULL"));
    header.insert(QStringLiteral("PAYOR_ID_INFO"), KalmoraDocumentPrint::PayorIDInfoSql(options, QStringLiteral("D.INCIDENT_ID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QStringList own = TKalmoraServer::TableColumns(db, ATable);
        const QStringList canned = TKalmoraServer::TableColumns(db, QStringLiteral("CANNED_DOCUMENT"));
        QStringList select;
        for (const TSOAFieldInfo &f : fields) {
            const QString name = f.Name.toUpper();
            if (header.contains(name))
                select << header.value(name);
            else if (own.contains(name) && name != QLatin1String("ID"))
                select << QStringLiteral("R.\"%1\"").arg(name);
            else if (canned.contains(name))
                select << QStringLiteral("K.\"%1\"").arg(name);
            else
                select << QStringLiteral("NULL");
        }
        // A form whose own table this server does not keep prints its header.
        const QString join = own.isEmpty() ? QString() : QStringLiteral("LEFT JOIN %1 R ON R.ID = D.ID ").arg(ATable);
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM DOCUMENT D LEFT JOIN CONTACT C ON C.ID = D.CONTACT_ID LEFT JOIN CONTACT P ON "
                           "P.ID = D.PROVIDER_ID LEFT JOIN CONTACT Q ON Q.ID = D.CO_PROVIDERID LEFT JOIN CONTACT M ON "
                           "M.ID = D.DOCTOR_ID LEFT JOIN CANNED_DOCUMENT K ON K.ID = D.ID %2WHERE D.ID = ? AND "
                           "COALESCE(D.DELETED, 'N') <> 'Y'")
                .arg(select.join(QStringLiteral(", ")), join),
            {VarToInt(call.Param(QStringLiteral("DocumentID")))}, fields, call.DefinitionsOnly());
    });
    return r;
}

TSOAReply Rows(TKalmoraServer &server, TCall &call, const char *AFunction, const QString &ASql, const QVariantList &ABinds)
{
    return CatalogueRows(server, call, ServiceReport, QLatin1String(AFunction), ASql, ABinds);
}

int DocumentParam(const TCall &call)
{
    return VarToInt(call.Param(QStringLiteral("DocumentID")));
}

// "DocumentGoals" (DocumentID, Kind): the goals of a term, -1 both.
TSOAReply DocumentGoals(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("DocumentID"), QStringLiteral("Kind")});
    const int kind = VarToInt(call.Param(QStringLiteral("Kind")));
    return Rows(server, call, "DocumentGoals",
                QStringLiteral("SELECT GOAL_TEXT, COALESCE(MET, 'N') FROM DOCUMENT_GOALS WHERE DOCUMENT_ID = ? AND "
                               "(? < 0 OR KIND = ?) ORDER BY KIND, ID"),
                {DocumentParam(call), kind, kind});
}

// "StatisticsGoals" (DocumentID, TodayGoalsOnly): the goals the document
// states (all of them the day's), then those of its incident's goal sheet of
// the document's day; "Y" leaves out the sheet's goals not worked on that day.
TSOAReply StatisticsGoals(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("DocumentID"), QStringLiteral("TodayGoalsOnly")});
    const bool todayOnly = ParamYes(call, QStringLiteral("TodayGoalsOnly"));
    return Rows(server, call, "StatisticsGoals",
                QStringLiteral("SELECT INCIDENT_ID, DOC_DATE, GOAL_TEXT, MET, MET_DATE, MET_PERCENTAGE, COMMENTS, TERM, "
                               "START_DATE, TODAY, TARGET FROM (SELECT 0 AS PART, D.INCIDENT_ID, D.DOC_DATE, G.GOAL_TEXT, "
                               "COALESCE(G.MET, 'N') AS MET, NULL AS MET_DATE, NULL AS MET_PERCENTAGE, NULL AS COMMENTS, "
                               "CAST(G.KIND AS TEXT) AS TERM, NULL AS START_DATE, 'Y' AS TODAY, NULL AS TARGET, G.KIND AS "
                               "K, G.ID AS ORD FROM DOCUMENT_GOALS G JOIN DOCUMENT D ON D.ID = G.DOCUMENT_ID WHERE D.ID = ? "
                               "UNION ALL SELECT 1, D.INCIDENT_ID, D.DOC_DATE, G.DESCRIPTION, COALESCE(G.MET, 'N'), "
                               "G.MET_DATE, G.MET_PERCENTAGE, G.COMMENTS, G.GOAL_TERM, G.START_DATE, COALESCE(G.TODAY, "
                               "'N'), G.TARGET_PERCENTAGE, G.ORDINAL, G.ID FROM DOCUMENT D JOIN INCIDENT_GOAL_HEADER H ON "
                               "H.INCIDENT_ID = D.INCIDENT_ID AND H.SERVICE_DATE = substr(D.DOC_DATE, 1, 10) AND "
                               "COALESCE(H.DELETED, 'N') <> 'Y' JOIN INCIDENT_GOAL G ON G.INCIDENTGOALHEADER_ID = H.ID AND "
                               "COALESCE(G.DELETED, 'N') <> 'Y' WHERE D.ID = ? AND (? = 0 OR COALESCE(G.TODAY, 'N') = "
                               "'Y')) ORDER BY PART, K, ORD"),
                {DocumentParam(call), DocumentParam(call), todayOnly ? 1 : 0});
}

// The lists read by the document's ID alone ("DocumentID"): the diagnoses
// of its incident, its body map's marks and picture, its services.
const std::pair<const char *, const char *> DocumentLists[] = {
    {"DocumentDiagnosis",
     "SELECT G.CODE, G.DESCRIPTION FROM INCIDENT_DIAGNOSIS R JOIN DOCUMENT D ON D.INCIDENT_ID = R.INCIDENT_ID JOIN "
     "DIAGNOSIS G ON G.ID = R.DIAGNOSIS_ID WHERE D.ID = ? AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY "
     "COALESCE(R.ORDINAL, R.ID), R.ID"},
    {"DocumentBodyChart",
     "SELECT ID, PAIN_LEVEL, SYMPTOM_SHARP, SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, SYMPTOM_BURNING, "
     "SYMPTOM_TINGLING, HOW_OFTEN, SYMPTOM_DESCRIPTION FROM DOCUMENT_BODYMAP WHERE DOCUMENT_ID = ? ORDER BY ID"},
    {"DocumentBodyMap", "SELECT BODY_MAP FROM DOCUMENT WHERE ID = ?"},
    {"DocumentServices",
     "SELECT S.DOCUMENT_ID, F.CODE, F.DESCRIPTION, NULL, S.UNITS, 1, S.DURATION, NULL, (SELECT SUM(T.DURATION) FROM "
     "DOCUMENT_SERVICE T WHERE T.DOCUMENT_ID = S.DOCUMENT_ID) FROM DOCUMENT_SERVICE S LEFT JOIN FEE F ON F.ID = "
     "S.FEE_ID WHERE S.DOCUMENT_ID = ? ORDER BY S.ID"},
};

// One item list of a printed evaluation: the function, the table of the
// document's scores, the column naming the item, the item table, the names
// the report gives the item's code and description, and the score columns,
// each under the report's name and the table's.
struct TItemList
{
    const char *Function, *Table, *ItemColumn, *Items, *CodeName, *DescriptionName;
    std::initializer_list<std::pair<const char *, const char *>> Scores;
};

const TItemList ItemLists[] = {
    {"DocumentROM", "DOCUMENT_ROM", "ROM_ID", "ROM", nullptr, "ROM_DESCRIPTION", {{"AROM", "AROM"}}},
    {"DocumentAROM", "DOCUMENT_ROM", "ROM_ID", "ROM", nullptr, "AROM_DESCRIPTION",
     {{"AROM", "AROM"}, {"PROM", "PROM"}, {"RESISTANCE_LEVEL", "RESISTANCE_LEVEL"}, {"RESISTANCE", "RESISTANCE"}}},
    {"DocumentStrength", "DOCUMENT_STRENGTH", "STRENGTH_ID", "STRENGTH", nullptr, "BODYPART_DESCRIPTION",
     {{"STRENGTH_LEVEL", "STRENGTH_LEVEL"}, {"STRENGTH", "STRENGTH"}, {"RANGE_OF_MOTION", "RANGE_OF_MOTION"},
      {"R_STRENGTH_LEVEL", "R_STRENGTH_LEVEL"}, {"R_STRENGTH", "R_STRENGTH"}, {"R_RANGE_OF_MOTION", "R_RANGE_OF_MOTION"}}},
    {"DocumentMyotomes", "DOCUMENT_MYOTOMES", "STRENGTH_ID", "STRENGTH", "MYOTOMES_CODE", "MYOTOMES_DESCRIPTION",
     {{"RIGHT_LEVEL", "RIGHT_LEVEL"}, {"RIGHT_STRENGTH", "RIGHT_STRENGTH"}, {"LEFT_LEVEL", "LEFT_LEVEL"},
      {"LEFT_STRENGTH", "LEFT_STRENGTH"}}},
    {"DocumentDermatomes", "DOCUMENT_DERMATOMES", "DERMATOMES_ID", "DERMATOMES", "DERMATOMES_CODE",
     "DERMATOMES_DESCRIPTION", {{"RIGHT_VALUE", "RIGHT_VALUE"}, {"LEFT_VALUE", "LEFT_VALUE"}}},
    {"DocumentPosture", "DOCUMENT_POSTURE", "POSTURE_ID", "POSTURE", nullptr, "POSTURE",
     {{"STANDING", "STANDING"}, {"SUPINE", "SUPINE"}, {"PRONE", "PRONE"}, {"SITTING", "SITTING"}}},
    {"DocumentSpecialTests", "DOCUMENT_SPECIALTEST", "SPECIALTEST_ID", "SPECIALTEST", nullptr,
     "SPECIALTESTS_DESCRIPTION",
     {{"RIGHT_VALUE", "RIGHT_VALUE"}, {"LEFT_VALUE", "LEFT_VALUE"}, {"RIGHT_DEGREES", "RIGHT_DEGREES"},
      {"LEFT_DEGREES", "LEFT_DEGREES"}}},
    {"DocumentPalpation", "DOCUMENT_PALPATION", "PALPATION_ID", "PALPATION", nullptr, "PALPATION_DESCRIPTION",
     {{"ANSWER_YES", "ANSWER_YES"}, {"ANSWER_NO", "ANSWER_NO"}, {"PLACE", "PLACE"}}},
    {"DocFunctionalTest", "DOCUMENT_FUNCTIONALTEST", "FUNCTIONALTEST_ID", "FUNCTIONAL_TEST", nullptr,
     "FUNCTEST_DESCRIPTION", {{"SCORE", "SCORE"}}},
};

// An item list (DocumentID): the document's stored rows of it with the
// items' names, in the items' order; a score column the table lacks is empty.
TSOAReply ItemListRows(TKalmoraServer &server, TCall &call, const TItemList &AList)
{
    DeclareParams(call, {QStringLiteral("DocumentID")});
    const QString table = QLatin1String(AList.Table), items = QLatin1String(AList.Items);
    QStringList columns, itemColumns;
    server.Run([&](QSqlDatabase &db) {
        columns = TKalmoraServer::TableColumns(db, table);
        itemColumns = TKalmoraServer::TableColumns(db, items);
    });
    QHash<QString, QString> select;
    if (AList.CodeName)
        select.insert(QLatin1String(AList.CodeName), QStringLiteral("M.CODE"));
    // Without a code of its own in the list, the code leads the description.
    select.insert(QLatin1String(AList.DescriptionName),
                  AList.CodeName || !itemColumns.contains(QLatin1String("CODE"))
                      ? QStringLiteral("M.DESCRIPTION")
                      : QStringLiteral("TRIM(COALESCE(M.CODE, '') || ' ' || COALESCE(M.DESCRIPTION, ''))"));
    for (const auto &[name, column] : AList.Scores)
        if (columns.contains(QLatin1String(column)))
            select.insert(QLatin1String(name), QStringLiteral("R.\"%1\"").arg(QLatin1String(column)));
    const QString list = DeclaredSelect(CatalogueFunctionFields(ServiceReport, QLatin1String(AList.Function)), select);
    return Rows(server, call, AList.Function,
                QStringLiteral("SELECT %1 FROM %2 R JOIN %3 M ON M.ID = R.%4 WHERE R.DOCUMENT_ID = ? ORDER BY M.ID")
                    .arg(list, table, items, QLatin1String(AList.ItemColumn)),
                {DocumentParam(call)});
}

void Register(TKalmoraServer &server)
{
    // A document printed from the screens that show it, or its report.
    const TKalmoraAccess printing = ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::DocumentsReport}));
    const std::pair<const char *, const char *> forms[] = {{"InitialEvaluation", "INIT_EVALUATION"},
                                                           {"CervicalEvaluation", "CERVICAL_EVALUATION"},
                                                           {"LumbarEvaluation", "LUMBAR_EVALUATION"},
                                                           {"ReEvaluation", "RE_EVALUATION"},
                                                           {"DischargeSummary", "DISCHARGE_SUMMARY"},
                                                           // A customized document keeps its values elsewhere.
                                                           {"CustomizedDocumentHeader", ""}};
    for (const auto &[function, table] : forms) {
        const QString name = QLatin1String(function), own = QLatin1String(table);
        server.RegisterFunction(
            ServiceReport, name, [name, own](TKalmoraServer &s, TCall &call) { return FormReport(s, call, name, own); },
            printing);
    }
    for (const TItemList &list : ItemLists)
        server.RegisterFunction(
            ServiceReport, QLatin1String(list.Function),
            [&list](TKalmoraServer &s, TCall &call) { return ItemListRows(s, call, list); }, printing);
    for (const auto &[function, sql] : DocumentLists)
        server.RegisterFunction(
            ServiceReport, QLatin1String(function),
            [function = function, sql = sql](TKalmoraServer &s, TCall &call) {
                DeclareParams(call, {QStringLiteral("DocumentID")});
                return Rows(s, call, function, QLatin1String(sql), {DocumentParam(call)});
            },
            printing);
    RegisterHandlers(server, {
                                 {ServiceReport, "DocumentGoals", DocumentGoals, printing},
                                 {ServiceReport, "StatisticsGoals", StatisticsGoals, printing},
                             });
}

const TKalmoraServerAreaRegistrar Registrar({"DocumentReports", nullptr, Register, nullptr, false});

} // namespace KalmoraServerDocumentReportsArea
