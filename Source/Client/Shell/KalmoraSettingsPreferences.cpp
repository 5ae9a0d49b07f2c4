/*
 * Builds a tabbed settings dialog whose edits write through data-bound controls rather than
 * through code that copies values. The constructor first makes the data sources, then the pages,
 * then the controls on them, all before there is any data. When the view initializes, the
 * practice, user and web settings are opened and the controls bound to them fill. The five pages
 * with a row per location wait longer: their rows are fetched when the page is first shown, as
 * noted in a table from page to query. Saving and closing are left to the base dialog. A few
 * controls are enabled by a check box, and one method works out all of these at once.
 */
#include "Shell/KalmoraSettingsPreferences.h"
#include "KalmoraUtils.h"
#include "Shell/KalmoraBoundRows.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelButtons.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Makes a bound memo but puts it in no layout; the caller has to pass it to its rows, after the
// caption if there is one. The parent page owns it. Every memo of this dialog comes from here, so
// the 1024 character limit holds for all of them.
TKMemo *MakeMemo(QWidget *AParent, const char *AName, TKDataSource *ASource, const char *AField)
{
    auto *memo = new TKMemo(AParent);
    memo->setObjectName(QString::fromLatin1(AName));
    memo->SetDataSource(ASource);
    memo->SetFieldName(QString::fromLatin1(AField));
    memo->SetMaxLength(1024);
    memo->setMinimumHeight(48);
    return memo;
}

// Sets only the lower bound and the step. No upper bound is given here, so a spin that needs one
// must set it itself.
void SetSpin(TKSpinEdit *AEdit, double AMin)
{
    AEdit->SetMin(AMin);
    AEdit->SetStep(1);
}

// Each item pairs the caption, left of the equals sign, with a one-letter code on the right:
// "Home=H" reads Home and stands for H. The call and the text combo share this list, so a change
// here reaches both. No phone has a code of its own, X, rather than an empty one.
const QStringList PhoneItems{QStringLiteral("Home=H"), QStringLiteral("Work=W"), QStringLiteral("Other=O"),
                             QStringLiteral("Fax=F"), QStringLiteral("<None>=X")};

} // namespace

// The order of the calls matters. The builders hand the data sources and pages on as plain
// pointers, so both must exist first, and RegisterGridPages copies pointers to grids and edits, so
// it has to follow the builders. A new page needs its AddPages line before its builder runs.
TKalmoraCustomPreferenceDialogModuleForm::TKalmoraCustomPreferenceDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomPreferenceDialogModuleForm"));
    setWindowTitle(QStringLiteral("Preferences"));
    CreateDataSources();
    AddPages();
    BuildGeneral();
    BuildSecurity();
    BuildIntegration();
    BuildWibbi();
    BuildOpenEdge();
    BuildFOTO();
    BuildFax();
    BuildWiredClient();
    BuildWeb();
    BuildCheckIn();
    BuildPatient360();
    RegisterGridPages();
    // Hooked up last, so a page change raised while the dialog is still being built runs no
    // handler, and the handler finds the page table filled.
    pgcPages->OnChange = [this](QObject *) { pgcPreferencesChange(); };
    resize(760, 780);
}

// The sources start without a dataset. Controls can be bound to them in the constructor, and the
// data arrives later, from the view initialization or from the first visit to a grid page.
void TKalmoraCustomPreferenceDialogModuleForm::CreateDataSources()
{
    // For the sources behind single edits and check boxes. They differ from the grid sources below
    // in their type and in the text they are given for a null field.
    auto source = [this](const char *AName) {
        auto *ds = new TKDataSource(this);
        ds->setObjectName(QString::fromLatin1(AName));
        ds->SetNullString(QStringLiteral("<Null>"));
        return ds;
    };
    dsGlobalSettings = source("dsGlobalSettings");
    dsUserSettings = source("dsUserSettings");
    dsWebSettings = source("dsWebSettings");
    // These five feed the grids with a row per location. OpenSettings takes a TKDataSource, so
    // these plain sources are filled in pgcPreferencesChange through AddDataSource instead.
    dsPhysiotecSettings = Named(new TDataSource(this), "dsPhysiotecSettings");
    dsFoto = Named(new TDataSource(this), "dsFoto");
    dsFax = Named(new TDataSource(this), "dsFax");
    dsWiredClient = Named(new TDataSource(this), "dsWiredClient");
    dsPatient360 = Named(new TDataSource(this), "dsPatient360");
}

