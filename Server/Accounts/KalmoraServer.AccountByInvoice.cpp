// A client's account by invoice on the development server: the invoices of
// an incident with their service lines, transfers and payments, the group of
// the client's unapplied payments, and the work done on them from that view:
// comments on unapplied payments, deleting invoices, unapplying payments,
// voiding unapplied payments and moving one to another incident.
//
// Everything is read from the invoice rows (INVOICE, INVOICE_LINE), the
// charge lines (TRANSACTION_FEE of SERVICE_TRANSACTION) and the payment
// ledger (KalmoraServer.Payments.h); amounts are summed in Currency.
#include "Core/KalmoraServerArguments.h"
#include "Core/KalmoraServer.h"

#include "Currency.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.ServiceQuantity.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerRows.h"
#include "Core/KalmoraServerDB.h"
#include "SOADataStream.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>

namespace KalmoraServerAccountByInvoiceArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::IDList;
using KalmoraServerAreaHelpers::IDArray;
using KalmoraServerAreaHelpers::IDsIn;
using KalmoraServerAreaHelpers::PartyNameSql;
using KalmoraServerAreaHelpers::Value;
using TRow = QHash<QString, QVariant>;

// The same name serves two purposes: Register files the handlers under it, and RowsReply looks up
// the row layouts in the catalogue with it. A handler registered under another service, as
// InvoicesClientList is, does not go through RowsReply.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// Transaction kinds of the account trees.
enum TKind { kService = 2, kTransferFrom = 4, kInvoice = 5, kPayment = 6, kOverpaymentHeader = 7, kOverpayment = 8,
             kTransferTo = 9, kTotals = 10 };

// Amounts a handler built itself are Currency; stored ones are read through their text.
inline Currency Money(const QVariant &AValue)
{
    // Every amount taken back out of a TRow or out of a single-value query passes through here, so
    // sums and comparisons with zero are made in Currency and not on a QVariant of unknown inner
    // type.
    return KalmoraServerRows::StoredMoney(AValue);
}

// The name a party goes by in the account views.
// Rows built here go out with the fields the catalogue declares for the function.
TSOAReply RowsReply(const TCall &call, const QString &AFunc, const QList<TRow> &ARows)
{
    // The field list comes from the catalogue entry of AFunc and not from the keys of the rows, so
    // a new field in a TRow has to be declared there as well. When the caller asks for definitions
    // only, the rows are left out but the writer still finishes, which gives a reply that
    // describes the fields and holds no data.
    TKalmoraCatalogueRowsWriter writer(Operation, AFunc);
    if (!call.DefinitionsOnly())
        for (const TRow &row : ARows)
            writer.Add(row);
    TSOAReply r;
    r.ResultStream = writer.Finish();
    return r;
}

// What a charge line stands at in the ledger.
struct TFeeLineFigures
{
    Currency Paid, WriteOff, Transferred, Due;
};

TFeeLineFigures FeeLineFigures(QSqlDatabase &db, int AFeeID)
{
    // The braces fill TFeeLineFigures by position: Paid, WriteOff, Transferred, Due. Reordering
    // the members of the struct without reordering this list would put amounts under the wrong
    // heading with no compile error, since all four are Currency.
    const KalmoraPaymentLedger::TLineFigures l = KalmoraPaymentLedger::LineFigures(db, AFeeID);
    return {l.Paid, l.WrittenOff, l.Transferred, l.Due};
}

// The charge lines of an invoice, in the order they were invoiced.
QList<int> InvoiceFeeLines(QSqlDatabase &db, int AInvoiceID)
{
    // Ordered by the invoice line's ID, which differs from ordering by the charge line returned.
    // An invoice without lines gives an empty list, and the callers then add up nothing and end
    // with zero amounts.
    QList<int> fees;
    fees << KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT TRANSACTIONFEE_ID FROM INVOICE_LINE WHERE INVOICE_ID = ? ORDER BY ID"),
                          {AInvoiceID});
    return fees;
}

// One invoice as a top row: billed is what was invoiced, the rest is where
// its charge lines stand now.
TRow InvoiceRow(QSqlDatabase &db, const TServerRow &q)
{
    const int id = q.Int(QStringLiteral("ID"));
    // These four sums are read from the ledger at the moment of the call, so they move whenever a
    // payment is applied, unapplied, written off or voided. Nothing here relies on a balance
    // stored with the invoice row.
    Currency paid, writeOff, transferred, due;
    for (const int fee : InvoiceFeeLines(db, id)) {
        const TFeeLineFigures f = FeeLineFigures(db, fee);
        paid += f.Paid;
        writeOff += f.WriteOff;
        transferred += f.Transferred;
        due += f.Due;
    }
    // Billed is added up from the amounts kept on the invoice lines, not from the ledger. With
    // lines of 110.00 and 45.00 it is 155.00, and it stays so after 110.00 is paid, when the
    // ledger sums give paid 110.00 and due 45.00.
    Currency billed;
    QSqlQuery lines = SQLExec(db, QStringLiteral("SELECT AMOUNT FROM INVOICE_LINE WHERE INVOICE_ID = ?"), {id});
    while (lines.next())
        billed += TServerRow(lines).Money(QStringLiteral("AMOUNT"));
    const QString number = q.Str(QStringLiteral("INVOICE_NO"));
    // The caller's query must supply every column read here, CHARGED_TO and CONTACT_TYPE included,
    // because those come from a join and not from INVOICE. What CHARGED_TO names depends on that
    // join: the payer for an incident's invoices, the client for a payor's. The DELETED flag is
    // normalised to Y or N, which lets later filters compare it with plain text.
    return TRow{{QStringLiteral("ID"), id},
                {QStringLiteral("TRANSACTION_TYPE"), int(kInvoice)},
                {QStringLiteral("NUMBER"), q[QStringLiteral("INVOICE_NO")]},
                {QStringLiteral("TRANSACTION_DATE"), q.Date(QStringLiteral("INVOICE_DATE"))},
                {QStringLiteral("CLIENT_ID"), q[QStringLiteral("CLIENT_ID")]},
                {QStringLiteral("INCIDENT_ID"), q[QStringLiteral("INCIDENT_ID")]},
                {QStringLiteral("PARTY_ID"), q[QStringLiteral("PARTY_ID")]},
                {QStringLiteral("INVOICESTYLE_ID"), q[QStringLiteral("INVOICESTYLE_ID")]},
                {QStringLiteral("DELETED"), BoolToYN(q.Flag(QStringLiteral("DELETED")))},
                {QStringLiteral("CHARGED_TO"), q[QStringLiteral("CHARGED_TO")]},
                {QStringLiteral("CONTACT_TYPE"), q[QStringLiteral("CONTACT_TYPE")]},
                {QStringLiteral("DESCRIPTION"), QStringLiteral("Invoice #%1").arg(number)},
                {QStringLiteral("CHARGED"), CurrencyToVariant(billed)},
                {QStringLiteral("BILLED"), CurrencyToVariant(billed)},
                {QStringLiteral("PAID"), CurrencyToVariant(paid)},
                {QStringLiteral("ADJ"), CurrencyToVariant(writeOff)},
                {QStringLiteral("TRANSFER_AMOUNT"), CurrencyToVariant(transferred)},
                {QStringLiteral("DUE"), CurrencyToVariant(due)}};
}

// Live unapplied payments of the headers AWhere picks (binds ABinds), each
// row carrying ACommon too.
QList<TRow> OverpaymentRows(QSqlDatabase &db, const QString &AWhere, const QVariantList &ABinds, const TRow &ACommon)
{
    // The condition in AWhere is pasted into the SQL, so it may refer only to the aliases P, H, C
    // and M, and its placeholders must match ABinds in number and order. Being unapplied means
    // TRANSACTIONFEE_ID is NULL. Write-off entries are excluded because they bring in no money
    // that could still be applied.
    QList<TRow> rows;
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT P.ID, H.PAYMENT_DATE, H.PARTY_ID, %1 AS CHARGED_TO, C.CONTACT_TYPE, M.CODE, "
                       "COALESCE(NULLIF(H.DESCRIPTION, ''), M.DESCRIPTION, 'Payment') AS DESCRIPTION, P.AMOUNT, P.COMMENTS "
                       "FROM PAYMENT P JOIN "
                       "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID LEFT JOIN CONTACT C ON C.ID = H.PARTY_ID LEFT JOIN "
                       "PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID WHERE P.TRANSACTIONFEE_ID IS NULL AND %2 AND "
                       "COALESCE(H.WRITE_OFF, 'N') <> 'Y' AND %3 ORDER BY H.PAYMENT_DATE, P.ID")
            .arg(PartyNameSql(QStringLiteral("C")), KalmoraPaymentLedger::LiveLineCondition(), AWhere),
        ABinds);
    // Built once, before the loop, because it reads from whichever row the query currently stands
    // on. Values are therefore only good after next() has returned true and must be copied into
    // the TRow before the following next().
    const TServerRow row(q);
    while (q.next()) {
        // A line whose amount is zero has nothing left to apply. Leaving it out also matters to
        // AddOverpaymentGroup: if only such lines exist the list stays empty and no group header
        // is shown.
        const Currency amount = row.Money(QStringLiteral("AMOUNT"));
        if (amount == Currency())
            continue;
        TRow r = ACommon;
        // Inserting one hash into another replaces the values of keys both have, so the payment's
        // own fields win over whatever ACommon carried. LINKS holds just this payment line's ID as
        // text, the same field that PaymentEntryRows fills with a comma list.
        r.insert(TRow{{QStringLiteral("ID"), row[QStringLiteral("ID")]},
                      {QStringLiteral("TRANSACTION_TYPE"), int(kOverpayment)},
                      {QStringLiteral("TRANSACTION_DATE"), row.Date(QStringLiteral("PAYMENT_DATE"))},
                      {QStringLiteral("PARTY_ID"), row[QStringLiteral("PARTY_ID")]},
                      {QStringLiteral("CHARGED_TO"), row[QStringLiteral("CHARGED_TO")]},
                      {QStringLiteral("CONTACT_TYPE"), row[QStringLiteral("CONTACT_TYPE")]},
                      {QStringLiteral("CODE"), row[QStringLiteral("CODE")]},
                      {QStringLiteral("DESCRIPTION"), row[QStringLiteral("DESCRIPTION")]},
                      {QStringLiteral("PAID"), CurrencyToVariant(amount)},
                      {QStringLiteral("COMMENTS"), row[QStringLiteral("COMMENTS")]},
                      {QStringLiteral("LINKS"), row.Str(QStringLiteral("ID"))},
                      {QStringLiteral("DELETED"), QStringLiteral("N")}});
        rows << r;
    }
    return rows;
}

