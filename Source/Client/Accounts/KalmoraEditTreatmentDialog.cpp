/*
 * Loads a posted service into the service entry dialog, tracks what the user changes and saves it.
 * Edit fills two charges from the same transaction row, the edited one at Charge(0) and
 * FOriginalCharge, and gives both the posted splits and shares. The handlers compare the two and
 * keep the outcome in FRuleChanged, FSplitInfoChanged and FStatisticsChanged, which
 * IsChargeChanged and IsDetailChanged read. UpdateControlStates enables OK from these answers, and
 * after the dialog has closed Save uses them to choose between Replace and an update in place.
 * FOriginalCharge must therefore exist before splits or shares are loaded or compared.
 */
#include "Accounts/KalmoraEditTreatmentDialog.h"
#include "Accounts/KalmoraServiceFields.h"
#include "FieldValue.h"
#include "Accounts/KalmoraInvalidateDialog.h"

#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelCells.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QLabel>
#include <QPushButton>

namespace KalmoraEditTreatmentDialogLocal {
using KalmoraServiceFields::ReadChargeCounts;
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// The posted service as a charge; the edited one and the one kept as loaded
// are filled alike.
void FillCharge(TKalmoraCharge &c, TDataSet *ds, bool AEMR)
{
    c.TransactionID = FieldValue::Integer(ds, "ID");
    c.IncidentID = FieldValue::Integer(ds, "INCIDENT_ID");
    c.ServiceDate = ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date();
    c.FeeID = FieldValue::Integer(ds, "FEE_ID");
    c.Description = FieldValue::Text(ds, "FEE_DESCRIPTION");
    c.SetTreatingProviderID(FieldValue::Integer(ds, "PROVIDER_ID"));
    c.BillingProviderID = FieldValue::Integer(ds, "BILLINGPROVIDER_ID");
    c.LocationCodeID = FieldValue::Integer(ds, "SERVICELOCATION_ID");
    c.TreatmentLocationID = FieldValue::Integer(ds, "TREATMENTLOCATION_ID");
    c.AtHome = FieldValue::Yes(ds, "AT_HOME");
    ReadChargeCounts(c, ds, "FEE_EXTENSIONTYPEID", AEMR);
    c.SetAmount(FieldValue::Money(ds, "TOTAL_AMOUNT"));
    c.Amount4 = FieldValue::Money(ds, "TOTAL_AMOUNT_4");
    // The applied amounts start out equal to the posted ones, so they are copied after both
    // amounts have been read.
    c.AppliedAmount = c.Amount();
    c.AppliedAmount4 = c.Amount4;
    c.OriginalAmount = FieldValue::Money(ds, "ORIGINAL_AMOUNT");
    c.OriginalAmount4 = FieldValue::Money(ds, "ORIGINAL_AMOUNT_4");
    c.HourlyRate = FieldValue::Money(ds, "HOURLY_RATE");
    c.ExtensionTypeID = FieldValue::Integer(ds, "EXTENSIONTYPE_ID");
    // Called once the fields are filled. TakePostedShares later overwrites the resulting rule
    // entries with the shares as posted.
    c.UpdateBillingRules();
}

// A posted share onto a rule entry.
void TakeShare(TKalmoraBillingRuleEntry &e, TDataSet *ds)
{
    e.Charge = FieldValue::Money(ds, "AMOUNT");
    e.Charge4 = FieldValue::Money(ds, "AMOUNT_4");
    e.Visits = FieldValue::Integer(ds, "VISITS");
    e.Units = FieldValue::Money(ds, "UNITS");
    e.ClientDeductible = FieldValue::Money(ds, "CLIENT_DEDUCTIBLE");
    e.ClientCoPay = FieldValue::Money(ds, "CLIENT_COPAY");
    e.TaxExempt = FieldValue::Yes(ds, "TAX_EXEMPT");
    e.PredictiveAmount = FieldValue::Money(ds, "PREDICTIVE_AMOUNT");
    e.PredictiveAmount4 = FieldValue::Money(ds, "PREDICTIVE_AMOUNT_4");
    // A predictive amount that equals the charge is stored as zero, together with its four-digit
    // partner. With a charge of 80, a predictive amount of 80 becomes 0, while 95 is kept.
    if (e.Charge == e.PredictiveAmount) {
        e.PredictiveAmount = Currency();
        e.PredictiveAmount4 = Currency();
    }
}
} // namespace KalmoraEditTreatmentDialogLocal

