/*
 * Gives the compensation report the module ID of M_407_2.
 */
#include "Modules/Operations/Report.CompensationProviderVersion.h"

#include "Kit/Report.Modules.h"

int TKalmoraCustomCompensationProviderVersionReport::ReportID()
{
    return KalmoraReportModuleRow(u"M_407_2").ID;
}
