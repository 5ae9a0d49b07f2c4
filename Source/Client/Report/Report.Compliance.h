// Compliance: as of an effective date, the clients' incidents with the
// visits allowed in total and per period against the visits used and those
// remaining, by provider, division, location and zone, optionally only the
// deficient ones; printed from the "Compliance" template.
#pragma once

#include "KalmoraCustomReport.h"

#include <QDate>

class TKalmoraCustomComplianceReport : public TKalmoraCustomReport
{
public:
    explicit TKalmoraCustomComplianceReport(QObject *AOwner = nullptr);

    QDate EffectiveDate;
    bool OnlyShowDeficientClients = false;
    int ProviderID = -1;
    QString ProviderName;
    int DivisionID = -1;
    QString DivisionName;
    int LocationID = -1;
    QString LocationName; // empty while the location list is disabled
    int ZoneID = -1;
    QString ZoneName;

    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;
};

class TKalmoraComplianceReport : public TKalmoraCustomComplianceReport
{
public:
    using TKalmoraCustomComplianceReport::TKalmoraCustomComplianceReport;
};
