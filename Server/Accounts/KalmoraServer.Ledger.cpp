// The ledger's money figures as SQL the views and reports compose, and the
// same figures of one charge line read as money (KalmoraServer.Ledger.h).
#include "Accounts/KalmoraServer.Ledger.h"

#include "Core/KalmoraServerDB.h"
#include "Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace KalmoraPaymentLedger {

namespace KalmoraServerLedgerLocal {

// A day as an SQL literal; only a valid date is ever pasted.
QString DayLiteral(const QDate &ADay)
{
    // Callers for whom no day means the whole history must test isValid() first, as UpTo and
    // ChargedUnits do; an invalid day that gets this far stops the statement from being built.
    if (!ADay.isValid())
        throw Exception(QStringLiteral("The ledger was asked for an invalid day."));
    return QStringLiteral("'%1'").arg(ADay.toString(Qt::ISODate));
}

// " AND date(AColumn) <= day" when a day is given, else nothing.
QString UpTo(const QString &AColumn, const QDate &ADay)
{
    // date() cuts a timestamp to its day, so a row stamped 18:30 on the day itself still counts.
    // An invalid day adds no condition and the figure covers the whole history.
    return ADay.isValid() ? QStringLiteral(" AND date(%1) <= %2").arg(AColumn, DayLiteral(ADay)) : QString();
}

// The day a row of AAlias counts from: its own date, or when it was entered.
QString TransferDay(const QString &AAlias, TCutOff ACutOff)
{
    // A transfer dated 1 March but entered on 5 March counts as at 3 March under Dated, not under
    // Entered. Whichever date is preferred, the other stands in when it is null.
    return ACutOff == TCutOff::Entered ? QStringLiteral("COALESCE(%1.CREATED_AT, %1.TRANSFER_DATE)").arg(AAlias)
                                       : QStringLiteral("COALESCE(%1.TRANSFER_DATE, %1.CREATED_AT)").arg(AAlias);
}

// An amount column in whole ten-thousandths.
QString Units(const QString &AAmount)
{
    // Sums are taken over integers so that binary fractions cannot drift: 12.34 becomes 123400.
    // ROUND comes before the integer cast because the cast alone truncates, and a product just
    // under a whole number would lose a unit. A null amount stays null, which SUM skips.
    return QStringLiteral("CAST(ROUND(CAST(%1 AS REAL) * 10000) AS INTEGER)").arg(AAmount);
}

QString Money(const QString &AUnits)
{
    // The divisor is a real number on purpose: 123450 gives 12.345, where an integer division
    // would give 12. The inner brackets let a whole expression such as a difference be passed in.
    return QStringLiteral("((%1) / 10000.0)").arg(AUnits);
}

// The live payment lines of live headers, with aliases of their own so that
// the fragments can sit inside any statement.
QString LivePaymentLine(const QString &ALine, const QString &AHeader)
{
    return QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y' AND %2").arg(ALine, LiveHeaderCondition(AHeader));
}

// What live transfers have taken away from this line, found by TRANSACTIONFEE_ID. The line a
// transfer created is named by TARGET_TRANSACTIONFEE_ID instead and is dealt with in MadeAfter.
QString TransferredUnits(const QString &AFee, const QDate &ADay, TCutOff ACutOff = TCutOff::Dated)
{
    return QStringLiteral("(SELECT COALESCE(SUM(%1), 0) FROM BALANCE_TRANSFER LDG_B WHERE LDG_B.TRANSACTIONFEE_ID = %2.ID "
                          "AND COALESCE(LDG_B.DELETED, 'N') <> 'Y'%3)")
        .arg(Units(QStringLiteral("LDG_B.AMOUNT")), AFee, UpTo(TransferDay(QStringLiteral("LDG_B"), ACutOff), ADay));
}

// Whether the line was made by a transfer dated after the day: it did not
// exist yet then.
QString MadeAfter(const QString &AFee, const QDate &ADay, TCutOff ACutOff)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM BALANCE_TRANSFER LDG_BI WHERE LDG_BI.TARGET_TRANSACTIONFEE_ID = %1.ID "
                          "AND COALESCE(LDG_BI.DELETED, 'N') <> 'Y' AND date(%3) > %2)")
        .arg(AFee, DayLiteral(ADay), TransferDay(QStringLiteral("LDG_BI"), ACutOff));
}

