// The operations summary options: the period and the date referrals count
// by, the detail switches (saved with the report), and the division,
// location and zone lists; Preview and Print.
#pragma once

#include "KalmoraReportOptionDialog.h"
#include "Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

// Control pointers are null until the constructor has built the page. Qt parents own the widgets,
// so none is deleted here.
class TKalmoraOperationsSummaryReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraOperationsSummaryReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    QCheckBox *chkExcludeAdjustments = nullptr;
    QCheckBox *chkIncludeRoomEquip = nullptr;
    QCheckBox *chkIncludeProducts = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkRebookNotCancel = nullptr;
    QCheckBox *chkUseActualFeeCode = nullptr;

    // Returns false without touching the report when the options fail their check.
    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    void LoadOptions(const QDomDocument &AXml) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    // True while view initialisation or LoadOptions sets the controls from code rather than from
    // user input.
    bool FUpdating = false;

    // Both builders write to the control members above, so each runs once, from the constructor.
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    bool CheckOptions();
};

// Ties key M_410 to the form; the form's constructor uses the same key to find its caption.
class TKalmoraOperationsSummaryReportModule
    : public TKalmoraTableReportModule<"M_410", TKalmoraOperationsSummaryReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
