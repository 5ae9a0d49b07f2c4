#include "Seams.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace SeamsRegistry {

// Tests swap seams on the main thread while the server's threads read
// others (the sign-in wait, the large write's end): every access takes the
// lock, and a value once set is never changed in place, so that a reader
// still copying one is not pulled from under it.
using TValue = std::shared_ptr<const std::any>;

std::mutex &Lock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, TValue, std::less<>> &Table()
{
    static std::map<std::string, TValue, std::less<>> table;
    return table;
}

// What Find last handed this thread: its caller copies it out right away.
// Emptied by this thread's next Find or Exchange, so a behaviour's captures
// do not outlive the override that set them on the thread that swaps seams.
thread_local TValue LastFound;

} // namespace SeamsRegistry

const std::any *Seams::Detail::Find(const char *AName)
{
    SeamsRegistry::TValue found;
    {
        std::lock_guard g(SeamsRegistry::Lock());
        const auto &table = SeamsRegistry::Table();
        if (const auto it = table.find(std::string_view(AName)); it != table.end())
            found = it->second;
    }
    SeamsRegistry::LastFound = std::move(found);
    return SeamsRegistry::LastFound.get();
}

std::any Seams::Detail::Exchange(const char *AName, std::any AValue)
{
    SeamsRegistry::LastFound.reset();
    SeamsRegistry::TValue old;
    {
        std::lock_guard g(SeamsRegistry::Lock());
        auto &table = SeamsRegistry::Table();
        const auto it = table.find(std::string_view(AName));
        if (it != table.end()) {
            old = std::move(it->second);
            table.erase(it);
        }
        if (AValue.has_value())
            table.emplace(AName, std::make_shared<const std::any>(std::move(AValue)));
    }
    // Another thread may still be copying it: the caller gets a copy of its own.
    return old ? *old : std::any();
}
