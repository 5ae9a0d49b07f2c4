// Charge posting on the development server: the rule rows of a charge with
// what each party has used so far, the coding-edit (CCI) check, and the
// transaction, its fee lines, provider splits and statistics as the client
// sends them.
#include "Accounts/KalmoraServer.ChargeRules.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.PostingRights.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Exceptions.h"
#include "Variants.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSqlQuery>

#include <functional>

namespace KalmoraServerChargePostingArea {

using TCall = TKalmoraServer::TCall;

// Namespace-scope objects in one source file are initialised in the order they are defined, so
// this string is ready before Registrar at the end of the namespace is constructed.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// One column as the schema and the rule queries need it. Both members point at string literals, so
// copying a TColumn into another list copies two pointers and nothing has to be freed.
struct TColumn
{
    // Spliced into SQL between double quotes, and compared in upper case with the columns a table
    // already has, so it must be written in upper case.
    const char *Name;
    // More than a declaration: IncidentRulesSql compares this text with "VARCHAR(1)" to decide
    // that a column without a value of its own defaults to 'N' instead of NULL. Changing a flag's
    // declared length changes that default too.
    const char *Type;
};

using KalmoraServerAreaHelpers::EnsureTable;

// The columns of the rule rows, in the order the client's declaration lists them.
const std::initializer_list<TColumn> RuleColumns = {
    {"CLIENT_ID", "INTEGER"},
    {"PARTY_ID", "INTEGER"},
    {"PARTY_NAME", "VARCHAR(128)"},
    {"INVOICESTYLE_ID", "INTEGER"},
    {"RULE_PERCENTAGE", "CURRENCY"},
    {"RULE_TOTALAMOUNT", "CURRENCY"},
    {"RULE_AMOUNTPERDAY", "CURRENCY"},
    {"RULE_UNITPERDAY", "CURRENCY"},
    {"RULE_VISITS", "INTEGER"},
    {"RULE_UNITS", "CURRENCY"},
    {"RULE_COVERAGEFROM", "DATE"},
    {"RULE_COVERAGETO", "DATE"},
    {"RULE_DEDUCTIBLE", "CURRENCY"},
    {"RULE_COPAY", "CURRENCY"},
    {"RULE_ACTION", "VARCHAR(2)"},
    {"WARNING", "VARCHAR(1)"},
    {"ALWAYS_CHARGE", "VARCHAR(1)"},
    {"DIAGNOSIS_REQUIRED", "VARCHAR(1)"},
    {"BODYPART_REQUIRED", "VARCHAR(1)"},
    {"INJURY_REQUIRED", "VARCHAR(1)"},
    {"SERVICELOCATION_REQUIRED", "VARCHAR(1)"},
    {"CHARGE_TO_CLIENT_ONLY", "VARCHAR(1)"},
    {"TOTAL_USED_AMOUNT", "CURRENCY"},
    {"TOTAL_USED_VISITS", "CURRENCY"},
    {"TOTAL_USED_UNITS", "CURRENCY"},
    {"TOTAL_USED_DEDUCTIBLE", "CURRENCY"},
    {"TOTAL_USED_TODATE", "CURRENCY"},
    {"TOTAL_UNIT_TODATE", "CURRENCY"},
    {"TOTAL_COPAY_TODATE", "CURRENCY"},
    {"TAX_EXEMPT", "VARCHAR(1)"},
    {"ENABLE_CCI_CHECKING", "VARCHAR(1)"},
    {"PREDICTIVE_AMOUNT", "CURRENCY"},
    {"PREDICTIVE_AMOUNT_4", "CURRENCY"},
    {"USE_PREDICTIVEAMOUNT", "VARCHAR(1)"},
    {"MAX_DEDUCTIBLE", "CURRENCY"},
};

// The position is the protocol: argument i of "CreateTransactionFee" lands in column i.
// TRANSACTION_ID has to stay first, because CreateTransactionPart takes values[0] as the service
// the line belongs to. Register states the length 14 again, so a column added here must be counted
// there as well.
const char *const FeeColumns[14] = {"TRANSACTION_ID", "PARTY_ID", "AMOUNT", "AMOUNT_4", "VISITS", "UNITS",
                                    "CLIENT_DEDUCTIBLE", "CLIENT_COPAY", "INVOICESTYLE_ID", "TAX_EXEMPT",
                                    "PREDICTIVE_AMOUNT", "PREDICTIVE_AMOUNT_4", "POSTED", "SOURCE_ID"};

// Can be run again on an existing database: stored tables are created only when absent and
// BILLING_RULE gains the columns it lacks, while the scratch table is rebuilt from RuleColumns on
// each run.
void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // The coverage rules of an incident's parties, in billing order.
        std::initializer_list<TColumn> rule = RuleColumns;
        // INCIDENT_ID and ORDINAL stand outside RuleColumns because they select and sort the rules
        // but are not part of the answer. The TOTAL_ columns do become real columns here, yet
        // BillingRules computes their values from the fee lines and ignores what is stored in
        // them.
        std::vector<TColumn> ruleTable = {{"INCIDENT_ID", "INTEGER"}, {"ORDINAL", "INTEGER"}};
        ruleTable.insert(ruleTable.end(), rule.begin(), rule.end());
        // Created with the ID alone, so that a new table and an old one get their columns through
        // the same loop below.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS BILLING_RULE (ID INTEGER PRIMARY KEY)"));
        QStringList have;
        QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(BILLING_RULE)"));
        while (info.next())
            have << info.value(1).toString().toUpper();
        // SQLite has no "ADD COLUMN IF NOT EXISTS" and fails on a duplicate name, hence the test
        // against the columns found. Rows stored earlier hold NULL in a column added this way.
        for (const TColumn &c : ruleTable)
            if (!have.contains(QLatin1String(c.Name)))
                SQLExec(db, QStringLiteral("ALTER TABLE BILLING_RULE ADD COLUMN \"%1\" %2")
                                .arg(QLatin1String(c.Name), QLatin1String(c.Type)));
        // Scratch rows of one answer: a table, so that the answer's columns
        // carry their declared types.
        SQLExec(db, QStringLiteral("DROP TABLE IF EXISTS BILLING_RULE_ANSWER"));
        // ORDINAL is kept so that the answer can be sorted; BillingRules does not select it for
        // the client.
        QStringList cols{QStringLiteral("ORDINAL INTEGER")};
        for (const TColumn &c : RuleColumns)
            cols << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.Name), QLatin1String(c.Type));
        // No IF NOT EXISTS here: the table was dropped just above, so a changed RuleColumns takes
        // effect at the next run without a migration.
        SQLExec(db, QStringLiteral("CREATE TABLE BILLING_RULE_ANSWER (%1)").arg(cols.join(QStringLiteral(", "))));

        // CREATED_BY and CREATED_AT are not among the values the client sends; CreateTransaction
        // fills them from the session and the server's clock.
        EnsureTable(db, QStringLiteral("SERVICE_TRANSACTION"),
                    {{"ORIGINAL_TRANSACTION_ID", "INTEGER"}, {"INCIDENT_ID", "INTEGER"}, {"SERVICE_DATE", "DATE"},
                     {"FEE_ID", "INTEGER"}, {"DESCRIPTION", "VARCHAR(128)"}, {"PROVIDER_ID", "INTEGER"},
                     {"SERVICELOCATION_ID", "INTEGER"}, {"DURATION", "INTEGER"}, {"VISITS", "INTEGER"},
                     {"QUANTITY", "INTEGER"}, {"UNITS", "CURRENCY"}, {"AMOUNT", "CURRENCY"},
                     {"AMOUNT_4", "CURRENCY"}, {"MODIFIER1", "VARCHAR(16)"}, {"MODIFIER2", "VARCHAR(16)"},
                     {"MODIFIER3", "VARCHAR(16)"}, {"MODIFIER4", "VARCHAR(16)"},
                     {"ALLOW_COMPENSATION", "VARCHAR(1)"}, {"PROGRESSNOTE_REQUIRED", "VARCHAR(1)"},
                     {"APPOINTMENT_ID", "INTEGER"}, {"FEEPACKAGE_ID", "INTEGER"}, {"GROUP_INDEX", "INTEGER"},
                     {"CHARGED", "CURRENCY"}, {"CHARGED_4", "CURRENCY"}, {"TAX", "CURRENCY"},
                     {"TREATMENTLOCATION_ID", "INTEGER"}, {"AT_HOME", "VARCHAR(1)"},
                     {"ORIGINAL_AMOUNT", "CURRENCY"}, {"ORIGINAL_AMOUNT_4", "CURRENCY"},
                     {"HOURLY_RATE", "CURRENCY"}, {"EXTENSIONTYPE_ID", "INTEGER"}, {"BATCH_ID", "INTEGER"},
                     {"BILLINGPROVIDER_ID", "INTEGER"}, {"REFERENCE_ID", "INTEGER"}, {"SOURCE_ID", "INTEGER"},
                     {"COMMENTS", "VARCHAR(1024)"}, {"CREATED_BY", "INTEGER"}, {"CREATED_AT", "DATETIME"}});
        // One line per party charged for a service. InsertRow names its columns from FeeColumns,
        // so each name there must exist here; BillingRules adds these lines up by PARTY_ID to find
        // what a party has used.
        EnsureTable(db, QStringLiteral("TRANSACTION_FEE"),
                    {{"TRANSACTION_ID", "INTEGER"}, {"PARTY_ID", "INTEGER"}, {"AMOUNT", "CURRENCY"},
                     {"AMOUNT_4", "CURRENCY"}, {"VISITS", "INTEGER"}, {"UNITS", "CURRENCY"},
                     {"CLIENT_DEDUCTIBLE", "CURRENCY"}, {"CLIENT_COPAY", "CURRENCY"},
                     {"INVOICESTYLE_ID", "INTEGER"}, {"TAX_EXEMPT", "VARCHAR(1)"},
                     {"PREDICTIVE_AMOUNT", "CURRENCY"}, {"PREDICTIVE_AMOUNT_4", "CURRENCY"},
                     {"POSTED", "VARCHAR(1)"}, {"SOURCE_ID", "INTEGER"}});
        // CreateSplitInfo writes the first four columns and leaves DELETED unset, so a reader has
        // to treat a missing value as not deleted.
        EnsureTable(db, QStringLiteral("SERVICE_SPLITINFO"),
                    {{"TRANSACTION_ID", "INTEGER"}, {"PROVIDER_ID", "INTEGER"}, {"AMOUNT", "CURRENCY"},
                     {"AMOUNT_4", "CURRENCY"}, {"DELETED", "VARCHAR(1)"}});
        // One row per statistics code; UpdateTransactionStatistic replaces a service's rows as a
        // set instead of changing single ones.
        EnsureTable(db, QStringLiteral("TRANSACTION_STATISTIC"),
                    {{"TRANSACTION_ID", "INTEGER"}, {"STATISTIC_ID", "INTEGER"}});
        // Pairs of fees that may not be charged on one date (CHECK_OPTION 0)
        // or need a modifier when they are (CHECK_OPTION 1); PAYOR_ID 0 for
        // every payor.
        EnsureTable(db, QStringLiteral("CCI_CODEPAIR"),
                    {{"FEE_ID", "INTEGER"}, {"FEE_CODE", "VARCHAR(16)"}, {"CCI_FEEID", "INTEGER"},
                     {"CCI_FEECODE", "VARCHAR(16)"}, {"CCI_FEEDESCRIPTION", "VARCHAR(128)"}, {"PAYOR_ID", "INTEGER"},
                     {"COUNTRY_ID", "INTEGER"}, {"CHECK_OPTION", "INTEGER"}, {"CCI_OPTION", "VARCHAR(1)"},
                     {"CCI_MODIFIER", "VARCHAR(16)"}});
        // A transaction removed again takes its lines with it.
        SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS SERVICE_TRANSACTION_GONE AFTER DELETE ON "
                                   "SERVICE_TRANSACTION BEGIN "
                                   "DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID = OLD.ID; "
                                   "DELETE FROM SERVICE_SPLITINFO WHERE TRANSACTION_ID = OLD.ID; "
                                   "DELETE FROM TRANSACTION_STATISTIC WHERE TRANSACTION_ID = OLD.ID; END"));
    });
}