// Creates the pages empty, in the order the tabs appear. The other methods refer to a page by its
// member pointer and not by its position, so tabs can be moved here without touching them.
void TKalmoraCustomPreferenceDialogModuleForm::AddPages()
{
    auto page = [this](const char *AName, const QString &ACaption) {
        // The argument is true only while the control has no pages yet, so just the first page,
        // General, gets it.
        TKCustomPage *p = pgcPages->AddPage(pgcPages->PageCount() == 0);
        p->setObjectName(QString::fromLatin1(AName));
        p->SetCaption(ACaption);
        return p;
    };
    // Eleven tabs of the usual width would outgrow a laptop's screen: each
    // takes what its caption needs, short ones a common width.
    pgcPages->SetTabWidth(80);
    tshGeneral = page("tshGeneral", QStringLiteral("General"));
    tshSecurity = page("tshSecurity", QStringLiteral("Security"));
    tshIntegration = page("tshIntegration", QStringLiteral("Integration"));
    tshWibbi = page("tshWibbi", QStringLiteral("Wibbi"));
    tshOpenEdge = page("tshOpenEdge", QStringLiteral("OpenEdge"));
    tshFOTO = page("tshFOTO", QStringLiteral("FOTO"));
    tshFax = page("tshFax", QStringLiteral("Fax"));
    tshWiredClient = page("tshWiredClient", QStringLiteral("Ziraz Avuvev"));
    tshWeb = page("tshWeb", QStringLiteral("Web"));
    tshCheckIn = page("tshCheckIn", QStringLiteral("Client Check-in"));
    tshPatient360 = page("tshPatient360", QStringLiteral("Patient 360"));
}

// Every office has its row on the grid pages: the grids edit, never add.
void TKalmoraCustomPreferenceDialogModuleForm::BuildWibbi()
{
    TKalmoraBoundRows rows(tshWibbi);
    // Column values left out take the defaults of TKalmoraSettingsGridColumn: LOCATION has no
    // length limit, is visible and can't be edited. FACILITY_NUMBER is given 8 and true, so it
    // takes up to 8 characters and is editable.
    grdPhysiotec = AddSettingsGrid(tshWibbi, "grdPhysiotec", dsPhysiotecSettings,
                                   {{"LOCATION", "Location"}, {"FACILITY_NUMBER", "Facility #", 8, true}});
    rows.Widget(grdPhysiotec, 1);
}

void TKalmoraCustomPreferenceDialogModuleForm::BuildFOTO()
{
    TKalmoraBoundRows rows(tshFOTO);
    grdFoto = AddSettingsGrid(tshFOTO, "grdFoto", dsFoto,
                              {{"LOCATION", "Location"}, {"FOTO_API_KEY", "API Key", 64, true}});
    rows.Widget(grdFoto, 1);
}

void TKalmoraCustomPreferenceDialogModuleForm::BuildPatient360()
{
    TKalmoraBoundRows rows(tshPatient360);
    // A length of 0 means no limit and not an empty field, so the address is held to 36 characters
    // while the last column takes any length.
    grdPatient360 = AddSettingsGrid(tshPatient360, "grdPatient360", dsPatient360,
                                    {{"LOCATION", "Location"},
                                     {"PATIENT360_EMAIL", "Email", 36, true},
                                     {"PATIENT360_PASSWORD", "Password", 0, true}});
    rows.Widget(grdPatient360, 1);
}

// The pages whose rows load when the page first shows: their dataset, the
// server's function and the control that takes the focus.
void TKalmoraCustomPreferenceDialogModuleForm::RegisterGridPages()
{
    // The key is the page pointer, which pgcPreferencesChange looks up with the active page. The
    // four values are the dataset name, the function asked of the lookup service, the source to
    // fill and the control to focus. A page left out of this table never has its rows loaded by
    // that method.
    FGridPages.insert(tshWibbi, {QStringLiteral("Settings.Physiotec"), QStringLiteral("PHYSIOTEC"),
                                 dsPhysiotecSettings, grdPhysiotec});
    FGridPages.insert(tshFOTO, {QStringLiteral("Settings.Foto"), QStringLiteral("FOTO"), dsFoto, grdFoto});
    FGridPages.insert(tshFax, {QStringLiteral("Settings.Fax"), QStringLiteral("FAX"), dsFax, grdFax});
    // Here the focus goes to an edit and not to the grid. That edit is bound to the global
    // settings, so it has its value whether or not the grid's rows came.
    FGridPages.insert(tshWiredClient, {QStringLiteral("Settings.WiredClient"), QStringLiteral("WIRED_CLIENT"),
                                       dsWiredClient, edtWCBusinessAcct});
    FGridPages.insert(tshPatient360, {QStringLiteral("Settings.Patient360"), QStringLiteral("PATIENT_360"),
                                      dsPatient360, grdPatient360});
}

