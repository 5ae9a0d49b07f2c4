// The role detail screen: saving a new role, the privilege grids per
// location with their rights, select/clear all, the copy functions, the
// view-type rule and the role actions, against recorded server answers.
#include "../ScreenBases/ScreenFixtures.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraSecurityRoleCopyDialog.h"
#include "Shell/KalmoraSecurityRoleDetail.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Rights mask for one module at one location. SignInWithRights turns location and module into a
// key such as "1.11201".
struct TRight
{
    int Location, Module, Mask;
};

// Fake answers plus the messages and questions the screen shows.
class TRoleResources : public TFakeScreenResources
{
public:
    struct TMessage
    {
        QString Title, Instruction;
    };
    // Messages land here in the order shown, in place of dialogs, so a test can check both their
    // number and their text.
    std::vector<TMessage> Messages;
    // The answer given to each question. With true an action goes on as if the user had agreed.
    bool Confirm = true;
    int Confirmations = 0;

    // Returns mrOk at once, so code that waits for the user to close a message carries on without
    // a dialog.
    int ShowMessage(TMsgDlgType, const QString &ATitle, const QString &AInstruction, const QString &) override
    {
        Messages.push_back({ATitle, AInstruction});
        return mrOk;
    }
    bool ShowConfirmation(const QString &, const QString &, const QString &, bool) override
    {
        ++Confirmations;
        return Confirm;
    }

    // Signs in at location 1 with rights per location.
    void SignInWithRights(const QList<TRight> &ARights)
    {
        // The sign-in location is 1 whatever rights are passed, so tests on the location signed in
        // to must give or withhold rights there.
        User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 1}});
        TMemTable t;
        t.FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t.FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t.CreateDataSet();
        for (const TRight &r : ARights) {
            t.Append();
            // Location 2 with module 11201 becomes "2.11201". The same module can therefore carry
            // a different mask at each location.
            t.FieldByName(QStringLiteral("SECURITY_ID"))->SetAsString(QStringLiteral("%1.%2").arg(r.Location).arg(r.Module));
            t.FieldByName(QStringLiteral("PRIVILEGE"))->SetAsInteger(r.Mask);
            t.Post();
        }
        t.First();
        // The table is a local that ends with this method, so the rights have to be taken from it
        // during this call.
        User()->LoadPermissions(&t);
    }
};

// Wired like TScreenHost but with TRoleResources, so messages and questions are recorded too.
// Calls with an empty service are dropped here, not kept.
class TRoleHost
{
public:
    TRoleHost()
    {
        Manager = std::make_unique<TKModuleManager>();
        // The callback captures this, so a host must stay at one address while its manager exists.
        // The tests keep it as a local and pass it by reference.
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Resources.CallFunc(AService, AFunc, Args);
        };
    }
    // The manager goes first, while Resources, which its callback uses, still exists.
    ~TRoleHost() { Manager.reset(); }

    // Opens the role screen for ARoleID, where -1 asks for a new role. Returns null when no module
    // became active or its form is of another class, so callers assert the result. Server answers
    // must be set up before, because the screen asks for them while it opens.
    TKalmoraSecurityRoleDetailModuleForm *Open(int ARoleID)
    {
        Manager->ShowModule(QStringLiteral("M_0_V"), {QStringLiteral("RoleID")}, {ARoleID});
        Module = Manager->ActiveModule();
        if (!Module)
            return nullptr;
        auto *form = qobject_cast<TKalmoraSecurityRoleDetailModuleForm *>(Module->Form());
        // Pages report a change only on a shown, active form, as the user sees it.
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            // Delivers the show and activation events now, so the form is active before the test
            // changes pages.
            QCoreApplication::processEvents();
        }
        return form;
    }

    TRoleResources Resources;
    std::unique_ptr<TKModuleManager> Manager;
    // Set by the latest Open, also when it returns null. It is a plain pointer to the manager's
    // active module and is not deleted here.
    TKCustomModule *Module = nullptr;
};

