/*
 * Holds four report dialogs with their module registrations: conflicting appointments, group
 * attendance, a group scheduling worksheet and client activities by service. The first and last
 * take their input from the module that opened them, while the other two fill lists in DialogShow
 * and read the user's choices. In each, PrepareData adds parameters and datasets and then hands
 * over to the base class. Attendance is the one with its own batches: BatchCount builds a list of
 * group pages, and PrepareData looks up the current batch in it. The two dialogs with choices also
 * share MayRunSomewhere for their print check.
 */
#include "Classic/KalmoraGroupActivityReports.h"

#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Classic/Report.ClassicOptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraGroupActivityReportsLocal {

// These objects register the four modules from their constructors, during static initialisation.
const TKalmoraModuleRegistrar<TKalmoraConflictApptReportModule> ConflictRegistrar;
const TKalmoraModuleRegistrar<TKalmoraGroupAttendanceReportModule> AttendanceRegistrar;
const TKalmoraModuleRegistrar<TKalmoraGroupSchedulingWorksheetReportModule> WorksheetRegistrar;
const TKalmoraModuleRegistrar<TKalmoraClientActivitiesByServiceReportModule> ActivitiesRegistrar;

const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
constexpr int RunRight = 0x8000;

// Answers false without a logged-in user. The check goes by the dialog's ModuleID, so a form that
// uses it must call SetModuleID first, as the attendance and worksheet constructors do.
bool MayRunSomewhere(TKalmoraReportDialog *ADialog)
{
    TKalmoraUser *user = ADialog->LoginUser();
    return user && KalmoraGrantedForReport(user, ADialog->ModuleID(), RunRight, -1);
}

} // namespace KalmoraGroupActivityReportsLocal

// ------------------------------------------------------------------ conflicts

TKalmoraConflictApptReportForm::TKalmoraConflictApptReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraConflictApptReportForm"));
    setWindowTitle(QStringLiteral("Conflict Appointments"));
    // The general tab is the page for the conflict list, so it takes the report's title.
    pgcOptions->setTabText(pgcOptions->indexOf(tabGeneral), QStringLiteral("Conflict Appointments"));
    lblConflictAppts = new QLabel(tabGeneral);
    lblConflictAppts->setObjectName(QStringLiteral("lblConflictAppts"));
    lblConflictAppts->setWordWrap(true);
    memConflictAppts = new QPlainTextEdit(tabGeneral);
    memConflictAppts->setObjectName(QStringLiteral("memConflictAppts"));
    memConflictAppts->setReadOnly(true);
    memConflictAppts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblConflictAppts->setBuddy(memConflictAppts);
    GeneralLayout->addWidget(lblConflictAppts);
    // The stretch factor gives the spare height to the list rather than to the label.
    GeneralLayout->addWidget(memConflictAppts, 1);
}

// The cast gives null when there is no module or it is of another class; the name is then empty.
QString TKalmoraConflictApptReportForm::ResourceName() const
{
    const auto *m = qobject_cast<const TKalmoraConflictApptReportModule *>(Module());
    return m ? m->FResourceName : QString();
}

// Splits the module's text again on each call, so dialog and report read the same source. Carriage
// returns are removed and empty lines skipped: "a=b\r\n\r\nc=d" gives "a=b" and "c=d".
QStringList TKalmoraConflictApptReportForm::Lines() const
{
    const auto *m = qobject_cast<const TKalmoraConflictApptReportModule *>(Module());
    QStringList lines;
    for (const QString &line : m ? m->FConflictAppts.split(QLatin1Char('\n')) : QStringList())
        if (const QString text = QString(line).remove(QLatin1Char('\r')); !text.isEmpty())
            lines << text;
    return lines;
}

void TKalmoraConflictApptReportForm::DialogShow()
{
    lblConflictAppts->setText(QStringLiteral("The following appointments could not be booked for %1").arg(ResourceName()));
    QStringList shown;
    // Only the first equals sign separates the two parts; later ones stay in the second.
    // "9:00=Room=2" is shown as "9:00, Room=2", and a line without the sign keeps its text before
    // the comma with nothing after it.
    for (const QString &line : Lines())
        shown << line.section(QLatin1Char('='), 0, 0) + QStringLiteral(", ") + line.section(QLatin1Char('='), 1);
    memConflictAppts->setPlainText(shown.join(QLatin1Char('\n')));
}

