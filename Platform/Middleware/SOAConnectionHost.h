// One listening socket and one thread per accepted connection: the frame the
// request server and the message broker share. They differ only in how a
// connection is served. The host keeps the limits every server needs: how
// many connections in all and per peer address, how long a peer may stay
// silent or leave a frame half-sent, and whether TLS is offered or required.
#pragma once

#include "SOALink.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class TSOATlsContext;

struct TSOAServerSettings
{
    // Largest request frame, and the largest before the sender shows a live session.
    uint32_t FrameLimit = SOADefaultFrameLimit;
    uint32_t GuestFrameLimit = SOAGuestFrameLimit;
    int IdleTimeout = 600000; // ms a connection may wait between frames (0: for ever)
    // ms a request connection that has shown no live session may stay silent:
    // sockets opened and left idle must not hold the slots for minutes (0: IdleTimeout).
    int GuestIdleTimeout = 10000;
    int FrameTimeout = 30000; // ms for the rest of a started frame
    // ms the same has for the TLS handshake and the rest of a started frame:
    // a sign-in is a small frame sent at once, and frames left half-sent
    // must not hold the slots for the frame timeout (0: FrameTimeout).
    int GuestFrameTimeout = 5000;
    int GuestFrameWait() const
    {
        if (GuestFrameTimeout <= 0)
            return FrameTimeout;
        return FrameTimeout > 0 ? std::min(FrameTimeout, GuestFrameTimeout) : GuestFrameTimeout;
    }
    int SendTimeout = 60000;  // ms a reply may wait for a peer that reads nothing
    // Bytes all frames still arriving, and trusted peers' requests until they
    // are answered, may hold at once (0: no bound). A request takes about
    // twice its bytes while it is handled (the frame decoded, its values).
    int64_t FrameBudget = int64_t(128) << 20;
    int MaxConnections = 1000;
    // 0: a share of MaxConnections, so that one address never holds every
    // slot however the total is set.
    int MaxConnectionsPerAddress = 0;
    static constexpr int AddressShare = 4;
    int PerAddressLimit() const
    {
        if (MaxConnectionsPerAddress > 0 || MaxConnections <= 0)
            return MaxConnectionsPerAddress;
        return std::max(1, MaxConnections / AddressShare);
    }
    // Connections of one address that have shown no live session (0: only
    // the address's share bounds them); a newcomer past them takes the place
    // of the address's oldest. Each is a guest for the moment its sign-in
    // takes, so a few dozen let a clinic behind one address sign in all at
    // once, while a few addresses can no longer fill the guests' part.
    int MaxGuestsPerAddress = 32;
    // Of MaxConnections, the part kept for connections that have shown a
    // signed-in session: connections that have not (guests) hold the rest at
    // most, however many addresses they come from (0: no bound).
    static constexpr int SessionShare = 4;
    int GuestLimit() const
    {
        return MaxConnections > 0 ? std::max(1, MaxConnections - MaxConnections / SessionShare) : 0;
    }
    // TLS offered with this certificate; null: plain frames only.
    std::shared_ptr<TSOATlsContext> Tls;
    // With Tls: a connection that does not open with a TLS hello is dropped.
    bool RequireTls = false;
};

class TSOAConnectionHost
{
public:
    struct TConnection
    {
        virtual ~TConnection() = default;
        std::shared_ptr<TSOALink> Link;
        QString Address; // the peer's
        std::thread Thread;
        std::atomic<bool> Done{false};
        // Set by the owner: the peer has shown a live session (it is no
        // guest), and a request of the peer is being answered (read whole).
        std::atomic<bool> Known{false};
        std::atomic<bool> Busy{false};
        // Closed to make room for a newcomer; counts as gone at once.
        std::atomic<bool> Evicted{false};
    };
    using TConnectionList = std::list<std::shared_ptr<TConnection>>;
    // Makes the owner's connection record; Serve runs on its thread until the peer goes.
    using TMake = std::function<std::shared_ptr<TConnection>()>;
    using TServe = std::function<void(const std::shared_ptr<TConnection> &)>;

    TSOAConnectionHost(TMake make, TServe serve) : FMake(std::move(make)), FServe(std::move(serve)) {}
    ~TSOAConnectionHost() { Stop(); }

    // The settings are read once, here.
    void Start(const QString &host, int port, const TSOAServerSettings &settings);
    // Closes the listener and every connection, and waits for their threads.
    void Stop();
    int Port() const { return FListener.Port(); }
    bool Running() const { return FRunning; }
    int ConnectionCount() const;
    const TSOAServerSettings &Settings() const { return FSettings; }

    // Guards the connection list and whatever per-connection state the owner keeps.
    std::mutex &Lock() const { return FLock; }
    const TConnectionList &Connections() const { return FConnections; }

private:
    void AcceptLoop();
    // Whether a connection from AAddress may come in (under FLock): within
    // the address's share; at its guests' bound by closing its own oldest
    // guest that is not being answered (idle, or still sending); and, when
    // the slots or the guests' part of them are taken, by closing such a
    // guest of an address that holds more guests than AAddress.
    bool Admit(const QString &AAddress);
    void Run(const std::shared_ptr<TConnection> &c);
    // Joins the threads of connections that have ended.
    void Reap();

    TMake FMake;
    TServe FServe;
    TSOAServerSettings FSettings;
    std::shared_ptr<TSOAFrameBudget> FBudget;
    TSOAListener FListener;
    std::thread FAcceptThread;
    mutable std::mutex FLock;
    TConnectionList FConnections;
    std::atomic<bool> FRunning{false};
};

// What a server on a connection host tells about its listener: the request
// server and the message broker answer alike from their host. Never deleted
// through this base (its destructor is protected); the servers are final.
class TSOAHostedServer
{
public:
    int Port() const { return Host().Port(); }
    bool Running() const { return Host().Running(); }
    int ConnectionCount() const { return Host().ConnectionCount(); }

protected:
    ~TSOAHostedServer() = default;
    virtual const TSOAConnectionHost &Host() const = 0;
};
