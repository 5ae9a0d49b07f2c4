/*
 * Hands its own module row and title to the protected constructor of the day at-a-glance form,
 * inherits its page, loading and applying of options, and overrides only the report class.
 */
#include "Modules/Scheduling/Report.UI.ResourceDaySheets.h"

#include "Modules/Scheduling/Report.ResourceDaySheets.h"
#include "Shell/KalmoraModule.h"

namespace ReportUIResourceDaySheetsLocal {

const TKalmoraModuleRegistrar<TKalmoraResourceDaySheetsReportModule> Registrar;

} // namespace ReportUIResourceDaySheetsLocal

TKalmoraResourceDaySheetsReportModuleForm::TKalmoraResourceDaySheetsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraResourceDayAtAGlanceReportModuleForm(AOwner, AParent, u"M_424", QStringLiteral("Resource Day Sheets"))
{
}

TKalmoraReportClass TKalmoraResourceDaySheetsReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraResourceDaySheetsReport>;
}