// The group of unapplied payments (a top row with AHeader's fields and the
// sum) followed by the payments; what is due goes down by the sum, and
// what was paid goes up by it when APaid is given.
void AddOverpaymentGroup(QList<TRow> &ARows, const QList<TRow> &AOverpayments, const TRow &AHeader, Currency &ADue,
                         Currency *APaid = nullptr)
{
    // Without payments there is no header row either, and the totals stay as they were. The caller
    // can therefore call this without checking the list first.
    if (AOverpayments.isEmpty())
        return;
    Currency total;
    for (const TRow &r : AOverpayments)
        total += Money(r.value(QStringLiteral("PAID")));
    // The group's own fields are inserted after AHeader's and replace them on a clash. DUE is the
    // negated sum, since unapplied money counts in the payer's favour: payments of 35.00 and 25.00
    // give a header with PAID 60.00 and DUE -60.00.
    TRow header = AHeader;
    header.insert(TRow{{QStringLiteral("TRANSACTION_TYPE"), int(kOverpaymentHeader)},
                       {QStringLiteral("CHARGED_TO"), QStringLiteral("Unapplied payments")},
                       {QStringLiteral("PAID"), CurrencyToVariant(total)},
                       {QStringLiteral("DUE"), CurrencyToVariant(Currency() - total)},
                       {QStringLiteral("DELETED"), QStringLiteral("N")}});
    // The header has to come directly before its payments, as the order of the rows is what shows
    // which group they belong to. ADue is changed in place: invoices that owe 203.00 with 60.00
    // unapplied leave 143.00 due in the totals row, so this must run before the caller builds that
    // row.
    ARows << header << AOverpayments;
    ADue -= total;
    if (APaid)
        *APaid += total;
}

// The totals of the rows shown (kind 10): the invoiced services, what the
// ledger says their charge lines were billed (each line once, transfers
// away taken off, as the invoices' transfer rows show), what was paid or
// written off on them and what they still owe; the unapplied payments group
// adds to paid and takes from due.
struct TInvoiceTotals
{
    int Services = 0;
    Currency Billed, Paid, Due;
    // The charge lines already counted into Billed. It is kept across calls to Add, so one
    // TInvoiceTotals has to serve a whole view: with a fresh one for each invoice, a charge line
    // standing on two live invoices would be billed twice.
    QSet<int> Lines;
    // Adds a live invoice row.
    void Add(QSqlDatabase &db, const TRow &AInvoice)
    {
        // AInvoice must be a row made by InvoiceRow, because ID, PAID, ADJ and DUE are read back
        // from it. Callers keep deleted invoices away from this method, as it does not look at the
        // DELETED field itself.
        const QList<int> fees = InvoiceFeeLines(db, AInvoice.value(QStringLiteral("ID")).toInt());
        Services += int(fees.size());
        for (const int fee : fees)
            if (!Lines.contains(fee)) {
                Lines.insert(fee);
                Billed += KalmoraPaymentLedger::LineFigures(db, fee).Billed;
            }
        // Write-offs are added to what was paid, so the totals row has no separate adjustment:
        // 110.00 paid and 5.00 written off show as 115.00.
        Paid += Money(AInvoice.value(QStringLiteral("PAID"))) + Money(AInvoice.value(QStringLiteral("ADJ")));
        Due += Money(AInvoice.value(QStringLiteral("DUE")));
    }
    TRow Row() const
    {
        // The ID 0 marks a row that stands for no stored record; the kind tells it apart from the
        // others. QUANTITY goes out as text with its unit in a field of its own.
        return TRow{{QStringLiteral("ID"), 0},
                    {QStringLiteral("TRANSACTION_TYPE"), int(kTotals)},
                    {QStringLiteral("QUANTITY"), QString::number(Services)},
                    {QStringLiteral("QUANTITY_UNIT"), QStringLiteral("service(s)")},
                    {QStringLiteral("BILLED"), CurrencyToVariant(Billed)},
                    {QStringLiteral("PAID"), CurrencyToVariant(Paid)},
                    {QStringLiteral("DUE"), CurrencyToVariant(Due)}};
    }
};

// "IncidentInvoices" ("IncidentID", "Actived" Y unpaid, N paid, X all,
// "UserID"): the invoices of the incident, then the group of unapplied
// payments with its payments, then the totals row (kind 10).
TSOAReply IncidentInvoices(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    // Case and surrounding blanks do not matter. An empty option is let through and behaves like Y
    // in the tests below, since those compare only with X and N.
    const QString option = VarToStr(call.Param(QStringLiteral("Actived"))).trimmed().toUpper();
    if (!option.isEmpty() && option != QLatin1String("Y") && option != QLatin1String("N") && option != QLatin1String("X"))
        throw Exception(QStringLiteral("Invalid option <%1> of IncidentInvoices.").arg(option));
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        // The client is taken from the incident because the group of unapplied payments needs it
        // for its rows. For an unknown incident the handler leaves at once, so the reply has no
        // rows at all, not even the totals row.
        const int client =
            SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
        if (client <= 0)
            return;
        TInvoiceTotals totals;
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT V.ID, V.INVOICE_NO, V.INVOICE_DATE, V.CLIENT_ID, V.INCIDENT_ID, V.PARTY_ID, "
                           "V.INVOICESTYLE_ID, V.DELETED, %1 AS CHARGED_TO, C.CONTACT_TYPE FROM INVOICE V LEFT JOIN CONTACT C ON C.ID = "
                           "V.PARTY_ID WHERE V.INCIDENT_ID = ? ORDER BY V.INVOICE_DATE, V.ID")
                .arg(PartyNameSql(QStringLiteral("C"))),
            {incident});
        const TServerRow invoice(q);
        while (q.next()) {
            const bool deleted = invoice.Flag(QStringLiteral("DELETED"));
            const TRow row = InvoiceRow(db, invoice);
            // Settled means exactly zero. An invoice with a negative due is not settled and
            // therefore shows among the unpaid ones. For Y the test below skips settled rows (true
            // != false), and for N it skips the unsettled ones (false != true).
            const bool settled = Money(row.value(QStringLiteral("DUE"))) == Currency();
            // Deleted invoices show only among all.
            if (option != QLatin1String("X") && (deleted || settled != (option == QLatin1String("N"))))
                continue;
            rows << row;
            if (!deleted)
                totals.Add(db, row);
        }
        // Unapplied money is still open, so it is left out of the view of paid invoices. In the
        // other views it lowers the due and raises the paid figure of the totals, which is why
        // this comes before the totals row is added. The incident is bound twice because the
        // ledger's condition takes it in two places.
        if (option != QLatin1String("N")) {
            AddOverpaymentGroup(rows,
                                OverpaymentRows(db, KalmoraPaymentLedger::IncidentUnappliedCondition(), {incident, incident},
                                                {{QStringLiteral("CLIENT_ID"), client}, {QStringLiteral("INCIDENT_ID"), incident}}),
                                {{QStringLiteral("ID"), incident},
                                 {QStringLiteral("CLIENT_ID"), client},
                                 {QStringLiteral("INCIDENT_ID"), incident},
                                 {QStringLiteral("PARTY_ID"), client}},
                                totals.Due, &totals.Paid);
        }
        rows << totals.Row();
    });
    return RowsReply(call, QStringLiteral("IncidentInvoices"), rows);
}

// What every row of an invoice's detail shares, and the invoice's payer
// that lines without one of their own go to.
struct TInvoiceHead
{
    // Common is copied into each service, transfer and payment row of the detail, and the fields
    // special to a row are inserted over it. It holds only the fields that are the same for the
    // whole invoice.
    TRow Common;
    QVariant Party, PartyName, ContactType;
};

// The invoice's head; false for no such invoice (of the incident, when one is named).
bool ReadInvoiceHead(QSqlDatabase &db, int AInvoice, int AIncident, TInvoiceHead &AHead)
{
    // The incident is bound twice: the first one switches the check off when it is zero or below,
    // the second compares. An invoice of another incident is treated like one that does not exist,
    // so AHead stays untouched and the caller must not use it after a false answer.
    QSqlQuery head = SQLExec(db,
                             QStringLiteral("SELECT V.CLIENT_ID, V.INCIDENT_ID, V.PARTY_ID, V.INVOICESTYLE_ID, V.DELETED, %1 AS "
                                            "PARTY_NAME, C.CONTACT_TYPE FROM INVOICE V LEFT JOIN CONTACT C ON C.ID = V.PARTY_ID "
                                            "WHERE V.ID = ? AND (? <= 0 OR V.INCIDENT_ID = ?)")
                                 .arg(PartyNameSql(QStringLiteral("C"))),
                             {AInvoice, AIncident, AIncident});
    if (!head.next())
        return false;
    const TServerRow h(head);
    AHead.Party = h[QStringLiteral("PARTY_ID")];
    AHead.PartyName = h[QStringLiteral("PARTY_NAME")];
    AHead.ContactType = h[QStringLiteral("CONTACT_TYPE")];
    // Asked for any incident (-1), the lines carry the invoice's own.
    AHead.Common = {{QStringLiteral("CLIENT_ID"), h[QStringLiteral("CLIENT_ID")]},
                    {QStringLiteral("INCIDENT_ID"), AIncident > 0 ? QVariant(AIncident) : h[QStringLiteral("INCIDENT_ID")]},
                    {QStringLiteral("INVOICESTYLE_ID"), h[QStringLiteral("INVOICESTYLE_ID")]},
                    {QStringLiteral("DELETED"), BoolToYN(h.Flag(QStringLiteral("DELETED")))}};
    return true;
}

