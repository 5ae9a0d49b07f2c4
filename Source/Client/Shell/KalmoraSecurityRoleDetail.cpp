/*
 * Edits one security role: its name, view type and view-self boxes, with its users shown beside
 * them and four privilege tabs behind. The role's ID lives in the module's context, where loading,
 * saving and the actions read it; below 1 it stands for a role not yet saved. Initialising the
 * view loads the role and its users, while a privilege tab loads when its page is shown. The first
 * save of a new role fetches its ID and stores it in the context. Before another role takes the
 * screen, unsaved changes are sent, and the switch stops if that fails.
 */
#include "Shell/KalmoraSecurityRoleDetail.h"
#include "Catalogue/Service.Security.h"
#include "KalmoraClasses.User.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSecurityDetailParts.h"
#include "Shell/KalmoraSecurityRoleCopyDialog.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "Variants.h"
#include "Finally.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int RoleModuleID = KalmoraScreens::SecurityRoleDetail;
constexpr int RoleListModuleID = KalmoraScreens::SecurityRoles;
const QString LookupService = QLatin1String(KalmoraServiceNames::Lookup);
const QString RoleDetailFunc = QStringLiteral("ROLE_DETAIL");
// Changes to the role are marked, applied and forgotten under this name, so dsRoleChange and
// ApplyDataSet depend on the same text.
const QString RoleDetailSet = QStringLiteral("Role.Detail");
const QString RoleUsersSet = QStringLiteral("Role.Users");
// Used twice: as the module context that holds the ID and as the parameter name of the role
// queries.
const QString RoleIDContext = QStringLiteral("RoleID");
// Has to equal ModuleName() of TKalmoraSecurityRoleListModule, or the way back to the list would
// not recognise it.
const QString RoleListName = QStringLiteral("M_8_1");

// Tells an answer with roles from one of blank lines only: "\r\n" gives false, since trimming also
// takes the "\r" that splitting at "\n" leaves.
bool HasLines(const QString &AText)
{
    const QStringList lines = AText.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            return true;
    return false;
}
} // namespace

TKalmoraSecurityRoleDetailModuleForm::TKalmoraSecurityRoleDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSecurityRoleDetailModuleForm"));
    setWindowTitle(QStringLiteral("Security Role"));
    // Bound check boxes store the system's yes/no texts.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");

    // The data sources come first because the controls bind to them. The pages follow, then the
    // actions, which need btnCopyRole, and last the fields' lists, defaults and change handlers.
    dsRole = new TKDataSource(this);
    dsRole->setObjectName(QStringLiteral("dsRole"));
    dsUsers = new TDataSource(this);
    BuildGeneralPage();
    BuildPrivilegeTabs();
    CreateActions();
    InitRoleFields();
}

// The role's name, view type and view-self boxes beside the users who have it.
void TKalmoraSecurityRoleDetailModuleForm::BuildGeneralPage()
{
    auto *general = new QHBoxLayout(tshGeneral);
    general->setContentsMargins(8, 8, 8, 8);
    general->addLayout(BuildRoleColumn(), 1);
    general->addWidget(BuildUsersGroup(), 1);
}

