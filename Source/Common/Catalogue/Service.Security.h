// Declaration of the server service "SERVICE_SECURITY": sign-in and sessions, users and roles with their permissions, process locks and the portal sign-in.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraSecurityService : public TKalmoraClientService
{
public:
    TKalmoraSecurityService();
    static QString PrefServiceName();
};
