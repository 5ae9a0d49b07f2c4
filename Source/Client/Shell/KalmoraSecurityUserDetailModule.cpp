/*
 * Edits one user account on a General page bound to its record, with four privilege tabs beside it
 * and actions for a new user, the user list and deletion. The module's UserID context names the
 * account; below 1 it is a new one, which gets its ID from the server when first saved. Edits
 * reach dsUserChange, which marks or unmarks the account as changed; a save then passes
 * BeforeApply for the checks and ApplyDataSet for the record and, after it, the password. The
 * password is held in a data source of its own. FUpdating silences the change handlers and
 * FPageGuard the page handlers while code itself alters the screen.
 */
#include "Shell/KalmoraSecurityUserDetailModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelButtons.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSecurityDetailParts.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "Shell/KalmoraSecurityUserCheck.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QPushButton>
#include <memory>

namespace {

TKalmoraModuleRegistrar<TKalmoraSecurityUserDetailModule> Registrar;

constexpr int UserListID = KalmoraScreens::SecurityUsers;

const QString SecurityService = QLatin1String(KalmoraServiceNames::Security);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString UserDetailFunc = QStringLiteral("USER_DETAIL");
const QString UserDataSet = QStringLiteral("User.Detail");
const QString UserListName = QStringLiteral("M_8_2");
// Serves both as the module's context key for the shown account and as the parameter name of the
// USER_DETAIL query.
const QString UserIDContext = QStringLiteral("UserID");

// The value part of a "caption=value" line.
QString LineValue(const QString &ALine)
{
    // The last "=" splits the line, so a caption may hold one itself: "A=B=12" gives "12". A line
    // without "=" comes back whole.
    const int eq = ALine.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? ALine : ALine.mid(eq + 1).trimmed();
}

} // namespace

TKCustomModuleFormClass TKalmoraSecurityUserDetailModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraSecurityUserDetailModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraSecurityUserDetailModuleForm::TKalmoraSecurityUserDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Security User"));
    // The record keeps its flags as "Y" and "N"; the boxes must report those.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");

    dsUser = new TKDataSource(this);
    dsUser->setObjectName(QStringLiteral("dsUser"));
    dsUser->OnChange = [this](QObject *Sender) { dsUserChange(Sender); };
    dsPassword = new TKCustomDataSource(this);
    dsPassword->setObjectName(QStringLiteral("dsPassword"));
    // Both sources share one handler because a typed password alone also makes the account
    // changed.
    dsPassword->OnChange = [this](QObject *Sender) { dsUserChange(Sender); };

    BuildGeneralPage();
    BindGeneralPage();
    BuildPrivilegeTabs();
    BuildActions();
    // Setting ToPage to null is how a refusal by pgcDetailsChanging reaches the page control.
    pgcDetails->OnChanging = [this](QObject *Sender, TKCustomPage *, TKCustomPage *&ToPage) {
        bool allow = true;
        pgcDetailsChanging(Sender, allow);
        if (!allow)
            ToPage = nullptr;
    };
    pgcDetails->OnChange = [this](QObject *Sender) { pgcDetailsChange(Sender); };
}

// The rows of the General page in screen order: a caption beside its control,
// or a control alone in the controls' column.
struct TKalmoraSecurityUserDetailModuleForm::TGeneralRows
{
    QWidget *Page;
    QGridLayout *Grid;
    TKDataSource *Source;
    // The next free grid row. Code that adds a row to Grid directly has to advance it too, or the
    // next control lands on the same row.
    int Row = 0;

    // Creates the label, hands it back through ALabel and fills columns 0 and 1 of the current
    // row. AControl must exist already, as the label takes it as its focus control.
    void Place(TKControlLabel *&ALabel, QWidget *AControl, const QString &ACaption)
    {
        ALabel = new TKControlLabel(Page);
        ALabel->SetCaption(ACaption);
        ALabel->SetFocusControl(AControl);
        ALabel->setMinimumSize(170, 20);
        Grid->addWidget(ALabel, Row, 0);
        Grid->addWidget(AControl, Row, 1);
        ++Row;
    }

    // Ties an existing edit to a field of the account's record; putting it into the grid is left
    // to Place.
    void Bind(TKCustomEdit *AEdit, const char *AName, const char *AField) const
    {
        AEdit->setObjectName(QString::fromLatin1(AName));
        AEdit->SetDataSource(Source);
        AEdit->SetFieldName(QString::fromLatin1(AField));
    }

    // Returns the new, bound box so that the call can stand as an argument of Place, which puts it
    // into the grid.
    TKComboBox *Combo(TKComboBox *&ABox, const char *AName, const char *AField) const
    {
        ABox = new TKComboBox(Page);
        Bind(ABox, AName, AField);
        return ABox;
    }

