/*
 * Carries messages by subject between clients and a broker over TSOALink frames, whose first
 * payload byte is a TSOAMessagingOp. The client says hello, waits for the welcome, replays its
 * subjects, then leaves incoming frames and heartbeats to a reader thread. The broker reads each
 * connection in Serve and writes to it from a second thread in Deliver; Relay joins the two by
 * queueing a published message on every connection subscribed to its subject. The host's lock
 * guards subscriptions and sign-in state, QueueLock guards one connection's outgoing frames, and
 * the two are not held together here.
 */
#include "SOAMessaging.h"

#include "Finally.h"
#include "SOABinary.h"
#include "SOAConnectionHost.h"
#include "SOALink.h"

#include "SOAProtocol.h"

#include <QUuid>
#include <QDateTime>
#include <deque>
#include <list>

// mopWelcome: the server's answer to a hello with a live session.
enum TSOAMessagingOp : uint8_t {
    // These numbers travel on the wire, so client and broker must agree on them; a changed value
    // breaks peers built with the old one.
    mopHello = 1,
    mopSubscribe = 2,
    mopUnsubscribe = 3,
    mopPublish = 4,
    mopDeliver = 5,
    mopWelcome = 6
};

namespace SOAMessagingLocal {
QByteArray EncodeMessage(uint8_t op, const TSOAMessage &m)
{
    TSOAWriter w(128);
    w.WriteU8(op);
    m.Write(w);
    return w.Take();
}
} // namespace SOAMessagingLocal

// Read takes the fields back in exactly this order, with nothing in the stream to mark them, so
// both must change together. The password and token are written too; Relay blanks them before it
// encodes.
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
    // The count comes from the peer, so it is checked before reserve allocates for it: a count of
    // 1000 with 20 bytes left throws here.
    if (n > SOAMaxArguments || n > uint32_t(r.Remaining()))
        throw ESOAStreamError("bad value count");
    m.Values.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        m.Values.append(r.ReadVariant());
    return m;
}

// ---------------------------------------------------------------- client

TSOAMessagingClient::TSOAMessagingClient() = default;

namespace SOAMessagingLocal {
// The stop flag of the reader running on this thread, if it is one.
thread_local std::atomic<bool> *ReaderStop = nullptr;
} // namespace SOAMessagingLocal

TSOAMessagingClient::~TSOAMessagingClient()
{
    Disconnect();
    // Destroyed from inside its own reader's handler: that thread ends on its
    // own once the handler returns, told to stop, touching nothing of this.
    if (FSelfStopped.joinable())
        FSelfStopped.detach();
}

