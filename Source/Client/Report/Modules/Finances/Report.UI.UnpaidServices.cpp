/*
 * Builds the options dialog of the unpaid services report, with date ranges, report type, details
 * and filter lists, and copies the choices into the report. The constructor creates the controls,
 * sets the default ticks, hides what does not apply to the country and only then connects the
 * signals. Opening the view fills dates and lists while a flag holds back updates; afterwards each
 * connected change recomputes the enabled states. Applying runs the checks, copies the settings
 * and passes the report to the base class. Whether the rejection history box is hidden steers both
 * the filling of its list and the updating of its controls.
 */
#include "Modules/Finances/Report.UI.UnpaidServices.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Finances/Report.UI.ReceivableOptions.h"
#include "Modules/Finances/Report.UnpaidServices.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ReportUIUnpaidServicesLocal {

// Nothing refers to this object by name; it exists to be constructed during static initialisation.
const TKalmoraModuleRegistrar<TKalmoraUnpaidServicesReportModule> Registrar;

using namespace KalmoraReportControls;
using namespace KalmoraReceivableOptions;

} // namespace ReportUIUnpaidServicesLocal

// The order matters: the groups create the widgets, the defaults tick them, ApplyCountry shows or
// hides them, and the signals are connected last.
TKalmoraUnpaidServicesReportModuleForm::TKalmoraUnpaidServicesReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReceivableOptionsFormW(AOwner, AParent)
{
    using namespace ReportUIUnpaidServicesLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_401").OptionsCaption));
    AddColumns(tshGeneral,
               {BuildDateGroup(),
                ReportTypeGroup(&rbxShowAllByClient, &rbxShowClientOnly, &rbxShowAllByPayor, &rbxShowPayorOnly),
                BuildDetailsGroup()},
               {BuildListGroup()});
    // These defaults already agree with the enabled states the controls are built with: service
    // date leaves the invoiced-only box open, the client report leaves the category open, and the
    // unticked history box matches the closed rejection controls. If you change a default, check
    // it against UpdateControls.
    rbxByServiceDate->setChecked(true);
    rbxShowAllByClient->setChecked(true);
    chkShowInvoicedServicesOnly->setChecked(true);
    chkExcludeCompletedTasks->setChecked(true);
    ApplySiteSwitch(cbxLocation);
    // Must run before the lists are filled, because FillLists offers rejection kinds only when the
    // history box is not hidden.
    ApplyCountry();
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             rbxByServiceDate, rbxByInvoiceDate, rbxShowAllByClient, rbxShowClientOnly, rbxShowAllByPayor,
             rbxShowPayorOnly, chkShowRejectionHistory})
        connect(button, &QAbstractButton::toggled, this, [this] { edtStartDateChange(); });
    // The chosen rejection kind decides whether the code box is open, so it needs the same update
    // as the buttons.
    cbxRejectionType->OnChange = [this](QObject *) { edtStartDateChange(); };
}

TKalmoraReportClass TKalmoraUnpaidServicesReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraUnpaidServicesReport>;
}

// Takes the ready-made date range group and adds the overdue and attendance lines below its own
// rows.
QWidget *TKalmoraUnpaidServicesReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIUnpaidServicesLocal;
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  Unpaid revenue from"),
                                      {{&rbxByServiceDate, "rbxByServiceDate", " Based on service date"},
                                       {&rbxByInvoiceDate, "rbxByInvoiceDate", " Based on invoice date"}});
    // The cast is unchecked and relies on DateRangeGroup using a vertical box layout; a different
    // layout there would break the two lines below.
    auto *rows = static_cast<QVBoxLayout *>(group->layout());
    rows->addLayout(OverDueLine(group, &edtOverDueDays, QStringLiteral("  Only accounts over "), QStringLiteral("  days")));
    // The attendance range is optional: the initialisation sets no dates in it, and CheckDates
    // ignores it while both boxes are empty.
    rows->addLayout(AttendanceLine(group, &edtScheduleFrom, &edtScheduleTo));
    return group;
}

QWidget *TKalmoraUnpaidServicesReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIUnpaidServicesLocal;
    // Both country-dependent boxes are created for every country and hidden later, so the other
    // methods can use their pointers without null checks.
    return ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkOnlyShowDischargedIncidents, "chkOnlyShowDischargedIncidents", " Only show discharged incidents"},
         {&chkShowClientNotes, "chkShowClientNotes", " Show client notes"},
         {&chkShowInvoicedServicesOnly, "chkShowInvoicedServicesOnly", " Show invoiced services only"},
         {&chkShowRejectionHistory, "chkShowRejectionHistory", " Show rejection/held history"},
         {&chkShowServiceComment, "chkShowServiceComment", " Show service comment"},
         {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
         {&chkExcludeCompletedTasks, "chkExcludeCompletedTasks", " Exclude completed tasks"},
         {&chkIncludeZeroCharges, "chkIncludeZeroCharges", " Include zero dollar charges"}});
}

