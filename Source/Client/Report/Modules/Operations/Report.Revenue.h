// Revenue report: the charged services of a period under many filters, with
// summaries by service, fee type, location, division, ledger account,
// provider, body part, injury and diagnosis and the client and payor charge
// totals; run as one report, one batch per provider or one per payor (each
// closed by a summary batch over all of them), or exported as a
// comma-separated file. The Velmara edition prints "TherapyService" and adds
// durations in hours.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "StringList.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>

class TDataSet;

class TKalmoraCustomRevenueReport : public TKalmoraCustomReport
{
public:
    // The server queries of the report, each with its own parameter list.
    enum class TQuery
    {
        Providers,
        Payors,
        Main,
        FeeSummary,
        DiagnosisSummary,
        Export
    };

    explicit TKalmoraCustomRevenueReport(QObject *AOwner = nullptr);
    // A queue the server still holds for this report is given back.
    ~TKalmoraCustomRevenueReport() override;

    QDate StartDate, EndDate;
    int DateType = 0; // 1 taking place in the period, 2 entered in it
    QDate StartFrom, EndTo; // with date type 2: when the services took place
    int ReportType = 0; // 1 details, 2 summary, 3 provider summary, 4 client summary, 5 ledger summary
    QString DisplayOrder; // "C" by client name, "T" by entry time stamp
    QString ProviderKind; // "T" treating, "B" billing provider
    QString LocationKind; // "S" service location, "T" treatment location
    int DurationType = 0; // 0 none, 1 scheduler, 2 daily note, -1 not applicable
    bool ShowDiagnosisInfo = false;
    bool ShowDeletedItems = false;
    bool ShowFinancials = false;
    bool ExcludeDischargedIncidents = false;
    bool IncludeSalesTaxes = false;
    bool RespectMaxDurations = false;
    bool SplitFee = false;
    bool UsePredictiveValues = false;
    bool OnlyNoChargeItems = false;
    bool ShowBillingProvider = false;
    bool ActualDuration = false;
    bool IncludeComments = false;
    bool HideEntryDate = false;
    bool HideCountInfo = false;
    bool UseActualFeeCode = false;
    bool ShowUser = false;
    bool IncludeProducts = false;
    bool ProviderIndividually = false;
    bool PayorIndividually = false;
    bool OnePagePerClient = false;
    int BillingStatusID = 0; // -1 all, 1 billed, 2 unbilled
    int ProviderTypeID = 0;
    QString ProviderTypeName;
    int ProviderID = 0;
    QString ProviderName;
    int PayorID = 0;
    QString PayorName;
    int ClientID = 0;
    QString ClientName;
    int LedgerAccountID = 0;
    QString LedgerAccountName;
    int FeeTypeID = 0;
    QString FeeTypeName;
    int PackageID = 0; // below 1: no package
    QString PackageName;
    int ServiceID = 0;
    QString ServiceName;
    int ReferralSourceID = 0; // negative: all, or a whole referral category
    QString ReferralSourceName;
    int BodyPartID = 0;
    QString BodyPartName;
    int DiagnosticCodeID = 0;
    QString DiagnosticCodeName;
    int DivisionID = 0;
    QString DivisionName;
    int NetworkID = 0;
    QString NetworkName;
    int LocationID = 0;
    QString LocationName;
    int ServiceLocationID = 0;
    QString ServiceLocationName;
    int TreatmentLocationID = 0;
    QString TreatmentLocationName;
    int ZoneID = 0;
    QString ZoneName;
    int UserID = 0; // who entered the charges; -1 all
    QString UserName;

    const TStringList &ProviderList() const { return FProviderList; }
    const TStringList &PayorList() const { return FPayorList; }
    int QueueID() const { return FQueueID; }

    // The names a query sends, in the order it sends them.
    static QStringList ParamNames(TQuery AQuery);
    // The report type a batch prints: the closing summary batch of a
    // provider or payor run prints the summary (type 3 stays 3).
    static int EffectiveReportType(int AReportType, bool ASummaryBatch);
    // "Entered by: <user>" with " on <date>" and " at <time>" when known.
    static QString EnteredByText(const QString &AUser, const QDate &ADate, const QTime &ATime);

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;
    QString ExportData(TStrings &Dta) override;

private:
    // The batch a query is asked for: its provider, payor and service.
    struct TBatch
    {
        int Provider = -1, Payor = -1, Service = -1;
        QString ProviderName, PayorName;
    };

    TStringList FProviderList;
    TStringList FPayorList;
    int FQueueID = -1;

    QVariantList ParamValues(TQuery AQuery, const TBatch &ABatch, int ADiagIndex = 0) const;
    // Refills a batch list from AFunc's rows and closes it with the summary line.
    bool LoadBatchList(TStringList &AList, TQuery AQuery, const QString &AFunc, const char *AName, const char *AID,
                       const QString &AAll);
    TBatch Batch(int ABatchIndex) const;
    void AddDescParams(const TBatch &ABatch);
    void AddOptionParams(int AReportType);
    void AddTotals(TDataSet *ARevenue);
    void AddSummaries(const TBatch &ABatch, int AReportType);
    void ResetRevenueQueue();
    void ReleaseRevenueQueue();
    QStringList ExportValues(TDataSet &ARow, bool AVelmara, bool AUSEdition) const;
    static QString UserCell(TDataSet &ARow);
};

class TKalmoraRevenueReport : public TKalmoraCustomRevenueReport
{
public:
    using TKalmoraCustomRevenueReport::TKalmoraCustomRevenueReport;
};