// The mask the tests use for a user who may do everything. With 0x8000 alone the role can be seen
// but not edited, added or deleted.
constexpr int FullMask = 1 | 2 | 4 | 0x8000;

// One role record with the same flag in its five VIEW_SELF fields. With an AID of 0 or less the
// table has its fields but no row, which is what the screen gets for a new role.
TMemTable *RoleRow(int AID, const QString &AName, const QString &AViewType, const QString &AFlags)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("DESCRIPTION", ftString, 128);
    t->FieldDefs().Add("VIEW_TYPE", ftString, 1);
    for (const char *f : {"VIEW_SELF_REPORTS", "VIEW_SELF_SCHEDULES", "VIEW_SELF_CLIENTS", "VIEW_SELF_PROGRESSNOTES",
                          "VIEW_SELF_CONTACTLOGS"})
        t->FieldDefs().Add(f, ftString, 1);
    t->CreateDataSet();
    if (AID > 0) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(AID);
        t->FieldByName("DESCRIPTION")->SetAsString(AName);
        t->FieldByName("VIEW_TYPE")->SetAsString(AViewType);
        for (const char *f : {"VIEW_SELF_REPORTS", "VIEW_SELF_SCHEDULES", "VIEW_SELF_CLIENTS",
                              "VIEW_SELF_PROGRESSNOTES", "VIEW_SELF_CONTACTLOGS"})
            t->FieldByName(f)->SetAsString(AFlags);
        t->Post();
    }
    t->First();
    return t;
}

// Privilege rows (action ID, VISIBILITY), all "N".
TMemTable *PrivilegeRows(int AOwner, int ALocation, const QList<QPair<int, int>> &ARows)
{
    // Each privilege field starts as "N", so a "Y" found later was set by the screen. AOwner and
    // ALocation only fill columns; they do not choose what the screen asks for.
    auto *t = new TMemTable;
    t->FieldDefs().Add("USER_ID", ftInteger);
    t->FieldDefs().Add("LOCATION_ID", ftInteger);
    t->FieldDefs().Add("ACTION_ID", ftInteger);
    for (const char *f : {"ACCESS_PRIVILEGE", "ADD_PRIVILEGE", "EDIT_PRIVILEGE", "DELETE_PRIVILEGE", "PRIVILEGE_TYPE"})
        t->FieldDefs().Add(f, ftString, 1);
    t->FieldDefs().Add("DESCRIPTION", ftString, 128);
    t->FieldDefs().Add("GROUP_INDEX", ftInteger);
    t->FieldDefs().Add("VISIBILITY", ftInteger);
    t->CreateDataSet();
    for (const auto &r : ARows) {
        t->Append();
        t->FieldByName("USER_ID")->SetAsInteger(AOwner);
        t->FieldByName("LOCATION_ID")->SetAsInteger(ALocation);
        t->FieldByName("ACTION_ID")->SetAsInteger(r.first);
        for (const char *f : {"ACCESS_PRIVILEGE", "ADD_PRIVILEGE", "EDIT_PRIVILEGE", "DELETE_PRIVILEGE"})
            t->FieldByName(f)->SetAsString("N");
        t->FieldByName("PRIVILEGE_TYPE")->SetAsString("R");
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Action %1").arg(r.first));
        t->FieldByName("VISIBILITY")->SetAsInteger(r.second);
        t->Post();
    }
    t->First();
    return t;
}

// Opens role 5 with its answers in place. The default of two locations leaves the copy buttons
// something to copy to; tests that need a single location pass "Main=1".
TKalmoraSecurityRoleDetailModuleForm *OpenSavedRole(TRoleHost &AHost, const QList<TRight> &ARights,
                                                    const QString &ALocations = "Main=1\nNorth=2",
                                                    const QString &AViewType = "S", const QString &AFlags = "N")
{
    AHost.Resources.SignInWithRights(ARights);
    AHost.Resources.Answer("Locations", ALocations);
    AHost.Resources.Answer("ROLE_DETAIL", QVariant(), RoleRow(5, "Front desk", AViewType, AFlags));
    return AHost.Open(5);
}

