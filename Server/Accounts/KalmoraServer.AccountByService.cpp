// The client account by service on the development server: the incident's
// services with their totals row, the children of one service (charge lines,
// taxes, transfers, invoices and payments), built from the transaction,
// fee-line, invoice and payment-ledger rows, and the account actions of the
// screen (unapplied payments applied, comments and submission notes,
// services and transfers deleted, an invoice's style changed).
//
// Transfers: a balance moved from charge line S to a new charge line T of
// another payer shows under the service twice: as "Transfer from" (kind 4,
// ID T, the money the new payer owes) and as "Transfer to" (kind 9, ID -T,
// the money that left S). Deleting transfer T undoes the move.
#include "Accounts/KalmoraServer.PostingRights.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.ServiceQuantity.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerRows.h"

#include "Currency.h"
#include "KalmoraGlobals.h"
#include "SOADataStream.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <vector>

namespace KalmoraServerAccountByServiceArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int GenericInvoiceStyle = 2;
constexpr int GenericReceiptStyle = 1;

using TRowValues = QHash<QString, QVariant>;

// One charge line of a service with what the ledger and the invoices say of it.
struct TFeeLine
{
    int ID = 0;
    int PartyID = 0;
    int StyleID = 0;
    int TransferSource = 0; // the charge line this one took its balance from (0: an original share)
    Currency Amount;        // as stored: the share, or the balance a transfer brought
    Currency Invoiced;       // what live invoices billed of it
    Currency Charged, Billed, Paid, WriteOff, Transferred, Due; // the ledger's figures
    QString PartyName, ContactType;
    QString InvoiceNumber; // the newest live invoice holding the line
    int InvoiceCount = 0, PaymentCount = 0;
};

// The money of one service, summed over its charge lines.
struct TServiceSums
{
    Currency Charged, Billed, Paid, Adjustments, Due, Tax, Transfer;
    int InvoiceCount = 0, PaymentCount = 0;
    // Another service's money and counts (a tree's rows show no tax sum).
    void AddMoneyAndCounts(const TServiceSums &AOther)
    {
        Charged += AOther.Charged;
        Billed += AOther.Billed;
        Paid += AOther.Paid;
        Adjustments += AOther.Adjustments;
        Due += AOther.Due;
        InvoiceCount += AOther.InvoiceCount;
        PaymentCount += AOther.PaymentCount;
    }
};

// Runs one write and answers the rows it changed: the client tells "nothing
// changed" from a write that did something.
int ChangedRows(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds)
{
    int changed = 0;
    server.Run([&](QSqlDatabase &db) { changed = SQLExec(db, ASql, ABinds).numRowsAffected(); });
    return changed;
}

// A person as every screen names one ("<last>, <first>"), else the company.
QString ContactName(QSqlDatabase &db, int AContactID)
{
    return SQLScalar(db,
                     QStringLiteral("SELECT COALESCE(NULLIF(TRIM(COALESCE(LAST_NAME, '') || CASE WHEN COALESCE(FIRST_NAME, "
                                    "'') <> '' THEN ', ' || FIRST_NAME ELSE '' END), ''), COMPANY_NAME, DISPLAY_NAME, '') "
                                    "FROM CONTACT WHERE ID = ?"),
                     {AContactID})
        .toString();
}


// The style an invoice of the party takes: the line's own, else the payor's
// primary style, else the generic invoice (a receipt for the client).
int StyleOf(QSqlDatabase &db, const TFeeLine &ALine, int AClientID)
{
    if (ALine.StyleID > 0)
        return ALine.StyleID;
    if (ALine.PartyID == AClientID)
        return GenericReceiptStyle;
    const int payor =
        SQLScalar(db, QStringLiteral("SELECT PRIMARY_INVOICESTYLEID FROM PAYOR WHERE ID = ?"), {ALine.PartyID}).toInt();
    return payor > 0 ? payor : GenericInvoiceStyle;
}

std::vector<TFeeLine> FeeLines(QSqlDatabase &db, int AServiceID)
{
    std::vector<TFeeLine> lines;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT F.ID, F.PARTY_ID, F.AMOUNT, F.INVOICESTYLE_ID, (SELECT B.TRANSACTIONFEE_ID "
                                         "FROM BALANCE_TRANSFER B WHERE B.TARGET_TRANSACTIONFEE_ID = F.ID AND "
                                         "COALESCE(B.DELETED, 'N') <> 'Y') AS TRANSFER_SOURCE, C.CONTACT_TYPE FROM TRANSACTION_FEE F LEFT "
                                         "JOIN CONTACT C ON C.ID = F.PARTY_ID WHERE F.TRANSACTION_ID = ? AND "
                                         "COALESCE(F.DELETED, 'N') <> 'Y' ORDER BY F.ID"),
                          {AServiceID});
    const TServerRow row(q);
    while (q.next()) {
        TFeeLine l;
        l.ID = row.Int(QStringLiteral("ID"));
        l.PartyID = row.Int(QStringLiteral("PARTY_ID"));
        l.Amount = row.Money(QStringLiteral("AMOUNT"));
        l.StyleID = row.Int(QStringLiteral("INVOICESTYLE_ID"));
        l.TransferSource = row.Int(QStringLiteral("TRANSFER_SOURCE"));
        l.ContactType = row.Str(QStringLiteral("CONTACT_TYPE"));
        lines.push_back(l);
    }
    for (TFeeLine &l : lines) {
        l.PartyName = ContactName(db, l.PartyID);
        l.PaymentCount = SQLScalar(db,
                                   QStringLiteral("SELECT COUNT(*) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                  "P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID = ? AND %1")
                                       .arg(KalmoraPaymentLedger::LiveLineCondition()),
                                   {l.ID})
                             .toInt();
        const KalmoraPaymentLedger::TLineFigures f = KalmoraPaymentLedger::LineFigures(db, l.ID);
        l.Charged = f.Charged;
        l.Billed = f.Billed;
        l.Paid = f.Paid;
        l.WriteOff = f.WrittenOff;
        l.Transferred = f.Transferred;
        l.Due = f.Due;
        QSqlQuery i = SQLExec(db,
                              QStringLiteral("SELECT L.AMOUNT, V.INVOICE_NO FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                             "L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = ? AND COALESCE(V.DELETED, 'N') <> 'Y' "
                                             "ORDER BY V.ID"),
                              {l.ID});
        const TServerRow invoice(i);
        while (i.next()) {
            l.Invoiced += invoice.Money(QStringLiteral("AMOUNT"));
            l.InvoiceNumber = invoice.Str(QStringLiteral("INVOICE_NO"));
            ++l.InvoiceCount;
        }
    }
    return lines;
}

TServiceSums SumsOf(const std::vector<TFeeLine> &ALines, const Currency &ATax)
{
    TServiceSums s;
    for (const TFeeLine &l : ALines) {
        // Each line at what it is charged now: a transfer's money counts
        // once, with the payer it went to.
        s.Charged += l.Charged;
        s.Billed += l.Billed;
        s.Paid += l.Paid;
        s.Adjustments += l.WriteOff;
        s.Due += l.Due;
        s.InvoiceCount += l.InvoiceCount;
        s.PaymentCount += l.PaymentCount;
    }
    s.Tax = ATax;
    return s;
}

QVariant Amount(const Currency &AValue)
{
    return AValue.ToString();
}

struct TService
{
    int ID = 0, ClientID = 0, IncidentID = 0, ProviderID = 0;
    QString Date, Code, Description, Comments, Attachment;
    int Duration = 0, Visits = 0, Items = 0;
    Currency Units, Tax;
    QString ContactType;
};

