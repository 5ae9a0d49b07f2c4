// The ledger's money figures, defined once: every account view, report and
// invoice of the development server composes these instead of deriving a
// rule of its own.
//
// A charge line is a TRANSACTION_FEE row F of a service T. It counts (is
// live) when it is not deleted and its service is posted: committed with its
// batch, or never in one. A balance transfer moves part of a line's balance
// to a new line of another payer (SOURCE_ID the line it came from), so the
// original line keeps its stored amount and the transfer's amount is what
// left it. Per line, optionally as of a day (only what had happened by the
// end of that day):
//
//   transferred  what live transfers moved away from the line;
//   charged      what the line's payer is charged: its amount less what was
//                transferred away (0 for a line a transfer made after the
//                day). The charged of a service's lines adds up to what the
//                service was charged, however often its balance moved;
//   earned       charged, counted by the service's date (revenue);
//   billed       charged, once a live invoice (dated up to the day) holds
//                the line; unbilled is the rest of charged;
//   paid         payments (no write-offs) of live payment lines: line not
//                deleted, header neither voided nor waiting to be committed,
//                dated up to the day;
//   written off  write-offs of live payment lines, the same way;
//   owed (due)   charged less paid and written off.
//
// Owed on an incident is what its live lines owe less the unapplied money its
// account shows (KalmoraServer.Payments.h). SQL money is summed in whole
// ten-thousandths, exact; an amount expression answers a REAL of that exact
// decimal, a "Units" one the integer of ten-thousandths.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>

#include <memory>

class QSqlDatabase;
class QSqlQuery;