// Shows the data tab with the rows the server answers for it.
TKalmoraPrivilegeTab *ShowDataTab(TRoleHost &AHost, TKalmoraSecurityRoleDetailModuleForm *AForm, int AOwner,
                                  int ALocation, const QList<QPair<int, int>> &ARows = {{10011, 15}})
{
    // The answer is set before the page changes, because switching to the tab is what sends the
    // query. AOwner and ALocation must match the role and location on screen for the rows to be
    // plausible.
    AHost.Resources.Answer("DATA_PERMISSIONS", QVariant(), PrivilegeRows(AOwner, ALocation, ARows));
    AForm->pgcDetails->SetActivePageIndex(1);
    return AForm->tabData;
}

} // namespace

TEST(RoleDetailTest, NewRoleIsReadOnlyUntilItsFirstSaveTakesAnIDFromTheUserSequence)
{
    TRoleHost host;
    // Full rights at both locations, so what is read-only below comes from the role being unsaved
    // and not from a missing right.
    host.Resources.SignInWithRights({{1, 11201, FullMask}, {2, 11201, FullMask}});
    host.Resources.Answer("Locations", "Main=1\nNorth=2");
    host.Resources.Answer("ROLE_DETAIL", QVariant(), RoleRow(0, "", "", ""));
    auto *form = host.Open(-1);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->RoleCaption(-1), "New Role");
    EXPECT_EQ(form->cbxViewTypes->AsValue(), "A") << "default view type";

    // The privilege query names the role, the location, "R" and the country.
    TKalmoraPrivilegeTab *tab = ShowDataTab(host, form, -1, 1);
    const TScreenCall *query = host.Resources.LastCall("DATA_PERMISSIONS");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Params, (QStringList{"UserID", "LocationID", "PrivilegeType", "CountryID"}));
    EXPECT_EQ(query->Args, (QVariantList{-1, 1, "R", 2}));
    // The role still has the ID -1, so the grid and the buttons that would write privileges stay
    // locked.
    EXPECT_TRUE(tab->GridReadOnly());
    EXPECT_FALSE(tab->btnSelectAll->isEnabled());
    EXPECT_FALSE(tab->btnCopyPrivileges->isEnabled());

    // Nothing typed: copying saves nothing and asks nothing.
    form->actCopyRolesExecute();
    EXPECT_EQ(host.Resources.CallCount("GetValue"), 0);
    EXPECT_EQ(host.Resources.CallCount("Roles"), 0);

    // Typing a name and changing tab saves the role under a new ID.
    form->pgcDetails->SetActivePageIndex(0);
    form->edtRoleName->ChangeValue("Therapists");
    EXPECT_TRUE(form->IsModified("Role.Detail"));
    EXPECT_EQ(form->RoleCaption(-1), "Therapists");
    // The sequence answer has to be ready before the tab changes, because leaving the first page
    // is what saves the role.
    host.Resources.Answer("GetValue", 1234);
    // The switch first saves: GetValue is asked for the next SEQ_USER value, 1234 becomes the
    // role's ID, and only then are the privileges queried. That query therefore carries 1234 and
    // not -1.
    tab = ShowDataTab(host, form, 1234, 1);
    ASSERT_TRUE(host.Resources.LastCall("GetValue"));
    EXPECT_EQ(host.Resources.LastCall("GetValue")->Args, (QVariantList{"SEQ_USER", 1}));
    EXPECT_EQ(form->RoleID(), 1234);
    TDataSet *role = form->DataSetByName("Role.Detail");
    ASSERT_TRUE(role);
    EXPECT_EQ(role->FieldByName("ID")->AsInteger(), 1234);
    EXPECT_EQ(role->FieldByName("DESCRIPTION")->AsString(), "Therapists");
    // Nobody touched this box; the new record got "N" as its starting value.
    EXPECT_EQ(role->FieldByName("VIEW_SELF_CLIENTS")->AsString(), "N");
    EXPECT_EQ(host.Resources.LastCall("DATA_PERMISSIONS")->Args.first(), 1234);
    // The same tab that was locked for -1 opens for editing once the role has a real ID.
    EXPECT_FALSE(tab->GridReadOnly());
    EXPECT_TRUE(tab->btnSelectAll->isEnabled());
    EXPECT_TRUE(tab->btnCopyPrivilegesByZone->isEnabled());

    // With no other role there is nothing to copy from.
    host.Resources.Answer("Roles", "");
    form->actCopyRolesExecute();
    // The role's own ID goes along with the query for roles to copy from.
    EXPECT_EQ(host.Resources.LastCall("Roles")->Args, QVariantList{1234});
    ASSERT_EQ(host.Resources.Messages.size(), 1u);
    EXPECT_EQ(host.Resources.Messages[0].Title, "Copy Role");
    EXPECT_EQ(host.Resources.Messages[0].Instruction, "There are no other roles to copy from.");
    EXPECT_EQ(host.Resources.CallCount("CopyRole"), 0);
}

