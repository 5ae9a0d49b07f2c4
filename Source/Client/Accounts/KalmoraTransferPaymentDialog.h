// Moves all or part of a payment's unapplied amount to an incident of the
// same or another client.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Currency.h"
#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKComboBox;
class TKNumericEdit;

class TKalmoraTransferPaymentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraTransferPaymentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxClients = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    QLabel *lblAmount = nullptr;
    TKNumericEdit *edtAmount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // True after OK with a destination other than the payment's own incident;
    // IncidentID and Amount then name it. No dialog shows when nothing of
    // the payment is unapplied.
    bool Execute(int PaymentID, int &IncidentID, Currency &Amount);
    // Fills the incident list of a client and selects its latest incident.
    void ClientChanged(int AClientID);
    Currency MaxAmount() const { return FMaxAmount; }
    const QString &HintText() const { return FHint.Text(); }

private:
    bool CheckOK();

    Currency FMaxAmount;
    TKalmoraWarningHint FHint;
};
