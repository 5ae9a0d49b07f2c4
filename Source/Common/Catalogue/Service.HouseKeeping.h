// Declaration of the server service "SERVICE_HOUSEKEEPING": set-up tables and code lists, their searches and the recycle bin.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraHouseKeepingService : public TKalmoraClientService
{
public:
    TKalmoraHouseKeepingService();
    static QString PrefServiceName();
};
