/*
 * Gives the resource day sheets their own, longer list of template switches. The inherited
 * PrepareDatasets reads it through the virtual TemplateFlags and sets one report variable per row,
 * so a further variable needs only a row here.
 */
#include "Modules/Scheduling/Report.ResourceDaySheets.h"

namespace ReportResourceDaySheetsLocal {

using TReport = TKalmoraCustomResourceDayAtAGlanceReport;

// The template's switches: the day at-a-glance's and the phone and e-mail ones.
const TReport::TTemplateFlag SheetTemplateFlags[] = {
    {"SuppressPhoneNO", &TReport::SuppressPhoneNumber},
    {"ShowClientAddress", &TReport::ShowClientAddress},
    {"ShowDiagnosisInfo", &TReport::ShowDiagnosisInfo},
    {"IncludeFundingLimits", &TReport::IncludeFundingLimits},
    {"IncludeEmails", &TReport::IncludeEmails},
    {"IncludeFutureAppts", &TReport::IncludeFutureAppts},
    {"IncludeBirthdate", &TReport::IncludeBirthdate},
};

} // namespace ReportResourceDaySheetsLocal

std::span<const TKalmoraCustomResourceDayAtAGlanceReport::TTemplateFlag>
TKalmoraCustomResourceDaySheetsReport::TemplateFlags() const
{
    // The table is static, so the span stays valid after the call.
    return ReportResourceDaySheetsLocal::SheetTemplateFlags;
}