bool TKalmoraConflictApptReportForm::PrepareData(int AMode)
{
    // Fills a table in memory from the lines instead of querying the service. Without the table
    // there is nothing to print, so the run ends with false.
    std::unique_ptr<TDataSet> table(CreateTable(KalmoraGroupActivityReportsLocal::ServiceReport, QStringLiteral("ConflictAppts")));
    if (!table)
        return false;
    // The date and time stay the text the booking gave, unparsed.
    for (const QString &line : Lines()) {
        // Each line becomes one record, split at the first equals sign just as in DialogShow.
        table->Append();
        table->FieldByName(QStringLiteral("CONFLICT_DATETIME"))->SetAsString(line.section(QLatin1Char('='), 0, 0));
        table->FieldByName(QStringLiteral("RESOURCE_NAME"))->SetAsString(line.section(QLatin1Char('='), 1));
        table->Post();
    }
    // Appending leaves the cursor on the last record, so the table is put back to its start before
    // the report gets it.
    table->First();
    // Until here the unique_ptr frees the table if something throws; release passes it on to the
    // dialog.
    AddDataSet(QStringLiteral("ConflictAppts"), table.release());
    AddParam(QStringLiteral("ResourceName"), rptString, ResourceName());
    return TKalmoraReportDialog::PrepareData(AMode);
}

// ------------------------------------------------------------------ group attendance

TKalmoraGroupAttendanceReportForm::TKalmoraGroupAttendanceReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraGroupAttendanceReportForm"));
    setWindowTitle(QStringLiteral("Group Attendance Options"));
    SetModuleID(ReportID);
    auto *options = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *grid = new QGridLayout(options);
    AddDateRange(grid, QStringLiteral("  Attendance date starts from"), edtStartDate, "edtStartDate", edtEndDate,
                 "edtEndDate");
    cbxGroup = AddCombo(grid, QStringLiteral("  Group"), "cbxGroup");
    cbxPayor = AddCombo(grid, QStringLiteral("  Payor"), "cbxPayor");
    // AddCombo returns the combo but not its label, so the label is fetched from the first column
    // of the last row. This has to happen before another row is added.
    lblPayor = qobject_cast<QLabel *>(grid->itemAtPosition(grid->rowCount() - 1, 0)->widget());
    GeneralLayout->addWidget(options);
    GeneralLayout->addStretch();
    // These are the fields that UpdatePrintStyle tests.
    UpdateOnChange(this, {edtStartDate, edtEndDate}, {cbxGroup, cbxPayor});
}

// Each Print, Preview or Designer run counts the pages again.
void TKalmoraGroupAttendanceReportForm::BeginPrinting(bool &Continue)
{
    // -1 means not counted yet. It is set before the base call, so that a BatchCount made from
    // there already queries with the current choices.
    FPageTotal = -1;
    TKalmoraReportDialog::BeginPrinting(Continue);
}

void TKalmoraGroupAttendanceReportForm::BeginPreviewing(bool &Continue)
{
    FPageTotal = -1;
    TKalmoraReportDialog::BeginPreviewing(Continue);
}

void TKalmoraGroupAttendanceReportForm::BeforeDesign()
{
    FPageTotal = -1;
    TKalmoraReportDialog::BeforeDesign();
}

void TKalmoraGroupAttendanceReportForm::DialogShow()
{
    using namespace KalmoraGroupActivityReportsLocal;
    // Filling the group list would otherwise signal a change for each step; the call at the end
    // updates the dialog once.
    const QSignalBlocker quiet(cbxGroup);
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    FillOptionList(cbxGroup, CallFunc(ServiceLookup, QStringLiteral("Contact"), {QStringLiteral("GP")}));
    AddItemAllToOptionList(cbxGroup, QStringLiteral("All Groups"), true);
    // Hiding the payor has an effect beyond the display: PayorID then answers -1 and
    // UpdatePrintStyle no longer asks for a payor.
    lblPayor->hide();
    cbxPayor->hide();
    UpdatePrintStyle();
}

