// Passwords, keys and tokens held in the practice's settings: a user without
// the security right reads them masked, whichever function serves them and
// however the rows travel, and a mask sent back in a save keeps the stored
// secret. The reads an operation of the client needs serve the secret to the
// users of that operation only.
#include "../ServerFixture.h"

#include "Core/KalmoraServerAccess.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraSecretColumns.h"
#include "Catalogue/KalmoraServices.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Catalogue/SOAService.h"
#include "KalmoraClaimUpload.h"
#include "KalmoraOutsideCall.h"
#include "KalmoraSFTP.h"
#include "KalmoraServerMail.h"
#include "SOADataStream.h"
#include "SOAPool.h"
#include "TestHttpsServer.h"
#include "TestSmtpServer.h"
#include "TestSshd.h"
#include "TransportResources.h"
#include "Variants.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <memory>
#include <tuple>

namespace SecretsServerTestLocal {

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

// A save of one settings row changing the given columns, as a client sends
// it after reading the row (originals as read).
TSOARequest SettingsSave(const QString &AToken, int AID, const QVariantMap &AWas, const QVariantMap &ANow)
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("KALMORA");
    set.KeyFields = QStringLiteral("ID");
    set.Fields.append({QStringLiteral("ID"), ftInteger, 0, QStringLiteral("KALMORA.ID"), true, false});
    TSOAChange c;
    c.Kind = usModified;
    c.Values << AID;
    c.OriginalValues << AID;
    for (auto it = ANow.constBegin(); it != ANow.constEnd(); ++it) {
        set.Fields.append({it.key(), ftString, 64, QStringLiteral("KALMORA.") + it.key(), false, false});
        c.Values << it.value();
        c.OriginalValues << AWas.value(it.key());
    }
    set.Changes.push_back(c);
    TSOARequest r;
    r.Kind = TSOARequest::rkResolve;
    r.Service = Lookup;
    r.Func = QStringLiteral("GlobalSettings");
    r.Token = AToken;
    r.Changes = SOAEncodeChanges(set);
    return r;
}

} // namespace SecretsServerTestLocal

class SecretsServerTest : public ServerTest
{
protected:
    int SettingsID = 0;
    void SetUp() override
    {
        ServerTest::SetUp();
        Server.Exec(QStringLiteral("INSERT INTO KALMORA (ID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM KALMORA)"));
        SettingsID = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM KALMORA")).toInt();
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = 'mail.example', SMTP_PASSWORD = 'mail-secret'"));
        // The clerk keeps the practice's other settings; the administrator changes rights.
        Server.SetPrivilege(Clerk, Office, 40140, 0x8000 | 2);
        Server.SetPrivilege(Admin, Office, KalmoraUserDetailModuleID, 0x8000 | 1 | 2 | 4);
        Server.SetPrivilege(Admin, Office, 40140, 0x8000 | 2);
    }

    QString StoredPassword()
    {
        return Server.Scalar(QStringLiteral("SELECT SMTP_PASSWORD FROM KALMORA WHERE ID = ?"), {SettingsID}).toString();
    }

    // The SMTP password as the user reads the settings, whole or in parts.
    QString ReadPassword(TKalmoraAppTransportClient &AClient, bool AParts)
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = SecretsServerTestLocal::Lookup;
        r.Func = QStringLiteral("GlobalSettings");
        r.Statement = QStringLiteral("@GlobalSettings");
        r.Token = AClient.Session();
        TSOAConnectionPool pool;
        ActivateLocalPool(pool, Server.Port());
        QByteArray parts;
        TSOAPartSink sink;
        if (AParts) {
            r.Options = TSOARequest::roParts;
            sink = [&](const QByteArray &APart, bool) {
                if (parts.isEmpty()) // a copy: the part shares its frame's bytes
                    parts = QByteArray(APart.constData(), APart.size());
            };
        }
        const TSOAReply reply = pool.Call(r, sink);
        EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        EXPECT_EQ(!parts.isEmpty(), AParts) << "parts as asked";
        const QByteArray stream = parts.isEmpty() ? reply.ResultStream : parts;
        TSOADataStreamReader rows(stream);
        std::vector<QVariant> values(size_t(rows.Fields().size()) + 1);
        for (qsizetype i = 0; i < rows.Fields().size(); ++i)
            if (rows.Fields()[i].Name == QLatin1String("SMTP_PASSWORD") && rows.NextRow(values.data()))
                return values[size_t(i)].toString();
        ADD_FAILURE() << "no SMTP_PASSWORD";
        return QString();
    }
};

