// The receivables reports of the development server, on work queues: a
// report's batches call writes the rows its options select into a queue
// (at most 20 rows a batch, or a batch run per provider when providers go
// individually), answers how many batches that makes, and the report then
// fetches one batch per template pass. The unbilled services report lists
// the posted fees of services that no invoice holds yet.
// Its demo needs the clients, incidents and fees of the accounts areas, so
// this unit registers after them (areas register in link order).
#include "Exceptions.h"
#include "KalmoraServer.Invoices.h"
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerReceivablesReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;

// Turns a choice of fees into a stored, numbered list that can be fetched in pieces.
// UnbilledServicesBatches has UnbilledSelection build the query and its binds, and FillQueue
// stores the resulting fee IDs in RECEIVABLES_QUEUE with batch and record numbers.
// UnbilledServices joins those IDs back to the live tables, so the choice and order of rows stay
// as they were at the batches call while names and amounts are read at fetch time. The queue table
// is the state the three handlers share, so the batches call must come first;
// UnbilledServicesUnload clears it when the report is done.
const QString Report = QStringLiteral("SERVICE_REPORT");
constexpr int UnbilledServicesID = 30090;
// FillQueue opens a new batch when the current one holds this many rows: 45 fees make batches of
// 20, 20 and 5.
constexpr int RowsPerBatch = 20;

const QStringList UnbilledBatchParams{
    QStringLiteral("QueueID"),          QStringLiteral("AsOfDate"),         QStringLiteral("DateType"),
    QStringLiteral("UpUntilDate"),      QStringLiteral("PriorToDate"),      QStringLiteral("PayorRange"),
    QStringLiteral("ShowBy"),           QStringLiteral("SplitTaxes"),       QStringLiteral("ShowDoNotInvoiceClients"),
    QStringLiteral("IncludeZeroCharges"), QStringLiteral("UsePredictiveValues"), QStringLiteral("OnlyUnsignedCharges"),
    QStringLiteral("UseActualFeeCode"), QStringLiteral("ProviderID"),       QStringLiteral("ProviderIndividually"),
    QStringLiteral("PayorID"),          QStringLiteral("NetworkID"),        QStringLiteral("DivisionID"),
    QStringLiteral("LocationID"),       QStringLiteral("ZoneID"),           QStringLiteral("ActionID"),
    QStringLiteral("UserID"),           QStringLiteral("QueuePreviousID")};

const QStringList UnbilledRowParams{
    QStringLiteral("QueueID"),         QStringLiteral("BatchID"),          QStringLiteral("TotalBatches"),
    QStringLiteral("ShowBy"),          QStringLiteral("ShowDiagnosisInfo"), QStringLiteral("ContactLogCategoryID"),
    QStringLiteral("ExcludeCompletedTasks"), QStringLiteral("ShowClientNotes"), QStringLiteral("ShowBillingRuleNotes"),
    QStringLiteral("ProviderIndividually"), QStringLiteral("UserID")};

// The default stands in only for an absent parameter; one that was sent goes through VarToInt
// whatever it holds. The usual default of -1 matters to UnbilledSelection, which reads a negative
// ID as "no filter" and 0 as an ID to look for.
int Id(const TCall &call, const QString &AName, int ADefault = -1)
{
    return call.HasParam(AName) ? VarToInt(call.Param(AName)) : ADefault;
}

// An absent parameter counts as no. Case does not matter, but the whole text must be the one
// letter: "y" sets the flag, "Yes" and "1" do not.
bool Flag(const TCall &call, const QString &AName)
{
    return call.HasParam(AName) && VarToStr(call.Param(AName)).toUpper() == QLatin1String("Y");
}

// Answers ISO text because the queries compare dates as text, and year-month-day sorts the same
// way as the days do. Throws with the parameter's name when no valid date comes out, so a
// selection is never built on an empty date.
QString Day(const TCall &call, const QString &AName)
{
    // Text is cut to its first ten characters to drop a time part: "2024-03-05T10:30:00" becomes
    // "2024-03-05". Values of other types are converted as date and time, and their day is taken.
    const QVariant v = call.HasParam(AName) ? call.Param(AName) : QVariant();
    const QDate d = v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                                     : VarToDateTime(v).date();
    if (!d.isValid())
        throw Exception(QStringLiteral("%1 is missing.").arg(AName));
    return d.toString(Qt::ISODate);
}

