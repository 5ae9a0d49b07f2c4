// Declaration of the server service "SERVICE_REPORT": the result sets behind every report and the report framework's own functions.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraReportService : public TKalmoraClientService
{
public:
    TKalmoraReportService();
    static QString PrefServiceName();
};
