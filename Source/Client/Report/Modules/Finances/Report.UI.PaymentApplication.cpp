/*
 * Builds the options form of the payment application report and carries the user's choices into
 * the report object. The constructor creates the control groups, sets the defaults and only then
 * wires the change handlers; view initialization later fills the dates and lists while FUpdating
 * keeps those handlers quiet. After that, changes end in UpdateControls, which enables or disables
 * controls but leaves their values alone. ApplyOptions runs in a fixed order: the checks, then the
 * copy into the report, then the base class. Because a disabled control keeps its value, the copy
 * has to decide for itself what such a control means.
 */
#include "Modules/Finances/Report.UI.PaymentApplication.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.PaymentApplication.h"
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
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ReportUIPaymentApplicationLocal {

// Constructed during static initialization, so no function here has to mention the module class to
// bring it in.
const TKalmoraModuleRegistrar<TKalmoraPaymentApplicationReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIPaymentApplicationLocal

// The members for the controls are null until AddColumns has evaluated the Build calls, so
// everything that touches a control comes after it. Defaults are set before the handlers are
// connected; otherwise each setChecked on a wired button would run UpdateControls on a half
// prepared form.
TKalmoraPaymentApplicationReportModuleForm::TKalmoraPaymentApplicationReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReceivableOptionsFormW(AOwner, AParent)
{
    using namespace ReportUIPaymentApplicationLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_404").OptionsCaption));
    actExport->setVisible(true);
    AddColumns(tshGeneral,
               {BuildDateGroup(), BuildDetailsGroup(),
                ButtonGroup<QRadioButton>(
                    QStringLiteral("Report Type "),
                    {{&rbxShowApplicationDetails, "rbxShowApplicationDetails", " Show application details"},
                     {&rbxShowProviderSummaryOnly, "rbxShowProviderSummaryOnly", " Show provider summary only"}})},
               {BuildListGroup()});
    // Gives DateType 1 in CopyOptions unless the user picks another basis.
    rbxByPaymentDate->setChecked(true);
    rbxShowApplicationDetails->setChecked(true);
    // With both payment kinds ticked, an untouched form passes the last test in CheckDates, which
    // wants at least one of them.
    for (QCheckBox *box : {chkShowClientPayments, chkShowPayorPayments, chkIncludeAdjustments})
        box->setChecked(true);
    // Matches chkIncludePerformedServices, which starts unticked. UpdateControls keeps the pair in
    // step with that box from the first change on.
    edtPerformedFrom->setEnabled(false);
    edtPerformedTo->setEnabled(false);
    ApplySiteSwitch(cbxLocation);
    // Tests the pointer first: with no Resources() the box stays usable, and only a true
    // IsVelmara() disables it. UpdateControls does not touch this box, so the state set here
    // lasts.
    chkUsePredictiveValues->setEnabled(!(Resources() && Resources()->IsVelmara()));
    // One handler serves the dates and the two lists; the sender is ignored because UpdateControls
    // works out everything again from the current state.
    const auto changed = [this](QObject *) { edtStartDateChange(); };
    for (TKCalendarEdit *date : {edtStartDate, edtEndDate, edtPerformedFrom, edtPerformedTo})
        date->OnChange = changed;
    // These two lists matter to other controls: the provider value decides on
    // chkProviderIndividually, the payment method value on chkIncludeAdjustments.
    cbxProvider->OnChange = changed;
    cbxPaymentMethod->OnChange = changed;
    // The element type is spelled out because check boxes and radio buttons have no common type a
    // plain braced list could deduce. Switching between the two radio buttons emits toggled from
    // both, so the handler runs twice, which is harmless as it only recomputes.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             chkShowClientPayments, chkShowPayorPayments, rbxShowApplicationDetails, rbxShowProviderSummaryOnly})
        connect(button, &QAbstractButton::toggled, this, [this] { edtStartDateChange(); });
    // toggled also fires when code changes the box, so the dates are seeded then too, not just on
    // a mouse click.
    connect(chkIncludePerformedServices, &QAbstractButton::toggled, this, [this] { chkIncludePerformedServicesClick(); });
}

// Must name the class that ApplyOptions asks ReportOfClass for. If the two differ, the cast there
// yields null and the options are not copied.
TKalmoraReportClass TKalmoraPaymentApplicationReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPaymentApplicationReport>;
}

QWidget *TKalmoraPaymentApplicationReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIPaymentApplicationLocal;
    // The helper receives the addresses of the members and fills them in. The three buttons stand
    // in the order of the DateType values 1, 2 and 3 that CopyOptions derives from them.
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  Include payments from"),
                                      {{&rbxByPaymentDate, "rbxByPaymentDate", " Date of payment"},
                                       {&rbxByApplicationDate, "rbxByApplicationDate", " Date of payment application"},
                                       {&rbxByEntryDate, "rbxByEntryDate", " Date of entry"}});
    return group;
}

QWidget *TKalmoraPaymentApplicationReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIPaymentApplicationLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    // The check boxes are added in two calls so that the service date line lands directly under
    // the box that switches it on.
    AddButtons<QCheckBox>(rows, {{&chkSummarizeByDesc, "chkSummarizeByDesc", " Summarize by payment description"},
                                 {&chkOnlySubTotals, "chkOnlySubTotals", " Only print client sub-totals"},
                                 {&chkIncludePerformedServices, "chkIncludePerformedServices",
                                  " Only include payments against services performed"}});
    edtPerformedFrom = Named(new TKCalendarEdit(group), "edtPerformedFrom");
    edtPerformedTo = Named(new TKCalendarEdit(group), "edtPerformedTo");
    rows->addLayout(SpanLine(edtPerformedFrom, QStringLiteral("  Include services from"), edtPerformedTo,
                             QStringLiteral("to")));
    AddButtons<QCheckBox>(rows, {{&chkSplitTaxes, "chkSplitTaxes", " Show taxes independently"},
                                 {&chkIncludeUnappliedPayments, "chkIncludeUnappliedPayments", " Include unapplied payments"},
                                 {&chkShowClientPayments, "chkShowClientPayments", " Show client payments"},
                                 {&chkShowPayorPayments, "chkShowPayorPayments", " Show payor payments"},
                                 {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"}});
    return group;
}

// Lays out the filter lists, then adds two controls the list helper does not provide: the
// adjustments box and the description field. Both need the finished grid, so they come after
// OptionListGroup.
QWidget *TKalmoraPaymentApplicationReportModuleForm::BuildListGroup()
{
    using namespace ReportUIPaymentApplicationLocal;
    // Created ahead of the group because it is handed in as the companion of the Provider list.
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    using enum TOptionList;
    QGroupBox *group = OptionListGroup({{Provider, chkProviderIndividually}, {Payor}, {PaymentMethod}, {Division},
                                        {Location}, {User},
                                        OwnList(&cbxService, "cbxService", "  Service"),
                                        {Network}, {PayorBillingKind}, {Client}, {FeeType}, {LedgerAccount},
                                        {CollectionStatus}, {Zone},
                                        OwnList(&cbxProviderType, "cbxProviderType", "  Provider Type"),
                                        OwnList(&cbxTreatmentLocation, "cbxTreatmentLocation", "  Treatment Location")});
    // An unchecked cast: it holds only while OptionListGroup gives its box a grid layout.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    // " With adjustments" sits beside the payment method list.
    chkIncludeAdjustments = Named(new QCheckBox(QStringLiteral(" With adjustments")), "chkIncludeAdjustments");
    // Despite its name this is the item index of the list within the grid, not a row;
    // getItemPosition turns it into the row. Looking it up keeps the box beside its list when
    // lists are added or reordered above it.
    const int methodRow = grid->indexOf(cbxPaymentMethod);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(methodRow, &row, &column, &rowSpan, &columnSpan);
    grid->addWidget(chkIncludeAdjustments, row, 2);
    edtPaymentDesc = Named(new QLineEdit(group), "edtPaymentDesc");
    // Read once, before anything is added. With 16 rows it is 16, and the caption creates that
    // row; asking rowCount() again for the field would give 17 and put it one row lower than its
    // caption.
    const int last = grid->rowCount();
    grid->addWidget(CaptionFor(edtPaymentDesc, QStringLiteral("  Payment Description")), last, 0);
    grid->addWidget(edtPaymentDesc, last, 1);
    return group;
}

// Runs the base initialization first, then sets the period and the list contents as one silent
// step.
void TKalmoraPaymentApplicationReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReceivableOptionsFormW::KCustomModuleFormViewInitialize(Sender, AModule);
    // Setting dates and items can raise OnChange; with the flag up, edtStartDateChange ignores it,
    // so UpdateControls does not judge half filled lists. The guard lowers the flag on every way
    // out, an exception included; left up, it would block UpdateControls for good.
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    SetPeriodToToday(edtStartDate, edtEndDate);
    FillLists();
}

// Lists shared with other forms go through FillOptionLists, while the three declared by this form
// are filled by hand in between. The calls are split into several pieces only to keep that request
// order.
void TKalmoraPaymentApplicationReportModuleForm::FillLists()
{
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    // In the order the lists have always asked the server.
    FillOptionLists({cbxPayor, cbxClient, cbxPayorBillingKind, cbxProvider, cbxCollectionStatus, cbxDivision, cbxNetwork,
                     cbxLocation, cbxZone, cbxLedgerAccount, cbxFeeType});
    cbxService->SetItems(VarToLines(LookUpFees(-1, true)));
    cbxProviderType->SetItems(ListLines(lookup, QStringLiteral("ProviderTypes")));
    FillOptionLists({cbxPaymentMethod});
    cbxTreatmentLocation->SetItems(ListLines(lookup, QStringLiteral("TreatmentLocations")));
    FillOptionLists({cbxUser});
    // The All entries go in after the items, since the lists must have their content first.
    AddItemAllToOptionList(cbxService, QStringLiteral("All Services"), true);
    AddItemAllToOptionList(cbxProviderType, QStringLiteral("All Provider Types"), true);
    AddItemAllToOptionList(cbxTreatmentLocation, QStringLiteral("All Treatment Locations"), true);
}

// Handler for far more than its name says: all four dates, the provider and payment method lists,
// and the payment kind and report type buttons.
void TKalmoraPaymentApplicationReportModuleForm::edtStartDateChange()
{
    if (!FUpdating)
        UpdateControls();
}

// Ticking the box copies the payment period into the service period as a starting point. With
// payments from 1 to 31 March, the services also get 1 to 31 March. This happens at each tick, so
// a service range typed earlier is overwritten when the box is unticked and ticked again;
// unticking alone leaves the dates as they are.
void TKalmoraPaymentApplicationReportModuleForm::chkIncludePerformedServicesClick()
{
    if (chkIncludePerformedServices->isChecked()) {
        // An empty payment date is not copied, so the service date keeps what it had.
        if (!edtStartDate->Text().isEmpty())
            edtPerformedFrom->SetAsDate(edtStartDate->AsDate());
        if (!edtEndDate->Text().isEmpty())
            edtPerformedTo->SetAsDate(edtEndDate->AsDate());
    }
    // Needed after the seeding to enable or disable the two service dates.
    if (!FUpdating)
        UpdateControls();
}

// Derives the enabled state of the dependent controls from the current values. Several lines read
// isEnabled() of a control set a few lines earlier, so their order counts. It can run any number
// of times with the same outcome.
void TKalmoraPaymentApplicationReportModuleForm::UpdateControls()
{
    if (FUpdating)
        return;
    // In the export state the report type cannot be changed; the lines below take this button's
    // enabled state as the sign of that.
    rbxShowApplicationDetails->setEnabled(State() != rsExport);
    rbxShowProviderSummaryOnly->setEnabled(rbxShowApplicationDetails->isEnabled());
    cbxPaymentMethod->setEnabled(chkShowClientPayments->isChecked() || chkShowPayorPayments->isChecked());
    // Reads the state the previous line has just set, so it must stay below it. CopyOptions takes
    // the disabled box as a yes.
    chkIncludeAdjustments->setEnabled(cbxPaymentMethod->isEnabled() && !cbxPaymentMethod->AsValue().isEmpty());
    // Needs the button both enabled and checked. While exporting with details selected it is
    // false, so the summary and sub-total boxes go off, yet chkSplitTaxes stays usable because it
    // looks at the check mark alone.
    const bool details = rbxShowApplicationDetails->isEnabled() && rbxShowApplicationDetails->isChecked();
    chkSummarizeByDesc->setEnabled(details);
    chkOnlySubTotals->setEnabled(details);
    chkSplitTaxes->setEnabled(rbxShowApplicationDetails->isChecked());
    // When this list goes off it keeps its last choice; CopyOptions replaces that choice instead
    // of reading it.
    cbxPayor->setEnabled(chkShowPayorPayments->isChecked());
    // Splitting by provider applies only while the provider value is -1; picking one provider, say
    // 7, turns the box off.
    chkProviderIndividually->setEnabled(rbxShowApplicationDetails->isEnabled() && VarToInt(cbxProvider->AsValue()) == -1);
    edtPerformedFrom->setEnabled(chkIncludePerformedServices->isChecked());
    edtPerformedTo->setEnabled(chkIncludePerformedServices->isChecked());
}

// Each entry holds a condition that is true on failure, the message and the control concerned. The
// conditions are all worked out before PassesChecks is called, so the comparisons also run on
// missing dates. QDate sorts an invalid date before any valid one: with a start but no end, both
// the missing test and the order test are true.
bool TKalmoraPaymentApplicationReportModuleForm::CheckDates()
{
    // Missing means that no valid date can be read, which is wider than an empty field.
    const auto missing = [](TKCalendarEdit *AEdit) { return !AEdit->AsDate().isValid(); };
    const bool performed = (edtPerformedFrom->isEnabled() && !edtPerformedFrom->Text().isEmpty()) ||
                           !edtPerformedTo->Text().isEmpty();
    return PassesChecks({
        {missing(edtStartDate), "Start date is missing.", edtStartDate},
        {missing(edtEndDate), "End date is missing.", edtEndDate},
        {edtStartDate->AsDate() > edtEndDate->AsDate(), "The ending date cannot be earlier than starting date.",
         edtEndDate},
        {performed && missing(edtPerformedFrom), "Start date is missing.", edtPerformedFrom},
        {performed && missing(edtPerformedTo), "End date is missing.", edtPerformedTo},
        {performed && edtPerformedFrom->AsDate() > edtPerformedTo->AsDate(),
         "The ending date cannot be earlier than starting date.", edtPerformedFrom},
        {!chkShowClientPayments->isChecked() && !chkShowPayorPayments->isChecked(),
         "Choose client and/or payor payment(s).", chkShowClientPayments},
    });
}

// Checks from the general to the particular: dates, then the required lists, then the right to the
// chosen location. Each stage runs only if the one before passed. cbxLocation is not among the
// required lists; the rights check alone deals with it.
bool TKalmoraPaymentApplicationReportModuleForm::CheckOptions()
{
    if (!CheckDates())
        return false;
    return RequiredLists({{cbxPayor, "Payor is missing."},
                          {cbxPayorBillingKind, "Payor billing kind is missing."},
                          {cbxClient, "Client is missing."},
                          {cbxLedgerAccount, "Ledger account must NOT be blank!"},
                          {cbxFeeType, "Service type is missing."},
                          {cbxPaymentMethod, "Payment method is missing."},
                          {cbxService, "Service is missing."},
                          {cbxProviderType, "Provider type is missing."},
                          {cbxNetwork, "Network is missing."},
                          {cbxProvider, "Provider is missing."},
                          {cbxDivision, "Division is missing."},
                          {cbxCollectionStatus, "Collection status is missing."},
                          {cbxUser, "User is missing"},
                          {cbxTreatmentLocation, "Treatment location is missing"},
                          {cbxZone, "Zone is missing."}}) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Payment Application report at this location."));
}

// Expects CheckOptions to have passed and does no checking of its own. It writes every option
// anew, so nothing from an earlier run of the same report object survives in these fields.
void TKalmoraPaymentApplicationReportModuleForm::CopyOptions(TKalmoraCustomPaymentApplicationReport *AReport)
{
    using namespace ReportUIPaymentApplicationLocal;
    AReport->StartDate = edtStartDate->AsDate();
    AReport->EndDate = edtEndDate->AsDate();
    // Date of payment is 1, date of application 2; anything else counts as date of entry, 3.
    AReport->DateType = rbxByPaymentDate->isChecked() ? 1 : rbxByApplicationDate->isChecked() ? 2 : 3;
    AReport->IncludePerformedServices = chkIncludePerformedServices->isChecked();
    // Without the option the services' range ends before it starts.
    AReport->PerformedFrom = AReport->IncludePerformedServices ? edtPerformedFrom->AsDate() : QDate::currentDate().addDays(1);
    // On 10 May, with the option off, the range runs from 11 May to 10 May, so no date lies in it.
    AReport->PerformedTo = AReport->IncludePerformedServices ? edtPerformedTo->AsDate() : QDate::currentDate();
    AReport->ShowApplicationDetails = rbxShowApplicationDetails->isChecked();
    AReport->ShowProviderSummaryOnly = rbxShowProviderSummaryOnly->isChecked();
    AReport->ShowClientPayments = chkShowClientPayments->isChecked();
    AReport->ShowPayorPayments = chkShowPayorPayments->isChecked();
    AReport->IncludeUnappliedPayments = chkIncludeUnappliedPayments->isChecked();
    // Disabling a box does not untick it, so these five, which can be disabled while ticked, are
    // read through Ticked and not through isChecked.
    AReport->SplitTaxes = Ticked(chkSplitTaxes);
    AReport->OnlySubTotals = Ticked(chkOnlySubTotals);
    AReport->ShowSummaryByDescription = Ticked(chkSummarizeByDesc);
    AReport->UsePredictiveValues = Ticked(chkUsePredictiveValues);
    AReport->ProviderIndividually = Ticked(chkProviderIndividually);
    // False in one case only: the box is enabled and unticked. Without a chosen payment method the
    // box is disabled and adjustments are included.
    AReport->IncludeAdjustments = !chkIncludeAdjustments->isEnabled() || chkIncludeAdjustments->isChecked();
    // A description made of blanks alone becomes empty.
    AReport->PaymentDescription = edtPaymentDesc->text().trimmed();
    // A disabled payor list may still hold an old choice. If payor 12 was picked and payor
    // payments were then unticked, the report gets -1 and not 12.
    if (cbxPayor->isEnabled())
        CopyShownChoices({{cbxPayor, &AReport->Payor.ID, &AReport->Payor.Name}});
    else
        std::tie(AReport->Payor.ID, AReport->Payor.Name) = std::pair(-1, QStringLiteral("All Clients"));
    CopyEnabledChoices({{cbxLocation, &AReport->Location.ID, &AReport->Location.Name}});
    CopyShownChoices({{cbxPayorBillingKind, &AReport->PayorBillingKind.ID, &AReport->PayorBillingKind.Name},
                      {cbxClient, &AReport->Client.ID, &AReport->Client.Name},
                      {cbxLedgerAccount, &AReport->LedgerAccount.ID, &AReport->LedgerAccount.Name},
                      {cbxFeeType, &AReport->FeeType.ID, &AReport->FeeType.Name},
                      {cbxPaymentMethod, &AReport->PaymentMethod.ID, &AReport->PaymentMethod.Name},
                      {cbxService, &AReport->Service.ID, &AReport->Service.Name},
                      {cbxProviderType, &AReport->ProviderType.ID, &AReport->ProviderType.Name},
                      {cbxNetwork, &AReport->Network.ID, &AReport->Network.Name},
                      {cbxProvider, &AReport->Provider.ID, &AReport->Provider.Name},
                      {cbxDivision, &AReport->Division.ID, &AReport->Division.Name},
                      {cbxCollectionStatus, &AReport->CollectionStatus.ID, &AReport->CollectionStatus.Name},
                      {cbxUser, &AReport->User.ID, &AReport->User.Name},
                      {cbxTreatmentLocation, &AReport->TreatmentLocation.ID, &AReport->TreatmentLocation.Name},
                      {cbxZone, &AReport->Zone.ID, &AReport->Zone.Name}});
}

// Returns false before the report is touched when a check fails, so a refused form leaves the
// report as it was.
bool TKalmoraPaymentApplicationReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // A report of another class gives null here; the copy is skipped, but the base class still
    // gets its turn.
    if (auto *report = ReportOfClass<TKalmoraPaymentApplicationReport>(AReport))
        CopyOptions(report);
    return TKalmoraReceivableOptionsFormW::ApplyOptions(AReport, AState);
}
