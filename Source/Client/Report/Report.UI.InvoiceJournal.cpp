/*
 * Builds the options screen of the invoice journal report: a period, the report type, and eight
 * lists that narrow the invoices. The constructor creates the controls,
 * KCustomModuleFormViewInitialize fills them and then sets the dependent check boxes once, and
 * ApplyOptions copies the answers after CheckOptions has accepted them. Dates, report type and
 * provider share the handler edtStartDateChange, which leads to UpdateControls unless FUpdating is
 * set. The enabled states set there matter later, since ApplyOptions ignores the individual
 * provider tick while its box is greyed.
 */
#include "Report.UI.InvoiceJournal.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.InvoiceJournal.h"
#include "Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ReportUIInvoiceJournalLocal {

const TKalmoraModuleRegistrar<TKalmoraInvoiceJournalReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIInvoiceJournalLocal

TKalmoraInvoiceJournalReportModuleForm::TKalmoraInvoiceJournalReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIInvoiceJournalLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_403").OptionsCaption));
    // The groups in the first braces are built from left to right. They only create and wire
    // controls; the one refresh that needs controls of several groups together waits until the
    // view is initialised.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildTypeGroup(), BuildDetailsGroup()}, {BuildShowGroup()});
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraInvoiceJournalReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraInvoiceJournalReport>;
}

QWidget *TKalmoraInvoiceJournalReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIInvoiceJournalLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    rows->addLayout(SpanLine(edtStartDate, QStringLiteral("  Include invoices from"), edtEndDate, QStringLiteral("to")));
    AddButtons<QRadioButton>(rows, {{&rbxByServiceDate, "rbxByServiceDate", " Show everything taking place this period"},
                                    {&rbxByEntryDate, "rbxByEntryDate", " Show everything entered this period"}});
    rbxByServiceDate->setChecked(true);
    // UpdateControls reads the type, details and show groups, none of which exists yet. The
    // handler may therefore be attached here, but no date may be set before the whole page is
    // built.
    const auto changed = [this](QObject *) { edtStartDateChange(); };
    edtStartDate->OnChange = changed;
    edtEndDate->OnChange = changed;
    return group;
}

QWidget *TKalmoraInvoiceJournalReportModuleForm::BuildTypeGroup()
{
    using namespace ReportUIInvoiceJournalLocal;
    QGroupBox *type = ButtonGroup<QRadioButton>(
        QStringLiteral("Report Type "), {{&rbxShowDetailsAndSummary, "rbxShowDetailsAndSummary", " Show details and summary"},
                                         {&rbxShowSummaryOnly, "rbxShowSummaryOnly", " Show summary only"}});
    rbxShowDetailsAndSummary->setChecked(true);
    // The clicked signal comes from the user's clicks and not from setChecked. Code that switches
    // the report type itself has to call UpdateControls afterwards, or the services box keeps its
    // old state.
    for (QRadioButton *button : {rbxShowDetailsAndSummary, rbxShowSummaryOnly})
        connect(button, &QAbstractButton::clicked, this, [this] { edtStartDateChange(); });
    return type;
}

QWidget *TKalmoraInvoiceJournalReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIInvoiceJournalLocal;
    QGroupBox *details = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "), {{&chkShowIndividualServices, "chkShowIndividualServices", " Show individual services"}});
    chkShowIndividualServices->setChecked(true);
    return details;
}

QWidget *TKalmoraInvoiceJournalReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIInvoiceJournalLocal;
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    // The provider list is named by the address of its field, since the list does not exist until
    // ListGroup makes it. The check box that shares its row is passed as a plain pointer and so
    // had to be created first.
    QGroupBox *group = ListGroup(QStringLiteral("Show Options "),
                                 {{&cbxPayor, "cbxPayor", "  Payor"},
                                  {&cbxClient, "cbxClient", "  Client"},
                                  {&cbxInvoiceStyle, "cbxInvoiceStyle", "  Invoice Style"},
                                  {&cbxProvider, "cbxProvider", "  Provider"},
                                  {&cbxDivision, "cbxDivision", "  Division"},
                                  {&cbxLocation, "cbxLocation", "  Location"},
                                  {&cbxUser, "cbxUser", "  User"},
                                  {&cbxZone, "cbxZone", "  Zone"}},
                                 &cbxProvider, chkProviderIndividually);
    // Has to follow ListGroup, because cbxProvider is null before that call.
    cbxProvider->OnChange = [this](QObject *) { edtStartDateChange(); };
    return group;
}

void TKalmoraInvoiceJournalReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        // While the flag is set, change events from the dates and the provider list are dropped,
        // so UpdateControls does not run on half-filled lists. The inner block ends the guard's
        // life, and with it the flag, before the refresh below.
        FUpdating = true;
        const auto done = qScopeGuard([this] { FUpdating = false; });
        const QDate today = QDate::currentDate();
        edtStartDate->SetAsDate(today);
        edtEndDate->SetAsDate(today);
        FillLists();
    }
    // One direct call makes up for the events dropped above and brings both dependent boxes in
    // line with the defaults.
    UpdateControls();
}