int TKalmoraGroupAttendanceReportForm::PayorID() const
{
    // isHidden tells whether the combo itself was hidden; unlike a test of isVisible, it does not
    // depend on whether the dialog is on screen.
    return cbxPayor->isHidden() ? -1 : OptionValue(cbxPayor);
}

// Counts the pages once per run and keeps the total in FPageTotal until a new run resets it. It
// also fills FPages, which PrepareData depends on, so it has to be called before the first batch
// is prepared.
int TKalmoraGroupAttendanceReportForm::BatchCount()
{
    using namespace KalmoraGroupActivityReportsLocal;
    if (FPageTotal != -1)
        return FPageTotal;
    std::unique_ptr<TDataSet> pages(OpenQuery(
        ServiceReport, QStringLiteral("GroupAttendancePage"),
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("GroupID"), QStringLiteral("PayorID"),
         QStringLiteral("IsVelmara")},
        {KalmoraClassicOptions::DateOrToday(edtStartDate), KalmoraClassicOptions::DateOrToday(edtEndDate), OptionValue(cbxGroup),
         IsVelmara() == QLatin1String("Y") ? OptionValue(cbxPayor) : -1, IsVelmara()}));
    // A failed query answers 0 but leaves FPageTotal at -1, so the next call tries again. A query
    // that opens without rows stores 0 and is not repeated.
    if (!pages)
        return 0;
    FPages.clear();
    for (pages->First(); !pages->Eof(); pages->Next()) {
        const QString group = pages->FieldByName(QStringLiteral("GROUP_ID"))->AsString();
        const int count = pages->FieldByName(QStringLiteral("PAGE_COUNT"))->AsInteger();
        // One entry per page, numbered from 1. Group 12 with two pages and group 15 with one give
        // "12=1", "12=2" and "15=1", three batches in all; a page count of 0 adds nothing.
        for (int page = 1; page <= count; ++page)
            FPages << group + QLatin1Char('=') + QString::number(page);
    }
    FPageTotal = int(FPages.size());
    return FPageTotal;
}

bool TKalmoraGroupAttendanceReportForm::PrepareData(int AMode)
{
    using namespace KalmoraGroupActivityReportsLocal;
    // Takes the entry apart again: "12=2" gives group 12 and page 2. An index outside the list
    // yields an empty text, hence group 0 and page 0.
    const QString line = FPages.value(CurrentBatchIndex());
    const int group = line.section(QLatin1Char('='), 0, 0).toInt();
    const int page = line.section(QLatin1Char('='), 1).toInt();
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    const QStringList names{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("GroupID"),
                            QStringLiteral("PayorID"), QStringLiteral("PageID")};
    // The values match the names by position. Both queries share them, so header and attendance
    // rows describe the same group and page.
    const QVariantList values{KalmoraClassicOptions::DateOrToday(edtStartDate), KalmoraClassicOptions::DateOrToday(edtEndDate), group, PayorID(), page};
    AddDataSet(QStringLiteral("AttnHeader"), CreateQuery(ServiceReport, QStringLiteral("GroupAttendanceHeader"), names, values));
    AddDataSet(QStringLiteral("GroupAttn"), CreateQuery(ServiceReport, QStringLiteral("GroupAttendance"), names, values));
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Printing needs two readable dates, with the end not before the start, so a single day is
// allowed. It also needs a group, a payor when that combo is not hidden, and the right to run the
// report.
void TKalmoraGroupAttendanceReportForm::UpdatePrintStyle()
{
    using namespace KalmoraGroupActivityReportsLocal;
    const QDate start = KalmoraClassicOptions::DateOf(edtStartDate), end = KalmoraClassicOptions::DateOf(edtEndDate);
    SetPrintEnabled(start.isValid() && end.isValid() && end >= start && KalmoraClassicOptions::HasChoice(cbxGroup) &&
                    (cbxPayor->isHidden() || KalmoraClassicOptions::HasChoice(cbxPayor)) && MayRunSomewhere(this));
    TKalmoraReportDialog::UpdatePrintStyle();
}

// ------------------------------------------------------------------ group scheduling worksheet

TKalmoraGroupSchedulingWorksheetReportForm::TKalmoraGroupSchedulingWorksheetReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraGroupSchedulingWorksheetReportForm"));
    setWindowTitle(QStringLiteral("Group Scheduling Worksheet Options"));
    SetModuleID(ReportID);
    auto *options = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *grid = new QGridLayout(options);
    cbxProvider = AddCombo(grid, QStringLiteral("  Therapist"), "cbxProvider");
    cbxGroup = AddCombo(grid, QStringLiteral("  Group"), "cbxGroup");
    cbxSchool = AddCombo(grid, QStringLiteral("  ") + QStringLiteral("Service Location").trimmed(), "cbxSchool");
    // The label must be read here, while its row is still the last one; the area row follows next.
    // PrepareData uses its text.
    lblSchool = qobject_cast<QLabel *>(grid->itemAtPosition(grid->rowCount() - 1, 0)->widget());
    cbxArea = AddCombo(grid, QStringLiteral("  Area"), "cbxArea");
    cbxPayor = AddPayorCombo(grid, this, FPayors);
    cbxFeeType = AddCombo(grid, QStringLiteral("  Fee Type"), "cbxFeeType");
    GeneralLayout->addWidget(options);
    GeneralLayout->addStretch();
    // The fee type is left out because UpdatePrintStyle does not test it, and there are no date
    // fields to pass.
    UpdateOnChange(this, {}, {cbxProvider, cbxGroup, cbxSchool, cbxArea, cbxPayor});
}

