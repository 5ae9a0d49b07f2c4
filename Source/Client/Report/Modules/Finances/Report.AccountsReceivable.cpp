/*
 * Prepares the accounts receivable report, which is fetched from the server in batches.
 * BeforePrepare obtains a queue for the current choices, sends them with ARBatches and learns how
 * many batches there are. PrepareDatasets then runs for a batch index, adds the report parameters
 * and the queries that read that batch from the same queue, so it depends on BeforePrepare having
 * run. The destructor unloads the queue, which the object holds in FQueue between these steps.
 */
#include "Modules/Finances/Report.AccountsReceivable.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Modules.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportAccountsReceivableLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

// One source for the ID, so the queue key, the queue request and the ActionID parameter agree.
int ModuleID()
{
    return KalmoraReportModuleRow(u"M_400").ID;
}

} // namespace ReportAccountsReceivableLocal

// An ID of 1 or more gives the prefix and the name, -1 gives "All Categories", and 0 or any other
// negative ID gives an empty text, in which case AName is ignored.
QString KalmoraContactLogCategoryDesc(int AID, const QString &AName)
{
    return AID >= 1 ? QStringLiteral("Contact Log Category: ") + AName
           : AID == -1 ? QStringLiteral("All Categories")
                       : QString();
}

// The unload runs in the destructor body, while FQueue and the base class part passed along as
// *this still exist.
TKalmoraCustomAccountsReceivableReport::~TKalmoraCustomAccountsReceivableReport()
{
    FQueue.Unload(*this, QStringLiteral("ARUnload"));
}

// Joins the choices that ARBatches receives, together with the module and user IDs, into one text.
// The positions are fixed and separated by |, so payor 5 with client 0 differs from payor 0 with
// client 5. A new filter sent to ARBatches belongs here too, or two different selections would
// share a key. Names and UseShade are left out because they only affect what is printed.
QString TKalmoraCustomAccountsReceivableReport::QueueKey() const
{
    const auto Day = &TKalmoraReportQueue::KeyDay;
    QStringList parts{Day(AsOfDate),
                      QString::number(DateType),
                      QString::number(OverDueDays),
                      Day(ScheduleFrom),
                      Day(ScheduleTo),
                      QString::number(ReportType)};
    for (bool flag : {ShowSummaryOnly, ShowPaymentHistory, ShowInvoiceHistory, ShowDischargedIncidentsOnly,
                      UsePredictiveValues, ShowClientNotes, ExcludeCompletedTasks, GroupClients})
        parts << BoolToYN(flag);
    for (int id : {BalanceTypeID, ContactLogCategoryID, Payor.ID, PayorBillingKind.ID, Client.ID, Provider.ID,
                   Adjuster.ID, CollectionRep.ID, CollectionStatus.ID, Referral.ID, Division.ID, Network.ID,
                   Location.ID, Zone.ID, ReportAccountsReceivableLocal::ModuleID(),
                   Resources() ? Resources()->Session().UserID : 0})
        parts << QString::number(id);
    return parts.join(u'|');
}