TEST_F(SecretsServerTest, AUserWithoutTheSecurityRightReadsTheMask)
{
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    auto admin = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // Enough rows that a caller who asks for parts gets the first ahead of the reply.
    Server.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                               "INSERT INTO KALMORA (ID, SMTP_HOST, SMTP_PASSWORD) SELECT 1000 + i, "
                               "printf('%.1000c', 'h'), 'mail-secret' FROM n"));
    for (const bool parts : {false, true}) {
        SCOPED_TRACE(parts ? "in parts" : "whole");
        EXPECT_EQ(ReadPassword(*clerk, parts), KalmoraSecretMask());
        EXPECT_EQ(ReadPassword(*admin, parts), QStringLiteral("mail-secret"));
    }
    // Unset stays visibly unset.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_PASSWORD = NULL"));
    EXPECT_EQ(ReadPassword(*clerk, false), QString());
}

TEST_F(SecretsServerTest, TheMaskSentBackKeepsTheSecretAndANewValueReplacesIt)
{
    using SecretsServerTestLocal::SettingsSave;
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, Server.Port());
    const QVariantMap read{{QStringLiteral("SMTP_HOST"), QStringLiteral("mail.example")},
                           {QStringLiteral("SMTP_PASSWORD"), KalmoraSecretMask()}};
    // Another setting changed, the password left as read.
    QVariantMap now = read;
    now[QStringLiteral("SMTP_HOST")] = QStringLiteral("smtp.example");
    TSOAReply r = pool.Call(SettingsSave(clerk->Session(), SettingsID, read, now));
    ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
    EXPECT_EQ(StoredPassword(), QStringLiteral("mail-secret"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SMTP_HOST FROM KALMORA WHERE ID = ?"), {SettingsID}).toString(),
              QStringLiteral("smtp.example"));
    // A new password typed over the mask is written, though its old value was never seen.
    now = read;
    now[QStringLiteral("SMTP_PASSWORD")] = QStringLiteral("changed-secret");
    r = pool.Call(SettingsSave(clerk->Session(), SettingsID, read, now));
    ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
    EXPECT_EQ(StoredPassword(), QStringLiteral("changed-secret"));
}

TEST_F(SecretsServerTest, OperationsGetTheirSecretOnlyWithTheirRight)
{
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Mail goes out through the server: no function hands out the mail password.
    EXPECT_THROW(clerk->CallFunc(SecretsServerTestLocal::Lookup, QStringLiteral("MailPassword"), {}), std::exception);
    // The operations the client carries out itself with a secret: card
    // payments (recording a payment), reminder calls (the phone calling
    // screen's right) and the home-exercise platform (a provider's or a
    // client's platform actions). Each read gives the secret to a user
    // holding the operation's right only, and no other read does.
    const int payments = Server.TableModules(QStringLiteral("PAYMENT_HEADER")).value(0);
    const struct
    {
        const char *Service, *Func;
        int Module, Mask;
    } operations[] = {
        {"SERVICE_OPERATION", "DetectXCharge", payments, 0x8000 | 1},
        {"SERVICE_SCHEDULE", "PHONE_CALLS", 20190, 0x8000},
        {"SERVICE_SCHEDULE", "APPOINTMENT_PHONECALL", 20190, 0x8000},
        {"SERVICE_LOOKUP", "PHYSIOTEC_CONFIG", 20180, 0x8000},
        {"SERVICE_LOOKUP", "PHYSIOTEC_CONFIG", 20170, 0x8000},
    };
    for (const auto &op : operations) {
        SCOPED_TRACE(std::string(op.Func) + " " + std::to_string(op.Module));
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND ACTION_ID IN (?, 20190, 20180, "
                                   "20170)"),
                    {Clerk, payments});
        TSOARequest read;
        read.Kind = TSOARequest::rkQuery;
        read.Service = QLatin1String(op.Service);
        read.Func = QLatin1String(op.Func);
        read.Statement = QLatin1Char('@') + read.Func;
        TKalmoraServer::TCall call{read, {}};
        ASSERT_TRUE(Server.FindSession(clerk->Session(), call.Session));
        EXPECT_FALSE(Server.MaySeeSecrets(call));
        Server.SetPrivilege(Clerk, Office, op.Module, op.Mask);
        EXPECT_TRUE(Server.MaySeeSecrets(call));
        // Another function's read stays masked for the same user.
        read.Func = QStringLiteral("GlobalSettings");
        EXPECT_FALSE(Server.MaySeeSecrets(TKalmoraServer::TCall{read, call.Session}));
    }
}

