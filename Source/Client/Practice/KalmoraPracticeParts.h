// Small pieces the practice screens share: the country the lookups are asked
// for and the builders of the captioned rows their detail pages repeat.
#pragma once

#include "Kalmora.Resources.Core.h"

namespace KalmoraPracticeParts {

// The country of the signed-in practice; 2 when nobody is signed in.
inline int Country()
{
    return KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 2;
}

} // namespace KalmoraPracticeParts