std::vector<TService> Services(QSqlDatabase &db, int AIncidentID, int AServiceID = 0)
{
    std::vector<TService> out;
    const QString where = AServiceID > 0 ? QStringLiteral("T.ID = ?") : QStringLiteral("T.INCIDENT_ID = ?");
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT T.ID, I.CLIENT_ID, T.INCIDENT_ID, T.PROVIDER_ID, T.SERVICE_DATE, COALESCE(F.CODE, '') AS "
                       "CODE, COALESCE(T.DESCRIPTION, F.DESCRIPTION, '') AS DESCRIPTION, COALESCE(T.COMMENTS, '') AS "
                       "COMMENTS, COALESCE(T.ATTACHMENT_INCLUDED, 'N') AS ATTACHMENT_INCLUDED, COALESCE(T.DURATION, 0) AS "
                       "DURATION, COALESCE(T.VISITS, 0) AS VISITS, COALESCE(T.QUANTITY, 0) AS QUANTITY, T.UNITS, T.TAX, "
                       "C.CONTACT_TYPE FROM SERVICE_TRANSACTION T JOIN INCIDENT "
                       "I ON I.ID = T.INCIDENT_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN CONTACT C ON C.ID = "
                       "I.CLIENT_ID WHERE %1 AND (T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL) ORDER BY "
                       "T.SERVICE_DATE, T.ID")
            .arg(where),
        {AServiceID > 0 ? AServiceID : AIncidentID});
    const TServerRow row(q);
    while (q.next()) {
        TService s;
        s.ID = row.Int(QStringLiteral("ID"));
        s.ClientID = row.Int(QStringLiteral("CLIENT_ID"));
        s.IncidentID = row.Int(QStringLiteral("INCIDENT_ID"));
        s.ProviderID = row.Int(QStringLiteral("PROVIDER_ID"));
        s.Date = row.Str(QStringLiteral("SERVICE_DATE"));
        s.Code = row.Str(QStringLiteral("CODE"));
        s.Description = row.Str(QStringLiteral("DESCRIPTION"));
        s.Comments = row.Str(QStringLiteral("COMMENTS"));
        s.Attachment = row.Str(QStringLiteral("ATTACHMENT_INCLUDED"));
        s.Duration = row.Int(QStringLiteral("DURATION"));
        s.Visits = row.Int(QStringLiteral("VISITS"));
        s.Items = row.Int(QStringLiteral("QUANTITY"));
        s.Units = row.Money(QStringLiteral("UNITS"));
        s.Tax = row.Money(QStringLiteral("TAX"));
        s.ContactType = row.Str(QStringLiteral("CONTACT_TYPE"));
        out.push_back(s);
    }
    return out;
}

QString QuantityText(const TService &AService)
{
    return KalmoraServiceQuantity::QuantityText(AService.Items, AService.Units, AService.Duration, AService.Visits);
}

TRowValues Common(const TService &AService, int AType, int AID)
{
    return {{QStringLiteral("ID"), AID},
            {QStringLiteral("TRANSACTION_TYPE"), AType},
            {QStringLiteral("TRANSACTION_DATE"), AService.Date},
            {QStringLiteral("ORIGINAL_SERVICEDATE"), AService.Date},
            {QStringLiteral("CLIENT_ID"), AService.ClientID},
            {QStringLiteral("INCIDENT_ID"), AService.IncidentID},
            {QStringLiteral("CONTACT_TYPE"), AService.ContactType},
            {QStringLiteral("COLOR_INDEX"), -1},
            {QStringLiteral("INVOICESTYLE_ID"), 0}};
}

// The money and counts of summed lines as a row of an account tree shows them.
void AddSums(TRowValues &ARow, const TServiceSums &ASums)
{
    ARow.insert({{QStringLiteral("CHARGED"), Amount(ASums.Charged)},
                 {QStringLiteral("BILLED"), Amount(ASums.Billed)},
                 {QStringLiteral("PAID"), Amount(ASums.Paid)},
                 {QStringLiteral("ADJ"), Amount(ASums.Adjustments)},
                 {QStringLiteral("DUE"), Amount(ASums.Due)},
                 {QStringLiteral("INVOICE_COUNT"), ASums.InvoiceCount},
                 {QStringLiteral("PAYMENT_COUNT"), ASums.PaymentCount}});
}

// Sums of the services a tree shows, for an incident's row or the totals row.
struct TTreeTotals
{
    TServiceSums Sums;
    int Items = 0, Duration = 0, Visits = 0;
    Currency Units;
    void Add(const TService &s, const TServiceSums &ASums)
    {
        Sums.AddMoneyAndCounts(ASums);
        Items += s.Items;
        Duration += s.Duration;
        Visits += s.Visits;
        Units += s.Units;
    }
    TRowValues Row(int AType, int AID) const
    {
        TRowValues row{{QStringLiteral("ID"), AID},
                       {QStringLiteral("TRANSACTION_TYPE"), AType},
                       {QStringLiteral("QUANTITY"), Items + Visits > 0 ? QString::number(Items + Visits) : QString()},
                       {QStringLiteral("QUANTITY_UNIT"), QString()},
                       {QStringLiteral("ITEMS"), Items},
                       {QStringLiteral("UNITS"), Amount(Units)},
                       {QStringLiteral("DURATION"), Duration},
                       {QStringLiteral("VISITS"), Visits}};
        AddSums(row, Sums);
        return row;
    }
};

// A service as a row of an account tree: the parties its lines charge, its
// counts and the sums of those lines.
TRowValues ServiceRow(QSqlDatabase &db, const TService &s, const std::vector<TFeeLine> &lines, const TServiceSums &sums)
{
    QStringList parties;
    for (const TFeeLine &l : lines)
        if (!parties.contains(l.PartyName))
            parties << l.PartyName;
    TRowValues row = Common(s, 1, s.ID);
    row.insert({{QStringLiteral("CHARGED_TO"), parties.join(QStringLiteral("\r\n"))},
                {QStringLiteral("QUANTITY"), QuantityText(s)},
                {QStringLiteral("CODE"), s.Code},
                {QStringLiteral("DESCRIPTION"), s.Description},
                {QStringLiteral("PROVIDER"), ContactName(db, s.ProviderID)},
                {QStringLiteral("TAX"), Amount(sums.Tax)},
                {QStringLiteral("PARTY_ID"), s.ClientID},
                {QStringLiteral("COMMENTS"), s.Comments},
                {QStringLiteral("ATTACHMENT_INCLUDED"), s.Attachment},
                {QStringLiteral("DURATION"), s.Duration},
                {QStringLiteral("VISITS"), s.Visits},
                {QStringLiteral("ITEMS"), s.Items},
                {QStringLiteral("UNITS"), Amount(s.Units)}});
    AddSums(row, sums);
    return row;
}

// Whether a service belongs under the filter: "Y" something unpaid or not
// yet invoiced, "N" everything paid and invoiced, anything else all.
bool Shown(const QString &AOption, const std::vector<TFeeLine> &ALines)
{
    bool open = false;
    for (const TFeeLine &l : ALines)
        open = open || !l.Due.IsZero() || l.InvoiceCount == 0;
    if (AOption == QLatin1String("Y"))
        return open;
    if (AOption == QLatin1String("N"))
        return !open;
    return true;
}

// A result set the handler writes row by row under the fields the catalogue
// declares for AFunc; AWrite runs only when the call asks for rows.
TSOAReply WrittenRows(TKalmoraServer &server, const TCall &call, const QString &AFunc,
                      const std::function<void(QSqlDatabase &, TKalmoraCatalogueRowsWriter &)> &AWrite)
{
    TKalmoraCatalogueRowsWriter out(Operation, AFunc);
    if (!call.DefinitionsOnly())
        server.Run([&](QSqlDatabase &db) { AWrite(db, out); });
    TSOAReply reply;
    reply.ResultStream = out.Finish();
    return reply;
}

// The live unapplied payment lines (kind 8) that ACondition finds, oldest
// first, under their header (kind 7, with the fields of AHeader); ALine adds a
// line's own fields. No line, no header. Answers their sum.
Currency AddUnapplied(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, const QString &ACondition,
                      const QVariantList &ABinds, const TRowValues &AHeader,
                      const std::function<void(const TServerRow &, TRowValues &)> &ALine)
{
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT P.ID, H.PAYMENT_DATE, COALESCE(M.CODE, '') AS CODE, COALESCE(H.DESCRIPTION, "
                       "M.DESCRIPTION, '') AS DESCRIPTION, P.AMOUNT, H.PARTY_ID, H.CLIENT_ID, COALESCE(P.COMMENTS, '') "
                       "AS COMMENTS, C.CONTACT_TYPE FROM PAYMENT P "
                       "JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID LEFT JOIN PAYMENTMETHOD M ON M.ID = "
                       "H.PAYMENTMETHOD_ID LEFT JOIN CONTACT C ON C.ID = H.PARTY_ID WHERE P.TRANSACTIONFEE_ID IS NULL AND "
                       "COALESCE(H.WRITE_OFF, 'N') <> 'Y' AND %1 AND %2 ORDER BY H.PAYMENT_DATE, P.ID")
            .arg(KalmoraPaymentLedger::LiveLineCondition(), ACondition),
        ABinds);
    std::vector<TRowValues> lines;
    Currency total;
    const TServerRow row(q);
    while (q.next()) {
        const Currency amount = row.Money(QStringLiteral("AMOUNT"));
        if (amount.IsZero())
            continue;
        total += amount;
        TRowValues line{{QStringLiteral("ID"), row.Int(QStringLiteral("ID"))},
                        {QStringLiteral("TRANSACTION_TYPE"), 8},
                        {QStringLiteral("TRANSACTION_DATE"), row[QStringLiteral("PAYMENT_DATE")]},
                        {QStringLiteral("CODE"), row[QStringLiteral("CODE")]},
                        {QStringLiteral("DESCRIPTION"), row[QStringLiteral("DESCRIPTION")]},
                        {QStringLiteral("PAID"), Amount(amount)},
                        {QStringLiteral("DUE"), Amount(Currency() - amount)},
                        {QStringLiteral("COMMENTS"), row[QStringLiteral("COMMENTS")]}};
        ALine(row, line);
        lines.push_back(line);
    }
    if (lines.empty())
        return total;
    TRowValues header{{QStringLiteral("TRANSACTION_TYPE"), 7},
                      {QStringLiteral("DESCRIPTION"), QStringLiteral("Unapplied payments")},
                      {QStringLiteral("PAID"), Amount(total)},
                      {QStringLiteral("DUE"), Amount(Currency() - total)}};
    header.insert(AHeader);
    out.Add(header);
    for (const TRowValues &line : lines)
        out.Add(line);
    return total;
}

