// The account functions of the development server check the caller's rights
// themselves, whatever the screens offer.
#include "../ServerFixture.h"

#include "Exceptions.h"

#include <functional>

namespace {

// Reads the flag straight from the table, not through a service call, so a test sees what was
// really stored. Any value other than exactly "Y" counts as unlocked.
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
    // The error alone would not show that the rights check came before the update, so the row is
    // read again.
    EXPECT_TRUE(Locked(Server, locked));

    // Granted only after the clerk's refusal and to Admin alone, so the same call with the same
    // argument now differs only in who makes it.
    Server.SetPrivilege(Admin, Office, 23000, 0x8000);
    auto admin = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    admin->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockUser"), {locked});
    EXPECT_FALSE(Locked(Server, locked));
}

TEST_F(ServerTest, APasswordThatBreaksThePracticesRulesIsNeverStored)
{
    // Both rules are set so that each weak password below breaks just one: "short1" has a digit
    // but 6 characters, "longbutnodigit" has 14 characters but no digit.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET PW_MIN_LENGTH = 8, PW_NUM_REQUIRED = 'Y'"));
    const int lou = Server.AddUser(QStringLiteral("lou"), QStringLiteral("loupw123"), QStringLiteral("Lou"), Office);
    Server.SetPrivilege(Admin, Office, 11191, 0x8000 | 2);
    auto admin = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // The clerk's own password, 7 letters and no digit, would fail these rules, yet it still has
    // to sign in: they apply to new passwords only.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Each call as the screens send it: the administrator sets another's
    // password, a user changes his own (the sign-in's and the security twin).
    const struct
    {
        const char *What;
        // Hides the different argument lists of the three calls, so one loop can try them all. The
        // lambdas capture the sessions and lou by reference and must not outlive this test.
        std::function<QVariant(const QString &)> Send;
        int UserID;
        // The password that must still work after each refusal. It holds for the whole loop
        // because no call there may succeed.
        QString Kept;
    } cases[] = {
        {"set by the administrator",
         [&](const QString &APassword) {
             return admin->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("SetUserPassword"), {lou, APassword});
         },
         lou, QStringLiteral("loupw123")},
        {"changed by the user",
         [&](const QString &APassword) {
             return clerk->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ChangePassword"),
                                    {QStringLiteral("clerk"), QStringLiteral("clerkpw"), APassword});
         },
         Clerk, QStringLiteral("clerkpw")},
        {"changed at the sign-in",
         [&](const QString &APassword) {
             return clerk->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ChangePassword"),
                                    {QStringLiteral("clerk"), QStringLiteral("clerkpw"), APassword});
         },
         Clerk, QStringLiteral("clerkpw")},
    };
    for (const auto &c : cases) {
        for (const QString &weak : {QStringLiteral("short1"), QStringLiteral("longbutnodigit")}) {
            EXPECT_THROW(c.Send(weak), ESOAError) << c.What << ": " << weak.toStdString();
            EXPECT_FALSE(Server.CheckPassword(c.UserID, weak)) << c.What;
            EXPECT_TRUE(Server.CheckPassword(c.UserID, c.Kept)) << c.What;
        }
    }
    // Relies on the administrator's case being first in the table. "longer12" has exactly 8
    // characters and a digit, so it also shows that the minimum itself is accepted. It runs last
    // because it replaces the password named in Kept.
    EXPECT_EQ(cases[0].Send(QStringLiteral("longer12")).toInt(), lou);
    EXPECT_TRUE(Server.CheckPassword(lou, QStringLiteral("longer12")));
}

// A blank new password is refused in plain words by both ways a user changes
// his own, with no minimum length set; the old password stays.
TEST_F(ServerTest, ABlankNewPasswordIsRefusedAsBlankAndTheOldOneStays)
{
    // With a minimum of 0 an empty password passes any length check, so only a check for blanks
    // can refuse it.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET PW_MIN_LENGTH = 0"));
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    for (const char *service : {"SERVICE_SECURITY", "SERVICE_LOOKUP"}) {
        try {
            clerk->CallFunc(QLatin1String(service), QStringLiteral("ChangePassword"),
                            {QStringLiteral("clerk"), QStringLiteral("clerkpw"), QString()});
            // Records the failure without leaving the loop, so the other service is still tried.
            ADD_FAILURE() << service << " took a blank password";
        } catch (const ESOAError &e) {
            // Looks for the sentence anywhere in the message, so text around it does no harm.
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("The new password cannot be blank.")), -1)
                << service << ": " << e.what();
        }
        EXPECT_TRUE(Server.CheckPassword(Clerk, QStringLiteral("clerkpw"))) << service;
    }
}
