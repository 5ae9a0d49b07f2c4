// The twelve-month trend reports of the development server: revenue per fee
// code ("RevenueTrend", dollars or number of treatments), revenue per payor
// ("PayorRevenueTrend") and referrals per referral source
// ("ReferralTrend"), each with one column per month of the window that
// starts at StartDate. The referral source kinds come from "ReferralCategories"
// of the marketing reports. Every filter of the options is applied; the
// report's right at the office is its entry's.
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraServerTrendReportsArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

// The sum of AValue over the rows whose ADate falls in month AMonth of the
// window from the start day (bound twice, after what comes before); money
// (AMoney) summed exactly.
QString MonthSum(const QString &ADate, const QString &AValue, int AMonth, QVariantList &ABinds, const QString &AStart,
                 bool AMoney = false)
{
    ABinds << AStart << AStart;
    const QString inMonth = QStringLiteral("CASE WHEN (CAST(strftime('%Y', %1) AS INTEGER) - CAST(strftime('%Y', ?) AS "
                                           "INTEGER)) * 12 + CAST(strftime('%m', %1) AS INTEGER) - CAST(strftime('%m', ?) AS "
                                           "INTEGER) + 1 = %2 THEN %3 ELSE 0 END")
                                .arg(ADate)
                                .arg(AMonth)
                                .arg(AValue);
    return AMoney ? KalmoraPaymentLedger::ExactSumSql(inMonth) : QStringLiteral("SUM(%1)").arg(inMonth);
}

// Twelve columns MONTH1..MONTH12 of AValue summed by the month of ADate.
QString MonthColumns(const QString &ADate, const QString &AValue, QVariantList &ABinds, const QString &AStart,
                     bool AMoney = false)
{
    QStringList columns;
    for (int m = 1; m <= 12; ++m)
        columns << MonthSum(ADate, AValue, m, ABinds, AStart, AMoney) + QStringLiteral(" AS MONTH%1").arg(m);
    return columns.join(QStringLiteral(", "));
}

void AddFilter(const TCall &call, const char *AParam, const QString &AColumn, QStringList &AWhere, QVariantList &ABinds)
{
    const int id = ParamID(call, QLatin1String(AParam));
    if (id > 0) {
        AWhere << QStringLiteral("COALESCE(%1, 0) = ?").arg(AColumn);
        ABinds << id;
    }
}

// The offices the rows may be of: the one chosen, or, run for all offices by a
// caller who holds the report's right at some, those.
void AddOffices(const TCall &call, const QString &AColumn, QStringList &AWhere)
{
    if (const QString offices = ReportOfficeCondition(call, QStringLiteral("LocationID"), AColumn); !offices.isEmpty())
        AWhere << offices;
}

// The charges of the window: by service date, or (DateType 2) by the day they were entered.
QString ChargeDay(const TCall &call)
{
    return ParamID(call, QStringLiteral("DateType")) == 2 ? QStringLiteral("date(COALESCE(T.CREATED_AT, T.SERVICE_DATE))")
                                                         : QStringLiteral("T.SERVICE_DATE");
}

TSOAReply RevenueTrend(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"StartDate", "EndDate", "DateType", "ShowDataType", "ProviderID", "FeeTypeID", "ServiceID",
                       "IncludeProducts", "DivisionID", "LocationID", "ActionID", "UserID"});
    const QString start = ParamDay(call, QStringLiteral("StartDate"));
    const QString day = ChargeDay(call);
    QVariantList binds;
    // A posted service's revenue is what its live lines were charged.
    const bool count = ParamID(call, QStringLiteral("ShowDataType")) == 2;
    const QString value = count ? QStringLiteral("1") : KalmoraPaymentLedger::ServiceChargedSql();
    const QString months = MonthColumns(day, value, binds, start, !count);
    QStringList where{QStringLiteral("%1 BETWEEN ? AND ?").arg(day), KalmoraPaymentLedger::PostedServiceCondition()};
    binds << start << ParamDay(call, QStringLiteral("EndDate"));
    if (!ParamYes(call, QStringLiteral("IncludeProducts")))
        where << QStringLiteral("COALESCE(F.IS_PRODUCT, 'N') <> 'Y'");
    AddFilter(call, "ProviderID", QStringLiteral("T.PROVIDER_ID"), where, binds);
    AddFilter(call, "FeeTypeID", QStringLiteral("F.FEE_TYPEID"), where, binds);
    AddFilter(call, "ServiceID", QStringLiteral("T.FEE_ID"), where, binds);
    AddFilter(call, "DivisionID", QStringLiteral("I.DIVISION_ID"), where, binds);
    AddOffices(call, QStringLiteral("T.SERVICELOCATION_ID"), where);
    return ReportRows(server, call,
                  QStringLiteral("SELECT F.CODE AS FEE_CODE, F.DESCRIPTION AS FEE_DESCRIPTION, %1 FROM SERVICE_TRANSACTION T "
                                 "JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE %2 "
                                 "GROUP BY F.ID, F.CODE, F.DESCRIPTION ORDER BY F.CODE")
                      .arg(months, where.join(QStringLiteral(" AND "))),
                  binds);
}