QVBoxLayout *TKalmoraSecurityRoleDetailModuleForm::BuildRoleColumn()
{
    auto *left = new QVBoxLayout;
    auto *fields = new QGridLayout;
    lblRoleName = new TKControlLabel(tshGeneral);
    lblRoleName->setObjectName(QStringLiteral("lblRoleName"));
    lblRoleName->SetCaption(QStringLiteral(" Role Name"));
    edtRoleName = new TKTextEdit(tshGeneral);
    edtRoleName->setObjectName(QStringLiteral("edtRoleName"));
    // Bound by field name: the data source fills the edit and takes its changes, so no code here
    // copies values.
    edtRoleName->SetDataSource(dsRole);
    edtRoleName->SetFieldName(QStringLiteral("DESCRIPTION"));
    lblRoleName->SetFocusControl(edtRoleName);
    lblViewTypes = new TKControlLabel(tshGeneral);
    lblViewTypes->setObjectName(QStringLiteral("lblViewTypes"));
    lblViewTypes->SetCaption(QStringLiteral(" View type"));
    cbxViewTypes = new TKComboBox(tshGeneral);
    cbxViewTypes->setObjectName(QStringLiteral("cbxViewTypes"));
    cbxViewTypes->SetDataSource(dsRole);
    cbxViewTypes->SetFieldName(QStringLiteral("VIEW_TYPE"));
    lblViewTypes->SetFocusControl(cbxViewTypes);
    fields->addWidget(lblRoleName, 0, 0);
    fields->addWidget(edtRoleName, 0, 1);
    fields->addWidget(lblViewTypes, 1, 0);
    fields->addWidget(cbxViewTypes, 1, 1);
    // The fields take the width; the captions keep what their text needs.
    fields->setColumnStretch(1, 1);
    left->addLayout(fields);
    auto *checks = new QVBoxLayout;
    checks->setContentsMargins(12, 4, 0, 4);
    // The members take the boxes by position, so this order has to match the one NewViewSelfBoxes
    // gives and ViewSelfBoxes repeats.
    const QList<TKCheckBox *> viewSelf = NewViewSelfBoxes(tshGeneral, dsRole);
    chkViewSelfReports = viewSelf[0];
    chkViewSelfSchedules = viewSelf[1];
    chkViewSelfClients = viewSelf[2];
    chkViewSelfProgressNotes = viewSelf[3];
    chkViewSelfContactLogs = viewSelf[4];
    for (TKCheckBox *check : viewSelf)
        checks->addWidget(check);
    left->addLayout(checks);
    // Only the button is made here; its click is connected in CreateActions, once the action
    // exists.
    btnCopyRole = new QPushButton(QStringLiteral("Copy all privileges from other roles"), tshGeneral);
    btnCopyRole->setObjectName(QStringLiteral("btnCopyRole"));
    left->addWidget(btnCopyRole, 0, Qt::AlignLeft);
    left->addStretch();
    return left;
}

QGroupBox *TKalmoraSecurityRoleDetailModuleForm::BuildUsersGroup()
{
    grpUsers = new QGroupBox(QStringLiteral("Users"), tshGeneral);
    grpUsers->setObjectName(QStringLiteral("grpUsers"));
    auto *users = new QVBoxLayout(grpUsers);
    grdRoleUsers = new TKDBGrid(grpUsers);
    grdRoleUsers->setObjectName(QStringLiteral("grdRoleUsers"));
    grdRoleUsers->SetDBOptions(TKDBOptions{kdoBufferRecords});
    grdRoleUsers->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoSelectRow});
    grdRoleUsers->AutoAppendAtEof = false;
    auto *colUsers = grdRoleUsers->AddColumn<TKDBTextColumn>();
    colUsers->SetName(QStringLiteral("colRoleUsers"));
    colUsers->SetFieldName(QStringLiteral("USER_NAME"));
    colUsers->Header()->SetCaption(QStringLiteral("Role Users"));
    colUsers->SetOptions(colUsers->Options() + kcoAutoSize);
    // The grid has its own data source, so filling it with users does not touch the change
    // tracking of dsRole.
    grdRoleUsers->SetDataSource(dsUsers);
    // Who has the role is shown, never changed here.
    grdRoleUsers->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdRoleUsers->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    grdRoleUsers->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    users->addWidget(grdRoleUsers);
    return grpUsers;
}

void TKalmoraSecurityRoleDetailModuleForm::BuildPrivilegeTabs()
{
    TKalmoraPrivilegeOwner owner;
    owner.ModuleID = RoleModuleID;
    owner.PrivilegeType = QStringLiteral("R");
    // One name per tab in page order: Data, Functions, Reports, Settings.
    owner.DataSetNames = {QStringLiteral("Role.Data"), QStringLiteral("Role.Functions"), QStringLiteral("Role.Reports"),
                          QStringLiteral("Role.Settings")};
    // Given as a function and not as a number: the ID changes when a new role is first saved or
    // another role is picked, and the tabs have to see the current one.
    owner.OwnerID = [this] { return RoleID(); };
    owner.ApplyChanges = [this] { ApplyChanges(); };
    owner.FocusFunctionsGrid = false;
    FTabs = AddPrivilegeTabs(this, owner, QStringLiteral("Reports/Labels/Form/Word Documents"));
    tabData = FTabs[0];
    tabFunctions = FTabs[1];
    tabReports = FTabs[2];
    tabSettings = FTabs[3];
    // OnChanging runs before the page switches and saves; OnChange runs after it and loads the tab
    // now shown.
    pgcDetails->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&) { pgcDetailsChanging(); };
    pgcDetails->OnChange = [this](QObject *Sender) {
        pgcDetailsChange(Sender);
        PageChanged();
    };
}

