// The user record screen against a fake server: the account is checked
// before anything is sent, the password is write-only, unlocking follows the
// lock count and the unlock right, and a chosen role fills the view rules.
#include "../ScreenBases/FakeScreenResources.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Shell/KalmoraSecurityLists.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "Shell/KalmoraSecurityUserCheck.h"
#include "Shell/KalmoraSecurityUserDetailModule.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps the three texts of a message so that a test can compare them after the call that raised
// it.
struct TShownMessage
{
    QString Title, Instruction, Content;
};

// Records messages instead of showing them, so a refused save returns to the test without waiting
// for a click. Messages grows through the whole test, which is why the tests compare running
// totals.
class TUserResources : public TFakeScreenResources
{
public:
    int ShowMessage(TMsgDlgType, const QString &Title, const QString &Instruction, const QString &Content) override
    {
        Messages.push_back({Title, Instruction, Content});
        return 1;
    }
    // Questions are answered with yes from the start, which lets the delete action go through to
    // the server call.
    TUserResources() { ConfirmAnswer = true; }
    std::vector<TShownMessage> Messages;
};

// Builds the account's data set. An AID of 0 or less gives the columns without a row, which is how
// a new account starts. The PW column exists only on request, and fields not set here, such as
// FULL_NAME and ROLE_ID, stay null.
TMemTable *UserRecord(int AID, const QString &AName, int ALocked = 0, bool AWithPassword = false)
{
    auto *t = new TMemTable;
    // Inside the lambda AName is the column's name and hides the outer AName, the account's name,
    // which is used again when the row is filled.
    const auto text = [t](const char *AName, int ASize) { t->FieldDefs().Add(QString::fromLatin1(AName), ftString, ASize); };
    t->FieldDefs().Add("ID", ftInteger);
    text("NAME", 32);
    if (AWithPassword)
        text("PW", 32);
    text("FULL_NAME", 64);
    t->FieldDefs().Add("ROLE_ID", ftInteger);
    t->FieldDefs().Add("PROVIDER_ID", ftInteger);
    t->FieldDefs().Add("DEFAULT_SERVICE_LOCATIONID", ftInteger);
    t->FieldDefs().Add("DEFAULT_BILLING_LOCATIONID", ftInteger);
    text("VIEW_TYPE", 1);
    for (const char *f : {"VIEW_SELF_REPORTS", "VIEW_SELF_SCHEDULES", "VIEW_SELF_CLIENTS", "VIEW_SELF_PROGRESSNOTES",
                          "VIEW_SELF_CONTACTLOGS", "DISALLOW_REMOTE_ACCESS", "FORCE_PASSWORD_CHANGE",
                          "PARAGRAPH_EDITING_OPTION"})
        text(f, 1);
    text("EMAIL_2FA", 64);
    text("DISPLAY_NAME", 128);
    t->FieldDefs().Add("LOCKED_COUNT", ftInteger);
    t->CreateDataSet();
    if (AID > 0) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(AID);
        t->FieldByName("NAME")->SetAsString(AName);
        if (AWithPassword)
            t->FieldByName("PW")->SetAsString("stored-secret");
        t->FieldByName("VIEW_TYPE")->SetAsString("A");
        t->FieldByName("DISPLAY_NAME")->SetAsString("Jo Smith");
        t->FieldByName("LOCKED_COUNT")->SetAsInteger(ALocked);
        t->Post();
        t->First();
    }
    return t;
}

// Only the minimum length gets a value; the three flag columns exist but stay null. The cases
// built on these rules therefore turn on length alone.
TMemTable *Rules(int AMinLength)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("PW_MIN_LENGTH", ftInteger);
    for (const char *f : {"PW_NUM_REQUIRED", "PW_SPECIAL_CHAR_REQUIRED", "PW_UPPER_CHAR_REQUIRED"})
        t->FieldDefs().Add(QString::fromLatin1(f), ftString, 1);
    t->CreateDataSet();
    t->Append();
    t->FieldByName("PW_MIN_LENGTH")->SetAsInteger(AMinLength);
    t->Post();
    return t;
}

