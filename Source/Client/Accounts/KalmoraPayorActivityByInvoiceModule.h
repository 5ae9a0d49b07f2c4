// One payor's account by invoice: the payor's invoices at one billing
// location (or all) with their service, tax, transfer and payment lines, and
// the group of the payor's unapplied payments. Billing staff flag rows and
// record payor payments, apply and transfer money, delete invoices, unapply
// or void payments, reprint and search the payor's invoices.
#pragma once

#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraPayorAccountViews.h"
#include "Seams.h"

#include <QStringList>

class QLineEdit;

// The small search dialog (caption, label, text); true on OK.
constexpr TSeam<bool(const QString &ACaption, const QString &ALabel, QString &AText)> PayorInvoiceSearchDialog{
    "Accounts.PayorInvoices.SearchDialog"};

class TKalmoraPayorActivityByInvoiceModuleForm : public TKalmoraCustomActivitiesModuleForm, public TKalmoraInvoiceTreeGrid
{
    Q_OBJECT
public:
    explicit TKalmoraPayorActivityByInvoiceModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraPayorActivityByInvoiceModuleForm() override;

    // ---- controls -----------------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QLabel *lblLocations = nullptr;
    QComboBox *cbxLocations = nullptr;
    QLabel *lblDisplayOrder = nullptr;
    QComboBox *cbxDisplayOrder = nullptr;
    QComboBox *cbxOption = nullptr;
    QLineEdit *edtClientName = nullptr;
    QWidget *gbxApplyOverpayments = nullptr;
    // The bar's controls; the members below name them.
    TKalmoraOverpaymentControls Overpayment;
    QLineEdit *edtTotalOverpayments = nullptr;
    QLineEdit *edtAppliedPayments = nullptr;
    QPushButton *btnApplyPayment = nullptr;
    QPushButton *btnAutoApplyOldest = nullptr;
    QPushButton *btnClose = nullptr;
    // The grid and its other columns come with TKalmoraInvoiceTreeGrid.
    TKTextColumn *colClientName = nullptr;

    // ---- actions ------------------------------------------------------------------
    TCustomAction *actEditPayment = nullptr;
    TCustomAction *actPrint = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actFlagCurrentLine = nullptr;
    TCustomAction *actUnflagCurrentLine = nullptr;
    TCustomAction *actFlagAll = nullptr;
    TCustomAction *actUnflagAll = nullptr;
    TCustomAction *actPayment = nullptr;
    TCustomAction *actApplyoverpayments = nullptr;
    TCustomAction *actActivityByServices = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actContactLogs = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actSearch = nullptr;
    TCustomAction *actComments = nullptr;
    TCustomAction *actDeleteServices = nullptr;
    TCustomActionList *InvisibleActions = nullptr;
    TCustomAction *actApplyOverPayment = nullptr;
    TCustomAction *actAutoApplyOldest = nullptr;
    TCustomActionList *actSubmissionRemittanceHistory = nullptr;
    TCustomAction *actHistory = nullptr;
    // One action per transfer target, rebuilt when the menu opens.
    TCustomActionList *actTransferBalance = nullptr;

    // ---- state ----------------------------------------------------------------------
    QString FPayorName;
    int FTotalItems = 0;
    bool FHasOverpayments = false;
    QString FOverpaymentHeader;
    TKalmoraAccountFlags FFlags{6};
    TStringList *FInvoiceSelections = nullptr;
    TStringList *FInvoiceFeeSelections = nullptr;
    TStringList *FFeeTaxSelections = nullptr;
    TStringList *FPaymentHeaderSelections = nullptr;
    TStringList *FOverpaymentSelections = nullptr;
    TStringList *FTransferSelections = nullptr;
    TKalmoraExpandMemory FExpandLevel0;
    QStringList FSearchResults;
    int FSearchIndex = -1;
    bool FProcessingOverpayment = false;
    bool FInvoiceSelectionOnly = false;
    TKalmoraAccountTreeLoad *FLoad = nullptr;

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
    TKalmoraTransaction *TransactionOf(int ARow) const;
    void BeginOverpaymentProcessing();
    void EndOverpaymentProcessing();
    void BuildTransferTargets();
    void TransferBalanceTo(int ATarget);
    void ChangeInvoiceStyle(int AStyleID);
    void BuildPopupMenu(QMenu *AMenu);
    // Search navigation; false without hits.
    bool SearchFirst();
    bool SearchLast();
    bool SearchNext();
    bool SearchPrevious();
    bool GoToSearchResult(int AIndex);
    void ClearInvoiceSearch();

    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;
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
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateOptionBar();
    void CreateOverpaymentBar();
    void CreateGrid();
    void CreateGridEvents();
    void CreateFlagEvents();
    void CreateActions();
    void CreatePublicActions();
    void CreateInvisibleActions();
    void FillLocations();
    void ChooserChanged(const QString &AContext, const QVariant &AValue);
    void SetChoosersEnabled(bool AEnabled);
    void LoadEnded();
    void FillInvoiceRow(int ARow);
    int AddTreeRow(int AParentRow, TKalmoraTransaction *ATransaction, bool AFlagged);
    TKalmoraTransaction *CreateInvoiceTransaction(TKalmoraTransaction *AParent, TDataSet *ADataSet);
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
    bool DeleteInvoices();
    bool UnapplyPayments();
    bool DeleteOverpayments();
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
    bool Access(int ARight) const;
    int PayorID() const;
    int LocationContext() const;
    int LoginLocation() const;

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
    static int ID() { return 10022; }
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
