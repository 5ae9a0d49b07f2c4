// Remittance advice (X12 835) on the development server: the rows the import
// appends under a batch, the ERA payors and their payor contacts, the last
// folder a file came from, and the posting that finds each paid service line
// among the charge lines and books the payment, the write-offs and the
// patient's part for the next payer.
#include "Accounts/KalmoraServer.Payments.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <map>
#include <tuple>

namespace KalmoraServerRemittanceArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Operation = QStringLiteral("SERVICE_OPERATION");
constexpr int RemittanceModule = 20300;
constexpr int EDI835PayorModule = 11500;
constexpr int EDI835ClaimCodeModule = 11501;

// ---------------------------------------------------------------- the import's rows

// "REMITTANCE_GROUP", "REMITTANCE", "REMITTANCE_ADJUSTMENT": the import only
// appends, so each opens as an empty set of the declared fields.
template <const char *AFunc>
TSOAReply EmptySet(TKalmoraServer &server, TCall &call)
{
    const QString func = QLatin1String(AFunc);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, func);
    QStringList columns;
    for (const TSOAFieldInfo &f : fields)
        columns << f.Name.toUpper();
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM %2 WHERE 0").arg(columns.join(QStringLiteral(", ")), func),
        {});
}
constexpr char GroupSet[] = "REMITTANCE_GROUP";
constexpr char LineSet[] = "REMITTANCE";
constexpr char AdjustmentSet[] = "REMITTANCE_ADJUSTMENT";

// ---------------------------------------------------------------- the file's folder

// "LastRemittanceDirectory" (setting, billing location).
TSOAReply LastDirectory(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT DIRECTORY FROM REMITTANCE_DIRECTORY WHERE INVOICESETTING_ID = ? AND "
                                              "LOCATION_ID = ?"),
                               {VarToInt(call.Arg(0)), VarToInt(call.Arg(1))})
                     .toString());
}

// "SetRemittanceDirectory" (folder, setting, billing location).
TSOAReply SetDirectory(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("REMITTANCE_DIRECTORY"), 1);
    server.Exec(QStringLiteral("INSERT OR REPLACE INTO REMITTANCE_DIRECTORY (INVOICESETTING_ID, LOCATION_ID, DIRECTORY) "
                               "VALUES (?, ?, ?)"),
                {VarToInt(call.Arg(1)), VarToInt(call.Arg(2)), VarToStr(call.Arg(0))});
    return Value(QVariant());
}

// ---------------------------------------------------------------- ERA payors

// "CreateEDI835Payor" (ID or -1, name, street, city-state-zip, payor contact
// IDs[, user]): the ERA payor made or updated, linked to exactly these
// contacts.
TSOAReply CreateEDI835Payor(TKalmoraServer &server, TCall &call)
{
    int id = VarToInt(call.Arg(0));
    // A new one comes from the import (add), a re-link from the payor list (edit).
    if (!server.HasRight(call.Session, {RemittanceModule, EDI835PayorModule}, id > 0 ? 2 : 1))
        throw Exception(QStringLiteral("You are not allowed to change EDI835 payors."));
    const QString name = VarToStr(call.Arg(1)).trimmed().toUpper();
    if (name.isEmpty())
        throw Exception(QStringLiteral("The EDI835 payor has no name."));
    const QList<int> payors = IDList(call.Arg(4));
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            if (id <= 0)
                id = SQLScalar(db, QStringLiteral("SELECT ID FROM EDI835_PAYOR WHERE UPPER(PAYOR_NAME) = ?"), {name}).toInt();
            if (id <= 0) {
                SQLExec(db, QStringLiteral("INSERT INTO EDI835_PAYOR (PAYOR_NAME, STREET, CITY) VALUES (?, ?, ?)"),
                        {name, VarToStr(call.Arg(2)), VarToStr(call.Arg(3))});
                id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
            } else {
                SQLExec(db, QStringLiteral("UPDATE EDI835_PAYOR SET PAYOR_NAME = ?, STREET = ?, CITY = ? WHERE ID = ?"),
                        {name, VarToStr(call.Arg(2)), VarToStr(call.Arg(3)), id});
            }
            // The checked contacts are the ERA payor's links from now on.
            SQLExec(db, QStringLiteral("DELETE FROM PAYOR_ERAGROUP WHERE ERA_ID = ?"), {id});
            for (int payor : payors)
                SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO PAYOR_ERAGROUP (ID, ERA_ID) VALUES (?, ?)"), {payor, id});
        });
    });
    return Value(id);
}

// "EraGroup" (ERA payor): the payor contacts linked to it, one ID a line.
TSOAReply EraGroup(TKalmoraServer &server, TCall &call)
{
    QStringList ids;
    server.Run([&](QSqlDatabase &db) {
        for (int id : KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT ID FROM PAYOR_ERAGROUP WHERE ERA_ID = ? ORDER BY ID"),
                                                      {VarToInt(call.Arg(0))}))
            ids << QString::number(id);
    });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// "EDI835_PAYOR": the ERA payors by name.
