/*
 * Takes a service charge from a typed amount to a posted transaction, and holds the account-tree
 * nodes and payments shown beside it. A charge loads its billing rules from the server, lets them
 * divide the amount among the parties and sums what they took; posting goes ahead only when that
 * sum equals the amount. The usual path is Apply, perhaps Modify, then CCIChecking, then
 * CreateTransaction, which does not run the check itself. Provider splits belong after Apply,
 * because a changed amount discards them. Server calls go through the one global resources module.
 */
#include "KalmoraClasses.Charges.h"
#include "DateUtils.h"

#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraGlobals.h"
#include "KalmoraNewTransaction.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {


// Turns a missing module into an exception with a readable text, so callers can use the reference
// without testing it.
TKalmoraCustomResources &Resources()
{
    if (!KalmoraCustomResources)
        throw Exception(QStringLiteral("No resources module to reach the server through."));
    return *KalmoraCustomResources;
}


// The program's own exceptions carry a QString and are read directly; what() of other exceptions
// is taken as text in the local 8-bit encoding.
QString FailureText(const std::exception &e)
{
    if (auto *k = dynamic_cast<const Exception *>(&e))
        return k->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Amounts are written as text, since a JSON number is a double and could not hold each decimal
// figure exactly.
QJsonObject TKalmoraSplitInfo::ToJson() const
{
    return QJsonObject{{"ProviderID", ProviderID}, {"Amount", Amount.ToString()}, {"Amount4", Amount4.ToString()}};
}

// ---------------------------------------------------------------------------
// TKalmoraCharge

TKalmoraCharge::TKalmoraCharge(int AFeePackageID, int ApptID) : FFeePackageID(AFeePackageID), FAppointmentID(ApptID) {}

TKalmoraCharge::~TKalmoraCharge() = default;

void TKalmoraCharge::SetAmount(Currency Value)
{
    // Setting the same amount again must not cost the user the splits already entered, so only a
    // real change clears them.
    if (Value == FAmount)
        return;
    FAmount = Value;
    ClearSplitInfos();
}

void TKalmoraCharge::SetTreatingProviderID(int Value)
{
    if (Value == FTreatingProviderID)
        return;
    FTreatingProviderID = Value;
    // The splits were worked out for the previous provider; keeping them would post shares that no
    // longer belong to this charge.
    ClearSplitInfos();
}

void TKalmoraCharge::UpdateBillingRules()
{
    // The old rules go first, so a query that throws or returns no data set leaves the charge
    // without rules instead of with outdated ones. AppliedAmount is not touched here and keeps its
    // last value until the rules are summed again.
    FBillingRules.reset();
    TKalmoraCustomResources &res = Resources();
    // Names and values are matched by position, so a parameter added to one list needs its value
    // at the same place in the other.
    std::unique_ptr<TDataSet> ds(res.OpenQuery(
        KalmoraService::Operation, QStringLiteral("BILLING_RULES"),
        {QStringLiteral("TransactionID"), QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"),
         QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Duration"),
         QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units")},
        {TransactionID, IncidentID, ServiceDate, FFeePackageID, FeeID, Duration, Visits, Quantity,
         CurrencyToVariant(Units)}));
    if (ds)
        FBillingRules = CreateBillingRules(res.CountryID(), ds.get());
}

// Adds up what the chargeable parties take: shares of 80.00 and 20.00 give an AppliedAmount of
// 100.00. The sums restart from zero on each call, and without rules they stay zero, which keeps a
// charge with an amount from being posted. Chargeability is judged against the current FAmount, so
// the result belongs to that amount only.
void TKalmoraCharge::SumApplied()
{
    AppliedAmount = Currency();
    AppliedAmount4 = Currency();
    if (!FBillingRules)
        return;
    for (int i = 0; i < FBillingRules->RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *e = FBillingRules->GetRules(i);
        if (e->IsChargeable(FAmount)) {
            AppliedAmount += e->Charge;
            AppliedAmount4 += e->Charge4;
        }
    }
}

// Returns false when no rules could be loaded or the rules refuse the split; the applied sums are
// refreshed in either case. Rules already loaded are used again, so after a change of fee, date or
// incident UpdateBillingRules has to be called first.
bool TKalmoraCharge::Apply(TStrings *AWarnings)
{
    if (!FBillingRules)
        UpdateBillingRules();
    const bool result =
        FBillingRules && FBillingRules->Apply(ServiceDate, FAmount, Amount4, Visits, Units, AWarnings);
    SumApplied();
    // If the rules take 80.00 of a typed 100.00, the amount becomes 80.00 and Amount4 follows.
    // Without the chargeable-party test, a charge nobody takes would have a sum of zero and the
    // typed amount would be wiped out. SetAmount also clears the provider splits here.
    if (result && AppliedAmount != FAmount && HasChargeableParty()) {
        SetAmount(AppliedAmount);
        Amount4 = AppliedAmount4;
    }
    return result;
}

// RuleCount is 0 without rules, so the loop never reaches the null FBillingRules.
bool TKalmoraCharge::HasChargeableParty() const
{
    for (int i = 0; i < RuleCount(); ++i)
        if (FBillingRules->GetRules(i)->IsChargeable(FAmount))
            return true;
    return false;
}

bool TKalmoraCharge::Modify(int PartyID, const QDate &AServiceDate, Currency AAmount, Currency AAmount4,
                            int AVisits, Currency AUnits, TStrings *Warnings)
{
    if (!FBillingRules)
        return false;
    const bool result = FBillingRules->Modify(PartyID, AServiceDate, AAmount, AAmount4, AVisits, AUnits, Warnings);
    // FAmount is left alone, so the new sum may differ from it. With an amount of 100.00 and
    // shares that now total 90.00, CreateTransaction returns without posting until the shares
    // cover the amount again.
    SumApplied();
    return result;
}

TKalmoraBillingRuleEntry *TKalmoraCharge::ActiveRule(const QDate &AServiceDate) const
{
    return FBillingRules ? FBillingRules->ActiveRule(AServiceDate) : nullptr;
}

// Only missing rules are handled here; the index is handed on as it is, so callers keep to
// 0..RuleCount()-1 as the loops in this class do.
TKalmoraBillingRuleEntry *TKalmoraCharge::GetBillingRuleEntry(int Index) const
{
    return FBillingRules ? FBillingRules->GetRules(Index) : nullptr;
}

int TKalmoraCharge::RuleCount() const { return FBillingRules ? FBillingRules->RuleCount() : 0; }

// Runs one server query for each chargeable party with the check enabled and acts on the option in
// the answer. Modifiers are written straight into the charge, so those placed for an earlier party
// stay even when a later party's check ends in false.
bool TKalmoraCharge::CCIChecking(int OriginalTransactionID, int CheckOption, bool *AFailed)
{
    bool result = true;
    if (AFailed)
        *AFailed = false;
    // With no rules there is no party to check for, and CreateTransaction refuses such a charge
    // anyway.
    if (!FBillingRules)
        return result;
    TKalmoraCustomResources &res = Resources();
    for (int i = 0; i < FBillingRules->RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *e = FBillingRules->GetRules(i);
        if (!e->IsChargeable(FAmount) || !e->EnableCCIChecking)
            continue;
        std::unique_ptr<TDataSet> q(res.OpenQuery(
            KalmoraService::Operation, QStringLiteral("CCI_CHECKING"),
            {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"), QStringLiteral("ServiceDate"),
             QStringLiteral("FeeID"), QStringLiteral("PayorID"), QStringLiteral("CountryID"),
             QStringLiteral("CheckOption")},
            {IncidentID, OriginalTransactionID, ServiceDate, FeeID, e->PartyID, res.CountryID(), CheckOption}));
        // An unchecked charge is never posted as if it had passed.
        if (!q) {
            // This flag lets the caller tell an unanswered check from a user who said no; both
            // return false.
            if (AFailed)
                *AFailed = true;
            return false;
        }
        q->First();
        // An empty answer means there is nothing to act on for this party, so the next one is
        // checked.
        if (q->Eof())
            continue;
        const QString option = q->FieldByName(QStringLiteral("CCI_OPTION"))->AsString();
        if (option == QLatin1String("1")) {
            const QString modifier = q->FieldByName(QStringLiteral("CCI_MODIFIER"))->AsString();
            if (modifier.isEmpty())
                continue;
            // The slots are tried in order: with "A" in the first and the others empty, a proposed
            // "B" goes into the second, and a proposed "A" changes nothing. They are pointers to
            // the charge's own fields, so the modifier is sent when the transaction is created.
            QString *modifierSlots[] = {&Modifier1, &Modifier2, &Modifier3, &Modifier4};
            bool placed = false;
            for (QString *slot : modifierSlots) {
                if (*slot == modifier) { // already on the charge
                    placed = true;
                    break;
                }
                if (slot->isEmpty()) {
                    *slot = modifier;
                    placed = true;
                    break;
                }
            }
            // A filled fourth slot is the user's own code: keep it and say
            // that the proposed one did not fit.
            if (!placed)
                res.ShowMessage(mtWarning, QStringLiteral("Warning"),
                                QStringLiteral("The modifier %1 was not added.").arg(modifier),
                                QStringLiteral("All four modifiers of the fee %1 are in use; the modifier %2 "
                                               "proposed for %3 has to be entered by hand.")
                                    .arg(q->FieldByName(QStringLiteral("FEE_CODE"))->AsString(), modifier,
                                         e->PartyName));
        } else if (option == QLatin1String("0")) {
            const QString text =
                QStringLiteral("The current fee (%1) and the fee (%2, which was already charged on the same date) "
                               "combination is not permitted by %3, Do you want to continue process the charge?")
                    .arg(q->FieldByName(QStringLiteral("FEE_CODE"))->AsString(),
                         q->FieldByName(QStringLiteral("CCI_FEECODE"))->AsString(), e->PartyName);
            if (!res.ShowConfirmation(text)) {
                // One refusal settles the whole charge, so the remaining parties are not asked
                // about.
                result = false;
                break;
            }
        }
    }
    return result;
}

void TKalmoraCharge::CreateTransaction(int ABatchID, int OriginalTransactionID, TStrings *AStatistics,
                                       TStrings *ATransactionFees)
{
    // Returns without a message and leaves TransactionID as it was. Callers that need to explain a
    // refusal have to compare the amounts themselves.
    if (!FBillingRules || AppliedAmount != FAmount)
        return;
    TKalmoraCustomResources &res = Resources();
    // The date is stored in the charge before NewTransaction copies it, so the posted transaction
    // and the charge show the same day.
    if (!ServiceDate.isValid())
        ServiceDate = QDate::currentDate();

    const QVariantList args = NewTransaction(ABatchID, OriginalTransactionID).Arguments();
    // A failure here reaches the caller: nothing was created.
    TransactionID = res.CallFunc(KalmoraService::Operation, QStringLiteral("CreateTransaction"), args).toInt();
    // Without a positive number there is no transaction to attach parts to, and nothing to take
    // back.
    if (TransactionID <= 0)
        return;

    // The try begins only once the transaction exists, so the handler has a number to remove. The
    // failure ends in TakeBackTransaction, which reports it to the user; the exception is not
    // passed on, and callers recognise the failure by TransactionID being 0.
    try {
        PostTransactionParts(AStatistics, ATransactionFees);
    } catch (const std::exception &e) {
        TakeBackTransaction(ABatchID, e);
    }
}

// Copies the charge into the argument record for the server and changes nothing in the charge. A
// new field that the server should store has to be copied here as well as declared.
TKalmoraNewTransaction TKalmoraCharge::NewTransaction(int ABatchID, int OriginalTransactionID) const
{
    TKalmoraNewTransaction t;
    t.OriginalTransactionID = OriginalTransactionID;
    t.IncidentID = IncidentID;
    t.ServiceDate = ServiceDate;
    t.FeeID = FeeID;
    t.Description = Description;
    t.ProviderID = FTreatingProviderID;
    t.LocationID = LocationCodeID;
    t.Duration = Duration;
    t.Visits = Visits;
    t.Quantity = Quantity;
    t.Units = Units;
    t.Amount = FAmount;
    t.Amount4 = Amount4;
    t.Modifiers = {Modifier1, Modifier2, Modifier3, Modifier4};
    t.AllowCompensation = AllowCompensation;
    t.ProgressNoteRequired = ProgressNoteRequired;
    t.AppointmentID = FAppointmentID;
    t.FeePackageID = FFeePackageID;
    t.GroupIndex = GroupIndex;
    // The rate is the charge's full amount, not an amount per unit or visit.
    t.Rate = FAmount;
    t.Rate4 = Amount4;
    t.TreatmentLocationID = TreatmentLocationID;
    t.AtHome = AtHome;
    t.OriginalAmount = OriginalAmount;
    t.OriginalAmount4 = OriginalAmount4;
    t.HourlyRate = HourlyRate;
    t.ExtensionTypeID = ExtensionTypeID;
    t.BatchID = ABatchID;
    // A charge with no billing provider of its own is billed by the treating one: 0 with treating
    // provider 12 sends 12.
    t.BillingProviderID = BillingProviderID > 0 ? BillingProviderID : FTreatingProviderID;
    return t;
}

// The statistics, one fee line per chargeable party and the provider splits
// of the transaction just created.
void TKalmoraCharge::PostTransactionParts(TStrings *AStatistics, TStrings *ATransactionFees)
{
    TKalmoraCustomResources &res = Resources();
    // The statistics travel in one call as a comma-separated list, such as "3,7"; a null or empty
    // list makes no call.
    if (AStatistics && AStatistics->Count() > 0) {
        QStringList ids;
        for (int i = 0; i < AStatistics->Count(); ++i)
            ids << AStatistics->Strings(i);
        res.CallFunc(KalmoraService::Operation, QStringLiteral("UpdateTransactionStatistic"),
                     {TransactionID, ids.join(QLatin1Char(','))});
    }
    for (int i = 0; i < FBillingRules->RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *e = FBillingRules->GetRules(i);
        // This is the same test SumApplied uses, and FAmount has not changed since
        // CreateTransaction compared the sums. The parties given fee lines are therefore exactly
        // those whose shares make up the amount.
        if (!e->IsChargeable(FAmount))
            continue;
        const int feeID = res.CallFunc(KalmoraService::Operation, QStringLiteral("CreateTransactionFee"),
                                       TransactionFeeArguments(TransactionID, *e, QStringLiteral("N")))
                              .toInt();
        // The list belongs to the caller and may already hold numbers from other charges, so a
        // number is added only if it is not there yet.
        if (feeID > 0 && ATransactionFees) {
            const QString text = QString::number(feeID);
            if (ATransactionFees->IndexOf(text) < 0)
                ATransactionFees->Add(text);
        }
    }
    // Splits without a provider are kept in the charge but not posted.
    for (const auto &s : FSplits)
        if (s->ProviderID > 0)
            res.CallFunc(KalmoraService::Operation, QStringLiteral("CreateSplitInfo"),
                         {TransactionID, s->ProviderID, CurrencyToVariant(s->Amount),
                          CurrencyToVariant(s->Amount4)});
}

// Runs inside the handler of CreateTransaction and turns the failure into one message made of the
// reason and the outcome of the removal. A failing removal is caught as well, so the user still
// learns which transaction is left on the account.
void TKalmoraCharge::TakeBackTransaction(int ABatchID, const std::exception &e)
{
    TKalmoraCustomResources &res = Resources();
    // A transaction without its fee lines is a wrong bill: take it back,
    // and say so, naming it when it cannot be taken back.
    const int posted = TransactionID;
    // An EAbort adds no reason to the message; the user then reads only what became of the
    // transaction.
    const QString reason = dynamic_cast<const EAbort *>(&e) ? QString() : FailureText(e);
    QString content;
    try {
        // Within its batch, under the right that posted it: a poster may
        // take back what he posted without the right to delete services.
        if (ABatchID > 0)
            res.CallFunc(KalmoraService::Operation, QStringLiteral("DeleteBatchTransaction"),
                         {ABatchID, QString::number(posted)});
        else
            res.CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("DeleteRecord"),
                         {QStringLiteral("TBL_TRANSACTION"), posted});
        content = QStringLiteral("The transaction was removed again; enter the charge once more.");
    } catch (const std::exception &d) {
        content = QStringLiteral("Transaction %1 is only partly posted and could not be removed (%2); "
                                 "remove it from the account before entering the charge again.")
                      .arg(posted)
                      .arg(FailureText(d));
    }
    // Cleared even when the removal failed, because callers read 0 as not posted. The message uses
    // the copy in posted, which is then the only place the number is still shown.
    TransactionID = 0;
    if (!reason.isEmpty())
        content = reason + QStringLiteral("\n\n") + content;
    res.ShowMessage(mtError, QStringLiteral("Error"),
                    QStringLiteral("The charge of %1 could not be posted.").arg(Description), content);
}

// Each provider has at most one split: 30.00 and then 20.00 for provider 7 leave a single entry of
// 50.00. The total is not compared with the charge's amount here.
void TKalmoraCharge::AddSplit(int ProviderID, Currency AAmount, Currency AAmount4)
{
    for (auto &s : FSplits)
        if (s->ProviderID == ProviderID) {
            s->Amount += AAmount;
            s->Amount4 += AAmount4;
            return;
        }
    auto s = std::make_unique<TKalmoraSplitInfo>();
    s->ProviderID = ProviderID;
    s->Amount = AAmount;
    s->Amount4 = AAmount4;
    FSplits.push_back(std::move(s));
}

// Destroys the split objects, so pointers obtained from GetSplitInfo must not be used afterwards.
// Adding a split does not invalidate them, since the vector holds pointers and not the objects.
void TKalmoraCharge::ClearSplitInfos() { FSplits.clear(); }

TKalmoraSplitInfo *TKalmoraCharge::GetSplitInfo(int Index) const
{
    // The range is checked before the cast to size_t, which would turn a negative index into a
    // huge one.
    if (Index < 0 || Index >= SplitInfoCount())
        return nullptr;
    return FSplits[size_t(Index)].get();
}

// Writes the charge's fields and splits, with money as text for the same reason as in the splits.
// The billing rules are not included; only their sums appear, as AppliedAmount and AppliedAmount4.
QJsonObject TKalmoraCharge::ToJson() const
{
    QJsonArray splits;
    for (const auto &s : FSplits)
        splits.append(s->ToJson());
    return QJsonObject{{"TransactionID", TransactionID},
                       {"IncidentID", IncidentID},
                       {"ServiceDate", IsoDateText(ServiceDate)},
                       {"FeeID", FeeID},
                       {"Description", Description},
                       {"TreatingProviderID", FTreatingProviderID},
                       {"BillingProviderID", BillingProviderID},
                       {"LocationCodeID", LocationCodeID},
                       {"TreatmentLocationID", TreatmentLocationID},
                       {"AtHome", AtHome},
                       {"Duration", Duration},
                       {"Visits", Visits},
                       {"Quantity", Quantity},
                       {"Units", Units.ToString()},
                       {"Amount", FAmount.ToString()},
                       {"Amount4", Amount4.ToString()},
                       {"AppliedAmount", AppliedAmount.ToString()},
                       {"AppliedAmount4", AppliedAmount4.ToString()},
                       {"OriginalAmount", OriginalAmount.ToString()},
                       {"OriginalAmount4", OriginalAmount4.ToString()},
                       {"HourlyRate", HourlyRate.ToString()},
                       {"ExtensionTypeID", ExtensionTypeID},
                       {"FeeExtensionTypeID", FeeExtensionTypeID},
                       {"UnitDuration", UnitDuration},
                       {"AllowCompensation", AllowCompensation},
                       {"ProgressNoteRequired", ProgressNoteRequired},
                       {"SplitInfoRequired", SplitInfoRequired},
                       {"IsTimedFeeCode", IsTimedFeeCode},
                       {"ChargeClientOnly", ChargeClientOnly},
                       {"Modifier1", Modifier1},
                       {"Modifier2", Modifier2},
                       {"Modifier3", Modifier3},
                       {"Modifier4", Modifier4},
                       {"FeePackageID", FFeePackageID},
                       {"PackageDescription", PackageDescription},
                       {"GroupIndex", GroupIndex},
                       {"AppointmentID", FAppointmentID},
                       {"SplitInfos", splits}};
}

// ---------------------------------------------------------------------------
// TKalmoraTransaction

TKalmoraTransaction::TKalmoraTransaction(TKalmoraTransaction *AParent) : FParent(AParent)
{
    // The node enters itself in its parent's list, so children appear in the order they are
    // constructed and the parent has to be alive at that moment. Leaf nodes never allocate a list.
    if (AParent) {
        if (!AParent->FChildren)
            AParent->FChildren = std::make_unique<std::vector<TKalmoraTransaction *>>();
        AParent->FChildren->push_back(this);
    }
}

// Frees neither the children nor the entry in the parent's list. That entry still points here
// afterwards, so the parent's children must not be walked once one of them has been freed.
TKalmoraTransaction::~TKalmoraTransaction() = default;

TKalmoraTransaction *TKalmoraTransaction::GetChild(int AIndex) const
{
    // ChildCount is 0 while no list exists, so this test also guards the dereference below.
    if (AIndex < 0 || AIndex >= ChildCount())
        return nullptr;
    return (*FChildren)[size_t(AIndex)];
}

// AColor is set on both paths, so the caller may pass an uninitialised variable.
bool TKalmoraTransaction::HasWarning(int &AColor) const
{
    if (RemittanceCode == QLatin1String("XX")) {
        AColor = 0; // black
        return true;
    }
    AColor = 0x1FFFFFFF; // clNone
    return false;
}

// Only this node is written: children appear as a number, not as nested objects, so a caller that
// needs the tree has to walk it. TotalPaid is worked out from Paid and Adjustments at this moment.
QJsonObject TKalmoraTransaction::ToJson() const
{
    return QJsonObject{
        {"ID", ID}, {"Number", Number}, {"ClientID", ClientID}, {"ClientName", ClientName},
        {"IncidentID", IncidentID}, {"InvoiceStyleID", InvoiceStyleID}, {"TransType", TransType},
        {"Date", IsoDateText(Date)}, {"OriginalDate", IsoDateText(OriginalDate)}, {"PartyID", PartyID},
        {"ChargedTo", ChargedTo}, {"Quantity", Quantity}, {"Code", Code}, {"Description", Description},
        {"Provider", Provider}, {"Charged", Charged.ToString()}, {"Billed", Billed.ToString()},
        {"OtherPaid", OtherPaid.ToString()}, {"Due", Due.ToString()}, {"Tax", Tax.ToString()}, {"Applied", Applied},
        {"Transfer", Transfer.ToString()}, {"RemittanceCode", RemittanceCode}, {"InvoicePayments", InvoicePayments},
        {"Gender", Gender}, {"Comments", Comments}, {"AttachmentIncluded", AttachmentIncluded},
        {"Deleted", Deleted}, {"InvoiceCount", InvoiceCount}, {"PaymentCount", PaymentCount},
        {"WriteOff", WriteOff.ToString()}, {"PredictiveAmount", PredictiveAmount.ToString()},
        {"TransferPartyID", TransferPartyID}, {"ColorIndex", ColorIndex}, {"Duration", Duration},
        {"Visits", Visits}, {"Items", Items}, {"Units", Units.ToString()}, {"ContactType", ContactType},
        {"PayorCount", PayorCount}, {"LocationID", LocationID}, {"Paid", Paid.ToString()},
        {"Adjustments", Adjustments.ToString()}, {"TotalPaid", TotalPaid().ToString()}, {"ChildCount", ChildCount()}};
}

// ---------------------------------------------------------------------------
// TKalmoraPayment

TKalmoraPayment::TKalmoraPayment() : Date(QDate::currentDate()) {}

// Resets the date to the current day, not to the last payment's date, and the method to -1 for
// none. A new field that describes a single payment has to be reset here too, or it carries over
// into the next one.
void TKalmoraPayment::Clear()
{
    Date = QDate::currentDate();
    TypeID = -1;
    Description.clear();
    Amount = Currency();
    UnapplyPayment = false;
    ProduceSimpleReceipt = false;
    ProduceReceiptDetails = false;
    ProduceInvoiceReceipt = false;
}

// The card result fields are written as they are held, and since Clear leaves them alone they may
// still come from an earlier payment.
QJsonObject TKalmoraPayment::ToJson() const
{
    return QJsonObject{{"PartyID", PartyID},
                       {"TypeID", TypeID},
                       {"Date", IsoDateText(Date)},
                       {"Amount", Amount.ToString()},
                       {"Description", Description},
                       {"UnapplyPayment", UnapplyPayment},
                       {"ProduceSimpleReceipt", ProduceSimpleReceipt},
                       {"ProduceReceiptDetails", ProduceReceiptDetails},
                       {"ProduceInvoiceReceipt", ProduceInvoiceReceipt},
                       {"ReceiptID", ReceiptID},
                       {"Account", Account},
                       {"AccountName", AccountName},
                       {"Expiration", Expiration},
                       {"XCAccountID", XCAccountID},
                       {"XCResult", XCResult}};
}

void KalmoraShowBillingProviderRefusal(const QString &ATitle, const QString &AService)
{
    // Without a resources module the refusal passes silently; going through Resources() would
    // throw instead of merely leaving out the message.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtError, ATitle, QStringLiteral("Failed to create service charge."),
            QStringLiteral("Billing provider is missing or incident billing provider or treating provider or "
                           "managing provider is not allowed to bill the service fee (%1)")
                .arg(AService));
}
