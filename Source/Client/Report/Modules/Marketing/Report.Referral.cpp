/*
 * Prepares the referral report for printing and exports its rows. Printing fills two datasets,
 * details and summary, but queries only the one ShowDetailsAndSummary selects and gives the other
 * an empty table. QueryParams builds the parameters for print and export, the export taking fewer.
 * The export's titles and values both come from the Columns table, in which two constants mark the
 * postal code and the end of the columns shown without revenue. The filter fields must be set
 * before either path is started.
 */
#include "Modules/Marketing/Report.Referral.h"

#include "FieldValue.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.Modules.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportReferralLocal {

using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

using Q = TKalmoraExportQuoting;

// The columns of the export and the fields they show; the postal code's title
// is the practice's caption.
struct TReferralColumn
{
    // Title, title quoting and value quoting, ready to be copied as a whole into the list given to
    // the export.
    TKalmoraExportColumn Column;
    const char *Field;
};
// Order matters beyond the look of the export: the postal code must stay at the index
// PostalColumn, and Revenue must stay last because it is removed by cutting off the end.
const TReferralColumn Columns[] = {
    {{QStringLiteral("Patient First Name"), Q::Quoted, Q::Quoted}, "CLIENT_FIRSTNAME"},
    {{QStringLiteral("Patient Last Name"), Q::Quoted, Q::Quoted}, "CLIENT_LASTNAME"},
    {{QStringLiteral("Incident Description"), Q::Quoted, Q::Quoted}, "INCIDENT_DESCRIPTION"},
    {{QStringLiteral("Service Location"), Q::Quoted, Q::Quoted}, "SERVICE_LOCATION"},
    {{QStringLiteral("Referral Date"), Q::Quoted, Q::Quoted}, "REFERRAL_DATE"},
    {{QStringLiteral("Incident Physician First Name"), Q::Quoted, Q::Quoted}, "PHYSICIAN_FIRSTNAME"},
    {{QStringLiteral("Incident Physician Middle Name"), Q::Quoted, Q::Quoted}, "PHYSICIAN_MIDDLENAME"},
    {{QStringLiteral("Incident Physician Last Name"), Q::Quoted, Q::Quoted}, "PHYSICIAN_LASTNAME"},
    {{QStringLiteral("Company Name"), Q::Quoted, Q::Quoted}, "PHYSICIAN_COMPANYNAME"},
    {{QStringLiteral("Incident Physician Category"), Q::Quoted, Q::Quoted}, "PHYSICIAN_CATEGORY"},
    {{QStringLiteral("Division Name"), Q::Quoted, Q::Quoted}, "DIVISION_NAME"},
    {{QStringLiteral("Payor #1"), Q::Quoted, Q::Quoted}, "PAYOR1_NAME"},
    {{QStringLiteral("Family Physician First Name"), Q::Quoted, Q::Quoted}, "FAMILYPHYSICIAN_FIRSTNAME"},
    {{QStringLiteral("Family Physician Last Name"), Q::Quoted, Q::Quoted}, "FAMILYPHYSICIAN_LASTNAME"},
    {{QStringLiteral("Referral Source"), Q::Quoted, Q::Quoted}, "REFERRAL_SOURCE"},
    {{QStringLiteral("Street"), Q::Bare, Q::Quoted}, "REF_STREET"},
    {{QStringLiteral("City"), Q::Bare, Q::Quoted}, "REF_CITY"},
    {{QStringLiteral("Region"), Q::Bare, Q::Quoted}, "REF_REGIONCODE"},
    {{QString(), Q::Bare, Q::Quoted}, "REF_POSTALCODE"},
    {{QStringLiteral("First Visit Date"), Q::Quoted, Q::Quoted}, "FIRST_VISIT_DATE"},
    {{QStringLiteral("1st Diag Code"), Q::Quoted, Q::Quoted}, "DIAG_CODE1"},
    {{QStringLiteral("1st Diag Description"), Q::Quoted, Q::Quoted}, "DIAG_DESC1"},
    {{QStringLiteral("2nd Diag Code"), Q::Quoted, Q::Quoted}, "DIAG_CODE2"},
    {{QStringLiteral("2nd Diag Description"), Q::Quoted, Q::Quoted}, "DIAG_DESC2"},
    {{QStringLiteral("3rd Diag Code"), Q::Quoted, Q::Quoted}, "DIAG_CODE3"},
    {{QStringLiteral("3rd Diag Description"), Q::Quoted, Q::Quoted}, "DIAG_DESC3"},
    {{QStringLiteral("4th Diag Code"), Q::Quoted, Q::Quoted}, "DIAG_CODE4"},
    {{QStringLiteral("4th Diag Description"), Q::Quoted, Q::Quoted}, "DIAG_DESC4"},
    {{QStringLiteral("Revenue"), Q::Quoted, Q::Bare}, "AMOUNT"},
};
// Index counted from 0: "Patient First Name" is 0, "Region" 17 and the entry with the empty title
// 18. A column inserted before it requires raising this number.
constexpr int PostalColumn = 18;
// The table has 29 entries with Revenue at index 28, so keeping the first 28 leaves out just that
// one. A new column placed before Revenue raises this by one.
constexpr int ColumnsWithoutRevenue = 28;

} // namespace ReportReferralLocal

