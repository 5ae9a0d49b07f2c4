// Physician and evaluation tracking: the clients' incidents with their next
// physician appointment, next evaluation due date or both, the physician's
// phone and fax, for an optional period, by provider, division and
// location, ordered by client or provider; printed from the
// "PhysicianAppointmentTracking" template.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>

class TKalmoraCustomPhysicianEvaluationTrackingReport : public TKalmoraTableReport<"M_430">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate; // an empty date is none
    QDate EndDate;
    bool IncludeDischargedClients = false;
    int OrderBy = 1;      // 1 client name, 0 provider name
    int ActionTypeID = 1; // 1 physician appointment, 2 evaluation due, -1 both
    int ProviderID = -1;
    QString ProviderName;
    int DivisionID = -1;
    QString DivisionName;
    int LocationID = -1;
    QString LocationName;

    bool PrepareDatasets(int ABatchIndex) override;

    // 1 for a start date, plus 2 for an end date.
    int DateFlag() const;
};

class TKalmoraPhysicianEvaluationTrackingReport : public TKalmoraCustomPhysicianEvaluationTrackingReport
{
public:
    using TKalmoraCustomPhysicianEvaluationTrackingReport::TKalmoraCustomPhysicianEvaluationTrackingReport;
};
