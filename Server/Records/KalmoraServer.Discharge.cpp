// The discharge area: discharging one or all active incidents of a client
// (future appointments and further contact with them), and the functional
// status reporting an incident may take part in: whether it does, which
// reporting fees its discharge posts and with which modifiers, and the
// commit of the batch those charges were posted in.
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.PostingRights.h"
#include "Core/KalmoraServerArea.h"
#include "Schedule/KalmoraServer.Schedule.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace KalmoraServerDischargeArea {

using namespace KalmoraServerAreaHelpers;

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

using TCall = TKalmoraServer::TCall;

// "DischargeIncident" (incident or 0 for all active ones, client, start
// date, date, status, provider, comment, delete future appointments, no
// further contact): answers the client's texting-service ID, 0 without one.
TSOAReply DischargeIncident(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT"), 2);
    const int incident = VarToInt(call.Arg(0));
    const int client = VarToInt(call.Arg(1));
    if (client <= 0)
        return TSOAReply::Error(QStringLiteral("A discharge needs a client."));
    const bool dropAppointments = VarToStr(call.Arg(7)) == QLatin1String("Y");
    QList<int> offices;
    int messaging = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const QString which = incident > 0 ? QStringLiteral("ID = ? AND CLIENT_ID = ?")
                                           : QStringLiteral("CLIENT_ID = ? AND DISCHARGE_DATE IS NULL AND "
                                                            "COALESCE(DELETED, 'N') <> 'Y'");
        const QVariantList whichBinds = incident > 0 ? QVariantList{incident, client} : QVariantList{client};
        const QList<int> ids = KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT ID FROM INCIDENT WHERE ") + which,
                                                               whichBinds);
        // A discharge is taken once: sent again it would move the discharge
        // date and drop the appointments booked since.
        if (incident > 0 && !ids.isEmpty()
            && !SQLScalar(db, QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = ?"), {incident}).isNull())
            throw Exception(QStringLiteral("Incident %1 is discharged already.").arg(incident));
        if (ids.isEmpty())
            throw Exception(incident > 0 ? QStringLiteral("Incident %1 not found.").arg(incident)
                                         : QStringLiteral("The client has no active incident to discharge."));
        const QString future = QStringLiteral("INCIDENT_ID = ? AND APPOINTMENT_DATE > ? AND COALESCE(DELETED, 'N') <> 'Y'");
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (int id : ids) {
            SQLExec(db,
                    QStringLiteral("UPDATE INCIDENT SET DISCHARGE_STARTDATE = ?, DISCHARGE_DATE = ?, "
                                   "DISCHARGE_CATEGORYID = ?, DISCHARGE_PROVIDERID = ?, DISCHARGE_COMMENT = ?, "
                                   "NO_FURTHER_CONTACT = ? WHERE ID = ?"),
                    {IsoDateOrNull(call.Arg(2).toDate()), IsoDateOrNull(call.Arg(3).toDate()), call.Arg(4), call.Arg(5),
                     VarToStr(call.Arg(6)),
                     BoolToYN(VarToStr(call.Arg(8)) == QLatin1String("Y")), id});
            if (!dropAppointments)
                continue;
            // Deleted as the book deletes them: marked, so the book's history keeps them.
            for (int office : KalmoraServerRows::SQLIntColumn(
                     db, QStringLiteral("SELECT DISTINCT LOCATION_ID FROM APPOINTMENT WHERE ") + future, {id, today}))
                if (!offices.contains(office))
                    offices << office;
            SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE ") + future,
                    {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), call.Session.UserID, id, today});
        }
        if (TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QLatin1String("WC_ID")))
            messaging = SQLScalar(db, QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = ?"), {client}).toInt();
    });
    for (int office : std::as_const(offices))
        PublishScheduleUpdate(server, office, call.Session);
    // The client lists listen by the office of the clients that changed.
    server.Publish(
        QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE"),
        {server.Scalar(QStringLiteral("SELECT COALESCE(LOCATION_ID, 0) FROM CLIENT WHERE ID = ?"), {client}).toInt(),
         0});
    return Value(messaging > 0 ? messaging : 0);
}

