// The general ledger posting and audit trail of the development server:
// every posted charge posts what the ledger charged on its live lines as a
// credit to its fee's ledger account and every payment received (committed,
// no money moved from another payment) its amount as a debit to its method's ledger
// account (KalmoraServer.Ledger.h) on its payment date; a voided one posts
// the same amount back on the day of the void. "GeneralLedgerPostingAuditTrail" lists the postings of one
// account, "GeneralLedgerPostingAuditTrailAccounts" sums them per account
// and office suffix (the office's GL suffix, for accounts that use one).
// The period, office, zone and entering user filter both; the report's
// access right at the office is its entry's.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <tuple>

namespace KalmoraServerLedgerReportsArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

const QStringList LedgerParams{QStringLiteral("StartDate"),      QStringLiteral("EndDate"),
                               QStringLiteral("DateType"),       QStringLiteral("LedgerAccountID"),
                               QStringLiteral("LocationID"),     QStringLiteral("ZoneID"),
                               QStringLiteral("ActionID"),       QStringLiteral("SecurityUserID"),
                               QStringLiteral("UserID")};

// Every posting with what the trail shows and the filters read.
const char *Postings =
    "SELECT F.LEDGERACCOUNT_ID, T.SERVICE_DATE AS ACTIVITY_DATE, date(COALESCE(T.CREATED_AT, T.SERVICE_DATE)) AS "
    "ENTRY_DATE, time(T.CREATED_AT) AS ENTRY_TIME, TRIM(COALESCE(F.CODE, '') || ' ' || COALESCE(NULLIF(T.DESCRIPTION, "
    "''), F.DESCRIPTION, '')) AS FEE_DESCRIPTION, %1 AS PAYOR, COALESCE(U.NAME, '') AS BYUSER, 0 AS DEBITS_AMOUNT, "
    "%3 AS CREDITS_AMOUNT, T.SERVICELOCATION_ID AS LOCATION_ID, C.ZONE_ID, T.CREATED_BY AS USER_ID, T.ID AS "
    "SOURCE_ID FROM SERVICE_TRANSACTION T JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID "
    "LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN KALMORA_USERS U ON U.ID = T.CREATED_BY WHERE "
    "F.LEDGERACCOUNT_ID IS NOT NULL AND %4 "
    "UNION ALL SELECT M.LEDGERACCOUNT_ID, H.PAYMENT_DATE, date(COALESCE(H.CREATED_AT, H.PAYMENT_DATE)), "
    "time(H.CREATED_AT), TRIM(COALESCE(M.DESCRIPTION, 'Payment') || COALESCE(' - ' || NULLIF(H.DESCRIPTION, ''), '')), "
    "%2, COALESCE(U.NAME, ''), H.AMOUNT, 0, H.LOCATION_ID, C.ZONE_ID, H.CREATED_BY, -H.ID FROM PAYMENT_HEADER H JOIN "
    "PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID LEFT JOIN CONTACT C ON C.ID = H.CLIENT_ID LEFT JOIN CONTACT PC ON "
    "PC.ID = COALESCE(H.PARTY_ID, H.CLIENT_ID) LEFT JOIN KALMORA_USERS U ON U.ID = H.CREATED_BY WHERE "
    "%5 AND M.LEDGERACCOUNT_ID IS NOT NULL "
    "UNION ALL SELECT M.LEDGERACCOUNT_ID, date(COALESCE(H.VOIDED_AT, H.PAYMENT_DATE)), date(COALESCE(H.VOIDED_AT, "
    "H.PAYMENT_DATE)), time(H.VOIDED_AT), TRIM(COALESCE(M.DESCRIPTION, 'Payment') || COALESCE(' - ' || "
    "NULLIF(H.DESCRIPTION, ''), '') || ' (voided)'), %2, COALESCE(U.NAME, ''), -H.AMOUNT, 0, H.LOCATION_ID, C.ZONE_ID, "
    "H.VOIDED_BY, -H.ID FROM PAYMENT_HEADER H JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID LEFT JOIN CONTACT C ON "
    "C.ID = H.CLIENT_ID LEFT JOIN CONTACT PC ON PC.ID = COALESCE(H.PARTY_ID, H.CLIENT_ID) LEFT JOIN KALMORA_USERS U ON "
    "U.ID = H.VOIDED_BY WHERE COALESCE(H.VOIDED, 'N') = 'Y' AND %6 AND M.LEDGERACCOUNT_ID IS NOT NULL";

// The postings as P, and the conditions of those the call asks for.
struct TPostings
{
    QString From, Where;
};

