/*
 * Builds the option pages of the three timesheet reports and carries the choices into the report
 * objects. Each constructor makes its own option control and hands it to BuildGeneralPage, which
 * creates the date and provider fields and lays out the page. The view initialization then fills
 * the lists and dates, and ApplyOptions checks the input, copies it into the report and passes on
 * to the base class. The timesheet form has a second path: with a provider and day from the
 * module's contexts it hides the page and reports those instead. The recap form adds a checkable
 * status list whose ticks become a string of codes.
 */
#include "Modules/Timesheet/Report.UI.Timesheets.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Timesheet/Report.Timesheets.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace ReportUITimesheetsLocal {

using KalmoraReportControls::CaptionFor;
// These are namespace-scope objects, so their constructors run during static initialization and no
// function here has to call them.
const TKalmoraModuleRegistrar<TKalmoraTimesheetStatusReportModule> StatusRegistrar;
const TKalmoraModuleRegistrar<TKalmoraTimesheetReportModule> TimesheetRegistrar;
const TKalmoraModuleRegistrar<TKalmoraTimesheetRecapReportModule> RecapRegistrar;

// Each entry pairs the text shown with the code that goes into the report's StatusFlag. The "<All
// Status>" entry has to stay first, because the form preselects index 0.
const QStringList StatusChoices{QStringLiteral("<All Status>=*"),
                                QStringLiteral("Initialized=I"),
                                QStringLiteral("Finalized & Posted=P"),
                                QStringLiteral("Finalized & Unposted=F"),
                                QStringLiteral("Not Initialized=X"),
                                QStringLiteral("Not Finalized=N"),
                                QStringLiteral("Not Initialized or Not Finalized=@")};

// The recap's statuses in list order, with their codes.
const char *const RecapStatuses[][2] = {
    {"Occurred", "O"},     {"Coverage", "C"},       {"Client cancelled", "X"}, {"Personal", "P"},
    {"Therapist cancelled", "Z"}, {"Rebook", "R"},  {"Makeup", "M"},           {"Occurred short", "E"},
    {"Not occurred", "N"}, {"Client late", "L"},    {"Therapist late", "W"},   {"No show", "S"},
    {"Holiday", "H"}};

// The caption is read as Latin-1, so text in the module table outside that character set would not
// come out right in the title.
QString OptionsCaption(const char16_t *AModule)
{
    return QString::fromLatin1(KalmoraReportModuleRow(AModule).OptionsCaption);
}

} // namespace ReportUITimesheetsLocal

// ---- the shared date range and provider ----------------------------------------

QGridLayout *TKalmoraTimesheetOptionsForm::BuildGeneralPage(const char16_t *AModule, QWidget *AOption,
                                                           const QString &ACaption, QWidget *AMore, QWidget *ARight)
{
    using namespace ReportUITimesheetsLocal;
    // The same module ID that the form's module class is declared with belongs here, since it
    // picks the table row that gives the title.
    setWindowTitle(OptionsCaption(AModule));
    auto *dates = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *row = new QHBoxLayout(dates);
    edtStartDate = Named(new TKCalendarEdit(dates), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(dates), "edtEndDate");
    row->addWidget(CaptionFor(edtStartDate, QStringLiteral("  Schedule date starts from")));
    // Both date fields get stretch 1, so they share the spare width equally while the captions
    // keep their own size.
    row->addWidget(edtStartDate, 1);
    row->addWidget(CaptionFor(edtEndDate, QStringLiteral("to")));
    row->addWidget(edtEndDate, 1);
    auto *show = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(show);
    cbxProvider = Named(new TKComboBox(show), "cbxProvider");
    grid->addWidget(CaptionFor(cbxProvider, QStringLiteral("  Provider")), 0, 0);
    grid->addWidget(cbxProvider, 0, 1);
    // AOption may come without a parent: adding it to this grid makes it a child of the show
    // group, which then owns it. It must already exist, because its caption is tied to it.
    grid->addWidget(CaptionFor(AOption, ACaption), 1, 0);
    grid->addWidget(AOption, 1, 1);
    grid->setColumnStretch(1, 1);
    // ARight is tested first, so AMore is placed only when ARight is null.
    if (ARight)
        tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {dates, show}, {ARight});
    else if (AMore)
        tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {dates, show, AMore});
    else
        tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {dates, show});
    // Rows 0 and 1 are taken by the provider and AOption, so a caller adding rows starts at 2.
    return grid;
}

