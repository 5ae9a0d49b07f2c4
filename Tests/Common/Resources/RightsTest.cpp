// The signed-in user's rights per office and what sign-out leaves behind.
#include "FakeResources.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "StringList.h"

#include <QJsonObject>

namespace {
// Checks how a user's rights are loaded, looked up per office and dropped at sign-out. Rights
// builds a table of "office.right" keys with bit masks, LoadPermissions reads it after the
// sign-in, and Privileges and Granted then answer from what was loaded. The table is a temporary
// that is freed at the end of the calling statement, so the user object must not hold on to it.
// The last test goes through the whole resources module, where signing out also has to empty the
// session and the name cache.
std::unique_ptr<TMemTable> Rights(const std::vector<std::pair<const char *, int>> &ARows)
{
    auto t = std::make_unique<TMemTable>();
    t->CreateField(QStringLiteral("SECURITY_ID"), ftString, 128);
    t->CreateField(QStringLiteral("PRIVILEGE"), ftInteger);
    t->Open();
    for (const auto &[key, mask] : ARows)
        t->AppendRecord({QString::fromLatin1(key), mask});
    t->First();
    return t;
}

// Login office 12 matters to the tests below: it is the office that 0 stands for in Privileges and
// Granted.
QJsonObject Answer()
{
    return QJsonObject{{"userid", 7}, {"sessionid", 55}, {"loginlocationid", 12}, {"name", "ann"},
                       {"viewselfclients", false}};
}
} // namespace

TEST(KalmoraUser, LaterRowsReplaceOrRemoveRights)
{
    TKalmoraUser u;
    ASSERT_TRUE(u.Signin(QStringLiteral("tok"), Answer()));
    // Rows apply in order and the last one for a key counts. 30020 goes from 3 to nothing, and
    // 21800 ends as 0x8000 instead of the combined 0x8001.
    u.LoadPermissions(Rights({{"12.30020", 3}, {"12.30020", 0}, {"12.21800", 1}, {"12.21800", 0x8000},
                              {"7.30010", 0}, {"x.1", 4}}).get());
    EXPECT_EQ(u.Privileges(30020, 12), 0);
    EXPECT_EQ(u.Privileges(21800, 12), 0x8000);
    EXPECT_EQ(u.Privileges(1, 0), 0);
    EXPECT_EQ(u.Privileges(1, 12), 0);
    EXPECT_TRUE(u.Permissions().IndexOf(QStringLiteral("X.1")) >= 0); // keys kept in upper case
    // Offices named by rights, a mask of 0 included.
    EXPECT_EQ(u.PermissionLocations().ToQStringList(),
              (QStringList{QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("X")}));
}

TEST(KalmoraUser, GrantedPerOfficeAndOverLists)
{
    TKalmoraUser u;
    EXPECT_EQ(u.ID(), -1);
    EXPECT_TRUE(u.SelfClients());
    EXPECT_FALSE(u.Granted(30020, 1, QStringList())); // nobody signed in

    u.Signin(QStringLiteral("tok"), Answer());
    EXPECT_EQ(u.ClientListingOption(), 1);
    EXPECT_FALSE(u.SelfClients());
    ASSERT_NE(u.Settings(), nullptr);
    u.LoadPermissions(Rights({{"12.30020", 0x8000 | 2}, {"3.30020", 1}}).get());

    EXPECT_EQ(u.Privileges(30020, 0), 0x8000 | 2); // 0: the login office
    // The mask at office 12 is 0x8002, so bit 2 is granted and bit 4 below is not; the high bit
    // does not imply the others.
    EXPECT_TRUE(u.Granted(30020, 2, 12));
    EXPECT_FALSE(u.Granted(30020, 4, 12));
    EXPECT_TRUE(u.Granted(30020, 2, 0));

    struct Case
    {
        QStringList Locations;
        int Permission;
        bool Granted;
    };
    // Each listed office has to share at least one bit with the permission. For 0x8001, office 12
    // (0x8002) matches by 0x8000 and office 3 by 1, so both pass. An empty list passes for a
    // signed-in user whatever the permission.
    for (const Case &c : {Case{{}, 4, true},
                          Case{{"12"}, 2, true},
                          Case{{"12", "3"}, 2, false},  // office 3 lacks edit
                          Case{{"12", "3"}, 0x8001, true},
                          Case{{"12", "7"}, 2, false}}) // no rights at all at 7
        EXPECT_EQ(u.Granted(30020, c.Permission, c.Locations), c.Granted) << c.Locations.join(',').toStdString();

    u.Signout();
    // The same empty list that passed above is refused once nobody is signed in.
    EXPECT_FALSE(u.Granted(30020, 2, QStringList()));
    EXPECT_EQ(u.Privileges(30020, 12), 0);
    EXPECT_EQ(u.Settings(), nullptr);
    EXPECT_EQ(u.ID(), -1);
    EXPECT_EQ(u.SessionID(), -1);
}

TEST(KalmoraUser, RefusedAnswerKeepsTheRestSignedOut)
{
    TKalmoraUser u;
    EXPECT_FALSE(u.Signin(QString(), QJsonObject{{"userid", -3}, {"name", "ann"}}));
    // A refused sign-in keeps the server's negative number as the ID, so a caller can tell the
    // reason; name and office are not taken over.
    EXPECT_EQ(u.ID(), -3);
    EXPECT_TRUE(u.Name().isEmpty());
    EXPECT_EQ(u.LoginLocationID(), -1);
}

TEST(KalmoraResources, SignOutWithoutServerResetsEverything)
{
    TFakeResources r;
    r.User()->Signin(QStringLiteral("tok"), Answer());
    // Set by hand so that the sign-out has session values to reset.
    r.Session().ID = 55;
    r.Session().UserID = 7;
    r.Session().Token = QStringLiteral("tok");
    TMemTable *names = TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ClientGroupNames"));
    names->AppendRecord({1, QStringLiteral("Doe, Jo"), QVariant(), 4, QStringLiteral("N")});
    r.Answer(QStringLiteral("ClientGroupNames"), 4, names);
    EXPECT_EQ(r.Caches()->LookupClientGroupNames(QString()), QStringLiteral("Doe, Jo=1\r\n"));

    r.SignOut();
    r.SignOut(); // twice is harmless
    EXPECT_EQ(r.Session().ID, -1);
    EXPECT_EQ(r.Session().UserID, -1);
    EXPECT_TRUE(r.Session().Token.isEmpty());
    EXPECT_TRUE(r.Token().isEmpty());
    EXPECT_EQ(r.User()->ID(), -1);
    EXPECT_EQ(r.GetDBDefaultValues(QStringLiteral("CLIENT")), nullptr);
    EXPECT_EQ(r.Caches()->LookupClientGroupNames(QString()), QString());
    // Asking with -1 instead of 4 shows that the revision went together with the names. Keeping it
    // would leave the next user with an empty list until something changed.
    EXPECT_EQ(r.LastCall(QStringLiteral("ClientGroupNames"))->Args, (QVariantList{QStringLiteral("CG"), -1}));
}