// The report's access right at the chosen office (any office for all of them).
void CheckAccess(TKalmoraServer &server, const TCall &call, int AReportID, const QString &AReportName)
{
    // A missing location gives -1, which is passed to HasRight as 0, the same as a location of 0.
    const int location = Id(call, QStringLiteral("LocationID"));
    if (!server.HasRight(call.Session, {AReportID}, 0x8000, location > 0 ? location : 0))
        throw Exception(QStringLiteral("You are not allowed to access %1 report at this location.").arg(AReportName));
}

void CreateSchema(TKalmoraServer &server)
{
    // A row holds the fee's ID and its place, no copy of the fee's data. RECORD_ID counts through
    // the whole queue rather than restarting per batch. Nothing here makes rows unique, so
    // FillQueue has to empty a queue before it writes to it.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS RECEIVABLES_QUEUE (QUEUE_ID INTEGER NOT NULL, SESSION_ID "
                               "INTEGER, BATCH_ID INTEGER NOT NULL, RECORD_ID INTEGER NOT NULL, FEE_ID INTEGER)"));
    // Serves the fetch of one batch in UnbilledServices, which looks rows up by queue and batch.
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS RECEIVABLES_QUEUE_BATCH ON RECEIVABLES_QUEUE (QUEUE_ID, "
                               "BATCH_ID)"));
}

// The unbilled fees the options select, in report order, with their provider.
QString UnbilledSelection(const TCall &call, QVariantList &ABinds)
{
    // DateType 2 measures AsOfDate against the day of entry, anything else against the day of
    // service. A service of 1 March entered on 10 March is in a report as of 5 March by service
    // date and out of it by entry date. Without an entry stamp the service date stands in.
    const bool entered = Id(call, QStringLiteral("DateType"), 1) == 2;
    const QString date = entered ? QStringLiteral("COALESCE(date(S.CREATED_AT), S.SERVICE_DATE)")
                                 : QStringLiteral("S.SERVICE_DATE");
    // The three placeholders at the end of this list are filled by the three dates bound next, in
    // the same order. A new condition with a placeholder must go after them, with its bind
    // appended at the same point, or values land on the wrong columns.
    QStringList where{QStringLiteral("COALESCE(F.DELETED, 'N') <> 'Y'"), QStringLiteral("F.POSTED = 'Y'"),
                      QStringLiteral("NOT ") + KalmoraInvoicedFeeCondition(),
                      date + QStringLiteral(" <= ?"), QStringLiteral("S.SERVICE_DATE <= ?"),
                      QStringLiteral("S.SERVICE_DATE >= ?")};
    // UpUntilDate is the last service day taken and PriorToDate the first, both included. AsOfDate
    // is a further upper limit, on the date chosen by DateType.
    ABinds << Day(call, QStringLiteral("AsOfDate")) << Day(call, QStringLiteral("UpUntilDate"))
           << Day(call, QStringLiteral("PriorToDate"));
    // Range 1 keeps the shares the clients owe themselves, 2 the shares of other payors; any other
    // value, and the default of 3, keeps both.
    const int range = Id(call, QStringLiteral("PayorRange"), 3);
    if (range == 1)
        where << QStringLiteral("F.PARTY_ID = I.CLIENT_ID");
    else if (range == 2)
        where << QStringLiteral("F.PARTY_ID <> I.CLIENT_ID");
    // A fee without an amount counts as zero here and is left out along with the true zeros.
    if (!Flag(call, QStringLiteral("IncludeZeroCharges")))
        where << QStringLiteral("COALESCE(F.AMOUNT, 0) <> 0");
    // Column names come from this fixed table and the request supplies just the bound number.
    // ProviderID 221 with LocationID 1 adds "S.PROVIDER_ID = ? AND S.SERVICELOCATION_ID = ?" and
    // appends 221 and 1 after the dates.
    const struct
    {
        const char *Param, *Column;
    } filters[] = {{"ProviderID", "S.PROVIDER_ID"},   {"PayorID", "F.PARTY_ID"},
                   {"DivisionID", "I.DIVISION_ID"},   {"LocationID", "S.SERVICELOCATION_ID"}};
    for (const auto &f : filters) {
        const int id = Id(call, QLatin1String(f.Param));
        if (id >= 0) {
            where << QLatin1String(f.Column) + QStringLiteral(" = ?");
            ABinds << id;
        }
    }
    // SQLite gives a comparison as 0 or 1, and 0 sorts first. By payor, the other payors therefore
    // come before the clients' own shares; by client, a client's own share comes before those of
    // the other payors.
    const QString order = VarToStr(call.Param(QStringLiteral("ShowBy"))) == QLatin1String("P")
                              ? QStringLiteral("(F.PARTY_ID = I.CLIENT_ID), PN COLLATE NOCASE, CN COLLATE NOCASE")
                              : QStringLiteral("CN COLLATE NOCASE, (F.PARTY_ID <> I.CLIENT_ID), PN COLLATE NOCASE");
    // FillQueue reads the first two columns; PN and CN are selected for the ORDER BY to use. A
    // service without a provider answers 0, which groups such services together when batches run
    // per provider. The trailing date and IDs settle ties, so equal names give the same order on
    // each run.
    return QStringLiteral("SELECT F.ID, COALESCE(S.PROVIDER_ID, 0), COALESCE(P.DISPLAY_NAME, TRIM(P.LAST_NAME || ', ' || "
                          "P.FIRST_NAME)) AS PN, TRIM(C.LAST_NAME || ', ' || C.FIRST_NAME) AS CN FROM TRANSACTION_FEE F "
                          "JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                          "S.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = F.PARTY_ID "
                          "WHERE %1 ORDER BY %2, S.SERVICE_DATE, S.ID, F.ID")
        .arg(where.join(QStringLiteral(" AND ")), order);
}

