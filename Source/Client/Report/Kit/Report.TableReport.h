// A report definition whose ID and template are its module's row
// (Report.Modules.cpp), as the options screen's module class answers from it.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "Kit/Report.ModuleRows.h"

template <TKalmoraReportModuleName AName>
class TKalmoraTableReport : public TKalmoraCustomReport
{
public:
    using TKalmoraCustomReport::TKalmoraCustomReport;

    int ReportID() override { return Row().ID; }
    QString ReportName(int) override { return KalmoraReportModuleTemplates(Row()).value(0); }

private:
    static const TKalmoraReportModuleRow &Row() { return KalmoraReportModuleRow(QString::fromLatin1(AName.Text)); }
};
