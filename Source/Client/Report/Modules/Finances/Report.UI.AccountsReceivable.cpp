/*
 * Lets the user choose the dates, grouping, details and filters of the accounts receivable report,
 * checks them and copies them into the report object. The constructor builds three groups in one
 * column and the filter lists in another, sets the defaults and only then connects the buttons.
 * Opening the screen fills the lists with FUpdating set, so that UpdateControls runs once at the
 * end on complete data. When the options are applied, the dates are checked first, then the lists
 * and the location rights, and a failed check leaves the report untouched.
 */
#include "Modules/Finances/Report.UI.AccountsReceivable.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.AccountsReceivable.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Finances/Report.UI.ReceivableOptions.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ReportUIAccountsReceivableLocal {

const TKalmoraModuleRegistrar<TKalmoraAccountsReceivableReportModule> Registrar;

using namespace KalmoraReportControls;
using namespace KalmoraReceivableOptions;

} // namespace ReportUIAccountsReceivableLocal

TKalmoraAccountsReceivableReportModuleForm::TKalmoraAccountsReceivableReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReceivableOptionsFormW(AOwner, AParent)
{
    using namespace ReportUIAccountsReceivableLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_400").OptionsCaption));
    // The Build methods create the controls as their arguments are evaluated, so this call must
    // precede every line below that ticks or disables one.
    AddColumns(tshGeneral,
               {BuildDateGroup(),
                ReportTypeGroup(&rbxShowAllByClient, &rbxShowClientOnly, &rbxShowAllByPayor, &rbxShowPayorOnly),
                BuildDetailsGroup()},
               {BuildListGroup()});
    // The defaults are set before the signals are connected, so none of them triggers
    // UpdateControls.
    rbxByServiceDate->setChecked(true);
    rbxShowAllByClient->setChecked(true);
    for (QCheckBox *box : {chkUseShade, chkShowClientNotes, chkExcludeCompletedTasks})
        box->setChecked(true);
    // Matches the rule in UpdateControls, which has not run yet: grouping needs both the
    // all-by-payor type and summary only, and neither is chosen at the start.
    chkGroupClients->setEnabled(false);
    ApplySiteSwitch(cbxLocation);
    // Without resources the box stays enabled. UpdateControls does not touch it, so the state set
    // here is not undone there.
    chkUsePredictiveValues->setEnabled(!(Resources() && Resources()->IsVelmara()));
    // The toggled signal also follows setChecked, so changes made by code refresh the controls
    // too. Switching radio buttons fires it twice, once for the button going off and once for the
    // one going on, which does no harm because UpdateControls only works from the current state.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             rbxShowAllByClient, rbxShowClientOnly, rbxShowAllByPayor, rbxShowPayorOnly, chkShowSummaryOnly,
             chkShowPaymentHistory, chkShowInvoiceHistory, chkUseShade, chkShowClientNotes, chkUsePredictiveValues})
        connect(button, &QAbstractButton::toggled, this, [this] { edtAsOfDateChange(); });
}

// Must stay the class that ApplyOptions looks for, or the options would not be copied.
TKalmoraReportClass TKalmoraAccountsReceivableReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraAccountsReceivableReport>;
}

QWidget *TKalmoraAccountsReceivableReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIAccountsReceivableLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date "));
    auto *rows = new QVBoxLayout(group);
    edtAsOfDate = Named(new TKCalendarEdit(group), "edtAsOfDate");
    rows->addWidget(CaptionFor(edtAsOfDate, QStringLiteral("  Calculate A/R as of")));
    rows->addWidget(edtAsOfDate);
    // Neither button is ticked here; the constructor picks the service date, which ApplyOptions
    // reports as 1, with 2 for the entry date.
    AddButtons<QRadioButton>(rows, {{&rbxByEntryDate, "rbxByEntryDate", " By entry date"},
                                    {&rbxByServiceDate, "rbxByServiceDate", " By Date of Service, Invoice and Payment"}});
    rows->addLayout(OverDueLine(group, &edtOverDueDays, QStringLiteral("  Only A/R over "), QStringLiteral(" days due")));
    // The attendance dates are optional as a pair: CheckDates accepts both empty but not just one.
    rows->addLayout(AttendanceLine(group, &edtScheduleFrom, &edtScheduleTo));
    return group;
}

QWidget *TKalmoraAccountsReceivableReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIAccountsReceivableLocal;
    return ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkShowSummaryOnly, "chkShowSummaryOnly", " Show summary only "},
         {&chkShowPaymentHistory, "chkShowPaymentHistory", " Show payment history "},
         {&chkShowInvoiceHistory, "chkShowInvoiceHistory", " Show invoice history "},
         {&chkUseShade, "chkUseShade", " Use shading to separate invoices "},
         {&chkShowClientNotes, "chkShowClientNotes", " Show client notes "},
         {&chkOnlyShowDischargedIncidents, "chkOnlyShowDischargedIncidents", " Only show discharged incidents"},
         {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
         {&chkExcludeCompletedTasks, "chkExcludeCompletedTasks", " Exclude completed tasks"},
         {&chkGroupClients, "chkGroupClients", " Group clients together"}});
}

