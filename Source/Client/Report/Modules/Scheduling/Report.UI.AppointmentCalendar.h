// The options screens of the appointment calendars: the month range (a month
// list and a year each end), the person (a client or a provider), the
// location, and the details switches; the range and person checks before a
// run. Each calendar's screen fills its person list and copies its person.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class TKSpinEdit;
class TKalmoraCustomAppointmentCalendarReport;

class TKalmoraAppointmentCalendarReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    TKCustomPage *tshGeneral = nullptr;
    TKComboBox *cbxMonthFrom = nullptr;
    TKSpinEdit *edtYearFrom = nullptr;
    TKComboBox *cbxMonthTo = nullptr;
    TKSpinEdit *edtYearTo = nullptr;
    QCheckBox *chkNoLastName = nullptr; // the provider calendar's only
    QCheckBox *chkExcludeCancelled = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;

    // The first day of the starting month and the end of the ending month's last day.
    static QDateTime MonthStart(int AYear, int AMonth);
    static QDateTime MonthEnd(int AYear, int AMonth);

protected:
    struct TPerson
    {
        const char16_t *ModuleName;
        const char *ListName, *Caption; // the person list
        const char *Missing;            // its check's message
        const char *ReportTitle;        // in the location rights message
        bool NoLastName;                // the "Do not show Last Name" switch
    };
    TKalmoraAppointmentCalendarReportModuleForm(QObject *AOwner, QWidget *AParent, const TPerson &APerson);

    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // Fills the person list as the screen opens.
    virtual void LoadPersons() = 0;
    // For the screen's own report: copies the person and the calendar's own
    // switches into it and answers it; nullptr for another report.
    virtual TKalmoraCustomAppointmentCalendarReport *CopyPerson(TKalmoraCustomReport *AReport) = 0;

    TKComboBox *FPerson = nullptr;

private:
    bool CheckRange();
    TPerson FPersonInfo;
};

// A calendar's screen over its own report class TReport: the report class it
// runs, and the person (with the calendar's own switches) copied into a
// report of that class only.
template <class TReport>
class TKalmoraCalendarReportModuleFormOf : public TKalmoraAppointmentCalendarReportModuleForm
{
public:
    TKalmoraReportClass KalmoraReportClass() const override { return &KalmoraReportClassOf<TReport>; }

protected:
    using TKalmoraAppointmentCalendarReportModuleForm::TKalmoraAppointmentCalendarReportModuleForm;
    virtual void CopyPersonTo(TReport &AReport) = 0;
    TKalmoraCustomAppointmentCalendarReport *CopyPerson(TKalmoraCustomReport *AReport) override
    {
        auto *report = ReportOfClass<TReport>(AReport);
        if (report)
            CopyPersonTo(*report);
        return report;
    }
};
