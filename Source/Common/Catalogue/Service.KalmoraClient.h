// Base of the declaration classes of the twelve server services.
#pragma once

#include "KalmoraServices.h"

class TKalmoraClientService : public TKalmoraCustomService
{
public:
    using TKalmoraCustomService::TKalmoraCustomService;
};
