// One payor's account by service: the client incidents whose services the
// payor is charged for, each incident's services with their charge lines,
// transfers, invoices and payments (fetched when the incident is opened or
// flagged), and the payor's unapplied payments. Flags are kept by ID per
// row kind and survive reloads; the open incidents and services are kept in
// the module's contexts.
#pragma once

#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraPayorAccountView.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

class QLineEdit;

class TKalmoraPayorActivityByServiceModuleForm : public TKalmoraPayorAccountViewForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorActivityByServiceModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraPayorActivityByServiceModuleForm() override;

    // Row kinds ("TRANSACTION_TYPE").
    enum TTransType {
        ttIncident = 0, ttService = 1, ttFee = 2, ttFeeTax = 3, ttTransferFrom = 4, ttInvoice = 5, ttPayment = 6,
        ttOverpaymentHeader = 7, ttOverpayment = 8, ttTransferTo = 9, ttTotals = 10
    };
    // Modes of ResetSelections: every flag gone, transactions detached
    // before a rebuild, what stayed detached dropped after it.
    enum TResetMode { rsClear = 0, rsDetach = 1, rsDrop = 2 };

    // ---- controls -----------------------------------------------------------------
    QLabel *lblShow = nullptr;
    TKGrid *grdTransactions = nullptr;
    TKTreeColumn *colTreeNode = nullptr;
    TKImageColumn *colSelection = nullptr;
    TKImageColumn *colStatus = nullptr;
    TKImageColumn *colTransactionType = nullptr;
    TKTextColumn *colClientName = nullptr;
    TKTextColumn *colDate = nullptr;
    TKTextColumn *colQuantitySummary = nullptr;
    TKNumberColumn *colQty = nullptr;
    TKNumberColumn *colUnits = nullptr;
    TKNumberColumn *colDuration = nullptr;
    TKNumberColumn *colVisits = nullptr;
    TKTextColumn *colCode = nullptr;
    TKTextColumn *colDescription = nullptr;
    TKTextColumn *colProvider = nullptr;
    TKNumberColumn *colCharged = nullptr;
    TKNumberColumn *colBilled = nullptr;
    TKNumberColumn *colAdjustments = nullptr;
    TKNumberColumn *colPaid = nullptr;
    TKNumberColumn *colDue = nullptr;

    // ---- actions ------------------------------------------------------------------
    TCustomAction *actEditTreatment = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actPayments = nullptr;
    TCustomActionList *actResubmission = nullptr;
    TCustomAction *actResubmit = nullptr;
    TCustomActionList *actSubmissionNote = nullptr;
    TCustomAction *actSetSubmissionNote = nullptr;
    TCustomAction *actActivityByInvoices = nullptr;
    // The buttons of the apply-overpayment mode.
    TCustomAction *actApplyPayment = nullptr;

    // ---- state ----------------------------------------------------------------------
    bool FProcessingOverPayment = false;
    TKalmoraExpandMemory FExpandLevel1{QStringLiteral("ExpandLevel1")};
    TKalmoraAccountFlags FFlags{8};
    TStringList *FIncidentSelections = nullptr;
    TStringList *FTransactionSelections = nullptr;
    TStringList *FTransactionFeeSelections = nullptr;
    TStringList *FFeeTaxSelections = nullptr;
    TStringList *FTransferSelections = nullptr;
    TStringList *FInvoiceSelections = nullptr;
    TStringList *FPaymentSelections = nullptr;
    TStringList *FOverpaymentSelections = nullptr;

    // ---- the tree ---------------------------------------------------------------------
    void LoadTransactions();
    // One pass over a "PayorTransactions" answer, with or without services and lines.
    void BuildTree(TDataSet *ADataSet);
    // The services and lines of an incident row not opened yet.
    void LoadIncidentTransactions(int ARow);
    // Adds a child row, flagged when its ID is or its parent row is.
    int AddChildTransaction(int AParentRow, TKalmoraTransaction *ATransaction);
    void FillRow(int ARow);
    void ResetSelections(TResetMode AMode);
    TStringList *SelectionListOf(int ATransType) const;
    void UpdateSelection(TKalmoraTransaction *ATransaction, bool AFlagged);
    int CountFlagged() const;
    // The status line; in the apply-overpayment mode, with AWithAmounts, the amounts too.
    void UpdateStatus(bool AWithAmounts = true);
    void RunClientSearch();
    // A search function of "SERVICE_CONTACT" (payor, text, option, location)
    // whose incident IDs become the hits; AWaitBox shows the wait box while it runs.
    void RunSearch(const QString &AFunc, const QString &AText, bool AWaitBox = false);

    // ---- actions -----------------------------------------------------------------------
    // Invoices the payor's unbilled lines (those flagged, or all), one
    // invoice run per incident in one batch, then prints the batch.
    void ProduceInvoice();
    // Records a payor payment over the flagged lines (or the payor's unpaid
    // lines): several lines or services go to the apply-payments dialog,
    // one or none to the single payment, posted in batches.
    void Payments();
    // F2: the flagged service in the treatment dialog, or the flagged
    // payment's method.
    void EditTreatment();
    bool CanEditTreatment() const;
    // The comment of the current service or unapplied payment; no reload.
    void Comments();
    // Deletes what is flagged, kind by kind, each with its right: services
    // (their lines go with them), payments, unapplied payments, transfers,
    // invoices; style-21 claims are voided with the clearing house first.
    void DeleteServices();
    bool CanDelete() const;
    // The delete question for what is flagged now.
    QString DeleteQuestion() const;
    // Invoices flagged: reprinted; else the flagged payments' receipts.
    void Print();
    void PrintFlaggedInvoices();
    void PrintFlaggedPaymentReceipts(bool AWithPayment);
    // The apply-overpayment mode: its controls instead of the location chooser.
    void EnterOverpaymentMode();
    void LeaveOverpaymentMode();
    // The flagged unapplied payment spent on the flagged lines through the
    // apply-overpayment dialog, or on the payor's oldest lines.
    void ApplyOverpaymentToLines();
    void AutoApplyOldest();
    // Ctrl+F12 on a service: commits it and reloads.
    void CommitCurrentService();
    void BuildPopupMenu(QMenu *AMenu);
    // The current invoice, billed to a party other than the client, in another style.
    void ChangeInvoiceStyle(int AStyle);
    void BuildTransferTargets() override;
    // The flagged charge lines and transfers (ID above 0), each once.
    QString TransferLineKeys() const;
    // After an action changed data: no flags, the whole tree again.
    void ClearFlagsAndUpdate();

    // ---- the published functions (the Actions menu); -1 asks whether they can run ----
    Q_INVOKABLE QVariant ProduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ReversePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ApplyOverpayments(const QVariantList &Args);
    Q_INVOKABLE QVariant TagForResubmission(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientBySIN(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferBalance(const QVariantList &Args);
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePaymentReceipts(const QVariantList &Args);

    void EventOccurred(int AEventID, int AEventResult) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    TKGrid *ViewGrid() const override;
    void RefreshView() override { LoadTransactions(); }
    void ClearFlags() override { ResetSelections(rsClear); }
    void PayorSwitched() override;
    bool SearchRow(const TKalmoraTransaction *ATransaction) const override;
    void ForgetExpansion(TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateOptionBar();
    void CreateGrid();
    void CreateGridEvents();
    void CreateFlagEvents();
    void CreateActions();
    void CreateLineActions();
    void CreateOverpaymentActions();
    // The lines Payments works on, with the rows they belong to.
    void GatherPaymentLines(QStringList &AUnpaid, TStringList &AChosen, QStringList &AParents,
                            std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> &ATemporary);
    void FillLocations();
    void ShowColumns();
    void SetFooters(TDataSet *ADataSet, bool AServiceSeen);
    TKalmoraTransaction *CreateTransaction(TKalmoraTransaction *AParent, TDataSet *ADataSet);
    // A row of "PayorTransactions" or "PAYOR_INCIDENTTRANSACTIONS" as a transaction.
    static void ReadTransaction(TKalmoraTransaction &ATransaction, TDataSet *ADataSet);
    int AddTopRow(TKalmoraTransaction *ATransaction, bool AFlagged);
    // Opens a row again when its key is remembered (level 0 or 1).
    void RestoreExpansion(int ARow);
    // The incident row of a row: itself, its parent or its grandparent.
    const TKalmoraTransaction *IncidentOf(const TKalmoraTransaction *ATransaction) const;
    bool SearchHit(const TKalmoraTransaction *ATransaction) const;
    // The charge lines ProduceInvoice may bill among the flagged rows; false
    // when a line is flagged but none of them can be billed.
    bool PaymentsFlagged() const;
    // The flagged unapplied payments' keys, then the flagged payments'.
    QStringList FlaggedPaymentKeys() const;
    bool InvoiceCandidates(const TStringList &AUnbilled, QStringList &ACandidates);
    // The deletion's steps after the question; AChanged turns true as soon
    // as a call is made, so a later step's failure still reloads.
    void DeleteFlagged(int AHeaderToVoid, QStringList &AClaims, bool &AChanged);
    // Tries to void the claims (last first); warns about those that stay.
    void VoidClaims(QStringList AClaims);

    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> FTransactions;
    bool FUpdatingTree = false;
    bool FServiceSeen = false;
};

class TKalmoraPayorActivityByServiceModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
    Q_PROPERTY(int PayorID MEMBER FPayorID)
    Q_PROPERTY(QString ClientName MEMBER FClientName)
    Q_PROPERTY(QString Option MEMBER FOption)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(QString ExpandLevel0 MEMBER FExpandLevel0)
    Q_PROPERTY(QString ExpandLevel1 MEMBER FExpandLevel1)
public:
    explicit TKalmoraPayorActivityByServiceModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::PayorServices; }
    static int GroupID() { return 0; }
    static QString ModuleName() { return QStringLiteral("M_0_E"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static int LargeImageIndex() { return 11; }
    static int SmallImageIndex() { return 22; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Service)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPayorActivityByServiceModuleForm>(); }

    int FPayorID = 0;
    QString FClientName;
    QString FOption = QStringLiteral("Y");
    int FLocationID = 0;
    QString FExpandLevel0;
    QString FExpandLevel1;
};
