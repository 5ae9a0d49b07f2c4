// Publish/subscribe messaging on the server's port + 1. A client presents its
// session, then subscribes to subjects and publishes a subject with a list of
// values; the server's broker relays each publication to every connection
// subscribed to its subject, under the sender identity the server stamps (no
// client's claim, password or session token travels on). Subjects compare
// without regard to letter case.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "SOAConnectionHost.h"

class TSOALink;
class TSOAWriter;
class TSOAReader;

struct TSOAClientIdentity
{
    QString UserName;
    QString Password;
    QString Location;
    QString Token;
    QVariant Data;
};

struct TSOAMessage
{
    QString Subject;
    TSOAClientIdentity Sender;
    QVariantList Values;

    void Write(TSOAWriter &w) const;
    static TSOAMessage Read(TSOAReader &r);
};

// Client end: one connection, one reader thread that also raises the heartbeat.
class TSOAMessagingClient
{
public:
    TSOAMessagingClient();
    ~TSOAMessagingClient();

    QString Host;
    int Port = 0;
    QString ClusterID;
    QString NodeID;
    int HeartbeatInterval = -1; // seconds; -1 off
    int ConnectTimeout = 60000;
    // The session presented when connecting; the server refuses a connection without a live one.
    QString Token;
    // TLS with this context (trusting the server's certificate); null: plain frames.
    std::shared_ptr<TSOATlsContext> Tls;

    // Called on the reader thread.
    std::function<void(const TSOAMessage &)> OnMessage;
    std::function<void()> OnSendHeartbeat;

    void Connect();
    void Disconnect();
    bool Active() const { return FActive; }

    void ClearSubscriptions();
    void Subscribe(const QString &subject);
    void Unsubscribe(const QString &subject);
    void Publish(const TSOAMessage &message);

    // A fresh node identifier: ten hexadecimal digits from a new GUID.
    static QString NewNodeID();

private:
    using TStop = std::shared_ptr<std::atomic<bool>>;
    void Run(std::shared_ptr<TSOALink> link, TStop stop, int heartbeatInterval);
    void SendOp(uint8_t op, const QString &subject);

    mutable std::mutex FLock;  // subscriptions, link, thread
    std::mutex FSendLock;      // one frame at a time on the wire
    QSet<QString> FSubjects;
    std::shared_ptr<TSOALink> FLink;
    std::thread FThread;
    // Each connection's reader has a stop flag of its own: a reader told to
    // stop ends without touching the client again, whatever connection came since.
    TStop FStop;
    // A reader that disconnected from inside its own handler: it cannot join
    // itself, so the next Disconnect from another thread (or the destructor) does.
    std::thread FSelfStopped;
    std::atomic<bool> FActive{false};
};

// Server end: relays publications to subscribers; can publish on its own.
class TSOAMessageBroker final : public TSOAHostedServer
{
public:
    TSOAMessageBroker();
    ~TSOAMessageBroker();

    // Limits, timeouts and TLS; read by Start.
    TSOAServerSettings Settings;
    // A connection's hello: true when the token names a live session; fills
    // the identity the broker stamps on what that connection publishes.
    // Unset: every connection is refused.
    std::function<bool(const QString &token, TSOAClientIdentity &sender)> Authenticate;
    // Whether a connection's session still lives, asked every
    // SessionCheckInterval ms while it is silent; unset: always.
    std::function<bool(const QString &token)> SessionAlive;
    int SessionCheckInterval = 60000;
    // A subscriber with more undelivered messages (or bytes) than this is dropped.
    int MaxQueuedMessages = 1000;
    qsizetype MaxQueuedBytes = 8 * 1024 * 1024;
    // Decides whether a client's publication is relayed; also sees heartbeats.
    // The message's Sender.Token is the session the connection presented.
    std::function<bool(const TSOAMessage &)> OnPublish;

    void Start(const QString &host, int port);
    void Stop();

    // Publishes under the given sender, without its password or token.
    void Publish(const TSOAMessage &message);
    // Closes every connection that presented this session: nothing more is
    // delivered to it, however busy it keeps its link.
    void EndSession(const QString &token);
    // Connections that have presented a live session.
    int SubscriberCount() const;
    // Of those, the ones subscribed to the subject (tests wait on it); with
    // a token, only the connections that presented that session.
    int SubscriberCount(const QString &subject, const QString &token = QString()) const;

private:
    const TSOAConnectionHost &Host() const override;
    struct TConnection;
    bool AcceptHello(TConnection &c);
    void HandleFrame(TConnection &c, const QByteArray &frame);
    void Serve(std::shared_ptr<TConnection> c);
    void Deliver(const std::shared_ptr<TConnection> &c);
    void Relay(const TSOAMessage &message);
    bool Enqueue(TConnection &c, const QByteArray &frame);

    struct TState;
    std::unique_ptr<TState> D;
};
