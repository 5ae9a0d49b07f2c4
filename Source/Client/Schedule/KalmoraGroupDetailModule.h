// The record screen of one therapy group. A group is kept like a client: a
// contact row of type "GP" with its name, a client row under the same ID
// (code, type, fee type, usual fee, attendance) and one incident whose
// treatment plan holds the weekly schedule days. The General tab edits the
// record with its providers and schedule days, the Members tab the client
// and other members, the Discharge tab the incident's discharge.
//
// A new group is saved contact first, then client, then incident: the
// first two get one "SEQ_CONTACT" ID, the incident and its plan come back
// from "SetGroupIncident". Grid rows are added only once the group is saved.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "KalmoraScheduleRowFlags.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QVBoxLayout;
class TDataSource;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKCustomPage;
class TKDataSource;
class TKDBCheckBoxColumn;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBNumberSpinColumn;
class TKDBTextColumn;
class TKMemo;
class TKSpinEdit;
class TKTextEdit;
class TStringList;

class TKalmoraGroupDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraGroupDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraGroupDetailModuleForm() override;

    // The record sources and the grids' sources.
    TKDataSource *dsContact = nullptr;
    TKDataSource *dsClient = nullptr;
    TKDataSource *dsIncident = nullptr;
    TDataSource *dsGroupProviders = nullptr;
    TDataSource *dsGroupSchedules = nullptr;
    TDataSource *dsGroupClients = nullptr;
    TDataSource *dsGroupMembers = nullptr;

    // General tab: the record.
    QGroupBox *gbxGroup = nullptr;
    TKTextEdit *edtCode = nullptr;
    TKTextEdit *edtName = nullptr;
    TKComboBox *cbxGroupTypes = nullptr;
    QLabel *lblDescription = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKComboBox *cbxServiceLocations = nullptr;
    TKComboBox *cbxTreatmentLocations = nullptr;
    TKComboBox *cbxFeeTypes = nullptr;
    TKComboBox *cbxFees = nullptr;
    QLabel *lblAppointmentColors = nullptr;
    TKComboBox *cbxAppointmentColors = nullptr;
    TKCheckBox *chkAttendanceRequired = nullptr;
    QGroupBox *gbxCriteria = nullptr;
    TKComboBox *cbxLevelOfFunctionality = nullptr;
    QGroupBox *gbxFunding = nullptr;
    TKComboBox *cbxFundingPayor = nullptr;
    // Hidden: its period combo sends the stored period back on save.
    QGroupBox *gbxTreatmentPlan = nullptr;
    TKCalendarEdit *edtExpiryDate = nullptr;
    TKComboBox *cbxPayors = nullptr;
    TKSpinEdit *edtFreq = nullptr;
    TKComboBox *cbxDurationPeriod = nullptr;

    // General tab: providers and schedule days.
    QGroupBox *gbxProviders = nullptr;
    TKDBGrid *grdProviders = nullptr;
    TKDBComboBoxColumn *colProviders = nullptr;
    QGroupBox *gbxSchedules = nullptr;
    TKDBGrid *grdSchedules = nullptr;
    TKDBComboBoxColumn *colFee = nullptr;
    TKDBComboBoxColumn *colDayOfWeek = nullptr;
    TKDBComboBoxColumn *colDayTime = nullptr;
    TKDBNumberSpinColumn *colDuration = nullptr;
    TKDBCheckBoxColumn *colScheduled = nullptr;

    // Members tab.
    TKCustomPage *tsMembers = nullptr;
    TKDBGrid *grdClients = nullptr;
    TKDBComboBoxColumn *colClients = nullptr;
    TKDBGrid *grdMembers = nullptr;

    // Discharge tab.
    TKCustomPage *tsDischarge = nullptr;
    TKCalendarEdit *edtDischargeDate = nullptr;
    TKComboBox *cbxDischargeStatus = nullptr;
    TKMemo *edtDischargeComment = nullptr;
    TKComboBox *cbxDischargeProviders = nullptr;

    // The flagged rows' IDs per grid.
    std::unique_ptr<TStringList> FProviderSelections;
    std::unique_ptr<TStringList> FScheduleSelections;
    std::unique_ptr<TStringList> FGroupClientSelections;
    std::unique_ptr<TStringList> FGroupMemberSelections;
    std::unique_ptr<TKalmoraScheduleRowFlags> ProviderFlags;
    std::unique_ptr<TKalmoraScheduleRowFlags> ScheduleFlags;
    std::unique_ptr<TKalmoraScheduleRowFlags> ClientFlags;
    std::unique_ptr<TKalmoraScheduleRowFlags> MemberFlags;
    // The "Client" drop-down's lines, discharged clients marked by the object 1.
    std::unique_ptr<TStringList> FClientItems;
    // The location's slot length: step, minimum and default of a day's duration.
    int FMinDuration = 15;

    // The screen's own actions.
    TCustomAction *actNewGroup = nullptr;
    TCustomAction *actDeleteGroup = nullptr;
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actMakePayment = nullptr;
    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actActivityByProgressNote = nullptr;
    TCustomAction *actActivityByDocument = nullptr;
    TCustomAction *actGroupContactLogs = nullptr;
    TCustomAction *actActivityByGoal = nullptr;
    TCustomAction *actGroupSchedule = nullptr;
    TCustomAction *actSearchAppointment = nullptr;
    TCustomAction *actGroupAccountSummary = nullptr;
    TCustomAction *actDischargeGroup = nullptr;
    // Each grid's actions: new, flag current, unflag current, flag all,
    // unflag all, (providers: move up, move down,) delete.
    TCustomActionList *actProviders = nullptr;
    TCustomActionList *actSchedules = nullptr;
    TCustomActionList *actClients = nullptr;
    TCustomActionList *actMembers = nullptr;
    TCustomAction *actNewProvider = nullptr;
    TCustomAction *actMoveUpProvider = nullptr;
    TCustomAction *actMoveDownProvider = nullptr;
    TCustomAction *actDeleteProviders = nullptr;
    TCustomAction *actNewSchedule = nullptr;
    TCustomAction *actDeleteSchedules = nullptr;
    TCustomAction *actNewClient = nullptr;
    TCustomAction *actDeleteClients = nullptr;
    TCustomAction *actNewMember = nullptr;
    TCustomAction *actDeleteMembers = nullptr;

    // The module's contexts (-1 without a module).
    int GetGroupID() const;
    int IncidentID() const;
    int TreatmentPlanID() const;
    // The saved name of a saved group, else the typed name or "New Group".
    QString GetGroupName(int AGroupID) const;
    // Gives a new group its ID and its contact and client rows; nothing for a saved one.
    void CreateGroupRecords();

    // The location's providers, time slots, working days and slot length.
    void LoadLocationSettings(int ALocationID);
    void LoadProviders();
    void LoadSchedules();
    void LoadMembers();
    void ClearGridSelections();
    // The service location may change only while no provider or schedule day exists.
    void UpdateLocationLock();

    // A service location is needed once the group is saved or edited.
    bool CheckDataIntegrity() override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    void Change(TKCustomModule *AModule) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;

    // The handlers the controls are bound to (tests call them as a user's
    // choice would).
    void dsContactChange();
    void dsClientChange();
    void dsIncidentChange();
    void dsClientRefresh();
    void dsIncidentRefresh();
    void cbxGroupTypesListItemChange();
    void cbxAppointmentColorsListItemChange();
    void cbxServiceLocationsListItemChange();
    void cbxFeeTypesListItemChange();
    void cbxFeesChangeValue(const QString &AOldValue, const QString &ANewValue);
    void pgcDetailsChanging();
    void pgcDetailsChanged();
    // Posts the pending cell edits of every grid but AExcept.
    void PostGridEdits(TKDBGrid *AExcept = nullptr);

    void actNewGroupExecute();
    void actDeleteGroupExecute();
    void actProduceInvoiceExecute();
    // Adds a row to a grid as its "New" action does; false when refused.
    bool NewGridRow(TKDBGrid *AGrid);
    // Swaps the current provider with its neighbour (-1 up, 1 down).
    void MoveProvider(int AStep);
    // Archives the flagged rows of a grid and reloads it.
    void DeleteGridRows(TKDBGrid *AGrid);

    // The last warning shown at a control (tests read it).
    QString FLastHint;
    QWidget *FLastHintControl = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    // Entering a grid posts the pending cell edits of the others.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildGeneralPage();
    QGroupBox *BuildGroupBox();
    QVBoxLayout *BuildSideGroups();
    QGroupBox *BuildProvidersGroup();
    QGroupBox *BuildSchedulesGroup();
    TKTextEdit *BoundText(QWidget *AParent, const char *AName, TKDataSource *ASource, const char *AField, int ALength);
    TKComboBox *BoundCombo(QWidget *AParent, const char *AName, TKDataSource *ASource, const char *AField);
    void BuildMembersPage();
    void BuildDischargePage();
    void BuildActions();
    void BuildGridActions();
    bool SavedOrPending() const;
    bool ModuleGranted(int AModule);
    void BuildGroupActions();
    TCustomAction *Launcher(const char *AName, const char *ACaption, int AKey, int ARight,
                            std::function<void(int AGroup)> ARun);
    void BuildActivityLaunchers();
    void BuildScheduleActions();
    void BuildAccountActions();
    TKDBGrid *NewGrid(QWidget *AParent, const char *AName, bool AHeader, TDataSource *ASource);
    TCustomActionList *GridActions(TKDBGrid *AGrid, TKalmoraScheduleRowFlags *AFlags, const char *AWhat,
                                   const QStringList &ACaptions, TCustomAction *&ANew, TCustomAction *&ADelete);
    void GridDefaultValue(TKDBGrid *AGrid, const QString &AFieldName, QString &AValue);
    bool GridBeforeAddRow(TKDBGrid *AGrid);
    void GridEditAccepted(TKDBGrid *AGrid, int ACol);
    void ShowWarningAt(QWidget *AControl, const QString &AMessage);
    void ShowDescriptionCaption(const QString &APhrase);
    void ApplyColorOfCombo();
    void ReloadFees(int ALocationID);
    void ShowGroupNotes(int AIncidentID);
    bool Pending() const { return IsModified(); }
    // The change marks of a group not saved yet; false for a saved group.
    bool MarkUnsavedGroup();
    int SequenceValue(const char *ASequence);
    // The working location: the combo's, else the user's service location,
    // else the login location.
    int WorkingLocation(int AChosen) const;
    void LoadRecordSources();
};

class TKalmoraGroupDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int GID MEMBER FGID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int TreatmentPlanID MEMBER FTreatmentPlanID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::GroupRecord; }
    static QString ModuleName() { return QStringLiteral("M_X_4"); }
    static int GroupID() { return 2; }
    static int LargeImageIndex() { return 29; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraGroupDetailModuleForm>(); }

    int FGID = -1;
    int FIncidentID = -1;
    int FTreatmentPlanID = -1;
};
