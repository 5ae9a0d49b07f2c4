/*
 * Lets the user type how one charge is shared between its paying parties, and hands the shares
 * back when they add up to the amount of the charge. Execute fills a working copy, overlays the
 * caller's shares by party and shows the form modally. An edit in column 1 goes through
 * AcceptPartyAmount into the copy, and Recalculate then refreshes the rows and the footer.
 * btnOKClick closes the form once the shares match, after which Execute writes them into the
 * caller's entries. The copy lives only as long as Execute runs, and the grid handlers and OK work
 * on it.
 */
#include "Accounts/KalmoraNewTreatmentSplittingDialog.h"
#include "Accounts/KalmoraCheckedButtonRow.h"
#include "LocaleFormat.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "Accounts/KalmoraBillingPartyGrid.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraNewTreatmentSplittingDialogLocal {
// The shares of a party's entry that travel between the charge and its copy.
void CopyShares(const TKalmoraBillingRuleEntry &AFrom, TKalmoraBillingRuleEntry &ATo)
{
    // Execute uses this list in both directions, so a share field missing here would be lost on
    // OK. PartyID, ClientID and ChargeToClientOnly are not carried over: the target keeps its own.
    ATo.Charge = AFrom.Charge;
    ATo.Charge4 = AFrom.Charge4;
    ATo.Visits = AFrom.Visits;
    ATo.Units = AFrom.Units;
    ATo.ClientDeductible = AFrom.ClientDeductible;
    ATo.ClientCoPay = AFrom.ClientCoPay;
    ATo.TaxExempt = AFrom.TaxExempt;
    ATo.PredictiveAmount = AFrom.PredictiveAmount;
    ATo.PredictiveAmount4 = AFrom.PredictiveAmount4;
}

// Entries of the two charges are matched by party and not by index, so their order may differ.
// Null when the party has no entry, which the callers have to check.
TKalmoraBillingRuleEntry *EntryOf(const TKalmoraCharge &ACharge, int APartyID)
{
    for (int i = 0; i < ACharge.RuleCount(); ++i)
        if (ACharge.GetBillingRuleEntry(i)->PartyID == APartyID)
            return ACharge.GetBillingRuleEntry(i);
    return nullptr;
}
} // namespace KalmoraNewTreatmentSplittingDialogLocal