// Replaces a parameter that was not sent by 0, which matters for SQL: "T.ID <> NULL" is never true
// and would drop all lines from a sum, while "T.ID <> 0" leaves none out. A parameter that was
// sent passes through unchanged, whatever its value.
QVariant Param(const TCall &call, const char *AName)
{
    const QVariant v = call.Param(QLatin1String(AName));
    return v.isValid() ? v : QVariant(0);
}

// The incident's rule rows with what each party has used: the fee lines of
// the incident's other transactions (the one being edited is left out), in
// total and on the service date.
TSOAReply BillingRules(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    // 0 for a service not stored yet; then no transaction is left out of the sums.
    const QVariant transactionID = Param(call, "TransactionID");
    const QVariant incidentID = Param(call, "IncidentID");
    QVariant serviceDate = call.Param(QStringLiteral("ServiceDate"));
    const int fee = VarToInt(call.Param(QStringLiteral("FeeID")));
    // A date that is missing or cannot be read becomes the server's current day, so that the three
    // sums per date always have a day to compare with.
    if (!serviceDate.isValid() || !serviceDate.toDate().isValid())
        serviceDate = QDate::currentDate();
    server.Run([&](QSqlDatabase &db) {
        // names and picks grow in step, one entry per rule column in the order of RuleColumns. The
        // INSERT below pairs them by position, so a column skipped in one list would shift the
        // values after it.
        QStringList names, picks;
        for (const TColumn &c : RuleColumns)
            names << QStringLiteral("\"%1\"").arg(QLatin1String(c.Name));
        // What the party used: money as its lines are charged (a balance moved
        // to or from it counted where it went), counts of the services' own lines.
        using namespace KalmoraPaymentLedger;
        // Builds the text of a subselect that runs once per rule row; R is the row of the outer
        // SELECT. It holds one "?" for the transaction left out and, when AOnDate is given, a
        // second one for the date right after it. The bind list below depends on that order.
        const auto used = [](const char *AColumn, const QString &AOnDate) {
            // AMOUNT alone takes the charged value of a line and also counts lines that
            // OwnLineCondition would reject. The other columns, deductible and copay included, are
            // read as stored and restricted by that condition.
            const bool money = qstrcmp(AColumn, "AMOUNT") == 0;
            const QString column = QStringLiteral("F.") + QLatin1String(AColumn);
            // Visits and units are counts; the client's deductible and copay
            // are money and are added up exactly, as every amount is.
            const bool count = qstrcmp(AColumn, "VISITS") == 0 || qstrcmp(AColumn, "UNITS") == 0;
            // The four texts go in through a single arg call, which fills the places in one pass,
            // so a percent sign inside an inserted fragment is not taken for a place of its own.
            return QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                                  "WHERE T.INCIDENT_ID = R.INCIDENT_ID AND F.PARTY_ID = R.PARTY_ID AND T.ID <> ? AND %2%3%4)")
                .arg(money   ? ExactSumSql(LineChargedSql(QStringLiteral("F")))
                     : count ? QStringLiteral("COALESCE(SUM(%1), 0)").arg(column)
                             : ExactSumSql(column),
                     RuleUsedLineCondition(), money ? QString() : QStringLiteral(" AND ") + OwnLineCondition(), AOnDate);
        };
        const QString onDate = QStringLiteral(" AND T.SERVICE_DATE = ?");
        // Three kinds of column: sums computed from the fee lines, CHARGE_TO_CLIENT_ONLY, which
        // the fee may force to 'Y' for a party other than the client, and the rest, copied from
        // the rule. The fee's ID is written into the text as an integer and so needs no place in
        // the bind list.
        for (const TColumn &c : RuleColumns) {
            const QString n = QLatin1String(c.Name);
            if (n == QLatin1String("TOTAL_USED_AMOUNT"))
                picks << used("AMOUNT", QString());
            else if (n == QLatin1String("TOTAL_USED_VISITS"))
                picks << used("VISITS", QString());
            else if (n == QLatin1String("TOTAL_USED_UNITS"))
                picks << used("UNITS", QString());
            else if (n == QLatin1String("TOTAL_USED_DEDUCTIBLE"))
                picks << used("CLIENT_DEDUCTIBLE", QString());
            else if (n == QLatin1String("TOTAL_USED_TODATE"))
                picks << used("AMOUNT", onDate);
            else if (n == QLatin1String("TOTAL_UNIT_TODATE"))
                picks << used("UNITS", onDate);
            else if (n == QLatin1String("TOTAL_COPAY_TODATE"))
                picks << used("CLIENT_COPAY", onDate);
            // A fee chargeable to the client only is charged to no payor.
            else if (n == QLatin1String("CHARGE_TO_CLIENT_ONLY"))
                picks << QStringLiteral("CASE WHEN R.PARTY_ID <> R.CLIENT_ID AND EXISTS (SELECT 1 FROM FEE CTF WHERE CTF.ID "
                                        "= %1 AND COALESCE(CTF.CHARGEABLE_TO_CLIENT, 'N') = 'Y') THEN 'Y' ELSE "
                                        "R.\"CHARGE_TO_CLIENT_ONLY\" END")
                             .arg(fee);
            else
                picks << QStringLiteral("R.\"%1\"").arg(n);
        }
        // One value per "?" in the order the picks were built: four totals with the transaction
        // alone, then three sums that add the date. For transaction 12 and date D that is 12, 12,
        // 12, 12, 12, D, 12, D, 12, D: ten values. IncidentRulesSql writes its ID into the text
        // and adds none.
        QVariantList binds;
        // The number of sums built with onDate. They must also be the last of the seven in
        // RuleColumns; moving a dated column before an undated one, or adding a sum, means
        // changing this loop too, or values are bound to the wrong places.
        const int withDate = 3;
        for (int i = 0; i < 7; ++i) {
            binds << transactionID;
            if (i >= 7 - withDate)
                binds << serviceDate;
        }
        // The final SELECT has no condition on the incident, so rows of the previous answer would
        // be returned along with this one's if they stayed.
        SQLExec(db, QStringLiteral("DELETE FROM BILLING_RULE_ANSWER"));
        SQLExec(db,
                QStringLiteral("INSERT INTO BILLING_RULE_ANSWER (ORDINAL, %1) SELECT R.ORDINAL, %2 FROM (%3) R")
                    .arg(names.join(QStringLiteral(", ")), picks.join(QStringLiteral(", ")),
                         KalmoraChargeRules::IncidentRulesSql(VarToInt(incidentID))),
                binds);
        // Sorted by ORDINAL, which places the client row added by IncidentRulesSql behind the
        // client's stored rules, as it carries their highest ORDINAL plus one.
        reply.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT %1 FROM BILLING_RULE_ANSWER ORDER BY ORDINAL").arg(names.join(QStringLiteral(", "))),
            {}, call.DefinitionsOnly());
    });
    return reply;
}

