/*
 * Gathers the queries of a daily reconciliation for a period and a set of filters, either in one
 * batch or in one batch per provider. BeforePrepare must run first: it fetches the provider list
 * and sets the batch count. PrepareDatasets then looks up its batch's provider, adds the header
 * texts and runs the queries one after another. Along the way it notes whether any of them
 * returned rows, and that becomes both a template parameter and the method's answer.
 */
#include "Report.DailyReconciliation.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "KalmoraReportResources.h"
#include "Report.Modules.h"
#include "Variants.h"

#include <QDomElement>

namespace ReportDailyReconciliationLocal {

const QString ServiceReport = QStringLiteral("SERVICE_REPORT");

// The saved check boxes: option node and the report field, in saved order.
using TFlag = bool TKalmoraCustomDailyReconciliationReport::*;
// Member pointers let WriteOptions save all the boxes in one loop. The node names are the keys of
// the saved options, so changing one separates the box from values saved under the old name.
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

// The revenue report's ID: the revenue summary is its query.
constexpr int RevenueReportID = 30070;

// "All <what>" for -1, else the caption and the name.
QString Description(int AID, const QString &AAll, const QString &ACaption, const QString &AName)
{
    return AID == -1 ? AAll : ACaption + AName;
}

} // namespace ReportDailyReconciliationLocal

TKalmoraCustomDailyReconciliationReport::TKalmoraCustomDailyReconciliationReport(QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
{
}

int TKalmoraCustomDailyReconciliationReport::ReportID()
{
    return KalmoraReportModuleRow(u"M_408").ID;
}

QString TKalmoraCustomDailyReconciliationReport::ReportName(int)
{
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(u"M_408")).value(0);
}

bool TKalmoraCustomDailyReconciliationReport::BeforePrepare()
{
    // Without resources the provider list can't be fetched, so the run is refused here.
    if (!Resources())
        return false;
    if (PerProviderRun()) {
        // The server answers with one text of name=value lines, the provider's name before his ID.
        // BatchProvider reads the same list by batch index, so its order must not change during
        // the run.
        FProviderList.SetText(
            VarToStr(CallFunc(ReportDailyReconciliationLocal::ServiceReport, QStringLiteral("Providers"), {})));
        SetBatchCount(FProviderList.Count());
    } else {
        SetBatchCount(1);
    }
    // The base step comes after the batch count is set in either branch.
    return TKalmoraCustomReport::BeforePrepare();
}

bool TKalmoraCustomDailyReconciliationReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomReport::WriteOptions(Node);
    // Saved counting from zero, while the report counts from one: a DateType of 1 is stored as
    // "0". Code reading the option has to add the one back.
    WriteOption(&Node, QStringLiteral("referralby"), QString::number(DateType - 1));
    for (const auto &[name, flag] : ReportDailyReconciliationLocal::SavedFlags)
        WriteOption(&Node, QLatin1String(name), this->*flag);
    return true;
}

// Gives the provider ID for the queries and the text for the header together, so the two can't
// disagree. Outside a per-provider run the index is ignored and the chosen provider applies to the
// batch.
std::pair<int, QString> TKalmoraCustomDailyReconciliationReport::BatchProvider(int ABatchIndex) const
{
    int id = ProviderID;
    QString name = ProviderName;
    if (PerProviderRun()) {
        bool ok = false;
        id = FProviderList.ValueFromIndex(ABatchIndex).toInt(&ok);
        // A value that is no number becomes 0, not -1, so a bad line can't turn its batch into one
        // for all providers.
        id = ok ? id : 0;
        name = FProviderList.Names(ABatchIndex);
    }
    // For the line "Smith=12" the result is 12 and "Provider: Smith"; for -1 the name is ignored.
    return {id, id == -1 ? QStringLiteral("All Providers") : QStringLiteral("Provider: ") + name};
}

// Uses Resources() unchecked, so the caller must have tested it, as PrepareDatasets does. The
// practice's own labels stay empty when there are no settings.
void TKalmoraCustomDailyReconciliationReport::AddHeaderParams(const QString &AProvider)
{
    using namespace ReportDailyReconciliationLocal;
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    AddParam(QStringLiteral("ApptRebook"), rptString, settings ? settings->ApptRebookLabel() : QString());
    AddParam(QStringLiteral("ApptHold"), rptString, settings ? settings->ApptHoldLabel() : QString());
    AddParam(QStringLiteral("StartDate"), rptString, HeaderDate(StartDate));
    AddParam(QStringLiteral("EndDate"), rptString, HeaderDate(EndDate));
    AddParam(QStringLiteral("IncludeRoomEquip"), rptBoolean, IncludeRoomEquip);
    AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, UsePredictiveValues);
    AddParam(QStringLiteral("ProviderDesc"), rptString, AProvider);
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             Description(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName));
    // An ID of -1 has two outcomes: with an empty name the line stays blank, with a name it reads
    // "All Locations". ID 4 named "North" gives "Location: North".
    const QString location = LocationID == -1 ? (LocationName.isEmpty() ? QString() : QStringLiteral("All Locations"))
                                              : QStringLiteral("Location: ") + LocationName;
    AddParam(QStringLiteral("LocationDesc"), rptString, location);
    AddParam(QStringLiteral("ZoneDesc"), rptString,
             Description(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName));
}

