// The payroll options: the schedule date range, the provider, the hours in
// the pay period and the summary switch (all providers only); Preview, Print
// and Export (the payroll system's file).
#pragma once

#include "Modules/Timesheet/Report.UI.Timesheets.h"

class QCheckBox;
class TKNumericEdit;

class TKalmoraPayrollReportForm : public TKalmoraTimesheetOptionsForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayrollReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKNumericEdit *edtHoursInPayPeriod = nullptr;
    QCheckBox *chkShowSummaryOnly = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // "Show summary only" belongs to the report of all providers.
    void UpdatePrintStyle(const QString &AProvider);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    bool CheckOptions();
};

class TKalmoraPayrollReportModule : public TKalmoraTableReportModule<"M_437", TKalmoraPayrollReportForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
