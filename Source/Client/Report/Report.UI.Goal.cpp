/*
 * Builds the options screen of the goal analysis report, with a start date, a weekly or monthly
 * period and six lists, and copies the answers into the report. The constructor creates the
 * controls, KCustomModuleFormViewInitialize gives them their lines and defaults, and ApplyOptions
 * lets CheckOptions reject incomplete input before it writes to the report. No control here
 * enables or disables another, so the form has no change handlers.
 */
#include "Report.UI.Goal.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.Goal.h"
#include "Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"

#include <QAction>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIGoalLocal {

const TKalmoraModuleRegistrar<TKalmoraGoalReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIGoalLocal

TKalmoraGoalReportModuleForm::TKalmoraGoalReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIGoalLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_464").OptionsCaption));
    // BuildShowGroup sets cbxLocation, so the page must be built before ApplySiteSwitch is given
    // that list below.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildShowGroup()});
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraGoalReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraGoalAnalysisReport>;
}

QWidget *TKalmoraGoalReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIGoalLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    auto *line = new QHBoxLayout;
    line->addWidget(CaptionFor(edtStartDate, QStringLiteral("  Goal service date starting from")));
    line->addWidget(edtStartDate);
    // The line and its caption have no parent until this call. Adding the layout to the group's
    // own hands the line to it and makes the caption a child of the group box.
    rows->addLayout(line);
    AddButtons<QRadioButton>(rows, {{&rbxByWeekly, "rbxByWeekly", " By Weekly"},
                                    {&rbxByMonthly, "rbxByMonthly", " By Monthly"}});
    // Radio buttons under one parent exclude each other, so with this default one of the two stays
    // chosen. ApplyOptions relies on that and reads an unticked weekly button as monthly.
    rbxByWeekly->setChecked(true);
    return group;
}

QWidget *TKalmoraGoalReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIGoalLocal;
    QGroupBox *group = ListGroup(QStringLiteral("Show Options "), {{&cbxProvider, "cbxProvider", "  Provider"},
                                                                   {&cbxLocation, "cbxLocation", "  Location"},
                                                                   {&cbxDivision, "cbxDivision", "  Division"},
                                                                   {&cbxClient, "cbxClient", "  Client"},
                                                                   {&cbxClientStatus, "cbxClientStatus", "  Client Status"},
                                                                   {&cbxDiagnosticCode, "cbxDiagnosticCode", "  Diagnostic Code"}});
    cbxClient->SetDropdownWidth(286);
    cbxDiagnosticCode->SetDropdownWidth(400);
    return group;
}

void TKalmoraGoalReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    const TKalmoraUser *user = LoginUser();
    const TKalmoraGlobalResources *global = GlobalResources();
    edtStartDate->SetAsDate(QDate::currentDate());
    // Without caches the list is built from an empty string, and without a logged-in user the
    // lookup is made for location 0.
    cbxClient->SetItems(VarToLines(
        Caches() ? Caches()->LookupClientGroupNames(user ? user->LoginLocationID() : 0, QStringLiteral("CG")) : QString()));
    // Each line pairs a caption with its value, as in "Discharged=0". The list brings its own
    // entry for both states with -1, which is why it is missing from the table of catch-all
    // captions below.
    cbxClientStatus->SetItems({QStringLiteral("Active=1"), QStringLiteral("Discharged=0"), QStringLiteral("Both=-1")});
    // Index 0 is the first line, so the form starts with active clients and not with both states.
    cbxClientStatus->SetItemIndex(0);
    cbxDiagnosticCode->SetItems(ListLines(lookup, QStringLiteral("DiagnosisByCode"), {global ? global->CountryID() : 0}));
    FillProviderList(cbxProvider);
    FillDivisionList(cbxDivision, {QStringLiteral("DIVISION"), -1}, false);
    FillLocationList(cbxLocation, {ReportModuleID(), user ? user->ID() : 0});
    // Providers and locations are left out here; their lists come from FillProviderList and
    // FillLocationList and get no further entry in this method.
    const std::pair<TKComboBox *, const char *> alls[] = {
        {cbxClient, "All Clients"}, {cbxDiagnosticCode, "All Diagnostic Codes"}, {cbxDivision, "All Divisions"}};
    for (const auto &[combo, label] : alls)
        AddItemAllToOptionList(combo, QLatin1String(label), true);
}

bool TKalmoraGoalReportModuleForm::CheckOptions()
{
    // Tested apart from the lists because the date has to be valid and not merely filled in. The
    // empty value makes CheckRequired treat the field as missing.
    if (!edtStartDate->AsDate().isValid())
        return CheckRequired(edtStartDate, QString(), QStringLiteral("Start date is missing."));
    // The diagnostic code and provider lists are asked for only while usable.
    const struct
    {
        TKComboBox *Combo;
        bool WhenEnabled;
        const char *Message;
    } lists[] = {
        {cbxClient, false, "Client is missing."},
        {cbxClientStatus, false, "Client status is missing."},
        {cbxDiagnosticCode, true, "Diagnostic code is missing."},
        {cbxProvider, true, "Provider is missing."},
        {cbxDivision, false, "Division is missing."},
    };
    // A row with WhenEnabled set is skipped while its list is disabled: a greyed provider list may
    // be empty, but a greyed client list must still hold a value. The first failure ends the loop,
    // so the order of the rows decides which message comes first.
    for (const auto &l : lists)
        if ((!l.WhenEnabled || l.Combo->isEnabled()) && !CheckRequired(l.Combo, l.Combo->AsValue(), QLatin1String(l.Message)))
            return false;
    return CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Goal Analysis report at this location."));
}

bool TKalmoraGoalReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraGoalAnalysisReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        // The period travels as a letter, "W" or "M", not as a number.
        r->DateType = rbxByWeekly->isChecked() ? QStringLiteral("W") : QStringLiteral("M");
        // Each row names a list and the two report fields that take its ID and its text, so the
        // pair comes from the same choice.
        CopyShownChoices({{cbxClient, &r->ClientID, &r->ClientName},
                          {cbxClientStatus, &r->ClientStatusID, &r->ClientStatusName},
                          {cbxDiagnosticCode, &r->DiagnosisID, &r->DiagnosisCode},
                          {cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName}});
        // The location is read by a different helper from the five lists above, so it cannot
        // simply be moved into their table.
        const TListChoice location = EnabledShownChoice(cbxLocation);
        r->LocationID = location.ID;
        r->LocationName = location.Name;
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