// The row of one service line of the invoice, with its ledger figures.
TRow InvoiceLineRow(QSqlDatabase &db, const TServerRow &ALine, const TInvoiceHead &AHead)
{
    // The row is identified by the charge line and not by the invoice line, so its ID is the one
    // that the applied-amount handlers and the ledger work with. CHARGED and BILLED come from the
    // invoice line as it was invoiced, while PAID, ADJ, TRANSFER_AMOUNT and DUE are the ledger's
    // figures now.
    const int fee = ALine.Int(QStringLiteral("TRANSACTIONFEE_ID"));
    const TFeeLineFigures f = FeeLineFigures(db, fee);
    TRow row = AHead.Common;
    row.insert(QStringLiteral("ID"), fee);
    row.insert(QStringLiteral("TRANSACTION_TYPE"), int(kService));
    row.insert(QStringLiteral("TRANSACTION_DATE"), ALine.Date(QStringLiteral("SERVICE_DATE")));
    row.insert(QStringLiteral("QUANTITY"), KalmoraServiceQuantity::QuantityText(ALine));
    row.insert(QStringLiteral("CODE"), ALine[QStringLiteral("CODE")]);
    row.insert(QStringLiteral("DESCRIPTION"), ALine[QStringLiteral("DESCRIPTION")]);
    row.insert(QStringLiteral("PROVIDER"), ALine[QStringLiteral("PROVIDER")]);
    row.insert(QStringLiteral("CHARGED"), CurrencyToVariant(ALine.Money(QStringLiteral("AMOUNT"))));
    row.insert(QStringLiteral("BILLED"), CurrencyToVariant(ALine.Money(QStringLiteral("AMOUNT"))));
    row.insert(QStringLiteral("PAID"), CurrencyToVariant(f.Paid));
    row.insert(QStringLiteral("ADJ"), CurrencyToVariant(f.WriteOff));
    row.insert(QStringLiteral("TRANSFER_AMOUNT"), CurrencyToVariant(f.Transferred));
    row.insert(QStringLiteral("DUE"), CurrencyToVariant(f.Due));
    // A line without a payer of its own goes to the invoice's.
    for (const auto &[field, fallback] : {std::pair{QStringLiteral("PARTY_ID"), AHead.Party},
                                          std::pair{QStringLiteral("CHARGED_TO"), AHead.PartyName},
                                          std::pair{QStringLiteral("CONTACT_TYPE"), AHead.ContactType}})
        row.insert(field, ALine.IsNull(field) ? fallback : ALine[field]);
    return row;
}

// The balances of a service line moved to another payer.
void AddTransferRows(QSqlDatabase &db, int AFee, const QVariant &ACode, const TInvoiceHead &AHead,
                     QList<TRow> &ARows)
{
    // Rows go to a list of their own that the caller appends after all the service lines.
    // Transfers marked deleted are left out, and a charge line without transfers adds nothing.
    QSqlQuery t = SQLExec(db,
                          QStringLiteral("SELECT B.ID, B.TRANSFER_DATE, B.AMOUNT, B.PARTY_ID, %1 AS PARTY_NAME, "
                                         "B.COMMENTS FROM "
                                         "BALANCE_TRANSFER B LEFT JOIN CONTACT C ON C.ID = B.PARTY_ID WHERE "
                                         "B.TRANSACTIONFEE_ID = ? AND COALESCE(B.DELETED, 'N') <> 'Y' ORDER BY B.ID")
                              .arg(PartyNameSql(QStringLiteral("C"))),
                          {AFee});
    const TServerRow transfer(t);
    while (t.next()) {
        TRow tr = AHead.Common;
        tr.insert(QStringLiteral("ID"), transfer[QStringLiteral("ID")]);
        tr.insert(QStringLiteral("TRANSACTION_TYPE"), int(kTransferTo));
        tr.insert(QStringLiteral("TRANSACTION_DATE"), transfer.Date(QStringLiteral("TRANSFER_DATE")));
        tr.insert(QStringLiteral("CODE"), ACode);
        tr.insert(QStringLiteral("DESCRIPTION"), QStringLiteral("Transfer to %1").arg(transfer.Str(QStringLiteral("PARTY_NAME"))));
        // The amount is negated because it leaves this invoice: a transfer of 45.00 shows as
        // BILLED -45.00. The row's PARTY_ID and description name the payer the balance went to,
        // while CHARGED_TO keeps the payer of the invoice it was taken from.
        tr.insert(QStringLiteral("BILLED"), CurrencyToVariant(Currency() - transfer.Money(QStringLiteral("AMOUNT"))));
        tr.insert(QStringLiteral("PARTY_ID"), transfer[QStringLiteral("PARTY_ID")]);
        tr.insert(QStringLiteral("CHARGED_TO"), AHead.PartyName);
        tr.insert(QStringLiteral("COMMENTS"), transfer[QStringLiteral("COMMENTS")]);
        ARows << tr;
    }
}

// One row per payment entry applied to the invoice's lines AFees.
QList<TRow> PaymentEntryRows(QSqlDatabase &db, const QList<int> &AFees, const TRow &ACommon)
{
    // IDsIn() writes the SQL for a list of IDs and IDArray packs the list into the single value
    // bound to it, so the number of placeholders does not grow with the list. The two have to be
    // used together.
    const QVariantList binds{IDArray(AFees)};
    QSqlQuery p = SQLExec(
        db,
        QStringLiteral("SELECT H.ID AS HEADER_ID, H.PAYMENT_DATE, H.PARTY_ID, %1 AS CHARGED_TO, C.CONTACT_TYPE, "
                       "M.CODE, COALESCE(NULLIF(H.DESCRIPTION, ''), M.DESCRIPTION, 'Payment') AS DESCRIPTION, "
                       "H.WRITE_OFF, P.ID AS PAYMENT_ID, P.AMOUNT FROM PAYMENT P JOIN "
                       "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID LEFT JOIN CONTACT C ON C.ID = H.PARTY_ID LEFT "
                       "JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID WHERE P.TRANSACTIONFEE_ID IN (%2) AND %3 "
                       "ORDER BY H.PAYMENT_DATE, H.ID, P.ID")
            .arg(PartyNameSql(QStringLiteral("C")), IDsIn(),
                 KalmoraPaymentLedger::LiveLineCondition()),
        binds);
    // A QHash has no dependable order, so the entries are remembered in the order the query first
    // meets them, which is by payment date and then by entry. The result is built from this list
    // at the end.
    QList<int> order;
    QHash<int, TRow> payments;
    const TServerRow payment(p);
    while (p.next()) {
        const int header = payment.Int(QStringLiteral("HEADER_ID"));
        if (!payments.contains(header)) {
            order << header;
            TRow pr = ACommon;
            pr.insert(QStringLiteral("ID"), header);
            pr.insert(QStringLiteral("TRANSACTION_TYPE"), int(kPayment));
            pr.insert(QStringLiteral("TRANSACTION_DATE"), payment.Date(QStringLiteral("PAYMENT_DATE")));
            for (const char *field : {"PARTY_ID", "CHARGED_TO", "CONTACT_TYPE", "CODE", "DESCRIPTION"})
                pr.insert(QLatin1String(field), payment[QLatin1String(field)]);
            // Both amounts start at zero because the first line of the entry is added to them just
            // like the later ones. An entry that is a write-off keeps PAID at zero, and an
            // ordinary one keeps ADJ at zero.
            pr.insert(QStringLiteral("PAID"), CurrencyToVariant(Currency()));
            pr.insert(QStringLiteral("ADJ"), CurrencyToVariant(Currency()));
            pr.insert(QStringLiteral("LINKS"), QString());
            payments.insert(header, pr);
        }
        // The reference stays good for the rest of this pass because the entry was inserted above
        // and nothing is added to the hash after this point. Two lines of one entry, 110.00 and
        // 45.00 with IDs 7 and 9, end as one row with PAID 155.00 and LINKS "7,9".
        TRow &pr = payments[header];
        const QString field = payment.Flag(QStringLiteral("WRITE_OFF")) ? QStringLiteral("ADJ") : QStringLiteral("PAID");
        pr.insert(field, CurrencyToVariant(Money(pr.value(field)) + payment.Money(QStringLiteral("AMOUNT"))));
        QString links = pr.value(QStringLiteral("LINKS")).toString();
        links += (links.isEmpty() ? QString() : QStringLiteral(",")) + payment.Str(QStringLiteral("PAYMENT_ID"));
        pr.insert(QStringLiteral("LINKS"), links);
    }
    QList<TRow> rows;
    for (const int header : order)
        rows << payments.value(header);
    return rows;
}

