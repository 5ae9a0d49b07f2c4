// Accounts receivable by services (unpaid services): the services whose
// client or payor share is still unpaid, service by service, for services
// (or invoices) of a date range; the aging summary by division is worked out
// here from the fetched rows with the local SQL engine.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "LocalSQL.h"
#include "Modules/Finances/Report.AccountsReceivable.h"

#include <QDate>

class TKalmoraCustomUnpaidServicesReport : public TKalmoraCustomReport
{
public:
    using TChoice = TKalmoraCustomAccountsReceivableReport::TChoice;

    explicit TKalmoraCustomUnpaidServicesReport(QObject *AOwner = nullptr);

    QDate StartDate;
    QDate EndDate;
    int DateType = 1; // 1 by service date, 2 by invoice date
    int OverDueDays = 0;
    QDate ScheduleFrom;
    QDate ScheduleTo;
    int ReportType = 1; // 1 all by client, 2 client only, 3 all by payor, 4 payor only
    bool ShowInvoicedServicesOnly = false;
    bool ShowDischargedIncidentsOnly = false;
    bool ShowClientNotes = false;
    bool UsePredictiveValues = false;
    bool ExcludeCompletedTasks = false;
    bool ShowRejectionHistory = false;
    bool ShowServiceComment = false;
    bool IncludeZeroCharges = false;
    int ContactLogCategoryID = 0;
    QString ContactLogCategoryName;
    TChoice Payor, PayorBillingKind, Client, Provider, Adjuster, FeeType, CollectionRep, CollectionStatus, Network,
        Division, Location, Zone;
    // 1 to 4 rejected, 5 to 8 held; sent in every run, described only with
    // the history shown.
    int RejectionTypeID = -1;
    QString RejectionTypeName;
    QString RejectionCode;

    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;

    QString RejectionTypeDesc() const;

private:
    void AddDescriptions();
    TDataSet *UnpaidQuery();
    TLocalSQL FLocalSQL;
};

class TKalmoraUnpaidServicesReport : public TKalmoraCustomUnpaidServicesReport
{
public:
    using TKalmoraCustomUnpaidServicesReport::TKalmoraCustomUnpaidServicesReport;
};
