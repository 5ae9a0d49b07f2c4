/*
 * Builds the options dialog for the revenue trend report and turns the user's choices into report
 * parameters and one query. The constructor lays out the controls and DialogShow fills the lists.
 * UpdatePrintStyle then decides whether Print is available, both after the fill and whenever
 * provider, fee type or service changes. PrepareData reads the same controls twice over, as
 * readable text for the printed page and as ids for the query, before handing over to the base
 * dialog. The value -1 in the service list stands for all services and is what opens the products
 * box.
 */
#include "Classic/KalmoraRevenueTrendReport.h"

#include "DB.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Shell/KalmoraFormText.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraRevenueTrendReportLocal {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
} // namespace KalmoraRevenueTrendReportLocal

TKalmoraRevenueTrendReportForm::TKalmoraRevenueTrendReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTrendReportDialog(AOwner, AParent, QStringLiteral("  Print revenues from"))
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraRevenueTrendReportForm"));
    setWindowTitle(QStringLiteral("Revenue Trend Options"));
    SetModuleID(ReportID);
    // Qt makes radio buttons with the same parent exclusive, so this pair shares the range box as
    // parent. The dollars and treatments pair below has its own group box and is chosen
    // independently.
    rbxByServiceDate =
        Named(new QRadioButton(QStringLiteral(" Show everything taking place this period"), RangeGrid->parentWidget()),
              "rbxByServiceDate");
    rbxByServiceDate->setChecked(true);
    rbxByEntryDate =
        Named(new QRadioButton(QStringLiteral(" Show everything entered this period"), RangeGrid->parentWidget()),
              "rbxByEntryDate");
    AddWide(RangeGrid, rbxByServiceDate);
    AddWide(RangeGrid, rbxByEntryDate);

    cbxProvider = AddCombo(ShowGrid, QStringLiteral("  Provider"), "cbxProvider");
    cbxFeeType = AddCombo(ShowGrid, QStringLiteral("  Fee Type"), "cbxFeeType");
    cbxService = AddCombo(ShowGrid, QStringLiteral("  Service"), "cbxService");
    chkIncludeProducts = new QCheckBox(QStringLiteral(" Include products"), ShowGrid->parentWidget());
    chkIncludeProducts->setObjectName(QStringLiteral("chkIncludeProducts"));
    chkIncludeProducts->setChecked(true);
    AddWide(ShowGrid, chkIncludeProducts);
    AddDivisionAndLocation();

    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *detailsGrid = new QGridLayout(details);
    rbxShowRevenueByDollars = Named(new QRadioButton(QStringLiteral(" Show revenue in the form of dollars"), details),
                                    "rbxShowRevenueByDollars");
    rbxShowRevenueByDollars->setChecked(true);
    rbxShowRevenueByTreatments =
        Named(new QRadioButton(QStringLiteral(" Show revenue in the form of # of treatments"), details),
              "rbxShowRevenueByTreatments");
    AddWide(detailsGrid, rbxShowRevenueByDollars);
    AddWide(detailsGrid, rbxShowRevenueByTreatments);
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();

    // Each of these choices can change whether Print or the products box is available. Passing
    // this as the context ends the connections when the form is destroyed.
    for (QComboBox *c : {cbxProvider, cbxFeeType, cbxService})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePrintStyle(); });
}

void TKalmoraRevenueTrendReportForm::DialogShow()
{
    using namespace KalmoraRevenueTrendReportLocal;
    // Filling a combo box moves its current index, which would run UpdatePrintStyle against
    // half-filled lists. The blockers hold until the method returns, so the explicit call at the
    // end is what sets the first state.
    const QSignalBlocker quietProvider(cbxProvider), quietFeeType(cbxFeeType), quietService(cbxService);
    FillDateAndPlaces();
    // A provider who reports on himself sees only his own revenue.
    KalmoraClassicOptions::FillProviders(this, cbxProvider);
    FillOptionList(cbxFeeType, CallFunc(ServiceLookup, QStringLiteral("FeeType"), {}));
    // The text of this entry is repeated in PrepareData, where Described receives it for the
    // printed line. Change both together.
    AddItemAllToOptionList(cbxFeeType, QStringLiteral("All Fee Types"), true);
    FillOptionList(cbxService, LookUpFees(-1, true));
    AddItemAllToOptionList(cbxService, QStringLiteral("All Services"), true);
    UpdatePrintStyle();
}

