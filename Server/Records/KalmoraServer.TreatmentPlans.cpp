// The treatment plans area: a payor's authorizations of an incident with the
// visits and units its services have used, stored and removed by the client
// record's "Tx Plan" page, and the demo plans.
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

namespace KalmoraServerTreatmentPlansArea {

using namespace KalmoraServerAreaHelpers;

// Plans are rows of INCIDENT_TREATMENTPLAN, and what they have used is never stored: the listing
// counts it from SERVICE_TRANSACTION each time it is read. Authorizing inserts or updates a row
// after checking amounts and dates, and deleting just sets a flag that the listing filters on.
// Rows carry a contact type, and those marked 'GP' are listed but cannot be changed by
// authorizing. The registrar at the end passes the server the functions that create the table,
// register the handlers and load the demo rows.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
using TCall = TKalmoraServer::TCall;

// "IncidentTreatmentPlans" (IncidentID, sort key): the incident's plans with
// the visits and units of the incident's services of the plan's fee inside
// its dates; key 1/2 authorization date up/down, 3/4 end date, 5/6 funding
// source, 0 as stored.
TSOAReply IncidentTreatmentPlans(TKalmoraServer &server, TCall &call)
{
    // The sort key is the query's second value, which has no parameter name.
    int key = 0;
    // A key of 0 is a valid choice, so the key's value cannot show whether one was sent.
    bool keyGiven = false;
    // The parameter without a name is the sort key. Any name other than IncidentID is refused, so
    // a misspelt one raises an error instead of listing the wrong incident.
    for (const TSOAParam &p : call.Request.Params) {
        if (p.Name.isEmpty()) {
            key = VarToInt(p.Value);
            keyGiven = true;
        } else if (p.Name.compare(QLatin1String("IncidentID"), Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("Unknown parameter <%1> of %2.").arg(p.Name, call.Request.Func));
    }
    const int incident = VarToInt(call.HasParam(QStringLiteral("IncidentID")) ? call.Param(QStringLiteral("IncidentID"))
                                                                                : call.Arg(0));
    // In a call without named values the key is the second line of the call data. A missing line
    // or one that is no number gives 0, the stored order.
    if (!keyGiven) {
        const QStringList lines = VarToStr(call.Request.CallData).split(QLatin1Char('\n'));
        key = lines.size() > 1 ? lines.at(1).trimmed().toInt() : 0;
    }
    // The sort key is the index here, so the order of these entries is part of the call's
    // contract. Each ends with the ID, which keeps plans with equal dates or payors in a steady
    // order.
    static const char *const orders[] = {"T.ID",
                                         "T.EFFECTIVE_DATE, T.ID",
                                         "T.EFFECTIVE_DATE DESC, T.ID",
                                         "T.EXPIRY_DATE, T.ID",
                                         "T.EXPIRY_DATE DESC, T.ID",
                                         "PAYOR_NAME, T.ID",
                                         "PAYOR_NAME DESC, T.ID"};
    // The caller's number just picks one of the fixed texts. Key 4 lists the latest expiry first,
    // and a key outside 0 to 6, such as 9, falls back to T.ID.
    const QString order = QLatin1String(orders[key >= 0 && key <= 6 ? key : 0]);
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Contact, QStringLiteral("IncidentTreatmentPlans"));
        // The %1 takes the aggregate, so visits and units are counted over the same services. Both
        // end dates are included and a null date leaves that side open: a plan from 2026-10-02
        // counts a service of that day but not one of the day before. A plan with no fee matches
        // no service, and the COALESCE turns its empty sum into 0.
        const QString used = QStringLiteral(
            "(SELECT COALESCE(%1, 0) FROM SERVICE_TRANSACTION S WHERE S.INCIDENT_ID = T.INCIDENT_ID AND S.FEE_ID = "
            "T.PLAN_FEEID AND (T.START_DATE IS NULL OR S.SERVICE_DATE >= T.START_DATE) AND (T.EXPIRY_DATE IS NULL OR "
            "S.SERVICE_DATE <= T.EXPIRY_DATE))");
        // Pairs each field name with the SQL that yields it. DELETED can be the constant 'N'
        // because the query below leaves deleted plans out. An empty display name is turned into
        // null so that the payor's company name takes its place.
        const QHash<QString, QString> select{
            {QStringLiteral("ID"), QStringLiteral("T.ID")},
            {QStringLiteral("STYLE"), QStringLiteral("0")},
            {QStringLiteral("INCIDENT_ID"), QStringLiteral("T.INCIDENT_ID")},
            {QStringLiteral("CLIENT_ID"), QStringLiteral("I.CLIENT_ID")},
            {QStringLiteral("FEE_ID"), QStringLiteral("T.PLAN_FEEID")},
            {QStringLiteral("FEE_DESCRIPTION"), QStringLiteral("F.CODE")},
            {QStringLiteral("PAYOR_ID"), QStringLiteral("T.PAYOR_ID")},
            {QStringLiteral("PAYOR_NAME"), QStringLiteral("COALESCE(NULLIF(P.DISPLAY_NAME, ''), P.COMPANY_NAME)")},
            {QStringLiteral("START_DATE"), QStringLiteral("T.START_DATE")},
            {QStringLiteral("EXPIRY_DATE"), QStringLiteral("T.EXPIRY_DATE")},
            {QStringLiteral("LOCATION_ID"), QStringLiteral("I.SERVICELOCATION_ID")},
            {QStringLiteral("CONTACT_TYPE"), QStringLiteral("T.CONTACT_TYPE")},
            {QStringLiteral("EFFECTIVE_DATE"), QStringLiteral("T.EFFECTIVE_DATE")},
            {QStringLiteral("ACTIVED"), QStringLiteral("'Y'")},
            {QStringLiteral("DELETED"), QStringLiteral("'N'")},
            {QStringLiteral("REF_NO"), QStringLiteral("T.REF_NO")},
            {QStringLiteral("COMMENTS"), QStringLiteral("T.COMMENTS")},
            {QStringLiteral("CONTRACT_START"), QStringLiteral("T.CONTRACT_START")},
            {QStringLiteral("CONTRACT_END"), QStringLiteral("T.CONTRACT_END")},
            {QStringLiteral("VISITS"), QStringLiteral("T.VISITS")},
            {QStringLiteral("UNITS"), QStringLiteral("T.UNITS")},
            {QStringLiteral("USED_VISITS"), used.arg(QStringLiteral("COUNT(*)"))},
            {QStringLiteral("USED_UNITS"), used.arg(QStringLiteral("SUM(S.UNITS)"))},
        };
        const QString columns = DeclaredSelect(fields, select);
        // The inner select works out PLAN_FEEID once for the joins and the usage counts: the
        // plan's own fee, or else the lowest ID among undeleted fees with its code. The incident
        // is an inner join, so a plan without its incident row is not listed, while a missing fee
        // or payor just leaves nulls. PAYOR_NAME in the sort orders refers to the selected column
        // of that name.
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM (SELECT X.*, COALESCE(X.FEE_ID, (SELECT MIN(ID) FROM FEE WHERE CODE = "
                           "X.FEE_CODE AND COALESCE(DELETED, 'N') <> 'Y')) AS PLAN_FEEID FROM INCIDENT_TREATMENTPLAN X) T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN "
                           "FEE F ON F.ID = T.PLAN_FEEID LEFT JOIN CONTACT P ON P.ID = T.PAYOR_ID WHERE T.INCIDENT_ID = ? AND "
                           "COALESCE(T.DELETED, 'N') <> 'Y' ORDER BY %2")
                .arg(columns, order),
            {incident}, fields, call.DefinitionsOnly());
    });
    return r;
}

