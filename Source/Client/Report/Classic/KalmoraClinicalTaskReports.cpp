/*
 * Builds three option dialogs, turns their widgets into query parameters and heading texts, and
 * writes export lines for two of them. Each constructor lays out the widgets, DialogShow fills
 * lists and default dates, and PrepareData registers parameters and datasets before handing on to
 * the base dialog. In the two exporting dialogs UpdatePrintStyle decides from the current widgets
 * whether printing is allowed, and QueryParams and QueryValues supply one filter for both print
 * and export. Names and values are matched by position, so the two lists have to change together.
 * A choice of -1 stands for "all" in the option lists.
 */
#include "Classic/KalmoraClinicalTaskReports.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Kit/Report.Export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraClinicalTaskReportsLocal {

// These objects exist only for what their constructors do at program start. Nothing refers to them
// by name, but removing one takes its report module out of registration.
const TKalmoraModuleRegistrar<TKalmoraClientMissingFieldsReportModule> MissingFieldsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraTestResultAnalysisModule> TestResultRegistrar;
const TKalmoraModuleRegistrar<TKalmoraTaskStatusReportModule> TaskStatusRegistrar;

// Lookup answers the queries that fill option lists and the title block; Report answers those that
// deliver report and export rows.
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// The right that MayRunAt asks for, a single bit (32768) in the mask handed to
// KalmoraGrantedForReport.
constexpr int RunRight = 0x8000;

using Q = TKalmoraExportQuoting;

// The test results' file: Date and Score titles bare, every value but the score quoted.
const TKalmoraExportColumn TestResultColumns[] = {
    {QStringLiteral("Date"), Q::Bare, Q::Quoted},
    {QStringLiteral("Client Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Client First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Incident Description"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Diag Code #1"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Body Part #2"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Provider Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Provider First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Test Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Score"), Q::Bare, Q::Bare},
};
// Entry i is the dataset field behind entry i of TestResultColumns. ExportLines takes both arrays
// with the same N, so a missing entry fails to compile, but two swapped entries would silently put
// values under the wrong title.
const char *const TestResultFields[] = {"SERVICE_DATE",       "CLIENT_LASTNAME",           "CLIENT_FIRSTNAME",
                                        "INCIDENT_DESCRIPTION", "DIAG_CODE1",              "BODY_PART2",
                                        "MANAGINGPROVIDER_LASTNAME", "MANAGINGPROVIDER_FIRSTNAME",
                                        "FUNCTIONALTEST_NAME", "SCORE"};

// The task file's titles and values are quoted throughout, dates included. The order here is the
// column order of the file.
const TKalmoraExportColumn TaskColumns[] = {
    {QStringLiteral("First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("File Number"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Task Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Task Date"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Task Comment"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Billing Location"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Notify Date"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Due Date"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Incident Managing Provider Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Incident Managing Provider First Name"), Q::Quoted, Q::Quoted},
};
// Parallel to TaskColumns by index: the fourth entry, TASK_DESCRIPTION, lands under "Task Name".
// The provider's last name comes before the first name here, the reverse of the client's names at
// the start.
const char *const TaskFields[] = {"FIRST_NAME",   "LAST_NAME",        "FILE_NUMBER", "TASK_DESCRIPTION",
                                  "TASK_DATE",    "TASK_COMMENT",     "BILLING_LOCATION", "NOTIFY_DATE",
                                  "DUE_DATE",     "PRIMARYPROVIDER_LASTNAME", "PRIMARYPROVIDER_FIRSTNAME"};

// The header, then one line per row of ARows, each value the field's text.
template <std::size_t N>
QStringList *ExportLines(TDataSet *ARows, const TKalmoraExportColumn (&AColumns)[N], const char *const (&AFields)[N])
{
    // No dataset gives no list, which the caller can tell apart from a query without rows: that
    // one still yields the header line.
    if (!ARows)
        return nullptr;
    // Held by a unique_ptr while rows are read, so an exception from a field or a move to the next
    // row doesn't leak the list.
    auto lines = std::make_unique<QStringList>(QStringList{KalmoraExportHeader(AColumns)});
    // Starts from the first row whatever the cursor's position was. Two rows give three lines: the
    // header and one for each row.
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        // A fresh list for each row, filled in field order, since KalmoraExportLine pairs the
        // values with AColumns by position.
        QStringList values;
        for (const char *field : AFields)
            values << KalmoraExportField(*ARows, field);
        *lines << KalmoraExportLine(AColumns, values);
    }
    // Ownership passes to the caller of ExportLines, which in both exporting dialogs is
    // GetExportList, and from there to its own caller.
    return lines.release();
}

// Tells whether the signed-in user may run this dialog's report at one location. It depends on the
// module ID, so a constructor has to call SetModuleID before the first check.
bool MayRunAt(TKalmoraReportDialog *ADialog, int ALocationID)
{
    // Without a signed-in user the answer is no, and the rights lookup isn't reached.
    TKalmoraUser *user = ADialog->LoginUser();
    return user && KalmoraGrantedForReport(user, ADialog->ModuleID(), RunRight, ALocationID);
}

// The ID sent along with the report queries; 0 when nobody is signed in.
int SignedInUserID(TKalmoraReportDialog *ADialog)
{
    TKalmoraUser *user = ADialog->LoginUser();
    return user ? user->ID() : 0;
}

// A range whose both ends read as days, the end not before the start.
bool BothDaysInOrder(const QLineEdit *AFrom, const QLineEdit *ATo)
{
    // An end that doesn't read as a date fails the test, so an empty field blocks printing. Equal
    // days pass: 5 March to 5 March is in order, 5 March to 4 March is not.
    const QDate from = KalmoraClassicOptions::DateOf(AFrom), to = KalmoraClassicOptions::DateOf(ATo);
    return from.isValid() && to.isValid() && to >= from;
}

// Shared by the three dialogs. The looked-up divisions go in first and the "All Divisions" entry
// is added to the filled list afterwards.
void FillDivisions(TKalmoraReportDialog *ADialog, QComboBox *ACombo)
{
    TKalmoraReportDialog::FillOptionList(
        ACombo, ADialog->CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}));
    TKalmoraReportDialog::AddItemAllToOptionList(ACombo, QStringLiteral("All Divisions"), true);
}

// The heading line for the location. It stays empty when the combo isn't enabled on its page, as
// on a single-site installation, so the report doesn't name a filter the user couldn't set.
QString LocationDesc(const QComboBox *ACombo)
{
    return KalmoraClassicOptions::EnabledOnPage(ACombo)
               ? KalmoraClassicOptions::Described(ACombo, QStringLiteral("All Locations"), QStringLiteral("Location: "))
               : QString();
}

// Missing global settings count as a single site, which leaves the location combo disabled.
bool MultipleSites(TKalmoraReportDialog *ADialog)
{
    TKalmoraGlobalSettings *global = ADialog->GlobalSettings();
    return global && global->AllowMultipleSites();
}

} // namespace KalmoraClinicalTaskReportsLocal

