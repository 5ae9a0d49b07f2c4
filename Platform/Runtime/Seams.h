// Replaceable behaviours: the clock, modal runs of dialogs, delays, template
// sources, runners a higher layer plugs into a lower one. Each seam is a typed
// key; production code asks the registry for it, a screen that brings the real
// behaviour sets it once, and a test swaps it for the length of a scope. No
// production class keeps a hook of its own, so no test state lives in one.
#pragma once

#include <any>
#include <functional>
#include <utility>

// A seam's key: its name and the signature of the behaviour behind it.
template <class Signature>
struct TSeam
{
    const char *Name;
};

namespace Seams {

namespace Detail {
const std::any *Find(const char *AName);
// Puts AValue in place of what the seam held (an empty any removes it) and
// answers what it held before.
std::any Exchange(const char *AName, std::any AValue);
} // namespace Detail

// The behaviour behind a seam, empty when nothing was set.
template <class Signature>
std::function<Signature> Find(TSeam<Signature> AKey)
{
    const std::any *value = Detail::Find(AKey.Name);
    if (!value)
        return {};
    return std::any_cast<std::function<Signature>>(*value);
}

template <class Signature>
bool IsSet(TSeam<Signature> AKey)
{
    return Detail::Find(AKey.Name) != nullptr;
}

// Runs the seam's behaviour when one is set, otherwise AFallback.
template <class R, class... Params, class Fallback, class... Args>
R Call(TSeam<R(Params...)> AKey, Fallback &&AFallback, Args &&...AArgs)
{
    if (const auto fn = Find(AKey))
        return fn(std::forward<Args>(AArgs)...);
    return std::forward<Fallback>(AFallback)(std::forward<Args>(AArgs)...);
}

// A higher layer's production behaviour: stays until set again.
template <class Signature>
void Set(TSeam<Signature> AKey, std::function<Signature> AFunction)
{
    Detail::Exchange(AKey.Name, AFunction ? std::any(std::move(AFunction)) : std::any());
}

} // namespace Seams

// Swaps a seam for the length of a scope and puts back what it held, also on
// a throw: the one way tests replace a behaviour.
class TSeamOverride
{
public:
    template <class Signature>
    TSeamOverride(TSeam<Signature> AKey, std::function<Signature> AFunction)
        : FName(AKey.Name),
          FSaved(Seams::Detail::Exchange(AKey.Name, AFunction ? std::any(std::move(AFunction)) : std::any()))
    {
    }
    ~TSeamOverride() { Seams::Detail::Exchange(FName, std::move(FSaved)); }
    TSeamOverride(const TSeamOverride &) = delete;
    TSeamOverride &operator=(const TSeamOverride &) = delete;

private:
    const char *FName;
    std::any FSaved;
};
