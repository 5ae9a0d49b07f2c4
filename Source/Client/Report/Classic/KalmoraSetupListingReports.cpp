/*
 * Provides the option dialogs for a group of setup listings: fees, ledger accounts, payment
 * methods and several code lists. The fee listing is the fullest one; it prints through
 * PrepareData and exports through GetExportList, and both take their criteria from QueryParams and
 * QueryValues so that the two outputs select alike. Ledger accounts and payment methods share a
 * base form that derives its query and data set names from one report name. The code lists only
 * pass their names to a table listing base and set a module id. Registrar objects at the end make
 * the modules known at startup.
 */
#include "Classic/KalmoraSetupListingReports.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "LocaleFormat.h"
#include "Classic/Report.ClassicOptions.h"
#include "Kit/Report.Export.h"
#include "Shell/KalmoraResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace KalmoraSetupListingReportsLocal {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// Used both for the entry in the combo box and for the description on the printed page, so the two
// wordings cannot drift apart. AllFeeTypes works the same way.
const QString AllPayors = QStringLiteral("All Payors");
const QString AllFeeTypes = QStringLiteral("All Fee Types");

using Q = TKalmoraExportQuoting;
// The fee export's columns: the first line is fixed, and every text value
// is quoted (a quote inside doubled) so a description stays one field.
const std::array<TKalmoraExportColumn, 11> FeeColumns{{
    {QStringLiteral("Code"), Q::Bare, Q::Quoted},
    {QStringLiteral("Description"), Q::Bare, Q::Quoted},
    {QStringLiteral("Fee Type"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Ledger Code"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Def Visits"), Q::Quoted, Q::Bare},
    {QStringLiteral("Def Units"), Q::Quoted, Q::Bare},
    {QStringLiteral("Def Duration"), Q::Quoted, Q::Bare},
    {QStringLiteral("Def Quantity"), Q::Quoted, Q::Bare},
    {QStringLiteral("Rate"), Q::Bare, Q::Quoted},
    {QStringLiteral("Rate/Price"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Date Used"), Q::Quoted, Q::Quoted},
}};

// A field's display text on the current row; empty when the row lacks it.
QString Shown(TDataSet &ARow, const char *AField)
{
    // A column absent from the result gives an empty field instead of a failure, so the export
    // line keeps its number of columns.
    const TField *field = ARow.FindField(QLatin1String(AField));
    return field ? field->DisplayText() : QString();
}

// Formats the rate as money with two decimals. A missing or null rate becomes an empty text, which
// keeps a fee without a rate distinct from one whose rate is zero.
QString Rate(TDataSet &ARow)
{
    const TField *field = ARow.FindField(QStringLiteral("RATE"));
    return field && !field->IsNull() ? LocaleFormat::FormatMoney(field->AsCurrency(), 2) : QString();
}

// Country id for the fee listing and payment methods queries; 0 is sent when there is no global
// resources object.
int PracticeCountry(TKalmoraReportDialog *ADialog)
{
    TKalmoraGlobalResources *global = ::GlobalResources();
    return global ? global->CountryID() : 0;
}
} // namespace KalmoraSetupListingReportsLocal

// ------------------------------------------------------------------ fee listing

TKalmoraFeeListingReportForm::TKalmoraFeeListingReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraSetupListingReportsLocal;
    setObjectName(QStringLiteral("KalmoraFeeListingReportForm"));
    setWindowTitle(QStringLiteral("Fee Listing Options"));
    SetModuleID(TKalmoraFeeListingReportModule::ID());

    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *showGrid = new QGridLayout(show);
    cbxPayor = AddCombo(showGrid, QStringLiteral("  Payor"), "cbxPayor");
    cbxFeeType = AddCombo(showGrid, QStringLiteral("  Fee Type"), "cbxFeeType");
    GeneralLayout->addWidget(show);

    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *detailGrid = new QGridLayout(details);
    chkShowAllFeeRates = AddCheck(detailGrid, QStringLiteral(" Show all fee codes with payor rates"), "chkShowAllFeeRates");
    chkShowTaxInfo = AddCheck(detailGrid, QStringLiteral(" Show tax information"), "chkShowTaxInfo");
    chkOnlyProducts = AddCheck(detailGrid, QStringLiteral(" Print only PRODUCTS"), "chkOnlyProducts");
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();

    SetAllowExport(true);
    // Both lists take part in the Print condition, so a change in either has to run
    // UpdatePrintStyle again.
    UpdateOnChange(this, {}, {cbxPayor, cbxFeeType});
    // The clicked signal comes from the user's action and not from setChecked or setEnabled, so
    // UpdatePrintStyle can switch this box on and off without calling itself.
    connect(chkShowAllFeeRates, &QCheckBox::clicked, this, [this] { UpdatePrintStyle(); });
}

