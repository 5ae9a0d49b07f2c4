// One client's account for one incident by payment: every payment at the
// top, and under it what became of the money (the services it paid, what is
// still unapplied, its reversals and transfers). Staff void payments and
// reversals, unapply applied amounts, reverse and transfer payments, change
// a payment's method, location or comment and print receipts from here.
#pragma once

#include "Accounts/KalmoraClientAccountView.h"
#include "Accounts/KalmoraPayorAccountViews.h"
#include "KalmoraClasses.Charges.h"
#include "Catalogue/KalmoraModules.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;
class TDataSet;
class TKGrid;
class TKImageColumn;
class TKNumberColumn;
class TKTextColumn;
class TKTreeColumn;
class TStringList;

// What a row of the payment tree carries: its transaction.
class TKalmoraPaymentRowData : public QObject
{
public:
    explicit TKalmoraPaymentRowData(TKalmoraTransaction *AParent) : Transaction(AParent) {}
    TKalmoraTransaction Transaction;
};

class TKalmoraClientActivityByPaymentModuleForm : public TKalmoraClientAccountViewForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivityByPaymentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientActivityByPaymentModuleForm() override;

    // ---- controls -------------------------------------------------------------------
    QComboBox *cbxOptions = nullptr;
    QLabel *lblFoundPayments = nullptr;
    QLineEdit *edtDescription = nullptr;
    TKGrid *grdPayments = nullptr;
    TKTreeColumn *colTreeNode = nullptr;
    TKImageColumn *colSelection = nullptr;
    TKImageColumn *colStatus = nullptr;
    TKImageColumn *colTransactionType = nullptr;
    TKTextColumn *colDate = nullptr;
    TKTextColumn *colChargedTo = nullptr;
    TKTextColumn *colQuantity = nullptr;
    TKTextColumn *colCode = nullptr;
    TKTextColumn *colDescription = nullptr;
    TKTextColumn *colProvider = nullptr;
    TKNumberColumn *colCharged = nullptr;
    TKNumberColumn *colBilled = nullptr;
    TKNumberColumn *colPaid = nullptr;
    TKNumberColumn *colOtherPaid = nullptr;
    TKNumberColumn *colDue = nullptr;

    // ---- actions ----------------------------------------------------------------------
    TCustomAction *actSelectAllLines = nullptr;
    TCustomAction *actDeselectAllLines = nullptr;
    TCustomAction *actSearch = nullptr;

    // ---- state --------------------------------------------------------------------------
    // Payment headers (6, 7), applied (2, 4), unapplied (8), reversals (11)
    // and payment transfers (12).
    TKalmoraAccountFlags FFlags{5};
    TStringList *FPaymentHeaderSelections = nullptr;
    TStringList *FAppliedPaymentSelections = nullptr;
    TStringList *FUnappliedPaymentSelections = nullptr;
    TStringList *FReversePaymentSelections = nullptr;
    TStringList *FPaymentTransferHeaderSelections = nullptr;
    bool FPaymentSelectionOnly = false;
    TKalmoraExpandMemory FExpandLevel0;
    // Search hits: payment IDs in grid order with their rows, and sorted.
    QList<std::pair<int, int>> FSearchResults;
    QList<int> FSortedSearchResults;
    int FSearchIndex = -1;

    // ---- operations ---------------------------------------------------------------------
    void LoadPayments(int AIncidentID, int AOptions);
    // Rebuilds the tree from a payment list (payments, their children, the totals row).
    void BuildPayments(TDataSet *ADataSet);
    virtual void RefreshPayments();
    // Reads the lines of a payment row before it opens (the payor's view
    // reads them late); the client's arrive with the list.
    virtual void LoadDetails(int ARow) {}
    // The rows are built and the flags still wait for theirs: a view that
    // reads its lines late reads those of the rows left open now, so that
    // their flags come back.
    virtual void ReadOpenRows() {}
    TStringList *SelectionListOf(int ATransType) const;
    void UpdateSelection(TKalmoraTransaction *ATransaction, bool ASelected);
    int FlaggedCount() const;
    void UpdatePaymentStatus();
    TKalmoraTransaction *TransactionOf(int ARow) const;
    // Adds the payments whose description holds the edit's text to the hits.
    void Search();
    void ClearSearch();
    // The next (AForward) or previous hit, wrapping around.
    void MoveToHit(bool AForward);
    void DeleteSelected();
    // "Change Payment Location": the locations, the payment's checked.
    void FillLocationMenu(QMenu *AMenu);
    void ChangePaymentLocation(int ALocationID);

    void GetHotKeys(QString &AText) override;

    // ---- published functions (the Actions menu); -1 asks whether they can run ----
    Q_INVOKABLE QVariant ReversePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant TransferPayment(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePaymentReceipts(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowWordDocument(const QVariantList &Args);

    // The dialogs and reports these actions open (tests); unset, the real ones run.
    struct TOperations
    {
        std::function<bool(int PaymentHeaderID, int PaymentID)> EditPaymentMethod;
        std::function<void(TStrings *Payments)> ReversePaymentList;
        std::function<bool(int PaymentID, int &IncidentID, Currency &Amount)> TransferPaymentDialog;
        std::function<bool(const QString &ATitle, QString &Comments)> CommentDialog;
        std::function<void(const QString &PaymentHeaderIDs, const QString &PaymentIDs, bool WithDetails)>
            PrintPaymentReceipt;
    } Operations;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    QWidget *ViewGrid() const override;
    void RefreshView() override { RefreshPayments(); }
    void ClientSwitched() override { FFlags.Clear(); }
    void RestoreContexts() override;
    void OpenView(int ALocationID) override;

    void CreateOptionBar();
    void CreateGrid();
    void CreateGridEvents();
    void CreateActions();
    virtual void FillRow(int ARow);
    void FillFooters(TDataSet *ADataSet);
    // A row for the transaction made last; flagged from its list or its payment.
    void AddPaymentRow(TKalmoraTransaction *ATransaction, QObject *AData);
    void AddChildRow(int AParentRow, TKalmoraTransaction *ATransaction, QObject *AData);
    void SetExpansion(int ARow);
    void SetAmountColumnsVisible(int AServiceLocationID);
    virtual void FilterChanged(bool AIncident);
    void EditPayment();
    void Comments();
    void DoTransferPayment();
    void PrintReceipts(bool AWithPayments, bool AWithDetails);
    // The flagged rows of a list whose payment row is not flagged, as comma text.
    QString OwnFlagged(const TStringList *AList) const;
    int OptionsContext() const;

    std::vector<std::unique_ptr<TKalmoraPaymentRowData>> FPayments;
    bool FLoading = false;
    // Voiding flagged reversals needs the unapply right and its confirmation.
    bool FReversalsNeedUnapply = false;
};

class TKalmoraClientActivityByPaymentModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int Options MEMBER FOptions)
    Q_PROPERTY(QString ExpandLevel0 MEMBER FExpandLevel0)
public:
    explicit TKalmoraClientActivityByPaymentModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ClientPayments; }
    static int GroupID() { return 1; }
    static QString ModuleName() { return QStringLiteral("M_0_4"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static int LargeImageIndex() { return 11; }
    static int SmallImageIndex() { return 46; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Payment)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraClientActivityByPaymentModuleForm>(); }

    int FClientID = 0;
    int FIncidentID = 0;
    int FOptions = 0;
    QString FExpandLevel0;
};
