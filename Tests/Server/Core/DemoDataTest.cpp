// The demo clinic: its staff sign in with their roles' rights, and the
// administrator's reminders wait until a while after the start.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"

#include "DateUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

class DemoData : public ::testing::Test
{
protected:
    static constexpr int View = 0x8000, Add = 1, Edit = 2, Delete = 4;
    QTemporaryDir Dir;
    std::unique_ptr<TKalmoraServer> Server;
    QDateTime Started;

    void SetUp() override
    {
        Started = QDateTime::currentDateTime();
        Server = std::make_unique<TKalmoraServer>();
        Server->Start(Dir.filePath(QStringLiteral("demo.sqlite")), 0, true);
    }

    // A client signed in at the demo office; the sign-in answer comes back.
    std::unique_ptr<TKalmoraAppTransportClient> SignIn(const QString &AUser, const QString &APassword,
                                                       QJsonObject &AAnswer)
    {
        auto c = std::make_unique<TKalmoraAppTransportClient>();
        c->SetHeartbeatInterval(60);
        c->Start(QStringLiteral("localhost"), Server->Port());
        AAnswer = QJsonDocument::fromJson(c->Login(AUser, APassword, 1, 2).toUtf8()).object();
        return c;
    }

    // The session's rights at an office (the demo office unless named) by action; 0 where none.
    static int Rights(TKalmoraAppTransportClient &c, int AAction, int AOffice = 1)
    {
        std::unique_ptr<TSOAClientQuery> rights(
            c.OpenQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UserPermissions"), {c.Session()}));
        if (!rights || !rights->Locate(QStringLiteral("SECURITY_ID"), QStringLiteral("%1.%2").arg(AOffice).arg(AAction)))
            return 0;
        return rights->FieldByName(QStringLiteral("PRIVILEGE"))->AsInteger();
    }
};

TEST_F(DemoData, StaffSignInWithTheirRolesRights)
{
    struct TCase
    {
        const char *User, *Password, *Role;
        int Action, Expected;
        int Office = 1;
    };
    const TCase cases[] = {
        {"maria", "Maria#2026", "Front Desk", 10011, View | Add | Edit},  // clients
        {"maria", "Maria#2026", "Front Desk", 10060, View | Add | Edit | Delete}, // reminders
        {"maria", "Maria#2026", "Front Desk", 90000, 0},                  // no invoicing
        {"maria", "Maria#2026", "Front Desk", 10033, View | Add | Edit},  // a new client's billing rules
        {"maria", "Maria#2026", "Front Desk", 10030, View | Add | Edit | Delete}, // the book
        {"cadams", "Claire#2026", "Clinician", 10080, View | Add | Edit | Delete}, // notes
        {"dprice", "Dana#2026", "Clinician", 10011, View | Edit},
        {"dprice", "Dana#2026", "Clinician", 10021, 0},                 // no payors
        {"jpatel", "Jay#2026", "Billing", 90000, View},
        {"jpatel", "Jay#2026", "Billing", 10021, View | Add | Edit | Delete},
        {"jpatel", "Jay#2026", "Billing", 40170, View | Edit},
        // The staff work at both offices; the main office's biller at hers only.
        {"jpatel", "Jay#2026", "Billing", 30010, View},                   // the receivables report
        {"jpatel", "Jay#2026", "Billing", 30010, View, 2},
        {"maria", "Maria#2026", "Front Desk", 10011, View | Add | Edit, 2},
        {"lchen", "Lena#2026", "Billing (Main Office)", 30010, View},
        {"lchen", "Lena#2026", "Billing (Main Office)", 30010, 0, 2},
        {"lchen", "Lena#2026", "Billing (Main Office)", 90000, 0, 2},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.User);
        QJsonObject answer;
        auto c = SignIn(QString::fromLatin1(t.User), QString::fromLatin1(t.Password), answer);
        ASSERT_GT(answer.value(QStringLiteral("userid")).toInt(), 0);
        EXPECT_FALSE(answer.value(QStringLiteral("expired")).toBool());
        EXPECT_EQ(Rights(*c, t.Action, t.Office), t.Expected) << t.Action << " at " << t.Office;
        // Staff never administer security; the user list names their role.
        EXPECT_EQ(Rights(*c, 11190), 0);
        EXPECT_EQ(Rights(*c, 11201), 0);
        EXPECT_EQ(Server->Scalar(QStringLiteral("SELECT R.DESCRIPTION FROM KALMORA_USERS U JOIN KALMORA_ROLES R ON "
                                                "R.ID = U.ROLE_ID WHERE U.NAME = ?"),
                                 {QString::fromLatin1(t.User)})
                      .toString(),
                  QString::fromLatin1(t.Role));
        c->Logout();
    }

