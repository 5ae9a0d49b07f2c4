/*
 * Lets the user post several treatments in one sitting, all into a single uncommitted batch. Add
 * validates and posts the current charges, notes their transaction ids in FActiveTransactions and
 * their fees in FFeeLines, then prepares the next entry. Remove takes back one service that is
 * still noted there. OK commits the batch and Cancel deletes it, and both leave the dialog open
 * when the server call fails. The id list also decides which grid rows are drawn as active and
 * when Remove is enabled.
 */
#include "Accounts/KalmoraMutipleNewTreatmentDialog.h"
#include "Shell/KalmoraFormText.h"

#include "Exceptions.h"
#include "Finally.h"
#include "Grid/OrbelCells.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraResources.h"
#include "FormControls/OrbelCheckBox.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraMultipleNewTreatmentDialogForm::TKalmoraMultipleNewTreatmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraNewTreatmentDialogForm(AOwner, AParent)
    , FActiveTransactions(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraMultipleNewTreatmentDialogForm"));
    setWindowTitle(QStringLiteral("New Treatment"));
    FListOwnBatch = true;

    btnAdd = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setFlat(true);
    btnRemove->setEnabled(false);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(btnAdd);
    row->addStretch();
    row->addWidget(btnRemove);
    // Puts the button row directly above the grid, or at the end when the grid is not an item of
    // this layout.
    if (auto *root = qobject_cast<QVBoxLayout *>(layout())) {
        const int at = root->indexOf(grdCurrentTransactions);
        root->insertLayout(at < 0 ? root->count() : at, row);
    }

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    // Drops what the base constructor connected to these buttons. Without this, a click would run
    // the base handling as well as the batch handling below.
    btnOK->disconnect();
    btnCancel->disconnect();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    grdCurrentTransactions->installEventFilter(this);
    grdCurrentTransactions->OnSelectCell = [this](QObject *, int, int) { UpdateRemoveState(); };
    // Services that are not (or no longer) this dialog's are drawn grey.
    grdCurrentTransactions->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &TextColor, QFont &,
                                                      TKCellState CellState) {
        // Tested first so that a foreign service stays grey even while selected. White is used
        // only for the marked cells of a grid that has the focus.
        if (!IsActiveRow(ARow))
            TextColor = clGrayText;
        else if (grdCurrentTransactions->hasFocus()
                 && (CellState.Contains(kcsSelected) || CellState.Contains(kcsFocused)
                     || CellState.Contains(kcsHighlighted)))
            TextColor = clWhite;
        else
            TextColor = clWindowText;
    };
}

TKalmoraMultipleNewTreatmentDialogForm::~TKalmoraMultipleNewTreatmentDialogForm() = default;

int TKalmoraMultipleNewTreatmentDialogForm::RowTransactionID(int ARow) const
{
    // Returns 0 for a row outside the grid or without a row object; IsActiveRow treats 0 as not
    // active, so callers may pass any row index.
    if (ARow < 0 || ARow >= grdCurrentTransactions->RowCount())
        return 0;
    TKRow *r = grdCurrentTransactions->GetRows(ARow);
    return r ? r->Tag : 0;
}

bool TKalmoraMultipleNewTreatmentDialogForm::IsActiveRow(int ARow) const
{
    const int id = RowTransactionID(ARow);
    return id > 0 && FActiveTransactions->IndexOf(QString::number(id)) >= 0;
}

void TKalmoraMultipleNewTreatmentDialogForm::UpdateRemoveState()
{
    btnRemove->setEnabled(grdCurrentTransactions->RowCount() > 0
                          && IsActiveRow(grdCurrentTransactions->CurrentRow()));
}

void TKalmoraMultipleNewTreatmentDialogForm::showEvent(QShowEvent *event)
{
    // The base runs first, so that Remove ends up disabled whatever the base does on showing.
    TKalmoraNewTreatmentDialogForm::showEvent(event);
    btnRemove->setEnabled(false);
}

bool TKalmoraMultipleNewTreatmentDialogForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdCurrentTransactions) {
        // Remove follows the grid's focus. A click on Remove itself also takes the focus from the
        // grid, and disabling the button at that moment would lose the click, hence the exception.
        if (AEvent->type() == QEvent::FocusIn)
            UpdateRemoveState();
        else if (AEvent->type() == QEvent::FocusOut && !btnRemove->hasFocus())
            btnRemove->setEnabled(false);
    }
    return TKalmoraNewTreatmentDialogForm::eventFilter(AWatched, AEvent);
}

// Undoes an Add that failed halfway: charges with a positive id were already posted and are
// deleted again, and every id is set back to 0 so that the next Add starts afresh.
void TKalmoraMultipleNewTreatmentDialogForm::DropPostings()
{
    for (int i = 0; i < ChargeCount(); ++i) {
        TKalmoraCharge *c = Charge(i);
        if (c->TransactionID > 0) {
            try {
                DeleteTransaction(c->TransactionID);
            } catch (const std::exception &) {
                // The batch's cancellation takes what stays behind.
            }
            // Deletes one occurrence for each fee of the charge. If a fee is listed twice because
            // another service uses it too, one entry remains.
            for (const QString &f : ChargeFees(c)) {
                const int at = FTransactionFees->IndexOf(f);
                if (at >= 0)
                    FTransactionFees->Delete(at);
            }
        }
        c->TransactionID = 0;
    }
}