// The ID 5 matches the "Front desk=5" entry that Open puts in the role list. All five view flags
// are "Y", so a box left unchecked after choosing this role means that the role's value was not
// applied.
TMemTable *Role(const QString &AViewType)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("VIEW_TYPE", ftString, 1);
    // One list serves both the column definitions and the values, so a flag can't be defined and
    // then left unfilled.
    const char *const flags[] = {"VIEW_SELF_REPORTS", "VIEW_SELF_SCHEDULES", "VIEW_SELF_CLIENTS",
                                 "VIEW_SELF_PROGRESSNOTES", "VIEW_SELF_CONTACTLOGS"};
    for (const char *f : flags)
        t->FieldDefs().Add(QString::fromLatin1(f), ftString, 1);
    t->CreateDataSet();
    t->Append();
    t->FieldByName("ID")->SetAsInteger(5);
    t->FieldByName("VIEW_TYPE")->SetAsString(AViewType);
    for (const char *f : flags)
        t->FieldByName(QString::fromLatin1(f))->SetAsString("Y");
    t->Post();
    return t;
}

// A module manager whose server calls go to the fake resources.
class UserDetailTest : public ::testing::Test
{
protected:
    // Declared before Manager, and so destroyed after it: the manager's callback reaches into this
    // object for as long as the manager lives.
    TUserResources Res;
    std::unique_ptr<TKModuleManager> Manager;
    QStringList Captions;

    void SetUp() override
    {
        Manager = std::make_unique<TKModuleManager>();
        // Calls that name a service go to the fake resources. Those with an empty service name are
        // functions of the host window; of these only ShowCaption is noted, by its second
        // argument, and the rest leave Result untouched.
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Res.CallFunc(AService, AFunc, Args);
            else if (AFunc == QLatin1String("ShowCaption"))
                Captions << Args.value(1).toString();
        };
    }
    // Takes the manager down while Res and Captions still exist, since closing modules may call
    // back into them.
    void TearDown() override { Manager.reset(); }

    // Signs in and queues the lists and the record before showing the module, because the screen
    // reads them while it opens. The lists are lines of caption=value, so "Pat Provider=9" is
    // picked by the value 9. Returns null if no module became active or its form is of another
    // class.
    TKalmoraSecurityUserDetailModuleForm *Open(TMemTable *ARecord, int AUserID,
                                               const QList<QPair<int, int>> &ARights = {{11191, 0x8000 | 1 | 2 | 4}})
    {
        Res.SignInWith(ARights);
        Res.Answer("Locations", "Clinic A=1\nClinic B=2");
        Res.Answer("Roles", "Front desk=5");
        Res.Answer("Providers", "Pat Provider=9");
        Res.Answer("USER_DETAIL", QVariant(), ARecord);
        Manager->ShowModule(QStringLiteral("M_0_U"), {QStringLiteral("UserID")}, {AUserID});
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        // Opening must load the record exactly once. The call log is then emptied, so the counts
        // in the tests cover only what happens after opening.
        EXPECT_EQ(Res.CallCount("USER_DETAIL"), 1);
        Res.Calls.clear();
        return qobject_cast<TKalmoraSecurityUserDetailModuleForm *>(module->Form());
    }
};

} // namespace

TEST_F(UserDetailTest, UnlockFollowsTheLockCountAndTheRight)
{
    // Both conditions are needed: a lock count of 0 keeps the button off despite the right, and a
    // count of 1 keeps it off without the right 23000.
    struct
    {
        int Locked;
        bool Right;
        bool Enabled;
    } cases[] = {{1, true, true}, {3, true, true}, {0, true, false}, {1, false, false}};
    for (const auto &c : cases) {
        QList<QPair<int, int>> rights{{11191, 0x8000 | 2}};
        if (c.Right)
            rights << qMakePair(23000, 0x8000);
        auto *form = Open(UserRecord(12, "jsmith", c.Locked), 12, rights);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->btnUnlock->isEnabled(), c.Enabled) << c.Locked << c.Right;
        if (c.Enabled) {
            // One click sends the account's ID and turns the button off at once, without the
            // record being loaded again.
            form->btnUnlock->click();
            ASSERT_TRUE(Res.LastCall("UnlockUser"));
            EXPECT_EQ(Res.LastCall("UnlockUser")->Args, QVariantList{12});
            EXPECT_FALSE(form->btnUnlock->isEnabled());
        }
        // Closes the screen so that the next case opens a new one under its own rights.
        Manager->CloseModule(QStringLiteral("M_0_U"));
    }
}

