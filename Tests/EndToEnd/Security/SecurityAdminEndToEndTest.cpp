// Security administration against the development server: a role with one
// privilege, a user with that role, and the user's sign-in rights.
#include "DB.h"
#include "KalmoraClasses.User.h"
#include "KalmoraModule.h"
#include "KalmoraResources.h"
#include "KalmoraServer.h"
#include "Variants.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class TQuietResources : public TKalmoraGlobalResources
{
public:
    TQuietResources()
        : TKalmoraGlobalResources({QStringLiteral("-nover")})
    {
        Pause = [](int) {};
    }
};

} // namespace

TEST(SecurityAdminEndToEnd, DISABLED_UserSignsInWithExactlyTheRoleRight)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0);
    const int office = server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
    const int admin = server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), office);
    for (int id : {11190, 11191, 11200, 11201})
        server.SetPrivilege(admin, office, id, 0x8000 | 1 | 2 | 4);

    int roleID = 0;
    {
        auto res = std::make_unique<TQuietResources>();
        ASSERT_EQ(res->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), server.Port()), 1);
        ASSERT_GT(res->SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), office), 0);
        TKalmoraModuleForm form;
        const QString security = QStringLiteral("SERVICE_SECURITY");

        // The role, with its ID from the shared sequence.
        roleID = VarToInt(form.CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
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
            {roleID, office, QStringLiteral("R"), 1}));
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

        // The user with that role, and a password set apart from the record.
        const int userID = VarToInt(form.CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                                  {QStringLiteral("SEQ_USER"), 1}));
        std::unique_ptr<TDataSet> user(form.OpenQuery(security, QStringLiteral("USER_DETAIL"), {QStringLiteral("UserID")}, {-1}));
        ASSERT_TRUE(user);
        EXPECT_FALSE(user->FindField(QStringLiteral("PW"))) << "the password never travels to the client";
        user->Append();
        user->FieldByName(QStringLiteral("ID"))->SetAsInteger(userID);
        user->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("fran"));
        user->FieldByName(QStringLiteral("ROLE_ID"))->SetAsInteger(roleID);
        user->FieldByName(QStringLiteral("DEFAULT_SERVICE_LOCATIONID"))->SetAsInteger(office);
        user->Post();
        form.ApplyChange(user.get());
        form.CallFunc(security, QStringLiteral("SetUserPassword"), {userID, QStringLiteral("Fr4n-pw!")});

        EXPECT_EQ(VarToInt(form.CallFunc(security, QStringLiteral("CheckDuplicatedUsers"), {QStringLiteral("FRAN"), -1})), 1);
        EXPECT_EQ(VarToInt(form.CallFunc(security, QStringLiteral("CheckDuplicatedUsers"), {QStringLiteral("fran"), userID})), 0);
        EXPECT_EQ(VarToStr(form.CallFunc(security, QStringLiteral("SearchUser"), {QStringLiteral("FRA")})),
                  QString::number(userID));
        res->SignOut();
    }

    // A second client signs in as the new user.
    auto other = std::make_unique<TQuietResources>();
    ASSERT_EQ(other->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), server.Port()), 1);
    ASSERT_GT(other->SignIn(QStringLiteral("fran"), QStringLiteral("Fr4n-pw!"), office), 0);
    TKalmoraUser *u = other->User();
    EXPECT_TRUE(u->Granted(10011, 0x8000, office));
    EXPECT_FALSE(u->Granted(10011, 1, office));
    EXPECT_FALSE(u->Granted(10011, 2, office));
    EXPECT_FALSE(u->Granted(10021, 0x8000, office));
    EXPECT_FALSE(u->Granted(11191, 0x8000, office));
    other->SignOut();
    other.reset();
    server.Stop();
}
