// The operations summary options: the period and the date referrals count
// by, the detail switches (saved with the report), and the division,
// location and zone lists; Preview and Print.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Operations/Report.UI.SummaryOptions.h"

class QCheckBox;

class TKalmoraOperationsSummaryReportModuleForm : public TKalmoraSummaryOptionsForm
{
    Q_OBJECT
public:
    explicit TKalmoraOperationsSummaryReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkExcludeAdjustments = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    void LoadOptions(const QDomDocument &AXml) override;
    TKalmoraReportClass KalmoraReportClass() const override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
};

class TKalmoraOperationsSummaryReportModule
    : public TKalmoraTableReportModule<"M_410", TKalmoraOperationsSummaryReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