TSOAReply EDI835Payors(TKalmoraServer &server, TCall &call)
{
    return CatalogueRows(server, call, QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("EDI835_PAYOR"),
        QStringLiteral("SELECT ID, PAYOR_NAME, STREET, CITY FROM EDI835_PAYOR ORDER BY PAYOR_NAME, ID"),
        {});
}

// ---------------------------------------------------------------- posting

// One paid service line of the batch and the charge line it pays.
struct TPaidLine
{
    int RemittanceID = 0, GroupID = 0, FeeID = 0, Party = 0, Incident = 0, Client = 0, MethodID = 0;
    QString Date, Trace;
    Currency Paid, ClientResponsibility;
    QList<std::tuple<int, Currency, QString>> WriteOffs; // method, amount, description
};

// The charge line a remittance line pays: by the line control number's
// service transaction, payor and invoice; else by the patient's names,
// member ID, service date and fee code among the ERA payor's contacts. Lines
// already paid by this batch come last, so repeated services each find one.
int MatchFeeLine(QSqlDatabase &db, const TServerRow &ARow, int ABatch)
{
    const QString unused = QStringLiteral("(SELECT COUNT(*) FROM REMITTANCE R WHERE R.BATCH_ID = %1 AND R.TRANSACTIONFEE_ID "
                                          "= F.ID), F.ID")
                               .arg(ABatch);
    const int service = ARow.Int(QStringLiteral("SERVICETRANSACTION_ID"));
    const int payor = ARow.Int(QStringLiteral("PAYOR_ID"));
    const int invoice = ARow.Int(QStringLiteral("INVOICE_NUMBER"));
    if (service > 0 && payor > 0) {
        const int fee = SQLScalar(db,
                                  QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = ? AND F.PARTY_ID = ? "
                                                 "AND (? <= 0 OR EXISTS (SELECT 1 FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                                 "L.INVOICE_ID WHERE L.TRANSACTION_ID = F.TRANSACTION_ID AND V.INVOICE_NO = ? "
                                                 "AND V.PARTY_ID = F.PARTY_ID)) ORDER BY %1 LIMIT 1")
                                      .arg(unused),
                                  {service, payor, invoice, invoice})
                            .toInt();
        if (fee > 0)
            return fee;
    }
    const QDate day = ARow.Date(QStringLiteral("SERVICE_DATE"));
    const QString member = ARow.Str(QStringLiteral("CLAIM_NUMBER")).trimmed().toUpper();
    const int era = ARow.Int(QStringLiteral("ERA_ID"));
    return SQLScalar(db,
                     QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                                    "JOIN INCIDENT I ON I.ID = T.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID JOIN FEE "
                                    "FE ON FE.ID = T.FEE_ID WHERE UPPER(C.LAST_NAME) = ? AND UPPER(C.FIRST_NAME) = ? AND "
                                    "substr(T.SERVICE_DATE, 1, 10) = ? AND UPPER(FE.CODE) = ? AND (? = '' OR EXISTS (SELECT "
                                    "1 FROM INCIDENT_POLICYCLAIM IP WHERE IP.INCIDENT_ID = I.ID AND IP.PAYOR_ID = F.PARTY_ID "
                                    "AND ? IN (UPPER(IP.ID_NUMBER), UPPER(IP.POLICY_NUMBER)))) AND (? <= 0 OR F.PARTY_ID IN "
                                    "(SELECT E.ID FROM PAYOR_ERAGROUP E WHERE E.ERA_ID = ?)) AND F.PARTY_ID <> I.CLIENT_ID "
                                    "ORDER BY %1 LIMIT 1")
                         .arg(unused),
                     {ARow.Str(QStringLiteral("LAST_NAME")).trimmed().toUpper(),
                      ARow.Str(QStringLiteral("FIRST_NAME")).trimmed().toUpper(), day.toString(Qt::ISODate),
                      ARow.Str(QStringLiteral("FEE_CODE")).trimmed().toUpper(), member, member, era, era})
        .toInt();
}

// True when a batch of the same file (its interchange number) already
// posted this line (its control number) to the charge line: a file imported
// again lists its lines but pays nothing twice.
bool PostedBefore(QSqlDatabase &db, int ARemittanceID, int AFeeID)
{
    return SQLScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM REMITTANCE R JOIN REMITTANCE_BATCH RB ON RB.BATCH_ID = R.BATCH_ID "
                                    "JOIN REMITTANCE O ON O.TRANSACTIONFEE_ID = ? AND O.APPLIED = 'Y' AND O.BATCH_ID <> "
                                    "R.BATCH_ID AND COALESCE(O.REFERENCE_NO, '') = COALESCE(R.REFERENCE_NO, '') JOIN "
                                    "REMITTANCE_BATCH OB ON OB.BATCH_ID = O.BATCH_ID AND OB.REFERENCE_NO = RB.REFERENCE_NO "
                                    "WHERE R.ID = ? AND COALESCE(RB.REFERENCE_NO, '') <> ''"),
                     {AFeeID, ARemittanceID})
               .toInt() > 0;
}

