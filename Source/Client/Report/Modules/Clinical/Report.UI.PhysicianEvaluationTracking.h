// The physician and evaluation tracking options: an optional period,
// discharged clients, the provider, division, location and action type
// lists, and the order; Preview and Print.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

// The constructor fills in the control pointers below; the other methods use them without testing
// for null.
class TKalmoraPhysicianEvaluationTrackingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPhysicianEvaluationTrackingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    // This date and the end date may both stay empty; an empty one reaches the report as a null
    // date.
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QCheckBox *chkIncludeDischargedClients = nullptr;
    TKComboBox *cbxActionType = nullptr;
    QRadioButton *rbxOrderByClientName = nullptr;
    // Not read when options are applied: choosing it unchecks rbxOrderByClientName, and that gives
    // order 0.
    QRadioButton *rbxOrderByLastAttendedDate = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    // Returns false at the first fault, and ApplyOptions then stops before anything is copied.
    bool CheckOptions();
};

// The module ID here and the one the form's constructor uses to look up its caption have to stay
// the same.
class TKalmoraPhysicianEvaluationTrackingReportModule
    : public TKalmoraTableReportModule<"M_430", TKalmoraPhysicianEvaluationTrackingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