// "INVOICE_DETAIL" ("InvoiceHeaderID", "IncidentID"): the service lines of
// an invoice, the transfers of their balances and the payments applied to
// them (one row per payment entry, LINKS the payment lines it holds).
TSOAReply InvoiceDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("InvoiceHeaderID"), QStringLiteral("IncidentID")});
    const int invoice = VarToInt(call.Param(QStringLiteral("InvoiceHeaderID")));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        TInvoiceHead head;
        if (!ReadInvoiceHead(db, invoice, incident, head))
            return;
        // Collected apart from the rows so that the reply keeps its order: all service lines
        // first, then all transfers, then the payments.
        QList<TRow> transfers;
        QList<int> fees;
        // The joins to the charge line, its service and the fee are outer joins, so an invoice
        // line still shows when one of those records is gone. Code, description and date then fall
        // back to what the service or the invoice line itself holds.
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT L.TRANSACTIONFEE_ID, COALESCE(T.SERVICE_DATE, L.SERVICE_DATE) AS SERVICE_DATE, "
                           "%3, COALESCE(FE.CODE, T.DESCRIPTION) AS CODE, COALESCE(FE.DESCRIPTION, L.DESCRIPTION, "
                           "T.DESCRIPTION) AS DESCRIPTION, %1 AS PROVIDER, L.AMOUNT, F.PARTY_ID, %2 AS CHARGED_TO, "
                           "C.CONTACT_TYPE FROM INVOICE_LINE L LEFT JOIN TRANSACTION_FEE F ON "
                           "F.ID = L.TRANSACTIONFEE_ID LEFT JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID LEFT "
                           "JOIN FEE FE ON FE.ID = T.FEE_ID LEFT JOIN CONTACT PR ON PR.ID = T.PROVIDER_ID LEFT JOIN "
                           "CONTACT C ON C.ID = F.PARTY_ID WHERE L.INVOICE_ID = ? ORDER BY L.ID")
                .arg(PartyNameSql(QStringLiteral("PR")), PartyNameSql(QStringLiteral("C")),
                     KalmoraServiceQuantity::CountColumnsSql()),
            {invoice});
        const TServerRow line(q);
        while (q.next()) {
            const int fee = line.Int(QStringLiteral("TRANSACTIONFEE_ID"));
            fees << fee;
            rows << InvoiceLineRow(db, line, head);
            AddTransferRows(db, fee, line[QStringLiteral("CODE")], head, transfers);
        }
        rows << transfers;
        if (!fees.isEmpty())
            rows << PaymentEntryRows(db, fees, head.Common);
    });
    return RowsReply(call, QStringLiteral("INVOICE_DETAIL"), rows);
}

// The live unapplied amount of one payment line; 0 when it is applied,
// deleted, voided or unknown.
Currency UnappliedAmount(QSqlDatabase &db, int APaymentID)
{
    // A payment line that fails the condition gives no row, and the empty value read from that
    // becomes zero. Callers can therefore treat zero as nothing available without asking for the
    // reason.
    const QVariant amount = SQLScalar(
        db,
        QStringLiteral("SELECT P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE P.ID = ? AND "
                       "P.TRANSACTIONFEE_ID IS NULL AND %1")
            .arg(KalmoraPaymentLedger::LiveLineCondition()),
        {APaymentID});
    return Money(amount);
}

// "GetIncidentAppliedAmount" (incident, charge-line IDs, unapplied payment):
// what applying the payment to those lines would take, the smaller of the
// payment's unapplied amount and what the lines still owe.
TSOAReply GetIncidentAppliedAmount(TKalmoraServer &server, TCall &call)
{
    // Nothing is changed here; the answer is only a forecast for the caller. With lines that owe
    // 45.00 and 48.00 and a payment with 60.00 unapplied, it is min(93.00, 60.00) = 60.00. A
    // missing incident or an empty list of lines leaves it at zero.
    const int incident = VarToInt(call.Arg(0));
    const QList<int> fees = IDList(call.Arg(1));
    const int payment = VarToInt(call.Arg(2));
    Currency applied;
    server.Run([&](QSqlDatabase &db) {
        if (incident <= 0 || fees.isEmpty())
            return;
        Currency owed;
        for (const int fee : fees) {
            // Only lines of the incident count.
            const int of = SQLScalar(db,
                                     QStringLiteral("SELECT T.INCIDENT_ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T "
                                                    "ON T.ID = F.TRANSACTION_ID WHERE F.ID = ?"),
                                     {fee})
                               .toInt();
            const Currency due = of == incident ? KalmoraPaymentLedger::FeeLineDue(db, fee) : Currency();
            // Only lines that still owe are added. A line with a credit must not reduce what the
            // others can take: dues of 45.00 and -20.00 count as 45.00, not 25.00.
            if (due > Currency())
                owed += due;
        }
        const Currency available = UnappliedAmount(db, payment);
        applied = std::min(owed, available);
    });
    return Value(applied.ToString());
}

// "SetPaymentComments" (text, unapplied payment).
TSOAReply SetPaymentComments(TKalmoraServer &server, TCall &call)
{
    // Longer text is cut to 1024 characters without an error, so the stored comment may be shorter
    // than the one sent.
    const QString text = VarToStr(call.Arg(0)).left(1024);
    const int payment = VarToInt(call.Arg(1));
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        // This check runs before the update, so a payment line the ledger holds to be unchangeable
        // stops the handler with nothing written.
        KalmoraPaymentLedger::CheckLinesChangeable(db, {payment});
        SQLExec(db, QStringLiteral("UPDATE PAYMENT SET COMMENTS = ? WHERE ID = ?"), {text, payment});
        // SQLite's changes() reports on the last statement of the same connection, so it must
        // follow the UPDATE directly, inside the same Run. It counts matched rows even if the text
        // was the same, so saving an unchanged comment still answers 1, and 0 means that no such
        // payment line exists.
        changed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    if (changed == 0)
        throw Exception(QStringLiteral("The payment %1 does not exist.").arg(payment));
    return Value(changed);
}

// The live payment entries that hold the given payment lines.
QList<int> HeadersOf(QSqlDatabase &db, const QList<int> &APayments)
{
    QList<int> headers;
    if (APayments.isEmpty())
        return headers;
    const QVariantList binds{IDArray(APayments)};
    // DISTINCT makes an entry appear once however many of its lines were named, which lets
    // ValidatePayments tell from the size of the list whether the lines share one entry. Entries
    // voided already are dropped, so an empty answer for a non-empty list is how VoidPayments
    // recognises a repeated void.
    headers << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT DISTINCT H.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                         "P.PAYMENTHEADER_ID WHERE P.ID IN (%1) AND COALESCE(H.VOIDED, 'N') <> 'Y' ORDER "
                                         "BY H.ID")
                              .arg(IDsIn()),
                          binds);
    return headers;
}

// "ValidatePayment" (one unapplied payment) and "ValidatePayments" (comma
// list): the payment entry to void when the payments are all that is left of
// one entry; 0 when voiding would take other lines of their entries too.
TSOAReply ValidatePayments(TKalmoraServer &server, TCall &call)
{
    const QList<int> payments = IDList(call.Arg(0));
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        const QList<int> headers = HeadersOf(db, payments);
        // Lines spread over several entries, or lines whose entries are all voided, cannot be
        // answered with one entry, so the answer stays 0.
        if (headers.size() != 1)
            return;
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND COALESCE(DELETED, 'N') "
                                             "<> 'Y'"),
                              {headers.first()});
        const TServerRow line(q);
        // One live line that was not named is enough to keep the answer at 0. An entry with 110.00
        // applied and 60.00 unapplied gives 0 when only the 60.00 line is sent, and gives the
        // entry when both lines are. Lines marked deleted do not count, since voiding takes
        // nothing from them.
        while (q.next())
            if (!payments.contains(line.Int(QStringLiteral("ID"))))
                return;
        answer = headers.first();
    });
    return Value(answer);
}

// The charge lines live lines of the entries pay.
QList<int> PaidFeeLines(QSqlDatabase &db, const QString &AWhere, const QVariantList &ABinds)
{
    // AWhere is added after the arg() call and so is not searched for place markers; it must come
    // with its own already filled in. The lines have to be collected while the entries are still
    // live, because the condition no longer finds them once they are voided.
    QList<int> fees;
    fees << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT DISTINCT P.TRANSACTIONFEE_ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                         "P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID IS NOT NULL AND %1 AND ")
                                  .arg(KalmoraPaymentLedger::LiveLineCondition()) +
                              AWhere,
                          ABinds);
    return fees;
}

// Voiding an entry that holds money moved from another incident puts all it
// still holds, applied or not, back on the payment line it came from.
void GiveBackTransfers(QSqlDatabase &db, const QList<int> &AHeaders)
{
    // A transferred entry is recognised by the comment TransferPayment writes at its head, so that
    // wording and this pattern must change together. A SOURCE_ID alone is not enough: Unapply sets
    // one too, pointing to a line of the same entry, and the test for a different header keeps
    // those out. MIN picks one source line for each entry.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT H.ID, MIN(S.ID) AS SOURCE_ID FROM PAYMENT_HEADER H JOIN PAYMENT P ON "
                                         "P.PAYMENTHEADER_ID = H.ID JOIN PAYMENT S ON S.ID = P.SOURCE_ID WHERE H.ID IN (%1) "
                                         "AND S.PAYMENTHEADER_ID <> H.ID AND S.TRANSACTIONFEE_ID IS NULL AND H.COMMENTS "
                                         "LIKE 'Transferred from payment %' AND COALESCE(H.VOIDED, 'N') <> 'Y' GROUP BY H.ID")
                              .arg(IDsIn()),
                          {IDArray(AHeaders)});
    QList<std::pair<int, int>> transfers; // entry, source line
    const TServerRow row(q);
    while (q.next())
        transfers.append({row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("SOURCE_ID"))});
    // The pairs are copied out and the query is closed before the loop below changes PAYMENT, the
    // table it was reading from.
    q.finish();
    for (const auto &[header, source] : transfers) {
        // What is given back is what the entry holds at this moment, so this has to run before the
        // entry is marked voided. Source amounts are read anew in each round, which lets two
        // entries that came from one source line both add to it.
        const Currency held = KalmoraPaymentLedger::HeaderHeld(db, header);
        // A source line transferred in full was marked deleted with its old amount left in place,
        // so that amount must count as zero. A line of 60.00 moved whole gives 0 + 60.00 = 60.00;
        // adding to the stored figure would give 120.00. If only 25.00 was moved, the line holds
        // 35.00 and returns to 60.00.
        const bool used = SQLScalar(db, QStringLiteral("SELECT DELETED FROM PAYMENT WHERE ID = ?"), {source}).toString()
                          == QLatin1String("Y");
        const Currency now = used ? Currency()
                                  : Money(SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = ?"), {source}));
        SQLExec(db, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ?, DELETED = 'N' WHERE ID = ?"),
                {(now + held).ToString(), source});
    }
}

