// The journal reports of the development server: the payment journal with
// its summaries by method, age, ledger account, provider and payment
// description, the invoice journal, the providers' compensation, and the
// ledger account list the payment journal's options screen offers.
// Every query names its filters as parameters; its entry names the reports'
// rights, checked at the chosen office before it runs.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Currency.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <initializer_list>
#include <tuple>
#include <utility>

namespace KalmoraServerJournalReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::AddIDCondition;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::OwnReportProvider;
using KalmoraServerAreaHelpers::ParamDate;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::ReportRows;

// The exact sum of a money expression over the journal's rows (KalmoraServer.Ledger.h).
QString Exact(const char *AAmount)
{
    return KalmoraPaymentLedger::ExactSumSql(QLatin1String(AAmount));
}

const QString Report = QLatin1String(KalmoraServiceNames::Report);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The parameters of every payment journal query; the age summary takes them
// without the two deleted-payment switches.
const QStringList AgeParams{
    QStringLiteral("StartDate"),       QStringLiteral("EndDate"),         QStringLiteral("DateType"),
    QStringLiteral("StartFrom"),       QStringLiteral("EndTo"),           QStringLiteral("PayorRange"),
    QStringLiteral("PaymentMethodStyleID"), QStringLiteral("ShowReversalsOnly"), QStringLiteral("PaymentDesc"),
    QStringLiteral("PayorID"),         QStringLiteral("ClientID"),        QStringLiteral("LedgerAccountID"),
    QStringLiteral("PaymentMethodID"), QStringLiteral("ProviderID"),      QStringLiteral("CollectionStatusID"),
    QStringLiteral("DivisionID"),      QStringLiteral("LocationID"),      QStringLiteral("NetworkID"),
    QStringLiteral("ZoneID"),          QStringLiteral("ActionID"),        QStringLiteral("SecurityUserID"),
    QStringLiteral("UserID")};
const QStringList JournalParams =
    AgeParams + QStringList{QStringLiteral("ShowDeletedPayments"), QStringLiteral("ShowUserAndStamp")};

// A payment made by the client itself (no other party named on it).
const QString ClientPaid = QStringLiteral("COALESCE(H.PARTY_ID, H.CLIENT_ID) = H.CLIENT_ID");
// An adjustment: a write-off, or a payment by a method of the adjustment style.
const QString Adjustment = QStringLiteral("(COALESCE(H.WRITE_OFF, 'N') = 'Y' OR COALESCE(M.STYLE, '') = 'A')");

QString Name(const QString &AAlias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), NULLIF(%1.COMPANY_NAME, ''), TRIM(COALESCE(%1.LAST_NAME, "
                          "'') || COALESCE(', ' || NULLIF(%1.FIRST_NAME, ''), '')))")
        .arg(AAlias);
}

// The ID filters of a query: a parameter of -1 (or not sent) filters
// nothing, but the office parameter of a run for all offices keeps to the
// offices where the caller's right holds; with AZeroIsNone 0 asks for rows
// without one (the column's Null).
struct TIdFilter
{
    const char *Param, *Column;
    bool ZeroIsNone = false;
};

void AddIdFilters(const TCall &call, std::initializer_list<TIdFilter> AFilters, QStringList &AWhere,
                  QVariantList &ABinds)
{
    for (const TIdFilter &f : AFilters)
        AddIDCondition(call, QLatin1String(f.Param), QStringLiteral("COALESCE(%1, 0) = ?").arg(QLatin1String(f.Column)),
                       AWhere, ABinds, f.ZeroIsNone);
}

// The conditions of the payment headers H (with method M, ledger account L,
// incident I, client contact C and payor P) that the call asks for: the
// period by the date type, the payor range (bit 1 the clients' own payments,
// bit 2 the payors'), the method style (bit 1 payments, bit 2 adjustments;
// 0 when one method is chosen, which decides), the description pattern and
// the ID filters. Voided payments only with ADeleted; a payment waiting to be
// committed is no payment yet and never shows.
QString Conditions(TKalmoraServer &server, const TCall &call, bool ADeleted, QVariantList &ABinds)
{
    QStringList where;
    const QString entered = QStringLiteral("date(COALESCE(H.CREATED_AT, H.PAYMENT_DATE))");
    const bool byEntry = ParamID(call, QStringLiteral("DateType")) == 2;
    where << QStringLiteral("%1 BETWEEN ? AND ?").arg(byEntry ? entered : QStringLiteral("H.PAYMENT_DATE"));
    ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    if (byEntry) {
        where << QStringLiteral("H.PAYMENT_DATE BETWEEN ? AND ?");
        ABinds << ParamDay(call, QStringLiteral("StartFrom")) << ParamDay(call, QStringLiteral("EndTo"));
    }
    const int range = std::max(0, ParamID(call, QStringLiteral("PayorRange")));
    where << QStringLiteral("((%1 AND %2) OR (NOT (%1) AND %3))")
                 .arg(ClientPaid, QLatin1String(range & 1 ? "1" : "0"), QLatin1String(range & 2 ? "1" : "0"));
    const int style = std::max(0, ParamID(call, QStringLiteral("PaymentMethodStyleID")));
    if (style != 0)
        where << QStringLiteral("((NOT %1 AND %2) OR (%1 AND %3))")
                     .arg(Adjustment, QLatin1String(style & 1 ? "1" : "0"), QLatin1String(style & 2 ? "1" : "0"));
    where << (ADeleted ? QStringLiteral("COALESCE(H.COMMITTED, 'Y') <> 'N'")
                       : KalmoraPaymentLedger::LiveHeaderCondition(QStringLiteral("H")));
    // Money moved from another payment was received once, by that payment.
    where << QStringLiteral("NOT %1").arg(KalmoraPaymentLedger::TransferEntryCondition(QStringLiteral("H")));
    if (ParamYes(call, QStringLiteral("ShowReversalsOnly")))
        where << QStringLiteral("H.REVERSAL_OF IS NOT NULL");
    // A description of separators only filters nothing, as an empty one.
    const QString pattern = VarToStr(call.HasParam(QStringLiteral("PaymentDesc")) ? call.Param(QStringLiteral("PaymentDesc"))
                                                                                   : QVariant());
    if (!pattern.isEmpty() && pattern != QLatin1String("%")) {
        where << QStringLiteral("UPPER(COALESCE(H.DESCRIPTION, '')) LIKE ?");
        ABinds << pattern.toUpper();
    }
    AddIdFilters(call,
                 {{"PayorID", "H.PARTY_ID"},
                  {"ClientID", "H.CLIENT_ID"},
                  {"LedgerAccountID", "M.LEDGERACCOUNT_ID"},
                  {"PaymentMethodID", "H.PAYMENTMETHOD_ID"},
                  {"ProviderID", "I.PRIMARY_PROVIDERID"},
                  {"CollectionStatusID", "I.COLLECTIONSTATUS_ID", true},
                  {"DivisionID", "I.DIVISION_ID"},
                  {"LocationID", "H.LOCATION_ID"},
                  {"NetworkID", "PY.NETWORK_ID"},
                  {"ZoneID", "C.ZONE_ID"},
                  {"UserID", "H.CREATED_BY"}},
                 where, ABinds);
    return where.join(QStringLiteral(" AND "));
}

