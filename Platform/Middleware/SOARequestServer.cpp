#include "SOARequestServer.h"

#include "SOABinary.h"
#include "SOAConnectionHost.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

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

int TSOARequestServer::Port() const
{
    return D->Host.Port();
}

bool TSOARequestServer::Running() const
{
    return D->Host.Running();
}

int TSOARequestServer::ConnectionCount() const
{
    return D->Host.ConnectionCount();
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
    for (;;) {
        if (s.IdleTimeout > 0 && !c->Link->Socket().WaitReadable(s.IdleTimeout))
            return;
        const QByteArray frame = c->Link->Receive();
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
        try {
            const TSOARequest request = TSOARequest::Decode(frame);
            reply = Handler ? Handler(request)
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
        c->Link->Send(reply.EncodeHead(), reply.ResultStream);
    }
}