// The reporting fees: "P" rows are the fee codes of a quality measure, "F"
// rows the functional fees of a function group, reported at the options
// their REPORT_OPTIONS list (",1,2,": initial and interim visits; ",99,",
// the discharge, as rows without a list).
QString FeeKind(const QString &AAlias)
{
    return QStringLiteral("COALESCE(%1.PQRSFUNC, 'F')").arg(AAlias);
}

QString ReportedAt(const QString &AAlias)
{
    return QStringLiteral("COALESCE(%1.REPORT_OPTIONS, ',99,') LIKE '%,' || ? || ',%'").arg(AAlias);
}

// A fee row's fee by its code: the fee table's rows come from other areas.
const QString FeeOfRow = QStringLiteral("JOIN FEE F ON F.ID = (SELECT MIN(ID) FROM FEE WHERE CODE = P.FEE_CODE AND "
                                          "COALESCE(DELETED, 'N') <> 'Y')");

// The quality measures of an incident that have fee codes to report.
QString MeasuresOfIncident()
{
    return QStringLiteral("SELECT X.MEASURE_GROUPID FROM INCIDENT_MEASURE X WHERE X.INCIDENT_ID = ? AND "
                          "COALESCE(X.DELETED, 'N') <> 'Y' AND EXISTS (SELECT 1 FROM PQRSFUNC_FEE Q WHERE "
                          "Q.PQRSFUNC = 'P' AND Q.MEASURE_GROUPID = X.MEASURE_GROUPID)");
}

// "CheckIncidentPQRSFunc" (BatchID, IncidentID, ForcePQRSFUNC, ProviderID):
// whether the incident reports and what: RESULT -1 nothing, 99 the discharge
// (a forced discharge entry), else 1 before anything was reported on it and 2
// after; WARNING -1 when a payor of the incident requires reporting and the
// incident has nothing attached. Date, providers and location are the
// batch's, else the incident's.
TSOAReply CheckIncidentPQRSFunc(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("BatchID"), QStringLiteral("IncidentID"), QStringLiteral("ForcePQRSFUNC"),
                       QStringLiteral("ProviderID")});
    const int batch = VarToInt(call.Param(QStringLiteral("BatchID")));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int force = VarToInt(call.Param(QStringLiteral("ForcePQRSFUNC")));
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const bool reports =
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT_PQRSFUNC WHERE INCIDENT_ID = ?"), {incident}).toInt()
                > 0
            || SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(MeasuresOfIncident()), {incident}).toInt() > 0;
        bool required = false;
        if (TKalmoraServer::TableColumns(db, QStringLiteral("PAYOR")).contains(QLatin1String("PQRSFUNC_REQUIRED")))
            required = SQLScalar(db,
                                 QStringLiteral("SELECT COUNT(*) FROM BILLING_RULE B JOIN PAYOR P ON P.ID = B.PARTY_ID "
                                                "WHERE B.INCIDENT_ID = ? AND P.PQRSFUNC_REQUIRED = 'Y'"),
                                 {incident})
                           .toInt()
                       > 0;
        int result = -1;
        if (reports && force < 0) {
            result = 99;
        } else if (reports) {
            const bool reported =
                SQLScalar(db,
                          QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION T JOIN FEE F ON F.ID = T.FEE_ID WHERE "
                                         "T.INCIDENT_ID = ? AND COALESCE(T.BATCH_COMMITTED, 'N') = 'Y' AND F.CODE IN "
                                         "(SELECT FEE_CODE FROM PQRSFUNC_FEE)"),
                          {incident})
                    .toInt()
                > 0;
            result = reported ? 2 : 1;
        }
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Operation, QStringLiteral("CheckIncidentPQRSFunc"));
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT ?, ?, (SELECT MAX(SERVICE_DATE) FROM SERVICE_TRANSACTION WHERE BATCH_ID = K.B AND "
                           "K.B > 0), COALESCE((SELECT MAX(PROVIDER_ID) FROM SERVICE_TRANSACTION WHERE BATCH_ID = K.B AND "
                           "K.B > 0), CASE WHEN K.P > 0 THEN K.P END, I.PRIMARY_PROVIDERID), COALESCE((SELECT "
                           "MAX(BILLINGPROVIDER_ID) FROM SERVICE_TRANSACTION WHERE BATCH_ID = K.B AND K.B > 0 AND "
                           "BILLINGPROVIDER_ID > 0), I.BILLING_PROVIDERID), COALESCE((SELECT MAX(SERVICELOCATION_ID) FROM "
                           "SERVICE_TRANSACTION WHERE BATCH_ID = K.B AND K.B > 0 AND SERVICELOCATION_ID > 0), "
                           "I.SERVICELOCATION_ID), F.MODIFIER_CODE1, F.MODIFIER_CODE2, F.MODIFIER_CODE3, F.MODIFIER_CODE4 "
                           "FROM (SELECT ? AS ID, ? AS B, ? AS P) K LEFT JOIN INCIDENT I ON I.ID = K.ID LEFT JOIN "
                           "INCIDENT_PQRSFUNC F ON F.INCIDENT_ID = K.ID"),
            {result, !reports && required ? -1 : 0, incident, batch, provider}, fields, call.DefinitionsOnly());
    });
    return r;
}

