// Applies an unapplied payment to the services it may pay, oldest first.
#pragma once

#include "KalmoraDialog.h"

class TKalmoraTransaction;
class TStrings;

class TKalmoraApplyOverpaymentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraApplyOverpaymentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // ATransactionFees: objects are the candidate services; on OK each
    // eligible one's Applied holds the amount to apply (empty: none).
    bool Execute(TKalmoraTransaction *APayment, TStrings *ATransactionFees);
};
