// The client record's registration at the home-exercise platform, with the
// development server for the record and a local HTTPS peer for the platform:
// the locale of the preferred language, a missing provider, a refused login,
// an unknown patient registered and a known one updated.
#include "ClientRecordEndToEnd.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "../../Support/TestHttpsServer.h"
#include "../../Support/EventLoopWait.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelFocusTools.h"
#include "Kalmora.Resources.Connectors.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace OutsideServicesEndToEndTestLocal {

// Wraps a body as a JSON reply and leaves the other fields of TTestHttpsReply at their defaults;
// the handler below builds every answer with it.
TTestHttpsReply Json(const QByteArray &ABody)
{
    TTestHttpsReply r;
    r.ContentType = "application/json";
    r.Body = ABody;
    return r;
}

// The tests steer the local peer through Known and Refuse and read what reached it from Requests.
// GoogleTest builds a new fixture object for each test, so these start afresh each time, while the
// static Cert is shared by the whole suite.
class OutsideServicesEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Has to run before a fixture object is built, because Platform takes Cert in its member
    // initialiser. GoogleTest calls it ahead of the suite's first test, which gives that order.
    static void SetUpTestSuite()
    {
        // When the suite is repeated in one process the certificate is kept, so the default
        // configuration does not gain another one on each round.
        if (!Cert.Certificate.isNull())
            return;
        Cert = MakeTestCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The test certificate is added to the default TLS configuration as a CA, so that
        // connections using that configuration accept the local server. Without it their handshake
        // would fail on an unknown issuer.
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void PrepareServer() override
    {
        Server.Exec(QStringLiteral("INSERT INTO PHYSIOTEC (LOCATION_ID, USER_NAME, PW, FACILITY_NUMBER) VALUES (1, "
                                   "'clinic', 'secret', 'F-88')"));
        // The practice's and the main office's accounts at the client-messaging service.
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO LOCATION (ID, WC_BRANCH_ACCT) VALUES (1, "
                                   "'BRANCH-0123456789abcdef012345678')"));
        Server.Exec(QStringLiteral("UPDATE KALMORA SET WC_BUSINESS_ACCT = 'BUSINESS-0123456789abcdef0123456'"));
    }

    void SetUp() override
    {
        TClientRecordEndToEnd::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so the failure has
        // to be checked here before Res is used.
        if (HasFatalFailure())
            return;
        // Both services point at the same local server and are told apart by path alone: "/wibbi"
        // for the exercise platform, "/wc" for client messaging.
        TKalmoraConnectorSettings s;
        s.WibbiUrl = Platform.Url(QStringLiteral("/wibbi"));
        s.WibbiEntity = QStringLiteral("KAL-01");
        s.WiredClientUrl = Platform.Url(QStringLiteral("/wc"));
        Res->OutsideServices().SetSettings(s);
        Platform.Handler = [this](const QString &, const QString &ATarget, const QByteArray &ABody) {
            // Target and body go into one string, so a test finds a parameter whichever of the two
            // carries it. The target comes first, which lets a pattern anchored at the start pick
            // out a service.
            Requests << ATarget + QLatin1Char(' ') + QString::fromUtf8(ABody);
            if (ATarget.startsWith(QLatin1String("/wc")))
                return Json(R"({"id":5005,"status":0,"message":""})");
            // A refused login is still a well-formed reply; only its token is empty.
            if (ATarget.endsWith(QLatin1String("/login")))
                return Json(Refuse ? QByteArray(R"({"token":""})") : QByteArray(R"({"token":"tok"})"));
            if (ATarget.contains(QLatin1String("action=GetUser")))
                return Json(R"({"user_id":77})");
            // Has to be tested before "action=GetClient", which is a prefix of this action's name:
            // the other way round, a request for the programs would get the client's answer.
            if (ATarget.contains(QLatin1String("action=GetClientPrograms")))
                return Json(R"({"program":[{"idProgram":"31","title":"Core stability","start_date":"2026-11-02",)"
                            R"("end_date":"2026-12-31"}]})");
            // An empty object stands for a patient the platform does not know. This reply decides
            // whether the record goes on to add or to modify the patient.
            if (ATarget.contains(QLatin1String("action=GetClient")))
                return Json(Known ? QByteArray(R"({"client":{"username":"paul.a"}})") : QByteArray("{}"));
            // Whatever is left, AddClient and ModifyClient included, succeeds with an empty error
            // text.
            return Json(R"({"error":""})");
        };
    }

    // The platform action requests ("AddClient", "ModifyClient") as sent.
    QStringList Sent(const QString &AAction) const
    {
        // A substring match over whole entries, so the result holds the full requests and a test
        // can go on to look for their parameters.
        return Requests.filter(QStringLiteral("action=") + AAction);
    }

    static inline TTestCertificate Cert;
    TTestHttpsServer Platform{Cert};
    QStringList Requests;
    // The handler reads both flags at each request, so a test can change them between two calls on
    // the same open record.
    bool Known = false;
    bool Refuse = false;
};

} // namespace OutsideServicesEndToEndTestLocal

