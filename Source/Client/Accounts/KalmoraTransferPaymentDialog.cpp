/*
 * Lets the user choose a client, one of that client's incidents and an amount up to what the
 * payment still has unapplied. Execute loads the clients and the payment, shows the dialog and
 * returns the choice; the transfer itself is left to the caller. Choosing a client runs
 * ClientChanged, which refills the incident list. CheckOK guards the OK button and measures the
 * amount against FMaxAmount, which Execute must have set by then.
 */
#include "Accounts/KalmoraTransferPaymentDialog.h"

#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "KalmoraCaches.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraTransferPaymentDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
} // namespace KalmoraTransferPaymentDialogLocal

TKalmoraTransferPaymentDialogForm::TKalmoraTransferPaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTransferPaymentDialogForm"));
    setWindowTitle(QStringLiteral("Transfer Unapplied Amount"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Transfer Unapplied Amount"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid);
    cbxClients = new TKComboBox(this);
    cbxClients->setObjectName(QStringLiteral("cbxClients"));
    cbxClients->SetStyle(kbsDropdownList);
    cbxClients->setMinimumWidth(300);
    KalmoraAddCaptionedRow(grid, 0, 0, QStringLiteral(" Client"), cbxClients);
    cbxIncidents = new TKComboBox(this);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    cbxIncidents->SetStyle(kbsDropdownList);
    KalmoraAddCaptionedRow(grid, 1, 0, QStringLiteral(" Incident"), cbxIncidents);
    lblAmount = new QLabel(QStringLiteral(" Amount"), this);
    lblAmount->setObjectName(QStringLiteral("lblAmount"));
    edtAmount = new TKNumericEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    // Keeps negative amounts out at the edit; zero is left to CheckOK.
    edtAmount->SetAllowNegative(false);
    lblAmount->setBuddy(edtAmount);
    grid->addWidget(lblAmount, 2, 0);
    grid->addWidget(edtAmount, 2, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // A transfer moves money: only a deliberate OK does it.
    btnOK->setDefault(false);
    // An auto-default button in a Qt dialog becomes the default as it gets the focus, so clearing
    // the default flag alone would not keep Enter away from OK.
    btnOK->setAutoDefault(false);
    btnCancel->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckOK())
            SetModalResult(mrOk);
    });
    // FUpdating mutes the handler while Execute fills the client list, which would otherwise run
    // the incident queries with nobody having chosen. A combo without a value passes -1, which
    // just empties the incidents.
    cbxClients->OnChange = [this](QObject *) {
        if (!FUpdating)
            ClientChanged(cbxClients->ValueExists() ? cbxClients->AsInteger() : -1);
    };
}

void TKalmoraTransferPaymentDialogForm::ClientChanged(int AClientID)
{
    using namespace KalmoraTransferPaymentDialogLocal;
    // Emptied before anything else, so an incident of the previous client can't stay selected
    // under the new one. An id of 0 or less stops here, and CheckOK then refuses the empty
    // incident.
    cbxIncidents->Clear();
    if (AClientID <= 0)
        return;
    TStringList lines;
    lines.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("ClientActiveIncidents"),
                                    {AClientID, QStringLiteral("N"), -1, FormatSettings().ShortDateFormat})));
    cbxIncidents->SetItems(lines);
    std::unique_ptr<TDataSet> last(
        OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")}, {AClientID}));
    // The preselection is only a convenience: with no row or no such field the list stays filled
    // and the user picks an incident.
    if (last && !last->IsEmpty()) {
        last->First();
        if (TField *f = last->FindField(QStringLiteral("LAST_INCIDENTID")))
            cbxIncidents->SetAsInteger(f->AsInteger());
    }
}

bool TKalmoraTransferPaymentDialogForm::Execute(int PaymentID, int &IncidentID, Currency &Amount)
{
    using namespace KalmoraTransferPaymentDialogLocal;
    // Reset first, so each return of false leaves -1 and a zero amount, whatever the caller passed
    // in.
    IncidentID = -1;
    Amount = Currency();
    FUpdating = true;
    if (TKalmoraLocalCaches *caches = Caches()) {
        TStringList clients;
        clients.SetText(caches->LookupClientGroupNames(QStringLiteral("PT")));
        cbxClients->SetItems(clients);
    }
    FUpdating = false;
    std::unique_ptr<TDataSet> payment(
        OpenQuery(Operation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {PaymentID}));
    // An unknown payment returns false just as a cancel does; the caller can't tell them apart.
    if (!payment || payment->IsEmpty())
        return false;
    payment->First();
    const int ownClient = payment->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
    const int ownIncident = payment->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    // Kept in a member because CheckOK needs it while the dialog runs and the amount's caption
    // shows it.
    FMaxAmount = payment->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency();
    if (FMaxAmount <= Currency())
        return false;
    // The whole amount is proposed: with 80.00 unapplied the edit starts at 80.00 and may be
    // lowered to 30.00 for a partial transfer.
    edtAmount->SetAsCurrency(FMaxAmount);
    lblTitle->setText(QStringLiteral("Transfer unapplied amount from %1")
                          .arg(payment->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString()));
    lblAmount->setText(QStringLiteral(" Amount (max. %1)").arg(LocaleFormat::FormatMoney(FMaxAmount, 2)));
    if (ShowModal() != mrOk)
        return false;
    const int client = cbxClients->ValueExists() ? cbxClients->AsInteger() : -1;
    const int incident = cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : -1;
    // Both ids must match to count as no move; another incident of the same client is a real
    // transfer. A match returns false with the outputs still at their reset values.
    if (client == ownClient && incident == ownIncident)
        return false;
    IncidentID = incident;
    Amount = edtAmount->AsCurrency();
    return true;
}

bool TKalmoraTransferPaymentDialogForm::CheckOK()
{
    // The fields are checked from top to bottom and the first failure returns, so one hint shows
    // at a time.
    if (!cbxClients->ValueExists() || cbxClients->AsInteger() <= 0) {
        FHint.Show(cbxClients, QStringLiteral("A client is required."));
        return false;
    }
    if (!cbxIncidents->ValueExists() || cbxIncidents->AsInteger() <= 0) {
        FHint.Show(cbxIncidents, QStringLiteral("A incident is required."));
        return false;
    }
    const Currency amount = edtAmount->AsCurrency();
    if (amount <= Currency()) {
        FHint.Show(edtAmount, QStringLiteral("Transfer amount is required."));
        return false;
    }
    // The limit itself is allowed: of 80.00, a transfer of 80.00 passes and 80.01 is refused.
    if (amount > FMaxAmount) {
        FHint.Show(edtAmount, QStringLiteral("Transfer amount can not exceed %1").arg(LocaleFormat::FormatMoney(FMaxAmount, 2)));
        return false;
    }
    return true;
}
