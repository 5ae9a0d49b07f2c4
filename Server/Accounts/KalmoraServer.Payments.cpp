// Payments on the development server: the ledger's tables, the sums the
// other areas read from them, and the requests that post, apply, transfer,
// reverse and check payments.
#include "Core/KalmoraServerArguments.h"
#include "Accounts/KalmoraServer.Payments.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "DateUtils.h"
#include "SOADataStream.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QSqlQuery>

#include <functional>
#include <map>
#include <tuple>
#include <utility>

namespace KalmoraPaymentLedger {

namespace KalmoraServerPaymentsLocal {
Currency SumAmounts(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
{
    Currency sum;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    while (q.next())
        sum += VarToCurrency(q.value(0).toString());
    return sum;
}

// A figure of the ledger's SQL summed over the rows of a query, exactly.
Currency SumOf(QSqlDatabase &db, const QString &AAmount, const QString &AFrom, const QVariantList &ABinds)
{
    return VarToCurrency(
        SQLScalar(db, QStringLiteral("SELECT %1 FROM %2").arg(ExactSumSql(AAmount), AFrom), ABinds).toString());
}
} // namespace KalmoraServerPaymentsLocal

using KalmoraServerPaymentsLocal::SumAmounts;
using KalmoraServerPaymentsLocal::SumOf;

QString LiveLineCondition()
{
    return QStringLiteral("COALESCE(P.DELETED, 'N') <> 'Y' AND ") + LiveHeaderCondition(QStringLiteral("H"));
}

QString ReadOnlyHeaderCondition(const QString &AHeader)
{
    return QStringLiteral("(%1.REVERSAL_OF IS NOT NULL OR COALESCE(%1.VOIDED, 'N') = 'Y' OR EXISTS (SELECT 1 FROM "
                          "PAYMENT_HEADER RV WHERE RV.REVERSAL_OF = %1.ID AND COALESCE(RV.VOIDED, 'N') <> 'Y'))")
        .arg(AHeader);
}

void CheckHeaderChangeable(QSqlDatabase &db, int APaymentHeaderID)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER H WHERE H.ID = ? AND %1")
                          .arg(ReadOnlyHeaderCondition()),
                  {APaymentHeaderID})
            .toInt()
        > 0)
        throw Exception(QStringLiteral("Payment %1 is reversed or voided and cannot change.").arg(APaymentHeaderID));
}

void CheckLinesChangeable(QSqlDatabase &db, const QList<int> &APaymentLines)
{
    if (APaymentLines.isEmpty())
        return;
    const int header = SQLScalar(db,
                                 QStringLiteral("SELECT MIN(H.ID) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                "P.PAYMENTHEADER_ID WHERE P.ID IN (%1) AND %2")
                                     .arg(KalmoraServerAreaHelpers::IDsIn(), ReadOnlyHeaderCondition()),
                                 {KalmoraServerAreaHelpers::IDArray(APaymentLines)})
                           .toInt();
    if (header > 0)
        CheckHeaderChangeable(db, header);
}

Currency FeeLinePaid(QSqlDatabase &db, int ATransactionFeeID)
{
    const TLineFigures f = LineFigures(db, ATransactionFeeID);
    return f.Paid + f.WrittenOff;
}

Currency FeeLinePaidBy(QSqlDatabase &db, int ATransactionFeeID, const QDate &ADay)
{
    const TLineFigures f = LineFigures(db, ATransactionFeeID, ADay);
    return f.Paid + f.WrittenOff;
}

Currency FeeLineWrittenOff(QSqlDatabase &db, int ATransactionFeeID)
{
    return LineFigures(db, ATransactionFeeID).WrittenOff;
}

Currency FeeLineTransferred(QSqlDatabase &db, int ATransactionFeeID)
{
    return LineFigures(db, ATransactionFeeID).Transferred;
}

Currency FeeLineTransferredBy(QSqlDatabase &db, int ATransactionFeeID, const QDate &ADay)
{
    return LineFigures(db, ATransactionFeeID, ADay).Transferred;
}

Currency FeeLineDue(QSqlDatabase &db, int ATransactionFeeID)
{
    return LineFigures(db, ATransactionFeeID).Due;
}

Currency HeaderUnapplied(QSqlDatabase &db, int APaymentHeaderID)
{
    return SumAmounts(db,
                      QStringLiteral("SELECT P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                     "WHERE H.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND %1")
                          .arg(LiveLineCondition()),
                      {APaymentHeaderID});
}

Currency HeaderHeld(QSqlDatabase &db, int APaymentHeaderID)
{
    return SumAmounts(db,
                      QStringLiteral("SELECT P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                     "WHERE H.ID = ? AND %1")
                          .arg(LiveLineCondition()),
                      {APaymentHeaderID});
}

int HeaderUnappliedLine(QSqlDatabase &db, int APaymentHeaderID)
{
    return SQLScalar(db,
                     QStringLiteral("SELECT MIN(P.ID) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                    "WHERE H.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND %1")
                         .arg(LiveLineCondition()),
                     {APaymentHeaderID})
        .toInt();
}

Currency IncidentPaid(QSqlDatabase &db, int AIncidentID)
{
    return SumOf(db, QStringLiteral("PAID"), QStringLiteral("(%1) X WHERE X.INCIDENT_ID = ?").arg(LedgerLinesSql()),
                 {AIncidentID});
}

Currency IncidentAdjustments(QSqlDatabase &db, int AIncidentID)
{
    return SumOf(db, QStringLiteral("WRITTEN_OFF"),
                 QStringLiteral("(%1) X WHERE X.INCIDENT_ID = ?").arg(LedgerLinesSql()), {AIncidentID});
}

Currency Unapplied(QSqlDatabase &db, const QString &AColumn, int AID)
{
    static const QStringList columns{QStringLiteral("CLIENT_ID"), QStringLiteral("INCIDENT_ID"), QStringLiteral("PARTY_ID")};
    if (!columns.contains(AColumn))
        throw Exception(QStringLiteral("Unknown payment column <%1>.").arg(AColumn));
    return SumAmounts(db,
                      QStringLiteral("SELECT P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                     "WHERE H.%1 = ? AND P.TRANSACTIONFEE_ID IS NULL AND %2")
                          .arg(AColumn, LiveLineCondition()),
                      {AID});
}

QString IncidentUnappliedCondition(const QString &AIncident)
{
    return QStringLiteral("(H.INCIDENT_ID = %1 OR (COALESCE(H.INCIDENT_ID, 0) <= 0 AND H.CLIENT_ID = (SELECT CLIENT_ID "
                          "FROM INCIDENT WHERE ID = %1)))")
        .arg(AIncident);
}

QString UnappliedSql(const QString &AHeaderCondition)
{
    return QStringLiteral("(SELECT %1 FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                          "P.TRANSACTIONFEE_ID IS NULL AND COALESCE(H.WRITE_OFF, 'N') <> 'Y' AND %2 AND %3)")
        .arg(ExactSumSql(QStringLiteral("P.AMOUNT")), LiveLineCondition(), AHeaderCondition);
}

QString IncidentOwedSql(const QString &AIncident, bool AClientOnly)
{
    QString unapplied = IncidentUnappliedCondition(AIncident);
    if (AClientOnly)
        unapplied += QStringLiteral(" AND COALESCE(H.PARTY_ID, H.CLIENT_ID) = H.CLIENT_ID");
    return QStringLiteral("((SELECT %1 FROM (%2) X WHERE X.INCIDENT_ID = %3%4) - %5)")
        .arg(ExactSumSql(QStringLiteral("X.DUE")), LedgerLinesSql(), AIncident,
             AClientOnly ? QStringLiteral(" AND X.CLIENT_SIDE = 1") : QString(), UnappliedSql(unapplied));
}

Currency IncidentOwed(QSqlDatabase &db, int AIncidentID)
{
    return VarToCurrency(SQLScalar(db, QStringLiteral("SELECT ") + IncidentOwedSql(QStringLiteral("?"), false),
                                   {AIncidentID, AIncidentID, AIncidentID})
                             .toString());
}

QString IncidentReceivedSql(const QString &AIncident, const QString &APartyTest)
{
    return QStringLiteral("SELECT %1 FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE H.INCIDENT_ID "
                          "= %2 AND H.PARTY_ID %3 AND COALESCE(H.WRITE_OFF, 'N') <> 'Y' AND %4")
        .arg(ExactSumSql(QStringLiteral("P.AMOUNT")), AIncident, APartyTest, LiveLineCondition());
}

void RefreshInvoiceBalances(QSqlDatabase &db, const QList<int> &ATransactionFeeIDs)
{
    if (ATransactionFeeIDs.isEmpty())
        return;
    const QVariantList binds{KalmoraServerAreaHelpers::IDArray(ATransactionFeeIDs)};
    QList<int> invoices;
    invoices << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT DISTINCT L.INVOICE_ID FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                         "L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID IN (%1) AND COALESCE(V.DELETED, 'N') <> 'Y'")
                              .arg(KalmoraServerAreaHelpers::IDsIn()),
                          binds);
    for (int invoice : invoices) {
        Currency balance =
            VarToCurrency(SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM INVOICE WHERE ID = ?"), {invoice}).toString());
        QList<int> fees;
        fees << KalmoraServerRows::SQLIntColumn(db,
                                  QStringLiteral("SELECT DISTINCT TRANSACTIONFEE_ID FROM INVOICE_LINE WHERE INVOICE_ID = ? "
                                                 "AND TRANSACTIONFEE_ID IS NOT NULL"),
                                  {invoice});
        for (int fee : fees)
            balance -= FeeLinePaid(db, fee) + FeeLineTransferred(db, fee);
        SQLExec(db, QStringLiteral("UPDATE INVOICE SET BALANCE = ? WHERE ID = ?"), {balance.ToString(), invoice});
    }
}

} // namespace KalmoraPaymentLedger

namespace KalmoraServerPaymentsArea {

using namespace KalmoraServerAreaHelpers;
using namespace KalmoraPaymentLedger;
using TCall = TKalmoraServer::TCall;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int PaymentModule = KalmoraActionRights::Payments;
constexpr int ClientAccountModule = KalmoraScreens::ClientInvoices;
constexpr int PayorAccountModule = KalmoraScreens::PayorInvoices;
// The account screens' actions that move money.
constexpr int ReversePaymentAction = KalmoraActionRights::ReversePayments;
constexpr int ApplyOverpaymentAction = KalmoraActionRights::ApplyOverpayments;
constexpr int TransferBalanceAction = KalmoraActionRights::TransferBalance;
constexpr int ResubmitAction = KalmoraActionRights::TagForResubmission;
constexpr int PaymentMethodAction = KalmoraActionRights::EditPayments;

// ---------------------------------------------------------------- writing the ledger

QString Stamp() { return QDateTime::currentDateTime().toString(Qt::ISODate); }

// A date as it travels (a date, a date-time, a day number or ISO text) in
// the form the ledger stores; today when there is none.
QString LedgerDate(const QVariant &AValue)
{
    QDate d;
    if (AValue.metaType().id() == QMetaType::QDate)
        d = AValue.toDate();
    else if (AValue.metaType().id() == QMetaType::QDateTime)
        d = AValue.toDateTime().date();
    else if (AValue.metaType().id() == QMetaType::QString)
        d = QDate::fromString(AValue.toString().left(10), Qt::ISODate);
    else if (AValue.isValid() && !AValue.isNull())
        d = DayNumberToDate(AValue.toDouble());
    return (d.isValid() ? d : QDate::currentDate()).toString(Qt::ISODate);
}

// A write-off is a payment whose method is an adjustment method.
bool IsWriteOffMethod(QSqlDatabase &db, int AMethodID)
{
    return SQLScalar(db, QStringLiteral("SELECT STYLE FROM PAYMENTMETHOD WHERE ID = ?"), {AMethodID}).toString()
           == QLatin1String("A");
}

// The method a reversal of the payment AHeader is recorded under: the one
// the refund names, or the payment's own. A write-off taken back stays a
// write-off, whatever method the refund names.
int ReversalMethod(QSqlDatabase &db, int AHeader, int AMethodID)
{
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PAYMENTMETHOD_ID, WRITE_OFF FROM PAYMENT_HEADER WHERE ID = ?"), {AHeader});
    if (!q.next())
        return AMethodID;
    const TServerRow row(q);
    const bool writeOff = row.Flag(QStringLiteral("WRITE_OFF"));
    return AMethodID > 0 && IsWriteOffMethod(db, AMethodID) == writeOff ? AMethodID : row.Int(QStringLiteral("PAYMENTMETHOD_ID"));
}

// A method whose payments go through the card program.
bool IsCardMethod(QSqlDatabase &db, int AMethodID)
{
    return SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENTMETHOD WHERE ID = ? AND TRIM(COALESCE(XC, '')) <> ''"),
                     {AMethodID})
               .toInt()
           > 0;
}

int AddHeader(QSqlDatabase &db, const THeader &h, int AUserID)
{
    SQLExec(db,
            QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                           "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, ACCOUNT, ACCOUNT_NAME, EXPIRATION, RECEIPT_ID, "
                           "XC_ACCOUNT, XC_RESULT, WRITE_OFF, REVERSAL_OF, VOIDED, COMMITTED, PENDING_APPLY, "
                           "CREATED_BY, CREATED_AT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', ?, ?, "
                           "?, ?)"),
            {h.ClientID, h.IncidentID, h.PartyID, h.LocationID, h.Date, h.MethodID, h.Amount.ToString(), h.Description,
             h.Account, h.AccountName, h.Expiration, h.ReceiptID, h.XCAccount, h.XCResult,
             BoolToYN(IsWriteOffMethod(db, h.MethodID)), h.ReversalOf,
             BoolToYN(h.Committed), h.PendingApply, AUserID, Stamp()});
    return SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
}

// AFeeID 0: unapplied money of the header.
int AddLine(QSqlDatabase &db, int AHeaderID, int AFeeID, Currency AAmount, int AUserID, const QVariant &ASourceID)
{
    SQLExec(db,
            QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, SOURCE_ID, "
                           "DELETED, CREATED_BY, CREATED_AT) VALUES (?, ?, ?, ?, ?, 'N', ?, ?)"),
            {AHeaderID, AFeeID > 0 ? QVariant(AFeeID) : QVariant(), AAmount.ToString(),
             QDate::currentDate().toString(Qt::ISODate), ASourceID, AUserID, Stamp()});
    return SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
}

bool FeeLineExists(QSqlDatabase &db, int AFeeID)
{
    return SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE ID = ?"), {AFeeID}).toInt() > 0;
}

struct TUnappliedLine
{
    int ID = 0, HeaderID = 0, PartyID = 0;
    Currency Amount;
};

// A live unapplied line, ID 0 when the line is none or its payment is
// reversed or voided (no money of it may move).
TUnappliedLine ReadUnappliedLine(QSqlDatabase &db, int ALineID)
{
    TUnappliedLine line;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT P.ID, H.ID AS HEADER_ID, H.PARTY_ID, P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON "
                                         "H.ID = P.PAYMENTHEADER_ID WHERE P.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND %1 AND NOT %2")
                              .arg(LiveLineCondition(), ReadOnlyHeaderCondition()),
                          {ALineID});
    if (q.next()) {
        const TServerRow row(q);
        line = {row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("HEADER_ID")), row.Int(QStringLiteral("PARTY_ID")),
                VarToCurrency(row.Str(QStringLiteral("AMOUNT")))};
    }
    return line;
}

