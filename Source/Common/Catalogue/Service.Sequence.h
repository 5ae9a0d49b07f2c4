// Declaration of the server service "SERVICE_SEQUENCE": new record identifiers from named sequences.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraSequenceService : public TKalmoraClientService
{
public:
    TKalmoraSequenceService();
    static QString PrefServiceName();
};