TKalmoraEditTreatmentDialogForm::TKalmoraEditTreatmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraNewTreatmentDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEditTreatmentDialogForm"));
    setWindowTitle(QStringLiteral("Edit Treatment"));
    // Drops the connections made on the button so far; otherwise one click would run an earlier
    // handler as well as this one.
    btnOK->disconnect();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // The new handler calls the base class method itself, so a connection left in place could run
    // that method twice for one click. The same holds for the two buttons below.
    btnSelectAll->disconnect();
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    btnSplitInfo->disconnect();
    connect(btnSplitInfo, &QPushButton::clicked, this, [this] { btnSplitInfoClick(); });
    btnNewIncidentStatistics->disconnect();
    connect(btnNewIncidentStatistics, &QPushButton::clicked, this, [this] { btnNewIncidentStatisticsClick(); });
    // This replaces a handler set earlier instead of chaining to it, unlike OnEditAccept below.
    // Only the tick column matters for the comparison.
    grdStatistics->OnAfterEdit = [this](QObject *, int ACol, int, const QString &) {
        if (ACol != colCheck)
            return;
        CompareStatistics();
        UpdateControlStates();
    };
    // The former handler is copied before the assignment, as the new one has to call it.
    auto inherited = grdBillingParties->OnEditAccept;
    grdBillingParties->OnEditAccept = [this, inherited](QObject *Sender, int ACol, int ARow, QString &Value,
                                                        bool &Accept) {
        // The former handler runs first because it can still refuse the value; the shares are
        // compared only when the edit stands.
        if (inherited)
            inherited(Sender, ACol, ARow, Value, Accept);
        if (Accept)
            CompareRules();
    };
}

TKalmoraEditTreatmentDialogForm::~TKalmoraEditTreatmentDialogForm() = default;

// ---------------------------------------------------------------- comparing

bool TKalmoraEditTreatmentDialogForm::ApplyCharges(TStrings *AWarnings, bool ACheckRate)
{
    // The base class applies the charges first, so the comparison sees the new shares. When it
    // returns false, FRuleChanged keeps its former value.
    const bool applied = TKalmoraNewTreatmentDialogForm::ApplyCharges(AWarnings, ACheckRate);
    if (applied)
        CompareRules();
    return applied;
}

// Works out FRuleChanged afresh by comparing the rule entries of both charges position by
// position, so a share put back to its posted value clears the flag again. Posted shares of 80 and
// 20 edited to 70 and 30 differ at the first entry, which ends the loop. Tax exemption and
// predictive amounts do not take part.
void TKalmoraEditTreatmentDialogForm::CompareRules()
{
    const TKalmoraCharge *c = Charge(0);
    if (!c || !FOriginalCharge)
        return;
    const TKalmoraCharge &o = *FOriginalCharge;
    FRuleChanged = c->RuleCount() != o.RuleCount();
    for (int i = 0; !FRuleChanged && i < c->RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *a = c->GetBillingRuleEntry(i), *b = o.GetBillingRuleEntry(i);
        FRuleChanged = a->PartyID != b->PartyID || a->Charge != b->Charge || a->Visits != b->Visits
                       || a->Units != b->Units || a->ClientDeductible != b->ClientDeductible
                       || a->ClientCoPay != b->ClientCoPay;
    }
}

