/*
 * Prepares three timesheet reports: the status listing, the timesheet itself and the recap. Each
 * finds its ID and template through its module row, then adds header texts and a query in
 * PrepareDatasets, returning the base class's answer whatever the query yields. The recap can also
 * be split by provider: BeforePrepare collects the providers and sets the batch count, and
 * PrepareDatasets picks one by batch index. Its totals by status are computed locally from the
 * recap's own dataset.
 */
#include "Report.Timesheets.h"

#include "DB.h"
#include "KalmoraReportResources.h"
#include "Report.Modules.h"

#include <memory>

namespace ReportTimesheetsLocal {

const QString ServiceReport = QStringLiteral("SERVICE_REPORT");

int ModuleID(const char16_t *AModule)
{
    return KalmoraReportModuleRow(AModule).ID;
}

// The module's first template; empty when it has none.
QString TemplateOf(const char16_t *AModule)
{
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(AModule)).value(0);
}

// Any negative ID means no filter and the name is ignored; 0 counts as a real ID. With -1 the
// payor line reads "All Payors", with 7 and "North" it reads "Payor: North".
QString Described(int AID, const char *AAll, const char *APrefix, const QString &AName)
{
    return AID < 0 ? QLatin1String(AAll) : QLatin1String(APrefix) + AName;
}

QString ProviderDesc(int AProvider, const QString &AName)
{
    return Described(AProvider, "All Providers", "Provider: ", AName);
}

// Only the length, 13 codes, is used: StatusCodesOf compares it with the number of ticked codes.
const char *const AllStatusCodes = "OCXPZRMENLWSH";

} // namespace ReportTimesheetsLocal

// ---- the status report --------------------------------------------------------

int TKalmoraTimesheetStatusReport::ReportID()
{
    return ReportTimesheetsLocal::ModuleID(u"M_434");
}

QString TKalmoraTimesheetStatusReport::ReportName(int)
{
    return ReportTimesheetsLocal::TemplateOf(u"M_434");
}

bool TKalmoraTimesheetStatusReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportTimesheetsLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    AddParam(QStringLiteral("StartDate"), rptString, HeaderDate(StartDate));
    AddParam(QStringLiteral("EndDate"), rptString, HeaderDate(EndDate));
    AddParam(QStringLiteral("ProviderDesc"), rptString, ProviderDesc(ProviderID, ProviderName));
    // A flag of "*" stands for every status, so the status name is used only for a single one.
    AddParam(QStringLiteral("StatusDesc"), rptString,
             StatusFlag == QLatin1String("*") ? QStringLiteral("All Status") : QStringLiteral("Status: ") + StatusName);
    // Names and values pair by position, seven of each. The location filters the rows but has no
    // line in the header.
    AddDataSet(QStringLiteral("TimesheetStatus"),
               CreateQuery(ServiceReport, QStringLiteral("TimesheetStatus"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ProviderID"),
                            QStringLiteral("StatusFlag"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                            QStringLiteral("UserID")},
                           {StartDate, EndDate, ProviderID, StatusFlag, LocationID, ReportID(),
                            Resources()->Session().UserID}));
    return answer;
}

// ---- the timesheet report -------------------------------------------------------

int TKalmoraTimesheetReport::ReportID()
{
    return ReportTimesheetsLocal::ModuleID(u"M_435");
}

QString TKalmoraTimesheetReport::ReportName(int)
{
    return ReportTimesheetsLocal::TemplateOf(u"M_435");
}