// Entries all voided already are refused, so a void run again says why it
// did nothing.
void VoidHeaders(TKalmoraServer &server, const TCall &call, const QList<int> &AHeaders)
{
    // An empty list is no error here; the handlers decide for themselves whether to refuse it.
    if (AHeaders.isEmpty())
        return;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        // The refusal needs every chosen entry to be voided. If some are still live the run goes
        // on, and the condition in the final UPDATE passes over the voided ones. Being inside the
        // transaction, the check sees the same state that the changes are made to.
        if (SQLScalar(
                db,
                QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE ID IN (%1) AND COALESCE(VOIDED, 'N') <> 'Y'")
                    .arg(IDsIn()),
                {IDArray(AHeaders)})
                .toInt()
            == 0)
            throw Exception(QStringLiteral("Nothing was voided: the payment(s) chosen are voided already."));
        // A payment's reversals go with it: left alone they would take
        // back money that no longer counts.
        QList<int> headers = AHeaders;
        // Money moved from a voided payment to another incident was never
        // received there: the entries it went to go with it, and so on.
        for (QList<int> from = AHeaders; !from.isEmpty();) {
            // Each round goes one transfer further. If money went from entry A to B and from B to
            // C, the first round finds B, the second finds C, and the third finds nothing and ends
            // the loop.
            const QList<int> moved = KalmoraServerRows::SQLIntColumn(
                db,
                QStringLiteral("SELECT DISTINCT H.ID FROM PAYMENT_HEADER H JOIN PAYMENT TP ON TP.PAYMENTHEADER_ID = H.ID "
                               "JOIN PAYMENT TS ON TS.ID = TP.SOURCE_ID WHERE TS.PAYMENTHEADER_ID IN (%1) AND %2 AND %3")
                    .arg(IDsIn(), KalmoraPaymentLedger::TransferEntryCondition(),
                         KalmoraPaymentLedger::LiveHeaderCondition()),
                {IDArray(from)});
            // Only entries not yet in the list go into the next round. This keeps the list free of
            // repeats and makes the loop end even if money was moved in a circle.
            from.clear();
            for (const int header : moved)
                if (!headers.contains(header))
                    from << header;
            headers << from;
        }
        // This comes after the loop and is given the grown list, so reversals of the entries found
        // through transfers are voided too, and not just those of the entries the caller chose.
        headers << KalmoraServerRows::SQLIntColumn(
            db,
            QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF IN (%1) AND COALESCE(VOIDED, 'N') <> 'Y'")
                .arg(IDsIn()),
            {IDArray(headers)});
        // Read before anything is voided, since the query wants live lines. The list is kept for
        // the refresh of the invoice balances at the end.
        const QList<int> fees =
            PaidFeeLines(db, QStringLiteral("H.ID IN (%1)").arg(IDsIn()), {IDArray(headers)});
        // Takes the chosen entries and not the grown list. An entry reached through the loop above
        // got its money from an entry that is voided in this same run, so there is no live payment
        // for that money to return to. It stands before the loop below because it skips voided
        // entries.
        GiveBackTransfers(db, AHeaders);
        // The condition on VOIDED keeps the first user and time of an entry voided before, and
        // stops the note from being added twice when an entry is in the list twice. The note is
        // appended to the existing comment, so the opening words that mark a transferred entry
        // survive.
        for (const int header : headers)
            SQLExec(db,
                    QStringLiteral("UPDATE PAYMENT_HEADER SET VOIDED = 'Y', VOIDED_BY = ?, VOIDED_AT = ?, COMMENTS = "
                                   "TRIM(COALESCE(COMMENTS, '') || ' Voided by ' || ? || ' on ' || ?) WHERE ID = ? AND "
                                   "COALESCE(VOIDED, 'N') <> 'Y'"),
                    {call.Session.UserID, QDateTime::currentDateTime().toString(Qt::ISODate), call.Session.UserName,
                     QDate::currentDate().toString(Qt::ISODate), header});
        // Must come last: the invoice balances are worked out again once the entries no longer
        // count. It shares the transaction, so a failure here takes back the voiding as well.
        KalmoraPaymentLedger::RefreshInvoiceBalances(db, fees);
    });
}

// "VoidPaymentHeader" (entry, -, -1, -, -, location): voids one payment entry.
TSOAReply VoidPaymentHeader(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeleteOverpayments, QStringLiteral("delete unapplied payments"));
    const int header = VarToInt(call.Arg(0));
    if (header <= 0)
        throw Exception(QStringLiteral("No payment to void."));
    VoidHeaders(server, call, {header});
    return Value(header);
}

// "VoidPaymentHeaders" (entries as comma text, -, -1, -, -, location): voids
// each of them.
TSOAReply VoidPaymentHeaders(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeleteOverpayments, QStringLiteral("delete unapplied payments"));
    const QList<int> headers = IDList(call.Arg(0));
    if (headers.isEmpty())
        throw Exception(QStringLiteral("No payment to void."));
    VoidHeaders(server, call, headers);
    return Value(int(headers.size()));
}

// "VoidPayments" (payment lines, -, -1, -, -, location): voids the entries
// that hold them, with every other line of those entries.
TSOAReply VoidPayments(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeleteOverpayments, QStringLiteral("delete unapplied payments"));
    const QList<int> payments = IDList(call.Arg(0));
    QList<int> headers;
    // The entries are looked up in a Run of their own, before the transaction of VoidHeaders
    // begins. VoidHeaders therefore tests again whether there is still something to void. An empty
    // list of payments passes the refusal below and ends with the answer 0.
    server.Run([&](QSqlDatabase &db) { headers = HeadersOf(db, payments); });
    if (!payments.isEmpty() && headers.isEmpty())
        throw Exception(QStringLiteral("Nothing was voided: the payment(s) chosen are voided already."));
    VoidHeaders(server, call, headers);
    return Value(int(headers.size()));
}

// Applied payment lines go back to their entry as unapplied money (added to
// the entry's one unapplied line); lines of a write-off are dropped, a
// write-off is no money to apply again. Answers how many lines were taken back.
int Unapply(TKalmoraServer &server, const TCall &call, const QString &AWhere, const QList<int> &AIDs)
{
    // Both handlers share this method and differ only in AWhere, a condition with one place marker
    // for the ID list that names either entries or single payment lines.
    if (AIDs.isEmpty())
        return 0;
    const QVariantList binds{IDArray(AIDs)};
    int changed = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        struct TLine
        {
            int ID, Header, Fee;
            Currency Amount;
            bool WriteOff;
        };
        QList<TLine> lines;
        // The lines are copied out before any change, as the steps below mark these same rows
        // deleted and insert others. Unapplied lines are not selected, so naming one by its ID
        // changes nothing and does not count in the answer.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT P.ID, P.PAYMENTHEADER_ID, P.TRANSACTIONFEE_ID, P.AMOUNT, H.WRITE_OFF "
                                             "FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                                             "P.TRANSACTIONFEE_ID IS NOT NULL AND %1 AND ")
                                      .arg(KalmoraPaymentLedger::LiveLineCondition()) +
                                  AWhere.arg(IDsIn()) + QStringLiteral(" ORDER BY P.ID"),
                              binds);
        const TServerRow row(q);
        while (q.next())
            lines << TLine{row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("PAYMENTHEADER_ID")),
                           row.Int(QStringLiteral("TRANSACTIONFEE_ID")), row.Money(QStringLiteral("AMOUNT")),
                           row.Flag(QStringLiteral("WRITE_OFF"))};
        // A reversed or voided payment keeps its lines: the reversal already
        // gave the money back.
        for (const TLine &l : lines)
            KalmoraPaymentLedger::CheckHeaderChangeable(db, l.Header);
        // By this point every entry has passed the ledger's check, and no line has been touched
        // yet. The charge lines gathered here are the ones whose invoices need new balances.
        QList<int> fees;
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
        for (const TLine &l : lines) {
            // The applied line is kept and marked deleted. The unapplied line created further down
            // can then point back to it through SOURCE_ID.
            SQLExec(db, QStringLiteral("UPDATE PAYMENT SET DELETED = 'Y' WHERE ID = ?"), {l.ID});
            fees << l.Fee;
            ++changed;
            // A write-off's line ends here: it is marked deleted, and its charge line owes the
            // amount again, but no unapplied money appears.
            if (l.WriteOff)
                continue;
            // Asked anew for each line, because an earlier round may have created the unapplied
            // line. For an entry with applied lines of 110.00 and 45.00 and nothing unapplied, the
            // first round inserts a line of 110.00 and the second raises that line to 155.00.
            const int open = KalmoraPaymentLedger::HeaderUnappliedLine(db, l.Header);
            if (open > 0) {
                const Currency now = Money(SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = ?"), {open}));
                SQLExec(db, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ? WHERE ID = ?"),
                        {(now + l.Amount).ToString(), open});
            } else {
                SQLExec(db,
                        QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, "
                                       "SOURCE_ID, DELETED, CREATED_BY, CREATED_AT) VALUES (?, NULL, ?, ?, ?, 'N', ?, ?)"),
                        {l.Header, l.Amount.ToString(), QDate::currentDate().toString(Qt::ISODate), l.ID,
                         call.Session.UserID, stamp});
            }
        }
        // One refresh for all lines, after every change is made, so the balances are not worked
        // out from a half-finished state.
        KalmoraPaymentLedger::RefreshInvoiceBalances(db, fees);
    });
    return changed;
}

