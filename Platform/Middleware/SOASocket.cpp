#include "SOASocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr size_t ReadBufferSize = 256 * 1024;

QString ErrnoText(const char *what, int err)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(err)));
}

void TuneSocket(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}
} // namespace

TSOASocket::TSOASocket(int fd) : FFd(fd)
{
    if (FFd >= 0)
        TuneSocket(FFd);
}

TSOASocket::~TSOASocket()
{
    Close();
    delete[] FBuffer;
}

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
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err ? -1 : 0;
                errno = err;
            }
        }
        if (r == 0) {
            if (timeoutMs > 0)
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            FFd = fd;
            TuneSocket(fd);
            break;
        }
        lastErr = errno;
        ::close(fd);
    }
    freeaddrinfo(found);
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Cannot connect to %1:%2 (%3)")
                                     .arg(host).arg(port).arg(QString::fromLocal8Bit(strerror(lastErr))));
    FBufPos = FBufLen = 0;
}

void TSOASocket::Close()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    FBufPos = FBufLen = 0;
}

void TSOASocket::Shutdown()
{
    if (FFd >= 0)
        ::shutdown(FFd, SHUT_RDWR);
}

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

void TSOASocket::SendAll(struct iovec *parts, int count)
{
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(FFd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESOATransportError(ErrnoText("Send failed", errno));
        }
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

bool TSOASocket::WaitReadable(int ms)
{
    if (FBufPos < FBufLen)
        return true;
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    pollfd pfd{FFd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&pfd, 1, ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        throw ESOATransportError(ErrnoText("Wait failed", errno));
    return r > 0;
}

void TSOASocket::Fill()
{
    if (!FBuffer)
        FBuffer = new char[ReadBufferSize];
    if (FFd < 0)
        throw ESOATransportError(QStringLiteral("Connection is closed"));
    if (FReceiveTimeout > 0 && !WaitReadable(FReceiveTimeout))
        throw ESOATransportError(QStringLiteral("Request timed out"));
    for (;;) {
        const ssize_t n = ::recv(FFd, FBuffer, ReadBufferSize, 0);
        if (n > 0) {
            FBufPos = 0;
            FBufLen = size_t(n);
            return;
        }
        if (n == 0)
            throw ESOATransportError(QStringLiteral("Connection closed by the peer"));
        if (errno != EINTR)
            throw ESOATransportError(ErrnoText("Receive failed", errno));
    }
}

void TSOASocket::ReceiveExact(char *dst, size_t size)
{
    while (size > 0) {
        if (FBufPos == FBufLen) {
            // Large reads go straight into the caller's buffer.
            if (size >= ReadBufferSize / 2) {
                if (FFd < 0)
                    throw ESOATransportError(QStringLiteral("Connection is closed"));
                if (FReceiveTimeout > 0 && !WaitReadable(FReceiveTimeout))
                    throw ESOATransportError(QStringLiteral("Request timed out"));
                const ssize_t n = ::recv(FFd, dst, size, 0);
                if (n > 0) {
                    dst += n;
                    size -= size_t(n);
                    continue;
                }
                if (n == 0)
                    throw ESOATransportError(QStringLiteral("Connection closed by the peer"));
                if (errno == EINTR)
                    continue;
                throw ESOATransportError(ErrnoText("Receive failed", errno));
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

TSOAListener::~TSOAListener()
{
    Close();
}

void TSOAListener::Listen(const QString &host, int port)
{
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    const QByteArray h = host.isEmpty() ? QByteArray("0.0.0.0") : host.toUtf8();
    if (inet_pton(AF_INET, h.constData(), &addr.sin_addr) != 1)
        throw ESOATransportError(QStringLiteral("Bad listen address %1").arg(host));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw ESOATransportError(ErrnoText("Cannot open socket", errno));
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        const int err = errno;
        ::close(fd);
        throw ESOATransportError(QStringLiteral("Cannot listen on port %1 (%2)")
                                     .arg(port).arg(QString::fromLocal8Bit(strerror(err))));
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FFd = fd;
}

int TSOAListener::Accept()
{
    for (;;) {
        const int fd = FFd;
        if (fd < 0)
            return -1;
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
            return c;
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        return -1;
    }
}

void TSOAListener::Close()
{
    const int fd = FFd.exchange(-1);
    if (fd >= 0) {
        // shutdown wakes a thread blocked in accept.
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}
