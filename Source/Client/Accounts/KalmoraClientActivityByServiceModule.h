// The client account by service: one client's incident as a tree, every
// service a top row with its charge lines, taxes, transfers, invoices and
// payments beneath it (fetched when the service is first expanded or
// flagged), the incident's unapplied payments under a top row of their own,
// the incident's totals in the footer. The actions work on the IDs flagged,
// one list per row kind; a reload flags again the rows of the same key (the
// row's kind and ID under the rows above it), since an invoice of two
// services shows under each and its rows are flagged one by one.
#pragma once

#include "Accounts/KalmoraClientAccountView.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TKBalloonHint;
class TKComboBox;
class TKGrid;
class TKImageColumn;
class TKNumberColumn;
class TKRow;
class TKTextColumn;
class TKTreeColumn;
class TStringList;

class TKalmoraClientActivityByServiceModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QString Option MEMBER FOption)
    Q_PROPERTY(bool AllExpanded MEMBER FAllExpanded)
    Q_PROPERTY(QString ExpandLevel0 MEMBER FExpandLevel0)
public:
    explicit TKalmoraClientActivityByServiceModule(QObject *AOwner = nullptr);
    static QString ModuleName() { return QStringLiteral("M_0_3"); }
    static int ID() { return KalmoraScreens::ClientServices; }
    static int GroupID() { return 1; }
    static int LargeImageIndex() { return 11; }
    static int SmallImageIndex() { return 21; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Service)"); }
    static TKCustomModuleFormClass FormClass();

    int FClientID = -1;
    int FIncidentID = -1;
    QString FOption = QStringLiteral("X");
    bool FAllExpanded = false;
    QString FExpandLevel0;
};