TKalmoraNewTreatmentSplittingDialogForm::TKalmoraNewTreatmentSplittingDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewTreatmentSplittingDialogForm"));
    setWindowTitle(QStringLiteral("Splitting"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    lblTitle = AddDialogTitleStrip(this, root, QString());
    grdBillingParties = new TKGrid(this);
    grdBillingParties->setObjectName(QStringLiteral("grdBillingParties"));
    grdBillingParties->SetOptions({kgoHeader, kgoGrid, kgoSelectRow, kgoFooter});
    grdBillingParties->TrueString = QStringLiteral("Y");
    grdBillingParties->FalseString = QStringLiteral("N");
    root->addWidget(grdBillingParties, 1);
    const TKalmoraDialogButtons buttons = AddCheckedButtonRow(*this, root, new QHBoxLayout, [this] { btnOKClick(); });
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Column 1 holds the shares; the other columns refuse the editor.
    grdBillingParties->OnBeforeEdit = [](QObject *, int ACol, int, bool &Accept) { Accept = ACol == 1; };
    grdBillingParties->OnEditAccept = [this](QObject *, int ACol, int ARow, QString &Value, bool &Accept) {
        if (ACol == 1)
            Accept = AcceptPartyAmount(ARow, Value);
    };
    // A refused or unchanged text left the working copy as it was, so the rows need no new
    // calculation.
    grdBillingParties->OnEditExit = [this](QObject *, int ACol, int, const QString &OldValue, const QString &NewValue,
                                           bool Accept) {
        if (ACol == 1 && Accept && OldValue != NewValue)
            Recalculate();
    };
    resize(560, 260);
}

TKalmoraNewTreatmentSplittingDialogForm::~TKalmoraNewTreatmentSplittingDialogForm() = default;

void TKalmoraNewTreatmentSplittingDialogForm::Recalculate()
{
    // The rows come first because the footer adds up the texts shown in column 1. btnOKClick does
    // not rely on that footer: it sums the entries of the working copy.
    CalculateBillingPartyRows(*this, grdBillingParties, FTotalColumn, {FCharge.get()});
    Currency sum;
    for (int r = 0; r < grdBillingParties->RowCount(); ++r)
        sum += ParseTypedAmount(grdBillingParties->GetCells(1, r));
    grdBillingParties->Columns()->GetItem(1)->Footer()->SetCaption(LocaleFormat::FormatMoney(sum, 2));
    grdBillingParties->update();
}

bool TKalmoraNewTreatmentSplittingDialogForm::Execute(const QString &ACaption, TKalmoraCharge *ACharge)
{
    using namespace KalmoraNewTreatmentSplittingDialogLocal;
    if (!ACharge)
        return false;
    lblTitle->setText(ACaption + QStringLiteral(", ") + QStringLiteral("Total") + QLatin1Char(' ')
                      + LocaleFormat::FormatMoney(ACharge->Amount(), 2));
    // The package and appointment go in through the constructor, the other fields one by one
    // below. A field of the charge that the rules or the grid come to need must be added here too.
    FCharge = std::make_unique<TKalmoraCharge>(ACharge->FeePackageID(), ACharge->AppointmentID());
    TKalmoraCharge &c = *FCharge;
    c.TransactionID = ACharge->TransactionID;
    c.IncidentID = ACharge->IncidentID;
    c.ServiceDate = ACharge->ServiceDate;
    c.FeeID = ACharge->FeeID;
    c.Description = ACharge->Description;
    c.SetTreatingProviderID(ACharge->TreatingProviderID());
    c.BillingProviderID = ACharge->BillingProviderID;
    c.LocationCodeID = ACharge->LocationCodeID;
    c.TreatmentLocationID = ACharge->TreatmentLocationID;
    c.AtHome = ACharge->AtHome;
    c.Duration = ACharge->Duration;
    c.Visits = ACharge->Visits;
    c.Quantity = ACharge->Quantity;
    c.Units = ACharge->Units;
    c.SetAmount(ACharge->Amount());
    c.Amount4 = ACharge->Amount4;
    // The entries must be there before the loop looks them up by party. A party of the caller's
    // charge without an entry in the copy is passed over.
    c.UpdateBillingRules();
    for (int i = 0; i < ACharge->RuleCount(); ++i)
        if (TKalmoraBillingRuleEntry *to = EntryOf(c, ACharge->GetBillingRuleEntry(i)->PartyID))
            CopyShares(*ACharge->GetBillingRuleEntry(i), *to);
    // The columns are set up before their footers are touched and before the rows are loaded.
    FTotalColumn = SetupBillingPartyGrid(*this, grdBillingParties, c.IncidentID, true);
    auto *name = grdBillingParties->Columns()->GetItem(0);
    name->Footer()->SetCaption(QStringLiteral("Total"));
    name->Footer()->SetAlignment(taRightJustify);
    grdBillingParties->Columns()->GetItem(1)->Footer()->SetAlignment(taRightJustify);
    LoadBillingPartyRows(*this, grdBillingParties, c.IncidentID);
    Recalculate();
    if (grdBillingParties->RowCount() > 0) {
        grdBillingParties->SetCurrentRow(0);
        grdBillingParties->SetCurrentColumn(1);
    }
    const bool ok = ShowModal() == mrOk;
    // After Cancel the caller's charge is as it was. On OK its entries stay in place and take over
    // the share fields alone.
    if (ok)
        for (int i = 0; i < ACharge->RuleCount(); ++i)
            if (const TKalmoraBillingRuleEntry *from = EntryOf(c, ACharge->GetBillingRuleEntry(i)->PartyID))
                CopyShares(*from, *ACharge->GetBillingRuleEntry(i));
    // From here on AcceptPartyAmount refuses every text, as it finds no working copy.
    FCharge.reset();
    return ok;
}

bool TKalmoraNewTreatmentSplittingDialogForm::AcceptPartyAmount(int ARow, const QString &AText)
{
    if (!FCharge || ARow < 0 || ARow >= grdBillingParties->RowCount())
        return false;
    // The Tag of a row is the ID of its party.
    TKalmoraBillingRuleEntry *e =
        KalmoraNewTreatmentSplittingDialogLocal::EntryOf(*FCharge, grdBillingParties->GetRows(ARow)->Tag);
    const Currency v = ParseTypedAmount(AText);
    if (!e)
        return true;
    // With ChargeToClientOnly set, a party other than the client can take nothing but zero: 25.00
    // is refused, 0.00 goes through.
    if (e->ChargeToClientOnly && e->PartyID != e->ClientID && !v.IsZero())
        return false;
    // Retyping the same amount, such as 50 over 50.00, must not set the share anew.
    if (v == e->Charge)
        return true;
    SetPartyShare(*e, *FCharge, v);
    return true;
}

void TKalmoraNewTreatmentSplittingDialogForm::btnOKClick()
{
    // Ends an edit still open in the grid, so that its text counts in the sum below.
    grdBillingParties->ApplyEditing();
    FHintControl = nullptr;
    FHintText.clear();
    Currency sum;
    for (int i = 0; i < FCharge->RuleCount(); ++i)
        sum += FCharge->GetBillingRuleEntry(i)->Charge;
    // The comparison is exact. For a charge of 100.00, shares of 60.00 and 30.00 give 90.00 and
    // keep the dialog open with a hint; 60.00 and 40.00 close it.
    if (sum != FCharge->Amount()) {
        FHintControl = grdBillingParties;
        FHintText = QStringLiteral("The total amount should be equal to %1")
                        .arg(LocaleFormat::FormatMoney(FCharge->Amount(), 2));
        const QRect column = grdBillingParties->GetCellRect(1, 0);
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowHintAt(mtWarning, grdBillingParties, &column, FHintText, QString());
        return;
    }
    SetModalResult(mrOk);
}