// The source passed with each control decides whom a setting touches: dsUserSettings changes it
// for the signed-in user alone, dsGlobalSettings for the whole practice. Both kinds stand mixed on
// this page, so check the source before moving or copying a row.
void TKalmoraCustomPreferenceDialogModuleForm::BuildGeneral()
{
    TKalmoraBoundRows rows(tshGeneral);
    chkAutoFileNumber = rows.Check("chkAutoFileNumber", QStringLiteral("Always auto generate File #'s for new patients"),
                                   dsGlobalSettings, "AUTO_FILENUMBER");
    chkClientListingAllLocations =
        rows.Check("chkClientListingAllLocations", QStringLiteral("Client listing screen to show all locations by default"),
                   dsUserSettings, "CLIENTLISTING_ALLLOCATIONS");
    cbxStartupScreen = rows.Edit<TKComboBox>("cbxStartupScreen", QStringLiteral(" Initial Screen"), dsUserSettings,
                                             "STARTUP_SCREEN");
    // The pending-tasks screen is a choice of this build too.
    cbxStartupScreen->SetItems(QStringList{QStringLiteral("Client Listing Screen=C"), QStringLiteral("Schedule Screen=S"),
                                           QStringLiteral("Pending Tasks=T")});
    chkClientListingShowRefresh =
        rows.Check("chkClientListingShowRefresh", QStringLiteral("Show refresh button on client listing screen"),
                   dsUserSettings, "CLIENTLISTING_SHOWREFRESH");
    chkScheduleShowRefresh = rows.Check("chkScheduleShowRefresh", QStringLiteral("Show refresh button on schedule screen"),
                                        dsUserSettings, "SCHEDULE_SHOWREFRESH");
    chkClientAutoInvoice = rows.Check("chkClientAutoInvoice", QStringLiteral("Auto invoice client by default"),
                                      dsGlobalSettings, "CLIENT_AUTO_INVOICE");
    chkUseShadeColor = rows.Check("chkUseShadeColor", QStringLiteral("Shade days on client Activity by Service screen"),
                                  dsUserSettings, "USE_SHADECOLOR");
    chkBellOnReminders = rows.Check("chkBellOnReminders", QStringLiteral("Use bell for reminders"), dsUserSettings,
                                    "BELL_ON_REMINDERS");
    chkShowClientIntake = rows.Check("chkShowClientIntake", QStringLiteral("Show client intake tab"), dsGlobalSettings,
                                     "SHOW_CLIENT_INTAKE");
    cbxAutoCallPhone = rows.Edit<TKComboBox>("cbxAutoCallPhone", QStringLiteral(" Auto call phone"), dsGlobalSettings,
                                             "DEFAULT_AUTOCALL_PHONE");
    cbxAutoCallPhone->SetItems(PhoneItems);
    cbxAutoTextPhone = rows.Edit<TKComboBox>("cbxAutoTextPhone", QStringLiteral(" Auto text phone"), dsGlobalSettings,
                                             "DEFAULT_AUTOTEXT_PHONE");
    cbxAutoTextPhone->SetItems(PhoneItems);
    // Three choices, so a combo and not a check box: besides on (Y) and off (N) there is the
    // stricter level E.
    cbxPQRSFLREntry = rows.Edit<TKComboBox>("cbxPQRSFLREntry", QStringLiteral(" MIPS/FLR Entry"), dsGlobalSettings,
                                            "PQRSFLR_ENTRY_PROTECTION");
    cbxPQRSFLREntry->SetItems(QStringList{QStringLiteral("Standard MIPS/FLR entry protection=Y"),
                                          QStringLiteral("Enhanced MIPS/FLR entry protection=E"),
                                          QStringLiteral("No MIPS/FLR entry protection=N")});
    chkPQRSWarning = rows.Check("chkPQRSWarning", QStringLiteral(" Show MIPS warning"), dsGlobalSettings, "PQRS_WARNING");
    chkClientListingRestorePosition =
        rows.Check("chkClientListingRestorePosition", QStringLiteral("Return to previous position in Client Listing screen"),
                   dsUserSettings, "CLIENTLISTING_RESTOREPOSITION");
    chkChargeDailyNotesExclusive =
        rows.Check("chkChargeDailyNotesExclusive",
                   QStringLiteral("Charges and daily notes can only be entered from the scheduler"), dsUserSettings,
                   "SKD_CHARGE_DAILYNOTES_EXCLUSIVE");
}

