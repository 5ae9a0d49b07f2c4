// The payroll options: the schedule date range, the provider, the hours in
// the pay period and the summary switch (all providers only); Preview, Print
// and Export (the payroll system's file).
#pragma once

#include "KalmoraReportOptionDialog.h"
#include "Report.Modules.h"

class QCheckBox;
class TKCalendarEdit;
class TKNumericEdit;

class TKalmoraPayrollReportForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayrollReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKComboBox *cbxProvider = nullptr;
    TKNumericEdit *edtHoursInPayPeriod = nullptr;
    QCheckBox *chkShowSummaryOnly = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // "Show summary only" belongs to the report of all providers.
    void UpdatePrintStyle(const QString &AProvider);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
};

class TKalmoraPayrollReportModule : public TKalmoraTableReportModule<"M_437", TKalmoraPayrollReportForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
