// Sign-in, settings, sign-out and the revisioned name cache against the
// development server in-process, through the real transport.
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "StringList.h"
#include "Variants.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// A resources module whose request API goes straight to its own transport
// client, recording what the base shows and how many rows each answer held.
class TLinkedResources : public TKalmoraCustomResources
{
public:
    explicit TLinkedResources(int APort)
    {
        InstallKalmoraServiceRegistry();
        FClient.SetHeartbeatInterval(60);
        FClient.Start(QStringLiteral("localhost"), APort);
    }
    ~TLinkedResources() override { FClient.Stop(); }

    TKalmoraAppTransportClient *TransportClient() const override
    {
        return const_cast<TKalmoraAppTransportClient *>(&FClient);
    }
    void ShowBillBoard(const QString &AText) override { BillBoard << AText; }
    void RaiseException(const std::exception &E) override { Errors << QString::fromUtf8(E.what()); }

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        return FClient.CallFunc(S, F, Args);
    }
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        AStream.reset();
        return FClient.CallFunc(S, F, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &Params,
                        const QVariantList &Args) override
    {
        return Count(F, FClient.OpenQuery(S, F, Params, Args));
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QVariantList &Args) override
    {
        return Count(F, FClient.OpenQuery(S, F, Args));
    }
    QVariant OpenQuery(const QString &S, const QString &F, const QVariantList &Args, TDataSet *&ds) override
    {
        TSOAClientQuery *q = nullptr;
        const QVariant v = FClient.OpenQuery(S, F, Args, q);
        ds = Count(F, q);
        return v;
    }
    TDataSet *CreateQuery(const QString &S, const QString &F, const QStringList &Params,
                          const QVariantList &Args) override
    {
        return FClient.BuildQuery(S, F, Params, Args);
    }

    QStringList BillBoard;
    QStringList Errors;
    QHash<QString, int> Rows; // rows of the last answer per function

private:
    TDataSet *Count(const QString &AFunc, TDataSet *ds)
    {
        Rows[AFunc] = ds ? ds->RecordCount() : -1;
        return ds;
    }
    TKalmoraAppTransportClient FClient;
};


class SignInEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    void SetUp() override { Server.Start(QStringLiteral(":memory:"), 0, true); }

    // Serves "Login" with a fixed answer and keeps the values it was sent.
    void ServeLogin(const QJsonObject &AAnswer, QVariantList *ASent)
    {
        Server.RegisterFunction(
                QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login"),
                [AAnswer, ASent](TKalmoraServer &, TKalmoraServer::TCall &call) {
                    *ASent = call.Request.Args;
                    TSOAReply r;
                    r.Value = QString::fromUtf8(QJsonDocument(AAnswer).toJson(QJsonDocument::Compact));
                    r.NewToken = QStringLiteral("not-a-session");
                    return r;
                },
                Server.FunctionAccess(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login")));
    }
};
} // namespace

TEST_F(SignInEndToEnd, ExpiredPasswordSignsInWithMessaging)
{
    QVariantList sent;
    ServeLogin(QJsonObject{{"userid", 7}, {"sessionid", 55}, {"expired", true}}, &sent);
    TLinkedResources r(Server.Port());
    r.TransportClient()->PublicIPAddress = [] { return QStringLiteral("203.0.113.9"); };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    // The rights fail to load below, so the expired answer gives way to the
    // user ID: signed in without rights rather than sent to a password change.
    EXPECT_EQ(r.SignIn(QStringLiteral("ann"), QStringLiteral("pw"), 12), 7);
    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[0].toString(), QStringLiteral("ann"));
    EXPECT_EQ(sent[1].toString(), QStringLiteral("pw"));
    EXPECT_EQ(sent[2].toString(), QStringLiteral("203.0.113.9"));
    EXPECT_EQ(VarToInt(sent[3]), 12);
    EXPECT_GE(VarToDateTime(sent[4]), before);
    EXPECT_EQ(VarToInt(sent[5]), 2);

    EXPECT_EQ(r.Session().ID, 55);
    EXPECT_EQ(r.Session().UserID, 7);
    EXPECT_EQ(r.User()->ID(), 7);
    // The token is no session of this server: the rights fail to load, and
    // that is reported. Messaging takes live sessions only, so it refuses
    // this one.
    EXPECT_GE(r.Errors.size(), 1);
    EXPECT_EQ(r.User()->Privileges(30020, 0), 0);
    EXPECT_FALSE(r.TransportClient()->MessagingActive());
}