// ------------------------------------------------------------------ client missing fields

TKalmoraClientMissingFieldsReportForm::TKalmoraClientMissingFieldsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    // The object names of the form and its widgets repeat the member names, so code that finds
    // widgets by name depends on these strings; rename both together.
    setObjectName(QStringLiteral("KalmoraClientMissingFieldsReportForm"));
    setWindowTitle(QStringLiteral("Client Missing Fields Options"));
    // The same ID goes out as ActionID in PrepareData's query.
    SetModuleID(ReportID);
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    AddDateRange(rangeGrid, QStringLiteral("  Include referrals from"), edtStartDate, "edtStartDate", edtEndDate,
                 "edtEndDate");
    // The buttons share the parent "range", and Qt makes radio buttons with one parent exclusive.
    // A button created under another parent would drop out of the choice.
    const auto radio = [range, rangeGrid](const char *ACaption, const char *AName) {
        auto *button = new QRadioButton(QString::fromLatin1(ACaption), range);
        button->setObjectName(QString::fromLatin1(AName));
        AddWide(rangeGrid, button);
        return button;
    };
    rbxShowByReferralDate = radio(" Show referrals by referral date", "rbxShowByReferralDate");
    rbxShowByContactDate = radio(" Show referrals by contact date", "rbxShowByContactDate");
    rbxShowByAssessmentDate = radio(" Show referrals by assessment date", "rbxShowByAssessmentDate");
    // One button has to start checked; PrepareData reads "neither contact nor assessment" as the
    // referral date.
    rbxShowByReferralDate->setChecked(true);
    GeneralLayout->addWidget(range);

    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *grid = new QGridLayout(show);
    // These four combos are created empty here and filled in DialogShow, so reading their values
    // before the dialog is shown has no list behind it.
    cbxDivision = AddCombo(grid, QStringLiteral("  Division"), "cbxDivision");
    cbxLocation = AddCombo(grid, QStringLiteral("  Location"), "cbxLocation");
    cbxProvider = AddCombo(grid, QStringLiteral("  Provider"), "cbxProvider");
    cbxUser = AddCombo(grid, QStringLiteral("  User"), "cbxUser");
    chkIncludeDischarged = new QCheckBox(QStringLiteral(" Include discharged Incidents/Clients"), show);
    chkIncludeDischarged->setObjectName(QStringLiteral("chkIncludeDischarged"));
    AddWide(grid, chkIncludeDischarged);
    GeneralLayout->addWidget(show);
    GeneralLayout->addStretch();
    // Only the enabled state is set here; LocationDesc later uses it to decide whether a location
    // line is printed.
    cbxLocation->setEnabled(KalmoraClinicalTaskReportsLocal::MultipleSites(this));
}

