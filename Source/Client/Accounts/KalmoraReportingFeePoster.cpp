/*
 * Posts one reporting fee as a transaction of one unit plus a fee line for the party whose billing
 * rule covers the service date. Post reads the rules, picks the active one, gets the rate for its
 * party through LoadRate, then creates the transaction and its fee line. All reading comes before
 * the first write, so a missing rule or rate leaves nothing to undo. If the fee line fails, the
 * transaction is deleted again.
 */
#include "Accounts/KalmoraReportingFeePoster.h"

#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraNewTransaction.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace KalmoraReportingFeePosterLocal {
// The service behind both queries and the create calls; the deletion of a transaction outside a
// batch goes to Housekeeping instead.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
} // namespace KalmoraReportingFeePosterLocal

TKalmoraReportingFeePoster::TKalmoraReportingFeePoster(TKalmoraCustomResources *AResources)
    : FResources(AResources)
{
}

// The result has exactly four entries, blank ones included, which Post relies on when it indexes 0
// to 3.
QStringList TKalmoraReportingFeePoster::ChargeModifiers(const QStringList &AIncidentModifiers,
                                                        const QString &ARowModifier)
{
    QStringList modifiers;
    // Codes past the fourth are dropped. Blank entries keep their place, so a gap between two
    // codes stays open for the row's own modifier.
    for (const QString &m : AIncidentModifiers.mid(0, 4))
        modifiers << m.trimmed();
    while (modifiers.size() < 4)
        modifiers << QString();
    const QString own = ARowModifier.trimmed();
    // A modifier the incident already carries isn't added twice.
    if (own.isEmpty() || modifiers.contains(own))
        return modifiers;
    // Null and empty strings compare equal in Qt, so this finds padded places as well as codes
    // that were trimmed to nothing.
    const int empty = modifiers.indexOf(QString());
    // With A, blank, C, blank the own code goes to index 1. With A, B, C, D no place is empty, the
    // search gives -1 and D is replaced.
    modifiers[empty >= 0 && empty < 3 ? empty : 3] = own;
    return modifiers;
}

QString TKalmoraReportingFeePoster::FeeDisallowedText(const QString &AServerMessage)
{
    return QStringLiteral("Fee Code: ") + FeeNotAvailableText(AServerMessage);
}