void TKalmoraFeeListingReportForm::DialogShow()
{
    using namespace KalmoraSetupListingReportsLocal;
    // Keeps the index changes made while filling from running UpdatePrintStyle on lists that are
    // not complete yet.
    const QSignalBlocker quietPayors(cbxPayor), quietTypes(cbxFeeType);
    FillOptionList(cbxPayor, CallFunc(ServiceLookup, QStringLiteral("Contact"), {QStringLiteral("PA")}));
    FillOptionList(cbxFeeType, CallFunc(ServiceLookup, QStringLiteral("FeeType"), {}));
    // The code below reads the value -1 as all payors or all fee types, and PrepareData prints
    // these same texts for it.
    AddItemAllToOptionList(cbxPayor, AllPayors, true);
    AddItemAllToOptionList(cbxFeeType, AllFeeTypes, true);
}

// Settles three controls that depend on each other: export closes the rates box, an active rates
// box closes the payor list, and the base call may change the export box. The order of the steps
// matters for that reason.
void TKalmoraFeeListingReportForm::UpdatePrintStyle()
{
    using KalmoraClassicOptions::EnabledOnPage;
    // The export lists one rate per fee, so it cannot take every payor's rates.
    const bool exporting = !chkExport->isHidden() && chkExport->isEnabled() && chkExport->isChecked();
    chkShowAllFeeRates->setEnabled(!exporting);
    // The payor list is closed while all payor rates are asked for, since a single payor would
    // have no effect then. A rates box that is ticked but disabled does not count, so ticking
    // export opens the list again. With one entry or none there is nothing to choose, and the list
    // stays closed.
    cbxPayor->setEnabled(!(chkShowAllFeeRates->isEnabled() && chkShowAllFeeRates->isChecked()) && cbxPayor->count() > 1);
    // Index -1 means nothing is selected, so Print needs a current entry in both lists.
    SetPrintEnabled(cbxPayor->currentIndex() >= 0 && cbxFeeType->currentIndex() >= 0);
    TKalmoraReportDialog::UpdatePrintStyle();
    // The export box follows Print; the rates box follows it in turn.
    chkShowAllFeeRates->setEnabled(!(chkExport->isEnabled() && chkExport->isChecked()));
}

// Returns the payor id for the query, with two special values: -2 asks for the rates of all payors
// and -1 is the All Payors entry of the list. Any other number is the id stored with the chosen
// entry.
int TKalmoraFeeListingReportForm::PayorID() const
{
    // The tick alone is not enough. When export has disabled the box, its old tick is ignored and
    // the list decides, which keeps -2 out of the export.
    if (KalmoraClassicOptions::EnabledOnPage(chkShowAllFeeRates) && chkShowAllFeeRates->isChecked())
        return -2;
    // With no current entry the data is an invalid QVariant, which converts to 0. UpdatePrintStyle
    // keeps Print off in that state.
    return cbxPayor->currentData().toInt();
}

// These names pair by position with the list in QueryValues, so the two must keep the same length
// and order. Both the printed report and the export use them.
QStringList TKalmoraFeeListingReportForm::QueryParams() const
{
    return {QStringLiteral("ShowTaxInfo"), QStringLiteral("OnlyProducts"), QStringLiteral("PayorID"),
            QStringLiteral("FeeType"), QStringLiteral("CountryID")};
}

// Reads the controls at the moment of the call, so the query follows the current state of the
// dialog. The two check boxes travel as Y or N and the rest as numbers.
QVariantList TKalmoraFeeListingReportForm::QueryValues() const
{
    // PracticeCountry takes a pointer to a non-const dialog while this method is const. The cast
    // only satisfies that signature; the form is not changed through it.
    auto *self = const_cast<TKalmoraFeeListingReportForm *>(this);
    return {BoolToYN(chkShowTaxInfo->isChecked()), BoolToYN(chkOnlyProducts->isChecked()), PayorID(),
            cbxFeeType->currentData().toInt(), KalmoraSetupListingReportsLocal::PracticeCountry(self)};
}

