// The base of every screen the module manager hosts, and the base module
// class of every registered screen.
//
// TKalmoraModuleForm keeps the screen's named datasets and which of them
// hold unsent changes, and sends them all with one ApplyChanges in the
// alphabetical order of their names (compared without regard to case, so
// "Client.Contact" goes before "Client.Contacts" before "Client.Detail").
// It forwards the request API and the rights check so that screens never
// reach for the central data module themselves, guards records with the
// server's process locks, and offers a few shared services: keyed
// selection lists, a form-wide read-only switch, RTF-to-text, push-message
// subscriptions and pausing the idle auto-logout.
//
// TKalmoraCustomDialogModuleForm / TKalmoraCustomDialogModule are the bases
// of all modal module screens; the main window shows their forms modally.
#pragma once

#include "Modules/OrbelCustomModule.h"

#include "Currency.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <exception>
#include <memory>

class TDataSet;
class TDataSource;
class TKDataSource;
class TStrings;
class TStringList;
class TKalmoraUser;
struct TKalmoraScreenAction;
class TKalmoraGlobalSettings;
class TKalmoraUserSettings;
class TKalmoraLocalCaches;

// The push subject screens that hold process locks follow.
inline const QString KalmoraProcessUpdateMessage = QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE");

// ---------------------------------------------------------------------------
// The base module class.

class TKalmoraModule : public TKCustomModule
{
    Q_OBJECT
    // Name of the user who holds the process lock of the edited record.
    Q_PROPERTY(QString LockedBy READ LockedBy WRITE SetLockedBy)

public:
    explicit TKalmoraModule(QObject *AOwner = nullptr);
    ~TKalmoraModule() override;

    // Class-level values of the base; module classes redeclare them like the
    // other class functions (ID, ModuleName, ...). The main window reads them
    // through KalmoraModuleTraits.
    // A separator goes before the module's menu entry.
    static bool MenuSeparator() { return false; }
    // Image in the caption bar and on the quick-access side bar.
    static int LargeImageIndex() { return -1; }
    // Image of the menu entry.
    static int SmallImageIndex() { return -1; }
    // Listed on the quick-access side bar.
    static bool QuickAccess() { return false; }

    QString LockedBy() const { return FLockedBy; }
    void SetLockedBy(const QString &Value) { FLockedBy = Value; }

private:
    QString FLockedBy;
};

// The class-level values of a module class, as its registrar recorded them.
struct TKalmoraModuleTraits
{
    bool MenuSeparator = false;
    int LargeImageIndex = -1;
    int SmallImageIndex = -1;
    bool QuickAccess = false;
};

// The values recorded for a class; the base values for a class that was
// registered without TKalmoraModuleRegistrar (or for null).
TKalmoraModuleTraits KalmoraModuleTraits(TKCustomModuleClass AModuleClass);
void RecordKalmoraModuleTraits(TKCustomModuleClass AModuleClass, const TKalmoraModuleTraits &ATraits);

template <class T>
TKalmoraModuleTraits KalmoraModuleTraitsOf()
{
    static_assert(std::is_base_of_v<TKalmoraModule, T>, "a screen module derives from TKalmoraModule");
    return {T::MenuSeparator(), T::LargeImageIndex(), T::SmallImageIndex(), T::QuickAccess()};
}

// Registers screen module class T while the program loads (as
// TKModuleRegistrar does) and records its class-level values for the menus.
template <class T>
class TKalmoraModuleRegistrar
{
public:
    TKalmoraModuleRegistrar() { RecordKalmoraModuleTraits(ModuleClassOf<T>(), KalmoraModuleTraitsOf<T>()); }
    TKalmoraModuleRegistrar(const TKalmoraModuleRegistrar &) = delete;
    TKalmoraModuleRegistrar &operator=(const TKalmoraModuleRegistrar &) = delete;

private:
    TKModuleRegistrar<T> FRegistrar;
};

// ---------------------------------------------------------------------------
// The base form of every screen.