// Fills the four option lists. No signals are blocked, unlike in the other two dialogs, because
// this form connects no handler of its own to its widgets.
void TKalmoraClientMissingFieldsReportForm::DialogShow()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    KalmoraClassicOptions::FillProviders(this, cbxProvider);
    FillDivisions(this, cbxDivision);
    // The same MultipleSites answer that enabled the combo in the constructor also goes into
    // filling it.
    KalmoraClassicOptions::FillLocations(this, cbxLocation, MultipleSites(this));
    FillOptionList(cbxUser, CallFunc(ServiceLookup, QStringLiteral("Users"), {}));
    AddItemAllToOptionList(cbxUser, QStringLiteral("All Users"), true);
}

// Packs two facts into one number for the query: which dates were entered and whether discharged
// clients count. The sign carries the second fact.
int TKalmoraClientMissingFieldsReportForm::DateFields() const
{
    using KalmoraClassicOptions::DateOf;
    // Only an end date gives 0 + 2 = 2, both dates give 3, none gives 0. With discharged included
    // these become -2, -3 and the special value below.
    const int fields = (DateOf(edtStartDate).isValid() ? 1 : 0) + (DateOf(edtEndDate).isValid() ? 2 : 0);
    if (!chkIncludeDischarged->isChecked())
        return fields;
    // Zero has no negative, so plain negation would lose the discharged choice when no date is
    // entered; -999 keeps it.
    return fields == 0 ? -999 : -fields;
}

// Adds texts and codes for the report's headings, then the query for its rows. The dates go out
// twice: as typed for the headings, and as real dates for the query.
bool TKalmoraClientMissingFieldsReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClinicalTaskReportsLocal;
    using KalmoraClassicOptions::Described;
    // Contact date is 2, assessment date 3, and referral date 1 as the fallback. The same code
    // goes to the heading parameter and the query, so the printed wording and the filter agree.
    const int dateType = rbxShowByContactDate->isChecked() ? 2 : rbxShowByAssessmentDate->isChecked() ? 3 : 1;
    const int location = KalmoraClassicOptions::LocationOf(cbxLocation);
    // The office's title block, the login office's too.
    if (location > 0)
        AddDataSet(QStringLiteral("LocationInfoData"),
                   CreateQuery(ServiceLookup, QStringLiteral("ReportTitleInfo"), {QStringLiteral("LocationID")}, {location}));
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    AddParam(QStringLiteral("DateType"), rptInteger, dateType);
    // The headings need only to know which dates were entered, so the sign is dropped: both dates
    // give 3 with or without discharged clients. The query below gets the signed value.
    AddParam(QStringLiteral("DateFields"), rptInteger, std::abs(DateFields()));
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             Described(cbxProvider, QStringLiteral("All Providers"), QStringLiteral("Provider: ")));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             Described(cbxDivision, QStringLiteral("All Divisions"), QStringLiteral("Division: ")));
    AddParam(QStringLiteral("LocationDesc"), rptString, LocationDesc(cbxLocation));
    // Built by hand because the wording differs from the other filters: the prefix is "Entered by:
    // " rather than the name of the list.
    AddParam(QStringLiteral("UserDesc"), rptString,
             OptionValue(cbxUser) == -1 ? QStringLiteral("All Users")
                                        : QStringLiteral("Entered by: ") + cbxUser->currentText().trimmed());
    // Ten names and ten values, paired by position. An empty date field is sent as today's date,
    // and DateFields tells the query which dates were really entered. UserID is the user picked as
    // a filter, SecurityUserID the one signed in.
    AddDataSet(QStringLiteral("Data"),
               CreateQuery(ServiceReport, QStringLiteral("ClientMissingFields"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                            QStringLiteral("DateFields"), QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                            QStringLiteral("LocationID"), QStringLiteral("UserID"), QStringLiteral("ActionID"),
                            QStringLiteral("SecurityUserID")},
                           {KalmoraClassicOptions::DateOrToday(edtStartDate), KalmoraClassicOptions::DateOrToday(edtEndDate), dateType, DateFields(),
                            OptionValue(cbxProvider), OptionValue(cbxDivision), location, OptionValue(cbxUser), ReportID,
                            SignedInUserID(this)}));
    // Comes last, once the parameters and datasets are registered; its result decides the outcome,
    // as nothing above returns early.
    return TKalmoraReportDialog::PrepareData(AMode);
}