    // The box carries its own caption, so it takes column 1 and leaves the label column empty.
    void Check(TKCheckBox *&ABox, const char *AName, const char *AField, const QString &ACaption)
    {
        ABox = new TKCheckBox(Page);
        ABox->setObjectName(QString::fromLatin1(AName));
        ABox->SetCaption(ACaption);
        ABox->SetDataSource(Source);
        ABox->SetFieldName(QString::fromLatin1(AField));
        ABox->setMinimumHeight(20);
        Grid->addWidget(ABox, Row++, 1);
    }
};

// One TGeneralRows goes by reference through the three builders, so the row count runs on from
// group to group and the order of the calls is the order on screen.
void TKalmoraSecurityUserDetailModuleForm::BuildGeneralPage()
{
    auto *grid = new QGridLayout(tshGeneral);
    grid->setContentsMargins(8, 8, 8, 8);
    TGeneralRows rows{tshGeneral, grid, dsUser};
    BuildAccountRows(rows);
    BuildDefaultRows(rows);
    BuildAccessRows(rows);
    // The row after the last control takes the spare height, which keeps the controls together at
    // the top.
    grid->setRowStretch(rows.Row, 1);
    grid->setColumnStretch(1, 1);
}

// User name, password with its show button, and full name.
void TKalmoraSecurityUserDetailModuleForm::BuildAccountRows(TGeneralRows &ARows)
{
    edtUserName = new TKTextEdit(tshGeneral);
    ARows.Bind(edtUserName, "edtUserName", "NAME");
    ARows.Place(lblUserName, edtUserName, QStringLiteral(" User name"));

    edtPassword = new TKPasswordEdit(tshGeneral);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    // Bind is not used here because it would tie the edit to dsUser; through dsPassword the typed
    // text stays apart from the account's record.
    edtPassword->SetDataSource(dsPassword);
    edtPassword->SetFieldName(QStringLiteral("PW"));
    edtPassword->SetMaxLength(32);
    btnShowPassword = new TKSpeedButton(tshGeneral);
    btnShowPassword->setObjectName(QStringLiteral("btnShowPassword"));
    btnShowPassword->SetImageIndex(0);
    btnShowPassword->setFixedSize(22, 22);
    if (KalmoraGlobalResources)
        btnShowPassword->SetImages(KalmoraGlobalResources->imgPassword);
    btnShowPassword->OnClick = [this](QObject *Sender) { btnShowPasswordClick(Sender); };
    ARows.Place(lblPassword, edtPassword, QStringLiteral(" Password"));
    // Place has already moved Row on, so Row - 1 is the password's row and the button lands beside
    // the edit.
    ARows.Grid->addWidget(btnShowPassword, ARows.Row - 1, 2);

    edtFullName = new TKTextEdit(tshGeneral);
    ARows.Bind(edtFullName, "edtFullName", "FULL_NAME");
    ARows.Place(lblFullName, edtFullName, QStringLiteral(" Full name"));
}

// Role, provider, default locations, view type and the view-self boxes.
void TKalmoraSecurityUserDetailModuleForm::BuildDefaultRows(TGeneralRows &ARows)
{
    ARows.Place(lblRoles, ARows.Combo(cbxRoles, "cbxRoles", "ROLE_ID"), QStringLiteral(" Role"));
    ARows.Place(lblProviders, ARows.Combo(cbxProviders, "cbxProviders", "PROVIDER_ID"),
                QStringLiteral(" Provider Match"));
    ARows.Place(lblServiceLocations,
                ARows.Combo(cbxServiceLocations, "cbxServiceLocations", "DEFAULT_SERVICE_LOCATIONID"),
                QStringLiteral(" Default Location Code"));
    ARows.Place(lblBillingLocations,
                ARows.Combo(cbxBillingLocations, "cbxBillingLocations", "DEFAULT_BILLING_LOCATIONID"),
                QStringLiteral(" Default Billing Location"));
    ARows.Place(lblViewTypes, ARows.Combo(cbxViewTypes, "cbxViewTypes", "VIEW_TYPE"), QStringLiteral(" View type"));

    // The members are taken by position, so they depend on the order NewViewSelfBoxes returns.
    // ViewSelfBoxes hands them out again in the same order.
    const QList<TKCheckBox *> viewSelf = NewViewSelfBoxes(tshGeneral, dsUser);
    chkViewSelfReports = viewSelf[0];
    chkViewSelfSchedules = viewSelf[1];
    chkViewSelfClients = viewSelf[2];
    chkViewSelfProgressNotes = viewSelf[3];
    chkViewSelfContactLogs = viewSelf[4];
    for (TKCheckBox *box : viewSelf)
        ARows.Grid->addWidget(box, ARows.Row++, 1);
}