// Decides whether Save has to post the service anew. Shares and splits are not compared here but
// taken from FRuleChanged and FSplitInfoChanged, so CompareRules and btnSplitInfoClick must have
// run after a change to them. With no loaded original there is nothing to differ from, and the
// answer is false.
bool TKalmoraEditTreatmentDialogForm::IsChargeChanged(const TKalmoraCharge *ACharge) const
{
    if (!FOriginalCharge || !ACharge)
        return false;
    const TKalmoraCharge &o = *FOriginalCharge;
    return ACharge->IncidentID != o.IncidentID || ACharge->ServiceDate != o.ServiceDate
           || ACharge->FeePackageID() != o.FeePackageID() || ACharge->FeeID != o.FeeID
           || ACharge->TreatingProviderID() != o.TreatingProviderID() || ACharge->Duration != o.Duration
           || ACharge->Visits != o.Visits || ACharge->Quantity != o.Quantity || ACharge->Units != o.Units
           || ACharge->Amount() != o.Amount() || ACharge->AllowCompensation != o.AllowCompensation || FRuleChanged
           || FSplitInfoChanged;
}

// Covers the changes that are updated in place but still need the user's consent over invoices.
// Locations, the at-home flag and the progress note flag are left out: UpdateControlStates tests
// them itself, and Save writes them without asking.
bool TKalmoraEditTreatmentDialogForm::IsDetailChanged(const TKalmoraCharge *ACharge) const
{
    if (!FOriginalCharge || !ACharge)
        return false;
    const TKalmoraCharge &o = *FOriginalCharge;
    return ACharge->Description != o.Description || ACharge->BillingProviderID != o.BillingProviderID
           || ACharge->Modifier1 != o.Modifier1 || ACharge->Modifier2 != o.Modifier2
           || ACharge->Modifier3 != o.Modifier3 || ACharge->Modifier4 != o.Modifier4 || FStatisticsChanged;
}

void TKalmoraEditTreatmentDialogForm::CompareStatistics()
{
    // Started afresh on each call, so a tick set and then removed no longer counts as a change.
    // The loop stops at the first row whose tick differs from the one kept in colOriginalCheck.
    FStatisticsChanged = false;
    for (int r = 0; r < grdStatistics->RowCount() && !FStatisticsChanged; ++r)
        FStatisticsChanged = grdStatistics->GetCells(colCheck, r) != grdStatistics->GetCells(colOriginalCheck, r);
}

void TKalmoraEditTreatmentDialogForm::UpdateControlStates()
{
    // The base class goes first, because the state of OK set at the end must be the one that
    // stays.
    TKalmoraNewTreatmentDialogForm::UpdateControlStates();
    const TKalmoraCharge *c = Charge(0);
    bool changed = false;
    if (c && FOriginalCharge) {
        const TKalmoraCharge &o = *FOriginalCharge;
        // The four fields compared directly are those neither method looks at. If only the at-home
        // flag is flipped, both methods return false, yet OK is enabled and Save goes straight to
        // the update.
        changed = IsChargeChanged(c) || IsDetailChanged(c) || c->LocationCodeID != o.LocationCodeID
                  || c->TreatmentLocationID != o.TreatmentLocationID || c->AtHome != o.AtHome
                  || c->ProgressNoteRequired != o.ProgressNoteRequired;
    }
    btnOK->setEnabled(changed);
}

// Does nothing, so a call through this virtual method removes no posting. Replace asks the server
// directly once the old one may go.
void TKalmoraEditTreatmentDialogForm::DeleteTransaction(int)
{
}

// ---------------------------------------------------------------- handlers

void TKalmoraEditTreatmentDialogForm::btnOKClick()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    try {
        // Failed validation leaves the dialog open. Setting mrOk only ends ShowModal; Edit then
        // calls Save, so the saving happens after the dialog has closed.
        if (ValidateCharges())
            SetModalResult(mrOk);
    } catch (const std::exception &E) {
        // An EAbort ends the action silently; other errors are shown, and the dialog stays open.
        if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
            KalmoraCustomResources->RaiseException(E);
    }
}

void TKalmoraEditTreatmentDialogForm::btnSelectAllClick()
{
    TKalmoraNewTreatmentDialogForm::btnSelectAllClick();
    // The ticks must be compared before the controls are updated, since OK depends on
    // FStatisticsChanged through IsDetailChanged.
    CompareStatistics();
    UpdateControlStates();
}