using namespace OutsideServicesEndToEndTestLocal;

TEST_F(OutsideServicesEndToEnd, AnUnknownPatientIsRegisteredInTheLanguageTheClientPrefers)
{
    // The locale follows the language's text as written: "FRANÇAIS" gives fr-CA, while "French
    // (Canada)" and an empty language both give en-US.
    EXPECT_EQ(TKalmoraClientDetailModuleForm::PhysiotecLocale(QStringLiteral("FRAN\u00c7AIS")), QStringLiteral("fr-CA"));
    EXPECT_EQ(TKalmoraClientDetailModuleForm::PhysiotecLocale(QStringLiteral("French (Canada)")), QStringLiteral("en-US"));
    EXPECT_EQ(TKalmoraClientDetailModuleForm::PhysiotecLocale(QString()), QStringLiteral("en-US"));

    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->edtPreferLanguage->ChangeValue(QStringLiteral("FRAN\u00c7AIS"));
    record->RegisterPhysiotecClient();
    const QStringList added = Sent(QStringLiteral("AddClient"));
    // An ASSERT, because first() below needs a non-empty list.
    ASSERT_EQ(added.size(), 1) << Requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(added.first().contains(QLatin1String("locale=fr-CA"))) << added.first().toStdString();
    EXPECT_TRUE(added.first().contains(QLatin1String("lastname=Anderson")));
    EXPECT_TRUE(Sent(QStringLiteral("ModifyClient")).isEmpty());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Patient has been registered successfully.")));
    // Emptied so that the size of 1 expected after the next call counts that call's message alone.
    Res->Shown.clear();

    // Known at the platform: updated instead.
    Known = true;
    // The AddClient of the first registration is still in the list and would fail the check below
    // that none was sent.
    Requests.clear();
    record->RegisterPhysiotecClient();
    EXPECT_EQ(Sent(QStringLiteral("ModifyClient")).size(), 1);
    EXPECT_TRUE(Sent(QStringLiteral("AddClient")).isEmpty());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Patient has been updated successfully.")));
    Res->Shown.clear();
}

// The two cases stop at different points: a refused login is found out by asking the platform and
// ends in a message, a missing provider is noticed before any request is made.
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
    // The refused attempt left its login request here, and the next check wants no request at all.
    Requests.clear();
    record->cbxPrimaryProvider->ChangeValue(QString());
    record->RegisterPhysiotecClient();
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(QLatin1Char('\n')).toStdString();
    // The missing provider is reported by a balloon hint at the control, so the list of shown
    // messages stays empty.
    EXPECT_TRUE(Res->Shown.isEmpty());
    // "Provider is missing." points at the provider.
    EXPECT_EQ(Res->ControlFocus()->Control(), record->cbxPrimaryProvider);
    EXPECT_TRUE(Res->BalloonHint()->Active());
}

TEST_F(OutsideServicesEndToEnd, TheClientInfoShowsHisUserNameAndProgramsOrThatHeIsNotRegistered)
{
    // Opened without the second argument, the record stands on the Incidents tab, which the action
    // needs to be enabled; the next test passes false and starts on another tab.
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
    // Put together from two replies: "paul.a" comes from GetClient, the programme's title and its
    // start and end dates from GetClientPrograms.
    EXPECT_EQ(Res->Shown.first().trimmed().toStdString(), QStringLiteral("Wibbi user name: paul.a|Exercise programs:\r\nCore stability "
                                                 "(2026-11-02-2026-12-31)").toStdString());
    Res->Shown.clear();
    EXPECT_TRUE(Sent(QStringLiteral("AddClient")).isEmpty()) << "only looked at";
}

