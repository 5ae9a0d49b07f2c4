/*
 * Builds the compensation options screen, keeps its controls in step with the chosen date type and
 * provider, and copies the checked choices into the report. The constructor assembles the groups,
 * the view initialisation fills the dates and lists, and from then on clicks and provider changes
 * lead to UpdateControls. ApplyOptions first runs CheckDates and CheckOptions, then writes the
 * report's fields and ends in the base class. The provider version inherits all of this, so
 * several steps ask whether a box is hidden.
 */
#include "Modules/Operations/Report.UI.Compensation.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.Compensation.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUICompensationLocal {

// The constructor of this object does its work during static initialisation. No code here refers
// to it by name, yet it must stay.
const TKalmoraModuleRegistrar<TKalmoraCompensationReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUICompensationLocal

// The Build methods create the controls, so whatever touches a control has to come after
// AddGeneralPage. A derived constructor can rely on all of them being there.
TKalmoraCompensationReportModuleForm::TKalmoraCompensationReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUICompensationLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_407_1").OptionsCaption));
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildTypeGroup(), BuildDetailsGroup()}, {BuildShowGroup()});
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraCompensationReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraCompensationReport>;
}

QWidget *TKalmoraCompensationReportModuleForm::BuildDateGroup()
{
    using namespace ReportUICompensationLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(group);
    // The loop goes over the addresses of the fields so that it can fill them. The name table
    // below copies the pointers themselves and would hold nulls if it came first.
    for (TKCalendarEdit **edit : {&edtStartDate, &edtEndDate, &edtServiceFrom, &edtServiceTo, &edtSignedFrom, &edtSignedTo})
        *edit = new TKCalendarEdit(group);
    const std::pair<TKCalendarEdit *, const char *> names[] = {
        {edtStartDate, "edtStartDate"},     {edtEndDate, "edtEndDate"},       {edtServiceFrom, "edtServiceFrom"},
        {edtServiceTo, "edtServiceTo"},     {edtSignedFrom, "edtSignedFrom"}, {edtSignedTo, "edtSignedTo"}};
    for (const auto &[edit, name] : names)
        Named(edit, name);
    rows->addLayout(SpanLine(edtStartDate, QStringLiteral("  Calculate compensation from"), edtEndDate, QStringLiteral("to")));
    // The date types are added in two calls so that each extra span sits right under its own
    // button: the paid span here, the signed span after rbxSignedNotes.
    AddButtons<QRadioButton>(rows,
                             {{&rbxByServiceDate, "rbxByServiceDate", " Show everything taking place during this period"},
                              {&rbxByEntryDate, "rbxByEntryDate", " Show everything entered during this period"},
                              {&rbxPaidByPeriod, "rbxPaidByPeriod", " Show everything paid during this period"}});
    rows->addLayout(SpanLine(edtServiceFrom, QStringLiteral("  For services between"), edtServiceTo, QStringLiteral("and")));
    AddButtons<QRadioButton>(rows, {{&rbxSignedNotes, "rbxSignedNotes",
                                     " Show everything with Daily Notes completed && signed during this period"}});
    rows->addLayout(SpanLine(edtSignedFrom, QStringLiteral("  For services between"), edtSignedTo, QStringLiteral("and")));
    // Qt emits clicked for a user's click but not for setChecked, so the preset does not run the
    // handler. That matters because UpdateControls reads cbxProvider, which BuildShowGroup may not
    // have created yet.
    rbxByServiceDate->setChecked(true);
    for (QRadioButton *button : {rbxByServiceDate, rbxByEntryDate, rbxPaidByPeriod, rbxSignedNotes})
        connect(button, &QAbstractButton::clicked, this, [this] { rbxByServiceDateClick(); });
    return group;
}

QWidget *TKalmoraCompensationReportModuleForm::BuildTypeGroup()
{
    using namespace ReportUICompensationLocal;
    return DetailsOrSummaryGroup(&rbxShowDetailsAndSummary, &rbxShowSummaryOnly);
}