// Moves AAmount of an unapplied line onto a charge line; the unapplied line
// keeps the rest and is marked deleted once used up. Answers what is left.
Currency MoveUnapplied(QSqlDatabase &db, const TUnappliedLine &ALine, int AFeeID, Currency AAmount, int AUserID)
{
    AddLine(db, ALine.HeaderID, AFeeID, AAmount, AUserID, ALine.ID);
    const Currency rest = ALine.Amount - AAmount;
    SQLExec(db, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ?, DELETED = ? WHERE ID = ?"),
            {rest.ToString(), BoolToYN(rest == Currency()), ALine.ID});
    RefreshInvoiceBalances(db, {AFeeID});
    return rest;
}

// Spends unapplied lines on charge lines in the order given, each charge line
// taking at most what it still owes.
void SpendUnapplied(QSqlDatabase &db, QList<TUnappliedLine> ALines, const QList<int> &AFeeIDs, int AUserID)
{
    qsizetype current = 0;
    for (int fee : AFeeIDs) {
        Currency due = FeeLineDue(db, fee);
        while (due > Currency() && current < ALines.size()) {
            TUnappliedLine &line = ALines[current];
            if (line.Amount <= Currency()) {
                ++current;
                continue;
            }
            const Currency x = due < line.Amount ? due : line.Amount;
            line.Amount = MoveUnapplied(db, line, fee, x, AUserID);
            due -= x;
        }
    }
}

// The payer's charge lines of an incident that still owe, oldest service first.
QList<int> OpenFeeLines(QSqlDatabase &db, int AIncidentID, int APartyID)
{
    QList<int> ids;
    ids << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                         "F.TRANSACTION_ID WHERE T.INCIDENT_ID = ? AND F.PARTY_ID = ? ORDER BY "
                                         "T.SERVICE_DATE, F.ID"),
                          {AIncidentID, APartyID});
    QList<int> open;
    for (int id : ids)
        if (FeeLineDue(db, id) > Currency())
            open << id;
    return open;
}

// Named charge lines in the order of their services.
QList<int> FeeLinesByService(QSqlDatabase &db, const QList<int> &AFeeIDs)
{
    if (AFeeIDs.isEmpty())
        return {};
    const QVariantList binds{IDArray(AFeeIDs)};
    QList<int> ids;
    ids << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F LEFT JOIN SERVICE_TRANSACTION T ON T.ID = "
                                         "F.TRANSACTION_ID WHERE F.ID IN (%1) ORDER BY T.SERVICE_DATE, F.ID")
                              .arg(IDsIn()),
                          binds);
    return ids;
}

QString ContactType(QSqlDatabase &db, int AContactID)
{
    return SQLScalar(db, QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {AContactID}).toString();
}

// A payer's money may pay its own charge lines; a client's money any line
// charged to a client.
bool MayPay(QSqlDatabase &db, int APartyID, int AFeeID)
{
    const int owner = SQLScalar(db, QStringLiteral("SELECT PARTY_ID FROM TRANSACTION_FEE WHERE ID = ?"), {AFeeID}).toInt();
    return owner == APartyID
           || (ContactType(db, APartyID) == QLatin1String("PT") && ContactType(db, owner) == QLatin1String("PT"));
}