// The payment headers with what the journal and its summaries read of them.
QString Payments(const QString &AConditions)
{
    return QStringLiteral(
               "SELECT H.ID AS ROW_ID, COALESCE(H.PARTY_ID, H.CLIENT_ID) AS PAYOR_ID, %1 AS PAYOR_NAME, H.CLIENT_ID, "
               "%2 AS CLIENT_NAME, H.PAYMENT_DATE AS ACTIVITY_DATE, date(COALESCE(H.CREATED_AT, H.PAYMENT_DATE)) AS "
               "ENTRY_DATE, H.PAYMENTMETHOD_ID, COALESCE(M.DESCRIPTION, 'Other') AS PAYMENT_METHOD, "
               "COALESCE(H.DESCRIPTION, '') AS PAYMENT_DESCRIPTION, COALESCE(L.DESCRIPTION, '') AS LEDGER_ACCOUNT, "
               "COALESCE(L.CODE, '') AS LEDGER_CODE, H.AMOUNT, CASE WHEN COALESCE(H.VOIDED, 'N') = 'Y' THEN 0 ELSE 1 "
               "END AS FLAG, COALESCE(CAST(H.LOCATION_ID AS TEXT), '') AS LOCATION_CODE, I.DIVISION_ID, "
               "COALESCE(DV.DESCRIPTION, '') AS DIVISION_NAME, COALESCE(U.NAME, '') AS USER_NAME, "
               "CASE WHEN %4 THEN 1 ELSE 0 END AS CLIENT_PAID, CASE WHEN %5 THEN 1 ELSE 0 END AS ADJUSTED, "
               "COALESCE(NULLIF(%3, ''), '<UNASSIGNED PROVIDER>') AS PRIMARY_PROVIDER, H.ID AS HEADER_ID, CASE WHEN "
               "COALESCE(H.VOIDED, 'N') = 'Y' THEN H.VOIDED_AT END AS DELETE_STAMP, CASE WHEN COALESCE(H.VOIDED, 'N') = "
               "'Y' THEN COALESCE(VU.NAME, '') ELSE '' END AS DELETEBY_USER "
               "FROM PAYMENT_HEADER H LEFT JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID LEFT JOIN LEDGERACCOUNT L "
               "ON L.ID = M.LEDGERACCOUNT_ID LEFT JOIN INCIDENT I ON I.ID = H.INCIDENT_ID LEFT JOIN DIVISION DV ON "
               "DV.ID = I.DIVISION_ID LEFT JOIN CONTACT C ON C.ID = H.CLIENT_ID LEFT JOIN CONTACT PC ON PC.ID = "
               "COALESCE(H.PARTY_ID, H.CLIENT_ID) LEFT JOIN PAYOR PY ON PY.ID = H.PARTY_ID LEFT JOIN CONTACT PR ON "
               "PR.ID = I.PRIMARY_PROVIDERID LEFT JOIN KALMORA_USERS U ON U.ID = H.CREATED_BY LEFT JOIN KALMORA_USERS VU ON "
               "VU.ID = H.VOIDED_BY WHERE %6")
        .arg(Name(QStringLiteral("PC")), Name(QStringLiteral("C")), Name(QStringLiteral("PR")), ClientPaid, Adjustment,
             AConditions);
}

// ASelect over the rows ARows builds for the call, read as X.
TSOAReply AnswerOver(TKalmoraServer &server, TCall &call,
                     QString (*ARows)(TKalmoraServer &, const TCall &, QVariantList &), const QString &ASelect)
{
    QVariantList binds;
    const QString rows = ARows(server, call, binds);
    return ReportRows(server, call, ASelect.arg(QStringLiteral("(%1) X").arg(rows)), binds);
}

// One summary over the payments the call asks for (voided ones only when it
// asks for deleted payments): ASelect reads the rows as X. A summary has no
// deleted payment's user and time stamp to show: asking for them is the
// caller's mistake.
TSOAReply Summary(TKalmoraServer &server, TCall &call, const QStringList &AParams, const QString &ASelect)
{
    DeclareParams(call, AParams);
    if (AParams.contains(QStringLiteral("ShowUserAndStamp")) && ParamYes(call, QStringLiteral("ShowUserAndStamp")))
        throw Exception(QStringLiteral("%1 has no user and time stamp of deleted payments to show.").arg(call.Request.Func));
    return AnswerOver(
        server, call,
        [](TKalmoraServer &AServer, const TCall &ACall, QVariantList &ABinds) {
            return Payments(Conditions(AServer, ACall, ParamYes(ACall, QStringLiteral("ShowDeletedPayments")), ABinds));
        },
        ASelect);
}

// Deleted (voided) payments show with FLAG 0, outside every total, and,
// when asked, with who voided them and when.
TSOAReply PaymentJournal(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, JournalParams);
    const bool stamp = ParamYes(call, QStringLiteral("ShowUserAndStamp"));
    return AnswerOver(
        server, call,
        [](TKalmoraServer &AServer, const TCall &ACall, QVariantList &ABinds) {
            return Payments(Conditions(AServer, ACall, ParamYes(ACall, QStringLiteral("ShowDeletedPayments")), ABinds));
        },
        QStringLiteral("SELECT ROW_ID, PAYOR_ID, PAYOR_NAME, CLIENT_ID, CLIENT_NAME, ACTIVITY_DATE, ENTRY_DATE, "
                       "PAYMENTMETHOD_ID, PAYMENT_METHOD, PAYMENT_DESCRIPTION, LEDGER_ACCOUNT, LEDGER_CODE, "
                       "AMOUNT, FLAG, LOCATION_CODE, DIVISION_ID, DIVISION_NAME, USER_NAME, %2 FROM %1 ORDER BY "
                       "ACTIVITY_DATE, PAYMENT_METHOD, PAYOR_NAME COLLATE NOCASE, ROW_ID")
            .arg(QStringLiteral("%1"), QLatin1String(stamp ? "DELETE_STAMP, DELETEBY_USER"
                                                           : "NULL AS DELETE_STAMP, NULL AS DELETEBY_USER")));
}