// The accounts' secrets the settings screens show: a user who may open those
// screens but lacks the security right reads the mask, the administrator the
// value; the home-exercise platform's password goes to a user of the platform.
TEST(SecretsDemo, AccountSecretsOfTheSettingsScreensReadMaskedWithoutTheSecurityRight)
{
    InstallKalmoraServiceRegistry(); // the queries below are opened by their parameters' names
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    const int office = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
    const int payor = server.Scalar(QStringLiteral("SELECT MIN(PAYOR_ID) FROM PAYOR_GROUPNUMBER")).toInt();
    const int reader = server.AddUser(QStringLiteral("reader"), QStringLiteral("Reader#2026"), QString(), office);
    for (const int module : {40160, 40190, 10021})
        server.SetPrivilege(reader, office, module, 0x8000 | 2);
    server.Exec(QStringLiteral("UPDATE PAYOR_GROUPNUMBER SET PASS_CODE = 'portal-code'"));
    server.Exec(QStringLiteral("UPDATE PHYSIOTEC SET PW = 'platform-pw'"));
    const int platformOffice = server.Scalar(QStringLiteral("SELECT MIN(LOCATION_ID) FROM PHYSIOTEC")).toInt();
    // The platform's settings are read on the client record.
    server.SetPrivilege(reader, office, KalmoraScreens::ClientRecord, 0x8000);
    const struct
    {
        const char *Service, *Func, *Param;
        int Value;
        const char *Field, *Secret;
    } reads[] = {
        {"SERVICE_LOOKUP", "PHONE_CALLING", nullptr, 0, "PASS_WORD", "calls-pw"},
        {"SERVICE_LOOKUP", "WEBPORTAL_ZARIRUDARIREDS", nullptr, 0, "XCHARGE_AUTHKEY", "gateway-key"},
        {"SERVICE_CONTACT", "PAYOR_GROUPNUMBER", "PayorID", payor, "PASS_CODE", "portal-code"},
        {"SERVICE_LOOKUP", "PHYSIOTEC_CONFIG", "LocationID", platformOffice, "PW", "platform-pw"},
    };
    for (const auto &[user, password] : {std::pair{"admin", "admin"}, std::pair{"reader", "Reader#2026"}}) {
        TKalmoraAppTransportClient c;
        c.Start(QStringLiteral("127.0.0.1"), server.Port());
        c.Login(QString::fromLatin1(user), QString::fromLatin1(password), office, 2);
        ASSERT_FALSE(c.Session().isEmpty()) << user;
        for (const auto &r : reads) {
            SCOPED_TRACE(std::string(user) + " " + r.Func);
            server.Exec(QStringLiteral("UPDATE PHONE_CALLING SET PASS_WORD = 'calls-pw'"));
            server.Exec(QStringLiteral("UPDATE WEB_PAYMENT_GATEWAY SET XCHARGE_AUTHKEY = 'gateway-key'"));
            const QStringList params = r.Param ? QStringList{QLatin1String(r.Param)} : QStringList();
            const QVariantList values = r.Param ? QVariantList{r.Value} : QVariantList();
            std::unique_ptr<TSOAClientQuery> rows(
                c.OpenQuery(QLatin1String(r.Service), QLatin1String(r.Func), params, values));
            ASSERT_TRUE(rows);
            QStringList read;
            // (an office without an account reads empty)
            for (rows->First(); !rows->Eof(); rows->Next())
                if (const QString value = rows->FieldByName(QLatin1String(r.Field))->AsString(); !value.isEmpty())
                    read << value;
            read.removeDuplicates();
            const QString shown = QLatin1String(user) == QLatin1String("admin") ? QLatin1String(r.Secret)
                                                                                : KalmoraSecretMask();
            EXPECT_EQ(read, QStringList{shown});
        }
    }
    // A user of the platform reads its password as the client signs in with it.
    server.SetPrivilege(reader, office, 20180, 0x8000);
    TKalmoraAppTransportClient c;
    c.Start(QStringLiteral("127.0.0.1"), server.Port());
    c.Login(QStringLiteral("reader"), QStringLiteral("Reader#2026"), office, 2);
    std::unique_ptr<TSOAClientQuery> config(c.OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PHYSIOTEC_CONFIG"),
                                                        {QStringLiteral("LocationID")}, {platformOffice}));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->FieldByName(QStringLiteral("PW"))->AsString(), QStringLiteral("platform-pw"));
}

