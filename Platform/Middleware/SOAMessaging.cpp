#include "SOAMessaging.h"

#include "SOABinary.h"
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

struct TSOAMessageBroker::TConnection
{
    std::shared_ptr<TSOALink> Link;
    std::mutex SendLock;
    QSet<QString> Subjects; // under the broker's lock
    std::thread Thread;
    std::atomic<bool> Done{false};
};

struct TSOAMessageBroker::TState
{
    TSOAListener Listener;
    std::thread AcceptThread;
    mutable std::mutex Lock;
    std::list<std::shared_ptr<TConnection>> Connections;
    std::atomic<bool> Running{false};
};

TSOAMessageBroker::TSOAMessageBroker() : D(std::make_unique<TState>()) {}

TSOAMessageBroker::~TSOAMessageBroker()
{
    Stop();
}

int TSOAMessageBroker::Port() const
{
    return D->Listener.Port();
}

bool TSOAMessageBroker::Running() const
{
    return D->Running;
}

int TSOAMessageBroker::ConnectionCount() const
{
    std::lock_guard g(D->Lock);
    int n = 0;
    for (const auto &c : D->Connections)
        n += c->Done ? 0 : 1;
    return n;
}

void TSOAMessageBroker::Start(const QString &host, int port)
{
    Stop();
    D->Listener.Listen(host, port);
    D->Running = true;
    D->AcceptThread = std::thread([this] { AcceptLoop(); });
}

void TSOAMessageBroker::Stop()
{
    if (!D->Running && !D->AcceptThread.joinable())
        return;
    D->Running = false;
    D->Listener.Close();
    if (D->AcceptThread.joinable())
        D->AcceptThread.join();
    std::list<std::shared_ptr<TConnection>> all;
    {
        std::lock_guard g(D->Lock);
        all.swap(D->Connections);
    }
    for (auto &c : all)
        c->Link->Socket().Shutdown();
    for (auto &c : all)
        if (c->Thread.joinable())
            c->Thread.join();
}

void TSOAMessageBroker::AcceptLoop()
{
    for (;;) {
        const int fd = D->Listener.Accept();
        if (fd < 0)
            break;
        auto c = std::make_shared<TConnection>();
        c->Link = std::make_shared<TSOALink>(std::make_unique<TSOASocket>(fd));
        c->Link->SetServerPassKey(PassKey);
        std::list<std::shared_ptr<TConnection>> finished;
        {
            std::lock_guard g(D->Lock);
            if (!D->Running) {
                c->Link->Socket().Close();
                break;
            }
            for (auto it = D->Connections.begin(); it != D->Connections.end();) {
                if ((*it)->Done) {
                    finished.push_back(*it);
                    it = D->Connections.erase(it);
                } else {
                    ++it;
                }
            }
            D->Connections.push_back(c);
            c->Thread = std::thread([this, c] { Serve(c); });
        }
        for (auto &f : finished)
            if (f->Thread.joinable())
                f->Thread.join();
    }
}

void TSOAMessageBroker::Serve(std::shared_ptr<TConnection> c)
{
    try {
        for (;;) {
            const QByteArray frame = c->Link->Receive();
            TSOAReader r(frame);
            switch (r.ReadU8()) {
            case opHello:
                break;
            case opSubscribe: {
                const QString s = r.ReadString().toUpper();
                std::lock_guard g(D->Lock);
                c->Subjects.insert(s);
                break;
            }
            case opUnsubscribe: {
                const QString s = r.ReadString().toUpper();
                std::lock_guard g(D->Lock);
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
    } catch (...) {
        // A closed or misbehaving peer ends its connection only.
    }
    c->Link->Socket().Shutdown();
    c->Done = true;
}

void TSOAMessageBroker::Relay(const TSOAMessage &message, const QByteArray &frame)
{
    const QString subject = message.Subject.toUpper();
    std::vector<std::shared_ptr<TConnection>> targets;
    {
        std::lock_guard g(D->Lock);
        for (const auto &c : D->Connections)
            if (!c->Done && c->Subjects.contains(subject))
                targets.push_back(c);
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
