// The discharge area: discharging one or all active incidents of a client
// (future appointments and further contact with them), and the functional
// status reporting an incident may take part in: whether it does, which
// reporting fees its discharge posts and with which modifiers, and the
// commit of the batch those charges were posted in.
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"

#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace KalmoraServerDischargeArea {

using namespace KalmoraServerAreaHelpers;

const QString Contact = QStringLiteral("SERVICE_CONTACT");
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Operation = QStringLiteral("SERVICE_OPERATION");

using TCall = TKalmoraServer::TCall;

// Gives ISO text such as 2024-03-05, or a null variant, stored as NULL, when the argument is empty
// or can't be read as a date.
QVariant DateOrNull(const QVariant &AValue)
{
    const QDate d = AValue.toDate();
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

// "DischargeIncident" (incident or 0 for all active ones, client, start
// date, date, status, provider, comment, delete future appointments, no
// further contact): answers the client's texting-service ID, 0 without one.
TSOAReply DischargeIncident(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT"), 2);
    const int incident = VarToInt(call.Arg(0));
    const int client = VarToInt(call.Arg(1));
    // Both forms of the filter below bind the client, and for incident 0 no other ID limits which
    // incidents are closed, so a zero or negative one is refused before the database is touched.
    if (client <= 0)
        return TSOAReply::Error(QStringLiteral("A discharge needs a client."));
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        try {
            // An incident given by ID must also belong to the client: 303 with another client's ID
            // finds no row, and nothing is written. That form doesn't look at DISCHARGE_DATE, so a
            // second discharge overwrites the first, while the form for 0 takes just incidents
            // neither discharged nor deleted.
            const QString which = incident > 0 ? QStringLiteral("ID = ? AND CLIENT_ID = ?")
                                               : QStringLiteral("CLIENT_ID = ? AND DISCHARGE_DATE IS NULL AND "
                                                                "COALESCE(DELETED, 'N') <> 'Y'");
            const QVariantList whichBinds = incident > 0 ? QVariantList{incident, client} : QVariantList{client};
            QList<int> ids;
            {
                // The IDs are collected first because the updates set DISCHARGE_DATE, which the
                // filter itself tests. The inner block ends the query's life before the first
                // write, so it holds no open cursor on INCIDENT.
                QSqlQuery q = SQLExec(db, QStringLiteral("SELECT ID FROM INCIDENT WHERE ") + which, whichBinds);
                while (q.next())
                    ids << q.value(0).toInt();
            }
            for (int id : ids) {
                // An empty discharge date is stored as NULL, and the incident then still counts as
                // active for a later call with incident 0. The no further contact flag is Y for
                // exactly that letter; a lower-case y becomes N.
                SQLExec(db,
                        QStringLiteral("UPDATE INCIDENT SET DISCHARGE_STARTDATE = ?, DISCHARGE_DATE = ?, "
                                       "DISCHARGE_CATEGORYID = ?, DISCHARGE_PROVIDERID = ?, DISCHARGE_COMMENT = ?, "
                                       "NO_FURTHER_CONTACT = ? WHERE ID = ?"),
                        {DateOrNull(call.Arg(2)), DateOrNull(call.Arg(3)), call.Arg(4), call.Arg(5),
                         VarToStr(call.Arg(6)),
                         VarToStr(call.Arg(8)) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N"), id});
                // The cutoff is the server's current date and not the discharge date, so a
                // discharge dated back a month leaves that month's appointments in place. The rows
                // are deleted in the same transaction as the update.
                if (VarToStr(call.Arg(7)) == QLatin1String("Y"))
                    SQLExec(db, QStringLiteral("DELETE FROM APPOINTMENT WHERE INCIDENT_ID = ? AND APPOINTMENT_DATE > ?"),
                            {id, QDate::currentDate().toString(Qt::ISODate)});
            }
        } catch (...) {
            // A failure on the third incident also undoes the first two. Rethrowing keeps control
            // from reaching the commit below.
            db.rollback();
            throw;
        }
        db.commit();
    });
    // Sent after the commit, so that a receiver reading the client again finds the new state. It
    // goes out even when no incident matched.
    server.Publish(QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE"), {client, QString()});
    return Value(0);
}

// "CheckIncidentPQRSFunc" (BatchID, IncidentID, ForcePQRSFUNC, ProviderID):
// RESULT 1 with the incident's reporting modifiers when it reports, else -1.
TSOAReply CheckIncidentPQRSFunc(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("BatchID"), QStringLiteral("IncidentID"), QStringLiteral("ForcePQRSFUNC"),
                       QStringLiteral("ProviderID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Operation, QStringLiteral("CheckIncidentPQRSFunc"));
        // K is a one-row table made from the bound ID and both joins are left joins, so an
        // incident found in neither table still gets a row, with RESULT -1 and NULL providers and
        // modifiers. The columns have no aliases, so their order has to follow the catalogue's
        // fields.
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT CASE WHEN F.INCIDENT_ID IS NULL THEN -1 ELSE 1 END, 0, DATE('now'), "
                           "I.PRIMARY_PROVIDERID, I.BILLING_PROVIDERID, I.SERVICELOCATION_ID, F.MODIFIER_CODE1, "
                           "F.MODIFIER_CODE2, F.MODIFIER_CODE3, F.MODIFIER_CODE4 FROM (SELECT ? AS ID) K LEFT JOIN "
                           "INCIDENT I ON I.ID = K.ID LEFT JOIN INCIDENT_PQRSFUNC F ON F.INCIDENT_ID = K.ID"),
            {incident}, fields, call.DefinitionsOnly());
    });
    return r;
}

