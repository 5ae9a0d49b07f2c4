/*
 * Prepares the unpaid services report from a single server query and derives a second dataset from
 * its rows. PrepareDatasets sends the header parameters and the filter descriptions, creates the
 * query from the report's options and registers the result both with the report and with the local
 * SQL engine. The division aging is then computed by that engine, so the summary and the detail
 * rows come from the same fetch. The rows have to be registered before the summary query runs,
 * because it reads them by table name.
 */
#include "Modules/Finances/Report.UnpaidServices.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Kit/Report.Modules.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportUnpaidServicesLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// One text serves as template name, server function, dataset name and local table name. The
// summary SQL spells the table out in its "from" clause, so a change here needs the same change
// there.
const QString Unpaid = QStringLiteral("UnpaidServices");

// The ID is looked up at each call; ReportID and the ActionID of the query both take it from here
// and so agree.
int ModuleID()
{
    return KalmoraReportModuleRow(u"M_401").ID;
}

// The division aging of the fetched rows: the balance under 30 days, 30-59,
// 60-89, 90-119 and 120 days or more overdue.
const char *const DivisionSummarySQL =
    "select DIVISION_ID, DIVISION_NAME, sum(CURRENT_BALANCE) as TOTAL_DUE, sum(if(OVERDUE_DAYS < 30, CURRENT_BALANCE, "
    "0)) as AMOUNT0, sum(if(OVERDUE_DAYS >= 30 and OVERDUE_DAYS < 60, CURRENT_BALANCE, 0)) as AMOUNT1, "
    "sum(if(OVERDUE_DAYS >= 60 and OVERDUE_DAYS < 90, CURRENT_BALANCE, 0)) as AMOUNT2, sum(if(OVERDUE_DAYS >= 90 and "
    "OVERDUE_DAYS < 120, CURRENT_BALANCE, 0)) as AMOUNT3, sum(if(OVERDUE_DAYS >= 120, CURRENT_BALANCE, 0)) as AMOUNT4 "
    "from UnpaidServices group by DIVISION_ID, DIVISION_NAME order by DIVISION_NAME, DIVISION_ID";

} // namespace ReportUnpaidServicesLocal

TKalmoraCustomUnpaidServicesReport::TKalmoraCustomUnpaidServicesReport(QObject *AOwner) : TKalmoraCustomReport(AOwner)
{
}

int TKalmoraCustomUnpaidServicesReport::ReportID()
{
    return ReportUnpaidServicesLocal::ModuleID();
}

// The batch index is ignored, as every batch uses the same template.
QString TKalmoraCustomUnpaidServicesReport::ReportName(int)
{
    return ReportUnpaidServicesLocal::Unpaid;
}

// Gives an empty text unless the history is shown. Type 6 named "Pending" with the code "A1"
// gives: Show Held Fees: Pending "A1".
QString TKalmoraCustomUnpaidServicesReport::RejectionTypeDesc() const
{
    if (!ShowRejectionHistory)
        return {};
    // The types above 4 are the held ones; everything else, the default -1 included, is worded as
    // rejected.
    QString desc = (RejectionTypeID > 4 ? QStringLiteral("Show Held Fees: ") : QStringLiteral("Show Rejected Fees: ")) +
                   RejectionTypeName;
    if (!RejectionCode.isEmpty())
        desc += QStringLiteral(" \"") + RejectionCode + u'"';
    return desc;
}

// Walks one table so that the order of its rows is the order of the parameters. The table points
// at the report's own choice members, so it shows their values at the time of the call.
void TKalmoraCustomUnpaidServicesReport::AddDescriptions()
{
    // The texts in the report's order; the rejection type's ID stands between
    // the collection status and the division.
    const struct
    {
        const char *Name;
        // A null choice marks the one row that is not a description; the loop sends the rejection
        // type's number for it.
        const TChoice *Choice;
        const char *All, *Prefix, *None;
    } descs[] = {
        {"PayorDesc", &Payor, "All Payors", "Payor: ", "All Payors"},
        {"PayorBillingKindDesc", &PayorBillingKind, "All Billing Kinds", "Billing Kind: ", "All Billing Kinds"},
        {"ClientDesc", &Client, "All Clients", "Client: ", "All Clients"},
        {"ProviderDesc", &Provider, "All Providers", "Provider: ", "All Providers"},
        {"AdjusterDesc", &Adjuster, "All Adjusters", "Adjuster: ", "All Adjusters"},
        {"FeeTypeDesc", &FeeType, "All Fee Types", "Fee Type: ", "All Fee Types"},
        {"CollectionRepDesc", &CollectionRep, "All Collection Representatives", "Collection Rep: ",
         "All Collection Representatives"},
        {"CollectionStatusDesc", &CollectionStatus, "All Collection Status", "Collection Status: ",
         "All Collection Status"},
        {"RejectionTypeID", nullptr, "", "", ""},
        {"DivisionDesc", &Division, "All Divisions", "Division: ", "All Divisions"},
        {"NetworkDesc", &Network, "All Networks", "Network: ", ""},
        {"LocationDesc", &Location, "All Locations", "Location: ", ""},
        {"ZoneDesc", &Zone, "All Zones", "Zone: ", "All Zones"},
    };
    // The last column applies when an All entry has no name: networks and locations then print
    // nothing, while the others still print their "All" text.
    for (const auto &d : descs)
        if (d.Choice)
            AddParam(QLatin1String(d.Name), rptString,
                     KalmoraReportChoiceDesc(d.Choice->ID, d.Choice->Name, QLatin1String(d.All),
                                             QLatin1String(d.Prefix), QLatin1String(d.None)));
        else
            AddParam(QLatin1String(d.Name), rptInteger, RejectionTypeID);
}

