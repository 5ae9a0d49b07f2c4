/*
 * Prints and exports the other contacts of one category and zone. Printing gives the template two
 * header texts and one query; exporting opens the same query itself and writes a header line, then
 * one line per row, into the caller's list. Both pass CategoryID and ZoneID unchanged, and both
 * need the report resources to produce anything.
 */
#include "Report.ContactListings.h"

#include "DB.h"
#include "KalmoraGlobals.h"
#include "KalmoraReportResources.h"
#include "Report.Export.h"
#include "Report.Modules.h"
#include "StringList.h"

#include <memory>

namespace ReportContactListingsLocal {

using Q = TKalmoraExportQuoting;

// The other contact export; the sixth title is the practice's postal code caption.
const TKalmoraExportColumn OtherContactColumns[] = {
    {QStringLiteral("Name"), Q::Bare, Q::Quoted},
    {QStringLiteral("Company"), Q::Bare, Q::Quoted},
    {QStringLiteral("Street"), Q::Bare, Q::Quoted},
    {QStringLiteral("City"), Q::Bare, Q::Quoted},
    {QStringLiteral("Region"), Q::Bare, Q::Quoted},
    {QString(), Q::Bare, Q::AsGiven},
    {QStringLiteral("Phone"), Q::Bare, Q::Quoted},
    {QStringLiteral("Fax"), Q::Bare, Q::Quoted},
    {QStringLiteral("Home Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Work Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("No Further Contact"), Q::Quoted, Q::AsGiven},
    {QStringLiteral("Contact Category"), Q::Quoted, Q::Quoted},
};
// Zero-based place of the untitled column in the table above. It has to move with that row, since
// ExportData writes the caption there.
constexpr int OtherPostalColumn = 5;

// A field the query lacks comes out as empty text, so an export line keeps its twelve values.
QString Text(TDataSet &ARow, const char *AField)
{
    const TField *field = ARow.FindField(QLatin1String(AField));
    return field ? field->AsString() : QString();
}

const QString Module = QStringLiteral("OtherContactlisting");

} // namespace ReportContactListingsLocal

QString TKalmoraCustomOtherContactListingReport::CategoryDescription(int ACategoryID, const QString &ACategoryName)
{
    // For -1 the first and last characters are cut: "<All Categories>" has 16, so mid(1, 14)
    // leaves "All Categories". Other names print unchanged.
    return ACategoryID == -1 ? ACategoryName.mid(1, ACategoryName.size() - 2) : ACategoryName;
}

int TKalmoraCustomOtherContactListingReport::ReportID()
{
    return KalmoraReportModuleRow(ReportContactListingsLocal::Module).ID;
}

QString TKalmoraCustomOtherContactListingReport::ReportName(int)
{
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(ReportContactListingsLocal::Module)).value(0);
}

bool TKalmoraCustomOtherContactListingReport::PrepareDatasets(int ABatchIndex)
{
    // Without resources nothing is added, but the base step still runs and gives the answer.
    if (Resources()) {
        AddParam(QStringLiteral("CategoryDesc"), rptString, CategoryDescription(CategoryID, CategoryName));
        AddParam(QStringLiteral("ZoneDesc"), rptString,
                 FilterText(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName));
        AddDataSet(QStringLiteral("OtherContact"),
                   CreateQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("OtherContactlisting"),
                               {QStringLiteral("CategoryID"), QStringLiteral("ZoneID")}, {CategoryID, ZoneID}));
    }
    return TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
}

QString TKalmoraCustomOtherContactListingReport::ExportData(TStrings &Dta)
{
    using namespace ReportContactListingsLocal;
    // Every path returns this name. Without resources or an open query the list gets no line, not
    // even the header.
    const QString name = ReportName(0);
    if (!Resources())
        return name;
    // Owned here, apart from the printed dataset, and freed on return.
    const std::unique_ptr<TDataSet> ds(OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("OtherContactlisting"),
                                                 {QStringLiteral("CategoryID"), QStringLiteral("ZoneID")},
                                                 {CategoryID, ZoneID}));
    if (!ds)
        return name;
    // A copy, because the column table is constant while the postal title depends on the
    // practice's settings.
    std::vector<TKalmoraExportColumn> columns(std::begin(OtherContactColumns), std::end(OtherContactColumns));
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    columns[OtherPostalColumn].Title = settings ? settings->PostalCodeCaption() : QString();
    Dta.Add(KalmoraExportHeader(columns));
    const TKalmoraCustomReportResources &r = *Resources();
    // Values match the column table by position, twelve of each, so a column must be added or
    // moved in both places. A country ID that is no number reads as 0.
    for (ds->First(); !ds->Eof(); ds->Next())
        Dta.Add(KalmoraExportLine(
            columns, {Text(*ds, "NAME"), Text(*ds, "COMPANY"), Text(*ds, "STREET"), Text(*ds, "CITY"),
                      Text(*ds, "REGION"),
                      r.FormatExportPostalCode(Text(*ds, "POSTAL_CODE"), Text(*ds, "COUNTRY_ID").toInt()),
                      r.FormatPhoneNumber(Text(*ds, "PHONE")), r.FormatPhoneNumber(Text(*ds, "FAX")),
                      Text(*ds, "HOME_EMAIL"), Text(*ds, "WORK_EMAIL"),
                      TKalmoraCustomReportResources::GetBoolString(Text(*ds, "NO_FURTHER_CONTACT")),
                      Text(*ds, "CONTACT_CATEGORY")}));
    return name;
}
