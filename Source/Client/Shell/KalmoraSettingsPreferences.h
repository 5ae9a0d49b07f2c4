// "Other Settings...": the practice-wide and personal preferences, with the
// accounts of the outside services per office. Global settings, the signed-in
// user's settings and the web settings are edited through their datasets; the
// per-office grids are loaded when their page is first shown.
#pragma once

#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSet>

// Forward declarations are enough because this header holds these controls by pointer only. Code
// that calls their members must include their own headers.
class TKButtonEdit;
class TKComboBox;
class TKMemo;
class TKNumericEdit;
class TKPasswordEdit;
class TKSpeedButton;
class TKTextEdit;

// Holds each data source, page and control of the dialog as a named pointer that starts as null,
// so none may be touched before the code that creates it has run. The grid pages are tracked apart
// from the plain pages: FGridPages describes how each one is loaded, and FLoadedPages remembers
// which ones have been.
class TKalmoraCustomPreferenceDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomPreferenceDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Where sent faxes are kept when no directory is set.
    static QString DefaultFaxFolder();

    // The page change: a grid page loads its dataset the first time it shows.
    void pgcPreferencesChange();
    // The enabled state of the controls that hang on a check box.
    void UpdateDependentControls();
    // Shows or hides the card-terminal password.
    void btnShowPasswordClick();

    // These three carry single-record settings and have the TKDataSource type. The sources after
    // them are plain TDataSource, the type TGridPage::Source accepts, and feed the grids.
    TKDataSource *dsGlobalSettings = nullptr;
    TKDataSource *dsUserSettings = nullptr;
    TKDataSource *dsWebSettings = nullptr;
    // From here on there is one source for each per-office grid: Wibbi, FOTO, fax, Ziraz Avuvev
    // and Patient 360. They stay separate so that showing one page need not load the data of
    // another.
    TDataSource *dsPhysiotecSettings = nullptr;
    TDataSource *dsFoto = nullptr;
    TDataSource *dsFax = nullptr;
    TDataSource *dsWiredClient = nullptr;
    TDataSource *dsPatient360 = nullptr;

    // The page pointers also serve as keys in FGridPages and FLoadedPages. A page that is
    // recreated would be a new key and would need registering again.
    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshSecurity = nullptr;
    TKCustomPage *tshIntegration = nullptr;
    TKCustomPage *tshWibbi = nullptr;
    TKCustomPage *tshOpenEdge = nullptr;
    TKCustomPage *tshFOTO = nullptr;
    TKCustomPage *tshFax = nullptr;
    TKCustomPage *tshWiredClient = nullptr;
    TKCustomPage *tshWeb = nullptr;
    TKCustomPage *tshCheckIn = nullptr;
    TKCustomPage *tshPatient360 = nullptr;

    // General
    TKCheckBox *chkAutoFileNumber = nullptr;
    TKCheckBox *chkClientListingAllLocations = nullptr;
    TKComboBox *cbxStartupScreen = nullptr;
    TKCheckBox *chkClientListingShowRefresh = nullptr;
    TKCheckBox *chkScheduleShowRefresh = nullptr;
    TKCheckBox *chkClientAutoInvoice = nullptr;
    TKCheckBox *chkUseShadeColor = nullptr;
    TKCheckBox *chkBellOnReminders = nullptr;
    TKCheckBox *chkShowClientIntake = nullptr;
    TKComboBox *cbxAutoCallPhone = nullptr;
    TKComboBox *cbxAutoTextPhone = nullptr;
    TKComboBox *cbxPQRSFLREntry = nullptr;
    TKCheckBox *chkPQRSWarning = nullptr;
    TKCheckBox *chkClientListingRestorePosition = nullptr;
    TKCheckBox *chkChargeDailyNotesExclusive = nullptr;

    // Security
    TKSpinEdit *edtAutoLogoutInterval = nullptr;
    TKSpinEdit *edtLockedCount = nullptr;
    TKCheckBox *chkTrackUser = nullptr;
    TKSpinEdit *edtPwMinLength = nullptr;
    TKSpinEdit *edtPwDuration = nullptr;
    TKCheckBox *chkPwNumRequired = nullptr;
    TKCheckBox *chkPwSpecialCharRequired = nullptr;
    TKCheckBox *chkPwUpperCharRequired = nullptr;
    TKCheckBox *chkRecordViewLog = nullptr;
    TKNumericEdit *edtLoginCount2FA = nullptr;
    TKNumericEdit *edtCodeRetention2FA = nullptr;

    // Integration
    QList<TKTextEdit *> edtIntegrationNames;
    QList<TKButtonEdit *> edtIntegrationPrograms;

    // Wibbi, FOTO, Fax, Ziraz Avuvev, Patient 360
    TKDBGrid *grdPhysiotec = nullptr;
    TKDBGrid *grdFoto = nullptr;
    TKDBGrid *grdFax = nullptr;
    TKDBGrid *grdWiredClient = nullptr;
    TKDBGrid *grdPatient360 = nullptr;

    // OpenEdge
    TKButtonEdit *edtXCExecutable = nullptr;
    TKTextEdit *edtXCUserName = nullptr;
    TKPasswordEdit *edtXCPassword = nullptr;
    TKSpeedButton *btnShowPassword = nullptr;
    TKButtonEdit *edtXCResultFolder = nullptr;

    // Fax
    TKCheckBox *chkArchiveFaxes = nullptr;
    TKButtonEdit *edtFaxDirectory = nullptr;
    TKMemo *memFaxFooter = nullptr;

    // Ziraz Avuvev
    TKTextEdit *edtWCBusinessAcct = nullptr;
    TKCheckBox *chkWCConfirmIsRequired = nullptr;
    TKCheckBox *chkWiredClientLog = nullptr;
    TKCheckBox *chkWCTextClientDoc = nullptr;
    TKCheckBox *chkWCTextProviderDoc = nullptr;
    TKCheckBox *chkWCTextProviderAppt = nullptr;
    TKCheckBox *chkWCTextProviderApptCancelled = nullptr;
    TKCheckBox *chkWCTextProviderApptArrived = nullptr;
    TKCheckBox *chkWCTextClientApptCancelled = nullptr;
    TKMemo *memApptCancelFollowupComment = nullptr;
    TKCheckBox *chkWCTextClientApptBooked = nullptr;
    TKMemo *memApptBookedMessage = nullptr;

    // Web
    TKCheckBox *chkWebShowClientPhoto = nullptr;
    TKTextEdit *edtAPIKey = nullptr;

    // Client Check-in
    TKMemo *memCheckInHomeScreen = nullptr;
    TKMemo *memCheckInConfirmation = nullptr;
    TKMemo *memCheckInPost = nullptr;
    TKCheckBox *chkMarkCheckInAsArrived = nullptr;

