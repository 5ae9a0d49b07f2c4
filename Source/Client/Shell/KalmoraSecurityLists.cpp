/*
 * Builds the role list and the user list on one shared form, steered by a traits record that names
 * the query filling the grid, the detail screen to open and the table that deletes go to.
 * Initialising the view runs the query and hands its rows to the grid; from there a double click
 * or a key leads to the detail screen or the delete action. The user list adds two search edits:
 * their text goes to the server in upper case, and the lines of the answer become the form's
 * search results. Changes made in the grid itself are refused and dropped.
 */
#include "Shell/KalmoraSecurityLists.h"
#include "Catalogue/Service.Security.h"
#include "KalmoraClasses.User.h"

#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The field name ties the column to a field of the query's rows. All three texts go through
// fromLatin1, so captions have to stay within Latin-1.
TKDBTextColumn *AddTextColumn(TKDBGrid *AGrid, const char *AName, const char *AField, const char *ACaption)
{
    auto *column = AGrid->AddColumn<TKDBTextColumn>();
    column->SetName(QString::fromLatin1(AName));
    column->SetFieldName(QString::fromLatin1(AField));
    column->Header()->SetCaption(QString::fromLatin1(ACaption));
    return column;
}

void AutoSize(TKDBTextColumn *AColumn)
{
    // Added to the options the column already has; setting the flag alone would drop the others.
    AColumn->SetOptions(AColumn->Options() + kcoAutoSize);
}

TKalmoraSecurityListTraits RoleTraits()
{
    // Filled by position, so the order has to follow the fields of TKalmoraSecurityListTraits. All
    // entries after the first are strings: two of them swapped would still compile and only show
    // at run time.
    return {KalmoraScreens::SecurityRoleDetail,
            QStringLiteral("M_0_V"),
            QStringLiteral("RoleID"),
            QStringLiteral("KALMORA_ROLES"),
            QStringLiteral("List.Role"),
            QStringLiteral("TBL_ROLES"),
            QStringLiteral("Are you sure you want to delete the selected role(s)?")};
}

TKalmoraSecurityListTraits UserTraits()
{
    // Same order as for the roles. "UserID" is the context name under which the detail screen
    // receives the row's ID, or -1 for a new account.
    return {KalmoraScreens::SecurityUserDetail,
            QStringLiteral("M_0_U"),
            QStringLiteral("UserID"),
            QStringLiteral("KALMORA_USERS"),
            QStringLiteral("List.User"),
            QStringLiteral("TBL_USERS"),
            QStringLiteral("Are you sure you want to delete the selected user(s)?")};
}

// C needs seven entries in the order new, select, deselect, select all, deselect all, print,
// delete; a shorter list would be read past its end.
void SetActionCaptions(TKalmoraListModuleForm *F, const QStringList &C)
{
    F->actNewRecord->SetCaption(C[0]);
    F->actSelectCurrent->SetCaption(C[1]);
    F->actDeselectCurrent->SetCaption(C[2]);
    F->actSelectAll->SetCaption(C[3]);
    F->actDeselectAll->SetCaption(C[4]);
    F->actPrint->SetCaption(C[5]);
    F->actDeleteRecords->SetCaption(C[6]);
}
} // namespace

// ---------------------------------------------------------------------------

TKalmoraSecurityListModuleForm::TKalmoraSecurityListModuleForm(const TKalmoraSecurityListTraits &ATraits,
                                                               QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent), FTraits(ATraits)
{
    // New records and deletes follow the rights of the detail screen, not the list's.
    actNewRecord->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(!IsUpdating() && DetailGranted(KALMORA_PERMISSION_ADD)); };
    // The context value -1 asks the detail screen for a new record. The right is tested again
    // here, so the launch does not rely on the state the last OnUpdate left.
    actNewRecord->OnExecute = [this](TCustomAction *) {
        if (DetailGranted(KALMORA_PERMISSION_ADD))
            Launch(FTraits.DetailModuleName, {FTraits.DetailContext}, {-1});
    };
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Selections()->Count() > 0 && DetailGranted(KALMORA_PERMISSION_DELETE));
    };
    // The grid offers no row for typing a new record; those start in the detail screen through
    // actNewRecord.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Without the filter, double clicks and keys on the grid would not reach eventFilter below.
    grdList->installEventFilter(this);
}

bool TKalmoraSecurityListModuleForm::DetailGranted(int APermission) const
{
    return Granted(FTraits.DetailModuleID, APermission, -1);
}

void TKalmoraSecurityListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // The base class goes first, then the columns, then the rows. When the query gives no data set
    // the detaching is skipped and OpenList is handed the null.
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(TKalmoraSecurityService::PrefServiceName(), FTraits.ListFunc);
    TDataSet *rows = OpenQuery(TKalmoraSecurityService::PrefServiceName(), FTraits.ListFunc, QVariantList{});
    // A reload hands the grid other rows: detached first, it binds its columns
    // to them instead of keeping the fields of the rows being freed.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(FTraits.ListDataSet, rows, true);
}

// Takes the ID from the row the data set stands on and passes it as context, for example "UserID"
// with 42. No data set, no rows, an ID of 0 or below or a missing access right all end without a
// launch.
void TKalmoraSecurityListModuleForm::OpenCurrentRow()
{
    TDataSet *ds = dsGrid ? dsGrid->DataSet() : nullptr;
    if (!ds || ds->IsEmpty())
        return;
    const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
    if (id > 0 && DetailGranted(KALMORA_PERMISSION_ACCESS))
        Launch(FTraits.DetailModuleName, {FTraits.DetailContext}, {id});
}

bool TKalmoraSecurityListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            // The event is consumed by the true that follows, so the grid does not handle the same
            // double click after the detail screen was launched.
            OpenCurrentRow();
            return true;
        }
        // ListKeyStep decides from the event whether to open or to delete; a key it does not take
        // goes on to the base class.
        if (ListKeyStep(AEvent, [this] { OpenCurrentRow(); }, [this] { actDeleteRecords->Execute(); }))
            return true;
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

// False means that nothing was sent: the user declined, or there is no resources object to ask the
// question with. Otherwise all IDs go to the server as one string in a single call, and an error
// thrown there passes to the caller.
bool TKalmoraSecurityListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(FTraits.DeleteQuestion))
        return false;
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"), {FTraits.ArchiveTable, AIDs});
    return true;
}

void TKalmoraSecurityListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // Called first, so that whatever the base class decides about AAllow is overruled below.
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The lists show; they never write what the grid holds.
    AAllow = false;
    // Refusing alone would leave the changes recorded in the form.
    ClearChanges();
}

// ---------------------------------------------------------------------------

TKalmoraSecurityRoleListModule::TKalmoraSecurityRoleListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("role(s)");
}

TKalmoraSecurityRoleListModuleForm::TKalmoraSecurityRoleListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSecurityListModuleForm(RoleTraits(), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSecurityRoleListModuleForm"));
    setWindowTitle(QStringLiteral("Security Roles"));
    colDescription = AddTextColumn(grdList, "colDescription", "DESCRIPTION", "Description");
    AutoSize(colDescription);
    colVewType = AddTextColumn(grdList, "colVewType", "VIEW_TYPE", "View type");
    SetActionCaptions(this, {QStringLiteral("Add a new security role"), QStringLiteral("Select current security role"),
                             QStringLiteral("Deselect current security role"), QStringLiteral("Select all security roles"),
                             QStringLiteral("Deselect all security roles"), QString(),
                             QStringLiteral("Delete selected security role(s)")});
    // Printing is hidden for roles, so the empty caption given above is not seen.
    actPrint->SetVisible(false);
}

// ---------------------------------------------------------------------------

TKalmoraSecurityUserListModule::TKalmoraSecurityUserListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("user(s)");
}

TKalmoraSecurityUserListModuleForm::TKalmoraSecurityUserListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSecurityListModuleForm(UserTraits(), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSecurityUserListModuleForm"));
    setWindowTitle(QStringLiteral("Security Users"));
    // The columns have to exist before the search edits, which are laid over the user name and the
    // provider.
    colUserName = AddTextColumn(grdList, "colUserName", "USER_NAME", "User name");
    colRole = AddTextColumn(grdList, "colRole", "ROLE", "Role");
    colProvider = AddTextColumn(grdList, "colProvider", "PROVIDER_NAME", "Provider");
    colLoginLocation = AddTextColumn(grdList, "colLoginLocation", "DEFAULT_LOGIN_LOCATION", "Login location");
    AutoSize(colLoginLocation);
    colLoginTime = AddTextColumn(grdList, "colLoginTime", "LOGIN_STAMP", "Login time");
    colLogoutTime = AddTextColumn(grdList, "colLogoutTime", "LOGOFF_STAMP", "Logout time");
    colViewType = AddTextColumn(grdList, "colViewType", "VIEW_TYPE", "View type");
    SetActionCaptions(this, {QStringLiteral("New User"), QStringLiteral("Select current user"),
                             QStringLiteral("Deselect current user"), QStringLiteral("Select all users"),
                             QStringLiteral("Deselect all users"), QStringLiteral("Print user list"),
                             QStringLiteral("Delete selected user(s)")});

    // The search edits sit in the grid's input row, over their columns.
    edtUserName = AddColumnSearchEdit(colUserName, QStringLiteral("edtUserName"), 32, [this] { edtUserNameButtonClick(); });
    edtProvider = AddColumnSearchEdit(colProvider, QStringLiteral("edtProvider"), 128, [this] { edtProviderButtonClick(); });
    // QLineEdit reports editingFinished for the Return key as well as for a loss of focus, so both
    // lead to SearchOnLeave.
    connect(edtUserName, &QLineEdit::editingFinished, this,
            [this] { SearchOnLeave(edtUserName, QStringLiteral("SearchUser")); });
    connect(edtProvider, &QLineEdit::editingFinished, this,
            [this] { SearchOnLeave(edtProvider, QStringLiteral("SearchUserByProvider")); });
    // The filter lets the form see FocusIn on either edit, which starts a fresh search.
    edtUserName->installEventFilter(this);
    edtProvider->installEventFilter(this);

    actSearch = actPublics->Add(QStringLiteral("actSearch"), QStringLiteral("Search user(s)"));
    actSearch->setShortcut(QKeySequence(Qt::Key_F3));
    actSearch->SetVisible(false);
    // Moving the focus into the edit raises FocusIn, so both edits are emptied on the way.
    actSearch->OnExecute = [this](TCustomAction *) { edtUserName->setFocus(); };
}

