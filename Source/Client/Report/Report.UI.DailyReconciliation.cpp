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

const TKalmoraModuleRegistrar<TKalmoraDailyReconciliationReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIDailyReconciliationLocal

TKalmoraDailyReconciliationReportModuleForm::TKalmoraDailyReconciliationReportModuleForm(QObject *AOwner,
                                                                                         QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_408").OptionsCaption));
    BuildGeneralPage();
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
    // The Velmara edition has no predictive values.
    const TKalmoraGlobalSettings *settings = GlobalSettings();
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
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    rows->addLayout(SpanLine(edtStartDate, QStringLiteral("  Daily reconciliation from"), edtEndDate, QStringLiteral("to")));
    AddButtons<QRadioButton>(rows,
                             {{&rbxShowByReferralDate, "rbxShowByReferralDate", " Show referrals by referral date"},
                              {&rbxShowByContactDate, "rbxShowByContactDate", " Show referrals by contact date"},
                              {&rbxShowByAssessmentDate, "rbxShowByAssessmentDate",
                               " Show referrals by assessment date"}});
    rbxShowByContactDate->setChecked(true);
    const auto changed = [this](QObject *) { edtStartDateChange(); };
    edtStartDate->OnChange = changed;
    edtEndDate->OnChange = changed;
    return group;
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    AddButtons<QCheckBox>(
        rows, {{&chkIncludeRoomEquip, "chkIncludeRoomEquip", " Include Rooms/Equipment in attendance"},
               {&chkIncludeProducts, "chkIncludeProducts", " Include products"},
               {&chkShowNotMatched, "chkShowNotMatched",
                " Show missing treatments if the treating and scheduled providers do not match"},
               {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
               {&chkNoMissingVisitCounts, "chkNoMissingVisitCounts", " Don't show missing visit counts"},
               {&chkRebookNotCancel, "chkRebookNotCancel", " Don't count rebooks as cancels"},
               {&chkEnableTmeChecking, "chkEnableTmeChecking", " Enable time checking"},
               {&chkUseActualFeeCode, "chkUseActualFeeCode", " Use actual fee code"}});
    chkIncludeProducts->setChecked(true);
    return group;
}

QWidget *TKalmoraDailyReconciliationReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIDailyReconciliationLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(group);
    cbxProvider = Named(new TKComboBox(group), "cbxProvider");
    cbxDivision = Named(new TKComboBox(group), "cbxDivision");
    cbxLocation = Named(new TKComboBox(group), "cbxLocation");
    cbxZone = Named(new TKComboBox(group), "cbxZone");
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    const std::pair<TKComboBox *, const char *> lists[] = {
        {cbxProvider, "  Provider"}, {cbxDivision, "  Division"}, {cbxLocation, "  Location"}, {cbxZone, "  Zone"}};
    int row = 0;
    for (const auto &[list, caption] : lists) {
        grid->addWidget(CaptionFor(list, QLatin1String(caption)), row, 0);
        grid->addWidget(list, row++, 1);
        if (list == cbxProvider)
            grid->addWidget(chkProviderIndividually, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    cbxProvider->OnChange = [this](QObject *) { edtStartDateChange(); };
    return group;
}

void TKalmoraDailyReconciliationReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                 TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    const QDate today = QDate::currentDate();
    edtStartDate->SetAsDate(today);
    edtEndDate->SetAsDate(today);
    FillProviderList(cbxProvider);
    FillDivisionList(cbxDivision, {QStringLiteral("DIVISION"), -1}, false);
    FillLocationList(cbxLocation, {ReportModuleID()});
    cbxZone->SetItems(ListLines(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Description"),
                                {QStringLiteral("ZONE")}));
    AddItemAllToOptionList(cbxDivision, QStringLiteral("All Divisions"), true);
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
}

void TKalmoraDailyReconciliationReportModuleForm::edtStartDateChange()
{
    if (!FUpdating)
        UpdateControls();
}

void TKalmoraDailyReconciliationReportModuleForm::UpdateControls()
{
    chkProviderIndividually->setEnabled(cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1);
}

void TKalmoraDailyReconciliationReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    KalmoraSummaryOptions::LoadReferralBy(AXml, rbxShowByReferralDate, rbxShowByContactDate, rbxShowByAssessmentDate);
    const std::pair<const char *, QCheckBox *> saved[] = {
        {"shownotmatch", chkShowNotMatched},         {"includeroomequip", chkIncludeRoomEquip},
        {"includeproducts", chkIncludeProducts},     {"usepredictivevalues", chkUsePredictiveValues},
        {"nomissingvisitcounts", chkNoMissingVisitCounts}, {"rebooknotcancel", chkRebookNotCancel},
        {"enabletimechecking", chkEnableTmeChecking}, {"useactualfeecode", chkUseActualFeeCode}};
    for (const auto &[name, box] : saved)
        LoadOptionValue(AXml, QLatin1String(name), box);
}

bool TKalmoraDailyReconciliationReportModuleForm::CheckOptions()
{
    if (!CheckRequired(edtStartDate, edtStartDate->AsDate().isValid() ? QStringLiteral("1") : QString(),
                       QStringLiteral("Start date is missing.")) ||
        !CheckRequired(edtEndDate, edtEndDate->AsDate().isValid() ? QStringLiteral("1") : QString(),
                       QStringLiteral("End date is missing.")))
        return false;
    if (edtStartDate->AsDate() > edtEndDate->AsDate()) {
        ShowFaultAt(edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date."), 0);
        return false;
    }
    return (!cbxProvider->isEnabled() ||
            CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing."))) &&
           CheckRequired(cbxDivision, cbxDivision->AsValue(), QStringLiteral("Division is missing.")) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Daily Reconciliation report at this location.")) &&
           CheckRequired(cbxZone, cbxZone->AsValue(), QStringLiteral("Zone is missing."));
}

bool TKalmoraDailyReconciliationReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                               TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *report = ReportOfClass<TKalmoraCustomDailyReconciliationReport>(AReport)) {
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        report->DateType = rbxShowByReferralDate->isChecked() ? 1 : rbxShowByContactDate->isChecked() ? 2 : 3;
        report->IncludeRoomEquip = chkIncludeRoomEquip->isChecked();
        report->IncludeProducts = chkIncludeProducts->isChecked();
        report->NoMissingVisitCounts = chkNoMissingVisitCounts->isChecked();
        report->RebookNotCancel = chkRebookNotCancel->isChecked();
        report->EnableTmeChecking = chkEnableTmeChecking->isChecked();
        report->ShowNotMatched = chkShowNotMatched->isChecked();
        report->UsePredictiveValues = chkUsePredictiveValues->isVisibleTo(this) && chkUsePredictiveValues->isEnabled() &&
                                      chkUsePredictiveValues->isChecked();
        report->UseActualFeeCode = chkUseActualFeeCode->isEnabled() && chkUseActualFeeCode->isChecked();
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
