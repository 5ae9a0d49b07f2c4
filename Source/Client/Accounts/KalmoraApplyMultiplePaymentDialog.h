// Spreads one payment, a write-off and balance transfers over several
// charge lines, by incident or by payor.
#pragma once

#include "KalmoraDialog.h"

#include <QDateTime>
#include <QString>

class TKalmoraPayment;
class TStrings;

class TKalmoraApplyMultiplePaymentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraApplyMultiplePaymentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // TransactionFees: strings are charge-line IDs, objects their
    // TKalmoraTransaction rows, which take Applied, WriteOff and
    // TransferPartyID on OK.
    bool ByIncident(TStrings *TransactionFees, int IncidentID, int ClientID, int &PartyID,
                    TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment, QDateTime &TransferDate,
                    QString &TransferDescription);
    bool ByPayor(TStrings *TransactionFees, int PayorID, TKalmoraPayment &ARegularPayment,
                 TKalmoraPayment &AWriteOffPayment);
};
