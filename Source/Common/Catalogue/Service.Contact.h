// Declaration of the server service "SERVICE_CONTACT": contacts, clients, incidents, doctors, payors, providers, locations, groups and the contact log.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraContactService : public TKalmoraClientService
{
public:
    TKalmoraContactService();
    static QString PrefServiceName();
};
