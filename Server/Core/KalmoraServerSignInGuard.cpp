/*
 * Caps how many password hashes run at once and turns repeated sign-in failures into growing
 * waits. A THashSlot waits on FFreed for a free slot and gives it back when destroyed. Failed
 * writes the records from which Held works out a hold, and Succeeded removes those of the name.
 * FLock guards the slot counts and all three maps; Count and Prune don't take it themselves, so
 * their caller must hold it.
 */
#include "Core/KalmoraServerSignInGuard.h"

#include <algorithm>
#include <chrono>

TKalmoraSignInGuard::THashSlot::THashSlot(TKalmoraSignInGuard &AGuard, const QString &AAddress)
    : FGuard(AGuard), FAddress(AAddress)
{
    std::unique_lock g(FGuard.FLock);
    const TSettings &s = FGuard.Settings;
    const int total = std::max(1, s.ConcurrentHashes);
    const int perAddress = std::clamp(s.HashesPerAddress, 1, total);
    // The wait releases FLock while it sleeps. On a timeout FAcquired stays false and nothing is
    // counted, so the caller must ask Acquired().
    FAcquired = FGuard.FFreed.wait_for(g, std::chrono::milliseconds(s.BusyWaitMs), [&] {
        return FGuard.FHashing < total && FGuard.FHashingBy.value(FAddress) < perAddress;
    });
    if (FAcquired) {
        ++FGuard.FHashing;
        ++FGuard.FHashingBy[FAddress];
    }
}

TKalmoraSignInGuard::THashSlot::~THashSlot()
{
    if (!FAcquired)
        return;
    std::lock_guard g(FGuard.FLock);
    --FGuard.FHashing;
    // Dropping an address at zero keeps the map to those hashing now.
    if (--FGuard.FHashingBy[FAddress] <= 0)
        FGuard.FHashingBy.remove(FAddress);
    // Waiters from other addresses may be the ones the freed slot lets in.
    FGuard.FFreed.notify_all();
}

namespace KalmoraServerSignInGuardLocal {
QString PairKey(const QString &AName, const QString &AAddress)
{
    return AName.toLower() + QLatin1Char('\n') + AAddress;
}
} // namespace KalmoraServerSignInGuardLocal

TKalmoraSignInGuard::THold TKalmoraSignInGuard::Held(const QString &AName, const QString &AAddress,
                                                     const QDateTime &ANow)
{
    std::lock_guard g(FLock);
    const auto left = [&](const QHash<QString, TRecord> &AMap, const QString &AKey) {
        auto it = AMap.constFind(AKey);
        if (it == AMap.constEnd() || !it->Until.isValid() || it->Until <= ANow)
            return 0;
        // secsTo drops fractions, so 400 ms left would read as 0, not held; hence at least 1.
        return int(std::max<qint64>(1, ANow.secsTo(it->Until)));
    };
    THold hold;
    hold.RefuseSeconds = left(FPairs, KalmoraServerSignInGuardLocal::PairKey(AName, AAddress));
    if (hold.RefuseSeconds == 0)
        if (const int name = left(FNames, AName.toLower()))
            hold.SlowSeconds = std::min(name, std::max(0, Settings.HeldNameWaitSeconds));
    return hold;
}

int TKalmoraSignInGuard::Count(QHash<QString, TRecord> &AMap, const QString &AKey, const QDateTime &ANow)
{
    // Prune before taking r: erasing entries would invalidate the reference.
    if (AMap.size() > 10000)
        Prune(AMap, ANow);
    TRecord &r = AMap[AKey];
    // The window runs from its first failure and does not slide with later ones.
    if (!r.First.isValid() || r.First.secsTo(ANow) > Settings.WindowSeconds) {
        r.First = ANow;
        r.Count = 0;
    }
    ++r.Count;
    const int over = r.Count - Settings.FreeFailures;
    // With the default settings the 6th failure holds for 1 second, the 7th for 2, the 11th for 30
    // instead of 32. Capping the shift at 20 keeps it from overflowing.
    if (over > 0) {
        // 1, 2, 4, ... seconds: a person mistyping never notices, a guesser
        // gets a handful of tries a minute.
        const int delay = std::min(Settings.MaxDelaySeconds, 1 << std::min(over - 1, 20));
        r.Until = ANow.addSecs(delay);
    }
    return r.Count;
}

void TKalmoraSignInGuard::Prune(QHash<QString, TRecord> &AMap, const QDateTime &ANow)
{
    // Bounded however many names and addresses an attacker makes up.
    for (auto it = AMap.begin(); it != AMap.end();)
        if (it->First.secsTo(ANow) > Settings.WindowSeconds && (!it->Until.isValid() || it->Until <= ANow))
            it = AMap.erase(it);
        else
            ++it;
    if (AMap.size() > 10000)
        AMap.clear();
}

TKalmoraSignInGuard::TFailure TKalmoraSignInGuard::Failed(const QString &AName, const QString &AAddress,
                                                          const QDateTime &ANow)
{
    std::lock_guard g(FLock);
    const int byPair = Count(FPairs, KalmoraServerSignInGuardLocal::PairKey(AName, AAddress), ANow);
    const int byName = Count(FNames, AName.toLower(), ANow);
    const int byAddress = Count(FAddresses, AAddress, ANow);
    TFailure f;
    // The highest count decides: 1, 1 and 8 with 5 free give 3 over, so 4 seconds.
    const int over = std::max({byPair, byName, byAddress}) - Settings.FreeFailures;
    if (over > 0)
        f.DelaySeconds = std::min(Settings.MaxDelaySeconds, 1 << std::min(over - 1, 20));
    f.LockUser = Settings.LockoutFailures > 0 && byName >= Settings.LockoutFailures;
    return f;
}

void TKalmoraSignInGuard::Succeeded(const QString &AName, const QString &AAddress)
{
    std::lock_guard g(FLock);
    // The address keeps its count, so one good sign-in does not wipe out its failures with other
    // names.
    FPairs.remove(KalmoraServerSignInGuardLocal::PairKey(AName, AAddress));
    FNames.remove(AName.toLower());
}