// The thirteen lists, then the rejection/held list beside its code box.
QWidget *TKalmoraUnpaidServicesReportModuleForm::BuildListGroup()
{
    using namespace ReportUIUnpaidServicesLocal;
    using enum TOptionList;
    QGroupBox *group = OptionListGroup({{Provider}, {Division}, {Location}, {ContactLogCategory},
                                        {CollectionStatus}, {CollectionRep}, {Payor}, {Adjuster}, {Client},
                                        {FeeType}, {Network}, {PayorBillingKind}, {Zone}});
    // An unchecked cast again: the group made by OptionListGroup has to use a grid for the extra
    // row to be added.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    cbxRejectionType = Named(new TKComboBox(group), "cbxRejectionType");
    edtRejectionCode = Named(new QLineEdit(group), "edtRejectionCode");
    edtRejectionCode->setMaxLength(16);
    lblRejectionType = CaptionFor(cbxRejectionType, QStringLiteral("  Show Rejected/Held Fees"));
    auto *rejection = new QHBoxLayout;
    rejection->addWidget(cbxRejectionType, 1);
    rejection->addWidget(edtRejectionCode);
    // The row number is taken once, before anything is added, because adding the label raises
    // rowCount. Asking again would put the list one row below its caption.
    const int row = grid->rowCount();
    grid->addWidget(lblRejectionType, row, 0);
    grid->addLayout(rejection, row, 1);
    // The code is kept in capitals as it is typed.
    connect(edtRejectionCode, &QLineEdit::textEdited, this, [this](const QString &AText) {
        // setText moves the cursor to the end, so its place is saved and restored; typing "b" in
        // the middle of "AC" leaves the cursor after the new "B". setText does not emit
        // textEdited, so the handler does not call itself.
        const int at = edtRejectionCode->cursorPosition();
        edtRejectionCode->setText(AText.toUpper());
        edtRejectionCode->setCursorPosition(at);
    });
    // Starts closed because the history box starts unticked; UpdateControls opens these controls
    // once it is ticked.
    for (QWidget *w : std::initializer_list<QWidget *>{lblRejectionType, cbxRejectionType, edtRejectionCode})
        w->setEnabled(false);
    return group;
}

// Predictive values in the United States (not in the special edition), the
// rejection/held history in Canada.
void TKalmoraUnpaidServicesReportModuleForm::ApplyCountry()
{
    const TKalmoraGlobalResources *global = GlobalResources();
    // Without global resources the country is 0, which matches neither test below, so both
    // country-dependent boxes are hidden.
    const int country = global ? global->CountryID() : 0;
    chkUsePredictiveValues->setEnabled(!(Resources() && Resources()->IsVelmara()));
    // The explicit setVisible calls settle what isHidden returns later. isVisible would not serve,
    // since it is also false while the dialog itself is not on screen.
    chkUsePredictiveValues->setVisible(country == 2);
    chkShowRejectionHistory->setVisible(country == 1);
    for (QWidget *w : std::initializer_list<QWidget *>{lblRejectionType, cbxRejectionType, edtRejectionCode})
        w->setVisible(country != 2);
}

// The base class initialises first, then dates and lists are set under the FUpdating flag.
void TKalmoraUnpaidServicesReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReceivableOptionsFormW::KCustomModuleFormViewInitialize(Sender, AModule);
    // While this is set UpdateControls returns at once, so a change raised by the filling cannot
    // act on half-filled lists.
    FUpdating = true;
    // The guard clears the flag however the method is left, including by an exception. A flag left
    // set would freeze the enabled states for good.
    const auto done = qScopeGuard([this] { FUpdating = false; });
    edtStartDate->SetAsDate(TKalmoraCustomReportResources::GetFarBackDate());
    edtEndDate->SetAsDate(QDate::currentDate());
    edtOverDueDays->setValue(0);
    FillLists();
}