// The fee pairs that meet an earlier charge of the incident on the date.
TSOAReply CCIChecking(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // A pair is found from its FEE_ID side: the fee asked about is FEE_ID, the one already
        // charged is CCI_FEEID, so the reverse order needs a row of its own. EXISTS returns a pair
        // once even if the other fee was charged several times that day. The values follow the
        // order of the question marks, and unlike in BillingRules a missing date is not replaced
        // by today.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT P.FEE_CODE, P.CCI_FEECODE, P.CCI_FEEDESCRIPTION, P.CCI_OPTION, P.CCI_MODIFIER "
                "FROM CCI_CODEPAIR P WHERE P.FEE_ID = ? AND P.CHECK_OPTION = ? AND (P.PAYOR_ID = 0 OR P.PAYOR_ID = ?) "
                "AND (COALESCE(P.COUNTRY_ID, 0) = 0 OR P.COUNTRY_ID = ?) "
                "AND EXISTS (SELECT 1 FROM SERVICE_TRANSACTION T WHERE T.INCIDENT_ID = ? AND T.SERVICE_DATE = ? "
                "AND T.FEE_ID = P.CCI_FEEID AND T.ID <> ?) ORDER BY P.ID"),
            {Param(call, "FeeID"), Param(call, "CheckOption"), Param(call, "PayorID"), Param(call, "CountryID"),
             Param(call, "IncidentID"), call.Param(QStringLiteral("ServiceDate")), Param(call, "TransactionID")},
            call.DefinitionsOnly());
    });
    return reply;
}

