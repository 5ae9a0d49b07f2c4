/*
 * Builds the option page, fills its lists, checks the entries and copies them into the report
 * object. The constructor creates the controls, the initialiser supplies dates and list rows, and
 * ApplyOptions runs CheckOptions before it writes to the report and calls the base form. The
 * provider list also changes while the form is open: the two provider radio buttons add or remove
 * the no-provider row, which they find by its exact text.
 */
#include "Modules/Scheduling/Report.UI.PatientFallOff.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Scheduling/Report.PatientFallOff.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIPatientFallOffLocal {

// Written as the raw list row, "=0" included, because NoProviderIndex compares whole rows with
// this same constant.
const QString NoProvider = QStringLiteral("<NO PROVIDER>=0");

const TKalmoraModuleRegistrar<TKalmoraPatientFallOffReportModule> Registrar;

using namespace KalmoraReportControls;

// Returns the first matching row, or -1 when there is none. The radio handlers rely on -1 to avoid
// adding the row twice or deleting one that is not there.
int NoProviderIndex(const TKComboBox *ACombo)
{
    for (int i = 0; i < ACombo->Items()->Count(); ++i)
        if (ACombo->Items()->Strings(i) == NoProvider)
            return i;
    return -1;
}

} // namespace ReportUIPatientFallOffLocal

TKalmoraPatientFallOffReportModuleForm::TKalmoraPatientFallOffReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    // The code has to agree with the "M_422" in the header's module class.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_422").OptionsCaption));
    BuildGeneralPage();
    actExport->setVisible(true);
    // Needs the cbxLocation that BuildShowGroup creates, so the page comes first.
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraPatientFallOffReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPatientFallOffReport>;
}

void TKalmoraPatientFallOffReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIPatientFallOffLocal;
    // The two braced lists are passed separately: dates and types in the first, details and lists
    // in the second. Each Build method also sets the member pointers the rest of the form uses.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildTypeGroups()}, {BuildDetailsGroup(), BuildShowGroup()});
}

QWidget *TKalmoraPatientFallOffReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIPatientFallOffLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *grid = new QVBoxLayout(group);
    edtSinceDate = Named(new TKCalendarEdit(group), "edtSinceDate");
    edtLastVisitDate = Named(new TKCalendarEdit(group), "edtLastVisitDate");
    grid->addWidget(CaptionFor(edtSinceDate, QStringLiteral("  Patients who have not attended since")));
    grid->addWidget(edtSinceDate);
    grid->addWidget(CaptionFor(edtLastVisitDate, QStringLiteral("  Don\u2019t show patients whose last visit date is before")));
    grid->addWidget(edtLastVisitDate);
    return group;
}

QWidget *TKalmoraPatientFallOffReportModuleForm::BuildTypeGroups()
{
    using namespace ReportUIPatientFallOffLocal;
    // A plain wrapper that lets two group boxes be handed over as one widget. Its margins are zero
    // so that it adds no inset of its own around them.
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(ButtonGroup<QRadioButton>(QStringLiteral("Report Type "),
                                              {{&rbxServiceBased, "rbxServiceBased", " Service-based"},
                                               {&rbxSchedulerBased, "rbxSchedulerBased", " Scheduler-based"}}));
    rows->addWidget(ButtonGroup<QRadioButton>(
        QStringLiteral("Details Order "),
        {{&rbxOrderByClientName, "rbxOrderByClientName", " Order by client name"},
         {&rbxOrderByLastAttendedDate, "rbxOrderByLastAttendedDate", " Order by client last attended date"}}));
    // The members can be used only from here on, because ButtonGroup was given their addresses to
    // fill in. Type and order are separate sets, so each needs its own default.
    rbxServiceBased->setChecked(true);
    rbxOrderByClientName->setChecked(true);
    return box;
}

QWidget *TKalmoraPatientFallOffReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIPatientFallOffLocal;
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkShowIncidentPhysician, "chkShowIncidentPhysician", " Show incident physician"},
         {&chkShowClientNotes, "chkShowClientNotes", " Show client notes"},
         {&chkShowDiagnosisInfo, "chkShowDiagnosisInfo", " Show injury-related info"},
         {&chkShowFinancials, "chkShowFinancials", " Show financial data"},
         {&chkShowNoHistoryClients, "chkShowNoHistoryClients", " Show clients with no history"},
         {&chkShowEmails, "chkShowEmails", " Show email addresses"}});
    // The only detail box this form ticks at the start.
    chkShowFinancials->setChecked(true);
    return group;
}

QWidget *TKalmoraPatientFallOffReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIPatientFallOffLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(group);
    cbxProvider = Named(new TKComboBox(group), "cbxProvider");
    cbxDivision = Named(new TKComboBox(group), "cbxDivision");
    cbxLocation = Named(new TKComboBox(group), "cbxLocation");
    rbxManagingProvider = Named(new QRadioButton(QStringLiteral(" Managing provider")), "rbxManagingProvider");
    rbxLastProvider = Named(new QRadioButton(QStringLiteral(" Last provider")), "rbxLastProvider");
    // Checked before the signals are connected, so the handler does not run here and put the
    // no-provider row into a list that is not yet filled.
    rbxManagingProvider->setChecked(true);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(rbxManagingProvider);
    kinds->addWidget(rbxLastProvider);
    grid->addWidget(CaptionFor(cbxProvider, QStringLiteral("  Provider")), 0, 0);
    grid->addWidget(cbxProvider, 0, 1);
    // Attaching the inner layout to the group's grid also gives both radio buttons the group as
    // parent, which makes them exclusive.
    grid->addLayout(kinds, 1, 1);
    grid->addWidget(CaptionFor(cbxDivision, QStringLiteral("  Division")), 2, 0);
    grid->addWidget(cbxDivision, 2, 1);
    grid->addWidget(CaptionFor(cbxLocation, QStringLiteral("  Location")), 3, 0);
    grid->addWidget(cbxLocation, 3, 1);
    grid->setColumnStretch(1, 1);
    // Switching from one button to the other emits toggled twice, once for the button being
    // cleared and once for the one being checked. Both handlers therefore test isChecked before
    // they change the list.
    connect(rbxManagingProvider, &QRadioButton::toggled, this, [this] { rbxManagingProviderClick(); });
    connect(rbxLastProvider, &QRadioButton::toggled, this, [this] { rbxLastProviderClick(); });
    return group;
}

void TKalmoraPatientFallOffReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    edtSinceDate->SetAsDate(today);
    // The first of January of the previous year: opened on 15 May 2024, the form offers 1 January
    // 2023.
    edtLastVisitDate->SetAsDate(QDate(today.year() - 1, 1, 1));
    // The row is added directly because checking the managing button during building triggered no
    // handler.
    if (FillProviderList(cbxProvider))
        cbxProvider->Items()->Add(ReportUIPatientFallOffLocal::NoProvider);
    FillDivisionList(cbxDivision, {QStringLiteral("DIVISION")}, false);
    FillLocationList(cbxLocation, {ReportModuleID()});
    AddItemAllToOptionList(cbxDivision, QStringLiteral("All Divisions"), true);
}

void TKalmoraPatientFallOffReportModuleForm::rbxManagingProviderClick()
{
    using namespace ReportUIPatientFallOffLocal;
    // The search keeps the row from being added a second time, for instance when the initialiser
    // has already put it there.
    if (rbxManagingProvider->isChecked() && NoProviderIndex(cbxProvider) < 0)
        cbxProvider->Items()->Add(NoProvider);
}

void TKalmoraPatientFallOffReportModuleForm::rbxLastProviderClick()
{
    using namespace ReportUIPatientFallOffLocal;
    const int index = NoProviderIndex(cbxProvider);
    // Nothing to do when this button is the one being cleared or the row is already gone.
    if (!rbxLastProvider->isChecked() || index < 0)
        return;
    // Moves the choice off the row before it is deleted. With four rows and the no-provider row
    // chosen at index 3, the choice goes to 0 and three rows remain; if it is the only row, the
    // choice becomes -1.
    if (cbxProvider->ItemIndex() == index)
        cbxProvider->SetItemIndex(cbxProvider->Items()->Count() > 1 ? 0 : -1);
    cbxProvider->Items()->Delete(index);
}

bool TKalmoraPatientFallOffReportModuleForm::CheckOptions()
{
    // Only the fixed part of the message is put in lower case, so the result reads "Managing
    // provider is missing." or "Last provider is missing."
    const QString providerKind =
        rbxManagingProvider->isChecked() ? QStringLiteral("Managing") : QStringLiteral("Last");
    // The chain stops at the first check that fails, so later checks do not run and the location
    // rights come last.
    return CheckRequired(edtSinceDate, edtSinceDate->AsValue(), QStringLiteral("Date is missing.")) &&
           CheckRequired(edtLastVisitDate, edtLastVisitDate->AsValue(), QStringLiteral("Date is missing.")) &&
           CheckRequired(cbxProvider, cbxProvider->AsValue(),
                         providerKind + u' ' + QStringLiteral("Provider is missing.").toLower()) &&
           CheckRequired(cbxDivision, cbxDivision->AsValue(), QStringLiteral("Division is missing.")) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Patient Fall-Off report at this location."));
}

bool TKalmoraPatientFallOffReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Leaves before any field is written, so a rejected form does not half-fill the report.
    if (!CheckOptions())
        return false;
    if (auto *report = ReportOfClass<TKalmoraPatientFallOffReport>(AReport)) {
        report->SinceDate = edtSinceDate->AsDate();
        // An invalid date falls back to the since date, which is why SinceDate is assigned first.
        report->LastVisitDate = edtLastVisitDate->AsDate().isValid() ? edtLastVisitDate->AsDate() : report->SinceDate;
        // 1 stands for service-based and 2 for scheduler-based; the second button is not read, as
        // the pair is exclusive.
        report->ReportType = rbxServiceBased->isChecked() ? 1 : 2;
        report->ShowClientNotes = chkShowClientNotes->isChecked();
        report->ShowIncidentPhysician = chkShowIncidentPhysician->isChecked();
        report->ShowDiagnosisInfo = chkShowDiagnosisInfo->isChecked();
        report->ShowFinancials = chkShowFinancials->isChecked();
        report->IncludeNoServiceClients = chkShowNoHistoryClients->isChecked();
        report->ShowEmails = chkShowEmails->isChecked();
        // One flag carries both orders: false means by last attended date.
        report->OrderByClientName = rbxOrderByClientName->isChecked();
        // 1 is the managing provider and 2 the last provider, matching the wording CheckOptions
        // uses.
        report->ProviderTypeID = rbxManagingProvider->isChecked() ? 1 : 2;
        // Each choice holds an ID and a name from the same list, so the two report fields are
        // copied as a pair. The "All Divisions" text is the one the initialiser adds to the list;
        // change both together.
        const TListChoice provider = AllNameChoice(cbxProvider, QStringLiteral("All Providers"), false);
        const TListChoice division = AllNameChoice(cbxDivision, QStringLiteral("All Divisions"), true);
        const TListChoice location = LocationChoice(cbxLocation, QStringLiteral("All Locations"));
        report->ProviderID = provider.ID;
        report->ProviderName = provider.Name;
        report->DivisionID = division.ID;
        report->DivisionName = division.Name;
        report->LocationID = location.ID;
        report->LocationName = location.Name;
    }
    // Called last, so the base form receives a report whose fields are already set.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
