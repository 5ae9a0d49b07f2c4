#include "Accounts/KalmoraPaymentDialog.h"

#include "KalmoraClasses.Charges.h"

TKalmoraPaymentDialogForm::TKalmoraPaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
}

bool TKalmoraPaymentDialogForm::PurchaseOrRefund(const QString &, bool, int &, int &, TKalmoraPayment &) { return false; }
bool TKalmoraPaymentDialogForm::PurchaseOrRefund(const QString &, int, int &IncidentID, TKalmoraPayment &)
{
    IncidentID = -1;
    return false;
}
bool TKalmoraPaymentDialogForm::Refund(const QString &, TKalmoraPayment &) { return false; }
