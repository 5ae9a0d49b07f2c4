// The provider version of the compensation report: the same definition under
// the report ID of the provider-version module, which takes its ID from here.
#pragma once

#include "Modules/Operations/Report.Compensation.h"

class TKalmoraCustomCompensationProviderVersionReport : public TKalmoraCustomCompensationReport
{
public:
    using TKalmoraCustomCompensationReport::TKalmoraCustomCompensationReport;
    int ReportID() override;
};

class TKalmoraCompensationProviderVersionReport : public TKalmoraCustomCompensationProviderVersionReport
{
public:
    using TKalmoraCustomCompensationProviderVersionReport::TKalmoraCustomCompensationProviderVersionReport;
};
