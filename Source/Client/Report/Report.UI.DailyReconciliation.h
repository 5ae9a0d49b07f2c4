// The daily reconciliation options: the period and the date referrals count
// by, the detail switches (the eight of them saved with the report), and the
// provider (with one batch per provider on request), division, location and
// zone lists; Preview and Print.
#pragma once

#include "KalmoraReportOptionDialog.h"
#include "Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraDailyReconciliationReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDailyReconciliationReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    QCheckBox *chkIncludeRoomEquip = nullptr;
    QCheckBox *chkIncludeProducts = nullptr;
    QCheckBox *chkShowNotMatched = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkNoMissingVisitCounts = nullptr;
    QCheckBox *chkRebookNotCancel = nullptr;
    QCheckBox *chkEnableTmeChecking = nullptr;
    QCheckBox *chkUseActualFeeCode = nullptr;
    QCheckBox *chkProviderIndividually = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    void LoadOptions(const QDomDocument &AXml) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // A date or the provider changed.
    void edtStartDateChange();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    bool FUpdating = false;

    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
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
