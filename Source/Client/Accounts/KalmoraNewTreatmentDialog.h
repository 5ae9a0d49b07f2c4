// The new-service dialog: staff charge one fee or one fee package to an
// incident of a client. The entry is held as a list of charges (one per fee
// of a package), priced through the payor's rate and split by the billing
// rules between the paying parties; the grid of parties shows each share
// with its taxes. OK checks the entry and posts every charge in one batch,
// then commits each posted transaction.
//
// Add opens it for new services (from a client, incident, appointment or
// progress note); Adjust shows a service the appointment book or the quick
// entry could not charge by itself, mostly locked, for the user to finish.
// The edit-service and multiple-entry dialogs derive from it.
#pragma once

#include "Currency.h"
#include "Shell/KalmoraDialog.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QVBoxLayout;
class QLabel;
class QPushButton;
class TKBalloonHint;
class QGroupBox;
class TDataSet;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKGrid;
class TKNumericEdit;
class TKTextEdit;
class TKalmoraCharge;
class TStringList;
class TStrings;

class TKalmoraNewTreatmentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewTreatmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewTreatmentDialogForm() override;

    // New services; any of the first four may be -1. The incident of the
    // posted services on OK, else -1 (TransactionFees empty, BatchID -1,
    // ForcePQRSFuncEntry 0, the date and provider as given).
    int Add(int ApptID, int ProgressNoteID, int ClientID, int IncidentID, QDate &ServiceDate,
            QString &TransactionFees, int &BatchID, int &TreatingProviderID, int &ForcePQRSFuncEntry);
    // A service that failed to be charged automatically, for the user to
    // complete; true when it was posted and committed.
    bool Adjust(int BatchID, const QDate &ServiceDate, int IncidentID, int LocationID, int ClientID, int FeeID,
                int ApptID, int FeePackageID, int GroupIndex, int ProviderID, int BillingProviderID,
                int LocationCodeID, int TreatmentLocationID, const QString &ClientName, const QString &FeeDescription,
                const QString &AtHome, int Duration, int Visits, int Quantity, Currency Units,
                const QString &Modifier1, const QString &Modifier2, const QString &Modifier3,
                const QString &Modifier4, bool ProgressNoteRequired, bool SplitInfoRequired,
                TStrings *AStatistics);

    // ---- what derived dialogs replace ----------------------------------------
    // Prices the charges (rate, usage of earlier charges, rules); true when
    // at least one charge applied.
    virtual bool ApplyCharges(TStrings *AWarnings, bool ACheckRate);
    virtual void UpdateControlStates();
    virtual void DeleteTransaction(int ATransactionID);

    // ---- pricing and parties --------------------------------------------------
    bool LoadRate(TKalmoraCharge *ACharge);
    void CarryOverUsage(TKalmoraCharge *ACharge);
    void SetupBillingPartyColumns(int IncidentID, int LocationID);
    void LoadBillingParties(int IncidentID);
    void CalculateBillingPartyAmounts();
    void LoadStatistics(int IncidentID, int TransactionID, bool IncludeDelisted);

    // A party amount typed into row ARow: true when taken. AReason is the
    // hint shown for a refusal (empty when taken).
    bool AcceptPartyAmount(int ARow, const QString &AText, QString &AReason);

    // ---- validation and posting -----------------------------------------------
    bool ValidateCharges();
    void CreateTransactions();
    void btnOKClick();
    void btnCancelClick();
    void btnSplitInfoClick();
    void btnSplittingClick();
    void btnSelectAllClick();
    void btnNewIncidentStatisticsClick();
    void ShowFeeUsageRule();

    // ---- what the screen shows ------------------------------------------------
    int ChargeCount() const { return int(FCharges.size()); }
    TKalmoraCharge *Charge(int AIndex) const;
    int ClientID() const { return FClientID; }
    int BatchID() const { return FBatchID; }
    TStringList *TransactionFees() const { return FTransactionFees.get(); }
    // The last hint of a check (control and header text); cleared by OK.
    QWidget *HintControl() const { return FHintControl; }
    const QString &HintText() const { return FHintText; }
    // The column indices of the party grid.
    int TotalColumn() const { return FTotalColumn; }
    // The text of a count in the unit of its count type ("U", "V", "I", "M").
    static QString FormatTransactionCount(const QString &ACount, const QString &AType);

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKCalendarEdit *edtServiceDate = nullptr;
    TKComboBox *cbxFeeCodes = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKComboBox *cbxTreatingProviders = nullptr;
    TKComboBox *cbxBillingProviders = nullptr;
    TKComboBox *cbxLocationCodes = nullptr;
    TKComboBox *cbxTreatmentLocations = nullptr;
    TKNumericEdit *edtDuration = nullptr;
    TKNumericEdit *edtVisits = nullptr;
    TKNumericEdit *edtQuantity = nullptr;
    TKNumericEdit *edtUnits = nullptr;
    TKNumericEdit *edtAmount = nullptr;
    QLabel *lblDurationRequired = nullptr;
    QLabel *lblVisitsRequired = nullptr;
    QLabel *lblQuantityRequired = nullptr;
    QLabel *lblUnitsRequired = nullptr;
    QLabel *lblAmountRequired = nullptr;
    TKComboBox *cbxModifier1 = nullptr;
    TKComboBox *cbxModifier2 = nullptr;
    TKComboBox *cbxModifier3 = nullptr;
    TKComboBox *cbxModifier4 = nullptr;
    TKCheckBox *chkAtHome = nullptr;
    TKCheckBox *chkNoCompensation = nullptr;
    TKCheckBox *chkProgressNoteRequired = nullptr;
    QLabel *lblForcePQRSFuncEntry = nullptr;
    TKComboBox *cbxForcePQRSFuncEntry = nullptr;
    QLabel *lblSpecialPrice = nullptr;
    QGroupBox *gbxSplitting = nullptr;
    TKGrid *grdBillingParties = nullptr;
    QPushButton *btnSplitting = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    TKGrid *grdStatistics = nullptr;
    QPushButton *btnNewIncidentStatistics = nullptr;
    QPushButton *btnSelectAll = nullptr;
    TKGrid *grdCurrentTransactions = nullptr;
    QPushButton *btnSplitInfo = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *HotKeys = nullptr;
    QAction *actFeeUsageRule = nullptr;
    // The fee's usage rule shown by F4 over the description.
    TKBalloonHint *UsageHint = nullptr;

    // Columns of the statistics grid.
    enum { colCheck, colDiagCode, colDiagDescrip, col7ThLetter, colBodyPart, colInjury, colOriginalCheck, colDeleted,
           colDelisted };

