// Daily reconciliation: for a period (by default one day) what the clinic
// earned, saw, collected and billed, side by side: the revenue summary,
// provider attendance, payments by method, new and discharged incidents,
// clients with a balance, the billing reconciliation and, on request, time
// discrepancies; for one provider, all, or each provider in a batch of its own.
#pragma once

#include "Kit/Report.TableReport.h"
#include "Modules/Operations/Report.SummaryQueries.h"
#include "StringList.h"


class TKalmoraCustomDailyReconciliationReport : public TKalmoraTableReport<"M_408">, public KalmoraSummaryQueries::TSummaryOptions
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    bool NoMissingVisitCounts = false;
    bool EnableTmeChecking = false;
    bool ShowNotMatched = false;
    bool ProviderIndividually = false;
    int ProviderID = 0; // -1 all
    QString ProviderName;

    // The provider lines of a per-provider run ("name=ID"), refilled by BeforePrepare.
    const TStringList &ProviderList() const { return FProviderList; }
    bool PerProviderRun() const { return ProviderIndividually && ProviderID == -1; }

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;

private:
    TStringList FProviderList;

    // The batch's provider: its ID and the header's description.
    std::pair<int, QString> BatchProvider(int ABatchIndex) const;
    void AddHeaderParams(const QString &AProvider);
};

class TKalmoraDailyReconciliationReport : public TKalmoraCustomDailyReconciliationReport
{
public:
    using TKalmoraCustomDailyReconciliationReport::TKalmoraCustomDailyReconciliationReport;
};
