// A pool of request connections to one server. Every call takes a connection of
// its own (an idle one or a new one) and gives it back afterwards, so worker
// threads call concurrently; idle connections are closed after the garbage
// collection interval.
#pragma once

#include "SOAProtocol.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class TSOALink;
class TSOATlsContext;

struct TSOAPoolSettings
{
    QString Host = QStringLiteral("127.0.0.1");
    int Port = 8099;
    int RequestTimeout = 0;   // ms; 0 waits for ever
    int ConnectTimeout = 60000;
    int Retries = 5;          // connection attempts before a call fails
    int MaxConnections = -1;  // -1: unlimited
    bool GarbageCollection = true;
    int GarbageCollectionInterval = 30; // seconds an idle connection lives
    // TLS with this context (trusting the server's certificate); null: plain frames.
    std::shared_ptr<TSOATlsContext> Tls;
};

class TSOAConnectionPool
{
public:
    TSOAConnectionPool();
    ~TSOAConnectionPool();
    TSOAConnectionPool(const TSOAConnectionPool &) = delete;
    TSOAConnectionPool &operator=(const TSOAConnectionPool &) = delete;

    TSOAPoolSettings Settings() const;
    void SetSettings(const TSOAPoolSettings &settings);

    // Opens a first connection so a server that is not there fails here.
    void Activate();
    // Closes the idle connections; connections out on calls are closed when
    // they come back.
    void Deactivate();
    bool Active() const;

    // One request. A transport failure raises ESOATransportError; a server
    // error comes back as a reply with Ok false. A request whose reply is
    // lost goes again only when SafeToRepeat says so.
    // With a sink, the result set's parts (roParts) and then the reply's own
    // stream go to the sink as they arrive, and the reply comes back without
    // a stream; a sink that raises drops the connection.
    TSOAReply Call(const TSOARequest &request, const TSOAPartSink &sink = {});
    // Queries, and saves that carry a request ID.
    static bool SafeToRepeat(const TSOARequest &request);

    int IdleCount() const;

private:
    std::unique_ptr<TSOALink> Take(bool &reused);
    std::unique_ptr<TSOALink> Open(const TSOAPoolSettings &s);
    void Give(std::unique_ptr<TSOALink> link, unsigned generation);
    void Collect(qint64 now);

    mutable std::mutex FLock;
    TSOAPoolSettings FSettings;
    std::vector<std::unique_ptr<TSOALink>> FIdle;
    bool FActive = false;
    unsigned FGeneration = 0;
};
