// The patient fall-off options: the date range, the report type, the detail
// switches, the order, and the provider (managing or last), division and
// location lists; Preview, Print and Export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraPatientFallOffReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPatientFallOffReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtSinceDate = nullptr;
    TKCalendarEdit *edtLastVisitDate = nullptr;
    QRadioButton *rbxServiceBased = nullptr;
    QRadioButton *rbxSchedulerBased = nullptr;
    QCheckBox *chkShowIncidentPhysician = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkShowDiagnosisInfo = nullptr;
    QCheckBox *chkShowFinancials = nullptr;
    QCheckBox *chkShowNoHistoryClients = nullptr;
    QCheckBox *chkShowEmails = nullptr;
    QRadioButton *rbxOrderByClientName = nullptr;
    QRadioButton *rbxOrderByLastAttendedDate = nullptr;
    QRadioButton *rbxManagingProvider = nullptr;
    QRadioButton *rbxLastProvider = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // The no-provider entry belongs to the managing provider only.
    void rbxManagingProviderClick();
    void rbxLastProviderClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildTypeGroups();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
};

class TKalmoraPatientFallOffReportModule
    : public TKalmoraTableReportModule<"M_422", TKalmoraPatientFallOffReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
