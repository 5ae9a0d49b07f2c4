/*
 * Builds the parameter lists for three period summaries and attaches the opened results to a
 * report. Each builder returns a TQuery with two parallel lists, in which a value belongs to the
 * name at the same index, so a name added, dropped or moved needs the same change among the
 * values. AddQuery passes such a pair to the report and answers whether data came back, while
 * AddHeaderParams prepares the printed header from the chosen options. Nothing is kept between
 * calls.
 */
#include "Modules/Operations/Report.SummaryQueries.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "Kit/KalmoraCustomReport.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraSummaryQueries {

TQuery RevenueSummary(const TScope &AScope, bool AIncludeProducts, bool AUsePredictiveValues, bool AUseActualFeeCode)
{
    // Eleven names face eleven values. ActionID is fixed to RevenueReportID here, while the other
    // two builders take it from the caller.
    return {{"StartDate", "EndDate", "ProviderID", "DivisionID", "IncludeProducts", "UsePredictiveValues",
             "UseActualFeeCode", "LocationID", "ZoneID", "ActionID", "UserID"},
            {AScope.Start, AScope.End, AScope.Provider, AScope.Division, BoolToYN(AIncludeProducts),
             BoolToYN(AUsePredictiveValues), BoolToYN(AUseActualFeeCode), AScope.Location, AScope.Zone, RevenueReportID,
             AScope.User}};
}

TQuery ProviderAttnSummary(const TScope &AScope, const TAttendanceSwitches &ASwitches, int AAction)
{
    // DateType travels as a number, but the five switches after it go through BoolToYN like the
    // flags of the other queries.
    return {{"StartDate", "EndDate", "DateType", "ExcludeAdjustments", "IncludeRoomEquip", "IncludeProducts",
             "UsePredictiveValues", "RebookNotCancel", "ProviderID", "DivisionID", "LocationID", "ZoneID", "ActionID",
             "UserID"},
            {AScope.Start, AScope.End, ASwitches.DateType, BoolToYN(ASwitches.ExcludeAdjustments),
             BoolToYN(ASwitches.IncludeRoomEquip), BoolToYN(ASwitches.IncludeProducts),
             BoolToYN(ASwitches.UsePredictiveValues), BoolToYN(ASwitches.RebookNotCancel), AScope.Provider,
             AScope.Division, AScope.Location, AScope.Zone, AAction, AScope.User}};
}

TQuery PaymentSummary(const TScope &AScope, int AAction, bool AByAge)
{
    // The date is read once, so StartFrom and EndTo hold the same day even if midnight passes
    // during the call.
    const QDate today = QDate::currentDate();
    TQuery query{{"StartDate", "EndDate", "DateType", "StartFrom", "EndTo", "PayorRange", "PaymentMethodStyleID"},
                 {AScope.Start, AScope.End, 1, today, today, 3, 3}};
    // The age summary has no deleted payments or user stamps to leave out.
    if (!AByAge) {
        // These two go in before the remaining names because the order counts. By method the query
        // ends up with 7 + 2 + 15 = 24 parameters, by age with 7 + 15 = 22.
        query.Names << QStringLiteral("ShowDeletedPayments") << QStringLiteral("ShowUserAndStamp");
        query.Values << BoolToYN(false) << BoolToYN(false);
    }
    query.Names << QStringList{"ShowReversalsOnly", "PaymentDesc",      "PayorID",    "ClientID",
                               "LedgerAccountID",   "PaymentMethodID",  "ProviderID", "CollectionStatusID",
                               "DivisionID",        "LocationID",       "NetworkID",  "ZoneID",
                               "ActionID",          "SecurityUserID",   "UserID"};
    // The asking user goes to SecurityUserID here and UserID gets -1, unlike the other two
    // builders, which put AScope.User in UserID. The remaining -1 values stand at filters that
    // TScope does not carry.
    query.Values << QVariantList{BoolToYN(false), QString(),       -1, -1, -1, -1, AScope.Provider, -1,
                                 AScope.Division, AScope.Location, -1, AScope.Zone, AAction, AScope.User, -1};
    return query;
}

void AddHeaderParams(TKalmoraCustomReport &AReport, const TSummaryOptions &AOptions)
{
    // A report without resources still gets both label parameters, with empty texts, so the set of
    // header parameters stays the same.
    const TKalmoraGlobalSettings *settings = AReport.Resources() ? AReport.Resources()->GlobalSettings() : nullptr;
    AReport.AddParam(QStringLiteral("ApptRebook"), rptString, settings ? settings->ApptRebookLabel() : QString());
    AReport.AddParam(QStringLiteral("ApptHold"), rptString, settings ? settings->ApptHoldLabel() : QString());
    // The dates are passed as text that HeaderDate has already formatted, hence rptString.
    AReport.AddParam(QStringLiteral("StartDate"), rptString, TKalmoraCustomReport::HeaderDate(AOptions.StartDate));
    AReport.AddParam(QStringLiteral("EndDate"), rptString, TKalmoraCustomReport::HeaderDate(AOptions.EndDate));
    AReport.AddParam(QStringLiteral("IncludeRoomEquip"), rptBoolean, AOptions.IncludeRoomEquip);
    AReport.AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, AOptions.UsePredictiveValues);
    AReport.AddParam(QStringLiteral("DivisionDesc"), rptString,
                     TKalmoraCustomReport::FilterText(AOptions.DivisionID, QStringLiteral("All Divisions"),
                                                      QStringLiteral("Division: "), AOptions.DivisionName));
    AReport.AddParam(QStringLiteral("LocationDesc"), rptString, KalmoraChosenLocationText(AOptions.LocationID, AOptions.LocationName));
    AReport.AddParam(QStringLiteral("ZoneDesc"), rptString,
                     TKalmoraCustomReport::FilterText(AOptions.ZoneID, QStringLiteral("All Zones"),
                                                      QStringLiteral("Zone: "), AOptions.ZoneName));
}

bool AddQuery(TKalmoraCustomReport &AReport, const QString &ADataSet, const QString &AFunc, const TQuery &AQuery)
{
    TDataSet *ds = AReport.OpenQuery(QLatin1String(KalmoraServiceNames::Report), AFunc, AQuery.Names, AQuery.Values);
    // False covers both a query that gave no dataset and one that gave no rows. The dataset is
    // handed to the report in either case, so the caller must go by the answer and not by whether
    // ADataSet was registered.
    const bool rows = ds && !ds->IsEmpty();
    AReport.AddDataSet(ADataSet, ds);
    return rows;
}

} // namespace KalmoraSummaryQueries
