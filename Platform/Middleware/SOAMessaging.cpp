#include "SOAMessaging.h"

#include "SOABinary.h"
#include "SOAConnectionHost.h"
#include "SOALink.h"

#include <QUuid>
#include <QDateTime>
#include <list>

namespace {
enum TOp : uint8_t { opHello = 1, opSubscribe = 2, opUnsubscribe = 3, opPublish = 4, opDeliver = 5 };

QByteArray EncodeMessage(uint8_t op, const TSOAMessage &m)
{
    TSOAWriter w(128);
    w.WriteU8(op);
    m.Write(w);
    return w.Take();
}
} // namespace

void TSOAMessage::Write(TSOAWriter &w) const
{
    w.WriteString(Subject);
    w.WriteString(Sender.UserName);
    w.WriteString(Sender.Password);
    w.WriteString(Sender.Location);
    w.WriteString(Sender.Token);
    w.WriteVariant(Sender.Data);
    w.WriteU32(uint32_t(Values.size()));
    for (const QVariant &v : Values)
        w.WriteVariant(v);
}

TSOAMessage TSOAMessage::Read(TSOAReader &r)
{
    TSOAMessage m;
    m.Subject = r.ReadString();
    m.Sender.UserName = r.ReadString();
    m.Sender.Password = r.ReadString();
    m.Sender.Location = r.ReadString();
    m.Sender.Token = r.ReadString();
    m.Sender.Data = r.ReadVariant();
    const uint32_t n = r.ReadU32();
    if (n > uint32_t(r.Remaining()))
        throw ESOAStreamError("bad value count");
    for (uint32_t i = 0; i < n; ++i)
        m.Values.append(r.ReadVariant());
    return m;
}

// ---------------------------------------------------------------- client

TSOAMessagingClient::TSOAMessagingClient() = default;

TSOAMessagingClient::~TSOAMessagingClient()
{
    Disconnect();
}

QString TSOAMessagingClient::NewNodeID()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

void TSOAMessagingClient::Connect()
{
    Disconnect();
    auto socket = std::make_unique<TSOASocket>();
    socket->Connect(Host, Port, ConnectTimeout);
    auto link = std::make_shared<TSOALink>(std::move(socket));
    if (!PassKey.isEmpty())
        link->StartEncryption(PassKey);
    {
        TSOAWriter w;
        w.WriteU8(opHello);
        w.WriteString(ClusterID);
        w.WriteString(NodeID);
        link->Send(w.Take());
    }
    std::lock_guard g(FLock);
    for (const QString &s : std::as_const(FSubjects)) {
        TSOAWriter w;
        w.WriteU8(opSubscribe);
        w.WriteString(s);
        link->Send(w.Take());
    }
    FLink = link;
    FStopping = false;
    FActive = true;
    FThread = std::thread([this, link] { Run(link); });
}

