// Spreads one payment, a write-off and balance transfers over several
// charge lines, by incident or by payor.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Currency.h"
#include "Shell/KalmoraDialog.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TKCalendarEdit;
class TKComboBox;
class TKGrid;
class TKNumericEdit;
class TKTextEdit;
class TKalmoraPayment;
class TKalmoraTransaction;
class TStrings;

class TKalmoraApplyMultiplePaymentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraApplyMultiplePaymentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraApplyMultiplePaymentDialogForm() override;

    // TransactionFees: strings are charge-line IDs, objects their
    // TKalmoraTransaction rows, which take Applied, WriteOff and
    // TransferPartyID on OK.
    bool ByIncident(TStrings *TransactionFees, int IncidentID, int ClientID, int &PartyID,
                    TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment, QDateTime &TransferDate,
                    QString &TransferDescription);
    bool ByPayor(TStrings *TransactionFees, int PayorID, TKalmoraPayment &ARegularPayment,
                 TKalmoraPayment &AWriteOffPayment);

    enum TColumn {
        colTransactionType,
        colDate,
        colChargedTo,
        colQuantity,
        colCode,
        colDescription,
        colPredictiveAmount,
        colCharged,
        colDue,
        colApplied,
        colZero,
        colWriteOff,
        colBalance,
        colTransferTo,
        colPayorCount
    };

    // What a service owes and what the dialog leaves of it.
    static Currency Due(const TKalmoraTransaction &T);
    // The typed text read as money with the workstation's format; 0 when
    // empty or unreadable.
    static Currency AppliedAmount(const QString &AText);
    static Currency Balance(const TKalmoraTransaction &T);
    // The order of the rows: the client's name, the service date and, in
    // fee-code order, the fee code.
    static QString SortKey(const TKalmoraTransaction &T, bool AByFeeCode);

    // The service of a grid row, nullptr outside the grid.
    TKalmoraTransaction *RowTransaction(int ARow) const;
    Currency AppliedTotal() const;
    Currency WriteOffTotal() const;

    // Suggests what to apply: on load from the predictive amounts alone,
    // otherwise spending the amount field from the first row on.
    void ApplyAutomatically(bool AOnLoad);
    // A value put into an editable cell as the grid's editor puts it: the
    // accept rule, the row's follow-ups and the after-edit hint. False when
    // the value was refused.
    bool EditCell(int ACol, int ARow, const QString &AValue);

    void btnAutoApplyClick();
    void btnClearDetailClick();
    void btnZeroPaymentClick();
    void btnWriteOffBalanceClick();
    void btnUseForAllTransfersClick();
    void btnOKClick();
    // Leaving the amount field.
    void edtAmountExit();

    // The last warning shown (at a control or at the grid's footer).
    const QString &HintText() const { return FHintText; }
    QWidget *HintControl() const { return FHintControl; }

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxParties = nullptr;
    TKCalendarEdit *edtPaymentDate = nullptr;
    TKComboBox *cbxMethods = nullptr;
    TKNumericEdit *edtAmount = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKComboBox *cbxAccounts = nullptr;
    TKComboBox *cbxWriteOffMethod = nullptr;
    TKTextEdit *edtWriteOffDescription = nullptr;
    QLabel *lblTransferDescription = nullptr;
    TKTextEdit *edtTransferDescription = nullptr;
    TKGrid *grdTransactions = nullptr;
    QLabel *lblToBeApplied = nullptr;
    QLabel *lblUnappliedAmount = nullptr;
    QCheckBox *chkProduceReceipt = nullptr;
    QCheckBox *chkPrintReceiptDetails = nullptr;
    QCheckBox *chkProduceInvoiceReceipt = nullptr;
    QCheckBox *chkApplyOverpayments = nullptr;
    QPushButton *btnAutoApply = nullptr;
    QPushButton *btnClearDetail = nullptr;
    QPushButton *btnZeroPayment = nullptr;
    QPushButton *btnWriteOffBalance = nullptr;
    QPushButton *btnUseForAllTransfers = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // The card step of the regular payment once OK closed the dialog; true
    // when the payment may be posted.
    virtual bool ChargeCard(TKalmoraPayment &APayment);
    void showEvent(QShowEvent *event) override;

private:
    // The form's parts, built by the constructor in this order.
    void CreatePaymentFields(QVBoxLayout *ARoot);
    void CreateActionButtons(QVBoxLayout *ARoot);
    void CreateTransactionGrid(QVBoxLayout *ARoot);
    void CreateReceiptRow(QVBoxLayout *ARoot);
    void ConnectControls();
    void ConnectGrid();
    // The payment methods (AKind empty) or the write-off methods ("A"),
    // keeping the choice.
    void LoadMethods(TKComboBox *ABox, const QString &AKind);
    void LoadTransferTargets(int AIncidentID);
    void LoadCardAccounts();
    void LoadTransactions(int APartyID);
    void FillRow(int ARow);
    void UpdateFooters();
    // "To be applied": amount less what the rows apply; with a zero amount
    // zero money unless AEvenWhenZero.
    void UpdateToBeApplied(bool AEvenWhenZero = false);
    void FocusFirstApplied();
    void PartyChanged();
    void ShowHint(QWidget *AControl, const QString &AText);
    void ShowFooterHint(const QString &AText, Currency AApplied, Currency AWriteOff);
    // Accept rule of Apply Total and Write Off: the limit of the cell.
    Currency CellLimit(int ACol, const TKalmoraTransaction &T) const;
    static bool WithinLimit(Currency AValue, Currency ALimit);
    void AfterEdit(int ACol, int ARow);
    void EndEdit(int ACol, int ARow, const QString &AValue);
    // Fills the payments and the services from the controls after OK.
    void ReadResult(TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment, bool AByIncident);
    void Cancelled(TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment);
    int PayerID() const;
    int MethodID() const;
    int WriteOffMethodID() const;
    bool Run(TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment, bool AByIncident);

    TStrings *FTransactionFees = nullptr;
    int FClientID = 0;
    // The rows' services, in grid order.
    std::vector<TKalmoraTransaction *> FRows;
    TKalmoraWarningHint FHint;
    QString FHintText;
    QWidget *FHintControl = nullptr;
};