int IncidentClient(QSqlDatabase &db, int AIncidentID)
{
    return SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {AIncidentID}).toInt();
}

// The payer after AOwner on an incident: its paying parties in the billing
// rules' order and then the client, who owes what no payor pays. 0 when
// AOwner is the last of them or none of them.
int NextPayor(QSqlDatabase &db, int AIncidentID, int AOwner)
{
    QList<int> order;
    order << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT R.PARTY_ID FROM INCIDENT_BILLINGRULE R JOIN INCIDENT I ON I.ID = "
                                         "R.INCIDENT_ID WHERE R.INCIDENT_ID = ? AND R.PARTY_ID <> I.CLIENT_ID AND "
                                         "COALESCE(R.DELETED, 'N') <> 'Y' GROUP BY R.PARTY_ID ORDER BY "
                                         "MIN(COALESCE(R.ORDINAL, R.ID)), MIN(R.ID)"),
                          {AIncidentID});
    order << IncidentClient(db, AIncidentID);
    const qsizetype at = order.indexOf(AOwner);
    return at >= 0 && at + 1 < order.size() ? order.at(at + 1) : 0;
}

// Moves AAmount of a charge line's balance onto a new charge line of
// AParty (SOURCE_ID = the line). Answers the new line.
int TransferLine(QSqlDatabase &db, int AFeeID, int AParty, Currency AAmount, const QString &ADate, const QString &AComment,
                 int AUserID)
{
    SQLExec(db,
            QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED, SOURCE_ID) SELECT "
                           "TRANSACTION_ID, ?, ?, 'Y', ID FROM TRANSACTION_FEE WHERE ID = ?"),
            {AParty, AAmount.ToString(), AFeeID});
    const int line = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    SQLExec(db,
            QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, PARTY_ID, AMOUNT, "
                           "TRANSFER_DATE, COMMENTS, DELETED, CREATED_BY, CREATED_AT) VALUES (?, ?, ?, ?, ?, ?, 'N', ?, ?)"),
            {AFeeID, line, AParty, AAmount.ToString(), ADate, AComment, AUserID, Stamp()});
    RefreshInvoiceBalances(db, {AFeeID});
    return line;
}

// An amount as it travels in a JSON number, read exactly: the shortest text
// of the double is the decimal that was written.
Currency JsonAmount(const QJsonValue &AValue)
{
    if (AValue.isString())
        return Currency::Parse(AValue.toString());
    return Currency::Parse(QString::number(AValue.toDouble(), 'g', QLocale::FloatingPointShortest));
}

// What a charge line still owes with its share of the service's tax: the
// most a payment or write-off may take from it.
Currency LineOwedWithTax(QSqlDatabase &db, int AFeeID)
{
    const QVariant tax = SQLScalar(db, QStringLiteral("SELECT %1 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON "
                                                      "T.ID = F.TRANSACTION_ID WHERE F.ID = ?")
                                           .arg(LineTaxSql(QStringLiteral("F"), QStringLiteral("T"))),
                                   {AFeeID});
    return FeeLineDue(db, AFeeID) + VarToCurrency(tax);
}

// The lines of a payment or write-off each take no more than their line
// owes (on the side of what it owes: a refund may take back from a paid line).
void CheckPaymentLines(QSqlDatabase &db, const QList<std::pair<int, Currency>> &ALines)
{
    std::map<int, Currency> perLine;
    for (const auto &[fee, amount] : ALines)
        perLine[fee] += amount;
    for (const auto &[fee, amount] : perLine) {
        if (amount.IsZero())
            continue;
        const Currency owed = LineOwedWithTax(db, fee);
        if (owed >= Currency() ? amount > owed : amount < owed)
            throw Exception(QStringLiteral("The amount applied to service line <%1> (%2) exceeds what it owes (%3).")
                                .arg(QString::number(fee), amount.ToString(), owed.ToString()));
    }
}

// ---------------------------------------------------------------- handlers

// "ApplyPayments" (record): one payment or write-off with its lines; money
// beyond the lines stays unapplied on the header. Answers the header ID.
TSOAReply ApplyPayments(TKalmoraServer &server, TCall &call)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(VarToStr(call.Arg(0)).toUtf8(), &error);
    if (!doc.isObject())
        throw Exception(QStringLiteral("The payment record is not readable: %1.").arg(error.errorString()));
    const QJsonObject r = doc.object();
    THeader h;
    h.ClientID = r.value(QLatin1String("clientid")).toInt(-1);
    h.IncidentID = r.value(QLatin1String("incidentid")).toInt(-1);
    const int party = r.value(QLatin1String("partyid")).toInt(-1);
    h.PartyID = party;
    h.LocationID = r.value(QLatin1String("locationid")).toInt(-1);
    h.Date = LedgerDate(r.contains(QLatin1String("date")) ? QVariant(r.value(QLatin1String("date")).toDouble()) : QVariant());
    h.MethodID = r.value(QLatin1String("type")).toInt(0);
    h.Amount = JsonAmount(r.value(QLatin1String("amount")));
    h.Description = r.value(QLatin1String("description")).toString();
    h.Account = r.value(QLatin1String("account")).toString();
    h.AccountName = r.value(QLatin1String("account_name")).toString();
    h.Expiration = r.value(QLatin1String("expiration")).toString();
    h.ReceiptID = r.value(QLatin1String("receiptid")).toString();
    h.XCAccount = r.value(QLatin1String("xc_account")).toString();
    h.XCResult = r.value(QLatin1String("xc_result")).toString();
    if (party <= 0)
        throw Exception(QStringLiteral("The payment names no payer."));
    QList<std::pair<int, Currency>> lines;
    Currency applied;
    for (const QJsonValue &v : r.value(QLatin1String("payments")).toArray()) {
        const QJsonObject o = v.toObject();
        lines.append({o.value(QLatin1String("transactionfee_id")).toInt(0), JsonAmount(o.value(QLatin1String("applied")))});
        applied += lines.last().second;
    }
    int header = 0;
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENTMETHOD WHERE ID = ?"), {h.MethodID}).toInt() == 0)
            throw Exception(QStringLiteral("Unknown payment method <%1>.").arg(h.MethodID));
        for (const auto &[fee, amount] : lines)
            if (!FeeLineExists(db, fee))
                throw Exception(QStringLiteral("Unknown service line <%1>.").arg(fee));
        CheckPaymentLines(db, lines);
        // A write-off only ever reduces services: it is as large as its lines.
        const bool writeOff = IsWriteOffMethod(db, h.MethodID);
        if (writeOff || h.Amount == Currency())
            h.Amount = applied;
        const Currency rest = h.Amount - applied;
        if ((h.Amount >= Currency() && rest < Currency()) || (h.Amount < Currency() && rest > Currency()))
            throw Exception(QStringLiteral("The applied amounts (%1) exceed the payment amount (%2).")
                                .arg(applied.ToString(), h.Amount.ToString()));
        InTransaction(db, [&] {
            header = AddHeader(db, h, call.Session.UserID);
            QList<int> fees;
            for (const auto &[fee, amount] : lines) {
                AddLine(db, header, fee, amount, call.Session.UserID);
                fees << fee;
            }
            if (rest != Currency())
                AddLine(db, header, 0, rest, call.Session.UserID);
            RefreshInvoiceBalances(db, fees);
        });
    });
    return Value(header);
}

// "TransferBalance" (charge lines, target party (-1 the client, -2 the
// next payor), date, comment, "Y"): what each line still owes becomes a new
// charge line of the target. Answers the new lines' IDs, comma separated (empty: none).
TSOAReply TransferBalance(TKalmoraServer &server, TCall &call)
{
    const QList<int> fees = IDList(call.Arg(0));
    const int target = VarToInt(call.Arg(1));
    const QString date = LedgerDate(call.Arg(2));
    const QString comment = VarToStr(call.Arg(3));
    QStringList created;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        for (int fee : fees) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT F.TRANSACTION_ID, F.PARTY_ID, F.INVOICESTYLE_ID, "
                                                 "T.INCIDENT_ID FROM TRANSACTION_FEE F LEFT JOIN SERVICE_TRANSACTION "
                                                 "T ON T.ID = F.TRANSACTION_ID WHERE F.ID = ?"),
                                  {fee});
            if (!q.next())
                continue;
            const TServerRow row(q);
            const int owner = row.Int(QStringLiteral("PARTY_ID"));
            const int incident = row.Int(QStringLiteral("INCIDENT_ID"));
            q.finish();
            const int party = target == -1   ? IncidentClient(db, incident)
                              : target == -2 ? NextPayor(db, incident, owner)
                                             : target;
            // A line never moves to its own payer.
            if (party <= 0 || party == owner)
                continue;
            const Currency due = FeeLineDue(db, fee);
            if (due <= Currency())
                continue;
            created << QString::number(TransferLine(db, fee, party, due, date, comment, call.Session.UserID));
        }
    });
    return Value(created.join(QLatin1Char(',')));
}

// "UpdateLastApplyOverpayment" ("Y"/"N"): the user's last choice of
// applying overpayments after an entry.
TSOAReply UpdateLastApplyOverpayment(TKalmoraServer &server, TCall &call)
{
    const QString flag = BoolToYN(IsYes(call.Arg(0)));
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {call.Session.UserID});
        SQLExec(db, QStringLiteral("UPDATE USER_SETTINGS SET STATUS_APPLYOVERPAYMENT = ? WHERE USERID = ?"),
                {flag, call.Session.UserID});
    });
    return Value(QVariant());
}