TEST(RoleDetailTest, LocationsAndRightsDecideWhatTheGridsAllow)
{
    // One location: no choice of location and nothing to copy to.
    {
        // Each block has its own host, so rights, answers and call counts do not carry over from
        // one case to the next.
        TRoleHost host;
        auto *form = OpenSavedRole(host, {{1, 11201, FullMask}}, "Main=1");
        ASSERT_TRUE(form);
        TKalmoraPrivilegeTab *tab = ShowDataTab(host, form, 5, 1);
        EXPECT_EQ(tab->LocationID(), 1);
        EXPECT_FALSE(tab->cbxLocations->isEnabled());
        EXPECT_FALSE(tab->btnCopyPrivileges->isEnabled());
        EXPECT_FALSE(tab->btnCopyPrivilegesByZone->isEnabled());
        EXPECT_TRUE(tab->btnSelectAll->isEnabled());
    }
    // The edit right at the sign-in location but not at the other one.
    {
        TRoleHost host;
        // Location 2 has only 0x8000. The grid can be edited at location 1 and must lock once
        // location 2 is shown, although the role itself stays editable.
        auto *form = OpenSavedRole(host, {{1, 11201, FullMask}, {2, 11201, 0x8000}});
        ASSERT_TRUE(form);
        TKalmoraPrivilegeTab *tab = ShowDataTab(host, form, 5, 1);
        EXPECT_TRUE(tab->cbxLocations->isEnabled());
        EXPECT_FALSE(tab->GridReadOnly());
        // Set before LocationChange, which sends the query for the newly selected location.
        host.Resources.Answer("DATA_PERMISSIONS", QVariant(), PrivilegeRows(5, 2, {{10011, 15}}));
        tab->cbxLocations->SetAsValue("2");
        // The handler is called directly after the value is set, as a choice in the box would do.
        tab->LocationChange();
        EXPECT_EQ(host.Resources.LastCall("DATA_PERMISSIONS")->Args, (QVariantList{5, 2, "R", 2}));
        EXPECT_TRUE(tab->GridReadOnly());
        for (QPushButton *b : {tab->btnSelectAll, tab->btnClearAll, tab->btnCopyPrivileges, tab->btnCopyPrivilegesByZone})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // No dataset from the server: the tab keeps what it showed.
        tab->cbxLocations->SetAsValue("1");
        // The rows set up above went to the previous query and none were added, so this one gets
        // no dataset. Location 1 would allow editing, but the tab stays read-only because it still
        // shows the rows of location 2.
        tab->LocationChange();
        EXPECT_TRUE(tab->GridReadOnly());
        EXPECT_EQ(form->DataSetByName("Role.Data")->FieldByName("LOCATION_ID")->AsInteger(), 2);
    }
    // No edit right at the sign-in location: the saved role is read-only, selectors included.
    {
        TRoleHost host;
        auto *form = OpenSavedRole(host, {{1, 11201, 0x8000}});
        ASSERT_TRUE(form);
        // Has the form work out its state again from the rights before the editors are checked.
        form->Change(host.Module);
        EXPECT_TRUE(form->edtRoleName->ReadOnly());
        EXPECT_TRUE(form->tabData->cbxLocations->ReadOnly());
        TKalmoraPrivilegeTab *tab = ShowDataTab(host, form, 5, 1);
        EXPECT_TRUE(tab->GridReadOnly());
    }
}