// Every column whose name says it holds a password, key, token or secret is
// marked, or named here as what it is instead: the fields of every service of
// the catalogue and the columns of every table of the demo database.
TEST(SecretColumns, EverySecretLookingColumnIsMarked)
{
    const QRegularExpression secretLike(QStringLiteral("PASS|PWD|(^|_)PW($|_)|SECRET|TOKEN|KEY"));
    const QStringList notSecrets = {
        QStringLiteral("FORCE_PASSWORD_CHANGE"), // a switch
        QStringLiteral("WEB_FORGOTPASSWORD"),    // the portal's link texts
        QStringLiteral("WEB_RESETPASSWORD"),
        // the practice's password rules and a user's password dates
        QStringLiteral("PW_DURATION"), QStringLiteral("PW_EXPIRED"), QStringLiteral("PW_EXPIRES"),
        QStringLiteral("PW_MIN_LENGTH"), QStringLiteral("PW_NUM_REQUIRED"), QStringLiteral("PW_SPECIAL_CHAR_REQUIRED"),
        QStringLiteral("PW_UPPER_CHAR_REQUIRED"),
        // the fee guide's key of a service on the auto-insurance forms: a code
        QStringLiteral("PMSGSKEY"), QStringLiteral("ESTIMATED_PMSGSKEY"), QStringLiteral("SUPPLEMENTARY_GS_PMSGSKEY"),
        QStringLiteral("PASSIVE_SCAPULAR_ADDUCTION"), // a measurement of an evaluation
        // what a remittance payment is known by, so it posts once: payer, trace and lines
        QStringLiteral("POSTED_KEY"), QStringLiteral("POSTED_FEE_KEY"), QStringLiteral("PAYER_KEY"),
    };
    QStringList unmarked;
    const auto check = [&](const QString &AName, const QString &AWhere) {
        const QString name = AName.toUpper();
        // Password hashes and session tokens never leave the server at all.
        if (name.contains(secretLike) && !KalmoraSecretColumn(name) && !notSecrets.contains(name)
            && !HiddenColumnName(name))
            unmarked << AWhere + QLatin1Char('.') + name;
    };
    for (const char *service : {"SERVICE_SECURITY", "SERVICE_SEQUENCE", "SERVICE_STORAGE", "SERVICE_CLIENTSTORAGE",
                                "SERVICE_HOUSEKEEPING", "SERVICE_LOOKUP", "SERVICE_CONTACT", "SERVICE_INVOICE",
                                "SERVICE_SCHEDULE", "SERVICE_OPERATION", "SERVICE_DOCUMENTATION", "SERVICE_REPORT"}) {
        const TSOACustomService *s = TSOACustomService::GetService(QLatin1String(service));
        ASSERT_NE(s, nullptr) << service;
        for (const TSOAFields *set : s->FieldSets())
            for (const auto &f : set->Fields())
                check(f->Name, QLatin1String(service));
    }
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery tables = SQLExec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (tables.next())
            for (const QString &column : TKalmoraServer::TableColumns(db, tables.value(0).toString()))
                check(column, tables.value(0).toString());
    });
    unmarked.removeDuplicates();
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(QStringLiteral(", ")).toStdString();
}

// The demo's Front Desk user opens the practice settings as her screens do:
// the mail password reads as the mask; the administrator sees it.
TEST(SecretsDemo, FrontDeskReadsTheMailPasswordMasked)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_PASSWORD = 'mail-secret'"));
    for (const auto &[user, password, shown] : {std::tuple{"maria", "Maria#2026", "******"},
                                                std::tuple{"admin", "admin", "mail-secret"}}) {
        SCOPED_TRACE(user);
        TKalmoraAppTransportClient c;
        c.Start(QStringLiteral("127.0.0.1"), server.Port());
        c.Login(QString::fromLatin1(user), QString::fromLatin1(password), 1, 2);
        ASSERT_FALSE(c.Session().isEmpty());
        std::unique_ptr<TSOAClientQuery> global(
            c.OpenQuery(SecretsServerTestLocal::Lookup, QStringLiteral("GlobalSettings"), {2}));
        ASSERT_TRUE(global);
        EXPECT_EQ(global->FieldByName(QStringLiteral("SMTP_PASSWORD"))->AsString(), QString::fromLatin1(shown));
    }
}