// Sends the choices to the report as parameters for display and adds the query for the rows. The
// parameter names here are separate from the query's: the fee type is FeeTypeID for the report and
// FeeType for the query.
bool TKalmoraFeeListingReportForm::PrepareData(int AMode)
{
    using namespace KalmoraSetupListingReportsLocal;
    const int payor = PayorID();
    const int feeType = cbxFeeType->currentData().toInt();
    AddParam(QStringLiteral("ShowTaxInfo"), rptString, BoolToYN(chkShowTaxInfo->isChecked()));
    AddParam(QStringLiteral("OnlyProducts"), rptString, BoolToYN(chkOnlyProducts->isChecked()));
    AddParam(QStringLiteral("PayorID"), rptInteger, payor);
    // Both special values print as All Payors, although the query tells them apart. For a real id,
    // such as 14, the text is the prefix followed by the name shown in the list.
    AddParam(QStringLiteral("PayorDesc"), rptString,
             payor == -2 || payor == -1 ? AllPayors : QStringLiteral("Payor: ") + cbxPayor->currentText());
    AddParam(QStringLiteral("FeeTypeID"), rptInteger, feeType);
    AddParam(QStringLiteral("FeeTypeDesc"), rptString,
             feeType == -1 ? AllFeeTypes : QStringLiteral("Fee Type: ") + cbxFeeType->currentText());
    AddDataSet(QStringLiteral("FeeListingData"),
               CreateQuery(ServiceReport, QStringLiteral("FeeListing"), QueryParams(), QueryValues()));
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Runs the fee query and returns the export as text lines, the header first and then one line per
// row. The caller owns the returned list. A null result means the query gave no data set, while a
// query without rows still returns the header line.
QStringList *TKalmoraFeeListingReportForm::GetExportList()
{
    using namespace KalmoraSetupListingReportsLocal;
    // The data set returned by OpenQuery is owned here and is deleted on every way out of the
    // method.
    std::unique_ptr<TDataSet> rows(OpenQuery(ServiceReport, QStringLiteral("FeeListing"), QueryParams(), QueryValues()));
    if (!rows)
        return nullptr;
    // Held by a unique_ptr while it is being filled, so an exception from a row does not leak it.
    auto lines = std::make_unique<QStringList>();
    *lines << KalmoraExportHeader(FeeColumns);
    // The eleven values follow the order of FeeColumns, which also sets the quoting of each one. A
    // new column has to be added at the same position in both places.
    for (rows->First(); !rows->Eof(); rows->Next())
        *lines << KalmoraExportLine(FeeColumns,
                                    {Shown(*rows, "CODE"), Shown(*rows, "DESCRIPTION"), Shown(*rows, "FEE_TYPE"),
                                     Shown(*rows, "LEDGER_CODE"), Shown(*rows, "DEFAULTVISITS"),
                                     Shown(*rows, "DEFAULTUNITS"), Shown(*rows, "DEFAULTDURATION"),
                                     Shown(*rows, "DEFAULTQUANTITY"), Rate(*rows), Shown(*rows, "RATEPRICEDESCRIPTION"),
                                     Shown(*rows, "LAST_DATE_USED")});
    // Ownership passes to the caller here; the unique_ptr no longer deletes the list.
    return lines.release();
}

// ------------------------------------------------------- ledger accounts, payment methods

TKalmoraSetupQueryListingReportForm::TKalmoraSetupQueryListingReportForm(QObject *AOwner, QWidget *AParent,
                                                                         const QString &ACaption, const QString &AReport,
                                                                         int AModuleID)
    : TKalmoraReportDialog(AOwner, AParent)
    , FReport(AReport)
{
    // The caption and module id come from the derived form, and FReport is already set in the
    // initialiser list. There are no option controls here, so the stretch alone fills the general
    // page.
    setWindowTitle(ACaption);
    SetModuleID(AModuleID);
    GeneralLayout->addStretch();
}

// Serves each derived form without changes: the report name picks the query, and QueryParams and
// QueryValues supply its criteria.
bool TKalmoraSetupQueryListingReportForm::PrepareData(int AMode)
{
    // The data set name is the report name with Data added, so LedgerAccounts gives
    // LedgerAccountsData. Renaming a report therefore also renames its data set.
    AddDataSet(FReport + QStringLiteral("Data"),
               CreateQuery(KalmoraSetupListingReportsLocal::ServiceReport, FReport, QueryParams(), QueryValues()));
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Adds only names and an id; the query and data set come from the shared PrepareData.
TKalmoraLedgerAccountsReportForm::TKalmoraLedgerAccountsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSetupQueryListingReportForm(AOwner, AParent, QStringLiteral("Ledger Accounts Options"),
                                          QStringLiteral("LedgerAccounts"), TKalmoraLedgerAccountsReportModule::ID())
{
}

TKalmoraPaymentMethodsReportForm::TKalmoraPaymentMethodsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSetupQueryListingReportForm(AOwner, AParent, QStringLiteral("Payment Methods Options"),
                                          QStringLiteral("PaymentMethods"), TKalmoraPaymentMethodsReportModule::ID())
{
}

// Payment methods are selected by country, so this form supplies one parameter to the shared
// PrepareData. QueryValues must return exactly one value to match.
QStringList TKalmoraPaymentMethodsReportForm::QueryParams() const
{
    return {QStringLiteral("CountryID")};
}

QVariantList TKalmoraPaymentMethodsReportForm::QueryValues() const
{
    return {KalmoraSetupListingReportsLocal::PracticeCountry(const_cast<TKalmoraPaymentMethodsReportForm *>(this))};
}

// ------------------------------------------------------------------ code lists

TKalmoraServiceLocationCategoriesReportForm::TKalmoraServiceLocationCategoriesReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Service Locations Options"),
                                     QStringLiteral("ServiceLocations"), QStringLiteral("SERVICE_LOCATION"))
{
    // The base constructor is not given a module id, so this form and the five code lists below
    // each set their own in the body.
    SetModuleID(TKalmoraServiceLocationCategoriesReportModule::ID());
}

TKalmoraCollectionStatusReportForm::TKalmoraCollectionStatusReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Collection Status Options"),
                                     QStringLiteral("CollectionStatus"), QStringLiteral("COLLECTION_STATUS"))
{
    SetModuleID(TKalmoraCollectionStatusReportModule::ID());
}