void TKalmoraReportingFeePoster::Warn(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    // A handler replaces the message box altogether; with neither handler nor resources the
    // warning is dropped.
    if (OnWarning)
        OnWarning(ATitle, AInstruction, AContent);
    else if (FResources)
        FResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

bool TKalmoraReportingFeePoster::LoadRate(int AIncidentID, int AFeeID, int APartyID, Currency &ARate,
                                          Currency &ARate4)
{
    if (!FResources)
        return false;
    try {
        // The rate is asked for one unit and for this party, with no rate passed in.
        std::unique_ptr<TDataSet> rate(FResources->OpenQuery(
            KalmoraReportingFeePosterLocal::Operation, QStringLiteral("INCIDENT_RATE"),
            {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Rate"),
             QStringLiteral("Duration"), QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units"),
             QStringLiteral("PayorID")},
            {AIncidentID, -1, AFeeID, QVariant(), 0, 0, 0, 1, APartyID}));
        // No row means no rate and returns false without a message; warnings come from the
        // exception path below.
        if (!rate || rate->IsEmpty())
            return false;
        ARate = rate->FieldByName(QStringLiteral("RATE"))->AsCurrency();
        ARate4 = rate->FieldByName(QStringLiteral("RATE_4"))->AsCurrency();
        return true;
    } catch (const std::exception &E) {
        QString message, kind;
        // The server's error is split into text and kind, so that a fee not available to the party
        // gets its own wording. Other errors are shown with their full message.
        ParseServerError(ExceptionMessage(E), message, kind);
        if (kind == QLatin1String(KalmoraErrorKind::FeeIsNotAvailable))
            Warn(QStringLiteral("New Treatment"), QStringLiteral("Invalid fee code."), FeeDisallowedText(message));
        else
            Warn(QStringLiteral("New Treatment"), QStringLiteral("System Error"), ExceptionMessage(E));
        return false;
    }
}

TKalmoraReportingFeeResult TKalmoraReportingFeePoster::Post(const TKalmoraReportingFee &AFee)
{
    using namespace KalmoraReportingFeePosterLocal;
    using R = TKalmoraReportingFeeResult;
    // Reset first, so that after a failed post LastTransactionID doesn't still give the previous
    // fee's transaction.
    FLastTransactionID = -1;
    if (!FResources)
        return R::NoRules;
    std::unique_ptr<TDataSet> rules(FResources->OpenQuery(
        Operation, QStringLiteral("BILLING_RULES"),
        {QStringLiteral("TransactionID"), QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"),
         QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Duration"), QStringLiteral("Visits"),
         QStringLiteral("Quantity"), QStringLiteral("Units")},
        {-1, AFee.IncidentID, AFee.ServiceDate, -1, AFee.FeeID, 0, 0, 0, 1}));
    if (!rules)
        return R::NoRules;
    // The rule is obtained from this set and read again when the fee line is written, so the set
    // has to live until then.
    std::unique_ptr<TKalmoraBillingRules> set = CreateBillingRules(FResources->CountryID(), rules.get());
    TKalmoraBillingRuleEntry *rule = set ? set->ActiveRule(AFee.ServiceDate) : nullptr;
    if (!rule)
        return R::NoRuleInEffect;
    Currency rate, rate4;
    if (!LoadRate(AFee.IncidentID, AFee.FeeID, rule->PartyID, rate, rate4))
        return R::NoRate;
    const QString amount = rate.ToString();
    const QString amount4 = rate4.ToString();
    // No row modifier is passed, so this just trims the fee's own codes and brings them to four.
    const QStringList m = ChargeModifiers(AFee.Modifiers, QString());
    TKalmoraNewTransaction t;
    t.IncidentID = AFee.IncidentID;
    t.ServiceDate = AFee.ServiceDate;
    t.FeeID = AFee.FeeID;
    t.Description = AFee.Description;
    t.ProviderID = AFee.ProviderID;
    t.LocationID = AFee.LocationCodeID;
    t.Units = 1;
    // With one unit the amount equals the rate; a different unit count would need the amount
    // worked out separately.
    t.Amount = t.Rate = t.OriginalAmount = rate;
    t.Amount4 = t.Rate4 = t.OriginalAmount4 = rate4;
    t.Modifiers = {m[0], m[1], m[2], m[3]};
    t.BatchID = AFee.BatchID;
    t.BillingProviderID = AFee.BillingProviderID;
    // This call is outside the try block, so its exception reaches the caller, while an ID of 0 or
    // less is reported as NotCreated.
    const int transaction =
        VarToInt(FResources->CallFunc(Operation, QStringLiteral("CreateTransaction"), t.Arguments()));
    if (transaction <= 0)
        return R::NotCreated;
    // The party's line carries the full rate. An exception thrown by the deletion in the handler
    // isn't caught here and goes up to the caller, with LastTransactionID still -1.
    try {
        FResources->CallFunc(Operation, QStringLiteral("CreateTransactionFee"),
                             {transaction, rule->PartyID, amount, amount4, 0, 1, 0, 0, rule->InvoiceStyleID,
                              QStringLiteral("N"), amount, amount4, QStringLiteral("N"), -1});
    } catch (const std::exception &) {
        // A charge without its party's share would bill nobody: take it back,
        // within its batch under the right that posted it.
        if (AFee.BatchID > 0)
            FResources->CallFunc(Operation, QStringLiteral("DeleteBatchTransaction"),
                                 {AFee.BatchID, QString::number(transaction)});
        else
            FResources->CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("DeleteRecord"),
                                 {QStringLiteral("TBL_TRANSACTION"), transaction});
        return R::FeeLineFailed;
    }
    // Set once both the transaction and its fee line exist.
    FLastTransactionID = transaction;
    return R::Posted;
}
