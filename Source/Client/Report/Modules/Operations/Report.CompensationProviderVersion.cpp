#include "Report.CompensationProviderVersion.h"

#include "Report.Modules.h"

int TKalmoraCustomCompensationProviderVersionReport::ReportID()
{
    return KalmoraReportModuleRow(u"M_407_2").ID;
}
