// The account functions of the development server check the caller's rights
// themselves, whatever the screens offer.
#include "../ServerFixture.h"

#include "Exceptions.h"

namespace {

bool Locked(TKalmoraServer &AServer, int AUserID)
{
    return AServer.Scalar(QStringLiteral("SELECT LOCKED FROM KALMORA_USERS WHERE ID = ?"), {AUserID}).toString()
           == QStringLiteral("Y");
}

} // namespace

TEST_F(ServerTest, OnlyTheUnlockRightUnlocksAnAccount)
{
    const int locked = Server.AddUser(QStringLiteral("lou"), QStringLiteral("loupw123"), QStringLiteral("Lou"), Office);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET LOCKED = 'Y' WHERE ID = ?"), {locked});

    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockUser"), {locked}),
                 ESOAError);
    EXPECT_TRUE(Locked(Server, locked));

    Server.SetPrivilege(Admin, Office, 23000, 0x8000);
    auto admin = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    admin->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockUser"), {locked});
    EXPECT_FALSE(Locked(Server, locked));
}
