/*
 * Builds the daily reconciliation as a set of separate queries over one period and one set of
 * filters, either in a single batch or in one batch per provider. BeforePrepare must run first,
 * because it loads the provider list and sets the batch count that PrepareDatasets then works
 * through by index. Each batch resolves its provider, adds the header parameters and the datasets,
 * and reports whether a query found data. WriteOptions separately saves the check boxes and the
 * date type.
 */
#include "Modules/Operations/Report.DailyReconciliation.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Operations/Report.SummaryQueries.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDomElement>

namespace ReportDailyReconciliationLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

// The saved check boxes: option node and the report field, in saved order.
using TFlag = bool TKalmoraCustomDailyReconciliationReport::*;
// Pointers to members let WriteOptions save the switches in one loop. Flags that the report class
// does not declare itself come from its bases and convert to TFlag. A new saved check box needs
// just one more row here.
const std::pair<const char *, TFlag> SavedFlags[] = {
    {"shownotmatch", &TKalmoraCustomDailyReconciliationReport::ShowNotMatched},
    {"includeroomequip", &TKalmoraCustomDailyReconciliationReport::IncludeRoomEquip},
    {"includeproducts", &TKalmoraCustomDailyReconciliationReport::IncludeProducts},
    {"usepredictivevalues", &TKalmoraCustomDailyReconciliationReport::UsePredictiveValues},
    {"nomissingvisitcounts", &TKalmoraCustomDailyReconciliationReport::NoMissingVisitCounts},
    {"rebooknotcancel", &TKalmoraCustomDailyReconciliationReport::RebookNotCancel},
    {"enabletimechecking", &TKalmoraCustomDailyReconciliationReport::EnableTmeChecking},
    {"useactualfeecode", &TKalmoraCustomDailyReconciliationReport::UseActualFeeCode},
};

} // namespace ReportDailyReconciliationLocal

bool TKalmoraCustomDailyReconciliationReport::BeforePrepare()
{
    if (!Resources())
        return false;
    // Each line of the provider list becomes a batch, so three providers give batches 0 to 2. The
    // list is replaced on every per-provider run, and the count is set before the base preparation
    // starts.
    if (PerProviderRun()) {
        FProviderList.SetText(
            VarToStr(CallFunc(ReportDailyReconciliationLocal::ServiceReport, QStringLiteral("Providers"), {})));
        SetBatchCount(FProviderList.Count());
    } else {
        SetBatchCount(1);
    }
    return TKalmoraCustomReport::BeforePrepare();
}

bool TKalmoraCustomDailyReconciliationReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomReport::WriteOptions(Node);
    // The date type is saved counting from zero: DateType 1 is written as "0". Code that reads the
    // option back has to add the 1 again.
    WriteOption(&Node, QStringLiteral("referralby"), QString::number(DateType - 1));
    for (const auto &[name, flag] : ReportDailyReconciliationLocal::SavedFlags)
        WriteOption(&Node, QLatin1String(name), this->*flag);
    return true;
}

std::pair<int, QString> TKalmoraCustomDailyReconciliationReport::BatchProvider(int ABatchIndex) const
{
    // The list is handed over only in a per-provider run. Otherwise a null pointer goes in,
    // together with the single ProviderID and ProviderName chosen in the options.
    return BatchProviderOf(PerProviderRun() ? &FProviderList : nullptr, ABatchIndex, ProviderID, ProviderName);
}

void TKalmoraCustomDailyReconciliationReport::AddHeaderParams(const QString &AProvider)
{
    // The report passes itself twice, because it is both the report and, through TSummaryOptions,
    // the holder of the options.
    KalmoraSummaryQueries::AddHeaderParams(*this, *this);
    AddParam(QStringLiteral("ProviderDesc"), rptString, AProvider);
}

bool TKalmoraCustomDailyReconciliationReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportDailyReconciliationLocal;
    if (!Resources())
        return false;
    TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, true);
    const auto [provider, providerDesc] = BatchProvider(ABatchIndex);
    AddHeaderParams(providerDesc);
    const int own = ReportID();
    const int user = Resources()->Session().UserID;
    const KalmoraSummaryQueries::TScope scope{StartDate, EndDate, provider, DivisionID, LocationID, ZoneID, user};
    const auto add = [this](const char *ADataSet, const char *AFunc, const KalmoraSummaryQueries::TQuery &AQuery) {
        return KalmoraSummaryQueries::AddQuery(*this, QLatin1String(ADataSet), QLatin1String(AFunc), AQuery);
    };
    const auto query = [this](const QString &ADataSet, const QString &AFunc, const QStringList &ANames,
                              const QVariantList &AValues) {
        return KalmoraSummaryQueries::AddQuery(*this, ADataSet, AFunc, {ANames, AValues});
    };
    // The filters and the caller the report's own queries end with.
    const QStringList filterNames{QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                                  QStringLiteral("LocationID"), QStringLiteral("ZoneID"),
                                  QStringLiteral("ActionID"),   QStringLiteral("UserID")};
    // Same order as filterNames, since names and values pair up by position. The provider is the
    // batch's own, not the ProviderID field, which is -1 in a per-provider run.
    const QVariantList filters{provider, DivisionID, LocationID, ZoneID, own, user};
    const QStringList period{QStringLiteral("StartDate"), QStringLiteral("EndDate")};
    const QVariantList dates{StartDate, EndDate};

    bool data = add("RevenueSummary", "RevenueSummary",
                    KalmoraSummaryQueries::RevenueSummary(scope, IncludeProducts, UsePredictiveValues, UseActualFeeCode));
    // The call stands left of || on purpose: with data first, a true value would short-circuit and
    // the dataset would never be added. The false sits where the operations summary passes
    // ExcludeAdjustments, which is not among this report's saved flags.
    data = add("ProviderAttnSummary", "ProviderAttnSummary",
               KalmoraSummaryQueries::ProviderAttnSummary(
                   scope, {DateType, false, IncludeRoomEquip, IncludeProducts, UsePredictiveValues, RebookNotCancel}, own)) ||
           data;
    data = add("SummaryByMethod", "PaymentJournalSummaryByMethod", KalmoraSummaryQueries::PaymentSummary(scope, own, false)) ||
           data;
    data = query(QStringLiteral("ActivitySummary"), QStringLiteral("ActivityDetail"),
                    period + QStringList{QStringLiteral("DateType")} + filterNames,
                    dates + QVariantList{DateType} + filters) || data;
    // Kept apart from data because the template gets this result as a parameter of its own; it
    // joins the total in the next query.
    const bool balances =
        query(QStringLiteral("ClientWithBalance"), QStringLiteral("ClientsWithBalance"), period + filterNames,
                 dates + filters);
    AddParam(QStringLiteral("ClientWithBalanceExists"), rptBoolean, balances);
    data = query(QStringLiteral("BillingReconciliation"), QStringLiteral("BillingReconciliation"),
                    period + QStringList{"ShowNoMatched", "NoMissingVisitCounts"} + filterNames,
                    dates + QVariantList{BoolToYN(ShowNotMatched), BoolToYN(NoMissingVisitCounts)} + filters) || balances || data;
    // The dataset name is added in both cases. With the check switched off a table made without a
    // query takes its place and leaves data unchanged.
    if (EnableTmeChecking)
        data = query(QStringLiteral("TimeDiscrepancies"), QStringLiteral("TimeDiscrepancies"), period + filterNames,
                        dates + filters) || data;
    else
        AddDataSet(QStringLiteral("TimeDiscrepancies"), CreateTable(ServiceReport, QStringLiteral("TimeDiscrepancies")));
    // Added last, once the queries that count towards it have run.
    AddParam(QStringLiteral("HasData"), rptBoolean, data);
    return data;
}
