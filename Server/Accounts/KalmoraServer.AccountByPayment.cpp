// A client's account by payment on the development server: each payment
// entry of an incident with what became of its money (the charge lines it
// paid, what is still unapplied, its reversals and the money moved to other
// incidents), and the work done from that view: voiding payments and
// reversals, changing where a payment was taken.
//
// Everything is read from the payment ledger (KalmoraServer.Payments.h) and
// the charge lines; amounts are summed in Currency.
#include "Core/KalmoraServer.h"

#include "Currency.h"
#include "Exceptions.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.ServiceQuantity.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "SOADataStream.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerAccountByPaymentArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::IDArray;
using KalmoraServerAreaHelpers::IDList;
using KalmoraServerAreaHelpers::IDsIn;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::PartyNameSql;
using KalmoraServerAreaHelpers::Value;
using TRow = QHash<QString, QVariant>;

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// Row kinds of the tree by payment.
enum TKind { kFee = 2, kPayment = 6, kWriteOff = 7, kOverpayment = 8, kTotals = 10, kReversal = 11, kTransfer = 12 };

// What the payment entries shown add up to (kind 10): how many, what they
// hold, and what the ledger says the charge lines they paid were charged and
// billed (each line once).
struct TPaymentTotals
{
    int Payments = 0;
    Currency Charged, Billed, Paid;
    QSet<int> Lines;
};

// The charge lines one entry paid, one row each (ID the payment line).
void AddAppliedRows(QSqlDatabase &db, int AHeader, bool AWriteOff, const TRow &ACommon, QList<TRow> &ARows,
                    TPaymentTotals &ATotals)
{
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT P.ID, P.TRANSACTIONFEE_ID, P.AMOUNT, T.SERVICE_DATE, %3, COALESCE(FE.CODE, "
                       "T.DESCRIPTION) AS CODE, COALESCE(FE.DESCRIPTION, T.DESCRIPTION) AS DESCRIPTION, %1 AS PROVIDER "
                       "FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID JOIN "
                       "TRANSACTION_FEE F ON F.ID = P.TRANSACTIONFEE_ID LEFT JOIN SERVICE_TRANSACTION T ON T.ID = "
                       "F.TRANSACTION_ID LEFT JOIN FEE FE ON FE.ID = T.FEE_ID LEFT JOIN CONTACT PR ON PR.ID = "
                       "T.PROVIDER_ID WHERE H.ID = ? AND %2 ORDER BY T.SERVICE_DATE, P.ID")
            .arg(PartyNameSql(QStringLiteral("PR")), KalmoraPaymentLedger::LiveLineCondition(),
                 KalmoraServiceQuantity::CountColumnsSql()),
        {AHeader});
    const TServerRow line(q);
    while (q.next()) {
        const int fee = line.Int(QStringLiteral("TRANSACTIONFEE_ID"));
        const Currency amount = line.Money(QStringLiteral("AMOUNT"));
        const KalmoraPaymentLedger::TLineFigures f = KalmoraPaymentLedger::LineFigures(db, fee);
        TRow row = ACommon;
        row.insert(TRow{{QStringLiteral("ID"), line[QStringLiteral("ID")]},
                        {QStringLiteral("TRANSACTION_TYPE"), int(kFee)},
                        {QStringLiteral("TRANSACTION_DATE"), line.Date(QStringLiteral("SERVICE_DATE"))},
                        {QStringLiteral("QUANTITY"), KalmoraServiceQuantity::QuantityText(line)},
                        {QStringLiteral("CODE"), line[QStringLiteral("CODE")]},
                        {QStringLiteral("DESCRIPTION"), line[QStringLiteral("DESCRIPTION")]},
                        {QStringLiteral("PROVIDER"), line[QStringLiteral("PROVIDER")]},
                        {QStringLiteral("CHARGED"), CurrencyToVariant(f.Charged)},
                        {QStringLiteral("BILLED"), CurrencyToVariant(f.Billed)},
                        {QStringLiteral("PAID"), CurrencyToVariant(AWriteOff ? Currency() : amount)},
                        {QStringLiteral("ADJ"), CurrencyToVariant(AWriteOff ? amount : Currency())},
                        {QStringLiteral("OTHER_PAID"), CurrencyToVariant(f.Paid + f.WrittenOff - amount)},
                        {QStringLiteral("DUE"), CurrencyToVariant(f.Due)}});
        if (!ATotals.Lines.contains(fee)) {
            ATotals.Lines.insert(fee);
            ATotals.Charged += f.Charged;
            ATotals.Billed += f.Billed;
        }
        ARows << row;
    }
}

