/*
 * Builds the options dialog of the unbilled services report, keeps its controls consistent and
 * moves the chosen settings into the report. The constructor creates the widgets and then connects
 * them, so the ticks set while building do not reach the change handler. Opening the view fills
 * the lists and default dates, and each connected change recomputes which controls are enabled.
 * Applying validates first, copies the settings only when the checks pass, and ends in the base
 * class. Switched-off payor, network, location and category lists are replaced by neutral values,
 * so an old choice in them cannot filter the report.
 */
#include "Modules/Finances/Report.UI.UnbilledServices.h"

#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Finances/Report.UnbilledServices.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIUnbilledServicesLocal {

// Constructed during static initialisation; no code refers to it by name, because constructing it
// is its whole purpose.
const TKalmoraModuleRegistrar<TKalmoraUnbilledServicesReportModule> Registrar;

using namespace KalmoraReportControls;

// An enabled list's value and shown text; a disabled one gives ADisabledID and no name.
TKalmoraReportOptionDialogModuleForm::TListChoice EnabledChoice(const TKComboBox *ACombo, int ADisabledID)
{
    // Qt also reports a widget as disabled while one of its parents is, so a list inside a
    // switched-off group counts as off too.
    if (!ACombo->isEnabled())
        return {ADisabledID, QString()};
    return {ACombo->AsInteger(), ACombo->AsText()};
}

} // namespace ReportUIUnbilledServicesLocal

// The Build methods run inside the AddColumns call and set the widget pointers. Everything after
// that call dereferences those pointers, so it has to stay below it.
TKalmoraUnbilledServicesReportModuleForm::TKalmoraUnbilledServicesReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleFormW(AOwner, AParent)
{
    // The caption comes from the module table row "M_406", the same code the module class in the
    // header passes to its template. Change both together.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_406").OptionsCaption));
    KalmoraReportControls::AddColumns(tshGeneral, {BuildDateGroup(), BuildDetailsGroup()}, {BuildShowGroup()});
    ApplySiteSwitch(cbxLocation);
    // Without resources the test is false and the box stays enabled; it is switched off only when
    // IsVelmara says so.
    chkUsePredictiveValues->setEnabled(!(Resources() && Resources()->IsVelmara()));
    // Switching between two radio buttons emits toggled from both, so the handler runs twice. That
    // does no harm, because UpdateControls works out each state afresh.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             rbxShowDetailsAndSummary, rbxShowSummaryOnly, chkShowClientServices, chkShowPayorServices})
        connect(button, &QAbstractButton::toggled, this, [this] { rbxShowDetailsAndSummaryClick(); });
    // The provider list matters here because its value decides whether the "Individually" box is
    // available.
    cbxProvider->OnChange = [this](QObject *) { rbxShowDetailsAndSummaryClick(); };
}

TKalmoraReportClass TKalmoraUnbilledServicesReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraUnbilledServicesReport>;
}

// Stacks the date box and the details-or-summary box in one plain container, so that AddColumns
// can place them as a single item.
QWidget *TKalmoraUnbilledServicesReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIUnbilledServicesLocal;
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    // The container draws no frame, so its own margins would only push the two boxes out of line
    // with the other groups.
    rows->setContentsMargins(0, 0, 0, 0);
    auto *dates = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *dateRows = new QVBoxLayout(dates);
    edtAsOfDate = Named(new TKCalendarEdit(dates), "edtAsOfDate");
    edtUpUntilDate = Named(new TKCalendarEdit(dates), "edtUpUntilDate");
    edtPriorToDate = Named(new TKCalendarEdit(dates), "edtPriorToDate");
    dateRows->addWidget(CaptionFor(edtAsOfDate, QStringLiteral("  All unbilled services as of")));
    dateRows->addWidget(edtAsOfDate);
    AddButtons<QRadioButton>(dateRows, {{&rbxByServiceDate, "rbxByServiceDate", " Services taking place as of this date"},
                                        {&rbxByEntryDate, "rbxByEntryDate", " Services entered as of this date"}});
    dateRows->addWidget(CaptionFor(edtUpUntilDate, QStringLiteral("  Include services up until")));
    dateRows->addWidget(edtUpUntilDate);
    dateRows->addWidget(CaptionFor(edtPriorToDate, QStringLiteral("  Exclude services prior to")));
    dateRows->addWidget(edtPriorToDate);
    rows->addWidget(dates);
    rows->addWidget(DetailsOrSummaryGroup(&rbxShowDetailsAndSummary, &rbxShowSummaryOnly));
    // One of the two date buttons has to start ticked: ApplyOptions reads only this one and takes
    // an unticked state to mean entry date.
    rbxByServiceDate->setChecked(true);
    return box;
}

QWidget *TKalmoraUnbilledServicesReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIUnbilledServicesLocal;
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    // Each row gives the member to set, the object name and the caption. The members are null
    // until this call, so the default ticks below must follow it.
    rows->addWidget(ButtonGroup<QCheckBox>(QStringLiteral("Details "),
                          {{&chkShowClientServices, "chkShowClientServices", " Show client services"},
                           {&chkShowPayorServices, "chkShowPayorServices", " Show payor services"},
                           {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
                           {&chkSplitTaxes, "chkSplitTaxes", " Show taxes independently"},
                           {&chkShowDiagnosisInfo, "chkShowDiagnosisInfo", " Show injury-related info"},
                           {&chkShowClientNotes, "chkShowClientNotes", " Show client notes "},
                           {&chkIncludeZeroCharges, "chkIncludeZeroCharges", " Include zero dollar charges"},
                           {&chkExcludeCompletedTasks, "chkExcludeCompletedTasks", " Exclude completed tasks"},
                           {&chkShowBillingRuleNotes, "chkShowBillingRuleNotes", " Show billing rule notes"},
                           {&chkOnlyNoneInvoiceClients, "chkOnlyNoneInvoiceClients", " Only show do not invoice clients"},
                           {&chkOnlyUnsignedCharges, "chkOnlyUnsignedCharges", " Only show Unsigned charges"},
                           {&chkUseActualFeeCode, "chkUseActualFeeCode", " Use actual fee code"}}));
    rows->addWidget(ButtonGroup<QRadioButton>(QStringLiteral("Display Order "),
                                              {{&rbxShowByPayor, "rbxShowByPayor", " Show services by payor"},
                                               {&rbxShowByClient, "rbxShowByClient", " Show services by client"}}));
    // Both service kinds start ticked; with neither, CheckDates refuses the options.
    chkShowClientServices->setChecked(true);
    chkShowPayorServices->setChecked(true);
    chkExcludeCompletedTasks->setChecked(true);
    rbxShowByPayor->setChecked(true);
    return box;
}

QWidget *TKalmoraUnbilledServicesReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIUnbilledServicesLocal;
    // Created before the group because it is handed over as the companion of the Provider entry.
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    using enum TOptionList;
    // The category and location entries pass their own member, name and caption; the others are
    // named by kind alone. The same two lists are also filled separately when the view is
    // initialised.
    QGroupBox *group = OptionListGroup({OwnList(&cbxContactLogCategory, "cbxContactLogCategory", "  Contact Log Category"),
                                        {Provider, chkProviderIndividually}, {Payor}, {Network},
                                        OwnList(&cbxLocation, "cbxLocation", "  Location"),
                                        {Division}, {Zone}});
    cbxContactLogCategory->setProperty("Tag", 1);
    return group;
}