TSOAReply SummaryByMethod(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT PAYMENT_METHOD, LEDGER_ACCOUNT, COUNT(*) AS QUANTITY, %2 AS CLIENT_CHARGE, %3 AS "
                                  "PAYOR_CHARGE, %4 AS AMOUNT, %5 AS PAYMENT_AMOUNT, %6 AS ADJUSTMENT_AMOUNT FROM %1 WHERE "
                                  "FLAG = 1 GROUP BY 1, 2 ORDER BY 1")
                       .arg(QStringLiteral("%1"), Exact("CASE WHEN CLIENT_PAID = 1 THEN AMOUNT ELSE 0 END"),
                            Exact("CASE WHEN CLIENT_PAID = 0 THEN AMOUNT ELSE 0 END"), Exact("AMOUNT"),
                            Exact("CASE WHEN ADJUSTED = 1 THEN 0 ELSE AMOUNT END"),
                            Exact("CASE WHEN ADJUSTED = 1 THEN AMOUNT ELSE 0 END")));
}

TSOAReply SummaryByLedgerAccount(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT LEDGER_CODE, LEDGER_ACCOUNT, %2 AS AMOUNT FROM %1 WHERE FLAG = 1 GROUP BY 1, 2 "
                                  "ORDER BY 1, 2")
                       .arg(QStringLiteral("%1"), Exact("AMOUNT")));
}

TSOAReply SummaryByProvider(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT PRIMARY_PROVIDER, %2 AS PAYMENT_AMOUNT, %3 AS ADJUSTMENT_AMOUNT FROM %1 WHERE "
                                  "FLAG = 1 GROUP BY 1 ORDER BY 1 COLLATE NOCASE")
                       .arg(QStringLiteral("%1"), Exact("CASE WHEN ADJUSTED = 1 THEN 0 ELSE AMOUNT END"),
                            Exact("CASE WHEN ADJUSTED = 1 THEN AMOUNT ELSE 0 END")));
}

TSOAReply SummaryByDescription(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT PAYOR_NAME, PAYMENT_DESCRIPTION, %2 AS AMOUNT FROM %1 WHERE FLAG = 1 GROUP BY 1, "
                                  "2 ORDER BY 1 COLLATE NOCASE, 2 COLLATE NOCASE")
                       .arg(QStringLiteral("%1"), Exact("AMOUNT")));
}

// What the payments paid, by the age of the services they were applied to
// at the payment date (to 30, 60, 90, 120 days and older), and what is not
// applied yet. Unapplied money moved to another incident is still the money
// this payment received: it counts where it went, applied or not.
TSOAReply SummaryByAge(TKalmoraServer &server, TCall &call)
{
    const QString holders = KalmoraPaymentLedger::MoneyHoldersSql(QStringLiteral("X.HEADER_ID"));
    // Live lines on live charge lines; unapplied, the live lines applied to nothing.
    const QString applied =
        QStringLiteral("(SELECT %2 FROM PAYMENT PP JOIN TRANSACTION_FEE TF ON TF.ID = PP.TRANSACTIONFEE_ID JOIN "
                       "SERVICE_TRANSACTION T ON T.ID = TF.TRANSACTION_ID WHERE PP.PAYMENTHEADER_ID IN %4 AND "
                       "COALESCE(PP.DELETED, 'N') <> 'Y' AND %3%1)")
            .arg(QStringLiteral("%1"), KalmoraPaymentLedger::ExactSumSql(QStringLiteral("PP.AMOUNT")),
                 KalmoraPaymentLedger::LiveChargeLineCondition(QStringLiteral("TF"), QStringLiteral("T")), holders);
    const QString unapplied = KalmoraPaymentLedger::UnappliedSql(QStringLiteral("H.ID IN ") + holders);
    const auto aged = [&applied](int AFrom, int ATo) {
        QString range = QStringLiteral(" AND julianday(X.ACTIVITY_DATE) - julianday(T.SERVICE_DATE) >= %1").arg(AFrom);
        if (ATo > 0)
            range += QStringLiteral(" AND julianday(X.ACTIVITY_DATE) - julianday(T.SERVICE_DATE) <= %1").arg(ATo);
        return KalmoraPaymentLedger::ExactSumSql(applied.arg(range));
    };
    return Summary(server, call, AgeParams,
                   QStringLiteral("SELECT %2 AS AMOUNT0, %3 AS AMOUNT1, %4 AS AMOUNT2, %5 AS AMOUNT3, %6 AS AMOUNT4, "
                                  "%7 AS UNAPPLIED_AMOUNT FROM %1 GROUP BY 'all'")
                       .arg(QStringLiteral("%1"), aged(-100000, 30), aged(31, 60), aged(61, 90), aged(91, 120), aged(121, 0),
                            KalmoraPaymentLedger::ExactSumSql(unapplied)));
}

// ---------------------------------------------------------------- invoice journal