// "DISCHARGE_PQRSFUNC_FEECODES" (IncidentID): the reporting fees a discharge posts.
TSOAReply DischargeFeeCodes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Lookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"));
        // The EXISTS keeps the fees of the incident's own measure group; an incident without a
        // reporting row gets none. MIN(ID) settles on one fee when FEE holds a code twice, and a
        // code missing from FEE drops out of the join. With the demo rows, incident 303 is in
        // group 1 and gets 97161, then 97530, if FEE has both.
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT P.MEASURE_GROUPID, F.ID, F.CODE, F.DESCRIPTION, P.MODIFIER_REQUIRED, NULL FROM "
                           "PQRSFUNC_FEE P JOIN FEE F ON F.ID = (SELECT MIN(ID) FROM FEE WHERE CODE = P.FEE_CODE) WHERE EXISTS (SELECT 1 FROM INCIDENT_PQRSFUNC X "
                           "WHERE X.INCIDENT_ID = ? AND X.MEASURE_GROUPID = P.MEASURE_GROUPID) ORDER BY F.CODE"),
            {incident}, fields, call.DefinitionsOnly());
    });
    return r;
}

// Builds a pick list of text=code lines, sorted by code: the demo row CH becomes "CH - 0 percent
// impaired=CH". An empty table gives an empty string.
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

// "CommitPQRSFuncTransactions" (batch): the discharge's reporting charges count from now on.
TSOAReply CommitPQRSFuncTransactions(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("SERVICE_TRANSACTION"), 1);
    // BATCH_ID is the primary key, so committing a batch again replaces its row with the later
    // user and time instead of failing or adding a second one.
    server.Exec(QStringLiteral("INSERT OR REPLACE INTO PQRSFUNC_BATCH (BATCH_ID, USER_ID, COMMITTED_AT) VALUES (?, ?, ?)"),
                {VarToInt(call.Arg(0)), call.Session.UserID, QDateTime::currentDateTime().toString(Qt::ISODate)});
    return Value(VarToInt(call.Arg(0)));
}

void CreateSchema(TKalmoraServer &server)
{
    // The primary key allows one reporting row per incident, which keeps the join in
    // CheckIncidentPQRSFunc from multiplying its answer.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS INCIDENT_PQRSFUNC (INCIDENT_ID INTEGER PRIMARY KEY, "
                               "MEASURE_GROUPID INTEGER, MODIFIER_CODE1 VARCHAR(16), MODIFIER_CODE2 VARCHAR(16), "
                               "MODIFIER_CODE3 VARCHAR(16), MODIFIER_CODE4 VARCHAR(16))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_FEE (MEASURE_GROUPID INTEGER, FEE_CODE VARCHAR(16), "
                               "MODIFIER_REQUIRED VARCHAR(1), PRIMARY KEY (MEASURE_GROUPID, FEE_CODE))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_MODIFIER (CODE VARCHAR(16) PRIMARY KEY, DESCRIPTION "
                               "VARCHAR(128))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_BATCH (BATCH_ID INTEGER PRIMARY KEY, USER_ID INTEGER, "
                               "COMMITTED_AT DATETIME)"));
}

void Register(TKalmoraServer &server)
{
    server.RegisterFunction(Contact, QStringLiteral("DischargeIncident"), DischargeIncident);
    server.RegisterFunction(Operation, QStringLiteral("CheckIncidentPQRSFunc"), CheckIncidentPQRSFunc);
    server.RegisterFunction(Operation, QStringLiteral("CommitPQRSFuncTransactions"), CommitPQRSFuncTransactions);
    server.RegisterFunction(Lookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"), DischargeFeeCodes);
    server.RegisterFunction(Lookup, QStringLiteral("ModifierCodesByFunc"), ModifierCodesByFunc);
}

// Functional reporting for Diego Castillo's knee: the fees its discharge
// reports and the modifiers.
void LoadDemo(TKalmoraServer &server)
{
    // INSERT OR IGNORE and the primary keys let this run again: rows already there, edited or not,
    // stay as they are. The transaction fills the three tables together or not at all.
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        try {
            // By code: the fee table's demo rows come with another area.
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PQRSFUNC_FEE (MEASURE_GROUPID, FEE_CODE, MODIFIER_REQUIRED) "
                                       "VALUES (1, '97161', 'Y'), (1, '97530', 'N')"));
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PQRSFUNC_MODIFIER (CODE, DESCRIPTION) VALUES ('CH', '0 "
                                       "percent impaired'), ('CI', '1 to 19 percent impaired'), ('CJ', '20 to 39 percent "
                                       "impaired'), ('CK', '40 to 59 percent impaired'), ('GP', 'Physical therapy "
                                       "plan of care')"));
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_PQRSFUNC (INCIDENT_ID, MEASURE_GROUPID, "
                                       "MODIFIER_CODE1) VALUES (303, 1, '59')"));
        } catch (...) {
            db.rollback();
            throw;
        }
        db.commit();
    });
}

} // namespace KalmoraServerDischargeArea

namespace {
// Built during static initialisation, after the service name constants, which stand earlier in the
// same file.
const TKalmoraServerAreaRegistrar DischargeArea({"Discharge", KalmoraServerDischargeArea::CreateSchema,
                                                 KalmoraServerDischargeArea::Register,
                                                 KalmoraServerDischargeArea::LoadDemo});
} // namespace
