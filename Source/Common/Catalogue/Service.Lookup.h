// Declaration of the server service "SERVICE_LOOKUP": pick lists, set-up records, settings and the partner-service records.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraLookupService : public TKalmoraClientService
{
public:
    TKalmoraLookupService();
    static QString PrefServiceName();
};
