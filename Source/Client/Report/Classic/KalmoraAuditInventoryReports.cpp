/*
 * Holds the option pages of four reports: two on user activity and two on stock. The user pages
 * share one form that is driven by a TKind record, so their subclasses supply only texts, names
 * and an id. The stock pages share a base that fills the supplier and location combos, checks the
 * office right and appends the common query arguments, while each subclass builds its own controls
 * and query. In each form DialogShow fills the choices, UpdatePrintStyle decides whether printing
 * is allowed, and PrepareData reads the choices into parameters and one data set.
 */
#include "Classic/KalmoraAuditInventoryReports.h"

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
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraAuditInventoryReportsLocal {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// The stock reports list the products of the edition's own country.
constexpr int StockCountry = 2;

// Keeps an unreadable or empty date out of the query by using today. The parameters of the reports
// take the text of the edit instead, so in that case the two can differ.
QDate DateOrToday(const QLineEdit *AEdit)
{
    const QDate d = KalmoraClassicOptions::DateOf(AEdit);
    return d.isValid() ? d : QDate::currentDate();
}

// The grid is installed in the new box, so the box needs no pointer of its own: callers reach it
// through the grid's parentWidget when they add a check box.
QGridLayout *AddGroup(QVBoxLayout *ALayout, QWidget *APage, const QString &ATitle)
{
    auto *group = new QGroupBox(ATitle, APage);
    ALayout->addWidget(group);
    return new QGridLayout(group);
}
} // namespace KalmoraAuditInventoryReportsLocal

// ------------------------------------------------------------------ user reports

TKalmoraUserReportForm::TKalmoraUserReportForm(QObject *AOwner, QWidget *AParent, const TKind &AKind)
    : TKalmoraReportDialog(AOwner, AParent)
    , FKind(AKind)
{
    using namespace KalmoraClassicOptions;
    using KalmoraAuditInventoryReportsLocal::AddGroup;
    // What sets the user reports apart comes from AKind: the captions and the module id are used
    // here, and the data set and report names are read from FKind in PrepareData.
    setWindowTitle(QLatin1String(AKind.Caption));
    SetModuleID(AKind.ModuleID);
    QGridLayout *range = AddGroup(GeneralLayout, tabGeneral, QLatin1String(AKind.RangeGroup));
    AddDateRange(range, QLatin1String(AKind.RangeCaption), edtStartDate, "edtStartDate", edtEndDate, "edtEndDate");
    cbxUser = AddCombo(AddGroup(GeneralLayout, tabGeneral, QStringLiteral("Show Options ")), QStringLiteral("  User Name"),
                       "cbxUser");
    GeneralLayout->addStretch();
    // Must follow the creation of the controls, because their pointers are read at this call.
    UpdateOnChange(this, {edtStartDate, edtEndDate}, {cbxUser});
}

void TKalmoraUserReportForm::DialogShow()
{
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    // Both ends start at today, so the page opens on a range of one day.
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    // Filling the combo moves its index, and the blocker keeps those steps from firing change
    // signals until the method ends.
    const QSignalBlocker quiet(cbxUser);
    FillOptionList(cbxUser, CallFunc(KalmoraAuditInventoryReportsLocal::ServiceLookup, QStringLiteral("Users"), {}));
    AddItemAllToOptionList(cbxUser, QStringLiteral("All Users"), true);
}

void TKalmoraUserReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // This page has no office to choose, so the right to run is asked with -1 where the stock
    // reports pass their location. An empty user text also stops printing, as it means nothing is
    // chosen.
    SetPrintEnabled(RangeValid(edtStartDate, edtEndDate) && !cbxUser->currentText().isEmpty() && MayRun(this, -1));
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraUserReportForm::PrepareData(int AMode)
{
    using namespace KalmoraAuditInventoryReportsLocal;
    // The value -1 is the "All Users" entry. It goes to the query as it stands, while the
    // description gets a fixed text instead of "User: " and the entry's name.
    const int user = OptionValue(cbxUser);
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    AddParam(QStringLiteral("UserDesc"), rptString,
             user == -1 ? QStringLiteral("All Users") : QStringLiteral("User: ") + cbxUser->currentText());
    // The name of the data set and the name of the service function are separate fields of FKind,
    // so they may differ for one report.
    AddDataSet(QLatin1String(FKind.DataSet),
               CreateQuery(ServiceReport, QLatin1String(FKind.Report),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("UserID")},
                           {DateOrToday(edtStartDate), DateOrToday(edtEndDate), user}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

// The braces fill TKind by position. Four of the values are plain texts next to one another after
// the caption, so a swap would compile and show only at run time.
TKalmoraUserActivitiesReportForm::TKalmoraUserActivitiesReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraUserReportForm(AOwner, AParent,
                             {"User Activities Options", "Activity Date Range ", "  Activity date starting from",
                              "UserActivities", "UserActivities", TKalmoraUserActivitiesReportModule::ID()})
{
    setObjectName(QStringLiteral("KalmoraUserActivitiesReportForm"));
}

// Here the two names differ, "UserLoginLogoff" and "UserLog", so neither can be derived from the
// other.
TKalmoraUserLoginLogoffReportForm::TKalmoraUserLoginLogoffReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraUserReportForm(AOwner, AParent,
                             {"User Login/Logoff Options", "Last Login Date Range ", "  Last Login date starting from",
                              "UserLoginLogoff", "UserLog", TKalmoraUserLoginLogoffReportModule::ID()})
{
    setObjectName(QStringLiteral("KalmoraUserLoginLogoffReportForm"));
}

// ------------------------------------------------------------------ stock reports

TKalmoraInventoryReportForm::TKalmoraInventoryReportForm(QObject *AOwner, QWidget *AParent, const QString &ACaption,
                                                         int AModuleID)
    : TKalmoraReportDialog(AOwner, AParent)
{
    // Sets only the title and the module id. The subclass constructors create cbxSupplier and
    // cbxLocation, which the methods below use without a null check, so a new stock report must
    // create both before calling them.
    setWindowTitle(ACaption);
    SetModuleID(AModuleID);
}

// Expects the caller to have blocked the signals of both combos, as the two DialogShow methods do.
// Without global settings the locations are filled as for a single site.
void TKalmoraInventoryReportForm::FillSuppliersAndLocations()
{
    TKalmoraGlobalSettings *global = GlobalSettings();
    FillOptionList(cbxSupplier, CallFunc(KalmoraAuditInventoryReportsLocal::ServiceLookup, QStringLiteral("OtherContacts"), {}));
    KalmoraClassicOptions::FillLocations(this, cbxLocation, global && global->AllowMultipleSites());
    AddItemAllToOptionList(cbxSupplier, QStringLiteral("All Suppliers"), true);
}

bool TKalmoraInventoryReportForm::OfficeAllowed() const
{
    // MayRun takes a form that is not const, hence the cast in this const method. The index tests
    // come first, so the location is read and the right asked only when both combos have a choice;
    // an index of -1 means none.
    auto *self = const_cast<TKalmoraInventoryReportForm *>(this);
    // Stock and its value are the practice's business figures: the report's
    // right at the office is needed, as for every other report.
    return cbxSupplier->currentIndex() >= 0 && cbxLocation->currentIndex() >= 0 &&
           KalmoraClassicOptions::MayRun(self, KalmoraClassicOptions::LocationOf(cbxLocation));
}

// Adds the location's description, sets the title's location and returns the id, so that the text,
// the title and the query of a report refer to the same office.
int TKalmoraInventoryReportForm::AddLocationParams()
{
    using namespace KalmoraClassicOptions;
    const int location = LocationOf(cbxLocation);
    AddLocationDescription(this, cbxLocation);
    UseTitleLocation(this, location);
    return location;
}

// Adds three names and three values in the same order. The lists must be of equal length on entry,
// since the service call matches them by position.
void TKalmoraInventoryReportForm::AppendCommonParams(QStringList &ANames, QVariantList &AValues, int ALocation) const
{
    ANames << QStringLiteral("SupplierID") << QStringLiteral("LocationID") << QStringLiteral("CountryID");
    AValues << OptionValue(cbxSupplier) << ALocation << KalmoraAuditInventoryReportsLocal::StockCountry;
}

TKalmoraInventoryListingForm::TKalmoraInventoryListingForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraInventoryReportForm(AOwner, AParent, QStringLiteral("Inventory Listing Options"),
                                  TKalmoraInventoryListingReportModule::ID())
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraInventoryListingForm"));
    QGridLayout *show = KalmoraAuditInventoryReportsLocal::AddGroup(GeneralLayout, tabGeneral, QStringLiteral("Show Options "));
    cbxSupplier = AddCombo(show, QStringLiteral("  Supplier"), "cbxSupplier");
    cbxFeeType = AddCombo(show, QStringLiteral("  Fee Type"), "cbxFeeType");
    cbxLocation = AddCombo(show, QStringLiteral("  Location"), "cbxLocation");
    // The check box gets the group box as its parent, reached through the grid, because AddGroup
    // returns only the grid.
    chkOnlyItemsBelowLevel = new QCheckBox(QStringLiteral(" Only show items below minimum quantity"), show->parentWidget());
    chkOnlyItemsBelowLevel->setObjectName(QStringLiteral("chkOnlyItemsBelowLevel"));
    AddWide(show, chkOnlyItemsBelowLevel);
    GeneralLayout->addStretch();
    TKalmoraGlobalSettings *global = GlobalSettings();
    // The office can be changed only where several sites are allowed. Without global settings the
    // combo is disabled, but it is still filled and its value still goes into the query.
    cbxLocation->setEnabled(global && global->AllowMultipleSites());
    UpdateOnChange(this, {}, {cbxSupplier, cbxFeeType, cbxLocation});
}

void TKalmoraInventoryListingForm::DialogShow()
{
    // The supplier and location combos are blocked here too, although they are filled in
    // FillSuppliersAndLocations; the blockers must outlive that call.
    const QSignalBlocker quietTypes(cbxFeeType), quietSuppliers(cbxSupplier), quietLocations(cbxLocation);
    FillOptionList(cbxFeeType, CallFunc(KalmoraAuditInventoryReportsLocal::ServiceLookup, QStringLiteral("FeeType"), {}));
    FillSuppliersAndLocations();
    AddItemAllToOptionList(cbxFeeType, QStringLiteral("All Fee Types"), true);
}

void TKalmoraInventoryListingForm::UpdatePrintStyle()
{
    // The fee type needs a chosen entry, "All Fee Types" included. OfficeAllowed covers supplier,
    // location and the right at the office.
    SetPrintEnabled(cbxFeeType->currentIndex() >= 0 && OfficeAllowed());
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraInventoryListingForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    AddParam(QStringLiteral("FeeTypeDesc"), rptString,
             Described(cbxFeeType, QStringLiteral("All Fee Types"), QStringLiteral("Fee Type: ")));
    AddParam(QStringLiteral("SupplierDesc"), rptString,
             Described(cbxSupplier, QStringLiteral("All Suppliers"), QStringLiteral("Supplier: ")));
    const int location = AddLocationParams();
    // The report's own arguments go in first and the common ones after them, which makes five
    // pairs: level, fee type, supplier, location and country.
    QStringList names{QStringLiteral("OnlyItemsBelowLevel"), QStringLiteral("FeeTypeID")};
    QVariantList values{BoolToYN(chkOnlyItemsBelowLevel->isChecked()), OptionValue(cbxFeeType)};
    AppendCommonParams(names, values, location);
    AddDataSet(QStringLiteral("InventoryListing"),
               CreateQuery(KalmoraAuditInventoryReportsLocal::ServiceReport, QStringLiteral("InventoryListing"), names, values));
    return TKalmoraReportDialog::PrepareData(AMode);
}

TKalmoraInventoryAdjustmentForm::TKalmoraInventoryAdjustmentForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraInventoryReportForm(AOwner, AParent, QStringLiteral("Inventory Adjustment Options"),
                                  TKalmoraInventoryAdjustmentReportModule::ID())
{
    using namespace KalmoraClassicOptions;
    using KalmoraAuditInventoryReportsLocal::AddGroup;
    setObjectName(QStringLiteral("KalmoraInventoryAdjustmentForm"));
    AddDateRange(AddGroup(GeneralLayout, tabGeneral, QStringLiteral("Adjustment Date Range ")),
                 QStringLiteral("  Adjustment date from"), edtStartDate, "edtStartDate", edtEndDate, "edtEndDate");
    QGridLayout *show = AddGroup(GeneralLayout, tabGeneral, QStringLiteral("Show Options "));
    cbxSupplier = AddCombo(show, QStringLiteral("  Supplier"), "cbxSupplier");
    cbxService = AddCombo(show, QStringLiteral("  Product"), "cbxService");
    cbxAdjustmentType = AddCombo(show, QStringLiteral("  Adjustment Type"), "cbxAdjustmentType");
    cbxLocation = AddCombo(show, QStringLiteral("  Location"), "cbxLocation");
    chkIncludeFeeDescription = new QCheckBox(QStringLiteral(" Include Fee Description"), show->parentWidget());
    chkIncludeFeeDescription->setObjectName(QStringLiteral("chkIncludeFeeDescription"));
    AddWide(show, chkIncludeFeeDescription);
    GeneralLayout->addStretch();
    TKalmoraGlobalSettings *global = GlobalSettings();
    cbxLocation->setEnabled(global && global->AllowMultipleSites());
    // The description box is left out of this list because its tick decides neither printing nor
    // the state of another control.
    UpdateOnChange(this, {edtStartDate, edtEndDate}, {cbxSupplier, cbxService, cbxAdjustmentType, cbxLocation});
}

void TKalmoraInventoryAdjustmentForm::DialogShow()
{
    using KalmoraAuditInventoryReportsLocal::ServiceLookup;
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    // The date edits above are set with their signals live; only the four combos are kept quiet,
    // from here to the end of the method.
    const QSignalBlocker quietProducts(cbxService), quietTypes(cbxAdjustmentType), quietSuppliers(cbxSupplier),
        quietLocations(cbxLocation);
    FillOptionList(cbxService, CallFunc(ServiceLookup, QStringLiteral("Products"), {2, -1, false}));
    FillOptionList(cbxAdjustmentType, CallFunc(ServiceLookup, QStringLiteral("InventoryAdjustmentTypes"), {}));
    FillSuppliersAndLocations();
    AddItemAllToOptionList(cbxService, QStringLiteral("All Products"), true);
    AddItemAllToOptionList(cbxAdjustmentType, QStringLiteral("All Inventory Adjustment Types"), true);
}

void TKalmoraInventoryAdjustmentForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // One product's report names it in its title already.
    chkIncludeFeeDescription->setEnabled(OptionValue(cbxService) == -1);
    // Printing needs a valid range and a choice in each combo. An index of -1, as in a list that
    // came back empty, keeps it off.
    SetPrintEnabled(RangeValid(edtStartDate, edtEndDate) && cbxService->currentIndex() >= 0 &&
                    cbxAdjustmentType->currentIndex() >= 0 && OfficeAllowed());
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraInventoryAdjustmentForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    using KalmoraAuditInventoryReportsLocal::DateOrToday;
    AddParam(QStringLiteral("FeeDesc"), rptString,
             Described(cbxService, QStringLiteral("All Products"), QStringLiteral("Product: ")));
    AddParam(QStringLiteral("AdjustmentTypeDesc"), rptString,
             Described(cbxAdjustmentType, QStringLiteral("All Inventory Adjustment Types"),
                       QStringLiteral("Adjustment Type: ")));
    AddParam(QStringLiteral("SupplierDesc"), rptString,
             Described(cbxSupplier, QStringLiteral("All Suppliers"), QStringLiteral("Supplier: ")));
    const int location = AddLocationParams();
    // Greying the box doesn't clear its tick. If it is ticked for "All Products" and one product
    // is then chosen, the box is disabled but still ticked, and this test makes the query get no
    // description.
    const bool describe = EnabledOnPage(chkIncludeFeeDescription) && chkIncludeFeeDescription->isChecked();
    QStringList names{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("IncludeFeeDescription"),
                      QStringLiteral("FeeID"), QStringLiteral("AdjustmentTypeID")};
    // Five pairs stand here and AppendCommonParams adds three, eight in all. The dates go in as
    // real dates, today replacing one that can't be read.
    QVariantList values{DateOrToday(edtStartDate), DateOrToday(edtEndDate), BoolToYN(describe), OptionValue(cbxService),
                        OptionValue(cbxAdjustmentType)};
    AppendCommonParams(names, values, location);
    AddDataSet(QStringLiteral("InventoryAdjustment"),
               CreateQuery(KalmoraAuditInventoryReportsLocal::ServiceReport, QStringLiteral("InventoryAdjustment"), names,
                           values));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraAuditInventoryReportsLocal {
// The registrars are objects at namespace scope, so they are constructed when the program loads,
// without a call from elsewhere. A new report here needs one of its own.
const TKalmoraModuleRegistrar<TKalmoraUserActivitiesReportModule> UserActivitiesRegistrar;
const TKalmoraModuleRegistrar<TKalmoraUserLoginLogoffReportModule> UserLoginLogoffRegistrar;
const TKalmoraModuleRegistrar<TKalmoraInventoryListingReportModule> InventoryListingRegistrar;
const TKalmoraModuleRegistrar<TKalmoraInventoryAdjustmentReportModule> InventoryAdjustmentRegistrar;
} // namespace KalmoraAuditInventoryReportsLocal