const QStringList InvoiceParams{QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DateType"),
                                QStringLiteral("PayorID"),    QStringLiteral("ClientID"),   QStringLiteral("InvoiceStyleID"),
                                QStringLiteral("ProviderID"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
                                QStringLiteral("ZoneID"),     QStringLiteral("UserID"),     QStringLiteral("ActionID"),
                                QStringLiteral("SecurityUserID")};

// The lines of issued invoices the call asks for, by service date (date type
// 1) or by the day the invoice was made (2). A service of a non-revenue
// ledger account has REVENUE_FLAG 0; provider 0 asks for services without one.
// A line is known by its service's fee, or, for a service without one, by
// the fee whose code the line names; one code reads one description, so a
// service is one line of the summary by service. Lines of no fee type are
// named as such.
QString InvoiceLines(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    DeclareParams(call, InvoiceParams);
    const bool byEntry = ParamID(call, QStringLiteral("DateType")) == 2;
    QStringList where{KalmoraPaymentLedger::IssuedInvoiceCondition(QStringLiteral("INV")),
                      QStringLiteral("%1 BETWEEN ? AND ?")
                          .arg(byEntry ? QStringLiteral("date(COALESCE(INV.CREATE_STAMP, INV.INVOICE_DATE))")
                                       : QStringLiteral("COALESCE(IL.SERVICE_DATE, T.SERVICE_DATE)"))};
    ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    // Style numbers start at 0: only -1 means every style.
    const int style = ParamID(call, QStringLiteral("InvoiceStyleID"));
    if (style >= 0) {
        where << QStringLiteral("COALESCE(INV.INVOICESTYLE_ID, -1) = ?");
        ABinds << style;
    }
    AddIdFilters(call,
                 {{"PayorID", "INV.PARTY_ID"},
                  {"ClientID", "INV.CLIENT_ID"},
                  {"ProviderID", "T.PROVIDER_ID", true},
                  {"DivisionID", "COALESCE(INV.DIVISION_ID, I.DIVISION_ID)"},
                  {"ZoneID", "C.ZONE_ID"},
                  {"UserID", "INV.CREATED_BY"}},
                 where, ABinds);
    // Each line stands at the office its service was given at, as on the
    // receivables and the service reports.
    const QString office = KalmoraPaymentLedger::InvoiceLineOfficeSql(QStringLiteral("IL"));
    AddIDCondition(call, QStringLiteral("LocationID"), QStringLiteral("COALESCE(%1, 0) = ?").arg(office), where,
                   ABinds);
    // A user who reports on himself sees only the lines of his own services.
    if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0) {
        where << QStringLiteral("COALESCE(T.PROVIDER_ID, 0) = ?");
        ABinds << own;
    }
    return QStringLiteral(
               "SELECT INV.INVOICE_NO AS INVOICE_NUMBER, INV.ID AS INVOICEHEADER_ID, %1 AS CLIENT_NAME, %2 AS "
               "PAYOR_NAME, '' AS CLAIM_NUMBER, INV.INVOICE_DATE AS ACTIVITY_DATE, date(COALESCE(INV.CREATE_STAMP, "
               "INV.INVOICE_DATE)) AS ENTRY_DATE, COALESCE(IL.SERVICE_DATE, T.SERVICE_DATE) AS SERVICE_DATE, "
               "COALESCE(NULLIF(%3, ''), '<UNASSIGNED PROVIDER>') AS PROVIDER_NAME, COALESCE(T.PROVIDER_ID, 0) AS "
               "PROVIDER_ID, "
               "COALESCE(F.CODE, '') AS FEE_CODE, COALESCE((SELECT X.DESCRIPTION FROM FEE X WHERE X.CODE = F.CODE "
               "ORDER BY X.ID LIMIT 1), NULLIF(IL.DESCRIPTION, ''), T.DESCRIPTION, '') AS FEE_DESCRIPTION, IL.AMOUNT, "
               "CASE WHEN COALESCE(L.REVENUE_ACCOUNT, 'Y') = 'N' THEN 0 ELSE 1 END AS REVENUE_FLAG, L.DESCRIPTION AS "
               "LEDGER_ACCOUNT, L.CODE AS LEDGER_CODE, COALESCE(CAST(%6 AS TEXT), '') AS LOCATION_CODE, "
               "1 AS SECTION_ID, "
               // A service's own counts (units, visits, items, minutes) go with its first line on an issued
               // invoice, whoever was billed, however often its balance moved and whichever period that
               // line falls in, so they add up once over any runs, as in revenue; a share's visits and
               // units are its payor's limits, no figure. A service entered without counts (a timed
               // visit) is one visit unless it is charged by items, minutes or units, and one item; a
               // line of no service is one item.
               "CASE WHEN %5 THEN COALESCE(T.UNITS, 0) ELSE 0 END AS U_QUANTITY, CASE WHEN T.ID IS NULL OR NOT %5 "
               "THEN 0 WHEN COALESCE(T.VISITS, 0) <> 0 THEN T.VISITS WHEN COALESCE(T.EXTENSIONTYPE_ID, "
               "F.EXTENSIONTYPE_ID, 0) NOT IN (7, 9, 10) THEN 1 ELSE 0 END AS V_QUANTITY, CASE WHEN %5 THEN "
               "COALESCE(NULLIF(T.QUANTITY, 0), 1) ELSE 0 END AS I_QUANTITY, CASE WHEN %5 THEN COALESCE(T.DURATION, "
               "0) ELSE 0 END AS DURATION, IL.ID AS RECORD_ID, "
               "COALESCE(U.NAME, '') AS USER_NAME, COALESCE(FT.ID, 0) AS FEETYPE_ID, COALESCE(FT.DESCRIPTION, "
               "'<NO FEE TYPE>') AS FEETYPE_DESCRIPTION FROM INVOICE_LINE IL JOIN INVOICE INV ON INV.ID = "
               "IL.INVOICE_ID "
               "LEFT JOIN TRANSACTION_FEE TF ON TF.ID = IL.TRANSACTIONFEE_ID LEFT JOIN SERVICE_TRANSACTION T ON T.ID = "
               "COALESCE(IL.TRANSACTION_ID, TF.TRANSACTION_ID) LEFT JOIN FEE F ON F.ID = COALESCE(T.FEE_ID, (SELECT "
               "MIN(X.ID) FROM FEE X WHERE X.CODE = TRIM(COALESCE(NULLIF(IL.DESCRIPTION, ''), T.DESCRIPTION)))) LEFT "
               "JOIN "
               "LEDGERACCOUNT L ON L.ID = F.LEDGERACCOUNT_ID LEFT JOIN FEE_TYPE FT ON FT.ID = F.FEE_TYPEID LEFT JOIN "
               "INCIDENT I ON I.ID = COALESCE(INV.INCIDENT_ID, T.INCIDENT_ID) LEFT JOIN CONTACT C ON C.ID = "
               "INV.CLIENT_ID LEFT JOIN CONTACT PC ON PC.ID = INV.PARTY_ID LEFT JOIN CONTACT PR ON PR.ID = "
               "T.PROVIDER_ID LEFT JOIN KALMORA_USERS U ON U.ID = INV.CREATED_BY WHERE %4")
        .arg(Name(QStringLiteral("C")), Name(QStringLiteral("PC")), Name(QStringLiteral("PR")),
             where.join(QStringLiteral(" AND ")),
             QStringLiteral("(T.ID IS NULL OR NOT EXISTS (SELECT 1 FROM INVOICE_LINE FL JOIN INVOICE FI ON FI.ID = "
                            "FL.INVOICE_ID WHERE FL.ID < IL.ID AND (FL.TRANSACTION_ID = T.ID OR (FL.TRANSACTION_ID "
                            "IS NULL AND FL.TRANSACTIONFEE_ID IN (SELECT FF.ID FROM TRANSACTION_FEE FF WHERE "
                            "FF.TRANSACTION_ID = T.ID))) AND %1))")
                 .arg(KalmoraPaymentLedger::IssuedInvoiceCondition(QStringLiteral("FI"))),
             office);
}

// ASelect over the invoice lines the call asks for.
TSOAReply InvoiceAnswer(TKalmoraServer &server, TCall &call, const QString &ASelect)
{
    return AnswerOver(server, call, InvoiceLines, ASelect);
}