protected:
    void showEvent(QShowEvent *event) override;

    // Fills the charges from the services "LastTransaction" answers; the
    // last row read, -1 when none.
    int LoadFromLastTransaction(int ApptID, int ProgressNoteID, int ClientID, int IncidentID, int &AIncidentID,
                                int &ALocationID);
    void LoadFeeCharges();
    // The lists of the entry's combos (providers, billing providers, service
    // and treatment locations, modifiers); whether the two location lists
    // have any lines.
    struct TEntryLists
    {
        bool LocationCodes = false;
        bool TreatmentLocations = false;
    };
    TEntryLists FillEntryLists();
    void LoadClientIncidents(int AClientID);
    // The amount and the list's amount column only with the right to see amounts.
    void ShowAmountColumns(int ALocationID);
    void ClearCharges();
    void UpdateRequiredLabels();
    void ApplyProviderModifiers(int AProviderID);
    void LoadCurrentTransactions(int IncidentID);
    // ApplyCharges, the party amounts, the billing provider's modifiers and
    // the warnings (when a list is given).
    void Recalculate(bool AWithWarnings, bool ACheckRate);
    void ShowWarnings(const TStrings &AWarnings);
    void ShowValidationHint(QWidget *AControl, const QString &AHeader, const QRect *ARect = nullptr);
    QStringList LookupLines(const QString &AFunc, const QVariantList &Args);
    void FillCombo(TKComboBox *ABox, const QStringList &ALines);
    void SetComboValue(TKComboBox *ABox, int AValue);
    // The R1 check, the paying payor and its rate; false stops OK.
    bool CheckRules(bool &ADiagnosis, bool &ABodyPart, bool &AInjury, bool &AServiceLocation);
    bool CheckStatistics(bool ADiagnosis, bool ABodyPart, bool AInjury);
    // The charge's rate for the party; false, after telling the user, when
    // the server refuses it ("Invalid fee code." names AFeeCaption).
    bool QueryRate(const TKalmoraCharge &ACharge, int APartyID, const QString &AFeeCaption,
                   std::unique_ptr<TDataSet> &ARate);
    int CheckTransactionAnswer();
    // The server refused the posting for the billing provider.
    void ShowBillingProviderRefusal();
    // Removes this dialog's postings that are not committed.
    void RollBackPostings();
    bool IsCommitted(const TKalmoraCharge *ACharge) const { return FCommitted.contains(ACharge); }
    // Charges the user chose not to post at the coding-edit question of this OK.
    QSet<const TKalmoraCharge *> FDeclined;
    // The fee lines the charge's last posting made.
    QStringList ChargeFees(const TKalmoraCharge *ACharge) const { return FChargeFees.value(ACharge); }

    std::vector<std::unique_ptr<TKalmoraCharge>> FCharges;
    int FClientID = -1;
    std::unique_ptr<TStringList> FTransactionFees;
    bool FEditing = false;
    int FTotalColumn = 2;
    int FLastFeeID = 0;
    QString FLastModifier1, FLastModifier2, FLastModifier3, FLastModifier4;
    int FCurrentTransactionID = 0;
    int FBatchID = 0;
    int FAppointmentID = -1;
    // The list of charged services also shows this dialog's uncommitted batch.
    bool FListOwnBatch = false;