// The line's amount less what was transferred away. If 30.00 of a 100.00 line is transferred on 10
// March, the line counts 100.00 as at 9 March and 70.00 from the 10th, while the line that
// transfer made counts 0 on the 9th and its own amount from the 10th. AAmount is a parameter so
// that the predictive amount can go through the same steps.
QString ChargedUnits(const QString &AFee, const QString &AAmount, const QDate &ADay, TCutOff ACutOff = TCutOff::Dated)
{
    const QString charged = QStringLiteral("(%1 - %2)").arg(Units(AAmount), TransferredUnits(AFee, ADay, ACutOff));
    // Must return before MadeAfter is built, because that pastes the day with DayLiteral, which
    // throws on an invalid one.
    if (!ADay.isValid())
        return charged;
    return QStringLiteral("(CASE WHEN %1 THEN 0 ELSE %2 END)").arg(MadeAfter(AFee, ADay, ACutOff), charged);
}

QString AppliedUnits(TApplied AKind, const QString &AFee, const QDate &ADay, TCutOff ACutOff = TCutOff::Dated)
{
    // The header, not the payment line, decides between payment and write-off, and a null flag
    // means payment. Both adds no condition, so it equals the sum of the other two kinds.
    const QString kind = AKind == TApplied::Payments    ? QStringLiteral(" AND COALESCE(LDG_H.WRITE_OFF, 'N') <> 'Y'")
                         : AKind == TApplied::WriteOffs ? QStringLiteral(" AND COALESCE(LDG_H.WRITE_OFF, 'N') = 'Y'")
                                                        : QString();
    const QString day = ACutOff == TCutOff::Entered ? QStringLiteral("COALESCE(LDG_H.CREATED_AT, LDG_H.PAYMENT_DATE)")
                                                    : QStringLiteral("LDG_H.PAYMENT_DATE");
    return QStringLiteral("(SELECT COALESCE(SUM(%1), 0) FROM PAYMENT LDG_P JOIN PAYMENT_HEADER LDG_H ON LDG_H.ID = "
                          "LDG_P.PAYMENTHEADER_ID WHERE LDG_P.TRANSACTIONFEE_ID = %2.ID AND %3%4%5)")
        .arg(Units(QStringLiteral("LDG_P.AMOUNT")), AFee, LivePaymentLine(QStringLiteral("LDG_P"), QStringLiteral("LDG_H")),
             kind, UpTo(day, ADay));
}

// A live invoice held the line by the day: dated up to it, or entered by its end.
QString BilledCondition(const QString &AFee, const QDate &ADay, TCutOff ACutOff)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM INVOICE_LINE LDG_L JOIN INVOICE LDG_V ON LDG_V.ID = LDG_L.INVOICE_ID "
                          "WHERE LDG_L.TRANSACTIONFEE_ID = %1.ID AND COALESCE(LDG_V.DELETED, 'N') <> 'Y'%2)")
        .arg(AFee, UpTo(ACutOff == TCutOff::Entered ? QStringLiteral("COALESCE(LDG_V.CREATE_STAMP, LDG_V.INVOICE_DATE)")
                                                     : QStringLiteral("LDG_V.INVOICE_DATE"),
                        ADay));
}

// All or nothing: once a live invoice holds the line, its whole present charge counts as billed,
// whatever the invoice line itself says. A billed 100.00 line with 30.00 transferred away shows
// 70.00.
QString BilledUnits(const QString &AFee, const QDate &ADay, TCutOff ACutOff = TCutOff::Dated)
{
    return QStringLiteral("(CASE WHEN %1 THEN %2 ELSE 0 END)")
        .arg(BilledCondition(AFee, ADay, ACutOff), ChargedUnits(AFee, AFee + QStringLiteral(".AMOUNT"), ADay, ACutOff));
}

// A payor's line at its predictive amount (when it has one), the client's as charged.
QString PredictiveAmount(const QString &AFee, const QString &AClient)
{
    // A payor's line of 100.00 with a predictive amount of 80.00 gives 80.00, and 100.00 when that
    // column is null. AClient is pasted as SQL, so it may be a column or a bracketed subquery.
    return QStringLiteral("CASE WHEN %1.PARTY_ID <> %2 THEN COALESCE(%1.PREDICTIVE_AMOUNT, %1.AMOUNT) ELSE %1.AMOUNT END")
        .arg(AFee, AClient);
}

