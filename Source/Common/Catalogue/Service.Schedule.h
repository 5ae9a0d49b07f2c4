// Declaration of the server service "SERVICE_SCHEDULE": the appointment book, resources and their time, the waiting list, notifications and timesheets.
#pragma once

#include "Service.KalmoraClient.h"

class TKalmoraScheduleService : public TKalmoraClientService
{
public:
    TKalmoraScheduleService();
    static QString PrefServiceName();
};
