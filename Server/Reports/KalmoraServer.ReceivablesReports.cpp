// The receivables reports of the development server, on work queues: a
// report's batches call writes the rows its options select into a queue
// (at most 20 rows a batch, or a batch run per provider when providers go
// individually), answers how many batches that makes, and the report then
// fetches one batch per template pass. The unbilled services report lists
// the posted charge lines that no invoice held as of its day, at what they
// were charged then with their tax (the tax on a row of its own when taxes
// go apart); every money figure is the ledger's (KalmoraServer.Ledger.h).
// Its demo needs the clients, incidents and fees of the accounts areas, so
// this unit registers after them (areas register in link order).
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Reports/KalmoraServer.ReportMoney.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <tuple>

namespace KalmoraServerReceivablesReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::OptionalParamDay;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::ReportRows;
using KalmoraServerAreaHelpers::PersonNameSql;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
constexpr int UnbilledServicesID = KalmoraScreens::UnbilledServicesReport;
constexpr int AccountsReceivableID = KalmoraScreens::AccountsReceivableByInvoiceReport;
constexpr int UnpaidServicesID = KalmoraScreens::UnpaidServicesReport;
constexpr int PaymentApplicationID = KalmoraScreens::PaymentApplicationReport;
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

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS RECEIVABLES_QUEUE (QUEUE_ID INTEGER NOT NULL, SESSION_ID "
                               "INTEGER, BATCH_ID INTEGER NOT NULL, RECORD_ID INTEGER NOT NULL, FEE_ID INTEGER)"));
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS RECEIVABLES_QUEUE_BATCH ON RECEIVABLES_QUEUE (QUEUE_ID, "
                               "BATCH_ID)"));
    // An invoice's row of the A/R queue: its amounts as of the report's date
    // (exact decimal text) and its aging column.
    for (const char *column : {"INVOICE_ID", "AGE_BUCKET"})
        server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QLatin1String(column), QStringLiteral("INTEGER"));
    for (const char *column : {"INVOICED", "PAID", "DUE"})
        server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QLatin1String(column), QStringLiteral("VARCHAR(32)"));
    // What the A/R rows show of each client besides the money: the notes
    // ('Y'), the contact log's category (-1 all, above 0 that one, anything
    // else none) and whether completed entries stay out ('Y').
    server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QStringLiteral("SHOW_NOTES"), QStringLiteral("VARCHAR(1)"));
    server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QStringLiteral("LOG_CATEGORY"), QStringLiteral("INTEGER"));
    server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QStringLiteral("LOG_OPEN_ONLY"), QStringLiteral("VARCHAR(1)"));
    // An unbilled queue's fee codes: the fee's own ('Y') or the payor's, and
    // the order its rows were queued in ('P' by payor, 'C' by client).
    server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QStringLiteral("ACTUAL_CODE"), QStringLiteral("VARCHAR(1)"));
    server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QStringLiteral("SHOW_BY"), QStringLiteral("VARCHAR(1)"));
    // What a row is (TQueuedKind), the client and payer of a summary row, the
    // payment line of a payment printed under its invoice, and a summary
    // row's amounts by age.
    for (const char *column : {"KIND", "CLIENT_ID", "PARTY_ID", "PAYMENT_ID"})
        server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QLatin1String(column), QStringLiteral("INTEGER"));
    for (int bucket = 0; bucket <= 4; ++bucket)
        server.EnsureColumn(QStringLiteral("RECEIVABLES_QUEUE"), QStringLiteral("AMOUNT%1").arg(bucket),
                            QStringLiteral("VARCHAR(32)"));
}

// The conditions of a posted charge line F of the service S that no invoice
// held as of the day AAsOf, with what it was charged then as UNBILLED (zero
// charges only when asked; a line whose balance all moved on is none).
QStringList UnbilledConditions(const QDate &AAsOf, bool AZeroCharges)
{
    using namespace KalmoraPaymentLedger;
    const QString charged = LineChargedSql(QStringLiteral("F"), AAsOf);
    return {LiveChargeLineCondition(QStringLiteral("F"), QStringLiteral("S")),
            QStringLiteral("NOT ") + BilledLineCondition(QStringLiteral("F"), AAsOf),
            QStringLiteral("S.SERVICE_DATE <= '%1'").arg(AAsOf.toString(Qt::ISODate)),
            AZeroCharges ? QStringLiteral("(%1 <> 0 OR COALESCE(CAST(F.AMOUNT AS REAL), 0) = 0)").arg(charged)
                         : QStringLiteral("%1 <> 0").arg(charged)};
}

// Whether the service S was entered from a clinical note not yet signed:
// its note (linked, else the incident's note of the service's day) is live and
// not completed.
QString UnsignedServiceSql()
{
    return QStringLiteral("EXISTS (SELECT 1 FROM PROGRESS_NOTE UN WHERE COALESCE(UN.DELETED, 'N') <> 'Y' AND "
                          "COALESCE(UN.NOTE_STATUS, UN.STATUS_PRIMARY, 'X') <> 'C' AND (UN.ID IN (SELECT "
                          "UL.PROGRESSNOTE_ID FROM PROGRESSNOTE_SERVICE UL WHERE UL.SERVICETRANSACTION_ID = S.ID) OR "
                          "(UN.INCIDENT_ID = S.INCIDENT_ID AND UN.SERVICE_DATE = S.SERVICE_DATE AND NOT EXISTS (SELECT 1 "
                          "FROM PROGRESSNOTE_SERVICE UL WHERE UL.SERVICETRANSACTION_ID = S.ID))))");
}

// The options of an unbilled services run, all read at once so that every
// option the screen sends counts on every path.
struct TUnbilledOptions
{
    QDate AsOf;
    QString AsOfDay, UpUntil, PriorTo;
    bool Entered = false, ZeroCharges = false, Predictive = false, DoNotInvoiceOnly = false, UnsignedOnly = false;
    bool ActualFeeCode = false, ByProvider = false, ByPayor = false, SplitTaxes = false;
    int PayorRange = 3;
    QList<std::pair<QString, int>> IDs; // column condition with one "?", the chosen ID (-1 all)
    QString Offices;                    // the office chosen, or his offices of a run for all ("" every office)
};

TUnbilledOptions ReadUnbilledOptions(const TCall &call)
{
    TUnbilledOptions o;
    o.AsOfDay = ParamDay(call, QStringLiteral("AsOfDate"));
    o.AsOf = QDate::fromString(o.AsOfDay, Qt::ISODate);
    o.UpUntil = ParamDay(call, QStringLiteral("UpUntilDate"));
    o.PriorTo = ParamDay(call, QStringLiteral("PriorToDate"));
    o.Entered = ParamID(call, QStringLiteral("DateType"), 1) == 2;
    o.ZeroCharges = ParamYes(call, QStringLiteral("IncludeZeroCharges"));
    o.Predictive = ParamYes(call, QStringLiteral("UsePredictiveValues"));
    o.DoNotInvoiceOnly = ParamYes(call, QStringLiteral("ShowDoNotInvoiceClients"));
    o.UnsignedOnly = ParamYes(call, QStringLiteral("OnlyUnsignedCharges"));
    o.ActualFeeCode = ParamYes(call, QStringLiteral("UseActualFeeCode"));
    o.ByProvider = ParamYes(call, QStringLiteral("ProviderIndividually"));
    o.ByPayor = VarToStr(call.Param(QStringLiteral("ShowBy"))) == QLatin1String("P");
    o.SplitTaxes = ParamYes(call, QStringLiteral("SplitTaxes"));
    o.PayorRange = ParamID(call, QStringLiteral("PayorRange"), 3);
    const std::pair<const char *, const char *> filters[] = {
        {"ProviderID", "S.PROVIDER_ID = ?"},
        {"PayorID", "F.PARTY_ID = ?"},
        {"NetworkID", "F.PARTY_ID <> I.CLIENT_ID AND (SELECT PY.NETWORK_ID FROM PAYOR PY WHERE PY.ID = F.PARTY_ID) = ?"},
        {"DivisionID", "I.DIVISION_ID = ?"},
        {"ZoneID", "C.ZONE_ID = ?"}};
    for (const auto &[param, condition] : filters)
        o.IDs.append({QLatin1String(condition), ParamID(call, QLatin1String(param))});
    // Queued now and read batch by batch later: a run for all offices by a
    // user of some holds his offices' services only from the start.
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"),
                                                                KalmoraPaymentLedger::ServiceOfficeSql());
    return o;
}

// The unbilled fees the options select, in report order, with their
// provider, what each was charged as of the report's day (at the payor's
// predictive amount when asked) and its share of its service's tax.
QString UnbilledSelection(const TUnbilledOptions &o, QVariantList &ABinds)
{
    const QString date = o.Entered ? QStringLiteral("COALESCE(date(S.CREATED_AT), S.SERVICE_DATE)")
                                   : QStringLiteral("S.SERVICE_DATE");
    QStringList where = UnbilledConditions(o.AsOf, o.ZeroCharges);
    where << date + QStringLiteral(" <= ?") << QStringLiteral("S.SERVICE_DATE <= ?") << QStringLiteral("S.SERVICE_DATE >= ?");
    ABinds << o.AsOfDay << o.UpUntil << o.PriorTo;
    if (o.PayorRange == 1)
        where << QStringLiteral("F.PARTY_ID = I.CLIENT_ID");
    else if (o.PayorRange == 2)
        where << QStringLiteral("F.PARTY_ID <> I.CLIENT_ID");
    if (o.DoNotInvoiceOnly)
        where << QStringLiteral("COALESCE(I.DO_NOT_INVOICE, 'N') = 'Y'");
    if (o.UnsignedOnly)
        where << UnsignedServiceSql();
    for (const auto &[condition, id] : o.IDs)
        if (id >= 0) {
            where << condition;
            ABinds << id;
        }
    if (!o.Offices.isEmpty())
        where << o.Offices;
    const QString order = o.ByPayor ? QStringLiteral("(F.PARTY_ID = I.CLIENT_ID), PN COLLATE NOCASE, CN COLLATE NOCASE")
                                    : QStringLiteral("CN COLLATE NOCASE, (F.PARTY_ID <> I.CLIENT_ID), PN COLLATE NOCASE");
    return QStringLiteral("SELECT F.ID, COALESCE(S.PROVIDER_ID, 0), COALESCE(P.DISPLAY_NAME, TRIM(P.LAST_NAME || ', ' || "
                          "P.FIRST_NAME)) AS PN, TRIM(C.LAST_NAME || ', ' || C.FIRST_NAME) AS CN, %3 AS UNBILLED, %4 AS TAX FROM "
                          "TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                          "S.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = F.PARTY_ID "
                          "WHERE %1 ORDER BY %2, S.SERVICE_DATE, S.ID, F.ID")
        .arg(where.join(QStringLiteral(" AND ")), order,
             KalmoraPaymentLedger::LineChargedSql(o.Predictive, QStringLiteral("F"), QStringLiteral("I.CLIENT_ID"), o.AsOf),
             KalmoraPaymentLedger::LineTaxSql(QStringLiteral("F"), QStringLiteral("S"), o.AsOf));
}

// What a row of a queue is.
enum TQueuedKind {
    QueuedOwn = 0,       // an unbilled fee, or an invoice with its amounts
    QueuedPayment = 1,   // a payment or write-off on the invoice above it (owes nothing)
    QueuedService = 2,   // a service the invoice above it billed (owes nothing)
    QueuedTax = 3,       // the tax of the fee above it, shown apart
    QueuedSummary = 4,   // a party's invoices summed: no invoice of its own
};

// One row of a queue.
struct TQueued
{
    int FeeID = 0;
    int Provider = 0;
    int InvoiceID = 0;
    Currency Invoiced, Paid, Due;
    int AgeBucket = 0;
    int Kind = QueuedOwn;
    int ClientID = 0, PartyID = 0, PaymentID = 0;
    QList<Currency> Aged; // a summary row's amounts due by age column
};