// The unapplied money of the incident's payments under its header; answers its sum.
Currency AddIncidentUnapplied(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, int AIncidentID)
{
    const TRowValues header{{QStringLiteral("ID"), AIncidentID},
                            {QStringLiteral("INCIDENT_ID"), AIncidentID},
                            {QStringLiteral("COLOR_INDEX"), -1}};
    return AddUnapplied(db, out, KalmoraPaymentLedger::IncidentUnappliedCondition(), {AIncidentID, AIncidentID}, header,
                        [&](const TServerRow &row, TRowValues &line) {
        line.insert({{QStringLiteral("PARTY_ID"), row[QStringLiteral("PARTY_ID")]},
                     {QStringLiteral("CLIENT_ID"), row[QStringLiteral("CLIENT_ID")]},
                     {QStringLiteral("INCIDENT_ID"), AIncidentID},
                     {QStringLiteral("CHARGED_TO"), ContactName(db, row.Int(QStringLiteral("PARTY_ID")))},
                     {QStringLiteral("CONTACT_TYPE"), row[QStringLiteral("CONTACT_TYPE")]},
                     {QStringLiteral("COLOR_INDEX"), -1}});
    });
}

// "IncidentTransactions" (IncidentID, Actived, UserID): the services in date
// order, then the unapplied payments under their header, then one totals
// row (kind 10) of the services shown.
TSOAReply IncidentTransactions(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const QString option = VarToStr(call.Param(QStringLiteral("Actived")));
    return WrittenRows(server, call, QStringLiteral("IncidentTransactions"),
                       [&](QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out) {
        TTreeTotals total;
        for (const TService &s : Services(db, incident)) {
            const std::vector<TFeeLine> lines = FeeLines(db, s.ID);
            if (!Shown(option, lines))
                continue;
            const TServiceSums sums = SumsOf(lines, s.Tax);
            out.Add(ServiceRow(db, s, lines, sums));
            total.Add(s, sums);
        }
        // The unapplied money is paid and lowers what is owed, as its header
        // row shows: the footers are the sums of the top rows.
        const Currency unapplied = AddIncidentUnapplied(db, out, incident);
        total.Sums.Paid += unapplied;
        total.Sums.Due -= unapplied;
        TRowValues totals = total.Row(10, 0);
        totals.insert(QStringLiteral("INCIDENT_ID"), incident);
        out.Add(totals);
    });
}

// The row of one charge line of the service (a transfer's line names where
// its balance came from).
TRowValues ChargeLineRow(QSqlDatabase &db, const TService &s, const TFeeLine &l, int style)
{
    TRowValues row = Common(s, l.TransferSource > 0 ? 4 : 2, l.ID);
    row.insert({{QStringLiteral("CHARGED_TO"), l.PartyName},
                {QStringLiteral("CODE"), s.Code},
                {QStringLiteral("DESCRIPTION"),
                 l.TransferSource > 0 ? QStringLiteral("Transfer from ") + ContactName(db, SQLScalar(db,
                                            QStringLiteral("SELECT PARTY_ID FROM TRANSACTION_FEE WHERE ID = ?"),
                                            {l.TransferSource}).toInt())
                                      : s.Description},
                {QStringLiteral("CHARGED"), Amount(l.Amount)},
                {QStringLiteral("BILLED"), Amount(l.Invoiced)},
                {QStringLiteral("PAID"), Amount(l.Paid)},
                {QStringLiteral("ADJ"), Amount(l.WriteOff)},
                {QStringLiteral("DUE"), Amount(l.Due)},
                {QStringLiteral("TRANSFER_AMOUNT"), Amount(l.Transferred)},
                {QStringLiteral("PARTY_ID"), l.PartyID},
                {QStringLiteral("INVOICESTYLE_ID"), style},
                {QStringLiteral("NUMBER"), l.InvoiceNumber.isEmpty() ? QVariant() : QVariant(l.InvoiceNumber.toInt())},
                {QStringLiteral("INVOICE_COUNT"), l.InvoiceCount},
                {QStringLiteral("PAYMENT_COUNT"), l.PaymentCount}});
    row.insert(QStringLiteral("CONTACT_TYPE"), l.ContactType);
    return row;
}

// Balances the charge line handed to another payer: they leave what the line
// was charged, and, moved after it was invoiced, what it was billed (the rows
// under a service add up to what the ledger says it was charged and billed).
void AddLineTransfers(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, const TService &s, const TFeeLine &l,
                      int style)
{
    QSqlQuery t = SQLExec(db,
                          QStringLiteral("SELECT B.TARGET_TRANSACTIONFEE_ID, B.AMOUNT, B.TRANSFER_DATE, "
                                         "B.PARTY_ID, COALESCE(B.COMMENTS, '') AS COMMENTS FROM BALANCE_TRANSFER B WHERE "
                                         "B.TRANSACTIONFEE_ID = ? AND COALESCE(B.DELETED, 'N') <> 'Y' ORDER BY B.ID"),
                          {l.ID});
    const TServerRow transfer(t);
    Currency billedAway = l.Invoiced > l.Billed ? l.Invoiced - l.Billed : Currency();
    while (t.next()) {
        TRowValues to = Common(s, 9, -transfer.Int(QStringLiteral("TARGET_TRANSACTIONFEE_ID")));
        const Currency moved = transfer.Money(QStringLiteral("AMOUNT"));
        const Currency billed = moved < billedAway ? moved : billedAway;
        billedAway -= billed;
        const QString comments = transfer.Str(QStringLiteral("COMMENTS"));
        to.insert({{QStringLiteral("TRANSACTION_DATE"), transfer[QStringLiteral("TRANSFER_DATE")]},
                   {QStringLiteral("CHARGED_TO"), l.PartyName},
                   {QStringLiteral("DESCRIPTION"),
                    QStringLiteral("Transfer to ") + ContactName(db, transfer.Int(QStringLiteral("PARTY_ID")))
                        + (comments.isEmpty() ? QString() : QStringLiteral(" - ") + comments)},
                   {QStringLiteral("CHARGED"), Amount(Currency() - moved)},
                   {QStringLiteral("BILLED"), Amount(Currency() - billed)},
                   {QStringLiteral("PARTY_ID"), l.PartyID},
                   {QStringLiteral("INVOICESTYLE_ID"), style}});
        out.Add(to);
    }
}