// Note paragraphs, the second-factor address, the access flags and Unlock.
void TKalmoraSecurityUserDetailModuleForm::BuildAccessRows(TGeneralRows &ARows)
{
    ARows.Place(lblParagraphEditingOption,
                ARows.Combo(cbxParagraphEditingOption, "cbxParagraphEditingOption", "PARAGRAPH_EDITING_OPTION"),
                QStringLiteral(" Add/Edit Note Paragraphs to"));
    // The part after "=" is the code kept in the record; "A" matches the default that
    // InitDefaultValues gives a new account.
    cbxParagraphEditingOption->SetItems(QStringList{QStringLiteral("All Users=A"), QStringLiteral("Self only=S")});

    edt2FAEmail = new TKTextEdit(tshGeneral);
    ARows.Bind(edt2FAEmail, "edt2FAEmail", "EMAIL_2FA");
    edt2FAEmail->SetMaxLength(64);
    ARows.Place(lbl2FAEmail, edt2FAEmail, QStringLiteral(" 2FA Email"));

    ARows.Check(chkDisallowRemoteAccess, "chkDisallowRemoteAccess", "DISALLOW_REMOTE_ACCESS",
                QStringLiteral("Disallow remote access"));
    ARows.Check(chkForcePasswordChange, "chkForcePasswordChange", "FORCE_PASSWORD_CHANGE",
                QStringLiteral("Force password change on next login"));

    btnUnlock = new QPushButton(QStringLiteral("Unlock"), tshGeneral);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    // Stays off until an account is loaded that turns out to be locked.
    btnUnlock->setEnabled(false);
    connect(btnUnlock, &QPushButton::clicked, this, [this] { btnUnlockClick(); });
    ARows.Grid->addWidget(btnUnlock, ARows.Row++, 1, Qt::AlignLeft);
}

// The lists' sources and change handlers, the captions and the defaults.
void TKalmoraSecurityUserDetailModuleForm::BindGeneralPage()
{
    cbxRoles->OnListItemChange = [this](QObject *Sender, const QString &AText) {
        cbxRolesListItemChange(Sender, AText);
    };
    cbxViewTypes->OnListItemChange = [this](QObject *Sender, const QString &AText) {
        cbxViewTypesListItemChange(Sender, AText);
    };
    cbxProviders->OnListSource = [this](QObject *Sender, TStrings *AList) { cbxProvidersListSource(Sender, AList); };
    cbxServiceLocations->OnListSource = [this](QObject *Sender, TStrings *AList) {
        cbxServiceLocationsListSource(Sender, AList);
    };
    // Copies the handler, so both location combos offer the same list. It has to follow the
    // assignment to cbxServiceLocations, or an empty handler would be copied.
    cbxBillingLocations->OnListSource = cbxServiceLocations->OnListSource;

    // Without resources, or with an empty list in them, two built-in view types stand in.
    // ApplyViewTypeRule depends on the code "S", and new accounts start with "A".
    const QStringList viewTypes = KalmoraGlobalResources && !KalmoraGlobalResources->ViewTypes().isEmpty()
                                      ? KalmoraGlobalResources->ViewTypes()
                                      : QStringList{QStringLiteral("Self=S"), QStringLiteral("All=A")};
    cbxViewTypes->SetItems(viewTypes);

    InitLabels(SecurityService, UserDetailFunc, dsUser, true);
    // A combo shows its item's caption, not the stored code: the code's
    // length must not cut the caption ("All" for "A").
    for (TKComboBox *box : {cbxRoles, cbxProviders, cbxServiceLocations, cbxBillingLocations, cbxViewTypes,
                            cbxParagraphEditingOption})
        box->SetMaxLength(0);
    InitDefaultValues();
}

// Describes this screen to the shared privilege tabs. The user ID and the save are passed as
// functions, so a tab asks for them at the moment it needs them and follows a change of account
// without being rebuilt.
void TKalmoraSecurityUserDetailModuleForm::BuildPrivilegeTabs()
{
    TKalmoraPrivilegeOwner owner;
    owner.ModuleID = TKalmoraSecurityUserDetailModule::ID();
    owner.PrivilegeType = QStringLiteral("U");
    owner.DataSetNames = {QStringLiteral("User.Right.Data"), QStringLiteral("User.Right.Functions"),
                          QStringLiteral("User.Right.Reports"), QStringLiteral("User.Right.Settings")};
    owner.OwnerID = [this] { return UserID(); };
    owner.ApplyChanges = [this] { ApplyChanges(); };
    owner.FocusFunctionsGrid = true;
    FTabs = AddPrivilegeTabs(this, owner, QStringLiteral("Reports/Labels/Word Documents"));
    // The positions follow the order of DataSetNames above: data, functions, reports, settings.
    tabData = FTabs[0];
    tabFunctions = FTabs[1];
    tabReports = FTabs[2];
    tabSettings = FTabs[3];
}