void TKalmoraEditTreatmentDialogForm::btnNewIncidentStatisticsClick()
{
    // The row count shows whether the base class added statistics: going from six rows to seven
    // counts as a change even if no tick was touched.
    const int before = grdStatistics->RowCount();
    try {
        TKalmoraNewTreatmentDialogForm::btnNewIncidentStatisticsClick();
    } catch (...) {
        // Rows may have been added before the error came up, so they are counted and OK is updated
        // before the exception goes on.
        if (grdStatistics->RowCount() != before)
            FStatisticsChanged = true;
        UpdateControlStates();
        throw;
    }
    // The flag is only raised here, so a tick changed earlier still counts when no row was added.
    if (grdStatistics->RowCount() != before)
        FStatisticsChanged = true;
    UpdateControlStates();
}

void TKalmoraEditTreatmentDialogForm::btnSplitInfoClick()
{
    TKalmoraNewTreatmentDialogForm::btnSplitInfoClick();
    // Worked out afresh after the base class has let the user edit the splits. For a charge with a
    // zero amount it stays false, whatever the splits are.
    FSplitInfoChanged = false;
    const TKalmoraCharge *c = Charge(0);
    if (c && FOriginalCharge && !c->Amount().IsZero()) {
        const TKalmoraCharge &o = *FOriginalCharge;
        FSplitInfoChanged = c->SplitInfoCount() != o.SplitInfoCount();
        // The order of the splits does not matter: each edited one looks for an original with the
        // same provider and amount. With 60 for provider 7 and 40 for provider 9 posted, the same
        // pairs in reverse order count as unchanged, while 50 and 50 fail at the first split.
        for (int i = 0; i < c->SplitInfoCount() && !FSplitInfoChanged; ++i) {
            bool same = false;
            for (int j = 0; j < o.SplitInfoCount() && !same; ++j)
                same = o.GetSplitInfo(j)->ProviderID == c->GetSplitInfo(i)->ProviderID
                       && o.GetSplitInfo(j)->Amount == c->GetSplitInfo(i)->Amount;
            FSplitInfoChanged = !same;
        }
    }
    UpdateControlStates();
}

// Returns true when saving may go on. A null data set or one without rows needs no question;
// otherwise the dialog, or whatever is set on the seam, decides. The data set is closed on the way
// out, so the caller must not read it afterwards.
bool TKalmoraEditTreatmentDialogForm::ConfirmInvalidation(TDataSet *ADataSet)
{
    using namespace KalmoraEditTreatmentDialogLocal;
    if (!ADataSet)
        return true;
    if (!ADataSet->Active())
        ADataSet->Open();
    // Going to the first row and testing Eof tells whether there is any row to show.
    ADataSet->First();
    bool result = true;
    if (!ADataSet->Eof())
        result = Seams::Call(KalmoraEditTreatmentSeams::InvalidateDialog,
                             [](QWidget *AOwner, TDataSet *ARows) {
                                 TKalmoraInvalidateDialogForm dialog(AOwner);
                                 return dialog.Execute(ARows);
                             },
                             this, ADataSet);
    ADataSet->Close();
    return result;
}

// ---------------------------------------------------------------- opening and saving

