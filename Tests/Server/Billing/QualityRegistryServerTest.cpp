// The quality registry's post on the demo server and a loopback registry:
// only a user who may submit has an encounter posted, with the office's
// account the server adds; a registry that echoes the request hands the
// password on to nobody; a resend posts nothing again; a service that reports
// no measure is not posted.
#include "DemoServerTest.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraOutsideCall.h"
#include "TestHttpsServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <gtest/gtest.h>

#include <memory>

namespace QualityRegistryServerTestLocal {

class QualityRegistryServer : public TDemoServerTest
{
protected:
    const TTestCertificate Cert = MakeTestCertificate();
    std::unique_ptr<TTestHttpsServer> Registry;

    void SetUp() override
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
        Registry = std::make_unique<TTestHttpsServer>(Cert);
        TDemoServerTest::SetUp();
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO CONNECTOR_SETTINGS (NAME, VALUE) VALUES ('PATIENT360_URL', ?)"),
                    {Registry->Url(QStringLiteral("/api/v1/"))});
        // A visit and its BMI code, billed at the main office, whose registry account the demo keeps.
        for (const auto &[id, code] : {std::pair{5601, "97110"}, std::pair{5602, "G8420"}})
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, PROVIDER_ID) "
                                       "SELECT ?, 305, '2026-11-16', ID, 221 FROM FEE WHERE CODE = ? ORDER BY ID LIMIT 1"),
                        {id, QString::fromLatin1(code)});
    }
};

} // namespace QualityRegistryServerTestLocal

using QualityRegistryServerTestLocal::QualityRegistryServer;

TEST_F(QualityRegistryServer, OnlyASubmitterHasAnEncounterPostedOnceWithAPasswordNoReplyHolds)
{
    const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("b1ller-pw"), QStringLiteral("Bea Biller"), 1);
    Server.SetPrivilege(biller, 1, 10012, 0x8000);
    std::unique_ptr<TKalmoraAppTransportClient> client;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(client, Server.Port(), QStringLiteral("biller"), QStringLiteral("b1ller-pw"), 1));
    const QString encounter = QStringLiteral(R"({"measure": "128", "encounter": {"numerator": "G8420"}})");
    const auto post = [&](int AService, const QString &ARequestID) {
        QVariant answer;
        KalmoraWaitOffThread([&] {
            answer = client->CallFunc(Report, QStringLiteral("PostPatient360"), {AService, encounter, ARequestID});
        });
        return answer.toString();
    };
    EXPECT_ANY_THROW(post(5602, QStringLiteral("p-1"))) << "not a user who may submit";
    EXPECT_EQ(Registry->RequestCount, 0);

    Server.SetPrivilege(biller, 1, 20600, 0x8000);
    // Without a handler the registry echoes what it got.
    const QString answer = post(5602, QStringLiteral("p-2"));
    ASSERT_EQ(Registry->RequestCount, 1);
    EXPECT_EQ(Registry->LastTarget, QStringLiteral("/api/v1/2026/encounters/"));
    const QJsonObject sent = QJsonDocument::fromJson(Registry->LastBody).object();
    EXPECT_EQ(sent.value(QStringLiteral("user")).toObject().value(QStringLiteral("password")).toString(),
              QStringLiteral("demo360"));
    EXPECT_EQ(sent.value(QStringLiteral("measure")).toString(), QStringLiteral("128"));
    EXPECT_TRUE(answer.startsWith(QLatin1String("reply:"))) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QLatin1String("demo360"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QLatin1String("\"password\": \"******\""))) << answer.toStdString();

    EXPECT_EQ(post(5602, QStringLiteral("p-2")), answer) << "a resend answers as the post did";
    EXPECT_EQ(Registry->RequestCount, 1);
    EXPECT_ANY_THROW(post(5601, QStringLiteral("p-3"))) << "the visit reports no measure";
    EXPECT_EQ(Registry->RequestCount, 1);
}