TEST_F(UserDetailTest, DuplicateNameIsRefusedBeforeAnythingIsSent)
{
    auto *form = Open(UserRecord(12, "jsmith"), 12);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtUserName->AsValue(), "jsmith");
    // The new name stays in the edit and marks "User.Detail" as modified. The data set keeps the
    // stored name until a save passes its checks, which is what the test looks at after the
    // refusal.
    form->edtUserName->ChangeValue("ann");
    EXPECT_TRUE(form->IsModified("User.Detail"));

    Res.Answer("CheckDuplicatedUsers", 1);
    EXPECT_FALSE(form->ApplyChanges());
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Title, "Security User");
    EXPECT_EQ(Res.Messages[0].Instruction, "Invalid user name.");
    EXPECT_EQ(Res.Messages[0].Content, "The user name is already used by others.");
    // The check is sent the name as edited, "ann", together with the account's own ID.
    EXPECT_EQ(Res.LastCall("CheckDuplicatedUsers")->Args, (QVariantList{"ann", 12}));
    // The record still holds the stored name and the change waits.
    EXPECT_EQ(form->dsUser->DataSet()->FieldByName("NAME")->AsString(), "jsmith");
    EXPECT_TRUE(form->IsModified("User.Detail"));

    // Leaving the General tab runs the save and its checks first, and stays.
    Res.Answer("CheckDuplicatedUsers", 1);
    form->pgcDetails->SetActivePageIndex(1);
    EXPECT_EQ(form->pgcDetails->ActivePage(), form->tshGeneral);
    // The total goes from 1 to 2: the refused tab change raised one message and not a second one
    // for the page staying put.
    EXPECT_EQ(Res.Messages.size(), 2u);

    // Nor may the screen be left: one message, the change kept.
    Res.Answer("CheckDuplicatedUsers", 1);
    EXPECT_FALSE(form->Changing(form->Module(), nullptr));
    EXPECT_EQ(Res.Messages.size(), 3u);
    EXPECT_TRUE(form->IsModified("User.Detail"));
}

TEST_F(UserDetailTest, PasswordRulesAreCheckedBeforeTheSave)
{
    // An empty Hint stands for a save that must succeed. The second case has a password that would
    // pass the length rule, but the rules can't be read, so it is refused all the same.
    struct
    {
        TMemTable *Settings;
        QString Password;
        QString Hint;
    } cases[] = {
        {Rules(8), "abcd", "The password must be at least 8 characters long."},
        {nullptr, "Secret#99", KalmoraPasswordRulesUnreadable},
        {Rules(8), "Secret#99", ""},
    };
    for (const auto &c : cases) {
        Res.Calls.clear();
        auto *form = Open(UserRecord(12, "jsmith"), 12);
        ASSERT_TRUE(form);
        form->edtPassword->ChangeValue(c.Password);
        EXPECT_TRUE(form->IsModified("User.Detail"));
        Res.Answer("CheckDuplicatedUsers", 0);
        Res.Answer("GLOBAL_SETTING", QVariant(), c.Settings);
        // The outcome and the hint go together: ApplyChanges returns true exactly in the case
        // without a hint.
        EXPECT_EQ(form->ApplyChanges(), c.Hint.isEmpty()) << c.Password.toStdString();
        EXPECT_EQ(form->FieldHint(), c.Hint);
        const TScreenCall *sent = Res.LastCall("SetUserPassword");
        if (c.Hint.isEmpty()) {
            // After a successful save the password has gone out under the account's ID and the
            // edit is empty again, so the next save doesn't take it for newly typed text. Nothing
            // is left marked as modified.
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->Args, (QVariantList{12, c.Password}));
            EXPECT_TRUE(form->edtPassword->AsValue().isEmpty()) << "a sent password is not kept on the screen";
            EXPECT_FALSE(form->IsModified());
        } else {
            // A refused password is not sent. The hint is tied to the password edit, and the typed
            // text stays there for the user to correct.
            EXPECT_FALSE(sent);
            EXPECT_EQ(form->FieldHintControl(), form->edtPassword);
            EXPECT_EQ(form->edtPassword->AsValue(), c.Password);
        }
        Manager->CloseModule(QStringLiteral("M_0_U"));
    }
}