// Writes the selected rows into the queue in batches; answers the batch count.
int FillQueue(QSqlDatabase &db, int AQueue, qint64 ASession, const QString &ASelect, const QVariantList &ABinds,
              bool AByProvider)
{
    // Asking again for batches under the same queue number replaces the old rows instead of adding
    // to them.
    SQLExec(db, QStringLiteral("DELETE FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ?"), {AQueue});
    QSqlQuery q = SQLExec(db, ASelect, ABinds);
    // The whole selection is held in memory first, because the regrouping by provider needs every
    // row before the first batch number can be given out.
    QList<std::pair<int, int>> rows; // fee, provider
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt()});
    // The sort has to be stable: rows of one provider keep the report order the query gave them. A
    // plain sort could shuffle them.
    if (AByProvider)
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    // The count starts at a full batch so that the first row opens batch 1 without a special case.
    // With no rows the loop never runs and the answer is 0 batches.
    int batch = 0, inBatch = RowsPerBatch, record = 0, provider = 0;
    for (const auto &[fee, prov] : rows) {
        // With 25 fees of provider 5 and 3 of provider 9, batches per provider hold 20, 5 and 3
        // rows, so the answer is 3. Without the grouping the same 28 rows make 2 batches.
        if (inBatch >= RowsPerBatch || (AByProvider && prov != provider)) {
            ++batch;
            inBatch = 0;
            provider = prov;
        }
        ++inBatch;
        // The record number runs on across batches, so with full batches the second one starts at
        // record 21.
        SQLExec(db,
                QStringLiteral("INSERT INTO RECEIVABLES_QUEUE (QUEUE_ID, SESSION_ID, BATCH_ID, RECORD_ID, FEE_ID) VALUES "
                               "(?, ?, ?, ?, ?)"),
                {AQueue, ASession, batch, ++record, fee});
    }
    return batch;
}