    // A wrong password is refused; the administrator keeps every right.
    QJsonObject answer;
    SignIn(QStringLiteral("maria"), QStringLiteral("maria"), answer);
    EXPECT_EQ(answer.value(QStringLiteral("userid")).toInt(), -1);
    auto admin = SignIn(QStringLiteral("admin"), QStringLiteral("admin"), answer);
    EXPECT_EQ(Rights(*admin, 11201), View | Add | Edit | Delete);
    std::unique_ptr<TSOAClientQuery> roles(
        admin->OpenQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("KALMORA_ROLES"), QVariantList{}));
    ASSERT_TRUE(roles);
    EXPECT_EQ(roles->RecordCount(), 4);
}

// Each demo person carries one name: the user a clinician signs in as, the
// provider he signs as, his book column and the web requests made for it.
TEST_F(DemoData, EachDemoPersonIsOneNameAsUserProviderAndBookColumn)
{
    const auto rows = [this](const QString &ASql) {
        return Server->Scalar(QStringLiteral("SELECT GROUP_CONCAT(R, '\n') FROM (%1)").arg(ASql))
            .toString()
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // user|provider's name|column: one row per book column of a clinician's provider.
    const QStringList clinicians = rows(QStringLiteral(
        "SELECT U.NAME || '|' || U.FULL_NAME || '|' || C.FIRST_NAME || ' ' || C.LAST_NAME || '|' || COALESCE(R.DESCRIPTION, "
        "'') AS R FROM KALMORA_USERS U JOIN CONTACT C ON C.ID = U.PROVIDER_ID LEFT JOIN RESOURCE R ON R.PROVIDER_ID = "
        "C.ID AND R.RESOURCE_TYPE = 'P' AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY U.NAME"));
    ASSERT_GE(clinicians.size(), 2);
    for (const QString &row : clinicians) {
        const QStringList p = row.split(QLatin1Char('|'));
        ASSERT_EQ(p.size(), 4) << row.toStdString();
        EXPECT_EQ(p[1], p[2]) << p[0].toStdString() << ": the user's name is his provider's";
        EXPECT_TRUE(p[3].contains(p[2])) << p[0].toStdString() << ": his book column \"" << p[3].toStdString()
                                         << "\" names " << p[2].toStdString();
    }
    // Every provider's column names its provider, and the portal's requests
    // name the columns as the book does.
    for (const QString &row : rows(QStringLiteral(
             "SELECT R.DESCRIPTION || '|' || C.FIRST_NAME || ' ' || C.LAST_NAME AS R FROM RESOURCE R JOIN CONTACT C ON "
             "C.ID = R.PROVIDER_ID WHERE R.RESOURCE_TYPE = 'P'"))) {
        const QStringList p = row.split(QLatin1Char('|'));
        EXPECT_TRUE(p.value(0).contains(p.value(1))) << row.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT W.RESOURCE_NAME AS R FROM WEB_APPOINTMENT_REQUEST W WHERE "
                                  "COALESCE(W.RESOURCE_NAME, '') <> '' AND NOT EXISTS (SELECT 1 FROM RESOURCE R WHERE "
                                  "R.DESCRIPTION = W.RESOURCE_NAME)")),
              QStringList());
}

TEST_F(DemoData, NoReminderIsDueAtStartOneFollowsMinutesLater)
{
    QJsonObject answer;
    auto admin = SignIn(QStringLiteral("admin"), QStringLiteral("admin"), answer);
    const QJsonArray pending =
        QJsonDocument::fromJson(
            admin->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InstantReminders"), {}).toString().toUtf8())
            .array();
    ASSERT_GE(pending.size(), 3);
    int withinTheHour = 0;
    QStringList recurrences;
    for (const QJsonValue &v : pending) {
        const QDateTime trigger = DayNumberToDateTime(v.toObject().value(QStringLiteral("trigger_time")).toDouble());
        EXPECT_GT(trigger, Started.addSecs(5 * 60)) << v.toObject().value(QStringLiteral("notes")).toString().toStdString();
        if (trigger < Started.addSecs(60 * 60)) {
            ++withinTheHour;
            EXPECT_LE(trigger, Started.addSecs(11 * 60));
        }
        recurrences << v.toObject().value(QStringLiteral("recurrence")).toString();
    }
    EXPECT_EQ(withinTheHour, 1);
    for (const char *r : {"1", "W", "D", "M"})
        EXPECT_TRUE(recurrences.contains(QString::fromLatin1(r))) << r;

    // The list's completed view has some too.
    std::unique_ptr<TSOAClientQuery> done(admin->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("REMINDER"),
                                                           QVariantList{answer.value(QStringLiteral("userid")).toInt(), 1}));
    ASSERT_TRUE(done);
    EXPECT_GE(done->RecordCount(), 1);
    admin->Logout();
}

