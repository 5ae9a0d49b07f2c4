#include "SOARequestServer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace SOARequestServerLocal {
thread_local QString PeerAddress;

// After a request this large its decoded values were freed in many small
// blocks that the allocator keeps for itself; handing them back keeps large
// requests on many connections from leaving the server grown by their sum.
constexpr qsizetype TrimAfterBytes = qsizetype(1) << 20;

void ReleaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace SOARequestServerLocal

const QString &SOACurrentPeerAddress()
{
    return SOARequestServerLocal::PeerAddress;
}

#include "SOABinary.h"
#include "SOAConnectionHost.h"
#include "SOALink.h"

#include "Finally.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

TSOAReplyParts::TSOAReplyParts(TSOALink &ALink) : FLink(ALink) {}

TSOAReplyParts::~TSOAReplyParts()
{
    Finish();
}

void TSOAReplyParts::Send(QByteArray APart)
{
    std::lock_guard g(FLock);
    if (FFailed)
        throw ESOATransportError(QStringLiteral("The caller is gone"));
    FQueue.push_back(std::move(APart));
    if (!FSender.joinable())
        FSender = std::thread([this] { Run(); });
    FWake.notify_one();
}

void TSOAReplyParts::Run()
{
    std::unique_lock g(FLock);
    for (;;) {
        FWake.wait(g, [this] { return FClosing || !FQueue.empty(); });
        if (FQueue.empty())
            return;
        QByteArray part = std::move(FQueue.front());
        FQueue.pop_front();
        g.unlock();
        bool failed = false;
        try {
            FLink.Send(TSOAReplyPart::Head(), part);
        } catch (const ESOAError &) {
            failed = true;
        }
        part = QByteArray(); // freed before the next one is waited for
        g.lock();
        if (failed) {
            FFailed = true;
            FQueue.clear();
        }
    }
}

bool TSOAReplyParts::Finish()
{
    {
        std::lock_guard g(FLock);
        FClosing = true;
    }
    FWake.notify_one();
    if (FSender.joinable())
        FSender.join();
    std::lock_guard g(FLock);
    return !FFailed;
}

struct TSOARequestServer::TConnection : TSOAConnectionHost::TConnection
{
};

struct TSOARequestServer::TState
{
    explicit TState(TSOARequestServer *owner)
        : Host([] { return std::make_shared<TConnection>(); },
               [owner](const std::shared_ptr<TSOAConnectionHost::TConnection> &c) {
                   owner->Serve(std::static_pointer_cast<TConnection>(c));
               })
    {
    }
    TSOAConnectionHost Host;
    // Requests being handled, and whether the server is going down: Stop
    // waits for the first to finish before it closes any connection.
    std::mutex BusyLock;
    std::condition_variable Idle;
    int Busy = 0;
    bool Stopping = false;
};

TSOARequestServer::TSOARequestServer() : D(std::make_unique<TState>(this)) {}

TSOARequestServer::~TSOARequestServer()
{
    Stop();
}

const TSOAConnectionHost &TSOARequestServer::Host() const
{
    return D->Host;
}

void TSOARequestServer::Start(const QString &host, int port)
{
    {
        std::lock_guard g(D->BusyLock);
        D->Stopping = false;
    }
    D->Host.Start(host, port, Settings);
}

void TSOARequestServer::Stop()
{
    {
        std::unique_lock g(D->BusyLock);
        D->Stopping = true;
        // A handler that runs on a database gets there in time; one that
        // never comes back is not waited for beyond this.
        D->Idle.wait_for(g, std::chrono::seconds(30), [this] { return D->Busy == 0; });
    }
    D->Host.Stop();
}