void InsertQueued(QSqlDatabase &db, int AQueue, qint64 ASession, int ABatch, int ARecord, const TQueued &ARow)
{
    const auto id = [](int AID) { return AID > 0 ? QVariant(AID) : QVariant(); };
    const auto money = [](const Currency &AAmount) { return QVariant(AAmount.ToString()); };
    QVariantList values{AQueue,        ASession,          ABatch,           ARecord,          id(ARow.FeeID),
                        id(ARow.InvoiceID), money(ARow.Invoiced), money(ARow.Paid), money(ARow.Due), ARow.AgeBucket,
                        ARow.Kind,     id(ARow.ClientID), id(ARow.PartyID), id(ARow.PaymentID)};
    for (int bucket = 0; bucket <= 4; ++bucket)
        values << (bucket < ARow.Aged.size() ? money(ARow.Aged.at(bucket)) : QVariant());
    SQLExec(db,
            QStringLiteral("INSERT INTO RECEIVABLES_QUEUE (QUEUE_ID, SESSION_ID, BATCH_ID, RECORD_ID, FEE_ID, INVOICE_ID, "
                           "INVOICED, PAID, DUE, AGE_BUCKET, KIND, CLIENT_ID, PARTY_ID, PAYMENT_ID, AMOUNT0, AMOUNT1, "
                           "AMOUNT2, AMOUNT3, AMOUNT4) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
}

// Writes the rows into the queue in batches; answers the batch count.
int FillQueue(QSqlDatabase &db, int AQueue, qint64 ASession, QList<TQueued> ARows, bool AByProvider)
{
    // Only the caller's own rows of the queue: another session's queue of the
    // same ID is his.
    SQLExec(db, QStringLiteral("DELETE FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? AND SESSION_ID = ?"), {AQueue, ASession});
    if (AByProvider)
        std::stable_sort(ARows.begin(), ARows.end(), [](const auto &a, const auto &b) { return a.Provider < b.Provider; });
    int batch = 0, inBatch = RowsPerBatch, record = 0, provider = 0;
    for (const TQueued &row : std::as_const(ARows)) {
        if (inBatch >= RowsPerBatch || (AByProvider && row.Provider != provider)) {
            ++batch;
            inBatch = 0;
            provider = row.Provider;
        }
        ++inBatch;
        InsertQueued(db, AQueue, ASession, batch, ++record, row);
    }
    return batch;
}

// A batch is fetched as it was counted: when the queue no longer has the
// count the report was given (another run replaced its rows since), the
// pages would mix two runs, so the fetch is refused. Reads "TotalBatches"
// (0 or not sent: no count to hold to).
void CheckCountedBatch(TKalmoraServer &server, const TCall &call, int AQueue, int ABatch)
{
    const int total = ParamID(call, QStringLiteral("TotalBatches"), 0);
    if (total <= 0 || call.DefinitionsOnly())
        return;
    server.Run([&](QSqlDatabase &db) {
        const int has = SQLScalar(db,
                                  QStringLiteral("SELECT COALESCE(MAX(BATCH_ID), 0) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? "
                                                 "AND SESSION_ID = ?"),
                                  {AQueue, call.Session.ID})
                            .toInt();
        if (has != total || ABatch > total)
            throw Exception(QStringLiteral("The report's rows changed since they were counted. Run the report again."));
    });
}

// A batches call: the rows ASelect picks go into the call's queue, the
// queue it replaces is dropped; answers one row "TOTAL_BATCHES". AFilled
// runs in the same transaction once the rows are in.
TSOAReply QueueBatches(TKalmoraServer &server, TCall &call, const std::function<QList<TQueued>(QSqlDatabase &)> &ASelect,
                       bool AByProvider, const std::function<void(QSqlDatabase &, int)> &AFilled = {})
{
    const int queue = ParamID(call, QStringLiteral("QueueID"), 0);
    if (queue <= 0)
        throw Exception(QStringLiteral("QueueID is missing."));
    int batches = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const int previous = ParamID(call, QStringLiteral("QueuePreviousID"), 0);
        if (previous > 0 && previous != queue)
            for (const char *table : {"RECEIVABLES_QUEUE", "ID_QUEUES"})
                SQLExec(db, QStringLiteral("DELETE FROM %1 WHERE QUEUE_ID = ? AND SESSION_ID = ?").arg(QLatin1String(table)),
                        {previous, call.Session.ID});
        batches = FillQueue(db, queue, call.Session.ID, ASelect(db), AByProvider);
        if (AFilled)
            AFilled(db, queue);
    });
    return ReportRows(server, call, QStringLiteral("SELECT ?"), {batches});
}

// The provider a user who reports on himself is kept to; -1 for everyone else.
int OwnProvider(TKalmoraServer &server, const TCall &call)
{
    return KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
}

TSOAReply UnbilledServicesBatches(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, UnbilledBatchParams);
    TUnbilledOptions o = ReadUnbilledOptions(call);
    if (const int own = OwnProvider(server, call); own >= 0)
        o.IDs.append({QStringLiteral("S.PROVIDER_ID = ?"), own});
    QVariantList binds;
    const QString select = UnbilledSelection(o, binds);
    const auto fees = [&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, select, binds);
        QList<TQueued> rows;
        while (q.next()) {
            TQueued row;
            row.FeeID = q.value(0).toInt();
            row.Provider = q.value(1).toInt();
            row.Due = VarToCurrency(q.value(4).toString());
            // A fee's amount is what it costs with its tax; shown apart, the
            // tax is a row of its own right after it.
            const Currency tax = VarToCurrency(q.value(5).toString());
            if (tax != Currency() && !o.SplitTaxes)
                row.Due += tax;
            rows.append(row);
            if (tax != Currency() && o.SplitTaxes) {
                row.Kind = QueuedTax;
                row.Due = tax;
                rows.append(row);
            }
        }
        return rows;
    };
    // Which code the rows show and the order they were queued in go with the
    // queue.
    const auto details = [&](QSqlDatabase &db, int AQueue) {
        SQLExec(db,
                QStringLiteral("UPDATE RECEIVABLES_QUEUE SET ACTUAL_CODE = ?, SHOW_BY = ? WHERE QUEUE_ID = ? AND "
                               "SESSION_ID = ?"),
                {BoolToYN(o.ActualFeeCode), o.ByPayor ? QStringLiteral("P") : QStringLiteral("C"), AQueue,
                 call.Session.ID});
    };
    return QueueBatches(server, call, fees, o.ByProvider, details);
}

const QStringList ARBatchParams{
    QStringLiteral("QueueID"),          QStringLiteral("AsOfDate"),           QStringLiteral("DateType"),
    QStringLiteral("OverDueDays"),      QStringLiteral("ScheduleFrom"),       QStringLiteral("ScheduleTo"),
    QStringLiteral("ReportType"),       QStringLiteral("ShowSummaryOnly"),    QStringLiteral("ShowPaymentHistory"),
    QStringLiteral("ShowInvoiceHistory"), QStringLiteral("ShowDischargedIncidentsOnly"),
    QStringLiteral("UsePredictiveValues"), QStringLiteral("ShowClientNotes"), QStringLiteral("ExcludeCompletedTasks"),
    QStringLiteral("GroupClients"),     QStringLiteral("BalanceTypeID"),      QStringLiteral("ContactLogCategoryID"),
    QStringLiteral("PayorID"),          QStringLiteral("PayorBillingKindID"), QStringLiteral("ClientID"),
    QStringLiteral("ProviderID"),       QStringLiteral("AdjusterID"),         QStringLiteral("CollectionRepID"),
    QStringLiteral("CollectionStatusID"), QStringLiteral("ReferralID"),       QStringLiteral("DivisionID"),
    QStringLiteral("NetworkID"),        QStringLiteral("LocationID"),         QStringLiteral("ZoneID"),
    QStringLiteral("ActionID"),         QStringLiteral("UserID"),             QStringLiteral("QueuePreviousID")};

// The A/R's ID filters over the invoice V, its incident I, client contact C
// and payor P/PY (the office and provider apart: ARLines, as on the journal): -1
// (or not sent) filters nothing; with ZeroIsNone 0 asks for invoices without one.
struct TARFilter
{
    const char *Param, *Condition;
    bool ZeroIsNone = false;
};

const TARFilter ARFilters[] = {
    {"PayorID", "V.PARTY_ID = ?"},
    {"ClientID", "V.CLIENT_ID = ?"},
    {"DivisionID", "COALESCE(V.DIVISION_ID, I.DIVISION_ID) = ?"},
    // The adjuster of the incident's claim with the invoiced payor.
    {"AdjusterID", "EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM PC WHERE PC.INCIDENT_ID = V.INCIDENT_ID AND "
                   "PC.PAYOR_ID = V.PARTY_ID AND PC.ADJUSTER_ID = ?)"},
    {"CollectionRepID", "I.COLLECTIONREP_ID = ?"},
    {"CollectionStatusID", "COALESCE(I.COLLECTIONSTATUS_ID, 0) = ?", true},
    {"ReferralID", "I.REFERRALSOURCE_ID = ?"},
    {"PayorBillingKindID", "PY.BILLINGKIND_ID = ?"},
    {"NetworkID", "PY.NETWORK_ID = ?"},
    {"ZoneID", "C.ZONE_ID = ?"},
};

// A user who reports on himself (AOwnProvider 0 or above) sees only his own
// provider's rows: ACondition, the provider filter of the selection, bound to him.
void AddOwnProvider(int AOwnProvider, const char *ACondition, QStringList &AWhere, QVariantList &ABinds)
{
    if (AOwnProvider < 0)
        return;
    AWhere << QLatin1String(ACondition);
    ABinds << AOwnProvider;
}

template <std::size_t N>
void AddFilters(const TCall &call, const TARFilter (&AFilters)[N], QStringList &AWhere, QVariantList &ABinds)
{
    for (const TARFilter &f : AFilters)
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(f.Param), QLatin1String(f.Condition), AWhere,
                                                 ABinds, f.ZeroIsNone);
}

// The division, office and zone filters of the operations summary's
// unbilled and unapplied money, over the incident I, client contact C and
// the service S or the payment header H.
const TARFilter UnbilledDivisionFilters[] = {
    {"DivisionID", "I.DIVISION_ID = ?"},
    {"LocationID", "COALESCE(S.SERVICELOCATION_ID, I.SERVICELOCATION_ID) = ?"},
    {"ZoneID", "C.ZONE_ID = ?"},
};
const TARFilter UnappliedFilters[] = {
    {"DivisionID", "I.DIVISION_ID = ?"},
    {"LocationID", "H.LOCATION_ID = ?"},
    {"ZoneID", "C.ZONE_ID = ?"},
};

// The conditions of the switches: discharged incidents only, accounts with
// unapplied money only (balance type 1) and clients with an appointment in
// the attendance range (none when the range is empty or reversed).
void ARSwitchConditions(const TCall &call, const QString &AAsOf, QStringList &AWhere, QVariantList &ABinds,
                        const QString &AClient = QStringLiteral("V.CLIENT_ID"))
{
    if (KalmoraServerAreaHelpers::ParamYes(call, QStringLiteral("ShowDischargedIncidentsOnly"))) {
        AWhere << QStringLiteral("I.DISCHARGE_DATE IS NOT NULL AND date(I.DISCHARGE_DATE) <= ?");
        ABinds << AAsOf;
    }
    if (ParamID(call, QStringLiteral("BalanceTypeID")) == 1) {
        AWhere << QStringLiteral("EXISTS (SELECT 1 FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                 "WHERE P.TRANSACTIONFEE_ID IS NULL AND %1 AND H.CLIENT_ID = V.CLIENT_ID AND "
                                 "COALESCE(H.PARTY_ID, H.CLIENT_ID) = V.PARTY_ID AND date(H.PAYMENT_DATE) <= ?)")
                      .arg(KalmoraPaymentLedger::LiveLineCondition());
        ABinds << AAsOf;
    }
    const QString from = OptionalParamDay(call, QStringLiteral("ScheduleFrom"));
    const QString to = OptionalParamDay(call, QStringLiteral("ScheduleTo"));
    if (!from.isEmpty() && !to.isEmpty() && from <= to) {
        AWhere << QStringLiteral("EXISTS (SELECT 1 FROM APPOINTMENT A WHERE A.CLIENT_ID = %1 AND "
                                 "COALESCE(A.DELETED, 'N') <> 'Y' AND A.STATUS IN ('P', 'A', 'C', 'L') AND "
                                 "date(A.APPOINTMENT_DATE) BETWEEN ? AND ?)")
                      .arg(AClient);
        ABinds << from << to;
    }
}