TSOAReply InvoiceJournal(TKalmoraServer &server, TCall &call)
{
    return InvoiceAnswer(
        server, call,
        QStringLiteral("SELECT INVOICE_NUMBER, INVOICEHEADER_ID, CLIENT_NAME, PAYOR_NAME, CLAIM_NUMBER, ACTIVITY_DATE, "
                       "ENTRY_DATE, SERVICE_DATE, PROVIDER_NAME, FEE_CODE, FEE_DESCRIPTION, AMOUNT, REVENUE_FLAG, "
                       "LEDGER_ACCOUNT, LEDGER_CODE, LOCATION_CODE, SECTION_ID, U_QUANTITY, V_QUANTITY, I_QUANTITY, "
                       "DURATION, RECORD_ID, USER_NAME FROM %1 ORDER BY INVOICE_NUMBER, SERVICE_DATE, RECORD_ID"));
}

// The providers of the invoice lines, one batch each.
TSOAReply InvoiceJournalProviders(TKalmoraServer &server, TCall &call)
{
    return InvoiceAnswer(server, call,
                         QStringLiteral("SELECT DISTINCT PROVIDER_ID, PROVIDER_NAME FROM %1 ORDER BY PROVIDER_NAME COLLATE "
                                        "NOCASE, PROVIDER_ID"));
}

TSOAReply InvoiceJournalFeeType(TKalmoraServer &server, TCall &call)
{
    return InvoiceAnswer(
        server, call,
        QStringLiteral("SELECT FEETYPE_ID, FEETYPE_DESCRIPTION, U_QUANTITY, V_QUANTITY, I_QUANTITY, DURATION, AMOUNT, CASE "
                       "WHEN %3 = 0 THEN 0 ELSE ROUND(AMOUNT * 100.0 / %3, 2) END AS "
                       "PERCENTAGE FROM (SELECT FEETYPE_ID, FEETYPE_DESCRIPTION, SUM(U_QUANTITY) AS U_QUANTITY, "
                       "SUM(V_QUANTITY) AS V_QUANTITY, SUM(I_QUANTITY) AS I_QUANTITY, SUM(DURATION) AS DURATION, %2 AS "
                       "AMOUNT FROM %1 GROUP BY FEETYPE_ID, FEETYPE_DESCRIPTION) ORDER BY FEETYPE_DESCRIPTION")
            .arg(QStringLiteral("%1"), Exact("AMOUNT"),
                 KalmoraPaymentLedger::ExactSumOverSql(QStringLiteral("AMOUNT"), QStringLiteral("()"))));
}

// ---------------------------------------------------------------- compensation

const QStringList CompensationParams{
    QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DateType"),
    QStringLiteral("ServiceFrom"), QStringLiteral("ServiceTo"), QStringLiteral("IncludeAdjustments"),
    QStringLiteral("IncludeSalesTaxes"), QStringLiteral("ProviderID"), QStringLiteral("ZoneID"),
    QStringLiteral("ServiceID"),  QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
    QStringLiteral("ActionID"),   QStringLiteral("UserID")};

// The period condition by date type: 1 the service date, 2 the day it was
// entered, 3 a payment in the period (for services of the ServiceFrom..To
// span), 4 a daily note of the service signed in the period (same span).
QString CompensationPeriod(const TCall &call, QVariantList &ABinds)
{
    const QString start = ParamDay(call, QStringLiteral("StartDate"));
    const QString end = ParamDay(call, QStringLiteral("EndDate"));
    const int type = ParamID(call, QStringLiteral("DateType"));
    if (type == 1 || type == 2) {
        ABinds << start << end;
        return type == 1 ? QStringLiteral("T.SERVICE_DATE BETWEEN ? AND ?")
                         : QStringLiteral("date(COALESCE(T.CREATED_AT, T.SERVICE_DATE)) BETWEEN ? AND ?");
    }
    ABinds << ParamDay(call, QStringLiteral("ServiceFrom")) << ParamDay(call, QStringLiteral("ServiceTo")) << start << end;
    if (type == 3)
        return QStringLiteral("T.SERVICE_DATE BETWEEN ? AND ? AND EXISTS (SELECT 1 FROM PAYMENT PP JOIN PAYMENT_HEADER PH ON "
                              "PH.ID = PP.PAYMENTHEADER_ID JOIN TRANSACTION_FEE PF ON PF.ID = PP.TRANSACTIONFEE_ID WHERE "
                              "PF.TRANSACTION_ID = T.ID AND COALESCE(PP.DELETED, 'N') <> 'Y' AND COALESCE(PH.VOIDED, 'N') "
                              "<> 'Y' AND PH.PAYMENT_DATE BETWEEN ? AND ?)");
    return QStringLiteral("T.SERVICE_DATE BETWEEN ? AND ? AND EXISTS (SELECT 1 FROM PROGRESS_NOTE N WHERE N.INCIDENT_ID = "
                          "T.INCIDENT_ID AND N.SERVICE_DATE = T.SERVICE_DATE AND date(COALESCE(N.SIGN_TIMESTAMP, "
                          "N.SIGNATURE_STAMP)) BETWEEN ? AND ?)");
}

