// The accounts receivable lag and worklist of the development server.
// "AccountsReceivableLag": per payment day of the payment range, what the
// payments paid on services of each month of the service range (AMOUNT01 the
// first month) and what they left unapplied. "AccountsReceivableWorklist":
// per posted fee still owed as of a day, its charge, payments, adjustments
// and aging, with the client's last contact logs of two categories. The
// payor, division, office and zone filters are applied; the report's right
// at the office is its entry's. Every figure is the ledger's
// (KalmoraServer.Ledger.h): a moved balance counted once, deleted lines,
// voided and waiting payments and services of open batches nowhere.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraServerReceivablesLagArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;
using namespace KalmoraPaymentLedger;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

// A write-off, or a payment by a method of the adjustment style.
const QString Adjustment = QStringLiteral("(COALESCE(H.WRITE_OFF, 'N') = 'Y' OR COALESCE(M.STYLE, '') = 'A')");

// The payment headers H (method M, incident I, client C) of the filters.
QString PaymentConditions(const TCall &call, QVariantList &ABinds)
{
    QStringList where{LiveHeaderCondition(QStringLiteral("H")), QStringLiteral("H.PAYMENT_DATE BETWEEN ? AND ?")};
    ABinds << ParamDay(call, QStringLiteral("PaymentFrom")) << ParamDay(call, QStringLiteral("PaymentTo"));
    if (ParamYes(call, QStringLiteral("ExcludeAdjustment")))
        where << QStringLiteral("NOT %1").arg(Adjustment);
    for (const auto &[param, column] : {std::pair{"PayorID", "COALESCE(H.PARTY_ID, H.CLIENT_ID)"},
                                        std::pair{"DivisionID", "I.DIVISION_ID"}, std::pair{"LocationID", "H.LOCATION_ID"},
                                        std::pair{"ZoneID", "C.ZONE_ID"}}) {
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(param),
                                                 QStringLiteral("COALESCE(%1, 0) = ?").arg(QLatin1String(column)), where,
                                                 ABinds);
    }
    return where.join(QStringLiteral(" AND "));
}

TSOAReply ReceivablesLag(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"ServiceFrom", "ServiceTo", "PaymentFrom", "PaymentTo", "ExcludeAdjustment", "PayorID", "DivisionID",
                       "LocationID", "ZoneID", "ActionID", "UserID"});
    const QString from = ParamDay(call, QStringLiteral("ServiceFrom")), to = ParamDay(call, QStringLiteral("ServiceTo"));
    const QString payments = QStringLiteral("FROM PAYMENT_HEADER H LEFT JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID "
                                            "LEFT JOIN INCIDENT I ON I.ID = H.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = "
                                            "H.CLIENT_ID");
    // Applied: live lines on live charge lines of the service range;
    // unapplied: the headers' live lines applied to nothing (no write-offs).
    QVariantList binds{from, from, from, to};
    QString sql = QStringLiteral(
        "SELECT H.PAYMENT_DATE, (CAST(strftime('%Y', T.SERVICE_DATE) AS INTEGER) - CAST(strftime('%Y', ?) AS INTEGER)) * "
        "12 + CAST(strftime('%m', T.SERVICE_DATE) AS INTEGER) - CAST(strftime('%m', ?) AS INTEGER) + 1 AS MONTH_NO, "
        "P.AMOUNT AS APPLIED, 0 AS UNAPPLIED %1 JOIN PAYMENT P ON P.PAYMENTHEADER_ID = H.ID AND COALESCE(P.DELETED, 'N') "
        "<> 'Y' JOIN TRANSACTION_FEE F ON F.ID = P.TRANSACTIONFEE_ID JOIN SERVICE_TRANSACTION T ON T.ID = "
        "F.TRANSACTION_ID WHERE T.SERVICE_DATE BETWEEN ? AND ? AND %2 AND ")
                      .arg(payments, LiveChargeLineCondition());
    sql += PaymentConditions(call, binds);
    sql += QStringLiteral(" UNION ALL SELECT H.PAYMENT_DATE, 0, 0, P.AMOUNT %1 JOIN PAYMENT P ON P.PAYMENTHEADER_ID = H.ID "
                          "AND COALESCE(P.DELETED, 'N') <> 'Y' AND P.TRANSACTIONFEE_ID IS NULL WHERE COALESCE(H.WRITE_OFF, "
                          "'N') <> 'Y' AND ")
               .arg(payments);
    sql += PaymentConditions(call, binds);
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("%1 AS AMOUNT%2")
                      .arg(ExactSumSql(QStringLiteral("CASE WHEN MONTH_NO = %1 THEN APPLIED ELSE 0 END").arg(m)))
                      .arg(m, 2, 10, QLatin1Char('0'));
    return ReportRows(server, call,
                  QStringLiteral("SELECT PAYMENT_DATE, %1, %2 AS UNAPPLIED_AMOUNT, %3 AS GRAND_TOTAL FROM (%4) "
                                 "GROUP BY PAYMENT_DATE ORDER BY PAYMENT_DATE")
                      .arg(months.join(QStringLiteral(", ")), ExactSumSql(QStringLiteral("UNAPPLIED")),
                           ExactSumSql(QStringLiteral("CASE WHEN MONTH_NO BETWEEN 1 AND 12 THEN APPLIED ELSE 0 END + "
                                                      "UNAPPLIED")),
                           sql),
                  binds);
}

