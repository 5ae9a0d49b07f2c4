// What a payor's account views by invoice and by service share: the option
// bar's choosers and client search box, the apply-overpayment controls, the
// tree loaded in the background, the payor chosen in the caption bar, the
// search hits stepped through, the list's Enter and Delete keys, and the
// actions both views have.
#pragma once

#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraPayorAccountViews.h"
#include "Seams.h"
#include "Shell/KalmoraActionRows.h"

#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TDataSet;
class TKGrid;

// The small search dialog (caption, label, text); true on OK.
constexpr TSeam<bool(const QString &ACaption, const QString &ALabel, QString &AText)> PayorInvoiceSearchDialog{
    "Accounts.PayorInvoices.SearchDialog"};

class TKalmoraPayorAccountViewForm : public TKalmoraCustomActivitiesModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorAccountViewForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraPayorAccountViewForm() override;

    // ---- controls -----------------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QComboBox *cbxOption = nullptr;
    QLabel *lblLocations = nullptr;
    QComboBox *cbxLocations = nullptr;
    QLineEdit *edtClientName = nullptr;
    TKalmoraOverpaymentControls Overpayment;

    // ---- actions both views have ------------------------------------------------------
    TCustomAction *actPrint = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actFlagCurrentLine = nullptr;
    TCustomAction *actUnflagCurrentLine = nullptr;
    TCustomAction *actFlagAll = nullptr;
    TCustomAction *actUnflagAll = nullptr;
    TCustomAction *actApplyoverpayments = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actContactLogs = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actSearch = nullptr;
    TCustomAction *actComments = nullptr;
    TCustomAction *actDeleteServices = nullptr;
    // The buttons of the apply-overpayment mode.
    TCustomActionList *InvisibleActions = nullptr;
    TCustomAction *actAutoApplyOldest = nullptr;
    // The pop-up menu's line actions.
    TCustomActionList *actSubmissionRemittanceHistory = nullptr;
    TCustomAction *actHistory = nullptr;
    // One action per transfer target, rebuilt when asked.
    TCustomActionList *actTransferBalance = nullptr;

    // ---- state ----------------------------------------------------------------------
    QString FPayorName;
    int FTotalItems = 0;
    bool FHasOverpayments = false;
    QString FOverpaymentHeader;
    TKalmoraExpandMemory FExpandLevel0;
    // Search hits: the IDs of the rows SearchRow knows.
    QStringList FSearchResults;
    int FSearchIndex = -1;
    TKalmoraAccountTreeLoad *FLoad = nullptr;

    TKalmoraTransaction *TransactionOf(int ARow) const;
    // Search navigation; false without a hit shown.
    bool SearchFirst();
    bool SearchLast();
    bool SearchNext();
    bool SearchPrevious();
    void ClearSearch();

    // Refills actTransferBalance with the places the flagged lines' balances can go.
    virtual void BuildTransferTargets() = 0;

    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    // The transfer targets (20080), built afresh each time the main window asks.
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;

protected:
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // ---- the view's own steps --------------------------------------------------------------
    // The tree of the view.
    virtual TKGrid *ViewGrid() const = 0;
    // Reads the tree again in the background.
    virtual void RefreshView() = 0;
    // Every flag gone.
    virtual void ClearFlags() = 0;
    // Another payor was chosen: the view's own modes end and its flags go.
    virtual void PayorSwitched() = 0;
    // The rows of the tree a search hit names.
    virtual bool SearchRow(const TKalmoraTransaction *ATransaction) const = 0;
    // A chooser changed: the expanded rows are forgotten.
    virtual void ForgetExpansion(TKCustomModule *AModule);
    // The tree was loaded (or not): the payor's notes and key information beside it.
    virtual void LoadEnded();

    // Rows of the action tables both views have: the payor's payments and
    // contact logs, the record of the client of the current row of AKind and
    // the search box's key.
    TKalmoraActionRow PaymentsJumpAction();
    TKalmoraActionRow ContactLogsAction();
    TKalmoraActionRow ClientDetailAction(int AKind);
    TKalmoraActionRow SearchKeyAction();

    // A fresh, empty actTransferBalance.
    void ResetTransferTargets();
    // One action per place the balances of lines of AIncident can go
    // (AccountTransferTargets), enabled by AEnabled; ATransfer moves them.
    void AddTransferTargets(int AIncident, const std::function<bool()> &AEnabled,
                            const std::function<void(int ATarget)> &ATransfer);

    // A search: the hits are the ID lines ACall answers (in the wait box when
    // AWaitBox asks for it); the first hit shows, or without one the client
    // name box takes the focus.
    void RunSearchWith(const std::function<QVariant()> &ACall, bool AWaitBox);
    // The text to search for, asked in the small search dialog; false when cancelled.
    bool AskSearchText(const QString &ACaption, const QString &ALabel, QString &AText);

    // The background load: AOnLoad builds the tree from the answer.
    void CreateTreeLoad(const std::function<void(TDataSet *ADataSet)> &AOnLoad);
    // A chooser's context set; the flags and expansions go and the tree reloads.
    void ChooserChanged(const QString &AContext, const QVariant &AValue);
    void SetChoosersEnabled(bool AEnabled);
    bool GoToSearchResult(int AIndex);
    int PayorID() const;
    int LocationContext() const;
};