class TKalmoraModuleForm : public TKCustomModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraModuleForm() override;

    // What the central data module holds for the signed-in user (null
    // without one).
    TKalmoraUser *LoginUser() const;
    TKalmoraGlobalSettings *GlobalSettings() const;
    TKalmoraUserSettings *UserSettings() const;
    TKalmoraLocalCaches *Caches() const;
    // The user's settings make schedule charges and daily notes exclusive,
    // so client screens enter no services of their own; false without
    // settings.
    bool ChargesAndNotesExclusive() const;

    // ---- named datasets and change tracking (main thread) -----------------
    // Registers a dataset under a name; the form owns it from now on. A name
    // registered already drops (and frees) what it held first; a null
    // dataset only drops it.
    virtual void AddDataSet(const QString &ADataSetName, TDataSet *ADataSet);
    // The dataset registered under the name (a source entry's dataset), null when none.
    virtual TDataSet *DataSetByName(const QString &ADataSetName) const;
    // Called with an empty name once before a save and with each dataset's
    // name before it is sent; clearing AAllow refuses.
    virtual void BeforeApply(const QString &ADataSetName, bool &AAllow);
    // A screen that sends a dataset itself does it here and sets AHandled.
    virtual void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled);
    // Called after each dataset and once with an empty name at the end, also
    // when the save failed or was refused. The base clears the applying state.
    virtual void AfterApply(const QString &ADataSetName, bool AAllowed);

    // Binds a change-tracking source to a dataset and registers the source
    // under the name (its edits mark the name changed). The source takes the
    // practice's defaults of the dataset's tables (AddTableDefaults) unless
    // ATableDefaults is false: a source showing the current row of a list
    // whose new rows the screen fills itself.
    void AddDataSource(const QString &ADataSetName, TKDataSource *ADataSource, TDataSet *ADataSet,
                       bool ATableDefaults = true);
    // A source's defaults gain those the practice keeps for the dataset's
    // tables (names the screen set itself keep its values), so that a new
    // row stores what its controls showed.
    static void AddTableDefaults(TKDataSource *ADataSource, TDataSet *ADataSet);
    // A plain source: takes the dataset; the dataset is registered by name.
    void AddDataSource(const QString &ADataSetName, TDataSource *ADataSource, TDataSet *ADataSet);

    // Marks a registered dataset changed; its dataset, or null when nothing
    // was marked (empty or unknown name, no dataset, while applying).
    TDataSet *MarkChanged(const QString &ADataSetName);
    void MarkChanged(const QStringList &ADataSetNames);
    // Drops a mark; the dataset when the entry is a plain dataset, else null.
    TDataSet *ForgetChange(const QString &ADataSetName);
    void ForgetChange(const QStringList &ADataSetNames);
    void ClearChanges();
    // With a name: whether it is marked; with an empty name: whether any is.
    bool IsModified(const QString &ADataSetName = QString()) const;
    // Whether a change-tracking source has something to send: values typed
    // into its controls, or rows the screen posted to its dataset itself (a
    // picture, a new record's office and file number).
    static bool HasPendingEdits(const TKDataSource *ASource);

    // Sends every marked dataset, in name order. True when the walk
    // completed; false when BeforeApply with the empty name refused (nothing
    // sent, every mark kept). A server error ends the walk and reaches the
    // caller; the marks of the failed dataset and of those not yet sent stay,
    // so the next save sends them.
    bool ApplyChanges();
    // Sends what the screen holds before a step that must not run without
    // it (signing, the note assistant, a delete, move or reload): true when
    // nothing waits unsent any more (every marked dataset reached the
    // server, or the screen dropped marks it never sends). A failure or a
    // refusal that keeps the marks answers false, told to the user (the
    // request API tells most itself); the edits and their marks stay.
    bool SendChanges();
    // Sends what the screen holds before it is left (closed, signed out,
    // another screen shown): true when nothing waits any more. A save the
    // server refused is told, and the user may drop the edits it refused and
    // go on (true) or stay on the screen with them (false): a refusal never
    // holds him on the screen.
    bool SendOrDiscardChanges();
    // Drops every pending edit: the values typed, the rows posted to the
    // registered datasets, the marks.
    void DiscardChanges();
    // Tells the user of a failure caught around a save (call it inside the
    // catch block): the request API told him of most already (EAbort), and
    // a lost session goes on to sign out.
    void TellFailure(const std::exception &E);
    // Sends one marked dataset with the same hooks; true when it was pending
    // and has been sent.
    bool ApplyDataSetChanges(const QString &ADataSetName);
    // Resolves one dataset's pending changes on the server; nothing for null.
    void ApplyChange(TDataSet *ADataSet);

    // Bulk loading: while updating, posts and source edits mark nothing. One
    // EndUpdate ends any number of BeginUpdate calls.
    void BeginUpdate() { FUpdating = true; }
    virtual void EndUpdate();
    bool IsUpdating() const { return FUpdating; }
    bool IsApplying() const { return FApplying; }

    // The registered names and the marked names, in name order.
    QStringList DataSetNames() const;
    QStringList ChangedDataSetNames() const;

    // ---- view notifications ---------------------------------------------
    virtual void ViewActivated();
    virtual void ViewDeactivated();

    // The form-wide read-only switch over edits, check controls, grids,
    // radio groups and buttons.
    virtual void SetReadOnly(bool Value);
    // Notification from SetSelection.
    virtual void SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey);
    // Called by the host before the form's first showing; false refuses.
    virtual bool Initialize(TKCustomModule *AModule);

    // ---- request API forwarders -----------------------------------------
    // With a module: through the module to its manager's host (a service
    // name calls the server, an empty one a host function of the main
    // window). Without a module: straight to the central data module.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args = {});
    // The caller owns the datasets answered (null when none came back).
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args);
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args);
    TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args);
    TDataSet *CreateTable(const QString &AServiceName, const QString &AFunc);
    // The dataset an asynchronous request parked under the index.
    TDataSet *GetDataSet(int AIndex) const;
    int BeginQueue(const QString &AIDList);
    void EndQueue(int AQueueID);
    // Push topics delivered to this form as window messages; the form
    // unsubscribes what it subscribed when it goes.
    void SubscribeMessage(const QString &ATopic);
    void UnsubscribeMessage(const QString &ATopic);
    QString PostalCodeFormat(int ACountryID) const;
    QString LookUpFees(int ALocationID, bool AIncludePackages);
    // Permission bits: 1 add, 2 edit, 4 delete, 0x8000 access; a location of
    // 0 or below tests the login location.
    bool Granted(int AModuleID, int APermission, int ALocationID = -1) const;
    // Signed in, and every listed location the user may use grants the bits.
    bool Granted(int AModuleID, int APermission, const QStringList &ALocations) const;
    // A declared screen action (Catalogue/KalmoraScreenActions.h): whether
    // its right is held at its office (the login office, or ARecordOffice
    // for one held at the record's office), and a call of it that names the
    // action, so the server holds it to its declaration.
    bool Offers(const TKalmoraScreenAction &AAction, int ARecordOffice = -1) const;
    QVariant CallAction(const TKalmoraScreenAction &AAction, const QString &AServiceName, const QString &AFunc,
                        const QVariantList &Args = {});

    // ---- booking, rate and incident requests (shared by the schedule, the
    // finder, the waiting list, postings and the discharge dialog) ----------
    // Dates are day numbers (only whole days are sent). Both answer the
    // server's JSON text unchanged ("id" below 1 when refused).
    QString AddAppointment(int LocationID, int IncidentID, double StartDate, double EndDate, int StartTime, int Duration,
                           bool Confirmed, int ColorID, int FeeID, int TreatmentPlanScheduleID, int WaitingListID,
                           const QString &Status, const QString &Notes, int PResourceID, int RResourceID,
                           int EResourceID, const QString &RecurrenceType, int RecurrenceDay, int RecurrenceWeek,
                           bool Monday, bool Tuesday, bool Wednesday, bool Thursday, bool Friday, bool Saturday,
                           bool Sunday, int EndDuration, const QString &EndPeriod, double ExpiryDate,
                           const QString &BookOption, bool CopyNotes, int TreatmentLocationID, bool AtHome,
                           bool Telehealth);
    QString AddBlocking(int LocationID, int StartTime, double StartDate, double EndDate, int Duration,
                        const QString &Description, int ColorID, int FeeID, const QString &Notes, int PResourceID,
                        int RResourceID, int EResourceID, const QString &RecurrenceType, int RecurrenceDay,
                        int RecurrenceWeek, bool Monday, bool Tuesday, bool Wednesday, bool Thursday, bool Friday,
                        bool Saturday, bool Sunday, int EndDuration, const QString &EndPeriod, double ExpiryDate,
                        const QString &BookOption, bool DoNotCountAsAvailableTime, bool CopyNotes);
    // The price of a service of an incident; Rate is sent as given (Null
    // when the caller has none). Outputs start at 0, ExtensionTypeID at -1.
    Currency GetIncidentRate(int IncidentID, int FeePackageID, int FeeID, int Duration, int Visits, int Quantity,
                             Currency Units, int PayorID, const QVariant &Rate, Currency &Rate4, Currency &RateUnits,
                             Currency &HourlyRate, bool &Special, int &ExtensionTypeID);
    // The client's incidents, one "caption=ID" line each (LocationID -1: all).
    QString ClientActiveIncidents(int LocationID, int ClientID, bool ShowDischarged);
    // Opens the appointment finder when the user may use it (else nothing).
    void FindAppointment(int ClientID, int LocationID, int IncidentID, int TreatmentPlanScheduleID, int WaitingListID,
                         bool NoAvailableTimes);
    void ShowConflictAppointments(const QString &ResourceName, const QString &ConflictAppts);

    // ---- process locks ("SERVICE_SECURITY") ------------------------------
    // Empty when this user now holds the lock, else the holder's name.
    QString LockProcess(int AProcessID, int ARecordID);
    void UnlockProcess(int AProcessID, int ARecordID);
    void TakeoverProcess(int AProcessID, int ARecordID);

    // ---- small shared services ------------------------------------------
    // Adds (ASelected) or removes a key of a selection list, telling
    // SelectionChanged; false without a list or key.
    bool SetSelection(TStrings *AList, const QString &AKey, QObject *AObject, bool ASelected, int ARow);
    // The plain text of an RTF text (empty on any failure).
    static QString RtfToText(const QString &ARtf, int AWidth);
    void SuspendAutoLogout();
    void ResumeAutoLogout();

