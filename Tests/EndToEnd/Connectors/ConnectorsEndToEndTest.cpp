// The outside-service connectors against the development server over the
// real transport, with a local HTTPS peer standing in for the services: the
// server builds the records and accounts, the client relays them.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraOutsideCall.h"
#include "Core/KalmoraServer.h"
#include "TestHttpsServer.h"
#include "Variants.h"
#include "EventLoopWait.h"

#include "TransportSignIn.h"
#include "Catalogue/KalmoraTableRights.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Client messages are expected to carry this account and staff messages the business one below, so
// the differing prefixes show at once when the wrong account was sent.
const QString Branch = QStringLiteral("BRANCH-0123456789abcdef012345678"); // 32
const QString Business = QStringLiteral("BUSINESS-0123456789abcdef0123456"); // 32
const QString ApiKey = QStringLiteral("c3b9d2f4-5e6a-4d7c-9f1b-2a8e6c4d0b7f");
const QString ApiPassword = QStringLiteral("7d4c1e9a-b2f6-4a83-8c5d-3e0f9b1a6d27");

using TTransportResources = TMessageTransportResources;

// Each test gets its own server, database and peer. Calls go from Services through Res and Client
// to the server, and what is relayed to a service ends at Peer, whose handler notes the path in
// Targets. Tests therefore check three places: the value returned, the request the peer got, and
// the rows the server holds.
class ConnectorsEndToEnd : public ::testing::Test
{
protected:
    // Runs once before the first fixture is constructed, which matters because Peer is built from
    // Cert. Adding the certificate to Qt's default TLS configuration makes later connections in
    // this process accept the peer; sockets that already exist would not pick it up.
    static void SetUpTestSuite()
    {
        Cert = MakeTestCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    // The order counts: the server must run before users and rows can be added, the rows need the
    // office's ID, and signing in needs both the port and the user.
    void SetUp() override
    {
        // The database lives in memory, so no rows pass from one test to the next. Port 0 lets the
        // system choose a free port, which is why the sign-in asks Server.Port() for it.
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        const int front =
            Server.AddUser(QStringLiteral("front"), QStringLiteral("fr0nt!pw"), QStringLiteral("Fran Front"), office);
        // Registering a client writes the registry's reference into his record;
        // the client record is where she texts from.
        for (int module : KalmoraTableModules(QStringLiteral("CONTACT")))
            Server.SetPrivilege(front, office, module, 0x8000 | 2);
        Server.SetPrivilege(front, office, 10030, 0x8000); // the appointment book books virtual visits
        // This user is given no privilege here; the refusal at the end of the masked keys test
        // depends on that.
        Server.AddUser(QStringLiteral("aide"), QStringLiteral("a1de!pw"), QStringLiteral("Al Aide"), office);
        // Seed() writes this ID into the client, location, incident and home exercise rows, so it
        // must be set first.
        Office = office;
        Seed();

        // A fatal assertion inside the helper only leaves the helper. The wrapper stops SetUp as
        // well, before Client is dereferenced below.
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("front"), QStringLiteral("fr0nt!pw"), office));
        Res = std::make_unique<TTransportResources>(*Client);
        Res->SetCountryID(2);
        Services = std::make_unique<TKalmoraOutsideServices>(*Res);
        Services->HourGlass = [](bool) {};
        Services->LogEnabled = [] { return false; };