// The live payments and write-offs on the charge line.
void AddLinePayments(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, const TService &s, const TFeeLine &l,
                     int style)
{
    QSqlQuery p = SQLExec(db,
                          QStringLiteral("SELECT P.ID, COALESCE(P.APPLIED_DATE, H.PAYMENT_DATE) AS APPLIED_DATE, "
                                         "COALESCE(M.CODE, '') AS CODE, COALESCE(H.DESCRIPTION, M.DESCRIPTION, '') "
                                         "AS DESCRIPTION, P.AMOUNT, COALESCE(H.WRITE_OFF, 'N') AS WRITE_OFF, "
                                         "H.PARTY_ID FROM PAYMENT P JOIN "
                                         "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID LEFT JOIN PAYMENTMETHOD M "
                                         "ON M.ID = H.PAYMENTMETHOD_ID WHERE P.TRANSACTIONFEE_ID = ? AND %1 "
                                         "ORDER BY P.ID")
                              .arg(KalmoraPaymentLedger::LiveLineCondition()),
                          {l.ID});
    const TServerRow payment(p);
    while (p.next()) {
        const bool writeOff = payment.Flag(QStringLiteral("WRITE_OFF"));
        TRowValues pay = Common(s, 6, payment.Int(QStringLiteral("ID")));
        pay.insert({{QStringLiteral("TRANSACTION_DATE"), payment[QStringLiteral("APPLIED_DATE")]},
                    {QStringLiteral("CHARGED_TO"), ContactName(db, payment.Int(QStringLiteral("PARTY_ID")))},
                    {QStringLiteral("CODE"), payment[QStringLiteral("CODE")]},
                    {QStringLiteral("DESCRIPTION"), payment[QStringLiteral("DESCRIPTION")]},
                    {writeOff ? QStringLiteral("ADJ") : QStringLiteral("PAID"),
                     Amount(payment.Money(QStringLiteral("AMOUNT")))},
                    {QStringLiteral("DUE"), Amount(l.Due)},
                    {QStringLiteral("PARTY_ID"), payment[QStringLiteral("PARTY_ID")]},
                    {QStringLiteral("INVOICESTYLE_ID"), style}});
        out.Add(pay);
    }
}

// The invoices holding lines of the service, each with its share (with
// AOwnLines only those of the lines given).
void AddServiceInvoices(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, const TService &s,
                        const std::vector<TFeeLine> &lines, bool AOwnLines)
{
    QSqlQuery v = SQLExec(db,
                          QStringLiteral("SELECT V.ID, V.INVOICE_NO, V.INVOICE_DATE, V.INVOICESTYLE_ID, V.PARTY_ID, "
                                         "L.TRANSACTIONFEE_ID, L.AMOUNT FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                         "L.INVOICE_ID WHERE L.TRANSACTION_ID = ? AND COALESCE(V.DELETED, 'N') <> 'Y' "
                                         "ORDER BY V.INVOICE_DATE, V.ID, L.ID"),
                          {s.ID});
    QList<int> order;
    QHash<int, TRowValues> invoices;
    QHash<int, Currency> billed, due;
    const TServerRow invoice(v);
    while (v.next()) {
        const int id = invoice.Int(QStringLiteral("ID"));
        const int fee = invoice.Int(QStringLiteral("TRANSACTIONFEE_ID"));
        if (AOwnLines && std::none_of(lines.begin(), lines.end(), [fee](const TFeeLine &l) { return l.ID == fee; }))
            continue;
        if (!invoices.contains(id)) {
            order << id;
            TRowValues row = Common(s, 5, id);
            row.insert({{QStringLiteral("TRANSACTION_DATE"), invoice[QStringLiteral("INVOICE_DATE")]},
                        {QStringLiteral("NUMBER"), invoice[QStringLiteral("INVOICE_NO")]},
                        {QStringLiteral("DESCRIPTION"),
                         QStringLiteral("Invoice #%1").arg(invoice.Str(QStringLiteral("INVOICE_NO")))},
                        {QStringLiteral("INVOICESTYLE_ID"), invoice[QStringLiteral("INVOICESTYLE_ID")]},
                        {QStringLiteral("PARTY_ID"), invoice[QStringLiteral("PARTY_ID")]},
                        {QStringLiteral("CHARGED_TO"), ContactName(db, invoice.Int(QStringLiteral("PARTY_ID")))}});
            invoices.insert(id, row);
        }
        billed[id] += invoice.Money(QStringLiteral("AMOUNT"));
        for (const TFeeLine &l : lines)
            if (l.ID == invoice.Int(QStringLiteral("TRANSACTIONFEE_ID")))
                due[id] += l.Due;
    }
    for (int id : order) {
        TRowValues row = invoices.value(id);
        row.insert(QStringLiteral("BILLED"), Amount(billed.value(id)));
        row.insert(QStringLiteral("DUE"), Amount(due.value(id)));
        out.Add(row);
    }
}

// The lines under a service: per charge line its row, the tax, the transfers
// and the payments; then the invoices holding them (with AOwnLines only
// those of the lines given, for one party's account).
void AddServiceLines(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, const TService &s,
                     const std::vector<TFeeLine> &lines, bool AOwnLines)
{
    bool taxShown = s.Tax.IsZero();
    for (const TFeeLine &l : lines) {
        const int style = StyleOf(db, l, s.ClientID);
        out.Add(ChargeLineRow(db, s, l, style));
        if (!taxShown && l.PartyID == s.ClientID) {
            // The service's tax is the client's to pay.
            taxShown = true;
            TRowValues tax = Common(s, 3, l.ID);
            tax.insert({{QStringLiteral("CHARGED_TO"), l.PartyName},
                        {QStringLiteral("CODE"), QStringLiteral("TAX")},
                        {QStringLiteral("DESCRIPTION"), QStringLiteral("Tax")},
                        {QStringLiteral("CHARGED"), Amount(s.Tax)},
                        {QStringLiteral("PARTY_ID"), l.PartyID}});
            out.Add(tax);
        }
        AddLineTransfers(db, out, s, l, style);
        AddLinePayments(db, out, s, l, style);
    }
    AddServiceInvoices(db, out, s, lines, AOwnLines);
}

// "GetTransactionDetails" (service ID): per charge line its row, the tax,
// the transfers and the payments; then the invoices of the service.
TSOAReply TransactionDetails(TKalmoraServer &server, TCall &call)
{
    const int serviceID = VarToInt(ParamOrArg(call, QStringLiteral("TransactionID"), 0));
    CheckParams(call, {QStringLiteral("TransactionID")});
    return WrittenRows(server, call, QStringLiteral("GetTransactionDetails"),
                       [&](QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out) {
        const std::vector<TService> found = Services(db, 0, serviceID);
        if (found.empty())
            return;
        const TService &s = found.front();
        AddServiceLines(db, out, s, FeeLines(db, s.ID), false);
    });
}

// "IncidentDetails" (IncidentID): the incident's description, providers and offices.
TSOAReply IncidentDetails(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const int incident = VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
        const auto pick = [&columns](const char *AName) { return ColumnOrNull(columns, QStringLiteral("I"), AName); };
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1, %2, %3, %4, %5, COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.FIRST_NAME, '') || ' ' "
                           "|| COALESCE(C.LAST_NAME, ''))), I.CLIENT_ID FROM INCIDENT I LEFT JOIN CONTACT C ON C.ID = "
                           "I.CLIENT_ID WHERE I.ID = ?")
                .arg(pick("DESCRIPTION"), pick("PRIMARY_PROVIDERID"), pick("BILLING_PROVIDERID"),
                     pick("SERVICELOCATION_ID"), pick("BILLINGLOCATION_ID")),
            {incident}, CatalogueFunctionFields(Lookup, QStringLiteral("IncidentDetails")), call.DefinitionsOnly());
    });
    return reply;
}

// Applies what is left of one unapplied payment line to the charge lines, in
// the order given, as far as each is due; answers how many lines took money.
int ApplyLine(QSqlDatabase &db, int APaymentID, const QList<int> &AFeeLines, int AUserID)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT P.PAYMENTHEADER_ID, P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON "
                                         "H.ID = P.PAYMENTHEADER_ID WHERE P.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND "
                                         "COALESCE(P.DELETED, 'N') <> 'Y' AND NOT %1")
                              .arg(KalmoraPaymentLedger::ReadOnlyHeaderCondition()),
                          {APaymentID});
    if (!q.next())
        return -1;
    const TServerRow line(q);
    const int header = line.Int(QStringLiteral("PAYMENTHEADER_ID"));
    Currency left = line.Money(QStringLiteral("AMOUNT"));
    if (left <= Currency())
        return -1;
    int applied = 0;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int fee : AFeeLines) {
        if (left <= Currency())
            break;
        const Currency due = KalmoraPaymentLedger::FeeLineDue(db, fee);
        if (due <= Currency())
            continue;
        const Currency take = due < left ? due : left;
        SQLExec(db,
                QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, SOURCE_ID, "
                               "DELETED, CREATED_BY, CREATED_AT) VALUES (?, ?, ?, ?, ?, 'N', ?, ?)"),
                {header, fee, take.ToString(), today, APaymentID, AUserID, QDateTime::currentDateTime()});
        left -= take;
        ++applied;
    }
    if (applied > 0)
        SQLExec(db, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ?, DELETED = ? WHERE ID = ?"),
                {left.ToString(), BoolToYN(left.IsZero()), APaymentID});
    return applied;
}

