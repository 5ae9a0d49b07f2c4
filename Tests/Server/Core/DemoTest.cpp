// The demo data set: the administrator signs in at the main office (of two)
// with every right there and finds the settings rows the client reads at
// sign-in.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Signs a client in to a server started on a temporary demo database file and checks what a client
// reads first: the answer to the login, the user's rights and the settings. The queries go through
// the session the login opened. The client then outlives its server: a second one takes over the
// same file and port and must accept the old session.
TEST(DemoServer, AdministratorSignsInWithRightsAndSettings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.sqlite"));
    auto server = std::make_unique<TKalmoraServer>();
    server->Start(file, 0, true);
    TKalmoraAppTransportClient c;
    c.Start(QStringLiteral("localhost"), server->Port());
    const QJsonObject answer =
        QJsonDocument::fromJson(c.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).toUtf8()).object();
    // Text that is no JSON object parses to an empty one, whose userid reads as 0, so a bad answer
    // stops the test here.
    ASSERT_GT(answer.value(QStringLiteral("userid")).toInt(), 0);
    EXPECT_EQ(answer.value(QStringLiteral("max_loc")).toInt(), 2);

    std::unique_ptr<TSOAClientQuery> rights(
        c.OpenQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UserPermissions"), {c.Session()}));
    ASSERT_TRUE(rights);
    EXPECT_GT(rights->RecordCount(), 100);
    ASSERT_TRUE(rights->Locate(QStringLiteral("SECURITY_ID"), QStringLiteral("1.30020")));
    // The whole mask is compared, 0x8000 plus the bits 1, 2 and 4, so a bit too few or too many
    // fails.
    EXPECT_EQ(rights->FieldByName(QStringLiteral("PRIVILEGE"))->AsInteger(), 0x8007);

    std::unique_ptr<TSOAClientQuery> global(
        c.OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"), {2}));
    ASSERT_TRUE(global);
    EXPECT_EQ(global->RecordCount(), 1);
    EXPECT_EQ(global->FieldByName(QStringLiteral("DEADLOCK_RETRY_COUNT"))->AsInteger(), 5);
    EXPECT_EQ(global->FieldByName(QStringLiteral("PAYMENT_INFO"))->AsString(), QStringLiteral("Y"));
    std::unique_ptr<TSOAClientQuery> user(
        c.OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("UserSettings"), {}));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->FieldByName(QStringLiteral("NOTES_MAX_LINES"))->AsInteger(), 3);
    EXPECT_TRUE(user->FindField(QStringLiteral("INTEGRATION_PROGRAM8")));

    // A session of a database file survives a restart of the server.
    const int port = server->Port();
    const int users = server->Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt();
    server.reset();
    server = std::make_unique<TKalmoraServer>();
    // The port is fixed this time, since the client still calls the one it was started with.
    server->Start(file, port, true);
    EXPECT_NO_THROW(c.SendHeartbeat());
    EXPECT_EQ(server->Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt(), users); // demo loaded once
    c.Logout();
}