void TKalmoraInvoiceJournalReportModuleForm::FillLists()
{
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    const TKalmoraUser *user = LoginUser();
    // Without a logged-in user the lookups go out with 0 for both the user and the location.
    const int userID = user ? user->ID() : 0;
    const int loginLocation = user ? user->LoginLocationID() : 0;
    cbxPayor->SetItems(ListLines(lookup, QStringLiteral("Contact"), {QStringLiteral("PA")}));
    cbxClient->SetItems(
        VarToLines(Caches() ? Caches()->LookupClientGroupNames(loginLocation, QStringLiteral("CG")) : QString()));
    cbxInvoiceStyle->SetItems(InvoiceStyleLines());
    FillProviderList(cbxProvider);
    FillDivisionList(cbxDivision, {QStringLiteral("DIVISION"), -1}, false);
    FillLocationList(cbxLocation, {ReportModuleID(), userID});
    cbxUser->SetItems(ListLines(lookup, QStringLiteral("Users")));
    cbxZone->SetItems(ListLines(lookup, QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    // Six of the eight lists get their catch-all entry here. Providers and locations are left to
    // their own fill helpers.
    const std::pair<TKComboBox *, const char *> alls[] = {
        {cbxPayor, "All Payors"},       {cbxClient, "All Clients"}, {cbxInvoiceStyle, "All Invoice Styles"},
        {cbxDivision, "All Divisions"}, {cbxUser, "All Users"},     {cbxZone, "All Zones"},
    };
    for (const auto &[combo, label] : alls)
        AddItemAllToOptionList(combo, QLatin1String(label), true);
}

void TKalmoraInvoiceJournalReportModuleForm::edtStartDateChange()
{
    if (!FUpdating)
        UpdateControls();
}

void TKalmoraInvoiceJournalReportModuleForm::UpdateControls()
{
    // Individual services are part of the details, so the box is greyed for a summary-only report
    // but keeps its tick for when the user switches back.
    chkShowIndividualServices->setEnabled(rbxShowDetailsAndSummary->isChecked());
    // As -1 means all providers, a single one such as 17 greys the box; one batch per provider
    // makes sense only for several.
    chkProviderIndividually->setEnabled(cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1);
}

bool TKalmoraInvoiceJournalReportModuleForm::CheckOptions()
{
    if (!edtStartDate->AsDate().isValid())
        return CheckRequired(edtStartDate, QString(), QStringLiteral("Start date is missing."));
    if (!edtEndDate->AsDate().isValid())
        return CheckRequired(edtEndDate, QString(), QStringLiteral("End date is missing."));
    // Reached only with two valid dates. Equal dates pass, so a one-day period is allowed. The end
    // date is filled in here, but the empty value makes the check fail on that field and show the
    // message.
    if (edtStartDate->AsDate() > edtEndDate->AsDate())
        return CheckRequired(edtEndDate, QString(), QStringLiteral("The ending date cannot be earlier than starting date."));
    // These lists stand above the location on the screen. With the user and zone checks after the
    // location, the messages follow the order of the rows.
    const std::pair<TKComboBox *, const char *> before[] = {
        {cbxPayor, "Payor is missing."},
        {cbxClient, "Client is missing."},
        {cbxInvoiceStyle, "Invoice style is missing."},
        {cbxProvider, "Provider is missing."},
        {cbxDivision, "Division is missing."},
    };
    // The provider is the one list excused while disabled; the others need a value even when
    // greyed.
    for (const auto &[combo, message] : before)
        if ((combo != cbxProvider || combo->isEnabled()) && !CheckRequired(combo, combo->AsValue(), QLatin1String(message)))
            return false;
    return CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Invoice Journal report at this location.")) &&
           CheckRequired(cbxUser, cbxUser->AsValue(), QStringLiteral("User is missing")) &&
           CheckRequired(cbxZone, cbxZone->AsValue(), QStringLiteral("Zone is missing."));
}

bool TKalmoraInvoiceJournalReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // The dates and choices are written only if the cast succeeds; the base class is called either
    // way.
    if (auto *r = ReportOfClass<TKalmoraInvoiceJournalReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        // 1 selects by service date and 2 by entry date.
        r->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
        r->ReportType = rbxShowDetailsAndSummary->isChecked() ? 1 : 2;
        // Tests the report type again because the greyed box keeps its tick: summary only with the
        // box still ticked gives false.
        r->ShowIndividualServices = rbxShowDetailsAndSummary->isChecked() && chkShowIndividualServices->isChecked();
        // The enabled state counts here for the same reason: a tick made under all providers does
        // not apply once one provider is chosen.
        r->ProviderIndividually = chkProviderIndividually->isEnabled() && chkProviderIndividually->isChecked();
        CopyShownChoices({{cbxPayor, &r->PayorID, &r->PayorName},
                          {cbxClient, &r->ClientID, &r->ClientName},
                          {cbxInvoiceStyle, &r->InvoiceStyleID, &r->InvoiceStyleName},
                          {cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName},
                          {cbxUser, &r->UserID, &r->UserName},
                          {cbxZone, &r->ZoneID, &r->ZoneName}});
        // Read apart from the seven lists above, through the helper that by its name also minds
        // whether the list is enabled.
        const TListChoice location = EnabledShownChoice(cbxLocation);
        r->LocationID = location.ID;
        r->LocationName = location.Name;
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