// ------------------------------------------------------------------ test result analysis

TKalmoraTestResultAnalysisReportForm::TKalmoraTestResultAnalysisReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTestResultAnalysisReportForm"));
    setWindowTitle(QStringLiteral("Test Result Analysis Options"));
    // UpdatePrintStyle checks the run right through ModuleID, so this precedes the wiring below.
    SetModuleID(ReportID);
    // Creates the widgets that the rest of the constructor uses. Until it has run, their pointers
    // are null, so it can't move below the next lines.
    BuildFilters();
    SetAllowExport(true);
    cbxLocation->setEnabled(KalmoraClinicalTaskReportsLocal::MultipleSites(this));
    // Every field and combo that UpdatePrintStyle tests is listed here. A new filter that affects
    // printing has to be added in both places.
    KalmoraClassicOptions::UpdateOnChange(this, {edtStartDate, edtEndDate, edtDischargedFrom, edtDischargedTo},
                                          {cbxPayor, cbxClient, cbxFunctionalTest, cbxDivision, cbxManagingProvider,
                                           cbxLocation});
    // Two radio buttons and a check box, reached through their common base class. One click on a
    // radio button flips both, so the handler runs twice; it only recomputes the state from the
    // widgets.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{rbxDetailsAndSummary, rbxSummaryOnly,
                                                                        chkDischargedPatientsOnly})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdatePrintStyle(); });
}

// Creates the filter widgets in display order, since rows are appended to the grid one after
// another. It runs once, from the constructor.
void TKalmoraTestResultAnalysisReportForm::BuildFilters()
{
    using namespace KalmoraClassicOptions;
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    AddDateRange(rangeGrid, QStringLiteral("  Goals/Tests date from"), edtStartDate, "edtStartDate", edtEndDate,
                 "edtEndDate");
    GeneralLayout->addWidget(range);
    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *grid = new QGridLayout(show);
    // FPayors is a member because the combo's list must last as long as the form, like FClients
    // below.
    cbxPayor = AddPayorCombo(grid, this, FPayors);
    // Built by hand instead of with AddCombo because the client list has its own drop-down
    // handler, set further down.
    cbxClient = new TKalmoraDropDownComboBox(show);
    cbxClient->setObjectName(QStringLiteral("cbxClient"));
    cbxClient->setProperty("Tag", 1);
    auto *clientCaption = new QLabel(QStringLiteral("  Client"), show);
    clientCaption->setBuddy(cbxClient);
    // Read once, before anything is added, so caption and combo share the same new row. Asking
    // again after the caption would return one more and push the combo down a row.
    const int row = grid->rowCount();
    grid->addWidget(clientCaption, row, 0);
    grid->addWidget(cbxClient, row, 1, 1, 3);
    // A single entry in "text=value" form, so the combo already has a valid choice, -1 for all
    // clients, before its list has ever been opened.
    FClients = QStringList{QStringLiteral("<All Clients>=-1")};
    FillOptionList(cbxClient, FClients);
    // The list is set when the user opens the combo, not when the form is built. The handler uses
    // FClients through the captured form, so it must not outlive it.
    cbxClient->OnDropDown = [this] { SetClientList(cbxClient, FClients); };
    cbxFunctionalTest = AddCombo(grid, QStringLiteral("  Functional Test"), "cbxFunctionalTest");
    cbxDivision = AddCombo(grid, QStringLiteral("  Division"), "cbxDivision");
    cbxManagingProvider = AddCombo(grid, QStringLiteral("  Managing Provider"), "cbxManagingProvider");
    cbxLocation = AddCombo(grid, QStringLiteral("  Location"), "cbxLocation");
    // Both radio buttons have "show" as parent and so exclude each other; the check box added
    // below them stays independent.
    rbxDetailsAndSummary = new QRadioButton(QStringLiteral(" Details and Summary"), show);
    rbxDetailsAndSummary->setObjectName(QStringLiteral("rbxDetailsAndSummary"));
    rbxDetailsAndSummary->setChecked(true);
    rbxSummaryOnly = new QRadioButton(QStringLiteral(" Summary only"), show);
    rbxSummaryOnly->setObjectName(QStringLiteral("rbxSummaryOnly"));
    AddWide(grid, rbxDetailsAndSummary);
    AddWide(grid, rbxSummaryOnly);
    chkDischargedPatientsOnly = new QCheckBox(QStringLiteral(" For discharged patients only"), show);
    chkDischargedPatientsOnly->setObjectName(QStringLiteral("chkDischargedPatientsOnly"));
    AddWide(grid, chkDischargedPatientsOnly);
    AddDateRange(grid, QStringLiteral("  Discharged from"), edtDischargedFrom, "edtDischargedFrom", edtDischargedTo,
                 "edtDischargedTo");
    GeneralLayout->addWidget(show);
    GeneralLayout->addStretch();
}