// The entry's money still unapplied (ID the payment line).
void AddUnappliedRow(QSqlDatabase &db, int AHeader, const TRow &ACommon, QList<TRow> &ARows)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT P.ID, P.AMOUNT, P.COMMENTS, H.PAYMENT_DATE FROM PAYMENT P JOIN PAYMENT_HEADER "
                                         "H ON H.ID = P.PAYMENTHEADER_ID WHERE H.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND "
                                         "%1 ORDER BY P.ID")
                              .arg(KalmoraPaymentLedger::LiveLineCondition()),
                          {AHeader});
    const TServerRow line(q);
    while (q.next()) {
        const Currency amount = line.Money(QStringLiteral("AMOUNT"));
        if (amount == Currency())
            continue;
        TRow row = ACommon;
        row.insert(TRow{{QStringLiteral("ID"), line[QStringLiteral("ID")]},
                        {QStringLiteral("TRANSACTION_TYPE"), int(kOverpayment)},
                        {QStringLiteral("TRANSACTION_DATE"), line.Date(QStringLiteral("PAYMENT_DATE"))},
                        {QStringLiteral("DESCRIPTION"), QStringLiteral("Unapplied payment")},
                        {QStringLiteral("PAID"), CurrencyToVariant(amount)},
                        {QStringLiteral("COMMENTS"), line[QStringLiteral("COMMENTS")]}});
        ARows << row;
    }
}

// The entry's live reversals (kind 11) and the entries its money was moved
// to on other incidents (kind 12), each by the ID of that entry.
void AddLaterEntries(QSqlDatabase &db, int AHeader, const TRow &ACommon, QList<TRow> &ARows)
{
    const struct
    {
        TKind Kind;
        const char *Where;
        const char *Description;
    } kinds[] = {{kReversal, "R.REVERSAL_OF = ?", "Reversal"},
                 {kTransfer,
                  "R.REVERSAL_OF IS NULL AND R.ID <> ? AND R.COMMENTS LIKE 'Transferred from payment %' AND EXISTS "
                  "(SELECT 1 FROM PAYMENT TP JOIN PAYMENT SP ON SP.ID = TP.SOURCE_ID WHERE TP.PAYMENTHEADER_ID = R.ID "
                  "AND SP.PAYMENTHEADER_ID = ?)",
                  "Transfer to incident #"}};
    for (const auto &k : kinds) {
        const QVariantList binds = k.Kind == kReversal ? QVariantList{AHeader} : QVariantList{AHeader, AHeader};
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT R.ID, R.PAYMENT_DATE, R.AMOUNT, R.INCIDENT_ID, R.DESCRIPTION, M.CODE "
                                             "FROM PAYMENT_HEADER R LEFT JOIN PAYMENTMETHOD M ON M.ID = R.PAYMENTMETHOD_ID "
                                             "WHERE COALESCE(R.VOIDED, 'N') <> 'Y' AND %1 ORDER BY R.PAYMENT_DATE, R.ID")
                                  .arg(QLatin1String(k.Where)),
                              binds);
        const TServerRow entry(q);
        while (q.next()) {
            const Currency amount = entry.Money(QStringLiteral("AMOUNT"));
            const QString description =
                k.Kind == kReversal
                    ? (entry.Str(QStringLiteral("DESCRIPTION")).isEmpty() ? QLatin1String(k.Description)
                                                                          : entry.Str(QStringLiteral("DESCRIPTION")))
                    : QLatin1String(k.Description) + entry.Str(QStringLiteral("INCIDENT_ID"));
            TRow row = ACommon;
            row.insert(TRow{{QStringLiteral("ID"), entry[QStringLiteral("ID")]},
                            {QStringLiteral("TRANSACTION_TYPE"), int(k.Kind)},
                            {QStringLiteral("TRANSACTION_DATE"), entry.Date(QStringLiteral("PAYMENT_DATE"))},
                            {QStringLiteral("CODE"), entry[QStringLiteral("CODE")]},
                            {QStringLiteral("DESCRIPTION"), description},
                            // A transfer took the money away from this entry.
                            {QStringLiteral("PAID"),
                             CurrencyToVariant(k.Kind == kTransfer ? Currency() - amount : amount)}});
            ARows << row;
        }
    }
}

