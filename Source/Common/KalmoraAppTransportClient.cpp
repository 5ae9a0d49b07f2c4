/*
 * Connects a workstation to the server and carries its session, heartbeats and push messages.
 * Start names the cluster, sets up two connections and registers the push subjects before handing
 * over to the base class. Login stores the session token that the messaging heartbeat, Alive and
 * Logout test later. Incoming messages are matched by sender and subject, then posted to the
 * subscribed windows on the main thread. The heartbeat time and the subscription map have separate
 * locks, because calls, deliveries and windows can run on different threads.
 */
#include "KalmoraAppTransportClient.h"

#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace KalmoraCluster {
const QString ID = QStringLiteral("KALMORA_MESSAGING_CLUSTER");
const QString UserName = QStringLiteral("Kalmora3");
const QString CertFile = QStringLiteral("Client.cer");
} // namespace KalmoraCluster

namespace {
const QString PingSubject = QStringLiteral("MSG.KALMORA.CLIENT.PING");

// Only the upper bound is tested, so i must not be negative. The caller asks for positions 0 and
// 1.
qintptr MessageValue(const QVariantList &values, int i)
{
    if (i >= values.size())
        return 0; // a shorter list counts the missing value as 0
    try {
        return qintptr(VarToInt64(values[i]));
    } catch (const std::exception &) {
        return 0; // a peer's bad value must not end the messaging thread
    }
}
} // namespace

TWorkstationAddressSources TWorkstationAddressSources::Default()
{
    TWorkstationAddressSources s;
    s.MACAddress = [] { return QString(); };
    s.EthernetAddresses = [] {
        QStringList out;
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            if (i.type() != QNetworkInterface::Ethernet)
                continue;
            // Qt separates the groups with colons. An address with fewer than six groups, such as
            // an empty one, is skipped and a longer one is cut to six: "00:1A:2B:3C:4D:5E" becomes
            // "00-1a-2b-3c-4d-5e".
            QStringList groups = i.hardwareAddress().split(QLatin1Char(':'));
            if (groups.size() < 6)
                continue;
            groups = groups.mid(0, 6);
            const QString a = groups.join(QLatin1Char('-')).toLower();
            // Interfaces can share one hardware address. It is listed once, at its first place in
            // the table.
            if (!out.contains(a))
                out << a;
        }
        return out;
    };
    s.LocalIPAddress = [] {
        // This lookup blocks until it is answered. A failed one yields no addresses, so the result
        // is empty.
        const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                return a.toString();
        return QString();
    };
    return s;
}

// Tries the sources in order and stops at the first answer, so the slow host name lookup runs only
// when there is neither a MAC nor an Ethernet address. An unset source is passed over, since
// calling an empty std::function throws. The result is empty when no source answers.
QString TKalmoraAppTransportClient::GetClientAddress(const TWorkstationAddressSources &ASources)
{
    QString addr = ASources.MACAddress ? ASources.MACAddress() : QString();
    if (addr.isEmpty() && ASources.EthernetAddresses) {
        const QStringList list = ASources.EthernetAddresses();
        if (!list.isEmpty())
            addr = list.first();
    }
    if (addr.isEmpty() && ASources.LocalIPAddress)
        addr = ASources.LocalIPAddress();
    return addr;
}

TKalmoraAppTransportClient::TKalmoraAppTransportClient(QObject *AOwner) : TSOACustomTransportClient(AOwner)
{
    FCluster.FUserName = KalmoraCluster::UserName;
    // Read once here; Login and the messaging heartbeat send this same value.
    FUserAddr = GetClientAddress();
}

TKalmoraAppTransportClient::~TKalmoraAppTransportClient()
{
    // Deliveries stop before this object's parts go.
    StopMessaging();
}

void TKalmoraAppTransportClient::Start(const QString &AHost, int APort)
{
    FCluster.FID = KalmoraCluster::ID;
    FCluster.FUserName = KalmoraCluster::UserName;
    FCluster.FCertFile = KalmoraCluster::CertFile;
    for (const QString &name : {QStringLiteral("MAIN"), QString(QLatin1String(KalmoraServiceNames::Report))}) {
        TSOAClientConnection *c = AddConnection(name, AHost, APort);
        // No new connection means the name is already there, as on a second Start. The existing
        // connection is then pointed at the new host and port.
        if (!c) {
            c = FindConnection(name);
            c->SetHost(AHost);
            c->SetPort(APort);
        }
        if (name == QLatin1String("MAIN"))
            SetMainConnection(c);
    }
    RegisterIncomingMessage(QStringLiteral("MSG.KALMORA.CLIENT.INSTANTREMINDERS.UPDATE"),
                            WM_KALMORA_INSTANTREMINDERS_UPDATE);
    RegisterIncomingMessage(QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE"), WM_KALMORA_PATIENT_UPDATE);
    RegisterIncomingMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), WM_KALMORA_SCHEDULE_UPDATE);
    RegisterIncomingMessage(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), WM_KALMORA_PROCESS_UPDATE);
    TSOACustomTransportClient::Start(AHost, APort);
}

// Returns an empty text, with the session left as it was, when there is no connection. After an
// answer the session takes the reply's token, so a refusal also ends an earlier session.
QString TKalmoraAppTransportClient::Login(const QString &UserName, const QString &Password, int LocationID,
                                          int CountryID)
{
    TSOAClientConnection *c = TryConnect(QLatin1String(KalmoraServiceNames::Security));
    if (!c)
        return QString();
    const QString publicIP = PublicIPAddress ? PublicIPAddress() : QString();
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Security);
    r.Func = QStringLiteral("Login");
    r.Location = FUserAddr;
    r.Args = {UserName, Password, publicIP, LocationID, QDateTime::currentDateTime(), CountryID};
    const TSOAReply reply = DoCall(c, r);
    // The token the server issued with the answer; none for a refusal.
    SetSession(reply.NewToken);
    return VarToStr(reply.Value);
}

