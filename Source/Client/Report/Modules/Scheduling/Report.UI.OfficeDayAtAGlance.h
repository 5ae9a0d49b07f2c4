// The office day at-a-glance options: the day, the kind of resource with the
// incident, empty-day and note switches, and the location (shown only where
// the practice runs several sites); Preview and Print.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraOfficeDayAtAGlanceReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraOfficeDayAtAGlanceReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtProduceDate = nullptr;
    QRadioButton *rbxShowProviders = nullptr;
    QCheckBox *chkSuppressIncidentInfo = nullptr;
    QRadioButton *rbxShowRooms = nullptr;
    QRadioButton *rbxShowEquipment = nullptr;
    QCheckBox *chkShowEmptyDays = nullptr;
    QCheckBox *chkShowApptNote = nullptr;
    QGroupBox *grpShowOptions = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildResourceGroup();
    QWidget *BuildShowGroup();
};

class TKalmoraOfficeDayAtAGlanceReportModule
    : public TKalmoraTableReportModule<"M_421", TKalmoraOfficeDayAtAGlanceReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
