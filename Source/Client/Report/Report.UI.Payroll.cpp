/*
 * Collects and checks the payroll report's options and copies them into the report. The
 * constructor builds the controls, view initialisation gives them today's dates, zero hours and
 * the provider list, and ApplyOptions validates before it copies. The summary switch depends on
 * the provider: it is enabled only for provider value -1, and that state is refreshed on a
 * provider change and once after the list is filled.
 */
#include "Report.UI.Payroll.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.Payroll.h"
#include "Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ReportUIPayrollLocal {

using KalmoraReportControls::CaptionFor;
using KalmoraReportControls::Named;

const TKalmoraModuleRegistrar<TKalmoraPayrollReportModule> Registrar;

} // namespace ReportUIPayrollLocal

TKalmoraPayrollReportForm::TKalmoraPayrollReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_437").OptionsCaption));
    BuildGeneralPage();
    actExport->setVisible(true);
}

TKalmoraReportClass TKalmoraPayrollReportForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPayrollReport>;
}

void TKalmoraPayrollReportForm::BuildGeneralPage()
{
    using namespace ReportUIPayrollLocal;
    QWidget *dates = BuildDateGroup();
    QWidget *show = BuildShowGroup();
    // The change handler set in BuildShowGroup uses this box, so it must exist before the provider
    // value can change. That holds because the list is filled later, in view initialisation.
    chkShowSummaryOnly = Named(new QCheckBox(QStringLiteral(" Show summary only")), "chkShowSummaryOnly");
    auto *details = new QGroupBox(QStringLiteral("Details "));
    (new QVBoxLayout(details))->addWidget(chkShowSummaryOnly);
    tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {dates, show, details});
}

QWidget *TKalmoraPayrollReportForm::BuildDateGroup()
{
    using namespace ReportUIPayrollLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *row = new QHBoxLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    row->addWidget(CaptionFor(edtStartDate, QStringLiteral("  Schedule date starts from")));
    row->addWidget(edtStartDate, 1);
    row->addWidget(CaptionFor(edtEndDate, QStringLiteral("to")));
    row->addWidget(edtEndDate, 1);
    return group;
}

QWidget *TKalmoraPayrollReportForm::BuildShowGroup()
{
    using namespace ReportUIPayrollLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(group);
    cbxProvider = Named(new TKComboBox(group), "cbxProvider");
    edtHoursInPayPeriod = Named(new TKNumericEdit(group), "edtHoursInPayPeriod");
    // No decimals, so pay period hours are entered as whole numbers.
    edtHoursInPayPeriod->SetPrecision(0);
    grid->addWidget(CaptionFor(cbxProvider, QStringLiteral("  Provider")), 0, 0);
    grid->addWidget(cbxProvider, 0, 1);
    grid->addWidget(CaptionFor(edtHoursInPayPeriod, QStringLiteral("  Hours in pay period")), 1, 0);
    grid->addWidget(edtHoursInPayPeriod, 1, 1);
    grid->setColumnStretch(1, 1);
    // The list tells the change before it takes the new value.
    cbxProvider->OnChangeValue = [this](QObject *, const QString &, const QString &AValue) { UpdatePrintStyle(AValue); };
    return group;
}

void TKalmoraPayrollReportForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    edtStartDate->SetAsDate(today);
    edtEndDate->SetAsDate(today);
    edtHoursInPayPeriod->SetAsInteger(0);
    FillProviderList(cbxProvider);
    // Sets the switch for the starting provider even if filling the list raised no change event.
    UpdatePrintStyle(cbxProvider->AsValue());
}

// Takes the value as an argument because reading cbxProvider during a change would give the
// provider being left.
void TKalmoraPayrollReportForm::UpdatePrintStyle(const QString &AProvider)
{
    // The value -1 enables the box; 12 disables it, and so does blank text, since toInt gives 0
    // for it. A tick stays in place while the box is disabled.
    chkShowSummaryOnly->setEnabled(AProvider.toInt() == -1);
}

bool TKalmoraPayrollReportForm::CheckOptions()
{
    if (!CheckRequired(edtStartDate, edtStartDate->AsValue(), QStringLiteral("Date is missing.")))
        return false;
    // A missing end date is let through. The validity test comes first because an invalid QDate
    // sorts before real dates and would look like a reversed span. Equal dates pass; 10 March to 5
    // March does not.
    if (edtEndDate->AsDate().isValid() && edtStartDate->AsDate() > edtEndDate->AsDate()) {
        ShowFaultAt(edtEndDate, QStringLiteral("The end date is before the start date."), 0);
        return false;
    }
    return CheckRequired(edtHoursInPayPeriod, edtHoursInPayPeriod->AsValue(),
                         QStringLiteral("Hours in pay period is missing.")) &&
           CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing."));
}

bool TKalmoraPayrollReportForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // Only a payroll report takes these values; the inherited ApplyOptions runs for other classes
    // too.
    if (auto *report = ReportOfClass<TKalmoraPayrollReport>(AReport)) {
        const TListChoice provider = AllNameChoice(cbxProvider, QStringLiteral("All Providers"), false);
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        report->HoursInPayPeriod = edtHoursInPayPeriod->AsCurrency();
        report->ProviderID = provider.ID;
        report->ProviderName = provider.Name;
        // The enabled test drops a tick left over from when all providers were chosen.
        report->ShowSummaryOnly = chkShowSummaryOnly->isEnabled() && chkShowSummaryOnly->isChecked();
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