// The idle time is kept per user; the rest of the page goes to the global settings. The numbers
// passed to SetSpin are lower bounds: 0 for the idle minutes and the password days, 1 for the web
// logins, 3 for the password length.
void TKalmoraCustomPreferenceDialogModuleForm::BuildSecurity()
{
    TKalmoraBoundRows rows(tshSecurity);
    edtAutoLogoutInterval = rows.Edit<TKSpinEdit>("edtAutoLogoutInterval", QStringLiteral(" Auto logout after"),
                                                  dsUserSettings, "AUTOLOGOUT_INTERVAL",
                                                  QStringLiteral("minute(s) idle time"));
    SetSpin(edtAutoLogoutInterval, 0);
    edtLockedCount = rows.Edit<TKSpinEdit>("edtLockedCount", QStringLiteral(" # of web logins before account is locked"),
                                           dsGlobalSettings, "LOCKED_COUNT");
    SetSpin(edtLockedCount, 1);
    chkTrackUser = rows.Check("chkTrackUser", QStringLiteral("Track user login/logout"), dsGlobalSettings, "TRACK_USER");
    edtPwMinLength = rows.Edit<TKSpinEdit>("edtPwMinLength", QStringLiteral(" Password minimum length"),
                                           dsGlobalSettings, "PW_MIN_LENGTH", QStringLiteral("character(s)"));
    SetSpin(edtPwMinLength, 3);
    edtPwDuration = rows.Edit<TKSpinEdit>("edtPwDuration", QStringLiteral(" # of days before password is expired"),
                                          dsGlobalSettings, "PW_DURATION");
    SetSpin(edtPwDuration, 0);
    chkPwNumRequired = rows.Check("chkPwNumRequired", QStringLiteral("At least one number required"), dsGlobalSettings,
                                  "PW_NUM_REQUIRED");
    chkPwSpecialCharRequired = rows.Check("chkPwSpecialCharRequired", QStringLiteral("At least one special character required"),
                                          dsGlobalSettings, "PW_SPECIAL_CHAR_REQUIRED");
    chkPwUpperCharRequired = rows.Check("chkPwUpperCharRequired", QStringLiteral("At least one uppercase character required"),
                                        dsGlobalSettings, "PW_UPPER_CHAR_REQUIRED");
    chkRecordViewLog =
        rows.Check("chkRecordViewLog",
                   QStringLiteral("Log viewing and editing of clients, daily notes, documents & reports"),
                   dsGlobalSettings, "RECORD_VIEWLOG");
    edtLoginCount2FA = rows.Edit<TKNumericEdit>("edtLoginCount2FA", QStringLiteral(" 2FA Login Count"),
                                                dsGlobalSettings, "LOGIN_COUNT_2FA");
    // Gives the empty edit the text 0, in line with the note below, where blank and 0 mean the
    // same.
    edtLoginCount2FA->SetEmptyString(QStringLiteral("0"));
    rows.Note(QStringLiteral("Note: Blank or enter 0 to disable 2FA"));
    edtCodeRetention2FA = rows.Edit<TKNumericEdit>("edtCodeRetention2FA", QStringLiteral(" 2FA Code retention minutes"),
                                                   dsGlobalSettings, "CODE_RETENTION_MINUTES_2FA",
                                                   QStringLiteral("minute(s)"));
    // An empty field reads as 15 minutes here. This sets the edit's text for no value and writes
    // nothing to the dataset.
    edtCodeRetention2FA->SetEmptyString(QStringLiteral("15"));
}

