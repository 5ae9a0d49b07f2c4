// Operations summary: one summary of a period for the whole practice or one
// division, location or zone, for management: revenue, provider attendance,
// payments by method and by age, new and discharged incidents, unbilled
// services and the aging of receivables, always over every provider.
#pragma once

#include "KalmoraCustomReport.h"

#include <QDate>

class TKalmoraCustomOperationsSummaryReport : public TKalmoraCustomReport
{
public:
    explicit TKalmoraCustomOperationsSummaryReport(QObject *AOwner = nullptr);

    QDate StartDate;
    QDate EndDate;
    int DateType = 0; // referrals by: 1 referral date, 2 contact date, 3 assessment date
    bool ExcludeAdjustments = false;
    bool IncludeProducts = false;
    bool IncludeRoomEquip = false;
    bool UsePredictiveValues = false;
    bool RebookNotCancel = false;
    bool UseActualFeeCode = false;
    int DivisionID = 0; // -1 all
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    int ZoneID = 0;
    QString ZoneName;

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