// "ApplyServiceOverpayment" (unapplied line, charge line, amount): applies
// part of an unapplied payment. Answers the unapplied line still holding the
// rest, 0 when it is used up or the amount was refused (more than is left or
// than the service owes, or a line its payer may not pay).
TSOAReply ApplyServiceOverpayment(TKalmoraServer &server, TCall &call)
{
    const int lineID = VarToInt(call.Arg(0));
    const int fee = VarToInt(call.Arg(1));
    const Currency amount = VarToCurrency(call.Arg(2));
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        const TUnappliedLine line = ReadUnappliedLine(db, lineID);
        if (line.ID == 0 || amount <= Currency() || amount > line.Amount || !FeeLineExists(db, fee)
            || amount > LineOwedWithTax(db, fee) || !MayPay(db, line.PartyID, fee))
            return;
        InTransaction(db, [&] {
            if (MoveUnapplied(db, line, fee, amount, call.Session.UserID) != Currency())
                answer = line.ID;
        });
    });
    return Value(answer);
}

// "PAYMENT_HEADER" (PaymentHeaderID): the payment's method and description.
TSOAReply PaymentHeader(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PaymentHeaderID")});
    return CatalogueRows(server, call, Operation, QStringLiteral("PAYMENT_HEADER"),
        QStringLiteral("SELECT H.PAYMENTMETHOD_ID, H.DESCRIPTION, CASE WHEN %1 THEN 'Y' ELSE 'N' END FROM "
                       "PAYMENT_HEADER H WHERE H.ID = ?")
            .arg(ReadOnlyHeaderCondition()),
        {VarToInt(ParamOrArg(call, QStringLiteral("PaymentHeaderID"), 0))});
}

// "PAYMENT" (PaymentID, a payment line): its payment's client, incident,
// payer, the client's (or payer's) name, the amount still unapplied on the
// line (0 for a line applied to a service), the header, method and description.
TSOAReply Payment(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PaymentID")});
    return CatalogueRows(server, call, Operation, QStringLiteral("PAYMENT"),
        QStringLiteral("SELECT COALESCE(I.CLIENT_ID, NULLIF(H.CLIENT_ID, -1)), H.INCIDENT_ID, H.PARTY_ID, "
            "COALESCE(NULLIF(C.DISPLAY_NAME, ''), TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
            "COALESCE(C.FIRST_NAME, ''), ', ')), CASE WHEN P.TRANSACTIONFEE_ID IS NULL AND %1 THEN "
            "P.AMOUNT ELSE '0' END, H.ID, H.PAYMENTMETHOD_ID, H.DESCRIPTION, CASE WHEN %2 THEN 'Y' ELSE 'N' END "
            "FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID LEFT JOIN INCIDENT I ON I.ID = "
            "H.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = COALESCE(I.CLIENT_ID, NULLIF(H.CLIENT_ID, -1), H.PARTY_ID) "
            "WHERE P.ID = ? AND COALESCE(H.COMMITTED, 'Y') <> 'N'")
            .arg(LiveLineCondition(), ReadOnlyHeaderCondition()),
        {VarToInt(ParamOrArg(call, QStringLiteral("PaymentID"), 0))});
}

// "ChangePaymentMethod" (header, method, description): a payment keeps its
// kind, so a payment method is never swapped for a write-off one or back.
// The right holds at the office the payment was recorded at, not only at the
// caller's.
TSOAReply ChangePaymentMethod(TKalmoraServer &server, TCall &call)
{
    const int header = VarToInt(call.Arg(0));
    const int method = VarToInt(call.Arg(1));
    const int office =
        server.Scalar(QStringLiteral("SELECT COALESCE(LOCATION_ID, 0) FROM PAYMENT_HEADER WHERE ID = ?"), {header})
            .toInt();
    if (office > 0) {
        std::vector<TKalmoraRight> rights =
            server.TableRights(QStringLiteral("PAYMENT_HEADER"), KalmoraRightBits::Edit);
        rights.push_back({PaymentMethodAction, KalmoraRightBits::Access});
        if (!server.HoldsRight(call.Session, rights, office))
            throw Exception(QStringLiteral("You have no right to change payments recorded at this location."));
    }
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT WRITE_OFF FROM PAYMENT_HEADER WHERE ID = ?"), {header});
        if (!q.next())
            return;
        const bool writeOff = TServerRow(q).Flag(QStringLiteral("WRITE_OFF"));
        q.finish();
        // A reversed payment and its reversal keep the method they share.
        CheckHeaderChangeable(db, header);
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENTMETHOD WHERE ID = ?"), {method}).toInt() == 0
            || IsWriteOffMethod(db, method) != writeOff)
            return;
        SQLExec(db, QStringLiteral("UPDATE PAYMENT_HEADER SET PAYMENTMETHOD_ID = ?, DESCRIPTION = ? WHERE ID = ?"),
                {method, VarToStr(call.Arg(2)), header});
        changed = 1;
    });
    return Value(changed);
}

// "ReversePayment" / "ReversePayments" (payment lines, date, method,
// description, receipt, card result, location): each payment's lines are
// handed back by a reversal header of its own: an applied line by a negative
// line on the same service, unapplied money by using it up. Lines already
// reversed, or of a reversal, are left alone; a call whose lines are all such
// is refused, so a reversal run again says why it did nothing. Answers the
// first reversal header.
TSOAReply ReversePayments(TKalmoraServer &server, TCall &call)
{
    const QList<int> ids = IDList(call.Arg(0));
    const QString date = LedgerDate(call.Arg(1));
    const int method = VarToInt(call.Arg(2));
    int first = 0;
    bool unreturnedCard = false;
    server.Run([&](QSqlDatabase &db) {
        // Header -> its lines to reverse (line, charge line or 0, amount).
        std::map<int, QList<std::tuple<int, int, Currency>>> byHeader;
        for (int id : ids) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT H.ID, COALESCE(P.TRANSACTIONFEE_ID, 0) AS TRANSACTIONFEE_ID, P.AMOUNT FROM PAYMENT P "
                                                 "JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE P.ID = ? AND "
                                                 "H.REVERSAL_OF IS NULL AND %1 AND NOT EXISTS (SELECT 1 FROM PAYMENT R "
                                                 "JOIN PAYMENT_HEADER RH ON RH.ID = R.PAYMENTHEADER_ID WHERE R.SOURCE_ID = "
                                                 "P.ID AND RH.REVERSAL_OF IS NOT NULL AND COALESCE(R.DELETED, 'N') <> 'Y' "
                                                 "AND COALESCE(RH.VOIDED, 'N') <> 'Y')")
                                      .arg(LiveLineCondition()),
                                  {id});
            if (q.next()) {
                const TServerRow row(q);
                auto &lines = byHeader[row.Int(QStringLiteral("ID"))];
                const std::tuple<int, int, Currency> line{id, row.Int(QStringLiteral("TRANSACTIONFEE_ID")),
                                                          VarToCurrency(row.Str(QStringLiteral("AMOUNT")))};
                if (!lines.contains(line))
                    lines << line;
            }
        }
        // A reversal recorded under a card method says the card was given
        // back: without the card's receipt it was not, and nothing is recorded.
        if (VarToInt(call.Arg(4)) <= 0)
            for (const auto &entry : byHeader)
                unreturnedCard = unreturnedCard || IsCardMethod(db, ReversalMethod(db, entry.first, method));
        if (unreturnedCard || byHeader.empty())
            return;
        InTransaction(db, [&] {
            for (const auto &[original, lines] : byHeader) {
                QSqlQuery o = SQLExec(db,
                                      QStringLiteral("SELECT CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENTMETHOD_ID, "
                                                     "WRITE_OFF FROM PAYMENT_HEADER WHERE ID = ?"),
                                      {original});
                o.next();
                THeader h;
                const TServerRow row(o);
                h.ClientID = row[QStringLiteral("CLIENT_ID")];
                h.IncidentID = row[QStringLiteral("INCIDENT_ID")];
                h.PartyID = row[QStringLiteral("PARTY_ID")];
                o.finish();
                h.MethodID = ReversalMethod(db, original, method);
                h.LocationID = VarToInt(call.Arg(6));
                h.Date = date;
                h.Description = VarToStr(call.Arg(3));
                h.ReceiptID = VarToStr(call.Arg(4));
                h.XCResult = VarToStr(call.Arg(5));
                h.ReversalOf = original;
                for (const auto &[line, fee, amount] : lines)
                    h.Amount -= amount;
                const int reversal = AddHeader(db, h, call.Session.UserID);
                if (first == 0)
                    first = reversal;
                QList<int> fees;
                for (const auto &[line, fee, amount] : lines) {
                    if (fee > 0) {
                        AddLine(db, reversal, fee, -amount, call.Session.UserID, line);
                        fees << fee;
                    } else {
                        SQLExec(db, QStringLiteral("UPDATE PAYMENT SET DELETED = 'Y', COMMENTS = ? WHERE ID = ?"),
                                {QStringLiteral("Reversed by payment %1").arg(reversal), line});
                    }
                }
                RefreshInvoiceBalances(db, fees);
            }
        });
    });
    if (unreturnedCard)
        return TSOAReply::Error(QStringLiteral("A card payment is reversed only with the receipt of its card refund."));
    if (first == 0)
        return TSOAReply::Error(
            QStringLiteral("Nothing was reversed: the payment(s) chosen are reversed already or are "
                           "reversals themselves."));
    return Value(first);
}

