// One payor's account by invoice: the payor's invoices at one billing
// location (or all) with their service, tax, transfer and payment lines, and
// the group of the payor's unapplied payments. Billing staff flag rows and
// record payor payments, apply and transfer money, delete invoices, unapply
// or void payments, reprint and search the payor's invoices.
#pragma once

#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraPayorAccountView.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

class QLineEdit;

class TKalmoraPayorActivityByInvoiceModuleForm : public TKalmoraPayorAccountViewForm, public TKalmoraInvoiceTreeGrid
{
    Q_OBJECT
public:
    explicit TKalmoraPayorActivityByInvoiceModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraPayorActivityByInvoiceModuleForm() override;

    // ---- controls -----------------------------------------------------------------
    QLabel *lblDisplayOrder = nullptr;
    QComboBox *cbxDisplayOrder = nullptr;
    QWidget *gbxApplyOverpayments = nullptr;
    QLineEdit *edtTotalOverpayments = nullptr;
    QLineEdit *edtAppliedPayments = nullptr;
    QPushButton *btnApplyPayment = nullptr;
    QPushButton *btnAutoApplyOldest = nullptr;
    QPushButton *btnClose = nullptr;
    // The grid and its other columns come with TKalmoraInvoiceTreeGrid.
    TKTextColumn *colClientName = nullptr;

    // ---- actions ------------------------------------------------------------------
    TCustomAction *actEditPayment = nullptr;
    TCustomAction *actPayment = nullptr;
    TCustomAction *actActivityByServices = nullptr;
    TCustomAction *actApplyOverPayment = nullptr;
    // One action per transfer target, rebuilt when the menu opens.

    // ---- state ----------------------------------------------------------------------
    TKalmoraAccountFlags FFlags{6};
    TStringList *FInvoiceSelections = nullptr;
    TStringList *FInvoiceFeeSelections = nullptr;
    TStringList *FFeeTaxSelections = nullptr;
    TStringList *FPaymentHeaderSelections = nullptr;
    TStringList *FOverpaymentSelections = nullptr;
    TStringList *FTransferSelections = nullptr;
    bool FProcessingOverpayment = false;
    bool FInvoiceSelectionOnly = false;

    // ---- operations -------------------------------------------------------------------
    void RefreshInvoices();
    void LoadInvoices(TDataSet *ADataSet);
    void LoadInvoiceDetail(int ARow);
    void LoadFlaggedDetails();
    // 0 empties every list, 1 detaches their transactions, 2 drops what stayed detached.
    void ResetSelections(int AMode);
    TStringList *SelectionListOf(int ATransType) const;
    void UpdateSelection(TKalmoraTransaction *ATransaction, bool ASelected);
    int FlaggedCount() const;
    void UpdateInvoiceStatus(bool AWithAmounts);
    // The keys of the lines the flagged unapplied payment would be applied to.
    QString AppliedLineKeys();
    void BeginOverpaymentProcessing();
    void EndOverpaymentProcessing();
    void BuildTransferTargets() override;
    void TransferBalanceTo(int ATarget);
    void ChangeInvoiceStyle(int AStyleID);
    void BuildPopupMenu(QMenu *AMenu);

    void GetHotKeys(QString &AText) override;
    void EventOccurred(int AEventID, int AEventResult) override;

    // ---- published functions (the Actions menu); -1 asks whether they can run ----
    Q_INVOKABLE QVariant ApplyOverpayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePaymentReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ReversePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferBalance(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientByPolicyClaim(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientBySIN(const QVariantList &Args);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    TKGrid *ViewGrid() const override;
    void RefreshView() override { RefreshInvoices(); }
    void ClearFlags() override { ResetSelections(0); }
    void PayorSwitched() override;
    bool SearchRow(const TKalmoraTransaction *ATransaction) const override;
    void LoadEnded() override;

private:
    void CreateOptionBar();
    void CreateOverpaymentBar();
    void CreateGrid();
    void CreateGridEvents();
    void CreateFlagEvents();
    void CreateActions();
    void CreatePublicActions();
    // The public actions' rules and steps that take more than a line.
    bool CanEditPayment() const;
    bool CanPrint() const;
    void FlagCurrentLine();
    void FlagAllLines();
    bool CurrentIsOverpayment() const;
    bool CanDeleteSelected() const;
    void CreateInvisibleActions();
    void FillLocations();
    void FillInvoiceRow(int ARow);
    int AddTreeRow(int AParentRow, TKalmoraInvoiceRowData *AData, bool AFlagged);
    TKalmoraInvoiceRowData *CreateInvoiceTransaction(TKalmoraTransaction *AParent, TDataSet *ADataSet);
    void RunSearch(const QString &AFunc, const QString &AText, bool AWaitBox);
    void SearchByDialog(const QString &ACaption, const QString &ALabel, const QString &AFunc, bool AWaitBox);
    // Chosen payable lines (2, 4) of flagged invoices, fees and transfers;
    // lines of invoices not loaded are read into ATemporary.
    void GatherPayableLines(TStringList &ALines, std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> &ATemporary,
                            bool AReadUnloaded, bool AFlaggedLines = true);
    void Payment();
    void ApplyPayment();
    void AutoApplyOverpayment();
    void DeleteSelected();
    void EditPayment();
    void Comments();
    void Print();
    void PrintStatements(bool AAccount);
    void PrintFlaggedPaymentReceipts(bool AWithPayment);
    void ReprintFlaggedInvoices();
    void ReverseFlaggedPayments();
    void ClearFlagsAndUpdate();
    QStringList FlaggedInvoiceNumbers(bool AWithStyle) const;
    bool InvoiceFlagged() const;
    bool PayableFlagged() const;
    bool PaymentsFlagged() const;

    // Makes the row of that kind and ID current; false when it is gone.
    bool SelectRow(int AKind, int AID);

    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> FInvoices;
    bool FBuilding = false;
    // The row to make current again once the running reload has built the tree.
    int FReselectKind = 0, FReselectID = 0;
};

class TKalmoraPayorActivityByInvoiceModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
    Q_PROPERTY(int PayorID MEMBER FPayorID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(QString ClientName MEMBER FClientName)
    Q_PROPERTY(QString Option MEMBER FOption)
    Q_PROPERTY(int DisplayOrder MEMBER FDisplayOrder)
    Q_PROPERTY(QString ExpandLevel0 MEMBER FExpandLevel0)
public:
    explicit TKalmoraPayorActivityByInvoiceModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::PayorInvoices; }
    static int GroupID() { return 0; }
    static QString ModuleName() { return QStringLiteral("M_0_D"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static int LargeImageIndex() { return 11; }
    static int SmallImageIndex() { return 22; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Invoice)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPayorActivityByInvoiceModuleForm>(); }

    int FPayorID = 0;
    int FLocationID = 0;
    QString FClientName;
    QString FOption = QStringLiteral("Y");
    int FDisplayOrder = 0;
    QString FExpandLevel0;
};