// Opens one query, hands it to the template and tells whether it has rows. The dataset is added
// even when it is empty, so the template still gets it; a query that did not open counts as having
// no rows.
bool TKalmoraCustomDailyReconciliationReport::AddQuery(const QString &ADataSet, const QString &AFunc,
                                                       const QStringList &ANames, const QVariantList &AValues)
{
    TDataSet *ds = OpenQuery(ReportDailyReconciliationLocal::ServiceReport, AFunc, ANames, AValues);
    const bool rows = ds && !ds->IsEmpty();
    AddDataSet(ADataSet, ds);
    return rows;
}

bool TKalmoraCustomDailyReconciliationReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportDailyReconciliationLocal;
    if (!Resources())
        return false;
    // The base's answer is not used; this method answers with whether there is data.
    TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, true);
    const auto [provider, providerDesc] = BatchProvider(ABatchIndex);
    AddHeaderParams(providerDesc);
    // The report's own ID goes to the queries as ActionID, except to the revenue summary, which is
    // sent the revenue report's ID.
    const int own = ReportID();
    const int user = Resources()->Session().UserID;
    const QDate today = QDate::currentDate();
    const auto yn = [](bool AValue) { return BoolToYN(AValue); };
    // The filters and the caller every query but the payment summary ends with.
    const QStringList filterNames{QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                                  QStringLiteral("LocationID"), QStringLiteral("ZoneID"),
                                  QStringLiteral("ActionID"),   QStringLiteral("UserID")};
    const QVariantList filters{provider, DivisionID, LocationID, ZoneID, own, user};
    const QStringList period{QStringLiteral("StartDate"), QStringLiteral("EndDate")};
    const QVariantList dates{StartDate, EndDate};

    // Names and values pair by position, here and in the calls below, so an option must be added
    // at the same place in both lists. The filters are spelled out because the flags stand between
    // the division and the location.
    bool data = AddQuery(
        QStringLiteral("RevenueSummary"), QStringLiteral("RevenueSummary"),
        period + QStringList{"ProviderID", "DivisionID", "IncludeProducts", "UsePredictiveValues", "UseActualFeeCode",
                             "LocationID", "ZoneID", "ActionID", "UserID"},
        dates + QVariantList{provider, DivisionID, yn(IncludeProducts), yn(UsePredictiveValues), yn(UseActualFeeCode),
                             LocationID, ZoneID, RevenueReportID, user});
    // The call stands before "|| data" on purpose: with data first, the short circuit would skip
    // the query once an earlier one had rows, and its dataset would be missing.
    data = AddQuery(QStringLiteral("ProviderAttnSummary"), QStringLiteral("ProviderAttnSummary"),
                    period + QStringList{"DateType", "ExcludeAdjustments", "IncludeRoomEquip", "IncludeProducts",
                                         "UsePredictiveValues", "RebookNotCancel"} + filterNames,
                    dates + QVariantList{DateType, yn(false), yn(IncludeRoomEquip), yn(IncludeProducts),
                                         yn(UsePredictiveValues), yn(RebookNotCancel)} + filters) || data;
    // This query has its own long parameter list, 22 names after the period. DateType is fixed at
    // 1 here, whatever the user chose, and the -1 entries leave no choice from this report's
    // filters. The session's user goes in as SecurityUserID, while UserID is -1.
    data = AddQuery(QStringLiteral("SummaryByMethod"), QStringLiteral("PaymentJournalSummaryByMethod"),
                    period + QStringList{"DateType", "StartFrom", "EndTo", "PayorRange", "PaymentMethodStyleID",
                                         "ShowDeletedPayments", "ShowUserAndStamp", "ShowReversalsOnly", "PaymentDesc",
                                         "PayorID", "ClientID", "LedgerAccountID", "PaymentMethodID", "ProviderID",
                                         "CollectionStatusID", "DivisionID", "LocationID", "NetworkID", "ZoneID",
                                         "ActionID", "SecurityUserID", "UserID"},
                    dates + QVariantList{1, today, today, 3, 3, yn(false), yn(false), yn(false), QString(), -1, -1, -1,
                                         -1, provider, -1, DivisionID, LocationID, -1, ZoneID, own, user, -1}) || data;
    data = AddQuery(QStringLiteral("ActivitySummary"), QStringLiteral("ActivityDetail"),
                    period + QStringList{QStringLiteral("DateType")} + filterNames,
                    dates + QVariantList{DateType} + filters) || data;
    // Kept apart from data because the template gets a flag of its own for it; it joins the total
    // with the next query.
    const bool balances =
        AddQuery(QStringLiteral("ClientWithBalance"), QStringLiteral("ClientsWithBalance"), period + filterNames,
                 dates + filters);
    AddParam(QStringLiteral("ClientWithBalanceExists"), rptBoolean, balances);
    data = AddQuery(QStringLiteral("BillingReconciliation"), QStringLiteral("BillingReconciliation"),
                    period + QStringList{"ShowNoMatched", "NoMissingVisitCounts"} + filterNames,
                    dates + QVariantList{yn(ShowNotMatched), yn(NoMissingVisitCounts)} + filters) || balances || data;
    // With the check switched off, a table of the same name takes the query's place, so the
    // template still finds a dataset under it. That table does not count towards data.
    if (EnableTmeChecking)
        data = AddQuery(QStringLiteral("TimeDiscrepancies"), QStringLiteral("TimeDiscrepancies"), period + filterNames,
                        dates + filters) || data;
    else
        AddDataSet(QStringLiteral("TimeDiscrepancies"), CreateTable(ServiceReport, QStringLiteral("TimeDiscrepancies")));
    // True as soon as one of the queries above had a row, false only when none did.
    AddParam(QStringLiteral("HasData"), rptBoolean, data);
    return data;
}