TEST(RoleDetailTest, VisibilityHidesBoxesButSelectAllSetsEveryField)
{
    TRoleHost host;
    auto *form = OpenSavedRole(host, {{1, 11201, FullMask}});
    ASSERT_TRUE(form);
    // Row 0 has visibility 9, with two of four bits set, and shows two of its four boxes. Row 1
    // has 15, with the four bits set, and shows its Edit box as well.
    TKalmoraPrivilegeTab *tab = ShowDataTab(host, form, 5, 1, {{10011, 9}, {10021, 15}});
    ASSERT_EQ(tab->CheckColumns.size(), 4);
    const bool expected[] = {true, false, false, true}; // Add, Edit, Delete, View/Allow
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tab->CheckBoxVisible(tab->CheckColumns[i], 0), expected[i]) << i;
    EXPECT_TRUE(tab->CheckBoxVisible(tab->CheckColumns[1], 1));

    // SelectAll goes by field and not by visible box, so Edit and Delete of row 0 become "Y"
    // although their boxes are hidden.
    tab->SelectAll(true);
    EXPECT_TRUE(form->IsModified("Role.Data"));
    TDataSet *ds = form->DataSetByName("Role.Data");
    // Back to the first row, the one with hidden boxes, since the check is about those.
    ds->First();
    for (const char *f : {"ADD_PRIVILEGE", "EDIT_PRIVILEGE", "DELETE_PRIVILEGE", "ACCESS_PRIVILEGE"})
        EXPECT_EQ(ds->FieldByName(f)->AsString(), "Y") << f;

    // The functions tab sets only its one field.
    host.Resources.Answer("FUNC_PERMISSIONS", QVariant(), PrivilegeRows(5, 1, {{23000, 8}}));
    // The rows are set up before the page is shown. Here SelectAll writes ACCESS_PRIVILEGE and
    // leaves EDIT_PRIVILEGE at "N".
    form->pgcDetails->SetActivePageIndex(2);
    form->tabFunctions->SelectAll(true);
    TDataSet *func = form->DataSetByName("Role.Functions");
    EXPECT_EQ(func->FieldByName("ACCESS_PRIVILEGE")->AsString(), "Y");
    EXPECT_EQ(func->FieldByName("EDIT_PRIVILEGE")->AsString(), "N");
}

