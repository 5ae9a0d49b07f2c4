// The resource week at-a-glance options: the week, whether incident
// information is left out, the location and the resource (one, a kind under
// its heading, or all); Preview, Print and, for one resource, Export.
#pragma once

#include "Modules/Scheduling/Report.UI.ResourceReportBase.h"

class QCheckBox;
class TKWeekCalendarEdit;

class TKalmoraResourceWeekAtAGlanceReportModuleForm : public TKalmoraResourceReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceWeekAtAGlanceReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKWeekCalendarEdit *edtProduceWeek = nullptr;
    QCheckBox *chkSuppressIncidentInfo = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    // The export is one resource's week: "All" and the kind headings are refused.
    void actExportExecute();
};

class TKalmoraResourceWeekAtAGlanceReportModule
    : public TKalmoraTableReportModule<"M_425", TKalmoraResourceWeekAtAGlanceReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