void TKalmoraRevenueTrendReportForm::UpdatePrintStyle()
{
    // The products box is a free choice only while all services are selected; a single service
    // settles the question in IncludeProducts.
    chkIncludeProducts->setEnabled(OptionValue(cbxService) == -1);
    bool enabled = MonthAndYearGiven();
    // An empty combo box, or one with nothing chosen, has index -1, so one such list among the
    // five is enough to keep Print off.
    for (const QComboBox *c : {cbxProvider, cbxFeeType, cbxService, cbxDivision, cbxLocation})
        enabled = enabled && c->currentIndex() >= 0;
    // Complete options are not sufficient: MayRun must also accept the selected location.
    SetPrintEnabled(enabled && KalmoraClassicOptions::MayRun(this, OptionValue(cbxLocation)));
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Gives the query its Y or N. With service 57 the answer is Y even though the box is disabled;
// with -1 the box is enabled and its tick decides.
QString TKalmoraRevenueTrendReportForm::IncludeProducts() const
{
    // Written as the option has always behaved: one chosen service counts its products.
    if (OptionValue(cbxService) > 1)
        return QStringLiteral("Y");
    return BoolToYN(KalmoraClassicOptions::EnabledOnPage(chkIncludeProducts) && chkIncludeProducts->isChecked());
}

// Adds the parameters and the data set first and calls the base version last, whose result is
// returned.
bool TKalmoraRevenueTrendReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    const int location = LocationOf(cbxLocation);
    UseTitleLocation(this, location);
    // The query receives 1 for the service date and 2 for the entry date. The buttons are
    // exclusive, so testing one is enough; the next line codes dollars as 1 and treatments as 2 in
    // the same way.
    const int dateType = rbxByServiceDate->isChecked() ? 1 : 2;
    const int showDataType = rbxShowRevenueByDollars->isChecked() ? 1 : 2;
    AddParam(QStringLiteral("DateDesc"), rptString, DateDesc());
    AddParam(QStringLiteral("DateType"), rptInteger, dateType);
    AddParam(QStringLiteral("ShowDataType"), rptInteger, showDataType);
    AddParam(QStringLiteral("ReportHeader"), rptString, ReportHeader());
    AddParam(QStringLiteral("ProviderDesc"), rptString, Described(cbxProvider, QStringLiteral("All Providers"), QStringLiteral("Provider: ")));
    AddParam(QStringLiteral("FeeTypeDesc"), rptString, Described(cbxFeeType, QStringLiteral("All Fee Types"), QStringLiteral("Fee Type: ")));
    AddParam(QStringLiteral("ServiceDesc"), rptString, Described(cbxService, QStringLiteral("All Services"), QStringLiteral("Service: ")));
    AddParam(QStringLiteral("DivisionDesc"), rptString, Described(cbxDivision, QStringLiteral("All Divisions"), QStringLiteral("Division: ")));
    AddLocationDescription(this, cbxLocation);
    TKalmoraUser *user = LoginUser();
    // Names and values are two parallel lists of twelve matched by position, so an entry added,
    // removed or moved in one needs the same change in the other. ActionID carries the report's
    // own id, and UserID is 0 when there is no login user.
    AddDataSet(QStringLiteral("RevenueTrend"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("RevenueTrend"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                            QStringLiteral("ShowDataType"), QStringLiteral("ProviderID"), QStringLiteral("FeeTypeID"),
                            QStringLiteral("ServiceID"), QStringLiteral("IncludeProducts"), QStringLiteral("DivisionID"),
                            QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")},
                           {StartDate(), EndDate(), dateType, showDataType, OptionValue(cbxProvider),
                            OptionValue(cbxFeeType), OptionValue(cbxService), IncludeProducts(),
                            OptionValue(cbxDivision), location, ReportID, user ? user->ID() : 0}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraRevenueTrendReportLocal {
// Constructed during static initialisation, which is how the module gets registered without any
// call to this object by name.
const TKalmoraModuleRegistrar<TKalmoraRevenueTrendReportModule> Registrar;
} // namespace KalmoraRevenueTrendReportLocal