// Sets the starting values and fills the lists except payor and client, which BuildFilters has
// already set up. The report period starts as today only.
void TKalmoraTestResultAnalysisReportForm::DialogShow()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // Filling a combo changes its current item, which would run UpdatePrintStyle against
    // half-filled lists. The blockers last until the end of the method.
    const QSignalBlocker quietTests(cbxFunctionalTest), quietDivisions(cbxDivision),
        quietProviders(cbxManagingProvider), quietLocations(cbxLocation);
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    // The discharge range starts as wide as it can, from the far-back date to today, so ticking
    // the check box alone restricts to discharged patients without also narrowing the period.
    edtDischargedFrom->setText(KalmoraClassicOptions::DateText(GetFarBackDate()));
    edtDischargedTo->setText(today);
    FillOptionList(cbxManagingProvider, CallFunc(ServiceLookup, QStringLiteral("Providers"), {-1}));
    AddItemAllToOptionList(cbxManagingProvider, QStringLiteral("All Providers"), true);
    FillDivisions(this, cbxDivision);
    FillOptionList(cbxFunctionalTest,
                   CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("FUNCTIONAL_TEST"), -1}));
    KalmoraClassicOptions::FillLocations(this, cbxLocation, MultipleSites(this));
    AddItemAllToOptionList(cbxFunctionalTest, QStringLiteral("All Functional Tests"), true);
    // Needed because the combos' change signals were blocked above; without it the print state
    // would not reflect the filled lists.
    UpdatePrintStyle();
}

// Recomputes from the widgets whether printing and export are offered. It keeps no state of its
// own, so it may run at any time after BuildFilters and as often as needed.
void TKalmoraTestResultAnalysisReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // The discharge dates can be edited, and are tested below, only while the box is ticked.
    // Unticked, a bad date left in them doesn't block printing.
    const bool discharged = chkDischargedPatientsOnly->isChecked();
    edtDischargedFrom->setEnabled(discharged);
    edtDischargedTo->setEnabled(discharged);
    // Each of the six combos needs a choice, and the "all" entry is how a filter is left open.
    const bool values = KalmoraClassicOptions::HasChoice(cbxManagingProvider) && KalmoraClassicOptions::HasChoice(cbxPayor) && KalmoraClassicOptions::HasChoice(cbxClient) &&
                        KalmoraClassicOptions::HasChoice(cbxDivision) && KalmoraClassicOptions::HasChoice(cbxFunctionalTest) && KalmoraClassicOptions::HasChoice(cbxLocation);
    // The right is checked for the chosen location, so picking another location can switch
    // printing on or off by itself.
    SetPrintEnabled(BothDaysInOrder(edtStartDate, edtEndDate) &&
                    (!discharged || BothDaysInOrder(edtDischargedFrom, edtDischargedTo)) && values &&
                    MayRunAt(this, KalmoraClassicOptions::LocationOf(cbxLocation)));
    // Only the details are exported: summary only offers no export.
    SetExportExtra(rbxDetailsAndSummary->isChecked());
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Thirteen names in the order of QueryValues. The summary, detail and export queries share them,
// so a change here reaches all three.
QStringList TKalmoraTestResultAnalysisReportForm::QueryParams() const
{
    return {QStringLiteral("StartDate"),          QStringLiteral("EndDate"),    QStringLiteral("DischargedPatientsOnly"),
            QStringLiteral("DischargedFrom"),     QStringLiteral("DischargedTo"), QStringLiteral("ManagingProviderID"),
            QStringLiteral("PayorID"),            QStringLiteral("ClientID"),   QStringLiteral("DivisionID"),
            QStringLiteral("FuncTestID"),         QStringLiteral("LocationID"), QStringLiteral("ActionID"),
            QStringLiteral("UserID")};
}

