// The period summaries the daily reconciliation and the operations summary
// both ask the server for: their parameter names and values in the order the
// server functions take them.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include "Catalogue/KalmoraModules.h"

class TKalmoraCustomReport;

namespace KalmoraSummaryQueries {

// The period and the filters of a run, and who asks.
struct TScope
{
    QDate Start, End;
    int Provider = -1, Division = -1, Location = -1, Zone = -1;
    int User = 0;
};

struct TQuery
{
    QStringList Names;
    QVariantList Values;
};

// The revenue report's IDs are the rights the revenue summary is read with.
constexpr int RevenueReportID = KalmoraScreens::RevenueReport;

// "RevenueSummary", read with the revenue report's right.
TQuery RevenueSummary(const TScope &AScope, bool AIncludeProducts, bool AUsePredictiveValues, bool AUseActualFeeCode);

struct TAttendanceSwitches
{
    int DateType = 2;
    bool ExcludeAdjustments = false, IncludeRoomEquip = false, IncludeProducts = false, UsePredictiveValues = false,
         RebookNotCancel = false;
};

// "ProviderAttnSummary", read with AAction's right.
TQuery ProviderAttnSummary(const TScope &AScope, const TAttendanceSwitches &ASwitches, int AAction);

// "PaymentJournalSummaryByMethod" (AByAge false) or "PaymentJournalSummaryByAge":
// every payment of the period by payment date, read with AAction's right.
TQuery PaymentSummary(const TScope &AScope, int AAction, bool AByAge);

// What both summaries are run with: the period, the date referrals count
// by, the switches they share and the division, location and zone chosen.
struct TSummaryOptions
{
    QDate StartDate;
    QDate EndDate;
    int DateType = 0; // referrals by: 1 referral date, 2 contact date, 3 assessment date
    bool IncludeRoomEquip = false;
    bool IncludeProducts = false;
    bool UsePredictiveValues = false;
    bool RebookNotCancel = false;
    bool UseActualFeeCode = false;
    int DivisionID = 0; // -1 all
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    int ZoneID = 0;
    QString ZoneName;
};

// The header lines both summaries print: the book's rebook and hold labels,
// the period (as the header shows dates), the switches and the filters.
void AddHeaderParams(TKalmoraCustomReport &AReport, const TSummaryOptions &AOptions);

// Opens one summary query of "SERVICE_REPORT" and registers it with the
// report as ADataSet; answers whether it has a row.
bool AddQuery(TKalmoraCustomReport &AReport, const QString &ADataSet, const QString &AFunc, const TQuery &AQuery);

} // namespace KalmoraSummaryQueries
