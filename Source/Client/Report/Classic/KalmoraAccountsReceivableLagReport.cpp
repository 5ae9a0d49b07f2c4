/*
 * Collects the options of the accounts receivable lag report: a service date range, a payment date
 * range, places and the adjustment switch. DialogShow fills in defaults, UpdatePrintStyle allows
 * printing only while the ranges and places are acceptable, and PrepareData hands the choices to
 * the report as parameters and to the server as a query. TotalMonths serves both the length check
 * and the report itself.
 */
#include "Classic/KalmoraAccountsReceivableLagReport.h"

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
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

TKalmoraAccountsReceivableLagReportForm::TKalmoraAccountsReceivableLagReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlaceReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraAccountsReceivableLagReportForm"));
    setWindowTitle(QStringLiteral("Accounts Receivable Lag Options"));
    SetModuleID(ReportID);
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    AddDateRange(rangeGrid, QStringLiteral("  Service date starts from"), edtServiceFrom, "edtServiceFrom", edtServiceTo,
                 "edtServiceTo");
    AddWide(rangeGrid, new QLabel(QStringLiteral("* The service date range cannot exceed 12 months!"), range));
    AddDateRange(rangeGrid, QStringLiteral("  Payment date starts from"), edtPaymentFrom, "edtPaymentFrom", edtPaymentTo,
                 "edtPaymentTo");
    chkExcludeAdjustment = new QCheckBox(QStringLiteral(" Exclude adjustments from payment totals"), range);
    chkExcludeAdjustment->setObjectName(QStringLiteral("chkExcludeAdjustment"));
    AddWide(rangeGrid, chkExcludeAdjustment);
    GeneralLayout->addWidget(range);

    AddPlaces();
    GeneralLayout->addStretch();
    // The date fields and place boxes are the inputs that UpdatePrintStyle judges; the adjustment
    // switch is left out because it cannot make the options invalid.
    UpdateOnChange(this, {edtServiceFrom, edtServiceTo, edtPaymentFrom, edtPaymentTo}, {cbxDivision, cbxLocation, cbxPayor, cbxZone});
}

void TKalmoraAccountsReceivableLagReportForm::DialogShow()
{
    using namespace KalmoraClassicOptions;
    // Keeps the four fields from signalling while they are filled one after another; the single
    // UpdatePrintStyle call at the end judges the finished state.
    const QSignalBlocker quietFrom(edtServiceFrom), quietTo(edtServiceTo), quietPaidFrom(edtPaymentFrom),
        quietPaidTo(edtPaymentTo);
    const int year = QDate::currentDate().year();
    // The defaults span the current calendar year, which TotalMonths counts as 12, just within the
    // limit.
    for (QLineEdit *e : {edtServiceFrom, edtPaymentFrom})
        e->setText(DateText(QDate(year, 1, 1)));
    for (QLineEdit *e : {edtServiceTo, edtPaymentTo})
        e->setText(DateText(QDate(year, 12, 31)));
    // Has to precede UpdatePrintStyle, which also asks whether places are chosen.
    FillPlaces();
    UpdatePrintStyle();
}

// Counts the calendar months the service range touches, both ends included and days ignored. From
// 15 November 2023 to 3 February 2024 it is 12 * 1 + 2 - 11 + 1 = 4. From 15 January 2023 to 14
// January 2024 it is 13, over the limit although the span is within a year. Reversed dates are
// swapped first, and a missing or invalid date gives 0.
int TKalmoraAccountsReceivableLagReportForm::TotalMonths() const
{
    QDate from = KalmoraClassicOptions::DateOf(edtServiceFrom), to = KalmoraClassicOptions::DateOf(edtServiceTo);
    if (!from.isValid() || !to.isValid())
        return 0;
    if (to < from)
        std::swap(from, to);
    return 12 * (to.year() - from.year()) + to.month() - from.month() + 1;
}

void TKalmoraAccountsReceivableLagReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // Both ends of each range are needed: the server reads whole ranges.
    const bool enabled = RangeValid(edtServiceFrom, edtServiceTo) && DateOf(edtServiceTo).isValid() && TotalMonths() <= 12 &&
                   RangeValid(edtPaymentFrom, edtPaymentTo) && DateOf(edtPaymentTo).isValid();
    SetPrintEnabled(enabled && PlacesChosen());
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraAccountsReceivableLagReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    const int location = UsePlaceLocation();
    // The report gets the first service date and the month count as typed values, while the range
    // ends go in as the text the user entered. The query below is given real dates instead.
    AddParam(QStringLiteral("StartDate"), rptDate, DateOf(edtServiceFrom));
    AddParam(QStringLiteral("TotalMonths"), rptInteger, TotalMonths());
    AddParam(QStringLiteral("ServiceFrom"), rptString, edtServiceFrom->text());
    AddParam(QStringLiteral("ServiceTo"), rptString, edtServiceTo->text());
    AddParam(QStringLiteral("PaymentFrom"), rptString, edtPaymentFrom->text());
    AddParam(QStringLiteral("PaymentTo"), rptString, edtPaymentTo->text());
    AddPlaceDescriptions();
    TKalmoraUser *user = LoginUser();
    AddDataSet(QStringLiteral("ARLag"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("AccountsReceivableLag"),
                           {QStringLiteral("ServiceFrom"), QStringLiteral("ServiceTo"), QStringLiteral("PaymentFrom"),
                            QStringLiteral("PaymentTo"), QStringLiteral("ExcludeAdjustment"), QStringLiteral("PayorID"),
                            QStringLiteral("DivisionID"), QStringLiteral("LocationID"), QStringLiteral("ZoneID"),
                            QStringLiteral("ActionID"), QStringLiteral("UserID")},
                           {DateOf(edtServiceFrom), DateOf(edtServiceTo), DateOf(edtPaymentFrom), DateOf(edtPaymentTo),
                            BoolToYN(chkExcludeAdjustment->isChecked()),
                            OptionValue(cbxPayor), OptionValue(cbxDivision), location, OptionValue(cbxZone), ReportID,
                            user ? user->ID() : 0}));
    // Runs last, when the parameters and the data set have already been added.
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraAccountsReceivableLagReportLocal {
const TKalmoraModuleRegistrar<TKalmoraAccountsReceivableReportLagModule> Registrar;
} // namespace KalmoraAccountsReceivableLagReportLocal