void TKalmoraSecurityRoleDetailModuleForm::CreateActions()
{
    actNewRole = actPublics->Add(QStringLiteral("actNewRole"), QStringLiteral("New Role"));
    actPublics->Add(QStringLiteral("actSep1"), QStringLiteral("-"));
    actShowRoleList = actPublics->Add(QStringLiteral("actShowRoleList"), QStringLiteral("Show Role List"));
    actPublics->Add(QStringLiteral("actSep2"), QStringLiteral("-"));
    actDeleteRole = actPublics->Add(QStringLiteral("actDeleteRole"), QStringLiteral("Delete Role"));
    actNewRole->OnExecute = [this](TCustomAction *) { actNewRoleExecute(); };
    actNewRole->OnUpdate = [this](TCustomAction *) { actNewRoleUpdate(); };
    actShowRoleList->OnExecute = [this](TCustomAction *) { actShowRoleListExecute(); };
    actShowRoleList->OnUpdate = [this](TCustomAction *) { actShowRoleListUpdate(); };
    actDeleteRole->OnExecute = [this](TCustomAction *) { actDeleteRoleExecute(); };
    actDeleteRole->OnUpdate = [this](TCustomAction *) { actDeleteRoleUpdate(); };
    // Kept out of actPublics: this action belongs to the form and is run by the button on the
    // General page.
    actCopyRoles = new TCustomAction(this);
    actCopyRoles->setObjectName(QStringLiteral("actCopyRoles"));
    actCopyRoles->SetCaption(QStringLiteral("Copy all privileges from other roles"));
    actCopyRoles->OnExecute = [this](TCustomAction *) { actCopyRolesExecute(); };
    actCopyRoles->OnUpdate = [this](TCustomAction *) { actCopyRolesUpdate(); };
    connect(btnCopyRole, &QPushButton::clicked, this, [this] { actCopyRoles->Execute(); });
}

// The labels from the server, the view types and a new role's defaults.
void TKalmoraSecurityRoleDetailModuleForm::InitRoleFields()
{
    InitLabels(TKalmoraSecurityService::PrefServiceName(), RoleDetailFunc, dsRole, true);
    // Each line is text=value, so choosing "Self" stores "S". These two serve only while the
    // global resources offer no view types.
    QStringList viewTypes{QStringLiteral("Self=S"), QStringLiteral("All=A")};
    if (KalmoraGlobalResources && !KalmoraGlobalResources->ViewTypes().isEmpty())
        viewTypes = KalmoraGlobalResources->ViewTypes();
    cbxViewTypes->SetItems(viewTypes);
    cbxViewTypes->OnListItemChange = [this](QObject *, const QString &) { cbxViewTypesListItemChange(); };
    // What a new role starts with after dsRole->Clear(): view type "A" and all boxes "N", which
    // agrees with the rule that "A" disables the boxes.
    TStrings &defaults = dsRole->DefaultValues();
    defaults.Add(QStringLiteral("VIEW_TYPE=A"));
    for (const char *f : {"VIEW_SELF_REPORTS", "VIEW_SELF_SCHEDULES", "VIEW_SELF_CLIENTS", "VIEW_SELF_PROGRESSNOTES",
                          "VIEW_SELF_CONTACTLOGS"})
        defaults.Add(QString::fromLatin1(f) + QStringLiteral("=N"));
    // Attached last, so that the set-up above does not count as an edit.
    dsRole->OnChange = [this](QObject *) { dsRoleChange(); };
}

TKalmoraSecurityRoleDetailModuleForm::~TKalmoraSecurityRoleDetailModuleForm()
{
    // The handlers capture this form, while the child objects outlive this destructor body.
    // Detached here, they cannot call into a form already half destroyed.
    dsRole->OnChange = nullptr;
    cbxViewTypes->OnListItemChange = nullptr;
    pgcDetails->OnChanging = nullptr;
    pgcDetails->OnChange = nullptr;
}

// ---- state --------------------------------------------------------------------------------