TEST(RoleDetailTest, CopyButtonsSendTheRoleAndTheShownLocation)
{
    TRoleHost host;
    auto *form = OpenSavedRole(host, {{1, 11201, FullMask}});
    ASSERT_TRUE(form);
    // Pages 1 to 4 each have their own query and copy function. The cases alternate between the
    // plain copy and the copy by zone, so each tab is tried with one of its two buttons.
    struct
    {
        int Page;
        bool ByZone;
        const char *Func;
        const char *Query;
    } cases[] = {{1, false, "CopyDataPermissions", "DATA_PERMISSIONS"},
                 {2, true, "CopyFuncPermissionsByZone", "FUNC_PERMISSIONS"},
                 {3, false, "CopyReportPermissions", "REPORT_PERMISSIONS"},
                 {4, true, "CopySettingPermissionsByZone", "SETTING_PERMISSIONS"}};
    for (const auto &c : cases) {
        host.Resources.Answer(c.Query, QVariant(), PrivilegeRows(5, 1, {{1, 15}}));
        form->pgcDetails->SetActivePageIndex(c.Page);
        // Fetched after the switch, so the button clicked belongs to the page being shown.
        TKalmoraPrivilegeTab *tab = form->PrivilegeTab(c.Page);
        (c.ByZone ? tab->btnCopyPrivilegesByZone : tab->btnCopyPrivileges)->click();
        const TScreenCall *call = host.Resources.LastCall(c.Func);
        ASSERT_TRUE(call) << c.Func;
        // Both kinds of copy send the same arguments, role 5 and location 1; the function name
        // alone tells them apart.
        EXPECT_EQ(call->Args, (QVariantList{5, 1})) << c.Func;
    }
}

TEST(RoleDetailTest, ViewTypeAllDisablesTheViewSelfBoxes)
{
    TRoleHost host;
    // The combination is deliberate in the data: type "A" with the flags stored as "Y", so the
    // test can see whether opening changes them.
    auto *form = OpenSavedRole(host, {{1, 11201, FullMask}}, "Main=1", "A", "Y");
    ASSERT_TRUE(form);
    // Opened with "A": disabled, stored values kept.
    for (TKCheckBox *box : form->ViewSelfBoxes()) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(box->Checked());
    }
    // Disabling the boxes on opening must not count as an edit, or a role merely looked at would
    // ask to be saved.
    EXPECT_FALSE(form->IsModified());

    form->cbxViewTypes->ChangeValue("S");
    // The change handler is called directly after the value changes. It enables the boxes for "S",
    // and for "A" disables them and also unchecks them.
    form->cbxViewTypesListItemChange();
    for (TKCheckBox *box : form->ViewSelfBoxes())
        EXPECT_TRUE(box->isEnabled());

    form->cbxViewTypes->ChangeValue("A");
    form->cbxViewTypesListItemChange();
    for (TKCheckBox *box : form->ViewSelfBoxes()) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->Checked());
    }
    EXPECT_TRUE(form->IsModified("Role.Detail"));
    // Read from the data source, not the box: the cleared value has reached the record that will
    // be saved.
    EXPECT_EQ(form->dsRole->ValueByName("VIEW_SELF_SCHEDULES").toString(), "N");
}

TEST(RoleDetailTest, DeleteArchivesOnlyASavedRoleAndCloses)
{
    // -1 is a draft and gets an empty role table; 5 is a saved role and gets its row.
    for (int id : {-1, 5}) {
        TRoleHost host;
        host.Resources.SignInWithRights({{1, 11201, FullMask}});
        host.Resources.Answer("Locations", "Main=1");
        host.Resources.Answer("ROLE_DETAIL", QVariant(), RoleRow(id, "Front desk", "A", "N"));
        auto *form = host.Open(id);
        ASSERT_TRUE(form);
        // Typing a name leaves the draft modified, so deleting it could trigger a save. The
        // GetValue count of 0 below proves that no ID was fetched for it.
        if (id < 0)
            form->edtRoleName->ChangeValue("Draft");
        form->actDeleteRole->Update();
        EXPECT_TRUE(form->actDeleteRole->Enabled()) << id;
        form->actDeleteRoleExecute();
        EXPECT_EQ(host.Resources.Confirmations, 1);
        EXPECT_EQ(host.Resources.CallCount("GetValue"), 0) << "a draft is not saved to be deleted";
        const TScreenCall *archive = host.Resources.LastCall("ArchiveRecord");
        if (id < 0) {
            // A draft has no record on the server, so there is nothing to archive and the screen
            // simply closes.
            EXPECT_FALSE(archive);
        } else {
            ASSERT_TRUE(archive);
            EXPECT_EQ(archive->Args, (QVariantList{"TBL_ROLES", 5}));
        }
        // The close is posted to the event queue, so it is delivered here before the test checks
        // that no module is active.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(host.Manager->ActiveModule(), nullptr) << id;
    }
}