QWidget *TKalmoraCompensationReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUICompensationLocal;
    QGroupBox *details = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "), {{&chkProviderVersion, "chkProviderVersion", " Provider version"},
                                     {&chkIncludeAdjustments, "chkIncludeAdjustments", " Include adjustments"},
                                     {&chkIncludeSalesTaxes, "chkIncludeSalesTaxes", " Include sales taxes"}});
    // Starts ticked but locked, which fits the preset date type: UpdateControls unlocks it for the
    // paid period only.
    chkIncludeAdjustments->setChecked(true);
    chkIncludeAdjustments->setEnabled(false);
    return details;
}

QWidget *TKalmoraCompensationReportModuleForm::BuildShowGroup()
{
    using namespace ReportUICompensationLocal;
    // Created ahead of the group because the provider entry takes the finished box.
    chkShowProvidersIndividually =
        Named(new QCheckBox(QStringLiteral(" Show providers individually")), "chkShowProvidersIndividually");
    using enum TOptionList;
    QGroupBox *group = OptionListGroup({{Provider, chkShowProvidersIndividually},
                                        OwnList(&cbxProviderZone, "cbxProviderZone", "  Provider Zone"),
                                        OwnList(&cbxService, "cbxService", "  Service"),
                                        {Division}, {Location}});
    cbxProvider->OnChange = [this](QObject *) { cbxProviderChange(); };
    return group;
}

// The base class initialises first. UpdateControls comes last because it reads the provider list,
// which has to be filled by then.
void TKalmoraCompensationReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    SetPeriodToToday(edtStartDate, edtEndDate);
    edtServiceTo->SetAsDate(today);
    // The service span starts out wide, from 1 January 2000 to today, and the signed span copies
    // it. A paid or signed run therefore narrows the service dates only if the user does.
    edtServiceFrom->SetAsDate(QDate(2000, 1, 1));
    edtSignedFrom->SetAsDate(edtServiceFrom->AsDate());
    edtSignedTo->SetAsDate(edtServiceTo->AsDate());
    FillOptionLists({cbxProvider});
    cbxProviderZone->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                        {QStringLiteral("ZONE")}));
    cbxService->SetItems(VarToLines(LookUpFees(-1, true)));
    FillOptionLists({cbxDivision, cbxLocation});
    // The entries for all zones and all services extend lists that the SetItems calls above
    // supply, so they have to follow them.
    AddItemAllToOptionList(cbxProviderZone, QStringLiteral("All Zones"), true);
    AddItemAllToOptionList(cbxService, QStringLiteral("All Services"), true);
    UpdateControls();
}

void TKalmoraCompensationReportModuleForm::cbxProviderChange()
{
    UpdateControls();
}

void TKalmoraCompensationReportModuleForm::rbxByServiceDateClick()
{
    // The controls are updated before the focus moves: the span just asked for is still disabled
    // until then and would fail the isEnabled test. The service and entry date types have no span,
    // so the focus stays where it is.
    UpdateControls();
    TKCalendarEdit *first = rbxPaidByPeriod->isChecked() ? edtServiceFrom
                            : rbxSignedNotes->isChecked() ? edtSignedFrom
                                                          : nullptr;
    if (first && first->isEnabled() && first->isVisible())
        first->setFocus();
}

void TKalmoraCompensationReportModuleForm::UpdateControls()
{
    const bool paid = rbxPaidByPeriod->isChecked();
    // The value -1 stands for all providers. Only then do the individual-provider box and the zone
    // list make sense.
    const bool allProviders = cbxProvider->AsInteger() == -1;
    chkIncludeAdjustments->setEnabled(paid);
    edtServiceFrom->setEnabled(paid);
    edtServiceTo->setEnabled(paid);
    // isHidden tells whether the box itself was hidden, as the provider version does. isVisible
    // would also be false while the form is not on screen yet.
    chkShowProvidersIndividually->setEnabled(!chkShowProvidersIndividually->isHidden() && allProviders);
    edtSignedFrom->setEnabled(rbxSignedNotes->isChecked());
    edtSignedTo->setEnabled(rbxSignedNotes->isChecked());
    cbxProviderZone->setEnabled(allProviders);
}

