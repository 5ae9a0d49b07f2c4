// The goal analysis options: the first day and whether the seven periods are
// weeks or months, and the client, client status, diagnostic code, provider,
// location and division lists; Preview, Print and Export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QRadioButton;
class TKCalendarEdit;

class TKalmoraGoalReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraGoalReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    QRadioButton *rbxByWeekly = nullptr;
    QRadioButton *rbxByMonthly = nullptr;
    TKComboBox *cbxClientStatus = nullptr;
    TKComboBox *cbxDiagnosticCode = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
};

class TKalmoraGoalReportModule : public TKalmoraTableReportModule<"M_464", TKalmoraGoalReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