// The client's last contact log of a category (-1 any, 0 none asked) up to the day.
QString LastLog(int ACategory)
{
    if (ACategory == 0)
        return QStringLiteral("NULL");
    return QStringLiteral("(SELECT MAX(date(L.CONTACT_DATE)) FROM CONTACT_LOG L WHERE L.CONTACT_ID = C.ID AND "
                          "COALESCE(L.DELETED, 'N') <> 'Y'%1)")
        .arg(ACategory > 0 ? QStringLiteral(" AND L.COMMENTCATEGORY_ID = %1").arg(ACategory) : QString());
}

TSOAReply ReceivablesWorklist(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"AsOfDate", "OverdueDays", "PayorID", "DivisionID", "LocationID", "ZoneID", "ContactLogCategoryID1",
                       "ContactLogDate1", "ContactLogCategoryID2", "ContactLogDate2", "ActionID", "UserID"});
    const QString asOf = ParamDay(call, QStringLiteral("AsOfDate"));
    const int overdue = std::max(0, ParamID(call, QStringLiteral("OverdueDays")));
    // A category not sent asks for no contact logs (0, "<NONE>").
    const auto category = [&call](const QString &AName) { return call.HasParam(AName) ? ParamID(call, AName) : 0; };
    const int category1 = category(QStringLiteral("ContactLogCategoryID1"));
    const int category2 = category(QStringLiteral("ContactLogCategoryID2"));
    const QDate day = QDate::fromString(asOf, Qt::ISODate);
    QVariantList binds{asOf, asOf, overdue};
    QStringList where{LiveChargeLineCondition(), QStringLiteral("T.SERVICE_DATE <= ?"),
                      QStringLiteral("julianday(?) - julianday(T.SERVICE_DATE) >= ?")};
    for (const auto &[param, column] : {std::pair{"PayorID", "F.PARTY_ID"}, std::pair{"DivisionID", "I.DIVISION_ID"},
                                        std::pair{"LocationID", "T.SERVICELOCATION_ID"}, std::pair{"ZoneID", "C.ZONE_ID"}}) {
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(param),
                                                 QStringLiteral("COALESCE(%1, 0) = ?").arg(QLatin1String(column)), where,
                                                 binds);
    }
    // A chosen category keeps the accounts not contacted in it since the day.
    for (const auto &[category, day] : {std::pair{category1, "ContactLogDate1"}, std::pair{category2, "ContactLogDate2"}})
        if (category != 0) {
            where << QStringLiteral("COALESCE(%1, '') < ?").arg(LastLog(category));
            binds << ParamDay(call, QLatin1String(day));
        }
    const QString rows =
        QStringLiteral(
            "SELECT C.ZONE_ID, COALESCE(Z.DESCRIPTION, '') AS ZONE_NAME, F.PARTY_ID AS PAYOR_ID, %1 AS PAYOR_NAME, "
            "T.SERVICELOCATION_ID AS LOCATION_ID, COALESCE(LO.COMPANY_NAME, '') AS LOCATION_NAME, C.ID AS CLIENT_ID, %2 AS "
            "CLIENT_NAME, CL.FILE_NUMBER, I.DESCRIPTION AS INCIDENT_DESCRIPTION, T.SERVICE_DATE, %3 AS SERVICE_CHARGE, "
            "%4 AS PAID_TO_DATE, %5 AS ADJUSTED_TO_DATE, %6 AS BALANCE, julianday(?) - julianday(T.SERVICE_DATE) AS AGE, %7 AS "
            "LAST_CONTACTLOG1_DATE, %8 AS LAST_CONTACTLOG2_DATE FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
            "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT "
            "CL ON CL.ID = C.ID LEFT JOIN CONTACT PC ON PC.ID = F.PARTY_ID LEFT JOIN ZONE Z ON Z.ID = C.ZONE_ID LEFT JOIN "
            "LOCATIONS LO ON LO.ID = T.SERVICELOCATION_ID WHERE %9")
            .arg(PartyNameSql(QStringLiteral("PC")), PartyNameSql(QStringLiteral("C")),
                 LineChargedSql(QStringLiteral("F"), day), LineAppliedSql(TApplied::Payments, QStringLiteral("F"), day),
                 LineAppliedSql(TApplied::WriteOffs, QStringLiteral("F"), day), LineDueSql(QStringLiteral("F"), day),
                 LastLog(category1), LastLog(category2))
            .arg(where.join(QStringLiteral(" AND ")));
    // The age reads the day before the conditions.
    binds = QVariantList{asOf} + binds;
    return ReportRows(
        server, call,
        QStringLiteral("SELECT ZONE_ID, ZONE_NAME, PAYOR_ID, PAYOR_NAME, LOCATION_ID, LOCATION_NAME, CLIENT_ID, CLIENT_NAME, "
                       "FILE_NUMBER, INCIDENT_DESCRIPTION, SERVICE_DATE, SERVICE_CHARGE, PAID_TO_DATE, ADJUSTED_TO_DATE, "
                       "CASE WHEN AGE < 30 THEN BALANCE ELSE 0 END AS AMOUNT_CURRENT, CASE WHEN AGE >= 30 AND AGE < 60 THEN "
                       "BALANCE ELSE 0 END AS AMOUNT_30DAYS, CASE WHEN AGE >= 60 AND AGE < 90 THEN BALANCE ELSE 0 END AS "
                       "AMOUNT_60DAYS, CASE WHEN AGE >= 90 THEN BALANCE ELSE 0 END AS AMOUNT_90DAYS, CASE WHEN PAYOR_ID = "
                       "CLIENT_ID THEN BALANCE ELSE 0 END AS PATIENT_BALANCE, CASE WHEN PAYOR_ID = CLIENT_ID THEN 0 ELSE "
                       "BALANCE END AS PAYOR_BALANCE, LAST_CONTACTLOG1_DATE, LAST_CONTACTLOG2_DATE FROM (%1) WHERE BALANCE > 0 ORDER BY "
                       "ZONE_NAME, PAYOR_NAME COLLATE NOCASE, CLIENT_NAME COLLATE NOCASE, SERVICE_DATE")
            .arg(rows),
        binds);
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Report, "AccountsReceivableLag", ReceivablesLag, ReportRight({KalmoraScreens::AccountsReceivableLagReport})},
                                 {Report, "AccountsReceivableWorklist", ReceivablesWorklist, ReportRight({KalmoraScreens::AccountsReceivableWorklistReport})},
                             });
}

} // namespace KalmoraServerReceivablesLagArea

namespace {
const TKalmoraServerAreaRegistrar ReceivablesLagArea({"ReceivablesLag", nullptr, KalmoraServerReceivablesLagArea::Register,
                                                     nullptr});
} // namespace
