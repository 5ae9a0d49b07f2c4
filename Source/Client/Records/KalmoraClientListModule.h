// The client list: every client of one office (or of all the user's
// offices) for one listing option. The active-clients listing is kept in a
// cache for the whole sign-in and only the rows changed since its revision
// travel; the request runs behind a wait box on a worker thread, and the
// server's notice of changed clients reloads the list.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QPointer>
#include <functional>
#include <initializer_list>
#include <memory>

class QComboBox;
class QMenu;
class QLabel;
class QLineEdit;
class TDataSet;
class TKDBTextColumn;
class TKalmoraRequestAsyncDialogForm;
class TStringList;

class TKalmoraClientListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraClientListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ClientList; }
    static QString ModuleName() { return QStringLiteral("M_A_1"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Clients"); }
    static int GroupID() { return 1; }
    static int LargeImageIndex() { return 10; }
    static int SmallImageIndex() { return 8; }
    static TKCustomModuleFormClass FormClass();
};

class TKalmoraClientListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientListModuleForm() override;

    // ---- components ---------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QLabel *lblFoundClients = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbxLocations = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtBirthDate = nullptr;
    QLineEdit *edtFileNumber = nullptr;
    QLineEdit *edtHomePhone = nullptr;
    TKDBTextColumn *colName = nullptr;
    TKDBTextColumn *colBirthDate = nullptr;
    TKDBImageColumn *colGender = nullptr;
    TKDBTextColumn *colAge = nullptr;
    TKDBTextColumn *colFileNumber = nullptr;
    TKDBTextColumn *colPrimaryProvider = nullptr;
    TKDBTextColumn *colHomePhone = nullptr;
    TKDBTextColumn *colDivision = nullptr;
    TKDBTextColumn *colIncidentDescription = nullptr;
    TKDBTextColumn *colLocation = nullptr;
    TCustomAction *actRefresh = nullptr;

    // ---- operations -----------------------------------------------------------
    void LoadClientListing();
    // The answer of a listing request: the new revision and its rows (null
    // when none came; the form takes them over).
    void MergeClientListing(int ARev, TDataSet *AAnswer);
    // A notice that a client of the office changed.
    void ClientsChanged(int ALocationID);
    void ListingRequestStarted(QObject *Sender);
    void ListingRequestEnded(QObject *Sender);
    void SelectClient(int AClientID);
    void OpenCurrentClient();
    void ClearSearch();

    // The key of a cached listing: "<location>.<option>".
    static QString CacheKey(int ALocationID, int AOption);
    int ListingOption() const;
    int ListingLocationID() const;
    // The listing shown, and whether it belongs to the cache.
    TDataSet *ClientListing() const { return dsClientListing; }
    bool ListingCached() const { return FListingTag > 0; }
    bool Loading() const { return IsUpdating(); }
    bool DataChanged() const { return FDataChanged; }
    TStringList *UserLocations() const { return FUserLocations.get(); }

    // What the grid shows for a row: the status image (-1 none), the sex
    // image and the incident text.
    int StatusImage(int ARow) const;
    int GenderImage(int ARow) const;
    QString IncidentText(int ARow) const;
    // Whether a client's data needs care: a postal code that breaks its
    // country's mask, or a phone number of the wrong length.
    bool NeedsCare(int ARow) const;

    // ---- searches, flags and client actions (KalmoraClientListModule.Actions.cpp) ---------
    TCustomActionList *actPrivate = nullptr;
    TCustomAction *actFindClientByPolicyClaim = nullptr;
    TCustomAction *actFindClientByInvoice = nullptr;
    TCustomAction *actFindClientByHealthNumber = nullptr;
    TCustomAction *actFindClientByEmail = nullptr;
    TCustomAction *actFindClientByGuardian = nullptr;
    TCustomAction *actFindClientBySIN = nullptr;
    TCustomAction *actSelectByFilter = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actMakePayment = nullptr;
    TCustomAction *actSearch = nullptr;
    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actActivityByProgressNote = nullptr;
    TCustomAction *actNewProgressNote = nullptr;
    TCustomAction *actActivityByDocument = nullptr;
    TCustomAction *actClientContactLogs = nullptr;
    TCustomAction *actActivityByGoal = nullptr;
    TCustomAction *actClientSchedule = nullptr;
    TCustomAction *actSearchAppointment = nullptr;
    TCustomAction *actClientAccountSummary = nullptr;
    TCustomAction *actDischargeClient = nullptr;
    TCustomAction *actLaunchPhysiotec = nullptr;
    TCustomAction *actFOTO = nullptr;
    TCustomAction *actICD9ToICD10 = nullptr;
    // The client submenu of the pop-up menu, filled from actClients when it opens.
    TCustomActionList *actClients = nullptr;
    TCustomAction *actClientGeneral = nullptr;
    TCustomAction *actCloneClient = nullptr;
    QMenu *mnuClientInfo = nullptr;

    // One server search (modes 1 to 10); true when a hit was located.
    bool SearchBy(int SearchMode, const QString &SearchContext);
    void edtNameEnter();
    // The search of a box (OnButtonClick and OnExit): mode 1, 2, 3 or 7.
    void SearchBox(QLineEdit *AEdit);
    void actSelectByFilterExecute();
    void actProduceInvoiceExecute();
    void actNewProgressNoteExecute();
    void actCloneClientExecute();
    void actDischargeClientExecute();
    void popMenuPopup();
    // Opens the client record of the current row at a page (0: as opened).
    void OpenClientPage(int AActivePage, int ASubActivePage);
    // The flagged clients in name order, and their IDs joined by ",".
    QStringList FlaggedInNameOrder() const;
    QString FlaggedIDs() const;
    TStringList *SelectedClients() const { return FSelectedClients.get(); }
    TStringList *SelectedLocations() const { return FSelectedLocations.get(); }
    // Published to the main window: -1 first asks, anything else runs.
    Q_INVOKABLE QVariant NewTreatment(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientByEmail(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientByGuardian(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientByInvoice(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientByPolicyClaim(const QVariantList &Args);
    Q_INVOKABLE QVariant FindClientBySIN(const QVariantList &Args);
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant DisconnectWiredClient(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowWordDocument(const QVariantList &Args);

    // Replacements for tests: the search dialog (true on OK with the text),
    // the criteria dialog and the conversion dialog.
    std::function<bool(const QString &ATitle, const QString &ALabel, QString &AText)> OnSearchDialog;
    std::function<bool(int &ProviderID, int &DivisionID, int &ServiceLocationID, int &EmailOption)> OnCriteriaDialog;
    std::function<bool(int AIncidentID)> OnICD9ToICD10Dialog;

    void SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey) override;
    bool DeleteRecords(const QString &AIDs) override;

    // ---- overrides ---------------------------------------------------------------
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void GetHotKeys(QString &AText) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void RestorePosition() override;
    void FocusFirstControl() override;
    void ClearSelections() override;
    void ClearSearchResults() override;

protected:
    // Opens another screen (the client record, report screens); tests record it.
    virtual void LaunchModule(const QString &AModuleName, const QStringList &Params, const QVariantList &Args);
    // Starts the request behind a wait box; the answer comes as a window
    // message. Tests answer it themselves.
    virtual void StartListingRequest(const QVariantList &AArgs);
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule);
    void KCustomModuleFormViewResume(QObject *Sender, TKCustomModule *AModule);
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    void cbxLocationsListItemChange();
    void grdListKeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool &AHandled);

private:
    // A screen opened on the current row's client and incident.
    struct TLauncherRow
    {
        TCustomAction *TKalmoraClientListModuleForm::*Action;
        const char *Name;
        const char *Caption;
        int Key;
        int Right;
        void (*Run)(TKalmoraClientListModuleForm *AForm, int AClientID, int AIncidentID);
    };
    void BuildClientActions();
    void BuildSearchBar();
    void BuildListColumns();
    void HookColumnTexts();
    void HookListRows();
    void BuildRecordActions();
    void BuildFlaggedActions();
    void BuildTreatmentActions();
    void BuildActivityActions();
    void BuildServiceActions();
    void BuildSearchDialogActions();
    void BuildClientPageActions();
    void HookSearchBoxes();
    void AddLaunchers(std::initializer_list<TLauncherRow> ARows);
    TCustomAction *AddPublicAction(const char *AName, const char *ACaption, int AKey = 0);
    void AddPublicSeparator();
    void SearchByDialog(const QString &ATitle, const QString &ALabel, int AMode);
    // ARun with the screen suspended; AAfter runs once it resumes, also when ARun fails.
    void RunSuspended(const std::function<void()> &ARun, const std::function<void()> &AAfter = {});
    bool ListFocused();
    // The office of the current row's client (-1: an empty list).
    int CurrentRowLocation() const;
    // The offices of the flagged clients.
    QStringList FlaggedLocations() const;
    // Exactly one flag, and it is the current row.
    bool SingleCurrentFlag();
    bool FocusedWithIncident();
    // The office of the location box (-1: all offices).
    int BoxLocationID() const;
    void ShowDateHint(const QString &AHeader, const QString &AMessage);
    void ShowClientNotes();
    void ShowListing(TDataSet *ADataSet, int ATag, bool AClear);
    void SetSearchBoxesEnabled(bool AEnabled);
    void SetSearchBoxesReadOnly(bool AReadOnly);
    void ReadOnlyWhileLoading(bool ALoading);
    // Ends the loading state once per request, whichever comes first: the
    // answer or the end of the request.
    void EndLoading();
    void CloseWaitBox();
    int RowInt(const QString &AField, int ARow) const;
    QString RowText(const QString &AField, int ARow) const;

    TDataSet *dsClientListing = nullptr;
    int FListingTag = 0; // 1: the cache's dataset, never freed here
    QPointer<TKalmoraRequestAsyncDialogForm> FDialog;
    bool FDataChanged = false;
    bool FRequestEnded = true; // the running request's end has been handled
    int FNoteClientID = -1;
    std::unique_ptr<TStringList> FUserLocations;
    std::unique_ptr<TStringList> FClientListOptions;
    std::unique_ptr<TStringList> FSelectedClients;
    std::unique_ptr<TStringList> FSelectedLocations;
};
