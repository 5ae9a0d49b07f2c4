// The payment ledger of the development server, shared by the areas that
// post, apply, transfer, void or show payments.
//
// PAYMENT_HEADER   one payment entry of a payer: method, date, amount, card
//                  results; WRITE_OFF 'Y' for a write-off (its method's STYLE
//                  is 'A', an adjustment); VOIDED 'Y' once voided, by
//                  the user VOIDED_BY at VOIDED_AT;
//                  REVERSAL_OF the header a reversal answers; COMMITTED 'N'
//                  while a payment waits for "CommitPayment" (NULL or 'Y'
//                  counts); PENDING_APPLY what a waiting payment pays once
//                  committed (NULL: it stays unapplied, '': the payer's open
//                  charge lines of the incident, else a comma list of charge
//                  lines).
// PAYMENT          the lines of a header: TRANSACTIONFEE_ID names the charge
//                  line paid; a line with TRANSACTIONFEE_ID NULL is money of
//                  the header still unapplied (a header keeps at most one,
//                  marked DELETED once used up). Applying unapplied money
//                  lowers that line and adds an applied line (SOURCE_ID = the
//                  unapplied line); a reversal's line names the line it
//                  reverses in SOURCE_ID.
// BALANCE_TRANSFER the balance of a charge line moved to another payer: the
//                  target is a new TRANSACTION_FEE row of that payer
//                  (SOURCE_ID = the charge line) holding the amount moved.
//
// Every amount is stored as exact decimal text (`Currency::ToString`) and
// summed in `Currency`, or in SQL as whole ten-thousandths
// (KalmoraServer.Ledger.h), never over floating point.
#pragma once

#include "Accounts/KalmoraServer.Ledger.h"
#include "Currency.h"
#include "Core/KalmoraServerDB.h"

#include <QDate>
#include <QList>
#include <QVariant>
#include <QString>
#include <functional>

class QSqlDatabase;