// Lays out its own grid, because a line here holds two edits side by side under shared headings.
// All of it belongs to the user settings.
void TKalmoraCustomPreferenceDialogModuleForm::BuildIntegration()
{
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Display name"), tshIntegration), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Program"), tshIntegration), 0, 1);
    // The number n names the controls, picks the fields and is the grid row, with row 0 taken by
    // the headings. For n = 3 the name edit is edtIntegrationName3, bound to INTEGRATION_NAME3 in
    // row 3, and it sits at index 2 of edtIntegrationNames. Going beyond 8 needs matching
    // INTEGRATION_NAME and INTEGRATION_PROGRAM fields in the user settings.
    for (int n = 1; n <= 8; ++n) {
        auto *name = new TKTextEdit(tshIntegration);
        name->setObjectName(QStringLiteral("edtIntegrationName%1").arg(n));
        name->SetDataSource(dsUserSettings);
        name->SetFieldName(QStringLiteral("INTEGRATION_NAME%1").arg(n));
        name->SetMaxLength(64);
        auto *program = new TKButtonEdit(tshIntegration);
        program->setObjectName(QStringLiteral("edtIntegrationProgram%1").arg(n));
        program->SetDataSource(dsUserSettings);
        program->SetFieldName(QStringLiteral("INTEGRATION_PROGRAM%1").arg(n));
        program->SetMaxLength(1024);
        // The pointer is captured by value, since the local variable is gone after this pass of
        // the loop while the click comes much later. The empty filter lets the user pick files of
        // every kind.
        program->OnButtonClick = [this, program](QObject *) { PickFile(program, QString()); };
        grid->addWidget(name, n, 0);
        grid->addWidget(program, n, 1);
        edtIntegrationNames << name;
        edtIntegrationPrograms << program;
    }
    // Spare width goes to the program column, where long paths stand.
    grid->setColumnStretch(1, 1);
    // Making the layout with the page as parent installs it there, and addLayout hands it the
    // grid. The stretch after the grid takes the spare height, so the lines stay together at the
    // top.
    auto *outer = new QVBoxLayout(tshIntegration);
    outer->addLayout(grid);
    outer->addStretch(1);
}

// These settings are kept per user, as paths on one machine need not exist on another.
void TKalmoraCustomPreferenceDialogModuleForm::BuildOpenEdge()
{
    TKalmoraBoundRows rows(tshOpenEdge);
    edtXCExecutable = rows.Edit<TKButtonEdit>("edtXCExecutable", QStringLiteral(" Executable File"), dsUserSettings,
                                              "XC_EXECUTABLE");
    edtXCExecutable->SetMaxLength(1024);
    edtXCExecutable->setMinimumWidth(360);
    edtXCExecutable->OnButtonClick = [this](QObject *) {
        PickFile(edtXCExecutable, QStringLiteral("Executable Files (*.exe)"));
    };
    edtXCUserName = rows.Edit<TKTextEdit>("edtXCUserName", QStringLiteral(" User Name"), dsUserSettings, "XC_USERNAME");
    edtXCUserName->SetMaxLength(32);

    // Made by hand and not through rows.Edit, because the button must stand in the same row; Row
    // then places the caption, the edit and the button together.
    edtXCPassword = new TKPasswordEdit(tshOpenEdge);
    edtXCPassword->setObjectName(QStringLiteral("edtXCPassword"));
    edtXCPassword->SetDataSource(dsUserSettings);
    edtXCPassword->SetFieldName(QStringLiteral("XC_PASSWORD"));
    edtXCPassword->SetMaxLength(32);
    btnShowPassword = new TKSpeedButton(tshOpenEdge);
    btnShowPassword->setObjectName(QStringLiteral("btnShowPassword"));
    btnShowPassword->setFixedSize(48, 22);
    // The shared resources may not be there. The button then goes without pictures and is still
    // usable, as btnShowPasswordClick changes its caption too.
    if (KalmoraGlobalResources)
        btnShowPassword->SetImages(KalmoraGlobalResources->imgPassword);
    btnShowPassword->OnClick = [this](QObject *) { btnShowPasswordClick(); };
    rows.Row(QStringLiteral(" Password"), edtXCPassword, btnShowPassword);
    // Starts masked.
    edtXCPassword->SetShowPassword(true);
    // The click handler flips the state it finds: set to true above, it becomes false, and the
    // button gets image 0 and the caption Show. Image and caption are thus set in one place for
    // the first display and for later clicks.
    btnShowPasswordClick();

    edtXCResultFolder = rows.Edit<TKButtonEdit>("edtXCResultFolder", QStringLiteral(" Result File Location"),
                                                dsUserSettings, "XC_RESULTFOLDER");
    edtXCResultFolder->SetMaxLength(1024);
    edtXCResultFolder->setMinimumWidth(360);
    edtXCResultFolder->OnButtonClick = [this](QObject *) { PickFolder(edtXCResultFolder); };
}