// Only builds the query from the current options; PrepareDatasets passes the result on. Names and
// values pair up by position, so both lists have to change together.
TDataSet *TKalmoraCustomUnpaidServicesReport::UnpaidQuery()
{
    const QStringList names{
        QStringLiteral("StartDate"),          QStringLiteral("EndDate"),           QStringLiteral("OverDueDays"),
        QStringLiteral("DateType"),           QStringLiteral("ScheduleFrom"),      QStringLiteral("ScheduleTo"),
        QStringLiteral("ReportType"),         QStringLiteral("ShowInvoicedServicesOnly"),
        QStringLiteral("ShowDischargedIncidentsOnly"), QStringLiteral("ShowClientNotes"),
        QStringLiteral("ShowServiceComment"), QStringLiteral("UsePredictiveValues"), QStringLiteral("ExcludeCompletedTasks"),
        QStringLiteral("IncludeZeroCharges"), QStringLiteral("ContactLogCategoryID"), QStringLiteral("PayorID"),
        QStringLiteral("PayorBillingKindID"), QStringLiteral("ClientID"),          QStringLiteral("ProviderID"),
        QStringLiteral("AdjusterID"),         QStringLiteral("FeeTypeID"),         QStringLiteral("CollectionRepID"),
        QStringLiteral("CollectionStatusID"), QStringLiteral("RejectionTypeID"),   QStringLiteral("RejectionCode"),
        QStringLiteral("DivisionID"),         QStringLiteral("NetworkID"),         QStringLiteral("LocationID"),
        QStringLiteral("ZoneID"),             QStringLiteral("ActionID"),          QStringLiteral("UserID")};
    // A QDateTime made from a valid date and an empty QTime stands at midnight, so the dates
    // travel without a time of day. An unset date gives an invalid date-time.
    const QVariantList values{QDateTime(StartDate, QTime()), QDateTime(EndDate, QTime()), OverDueDays, DateType,
                              QDateTime(ScheduleFrom, QTime()), QDateTime(ScheduleTo, QTime()), ReportType,
                              BoolToYN(ShowInvoicedServicesOnly), BoolToYN(ShowDischargedIncidentsOnly),
                              BoolToYN(ShowClientNotes), BoolToYN(ShowServiceComment), BoolToYN(UsePredictiveValues),
                              BoolToYN(ExcludeCompletedTasks), BoolToYN(IncludeZeroCharges), ContactLogCategoryID,
                              Payor.ID, PayorBillingKind.ID, Client.ID, Provider.ID, Adjuster.ID, FeeType.ID,
                              CollectionRep.ID, CollectionStatus.ID, RejectionTypeID, RejectionCode, Division.ID,
                              Network.ID, Location.ID, Zone.ID, ReportUnpaidServicesLocal::ModuleID(),
                              Resources() ? Resources()->Session().UserID : 0};
    return CreateQuery(ReportUnpaidServicesLocal::ServiceReport, ReportUnpaidServicesLocal::Unpaid, names, values);
}

// Returns false at once without resources. Otherwise it returns the base class's answer, but adds
// the parameters and datasets whatever that answer was.
bool TKalmoraCustomUnpaidServicesReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportUnpaidServicesLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(Location.ID, false);
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("ScheduleFrom"), rptDate, ScheduleFrom);
    AddParam(QStringLiteral("ScheduleTo"), rptDate, ScheduleTo);
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("ContactLogCategoryDesc"), rptString,
             KalmoraContactLogCategoryDesc(ContactLogCategoryID, ContactLogCategoryName));
    AddParam(QStringLiteral("RejectionTypeDesc"), rptString, RejectionTypeDesc());
    AddParam(QStringLiteral("ShowClientNotes"), rptBoolean, ShowClientNotes);
    AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, UsePredictiveValues);
    AddDescriptions();
    // The engine is a member and outlives this call, so the tables of an earlier pass are cleared
    // before the new rows go in under the same name.
    FLocalSQL.Clear();
    TDataSet *unpaid = UnpaidQuery();
    AddDataSet(Unpaid, unpaid);
    // The engine gets the same dataset as the report, so the server is asked only once.
    FLocalSQL.AddDataset(Unpaid, unpaid);
    // The age bands join without gaps: a balance of 80 at 45 days overdue counts in TOTAL_DUE and
    // AMOUNT1, and day 30 itself already falls in AMOUNT1. release() gives up the smart pointer's
    // hold, so the dataset is not freed at the end of this statement.
    AddDataSet(QStringLiteral("DivisionSummary"), FLocalSQL.Query(QLatin1String(DivisionSummarySQL)).release());
    return answer;
}
