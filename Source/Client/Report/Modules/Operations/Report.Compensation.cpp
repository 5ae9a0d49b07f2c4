/*
 * Fetches the compensation rows from the report service, works out most of the totals locally from
 * those rows, and writes the export lines. BeforePrepare must run first, because it sets the
 * number of batches and, for one batch per provider, fills the provider list that PrepareDatasets
 * reads by batch index. Each batch then queries its rows, registers them with the local SQL engine
 * and runs the summary queries over them. The provider list, the report and the export all send
 * the same set of parameters, built in one place.
 */
#include "Modules/Operations/Report.Compensation.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Kit/Report.Export.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <array>

namespace ReportCompensationLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString Compensation = QStringLiteral("Compensation");

// "All ..." for -1 when the list named its choice, "" when it did not.
QString AllOrNone(int AID, const QString &AName, const char *AAll, const char *APrefix)
{
    // For any other ID the prefix and name are joined: "Location: " and "North" give "Location:
    // North". An empty name would leave the prefix alone.
    if (AID == -1)
        return AName.isEmpty() ? QString() : QLatin1String(AAll);
    return QLatin1String(APrefix) + AName;
}

} // namespace ReportCompensationLocal

// The provider and the sales tax switch are arguments because they differ between callers: a batch
// passes its own provider, and the provider list passes false for the taxes. The session is read
// without a check, so callers must first make sure that Resources() is there.
void TKalmoraCustomCompensationReport::QueryParams(int AProvider, bool ASalesTaxes, QStringList &ANames,
                                                   QVariantList &AValues) const
{
    // Names and values are matched by position, 14 of each. A new parameter has to be added at the
    // same place in both lists.
    ANames = QStringList{"StartDate",  "EndDate",   "DateType",   "ServiceFrom", "ServiceTo",
                         "IncludeAdjustments", "IncludeSalesTaxes", "ProviderID", "ZoneID", "ServiceID",
                         "DivisionID", "LocationID", "ActionID", "UserID"};
    AValues = QVariantList{StartDate,
                           EndDate,
                           DateType,
                           ServiceFrom,
                           ServiceTo,
                           BoolToYN(IncludeAdjustments),
                           BoolToYN(ASalesTaxes),
                           AProvider,
                           ProviderZoneID,
                           ServiceID,
                           DivisionID,
                           LocationID,
                           ModuleID,
                           Resources()->Session().UserID};
}

int TKalmoraCustomCompensationReport::LoadProviderList()
{
    QStringList names;
    QVariantList values;
    // The chosen provider is passed on, so the list follows the same filters as the report itself.
    QueryParams(ProviderID, false, names, values);
    std::unique_ptr<TDataSet> rows(
        OpenQuery(ReportCompensationLocal::ServiceReport, QStringLiteral("CompensationProviders"), names, values));
    FProviderList.Clear();
    // The query may give no dataset. Each part of the loop tests for that, and the list then stays
    // empty and the answer is 0.
    for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next()) {
        const TField *id = rows->FieldByName(QStringLiteral("PROVIDER_ID"));
        // Entries have the form "name=ID", for example "Provider A=42". Rows without a provider ID
        // get 0, which keeps them apart from -1 for all providers.
        FProviderList.Add(id->IsNull() ? QStringLiteral("<UNASSIGNED PROVIDER>=0")
                                       : rows->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString() + u'=' +
                                             id->AsString());
    }
    return FProviderList.Count();
}

bool TKalmoraCustomCompensationReport::BeforePrepare()
{
    if (!Resources())
        return false;
    // All providers together make one batch. Otherwise there is one batch per list entry, so a
    // period without providers gives a count of 0.
    SetBatchCount(ShowProvidersIndividually ? LoadProviderList() : 1);
    return TKalmoraCustomReport::BeforePrepare();
}

