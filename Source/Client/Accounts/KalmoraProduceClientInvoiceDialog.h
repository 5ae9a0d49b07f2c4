// Options of invoicing one client's incidents, or all selected clients.
#pragma once

#include "Accounts/KalmoraInvoiceDialog.h"

class TKalmoraProduceClientInvoiceDialogForm : public TKalmoraProduceInvoiceDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraProduceClientInvoiceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // ClientID 0 or less: all selected clients. IncidentID is read as the
    // incident to preselect. True on OK.
    bool Execute(int ClientID, int &DivisionID, int &IncidentID, int &LocationID, int &ProviderID, int &DateOption,
                 QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote,
                 int &FeeTypeID);

protected:
    void cbxIncidentsChange() override;
};
