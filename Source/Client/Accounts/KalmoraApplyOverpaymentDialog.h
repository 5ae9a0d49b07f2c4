// Applies an unapplied payment to the services it may pay, oldest first.
// The payer's own services are offered (a client's payment: every service
// charged to a client); what is typed per service may not exceed what it
// owes, nor may the amounts, summed in row order, exceed the payment. The
// dialog writes each service's Applied text; the caller posts them.
#pragma once

#include "Currency.h"
#include "Shell/KalmoraDialog.h"

#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TKGrid;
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

    enum { colImage, colDate, colChargedTo, colQuantity, colCode, colDescription, colCharged, colBalance, colApplied };

    // What the payment may pay and what a service still owes.
    static bool Eligible(const TKalmoraTransaction &APayment, const TKalmoraTransaction &AService);
    static Currency DueOf(const TKalmoraTransaction &AService);

    void ApplyFromOldest();
    // Apply Today typed on a row as the grid's editor hands it over: the
    // accept rule, then the hint of a refusal.
    bool TypeApplied(int ARow, const QString &AText);
    TKalmoraTransaction *RowService(int ARow) const;
    Currency AppliedTotal() const;

    QWidget *HintControl() const { return FHintControl; }
    const QString &HintText() const { return FHintText; }

    QLabel *lblTitle = nullptr;
    QLabel *lblPaymentInfo = nullptr;
    TKGrid *grdTransactions = nullptr;
    QPushButton *btnApplyFromOldest = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    enum TRefusal { rfNone, rfNotEligible, rfOverDue, rfOverPayment };

    // The form's parts, built by the constructor in this order.
    void CreateTransactionsGrid(QVBoxLayout *ARoot);
    void CreateButtonRow(QVBoxLayout *ARoot);
    void ConnectControls();

    void grdTransactionsEditAccept(int ACol, int ARow, QString &AValue, bool &AAccept);
    void grdTransactionsEndEdit(int ACol, int ARow);
    void UpdateFooters();
    void ShowHint(const QString &AText, QWidget *AControl, const QRect *ARect);

    TKalmoraTransaction *FPayment = nullptr;
    std::vector<TKalmoraTransaction *> FServices; // grid row -> service
    TRefusal FRefusal = rfNone;
    int FRefusedRow = -1;
    QWidget *FHintControl = nullptr;
    QString FHintText;
};