// Runs the base initialisation first, then sets dates, fills lists and picks the starting
// category. The enabled states come last because they depend on the values set here.
void TKalmoraUnbilledServicesReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleFormW::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    // These defaults pass the order checks in CheckDates: the prior-to date lies before today, and
    // an up-until date equal to the as-of date is allowed.
    edtAsOfDate->SetAsDate(today);
    edtUpUntilDate->SetAsDate(today);
    edtPriorToDate->SetAsDate(QDate(1900, 1, 1));
    cbxContactLogCategory->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CommentCategory")));
    // The text stands before the equals sign and the value after it. Value 0 is the one selected
    // below, and also the one ApplyOptions sends while the category list is disabled.
    cbxContactLogCategory->Items()->Insert(0, QStringLiteral("<NONE>=0"));
    FillOptionLists({cbxProvider, cbxPayor, cbxNetwork, cbxDivision});
    // The session's user, not the signed-in one, picks the locations here.
    FillLocationList(cbxLocation, {ReportModuleID(), Resources() ? Resources()->Session().UserID : 0});
    FillOptionLists({cbxZone});
    AddItemAllToOptionList(cbxContactLogCategory, QStringLiteral("All Categories"), false);
    cbxContactLogCategory->SetAsInteger(0);
    // Called directly so that the first display is right without waiting for a click or a change
    // of provider.
    UpdateControls();
}

// Shared by the four connected buttons and the provider list, so it must not assume which control
// changed.
void TKalmoraUnbilledServicesReportModuleForm::rbxShowDetailsAndSummaryClick()
{
    UpdateControls();
}

// Derives the enabled states from the current ticks and the provider value. It never changes a
// tick or a choice, so a control that is switched off and on again still shows what the user had
// picked.
void TKalmoraUnbilledServicesReportModuleForm::UpdateControls()
{
    // Without payor services the display order, payor and network have nothing to act on.
    // ApplyOptions then sends -1 and an empty name for payor and network.
    const bool payors = chkShowPayorServices->isChecked();
    rbxShowByPayor->setEnabled(payors);
    rbxShowByClient->setEnabled(payors);
    cbxPayor->setEnabled(payors);
    // Reads the state set on the line above, so the payor list must be updated first.
    cbxNetwork->setEnabled(cbxPayor->isEnabled());
    // With "summary only" ticked these detail options go off, and the category is sent as 0
    // whatever the list still shows.
    const bool details = rbxShowDetailsAndSummary->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkSplitTaxes, chkShowDiagnosisInfo, chkShowClientNotes,
                                                       chkShowBillingRuleNotes, cbxContactLogCategory})
        w->setEnabled(details);
    // Follows the category list and so also goes off for a summary; it must come after the loop
    // that sets that list.
    chkExcludeCompletedTasks->setEnabled(cbxContactLogCategory->isEnabled());
    // Splitting by provider is offered only while the list's value is -1. Choosing a provider with
    // the value 12, for example, disables the box.
    chkProviderIndividually->setEnabled(cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1);
}

// Checks the dates and also that at least one service kind is ticked. Each row holds the failing
// condition, the message and the control concerned.
bool TKalmoraUnbilledServicesReportModuleForm::CheckDates()
{
    const auto missing = [](TKCalendarEdit *AEdit) { return !AEdit->AsDate().isValid(); };
    // The conditions are all worked out before PassesChecks is called, so the comparisons run even
    // on missing dates; QDate allows that. Equal dates pass: with an as-of date of 30 June, an
    // up-until date of 30 June is accepted and 1 July is refused.
    return PassesChecks({
        {missing(edtAsOfDate), "As of date is missing.", edtAsOfDate},
        {missing(edtUpUntilDate), "Up until date is missing.", edtUpUntilDate},
        {missing(edtPriorToDate), "Prior to date is missing.", edtPriorToDate},
        {edtPriorToDate->AsDate() > edtAsOfDate->AsDate(), "The prior to date cannot be later than as of date.",
         edtPriorToDate},
        {edtUpUntilDate->AsDate() > edtAsOfDate->AsDate(), "The up until date cannot be later than as of date.",
         edtUpUntilDate},
        {!chkShowClientServices->isChecked() && !chkShowPayorServices->isChecked(),
         "Any or all client and payor services must be ticked.", chkShowClientServices},
    });
}