// The payer's charge lines of an incident that still owe, oldest service first.
QList<int> DueFeeLines(QSqlDatabase &db, int AIncidentID, int APartyID, const QString &AServiceDate = QString())
{
    QList<int> ids;
    QString sql = QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                 "F.TRANSACTION_ID WHERE T.INCIDENT_ID = ? AND F.PARTY_ID = ? AND COALESCE(F.DELETED, "
                                 "'N') <> 'Y' AND (T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL)");
    QVariantList binds{AIncidentID, APartyID};
    if (!AServiceDate.isEmpty()) {
        sql += QStringLiteral(" AND T.SERVICE_DATE = ?");
        binds << AServiceDate;
    }
    ids << KalmoraServerRows::SQLIntColumn(db, sql + QStringLiteral(" ORDER BY T.SERVICE_DATE, F.ID"), binds);
    return ids;
}

// "ApplyIncidentOverpayment" (IncidentID, "", PaymentID): the unapplied
// payment goes to the payer's oldest charge lines of the incident. Below 0:
// nothing to apply (voided, reversed or spent); else the lines that took money.
TSOAReply ApplyIncidentOverpayment(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::ApplyOverpayments, QStringLiteral("apply overpayments"));
    const int incident = VarToInt(call.Arg(0));
    const int payment = VarToInt(call.Arg(2));
    int answer = -1;
    server.Run([&](QSqlDatabase &db) {
        const int party = SQLScalar(db,
                                    QStringLiteral("SELECT H.PARTY_ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                   "P.PAYMENTHEADER_ID WHERE P.ID = ?"),
                                    {payment})
                              .toInt();
        InTransaction(db, [&] { answer = ApplyLine(db, payment, DueFeeLines(db, incident, party), call.Session.UserID); });
    });
    return Value(answer);
}

// "ApplyDailyOverpayment" (IncidentID, ClientID): every unapplied payment of
// the client goes to the client's charge lines of services on its own date.
TSOAReply ApplyDailyOverpayment(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::ApplyOverpayments, QStringLiteral("apply overpayments"));
    const int incident = VarToInt(call.Arg(0));
    const int client = VarToInt(call.Arg(1));
    int applied = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        QList<QPair<int, QString>> open;
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT P.ID, H.PAYMENT_DATE FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID "
                                             "= P.PAYMENTHEADER_ID WHERE H.INCIDENT_ID = ? AND H.PARTY_ID = ? AND "
                                             "P.TRANSACTIONFEE_ID IS NULL AND COALESCE(P.DELETED, 'N') <> 'Y' AND "
                                             "COALESCE(H.VOIDED, 'N') <> 'Y' AND COALESCE(H.WRITE_OFF, 'N') <> 'Y' "
                                             "ORDER BY H.PAYMENT_DATE, P.ID"),
                              {incident, client});
        const TServerRow row(q);
        while (q.next())
            open << qMakePair(row.Int(QStringLiteral("ID")), row.Str(QStringLiteral("PAYMENT_DATE")).left(10));
        for (const auto &[payment, date] : open)
            applied += qMax(0, ApplyLine(db, payment, DueFeeLines(db, incident, client, date), call.Session.UserID));
    });
    return Value(applied);
}

// "SetServiceComments" (comments, attachment "Y"/"N", service ID).
TSOAReply SetServiceComments(TKalmoraServer &server, TCall &call)
{
    return Value(ChangedRows(server, QStringLiteral("UPDATE SERVICE_TRANSACTION SET COMMENTS = ?, ATTACHMENT_INCLUDED = ? WHERE ID = ?"),
                {VarToStr(call.Arg(0)).left(1024),
                 BoolToYN(VarToStr(call.Arg(1)) == QLatin1String("Y")),
                 VarToInt(call.Arg(2))}));
}

// "SetSubmissionNote" (code, reference number, note, charge line ID).
TSOAReply SetSubmissionNote(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::SubmissionNotes, QStringLiteral("enter submission notes"));
    // Kept where the ledger's "TRANSACTION_DETAIL" reads it.
    // A charge line that is gone gets no note.
    const int fee = VarToInt(call.Arg(3));
    return Value(ChangedRows(server,
                             QStringLiteral("INSERT OR REPLACE INTO TRANSACTIONFEE_SUBMISSION (TRANSACTIONFEE_ID, "
                                            "SUBMISSION_CODE, REFERENCE_NO, NOTES) SELECT ?, ?, ?, ? WHERE EXISTS "
                                            "(SELECT 1 FROM TRANSACTION_FEE WHERE ID = ?)"),
                             {fee, VarToStr(call.Arg(0)), VarToStr(call.Arg(1)), VarToStr(call.Arg(2)), fee}));
}

// "TransactionDetail" (service ID): the lines of the service's balloon.
TSOAReply TransactionDetail(TKalmoraServer &server, TCall &call)
{
    const int serviceID = VarToInt(call.Arg(0));
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        const std::vector<TService> found = Services(db, 0, serviceID);
        if (found.empty())
            return;
        const TService &s = found.front();
        const std::vector<TFeeLine> fees = FeeLines(db, s.ID);
        const TServiceSums sums = SumsOf(fees, s.Tax);
        const QString money = QStringLiteral("$#,0.00;($#,0.00)");
        lines << QStringLiteral("%1 %2").arg(s.Code, s.Description).trimmed()
              << QStringLiteral("Date: %1").arg(s.Date.left(10))
              << QStringLiteral("Provider: %1").arg(ContactName(db, s.ProviderID));
        if (!QuantityText(s).isEmpty())
            lines << QStringLiteral("Quantity: %1").arg(QuantityText(s));
        lines << QStringLiteral("Charged: %1").arg(sums.Charged.FormatFloat(money));
        for (const TFeeLine &l : fees)
            lines << QStringLiteral("%1: %2, due %3")
                         .arg(l.PartyName, l.Charged.FormatFloat(money), l.Due.FormatFloat(money));
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// Money applied to charge lines that go away becomes unapplied money of its
// payment again; write-offs of those lines are dropped.
void ReleasePayments(QSqlDatabase &db, const QList<int> &AFeeLines)
{
    for (int fee : AFeeLines) {
        SQLExec(db,
                QStringLiteral("UPDATE PAYMENT SET DELETED = 'Y' WHERE TRANSACTIONFEE_ID = ? AND PAYMENTHEADER_ID IN "
                               "(SELECT ID FROM PAYMENT_HEADER WHERE COALESCE(WRITE_OFF, 'N') = 'Y')"),
                {fee});
        SQLExec(db, QStringLiteral("UPDATE PAYMENT SET TRANSACTIONFEE_ID = NULL WHERE TRANSACTIONFEE_ID = ? AND "
                                   "COALESCE(DELETED, 'N') <> 'Y'"),
                {fee});
        // Lines of an invoice go with their charge line; an invoice left empty goes too.
        SQLExec(db,
                QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE ID IN (SELECT INVOICE_ID FROM INVOICE_LINE WHERE "
                               "TRANSACTIONFEE_ID = ?) AND NOT EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE L.INVOICE_ID = "
                               "INVOICE.ID AND L.TRANSACTIONFEE_ID <> ?)"),
                {fee, fee});
        SQLExec(db, QStringLiteral("DELETE FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID = ?"), {fee});
    }
}

// Undoes the transfer that made charge line ATarget; answers how many
// transfers still standing it undid, the onward ones included.
int DropTransfer(QSqlDatabase &db, int ATarget)
{
    int dropped = 0;
    // Transfers made from the target go first.
    QList<int> onward;
    onward << KalmoraServerRows::SQLIntColumn(db,
                          QStringLiteral("SELECT TARGET_TRANSACTIONFEE_ID FROM BALANCE_TRANSFER WHERE TRANSACTIONFEE_ID = "
                                         "? AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {ATarget});
    for (int next : onward)
        dropped += DropTransfer(db, next);
    ReleasePayments(db, {ATarget});
    dropped += SQLExec(db,
                       QStringLiteral("UPDATE BALANCE_TRANSFER SET DELETED = 'Y' WHERE TARGET_TRANSACTIONFEE_ID = ? AND "
                                      "COALESCE(DELETED, 'N') <> 'Y'"),
                       {ATarget})
                   .numRowsAffected();
    SQLExec(db, QStringLiteral("UPDATE TRANSACTION_FEE SET DELETED = 'Y' WHERE ID = ?"), {ATarget});
    return dropped;
}

// "DeleteTransactions" (comma list of service IDs): the services with their
// charge lines, transfers and invoice lines; their payments become unapplied.
TSOAReply DeleteTransactions(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeleteServices, QStringLiteral("delete services and transfers"));
    const QList<int> ids = IDList(call.Arg(0));
    int deleted = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        for (int id : ids)
            deleted += KalmoraPaymentLedger::RemoveService(db, id);
    });
    return Value(deleted);
}

