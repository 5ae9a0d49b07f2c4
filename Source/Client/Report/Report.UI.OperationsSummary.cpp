/*
 * Runs the options screen for the operations summary report and carries its choices into the
 * report object. The constructor builds the page through helpers that fill the form's control
 * pointers, view initialisation then sets today's dates and fills the lists, and saved options can
 * overwrite the switches and the date basis. When the report is to run, the options are checked
 * first and copied only if they pass. Two of the switches count only while enabled, because a
 * disabled box can still hold a tick.
 */
#include "Report.UI.OperationsSummary.h"

#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.OperationsSummary.h"
#include "Report.UI.Controls.h"
#include "Report.UI.SummaryOptions.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDate>
#include <QDomDocument>
#include <QGroupBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ReportUIOperationsSummaryLocal {

const TKalmoraModuleRegistrar<TKalmoraOperationsSummaryReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIOperationsSummaryLocal

// Both group builders must run before the last line here, which uses a check box pointer that
// BuildDetailsGroup fills.
TKalmoraOperationsSummaryReportModuleForm::TKalmoraOperationsSummaryReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIOperationsSummaryLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_410").OptionsCaption));
    using enum TOptionList;
    QWidget *lists = OptionListGroup({{Division}, {ScreenLocation}, {Zone}});
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), lists}, {BuildDetailsGroup()});
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
    // The Velmara edition has no predictive values.
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    // With no settings object the box stays enabled; just edition 1 turns it off. Disabling does
    // not clear a tick, so ApplyOptions tests the enabled state again.
    chkUsePredictiveValues->setEnabled(!(settings && settings->Edition() == 1));
}

TKalmoraReportClass TKalmoraOperationsSummaryReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraOperationsSummaryReport>;
}

QWidget *TKalmoraOperationsSummaryReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIOperationsSummaryLocal;
    // The helper receives the addresses of the form's own pointers, so the controls it makes can
    // be reached as members afterwards.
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
    // The pointers can be used only once the group has been made, so the defaults come after it.
    // LoadOptions may change them later.
    chkExcludeAdjustments->setChecked(true);
    chkIncludeProducts->setChecked(true);
    return group;
}

void TKalmoraOperationsSummaryReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    // Clears the flag on every way out, including an exception. The guard needs a name, since an
    // unnamed one would be destroyed at once and clear the flag too early.
    const auto done = qScopeGuard([this] { FUpdating = false; });
    const QDate today = QDate::currentDate();
    edtStartDate->SetAsDate(today);
    edtEndDate->SetAsDate(today);
    FillOptionLists();
}

void TKalmoraOperationsSummaryReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    KalmoraSummaryOptions::LoadReferralBy(AXml, rbxShowByReferralDate, rbxShowByContactDate, rbxShowByAssessmentDate);
    // Each name is the XML node its box is read from, so renaming one stops older saved options
    // from reaching that box.
    LoadOptionValues(AXml, {
        {"excludeadjustments", chkExcludeAdjustments}, {"includeroomequip", chkIncludeRoomEquip},
        {"includeproducts", chkIncludeProducts},       {"usepredictivevalues", chkUsePredictiveValues},
        {"rebooknotcancel", chkRebookNotCancel},       {"useactualfeecode", chkUseActualFeeCode}});
}

bool TKalmoraOperationsSummaryReportModuleForm::CheckOptions()
{
    // The lists are checked only once the date span has passed.
    return CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date.")) &&
           CheckOptionLists(QStringLiteral("You are not allowed to access Operation Summary report at this location."));
}

bool TKalmoraOperationsSummaryReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // A report of another class gets none of these fields, yet still goes on to the inherited
    // ApplyOptions below.
    if (auto *report = ReportOfClass<TKalmoraCustomOperationsSummaryReport>(AReport)) {
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        // Gives 1 for the referral date, 2 for the contact date and 3 for anything else, so 3 also
        // results when no button is checked.
        report->DateType = rbxShowByReferralDate->isChecked() ? 1 : rbxShowByContactDate->isChecked() ? 2 : 3;
        report->ExcludeAdjustments = chkExcludeAdjustments->isChecked();
        report->IncludeProducts = chkIncludeProducts->isChecked();
        report->IncludeRoomEquip = chkIncludeRoomEquip->isChecked();
        report->RebookNotCancel = chkRebookNotCancel->isChecked();
        // isVisibleTo(this) asks whether the box would show if the form did, so the answer holds
        // even while the form itself is off screen.
        report->UsePredictiveValues = chkUsePredictiveValues->isVisibleTo(this) && chkUsePredictiveValues->isEnabled() &&
                                      chkUsePredictiveValues->isChecked();
        report->UseActualFeeCode = chkUseActualFeeCode->isEnabled() && chkUseActualFeeCode->isChecked();
        CopyShownChoices({{cbxDivision, &report->DivisionID, &report->DivisionName},
                          {cbxZone, &report->ZoneID, &report->ZoneName}});
        const TListChoice location = LocationChoice(cbxLocation, QStringLiteral("All Locations"));
        report->LocationID = location.ID;
        report->LocationName = location.Name;
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
