// OK of the quick service entry: the checks in order, saving the rows and
// their codes, then posting every chargeable row into one batch.
#include "Accounts/KalmoraNewQuickServiceDialogModule.h"

#include "Accounts/KalmoraNewPQRSFuncTreatmentDialog.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "KalmoraNewTransaction.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "Shell/KalmoraChargePosting.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "KalmoraClasses.Charges.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>

#include <cmath>

namespace KalmoraNewQuickServiceDialogModulePostingLocal {

// Turns the services of a quick entry into charges when the user presses OK. btnOKClick runs the
// checks, then Post saves the rows, opens them again as charge rows and hands each to PostRow,
// which finds rules and a price, runs the coding edits and creates the charge or opens the split
// dialog. The TPosted result steers the loop: Posted and Skipped go on, Stop and Abort take back
// the charges made so far. During the loop FPostingBatch points at the batch, so that CreateCharge
// can record each new transaction. The commit follows the last row, then come the overpayment
// offer and the measure entry.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int OtherProvidersRight = KalmoraActionRights::PostForOtherProviders;
constexpr int OverpaymentRight = KalmoraActionRights::ApplyOverpayments;

TField *Field(TDataSet *ARow, const char *AName)
{
    return ARow->FieldByName(QString::fromLatin1(AName));
}

// Without KalmoraCustomResources the message is dropped, so callers must return their refusal
// themselves and not count on the user having seen a text.
void Show(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

// Lists the keys of the map, which are the code ids; the values, the kinds of code, are left out.
// QMap iterates in key order, so codes 12 and 5 give "5,12" whatever order they were chosen in. A
// null map gives an empty string.
QString Joined(const QMap<int, int> *ACodes)
{
    QStringList ids;
    if (ACodes)
        for (auto it = ACodes->cbegin(); it != ACodes->cend(); ++it)
            ids << QString::number(it.key());
    return ids.join(QLatin1Char(','));
}

// A modifier proposed by the coding edit goes into the first free slot,
// unless an earlier slot holds it; with the first three taken, into the fourth.
void PlaceModifier(std::array<QString, 4> &AModifiers, const QString &AModifier)
{
    // Slots are read from the left and the first empty one ends the search: with "59" in the first
    // slot and the rest empty, "GP" lands in the second, while a second "59" changes nothing.
    for (int i = 0; i < 4; ++i) {
        if (AModifiers[i] == AModifier)
            return;
        if (AModifiers[i].isEmpty()) {
            AModifiers[i] = AModifier;
            return;
        }
    }
    // Reached when all four slots hold other modifiers; the last one gives way, so A, B, C, D with
    // a proposed E becomes A, B, C, E.
    AModifiers[3] = AModifier;
}

// Opens the full treatment dialog for one row, already filled in, and returns its answer. The
// codes are copied into a local TStringList whose address is passed on, so the list must outlive
// the Adjust call. Modifiers are read with value(), which yields an empty string for a position
// the list does not have.
bool RunAdjust(const TKalmoraQuickServiceAdjustment &A)
{
    TKalmoraNewTreatmentDialogForm dialog;
    TStringList codes;
    for (const QString &c : A.Statistics)
        codes.Add(c);
    return dialog.Adjust(A.BatchID, A.ServiceDate, A.IncidentID, A.LocationID, A.ClientID, A.FeeID, -1, A.FeePackageID,
                         A.GroupIndex, A.ProviderID, A.BillingProviderID, A.LocationCodeID, A.TreatmentLocationID,
                         A.ClientName, A.FeeDescription, A.AtHome, A.Duration, A.Visits, A.Quantity, A.Units,
                         A.Modifiers.value(0), A.Modifiers.value(1), A.Modifiers.value(2), A.Modifiers.value(3),
                         A.ProgressNoteRequired, true, &codes);
}

// The answer is true when the codes were confirmed or there was nothing to report. MeasureEntry
// relies on this to decide whether the batch may stay.
bool RunMeasureEntry(int ABatchID, int AClientID, int AIncidentID, int AProviderID, const QDate &ADate, int AForce)
{
    TKalmoraNewPQRSFuncTreatmentDialogForm dialog;
    return dialog.Execute(ABatchID, AClientID, AIncidentID, AProviderID, ADate, AForce);
}

} // namespace KalmoraNewQuickServiceDialogModulePostingLocal

// Stops at the first problem and reports it. A missing treating provider comes first because the
// permission and matching tests below compare against that ID.
bool TKalmoraNewQuickServiceDialogModuleForm::CheckProviders()
{
    if (!cbxTreatingProviders->ValueExists() || cbxTreatingProviders->AsInteger() <= 0) {
        FHint.Show(cbxTreatingProviders, QStringLiteral("Treating provider is missing."));
        return false;
    }
    const int treating = cbxTreatingProviders->AsInteger();
    TKalmoraUser *user = LoginUser();
    // Without the right to post for others, the treating provider must be the one linked to the
    // logged-in user; when no user is available the entry is refused.
    if (!Granted(KalmoraNewQuickServiceDialogModulePostingLocal::OtherProvidersRight, KALMORA_PERMISSION_ACCESS)
        && (!user || user->ProviderID() != treating)) {
        FHint.Show(cbxTreatingProviders, QStringLiteral("You are not allowed to create/modify services for other providers"));
        return false;
    }
    TKalmoraGlobalSettings *settings = GlobalSettings();
    // 0 stands for no billing provider. The matching test only looks at note providers above 0, so
    // an empty box cannot match by accident.
    const int billing = cbxBillingProviders->ValueExists() ? cbxBillingProviders->AsInteger() : 0;
    if (settings && settings->MatchingProvider()) {
        const struct
        {
            const char *Context, *Text;
        } notes[] = {{"TreatingProviderID", "Service Treating/Billing Providers do not match note/document provider."},
                     {"CoProviderID", "Service Treating/Billing Providers do not match note/document co-provider."}};
        for (const auto &n : notes) {
            const int provider = Context(n.Context);
            // Each note provider has to appear as either the treating or the billing provider.
            // With provider 7 and co-provider 9, treating 7 and billing 9 passes; treating 7 and
            // billing 12 passes the first test but fails the second, as neither is 9. A context of
            // 0 or less is not tested.
            if (provider > 0 && billing != provider && treating != provider) {
                KalmoraNewQuickServiceDialogModulePostingLocal::Show(mtError, QStringLiteral("Matching provider"),
                                                                     QString::fromLatin1(n.Text), QString());
                return false;
            }
        }
    }
    return true;
}

// Compares the summed row durations with the length of the visit, but only when the setting asks
// for it and the visit has a length above 0.
bool TKalmoraNewQuickServiceDialogModuleForm::CheckDurations()
{
    TDataSet *services = Services();
    TKalmoraGlobalSettings *settings = GlobalSettings();
    const int visit = Context("TreatmentDuration");
    if (services && settings && settings->TimeCrossChecking() && visit > 0) {
        double total = 0;
        for (services->First(); !services->Eof(); services->Next())
            total += services->FieldByName(QStringLiteral("DURATION"))->AsFloat();
        // The sum is rounded once, after adding, so fractions in single rows do not pile up
        // rounding errors: 22.5 and 22.25 make 44.75, which matches a visit of 45.
        if (int(std::lround(total)) != visit) {
            KalmoraNewQuickServiceDialogModulePostingLocal::Show(
                mtError, QStringLiteral("Time cross checking"),
                QStringLiteral("The duration total from all services does not equal the total duration of the visit."),
                QString());
            return false;
        }
    }
    return true;
}

// Each row's fee must carry every kind of code the incident's payers ask for.
bool TKalmoraNewQuickServiceDialogModuleForm::CheckRequiredCodes(int AIncidentID)
{
    std::unique_ptr<TDataSet> need(OpenQuery(QLatin1String(KalmoraServiceNames::Documentation),
                                             QStringLiteral("INCIDENT_STATISTICS_REQUIREMENT"),
                                             {QStringLiteral("IncidentID")}, {AIncidentID}));
    // Kinds of code are bits: 1 diagnosis, 2 body part, 4 injury. The flags of all returned
    // records are merged, so one asking for a diagnosis and another for an injury give 5. If the
    // query yields no dataset, nothing is required.
    int required = 0;
    for (; need && !need->Eof(); need->Next())
        for (const auto &[field, kind] : {std::pair{"DIAGNOSIS_REQUIRED", 1}, {"BODYPART_REQUIRED", 2}, {"INJURY_REQUIRED", 4}})
            if (need->FieldByName(QString::fromLatin1(field))->AsString() == QLatin1String("Y"))
                required |= kind;
    TDataSet *services = Services();
    if (!required || !services)
        return true;
    const struct
    {
        int Kind, Column;
        const char *Text;
    } kinds[] = {{1, 1, "Diagnosis code is required."}, {2, 4, "Body part code is required."}, {4, 5, "Injury code is required."}};
    for (services->First(); !services->Eof(); services->Next()) {
        // The values of the map are the kind bits, so joining them shows which kinds this fee has.
        // A fee with no entry in FStatistics keeps present at 0 and fails on the first required
        // kind.
        const std::shared_ptr<TCodes> codes = FStatistics.value(services->FieldByName(QStringLiteral("FEE_ID"))->AsInteger());
        int present = 0;
        if (codes)
            for (const int k : *codes)
                present |= k;
        // With required 5 and present 3 (diagnosis and body part), the diagnosis passes, body part
        // is not asked for, and bit 4 is missing, so the injury message appears at column 5.
        for (const auto &k : kinds)
            if ((required & k.Kind) && !(present & k.Kind)) {
                // The early return leaves the dataset on the failing row. The code checks are
                // refreshed for that row before the column is set and the hint shown, so the user
                // sees the grid of the service that lacks the code.
                grdServices->SetCurrentColumn(colFeeCode->Index());
                RefreshStatisticChecks();
                grdStatistics->SetCurrentColumn(k.Column);
                FHint.Show(grdStatistics, QString::fromLatin1(k.Text));
                return false;
            }
    }
    return true;
}

// Takes one of three ways out: no rows and no forced measure entry just saves and closes; rows go
// through the remaining checks to Post; no rows but a forced entry opens the measure dialog alone.
void TKalmoraNewQuickServiceDialogModuleForm::btnOKClick()
{
    // These two checks come before anything is saved, so a refusal leaves the dialog open with
    // nothing sent.
    if (!CheckProviders() || !CheckDurations())
        return;
    TDataSet *services = Services();
    // A row still being edited is written to the dataset first, so that the emptiness test and the
    // loops below count it with its latest values.
    if (services && (services->State() == dsEdit || services->State() == dsInsert))
        services->Post();
    const bool empty = !services || services->IsEmpty();
    const int force = cbxForcePQRSFuncEntry->currentData().toInt();
    if (empty && force == 0) {
        // A refused save keeps the dialog open with what was entered.
        if (SendChanges())
            Close(mrOk);
        return;
    }
    const int incident = Context("IncidentID");
    const QDateTime when = Module() ? Module()->GetContexts(QStringLiteral("ServiceDate")).toDateTime() : QDateTime();
    // A missing service date, or one in 1899 or earlier, counts as not set and today's date is
    // used instead.
    const QDate date = when.isValid() && when.date().year() > 1899 ? when.date() : QDate::currentDate();
    if (!empty) {
        if (!CheckRequiredCodes(incident))
            return;
        // Only a null duration is refused here; a timed fee with an entered 0 passes.
        for (services->First(); !services->Eof(); services->Next())
            if (services->FieldByName(QStringLiteral("TIMED_FEECODE"))->AsString() == QLatin1String("Y")
                && services->FieldByName(QStringLiteral("DURATION"))->IsNull()) {
                // The row stays current; its duration cell is where the entry is missing.
                if (TKCustomColumn *duration = grdServices->GetColumnByName(QStringLiteral("colDuration")))
                    FHint.ShowAtCell(grdServices, duration->Index(), QStringLiteral("Fee duration is required"));
                else
                    FHint.Show(grdServices, QStringLiteral("Fee duration is required"));
                return;
            }
        Post(incident, date);
        return;
    }
    // There are no charges here, so batch 0 is passed. The dialog closes with mrOk whatever the
    // measure entry returned.
    MeasureEntry(0, incident, date);
    Close(mrOk);
}

// Saves the rows and the codes per fee, then posts the rows still to charge.
void TKalmoraNewQuickServiceDialogModuleForm::Post(int AIncidentID, const QDate &AServiceDate)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    // Nothing is charged from rows the server has not taken.
    if (!SendChanges())
        return;
    // Declared outside the block because MeasureEntry needs the ID afterwards. The block itself
    // ends the wait cursor and the lifetime of the charge batch before the measure dialog opens.
    int batch = 0;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on every way out of the block: the early returns, a rethrown error
        // and the normal end. Override cursors are stacked, so each set needs its restore.
        TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
        const int note = Context("ContextID");
        // Codes are stored before the charge rows are opened. Entries with a key of 0 or less
        // belong to no fee and are not sent; a fee whose codes were all removed is sent with an
        // empty list.
        for (auto it = FStatistics.cbegin(); it != FStatistics.cend(); ++it)
            if (it.key() > 0)
                UpdateStatistics(note, QString::number(it.key()), Joined(it.value().get()));
        std::unique_ptr<TDataSet> rows(OpenCharges(note));
        if (!rows)
            return;
        // If the first charge row already carries a batch ID, that batch is used again; 0 is
        // passed when there are no rows to charge.
        TKalmoraChargeBatch charges(*this, rows->IsEmpty() ? 0 : Field(rows.get(), "BATCH_ID")->AsInteger());
        batch = charges.ID();
        // The pointer refers to a local object. noBatch is declared after charges and so is
        // destroyed first, which clears the pointer while the batch still exists.
        FPostingBatch = &charges;
        TFinally noBatch{[this] { FPostingBatch = nullptr; }};
        // Gathers the IDs of the fees created across all rows; OfferOverpayment needs them
        // together, once the batch is committed.
        QStringList fees;
        try {
            for (rows->First(); !rows->Eof(); rows->Next()) {
                const TPosted posted = PostRow(rows.get(), batch, AServiceDate, fees);
                if (posted == TPosted::Abort || posted == TPosted::Stop) {
                    // Charges of a batch that is never committed must not stay
                    // behind; those of an earlier entry in it are not ours.
                    charges.TakeBack();
                    // Abort, which comes from an unfinished split entry, also closes the dialog.
                    // Stop leaves it open so that the user can change the entry and press OK
                    // again.
                    if (posted == TPosted::Abort)
                        Close(mrAbort);
                    return;
                }
            }
        } catch (...) {
            // A server error on a later service is a stop too: the services
            // already made would otherwise show charged while the ledger
            // never counts them. The error itself goes on to the user.
            try {
                // An error while taking back is swallowed on purpose; otherwise it would replace
                // the first error, which the throw below passes on.
                charges.TakeBack();
            } catch (...) {
            }
            throw;
        }
        // Has to wait until every row is through, because a stop at a later row still takes back
        // the charges of the earlier ones.
        Commit(charges);
        OfferOverpayment(AIncidentID, fees);
    }
    MeasureEntry(batch, AIncidentID, AServiceDate);
    Close(mrOk);
}