// "DISCHARGE_PQRSFUNC_FEECODES" (IncidentID): the functional fees a discharge reports.
TSOAReply DischargeFeeCodes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    return CatalogueRows(server, call, Lookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"),
        QStringLiteral("SELECT P.MEASURE_GROUPID, F.ID, F.CODE, F.DESCRIPTION, P.MODIFIER_REQUIRED, NULL FROM "
            "PQRSFUNC_FEE P %1 WHERE %2 = 'F' AND %3 AND EXISTS (SELECT 1 FROM INCIDENT_PQRSFUNC X "
            "WHERE X.INCIDENT_ID = ? AND X.MEASURE_GROUPID = P.MEASURE_GROUPID) ORDER BY F.CODE")
            .arg(FeeOfRow, FeeKind(QStringLiteral("P")), ReportedAt(QStringLiteral("P"))),
        {99, incident});
}

// "PQRSFUNC_FEECODES" (IncidentID, Option, PQRSFunc): "P" the fee codes of the
// incident's quality measures, each with its measure; "F" the functional fees
// of the incident's function group reported at the option.
TSOAReply FeeCodes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("Option"), QStringLiteral("PQRSFunc")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int option = VarToInt(call.Param(QStringLiteral("Option")));
    const QString kind = VarToStr(call.Param(QStringLiteral("PQRSFunc"))).trimmed().toUpper();
    if (kind != QLatin1String("P") && kind != QLatin1String("F"))
        return TSOAReply::Error(QStringLiteral("Unknown reporting kind <%1>.").arg(kind));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Lookup, QStringLiteral("PQRSFUNC_FEECODES"));
        const QString select = QStringLiteral("SELECT P.MEASURE_GROUPID, F.ID, F.CODE, F.DESCRIPTION, "
                                              "COALESCE(P.MODIFIER_REQUIRED, 'N'), NULL FROM PQRSFUNC_FEE P %1 WHERE ")
                                   .arg(FeeOfRow);
        if (kind == QLatin1String("P"))
            r.ResultStream = server.QueryStream(
                db,
                select + QStringLiteral("P.PQRSFUNC = 'P' AND P.MEASURE_GROUPID IN (%1) ORDER BY P.MEASURE_GROUPID, F.CODE")
                             .arg(MeasuresOfIncident()),
                {incident}, fields, call.DefinitionsOnly());
        else
            r.ResultStream = server.QueryStream(
                db,
                select + QStringLiteral("%1 = 'F' AND %2 AND EXISTS (SELECT 1 FROM INCIDENT_PQRSFUNC X WHERE "
                                        "X.INCIDENT_ID = ? AND X.MEASURE_GROUPID = P.MEASURE_GROUPID) ORDER BY F.CODE")
                             .arg(FeeKind(QStringLiteral("P")), ReportedAt(QStringLiteral("P"))),
                {option, incident}, fields, call.DefinitionsOnly());
    });
    return r;
}