// Inserts one row of positional values and answers its new ID.
QVariant InsertRow(QSqlDatabase &db, const QString &ATable, const char *const *AColumns, int ACount,
                   const QVariantList &AValues)
{
    // Table and column names become part of the SQL text and the values are bound, so the names
    // must come from constants in the code, as they do for the callers here. AValues needs exactly
    // ACount entries, one per mark.
    QStringList cols, marks;
    for (int i = 0; i < ACount; ++i) {
        cols << QStringLiteral("\"%1\"").arg(QLatin1String(AColumns[i]));
        marks << QStringLiteral("?");
    }
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(ATable, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                          AValues);
    // Read from the query that did the insert, before another statement runs on the connection.
    return q.lastInsertId();
}

// The list has ACount entries however many the client sent, so callers can index it up to that
// count without testing its size.
QVariantList Args(const TCall &call, int ACount)
{
    QVariantList values;
    for (int i = 0; i < ACount; ++i)
        values << call.Arg(i);
    return values;
}

// Throws instead of answering false, so it has to come before the write it guards. An empty ID
// matches no row and is refused in the same way as an unknown one.
void RequireTransaction(QSqlDatabase &db, const QVariant &AID)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {AID}).toInt() == 0)
        throw Exception(QStringLiteral("Transaction %1 not found.").arg(AID.toString()));
}