private:
    // The form's parts, built by the constructor in this order.
    void CreateEntryFields(QVBoxLayout *ALeft);
    void CreateCountEdits(QVBoxLayout *ALeft);
    void CreateModifierBoxes(QVBoxLayout *ALeft);
    void CreateFlagBoxes(QVBoxLayout *ALeft);
    void CreateSplittingGroup(QVBoxLayout *ARight);
    void CreateStatisticsGroup(QVBoxLayout *ARight);
    void CreateCurrentTransactionsGrid(QVBoxLayout *ARoot);
    void CreateButtonRow(QVBoxLayout *ARoot);
    void ConnectListSources();
    void ConnectEditors();
    void ConnectGrids();
    // Steps of Adjust and LoadFromLastTransaction.
    void LockAdjustedEntry(int ALocationID);
    void CheckListedStatistics(TStrings *AStatistics);
    const TKalmoraCharge &ReadLastTransactionRow(TDataSet *ds, int ApptID, bool AEMR);
    void ShowFirstCharge(const TKalmoraCharge &c, TDataSet *ds);
    void KeepLastFeeAndModifiers();
    void TakeProviderLocationCode();
    // Change handlers of the controls.
    void IncidentChanged();
    void FeeChanged();
    void ServiceDateChanged();
    void TreatingProviderChanged();
    void BillingProviderChanged();
    void CountLeft(TKNumericEdit *AEdit);
    void AmountLeft();
    // Runs a handler with FUpdating set, refreshing the states at its end
    // (also when it fails); nothing while FUpdating is set.
    void Handle(const std::function<void()> &AStep);

    std::unique_ptr<TDataSet> FCurrentTransactions;
    int FLocationID = -1;
    // The width of the column that takes the hidden amount's, as built.
    int FWideColumnWidth = -1;
    QString FClientName;
    // Charges whose posting was committed; a second OK leaves them alone.
    QSet<const TKalmoraCharge *> FCommitted;
    QStringList FCommittedFees;
    // The fee lines each charge's last posting made.
    QHash<const TKalmoraCharge *, QStringList> FChargeFees;
    QWidget *FHintControl = nullptr;
    QString FHintText;
};