bool TKalmoraCustomAccountsReceivableReport::BeforePrepare()
{
    if (!Resources())
        return false;
    TKalmoraCustomReport::BeforePrepare();
    // Clears the count of an earlier run, so that a failed ARBatches query does not leave the old
    // number behind.
    SetBatchCount(0);
    const int reportID = ReportAccountsReceivableLocal::ModuleID();
    // Must come before the values are built, as they include both this queue ID and
    // FQueue.PreviousID().
    const int queue = FQueue.QueueID(QueueKey(), *Resources(), reportID);
    // Paired with the values below by position, so both lists have to change together.
    const QStringList names{
        QStringLiteral("QueueID"),           QStringLiteral("AsOfDate"),           QStringLiteral("DateType"),
        QStringLiteral("OverDueDays"),       QStringLiteral("ScheduleFrom"),       QStringLiteral("ScheduleTo"),
        QStringLiteral("ReportType"),        QStringLiteral("ShowSummaryOnly"),    QStringLiteral("ShowPaymentHistory"),
        QStringLiteral("ShowInvoiceHistory"), QStringLiteral("ShowDischargedIncidentsOnly"),
        QStringLiteral("UsePredictiveValues"), QStringLiteral("ShowClientNotes"), QStringLiteral("ExcludeCompletedTasks"),
        QStringLiteral("GroupClients"),      QStringLiteral("BalanceTypeID"),      QStringLiteral("ContactLogCategoryID"),
        QStringLiteral("PayorID"),           QStringLiteral("PayorBillingKindID"), QStringLiteral("ClientID"),
        QStringLiteral("ProviderID"),        QStringLiteral("AdjusterID"),         QStringLiteral("CollectionRepID"),
        QStringLiteral("CollectionStatusID"), QStringLiteral("ReferralID"),        QStringLiteral("DivisionID"),
        QStringLiteral("NetworkID"),         QStringLiteral("LocationID"),         QStringLiteral("ZoneID"),
        QStringLiteral("ActionID"),          QStringLiteral("UserID"),             QStringLiteral("QueuePreviousID")};
    // Qt takes midnight when a valid date comes with a null time; a null date gives an invalid
    // date-time.
    const QVariantList values{queue, QDateTime(AsOfDate, QTime()), DateType, OverDueDays,
                              QDateTime(ScheduleFrom, QTime()), QDateTime(ScheduleTo, QTime()), ReportType,
                              BoolToYN(ShowSummaryOnly), BoolToYN(ShowPaymentHistory), BoolToYN(ShowInvoiceHistory),
                              BoolToYN(ShowDischargedIncidentsOnly), BoolToYN(UsePredictiveValues),
                              BoolToYN(ShowClientNotes), BoolToYN(ExcludeCompletedTasks), BoolToYN(GroupClients),
                              BalanceTypeID, ContactLogCategoryID, Payor.ID, PayorBillingKind.ID, Client.ID,
                              Provider.ID, Adjuster.ID, CollectionRep.ID, CollectionStatus.ID, Referral.ID,
                              Division.ID, Network.ID, Location.ID, Zone.ID, reportID,
                              Resources()->Session().UserID, FQueue.PreviousID()};
    const std::unique_ptr<TDataSet> batches(
        OpenQuery(ReportAccountsReceivableLocal::ServiceReport, QStringLiteral("ARBatches"), names, values));
    if (!batches)
        return false;
    // The total is taken only from a single-row answer; with no row or several, this step leaves
    // the count as it was.
    if (batches->RecordCount() == 1) {
        batches->First();
        SetBatchCount(batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger());
    }
    return TKalmoraCustomReport::BeforePrepare();
}

void TKalmoraCustomAccountsReceivableReport::AddDescriptions()
{
    const auto Describe = &KalmoraReportChoiceDesc;
    // Choice is a reference, so the table reads the report's own fields and must not outlive this
    // call. The three texts are for all, for a chosen item and for none. Network and Location have
    // an empty text for none, and Payor has "No Payor Services", while the other rows repeat their
    // text for all.
    const struct
    {
        const char *Name;
        const TChoice &Choice;
        const char *All, *Prefix, *None;
    } descs[] = {
        {"PayorDesc", Payor, "All Payors", "Payor: ", "No Payor Services"},
        {"PayorBillingKindDesc", PayorBillingKind, "All Billing Kinds", "Billing Kind: ", "All Billing Kinds"},
        {"ClientDesc", Client, "All Clients", "Client: ", "All Clients"},
        {"ProviderDesc", Provider, "All Providers", "Provider: ", "All Providers"},
        {"AdjusterDesc", Adjuster, "All Adjusters", "Adjuster: ", "All Adjusters"},
        {"CollectionRepDesc", CollectionRep, "All Collection Representatives", "Collection Rep: ",
         "All Collection Representatives"},
        {"CollectionStatusDesc", CollectionStatus, "All Collection Status", "Collection Status: ",
         "All Collection Status"},
        {"ReferralDesc", Referral, "All Referrals", "Referral: ", "All Referrals"},
        {"DivisionDesc", Division, "All Divisions", "Division: ", "All Divisions"},
        {"NetworkDesc", Network, "All Networks", "Network: ", ""},
        {"LocationDesc", Location, "All Locations", "Location: ", ""},
        {"ZoneDesc", Zone, "All Zones", "Zone: ", "All Zones"},
    };
    for (const auto &d : descs)
        AddParam(QLatin1String(d.Name), rptString,
                 Describe(d.Choice.ID, d.Choice.Name, QLatin1String(d.All), QLatin1String(d.Prefix),
                          QLatin1String(d.None)));
}

bool TKalmoraCustomAccountsReceivableReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    // The index counts from 0: with 3 batches, index 2 is the last, since 2 + 1 equals the count.
    const bool last = BatchCount() == ABatchIndex + 1;
    // The title location is chosen once, with the first batch.
    if (ABatchIndex == 0)
        UseChosenTitleLocation(Location.ID, false);
    AddParam(QStringLiteral("AsOfDate"), rptString, HeaderDate(AsOfDate));
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("ScheduleFrom"), rptDate, ScheduleFrom);
    AddParam(QStringLiteral("ScheduleTo"), rptDate, ScheduleTo);
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("ContactLogCategoryDesc"), rptString,
             KalmoraContactLogCategoryDesc(ContactLogCategoryID, ContactLogCategoryName));
    AddParam(QStringLiteral("ShowSummaryOnly"), rptBoolean, ShowSummaryOnly);
    // Only -1 means all types; any other ID prints the prefix and BalanceTypeName, so the name has
    // to be set along with the ID.
    AddParam(QStringLiteral("BalanceTypeDesc"), rptString,
             BalanceTypeID == -1 ? QStringLiteral("All Balance Types") : QStringLiteral("Balance Type: ") + BalanceTypeName);
    AddParam(QStringLiteral("ShowPaymentHistory"), rptBoolean, ShowPaymentHistory);
    AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, UsePredictiveValues);
    AddParam(QStringLiteral("ShowClientNotes"), rptBoolean, ShowClientNotes);
    AddParam(QStringLiteral("UseShade"), rptBoolean, UseShade);
    AddDescriptions();
    AddParam(QStringLiteral("IsFirstBatch"), rptBoolean, ABatchIndex == 0);
    AddParam(QStringLiteral("IsLastBatch"), rptBoolean, last);
    // BatchID counts from 1 on the server side, so index 0 asks for batch 1. The queue comes from
    // FQueue.CurrentID(), with no new queue requested for a batch.
    AddDataSet(QStringLiteral("AccountsReceivable"),
               CreateQuery(ReportAccountsReceivableLocal::ServiceReport, QStringLiteral("AccountsReceivableByInvoice"),
                           {QStringLiteral("QueueID"), QStringLiteral("BatchID"), QStringLiteral("TotalBatches")},
                           {FQueue.CurrentID(), ABatchIndex + 1, BatchCount()}));
    // The summary covers the whole queue and takes no BatchID, so it is queried only with the last
    // batch. Earlier batches get a table under the same name instead, which keeps the
    // DivisionSummary data set present in every batch.
    AddDataSet(QStringLiteral("DivisionSummary"),
               last ? CreateQuery(ReportAccountsReceivableLocal::ServiceReport, QStringLiteral("ARDivisionSummary"),
                                  {QStringLiteral("QueueID")}, {FQueue.CurrentID()})
                    : CreateTable(ReportAccountsReceivableLocal::ServiceReport, QStringLiteral("ARDivisionSummary")));
    return answer;
}
