// The contact log follow-up options: the period and whether it reads the
// noted or the follow-up date, the detail switches, the order, and the
// category, location, contact type, assigned-by and responsible-party
// lists; Preview and Print.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraContactLogFollowUpReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactLogFollowUpReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByNoteDate = nullptr;
    QRadioButton *rbxByFollowupDate = nullptr;
    QCheckBox *chkIncludeCompletedItems = nullptr;
    QCheckBox *chkIncludeNoFollowUpDate = nullptr;
    QCheckBox *chkIncludePhoneNumber = nullptr;
    QCheckBox *chkIncludeResponsibleParty = nullptr;
    QRadioButton *rbxShowByNoteDate = nullptr;
    QRadioButton *rbxShowByFollowupDate = nullptr;
    TKComboBox *cbxCategory = nullptr;
    TKComboBox *cbxContactTypes = nullptr;
    TKComboBox *cbxAssignedBy = nullptr;
    TKComboBox *cbxResponsibleParty = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // Items without a follow-up date belong to a follow-up period only.
    void rbxByFollowupDateClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    bool CheckOptions();
};

class TKalmoraContactLogFollowUpReportModule
    : public TKalmoraTableReportModule<"M_428", TKalmoraContactLogFollowUpReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
