// Patient appointment calendar: one client's appointments of a range of
// months, a week per line, printed from the "PatientCalendar" template.
#pragma once

#include "Modules/Scheduling/Report.AppointmentCalendar.h"

class TKalmoraCustomPatientCalendarReport : public TKalmoraCustomAppointmentCalendarReport
{
public:
    using TKalmoraCustomAppointmentCalendarReport::TKalmoraCustomAppointmentCalendarReport;

    int ClientID = 0;
    QString ClientName;

protected:
    const char16_t *ModuleName() const override { return u"M_462"; }
    std::pair<QString, QString> PersonVariable() const override { return {QStringLiteral("ClientName"), ClientName}; }
    void AddPersonParams(QStringList &ANames, QVariantList &AValues) const override
    {
        ANames << QStringLiteral("ClientID");
        AValues << ClientID;
    }
};

class TKalmoraPatientCalendarReport : public TKalmoraCustomPatientCalendarReport
{
public:
    using TKalmoraCustomPatientCalendarReport::TKalmoraCustomPatientCalendarReport;
};