// The payment entries a query selects (H the entry, CL its client), each
// followed by what became of it when AChildren, into ARows; the totals grow.
void AddPaymentEntries(QSqlDatabase &db, const QString &AWhere, const QVariantList &ABinds, bool AChildren,
                       QList<TRow> &ARows, TPaymentTotals &ATotals)
{
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT H.ID, H.CLIENT_ID, H.INCIDENT_ID, H.PAYMENT_DATE, H.PARTY_ID, H.LOCATION_ID, H.WRITE_OFF, "
                       "%1 AS CHARGED_TO, %2 AS CLIENT_NAME, C.CONTACT_TYPE, M.CODE, COALESCE(NULLIF(H.DESCRIPTION, "
                       "''), M.DESCRIPTION, 'Payment') AS DESCRIPTION FROM PAYMENT_HEADER H LEFT JOIN CONTACT C ON C.ID "
                       "= H.PARTY_ID LEFT JOIN CONTACT CL ON CL.ID = H.CLIENT_ID LEFT JOIN PAYMENTMETHOD M ON M.ID = "
                       "H.PAYMENTMETHOD_ID WHERE H.REVERSAL_OF IS NULL AND COALESCE(H.VOIDED, 'N') <> 'Y' AND "
                       "COALESCE(H.COMMITTED, 'Y') <> 'N' AND %3 ORDER BY H.PAYMENT_DATE, H.ID")
            .arg(PartyNameSql(QStringLiteral("C")), PartyNameSql(QStringLiteral("CL")), AWhere),
        ABinds);
    const TServerRow h(q);
    while (q.next()) {
        const int header = h.Int(QStringLiteral("ID"));
        const bool writeOff = h.Flag(QStringLiteral("WRITE_OFF"));
        const Currency held = KalmoraPaymentLedger::HeaderHeld(db, header);
        const TRow common{{QStringLiteral("CLIENT_ID"), h[QStringLiteral("CLIENT_ID")]},
                          {QStringLiteral("CLIENT_NAME"), h[QStringLiteral("CLIENT_NAME")]},
                          {QStringLiteral("INCIDENT_ID"), h[QStringLiteral("INCIDENT_ID")]},
                          {QStringLiteral("PARTY_ID"), h[QStringLiteral("PARTY_ID")]},
                          {QStringLiteral("CHARGED_TO"), h[QStringLiteral("CHARGED_TO")]},
                          {QStringLiteral("CONTACT_TYPE"), h[QStringLiteral("CONTACT_TYPE")]},
                          {QStringLiteral("LOCATION_ID"), h[QStringLiteral("LOCATION_ID")]},
                          {QStringLiteral("DELETED"), QStringLiteral("N")}};
        TRow top = common;
        top.insert(TRow{{QStringLiteral("ID"), header},
                        {QStringLiteral("TRANSACTION_TYPE"), int(writeOff ? kWriteOff : kPayment)},
                        {QStringLiteral("TRANSACTION_DATE"), h.Date(QStringLiteral("PAYMENT_DATE"))},
                        {QStringLiteral("CODE"), h[QStringLiteral("CODE")]},
                        {QStringLiteral("DESCRIPTION"), h[QStringLiteral("DESCRIPTION")]},
                        {QStringLiteral("PAID"), CurrencyToVariant(writeOff ? Currency() : held)},
                        {QStringLiteral("ADJ"), CurrencyToVariant(writeOff ? held : Currency())}});
        ARows << top;
        ++ATotals.Payments;
        // What its reversals handed back of its applied lines (negative lines
        // of their own) is no longer held: the totals, as what is owed, net it.
        Currency reversed;
        QSqlQuery r = SQLExec(db, QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF = ?"), {header});
        while (r.next())
            reversed += KalmoraPaymentLedger::HeaderHeld(db, r.value(0).toInt());
        ATotals.Paid += held + reversed;
        // Without the children they are still read: the totals count them.
        QList<TRow> unsent;
        QList<TRow> &children = AChildren ? ARows : unsent;
        AddAppliedRows(db, header, writeOff, common, children, ATotals);
        AddUnappliedRow(db, header, common, children);
        AddLaterEntries(db, header, common, children);
    }
}

