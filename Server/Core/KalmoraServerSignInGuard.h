#pragma once
// Guards sign-in against being used to exhaust the server or to guess
// passwords: password hashes (64 MiB each) run a few at a time, and failures
// slow down, then lock out, further tries of one name or from one address.
#include "Seams.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <mutex>

// How a refused sign-in waits before it answers (seconds): tests note the
// wait instead of sitting through it.
constexpr TSeam<void(int)> SignInWaitSeam{"Server.SignInWait"};

class TKalmoraSignInGuard
{
public:
    struct TSettings
    {
        int ConcurrentHashes = 4;    // password checks at once
        int HashesPerAddress = 2;    // of those, from one address
        int BusyWaitMs = 5000;       // how long a check waits for its turn
        int FreeFailures = 5;        // failures in a window before replies wait
        int MaxDelaySeconds = 30;    // the doubling wait stops here
        int WindowSeconds = 60;      // failures older than this are forgotten
        int LockoutFailures = 0;     // failures of one name that lock the user; 0: never
        int MaxReplyWaitSeconds = 5; // a refusal waits at most this long (the name stays held)
    };
    TSettings Settings;

    // Holds one of the hashing slots while it lives. One address gets only
    // some of them, so that a flood of tries from one place leaves the
    // others' sign-ins their turn at once.
    class THashSlot
    {
    public:
        explicit THashSlot(TKalmoraSignInGuard &AGuard, const QString &AAddress = {});
        ~THashSlot();
        THashSlot(const THashSlot &) = delete;
        THashSlot &operator=(const THashSlot &) = delete;
        bool Acquired() const { return FAcquired; }

    private:
        TKalmoraSignInGuard &FGuard;
        QString FAddress;
        bool FAcquired = false;
    };

    // Seconds tries of this name are still held back (0: free). A held try
    // is refused unchecked, so that guessing gets a handful of tries a
    // minute; a person's own address is never held, only slowed.
    int HeldSeconds(const QString &AName, const QDateTime &ANow);
    struct TFailure
    {
        int DelaySeconds = 0;  // how long the refusal waits before it answers
        bool LockUser = false; // the name reached the lock-out count
    };
    TFailure Failed(const QString &AName, const QString &AAddress, const QDateTime &ANow);
    void Succeeded(const QString &AName);

private:
    struct TRecord
    {
        QDateTime First;
        int Count = 0;
        QDateTime Until;
    };
    int Count(QHash<QString, TRecord> &AMap, const QString &AKey, const QDateTime &ANow);
    void Prune(QHash<QString, TRecord> &AMap, const QDateTime &ANow);

    std::mutex FLock;
    std::condition_variable FFreed;
    int FHashing = 0;
    QHash<QString, int> FHashingBy; // slots held per address
    QHash<QString, TRecord> FNames, FAddresses;
};