// The invoice lines L of the offices the call asks for (the one chosen, or
// the caller's of a run for all), each at its service's office as on the
// journal and the unpaid services; "" for every office. An invoice stands at
// each office one of its lines stands at, with only those lines' money there.
QString ARLineOffices(const TCall &call)
{
    return KalmoraServerAreaHelpers::OfficeCondition(
        KalmoraPaymentLedger::InvoiceLineOfficeSql(QStringLiteral("L")),
        KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID")));
}

// The invoice lines L the A/R counts: those of the offices asked for and,
// for the provider asked for or a user who reports on himself (AOwnProvider
// 0 or above), that provider's services only, as on the journal and the
// unpaid services; "" for every line. An invoice holding lines of several
// providers shows each provider his own lines' money.
QString ARLines(const TCall &call, int AOwnProvider)
{
    QStringList conditions;
    if (const QString offices = ARLineOffices(call); !offices.isEmpty())
        conditions << offices;
    const int asked = ParamID(call, QStringLiteral("ProviderID"));
    if (const int provider = AOwnProvider >= 0 ? AOwnProvider : asked > 0 ? asked : -1; provider >= 0)
        conditions << QStringLiteral("%1 = %2").arg(KalmoraPaymentLedger::InvoiceLineProviderSql(QStringLiteral("L"))).arg(provider);
    return conditions.join(QStringLiteral(" AND "));
}

// " AND <ARLines>", or "" for every line.
QString AndARLines(const TCall &call, int AOwnProvider)
{
    const QString lines = ARLines(call, AOwnProvider);
    return lines.isEmpty() ? QString() : QStringLiteral(" AND ") + lines;
}

// The issued invoices dated up to the as-of date that the options select, in
// report order: by client (report types 1 and 2) or by payor (3 and 4).
QString ARSelection(const TCall &call, int AOwnProvider, QVariantList &ABinds)
{
    using KalmoraServerAreaHelpers::ParamID;
    const bool entered = ParamID(call, QStringLiteral("DateType"), 1) == 2;
    const QString date = entered ? QStringLiteral("COALESCE(date(V.CREATE_STAMP), V.INVOICE_DATE)")
                                 : QStringLiteral("V.INVOICE_DATE");
    const QString asOf = KalmoraServerAreaHelpers::ParamDay(call, QStringLiteral("AsOfDate"));
    QStringList where{KalmoraPaymentLedger::IssuedInvoiceCondition(QStringLiteral("V")),
                      date + QStringLiteral(" <= ?")};
    ABinds << asOf;
    const int type = ParamID(call, QStringLiteral("ReportType"), 1);
    if (type == 2)
        where << QStringLiteral("V.PARTY_ID = V.CLIENT_ID");
    else if (type == 4)
        where << QStringLiteral("V.PARTY_ID <> V.CLIENT_ID");
    AddFilters(call, ARFilters, where, ABinds);
    if (const QString lines = ARLines(call, AOwnProvider); !lines.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE L.INVOICE_ID = V.ID AND %1)").arg(lines);
    ARSwitchConditions(call, asOf, where, ABinds);
    const QString byClient = QStringLiteral("CN COLLATE NOCASE, (V.PARTY_ID <> V.CLIENT_ID), PN COLLATE NOCASE");
    const QString byPayor = QStringLiteral("(V.PARTY_ID = V.CLIENT_ID), PN COLLATE NOCASE, CN COLLATE NOCASE");
    return QStringLiteral("SELECT V.ID, V.INVOICE_DATE, %1 AS CN, COALESCE(P.DISPLAY_NAME, P.COMPANY_NAME) AS PN, "
                          "COALESCE(date(V.CREATE_STAMP), V.INVOICE_DATE), V.CLIENT_ID, V.PARTY_ID FROM "
                          "INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = V.INCIDENT_ID "
                          "LEFT JOIN CONTACT P ON P.ID = V.PARTY_ID LEFT JOIN PAYOR PY ON PY.ID = V.PARTY_ID WHERE %2 "
                          "ORDER BY %3, V.INVOICE_DATE, V.INVOICE_NO")
        .arg(PersonNameSql(QStringLiteral("C")), where.join(QStringLiteral(" AND ")), type >= 3 ? byPayor : byClient);
}

// The aging column of an amount due AAge days: under 30, 30-59, 60-89,
// 90-119, 120 and over.
int AgeBucket(qint64 AAge)
{
    return static_cast<int>(std::clamp<qint64>(AAge / 30, 0, 4));
}

// The options that pick and age the invoices' amounts, read at once.
struct TAROptions
{
    QDate AsOf;
    bool Entered = false;    // "By entry date": invoices, payments and transfers as entered by the day
    bool Predictive = false; // payors' lines at their predictive amounts
    int OverDays = 0, BalanceType = 0;
};

TAROptions ReadAROptions(const TCall &call)
{
    TAROptions o;
    o.AsOf = QDate::fromString(KalmoraServerAreaHelpers::ParamDay(call, QStringLiteral("AsOfDate")), Qt::ISODate);
    o.Entered = ParamID(call, QStringLiteral("DateType"), 1) == 2;
    o.Predictive = ParamYes(call, QStringLiteral("UsePredictiveValues"));
    o.OverDays = ParamID(call, QStringLiteral("OverDueDays"), 0);
    o.BalanceType = ParamID(call, QStringLiteral("BalanceTypeID"));
    return o;
}

// Whether an invoice's balance passes the balance type and over-days options.
bool ARKeeps(const TAROptions &o, const TQueued &ARow, qint64 AAge)
{
    if (ARow.Due == Currency())
        return false;
    if (o.OverDays > 0 && AAge <= o.OverDays)
        return false;
    switch (o.BalanceType) {
    case 2:
        return ARow.Due > Currency();
    case 3:
        return ARow.Due < Currency();
    default:
        return true;
    }
}

// Each selected invoice with what its charge lines were invoiced, received
// and still owe, summed as money; by entry date, what had been entered by
// the day counts and the invoice ages from its entry.
QList<TQueued> ARRows(QSqlDatabase &db, const TCall &call, int AOwnProvider, const QString &ASelect,
                      const QVariantList &ABinds)
{
    using KalmoraPaymentLedger::TCutOff;
    const TAROptions o = ReadAROptions(call);
    QSqlQuery q = SQLExec(db, ASelect, ABinds);
    QList<std::tuple<int, QDate, int, int>> invoices;
    while (q.next())
        invoices.append({q.value(0).toInt(), KalmoraServerRows::StoredDate(q.value(o.Entered ? 4 : 1)), q.value(5).toInt(),
                         q.value(6).toInt()});
    QList<TQueued> rows;
    for (const auto &[invoice, dated, client, party] : std::as_const(invoices)) {
        TQueued row;
        row.InvoiceID = invoice;
        row.ClientID = client;
        row.PartyID = party;
        QSqlQuery lines = SQLExec(db,
                                  QStringLiteral("SELECT L.TRANSACTIONFEE_ID, L.AMOUNT FROM INVOICE_LINE L WHERE "
                                                 "L.INVOICE_ID = ?%1")
                                      .arg(AndARLines(call, AOwnProvider)),
                                  {invoice});
        const TServerRow line(lines);
        while (lines.next()) {
            // A payment or transfer after the report's day had not happened yet then.
            const KalmoraPaymentLedger::TLineFigures f = KalmoraPaymentLedger::LineFigures(
                db, line.Int(QStringLiteral("TRANSACTIONFEE_ID")), o.AsOf, o.Entered ? TCutOff::Entered : TCutOff::Dated);
            row.Invoiced += o.Predictive ? f.Predictive : line.Money(QStringLiteral("AMOUNT"));
            row.Paid += f.Paid + f.WrittenOff;
            row.Due += o.Predictive ? f.PredictiveDue : f.Due;
        }
        const qint64 age = dated.isValid() ? dated.daysTo(o.AsOf) : 0;
        row.AgeBucket = AgeBucket(age);
        if (ARKeeps(o, row, age))
            rows.append(row);
    }
    return rows;
}

// How the A/R lists what it selected: each invoice (with the payments on it
// and the services it billed under it when asked), or only each party's sum:
// per client and payer, or by payor with all clients of a payor together.
struct TARLayout
{
    bool Summary = false, PaymentHistory = false, InvoiceHistory = false, GroupClients = false, ByPayor = false;
};

TARLayout ReadARLayout(const TCall &call)
{
    TARLayout l;
    l.Summary = ParamYes(call, QStringLiteral("ShowSummaryOnly"));
    l.PaymentHistory = ParamYes(call, QStringLiteral("ShowPaymentHistory"));
    l.InvoiceHistory = ParamYes(call, QStringLiteral("ShowInvoiceHistory"));
    l.GroupClients = ParamYes(call, QStringLiteral("GroupClients"));
    l.ByPayor = ParamID(call, QStringLiteral("ReportType"), 1) >= 3;
    return l;
}

// The invoices summed per party in the order they came: per client and
// payer, or with clients grouped, per payor (the clients' own invoices
// together as one).
QList<TQueued> ARSummary(const QList<TQueued> &AInvoices, const TARLayout &ALayout)
{
    const bool grouped = ALayout.GroupClients && ALayout.ByPayor;
    QList<TQueued> sums;
    QHash<QString, qsizetype> at;
    for (const TQueued &v : AInvoices) {
        const bool own = v.PartyID == v.ClientID;
        const QString key = grouped ? (own ? QStringLiteral("own") : QString::number(v.PartyID))
                                    : QStringLiteral("%1/%2").arg(v.ClientID).arg(v.PartyID);
        auto found = at.constFind(key);
        if (found == at.constEnd()) {
            TQueued sum;
            sum.Kind = QueuedSummary;
            sum.ClientID = grouped ? 0 : v.ClientID;
            sum.PartyID = grouped && own ? 0 : v.PartyID;
            sum.Aged = QList<Currency>(5);
            found = at.insert(key, sums.size());
            sums.append(sum);
        }
        TQueued &sum = sums[*found];
        sum.Invoiced += v.Invoiced;
        sum.Paid += v.Paid;
        sum.Due += v.Due;
        sum.Aged[qBound(0, v.AgeBucket, 4)] += v.Due;
    }
    return sums;
}

// Each invoice followed by the services it billed and the payments and
// write-offs on its lines up to the report's day, as asked; those rows owe
// nothing, so no total counts them twice.
QList<TQueued> ARWithHistory(QSqlDatabase &db, const TCall &call, int AOwnProvider, const QList<TQueued> &AInvoices,
                             const TARLayout &ALayout)
{
    if (!ALayout.PaymentHistory && !ALayout.InvoiceHistory)
        return AInvoices;
    const TAROptions o = ReadAROptions(call);
    const QString day = o.Entered ? QStringLiteral("COALESCE(H.CREATED_AT, H.PAYMENT_DATE)") : QStringLiteral("H.PAYMENT_DATE");
    const QString lineOffices = AndARLines(call, AOwnProvider);
    QList<TQueued> rows;
    for (const TQueued &v : AInvoices) {
        rows << v;
        if (ALayout.InvoiceHistory) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT L.TRANSACTIONFEE_ID, L.AMOUNT FROM INVOICE_LINE L WHERE "
                                                 "L.INVOICE_ID = ?%1 ORDER BY L.SERVICE_DATE, L.ID")
                                      .arg(lineOffices),
                                  {v.InvoiceID});
            while (q.next()) {
                TQueued line;
                line.Kind = QueuedService;
                line.InvoiceID = v.InvoiceID;
                line.FeeID = q.value(0).toInt();
                line.Invoiced = VarToCurrency(q.value(1).toString());
                rows << line;
            }
        }
        if (ALayout.PaymentHistory) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT P.ID, P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                 "P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID IN (SELECT L.TRANSACTIONFEE_ID "
                                                 "FROM INVOICE_LINE L WHERE L.INVOICE_ID = ?%3) AND %1 AND date(%2) <= ? ORDER "
                                                 "BY H.PAYMENT_DATE, P.ID")
                                      .arg(KalmoraPaymentLedger::LiveLineCondition(), day, lineOffices),
                                  {v.InvoiceID, o.AsOf.toString(Qt::ISODate)});
            while (q.next()) {
                TQueued payment;
                payment.Kind = QueuedPayment;
                payment.InvoiceID = v.InvoiceID;
                payment.PaymentID = q.value(0).toInt();
                payment.Paid = VarToCurrency(q.value(1).toString());
                rows << payment;
            }
        }
    }
    return rows;
}

TSOAReply ARBatches(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, ARBatchParams);
    QVariantList binds;
    const int own = OwnProvider(server, call);
    const QString select = ARSelection(call, own, binds);
    const TARLayout layout = ReadARLayout(call);
    QList<TQueued> summed; // a summary's invoices
    const auto rows = [&](QSqlDatabase &db) {
        const QList<TQueued> invoices = ARRows(db, call, own, select, binds);
        if (!layout.Summary)
            return ARWithHistory(db, call, own, invoices, layout);
        summed = invoices;
        return ARSummary(invoices, layout);
    };
    // What the rows show besides the money goes with the queue; a summary's
    // invoices stay in it outside every batch, for the summary by division.
    const auto details = [&](QSqlDatabase &db, int AQueue) {
        SQLExec(db,
                QStringLiteral("UPDATE RECEIVABLES_QUEUE SET SHOW_NOTES = ?, LOG_CATEGORY = ?, LOG_OPEN_ONLY = ? WHERE "
                               "QUEUE_ID = ? AND SESSION_ID = ?"),
                {BoolToYN(ParamYes(call, QStringLiteral("ShowClientNotes"))),
                 ParamID(call, QStringLiteral("ContactLogCategoryID"), 0),
                 BoolToYN(ParamYes(call, QStringLiteral("ExcludeCompletedTasks"))), AQueue,
                 call.Session.ID});
        for (const TQueued &invoice : std::as_const(summed))
            InsertQueued(db, AQueue, call.Session.ID, 0, 0, invoice);
    };
    return QueueBatches(server, call, rows, false, details);
}

// The client's six newest notes with their dates when the queue shows
// notes, and the ten newest entries of the contact log the queue's category
// selects (all for -1, that one for a category ID, none for the screens'
// "<NONE>" 0 or a disabled list's -2), completed ones left out when the
// queue asks so.
struct TNoteSource
{
    QString Client = QStringLiteral("V.CLIENT_ID");
    QString ShowNotes = QStringLiteral("Q.SHOW_NOTES");
    QString Category = QStringLiteral("Q.LOG_CATEGORY");
    QString OpenOnly = QStringLiteral("Q.LOG_OPEN_ONLY");
};

void AddClientNoteColumns(QHash<QString, QString> &AColumns, const TNoteSource &ASource = {})
{
    for (int i = 1; i <= 6; ++i) {
        const QString note = QStringLiteral("(SELECT N.%4 FROM CONTACT_NOTES N WHERE N.CONTACT_ID = %1 AND "
                                            "%2 = 'Y' AND COALESCE(N.DELETED, 'N') <> 'Y' AND "
                                            "TRIM(COALESCE(N.NOTE, '')) <> '' ORDER BY N.NOTE_DATE DESC, N.ID DESC "
                                            "LIMIT 1 OFFSET %3)")
                                 .arg(ASource.Client, ASource.ShowNotes)
                                 .arg(i - 1);
        AColumns.insert(QStringLiteral("CLIENT_NOTES%1").arg(i), QString(note).replace(QStringLiteral("%4"), QStringLiteral("NOTE")));
        AColumns.insert(QStringLiteral("NOTE_DATE%1").arg(i), QString(note).replace(QStringLiteral("%4"), QStringLiteral("NOTE_DATE")));
    }
    const struct
    {
        const char *Field, *Expression;
    } log[] = {{"CONTACTLOG_COMMENT", "L.COMMENT"},
               {"CONTACT_DATE", "L.CONTACT_DATE"},
               {"FOLLOWUP_DATE", "L.FOLLOWUP_DATE"},
               {"USER_NAME", "(SELECT U.NAME FROM KALMORA_USERS U WHERE U.ID = L.USER_ID)"}};
    for (int i = 1; i <= 10; ++i)
        for (const auto &f : log)
            AColumns.insert(QLatin1String(f.Field) + QString::number(i),
                            QStringLiteral("(SELECT %1 FROM CONTACT_LOG L WHERE L.CONTACT_ID = %2 AND "
                                           "COALESCE(L.DELETED, 'N') <> 'Y' AND (%3 = -1 OR (%3 > 0 AND "
                                           "L.COMMENTCATEGORY_ID = %3)) AND "
                                           "(COALESCE(%4, 'N') <> 'Y' OR COALESCE(L.COMPLETED, 'N') <> 'Y') ORDER BY "
                                           "L.CONTACT_DATE DESC, L.ID DESC LIMIT 1 OFFSET %5)")
                                .arg(QLatin1String(f.Expression), ASource.Client, ASource.Category, ASource.OpenOnly)
                                .arg(i - 1));
}