// Values for the names in QueryParams. The start is an argument because PrepareData shifts it for
// one of its two queries, while the other filters stay the same.
QVariantList TKalmoraTestResultAnalysisReportForm::QueryValues(const QDate &AStart) const
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // SignedInUserID takes a non-const dialog, though this method changes nothing; it only reads
    // the user.
    auto *self = const_cast<TKalmoraTestResultAnalysisReportForm *>(this);
    const bool discharged = chkDischargedPatientsOnly->isChecked();
    // With the box unticked, today fills both discharge dates, so the value list keeps its
    // thirteen places and any text left in the disabled fields isn't used.
    return {AStart,
            KalmoraClassicOptions::DateOrToday(edtEndDate),
            BoolToYN(discharged),
            discharged ? KalmoraClassicOptions::DateOrToday(edtDischargedFrom) : QDate::currentDate(),
            discharged ? KalmoraClassicOptions::DateOrToday(edtDischargedTo) : QDate::currentDate(),
            OptionValue(cbxManagingProvider),
            OptionValue(cbxPayor),
            OptionValue(cbxClient),
            OptionValue(cbxDivision),
            OptionValue(cbxFunctionalTest),
            KalmoraClassicOptions::LocationOf(cbxLocation),
            ReportID,
            SignedInUserID(self)};
}

// Registers heading texts and two datasets, summary and details, both under the same filter. The
// choice between full report and summary changes only ReportType and the start date of the
// details.
bool TKalmoraTestResultAnalysisReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClinicalTaskReportsLocal;
    using KalmoraClassicOptions::Described;
    // The title follows the chosen location, read with the same LocationOf call that supplies the
    // query's LocationID.
    KalmoraClassicOptions::UseTitleLocation(this, KalmoraClassicOptions::LocationOf(cbxLocation));
    const bool summaryOnly = rbxSummaryOnly->isChecked();
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    // 1 is details and summary, 2 is summary only.
    AddParam(QStringLiteral("ReportType"), rptInteger, summaryOnly ? 2 : 1);
    AddParam(QStringLiteral("DischargedPatientsOnly"), rptString,
             BoolToYN(chkDischargedPatientsOnly->isChecked()));
    AddParam(QStringLiteral("DischargedFrom"), rptString, edtDischargedFrom->text());
    AddParam(QStringLiteral("DischargedTo"), rptString, edtDischargedTo->text());
    AddParam(QStringLiteral("ManagingProviderDesc"), rptString,
             Described(cbxManagingProvider, QStringLiteral("All Providers"), QStringLiteral("Managing Provider: ")));
    AddParam(QStringLiteral("PayorDesc"), rptString, Described(cbxPayor, QStringLiteral("All Payors"), QStringLiteral("Payor: ")));
    AddParam(QStringLiteral("ClientDesc"), rptString,
             Described(cbxClient, QStringLiteral("All Clients"), QStringLiteral("Client: ")));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             Described(cbxDivision, QStringLiteral("All Divisions"), QStringLiteral("Division: ")));
    AddParam(QStringLiteral("FuncTestDesc"), rptString,
             Described(cbxFunctionalTest, QStringLiteral("All Functional Tests"), QStringLiteral("Functional Test: ")));
    AddParam(QStringLiteral("LocationDesc"), rptString, LocationDesc(cbxLocation));
    // The real start, which the summary uses in both report types. With summary only and an end of
    // 31 March, the details are asked for from 1 April to 31 March, so their dataset still exists
    // under its name but matches no day.
    const QDate start = KalmoraClassicOptions::DateOrToday(edtStartDate);
    AddDataSet(QStringLiteral("TestResultSummary"),
               CreateQuery(ServiceReport, QStringLiteral("TestResultSummary"), QueryParams(), QueryValues(start)));
    // Summary only: a start after the end leaves the details empty.
    AddDataSet(QStringLiteral("TestResultAnalysis"),
               CreateQuery(ServiceReport, QStringLiteral("TestResultAnalysis"), QueryParams(),
                           QueryValues(summaryOnly ? KalmoraClassicOptions::DateOrToday(edtEndDate).addDays(1) : start)));
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Runs the export query with the real start date, not the shifted one of PrepareData.
// UpdatePrintStyle offers the export only with the details selected.
QStringList *TKalmoraTestResultAnalysisReportForm::GetExportList()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // The dataset is freed on return, after ExportLines has copied its values into text. A null
    // dataset turns into a null list.
    std::unique_ptr<TDataSet> rows(OpenQuery(ServiceReport, QStringLiteral("TestResultAnalysisExp"), QueryParams(),
                                             QueryValues(KalmoraClassicOptions::DateOrToday(edtStartDate))));
    return ExportLines(rows.get(), TestResultColumns, TestResultFields);
}

