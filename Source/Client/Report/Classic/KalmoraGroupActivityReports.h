// Four classic report dialogs around scheduling and the account views: the
// appointments a booking could not make, the attendance sheets of therapy
// groups (one batch per printed page), the group scheduling worksheet and the
// printed activities chosen on a client's account by service.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// ---------------------------------------------------------------- conflicts

class TKalmoraConflictApptReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraConflictApptReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The widget members stay public and start null; the constructor is declared separately from
    // DialogShow, so code that touches them needs a constructed form.
    QLabel *lblConflictAppts = nullptr;
    QPlainTextEdit *memConflictAppts = nullptr;

    // The mode argument is left unnamed because the same layout name is returned for each mode.
    QString ReportName(int) override { return QStringLiteral("ConflictAppts"); }
    // A local table of the context's lines; the server is not asked.
    bool PrepareData(int AMode) override;

protected:
    void DialogShow() override;

private:
    QString ResourceName() const;
    // The context's lines: the date and time, "=" and the resource name.
    QStringList Lines() const;
};

// The two properties are bound to their fields with MEMBER, so Qt reads and writes them by name
// without accessors. Renaming a property breaks callers that set it by string, even though the
// code still compiles.
class TKalmoraConflictApptReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QString ResourceName MEMBER FResourceName)
    Q_PROPERTY(QString ConflictAppts MEMBER FConflictAppts)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    // This module has the ID -1 and an empty category and caption, unlike the classic report
    // modules below, which take a screen number and a menu path as template arguments.
    static int ID() { return -1; }
    static QString ModuleName() { return QStringLiteral("ConflictAppts"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraConflictApptReportForm>(); }

    QString FResourceName, FConflictAppts;
};

// ---------------------------------------------------------------- group attendance

class TKalmoraGroupAttendanceReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraGroupAttendanceReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The same constant is the first template argument of the module class below; the two have to
    // stay equal so that form and module mean the same report.
    static constexpr int ReportID = KalmoraScreens::GroupAttendanceReport;

    // Both dates are plain line edits, so whatever reads them gets text and not a date value.
    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QComboBox *cbxGroup = nullptr;
    QLabel *lblPayor = nullptr;
    QComboBox *cbxPayor = nullptr;

    QString ReportName(int) override { return QStringLiteral("GroupAttendance"); }
    // The pages of every chosen group, counted by the server once per run.
    int BatchCount() override;
    bool PrepareData(int AMode) override;
    void UpdatePrintStyle() override;
    // Printing and previewing have separate hooks. Continue is passed by reference, so an override
    // can stop the run by setting it to false; work needed by both has to be reached from both.
    void BeginPrinting(bool &Continue) override;
    void BeginPreviewing(bool &Continue) override;
    void BeforeDesign() override;
    // Lines of the group ID, "=" and the page number, one per batch.
    const QStringList &Pages() const { return FPages; }

protected:
    void DialogShow() override;

private:
    int PayorID() const;
    // One entry stands for one batch, so a group with three pages takes three entries, each with
    // the group's ID before the "=".
    QStringList FPages;
    // It starts at -1, which no real count can be, so a run that counted zero pages still differs
    // from one that has not counted.
    int FPageTotal = -1;
};

// The base template takes the screen number, a text key, the category with its caption after the
// backslash, and the form class to open. The double backslash is one character in the string.
class TKalmoraGroupAttendanceReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::GroupAttendanceReport, "M_439", "Scheduling\\Group Attendance...",
                                         TKalmoraGroupAttendanceReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
    // The group scheduling worksheet module returns the same number, and both captions sit under
    // Scheduling.
    static int GroupID() { return 2; }
};

// ---------------------------------------------------------------- group scheduling worksheet

class TKalmoraGroupSchedulingWorksheetReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraGroupSchedulingWorksheetReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::GroupSchedulingWorksheetReport;

    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxGroup = nullptr;
    QLabel *lblSchool = nullptr;
    QComboBox *cbxSchool = nullptr;
    QComboBox *cbxArea = nullptr;
    // The payor list uses the project's own drop-down type while the other choices on this form
    // are plain combo boxes, so code written for those may not suit it.
    TKalmoraDropDownComboBox *cbxPayor = nullptr;
    QComboBox *cbxFeeType = nullptr;

    QString ReportName(int) override { return QStringLiteral("GroupSchedulingWorksheet"); }
    bool PrepareData(int AMode) override;
    void UpdatePrintStyle() override;

protected:
    void DialogShow() override;

private:
    void FillProviders();
    void FillSchools();
    QStringList FPayors;
};

class TKalmoraGroupSchedulingWorksheetReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::GroupSchedulingWorksheetReport, "M_440", "Scheduling\\Group Scheduling Worksheet...",
                                         TKalmoraGroupSchedulingWorksheetReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
    static int GroupID() { return 2; }
};

// ---------------------------------------------------------------- client activities by service

class TKalmoraClientActivitiesByServiceReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivitiesByServiceReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QString ReportName(int) override { return QStringLiteral("ClientActivitiesByService"); }
    bool PrepareData(int AMode) override;
    // Overridden here because this report supplies its own fax recipients instead of the base's
    // answer.
    QString GetFaxRecipientList() override;
};

// The caller's choices travel as three named properties. The spelling Actived is part of that
// interface: a caller that sets "Active" would not reach this field.
class TKalmoraClientActivitiesByServiceReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QString Actived MEMBER FActived)
    Q_PROPERTY(int UserID MEMBER FUserID)
    Q_PROPERTY(QString IDs MEMBER FIDs)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return -1; }
    static QString ModuleName() { return QStringLiteral("ClientActivitiesByService"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraClientActivitiesByServiceReportForm>(); }

    QString FActived;
    // Zero until a caller sets it, since a plain int member would otherwise start with an
    // undefined value.
    int FUserID = 0;
    QString FIDs;
};
