// Whose clinical record (a progress note, a document) a user may change
// without the right to other providers' records: one rule, read by the
// editors and by the server's row guard alike.
#pragma once

// A record is another provider's only when its provider and its co-provider
// are both set and neither is the user's own provider: with either unset,
// anyone holding the editor's edit right may work on it.
constexpr bool KalmoraMayEditProvidersRecord(int AProvider, int ACoProvider, int AOwnProvider, bool AOthersRight)
{
    const auto others = [AOwnProvider](int AOf) { return AOf >= 1 && AOf != AOwnProvider; };
    return AOthersRight || !(others(AProvider) && others(ACoProvider));
}
