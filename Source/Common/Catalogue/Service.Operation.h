// Declaration of the server service "SERVICE_OPERATION": transactions and charges, account views, payments, invoices, remittances and queues.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraOperationService : public TKalmoraClientService
{
public:
    TKalmoraOperationService();
    static QString PrefServiceName();
};
