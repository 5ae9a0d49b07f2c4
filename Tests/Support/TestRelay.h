// A loopback relay between a client and a server port for tests that look at
// or tamper with the wire: it keeps a copy of the bytes of each direction and,
// once armed, drops a reply by closing both sides on the first bytes the
// server sends back (the server has acted, the client never hears of it).
#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TTestRelay
{
public:
    explicit TTestRelay(int ATargetPort);
    ~TTestRelay();
    TTestRelay(const TTestRelay &) = delete;
    TTestRelay &operator=(const TTestRelay &) = delete;

    int Port() const { return FPort; }
    QByteArray ToServer();
    QByteArray ToClient();

    std::atomic<int> CutReplies{0}; // replies still to drop
    std::atomic<int> Cuts{0};       // replies dropped so far

private:
    void AcceptLoop();
    void Pipe(int AClient, int AServer);

    int FTarget;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FAccept;
    std::mutex FLock;
    std::vector<std::thread> FPipes;
    QByteArray FUp, FDown;
};