        // The path's prefix picks the reply, matching the URLs that Seed() stores. Anything that
        // is neither /foto nor /insig gets the messaging reply, whose id 5005 is the number the
        // tests expect back from registering and texting.
        Peer.Handler = [this](const QString &, const QString &Target, const QByteArray &Body) {
            // Noted for every request before a reply is chosen, so the list's size is the number
            // of requests that reached the peer.
            Targets << Target;
            TTestHttpsReply r;
            r.ContentType = "application/json";
            if (Target.startsWith("/foto"))
                r.Body = R"("{"Success":true,"OrganizationID":"ORG","PatientExternalID":"101"})";
            else if (Target.startsWith("/insig"))
                r.Body = "https://visit.example/room/" + QByteArray::number(Body.size());
            else
                r.Body = R"({"id":5005,"status":0,"message":""})";
            return r;
        };
    }

    // Taken down against the order of construction: Services was built on Res and Res on Client,
    // and the server stops only when its client is gone. This also runs after a failed SetUp,
    // where resetting an empty pointer does nothing.
    void TearDown() override
    {
        Services.reset();
        Res.reset();
        Client.reset();
        Server.Stop();
    }

    // The rows hang together by ID: client 101 has incident 12 and virtual appointment 31, and
    // that appointment is with provider 201. A test that changes one of these numbers must change
    // its partners too.
    void Seed()
    {
        auto setting = [this](const char *name, const QString &value) {
            Server.Exec(QStringLiteral("INSERT INTO CONNECTOR_SETTINGS (NAME, VALUE) VALUES (?, ?)"),
                        {QString::fromLatin1(name), value});
        };
        // This is a base address: the connector adds its own path, so registering a client arrives
        // as /wc/api/v1/client. The /insig address is extended in the same way, while
        // /foto/register is requested exactly as stored.
        setting("WIREDCLIENT_URL", Peer.Url(QStringLiteral("/wc")));
        setting("WIREDCLIENT_API_KEY", ApiKey);
        setting("WIREDCLIENT_API_PASSWORD", ApiPassword);
        setting("INSIG_URL", Peer.Url(QStringLiteral("/insig")));
        setting("FOTO_URL", Peer.Url(QStringLiteral("/foto/register")));

        // The ampersand in the last name checks that the text survives both the transport and the
        // JSON unchanged. WC_ID 0 is the id the first registration is expected to send.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, HOME_EMAIL, WC_ID) "
                                   "VALUES (101, 'PT', 'Ann', 'Smith & Jones', 'ann@x.org', 0)"));
        // WC_ID 3 differs from the 5005 the peer answers, so a staff text shows which of the two
        // numbers was used.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, WC_ID) "
                                   "VALUES (201, 'PR', 'Pat', 'Lee', 3)"));
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (101, ?)"), {Office});
        Server.Exec(QStringLiteral("INSERT INTO LOCATION (ID, WC_BRANCH_ACCT, FOTO_API_KEY) VALUES (?, ?, 'FK')"),
                    {Office, Branch});
        // With 'Y' a text waits for the service and reports the result; the test of unconfirmed
        // texts switches it to 'N'.
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO KALMORA (ID, WC_BUSINESS_ACCT, WC_CONFIRM_IS_REQUIRED) VALUES (1, ?, 'Y')"),
                    {Business});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, SERVICELOCATION_ID) VALUES (12, 101, ?)"),
                    {Office});
        Server.Exec(QStringLiteral("INSERT INTO PHYSIOTEC (LOCATION_ID, FACILITY_NUMBER, USER_NAME, PW) VALUES (?, "
                                   "'F-88', 'clinic', 'pw1')"),
                    {Office});
        // The token comes back in the booking request under "provider", which shows that the
        // server joined the appointment to this row.
        Server.Exec(QStringLiteral("INSERT INTO PROVIDER (ID, INSIG_USERNAME, INSIG_APITOKEN) VALUES (201, "
                                   "'dr@x.org', 'T-1')"));
        Server.Exec(QStringLiteral("INSERT INTO VIRTUAL_APPOINTMENT (ID, CLIENT_ID, PROVIDER_ID, START_DATE, "
                                   "START_TIME, END_TIME) VALUES (31, 101, 201, '2025-03-10', 540, 570)"));
    }

    // Shared by the whole suite and filled in SetUpTestSuite, before any Peer copies or reads it.
    static inline TTestCertificate Cert;
    TTestHttpsServer Peer{Cert};
    TKalmoraServer Server;
    int Office = 0;
    std::unique_ptr<TKalmoraAppTransportClient> Client;
    std::unique_ptr<TTransportResources> Res;
    std::unique_ptr<TKalmoraOutsideServices> Services;
    // Paths in order of arrival. It starts empty in each test, because GoogleTest constructs a new
    // fixture object every time.
    QStringList Targets;
};