// The batch's lines with the charge lines they pay; unmatched lines and
// lines the same file posted before ("D") are marked and left out. Lines a
// call posted already are not read again, so a resent call posts nothing twice.
QList<TPaidLine> MatchBatch(QSqlDatabase &db, int ABatch)
{
    QList<TPaidLine> lines;
    const bool postedAgain =
        SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH B JOIN REMITTANCE_BATCH O ON O.REFERENCE_NO = "
                                     "B.REFERENCE_NO AND O.BATCH_ID <> B.BATCH_ID WHERE B.BATCH_ID = ? AND B.REFERENCE_NO <> ''"),
                  {ABatch})
            .toInt() > 0;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT R.ID, R.GROUP_ID, R.SERVICETRANSACTION_ID, R.PAYOR_ID, R.INVOICE_NUMBER, "
                                         "R.SERVICE_DATE, R.CLAIM_NUMBER, R.LAST_NAME, R.FIRST_NAME, R.FEE_CODE, R.AMOUNT, "
                                         "COALESCE(R.PAYMENT_DATE, G.PAYMENT_DATE) AS PAYMENT_DATE, G.ERA_ID, "
                                         "G.PAYMENTMETHOD_ID, COALESCE(NULLIF(G.CHECK_NO, ''), G.DESCRIPTION) AS TRACE "
                                         "FROM REMITTANCE R LEFT JOIN REMITTANCE_GROUP G ON G.ID = R.GROUP_ID WHERE "
                                         "R.BATCH_ID = ? AND COALESCE(R.APPLIED, 'N') NOT IN ('Y', 'D') ORDER BY R.LINE_NO, R.ID"),
                          {ABatch});
    const TServerRow row(q);
    while (q.next()) {
        TPaidLine l;
        l.RemittanceID = row.Int(QStringLiteral("ID"));
        l.GroupID = row.Int(QStringLiteral("GROUP_ID"));
        l.MethodID = row.Int(QStringLiteral("PAYMENTMETHOD_ID"));
        l.Date = KalmoraServerPaymentsArea::LedgerDate(row[QStringLiteral("PAYMENT_DATE")]);
        l.Trace = row.Str(QStringLiteral("TRACE"));
        l.Paid = row.Money(QStringLiteral("AMOUNT"));
        l.FeeID = MatchFeeLine(db, row, ABatch);
        const bool again = l.FeeID > 0 && postedAgain && PostedBefore(db, l.RemittanceID, l.FeeID);
        SQLExec(db, QStringLiteral("UPDATE REMITTANCE SET TRANSACTIONFEE_ID = ?, APPLIED = ? WHERE ID = ?"),
                {l.FeeID > 0 ? QVariant(l.FeeID) : QVariant(),
                 again ? QStringLiteral("D") : BoolToYN(l.FeeID > 0), l.RemittanceID});
        if (l.FeeID > 0 && !again)
            lines << l;
    }
    return lines;
}