// The expressions of the declared fields of "UnbilledServices"; a field not
// named here is empty.
QHash<QString, QString> UnbilledColumns(bool ADiagnoses, bool AByProvider)
{
    using KalmoraServerAreaHelpers::PayorFeeCodeSql;
    const QString payor = QStringLiteral("CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN NULL ELSE F.PARTY_ID END");
    QHash<QString, QString> c{
        {QStringLiteral("PAYOR_ID"), payor},
        {QStringLiteral("PAYOR_NAME"),
         QStringLiteral("CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN 'Client' ELSE COALESCE(P.DISPLAY_NAME, P.COMPANY_NAME) END")},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("I.CLIENT_ID")},
        {QStringLiteral("CLIENT_NAME"), PersonNameSql(QStringLiteral("C"))},
        {QStringLiteral("BIRTH_DATE"), QStringLiteral("CL.BIRTH_DATE")},
        {QStringLiteral("FILE_NUMBER"), QStringLiteral("CL.FILE_NUMBER")},
        {QStringLiteral("INCIDENT_ID"), QStringLiteral("I.ID")},
        {QStringLiteral("INCIDENT_DESC"), QStringLiteral("I.DESCRIPTION")},
        {QStringLiteral("SERVICE_DATE"), QStringLiteral("S.SERVICE_DATE")},
        {QStringLiteral("ENTRY_DATE"), QStringLiteral("COALESCE(date(S.CREATED_AT), S.SERVICE_DATE)")},
        // A tax row counts no time, units, visits or items of its own.
        {QStringLiteral("DURATION"), QStringLiteral("CASE WHEN Q.KIND = 3 THEN NULL ELSE S.DURATION END")},
        {QStringLiteral("UNITS"), QStringLiteral("CASE WHEN Q.KIND = 3 THEN NULL ELSE S.UNITS END")},
        {QStringLiteral("VISITS"), QStringLiteral("CASE WHEN Q.KIND = 3 THEN NULL ELSE S.VISITS END")},
        {QStringLiteral("QUANTITY"), QStringLiteral("CASE WHEN Q.KIND = 3 THEN NULL ELSE S.QUANTITY END")},
        {QStringLiteral("UNSIGNED"), QStringLiteral("CASE WHEN %1 THEN 'Y' ELSE 'N' END").arg(UnsignedServiceSql())},
        {QStringLiteral("PROVIDER_NAME"), PersonNameSql(QStringLiteral("PR"))},
        {QStringLiteral("FEE_CODE"),
         QStringLiteral("CASE WHEN Q.KIND = 3 THEN 'TAX' WHEN Q.ACTUAL_CODE = 'Y' THEN FE.CODE ELSE %1 END")
             .arg(PayorFeeCodeSql(QStringLiteral("F"), QStringLiteral("S.FEE_ID"), QStringLiteral("I.CLIENT_ID"),
                                  QStringLiteral("FE.CODE")))},
        {QStringLiteral("FEE_DESCRIPTION"),
         QStringLiteral("CASE WHEN Q.KIND = 3 THEN 'Tax' ELSE COALESCE(S.DESCRIPTION, FE.DESCRIPTION) END")},
        {QStringLiteral("AMOUNT"), QStringLiteral("Q.DUE")},
        {QStringLiteral("SERVICETRANSACTION_ID"), QStringLiteral("S.ID")},
        // Each provider's batch opens its own report when providers go apart.
        {QStringLiteral("IS_FIRSTBATCH"),
         AByProvider ? QStringLiteral("'Y'") : QStringLiteral("CASE WHEN Q.BATCH_ID = 1 THEN 'Y' ELSE 'N' END")},
        {QStringLiteral("RECORD_ID"), QStringLiteral("Q.RECORD_ID")},
    };
    // The injury-related information: the incident's diagnoses, body parts and injuries.
    using KalmoraReportColumns::IncidentDiagnosisSql;
    using KalmoraReportColumns::TDiagnosisItem;
    if (ADiagnoses)
        for (const auto &[field, item] : {std::pair{"DIAGNOSTIC_CODES", TDiagnosisItem::DiagnosisCode},
                                          std::pair{"BODY_PARTS", TDiagnosisItem::BodyPart},
                                          std::pair{"INJURY_CODES", TDiagnosisItem::InjuryCode}})
            c.insert(QLatin1String(field), IncidentDiagnosisSql(QStringLiteral("I.ID"), item));
    return c;
}

// "UnbilledServices": one batch of the queue, with the client's notes and
// contact log as asked, and with the billing rules' notes (what is owed and
// the funding limits) when asked. The batch is fetched as counted and in the
// order its rows were queued ("ShowBy"): the report groups them by that.
TSOAReply UnbilledServices(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, UnbilledRowParams);
    const int queue = ParamID(call, QStringLiteral("QueueID"), 0);
    const int batch = ParamID(call, QStringLiteral("BatchID"), 1);
    CheckCountedBatch(server, call, queue, batch);
    const QString showBy = VarToStr(call.Param(QStringLiteral("ShowBy"))).trimmed().toUpper();
    if (!showBy.isEmpty() && !call.DefinitionsOnly())
        server.Run([&](QSqlDatabase &db) {
            const QString queued = SQLScalar(db,
                                             QStringLiteral("SELECT MAX(SHOW_BY) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? "
                                                            "AND SESSION_ID = ?"),
                                             {queue, call.Session.ID})
                                       .toString();
            if (!queued.isEmpty() && queued != showBy)
                throw Exception(queued == QLatin1String("P")
                                    ? QStringLiteral("The services were queued by payor. Run the report again to list them by client.")
                                    : QStringLiteral("The services were queued by client. Run the report again to list them by payor."));
        });
    TNoteSource notes;
    notes.Client = QStringLiteral("I.CLIENT_ID");
    notes.ShowNotes = ParamYes(call, QStringLiteral("ShowClientNotes")) ? QStringLiteral("'Y'") : QStringLiteral("'N'");
    notes.Category = QString::number(ParamID(call, QStringLiteral("ContactLogCategoryID"), 0));
    notes.OpenOnly = ParamYes(call, QStringLiteral("ExcludeCompletedTasks")) ? QStringLiteral("'Y'") : QStringLiteral("'N'");
    const bool ruleNotes = ParamYes(call, QStringLiteral("ShowBillingRuleNotes"));
    QHash<QString, QString> known = UnbilledColumns(ParamYes(call, QStringLiteral("ShowDiagnosisInfo")),
                                                    ParamYes(call, QStringLiteral("ProviderIndividually")));
    AddClientNoteColumns(known, notes);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    const QString sql =
        QStringLiteral("SELECT %1, I.CLIENT_ID AS KEY_CLIENT, I.ID AS KEY_INCIDENT FROM RECEIVABLES_QUEUE Q JOIN "
                       "TRANSACTION_FEE F ON F.ID = Q.FEE_ID JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN "
                       "INCIDENT I ON I.ID = S.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON "
                       "CL.ID = I.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = F.PARTY_ID LEFT JOIN CONTACT PR ON PR.ID = "
                       "S.PROVIDER_ID LEFT JOIN FEE FE ON FE.ID = S.FEE_ID WHERE Q.QUEUE_ID = ? AND Q.SESSION_ID = ? AND "
                       "Q.BATCH_ID = ? ORDER BY Q.RECORD_ID")
            .arg(columns);
    QList<QHash<QString, QVariant>> rows;
    if (!call.DefinitionsOnly())
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = SQLExec(db, sql, {queue, call.Session.ID, batch});
            const TServerRow read(q);
            while (q.next()) {
                QHash<QString, QVariant> row;
                for (const TSOAFieldInfo &f : fields)
                    row.insert(f.Name.toUpper(), read[f.Name.toUpper()]);
                if (ruleNotes)
                    KalmoraReportMoney::AddTexts(db, row, read.Int(QStringLiteral("KEY_CLIENT")),
                                                 read.Int(QStringLiteral("KEY_INCIDENT")), true, true);
                rows << row;
            }
        });
    return CatalogueRowsReply(Report, call.Request.Func, rows, call.DefinitionsOnly());
}

// The expressions of the declared fields of "AccountsReceivableByInvoice"; a
// field not named here is empty. A row's client and payer are its invoice's,
// or a summary row's own (none of either when clients are grouped).
QHash<QString, QString> ARColumns()
{
    const QString kind = QStringLiteral("COALESCE(Q.KIND, 0)");
    const QString client = QStringLiteral("COALESCE(V.CLIENT_ID, Q.CLIENT_ID)");
    const QString party = QStringLiteral("COALESCE(V.PARTY_ID, Q.PARTY_ID)");
    const QString own = QStringLiteral("(%1 IS NULL OR %1 = %2)").arg(party, client);
    QHash<QString, QString> c{
        {QStringLiteral("PAYOR_ID"), QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(own, party)},
        {QStringLiteral("PAYOR_NAME"),
         QStringLiteral("CASE WHEN %1 THEN 'Client' ELSE COALESCE(P.DISPLAY_NAME, P.COMPANY_NAME) END").arg(own)},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("C.ID")},
        {QStringLiteral("CLIENT_NAME"), QStringLiteral("CASE WHEN C.ID IS NULL THEN NULL ELSE %1 END").arg(PersonNameSql(QStringLiteral("C")))},
        {QStringLiteral("CLIENT_BIRTHDATE"), QStringLiteral("CL.BIRTH_DATE")},
        {QStringLiteral("CLIENT_PHONE"), QStringLiteral("C.HOME_PHONE")},
        {QStringLiteral("FILE_NUMBER"), QStringLiteral("CL.FILE_NUMBER")},
        {QStringLiteral("INVOICE_NUMBER"), QStringLiteral("CASE WHEN %1 = 0 THEN V.INVOICE_NO END").arg(kind)},
        // A payment row is dated by its payment, a billed service's by the service.
        {QStringLiteral("INVOICE_DATE"),
         QStringLiteral("CASE %1 WHEN 0 THEN V.INVOICE_DATE WHEN 1 THEN HH.PAYMENT_DATE WHEN 2 THEN HS.SERVICE_DATE END")
             .arg(kind)},
        {QStringLiteral("PAYMENT_FLAG"), kind},
        {QStringLiteral("PAYMENT_DESCRIPTION"),
         QStringLiteral("CASE %1 WHEN 1 THEN CASE WHEN COALESCE(HH.WRITE_OFF, 'N') = 'Y' THEN 'Adjustment' ELSE 'Payment' "
                        "END || COALESCE(' - ' || NULLIF(HM.DESCRIPTION, ''), '') || COALESCE(' (' || "
                        "NULLIF(NULLIF(HH.DESCRIPTION, ''), HM.DESCRIPTION) || ')', '') WHEN 2 THEN TRIM(COALESCE(HFE.CODE, '') || ' ' || "
                        "COALESCE(HS.DESCRIPTION, HFE.DESCRIPTION, '')) END")
             .arg(kind)},
        {QStringLiteral("INVOICED_AMOUNT"), QStringLiteral("Q.INVOICED")},
        {QStringLiteral("PAID_AMOUNT"), QStringLiteral("Q.PAID")},
        {QStringLiteral("TOTAL_DUE"), QStringLiteral("Q.DUE")},
    };
    for (int bucket = 0; bucket <= 4; ++bucket)
        c.insert(QStringLiteral("AMOUNT%1").arg(bucket),
                 QStringLiteral("CASE WHEN %2 = 4 THEN Q.AMOUNT%1 WHEN %2 = 0 AND Q.AGE_BUCKET = %1 THEN Q.DUE ELSE '0' END")
                     .arg(bucket)
                     .arg(kind));
    TNoteSource notes;
    notes.Client = QStringLiteral("C.ID");
    AddClientNoteColumns(c, notes);
    return c;
}

// "AccountsReceivableByInvoice": one batch of the queue, fetched as counted.
TSOAReply AccountsReceivableByInvoice(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("QueueID"), QStringLiteral("BatchID"), QStringLiteral("TotalBatches")});
    const int queue = ParamID(call, QStringLiteral("QueueID"), 0);
    const int batch = ParamID(call, QStringLiteral("BatchID"), 1);
    CheckCountedBatch(server, call, queue, batch);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    const QHash<QString, QString> known = ARColumns();
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    const QString sql =
        QStringLiteral("SELECT %1 FROM RECEIVABLES_QUEUE Q LEFT JOIN INVOICE V ON V.ID = Q.INVOICE_ID LEFT JOIN CONTACT C "
                       "ON C.ID = COALESCE(V.CLIENT_ID, Q.CLIENT_ID) LEFT JOIN CLIENT CL ON CL.ID = C.ID LEFT JOIN CONTACT "
                       "P ON P.ID = COALESCE(V.PARTY_ID, Q.PARTY_ID) LEFT JOIN PAYMENT HP ON HP.ID = Q.PAYMENT_ID LEFT "
                       "JOIN PAYMENT_HEADER HH ON HH.ID = HP.PAYMENTHEADER_ID LEFT JOIN PAYMENTMETHOD HM ON HM.ID = "
                       "HH.PAYMENTMETHOD_ID LEFT JOIN TRANSACTION_FEE HF ON HF.ID = Q.FEE_ID LEFT JOIN "
                       "SERVICE_TRANSACTION HS ON HS.ID = HF.TRANSACTION_ID LEFT JOIN FEE HFE ON HFE.ID = HS.FEE_ID "
                       "WHERE Q.QUEUE_ID = ? AND Q.SESSION_ID = ? AND Q.BATCH_ID = ? ORDER BY Q.RECORD_ID")
            .arg(columns);
    return FieldRows(server, call, fields, sql, {queue, call.Session.ID, batch});
}