// "UnapplyPaymentHeaders" (payment entries): every applied line of the entries.
TSOAReply UnapplyPaymentHeaders(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeletePayments, QStringLiteral("unapply payments"));
    return Value(Unapply(server, call, QStringLiteral("P.PAYMENTHEADER_ID IN (%1)"), IDList(call.Arg(0))));
}

// "UnapplyPayments" (payment lines): those applied lines only.
TSOAReply UnapplyPayments(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeletePayments, QStringLiteral("unapply payments"));
    return Value(Unapply(server, call, QStringLiteral("P.ID IN (%1)"), IDList(call.Arg(0))));
}

// "DeleteInvoices" (invoice numbers): the invoices are removed and their
// charge lines can be invoiced again; answers how many were deleted.
TSOAReply DeleteInvoices(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeleteInvoices, QStringLiteral("delete invoices"));
    const QList<int> numbers = IDList(call.Arg(0));
    if (numbers.isEmpty())
        return Value(0);
    // The order follows the placeholders in the statement: the user and the time stand in the SET
    // part, the list of numbers in the WHERE part after it.
    const QVariantList binds{call.Session.UserID, QDateTime::currentDateTime().toString(Qt::ISODate),
                             IDArray(numbers)};
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        // Invoices are picked by their number and not by their ID. The rows are only marked and
        // their lines stay, which is why the views can still show a deleted invoice under option
        // X. One deleted before is skipped and does not get a second note.
        SQLExec(db,
                QStringLiteral("UPDATE INVOICE SET DELETED = 'Y', INVOICE_NOTE = TRIM(COALESCE(INVOICE_NOTE, '') || ' Deleted "
                               "by user ' || ? || ' on ' || ?) WHERE INVOICE_NO IN (%1) AND COALESCE(DELETED, 'N') <> 'Y'")
                    .arg(IDsIn()),
                binds);
        // Read straight after the UPDATE on the same connection. Only invoices that were live
        // count, so sending the same numbers again answers 0.
        changed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    return Value(changed);
}

// "TransferPayment" (unapplied payment, target incident, amount, location):
// moves that much of the unapplied payment to another incident, of the same
// client or of another (one member of a family paid for another), as a
// payment entry of that incident's client; answers the new entry.
TSOAReply TransferPayment(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::TransferUnappliedPayments, QStringLiteral("transfer unapplied payments"));
    const int payment = VarToInt(call.Arg(0));
    const int target = VarToInt(call.Arg(1));
    const Currency amount = VarToCurrency(call.Arg(2));
    const int location = VarToInt(call.Arg(3));
    if (amount <= Currency())
        throw Exception(QStringLiteral("The amount to transfer must be above 0."));
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        // The ledger's own check comes first. After it the handler reads the payment, the amount
        // available and the target, and all refusals are raised before the transaction below
        // writes anything.
        KalmoraPaymentLedger::CheckLinesChangeable(db, {payment});
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT H.ID, H.CLIENT_ID, H.INCIDENT_ID, H.PARTY_ID, H.PAYMENTMETHOD_ID, "
                                             "H.PAYMENT_DATE, H.DESCRIPTION FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                             "P.PAYMENTHEADER_ID WHERE P.ID = ?"),
                              {payment});
        const Currency available = UnappliedAmount(db, payment);
        // The call to next() also places the query on the payment's row, which the reads through
        // "from" further down depend on. An available amount of zero covers lines that are
        // applied, deleted or voided.
        if (!q.next() || available == Currency())
            throw Exception(QStringLiteral("The payment %1 has nothing unapplied to transfer.").arg(payment));
        if (amount > available)
            throw Exception(QStringLiteral("Only %1 of the payment is unapplied.").arg(available.ToString()));
        const TServerRow from(q);
        // A deleted or unknown incident gives no client and is refused below, together with a
        // transfer to the incident the payment already belongs to. The client of the new entry is
        // always the target's, which is how money can pass between clients.
        const int targetClient =
            SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                      {target})
                .toInt();
        if (targetClient <= 0 || target == from.Int(QStringLiteral("INCIDENT_ID")))
            throw Exception(QStringLiteral("The payment can only go to another incident that is in use."));
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
        InTransaction(db, [&] {
            // With 60.00 available, moving 25.00 leaves the line at 35.00. Moving all 60.00 marks
            // it deleted and leaves the old amount in the row; GiveBackTransfers relies on this
            // and counts a deleted source as zero.
            const Currency left = available - amount;
            if (left == Currency())
                SQLExec(db, QStringLiteral("UPDATE PAYMENT SET DELETED = 'Y' WHERE ID = ?"), {payment});
            else
                SQLExec(db, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ? WHERE ID = ?"), {left.ToString(), payment});
            // The new entry keeps the payer, the payment date, the method and the description of
            // the original, as the money was received then and from that party. Only client,
            // incident and location change. The comment must begin with "Transferred from
            // payment", since GiveBackTransfers finds the entry by it.
            SQLExec(db,
                    QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMENTS, CREATED_BY, "
                                   "CREATED_AT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'N', 'N', ?, ?, ?)"),
                    {targetClient, target, from[QStringLiteral("PARTY_ID")], location, from[QStringLiteral("PAYMENT_DATE")],
                     from[QStringLiteral("PAYMENTMETHOD_ID")], amount.ToString(), from[QStringLiteral("DESCRIPTION")],
                     QStringLiteral("Transferred from payment %1").arg(from.Int(QStringLiteral("ID"))),
                     call.Session.UserID, stamp});
            // Has to be read before the next INSERT, which would replace it with the ID of the
            // payment line.
            answer = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
            // The money arrives as one unapplied line. Its SOURCE_ID names the line it was taken
            // from; voiding follows this link in both directions, forward to take the new entry
            // along and back to return the money.
            SQLExec(db,
                    QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, SOURCE_ID, "
                                   "DELETED, CREATED_BY, CREATED_AT) VALUES (?, NULL, ?, ?, ?, 'N', ?, ?)"),
                    {answer, amount.ToString(), QDate::currentDate().toString(Qt::ISODate), payment, call.Session.UserID,
                     stamp});
        });
    });
    return Value(answer);
}


// ---------------------------------------------------------------- a payor's account

// Y unpaid, N paid, X all; anything else is refused.
QString InvoiceOption(const QVariant &AValue)
{
    // An empty value is accepted and returned as it is. InvoiceShown then treats it like Y,
    // because it tests only for X and N.
    const QString option = VarToStr(AValue).trimmed().toUpper();
    if (!option.isEmpty() && option != QLatin1String("Y") && option != QLatin1String("N") && option != QLatin1String("X"))
        throw Exception(QStringLiteral("Invalid invoice option <%1>.").arg(option));
    return option;
}

// Whether an invoice row belongs under the option: deleted invoices only among all.
bool InvoiceShown(const TRow &ARow, const QString &AOption)
{
    if (AOption == QLatin1String("X"))
        return true;
    // The same rule as in IncidentInvoices: exactly zero is settled, so an invoice with a credit
    // shows under Y. A change to one of the two places needs the other as well, or the two views
    // will disagree.
    const bool settled = Money(ARow.value(QStringLiteral("DUE"))) == Currency();
    return ARow.value(QStringLiteral("DELETED")).toString() != QLatin1String("Y")
           && settled == (AOption == QLatin1String("N"));
}

// The payor's invoices of incidents billing at a location (-1 or 0: all; as
// the invoice run reads it) under the option,
// each with its client's name, ordered by client name and number (AByClient)
// or by number; ABinds and AWhere narrow them further.
QList<TRow> PayorInvoiceRows(QSqlDatabase &db, int APayorID, int ALocationID, const QString &AOption, bool AByClient,
                             const QString &AWhere = QString(), const QVariantList &ABinds = {})
{
    QList<TRow> rows;
    // The payor and the location twice stand before ABinds, as their placeholders come before the
    // text of AWhere in the statement. The first location switches the restriction off when it is
    // zero or below.
    QVariantList binds{APayorID, ALocationID, ALocationID};
    binds << ABinds;
    // The three texts are filled in by one arg() call, which does not search the inserted text for
    // further place markers. Chained calls could replace a marker that happens to be inside AWhere
    // or the name expression.
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT V.ID, V.INVOICE_NO, V.INVOICE_DATE, V.CLIENT_ID, V.INCIDENT_ID, V.PARTY_ID, "
                       "V.INVOICESTYLE_ID, V.DELETED, %1 AS CHARGED_TO, 'PT' AS CONTACT_TYPE FROM INVOICE V LEFT JOIN "
                       "CONTACT C ON C.ID = V.CLIENT_ID WHERE V.PARTY_ID = ? AND (? <= 0 OR EXISTS (SELECT 1 FROM INCIDENT I WHERE I.ID = "
                       "V.INCIDENT_ID AND I.BILLINGLOCATION_ID = ?))%2 "
                       "ORDER BY %3 V.INVOICE_NO, V.ID")
            .arg(PartyNameSql(QStringLiteral("C")), AWhere,
                 AByClient ? QStringLiteral("UPPER(%1),").arg(PartyNameSql(QStringLiteral("C"))) : QString()),
        binds);
    const TServerRow invoice(q);
    while (q.next()) {
        TRow row = InvoiceRow(db, invoice);
        // The query joins the contact of the client and not of the payer, so CHARGED_TO already
        // holds the client's name here; it is copied to the field of that name. The option is
        // tested on the finished row because whether an invoice is settled is known only from its
        // ledger figures.
        row.insert(QStringLiteral("CLIENT_NAME"), row.value(QStringLiteral("CHARGED_TO")));
        if (InvoiceShown(row, AOption))
            rows << row;
    }
    return rows;
}

