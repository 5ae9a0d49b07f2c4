// The program's own transport client: the connections "MAIN" and
// "SERVICE_REPORT", the workstation address sent with every request, sign-in
// and sign-out at the server, heartbeats, and the push subjects delivered to
// subscribed windows as posted messages.
#pragma once

#include "SOATransportClient.h"

#include <QDateTime>
#include <functional>

constexpr int WM_KALMORA_INSTANTREMINDERS_UPDATE = WM_APP + 1001;
constexpr int WM_KALMORA_PATIENT_UPDATE = WM_APP + 1003;
constexpr int WM_KALMORA_SCHEDULE_UPDATE = WM_APP + 1004;
constexpr int WM_KALMORA_PROCESS_UPDATE = WM_APP + 1005;

// The messaging cluster's identity: the server delivers every push message
// under this name. The certificate file holds the server's certificate; with
// it the connections use TLS.
namespace KalmoraCluster {
extern const QString ID;       // "KALMORA_MESSAGING_CLUSTER"
extern const QString UserName; // "Kalmora3"
extern const QString CertFile; // "Client.cer"
}

// Where the workstation address comes from; each source may answer empty.
struct TWorkstationAddressSources
{
    // The adapter address the network layer reports, upper case ("00-1A-...").
    std::function<QString()> MACAddress;
    // Physical addresses of the Ethernet interfaces in table order, lower case.
    std::function<QStringList()> EthernetAddresses;
    // The first IPv4 address of the local host name.
    std::function<QString()> LocalIPAddress;

    // Linux has no NetBIOS adapter status: the default MAC source answers
    // empty, so the Ethernet interfaces decide.
    static TWorkstationAddressSources Default();
};

class TKalmoraAppTransportClient : public TSOACustomTransportClient
{
    Q_OBJECT
public:
    explicit TKalmoraAppTransportClient(QObject *AOwner = nullptr);
    ~TKalmoraAppTransportClient() override;

    static QString GetClientAddress(const TWorkstationAddressSources &ASources = TWorkstationAddressSources::Default());

    void Start(const QString &AHost, int APort) override;

    QString Login(const QString &UserName, const QString &Password, int LocationID, int CountryID);
    void Logout();
    void SendHeartbeat();
    void SendMessagingHeartbeat();
    bool Alive(int Delta);

    // Every window subscribed to a subject gets its messages (two appointment
    // books can be open at once); subscribing twice keeps one entry.
    void SubscribeMessage(const QString &SOAMessage, QObject *AHandle);
    void UnsubscribeMessage(const QString &SOAMessage, QObject *AHandle);
    // The first window subscribed to a subject, nullptr when none.
    QObject *SubscribedWindow(const QString &SOAMessage) const;
    // Every live window subscribed to a subject, in subscription order.
    QList<QObject *> SubscribedWindows(const QString &SOAMessage) const;

    QDateTime LastHeartbeat();
    void SetLastHeartbeat(const QDateTime &AValue);

    // The workstation's public address sent with "Login"; the central data
    // module points it at GetPublicIPAddress. Unset, the address is empty.
    std::function<QString()> PublicIPAddress;

protected:
    void SOAIncomingMessageActionMessage(const TSOAMessage &AMessage) override;
    void SOATCPIPMessagingTransportSendHeartbeat() override;

private:
    QDateTime FLastHeartbeat; // under the monitor
    mutable std::mutex FSubscriptionLock;
    QMap<QString, QList<QPointer<QObject>>> FIncomingMessageSubscriptions;
};