TPostings Conditions(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    DeclareParams(call, LedgerParams);
    // A payment voided later keeps its posting on the day it was received, so
    // a trail printed before the void still agrees; the void posts its reversal
    // on the day it was made.
    const QString received = QStringLiteral("COALESCE(H.COMMITTED, 'Y') <> 'N' AND NOT %1")
                                 .arg(KalmoraPaymentLedger::TransferEntryCondition());
    QStringList where{QStringLiteral("%1 BETWEEN ? AND ?")
                          .arg(ParamID(call, QStringLiteral("DateType")) == 2 ? QStringLiteral("P.ENTRY_DATE")
                                                                               : QStringLiteral("P.ACTIVITY_DATE"))};
    ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    for (const auto &[param, column] : {std::pair{"LedgerAccountID", "P.LEDGERACCOUNT_ID"},
                                        std::pair{"LocationID", "P.LOCATION_ID"},
                                        std::pair{"ZoneID", "P.ZONE_ID"},
                                        std::pair{"UserID", "P.USER_ID"}})
        AddIDCondition(call, QLatin1String(param), QStringLiteral("COALESCE(%1, 0) = ?").arg(QLatin1String(column)), where,
                       ABinds);
    return {QStringLiteral("(%1) P").arg(
                QString::fromLatin1(Postings).arg(PartyNameSql(QStringLiteral("C")), PartyNameSql(QStringLiteral("PC")),
                                                  KalmoraPaymentLedger::ServiceChargedSql(),
                                                  KalmoraPaymentLedger::PostedServiceCondition(), received, received)),
            where.join(QStringLiteral(" AND "))};
}

TSOAReply LedgerTrail(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    const TPostings rows = Conditions(server, call, binds);
    return ReportRows(server, call,
                  QStringLiteral("SELECT P.ACTIVITY_DATE AS SERVICE_DATE, P.ENTRY_DATE, P.FEE_DESCRIPTION, P.PAYOR, "
                                 "P.BYUSER, P.DEBITS_AMOUNT, P.CREDITS_AMOUNT, P.ENTRY_TIME FROM %1 WHERE %2 ORDER BY "
                                 "P.ACTIVITY_DATE, P.ENTRY_DATE, P.ENTRY_TIME, P.SOURCE_ID")
                      .arg(rows.From, rows.Where),
                  binds);
}

// Debits less credits per account and suffix.
TSOAReply LedgerAccounts(TKalmoraServer &server, TCall &call)
{
    QVariantList binds;
    const TPostings rows = Conditions(server, call, binds);
    return ReportRows(server, call,
                  QStringLiteral("SELECT GL_SUFFIX_CODE, LEDGER_CODE, LEDGER_DESCRIPTION, %3 AS DEBITS_AMOUNT, %4 AS "
                                 "CREDITS_AMOUNT, %5 AS BALANCE FROM (SELECT CASE WHEN COALESCE(L.USE_SUFFIX, 'N') = "
                                 "'Y' THEN COALESCE(LC.GL_SUFFIX_CODE, '') ELSE '' END AS GL_SUFFIX_CODE, "
                                 "COALESCE(L.CODE, '') AS LEDGER_CODE, COALESCE(L.DESCRIPTION, '') AS "
                                 "LEDGER_DESCRIPTION, P.DEBITS_AMOUNT, P.CREDITS_AMOUNT FROM %1 JOIN LEDGERACCOUNT L ON "
                                 "L.ID = P.LEDGERACCOUNT_ID LEFT JOIN LOCATION LC ON LC.ID = P.LOCATION_ID WHERE %2) X "
                                 "GROUP BY GL_SUFFIX_CODE, LEDGER_CODE, LEDGER_DESCRIPTION ORDER BY GL_SUFFIX_CODE, "
                                 "LEDGER_CODE")
                      .arg(rows.From, rows.Where, KalmoraPaymentLedger::ExactSumSql(QStringLiteral("DEBITS_AMOUNT")),
                           KalmoraPaymentLedger::ExactSumSql(QStringLiteral("CREDITS_AMOUNT")),
                           KalmoraPaymentLedger::ExactSumSql(QStringLiteral("DEBITS_AMOUNT - CREDITS_AMOUNT"))),
                  binds);
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Report, "GeneralLedgerPostingAuditTrail", LedgerTrail, ReportRight({KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport}).ChoosingUser()},
                                 {Report, "GeneralLedgerPostingAuditTrailAccounts", LedgerAccounts,
                                  ReportRight({KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport}).ChoosingUser()},
                             });
}