void TKalmoraUnpaidServicesReportModuleForm::FillLists()
{
    // In the order the receivable screens have always asked the server.
    FillOptionLists({cbxPayor, cbxClient, cbxPayorBillingKind, cbxProvider, cbxAdjuster, cbxCollectionStatus,
                     cbxCollectionRep, cbxContactLogCategory, cbxDivision, cbxNetwork, cbxLocation, cbxZone,
                     cbxFeeType});
    // The rejections are the remittances' denials; no held fees are kept, so
    // the held kinds are not offered.
    if (!chkShowRejectionHistory->isHidden()) {
        // The number after the equals sign is the value UpdateControls compares, so the numbers
        // must stay in step with its test.
        cbxRejectionType->SetItems({QStringLiteral("Have been rejected at least once=1"),
                                    QStringLiteral("Have a specific rejection code=2"),
                                    QStringLiteral("Only the most recent rejected code=3"),
                                    QStringLiteral("Only unpaid items that are currently rejected=4")});
        // Selects the first entry, value 1, which needs no code, so the code box stays closed
        // until another kind is picked.
        cbxRejectionType->SetItemIndex(0);
    }
}

// Despite its name, this is the handler for the seven connected buttons and the rejection list.
void TKalmoraUnpaidServicesReportModuleForm::edtStartDateChange()
{
    UpdateControls();
}

// Recomputes the enabled states from the current ticks and the rejection kind, leaving the ticks
// and choices themselves alone.
void TKalmoraUnpaidServicesReportModuleForm::UpdateControls()
{
    if (FUpdating)
        return;
    // By invoice date the box has no say: it is disabled, and CopyOptions sends true whatever its
    // tick.
    chkShowInvoicedServicesOnly->setEnabled(rbxByServiceDate->isChecked());
    // Where the history box is hidden, the rejection controls are left closed, as they were built.
    if (!chkShowRejectionHistory->isHidden()) {
        const bool history = chkShowRejectionHistory->isChecked();
        lblRejectionType->setEnabled(history);
        cbxRejectionType->setEnabled(history);
        const int type = VarToInt(cbxRejectionType->AsValue());
        // A code can be typed only with the history ticked and a kind that uses one. Of the kinds
        // FillLists offers that is 2, so 1, 3 and 4 close the box.
        edtRejectionCode->setEnabled(history && (type == 2 || type == 6));
    }
    // The category applies to the two client report types only. Choosing a payor type closes it,
    // and the completed-tasks box with it.
    cbxContactLogCategory->setEnabled(rbxShowAllByClient->isChecked() || rbxShowClientOnly->isChecked());
    chkExcludeCompletedTasks->setEnabled(cbxContactLogCategory->isEnabled());
}

// Checks the main range, which is required, and the attendance range, which is required only once
// it has been started.
bool TKalmoraUnpaidServicesReportModuleForm::CheckDates()
{
    const auto missing = [](TKCalendarEdit *AEdit) { return !AEdit->AsDate().isValid(); };
    // Tests the text and not the date, so an entry that is not a valid date still counts as
    // started and is reported instead of being ignored.
    const bool attendance = !edtScheduleFrom->Text().isEmpty() || !edtScheduleTo->Text().isEmpty();
    // If only the first attendance date is filled in, the row for the second one fails with "End
    // date is missing." A range that starts and ends on the same day passes.
    return PassesChecks({
        {missing(edtStartDate), "Start date is missing.", edtStartDate},
        {missing(edtEndDate), "End date is missing.", edtEndDate},
        {edtStartDate->AsDate() > edtEndDate->AsDate(), "The ending date cannot be earlier than starting date.",
         edtEndDate},
        {attendance && missing(edtScheduleFrom), "Start date is missing.", edtScheduleFrom},
        {attendance && missing(edtScheduleTo), "End date is missing.", edtScheduleTo},
        {attendance && edtScheduleFrom->AsDate() > edtScheduleTo->AsDate(),
         "The ending date cannot be earlier than starting date.", edtScheduleFrom},
    });
}

bool TKalmoraUnpaidServicesReportModuleForm::CheckOptions()
{
    if (!CheckDates())
        return false;
    // The checks run from left to right and stop at the first group that fails. The location check
    // therefore runs only after the lists above it have passed, and the zone check only after the
    // location is allowed.
    return RequiredLists({{cbxContactLogCategory, "Contact log category is missing."},
                          {cbxPayor, "Payor is missing."},
                          {cbxPayorBillingKind, "Payor billing kind is missing."},
                          {cbxClient, "Client is missing."},
                          {cbxProvider, "Provider is missing."},
                          {cbxAdjuster, "Adjuster is missing."},
                          {cbxCollectionStatus, "Collection status is missing."},
                          {cbxFeeType, "Service type is missing."},
                          {cbxCollectionRep, "Collection representative is missing."},
                          {cbxDivision, "Division is missing."},
                          {cbxNetwork, "Network is missing."}}) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Unpaid Services report at this location.")) &&
           RequiredLists({{cbxZone, "Zone is missing."}});
}

