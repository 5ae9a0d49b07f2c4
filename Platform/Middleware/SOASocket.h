// Blocking TCP sockets of the middleware: one per pooled request connection,
// one per messaging connection, and the server's listening sockets. Plain POSIX
// so that any worker thread can use them without an event loop. A socket may
// carry TLS; one thread may then read while another writes.
#pragma once

#include <chrono>
#include "Exceptions.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <sys/uio.h>
#include <vector>

struct ssl_st;
class TSOATlsContext;

// A transport failure (refused, reset, closed, timed out). The connection that
// raised it is dropped; the next call connects again.
class ESOATransportError : public ESOAError
{
public:
    using ESOAError::ESOAError;
};

class TSOASocket
{
public:
    TSOASocket() = default;
    explicit TSOASocket(int fd);
    ~TSOASocket();
    TSOASocket(const TSOASocket &) = delete;
    TSOASocket &operator=(const TSOASocket &) = delete;

    // Connects within timeoutMs (0: the system's own limit). Raises ESOATransportError.
    void Connect(const QString &host, int port, int timeoutMs);
    bool IsOpen() const { return FFd >= 0; }
    // Safe against a Shutdown from another thread.
    void Close();
    // Wakes a thread blocked on this socket; the descriptor stays valid until Close.
    void Shutdown();

    // TLS over the connected socket, the handshake done within timeoutMs
    // (0: no limit). The context decides the side. Raises ESOATransportError.
    void StartTls(const std::shared_ptr<TSOATlsContext> &context, int timeoutMs);
    bool Encrypted() const { return FSsl != nullptr; }
    // Server side, before any byte is read: whether the peer opens with a TLS
    // hello rather than a plain frame. Raises when nothing comes within timeoutMs.
    bool PeerStartsTls(int timeoutMs);
    // The peer's address as text ("127.0.0.1"), empty when unknown.
    QString PeerAddress() const;
    // Limit for every wait on incoming bytes; 0 waits for ever.
    void SetReceiveTimeout(int ms) { FReceiveTimeout = ms; }
    int ReceiveTimeout() const { return FReceiveTimeout; }
    // Every byte must have arrived by then, however the peer spreads them
    // over reads; a default (zero) time point: no deadline.
    void SetReceiveDeadline(std::chrono::steady_clock::time_point at) { FReceiveDeadline = at; }
    // Limit for a send that cannot go on (the peer reads nothing); 0 waits for ever.
    void SetSendTimeout(int ms);

    void SendAll(struct iovec *parts, int count);
    void ReceiveExact(char *dst, size_t size);
    // True when bytes are waiting (buffered or on the socket) within ms
    // (-1 waits for ever). Raises when the peer closed or the socket failed.
    bool WaitReadable(int ms);
    int Fd() const { return FFd; }
    int LocalPort() const;

private:
    void Fill();
    // One read of at most size bytes; waits within the receive timeout.
    size_t ReadSome(char *dst, size_t size);
    void TlsWait(int sslError, int timeoutMs);
    void SendTls(const char *data, size_t size);
    std::atomic<int> FFd{-1};
    int FReceiveTimeout = 0;
    std::chrono::steady_clock::time_point FReceiveDeadline{};
    // How long the next wait for bytes may take (0: for ever); raises past the deadline.
    int ReceiveWait() const;
    int FSendTimeout = 0;
    // Guards the descriptor against a Shutdown racing Close, and every TLS call.
    std::mutex FStateLock;
    std::shared_ptr<TSOATlsContext> FTls;
    ssl_st *FSsl = nullptr;
    char *FBuffer = nullptr;
    size_t FBufPos = 0;
    size_t FBufLen = 0;
};

class TSOAListener
{
public:
    TSOAListener() = default;
    ~TSOAListener();
    // Port 0 takes a free port; Port() then tells which. Raises ESOATransportError.
    void Listen(const QString &host, int port);
    int Port() const { return FPort; }
    // A connected descriptor; -1 when none came within waitMs (-1: wait for
    // ever) or the system refused one for now (out of descriptors: the
    // caller backs off and goes on); -2 once the listener is closed.
    int Accept(int waitMs = -1);
    // The errno of the last refused accept, 0 when the last call had none.
    int LastError() const { return FLastError; }
    // Safe against an Accept on another thread, which it wakes.
    void Close();

private:
    void Release();
    std::atomic<int> FFd{-1};
    int FPort = 0;
    int FLastError = 0;
    // A descriptor is closed only once no Accept uses it: closed under one,
    // its number could go to another listener of this program, whose
    // connections that Accept would then take.
    std::mutex FUseLock;
    int FUsers = 0;
    std::vector<int> FRetired;
};
