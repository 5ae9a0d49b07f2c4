// Declaration of the server service "SERVICE_INVOICE": invoice production and the data of invoice forms, claim files and claim messages.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraInvoiceService : public TKalmoraClientService
{
public:
    TKalmoraInvoiceService();
    static QString PrefServiceName();
};