// The practice's and the fax account: a user who reads their passwords masked
// hands the server a composed message and the server sends it, signed in with
// the password it keeps; a connection check signs in without sending.
TEST_F(SecretsServerTest, TheServerMailsThroughAnAccountWhosePasswordTheUserReadsMasked)
{
    InstallKalmoraServiceRegistry();
    Server.SetPrivilege(Clerk, Office, 20150, 0x8000); // mails appointment notifications
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    TTransportResourcesBase resources(*clerk);
    struct
    {
        TKalmoraMailAccountKind Kind;
        const char *Account, *Password;
    } const cases[] = {{TKalmoraMailAccountKind::Practice, "clinic", "mail-secret"},
                       {TKalmoraMailAccountKind::Fax, "fax", "fax-secret"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Account);
        TTestSmtpServer smtp(TTestSmtpServer::StartTls);
        const TSeamOverride certificates(KalmoraMailSeams::CAFile, std::function([&smtp] { return smtp.CAFile(); }));
        smtp.Account = QString::fromLatin1(c.Account);
        smtp.Password = QString::fromLatin1(c.Password);
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = ?, SMTP_PORT = ?, SMTP_SSL_TYPE = 'E', "
                                   "SMTP_USERNAME = 'clinic', SMTP_PASSWORD = 'mail-secret'"),
                    {c.Kind == TKalmoraMailAccountKind::Practice ? QStringLiteral("localhost") : QString(),
                     smtp.Port().toInt()});
        Server.Exec(QStringLiteral("DELETE FROM FAX_SETTINGS"));
        Server.Exec(QStringLiteral("INSERT INTO FAX_SETTINGS (LOCATION_ID, USER_ID, SMTP_HOST, SMTP_PORT, "
                                   "SMTP_SSL_TYPE, SMTP_USERNAME, SMTP_PASSWORD) VALUES (?, 0, 'localhost', ?, 'E', "
                                   "'fax', 'fax-secret')"),
                    {Office, smtp.Port().toInt()});
        std::unique_ptr<TDataSet> fax(clerk->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("FaxSettings"),
                                                       {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                                                       {Clerk, Office}));
        ASSERT_TRUE(fax && fax->Active());
        EXPECT_EQ(fax->FieldByName(QStringLiteral("SMTP_PASSWORD"))->AsString(), KalmoraSecretMask());

        TKalmoraServerMailClient mail(&resources, c.Kind);
        mail.EmailFrom = QStringLiteral("desk@clinic.test");
        ASSERT_TRUE(mail.Connect(QString(), KalmoraSecretMask())) << mail.ErrorMessage().toStdString();
        EXPECT_TRUE(smtp.Messages.empty());
        EXPECT_EQ(mail.MailSync(QStringLiteral("pat@home.test"), QStringLiteral("gp@doc.test"), QStringLiteral("Hello"),
                                QStringLiteral("Text"), {}),
                  QString());
        ASSERT_EQ(smtp.Messages.size(), 1u);
        EXPECT_EQ(smtp.Messages[0].User, QString::fromLatin1(c.Account));
        EXPECT_TRUE(smtp.Messages[0].OverTls);
        EXPECT_EQ(smtp.Messages[0].EnvelopeFrom, QStringLiteral("desk@clinic.test"));
        EXPECT_EQ(smtp.Messages[0].EnvelopeTo, (QStringList{QStringLiteral("pat@home.test"), QStringLiteral("gp@doc.test")}));
        EXPECT_EQ(smtp.Messages[0].Header("Subject"), QStringLiteral("Hello"));

        // The mail server's refusal comes back as the error the caller shows.
        smtp.FailWith.insert(QStringLiteral("RCPT"), "550 5.1.1 No such user");
        const QString refused = mail.MailSync(QStringLiteral("nobody@home.test"), QString(), QStringLiteral("Hello"),
                                              QStringLiteral("Text"), {});
        EXPECT_TRUE(refused.contains(QStringLiteral("550"))) << refused.toStdString();
        EXPECT_EQ(smtp.Messages.size(), 1u);
    }
    // No account set up: said, not sent.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = NULL"));
    Server.Exec(QStringLiteral("DELETE FROM FAX_SETTINGS"));
    TKalmoraServerMailClient mail(&resources, TKalmoraMailAccountKind::Practice);
    EXPECT_FALSE(mail.Connect(QString(), QString()));
    EXPECT_EQ(mail.ErrorMessage(), QStringLiteral("The Email Account settings are incomplete!"));
}