// Charged 70.00, paid 50.00 and written off 5.00 leaves 15.00. Nothing holds the result at zero,
// so a line with more applied than charged comes out negative.
QString DueUnits(const QString &AFee, const QDate &ADay)
{
    return QStringLiteral("(%1 - %2)")
        .arg(ChargedUnits(AFee, AFee + QStringLiteral(".AMOUNT"), ADay), AppliedUnits(TApplied::Both, AFee, ADay));
}

} // namespace KalmoraServerLedgerLocal

using namespace KalmoraServerLedgerLocal;

// A service outside any batch counts as posted at once; one in a batch counts only when the batch
// is committed. The outer brackets keep the OR from spreading into the conditions callers join on
// with AND.
QString PostedServiceCondition(const QString &AService)
{
    return QStringLiteral("(%1.BATCH_COMMITTED = 'Y' OR %1.BATCH_ID IS NULL)").arg(AService);
}

QString LiveChargeLineCondition(const QString &AFee, const QString &AService)
{
    return QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y' AND %2").arg(AFee, PostedServiceCondition(AService));
}

// A posted service whose charge lines are all deleted, or that has none, does not count as live.
QString LiveServiceCondition(const QString &AService)
{
    return QStringLiteral("%1 AND EXISTS (SELECT 1 FROM TRANSACTION_FEE LSF WHERE LSF.TRANSACTION_ID = %2.ID AND %3)")
        .arg(PostedServiceCondition(AService), AService, LiveChargeLineCondition(QStringLiteral("LSF"), AService));
}

// Nulls lean towards live: a header with neither flag set is taken as not voided and as committed.
QString LiveHeaderCondition(const QString &AHeader)
{
    return QStringLiteral("COALESCE(%1.VOIDED, 'N') <> 'Y' AND COALESCE(%1.COMMITTED, 'Y') <> 'N'").arg(AHeader);
}

// True when a line of this header draws on an unapplied line (no TRANSACTIONFEE_ID) of another
// header, so money was moved here. A source on the same header is only that header's own money
// being applied and does not count.
QString TransferEntryCondition(const QString &AHeader)
{
    // A reversal's line names the line it reverses the same way: not a transfer.
    return QStringLiteral("(%1.REVERSAL_OF IS NULL AND EXISTS (SELECT 1 FROM PAYMENT TP JOIN PAYMENT TS ON TS.ID = "
                          "TP.SOURCE_ID WHERE TP.PAYMENTHEADER_ID = %1.ID AND TS.PAYMENTHEADER_ID <> %1.ID AND "
                          "TS.TRANSACTIONFEE_ID IS NULL))")
        .arg(AHeader);
}

// Follows moved money forward from one header. If header 5 passed money to 9 and 9 to 12, asking
// for 5 gives 5, 9 and 12, while asking for 9 gives 9 and 12. UNION drops headers already found,
// which also ends the recursion if transfers run in a circle. The starting header is returned
// without any check, but later ones must be live, so a voided 9 also cuts off what is reached only
// through it.
QString MoneyHoldersSql(const QString &AHeaderID)
{
    // Reversals name the lines they reverse by SOURCE_ID too: they hold no moved money.
    return QStringLiteral("(WITH RECURSIVE LDG_MH(ID) AS (SELECT %1 UNION SELECT TP.PAYMENTHEADER_ID FROM PAYMENT TP JOIN "
                          "PAYMENT TS ON TS.ID = TP.SOURCE_ID JOIN LDG_MH ON LDG_MH.ID = TS.PAYMENTHEADER_ID JOIN "
                          "PAYMENT_HEADER TH ON TH.ID = TP.PAYMENTHEADER_ID WHERE TS.TRANSACTIONFEE_ID IS NULL AND "
                          "TP.PAYMENTHEADER_ID <> TS.PAYMENTHEADER_ID AND TH.REVERSAL_OF IS NULL AND %2) SELECT ID FROM LDG_MH)")
        .arg(AHeaderID, LiveHeaderCondition(QStringLiteral("TH")));
}

// Leaves out headers that hold moved money, which would otherwise be counted again beside the
// header it was first received on.
QString ReceivedHeaderCondition(const QString &AHeader)
{
    return QStringLiteral("%1 AND NOT %2").arg(LiveHeaderCondition(AHeader), TransferEntryCondition(AHeader));
}

QString IssuedInvoiceCondition(const QString &AInvoice)
{
    return QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y' AND NOT (%1.INVOICE_NO < 0)").arg(AInvoice);
}