// "PayorInvoices" ("PayorID", "Actived" Y/N/X, "LocationID", "UserID"; the
// fifth value 1 orders by client name, else by invoice number): the payor's
// invoices, the group of its unapplied payments, then the totals row.
TSOAReply PayorInvoices(TKalmoraServer &server, TCall &call)
{
    // The display order travels as a fifth value without a name.
    CheckParams(call, {QStringLiteral("PayorID"), QStringLiteral("Actived"), QStringLiteral("LocationID"),
                       QStringLiteral("UserID"), QString()});
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    const QString option = InvoiceOption(call.Param(QStringLiteral("Actived")));
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    // A query carries its values as parameters, the unnamed one too.
    const QList<TSOAParam> &params = call.Request.Params;
    // Params is indexed only when it really has a fifth entry; otherwise the value is taken from
    // the plain arguments. Anything but 1, a missing value included, orders by invoice number.
    const bool byClient = VarToInt(params.size() > 4 ? params.at(4).Value : call.Arg(4)) == 1;
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        TInvoiceTotals totals;
        // PayorInvoiceRows has already applied the option, so each row is shown. Deleted invoices
        // can appear under X, and they are kept out of the totals just as in the incident's view.
        for (const TRow &row : PayorInvoiceRows(db, payor, location, option, byClient)) {
            rows << row;
            if (row.value(QStringLiteral("DELETED")).toString() != QLatin1String("Y"))
                totals.Add(db, row);
        }
        if (option != QLatin1String("N"))
            AddOverpaymentGroup(rows, OverpaymentRows(db, QStringLiteral("H.PARTY_ID = ?"), {payor}, {}),
                                {{QStringLiteral("ID"), payor}, {QStringLiteral("PARTY_ID"), payor}}, totals.Due,
                                &totals.Paid);
        rows << totals.Row();
    });
    return RowsReply(call, QStringLiteral("PayorInvoices"), rows);
}

// The three invoice searches (payor, upper-cased text, option): invoice IDs
// one a line, in the view's order; an empty text finds nothing.
TSOAReply SearchPayorInvoices(TKalmoraServer &server, TCall &call, const QString &AWhere, int ABindCount)
{
    // The option is checked before the text, so an invalid option is an error even when the text
    // is empty.
    const int payor = VarToInt(call.Arg(0));
    const QString text = VarToStr(call.Arg(1)).trimmed().toUpper();
    const QString option = InvoiceOption(call.Arg(2));
    QStringList ids;
    if (text.isEmpty())
        return Value(QString());
    server.Run([&](QSqlDatabase &db) {
        // Each placeholder in AWhere gets the same search text, so ABindCount has to be the number
        // of question marks AWhere contains. The search covers all locations (-1) and orders by
        // client name.
        QVariantList binds;
        for (int i = 0; i < ABindCount; ++i)
            binds << text;
        for (const TRow &row : PayorInvoiceRows(db, payor, -1, option, true, AWhere, binds))
            ids << row.value(QStringLiteral("ID")).toString();
    });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// Finds the text anywhere in the client's name. Both sides are upper-cased, here by SQL and in
// SearchPayorInvoices for the text. The alias C is the client's contact joined in
// PayorInvoiceRows.
TSOAReply SearchInvoiceByClientName(TKalmoraServer &server, TCall &call)
{
    return SearchPayorInvoices(server, call,
                               QStringLiteral(" AND INSTR(UPPER(%1), ?) > 0").arg(PartyNameSql(QStringLiteral("C"))), 1);
}

// The claim number has to match as a whole, apart from case. The claim must belong to the
// invoice's incident and to the same payor the invoice is addressed to, so a claim with another
// payor on that incident does not bring it up.
TSOAReply SearchInvoiceByClaimNumber(TKalmoraServer &server, TCall &call)
{
    return SearchPayorInvoices(server, call,
                               QStringLiteral(" AND EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM P WHERE P.INCIDENT_ID = "
                                              "V.INCIDENT_ID AND P.PAYOR_ID = V.PARTY_ID AND UPPER(COALESCE(P.CLAIM_NUMBER, "
                                              "'')) = ?)"),
                               1);
}

// Dashes and blanks are removed on both sides before comparing, so "12-34 5" finds a stored
// "12345". The table's columns are looked at first because naming a missing column would make the
// whole statement fail; the replacement condition is never true but keeps one placeholder, so the
// bind count of 1 still fits.
TSOAReply SearchInvoiceBySIN(TKalmoraServer &server, TCall &call)
{
    QString where;
    server.Run([&](QSqlDatabase &db) {
        // Without the clients' SSN column nothing can match.
        where = TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT")).contains(QStringLiteral("SSN"))
                    ? QStringLiteral(" AND EXISTS (SELECT 1 FROM CLIENT CL WHERE CL.ID = V.CLIENT_ID AND "
                                     "REPLACE(REPLACE(COALESCE(CL.SSN, ''), '-', ''), ' ', '') = REPLACE(REPLACE(?, '-', "
                                     "''), ' ', ''))")
                    : QStringLiteral(" AND 0 AND ? IS NULL");
    });
    return SearchPayorInvoices(server, call, where, 1);
}

// "PartyUnpaidServices" (party, -1, billing location or -1): the party's
// live charge lines that still owe, of incidents billing at the location,
// oldest service first, one a line (a transfer's line taken back owes nothing).
TSOAReply PartyUnpaidServices(TKalmoraServer &server, TCall &call)
{
    // A location of zero or below means all locations, as in PayorInvoiceRows. The second argument
    // is not read.
    const int party = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(2));
    QStringList ids;
    server.Run([&](QSqlDatabase &db) {
        const QList<int> fees = KalmoraServerRows::SQLIntColumn(
            db,
            QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                           "JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE F.PARTY_ID = ? AND (? <= 0 OR "
                           "I.BILLINGLOCATION_ID = ?) AND %1 ORDER BY T.SERVICE_DATE, F.ID")
                .arg(KalmoraPaymentLedger::LiveChargeLineCondition()),
            {party, location, location});
        // What a line owes is worked out by the ledger and is not a column to filter on, so the
        // query fetches all live lines of the party and the open ones are picked here. Lines that
        // are settled or in credit are left out, and the order of the query is kept.
        for (const int fee : fees)
            if (KalmoraPaymentLedger::FeeLineDue(db, fee) > Currency())
                ids << QString::number(fee);
    });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// "GetPayorAppliedAmount" (payor, charge lines, unapplied payment): what
// applying the payment to the payor's lines among them would take.
TSOAReply GetPayorAppliedAmount(TKalmoraServer &server, TCall &call)
{
    // Follows the same steps as GetIncidentAppliedAmount but tests who the charge line is billed
    // to instead of its incident. Lines of 45.00 and 48.00 owed by the payor and one of 30.00 owed
    // by someone else, with 60.00 unapplied, give min(93.00, 60.00) = 60.00.
    const int payor = VarToInt(call.Arg(0));
    const QList<int> fees = IDList(call.Arg(1));
    const int payment = VarToInt(call.Arg(2));
    Currency applied;
    server.Run([&](QSqlDatabase &db) {
        Currency owed;
        for (const int fee : fees) {
            const int owner =
                SQLScalar(db, QStringLiteral("SELECT PARTY_ID FROM TRANSACTION_FEE WHERE ID = ?"), {fee}).toInt();
            const Currency due = owner == payor ? KalmoraPaymentLedger::FeeLineDue(db, fee) : Currency();
            if (due > Currency())
                owed += due;
        }
        applied = std::min(owed, UnappliedAmount(db, payment));
    });
    return Value(applied.ToString());
}