// Gives the category text and the referral text for the heading. The special referral IDs are
// tested before the special categories, so with ReferralID -1 a family physician category does not
// yield the "Family Physician: " wording.
std::pair<QString, QString> TKalmoraCustomReferralReport::CategoryAndReferralDesc() const
{
    QString referral = ReferralName;
    // Choices standing for a group are written in angle brackets; "<All Contacts>" becomes "All
    // Contacts". The final character is dropped without being compared, so a name that starts with
    // a bracket is expected to end with one.
    if (referral.startsWith(u'<'))
        referral = referral.mid(1).chopped(1);
    // A negative ID reads as all of a kind, so the name "Physicians" gives "All Physicians".
    // Otherwise an empty CategoryType means that no category applies, whatever CategoryTypeName
    // holds.
    QString category = CategoryTypeID < 0      ? QStringLiteral("All ") + CategoryTypeName
                       : !CategoryType.isEmpty() ? QStringLiteral("Category: ") + CategoryTypeName
                                                 : QStringLiteral("No Category");
    if (ReferralID == -2)
        return {category, QStringLiteral("All clients without referral source")};
    // The referral text already describes the whole group here, so the category is added only for
    // -1 and left blank for the others.
    if (ReferralID == -1)
        return {CategoryTypeID == -1 ? QStringLiteral("All Categories") : QString(), referral};
    // Reached only when one particular referral is chosen; the prefix then names the kind of
    // physician, which makes a category text needless.
    if (CategoryTypeID == -2)
        return {QString(), QStringLiteral("Family Physician: ") + referral};
    if (CategoryTypeID == -3)
        return {QString(), QStringLiteral("Incident Physician: ") + referral};
    return {category, QStringLiteral("Contact: ") + referral};
}

// Appends the parameters in the order of the calls below, so moving a line changes the order sent.
// Printing sends 17 and the export 15.
void TKalmoraCustomReferralReport::QueryParams(QStringList &ANames, QVariantList &AValues, bool AExport) const
{
    // Adding name and value in one step keeps both lists the same length and matched by index.
    const auto add = [&](const char *AName, const QVariant &AValue) {
        ANames << QLatin1String(AName);
        AValues << AValue;
    };
    add("StartDate", StartDate);
    add("EndDate", EndDate);
    add("DateType", DateType);
    add("DateFields", DateFields);
    add("DataType", DataType);
    // The export query takes neither this nor AdditionalInfo, so everything from ShowFinancials on
    // moves up two places there.
    if (!AExport)
        add("ShowAddress", BoolToYN(ShowAddress));
    if (!AExport)
        add("AdditionalInfo", AdditionalInfo);
    add("ShowFinancials", BoolToYN(ShowFinancials));
    add("CategoryType", CategoryType);
    add("PhysicianTypeID", PhysicianTypeID);
    add("ReferralID", ReferralID);
    add("ClientKind", ClientKind);
    add("DivisionID", DivisionID);
    add("LocationID", LocationID);
    add("ZoneID", ZoneID);
    add("ActionID", KalmoraReportModuleRow(u"M_416").ID);
    // Reads the session without a test, so resources must be present; PrepareDatasets checks for
    // them before it calls this.
    add("UserID", Resources()->Session().UserID);
}

