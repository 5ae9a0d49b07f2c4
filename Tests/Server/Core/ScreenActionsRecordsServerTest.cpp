// The records screens' items that write at once, each request sent as the
// screen sends it under the item's name: a user holding exactly the item's
// right where he signed in is taken and the database changes; one holding
// only the record's access, or the right at another office only, is refused
// with nothing changed.
#include "../ServerFixture.h"
#include "ScreenActionsRecordsWrites.h"

#include "Variants.h"

namespace ScreenActionsRecordsServerTest {

using namespace ScreenActionsRecordsWrites;

class ScreenActionsRecords : public TDemoSignedInTest
{
protected:
    int Other = 0, Client = 0, Incident = 0, Group = 0;
    QMap<QString, int> UserIDs;

    QList<std::pair<QString, QString>> Users() const override { return {}; }

    void SetUp() override
    {
        TDemoSignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        Incident = Server
                       .Scalar(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                                              "WHERE C.LOCATION_ID = ? AND I.PRIMARY_PROVIDERID > 0 AND "
                                              "COALESCE(I.DELETED, 'N') <> 'Y'"),
                               {Office})
                       .toInt();
        ASSERT_GT(Incident, 0);
        Client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {Incident}).toInt();
        Group = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'GP'")).toInt();
        ASSERT_GT(Group, 0);
        const QVariant provider =
            Server.Scalar(QStringLiteral("SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = ?"), {Incident});
        // The record open to each at both offices; each is the incident's
        // provider, so a note of it is his own.
        for (const auto &[name, office] : {std::pair{"holder", Office}, std::pair{"opener", Office},
                                           std::pair{"elsewhere", Other}, std::pair{"away", Office}}) {
            const int user = Server.AddUser(QLatin1String(name), QStringLiteral("Secret#2026"), QString(), office);
            UserIDs.insert(QLatin1String(name), user);
            Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {provider, user});
            for (const int at : {Office, Other})
                Server.SetPrivilege(user, at, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS);
            TSOARequest r;
            r.Service = QStringLiteral("SERVICE_SECURITY");
            r.Func = QStringLiteral("Login");
            r.Args = {QLatin1String(name),          QStringLiteral("Secret#2026"),
                      QStringLiteral("127.0.0.1"),  office,
                      QDateTime::currentDateTime(), 2};
            Tokens.insert(QLatin1String(name), Pool.Call(r).NewToken);
            ASSERT_FALSE(Tokens.value(QLatin1String(name)).isEmpty()) << name;
        }
    }

    // The item's right (with its screen's access) where "holder" signed in,
    // and at the other office for "elsewhere" (signed in there) and "away"
    // (not); AGive false takes it back.
    void Grant(const TKalmoraScreenAction &AAction, bool AGive)
    {
        const int none = AAction.Module == KalmoraScreens::ClientRecord ? KALMORA_PERMISSION_ACCESS : 0;
        const int full = AGive ? KALMORA_PERMISSION_ACCESS | AAction.Bits : none;
        for (const auto &[name, here, there] :
             {std::tuple{"holder", full, none}, std::tuple{"elsewhere", none, full}, std::tuple{"away", none, full}}) {
            Server.SetPrivilege(UserIDs.value(QLatin1String(name)), Office, AAction.Module, here);
            Server.SetPrivilege(UserIDs.value(QLatin1String(name)), Other, AAction.Module, there);
        }
    }

    TSOAReply Send(const TWrite &AWrite, const char *AUser)
    {
        TSOARequest r = Request(AWrite, Client, Incident, Group);
        r.Token = Tokens.value(QLatin1String(AUser));
        return Pool.Call(r);
    }
};

TEST_F(ScreenActionsRecords, EachWritingItemIsTakenWithItsRightWhereTheUserSignedInAndRefusedOtherwise)
{
    for (const TWrite &w : Writes) {
        SCOPED_TRACE(w.Action->Name().toStdString());
        ASSERT_EQ(w.Action->Office, TKalmoraActionOffice::Login);
        Grant(*w.Action, true);
        for (const char *user : {"opener", "away"}) {
            SCOPED_TRACE(user);
            Prepare(Server, w, Client);
            const QByteArray before = DatabaseHash(Server);
            EXPECT_FALSE(Send(w, user).Ok);
            EXPECT_EQ(DatabaseHash(Server), before);
        }
        for (const char *user : {"holder", "elsewhere"}) {
            SCOPED_TRACE(user);
            Prepare(Server, w, Client);
            const QByteArray before = DatabaseHash(Server);
            const TSOAReply reply = Send(w, user);
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            EXPECT_NE(DatabaseHash(Server), before);
        }
        Grant(*w.Action, false);
    }
}

} // namespace ScreenActionsRecordsServerTest