// "CreateTransaction" (36 values): the new service's ID; 0 when the service
// cannot be posted (no incident), -1 when it is refused: no provider gave it
// (a room's column of the book names none), so nobody could bill it. Callers
// report either per service and go on.
TSOAReply CreateTransaction(TKalmoraServer &server, TCall &call)
{
    server.CheckMayPostServices(call.Session);
    TSOAReply reply;
    // Set before the work starts: the early return for a missing incident leaves the lambda only,
    // and this 0 is then the answer.
    reply.Value = 0;
    server.Run([&](QSqlDatabase &db) {
        const QVariantList values = Args(call, 36);
        // Index 1 is the incident and index 5, tested next, the provider. The incident is tested
        // first, so a call with neither answers 0 and not -1.
        if (values[1].toInt() <= 0)
            return;
        if (values[5].toInt() <= 0) {
            reply.Value = -1;
            return;
        }
        const qlonglong id = InsertRow(db, QStringLiteral("SERVICE_TRANSACTION"), KalmoraServicePosting::ServiceColumns, 36, values)
                                 .toLongLong();
        // The user comes from the session and the time from the server, so neither can be set by
        // the values the client sends.
        SQLExec(db, QStringLiteral("UPDATE SERVICE_TRANSACTION SET CREATED_BY = ?, CREATED_AT = ? WHERE ID = ?"),
                {call.Session.UserID, QDateTime::currentDateTime(), id});
        reply.Value = int(id);
    });
    return reply;
}