bool TKalmoraUnbilledServicesReportModuleForm::CheckOptions()
{
    // The chain stops at the first failure, so the later checks do not run and the order here
    // decides which problem is met first.
    return CheckDates() &&
           CheckRequired(cbxContactLogCategory, cbxContactLogCategory->AsValue(),
                         QStringLiteral("Contact log category is missing.")) &&
           CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing.")) &&
           CheckOptionLists({cbxPayor, cbxNetwork}) &&
           CheckLocationRights(cbxLocation, QStringLiteral(
                                                "You are not allowed to access Unbilled Services report at this location.")) &&
           CheckOptionLists({cbxDivision, cbxZone});
}

// Returns false before touching the report when a check fails. Otherwise the result is that of the
// base class, which is called last.
bool TKalmoraUnbilledServicesReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using namespace ReportUIUnbilledServicesLocal;
    if (!CheckOptions())
        return false;
    // When AReport does not yield this report class the copying is skipped, but the base class
    // still receives the report.
    if (auto *report = ReportOfClass<TKalmoraUnbilledServicesReport>(AReport)) {
        report->AsOfDate = edtAsOfDate->AsDate();
        report->UpUntilDate = edtUpUntilDate->AsDate();
        report->PriorToDate = edtPriorToDate->AsDate();
        // 1 stands for the service date and 2 for the entry date.
        report->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
        // A sum of two flags: client services give 1, payor services 2 and both 3. A 0 cannot
        // occur here, because CheckDates has already refused it.
        report->PayorRange = (chkShowClientServices->isChecked() ? 1 : 0) + (chkShowPayorServices->isChecked() ? 2 : 0);
        // Only the by-payor button is read; whenever Ticked is false for it the report gets "C".
        report->ShowBy = Ticked(rbxShowByPayor) ? QStringLiteral("P") : QStringLiteral("C");
        report->ShowDoNotInvoiceClients = chkOnlyNoneInvoiceClients->isChecked();
        report->IncludeZeroCharges = chkIncludeZeroCharges->isChecked();
        report->ShowSummaryOnly = rbxShowSummaryOnly->isChecked();
        report->SplitTaxes = Ticked(chkSplitTaxes);
        report->UsePredictiveValues = Ticked(chkUsePredictiveValues);
        report->ExcludeCompletedTasks = Ticked(chkExcludeCompletedTasks);
        report->ShowDiagnosisInfo = Ticked(chkShowDiagnosisInfo);
        report->ShowClientNotes = Ticked(chkShowClientNotes);
        report->ShowBillingRuleNotes = Ticked(chkShowBillingRuleNotes);
        report->OnlyUnsignedCharges = Ticked(chkOnlyUnsignedCharges);
        report->UseActualFeeCode = Ticked(chkUseActualFeeCode);
        report->ProviderIndividually = Ticked(chkProviderIndividually);
        // The fallback differs by list: 0 for the category, matching its "<NONE>" entry, and -1
        // for payor, network and location.
        const TListChoice category = EnabledChoice(cbxContactLogCategory, 0);
        const TListChoice payor = EnabledChoice(cbxPayor, -1), network = EnabledChoice(cbxNetwork, -1);
        const TListChoice location = EnabledChoice(cbxLocation, -1);
        // Each tie assigns ID and name together, so the two sides must keep the same order.
        std::tie(report->ContactLogCategoryID, report->ContactLogCategoryName) = std::tie(category.ID, category.Name);
        std::tie(report->PayorID, report->PayorName) = std::tie(payor.ID, payor.Name);
        std::tie(report->NetworkID, report->NetworkName) = std::tie(network.ID, network.Name);
        std::tie(report->LocationID, report->LocationName) = std::tie(location.ID, location.Name);
        // Provider, division and zone are read directly because UpdateControls never disables
        // them.
        report->ProviderID = cbxProvider->AsInteger();
        report->ProviderName = cbxProvider->AsText();
        report->DivisionID = cbxDivision->AsInteger();
        report->DivisionName = cbxDivision->AsText();
        report->ZoneID = cbxZone->AsInteger();
        report->ZoneName = cbxZone->AsText();
    }
    return TKalmoraReportOptionDialogModuleFormW::ApplyOptions(AReport, AState);
}