TEST_F(ConnectorsEndToEnd, ClientIsRegisteredAndTextedWithTheServersRecordsAndAccounts)
{
    EXPECT_EQ(Services->Settings().WiredClientUrl, Peer.Url(QStringLiteral("/wc")));

    // The result is the id from the peer's reply. Nothing here writes it to the contact's row, so
    // the test stores 5005 itself before texting.
    EXPECT_EQ(Services->RegisterWiredClient(101, -1), 5005);
    // Fatal on a mismatch, since the checks below read the body of this very request.
    ASSERT_EQ(Targets, QStringList({"/wc/api/v1/client"}));
    const QJsonObject client = QJsonDocument::fromJson(Peer.LastBody).object();
    EXPECT_EQ(client.value("account_number").toString(), Branch);
    EXPECT_EQ(client.value("last_name").toString(), "Smith & Jones");
    EXPECT_EQ(client.value("id").toInt(), 0);
    EXPECT_TRUE(Res->Messages.isEmpty()) << Res->Messages.join('\n').toStdString();

    // The client's ID at the service is kept on the server; texting finds it.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 5005 WHERE ID = 101"));
    EXPECT_EQ(Services->WiredClientMessaging(101, 12, 0, QStringLiteral("See you & bye"), false), 5005);
    EXPECT_EQ(Targets.last(), "/wc/api/v1/clientsms");
    const QJsonObject sms = QJsonDocument::fromJson(Peer.LastBody).object();
    // Here the id has to be a JSON string: toString() gives an empty text for a number. The
    // registration above carries its id as a number.
    EXPECT_EQ(sms.value("id").toString(), "5005");
    EXPECT_EQ(sms.value("account_number").toString(), Branch);
    EXPECT_EQ(sms.value("message").toString(), "See you & bye");
    EXPECT_EQ(sms.value("api_key").toString(), ApiKey);
    EXPECT_EQ(sms.value("api_password").toString(), ApiPassword);
    // The whole list is compared, so this also shows that registering the client added no message
    // of its own.
    EXPECT_EQ(Res->Messages, QStringList({"The message has been sent to the client. | "}));

    // Staff: the practice's business account.
    EXPECT_EQ(Services->RegisterWiredStaff(201), 5005);
    EXPECT_EQ(Targets.last(), "/wc/api/v1/staff");
    EXPECT_EQ(QJsonDocument::fromJson(Peer.LastBody).object().value("account_number").toString(), Business);
    EXPECT_EQ(Services->WiredStaffMessaging(201, QStringLiteral("Running late"), false), 5005);
    EXPECT_EQ(Targets.last(), "/wc/api/v1/staffsms");
    const QJsonObject staffSms = QJsonDocument::fromJson(Peer.LastBody).object();
    EXPECT_EQ(staffSms.value("account_number").toString(), Business);
    // Still the 3 from the seeded row: the 5005 returned by RegisterWiredStaff was not stored by
    // this test.
    EXPECT_EQ(staffSms.value("id").toString(), "3");
    EXPECT_EQ(staffSms.value("api_key").toString(), ApiKey);

    // A contact the server does not know: no account row, nothing sent.
    const int sent = Targets.size();
    // The -1 alone would not show that the peer was left alone, so the request count is compared
    // with the one taken just before.
    EXPECT_EQ(Services->WiredClientMessaging(999, 0, 0, QStringLiteral("x"), false), -1);
    EXPECT_EQ(Targets.size(), sent);
}

