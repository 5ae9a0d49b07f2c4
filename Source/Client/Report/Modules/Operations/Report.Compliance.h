// Compliance: as of an effective date, the clients' incidents with the
// visits allowed in total and per period against the visits used and those
// remaining, by provider, division, location and zone, optionally only the
// deficient ones; printed from the "Compliance" template.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>

class TKalmoraCustomComplianceReport : public TKalmoraTableReport<"M_461">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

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
};

class TKalmoraComplianceReport : public TKalmoraCustomComplianceReport
{
public:
    using TKalmoraCustomComplianceReport::TKalmoraCustomComplianceReport;
};
