/*
 * Collects the choices for the invoice summary report and turns them into report data. The
 * constructor builds two date ranges, the unpaid check box and the place and client lists, and
 * DialogShow fills in the starting values. UpdatePrintStyle permits printing only once both ranges
 * and the places are complete. PrepareData then hands the same choices over twice, as parameters
 * and as arguments of the InvoiceSummary query.
 */
#include "Classic/KalmoraInvoiceSummaryReport.h"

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

TKalmoraInvoiceSummaryReportForm::TKalmoraInvoiceSummaryReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlaceReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraInvoiceSummaryReportForm"));
    setWindowTitle(QStringLiteral("Invoice Summary Options"));
    SetModuleID(ReportID);
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    AddDateRange(rangeGrid, QStringLiteral("  Invoices dated from"), edtInvoiceFrom, "edtInvoiceFrom", edtInvoiceTo,
                 "edtInvoiceTo");
    AddDateRange(rangeGrid, QStringLiteral("  Services occurred from"), edtServiceFrom, "edtServiceFrom", edtServiceTo,
                 "edtServiceTo");
    chkShowUnpaidInvoicesOnly = new QCheckBox(QStringLiteral(" Show unpaid invoices only"), range);
    chkShowUnpaidInvoicesOnly->setObjectName(QStringLiteral("chkShowUnpaidInvoicesOnly"));
    AddWide(rangeGrid, chkShowUnpaidInvoicesOnly);
    GeneralLayout->addWidget(range);

    AddPlaces();
    // The client list joins the grid that holds cbxZone, found through that combo's parent, so
    // cbxZone must already exist and sit in a QGridLayout; with another kind of layout the cast
    // gives null.
    cbxClient = AddClientCombo(qobject_cast<QGridLayout *>(cbxZone->parentWidget()->layout()), this, FClients);
    GeneralLayout->addStretch();
    // The unpaid check box is left out because UpdatePrintStyle does not look at it.
    UpdateOnChange(this, {edtInvoiceFrom, edtInvoiceTo, edtServiceFrom, edtServiceTo},
                   {cbxDivision, cbxLocation, cbxPayor, cbxClient, cbxZone});
}

void TKalmoraInvoiceSummaryReportForm::DialogShow()
{
    using namespace KalmoraClassicOptions;
    // The blockers last until the method returns, so filling the four fields one by one sends no
    // change signals for half-set ranges. That is why UpdatePrintStyle is called directly at the
    // end.
    const QSignalBlocker quietFrom(edtInvoiceFrom), quietTo(edtInvoiceTo), quietServiceFrom(edtServiceFrom),
        quietServiceTo(edtServiceTo);
    const QDate today = QDate::currentDate();
    // Opened on 15 March 2024, the screen offers invoices from 1 to 15 March and services from 1
    // January to 15 March.
    edtInvoiceFrom->setText(DateText(QDate(today.year(), today.month(), 1)));
    edtInvoiceTo->setText(DateText(today));
    edtServiceFrom->setText(DateText(QDate(today.year(), 1, 1)));
    edtServiceTo->setText(DateText(today));
    FillPlaces();
    UpdatePrintStyle();
}

void TKalmoraInvoiceSummaryReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // Both ends of each range are needed: the server reads whole ranges.
    const bool enabled = RangeValid(edtInvoiceFrom, edtInvoiceTo) && DateOf(edtInvoiceTo).isValid() &&
                   RangeValid(edtServiceFrom, edtServiceTo) && DateOf(edtServiceTo).isValid();
    // The client combo is passed along so that it is checked together with the place lists.
    SetPrintEnabled(enabled && PlacesChosen({cbxClient}));
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraInvoiceSummaryReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    // The location is taken once here and goes into the query below as LocationID, while the other
    // lists are read through OptionValue.
    const int location = UsePlaceLocation();
    // The parameters carry the dates as typed; the query further down gets them as parsed by
    // DateOf.
    AddParam(QStringLiteral("InvoiceFrom"), rptString, edtInvoiceFrom->text());
    AddParam(QStringLiteral("InvoiceTo"), rptString, edtInvoiceTo->text());
    AddParam(QStringLiteral("ServiceFrom"), rptString, edtServiceFrom->text());
    AddParam(QStringLiteral("ServiceTo"), rptString, edtServiceTo->text());
    AddParam(QStringLiteral("ClientDesc"), rptString,
             Described(cbxClient, QStringLiteral("All Clients"), QStringLiteral("Client: ")));
    AddPlaceDescriptions();
    AddParam(QStringLiteral("ShowUnpaidInvoicesOnly"), rptBoolean, chkShowUnpaidInvoicesOnly->isChecked());
    // Without a logged-in user the query gets UserID 0. Its names and values are two parallel
    // lists of twelve, so an entry added to or moved in one needs the same change in the other.
    TKalmoraUser *user = LoginUser();
    // The user goes before the report here, as the server takes them.
    AddDataSet(QStringLiteral("InvoiceSummary"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("InvoiceSummary"),
                           {QStringLiteral("InvoiceFrom"), QStringLiteral("InvoiceTo"), QStringLiteral("ServiceFrom"),
                            QStringLiteral("ServiceTo"), QStringLiteral("UnpaidOnly"), QStringLiteral("PayorID"),
                            QStringLiteral("ClientID"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
                            QStringLiteral("ZoneID"), QStringLiteral("UserID"), QStringLiteral("ActionID")},
                           {DateOf(edtInvoiceFrom), DateOf(edtInvoiceTo), DateOf(edtServiceFrom), DateOf(edtServiceTo),
                            BoolToYN(chkShowUnpaidInvoicesOnly->isChecked()),
                            OptionValue(cbxPayor), OptionValue(cbxClient), OptionValue(cbxDivision), location,
                            OptionValue(cbxZone), user ? user->ID() : 0, ReportID}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraInvoiceSummaryReportLocal {
// Constructed during static initialisation, so the module is registered without a call from this
// code.
const TKalmoraModuleRegistrar<TKalmoraInvoiceSummaryReportModule> Registrar;
} // namespace KalmoraInvoiceSummaryReportLocal
