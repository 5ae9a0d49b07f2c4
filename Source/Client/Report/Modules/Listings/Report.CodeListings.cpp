/*
 * Prints set-up tables, each listing as one query whose rows become one dataset. The base listing
 * finds its ID and template through a module row and runs a query without parameters. The
 * diagnostic code and payor listings replace that step with a filtered query and add a parameter
 * describing the filter. The payor listing can also write its rows as export lines, with a query
 * of its own.
 */
#include "Modules/Listings/Report.CodeListings.h"

#include "DB.h"
#include "FieldValue.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "KalmoraUtils.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.Modules.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportCodeListingsLocal {

using Q = TKalmoraExportQuoting;

// The payor export; the fifth title is the practice's postal code caption.
const TKalmoraExportColumn PayorColumns[] = {
    {QStringLiteral("Name"), Q::Bare, Q::Quoted},   {QStringLiteral("Street"), Q::Bare, Q::Quoted},
    {QStringLiteral("City"), Q::Bare, Q::Quoted},   {QStringLiteral("Region"), Q::Bare, Q::Quoted},
    {QString(), Q::Bare, Q::AsGiven},               {QStringLiteral("Phone"), Q::Bare, Q::Quoted},
    {QStringLiteral("Fax"), Q::Bare, Q::Quoted},    {QStringLiteral("Email"), Q::Bare, Q::Quoted},
    {QStringLiteral("Invoice Style"), Q::Quoted, Q::Quoted},
};
// Counted from 0, so 4 is the fifth entry; it has to move with the postal code row of the table
// above.
constexpr int PostalColumn = 4;

} // namespace ReportCodeListingsLocal

QString TKalmoraCodeListingReport::Text(TDataSet &ARow, const char *AField)
{
    return FieldValue::Text(ARow, AField);
}

// Only the pointers are kept, not copies of the texts, so callers must pass texts that outlive the
// report, such as literals.
TKalmoraCodeListingReport::TKalmoraCodeListingReport(QObject *AOwner, const char *AModule, const char *AService,
                                                     const char *AFunc)
    : TKalmoraCustomReport(AOwner), FModule(AModule), FService(AService), FFunc(AFunc)
{
}

int TKalmoraCodeListingReport::ReportID()
{
    return KalmoraReportModuleRow(QString::fromLatin1(FModule)).ID;
}

// Uses the first template of the module row; value(0) gives an empty name when the row lists none.
QString TKalmoraCodeListingReport::ReportName(int)
{
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(QString::fromLatin1(FModule))).value(0);
}

bool TKalmoraCodeListingReport::PrepareDatasets(int ABatchIndex)
{
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    // Without resources no query is made and only the base class's work is done.
    if (Resources())
        AddDataSet(QStringLiteral("MaintenanceData"),
                   CreateQuery(QLatin1String(FService), QLatin1String(FFunc), QStringList(), QVariantList()));
    return answer;
}

// Compares the exact text, so "09" is ICD9 while "9" gives an empty description.
QString TKalmoraCustomDiagnosticCodesReport::CodeTypeDescription(const QString &ACodeType)
{
    if (ACodeType == QLatin1String("99"))
        return QStringLiteral("All Types");
    if (ACodeType == QLatin1String("10"))
        return QStringLiteral("Code Type: ICD10");
    if (ACodeType == QLatin1String("09"))
        return QStringLiteral("Code Type: ICD9");
    return QString();
}

bool TKalmoraCustomDiagnosticCodesReport::PrepareDatasets(int ABatchIndex)
{
    // Calls the common base directly and passes over TKalmoraCodeListingReport, whose version
    // would also add a "MaintenanceData" set, from a query without the country and code type.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    if (!Resources())
        return answer;
    AddParam(QStringLiteral("CodeTypeDesc"), rptString, CodeTypeDescription(CodeType));
    AddDataSet(QStringLiteral("MaintenanceData"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("DiagnosticCodes"),
                           {QStringLiteral("CountryID"), QStringLiteral("CodeType")}, {CountryID, CodeType}));
    return answer;
}

bool TKalmoraCustomPayorListingReport::PrepareDatasets(int ABatchIndex)
{
    // Skips the plain listing's version here too, as that one would run the payor query without
    // its parameters.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    if (!Resources())
        return answer;
    AddParam(QStringLiteral("ZoneDesc"), rptString,
             FilterText(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName));
    AddDataSet(QStringLiteral("PayorListingData"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("PayorListing"),
                           {QStringLiteral("ShowAdjuster"), QStringLiteral("ZoneID")}, {BoolToYN(ShowAdjuster), ZoneID}));
    return answer;
}

// Returns the report name in every case. Without resources or a dataset Dta stays untouched; a
// dataset without rows adds the header line alone.
QString TKalmoraCustomPayorListingReport::ExportData(TStrings &Dta)
{
    using namespace ReportCodeListingsLocal;
    const QString name = ReportName(0);
    if (!Resources())
        return name;
    // The adjuster switch is sent as off even when ShowAdjuster is set for the printed listing;
    // the zone filter still applies.
    const std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("PayorListing"),
                                                 {QStringLiteral("ShowAdjuster"), QStringLiteral("ZoneID")},
                                                 {BoolToYN(false), ZoneID}));
    if (!ds)
        return name;
    // Works on a copy, because the column table is constant and shared while the postal code title
    // depends on the settings of this session.
    std::vector<TKalmoraExportColumn> columns(std::begin(PayorColumns), std::end(PayorColumns));
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    columns[PostalColumn].Title = settings ? settings->PostalCodeCaption() : QString();
    Dta.Add(KalmoraExportHeader(columns));
    const TKalmoraCustomReportResources &r = *Resources();
    // The values have to follow the order of PayorColumns. An empty or non-numeric ID text turns
    // into 0 through toInt.
    for (ds->First(); !ds->Eof(); ds->Next())
        Dta.Add(KalmoraExportLine(
            columns, {Text(*ds, "NAME"), Text(*ds, "STREET"), Text(*ds, "CITY"), Text(*ds, "REGION"),
                      r.FormatExportPostalCode(Text(*ds, "POSTAL_CODE"), Text(*ds, "COUNTRY_ID").toInt()),
                      r.FormatPhoneNumber(Text(*ds, "PHONE")), r.FormatPhoneNumber(Text(*ds, "FAX")), Text(*ds, "EMAIL"),
                      GetInvoiceStyleName(Text(*ds, "INVOICESTYLE_ID").toInt())}));
    return name;
}