// The forced measure choice is sent along only when settings exist and entry protection is not
// "N"; otherwise the batch is committed with 0.
void TKalmoraNewQuickServiceDialogModuleForm::Commit(TKalmoraChargeBatch &ABatch)
{
    TKalmoraGlobalSettings *settings = GlobalSettings();
    const int force = settings && settings->PQRSFLREntryProtection() != QLatin1String("N")
                          ? cbxForcePQRSFuncEntry->currentData().toInt()
                          : 0;
    ABatch.Commit(QStringLiteral("Y"), force);
}

// Prices one row and charges it. The order matters: the rules supply the party for the rate, Apply
// then works with that rate, and the coding edits need the resulting amount to know which payers
// are concerned. Skipped leaves out this row alone, while Stop and Abort end the whole run.
TKalmoraNewQuickServiceDialogModuleForm::TPosted
TKalmoraNewQuickServiceDialogModuleForm::PostRow(TDataSet *ARow, int ABatchID, const QDate &AServiceDate,
                                                 QStringList &AFees)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    TKalmoraNewTransaction t;
    t.IncidentID = Context("IncidentID");
    t.ServiceDate = AServiceDate;
    t.BatchID = ABatchID;
    t.FeePackageID = Field(ARow, "FEEPACKAGE_ID")->AsInteger();
    t.GroupIndex = Field(ARow, "GROUP_INDEX")->AsInteger();
    t.FeeID = Field(ARow, "FEE_ID")->AsInteger();
    const bool package = t.FeePackageID > 0;
    // A rate on the row is handed to the rate lookup for single fees only. For a package, or when
    // the field is null, an empty variant goes in instead.
    const QVariant rate = !Field(ARow, "RATE")->IsNull() && !package ? CurrencyToVariant(Field(ARow, "RATE")->AsCurrency())
                                                                     : QVariant();
    // Package rows look up their codes under PACKAGE_ID, single fees under the fee ID.
    const std::shared_ptr<TCodes> chosen = FStatistics.value(package ? Field(ARow, "PACKAGE_ID")->AsInteger() : t.FeeID);
    const QStringList codes = Joined(chosen.get()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    t.Duration = Field(ARow, "DURATION")->AsInteger();
    t.Visits = Field(ARow, "VISITS")->AsInteger();
    t.Quantity = Field(ARow, "QUANTITY")->AsInteger();
    // Fetched before the price, because the party of the rule in effect on the service date is an
    // input of GetIncidentRate. The transaction ID is -1, as the charge does not exist yet.
    std::unique_ptr<TDataSet> ruleRows(OpenQuery(
        Operation, QStringLiteral("BILLING_RULES"),
        {QStringLiteral("TransactionID"), QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"),
         QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Duration"), QStringLiteral("Visits"),
         QStringLiteral("Quantity"), QStringLiteral("Units")},
        {-1, t.IncidentID, t.ServiceDate, t.FeePackageID, t.FeeID, t.Duration, t.Visits, t.Quantity,
         CurrencyToVariant(Field(ARow, "UNITS")->AsCurrency())}));
    std::unique_ptr<TKalmoraBillingRules> rules =
        CreateBillingRules(KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0, ruleRows.get());
    TKalmoraBillingRuleEntry *active = rules ? rules->ActiveRule(t.ServiceDate) : nullptr;
    bool special = false;
    try {
        t.Amount = GetIncidentRate(t.IncidentID, t.FeePackageID, t.FeeID, t.Duration, t.Visits, t.Quantity,
                                   Field(ARow, "UNITS")->AsCurrency(), active ? active->PartyID : -1, rate, t.Amount4,
                                   t.Units, t.HourlyRate, special, t.ExtensionTypeID);
    } catch (const std::exception &E) {
        QString message, kind;
        ParseServerError(ExceptionMessage(E), message, kind);
        if (kind == QLatin1String(KalmoraErrorKind::FeeIsNotAvailable)) {
            Show(mtWarning, QStringLiteral("New Treatment"), QStringLiteral("Invalid fee code."),
                 QStringLiteral("Fee Code: ") + FeeNotAvailableText(message));
            // An unavailable fee inside a package drops only that row. For a fee entered on its
            // own the run stops and the charges already made are taken back.
            return package ? TPosted::Skipped : TPosted::Stop;
        }
        // Any other refusal prices the charge at nothing.
        t.Amount = t.Amount4 = t.HourlyRate = Currency();
        t.Units = Field(ARow, "UNITS")->AsCurrency();
        t.ExtensionTypeID = -1;
    }
    TStringList warnings;
    // Without rules, or when Apply returns false, no charge is made for this row and the loop
    // moves on to the next.
    if (!rules || !rules->Apply(t.ServiceDate, t.Amount, t.Amount4, t.Visits, t.Units, &warnings))
        return TPosted::Skipped;
    // The row's own modifiers are loaded before the coding edits, so that a proposed one is placed
    // after them and not entered twice.
    t.Modifiers = {Field(ARow, "MODIFIER_CODE1")->AsString(), Field(ARow, "MODIFIER_CODE2")->AsString(),
                   Field(ARow, "MODIFIER_CODE3")->AsString(), Field(ARow, "MODIFIER_CODE4")->AsString()};
    if (const TPosted checked = CheckCodingEdits(*rules, t); checked != TPosted::Posted)
        return checked;
    // A row that needs split info is finished in the treatment dialog, not by CreateCharge, unless
    // its amount is zero, in which case it is charged the normal way. Leaving that dialog without
    // success aborts the whole run, including rows charged before it.
    if (Field(ARow, "SPLITINFO_REQUIRED")->AsString() == QLatin1String("Y") && t.Amount != Currency())
        return AdjustRow(ARow, t, codes) ? TPosted::Posted : TPosted::Abort;
    t.Description = Field(ARow, "FEE_DESCRIPTION")->AsString();
    t.ProviderID = cbxTreatingProviders->AsInteger();
    t.LocationID = Field(ARow, "SERVICELOCATION_ID")->AsInteger();
    t.AllowCompensation = true;
    t.ProgressNoteRequired = Field(ARow, "PROGRESSNOTE_REQUIRED")->AsString() == QLatin1String("Y");
    // Rate and original amount both start from the amount as it stands after the rules; the fourth
    // rate gets the same treatment below.
    t.Rate = t.OriginalAmount = t.Amount;
    t.Rate4 = t.OriginalAmount4 = t.Amount4;
    t.ActualDuration = 0;
    t.TreatmentLocationID = Field(ARow, "TREATMENTLOCATION_ID")->AsInteger();
    t.AtHome = Field(ARow, "AT_HOME")->AsString() == QLatin1String("Y");
    t.BillingProviderID = cbxBillingProviders->ValueExists() ? cbxBillingProviders->AsInteger() : -1;
    // Null service links become -1, because AsInteger alone would turn them into 0 and lose the
    // difference between no link and a value.
    t.ProgressNoteServiceID = Field(ARow, "PROGRESSNOTESERVICE_ID")->IsNull() ? -1 : Field(ARow, "PROGRESSNOTESERVICE_ID")->AsInteger();
    t.DocumentServiceID = Field(ARow, "DOCUMENTSERVICE_ID")->IsNull() ? -1 : Field(ARow, "DOCUMENTSERVICE_ID")->AsInteger();
    CreateCharge(t, codes, *rules, AFees);
    return TPosted::Posted;
}

