/*
 * Assembles the operations summary from shared summary queries over one period, division, location
 * and zone, for all providers together. PrepareDatasets adds the header parameters, then the
 * datasets one after another, and returns whether a query that counts found data. Some of the
 * queries carry the ID of another report as their action, the rest use this report's own.
 * WriteOptions separately saves the date type and the check boxes.
 */
#include "Modules/Operations/Report.OperationsSummary.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Operations/Report.SummaryQueries.h"
#include "Catalogue/KalmoraModules.h"

#include <QDomElement>

namespace ReportOperationsSummaryLocal {

// The saved check boxes: option node and the report field, in saved order.
using TFlag = bool TKalmoraCustomOperationsSummaryReport::*;
// The text is the node name in the saved options, so renaming one changes the saved format; the
// member pointer lets one loop read the flags.
const std::pair<const char *, TFlag> SavedFlags[] = {
    {"excludeadjustments", &TKalmoraCustomOperationsSummaryReport::ExcludeAdjustments},
    {"includeroomequip", &TKalmoraCustomOperationsSummaryReport::IncludeRoomEquip},
    {"includeproducts", &TKalmoraCustomOperationsSummaryReport::IncludeProducts},
    {"usepredictivevalues", &TKalmoraCustomOperationsSummaryReport::UsePredictiveValues},
    {"rebooknotcancel", &TKalmoraCustomOperationsSummaryReport::RebookNotCancel},
    {"useactualfeecode", &TKalmoraCustomOperationsSummaryReport::UseActualFeeCode},
};

// The reports whose rights the shared summaries are read with.
constexpr int PaymentJournalID = KalmoraScreens::PaymentJournalReport;
constexpr int UnbilledServicesID = KalmoraScreens::UnbilledServicesReport;
constexpr int AccountsReceivableID = KalmoraScreens::AccountsReceivableByInvoiceReport;

} // namespace ReportOperationsSummaryLocal

bool TKalmoraCustomOperationsSummaryReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomReport::WriteOptions(Node);
    // Saved counting from zero, so DateType 2 is written as "1".
    WriteOption(&Node, QStringLiteral("referralby"), QString::number(DateType - 1));
    for (const auto &[name, flag] : ReportOperationsSummaryLocal::SavedFlags)
        WriteOption(&Node, QLatin1String(name), this->*flag);
    return true;
}

void TKalmoraCustomOperationsSummaryReport::AddHeaderParams()
{
    KalmoraSummaryQueries::AddHeaderParams(*this, *this);
    // Added here on top of the shared header parameters, from the same field that goes into the
    // attendance query.
    AddParam(QStringLiteral("RebookNotCancel"), rptBoolean, RebookNotCancel);
}

bool TKalmoraCustomOperationsSummaryReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportOperationsSummaryLocal;
    namespace Q = KalmoraSummaryQueries;
    if (!Resources())
        return false;
    TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, true);
    AddHeaderParams();
    const int own = ReportID();
    const int user = Resources()->Session().UserID;
    // The -1 in the provider's place means all providers; this report has no provider filter.
    const Q::TScope scope{StartDate, EndDate, -1, DivisionID, LocationID, ZoneID, user};
    const auto add = [this](const char *ADataSet, const char *AFunc, const Q::TQuery &AQuery) {
        return Q::AddQuery(*this, QLatin1String(ADataSet), QLatin1String(AFunc), AQuery);
    };
    const QString predictive = BoolToYN(UsePredictiveValues);
    // Spliced into the middle of the value lists below, so its order must stay division, location,
    // zone, as in their name lists.
    const QVariantList filters{DivisionID, LocationID, ZoneID};

    bool data = add("RevenueSummary", "RevenueSummary",
                    Q::RevenueSummary(scope, IncludeProducts, UsePredictiveValues, UseActualFeeCode));
    // The query is called before || data, because the other way round a true data would skip the
    // call and leave the dataset out.
    data = add("ProviderAttnSummary", "ProviderAttnSummary",
               Q::ProviderAttnSummary(scope,
                                      {DateType, ExcludeAdjustments, IncludeRoomEquip, IncludeProducts,
                                       UsePredictiveValues, RebookNotCancel},
                                      own)) ||
           data;
    data = add("SummaryByMethod", "PaymentJournalSummaryByMethod", Q::PaymentSummary(scope, PaymentJournalID, false)) ||
           data;
    // Money by age alone is no reason for pages.
    add("SummaryByAge", "PaymentJournalSummaryByAge", Q::PaymentSummary(scope, PaymentJournalID, true));
    data = Q::AddQuery(*this, QStringLiteral("ActivitySummary"), QStringLiteral("ActivitySummary"),
                    {{"StartDate", "EndDate", "DateType", "DivisionID", "LocationID", "ZoneID", "ActionID", "UserID"},
                    QVariantList{StartDate, EndDate, DateType} + filters + QVariantList{own, user}}) ||
           data;
    // A balance as of one day, so only the end of the period is sent.
    data = Q::AddQuery(*this, QStringLiteral("UnbilledServices"), QStringLiteral("UnbilledServicesByDivision"),
                    {{"AsOfDate", "UsePredictiveValues", "DivisionID", "LocationID", "ZoneID", "ActionID", "UserID"},
                    QVariantList{EndDate, predictive} + filters + QVariantList{UnbilledServicesID, user}}) ||
           data;
    // The date type is fixed at 1 here and does not follow the DateType option. The predictive
    // switch comes last in both lists, unlike in the query above.
    data = Q::AddQuery(*this, QStringLiteral("AgingSummary"), QStringLiteral("AgingSummary"),
                    {{"EndDate", "DateType", "DivisionID", "LocationID", "ZoneID", "ActionID", "UserID",
                     "UsePredictiveValues"},
                    QVariantList{EndDate, 1} + filters + QVariantList{AccountsReceivableID, user, predictive}}) ||
           data;
    // True as soon as one counted query found data; the result of the base preparation does not
    // enter into it.
    return data;
}
