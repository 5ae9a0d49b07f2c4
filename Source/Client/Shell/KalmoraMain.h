// The program's one main window: the work space the screens are shown in,
// the caption bar with the notes strip, the toolbar rebuilt for the active
// screen, the side bar with the quick-access bar and the key information,
// the status bar, the menus, and the host functions screens call by name.
// Sign-in, sign-out, idle auto-logout, the session events and the host
// function AutoLogout live in KalmoraMain.Session.cpp; the key-information panel and the notes strip in
// KalmoraMain.KeyInformation.cpp.
#pragma once

#include "Shell/KalmoraAppForm.h"
#include "Shell/KalmoraNoteImage.h"
#include "Modules/OrbelCustomModule.h"

#include <QPixmap>
#include <QPointer>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class QAction;
class TDataSet;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TCustomAction;
class TCustomActionList;
class TKCaptionBar;
class QDomDocument;
class TKFormContainer;
class TKInstanceControl;
class TKHeaderPanel;
class TKWinXPBar;
class TKalmoraModuleMenus;
class TKalmoraEmbeddedModuleForm;
class TKalmoraInstantReminderScheduler;

// The window messages of the main window.
constexpr int WM_KALMORA_AUTOLOGOUT = 33774;
constexpr int WM_KALMORA_POWER_SUSPEND = 33775;
constexpr int WM_KALMORA_POWER_RESUME = 33776;

// The record the notes strip follows.
class TInstantNotes
{
public:
    int ContactID = -1;
    QString ContactType;
    int IncidentID = -1;
    void Clear()
    {
        ContactID = -1;
        ContactType.clear();
        IncidentID = -1;
    }
};

// The product title of captions and the empty work space.
QString KalmoraProductTitle();
// A host-function argument by position; Null when absent.
QVariant KalmoraArg(const QVariantList &Args, int Index);
// A note line of the strip from one row of "NOTES": CR LF become one blank,
// the user name goes first in parentheses; with a date, type 0 puts the
// short date and ", " in front, other types carry the place of the date in
// their text (its first "%s", replaced literally).
QString KalmoraNoteText(const QString &ANote, const QString &AUserName, const QDate &ADate, int ANoteType);
// The picture shown for a contact without a photo, ASize pixels square.
QPixmap KalmoraDefaultPhoto(int ASize);
// The date-of-birth line of the key information ("" without a date).
QString KalmoraBirthDateText(const QDate &ABirthDate, int AAge, int AMonths);
// How many copies of the program may run: "//kalmora3/instances" of the
// configuration, 1 without it (values below 1 count as 1).
int KalmoraMaxInstances(const QDomDocument *AConfig);

class TKalmoraMainForm : public TKalmoraApplicationForm
{
    Q_OBJECT
public:
    explicit TKalmoraMainForm(QWidget *AParent = nullptr);
    ~TKalmoraMainForm() override;

