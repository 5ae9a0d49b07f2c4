/*
 * Assembles the parameters and server queries of the status, timesheet and recap reports. The
 * shared base looks up the report's ID and template by module row and supplies the period and the
 * provider text. Each PrepareDatasets calls the base version, adds its parameters and dataset, and
 * returns the base's answer. The recap can also run once per provider: BeforePrepare fills
 * FProviderList and sets the batch count, and PrepareDatasets uses the batch index to pick its
 * provider from that list.
 */
#include "Modules/Timesheet/Report.Timesheets.h"

#include "DB.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Modules.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportTimesheetsLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

QString Described(int AID, const char *AAll, const char *APrefix, const QString &AName)
{
    // Any negative ID means all, and the name is then ignored: -1 gives "All Areas", while 5 with
    // the name "North" gives "Area: North". An ID of 0 counts as a single choice.
    return AID < 0 ? QLatin1String(AAll) : QLatin1String(APrefix) + AName;
}

const char *const AllStatusCodes = "OCXPZRMENLWSH";

} // namespace ReportTimesheetsLocal

// ---- what every timesheet report shares -------------------------------------

TKalmoraTimesheetRangeReport::TKalmoraTimesheetRangeReport(const char16_t *AModule, QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
    , FModule(AModule)
{
}

int TKalmoraTimesheetRangeReport::ReportID()
{
    return KalmoraReportModuleRow(FModule).ID;
}

QString TKalmoraTimesheetRangeReport::ReportName(int)
{
    // The batch index is ignored, so every batch prints from the same template. A row without
    // templates gives an empty name.
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(FModule)).value(0);
}

QString TKalmoraTimesheetRangeReport::ProviderDesc(int AProviderID, const QString &AName)
{
    return ReportTimesheetsLocal::Described(AProviderID, "All Providers", "Provider: ", AName);
}

void TKalmoraTimesheetRangeReport::AddDateParams()
{
    AddHeaderPeriod(StartDate, EndDate);
}

// ---- the status report --------------------------------------------------------

bool TKalmoraTimesheetStatusReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportTimesheetsLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraTimesheetRangeReport::PrepareDatasets(ABatchIndex);
    AddDateParams();
    AddParam(QStringLiteral("ProviderDesc"), rptString, ProviderDesc(ProviderID, ProviderName));
    // "*" stands for every status. It changes only this text; the query gets StatusFlag as it is.
    AddParam(QStringLiteral("StatusDesc"), rptString,
             StatusFlag == QLatin1String("*") ? QStringLiteral("All Status") : QStringLiteral("Status: ") + StatusName);
    // Names and values are paired by position, seven of each, so a parameter has to be added at
    // the same place in both lists.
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

bool TKalmoraTimesheetReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportTimesheetsLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraTimesheetRangeReport::PrepareDatasets(ABatchIndex);
    bool number = false;
    // The limit is kept as text so that blank can mean none: " 50 " gives 50 with HasWarnMileage
    // set, and a blank text gives 0 with it unset.
    const int warn = WarnMileage.trimmed().toInt(&number);
    AddDateParams();
    AddParam(QStringLiteral("ShowOptionInfo"), rptString, BoolToYN(!FromEditor));
    AddParam(QStringLiteral("HasWarnMileage"), rptString, BoolToYN(!WarnMileage.trimmed().isEmpty()));
    AddParam(QStringLiteral("WarnMileage"), rptInteger, number ? warn : 0);
    // A run from the editor carries no provider text, just as it turns ShowOptionInfo off.
    AddParam(QStringLiteral("ProviderDesc"), rptString, FromEditor ? QString() : ProviderDesc(ProviderID, ProviderName));
    AddDataSet(QStringLiteral("Timesheet"),
               CreateQuery(ServiceReport, QStringLiteral("Timesheet"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ProviderID")},
                           {StartDate, EndDate, ProviderID}));
    return answer;
}

// ---- the recap ------------------------------------------------------------------------

QString TKalmoraTimesheetRecapReport::StatusCodesOf(const QString &ATicked)
{
    // Only the number of ticked codes is compared, not the letters: all 13 become "*", while "OCX"
    // is passed on unchanged. This relies on each code being one character and appearing once.
    return ATicked.size() == qsizetype(qstrlen(ReportTimesheetsLocal::AllStatusCodes)) ? QStringLiteral("*") : ATicked;
}

QStringList TKalmoraTimesheetRecapReport::RecapParamNames()
{
    // Shared by the "MileageProviders" and "TimesheetRecap" queries; QueryValues must keep the
    // same order.
    return {QStringLiteral("StartDate"),      QStringLiteral("EndDate"),        QStringLiteral("ProviderID"),
            QStringLiteral("PayorID"),        QStringLiteral("ClientID"),       QStringLiteral("StatusCodes"),
            QStringLiteral("LocationID"),     QStringLiteral("AreaID"),         QStringLiteral("MileageVersion"),
            QStringLiteral("ShowServiceLocation"), QStringLiteral("IncludePayorInfo")};
}

