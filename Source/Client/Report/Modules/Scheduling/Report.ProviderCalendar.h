// Provider appointment calendar: one provider's appointments of a range of
// months, a week per line, the clients with or without their last names,
// printed from the "ProviderCalendar" template.
#pragma once

#include "Modules/Scheduling/Report.AppointmentCalendar.h"

#include "KalmoraGlobals.h"

class TKalmoraCustomProviderCalendarReport : public TKalmoraCustomAppointmentCalendarReport
{
public:
    using TKalmoraCustomAppointmentCalendarReport::TKalmoraCustomAppointmentCalendarReport;

    bool NoLastName = false;
    int ProviderID = 0;
    QString ProviderName;

protected:
    const char16_t *ModuleName() const override { return u"M_465"; }
    std::pair<QString, QString> PersonVariable() const override { return {QStringLiteral("ProviderName"), ProviderName}; }
    void AddPersonParams(QStringList &ANames, QVariantList &AValues) const override
    {
        ANames << QStringLiteral("NoLastName") << QStringLiteral("ProviderID");
        AValues << BoolToYN(NoLastName) << ProviderID;
    }
};

class TKalmoraProviderCalendarReport : public TKalmoraCustomProviderCalendarReport
{
public:
    using TKalmoraCustomProviderCalendarReport::TKalmoraCustomProviderCalendarReport;
};