// "AuthorizeTreatmentPlan" (ID or 0, incident, fee, visits, units, payor,
// reference, comments, authorization date, from, to, contract start, end):
// the plan's ID.
TSOAReply AuthorizeTreatmentPlan(TKalmoraServer &server, TCall &call)
{
    // The right to edit, 2, is asked for a new plan as well as a changed one, as in the
    // registration below.
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_TREATMENTPLAN"), 2);
    int id = VarToInt(call.Arg(0));
    const int incident = VarToInt(call.Arg(1));
    // Without an incident nothing is stored and the answer is 0, which is no plan's ID.
    if (incident <= 0)
        return Value(0);
    // An authorization counts what it allows and runs forward in time.
    if (VarToInt(call.Arg(3)) < 0 || VarToInt(call.Arg(4)) < 0)
        throw Exception(QStringLiteral("A treatment plan cannot authorize fewer than 0 visits or units."));
    // Two dates are compared when both are valid, so a plan may be open at either end. Equal dates
    // pass, which allows a plan of a single day.
    const auto before = [&call](int AEnd, int AStart) {
        const QDate end = call.Arg(AEnd).toDate(), start = call.Arg(AStart).toDate();
        return end.isValid() && start.isValid() && end < start;
    };
    if (before(10, 9))
        throw Exception(QStringLiteral("The treatment plan's expiry date is before its start date."));
    if (before(12, 11))
        throw Exception(QStringLiteral("The treatment plan's contract ends before it starts."));
    // Twelve values in the order shared by the UPDATE and the INSERT below; a column added to one
    // statement must be added at the same place in all three. A fee or payor of 0 or below is
    // stored as null, so no row points at an ID that cannot exist.
    const QVariantList values{incident,
                              VarToInt(call.Arg(2)) > 0 ? call.Arg(2) : QVariant(),
                              VarToInt(call.Arg(3)),
                              VarToInt(call.Arg(4)),
                              VarToInt(call.Arg(5)) > 0 ? call.Arg(5) : QVariant(),
                              VarToStr(call.Arg(6)),
                              VarToStr(call.Arg(7)),
                              IsoDateOrNull(call.Arg(8).toDate()),
                              IsoDateOrNull(call.Arg(9).toDate()),
                              IsoDateOrNull(call.Arg(10).toDate()),
                              IsoDateOrNull(call.Arg(11).toDate()),
                              IsoDateOrNull(call.Arg(12).toDate())};
    server.Run([&](QSqlDatabase &db) {
        if (id > 0) {
            // The plan's ID is the thirteenth value, for the WHERE that follows the twelve
            // assignments.
            QVariantList binds = values;
            binds << id;
            SQLExec(db,
                    QStringLiteral("UPDATE INCIDENT_TREATMENTPLAN SET INCIDENT_ID = ?, FEE_ID = ?, VISITS = ?, UNITS = "
                                   "?, PAYOR_ID = ?, REF_NO = ?, COMMENTS = ?, EFFECTIVE_DATE = ?, START_DATE = ?, "
                                   "EXPIRY_DATE = ?, CONTRACT_START = ?, CONTRACT_END = ? WHERE ID = ? AND "
                                   "COALESCE(CONTACT_TYPE, '') <> 'GP'"),
                    binds);
            // SQLite's changes() tells of the last write on this connection, so it has to be read
            // straight after the update. It counts matched rows even if no value differs, so 0
            // means there is no such plan or it is of type 'GP', and the caller gets 0 back.
            if (SQLScalar(db, QStringLiteral("SELECT changes()")).toInt() == 0)
                id = 0;
            // Leaves just the lambda, so that a change does not go on to insert a second plan.
            return;
        }
        SQLExec(db,
                QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, FEE_ID, VISITS, UNITS, PAYOR_ID, REF_NO, "
                               "COMMENTS, EFFECTIVE_DATE, START_DATE, EXPIRY_DATE, CONTRACT_START, CONTRACT_END, "
                               "CONTACT_TYPE, DELETED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PA', 'N')"),
                values);
        // The new ID is known to the connection that made the insert, so it is read inside the
        // same Run call.
        id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    });
    return Value(id);
}