namespace KalmoraPaymentLedger {

// ------------------------------------------------------------ conditions

// The service AService (an alias of SERVICE_TRANSACTION) is posted: its batch
// committed, or it was never in a batch.
QString PostedServiceCondition(const QString &AService = QStringLiteral("T"));
// The charge line AFee of the service AService counts.
QString LiveChargeLineCondition(const QString &AFee = QStringLiteral("F"), const QString &AService = QStringLiteral("T"));
// The service AService counts as given and charged: posted, with a live
// charge line (a service whose charges were all deleted is none).
QString LiveServiceCondition(const QString &AService = QStringLiteral("T"));
// The payment header AHeader counts: neither voided nor waiting to be committed.
QString LiveHeaderCondition(const QString &AHeader = QStringLiteral("H"));
// The payment header AHeader holds money moved to it from another header's
// unapplied money ("TransferPayment"): no money received, what it holds was
// received by the header it came from.
QString TransferEntryCondition(const QString &AHeader = QStringLiteral("H"));
// The payment headers that hold the money the header AHeaderID (an SQL
// expression) received, as a subquery of IDs: itself and every live
// transfer entry its unapplied money was moved to, however often moved on.
QString MoneyHoldersSql(const QString &AHeaderID);
// The payment header AHeader is money received: live and no transfer entry.
QString ReceivedHeaderCondition(const QString &AHeader = QStringLiteral("H"));
// The invoice AInvoice is issued: not deleted and posted. A run's invoice
// carries a negative number until the output screen posts it, and leaving
// that screen unposted removes it: a draft is on no journal or receivables.
QString IssuedInvoiceCondition(const QString &AInvoice = QStringLiteral("V"));
// The office of the invoice AInvoice of incident AIncident: where its services
// were given (the invoice's service office, else its incident's; the invoice
// run makes one invoice per service office); an invoice that names no service
// office anywhere (none stored, or 0 as older runs stored it) stays at its
// billing office. The reports place each line
// (InvoiceLineOfficeSql), a line of no service at this office.
QString InvoiceOfficeSql(const QString &AInvoice = QStringLiteral("V"), const QString &AIncident = QStringLiteral("I"));
// The office a service AService of incident AIncident was given at: its own,
// else its incident's; where the invoice run, the unbilled and unpaid services
// and the revenue place it.
QString ServiceOfficeSql(const QString &AService = QStringLiteral("S"), const QString &AIncident = QStringLiteral("I"));
// The office the reports place the invoice line ALine at, as a scalar
// subquery: its service's office (ServiceOfficeSql), so a line's money is at
// the same office on the journal, the receivables and the service reports even
// when the service's office was changed after it was invoiced; a line of no
// service stands at its invoice's office (InvoiceOfficeSql).
QString InvoiceLineOfficeSql(const QString &ALine = QStringLiteral("L"));
// The provider of the invoice line ALine's service, 0 for a line of no
// service or of a service nobody gave: a user who reports on himself reads
// only his own lines of an invoice, on every report alike.
QString InvoiceLineProviderSql(const QString &ALine = QStringLiteral("L"));
// A live invoice (dated up to ADay when given) holds the charge line AFee.
QString BilledLineCondition(const QString &AFee = QStringLiteral("F"), const QDate &ADay = {});
// The charge line AFee is a service's own, not one a balance transfer made
// (what counts visits and units: a moved balance is no visit of its payer).
QString OwnLineCondition(const QString &AFee = QStringLiteral("F"));
// The charge line AFee uses its payer's billing-rule limits: not deleted,
// posted or still in a batch being entered (its charge is on its way, and a
// batch of visits must not overrun a limit before its commit). The one rule
// that counts an open batch, on purpose: it guards a limit, it is no figure
// of money received or owed.
QString RuleUsedLineCondition(const QString &AFee = QStringLiteral("F"));
// The appointment statuses that count as attended: arrived, complete and
// late (a late client was seen).
QString AttendedStatusList();
// The appointment statuses of a visit booked: pending or attended (never a
// cancelled, missed, rebooked or held one).
QString BookedStatusList();

// ------------------------------------------------------------ one charge line

// What applied payment lines count for a figure.
enum class TApplied { Payments, WriteOffs, Both };

// What "as of a day" reads: what was dated up to the day (payments by their
// payment date, transfers by their transfer date, invoices by their date),
// or what had been entered by the end of it (each by when it was made).
enum class TCutOff { Dated, Entered };

// Amount expressions of the charge line AFee (an alias of TRANSACTION_FEE),
// as of ADay when it is valid.
QString LineTransferredSql(const QString &AFee = QStringLiteral("F"), const QDate &ADay = {});
QString LineChargedSql(const QString &AFee = QStringLiteral("F"), const QDate &ADay = {});
QString LineBilledSql(const QString &AFee = QStringLiteral("F"), const QDate &ADay = {});
QString LineAppliedSql(TApplied AKind, const QString &AFee = QStringLiteral("F"), const QDate &ADay = {});
QString LineDueSql(const QString &AFee = QStringLiteral("F"), const QDate &ADay = {});
// The same, with the charge the payor is expected to pay (its predictive
// amount) in place of its amount on a payor's line when APredictive; the
// client's lines as charged.
QString LineChargedSql(bool APredictive, const QString &AFee, const QString &AClient, const QDate &ADay = {});
// The line's share of the sales tax of its service AService (an alias of
// SERVICE_TRANSACTION): the service's tax in proportion to what the line is
// charged of the service's amount, rounded to the cent; none on a line whose
// payer is tax exempt. The tax is kept beside the charges, not in them.
QString LineTaxSql(const QString &AFee = QStringLiteral("F"), const QString &AService = QStringLiteral("T"),
                   const QDate &ADay = {});

// The live charge lines with every figure, as a table to select from or
// join (as of ADay when valid: the services dated up to it): FEE_ID,
// TRANSACTION_ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, CLIENT_SIDE (1 when the
// client is the payer), SERVICE_DATE, CHARGED, TRANSFERRED, BILLED, PAID,
// WRITTEN_OFF, DUE.
QString LedgerLinesSql(const QDate &ADay = {});

// The exact sum of an amount expression over the rows of a query.
QString ExactSumSql(const QString &AAmount);
// The same as a window function over AWindow (a window's name or its
// definition in parentheses, such as "()" or "(PARTITION BY KEY)"): running
// totals and totals beside each row add up as exactly as any other sum.
QString ExactSumOverSql(const QString &AAmount, const QString &AWindow);
// What the service AService (an alias of SERVICE_TRANSACTION) was charged:
// the exact sum of its live lines' charged, however its balance moved. The
// service itself counts only when posted (PostedServiceCondition).
QString ServiceChargedSql(const QString &AService = QStringLiteral("T"));

// The same figures read for one line, as money. Predictive is charged at
// the predictive amount on a payor's line (as charged on the client's) and
// PredictiveDue what is owed of that.
struct TLineFigures
{
    Currency Amount, Transferred, Charged, Billed, Paid, WrittenOff, Due;
    Currency Predictive, PredictiveDue;
};
TLineFigures LineFigures(QSqlDatabase &db, int ATransactionFeeID, const QDate &ADay = {},
                         TCutOff ACutOff = TCutOff::Dated);

// The same figures of many lines read one after the other by one statement,
// parsed at the first line: a posting reads a line for each it books, and
// parsing the statement anew cost more than reading the line.
class TLineFiguresReader
{
public:
    explicit TLineFiguresReader(QSqlDatabase &db, const QDate &ADay = {}, TCutOff ACutOff = TCutOff::Dated);
    ~TLineFiguresReader();
    TLineFiguresReader(const TLineFiguresReader &) = delete;
    TLineFiguresReader &operator=(const TLineFiguresReader &) = delete;
    TLineFigures Read(int ATransactionFeeID);

private:
    QSqlDatabase &FDb;
    QDate FDay;
    TCutOff FCutOff;
    std::unique_ptr<QSqlQuery> FQuery;
};

} // namespace KalmoraPaymentLedger
