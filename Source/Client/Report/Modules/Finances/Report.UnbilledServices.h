// Unbilled services: the client and payor services no invoice holds yet as
// of a date, by payor or by client. The server builds the rows in a work
// queue kept for one set of options (TKalmoraReportQueue); the report asks
// how many batches the queue holds and fetches one batch per template pass.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>

class TKalmoraCustomReportResources;

// The server work queue a report keeps while its options stay the same: a
// line "key=queue ID". A new key opens a new queue and hands the former one
// back as the previous queue, for the server to drop.
class TKalmoraReportQueue
{
public:
    // The queue to use for the key; a remembered queue ID not above 0 is
    // replaced rather than kept.
    int QueueID(const QString &AKey, TKalmoraCustomReportResources &AResources, int AReportID);
    int PreviousID() const { return FPreviousID; }
    int CurrentID() const { return FCurrentID; }
    // Hands the queue back through AUnloadFunc (also a queue ID of 0, when
    // no run took place); a failure is left to the session's end.
    void Unload(TKalmoraCustomReport &AReport, const QString &AUnloadFunc) const;
    // A date of an options key, empty for none.
    static QString KeyDay(const QDate &ADate);

private:
    QString FKey;
    int FCurrentID = 0;
    int FPreviousID = 0;
};

// "All ..." for the All entry, the prefix and name for a choice; an All entry
// without a name (its list was not in use) gives ANoneText.
QString KalmoraReportChoiceDesc(int AID, const QString &AName, const QString &AAll, const QString &APrefix,
                                const QString &ANoneText);

class TKalmoraCustomUnbilledServicesReport : public TKalmoraTableReport<"M_406">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;
    // Hands the queue back to the server (also when no run took place).
    ~TKalmoraCustomUnbilledServicesReport() override;

    QDate AsOfDate;
    int DateType = 1; // 1 services taking place, 2 services entered
    QDate UpUntilDate;
    QDate PriorToDate;
    int PayorRange = 3; // 1 client services, 2 payor services, 3 both
    QString ShowBy = QStringLiteral("P");
    bool SplitTaxes = false;
    bool ShowDoNotInvoiceClients = false;
    bool IncludeZeroCharges = false;
    bool UsePredictiveValues = false;
    bool ExcludeCompletedTasks = false;
    bool ShowSummaryOnly = false;
    bool ShowDiagnosisInfo = false;
    bool ShowClientNotes = false;
    bool ShowBillingRuleNotes = false;
    bool OnlyUnsignedCharges = false;
    bool UseActualFeeCode = false;
    int ContactLogCategoryID = 0;
    QString ContactLogCategoryName;
    int ProviderID = -1;
    QString ProviderName;
    bool ProviderIndividually = false;
    int PayorID = -1;
    QString PayorName;
    int NetworkID = -1;
    QString NetworkName;
    int DivisionID = -1;
    QString DivisionName;
    int LocationID = -1;
    QString LocationName;
    int ZoneID = -1;
    QString ZoneName;

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;

    // The options that decide the queue's rows, as one text.
    QString QueueKey() const;
    int QueueID() const { return FQueue.CurrentID(); }

private:
    void AddDescriptions();
    TKalmoraReportQueue FQueue;
};

class TKalmoraUnbilledServicesReport : public TKalmoraCustomUnbilledServicesReport
{
public:
    using TKalmoraCustomUnbilledServicesReport::TKalmoraCustomUnbilledServicesReport;
};
