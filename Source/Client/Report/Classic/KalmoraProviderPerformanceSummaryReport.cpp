/*
 * Runs one summary query per print, preview or design and prints its result a page per batch. The
 * three Before methods call LoadSummary, which keeps the rows in FSummary. BatchCount takes the
 * number of pages from those rows, and PrepareData selects the rows of the current page from them
 * with local SQL. The query options are therefore fixed when the summary is loaded, while the
 * descriptions, date texts and suppression flag are read from the controls for each batch.
 */
#include "Classic/KalmoraProviderPerformanceSummaryReport.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace KalmoraProviderPerformanceSummaryReportLocal {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
} // namespace KalmoraProviderPerformanceSummaryReportLocal

TKalmoraProviderPerformanceSummaryReportForm::TKalmoraProviderPerformanceSummaryReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraProviderPerformanceSummaryReportLocal;
    setObjectName(QStringLiteral("KalmoraProviderPerformanceSummaryReportForm"));
    setWindowTitle(QStringLiteral("Provider Performance Summary Options"));
    SetModuleID(ReportID);
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    AddDateRange(rangeGrid, QStringLiteral("  Performance summary from"), edtStartDate, "edtStartDate", edtEndDate,
                 "edtEndDate");
    rbxShowByReferralDate = AddRadio(rangeGrid, QStringLiteral(" Show referrals by referral date"), "rbxShowByReferralDate");
    rbxShowByContactDate = AddRadio(rangeGrid, QStringLiteral(" Show referrals by contact date"), "rbxShowByContactDate");
    rbxShowByAssessmentDate =
        AddRadio(rangeGrid, QStringLiteral(" Show referrals by assessment date"), "rbxShowByAssessmentDate");
    rbxShowByContactDate->setChecked(true);
    chkUsePredictiveRevenue = AddCheck(rangeGrid, QStringLiteral(" Use predictive revenue"), "chkUsePredictiveRevenue", false);
    chkIncludeProducts = AddCheck(rangeGrid, QStringLiteral(" Include products"), "chkIncludeProducts", false);
    chkSuppressFinancialBreakDown = AddCheck(rangeGrid, QStringLiteral(" Suppress insurance/client financial breakdown"),
                                             "chkSuppressFinancialBreakDown", false);
    chkRebookNotCancel = AddCheck(rangeGrid, QStringLiteral(" Don't count rebooks as cancels"), "chkRebookNotCancel", false);
    chkIncludeCancelRebook = AddCheck(rangeGrid, QStringLiteral(" Include cancels, rebooks in Scheduled Hours"),
                                      "chkIncludeCancelRebook", true);
    GeneralLayout->addWidget(range);

    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *showGrid = new QGridLayout(show);
    cbxProvider = AddCombo(showGrid, QStringLiteral("  Provider"), "cbxProvider");
    cbxLocation = AddCombo(showGrid, QStringLiteral("  Location"), "cbxLocation");
    cbxProviderType = AddCombo(showGrid, QStringLiteral("  Provider Type"), "cbxProviderType");
    cbxZone = AddCombo(showGrid, QStringLiteral("  Zone"), "cbxZone");
    GeneralLayout->addWidget(show);
    GeneralLayout->addStretch();
    TKalmoraGlobalSettings *global = GlobalSettings();
    // The location can be changed only when global settings exist and allow several sites.
    // DialogShow passes this enabled state on when it fills the list.
    cbxLocation->setEnabled(global && global->AllowMultipleSites());
    // The pointers are copied into the lists at this moment, so the call has to follow the
    // creation of all the controls named in it.
    UpdateOnChange(this, {edtStartDate, edtEndDate}, {cbxProvider, cbxLocation, cbxProviderType, cbxZone});
}

// Defined here because the header only declares TDataSet, and destroying the unique_ptr needs the
// complete type.
TKalmoraProviderPerformanceSummaryReportForm::~TKalmoraProviderPerformanceSummaryReportForm() = default;

void TKalmoraProviderPerformanceSummaryReportForm::DialogShow()
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraProviderPerformanceSummaryReportLocal;
    // All six controls stay silent until the method returns, so no change signal runs
    // UpdatePrintStyle on half-filled lists. The direct call at the end is not affected by the
    // blockers and sets the state once.
    const QSignalBlocker quietFrom(edtStartDate), quietTo(edtEndDate), quietProvider(cbxProvider),
        quietLocation(cbxLocation), quietType(cbxProviderType), quietZone(cbxZone);
    // Both dates start again at today each time the dialog is shown, whatever was entered before.
    for (QLineEdit *e : {edtStartDate, edtEndDate})
        e->setText(DateText(QDate::currentDate()));
    FillProviders(this, cbxProvider);
    FillLocations(this, cbxLocation, cbxLocation->isEnabled());
    FillOptionList(cbxProviderType, CallFunc(ServiceLookup, QStringLiteral("ProviderTypes"), {}));
    AddItemAllToOptionList(cbxProviderType, QStringLiteral("All Provider Types"), true);
    FillOptionList(cbxZone, CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
    UpdatePrintStyle();
}

void TKalmoraProviderPerformanceSummaryReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // Provider, provider type and zone have no part in this test, although their changes are
    // watched. MayRun is asked only when the date range is valid.
    SetPrintEnabled(RangeValid(edtStartDate, edtEndDate) && MayRun(this, OptionValue(cbxLocation)));
    TKalmoraReportDialog::UpdatePrintStyle();
}

