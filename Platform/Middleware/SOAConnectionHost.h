// One listening socket and one thread per accepted connection: the frame the
// request server and the message broker share. They differ only in how a
// connection is served.
#pragma once

#include "SOALink.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class TSOAConnectionHost
{
public:
    struct TConnection
    {
        virtual ~TConnection() = default;
        std::shared_ptr<TSOALink> Link;
        std::thread Thread;
        std::atomic<bool> Done{false};
    };
    using TConnectionList = std::list<std::shared_ptr<TConnection>>;
    // Makes the owner's connection record; Serve runs on its thread until the peer goes.
    using TMake = std::function<std::shared_ptr<TConnection>()>;
    using TServe = std::function<void(const std::shared_ptr<TConnection> &)>;

    TSOAConnectionHost(TMake make, TServe serve) : FMake(std::move(make)), FServe(std::move(serve)) {}
    ~TSOAConnectionHost() { Stop(); }

    // PassKey is read at each accept, so it may be set any time before clients come.
    void Start(const QString &host, int port, const QByteArray *passKey);
    // Closes the listener and every connection, and waits for their threads.
    void Stop();
    int Port() const { return FListener.Port(); }
    bool Running() const { return FRunning; }
    int ConnectionCount() const;

    // Guards the connection list and whatever per-connection state the owner keeps.
    std::mutex &Lock() const { return FLock; }
    const TConnectionList &Connections() const { return FConnections; }

private:
    void AcceptLoop();

    TMake FMake;
    TServe FServe;
    const QByteArray *FPassKey = nullptr;
    TSOAListener FListener;
    std::thread FAcceptThread;
    mutable std::mutex FLock;
    TConnectionList FConnections;
    std::atomic<bool> FRunning{false};
};
