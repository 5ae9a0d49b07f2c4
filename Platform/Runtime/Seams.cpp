#include "Seams.h"

#include <map>
#include <string>

namespace SeamsRegistry {

// Seams are set and swapped on the UI thread; readers on other threads only
// read what was set before they started.
std::map<std::string, std::any> &Table()
{
    static std::map<std::string, std::any> table;
    return table;
}

} // namespace SeamsRegistry

const std::any *Seams::Detail::Find(const char *AName)
{
    const auto &table = SeamsRegistry::Table();
    const auto it = table.find(AName);
    return it == table.end() ? nullptr : &it->second;
}

std::any Seams::Detail::Exchange(const char *AName, std::any AValue)
{
    auto &table = SeamsRegistry::Table();
    std::any old;
    const auto it = table.find(AName);
    if (it != table.end()) {
        old = std::move(it->second);
        table.erase(it);
    }
    if (AValue.has_value())
        table.emplace(AName, std::move(AValue));
    return old;
}
