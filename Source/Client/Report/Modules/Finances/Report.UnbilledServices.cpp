/*
 * Runs the unbilled services report in two stages over a work queue on the server. BeforePrepare
 * turns the options into a key, gets a queue ID for it and asks the server how many batches the
 * queue holds. PrepareDatasets then runs for a batch index, sends the header parameters and
 * fetches that batch by queue ID, so it relies on BeforePrepare having run first. The queue object
 * carries the ID between the stages and between runs, and the destructor hands the last queue
 * back.
 */
#include "Modules/Finances/Report.UnbilledServices.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Modules.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportUnbilledServicesLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

} // namespace ReportUnbilledServicesLocal

// Only the ID -1 counts as the All entry. For any other ID the name is appended unchecked: ID 7
// named "North" with the prefix "Division: " gives "Division: North", and an empty name would
// leave the bare prefix.
QString KalmoraReportChoiceDesc(int AID, const QString &AName, const QString &AAll, const QString &APrefix,
                                const QString &ANoneText)
{
    if (AID == -1)
        return AName.isEmpty() ? ANoneText : AAll;
    return APrefix + AName;
}

// The fixed yyyyMMdd form does not depend on the locale and cannot contain the key's separator: 5
// March 2024 becomes "20240305".
QString TKalmoraReportQueue::KeyDay(const QDate &ADate)
{
    return ADate.isValid() ? ADate.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// Sends only the current queue ID. A former queue is handed over by the next batches query
// instead, through PreviousID.
void TKalmoraReportQueue::Unload(TKalmoraCustomReport &AReport, const QString &AUnloadFunc) const
{
    // Without resources there is no session to send the call through, so nothing is done.
    if (!AReport.Resources())
        return;
    // The destructor calls this method, and an exception leaving a destructor would end the
    // program, so every failure stops here.
    try {
        // The answer is not read; the smart pointer is there only to free the dataset.
        const std::unique_ptr<TDataSet> answer(AReport.OpenQuery(ReportUnbilledServicesLocal::ServiceReport, AUnloadFunc,
                                                                 {QStringLiteral("QueueID")}, {FCurrentID}));
    } catch (...) {
        // The server drops a session's queues when the session ends.
    }
}

// Works in three cases. The first call finds no key and begins a queue. The same key again keeps
// the queue and reports no previous one. A new key moves the current ID to FPreviousID and begins
// another. If key A gave 41, a second run with A returns 41 with previous 0, and a run with B
// returns a new ID with previous 41.
int TKalmoraReportQueue::QueueID(const QString &AKey, TKalmoraCustomReportResources &AResources, int AReportID)
{
    // A null key means that no queue was asked for yet. A key from QueueKey is never null, because
    // it always contains separators.
    if (!FKey.isNull()) {
        if (FKey == AKey) {
            // Clearing this keeps a repeated run from naming a queue that an earlier run already
            // handed back.
            FPreviousID = 0;
        } else {
            FPreviousID = FCurrentID;
            // Zero forces the test below to begin a new queue for the new key.
            FCurrentID = 0;
        }
    }
    FKey = AKey;
    // This also catches an earlier attempt that returned no usable ID, so the same key tries again
    // instead of keeping it.
    if (FCurrentID <= 0)
        FCurrentID = AResources.BeginQueue(QString::number(AReportID));
    return FCurrentID;
}

// The call has to stand in this body: the queue member and the base class, which carries out the
// query, still exist here and are destroyed only afterwards.
TKalmoraCustomUnbilledServicesReport::~TKalmoraCustomUnbilledServicesReport()
{
    FQueue.Unload(*this, QStringLiteral("UnbilledServicesUnload"));
}

// Joins the values by position, so an unset date still takes up its place. With the default
// options the key starts with "|1|||3|P". Any difference in the text makes QueueID begin a new
// queue. The notes, diagnosis and contact log options are left out because they go with each batch
// query, so changing them reuses the queue.
QString TKalmoraCustomUnbilledServicesReport::QueueKey() const
{
    const auto Day = &TKalmoraReportQueue::KeyDay;
    const QStringList parts{Day(AsOfDate),
                            QString::number(DateType),
                            Day(UpUntilDate),
                            Day(PriorToDate),
                            QString::number(PayorRange),
                            ShowBy,
                            BoolToYN(SplitTaxes),
                            BoolToYN(ShowDoNotInvoiceClients),
                            BoolToYN(IncludeZeroCharges),
                            BoolToYN(UsePredictiveValues),
                            BoolToYN(OnlyUnsignedCharges),
                            BoolToYN(ProviderIndividually),
                            QString::number(ProviderID),
                            QString::number(PayorID),
                            QString::number(NetworkID),
                            QString::number(DivisionID),
                            QString::number(LocationID),
                            QString::number(ZoneID),
                            QString::number(KalmoraReportModuleRow(u"M_406").ID),
                            QString::number(Resources() ? Resources()->Session().UserID : 0)};
    return parts.join(u'|');
}

// Must run before PrepareDatasets, which reads the queue ID and the batch count set here.
bool TKalmoraCustomUnbilledServicesReport::BeforePrepare()
{
    if (!Resources())
        return false;
    // The count is cleared first, so an answer that does not have exactly one row leaves 0 and not
    // the count of an earlier run.
    SetBatchCount(0);
    const int reportID = KalmoraReportModuleRow(u"M_406").ID;
    // This call also settles PreviousID, so it has to come before the value list below, which
    // sends both IDs.
    const int queue = FQueue.QueueID(QueueKey(), *Resources(), reportID);
    // Names and values are matched by position; an option added to one list needs the same place
    // in the other.
    const QStringList names{QStringLiteral("QueueID"),          QStringLiteral("AsOfDate"),
                            QStringLiteral("DateType"),         QStringLiteral("UpUntilDate"),
                            QStringLiteral("PriorToDate"),      QStringLiteral("PayorRange"),
                            QStringLiteral("ShowBy"),           QStringLiteral("SplitTaxes"),
                            QStringLiteral("ShowDoNotInvoiceClients"), QStringLiteral("IncludeZeroCharges"),
                            QStringLiteral("UsePredictiveValues"), QStringLiteral("OnlyUnsignedCharges"),
                            QStringLiteral("UseActualFeeCode"), QStringLiteral("ProviderID"),
                            QStringLiteral("ProviderIndividually"), QStringLiteral("PayorID"),
                            QStringLiteral("NetworkID"),        QStringLiteral("DivisionID"),
                            QStringLiteral("LocationID"),       QStringLiteral("ZoneID"),
                            QStringLiteral("ActionID"),         QStringLiteral("UserID"),
                            QStringLiteral("QueuePreviousID")};
    const QVariantList values{queue, AsOfDate, DateType, UpUntilDate, PriorToDate, PayorRange, ShowBy,
                              BoolToYN(SplitTaxes), BoolToYN(ShowDoNotInvoiceClients), BoolToYN(IncludeZeroCharges),
                              BoolToYN(UsePredictiveValues), BoolToYN(OnlyUnsignedCharges), BoolToYN(UseActualFeeCode),
                              ProviderID, BoolToYN(ProviderIndividually), PayorID, NetworkID, DivisionID, LocationID,
                              ZoneID, reportID, Resources()->Session().UserID, FQueue.PreviousID()};
    const std::unique_ptr<TDataSet> batches(
        OpenQuery(ReportUnbilledServicesLocal::ServiceReport, QStringLiteral("UnbilledServicesBatches"), names, values));
    if (batches && batches->RecordCount() == 1) {
        batches->First();
        SetBatchCount(batches->FieldByName(QStringLiteral("TOTAL_BATCHES"))->AsInteger());
    }
    return TKalmoraCustomReport::BeforePrepare();
}

void TKalmoraCustomUnbilledServicesReport::AddDescriptions()
{
    const auto Describe = &KalmoraReportChoiceDesc;
    // The ID alone cannot decide here: its default is 0, not -1, so without the name test an
    // unused category would print the bare prefix "Contact Log Category: ".
    const QString category = ContactLogCategoryName.isEmpty()
                                 ? QString()
                                 : Describe(ContactLogCategoryID, ContactLogCategoryName,
                                            QStringLiteral("All Categories"),
                                            QStringLiteral("Contact Log Category: "), QString());
    AddParam(QStringLiteral("ContactLogCategoryDesc"), rptString, category);
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             Describe(ProviderID, ProviderName, QStringLiteral("All Providers"), QStringLiteral("Provider: "),
                      QStringLiteral("All Providers")));
    // An All entry with an empty name means that the payor list was not in use, which this report
    // words as "No Payor Services".
    AddParam(QStringLiteral("PayorDesc"), rptString,
             Describe(PayorID, PayorName, QStringLiteral("All Payors"), QStringLiteral("Payor: "),
                      QStringLiteral("No Payor Services")));
    AddParam(QStringLiteral("NetworkDesc"), rptString,
             Describe(NetworkID, NetworkName, QStringLiteral("All Networks"), QStringLiteral("Network: "), QString()));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             Describe(DivisionID, DivisionName, QStringLiteral("All Divisions"), QStringLiteral("Division: "),
                      QStringLiteral("All Divisions")));
    AddParam(QStringLiteral("LocationDesc"), rptString,
             Describe(LocationID, LocationName, QStringLiteral("All Locations"), QStringLiteral("Location: "),
                      QString()));
    AddParam(QStringLiteral("ZoneDesc"), rptString,
             Describe(ZoneID, ZoneName, QStringLiteral("All Zones"), QStringLiteral("Zone: "),
                      QStringLiteral("All Zones")));
}

bool TKalmoraCustomUnbilledServicesReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddParam(QStringLiteral("AsOfDate"), rptString, HeaderDate(AsOfDate));
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("UpUntilDate"), rptString, HeaderDate(UpUntilDate));
    AddParam(QStringLiteral("PriorToDate"), rptString, HeaderDate(PriorToDate));
    AddParam(QStringLiteral("ShowBy"), rptString, ShowBy);
    AddParam(QStringLiteral("ShowSummaryOnly"), rptBoolean, ShowSummaryOnly);
    AddParam(QStringLiteral("ShowDiagnosisInfo"), rptBoolean, ShowDiagnosisInfo);
    AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, UsePredictiveValues);
    AddParam(QStringLiteral("ShowClientNotes"), rptBoolean, ShowClientNotes);
    AddParam(QStringLiteral("ShowBillingRuleNotes"), rptBoolean, ShowBillingRuleNotes);
    AddParam(QStringLiteral("ProviderIndividually"), rptBoolean, ProviderIndividually);
    AddDescriptions();
    // With one provider at a time each batch stands as a report of its own and is both first and
    // last. Otherwise, with three batches, index 0 is the first and index 2 the last, as 2 + 1
    // equals the count.
    AddParam(QStringLiteral("IsFirstBatch"), rptBoolean, ProviderIndividually || ABatchIndex == 0);
    AddParam(QStringLiteral("IsLastBatch"), rptBoolean, ProviderIndividually || ABatchIndex + 1 == BatchCount());
    const QStringList names{QStringLiteral("QueueID"),           QStringLiteral("BatchID"),
                            QStringLiteral("TotalBatches"),      QStringLiteral("ShowBy"),
                            QStringLiteral("ShowDiagnosisInfo"), QStringLiteral("ContactLogCategoryID"),
                            QStringLiteral("ExcludeCompletedTasks"), QStringLiteral("ShowClientNotes"),
                            QStringLiteral("ShowBillingRuleNotes"), QStringLiteral("ProviderIndividually"),
                            QStringLiteral("UserID")};
    // The batch index counts from 0 but the server's batch number from 1, hence the added 1. The
    // order has to match the names above.
    const QVariantList values{FQueue.CurrentID(), ABatchIndex + 1, BatchCount(), ShowBy, BoolToYN(ShowDiagnosisInfo),
                              ContactLogCategoryID, BoolToYN(ExcludeCompletedTasks), BoolToYN(ShowClientNotes),
                              BoolToYN(ShowBillingRuleNotes), BoolToYN(ProviderIndividually),
                              Resources()->Session().UserID};
    AddDataSet(QStringLiteral("UnbilledServices"),
               CreateQuery(ReportUnbilledServicesLocal::ServiceReport, QStringLiteral("UnbilledServices"), names, values));
    return true;
}