// The Front Desk user texts from the client record and the book: she reads
// the service's keys masked, and her text still reaches the service with the
// keys the server keeps. A user without those screens texts nobody.
TEST_F(ConnectorsEndToEnd, AFrontDeskUserReadsTheKeysMaskedAndHerTextCarriesTheStoredOnes)
{
    Server.SetPrivilege(VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'front'"))),
                        Office, 10030, 0x8000);
    // Reads the settings as the signed-in user receives them, as NAME=VALUE text, before any
    // connector interprets them.
    const QString settings = VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ConnectorSettings"), {}));
    EXPECT_TRUE(settings.contains(QStringLiteral("WIREDCLIENT_API_KEY=******"))) << settings.toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("WIREDCLIENT_API_PASSWORD=******"))) << settings.toStdString();
    // Looks through the whole answer, so a key that turned up under some other name would fail the
    // test too.
    EXPECT_FALSE(settings.contains(ApiKey) || settings.contains(ApiPassword));

    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 5005 WHERE ID = 101"));
    EXPECT_EQ(Services->WiredClientMessaging(101, 12, 0, QStringLiteral("Your visit is at 3"), false), 5005);
    ASSERT_EQ(Targets, QStringList({"/wc/api/v1/clientsms"}));
    const QJsonObject sms = QJsonDocument::fromJson(Peer.LastBody).object();
    // The client only ever read asterisks for this value, so the real key in the body must have
    // been filled in on the server's side.
    EXPECT_EQ(sms.value("api_key").toString(), ApiKey);
    EXPECT_EQ(sms.value("api_password").toString(), ApiPassword);
    EXPECT_EQ(sms.value("message").toString(), "Your visit is at 3");
    EXPECT_EQ(Res->Messages, QStringList({"The message has been sent to the client. | "}));

    // A second session beside the first. It is declared before the objects built on it, so it is
    // destroyed after them.
    std::unique_ptr<TKalmoraAppTransportClient> aide;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(aide, Server.Port(), QStringLiteral("aide"), QStringLiteral("a1de!pw"), Office));
    TTransportResources aideRes(*aide);
    TKalmoraOutsideServices aideServices(aideRes);
    aideServices.HourGlass = [](bool) {};
    aideServices.LogEnabled = [] { return false; };
    try {
        aideServices.WiredClientMessaging(101, 12, 0, QStringLiteral("Hi"), false);
        // Reached only when the call above returns normally. The failure is not fatal, so the
        // request count below is still checked.
        ADD_FAILURE() << "sent without a right";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("not allowed"))) << e.Message().toStdString();
    }
    // The one request is the front desk's text from above; the refused one added nothing.
    EXPECT_EQ(Targets.size(), 1);
}

// Without the practice's confirmation nobody waits for a text: the call comes
// back while the service has not even taken the connection, shows nothing,
// and the text still reaches the service afterwards.
TEST_F(ConnectorsEndToEnd, AnUnconfirmedTextDoesNotHoldTheCallerAndStillArrives)
{
    Server.Exec(QStringLiteral("UPDATE KALMORA SET WC_CONFIRM_IS_REQUIRED = 'N'"));
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 5005 WHERE ID = 101"));
    // Must come before the call: with the peer accepting, a quick reply could hide that the caller
    // had waited for it.
    Peer.pauseAccepting();
    bool held = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Runs only if the call is still waiting after five seconds with events being processed.
    // Letting the peer accept again then allows the call to finish, so the test fails with a
    // message instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        held = true;
        Peer.resumeAccepting();
    });
    watchdog.start(5000);
    // There is no reply yet to take an id from, so the result is -1 although the text is on its
    // way.
    EXPECT_EQ(Services->WiredClientMessaging(101, 12, 0, QStringLiteral("Running late"), true), -1);
    EXPECT_FALSE(held) << "the caller waited for the service";
    // Stopped here so that it cannot fire during the longer wait below.
    watchdog.stop();
    EXPECT_TRUE(Res->Messages.isEmpty()) << Res->Messages.join('\n').toStdString();
    EXPECT_TRUE(Targets.isEmpty());

    Peer.resumeAccepting();
    // Waits up to a minute for the peer to note the request, and stops the test otherwise, because
    // the next lines read its path and body.
    ASSERT_TRUE(WaitFor([this] { return !Targets.isEmpty(); }, 60000));
    EXPECT_EQ(Targets, QStringList({"/wc/api/v1/clientsms"}));
    EXPECT_EQ(QJsonDocument::fromJson(Peer.LastBody).object().value("message").toString(), "Running late");
}

// A request resent under its ID (its reply was lost) answers as the first
// did and texts nobody again; the ID with another text is refused.
TEST_F(ConnectorsEndToEnd, AResentTextIsSentOnce)
{
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 5005 WHERE ID = 101"));
    // Calls the server's function directly instead of going through Services, so that the test can
    // choose the request ID. The answer is filled in by reference and read once the wait has
    // returned.
    const auto send = [this](const QString &AText, const QString &ARequestID) {
        QVariant answer;
        KalmoraWaitOffThread([&] {
            answer = Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("WiredMessaging"),
                                      {false, 101, 12, 0, AText, ARequestID});
        });
        return VarToStr(answer);
    };
    const QString first = send(QStringLiteral("See you"), QStringLiteral("req-1"));
    EXPECT_EQ(first, QStringLiteral(R"({"id":5005,"status":0,"message":""})"));
    // The same text and ID give the same answer while the peer still counts one request, so the
    // answer did not come from a second relay.
    EXPECT_EQ(send(QStringLiteral("See you"), QStringLiteral("req-1")), first);
    EXPECT_EQ(Targets.size(), 1);
    // The ID is bound to its first text. The unchanged count on the next line shows that the
    // refusal came before anything was sent.
    EXPECT_THROW(send(QStringLiteral("See you later"), QStringLiteral("req-1")), ESOAError);
    EXPECT_EQ(Targets.size(), 1);
    // The text is the same as the first but the ID is new, and it goes out: repeats are recognised
    // by ID, not by content, and the count rises from 1 to 2.
    send(QStringLiteral("See you"), QStringLiteral("req-2"));
    EXPECT_EQ(Targets.size(), 2) << "another request";
}

