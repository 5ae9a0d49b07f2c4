// Declaration of the server service "SERVICE_STORAGE": stored files kept as binary contents under a storage identifier.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraStorageService : public TKalmoraClientService
{
public:
    TKalmoraStorageService();
    static QString PrefServiceName();
};
