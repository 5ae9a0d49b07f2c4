// The resource day sheets options: the resource day at-a-glance's screen
// under the day sheets' module, caption and report.
#pragma once

#include "Modules/Scheduling/Report.UI.ResourceDayAtAGlance.h"

class TKalmoraResourceDaySheetsReportModuleForm : public TKalmoraResourceDayAtAGlanceReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceDaySheetsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKalmoraReportClass KalmoraReportClass() const override;
};

class TKalmoraResourceDaySheetsReportModule
    : public TKalmoraTableReportModule<"M_424", TKalmoraResourceDaySheetsReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