// Expects CheckOptions to have passed, because it copies the dates and choices without testing
// them again.
void TKalmoraUnpaidServicesReportModuleForm::CopyOptions(TKalmoraCustomUnpaidServicesReport *AReport)
{
    using namespace ReportUIUnpaidServicesLocal;
    AReport->StartDate = edtStartDate->AsDate();
    AReport->EndDate = edtEndDate->AsDate();
    AReport->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
    AReport->OverDueDays = edtOverDueDays->value();
    AReport->ScheduleFrom = edtScheduleFrom->AsDate();
    AReport->ScheduleTo = edtScheduleTo->AsDate();
    // Works on the two fields of the report, so both must be filled in before this call.
    CloseAttendanceSpan(AReport->ScheduleFrom, AReport->ScheduleTo);
    // Three of the four buttons are passed; the payor-only type is what remains when none of them
    // is ticked.
    AReport->ReportType = ReportType(rbxShowAllByClient, rbxShowClientOnly, rbxShowAllByPayor);
    // An unpaid service listed by invoice date counts as invoiced, so that button forces true even
    // if the box is unticked.
    AReport->ShowInvoicedServicesOnly = rbxByInvoiceDate->isChecked() || chkShowInvoicedServicesOnly->isChecked();
    AReport->ShowDischargedIncidentsOnly = chkOnlyShowDischargedIncidents->isChecked();
    AReport->ShowClientNotes = chkShowClientNotes->isChecked();
    AReport->ShowServiceComment = chkShowServiceComment->isChecked();
    AReport->IncludeZeroCharges = chkIncludeZeroCharges->isChecked();
    // Hiding a box does not clear its tick, so visibility is tested as well; otherwise a setting
    // the user cannot see could reach the report.
    AReport->UsePredictiveValues = Ticked(chkUsePredictiveValues) && !chkUsePredictiveValues->isHidden();
    AReport->ExcludeCompletedTasks = Ticked(chkExcludeCompletedTasks);
    AReport->ShowRejectionHistory = chkShowRejectionHistory->isChecked() && !chkShowRejectionHistory->isHidden();
    // While their controls are off the rejection type and code go as none.
    CopyEnabledChoices({{cbxRejectionType, &AReport->RejectionTypeID, &AReport->RejectionTypeName}});
    // Trimmed and put in capitals once more, because the handler on the box reacts only to typing
    // and keeps spaces: " a12 " is sent as "A12".
    AReport->RejectionCode = edtRejectionCode->isEnabled() ? edtRejectionCode->text().trimmed().toUpper() : QString();
    CopyContactLogCategory(AReport->ContactLogCategoryID, AReport->ContactLogCategoryName);
    CopyEnabledChoices({{cbxLocation, &AReport->Location.ID, &AReport->Location.Name}});
    // These lists are never disabled by UpdateControls, so they are copied as shown; the
    // rejection, category and location lists above go through separate calls.
    CopyShownChoices({{cbxPayor, &AReport->Payor.ID, &AReport->Payor.Name},
                      {cbxPayorBillingKind, &AReport->PayorBillingKind.ID, &AReport->PayorBillingKind.Name},
                      {cbxClient, &AReport->Client.ID, &AReport->Client.Name},
                      {cbxProvider, &AReport->Provider.ID, &AReport->Provider.Name},
                      {cbxAdjuster, &AReport->Adjuster.ID, &AReport->Adjuster.Name},
                      {cbxCollectionStatus, &AReport->CollectionStatus.ID, &AReport->CollectionStatus.Name},
                      {cbxFeeType, &AReport->FeeType.ID, &AReport->FeeType.Name},
                      {cbxCollectionRep, &AReport->CollectionRep.ID, &AReport->CollectionRep.Name},
                      {cbxDivision, &AReport->Division.ID, &AReport->Division.Name},
                      {cbxNetwork, &AReport->Network.ID, &AReport->Network.Name},
                      {cbxZone, &AReport->Zone.ID, &AReport->Zone.Name}});
}

// Leaves the report untouched and returns false when a check fails.
bool TKalmoraUnpaidServicesReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // For a report of another class only the copying is skipped; the base class is still called
    // and gives the result.
    if (auto *report = ReportOfClass<TKalmoraUnpaidServicesReport>(AReport))
        CopyOptions(report);
    return TKalmoraReceivableOptionsFormW::ApplyOptions(AReport, AState);
}
