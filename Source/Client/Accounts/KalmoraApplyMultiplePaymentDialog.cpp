#include "Accounts/KalmoraApplyMultiplePaymentDialog.h"

#include "KalmoraClasses.Charges.h"
#include "StringList.h"

TKalmoraApplyMultiplePaymentDialogForm::TKalmoraApplyMultiplePaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
}

bool TKalmoraApplyMultiplePaymentDialogForm::ByIncident(TStrings *, int, int, int &, TKalmoraPayment &,
                                                        TKalmoraPayment &, QDateTime &, QString &)
{
    return false;
}

bool TKalmoraApplyMultiplePaymentDialogForm::ByPayor(TStrings *, int, TKalmoraPayment &, TKalmoraPayment &)
{
    return false;
}