TRow TotalsRow(const TPaymentTotals &ATotals, const Currency &ADue)
{
    return TRow{{QStringLiteral("ID"), 0},
                {QStringLiteral("TRANSACTION_TYPE"), int(kTotals)},
                {QStringLiteral("QUANTITY"), QString::number(ATotals.Payments)},
                {QStringLiteral("QUANTITY_UNIT"), QStringLiteral("payment(s)")},
                {QStringLiteral("CHARGED"), CurrencyToVariant(ATotals.Charged)},
                {QStringLiteral("BILLED"), CurrencyToVariant(ATotals.Billed)},
                {QStringLiteral("PAID"), CurrencyToVariant(ATotals.Paid)},
                {QStringLiteral("DUE"), CurrencyToVariant(ADue)}};
}

// "INCIDENT_PAYMENTS" ("IncidentID", "Options" 0 all, 1 the client's own, 2
// other payers', "UserID"): every live payment entry of the incident (write-
// offs as kind 7) followed by what became of it, then the totals row.
TSOAReply IncidentPayments(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("Options"), QStringLiteral("UserID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int options = VarToInt(call.Param(QStringLiteral("Options")));
    if (options < 0 || options > 2)
        throw Exception(QStringLiteral("Invalid payment option <%1>.").arg(options));
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        const int client = SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
        if (client <= 0)
            return;
        const QString party = options == 1 ? QStringLiteral("H.PARTY_ID = ?")
                              : options == 2 ? QStringLiteral("COALESCE(H.PARTY_ID, 0) <> ?")
                                             : QStringLiteral("? > 0");
        TPaymentTotals totals;
        AddPaymentEntries(db, QStringLiteral("H.INCIDENT_ID = ? AND ") + party, {incident, client}, true, rows, totals);
        // Charged and billed are the incident's, as the other views of the
        // account show them (of the client's lines or the other payers',
        // as the option picks the payments).
        const QString side = options == 1 ? QStringLiteral(" AND X.CLIENT_SIDE = 1")
                             : options == 2 ? QStringLiteral(" AND X.CLIENT_SIDE = 0")
                                            : QString();
        QSqlQuery sums = SQLExec(db,
                                 QStringLiteral("SELECT %1, %2 FROM (%3) X WHERE X.INCIDENT_ID = ?%4")
                                     .arg(KalmoraPaymentLedger::ExactSumSql(QStringLiteral("X.CHARGED")),
                                          KalmoraPaymentLedger::ExactSumSql(QStringLiteral("X.BILLED")),
                                          KalmoraPaymentLedger::LedgerLinesSql(), side),
                                 {incident});
        if (sums.next()) {
            totals.Charged = VarToCurrency(sums.value(0).toString());
            totals.Billed = VarToCurrency(sums.value(1).toString());
        }
        rows << TotalsRow(totals, KalmoraPaymentLedger::IncidentOwed(db, incident));
    });
    return CatalogueRowsReply(Operation, QStringLiteral("INCIDENT_PAYMENTS"), rows, call.DefinitionsOnly());
}