// The whole queue's amounts due by division, summed as money: its invoices
// (in a summary's queue, those outside every batch), not the rows printed
// under them.
TSOAReply ARDivisionSummary(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("QueueID")});
    QMap<QString, QList<Currency>> byDivision; // total, then the five aging columns
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT COALESCE(D.DESCRIPTION, '<No Division>') AS DIVISION_NAME, Q.DUE, "
                                             "Q.AGE_BUCKET FROM RECEIVABLES_QUEUE Q JOIN INVOICE V ON V.ID = Q.INVOICE_ID "
                                             "LEFT JOIN INCIDENT I ON I.ID = V.INCIDENT_ID LEFT JOIN DIVISION D ON D.ID = "
                                             "COALESCE(V.DIVISION_ID, I.DIVISION_ID) WHERE Q.QUEUE_ID = ? AND "
                                             "Q.SESSION_ID = ? AND COALESCE(Q.KIND, 0) = 0"),
                              {ParamID(call, QStringLiteral("QueueID"), 0), call.Session.ID});
        const TServerRow row(q);
        while (q.next()) {
            QList<Currency> &sums = byDivision[row.Str(QStringLiteral("DIVISION_NAME"))];
            sums.resize(6);
            const Currency due = row.Money(QStringLiteral("DUE"));
            sums[0] += due;
            sums[1 + qBound(0, row.Int(QStringLiteral("AGE_BUCKET")), 4)] += due;
        }
    });
    QList<QHash<QString, QVariant>> rows;
    for (auto it = byDivision.cbegin(); it != byDivision.cend(); ++it) {
        QHash<QString, QVariant> row{{QStringLiteral("DIVISION_NAME"), it.key()},
                                     {QStringLiteral("TOTAL_DUE"), QVariant::fromValue(it.value()[0])}};
        for (int bucket = 0; bucket <= 4; ++bucket)
            row.insert(QStringLiteral("AMOUNT%1").arg(bucket), QVariant::fromValue(it.value()[1 + bucket]));
        rows.append(row);
    }
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, rows);
}

// The operations summary's unbilled services: what the posted charge lines
// no invoice held by the as-of date were charged then, by division, as money.
TSOAReply UnbilledServicesByDivision(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("AsOfDate"), QStringLiteral("UsePredictiveValues"), QStringLiteral("DivisionID"),
                       QStringLiteral("LocationID"), QStringLiteral("ZoneID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID")});
    const QDate asOf = QDate::fromString(ParamDay(call, QStringLiteral("AsOfDate")), Qt::ISODate);
    QStringList where = UnbilledConditions(asOf, false);
    QVariantList binds;
    AddFilters(call, UnbilledDivisionFilters, where, binds);
    QMap<QString, Currency> byDivision;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT COALESCE(D.DESCRIPTION, '<No Division>') AS DIVISION_NAME, %2 AS "
                                             "AMOUNT FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID = "
                                             "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = S.INCIDENT_ID JOIN CONTACT C ON "
                                             "C.ID = I.CLIENT_ID LEFT JOIN DIVISION D ON D.ID = I.DIVISION_ID WHERE %1")
                                  .arg(where.join(QStringLiteral(" AND ")),
                                       KalmoraPaymentLedger::LineChargedSql(
                                           ParamYes(call, QStringLiteral("UsePredictiveValues")), QStringLiteral("F"),
                                           QStringLiteral("I.CLIENT_ID"), asOf)),
                              binds);
        const TServerRow row(q);
        while (q.next())
            byDivision[row.Str(QStringLiteral("DIVISION_NAME"))] += row.Money(QStringLiteral("AMOUNT"));
    });
    QList<QHash<QString, QVariant>> rows;
    for (auto it = byDivision.cbegin(); it != byDivision.cend(); ++it)
        if (it.value() != Currency())
            rows.append({{QStringLiteral("DIVISION_NAME"), it.key()},
                         {QStringLiteral("AMOUNT"), QVariant::fromValue(it.value())}});
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, rows);
}

// The operations summary's aging: what the invoices the receivables report
// would select at the end date still owe, by age column, and the money of
// live payments up to that day not applied yet.
TSOAReply AgingSummary(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("EndDate"), QStringLiteral("DateType"), QStringLiteral("DivisionID"),
                       QStringLiteral("LocationID"), QStringLiteral("ZoneID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID"), QStringLiteral("UsePredictiveValues")});
    // The receivables selection reads its day as "AsOfDate".
    TSOARequest request = call.Request;
    request.Params.append({QStringLiteral("AsOfDate"), 0, call.Param(QStringLiteral("EndDate"))});
    TCall asOf{request, call.Session};
    asOf.GateParams = call.GateParams;
    asOf.ReportOffices = call.ReportOffices;
    asOf.OfficeParam = call.OfficeParam;
    QVariantList binds;
    const int own = OwnProvider(server, call);
    const QString select = ARSelection(asOf, own, binds);
    QList<Currency> sums(6);
    server.Run([&](QSqlDatabase &db) {
        for (const TQueued &row : ARRows(db, asOf, own, select, binds))
            sums[qBound(0, row.AgeBucket, 4)] += row.Due;
        QStringList where{QStringLiteral("COALESCE(H.VOIDED, 'N') <> 'Y'"), QStringLiteral("H.PAYMENT_DATE <= ?")};
        QVariantList headerBinds{ParamDay(call, QStringLiteral("EndDate"))};
        AddFilters(call, UnappliedFilters, where, headerBinds);
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT H.ID FROM PAYMENT_HEADER H LEFT JOIN INCIDENT I ON I.ID = "
                                             "H.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = H.CLIENT_ID WHERE %1")
                                  .arg(where.join(QStringLiteral(" AND "))),
                              headerBinds);
        while (q.next())
            sums[5] += KalmoraPaymentLedger::HeaderUnapplied(db, q.value(0).toInt());
    });
    // The receivables selection read this call's options through its copy.
    call.ParamsRead.unite(asOf.ParamsRead);
    // Nothing owed and nothing unapplied is no row, as an empty period is.
    if (std::all_of(sums.cbegin(), sums.cend(), [](const Currency &AAmount) { return AAmount == Currency(); }))
        return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, {});
    QHash<QString, QVariant> row{{QStringLiteral("UNAPPLIED_AMOUNT"), QVariant::fromValue(sums[5])}};
    for (int bucket = 0; bucket <= 4; ++bucket)
        row.insert(QStringLiteral("AMOUNT%1").arg(bucket), QVariant::fromValue(sums[bucket]));
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, {row});
}

// Drops the session's queue; answers how many rows went. A session's queues
// also go when the session ends.
TSOAReply QueueUnload(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("QueueID")});
    const int queue = ParamID(call, QStringLiteral("QueueID"), 0);
    int rows = 0, ids = 0;
    server.Run([&](QSqlDatabase &db) {
        if (queue <= 0)
            return;
        rows = SQLExec(db, QStringLiteral("DELETE FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? AND SESSION_ID = ?"),
                       {queue, call.Session.ID})
                   .numRowsAffected();
        // The queue's number, taken with BeginQueue, goes with it, and so
        // does the room its IDs took of the user's bound.
        ids = SQLExec(db, QStringLiteral("DELETE FROM ID_QUEUES WHERE QUEUE_ID = ? AND SESSION_ID = ?"),
                      {queue, call.Session.ID})
                  .numRowsAffected();
    });
    server.FreeQueueRoom(call.Session.UserID, qMax(ids, 0));
    return ReportRows(server, call, QStringLiteral("SELECT ?"), {qMax(rows, 0)});
}

const QStringList UnpaidParams{
    QStringLiteral("StartDate"),          QStringLiteral("EndDate"),           QStringLiteral("OverDueDays"),
    QStringLiteral("DateType"),           QStringLiteral("ScheduleFrom"),      QStringLiteral("ScheduleTo"),
    QStringLiteral("ReportType"),         QStringLiteral("ShowInvoicedServicesOnly"),
    QStringLiteral("ShowDischargedIncidentsOnly"), QStringLiteral("ShowClientNotes"), QStringLiteral("ShowServiceComment"),
    QStringLiteral("UsePredictiveValues"), QStringLiteral("ExcludeCompletedTasks"), QStringLiteral("IncludeZeroCharges"),
    QStringLiteral("ContactLogCategoryID"), QStringLiteral("PayorID"),         QStringLiteral("PayorBillingKindID"),
    QStringLiteral("ClientID"),           QStringLiteral("ProviderID"),        QStringLiteral("AdjusterID"),
    QStringLiteral("FeeTypeID"),          QStringLiteral("CollectionRepID"),   QStringLiteral("CollectionStatusID"),
    QStringLiteral("RejectionTypeID"),    QStringLiteral("RejectionCode"),     QStringLiteral("DivisionID"),
    QStringLiteral("NetworkID"),          QStringLiteral("LocationID"),        QStringLiteral("ZoneID"),
    QStringLiteral("ActionID"),           QStringLiteral("UserID")};

// The unpaid services' ID filters over the charge line F, its service S and
// the service's fee FE, incident I, client contact C and payor PY.
const TARFilter UnpaidFilters[] = {
    {"PayorID", "F.PARTY_ID = ?"},
    {"ClientID", "I.CLIENT_ID = ?"},
    {"DivisionID", "I.DIVISION_ID = ?"},
    {"LocationID", "COALESCE(S.SERVICELOCATION_ID, I.SERVICELOCATION_ID) = ?"},
    {"ProviderID", "S.PROVIDER_ID = ?"},
    {"FeeTypeID", "FE.FEE_TYPEID = ?"},
    {"AdjusterID", "EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM PC WHERE PC.INCIDENT_ID = I.ID AND PC.PAYOR_ID = "
                   "F.PARTY_ID AND PC.ADJUSTER_ID = ?)"},
    {"CollectionRepID", "I.COLLECTIONREP_ID = ?"},
    {"CollectionStatusID", "COALESCE(I.COLLECTIONSTATUS_ID, 0) = ?", true},
    {"PayorBillingKindID", "PY.BILLINGKIND_ID = ?"},
    {"NetworkID", "PY.NETWORK_ID = ?"},
    {"ZoneID", "C.ZONE_ID = ?"},
};

// The rejections of the charge line F of the service S by the day ADay (an
// ISO day, checked): the remittance lines that denied it (claim status 4),
// each dated by its remittance, as "FROM ... WHERE ..." over RJ and RG.
QString RejectionsFromSql(const QString &ADay)
{
    return QStringLiteral("FROM REMITTANCE RJ LEFT JOIN REMITTANCE_GROUP RG ON RG.ID = RJ.GROUP_ID WHERE "
                          "(RJ.TRANSACTIONFEE_ID = F.ID OR (RJ.TRANSACTIONFEE_ID IS NULL AND RJ.SERVICETRANSACTION_ID = "
                          "S.ID AND RJ.PAYOR_ID = F.PARTY_ID)) AND TRIM(COALESCE(RJ.CLAIM_STATUS, '')) = '4' AND "
                          "date(COALESCE(RJ.PAYMENT_DATE, RG.PAYMENT_DATE)) <= '%1'")
        .arg(ADay);
}

// The code of the remittance adjustment A: its group and reason ("CO50"),
// or the reason alone when the group is not kept.
QString AdjustmentCodeSql()
{
    return QStringLiteral("UPPER(COALESCE(NULLIF(substr(A.ERA_LINE, 5, instr(substr(A.ERA_LINE, 5), '*') - 1), ''), '') || "
                          "COALESCE(A.REASON_CODE, ''))");
}

