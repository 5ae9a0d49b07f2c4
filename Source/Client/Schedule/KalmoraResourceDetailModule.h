// The record screen of one resource of the appointment book (a provider,
// room, equipment or group): its basic data and, for all but groups, its
// weekly hours at one location, its special shifts and days off; for groups
// the providers that make them up. A new resource takes its ID from
// "SEQ_RESOURCE" when its record is saved, which happens before its weekly
// rows are sent, so every row carries that ID.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "KalmoraScheduleRowFlags.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QLabel;
class QPushButton;
class TDataSource;
class TKCheckBox;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDataSource;
class TKTextEdit;
class TKComboBox;
class TKSpinEdit;
class TKDBCheckBoxColumn;
class TKDBTextColumn;
class TKDBNumberSpinColumn;
class TStringList;
class QDate;
class QGridLayout;
class QGroupBox;
class QToolBar;
class QVBoxLayout;

class TKalmoraResourceDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraResourceDetailModuleForm() override;

    TKDataSource *dsResource = nullptr;
    TDataSource *dsSchedule = nullptr;
    TDataSource *dsShifts = nullptr;
    TDataSource *dsMembers = nullptr;
    QLabel *lblLocation = nullptr;
    TKComboBox *cbxLocations = nullptr;
    QLabel *lblProvider = nullptr;
    TKComboBox *cbxProviders = nullptr;
    QLabel *lblDescription = nullptr;
    TKTextEdit *edtDescription = nullptr;
    QLabel *lblMinDuration = nullptr;
    TKSpinEdit *edtMinDuration = nullptr;
    QLabel *lblMinDurationUnit = nullptr;
    QLabel *lblMaxOccupancy = nullptr;
    TKSpinEdit *edtMaxOccupancy = nullptr;
    QLabel *lblLeadTime = nullptr;
    TKSpinEdit *edtLeadTime = nullptr;
    QLabel *lblLeadTimeUnit = nullptr;
    QLabel *lblMaxSeparationMins = nullptr;
    TKSpinEdit *edtMaxSeparationMins = nullptr;
    QLabel *lblMaxSeparationUnit = nullptr;
    TKCheckBox *chkAlwaysAvailable = nullptr;
    TKCheckBox *chkSuspended = nullptr;
    QGroupBox *gbxSchedules = nullptr;
    TKDBGrid *grdSchedules = nullptr;
    QPushButton *btnCopySchedule = nullptr;
    TKDBTextColumn *colWeekDay = nullptr;
    TKDBComboBoxColumn *colStartTime = nullptr;
    TKDBComboBoxColumn *colEndTime = nullptr;
    TKDBNumberSpinColumn *colLunch = nullptr;
    TKDBCheckBoxColumn *colWebBooking = nullptr;

    TKCustomPage *tsShifts = nullptr;
    TKDBGrid *grdShifts = nullptr;
    TKCustomPage *tsMembers = nullptr;
    TKDBGrid *grdMembers = nullptr;
    TKDBComboBoxColumn *colMembers = nullptr;
    std::unique_ptr<TKalmoraScheduleRowFlags> ShiftFlags;
    std::unique_ptr<TKalmoraScheduleRowFlags> MemberFlags;

    TCustomAction *actNewResource = nullptr;
    TCustomAction *actShowAll = nullptr;
    TCustomActionList *actShifts = nullptr;
    TCustomAction *actAddShift = nullptr;
    TCustomAction *actEditShift = nullptr;
    TCustomAction *actSelectCurrentShift = nullptr;
    TCustomAction *actDeselectCurrentShift = nullptr;
    TCustomAction *actSelectAllShift = nullptr;
    TCustomAction *actDeselectAllShift = nullptr;
    TCustomAction *actDeleteShift = nullptr;
    TCustomActionList *actMembers = nullptr;
    TCustomAction *actNewMember = nullptr;
    TCustomAction *actSelectCurrentMember = nullptr;
    TCustomAction *actDeselectCurrentMember = nullptr;
    TCustomAction *actSelectAllMembers = nullptr;
    TCustomAction *actDeselectAllMembers = nullptr;
    TCustomAction *actMoveUpMember = nullptr;
    TCustomAction *actMoveDownMember = nullptr;
    TCustomAction *actDeleteMembers = nullptr;

    // The caption of a new record and of "show all" per resource type, and
    // the list module of the type.
    static QString NewCaption(const QString &AType);
    static QString ShowAllCaption(const QString &AType);
    static QString ListModuleName(const QString &AType);

    // The lines of the start and end drop-downs for a location's day: from
    // its start to its end plus one slot; a day whose start is not before
    // its end runs to midnight (written as 0). An interval below 1 is 15.
    static QStringList ScheduleTimeList(int AStart, int AEnd, int AInterval);
    // Whether a time may be chosen in the start (AStartColumn) or end column
    // of a row: a start before the row's end, an end after its start; a time
    // of 0 limits nothing.
    static bool TimeChoosable(bool AStartColumn, int AMinute, int ARowStart, int ARowEnd);

    // The module's contexts (-1 / empty without a module).
    int ResourceID() const;
    QString ResourceType() const;
    int LocationID() const;
    bool AlwaysAvailable() const;
    // The location's slot length (15 when it has none).
    int DefaultMinDuration() const { return FDefaultMinDuration; }

    // The weekly rows of the resource at the location, registered as
    // "Resource.Schedule"; the rows offered to a new resource are kept as
    // new rows, so that saving inserts them.
    void LoadSchedules(int AResourceID);
    // Marks the weekly rows changed; a resource not saved yet is saved with them.
    void ScheduleEdited();

    // True when the screen may go on: a saved resource needs a description
    // (providers: a provider); a duplicate at the location asks "Fix NOW"
    // (false, back to the field) or "Fix LATER" (true).
    bool CheckDataIntegrity() override;
    // Archives the resource after the question; a refusal keeps the screen
    // and what is pending.
    void DeleteResource();

    // Saves, then copies a provider's weekly rows to his resources at the
    // other locations and tells how it went.
    void CopySchedule();

    // A new record of the same type at the location, created by the next save.
    void NewResource();
    // Back to the list of the type, on this resource.
    void ShowAll();
    // Another location chosen: its weekly rows of the resource.
    void LocationChosen();
    // The page shown changed: save, drop the flags, load the page's rows.
    void PageChanged();

    // Special shifts and days off.
    void LoadShifts(int AResourceID);
    void AddShift();
    void EditShift();
    void DeleteShifts();
    // Group members.
    void LoadMembers(int AResourceID);
    void NewMember();
    // Swaps the current member with its neighbour (-1 up, 1 down); ID and
    // ORDINAL stay with their rows, so the positions keep the order.
    void MoveMember(int AStep);
    void DeleteMembers();

    TCustomAction *actDeleteResource = nullptr;

    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void Change(TKCustomModule *AModule) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // Entering the weekly grid saves a changed record first.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // The constructor's pages and groups, one builder each.
    void BuildGeneralFields(QVBoxLayout *general);
    QLabel *GeneralLabel(const char *AName, const char *ACaption);
    TKSpinEdit *GeneralSpin(const char *AName, const char *AField, int AMin);
    void AddIdentityFields(QGridLayout *AFields, int &ARow);
    void AddDurationFields(QGridLayout *AFields, int &ARow);
    void AddAvailabilitySwitches(QGridLayout *AFields, int &ARow);
    void BuildSchedulesGroup(QVBoxLayout *general);
    void BuildResourceActions();
    void BuildShiftsPage();
    void BuildMembersPage();
    void AssignNewResourceID();
    void dsResourceChange();
    void ApplyResourceType();
    void UpdateCopyButton();
    QString DisplayName() const;
    // Sends one shift (or a range of them); the dates the server refused,
    // written out. AAnswered is false when no answer came.
    QStringList SetShift(int AShiftID, const QDate &AStart, const QDate &AEnd, int AStartTime, int AEndTime,
                         bool ADayOff, bool AReplace, bool AOthers, bool &AAnswered);
    int ComboLocation() const;
    std::unique_ptr<TStringList> FSelections;
    int FDefaultMinDuration = 15;
};

class TKalmoraResourceDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int ResourceID MEMBER FResourceID)
    Q_PROPERTY(QString ResourceType MEMBER FResourceType)
    Q_PROPERTY(int LocationID MEMBER FLocationID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::ResourceDetail; }
    static QString ModuleName() { return QStringLiteral("M_0_G"); }
    static int LargeImageIndex() { return 17; }
    static int SmallImageIndex() { return 15; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraResourceDetailModuleForm>(); }

    int FResourceID = -1;
    QString FResourceType = QStringLiteral("P");
    int FLocationID = -1;
};
