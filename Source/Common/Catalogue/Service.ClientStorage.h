// Declaration of the server service "SERVICE_CLIENTSTORAGE": the dated documents that a client's portal shows.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraClientStorageService : public TKalmoraClientService
{
public:
    TKalmoraClientStorageService();
    static QString PrefServiceName();
};
