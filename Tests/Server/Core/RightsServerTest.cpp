// Whose rows grant a right, and in which office: the check every write and
// every screen's access goes through.
#include "../ServerFixture.h"

namespace RightsServerTestLocal {

constexpr int ClientRecord = 10011;
constexpr int ClientAccount = 10012;
constexpr int Access = 0x8000, Add = 1, Edit = 2, Delete = 4;

class RightsServerTest : public ServerTest
{
protected:
    int OfficeB = 0;
    int Tina = 0;

    void SetUp() override
    {
        ServerTest::SetUp();
        OfficeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        // The clerk may edit client records in office B only.
        Server.SetPrivilege(Clerk, OfficeB, ClientRecord, Access | Edit);
        // A role that shares the clerk's number grants client accounts in office A.
        Server.Exec(QStringLiteral("INSERT INTO KALMORA_ROLES (ID, DESCRIPTION) VALUES (?, 'Billing')"), {Clerk});
        Server.Exec(QStringLiteral("INSERT INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                                   "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) VALUES (?, ?, ?, "
                                   "'Y', 'Y', 'Y', 'N', 'R')"),
                    {Clerk, Office, ClientAccount});
        Tina = Server.AddUser(QStringLiteral("tina"), QStringLiteral("tinapw"), QStringLiteral("Tina Teller"), Office);
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = ? WHERE ID = ?"), {Clerk, Tina});
    }

    TKalmoraServerSession Session(int AUserID, int ALocationID) const
    {
        TKalmoraServerSession s;
        s.ID = 1;
        s.UserID = AUserID;
        s.LocationID = ALocationID;
        return s;
    }
};

} // namespace RightsServerTestLocal

using namespace RightsServerTestLocal;

TEST_F(RightsServerTest, ARightHeldInAnotherOfficeDoesNotCountHere)
{
    struct Case
    {
        const char *Name;
        bool InOfficeB;
        int Asked; // -1: the session's office, 0: any office, 1: A, 2: B
        int Mask;
        bool Granted;
    };
    const Case cases[] = {
        {"signed in at A", false, -1, Edit, false},
        {"signed in at A, asking for A", false, 1, Edit, false},
        {"signed in at A, asking for B", false, 2, Edit, true},
        {"signed in at A, any office", false, 0, Edit, true},
        {"signed in at B", true, -1, Edit, true},
        {"signed in at B, a bit not granted", true, -1, Delete, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        const auto s = Session(Clerk, k.InOfficeB ? OfficeB : Office);
        const int location = k.Asked <= 0 ? k.Asked : (k.Asked == 2 ? OfficeB : Office);
        EXPECT_EQ(Server.HasRight(s, {ClientRecord}, k.Mask, location), k.Granted);
    }
    // A save checks the session's own office.
    EXPECT_THROW(Server.CheckWriteRight(Session(Clerk, Office), QStringLiteral("CLIENT"), Edit), Exception);
    EXPECT_NO_THROW(Server.CheckWriteRight(Session(Clerk, OfficeB), QStringLiteral("CLIENT"), Edit));
}

TEST_F(RightsServerTest, ARolesRowsCountOnlyForItsMembers)
{
    // The clerk's number is the role's, but he is not in it.
    EXPECT_FALSE(Server.HasRight(Session(Clerk, Office), {ClientAccount}, Access, -1));
    EXPECT_FALSE(Server.HasRight(Session(Clerk, Office), {ClientAccount}, Add | Edit, 0));
    // Tina is: the role's rows are hers, with exactly the bits they grant.
    EXPECT_TRUE(Server.HasRight(Session(Tina, Office), {ClientAccount}, Access | Add | Edit, -1));
    EXPECT_FALSE(Server.HasRight(Session(Tina, Office), {ClientAccount}, Delete, -1));
    EXPECT_FALSE(Server.HasRight(Session(Tina, OfficeB), {ClientAccount}, Access, -1));
    // Nor do the clerk's own rows reach Tina through the shared number.
    EXPECT_FALSE(Server.HasRight(Session(Tina, OfficeB), {ClientRecord}, Edit, -1));
}