// The coding edit of each paying party that asks for it: a modifier it
// proposes is added; a combination it refuses is posted only when the user
// says so; a check that cannot be made stops posting.
TKalmoraNewQuickServiceDialogModuleForm::TPosted
TKalmoraNewQuickServiceDialogModuleForm::CheckCodingEdits(const TKalmoraBillingRules &ARules, TKalmoraNewTransaction &ACharge)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    // The charge is passed by reference, so a modifier placed for one payer is already there when
    // the next is checked. Payers that are not charged for this amount, or have the check switched
    // off, are passed over.
    for (int i = 0; i < ARules.RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *e = ARules.GetRules(i);
        if (!e->IsChargeable(ACharge.Amount) || !e->EnableCCIChecking)
            continue;
        std::unique_ptr<TDataSet> q(OpenQuery(
            Operation, QStringLiteral("CCI_CHECKING"),
            {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"), QStringLiteral("ServiceDate"),
             QStringLiteral("FeeID"), QStringLiteral("PayorID"), QStringLiteral("CountryID"), QStringLiteral("CheckOption")},
            {ACharge.IncidentID, -1, ACharge.ServiceDate, ACharge.FeeID, e->PartyID,
             KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0, -1}));
        // No dataset means the check could not be made, which stops the run; an empty dataset
        // means there is nothing to object to, and the next payer is checked.
        if (!q)
            return TPosted::Stop;
        if (q->IsEmpty())
            continue;
        const QString option = q->FieldByName(QStringLiteral("CCI_OPTION"))->AsString();
        const QString modifier = q->FieldByName(QStringLiteral("CCI_MODIFIER"))->AsString();
        // Option "1" counts only together with a modifier. Option "0" asks the user, and a no
        // skips this row at once without checking further payers. Other answers let the charge
        // through.
        if (option == QLatin1String("1") && !modifier.isEmpty())
            PlaceModifier(ACharge.Modifiers, modifier);
        else if (option == QLatin1String("0") && KalmoraCustomResources
                 && !KalmoraCustomResources->ShowConfirmation(
                     QStringLiteral("The current fee (%1) and the fee (%2, which was already charged on the same date) "
                                    "combination is not permitted by %3, Do you want to continue process the charge?")
                         .arg(q->FieldByName(QStringLiteral("FEE_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("CCI_FEECODE"))->AsString(), e->PartyName)))
            return TPosted::Skipped;
    }
    return TPosted::Posted;
}

// Tells the user why the charge was not made directly, then passes the priced row to the treatment
// dialog. Duration, units, modifiers and batch come from the charge and so include what the rate
// lookup, the rules and the coding edits did; location and description come from the row.
bool TKalmoraNewQuickServiceDialogModuleForm::AdjustRow(TDataSet *ARow, const TKalmoraNewTransaction &ACharge,
                                                       const QStringList &ACodes)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    Show(mtWarning, QStringLiteral("New charge to %1").arg(FClientName), QStringLiteral("Failed to create service charge."),
         QStringLiteral("Fee Split Info is required."));
    TKalmoraQuickServiceAdjustment a;
    a.BatchID = ACharge.BatchID;
    a.ServiceDate = ACharge.ServiceDate;
    a.IncidentID = ACharge.IncidentID;
    a.LocationID = Field(ARow, "LOCATION_ID")->AsInteger();
    a.ClientID = Context("ClientID");
    a.FeeID = ACharge.FeeID;
    a.FeePackageID = ACharge.FeePackageID;
    a.GroupIndex = ACharge.GroupIndex;
    a.ProviderID = cbxTreatingProviders->AsInteger();
    a.BillingProviderID = cbxBillingProviders->ValueExists() ? cbxBillingProviders->AsInteger() : -1;
    a.LocationCodeID = Field(ARow, "SERVICELOCATION_ID")->AsInteger();
    a.TreatmentLocationID = Field(ARow, "TREATMENTLOCATION_ID")->AsInteger();
    a.ClientName = FClientName;
    a.FeeDescription = Field(ARow, "FEE_DESCRIPTION")->AsString();
    a.AtHome = Field(ARow, "AT_HOME")->AsString();
    a.Duration = ACharge.Duration;
    a.Visits = ACharge.Visits;
    a.Quantity = ACharge.Quantity;
    a.Units = ACharge.Units;
    a.Modifiers = {ACharge.Modifiers.begin(), ACharge.Modifiers.end()};
    // Here the progress note is required only when the EMR setting is on as well; the direct
    // charge in PostRow goes by the row's flag alone.
    a.ProgressNoteRequired = GlobalSettings() && GlobalSettings()->EMR()
                             && Field(ARow, "PROGRESSNOTE_REQUIRED")->AsString() == QLatin1String("Y");
    a.Statistics = ACodes;
    return Seams::Call(KalmoraQuickServiceSeams::Adjust, &RunAdjust, a);
}

void TKalmoraNewQuickServiceDialogModuleForm::CreateCharge(const TKalmoraNewTransaction &ACharge, const QStringList &ACodes,
                                                          const TKalmoraBillingRules &ARules, QStringList &AFees)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    Q_UNUSED(ACodes);
    // The server returns the new transaction ID. With 0 or less the refusal is shown and no payer
    // fees are created, since they need that ID.
    const int transaction = VarToInt(CallFunc(Operation, QStringLiteral("CreateTransaction"), ACharge.Arguments()));
    if (transaction <= 0) {
        KalmoraShowBillingProviderRefusal(QStringLiteral("New charge to %1").arg(FClientName), ACharge.Description);
        return;
    }
    // Recorded before the fees are created, so that if one of those calls fails, TakeBack already
    // knows of this transaction.
    if (FPostingBatch)
        FPostingBatch->Posted(transaction);
    // Creates one fee for each rule that is chargeable for this amount, so a charge shared by two
    // payers gets two fees.
    for (int i = 0; i < ARules.RuleCount(); ++i) {
        const TKalmoraBillingRuleEntry *e = ARules.GetRules(i);
        if (!e->IsChargeable(ACharge.Amount))
            continue;
        const int fee = VarToInt(CallFunc(Operation, QStringLiteral("CreateTransactionFee"),
                                          TransactionFeeArguments(transaction, *e, QStringLiteral("N"))));
        // A result of 0 or less is not collected, and an ID already in the list is not added
        // again.
        if (fee > 0 && !AFees.contains(QString::number(fee)))
            AFees << QString::number(fee);
    }
}

// Runs only when this entry created fees, the setting is not "N" and the user holds the
// overpayment right. Missing settings count as "N".
void TKalmoraNewQuickServiceDialogModuleForm::OfferOverpayment(int AIncidentID, const QStringList &AFees)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    const QString setting = GlobalSettings() ? GlobalSettings()->ApplyOverpaymentAfterEntry() : QStringLiteral("N");
    if (AFees.isEmpty() || setting == QLatin1String("N") || !Granted(OverpaymentRight, KALMORA_PERMISSION_ACCESS))
        return;
    QStringList sorted = AFees;
    // The IDs are sorted as text, so 9 and 10 become "10,9". The same string goes to both server
    // calls, so the amount offered and the amount applied concern the same fees.
    sorted.sort();
    const QString fees = sorted.join(QLatin1Char(','));
    const Currency amount =
        VarToCurrency(CallFunc(Operation, QStringLiteral("GetIncidentClientOverpayment"), {AIncidentID, fees}));
    if (amount <= Currency() || !KalmoraCustomResources)
        return;
    // The setting also goes to the server below, so the wording here must agree with it: "Z" is
    // announced as newest, other values as oldest.
    const QString which = setting == QLatin1String("Z") ? QStringLiteral("newest") : QStringLiteral("oldest");
    if (KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("This patient has %1 in overpayments. Would you like %2 automatically applied to the service(s)?")
                .arg(LocaleFormat::FormatMoney(amount, 2), which)))
        CallFunc(Operation, QStringLiteral("ApplyEntryOverpayment"), {AIncidentID, fees, setting});
}