// "DeleteTransfers" (comma list of the charge lines transfers made).
TSOAReply DeleteTransfers(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::DeleteServices, QStringLiteral("delete services and transfers"));
    const QList<int> ids = IDList(call.Arg(0));
    int dropped = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        for (int id : ids)
            dropped += DropTransfer(db, qAbs(id));
    });
    return Value(dropped);
}

// "ChangeInvoiceStyle" (invoice number, style).
TSOAReply ChangeInvoiceStyle(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::ChangeInvoiceStyle, QStringLiteral("change invoice styles"));
    const int style = VarToInt(call.Arg(1));
    if (style < 0)
        throw Exception(QStringLiteral("Invalid invoice style <%1>.").arg(VarToStr(call.Arg(1))));
    return Value(ChangedRows(server,
                             QStringLiteral("UPDATE INVOICE SET INVOICESTYLE_ID = ? WHERE INVOICE_NO = ? AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"),
                             {style, VarToInt(call.Arg(0))}));
}

// ---------------------------------------------------------------- a payor's account by service

// The payor's charge lines of a service.
std::vector<TFeeLine> PartyLines(QSqlDatabase &db, int AServiceID, int APartyID)
{
    std::vector<TFeeLine> lines = FeeLines(db, AServiceID);
    std::erase_if(lines, [APartyID](const TFeeLine &l) { return l.PartyID != APartyID; });
    return lines;
}

// Whether the incident bills at the location (-1 or 0: any). The payor views
// filter by the incident's billing location, as the invoice run does, so that
// what they show at a location is what "Produce Invoice" there can bill.
bool BillsAt(QSqlDatabase &db, int AIncidentID, int ALocationID)
{
    return ALocationID <= 0
           || SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = ? AND BILLINGLOCATION_ID = ?"),
                        {AIncidentID, ALocationID})
                      .toInt()
                  > 0;
}

// The services of an incident that charge the payor, when the incident bills
// at the location (-1 or 0: all), under the option, each with the payor's lines.
std::vector<std::pair<TService, std::vector<TFeeLine>>> PayorServices(QSqlDatabase &db, int APayorID, int AIncidentID,
                                                                       int ALocationID, const QString &AOption)
{
    std::vector<std::pair<TService, std::vector<TFeeLine>>> out;
    if (!BillsAt(db, AIncidentID, ALocationID))
        return out;
    for (const TService &s : Services(db, AIncidentID)) {
        std::vector<TFeeLine> lines = PartyLines(db, s.ID, APayorID);
        if (!lines.empty() && Shown(AOption, lines))
            out.emplace_back(s, std::move(lines));
    }
    return out;
}

// The incidents whose services charge the payor, by client name and incident.
QList<int> PayorIncidents(QSqlDatabase &db, int APayorID)
{
    return KalmoraServerRows::SQLIntColumn(
        db,
        QStringLiteral("SELECT DISTINCT T.INCIDENT_ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                       "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                       "WHERE F.PARTY_ID = ? AND COALESCE(F.DELETED, 'N') <> 'Y' ORDER BY UPPER(COALESCE(C.LAST_NAME, '') "
                       "|| ', ' || COALESCE(C.FIRST_NAME, '')), T.INCIDENT_ID"),
        {APayorID});
}

// One incident as a top row (kind 0) with the sums of its services shown.
TRowValues IncidentRow(QSqlDatabase &db, int AIncidentID, const TTreeTotals &ASums)
{
    TRowValues row = ASums.Row(0, AIncidentID);
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT I.CLIENT_ID, COALESCE(I.DESCRIPTION, '') AS DESCRIPTION, C.GENDER, "
                                         "C.CONTACT_TYPE FROM INCIDENT I LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE "
                                         "I.ID = ?"),
                          {AIncidentID});
    const TServerRow incident(q);
    if (q.next()) {
        const int client = incident.Int(QStringLiteral("CLIENT_ID"));
        const QString name = ContactName(db, client);
        row.insert({{QStringLiteral("CLIENT_ID"), client},
                    {QStringLiteral("CLIENT_NAME"), name},
                    {QStringLiteral("CHARGED_TO"), name},
                    {QStringLiteral("DESCRIPTION"), incident[QStringLiteral("DESCRIPTION")]},
                    {QStringLiteral("GENDER"), incident[QStringLiteral("GENDER")]},
                    {QStringLiteral("CONTACT_TYPE"), incident[QStringLiteral("CONTACT_TYPE")]}});
    }
    row.insert(QStringLiteral("INCIDENT_ID"), AIncidentID);
    return row;
}

// The payor's money not applied yet: the header (kind 7, the payor's ID)
// and each payment (kind 8); answers their sum.
Currency AddPayorUnapplied(QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out, int APayorID)
{
    const QString name = ContactName(db, APayorID);
    return AddUnapplied(db, out, QStringLiteral("H.PARTY_ID = ?"), {APayorID},
                        {{QStringLiteral("ID"), APayorID}, {QStringLiteral("PARTY_ID"), APayorID}},
                        [&](const TServerRow &, TRowValues &line) {
                            line.insert({{QStringLiteral("PARTY_ID"), APayorID}, {QStringLiteral("CHARGED_TO"), name}});
                        });
}

// "PayorTransactions" (PayorID, Actived Y/N/X, LocationID, UserID): one row
// per incident whose services charge the payor (their lines come with
// "PAYOR_INCIDENTTRANSACTIONS" when an incident is opened), the payor's
// unapplied payments under their header, then the totals row.
TSOAReply PayorTransactions(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PayorID"), QStringLiteral("Actived"), QStringLiteral("LocationID"),
                       QStringLiteral("UserID")});
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    const QString option = VarToStr(call.Param(QStringLiteral("Actived")));
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    return WrittenRows(server, call, QStringLiteral("PayorTransactions"),
                       [&](QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out) {
        TTreeTotals total;
        for (const int incident : PayorIncidents(db, payor)) {
            TTreeTotals sums;
            const auto services = PayorServices(db, payor, incident, location, option);
            for (const auto &[s, lines] : services)
                sums.Add(s, SumsOf(lines, Currency()));
            if (services.empty())
                continue;
            out.Add(IncidentRow(db, incident, sums));
            for (const auto &[s, lines] : services)
                total.Add(s, SumsOf(lines, Currency()));
        }
        if (option != QLatin1String("N")) {
            const Currency unapplied = AddPayorUnapplied(db, out, payor);
            total.Sums.Paid += unapplied;
            total.Sums.Due -= unapplied;
        }
        out.Add(total.Row(10, 0));
    });
}

// "PAYOR_INCIDENTTRANSACTIONS" (PayorID, IncidentID, Actived, UserID): the
// services of the incident that charge the payor, each followed by the
// payor's lines of it, their transfers, payments and invoices.
TSOAReply PayorIncidentTransactions(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PayorID"), QStringLiteral("IncidentID"), QStringLiteral("Actived"),
                       QStringLiteral("UserID")});
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const QString option = VarToStr(call.Param(QStringLiteral("Actived")));
    return WrittenRows(server, call, QStringLiteral("PAYOR_INCIDENTTRANSACTIONS"),
                       [&](QSqlDatabase &db, TKalmoraCatalogueRowsWriter &out) {
        for (const auto &[s, lines] : PayorServices(db, payor, incident, -1, option)) {
            TRowValues row = ServiceRow(db, s, lines, SumsOf(lines, Currency()));
            row.insert(QStringLiteral("PARTY_ID"), payor);
            out.Add(row);
            AddServiceLines(db, out, s, lines, true);
        }
    });
}