// "INCIDENT_PQRS_MEASURES" (IncidentID, Option): one row per quality measure
// of the incident, with its fee when it has only one; none at the discharge.
TSOAReply IncidentMeasures(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("Option")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int option = VarToInt(call.Param(QStringLiteral("Option")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Lookup, QStringLiteral("INCIDENT_PQRS_MEASURES"));
        const QString fees = QStringLiteral("FROM PQRSFUNC_FEE P %1 WHERE P.PQRSFUNC = 'P' AND P.MEASURE_GROUPID = M.ID")
                                 .arg(FeeOfRow);
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT M.ID, M.DESCRIPTION, (SELECT MAX(COALESCE(P.MODIFIER_REQUIRED, 'N')) %1), CASE WHEN "
                           "(SELECT COUNT(*) %1) = 1 THEN (SELECT F.ID %1) END, CASE WHEN (SELECT COUNT(*) %1) = 1 THEN "
                           "(SELECT F.DESCRIPTION %1) END, NULL, NULL, NULL, NULL, NULL FROM MEASURE M WHERE M.ID IN (%2) "
                           "AND ? <> 99 ORDER BY M.DESCRIPTION, M.ID")
                .arg(fees, MeasuresOfIncident()),
            {incident, option}, fields, call.DefinitionsOnly());
    });
    return r;
}