// Stops at a missing start date before comparing anything. Equal dates pass, so a one-day period
// is allowed: 10 March to 10 March is accepted, 10 March to 9 March is refused at the end date
// field. The comparison is skipped when the end date is not valid.
bool TKalmoraTimesheetOptionsForm::CheckDates()
{
    if (!CheckRequired(edtStartDate, edtStartDate->AsValue(), QStringLiteral("Date is missing.")))
        return false;
    if (edtEndDate->AsDate().isValid() && edtStartDate->AsDate() > edtEndDate->AsDate()) {
        ShowFaultAt(edtEndDate, QStringLiteral("The end date is before the start date."), 0);
        return false;
    }
    return true;
}

// ---- the status report ---------------------------------------------------------------

TKalmoraTimesheetStatusReportForm::TKalmoraTimesheetStatusReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTimesheetOptionsForm(AOwner, AParent)
{
    // Made before BuildGeneralPage, which puts it into the grid under the provider.
    cbxStatus = Named(new TKComboBox, "cbxStatus");
    BuildGeneralPage(u"M_434", cbxStatus, QStringLiteral("  Status"));
}

TKalmoraReportClass TKalmoraTimesheetStatusReportForm::KalmoraReportClass() const
{
    // Must name the class that ApplyOptions asks ReportOfClass for, since the choices are copied
    // only when that call finds a report.
    return &KalmoraReportClassOf<TKalmoraTimesheetStatusReport>;
}

void TKalmoraTimesheetStatusReportForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraTimesheetOptionsForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The start is the user's to give: the report cannot run until he does.
    edtStartDate->SetAsValue(QString());
    edtEndDate->SetAsDate(QDate::currentDate());
    cbxStatus->SetItems(ReportUITimesheetsLocal::StatusChoices);
    // Preselects "<All Status>", so the user need not touch the status list for a full report.
    cbxStatus->SetItemIndex(0);
    FillProviderList(cbxProvider);
}

bool TKalmoraTimesheetStatusReportForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // The checks run before the report is touched, so a refusal leaves it with its earlier values.
    // The first one that fails ends the chain.
    if (!CheckDates() || !CheckRequired(cbxStatus, cbxStatus->AsValue(), QStringLiteral("Status is missing.")) ||
        !CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing.")))
        return false;
    if (auto *report = ReportOfClass<TKalmoraTimesheetStatusReport>(AReport)) {
        const TListChoice provider = AllNameChoice(cbxProvider, QStringLiteral("All Providers"), false);
        const TKalmoraUser *user = LoginUser();
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        report->ProviderID = provider.ID;
        report->ProviderName = provider.Name;
        // The report gets both halves of the entry: the code, for instance "P", and the text
        // "Finalized & Posted" that belongs to it.
        report->StatusFlag = cbxStatus->AsValue();
        report->StatusName = cbxStatus->AsText();
        // Without a logged-in user the location is 0, the same value the report starts with.
        report->LocationID = user ? user->LoginLocationID() : 0;
    }
    return TKalmoraTimesheetOptionsForm::ApplyOptions(AReport, AState);
}

// ---- the timesheet report -------------------------------------------------------------

TKalmoraTimesheetReportForm::TKalmoraTimesheetReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTimesheetOptionsForm(AOwner, AParent)
{
    edtWarnMileage = Named(new TKSpinEdit, "edtWarnMileage");
    edtWarnMileage->SetMax(99999);
    BuildGeneralPage(u"M_435", edtWarnMileage, QStringLiteral("  Warn when over mileage"));
}

TKalmoraReportClass TKalmoraTimesheetReportForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraTimesheetReport>;
}

void TKalmoraTimesheetReportForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraTimesheetOptionsForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Only the provider context is tested here. FromEditor also wants a provider above 0 and a
    // valid day, so a provider of 0 or a day that does not convert leaves the form in its ordinary
    // mode.
    if (AModule && AModule->ContextExists(QStringLiteral("ProviderID"))) {
        FEditorProvider = AModule->GetContexts(QStringLiteral("ProviderID")).toInt();
        FEditorDay = AModule->GetContexts(QStringLiteral("ScheduleDate")).toDateTime().date();
    }
    // Returns before the dates and the provider list are filled, as the editor's path does not use
    // them. Code added below this block does not run for the editor's print.
    if (FromEditor()) {
        tshGeneral->SetTabVisible(false);
        return;
    }
    SetPeriodToToday(edtStartDate, edtEndDate);
    FillProviderList(cbxProvider);
}

bool TKalmoraTimesheetReportForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Settles the mode once for the checks and for the copying. The editor's path skips the checks
    // because its hidden fields were never filled and would stop the report.
    const bool editor = FromEditor();
    if (!editor && (!CheckDates() || !CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing."))))
        return false;
    if (auto *report = ReportOfClass<TKalmoraTimesheetReport>(AReport)) {
        // Read in both modes, but the editor's path drops the result and takes FEditorProvider
        // instead.
        const TListChoice provider = AllNameChoice(cbxProvider, QStringLiteral("All Providers"), false);
        report->FromEditor = editor;
        // The editor's day is used as both start and end, so the period covers exactly that one
        // day.
        report->StartDate = editor ? FEditorDay : edtStartDate->AsDate();
        report->EndDate = editor ? FEditorDay : edtEndDate->AsDate();
        report->ProviderID = editor ? FEditorProvider : provider.ID;
        report->ProviderName = editor ? QString() : provider.Name;
        // Takes the box's text rather than a number, because an empty string is how the report is
        // told to give no warning.
        report->WarnMileage = editor ? QString() : edtWarnMileage->AsValue();
    }
    return TKalmoraTimesheetOptionsForm::ApplyOptions(AReport, AState);
}

// ---- the recap ----------------------------------------------------------------------------

TKalmoraTimesheetRecapReportForm::TKalmoraTimesheetRecapReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTimesheetOptionsForm(AOwner, AParent)
{
    using namespace ReportUITimesheetsLocal;
    // The client list serves as AOption and so lands in row 1. BuildDetailsGroup runs as an
    // argument, so its check boxes exist before the page is laid out.
    cbxClient = Named(new TKComboBox, "cbxClient");
    QGridLayout *grid = BuildGeneralPage(u"M_436", cbxClient, QStringLiteral("  Client"), nullptr, BuildDetailsGroup());
    // The client list was made without a parent. Adding it to the grid moved it into the show
    // group, so its parent is now that group and can own the further lists.
    QWidget *show = cbxClient->parentWidget();
    // Each row holds the address of a form field, so the loop can create the list and store it in
    // the right member.
    const KalmoraReportControls::TButtonRow<TKComboBox> lists[] = {{&cbxLocation, "cbxLocation", "  Location"},
                                                                   {&cbxArea, "cbxArea", "  Area"},
                                                                   {&cbxPayor, "cbxPayor", "  Payor"}};
    // Continues below the provider and the client: location goes to row 2, area to 3, payor to 4,
    // the status list to 5 and the providers switch to 6.
    int row = 2;
    for (const auto &list : lists) {
        *list.Field = Named(new TKComboBox(show), list.Name);
        grid->addWidget(CaptionFor(*list.Field, QLatin1String(list.Caption)), row, 0);
        grid->addWidget(*list.Field, row++, 1);
    }
    for (TKComboBox *list : {cbxProvider, cbxClient, cbxLocation, cbxArea, cbxPayor})
        list->OnChangeValue = [this](QObject *, const QString &, const QString &) { UpdatePrintStyle(); };
    // Must run before the next line, because it sets chklbxStatus, which the caption needs.
    QWidget *statuses = BuildStatusList();
    // Aligned to the top, so the caption stands beside the first statuses and not halfway down the
    // tall list.
    grid->addWidget(CaptionFor(chklbxStatus, QStringLiteral("  Status")), row, 0, Qt::AlignTop);
    grid->addWidget(statuses, row++, 1);
    chkProvidersIndividually =
        Named(new QCheckBox(QStringLiteral(" Show providers individually"), show), "chkProvidersIndividually");
    grid->addWidget(chkProvidersIndividually, row, 1);
}

// Fills the list from RecapStatuses and gives it its context menu. The returned widget is
// chklbxStatus itself, so the caller can place it in the grid.
QWidget *TKalmoraTimesheetRecapReportForm::BuildStatusList()
{
    using namespace ReportUITimesheetsLocal;
    chklbxStatus = Named(new QListWidget, "chklbxStatus");
    // Two columns: the items flow down and wrap.
    chklbxStatus->setFlow(QListView::TopToBottom);
    // With the top-to-bottom flow, wrapping starts a new column when the height is used up, and
    // Adjust lays the items out again whenever the list is resized.
    chklbxStatus->setWrapping(true);
    chklbxStatus->setResizeMode(QListView::Adjust);
    for (const auto &status : RecapStatuses) {
        auto *item = new QListWidgetItem(QLatin1String(status[0]), chklbxStatus);
        // The code travels with the item as user data, so StatusCodes does not depend on the text
        // shown or on the row number.
        item->setData(Qt::UserRole, QLatin1String(status[1]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    actSelectAll = new QAction(QStringLiteral("Select All"), chklbxStatus);
    actSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The shortcut works only while the list itself has the focus, which leaves Ctrl+A in the date
    // and list fields to those fields.
    actSelectAll->setShortcutContext(Qt::WidgetShortcut);
    actClear = new QAction(QStringLiteral("Clear"), chklbxStatus);
    actReverseAll = new QAction(QStringLiteral("Reverse All"), chklbxStatus);
    auto *separator = new QAction(chklbxStatus);
    separator->setSeparator(true);
    // The order here is the order in the context menu, since ActionsContextMenu builds the menu
    // from the widget's own actions.
    chklbxStatus->addActions({actSelectAll, actClear, separator, actReverseAll});
    chklbxStatus->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actSelectAll, &QAction::triggered, this, [this] { TickAll(0); });
    connect(actClear, &QAction::triggered, this, [this] { TickAll(1); });
    connect(actReverseAll, &QAction::triggered, this, [this] { TickAll(2); });
    // Connected only after the items are filled and ticked, because each of those changes emits
    // itemChanged. UpdatePrintStyle uses chkProvidersIndividually, which the constructor has not
    // made yet at that point.
    connect(chklbxStatus, &QListWidget::itemChanged, this, [this] { UpdatePrintStyle(); });
    return chklbxStatus;
}

// The button table stores each new check box in its member, so chkMileageVersion is set by the
// time it is connected below.
QGroupBox *TKalmoraTimesheetRecapReportForm::BuildDetailsGroup()
{
    using KalmoraReportControls::TButtonRow;
    QGroupBox *group = KalmoraReportControls::ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {TButtonRow<QCheckBox>{&chkMileageVersion, "chkMileageVersion", " Print a MILEAGE version"},
         TButtonRow<QCheckBox>{&chkShowServiceLocation, "chkShowServiceLocation", " Show location name"},
         TButtonRow<QCheckBox>{&chkIncludeClientSubtotals, "chkIncludeClientSubtotals", " Include client sub-totals"},
         TButtonRow<QCheckBox>{&chkIncludePayorInfo, "chkIncludePayorInfo", " Include payor info"}});
    connect(chkMileageVersion, &QCheckBox::toggled, this, [this] { UpdatePrintStyle(); });
    return group;
}

// Mode 0 ticks everything, 2 turns each tick round, and 1 matches neither condition and so clears
// the list.
void TKalmoraTimesheetRecapReportForm::TickAll(int AMode)
{
    {
        // Blocks the list's own signals, otherwise itemChanged would call UpdatePrintStyle for
        // every item that changes. The inner braces end the block before the single call that
        // follows the loop.
        const QSignalBlocker quiet(chklbxStatus);
        for (int i = 0; i < chklbxStatus->count(); ++i) {
            QListWidgetItem *item = chklbxStatus->item(i);
            // In mode 2, with Occurred ticked and Coverage not, Occurred ends up clear and
            // Coverage ticked. Each item depends only on its own state, so the loop can change
            // them as it goes.
            const bool ticked = AMode == 0 || (AMode == 2 && item->checkState() != Qt::Checked);
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
    UpdatePrintStyle();
}

// Joins the one-letter codes in list order: with only Occurred and Client cancelled ticked, "OX"
// goes to StatusCodesOf, which turns the full set into "*".
QString TKalmoraTimesheetRecapReportForm::StatusCodes() const
{
    QString ticked;
    for (int i = 0; i < chklbxStatus->count(); ++i)
        if (chklbxStatus->item(i)->checkState() == Qt::Checked)
            ticked += chklbxStatus->item(i)->data(Qt::UserRole).toString();
    return TKalmoraTimesheetRecapReport::StatusCodesOf(ticked);
}

// Changes only whether the boxes can be used and leaves their ticks alone, so a choice comes back
// when its box is enabled again. ApplyOptions therefore has to test both states.
void TKalmoraTimesheetRecapReportForm::UpdatePrintStyle()
{
    chkShowServiceLocation->setEnabled(!chkMileageVersion->isChecked());
    chkProvidersIndividually->setEnabled(cbxProvider->AsValue().toInt() == -1);
}

TKalmoraReportClass TKalmoraTimesheetRecapReportForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraTimesheetRecapReport>;
}

void TKalmoraTimesheetRecapReportForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraTimesheetOptionsForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    const TKalmoraUser *user = LoginUser();
    SetPeriodToToday(edtStartDate, edtEndDate);
    FillProviderList(cbxProvider);
    cbxArea->SetItems(ListLines(lookup, QStringLiteral("OfficeDistricts")));
    // The location list depends on the report module and the user, with 0 standing in when nobody
    // is logged in.
    FillLocationList(cbxLocation, {ReportModuleID(), user ? user->ID() : 0});
    cbxPayor->SetItems(ListLines(lookup, QStringLiteral("Contact"), {QStringLiteral("PA")}));
    // Without the caches an empty string is passed on, so the missing object is not called.
    cbxClient->SetItems(VarToLines(Caches() ? Caches()->LookupClientGroupNames(QStringLiteral("CG")) : QString()));
    // Runs after the three lists have received their looked-up lines, so the All entry joins them.
    // The provider and location lists are filled by helpers of their own and are not part of this
    // loop.
    for (const auto &[combo, label] : {std::pair{cbxPayor, "All Payors"}, std::pair{cbxClient, "All Clients"},
                                       std::pair{cbxArea, "All Areas"}}) {
        combo->setProperty("Tag", 1); // usable with the All entry alone
        AddItemAllToOptionList(combo, QLatin1String(label), true);
    }
    // Comes last because it ends in UpdatePrintStyle, which reads the provider list filled above.
    // It also ticks every status again when the view is initialized anew.
    TickAll(0);
}

bool TKalmoraTimesheetRecapReportForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // The checks follow one another until one fails, and the report is not touched before all have
    // passed. The location goes through a rights check instead of a plain test for a value, and
    // the status check is given an empty string when nothing is ticked.
    if (!CheckDates() || !CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing.")) ||
        !CheckRequired(cbxPayor, cbxPayor->AsValue(), QStringLiteral("Payor is missing.")) ||
        !CheckRequired(cbxClient, cbxClient->AsValue(), QStringLiteral("Client is missing.")) ||
        !CheckLocationRights(cbxLocation, QStringLiteral("You are not allowed to access this report at this location.")) ||
        !CheckRequired(cbxArea, cbxArea->AsValue(), QStringLiteral("Area is missing.")) ||
        !CheckRequired(chklbxStatus, StatusCodes(), QStringLiteral("Status is missing.")))
        return false;
    if (auto *report = ReportOfClass<TKalmoraTimesheetRecapReport>(AReport)) {
        const TListChoice provider = AllNameChoice(cbxProvider, QStringLiteral("All Providers"), false);
        const TListChoice payor = AllNameChoice(cbxPayor, QStringLiteral("All Payors"), false);
        const TListChoice client = AllNameChoice(cbxClient, QStringLiteral("All Clients"), false);
        const TListChoice location = LocationChoice(cbxLocation, QStringLiteral("All Locations"));
        const TListChoice area = AllNameChoice(cbxArea, QStringLiteral("All Areas"), false);
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        // Each of these lines writes the ID and the name from one choice, so the name printed
        // belongs to the ID the report selects by.
        std::tie(report->ProviderID, report->ProviderName) = std::pair(provider.ID, provider.Name);
        std::tie(report->PayorID, report->PayorName) = std::pair(payor.ID, payor.Name);
        std::tie(report->ClientID, report->ClientName) = std::pair(client.ID, client.Name);
        std::tie(report->LocationID, report->LocationName) = std::pair(location.ID, location.Name);
        std::tie(report->AreaID, report->AreaName) = std::pair(area.ID, area.Name);
        report->StatusCodes = StatusCodes();
        report->MileageVersion = chkMileageVersion->isChecked();
        // A disabled box counts as off even when ticked: with the mileage version on, a ticked
        // location name still gives false.
        report->ShowServiceLocation = chkShowServiceLocation->isEnabled() && chkShowServiceLocation->isChecked();
        report->IncludeClientSubtotals = chkIncludeClientSubtotals->isChecked();
        report->IncludePayorInfo = chkIncludePayorInfo->isChecked();
        // The same rule as for the location name, so a greyed tick does not split the report by
        // provider.
        report->ProvidersIndividually = chkProvidersIndividually->isEnabled() && chkProvidersIndividually->isChecked();
    }
    // Reached even when the report is of another class. The copying is then skipped, but the base
    // class still applies its own options.
    return TKalmoraTimesheetOptionsForm::ApplyOptions(AReport, AState);
}
