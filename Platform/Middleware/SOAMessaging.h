// Publish/subscribe messaging on the server's port + 1. A client subscribes to
// subjects and publishes a subject with the sender's identity and a list of
// values; the server's broker relays each publication to every connection
// subscribed to its subject. Subjects compare without regard to letter case.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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
    QByteArray PassKey;         // empty: plain frames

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
    void Run(std::shared_ptr<TSOALink> link);
    void SendOp(uint8_t op, const QString &subject);

    mutable std::mutex FLock;  // subscriptions, link, thread
    std::mutex FSendLock;      // one frame at a time on the wire
    QSet<QString> FSubjects;
    std::shared_ptr<TSOALink> FLink;
    std::thread FThread;
    std::atomic<bool> FActive{false};
    std::atomic<bool> FStopping{false};
};

// Server end: relays publications to subscribers; can publish on its own.
class TSOAMessageBroker
{
public:
    TSOAMessageBroker();
    ~TSOAMessageBroker();

    // Answers encrypted connections with this pass key (empty: plain only).
    QByteArray PassKey;
    // Decides whether a client's publication is relayed; also sees heartbeats.
    std::function<bool(const TSOAMessage &)> OnPublish;

    void Start(const QString &host, int port);
    void Stop();
    int Port() const;
    bool Running() const;

    void Publish(const TSOAMessage &message);
    int ConnectionCount() const;

private:
    struct TConnection;
    void Serve(std::shared_ptr<TConnection> c);
    void Relay(const TSOAMessage &message, const QByteArray &frame);

    struct TState;
    std::unique_ptr<TState> D;
};
