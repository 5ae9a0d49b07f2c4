#include "SOAConnectionHost.h"

int TSOAConnectionHost::ConnectionCount() const
{
    std::lock_guard g(FLock);
    int n = 0;
    for (const auto &c : FConnections)
        n += c->Done ? 0 : 1;
    return n;
}

void TSOAConnectionHost::Start(const QString &host, int port, const QByteArray *passKey)
{
    Stop();
    FPassKey = passKey;
    FListener.Listen(host, port);
    FRunning = true;
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TSOAConnectionHost::Stop()
{
    if (!FRunning && !FAcceptThread.joinable())
        return;
    FRunning = false;
    FListener.Close();
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    TConnectionList all;
    {
        std::lock_guard g(FLock);
        all.swap(FConnections);
    }
    for (auto &c : all)
        c->Link->Socket().Shutdown();
    for (auto &c : all)
        if (c->Thread.joinable())
            c->Thread.join();
}

void TSOAConnectionHost::AcceptLoop()
{
    for (;;) {
        const int fd = FListener.Accept();
        if (fd < 0)
            break;
        std::shared_ptr<TConnection> c = FMake();
        c->Link = std::make_shared<TSOALink>(std::make_unique<TSOASocket>(fd));
        if (FPassKey)
            c->Link->SetServerPassKey(*FPassKey);
        TConnectionList finished;
        {
            std::lock_guard g(FLock);
            if (!FRunning) {
                c->Link->Socket().Close();
                break;
            }
            // Finished connections are reaped here, so a long-running server does not collect them.
            for (auto it = FConnections.begin(); it != FConnections.end();) {
                if ((*it)->Done) {
                    finished.push_back(*it);
                    it = FConnections.erase(it);
                } else {
                    ++it;
                }
            }
            FConnections.push_back(c);
            c->Thread = std::thread([this, c] {
                try {
                    FServe(c);
                } catch (...) {
                    // A closed or misbehaving peer ends its own connection only.
                }
                c->Link->Socket().Shutdown();
                c->Done = true;
            });
        }
        for (auto &f : finished)
            if (f->Thread.joinable())
                f->Thread.join();
    }
}