// The referral and balance type lists belong to this form and are filled one by one in FillLists;
// the others are named by kind and filled together there. The order here is separate from the
// order in which FillLists requests them.
QWidget *TKalmoraAccountsReceivableReportModuleForm::BuildListGroup()
{
    using namespace ReportUIAccountsReceivableLocal;
    using enum TOptionList;
    return OptionListGroup({{Provider}, {Division}, {Location}, {ContactLogCategory}, {CollectionStatus},
                            {CollectionRep},
                            OwnList(&cbxReferral, "cbxReferral", "  Referral"),
                            OwnList(&cbxBalanceType, "cbxBalanceType", "  Balance Type"),
                            {Adjuster}, {Payor}, {Client}, {Network}, {PayorBillingKind}, {Zone}});
}

void TKalmoraAccountsReceivableReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReceivableOptionsFormW::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        FUpdating = true;
        // Clears the flag when the block ends, even if filling a list throws; otherwise
        // UpdateControls would stay blocked for good.
        const auto done = qScopeGuard([this] { FUpdating = false; });
        edtAsOfDate->SetAsDate(QDate::currentDate());
        edtOverDueDays->setValue(0);
        FillLists();
    }
    // Stands outside the block because the guard must have cleared the flag first; inside it the
    // call would return at once.
    UpdateControls();
}

void TKalmoraAccountsReceivableReportModuleForm::FillLists()
{
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    // In the order the receivable screens have always asked the server.
    FillOptionLists({cbxPayor, cbxClient, cbxPayorBillingKind, cbxProvider, cbxAdjuster, cbxCollectionStatus,
                     cbxCollectionRep, cbxContactLogCategory, cbxDivision, cbxNetwork, cbxLocation, cbxZone});
    // These choices are fixed in the code, each a caption and its value joined by an equals sign,
    // so positive balances go by 2.
    cbxBalanceType->SetItems({QStringLiteral("Accounts with unapplied payments only=1"),
                              QStringLiteral("Accounts with positive balances only=2"),
                              QStringLiteral("Accounts with negative balances only=3")});
    // One list is joined from three lookups, doctors first and then two sets of contacts. Nothing
    // here removes an entry that turns up in more than one of them.
    cbxReferral->SetItems(ListLines(lookup, QStringLiteral("Doctors")) +
                          ListLines(lookup, QStringLiteral("Contact"), {QStringLiteral("AJ")}) +
                          ListLines(lookup, QStringLiteral("Contact"), {QStringLiteral("XX")}));
    AddItemAllToOptionList(cbxBalanceType, QStringLiteral("All Balance Types"), true);
    AddItemAllToOptionList(cbxReferral, QStringLiteral("All Referrals"), true);
}

// Despite its name this also handles the buttons: the constructor connects the type, summary,
// history, shading, notes and predictive boxes to it.
void TKalmoraAccountsReceivableReportModuleForm::edtAsOfDateChange()
{
    UpdateControls();
}

void TKalmoraAccountsReceivableReportModuleForm::UpdateControls()
{
    // Skips the refresh while the lists are being filled; KCustomModuleFormViewInitialize makes up
    // for it with one call afterwards.
    if (FUpdating)
        return;
    const bool details = !chkShowSummaryOnly->isChecked();
    chkShowPaymentHistory->setEnabled(details);
    chkShowInvoiceHistory->setEnabled(details);
    // Grouping is the reverse of the history boxes: with summary only ticked and all by payor
    // chosen it is enabled while both histories are disabled.
    chkGroupClients->setEnabled(rbxShowAllByPayor->isChecked() && !details);
    // Notes need a client-based type and a detailed report, so all by client with summary only
    // ticked disables them.
    chkShowClientNotes->setEnabled(details && (rbxShowAllByClient->isChecked() || rbxShowClientOnly->isChecked()));
    // Follows whether notes may be chosen, not whether they are ticked, so the category stays open
    // to change while the notes box is clear.
    cbxContactLogCategory->setEnabled(chkShowClientNotes->isEnabled());
    chkExcludeCompletedTasks->setEnabled(chkShowClientNotes->isEnabled());
}

bool TKalmoraAccountsReceivableReportModuleForm::CheckDates()
{
    const auto missing = [](TKCalendarEdit *AEdit) { return !AEdit->AsDate().isValid(); };
    // Looks at the text rather than the date, so an entry that is not a valid date still counts as
    // filled in and is then reported as missing. Text in either field makes both dates required.
    const bool attendance = !edtScheduleFrom->Text().isEmpty() || !edtScheduleTo->Text().isEmpty();
    // The conditions are all worked out before the call, so they must hold up on empty fields too.
    // From the 10th to the 5th of a month is refused, while the same day twice is accepted.
    return PassesChecks({
        {missing(edtAsOfDate), "Date is missing.", edtAsOfDate},
        {attendance && missing(edtScheduleFrom), "Date is missing.", edtScheduleFrom},
        {attendance && missing(edtScheduleTo), "Date is missing.", edtScheduleTo},
        {attendance && edtScheduleFrom->AsDate() > edtScheduleTo->AsDate(),
         "The ending date cannot be earlier than starting date.", edtScheduleFrom},
    });
}