// The adjustments of each matched line: write-offs by their payment type,
// the patient's part (type 0) summed; "do not pay" (-1) books nothing.
void ReadAdjustments(QSqlDatabase &db, QList<TPaidLine> &ALines)
{
    for (TPaidLine &l : ALines) {
        QSqlQuery f = SQLExec(db,
                              QStringLiteral("SELECT F.PARTY_ID, T.INCIDENT_ID, I.CLIENT_ID FROM TRANSACTION_FEE F JOIN "
                                             "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                                             "T.INCIDENT_ID WHERE F.ID = ?"),
                              {l.FeeID});
        if (f.next()) {
            const TServerRow fee(f);
            l.Party = fee.Int(QStringLiteral("PARTY_ID"));
            l.Incident = fee.Int(QStringLiteral("INCIDENT_ID"));
            l.Client = fee.Int(QStringLiteral("CLIENT_ID"));
        }
        QSqlQuery a = SQLExec(db,
                              QStringLiteral("SELECT PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION FROM REMITTANCE_ADJUSTMENT WHERE "
                                             "REMITTANCE_ID = ? ORDER BY LINE_NO, ID"),
                              {l.RemittanceID});
        const TServerRow adjustment(a);
        while (a.next()) {
            const int method = adjustment.Int(QStringLiteral("PAYMENTMETHOD_ID"));
            const Currency amount = adjustment.Money(QStringLiteral("AMOUNT"));
            if (method == 0)
                l.ClientResponsibility += amount;
            else if (method > 0)
                l.WriteOffs.append({method, amount, adjustment.Str(QStringLiteral("DESCRIPTION"))});
        }
    }
}

// What each charge line of a batch still owes, read once and lowered by
// every amount the posting books on it: a part is at most what the line
// still owes (nothing of a negative amount).
class TDueBook
{
public:
    explicit TDueBook(QSqlDatabase &ADb) : FDb(ADb) {}
    Currency Take(int AFeeID, Currency AAmount)
    {
        if (AAmount <= Currency())
            return Currency();
        auto it = FDue.find(AFeeID);
        if (it == FDue.end())
            it = FDue.insert(AFeeID, KalmoraPaymentLedger::FeeLineDue(FDb, AFeeID));
        const Currency part = it.value() <= Currency() ? Currency() : AAmount < it.value() ? AAmount : it.value();
        it.value() -= part;
        return part;
    }

private:
    QSqlDatabase &FDb;
    QHash<int, Currency> FDue;
};

// One payment header per payment group and incident with a line per paid
// charge line; money beyond what a line owes stays unapplied on the header.
void PostPayments(QSqlDatabase &db, TDueBook &ADue, const QList<TPaidLine> &ALines, int ALocation, int AUser)
{
    using namespace KalmoraServerPaymentsArea;
    std::map<std::pair<int, int>, QList<const TPaidLine *>> byPayment;
    for (const TPaidLine &l : ALines)
        if (l.Paid != Currency() && l.MethodID > 0)
            byPayment[{l.GroupID, l.Incident}] << &l;
    for (const auto &[key, lines] : byPayment) {
        THeader h;
        h.ClientID = lines.front()->Client;
        h.IncidentID = key.second;
        h.PartyID = lines.front()->Party;
        h.LocationID = ALocation;
        h.Date = lines.front()->Date;
        h.MethodID = lines.front()->MethodID;
        h.Description = lines.front()->Trace;
        for (const TPaidLine *l : lines)
            h.Amount += l->Paid;
        const int header = AddHeader(db, h, AUser);
        Currency applied;
        QList<int> fees;
        for (const TPaidLine *l : lines) {
            const Currency part = ADue.Take(l->FeeID, l->Paid);
            if (part != Currency())
                AddLine(db, header, l->FeeID, part, AUser);
            applied += part;
            fees << l->FeeID;
            SQLExec(db, QStringLiteral("UPDATE REMITTANCE SET APPLIED_AMOUNT = ?, UNAPPLIED_AMOUNT = ? WHERE ID = ?"),
                    {part.ToString(), (l->Paid - part).ToString(), l->RemittanceID});
        }
        if (h.Amount != applied)
            AddLine(db, header, 0, h.Amount - applied, AUser);
        KalmoraPaymentLedger::RefreshInvoiceBalances(db, fees);
    }
}

// A write-off per line and payment type, then the patient's part moved to
// the next payer of the incident (at most what the line still owes).
void PostAdjustments(QSqlDatabase &db, TDueBook &ADue, const QList<TPaidLine> &ALines, int ALocation, int AUser)
{
    using namespace KalmoraServerPaymentsArea;
    for (const TPaidLine &l : ALines) {
        for (const auto &[method, amount, description] : l.WriteOffs) {
            const Currency part = ADue.Take(l.FeeID, amount);
            if (part == Currency())
                continue;
            THeader h;
            h.ClientID = l.Client;
            h.IncidentID = l.Incident;
            h.PartyID = l.Party;
            h.LocationID = ALocation;
            h.Date = l.Date;
            h.MethodID = method;
            h.Amount = part;
            h.Description = description;
            AddLine(db, AddHeader(db, h, AUser), l.FeeID, part, AUser);
            KalmoraPaymentLedger::RefreshInvoiceBalances(db, {l.FeeID});
        }
        if (l.ClientResponsibility <= Currency())
            continue;
        // A payor outside the incident's billing rules hands over to the client.
        int next = NextPayor(db, l.Incident, l.Party);
        if (next <= 0 && l.Party != l.Client)
            next = l.Client;
        const Currency part = next > 0 ? ADue.Take(l.FeeID, l.ClientResponsibility) : Currency();
        if (part != Currency())
            TransferLine(db, l.FeeID, next, part, l.Date, QStringLiteral("EDI835 patient responsibility"), AUser);
    }
}

// Matches the batch's lines and books what they pay; the lines posted.
QList<TPaidLine> PostBatch(QSqlDatabase &db, int ABatch, int ALocation, int AUser)
{
    QList<TPaidLine> lines = MatchBatch(db, ABatch);
    ReadAdjustments(db, lines);
    TDueBook due(db);
    PostPayments(db, due, lines, ALocation, AUser);
    PostAdjustments(db, due, lines, ALocation, AUser);
    return lines;
}

// "EDI835_RemittanceByClient" (batch, interchange number, apply overpayment
// "Y"/"N", login location): posts the batch's lines in one transaction.
TSOAReply RemittanceByClient(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("PAYMENT_HEADER"), 1);
    const int batch = VarToInt(call.Arg(0));
    const QString interchange = VarToStr(call.Arg(1)).trimmed();
    const bool applyOverpayment = IsYes(call.Arg(2));
    const int location = VarToInt(call.Arg(3));
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            // The file's interchange number finds the batch again for a
            // reprint; a resent call keeps the time of the first.
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO REMITTANCE_BATCH (BATCH_ID, REFERENCE_NO, BATCH_STAMP) VALUES (?, ?, ?)"),
                    {batch, interchange, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
            const QList<TPaidLine> lines = PostBatch(db, batch, location, call.Session.UserID);
            // The patient's part handed to the client takes the client's
            // overpayments when asked.
            if (applyOverpayment) {
                QSet<int> incidents;
                for (const TPaidLine &l : lines)
                    incidents.insert(l.Incident);
                for (int incident : incidents)
                    KalmoraServerPaymentsArea::SpendClientUnapplied(db, incident, {}, false, call.Session.UserID);
            }
        });
    });
    return Value(QVariant());
}