// A zero office on the invoice is read as unset: with 0 on the invoice and 4 on the incident the
// answer is 4. The billing location is the last resort.
QString InvoiceOfficeSql(const QString &AInvoice, const QString &AIncident)
{
    return QStringLiteral("COALESCE(NULLIF(%1.SERVICELOCATION_ID, 0), %2.SERVICELOCATION_ID, %1.BILLINGLOCATION_ID)")
        .arg(AInvoice, AIncident);
}

QString ServiceOfficeSql(const QString &AService, const QString &AIncident)
{
    return QStringLiteral("COALESCE(%1.SERVICELOCATION_ID, %2.SERVICELOCATION_ID)").arg(AService, AIncident);
}

// The left joins keep a row for an invoice line with no service behind it. The service is found by
// the line's own TRANSACTION_ID, or through its charge line when that is null. If neither the
// service nor its incident names an office, the invoice's order of choice applies.
QString InvoiceLineOfficeSql(const QString &ALine)
{
    // The service's incident when the line has a service, else the invoice's.
    return QStringLiteral("(SELECT CASE WHEN LDG_LT.ID IS NULL THEN %2 ELSE COALESCE(%3, %2) END FROM INVOICE LDG_LV "
                          "LEFT JOIN TRANSACTION_FEE LDG_LF ON LDG_LF.ID = %1.TRANSACTIONFEE_ID LEFT JOIN "
                          "SERVICE_TRANSACTION LDG_LT ON LDG_LT.ID = COALESCE(%1.TRANSACTION_ID, LDG_LF.TRANSACTION_ID) "
                          "LEFT JOIN INCIDENT LDG_LI ON LDG_LI.ID = COALESCE(LDG_LT.INCIDENT_ID, LDG_LV.INCIDENT_ID) "
                          "WHERE LDG_LV.ID = %1.INVOICE_ID)")
        .arg(ALine, InvoiceOfficeSql(QStringLiteral("LDG_LV"), QStringLiteral("LDG_LI")),
             ServiceOfficeSql(QStringLiteral("LDG_LT"), QStringLiteral("LDG_LI")));
}

// Answers 0 rather than null when no service or provider is found, so callers can group or compare
// without a null case.
QString InvoiceLineProviderSql(const QString &ALine)
{
    return QStringLiteral("COALESCE((SELECT LDG_PT.PROVIDER_ID FROM SERVICE_TRANSACTION LDG_PT WHERE LDG_PT.ID = "
                          "COALESCE(%1.TRANSACTION_ID, (SELECT LDG_PF.TRANSACTION_ID FROM TRANSACTION_FEE LDG_PF WHERE "
                          "LDG_PF.ID = %1.TRANSACTIONFEE_ID))), 0)")
        .arg(ALine);
}

QString BilledLineCondition(const QString &AFee, const QDate &ADay)
{
    return BilledCondition(AFee, ADay, TCutOff::Dated);
}

// A line counts as its own unless a live transfer created it; deleting that transfer makes the
// condition true again.
QString OwnLineCondition(const QString &AFee)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM BALANCE_TRANSFER LDG_BO WHERE LDG_BO.TARGET_TRANSACTIONFEE_ID = %1.ID AND "
                          "COALESCE(LDG_BO.DELETED, 'N') <> 'Y')")
        .arg(AFee);
}

// Looser than LiveChargeLineCondition: the service need not be posted, so a line in an uncommitted
// batch counts here too.
QString RuleUsedLineCondition(const QString &AFee)
{
    return QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y'").arg(AFee);
}

QString AttendedStatusList()
{
    return QStringLiteral("'A', 'C', 'L'");
}

// Built on the attended list so that an attended status is always a booked one as well. Both lists
// come without brackets, for the caller's IN (...) to supply.
QString BookedStatusList()
{
    return QStringLiteral("'P', ") + AttendedStatusList();
}

QString LineTransferredSql(const QString &AFee, const QDate &ADay)
{
    return Money(TransferredUnits(AFee, ADay));
}

QString LineChargedSql(const QString &AFee, const QDate &ADay)
{
    return Money(ChargedUnits(AFee, AFee + QStringLiteral(".AMOUNT"), ADay));
}

QString LineChargedSql(bool APredictive, const QString &AFee, const QString &AClient, const QDate &ADay)
{
    if (!APredictive)
        return LineChargedSql(AFee, ADay);
    return Money(ChargedUnits(AFee, PredictiveAmount(AFee, AClient), ADay));
}

