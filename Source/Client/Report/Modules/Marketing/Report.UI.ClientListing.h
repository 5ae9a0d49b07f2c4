// The client listing options: the client range with its dates, the detail
// switches, the birth-date, age, assessment-date, contact and
// appointment-count filters, the postal summary's digits, provider,
// division, location and payor, detail or summary; Preview, Print and
// Export. The client list opens it with its current list and office.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

// Only pointers to these classes appear below, so forward declarations are enough here; code that
// creates or reads the controls needs their full headers.
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TKCalendarEdit;
class TKSpinEdit;
class TKalmoraClientListingReport;

// Every control pointer starts as null, so a method that reads one may run only after the page
// that creates that control has been built.
class TKalmoraClientListingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientListingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKComboBox *cbxClientsRange = nullptr;
    TKCalendarEdit *edtDateFrom = nullptr;
    TKCalendarEdit *edtDateTo = nullptr;
    QCheckBox *chkShowGenderAgeAnalysis = nullptr;
    QCheckBox *chkIncludeDiag = nullptr;
    QCheckBox *chkIncludePayor = nullptr;
    QCheckBox *chkClientsWOPrimaryProvider = nullptr;
    QCheckBox *chkClientWithoutTRPlan = nullptr;
    QCheckBox *chkIncludeEmp = nullptr;
    QCheckBox *chkIncludeAppt = nullptr;
    QCheckBox *chkIncludePhysician = nullptr;
    QCheckBox *chkShowPostalAnalysis = nullptr;
    QCheckBox *chkIncludeAllIncidents = nullptr;
    QCheckBox *chkIncludeReferralSource = nullptr;
    // The birth-date range is held as month and day with no year. Each end has its own pair of
    // lists, and the day list depends on the month chosen beside it.
    QCheckBox *chkFilterBirthDate = nullptr;
    TKComboBox *cbxBirthMonthFrom = nullptr;
    TKComboBox *cbxBirthDayFrom = nullptr;
    TKComboBox *cbxBirthMonthTo = nullptr;
    TKComboBox *cbxBirthDayTo = nullptr;
    QCheckBox *chkFilterAgeRange = nullptr;
    TKSpinEdit *edtAgeFrom = nullptr;
    TKSpinEdit *edtAgeTo = nullptr;
    QCheckBox *chkFilterAssessmentDates = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QCheckBox *chkFilterContacts = nullptr;
    TKComboBox *cbxContactType = nullptr;
    TKComboBox *cbxContact = nullptr;
    QLabel *lblPostalDigits = nullptr;
    TKSpinEdit *edtPostalDigits = nullptr;
    QCheckBox *chkApptCountRange = nullptr;
    QRadioButton *rbxByAttended = nullptr;
    QRadioButton *rbxByCancelRebook = nullptr;
    QRadioButton *rbxByNoShow = nullptr;
    // Attended, cancel/rebook and no-show each have their own from and to fields, next to one
    // radio button per kind.
    TKSpinEdit *edtAttendedFrom = nullptr, *edtAttendedTo = nullptr;
    TKSpinEdit *edtCancelRebookFrom = nullptr, *edtCancelRebookTo = nullptr;
    TKSpinEdit *edtNoShowFrom = nullptr, *edtNoShowTo = nullptr;
    QRadioButton *rbxShowDetailReport = nullptr;
    QRadioButton *rbxShowSummaryReport = nullptr;

    // The bool result tells the caller whether the options were applied.
    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void UpdateControlStates();
    // "1=1" up to the month's last day (29 in February, 30 for no month).
    static void FillBirthDays(TKComboBox *ADays, int AMonth);
    void LoadContacts();
    void chkApptCountRangeClick();
    void KCustomModuleFormShow();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildRangeGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildFilterGroup();
    QWidget *BuildShowGroup();
    void BindHandlers();
    // The pair to work on is passed in, so one method can serve both the "from" and the "to" end
    // of the birth-date range.
    void BirthMonthChanged(TKComboBox *AMonth, TKComboBox *ADay);
    void PresetFromContexts(TKCustomModule *AModule);
    bool CheckOptions();
    bool CheckBirthDates();
    // Both copy methods are const and take the report as their output: they carry the screen's
    // choices into it.
    void CopyOptions(TKalmoraClientListingReport *AReport) const;
    void CopyFilters(TKalmoraClientListingReport *AReport) const;
};

// The template arguments tie module "M_415" to the form above. The two properties are bound
// straight to their fields with MEMBER, so setting "ClientListOption" or "LocationID" by name
// writes the field with no setter and no change signal in between. Code that opens the module by
// property name depends on these exact spellings.
class TKalmoraClientListingReportModule
    : public TKalmoraTableReportModule<"M_415", TKalmoraClientListingReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(int ClientListOption MEMBER FClientListOption)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
    // The client list's current list (0 all, 1 active, 2 discharged, 3 unapproved) and office; 0 when not given.
    int FClientListOption = 0;
    // Also reachable as the property "LocationID". Here 0 stands for no office given, so test for
    // it before using the value as a location.
    int FLocationID = 0;
};
