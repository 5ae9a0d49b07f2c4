/*
 * Collects the options for a payor revenue trend, by month or by date range, and turns them into
 * report parameters and one query. The constructor adds its controls to grids supplied by the
 * trend base class and connects them so that a change ends in UpdatePrintStyle, which decides
 * whether printing is allowed. DialogShow fills the dates and lists before the user chooses.
 * PrepareData then reads the controls directly. No separate copy of the version is kept:
 * ShowVersion, UpdatePrintStyle and PrepareData each ask the monthly radio button.
 */
#include "Classic/KalmoraPayorRevenueTrendReport.h"

#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Classic/Report.ClassicOptions.h"
#include "Shell/KalmoraFormText.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TKalmoraPayorRevenueTrendReportForm::TKalmoraPayorRevenueTrendReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTrendReportDialog(AOwner, AParent, QStringLiteral("  Print revenues from"))
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraPayorRevenueTrendReportForm"));
    setWindowTitle(QStringLiteral("Payor Revenue Trend Options"));
    SetModuleID(ReportID);
    QWidget *range = RangeGrid->parentWidget();
    // Relies on the base class having put a label in the first cell of the grid. ShowVersion uses
    // this pointer each time the version changes.
    FFromCaption = qobject_cast<QLabel *>(RangeGrid->itemAtPosition(0, 0)->widget());
    rbxMonthlyVersion = Named(new QRadioButton(QStringLiteral(" Monthly version"), range), "rbxMonthlyVersion");
    rbxMonthlyVersion->setChecked(true);
    rbxDateRangeVersion = Named(new QRadioButton(QStringLiteral(" Date range version"), range), "rbxDateRangeVersion");
    AddWide(RangeGrid, rbxMonthlyVersion);
    AddWide(RangeGrid, rbxDateRangeVersion);
    AddDateRange(RangeGrid, QStringLiteral("  Dates from"), edtStartDate, "edtStartDate", edtEndDate, "edtEndDate");
    // Has to be read straight after AddDateRange, while the date row is still the last one. The
    // radio buttons added next would move the last row on, and column 2 would no longer hold this
    // label.
    FToCaption = qobject_cast<QLabel *>(RangeGrid->itemAtPosition(RangeGrid->rowCount() - 1, 2)->widget());
    rbxByServiceDate =
        Named(new QRadioButton(QStringLiteral(" Show everything taking place this period"), range), "rbxByServiceDate");
    rbxByServiceDate->setChecked(true);
    rbxByEntryDate =
        Named(new QRadioButton(QStringLiteral(" Show everything entered this period"), range), "rbxByEntryDate");
    AddWide(RangeGrid, rbxByServiceDate);
    AddWide(RangeGrid, rbxByEntryDate);

    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *detailsGrid = new QGridLayout(details);
    rbxShowDetailsByRevenue =
        Named(new QRadioButton(QStringLiteral(" Show details by revenue"), details), "rbxShowDetailsByRevenue");
    rbxShowDetailsByRevenue->setChecked(true);
    rbxShowDetailsByCollections =
        Named(new QRadioButton(QStringLiteral(" Show details by collections"), details), "rbxShowDetailsByCollections");
    chkExcludeAdjustments = new QCheckBox(QStringLiteral(" Exclude adjustments"), details);
    chkExcludeAdjustments->setObjectName(QStringLiteral("chkExcludeAdjustments"));
    rbxShowDetailsByVisits =
        Named(new QRadioButton(QStringLiteral(" Show details by visits"), details), "rbxShowDetailsByVisits");
    chkShowDataByVisits = new QCheckBox(QStringLiteral(" Show revenue/collection by visits"), details);
    chkShowDataByVisits->setObjectName(QStringLiteral("chkShowDataByVisits"));
    for (QWidget *w : std::initializer_list<QWidget *>{rbxShowDetailsByRevenue, rbxShowDetailsByCollections,
                                                       chkExcludeAdjustments, rbxShowDetailsByVisits, chkShowDataByVisits})
        AddWide(detailsGrid, w);
    // Index 1 puts the box right after the first item of the page, ahead of whatever the base
    // class placed behind it.
    GeneralLayout->insertWidget(1, details);

    cbxService = AddCombo(ShowGrid, QStringLiteral("  Service"), "cbxService");
    AddDivisionAndLocation();
    GeneralLayout->addStretch();

    // Three choices share the range group: each pair decides on its own.
    for (const auto &[first, second] : {std::pair{rbxMonthlyVersion, rbxDateRangeVersion},
                                        std::pair{rbxByServiceDate, rbxByEntryDate}}) {
        // Radio buttons with the same parent exclude one another by default, so checking a date
        // type would clear the version. A button group limits the exclusion to its own two
        // buttons.
        auto *group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
        // Needed although both defaults were set earlier: at that time the four buttons still
        // excluded one another, so checking rbxByServiceDate had cleared rbxMonthlyVersion.
        first->setChecked(true);
    }
    // One connection covers the pair, since this button toggles whichever of the two is chosen.
    connect(rbxMonthlyVersion, &QRadioButton::toggled, this, [this] { ShowVersion(); });
    // These three share a parent with no other radio buttons, so the default exclusion is right
    // for them. A switch toggles two buttons and runs UpdatePrintStyle twice, which only works out
    // the same state again.
    for (QRadioButton *r : {rbxShowDetailsByRevenue, rbxShowDetailsByCollections, rbxShowDetailsByVisits})
        connect(r, &QRadioButton::toggled, this, [this] { UpdatePrintStyle(); });
    for (QLineEdit *e : {edtStartDate, edtEndDate})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    connect(cbxService, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePrintStyle(); });
    // The defaults were checked before the signals were connected, so the first layout has to be
    // asked for here.
    ShowVersion();
}

