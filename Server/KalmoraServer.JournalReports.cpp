// The journal reports of the development server: the payment journal with
// its summaries by method, age, ledger account, provider and payment
// description, and the ledger account list its options screen offers.
// Every query names its filters as parameters and is refused without the
// access right of the asking report ("ActionID") at the chosen office.
#include "Exceptions.h"
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QSqlQuery>

namespace KalmoraServerJournalReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;

const QString Report = QStringLiteral("SERVICE_REPORT");
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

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

// An ID filter: -1 (or not sent) filters nothing.
void AddIdFilter(const TCall &call, const char *AParam, const char *AColumn, QStringList &AWhere, QVariantList &ABinds)
{
    const int id = ParamID(call, QLatin1String(AParam));
    if (id > 0) {
        AWhere << QStringLiteral("%1 = ?").arg(QLatin1String(AColumn));
        ABinds << id;
    }
}

// The conditions of the payment headers H (with method M, ledger account L,
// incident I, client contact C and payor P) that the call asks for: the
// period by the date type, the payor range (bit 1 the clients' own payments,
// bit 2 the payors'), the method style (bit 1 payments, bit 2 adjustments;
// 0 when one method is chosen, which decides), the description pattern and
// the ID filters. Voided payments only with ADeleted.
QString Conditions(TKalmoraServer &server, const TCall &call, bool ADeleted, QVariantList &ABinds)
{
    const int location = ParamID(call, QStringLiteral("LocationID"));
    if (!server.HasRight(call.Session, {ParamID(call, QStringLiteral("ActionID"))}, 0x8000, location > 0 ? location : 0))
        throw Exception(QStringLiteral("You are not allowed to access this report at this location."));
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
    if (!ADeleted)
        where << QStringLiteral("COALESCE(H.VOIDED, 'N') <> 'Y'");
    if (ParamYes(call, QStringLiteral("ShowReversalsOnly")))
        where << QStringLiteral("H.REVERSAL_OF IS NOT NULL");
    // A description of separators only filters nothing, as an empty one.
    const QString pattern = VarToStr(call.HasParam(QStringLiteral("PaymentDesc")) ? call.Param(QStringLiteral("PaymentDesc"))
                                                                                   : QVariant());
    if (!pattern.isEmpty() && pattern != QLatin1String("%")) {
        where << QStringLiteral("UPPER(COALESCE(H.DESCRIPTION, '')) LIKE ?");
        ABinds << pattern.toUpper();
    }
    const int status = ParamID(call, QStringLiteral("CollectionStatusID"));
    if (status >= 0) {
        where << QStringLiteral("COALESCE(I.COLLECTIONSTATUS_ID, 0) = ?");
        ABinds << status;
    }
    static const std::pair<const char *, const char *> ids[] = {
        {"PayorID", "H.PARTY_ID"},          {"ClientID", "H.CLIENT_ID"},         {"LedgerAccountID", "M.LEDGERACCOUNT_ID"},
        {"PaymentMethodID", "H.PAYMENTMETHOD_ID"}, {"ProviderID", "I.PRIMARY_PROVIDERID"}, {"DivisionID", "I.DIVISION_ID"},
        {"LocationID", "H.LOCATION_ID"},    {"NetworkID", "PY.NETWORK_ID"},      {"ZoneID", "C.ZONE_ID"},
        {"UserID", "H.CREATED_BY"}};
    for (const auto &[param, column] : ids)
        AddIdFilter(call, param, column, where, ABinds);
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
               "COALESCE(%3, '<UNASSIGNED PROVIDER>') AS PRIMARY_PROVIDER, H.ID AS HEADER_ID "
               "FROM PAYMENT_HEADER H LEFT JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID LEFT JOIN LEDGERACCOUNT L "
               "ON L.ID = M.LEDGERACCOUNT_ID LEFT JOIN INCIDENT I ON I.ID = H.INCIDENT_ID LEFT JOIN DIVISION DV ON "
               "DV.ID = I.DIVISION_ID LEFT JOIN CONTACT C ON C.ID = H.CLIENT_ID LEFT JOIN CONTACT PC ON PC.ID = "
               "COALESCE(H.PARTY_ID, H.CLIENT_ID) LEFT JOIN PAYOR PY ON PY.ID = H.PARTY_ID LEFT JOIN CONTACT PR ON "
               "PR.ID = I.PRIMARY_PROVIDERID LEFT JOIN KALMORA_USERS U ON U.ID = H.CREATED_BY WHERE %6")
        .arg(Name(QStringLiteral("PC")), Name(QStringLiteral("C")), Name(QStringLiteral("PR")), ClientPaid, Adjustment,
             AConditions);
}