// "InvoicesClientList" (invoice numbers): the clients of those invoices, one a line.
TSOAReply InvoicesClientList(TKalmoraServer &server, TCall &call)
{
    const QList<int> numbers = IDList(call.Arg(0));
    QStringList ids;
    if (numbers.isEmpty())
        return Value(QString());
    const QVariantList binds{IDArray(numbers)};
    server.Run([&](QSqlDatabase &db) {
        // A client with several of the invoices is listed once, and the result is ordered by
        // client ID, not by the order of the numbers sent. Deleted invoices are not filtered out.
        for (const int id : KalmoraServerRows::SQLIntColumn(
                 db,
                 QStringLiteral("SELECT DISTINCT CLIENT_ID FROM INVOICE WHERE INVOICE_NO IN (%1) AND CLIENT_ID > 0 ORDER "
                                "BY CLIENT_ID")
                     .arg(IDsIn()),
                 binds))
            ids << QString::number(id);
    });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// Creates nothing: the registrar below takes a schema function for the area, and this area works
// on tables that are set up elsewhere.
void CreateSchema(TKalmoraServer &) {}

// Each account view that comments unapplied payments, with its own right:
// client and payor, by invoice, by service and by payment.
std::vector<int> PaymentCommentViews()
{
    namespace S = KalmoraScreens;
    return {S::ClientInvoices, S::ClientServices, S::ClientPayments, S::PayorInvoices, S::PayorServices, S::PayorPayments};
}

// The rights given here and the RequireAccessRight calls inside the void, unapply, delete and
// transfer handlers name the same action rights, so a change to one belongs in the other too.
// ValidatePayment and ValidatePayments share one handler, since a single ID is just a list of one.
void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Operation, "IncidentInvoices", IncidentInvoices, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "INVOICE_DETAIL", InvoiceDetail, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "GetIncidentAppliedAmount", GetIncidentAppliedAmount, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "SetPaymentComments", SetPaymentComments,
         WriteRight(PaymentCommentViews(), KalmoraRightBits::Access)},
        {Operation, "ValidatePayment", ValidatePayments, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "ValidatePayments", ValidatePayments, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "DeleteInvoices", DeleteInvoices, WriteRight({KalmoraActionRights::DeleteInvoices}, KalmoraRightBits::Access)},
        {Operation, "UnapplyPayments", UnapplyPayments, WriteRight({KalmoraActionRights::DeletePayments}, KalmoraRightBits::Access)},
        {Operation, "UnapplyPaymentHeaders", UnapplyPaymentHeaders, WriteRight({KalmoraActionRights::DeletePayments}, KalmoraRightBits::Access)},
        {Operation, "VoidPaymentHeader", VoidPaymentHeader, WriteRight({KalmoraActionRights::DeleteOverpayments}, KalmoraRightBits::Access)},
        {Operation, "VoidPayments", VoidPayments, WriteRight({KalmoraActionRights::DeleteOverpayments}, KalmoraRightBits::Access)},
        {Operation, "VoidPaymentHeaders", VoidPaymentHeaders, WriteRight({KalmoraActionRights::DeleteOverpayments}, KalmoraRightBits::Access)},
        {Operation, "TransferPayment", TransferPayment, WriteRight({KalmoraActionRights::TransferUnappliedPayments}, KalmoraRightBits::Access)},
        {Operation, "PayorInvoices", PayorInvoices, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "SearchInvoiceByClientName", SearchInvoiceByClientName, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "SearchInvoiceByClaimNumber", SearchInvoiceByClaimNumber,
         ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "SearchInvoiceBySIN", SearchInvoiceBySIN, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PartyUnpaidServices", PartyUnpaidServices, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "GetPayorAppliedAmount", GetPayorAppliedAmount, ReadRight(KalmoraScreens::AccountViews())},
        {QLatin1String(KalmoraServiceNames::Lookup), "InvoicesClientList", InvoicesClientList,
         ReadRight(KalmoraScreens::AccountViews())},
    });
    using KalmoraServerArguments::Declared;
    // The declarations go by position: the first entry describes what the handler reads as Arg(0),
    // the next Arg(1), and so on. If a handler's arguments are reordered, its list has to follow.
    server.DeclareArguments(Operation, QStringLiteral("TransferPayment"),
                            Declared({"Payment=id!", "Incident=id!", "Amount=money", "Location=id"}));
    server.DeclareArguments(Operation, QStringLiteral("SetPaymentComments"), Declared({"-", "Payment=id!"}));
    server.DeclareArguments(Operation, QStringLiteral("VoidPaymentHeader"),
                            Declared({"Entry=id!", "-", "-", "-", "-", "Location=id"}));
    for (const char *voids : {"VoidPayments", "VoidPaymentHeaders"})
        server.DeclareArguments(Operation, QLatin1String(voids), Declared({"-", "-", "-", "-", "-", "Location=id"}));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("DeleteInvoices"), KalmoraServerArguments::Declared({"-"}));
    server.DeclareArguments(Operation, QStringLiteral("UnapplyPayments"),
                            KalmoraServerArguments::Declared({"Payments=ids"}));
    server.DeclareArguments(Operation, QStringLiteral("UnapplyPaymentHeaders"),
                            KalmoraServerArguments::Declared({"Entries=ids"}));
}

// The demo's client account (Emily Dawson's ankle: an invoice, a payment and
// money not applied yet) comes with the payment ledger. Here: the workers'
// fund pays the whole of two clients' visits, billed on one invoice per
// client, both at the main office; it paid the first visit by cheque and
// sent $60.00 not applied yet.
void LoadDemo(TKalmoraServer &server)
{
    constexpr int Fund = 274;
    server.Run([](QSqlDatabase &db) {
        // Either invoice number being present is taken to mean that the demo was loaded before, so
        // a second start adds no further payments. All inserts share one transaction below, so the
        // data is there completely or not at all and this test can rely on it.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INVOICE_NO IN (4901, 4902)")).toInt() > 0)
            return;
        InTransaction(db, [&] {
            SQLExec(db, QStringLiteral("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID, DELETED) SELECT "
                                       "'CHEQUE', 'Cheque', 'P', NULL, 'N' WHERE NOT EXISTS (SELECT 1 FROM PAYMENTMETHOD "
                                       "WHERE CODE = 'CHEQUE')"));
            // The amounts must agree with the invoice totals further down: 110.00 + 45.00 = 155.00
            // for invoice 4901 and 110.00 + 48.00 = 158.00 for 4902.
            const struct
            {
                int ID, Incident, Client, Invoice;
                const char *Date, *Code, *Amount;
            } services[] = {{5901, 307, 108, 4901, "2026-11-03", "97161", "110.00"},
                            {5902, 307, 108, 4901, "2026-11-10", "97110", "45.00"},
                            {5903, 309, 110, 4902, "2026-07-10", "97161", "110.00"},
                            {5904, 309, 110, 4902, "2026-07-17", "97140", "48.00"}};
            for (const auto &sv : services) {
                const QString code = QString::fromLatin1(sv.Code), amount = QString::fromLatin1(sv.Amount);
                // The code is bound three times: to find the fee, to find its description, and as
                // the description itself when no such fee exists. The IDs are fixed, and OR IGNORE
                // leaves a row that already has one of them as it is.
                SQLExec(db,
                        QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                       "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, "
                                       "TAX, BATCH_COMMITTED) VALUES (?, ?, ?, (SELECT MIN(ID) FROM FEE WHERE CODE = ?), "
                                       "COALESCE((SELECT DESCRIPTION FROM FEE WHERE CODE = ?), ?), 221, 1, 1, 1, ?, ?, '0', "
                                       "'Y')"),
                        {sv.ID, sv.Incident, QLatin1String(sv.Date), code, code, code, amount, amount});
                SQLExec(db,
                        QStringLiteral("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, "
                                       "INVOICESTYLE_ID, POSTED) VALUES (?, ?, ?, ?, 2, 'Y')"),
                        {sv.ID + 1000, sv.ID, Fund, amount});
            }
            for (const auto &[number, client, incident, date, total] :
                 {std::tuple{4901, 108, 307, "2026-11-10", "155.00"}, std::tuple{4902, 110, 309, "2026-07-17", "158.00"}}) {
                SQLExec(db,
                        QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                       "PARTY_ID, INVOICESTYLE_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED, "
                                       "CREATE_STAMP) VALUES (?, 0, ?, ?, ?, ?, 2, 1, ?, ?, 'Y', 'N', ?)"),
                        {number, QLatin1String(date), client, incident, Fund, QLatin1String(total), QLatin1String(total),
                         QLatin1String(date) + QStringLiteral("T17:00:00")});
                // Invoices get their ID from the database, so it is read at once, before the first
                // INVOICE_LINE insert replaces the last row ID.
                const QVariant invoice = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
                for (const auto &sv : services)
                    if (sv.Invoice == number)
                        SQLExec(db,
                                QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                                               "SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES (?, ?, ?, ?, ?, ?)"),
                                {invoice, sv.ID, sv.ID + 1000, QLatin1String(sv.Date), QLatin1String(sv.Code),
                                 QLatin1String(sv.Amount)});
            }
            // Writes a payment entry and its single line together. The entry has no client or
            // incident, since the fund pays for several clients; the payor's view finds it by
            // PARTY_ID. The line takes its entry from last_insert_rowid(), so no other INSERT may
            // come between the two statements.
            const auto payment = [&](const char *ADescription, const char *ADate, const char *AAmount, int AFee) {
                SQLExec(db,
                        QStringLiteral("INSERT INTO PAYMENT_HEADER (PARTY_ID, LOCATION_ID, PAYMENT_DATE, PAYMENTMETHOD_ID, "
                                       "AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED, CREATED_BY, CREATED_AT) VALUES "
                                       "(?, 1, ?, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CHEQUE'), ?, ?, 'N', "
                                       "'N', 'Y', 0, ?)"),
                        {Fund, QLatin1String(ADate), QLatin1String(AAmount), QLatin1String(ADescription),
                         QLatin1String(ADate) + QStringLiteral("T09:00:00")});
                SQLExec(db,
                        QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, "
                                       "DELETED, CREATED_BY, CREATED_AT) VALUES (last_insert_rowid(), ?, ?, ?, 'N', 0, ?)"),
                        {AFee > 0 ? QVariant(AFee) : QVariant(), QLatin1String(AAmount), QLatin1String(ADate),
                         QLatin1String(ADate) + QStringLiteral("T09:00:00")});
            };
            payment("Fund cheque 20417", "2026-11-20", "110.00", 6901);
            payment("Fund cheque 20533", "2026-11-27", "60.00", 0);
            // Only the charge line that was paid needs this. The invoices were inserted with a
            // balance equal to their full amount, which would otherwise still be 155.00 for
            // invoice 4901.
            KalmoraPaymentLedger::RefreshInvoiceBalances(db, {6901});
        });
    });
}

} // namespace KalmoraServerAccountByInvoiceArea

namespace {
// A namespace-level object, so its constructor hands the area's name and its three functions over
// during static initialisation, with no explicit call in this source.
const TKalmoraServerAreaRegistrar AccountByInvoiceArea({"AccountByInvoice",
                                                        KalmoraServerAccountByInvoiceArea::CreateSchema,
                                                        KalmoraServerAccountByInvoiceArea::Register,
                                                        KalmoraServerAccountByInvoiceArea::LoadDemo});
} // namespace
