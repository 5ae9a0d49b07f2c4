#include "SOARequestServer.h"

#include "SOABinary.h"
#include "SOALink.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

struct TSOARequestServer::TConnection
{
    std::unique_ptr<TSOALink> Link;
    std::thread Thread;
    std::atomic<bool> Done{false};
};

struct TSOARequestServer::TState
{
    TSOAListener Listener;
    std::thread AcceptThread;
    mutable std::mutex Lock;
    std::list<std::shared_ptr<TConnection>> Connections;
    std::atomic<bool> Running{false};
};

TSOARequestServer::TSOARequestServer() : D(std::make_unique<TState>()) {}

TSOARequestServer::~TSOARequestServer()
{
    Stop();
}

int TSOARequestServer::Port() const
{
    return D->Listener.Port();
}

bool TSOARequestServer::Running() const
{
    return D->Running;
}

int TSOARequestServer::ConnectionCount() const
{
    std::lock_guard g(D->Lock);
    int n = 0;
    for (const auto &c : D->Connections)
        n += c->Done ? 0 : 1;
    return n;
}

void TSOARequestServer::Start(const QString &host, int port)
{
    Stop();
    D->Listener.Listen(host, port);
    D->Running = true;
    D->AcceptThread = std::thread([this] { AcceptLoop(); });
}

void TSOARequestServer::Stop()
{
    if (!D->Running && !D->AcceptThread.joinable())
        return;
    D->Running = false;
    D->Listener.Close();
    if (D->AcceptThread.joinable())
        D->AcceptThread.join();
    std::list<std::shared_ptr<TConnection>> all;
    {
        std::lock_guard g(D->Lock);
        all.swap(D->Connections);
    }
    for (auto &c : all)
        c->Link->Socket().Shutdown();
    for (auto &c : all)
        if (c->Thread.joinable())
            c->Thread.join();
}

void TSOARequestServer::AcceptLoop()
{
    for (;;) {
        const int fd = D->Listener.Accept();
        if (fd < 0)
            break;
        auto c = std::make_shared<TConnection>();
        c->Link = std::make_unique<TSOALink>(std::make_unique<TSOASocket>(fd));
        c->Link->SetServerPassKey(PassKey);
        std::list<std::shared_ptr<TConnection>> finished;
        {
            std::lock_guard g(D->Lock);
            if (!D->Running)
                break;
            for (auto it = D->Connections.begin(); it != D->Connections.end();) {
                if ((*it)->Done) {
                    finished.push_back(*it);
                    it = D->Connections.erase(it);
                } else {
                    ++it;
                }
            }
            D->Connections.push_back(c);
            c->Thread = std::thread([this, c] { Serve(c); });
        }
        for (auto &f : finished)
            if (f->Thread.joinable())
                f->Thread.join();
    }
}

void TSOARequestServer::Serve(std::shared_ptr<TConnection> c)
{
    try {
        for (;;) {
            const QByteArray frame = c->Link->Receive();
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
    } catch (...) {
        // Peer gone or frame refused: this connection ends.
    }
    c->Link->Socket().Shutdown();
    c->Done = true;
}
