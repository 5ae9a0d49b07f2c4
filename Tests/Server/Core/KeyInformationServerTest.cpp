// The key facts of a client in the side panel come from her care, not from
// her contact row: visits to come, the next one, her last service, and the
// provider, division, evaluation due date and doctor of her incident.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "DemoServerTest.h"

#include <QDate>
#include <gtest/gtest.h>

namespace KeyInformationServerTestLocal {

class KeyInformationServer : public TDemoServerTest
{
};

TEST_F(KeyInformationServer, AClientsKeyFactsNameHerCare)
{
    TKalmoraServer &server = Server;
    const QDate today = QDate::currentDate();
    const auto iso = [&](int ADays) { return today.addDays(ADays).toString(Qt::ISODate); };
    // A client of her own, with an older incident and her latest one.
    const int client = 990001;
    server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME, BIRTH_DATE) "
                               "VALUES (%1, 'PT', 'Ivo', 'Novak', 'Novak, Ivo', '1980-02-03')")
                    .arg(client));
    server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, PRIMARY_PROVIDERID, DIVISION_ID, "
                               "INCIDENT_DOCTORID, NEXT_EVALUATION_DUEDATE) VALUES (990011, %1, 'Knee', 222, 2, NULL, NULL), "
                               "(990012, %1, 'Back', 221, 1, 201, '%2')")
                    .arg(client)
                    .arg(iso(20)));
    server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, SERVICE_DATE, FEE_ID) VALUES "
                               "(990011, '%1', 7), (990012, '%2', 7), (990012, '%3', 7)")
                    .arg(iso(-2), iso(-30), iso(-9)));
    // Two visits to come; one cancelled, one deleted and one past do not count.
    const QString appointment = QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                               "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, DELETED) VALUES "
                                               "(1, 1, %1, 990012, '%2', 600, 30, '%3', '%4')");
    server.Exec(appointment.arg(client).arg(iso(9), QStringLiteral("P"), QStringLiteral("N")));
    server.Exec(appointment.arg(client).arg(iso(4), QStringLiteral("P"), QStringLiteral("N")));
    server.Exec(appointment.arg(client).arg(iso(2), QStringLiteral("X"), QStringLiteral("N")));
    server.Exec(appointment.arg(client).arg(iso(3), QStringLiteral("P"), QStringLiteral("Y")));
    server.Exec(appointment.arg(client).arg(iso(-5), QStringLiteral("C"), QStringLiteral("N")));

    const struct
    {
        int Incident;
        const char *Provider, *Division, *Doctor;
        int LastService, EvalDue; // days from today; 0: none
    } cases[] = {
        {990011, "Brooks, Martin", "Sports Injuries", "", -2, 0},
        // Without an incident, her latest one.
        {-1, "Adams, Claire", "Orthopaedics", "Patel, Ravi", -9, 20},
        // Another client's incident is not hers: her latest one again.
        {300, "Adams, Claire", "Orthopaedics", "Patel, Ravi", -9, 20},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Incident);
        std::unique_ptr<TSOAClientQuery> q(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("CONTACTKEYINFORMATION"),
                                                       {QStringLiteral("ContactID"), QStringLiteral("IncidentID"),
                                                        QStringLiteral("UserID")},
                                                       {client, k.Incident, 1}));
        ASSERT_TRUE(q);
        ASSERT_EQ(q->RecordCount(), 1);
        const auto field = [&](const char *AName) { return q->FieldByName(QString::fromLatin1(AName)); };
        EXPECT_EQ(field("FUTURE_VISITS")->AsInteger(), 2);
        EXPECT_EQ(field("NEXT_APPOINTMENT")->AsDate(), today.addDays(4));
        EXPECT_EQ(field("PROVIDER")->AsString(), QString::fromLatin1(k.Provider));
        EXPECT_EQ(field("DIVISION")->AsString(), QString::fromLatin1(k.Division));
        EXPECT_EQ(field("INCIDENT_DOCTOR")->AsString(), QString::fromLatin1(k.Doctor));
        EXPECT_EQ(field("LAST_SERVICE_DATE")->AsDate(), today.addDays(k.LastService));
        EXPECT_EQ(field("NEXT_EVALUATION_DUEDATE")->AsDate(), k.EvalDue ? today.addDays(k.EvalDue) : QDate());
        EXPECT_EQ(field("CONTACT_TYPE")->AsString(), QStringLiteral("PT"));
    }
}

} // namespace KeyInformationServerTestLocal
