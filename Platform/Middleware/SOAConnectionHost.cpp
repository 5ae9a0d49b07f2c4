#include "SOAConnectionHost.h"

#include "SOACrypt.h"

#include <QHash>

#include <chrono>
#include <system_error>

int TSOAConnectionHost::ConnectionCount() const
{
    std::lock_guard g(FLock);
    int n = 0;
    for (const auto &c : FConnections)
        n += c->Done ? 0 : 1;
    return n;
}

void TSOAConnectionHost::Start(const QString &host, int port, const TSOAServerSettings &settings)
{
    Stop();
    FSettings = settings;
    FBudget = settings.FrameBudget > 0 ? std::make_shared<TSOAFrameBudget>(settings.FrameBudget) : nullptr;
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
        for (auto &c : all)
            c->Link->Socket().Shutdown();
    }
    for (auto &c : all)
        if (c->Thread.joinable())
            c->Thread.join();
}

void TSOAConnectionHost::Reap()
{
    TConnectionList finished;
    {
        std::lock_guard g(FLock);
        for (auto it = FConnections.begin(); it != FConnections.end();) {
            if ((*it)->Done) {
                finished.push_back(*it);
                it = FConnections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &f : finished)
        if (f->Thread.joinable())
            f->Thread.join();
}

void TSOAConnectionHost::Run(const std::shared_ptr<TConnection> &c)
{
    try {
        TSOASocket &socket = c->Link->Socket();
        socket.SetSendTimeout(FSettings.SendTimeout);
        // Every peer is a guest until it shows a session: the owner gives it
        // the whole frame timeout then.
        const int guestWait = FSettings.GuestFrameWait();
        if (FSettings.Tls) {
            if (socket.PeerStartsTls(guestWait))
                socket.StartTls(FSettings.Tls, guestWait);
            else if (FSettings.RequireTls)
                throw ESOATransportError(QStringLiteral("Plain connection refused"));
        }
        c->Link->FrameTimeout = guestWait;
        FServe(c);
    } catch (...) {
        // A closed or misbehaving peer ends its own connection only.
    }
    // The descriptor goes back at once: a server out of descriptors must not
    // wait for the next accept to reap it.
    std::lock_guard g(FLock);
    c->Link->Socket().Close();
    c->Done = true;
}

bool TSOAConnectionHost::Admit(const QString &AAddress)
{
    int all = 0, same = 0, guests = 0;
    QHash<QString, int> guestsBy;
    for (const auto &c : FConnections) {
        if (c->Done || c->Evicted)
            continue;
        ++all;
        same += c->Address == AAddress ? 1 : 0;
        if (!c->Known) {
            ++guests;
            ++guestsBy[c->Address];
        }
    }
    const int perAddress = FSettings.PerAddressLimit();
    if (perAddress > 0 && same >= perAddress)
        return false;
    // Closes the oldest guest not being answered (idle, or with a frame still
    // coming) that AWhich picks, for the newcomer to take its place.
    // Connections of signed-in sessions are never closed.
    const auto evict = [&](const auto &AWhich) {
        for (const auto &c : FConnections)
            if (!c->Done && !c->Evicted && !c->Known && !c->Busy && AWhich(*c)) {
                c->Evicted = true;
                c->Link->Socket().Shutdown();
                return true;
            }
        return false;
    };
    // An address at its guests' bound makes room among its own.
    const int own = guestsBy.value(AAddress);
    if (FSettings.MaxGuestsPerAddress > 0 && own >= FSettings.MaxGuestsPerAddress)
        return evict([&](const TConnection &c) { return c.Address == AAddress; });
    const int guestLimit = FSettings.GuestLimit();
    const bool full = (FSettings.MaxConnections > 0 && all >= FSettings.MaxConnections)
                      || (guestLimit > 0 && guests >= guestLimit);
    if (!full)
        return true;
    // Full: the newcomer (a guest until it shows a session) takes the place
    // of a guest of an address holding more guests than its own, the most
    // first, so that addresses opening sockets and leaving them idle or
    // half-sent cannot keep a real client out.
    int most = 0;
    for (const int n : std::as_const(guestsBy))
        most = std::max(most, n);
    for (const int at : {most, own + 1}) {
        if (at <= own)
            break;
        if (evict([&](const TConnection &c) { return guestsBy.value(c.Address) >= at; }))
            return true;
    }
    return false;
}

void TSOAConnectionHost::AcceptLoop()
{
    using namespace std::chrono_literals;
    auto pause = 0ms;
    for (;;) {
        // A bounded wait, so that ended connections are reaped on a quiet server too.
        const int fd = FListener.Accept(1000);
        if (fd == -2)
            break;
        Reap();
        if (fd < 0) {
            if (FListener.LastError() != 0) {
                // Out of descriptors (or the like): back off and go on; the
                // connections waiting in the backlog are taken later.
                pause = std::min<std::chrono::milliseconds>(pause == 0ms ? 10ms : pause * 2, 1000ms);
                std::this_thread::sleep_for(pause);
            }
            continue;
        }
        pause = 0ms;
        auto socket = std::make_unique<TSOASocket>(fd);
        const QString address = socket->PeerAddress();
        {
            std::lock_guard g(FLock);
            if (!FRunning)
                break;
            if (!Admit(address))
                continue; // the socket closes here: over the limit
        }
        std::shared_ptr<TConnection> c = FMake();
        c->Link = std::make_shared<TSOALink>(std::move(socket));
        c->Link->SetFrameBudget(FBudget);
        c->Address = address;
        std::lock_guard g(FLock);
        FConnections.push_back(c);
        try {
            c->Thread = std::thread([this, c] { Run(c); });
        } catch (const std::system_error &) {
            // No thread to be had: this peer goes, the server stays.
            FConnections.pop_back();
            c->Link->Socket().Close();
        }
    }
}
