/*
 * Builds the options screen of the daily reconciliation report and copies its settings into the
 * report. The constructor builds the page, KCustomModuleFormViewInitialize sets the default dates
 * and fills the lists, LoadOptions restores the saved switches, and ApplyOptions validates and
 * copies the result. Changes of the dates and the provider go through edtStartDateChange, which
 * refreshes the dependent check box unless FUpdating shows that the form itself is setting values.
 */
#include "Report.UI.DailyReconciliation.h"

#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.DailyReconciliation.h"
#include "Report.UI.Controls.h"
#include "Report.UI.SummaryOptions.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QCheckBox>
#include <QDate>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ReportUIDailyReconciliationLocal {

// Constructed during static initialisation for the effect of its constructor. No code here refers
// to it by name, so it must not be taken for a leftover constant.
const TKalmoraModuleRegistrar<TKalmoraDailyReconciliationReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIDailyReconciliationLocal

TKalmoraDailyReconciliationReportModuleForm::TKalmoraDailyReconciliationReportModuleForm(QObject *AOwner,
                                                                                         QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_408").OptionsCaption));
    // Comes before the lines below because it creates the controls they use;
    // chkUsePredictiveValues, for one, is null until BuildDetailsGroup has run.
    BuildGeneralPage();
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
    // The Velmara edition has no predictive values.
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    // Without settings the box stays enabled. Disabling it leaves its tick alone, so a saved tick
    // may still show under edition 1; ApplyOptions tests the enabled state too and passes false in
    // that case.
    chkUsePredictiveValues->setEnabled(!(settings && settings->Edition() == 1));
}

TKalmoraReportClass TKalmoraDailyReconciliationReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraDailyReconciliationReport>;
}

void TKalmoraDailyReconciliationReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIDailyReconciliationLocal;
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildShowGroup()}, {BuildDetailsGroup()});
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    QGroupBox *group = KalmoraSummaryOptions::ReferralDateRangeGroup(
        &edtStartDate, &edtEndDate, QStringLiteral("  Daily reconciliation from"), &rbxShowByReferralDate,
        &rbxShowByContactDate, &rbxShowByAssessmentDate);
    // The handler ends in UpdateControls, which uses controls of the show group without a null
    // test, so no date may be set through code between here and the end of BuildGeneralPage.
    const auto changed = [this](QObject *) { edtStartDateChange(); };
    edtStartDate->OnChange = changed;
    edtEndDate->OnChange = changed;
    return group;
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkIncludeRoomEquip, "chkIncludeRoomEquip", " Include Rooms/Equipment in attendance"},
         {&chkIncludeProducts, "chkIncludeProducts", " Include products"},
         {&chkShowNotMatched, "chkShowNotMatched",
          " Show missing treatments if the treating and scheduled providers do not match"},
         {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
         {&chkNoMissingVisitCounts, "chkNoMissingVisitCounts", " Don't show missing visit counts"},
         {&chkRebookNotCancel, "chkRebookNotCancel", " Don't count rebooks as cancels"},
         {&chkEnableTmeChecking, "chkEnableTmeChecking", " Enable time checking"},
         {&chkUseActualFeeCode, "chkUseActualFeeCode", " Use actual fee code"}});
    // The other seven switches keep the unticked state a new QCheckBox has.
    chkIncludeProducts->setChecked(true);
    return group;
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    using enum TOptionList;
    // Created before the group because the provider row takes the pointer by value; built later,
    // the row would receive null.
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    QGroupBox *group = OptionListGroup({{Provider, chkProviderIndividually}, {Division}, {ScreenLocation}, {Zone}});
    // The box is reached after the lists, as it always was.
    setTabOrder(cbxZone, chkProviderIndividually);
    cbxProvider->OnChange = [this](QObject *) { edtStartDateChange(); };
    return group;
}

void TKalmoraDailyReconciliationReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                 TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    // Clears the flag on every way out, including an exception from the filling of the lists. A
    // flag left set would make edtStartDateChange ignore the user's changes from then on.
    const auto done = qScopeGuard([this] { FUpdating = false; });
    const QDate today = QDate::currentDate();
    edtStartDate->SetAsDate(today);
    edtEndDate->SetAsDate(today);
    FillOptionLists();
}