// One row per service the call asks for, with what its provider earns by
// the provider's compensation row for its fee: a percentage of the amount,
// a rate per hour, visit, item or unit, or a fixed rate (nothing without a
// row). Paid by period, the amount is what was paid in the period
// (adjustments too when asked); sales taxes are added when asked.
QString CompensationRows(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    DeclareParams(call, CompensationParams);
    using namespace KalmoraPaymentLedger;
    QStringList where{QStringLiteral("COALESCE(T.ALLOW_COMPENSATION, 'Y') <> 'N'"), CompensationPeriod(call, ABinds),
                      PostedServiceCondition()};
    AddIdFilters(call,
                 {{"ProviderID", "T.PROVIDER_ID", true},
                  {"ZoneID", "PR.ZONE_ID"},
                  {"ServiceID", "T.FEE_ID"},
                  {"DivisionID", "I.DIVISION_ID"},
                  {"LocationID", "T.SERVICELOCATION_ID"}},
                 where, ABinds);
    // A user who reports on himself sees only what his own services earn.
    if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0)
        where << QStringLiteral("COALESCE(T.PROVIDER_ID, 0) = %1").arg(own);
    const bool paid = ParamID(call, QStringLiteral("DateType")) == 3;
    // What the ledger charged on the service's live lines, or what the ledger
    // counts as paid on them (written off too when asked) in the period: as
    // of its last day less as of the day before it.
    QString amount = ServiceChargedSql();
    if (paid) {
        const QDate first = ParamDate(call, QStringLiteral("StartDate")), last = ParamDate(call, QStringLiteral("EndDate"));
        const TApplied kind = ParamYes(call, QStringLiteral("IncludeAdjustments")) ? TApplied::Both : TApplied::Payments;
        amount = QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE PF WHERE PF.TRANSACTION_ID = T.ID AND "
                                "COALESCE(PF.DELETED, 'N') <> 'Y')")
                     .arg(ExactSumSql(QStringLiteral("%1 - %2").arg(LineAppliedSql(kind, QStringLiteral("PF"), last),
                                                                  LineAppliedSql(kind, QStringLiteral("PF"),
                                                                                 first.addDays(-1)))));
    }
    if (ParamYes(call, QStringLiteral("IncludeSalesTaxes")))
        amount = QStringLiteral("(%1 + COALESCE(T.TAX, 0))").arg(amount);
    return QStringLiteral(
               "SELECT S.*, S.SERVICE_AMOUNT - S.COMPENSATION_AMOUNT AS MARGIN_AMOUNT FROM (SELECT %1 AS CLIENT_NAME, "
               "T.SERVICE_DATE, date(COALESCE(T.CREATED_AT, T.SERVICE_DATE)) AS ENTRY_DATE, CASE WHEN CP.BY_HOURLY = "
               "'Y' THEN ROUND(COALESCE(T.DURATION, 0) / 60.0, 2) WHEN CP.BY_VISIT = 'Y' THEN COALESCE(T.VISITS, 0) WHEN "
               "CP.BY_UNIT = 'Y' THEN COALESCE(T.UNITS, 0) ELSE COALESCE(T.QUANTITY, 1) END AS QUANTITY, CASE WHEN "
               "CP.BY_HOURLY = 'Y' THEN 'Hours' WHEN CP.BY_VISIT = 'Y' THEN 'Visits' WHEN CP.BY_UNIT = 'Y' THEN 'Units' "
               "ELSE 'Items' END AS QUANTITY_DESCRIPTION, COALESCE(T.DURATION, 0) AS DURATION, 1 AS DURATION_FLAG, "
               "(SELECT MAX(INV.INVOICE_NO) FROM INVOICE_LINE IL JOIN INVOICE INV ON INV.ID = IL.INVOICE_ID WHERE "
               "IL.TRANSACTION_ID = T.ID AND COALESCE(INV.DELETED, 'N') <> 'Y') AS INVOICE_NUMBER, COALESCE(F.CODE, '') "
               "AS FEE_CODE, COALESCE(F.DESCRIPTION, T.DESCRIPTION, '') AS FEE_DESCRIPTION, COALESCE(L.DESCRIPTION, '') "
               "AS LEDGER_ACCOUNT, COALESCE(L.CODE, '') AS LEDGER_CODE, I.DIVISION_ID, COALESCE(DV.DESCRIPTION, '') AS "
               "DIVISION_NAME, NULLIF(T.PROVIDER_ID, 0) AS PROVIDER_ID, COALESCE(NULLIF(%2, ''), '<UNASSIGNED PROVIDER>') AS "
               "PROVIDER_NAME, %3 AS SERVICE_AMOUNT, ROUND(CASE WHEN CP.BY_PERCENTAGE = 'Y' THEN %3 * CP.RATE / 100.0 "
               "WHEN CP.BY_HOURLY = 'Y' THEN CP.RATE * COALESCE(T.DURATION, 0) / 60.0 WHEN CP.BY_VISIT = 'Y' THEN "
               "CP.RATE * COALESCE(T.VISITS, 0) WHEN CP.BY_QUANTITY = 'Y' THEN CP.RATE * COALESCE(T.QUANTITY, 1) WHEN "
               "CP.BY_UNIT = 'Y' THEN CP.RATE * COALESCE(T.UNITS, 0) WHEN CP.BY_FIXEDRATE = 'Y' THEN CP.RATE ELSE 0 "
               "END, 2) AS COMPENSATION_AMOUNT, COALESCE(PV.EMPLOYEE_NO, '') AS PROVIDER_EMPNO, "
               "COALESCE(CAST(T.SERVICELOCATION_ID AS TEXT), '') AS LOCATION_CODE, T.ID AS REFERENCE_NO, L.ID AS "
               "GL_ACCOUNTNO, COALESCE(L.REVENUE_ACCOUNT, '') AS REVENUE_ACCOUNT, COALESCE(F.FEE_TYPEID, 0) AS "
               "FEETYPE_ID, COALESCE(FT.DESCRIPTION, '') AS FEETYPE_DESCRIPTION FROM SERVICE_TRANSACTION T JOIN "
               "INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CONTACT PR ON "
               "PR.ID = T.PROVIDER_ID LEFT JOIN PROVIDER PV ON PV.ID = T.PROVIDER_ID LEFT JOIN COMPENSATION CP ON "
               "CP.PROVIDER_ID = T.PROVIDER_ID AND CP.FEE_ID = T.FEE_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN "
               "LEDGERACCOUNT L ON L.ID = COALESCE(CP.LEDGERACCOUNT_ID, F.LEDGERACCOUNT_ID) LEFT JOIN FEE_TYPE FT ON "
               "FT.ID = F.FEE_TYPEID LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID WHERE %4) S")
        .arg(Name(QStringLiteral("C")), Name(QStringLiteral("PR")), amount, where.join(QStringLiteral(" AND ")));
}

TSOAReply CompensationAnswer(TKalmoraServer &server, TCall &call, const QString &ASelect)
{
    return AnswerOver(server, call, CompensationRows, ASelect);
}

// The rows of the report and of its export file.
TSOAReply CompensationReport(TKalmoraServer &server, TCall &call)
{
    return CompensationAnswer(
        server, call,
        QStringLiteral("SELECT CLIENT_NAME, SERVICE_DATE, ENTRY_DATE, QUANTITY, QUANTITY_DESCRIPTION, DURATION, "
                       "DURATION_FLAG, INVOICE_NUMBER, FEE_CODE, FEE_DESCRIPTION, LEDGER_ACCOUNT, LEDGER_CODE, DIVISION_ID, "
                       "DIVISION_NAME, PROVIDER_NAME, SERVICE_AMOUNT, COMPENSATION_AMOUNT, PROVIDER_EMPNO, LOCATION_CODE, "
                       "REFERENCE_NO, GL_ACCOUNTNO, REVENUE_ACCOUNT, MARGIN_AMOUNT, FEETYPE_ID, FEETYPE_DESCRIPTION FROM %1 "
                       "ORDER BY PROVIDER_NAME COLLATE NOCASE, SERVICE_DATE, CLIENT_NAME COLLATE NOCASE, REFERENCE_NO"));
}

