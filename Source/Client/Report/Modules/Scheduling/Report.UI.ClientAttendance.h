// The client attendance options: the report period and which visit must fall
// in it, the report type, the future period, the details with the range of
// future appointments booked, and the provider, division and location lists;
// Preview, Print and Export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;
class TKSpinEdit;

class TKalmoraClientAttendanceReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientAttendanceReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByLastVisitDate = nullptr;
    QRadioButton *rbxByInitialVisitDate = nullptr;
    QRadioButton *rbxByAnyVisitDate = nullptr;
    QRadioButton *rbxServiceBased = nullptr;
    QRadioButton *rbxSchedulerBased = nullptr;
    TKCalendarEdit *edtFutureStartDate = nullptr;
    TKCalendarEdit *edtFutureEndDate = nullptr;
    QCheckBox *chkIncludeDischargedClients = nullptr;
    QCheckBox *chkFutureAppts = nullptr;
    TKSpinEdit *edtFutureApptFrom = nullptr;
    TKSpinEdit *edtFutureApptTo = nullptr;
    QCheckBox *chkIncludeClientAddress = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkShowBillingRuleNotes = nullptr;
    QCheckBox *chkShowEmails = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // The two numbers count only while the box is ticked.
    void chkFutureApptsClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildTypeGroup();
    QWidget *BuildFutureGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckDates(TKCalendarEdit *AStart, TKCalendarEdit *AEnd);
    bool CheckOptions();
    void CopyOptions(class TKalmoraClientAttendanceReport &AReport) const;
};

class TKalmoraClientAttendanceReportModule
    : public TKalmoraTableReportModule<"M_420", TKalmoraClientAttendanceReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