TSOAReply ModifierCodesByFunc(TKalmoraServer &server, TCall &)
{
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT CODE, DESCRIPTION FROM PQRSFUNC_MODIFIER ORDER BY CODE"));
        while (q.next())
            lines << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString() + QLatin1Char('=')
                         + q.value(0).toString();
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// "CommitPQRSFuncTransactions" (batch): the reporting charges of the batch
// count from now on; the batch is kept as reported, once: a batch reported
// with nothing of it left to commit is refused.
TSOAReply CommitPQRSFuncTransactions(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("SERVICE_TRANSACTION"), 1);
    const int batch = VarToInt(call.Arg(0));
    if (batch <= 0)
        return TSOAReply::Error(QStringLiteral("A commit needs a batch."));
    RunInTransaction(server, [&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PQRSFUNC_BATCH WHERE BATCH_ID = ?"), {batch}).toInt() > 0
            && SQLScalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE BATCH_ID = ? AND "
                                        "COALESCE(BATCH_COMMITTED, 'N') <> 'Y'"),
                         {batch})
                       .toInt()
                   == 0)
            throw Exception(QStringLiteral("This batch is committed already."));
        SQLExec(db, QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'Y' WHERE BATCH_ID = ?"), {batch});
        SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO PQRSFUNC_BATCH (BATCH_ID, USER_ID, COMMITTED_AT) VALUES (?, ?, ?)"),
                {batch, call.Session.UserID, QDateTime::currentDateTime().toString(Qt::ISODate)});
    });
    return Value(batch);
}

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS INCIDENT_PQRSFUNC (INCIDENT_ID INTEGER PRIMARY KEY, "
                               "MEASURE_GROUPID INTEGER, MODIFIER_CODE1 VARCHAR(16), MODIFIER_CODE2 VARCHAR(16), "
                               "MODIFIER_CODE3 VARCHAR(16), MODIFIER_CODE4 VARCHAR(16))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_FEE (MEASURE_GROUPID INTEGER, FEE_CODE VARCHAR(16), "
                               "MODIFIER_REQUIRED VARCHAR(1), PQRSFUNC VARCHAR(1), REPORT_OPTIONS VARCHAR(32), PRIMARY "
                               "KEY (MEASURE_GROUPID, FEE_CODE))"));
    // Databases made before the measure entry reported functional fees only, at discharge.
    server.EnsureColumn(QStringLiteral("PQRSFUNC_FEE"), QStringLiteral("PQRSFUNC"), QStringLiteral("VARCHAR(1)"));
    server.EnsureColumn(QStringLiteral("PQRSFUNC_FEE"), QStringLiteral("REPORT_OPTIONS"), QStringLiteral("VARCHAR(32)"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_MODIFIER (CODE VARCHAR(16) PRIMARY KEY, DESCRIPTION "
                               "VARCHAR(128))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_BATCH (BATCH_ID INTEGER PRIMARY KEY, USER_ID INTEGER, "
                               "COMMITTED_AT DATETIME)"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        // The discharge dialog's own right, as every screen that offers it asks.
        {Contact, "DischargeIncident", DischargeIncident,
         WriteRight({KalmoraActionRights::DischargeIncident}, KalmoraRightBits::Access).And(TableWrite(QStringLiteral("INCIDENT"), KalmoraRightBits::Edit))},
        {Operation, "CheckIncidentPQRSFunc", CheckIncidentPQRSFunc,
         ReadRight(KalmoraScreens::With(KalmoraScreens::PostingViews(), {KalmoraActionRights::DischargeIncident}))},
        {Operation, "CommitPQRSFuncTransactions", CommitPQRSFuncTransactions,
         KalmoraServicePosting::BatchWrite(TableWrite(QStringLiteral("SERVICE_TRANSACTION"), KalmoraRightBits::Add))},
        {Lookup, "DISCHARGE_PQRSFUNC_FEECODES", DischargeFeeCodes, SessionRead("the fee codes a measure reports")},
        {Lookup, "ModifierCodesByFunc", ModifierCodesByFunc, SessionRead("the modifiers a measure reports")},
        {Lookup, "PQRSFUNC_FEECODES", FeeCodes, SessionRead("the fee codes a measure reports")},
        {Lookup, "INCIDENT_PQRS_MEASURES", IncidentMeasures, ReadRight(KalmoraScreens::ClientWork())},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CommitPQRSFuncTransactions"),
                            KalmoraServerArguments::Declared({"Batch=id"}));
    server.DeclareArguments(Contact, QStringLiteral("DischargeIncident"),
                            KalmoraServerArguments::Declared({"Incident=id", "Client=id", "Start=date", "Date=date",
                                                              "-", "Provider=id", "INCIDENT.DISCHARGE_COMMENT", "-",
                                                              "-"}));
}

// Functional reporting for Diego Castillo's knee: the fees its discharge
// reports, those of its first and interim visits, the modifiers, and the
// falls risk measure with its two fee codes (the reporting codes' fee rows
// come with the measures area).
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        // By code: the fee table's demo rows come with another area.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PQRSFUNC_FEE (MEASURE_GROUPID, FEE_CODE, MODIFIER_REQUIRED) "
                                   "VALUES (1, '97161', 'Y'), (1, '97530', 'N')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PQRSFUNC_FEE (MEASURE_GROUPID, FEE_CODE, MODIFIER_REQUIRED, "
                                   "PQRSFUNC, REPORT_OPTIONS) VALUES (1, 'G8978', 'Y', 'F', ',1,2,'), (1, 'G8979', "
                                   "'Y', 'F', ',1,2,'), (3, '3288F', 'N', 'P', NULL), (3, '1100F', 'N', 'P', NULL)"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_MEASURE (ID, INCIDENT_ID, MEASURE_GROUPID) VALUES "
                                   "(403, 303, 3)"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PQRSFUNC_MODIFIER (CODE, DESCRIPTION) VALUES ('CH', '0 "
                                   "percent impaired'), ('CI', '1 to 19 percent impaired'), ('CJ', '20 to 39 percent "
                                   "impaired'), ('CK', '40 to 59 percent impaired'), ('GP', 'Physical therapy "
                                   "plan of care'), ('1P', 'Performance measure exclusion: medical reasons'), ('8P', "
                                   "'Performance measure reporting: action not performed')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_PQRSFUNC (INCIDENT_ID, MEASURE_GROUPID, "
                                   "MODIFIER_CODE1) VALUES (303, 1, '59')"));
    });
}

} // namespace KalmoraServerDischargeArea

namespace {
const TKalmoraServerAreaRegistrar DischargeArea({"Discharge", KalmoraServerDischargeArea::CreateSchema,
                                                 KalmoraServerDischargeArea::Register,
                                                 KalmoraServerDischargeArea::LoadDemo});
} // namespace
