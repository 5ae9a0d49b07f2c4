#include "SOALink.h"

#include "SOACrypt.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace SOALinkLocal {
struct THeader
{
    unsigned char Bytes[8];
    explicit THeader(uint32_t size)
    {
        std::memcpy(Bytes, &size, 4);
        Bytes[4] = SOAFrameVersion;
        Bytes[5] = Bytes[6] = Bytes[7] = 0;
    }
};

// The first allocation of a frame's buffer; it doubles as bytes arrive.
constexpr qsizetype FirstChunk = 64 * 1024;

// A frame's slowest acceptable pace once its size is known: a peer that
// trickles a byte at a time cannot hold its connection (and the frame's
// buffer) open for ever.
constexpr qint64 MinBytesPerSecond = 32 * 1024;

// The rest of a started frame must come within the timeout (per read) and by
// a deadline for the whole frame; both are restored when the frame has been
// read (or failed).
struct TTimeoutScope
{
    TSOASocket &Socket;
    int Old;
    int Ms;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    TTimeoutScope(TSOASocket &s, int ms) : Socket(s), Old(s.ReceiveTimeout()), Ms(ms)
    {
        if (ms > 0) {
            Socket.SetReceiveTimeout(ms);
            Socket.SetReceiveDeadline(Start + std::chrono::milliseconds(ms));
        }
    }
    void SizeKnown(uint32_t size)
    {
        if (Ms > 0)
            Socket.SetReceiveDeadline(Start + std::chrono::milliseconds(Ms + qint64(size) * 1000 / MinBytesPerSecond));
    }
    ~TTimeoutScope()
    {
        Socket.SetReceiveTimeout(Old);
        Socket.SetReceiveDeadline({});
    }
};
} // namespace SOALinkLocal

bool TSOAFrameBudget::Take(int64_t ABytes, std::chrono::steady_clock::time_point ADeadline)
{
    std::unique_lock g(FLock);
    return FFreed.wait_until(g, ADeadline, [&] {
        const int64_t held = Held;
        // A frame larger than the whole budget comes in alone.
        if (held > 0 && held + ABytes > Limit)
            return false;
        Held += ABytes;
        return true;
    });
}

void TSOAFrameBudget::Give(int64_t ABytes)
{
    if (ABytes == 0)
        return;
    Held -= ABytes;
    std::lock_guard g(FLock);
    FFreed.notify_all();
}

ESOAServerBusy::ESOAServerBusy()
    : ESOAError(QStringLiteral("The server is busy taking other large requests; try again in a moment."))
{
}

ESOAFrameTooLarge::ESOAFrameTooLarge(uint32_t ASize, uint32_t ALimit)
    : ESOAError(QStringLiteral("The request is too large (%1 MB): the server takes at most %2 MB in one request.")
                    .arg(double(ASize) / (1 << 20), 0, 'f', 1)
                    .arg(ALimit >> 20)),
      Size(ASize), Limit(ALimit)
{
}

TSOALink::TSOALink(std::unique_ptr<TSOASocket> socket) : FSocket(std::move(socket)) {}

void TSOALink::PassOver(uint32_t ASize, qsizetype AGot)
{
    QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
    for (qsizetype got = AGot; got < qsizetype(ASize);) {
        const qsizetype next = std::min<qsizetype>(chunk.size(), qsizetype(ASize) - got);
        FSocket->ReceiveExact(chunk.data(), size_t(next));
        got += next;
    }
}

TSOALink::~TSOALink()
{
    ReleaseFrame();
}

void TSOALink::ReleaseFrame()
{
    if (FBudget)
        FBudget->Give(FKept);
    FKept = 0;
}

void TSOALink::SetFrameLimits(uint32_t maxSize, uint32_t guestLimit, TAdmit admit)
{
    FMaxSize = std::min(maxSize, SOAMaxFrameSize);
    FGuestLimit = guestLimit;
    FAdmit = std::move(admit);
}

void TSOALink::Send(const QByteArray &payload)
{
    Send(payload, QByteArray());
}