namespace KalmoraPaymentLedger {

// "the line P of header H counts": H not voided, committed, P not deleted.
// For the SQL of other areas that join PAYMENT P to PAYMENT_HEADER H.
QString LiveLineCondition();

// The payment header AHeader stays as it is: it was reversed (a reversal not
// voided answers it), it is a reversal, or it was voided. Its method,
// description and place then read as the reversal copied them.
QString ReadOnlyHeaderCondition(const QString &AHeader = QStringLiteral("H"));
// Refuses a change of such a header, naming it.
void CheckHeaderChangeable(QSqlDatabase &db, int APaymentHeaderID);
// The same for the headers of payment lines: every write on a payment's lines
// (apply, unapply, transfer, comments) goes through it.
void CheckLinesChangeable(QSqlDatabase &db, const QList<int> &APaymentLines);

// Payments and write-offs of live headers applied to one charge line.
Currency FeeLinePaid(QSqlDatabase &db, int ATransactionFeeID);
// The same, counting only headers dated up to ADay: what had been received
// on the line by then.
Currency FeeLinePaidBy(QSqlDatabase &db, int ATransactionFeeID, const QDate &ADay);
// Write-offs alone of live headers applied to one charge line.
Currency FeeLineWrittenOff(QSqlDatabase &db, int ATransactionFeeID);
// Balances moved away from one charge line by live transfers.
Currency FeeLineTransferred(QSqlDatabase &db, int ATransactionFeeID);
// The same, counting only transfers dated up to ADay.
Currency FeeLineTransferredBy(QSqlDatabase &db, int ATransactionFeeID, const QDate &ADay);
// What is still owed on a charge line: its amount less paid and transferred.
Currency FeeLineDue(QSqlDatabase &db, int ATransactionFeeID);
// Money of a live header not applied to any charge line yet.
Currency HeaderUnapplied(QSqlDatabase &db, int APaymentHeaderID);
// What a live header still holds: its live lines, applied or not.
Currency HeaderHeld(QSqlDatabase &db, int APaymentHeaderID);
// The live unapplied line of a header, 0 when it has none.
int HeaderUnappliedLine(QSqlDatabase &db, int APaymentHeaderID);

// What an incident's charge lines received: payments (no write-offs) and
// write-offs, each summed over live headers.
Currency IncidentPaid(QSqlDatabase &db, int AIncidentID);
Currency IncidentAdjustments(QSqlDatabase &db, int AIncidentID);
// Unapplied money of live headers whose AColumn ("CLIENT_ID", "INCIDENT_ID"
// or "PARTY_ID") is AID; not 0 means the party has overpayments.
Currency Unapplied(QSqlDatabase &db, const QString &AColumn, int AID);

// The unapplied money an incident's account shows, as a condition on the
// header H (AIncident an SQL expression of the incident, used twice; two
// binds by default): money received for the incident, and the client's
// money not tied to any incident.
QString IncidentUnappliedCondition(const QString &AIncident = QStringLiteral("?"));
// What is owed on an incident, the one figure both account views total to:
// what the live charge lines of its posted services still owe, less the
// unapplied money its account shows. Below 0 the client is in credit.
Currency IncidentOwed(QSqlDatabase &db, int AIncidentID);
// The exact sum of the live unapplied money (no write-offs) of the headers H
// AHeaderCondition picks, as an SQL subquery.
QString UnappliedSql(const QString &AHeaderCondition);
// What is owed on an incident (AIncident an SQL expression; with
// AClientOnly the client's own part) as an SQL expression.
QString IncidentOwedSql(const QString &AIncident, bool AClientOnly);

// SQL of the money received for one incident by live headers (write-offs
// left out), exact: AIncident is an SQL expression of
// the incident, APartyTest a condition on H.PARTY_ID (such as "= I.CLIENT_ID").
QString IncidentReceivedSql(const QString &AIncident, const QString &APartyTest);

// Sets the balance of every live invoice holding one of the charge lines:
// its amount less what was paid and transferred on its lines.
void RefreshInvoiceBalances(QSqlDatabase &db, const QList<int> &ATransactionFeeIDs);

// Removes a posted service with its charge lines and provider splits: the
// transfers made from its lines are undone, money applied to them becomes
// unapplied money of its payment again, its write-offs go and invoices left
// without lines are deleted. Answers 1 when the service existed.
int RemoveService(QSqlDatabase &db, int AServiceID);

} // namespace KalmoraPaymentLedger

namespace KalmoraServerPaymentsArea {
using ::InTransaction;

// One PAYMENT_HEADER row as the posting requests write it.
struct THeader
{
    QVariant ClientID, IncidentID, PartyID, LocationID;
    QString Date;
    int MethodID = 0;
    Currency Amount;
    QString Description, Account, AccountName, Expiration, ReceiptID, XCAccount, XCResult;
    QVariant ReversalOf;
    bool Committed = true;
    QVariant PendingApply;
};
// Adds a header (a write-off when its method is an adjustment method).
int AddHeader(QSqlDatabase &db, const THeader &h, int AUserID);
// Adds a line of a header; AFeeID 0: money of the header still unapplied.
int AddLine(QSqlDatabase &db, int AHeaderID, int AFeeID, Currency AAmount, int AUserID, const QVariant &ASourceID = {});
// The payer after AOwner on an incident (its payors in order, then the
// client); 0 when there is none.
int NextPayor(QSqlDatabase &db, int AIncidentID, int AOwner);
// Moves AAmount of a charge line's balance to a new charge line of AParty;
// answers the new line.
int TransferLine(QSqlDatabase &db, int AFeeID, int AParty, Currency AAmount, const QString &ADate, const QString &AComment,
                 int AUserID);
// The client's unapplied money spent on the client's open charge lines of
// an incident (ANamedServices: only these services' lines), oldest payment
// first (ANewest: newest first). No transaction of its own.
void SpendClientUnapplied(QSqlDatabase &db, int AIncidentID, const QList<int> &ANamedServices, bool ANewest, int AUserID);
// A date as it travels, in the form the ledger stores; today when none.
QString LedgerDate(const QVariant &AValue);
} // namespace KalmoraServerPaymentsArea