void TKalmoraNewQuickServiceDialogModuleForm::MeasureEntry(int ABatchID, int AIncidentID, const QDate &AServiceDate)
{
    using namespace KalmoraNewQuickServiceDialogModulePostingLocal;
    TKalmoraGlobalSettings *settings = GlobalSettings();
    const QString protection = settings ? settings->PQRSFLREntryProtection() : QStringLiteral("N");
    const int force = cbxForcePQRSFuncEntry->currentData().toInt();
    // Opens the dialog when the user forced an entry, or when automation is on and there is a real
    // batch. Missing settings give protection "N", which returns before settings is dereferenced.
    if (protection == QLatin1String("N") || !(force != 0 || (settings->EnablePQRSFuncAutomation() && ABatchID > 0)))
        return;
    const int provider = cbxBillingProviders->ValueExists() ? cbxBillingProviders->AsInteger() : 0;
    const bool entered = Seams::Call(KalmoraQuickServiceSeams::MeasureEntry, &RunMeasureEntry, ABatchID,
                                     Context("ClientID"), AIncidentID, provider, AServiceDate, force);
    // With protection "E" an unconfirmed measure entry undoes the charges. Post has already
    // committed the batch and let go of its batch object by now, so this takes a server call with
    // the batch ID.
    if (!entered && protection == QLatin1String("E"))
        CallFunc(Operation, QStringLiteral("RollbackTransactions"), {ABatchID});
}