class TKalmoraClientActivityByServiceModuleForm : public TKalmoraCustomActivitiesModuleForm,
                                                  public TKalmoraClientJumpActions
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivityByServiceModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientActivityByServiceModuleForm() override;

    // Row kinds of the tree ("TRANSACTION_TYPE").
    enum TTransType {
        ttService = 1, ttFee = 2, ttFeeTax = 3, ttTransferFrom = 4, ttInvoice = 5, ttPayment = 6,
        ttOverpaymentHeader = 7, ttOverpayment = 8, ttTransferTo = 9, ttTotals = 10
    };
    // Modes of ResetSelections.
    enum TResetMode { rsClear = 0, rsDetach = 1, rsDrop = 2 };

    // ---- layout -----------------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QLabel *lblTotalCharges = nullptr;
    TKComboBox *cbxOption = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKGrid *grdTransactions = nullptr;
    TKTreeColumn *colTreeNode = nullptr;
    TKImageColumn *colSelection = nullptr;
    TKImageColumn *colStatus = nullptr;
    TKImageColumn *colTransactionType = nullptr;
    TKTextColumn *colDate = nullptr;
    TKTextColumn *colChargedTo = nullptr;
    TKTextColumn *colQuantitySummary = nullptr;
    TKNumberColumn *colQty = nullptr;
    TKNumberColumn *colUnits = nullptr;
    TKNumberColumn *colDuration = nullptr;
    TKNumberColumn *colVisits = nullptr;
    TKTextColumn *colCode = nullptr;
    TKTextColumn *colDescription = nullptr;
    TKTextColumn *colProvider = nullptr;
    // Amount columns hold the exact amount as text; the kind's rules and
    // the money mask shape what they show (DisplayText).
    TKTextColumn *colCharged = nullptr;
    TKTextColumn *colBilled = nullptr;
    TKTextColumn *colAdjustments = nullptr;
    TKTextColumn *colPaid = nullptr;
    TKTextColumn *colDue = nullptr;
    // The apply-overpayments panel.
    QWidget *pnlApplyOverpayments = nullptr;
    QLineEdit *edtUnappliedPayments = nullptr;
    QLineEdit *edtAppliedPayments = nullptr;
    TKBalloonHint *BalloonHint = nullptr;
    QMenu *popTransactions = nullptr;

    // ---- actions ------------------------------------------------------------------
    // (The jumps to the client's other screens come with TKalmoraClientJumpActions.)
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actEditTreatment = nullptr;
    TCustomAction *actPrint = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actSelectCurrentLine = nullptr;
    TCustomAction *actDeselectCurrentLine = nullptr;
    TCustomAction *actSelectAllLines = nullptr;
    TCustomAction *actDeselectAllLines = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actPayment = nullptr;
    TCustomAction *actApplyoverpayments = nullptr;
    TCustomAction *actIncidentMeasure = nullptr;
    TCustomAction *actComments = nullptr;
    TCustomAction *actDeleteServices = nullptr;
    TCustomAction *actTransactionDetails = nullptr;
    // Context-menu and panel actions.
    TCustomActionList *actContext = nullptr;
    TCustomAction *actResubmit = nullptr;
    TCustomAction *actHistory = nullptr;
    TCustomAction *actSetSubmissionNote = nullptr;
    TCustomAction *actAttachments = nullptr;
    TCustomAction *actApplyPayment = nullptr;
    TCustomAction *actAutoApplyOldest = nullptr;
    TCustomAction *actAutoApplyDaily = nullptr;
    // One action per transfer target, rebuilt by LoadTransferParties.
    TCustomActionList *actTransferBalance = nullptr;

    TKalmoraClientActivityByServiceModule *ServiceModule() const;

    // ---- the tree ----------------------------------------------------------------------
    void LoadTransactions(int AIncidentID);
    void RefreshTransactions();
    void LoadServiceDetails(int ARow);
    void LoadSelectedServiceDetails();
    void ResetSelections(TResetMode AMode);
    TStringList *SelectionListOf(int ATransType) const;
    void UpdateSelection(TKalmoraTransaction *ATransaction, bool AFlagged);
    int FlaggedCount() const;
    void UpdateStatus(bool AWithPanel = false);
    QString StatusText() const;
    // The transaction of a row (null for none).
    TKalmoraTransaction *TransactionOf(int ARow) const;
    int TransTypeOf(int ARow) const;
    int RowOf(const TKalmoraTransaction *ATransaction) const;
    bool Flagged(int ARow) const;
    // Changes a row's flag through the flag rules; false when refused.
    bool SetFlag(int ARow, bool AFlagged);
    // A click in the flag column (tax rows refuse it).
    void SelectionClick(int ARow);
    void SetRowExpanded(int ARow, bool AExpanded);
    void HeaderClick(int ACol);
    void IncidentChange();
    void OptionChange();
    // The text a cell shows after the column's formatting rules.
    QString DisplayText(int ACol, int ARow) const;
    // Ctrl+F12 on a service: commits it and reloads.
    void CommitCurrentService();

    const QString &ClientName() const { return FClientName; }
    const QString &ContactType() const { return FContactType; }
    int TotalItems() const { return FTotalItems; }
    bool HasOverpayments() const { return FHasOverpayments; }
    const QString &OverpaymentHeader() const { return FOverpaymentHeader; }
    TStringList *TransactionSelections() const { return FTransactionSelections.get(); }
    TStringList *FeeSelections() const { return FFeeSelections.get(); }
    TStringList *FeeTaxSelections() const { return FFeeTaxSelections.get(); }
    TStringList *TransferSelections() const { return FTransferSelections.get(); }
    TStringList *InvoiceSelections() const { return FInvoiceSelections.get(); }
    TStringList *PaymentSelections() const { return FPaymentSelections.get(); }
    TStringList *OverpaymentSelections() const { return FOverpaymentSelections.get(); }
    TStringList *ExpandLevel0() const { return FExpandLevel0.get(); }

    // ---- actions -----------------------------------------------------------------------
    void NewTreatment();
    void EditTreatment();
    bool CanEditTreatment() const;
    void DeleteServices();
    bool CanDelete() const;
    // The delete question for what is flagged now (without the caution).
    QString DeleteQuestion() const;
    void Payments();
    void ProduceInvoice();
    void Print();
    void UpdatePrintAction();
    void ShowApplyOverpayments();
    void CloseApplyOverpayments();
    void ApplyPayment();
    void AutoApplyOldest();
    void AutoApplyDaily();
    Currency GetAppliedAmount();
    void LoadTransferParties();
    // Asks the transfer's date and comment, then TransferBalanceTo.
    void TransferBalance(int APartyID);
    // Moves the flagged lines' balances to the party (-1 the client), offers
    // the client's unapplied payments for them, reloads.
    void TransferBalanceTo(int APartyID, const QDateTime &ADate, const QString &AComment);
    void Resubmit();
    void SetSubmissionNote();
    void Comments();
    void TransactionDetails();
    void IncidentMeasure();
    void FlagAll(bool AFlagged);
    // Rebuilds the context menu for the current row.
    void BuildContextMenu();
    void ChangeInvoiceStyleClick(int AStyle);
    // "Fee IDs": the flagged charge lines, then the flagged transfers with
    // an ID above 0 not listed yet.
    QStringList FeeIDs() const;
    // The flagged charge lines and transfers with an ID above 0, with their rows.
    void FlaggedFeeRows(TStrings *AList) const;
    int SelectedIncident() const;

    // ---- the published functions ---------------------------------------------------------
    Q_INVOKABLE QVariant NewTreatment(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ApplyOverpayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ReversePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePaymentReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferBalance(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferPayment(const QVariantList &Args);
    Q_INVOKABLE QVariant TagForResubmission(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowWordDocument(const QVariantList &Args);

    // ---- what the main window asks -----------------------------------------------------
    void GetHotKeys(QString &AText) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildLayout();
    void BuildOptionBar(QVBoxLayout *AColumn);
    void BuildTransactionsGrid(QVBoxLayout *AColumn);
    void BuildApplyOverpaymentsPanel(QVBoxLayout *AColumn);
    void BuildActions();
    void BuildRecordActions();
    void BuildFlagActions();
    void BuildBillingActions();
    void BuildLaunchActions();
    void BuildServiceActions();
    void BuildContextActions();
    TCustomAction *AddPublicAction(const char *AName, const QString &ACaption, const QString &AHint,
                                   const QKeySequence &AKey = QKeySequence());
    void AddPublicSeparator();
    // The jumps to the client's other screens, for the client and incident the actions work on.
    TKalmoraClientJumps Jumps();
    std::function<void(TCustomAction *)> EnabledByRight(int ARight);
    // The client and incident the actions work on, -1 when none.
    int ActionClientID();
    int ActionIncidentID();
    int FPublicSeparators = 0;
    void BindGrid();
    // Small pictures of the row kinds, by kind number.
    TKalmoraTransaction *CreateTransaction(TKalmoraTransaction *AParent, TDataSet *ADataSet);
    void FillRow(int ARow);
    Currency FillTransactionRows(TDataSet *ADataSet);
    // Adds a child row for the transaction under the top row; flagged with
    // its service when that one is.
    void AddChild(int ATopRow, TKalmoraTransaction *ATransaction, bool ATopFlagged);
    // Shows a row's flag and keeps its key among the flagged rows.
    void ShowFlag(int ARow, bool AFlagged);
    void ApplyExpansion(int ATopRow);
    void FillFooters(TDataSet *ADataSet);
    void SetAmountColumnsVisible(int ALocationID);
    bool FlagAllowed(int ARow, bool AFlagged) const;
    void FlagChanged(int ARow, bool AFlagged);
    void StoreExpandLevel0();
    void RefreshModule();
    void ClearAndRefresh();
    bool IsTopFlagged(const TKalmoraTransaction *ATransaction) const;
    int CountFlagged(const TStringList *AList, int ATransType) const;
    // The flagged IDs of a list as a comma text, in list order.
    static QString CommaText(const TStringList *AList);
    bool CurrentRowIs(int ATransType) const;
    void DrawWarning(QPainter &ACanvas, int ACol, int ARow, const QRect &ARect);
    // The deletion's parts, in order; each part notes in the tally what it did.
    struct TDeleteTally {
        bool Changed = false;
        bool ServicesWithoutLines = false;
        bool NothingChanged = false; // the server deleted none of what was sent (gone already)
        void Sent(bool ADeleted)
        {
            Changed = Changed || ADeleted;
            NothingChanged = NothingChanged || !ADeleted;
        }
    };
    bool DeleteParts(int APaymentHeader);
    void DeleteFlaggedServices(TDeleteTally &ATally);
    void DeleteLoosePayments(TDeleteTally &ATally);
    void DeleteOverpayments(int APaymentHeader, TDeleteTally &ATally);
    void DeleteLooseTransfers(TDeleteTally &ATally);
    void DeleteLooseInvoices(TDeleteTally &ATally);
    void ReportDeleteTally(const TDeleteTally &ATally);
    bool UnderFlaggedService(const TKalmoraTransaction *ATransaction) const;
    // A published function that stands for an action: its enabled state
    // asked (-1), or the action run.
    QVariant RunOrAsk(TCustomAction *AAction, const QVariantList &Args);
    // The flagged unapplied payments, then the flagged payments, comma-joined.
    QString FlaggedPaymentIDs() const;
    // Voids the style-21 claims of the invoice numbers; answers those voided
    // (or needing none) and notes the rest.
    QStringList VoidClaims(const QStringList &ANumbers);
    QStringList FNotVoided;
    QStringList FVoidedPrepared;

    QString FClientName;
    QString FContactType;
    int FTotalItems = 0;
    QString FOverpaymentHeader;
    bool FHasOverpayments = false;
    bool FLoading = false;
    std::vector<std::unique_ptr<TKalmoraTransaction>> FTransactions;
    QHash<const TKRow *, TKalmoraTransaction *> FRowTransactions;
    std::unique_ptr<TStringList> FTransactionSelections;
    std::unique_ptr<TStringList> FFeeSelections;
    std::unique_ptr<TStringList> FFeeTaxSelections;
    std::unique_ptr<TStringList> FTransferSelections;
    std::unique_ptr<TStringList> FInvoiceSelections;
    std::unique_ptr<TStringList> FPaymentSelections;
    std::unique_ptr<TStringList> FOverpaymentSelections;
    std::unique_ptr<TStringList> FExpandLevel0;
    // The keys of the rows flagged (its kind and ID under those of the rows above), kept over a reload.
    QSet<QString> FFlaggedRows;
};
