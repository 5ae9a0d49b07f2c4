#pragma once
// Guards sign-in against being used to exhaust the server or to guess
// passwords: password hashes (19 MiB each) run a few at a time, and failures
// slow down, then hold back, further tries of one name from one address.
#include "Seams.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <mutex>

// How a refused or slowed sign-in waits (seconds): tests note the
// wait instead of sitting through it.
constexpr TSeam<void(int)> SignInWaitSeam{"Server.SignInWait"};

class TKalmoraSignInGuard
{
public:
    struct TSettings
    {
        int ConcurrentHashes = 4;    // password checks at once
        int HashesPerAddress = 2;    // of those, from one address
        // How long a check waits for its turn: a morning's 50 sign-ins at
        // once, two at a time from one address, all get theirs.
        int BusyWaitMs = 60000;
        int FreeFailures = 5;        // failures in a window before replies wait
        int MaxDelaySeconds = 30;    // the doubling wait stops here
        int WindowSeconds = 60;      // failures older than this are forgotten
        int LockoutFailures = 0;     // failures of one name that lock the user; 0: never
        int MaxReplyWaitSeconds = 5; // a refusal waits at most this long (the name stays held)
        int HeldNameWaitSeconds = 1; // a try of a name held for guesses from elsewhere waits this long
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

    // How a try of a name from an address is held back: refused unchecked
    // while this address's own guesses of the name are held, so that guessing
    // gets a handful of tries a minute; only slowed while the name is held
    // for guesses from elsewhere, so that the right password from any other
    // address still signs in. A person's own address is never held for the
    // names guessed from it, only its refusals slowed.
    struct THold
    {
        int RefuseSeconds = 0; // > 0: refused unchecked, its reply waiting this long
        int SlowSeconds = 0;   // > 0: checked after waiting this long
    };
    THold Held(const QString &AName, const QString &AAddress, const QDateTime &ANow);
    struct TFailure
    {
        int DelaySeconds = 0;  // how long the refusal waits before it answers
        bool LockUser = false; // the name reached the lock-out count
    };
    TFailure Failed(const QString &AName, const QString &AAddress, const QDateTime &ANow);
    void Succeeded(const QString &AName, const QString &AAddress);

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
    // Failures per name and address (what holds a try back), per name (what
    // slows tries from elsewhere) and per address (what slows its refusals).
    QHash<QString, TRecord> FPairs, FNames, FAddresses;
};