void TSOAMessagingClient::Disconnect()
{
    std::thread t;
    std::shared_ptr<TSOALink> link;
    {
        std::lock_guard g(FLock);
        FStopping = true;
        FActive = false;
        link = std::move(FLink);
        t = std::move(FThread);
    }
    if (link)
        link->Socket().Shutdown();
    if (t.joinable()) {
        // Disconnecting from inside a handler of the reader thread: let it end on its own.
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

void TSOAMessagingClient::Run(std::shared_ptr<TSOALink> link)
{
    qint64 nextBeat = HeartbeatInterval > 0
                          ? QDateTime::currentMSecsSinceEpoch() + qint64(HeartbeatInterval) * 1000
                          : -1;
    try {
        while (!FStopping) {
            int wait = -1;
            if (nextBeat >= 0)
                wait = int(std::max<qint64>(0, nextBeat - QDateTime::currentMSecsSinceEpoch()));
            if (!link->Socket().WaitReadable(wait)) {
                nextBeat = QDateTime::currentMSecsSinceEpoch() + qint64(HeartbeatInterval) * 1000;
                if (OnSendHeartbeat && !FStopping) {
                    try {
                        OnSendHeartbeat();
                    } catch (...) {
                        // A failed heartbeat shows up as an overdue link to the liveness check.
                    }
                }
                continue;
            }
            const QByteArray frame = link->Receive();
            TSOAReader r(frame);
            if (r.ReadU8() != opDeliver)
                continue;
            const TSOAMessage m = TSOAMessage::Read(r);
            if (OnMessage && !FStopping)
                OnMessage(m);
        }
    } catch (...) {
        // Connection lost or closed: the transport becomes inactive.
    }
    FActive = false;
}

void TSOAMessagingClient::SendOp(uint8_t op, const QString &subject)
{
    std::shared_ptr<TSOALink> link;
    {
        std::lock_guard g(FLock);
        link = FLink;
    }
    if (!link)
        return;
    TSOAWriter w;
    w.WriteU8(op);
    w.WriteString(subject);
    std::lock_guard s(FSendLock);
    link->Send(w.Take());
}

void TSOAMessagingClient::ClearSubscriptions()
{
    QSet<QString> old;
    {
        std::lock_guard g(FLock);
        old.swap(FSubjects);
    }
    for (const QString &s : std::as_const(old))
        SendOp(opUnsubscribe, s);
}

void TSOAMessagingClient::Subscribe(const QString &subject)
{
    const QString s = subject.toUpper();
    {
        std::lock_guard g(FLock);
        if (FSubjects.contains(s))
            return;
        FSubjects.insert(s);
    }
    SendOp(opSubscribe, s);
}

void TSOAMessagingClient::Unsubscribe(const QString &subject)
{
    const QString s = subject.toUpper();
    {
        std::lock_guard g(FLock);
        if (!FSubjects.remove(s))
            return;
    }
    SendOp(opUnsubscribe, s);
}

void TSOAMessagingClient::Publish(const TSOAMessage &message)
{
    std::shared_ptr<TSOALink> link;
    {
        std::lock_guard g(FLock);
        link = FLink;
    }
    if (!link || !FActive)
        throw ESOATransportError(QStringLiteral("Messaging transport is not connected"));
    const QByteArray frame = EncodeMessage(opPublish, message);
    std::lock_guard s(FSendLock);
    link->Send(frame);
}

// ---------------------------------------------------------------- broker

struct TSOAMessageBroker::TConnection : TSOAConnectionHost::TConnection
{
    std::mutex SendLock;
    QSet<QString> Subjects; // under the host's lock
};

struct TSOAMessageBroker::TState
{
    explicit TState(TSOAMessageBroker *owner)
        : Host([] { return std::make_shared<TConnection>(); },
               [owner](const std::shared_ptr<TSOAConnectionHost::TConnection> &c) {
                   owner->Serve(std::static_pointer_cast<TConnection>(c));
               })
    {
    }
    TSOAConnectionHost Host;
};

TSOAMessageBroker::TSOAMessageBroker() : D(std::make_unique<TState>(this)) {}

TSOAMessageBroker::~TSOAMessageBroker()
{
    Stop();
}

int TSOAMessageBroker::Port() const
{
    return D->Host.Port();
}

bool TSOAMessageBroker::Running() const
{
    return D->Host.Running();
}

int TSOAMessageBroker::ConnectionCount() const
{
    return D->Host.ConnectionCount();
}

void TSOAMessageBroker::Start(const QString &host, int port)
{
    D->Host.Start(host, port, &PassKey);
}

void TSOAMessageBroker::Stop()
{
    D->Host.Stop();
}

void TSOAMessageBroker::Serve(std::shared_ptr<TConnection> c)
{
    // Runs until the peer goes; a bad frame throws and ends this connection only.
    for (;;) {
        const QByteArray frame = c->Link->Receive();
        TSOAReader r(frame);
        switch (r.ReadU8()) {
        case opHello:
            break;
        case opSubscribe: {
            const QString s = r.ReadString().toUpper();
            std::lock_guard g(D->Host.Lock());
            c->Subjects.insert(s);
            break;
        }
        case opUnsubscribe: {
            const QString s = r.ReadString().toUpper();
            std::lock_guard g(D->Host.Lock());
            c->Subjects.remove(s);
            break;
        }
        case opPublish: {
            const TSOAMessage m = TSOAMessage::Read(r);
            if (!OnPublish || OnPublish(m))
                Relay(m, EncodeMessage(opDeliver, m));
            break;
        }
        default:
            throw ESOAStreamError("unknown messaging operation");
        }
    }
}

void TSOAMessageBroker::Relay(const TSOAMessage &message, const QByteArray &frame)
{
    const QString subject = message.Subject.toUpper();
    std::vector<std::shared_ptr<TConnection>> targets;
    {
        std::lock_guard g(D->Host.Lock());
        for (const auto &h : D->Host.Connections()) {
            auto c = std::static_pointer_cast<TConnection>(h);
            if (!c->Done && c->Subjects.contains(subject))
                targets.push_back(c);
        }
    }
    for (const auto &c : targets) {
        try {
            std::lock_guard s(c->SendLock);
            c->Link->Send(frame);
        } catch (...) {
            c->Link->Socket().Shutdown();
        }
    }
}

void TSOAMessageBroker::Publish(const TSOAMessage &message)
{
    Relay(message, EncodeMessage(opDeliver, message));
}
