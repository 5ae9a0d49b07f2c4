/*
 * Moves bytes over POSIX TCP sockets, plain or through OpenSSL, and accepts connections on
 * listening ones. Reads go from ReceiveExact through Fill to ReadSome, which picks recv or
 * SSL_read; writes go from SendAll to sendmsg or SendTls. A plain socket blocks in the kernel,
 * while a TLS one is non-blocking and sleeps in TlsWait between attempts, so the state lock is
 * held only for short calls and Shutdown can get in. PeerStartsTls and StartTls belong before the
 * first buffered read, since neither looks at bytes already taken into the buffer. The listener
 * counts the threads inside Accept, and that count decides who closes a descriptor.
 */
#include "SOASocket.h"

#include "Finally.h"
#include "SOACrypt.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace SOASocketLocal {
// Size of the read-ahead buffer, 262144 bytes. ReceiveExact bypasses the buffer from half of this
// upwards, so changing it moves that threshold too.
constexpr size_t ReadBufferSize = 256 * 1024;

QString ErrnoText(const char *what, int err)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(err)));
}

// Without TCP_NODELAY a small frame could sit in the kernel until earlier data is acknowledged.
// The buffers are asked to be 1048576 bytes each; the results are ignored because a refusal only
// costs speed.
void TuneSocket(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// One TLS call under the socket's state lock: its result when it made
// progress, else 0 with OpenSSL's reason in err.
int TlsCall(std::mutex &lock, ssl_st *const &ssl, const std::function<int(SSL *)> &op, int &err)
{
    // The pointer comes in by reference and is read only under the lock, so a Close that ran just
    // before is seen as null instead of leaving a freed session in use.
    std::lock_guard g(lock);
    if (!ssl)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    // SSL_get_error also looks at this thread's error queue, so an entry left by an earlier call
    // would turn a plain "want read" into a failure.
    ERR_clear_error();
    const int r = op(ssl);
    if (r > 0)
        return r;
    err = SSL_get_error(ssl, r);
    return 0;
}
} // namespace SOASocketLocal

// Takes over the descriptor: the destructor closes it. A negative one leaves the socket closed.
TSOASocket::TSOASocket(int fd) : FFd(fd)
{
    if (FFd >= 0)
        SOASocketLocal::TuneSocket(FFd);
}

TSOASocket::~TSOASocket()
{
    Close();
    delete[] FBuffer;
}

// Tries the resolved addresses in order and keeps the first that connects. If none does, the error
// text carries the reason of the last attempt.
void TSOASocket::Connect(const QString &host, int port, int timeoutMs)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    const int rc = getaddrinfo(h.constData(), p.constData(), &hints, &found);
    if (rc != 0)
        throw ESOATransportError(QStringLiteral("Cannot resolve host %1: %2")
                                     .arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
    int lastErr = ECONNREFUSED;
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastErr = errno;
            continue;
        }
        // A blocking connect could not be cut short; in non-blocking mode it returns EINPROGRESS
        // and the poll below sets the limit.
        if (timeoutMs > 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            int pr;
            do {
                pr = ::poll(&pfd, 1, timeoutMs);
            } while (pr < 0 && errno == EINTR);
            if (pr == 0) {
                r = -1;
                errno = ETIMEDOUT;
            } else {
                // The descriptor turns writable on failure as well as on success, so only SO_ERROR
                // tells which it was. The result goes into errno, where the common failure path
                // below picks it up.
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err ? -1 : 0;
                errno = err;
            }
        }
        if (r == 0) {
            // Back to blocking mode: the plain send and receive paths count on the kernel to wait
            // for them.
            if (timeoutMs > 0)
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            FFd = fd;
            SOASocketLocal::TuneSocket(fd);
            break;
        }
        // Saved before close, which may overwrite errno.
        lastErr = errno;
        ::close(fd);
    }
    freeaddrinfo(found);
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Cannot connect to %1:%2 (%3)")
                                     .arg(host).arg(port).arg(QString::fromLocal8Bit(strerror(lastErr))));
    FBufPos = FBufLen = 0;
}