void TKalmoraProviderPerformanceSummaryReportForm::LoadSummary()
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraProviderPerformanceSummaryReportLocal;
    // -1 means not counted yet. It has to be reset together with the rows, or BatchCount would go
    // on returning the number of pages of the previous summary.
    FPageCount = -1;
    // Drops the old rows before the new query runs. Should the query throw, no summary is left,
    // rather than one that belongs to earlier options.
    FSummary.reset();
    // An unreadable day reads as today.
    const auto day = [](const QLineEdit *AEdit) {
        const QDate d = DateOf(AEdit);
        return d.isValid() ? d : QDate::currentDate();
    };
    // 1 is the referral date and 3 the assessment date; the contact date, checked by default, is
    // what remains and gives 2.
    const int dateType = rbxShowByReferralDate->isChecked() ? 1 : rbxShowByAssessmentDate->isChecked() ? 3 : 2;
    TKalmoraUser *user = LoginUser();
    // Thirteen names and thirteen values are matched by position; note that the provider type
    // comes before the provider. The suppression of the financial breakdown is not among them,
    // because it goes only to the report as a parameter. FSummary takes ownership of the dataset
    // returned.
    FSummary.reset(OpenQuery(
        QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ProviderPerformanceSummary"),
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
         QStringLiteral("UsePredictiveRevenue"), QStringLiteral("IncludeProducts"), QStringLiteral("RebookNotCancel"),
         QStringLiteral("IncludeCancelRebook"), QStringLiteral("ProviderTypeID"), QStringLiteral("ProviderID"),
         QStringLiteral("LocationID"), QStringLiteral("ZoneID"), QStringLiteral("ActionID"), QStringLiteral("UserID")},
        {day(edtStartDate), day(edtEndDate), dateType, BoolToYN(chkUsePredictiveRevenue->isChecked()),
         BoolToYN(chkIncludeProducts->isChecked()), BoolToYN(chkRebookNotCancel->isChecked()),
         BoolToYN(chkIncludeCancelRebook->isChecked()), OptionValue(cbxProviderType), OptionValue(cbxProvider),
         LocationOf(cbxLocation), OptionValue(cbxZone), ReportID, user ? user->ID() : 0}));
}

int TKalmoraProviderPerformanceSummaryReportForm::BatchCount()
{
    // The count is worked out once per loaded summary and then kept, so later calls do not move
    // the cursor again.
    if (FPageCount == -1 && FSummary) {
        if (!FSummary->Active())
            FSummary->Open();
        if (!FSummary->IsEmpty()) {
            // Taking the last row is enough only while the rows arrive in page order and pages
            // count from 1. A last row with PAGE_ID 4 gives four batches, whose indexes 0 to 3 ask
            // for pages 1 to 4.
            FSummary->Last();
            FPageCount = FSummary->FieldByName(QStringLiteral("PAGE_ID"))->AsInteger();
        }
    }
    // A missing or empty summary leaves the field at -1, which is returned as 0 batches.
    return std::max(FPageCount, 0);
}

void TKalmoraProviderPerformanceSummaryReportForm::BeforePrint()
{
    // Loading comes before the base class call, so whatever that call does already finds the new
    // rows and a page count that has been reset. Preview and design keep the same order.
    LoadSummary();
    TKalmoraReportDialog::BeforePrint();
}

void TKalmoraProviderPerformanceSummaryReportForm::BeforePreview()
{
    LoadSummary();
    TKalmoraReportDialog::BeforePreview();
}

void TKalmoraProviderPerformanceSummaryReportForm::BeforeDesign()
{
    LoadSummary();
    TKalmoraReportDialog::BeforeDesign();
}

bool TKalmoraProviderPerformanceSummaryReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    const int location = LocationOf(cbxLocation);
    UseTitleLocation(this, location);
    // PrepareData hands over the summary under the same table name each time, so what the previous
    // batch left is cleared first.
    FLocalSQL.Clear();
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    AddParam(QStringLiteral("ProviderTypeDesc"), rptString,
             Described(cbxProviderType, QStringLiteral("All Provider Types"), QStringLiteral("Provider Type: ")));
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             Described(cbxProvider, QStringLiteral("All Providers"), QStringLiteral("Provider: ")));
    AddLocationDescription(this, cbxLocation);
    AddParam(QStringLiteral("ZoneDesc"), rptString, Described(cbxZone, QStringLiteral("All Zones"), QStringLiteral("Zone: ")));
    // Affects the printed layout only; the figures are loaded the same way whether the box is
    // ticked or not.
    AddParam(QStringLiteral("SuppressFinancialBreakDown"), rptBoolean, chkSuppressFinancialBreakDown->isChecked());
    // Without a loaded summary the parameters are still set, but no "Performance" dataset is
    // added.
    if (FSummary) {
        const QString table = QStringLiteral("ProviderPerformanceSummary");
        // For batch index 0 the text becomes "select * from ProviderPerformanceSummary where
        // PAGE_ID = 1 order by ROW_ID". The summary is only lent through get(), because later
        // batches need it again, while release() gives up ownership of the selected rows.
        AddDataSet(QStringLiteral("Performance"),
                   FLocalSQL
                       .ExecSQL(table, FSummary.get(),
                                QStringLiteral("select * from %1 where PAGE_ID = %2 order by ROW_ID")
                                    .arg(table)
                                    .arg(CurrentBatchIndex() + 1))
                       .release());
    }
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraProviderPerformanceSummaryReportLocal {
// Constructed during static initialisation; no other code in this file refers to it.
const TKalmoraModuleRegistrar<TKalmoraProviderPerformanceSummaryReportModule> Registrar;
} // namespace KalmoraProviderPerformanceSummaryReportLocal
