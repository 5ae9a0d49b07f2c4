/*
 * Accepts loopback connections, opens a matching one to the target port and passes the bytes both
 * ways on a thread per connection. What a pipe receives goes into FUp or FDown under FLock before
 * it is forwarded, so data that has reached its destination is already in the copy. The destructor
 * sets FStop, ends the accept loop and joins that thread, then the pipes.
 */
#include "TestRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TTestRelay::TTestRelay(int ATargetPort) : FTarget(ATargetPort)
{
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(FListen, 16);
    // The port was left at zero, which lets the kernel pick a free one; the real number has to be
    // asked for.
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FAccept = std::thread([this] { AcceptLoop(); });
}

TTestRelay::~TTestRelay()
{
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    // The accept thread is the one that adds to FPipes, so it must be gone before the vector is
    // walked.
    FAccept.join();
    for (std::thread &t : FPipes)
        t.join();
}

// Copies of their own, so that the relay thread never shares a buffer with the
// reader: a shared one is released outside the lock, in Qt code whose atomics
// the thread sanitizer cannot follow.
QByteArray TTestRelay::ToServer()
{
    std::lock_guard g(FLock);
    return QByteArray(FUp.constData(), FUp.size());
}

QByteArray TTestRelay::ToClient()
{
    std::lock_guard g(FLock);
    return QByteArray(FDown.constData(), FDown.size());
}

void TTestRelay::AcceptLoop()
{
    for (;;) {
        const int client = ::accept(FListen, nullptr, nullptr);
        if (client < 0 || FStop) {
            if (client >= 0)
                ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(FTarget));
        if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        FPipes.emplace_back([this, client, server] { Pipe(client, server); });
    }
}

void TTestRelay::Pipe(int AClient, int AServer)
{
    char buffer[65536];
    pollfd fds[2] = {{AClient, POLLIN, 0}, {AServer, POLLIN, 0}};
    while (!FStop) {
        // The timeout lets an idle pipe see FStop within about 100 ms.
        if (::poll(fds, 2, 100) <= 0)
            continue;
        if (fds[0].revents) {
            const ssize_t n = ::recv(AClient, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            {
                std::lock_guard g(FLock);
                FUp.append(buffer, n);
            }
            if (::send(AServer, buffer, size_t(n), MSG_NOSIGNAL) != n)
                break;
        }
        if (fds[1].revents) {
            const ssize_t n = ::recv(AServer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            int armed = CutReplies.load();
            // When two pipes read the same count, one wins the exchange, so a count of 1 drops one
            // reply. The dropped bytes are left out of FDown.
            if (armed > 0 && CutReplies.compare_exchange_strong(armed, armed - 1)) {
                ++Cuts;
                break;
            }
            {
                std::lock_guard g(FLock);
                FDown.append(buffer, n);
            }
            if (::send(AClient, buffer, size_t(n), MSG_NOSIGNAL) != n)
                break;
        }
    }
    ::close(AClient);
    ::close(AServer);
}