// ---------------------------------------------------------------- the remittance report

// "EDI835_REMITTANCE_BATCH" (ReferenceNo): the batches posted from the file
// with that interchange number, oldest first.
TSOAReply RemittanceBatches(TKalmoraServer &server, TCall &call)
{
    return CatalogueRows(server, call, Lookup, QStringLiteral("EDI835_REMITTANCE_BATCH"),
        QStringLiteral("SELECT BATCH_ID, BATCH_STAMP FROM REMITTANCE_BATCH WHERE REFERENCE_NO = ? AND REFERENCE_NO <> '' "
            "ORDER BY BATCH_STAMP, BATCH_ID"),
        {VarToStr(call.Param(QStringLiteral("ReferenceNo"))).trimmed()});
}

// "EDI835RemittanceReport" (BatchID): every service line of the batch with
// the client and payor it was posted to (the names the file gives when it
// matched none), its amounts and its adjustments' reason codes. KIND 1 is a
// posted line, 0 one that found no charge line.
TSOAReply RemittanceReport(TKalmoraServer &server, TCall &call)
{
    const QString sql = QStringLiteral(
        "SELECT R.REFERENCE_NO, R.INVOICE_NUMBER, COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(R.LAST_NAME, '') || ', ' || "
        "COALESCE(R.FIRST_NAME, ''), ', ')), COALESCE(P.DISPLAY_NAME, E.PAYOR_NAME, G.DESCRIPTION), R.SERVICE_DATE, "
        "R.FEE_CODE, R.AMOUNT, R.APPLIED_AMOUNT, R.CODE, (SELECT GROUP_CONCAT(A.REASON_CODE, ' ') FROM "
        "REMITTANCE_ADJUSTMENT A WHERE A.REMITTANCE_ID = R.ID AND COALESCE(A.REASON_CODE, '') <> ''), R.CLAIM_NUMBER, "
        "R.BILLED_AMOUNT, R.NOTES, CASE WHEN F.ID IS NULL THEN 0 ELSE 1 END, COALESCE(R.PAYMENT_DATE, G.PAYMENT_DATE), "
        "CASE WHEN R.APPLIED = 'D' THEN 'Not posted: posted before from this file' WHEN F.ID IS NULL THEN 'Not posted: "
        "no matching service' ELSE 'Posted' END, F.AMOUNT, CASE WHEN F.ID IS "
        "NULL THEN 0 ELSE R.AMOUNT END, COALESCE(R.APPLIED_AMOUNT, 0), R.WRITE_OFF, R.CLIENT_RESPONSIBILITY, CASE WHEN "
        "F.ID IS NOT NULL AND COALESCE(R.WRITE_OFF, 0) <> 0 THEN 1 ELSE 0 END, CASE WHEN F.ID IS NOT NULL AND "
        "COALESCE(R.CLIENT_RESPONSIBILITY, 0) <> 0 THEN 1 ELSE 0 END FROM REMITTANCE R LEFT JOIN REMITTANCE_GROUP G ON "
        "G.ID = R.GROUP_ID LEFT JOIN EDI835_PAYOR E ON E.ID = G.ERA_ID LEFT JOIN TRANSACTION_FEE F ON F.ID = "
        "R.TRANSACTIONFEE_ID AND R.APPLIED = 'Y' LEFT JOIN CONTACT P ON P.ID = F.PARTY_ID LEFT JOIN SERVICE_TRANSACTION "
        "T ON T.ID = F.TRANSACTION_ID LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = "
        "I.CLIENT_ID WHERE R.BATCH_ID = ? ORDER BY R.LINE_NO, R.ID");
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream =
            server.QueryStream(db, sql, {VarToInt(call.Param(QStringLiteral("BatchID")))},
                               CatalogueFunctionFields(Operation, QStringLiteral("EDI835RemittanceReport")), call.DefinitionsOnly());
    });
    return reply;
}

// "RemittanceReasonCodes" (invoice style): the legend of the claim
// adjustment group codes printed under the report.
TSOAReply ReasonCodes(TKalmoraServer &, TCall &)
{
    return Value(QStringLiteral("CO = Contractual Obligations; OA = Other Adjustments; PI = Payor Initiated Reductions; "
                                "PR = Patient Responsibility"));
}

// ---------------------------------------------------------------- a charge line's history

// The rows of AFunc for the charge line the call names (TransactionFeeID).
TSOAReply FeeRows(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &ASql)
{
    CheckParams(call, {"TransactionFeeID"});
    return CatalogueRows(server, call, Operation, AFunc,
        ASql,
        {VarToInt(call.Param(QStringLiteral("TransactionFeeID")))});
}

