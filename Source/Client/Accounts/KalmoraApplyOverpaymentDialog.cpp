#include "Accounts/KalmoraApplyOverpaymentDialog.h"

#include "KalmoraClasses.Charges.h"
#include "StringList.h"

TKalmoraApplyOverpaymentDialogForm::TKalmoraApplyOverpaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
}

bool TKalmoraApplyOverpaymentDialogForm::Execute(TKalmoraTransaction *, TStrings *) { return false; }