// A year of Quinn Harper's visits, one a month (the 10th, a month back to
// twelve months back), alternately at the main and the north office, each
// charged $80.00 (97112) and paid in cash the same day except for the last
// two months; his two incidents were referred by a doctor (main office) and
// by a fitness club (north office). He is a contact with incidents but no
// client record of his own, so the client lists and attendance of the other
// demo areas stay as they were. IDs of their own keep these rows apart.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 3700")).toInt() > 0)
            return;
        InTransaction(db, [&] {
            const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
                return SQLExec(db, QLatin1String(ASql), ABinds);
            };
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, LOCATION_ID, "
                 "ZONE_ID, DELETED) VALUES (3700, 'PT', 'Harper', 'Quinn', 'Harper, Quinn', 'Springfield', 2, 1, 1, 'N')");
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, DELETED) "
                 "VALUES (3701, 'DR', 'Ortiz', 'Lena', 'Ortiz, Lena', 'Springfield', 2, 'N')");
            exec("INSERT INTO DOCTOR (ID, LICENSE, CONTACT_NAME) VALUES (3701, '1370188207', 'Front desk')");
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, DELETED) VALUES "
                 "(3702, 'XX', 'Westside Fitness', 'Westside Fitness', 'Springfield', 2, 'N')");
            exec("INSERT INTO OTHER (ID, NO_FURTHER_CONTACT) VALUES (3702, 'N')");
            for (const auto &[id, office, source, months] :
                 {std::tuple{3700, 1, 3701, 12}, std::tuple{3701, 2, 3702, 11}})
                exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID, SERVICELOCATION_ID, "
                     "BILLINGLOCATION_ID, REFERRALSOURCE_ID, REFERRAL_DATE, CONTACT_DATE, ASSESSMENT_DATE, DELETED) "
                     "VALUES (?, 3700, 'Shoulder impingement', 2, ?, ?, ?, date('now', 'start of month', ?), date('now', "
                     "'start of month', ?, '+3 days'), date('now', 'start of month', ?, '+9 days'), 'N')",
                     {id, office, office, source, QStringLiteral("-%1 months").arg(months),
                      QStringLiteral("-%1 months").arg(months), QStringLiteral("-%1 months").arg(months - 1)});
            for (int month = 1; month <= 12; ++month) {
                const int id = 3699 + month;
                const int incident = 3700 + month % 2, office = 1 + month % 2;
                const QString back = QStringLiteral("-%1 months").arg(month);
                exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
                     "SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, CREATED_BY, CREATED_AT) "
                     "SELECT ?, ?, date('now', 'start of month', ?, '+9 days'), ID, DESCRIPTION, 221, ?, 30, 1, 1, 1, "
                     "'80.00', '80.00', 1, date('now', 'start of month', ?, '+9 days') || 'T10:00:00' FROM FEE WHERE "
                     "CODE = '97112' ORDER BY ID LIMIT 1",
                     {id, incident, back, office, back});
                // Not posted for billing, so the unbilled-services queue of the other demo days stays
                // as it was; the fee's ID comes after the other areas' fees.
                exec("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) VALUES (?, 3700, "
                     "'80.00', 1, 1, 'N')",
                     {id});
                if (month > 2) {
                    exec("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, LOCATION_ID, PAYMENT_DATE, "
                         "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, COMMITTED, CREATED_BY, CREATED_AT) VALUES (?, "
                         "3700, ?, ?, date('now', 'start of month', ?, '+9 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD "
                         "WHERE CODE = 'CASH'), '80.00', 'Visit', 'N', 'Y', 1, date('now', 'start of month', ?, "
                         "'+9 days') || 'T10:05:00')",
                         {id, incident, office, back, back});
                    // The money is the payment's line, as payment entry writes it: held
                    // unapplied, the visit's charge not being posted for billing.
                    exec("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED, "
                         "CREATED_BY, CREATED_AT) VALUES (?, NULL, '80.00', date('now', 'start of month', ?, '+9 days'), "
                         "'N', 1, date('now', 'start of month', ?, '+9 days') || 'T10:05:00')",
                         {id, back, back});
                }
            }
        });
    });
}

} // namespace KalmoraServerLedgerReportsArea

namespace {
const TKalmoraServerAreaRegistrar LedgerReportsArea({"LedgerReports", nullptr, KalmoraServerLedgerReportsArea::Register,
                                                    KalmoraServerLedgerReportsArea::LoadDemo, true});
} // namespace