// Three sources meet on this page: the grid uses dsFax, filled when the page is first shown, the
// archive settings belong to the user and the footer to the whole practice. The latter two are
// opened with the dialog.
void TKalmoraCustomPreferenceDialogModuleForm::BuildFax()
{
    TKalmoraBoundRows rows(tshFax);
    // The last two columns pass false for both editable and visible, so their fields belong to the
    // grid's columns but are neither shown nor changed there.
    grdFax = AddSettingsGrid(tshFax, "grdFax", dsFax,
                             {{"LOCATION", "Location"},
                              {"FAX_USERNAME", "User Name", 64, true},
                              {"FAX_PASSWORD", "Password", 0, false, false},
                              {"FAX_KEY", "Key", 0, false, false}});
    rows.Widget(grdFax, 1);
    chkArchiveFaxes = rows.Check("chkArchiveFaxes", QStringLiteral("Archive sent faxes"), dsUserSettings, "ARCHIVE_FAXES");
    // UpdateDependentControls also touches the two memos that BuildWiredClient makes later, so
    // this must not fire before the constructor has built every page.
    chkArchiveFaxes->OnChange = [this](QObject *) { UpdateDependentControls(); };
    edtFaxDirectory = rows.Edit<TKButtonEdit>("edtFaxDirectory", QStringLiteral(" Default fax directory"),
                                              dsUserSettings, "FAX_DIRECTORY");
    edtFaxDirectory->SetMaxLength(1024);
    edtFaxDirectory->setMinimumWidth(360);
    edtFaxDirectory->OnButtonClick = [this](QObject *) { PickFolder(edtFaxDirectory); };
    memFaxFooter = MakeMemo(tshFax, "memFaxFooter", dsGlobalSettings, "FAX_FOOTER");
    // The caption stands above the memo but is made for it, so the memo has to be created first
    // and placed second.
    rows.Widget(KalmoraCaptionFor(memFaxFooter, QStringLiteral("Fax Footer")));
    rows.Widget(memFaxFooter);
}

// The grid holds a value per location from its own dataset, while the controls below it are bound
// to the global settings, apart from the log switch, which is the user's. Each of the two memos
// stands right under the check box that enables it, which serves as its caption.
void TKalmoraCustomPreferenceDialogModuleForm::BuildWiredClient()
{
    TKalmoraBoundRows rows(tshWiredClient);
    grdWiredClient = AddSettingsGrid(tshWiredClient, "grdWiredClient", dsWiredClient,
                                     {{"LOCATION", "Location"}, {"WC_BRANCH_ACCT", "Branch Account Number", 36, true}});
    rows.Widget(grdWiredClient, 1);
    edtWCBusinessAcct = rows.Edit<TKTextEdit>("edtWCBusinessAcct", QStringLiteral(" Business Number"), dsGlobalSettings,
                                              "WC_BUSINESS_ACCT");
    edtWCBusinessAcct->SetMaxLength(32);
    chkWCConfirmIsRequired =
        rows.Check("chkWCConfirmIsRequired", QStringLiteral("Wait for confirmation after sending data to Ziraz Avuvev."),
                   dsGlobalSettings, "WC_CONFIRM_IS_REQUIRED");
    rows.Note(QStringLiteral("This applies to every automatic sending to Ziraz Avuvev and may slow the program down."));
    chkWiredClientLog = rows.Check("chkWiredClientLog", QStringLiteral("Enable Ziraz Avuvev log"), dsUserSettings,
                                   "WIREDCLIENT_LOG");
    chkWCTextClientDoc =
        rows.Check("chkWCTextClientDoc", QStringLiteral("Text client when a new document is uploaded by the clinic"),
                   dsGlobalSettings, "WC_TEXT_CLIENT_DOC");
    chkWCTextProviderDoc =
        rows.Check("chkWCTextProviderDoc", QStringLiteral("Text provider when new document has been uploaded by the client "),
                   dsGlobalSettings, "WC_TEXT_PROVIDER_DOC");
    chkWCTextProviderAppt =
        rows.Check("chkWCTextProviderAppt", QStringLiteral("Text provider when patient has booked an appointment online"),
                   dsGlobalSettings, "WC_TEXT_PROVIDER_APPT");
    chkWCTextProviderApptCancelled =
        rows.Check("chkWCTextProviderApptCancelled", QStringLiteral("Text provider when patient cancels, by default"),
                   dsGlobalSettings, "WC_TEXT_PROVIDER_APPT_CANCELLED");
    chkWCTextProviderApptArrived =
        rows.Check("chkWCTextProviderApptArrived", QStringLiteral("Text provider when patients arrive"), dsGlobalSettings,
                   "WC_TEXT_PROVIDER_APPT_ARRIVED");
    chkWCTextClientApptCancelled =
        rows.Check("chkWCTextClientApptCancelled", QStringLiteral("Text client when appointments are cancelled"),
                   dsGlobalSettings, "WC_TEXT_CLIENT_APPT_CANCELLED");
    memApptCancelFollowupComment =
        MakeMemo(tshWiredClient, "memApptCancelFollowupComment", dsGlobalSettings, "APPT_CANCEL_FOLLOWUP_COMMENT");
    rows.Widget(memApptCancelFollowupComment);
    chkWCTextClientApptBooked =
        rows.Check("chkWCTextClientApptBooked", QStringLiteral("Text client when appointments are booked"),
                   dsGlobalSettings, "WC_TEXT_CLIENT_APPT_BOOKED");
    memApptBookedMessage = MakeMemo(tshWiredClient, "memApptBookedMessage", dsGlobalSettings, "APPT_BOOKED_MESSAGE");
    rows.Widget(memApptBookedMessage);
    // Set once both memos exist, since the handler enables or disables both of them whichever box
    // was clicked.
    chkWCTextClientApptCancelled->OnChange = [this](QObject *) { UpdateDependentControls(); };
    chkWCTextClientApptBooked->OnChange = [this](QObject *) { UpdateDependentControls(); };
}