int TKalmoraEditTreatmentDialogForm::Edit(int TransactionID)
{
    using namespace KalmoraEditTreatmentDialogLocal;
    FBatchID = 0;
    FEditing = true;
    FUpdating = true;
    // Clears FUpdating on each early return and on an exception. The successful path clears it
    // itself before the dialog is shown.
    const TFinally end{[this] { FUpdating = false; }};
    // The lists come before the SetComboValue calls below, which pick entries from them.
    const TEntryLists lists = FillEntryLists();
    cbxLocationCodes->setEnabled(lists.LocationCodes);
    cbxTreatmentLocations->setEnabled(lists.TreatmentLocations);

    std::unique_ptr<TDataSet> ds(
        OpenQuery(Operation, QStringLiteral("TRANSACTION"), {QStringLiteral("TransactionID")}, {TransactionID}));
    if (!ds)
        return -1;
    ds->First();
    if (ds->Eof())
        return -1;
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    FCurrentTransactionID = TransactionID;
    FClientID = FieldValue::Integer(ds.get(), "CLIENT_ID");
    const int incident = FieldValue::Integer(ds.get(), "INCIDENT_ID"), location = FieldValue::Integer(ds.get(), "INCIDENT_LOCATIONID");
    // The incidents depend on the client and the fee codes on the incident's location, so both
    // lists can be loaded only now that the row has been read.
    LoadClientIncidents(FClientID);
    cbxFeeCodes->SetItems(KalmoraLookupLines(LookUpFees(location, true)));

    ClearCharges();
    auto charge = std::make_unique<TKalmoraCharge>(FieldValue::Integer(ds.get(), "FEEPACKAGE_ID"), FieldValue::Integer(ds.get(), "APPOINTMENT_ID"));
    FillCharge(*charge, ds.get(), emr);
    // Taken before the move: ownership passes to FCharges, but the charge itself stays where it
    // is, so this pointer remains valid as long as FCharges holds it.
    TKalmoraCharge *c = charge.get();
    FCharges.push_back(std::move(charge));
    // A second charge filled from the same row, not a second pointer to the first, so edits to one
    // leave the other as loaded.
    FOriginalCharge = std::make_unique<TKalmoraCharge>(FieldValue::Integer(ds.get(), "FEEPACKAGE_ID"), FieldValue::Integer(ds.get(), "APPOINTMENT_ID"));
    FillCharge(*FOriginalCharge, ds.get(), emr);

    lblTitle->setText(QStringLiteral("Edit Treatments for %1").arg(FieldValue::Text(ds.get(), "CLIENT_NAME")));
    SetComboValue(cbxIncidents, incident);
    if (c->ServiceDate.isValid())
        edtServiceDate->SetAsDate(c->ServiceDate);
    // A fee package takes precedence over the single fee: package 12 with fee 340 selects 12,
    // while package 0 selects 340.
    SetComboValue(cbxFeeCodes, c->FeePackageID() > 0 ? c->FeePackageID() : c->FeeID);
    edtDescription->SetAsValue(c->Description);
    edtDescription->setEnabled(FieldValue::Yes(ds.get(), "CAN_MODIFY_DESCRIPTION"));
    SetComboValue(cbxTreatingProviders, c->TreatingProviderID());
    SetComboValue(cbxBillingProviders, c->BillingProviderID);
    SetComboValue(cbxLocationCodes, c->LocationCodeID);
    SetComboValue(cbxTreatmentLocations, c->TreatmentLocationID);
    chkAtHome->SetChecked(c->AtHome);
    UpdateRequiredLabels();
    btnSplitInfo->setVisible(c->SplitInfoRequired);

    LoadSplits(TransactionID, *c);
    SetupBillingPartyColumns(incident, location);
    LoadBillingParties(incident);
    LoadStatistics(incident, TransactionID > 0 ? TransactionID : -1, true);
    ShowAmountColumns(location);
    // Comes after the billing parties are loaded and before their amounts are calculated, so that
    // the calculation starts from the posted shares.
    if (!TakePostedShares(TransactionID, *c))
        return -1;
    CalculateBillingPartyAmounts();
    // Cleared here and not left to the guard, because the guard runs only when Edit returns, which
    // is after the dialog has closed.
    FUpdating = false;
    LoadCurrentTransactions(incident);
    UpdateControlStates();
    // Leaving without OK gives -1, and Save is not called.
    if (ShowModal() != mrOk)
        return -1;
    return Save();
}

