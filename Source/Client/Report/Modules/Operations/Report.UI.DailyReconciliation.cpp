/*
 * Builds the options page of report M_408 and carries what is chosen there into the report object.
 * The date edits, the provider list and several switches come from the summary base class, while
 * this class adds four boxes of its own. Changes to a date or the provider lead to UpdateControls,
 * which keeps the individual box in step with the provider list. Saved options flow in through
 * LoadOptions, and ApplyOptions checks the choices, copies them and then hands over to the base.
 */
#include "Modules/Operations/Report.UI.DailyReconciliation.h"

#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.DailyReconciliation.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Operations/Report.UI.SummaryOptions.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIDailyReconciliationLocal {

// Nothing refers to this object by name: its constructor does the work during static
// initialisation, so it must stay even though it looks unused.
const TKalmoraModuleRegistrar<TKalmoraDailyReconciliationReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIDailyReconciliationLocal

TKalmoraDailyReconciliationReportModuleForm::TKalmoraDailyReconciliationReportModuleForm(QObject *AOwner,
                                                                                         QWidget *AParent)
    : TKalmoraSummaryOptionsForm(AOwner, AParent)
{
    // The key must match the one given to the module template in the header.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_408").OptionsCaption));
    BuildGeneralPage();
    FinishSummaryForm();
}

TKalmoraReportClass TKalmoraDailyReconciliationReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraDailyReconciliationReport>;
}

void TKalmoraDailyReconciliationReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIDailyReconciliationLocal;
    // The calls inside one braced list run left to right, but C++ does not fix which of the two
    // lists is evaluated first, so the details group must not rely on controls made by the other
    // groups.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildShowGroup()}, {BuildDetailsGroup()});
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    QGroupBox *group = KalmoraSummaryOptions::ReferralDateRangeGroup(
        &edtStartDate, &edtEndDate, QStringLiteral("  Daily reconciliation from"), &rbxShowByReferralDate,
        &rbxShowByContactDate, &rbxShowByAssessmentDate);
    const auto changed = [this](QObject *) { edtStartDateChange(); };
    // Both edits must exist by now: the helper above fills the two pointers through their
    // addresses.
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
    // A default set at build time, so it has to come before LoadOptions can put a saved value in
    // its place.
    chkIncludeProducts->setChecked(true);
    return group;
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    using enum TOptionList;
    // Made before the group because the row takes the pointer by value.
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    QGroupBox *group = OptionListGroup({{Provider, chkProviderIndividually}, {Division}, {Location}, {Zone}});
    // The box is reached after the lists, as it always was.
    setTabOrder(cbxZone, chkProviderIndividually);
    cbxProvider->OnChange = [this](QObject *) { edtStartDateChange(); };
    return group;
}

void TKalmoraDailyReconciliationReportModuleForm::edtStartDateChange()
{
    // Changes made while FUpdating is set are skipped, so code that sets it has to refresh the
    // controls itself afterwards.
    if (!FUpdating)
        UpdateControls();
}

void TKalmoraDailyReconciliationReportModuleForm::UpdateControls()
{
    // -1 is the entry for all providers. Choosing provider 12 disables the box but leaves its
    // tick, which is why ApplyOptions tests both states.
    chkProviderIndividually->setEnabled(cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1);
}

void TKalmoraDailyReconciliationReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    // The keys are the names used in the saved XML and must keep their spelling. The individual
    // box is not in this list, so it is not restored here.
    LoadSummaryOptions(AXml, {
        {"shownotmatch", chkShowNotMatched},         {"includeroomequip", chkIncludeRoomEquip},
        {"includeproducts", chkIncludeProducts},     {"usepredictivevalues", chkUsePredictiveValues},
        {"nomissingvisitcounts", chkNoMissingVisitCounts}, {"rebooknotcancel", chkRebookNotCancel},
        {"enabletimechecking", chkEnableTmeChecking}, {"useactualfeecode", chkUseActualFeeCode}});
}

bool TKalmoraDailyReconciliationReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                               TKalmoraReportState AState)
{
    // A failed check returns before the report is touched.
    if (!CheckSummaryOptions(QStringLiteral("You are not allowed to access Daily Reconciliation report at this location.")))
        return false;
    // With a report of another class the copying is skipped, yet the base call below still runs.
    if (auto *report = ReportOfClass<TKalmoraCustomDailyReconciliationReport>(AReport)) {
        CopySummaryOptions(*report);
        report->NoMissingVisitCounts = chkNoMissingVisitCounts->isChecked();
        report->EnableTmeChecking = chkEnableTmeChecking->isChecked();
        report->ShowNotMatched = chkShowNotMatched->isChecked();
        // A tick left on a disabled box must not split a run for one provider.
        report->ProviderIndividually = chkProviderIndividually->isEnabled() && chkProviderIndividually->isChecked();
        CopyShownChoices({{cbxProvider, &report->ProviderID, &report->ProviderName}});
    }
    return TKalmoraSummaryOptionsForm::ApplyOptions(AReport, AState);
}