TSOAReply Answer(TKalmoraServer &server, TCall &call, const QString &ASql, const QVariantList &ABinds)
{
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(db, ASql, ABinds, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// One summary over the payments the call asks for (voided ones only when it
// asks for deleted payments): ASelect reads the rows as X.
TSOAReply Summary(TKalmoraServer &server, TCall &call, const QStringList &AParams, const QString &ASelect)
{
    CheckParams(call, AParams);
    QVariantList binds;
    const QString rows = Payments(Conditions(server, call, ParamYes(call, QStringLiteral("ShowDeletedPayments")), binds));
    return Answer(server, call, ASelect.arg(QStringLiteral("(%1) X").arg(rows)), binds);
}

// Deleted payments show with FLAG 0, outside every total; the time of the
// deletion is not kept, so its stamp stays empty.
TSOAReply PaymentJournal(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT ROW_ID, PAYOR_ID, PAYOR_NAME, CLIENT_ID, CLIENT_NAME, ACTIVITY_DATE, ENTRY_DATE, "
                                  "PAYMENTMETHOD_ID, PAYMENT_METHOD, PAYMENT_DESCRIPTION, LEDGER_ACCOUNT, LEDGER_CODE, "
                                  "AMOUNT, FLAG, LOCATION_CODE, DIVISION_ID, DIVISION_NAME, USER_NAME, NULL AS "
                                  "DELETE_STAMP, '' AS DELETEBY_USER FROM %1 ORDER BY ACTIVITY_DATE, PAYMENT_METHOD, "
                                  "PAYOR_NAME COLLATE NOCASE, ROW_ID"));
}

TSOAReply SummaryByMethod(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT PAYMENT_METHOD, LEDGER_ACCOUNT, COUNT(*) AS QUANTITY, SUM(CASE WHEN CLIENT_PAID "
                                  "= 1 THEN AMOUNT ELSE 0 END) AS CLIENT_CHARGE, SUM(CASE WHEN CLIENT_PAID = 0 THEN AMOUNT "
                                  "ELSE 0 END) AS PAYOR_CHARGE, SUM(AMOUNT) AS AMOUNT, SUM(CASE WHEN ADJUSTED = 1 THEN 0 "
                                  "ELSE AMOUNT END) AS PAYMENT_AMOUNT, SUM(CASE WHEN ADJUSTED = 1 THEN AMOUNT ELSE 0 END) "
                                  "AS ADJUSTMENT_AMOUNT FROM %1 WHERE FLAG = 1 GROUP BY 1, 2 ORDER BY 1"));
}

TSOAReply SummaryByLedgerAccount(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT LEDGER_CODE, LEDGER_ACCOUNT, SUM(AMOUNT) AS AMOUNT FROM %1 WHERE FLAG = 1 "
                                  "GROUP BY 1, 2 ORDER BY 1, 2"));
}

TSOAReply SummaryByProvider(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT PRIMARY_PROVIDER, SUM(CASE WHEN ADJUSTED = 1 THEN 0 ELSE AMOUNT END) AS "
                                  "PAYMENT_AMOUNT, SUM(CASE WHEN ADJUSTED = 1 THEN AMOUNT ELSE 0 END) AS "
                                  "ADJUSTMENT_AMOUNT FROM %1 WHERE FLAG = 1 GROUP BY 1 ORDER BY 1 COLLATE NOCASE"));
}

TSOAReply SummaryByDescription(TKalmoraServer &server, TCall &call)
{
    return Summary(server, call, JournalParams,
                   QStringLiteral("SELECT PAYOR_NAME, PAYMENT_DESCRIPTION, SUM(AMOUNT) AS AMOUNT FROM %1 WHERE FLAG = 1 "
                                  "GROUP BY 1, 2 ORDER BY 1 COLLATE NOCASE, 2 COLLATE NOCASE"));
}

// What the payments paid, by the age of the services they were applied to
// at the payment date (to 30, 60, 90, 120 days and older), and what is not
// applied yet.
TSOAReply SummaryByAge(TKalmoraServer &server, TCall &call)
{
    const QString applied =
        QStringLiteral("COALESCE((SELECT SUM(PP.AMOUNT) FROM PAYMENT PP JOIN TRANSACTION_FEE TF ON TF.ID = "
                       "PP.TRANSACTIONFEE_ID JOIN SERVICE_TRANSACTION T ON T.ID = TF.TRANSACTION_ID WHERE "
                       "PP.PAYMENTHEADER_ID = X.HEADER_ID AND COALESCE(PP.DELETED, 'N') <> 'Y'%1), 0)");
    const auto aged = [&applied](int AFrom, int ATo) {
        QString range = QStringLiteral(" AND julianday(X.ACTIVITY_DATE) - julianday(T.SERVICE_DATE) >= %1").arg(AFrom);
        if (ATo > 0)
            range += QStringLiteral(" AND julianday(X.ACTIVITY_DATE) - julianday(T.SERVICE_DATE) <= %1").arg(ATo);
        return QStringLiteral("SUM(%1)").arg(applied.arg(range));
    };
    return Summary(server, call, AgeParams,
                   QStringLiteral("SELECT %2 AS AMOUNT0, %3 AS AMOUNT1, %4 AS AMOUNT2, %5 AS AMOUNT3, %6 AS AMOUNT4, "
                                  "SUM(X.AMOUNT - %7) AS UNAPPLIED_AMOUNT FROM %1 GROUP BY 'all'")
                       .arg(QStringLiteral("%1"), aged(-100000, 30), aged(31, 60), aged(61, 90), aged(91, 120), aged(121, 0),
                            applied.arg(QString())));
}