// A mail request resent under its request ID (its reply was lost) answers as
// the first did and mails nothing again; the ID with another message is
// refused; another ID is another mail.
TEST_F(SecretsServerTest, AResentMailRequestIsSentOnce)
{
    Server.SetPrivilege(Clerk, Office, 20150, 0x8000); // mails appointment notifications
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    TTestSmtpServer smtp(TTestSmtpServer::Plain);
    smtp.Account = QStringLiteral("clinic");
    smtp.Password = QStringLiteral("mail-secret");
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = 'localhost', SMTP_PORT = ?, SMTP_SSL_TYPE = NULL, "
                               "SMTP_USERNAME = 'clinic'"),
                {smtp.Port().toInt()});
    const auto send = [&](const QByteArray &ABody, const QString &ARequestID) {
        QVariant answer;
        KalmoraWaitOffThread([&] {
            answer = clerk->CallFunc(QStringLiteral("SERVICE_REPORT"), QStringLiteral("SendMail"),
                                     {QStringLiteral("PRACTICE"), QStringLiteral("desk@clinic.test"),
                                      QStringLiteral("pat@home.test"),
                                      "Subject: Hello\r\n\r\n" + ABody + "\r\n", ARequestID});
        });
        return answer.toString();
    };
    EXPECT_EQ(send("Text", QStringLiteral("mail-1")), QString());
    EXPECT_EQ(send("Text", QStringLiteral("mail-1")), QString());
    EXPECT_EQ(smtp.Messages.size(), 1u);
    EXPECT_THROW(send("Other text", QStringLiteral("mail-1")), ESOAError);
    EXPECT_EQ(smtp.Messages.size(), 1u);
    EXPECT_EQ(send("Text", QStringLiteral("mail-2")), QString());
    EXPECT_EQ(smtp.Messages.size(), 2u);
}

// The clearing house's real-time eligibility: the clinic's password there
// reads masked for a user of the client record, and the server posts her
// request with it; without the client record's right nothing is posted.
TEST_F(SecretsServerTest, TheServerPostsAnEligibilityRequestWithAPasswordTheUserReadsMasked)
{
    const TTestCertificate cert = MakeTestCertificate();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates({cert.Certificate});
    QSslConfiguration::setDefaultConfiguration(tls);
    TTestHttpsServer house(cert);
    Server.Exec(QStringLiteral("INSERT INTO CLEARING_HOUSE (ID, DESCRIPTION, WEB_API_ADDRESS, WEB_API_USERNAME, "
                               "WEB_API_PASSWORD, DELETED) VALUES (77, 'House', ?, 'clinic', 'a&b=secret', 'N')"),
                {house.Url(QStringLiteral("/realtime"))});
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    TTransportResourcesBase resources(*clerk);
    const auto post = [&] {
        return VarToStr(KalmoraCallActingOnce(resources, QStringLiteral("SERVICE_REPORT"),
                                              QStringLiteral("PostEligibility"), {77, QStringLiteral("ISA*00*~")}));
    };
    EXPECT_THROW(post(), ESOAError);
    EXPECT_EQ(house.RequestCount, 0);

    Server.SetPrivilege(Clerk, Office, 10011, 0x8000);
    TSOARequest read;
    read.Kind = TSOARequest::rkQuery;
    read.Service = QStringLiteral("SERVICE_REPORT");
    read.Func = QStringLiteral("InsuranceEligibility");
    TKalmoraServer::TCall call{read, {}};
    ASSERT_TRUE(Server.FindSession(clerk->Session(), call.Session));
    EXPECT_FALSE(Server.MaySeeSecrets(call));

    EXPECT_TRUE(post().startsWith(QLatin1String("reply:UserID=clinic&")));
    EXPECT_EQ(house.RequestCount, 1);
    const QUrlQuery fields(QString::fromLatin1(house.LastBody));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("Password"), QUrl::FullyDecoded), QStringLiteral("a&b=secret"));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("Data"), QUrl::FullyDecoded), QStringLiteral("ISA*00*~"));
}

