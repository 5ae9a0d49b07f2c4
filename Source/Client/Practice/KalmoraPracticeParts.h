// Small pieces the practice screens share: the country their lookups are
// asked for.
#pragma once

#include "Kalmora.Resources.Core.h"

namespace KalmoraPracticeParts {

// The country of the signed-in practice; 2 when nobody is signed in.
inline int Country()
{
    return KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 2;
}

} // namespace KalmoraPracticeParts
