/*
 * Carries requests to one application server address through a pool of request connections.
 * Connect turns the stored host, port and time-out into pool settings and activates the pool, Call
 * sends a request through it, and Disconnect shuts it down. Host and port sit behind a lock and
 * the two state flags are atomic, because worker threads share the object. Call does not connect
 * by itself: the caller connects first, and again after a transport failure.
 */
#include "SOAClientConnection.h"

#include "SOACrypt.h"
#include "SOAPool.h"
#include "SOASocket.h"
#include "SOATransportClient.h"

#include <QFile>

TSOAClientConnection::TSOAClientConnection(TSOACustomTransportClient *AClient, const QString &AConnectionName,
                                           int Timeout)
    : FClient(AClient), FName(AConnectionName), FConnectionPool(std::make_unique<TSOAConnectionPool>()),
      FTimeout(Timeout)
{
}

TSOAClientConnection::~TSOAClientConnection()
{
    Disconnect();
}

QString TSOAClientConnection::Host() const
{
    std::lock_guard g(FLock);
    return FHost;
}

void TSOAClientConnection::SetHost(const QString &AHost)
{
    std::lock_guard g(FLock);
    FHost = AHost;
}

int TSOAClientConnection::Port() const
{
    std::lock_guard g(FLock);
    return FPort;
}

void TSOAClientConnection::SetPort(int APort)
{
    std::lock_guard g(FLock);
    FPort = APort;
}

QString TSOAClientConnection::EffectiveHost(const QString &AHost)
{
    const QString h = AHost.trimmed();
    if (h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1");
    return h;
}

int TSOAClientConnection::EffectivePort(int APort)
{
    return APort > 0 ? APort : DefaultPort;
}

void TSOAClientConnection::Connect()
{
    // The settings go into a deactivated pool, and FActive is set last, so a failure in TlsContext
    // or Activate leaves the connection inactive.
    Disconnect();
    TSOAPoolSettings s;
    s.Host = EffectiveHost(Host());
    s.Port = EffectivePort(Port());
    s.RequestTimeout = FTimeout;
    s.Retries = TransportRetries;
    s.MaxConnections = -1;
    s.GarbageCollection = true;
    s.GarbageCollectionInterval = 30;
    // TLS exactly when the certificate file is there: the server must present
    // the certificate it holds (or one it issued).
    s.Tls = FClient ? FClient->TlsContext() : nullptr;
    const bool encrypt = s.Tls != nullptr;
    FConnectionPool->SetSettings(s);
    FConnectionPool->Activate();
    FEncrypted = encrypt;
    FActive = true;
}

void TSOAClientConnection::Disconnect()
{
    if (!FActive)
        return;
    FActive = false;
    FConnectionPool->Deactivate();
    FEncrypted = false;
}

void TSOAClientConnection::HandleException(const std::exception &)
{
    Disconnect();
}

TSOAReply TSOAClientConnection::Call(const TSOARequest &ARequest, const TSOAPartSink &ASink)
{
    TSOAReply reply;
    try {
        reply = FConnectionPool->Call(ARequest, ASink);
    } catch (const ESOATransportError &e) {
        HandleException(e);
        throw;
    }
    // Runs before a refusal becomes an exception; after the throw below, the seam would miss
    // refused replies.
    if (const auto sent = Seams::Find(SOARequestSentSeam))
        sent(ARequest, reply);
    if (!reply.Ok)
        throw ESOAError(reply.ErrorText, reply.ErrorCode);
    return reply;
}

QVariant TSOAClientConnection::Request(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    TSOARequest r;
    r.Service = AServiceName;
    r.Func = AFunc;
    r.Args = Args;
    // Without a client the request gets neither token nor location.
    if (FClient) {
        r.Token = FClient->Session();
        r.Location = FClient->UserAddr();
    }
    return Call(r).Value;
}