void TKalmoraCustomCompensationReport::AddHeaderParams(const QString &AProviderDesc)
{
    using ReportCompensationLocal::AllOrNone;
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    // The header shows only the date part of these moments; the query gets them in full.
    AddParam(QStringLiteral("ServiceFrom"), rptString, HeaderDate(ServiceFrom.date()));
    AddParam(QStringLiteral("ServiceTo"), rptString, HeaderDate(ServiceTo.date()));
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("IncludeSalesTaxes"), rptBoolean, IncludeSalesTaxes);
    AddParam(QStringLiteral("ProviderVersion"), rptBoolean, IsProviderVersion);
    // The settings may be null, which counts as not showing the amounts. AddSummaries uses the
    // same condition to fill the column, so the two must change together.
    AddParam(QStringLiteral("ShowServiceAmount"), rptBoolean,
             IsProviderVersion && settings && settings->ShowCompensationServices());
    AddParam(QStringLiteral("ProviderDesc"), rptString, AProviderDesc);
    AddParam(QStringLiteral("ProviderZoneDesc"), rptString,
             AllOrNone(ProviderZoneID, ProviderZoneName, "All Zones", "Provider Zone: "));
    AddParam(QStringLiteral("ServiceDesc"), rptString,
             FilterText(ServiceID, QStringLiteral("All Services"), QStringLiteral("Service: "), ServiceName));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName));
    AddParam(QStringLiteral("LocationDesc"), rptString,
             AllOrNone(LocationID, LocationName, "All Locations", "Location: "));
}

bool TKalmoraCustomCompensationReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportCompensationLocal;
    if (!Resources())
        return false;
    // With a null list the chosen provider and name are used; otherwise the batch index selects
    // the entry from the list that BeforePrepare loaded.
    const auto [provider, providerDesc] =
        BatchProviderOf(ShowProvidersIndividually ? &FProviderList : nullptr, ABatchIndex, ProviderID, ProviderName);
    TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddHeaderParams(providerDesc);
    // The engine is a field that lives across batches, so the previous batch's rows are dropped
    // before this batch registers its own under the same name.
    FLocalSQL.Clear();
    QStringList names;
    QVariantList values;
    QueryParams(provider, IncludeSalesTaxes, names, values);
    TDataSet *rows = CreateQuery(ServiceReport, QStringLiteral("CompensationReport"), names, values);
    AddDataSet(Compensation, rows);
    // The name given here is the table name in the summary queries. The rows must be registered
    // before AddSummaries runs, or "from Compensation" would have nothing to read.
    FLocalSQL.AddDataset(Compensation, rows);
    AddSummaries();
    // The fee type totals come from the service, not from the local rows, with the same parameters
    // so that both cover the same data.
    AddDataSet(QStringLiteral("ByFeeType"), CreateQuery(ServiceReport, QStringLiteral("CompensationReportFeeType"), names, values));
    return true;
}

