// Operations summary: one summary of a period for the whole practice or one
// division, location or zone, for management: revenue, provider attendance,
// payments by method and by age, new and discharged incidents, unbilled
// services and the aging of receivables, always over every provider.
#pragma once

#include "Kit/Report.TableReport.h"
#include "Modules/Operations/Report.SummaryQueries.h"


class TKalmoraCustomOperationsSummaryReport : public TKalmoraTableReport<"M_410">, public KalmoraSummaryQueries::TSummaryOptions
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    bool ExcludeAdjustments = false;

    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;

private:
    void AddHeaderParams();
};

class TKalmoraOperationsSummaryReport : public TKalmoraCustomOperationsSummaryReport
{
public:
    using TKalmoraCustomOperationsSummaryReport::TKalmoraCustomOperationsSummaryReport;
};
