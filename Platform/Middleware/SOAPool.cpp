#include "SOAPool.h"

#include "SOABinary.h"
#include "SOADataStream.h"
#include "SOALink.h"

#include <QDateTime>
#include <chrono>
#include <thread>

TSOAConnectionPool::TSOAConnectionPool() = default;

TSOAConnectionPool::~TSOAConnectionPool()
{
    Deactivate();
}

TSOAPoolSettings TSOAConnectionPool::Settings() const
{
    std::lock_guard g(FLock);
    return FSettings;
}

void TSOAConnectionPool::SetSettings(const TSOAPoolSettings &settings)
{
    std::lock_guard g(FLock);
    FSettings = settings;
    FIdle.clear();
    ++FGeneration;
}

bool TSOAConnectionPool::Active() const
{
    std::lock_guard g(FLock);
    return FActive;
}

int TSOAConnectionPool::IdleCount() const
{
    std::lock_guard g(FLock);
    return int(FIdle.size());
}

void TSOAConnectionPool::Activate()
{
    TSOAPoolSettings s;
    unsigned generation;
    {
        std::lock_guard g(FLock);
        if (FActive)
            return;
        s = FSettings;
        generation = FGeneration;
    }
    auto link = Open(s);
    // Fresh, not stale: the first call takes this connection instead of closing it.
    link->LastUsed = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard g(FLock);
    FActive = true;
    if (generation == FGeneration)
        FIdle.push_back(std::move(link));
}

void TSOAConnectionPool::Deactivate()
{
    std::vector<std::unique_ptr<TSOALink>> closing;
    {
        std::lock_guard g(FLock);
        FActive = false;
        ++FGeneration;
        closing.swap(FIdle);
    }
}

std::unique_ptr<TSOALink> TSOAConnectionPool::Open(const TSOAPoolSettings &s)
{
    const int attempts = s.Retries > 0 ? s.Retries : 1;
    for (int i = 1;; ++i) {
        try {
            auto socket = std::make_unique<TSOASocket>();
            socket->Connect(s.Host, s.Port, s.ConnectTimeout);
            socket->SetReceiveTimeout(s.RequestTimeout);
            if (s.Tls)
                socket->StartTls(s.Tls, s.ConnectTimeout);
            return std::make_unique<TSOALink>(std::move(socket));
        } catch (const ESOATransportError &e) {
            // A refused certificate will not be accepted on the next attempt either.
            if (i >= attempts || e.Message().startsWith(QLatin1String("Encryption refused")))
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
        }
    }
}

void TSOAConnectionPool::Collect(qint64 now)
{
    if (!FSettings.GarbageCollection)
        return;
    const qint64 limit = qint64(FSettings.GarbageCollectionInterval) * 1000;
    std::erase_if(FIdle, [&](const std::unique_ptr<TSOALink> &l) { return now - l->LastUsed > limit; });
}

std::unique_ptr<TSOALink> TSOAConnectionPool::Take(bool &reused)
{
    std::unique_ptr<TSOALink> link;
    TSOAPoolSettings s;
    {
        std::lock_guard g(FLock);
        Collect(QDateTime::currentMSecsSinceEpoch());
        while (!FIdle.empty()) {
            link = std::move(FIdle.back());
            FIdle.pop_back();
            // A connection the server has closed meanwhile (or that holds
            // bytes nobody asked for) is dropped before a request goes out
            // on it.
            try {
                if (link->Socket().WaitReadable(0))
                    continue;
            } catch (const ESOATransportError &) {
                continue;
            }
            reused = true;
            return link;
        }
        s = FSettings;
    }
    reused = false;
    return Open(s);
}

void TSOAConnectionPool::Give(std::unique_ptr<TSOALink> link, unsigned generation)
{
    link->LastUsed = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard g(FLock);
    if (!FActive || generation != FGeneration)
        return; // the pool was reset meanwhile: the connection closes here
    if (FSettings.MaxConnections > 0 && int(FIdle.size()) >= FSettings.MaxConnections)
        return;
    FIdle.push_back(std::move(link));
}

bool TSOAConnectionPool::SafeToRepeat(const TSOARequest &request)
{
    // Queries only read. A save that carries a request ID is applied once
    // however often it arrives. A call may write, and nothing tells the
    // server it has seen it already.
    if (request.Kind == TSOARequest::rkQuery)
        return true;
    return request.Kind == TSOARequest::rkResolve && !SOAChangesRequestID(request.Changes).isEmpty();
}

TSOAReply TSOAConnectionPool::Call(const TSOARequest &request, const TSOAPartSink &sink)
{
    const QByteArray payload = request.Encode();
    const bool repeatable = SafeToRepeat(request);
    unsigned generation;
    {
        std::lock_guard g(FLock);
        generation = FGeneration;
    }
    // A request that is safe to repeat gets one more try on a new connection
    // after any failure: its reply may have been lost after the server acted.
    int freshRetries = repeatable ? 1 : 0;
    for (;;) {
        bool reused = false;
        std::unique_ptr<TSOALink> link = Take(reused);
        QByteArray answer;
        bool sent = false;
        int parts = 0;
        try {
            link->Send(payload);
            sent = true;
            answer = link->Receive();
            // Rows are taken while the server still reads the rest.
            while (sink && TSOAReplyPart::IsPart(answer)) {
                sink(TSOAReplyPart::Stream(answer), parts == 0);
                ++parts;
                answer = link->Receive();
            }
        } catch (const ESOATransportError &) {
            // An idle connection the server has dropped since: a frame that
            // did not go out whole never reached a handler, so it goes again
            // on a new connection. Once sent, only a repeatable request does.
            if (reused && (!sent || repeatable))
                continue;
            if (freshRetries-- > 0)
                continue;
            throw;
        }
        TSOAReply reply;
        try {
            reply = TSOAReply::Decode(std::move(answer));
        } catch (const ESOAStreamError &e) {
            throw ESOATransportError(QStringLiteral("Malformed reply from the server: %1")
                                         .arg(QString::fromUtf8(e.what())));
        }
        Give(std::move(link), generation);
        if (sink && reply.Ok && !reply.ResultStream.isEmpty()) {
            sink(reply.ResultStream, parts == 0);
            reply.ResultStream = QByteArray();
        }
        return reply;
    }
}