// The payor's incidents (payor, text, option, location) whose client AMatch
// finds for the text, as the searches answer: one ID a line, shown under the
// option and location; an empty text finds nothing.
TSOAReply SearchPayorIncidents(TKalmoraServer &server, TCall &call, const QString &AText,
                               const std::function<bool(QSqlDatabase &, int AClient)> &AMatch)
{
    const int payor = VarToInt(call.Arg(0));
    const QString option = VarToStr(call.Arg(2));
    const int location = VarToInt(call.Arg(3));
    QStringList ids;
    if (!AText.isEmpty())
        server.Run([&](QSqlDatabase &db) {
            for (const int incident : PayorIncidents(db, payor)) {
                const int client =
                    SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
                if (AMatch(db, client) && !PayorServices(db, payor, incident, location, option).empty())
                    ids << QString::number(incident);
            }
        });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// "SearchClientByActivity": clients whose name holds the text.
TSOAReply SearchClientByActivity(TKalmoraServer &server, TCall &call)
{
    const QString text = VarToStr(call.Arg(1)).trimmed().toUpper();
    return SearchPayorIncidents(server, call, text, [&text](QSqlDatabase &db, int AClient) {
        return ContactName(db, AClient).toUpper().contains(text);
    });
}

// "SearchClientBySIN": clients whose SSN is the text (dashes and blanks aside).
TSOAReply SearchClientBySIN(TKalmoraServer &server, TCall &call)
{
    const auto plain = [](QString AText) { return AText.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).trimmed(); };
    const QString text = plain(VarToStr(call.Arg(1)));
    return SearchPayorIncidents(server, call, text, [&](QSqlDatabase &db, int AClient) {
        // Without the clients' SSN column nothing can match.
        return TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT")).contains(QStringLiteral("SSN"))
               && plain(SQLScalar(db, QStringLiteral("SELECT COALESCE(SSN, '') FROM CLIENT WHERE ID = ?"), {AClient})
                            .toString())
                      == text;
    });
}

// "PartyUnbilledServices" (party, -1, billing location or -1): the party's
// live charge lines of posted services not on a live invoice yet, of
// incidents billing at the location as the invoice run reads it, oldest
// service first, as "charge line=incident" lines.
TSOAReply PartyUnbilledServices(TKalmoraServer &server, TCall &call)
{
    const int party = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(2));
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT F.ID, T.INCIDENT_ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                           "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE F.PARTY_ID = ? AND "
                           "COALESCE(F.DELETED, 'N') <> 'Y' AND (? <= 0 OR I.BILLINGLOCATION_ID = ?) AND "
                           "(T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL) AND NOT (%1) ORDER BY T.SERVICE_DATE, T.ID, "
                           "F.ID")
                .arg(KalmoraInvoicedFeeCondition()),
            {party, location, location});
        const TServerRow row(q);
        while (q.next())
            lines << QStringLiteral("%1=%2").arg(row.Int(QStringLiteral("ID"))).arg(row.Int(QStringLiteral("INCIDENT_ID")));
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// "INCIDENT_TRANSACTIONFEES" (IncidentID, PartyID): the party's live charge
// lines of the incident's services.
TSOAReply IncidentTransactionFees(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("PartyID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int party = VarToInt(call.Param(QStringLiteral("PartyID")));
    return CatalogueRows(server, call, Operation, QStringLiteral("INCIDENT_TRANSACTIONFEES"),
        QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
            "WHERE T.INCIDENT_ID = ? AND F.PARTY_ID = ? AND COALESCE(F.DELETED, 'N') <> 'Y' ORDER BY F.ID"),
        {incident, party});
}

// A service written by its table ("DeleteRecord" or "UpdateRecord" with
// "TBL_TRANSACTION", the generic apply) rather than through the account.
// Removing one is a posting taken back before anyone billed or paid it; its
// lines go with it (SERVICE_TRANSACTION_GONE). Once it was invoiced, paid or
// transferred, removing it would leave payments applied to lines that are
// gone, and moving or repricing it would move or change money others hold:
// the account view does both and settles the payments.
bool ServiceCarriesMoney(QSqlDatabase &db, const QVariant &AService)
{
    return SQLScalar(db,
                     QStringLiteral(
                         "SELECT EXISTS (SELECT 1 FROM INVOICE_LINE L JOIN INVOICE I ON I.ID = L.INVOICE_ID WHERE "
                         "L.TRANSACTION_ID = ? AND COALESCE(I.DELETED, 'N') <> 'Y') OR EXISTS (SELECT 1 FROM PAYMENT "
                         "P JOIN TRANSACTION_FEE F ON F.ID = P.TRANSACTIONFEE_ID WHERE F.TRANSACTION_ID = ? AND "
                         "COALESCE(P.DELETED, 'N') <> 'Y') OR EXISTS (SELECT 1 FROM BALANCE_TRANSFER B JOIN "
                         "TRANSACTION_FEE F ON F.ID = B.TRANSACTIONFEE_ID WHERE F.TRANSACTION_ID = ? AND "
                         "COALESCE(B.DELETED, 'N') <> 'Y')"),
                     {AService, AService, AService})
        .toBool();
}

// The columns of a service that say whose it is, what it charges or whether
// it counts on the account.
bool ServiceMoneyColumn(const QString &AColumn)
{
    static const QSet<QString> columns{
        QStringLiteral("ID"),       QStringLiteral("INCIDENT_ID"), QStringLiteral("SERVICE_DATE"),
        QStringLiteral("FEE_ID"),   QStringLiteral("FEEPACKAGE_ID"), QStringLiteral("UNITS"),
        QStringLiteral("QUANTITY"), QStringLiteral("VISITS"),      QStringLiteral("DURATION"),
        QStringLiteral("AMOUNT"),   QStringLiteral("AMOUNT_4"),    QStringLiteral("CHARGED"),
        QStringLiteral("CHARGED_4"), QStringLiteral("TAX"),        QStringLiteral("ORIGINAL_AMOUNT"),
        QStringLiteral("ORIGINAL_AMOUNT_4"), QStringLiteral("HOURLY_RATE"), QStringLiteral("BATCH_ID"),
        QStringLiteral("BATCH_COMMITTED"), QStringLiteral("ORIGINAL_TRANSACTION_ID")};
    return columns.contains(AColumn.toUpper());
}

TKalmoraServer::TRowGuard ServiceMoneyGuard(TKalmoraServer &, const TKalmoraServerSession &)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    return [](QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite) {
        // A service is posted with its charge lines and the posting's rules.
        if (AWrite.Kind == TKind::Insert)
            throw Exception(QStringLiteral("A service is posted through the charge posting, not written as a row."));
        const bool removing = AWrite.Kind == TKind::Delete;
        const bool repricing = AWrite.Kind == TKind::Update
                               && std::any_of(AWrite.Columns.begin(), AWrite.Columns.end(), ServiceMoneyColumn);
        if (!removing && !repricing)
            return;
        const QVariant service = AWrite.Key.value(0);
        if (ServiceCarriesMoney(db, service))
            throw Exception(QStringLiteral("Service %1 has been invoiced or paid: %2 it from the client's account.")
                                .arg(service.toString(), removing ? QStringLiteral("delete") : QStringLiteral("change")));
    };
}

