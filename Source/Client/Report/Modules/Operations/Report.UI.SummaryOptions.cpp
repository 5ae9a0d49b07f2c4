/*
 * Carries the choices of a summary report dialog between its controls, its stored XML and the
 * option record used by the queries. The controls hold the state: initializing and loading write
 * to them, checking and copying read them back. Both writers keep FUpdating raised while they set
 * values. Copying does no validation, so CheckSummaryOptions has to pass first for the dates to be
 * in order.
 */
#include "Modules/Operations/Report.UI.SummaryOptions.h"

#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Kit/Report.UI.Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QScopeGuard>

void TKalmoraSummaryOptionsForm::FinishSummaryForm()
{
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
    // The Velmara edition has no predictive values.
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    // With no settings object the box stays enabled; only an edition of 1 disables it.
    chkUsePredictiveValues->setEnabled(!(settings && settings->Edition() == 1));
}

void TKalmoraSummaryOptionsForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    // The guard lowers the flag on every way out, exceptions included. It sets false rather than
    // the earlier value, so a nested use would end the outer one early.
    const auto done = qScopeGuard([this] { FUpdating = false; });
    SetPeriodToToday(edtStartDate, edtEndDate);
    FillOptionLists();
}

void TKalmoraSummaryOptionsForm::LoadSummaryOptions(const QDomDocument &AXml,
                                                    std::initializer_list<TStoredOption> AOptions)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    KalmoraSummaryOptions::LoadReferralBy(AXml, rbxShowByReferralDate, rbxShowByContactDate, rbxShowByAssessmentDate);
    LoadOptionValues(AXml, AOptions);
}

bool TKalmoraSummaryOptionsForm::CheckSummaryOptions(const QString &ALocationMessage)
{
    // The && stops at a bad date span, so the lists are checked only once the dates pass.
    return CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date.")) &&
           CheckOptionLists(ALocationMessage);
}

void TKalmoraSummaryOptionsForm::CopySummaryOptions(KalmoraSummaryQueries::TSummaryOptions &AOptions) const
{
    AOptions.StartDate = edtStartDate->AsDate();
    AOptions.EndDate = edtEndDate->AsDate();
    // 1 is referral date and 2 contact date; 3 covers assessment date and also the case where
    // neither of the first two is checked.
    AOptions.DateType = rbxShowByReferralDate->isChecked() ? 1 : rbxShowByContactDate->isChecked() ? 2 : 3;
    AOptions.IncludeRoomEquip = chkIncludeRoomEquip->isChecked();
    AOptions.IncludeProducts = chkIncludeProducts->isChecked();
    AOptions.RebookNotCancel = chkRebookNotCancel->isChecked();
    // A disabled box can still hold a tick, so the tick counts only while the box is enabled.
    AOptions.UsePredictiveValues = KalmoraReportControls::ShownOnItsPage(chkUsePredictiveValues) && chkUsePredictiveValues->isEnabled() &&
                                   chkUsePredictiveValues->isChecked();
    AOptions.UseActualFeeCode = chkUseActualFeeCode->isEnabled() && chkUseActualFeeCode->isChecked();
    CopyShownChoices({{cbxDivision, &AOptions.DivisionID, &AOptions.DivisionName},
                      {cbxZone, &AOptions.ZoneID, &AOptions.ZoneName}});
    const TListChoice location = LocationChoice(cbxLocation, QStringLiteral("All Locations"));
    AOptions.LocationID = location.ID;
    AOptions.LocationName = location.Name;
}
