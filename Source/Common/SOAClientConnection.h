// One named connection to the application server: the TCP transport and its
// pool of request connections. Every call takes its own connection from the
// pool, so worker threads share a named connection safely.
#pragma once

#include "SOAProtocol.h"
#include "Seams.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>

class TSOACustomTransportClient;
class TSOAConnectionPool;

// The identity used on the server cluster (push messaging) and the name of the
// file whose presence switches encryption on.
class TSOACluster
{
public:
    QString FID;
    QString FUserName;
    QString FPassword;
    QString FCertFile;

    const QString &ID() const { return FID; }
    const QString &UserName() const { return FUserName; }
    const QString &Password() const { return FPassword; }
    const QString &CertFile() const { return FCertFile; }
};

// Told of every request the client sends and of the server's reply (refused
// ones too), on the thread that sent it: the tests that replay a screen's
// requests as other users record them here.
constexpr TSeam<void(const TSOARequest &ARequest, const TSOAReply &AReply)> SOARequestSentSeam{"SOA.RequestSent"};

class TSOAClientConnection
{
public:
    static constexpr int DefaultPort = 8099;
    static constexpr int TransportRetries = 5;

    // Timeout: request time-out in ms (0: none). A named connection gets its pool.
    TSOAClientConnection(TSOACustomTransportClient *AClient, const QString &AConnectionName, int Timeout = 0);
    ~TSOAClientConnection();
    TSOAClientConnection(const TSOAClientConnection &) = delete;
    TSOAClientConnection &operator=(const TSOAClientConnection &) = delete;

    const QString &Name() const { return FName; }
    QString Host() const;
    void SetHost(const QString &AHost);
    int Port() const;
    void SetPort(int APort);
    bool Active() const { return FActive; }
    // Nullptr for a connection without a name.
    TSOAConnectionPool *ConnectionPool() const { return FName.isEmpty() ? nullptr : FConnectionPool.get(); }
    // Whether the last Connect attached the encryption.
    bool Encrypted() const { return FEncrypted; }

    // Where Connect goes: "localhost" and an empty host are 127.0.0.1, a port
    // of 0 or less is 8099.
    static QString EffectiveHost(const QString &AHost);
    static int EffectivePort(int APort);

    void Connect();
    void Disconnect();
    void HandleException(const std::exception &E);

    // One call on this connection's pool. A server error raises ESOAError with
    // the server's text and code; a transport failure raises ESOATransportError
    // and leaves the connection disconnected (the next call connects again).
    // With a sink, the result set goes there as it arrives (TSOAConnectionPool::Call).
    TSOAReply Call(const TSOARequest &ARequest, const TSOAPartSink &ASink = {});
    QVariant Request(const QString &AServiceName, const QString &AFunc, const QVariantList &Args);

private:
    TSOACustomTransportClient *FClient;
    QString FName;
    std::unique_ptr<TSOAConnectionPool> FConnectionPool;
    mutable std::mutex FLock;
    QString FHost = QStringLiteral("127.0.0.1");
    int FPort = DefaultPort;
    int FTimeout;
    std::atomic<bool> FActive{false};
    std::atomic<bool> FEncrypted{false};
};