// The providers of the period; services without one are one line with no ID.
TSOAReply CompensationProviders(TKalmoraServer &server, TCall &call)
{
    return CompensationAnswer(server, call,
                              QStringLiteral("SELECT DISTINCT PROVIDER_ID, PROVIDER_NAME FROM %1 ORDER BY PROVIDER_ID IS "
                                             "NULL, PROVIDER_NAME COLLATE NOCASE"));
}

TSOAReply CompensationReportFeeType(TKalmoraServer &server, TCall &call)
{
    return CompensationAnswer(
        server, call,
        QStringLiteral("SELECT FEETYPE_ID, FEETYPE_DESCRIPTION, GROUP_CONCAT(QUANTITY_TEXT, ', ') AS QUANTITY_LIST, "
                       "SUM(DURATION) AS DURATION, %2 AS SERVICE_AMOUNT, %3 AS COMPENSATION_AMOUNT, %4 AS MARGIN_AMOUNT "
                       "FROM (SELECT FEETYPE_ID, FEETYPE_DESCRIPTION, SUM(QUANTITY) || ' ' || QUANTITY_DESCRIPTION AS "
                       "QUANTITY_TEXT, SUM(DURATION) AS DURATION, %2 AS SERVICE_AMOUNT, %3 AS COMPENSATION_AMOUNT, %4 AS "
                       "MARGIN_AMOUNT FROM %1 GROUP BY FEETYPE_ID, FEETYPE_DESCRIPTION, QUANTITY_DESCRIPTION) GROUP BY "
                       "FEETYPE_ID, FEETYPE_DESCRIPTION ORDER BY FEETYPE_DESCRIPTION")
            .arg(QStringLiteral("%1"), Exact("SERVICE_AMOUNT"), Exact("COMPENSATION_AMOUNT"), Exact("MARGIN_AMOUNT")));
}

// "Description=ID" lines of the ledger accounts not archived, by code.
TSOAReply LedgerAccountList(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    TSOAReply reply;
    reply.Value = KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT TRIM(COALESCE(CODE || ' ', '') || COALESCE(DESCRIPTION, '')), ID FROM "
                               "LEDGERACCOUNT WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY CODE, DESCRIPTION"));
    return reply;
}

void Register(TKalmoraServer &server)
{
    // The journals' "UserID" is the entering user their options pick.
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Report, "PaymentJournal", PaymentJournal, ReportRight({KalmoraScreens::PaymentJournalReport}).ChoosingUser()},
                    {Report, "PaymentJournalSummaryByMethod", SummaryByMethod, ReportRight({KalmoraScreens::PaymentJournalReport, KalmoraScreens::OperationsSummaryReport, KalmoraScreens::DailyReconciliationReport}).ChoosingUser()},
                    {Report, "PaymentJournalSummaryByAge", SummaryByAge, ReportRight({KalmoraScreens::PaymentJournalReport, KalmoraScreens::OperationsSummaryReport}).ChoosingUser()},
                    {Report, "PaymentJournalSummaryByLedgerAccount", SummaryByLedgerAccount, ReportRight({KalmoraScreens::PaymentJournalReport}).ChoosingUser()},
                    {Report, "PaymentJournalSummaryByProvider", SummaryByProvider, ReportRight({KalmoraScreens::PaymentJournalReport}).ChoosingUser()},
                    {Report, "PaymentJournalSummaryByPaymentDescription", SummaryByDescription, ReportRight({KalmoraScreens::PaymentJournalReport}).ChoosingUser()},
                    {Report, "InvoiceJournal", InvoiceJournal, ReportRight({KalmoraScreens::InvoiceJournalReport}).ChoosingUser()},
                    {Report, "InvoiceJournalProviders", InvoiceJournalProviders, ReportRight({KalmoraScreens::InvoiceJournalReport}).ChoosingUser()},
                    {Report, "InvoiceJournalFeeType", InvoiceJournalFeeType, ReportRight({KalmoraScreens::InvoiceJournalReport}).ChoosingUser()},
                    {Report, "CompensationProviders", CompensationProviders, ReportRight({KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport})},
                    {Report, "CompensationReport", CompensationReport, ReportRight({KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport})},
                    {Report, "CompensationExpReport", CompensationReport, ReportRight({KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport})},
                    {Report, "CompensationReportFeeType", CompensationReportFeeType, ReportRight({KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport})},
                    {Lookup, "LedgerAccountList", LedgerAccountList,
                     SessionRead("the ledger accounts a report's options pick from")},
                });
}