// "PAYOR_PAYMENTS" ("PayorID", "StartDate", "EndDate" null for no end,
// "PaymentType" "P" payments, "A" adjustments, "" all): the payor's live
// entries of those days across its clients, without their details (the
// view reads them when a payment is opened), then the totals row.
TSOAReply PayorPayments(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PayorID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                       QStringLiteral("PaymentType")});
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    const QString start = ParamDay(call, QStringLiteral("StartDate"));
    const QVariant endValue = call.Param(QStringLiteral("EndDate"));
    const bool open = endValue.isNull() || VarToStr(endValue).isEmpty();
    const QString end = open ? QStringLiteral("9999-12-31") : ParamDay(call, QStringLiteral("EndDate"));
    const QString type = VarToStr(call.Param(QStringLiteral("PaymentType")));
    if (!type.isEmpty() && type != QLatin1String("P") && type != QLatin1String("A"))
        throw Exception(QStringLiteral("Invalid payment type <%1>.").arg(type));
    const QString kind = type == QLatin1String("P")   ? QStringLiteral(" AND COALESCE(H.WRITE_OFF, 'N') <> 'Y'")
                         : type == QLatin1String("A") ? QStringLiteral(" AND H.WRITE_OFF = 'Y'")
                                                      : QString();
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        TPaymentTotals totals;
        AddPaymentEntries(db, QStringLiteral("H.PARTY_ID = ? AND substr(H.PAYMENT_DATE, 1, 10) BETWEEN ? AND ?") + kind,
                          {payor, start, end}, false, rows, totals);
        rows << TotalsRow(totals, Currency());
    });
    return CatalogueRowsReply(Operation, QStringLiteral("PAYOR_PAYMENTS"), rows, call.DefinitionsOnly());
}

// "PAYMENT_DETAILS" ("PaymentHeaderID", "UserID"): what became of one
// entry's money, without the entry itself.
TSOAReply PaymentDetails(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PaymentHeaderID"), QStringLiteral("UserID")});
    const int header = VarToInt(call.Param(QStringLiteral("PaymentHeaderID")));
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        TPaymentTotals totals;
        AddPaymentEntries(db, QStringLiteral("H.ID = ?"), {header}, true, rows, totals);
        if (!rows.isEmpty())
            rows.removeFirst();
    });
    return CatalogueRowsReply(Operation, QStringLiteral("PAYMENT_DETAILS"), rows, call.DefinitionsOnly());
}

// "VoidReversePayment" (reversal entry) and "VoidReversePayments" (comma
// list): the reversals stop counting, so what they reversed counts again;
// unapplied money a reversal used up comes back. Answers how many were
// voided; a call that names no reversal still counting is refused.
TSOAReply VoidReversePayments(TKalmoraServer &server, TCall &call)
{
    const QList<int> ids = IDList(call.Arg(0));
    if (ids.isEmpty())
        return Value(0);
    int voided = 0;
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            const QList<int> reversals = KalmoraServerRows::SQLIntColumn(
                db,
                QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE ID IN (%1) AND REVERSAL_OF IS NOT NULL AND "
                               "COALESCE(VOIDED, 'N') <> 'Y'")
                    .arg(IDsIn()),
                {IDArray(ids)});
            for (const int reversal : reversals) {
                const QList<int> fees = KalmoraServerRows::SQLIntColumn(
                    db, QStringLiteral("SELECT TRANSACTIONFEE_ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND "
                                       "TRANSACTIONFEE_ID IS NOT NULL"),
                    {reversal});
                SQLExec(db,
                        QStringLiteral("UPDATE PAYMENT_HEADER SET VOIDED = 'Y', VOIDED_BY = ?, VOIDED_AT = ?, COMMENTS = "
                                       "TRIM(COALESCE(COMMENTS, '') || ' Voided by ' || ? || ' on ' || ?) WHERE ID = ?"),
                        {call.Session.UserID, QDateTime::currentDateTime().toString(Qt::ISODate), call.Session.UserName,
                         QDate::currentDate().toString(Qt::ISODate), reversal});
                SQLExec(db, QStringLiteral("UPDATE PAYMENT SET DELETED = 'N', COMMENTS = NULL WHERE DELETED = 'Y' AND "
                                           "TRANSACTIONFEE_ID IS NULL AND COMMENTS = ?"),
                        {QStringLiteral("Reversed by payment %1").arg(reversal)});
                KalmoraPaymentLedger::RefreshInvoiceBalances(db, fees);
                ++voided;
            }
        });
    });
    if (voided == 0)
        return TSOAReply::Error(QStringLiteral("Nothing was voided: the reversal(s) chosen are voided already."));
    return Value(voided);
}

