// The payment ledger of the development server, shared by the areas that
// post, apply, transfer, void or show payments.
//
// PAYMENT_HEADER   one payment entry of a payer: method, date, amount, card
//                  results; WRITE_OFF 'Y' for the write-off entry that goes
//                  with a payment; VOIDED 'Y' once voided; REVERSAL_OF the
//                  header a reversal answers.
// PAYMENT          the lines of a header: TRANSACTIONFEE_ID names the charge
//                  line paid; a line with TRANSACTIONFEE_ID NULL is money of
//                  the header still unapplied. Applying unapplied money moves
//                  it from that line to a new applied line (SOURCE_ID = the
//                  unapplied line).
// BALANCE_TRANSFER the balance of a charge line moved to another payer: the
//                  target is a new TRANSACTION_FEE row of that payer
//                  (SOURCE_ID = the charge line) holding the amount moved.
//
// Every amount is stored as exact decimal text (`Currency::ToString`) and
// summed in `Currency`, never by SQL over floating point.
#pragma once

#include "Currency.h"

class QSqlDatabase;

namespace KalmoraPaymentLedger {

// Payments and write-offs of live headers applied to one charge line.
Currency FeeLinePaid(QSqlDatabase &db, int ATransactionFeeID);
// Balances moved away from one charge line by live transfers.
Currency FeeLineTransferred(QSqlDatabase &db, int ATransactionFeeID);
// What is still owed on a charge line: its amount less paid and transferred.
Currency FeeLineDue(QSqlDatabase &db, int ATransactionFeeID);
// Money of a live header not applied to any charge line yet.
Currency HeaderUnapplied(QSqlDatabase &db, int APaymentHeaderID);

} // namespace KalmoraPaymentLedger