protected:
    // Runs when the framework initialises the form's view. Control pointers must not be relied on
    // in the constructor of a derived class, as they may still be null there.
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // The pickers behind the button edits; empty when the user cancels.
    virtual QString SelectFile(const QString &ACurrent, const QString &AFilter);
    // Virtual, like SelectFile, so a derived class can supply a path without opening a dialog. An
    // empty answer means cancel, so it must not be taken as a request to clear the setting.
    virtual QString SelectFolder(const QString &ACurrent);

private:
    // What is needed to load one grid page on demand: the dataset's name, the function behind it,
    // the source to connect and the widget to focus. The pointers default to null, so an entry
    // looked up for an unregistered page has no Source.
    struct TGridPage
    {
        QString DataSetName;
        QString Func;
        TDataSource *Source = nullptr;
        QWidget *Focus = nullptr;
    };
    void CreateDataSources();
    void AddPages();
    void BuildGeneral();
    void BuildSecurity();
    void BuildIntegration();
    void BuildWibbi();
    void BuildOpenEdge();
    void BuildFOTO();
    void BuildFax();
    void BuildWiredClient();
    void BuildWeb();
    void BuildCheckIn();
    void BuildPatient360();
    void RegisterGridPages();
    void PickFile(TKButtonEdit *AEdit, const QString &AFilter);
    void PickFolder(TKButtonEdit *AEdit);

    // Keyed by page, so a page change finds its loading details by one lookup. Pages without a
    // grid have no entry.
    QHash<TKCustomPage *, TGridPage> FGridPages;
    // Starts empty, so every registered page counts as not yet loaded when the form is created.
    // Being a set, it can record a page repeatedly without harm.
    QSet<TKCustomPage *> FLoadedPages;
};

// Describes the dialog to the module catalogue without creating it: everything here is static, and
// FormClass names the form to build when the module is opened.
class TKalmoraCustomPreferenceDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    // The ID comes from the shared KalmoraScreens list, so it must be changed there and not
    // replaced by a literal here.
    static int ID() { return KalmoraScreens::OtherSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_8"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Other Settings..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomPreferenceDialogModuleForm>(); }
};