// Referral sources: CategoryType "**" (or none) any contact kind, else that
// kind; PhysicianTypeID 1 physicians only, 2 every source but physicians.
TSOAReply ReferralTrend(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"StartDate", "EndDate", "DateType", "ShowAddress", "CategoryType", "PhysicianTypeID", "DivisionID",
                       "LocationID", "ActionID", "UserID"});
    const QString start = ParamDay(call, QStringLiteral("StartDate"));
    const int dateType = ParamID(call, QStringLiteral("DateType"));
    const QString day = dateType == 2   ? QStringLiteral("I.CONTACT_DATE")
                        : dateType == 3 ? QStringLiteral("I.ASSESSMENT_DATE")
                                        : QStringLiteral("I.REFERRAL_DATE");
    QVariantList binds;
    const bool address = ParamYes(call, QStringLiteral("ShowAddress"));
    const QString months = MonthColumns(day, QStringLiteral("1"), binds, start);
    QStringList where{QStringLiteral("%1 BETWEEN ? AND ?").arg(day), QStringLiteral("COALESCE(I.DELETED, 'N') <> 'Y'")};
    binds << start << ParamDay(call, QStringLiteral("EndDate"));
    const QString category = VarToStr(call.HasParam(QStringLiteral("CategoryType")) ? call.Param(QStringLiteral("CategoryType"))
                                                                                     : QVariant());
    // "C" and an ID is a contact category of "ReferralCategories"; other
    // values are contact kinds.
    if (category.size() > 1 && category.startsWith(u'C') && category.mid(1).toInt() > 0) {
        where << KalmoraReportColumns::ContactCategory(QStringLiteral("S")) + QStringLiteral(" = ?");
        binds << category.mid(1).toInt();
    } else if (!category.isEmpty() && category != QLatin1String("**") && category != QLatin1String("-1")) {
        where << QStringLiteral("S.CONTACT_TYPE = ?");
        binds << category;
    }
    const int physician = ParamID(call, QStringLiteral("PhysicianTypeID"));
    if (physician == 1 || physician == 2)
        where << QStringLiteral("S.CONTACT_TYPE %1 'DR'").arg(QLatin1String(physician == 1 ? "=" : "<>"));
    AddFilter(call, "DivisionID", QStringLiteral("I.DIVISION_ID"), where, binds);
    AddOffices(call, QStringLiteral("I.SERVICELOCATION_ID"), where);
    const auto shown = [address](const char *AColumn) {
        return address ? QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(AColumn)) : QStringLiteral("''");
    };
    return ReportRows(server, call,
                  QStringLiteral("SELECT CASE S.CONTACT_TYPE WHEN 'DR' THEN 'Physicians' WHEN 'PT' THEN 'Clients' WHEN "
                                 "'PA' THEN 'Payors' WHEN 'AJ' THEN 'Adjusters' ELSE 'Other contacts' END AS "
                                 "REFERRALCATEGORY, %1 AS REFERRALSOURCE, %2 AS REF_STREET, %3 AS REF_CITY, %4 AS "
                                 "REF_REGIONCODE, %5 AS REF_POSTALCODE, %6 AS REF_PHONE, %7 AS REF_PHONE_TYPE, %8 FROM "
                                 "INCIDENT I JOIN CONTACT S ON S.ID = I.REFERRALSOURCE_ID LEFT JOIN REGIONS R ON R.ID = "
                                 "S.REGION_ID WHERE %9 GROUP BY S.ID ORDER BY REFERRALCATEGORY, REFERRALSOURCE COLLATE NOCASE")
                      .arg(PartyNameSql(QStringLiteral("S")), shown("S.STREET"), shown("S.CITY"), shown("R.CODE"),
                           shown("S.POSTAL_CODE"), shown("COALESCE(S.WORK_PHONE, S.HOME_PHONE)"),
                           address ? QStringLiteral("CASE WHEN S.WORK_PHONE IS NOT NULL THEN 'W' ELSE 'H' END")
                                   : QStringLiteral("''"),
                           months, where.join(QStringLiteral(" AND "))),
                  binds);
}

