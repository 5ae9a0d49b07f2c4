/*
 * Prints and exports listings of other contacts, physicians and providers, each narrowed by a zone
 * and the first two by a category as well. Printing starts in a report's PrepareDatasets, which
 * adds its variables and goes through PrepareListing to one query. Exporting starts in ExportData,
 * which hands WriteExport a column table, the index of the postal column and a lambda that turns a
 * row into text. Both paths take their parameters from QueryNames and QueryValues, whose entries
 * pair up by position. A column table and its lambda also match by position alone, so they must
 * change together.
 */
#include "Modules/Listings/Report.ContactListings.h"

#include "DB.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "StringList.h"

#include <memory>

namespace ReportContactListingsLocal {

using Q = TKalmoraExportQuoting;
using R = TKalmoraCustomReportResources;

// The order is that of the values the lambda in ExportData returns. The entry without a title is
// the postal column, which WriteExport names at run time.
const TKalmoraExportColumn OtherContactColumns[] = {
    {QStringLiteral("Name"), Q::Bare, Q::Quoted},          {QStringLiteral("Company"), Q::Bare, Q::Quoted},
    {QStringLiteral("Street"), Q::Bare, Q::Quoted},        {QStringLiteral("City"), Q::Bare, Q::Quoted},
    {QStringLiteral("Region"), Q::Bare, Q::Quoted},        {QString(), Q::Bare, Q::AsGiven},
    {QStringLiteral("Phone"), Q::Bare, Q::Quoted},         {QStringLiteral("Fax"), Q::Bare, Q::Quoted},
    {QStringLiteral("Home Email"), Q::Quoted, Q::Quoted},  {QStringLiteral("Work Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("No Further Contact"), Q::Quoted, Q::AsGiven},
    {QStringLiteral("Contact Category"), Q::Quoted, Q::Quoted},
};
// Counted from zero: Name is 0 and Region is 4, so the untitled entry is 5. A column added before
// it must raise this index, or WriteExport would overwrite the title and values of a neighbour.
constexpr int OtherPostalColumn = 5;

// The license caption is fetched once, when this array is initialised, whereas the postal title is
// read again for each export.
const TKalmoraExportColumn PhysicianColumns[] = {
    {QStringLiteral("Salutation"), Q::Bare, Q::Quoted},    {QStringLiteral("First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Name"), Q::Quoted, Q::Quoted},   {QStringLiteral("Credentials"), Q::Bare, Q::Quoted},
    {QStringLiteral("Job Title"), Q::Quoted, Q::Quoted},   {R::GetLicenseCaption(QString()), Q::AsGiven, Q::Quoted},
    {QStringLiteral("Company Name"), Q::Quoted, Q::Quoted}, {QStringLiteral("Street"), Q::Bare, Q::Quoted},
    {QStringLiteral("City"), Q::Bare, Q::Quoted},          {QStringLiteral("Region"), Q::Bare, Q::Bare},
    {QString(), Q::Bare, Q::AsGiven},                      {QStringLiteral("Phone"), Q::Bare, Q::Quoted},
    {QStringLiteral("Fax"), Q::Bare, Q::Quoted},           {QStringLiteral("Email"), Q::Bare, Q::Quoted},
};
// Region is entry 9 and Phone entry 11, with the untitled postal entry between them.
constexpr int PhysicianPostalColumn = 10;

const TKalmoraExportColumn ProviderColumns[] = {
    {QStringLiteral("First Name"), Q::Quoted, Q::Quoted},  {QStringLiteral("Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Birth Date"), Q::Quoted, Q::Quoted},  {QStringLiteral("Credentials"), Q::Bare, Q::Quoted},
    {QStringLiteral("Job Title"), Q::Quoted, Q::Quoted},   {R::GetLicenseCaption(QString()), Q::AsGiven, Q::Quoted},
    {QStringLiteral("Home Phone"), Q::Quoted, Q::Quoted},  {QStringLiteral("Work Phone"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Other Phone"), Q::Quoted, Q::Quoted}, {QStringLiteral("Street"), Q::Bare, Q::Quoted},
    {QStringLiteral("City"), Q::Bare, Q::Quoted},          {QStringLiteral("Region"), Q::Bare, Q::Quoted},
    {QString(), Q::Bare, Q::AsGiven},                      {QStringLiteral("Home Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Work Email"), Q::Quoted, Q::Quoted},  {QStringLiteral("Emloyee #"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Cannot Bill"), Q::Quoted, Q::Quoted},
};
// The three phone columns put the address later than in the other tables: Street is 9, City 10,
// Region 11, and the postal entry 12.
constexpr int ProviderPostalColumn = 12;

// N is deduced from the array, so no count has to be kept beside a table. The result is a copy
// that WriteExport can alter while the constant table stays as it is.
template <size_t N>
std::vector<TKalmoraExportColumn> Columns(const TKalmoraExportColumn (&AColumns)[N])
{
    return std::vector<TKalmoraExportColumn>(std::begin(AColumns), std::end(AColumns));
}

} // namespace ReportContactListingsLocal

// ---------------------------------------------------------------- shared steps

QString TKalmoraContactListingReport::ZoneDescription() const
{
    return FilterText(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName);
}

// Common end of the printing path. Subclasses add their own variables first and then call this,
// which adds the zone text and the dataset.
bool TKalmoraContactListingReport::PrepareListing(int ABatchIndex, const QString &ADataSet)
{
    // Without resources no variable or dataset is added, but the base step below still runs and
    // decides the result.
    if (Resources()) {
        AddParam(QStringLiteral("ZoneDesc"), rptString, ZoneDescription());
        AddDataSet(ADataSet, CreateQuery(QLatin1String(FService), QLatin1String(FFunc), QueryNames(), QueryValues(false)));
    }
    // Names TKalmoraCustomReport outright, so any PrepareDatasets of the code listing class in
    // between is bypassed and only the dataset added above is set up here.
    return TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
}

// AColumns is taken by value because the postal title is written into it. APostalColumn must be a
// valid index both in AColumns and in every list ARowValues returns.
QString TKalmoraContactListingReport::WriteExport(TStrings &Dta, const QString &AFunc,
                                                  std::vector<TKalmoraExportColumn> AColumns, int APostalColumn,
                                                  const std::function<QStringList(TDataSet &)> &ARowValues)
{
    // Fetched first because each exit returns it. The name therefore comes back even when no line
    // was written, and does not tell the caller whether there was data.
    const QString name = ReportName(0);
    if (!Resources())
        return name;
    // True marks the values as meant for an export, which lets a report send other parameters than
    // it prints with. The unique_ptr frees the dataset on every way out.
    const std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(FService), AFunc, QueryNames(), QueryValues(true)));
    if (!ds)
        return name;
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    // Without settings the postal column keeps its place under an empty title, so the later
    // columns do not shift.
    AColumns[size_t(APostalColumn)].Title = settings ? settings->PostalCodeCaption() : QString();
    // Written before the first row is looked at: a query that opens but finds nothing still gives
    // a header line.
    Dta.Add(KalmoraExportHeader(AColumns));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList values = ARowValues(*ds);
        // Fills the slot the lambda left blank. The format depends on the row's own country; a
        // blank or non-numeric COUNTRY_ID becomes 0 through toInt.
        values[APostalColumn] = Resources()->FormatPostalCode(Text(*ds, "POSTAL_CODE"), Text(*ds, "COUNTRY_ID").toInt());
        Dta.Add(KalmoraExportLine(AColumns, values));
    }
    return name;
}

QString TKalmoraCategoryListingReport::CategoryDescription(int ACategoryID, const QString &ACategoryName)
{
    // An ID of -1 means all categories, whose text is cut by one character at each end: "<All
    // Categories>" has 16 characters, so mid(1, 14) gives "All Categories". With the default empty
    // name, position 1 is past the end and the result is empty. Other IDs keep their name
    // unchanged, even if it has brackets.
    return ACategoryID == -1 ? ACategoryName.mid(1, ACategoryName.size() - 2) : ACategoryName;
}

QStringList TKalmoraCategoryListingReport::QueryNames() const
{
    return {QStringLiteral("CategoryID"), QStringLiteral("ZoneID")};
}

QVariantList TKalmoraCategoryListingReport::QueryValues(bool) const
{
    // The flag is ignored, so print and export select by the same category and zone. The order is
    // that of QueryNames.
    return {CategoryID, ZoneID};
}

bool TKalmoraCategoryListingReport::PrepareCategoryListing(int ABatchIndex, const QString &ADataSet)
{
    // Added before PrepareListing because that call also finishes the preparation in the base
    // class.
    if (Resources())
        AddParam(QStringLiteral("CategoryDesc"), rptString, CategoryDescription(CategoryID, CategoryName));
    return PrepareListing(ABatchIndex, ADataSet);
}

// ---------------------------------------------------------------- other contacts

bool TKalmoraCustomOtherContactListingReport::PrepareDatasets(int ABatchIndex)
{
    return PrepareCategoryListing(ABatchIndex, QStringLiteral("OtherContact"));
}

QString TKalmoraCustomOtherContactListingReport::ExportData(TStrings &Dta)
{
    using namespace ReportContactListingsLocal;
    // May be null here. The lambda that uses it runs only for rows, and WriteExport returns before
    // opening the query when there are no resources.
    const TKalmoraCustomReportResources *r = Resources();
    return WriteExport(Dta, QStringLiteral("OtherContactlisting"), Columns(OtherContactColumns), OtherPostalColumn,
                       [r](TDataSet &ds) -> QStringList {
                           // The empty QString holds the place of the postal code at index 5.
                           // Leaving it out would move the phone number there, to be overwritten.
                           return {Text(ds, "NAME"), Text(ds, "COMPANY"), Text(ds, "STREET"), Text(ds, "CITY"),
                                   Text(ds, "REGION"), QString(), r->FormatPhoneNumber(Text(ds, "PHONE")),
                                   r->FormatPhoneNumber(Text(ds, "FAX")), Text(ds, "HOME_EMAIL"), Text(ds, "WORK_EMAIL"),
                                   R::GetBoolString(Text(ds, "NO_FURTHER_CONTACT")), Text(ds, "CONTACT_CATEGORY")};
                       });
}

// ---------------------------------------------------------------- physicians

bool TKalmoraCustomPhysicianListingReport::PrepareDatasets(int ABatchIndex)
{
    return PrepareCategoryListing(ABatchIndex, QStringLiteral("PhysicianListingData"));
}

QString TKalmoraCustomPhysicianListingReport::ExportData(TStrings &Dta)
{
    using namespace ReportContactListingsLocal;
    const TKalmoraCustomReportResources *r = Resources();
    // The export reads from a function of its own, "PhysicianListingExp", not the one the printed
    // listing uses.
    return WriteExport(Dta, QStringLiteral("PhysicianListingExp"), Columns(PhysicianColumns), PhysicianPostalColumn,
                       [r](TDataSet &ds) -> QStringList {
                           return {Text(ds, "SALUTATION"), Text(ds, "FIRST_NAME"), Text(ds, "LAST_NAME"),
                                   Text(ds, "CREDENTIALS"), Text(ds, "JOB_TITLE"), Text(ds, "LICENSE"),
                                   Text(ds, "COMPANY"), Text(ds, "STREET"), Text(ds, "CITY"), Text(ds, "REGION"),
                                   QString(), r->FormatPhoneNumber(Text(ds, "PHONE")),
                                   r->FormatPhoneNumber(Text(ds, "FAX")), Text(ds, "WORK_EMAIL")};
                       });
}

// ---------------------------------------------------------------- providers

QStringList TKalmoraCustomProviderListingReport::QueryNames() const
{
    // Replaces the category with the compensation switch; the names pair with QueryValues by
    // position.
    return {QStringLiteral("ShowCompensationInfo"), QStringLiteral("ZoneID")};
}

QVariantList TKalmoraCustomProviderListingReport::QueryValues(bool AForExport) const
{
    // With the option on, printing sends yes and exporting sends no, so exported rows are
    // requested without compensation whatever the user chose.
    return {BoolToYN(ShowCompensationInfo && !AForExport), ZoneID};
}

bool TKalmoraCustomProviderListingReport::PrepareDatasets(int ABatchIndex)
{
    // The layout gets the option as a boolean variable, while the query receives it as the text
    // BoolToYN makes.
    if (Resources())
        AddParam(QStringLiteral("ShowCompensationInfo"), rptBoolean, ShowCompensationInfo);
    return PrepareListing(ABatchIndex, QStringLiteral("ProviderListingData"));
}

QString TKalmoraCustomProviderListingReport::ExportData(TStrings &Dta)
{
    using namespace ReportContactListingsLocal;
    const TKalmoraCustomReportResources *r = Resources();
    return WriteExport(Dta, QStringLiteral("ProviderListing"), Columns(ProviderColumns), ProviderPostalColumn,
                       [r](TDataSet &ds) -> QStringList {
                           // FindField gives null for a column the result lacks, so both a missing
                           // field and a null date end up as an empty birth date.
                           const TField *birth = ds.FindField(QStringLiteral("BIRTH_DATE"));
                           // These seventeen values follow ProviderColumns. In the last one only
                           // "Y" becomes "Yes"; "N", null or other text leaves the cell empty.
                           return {Text(ds, "FIRST_NAME"), Text(ds, "LAST_NAME"),
                                   birth && !birth->IsNull() ? HeaderDate(birth->AsDateTime().date()) : QString(),
                                   Text(ds, "CREDENTIALS"), Text(ds, "JOB_TITLE"), Text(ds, "LICENSE"),
                                   r->FormatPhoneNumber(Text(ds, "HOME_PHONE")), r->FormatPhoneNumber(Text(ds, "WORK_PHONE")),
                                   r->FormatPhoneNumber(Text(ds, "OTHER_PHONE")), Text(ds, "STREET"), Text(ds, "CITY"),
                                   Text(ds, "REGION"), QString(), Text(ds, "HOME_EMAIL"), Text(ds, "WORK_EMAIL"),
                                   Text(ds, "EMPLOYEE_NO"),
                                   Text(ds, "CAN_NOT_BILL") == QLatin1String("Y") ? QStringLiteral("Yes") : QString()};
                       });
}
