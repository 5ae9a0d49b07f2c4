// The funding report options: the as-of date, the filters each behind its
// check box (remaining funding, visits and units, coverage ending and
// renewing dates, appointment dates, deductible), the details and the
// credit-card expiry range, and the approval, payor, provider, division and
// location lists; Preview, Print and Export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class TKCalendarEdit;
class TKNumericEdit;

class TKalmoraFundingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFundingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtAsOfDate = nullptr;
    QCheckBox *chkFundingAmount = nullptr;
    TKNumericEdit *edtFundingFromAmount = nullptr;
    TKNumericEdit *edtFundingToAmount = nullptr;
    QCheckBox *chkRemainingVisits = nullptr;
    TKNumericEdit *edtRemainingVisits = nullptr;
    QCheckBox *chkRemainingUnits = nullptr;
    TKNumericEdit *edtRemainingUnits = nullptr;
    QCheckBox *chkEndingDate = nullptr;
    TKCalendarEdit *edtEndingDateFrom = nullptr;
    TKCalendarEdit *edtEndingDateTo = nullptr;
    QCheckBox *chkRenewingDate = nullptr;
    TKCalendarEdit *edtRenewingDateFrom = nullptr;
    TKCalendarEdit *edtRenewingDateTo = nullptr;
    QCheckBox *chkApplyApptDates = nullptr;
    TKCalendarEdit *edtApptDateFrom = nullptr;
    TKCalendarEdit *edtApptDateTo = nullptr;
    QCheckBox *chkDeductibleAmount = nullptr;
    TKNumericEdit *edtDeductibleAmount = nullptr;
    QCheckBox *chkShowIncidentPhysician = nullptr;
    QCheckBox *chkShowDiagnosisInfo = nullptr;
    QCheckBox *chkShowFinancials = nullptr;
    QCheckBox *chkCreditCardExpireRange = nullptr;
    TKComboBox *cbxExpireMonthFrom = nullptr;
    TKNumericEdit *edtExpireYearFrom = nullptr;
    TKComboBox *cbxExpireMonthTo = nullptr;
    TKNumericEdit *edtExpireYearTo = nullptr;
    TKComboBox *cbxApprovalStatus = nullptr;
    QCheckBox *chkShowAdjusterInfo = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildFilterGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    // A filter's check box and the edits it switches: enabled exactly while
    // ticked, the first focused on ticking, all emptied on clearing.
    void BindFilter(QCheckBox *ACheck, const QList<QWidget *> &AEdits);
    void SetInitialValues();
    bool CheckOptions();
    void CopyOptions(class TKalmoraFundingReport *AReport) const;
};

class TKalmoraFundingReportModule : public TKalmoraTableReportModule<"M_409", TKalmoraFundingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