TEST_F(ConnectorsEndToEnd, HomeExerciseSettingsAreReadForTheLocation)
{
    // The platform's password goes in the clear only to a user of its actions.
    Server.SetPrivilege(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'front'")).toInt(),
                        Office, 20180, 0x8000);
    // The caller owns the data set, hence the unique_ptr. Null and empty are ruled out by fatal
    // checks before any field is read.
    std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PHYSIOTEC_CONFIG"),
                                                {QStringLiteral("LocationID")}, {Office}));
    ASSERT_TRUE(ds);
    ASSERT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("FACILITY_NUMBER"))->AsString(), "F-88");
    EXPECT_EQ(ds->FieldByName(QStringLiteral("USER_NAME"))->AsString(), "clinic");
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PW"))->AsString(), "pw1");

    // No row was seeded for this location number. The query is expected to return a data set
    // without rows, not a null pointer.
    std::unique_ptr<TDataSet> none(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"),
                                                  QStringLiteral("PHYSIOTEC_CONFIG"), {QStringLiteral("LocationID")},
                                                  {Office + 100}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEmpty());
}

TEST_F(ConnectorsEndToEnd, RegistryReferenceIsStoredAndVirtualVisitBooked)
{
    // Takes the incident's ID, not the client's; the server finds client 101 from it, and the
    // stored registration is looked up by that client.
    Services->RegisterFotoPatient(12);
    EXPECT_EQ(Targets, QStringList({"/foto/register"}));
    const QJsonObject registration = QJsonDocument::fromJson(Peer.LastBody).object();
    EXPECT_EQ(registration.value("LastName").toString(), "Smith & Jones");
    // The stored reference joins two values of the peer's reply with a dot: OrganizationID "ORG"
    // and PatientExternalID "101" become "ORG.101".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FOTO_ID FROM FOTO_REGISTRATION WHERE CLIENT_ID = 101")).toString(),
              "ORG.101");
    // Registered now: the second call only says so.
    Services->RegisterFotoPatient(12);
    EXPECT_EQ(Targets.size(), 1);
    // Both calls show the same message although only the first sent a request.
    EXPECT_EQ(Res->Messages, QStringList({"The patient has been registered to the FOTO Website. | ",
                                          "The patient has been registered to the FOTO Website. | "}));

    const QString url = Services->BookInsigAppointment(31);
    // Only the start is compared, because the peer ends the address with the size of the request
    // body. It must hold before the address is saved below.
    ASSERT_TRUE(url.startsWith("https://visit.example/room/")) << url.toStdString();
    EXPECT_EQ(Targets.last(), "/insig/book-appointment/manualBookingEMR");
    const QJsonObject booking = QJsonDocument::fromJson(Peer.LastBody).object();
    EXPECT_EQ(booking.value("appointmentId").toInt(), 31);
    EXPECT_EQ(booking.value("provider").toObject().value("apiToken").toString(), "T-1");
    // Booking only returns the address; this separate call writes it to the appointment.
    Res->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateInsigUrl"), {31, url});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT VIRTUAL_LINK FROM VIRTUAL_APPOINTMENT WHERE ID = 31")).toString(),
              url);

    // Nothing to book for an unknown appointment.
    EXPECT_EQ(Services->BookInsigAppointment(77), "");
    // The two requests are the one registration and the one booking; the unknown appointment sent
    // none.
    EXPECT_EQ(Targets.size(), 2);
}

} // namespace