// Whether the platform's actions show is decided when the record opens, on
// whatever tab: shown disabled elsewhere, enabled on the Incidents tab.
TEST_F(OutsideServicesEndToEnd, ThePlatformsActionsShowFromTheStartAndWorkOnTheIncidentsTab)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    ASSERT_NE(record->pgcDetails->ActivePage(), record->tshIncidents);
    // The screen activated, as the main window does when it shows it (an
    // offscreen test program is never the active application).
    record->DoViewActivate();
    for (TCustomAction *a : {record->actRegisterPhysiotecClient, record->actShowPhysiotecClientInfo}) {
        // Update() works out the action's state for the current tab, so it is called before each
        // reading of Enabled().
        a->Update();
        EXPECT_TRUE(a->Visible()) << a->objectName().toStdString();
        EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();
    }
    record->pgcDetails->SetActivePage(record->tshIncidents);
    record->actShowPhysiotecClientInfo->Update();
    EXPECT_TRUE(record->actShowPhysiotecClientInfo->Enabled());
}

TEST_F(OutsideServicesEndToEnd, AClientIsSentToTheMessagingServiceAgainAfterADischargeAndDisconnected)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    // Counts at the time of each call. The "^" is needed because filter() also accepts a match in
    // the middle of an entry.
    const auto sent = [this] { return Requests.filter(QRegularExpression(QStringLiteral("^/wc"))).size(); };
    // The service's own information box would wait for a click.
    Res->OutsideServices().ShowWiredClientInformation = [this](const QString &) { Res->Shown << QStringLiteral("info"); };
    // Without a mobile number nothing goes out.
    record->edtOtherPhone->ChangeValue(QString());
    record->SendWiredClient();
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(Res->ControlFocus()->Control(), record->edtOtherPhone);
    EXPECT_TRUE(Res->Shown.isEmpty());

    record->edtOtherPhone->ChangeValue(QStringLiteral("2175559001"));
    record->SendWiredClient();
    EXPECT_EQ(sent(), 1);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Client data has been sent to the wired client successfully!")));
    Res->Shown.clear();
    // 5005 is the id in the handler's "/wc" reply. The test has not called ApplyChanges yet, so
    // sending stored it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = 101")).toInt(), 5005) << "saved at once";

    // A discharge date edited and saved sends the client again.
    record->pgcDetails->SetActivePage(record->tshIncidents);
    TKCalendarEdit discharge(record); // the discharge page's edit
    // Bound to the record's own incident data source, so the date typed here is part of what
    // ApplyChanges saves.
    discharge.SetDataSource(record->dsIncident);
    discharge.SetFieldName(QStringLiteral("DISCHARGE_DATE"));
    discharge.SetAsDate(QDate(2026, 12, 10));
    // The date is set once only to get its text in the edit's own format, then cleared and entered
    // through ChangeValue as an edit. The test therefore depends on no particular date format.
    const QString date = discharge.AsValue();
    discharge.SetAsDate(QDate());
    discharge.ChangeValue(date);
    // A save the server refuses sends nothing: the discharge is not stored yet.
    Server.FailFunction(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT"),
                        QStringLiteral("Incidents are locked"));
    bool saved = true;
    try {
        saved = record->ApplyChanges();
    } catch (const std::exception &) {
        // A refusal may come as a false result or as an exception; both count as not saved.
        saved = false;
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = 301")).isNull());
    EXPECT_EQ(sent(), 1) << Requests.join(QLatin1Char('\n')).toStdString();
    Res->Shown.clear();
    Server.ClearFailures();
    // The date is not entered again: the edit has outlived the refused save and goes out with this
    // one.
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = 301")).isNull());
    // The request may arrive after ApplyChanges has returned, hence the wait. Two is the first
    // send plus this one; the refused save added none.
    EXPECT_TRUE(WaitFor([&] { return sent() == 2; })) << Requests.join(QLatin1Char('\n')).toStdString();

    // Disconnected: asked first, then forgotten, and the cleared link is saved with the next save.
    QVariant answer;
    // Called by name, so invokeMethod itself reports only whether a matching method was found and
    // called; the method's own result comes back in answer.
    ASSERT_TRUE(QMetaObject::invokeMethod(record, "DisconnectWiredClient", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariantList, QVariantList{-1})));
    EXPECT_TRUE(answer.toBool());
    ASSERT_TRUE(QMetaObject::invokeMethod(record, "DisconnectWiredClient", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariantList, QVariantList{1})));
    // One message after both calls, and it is the disconnection's, so the call with -1 showed
    // none.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("The selected client(s) have been disconnected")));
    Res->Shown.clear();
    ASSERT_TRUE(record->ApplyChanges());
    // Read only after the save, since disconnecting clears the link in the open record and
    // ApplyChanges writes it.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = 101")).isNull());
}
