// The resource day at-a-glance options: the day, the fifteen switches of what
// each appointment line shows, the location and the resource (one, a kind
// under its heading, or all); Preview and Print.
#pragma once

#include "Modules/Scheduling/Report.UI.ResourceReportBase.h"

class QCheckBox;
class TKCalendarEdit;

class TKalmoraResourceDayAtAGlanceReportModuleForm : public TKalmoraResourceReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceDayAtAGlanceReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtProduceDate = nullptr;
    QCheckBox *chkSuppressIncidentInfo = nullptr;
    QCheckBox *chkIncludeBalances = nullptr;
    QCheckBox *chkIncludeFundingLimits = nullptr;
    QCheckBox *chkSuppressPhoneNumber = nullptr;
    QCheckBox *chkShowDivisionInfo = nullptr;
    QCheckBox *chkShowClientAddress = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkIncludeReferringPhysician = nullptr;
    QCheckBox *chkShowColorScheme = nullptr;
    QCheckBox *chkShowFeeCode = nullptr;
    QCheckBox *chkIncludeFutureAppts = nullptr;
    QCheckBox *chkShowDiagnosisInfo = nullptr;
    QCheckBox *chkShowOverdueEval = nullptr;
    QCheckBox *chkIncludeEmails = nullptr;
    QCheckBox *chkIncludeBirthdate = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    void LoadOptions(const QDomDocument &AXml) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    // A twin screen: its module row (for the caption) and the report's name
    // in the location rights message.
    TKalmoraResourceDayAtAGlanceReportModuleForm(QObject *AOwner, QWidget *AParent, const char16_t *AModuleName,
                                                 const QString &AReportTitle);
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QString FReportTitle;

    void BuildGeneralPage();
};

class TKalmoraResourceDayAtAGlanceReportModule
    : public TKalmoraTableReportModule<"M_423", TKalmoraResourceDayAtAGlanceReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
