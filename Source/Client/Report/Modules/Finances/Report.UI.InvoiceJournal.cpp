/*
 * Builds the invoice journal options page, keeps dependent boxes in step with the choices and
 * copies the result into the report. The constructor creates the widgets, and initialization then
 * sets the period and fills the lists. User changes to the dates, report type or provider arrive
 * at edtStartDateChange, which drops them while FUpdating is set and otherwise calls
 * UpdateControls. ApplyOptions validates first, so a failed check leaves the report untouched.
 */
#include "Modules/Finances/Report.UI.InvoiceJournal.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.InvoiceJournal.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QRadioButton>
#include <QScopeGuard>

namespace ReportUIInvoiceJournalLocal {

// Runs its constructor during static initialization; nothing has to call it.
const TKalmoraModuleRegistrar<TKalmoraInvoiceJournalReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIInvoiceJournalLocal

TKalmoraInvoiceJournalReportModuleForm::TKalmoraInvoiceJournalReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIInvoiceJournalLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_403").OptionsCaption));
    // Builders inside one braced list run left to right, but which of the two lists is evaluated
    // first is not fixed. No builder may therefore use widgets created by a builder in the other
    // list.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildTypeGroup(), BuildDetailsGroup()}, {BuildShowGroup()});
    actExport->setVisible(false);
    // Comes after the page is built, because the location list is part of it.
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraInvoiceJournalReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraInvoiceJournalReport>;
}

QWidget *TKalmoraInvoiceJournalReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIInvoiceJournalLocal;
    // The helper assigns the date edits and radio buttons through the addresses passed, so they
    // can be used right after the call.
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  Include invoices from"),
                                      {{&rbxByServiceDate, "rbxByServiceDate", " Show everything taking place this period"},
                                       {&rbxByEntryDate, "rbxByEntryDate", " Show everything entered this period"}});
    rbxByServiceDate->setChecked(true);
    const auto changed = [this](QObject *) { edtStartDateChange(); };
    edtStartDate->OnChange = changed;
    edtEndDate->OnChange = changed;
    return group;
}

QWidget *TKalmoraInvoiceJournalReportModuleForm::BuildTypeGroup()
{
    using namespace ReportUIInvoiceJournalLocal;
    QGroupBox *type = DetailsOrSummaryGroup(&rbxShowDetailsAndSummary, &rbxShowSummaryOnly);
    // Only the button that was pressed emits clicked, so both are connected. Setting a button from
    // code does not emit it; such code must call UpdateControls itself.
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
    using enum TOptionList;
    // Must exist before OptionListGroup is called, which takes it as the companion of the provider
    // list.
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    QGroupBox *group = OptionListGroup({{Payor}, {Client}, {InvoiceStyle}, {Provider, chkProviderIndividually},
                                        {Division}, {Location}, {User}, {Zone}});
    cbxProvider->OnChange = [this](QObject *) { edtStartDateChange(); };
    return group;
}

void TKalmoraInvoiceJournalReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        FUpdating = true;
        // Clears the flag when the inner block ends, even on an exception. The change handlers are
        // live again before UpdateControls makes its single pass over the finished form.
        const auto done = qScopeGuard([this] { FUpdating = false; });
        SetPeriodToToday(edtStartDate, edtEndDate);
        FillOptionLists();
    }
    UpdateControls();
}

// The FUpdating test sits here and not in UpdateControls, so filling the dates and lists does not
// trigger a refresh for each change.
void TKalmoraInvoiceJournalReportModuleForm::edtStartDateChange()
{
    if (!FUpdating)
        UpdateControls();
}

void TKalmoraInvoiceJournalReportModuleForm::UpdateControls()
{
    chkShowIndividualServices->setEnabled(rbxShowDetailsAndSummary->isChecked());
    // The value -1 stands for all providers. With -1 in an enabled list the box can be used; with
    // provider 12 chosen it is disabled.
    chkProviderIndividually->setEnabled(cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1);
}

bool TKalmoraInvoiceJournalReportModuleForm::CheckOptions()
{
    // The second check runs only if the dates pass, so a wrong period is reported before any list.
    return CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date.")) &&
           CheckOptionLists(QStringLiteral("You are not allowed to access Invoice Journal report at this location."));
}

bool TKalmoraInvoiceJournalReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraInvoiceJournalReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        r->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
        r->ReportType = rbxShowDetailsAndSummary->isChecked() ? 1 : 2;
        // A disabled box keeps its tick, so the report type is tested again: with summary only, a
        // ticked box still gives false.
        r->ShowIndividualServices = rbxShowDetailsAndSummary->isChecked() && chkShowIndividualServices->isChecked();
        // The enabled test does the same here: a tick left over from "all providers" is ignored
        // once a single provider is chosen.
        r->ProviderIndividually = chkProviderIndividually->isEnabled() && chkProviderIndividually->isChecked();
        // Each row names a list and the two report fields it fills, ID and name. A list added in
        // BuildShowGroup needs its own row, or its choice never reaches the report.
        CopyShownChoices({{cbxPayor, &r->PayorID, &r->PayorName},
                          {cbxClient, &r->ClientID, &r->ClientName},
                          {cbxInvoiceStyle, &r->InvoiceStyleID, &r->InvoiceStyleName},
                          {cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName},
                          {cbxUser, &r->UserID, &r->UserName},
                          {cbxZone, &r->ZoneID, &r->ZoneName}});
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    // Also reached when the report is of another class and nothing was copied above.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