// "DeleteTreatmentPlans" (client, IDs): removes the client's plans named.
TSOAReply DeleteTreatmentPlans(TKalmoraServer &server, TCall &call)
{
    // The 4 is the right to delete, matching the registration below.
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_TREATMENTPLAN"), 4);
    const int client = VarToInt(call.Arg(0));
    int removed = 0;
    for (const QString &part : VarToStr(call.Arg(1)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // A part that is no number is passed over and the rest of the list still goes on: "801, x,
        // 805" handles 801 and 805.
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // The row stays in the table with its mark. The inner select limits the change to plans on
        // this client's own incidents, so an ID of another client's plan changes nothing.
        server.Exec(QStringLiteral("UPDATE INCIDENT_TREATMENTPLAN SET DELETED = 'Y' WHERE ID = ? AND INCIDENT_ID IN "
                                   "(SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?)"),
                    {id, client});
        ++removed;
    }
    return Value(removed);
}

// Creates the table where it is missing and leaves an existing one as it stands, so a column added
// to this text does not reach a database that already has the table.
void CreateSchema(TKalmoraServer &server)
{
    // AUTOINCREMENT keeps the ID of a removed row from being given out again. FEE_CODE is an
    // alternative to FEE_ID that the listing resolves; authorizing does not write it.
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS INCIDENT_TREATMENTPLAN (ID INTEGER PRIMARY KEY AUTOINCREMENT, INCIDENT_ID INTEGER, "
        "FEE_ID INTEGER, VISITS INTEGER, UNITS INTEGER, PAYOR_ID INTEGER, REF_NO VARCHAR(64), COMMENTS TEXT, "
        "EFFECTIVE_DATE DATE, START_DATE DATE, EXPIRY_DATE DATE, CONTRACT_START DATE, CONTRACT_END DATE, CONTACT_TYPE "
        "VARCHAR(2), DELETED VARCHAR(1), FEE_CODE VARCHAR(16))"));
}

