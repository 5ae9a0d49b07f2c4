// One framed connection: length-prefixed frames with a version byte and an
// Adler-32 transfer check, over a plain or TLS socket. A frame that fails its
// check or breaks a limit drops the connection.
#pragma once

#include "SOASocket.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>

constexpr uint8_t SOAFrameVersion = 1;
// Upper bound of one frame whatever the settings; anything larger is a broken or hostile peer.
constexpr uint32_t SOAMaxFrameSize = 1u << 30;
// What a server takes by default, and what it takes before the sender shows a live session.
constexpr uint32_t SOADefaultFrameLimit = 64u << 20;
constexpr uint32_t SOAGuestFrameLimit = 64u << 10;

// The bytes of frames still arriving, and of the requests of trusted peers
// until they are answered, shared by the links of one server: a stranger's
// frame whose buffer would take the total past Limit ends its connection, a
// trusted peer's frame waits for its share, so that neither half-sent frames
// nor large requests handled at once hold the server's memory beyond it.
struct TSOAFrameBudget
{
    explicit TSOAFrameBudget(int64_t ALimit) : Limit(ALimit) {}
    const int64_t Limit;
    std::atomic<int64_t> Held{0};
    // Takes ABytes at once, waiting until they fit or the deadline passes.
    bool Take(int64_t ABytes, std::chrono::steady_clock::time_point ADeadline);
    void Give(int64_t ABytes);

private:
    std::mutex FLock;
    std::condition_variable FFreed;
};

// A trusted peer's frame that found no share of the budget in time: it was
// passed over, so the connection can carry the answer.
class ESOAServerBusy : public ESOAError
{
public:
    ESOAServerBusy();
};

// A frame above the link's limit from a peer that has shown a live session:
// it was read to its end without being kept, so the connection can carry the
// answer, and the next frame, as before.
class ESOAFrameTooLarge : public ESOAError
{
public:
    ESOAFrameTooLarge(uint32_t ASize, uint32_t ALimit);
    const uint32_t Size, Limit;
};

class TSOALink
{
public:
    explicit TSOALink(std::unique_ptr<TSOASocket> socket);
    ~TSOALink();

    bool Encrypted() const { return FSocket->Encrypted(); }
    void Send(const QByteArray &payload);
    // One frame whose payload is the two parts joined, without joining them.
    void Send(const QByteArray &head, const QByteArray &tail);
    // The next frame's payload. Its buffer grows as bytes arrive, so a header
    // announcing more than comes costs no memory. A frame above the limit
    // drops the connection, or, from a trusted peer, is passed over and
    // raises ESOAFrameTooLarge. A trusted peer's frame keeps its share of the
    // budget until ReleaseFrame (or the next Receive).
    QByteArray Receive();
    void ReleaseFrame();

    // Limits of incoming frames: none above maxSize; one above guestLimit
    // (0: no such limit) only when admit, shown its first guestLimit bytes,
    // answers true (the sender holds a live session).
    using TAdmit = std::function<bool(const QByteArray &head)>;
    void SetFrameLimits(uint32_t maxSize, uint32_t guestLimit = 0, TAdmit admit = {});
    // Frames this link receives count against the budget (null: none).
    void SetFrameBudget(std::shared_ptr<TSOAFrameBudget> ABudget) { FBudget = std::move(ABudget); }
    // Time for the rest of a frame once its first bytes came (0: the
    // socket's own receive timeout): a half-sent frame ends the connection.
    int FrameTimeout = 0;
    // Set once the peer has shown a live session: a frame above the limit
    // is read to its end (keeping none of it) instead of ending the
    // connection, and a frame waits for its share of the budget (at most
    // FrameTimeout) instead of being dropped.
    bool Trusted = false;

    TSOASocket &Socket() { return *FSocket; }
    // Bookkeeping for the pool's garbage collection.
    qint64 LastUsed = 0;

private:
    QByteArray ReceiveFrame();
    // Reads the rest of a frame of ASize bytes of which AGot came, keeping none.
    void PassOver(uint32_t ASize, qsizetype AGot);

    std::unique_ptr<TSOASocket> FSocket;
    uint32_t FMaxSize = SOAMaxFrameSize;
    uint32_t FGuestLimit = 0;
    TAdmit FAdmit;
    std::shared_ptr<TSOAFrameBudget> FBudget;
    int64_t FKept = 0; // of the budget, held for the last frame of a trusted peer
};