// The Harbor Clinic's day three days ago: payor "Northwind Mutual" pays
// $200.00 by cheque ("EOB 7781") for Aiden Kerr, who pays $35.25 in cash,
// and $15.00 of the payor's share is written off. Dana Moss's services are
// on two invoices, A to the payor ($40.00, $40.00 and $25.00) and B to the
// client ($60.00); Simone Hale, paid 50% of what she charges, treats him for
// $120.00 and $80.00. A division, client, payor and providers of their own
// keep these rows out of what other demo days add up to. Only the fees of
// the built-in demo are used: the other areas' fees may come later.
void LoadDemoServices(QSqlDatabase &db)
{
    const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
        return SQLExec(db, QLatin1String(ASql), ABinds);
    };
    for (const auto &[id, last, first] : {std::tuple{70903, "Moss", "Dana"}, std::tuple{70904, "Hale", "Simone"}})
        exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, COUNTRY_ID, CITY, DELETED) "
             "VALUES (?, 'PR', ?, ?, ?, 2, 'Springfield', 'N')",
             {id, QLatin1String(last), QLatin1String(first), QLatin1String(last) + QStringLiteral(", ") + QLatin1String(first)});
    const struct
    {
        int ID, Provider, Party, Invoice;
        const char *Fee, *Amount;
    } services[] = {{70941, 70903, 70902, 97901, "97112", "40.00"}, {70942, 70903, 70902, 97901, "97112", "40.00"},
                    {70943, 70903, 70902, 97901, "97035", "25.00"}, {70944, 70903, 70901, 97902, "E0730", "60.00"},
                    {70945, 70904, 70901, 0, "97112", "120.00"},    {70946, 70904, 70901, 0, "97035", "80.00"}};
    for (const auto &c : services) {
        exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
             "SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, ALLOW_COMPENSATION, CREATED_BY) "
             "SELECT ?, 70911, date('now', '-3 days'), (SELECT MIN(ID) FROM FEE WHERE CODE = ?), COALESCE((SELECT "
             "DESCRIPTION FROM FEE WHERE CODE = ?), ?), ?, 1, 30, 1, 1, 1, ?, ?, 'Y', 1",
             {c.ID, QLatin1String(c.Fee), QLatin1String(c.Fee), QLatin1String(c.Fee), c.Provider, QLatin1String(c.Amount),
              QLatin1String(c.Amount)});
        exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) VALUES (?, ?, ?, "
             "?, 1, 1, 'Y')",
             {c.ID * 10, c.ID, c.Party, QLatin1String(c.Amount)});
    }
    // Invoice IDs of their own, low: the IDs the other demo invoices take
    // after them stay small and below those the tests add.
    for (const auto &[id, number, party, amount] :
         {std::tuple{10, 97901, 70902, "105.00"}, std::tuple{11, 97902, 70901, "60.00"}}) {
        exec("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, "
             "INVOICESTYLE_ID, DIVISION_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED, CREATED_BY, "
             "CREATE_STAMP) SELECT ?, ?, 0, date('now', '-3 days'), 70901, 70911, ?, 2, DIVISION_ID, 1, ?, ?, 'Y', 'N', 1, "
             "datetime('now', '-3 days') FROM INCIDENT WHERE ID = 70911",
             {id, number, party, QLatin1String(amount), QLatin1String(amount)});
        const QVariant invoice = id;
        for (const auto &c : services)
            if (c.Invoice == number)
                exec("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                     "DESCRIPTION, AMOUNT) SELECT ?, T.ID, ?, T.SERVICE_DATE, T.DESCRIPTION, T.AMOUNT FROM "
                     "SERVICE_TRANSACTION T WHERE T.ID = ?",
                     {invoice, c.ID * 10, c.ID});
    }
    for (const char *fee : {"97112", "97035"})
        exec("INSERT OR REPLACE INTO COMPENSATION (PROVIDER_ID, FEE_ID, BY_HOURLY, BY_VISIT, BY_QUANTITY, BY_FIXEDRATE, "
             "BY_PERCENTAGE, BY_UNIT, RATE) SELECT 70904, ID, 'N', 'N', 'N', 'N', 'Y', 'N', '50' FROM FEE WHERE CODE = ?",
             {QLatin1String(fee)});
}

void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIVISION WHERE DESCRIPTION = 'Harbor Clinic'")).toInt() > 0)
            return;
        InTransaction(db, [&] {
            const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
                return SQLExec(db, QLatin1String(ASql), ABinds);
            };
            for (const auto &[code, description, style] :
                 {std::tuple{"CASH", "Cash", "P"}, std::tuple{"CHEQUE", "Cheque", "P"}, std::tuple{"WO", "Write-off", "A"}})
                exec("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID, DELETED) SELECT ?, ?, ?, NULL, 'N' "
                     "WHERE NOT EXISTS (SELECT 1 FROM PAYMENTMETHOD WHERE CODE = ?)",
                     {QLatin1String(code), QLatin1String(description), QLatin1String(style), QLatin1String(code)});
            exec("INSERT INTO DIVISION (CODE, DESCRIPTION, DELETED) VALUES ('HARB', 'Harbor Clinic', 'N')");
            // Record IDs far above those of the other demo rows and of what tests add.
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                 "LOCATION_ID, DELETED) VALUES (70901, 'PT', 'Kerr', 'Aiden', 'Kerr, Aiden', 'Springfield', 2, 1, 'N')");
            exec("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (70901, '7901', "
                 "'1986-03-14', 'M', 1)");
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, COUNTRY_ID, CITY, DELETED) VALUES "
                 "(70902, 'PA', 'Northwind Mutual', 'Northwind Mutual', 2, 'Springfield', 'N')");
            exec("INSERT INTO PAYOR (ID) VALUES (70902)");
            exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DIVISION_ID, SERVICELOCATION_ID, "
                 "BILLINGLOCATION_ID) SELECT 70911, 70901, 'Lumbar strain', date('now', '-10 days'), ID, 1, 1 FROM DIVISION WHERE "
                 "DESCRIPTION = 'Harbor Clinic'");
            LoadDemoServices(db);
            // Payment IDs as they come: a high one would push the IDs of the
            // payments other areas add later. Each payment's lines are its
            // money, as payment entry writes them: Northwind's cheque pays
            // 90.00 of invoice 97901 and holds the rest unapplied, its
            // contractual write-off settles the 15.00 left of that invoice,
            // and the client's cash goes to his own invoice 97902.
            const struct
            {
                int Party;
                const char *Method, *Amount, *Description, *WriteOff;
                std::initializer_list<std::pair<int, const char *>> Applied; // charge line, amount
            } payments[] = {
                {70902, "CHEQUE", "200.00", "EOB 7781", "N", {{709410, "40.00"}, {709420, "40.00"}, {709430, "10.00"}}},
                {70901, "CASH", "35.25", "Paid at the desk", "N", {{709440, "35.25"}}},
                {70902, "WO", "15.00", "Contractual write-off", "Y", {{709430, "15.00"}}}};
            for (const auto &p : payments) {
                exec("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                     "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, COMMITTED, CREATED_BY, CREATED_AT) VALUES ("
                     "70901, 70911, ?, 1, date('now', '-3 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?), ?, ?, "
                     "?, 'Y', 1, datetime('now', '-3 days'))",
                     {p.Party, QLatin1String(p.Method), QLatin1String(p.Amount), QLatin1String(p.Description),
                      QLatin1String(p.WriteOff)});
                const QVariant header = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
                Currency unapplied = Currency::Parse(QLatin1String(p.Amount));
                QList<std::pair<QVariant, Currency>> lines;
                for (const auto &[fee, amount] : p.Applied) {
                    lines.append({fee, Currency::Parse(QLatin1String(amount))});
                    unapplied -= lines.last().second;
                }
                if (unapplied != Currency())
                    lines.append({QVariant(), unapplied});
                for (const auto &[fee, amount] : std::as_const(lines))
                    exec("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED, "
                         "CREATED_BY, CREATED_AT) VALUES (?, ?, ?, date('now', '-3 days'), 'N', 1, datetime('now', "
                         "'-3 days'))",
                         {header, fee, amount.ToString()});
            }
            KalmoraPaymentLedger::RefreshInvoiceBalances(db, {709410, 709420, 709430, 709440});
        });
    });
}

} // namespace KalmoraServerJournalReportsArea

namespace {
const TKalmoraServerAreaRegistrar JournalReportsArea({"JournalReports", nullptr,
                                                     KalmoraServerJournalReportsArea::Register,
                                                     KalmoraServerJournalReportsArea::LoadDemo});
} // namespace
