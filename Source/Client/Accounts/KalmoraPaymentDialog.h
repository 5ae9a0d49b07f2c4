// Records one payment or refund: for an incident's services (the payer
// chosen among the incident's parties), for a paying party's services, or
// the reversal of recorded payments.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Currency.h"
#include "Shell/KalmoraDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TKCalendarEdit;
class TKComboBox;
class TKNumericEdit;
class TKTextEdit;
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

    // When a card was charged but the payment could not be recorded, staff
    // must be able to record or void the card transaction: the message names
    // the approved amount and the receipt, and both go to the log.
    static void ReportUnpostedCardPayment(const TKalmoraPayment &APayment, const QString &AReason);
    // The same for a card refunded whose reversal is not recorded.
    static void ReportUnrecordedCardRefund(const TKalmoraPayment &APayment, const QString &AReason);
    // The payer's stored cards for a method: "<New Card>=" and then one
    // "name=alias" line per card with an alias; empty when there is none.
    // APreferred is the line of the default card, 0 (a new card) without one.
    static QStringList CardAccountLines(TKalmoraDialogForm *AForm, int APayer, int AMethod, int &APreferred);

    QLabel *lblTitle = nullptr;
    QLabel *lblIncident = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxParties = nullptr;
    TKComboBox *cbxMethods = nullptr;
    TKComboBox *cbxAccounts = nullptr;
    TKCalendarEdit *edtPaymentDate = nullptr;
    TKNumericEdit *edtAmount = nullptr;
    TKTextEdit *edtDescription = nullptr;
    QCheckBox *chkUnappliedPayment = nullptr;
    QCheckBox *chkProduceReceipt = nullptr;
    QCheckBox *chkProduceInvoiceReceipt = nullptr;
    QCheckBox *chkProduceReceiptDetails = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The warning shown by the last refused OK.
    const QString &HintText() const { return FHint.Text(); }

protected:
    // The card steps; the central data module's, or the card payments of the
    // resources module without one.
    virtual bool XChargePurchase(TKalmoraPayment &APayment);
    virtual bool XChargeReturn(TKalmoraPayment &APayment);

    void showEvent(QShowEvent *Event) override;

private:
    void btnOKClick();
    void cbxIncidentsChange();
    void cbxPartiesListItemChange();
    void cbxMethodsChange();
    void LoadCardAccounts();
    void LoadMethods(const QString &AFirstLine);
    // A reversal by the original methods: each payer's card payments among
    // the lines (comma-separated IDs) go back to the card and are recorded
    // one by one. AWhole: the lines are one payer's payments by one card,
    // left to the caller's reversal. ALeft: the amount of the lines left to
    // the caller's reversal (none when every line went back to its card).
    // False when a card step or its record failed (the user was told).
    bool ReturnCardPayments(const QString &Payments, const TKalmoraPayment &AReversal, bool &AWhole, Currency &ALeft);
    // Runs the card step; false when it refused or failed.
    bool ProcessCard(TKalmoraPayment &APayment, bool AReturn);
    Currency AmountDue(int AIncidentID, int APartyID);
    void SetTitle(const QString &AName);
    QString ShortDateFormat() const;
    void HideHint();
    // "name=ID" lines of a lookup call.
    QStringList LookupLines(const QString &AFunc, const QVariantList &Args);
    void FillPayment(TKalmoraPayment &APayment);

    QString FTransactionFees;
    QString FContactType;
    int FPartyID = -1;
    QString FPartyName;
    TKalmoraWarningHint FHint;
};