// The rejection history the unpaid services are chosen by: "RejectionTypeID"
// 1 lines rejected at least once, 2 rejected with the code "RejectionCode"
// (its reason alone or with its group, "50" or "CO50"), 3 rejected, showing
// only the most recent rejection, 4 lines whose latest remittance rejected
// them; below 1 no choice. Held fees are not kept, so their kinds (5 to 8)
// are refused. Adds the condition and the rejections' dates and codes.
void AddRejections(const TCall &call, const QString &ADay, QStringList &AWhere, QVariantList &ABinds,
                   QStringList &AColumns)
{
    const int type = ParamID(call, QStringLiteral("RejectionTypeID"));
    const QString code = VarToStr(call.HasParam(QStringLiteral("RejectionCode")) ? call.Param(QStringLiteral("RejectionCode"))
                                                                                  : QVariant())
                             .trimmed()
                             .toUpper();
    if (type > 4)
        throw Exception(QStringLiteral("Held fees are not kept, so they cannot be shown."));
    if (type < 1) {
        AColumns << QStringLiteral("NULL AS REJECTION_DATES") << QStringLiteral("NULL AS REJECTION_CODES");
        return;
    }
    const QString from = RejectionsFromSql(ADay);
    const QString codes = QStringLiteral("(SELECT GROUP_CONCAT(%1, ' ') FROM REMITTANCE_ADJUSTMENT A WHERE A.REMITTANCE_ID "
                                         "= RJ.ID AND COALESCE(A.REASON_CODE, '') <> '')")
                              .arg(AdjustmentCodeSql());
    switch (type) {
    case 2:
        if (!code.isEmpty()) {
            AWhere << QStringLiteral("EXISTS (SELECT 1 %1 AND EXISTS (SELECT 1 FROM REMITTANCE_ADJUSTMENT A WHERE "
                                     "A.REMITTANCE_ID = RJ.ID AND (UPPER(COALESCE(A.REASON_CODE, '')) = ? OR %2 = ?)))")
                          .arg(from, AdjustmentCodeSql());
            ABinds << code << code;
            break;
        }
        [[fallthrough]];
    case 1:
    case 3:
        AWhere << QStringLiteral("EXISTS (SELECT 1 %1)").arg(from);
        break;
    default:
        AWhere << QStringLiteral("(SELECT TRIM(COALESCE(RJ.CLAIM_STATUS, '')) FROM REMITTANCE RJ LEFT JOIN REMITTANCE_GROUP "
                                 "RG ON RG.ID = RJ.GROUP_ID WHERE (RJ.TRANSACTIONFEE_ID = F.ID OR (RJ.TRANSACTIONFEE_ID IS "
                                 "NULL AND RJ.SERVICETRANSACTION_ID = S.ID AND RJ.PAYOR_ID = F.PARTY_ID)) AND "
                                 "date(COALESCE(RJ.PAYMENT_DATE, RG.PAYMENT_DATE)) <= '%1' ORDER BY "
                                 "date(COALESCE(RJ.PAYMENT_DATE, RG.PAYMENT_DATE)) DESC, RJ.ID DESC LIMIT 1) = '4'")
                          .arg(ADay);
        break;
    }
    // Newest first; only the newest for the most recent one.
    const QString order = QStringLiteral(" ORDER BY date(COALESCE(RJ.PAYMENT_DATE, RG.PAYMENT_DATE)) DESC, RJ.ID DESC%1")
                              .arg(type == 3 ? QStringLiteral(" LIMIT 1") : QString());
    AColumns << QStringLiteral("(SELECT GROUP_CONCAT(X, ', ') FROM (SELECT date(COALESCE(RJ.PAYMENT_DATE, RG.PAYMENT_DATE)) "
                               "AS X %1%2)) AS REJECTION_DATES")
                    .arg(from, order)
             << QStringLiteral("(SELECT GROUP_CONCAT(X, ', ') FROM (SELECT %1 AS X %2%3)) AS REJECTION_CODES")
                    .arg(codes, from, order);
}

// The posted charge lines of the services (or invoices) in the date range
// that the options select, with what the rows show of them; the money is
// worked out per line afterwards.
QString UnpaidSelection(const TCall &call, int AOwnProvider, QVariantList &ABinds)
{
    const bool byInvoice = ParamID(call, QStringLiteral("DateType"), 1) == 2;
    const QString invoice = QStringLiteral("(SELECT MAX(L.INVOICE_ID) FROM INVOICE_LINE L JOIN INVOICE X ON X.ID = "
                                           "L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = F.ID AND COALESCE(X.DELETED, 'N') "
                                           "<> 'Y')");
    QStringList where{KalmoraPaymentLedger::LiveChargeLineCondition(QStringLiteral("F"), QStringLiteral("S")),
                      QStringLiteral("%1 BETWEEN ? AND ?").arg(byInvoice ? QStringLiteral("V.INVOICE_DATE")
                                                                         : QStringLiteral("S.SERVICE_DATE"))};
    const QString end = KalmoraServerAreaHelpers::ParamDay(call, QStringLiteral("EndDate"));
    ABinds << KalmoraServerAreaHelpers::ParamDay(call, QStringLiteral("StartDate")) << end;
    if (byInvoice || ParamYes(call, QStringLiteral("ShowInvoicedServicesOnly")))
        where << QStringLiteral("V.ID IS NOT NULL");
    const int type = ParamID(call, QStringLiteral("ReportType"), 1);
    if (type == 2)
        where << QStringLiteral("F.PARTY_ID = I.CLIENT_ID");
    else if (type == 4)
        where << QStringLiteral("F.PARTY_ID <> I.CLIENT_ID");
    AddFilters(call, UnpaidFilters, where, ABinds);
    AddOwnProvider(AOwnProvider, "S.PROVIDER_ID = ?", where, ABinds);
    ARSwitchConditions(call, end, where, ABinds, QStringLiteral("I.CLIENT_ID"));
    QStringList rejections;
    AddRejections(call, end, where, ABinds, rejections);
    QHash<QString, QString> notes;
    const int category = ParamID(call, QStringLiteral("ContactLogCategoryID"), 0);
    AddClientNoteColumns(notes, {QStringLiteral("I.CLIENT_ID"),
                                 ParamYes(call, QStringLiteral("ShowClientNotes")) ? QStringLiteral("'Y'") : QStringLiteral("'N'"),
                                 QString::number(category),
                                 ParamYes(call, QStringLiteral("ExcludeCompletedTasks")) ? QStringLiteral("'Y'")
                                                                                     : QStringLiteral("'N'")});
    QStringList noteColumns = rejections;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        noteColumns << it.value() + QStringLiteral(" AS ") + it.key();
    const QString byClient = QStringLiteral("CLIENT_NAME COLLATE NOCASE, (F.PARTY_ID <> I.CLIENT_ID), PAYOR_NAME COLLATE NOCASE");
    const QString byPayor = QStringLiteral("(F.PARTY_ID = I.CLIENT_ID), PAYOR_NAME COLLATE NOCASE, CLIENT_NAME COLLATE NOCASE");
    return QStringLiteral(
               "SELECT F.ID AS FEE_ID, F.AMOUNT AS FEE_AMOUNT, CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN 1 ELSE 0 END AS "
               "CLIENT_LINE, I.ID AS INCIDENT_ID, CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN NULL ELSE F.PARTY_ID END AS "
               "PAYOR_ID, CASE WHEN F.PARTY_ID = I.CLIENT_ID THEN 'Client' ELSE COALESCE(P.DISPLAY_NAME, P.COMPANY_NAME) "
               "END AS PAYOR_NAME, I.CLIENT_ID, %1 AS CLIENT_NAME, C.HOME_PHONE AS CLIENT_PHONE, CL.BIRTH_DATE, "
               "CL.FILE_NUMBER, V.INVOICE_DATE, V.INVOICE_NO AS INVOICE_NUMBER, S.SERVICE_DATE, S.QUANTITY, %2 AS "
               "PRIMARY_PROVIDER, FE.CODE AS FEE_CODE, COALESCE(S.DESCRIPTION, FE.DESCRIPTION) || CASE WHEN %3 AND "
               "TRIM(COALESCE(S.COMMENTS, '')) <> '' THEN char(10) || S.COMMENTS ELSE '' END AS FEE_DESCRIPTION, "
               "I.DIVISION_ID, COALESCE(D.DESCRIPTION, '<No Division>') AS DIVISION_NAME, %4 FROM TRANSACTION_FEE F "
               "JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = S.INCIDENT_ID JOIN "
               "CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = I.CLIENT_ID LEFT JOIN CONTACT P ON P.ID "
               "= F.PARTY_ID LEFT JOIN PAYOR PY ON PY.ID = F.PARTY_ID LEFT JOIN FEE FE ON FE.ID = S.FEE_ID LEFT JOIN "
               "CONTACT PR ON PR.ID = S.PROVIDER_ID LEFT JOIN DIVISION D ON D.ID = I.DIVISION_ID LEFT JOIN INVOICE V "
               "ON V.ID = %5 WHERE %6 ORDER BY %7, S.SERVICE_DATE, S.ID, F.ID")
        .arg(PersonNameSql(QStringLiteral("C")), PersonNameSql(QStringLiteral("PR")),
             QLatin1String(ParamYes(call, QStringLiteral("ShowServiceComment")) ? "1" : "0"),
             noteColumns.join(QStringLiteral(", ")), invoice, where.join(QStringLiteral(" AND ")),
             type >= 3 ? byPayor : byClient);
}

// The options that decide a selected line's money, read at once.
struct TUnpaidOptions
{
    QDate End;
    bool ByInvoice = false, ZeroCharges = false;
    bool Predictive = false; // payors' lines at their predictive amounts
    int OverDays = 0;
};

TUnpaidOptions ReadUnpaidOptions(const TCall &call)
{
    TUnpaidOptions o;
    o.End = QDate::fromString(KalmoraServerAreaHelpers::ParamDay(call, QStringLiteral("EndDate")), Qt::ISODate);
    o.ByInvoice = ParamID(call, QStringLiteral("DateType"), 1) == 2;
    o.ZeroCharges = ParamYes(call, QStringLiteral("IncludeZeroCharges"));
    o.Predictive = ParamYes(call, QStringLiteral("UsePredictiveValues"));
    o.OverDays = ParamID(call, QStringLiteral("OverDueDays"), 0);
    return o;
}

// Fills a selected line's money as of now (charged, paid, adjusted, still
// owed) and its days overdue at the end of the range; false when it leaves
// the report.
bool UnpaidMoney(QSqlDatabase &db, const TUnpaidOptions &o, QHash<QString, QVariant> &ARow)
{
    const KalmoraPaymentLedger::TLineFigures f =
        KalmoraPaymentLedger::LineFigures(db, ARow.value(QStringLiteral("FEE_ID")).toInt());
    const Currency amount = o.Predictive ? f.Predictive : f.Charged;
    const Currency due = o.Predictive ? f.PredictiveDue : f.Due;
    if (due == Currency() && !(f.Amount == Currency() && o.ZeroCharges))
        return false;
    const QDate since = KalmoraServerRows::StoredDate(
        ARow.value(o.ByInvoice ? QStringLiteral("INVOICE_DATE") : QStringLiteral("SERVICE_DATE")));
    const qint64 overdue = since.isValid() ? std::max<qint64>(0, since.daysTo(o.End)) : 0;
    if (o.OverDays > 0 && overdue <= o.OverDays)
        return false;
    const Currency paid = f.Paid + f.WrittenOff;
    const Currency writtenOff = f.WrittenOff;
    const bool client = ARow.value(QStringLiteral("CLIENT_LINE")).toInt() == 1;
    const Currency zero;
    ARow.insert({{QStringLiteral("OVERDUE_DAYS"), static_cast<int>(overdue)},
                 {QStringLiteral("CLIENT_AMOUNT"), QVariant::fromValue(client ? amount : zero)},
                 {QStringLiteral("CLIENT_PAID"), QVariant::fromValue(client ? paid : zero)},
                 {QStringLiteral("CLIENT_FLAG"), client ? 1 : 0},
                 {QStringLiteral("PAYOR_AMOUNT"), QVariant::fromValue(client ? zero : amount)},
                 {QStringLiteral("PAYOR_PAID"), QVariant::fromValue(client ? zero : paid - writtenOff)},
                 {QStringLiteral("PAYOR_ADJUSTMENT"), QVariant::fromValue(client ? zero : writtenOff)},
                 {QStringLiteral("CURRENT_BALANCE"), QVariant::fromValue(due)},
                 {QStringLiteral("TOTAL_AMOUNT"), QVariant::fromValue(amount)}});
    return true;
}

// "UnpaidServices": one row per charge line that still owes (or a zero
// charge when asked), in report order, numbered by RECORD_ID.
TSOAReply UnpaidServices(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, UnpaidParams);
    QVariantList binds;
    const QString select = UnpaidSelection(call, OwnProvider(server, call), binds);
    const TUnpaidOptions options = ReadUnpaidOptions(call);
    QList<QHash<QString, QVariant>> rows;
    server.Run([&](QSqlDatabase &db) {
        for (QHash<QString, QVariant> &row : KalmoraInvoiceRows(db, select, binds))
            if (UnpaidMoney(db, options, row)) {
                row.insert(QStringLiteral("RECORD_ID"), rows.size() + 1);
                rows.append(row);
            }
    });
    QStringList dates{QStringLiteral("BIRTH_DATE"), QStringLiteral("INVOICE_DATE"), QStringLiteral("SERVICE_DATE")};
    for (int i = 1; i <= 10; ++i) {
        dates << QStringLiteral("CONTACT_DATE%1").arg(i) << QStringLiteral("FOLLOWUP_DATE%1").arg(i);
        if (i <= 6)
            dates << QStringLiteral("NOTE_DATE%1").arg(i);
    }
    for (QHash<QString, QVariant> &row : rows)
        for (const QString &name : std::as_const(dates))
            if (const QDate d = KalmoraServerRows::StoredDate(row.value(name)); d.isValid())
                row.insert(name, d);
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, rows);
}

const QStringList PaymentApplicationParams{
    QStringLiteral("StartDate"),        QStringLiteral("EndDate"),         QStringLiteral("DateType"),
    QStringLiteral("SplitTaxes"),       QStringLiteral("IncludeUnappliedPayments"), QStringLiteral("PerformedFrom"),
    QStringLiteral("PerformedTo"),      QStringLiteral("PaymentDesc"),     QStringLiteral("PayorRange"),
    QStringLiteral("PayorID"),          QStringLiteral("BillingKindID"),   QStringLiteral("ClientID"),
    QStringLiteral("LedgerAccountID"),  QStringLiteral("FeeTypeID"),       QStringLiteral("ServiceID"),
    QStringLiteral("ProviderTypeID"),   QStringLiteral("PaymentMethodID"), QStringLiteral("IncludeAdjustments"),
    QStringLiteral("UsePredictiveValues"), QStringLiteral("ProviderID"),   QStringLiteral("CollectionStatusID"),
    QStringLiteral("DivisionID"),       QStringLiteral("NetworkID"),       QStringLiteral("LocationID"),
    QStringLiteral("ZoneID"),           QStringLiteral("TreatmentLocationID"), QStringLiteral("ActionID"),
    QStringLiteral("SecurityUserID"),   QStringLiteral("UserID")};

