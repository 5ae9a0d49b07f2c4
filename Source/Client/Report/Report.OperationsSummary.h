// Operations summary: one summary of a period for the whole practice or one
// division, location or zone, for management: revenue, provider attendance,
// payments by method and by age, new and discharged incidents, unbilled
// services and the aging of receivables, always over every provider.
#pragma once

#include "KalmoraCustomReport.h"
#include "Report.SummaryQueries.h"


class TKalmoraCustomOperationsSummaryReport : public TKalmoraCustomReport, public KalmoraSummaryQueries::TSummaryOptions
{
public:
    explicit TKalmoraCustomOperationsSummaryReport(QObject *AOwner = nullptr);

    bool ExcludeAdjustments = false;

    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;

private:
    void AddHeaderParams();
};

class TKalmoraOperationsSummaryReport : public TKalmoraCustomOperationsSummaryReport
{
public:
    using TKalmoraCustomOperationsSummaryReport::TKalmoraCustomOperationsSummaryReport;
};
