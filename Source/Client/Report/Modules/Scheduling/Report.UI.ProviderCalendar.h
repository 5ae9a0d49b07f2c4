// The provider appointment calendar options: the month range, the provider
// (fixed to the first one for a user who sees only his own reports), the
// location, and whether last names and cancelled appointments show.
#pragma once

#include "Modules/Scheduling/Report.ProviderCalendar.h"
#include "Modules/Scheduling/Report.UI.AppointmentCalendar.h"

class TKalmoraProviderCalendarReportModuleForm : public TKalmoraCalendarReportModuleFormOf<TKalmoraProviderCalendarReport>
{
    Q_OBJECT
public:
    explicit TKalmoraProviderCalendarReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);


protected:
    void LoadPersons() override;
    void CopyPersonTo(TKalmoraProviderCalendarReport &AReport) override;
};

class TKalmoraProviderCalendarReportModule
    : public TKalmoraTableReportModule<"M_465", TKalmoraProviderCalendarReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
