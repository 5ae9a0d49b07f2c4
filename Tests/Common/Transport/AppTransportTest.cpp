// Liveness and workstation address of the application transport client,
// without a server.
#include "KalmoraAppTransportClient.h"

#include <gtest/gtest.h>

TEST(KalmoraAppTransportClient, AliveWithinIntervalPlusGrace)
{
    TKalmoraAppTransportClient c;
    c.SetHeartbeatInterval(60);
    c.SetLastHeartbeat(QDateTime::currentDateTime().addSecs(-500));
    EXPECT_TRUE(c.Alive(10)); // no session: always alive

    // Setting a session switches the heartbeat check on; the same client with a stamp 500 seconds
    // old was still alive before.
    c.SetSession(QStringLiteral("token"));
    struct Case
    {
        int AgoMs;
        bool Alive;
    };
    // The limit is 60 seconds of interval plus 10 of grace, compared in whole seconds: 70.5 counts
    // as 70 and is alive, 71.5 counts as 71 and is not. Staying half a second away from the
    // boundary leaves room for the time that passes between stamping and asking.
    for (const Case &k : {Case{0, true}, Case{70500, true}, Case{71500, false}, Case{200000, false}}) {
        c.SetLastHeartbeat(QDateTime::currentDateTime().addMSecs(-k.AgoMs));
        EXPECT_EQ(c.Alive(10), k.Alive) << k.AgoMs;
    }
    c.SetLastHeartbeat(QDateTime());
    EXPECT_FALSE(c.Alive(10)); // never stamped since sign-in
    // An interval of 0 turns the check off, so even the invalid stamp set above counts as alive.
    c.SetHeartbeatInterval(0);
    EXPECT_TRUE(c.Alive(10));
}

TEST(KalmoraAppTransportClient, ClientAddressFallsBackInOrder)
{
    // The lambdas capture by value because they outlive this function's parameters.
    auto sources = [](QString mac, QStringList ethernet, QString ip) {
        TWorkstationAddressSources s;
        s.MACAddress = [mac] { return mac; };
        s.EthernetAddresses = [ethernet] { return ethernet; };
        s.LocalIPAddress = [ip] { return ip; };
        return s;
    };
    const QString mac = QStringLiteral("00-1A-2B-3C-4D-5E");
    const QStringList eth = {QStringLiteral("aa-bb-cc-dd-ee-ff"), QStringLiteral("11-22-33-44-55-66")};
    EXPECT_EQ(TKalmoraAppTransportClient::GetClientAddress(sources(mac, eth, QStringLiteral("10.0.0.5"))), mac);
    // With no MAC address the first Ethernet entry is taken; the IP address is used only when that
    // list is empty too.
    EXPECT_EQ(TKalmoraAppTransportClient::GetClientAddress(sources(QString(), eth, QStringLiteral("10.0.0.5"))), eth[0]);
    EXPECT_EQ(TKalmoraAppTransportClient::GetClientAddress(sources(QString(), {}, QStringLiteral("10.0.0.5"))),
              QStringLiteral("10.0.0.5"));
    EXPECT_EQ(TKalmoraAppTransportClient::GetClientAddress(sources(QString(), {}, QString())), QString());

    // The default Ethernet source writes six lower-case groups joined by "-".
    for (const QString &a : TWorkstationAddressSources::Default().EthernetAddresses()) {
        // These are the adapters of the machine running the test; without one, nothing is checked
        // here.
        EXPECT_EQ(a, a.toLower());
        EXPECT_EQ(a.split(QLatin1Char('-')).size(), 6);
    }
}

TEST(KalmoraAppTransportClient, StartRegistersConnectionsAndSubjects)
{
    TKalmoraAppTransportClient c;
    // Nothing listens on this port: the connections exist but fail to connect.
    EXPECT_THROW(c.Start(QStringLiteral("localhost"), 1), ESOAError);
    // Names, cluster settings and subjects are in place although Start threw, so a failed start
    // leaves a filled client behind until Clear() is called.
    EXPECT_EQ(c.ConnectionNames(), (QStringList{QStringLiteral("MAIN"), QStringLiteral("SERVICE_REPORT")}));
    EXPECT_FALSE(c.MainConnection()->Active());
    EXPECT_EQ(c.Cluster().ID(), QStringLiteral("KALMORA_MESSAGING_CLUSTER"));
    EXPECT_EQ(c.Cluster().CertFile(), QStringLiteral("Client.cer"));
    // The lookup ignores case: this subject is given in lower case and the next in upper case. A
    // subject without a message number gives 0, as PING does.
    EXPECT_EQ(c.IncomingMessageNumber(QStringLiteral("msg.kalmora.client.patient.update")), WM_APP + 1003);
    EXPECT_EQ(c.IncomingMessageNumber(QStringLiteral("MSG.KALMORA.CLIENT.INSTANTREMINDERS.UPDATE")), WM_APP + 1001);
    EXPECT_EQ(c.IncomingMessageNumber(QStringLiteral("MSG.KALMORA.CLIENT.PING")), 0);
    c.Clear();
    EXPECT_TRUE(c.ConnectionNames().isEmpty());
    // MainConnection() is null after Clear(), so callers have to check it before use.
    EXPECT_EQ(c.MainConnection(), nullptr);
    EXPECT_TRUE(c.RegisteredSubjects().isEmpty());
}
