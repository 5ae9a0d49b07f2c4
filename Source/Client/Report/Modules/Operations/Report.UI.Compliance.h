// The compliance options: the effective date, deficient clients only, and
// the provider, division, location and zone lists; Preview and Print.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class TKCalendarEdit;

class TKalmoraComplianceReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraComplianceReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtEffectiveDate = nullptr;
    QCheckBox *chkOnlyShowDeficientClients = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    bool CheckOptions();
};

class TKalmoraComplianceReportModule : public TKalmoraTableReportModule<"M_461", TKalmoraComplianceReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