// The line takes the share of the service's tax that its charge has in the service's amount: a
// service of 200.00 with tax 10.00 gives a line charged 50.00 a tax of 2.50. Exempt lines and
// services with a zero or null amount give 0, which also avoids dividing by zero. The share
// follows transfers, since it starts from the charge left on the line.
QString LineTaxSql(const QString &AFee, const QString &AService, const QDate &ADay)
{
    return QStringLiteral("(CASE WHEN COALESCE(%1.TAX_EXEMPT, 'N') <> 'Y' AND COALESCE(CAST(%2.AMOUNT AS REAL), 0) <> 0 "
                          "THEN ROUND(COALESCE(CAST(%2.TAX AS REAL), 0) * %3 / CAST(%2.AMOUNT AS REAL), 2) ELSE 0 END)")
        .arg(AFee, AService, LineChargedSql(AFee, ADay));
}

QString LineBilledSql(const QString &AFee, const QDate &ADay)
{
    return Money(BilledUnits(AFee, ADay));
}

QString LineAppliedSql(TApplied AKind, const QString &AFee, const QDate &ADay)
{
    return Money(AppliedUnits(AKind, AFee, ADay));
}

QString LineDueSql(const QString &AFee, const QDate &ADay)
{
    return Money(DueUnits(AFee, ADay));
}

// Adds in whole units and converts once at the end, and gives 0 over no rows. AAmount may itself
// be a money expression from this file, since Units rounds it back to whole units.
QString ExactSumSql(const QString &AAmount)
{
    return Money(QStringLiteral("COALESCE(SUM(%1), 0)").arg(Units(AAmount)));
}

QString ExactSumOverSql(const QString &AAmount, const QString &AWindow)
{
    return Money(QStringLiteral("COALESCE(SUM(%1) OVER %2, 0)").arg(Units(AAmount), AWindow));
}

QString ServiceChargedSql(const QString &AService)
{
    return QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE LDG_SF WHERE LDG_SF.TRANSACTION_ID = %2.ID AND "
                          "COALESCE(LDG_SF.DELETED, 'N') <> 'Y')")
        .arg(ExactSumSql(LineChargedSql(QStringLiteral("LDG_SF"))), AService);
}

// Each figure is worked out once per line in an inner query and combined outside.
QString LedgerLinesSql(const QDate &ADay)
{
    // Services after the day are dropped altogether, while a line made by a later transfer keeps
    // its row with a charge of 0.
    const QString serviceDay = ADay.isValid() ? QStringLiteral(" AND T.SERVICE_DATE <= %1").arg(DayLiteral(ADay)) : QString();
    return QStringLiteral(
               "SELECT FEE_ID, TRANSACTION_ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, CLIENT_SIDE, SERVICE_DATE, %1 AS CHARGED, "
               "%2 AS TRANSFERRED, CASE WHEN IS_BILLED THEN %1 ELSE 0 END AS BILLED, %3 AS PAID, %4 AS WRITTEN_OFF, "
               "%5 AS DUE FROM (SELECT F.ID AS FEE_ID, F.TRANSACTION_ID, T.INCIDENT_ID, I.CLIENT_ID, F.PARTY_ID, CASE WHEN "
               "F.PARTY_ID = I.CLIENT_ID THEN 1 ELSE 0 END AS CLIENT_SIDE, T.SERVICE_DATE, %6 AS CHARGED_UNITS, %7 AS "
               "TRANSFERRED_UNITS, %8 AS IS_BILLED, %9 AS PAID_UNITS, %10 AS WRITTEN_OFF_UNITS FROM TRANSACTION_FEE F "
               "JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE %11%12)")
        .arg(Money(QStringLiteral("CHARGED_UNITS")), Money(QStringLiteral("TRANSFERRED_UNITS")),
             Money(QStringLiteral("PAID_UNITS")), Money(QStringLiteral("WRITTEN_OFF_UNITS")),
             Money(QStringLiteral("CHARGED_UNITS - PAID_UNITS - WRITTEN_OFF_UNITS")),
             ChargedUnits(QStringLiteral("F"), QStringLiteral("F.AMOUNT"), ADay), TransferredUnits(QStringLiteral("F"), ADay),
             BilledLineCondition(QStringLiteral("F"), ADay), AppliedUnits(TApplied::Payments, QStringLiteral("F"), ADay),
             AppliedUnits(TApplied::WriteOffs, QStringLiteral("F"), ADay))
        .arg(LiveChargeLineCondition(), serviceDay);
}