// "TRANSACTION_DETAIL" (TransactionFeeID): a charge line with what was paid
// and transferred on it, the invoice holding it and its submission note.
TSOAReply TransactionDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TransactionFeeID")});
    const int fee = VarToInt(ParamOrArg(call, QStringLiteral("TransactionFeeID"), 0));
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, QStringLiteral("TRANSACTION_DETAIL"));
    TSOADataStreamWriter w(fields);
    server.Run([&](QSqlDatabase &db) {
        if (call.DefinitionsOnly())
            return;
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT I.CLIENT_ID, F.PARTY_ID, T.FEE_ID, COALESCE((SELECT V.INVOICESTYLE_ID FROM INVOICE_LINE "
                           "L JOIN INVOICE V ON V.ID = L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = F.ID AND "
                           "COALESCE(V.DELETED, 'N') <> 'Y' ORDER BY V.ID DESC LIMIT 1), F.INVOICESTYLE_ID), "
                           "T.SERVICE_DATE, F.AMOUNT, (SELECT MAX(V.ID) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                           "L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = F.ID AND COALESCE(V.DELETED, 'N') <> 'Y'), "
                           "N.SUBMISSION_CODE, N.NOTES, N.REFERENCE_NO FROM TRANSACTION_FEE F LEFT JOIN "
                           "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID LEFT JOIN INCIDENT I ON I.ID = "
                           "T.INCIDENT_ID LEFT JOIN TRANSACTIONFEE_SUBMISSION N ON N.TRANSACTIONFEE_ID = F.ID WHERE "
                           "F.ID = ?"),
            {fee});
        if (!q.next())
            return;
        const auto orNull = [](const QVariant &v) { return v.isNull() ? QVariant() : v; };
        QVariantList row{orNull(q.value(0)), orNull(q.value(1)), orNull(q.value(2)), orNull(q.value(3)),
                         QDate::fromString(q.value(4).toString().left(10), Qt::ISODate).isValid()
                             ? QVariant(QDate::fromString(q.value(4).toString().left(10), Qt::ISODate))
                             : QVariant(),
                         VarToCurrency(q.value(5).toString()).ToString(), Currency().ToString(),
                         FeeLinePaid(db, fee).ToString(), FeeLineTransferred(db, fee).ToString(),
                         q.value(6).isNull() ? QVariant(0) : q.value(6), orNull(q.value(7)), orNull(q.value(8)),
                         QVariant(), QVariant(), orNull(q.value(9))};
        q.finish();
        // The catalogue names the columns; the row follows its order.
        QVariantList ordered;
        static const QStringList order{
            QStringLiteral("CLIENT_ID"),       QStringLiteral("PARTY_ID"),        QStringLiteral("FEE_ID"),
            QStringLiteral("INVOICESTYLE_ID"), QStringLiteral("SERVICE_DATE"),    QStringLiteral("AMOUNT"),
            QStringLiteral("TAX_AMOUNT"),      QStringLiteral("PAID_AMOUNT"),     QStringLiteral("TRANSFER_AMOUNT"),
            QStringLiteral("INVOICEHEADER_ID"), QStringLiteral("SUBMISSION_CODE"), QStringLiteral("NOTES"),
            QStringLiteral("REMITTANCE_CODE"), QStringLiteral("REMITTANCE_EXPLANATORY_CODE"),
            QStringLiteral("REFERENCE_NO")};
        for (const TSOAFieldInfo &f : fields)
            ordered << row.value(order.indexOf(f.Name.toUpper()));
        w.AddRow(ordered);
    });
    TSOAReply r;
    r.ResultStream = w.Finish();
    return r;
}

// "DeleteServiceInvoice" (charge line, code, reference, note): a billed
// service is tagged for resubmission: it leaves its invoice (an invoice left
// without lines is removed) and keeps the submission note for the next one.
// Answers the number of invoice lines it left, 0 when it was not billed.
TSOAReply DeleteServiceInvoice(TKalmoraServer &server, TCall &call)
{
    const int fee = VarToInt(call.Arg(0));
    int removed = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        QList<std::tuple<int, int, Currency>> lines;
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT L.ID, L.INVOICE_ID, L.AMOUNT FROM INVOICE_LINE L JOIN INVOICE V "
                                             "ON V.ID = L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = ? AND "
                                             "COALESCE(V.DELETED, 'N') <> 'Y'"),
                              {fee});
        const TServerRow row(q);
        while (q.next())
            lines.append({row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("INVOICE_ID")),
                          VarToCurrency(row.Str(QStringLiteral("AMOUNT")))});
        q.finish();
        for (const auto &[line, invoice, amount] : lines) {
            SQLExec(db, QStringLiteral("DELETE FROM INVOICE_LINE WHERE ID = ?"), {line});
            const Currency left =
                VarToCurrency(SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM INVOICE WHERE ID = ?"), {invoice}).toString())
                - amount;
            const bool empty =
                SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE WHERE INVOICE_ID = ?"), {invoice}).toInt() == 0;
            SQLExec(db, QStringLiteral("UPDATE INVOICE SET AMOUNT = ?, DELETED = ? WHERE ID = ?"),
                    {left.ToString(), BoolToYN(empty), invoice});
            ++removed;
        }
        if (removed == 0)
            return;
        SQLExec(db,
                QStringLiteral("INSERT OR REPLACE INTO TRANSACTIONFEE_SUBMISSION (TRANSACTIONFEE_ID, SUBMISSION_CODE, "
                               "REFERENCE_NO, NOTES) VALUES (?, ?, ?, ?)"),
                {fee, VarToStr(call.Arg(1)), VarToStr(call.Arg(2)), VarToStr(call.Arg(3))});
        // The remaining invoices' balances follow their smaller amounts.
        QList<int> others;
        QSqlQuery rest = SQLExec(db,
                                 QStringLiteral("SELECT L.TRANSACTIONFEE_ID FROM INVOICE_LINE L WHERE L.INVOICE_ID IN "
                                                "(%1) AND L.TRANSACTIONFEE_ID IS NOT NULL")
                                     .arg(IDsIn()),
                                 [&] {
                                     QList<int> invoices;
                                     for (const auto &l : lines)
                                         invoices << std::get<1>(l);
                                     return QVariantList{IDArray(invoices)};
                                 }());
        while (rest.next())
            others << rest.value(0).toInt();
        rest.finish();
        RefreshInvoiceBalances(db, others);
    });
    return Value(removed);
}

// The invoices (group 0) and payments (group 1) that hang on the charge lines
// named by AFeeSet, an SQL list that takes one bind, AFeeBind.
QByteArray Hanging(TKalmoraServer &server, QSqlDatabase &db, TCall &call, const QString &AFeeSet, const QVariant &AFeeBind,
                   bool AInvoices, bool APayments)
{
    return server.QueryStream(
        db,
        QStringLiteral("SELECT V.ID AS TRANSACTION_ID, 0 AS GROUPINDEX, V.INVOICE_NO AS TRANSACTION_NO, 'Invoice' AS "
                       "DESCRIPTION, V.INVOICE_DATE AS TRANSACTION_DATE, V.AMOUNT FROM INVOICE V WHERE ? = 1 AND "
                       "COALESCE(V.DELETED, 'N') <> 'Y' AND EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE L.INVOICE_ID = "
                       "V.ID AND L.TRANSACTIONFEE_ID IN (%1)) UNION ALL SELECT H.ID, 1, H.ID, "
                       "COALESCE(NULLIF(H.DESCRIPTION, ''), 'Payment'), H.PAYMENT_DATE, H.AMOUNT FROM PAYMENT_HEADER H "
                       "WHERE ? = 1 AND EXISTS (SELECT 1 FROM PAYMENT P WHERE P.PAYMENTHEADER_ID = H.ID AND "
                       "P.TRANSACTIONFEE_ID IN (%1) AND %2) ORDER BY 2, 3")
            .arg(AFeeSet, LiveLineCondition()),
        {AInvoices ? 1 : 0, AFeeBind, APayments ? 1 : 0, AFeeBind},
        CatalogueFunctionFields(Operation, call.Request.Func), call.DefinitionsOnly());
}

// "VALIDATE_TRANSACTIONS" (QueueID of charge lines, ShowPayments, ShowInvoices).
TSOAReply ValidateTransactions(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("QueueID"), QStringLiteral("ShowPayments"), QStringLiteral("ShowInvoices")});
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = Hanging(server, db, call, QStringLiteral("SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ?"),
                                 VarToInt(call.Param(QStringLiteral("QueueID"))),
                                 IsYes(call.Param(QStringLiteral("ShowInvoices"))),
                                 IsYes(call.Param(QStringLiteral("ShowPayments"))));
    });
    return r;
}

// "VALIDATE_INVOICE" (QueueID of invoice numbers): the invoices and the
// payments on their services.
TSOAReply ValidateInvoice(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("QueueID")});
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = Hanging(server, db, call,
                                 QStringLiteral("SELECT L.TRANSACTIONFEE_ID FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                                "L.INVOICE_ID WHERE COALESCE(V.DELETED, 'N') <> 'Y' AND V.INVOICE_NO IN "
                                                "(SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ?)"),
                                 VarToInt(call.Param(QStringLiteral("QueueID"))), true, true);
    });
    return r;
}