// Per payor of the fees: DetailBy 1 revenue, 0 visits (by the service's day,
// or the day it was entered), 2 and 3 collections (payments applied, by the
// payment's day or its entry; 2 without adjustments); negative asks for the
// amount per fee of each month. ReportType 1 is the monthly version, twelve
// months from StartDate; the date range version (2) is one figure per payor
// for the range, which need not be twelve whole months: its month columns
// stay empty.
TSOAReply PayorRevenueTrend(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"StartDate", "EndDate", "DateType", "ReportType", "DetailBy", "ServiceID", "DivisionID", "LocationID",
                       "ActionID", "UserID"});
    const QString start = ParamDay(call, QStringLiteral("StartDate"));
    const int detail = call.HasParam(QStringLiteral("DetailBy")) ? VarToInt(call.Param(QStringLiteral("DetailBy"))) : 1;
    const bool collections = std::abs(detail) >= 2, perFee = detail < 0;
    const bool entered = ParamID(call, QStringLiteral("DateType")) == 2;
    using namespace KalmoraPaymentLedger;
    // Collections: live payment lines on live charge lines. Revenue: what
    // each payer's live line was charged, so a moved balance leaves the
    // total as it was; a visit is the service's own line, not one a
    // transfer made.
    QString rows = collections ? QStringLiteral("SELECT F.PARTY_ID, %1 AS DAY, P.AMOUNT AS VALUE FROM PAYMENT P JOIN "
                                                "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID LEFT JOIN PAYMENTMETHOD M ON "
                                                "M.ID = H.PAYMENTMETHOD_ID JOIN TRANSACTION_FEE F ON F.ID = "
                                                "P.TRANSACTIONFEE_ID JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                                                "LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE COALESCE(P.DELETED, 'N') "
                                                "<> 'Y' AND %3 AND %4%2")
                                     .arg(entered ? QStringLiteral("date(COALESCE(H.CREATED_AT, H.PAYMENT_DATE))")
                                                  : QStringLiteral("H.PAYMENT_DATE"),
                                          std::abs(detail) == 2 ? QStringLiteral(" AND COALESCE(H.WRITE_OFF, 'N') <> 'Y' "
                                                                                 "AND COALESCE(M.STYLE, '') <> 'A'")
                                                                : QString(),
                                          LiveHeaderCondition(QStringLiteral("H")), LiveChargeLineCondition())
                               : QStringLiteral("SELECT F.PARTY_ID, %1 AS DAY, %2 AS VALUE FROM TRANSACTION_FEE F JOIN "
                                                "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID LEFT JOIN INCIDENT I ON "
                                                "I.ID = T.INCIDENT_ID WHERE %3%4")
                                     .arg(ChargeDay(call), detail == 0 ? QStringLiteral("1") : LineChargedSql(QStringLiteral("F")),
                                          LiveChargeLineCondition(),
                                          detail == 0 ? QStringLiteral(" AND ") + OwnLineCondition() : QString());
    const bool money = detail != 0;
    QStringList where{QStringLiteral("DAY BETWEEN ? AND ?")};
    QVariantList filterBinds{start, ParamDay(call, QStringLiteral("EndDate"))};
    QStringList filters;
    AddFilter(call, "ServiceID", QStringLiteral("T.FEE_ID"), filters, filterBinds);
    AddFilter(call, "DivisionID", QStringLiteral("I.DIVISION_ID"), filters, filterBinds);
    AddOffices(call, QStringLiteral("T.SERVICELOCATION_ID"), filters);
    for (const QString &f : filters)
        rows += QStringLiteral(" AND ") + f;
    // The filters bind inside the rows, the period after them.
    filterBinds.move(0, filterBinds.size() - 1);
    filterBinds.move(0, filterBinds.size() - 1);
    QVariantList binds;
    QString months;
    if (ParamID(call, QStringLiteral("ReportType"), 1) == 2) {
        QStringList empty;
        for (int m = 1; m <= 12; ++m)
            empty << QStringLiteral("NULL AS MONTH%1").arg(m);
        months = empty.join(QStringLiteral(", "));
    } else if (perFee) {
        QStringList perMonth;
        for (int m = 1; m <= 12; ++m) {
            const QString sum = MonthSum(QStringLiteral("DAY"), QStringLiteral("VALUE"), m, binds, start, money);
            perMonth << QStringLiteral("%1 * 1.0 / NULLIF(%2, 0) AS MONTH%3")
                            .arg(sum, MonthSum(QStringLiteral("DAY"), QStringLiteral("1"), m, binds, start))
                            .arg(m);
        }
        months = perMonth.join(QStringLiteral(", "));
    } else {
        months = MonthColumns(QStringLiteral("DAY"), QStringLiteral("VALUE"), binds, start, money);
    }
    return ReportRows(server, call,
                  QStringLiteral("SELECT %1 AS PAYOR_NAME, %2, %5 AS TOTAL_AMOUNT FROM (%3) X LEFT JOIN CONTACT PC "
                                 "ON PC.ID = X.PARTY_ID WHERE %4 GROUP BY X.PARTY_ID ORDER BY PAYOR_NAME COLLATE NOCASE")
                      .arg(PartyNameSql(QStringLiteral("PC")), months, rows, where.join(QStringLiteral(" AND ")),
                           money ? ExactSumSql(QStringLiteral("VALUE")) : QStringLiteral("SUM(VALUE)")),
                  binds + filterBinds);
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Report, "RevenueTrend", RevenueTrend, ReportRight({KalmoraScreens::RevenueTrendReport, KalmoraScreens::PayorRevenueTrendReport})},
                                 {Report, "ReferralTrend", ReferralTrend, ReportRight({KalmoraScreens::ReferralTrendReport})},
                                 {Report, "PayorRevenueTrend", PayorRevenueTrend, ReportRight({KalmoraScreens::PayorRevenueTrendReport})},
                             });
}

} // namespace KalmoraServerTrendReportsArea

namespace {
const TKalmoraServerAreaRegistrar TrendReportsArea({"TrendReports", nullptr, KalmoraServerTrendReportsArea::Register,
                                                   nullptr});
} // namespace