TEST_F(SignInEndToEnd, RefusalsAreNegative)
{
    TLinkedResources r(Server.Port());
    EXPECT_LT(r.SignIn(QStringLiteral("admin"), QStringLiteral("wrong"), 1), 0);
    EXPECT_TRUE(r.Token().isEmpty());
    EXPECT_FALSE(r.TransportClient()->MessagingActive());

    QVariantList sent;
    ServeLogin(QJsonObject{{"userid", 0}}, &sent);
    EXPECT_EQ(r.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), -1);

    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login"),
                        QStringLiteral("(SERVER) Account is locked. "));
    EXPECT_EQ(r.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), -1);
    ASSERT_EQ(r.BillBoard.size(), 1);
    EXPECT_FALSE(r.BillBoard[0].contains(QStringLiteral("(SERVER)")));
    EXPECT_TRUE(r.BillBoard[0].endsWith(QStringLiteral("Account is locked."))) << r.BillBoard[0].toStdString();
    EXPECT_EQ(r.User()->ID(), -1);
}

TEST_F(SignInEndToEnd, DemoAdministratorSessionAndNameCache)
{
    TLinkedResources a(Server.Port());
    const int id = a.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(a.Errors.isEmpty()) << a.Errors.join('\n').toStdString();
    EXPECT_EQ(a.User()->Name(), QStringLiteral("admin"));
    EXPECT_EQ(a.User()->LoginLocationID(), 1);
    EXPECT_TRUE(a.User()->Granted(30020, 0x8000, 0));
    EXPECT_TRUE(a.User()->Granted(30020, 2, QStringList{QStringLiteral("1")}));
    EXPECT_TRUE(a.TransportClient()->MessagingActive());

    a.LoadSettings();
    EXPECT_EQ(a.GlobalSettings()->PostalCodeFormat(), QStringLiteral("99999{-9999}"));
    EXPECT_EQ(a.GlobalSettings()->DefaultPayorInvoiceStyleID(), 17);
    EXPECT_EQ(a.GlobalSettings()->SubjectiveCaption(), QStringLiteral("Subject"));
    EXPECT_EQ(a.PostalCodeFormat(1), QStringLiteral("X9X 9X9"));
    ASSERT_NE(a.User()->Settings(), nullptr);
    EXPECT_TRUE(a.User()->Settings()->StartUpScreen().isEmpty());
    ASSERT_NE(a.GetDBDefaultValues(QStringLiteral("client")), nullptr);
    EXPECT_EQ(a.GetDBDefaultValues(QStringLiteral("CLIENT"))->Values(QStringLiteral("USER_ID")), QString::number(id));
    EXPECT_TRUE(a.GetCountryRegions(2).contains(QStringLiteral("Illinois=")));
    const int queue = a.BeginQueue(QStringLiteral("1,2,3"));
    EXPECT_GT(queue, 0);
    a.EndQueue(queue);

    // A second workstation loads the names once, then gets only what changed.
    TLinkedResources b(Server.Port());
    ASSERT_GT(b.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
    const QString first = b.Caches()->LookupClientGroupNames(QString());
    EXPECT_TRUE(first.contains(QStringLiteral("Smith, Ann|5/14/1961=")));
    EXPECT_TRUE(first.contains(QStringLiteral("Tuesday Balance Class=")));
    EXPECT_FALSE(first.contains(QStringLiteral("Patel"))); // a doctor is neither client nor group
    const int loaded = b.Rows.value(QStringLiteral("ClientGroupNames"));
    EXPECT_EQ(loaded, first.count(QStringLiteral("\r\n")));

    {
        std::unique_ptr<TSOAClientQuery> q(new TSOAClientQuery(a.TransportClient(), QStringLiteral("SERVICE_CONTACT")));
        q->CreateField(QStringLiteral("ID"), ftInteger);
        q->CreateField(QStringLiteral("CONTACT_TYPE"), ftString, 2);
        q->CreateField(QStringLiteral("DISPLAY_NAME"), ftString, 128);
        q->CreateField(QStringLiteral("LOCATION_ID"), ftInteger);
        q->TableName = QStringLiteral("CONTACT");
        q->KeyFields = QStringLiteral("ID");
        q->Open();
        q->AppendRecord({900, QStringLiteral("PT"), QStringLiteral("Young, Zoe"), 1});
        a.TransportClient()->ApplyChange(QStringLiteral("Client.Contact"), q.get());
    }
    const QString grown = b.Caches()->LookupClientGroupNames(QString());
    EXPECT_TRUE(grown.contains(QStringLiteral("Young, Zoe=900\r\n")));
    EXPECT_EQ(grown.count(QStringLiteral("\r\n")), loaded + 1);
    EXPECT_EQ(b.Rows.value(QStringLiteral("ClientGroupNames")), 1); // only the new row travelled

    // The fee listing and the office's schedule names come the same way.
    EXPECT_TRUE(b.Caches()->LookupFeeCodes(QStringLiteral("ID"), 1, false, 0).contains(QStringLiteral("97110|")));
    EXPECT_TRUE(b.Caches()->LookupClientGroupNames(1, QStringLiteral("PT")).contains(QStringLiteral("Young, Zoe=900")));

    // Signing out leaves nothing behind.
    const int sessions = Server.SessionCount();
    a.SignOut();
    EXPECT_EQ(Server.SessionCount(), sessions - 1);
    EXPECT_EQ(a.Session().ID, -1);
    EXPECT_EQ(a.Session().UserID, -1);
    EXPECT_TRUE(a.Token().isEmpty());
    EXPECT_EQ(a.User()->ID(), -1);
    EXPECT_EQ(a.GetDBDefaultValues(QStringLiteral("CLIENT")), nullptr);
    EXPECT_FALSE(a.TransportClient()->MessagingActive());
    b.SignOut();
    EXPECT_EQ(b.Caches()->FeeListing()->Rev, -1);
    EXPECT_EQ(b.Caches()->FeeListing()->Dataset(), nullptr);
}

// A report screen's list of clients and groups, filled from the name cache,
// drops a client who moves to an office where its user holds no right the
// next time a screen fills it, while he is still signed in; the
// administrator, whose rights hold at both offices, keeps him.
TEST_F(SignInEndToEnd, AReportsClientListDropsAClientWhoMovedOutOfItsUsersOffices)
{
    const int user = Server.AddUser(QStringLiteral("journalist"), QStringLiteral("Journal#2026"), QString(), 1);
    Server.SetPrivilege(user, 1, 30040, 0x8000 | 7); // the invoice journal, at the first office only
    TLinkedResources biller(Server.Port());
    ASSERT_GT(biller.SignIn(QStringLiteral("journalist"), QStringLiteral("Journal#2026"), 1), 0);
    TLinkedResources admin(Server.Port());
    ASSERT_GT(admin.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
    const auto lists = [](TLinkedResources &AResources, int AClient) {
        for (const QString &line : VarToLines(AResources.Caches()->LookupClientGroupNames(QStringLiteral("CG"))))
            if (line.endsWith(QLatin1Char('=') + QString::number(AClient)))
                return true;
        return false;
    };
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM CLIENT WHERE ID = 101")).toInt(), 1);
    ASSERT_TRUE(lists(biller, 101));
    ASSERT_TRUE(lists(admin, 101));
    Server.Exec(QStringLiteral("UPDATE CLIENT SET LOCATION_ID = 2 WHERE ID = 101"));
    EXPECT_FALSE(lists(biller, 101)) << "moved to the office where the biller holds no right";
    EXPECT_TRUE(lists(admin, 101));
    EXPECT_TRUE(biller.Errors.isEmpty()) << biller.Errors.join('\n').toStdString();
}
