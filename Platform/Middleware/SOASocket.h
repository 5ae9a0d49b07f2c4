// Blocking TCP sockets of the middleware: one per pooled request connection,
// one per messaging connection, and the server's listening sockets. Plain POSIX
// so that any worker thread can use them without an event loop.
#pragma once

#include "Exceptions.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <sys/uio.h>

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
    void Close();
    // Wakes a thread blocked on this socket; the descriptor stays valid until Close.
    void Shutdown();
    // Limit for every wait on incoming bytes; 0 waits for ever.
    void SetReceiveTimeout(int ms) { FReceiveTimeout = ms; }

    void SendAll(struct iovec *parts, int count);
    void ReceiveExact(char *dst, size_t size);
    // True when bytes are waiting (buffered or on the socket) within ms
    // (-1 waits for ever). Raises when the peer closed or the socket failed.
    bool WaitReadable(int ms);
    int Fd() const { return FFd; }
    int LocalPort() const;

private:
    void Fill();
    int FFd = -1;
    int FReceiveTimeout = 0;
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
    // A connected descriptor, or -1 once the listener is closed.
    int Accept();
    void Close();

private:
    std::atomic<int> FFd{-1};
    int FPort = 0;
};