int TKalmoraSecurityRoleDetailModuleForm::RoleID() const
{
    TKCustomModule *module = Module();
    // Without a module the answer is -1, the same as for a role not yet saved.
    return module ? VarToInt(module->GetContexts(RoleIDContext)) : -1;
}

void TKalmoraSecurityRoleDetailModuleForm::SetRoleID(int AID)
{
    if (TKCustomModule *module = Module())
        module->SetContexts(RoleIDContext, AID);
}

QList<TKCheckBox *> TKalmoraSecurityRoleDetailModuleForm::ViewSelfBoxes() const
{
    return {chkViewSelfReports, chkViewSelfSchedules, chkViewSelfClients, chkViewSelfProgressNotes,
            chkViewSelfContactLogs};
}

TKalmoraPrivilegeTab *TKalmoraSecurityRoleDetailModuleForm::PrivilegeTab(int APageIndex) const
{
    return PrivilegeTabOfPage(FTabs, APageIndex);
}

QString TKalmoraSecurityRoleDetailModuleForm::RoleCaption(int ARoleID) const
{
    // ARoleID only picks the branch; the name is read from whatever record is loaded. A role not
    // yet saved shows the typed name, or "New Role" while the edit is empty.
    if (ARoleID > 0) {
        TDataSet *ds = dsRole->DataSet();
        TField *f = ds && !ds->IsEmpty() ? ds->FindField(QStringLiteral("DESCRIPTION")) : nullptr;
        return f ? f->AsString() : QString();
    }
    const QString typed = edtRoleName->AsValue();
    return typed.isEmpty() ? QStringLiteral("New Role") : typed;
}

void TKalmoraSecurityRoleDetailModuleForm::ApplyViewTypeRule(bool AUncheck)
{
    const QString viewType = cbxViewTypes->AsValue();
    // With "S" the boxes of an unsaved role can be ticked freely, while a saved role needs the
    // edit right. AUncheck is true only after a choice in the combo; on loading it is false, so
    // that the stored ticks stay as they came.
    ApplyViewSelfRule(ViewSelfBoxes(), viewType,
                      viewType == QLatin1String("S") && (RoleID() < 1 || Granted(RoleModuleID, KALMORA_PERMISSION_EDIT, -1)),
                      AUncheck);
}

// ---- loading ------------------------------------------------------------------------------

void TKalmoraSecurityRoleDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // Page events raised by the base class must neither save nor load yet, and the page handlers
    // test this flag. It is reset on the error path too, or they would stay silent for good.
    FInitializing = true;
    try {
        TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    } catch (...) {
        FInitializing = false;
        throw;
    }
    FInitializing = false;
    if (!Module())
        return;

    ResetPrivilegeTabs(this, FTabs);

    // Values arriving now are no user edits: dsRoleChange and the view type handler return while
    // FUpdating is set. Each way out, the null answer and the exception included, has to end the
    // update once.
    BeginUpdate();
    TDataSet *role = nullptr;
    try {
        role = OpenQuery(TKalmoraSecurityService::PrefServiceName(), RoleDetailFunc, {RoleIDContext}, {RoleID()});
        if (!role) {
            EndUpdate();
            return;
        }
        AddDataSource(RoleDetailSet, dsRole, role);
        ApplyViewTypeRule(false);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();

    // Detached first so that the grid binds its column to the new rows.
    dsUsers->SetDataSet(nullptr);
    AddDataSource(RoleUsersSet, dsUsers, OpenQuery(TKalmoraSecurityService::PrefServiceName(), QStringLiteral("ROLE_USERS"), {RoleIDContext},
                                                   {RoleID()}));

    // The open page may be a privilege tab that was just reset, and no page change will come to
    // load it. On the General page there is no tab and nothing to do.
    if (TKalmoraPrivilegeTab *tab = PrivilegeTab(pgcDetails->ActivePageIndex()))
        tab->Load();
}

void TKalmoraSecurityRoleDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // Has to follow the base class, whose lock on a read-only record would otherwise cover the
    // combos.
    UnlockPrivilegeLocations(FTabs);
    // Edit rights matter for saved roles only; a new one has to stay open for typing.
    if (RoleID() > 0)
        CheckEditRights(-1);
}

// ---- saving -------------------------------------------------------------------------------

void TKalmoraSecurityRoleDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    // Only the call without a data set name goes on: it posts the edit still open in the visible
    // tab, so that the value is part of the save.
    if (!ADataSetName.isEmpty())
        return;
    if (TKalmoraPrivilegeTab *tab = PrivilegeTab(pgcDetails->ActivePageIndex()))
        tab->PostEdit();
}

void TKalmoraSecurityRoleDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet,
                                                        bool &AHandled)
{
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    // Saved roles and the tabs' data sets need nothing beyond the base class; the rest gives a new
    // role its ID.
    if (ADataSetName != RoleDetailSet || RoleID() > 0 || !Module())
        return;
    // Throws when the server gives no ID, so neither the list nor the context is touched in that
    // case.
    const int id = AppendSecurityRecordID(this, dsRole, QStringLiteral("The server gave no new ID for the role."));
    SetSecurityListContext(PreviousSecurityList(Module(), RoleListName), id);
    // From here on RoleID() is above 0: the tabs save under the real ID, and a second apply does
    // not append the record again.
    SetRoleID(id);
}

void TKalmoraSecurityRoleDetailModuleForm::dsRoleChange()
{
    if (FUpdating)
        return;
    // Edits that are taken back leave Modified() false, and the mark is removed so that nothing is
    // sent for them.
    if (dsRole->Modified())
        MarkChanged(RoleDetailSet);
    else
        ForgetChange(RoleDetailSet);
}

// ---- caption bar --------------------------------------------------------------------------

void TKalmoraSecurityRoleDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int AImageIndex)
{
    // The text handed in is ignored in favour of the role's name, which is why callers here pass
    // an empty one.
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, RoleCaption(ACaptionID), AImageIndex);
}

bool TKalmoraSecurityRoleDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0:
        // Saved before the answer is built, so that a new role can report its ID, for example
        // "Clerk=12".
        ApplyChanges();
        AOption = RoleCaption(RoleID()) + QLatin1Char('=') + QString::number(RoleID());
        break;
    case 1:
        // A list the caller already has is kept unless unsaved edits might change a name in it;
        // they are saved first, so the new list includes them.
        if (AOption.isEmpty() || IsModified()) {
            ApplyChanges();
            AOption = VarToStr(CallFunc(LookupService, QStringLiteral("Roles"), {-1}));
        }
        break;
    case 3:
        if (Module() && CheckDataIntegrity()) {
            QString name, value;
            // For "Clerk=12" the ID is 12. Picking the role already shown, or an ID of 0 or below,
            // changes nothing.
            const int id = ParseOption(AOption, name, value);
            // Another role replaces this one only once what waits unsaved went.
            if (id > 0 && id != RoleID() && SendChanges()) {
                SetRoleID(id);
                // Only after SetRoleID, because the role query takes its ID from the context.
                Module()->Update();
            }
        }
        break;
    default:
        break;
    }
    return result;
}

// ---- pages --------------------------------------------------------------------------------

void TKalmoraSecurityRoleDetailModuleForm::pgcDetailsChanging()
{
    // Leaving a page saves its edits. A new role with a typed name thus has its ID before a
    // privilege tab loads for it.
    if (!FInitializing)
        ApplyChanges();
}

void TKalmoraSecurityRoleDetailModuleForm::PageChanged()
{
    if (FInitializing || !Module())
        return;
    // The save on leaving the page may have changed the name or brought an ID, so the caption is
    // built again.
    ShowCaption(RoleID(), QString(), -1);
    if (TKalmoraPrivilegeTab *tab = PrivilegeTab(pgcDetails->ActivePageIndex()))
        tab->Load();
}

void TKalmoraSecurityRoleDetailModuleForm::cbxViewTypesListItemChange()
{
    // Loading fills the combo as well; without this test it could untick the stored boxes.
    if (FUpdating || cbxViewTypes->AsValue().isEmpty())
        return;
    ApplyViewTypeRule(true);
}

// ---- actions ------------------------------------------------------------------------------

void TKalmoraSecurityRoleDetailModuleForm::actNewRoleUpdate()
{
    actNewRole->SetEnabled(Granted(RoleModuleID, KALMORA_PERMISSION_ADD, -1));
}