// Does nothing without a session, so a repeated call is harmless. Messaging stops first, and the
// token is dropped last, after the server has been told.
void TKalmoraAppTransportClient::Logout()
{
    if (Session().isEmpty())
        return;
    StopMessaging();
    try {
        CallFunc(QLatin1String(KalmoraServiceNames::Security), QStringLiteral("Logout"), {QDateTime::currentDateTime()});
    } catch (const std::exception &) {
        // Signing out goes on whatever the server says.
    }
    SetSession(QString());
}

void TKalmoraAppTransportClient::SendHeartbeat()
{
    CallFunc(QLatin1String(KalmoraServiceNames::Security), QStringLiteral("Heartbeat"), {});
    // The lock is taken after the call, so the network wait does not hold up Alive. If the call
    // throws, the old time stays and Alive can run out.
    std::lock_guard g(FLock);
    FLastHeartbeat = QDateTime::currentDateTime();
}

void TKalmoraAppTransportClient::SendMessagingHeartbeat()
{
    // One copy of the token serves both the test and the identity, even if the session changes
    // meanwhile.
    const QString token = Session();
    if (token.isEmpty())
        return;
    TSOAClientIdentity ident;
    ident.UserName = KalmoraCluster::UserName;
    ident.Location = FUserAddr;
    ident.Token = token;
    Publish(ident, PingSubject, {});
    std::lock_guard g(FLock);
    FLastHeartbeat = QDateTime::currentDateTime();
}

// Without a session or an interval there is nothing to watch, which counts as alive. A session
// with no heartbeat recorded yet does not. With an interval of 60 and a Delta of 10, 70.9 seconds
// count as 70 and pass, while 71 fail.
bool TKalmoraAppTransportClient::Alive(int Delta)
{
    if (Session().isEmpty() || HeartbeatInterval() <= 0)
        return true;
    std::lock_guard g(FLock);
    if (!FLastHeartbeat.isValid())
        return false;
    const qint64 seconds = FLastHeartbeat.msecsTo(QDateTime::currentDateTime()) / 1000;
    return seconds <= qint64(HeartbeatInterval()) + Delta;
}

QDateTime TKalmoraAppTransportClient::LastHeartbeat()
{
    std::lock_guard g(FLock);
    return FLastHeartbeat;
}

void TKalmoraAppTransportClient::SetLastHeartbeat(const QDateTime &AValue)
{
    std::lock_guard g(FLock);
    FLastHeartbeat = AValue;
}

void TKalmoraAppTransportClient::SubscribeMessage(const QString &SOAMessage, QObject *AHandle)
{
    if (!AHandle)
        return;
    std::lock_guard g(FSubscriptionLock);
    QList<QPointer<QObject>> &windows = FIncomingMessageSubscriptions[SOAMessage.toUpper()];
    // Closed windows leave null pointers behind; dropping them here keeps the list from growing.
    windows.removeIf([](const QPointer<QObject> &w) { return w.isNull(); });
    if (!windows.contains(AHandle))
        windows.append(AHandle);
}

void TKalmoraAppTransportClient::UnsubscribeMessage(const QString &SOAMessage, QObject *AHandle)
{
    std::lock_guard g(FSubscriptionLock);
    // Uses find, because the index operator would add an empty list for an unknown subject. A null
    // AHandle just removes closed windows.
    auto it = FIncomingMessageSubscriptions.find(SOAMessage.toUpper());
    if (it != FIncomingMessageSubscriptions.end())
        it.value().removeIf([AHandle](const QPointer<QObject> &w) { return w.isNull() || w.data() == AHandle; });
}

QObject *TKalmoraAppTransportClient::SubscribedWindow(const QString &SOAMessage) const
{
    const QList<QObject *> windows = SubscribedWindows(SOAMessage);
    return windows.isEmpty() ? nullptr : windows.first();
}

// The lock guards the list, not the windows: the plain pointers returned are good only while those
// windows live.
QList<QObject *> TKalmoraAppTransportClient::SubscribedWindows(const QString &SOAMessage) const
{
    std::lock_guard g(FSubscriptionLock);
    QList<QObject *> result;
    for (const QPointer<QObject> &w : FIncomingMessageSubscriptions.value(SOAMessage.toUpper()))
        if (w)
            result.append(w.data());
    return result;
}

void TKalmoraAppTransportClient::SOAIncomingMessageActionMessage(const TSOAMessage &AMessage)
{
    if (Destroying())
        return;
    // The server stamps every message it delivers: only its cluster name counts.
    if (AMessage.Sender.UserName != FCluster.UserName())
        return;
    const qintptr wParam = MessageValue(AMessage.Values, 0);
    const qintptr lParam = MessageValue(AMessage.Values, 1);
    const int msg = IncomingMessageNumber(AMessage.Subject);
    if (msg == 0)
        return;
    // The lock is held while posting and is not recursive, so posting must not run a window's
    // handler here: one that subscribes would deadlock.
    std::lock_guard g(FSubscriptionLock);
    // The windows live on the main thread and may close meanwhile: this
    // thread never touches one (PostMessageToMainThread).
    for (const QPointer<QObject> &window : FIncomingMessageSubscriptions.value(AMessage.Subject.toUpper()))
        PostMessageToMainThread(window, msg, wParam, lParam);
}

void TKalmoraAppTransportClient::SOATCPIPMessagingTransportSendHeartbeat()
{
    SendMessagingHeartbeat();
}