void TKalmoraCustomCompensationReport::AddSummaries()
{
    const std::unique_ptr<TMemTable> total(FLocalSQL.Query(QStringLiteral("select sum(COMPENSATION_AMOUNT) from Compensation")));
    Currency amount;
    // A sum over no rows can be null or missing; the amount then keeps its default value.
    if (total && !total->IsEmpty() && !total->Fields().Fields(0)->IsNull())
        amount = total->Fields().Fields(0)->AsCurrency();
    AddParam(QStringLiteral("TotalAmount"), rptCurrency, QVariant::fromValue(amount));
    // For the extended summary the condition "1 = 2" is never true, so the dataset has its columns
    // but no rows. The report can thus still find "ByLedger" by name.
    AddDataSet(QStringLiteral("ByLedger"),
               FLocalSQL
                   .Query(HasExtendedSummary
                              ? QStringLiteral("select LEDGER_CODE, LEDGER_ACCOUNT, SERVICE_AMOUNT,   COMPENSATION_AMOUNT, "
                                               "MARGIN_AMOUNT from Compensation where 1 = 2")
                              : QStringLiteral("select LEDGER_CODE, LEDGER_ACCOUNT, sum(SERVICE_AMOUNT) as SERVICE_AMOUNT,   "
                                               "sum(COMPENSATION_AMOUNT) as COMPENSATION_AMOUNT, sum(MARGIN_AMOUNT) as "
                                               "MARGIN_AMOUNT from Compensation group by LEDGER_CODE, LEDGER_ACCOUNT order "
                                               "by LEDGER_CODE"))
                   .release());
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    const bool serviceAmount = IsProviderVersion && settings && settings->ShowCompensationServices();
    // This piece goes between the column list and "from", hence the leading comma and the closing
    // space. Both forms name the same columns; the extended one puts 0 for the margin, and for the
    // service amount unless it may be shown.
    const QString tail =
        HasExtendedSummary
            ? QStringLiteral(", sum(%1) as SERVICE_AMOUNT, sum(0) as MARGIN_AMOUNT ")
                  .arg(serviceAmount ? QStringLiteral("SERVICE_AMOUNT") : QStringLiteral("0"))
            : QStringLiteral(", sum(SERVICE_AMOUNT) as SERVICE_AMOUNT, sum(MARGIN_AMOUNT) as MARGIN_AMOUNT ");
    // The duration is multiplied by its flag, so a row with flag 0 adds no time: 60 * 1 + 30 * 0
    // gives 60. release() hands the result over as a plain pointer, so the unique_ptr no longer
    // frees it.
    AddDataSet(QStringLiteral("ByService"),
               FLocalSQL
                   .Query(QStringLiteral("select FEE_CODE, FEE_DESCRIPTION, QUANTITY_DESCRIPTION,   sum(QUANTITY) as "
                                         "QUANTITY, sum(DURATION * DURATION_FLAG) as DURATION,   sum(COMPENSATION_AMOUNT) "
                                         "as COMPENSATION_AMOUNT") +
                          tail +
                          QStringLiteral("from Compensation group by FEE_CODE, FEE_DESCRIPTION, QUANTITY_DESCRIPTION "
                                         "order by FEE_CODE, FEE_DESCRIPTION"))
                   .release());
    // Grouping by ID as well as name keeps two divisions with the same name on separate lines.
    AddDataSet(QStringLiteral("ByDivision"),
               FLocalSQL
                   .Query(QStringLiteral("select DIVISION_ID, DIVISION_NAME, sum(COMPENSATION_AMOUNT) as "
                                         "COMPENSATION_AMOUNT") +
                          tail +
                          QStringLiteral("from Compensation group by DIVISION_ID, DIVISION_NAME order by DIVISION_NAME"))
                   .release());
}

// Nine quoted values a line, "S" first; a quote inside a value is doubled so
// that a line stays nine values.
QString TKalmoraCustomCompensationReport::ExportData(TStrings &Dta)
{
    // The file name is returned in every case; without resources or rows no lines are added.
    const QString name = QStringLiteral("KMCHEXP.TXT");
    if (!Resources())
        return name;
    QStringList names;
    QVariantList values;
    // The export uses the chosen provider directly, so it is not split into batches even when the
    // report is.
    QueryParams(ProviderID, IncludeSalesTaxes, names, values);
    std::unique_ptr<TDataSet> rows(
        OpenQuery(ReportCompensationLocal::ServiceReport, QStringLiteral("CompensationExpReport"), names, values));
    // Built once and shared by all lines. The nine entries are identical and must match in number
    // the nine values passed for each line below.
    static const std::array<TKalmoraExportColumn, 9> columns = [] {
        std::array<TKalmoraExportColumn, 9> c;
        c.fill({QString(), TKalmoraExportQuoting::Quoted, TKalmoraExportQuoting::Quoted});
        return c;
    }();
    for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next()) {
        const auto text = [&rows](const char *AField) { return rows->FieldByName(QLatin1String(AField))->AsString(); };
        // Zero and positive amounts get a plus sign in front, so 12.5 becomes "+12.50". A negative
        // amount gets none, as the formatted number has its own minus.
        const Currency amount = rows->FieldByName(QStringLiteral("COMPENSATION_AMOUNT"))->AsCurrency();
        Dta.Add(KalmoraExportLine(columns, {QStringLiteral("S"), text("LOCATION_CODE"), text("PROVIDER_EMPNO"),
                                            rows->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate().toString(QStringLiteral("MMddyyyy")),
                                            text("FEE_DESCRIPTION"),
                                            (amount < Currency() ? QString() : QStringLiteral("+")) +
                                                amount.FormatFloat(QStringLiteral("0.00")),
                                            text("LEDGER_CODE"), text("REFERENCE_NO"), text("REVENUE_ACCOUNT")}));
    }
    return name;
}