// Creates the public actions in the order listed. The "-" rows between them have no member, since
// nothing refers to them later.
void TKalmoraSecurityUserDetailModuleForm::BuildActions()
{
    AddActionRows(actPublics, {
        {&actNewUser, "actNewUser", "New User", nullptr, 0, nullptr, nullptr},
        {nullptr, "actSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actShowUserList, "actShowUserList", "Show User List", nullptr, 8, nullptr, nullptr},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteUser, "actDeleteUser", "Delete User", nullptr, 1, nullptr, nullptr},
    });
    // Their handlers take the action itself.
    actNewUser->OnExecute = [this](TCustomAction *A) { actNewUserExecute(A); };
    actNewUser->OnUpdate = [this](TCustomAction *A) { actNewUserUpdate(A); };
    actShowUserList->OnExecute = [this](TCustomAction *A) { actShowUserListExecute(A); };
    actShowUserList->OnUpdate = [this](TCustomAction *A) { actShowUserListUpdate(A); };
    actDeleteUser->OnExecute = [this](TCustomAction *A) { actDeleteUserExecute(A); };
    actDeleteUser->OnUpdate = [this](TCustomAction *A) { actDeleteUserUpdate(A); };
}

// Takes the handlers off while the form is still whole. The sources are child objects that outlive
// this body, and a change raised during their teardown would otherwise call into a form already
// partly destroyed.
TKalmoraSecurityUserDetailModuleForm::~TKalmoraSecurityUserDetailModuleForm()
{
    if (pgcDetails) {
        pgcDetails->OnChanging = nullptr;
        pgcDetails->OnChange = nullptr;
    }
    if (dsUser)
        dsUser->OnChange = nullptr;
    if (dsPassword)
        dsPassword->OnChange = nullptr;
}

int TKalmoraSecurityUserDetailModuleForm::UserID() const
{
    TKCustomModule *module = Module();
    // Gives -1 without a module and 0 for a context that is no number. Neither names a stored
    // account, which is why callers compare with 0 or 1 and do not look for -1 itself.
    return module ? module->GetContexts(UserIDContext).toInt() : -1;
}

TKalmoraPrivilegeTab *TKalmoraSecurityUserDetailModuleForm::PrivilegeTab(int APageIndex) const
{
    // Callers test the result for null, since not every page is a privilege tab.
    return PrivilegeTabOfPage(FTabs, APageIndex);
}

QList<TKCheckBox *> TKalmoraSecurityUserDetailModuleForm::ViewSelfBoxes() const
{
    return {chkViewSelfReports, chkViewSelfSchedules, chkViewSelfClients, chkViewSelfProgressNotes,
            chkViewSelfContactLogs};
}

// Refills the values a new record starts with. The signed-in user's billing and login locations
// become the two default locations unless AOnlyLocationID is above 0, which replaces both. With
// billing 3, login 5 and AOnlyLocationID 0 the lines end in "=3" and "=5"; with AOnlyLocationID 7
// both end in "=7".
void TKalmoraSecurityUserDetailModuleForm::InitDefaultValues(int AOnlyLocationID)
{
    TKalmoraUser *user = LoginUser();
    int billing = user ? user->BillingLocationID() : 0;
    int service = user ? user->LoginLocationID() : 0;
    if (AOnlyLocationID > 0)
        billing = service = AOnlyLocationID;
    TStringList &d = dsUser->DefaultValues();
    // The method runs again for each account opened or begun; without clearing, the lines of
    // earlier runs would pile up.
    d.Clear();
    d.Add(QStringLiteral("VIEW_TYPE=A"));
    // A location of 0 means none is known, so the field gets no default line at all.
    if (billing > 0)
        d.Add(QStringLiteral("DEFAULT_BILLING_LOCATIONID=%1").arg(billing));
    if (service > 0)
        d.Add(QStringLiteral("DEFAULT_SERVICE_LOCATIONID=%1").arg(service));
    for (const char *line : {"VIEW_SELF_REPORTS=N", "VIEW_SELF_SCHEDULES=N", "VIEW_SELF_CLIENTS=N",
                             "VIEW_SELF_PROGRESSNOTES=N", "DISALLOW_REMOTE_ACCESS=N", "PARAGRAPH_EDITING_OPTION=A",
                             "FORCE_PASSWORD_CHANGE=N", "VIEW_SELF_CONTACTLOGS=N"})
        d.Add(QString::fromLatin1(line));
}

// ---- opening ----------------------------------------------------------------

void TKalmoraSecurityUserDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // Page changes made while the base class opens the view must not save or load anything,
    // because the account is not set up yet. The guard is also dropped on an exception, or the
    // page handlers would stay silent from then on.
    FPageGuard = true;
    try {
        TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    } catch (...) {
        FPageGuard = false;
        throw;
    }
    FPageGuard = false;
    if (!Module())
        return;
    HideFieldHint();

    // The location lines that come back from resetting the tabs also fill both location combos,
    // and their count decides the defaults of a new account.
    FLocations = VarToLines(ResetPrivilegeTabs(this, FTabs));
    cbxServiceLocations->SetItems(FLocations);
    cbxBillingLocations->SetItems(FLocations);
    cbxRoles->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Roles"), {-1})));
    cbxProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));

    // A password typed for the account shown before is never carried over.
    dsPassword->CancelChanges();
    edtPassword->SetAsValue(QString());
    edtPassword->SetShowPassword(false);
    btnShowPassword->SetImageIndex(0);
    btnUnlock->setEnabled(false);

    // Each way out of this block has to call EndUpdate: the early return, the exception and the
    // normal end.
    BeginUpdate();
    try {
        // The query runs for a new account as well, with an ID below 1.
        TDataSet *ds = OpenQuery(SecurityService, UserDetailFunc, {UserIDContext}, {UserID()});
        if (!ds) {
            EndUpdate();
            return;
        }
        // A new account takes the only location there is, else the signed-in user's.
        InitDefaultValues(UserID() < 1 && FLocations.size() == 1 ? LineValue(FLocations.first()).toInt() : 0);
        AddDataSource(UserDataSet, dsUser, ds);
        TField *locked = ds->FindField(QStringLiteral("LOCKED_COUNT"));
        // Unlock needs a stored row, a lock count of at least 1 and the unlock right. A missing
        // LOCKED_COUNT field counts as not locked.
        btnUnlock->setEnabled(!ds->IsEmpty() && locked && locked->AsInteger() >= 1
                              && Granted(UnlockRightID, KALMORA_PERMISSION_ACCESS, -1));
        // Passing false asks for no unchecking, as the boxes are to show what the record holds.
        ApplyViewTypeRule(VarToStr(dsUser->ValueByName(QStringLiteral("VIEW_TYPE"))), false);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    // The caption of a stored account is read from dsUser, so it can only be built once the record
    // is attached.
    ShowCaption(UserID(), QString(), -1);
    // If a privilege tab is already the open page, no page change follows to load it, so it is
    // loaded here.
    if (TKalmoraPrivilegeTab *tab = PrivilegeTab(pgcDetails->ActivePageIndex()))
        tab->Load();
}

void TKalmoraSecurityUserDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    UnlockPrivilegeLocations(FTabs);
    // Only a stored account is held to the edit right; beginning a new one goes by the add right
    // instead (see actNewUserUpdate).
    if (UserID() > 0)
        CheckEditRights(-1);
}

// ---- rules of the view type ------------------------------------------------------

void TKalmoraSecurityUserDetailModuleForm::ApplyViewTypeRule(const QString &AViewType, bool AUncheck)
{
    // The condition is true only for view type "S", and then only for a new account or a user with
    // the edit right; "A" makes it false whatever the rights. Callers pass AUncheck as true after
    // a pick of view type or role, and as false when an account is merely shown.
    ApplyViewSelfRule(ViewSelfBoxes(), AViewType,
                      AViewType == QLatin1String("S")
                          && (UserID() < 1 || Granted(TKalmoraSecurityUserDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1)),
                      AUncheck);
}

void TKalmoraSecurityUserDetailModuleForm::cbxViewTypesListItemChange(QObject *, const QString &)
{
    // cbxRolesListItemChange changes this combo itself under FUpdating and applies the rule at its
    // end, so the event is ignored meanwhile.
    if (FUpdating || cbxViewTypes->AsValue().isEmpty())
        return;
    ApplyViewTypeRule(cbxViewTypes->AsValue(), true);
}