// "PaymentTypesByLedgerAccount" ("", location, country, header, payment
// line): the methods a payment may change to: those of its kind (payment or
// write-off) on the same ledger account as its method, of the country.
TSOAReply PaymentTypesByLedgerAccount(TKalmoraServer &server, TCall &call)
{
    const int country = VarToInt(call.Arg(2));
    int header = VarToInt(call.Arg(3));
    const int line = VarToInt(call.Arg(4));
    QString style = QStringLiteral("P");
    QVariant ledger;
    server.Run([&](QSqlDatabase &db) {
        if (header <= 0 && line > 0)
            header = SQLScalar(db, QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = ?"), {line}).toInt();
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT COALESCE(M.STYLE, 'P') AS STYLE, M.LEDGERACCOUNT_ID FROM PAYMENT_HEADER H "
                                             "JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID WHERE H.ID = ?"),
                              {header});
        if (q.next()) {
            const TServerRow row(q);
            style = row.Str(QStringLiteral("STYLE"));
            ledger = row.IsNull(QStringLiteral("LEDGERACCOUNT_ID")) ? QVariant() : row[QStringLiteral("LEDGERACCOUNT_ID")];
        }
    });
    QString sql = QStringLiteral("SELECT DESCRIPTION, ID FROM PAYMENTMETHOD WHERE COALESCE(DELETED, 'N') <> 'Y' AND "
                                 "COALESCE(STYLE, 'P') = ?");
    QVariantList binds{style};
    if (country > 0) {
        sql += QStringLiteral(" AND (COUNTRY_ID IS NULL OR COUNTRY_ID <= 0 OR COUNTRY_ID = ?)");
        binds << country;
    }
    if (ledger.isValid()) {
        sql += QStringLiteral(" AND LEDGERACCOUNT_ID = ?");
        binds << ledger;
    }
    return Value(NameValueLines(server, sql + QStringLiteral(" ORDER BY DESCRIPTION, ID"), binds));
}

// "ApplyIncidentPayment" (17 values): a payment entered in the payment dialog,
// waiting for "CommitPayment". Named charge lines are paid at once, in the
// order given, each at most what it owes; a payment posted in batches names
// its header in the first value from the second batch on, and each batch
// spends what the one before left. Answers "<payment header>=<amount left>".
// Without lines the payment pays the payer's open lines of the incident on
// commit, or stays unapplied ("Y").
TSOAReply ApplyIncidentPayment(TKalmoraServer &server, TCall &call)
{
    THeader h;
    h.LocationID = call.Arg(1);
    h.ClientID = call.Arg(2);
    h.IncidentID = call.Arg(3);
    h.PartyID = call.Arg(5);
    h.Amount = VarToCurrency(call.Arg(6));
    h.Date = LedgerDate(call.Arg(7));
    h.MethodID = VarToInt(call.Arg(8));
    h.Description = VarToStr(call.Arg(9));
    h.Account = VarToStr(call.Arg(11));
    h.AccountName = VarToStr(call.Arg(12));
    h.Expiration = VarToStr(call.Arg(13));
    h.ReceiptID = VarToStr(call.Arg(14));
    h.XCAccount = VarToStr(call.Arg(15));
    h.XCResult = VarToStr(call.Arg(16));
    h.Committed = false;
    const bool unapplied = VarToStr(call.Arg(10)) == QLatin1String("Y");
    const QList<int> named = unapplied ? QList<int>() : IDList(call.Arg(4));
    if (!unapplied && named.isEmpty())
        h.PendingApply = QStringLiteral("");
    if (VarToInt(h.PartyID) <= 0)
        throw Exception(QStringLiteral("The payment names no payer."));
    int header = VarToInt(call.Arg(0));
    Currency left = h.Amount;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        if (header > 0) {
            // A later batch: only a payment still waiting for its commit goes on.
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE ID = ? AND COMMITTED = 'N' "
                                             "AND PARTY_ID = ?"),
                          {header, h.PartyID})
                    .toInt()
                == 0)
                throw Exception(QStringLiteral("The payment %1 cannot take further lines.").arg(header));
        } else {
            header = AddHeader(db, h, call.Session.UserID);
            if (h.Amount != Currency())
                AddLine(db, header, 0, h.Amount, call.Session.UserID);
        }
        QList<int> fees;
        for (const int fee : named)
            if (FeeLineExists(db, fee) && MayPay(db, VarToInt(h.PartyID), fee))
                fees << fee;
        TUnappliedLine line;
        const int open = SQLScalar(db, QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND "
                                                      "TRANSACTIONFEE_ID IS NULL AND COALESCE(DELETED, 'N') <> 'Y'"),
                                   {header})
                             .toInt();
        if (open > 0) {
            line.ID = open;
            line.HeaderID = header;
            line.PartyID = VarToInt(h.PartyID);
            line.Amount = VarToCurrency(
                SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = ?"), {open}).toString());
            SpendUnapplied(db, {line}, fees, call.Session.UserID);
        }
        left = VarToCurrency(SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND "
                                                          "TRANSACTIONFEE_ID IS NULL AND COALESCE(DELETED, 'N') <> "
                                                          "'Y'"),
                                       {header})
                                 .toString());
    });
    return Value(QStringLiteral("%1=%2").arg(header).arg(left.ToString()));
}

// "CommitPayment" (payment header): the payment counts from now on and pays
// what it was entered for, each service at most what it owes; the rest
// stays unapplied.
TSOAReply CommitPayment(TKalmoraServer &server, TCall &call)
{
    const int header = VarToInt(call.Arg(0));
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT PARTY_ID, INCIDENT_ID, PENDING_APPLY FROM PAYMENT_HEADER WHERE ID = ? "
                                             "AND COMMITTED = 'N'"),
                              {header});
        if (!q.next()) {
            q.finish();
            // Committed once: a commit sent again is told so, never answered as done.
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE ID = ?"), {header}).toInt() > 0)
                throw Exception(QStringLiteral("Payment %1 is committed already.").arg(header));
            throw Exception(QStringLiteral("Payment %1 not found.").arg(header));
        }
        const TServerRow row(q);
        const int party = row.Int(QStringLiteral("PARTY_ID")), incident = row.Int(QStringLiteral("INCIDENT_ID"));
        const QVariant pending = row[QStringLiteral("PENDING_APPLY")];
        q.finish();
        InTransaction(db, [&] {
            SQLExec(db, QStringLiteral("UPDATE PAYMENT_HEADER SET COMMITTED = 'Y', PENDING_APPLY = NULL WHERE ID = ?"),
                    {header});
            // Lines paid while the payment waited count from now on.
            RefreshInvoiceBalances(db, KalmoraServerRows::SQLIntColumn(
                                           db,
                                           QStringLiteral("SELECT TRANSACTIONFEE_ID FROM PAYMENT WHERE PAYMENTHEADER_ID = "
                                                          "? AND TRANSACTIONFEE_ID IS NOT NULL"),
                                           {header}));
            if (pending.isNull())
                return;
            const QList<int> named = IDList(pending);
            QList<int> fees;
            for (int fee : named.isEmpty() ? OpenFeeLines(db, incident, party) : FeeLinesByService(db, named))
                if (MayPay(db, party, fee))
                    fees << fee;
            const TUnappliedLine line = ReadUnappliedLine(db, HeaderUnappliedLine(db, header));
            if (line.ID > 0)
                SpendUnapplied(db, {line}, fees, call.Session.UserID);
        });
    });
    return Value(QVariant());
}

// "ApplyPayorOverpayment" (payor, "", unapplied payment): the payment pays
// the payor's open charge lines, oldest service first. Answers the number of
// lines it paid; -1 when the payment is no live unapplied money of the payor
// or is itself a reversal.
TSOAReply ApplyPayorOverpayment(TKalmoraServer &server, TCall &call)
{
    const int payor = VarToInt(call.Arg(0));
    const int payment = VarToInt(call.Arg(2));
    int paid = 0;
    server.Run([&](QSqlDatabase &db) {
        const TUnappliedLine line = ReadUnappliedLine(db, payment);
        const bool reversal =
            line.ID > 0
            && !SQLScalar(db, QStringLiteral("SELECT REVERSAL_OF FROM PAYMENT_HEADER WHERE ID = ?"), {line.HeaderID}).isNull();
        if (line.ID <= 0 || line.PartyID != payor || reversal || line.Amount <= Currency()) {
            paid = -1;
            return;
        }
        const QList<int> fees = KalmoraServerRows::SQLIntColumn(
            db,
            QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                           "WHERE F.PARTY_ID = ? ORDER BY T.SERVICE_DATE, F.ID"),
            {payor});
        InTransaction(db, [&] {
            Currency left = line.Amount;
            for (const int fee : fees) {
                const Currency due = FeeLineDue(db, fee);
                if (left <= Currency())
                    break;
                if (due <= Currency())
                    continue;
                const Currency x = due < left ? due : left;
                left = MoveUnapplied(db, {line.ID, line.HeaderID, line.PartyID, left}, fee, x, call.Session.UserID);
                ++paid;
            }
        });
    });
    return Value(paid);
}

// "GetIncidentClientOverpayment" (incident, charge lines): the money the
// incident's client paid and left unapplied.
TSOAReply IncidentClientOverpayment(TKalmoraServer &server, TCall &call)
{
    Currency sum;
    server.Run([&](QSqlDatabase &db) {
        const int client = IncidentClient(db, VarToInt(call.Arg(0)));
        if (client > 0)
            sum = Unapplied(db, QStringLiteral("PARTY_ID"), client);
    });
    return Value(sum.ToString());
}

