/*
 * Gathers the schedule dates, the provider, the hours in the pay period and the summary switch,
 * and copies them into the payroll report. The constructor makes its own two controls first,
 * because BuildGeneralPage takes them as arguments and creates the date and provider fields beside
 * them. The view initialization then fills those fields, and ApplyOptions writes to the report
 * only after CheckOptions has passed.
 */
#include "Modules/Timesheet/Report.UI.Payroll.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Timesheet/Report.Payroll.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QVBoxLayout>

namespace ReportUIPayrollLocal {

const TKalmoraModuleRegistrar<TKalmoraPayrollReportModule> Registrar;

} // namespace ReportUIPayrollLocal

TKalmoraPayrollReportForm::TKalmoraPayrollReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTimesheetOptionsForm(AOwner, AParent)
{
    using namespace ReportUIPayrollLocal;
    edtHoursInPayPeriod = Named(new TKNumericEdit, "edtHoursInPayPeriod");
    edtHoursInPayPeriod->SetPrecision(0);
    chkShowSummaryOnly = Named(new QCheckBox(QStringLiteral(" Show summary only")), "chkShowSummaryOnly");
    auto *details = new QGroupBox(QStringLiteral("Details "));
    (new QVBoxLayout(details))->addWidget(chkShowSummaryOnly);
    BuildGeneralPage(u"M_437", edtHoursInPayPeriod, QStringLiteral("  Hours in pay period"), details);
    // The list tells the change before it takes the new value.
    cbxProvider->OnChangeValue = [this](QObject *, const QString &, const QString &AValue) { UpdatePrintStyle(AValue); };
    actExport->setVisible(true);
}

TKalmoraReportClass TKalmoraPayrollReportForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPayrollReport>;
}

void TKalmoraPayrollReportForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraTimesheetOptionsForm::KCustomModuleFormViewInitialize(Sender, AModule);
    SetPeriodToToday(edtStartDate, edtEndDate);
    edtHoursInPayPeriod->SetAsInteger(0);
    FillProviderList(cbxProvider);
    // Comes after FillProviderList, so that the switch starts out in step with the provider the
    // filled list holds.
    UpdatePrintStyle(cbxProvider->AsValue());
}

// Takes the provider's value as text: "-1" enables the switch, "12" disables it, and so does an
// empty value, because toInt then gives 0. The tick itself is left as it was.
void TKalmoraPayrollReportForm::UpdatePrintStyle(const QString &AProvider)
{
    chkShowSummaryOnly->setEnabled(AProvider.toInt() == -1);
}

// The && chain stops at the first check that fails, so the hours are looked at only once the dates
// pass, and the provider last.
bool TKalmoraPayrollReportForm::CheckOptions()
{
    return CheckDates() && CheckRequired(edtHoursInPayPeriod, edtHoursInPayPeriod->AsValue(),
                         QStringLiteral("Hours in pay period is missing.")) &&
           CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing."));
}

bool TKalmoraPayrollReportForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *report = ReportOfClass<TKalmoraPayrollReport>(AReport)) {
        const TListChoice provider = AllNameChoice(cbxProvider, QStringLiteral("All Providers"), false);
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        report->HoursInPayPeriod = edtHoursInPayPeriod->AsCurrency();
        report->ProviderID = provider.ID;
        report->ProviderName = provider.Name;
        // A tick left on a disabled box counts as off, so a summary ticked for all providers does
        // not carry over to a single one.
        report->ShowSummaryOnly = chkShowSummaryOnly->isEnabled() && chkShowSummaryOnly->isChecked();
    }
    return TKalmoraTimesheetOptionsForm::ApplyOptions(AReport, AState);
}