// The key comes from the web settings, a dataset of its own, while the check box above it is a
// user setting.
void TKalmoraCustomPreferenceDialogModuleForm::BuildWeb()
{
    TKalmoraBoundRows rows(tshWeb);
    chkWebShowClientPhoto = rows.Check("chkWebShowClientPhoto", QStringLiteral("Show Client Pictures"), dsUserSettings,
                                       "WEB_SHOWCLIENTPHOTO");
    edtAPIKey = rows.Edit<TKTextEdit>("edtAPIKey", QStringLiteral(" API Key"), dsWebSettings, "APIKEY");
    edtAPIKey->SetMaxLength(32);
}

// Each of the three texts follows the same steps: the memo is made, then its caption is placed,
// then the memo itself. All the settings here are practice-wide.
void TKalmoraCustomPreferenceDialogModuleForm::BuildCheckIn()
{
    TKalmoraBoundRows rows(tshCheckIn);
    memCheckInHomeScreen = MakeMemo(tshCheckIn, "memCheckInHomeScreen", dsGlobalSettings, "APP_CHECKIN_HOMESCREEN_TEXT");
    rows.Widget(KalmoraCaptionFor(memCheckInHomeScreen, QStringLiteral("Text to appear on home screen")));
    rows.Widget(memCheckInHomeScreen);
    memCheckInConfirmation =
        MakeMemo(tshCheckIn, "memCheckInConfirmation", dsGlobalSettings, "APP_CHECKIN_CONFIRMATION_TEXT");
    rows.Widget(KalmoraCaptionFor(memCheckInConfirmation, QStringLiteral("Text to appear on confirmation screen")));
    rows.Widget(memCheckInConfirmation);
    memCheckInPost = MakeMemo(tshCheckIn, "memCheckInPost", dsGlobalSettings, "APP_CHECKIN_POST_TEXT");
    rows.Widget(KalmoraCaptionFor(memCheckInPost, QStringLiteral("Text to appear post check-in")));
    rows.Widget(memCheckInPost);
    chkMarkCheckInAsArrived = rows.Check("chkMarkCheckInAsArrived", QStringLiteral("Mark client as arrived automatically"),
                                         dsGlobalSettings, "APP_MARK_CHECKIN_AS_ARRIVED");
}

// Uses the platform's separators, the same form PickFolder writes, so on Windows a default of
// C:/Docs/Fax reads C:\Docs\Fax and looks like a folder picked by hand.
QString TKalmoraCustomPreferenceDialogModuleForm::DefaultFaxFolder()
{
    // The folder faxes are archived in when none is set (the shared documents
    // folder, the maker's folder, then "Fax"), named as the archiving names it.
    return QDir::toNativeSeparators(GetFaxFolder());
}