void TKalmoraMultipleNewTreatmentDialogForm::btnAddClick()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // A failed validation leaves before anything is posted. An exception may come after some
    // charges went through, so those are dropped before the error is shown; EAbort is not
    // reported.
    try {
        if (!ValidateCharges())
            return;
        CreateTransactions();
    } catch (const std::exception &E) {
        DropPostings();
        if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
            KalmoraCustomResources->RaiseException(E);
        return;
    }
    // Only positive ids stand for posted services. The fee lines are stored under the id because
    // the charges are replaced below, while Remove still needs them.
    for (int i = 0; i < ChargeCount(); ++i) {
        const int id = Charge(i)->TransactionID;
        if (id > 0 && FActiveTransactions->IndexOf(QString::number(id)) < 0) {
            FActiveTransactions->Add(QString::number(id));
            FFeeLines.insert(id, ChargeFees(Charge(i)));
        }
    }
    // A single charge without a positive id was not posted. A negative id also brings up the
    // billing provider message. The id returns to 0 and the entry stays on screen unchanged for
    // another try.
    if (ChargeCount() == 1 && Charge(0)->TransactionID < 1) {
        if (Charge(0)->TransactionID < 0)
            ShowBillingProviderRefusal();
        Charge(0)->TransactionID = 0;
        return;
    }
    // Remembers the fee and its modifiers before LoadFeeCharges sets up the next entry. Several
    // charges, or one from a fee package, leave the last remembered fee as it was.
    if (ChargeCount() == 1 && Charge(0)->FeePackageID() <= 0) {
        const TKalmoraCharge &c = *Charge(0);
        FLastFeeID = c.FeeID;
        FLastModifier1 = c.Modifier1;
        FLastModifier2 = c.Modifier2;
        FLastModifier3 = c.Modifier3;
        FLastModifier4 = c.Modifier4;
    }
    {
        // The earlier value is put back instead of plain false, so an update already under way
        // stays marked, and TFinally does it on an exception too.
        const bool updating = FUpdating;
        FUpdating = true;
        TFinally back{[this, updating] { FUpdating = updating; }};
        // The next entry of the same fee and day.
        LoadFeeCharges();
        btnRemove->setEnabled(false);
        TStringList warnings;
        ApplyCharges(&warnings, true);
        CalculateBillingPartyAmounts();
        ShowWarnings(warnings);
        LoadCurrentTransactions(KalmoraComboAsValue(cbxIncidents, 0));
        // Only the box is cleared: the fresh charges keep the compensation
        // their fee gave them.
        chkNoCompensation->SetChecked(false);
    }
    UpdateControlStates();
    // The focus moves to the incident box, so Remove stays off until the grid is entered again.
    btnRemove->setEnabled(false);
    cbxIncidents->setFocus();
}

void TKalmoraMultipleNewTreatmentDialogForm::btnRemoveClick()
{
    // Checked again here, since only services posted in this dialog and not yet removed may be
    // taken back.
    const int id = RowTransactionID(grdCurrentTransactions->CurrentRow());
    if (id <= 0 || FActiveTransactions->IndexOf(QString::number(id)) < 0)
        return;
    bool removed = false;
    try {
        // Taken back from the dialog's uncommitted batch under the right that
        // posted it, as every entry takes back its services.
        DeleteTransaction(id);
        // Reached only when the deletion did not throw. Otherwise the id and its fees stay noted,
        // and the service can still be removed later.
        removed = true;
    } catch (const std::exception &E) {
        // The service stays in the batch; the user is told why.
        if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
            KalmoraCustomResources->RaiseException(E);
    }
    {
        // Runs after a failed deletion as well. The charges being entered are worked out anew,
        // because their billing rules depend on what is already posted.
        const bool updating = FUpdating;
        FUpdating = true;
        TFinally back{[this, updating] { FUpdating = updating; }};
        // The usage of the services charged so far changed.
        for (int i = 0; i < ChargeCount(); ++i)
            Charge(i)->UpdateBillingRules();
        ApplyCharges(nullptr, true);
        CalculateBillingPartyAmounts();
    }
    if (removed) {
        // The id is known to be in the list from the check at the top. Taking the fee lines also
        // drops their entry, and each fee is then deleted once from the shared list.
        FActiveTransactions->Delete(FActiveTransactions->IndexOf(QString::number(id)));
        for (const QString &f : FFeeLines.take(id)) {
            const int at = FTransactionFees->IndexOf(f);
            if (at >= 0)
                FTransactionFees->Delete(at);
        }
    }
    UpdateControlStates();
    UpdateRemoveState();
    // The grid is not reloaded here; the repaint draws the removed service grey, as its id is no
    // longer active.
    grdCurrentTransactions->update();
}

void TKalmoraMultipleNewTreatmentDialogForm::btnOKClick()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // The value is 0 when the setting is "N"; in other cases, including missing settings, the
    // combo decides, with 0 as its default.
    const int force = GlobalSettings() && GlobalSettings()->PQRSFLREntryProtection() == QLatin1String("N")
                          ? 0
                          : KalmoraComboAsValue(cbxForcePQRSFuncEntry, 0);
    // Without a batch there is nothing to commit, and the dialog simply closes with OK.
    if (FBatchID > 0) {
        try {
            CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CommitTransactions"),
                     {FBatchID, QStringLiteral("Y"), force});
        } catch (const std::exception &E) {
            // The batch stays as it is and the dialog open.
            if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
                KalmoraCustomResources->RaiseException(E);
            return;
        }
    }
    SetModalResult(mrOk);
}

void TKalmoraMultipleNewTreatmentDialogForm::btnCancelClick()
{
    // The batch has to be gone before the base closes the dialog. If deleting it fails, the method
    // returns early and the user can try again.
    if (FBatchID > 0) {
        try {
            CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("DeleteBatchTransaction"), {FBatchID});
        } catch (const std::exception &E) {
            if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
                KalmoraCustomResources->RaiseException(E);
            return;
        }
    }
    TKalmoraNewTreatmentDialogForm::btnCancelClick();
}