QVariantList TKalmoraTimesheetRecapReport::QueryValues(int AProvider) const
{
    // The provider is an argument because a batch run replaces it while the other filters stay the
    // same. The mileage version always shows the service location, a rule PrepareDatasets repeats
    // for the printed parameter.
    return {StartDate,  EndDate, AProvider,          PayorID,
            ClientID,   StatusCodes, LocationID,     AreaID,
            BoolToYN(MileageVersion), BoolToYN(MileageVersion || ShowServiceLocation), BoolToYN(IncludePayorInfo)};
}

bool TKalmoraTimesheetRecapReport::BeforePrepare()
{
    if (!TKalmoraTimesheetRangeReport::BeforePrepare())
        return false;
    // Cleared before the early returns below, so that a second run with other options does not
    // pick up the providers of the first.
    FProviderList.clear();
    SetBatchCount(1);
    // Splitting makes sense only for all providers; a single chosen provider stays one batch.
    if (!ProvidersIndividually || ProviderID != -1)
        return true;
    const std::unique_ptr<TDataSet> providers(OpenQuery(ReportTimesheetsLocal::ServiceReport,
                                                        QStringLiteral("MileageProviders"), RecapParamNames(),
                                                        QueryValues(ProviderID)));
    if (!providers)
        return true;
    for (providers->First(); !providers->Eof(); providers->Next()) {
        const TField *id = providers->FieldByName(QStringLiteral("PROVIDER_ID"));
        // Rows without a provider get a batch of their own, queried with ID 0 and headed by this
        // label.
        if (id->IsNull())
            FProviderList.append({QStringLiteral("<UNASSIGNED PROVIDER>"), 0});
        else
            FProviderList.append({providers->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(), id->AsInteger()});
    }
    // One batch for each row found. A result without rows sets the count to 0, whereas a missing
    // dataset leaves it at 1.
    SetBatchCount(int(FProviderList.size()));
    return true;
}

bool TKalmoraTimesheetRecapReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportTimesheetsLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraTimesheetRangeReport::PrepareDatasets(ABatchIndex);
    // With three providers listed, indexes 0 to 2 select one of them; any other index, or an empty
    // list, falls back to the provider chosen in the options.
    const bool oneOfMany = ABatchIndex >= 0 && ABatchIndex < FProviderList.size();
    const int provider = oneOfMany ? FProviderList[ABatchIndex].second : ProviderID;
    const QString providerDesc = oneOfMany ? QStringLiteral("Provider: ") + FProviderList[ABatchIndex].first
                                           : ProviderDesc(ProviderID, ProviderName);
    AddDateParams();
    AddParam(QStringLiteral("MileageVersion"), rptString, BoolToYN(MileageVersion));
    AddParam(QStringLiteral("ShowServiceLocation"), rptString, BoolToYN(MileageVersion || ShowServiceLocation));
    AddParam(QStringLiteral("IncludeClientSubtotals"), rptString, BoolToYN(IncludeClientSubtotals));
    AddParam(QStringLiteral("IncludePayorInfo"), rptString, BoolToYN(IncludePayorInfo));
    AddParam(QStringLiteral("ProviderDesc"), rptString, providerDesc);
    AddParam(QStringLiteral("PayorDesc"), rptString, Described(PayorID, "All Payors", "Payor: ", PayorName));
    AddParam(QStringLiteral("ClientDesc"), rptString, Described(ClientID, "All Clients", "Client: ", ClientName));
    AddParam(QStringLiteral("LocationDesc"), rptString, Described(LocationID, "All Locations", "Location: ", LocationName));
    AddParam(QStringLiteral("AreaDesc"), rptString, Described(AreaID, "All Areas", "Area: ", AreaName));
    TDataSet *recap =
        CreateQuery(ServiceReport, QStringLiteral("TimesheetRecap"), RecapParamNames(), QueryValues(provider));
    AddDataSet(QStringLiteral("TimesheetRecap"), recap);
    // Emptied for each batch, so the summary below cannot read the rows of the provider before.
    FLocalSQL.Clear();
    if (recap) {
        // The name given here is the table name in the select text below, so the two must change
        // together.
        FLocalSQL.AddDataset(QStringLiteral("TimesheetRecap"), recap);
        // The totals are computed from the recap rows already at hand, without another server
        // call: rows of 1.5 and 2 with the same status give 3.5. release() gives up ownership, so
        // the dataset outlives the temporary pointer.
        AddDataSet(QStringLiteral("SummaryByStatus"),
                   FLocalSQL
                       .Query(QStringLiteral("select TIMESHEET_STATUS, sum(DURATION) as DURATION from TimesheetRecap "
                                             "group by TIMESHEET_STATUS order by TIMESHEET_STATUS"))
                       .release());
    }
    return answer;
}
