// The client record's registration at the home-exercise platform, with the
// development server for the record and a local HTTPS peer for the platform:
// the locale of the preferred language, a missing provider, a refused login,
// an unknown patient registered and a known one updated.
#include "ClientRecordEndToEnd.h"
#include "../../Support/TestHttpsServer.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelFocusTools.h"
#include "Kalmora.Resources.Connectors.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"

#include <QApplication>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace OutsideServicesEndToEndTestLocal {

TTestHttpsReply Json(const QByteArray &ABody)
{
    TTestHttpsReply r;
    r.ContentType = "application/json";
    r.Body = ABody;
    return r;
}

class OutsideServicesEndToEnd : public TClientRecordEndToEnd
{
protected:
    static void SetUpTestSuite()
    {
        if (!Cert.Certificate.isNull())
            return;
        Cert = MakeTestCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void PrepareServer() override
    {
        Server.Exec(QStringLiteral("INSERT INTO PHYSIOTEC (LOCATION_ID, USER_NAME, PW, FACILITY_NUMBER) VALUES (1, "
                                   "'clinic', 'secret', 'F-88')"));
    }

    void SetUp() override
    {
        TClientRecordEndToEnd::SetUp();
        if (HasFatalFailure())
            return;
        TKalmoraConnectorSettings s;
        s.WibbiUrl = Platform.Url(QStringLiteral("/wibbi"));
        s.WibbiEntity = QStringLiteral("KAL-01");
        Res->OutsideServices().SetSettings(s);
        Platform.Handler = [this](const QString &, const QString &ATarget, const QByteArray &ABody) {
            Requests << ATarget + QLatin1Char(' ') + QString::fromUtf8(ABody);
            if (ATarget.endsWith(QLatin1String("/login")))
                return Json(Refuse ? QByteArray(R"({"token":""})") : QByteArray(R"({"token":"tok"})"));
            if (ATarget.contains(QLatin1String("action=GetUser")))
                return Json(R"({"user_id":77})");
            if (ATarget.contains(QLatin1String("action=GetClientPrograms")))
                return Json(R"({"program":[{"idProgram":"31","title":"Core stability","start_date":"2026-11-02",)"
                            R"("end_date":"2026-12-31"}]})");
            if (ATarget.contains(QLatin1String("action=GetClient")))
                return Json(Known ? QByteArray(R"({"client":{"username":"paul.a"}})") : QByteArray("{}"));
            return Json(R"({"error":""})");
        };
    }

    // The platform action requests ("AddClient", "ModifyClient") as sent.
    QStringList Sent(const QString &AAction) const
    {
        return Requests.filter(QStringLiteral("action=") + AAction);
    }

    static inline TTestCertificate Cert;
    TTestHttpsServer Platform{Cert};
    QStringList Requests;
    bool Known = false;
    bool Refuse = false;
};

} // namespace OutsideServicesEndToEndTestLocal

using namespace OutsideServicesEndToEndTestLocal;

TEST_F(OutsideServicesEndToEnd, AnUnknownPatientIsRegisteredInTheLanguageTheClientPrefers)
{
    EXPECT_EQ(TKalmoraClientDetailModuleForm::PhysiotecLocale(QStringLiteral("FRAN\u00c7AIS")), QStringLiteral("fr-CA"));
    EXPECT_EQ(TKalmoraClientDetailModuleForm::PhysiotecLocale(QStringLiteral("French (Canada)")), QStringLiteral("en-US"));
    EXPECT_EQ(TKalmoraClientDetailModuleForm::PhysiotecLocale(QString()), QStringLiteral("en-US"));

    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->edtPreferLanguage->ChangeValue(QStringLiteral("FRAN\u00c7AIS"));
    record->RegisterPhysiotecClient();
    const QStringList added = Sent(QStringLiteral("AddClient"));
    ASSERT_EQ(added.size(), 1) << Requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(added.first().contains(QLatin1String("locale=fr-CA"))) << added.first().toStdString();
    EXPECT_TRUE(added.first().contains(QLatin1String("lastname=Anderson")));
    EXPECT_TRUE(Sent(QStringLiteral("ModifyClient")).isEmpty());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Patient has been registered successfully.")));
    Res->Shown.clear();

    // Known at the platform: updated instead.
    Known = true;
    Requests.clear();
    record->RegisterPhysiotecClient();
    EXPECT_EQ(Sent(QStringLiteral("ModifyClient")).size(), 1);
    EXPECT_TRUE(Sent(QStringLiteral("AddClient")).isEmpty());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Patient has been updated successfully.")));
    Res->Shown.clear();
}

TEST_F(OutsideServicesEndToEnd, ARefusedLoginAndAMissingProviderRegisterNothing)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    Refuse = true;
    record->RegisterPhysiotecClient();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Login credentials are unauthorized.")));
    Res->Shown.clear();
    EXPECT_TRUE(Sent(QStringLiteral("AddClient")).isEmpty());

    // Without a primary provider the platform hears nothing at all.
    Refuse = false;
    Requests.clear();
    record->cbxPrimaryProvider->ChangeValue(QString());
    record->RegisterPhysiotecClient();
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Res->Shown.isEmpty());
    // "Provider is missing." points at the provider.
    EXPECT_EQ(Res->ControlFocus()->Control(), record->cbxPrimaryProvider);
    EXPECT_TRUE(Res->BalloonHint()->Active());
}

TEST_F(OutsideServicesEndToEnd, TheClientInfoShowsHisUserNameAndProgramsOrThatHeIsNotRegistered)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->actShowPhysiotecClientInfo->Update();
    EXPECT_TRUE(record->actShowPhysiotecClientInfo->Enabled()) << "on the Incidents tab";
    record->ShowPhysiotecClientInfo();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("The client is not registered at Wibbi.|")));
    Res->Shown.clear();

    Known = true;
    record->actShowPhysiotecClientInfo->Execute();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().trimmed().toStdString(), QStringLiteral("Wibbi user name: paul.a|Exercise programs:\r\nCore stability "
                                                 "(2026-11-02-2026-12-31)").toStdString());
    Res->Shown.clear();
    EXPECT_TRUE(Sent(QStringLiteral("AddClient")).isEmpty()) << "only looked at";
}