// Sets which screen the table belongs to, then names the handlers with their rights and declares
// the arguments of the two writes in the order of their call.Arg numbers.
void Register(TKalmoraServer &server)
{
    server.SetTableModules(QStringLiteral("INCIDENT_TREATMENTPLAN"), {KalmoraScreens::ClientRecord});
    // Reading is open from the group record too, while the writes go by rights on the table. The 1
    // given to NamingRows is the index of the argument that lists the plan IDs.
    RegisterHandlers(server, {
        {Contact, "IncidentTreatmentPlans", IncidentTreatmentPlans,
         ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::GroupRecord})},
        {Contact, "AuthorizeTreatmentPlan", AuthorizeTreatmentPlan,
         TableWrite(QStringLiteral("INCIDENT_TREATMENTPLAN"), KalmoraRightBits::Edit)},
        {Contact, "DeleteTreatmentPlans", DeleteTreatmentPlans,
         TableWrite(QStringLiteral("INCIDENT_TREATMENTPLAN"), KalmoraRightBits::Delete).NamingRows(1)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("AuthorizeTreatmentPlan"),
                            KalmoraServerArguments::Declared(
                                {"Plan=id", "Incident=id!@INCIDENT", "Fee=id", "INCIDENT_TREATMENTPLAN.VISITS",
                                 "INCIDENT_TREATMENTPLAN.UNITS", "Payor=id@CONTACT", "INCIDENT_TREATMENTPLAN.REF_NO",
                                 "INCIDENT_TREATMENTPLAN.COMMENTS", "INCIDENT_TREATMENTPLAN.EFFECTIVE_DATE",
                                 "INCIDENT_TREATMENTPLAN.START_DATE", "INCIDENT_TREATMENTPLAN.EXPIRY_DATE",
                                 "INCIDENT_TREATMENTPLAN.CONTRACT_START", "INCIDENT_TREATMENTPLAN.CONTRACT_END"}));
    // The client is argument 0 and the comma-separated plan IDs argument 1, as the handler reads
    // them.
    server.DeclareArguments(Contact, QStringLiteral("DeleteTreatmentPlans"),
                            KalmoraServerArguments::Declared({"Client=id!", "Plans=ids"}));
}

// Paul Anderson's insurer authorized his exercise visits; a group plan too.
void LoadDemo(TKalmoraServer &server)
{
    // The fixed IDs together with OR IGNORE let this run again without doubling the plans or
    // overwriting changes. Both rows give a fee code and no fee ID, so their fee is found when
    // they are listed. Plan 802 is of type 'GP' and cannot be changed through
    // AuthorizeTreatmentPlan.
    server.Exec(QStringLiteral(
        "INSERT OR IGNORE INTO INCIDENT_TREATMENTPLAN (ID, INCIDENT_ID, FEE_CODE, VISITS, UNITS, PAYOR_ID, REF_NO, COMMENTS, "
        "EFFECTIVE_DATE, START_DATE, EXPIRY_DATE, CONTRACT_START, CONTRACT_END, CONTACT_TYPE, DELETED) VALUES (801, 301, "
        "'97110', 12, 24, 251, 'BPH-A-1001', 'Initial authorization', '2026-10-01', "
        "'2026-10-02', '2026-12-31', '2026-01-01', '2026-12-31', 'PA', 'N'), (802, 301, "
        "'97140', 6, 0, 251, 'GRP-7', 'Back school group', '2026-10-05', '2026-10-05', '2026-12-31', NULL, NULL, 'GP', "
        "'N')"));
}

} // namespace KalmoraServerTreatmentPlansArea

namespace {
// Constructed at program start like any namespace-level object; the functions it carries are run
// by the server's area handling, not from this file.
const TKalmoraServerAreaRegistrar TreatmentPlansArea({"TreatmentPlans", KalmoraServerTreatmentPlansArea::CreateSchema,
                                                      KalmoraServerTreatmentPlansArea::Register,
                                                      KalmoraServerTreatmentPlansArea::LoadDemo});
} // namespace