void TSOARequestServer::Serve(std::shared_ptr<TConnection> c)
{
    // Runs until the peer goes, stays silent too long or sends a frame the link refuses.
    const TSOAServerSettings &s = D->Host.Settings();
    if (SessionAlive)
        c->Link->SetFrameLimits(s.FrameLimit, s.GuestFrameLimit, [this](const QByteArray &head) {
            QString token;
            return TSOARequest::PeekToken(head, token) && !token.isEmpty() && SessionAlive(token);
        });
    else
        c->Link->SetFrameLimits(s.FrameLimit);
    // Until a request carries a live session the connection gets the short
    // wait, and it is a guest whom a newcomer may push out while it is idle.
    bool known = !SessionAlive || s.GuestIdleTimeout <= 0;
    // Without sessions every peer is known, but none is trusted: only a
    // live session earns a frame's wait for the budget and a reply to a
    // frame too large.
    c->Known = !SessionAlive;
    for (;;) {
        const int idle = known ? s.IdleTimeout
                               : (s.IdleTimeout > 0 ? std::min(s.IdleTimeout, s.GuestIdleTimeout) : s.GuestIdleTimeout);
        // A guest's frame gets the guest's wait; a newcomer may push it out
        // until the frame is whole.
        c->Link->FrameTimeout = known ? s.FrameTimeout : s.GuestFrameWait();
        c->Busy = false;
        if (idle > 0 && !c->Link->Socket().WaitReadable(idle))
            return;
        // Runs once the request and the reply are gone.
        qsizetype received = 0;
        TFinally trim{[&received] {
            if (received >= SOARequestServerLocal::TrimAfterBytes)
                SOARequestServerLocal::ReleaseFreeMemory();
        }};
        // A trusted caller's request holds its share of the frame budget
        // until it is answered.
        const TFinally released{[&c] { c->Link->ReleaseFrame(); }};
        QByteArray frame;
        try {
            frame = c->Link->Receive();
        } catch (const ESOAFrameTooLarge &e) {
            // Passed over to its end: the caller reads why, and may go on.
            c->Link->Send(TSOAReply::Error(e.Message()).EncodeHead(), QByteArray());
            continue;
        } catch (const ESOAServerBusy &e) {
            c->Link->Send(TSOAReply::Error(e.Message()).EncodeHead(), QByteArray());
            continue;
        }
        received = frame.size();
        c->Busy = true;
        {
            std::lock_guard g(D->BusyLock);
            if (D->Stopping)
                return; // nothing new starts once the server is going down
            ++D->Busy;
        }
        struct TDone
        {
            TState *S;
            ~TDone()
            {
                std::lock_guard g(S->BusyLock);
                --S->Busy;
                S->Idle.notify_all();
            }
        } done{D.get()};
        TSOAReply reply;
        std::unique_ptr<TSOAReplyParts> parts;
        try {
            // The request holds copies of what it needs: the frame goes before the handler runs.
            const TSOARequest request = TSOARequest::Decode(std::exchange(frame, QByteArray()));
            if (!c->Known && !request.Token.isEmpty() && SessionAlive(request.Token))
                known = c->Known = c->Link->Trusted = true;
            SOARequestServerLocal::PeerAddress = c->Address;
            if (PartsHandler && (request.Options & TSOARequest::roParts))
                parts = std::make_unique<TSOAReplyParts>(*c->Link);
            reply = PartsHandler ? PartsHandler(request, parts.get())
                    : Handler    ? Handler(request)
                                 : TSOAReply::Error(QStringLiteral("No request handler"));
        } catch (const ESOAError &e) {
            reply = TSOAReply::Error(e.Message(), e.ErrorCode());
        } catch (const Exception &e) {
            reply = TSOAReply::Error(e.Message());
        } catch (const ESOAStreamError &e) {
            reply = TSOAReply::Error(QStringLiteral("Malformed request: %1").arg(QString::fromUtf8(e.what())));
        } catch (const std::exception &e) {
            reply = TSOAReply::Error(QString::fromUtf8(e.what()));
        }
        // A sign-in's session counts for its connection from now on.
        if (!reply.NewToken.isEmpty())
            known = c->Known = c->Link->Trusted = true;
        // The reply follows its parts; a caller that stopped reading them
        // gets none, and the connection goes.
        if (parts && !parts->Finish())
            return;
        c->Link->Send(reply.EncodeHead(), reply.ResultStream);
    }
}