void CreateSchema(TKalmoraServer &server)
{
    server.EnsureColumn(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("COMMENTS"), QStringLiteral("VARCHAR(1024)"));
    server.EnsureColumn(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("ATTACHMENT_INCLUDED"),
                        QStringLiteral("VARCHAR(1)"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TRANSACTION_FEE (ID INTEGER PRIMARY KEY)"));
    for (const char *column : {"TRANSACTION_ID", "PARTY_ID", "INVOICESTYLE_ID"})
        server.EnsureColumn(QStringLiteral("TRANSACTION_FEE"), QLatin1String(column), QStringLiteral("INTEGER"));
    server.EnsureColumn(QStringLiteral("TRANSACTION_FEE"), QStringLiteral("AMOUNT"), QStringLiteral("CURRENCY"));
    server.EnsureColumn(QStringLiteral("TRANSACTION_FEE"), QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SERVICE_SPLITINFO (ID INTEGER PRIMARY KEY, TRANSACTION_ID "
                               "INTEGER, PROVIDER_ID INTEGER, AMOUNT CURRENCY, AMOUNT_4 CURRENCY)"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Operation, "IncidentTransactions", IncidentTransactions, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "GetTransactionDetails", TransactionDetails, ReadRight(KalmoraScreens::AccountViews())},
        {Lookup, "IncidentDetails", IncidentDetails,
         ReadRight(KalmoraScreens::With(KalmoraScreens::With(KalmoraScreens::ClientViews(), KalmoraScreens::AccountViews()), {KalmoraScreens::Timesheets}))},
        {Operation, "ApplyIncidentOverpayment", ApplyIncidentOverpayment,
         WriteRight({KalmoraActionRights::ApplyOverpayments}, KalmoraRightBits::Access)},
        {Operation, "ApplyDailyOverpayment", ApplyDailyOverpayment, WriteRight({KalmoraActionRights::ApplyOverpayments}, KalmoraRightBits::Access)},
        // Written from the client's and the payor's account by service.
        {Operation, "SetServiceComments", SetServiceComments,
         WriteRight({KalmoraScreens::ClientServices, KalmoraScreens::PayorServices}, KalmoraRightBits::Access)},
        {Operation, "SetSubmissionNote", SetSubmissionNote, WriteRight({KalmoraActionRights::SubmissionNotes}, KalmoraRightBits::Access)},
        {Lookup, "TransactionDetail", TransactionDetail, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "DeleteTransactions", DeleteTransactions,
         KalmoraServicePosting::ServicesWrite(WriteRight({KalmoraActionRights::DeleteServices}, KalmoraRightBits::Access),
                                              [](QSqlDatabase &db, const QVariantList &AArgs) {
                                                  return KalmoraServicePosting::StoredOwners(db, IDList(AArgs.value(0)));
                                              })},
        {Operation, "DeleteTransfers", DeleteTransfers, WriteRight({KalmoraActionRights::DeleteServices}, KalmoraRightBits::Access)},
        {Operation, "ChangeInvoiceStyle", ChangeInvoiceStyle, WriteRight({KalmoraActionRights::ChangeInvoiceStyle}, KalmoraRightBits::Access)},
        {Operation, "PayorTransactions", PayorTransactions, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PAYOR_INCIDENTTRANSACTIONS", PayorIncidentTransactions,
         ReadRight(KalmoraScreens::AccountViews())},
    });
    RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Contact), "SearchClientByActivity", SearchClientByActivity,
         ReadRight(KalmoraScreens::AccountViews())},
    });
    RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Contact), "SearchClientBySIN", SearchClientBySIN,
         ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PartyUnbilledServices", PartyUnbilledServices, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "INCIDENT_TRANSACTIONFEES", IncidentTransactionFees, ReadRight(KalmoraScreens::AccountViews())},
    });
    server.GuardRows(QStringLiteral("SERVICE_TRANSACTION"), ServiceMoneyGuard);
    // Whose services a row write may touch, as every posting call asks.
    server.GuardRows(QStringLiteral("SERVICE_TRANSACTION"), KalmoraServicePosting::ServiceRowGuard);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("ApplyIncidentOverpayment"),
                            KalmoraServerArguments::Declared({"Incident=id", "-", "Payment=id"}));
    server.DeclareArguments(Operation, QStringLiteral("ApplyDailyOverpayment"),
                            KalmoraServerArguments::Declared({"Incident=id", "Client=id"}));
    server.DeclareArguments(Operation, QStringLiteral("SetServiceComments"),
                            KalmoraServerArguments::Declared({"Comments=text:1024", "-", "Service=id!"}));
    server.DeclareArguments(Operation, QStringLiteral("SetSubmissionNote"),
                            KalmoraServerArguments::Declared({"Code=text:1", "Reference=text:32", "Note=text:1024",
                                                              "Fee=id!"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteTransactions"),
                            KalmoraServerArguments::Declared({"Services=ids"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteTransfers"),
                            KalmoraServerArguments::Declared({"Fees=ids"}));
    server.DeclareArguments(Operation, QStringLiteral("ChangeInvoiceStyle"),
                            KalmoraServerArguments::Declared({"Invoice=integer", "Style=id"}));
}

// Mia Larsen's hip (incident 310): the evaluation billed to her workers'
// fund (a payor no other demo charges) and to her, her share paid by a cheque
// whose rest stays unapplied, and a later visit not yet invoiced. Services
// and charge lines are keyed by their own IDs and invoices and payments are
// made once, found by their charge lines, so the demo does not depend on the
// order the areas load in. The fund also owes two visits not invoiced yet,
// on Greta Hoffman's stroke rehabilitation (307) and Karin Jensen's heel (309), both
// billed at the second office, so that its invoice run has work.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [](QSqlDatabase &db) {
        const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
            return SQLExec(db, QString::fromLatin1(ASql), ABinds);
        };
        const auto lastID = [&db] { return SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt(); };
        exec("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, PROVIDER_ID, "
             "SERVICELOCATION_ID, QUANTITY, UNITS, VISITS, AMOUNT, CHARGED) VALUES (5301, 310, '2026-12-01', "
             "'Evaluation (97161)', 222, 2, 1, 1, 1, '110.00', '110.00'), (5302, 310, '2026-12-03', "
             "'Therapeutic exercise (97110)', 222, 2, 1, 1, 1, '45.00', '45.00')");
        exec("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, INVOICESTYLE_ID, POSTED) "
             "VALUES (6301, 5301, 274, '88.00', 2, 'Y'), (6302, 5301, 112, '22.00', NULL, 'Y'), (6303, 5302, 112, "
             "'45.00', NULL, 'Y')");
        exec("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, PROVIDER_ID, "
             "SERVICELOCATION_ID, QUANTITY, UNITS, VISITS, AMOUNT, CHARGED) VALUES (5311, 307, '2026-11-10', "
             "'Therapeutic exercise (97110)', 222, 2, 1, 1, 1, '45.00', '45.00'), (5312, 309, '2026-07-17', "
             "'Manual therapy (97140)', 222, 2, 1, 1, 1, '48.00', '48.00')");
        exec("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, INVOICESTYLE_ID, POSTED) "
             "VALUES (6311, 5311, 274, '45.00', 2, 'Y'), (6312, 5312, 274, '48.00', 2, 'Y')");
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID IN (6301, 6302)"))
                .toInt()
            == 0) {
            const struct
            {
                int Number, Party, Style, Fee;
                const char *Amount, *Balance;
            } invoices[] = {{95301, 274, 2, 6301, "88.00", "88.00"}, {95302, 112, 1, 6302, "22.00", "0.00"}};
            for (const auto &v : invoices) {
                exec("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
                     "INVOICESTYLE_ID, DIVISION_ID, BILLINGLOCATION_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, "
                     "DELETED) VALUES (?, 0, '2026-12-02', 112, 310, ?, ?, 1, 2, 2, ?, ?, 'Y', 'N')",
                     {v.Number, v.Party, v.Style, QLatin1String(v.Amount), QLatin1String(v.Balance)});
                exec("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                     "DESCRIPTION, AMOUNT) VALUES (?, 5301, ?, '2026-12-01', 'Evaluation', ?)",
                     {lastID(), v.Fee, QLatin1String(v.Amount)});
            }
        }
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6302")).toInt() == 0) {
            exec("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, AMOUNT, "
                 "DESCRIPTION, WRITE_OFF, VOIDED) VALUES (112, 310, 112, 2, '2026-12-02', '50.00', 'Cheque 1041', "
                 "'N', 'N')");
            const int header = lastID();
            exec("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) VALUES "
                 "(?, 6302, '22.00', '2026-12-02', 'N'), (?, NULL, '28.00', NULL, 'N')",
                 {header, header});
        }
    });
}

} // namespace KalmoraServerAccountByServiceArea

int KalmoraPaymentLedger::RemoveService(QSqlDatabase &db, int AServiceID)
{
    using namespace KalmoraServerAccountByServiceArea;
    QList<int> fees;
    fees << KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT ID FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?"),
                                            {AServiceID});
    for (int fee : fees) {
        const QList<int> targets = KalmoraServerRows::SQLIntColumn(
            db,
            QStringLiteral("SELECT TARGET_TRANSACTIONFEE_ID FROM BALANCE_TRANSFER WHERE TRANSACTIONFEE_ID = ? "
                           "AND COALESCE(DELETED, 'N') <> 'Y'"),
            {fee});
        for (int target : targets)
            DropTransfer(db, target);
    }
    ReleasePayments(db, fees);
    SQLExec(db, QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?"), {AServiceID});
    SQLExec(db, QStringLiteral("DELETE FROM SERVICE_SPLITINFO WHERE TRANSACTION_ID = ?"), {AServiceID});
    return SQLExec(db, QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE ID = ?"), {AServiceID}).numRowsAffected();
}

namespace KalmoraServerAccountByServiceRegistration {
const TKalmoraServerAreaRegistrar AccountByServiceArea({"AccountByService",
                                                        KalmoraServerAccountByServiceArea::CreateSchema,
                                                        KalmoraServerAccountByServiceArea::Register,
                                                        KalmoraServerAccountByServiceArea::LoadDemo});
} // namespace KalmoraServerAccountByServiceRegistration