// "SUBMISSION" (TransactionFeeID): the claims the charge line went out on,
// that is the electronic claim invoices (837P 4010 and 5010 styles) of its
// payor that bill it, with the line control number the claim file carried.
TSOAReply Submissions(TKalmoraServer &server, TCall &call)
{
    const QString sql = QStringLiteral(
        "SELECT 'V' || V.INVOICE_NO || 'P' || V.PARTY_ID || 'S' || F.TRANSACTION_ID, L.AMOUNT, V.CREATE_STAMP, "
        "(SELECT X.EXTERNAL_CODE FROM PAYOR_XCODE X WHERE X.PAYOR_ID = V.PARTY_ID AND X.INVOICESETTING_ID = 8), (SELECT "
        "MIN(IP.ID_NUMBER) FROM INCIDENT_POLICYCLAIM IP WHERE IP.INCIDENT_ID = V.INCIDENT_ID AND IP.PAYOR_ID = "
        "V.PARTY_ID), CAST(V.INVOICE_NO AS TEXT) FROM TRANSACTION_FEE F JOIN INVOICE_LINE L ON L.TRANSACTIONFEE_ID = F.ID "
        "OR (L.TRANSACTIONFEE_ID IS NULL AND L.TRANSACTION_ID = F.TRANSACTION_ID) JOIN INVOICE V ON V.ID = L.INVOICE_ID "
        "AND V.PARTY_ID = F.PARTY_ID WHERE F.ID = ? AND V.INVOICESTYLE_ID IN (9, 17) AND COALESCE(V.DELETED, 'N') <> "
        "'Y' ORDER BY V.CREATE_STAMP, V.ID");
    return FeeRows(server, call, QStringLiteral("SUBMISSION"), sql);
}

// "REMITTANCE_HISTORY" (TransactionFeeID): the remittance lines matched to
// the charge line, oldest batch first; APPLIED "Y" only for a line posted.
TSOAReply RemittanceHistory(TKalmoraServer &server, TCall &call)
{
    const QString sql = QStringLiteral(
        "SELECT R.REFERENCE_NO, R.CODE, B.BATCH_STAMP, R.EXPLANATORY_CODE, R.AMOUNT, CASE WHEN R.APPLIED = 'Y' THEN 'Y' "
        "ELSE 'N' END, COALESCE(R.PAYMENT_DATE, G.PAYMENT_DATE) FROM REMITTANCE R LEFT JOIN REMITTANCE_GROUP G ON G.ID = "
        "R.GROUP_ID LEFT JOIN REMITTANCE_BATCH B ON B.BATCH_ID = R.BATCH_ID WHERE R.TRANSACTIONFEE_ID = ? ORDER BY "
        "B.BATCH_STAMP, R.BATCH_ID, R.LINE_NO, R.ID");
    return FeeRows(server, call, QStringLiteral("REMITTANCE_HISTORY"), sql);
}

// ---------------------------------------------------------------- schema, registration, demo

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("EDI835_PAYOR"),
                    {{"PAYOR_NAME", "VARCHAR(128)"}, {"STREET", "VARCHAR(128)"}, {"CITY", "VARCHAR(128)"}},
                    "ID INTEGER PRIMARY KEY AUTOINCREMENT");
        EnsureTable(db, QStringLiteral("REMITTANCE_DIRECTORY"),
                    {{"INVOICESETTING_ID", "INTEGER"}, {"LOCATION_ID", "INTEGER"}, {"DIRECTORY", "VARCHAR(256)"}},
                    "ID INTEGER PRIMARY KEY");
        EnsureTable(db, QStringLiteral("REMITTANCE_BATCH"),
                    {{"REFERENCE_NO", "VARCHAR(32)"}, {"BATCH_STAMP", "TIMESTAMP"}}, "BATCH_ID INTEGER PRIMARY KEY");
        SQLExec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS REMITTANCE_DIRECTORY_KEY ON REMITTANCE_DIRECTORY "
                                   "(INVOICESETTING_ID, LOCATION_ID)"));
        // Which charge line each paid line was posted to.
        TKalmoraServer::EnsureColumn(db, QStringLiteral("REMITTANCE"), QStringLiteral("TRANSACTIONFEE_ID"),
                                     QStringLiteral("INTEGER"));
        TKalmoraServer::EnsureColumn(db, QStringLiteral("REMITTANCE"), QStringLiteral("APPLIED"), QStringLiteral("VARCHAR(1)"));
        // The posting reads a batch's lines, the lines already on a charge
        // line and each line's adjustments: without these a large file's
        // posting grows with the square of its lines.
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_BATCH_LINES ON REMITTANCE (BATCH_ID)"));
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_FEE ON REMITTANCE (TRANSACTIONFEE_ID)"));
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_ADJUSTMENT_LINE ON REMITTANCE_ADJUSTMENT (REMITTANCE_ID)"));
        // A paid line finds its charge line by the service it names, and
        // the amount it may take from what was handed on from that line.
        for (const auto &[index, table, column] :
             {std::tuple{"TRANSACTION_FEE_OF_SERVICE", "TRANSACTION_FEE", "TRANSACTION_ID"},
              std::tuple{"BALANCE_TRANSFER_FEE", "BALANCE_TRANSFER", "TRANSACTIONFEE_ID"}})
            if (TKalmoraServer::TableColumns(db, QLatin1String(table)).contains(QLatin1String(column)))
                SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(QLatin1String(index), QLatin1String(table), QLatin1String(column)));
    });
}

