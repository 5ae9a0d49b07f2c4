// The patient appointment calendar options: the month range, the client (no
// All entry), the location and the cancelled switch.
#pragma once

#include "Report.UI.AppointmentCalendar.h"

class TKalmoraPatientCalendarReportModuleForm : public TKalmoraAppointmentCalendarReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPatientCalendarReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxClient = nullptr;

    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void LoadPersons() override;
    TKalmoraCustomAppointmentCalendarReport *CopyPerson(TKalmoraCustomReport *AReport) override;
};

class TKalmoraPatientCalendarReportModule
    : public TKalmoraTableReportModule<"M_462", TKalmoraPatientCalendarReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
