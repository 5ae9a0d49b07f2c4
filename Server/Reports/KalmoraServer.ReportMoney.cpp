/*
 * Turns what the ledger knows of one incident into short texts and puts them in a report row.
 * AddTexts is the entry: its two flags choose the balance pair and the funding text independently,
 * and a key that was not asked for is not touched. The helpers above it only read through the
 * caller's database handle. What is due on a charge line and which lines count against a rule come
 * from the payment ledger, so those definitions are not restated here.
 */
#include "Reports/KalmoraServer.ReportMoney.h"

#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "LocaleFormat.h"

#include <QSqlQuery>
#include <QStringList>

namespace KalmoraServerReportMoneyLocal {

QString Money(const Currency &AAmount)
{
    return LocaleFormat::FormatMoney(AAmount, 2);
}

// What the client's own live charge lines of the incident still owe.
Currency ClientOwes(QSqlDatabase &db, int AIncident, int AClient)
{
    Currency owed;
    // A line in a batch counts only once that batch is committed; a line with no batch counts at
    // once. Without any matching line the sum stays zero, which AddTexts prints as an empty text.
    for (const int fee : KalmoraServerRows::SQLIntColumn(
             db,
             QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE "
                            "T.INCIDENT_ID = ? AND F.PARTY_ID = ? AND COALESCE(F.DELETED, 'N') <> 'Y' AND "
                            "(T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL)"),
             {AIncident, AClient}))
        owed += KalmoraPaymentLedger::FeeLineDue(db, fee);
    return owed;
}

// Each billing rule of the incident with a visit or amount limit: the payer,
// then what its live charge lines used of each limit.
QString FundingLimits(QSqlDatabase &db, int AIncident)
{
    using namespace KalmoraPaymentLedger;
    // Used as the billing rule counts it (KalmoraServer.Ledger.h).
    const QString charged = QStringLiteral("FROM SERVICE_TRANSACTION T JOIN TRANSACTION_FEE F ON F.TRANSACTION_ID = T.ID "
                                           "WHERE T.INCIDENT_ID = R.INCIDENT_ID AND F.PARTY_ID = R.PARTY_ID AND %1")
                                .arg(RuleUsedLineCondition());
    // %1 is the shared FROM and WHERE of both subqueries, tied to the outer rule by incident and
    // payer. %2 narrows the visits sum only, so the amount is summed over lines whose visits may
    // not be counted.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT R.PARTY_NAME, R.RULE_VISITS, R.RULE_TOTALAMOUNT, (SELECT COALESCE(SUM("
                                         "T.VISITS), 0) %1 AND %2) AS USED_VISITS, (SELECT %3 %1) AS USED_AMOUNT FROM "
                                         "BILLING_RULE R WHERE R.INCIDENT_ID = ? AND (COALESCE(R.RULE_VISITS, 0) > 0 OR "
                                         "COALESCE(R.RULE_TOTALAMOUNT, 0) > 0) ORDER BY R.ORDINAL, R.ID")
                              .arg(charged, OwnLineCondition(), ExactSumSql(LineChargedSql(QStringLiteral("F")))),
                          {AIncident});
    const TServerRow rule(q);
    QStringList lines;
    while (q.next()) {
        QStringList limits;
        // The WHERE admits a rule when either limit is above zero, so the other may be null or
        // zero and is left out: 5 visits used of 12 with no amount limit gives "5 of 12 visits"
        // after the payer's name.
        if (const int visits = rule.Int(QStringLiteral("RULE_VISITS")); visits > 0)
            limits << QStringLiteral("%1 of %2 visits").arg(rule.Int(QStringLiteral("USED_VISITS"))).arg(visits);
        if (const Currency amount = rule.Money(QStringLiteral("RULE_TOTALAMOUNT")); amount > Currency())
            limits << QStringLiteral("%1 of %2").arg(Money(rule.Money(QStringLiteral("USED_AMOUNT"))), Money(amount));
        lines << rule.Str(QStringLiteral("PARTY_NAME")) + QStringLiteral(": ") + limits.join(QStringLiteral(", "));
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace KalmoraServerReportMoneyLocal

namespace KalmoraReportMoney {

void AddTexts(QSqlDatabase &db, QHash<QString, QVariant> &ARow, int AClient, int AIncident, bool ABalances, bool AFunding)
{
    using namespace KalmoraServerReportMoneyLocal;
    if (AIncident <= 0)
        return;
    if (ABalances) {
        const Currency owed = KalmoraPaymentLedger::IncidentOwed(db, AIncident);
        const Currency own = ClientOwes(db, AIncident, AClient);
        // Only an exact zero blanks the text; a negative total would still be printed.
        ARow[QStringLiteral("BALANCE_DESCRIPTION")] =
            owed == Currency() ? QString() : QStringLiteral("Balance: ") + Money(owed);
        ARow[QStringLiteral("PATIENT_RESPONSIBILITY")] =
            own == Currency() ? QString() : QStringLiteral("Client owes: ") + Money(own);
    }
    if (AFunding)
        ARow[QStringLiteral("FUNDING_DESCRIPTION")] = FundingLimits(db, AIncident);
}

} // namespace KalmoraReportMoney