    // ---- host functions (called by name; arguments by position) ------------
    Q_INVOKABLE QVariant ShowNotes(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowKeyInformation(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowAllergiesNote(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowHotKeys(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowStatus(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowCaption(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowCaptionHint(const QVariantList &Args);
    Q_INVOKABLE QVariant ClearCaptions(const QVariantList &Args);
    Q_INVOKABLE QVariant AutoLogout(const QVariantList &Args);
    Q_INVOKABLE QVariant UpdateSettings(const QVariantList &Args);
    Q_INVOKABLE QVariant Suspend(const QVariantList &Args);
    Q_INVOKABLE QVariant Resume(const QVariantList &Args);
    Q_INVOKABLE QVariant Lock(const QVariantList &Args);
    Q_INVOKABLE QVariant Unlock(const QVariantList &Args);

    // Calls the published method AName of AForm (this window when null);
    // Null when none has that name.
    QVariant CallPublishedMethod(QObject *AForm, const QString &AName, const QVariantList &Args);

    // ---- the window ------------------------------------------------------
    // The signed-out look.
    void ResetMainWindow();
    void ClearKeyInformation();
    void SetNotesRowHeights(int n);
    void LayoutStatusBar();
    // Sizes and centres the product title shown while no screen is open.
    void PlaceBrandTitle();
    // Product title + " V" + version + " (" + comment + ")".
    QString BaseCaption() const;
    // The caption of a signed-in window: base caption, server, user and the
    // password's expiry notice.
    QString SignedInCaption() const;
    // The module of a start-up screen setting ("C", "S", "T"), "" for none.
    static QString StartUpModuleName(const QString &AStartUpScreen);
    // The signed-in look after the modules started: side bar, menus, caption
    // bar, dock bar, and the user's start-up screen when he may open it.
    void ShowSignedInLook();
    // The enabled state of the File and Help items that follow the lock,
    // the sign-in and the rights (run before those menus open).
    void UpdateFileActions();
    void UpdateSessionActions();
    // Limits the running copies (the program calls it once, before the
    // window is shown); false when this copy is one too many and must end.
    bool CheckRunningCopies();
    // The active embedded screen, or null.
    TKalmoraEmbeddedModuleForm *ActiveEmbeddedForm() const;

    // ---- session (KalmoraMain.Session.cpp) --------------------------------
    // "Sign in": the login loop, then the modules start.
    void SignIn();
    // "Sign out": vetoed by the active screen's data check.
    void SignOut();
    void SignOutUser();
    void ResetPassword();
    void ResumeAfterReconnect();
    void AvailableServers();
    void ConnectToServer();
    // OnStart of the module manager: caption, settings, start-up screen.
    void ModuleMgrStart();
    void AutoLogoutTimerTimer();
    // Keyboard or mouse input reached the application.
    void UserInputOccurred();
    void HandleAutoLogoutMessage();
    void HandlePowerSuspend();
    void HandlePowerResume();
    void HandleSessionLogoff();
    void HandleEndSession(bool AEnding);
    // A middleware error of code -1 reached the application.
    void HandleSessionLost(const QString &AMessage);
    bool RegisterSessionNotification();
    void UnregisterSessionNotification();
    // Stop and start of the idle timer around long server work.
    void SuspendAutoLogout();
    void ResumeAutoLogout();

    // ---- components -------------------------------------------------------
    TKModuleManager *ModuleMgr = nullptr;
    // Watches the signed-in user's reminders and shows the due ones.
    TKalmoraInstantReminderScheduler *InstantReminders = nullptr;
    TKalmoraModuleMenus *ModuleMenus = nullptr;
    QMenuBar *MainMenu = nullptr;
    QMenu *General = nullptr, *Operations = nullptr, *Actions = nullptr, *Reports = nullptr, *PDFForms = nullptr,
          *WordDocuments = nullptr, *Settings = nullptr, *Housekeeping = nullptr, *Help = nullptr;
    TKHeaderPanel *SideBar = nullptr;
    TKWinXPBar *QuickAccessBar = nullptr;
    QWidget *pnlPhotos = nullptr;
    QLabel *imgPhoto = nullptr, *imgDefault = nullptr;
    QLabel *imgMale = nullptr, *imgFemale = nullptr, *imgCards = nullptr, *imgFoto = nullptr,
           *imgWiredClient = nullptr, *imgClientPortal = nullptr;
    QWidget *pnlKeyInfo = nullptr;
    QLabel *lblKeyInformation = nullptr;
    QSplitter *Splitter = nullptr;
    QWidget *pnlWorkSpace = nullptr;
    TKFormContainer *ModuleSpace = nullptr;
    QLabel *lblModuleSpace = nullptr;
    TKCaptionBar *CaptionBar = nullptr;
    QTableWidget *grdNotes = nullptr;
    QWidget *MainDockBar = nullptr;
    QToolBar *MainToolBar = nullptr;
    QToolBar *NaviToolBar = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *HotKeys = nullptr;
    // Its "Keyboard" picture, shown while the line has text.
    QLabel *imgHotKeys = nullptr;
    QMenu *popNotes = nullptr;
    QTimer *AutoLogoutTimer = nullptr;
    TKInstanceControl *itInstance = nullptr;

    QAction *actPriorModule = nullptr, *actNextModule = nullptr, *actCloseModule = nullptr;
    QAction *actSignIn = nullptr, *actSignout = nullptr, *actResetPassword = nullptr, *actAvailabeServers = nullptr,
            *actConnectTo = nullptr, *actExit = nullptr, *actAbout = nullptr;
    QAction *actImportWordTemplate = nullptr, *actRemoveDocuments = nullptr;
    // The web pages, "Pending form(s)" and "About...": usable while not locked.
    QList<QAction *> WebActions;
    QAction *actNewNotes = nullptr, *actDeleteNotes = nullptr, *actEditNotes = nullptr,
            *actTreatmentPlan = nullptr;

    // Key-information value labels, by the field they show.
    QLabel *lblDOB = nullptr, *lblFileNumber = nullptr, *lblProvider = nullptr, *lblLastVisit = nullptr,
           *lblDivision = nullptr, *lblHome = nullptr, *lblWork = nullptr, *lblThird = nullptr,
           *lblOther = nullptr, *lblEvalDue = nullptr, *lblPhysician = nullptr;
    QLabel *ttlThird = nullptr;

    // ---- state ---------------------------------------------------------------
    TInstantNotes FNotes;
    bool FLocked = false;
    bool FActived = false;
    bool FSessionEnding = false;
    bool FRegisteredSessionNotification = false;
    bool FCheckingLink = false;
    int FIdleCounter = 0;
    int FIdleLimit = 0;

    // Opens a web page of the maker (AUrl is the path); tests replace it.
    std::function<void(const QString &AUrl)> OpenWebPage;
    // Runs the note editor; true when a note was saved. Tests replace it.
    std::function<bool(int NoteID, int ContactID, int IncidentID)> RunNoteDialog;

    // ---- notes actions ------------------------------------------------------
    void NewNote();
    void EditNote();
    void DeleteNote();
    void OpenTreatmentPlan();
    void UpdateNotesActions();

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *AWatched, QEvent *Event) override;

private:
    void RestoreWindowPlacement();
    void SaveWindowPlacement();
    void CreateComponents();
    void CreateMenus();
    void CreateFileMenu();
    void CreateHelpMenu();
    void CreateSideBar();
    void CreateWorkSpace();
    void CreateCaptionBar();
    void CreateDockBar();
    void CreateStatusBar();
    void CreateNotesMenu();
    void CreateModuleManager();
    void CreateKeyInformation(QWidget *AParent);
    bool ShowKeyHeading(const QString &AType, int AContactID);
    void ShowKeyPictures(TDataSet *ADS, bool AClient);
    void ShowKeyRows(TDataSet *ADS, bool AClient, int AContactID);
    void ConnectModuleManager();
    void ConnectCaptionBar();
    // The caption bar's text, or the module's caption after its folder.
    QString CaptionText(TKCustomModule *AModule) const;
    // The caption bar got the focus: the screen may change its caption.
    void CaptionBarEnter();
    // Module-manager events.
    void ModuleMgrAuthenticateModule(TKCustomModuleClass AModuleClass, bool &Allow);
    void ModuleMgrCreateForm(TKCustomModule *AModule, TKCustomModuleFormClass AFormClass, TKCustomModuleForm *&AForm);
    void ModuleMgrShowModule(TKCustomModule *AModule, TModalResult &AModalResult);
    void ModuleMgrChange(TKCustomModule *AModule);
    void ModuleMgrActivateModule(TKCustomModule *AModule);
    void ModuleMgrChanging(TKCustomModule *Src, TKCustomModule *Dest, bool &Allow);
    void ModuleMgrInitModule(TKCustomModule *AModule);
    void ModuleMgrEnableModule(int AModuleID, bool Enabled);
    void ModuleMgrCallFunc(TKCustomModule *AModule, const QString &AService, const QString &AFunc,
                           const QVariantList &Args, QVariant &Result);
    // Fills the toolbar from the screen's actions; its action list, or null.
    TCustomActionList *BuildToolbar(TKCustomModule *AModule, TKalmoraEmbeddedModuleForm *AForm);
    void ToolbarDropdownPopup(QMenu *AMenu, TCustomAction *AAction, int ATag, int AGroupIndex);
    void NotifyActiveScreen(int AEventID, int AEventResult);
    void UpdateNavigation();
    // Opens the module registered for the key; false when none (or locked).
    bool HandleModuleHotKey(QKeyEvent *Event);
    void ReloadNotes(bool AAllergies);
    bool UserGranted(int AModuleID, int APermission) const;
};