TEST_F(UserDetailTest, StoredPasswordIsNeverShownNorSentAgain)
{
    // This record carries a PW column with a value, unlike those of the other tests, so there is
    // something that could leak into the edit.
    auto *form = Open(UserRecord(12, "jsmith", 0, true), 12);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->edtPassword->AsValue().isEmpty());
    // FULL_NAME was null, so this is a real change and the save has work to do. It still runs the
    // name check, but an untouched password edit brings neither a password call nor a change to
    // the PW field.
    form->edtFullName->ChangeValue("Jo Smith");
    Res.Answer("CheckDuplicatedUsers", 0);
    EXPECT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Res.CallCount("SetUserPassword"), 0);
    EXPECT_EQ(Res.CallCount("GLOBAL_SETTING"), 0) << "no password typed, no rules to read";
    EXPECT_EQ(form->dsUser->DataSet()->FieldByName("FULL_NAME")->AsString(), "Jo Smith");
    EXPECT_EQ(form->dsUser->DataSet()->FieldByName("PW")->AsString(), "stored-secret");
}

TEST_F(UserDetailTest, NewUserTakesItsIDAtTheFirstSave)
{
    // A new account is opened with the ID -1 and a data set without rows; the row and its ID come
    // into being with the first save.
    auto *form = Open(UserRecord(0, QString()), -1);
    ASSERT_TRUE(form);
    // Nothing saved yet: nothing to check when leaving.
    EXPECT_TRUE(form->CheckDataIntegrity());
    EXPECT_EQ(Res.CallCount("CheckDuplicatedUsers"), 0);
    // The defaults are already in the controls before anything is typed. AsValue gives the stored
    // code and Text the caption shown for it.
    EXPECT_EQ(form->cbxViewTypes->AsValue(), "A");
    EXPECT_EQ(form->cbxViewTypes->Text(), "All") << "the caption is shown whole";
    EXPECT_EQ(form->cbxServiceLocations->AsValue(), "1") << "the sign-in location";

    form->edtUserName->ChangeValue("fran");
    // ShowCaption is called by hand to build the caption again from the controls. With only a user
    // name it is that name; once a provider is chosen it becomes the provider's name with the user
    // name in brackets.
    form->ShowCaption(0, QString(), -1);
    EXPECT_EQ(Captions.last(), "fran");
    form->cbxProviders->ChangeValue("9");
    form->ShowCaption(0, QString(), -1);
    EXPECT_EQ(Captions.last(), "Pat Provider (fran)");
    // Eight characters, exactly the minimum set by Rules(8) below, so the length limit is
    // inclusive.
    form->edtPassword->ChangeValue("Fr4n-pw!");
    Res.Answer("CheckDuplicatedUsers", 0);
    Res.Answer("GLOBAL_SETTING", QVariant(), Rules(8));
    // GetValue supplies the new ID. The order matters: the name is checked while the ID is still
    // -1, then the record takes 1234, and the password is sent under 1234. Sent any earlier, it
    // would go to an account ID that doesn't exist.
    Res.Answer("GetValue", 1234);
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(form->UserID(), 1234);
    EXPECT_EQ(Res.LastCall("CheckDuplicatedUsers")->Args, (QVariantList{"fran", -1}));
    TDataSet *ds = form->dsUser->DataSet();
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1234);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "fran");
    // The user touched neither of these fields; the save writes the defaults shown on the screen,
    // so the new row doesn't hold nulls there.
    EXPECT_EQ(ds->FieldByName("VIEW_TYPE")->AsString(), "A");
    EXPECT_EQ(ds->FieldByName("FORCE_PASSWORD_CHANGE")->AsString(), "N");
    EXPECT_EQ(Res.LastCall("SetUserPassword")->Args, (QVariantList{1234, "Fr4n-pw!"}));
}