void TKalmoraSecurityUserDetailModuleForm::cbxRolesListItemChange(QObject *, const QString &)
{
    if (FUpdating || cbxRoles->AsValue().isEmpty())
        return;
    // Holds back the handlers while several controls change in a row; otherwise the view type rule
    // would run on a half-copied role.
    FUpdating = true;
    try {
        // This dataset is only read and is freed at the end of the block, unlike the account's
        // own, which is handed to AddDataSource.
        std::unique_ptr<TDataSet> role(
            OpenQuery(SecurityService, QStringLiteral("ROLE_DETAIL"), {QStringLiteral("RoleID")}, {cbxRoles->AsInteger()}));
        if (role && role->Active() && !role->IsEmpty()) {
            const auto text = [&](const QString &AName) {
                TField *f = role->FindField(AName);
                return f ? f->AsString().trimmed() : QString();
            };
            // The role's values become pending edits of the account.
            cbxViewTypes->ChangeValue(text(QStringLiteral("VIEW_TYPE")));
            const QList<TKCheckBox *> boxes = ViewSelfBoxes();
            // The role's field is looked up under the name the box is bound to, so both records
            // must name these fields alike. A missing or empty field unchecks the box.
            for (TKCheckBox *box : boxes)
                box->SetChecked(text(box->FieldName()).toUpper() == QLatin1String("Y"));
            // Without a provider there is no "self" to restrict the account to.
            if (cbxProviders->AsValue().isEmpty())
                cbxViewTypes->ChangeValue(QStringLiteral("A"));
            // Runs last because the provider test may have changed the view type: a role with "S"
            // picked for an account without a provider ends as "A", and the boxes must follow
            // that.
            ApplyViewTypeRule(cbxViewTypes->AsValue(), true);
        }
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    // The handler ignored the changes made above, so it is called once by hand to mark the account
    // as changed.
    dsUserChange(dsUser);
}

void TKalmoraSecurityUserDetailModuleForm::cbxProvidersListSource(QObject *, TStrings *AListSource)
{
    // Asks the server anew whenever the combo wants its list, so the result may differ from the
    // one set when the form was opened.
    if (AListSource)
        AListSource->SetText(VarToStr(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));
}

void TKalmoraSecurityUserDetailModuleForm::cbxServiceLocationsListSource(QObject *, TStrings *AListSource)
{
    if (AListSource)
        AListSource->SetText(VarToStr(CallFunc(Lookup, QStringLiteral("Locations"))));
}

// ---- password and unlocking ------------------------------------------------------

bool TKalmoraSecurityUserDetailModuleForm::PasswordTyped() const
{
    // Both tests are needed: text typed and deleted again can leave the source modified but the
    // edit empty, and that counts as no password.
    return dsPassword->Modified() && !edtPassword->AsValue().isEmpty();
}

void TKalmoraSecurityUserDetailModuleForm::btnShowPasswordClick(QObject *)
{
    edtPassword->SetShowPassword(!edtPassword->ShowPassword());
    // Image 0 goes with the hidden password and image 1 with the shown one; opening an account
    // resets both the edit and the image to hidden.
    btnShowPassword->SetImageIndex(edtPassword->ShowPassword() ? 1 : 0);
}

void TKalmoraSecurityUserDetailModuleForm::btnUnlockClick()
{
    if (UserID() <= 0)
        return;
    CallFunc(SecurityService, QStringLiteral("UnlockUser"), {UserID()});
    // Comes after the call, so if that throws, the button stays enabled for another try.
    btnUnlock->setEnabled(false);
}

// ---- change tracking and saving ----------------------------------------------------

void TKalmoraSecurityUserDetailModuleForm::dsUserChange(QObject *)
{
    // Changes that code makes under FUpdating are not the user's edits; whoever sets the flag must
    // settle the change mark afterwards.
    if (FUpdating)
        return;
    // The mark is also taken back, so an edit that was undone leaves nothing to save.
    if (dsUser->Modified() || PasswordTyped())
        MarkChanged(UserDataSet);
    else
        ForgetChange(UserDataSet);
}

void TKalmoraSecurityUserDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    // The checks run only on the call without a dataset name, so they are not repeated for each
    // named dataset.
    if (!AAllow || !ADataSetName.isEmpty())
        return;
    // A grid cell still being edited is written to its row first, so that it becomes part of this
    // save.
    if (TKalmoraPrivilegeTab *tab = PrivilegeTab(pgcDetails->ActivePageIndex()))
        tab->PostEdit();
    // Nothing of the account leaves before it passes its checks.
    if (IsModified(UserDataSet) && !ValidateUserRecord(true))
        AAllow = false;
}

// Stores the account in a fixed order: ID, record, password. Other datasets, and whatever the base
// class has already handled, are left alone.
void TKalmoraSecurityUserDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet,
                                                        bool &AHandled)
{
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    if (AHandled || !ADataSet || ADataSetName.compare(UserDataSet, Qt::CaseInsensitive) != 0)
        return;
    // A new account takes its ID from the server before anything is stored. Once the context is
    // switched, UserID() gives that ID, say 42 where it gave -1, and the password call below
    // relies on it.
    if (UserID() <= 0) {
        const int id = AppendSecurityRecordID(this, dsUser, QStringLiteral("The server gave no ID for the new user."));
        SetSecurityListContext(PreviousSecurityList(Module(), UserListName), id);
        Module()->SetContexts(UserIDContext, id);
    }
    // The pending edits have to be in the dataset before ApplyChange is handed that dataset.
    dsUser->ApplyChanges();
    ApplyChange(ADataSet);
    // The password goes by itself, only once the account it belongs to is stored.
    if (PasswordTyped()) {
        CallFunc(SecurityService, QStringLiteral("SetUserPassword"), {UserID(), edtPassword->AsValue()});
        // Emptying the source and the edit makes PasswordTyped false again; otherwise the next
        // save would send the same password once more.
        dsPassword->CancelChanges();
        edtPassword->SetAsValue(QString());
    }
    AHandled = true;
}

bool TKalmoraSecurityUserDetailModuleForm::Changing(TKCustomModule *, TKCustomModule *)
{
    // A refused save has shown its fault already; the user stays to fix it.
    if (!ApplyChanges())
        return false;
    // After a save that went through, the name of a stored account is checked even if nothing was
    // modified, since BeforeApply validates only a changed account.
    return CheckDataIntegrity();
}