void TKalmoraSecurityRoleDetailModuleForm::actNewRoleExecute()
{
    if (!Module() || !CheckDataIntegrity())
        return;
    // The controls empty for the new role: what waits unsaved goes first.
    if (!SendChanges())
        return;
    // Only after the send: with -1 set earlier, the waiting edits of the old role would be
    // appended as a new one.
    SetRoleID(-1);
    {
        BeginUpdate();
        // Ends the update when the block is left, also when a step in it throws.
        TFinally endUpdate{[this] { EndUpdate(); }};
        dsRole->CancelChanges();
        // The loaded values give way to the defaults; the first save appends the new record.
        dsRole->Clear();
        // Clearing is no edit; without this an untouched new role could count as changed.
        ForgetChange(RoleDetailSet);
        // No rows: a role not yet saved has no users, and those of the previous role must not stay
        // in view.
        AddDataSource(RoleUsersSet, dsUsers, nullptr);
        ApplyViewTypeRule(false);
    }
    // 0 picks the branch for unsaved roles, and with the name edit emptied the caption reads "New
    // Role".
    ShowCaption(0, QString(), -1);
    pgcDetails->SetActivePage(tshGeneral);
    edtRoleName->setFocus();
}

void TKalmoraSecurityRoleDetailModuleForm::actShowRoleListUpdate()
{
    actShowRoleList->SetEnabled(Granted(RoleListModuleID, KALMORA_PERMISSION_ACCESS, -1));
}

void TKalmoraSecurityRoleDetailModuleForm::actShowRoleListExecute()
{
    ShowSecurityList(this, RoleListName, RoleID());
}

void TKalmoraSecurityRoleDetailModuleForm::actDeleteRoleUpdate()
{
    // A new role with edits can be deleted too, which only throws the edits away.
    actDeleteRole->SetEnabled((RoleID() > 0 || IsModified()) && Granted(RoleModuleID, KALMORA_PERMISSION_DELETE, -1));
}

void TKalmoraSecurityRoleDetailModuleForm::actDeleteRoleExecute()
{
    TKCustomModule *module = Module();
    if (!module || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this role?")))
        return;
    const int id = RoleID();
    // A role that was never saved has no record to archive, so the server is not asked.
    if (id > 0) {
        // A role its users still hold is refused (the user was told who holds it): the record stays open.
        try {
            CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_ROLES"), id});
        } catch (const EAbort &) {
            return;
        }
    }
    // The edits are dropped before closing, so that Close finds nothing left to save for a deleted
    // role.
    BeginUpdate();
    dsRole->CancelChanges();
    EndUpdate();
    ClearChanges();
    module->Close();
}

void TKalmoraSecurityRoleDetailModuleForm::actCopyRolesUpdate()
{
    // Edits on a new role are enough, since the copy saves them first and so gives the role its
    // ID.
    actCopyRoles->SetEnabled(RoleID() > 0 || IsModified());
}

void TKalmoraSecurityRoleDetailModuleForm::actCopyRolesExecute()
{
    TKCustomModule *module = Module();
    // The role is read anew after the copy: what waits unsaved goes first.
    if (!module || !SendChanges())
        return;
    // Read after the send, which may just have given a new role its ID. Still 0 or below means
    // there is no record to copy into.
    const int target = RoleID();
    if (target <= 0)
        return;
    const QString roles = VarToStr(CallFunc(LookupService, QStringLiteral("Roles"), {target}));
    if (!HasLines(roles)) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Copy Role"),
                                                QStringLiteral("There are no other roles to copy from."), QString());
        return;
    }
    // Each way out from here, cancelling and errors included, has to activate the module again, or
    // it would stay deactivated once the dialog is gone.
    module->Deactivate();
    try {
        TKalmoraCopyRoleDialogForm dialog(nullptr, nullptr);
        int source = -1;
        // OK alone is not enough: a value that is no number answers true with -1, and the second
        // test keeps that from the server.
        if (dialog.Execute(roles, source) && source > 0)
            CallFunc(TKalmoraSecurityService::PrefServiceName(), QStringLiteral("CopyRole"), {source, target});
    } catch (...) {
        module->Activate();
        throw;
    }
    module->Activate();
}

namespace {
// Built during static initialisation; it registers the detail module merely by existing.
TKalmoraModuleRegistrar<TKalmoraSecurityRoleDetailModule> RoleDetailRegistrar;
} // namespace