// The client's unapplied payments on the client's open lines of an incident.
void SpendClientUnapplied(QSqlDatabase &db, int AIncidentID, const QList<int> &ANamedServices, bool ANewest, int AUserID)
{
    const int client = IncidentClient(db, AIncidentID);
    if (client <= 0)
        return;
    QList<int> fees;
    for (int fee : ANamedServices.isEmpty() ? OpenFeeLines(db, AIncidentID, client) : FeeLinesByService(db, ANamedServices))
        if (MayPay(db, client, fee))
            fees << fee;
    QList<TUnappliedLine> lines;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                         "WHERE H.PARTY_ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND %1 ORDER BY "
                                         "H.PAYMENT_DATE %2, P.ID %2")
                              .arg(LiveLineCondition(), ANewest ? QStringLiteral("DESC") : QStringLiteral("ASC")),
                          {client});
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    q.finish();
    for (int id : ids)
        lines << ReadUnappliedLine(db, id);
    SpendUnapplied(db, lines, fees, AUserID);
}

// "ApplyEntryOverpayment" (incident, charge lines, order): the client's
// unapplied payments pay the named lines of the client (all the incident's
// open ones when none are named), oldest payment first ("Z": newest).
TSOAReply ApplyEntryOverpayment(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    const QList<int> named = IDList(call.Arg(1));
    const bool newest = VarToStr(call.Arg(2)).trimmed().toUpper() == QLatin1String("Z");
    server.Run([&](QSqlDatabase &db) {
        InTransaction(db, [&] { SpendClientUnapplied(db, incident, named, newest, call.Session.UserID); });
    });
    return Value(QVariant());
}

// ---------------------------------------------------------------- schema


// Payments kept before the ledger move onto it once: each becomes a header;
// money left unapplied (or not committed yet) its unapplied line.
void MoveIncidentPayments(QSqlDatabase &db)
{
    if (TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_PAYMENT")).isEmpty())
        return;
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT LOCATION_ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, AMOUNT, PAYMENT_DATE, "
                                             "PAYMENTTYPE_ID, DESCRIPTION, UNAPPLIED, RECEIPT_ID, COMMITTED, USER_ID "
                                             "FROM INCIDENT_PAYMENT ORDER BY ID"));
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 12; ++i)
            row << q.value(i);
        rows << row;
    }
    q.finish();
    InTransaction(db, [&] {
        for (const QVariantList &row : rows) {
            THeader h;
            h.LocationID = row[0];
            h.ClientID = row[1];
            h.IncidentID = row[2];
            h.PartyID = row[3];
            h.Amount = VarToCurrency(row[4].toString());
            h.Date = LedgerDate(row[5]);
            h.MethodID = row[6].toInt();
            h.Description = row[7].toString();
            h.ReceiptID = row[9].toString();
            h.Committed = row[10].toString() == QLatin1String("Y");
            const int header = AddHeader(db, h, row[11].toInt());
            if ((row[8].toString() == QLatin1String("Y") || !h.Committed) && h.Amount != Currency())
                AddLine(db, header, 0, h.Amount, row[11].toInt());
        }
        SQLExec(db, QStringLiteral("DROP TABLE INCIDENT_PAYMENT"));
    });
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        using KalmoraServerAreaHelpers::EnsureTable;
        const char *Key = "ID INTEGER PRIMARY KEY AUTOINCREMENT";
        EnsureTable(db, QStringLiteral("PAYMENT_HEADER"),
                    {{"CLIENT_ID", "INTEGER"}, {"INCIDENT_ID", "INTEGER"}, {"PARTY_ID", "INTEGER"},
                     {"LOCATION_ID", "INTEGER"}, {"PAYMENT_DATE", "DATE"}, {"PAYMENTMETHOD_ID", "INTEGER"},
                     {"AMOUNT", "CURRENCY"}, {"DESCRIPTION", "VARCHAR(256)"}, {"ACCOUNT", "VARCHAR(64)"},
                     {"ACCOUNT_NAME", "VARCHAR(128)"}, {"EXPIRATION", "VARCHAR(16)"}, {"RECEIPT_ID", "VARCHAR(32)"},
                     {"XC_ACCOUNT", "VARCHAR(64)"}, {"XC_RESULT", "VARCHAR(1024)"}, {"WRITE_OFF", "VARCHAR(1)"},
                     {"REVERSAL_OF", "INTEGER"}, {"VOIDED", "VARCHAR(1)"}, {"COMMITTED", "VARCHAR(1)"},
                     {"PENDING_APPLY", "TEXT"}, {"COMMENTS", "VARCHAR(1024)"}, {"CREATED_BY", "INTEGER"},
                     {"CREATED_AT", "DATETIME"}, {"VOIDED_BY", "INTEGER"}, {"VOIDED_AT", "DATETIME"}},
                    Key);
        EnsureTable(db, QStringLiteral("PAYMENT"),
                    {{"PAYMENTHEADER_ID", "INTEGER"}, {"TRANSACTIONFEE_ID", "INTEGER"}, {"AMOUNT", "CURRENCY"},
                     {"APPLIED_DATE", "DATE"}, {"SOURCE_ID", "INTEGER"}, {"DELETED", "VARCHAR(1)"},
                     {"COMMENTS", "VARCHAR(1024)"}, {"CREATED_BY", "INTEGER"}, {"CREATED_AT", "DATETIME"}},
                    Key);
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS PAYMENT_FEE ON PAYMENT (TRANSACTIONFEE_ID)"));
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS PAYMENT_OF_HEADER ON PAYMENT (PAYMENTHEADER_ID)"));
        EnsureTable(db, QStringLiteral("BALANCE_TRANSFER"),
                    {{"TRANSACTIONFEE_ID", "INTEGER"}, {"TARGET_TRANSACTIONFEE_ID", "INTEGER"}, {"PARTY_ID", "INTEGER"},
                     {"AMOUNT", "CURRENCY"}, {"TRANSFER_DATE", "DATE"}, {"COMMENTS", "VARCHAR(1024)"},
                     {"DELETED", "VARCHAR(1)"}, {"CREATED_BY", "INTEGER"}, {"CREATED_AT", "DATETIME"}},
                    Key);
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS BALANCE_TRANSFER_FEE ON BALANCE_TRANSFER (TRANSACTIONFEE_ID)"));
        // The submission note of a service line, kept for its next claim (a
        // table of its own: columns added to the catalogue's table would cost
        // every server start a schema reread).
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS TRANSACTIONFEE_SUBMISSION (TRANSACTIONFEE_ID INTEGER PRIMARY "
                                   "KEY, SUBMISSION_CODE VARCHAR(1), REFERENCE_NO VARCHAR(32), NOTES VARCHAR(1024))"));
        MoveIncidentPayments(db);
    });
}