// ---- checks --------------------------------------------------------------------

bool TKalmoraSecurityUserDetailModuleForm::ValidateUserRecord(bool AForSave)
{
    HideFieldHint();
    // A new account's first password is checked even when none was typed.
    const bool checkPassword = PasswordTyped() || (AForSave && UserID() <= 0);
    // A new account saved with nothing typed is checked with an empty password, while a stored one
    // with nothing typed is checked for its name alone.
    const TKalmoraUserRecordFault fault =
        CheckUserRecord(this, edtUserName->AsValue(), UserID(), edtPassword->AsValue(), checkPassword);
    if (!fault.Failed())
        return true;
    if (fault.Field == TKalmoraUserRecordFault::TField::UserName) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, fault.Title, fault.Instruction, fault.Message);
        ShowGeneralTab(edtUserName);
    } else {
        // The page is switched before the hint is shown, so that the password edit it points at is
        // on the visible page.
        ShowGeneralTab(nullptr);
        ShowFieldHint(edtPassword, fault.Message);
    }
    return false;
}

// Checks the name alone, for leaving the General page; the password rules are not even read. A
// blank name passes here.
bool TKalmoraSecurityUserDetailModuleForm::CheckUserName()
{
    if (edtUserName->AsValue().trimmed().isEmpty())
        return true;
    const TKalmoraUserRecordFault fault = CheckUserRecord(this, edtUserName->AsValue(), UserID(), QString(), false);
    if (!fault.Failed())
        return true;
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, fault.Title, fault.Instruction, fault.Message);
    ShowGeneralTab(edtUserName);
    return false;
}

bool TKalmoraSecurityUserDetailModuleForm::CheckDataIntegrity()
{
    HideFieldHint();
    // A new account passes at once; its checks wait until BeforeApply sees it being saved.
    if (UserID() <= 0)
        return true;
    return ValidateUserRecord(false);
}

void TKalmoraSecurityUserDetailModuleForm::ShowGeneralTab(QWidget *AFocus)
{
    if (pgcDetails->ActivePage() != tshGeneral) {
        // Without the guard this switch would run pgcDetailsChanging, whose save would validate
        // the account again, meet the same fault and come back here.
        FPageGuard = true;
        pgcDetails->SetActivePage(tshGeneral);
        FPageGuard = false;
    }
    // A disabled control is left alone, so the focus then stays where it was.
    if (AFocus && AFocus->isEnabled())
        AFocus->setFocus();
}

void TKalmoraSecurityUserDetailModuleForm::ShowFieldHint(QWidget *AControl, const QString &AMessage)
{
    FFieldHint.Show(AControl, AMessage);
}

void TKalmoraSecurityUserDetailModuleForm::HideFieldHint()
{
    FFieldHint.Hide();
}

// ---- pages ---------------------------------------------------------------------

void TKalmoraSecurityUserDetailModuleForm::pgcDetailsChanging(QObject *, bool &AllowChange)
{
    if (FPageGuard || FUpdating || !Module())
        return;
    // Leaving a page saves first, and a refused save keeps the user on the page where the changes
    // were made.
    if (!SendChanges()) {
        AllowChange = false;
        return;
    }
    // Runs even when nothing was modified, a case in which the save checks nothing.
    if (pgcDetails->ActivePage() == tshGeneral && !CheckUserName())
        AllowChange = false;
}

void TKalmoraSecurityUserDetailModuleForm::pgcDetailsChange(QObject *Sender)
{
    TKalmoraDetailModuleForm::pgcDetailsChange(Sender);
    if (FPageGuard || !Module())
        return;
    // The save made on leaving the last page may have given the account its ID or a new name, so
    // the caption is built again.
    ShowCaption(UserID(), QString(), -1);
    if (TKalmoraPrivilegeTab *tab = PrivilegeTab(pgcDetails->ActivePageIndex()))
        tab->Load();
}

// ---- caption and caption bar -------------------------------------------------------

QString TKalmoraSecurityUserDetailModuleForm::UserCaption(int AUserID) const
{
    // A stored account is named from its dataset, a new one from what the controls hold.
    // DISPLAY_NAME "Front Desk" with NAME "desk1" gives "Front Desk (desk1)"; without a display
    // name it is just "desk1".
    if (AUserID > 0) {
        TDataSet *ds = dsUser->DataSet();
        const auto stored = [ds](const char *AName) {
            // A missing dataset, row or field reads as empty text, so a caption can be asked for
            // before the account is loaded.
            TField *f = ds && ds->Active() && !ds->IsEmpty() ? ds->FindField(QString::fromLatin1(AName)) : nullptr;
            return f ? f->AsString().trimmed() : QString();
        };
        const QString display = stored("DISPLAY_NAME");
        const QString name = stored("NAME");
        return display.isEmpty() ? name : display + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    const QString name = edtUserName->AsValue();
    if (!cbxProviders->AsValue().isEmpty())
        return cbxProviders->AsText() + QStringLiteral(" (") + name + QLatin1Char(')');
    return name.isEmpty() ? QStringLiteral("New User") : name;
}

// Drops the text it is given and builds its own from ACaptionID, which is why callers pass an
// empty string. An ID below 1 gives the caption of a new account.
void TKalmoraSecurityUserDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int AImageIndex)
{
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, UserCaption(ACaptionID), AImageIndex);
}

bool TKalmoraSecurityUserDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0:
        // Saving first lets a new account that can be stored appear under its own ID. The answer
        // has the form "Front Desk (desk1)=42".
        ApplyChanges();
        AOption = UserCaption(UserID()) + QLatin1Char('=') + QString::number(UserID());
        break;
    case 1:
        // The list is fetched only if the caller has none, or if pending changes might alter a
        // name in it; otherwise the caller's list stays as it is.
        if (AOption.isEmpty() || IsModified()) {
            ApplyChanges();
            AOption = VarToStr(CallFunc(Lookup, QStringLiteral("Users")));
        }
        break;
    case 2:
        // The only option that answers with its own result in place of the base class's.
        return CheckDataIntegrity();
    case 3:
        if (Module()) {
            QString name, value;
            const int id = ParseOption(AOption, name, value);
            // Another account is shown only when this one could be kept.
            if (id > 0 && id != UserID() && SendChanges()) {
                // The ID has to be in the context before Update, as UserID() reads it from there.
                Module()->SetContexts(UserIDContext, id);
                Module()->Update();
            }
        }
        break;
    default:
        break;
    }
    return result;
}

// ---- actions -------------------------------------------------------------------------

void TKalmoraSecurityUserDetailModuleForm::actNewUserUpdate(TCustomAction *Sender)
{
    Sender->SetEnabled(Granted(TKalmoraSecurityUserDetailModule::ID(), KALMORA_PERMISSION_ADD, -1));
}

void TKalmoraSecurityUserDetailModuleForm::actNewUserExecute(TCustomAction *)
{
    // The account on screen is checked and saved before the form is emptied; if either fails, it
    // stays as it is.
    if (!Module() || !CheckDataIntegrity() || !SendChanges())
        return;
    // From here on UserID() gives -1, so the view type rule and the next save treat the form as a
    // new account.
    Module()->SetContexts(UserIDContext, -1);
    // Emptying the form is not an edit, so dsUserChange must not take it for one.
    FUpdating = true;
    // With "Main Office=3" as the only location, 3 becomes both default locations; with two or
    // more, 0 is passed and the signed-in user's locations are used.
    InitDefaultValues(FLocations.size() == 1 ? LineValue(FLocations.first()).toInt() : 0);
    dsUser->CancelChanges();
    dsUser->Clear();
    dsPassword->CancelChanges();
    edtPassword->SetAsValue(QString());
    btnUnlock->setEnabled(false);
    // Matches the VIEW_TYPE=A that InitDefaultValues has just set.
    ApplyViewTypeRule(QStringLiteral("A"), false);
    FUpdating = false;
    ClearChanges();
    // An ID of 0 makes UserCaption read the controls, which gives "New User" once they are empty.
    ShowCaption(0, QString(), -1);
    ShowGeneralTab(edtUserName);
}

void TKalmoraSecurityUserDetailModuleForm::actDeleteUserUpdate(TCustomAction *Sender)
{
    // An account not yet saved can be deleted too once something was entered; that only discards
    // the entries.
    Sender->SetEnabled((UserID() > 0 || IsModified())
                       && Granted(TKalmoraSecurityUserDetailModule::ID(), KALMORA_PERMISSION_DELETE, -1));
}

void TKalmoraSecurityUserDetailModuleForm::actDeleteUserExecute(TCustomAction *)
{
    // If the resources are absent no confirmation can be asked, and nothing is deleted.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this user?")))
        return;
    if (UserID() > 0)
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_USERS"), UserID()});
    // Pending changes are dropped before the module closes, so that closing finds nothing of the
    // deleted account left to save.
    ClearChanges();
    dsUser->CancelChanges();
    dsPassword->CancelChanges();
    if (TKCustomModule *module = Module()) {
        // With the context at -1, CheckDataIntegrity passes at once and does not ask the server
        // about the account that was just archived.
        module->SetContexts(UserIDContext, -1);
        module->Close();
    }
}

void TKalmoraSecurityUserDetailModuleForm::actShowUserListUpdate(TCustomAction *Sender)
{
    // Goes by the access right of the list's own screen, not by the rights for this one.
    Sender->SetEnabled(Granted(UserListID, KALMORA_PERMISSION_ACCESS, -1));
}

void TKalmoraSecurityUserDetailModuleForm::actShowUserListExecute(TCustomAction *)
{
    ShowSecurityList(this, UserListName, UserID());
}