void TSOALink::Send(const QByteArray &head, const QByteArray &tail)
{
    const size_t size = size_t(head.size());
    const size_t size2 = size_t(tail.size());
    if (size + size2 > SOAMaxFrameSize - 64)
        throw ESOATransportError(QStringLiteral("Frame too large"));
    uint32_t check = SOAAdler32(head.constData(), size);
    if (size2)
        check = SOAAdler32(tail.constData(), size2, check);
    SOALinkLocal::THeader h(uint32_t(size + size2 + 4));
    iovec parts[4] = {{h.Bytes, 8},
                      {const_cast<char *>(head.constData()), size},
                      {const_cast<char *>(tail.constData()), size2},
                      {&check, 4}};
    if (size2) {
        FSocket->SendAll(parts, 4);
    } else {
        parts[2] = parts[3];
        FSocket->SendAll(parts, 3);
    }
}

QByteArray TSOALink::ReceiveFrame()
{
    unsigned char header[8];
    FSocket->ReceiveExact(reinterpret_cast<char *>(header), 1);
    SOALinkLocal::TTimeoutScope scope(*FSocket, FrameTimeout);
    FSocket->ReceiveExact(reinterpret_cast<char *>(header) + 1, 7);
    uint32_t size;
    std::memcpy(&size, header, 4);
    auto drop = [this](const QString &why) {
        FSocket->Close();
        throw ESOATransportError(why);
    };
    if (header[4] != SOAFrameVersion)
        drop(QStringLiteral("Unsupported frame version %1").arg(header[4]));
    if (header[5] != 0)
        drop(QStringLiteral("Unsupported frame flags"));
    if (size < 4)
        drop(QStringLiteral("Frame too short"));
    scope.SizeKnown(size);
    if (size > FMaxSize) {
        // A signed-in caller sending too much (a file beyond the limit) is
        // told so; anyone else is dropped at the header, as a peer that
        // breaks the protocol.
        if (!Trusted || size > SOAMaxFrameSize)
            drop(QStringLiteral("Frame too large"));
        PassOver(size, 0);
        throw ESOAFrameTooLarge(size, FMaxSize);
    }
    bool admitted = FGuestLimit == 0 || size <= FGuestLimit;
    QByteArray body;
    qsizetype got = 0;
    // What this frame holds of the budget, given back however the frame ends.
    int64_t charged = 0;
    struct TRelease
    {
        TSOAFrameBudget *Budget;
        int64_t &Charged;
        ~TRelease()
        {
            if (Budget)
                Budget->Give(Charged);
        }
    } release{FBudget.get(), charged};
    // A trusted peer's frame takes its whole share first, waiting for other
    // large requests to be answered: it holds the share until its own is.
    const bool whole = Trusted && FBudget;
    if (whole) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FrameTimeout > 0 ? FrameTimeout : 30000);
        if (!FBudget->Take(int64_t(size), deadline)) {
            PassOver(size, 0);
            throw ESOAServerBusy();
        }
        charged = int64_t(size);
    }
    while (got < qsizetype(size)) {
        qsizetype next = std::min<qsizetype>(qsizetype(size), std::max(SOALinkLocal::FirstChunk, got * 2));
        if (!admitted)
            next = std::min<qsizetype>(next, qsizetype(FGuestLimit));
        if (FBudget && !whole) {
            const int64_t more = int64_t(next) - charged;
            if (FBudget->Held.fetch_add(more) + more > FBudget->Limit) {
                FBudget->Held -= more;
                drop(QStringLiteral("Server busy receiving other frames"));
            }
            charged += more;
        }
        body.resize(next);
        FSocket->ReceiveExact(body.data() + got, size_t(next - got));
        got = next;
        if (!admitted && got >= qsizetype(FGuestLimit)) {
            if (!FAdmit || !FAdmit(body))
                drop(QStringLiteral("Frame too large before sign-in"));
            admitted = true;
        }
    }
    uint32_t check;
    std::memcpy(&check, body.constData() + size - 4, 4);
    if (check != SOAAdler32(body.constData(), size - 4))
        drop(QStringLiteral("Frame failed the transfer check"));
    body.truncate(qsizetype(size - 4));
    if (whole)
        FKept = std::exchange(charged, 0);
    return body;
}

QByteArray TSOALink::Receive()
{
    ReleaseFrame();
    return ReceiveFrame();
}