bool TKalmoraAccountsReceivableReportModuleForm::CheckOptions()
{
    if (!CheckDates())
        return false;
    // The && operators stop at the first group that fails, so the location rights are checked only
    // once the ten lists before them pass, and division, zone and collection representative come
    // last. The location has no missing-value entry of its own in these lists.
    return RequiredLists({{cbxPayor, "Payor is missing."},
                          {cbxBalanceType, "Balance type is missing."},
                          {cbxClient, "Client is missing."},
                          {cbxContactLogCategory, "Contact log category is missing."},
                          {cbxAdjuster, "Adjuster is missing."},
                          {cbxPayorBillingKind, "Payor billing kind is missing."},
                          {cbxReferral, "Referral is missing."},
                          {cbxProvider, "Provider is missing."},
                          {cbxNetwork, "Network is missing."},
                          {cbxCollectionStatus, "Collection status is missing."}}) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Accounts Receivable report at this location.")) &&
           RequiredLists({{cbxDivision, "Division is missing."},
                          {cbxZone, "Zone is missing."},
                          {cbxCollectionRep, "Collection representative is missing."}});
}

bool TKalmoraAccountsReceivableReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using namespace ReportUIAccountsReceivableLocal;
    if (!CheckOptions())
        return false;
    // A report of another class gets none of these values, yet the base call at the end still
    // runs.
    if (auto *report = ReportOfClass<TKalmoraAccountsReceivableReport>(AReport)) {
        report->AsOfDate = edtAsOfDate->AsDate();
        report->OverDueDays = edtOverDueDays->value();
        report->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
        report->ScheduleFrom = edtScheduleFrom->AsDate();
        report->ScheduleTo = edtScheduleTo->AsDate();
        // Works on the report's own two dates, so both must be copied before it; with no
        // attendance dates entered they arrive here invalid.
        CloseAttendanceSpan(report->ScheduleFrom, report->ScheduleTo);
        // Three buttons are enough: when none of them is ticked, payor only is the type that
        // remains.
        report->ReportType = ReportType(rbxShowAllByClient, rbxShowClientOnly, rbxShowAllByPayor);
        // The boxes read with isChecked are ones that UpdateControls never disables; those it can
        // disable go through Ticked instead.
        report->ShowSummaryOnly = chkShowSummaryOnly->isChecked();
        report->ShowDischargedIncidentsOnly = chkOnlyShowDischargedIncidents->isChecked();
        report->UseShade = chkUseShade->isChecked();
        report->ShowPaymentHistory = Ticked(chkShowPaymentHistory);
        report->ShowInvoiceHistory = Ticked(chkShowInvoiceHistory);
        report->ShowClientNotes = Ticked(chkShowClientNotes);
        report->ExcludeCompletedTasks = Ticked(chkExcludeCompletedTasks);
        report->GroupClients = Ticked(chkGroupClients);
        // Asks for more than the tick: the box must also be shown on its page, since it is not
        // offered everywhere.
        report->UsePredictiveValues = Ticked(chkUsePredictiveValues) && ShownOnItsPage(chkUsePredictiveValues);
        CopyContactLogCategory(report->ContactLogCategoryID, report->ContactLogCategoryName);
        // Location goes through the enabled-based copy, unlike the lists below, which are copied
        // according to whether they are shown.
        CopyEnabledChoices({{cbxLocation, &report->Location.ID, &report->Location.Name}});
        // Each entry ties a list to the ID and the name of the same filter. A mismatched pair
        // would still compile, and the report would then filter by one thing and name another.
        CopyShownChoices({{cbxBalanceType, &report->BalanceTypeID, &report->BalanceTypeName},
                          {cbxPayor, &report->Payor.ID, &report->Payor.Name},
                          {cbxPayorBillingKind, &report->PayorBillingKind.ID, &report->PayorBillingKind.Name},
                          {cbxClient, &report->Client.ID, &report->Client.Name},
                          {cbxProvider, &report->Provider.ID, &report->Provider.Name},
                          {cbxAdjuster, &report->Adjuster.ID, &report->Adjuster.Name},
                          {cbxCollectionRep, &report->CollectionRep.ID, &report->CollectionRep.Name},
                          {cbxCollectionStatus, &report->CollectionStatus.ID, &report->CollectionStatus.Name},
                          {cbxReferral, &report->Referral.ID, &report->Referral.Name},
                          {cbxDivision, &report->Division.ID, &report->Division.Name},
                          {cbxNetwork, &report->Network.ID, &report->Network.Name},
                          {cbxZone, &report->Zone.ID, &report->Zone.Name}});
    }
    return TKalmoraReceivableOptionsFormW::ApplyOptions(AReport, AState);
}
