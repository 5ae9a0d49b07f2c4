/*
 * Builds the options page of report M_410 on top of the summary form it shares with the daily
 * reconciliation options. The constructor makes the groups and then lets the base finish the form.
 * LoadOptions maps saved XML values to the check boxes. ApplyOptions validates, copies the shared
 * options through the base helper, adds the one setting that belongs to this form and passes
 * control to the base.
 */
#include "Modules/Operations/Report.UI.OperationsSummary.h"

#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.OperationsSummary.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Operations/Report.UI.SummaryOptions.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIOperationsSummaryLocal {

// Its constructor registers the module during static initialisation; no other code here refers to
// it.
const TKalmoraModuleRegistrar<TKalmoraOperationsSummaryReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIOperationsSummaryLocal

TKalmoraOperationsSummaryReportModuleForm::TKalmoraOperationsSummaryReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSummaryOptionsForm(AOwner, AParent)
{
    using namespace ReportUIOperationsSummaryLocal;
    // The same key is given to the module template in the header, and the two must agree.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_410").OptionsCaption));
    using enum TOptionList;
    // Built as a separate step, so the division, location and zone lists exist before the date and
    // details groups are made.
    QWidget *lists = OptionListGroup({{Division}, {Location}, {Zone}});
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), lists}, {BuildDetailsGroup()});
    // Runs last, when the page and its controls are in place.
    FinishSummaryForm();
}

TKalmoraReportClass TKalmoraOperationsSummaryReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraOperationsSummaryReport>;
}

QWidget *TKalmoraOperationsSummaryReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIOperationsSummaryLocal;
    // The helper receives the addresses of the inherited pointers, so the edits and radio buttons
    // it makes become members that the base can read.
    return KalmoraSummaryOptions::ReferralDateRangeGroup(&edtStartDate, &edtEndDate,
                                                         QStringLiteral("  Summary operations from"),
                                                         &rbxShowByReferralDate, &rbxShowByContactDate,
                                                         &rbxShowByAssessmentDate);
}

QWidget *TKalmoraOperationsSummaryReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIOperationsSummaryLocal;
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkExcludeAdjustments, "chkExcludeAdjustments", " Excluding adjustments from $ collected"},
         {&chkIncludeRoomEquip, "chkIncludeRoomEquip", " Include Rooms/Equipment in attendance"},
         {&chkIncludeProducts, "chkIncludeProducts", " Include products"},
         {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
         {&chkRebookNotCancel, "chkRebookNotCancel", " Don't count rebooks in cancel %"},
         {&chkUseActualFeeCode, "chkUseActualFeeCode", " Use actual fee code"}});
    // Adjustments are excluded and products included unless saved options loaded later say
    // otherwise.
    chkExcludeAdjustments->setChecked(true);
    chkIncludeProducts->setChecked(true);
    return group;
}

void TKalmoraOperationsSummaryReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    // Each key is a name in the saved XML. A new switch needs a line here as well as a box, or its
    // saved value is not restored.
    LoadSummaryOptions(AXml, {
        {"excludeadjustments", chkExcludeAdjustments}, {"includeroomequip", chkIncludeRoomEquip},
        {"includeproducts", chkIncludeProducts},       {"usepredictivevalues", chkUsePredictiveValues},
        {"rebooknotcancel", chkRebookNotCancel},       {"useactualfeecode", chkUseActualFeeCode}});
}

bool TKalmoraOperationsSummaryReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Returning here keeps a refused selection out of the report.
    if (!CheckSummaryOptions(QStringLiteral("You are not allowed to access Operation Summary report at this location.")))
        return false;
    if (auto *report = ReportOfClass<TKalmoraCustomOperationsSummaryReport>(AReport)) {
        CopySummaryOptions(*report);
        // The only switch declared by this form, so it is copied here and not by the shared helper
        // above.
        report->ExcludeAdjustments = chkExcludeAdjustments->isChecked();
    }
    return TKalmoraSummaryOptionsForm::ApplyOptions(AReport, AState);
}