// Frees the session before the context and the descriptor. SSL_free leaves the descriptor open,
// because SSL_set_fd does not hand over its ownership, so it is closed separately. Calling this
// again does nothing more: the exchange has left -1 behind, and a number the system has since
// reused is not closed by mistake.
void TSOASocket::Close()
{
    std::lock_guard g(FStateLock);
    if (FSsl) {
        SSL_free(FSsl);
        FSsl = nullptr;
    }
    FTls.reset();
    const int fd = FFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    FBufPos = FBufLen = 0;
}

// Holds the lock Close takes, so the descriptor cannot be closed, and its number reused, between
// the check and the call. It stays open here because another thread may still be polling it.
void TSOASocket::Shutdown()
{
    std::lock_guard g(FStateLock);
    if (FFd >= 0)
        ::shutdown(FFd, SHUT_RDWR);
}

// The storage struct has room for both address families, and the text buffer, sized for IPv6, also
// fits IPv4. A family other than AF_INET is read as IPv6.
QString TSOASocket::PeerAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (FFd < 0 || getpeername(FFd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return QString();
    char text[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&ss)->sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// The limit is kept twice: the kernel option acts on blocking plain sends, the field on TLS sends,
// which wait in poll. Example: 2500 ms becomes 2 s and 500000 microseconds.
void TSOASocket::SetSendTimeout(int ms)
{
    FSendTimeout = ms;
    if (FFd >= 0) {
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
}

// Turns the reason a TLS call stopped into a wait or an exception; when it returns, the caller
// repeats the same call. The direction follows OpenSSL's reason and not the caller's operation,
// since a TLS write may need to read first and the other way round. A timeoutMs of 0 waits for
// ever.
void TSOASocket::TlsWait(int sslError, int timeoutMs)
{
    short events = 0;
    if (sslError == SSL_ERROR_WANT_READ)
        events = POLLIN;
    else if (sslError == SSL_ERROR_WANT_WRITE)
        events = POLLOUT;
    else if (sslError == SSL_ERROR_ZERO_RETURN
             || (sslError == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))
        throw ESOATransportError(QStringLiteral("Connection closed by the peer"));
    else
        throw ESOATransportError(QStringLiteral("TLS failure: %1").arg(SOATlsErrorText()));
    // Checked here because poll ignores a negative descriptor and would sleep through its whole
    // timeout on a socket closed by another thread.
    const int fd = FFd;
    if (fd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    pollfd pfd{fd, events, 0};
    int r;
    do {
        r = ::poll(&pfd, 1, timeoutMs > 0 ? timeoutMs : -1);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        throw ESOATransportError(QStringLiteral("Request timed out"));
    if (r < 0)
        throw ESOATransportError(SOASocketLocal::ErrnoText("Wait failed", errno));
}

// Runs the handshake as a loop of non-blocking steps, each followed by a wait for whatever the
// session needs. One deadline covers them all, so a peer that sends slowly cannot stretch the
// limit. Any transport error closes the socket, so no half-encrypted connection is left behind.
void TSOASocket::StartTls(const std::shared_ptr<TSOATlsContext> &context, int timeoutMs)
{
    // OpenSSL writes with write(), which raises SIGPIPE on a peer that has
    // gone; plain sends pass MSG_NOSIGNAL, TLS needs the signal ignored.
    static const bool NoPipeSignal = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
    (void)NoPipeSignal;
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    const bool server = context->ServerSide();
    SSL *ssl = SSL_new(context->Handle());
    if (!ssl)
        throw ESOATransportError(QStringLiteral("Cannot set up TLS: %1").arg(SOATlsErrorText()));
    // TLS calls run under the state lock; a blocking descriptor would keep it held for as long as
    // the peer is silent, and Shutdown could not get in to end the wait.
    fcntl(FFd, F_SETFL, fcntl(FFd, F_GETFL) | O_NONBLOCK);
    SSL_set_fd(ssl, FFd);
    if (server)
        SSL_set_accept_state(ssl);
    else
        SSL_set_connect_state(ssl);
    {
        std::lock_guard g(FStateLock);
        FSsl = ssl;
        FTls = context;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    try {
        for (;;) {
            int err = 0;
            if (SOASocketLocal::TlsCall(FStateLock, FSsl, [](SSL *s) { return SSL_do_handshake(s); }, err))
                break;
            // Only the client looks here: when the handshake failed because the certificate was
            // rejected, the verify result gives a clearer message than the general TLS error.
            if (!server && err == SSL_ERROR_SSL) {
                long verify = X509_V_OK;
                {
                    std::lock_guard g(FStateLock);
                    if (FSsl)
                        verify = SSL_get_verify_result(FSsl);
                }
                if (verify != X509_V_OK) {
                    ERR_clear_error();
                    throw ESOATransportError(
                        QStringLiteral("Encryption refused: the server's certificate does not match the "
                                       "certificate file (%1)")
                            .arg(QString::fromLatin1(X509_verify_cert_error_string(verify))));
                }
            }
            // Stays 0 without a limit, which TlsWait takes as waiting for ever. With a limit, 0
            // must therefore raise here and not be passed on.
            int left = 0;
            if (timeoutMs > 0) {
                left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                  - std::chrono::steady_clock::now())
                               .count());
                if (left <= 0)
                    throw ESOATransportError(QStringLiteral("TLS handshake timed out"));
            }
            TlsWait(err, left);
        }
    } catch (const ESOATransportError &e) {
        Close();
        // Matches the start of the text TlsWait raises when the peer hangs up, so the two wordings
        // must change together. "Connection is closed", raised for a local close, does not match
        // and passes unchanged.
        if (!server && e.Message().startsWith(QLatin1String("Connection closed")))
            throw ESOATransportError(QStringLiteral("The server does not accept encrypted connections"));
        throw;
    }
}

// Decides from the first bytes without consuming them. A timeoutMs of 0 raises at once here; it
// does not mean "no limit".
bool TSOASocket::PeerStartsTls(int timeoutMs)
{
    // A TLS connection opens with a handshake record holding a client hello
    // (16 03 xx xx xx 01); a plain frame header has its flags byte there, which is 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !WaitReadable(left))
            throw ESOATransportError(QStringLiteral("Request timed out"));
        unsigned char head[6];
        // MSG_PEEK leaves the bytes in the socket, so the handshake or the frame reader that
        // follows still gets them from the start.
        const ssize_t n = ::recv(FFd, head, sizeof head, MSG_PEEK);
        if (n == 0)
            throw ESOATransportError(QStringLiteral("Connection closed by the peer"));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESOATransportError(SOASocketLocal::ErrnoText("Receive failed", errno));
        }
        // One byte is enough to rule TLS out; the second is looked at only if it arrived. Example:
        // a first byte of 0 returns false even when n is 1.
        if (head[0] != 0x16 || (n >= 2 && head[1] != 0x03))
            return false;
        if (n >= 6)
            return head[5] == 0x01;
        // With only part of the hello there, say 16 03 01, the socket stays readable and the wait
        // above returns at once; the pause keeps this loop from spinning until the rest comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ports are stored in network byte order, hence ntohs. Gives 0 when the socket is closed or has no
// readable address.
int TSOASocket::LocalPort() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (FFd < 0 || getsockname(FFd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return 0;
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port);
}

// Sends the parts in order until the last byte is handed over. The plain path uses the array as
// its progress record and changes it, so a caller must not reuse the entries afterwards.
void TSOASocket::SendAll(struct iovec *parts, int count)
{
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    if (FSsl) {
        for (int i = 0; i < count; ++i)
            SendTls(static_cast<const char *>(parts[i].iov_base), parts[i].iov_len);
        return;
    }
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(FFd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The plain socket is blocking, so this error means that the SO_SNDTIMEO limit ran
            // out.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                throw ESOATransportError(QStringLiteral("Send timed out"));
            throw ESOATransportError(SOASocketLocal::ErrnoText("Send failed", errno));
        }
        // Drops the parts that went out whole and trims the one cut short. Example: parts of 8 and
        // 100 bytes with 50 sent: the first is dropped, 42 remain, and the second now starts 42
        // bytes further on with 58 left. Empty parts are skipped by the same test.
        size_t left = size_t(n);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
}

// OpenSSL wants an interrupted write repeated with the same data, so the pointer and size move
// only after a success.
void TSOASocket::SendTls(const char *data, size_t size)
{
    while (size > 0) {
        int err = 0;
        // SSL_write takes an int length; a larger block goes out in pieces of at most 1073741824
        // bytes.
        const int chunk = int(std::min<size_t>(size, 1u << 30));
        const int n = SOASocketLocal::TlsCall(
            FStateLock, FSsl, [&](SSL *s) { return SSL_write(s, data, chunk); }, err);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        try {
            TlsWait(err, FSendTimeout);
        } catch (const ESOATransportError &e) {
            // TlsWait words its timeout for reads; the text is changed here so that both send
            // paths report the same one.
            if (e.Message() == QLatin1String("Request timed out"))
                throw ESOATransportError(QStringLiteral("Send timed out"));
            throw;
        }
    }
}

// Looks at the nearest source first: the read-ahead buffer, then bytes OpenSSL holds, then the
// socket. Poll knows nothing of the first two and could sleep although data is at hand.
bool TSOASocket::WaitReadable(int ms)
{
    if (FBufPos < FBufLen)
        return true;
    const int fd = FFd;
    if (fd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    if (FSsl) {
        std::lock_guard g(FStateLock);
        if (FSsl && SSL_has_pending(FSsl))
            return true;
    }
    pollfd pfd{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&pfd, 1, ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        throw ESOATransportError(SOASocketLocal::ErrnoText("Wait failed", errno));
    return r > 0;
}

// Combines the timeout of a single wait with the overall deadline; the shorter one wins. Example:
// a timeout of 30000 ms with 1200 ms left gives 1200. With a deadline set the result is at least
// 1, so 0 keeps its meaning of waiting for ever.
int TSOASocket::ReceiveWait() const
{
    if (FReceiveDeadline == std::chrono::steady_clock::time_point{})
        return FReceiveTimeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FReceiveDeadline
                                                                            - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
        throw ESOATransportError(QStringLiteral("Request timed out"));
    return FReceiveTimeout > 0 ? int(std::min<qint64>(FReceiveTimeout, left)) : int(std::min<qint64>(left, INT_MAX));
}

// Returns at least one byte or raises; the peer's close is an exception, not a 0. The size must be
// above 0, since a plain recv of nothing would look like that close.
size_t TSOASocket::ReadSome(char *dst, size_t size)
{
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    if (!FSsl) {
        const int wait = ReceiveWait();
        if (wait > 0 && !WaitReadable(wait))
            throw ESOATransportError(QStringLiteral("Request timed out"));
        for (;;) {
            const ssize_t n = ::recv(FFd, dst, size, 0);
            if (n > 0)
                return size_t(n);
            if (n == 0)
                throw ESOATransportError(QStringLiteral("Connection closed by the peer"));
            if (errno != EINTR)
                throw ESOATransportError(SOASocketLocal::ErrnoText("Receive failed", errno));
        }
    }
    const int want = int(std::min<size_t>(size, INT_MAX));
    // Reads before it waits, because OpenSSL may already hold data that poll cannot see. The wait
    // is worked out anew each round, so a record arriving in pieces still meets the deadline.
    for (;;) {
        int err = 0;
        const int n = SOASocketLocal::TlsCall(FStateLock, FSsl, [&](SSL *s) { return SSL_read(s, dst, want); }, err);
        if (n > 0)
            return size_t(n);
        TlsWait(err, ReceiveWait());
    }
}

// Overwrites the buffer, so it may run only once all of it has been consumed. If the read raises,
// both positions stay equal and the buffer still counts as empty.
void TSOASocket::Fill()
{
    if (!FBuffer)
        FBuffer = new char[SOASocketLocal::ReadBufferSize];
    FBufLen = ReadSome(FBuffer, SOASocketLocal::ReadBufferSize);
    FBufPos = 0;
}

// Serves from the buffer and refills it when empty. A refill may read past this request; the
// surplus stays for the next call. If a read raises, dst may be partly filled.
void TSOASocket::ReceiveExact(char *dst, size_t size)
{
    while (size > 0) {
        if (FBufPos == FBufLen) {
            // Large reads go straight into the caller's buffer.
            if (size >= SOASocketLocal::ReadBufferSize / 2) {
                const size_t n = ReadSome(dst, size);
                dst += n;
                size -= n;
                continue;
            }
            Fill();
        }
        const size_t n = std::min(size, FBufLen - FBufPos);
        std::memcpy(dst, FBuffer + FBufPos, n);
        FBufPos += n;
        dst += n;
        size -= n;
    }
}

// No thread may still be inside Accept here: the retired descriptors are closed without looking at
// the user count.
TSOAListener::~TSOAListener()
{
    Close();
    for (const int fd : FRetired)
        ::close(fd);
}

// Takes a numeric IPv4 address only, with no name lookup; an empty host listens on all interfaces.
void TSOAListener::Listen(const QString &host, int port)
{
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    const QByteArray h = host.isEmpty() ? QByteArray("0.0.0.0") : host.toUtf8();
    if (inet_pton(AF_INET, h.constData(), &addr.sin_addr) != 1)
        throw ESOATransportError(QStringLiteral("Bad listen address %1").arg(host));
    // Non-blocking because a connection may vanish between poll and accept; a blocking accept
    // would then hang past waitMs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw ESOATransportError(SOASocketLocal::ErrnoText("Cannot open socket", errno));
    // Lets a restarted server bind its port while old connections on it are still in TIME_WAIT.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        const int err = errno;
        ::close(fd);
        throw ESOATransportError(QStringLiteral("Cannot listen on port %1 (%2)")
                                     .arg(port).arg(QString::fromLocal8Bit(strerror(err))));
    }
    // Asks the system for the bound port, which differs from the requested one when that was 0.
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FFd = fd;
}

int TSOAListener::Accept(int waitMs)
{
    FLastError = 0;
    int fd;
    {
        // Reading the descriptor and counting this thread as a user are one step, so Close sees
        // either no user or one it must leave the descriptor to.
        std::lock_guard g(FUseLock);
        fd = FFd;
        if (fd < 0)
            return -2;
        ++FUsers;
    }
    const TFinally release{[this] { Release(); }};
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, waitMs);
        if (r < 0 && errno == EINTR)
            continue;
        // A number that differs means Close ran. The comparison holds even after a new Listen,
        // since the old descriptor is still open and its number cannot be given out again.
        if (FFd != fd)
            return -2; // closed meanwhile
        if (r == 0)
            return -1;
        // The new descriptor does not inherit the listener's non-blocking mode on Linux, so it
        // comes out blocking, as plain TSOASocket reads need.
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
            return c;
        const int err = errno;
        if (FFd != fd)
            return -2;
        if (err == EINTR || err == ECONNABORTED || err == EAGAIN || err == EWOULDBLOCK)
            continue;
        // Out of descriptors or memory, or anything else: the listener stays
        // and the caller tries again after a pause.
        FLastError = err;
        return -1;
    }
}

// The last thread to leave closes what Close had to put aside. The list is swapped out under the
// lock and closed after it.
void TSOAListener::Release()
{
    std::vector<int> done;
    {
        std::lock_guard g(FUseLock);
        if (--FUsers == 0)
            done.swap(FRetired);
    }
    for (const int fd : done)
        ::close(fd);
}

void TSOAListener::Close()
{
    int fd;
    {
        std::lock_guard g(FUseLock);
        fd = FFd.exchange(-1);
        if (fd < 0)
            return;
        // shutdown wakes a thread waiting in Accept, which then lets go of it.
        ::shutdown(fd, SHUT_RDWR);
        // Example: with one thread waiting, FUsers is 1, so the descriptor is retired; the woken
        // Accept returns -2 and its Release brings the count to 0 and closes it.
        if (FUsers > 0) {
            FRetired.push_back(fd);
            return;
        }
    }
    ::close(fd);
}
