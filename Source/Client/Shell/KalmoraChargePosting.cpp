/*
 * Writes priced charges to the server through the form's service calls and settles the batch they
 * wait in. KalmoraPostCharge creates the transaction first, because its ID keys the statistics and
 * fee calls that follow. It returns no ID, so a caller that keeps a TKalmoraChargeBatch hands the
 * IDs it posted to Posted itself, then ends with Commit or TakeBack.
 */
#include "Shell/KalmoraChargePosting.h"

#include "DB.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraNewTransaction.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

void KalmoraPostCharge(TKalmoraModuleForm &AForm, const TKalmoraNewTransaction &ACharge,
                       const QStringList &AStatistics, const TKalmoraBillingRules &ARules, const QString &APosted)
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    const int transaction = VarToInt(AForm.CallFunc(operation, QStringLiteral("CreateTransaction"), ACharge.Arguments()));
    // Without an ID there is nothing to attach statistics or fee lines to, so a refusal ends the
    // posting before either is sent.
    if (transaction <= 0) {
        KalmoraShowBillingProviderRefusal(QStringLiteral("Creating Charge(s)"), ACharge.Description);
        return;
    }
    if (!AStatistics.isEmpty())
        AForm.CallFunc(operation, QStringLiteral("UpdateTransactionStatistic"),
                       {transaction, AStatistics.join(QLatin1Char(','))});
    for (int i = 0; i < ARules.RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *e = ARules.GetRules(i);
        if (e->IsChargeable(ACharge.Amount))
            AForm.CallFunc(operation, QStringLiteral("CreateTransactionFee"),
                           TransactionFeeArguments(transaction, *e, APosted));
    }
}

void KalmoraCommitChargeBatch(TKalmoraModuleForm &AForm, int ABatch, const QString &AFlag, int AForce)
{
    if (ABatch < 1)
        return;
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    try {
        AForm.CallFunc(operation, QStringLiteral("CommitTransactions"), {ABatch, AFlag, AForce});
    } catch (...) {
        // Only the batch number goes along, so the whole batch is removed, services of earlier
        // attempts included. If this call throws as well, its failure reaches the caller instead
        // of the commit's.
        AForm.CallFunc(operation, QStringLiteral("DeleteBatchTransaction"), {ABatch});
        throw;
    }
}

TKalmoraChargeBatch::TKalmoraChargeBatch(TKalmoraModuleForm &AForm, int AOpenBatch)
    : FForm(AForm), FID(AOpenBatch)
{
    // An open batch 41 is kept as it is; 0 draws a number from the sequence and marks the batch
    // new, which lets TakeBack remove it whole.
    if (FID < 1) {
        FID = VarToInt(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                      {QStringLiteral("SEQ_BATCH"), 1}));
        FNew = true;
    }
}

void TKalmoraChargeBatch::Posted(int ATransactionID)
{
    if (ATransactionID > 0)
        FPosted << QString::number(ATransactionID);
}

void TKalmoraChargeBatch::TakeBack()
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    if (FID < 1)
        return;
    // New batch 57 sends {57} and goes entirely. Open batch 41 with 7 and 9 noted sends {41,
    // "7,9"}; with nothing noted no call is made, since the number alone would take other
    // attempts' services too.
    if (FNew)
        FForm.CallFunc(operation, QStringLiteral("DeleteBatchTransaction"), {FID});
    else if (!FPosted.isEmpty())
        FForm.CallFunc(operation, QStringLiteral("DeleteBatchTransaction"), {FID, FPosted.join(QLatin1Char(','))});
    FPosted.clear();
}

void TKalmoraChargeBatch::Commit(const QString &AFlag, int AForce)
{
    if (FID < 1)
        return;
    try {
        FForm.CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CommitTransactions"), {FID, AFlag, AForce});
    } catch (...) {
        TakeBack();
        throw;
    }
    FPosted.clear();
}

bool KalmoraReadChargeStatistics(TKalmoraModuleForm &AForm, int AIncidentID, QStringList &AStatistics)
{
    std::unique_ptr<TDataSet> stats(AForm.OpenQuery(
        QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TRANSACTION_STATISTICS"),
        {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"), QStringLiteral("IncludeDelisted")},
        {AIncidentID, 0, QStringLiteral("N")}));
    if (!stats)
        return false;
    // Appends without clearing, so entries already in the caller's list stay.
    for (stats->First(); !stats->Eof(); stats->Next())
        AStatistics << stats->FieldByName(QStringLiteral("ID"))->AsString();
    return true;
}
