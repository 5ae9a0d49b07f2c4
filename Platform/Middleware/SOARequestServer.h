// Server end of the request/response protocol: a listening socket and one
// thread per client connection, each handing decoded requests to a handler.
#pragma once

#include "SOAConnectionHost.h"
#include "SOAProtocol.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TSOALink;

// The parts of one reply that go ahead of it (TSOAReplyPart) to a caller that
// takes them: whoever makes the result set hands them over from its own
// thread, and a sender of their own writes them while the rest is still being
// made. The reply itself goes once every part has.
class TSOAReplyParts
{
public:
    explicit TSOAReplyParts(TSOALink &ALink);
    ~TSOAReplyParts();
    TSOAReplyParts(const TSOAReplyParts &) = delete;
    TSOAReplyParts &operator=(const TSOAReplyParts &) = delete;

    // Queues one part (a whole dataset stream). Raises ESOATransportError
    // once the connection has failed: nobody reads the rest.
    void Send(QByteArray APart);
    // Waits until every queued part went out; false when the connection
    // failed meanwhile (the reply cannot follow them).
    bool Finish();

private:
    void Run();
    TSOALink &FLink;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<QByteArray> FQueue;
    bool FClosing = false;
    bool FFailed = false;
    std::thread FSender; // started with the first part
};

class TSOARequestServer final : public TSOAHostedServer
{
public:
    // Runs on the connection's thread; exceptions become error replies.
    using THandler = std::function<TSOAReply(const TSOARequest &)>;
    // The same for handlers that may send the result set in parts; `parts`
    // is null unless the caller takes them.
    using TPartsHandler = std::function<TSOAReply(const TSOARequest &, TSOAReplyParts *parts)>;

    TSOARequestServer();
    ~TSOARequestServer();

    // Limits, timeouts and TLS; read by Start.
    TSOAServerSettings Settings;
    THandler Handler;
    // Used instead of Handler when set.
    TPartsHandler PartsHandler;
    // Whether a token names a live session: a frame above the guest limit is
    // read only when its request carries one. Unset: no guest limit.
    std::function<bool(const QString &token)> SessionAlive;

    void Start(const QString &host, int port);
    // Takes no new request, lets the requests being handled finish and send
    // their replies, then closes the listener and every connection.
    void Stop();

private:
    const TSOAConnectionHost &Host() const override;
    struct TConnection;
    struct TState;
    void Serve(std::shared_ptr<TConnection> c);
    std::unique_ptr<TState> D;
};

// The address of the peer whose request the calling thread is handling
// (empty outside a handler).
const QString &SOACurrentPeerAddress();
