// Payments on the development server: the ledger's tables and the sums the
// other areas read from them.
#include "KalmoraServer.Payments.h"

#include "KalmoraServer.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QList>
#include <QSqlQuery>

#include <utility>

namespace KalmoraPaymentLedger {

namespace KalmoraServerPaymentsLocal {
// The statement passed in needs exactly one placeholder, which takes AID, and the amount in its
// first column, since only value(0) is read. Callers select plain rows instead of SUM so that the
// adding happens here in Currency; when no row matches, the result is the untouched starting
// value.
Currency SumAmounts(QSqlDatabase &db, const QString &ASql, int AID)
{
    Currency sum;
    QSqlQuery q = SQLExec(db, ASql, {AID});
    while (q.next())
        sum += VarToCurrency(q.value(0).toString());
    return sum;
}
} // namespace KalmoraServerPaymentsLocal

using KalmoraServerPaymentsLocal::SumAmounts;

// The inner join drops lines whose header row is absent, and voiding a header takes its lines out
// of the sum without changing them. COALESCE counts a NULL flag as 'N', so rows written without
// DELETED or VOIDED are live.
Currency FeeLinePaid(QSqlDatabase &db, int ATransactionFeeID)
{
    return SumAmounts(db,
                      QStringLiteral("SELECT P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                     "WHERE P.TRANSACTIONFEE_ID = ? AND COALESCE(P.DELETED, 'N') <> 'Y' AND "
                                     "COALESCE(H.VOIDED, 'N') <> 'Y'"),
                      ATransactionFeeID);
}

// Matches the line the balance left, not TARGET_TRANSACTIONFEE_ID, so a transfer lowers what is
// due on its source only.
Currency FeeLineTransferred(QSqlDatabase &db, int ATransactionFeeID)
{
    return SumAmounts(db,
                      QStringLiteral("SELECT AMOUNT FROM BALANCE_TRANSFER WHERE TRANSACTIONFEE_ID = ? AND "
                                     "COALESCE(DELETED, 'N') <> 'Y'"),
                      ATransactionFeeID);
}

// A charge of 100.00 with 60.00 paid and 25.00 transferred gives 15.00. The result is not held at
// zero: payments and transfers above the amount make it negative.
Currency FeeLineDue(QSqlDatabase &db, int ATransactionFeeID)
{
    const Currency amount =
        VarToCurrency(SQLScalar(db, QStringLiteral("SELECT AMOUNT FROM TRANSACTION_FEE WHERE ID = ?"),
                                {ATransactionFeeID})
                          .toString());
    return amount - FeeLinePaid(db, ATransactionFeeID) - FeeLineTransferred(db, ATransactionFeeID);
}

// Adds up the PAYMENT lines without a charge line and never reads PAYMENT_HEADER.AMOUNT: lines of
// 70.00 applied and 30.00 unapplied give 30.00. A voided header yields no rows, whatever its lines
// hold.
Currency HeaderUnapplied(QSqlDatabase &db, int APaymentHeaderID)
{
    return SumAmounts(db,
                      QStringLiteral("SELECT P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                     "WHERE H.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND COALESCE(P.DELETED, 'N') <> "
                                     "'Y' AND COALESCE(H.VOIDED, 'N') <> 'Y'"),
                      APaymentHeaderID);
}

} // namespace KalmoraPaymentLedger

namespace KalmoraServerPaymentsArea {

// The catalogue may have made PAYMENT and PAYMENT_HEADER already with the
// columns its declarations name, so every column is ensured one by one.
void EnsureTable(TKalmoraServer &server, const QString &ATable, const QList<std::pair<const char *, const char *>> &AColumns)
{
    // Only ID is created here, so a new table and an existing one both get their other columns
    // from the same loop.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT)").arg(ATable));
    for (const auto &[name, type] : AColumns)
        server.EnsureColumn(ATable, QLatin1String(name), QLatin1String(type));
}

void CreateSchema(TKalmoraServer &server)
{
    EnsureTable(server, QStringLiteral("PAYMENT_HEADER"),
                {{"CLIENT_ID", "INTEGER"}, {"INCIDENT_ID", "INTEGER"}, {"PARTY_ID", "INTEGER"},
                 {"LOCATION_ID", "INTEGER"}, {"PAYMENT_DATE", "DATE"}, {"PAYMENTMETHOD_ID", "INTEGER"},
                 {"AMOUNT", "CURRENCY"}, {"DESCRIPTION", "VARCHAR(256)"}, {"ACCOUNT", "VARCHAR(64)"},
                 {"ACCOUNT_NAME", "VARCHAR(128)"}, {"EXPIRATION", "VARCHAR(16)"}, {"RECEIPT_ID", "VARCHAR(32)"},
                 {"XC_ACCOUNT", "VARCHAR(64)"}, {"XC_RESULT", "VARCHAR(1024)"}, {"WRITE_OFF", "VARCHAR(1)"},
                 {"REVERSAL_OF", "INTEGER"}, {"VOIDED", "VARCHAR(1)"}, {"COMMENTS", "VARCHAR(1024)"},
                 {"CREATED_BY", "INTEGER"}, {"CREATED_AT", "DATETIME"}});
    EnsureTable(server, QStringLiteral("PAYMENT"),
                {{"PAYMENTHEADER_ID", "INTEGER"}, {"TRANSACTIONFEE_ID", "INTEGER"}, {"AMOUNT", "CURRENCY"},
                 {"APPLIED_DATE", "DATE"}, {"SOURCE_ID", "INTEGER"}, {"DELETED", "VARCHAR(1)"},
                 {"COMMENTS", "VARCHAR(1024)"}, {"CREATED_BY", "INTEGER"}, {"CREATED_AT", "DATETIME"}});
    // The indexes come after EnsureTable because SQLite refuses an index on a column that does not
    // exist yet. This one serves the lookup in FeeLinePaid.
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS PAYMENT_FEE ON PAYMENT (TRANSACTIONFEE_ID)"));
    // Serves lookups of the lines of one header, as in HeaderUnapplied.
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS PAYMENT_OF_HEADER ON PAYMENT (PAYMENTHEADER_ID)"));
    EnsureTable(server, QStringLiteral("BALANCE_TRANSFER"),
                {{"TRANSACTIONFEE_ID", "INTEGER"}, {"TARGET_TRANSACTIONFEE_ID", "INTEGER"}, {"PARTY_ID", "INTEGER"},
                 {"AMOUNT", "CURRENCY"}, {"TRANSFER_DATE", "DATE"}, {"COMMENTS", "VARCHAR(1024)"},
                 {"DELETED", "VARCHAR(1)"}, {"CREATED_BY", "INTEGER"}, {"CREATED_AT", "DATETIME"}});
    // Covers the source side read by FeeLineTransferred; the target column has no index here.
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS BALANCE_TRANSFER_FEE ON BALANCE_TRANSFER (TRANSACTIONFEE_ID)"));
}

// Registers no handlers: the ledger is reached through direct calls to the KalmoraPaymentLedger
// functions.
void Register(TKalmoraServer &) {}

void LoadDemo(TKalmoraServer &) {}

} // namespace KalmoraServerPaymentsArea

namespace {
// Constructing this object during static initialisation hands over the area's name and its schema,
// handler and demo callbacks, in that order.
const TKalmoraServerAreaRegistrar PaymentsArea({"Payments", KalmoraServerPaymentsArea::CreateSchema,
                                                KalmoraServerPaymentsArea::Register,
                                                KalmoraServerPaymentsArea::LoadDemo});
} // namespace