// The payment application's ID filters over the payment line P, its header
// H with method M, the charge line F with service S, fee FE, incident I,
// client contact C and payor PY.
const TARFilter ApplicationFilters[] = {
    {"PayorID", "H.PARTY_ID = ?"},
    {"BillingKindID", "PY.BILLINGKIND_ID = ?"},
    {"ClientID", "H.CLIENT_ID = ?"},
    {"LedgerAccountID", "M.LEDGERACCOUNT_ID = ?"},
    {"FeeTypeID", "FE.FEE_TYPEID = ?"},
    {"ServiceID", "S.FEE_ID = ?"},
    {"ProviderTypeID", "PV.PROVIDERTYPE_ID = ?"},
    {"PaymentMethodID", "H.PAYMENTMETHOD_ID = ?"},
    // Provider 0 is the batch of the services nobody provided.
    {"ProviderID", "COALESCE(S.PROVIDER_ID, 0) = ?", true},
    {"CollectionStatusID", "COALESCE(I.COLLECTIONSTATUS_ID, 0) = ?", true},
    {"DivisionID", "I.DIVISION_ID = ?"},
    {"NetworkID", "PY.NETWORK_ID = ?"},
    {"LocationID", "H.LOCATION_ID = ?"},
    {"ZoneID", "C.ZONE_ID = ?"},
    {"TreatmentLocationID", "S.TREATMENTLOCATION_ID = ?"},
    {"UserID", "H.CREATED_BY = ?"},
};

// The live payment lines the options select: applied ones (and unapplied
// money when asked), by the date of payment (1), of application (2) or of
// entry (3), with what the rows show of them.
QString ApplicationSelection(const TCall &call, int AOwnProvider, QVariantList &ABinds)
{
    using KalmoraServerAreaHelpers::ParamDay;
    static const char *const dates[] = {"H.PAYMENT_DATE", "H.PAYMENT_DATE", "COALESCE(P.APPLIED_DATE, H.PAYMENT_DATE)",
                                        "date(COALESCE(H.CREATED_AT, H.PAYMENT_DATE))"};
    const QString adjustment = QStringLiteral("(COALESCE(H.WRITE_OFF, 'N') = 'Y' OR COALESCE(M.STYLE, '') = 'A')");
    QStringList where{KalmoraPaymentLedger::LiveLineCondition(),
                      QStringLiteral("date(%1) BETWEEN ? AND ?")
                          .arg(QLatin1String(dates[std::clamp(ParamID(call, QStringLiteral("DateType"), 1), 1, 3)]))};
    ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    if (!ParamYes(call, QStringLiteral("IncludeUnappliedPayments")))
        where << QStringLiteral("P.TRANSACTIONFEE_ID IS NOT NULL");
    if (!ParamYes(call, QStringLiteral("IncludeAdjustments")))
        where << QStringLiteral("NOT ") + adjustment;
    const QString from = OptionalParamDay(call, QStringLiteral("PerformedFrom"));
    const QString to = OptionalParamDay(call, QStringLiteral("PerformedTo"));
    if (!from.isEmpty() && !to.isEmpty() && from <= to) {
        where << QStringLiteral("S.SERVICE_DATE BETWEEN ? AND ?");
        ABinds << from << to;
    }
    const int range = std::max(0, ParamID(call, QStringLiteral("PayorRange"), 3));
    where << QStringLiteral("((COALESCE(H.PARTY_ID, H.CLIENT_ID) = H.CLIENT_ID AND %1) OR (COALESCE(H.PARTY_ID, "
                            "H.CLIENT_ID) <> H.CLIENT_ID AND %2))")
                 .arg(QLatin1String(range & 1 ? "1" : "0"), QLatin1String(range & 2 ? "1" : "0"));
    // A description of separators only filters nothing, as an empty one.
    const QString pattern = VarToStr(call.HasParam(QStringLiteral("PaymentDesc")) ? call.Param(QStringLiteral("PaymentDesc"))
                                                                                   : QVariant());
    if (!pattern.isEmpty() && pattern != QLatin1String("%")) {
        where << QStringLiteral("UPPER(COALESCE(H.DESCRIPTION, '')) LIKE ?");
        ABinds << pattern.toUpper();
    }
    QStringList filters;
    AddFilters(call, ApplicationFilters, filters, ABinds);
    AddOwnProvider(AOwnProvider, "COALESCE(S.PROVIDER_ID, 0) = ?", filters, ABinds);
    where << filters;
    return QStringLiteral(
               "SELECT COALESCE(H.PARTY_ID, H.CLIENT_ID) AS PAYOR_ID, %1 AS PAYOR_NAME, H.CLIENT_ID, %2 AS CLIENT_NAME, "
               "V.INVOICE_NO AS INVOICE_NUMBER, V.INVOICE_DATE, S.SERVICE_DATE, FE.ID AS FEE_ID, FE.CODE AS FEE_CODE, "
               "COALESCE(S.DESCRIPTION, FE.DESCRIPTION) AS FEE_DESCRIPTION, FE.FEE_TYPEID AS FEETYPE_ID, "
               "FT.DESCRIPTION AS FEETYPE_DESCRIPTION, S.PROVIDER_ID, CASE WHEN S.ID IS NULL THEN NULL ELSE "
               "COALESCE(NULLIF(%3, ''), '<Unassigned>') END AS PROVIDER_NAME, H.PAYMENT_DATE, COALESCE(P.APPLIED_DATE, "
               "H.PAYMENT_DATE) AS APPLICATION_DATE, F.ID AS TRANSACTIONFEE_ID, CASE WHEN F.ID IS NULL THEN NULL ELSE %6 END AS "
               "FEE_AMOUNT, P.AMOUNT, "
               "CASE WHEN %4 THEN 'A' ELSE 'P' END AS PAYMENT_STYLE, H.DESCRIPTION AS PAYMENT_DESCRIPTION, U.NAME AS "
               "USER_NAME, H.PAYMENTMETHOD_ID, M.CODE AS PAYMENTMETHOD_CODE, M.DESCRIPTION AS "
               "PAYMENTMETHOD_DESCRIPTION, CASE WHEN S.ID IS NULL THEN 0 ELSE 1 END AS SERVICE_FLAG, I.DIVISION_ID, "
               "COALESCE(D.DESCRIPTION, '<No Division>') AS DIVISION_NAME, S.ID AS SERVICETRANSACTION_ID, S.UNITS, "
               "S.VISITS, S.QUANTITY, S.DURATION, %7 AS LINE_CHARGED, %8 AS LINE_TAX FROM PAYMENT P JOIN PAYMENT_HEADER H "
               "ON H.ID = P.PAYMENTHEADER_ID "
               "LEFT JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID LEFT JOIN TRANSACTION_FEE F ON F.ID = "
               "P.TRANSACTIONFEE_ID LEFT JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID LEFT JOIN FEE FE ON "
               "FE.ID = S.FEE_ID LEFT JOIN FEE_TYPE FT ON FT.ID = FE.FEE_TYPEID LEFT JOIN INCIDENT I ON I.ID = "
               "COALESCE(S.INCIDENT_ID, H.INCIDENT_ID) LEFT JOIN DIVISION D ON D.ID = I.DIVISION_ID LEFT JOIN CONTACT "
               "C ON C.ID = H.CLIENT_ID LEFT JOIN CONTACT PC ON PC.ID = COALESCE(H.PARTY_ID, H.CLIENT_ID) LEFT JOIN "
               "PAYOR PY ON PY.ID = H.PARTY_ID LEFT JOIN CONTACT PR ON PR.ID = S.PROVIDER_ID LEFT JOIN PROVIDER PV ON "
               "PV.ID = S.PROVIDER_ID LEFT JOIN KALMORA_USERS U ON U.ID = H.CREATED_BY LEFT JOIN INVOICE V ON V.ID = "
               "(SELECT MAX(L.INVOICE_ID) FROM INVOICE_LINE L JOIN INVOICE X ON X.ID = L.INVOICE_ID WHERE "
               "L.TRANSACTIONFEE_ID = F.ID AND COALESCE(X.DELETED, 'N') <> 'Y') WHERE %5 ORDER BY PAYOR_NAME COLLATE "
               "NOCASE, CLIENT_NAME COLLATE NOCASE, H.PAYMENT_DATE, H.ID, P.ID")
        .arg(KalmoraServerAreaHelpers::PartyNameSql(QStringLiteral("PC")), PersonNameSql(QStringLiteral("C")),
             PersonNameSql(QStringLiteral("PR")), adjustment, where.join(QStringLiteral(" AND ")),
             KalmoraPaymentLedger::LineChargedSql(ParamYes(call, QStringLiteral("UsePredictiveValues")),
                                                  QStringLiteral("F"), QStringLiteral("I.CLIENT_ID")))
        .arg(KalmoraPaymentLedger::LineChargedSql(QStringLiteral("F")),
             KalmoraPaymentLedger::LineTaxSql(QStringLiteral("F"), QStringLiteral("S")));
}

// With taxes shown apart, the part of each applied amount that went to its
// service's tax (the amount shared between the line's charge and its tax as
// they stand) becomes a row of its own right after it, and the line keeps the
// rest: the amounts still add up to what was applied.
QList<QHash<QString, QVariant>> WithTaxesApart(const QList<QHash<QString, QVariant>> &ARows)
{
    QList<QHash<QString, QVariant>> rows;
    for (QHash<QString, QVariant> row : ARows) {
        const Currency tax = VarToCurrency(row.value(QStringLiteral("LINE_TAX")).toString());
        const Currency charged = VarToCurrency(row.value(QStringLiteral("LINE_CHARGED")).toString());
        const Currency applied = row.value(QStringLiteral("AMOUNT")).value<Currency>();
        if (tax == Currency() || charged + tax == Currency()) {
            rows << row;
            continue;
        }
        const Currency taxPart = (applied * tax / (charged + tax)).RoundTo(2);
        row.insert(QStringLiteral("AMOUNT"), QVariant::fromValue(applied - taxPart));
        rows << row;
        for (const char *name : {"FEE_ID", "FEETYPE_ID", "DISCREP_AMOUNT", "UNITS", "VISITS", "QUANTITY", "DURATION"})
            row.insert(QLatin1String(name), QVariant());
        row.insert(QStringLiteral("FEE_CODE"), QStringLiteral("TAX"));
        row.insert(QStringLiteral("FEE_DESCRIPTION"), QStringLiteral("Tax"));
        row.insert(QStringLiteral("FEETYPE_DESCRIPTION"), QStringLiteral("Tax"));
        row.insert(QStringLiteral("FEE_AMOUNT"), QVariant::fromValue(tax));
        row.insert(QStringLiteral("AMOUNT"), QVariant::fromValue(taxPart));
        rows << row;
    }
    return rows;
}

// The selected lines with their money typed, each with what its charge line
// still owes as the discrepancy (of the predictive amount when asked).
QList<QHash<QString, QVariant>> ApplicationRows(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, PaymentApplicationParams);
    const bool predictive = ParamYes(call, QStringLiteral("UsePredictiveValues"));
    const bool splitTaxes = ParamYes(call, QStringLiteral("SplitTaxes"));
    QVariantList binds;
    const QString select = ApplicationSelection(call, OwnProvider(server, call), binds);
    QList<QHash<QString, QVariant>> rows;
    server.Run([&](QSqlDatabase &db) {
        rows = KalmoraInvoiceRows(db, select, binds);
        for (QHash<QString, QVariant> &row : rows) {
            const int fee = row.value(QStringLiteral("TRANSACTIONFEE_ID")).toInt();
            if (fee <= 0) {
                row.insert(QStringLiteral("DISCREP_AMOUNT"), QVariant());
                continue;
            }
            const KalmoraPaymentLedger::TLineFigures f = KalmoraPaymentLedger::LineFigures(db, fee);
            row.insert(QStringLiteral("DISCREP_AMOUNT"), (predictive ? f.PredictiveDue : f.Due).ToString());
        }
    });
    KalmoraInvoiceRowsTyped(rows, {"INVOICE_DATE", "SERVICE_DATE", "PAYMENT_DATE", "APPLICATION_DATE"},
                            {"FEE_AMOUNT", "AMOUNT", "DISCREP_AMOUNT"});
    return splitTaxes ? WithTaxesApart(rows) : rows;
}

TSOAReply PaymentApplication(TKalmoraServer &server, TCall &call)
{
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, ApplicationRows(server, call));
}

// The providers of the selected lines, by name; services nobody provided
// and money not applied to any service (when asked for) as one provider
// without an ID, so that a run per provider prints every selected line.
TSOAReply PaymentApplicationProviders(TKalmoraServer &server, TCall &call)
{
    QMap<QString, QHash<QString, QVariant>> providers;
    for (const QHash<QString, QVariant> &row : ApplicationRows(server, call)) {
        const QVariant id =
            row.value(QStringLiteral("SERVICE_FLAG")).toInt() == 1 ? row.value(QStringLiteral("PROVIDER_ID")) : QVariant();
        const QVariant name = id.isNull() ? QVariant() : row.value(QStringLiteral("PROVIDER_NAME"));
        providers.insert(name.toString().toUpper() + u'\x1f' + id.toString(),
                         {{QStringLiteral("PROVIDER_ID"), id}, {QStringLiteral("PROVIDER_NAME"), name}});
    }
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, providers.values());
}