// The paid span's checks, and the signed-notes span's alike: an emptied date
// would reach the server as day 0.
bool TKalmoraCompensationReportModuleForm::CheckDates()
{
    const auto range = [this](TKCalendarEdit *AStart, TKCalendarEdit *AEnd) {
        return CheckDateSpan(AStart, AEnd, QStringLiteral("The ending date cannot be earlier than starting date."));
    };
    // The report period is checked on every run, the other two spans only when their date type is
    // chosen, so a bad date in an unused span does not block the report. The first failing span
    // ends the check.
    return range(edtStartDate, edtEndDate) && (!rbxPaidByPeriod->isChecked() || range(edtServiceFrom, edtServiceTo)) &&
           (!rbxSignedNotes->isChecked() || range(edtSignedFrom, edtSignedTo));
}

bool TKalmoraCompensationReportModuleForm::CheckOptions()
{
    // The checks run in this order and stop at the first one that fails.
    return CheckOptionLists({cbxProvider}) &&
           CheckRequired(cbxProviderZone, cbxProviderZone->AsValue(), QStringLiteral("Zone is missing.")) &&
           CheckRequired(cbxService, cbxService->AsValue(), QStringLiteral("Service is missing.")) &&
           CheckOptionLists({cbxDivision, cbxLocation},
                            QStringLiteral("You are not allowed to access Compensation report at this location."));
}

bool TKalmoraCompensationReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using KalmoraReportControls::Ticked;
    // Both checks come before the first assignment, so a refused run leaves the report as it was.
    if (!CheckDates() || !CheckOptions())
        return false;
    // If the report is not a compensation report the block is skipped, and the base class still
    // applies its part.
    if (auto *r = ReportOfClass<TKalmoraCompensationReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        // The values are 1 service date, 2 entry date, 3 paid and 4 signed notes, which is the
        // fallback when none of the first three is checked.
        r->DateType = rbxByServiceDate->isChecked() ? 1 : rbxByEntryDate->isChecked() ? 2 : rbxPaidByPeriod->isChecked() ? 3 : 4;
        // Date types 1 and 2 use no service span, so both fields get the current moment instead of
        // keeping values from an earlier run.
        r->ServiceFrom = r->ServiceTo = Now();
        if (r->DateType >= 3) {
            // Both ends are taken at the start of their day: a last day of 5 March gives 5 March
            // 00:00, not the end of that day.
            r->ServiceFrom = (r->DateType == 3 ? edtServiceFrom : edtSignedFrom)->AsDate().startOfDay();
            r->ServiceTo = (r->DateType == 3 ? edtServiceTo : edtSignedTo)->AsDate().startOfDay();
        }
        r->ReportType = rbxShowDetailsAndSummary->isChecked() ? 1 : 2;
        r->IncludeAdjustments = Ticked(chkIncludeAdjustments);
        r->IncludeSalesTaxes = chkIncludeSalesTaxes->isChecked();
        // The provider version's screen hides the box and always asks for
        // the provider's layout, as a ticked box on the full screen does.
        const bool hidden = chkProviderVersion->isHidden();
        r->IsProviderVersion = hidden || chkProviderVersion->isChecked();
        r->HasExtendedSummary = hidden || chkProviderVersion->isChecked();
        // A hidden box counts as off whatever its tick says, the opposite of the provider version
        // box above.
        r->ShowProvidersIndividually = !chkShowProvidersIndividually->isHidden() && Ticked(chkShowProvidersIndividually);
        CopyShownChoices({{cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxService, &r->ServiceID, &r->ServiceName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName}});
        // The zone counts only for a run over all providers. With provider 12 chosen the report
        // gets zone -1 and no name, even if the disabled list still shows a zone. This reads
        // r->ProviderID, so it must follow CopyShownChoices.
        const TListChoice zone = r->ProviderID == -1 ? ShownTextChoice(cbxProviderZone) : TListChoice{-1, QString()};
        r->ProviderZoneID = zone.ID;
        r->ProviderZoneName = zone.Name;
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
        // The ID is asked for and not fixed, because the provider version's form runs this same
        // method under another module.
        r->ModuleID = ReportModuleID();
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
