// One client's account for one incident by invoice: the invoices and the
// group of unapplied payments at the top, their service, tax, transfer,
// payment and unapplied-payment lines under them. Staff flag lines and run
// the account actions on them: payments, receipts and invoices, applying and
// transferring unapplied money, balance transfers, deleting invoices,
// unapplying and voiding payments, changing an invoice's style.
#pragma once

#include "Accounts/KalmoraClientAccountView.h"
#include "Accounts/KalmoraPayorAccountViews.h"
#include "KalmoraClasses.Charges.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TDataSet;
class TKGrid;
class TKImageColumn;
class TKNumberColumn;
class TKTextColumn;
class TKTreeColumn;
class TStringList;

// What a grid row carries: its transaction (rows hold QObjects).
class TKalmoraInvoiceRowData : public QObject
{
public:
    explicit TKalmoraInvoiceRowData(TKalmoraTransaction *AParent) : Transaction(AParent) {}
    TKalmoraTransaction Transaction;
};

class TKalmoraClientActivityByInvoiceModuleForm : public TKalmoraClientAccountViewForm, public TKalmoraInvoiceTreeGrid
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivityByInvoiceModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientActivityByInvoiceModuleForm() override;

    // ---- controls -----------------------------------------------------------------
    QComboBox *cbxOption = nullptr;
    QWidget *gbxApplyOverpayments = nullptr;
    QLineEdit *edtTotalOverpayments = nullptr;
    QLineEdit *edtAppliedPayments = nullptr;
    QPushButton *btnApplyPayment = nullptr;
    QPushButton *btnAutoApplyOldest = nullptr;
    QPushButton *btnAutoApplyDaily = nullptr;
    QPushButton *btnClose = nullptr;
    // The grid and its other columns come with TKalmoraInvoiceTreeGrid.
    TKTextColumn *colChargedTo = nullptr;

    // ---- actions ------------------------------------------------------------------
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actSelectAll = nullptr;
    TCustomAction *actDeselectAll = nullptr;
    TCustomAction *actPayment = nullptr;
    TCustomAction *actApplyoverpayments = nullptr;
    TCustomActionList *actOverpayments = nullptr;
    TCustomAction *actApplyPayment = nullptr;
    TCustomAction *actAutoApplyOldest = nullptr;
    TCustomAction *actAutoApplyDaily = nullptr;
    TCustomActionList *actSubmissionRemittanceHistory = nullptr;
    TCustomAction *actHistory = nullptr;
    // One action per transfer party of the incident, made at run time.
    TCustomActionList *actTransferBalance = nullptr;

    // ---- state ----------------------------------------------------------------------
    bool FHasOverpayments = false;
    QString FOverpaymentHeader;
    std::unique_ptr<TStringList> FInvoiceSelections;
    std::unique_ptr<TStringList> FInvoiceFeeSelections;
    std::unique_ptr<TStringList> FFeeTaxSelections;
    std::unique_ptr<TStringList> FPaymentHeaderSelections;
    std::unique_ptr<TStringList> FOverpaymentSelections;
    std::unique_ptr<TStringList> FTransferSelections;
    TKalmoraExpandMemory FExpandLevel0;
    bool FInvoiceSelectionOnly = false;

    // ---- operations -------------------------------------------------------------------
    void LoadInvoices(int AIncidentID);
    Currency FillInvoiceRows(TDataSet *ADataSet);
    void RefreshInvoices();
    TKalmoraTransaction *CreateTransaction(TKalmoraTransaction *AParent, TDataSet *ADataSet);
    void FillRow(int ARow);
    void LoadInvoiceDetails(int ARow);
    void LoadSelectedInvoiceDetails();
    // 0 empties every list, 1 detaches their transactions, 2 drops what
    // stayed detached.
    void ResetSelections(int AMode);
    TStringList *SelectionListOf(int ATransType) const;
    void UpdateSelection(TKalmoraTransaction *ATransaction, bool ASelected);
    int FlaggedCount() const;
    void UpdateStatus(bool ARecalcOverpayment);
    Currency GetAppliedAmount(int APaymentID);
    // The row's transaction; null outside the grid.
    TKalmoraTransaction *TransactionOf(int ARow) const;
    // The flagged services: charge lines and transfers of flagged invoices
    // and the flagged lines themselves, positive IDs, sorted, with their
    // transactions as objects.
    void BuildServiceList(TStringList &AList);
    // The transfer targets of the incident as actions of actTransferBalance.
    void LoadTransferParties(int AIncidentID, bool AForce);
    // "Change Invoice Style": the enabled styles the current invoice does not
    // have, or null when the row takes no other style.
    QMenu *BuildChangeStyleMenu(QWidget *AParent);
    void ChangeInvoiceStyle(int AStyleID);
    void TransferBalance(int APartyID);
    // The pop-up menu as it opens.
    void BuildPopupMenu(QMenu *AMenu);

    void GetHotKeys(QString &AText) override;
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;

    // ---- published functions (the Actions menu); -1 asks whether they can run ----
    Q_INVOKABLE QVariant ApplyOverpayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePaymentReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ReversePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferBalance(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferPayment(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowWordDocument(const QVariantList &Args);

    // Seams of the dialogs and of the base's operations (tests); unset, the
    // real ones run.
    struct TOperations
    {
        std::function<bool(int IncidentID, int ClientID, TStrings *Services)> RecordIncidentPayment;
        std::function<bool(int ClientID, int &IncidentID, const TStrings *Services)> ProduceIncidentPayment;
        std::function<bool(TKalmoraTransaction *APayment, TStrings *Services)> ApplyOverpaymentToService;
        std::function<bool(int PaymentHeaderID, int PaymentID)> EditPaymentMethod;
        std::function<void(TStrings *Payments)> ReversePaymentList;
        std::function<bool(QDateTime &TransferDate, QString &Comment)> AskTransferComment;
        std::function<bool(const QString &InvoiceNumbers)> ValidateInvoiceEdit;
        std::function<bool(int PaymentID, int &IncidentID, Currency &Amount)> TransferPaymentDialog;
        std::function<bool(const QString &ATitle, QString &Comments)> CommentDialog;
        std::function<void(const QString &Invoices)> PrintInvoices;
        std::function<void(const QString &PaymentHeaderIDs, const QString &PaymentIDs, bool WithPayment)>
            PrintPaymentReceipt;
    } Operations;

protected:
    QWidget *ViewGrid() const override;
    void RefreshView() override { RefreshInvoices(); }
    void ClientSwitched() override { ResetSelections(0); }
    void RestoreContexts() override;
    void OpenView(int ALocationID) override;

private:
    void CreateActions();
    void CreatePublicActions();
    // The public actions' rules and steps that take more than a line.
    bool CanEditPayment() const;
    bool CanPrint() const;
    void FlagCurrentLine();
    void FlagAllLines();
    bool CurrentIsOverpayment() const;
    bool CanDeleteSelected() const;
    void CreateOverpaymentActions();
    void CreateHistoryActions();
    void CreateGrid();
    void cbxIncidentsChange();
    void cbxOptionChange();
    void SetAmountColumnsVisible(int AServiceLocationID);
    void AddChild(int AParentRow, TDataSet *ADataSet);
    void ShowApplyOverpayments();
    void ApplyPayment();
    void AutoApplyOldest();
    void AutoApplyDaily();
    void EditPayment();
    void Print();
    // PrintPaymentReceipt of the flagged payment lines and unapplied payments.
    void PrintFlaggedPaymentReceipts(bool AWithPayment);
    // The flagged invoices printed again in their styles; the view reloads.
    void ReprintFlaggedInvoices();
    void Payment();
    void DeleteSelected();
    void Comments();
    void DoTransferPayment();
    bool Flagged(const TStringList *AList) const;
    // Payment lines or unapplied payments are flagged.
    bool PaymentsFlagged() const;
    int Count(const TStringList *AList) const;
    // "number=style" lines of the flagged invoices with a number.
    QStringList FlaggedInvoiceNumbers() const;

    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> FInvoices;
    bool FLoading = false;
};

class TKalmoraClientActivityByInvoiceModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QString Option MEMBER FOption)
    Q_PROPERTY(QString ExpandLevel0 MEMBER FExpandLevel0)
public:
    explicit TKalmoraClientActivityByInvoiceModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ClientInvoices; }
    static int GroupID() { return 1; }
    static QString ModuleName() { return QStringLiteral("M_0_2"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static int LargeImageIndex() { return 11; }
    static int SmallImageIndex() { return 22; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Invoice)"); }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraClientActivityByInvoiceModuleForm>();
    }

    int FClientID = 0;
    int FIncidentID = 0;
    QString FOption = QStringLiteral("X");
    QString FExpandLevel0;
};