void TKalmoraSecurityUserListModuleForm::Search(QLineEdit *AEdit, const QString &AFunc)
{
    const QString text = AEdit->text();
    // An empty edit sends no request and leaves the earlier results in place.
    if (text.isEmpty())
        return;
    ClearSearchResults();
    const QString answer = VarToStr(CallFunc(TKalmoraSecurityService::PrefServiceName(), AFunc, {text.toUpper()}));
    // Any run of line ends counts as one break: "A\r\n\r\nB" gives the two results "A" and "B".
    for (const QString &line : answer.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        SearchResults()->Add(line.trimmed());
    // A hit moves the focus to the grid, which makes the edit report its leaving while this call
    // still runs. Without a hit the focus goes to the edit; if it had been elsewhere, the FocusIn
    // empties both edits.
    if (SearchFirst())
        grdList->setFocus();
    else
        AEdit->setFocus();
}

void TKalmoraSecurityUserListModuleForm::SearchOnLeave(QLineEdit *AEdit, const QString &AFunc)
{
    // The hit of a button's search takes the focus out of the edit, which
    // reports the leaving as well: that is no second request.
    const bool searched = !AEdit->hasFocus() && FButtonSearchEdit == AEdit && FButtonSearchText == AEdit->text();
    // The mark covers one leaving only; the next one with the same text searches again.
    FButtonSearchEdit = nullptr;
    if (!searched)
        Search(AEdit, AFunc);
}

void TKalmoraSecurityUserListModuleForm::edtUserNameButtonClick()
{
    // Edit and text are noted before the search, because a hit calls SearchOnLeave from inside
    // Search. Noted afterwards, they would come too late to stop the second request.
    FButtonSearchEdit = edtUserName;
    FButtonSearchText = edtUserName->text();
    Search(edtUserName, QStringLiteral("SearchUser"));
}

void TKalmoraSecurityUserListModuleForm::edtProviderButtonClick()
{
    // The same mark as for the user name, so it too has to be set before Search.
    FButtonSearchEdit = edtProvider;
    FButtonSearchText = edtProvider->text();
    Search(edtProvider, QStringLiteral("SearchUserByProvider"));
}

// Serves both edits. Entering either one drops the mark, the results and both texts, so that a
// provider typed earlier does not stay beside a new user name.
void TKalmoraSecurityUserListModuleForm::edtUserNameEnter()
{
    FButtonSearchEdit = nullptr;
    ClearSearchResults();
    // Blocked so that emptying an edit is not taken as leaving it.
    const QSignalBlocker b1(edtUserName), b2(edtProvider);
    edtUserName->clear();
    edtProvider->clear();
}

bool TKalmoraSecurityUserListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The event is not consumed: after the clearing it goes on, and the edit takes the focus as
    // usual.
    if ((AWatched == edtUserName || AWatched == edtProvider) && AEvent->type() == QEvent::FocusIn)
        edtUserNameEnter();
    return TKalmoraSecurityListModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraSecurityUserListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSecurityListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // Taking the focus raises FocusIn, so coming back to the list also empties the edits and drops
    // the earlier results. A disabled or hidden edit is left alone.
    if (edtUserName->isEnabled() && edtUserName->isVisible())
        edtUserName->setFocus();
}

namespace {
// Built during static initialisation; no code refers to the two objects by name, yet each
// registers its list module by existing.
TKalmoraModuleRegistrar<TKalmoraSecurityRoleListModule> RoleListRegistrar;
TKalmoraModuleRegistrar<TKalmoraSecurityUserListModule> UserListRegistrar;
} // namespace