// The applied money summed by service or by fee type, with the services'
// units, visits, items and minutes.
TSOAReply ApplicationSummary(TKalmoraServer &server, TCall &call, const QString &AKey, const QStringList &ANames)
{
    QMap<QString, QHash<QString, QVariant>> groups;
    QMap<QString, QSet<int>> services;
    for (const QHash<QString, QVariant> &row : ApplicationRows(server, call)) {
        if (row.value(QStringLiteral("SERVICE_FLAG")).toInt() != 1)
            continue;
        const QString key = row.value(ANames.value(1)).toString().toUpper() + u'\x1f' + row.value(AKey).toString();
        QHash<QString, QVariant> &g = groups[key];
        for (const QString &name : ANames)
            g.insert(name, row.value(name));
        g.insert(QStringLiteral("AMOUNT"), QVariant::fromValue(g.value(QStringLiteral("AMOUNT")).value<Currency>() +
                                                               row.value(QStringLiteral("AMOUNT")).value<Currency>()));
        const int service = row.value(QStringLiteral("SERVICETRANSACTION_ID")).toInt();
        if (services[key].contains(service))
            continue;
        services[key].insert(service);
        for (const auto &[total, column] : {std::pair{"TOTAL_UNITS", "UNITS"}, std::pair{"TOTAL_VISITS", "VISITS"},
                                            std::pair{"TOTAL_ITEMS", "QUANTITY"}, std::pair{"TOTAL_DURATION", "DURATION"}})
            g.insert(QLatin1String(total), g.value(QLatin1String(total)).toDouble() + row.value(QLatin1String(column)).toDouble());
    }
    return KalmoraInvoiceRowsAnswer(Report, call.Request.Func, groups.values());
}

TSOAReply PaymentApplicationSummaryByServices(TKalmoraServer &server, TCall &call)
{
    return ApplicationSummary(server, call, QStringLiteral("FEE_ID"),
                              {QStringLiteral("FEE_ID"), QStringLiteral("FEE_DESCRIPTION"), QStringLiteral("FEE_CODE")});
}

TSOAReply PaymentApplicationSummaryByFeeTypes(TKalmoraServer &server, TCall &call)
{
    return ApplicationSummary(server, call, QStringLiteral("FEETYPE_ID"),
                              {QStringLiteral("FEETYPE_ID"), QStringLiteral("FEETYPE_DESCRIPTION")});
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Report, "UnbilledServicesBatches", UnbilledServicesBatches,
                                                            ReportRight({UnbilledServicesID}).Titled("Unbilled Services")},
                                                           {Report, "UnbilledServices", UnbilledServices,
                                                            ReportRight({UnbilledServicesID, KalmoraScreens::OperationsSummaryReport})},
                                                           {Report, "UnbilledServicesByDivision", UnbilledServicesByDivision,
                                                            ReportRight({UnbilledServicesID, KalmoraScreens::OperationsSummaryReport})},
                                                           {Report, "AgingSummary", AgingSummary,
                                                            ReportRight({AccountsReceivableID, KalmoraScreens::PaymentJournalReport, KalmoraScreens::OperationsSummaryReport})},
                                                           {Report, "UnbilledServicesUnload", QueueUnload,
                                                            ReportRight({UnbilledServicesID}).Titled("Unbilled Services")},
                                                           {Report, "ARBatches", ARBatches,
                                                            ReportRight({AccountsReceivableID}).Titled("Accounts Receivable")},
                                                           {Report, "AccountsReceivableByInvoice", AccountsReceivableByInvoice,
                                                            ReportRight({AccountsReceivableID}).Titled("Accounts Receivable")},
                                                           {Report, "ARDivisionSummary", ARDivisionSummary,
                                                            ReportRight({AccountsReceivableID}).Titled("Accounts Receivable")},
                                                           {Report, "ARUnload", QueueUnload,
                                                            ReportRight({AccountsReceivableID}).Titled("Accounts Receivable")},
                                                           {Report, "UnpaidServices", UnpaidServices,
                                                            ReportRight({UnpaidServicesID}).Titled("Unpaid Services")},
                                                           {Report, "PaymentApplication", PaymentApplication,
                                                            ReportRight({PaymentApplicationID}).ChoosingUser().Titled("Payment Application")},
                                                           {Report, "PaymentApplicationProviders", PaymentApplicationProviders,
                                                            ReportRight({PaymentApplicationID}).ChoosingUser().Titled("Payment Application")},
                                                           {Report, "PaymentApplicationSummaryByServices",
                                                            PaymentApplicationSummaryByServices,
                                                            ReportRight({PaymentApplicationID}).ChoosingUser().Titled("Payment Application")},
                                                           {Report, "PaymentApplicationSummaryByFeeTypes",
                                                            PaymentApplicationSummaryByFeeTypes,
                                                            ReportRight({PaymentApplicationID}).ChoosingUser().Titled("Payment Application")},
                                                       });
}

// "Okafor, Ines" of the "South Clinic" division with two invoiced
// treatments, of 45 and 130 days ago, and a cheque of $30.00 applied to the
// first. Contact, incident, service and fee IDs sit in gaps of the other demo
// rows; the invoices and payment lines take the next numbers.
void LoadReceivablesDemo(QSqlDatabase &db)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 142")).toInt() > 0)
        return;
    SQLExec(db, QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, "
                               "COUNTRY_ID, HOME_PHONE, LOCATION_ID, DELETED) VALUES (142, 'PT', 'Okafor', 'Ines', "
                               "'Okafor, Ines', 'Springfield', 2, '2175551142', 1, 'N')"));
    SQLExec(db, QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (142, "
                               "'2142', '1975-09-14', 'F', 1)"));
    SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID) VALUES (330, 142, "
                               "'Rotator cuff strain', 42)"));
    const struct
    {
        int Service, Fee, InvoiceNo, DaysAgo;
        const char *Amount;
    } services[] = {{5242, 6142, 4911, 45, "80.00"}, {5243, 6143, 4912, 130, "95.50"}};
    for (const auto &v : services) {
        const QString day = QStringLiteral("-%1 days").arg(v.DaysAgo);
        SQLExec(db,
                QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                               "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (?, 330, "
                               "date('now', ?), (SELECT MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', "
                               "221, 1, 1, 1, ?, ?)"),
                {v.Service, day, QLatin1String(v.Amount), QLatin1String(v.Amount)});
        SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(?, ?, 142, ?, 'Y')"),
                {v.Fee, v.Service, QLatin1String(v.Amount)});
        SQLExec(db,
                QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                               "PARTY_ID, DIVISION_ID, BILLINGLOCATION_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, "
                               "DELETED) VALUES (?, 0, date('now', ?), 142, 330, 142, 42, 1, 1, ?, ?, 'Y', 'N')"),
                {v.InvoiceNo, day, QLatin1String(v.Amount), QLatin1String(v.Amount)});
        SQLExec(db,
                QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, AMOUNT) VALUES (last_insert_rowid(), ?, ?, date('now', ?), 'Therapeutic "
                               "exercise', ?)"),
                {v.Service, v.Fee, day, QLatin1String(v.Amount)});
    }
    SQLExec(db, QStringLiteral("UPDATE INVOICE SET BALANCE = '50.00' WHERE INVOICE_NO = 4911 AND CLIENT_ID = 142"));
    SQLExec(db, QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, "
                               "PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES "
                               "(70821, 142, 330, 142, 1, date('now', '-40 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD "
                               "WHERE CODE = 'CHEQUE'), '30.00', 'Cheque 2207', 'N', 'N', 'Y')"));
    SQLExec(db, QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                               "VALUES (70821, 6142, '30.00', date('now', '-40 days'), 'N')"));
}

// Okafor, Ines's ankle, of a division of its own ("Riverside Clinic"), all in
// September 2026 (fixed days, so that tests of recent days and of later
// months never meet it): a taxed exercise of the 8th ($100.00 and $6.25 tax),
// invoiced on the 10th, on which she paid $85.00 in cash on the 15th; a
// manual therapy of the 14th ($120.00) invoiced to Summit Ridge Health on the
// 16th, whose remittance of the 28th denied it (CO 50; in no import batch, so
// that no posting books it and no import counts it); and a taxed exercise of
// the 22nd ($40.00 and $2.50 tax) no invoice holds yet.
void LoadTaxAndRejectionDemo(QSqlDatabase &db)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 331")).toInt() > 0)
        return;
    SQLExec(db, QStringLiteral("INSERT INTO DIVISION (CODE, DESCRIPTION, DELETED) VALUES ('RCLIN', 'Riverside Clinic', "
                               "'N')"));
    const QVariant division = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
    SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID) VALUES (331, 142, "
                               "'Ankle sprain', ?)"),
            {division});
    const struct
    {
        int Service, Fee, Party, InvoiceNo;
        const char *Day, *Invoiced, *Code, *Description, *Amount, *Tax;
    } services[] = {{5244, 6144, 142, 4913, "2026-09-08", "2026-09-10", "97110", "Therapeutic exercise", "100.00", "6.25"},
                    {5245, 6145, 275, 4914, "2026-09-14", "2026-09-16", "97140", "Manual therapy", "120.00", "0"},
                    {5246, 6146, 142, 0, "2026-09-22", "", "97110", "Therapeutic exercise", "40.00", "2.50"}};
    for (const auto &v : services) {
        SQLExec(db,
                QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                               "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, TAX) VALUES (?, 331, ?, "
                               "(SELECT MIN(ID) FROM FEE WHERE CODE = ?), ?, 221, 1, 1, 1, ?, ?, ?)"),
                {v.Service, QLatin1String(v.Day), QLatin1String(v.Code), QLatin1String(v.Description),
                 QLatin1String(v.Amount), QLatin1String(v.Amount), QLatin1String(v.Tax)});
        SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(?, ?, ?, ?, 'Y')"),
                {v.Fee, v.Service, v.Party, QLatin1String(v.Amount)});
        if (v.InvoiceNo == 0)
            continue;
        SQLExec(db,
                QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                               "PARTY_ID, DIVISION_ID, BILLINGLOCATION_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, "
                               "DELETED) VALUES (?, 0, ?, 142, 331, ?, ?, 1, 1, ?, ?, 'Y', 'N')"),
                {v.InvoiceNo, QLatin1String(v.Invoiced), v.Party, division, QLatin1String(v.Amount), QLatin1String(v.Amount)});
        SQLExec(db,
                QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                               "DESCRIPTION, AMOUNT) VALUES (last_insert_rowid(), ?, ?, ?, ?, ?)"),
                {v.Service, v.Fee, QLatin1String(v.Day), QLatin1String(v.Description), QLatin1String(v.Amount)});
    }
    SQLExec(db, QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, "
                               "PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES "
                               "(70822, 142, 331, 142, 1, '2026-09-15', (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = "
                               "'CASH'), '85.00', 'Cash', 'N', 'N', 'Y')"));
    SQLExec(db, QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                               "VALUES (70822, 6144, '85.00', '2026-09-15', 'N')"));
    SQLExec(db, QStringLiteral("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENT_DATE, CHECK_NO, DESCRIPTION, AMOUNT) "
                               "VALUES (3001, NULL, '2026-09-28', 'EFT3001', 'SUMMIT RIDGE HEALTH', '0')"));
    SQLExec(db, QStringLiteral("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, TRANSACTIONFEE_ID, SERVICETRANSACTION_ID, "
                               "PAYOR_ID, CODE, CLAIM_STATUS, AMOUNT, BILLED_AMOUNT, SERVICE_DATE, FEE_CODE, "
                               "INVOICE_NUMBER, LAST_NAME, FIRST_NAME, LINE_NO) VALUES (3001, NULL, 3001, 6145, 5245, 275, "
                               "'SC', '4', '0', '120.00', '2026-09-14', '97140', 4914, 'OKAFOR', 'INES', 1)"));
    SQLExec(db, QStringLiteral("INSERT INTO REMITTANCE_ADJUSTMENT (ID, REMITTANCE_ID, DESCRIPTION, AMOUNT, ERA_LINE, "
                               "REASON_CODE, LINE_NO) VALUES (3001, 3001, 'CO 50', '120.00', 'CAS*CO*50*120~', '50', 1)"));
}

// "Brooks, Harlan" of the "North Clinic" division, with a treatment of
// yesterday that no invoice holds yet. The IDs sit in gaps between the other
// demo rows, neither first nor last, so that the rows later areas add keep
// the IDs their tests know.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 221")).toInt() == 0 ||
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 141")).toInt() > 0)
            return;
        InTransaction(db, [&] {
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (41, "
                                       "'NCLIN', 'North Clinic', 'N'), (42, 'SCLIN', 'South Clinic', 'N')"));
            SQLExec(db, QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, "
                                       "CITY, COUNTRY_ID, HOME_PHONE, LOCATION_ID, DELETED) VALUES (141, 'PT', 'Brooks', "
                                       "'Harlan', 'Brooks, Harlan', 'Springfield', 2, '2175551141', 1, 'N')"));
            SQLExec(db, QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES "
                                       "(141, '2141', '1980-04-02', 'M', 1)"));
            SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID) VALUES (329, "
                                       "141, 'Hip bursitis', 41)"));
            SQLExec(db, QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                       "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED) "
                                       "VALUES (5241, 329, date('now', '-1 day'), (SELECT MIN(ID) FROM FEE WHERE CODE = "
                                       "'97110'), COALESCE((SELECT DESCRIPTION FROM FEE WHERE CODE = '97110'), '97110'), "
                                       "221, 1, 1, 1, '64.25', '64.25')"));
            SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) "
                                       "VALUES (6141, 5241, 141, '64.25', 'Y')"));
            LoadReceivablesDemo(db);
            LoadTaxAndRejectionDemo(db);
        });
    });
}

} // namespace KalmoraServerReceivablesReportsArea

namespace {
const TKalmoraServerAreaRegistrar ReceivablesReportsArea({"ReceivablesReports",
                                                         KalmoraServerReceivablesReportsArea::CreateSchema,
                                                         KalmoraServerReceivablesReportsArea::Register,
                                                         KalmoraServerReceivablesReportsArea::LoadDemo});
} // namespace