bool TKalmoraTimesheetReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportTimesheetsLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    bool number = false;
    // Surrounding blanks are ignored, and number tells whether the text was a whole number.
    const int warn = WarnMileage.trimmed().toInt(&number);
    AddParam(QStringLiteral("StartDate"), rptString, HeaderDate(StartDate));
    AddParam(QStringLiteral("EndDate"), rptString, HeaderDate(EndDate));
    // Opened from the editor, the report hides its option info and leaves the provider line empty;
    // the query below is still limited to ProviderID.
    AddParam(QStringLiteral("ShowOptionInfo"), rptString, FromEditor ? QStringLiteral("N") : QStringLiteral("Y"));
    // Goes by the text rather than the number, so that a limit of 0 differs from none: "0" sends
    // "Y" with 0, a blank entry sends "N" with 0.
    AddParam(QStringLiteral("HasWarnMileage"), rptString,
             WarnMileage.trimmed().isEmpty() ? QStringLiteral("N") : QStringLiteral("Y"));
    AddParam(QStringLiteral("WarnMileage"), rptInteger, number ? warn : 0);
    AddParam(QStringLiteral("ProviderDesc"), rptString, FromEditor ? QString() : ProviderDesc(ProviderID, ProviderName));
    AddDataSet(QStringLiteral("Timesheet"),
               CreateQuery(ServiceReport, QStringLiteral("Timesheet"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ProviderID")},
                           {StartDate, EndDate, ProviderID}));
    return answer;
}

// ---- the recap ------------------------------------------------------------------------

int TKalmoraTimesheetRecapReport::ReportID()
{
    return ReportTimesheetsLocal::ModuleID(u"M_436");
}

QString TKalmoraTimesheetRecapReport::ReportName(int)
{
    return ReportTimesheetsLocal::TemplateOf(u"M_436");
}

QString TKalmoraTimesheetRecapReport::StatusCodesOf(const QString &ATicked)
{
    // Compares lengths only, so ATicked must hold each ticked code once. All 13 codes become "*",
    // while "OCX" is passed on as it is.
    return ATicked.size() == qsizetype(qstrlen(ReportTimesheetsLocal::AllStatusCodes)) ? QStringLiteral("*") : ATicked;
}

// The eleven names belong to the values of QueryValues by position; a change to one list needs the
// same change in the other. The provider query and the recap query share both.
QStringList TKalmoraTimesheetRecapReport::RecapParamNames()
{
    return {QStringLiteral("StartDate"),      QStringLiteral("EndDate"),        QStringLiteral("ProviderID"),
            QStringLiteral("PayorID"),        QStringLiteral("ClientID"),       QStringLiteral("StatusCodes"),
            QStringLiteral("LocationID"),     QStringLiteral("AreaID"),         QStringLiteral("MileageVersion"),
            QStringLiteral("ShowServiceLocation"), QStringLiteral("IncludePayorInfo")};
}

// The provider is an argument, not the field, because a split run asks for a different one in each
// batch.
QVariantList TKalmoraTimesheetRecapReport::QueryValues(int AProvider) const
{
    const auto yn = [](bool AValue) { return AValue ? QStringLiteral("Y") : QStringLiteral("N"); };
    // The mileage version always includes the service location: with MileageVersion on and
    // ShowServiceLocation off, both flags still go out as "Y".
    return {StartDate,  EndDate, AProvider,          PayorID,
            ClientID,   StatusCodes, LocationID,     AreaID,
            yn(MileageVersion), yn(MileageVersion || ShowServiceLocation), yn(IncludePayorInfo)};
}

bool TKalmoraTimesheetRecapReport::BeforePrepare()
{
    if (!TKalmoraCustomReport::BeforePrepare())
        return false;
    // Reset before the early returns below, so that a run for one provider, or one whose provider
    // query fails, has a single batch and no list left from the run before.
    FProviderList.clear();
    SetBatchCount(1);
    // Splitting makes sense only while all providers are chosen; a single provider is one batch
    // anyway.
    if (!ProvidersIndividually || ProviderID != -1)
        return true;
    // Asked with the recap's own parameters, so the providers are picked by the same period,
    // payor, client, status, location and area as the rows printed later.
    const std::unique_ptr<TDataSet> providers(OpenQuery(ReportTimesheetsLocal::ServiceReport,
                                                        QStringLiteral("MileageProviders"), RecapParamNames(),
                                                        QueryValues(ProviderID)));
    if (!providers)
        return true;
    for (providers->First(); !providers->Eof(); providers->Next()) {
        const TField *id = providers->FieldByName(QStringLiteral("PROVIDER_ID"));
        // Rows without a provider form a batch of their own under ID 0, which is distinct from the
        // -1 for all providers.
        if (id->IsNull())
            FProviderList.append({QStringLiteral("<UNASSIGNED PROVIDER>"), 0});
        else
            FProviderList.append({providers->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(), id->AsInteger()});
    }
    // One batch per entry: three providers give batches 0 to 2, the indexes PrepareDatasets looks
    // up.
    SetBatchCount(int(FProviderList.size()));
    return true;
}

bool TKalmoraTimesheetRecapReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportTimesheetsLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    // With an empty list this is false for every index, and the chosen provider is used instead.
    const bool oneOfMany = ABatchIndex >= 0 && ABatchIndex < FProviderList.size();
    const int provider = oneOfMany ? FProviderList[ABatchIndex].second : ProviderID;
    // Taken from the list in a split run, so the batch with ID 0 is headed "Provider: <UNASSIGNED
    // PROVIDER>".
    const QString providerDesc = oneOfMany ? QStringLiteral("Provider: ") + FProviderList[ABatchIndex].first
                                           : ProviderDesc(ProviderID, ProviderName);
    const auto yn = [](bool AValue) { return AValue ? QStringLiteral("Y") : QStringLiteral("N"); };
    AddParam(QStringLiteral("StartDate"), rptString, HeaderDate(StartDate));
    AddParam(QStringLiteral("EndDate"), rptString, HeaderDate(EndDate));
    AddParam(QStringLiteral("MileageVersion"), rptString, yn(MileageVersion));
    // The same rule as in QueryValues; the two must agree, or the template and the query would
    // differ about the service location.
    AddParam(QStringLiteral("ShowServiceLocation"), rptString, yn(MileageVersion || ShowServiceLocation));
    AddParam(QStringLiteral("IncludeClientSubtotals"), rptString, yn(IncludeClientSubtotals));
    AddParam(QStringLiteral("IncludePayorInfo"), rptString, yn(IncludePayorInfo));
    AddParam(QStringLiteral("ProviderDesc"), rptString, providerDesc);
    AddParam(QStringLiteral("PayorDesc"), rptString, Described(PayorID, "All Payors", "Payor: ", PayorName));
    AddParam(QStringLiteral("ClientDesc"), rptString, Described(ClientID, "All Clients", "Client: ", ClientName));
    AddParam(QStringLiteral("LocationDesc"), rptString, Described(LocationID, "All Locations", "Location: ", LocationName));
    AddParam(QStringLiteral("AreaDesc"), rptString, Described(AreaID, "All Areas", "Area: ", AreaName));
    TDataSet *recap =
        CreateQuery(ServiceReport, QStringLiteral("TimesheetRecap"), RecapParamNames(), QueryValues(provider));
    AddDataSet(QStringLiteral("TimesheetRecap"), recap);
    // Cleared for each batch, so the local SQL does not keep the recap dataset of the one before.
    FLocalSQL.Clear();
    if (recap) {
        // Registered under the name the select below reads from; without a recap there is no
        // summary either.
        FLocalSQL.AddDataset(QStringLiteral("TimesheetRecap"), recap);
        // Sums the recap's own rows instead of running another service query, so the totals match
        // the rows printed. Two rows of one status with durations 60 and 30 give one row of 90.
        // The release() passes the result on, as the local pointer would otherwise free it at the
        // end of the statement.
        AddDataSet(QStringLiteral("SummaryByStatus"),
                   FLocalSQL
                       .Query(QStringLiteral("select TIMESHEET_STATUS, sum(DURATION) as DURATION from TimesheetRecap "
                                             "group by TIMESHEET_STATUS order by TIMESHEET_STATUS"))
                       .release());
    }
    return answer;
}