TEST_F(UserDetailTest, ChosenRoleFillsTheViewRules)
{
    // The same role, with view type "S" and all flags "Y", is chosen in both cases. Without a
    // provider the account stays on "A" with its boxes cleared and disabled; with provider 9 it
    // takes the role's values.
    struct
    {
        bool Provider;
        QString ViewType;
        bool Checked;
    } cases[] = {{false, "A", false}, {true, "S", true}};
    for (const auto &c : cases) {
        auto *form = Open(UserRecord(12, "jsmith"), 12);
        ASSERT_TRUE(form);
        // The provider has to be set before the role, since the role's values are applied
        // according to whether there is one.
        if (c.Provider)
            form->cbxProviders->ChangeValue("9");
        Res.Answer("ROLE_DETAIL", QVariant(), Role("S"));
        // ChangeValue puts the value in the combo box, then the handler for a pick from the list
        // is called directly. It loads the role by its ID, so the "5" held as text arrives at the
        // server as the number 5.
        form->cbxRoles->ChangeValue("5");
        form->cbxRolesListItemChange(form->cbxRoles, "Front desk");
        EXPECT_EQ(Res.LastCall("ROLE_DETAIL")->Args, QVariantList{5});
        EXPECT_EQ(form->cbxViewTypes->AsValue(), c.ViewType);
        for (TKCheckBox *box : form->ViewSelfBoxes()) {
            EXPECT_EQ(box->Checked(), c.Checked) << box->objectName().toStdString();
            EXPECT_EQ(box->isEnabled(), c.Checked) << box->objectName().toStdString();
        }
        // The role's values wait to be saved with the account.
        EXPECT_TRUE(form->IsModified("User.Detail"));
        // VIEW_TYPE counts as modified only where the result differs from the stored "A", so the
        // first case leaves this field alone although the account as a whole is marked as changed.
        EXPECT_EQ(form->dsUser->Modified("VIEW_TYPE"), c.ViewType != "A");
        Manager->CloseModule(QStringLiteral("M_0_U"));
    }
}

TEST_F(UserDetailTest, CaptionActionsAndCaptionBar)
{
    // The detail mask has bit 4 but not bit 1, so Delete is on and New is off. The second right,
    // 11190, is the one that allows the user list.
    auto *form = Open(UserRecord(12, "jsmith"), 12, {{11191, 0x8000 | 4}, {11190, 0x8000}});
    ASSERT_TRUE(form);
    EXPECT_EQ(Captions.value(Captions.size() - 1), "Jo Smith (jsmith)");
    form->actNewUser->Update();
    EXPECT_FALSE(form->actNewUser->Enabled()) << "no add right";
    form->actDeleteUser->Update();
    EXPECT_TRUE(form->actDeleteUser->Enabled());
    form->actShowUserList->Update();
    EXPECT_TRUE(form->actShowUserList->Enabled());

    QString option;
    int image = -1;
    // The first argument selects what is asked of the form: 0 fills in the entry for the account
    // shown, 1 the list to choose from, and 3 hands back the entry that was picked. Entries have
    // the form caption=ID.
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, "Jo Smith (jsmith)=12");
    Res.Answer("Users", "jsmith=12\nfran=30");
    option.clear();
    form->ModuleOptions(1, option, image);
    EXPECT_EQ(option, "jsmith=12\nfran=30");

    // Picking another account in the caption bar shows it on the same screen.
    Res.Answer("Locations", "Clinic A=1");
    Res.Answer("USER_DETAIL", QVariant(), UserRecord(30, "fran"));
    option = "fran=30";
    // The ID is taken from the part after the equals sign, so "fran=30" loads account 30 into the
    // form already open. That is why the locations and the record are queued again beforehand.
    form->ModuleOptions(3, option, image);
    EXPECT_EQ(form->UserID(), 30);
    EXPECT_EQ(form->edtUserName->AsValue(), "fran");
    EXPECT_EQ(Res.LastCall("USER_DETAIL")->Args, QVariantList{30});

    // Deleting archives the account and closes the screen.
    form->actDeleteUser->Execute();
    EXPECT_EQ(Res.Questions, QStringList{"Are you sure you want to delete this user?"});
    ASSERT_TRUE(Res.LastCall("ArchiveRecord"));
    // The ID is 30, the account now shown, and not 12, with which the screen was opened.
    EXPECT_EQ(Res.LastCall("ArchiveRecord")->Args, (QVariantList{"TBL_USERS", 30}));
    EXPECT_FALSE(Manager->ActiveModule());
}

