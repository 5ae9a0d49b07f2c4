// Accounts receivable by invoice: what clients and payors still owe, invoice
// by invoice, as of a date, with a summary by division. The server builds the
// result in a work queue kept for one set of options (TKalmoraReportQueue);
// each template pass fetches one batch, the last one the division summary.
#pragma once

#include "Kit/Report.TableReport.h"
#include "Modules/Finances/Report.UnbilledServices.h"

#include <QDate>

// The receivable reports' contact log line: the chosen category, "All
// Categories", or nothing while the notes are off (-2) or for none (0).
QString KalmoraContactLogCategoryDesc(int AID, const QString &AName);

class TKalmoraCustomAccountsReceivableReport : public TKalmoraTableReport<"M_400">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;
    // Hands the queue back to the server (also when no run took place).
    ~TKalmoraCustomAccountsReceivableReport() override;

    QDate AsOfDate;
    int DateType = 1; // 1 by date of service, invoice and payment, 2 by entry date
    int OverDueDays = 0;
    QDate ScheduleFrom;
    QDate ScheduleTo;
    int ReportType = 1; // 1 all by client, 2 client only, 3 all by payor, 4 payor only
    int BalanceTypeID = -1;
    QString BalanceTypeName;
    int ContactLogCategoryID = 0;
    QString ContactLogCategoryName;
    bool ShowSummaryOnly = false;
    bool ShowPaymentHistory = false;
    bool ShowInvoiceHistory = false;
    bool ShowDischargedIncidentsOnly = false;
    bool ShowClientNotes = false;
    bool UseShade = false;
    bool UsePredictiveValues = false;
    bool ExcludeCompletedTasks = false;
    bool GroupClients = false;

    // A chosen list entry: -1 for all, and the list's text.
    struct TChoice
    {
        int ID = -1;
        QString Name;
    };
    TChoice Payor, PayorBillingKind, Client, Provider, Adjuster, CollectionRep, CollectionStatus, Referral, Network,
        Division, Location, Zone;

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;

    // The options that decide the queue's rows, as one text.
    QString QueueKey() const;
    int QueueID() const { return FQueue.CurrentID(); }

private:
    void AddDescriptions();
    TKalmoraReportQueue FQueue;
};

class TKalmoraAccountsReceivableReport : public TKalmoraCustomAccountsReceivableReport
{
public:
    using TKalmoraCustomAccountsReceivableReport::TKalmoraCustomAccountsReceivableReport;
};