void Register(TKalmoraServer &server)
{
    // The remittance screen, its report, and the account views' submission history.
    const TKalmoraAccess remittanceViews =
        ReadRight(KalmoraScreens::With(KalmoraScreens::AccountViews(), {RemittanceModule, 31080}));
    RegisterHandlers(server, {
                                 {Operation, "REMITTANCE_GROUP", EmptySet<GroupSet>,
                                  ReadRight({RemittanceModule, 31080})},
                                 {Operation, "REMITTANCE", EmptySet<LineSet>, remittanceViews},
                                 {Operation, "REMITTANCE_ADJUSTMENT", EmptySet<AdjustmentSet>,
                                  ReadRight({RemittanceModule, 31080})},
                                 {Lookup, "LastRemittanceDirectory", LastDirectory,
                                  ReadRight({RemittanceModule, 31080})},
                                 {Operation, "SetRemittanceDirectory", SetDirectory,
                                  TableWrite(QStringLiteral("REMITTANCE_DIRECTORY"), KalmoraRightBits::Add)},
                                 {Operation, "CreateEDI835Payor", CreateEDI835Payor,
                                  WriteRight({RemittanceModule, EDI835PayorModule}, KalmoraRightBits::AddOrEdit)},
                                 {Lookup, "EraGroup", EraGroup,
                                  ReadRight({RemittanceModule, EDI835PayorModule, EDI835ClaimCodeModule})},
                                 {QStringLiteral("SERVICE_HOUSEKEEPING"), "EDI835_PAYOR", EDI835Payors,
                                  ReadRight({RemittanceModule, EDI835PayorModule, EDI835ClaimCodeModule})},
                                 {Operation, "EDI835_RemittanceByClient", RemittanceByClient,
                                  TableWrite(QStringLiteral("PAYMENT_HEADER"), KalmoraRightBits::Add)},
                                 {Lookup, "EDI835_REMITTANCE_BATCH", RemittanceBatches,
                                  ReadRight({RemittanceModule, 31080})},
                                 {Operation, "EDI835RemittanceReport", RemittanceReport,
                                  ReadRight({RemittanceModule, 31080})},
                                 {Lookup, "RemittanceReasonCodes", ReasonCodes, ReadRight({RemittanceModule, 31080})},
                                 {Operation, "SUBMISSION", Submissions, remittanceViews},
                                 {Operation, "REMITTANCE_HISTORY", RemittanceHistory, remittanceViews},
                             });
    for (const char *table : {"REMITTANCE_GROUP", "REMITTANCE", "REMITTANCE_ADJUSTMENT", "REMITTANCE_DIRECTORY",
                              "REMITTANCE_BATCH"})
        server.SetTableModules(QLatin1String(table), {RemittanceModule});
    server.SetTableModules(QStringLiteral("EDI835_PAYOR"), {EDI835PayorModule});
    server.SetTableModules(QStringLiteral("EDI835_CLAIMCODES"), {EDI835ClaimCodeModule});
}