// "SetPaymentLocation" (payment entry, location): where the payment was taken.
TSOAReply SetPaymentLocation(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::ChangePaymentLocation, QStringLiteral("change a payment's location"));
    const int header = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(1));
    if (location <= 0)
        throw Exception(QStringLiteral("No location for the payment."));
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE ID = ?"), {location}).toInt() == 0)
            throw Exception(QStringLiteral("The location %1 does not exist.").arg(location));
        KalmoraPaymentLedger::CheckHeaderChangeable(db, header);
        SQLExec(db, QStringLiteral("UPDATE PAYMENT_HEADER SET LOCATION_ID = ? WHERE ID = ?"), {location, header});
        changed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    if (changed == 0)
        throw Exception(QStringLiteral("The payment %1 does not exist.").arg(header));
    return Value(location);
}

void CreateSchema(TKalmoraServer &) {}

// A reversal is voided by deleting it: the client's account by payment
// deletes it with the right that deletes payments, the payor's with the one
// that unapplies them.
TKalmoraAccess ReversalVoid()
{
    return WriteAny({{KalmoraActionRights::DeleteOverpayments, KalmoraRightBits::Access}, {KalmoraActionRights::DeletePayments, KalmoraRightBits::Access}});
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {{Operation, "INCIDENT_PAYMENTS", IncidentPayments,
                                                         ReadRight(KalmoraScreens::AccountViews())},
                                                        {Operation, "PAYOR_PAYMENTS", PayorPayments,
                                                         ReadRight(KalmoraScreens::AccountViews())},
                                                        {Operation, "PAYMENT_DETAILS", PaymentDetails,
                                                         ReadRight(KalmoraScreens::AccountViews())},
                                                        {Operation, "VoidReversePayment", VoidReversePayments,
                                                         ReversalVoid()},
                                                        {Operation, "VoidReversePayments", VoidReversePayments,
                                                         ReversalVoid()},
                                                        {Operation, "SetPaymentLocation", SetPaymentLocation,
                                                         WriteRight({KalmoraActionRights::ChangePaymentLocation}, KalmoraRightBits::Access)}});
    server.DeclareArguments(Operation, QStringLiteral("SetPaymentLocation"),
                            KalmoraServerArguments::Declared({"Entry=id!", "Location=id!"}));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("VoidReversePayment"),
                            KalmoraServerArguments::Declared({"Reversals=ids"}));
    server.DeclareArguments(Operation, QStringLiteral("VoidReversePayments"),
                            KalmoraServerArguments::Declared({"Reversals=ids"}));
}

void LoadDemo(TKalmoraServer &) {}

} // namespace KalmoraServerAccountByPaymentArea

namespace {
const TKalmoraServerAreaRegistrar AccountByPaymentArea({"AccountByPayment",
                                                        KalmoraServerAccountByPaymentArea::CreateSchema,
                                                        KalmoraServerAccountByPaymentArea::Register,
                                                        KalmoraServerAccountByPaymentArea::LoadDemo});
} // namespace