// Claim files: the clearing house's SFTP password is read by no user who
// posts invoices, and the server uploads her file as the house's stored
// login. A host key seen first is put to her, kept for the house once she
// accepts it, and refused when it changes; a resend uploads nothing again;
// without the right to edit invoices nothing is uploaded.
TEST_F(SecretsServerTest, TheServerUploadsAClaimFileWithALoginNoUserReads)
{
    TTestSshd sshd;
    sshd.Start();
    if (!sshd.Skip.isEmpty())
        GTEST_SKIP() << sshd.Skip.toStdString();
    const QString inbox = sshd.Inbox();
    Server.Exec(QStringLiteral("INSERT INTO CLEARING_HOUSE (ID, DESCRIPTION, SFTP_ADDRESS, SFTP_PORT, SFTP_USERNAME, "
                               "SFTP_PASSWORD, SFTP_UPLOADFOLDER, DELETED) VALUES (63400, 'Loopback Claims', "
                               "'127.0.0.1', ?, ?, 'sftp-secret', ?, 'N')"),
                {sshd.Port, sshd.UserName, inbox});
    Server.Exec(QStringLiteral("INSERT INTO PAYOR (ID, CLEARINGHOUSE_ID) VALUES (63401, 63400)"));
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, PARTY_ID, INVOICESTYLE_ID, DELETED) VALUES "
                               "(63402, 63403, 63401, 17, 'N')"));
    // The test's sshd takes only its user key; the server offers it first.
    const TSeamOverride key(KalmoraClaimFileSeams::SFTPClientSetup,
                            std::function<void(TKalmoraSFTPClient &)>([&sshd](TKalmoraSFTPClient &AClient) {
                                AClient.PrivateKeyFile = sshd.Path(QStringLiteral("user_key"));
                            }));
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    const auto upload = [&](const QString &AName, const QString &AAccepted, const QString &ARequestID) {
        QVariant answer;
        KalmoraWaitOffThread([&] {
            answer = clerk->CallFunc(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("UploadClaimFile"),
                                     {63400, AName, QStringLiteral("ISA*00*~"), AAccepted, ARequestID});
        });
        return TKalmoraClaimUploadResult::Decode(answer.toString());
    };
    const auto arrived = [&inbox](const char *AName) {
        return TestSshd::ReadAll(inbox + QLatin1Char('/') + QLatin1String(AName));
    };
    EXPECT_THROW(upload(QStringLiteral("a.TXT"), QString(), QStringLiteral("up-1")), ESOAError);
    EXPECT_TRUE(QDir(inbox).isEmpty());

    Server.SetPrivilege(Clerk, Office, Server.TableModules(QStringLiteral("INVOICE")).value(0), 0x8000 | 2);
    // The password never leaves the server, not even masked, nor to a user
    // who may see secrets: the server uploads the file.
    for (const bool security : {false, true}) {
        if (security)
            Server.SetPrivilege(Clerk, Office, Server.TableModules(QStringLiteral("KALMORA_PRIVILEGES")).value(0),
                                0x8000 | 2);
        std::unique_ptr<TDataSet> house(clerk->OpenQuery(QStringLiteral("SERVICE_INVOICE"),
                                                         QStringLiteral("I837PClearingHouse"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                                         {0, 63403}));
        ASSERT_TRUE(house && house->Active() && house->RecordCount() == 1);
        EXPECT_TRUE(house->FieldByName(QStringLiteral("SFTP_PASSWORD"))->AsString().isEmpty()) << security;
        EXPECT_EQ(house->FieldByName(QStringLiteral("SFTP_USERNAME"))->AsString(), sshd.UserName);
    }

    const TKalmoraClaimUploadResult asked = upload(QStringLiteral("a.TXT"), QString(), QStringLiteral("up-2"));
    EXPECT_TRUE(asked.UnknownKey.startsWith(QLatin1String("SHA256:"))) << asked.UnknownKey.toStdString();
    EXPECT_EQ(asked.Code, -8001);
    EXPECT_TRUE(QDir(inbox).isEmpty());
    const TKalmoraClaimUploadResult sent = upload(QStringLiteral("a.TXT"), asked.UnknownKey, QStringLiteral("up-3"));
    EXPECT_EQ(sent.Code, 0) << sent.Reason.toStdString();
    EXPECT_EQ(arrived("a.TXT"), QByteArray("ISA*00*~"));
    // Its reply lost, the request comes again: answered as before, not sent again.
    QFile::remove(inbox + QStringLiteral("/a.TXT"));
    EXPECT_EQ(upload(QStringLiteral("a.TXT"), asked.UnknownKey, QStringLiteral("up-3")).Code, 0);
    EXPECT_TRUE(QDir(inbox).isEmpty());
    // The accepted key is the house's now: no question.
    const TKalmoraClaimUploadResult known = upload(QStringLiteral("b.TXT"), QString(), QStringLiteral("up-4"));
    EXPECT_EQ(known.Code, 0) << known.Reason.toStdString();
    EXPECT_TRUE(known.UnknownKey.isEmpty());
    EXPECT_EQ(arrived("b.TXT"), QByteArray("ISA*00*~"));

    // The house's key changes: refused, and not put to the user as a new one.
    const QByteArray other = TestSshd::ReadAll(sshd.Path(QStringLiteral("other_host_key.pub"))).split(' ').mid(0, 2).join(' ');
    Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE_HOST_KEYS SET KNOWN_HOSTS = ? WHERE CLEARINGHOUSE_ID = 63400"),
                {QStringLiteral("[127.0.0.1]:%1 %2\n").arg(sshd.Port).arg(QString::fromLatin1(other))});
    const TKalmoraClaimUploadResult changed = upload(QStringLiteral("c.TXT"), QString(), QStringLiteral("up-5"));
    EXPECT_EQ(changed.Code, -8001);
    EXPECT_TRUE(changed.Reason.contains(QLatin1String("has changed"))) << changed.Reason.toStdString();
    EXPECT_TRUE(changed.UnknownKey.isEmpty());
    EXPECT_TRUE(arrived("c.TXT").isEmpty());
}

