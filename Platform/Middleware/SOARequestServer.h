// Server end of the request/response protocol: a listening socket and one
// thread per client connection, each handing decoded requests to a handler.
#pragma once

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

    QByteArray PassKey; // answers encrypted connections with it; empty: plain only
    THandler Handler;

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