// Opens the three settings datasets behind the single controls; the grid pages are left to
// pgcPreferencesChange. Only the global settings are required. If the user settings don't open,
// the web settings are still tried, and the dependent controls are still brought up to date.
void TKalmoraCustomPreferenceDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Without the practice's settings the personal and web ones stay unloaded too.
    if (!OpenSettings(QStringLiteral("Settings.Global"), QStringLiteral("GLOBAL_SETTING"), dsGlobalSettings))
        return;
    // Without a signed-in user the query is sent with ID 0.
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    OpenSettings(QStringLiteral("Settings.User"), QStringLiteral("USER_SETTING"), dsUserSettings,
                 {QStringLiteral("UserID")}, {userID});
    edtFaxDirectory->SetEmptyString(DefaultFaxFolder());
    OpenSettings(QStringLiteral("Settings.Web"), QStringLiteral("WEB_SETTINGS"), dsWebSettings);
    // Comes after the datasets are opened, because the check boxes it reads are bound to them: two
    // to the global settings and one to the user settings.
    UpdateDependentControls();
}

// Works out all three dependent controls afresh instead of only the one whose box changed, so it
// can be called from any of the boxes and after loading. It changes only whether they are enabled;
// their text stays, so unticking and ticking a box again loses nothing.
void TKalmoraCustomPreferenceDialogModuleForm::UpdateDependentControls()
{
    memApptCancelFollowupComment->setEnabled(chkWCTextClientApptCancelled->Checked());
    memApptBookedMessage->setEnabled(chkWCTextClientApptBooked->Checked());
    edtFaxDirectory->setEnabled(chkArchiveFaxes->Checked());
}

// Fetches a grid page's rows on the first visit and sets the focus on each visit. A page the user
// doesn't open costs no query. General, Security, Integration, OpenEdge, Web and Client Check-in
// are not in the table and leave at the first test.
void TKalmoraCustomPreferenceDialogModuleForm::pgcPreferencesChange()
{
    TKCustomPage *page = pgcPages->ActivePage();
    auto it = FGridPages.constFind(page);
    if (it == FGridPages.constEnd())
        return;
    // A second query would put a fresh dataset behind the grid and drop cell edits not yet saved,
    // so a page is loaded a single time for the life of the form.
    if (!FLoadedPages.contains(page)) {
        // Once: the grid keeps its edits when the user comes back.
        FLoadedPages.insert(page);
        if (TDataSet *ds = OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), it->Func, QStringList(), QVariantList()))
            AddDataSource(it->DataSetName, it->Source, ds);
    }
    // A Qt widget counts as visible only when its parents are shown too, so nothing takes the
    // focus while the dialog itself is still hidden.
    if (it->Focus && it->Focus->isVisible())
        it->Focus->setFocus(Qt::OtherFocusReason);
}

// Toggles from the edit's own state, with no flag kept beside it. The caption names what the next
// click does: while the text is readable it says Hide, otherwise Show.
void TKalmoraCustomPreferenceDialogModuleForm::btnShowPasswordClick()
{
    const bool show = !edtXCPassword->ShowPassword();
    edtXCPassword->SetShowPassword(show);
    btnShowPassword->SetImageIndex(show ? 1 : 0);
    btnShowPassword->SetCaption(show ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

// Blocks until the user closes the dialog, and returns an empty string on cancel. The current path
// sets where the dialog starts.
QString TKalmoraCustomPreferenceDialogModuleForm::SelectFile(const QString &ACurrent, const QString &AFilter)
{
    return QFileDialog::getOpenFileName(this, QString(), ACurrent, AFilter);
}

// Like SelectFile, an empty result means the user cancelled.
QString TKalmoraCustomPreferenceDialogModuleForm::SelectFolder(const QString &ACurrent)
{
    return QFileDialog::getExistingDirectory(this, QString(), ACurrent);
}

// A cancelled dialog or a path that doesn't exist leaves the edit as it was. Qt returns forward
// slashes, so on Windows C:/Apps/run.exe is entered as C:\Apps\run.exe.
void TKalmoraCustomPreferenceDialogModuleForm::PickFile(TKButtonEdit *AEdit, const QString &AFilter)
{
    const QString chosen = SelectFile(AEdit->AsValue(), AFilter);
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        AEdit->ChangeValue(QDir::toNativeSeparators(chosen));
}

// Cancelling keeps the present folder, so this can't be used to clear the field.
void TKalmoraCustomPreferenceDialogModuleForm::PickFolder(TKButtonEdit *AEdit)
{
    const QString chosen = SelectFolder(AEdit->AsValue());
    if (!chosen.isEmpty())
        AEdit->ChangeValue(QDir::toNativeSeparators(chosen));
}

namespace {
// Nothing refers to this object by name: its constructor does the work when static objects are
// initialized. In a static library the linker must be made to keep this object file, or the
// constructor doesn't run.
TKalmoraModuleRegistrar<TKalmoraCustomPreferenceDialogModule> PreferenceRegistrar;
} // namespace