TEST(RoleDetailTest, ActionsFollowTheRoleRights)
{
    TRoleHost host;
    // Both modules get 0x8000 alone. That is enough to open the role list, but not to create or
    // delete a role.
    auto *form = OpenSavedRole(host, {{1, 11201, 0x8000}, {1, 11200, 0x8000}});
    ASSERT_TRUE(form);
    form->actNewRole->Update();
    form->actDeleteRole->Update();
    form->actShowRoleList->Update();
    EXPECT_FALSE(form->actNewRole->Enabled());
    EXPECT_FALSE(form->actDeleteRole->Enabled());
    EXPECT_TRUE(form->actShowRoleList->Enabled());
}

TEST(RoleDetailTest, CaptionBarReloadsOnlyForAnotherRole)
{
    TRoleHost host;
    auto *form = OpenSavedRole(host, {{1, 11201, FullMask}});
    ASSERT_TRUE(form);
    QString option;
    int image = 0;
    // With 0 the form fills in the current role as "name=ID"; with 3 it takes such a text as the
    // user's choice.
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, "Front desk=5");

    option = "Front desk=5";
    form->ModuleOptions(3, option, image);
    // The chosen ID 5 is already open, so the count stays at the one query made on opening.
    EXPECT_EQ(host.Resources.CallCount("ROLE_DETAIL"), 1);

    // Both answers are set again before the switch, because choosing another role loads the screen
    // anew: 8 is read from "Billing=8" and sent with the query.
    host.Resources.Answer("Locations", "Main=1");
    host.Resources.Answer("ROLE_DETAIL", QVariant(), RoleRow(8, "Billing", "A", "N"));
    option = "Billing=8";
    form->ModuleOptions(3, option, image);
    EXPECT_EQ(form->RoleID(), 8);
    EXPECT_EQ(host.Resources.LastCall("ROLE_DETAIL")->Args, QVariantList{8});
    EXPECT_EQ(form->edtRoleName->AsValue(), "Billing");
}

TEST(RoleDetailTest, CopyRoleDialogPicksTheSourceRole)
{
    TRoleHost host;
    auto *form = OpenSavedRole(host, {{1, 11201, FullMask}});
    ASSERT_TRUE(form);
    // A single role on offer, so the dialog can select it by itself and enable OK.
    host.Resources.Answer("Roles", "Admin=3");
    bool okEnabled = false;
    // Scheduled before the copy starts, because the modal dialog blocks this function. The timer
    // fires inside the dialog's own event loop, finds it among the top-level windows and presses
    // OK. Capturing by reference works because okEnabled outlives that loop.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<TKalmoraCopyRoleDialogForm *>(w)) {
                // Read before the click, since the click closes the dialog.
                okEnabled = dlg->btnOK->isEnabled();
                dlg->btnOK->click();
            }
    });
    // Safety net: no test may hang on a modal dialog.
    QTimer::singleShot(5000, [] {
        // This timer may fire after the test has ended, so it captures nothing and looks the
        // dialog up again; when none is open it does nothing.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<TKalmoraCopyRoleDialogForm *>(w))
                dlg->SetModalResult(mrCancel);
    });
    form->actCopyRolesExecute();
    EXPECT_TRUE(okEnabled) << "one role is picked at once";
    const TScreenCall *copy = host.Resources.LastCall("CopyRole");
    ASSERT_TRUE(copy);
    // Source first, then target: role 3 (Admin) is copied into the open role 5.
    EXPECT_EQ(copy->Args, (QVariantList{3, 5}));
}
