// "New Treatment" from a progress note or a document: the note's service rows
// and the incident's codes chosen per fee, saved with the note and posted as
// charges of one batch in one step. One form serves both kinds of note; the
// six operations that name the note's tables are the children's.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Currency.h"
#include "Seams.h"
#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

class TKalmoraChargeBatch;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDataSet;
class TDataSource;
class TKComboBox;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKGrid;
class TKalmoraBillingRules;
struct TKalmoraNewTransaction;

// A service the quick entry could not charge without its provider splits,
// handed to the full service entry (true: posted there).
struct TKalmoraQuickServiceAdjustment
{
    int BatchID = 0, IncidentID = 0, LocationID = 0, ClientID = 0, FeeID = 0, FeePackageID = 0, GroupIndex = 0;
    int ProviderID = 0, BillingProviderID = 0, LocationCodeID = 0, TreatmentLocationID = 0;
    QDate ServiceDate;
    QString ClientName, FeeDescription, AtHome;
    int Duration = 0, Visits = 0, Quantity = 0;
    Currency Units;
    QStringList Modifiers;
    bool ProgressNoteRequired = false;
    QStringList Statistics;
};

namespace KalmoraQuickServiceSeams {
// The full service entry's Adjust; the quality-measure entry (batch, client,
// incident, provider, date, force value).
inline constexpr TSeam<bool(const TKalmoraQuickServiceAdjustment &)> Adjust{"QuickService.Adjust"};
inline constexpr TSeam<bool(int, int, int, int, const QDate &, int)> MeasureEntry{"QuickService.MeasureEntry"};
// The incident's code lines edited (true: saved).
inline constexpr TSeam<bool(int)> NewIncidentStatistics{"QuickService.NewIncidentStatistics"};
} // namespace KalmoraQuickServiceSeams

class TKalmoraNewQuickServiceDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewQuickServiceDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewQuickServiceDialogModuleForm() override;

    void btnOKClick();
    void btnCancelClick();
    void btnSelectAllClick();
    void btnNewIncidentStatisticsClick();
    void actNewServiceExecute();
    void actDeleteServiceExecute();
    // A fee chosen on the current row (the fee cell's edit and its exit).
    void FeeChosen(int AFeeID, int APreviousFeeID);
    // The current service row's codes: the statistics row checked or not.
    void SetStatisticChecked(int ARow, bool AChecked);
    void RefreshStatisticChecks();
    // The footer: "Total: " and the sums of units and durations.
    void UpdateTotals();

    QLabel *lblTitle = nullptr;
    QLabel *lblTimes = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxTreatingProviders = nullptr;
    TKComboBox *cbxBillingProviders = nullptr;
    QToolButton *btnNewService = nullptr;
    QToolButton *btnDeleteService = nullptr;
    TKDBGrid *grdServices = nullptr;
    TKDBComboBoxColumn *colFeeCode = nullptr;
    TKGrid *grdStatistics = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnNewIncidentStatistics = nullptr;
    QComboBox *cbxForcePQRSFuncEntry = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    TDataSet *Services() const;
    // Per fee ID: the chosen code lines, each with its kinds (1 diagnosis, 2
    // body part, 4 injury); a fee without a list has no entry's list yet.
    const QMap<int, std::shared_ptr<QMap<int, int>>> &Statistics() const { return FStatistics; }
    const TKalmoraWarningHint &Hint() const { return FHint; }
    QString ClientName() const { return FClientName; }

protected:
    // ---- what names the note's tables (the children's) -----------------------
    virtual void UpdateStatistics(int ANoteID, const QString &AFeeID, const QString &ALineIDs);
    virtual TDataSet *OpenCharges(int ANoteID);
    virtual QVariant GetDefaultValue(const QString &AFieldName);
    virtual TDataSet *OpenServices(int ANoteID);
    virtual TDataSet *OpenServiceStatistics(int ANoteID);
    virtual TDataSet *OpenFeeDetail(int AFeeID);

    int Context(const char *AName) const;

