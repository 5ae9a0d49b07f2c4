// The options of the timesheet status report, the timesheet report and the
// timesheet recap: the schedule date range, the provider and each report's
// own choices. The timesheet report opened by the editor's Print reports the
// editor's day and provider and hides its options.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

#include <QDateTime>

class QCheckBox;
class QListWidget;
class QGridLayout;
class QGroupBox;
class TKCalendarEdit;
class TKSpinEdit;

// The date range and provider every timesheet report screen starts with.
class TKalmoraTimesheetOptionsForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModuleForm::TKalmoraReportOptionDialogModuleForm;

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;

protected:
    // The module's options caption as the title and the "General" page: the
    // date range, then "Show Options " with the provider and AOption under it
    // (captioned ACaption), then AMore; ARight, when given, in a right column.
    // Answers the show group's grid, for more rows.
    QGridLayout *BuildGeneralPage(const char16_t *AModule, QWidget *AOption, const QString &ACaption,
                                  QWidget *AMore = nullptr, QWidget *ARight = nullptr);
    // A start date, not after the end date.
    bool CheckDates();
};

class TKalmoraTimesheetStatusReportForm : public TKalmoraTimesheetOptionsForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimesheetStatusReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxStatus = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraTimesheetReportForm : public TKalmoraTimesheetOptionsForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimesheetReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKSpinEdit *edtWarnMileage = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;
    // Opened by the timesheet editor: its provider and day, no options.
    bool FromEditor() const { return FEditorProvider > 0 && FEditorDay.isValid(); }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    int FEditorProvider = 0;
    QDate FEditorDay;
};

class TKalmoraTimesheetRecapReportForm : public TKalmoraTimesheetOptionsForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimesheetRecapReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxArea = nullptr;
    QListWidget *chklbxStatus = nullptr;
    QCheckBox *chkProvidersIndividually = nullptr;
    QCheckBox *chkMileageVersion = nullptr;
    QCheckBox *chkShowServiceLocation = nullptr;
    QCheckBox *chkIncludeClientSubtotals = nullptr;
    QCheckBox *chkIncludePayorInfo = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actClear = nullptr;
    QAction *actReverseAll = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // The codes of the ticked statuses in list order ("*" for all, "" for none).
    QString StatusCodes() const;
    // Location name only without the mileage version; providers one a
    // report only for all providers.
    void UpdatePrintStyle();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildStatusList();
    QGroupBox *BuildDetailsGroup();
    void TickAll(int AMode); // 0 all, 1 none, 2 reversed
};

class TKalmoraTimesheetStatusReportModule
    : public TKalmoraTableReportModule<"M_434", TKalmoraTimesheetStatusReportForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

class TKalmoraTimesheetReportModule : public TKalmoraTableReportModule<"M_435", TKalmoraTimesheetReportForm>
{
    Q_OBJECT
    // The timesheet editor's provider and day.
    Q_PROPERTY(int ProviderID MEMBER FProviderID)
    Q_PROPERTY(QDateTime ScheduleDate MEMBER FScheduleDate)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;

private:
    int FProviderID = 0;
    QDateTime FScheduleDate;
};

class TKalmoraTimesheetRecapReportModule
    : public TKalmoraTableReportModule<"M_436", TKalmoraTimesheetRecapReportForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
