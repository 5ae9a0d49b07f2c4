// Options of invoicing one payor, or all selected payors: adds the invoice
// style and the billing and service locations.
#pragma once

#include "Accounts/KalmoraInvoiceDialog.h"

class TKalmoraProducePayorInvoiceDialogForm : public TKalmoraProduceInvoiceDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraProducePayorInvoiceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // PayorID 0 or less: all selected payors. InvoiceStyleID and
    // BillingLocationID are read as preselections. True on OK.
    bool Execute(int PayorID, const QString &TransactionFees, int &InvoiceStyleID, int &DivisionID,
                 int &BillingLocationID, int &ServiceLocationID, int &ProviderID, int &DateOption,
                 QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote,
                 int &FeeTypeID);
};