namespace KalmoraServerLedgerLocal {

// The column order is a contract with FiguresOf, which reads by position; change both together.
// The only placeholder is the charge line's ID. Deleted lines are not filtered out, so a caller
// who cares must check that first.
QString LineFiguresSql(const QDate &ADay, TCutOff ACutOff)
{
    const QString f = QStringLiteral("F");
    const QString client = QStringLiteral("(SELECT LDG_I.CLIENT_ID FROM SERVICE_TRANSACTION LDG_T JOIN INCIDENT LDG_I ON "
                                          "LDG_I.ID = LDG_T.INCIDENT_ID WHERE LDG_T.ID = F.TRANSACTION_ID)");
    return QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM TRANSACTION_FEE F WHERE F.ID = ?")
        .arg(Units(QStringLiteral("F.AMOUNT")), TransferredUnits(f, ADay, ACutOff),
             ChargedUnits(f, QStringLiteral("F.AMOUNT"), ADay, ACutOff), BilledUnits(f, ADay, ACutOff),
             AppliedUnits(TApplied::Payments, f, ADay, ACutOff), AppliedUnits(TApplied::WriteOffs, f, ADay, ACutOff),
             ChargedUnits(f, PredictiveAmount(f, client), ADay, ACutOff));
}

// The figures of the row q stands on (none when it stands on none).
TLineFigures FiguresOf(QSqlQuery &q)
{
    TLineFigures figures;
    if (!q.next())
        return figures;
    // The SQL already delivers ten-thousandths, so the integers go into Currency raw, without
    // passing through a floating-point number.
    const auto raw = [&q](int AColumn) { return Currency::FromRaw(q.value(AColumn).toLongLong()); };
    figures.Amount = raw(0);
    figures.Transferred = raw(1);
    figures.Charged = raw(2);
    figures.Billed = raw(3);
    figures.Paid = raw(4);
    figures.WrittenOff = raw(5);
    // Both dues are worked out here instead of in SQL, so payments are not summed again. With
    // 100.00 charged, 80.00 predictive and 30.00 paid, Due is 70.00 and PredictiveDue 50.00.
    figures.Due = figures.Charged - figures.Paid - figures.WrittenOff;
    figures.Predictive = raw(6);
    figures.PredictiveDue = figures.Predictive - figures.Paid - figures.WrittenOff;
    return figures;
}

} // namespace KalmoraServerLedgerLocal

// Builds and prepares the statement on each call; for many lines at one day, TLineFiguresReader
// reuses a prepared one. An unknown ID gives default figures, not an exception.
TLineFigures LineFigures(QSqlDatabase &db, int ATransactionFeeID, const QDate &ADay, TCutOff ACutOff)
{
    QSqlQuery q = SQLExec(db, LineFiguresSql(ADay, ACutOff), {ATransactionFeeID});
    return FiguresOf(q);
}

TLineFiguresReader::TLineFiguresReader(QSqlDatabase &db, const QDate &ADay, TCutOff ACutOff)
    : FDb(db), FDay(ADay), FCutOff(ACutOff)
{
}

TLineFiguresReader::~TLineFiguresReader() = default;

// The statement is prepared on the first call with the day and cut-off given to the constructor,
// and later calls only bind another ID.
TLineFigures TLineFiguresReader::Read(int ATransactionFeeID)
{
    CheckJobDeadline();
    if (!FQuery) {
        auto q = std::make_unique<QSqlQuery>(FDb);
        q->setForwardOnly(true);
        if (!q->prepare(LineFiguresSql(FDay, FCutOff)))
            throw Exception(SQLErrorText(q->lastError().text()));
        // Kept only once prepare has succeeded, so after a failure the next call prepares afresh
        // instead of running a broken statement.
        FQuery = std::move(q);
    }
    FQuery->bindValue(0, ATransactionFeeID);
    if (!FQuery->exec()) {
        // An interrupted statement was stopped on purpose and is reported as such, apart from real
        // SQL errors.
        if (FQuery->lastError().nativeErrorCode() == QString::number(SQLITE_INTERRUPT))
            throw Exception(StatementStoppedText());
        throw Exception(SQLErrorText(FQuery->lastError().text()));
    }
    const TLineFigures figures = FiguresOf(*FQuery);
    // Ends the read so that the statement does not stay active between calls, yet remains
    // prepared. The figures must be taken out before this.
    FQuery->finish();
    return figures;
}

} // namespace KalmoraPaymentLedger