// A row that belongs to a posted service (a fee line, a provider's split),
// its first column the service's ID; answers the new row's ID.
template <int N>
TSOAReply CreateTransactionPart(TKalmoraServer &server, TCall &call, const QString &ATable,
                                const char *const (&AColumns)[N],
                                const std::function<void(QSqlDatabase &, const QVariantList &)> &ACheck = {})
{
    // Writing it is part of posting the service.
    server.CheckMayPostServices(call.Session);
    TSOAReply reply;
    // The checks and the insert share one transaction, and the checks come first, so a check that
    // throws leaves no row behind.
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const QVariantList values = Args(call, N);
        // First of the checks, so that the ones after it look at a service that exists.
        RequireTransaction(db, values[0]);
        KalmoraServicePosting::CheckNotCommitted(db, values[0]);
        // An empty std::function tests false; CreateSplitInfo passes none and relies on the two
        // checks above.
        if (ACheck)
            ACheck(db, values);
        reply.Value = InsertRow(db, ATable, AColumns, N, values).toInt();
    });
    return reply;
}

// A line that does not split the service's amount changes amounts.
TSOAReply CreateTransactionFee(TKalmoraServer &server, TCall &call)
{
    // Asked once, before the transaction begins, and captured by value; the check then sees this
    // answer together with the 14 values of the line in FeeColumns order.
    const bool amounts = KalmoraServicePosting::MayChangeAmounts(server, call.Session);
    return CreateTransactionPart(server, call, QStringLiteral("TRANSACTION_FEE"), FeeColumns,
                                 [amounts](QSqlDatabase &db, const QVariantList &ALine) {
                                     KalmoraServicePosting::CheckChargeLine(db, amounts, ALine);
                                 });
}