private:
    using TCodes = QMap<int, int>;
    enum class TPosted { Posted, Skipped, Stop, Abort };

    void CreateServicesGrid(class QVBoxLayout *ARoot);
    void CreateStatisticsGroup(class QVBoxLayout *ARoot);
    void ViewInitialize();
    bool LoadIncident(int AIncidentID);
    void LoadIncidentStatistics(int AIncidentID);
    void LoadServices();
    bool CheckProviders();
    bool CheckRequiredCodes(int AIncidentID);
    bool CheckDurations();
    void Post(int AIncidentID, const QDate &AServiceDate);
    TPosted PostRow(TDataSet *ARow, int ABatchID, const QDate &AServiceDate, QStringList &AFees);
    TPosted CheckCodingEdits(const TKalmoraBillingRules &ARules, TKalmoraNewTransaction &ACharge);
    bool AdjustRow(TDataSet *ARow, const TKalmoraNewTransaction &ACharge, const QStringList &ACodes);
    void CreateCharge(const TKalmoraNewTransaction &ACharge, const QStringList &ACodes,
                      const TKalmoraBillingRules &ARules, QStringList &AFees);
    void Commit(TKalmoraChargeBatch &ABatch);
    void OfferOverpayment(int AIncidentID, const QStringList &AFees);
    void MeasureEntry(int ABatchID, int AIncidentID, const QDate &AServiceDate);
    int CodesOfRow(int ARow) const;
    int CurrentFee() const;
    bool CurrentRowCharged() const;
    void Close(int AResult);

    QString FClientName;
    // The batch Post charges into while it runs (what it posted is noted there).
    TKalmoraChargeBatch *FPostingBatch = nullptr;
    QMap<int, std::shared_ptr<TCodes>> FStatistics;
    TCodes FLastTransactionStatistics;
    QList<int> FStatisticIDs;
    std::unique_ptr<TDataSource> FSource;
    TKalmoraWarningHint FHint;
};

class TKalmoraNewQuickServiceDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int ContextID MEMBER FContextID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int BillingProviderID MEMBER FBillingProviderID)
    Q_PROPERTY(int TreatingProviderID MEMBER FTreatingProviderID)
    Q_PROPERTY(int CoProviderID MEMBER FCoProviderID)
    Q_PROPERTY(QDateTime ServiceDate MEMBER FServiceDate)
    Q_PROPERTY(int TimeIn MEMBER FTimeIn)
    Q_PROPERTY(int TimeOut MEMBER FTimeOut)
    Q_PROPERTY(int TreatmentDuration MEMBER FTreatmentDuration)
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_0_L"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraNewQuickServiceDialogModuleForm>(); }

private:
    int FContextID = 0, FClientID = 0, FIncidentID = 0, FBillingProviderID = 0, FTreatingProviderID = 0;
    int FCoProviderID = 0, FTimeIn = 0, FTimeOut = 0, FTreatmentDuration = 0;
    QDateTime FServiceDate;
};

// The service rows of one kind of note: the same steps over the functions
// and fields of that kind's tables (TNoteTables, in the .cpp).
class TKalmoraNoteKindQuickServiceDialogModuleForm : public TKalmoraNewQuickServiceDialogModuleForm
{
    Q_OBJECT
public:
    struct TNoteTables;

protected:
    TKalmoraNoteKindQuickServiceDialogModuleForm(const TNoteTables &ATables, QObject *AOwner, QWidget *AParent);

    void UpdateStatistics(int ANoteID, const QString &AFeeID, const QString &ALineIDs) override;
    TDataSet *OpenCharges(int ANoteID) override;
    QVariant GetDefaultValue(const QString &AFieldName) override;
    TDataSet *OpenServices(int ANoteID) override;
    TDataSet *OpenServiceStatistics(int ANoteID) override;
    TDataSet *OpenFeeDetail(int AFeeID) override;

private:
    QString Func(const char *ASuffix) const;

    const TNoteTables &FTables;
};

// The service rows of progress notes and of documents.
class TKalmoraNewProgressNoteQuickServiceDialogModuleForm : public TKalmoraNoteKindQuickServiceDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewProgressNoteQuickServiceDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraNewDocumentQuickServiceDialogModuleForm : public TKalmoraNoteKindQuickServiceDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewDocumentQuickServiceDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraNewProgressNoteQuickServiceDialogModule : public TKalmoraNewQuickServiceDialogModule
{
    Q_OBJECT
public:
    using TKalmoraNewQuickServiceDialogModule::TKalmoraNewQuickServiceDialogModule;
    static QString ModuleName() { return QStringLiteral("M_0_M"); }
    static int ID() { return KalmoraActionRights::QuickServicesOfProgressNotes; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraNewProgressNoteQuickServiceDialogModuleForm>();
    }
};

class TKalmoraNewDocumentQuickServiceDialogModule : public TKalmoraNewQuickServiceDialogModule
{
    Q_OBJECT
public:
    using TKalmoraNewQuickServiceDialogModule::TKalmoraNewQuickServiceDialogModule;
    static QString ModuleName() { return QStringLiteral("M_0_N"); }
    static int ID() { return KalmoraActionRights::QuickServicesOfDocuments; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraNewDocumentQuickServiceDialogModuleForm>();
    }
};