// "Description=ID" lines of the ledger accounts not archived, by code.
TSOAReply LedgerAccountList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    TSOAReply reply;
    reply.Value = KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT TRIM(COALESCE(CODE || ' ', '') || COALESCE(DESCRIPTION, '')), ID FROM "
                               "LEDGERACCOUNT WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY CODE, DESCRIPTION"));
    return reply;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Report, "PaymentJournal", PaymentJournal},
                    {Report, "PaymentJournalSummaryByMethod", SummaryByMethod},
                    {Report, "PaymentJournalSummaryByAge", SummaryByAge},
                    {Report, "PaymentJournalSummaryByLedgerAccount", SummaryByLedgerAccount},
                    {Report, "PaymentJournalSummaryByProvider", SummaryByProvider},
                    {Report, "PaymentJournalSummaryByPaymentDescription", SummaryByDescription},
                    {Lookup, "LedgerAccountList", LedgerAccountList},
                });
}

// The Harbor Clinic's day three days ago: payor "Northwind Mutual" pays
// $200.00 by cheque ("EOB 7781") for Aiden Kerr, who pays $35.25 in cash,
// and $15.00 of the payor's share is written off. A division, client and
// payor of their own keep these rows out of what other demo days add up to.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIVISION WHERE DESCRIPTION = 'Harbor Clinic'")).toInt() > 0)
            return;
        db.transaction();
        try {
            const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
                return SQLExec(db, QLatin1String(ASql), ABinds);
            };
            for (const auto &[code, description, style] :
                 {std::tuple{"CASH", "Cash", "P"}, std::tuple{"CHEQUE", "Cheque", "P"}, std::tuple{"WO", "Write-off", "A"}})
                exec("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID, DELETED) SELECT ?, ?, ?, NULL, 'N' "
                     "WHERE NOT EXISTS (SELECT 1 FROM PAYMENTMETHOD WHERE CODE = ?)",
                     {QLatin1String(code), QLatin1String(description), QLatin1String(style), QLatin1String(code)});
            exec("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (70900, 'HARB', 'Harbor Clinic', 'N')");
            // Record IDs far above those of the other demo rows and of what tests add.
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                 "LOCATION_ID, DELETED) VALUES (70901, 'PT', 'Kerr', 'Aiden', 'Kerr, Aiden', 'Springfield', 2, 1, 'N')");
            exec("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (70901, '7901', "
                 "'1986-03-14', 'M', 1)");
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, COUNTRY_ID, CITY, DELETED) VALUES "
                 "(70902, 'PA', 'Northwind Mutual', 'Northwind Mutual', 2, 'Springfield', 'N')");
            exec("INSERT INTO PAYOR (ID) VALUES (70902)");
            exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DIVISION_ID, SERVICELOCATION_ID, "
                 "BILLINGLOCATION_ID) VALUES (70911, 70901, 'Lumbar strain', date('now', '-10 days'), 70900, 1, 1)");
            const struct
            {
                int ID, Party;
                const char *Method, *Amount, *Description, *WriteOff;
            } payments[] = {{70931, 70902, "CHEQUE", "200.00", "EOB 7781", "N"},
                            {70932, 70901, "CASH", "35.25", "Paid at the desk", "N"},
                            {70933, 70902, "WO", "15.00", "Contractual write-off", "Y"}};
            for (const auto &p : payments)
                exec("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                     "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, COMMITTED, CREATED_BY, CREATED_AT) VALUES (?, "
                     "70901, 70911, ?, 1, date('now', '-3 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?), ?, ?, "
                     "?, 'Y', 1, datetime('now', '-3 days'))",
                     {p.ID, p.Party, QLatin1String(p.Method), QLatin1String(p.Amount), QLatin1String(p.Description),
                      QLatin1String(p.WriteOff)});
        } catch (...) {
            db.rollback();
            throw;
        }
        db.commit();
    });
}

} // namespace KalmoraServerJournalReportsArea

namespace {
const TKalmoraServerAreaRegistrar JournalReportsArea({"JournalReports", nullptr,
                                                     KalmoraServerJournalReportsArea::Register,
                                                     KalmoraServerJournalReportsArea::LoadDemo});
} // namespace