TSOAReply CreateSplitInfo(TKalmoraServer &server, TCall &call)
{
    // The template takes the number of arguments from the length of this array, so a fifth name
    // here makes the server read a fifth argument. The declaration in Register has to list the
    // same columns in the same order.
    static const char *const columns[] = {"TRANSACTION_ID", "PROVIDER_ID", "AMOUNT", "AMOUNT_4"};
    return CreateTransactionPart(server, call, QStringLiteral("SERVICE_SPLITINFO"), columns);
}

// Replaces the statistics codes of a transaction with the comma-separated list.
TSOAReply UpdateTransactionStatistic(TKalmoraServer &server, TCall &call)
{
    server.CheckMayPostServices(call.Session);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QVariant id = call.Arg(0);
        RequireTransaction(db, id);
        // The list is parsed completely before anything is deleted, so one bad code leaves the
        // stored codes as they were. "5, 7" gives 5 and 7, and "5,,7" the same, as empty parts are
        // skipped; "5, ,7" is refused, because a blank is not an empty part. An empty list is
        // valid and removes the service's codes.
        QVariantList ids;
        for (const QString &part : call.Arg(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = part.trimmed().toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid statistics code <%1>.").arg(part.trimmed()));
            ids << v;
        }
        // The delete and the inserts belong together: without a transaction, a failing insert
        // would leave the service with part of its codes or none.
        if (!db.transaction())
            throw Exception(QStringLiteral("Cannot start a transaction"));
        try {
            SQLExec(db, QStringLiteral("DELETE FROM TRANSACTION_STATISTIC WHERE TRANSACTION_ID = ?"), {id});
            for (const QVariant &s : ids)
                SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_STATISTIC (TRANSACTION_ID, STATISTIC_ID) VALUES (?, ?)"),
                        {id, s});
        } catch (...) {
            // Ends the transaction before the error travels on; left open, it would make the next
            // db.transaction() on this connection fail.
            db.rollback();
            throw;
        }
        CommitTransaction(db);
        // The number of codes now stored, 0 after an empty list.
        reply.Value = int(ids.size());
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    // Both BILLING_RULES names lead to the same handler, so a change in BillingRules reaches the
    // timesheet too. Creating a service is registered with NewServiceWrite, while the three calls
    // that add to a stored one use StoredServiceWrite.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Operation, "BILLING_RULES", BillingRules, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "BILLING_RULES_TIMESHEET", BillingRules, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "CCI_CHECKING", CCIChecking, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "CreateTransaction", CreateTransaction, KalmoraServicePosting::NewServiceWrite(PostingWrite())},
        {Operation, "CreateTransactionFee", CreateTransactionFee,
         KalmoraServicePosting::StoredServiceWrite(PostingWrite())},
        {Operation, "CreateSplitInfo", CreateSplitInfo, KalmoraServicePosting::StoredServiceWrite(PostingWrite())},
        {Operation, "UpdateTransactionStatistic", UpdateTransactionStatistic,
         KalmoraServicePosting::StoredServiceWrite(PostingWrite())},
    });
    // A posted service and its lines hold what their columns hold.
    using namespace KalmoraServerArguments;
    // Declared from the same column array and count that CreateTransaction inserts with, so the
    // declared arguments and the stored columns stay in step.
    server.DeclareArguments(Operation, QStringLiteral("CreateTransaction"),
                            Columns("SERVICE_TRANSACTION", KalmoraServicePosting::ServiceColumns, 36));
    TKalmoraArguments fee = Columns("TRANSACTION_FEE", FeeColumns, 14);
    // The column alone would not say that a line needs its service, so the first argument is
    // changed to a required ID.
    fee[0].Kind = TKalmoraArgKind::RequiredID;
    server.DeclareArguments(Operation, QStringLiteral("CreateTransactionFee"), fee);
    server.DeclareArguments(Operation, QStringLiteral("CreateSplitInfo"),
                            Declared({"TRANSACTION_ID=id!", "PROVIDER_ID=id!", "SERVICE_SPLITINFO.AMOUNT",
                                      "SERVICE_SPLITINFO.AMOUNT_4"}));
    server.DeclareArguments(Operation, QStringLiteral("UpdateTransactionStatistic"), Declared({"TRANSACTION_ID=id!", "-"}));
}

