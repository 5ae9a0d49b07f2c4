// Options of invoicing one incident: its invoicing party, which activities,
// the invoice date, providers and fee types.
#pragma once

#include "Accounts/KalmoraInvoiceDialog.h"

class TKalmoraProduceIncidentInvoiceDialogForm : public TKalmoraProduceInvoiceDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraProduceIncidentInvoiceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // IncidentID is read as the incident to invoice; every value is written
    // on OK. True on OK.
    bool Execute(const QString &TransactionFees, int &IncidentID, int &DivisionID, int &PartyID, int &LocationID,
                 int &ProviderID, int &DateOption, QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate,
                 QString &InvoiceNote, int &FeeTypeID);

protected:
    void cbxIncidentsChange() override;
};
