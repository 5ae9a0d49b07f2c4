// Security administration against the development server: a role with one
// privilege at one office, a user with that role made on the user record
// screen, and the user's sign-in rights in a second client.
#include "Catalogue/KalmoraServices.h"
#include "KalmoraAppTransportClient.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSecurityUserDetailModule.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TAdminResources : public TKalmoraGlobalResources
{
public:
    TAdminResources()
        : TKalmoraGlobalResources({QStringLiteral("-nover")})
    {
        // Every message is recorded and closed at once: an error shown
        // modally to nobody would wait for ever.
        TaskDialogRunner = [this](TKTaskDialog &d) {
            Shown << d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return mrCancel;
        };
        Pause = [](int) {};
        // No web service is asked for the public address (no network here).
        Client()->PublicIPAddress = [] { return QString(); };
    }
    QStringList Shown;
};

// A host for the screens, as the main window is to them.
std::unique_ptr<TKModuleManager> ScreenHost(TKalmoraCustomResources *ARes)
{
    auto manager = std::make_unique<TKModuleManager>();
    manager->OnModuleCallFunc = [ARes](TKModuleManager *, TKCustomModule *, const QString &AService,
                                       const QString &AFunc, const QVariantList &Args, QVariant &Result) {
        if (!AService.isEmpty())
            Result = ARes->CallFunc(AService, AFunc, Args);
    };
    return manager;
}

} // namespace

