// The daily reconciliation options: the period and the date referrals count
// by, the detail switches (the eight of them saved with the report), and the
// provider (with one batch per provider on request), division, location and
// zone lists; Preview and Print.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Operations/Report.UI.SummaryOptions.h"

class QCheckBox;

class TKalmoraDailyReconciliationReportModuleForm : public TKalmoraSummaryOptionsForm
{
    Q_OBJECT
public:
    explicit TKalmoraDailyReconciliationReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkShowNotMatched = nullptr;
    QCheckBox *chkNoMissingVisitCounts = nullptr;
    QCheckBox *chkEnableTmeChecking = nullptr;
    QCheckBox *chkProviderIndividually = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    void LoadOptions(const QDomDocument &AXml) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // A date or the provider changed.
    void edtStartDateChange();

private:
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    // The individual run is offered only while every provider is chosen.
    void UpdateControls();
};

class TKalmoraDailyReconciliationReportModule
    : public TKalmoraTableReportModule<"M_408", TKalmoraDailyReconciliationReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
