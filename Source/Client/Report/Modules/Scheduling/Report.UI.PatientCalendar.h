// The patient appointment calendar options: the month range, the client (no
// All entry), the location and the cancelled switch.
#pragma once

#include "Modules/Scheduling/Report.PatientCalendar.h"
#include "Modules/Scheduling/Report.UI.AppointmentCalendar.h"

class TKalmoraPatientCalendarReportModuleForm : public TKalmoraCalendarReportModuleFormOf<TKalmoraPatientCalendarReport>
{
    Q_OBJECT
public:
    explicit TKalmoraPatientCalendarReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);


protected:
    void LoadPersons() override;
    void CopyPersonTo(TKalmoraPatientCalendarReport &AReport) override;
};

class TKalmoraPatientCalendarReportModule
    : public TKalmoraTableReportModule<"M_462", TKalmoraPatientCalendarReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