TEST_F(UserDetailTest, PrivilegeTabsShowTheUsersOwnRows)
{
    auto *form = Open(UserRecord(12, "jsmith"), 12, {{11191, 0x8000 | 2}});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->pgcDetails->Pages(2)->Caption(), "Functions");
    EXPECT_EQ(form->pgcDetails->Pages(3)->Caption(), "Reports/Labels/Word Documents");
    // The page control reports a change only on a form that is shown.
    form->show();
    form->activateWindow();
    // Leaving the first tab runs the account checks even though nothing was edited, so the name
    // check needs an answer of 0 here or the page would not change.
    Res.Answer("CheckDuplicatedUsers", 0);
    form->pgcDetails->SetActivePageIndex(1);
    EXPECT_EQ(form->pgcDetails->ActivePage(), form->pgcDetails->Pages(1));
    const TScreenCall *call = Res.LastCall("DATA_PERMISSIONS");
    ASSERT_TRUE(call);
    // Only the first three arguments are compared; the user's ID leads them, so the rows asked for
    // belong to this account.
    EXPECT_EQ(call->Args.mid(0, 3), (QVariantList{12, 1, "U"}));
    EXPECT_EQ(form->tabData->DataSetName(), "User.Right.Data");
}

TEST_F(UserDetailTest, ShowUserListComesBackOnThisUser)
{
    auto *form = Open(UserRecord(12, "jsmith"), 12, {{11190, 0x8000}, {11191, 0x8000 | 2}});
    ASSERT_TRUE(form);
    // Opened from elsewhere: the list opens and finds the user.
    form->actShowUserList->Execute();
    TKCustomModule *list = Manager->ActiveModule();
    ASSERT_TRUE(list);
    EXPECT_TRUE(qobject_cast<TKalmoraSecurityUserListModuleForm *>(list->Form()));
    // The list learns which user to find through its ContextID context, here the account the
    // detail screen was showing.
    EXPECT_EQ(list->GetContexts("ContextID").toInt(), 12);

    // Opened from the list: the screen closes and the list finds the user shown.
    Res.Answer("Locations", "Clinic A=1");
    Res.Answer("USER_DETAIL", QVariant(), UserRecord(30, "fran"));
    Manager->ShowModule(QStringLiteral("M_0_U"), {QStringLiteral("UserID")}, {30});
    // The form is taken again from the active module instead of relying on the earlier pointer.
    auto *detail = qobject_cast<TKalmoraSecurityUserDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->UserID(), 30);
    // Going back to the list leaves the detail screen, which checks the account first; without a
    // passing answer the screen could stay open.
    Res.Answer("CheckDuplicatedUsers", 0);
    detail->actShowUserList->Execute();
    // The same list module comes to the front, not a second one, and its ContextID has moved from
    // 12 to 30.
    EXPECT_EQ(Manager->ActiveModule(), list);
    EXPECT_EQ(list->GetContexts("ContextID").toInt(), 30);
}
