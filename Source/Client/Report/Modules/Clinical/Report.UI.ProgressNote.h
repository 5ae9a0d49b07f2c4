// The print options of the daily notes: the progress note screen and, in
// Report.UI.TreatmentNote, the treatment note screen. Opened with the notes
// to print ("ProgressNotes", note mode) the screen hides the period and the
// filters and prints exactly those notes; from the Reports menu (period
// mode) it prints the notes of a service-date period the filters choose.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TKCalendarEdit;
class TKalmoraCustomNoteReport;

// What both note screens share: the period, the details both print, the
// display order, the lists, note mode, the checks and the fax recipients.
class TKalmoraNoteReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    TKCustomPage *tshGeneral = nullptr;
    QGroupBox *grpDateRange = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QCheckBox *chkIncludeESignature = nullptr;
    QCheckBox *chkIncludeVisitCount = nullptr;
    QCheckBox *chkIncludeInOutDuration = nullptr;
    QCheckBox *chkIncludeRefAssessmentDates = nullptr;
    QCheckBox *chkIncludePayorID = nullptr;
    QCheckBox *chkNoMetGoals = nullptr;
    QCheckBox *chkIncludePhysicianSign = nullptr;
    QCheckBox *chkIncludeLocationCode = nullptr;
    QCheckBox *chkNoBlankSections = nullptr;
    QCheckBox *chkTodayGoalsOnly = nullptr;
    QCheckBox *chkIncludeClientSignature = nullptr;
    QCheckBox *chkNoIncidentInfo = nullptr;
    QRadioButton *rbxFromNewestToOldest = nullptr;
    QRadioButton *rbxFromOldestToNewest = nullptr;
    TKComboBox *cbxBillingLocation = nullptr;
    TKComboBox *cbxStatus = nullptr;
    TKComboBox *cbxServiceType = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    int GetFaxRecipients(TStrings *AList) override;
    // Whether the screen prints given notes (the "ProgressNotes" context).
    bool NoteMode() const;
    virtual void UpdateControlStates() = 0;

protected:
    explicit TKalmoraNoteReportModuleForm(QObject *AOwner, QWidget *AParent);

    // One check box of the details: its field, name, caption and first state.
    struct TDetailBox
    {
        QCheckBox **Field;
        const char *Name, *Caption;
        bool Checked;
    };
    // The page from the details the screen has.
    void BuildPage(std::initializer_list<TDetailBox> ADetails, QWidget *AExtra);
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // The screen's own fields of the note report; the shared ones are copied before.
    virtual void CopyOwnOptions(TKalmoraCustomReport *AReport) = 0;
    // Whether the job is of the screen's report class (the fax and e-mail jobs are not).
    virtual bool IsScreenReport(TKalmoraCustomReport *AReport) const = 0;
    // The shared saved options and the service list, whose unknown value chooses its first item.
    void LoadSharedOptions(const QDomDocument &AXml);
    bool Checked(const QCheckBox *ABox) const;
    QString ServiceTypeValue() const;

    bool FUpdating = false;

private:
    QWidget *BuildShowGroup();
    void HideFilters();
    void FillLists();
    bool CheckPeriod();
    void CopySharedOptions(TKalmoraCustomNoteReport *AReport);
};

class TKalmoraProgressNoteReportModuleForm : public TKalmoraNoteReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProgressNoteReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkPrintGoals = nullptr;
    QCheckBox *chkRemoveSpaceLines = nullptr;
    QCheckBox *chkPrintBodyChart = nullptr;
    QCheckBox *chkIncludeTestResults = nullptr;
    QCheckBox *chkObjectiveGoals = nullptr;
    QCheckBox *chkIncludeProviderNameInFooter = nullptr;
    QCheckBox *chkShowCompactVersion = nullptr;
    QCheckBox *chkUseStream = nullptr;

    TKalmoraReportClass KalmoraReportClass() const override;
    void LoadOptions(const QDomDocument &AXml) override;
    // Goal boxes with the goals, the location code with services, the
    // compact layout's unused boxes off.
    void UpdateControlStates() override;

protected:
    void CopyOwnOptions(TKalmoraCustomReport *AReport) override;
    bool IsScreenReport(TKalmoraCustomReport *AReport) const override;
};

// The note screens' module: the client, incident and notes its caller gives.
class TKalmoraNoteReportModule : public TKalmoraCustomReportModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QString ProgressNotes MEMBER FProgressNotes)
public:
    using TKalmoraCustomReportModule::TKalmoraCustomReportModule;

private:
    int FClientID = 0;
    int FIncidentID = 0;
    QString FProgressNotes;
};

class TKalmoraProgressNoteReportModule
    : public TKalmoraTableReportModule<"ProgressNote", TKalmoraProgressNoteReportModuleForm, TKalmoraNoteReportModule>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
