// What the remittance import and the server's posting of it agree on: the
// largest amount a remittance may carry, the claim status of a reversal and
// the answer that asks the user to accept a payment whose lines do not add
// up to it.
#pragma once

#include "Currency.h"

#include <QString>

namespace KalmoraRemittance {

// CLP02 of a claim that takes back an earlier payment of the same claim.
inline constexpr const char *ReversalStatus = "22";

// No amount of a remittance reaches this: larger ones are a fault of the file
// and would overflow the ledger's totals once summed.
inline Currency AmountLimit()
{
    return Currency(100000000);
}

// True for an amount the ledger can take: whole cents below the limit.
inline bool IsPostableAmount(Currency AAmount)
{
    return AAmount.Raw() % 100 == 0 && AAmount < AmountLimit() && -AmountLimit() < AAmount;
}

// Lines the import asks the server to post per call: the wait box counts the
// lines posted between calls.
inline constexpr int PostLinesPerCall = 1000;

// Row IDs the import draws a call from each of its own sequences: a large file
// reads without a round trip per row, and the server allows no larger step.
inline constexpr int IDBlock = 1000;

// The sequences the import draws its rows' IDs from, a block at a time.
inline bool DrawsBlocks(const QString &ASequence)
{
    return ASequence == QLatin1String("SEQ_REITTANCEGROUP") || ASequence == QLatin1String("SEQ_REMITTANCE") ||
           ASequence == QLatin1String("SEQ_REMITTANCEADJUSTMENT");
}

// The posting's refusal when the service lines do not add up to the payment
// (BPR02); the rest of the message names the claims. The import asks the user
// and posts again with the difference accepted.
inline QString TotalsDifferText()
{
    return QStringLiteral("The service lines do not add up to the payment of the remittance.");
}

// The refusal as the server raises it: an error of its own kind, which the
// client hands to the import instead of offering to send the call again.
inline constexpr const char *TotalsDifferKind = "EXCEPTION_REMITTANCE_TOTALS";
inline QString TotalsDifferError(const QString &ADetail)
{
    return QStringLiteral("exception\r\n%1\r\n%2\n%3").arg(QLatin1String(TotalsDifferKind), TotalsDifferText(), ADetail);
}

// A remittance is posted once. What tells a file again beside its interchange
// number: each payment's check number (TRN02) and amount (BPR02).
inline QString PaymentKey(const QString &ACheckNo, Currency AAmount)
{
    return ACheckNo.trimmed().toUpper() + QLatin1Char('|') + AAmount.ToString();
}

// The server's refusal of a remittance a posted batch holds already.
inline QString PostedBeforeText()
{
    return QStringLiteral("The remittance has been posted before.");
}

} // namespace KalmoraRemittance