void TKalmoraPayorRevenueTrendReportForm::ShowVersion()
{
    const bool monthly = rbxMonthlyVersion->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{cbxMonth, edtYear, btnMinusYear, btnAddYear})
        w->setVisible(monthly);
    for (QWidget *w : std::initializer_list<QWidget *>{edtStartDate, edtEndDate, FToCaption})
        w->setVisible(!monthly);
    // The first caption names whichever start is shown.
    FFromCaption->setBuddy(monthly ? static_cast<QWidget *>(cbxMonth) : edtStartDate);
    // The two versions are tested by different rules. An incomplete date range stops counting as
    // soon as the monthly version is chosen, so the print state has to be worked out again.
    UpdatePrintStyle();
}

void TKalmoraPayorRevenueTrendReportForm::DialogShow()
{
    // Silences only the service list while it is refilled. Setting the two dates still runs
    // UpdatePrintStyle, at a time when the services are not yet filled, so the call at the end
    // settles the state.
    const QSignalBlocker quiet(cbxService);
    FillDateAndPlaces();
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    FillOptionList(cbxService, LookUpFees(-1, true));
    AddItemAllToOptionList(cbxService, QStringLiteral("All Services"), true);
    UpdatePrintStyle();
}

void TKalmoraPayorRevenueTrendReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    chkExcludeAdjustments->setEnabled(rbxShowDetailsByCollections->isChecked());
    // With details by visits DetailBy returns 0, which has no negative form, so the extra choice
    // would change nothing and is switched off.
    chkShowDataByVisits->setEnabled(!rbxShowDetailsByVisits->isChecked());
    bool enabled = rbxMonthlyVersion->isChecked() ? MonthAndYearGiven() : RangeValid(edtStartDate, edtEndDate);
    // An index of -1 means that nothing is selected, so an empty list blocks printing too.
    for (const QComboBox *c : {cbxService, cbxDivision, cbxLocation})
        enabled = enabled && c->currentIndex() >= 0;
    // MayRun is asked only when the dates and the three lists are complete.
    SetPrintEnabled(enabled && MayRun(this, OptionValue(cbxLocation)));
    TKalmoraReportDialog::UpdatePrintStyle();
}

int TKalmoraPayorRevenueTrendReportForm::DetailBy() const
{
    using KalmoraClassicOptions::EnabledOnPage;
    // The order of the tests matters: chkExcludeAdjustments is read only when neither visits nor
    // revenue is chosen, so a tick left in the disabled box has no effect. Collections with that
    // box ticked gives 2, and -2 when chkShowDataByVisits is ticked as well.
    const int detail = rbxShowDetailsByVisits->isChecked()   ? 0
                       : rbxShowDetailsByRevenue->isChecked() ? 1
                       : chkExcludeAdjustments->isChecked()   ? 2
                                                              : 3;
    return EnabledOnPage(chkShowDataByVisits) && chkShowDataByVisits->isChecked() ? -detail : detail;
}

bool TKalmoraPayorRevenueTrendReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    const bool monthly = rbxMonthlyVersion->isChecked();
    const QDate start = monthly ? StartDate() : DateOf(edtStartDate);
    QDate end = monthly ? EndDate() : DateOf(edtEndDate);
    // Only the end date has a fallback: one that cannot be read becomes today in the query, while
    // DateDesc still prints the text as typed.
    if (!end.isValid())
        end = QDate::currentDate();
    const int location = LocationOf(cbxLocation);
    UseTitleLocation(this, location);
    // 1 selects by the date things took place, 2 by the date they were entered. The report
    // parameter and the query get the same value.
    const int dateType = rbxByServiceDate->isChecked() ? 1 : 2;
    AddParam(QStringLiteral("DateDesc"), rptString,
             monthly ? DateDesc() : edtStartDate->text() + QStringLiteral(" to ") + edtEndDate->text());
    // The column titles follow the month and year even in the date range version.
    AddParam(QStringLiteral("ReportHeader"), rptString, ReportHeader());
    AddParam(QStringLiteral("DateType"), rptInteger, dateType);
    // 1 is the monthly version and 2 the date range. The expression is repeated in the query
    // values below, and the two must stay equal so that layout and rows fit each other.
    AddParam(QStringLiteral("ReportType"), rptInteger, monthly ? 1 : 2);
    AddParam(QStringLiteral("DetailBy"), rptInteger, DetailBy());
    AddParam(QStringLiteral("ServiceDesc"), rptString, Described(cbxService, QStringLiteral("All Services"), QStringLiteral("Service: ")));
    AddParam(QStringLiteral("DivisionDesc"), rptString, Described(cbxDivision, QStringLiteral("All Divisions"), QStringLiteral("Division: ")));
    AddLocationDescription(this, cbxLocation);
    TKalmoraUser *user = LoginUser();
    // Ten names and ten values are matched by position, so a new argument has to go to the same
    // place in both lists. The report's own ID is sent as ActionID, and UserID is 0 when there is
    // no login user.
    AddDataSet(QStringLiteral("RevenueTrend"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("PayorRevenueTrend"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                            QStringLiteral("ReportType"), QStringLiteral("DetailBy"), QStringLiteral("ServiceID"),
                            QStringLiteral("DivisionID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                            QStringLiteral("UserID")},
                           {start, end, dateType, monthly ? 1 : 2, DetailBy(), OptionValue(cbxService),
                            OptionValue(cbxDivision), location, ReportID, user ? user->ID() : 0}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraPayorRevenueTrendReportLocal {
// Constructed during static initialisation; no other code in this file refers to it.
const TKalmoraModuleRegistrar<TKalmoraPayorRevenueTrendReportModule> Registrar;
} // namespace KalmoraPayorRevenueTrendReportLocal