void TKalmoraCustomReferralReport::AddVariables()
{
    const auto [category, referral] = CategoryAndReferralDesc();
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("ShowDetailsAndSummary"), rptBoolean, ShowDetailsAndSummary);
    AddParam(QStringLiteral("DateFields"), rptInteger, DateFields);
    AddParam(QStringLiteral("ShowAddress"), rptBoolean, ShowAddress);
    AddParam(QStringLiteral("AdditionalInfo"), rptInteger, AdditionalInfo);
    AddParam(QStringLiteral("ShowFinancials"), rptBoolean, ShowFinancials);
    AddParam(QStringLiteral("CategoryDesc"), rptString, category);
    AddParam(QStringLiteral("ReferralDesc"), rptString, referral);
    AddParam(QStringLiteral("ClientKindDesc"), rptString,
             FilterText(ClientKind, QStringLiteral("All Client Kinds"), QStringLiteral("Client Kind: "), ClientKindName));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName));
    // For -1 the text depends on LocationName: an empty name leaves the line blank, and any other
    // gives "All Locations" without showing the name itself.
    AddParam(QStringLiteral("LocationDesc"), rptString,
             LocationID == -1 ? (LocationName.isEmpty() ? QString() : QStringLiteral("All Locations"))
                              : QStringLiteral("Location: ") + LocationName);
    AddParam(QStringLiteral("ZoneDesc"), rptString,
             FilterText(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName));
}

bool TKalmoraCustomReferralReport::PrepareDatasets(int ABatchIndex)
{
    using ReportReferralLocal::ServiceReport;
    if (!Resources())
        return false;
    // Only remembered here; the datasets are filled whatever the base answered, and this result is
    // returned at the end.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, true);
    AddVariables();
    QStringList names;
    QVariantList values;
    // One set of parameters serves whichever of the two queries runs, so both must accept the same
    // list.
    QueryParams(names, values, false);
    // Each text is both the service function's name and the name the dataset is added under.
    const QString details = QStringLiteral("Referral"), summary = QStringLiteral("ReferralSummary");
    // The part not asked for is an empty table of the same fields.
    AddDataSet(details, ShowDetailsAndSummary ? CreateQuery(ServiceReport, details, names, values)
                                              : CreateTable(ServiceReport, details));
    // The condition is the reverse of the one above, so exactly one of the two datasets is queried
    // in a run.
    AddDataSet(summary, ShowDetailsAndSummary ? CreateTable(ServiceReport, summary)
                                              : CreateQuery(ServiceReport, summary, names, values));
    return answer;
}

QString TKalmoraCustomReferralReport::ExportData(TStrings &Dta)
{
    using namespace ReportReferralLocal;
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    const std::unique_ptr<TDataSet> ds(KalmoraExportQuery(*this, ServiceReport, QStringLiteral("ReferralExp"),
                                                          [this](QStringList &ANames, QVariantList &AValues) {
                                                              QueryParams(ANames, AValues, true);
                                                          }));
    // Without a result no titles are written either; the base method's name is still returned.
    if (!ds)
        return name;
    std::vector<TKalmoraExportColumn> columns;
    for (const TReferralColumn &c : Columns)
        columns.push_back(c.Column);
    // Cuts the list from 29 to 28 when financials are off, which removes Revenue. The postal index
    // 18 lies below both sizes, so the assignment that follows stays in range.
    columns.resize(ShowFinancials ? std::size(Columns) : ColumnsWithoutRevenue);
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    // The table's own title is empty because the caption is known only at run time. It is set in
    // this copy, and the shared table remains unchanged.
    columns[PostalColumn].Title = settings ? settings->PostalCodeCaption() : QString();
    KalmoraExportRows(Dta, *ds, columns, [this](TDataSet &ARow) { return ExportValues(ARow); });
    return name;
}

// Reads the fields in table order, so a value's index is its column's index.
QStringList TKalmoraCustomReferralReport::ExportValues(TDataSet &ARow) const
{
    using namespace ReportReferralLocal;
    QStringList values;
    for (const TReferralColumn &c : Columns)
        values << Text(ARow, c.Field);
    // Replaces the raw postal code in place, using the referral's own country field, which is read
    // from the row but not exported as a column. An empty or non-numeric country becomes 0.
    values[PostalColumn] = Resources()->FormatPostalCode(values[PostalColumn], Text(ARow, "REF_COUNTRYID").toInt());
    return values;
}