// The outside services' settings text: its keys and passwords read as the
// mask for a user without the security right, its addresses as stored; the
// administrator reads it whole. A user who texts clients from the client
// record or the book reads the mask as well: the server sends the texts.
TEST_F(SecretsServerTest, TheServiceSettingsTextMasksItsKeysAndPasswords)
{
    for (const auto &[name, value] : {std::pair{"WIREDCLIENT_URL", "https://wc.example/api"},
                                      std::pair{"WIREDCLIENT_API_KEY", "c3b9d2f4-5e6a-4d7c-9f1b-2a8e6c4d0b7f"},
                                      std::pair{"WIREDCLIENT_API_PASSWORD", "7d4c1e9a-b2f6-4a83-8c5d-3e0f9b1a6d27"},
                                      std::pair{"WIREDCLIENT_SUPPORT_EMAIL", "help@wc.example"}})
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO CONNECTOR_SETTINGS (NAME, VALUE) VALUES (?, ?)"),
                    {QString::fromLatin1(name), QString::fromLatin1(value)});
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    auto admin = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    const auto entries = [](TKalmoraAppTransportClient &AClient) {
        QHash<QString, QString> read;
        const QString text =
            AClient.CallFunc(SecretsServerTestLocal::Lookup, QStringLiteral("ConnectorSettings"), {}).toString();
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            read.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        return read;
    };
    const auto masked = entries(*clerk);
    EXPECT_EQ(masked.value(QStringLiteral("WIREDCLIENT_API_KEY")), KalmoraSecretMask());
    EXPECT_EQ(masked.value(QStringLiteral("WIREDCLIENT_API_PASSWORD")), KalmoraSecretMask());
    EXPECT_EQ(masked.value(QStringLiteral("WIREDCLIENT_URL")), QStringLiteral("https://wc.example/api"));
    EXPECT_EQ(masked.value(QStringLiteral("WIREDCLIENT_SUPPORT_EMAIL")), QStringLiteral("help@wc.example"));
    const auto whole = entries(*admin);
    EXPECT_EQ(whole.value(QStringLiteral("WIREDCLIENT_API_KEY")), QStringLiteral("c3b9d2f4-5e6a-4d7c-9f1b-2a8e6c4d0b7f"));
    EXPECT_EQ(whole.value(QStringLiteral("WIREDCLIENT_API_PASSWORD")),
              QStringLiteral("7d4c1e9a-b2f6-4a83-8c5d-3e0f9b1a6d27"));
    for (const int module : {10011, 10030})
        Server.SetPrivilege(Clerk, Office, module, 0x8000);
    EXPECT_EQ(entries(*clerk).value(QStringLiteral("WIREDCLIENT_API_KEY")), KalmoraSecretMask());
}

TEST(SecretSettings, OnlyTheSecretEntriesOfATextAreMasked)
{
    const struct
    {
        const char *Text, *Shown;
    } cases[] = {
        {"WIREDCLIENT_API_KEY=abc\r\nWIREDCLIENT_URL=https://x", "WIREDCLIENT_API_KEY=******\r\nWIREDCLIENT_URL=https://x"},
        {"wiredclient_api_password = p=q\nSCRIVO_URL=u", "wiredclient_api_password =******\nSCRIVO_URL=u"},
        {"INSIG_APITOKEN=t\rAUTH_SECRET=s\r\n", "INSIG_APITOKEN=******\rAUTH_SECRET=******\r\n"},
        {"SMTP_PASSWORD=\r\nPHONECALL_URL=https://c", "SMTP_PASSWORD=\r\nPHONECALL_URL=https://c"}, // unset stays unset
        {"no entry\r\nKEYBOARD=us", "no entry\r\nKEYBOARD=us"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KalmoraMaskSecretSettings(QString::fromLatin1(c.Text)).toStdString(), c.Shown) << c.Text;
}