// "Sutton, Grace" (3000): a 97110 of 2026-12-07 claimed to Summit Ridge
// Health on a 5010 claim invoice and paid by a remittance batch posted as the
// import posts it, $36.00 paid and $9.00 written off: the history a charge
// line shows. Her own client, so no other demo account changes; her service
// and charge line (300000) lie above the other demo services, which tests
// find by the lowest ID, and her dates after the periods other tests read.
void LoadHistoryDemo(QSqlDatabase &db)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 3000")).toInt() > 0 ||
        SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 305")).toInt() == 0)
        return;
    const auto exec = [&db](const char *ASql, const QVariantList &AArgs = {}) { SQLExec(db, QLatin1String(ASql), AArgs); };
    exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, HOME_PHONE, "
         "LOCATION_ID, DELETED) VALUES (3000, 'PT', 'Sutton', 'Grace', 'Sutton, Grace', 'Springfield', 2, '2175553000', 1, "
         "'N')");
    exec("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (3000, '3000', '1969-04-02', 'F', 1)");
    // Discharged after the one visit, so the attendance lists of active
    // clients stay as they were.
    exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DISCHARGE_DATE, PRIMARY_PROVIDERID, DIVISION_ID, "
         "SERVICELOCATION_ID, BILLINGLOCATION_ID) SELECT 3000, 3000, 'Neck pain', '2026-12-01', '2026-12-11', "
         "PRIMARY_PROVIDERID, DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID FROM INCIDENT WHERE ID = 305");
    exec("INSERT OR IGNORE INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, GROUP_NUMBER, ID_NUMBER, "
         "POLICYHOLDER_CONTACTTYPE, POLICYHOLDER_CONTACTID, POLICYHOLDER_RELATIONSHIP) VALUES (3000, 275, 'SRH-3000', "
         "'GRP-880', 'SRH3000', 'PT', 3000, 'F')");
    exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
         "SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (300000, 3000, '2026-12-07', (SELECT MIN(ID) FROM FEE "
         "WHERE CODE = '97110'), 'Therapeutic exercise', 222, 1, 1, 1, '45.00', '45.00')");
    exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (300000, 300000, 275, '45.00', 'Y')");
    exec("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, INVOICESTYLE_ID, "
         "BILLINGLOCATION_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED, CREATE_STAMP) VALUES (3000, 0, "
         "'2026-12-08', 3000, 3000, 275, 17, 1, 1, '45.00', '45.00', 'Y', 'N', '2026-12-08T09:15:00')");
    exec("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES "
         "(last_insert_rowid(), 300000, 300000, '2026-12-07', 'Therapeutic exercise', '45.00')");
    exec("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENTMETHOD_ID, PAYMENT_DATE, CHECK_NO, DESCRIPTION, AMOUNT, ERA_ID) "
         "VALUES (3000, 3000, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CHEQUE'), '2026-12-11', 'EFT3000', "
         "'SUMMIT RIDGE HEALTH', '36.00', (SELECT MIN(ID) FROM EDI835_PAYOR WHERE PAYOR_NAME = 'SUMMIT RIDGE HEALTH'))");
    exec("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, REFERENCE_NO, CODE, AMOUNT, BILLED_AMOUNT, SERVICE_DATE, FEE_CODE, "
         "INVOICE_NUMBER, PAYOR_ID, SERVICETRANSACTION_ID, LAST_NAME, FIRST_NAME, CLAIM_NUMBER, WRITE_OFF, LINE_NO) VALUES "
         "(3000, 3000, 3000, 'V3000P275S300000', '1', '36.00', '45.00', '2026-12-07', '97110', 3000, 275, 300000, 'SUTTON', "
         "'GRACE', 'SRH3000', '9.00', 1)");
    exec("INSERT INTO REMITTANCE_ADJUSTMENT (ID, REMITTANCE_ID, PAYMENTMETHOD_ID, DESCRIPTION, AMOUNT, REASON_CODE, LINE_NO) "
         "VALUES (3000, 3000, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'WO'), 'CO 45', '9.00', '45', 1)");
    exec("INSERT OR IGNORE INTO REMITTANCE_BATCH (BATCH_ID, REFERENCE_NO, BATCH_STAMP) VALUES (3000, '000003000', "
         "'2026-12-11T08:05:00')");
    PostBatch(db, 3000, 1, 0);
}

// The payment types the import books with (setting 8), the claim codes a
// practice usually keeps, and the demo insurer's ERA payor.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_SETTING (ID) VALUES (8)"));
            const QString method = QStringLiteral("(SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = '%1')");
            SQLExec(db, QStringLiteral("UPDATE INVOICE_SETTING SET PAYMENTMETHOD_ID = %1, PAYMENTMETHOD_ID2 = %2, "
                                       "PAYMENT_DESCRIPTION2 = 'EDI835 contractual adjustment', PAYMENTMETHOD_ID3 = %1, "
                                       "PAYMENTMETHOD_ID4 = %1 WHERE ID = 8 AND PAYMENTMETHOD_ID IS NULL")
                            .arg(method.arg(QStringLiteral("CHEQUE")), method.arg(QStringLiteral("WO"))));
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM EDI835_CLAIMCODES")).toInt() == 0)
                SQLExec(db, QStringLiteral("INSERT INTO EDI835_CLAIMCODES (CLAIM_CODE, REASON_CODE, PAYMENTMETHOD_ID) VALUES "
                                           "('CO', '45', 0), ('CO', '253', 0), ('OA', '23', -1), ('PI', '', 0)"));
            // Summit Ridge Health (275) is the claims demo's 5010 payor.
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM EDI835_PAYOR")).toInt() == 0) {
                SQLExec(db, QStringLiteral("INSERT INTO EDI835_PAYOR (PAYOR_NAME, STREET, CITY) VALUES ('SUMMIT RIDGE "
                                           "HEALTH', '800 HARBOR DRIVE', 'SPRINGFIELD IL 62702')"));
                SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO PAYOR_ERAGROUP (ID, ERA_ID) VALUES (275, "
                                           "last_insert_rowid())"));
            }
            LoadHistoryDemo(db);
        });
    });
}

} // namespace KalmoraServerRemittanceArea

namespace {
const TKalmoraServerAreaRegistrar RemittanceArea({"Remittance", KalmoraServerRemittanceArea::CreateSchema,
                                                  KalmoraServerRemittanceArea::Register,
                                                  KalmoraServerRemittanceArea::LoadDemo, true});
} // namespace