QString TSOAMessagingClient::NewNodeID()
{
    // Id128 gives 32 hex digits without braces or dashes; the first 10 keep 40 bits of the random
    // UUID.
    return QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

void TSOAMessagingClient::Connect()
{
    // A reader told to stop (a heartbeat that found the transport inactive
    // because another thread is disconnecting it) connects nothing anew.
    if (SOAMessagingLocal::ReaderStop && *SOAMessagingLocal::ReaderStop)
        throw ESOATransportError(QStringLiteral("Messaging transport is not connected"));
    // FThread must be empty before a new reader is assigned to it: assigning to a joinable
    // std::thread terminates the process.
    Disconnect();
    auto socket = std::make_unique<TSOASocket>();
    socket->Connect(Host, Port, ConnectTimeout);
    if (Tls)
        socket->StartTls(Tls, ConnectTimeout);
    auto link = std::make_shared<TSOALink>(std::move(socket));
    {
        // AcceptHello reads cluster, node and token in this order.
        TSOAWriter w;
        w.WriteU8(mopHello);
        w.WriteString(ClusterID);
        w.WriteString(NodeID);
        w.WriteString(Token);
        link->Send(w.Take());
    }
    // Nothing is subscribed before the server has taken the session.
    link->Socket().SetReceiveTimeout(ConnectTimeout);
    try {
        const QByteArray answer = link->Receive();
        // The empty text is never seen: the catch below replaces it, so a wrong answer and a
        // connection closed by the broker give the caller the same message.
        if (answer.isEmpty() || uint8_t(answer[0]) != mopWelcome)
            throw ESOATransportError(QString());
    } catch (const ESOATransportError &) {
        throw ESOATransportError(QStringLiteral("Messaging refused: the session is not signed in"));
    }
    link->Socket().SetReceiveTimeout(0);
    // Held from the replay until FLink is set, so a concurrent Subscribe is not lost: its subject
    // is either in FSubjects already and replayed, or added afterwards and sent over the new link.
    // It may be sent twice, which the broker's set absorbs. Nobody else can see the link yet, so
    // FSendLock is not needed.
    std::lock_guard g(FLock);
    for (const QString &s : std::as_const(FSubjects)) {
        TSOAWriter w;
        w.WriteU8(mopSubscribe);
        w.WriteString(s);
        link->Send(w.Take());
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    FLink = link;
    FStop = stop;
    FActive = true;
    // The reader gets its own references to the link and the stop flag, so both outlive a
    // Disconnect, or even the client, for as long as Run uses them.
    FThread = std::thread([this, link, stop, beat = HeartbeatInterval] { Run(link, stop, beat); });
}

// Takes the link, flag and thread out of the client under FLock, then shuts down and joins without
// it, because Run may need FLock to finish. Calling it again, or before any Connect, does nothing.
// A handler on the reader thread may call it too: a thread cannot join itself, so it is parked in
// FSelfStopped for a later call from another thread, or for the destructor.
void TSOAMessagingClient::Disconnect()
{
    std::thread t, selfStopped;
    std::shared_ptr<TSOALink> link;
    {
        std::lock_guard g(FLock);
        if (FStop)
            *FStop = true;
        FStop.reset();
        FActive = false;
        link = std::move(FLink);
        t = std::move(FThread);
        if (FSelfStopped.joinable() && FSelfStopped.get_id() != std::this_thread::get_id())
            selfStopped = std::move(FSelfStopped);
    }
    // Wakes a reader blocked on the socket, which would otherwise not look at its flag and would
    // keep the join waiting.
    if (link)
        link->Socket().Shutdown();
    if (t.joinable()) {
        if (t.get_id() == std::this_thread::get_id()) {
            // Its own handler's choice: it may connect anew from here.
            SOAMessagingLocal::ReaderStop = nullptr;
            std::lock_guard g(FLock);
            FSelfStopped = std::move(t);
        } else {
            t.join();
        }
    }
    if (selfStopped.joinable())
        selfStopped.join();
}

// Waits for input or the next heartbeat, whichever comes first. After a handler returns, the flag
// is tested before any member is touched, since the handler may have disconnected or destroyed the
// client.
void TSOAMessagingClient::Run(std::shared_ptr<TSOALink> link, TStop stop, int heartbeatInterval)
{
    SOAMessagingLocal::ReaderStop = stop.get();
    qint64 nextBeat = heartbeatInterval > 0
                          ? QDateTime::currentMSecsSinceEpoch() + qint64(heartbeatInterval) * 1000
                          : -1;
    try {
        while (!*stop) {
            int wait = -1;
            // The wait shrinks as frames are handled: with an interval of 30, a frame dealt with
            // after 12 seconds leaves 18000 ms, so traffic does not restart the interval.
            if (nextBeat >= 0)
                wait = int(std::max<qint64>(0, nextBeat - QDateTime::currentMSecsSinceEpoch()));
            if (!link->Socket().WaitReadable(wait)) {
                nextBeat = QDateTime::currentMSecsSinceEpoch() + qint64(heartbeatInterval) * 1000;
                if (!*stop && OnSendHeartbeat) {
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
            if (r.ReadU8() != mopDeliver)
                continue;
            const TSOAMessage m = TSOAMessage::Read(r);
            if (!*stop && OnMessage)
                OnMessage(m);
        }
    } catch (...) {
        // Connection lost or closed: the transport becomes inactive.
    }
    SOAMessagingLocal::ReaderStop = nullptr;
    // Told to stop: the client is its Disconnect's to set (and may be gone).
    if (*stop)
        return;
    std::lock_guard g(FLock);
    // A Disconnect may have taken the link between the test of the flag and this lock; FActive
    // then no longer belongs to this reader.
    if (FLink == link)
        FActive = false;
}

// Without a link this returns quietly, as FSubjects already holds the change and the next Connect
// replays it. The link is copied under FLock but used under FSendLock alone, so a slow send does
// not block Disconnect, while frames from different threads stay whole.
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
        SendOp(mopUnsubscribe, s);
}

void TSOAMessagingClient::Subscribe(const QString &subject)
{
    // The broker upper-cases subjects as well, so matching ignores case; the set makes a repeated
    // Subscribe send nothing.
    const QString s = subject.toUpper();
    {
        std::lock_guard g(FLock);
        if (FSubjects.contains(s))
            return;
        FSubjects.insert(s);
    }
    SendOp(mopSubscribe, s);
}

void TSOAMessagingClient::Unsubscribe(const QString &subject)
{
    const QString s = subject.toUpper();
    {
        std::lock_guard g(FLock);
        if (!FSubjects.remove(s))
            return;
    }
    SendOp(mopUnsubscribe, s);
}

void TSOAMessagingClient::Publish(const TSOAMessage &message)
{
    std::shared_ptr<TSOALink> link;
    {
        std::lock_guard g(FLock);
        link = FLink;
    }
    // Unlike a subscription, a message is not kept for a later Connect, so the caller has to be
    // told that it was not sent.
    if (!link || !FActive)
        throw ESOATransportError(QStringLiteral("Messaging transport is not connected"));
    const QByteArray frame = SOAMessagingLocal::EncodeMessage(mopPublish, message);
    std::lock_guard s(FSendLock);
    link->Send(frame);
}

// ---------------------------------------------------------------- broker

struct TSOAMessageBroker::TConnection : TSOAConnectionHost::TConnection
{
    QSet<QString> Subjects; // under the host's lock
    bool Authenticated = false; // under the host's lock
    // Token and Sender are set by AcceptHello before Authenticated turns true and stay unchanged
    // after it.
    QString Token;
    TSOAClientIdentity Sender;
    // Frames waiting for the writer: bounded, so a peer that stops reading
    // is dropped instead of holding up whoever publishes.
    std::mutex QueueLock;
    std::condition_variable QueueReady;
    std::deque<QByteArray> Queue;
    // The sum of the sizes in Queue; every push, pop and clear must adjust it under QueueLock.
    qsizetype QueuedBytes = 0;
    // Goes from false to true once and never back; from then on Enqueue refuses frames and Deliver
    // ends.
    bool Closing = false;
};

// The host creates its connections through the first function, which is what makes the static
// casts down to TConnection valid throughout the broker.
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

const TSOAConnectionHost &TSOAMessageBroker::Host() const
{
    return D->Host;
}

int TSOAMessageBroker::SubscriberCount() const
{
    std::lock_guard g(D->Host.Lock());
    int n = 0;
    for (const auto &h : D->Host.Connections()) {
        auto c = std::static_pointer_cast<TConnection>(h);
        n += !c->Done && c->Authenticated ? 1 : 0;
    }
    return n;
}

int TSOAMessageBroker::SubscriberCount(const QString &subject, const QString &token) const
{
    const QString upper = subject.toUpper();
    std::lock_guard g(D->Host.Lock());
    int n = 0;
    for (const auto &h : D->Host.Connections()) {
        auto c = std::static_pointer_cast<TConnection>(h);
        // An empty token counts the subscribers of all sessions.
        n += !c->Done && c->Authenticated && c->Subjects.contains(upper) && (token.isEmpty() || c->Token == token)
                 ? 1
                 : 0;
    }
    return n;
}

void TSOAMessageBroker::Start(const QString &host, int port)
{
    D->Host.Start(host, port, Settings);
}

void TSOAMessageBroker::Stop()
{
    D->Host.Stop();
}

// Returns false if the frame was not queued. The limits are tested before adding: with
// MaxQueuedMessages at 100, a frame arriving while 100 wait closes the connection. A single frame
// larger than MaxQueuedBytes does so even on an empty queue.
bool TSOAMessageBroker::Enqueue(TConnection &c, const QByteArray &frame)
{
    std::lock_guard q(c.QueueLock);
    if (c.Closing)
        return false;
    if (int(c.Queue.size()) >= MaxQueuedMessages || c.QueuedBytes + frame.size() > MaxQueuedBytes) {
        // Fallen behind: dropped, so that nobody waits for it.
        c.Closing = true;
        c.QueueReady.notify_all();
        c.Link->Socket().Shutdown();
        return false;
    }
    c.Queue.push_back(frame);
    c.QueuedBytes += frame.size();
    c.QueueReady.notify_all();
    return true;
}

void TSOAMessageBroker::Deliver(const std::shared_ptr<TConnection> &c)
{
    // The writer of one connection: the only thread that sends on it.
    try {
        for (;;) {
            QByteArray frame;
            {
                std::unique_lock q(c->QueueLock);
                c->QueueReady.wait(q, [&] { return c->Closing || !c->Queue.empty(); });
                // Closing wins over waiting frames: whatever is still queued is discarded.
                if (c->Closing)
                    return;
                frame = std::move(c->Queue.front());
                c->Queue.pop_front();
                c->QueuedBytes -= frame.size();
            }
            // Sent without QueueLock, so Enqueue never waits for the network.
            c->Link->Send(frame);
        }
    } catch (...) {
        std::lock_guard q(c->QueueLock);
        c->Closing = true;
        // Also wakes Serve, which may be waiting to read from the same socket.
        c->Link->Socket().Shutdown();
    }
}

// The hello names the peer's session; a peer without a valid one is refused (it sees the
// connection close and gets nothing).
bool TSOAMessageBroker::AcceptHello(TConnection &c)
{
    const QByteArray hello = c.Link->Receive();
    TSOAReader r(hello);
    if (r.ReadU8() != mopHello)
        return false;
    r.ReadString(); // cluster
    r.ReadString(); // node
    // A hello that ends after the node counts as one with an empty token, and is refused below.
    const QString token = r.AtEnd() ? QString() : r.ReadString();
    TSOAClientIdentity sender;
    if (token.isEmpty() || !Authenticate || !Authenticate(token, sender))
        return false;
    sender.Password.clear();
    sender.Token.clear();
    c.Token = token;
    c.Sender = sender;
    // Token and Sender are filled in before this lock: other threads read Token only after seeing
    // Authenticated true under the same lock, so they find it complete.
    std::lock_guard g(D->Host.Lock());
    c.Authenticated = true;
    c.Known = true;
    return true;
}

void TSOAMessageBroker::HandleFrame(TConnection &c, const QByteArray &frame)
{
    TSOAReader r(frame);
    switch (r.ReadU8()) {
    case mopHello:
        // A second hello changes nothing: a connection keeps the session it was accepted with.
        break;
    case mopSubscribe: {
        const QString subject = r.ReadString().toUpper();
        std::lock_guard g(D->Host.Lock());
        c.Subjects.insert(subject);
        break;
    }
    case mopUnsubscribe: {
        const QString subject = r.ReadString().toUpper();
        std::lock_guard g(D->Host.Lock());
        c.Subjects.remove(subject);
        break;
    }
    case mopPublish: {
        TSOAMessage m = TSOAMessage::Read(r);
        // Whatever the client wrote as its sender, the server says who sent it.
        m.Sender = c.Sender;
        // OnPublish sees the token and can tell which session is publishing; Relay removes it
        // before the message goes out.
        m.Sender.Token = c.Token;
        if (OnPublish && !OnPublish(m))
            break;
        Relay(m);
        break;
    }
    default:
        throw ESOAStreamError("unknown messaging operation");
    }
}

void TSOAMessageBroker::Serve(std::shared_ptr<TConnection> c)
{
    const TSOAServerSettings &s = D->Host.Settings();
    TSOALink &link = *c->Link;
    // Before the hello only a small frame, and it must come soon: the peer
    // is a guest, with a guest's waits (the host set its frame's).
    link.SetFrameLimits(s.GuestFrameLimit);
    // With GuestIdleTimeout 0 and FrameTimeout 5000 the hello has 5000 ms to begin; with both 0
    // the wait is -1.
    const int hello = s.GuestIdleTimeout > 0 ? s.GuestIdleTimeout : s.FrameTimeout;
    if (!link.Socket().WaitReadable(hello > 0 ? hello : -1))
        return;
    if (!AcceptHello(*c))
        return;
    link.SetFrameLimits(s.FrameLimit);
    link.FrameTimeout = s.FrameTimeout;
    TSOAWriter welcome;
    welcome.WriteU8(mopWelcome);
    // Connect accepts nothing but a welcome as the first frame. It is first in the queue because
    // Subjects stays empty until HandleFrame runs, so Relay passes this connection by.
    Enqueue(*c, welcome.Take());
    std::thread writer([this, c] { Deliver(c); });
    // Runs on every way out, exceptions included, and before writer is destroyed, since destroying
    // a joinable thread terminates the process. Closing wakes a writer waiting on the queue, and
    // the shutdown one blocked in a send; without them the join could hang.
    const TFinally stopWriter{[&c = *c, &writer] {
        {
            std::lock_guard q(c.QueueLock);
            c.Closing = true;
            c.QueueReady.notify_all();
        }
        c.Link->Socket().Shutdown();
        writer.join();
    }};
    // Runs until the peer goes or its session ends; a bad frame throws and ends this connection only.
    for (;;) {
        if (!link.Socket().WaitReadable(SessionCheckInterval > 0 ? SessionCheckInterval : -1)) {
            // Asked when the interval passes without input; EndSession closes the connection
            // without waiting for this.
            if (SessionAlive && !SessionAlive(c->Token))
                return;
            continue;
        }
        HandleFrame(*c, link.Receive());
    }
}

void TSOAMessageBroker::Relay(const TSOAMessage &message)
{
    TSOAMessage out = message;
    out.Sender.Password.clear();
    out.Sender.Token.clear();
    // Encoded once for all subscribers. A publisher subscribed to its own subject receives the
    // message too.
    const QByteArray frame = SOAMessagingLocal::EncodeMessage(mopDeliver, out);
    const QString subject = message.Subject.toUpper();
    std::vector<std::shared_ptr<TConnection>> targets;
    {
        std::lock_guard g(D->Host.Lock());
        for (const auto &h : D->Host.Connections()) {
            auto c = std::static_pointer_cast<TConnection>(h);
            // The shared pointers keep the connections alive after the host's lock is released, so
            // Enqueue can take each QueueLock without it.
            if (!c->Done && c->Authenticated && c->Subjects.contains(subject))
                targets.push_back(c);
        }
    }
    // Only queued here: a slow subscriber never holds up the publisher.
    for (const auto &c : targets)
        Enqueue(*c, frame);
}

// For messages from the server itself: they skip OnPublish and keep the caller's Sender, except
// for password and token.
void TSOAMessageBroker::Publish(const TSOAMessage &message)
{
    Relay(message);
}

void TSOAMessageBroker::EndSession(const QString &token)
{
    if (token.isEmpty())
        return;
    std::vector<std::shared_ptr<TConnection>> ended;
    {
        std::lock_guard g(D->Host.Lock());
        for (const auto &h : D->Host.Connections()) {
            auto c = std::static_pointer_cast<TConnection>(h);
            if (c->Authenticated && c->Token == token) {
                c->Authenticated = false; // relays pass it by from now on
                ended.push_back(c);
            }
        }
    }
    for (const auto &c : ended) {
        std::lock_guard q(c->QueueLock);
        c->Closing = true;
        // Frames not yet taken by the writer are dropped, so the ended session gets nothing more
        // from the queue.
        c->Queue.clear();
        c->QueuedBytes = 0;
        c->QueueReady.notify_all();
        c->Link->Socket().Shutdown();
    }
}