// Checks the right first, then replaces the queue inside one transaction, and sends the batch
// count in a second database run after the commit.
TSOAReply UnbilledServicesBatches(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, UnbilledBatchParams);
    CheckAccess(server, call, UnbilledServicesID, QStringLiteral("Unbilled Services"));
    const int queue = Id(call, QStringLiteral("QueueID"), 0);
    if (queue <= 0)
        throw Exception(QStringLiteral("QueueID is missing."));
    QVariantList binds;
    // Built ahead of the transaction: a missing date throws here, before any queue row has been
    // touched.
    const QString select = UnbilledSelection(call, binds);
    int batches = 0;
    server.Run([&](QSqlDatabase &db) {
        // Dropping the previous queue and filling the new one succeed or fail together. After an
        // error the previous queue is still there, and the rethrow lets the caller see the
        // failure.
        db.transaction();
        try {
            const int previous = Id(call, QStringLiteral("QueuePreviousID"), 0);
            // When the previous number equals the current one it must be kept, since this would
            // delete the ID_QUEUES row of the queue about to be filled. The session condition
            // leaves queues of other sessions alone.
            if (previous > 0 && previous != queue)
                for (const char *table : {"RECEIVABLES_QUEUE", "ID_QUEUES"})
                    SQLExec(db, QStringLiteral("DELETE FROM %1 WHERE QUEUE_ID = ? AND SESSION_ID = ?").arg(QLatin1String(table)),
                            {previous, call.Session.ID});
            batches = FillQueue(db, queue, call.Session.ID, select, binds, Flag(call, QStringLiteral("ProviderIndividually")));
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    });
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // The count is bound into a one-row query so that it travels as a result set with the
        // fields the catalogue declares for the function.
        reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ?"), {batches},
                                                CatalogueFunctionFields(Report, call.Request.Func), call.DefinitionsOnly());
    });
    return reply;
}

// NULLIF turns an empty first name into null, and null swallows the comma joined to it: "Brooks"
// and "Harlan" give "Brooks, Harlan", "Brooks" alone gives "Brooks".
QString ClientName(const QString &AAlias)
{
    return QStringLiteral("TRIM(COALESCE(%1.LAST_NAME, '') || COALESCE(', ' || NULLIF(%1.FIRST_NAME, ''), ''))")
        .arg(AAlias);
}

