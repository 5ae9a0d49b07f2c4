// Three classic report dialogs on clinical record keeping: clients whose
// records miss required fields, the results of functional tests and the
// status of follow-up tasks; the last two also write their rows to a CSV file.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

// Forward declarations are enough, as the forms hold these widgets only by pointer; the source
// file includes the full Qt headers.
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// ---------------------------------------------------------------- client missing fields

class TKalmoraClientMissingFieldsReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraClientMissingFieldsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Equal to the first template argument of the module class below, so form and menu entry refer
    // to the same report.
    static constexpr int ReportID = KalmoraScreens::ClientMissingFieldsReport;

    // The widget pointers are null only until the constructor has run. The widgets are created
    // under Qt parents, which delete them, so the form doesn't.
    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    // For these four combos the value -1 means no restriction.
    QComboBox *cbxDivision = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxUser = nullptr;
    QCheckBox *chkIncludeDischarged = nullptr;

    // The mode argument is ignored: each print mode uses the one report layout.
    QString ReportName(int) override { return QStringLiteral("ClientMissingFields"); }
    // Adds the parameters and the row query from the current widgets, then returns the base
    // dialog's result.
    bool PrepareData(int AMode) override;
    // 1 for a start date plus 2 for an end date; negated with discharged
    // included, where no dates at all is -999.
    int DateFields() const;

protected:
    // Fills the lists, which the constructor leaves empty.
    void DialogShow() override;
};

// Connects the screen ID, the menu code, the menu path and the form class. The single backslash in
// the path separates the menu group from the entry.
class TKalmoraClientMissingFieldsReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::ClientMissingFieldsReport, "M_418", "Marketing\\Client Missing Fields Report...",
                                         TKalmoraClientMissingFieldsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};

// ---------------------------------------------------------------- test result analysis

class TKalmoraTestResultAnalysisReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraTestResultAnalysisReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::TestResultAnalysisReport;

    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    // Payor and client use the drop-down combo class, and their entries live in FPayors and
    // FClients rather than being looked up in DialogShow.
    TKalmoraDropDownComboBox *cbxPayor = nullptr;
    TKalmoraDropDownComboBox *cbxClient = nullptr;
    QComboBox *cbxFunctionalTest = nullptr;
    QComboBox *cbxDivision = nullptr;
    QComboBox *cbxManagingProvider = nullptr;
    QComboBox *cbxLocation = nullptr;
    // Exactly one of these two is checked. Summary only also withdraws the export.
    QRadioButton *rbxDetailsAndSummary = nullptr;
    QRadioButton *rbxSummaryOnly = nullptr;
    QCheckBox *chkDischargedPatientsOnly = nullptr;
    // The discharge dates count only while chkDischargedPatientsOnly is ticked; otherwise they are
    // disabled and the query gets today instead.
    QLineEdit *edtDischargedFrom = nullptr;
    QLineEdit *edtDischargedTo = nullptr;

    QString ReportName(int) override { return QStringLiteral("TestResultAnalysis"); }
    // Runs after each change to a filter that affects printing, and once at the end of DialogShow.
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    // Returns a new list owned by the caller, or null if the query gives no dataset. With no rows,
    // the list holds the header alone.
    QStringList *GetExportList() override;

protected:
    void DialogShow() override;

private:
    void BuildFilters();
    // The query parameters with the detail start date AStart.
    QStringList QueryParams() const;
    QVariantList QueryValues(const QDate &AStart) const;
    // Entries behind the payor and client combos. The client's drop-down handler works on FClients
    // directly, so it has to stay a member.
    QStringList FPayors, FClients;
};

// The doubled ampersand shows as one in a Qt menu, where a single one would mark a shortcut key.
class TKalmoraTestResultAnalysisModule
    : public TKalmoraClassicReportModule<KalmoraScreens::TestResultAnalysisReport, "M_448", "Tasks && Clinical\\Test Result Analysis...",
                                         TKalmoraTestResultAnalysisReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};

// ---------------------------------------------------------------- task status

class TKalmoraTaskStatusReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraTaskStatusReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::TaskStatusReport;

    QComboBox *cbxTask = nullptr;
    QComboBox *cbxDivision = nullptr;
    // The contact range is tested for both kinds of task, unlike the task dates below.
    QLineEdit *edtContactFrom = nullptr;
    QLineEdit *edtContactTo = nullptr;
    QCheckBox *chkExcludeDischargedPatients = nullptr;
    QRadioButton *rbxShowAllTasks = nullptr;
    // Used only with rbxShowAllTasks; for incomplete tasks both fields are disabled and ignored.
    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowIncompleteTasks = nullptr;

    QString ReportName(int) override { return QStringLiteral("TaskStatus"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    // The caller owns the returned list; null means that no dataset was opened.
    QStringList *GetExportList() override;

protected:
    void DialogShow() override;

private:
    QStringList QueryParams() const;
    // Paired by position with QueryParams, and read by index in PrepareData.
    QVariantList QueryValues() const;
};

// Shares the menu group text with the test result module, so the two must be changed together to
// stay under one heading.
class TKalmoraTaskStatusReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::TaskStatusReport, "M_452", "Tasks && Clinical\\Task Status Report...",
                                         TKalmoraTaskStatusReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
