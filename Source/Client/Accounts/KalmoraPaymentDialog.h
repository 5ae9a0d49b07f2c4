// Records one payment or refund: for an incident's services (the payer
// chosen among the incident's parties), for a paying party's services, or
// the reversal of recorded payments.
#pragma once

#include "KalmoraDialog.h"

class TKalmoraPayment;

class TKalmoraPaymentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Incident flow: PartyID the client (below 1 when only the incident is
    // known), IncidentID the incident (below 1: the client's last active one).
    bool PurchaseOrRefund(const QString &TransactionFees, bool DefaultToClient, int &IncidentID, int &PartyID,
                          TKalmoraPayment &APayment);
    // Party flow for a payor or another paying contact.
    bool PurchaseOrRefund(const QString &TransactionFees, int PartyID, int &IncidentID, TKalmoraPayment &APayment);
    // Payments: comma-separated IDs of the payments to reverse.
    bool Refund(const QString &Payments, TKalmoraPayment &APayment);
};