// ------------------------------------------------------------------ task status

TKalmoraTaskStatusReportForm::TKalmoraTaskStatusReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraTaskStatusReportForm"));
    setWindowTitle(QStringLiteral("Task Status Report Options"));
    // MayRunAt checks the run right under this ID, so it is set before the change handlers are
    // connected.
    SetModuleID(ReportID);
    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *grid = new QGridLayout(show);
    cbxTask = AddCombo(grid, QStringLiteral("  Task"), "cbxTask");
    cbxDivision = AddCombo(grid, QStringLiteral("  Division"), "cbxDivision");
    AddDateRange(grid, QStringLiteral("  Contact date between"), edtContactFrom, "edtContactFrom", edtContactTo,
                 "edtContactTo");
    // AddDateRange puts its label between the two dates in column 2 of the row it has just added,
    // which is then the last row. This line has to follow it directly: after another widget, the
    // position would hold something else or nothing, and the cast result is used without a test.
    qobject_cast<QLabel *>(grid->itemAtPosition(grid->rowCount() - 1, 2)->widget())->setText(QStringLiteral("and"));
    chkExcludeDischargedPatients = new QCheckBox(QStringLiteral(" Exclude discharged Patients"), show);
    chkExcludeDischargedPatients->setObjectName(QStringLiteral("chkExcludeDischargedPatients"));
    AddWide(grid, chkExcludeDischargedPatients);
    GeneralLayout->addWidget(show);
    auto *tasks = new QGroupBox(QStringLiteral("Tasks "), tabGeneral);
    auto *taskGrid = new QGridLayout(tasks);
    // Shares its parent with the "incomplete" button below, which makes the two exclusive. The
    // date range between them belongs to this one.
    rbxShowAllTasks = new QRadioButton(QStringLiteral(" Show all tasks completed"), tasks);
    rbxShowAllTasks->setObjectName(QStringLiteral("rbxShowAllTasks"));
    rbxShowAllTasks->setChecked(true);
    AddWide(taskGrid, rbxShowAllTasks);
    AddDateRange(taskGrid, QStringLiteral("  Task between"), edtStartDate, "edtStartDate", edtEndDate, "edtEndDate");
    // The same change of caption in the second grid, again tied to the row added just before.
    qobject_cast<QLabel *>(taskGrid->itemAtPosition(taskGrid->rowCount() - 1, 2)->widget())->setText(QStringLiteral("and"));
    rbxShowIncompleteTasks = new QRadioButton(QStringLiteral(" Show all incomplete tasks"), tasks);
    rbxShowIncompleteTasks->setObjectName(QStringLiteral("rbxShowIncompleteTasks"));
    AddWide(taskGrid, rbxShowIncompleteTasks);
    GeneralLayout->addWidget(tasks);
    GeneralLayout->addStretch();
    SetAllowExport(true);
    // The check box for discharged patients is left out, as it filters rows but has no say in
    // whether printing is allowed.
    UpdateOnChange(this, {edtContactFrom, edtContactTo, edtStartDate, edtEndDate}, {cbxTask, cbxDivision});
    // One connection is enough: choosing the other button unchecks this one, which also emits
    // toggled.
    connect(rbxShowAllTasks, &QRadioButton::toggled, this, [this] { UpdatePrintStyle(); });
}

// Starts with contacts from the far-back date to today and tasks of today only. The full contact
// range keeps it from narrowing the first report.
void TKalmoraTaskStatusReportForm::DialogShow()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // Keeps UpdatePrintStyle from running through the combos while they are filled; the call at
    // the end does it once for the finished lists.
    const QSignalBlocker quietTasks(cbxTask), quietDivisions(cbxDivision);
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    edtContactFrom->setText(KalmoraClassicOptions::DateText(GetFarBackDate()));
    edtContactTo->setText(today);
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    FillOptionList(cbxTask, CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("TASK"), -1}));
    FillDivisions(this, cbxDivision);
    AddItemAllToOptionList(cbxTask, QStringLiteral("All Tasks"), true);
    UpdatePrintStyle();
}