protected:
    // The handlers the base binds; derived forms call the inherited one
    // first. Create and Destroy run from the constructor and destructor.
    void KCustomModuleFormCreate(QObject *Sender);
    void KCustomModuleFormDestroy(QObject *Sender);
    virtual void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule);
    virtual void KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule);
    virtual void KCustomModuleFormBeforeMonitorDpiChanged(QObject *Sender);
    virtual void KCustomModuleFormAfterMonitorDpiChanged(QObject *Sender);

    // The change handlers of registered datasets and sources.
    void DataSetChange(TDataSet *ADataSet);
    void DataSourceChange(TKDataSource *ADataSource);

    bool FUpdating = false;
    bool FApplying = false;

private:
    // The dataset an entry object stands for (a source's dataset or the dataset).
    static TDataSet *EntryDataSet(QObject *AObject);
    QObject *EntryObject(const QString &AName) const;
    void DropEntry(const QString &AName, TDataSet *AKeep);
    void Forget(QObject *AObject);
    void SendDataSet(const QString &AName, QObject *AObject, TDataSet *ADataSet);

    std::unique_ptr<TStringList> FDataSets; // name -> QObject* (source or dataset)
    std::unique_ptr<TStringList> FChanges;  // name -> QObject* as in FDataSets
    QSet<QString> FSubscriptions;           // upper-cased topics
    QList<QPointer<TKDataSource>> FHookedSources; // sources that report to this form
};

// ---------------------------------------------------------------------------
// Bases of the modal module screens.

class TKalmoraCustomDialogModuleForm : public TKalmoraModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    // Brings the dialog to the front when its view is showing.
    virtual void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule);
    // Escape that no field took presses the dialog's "Cancel" button.
    void keyPressEvent(QKeyEvent *event) override;
    // The first showing centres the dialog on the window it opens over,
    // unless a screen placed it itself.
    void DoShow() override;

private:
    bool FPlaced = false;
};

class TKalmoraCustomDialogModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
};