// The expressions of the declared fields of "UnbilledServices"; a field not
// named here is empty.
QHash<QString, QString> UnbilledColumns(bool ADiagnoses)
{
    // A client who pays personally is not shown as a payor: the ID stays null and PAYOR_NAME reads
    // 'Client'.
    const QString payor = QStringLiteral("CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN NULL ELSE F.PARTY_ID END");
    // Keys are matched against the catalogue's field names, and the expressions use the table
    // aliases of the query in UnbilledServices. Renaming an alias there means changing it here
    // too.
    QHash<QString, QString> c{
        {QStringLiteral("PAYOR_ID"), payor},
        {QStringLiteral("PAYOR_NAME"),
         QStringLiteral("CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN 'Client' ELSE COALESCE(P.DISPLAY_NAME, P.COMPANY_NAME) END")},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("I.CLIENT_ID")},
        {QStringLiteral("CLIENT_NAME"), ClientName(QStringLiteral("C"))},
        {QStringLiteral("BIRTH_DATE"), QStringLiteral("CL.BIRTH_DATE")},
        {QStringLiteral("FILE_NUMBER"), QStringLiteral("CL.FILE_NUMBER")},
        {QStringLiteral("INCIDENT_ID"), QStringLiteral("I.ID")},
        {QStringLiteral("INCIDENT_DESC"), QStringLiteral("I.DESCRIPTION")},
        {QStringLiteral("SERVICE_DATE"), QStringLiteral("S.SERVICE_DATE")},
        {QStringLiteral("ENTRY_DATE"), QStringLiteral("COALESCE(date(S.CREATED_AT), S.SERVICE_DATE)")},
        {QStringLiteral("DURATION"), QStringLiteral("S.DURATION")},
        {QStringLiteral("UNITS"), QStringLiteral("S.UNITS")},
        {QStringLiteral("VISITS"), QStringLiteral("S.VISITS")},
        {QStringLiteral("QUANTITY"), QStringLiteral("S.QUANTITY")},
        {QStringLiteral("UNSIGNED"), QStringLiteral("'N'")},
        {QStringLiteral("PROVIDER_NAME"), ClientName(QStringLiteral("PR"))},
        {QStringLiteral("FEE_CODE"), QStringLiteral("FE.CODE")},
        {QStringLiteral("FEE_DESCRIPTION"), QStringLiteral("COALESCE(S.DESCRIPTION, FE.DESCRIPTION)")},
        {QStringLiteral("AMOUNT"), QStringLiteral("F.AMOUNT")},
        {QStringLiteral("SERVICETRANSACTION_ID"), QStringLiteral("S.ID")},
        {QStringLiteral("IS_FIRSTBATCH"), QStringLiteral("CASE WHEN Q.BATCH_ID = 1 THEN 'Y' ELSE 'N' END")},
        {QStringLiteral("RECORD_ID"), QStringLiteral("Q.RECORD_ID")},
    };
    // Left out unless asked for, in which case the field falls back to NULL and the subquery per
    // row is saved. It joins the codes of the incident's diagnoses with commas and skips deleted
    // links.
    if (ADiagnoses)
        c.insert(QStringLiteral("DIAGNOSTIC_CODES"),
                 QStringLiteral("(SELECT GROUP_CONCAT(T.CODE, ', ') FROM INCIDENT_DIAGNOSIS X JOIN DIAGNOSIS T ON T.ID "
                                "= X.DIAGNOSIS_ID WHERE X.INCIDENT_ID = I.ID AND COALESCE(X.DELETED, 'N') <> 'Y')"));
    return c;
}

// Reads one stored batch back as report rows, in the order FillQueue numbered them.
TSOAReply UnbilledServices(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, UnbilledRowParams);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    const QHash<QString, QString> known = UnbilledColumns(Flag(call, QStringLiteral("ShowDiagnosisInfo")));
    QStringList columns;
    // The catalogue decides which columns appear and in what order. BIRTH_DATE becomes
    // "CL.BIRTH_DATE AS BIRTH_DATE", while a declared field without an expression becomes NULL
    // under its own name, so the result keeps the declared layout.
    for (const TSOAFieldInfo &f : fields)
        columns << known.value(f.Name, QStringLiteral("NULL")) + QStringLiteral(" AS ") + f.Name;
    // The selection's conditions are not tested again: a fee invoiced since the batches call still
    // appears, and a fee whose row is gone drops out of the join. The left joins keep services
    // that lack a client record, payor contact, provider or fee code. A queue of another session
    // yields no rows.
    const QString sql =
        QStringLiteral("SELECT %1 FROM RECEIVABLES_QUEUE Q JOIN TRANSACTION_FEE F ON F.ID = Q.FEE_ID JOIN "
                       "SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = S.INCIDENT_ID JOIN "
                       "CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = I.CLIENT_ID LEFT JOIN CONTACT P "
                       "ON P.ID = F.PARTY_ID LEFT JOIN CONTACT PR ON PR.ID = S.PROVIDER_ID LEFT JOIN FEE FE ON FE.ID = "
                       "S.FEE_ID WHERE Q.QUEUE_ID = ? AND Q.SESSION_ID = ? AND Q.BATCH_ID = ? ORDER BY Q.RECORD_ID")
            .arg(columns.join(QStringLiteral(", ")));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // Without a BatchID the first batch is sent. A missing QueueID becomes 0, a number the
        // batches call refuses, so it finds nothing.
        reply.ResultStream = server.QueryStream(
            db, sql, {Id(call, QStringLiteral("QueueID"), 0), call.Session.ID, Id(call, QStringLiteral("BatchID"), 1)},
            fields, call.DefinitionsOnly());
    });
    return reply;
}