void Register(TKalmoraServer &server)
{
    using namespace KalmoraRightBits;
    // A money function is called by the action that enters or moves the
    // money (an action right, granted with its access box alone) on any of
    // the account screens, and by the saves of the accounts' own tables.
    const auto action = [](std::initializer_list<int> AActions, const char *ATable, int AMask) {
        TKalmoraAccess access = TableWrite(QLatin1String(ATable), AMask);
        for (int module : AActions)
            access.Rights.push_back({module, Access});
        return access;
    };
    RegisterHandlers(server, {
        {Operation, "ApplyPayments", ApplyPayments, action({PaymentModule}, "PAYMENT_HEADER", Add)},
        // Balances move by the transfer action and in the payment dialog.
        {Operation, "TransferBalance", TransferBalance,
         action({TransferBalanceAction, PaymentModule}, "BALANCE_TRANSFER", Add)},
        {Operation, "UpdateLastApplyOverpayment", UpdateLastApplyOverpayment,
         SessionWrite("the caller's own last choice of the overpayment dialog")},
        {Operation, "ApplyServiceOverpayment", ApplyServiceOverpayment, action({ApplyOverpaymentAction}, "PAYMENT", Add)},
        {Operation, "PAYMENT_HEADER", PaymentHeader, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PAYMENT", Payment, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "ChangePaymentMethod", ChangePaymentMethod,
         action({PaymentMethodAction}, "PAYMENT_HEADER", Edit)},
        {Operation, "ReversePayment", ReversePayments, action({ReversePaymentAction}, "PAYMENT_HEADER", Add)},
        {Operation, "ReversePayments", ReversePayments, action({ReversePaymentAction}, "PAYMENT_HEADER", Add)},
        {Operation, "TRANSACTION_DETAIL", TransactionDetail, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "DeleteServiceInvoice", DeleteServiceInvoice,
         action({ResubmitAction}, "SERVICE_TRANSACTION", Edit)},
        {Operation, "VALIDATE_TRANSACTIONS", ValidateTransactions, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "VALIDATE_INVOICE", ValidateInvoice, ReadRight(KalmoraScreens::AccountViews())},
        {Lookup, "PaymentTypesByLedgerAccount", PaymentTypesByLedgerAccount,
         SessionRead("the payment types a payment picks from")},
        {Operation, "ApplyIncidentPayment", ApplyIncidentPayment, action({PaymentModule}, "PAYMENT_HEADER", Add)},
        {Operation, "CommitPayment", CommitPayment, action({PaymentModule}, "PAYMENT_HEADER", Edit)},
        {Operation, "GetIncidentClientOverpayment", IncidentClientOverpayment,
         ReadRight(KalmoraScreens::PostingViews())},
        // Offered after services are entered (with the apply right) and after a
        // balance moves to the client (by the transfer or in the payment dialog).
        {Operation, "ApplyEntryOverpayment", ApplyEntryOverpayment,
         action({ApplyOverpaymentAction, TransferBalanceAction, PaymentModule}, "PAYMENT", Add)},
        {Operation, "ApplyPayorOverpayment", ApplyPayorOverpayment, action({ApplyOverpaymentAction}, "PAYMENT", Add)},
    });
    // Payments are entered from the payment action and the client's and payors' accounts.
    for (const char *table : {"PAYMENT_HEADER", "PAYMENT", "BALANCE_TRANSFER"})
        server.SetTableModules(QLatin1String(table), {PaymentModule, ClientAccountModule, PayorAccountModule});
    using KalmoraServerArguments::Declared;
    server.DeclareArguments(Operation, QStringLiteral("TransferBalance"),
                            Declared({"-", "Party=integer", "Date=date", "-", "-"}));
    // A payment's amount, day, method and texts are what its header holds.
    server.DeclareArguments(Operation, QStringLiteral("ApplyIncidentPayment"),
                            Declared({"Header=id", "Location=id", "Client=id", "Incident=id", "-", "Party=integer",
                                      "Amount=money", "Date=date", "Method=id", "PAYMENT_HEADER.DESCRIPTION", "-",
                                      "Account=text:255", "AccountName=text:255", "Expiration=text:255",
                                      "Receipt=text:255", "CardAccount=text:255", "CardResult=text:1048576"}));
    // A payment recorded at once is sent as JSON, its lines under "payments".
    TKalmoraArguments record =
        Declared({"clientid=id", "incidentid=id", "partyid=integer", "locationid=id", "date=date", "type=id",
                  "amount=money", "description=text:128", "account=text:255", "account_name=text:255",
                  "expiration=text:255", "receiptid=text:255", "xc_account=text:255", "xc_result=text:1048576"});
    record.push_back(KalmoraServerArguments::JsonFields("payments", Declared({"transactionfee_id=id", "applied=money"})));
    server.DeclareArguments(Operation, QStringLiteral("ApplyPayments"),
                            {KalmoraServerArguments::JsonFields("Payment", std::move(record))});
    server.DeclareArguments(Operation, QStringLiteral("CommitPayment"), Declared({"Header=id!"}));
    server.DeclareArguments(Operation, QStringLiteral("ApplyServiceOverpayment"),
                            Declared({"Unapplied=id!", "ChargeLine=id!", "Amount=money"}));
    server.DeclareArguments(Operation, QStringLiteral("ChangePaymentMethod"),
                            Declared({"Header=id!", "Method=id!", "PAYMENT_HEADER.DESCRIPTION"}));
    for (const char *reverse : {"ReversePayment", "ReversePayments"})
        server.DeclareArguments(Operation, QLatin1String(reverse),
                                Declared({"-", "Date=date", "Method=id", "PAYMENT_HEADER.DESCRIPTION", "Receipt=text:255",
                                          "CardResult=text:1048576", "Location=id"}));
    server.DeclareArguments(Operation, QStringLiteral("ApplyEntryOverpayment"), Declared({"Incident=id", "-", "-"}));
    server.DeclareArguments(Operation, QStringLiteral("ApplyPayorOverpayment"),
                            Declared({"Payor=id!", "-", "Payment=id!"}));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("UpdateLastApplyOverpayment"),
                            KalmoraServerArguments::Declared({"-"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteServiceInvoice"),
                            KalmoraServerArguments::Declared({"Fee=id!", "Code=text:1", "Reference=text:32",
                                                              "Note=text:1024"}));
}

// Emily Dawson's ankle sprain (incident 304): three services she pays
// herself, the first two on an invoice; her cash payment of the evaluation
// and an overpaid co-payment of $35.50 still unapplied. Cash, cheque and a
// write-off method are added when the practice has none of that code.
// Cash, cheque and write-off, unless the database has them.
void AddDemoPaymentMethods(QSqlDatabase &db)
{
    const struct
    {
        const char *Code, *Description, *Style;
    } methods[] = {{"CASH", "Cash", "P"}, {"CHEQUE", "Cheque", "P"}, {"WO", "Write-off", "A"}};
    for (const auto &m : methods)
        SQLExec(db,
                QStringLiteral("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID, DELETED) SELECT "
                               "?, ?, ?, NULL, 'N' WHERE NOT EXISTS (SELECT 1 FROM PAYMENTMETHOD WHERE CODE = ?)"),
                {QLatin1String(m.Code), QLatin1String(m.Description), QLatin1String(m.Style),
                 QLatin1String(m.Code)});
}

struct TDemoService
{
    int ID;
    const char *Date, *Code, *Description, *Amount;
};
const TDemoService DemoServices[] = {{5401, "2026-10-19", "97161", "PT evaluation, low complexity", "110.00"},
                                     {5402, "2026-10-26", "97110", "Therapeutic exercise", "45.00"},
                                     {5403, "2026-11-02", "97140", "Manual therapy", "48.00"}};

// Emily Dawson's three services of her ankle, the first two invoiced.
void AddDemoServices(QSqlDatabase &db)
{
    for (const auto &s : DemoServices) {
        const QString code = QString::fromLatin1(s.Code);
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                               "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, "
                               "TAX, BATCH_COMMITTED) VALUES (?, 304, ?, (SELECT MIN(ID) FROM FEE WHERE CODE = ?), "
                               "?, 221, 1, 1, 1, ?, ?, '0', 'Y')"),
                {s.ID, QLatin1String(s.Date), code, QLatin1String(s.Description), QLatin1String(s.Amount),
                 QLatin1String(s.Amount)});
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, "
                               "INVOICESTYLE_ID, POSTED) VALUES (?, ?, 104, ?, 2, 'Y')"),
                {s.ID + 1000, s.ID, QLatin1String(s.Amount)});
    }
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID = 6401")).toInt() == 0) {
        SQLExec(db, QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                   "PARTY_ID, INVOICESTYLE_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED, "
                                   "CREATE_STAMP) VALUES (4401, 0, '2026-10-26', 104, 304, 104, 2, 1, '155.00', "
                                   "'155.00', 'Y', 'N', '2026-10-26T17:00:00')"));
        const QVariant invoice = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
        for (const auto &s : DemoServices)
            if (s.ID != 5403)
                SQLExec(db,
                        QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                                       "SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES (?, ?, ?, ?, ?, ?)"),
                        {invoice, s.ID, s.ID + 1000, QLatin1String(s.Date), QLatin1String(s.Description),
                         QLatin1String(s.Amount)});
    }
}

// Payments of her account: one of the evaluation, an overpaid co-payment.
void AddDemoPayments(QSqlDatabase &db)
{
    const auto payment = [&](const char *ADescription, const char *ADate, const char *AAmount, int AFee) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE INCIDENT_ID = 304 AND "
                                         "DESCRIPTION = ?"),
                      {QLatin1String(ADescription)})
                .toInt())
            return;
        THeader h;
        h.ClientID = 104;
        h.IncidentID = 304;
        h.PartyID = 104;
        h.LocationID = 1;
        h.Date = QLatin1String(ADate);
        h.MethodID = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
        h.Amount = Currency::Parse(QLatin1String(AAmount));
        h.Description = QLatin1String(ADescription);
        AddLine(db, AddHeader(db, h, 0), AFee, h.Amount, 0);
        RefreshInvoiceBalances(db, {AFee});
    };
    payment("Evaluation paid at the desk", "2026-10-19", "110.00", 6401);
    payment("Overpaid co-payment", "2026-11-02", "35.50", 0);
}

// A card payment of 5 November refunded the next day: the account by
// payment shows it with its reversal; no total changes.
void AddDemoRefund(QSqlDatabase &db)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE INCIDENT_ID = 304 AND "
                                     "DESCRIPTION = 'Card payment refunded'"))
            .toInt()
        == 0) {
        THeader h;
        h.ClientID = h.PartyID = 104;
        h.IncidentID = 304;
        h.LocationID = 1;
        h.Date = QStringLiteral("2026-11-05");
        h.MethodID = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
        h.Amount = Currency(20);
        h.Description = QStringLiteral("Card payment refunded");
        const int paid = AddHeader(db, h, 0);
        const int line = AddLine(db, paid, 0, h.Amount, 0);
        h.Date = QStringLiteral("2026-11-06");
        h.Amount = Currency(-20);
        h.Description = QStringLiteral("Refund");
        h.ReversalOf = paid;
        const int refund = AddHeader(db, h, 0);
        SQLExec(db, QStringLiteral("UPDATE PAYMENT SET DELETED = 'Y', COMMENTS = ? WHERE ID = ?"),
                {QStringLiteral("Reversed by payment %1").arg(refund), line});
    }
}

void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [](QSqlDatabase &db) {
        AddDemoPaymentMethods(db);
        AddDemoServices(db);
        AddDemoPayments(db);
        AddDemoRefund(db);
    });
}

} // namespace KalmoraServerPaymentsArea

namespace {
const TKalmoraServerAreaRegistrar PaymentsArea({"Payments", KalmoraServerPaymentsArea::CreateSchema,
                                                KalmoraServerPaymentsArea::Register,
                                                KalmoraServerPaymentsArea::LoadDemo});
} // namespace
