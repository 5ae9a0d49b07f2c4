// The record screen of one waiting-list entry: client and incident, office,
// request and expiry dates, wanted duration, provider, type, a comment and
// any number of preferred days and times. A new entry takes its ID from
// "SEQ_WAITINGLIST" when it is first saved, which happens before a
// preferred time can be added, so every such row carries that ID. From here
// the user opens the appointment finder for the client or for the free
// times that fit the entry, e-mails the client and deletes the entry.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "KalmoraScheduleRowFlags.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QGroupBox;
class QLabel;
class QVBoxLayout;
class TDataSource;
class TKButtonEdit;
class TKCalendarEdit;
class TKComboBox;
class TKDataSource;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKMemo;
class TKSpinEdit;
class TStringList;

class TKalmoraWaitingListDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWaitingListDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraWaitingListDetailModuleForm() override;

    TKDataSource *dsWaitingList = nullptr;
    TDataSource *dsScheduleDays = nullptr;
    TKComboBox *cbxClients = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKCalendarEdit *edtRequestDate = nullptr;
    TKCalendarEdit *edtExpiryDate = nullptr;
    TKComboBox *cbxLocations = nullptr;
    TKSpinEdit *edtDuration = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKComboBox *cbxWaitingListTypes = nullptr;
    TKMemo *edtComments = nullptr;
    TKButtonEdit *edtHomeEmail = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    QGroupBox *gbxScheduleDays = nullptr;
    TKDBGrid *grdScheduleDays = nullptr;
    TKDBComboBoxColumn *colDayOfWeek = nullptr;
    TKDBComboBoxColumn *colStartTime = nullptr;
    TKDBComboBoxColumn *colEndTime = nullptr;
    TKDBComboBoxColumn *colIndividualGroup = nullptr;
    std::unique_ptr<TKalmoraScheduleRowFlags> ScheduleFlags;

    TCustomAction *actNewWaitingList = nullptr;
    TCustomAction *actFindAppointment = nullptr;
    TCustomAction *actSearchAvailableTimes = nullptr;
    TCustomAction *actDeleteWaitingList = nullptr;
    TCustomActionList *actScheduleDays = nullptr;
    TCustomAction *actNewSchedule = nullptr;
    TCustomAction *actSelectSchedule = nullptr;
    TCustomAction *actDeselectSchedule = nullptr;
    TCustomAction *actSelectAllSchedules = nullptr;
    TCustomAction *actDeselectAllSchedules = nullptr;
    TCustomAction *actDeleteSchedules = nullptr;

    // The 288 lines "time=minute" of a day at 5-minute steps from midnight.
    static QStringList DayTimeList();
    // The wanted duration kept at another office's slot length: a whole
    // number of slots, at least one, never shorter than asked.
    static int DurationForInterval(int ADuration, int AInterval);

    // The module's contexts (-1 without a module).
    int WaitingListID() const;
    int LocationID() const;
    int MinDuration() const { return FMinDuration; }
    QString ClientName() const { return FClientName; }

    // The preferred times of the entry, registered as "WaitingList.Schedule".
    void LoadScheduleDays();
    // Saves the entry first; a row is added only to a saved entry.
    bool NewSchedule();
    void DeleteSchedules();
    // Saves, then an empty new entry.
    void NewEntry();
    // Archives the entry after the question and closes the screen.
    void DeleteEntry();
    // Saves, then the finder for the client (false) or the entry's times (true).
    void FindForEntry(bool AAvailableTimes);
    void ClientChosen();
    void LocationChosen();

    bool CheckDataIntegrity() override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void Change(TKCustomModule *AModule) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildEntryFields(QVBoxLayout *general);
    QVBoxLayout *BuildScheduleDays(QVBoxLayout *general);
    void ConnectEntryEvents();
    void BuildScreenActions();
    void BuildScheduleDayActions(QVBoxLayout *ADays);
    bool EntryPending() const;
    int ComboValue(TKComboBox *ACombo) const;
    int ReadInterval(int ALocationID, bool &AFound);
    void ApplyInterval(int AInterval);
    void LoadClients(int ALocationID);
    void LoadIncidents(int AClientID);
    void ShowPanels();
    void MailTo(TKButtonEdit *AEdit);
    QString FClientName;
    int FMinDuration = 15;
    bool FShowDischargedClients = false;
    std::unique_ptr<TStringList> FSelections;
};

class TKalmoraWaitingListDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int WaitingListID MEMBER FWaitingListID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static QString ModuleName() { return QStringLiteral("M_X_3"); }
    static int ID() { return KalmoraScreens::WaitingListEntry; }
    static QString Caption() { return QStringLiteral("Waiting List Detail"); }
    static int LargeImageIndex() { return 28; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWaitingListDetailModuleForm>(); }

    int FWaitingListID = -1;
    int FLocationID = -1;
};
