// Resource day sheets: the resource day at-a-glance's day and switches
// printed a sheet per resource from the "ResourceDaySheets" template, which
// also reads the phone and e-mail switches.
#pragma once

#include "Modules/Scheduling/Report.ResourceDayAtAGlance.h"

class TKalmoraCustomResourceDaySheetsReport : public TKalmoraCustomResourceDayAtAGlanceReport
{
public:
    using TKalmoraCustomResourceDayAtAGlanceReport::TKalmoraCustomResourceDayAtAGlanceReport;

protected:
    const char16_t *ModuleName() const override { return u"M_424"; }
    std::span<const TTemplateFlag> TemplateFlags() const override;
};

class TKalmoraResourceDaySheetsReport : public TKalmoraCustomResourceDaySheetsReport
{
public:
    using TKalmoraCustomResourceDaySheetsReport::TKalmoraCustomResourceDaySheetsReport;
};