// Decides printing from the dates, the two combos and the user's right, then lets the base dialog
// finish.
void TKalmoraTaskStatusReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // Incomplete tasks have no completion period, so the task dates are disabled and left out of
    // the test below.
    const bool completed = rbxShowAllTasks->isChecked();
    edtStartDate->setEnabled(completed);
    edtEndDate->setEnabled(completed);
    // This dialog has no location filter, so the right is asked for with -1 in place of a
    // location.
    SetPrintEnabled((!completed || KalmoraClassicOptions::RangeValid(edtStartDate, edtEndDate)) &&
                    KalmoraClassicOptions::RangeValid(edtContactFrom, edtContactTo) && KalmoraClassicOptions::HasChoice(cbxTask) &&
                    KalmoraClassicOptions::HasChoice(cbxDivision) && MayRunAt(this, -1));
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Eight names in the order of QueryValues, shared by the report and export queries.
QStringList TKalmoraTaskStatusReportForm::QueryParams() const
{
    return {QStringLiteral("TaskID"),     QStringLiteral("TaskTypeID"), QStringLiteral("StartDate"),
            QStringLiteral("EndDate"),    QStringLiteral("ExcludeDischargedPatients"), QStringLiteral("DivisionID"),
            QStringLiteral("ContactFrom"), QStringLiteral("ContactTo")};
}

// PrepareData also picks values from this list by index, 0 for the task up to 3 for the end date.
// A new value belongs at the end, or those indexes need to move with it.
QVariantList TKalmoraTaskStatusReportForm::QueryValues() const
{
    using namespace KalmoraClinicalTaskReportsLocal;
    const bool completed = rbxShowAllTasks->isChecked();
    // Type 1 is completed tasks, 2 incomplete ones. For type 2 both task dates are sent as today,
    // whatever the disabled fields hold.
    return {OptionValue(cbxTask),
            completed ? 1 : 2,
            completed ? KalmoraClassicOptions::DateOrToday(edtStartDate) : QDate::currentDate(),
            completed ? KalmoraClassicOptions::DateOrToday(edtEndDate) : QDate::currentDate(),
            BoolToYN(chkExcludeDischargedPatients->isChecked()),
            OptionValue(cbxDivision),
            KalmoraClassicOptions::DateOrToday(edtContactFrom),
            KalmoraClassicOptions::DateOrToday(edtContactTo)};
}

bool TKalmoraTaskStatusReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClinicalTaskReportsLocal;
    // Taken once and used for both the headings and the query, so the two can't differ, even if
    // midnight passes in between.
    const QVariantList values = QueryValues();
    // The headings get a real boolean, while the query gets the same choice as text from BoolToYN.
    AddParam(QStringLiteral("ExcludeDischargedPatients"), rptBoolean, chkExcludeDischargedPatients->isChecked());
    AddParam(QStringLiteral("TaskTypeID"), rptInteger, values.at(1));
    // Taken from the query values rather than the fields, so an empty date prints as the day
    // actually used. With incomplete tasks both are today.
    AddParam(QStringLiteral("StartDate"), rptDate, values.at(2));
    AddParam(QStringLiteral("EndDate"), rptDate, values.at(3));
    AddParam(QStringLiteral("TaskID"), rptInteger, values.at(0));
    AddParam(QStringLiteral("TaskDesc"), rptString,
             KalmoraClassicOptions::Described(cbxTask, QStringLiteral("All Tasks"), QStringLiteral("Task: ")));
    // Only the division's name, without the "Division: " prefix that the other two dialogs put
    // before it.
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             OptionValue(cbxDivision) == -1 ? QStringLiteral("All Divisions") : cbxDivision->currentText());
    AddDataSet(QStringLiteral("TaskStatus"), CreateQuery(ServiceReport, QStringLiteral("TaskStatus"), QueryParams(), values));
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Asks for the rows with the same filter as the printed report but from a separate export query.
// The dataset is freed here and the list goes to the caller; without a dataset the result is null.
QStringList *TKalmoraTaskStatusReportForm::GetExportList()
{
    using namespace KalmoraClinicalTaskReportsLocal;
    std::unique_ptr<TDataSet> rows(OpenQuery(ServiceReport, QStringLiteral("TaskStatusExp"), QueryParams(), QueryValues()));
    return ExportLines(rows.get(), TaskColumns, TaskFields);
}