TKalmoraContactCategoriesReportForm::TKalmoraContactCategoriesReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Contact Categories Options"),
                                     QStringLiteral("ContactCategories"), QStringLiteral("CONTACT_CATEGORY"))
{
    SetModuleID(TKalmoraContactCategoriesReportModule::ID());
}

TKalmoraDischargeCategoriesReportForm::TKalmoraDischargeCategoriesReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Discharge Categories Options"),
                                     QStringLiteral("DischargeCategories"), QStringLiteral("DISCHARGE_CATEGORY"))
{
    SetModuleID(TKalmoraDischargeCategoriesReportModule::ID());
}

TKalmoraDivisionsReportForm::TKalmoraDivisionsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Divisions Options"), QStringLiteral("Divisions"),
                                     QStringLiteral("DIVISION"))
{
    SetModuleID(TKalmoraDivisionsReportModule::ID());
}

TKalmoraModifiersReportForm::TKalmoraModifiersReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Modifiers Options"), QStringLiteral("Modifiers"),
                                     QStringLiteral("MODIFIER"))
{
    SetModuleID(TKalmoraModifiersReportModule::ID());
}

namespace KalmoraSetupListingReportsLocal {
// These objects are constructed during static initialisation, in the order written and after the
// string constants at the top of the file. A new listing needs its own registrar here beside its
// form.
const TKalmoraModuleRegistrar<TKalmoraFeeListingReportModule> FeeListingRegistrar;
const TKalmoraModuleRegistrar<TKalmoraLedgerAccountsReportModule> LedgerAccountsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraPaymentMethodsReportModule> PaymentMethodsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraServiceLocationCategoriesReportModule> ServiceLocationsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraCollectionStatusReportModule> CollectionStatusRegistrar;
const TKalmoraModuleRegistrar<TKalmoraContactCategoriesReportModule> ContactCategoriesRegistrar;
const TKalmoraModuleRegistrar<TKalmoraDischargeCategoriesReportModule> DischargeCategoriesRegistrar;
const TKalmoraModuleRegistrar<TKalmoraDivisionsReportModule> DivisionsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraModifiersReportModule> ModifiersRegistrar;
} // namespace KalmoraSetupListingReportsLocal