void TKalmoraDailyReconciliationReportModuleForm::edtStartDateChange()
{
    if (!FUpdating)
        UpdateControls();
}

void TKalmoraDailyReconciliationReportModuleForm::UpdateControls()
{
    // The value -1 stands for all providers: with -1 in an enabled list the box can be used, with
    // 17 it is greyed. The tick is not cleared, so whoever reads the box must test isEnabled as
    // well.
    chkProviderIndividually->setEnabled(cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1);
}

void TKalmoraDailyReconciliationReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    KalmoraSummaryOptions::LoadReferralBy(AXml, rbxShowByReferralDate, rbxShowByContactDate, rbxShowByAssessmentDate);
    // The strings are the keys the values are looked up by in the saved options, so renaming one
    // cuts the link to options already stored. They do not follow the field names exactly:
    // chkEnableTmeChecking is read from "enabletimechecking". The individual provider box is not
    // among them.
    LoadOptionValues(AXml, {
        {"shownotmatch", chkShowNotMatched},         {"includeroomequip", chkIncludeRoomEquip},
        {"includeproducts", chkIncludeProducts},     {"usepredictivevalues", chkUsePredictiveValues},
        {"nomissingvisitcounts", chkNoMissingVisitCounts}, {"rebooknotcancel", chkRebookNotCancel},
        {"enabletimechecking", chkEnableTmeChecking}, {"useactualfeecode", chkUseActualFeeCode}});
}

bool TKalmoraDailyReconciliationReportModuleForm::CheckOptions()
{
    // The list and location checks run only once the date span has passed.
    return CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date.")) &&
           CheckOptionLists(QStringLiteral("You are not allowed to access Daily Reconciliation report at this location."));
}

bool TKalmoraDailyReconciliationReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                               TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // The copy asks for the custom report type, not the one KalmoraReportClass returns. If the
    // cast gives null, the options are skipped and the base class still runs.
    if (auto *report = ReportOfClass<TKalmoraCustomDailyReconciliationReport>(AReport)) {
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        // Referral date gives 1, contact date 2, and anything else 3, so 3 is also the result if
        // no button is ticked.
        report->DateType = rbxShowByReferralDate->isChecked() ? 1 : rbxShowByContactDate->isChecked() ? 2 : 3;
        report->IncludeRoomEquip = chkIncludeRoomEquip->isChecked();
        report->IncludeProducts = chkIncludeProducts->isChecked();
        report->NoMissingVisitCounts = chkNoMissingVisitCounts->isChecked();
        report->RebookNotCancel = chkRebookNotCancel->isChecked();
        report->EnableTmeChecking = chkEnableTmeChecking->isChecked();
        report->ShowNotMatched = chkShowNotMatched->isChecked();
        // isVisibleTo asks whether the box would show if the form were shown. Plain isVisible
        // would be false while the form is off screen and would drop a ticked option.
        report->UsePredictiveValues = chkUsePredictiveValues->isVisibleTo(this) && chkUsePredictiveValues->isEnabled() &&
                                      chkUsePredictiveValues->isChecked();
        report->UseActualFeeCode = chkUseActualFeeCode->isEnabled() && chkUseActualFeeCode->isChecked();
        // A box ticked under all providers and then greyed by choosing one provider yields false
        // here, although it still looks ticked.
        report->ProviderIndividually = chkProviderIndividually->isEnabled() && chkProviderIndividually->isChecked();
        const TListChoice provider = ShownTextChoice(cbxProvider);
        const TListChoice division = ShownTextChoice(cbxDivision);
        const TListChoice zone = ShownTextChoice(cbxZone);
        const TListChoice location = LocationChoice(cbxLocation, QStringLiteral("All Locations"));
        report->ProviderID = provider.ID;
        report->ProviderName = provider.Name;
        report->DivisionID = division.ID;
        report->DivisionName = division.Name;
        report->LocationID = location.ID;
        report->LocationName = location.Name;
        report->ZoneID = zone.ID;
        report->ZoneName = zone.Name;
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