// Constructing this object hands the area's functions to the server. The last place, where the
// Cards area passes its LoadDemo, is empty: this area brings no demo data.
const TKalmoraServerAreaRegistrar Registrar({"ChargePosting", CreateSchema, Register, nullptr});

} // namespace

namespace KalmoraChargeRules {

// Answers SQL text for use as a subselect: the stored rules, plus a row for the client when no
// rule names the client as party. With client 3 and rules for parties 20 and 21 at ORDINAL 1 and
// 2, a row for party 3 at 100 percent follows at ORDINAL 3. If one rule already has party 3, the
// HAVING sum is 1 and nothing is added. An incident without rules gives no rows, not even the
// client's.
QString IncidentRulesSql(int AIncidentID)
{
    using namespace KalmoraServerChargePostingArea;
    QStringList own, client;
    // own and client are filled side by side because UNION ALL matches columns by position, not by
    // name.
    for (const TColumn &c : RuleColumns) {
        const QString n = QLatin1String(c.Name);
        own << QStringLiteral("\"%1\"").arg(n);
        // What the client row holds where no branch below gives a value, such as the coverage
        // dates and the limits. The computed totals are NULL here as well, but BillingRules puts
        // its own sums in their place.
        QString value = QStringLiteral("NULL");
        if (n == QLatin1String("CLIENT_ID") || n == QLatin1String("PARTY_ID"))
            value = QStringLiteral("B.CLIENT_ID");
        else if (n == QLatin1String("PARTY_NAME"))
            value = QStringLiteral("(SELECT %1 FROM CONTACT C WHERE C.ID = B.CLIENT_ID)")
                        .arg(KalmoraServerAreaHelpers::PartyNameSql(QStringLiteral("C")));
        else if (n == QLatin1String("RULE_PERCENTAGE"))
            value = QStringLiteral("100");
        else if (n == QLatin1String("RULE_ACTION"))
            value = QStringLiteral("'R2'");
        else if (n == QLatin1String("MAX_DEDUCTIBLE"))
            value = QStringLiteral("-1");
        else if (qstrcmp(c.Type, "VARCHAR(1)") == 0)
            value = QStringLiteral("'N'");
        client << QStringLiteral("%1 AS \"%2\"").arg(value, n);
    }
    // The first arg call fills %1 and %2 together; the second then finds %3 as the lowest place
    // left and fills both of its occurrences. Rules with no client are kept by the first half, but
    // CLIENT_ID > 0 stops them from producing a client row.
    return QStringLiteral("SELECT INCIDENT_ID, ORDINAL, %1 FROM BILLING_RULE WHERE INCIDENT_ID = %3 UNION ALL "
                          "SELECT B.INCIDENT_ID, MAX(B.ORDINAL) + 1, %2 FROM BILLING_RULE B WHERE B.INCIDENT_ID = %3 "
                          "AND B.CLIENT_ID > 0 GROUP BY B.INCIDENT_ID, B.CLIENT_ID "
                          "HAVING SUM(CASE WHEN B.PARTY_ID = B.CLIENT_ID THEN 1 ELSE 0 END) = 0")
        .arg(own.join(QStringLiteral(", ")), client.join(QStringLiteral(", ")))
        .arg(AIncidentID);
}

} // namespace KalmoraChargeRules