// Fills the service locations for this report and user, with user ID 0 when nobody is logged in,
// and selects the one the user logged in to.
void TKalmoraGroupSchedulingWorksheetReportForm::FillSchools()
{
    TKalmoraUser *user = LoginUser();
    FillOptionList(cbxSchool, CallFunc(KalmoraGroupActivityReportsLocal::ServiceLookup, QStringLiteral("UserLocations"),
                                       {ReportID, user ? user->ID() : 0}));
    // The position is looked up before the "all" item goes in at the top, so it has to be moved by
    // one afterwards: a login office found at 2 is selected as 3. If it was not found, item 1, the
    // first real location, is chosen.
    const int login = user ? cbxSchool->findData(user->LoginLocationID()) : -1;
    AddItemAllToOptionList(cbxSchool, QStringLiteral("All Schools"), false);
    // The worksheet starts on the login office even though an "all" item exists.
    if (cbxSchool->count() > 1)
        cbxSchool->setCurrentIndex(login >= 0 ? login + 1 : 1);
}

void TKalmoraGroupSchedulingWorksheetReportForm::DialogShow()
{
    using namespace KalmoraGroupActivityReportsLocal;
    // Keeps the lists quiet while they are filled; the state of the print button is worked out
    // once at the end.
    const QSignalBlocker quietProvider(cbxProvider), quietGroup(cbxGroup), quietSchool(cbxSchool), quietArea(cbxArea),
        quietFee(cbxFeeType);
    KalmoraClassicOptions::FillProviders(this, cbxProvider);
    FillOptionList(cbxGroup, CallFunc(ServiceLookup, QStringLiteral("GroupNames"), {}));
    FillOptionList(cbxFeeType, CallFunc(ServiceLookup, QStringLiteral("FeeType"), {}));
    FillOptionList(cbxArea, CallFunc(ServiceLookup, QStringLiteral("OfficeDistricts"), {}));
    FillSchools();
    AddItemAllToOptionList(cbxGroup, QStringLiteral("All Groups"), true);
    AddItemAllToOptionList(cbxFeeType, QStringLiteral("All Fee Types"), true);
    // The payor list is not filled here; only its selection goes back to the first item on each
    // showing.
    cbxPayor->setCurrentIndex(0);
    AddItemAllToOptionList(cbxArea, QStringLiteral("All Areas"), true);
    UpdatePrintStyle();
}