// The provider splits as posted, into the edited charge and the one kept as
// loaded; a service without splits is the treating provider's alone.
void TKalmoraEditTreatmentDialogForm::LoadSplits(int TransactionID, TKalmoraCharge &ACharge)
{
    using namespace KalmoraEditTreatmentDialogLocal;
    std::unique_ptr<TDataSet> splits(
        OpenQuery(Operation, QStringLiteral("SERVICE_SPLITINFO"), {QStringLiteral("TransactionID")}, {TransactionID}));
    // Both charges get the same splits, so the comparison in btnSplitInfoClick starts from equal
    // lists. A missing result set is treated like a service without splits.
    if (splits)
        for (splits->First(); !splits->Eof(); splits->Next())
            for (TKalmoraCharge *x : {&ACharge, FOriginalCharge.get()})
                x->AddSplit(FieldValue::Integer(splits.get(), "PROVIDER_ID"), FieldValue::Money(splits.get(), "AMOUNT"),
                            FieldValue::Money(splits.get(), "AMOUNT_4"));
    // The whole amount goes to the treating provider: provider 7 with an amount of 100 gets one
    // split of 100. Without a treating provider no split is made.
    if (ACharge.SplitInfoCount() == 0 && ACharge.TreatingProviderID() > 0)
        for (TKalmoraCharge *x : {&ACharge, FOriginalCharge.get()})
            x->AddSplit(x->TreatingProviderID(), x->Amount(), x->Amount4);
}

// The shares start as they were posted, not from a new application of the
// rules; false when they cannot be read.
bool TKalmoraEditTreatmentDialogForm::TakePostedShares(int TransactionID, TKalmoraCharge &ACharge)
{
    using namespace KalmoraEditTreatmentDialogLocal;
    std::unique_ptr<TDataSet> fees(
        OpenQuery(Operation, QStringLiteral("TRANSACTION_FEE"), {QStringLiteral("TransactionID")}, {TransactionID}));
    if (!fees)
        return false;
    // Matches each posted share to a rule entry by party. A share whose party has no entry is
    // passed over, and an entry without a posted share keeps the values it had.
    for (fees->First(); !fees->Eof(); fees->Next()) {
        const int party = FieldValue::Integer(fees.get(), "PARTY_ID");
        for (int i = 0; i < ACharge.RuleCount(); ++i) {
            if (ACharge.GetBillingRuleEntry(i)->PartyID != party)
                continue;
            TakeShare(*ACharge.GetBillingRuleEntry(i), fees.get());
            // The entry at the same position in the kept charge gets the same share. Both charges
            // were filled from one row, and the bound covers a shorter rule list.
            if (i < FOriginalCharge->RuleCount())
                TakeShare(*FOriginalCharge->GetBillingRuleEntry(i), fees.get());
            break;
        }
    }
    return true;
}