// Drops the session's queue; answers how many rows went. A session's queues
// also go when the session ends.
TSOAReply UnbilledServicesUnload(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("QueueID")});
    const int queue = Id(call, QStringLiteral("QueueID"), 0);
    int rows = 0;
    server.Run([&](QSqlDatabase &db) {
        // A missing or non-positive number deletes nothing, and the caller gets 0 rather than an
        // error.
        if (queue <= 0)
            return;
        rows = SQLExec(db, QStringLiteral("DELETE FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? AND SESSION_ID = ?"),
                       {queue, call.Session.ID})
                   .numRowsAffected();
        // The queue's number, taken with BeginQueue, goes with it.
        SQLExec(db, QStringLiteral("DELETE FROM ID_QUEUES WHERE QUEUE_ID = ? AND SESSION_ID = ?"),
                {queue, call.Session.ID});
    });
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // Qt reports -1 when the number of affected rows can't be determined; the caller gets 0
        // then.
        reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ?"), {qMax(rows, 0)},
                                                CatalogueFunctionFields(Report, call.Request.Func), call.DefinitionsOnly());
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    // These names also reach the handlers as Request.Func, by which they look up their result
    // fields in the catalogue.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Report, "UnbilledServicesBatches", UnbilledServicesBatches},
                                                           {Report, "UnbilledServices", UnbilledServices},
                                                           {Report, "UnbilledServicesUnload", UnbilledServicesUnload},
                                                       });
}

// "Brooks, Harlan" of the "North Clinic" division, with a treatment of
// yesterday that no invoice holds yet. The IDs sit in gaps between the other
// demo rows, neither first nor last, so that the rows later areas add keep
// the IDs their tests know.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // Contact 221 is the provider of the service below, so without it there is nothing to
        // attach the demo to. Contact 141 already being there means an earlier start has loaded
        // these rows.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 221")).toInt() == 0 ||
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 141")).toInt() > 0)
            return;
        // Contact 141 doubles as the mark that the demo is loaded. Without the transaction, a
        // failure halfway would leave that mark behind and the remaining rows would never be
        // added.
        db.transaction();
        try {
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (41, "
                                       "'NCLIN', 'North Clinic', 'N'), (42, 'SCLIN', 'South Clinic', 'N')"));
            SQLExec(db, QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, "
                                       "CITY, COUNTRY_ID, HOME_PHONE, LOCATION_ID, DELETED) VALUES (141, 'PT', 'Brooks', "
                                       "'Harlan', 'Brooks, Harlan', 'Springfield', 2, '2175551141', 1, 'N')"));
            SQLExec(db, QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES "
                                       "(141, '2141', '1980-04-02', 'M', 1)"));
            SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID) VALUES (329, "
                                       "141, 'Hip bursitis', 41)"));
            // The service day is worked out when the demo is loaded, so it is yesterday on that
            // day alone. The fee is found by code, taking the lowest ID if several share it; if
            // none does, the fee stays null and the code serves as description.
            SQLExec(db, QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                       "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED) "
                                       "VALUES (5241, 329, date('now', '-1 day'), (SELECT MIN(ID) FROM FEE WHERE CODE = "
                                       "'97110'), COALESCE((SELECT DESCRIPTION FROM FEE WHERE CODE = '97110'), '97110'), "
                                       "221, 1, 1, 1, '64.25', '64.25')"));
            // Party 141 is also the incident's client, so this share is the client's own:
            // PayorRange 1 and 3 select it, 2 does not. It is posted and not zero, as the
            // selection requires.
            SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) "
                                       "VALUES (6141, 5241, 141, '64.25', 'Y')"));
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    });
}

} // namespace KalmoraServerReceivablesReportsArea

namespace {
const TKalmoraServerAreaRegistrar ReceivablesReportsArea({"ReceivablesReports",
                                                         KalmoraServerReceivablesReportsArea::CreateSchema,
                                                         KalmoraServerReceivablesReportsArea::Register,
                                                         KalmoraServerReceivablesReportsArea::LoadDemo});
} // namespace
