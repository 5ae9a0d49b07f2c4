// Server end of the request/response protocol: a listening socket and one
// thread per client connection, each handing decoded requests to a handler.
#pragma once

#include "SOAConnectionHost.h"
#include "SOAProtocol.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TSOARequestServer
{
public:
    // Runs on the connection's thread; exceptions become error replies.
    using THandler = std::function<TSOAReply(const TSOARequest &)>;

    TSOARequestServer();
    ~TSOARequestServer();

    // Limits, timeouts and TLS; read by Start.
    TSOAServerSettings Settings;
    THandler Handler;
    // Whether a token names a live session: a frame above the guest limit is
    // read only when its request carries one. Unset: no guest limit.
    std::function<bool(const QString &token)> SessionAlive;

    void Start(const QString &host, int port);
    // Takes no new request, lets the requests being handled finish and send
    // their replies, then closes the listener and every connection.
    void Stop();
    int Port() const;
    bool Running() const;
    int ConnectionCount() const;

private:
    struct TConnection;
    struct TState;
    void Serve(std::shared_ptr<TConnection> c);
    std::unique_ptr<TState> D;
};