// Posts the changed service anew and removes the old one; when a step fails
// the other is undone, so that one of the two stays posted. The incident when
// the new one stands (or both do: the view must show them), else -1.
int TKalmoraEditTreatmentDialogForm::Replace(TKalmoraCharge *ACharge)
{
    using namespace KalmoraEditTreatmentDialogLocal;
    const int old = FOriginalCharge ? FOriginalCharge->TransactionID : 0;
    // Marks the charge as not yet posted, so that the ID tested after CreateTransactions can only
    // be that of a new posting.
    if (old > 0)
        ACharge->TransactionID = -1;
    CreateTransactions();
    // No new posting came about, and the old one has not been touched.
    if (ACharge->TransactionID <= 0)
        return -1;
    const int posted = ACharge->TransactionID;
    // Deletes the new posting and tells whether that worked. A failure is returned rather than
    // thrown, so that it does not hide the error which led here.
    const auto takeBack = [this, ACharge, posted] {
        ACharge->TransactionID = 0;
        try {
            CallFunc(Operation, QStringLiteral("DeleteTransaction"), {posted});
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    // The new posting is committed before the old one goes: a commit that
    // fails takes the new posting back and leaves the old one.
    try {
        CallFunc(Operation, QStringLiteral("CommitTransaction"), {posted, QStringLiteral("N"), 0});
    } catch (...) {
        // The result is not needed: the commit error is passed on to Save either way.
        takeBack();
        throw;
    }
    // There was no earlier posting to remove, so the new one is already the whole result.
    if (old <= 0)
        return ACharge->IncidentID;
    // Suppose 500 is the old posting and 731 the new one. If 500 is deleted, the incident is
    // returned. If that fails and 731 is taken back, the result is -1; if 731 cannot be deleted
    // either, both stand and the incident is returned.
    try {
        CallFunc(Operation, QStringLiteral("DeleteTransaction"), {old});
        return ACharge->IncidentID;
    } catch (const std::exception &E) {
        // The request layer has shown the server's refusal already (EAbort).
        const QString reason =
            dynamic_cast<const EAbort *>(&E) ? QString() : QString::fromUtf8(E.what()) + QStringLiteral("\n\n");
        // The old service could not go: the new one is taken back so that the
        // account does not hold the service twice.
        const bool undone = takeBack();
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(
                mtWarning, QStringLiteral("Edit Treatment"), QStringLiteral("The service was not changed."),
                reason + (undone ? QStringLiteral("The service stays as it was posted.")
                                 : QStringLiteral("The changed service could not be taken back either: both are "
                                                  "posted now; please delete one of them.")));
        return undone ? -1 : ACharge->IncidentID;
    }
}

int TKalmoraEditTreatmentDialogForm::Save()
{
    using namespace KalmoraEditTreatmentDialogLocal;
    TKalmoraCharge *c = Charge(0);
    if (!c)
        return -1;
    // Asks the server which rows the change would invalidate and has the user confirm them.
    // Invoices are requested each time, payments as the caller says; no result set counts as
    // nothing to confirm.
    const auto validate = [this](int ATransaction, const char *AShowPayments) {
        std::unique_ptr<TDataSet> rows(OpenQuery(Operation, QStringLiteral("VALIDATE_TRANSACTION"),
                                                 {QStringLiteral("TransactionID"), QStringLiteral("ShowPayments"),
                                                  QStringLiteral("ShowInvoices")},
                                                 {ATransaction, QLatin1String(AShowPayments), QStringLiteral("Y")}));
        return !rows || ConfirmInvalidation(rows.get());
    };
    try {
        // A charge without a posted ID is posted without a question, since there is no old posting
        // to invalidate. For a posted one the user confirms before Replace runs, so a refusal
        // leaves everything as it was.
        if (c->TransactionID < 1 || IsChargeChanged(c)) {
            if (c->TransactionID > 0 && !validate(c->TransactionID, "Y"))
                return -1;
            return Replace(c);
        }
        // Kept in a variable because it decides two things: whether the user is asked, here about
        // invoices without payments, and the last flag sent with the update.
        const bool detail = IsDetailChanged(c);
        if (detail && !validate(c->TransactionID, "N"))
            return -1;
        CallFunc(Operation, QStringLiteral("UpdateTransaction"),
                 {c->TransactionID, c->Description, c->BillingProviderID, c->LocationCodeID, c->TreatmentLocationID,
                  BoolToYN(c->AtHome), BoolToYN(c->ProgressNoteRequired), c->Modifier1, c->Modifier2, c->Modifier3,
                  c->Modifier4, BoolToYN(detail)});
        if (FStatisticsChanged) {
            // Sends the complete set of ticked rows, not just the differences. Ticked rows with
            // the tags 4 and 9 give "4,9".
            QStringList ticked;
            for (int r = 0; r < grdStatistics->RowCount(); ++r)
                if (grdStatistics->GetCells(colCheck, r) == QLatin1String("Y"))
                    ticked << QString::number(grdStatistics->GetRows(r)->Tag);
            CallFunc(Operation, QStringLiteral("UpdateTransactionStatistic"),
                     {c->TransactionID, ticked.join(QLatin1Char(','))});
        }
        return c->IncidentID;
    } catch (const std::exception &E) {
        // An EAbort is not shown again, other errors are. Both end in -1, the same result as a
        // refusal.
        if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
            KalmoraCustomResources->RaiseException(E);
        return -1;
    }
}