TEST_F(DemoData, RestartKeepsTheDemoAsItIs)
{
    const auto counts = [this] {
        return QStringList{Server->Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toString(),
                           Server->Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_ROLES")).toString(),
                           Server->Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_PRIVILEGES")).toString(),
                           Server->Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS")).toString()};
    };
    const QStringList before = counts();
    Server->Exec(QStringLiteral("DELETE FROM USER_REMINDERS WHERE RECURRENCE = 'M'")); // the user's own change
    Server.reset();
    Server = std::make_unique<TKalmoraServer>();
    Server->Start(Dir.filePath(QStringLiteral("demo.sqlite")), 0, true);
    QStringList after = counts();
    EXPECT_EQ(after.mid(0, 3), before.mid(0, 3));
    EXPECT_EQ(after[3].toInt(), before[3].toInt() - 1);
}

// The demo's own fill-ins (prices, the appointments' fee, a billing rule for
// each incident) are made with the demo, not again on every start over what
// the clinic has changed since.
TEST_F(DemoData, RestartKeepsWhatTheClinicChanged)
{
    const int client = Server->Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PT'")).toInt();
    ASSERT_GT(client, 0);
    struct TCase
    {
        QString Change, Check;
        QVariantList Binds;
    };
    const TCase cases[] = {
        {QStringLiteral("UPDATE FEE SET RATE = 0 WHERE ID = (SELECT MIN(ID) FROM FEE)"),
         QStringLiteral("SELECT RATE FROM FEE WHERE ID = (SELECT MIN(ID) FROM FEE)"), {}},
        {QStringLiteral("UPDATE APPOINTMENT SET FEE_ID = NULL WHERE ID = (SELECT MIN(ID) FROM APPOINTMENT WHERE "
                        "INCIDENT_ID > 0)"),
         QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE FEE_ID IS NULL AND INCIDENT_ID > 0"), {}},
        {QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION) VALUES (990001, ?, 'No billing rule yet')"),
         QStringLiteral("SELECT COUNT(*) FROM BILLING_RULE WHERE INCIDENT_ID = 990001"), {client}},
    };
    QStringList before;
    for (const TCase &c : cases) {
        Server->Exec(c.Change, c.Binds);
        before << Server->Scalar(c.Check).toString();
    }
    Server.reset();
    Server = std::make_unique<TKalmoraServer>();
    Server->Start(Dir.filePath(QStringLiteral("demo.sqlite")), 0, true);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(Server->Scalar(cases[i].Check).toString(), before[i]) << cases[i].Check.toStdString();
}

} // namespace

// A visit completed on a provider column is charged to the column's provider,
// and a service without one is refused: every provider column has its provider.
TEST_F(DemoData, EveryProviderColumnOfTheBookIsAProvidersBook)
{
    EXPECT_GE(Server->Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE WHERE RESOURCE_TYPE = 'P'")).toInt(), 4);
    EXPECT_EQ(Server
                  ->Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE R WHERE R.RESOURCE_TYPE = 'P' AND NOT EXISTS "
                                          "(SELECT 1 FROM CONTACT C WHERE C.ID = R.PROVIDER_ID AND C.CONTACT_TYPE = 'PR')"))
                  .toInt(),
              0);
}

// Every demo service carries its fee, whichever area's demo made it before
// the fees were there: editing one asks for no fee code.
TEST_F(DemoData, EveryDemoServiceCarriesItsFee)
{
    EXPECT_GT(Server->Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")).toInt(), 50);
    EXPECT_EQ(Server
                  ->Scalar(QStringLiteral("SELECT COALESCE(GROUP_CONCAT(T.ID), '') FROM SERVICE_TRANSACTION T WHERE NOT "
                                          "EXISTS (SELECT 1 FROM FEE F WHERE F.ID = T.FEE_ID AND COALESCE(F.DELETED, 'N') <> "
                                          "'Y')"))
                  .toString(),
              QString());
}