TEST(SecurityAdminEndToEnd, UserSignsInWithExactlyTheRoleRight)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0);
    const int office = server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
    const int admin = server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), office);
    for (int id : {11190, 11191, 11200, 11201})
        server.SetPrivilege(admin, office, id, 0x8000 | 1 | 2 | 4);
    server.SetPrivilege(admin, office, TKalmoraSecurityUserDetailModuleForm::UnlockRightID, 0x8000);
    // The program installs the service declarations at start-up; queries need them.
    InstallKalmoraServiceRegistry();

    int userID = 0;
    {
        auto res = std::make_unique<TAdminResources>();
        ASSERT_EQ(res->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), server.Port()), 1);
        ASSERT_GT(res->SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), office), 0);
        auto manager = ScreenHost(res.get());
        TKalmoraModuleForm form;
        const QString security = QStringLiteral("SERVICE_SECURITY");

        // The role, with its ID from the shared sequence.
        const int roleID = VarToInt(form.CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                                  {QStringLiteral("SEQ_USER"), 1}));
        ASSERT_GT(roleID, 0);
        std::unique_ptr<TDataSet> role(form.OpenQuery(security, QStringLiteral("ROLE_DETAIL"), {QStringLiteral("RoleID")}, {-1}));
        ASSERT_TRUE(role);
        role->Append();
        role->FieldByName(QStringLiteral("ID"))->SetAsInteger(roleID);
        role->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Front desk"));
        role->FieldByName(QStringLiteral("VIEW_TYPE"))->SetAsString(QStringLiteral("A"));
        role->Post();
        form.ApplyChange(role.get());

        // One privilege at the office: view the client screen.
        std::unique_ptr<TDataSet> rights(form.OpenQuery(
            security, QStringLiteral("DATA_PERMISSIONS"),
            {QStringLiteral("UserID"), QStringLiteral("LocationID"), QStringLiteral("PrivilegeType"), QStringLiteral("CountryID")},
            {roleID, office, QStringLiteral("R"), 2}));
        ASSERT_TRUE(rights);
        ASSERT_GT(rights->RecordCount(), 1);
        bool found = false;
        for (rights->First(); !rights->Eof(); rights->Next())
            if (rights->FieldByName(QStringLiteral("ACTION_ID"))->AsInteger() == 10011) {
                rights->Edit();
                rights->FieldByName(QStringLiteral("ACCESS_PRIVILEGE"))->SetAsString(QStringLiteral("Y"));
                rights->Post();
                found = true;
                break;
            }
        ASSERT_TRUE(found);
        form.ApplyChange(rights.get());

        // The user, on the user record screen: name, role and a password.
        manager->ShowModule(QStringLiteral("M_0_U"), {QStringLiteral("UserID")}, {-1});
        ASSERT_TRUE(manager->ActiveModule());
        auto *user = qobject_cast<TKalmoraSecurityUserDetailModuleForm *>(manager->ActiveModule()->Form());
        ASSERT_TRUE(user);
        EXPECT_EQ(user->cbxServiceLocations->AsInteger(), office) << "the only office";
        EXPECT_EQ(user->cbxViewTypes->Text(), "All");
        user->edtUserName->ChangeValue(QStringLiteral("fran"));
        user->cbxRoles->ChangeValue(QString::number(roleID));
        user->cbxRolesListItemChange(user->cbxRoles, QStringLiteral("Front desk"));
        // The practice's password rules hold before the account is stored.
        server.Exec(QStringLiteral("UPDATE KALMORA SET PW_MIN_LENGTH = 8"));
        user->edtPassword->ChangeValue(QStringLiteral("abcd"));
        EXPECT_FALSE(user->ApplyChanges());
        EXPECT_EQ(user->FieldHint(), "The password must be at least 8 characters long.");
        EXPECT_EQ(user->UserID(), -1);
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt(), 1);
        user->edtPassword->ChangeValue(QStringLiteral("Fr4n-pw!"));
        ASSERT_TRUE(user->ApplyChanges()) << res->Shown.join(QLatin1Char('\n')).toStdString();
        userID = user->UserID();
        ASSERT_GT(userID, roleID);
        EXPECT_TRUE(user->edtPassword->AsValue().isEmpty());
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT ROLE_ID FROM KALMORA_USERS WHERE NAME = 'fran'")).toInt(), roleID);
        EXPECT_TRUE(server.CheckPassword(userID, QStringLiteral("Fr4n-pw!")));

        // A second account under the same name is refused before anything is sent.
        user->actNewUser->Execute();
        EXPECT_EQ(user->UserID(), -1);
        user->edtUserName->ChangeValue(QStringLiteral("FRAN"));
        user->edtPassword->ChangeValue(QStringLiteral("An0ther-pw!"));
        EXPECT_FALSE(user->ApplyChanges());
        EXPECT_EQ(res->Shown.join(QLatin1Char('\n')).toStdString(),
                  "Invalid user name.|The user name is already used by others.");
        res->Shown.clear();
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt(), 2);

        // A locked account is unlocked on its record.
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET LOCKED = 'Y' WHERE ID = ?"), {userID});
        user->ClearChanges();
        manager->ActiveModule()->SetContexts(QStringLiteral("UserID"), userID);
        manager->ActiveModule()->Update();
        EXPECT_EQ(user->edtUserName->AsValue(), "fran");
        ASSERT_TRUE(user->btnUnlock->isEnabled());
        user->btnUnlock->click();
        EXPECT_FALSE(user->btnUnlock->isEnabled());
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT LOCKED FROM KALMORA_USERS WHERE ID = ?"), {userID}).toString(), "N");

        EXPECT_EQ(VarToStr(form.CallFunc(security, QStringLiteral("SearchUser"), {QStringLiteral("FRA")})),
                  QString::number(userID));
        EXPECT_TRUE(res->Shown.isEmpty()) << res->Shown.join(QLatin1Char('\n')).toStdString();
        manager.reset();
        res->SignOut();
    }

    // A second client signs in as the new user and has that one right only.
    auto other = std::make_unique<TAdminResources>();
    ASSERT_EQ(other->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), server.Port()), 1);
    ASSERT_EQ(other->SignIn(QStringLiteral("fran"), QStringLiteral("Fr4n-pw!"), office), userID);
    TKalmoraUser *u = other->User();
    EXPECT_TRUE(u->Granted(10011, 0x8000, office));
    EXPECT_FALSE(u->Granted(10011, 1, office));
    EXPECT_FALSE(u->Granted(10011, 2, office));
    EXPECT_FALSE(u->Granted(10021, 0x8000, office));
    EXPECT_FALSE(u->Granted(11191, 0x8000, office));
    EXPECT_TRUE(other->Shown.isEmpty()) << other->Shown.join(QLatin1Char('\n')).toStdString();
    other->SignOut();
    other.reset();
    server.Stop();
}