bool TKalmoraGroupSchedulingWorksheetReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    // The printed description reuses the label from the dialog, so changing the label changes the
    // report too. Trimming removes the leading blanks that only serve the layout.
    const QString school = lblSchool->text().trimmed();
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             Described(cbxProvider, QStringLiteral("All Providers"), QStringLiteral("Provider: ")));
    AddParam(QStringLiteral("PayorDesc"), rptString, Described(cbxPayor, QStringLiteral("All Payors"), QStringLiteral("Payor: ")));
    AddParam(QStringLiteral("GroupDesc"), rptString, Described(cbxGroup, QStringLiteral("All Groups"), QStringLiteral("Group: ")));
    AddParam(QStringLiteral("FeeTypeDesc"), rptString,
             Described(cbxFeeType, QStringLiteral("All Fee Types"), QStringLiteral("Fee Type: ")));
    AddParam(QStringLiteral("SchoolDesc"), rptString,
             Described(cbxSchool, QStringLiteral("All Service Locations"), school + QStringLiteral(": ")));
    AddParam(QStringLiteral("AreaDesc"), rptString, Described(cbxArea, QStringLiteral("All Areas"), QStringLiteral("Area: ")));
    // Names and values are paired by position, six of each; a new filter must go into both lists
    // at the same place.
    AddDataSet(QStringLiteral("Worksheet"),
               CreateQuery(KalmoraGroupActivityReportsLocal::ServiceReport, QStringLiteral("GroupSchedulingWorksheet"),
                           {QStringLiteral("ProviderID"), QStringLiteral("GroupID"), QStringLiteral("FeeTypeID"),
                            QStringLiteral("PayorID"), QStringLiteral("SchoolID"), QStringLiteral("AreaID")},
                           {OptionValue(cbxProvider), OptionValue(cbxGroup), OptionValue(cbxFeeType), OptionValue(cbxPayor),
                            OptionValue(cbxSchool), OptionValue(cbxArea)}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

void TKalmoraGroupSchedulingWorksheetReportForm::UpdatePrintStyle()
{
    using namespace KalmoraGroupActivityReportsLocal;
    // Five of the six lists must have a choice. The fee type is not required, though its value
    // still goes into the query.
    SetPrintEnabled(KalmoraClassicOptions::HasChoice(cbxProvider) && KalmoraClassicOptions::HasChoice(cbxPayor) && KalmoraClassicOptions::HasChoice(cbxGroup) && KalmoraClassicOptions::HasChoice(cbxSchool) &&
                    KalmoraClassicOptions::HasChoice(cbxArea) && MayRunSomewhere(this));
    TKalmoraReportDialog::UpdatePrintStyle();
}

// ------------------------------------------------------------------ client activities by service

TKalmoraClientActivitiesByServiceReportForm::TKalmoraClientActivitiesByServiceReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraClientActivitiesByServiceReportForm"));
    setWindowTitle(QStringLiteral("Client Activities By Service Options"));
    // This dialog has no fields of its own; what it reports on comes from the module's properties.
    GeneralLayout->addStretch();
}

// The recipients are looked up by the module's incident. Without a module of the expected class
// the list is empty.
QString TKalmoraClientActivitiesByServiceReportForm::GetFaxRecipientList()
{
    const auto *m = qobject_cast<const TKalmoraClientActivitiesByServiceReportModule *>(Module());
    return m ? GetFaxRecipients(m->FIncidentID, 1) : QString();
}

// Needs its module, since incident, user and IDs are read from there, and gives up with false
// before adding anything when it is absent. OnlyUnappliedPayment is true only if the whole ID text
// equals "-1"; a longer text that merely contains it gives false.
bool TKalmoraClientActivitiesByServiceReportForm::PrepareData(int AMode)
{
    const auto *m = qobject_cast<const TKalmoraClientActivitiesByServiceReportModule *>(Module());
    if (!m)
        return false;
    // The four values follow the order of the four names.
    AddDataSet(QStringLiteral("F5Data"),
               CreateQuery(KalmoraGroupActivityReportsLocal::ServiceReport, QStringLiteral("ClientActivitiesByService"),
                           {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID"),
                            QStringLiteral("IDs")},
                           {m->FIncidentID, m->FActived, m->FUserID, m->FIDs}));
    AddParam(QStringLiteral("Actived"), rptString, m->FActived);
    // Only the overpayment line chosen: the receipt shows the unapplied payment alone.
    AddParam(QStringLiteral("OnlyUnappliedPayment"), rptBoolean, m->FIDs == QLatin1String("-1"));
    return TKalmoraReportDialog::PrepareData(AMode);
}
