// Deleted rows count nowhere: every statement a read function of the server
// runs over a table with a deleted mark either filters the mark or reads the
// table by key (a record opened, a name looked up for a row that names it);
// and a row archived through the server's own delete leaves every list that
// showed it. Both run every read function of the registry against the demo
// database, the statements and rows seen through the database's trace seam.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "SOAPool.h"

#include <QDateTime>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace DeletedRowsServerTestLocal {

// Tables with a deleted mark, each with its key column.
using TMarkedTables = QHash<QString, QString>;

TMarkedTables MarkedTables(TKalmoraServer &AServer)
{
    TMarkedTables marked;
    AServer.Run([&](QSqlDatabase &db) {
        QSqlQuery names(db);
        names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        QStringList tables;
        while (names.next())
            tables << names.value(0).toString().toUpper();
        for (const QString &table : std::as_const(tables)) {
            QSqlQuery columns(db);
            columns.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            bool deleted = false;
            QStringList key;
            while (columns.next()) {
                const QString name = columns.value(1).toString().toUpper();
                deleted = deleted || name == QLatin1String("DELETED");
                if (columns.value(5).toInt() > 0)
                    key << name;
            }
            if (deleted)
                marked.insert(table, key.size() == 1 ? key.front() : QStringLiteral("ID"));
        }
    });
    return marked;
}

// ---------------------------------------------------------------- the SQL

struct TToken
{
    QString Text; // upper case; a quoted name without its quotes
    bool Name = false;
};

QList<TToken> Tokens(const QString &ASql)
{
    QList<TToken> tokens;
    const QString sql = ASql;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') { // a text, its doubled quotes inside
            qsizetype j = i + 1;
            while (j < sql.size() && !(sql.at(j) == u'\'' && (j + 1 >= sql.size() || sql.at(j + 1) != u'\'')))
                j += sql.at(j) == u'\'' ? 2 : 1;
            tokens.append({QStringLiteral("'"), false});
            i = j + 1;
        } else if (c == u'"') {
            const qsizetype j = sql.indexOf(u'"', i + 1);
            tokens.append({sql.mid(i + 1, j - i - 1).toUpper(), true});
            i = j < 0 ? sql.size() : j + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype j = i;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            tokens.append({sql.mid(i, j - i).toUpper(), true});
            i = j;
        } else if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            const qsizetype j = sql.indexOf(u'\n', i);
            i = j < 0 ? sql.size() : j;
        } else {
            tokens.append({QString(c), false});
            ++i;
        }
    }
    return tokens;
}

bool Keyword(const QString &AWord)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),  QStringLiteral("JOIN"),   QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),
        QStringLiteral("INNER"),  QStringLiteral("OUTER"),  QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),
        QStringLiteral("ON"),     QStringLiteral("USING"),  QStringLiteral("GROUP"),   QStringLiteral("ORDER"),
        QStringLiteral("LIMIT"),  QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),  QStringLiteral("INTERSECT"),
        QStringLiteral("HAVING"), QStringLiteral("WINDOW"), QStringLiteral("AS"),      QStringLiteral("SET"),
        QStringLiteral("VALUES"), QStringLiteral("SELECT"), QStringLiteral("FULL"),    QStringLiteral("INDEXED"),
        QStringLiteral("NOT"),    QStringLiteral("AND"),    QStringLiteral("OR"),      QStringLiteral("WITH"),
    };
    return words.contains(AWord);
}

// One place a statement reads a table from.
struct TTableUse
{
    QString Table; // empty for a table made by a sub-select
    QString Alias; // the table's own name when it has none
    bool Named = false; // the alias was written
    qsizetype At = 0;
    // The parenthesis its FROM or JOIN stands in (-1: none): its scope.
    qsizetype Scope = -1;
    // The sub-selects it is read in, innermost first (indexes of uses): a
    // mark read or a key compared outside one counts for what it selects from.
    QList<qsizetype> Outer;
    // "JOIN x ON 0": a placeholder that joins no row.
    bool Empty = false;
};

// A column compared: "A.COL" or a bare "COL"; anything else is a value.
struct TOperand
{
    QString Qualifier;
    QString Column;
    bool IsColumn() const { return !Column.isEmpty(); }
};

class TStatement
{
public:
    TStatement(const QString &ASql, const TMarkedTables &AMarked)
        : FTokens(Tokens(ASql)), FMarked(AMarked)
    {
        FindScopes();
        FindUses();
        FindComparisons();
        FindKeyReads();
    }

    QList<qsizetype> MarkedUses() const
    {
        QList<qsizetype> marked;
        for (qsizetype u = 0; u < FUses.size(); ++u)
            if (FMarked.contains(FUses.at(u).Table) && !FUses.at(u).Empty)
                marked << u;
        return marked;
    }
    const TTableUse &Use(qsizetype AUse) const { return FUses.at(AUse); }

    // Whether the statement reads the use's mark: by its alias, the alias of
    // a sub-select it sits in, or bare in its own scope.
    bool ReadsMark(qsizetype AUse) const
    {
        const TTableUse &use = FUses.at(AUse);
        QStringList aliases{use.Alias};
        for (qsizetype outer : use.Outer)
            aliases << FUses.at(outer).Alias;
        for (qsizetype i = 0; i < FTokens.size(); ++i) {
            if (FTokens.at(i).Text != QLatin1String("DELETED"))
                continue;
            if (i >= 2 && FTokens.at(i - 1).Text == QLatin1String(".")) {
                if (aliases.contains(FTokens.at(i - 2).Text))
                    return true;
            } else if (FScope.at(i) == use.Scope) {
                return true;
            }
        }
        return false;
    }

    // Whether the use is read by its key in its own scope: compared with a
    // value, a list, or another row's reference to it (a name looked up for a
    // row that names it). Equal to another table's key, it is the same
    // record's other half (a provider's contact row): read by key only when
    // that one is.
    bool ReadByKey(qsizetype AUse) const
    {
        if (FByKey.contains(AUse))
            return true;
        for (qsizetype outer : FUses.at(AUse).Outer)
            if (FByKey.contains(outer))
                return true;
        return false;
    }

private:
    QList<TToken> FTokens;
    const TMarkedTables &FMarked;
    QList<qsizetype> FScope; // each token's sub-select, -1: the statement's own
    QHash<qsizetype, qsizetype> FParent; // the scope around each sub-select
    QList<TTableUse> FUses;
    struct TComparison
    {
        TOperand Column;
        TOperand Other; // Column empty: a value or a list
        qsizetype Scope;
    };
    QList<TComparison> FComparisons;
    QSet<qsizetype> FByKey;

    QString KeyOf(const TTableUse &AUse) const { return FMarked.value(AUse.Table, QStringLiteral("ID")); }

    bool Within(qsizetype AScope, qsizetype AOuter) const // AScope is AOuter or inside it
    {
        for (qsizetype s = AScope;; s = FParent.value(s, -1)) {
            if (s == AOuter)
                return true;
            if (s < 0)
                return false;
        }
    }

    // The uses a column names from a scope: its qualifier's (or, bare, the
    // unaliased tables'), in that scope (AOwn) or one around it.
    QList<qsizetype> Named(const TOperand &AColumn, qsizetype AScope, bool AOwn) const
    {
        QList<qsizetype> uses;
        for (qsizetype u = 0; u < FUses.size(); ++u) {
            const TTableUse &use = FUses.at(u);
            const bool named = AColumn.Qualifier.isEmpty() ? !use.Named || FUses.size() == 1 : use.Alias == AColumn.Qualifier;
            if (named && (AOwn ? use.Scope == AScope : Within(AScope, use.Scope)))
                uses << u;
        }
        return uses;
    }

    // A scope is a sub-select's parenthesis: a function's or a condition's
    // parentheses stay in the scope around them.
    void FindScopes()
    {
        QList<qsizetype> open; // each open parenthesis's scope: itself for a sub-select
        for (qsizetype i = 0; i < FTokens.size(); ++i) {
            if (FTokens.at(i).Text == QLatin1String(")") && !open.isEmpty())
                open.removeLast();
            const qsizetype scope = open.isEmpty() ? -1 : open.last();
            FScope << scope;
            if (FTokens.at(i).Text == QLatin1String("(")) {
                const bool select = i + 1 < FTokens.size() && (FTokens.at(i + 1).Text == QLatin1String("SELECT")
                                                                 || FTokens.at(i + 1).Text == QLatin1String("WITH"));
                open << (select ? i : scope);
                if (select)
                    FParent.insert(i, scope);
            }
        }
    }

    bool AliasAt(qsizetype &AAt, QString &AAlias) const
    {
        if (AAt < FTokens.size() && FTokens.at(AAt).Text == QLatin1String("AS"))
            ++AAt;
        if (AAt < FTokens.size() && FTokens.at(AAt).Name && !Keyword(FTokens.at(AAt).Text)) {
            AAlias = FTokens.at(AAt++).Text;
            return true;
        }
        return false;
    }

    void FindUses()
    {
        // Sub-selects read as tables: "FROM ( SELECT ... ) [AS] alias".
        QList<std::pair<qsizetype, qsizetype>> spans;
        QList<qsizetype> spanUses;
        for (qsizetype i = 1; i + 1 < FTokens.size(); ++i) {
            const QString &before = FTokens.at(i - 1).Text;
            if (FTokens.at(i).Text != QLatin1String("(") || FTokens.at(i + 1).Text != QLatin1String("SELECT")
                || (before != QLatin1String("FROM") && before != QLatin1String("JOIN") && before != QLatin1String(",")))
                continue;
            qsizetype close = i + 1;
            int depth = 0;
            while (close < FTokens.size()) {
                if (FTokens.at(close).Text == QLatin1String("("))
                    ++depth;
                if (FTokens.at(close).Text == QLatin1String(")") && depth-- == 0)
                    break;
                ++close;
            }
            qsizetype at = close + 1;
            QString alias;
            if (close < FTokens.size() && AliasAt(at, alias)) {
                spans.append({i, close});
                spanUses << FUses.size();
                FUses.append({QString(), alias, true, i, FScope.at(i), {}, false});
            }
        }
        for (qsizetype i = 0; i + 1 < FTokens.size(); ++i) {
            const QString &word = FTokens.at(i).Text;
            if (word != QLatin1String("FROM") && word != QLatin1String("JOIN"))
                continue;
            qsizetype at = i + 1;
            for (;;) { // a FROM's list: "A a, B b"
                if (at >= FTokens.size() || !FTokens.at(at).Name || FTokens.at(at - 1).Text == QLatin1String("("))
                    break;
                TTableUse use{FTokens.at(at).Text, FTokens.at(at).Text, false, at, FScope.at(at), {}, false};
                ++at;
                use.Named = AliasAt(at, use.Alias);
                use.Empty = at + 1 < FTokens.size() && FTokens.at(at).Text == QLatin1String("ON")
                            && FTokens.at(at + 1).Text == QLatin1String("0");
                for (qsizetype s = spans.size() - 1; s >= 0; --s)
                    if (spans.at(s).first < use.At && use.At < spans.at(s).second)
                        use.Outer << spanUses.at(s);
                FUses << use;
                if (word != QLatin1String("FROM") || at >= FTokens.size() || FTokens.at(at).Text != QLatin1String(","))
                    break;
                ++at;
            }
        }
    }

    bool Plain(qsizetype AAt) const
    {
        return AAt >= 0 && AAt < FTokens.size() && FTokens.at(AAt).Name && !Keyword(FTokens.at(AAt).Text)
               && !FTokens.at(AAt).Text.at(0).isDigit();
    }
    // The column ending at AEnd, read backwards, or starting at AStart.
    TOperand ColumnEndingAt(qsizetype AEnd) const
    {
        if (!Plain(AEnd) || (AEnd >= 1 && FTokens.at(AEnd - 1).Text == QLatin1String(":")))
            return {}; // a value, a named parameter
        if (AEnd >= 2 && FTokens.at(AEnd - 1).Text == QLatin1String("."))
            return {FTokens.at(AEnd - 2).Text, FTokens.at(AEnd).Text};
        return {QString(), FTokens.at(AEnd).Text};
    }
    TOperand ColumnStartingAt(qsizetype AStart) const
    {
        if (!Plain(AStart))
            return {};
        if (AStart + 2 < FTokens.size() && FTokens.at(AStart + 1).Text == QLatin1String("."))
            return {FTokens.at(AStart).Text, FTokens.at(AStart + 2).Text};
        if (AStart + 1 < FTokens.size() && FTokens.at(AStart + 1).Text == QLatin1String("("))
            return {}; // a function's value
        return {QString(), FTokens.at(AStart).Text};
    }

    void FindComparisons()
    {
        for (qsizetype i = 1; i + 1 < FTokens.size(); ++i) {
            const QString &op = FTokens.at(i).Text;
            if (op == QLatin1String("=")) {
                const TOperand left = ColumnEndingAt(i - 1), right = ColumnStartingAt(i + 1);
                if (left.IsColumn())
                    FComparisons.append({left, right, FScope.at(i)});
                if (right.IsColumn())
                    FComparisons.append({right, left, FScope.at(i)});
            } else if (op == QLatin1String("IN") && FTokens.at(i - 1).Text != QLatin1String("NOT")) {
                if (const TOperand left = ColumnEndingAt(i - 1); left.IsColumn())
                    FComparisons.append({left, TOperand{}, FScope.at(i)});
            }
        }
    }

    void FindKeyReads()
    {
        for (bool grew = true; grew;) {
            grew = false;
            for (const TComparison &c : std::as_const(FComparisons))
                for (qsizetype u : Named(c.Column, c.Scope, true)) {
                    if (FByKey.contains(u) || c.Column.Column != KeyOf(FUses.at(u)))
                        continue;
                    bool byKey = !c.Other.IsColumn();
                    if (!byKey) {
                        const QList<qsizetype> others = Named(c.Other, c.Scope, false);
                        byKey = others.isEmpty(); // a column of no table here: a value from outside
                        for (qsizetype o : others)
                            if (o != u && (c.Other.Column != KeyOf(FUses.at(o)) || FByKey.contains(o)))
                                byKey = true;
                    }
                    if (byKey) {
                        FByKey.insert(u);
                        grew = true;
                    }
                }
        }
    }
};

// Reads of deleted rows that are meant, each with its reason: a function
// (empty: any) reading a table under an alias (empty: any).
struct TDeliberateRead
{
    const char *Function;
    const char *Table;
    const char *Alias;
    const char *Reason;
    // The statement answers the mark with the row, for the screen to show
    // it as deleted: the SQL reads the mark, only the rows tell.
    bool Shown = false;
};
const TDeliberateRead DeliberateReads[] = {
    {"SERVICE_HOUSEKEEPING.RECYCLEBIN", "", "", "the deleted items list shows what was deleted, to restore it"},
    {"", "PAYMENT", "TP", "the ledger tells a transfer's entry by the lines it was made with, whatever became of them"},
    {"", "TRANSACTION_FEE", "D",
     "a service entered without any charge line counts as entered; its live lines are asked beside"},
    {"SERVICE_REPORT.PROVIDERATTNSUMMARY", "CONTACT", "P",
     "a provider deleted since keeps the work of the period; a row with nothing to tell is left out"},
    {"SERVICE_HOUSEKEEPING.ICD9_ICD10", "DIAGNOSIS", "D", "a mapping shows the description of each code it maps"},
    {"SERVICE_REPORT.CUSTOMIZEDDOCUMENT", "FIELDS", "", "the print settings of the fields a stored document names"},
    {"SERVICE_REPORT.CUSTOMIZEDDOCUMENT", "TABLES", "", "the print settings of the tables a stored document names"},
    {"SERVICE_OPERATION.INCIDENT_ACCOUNTSUMMARY", "INCIDENT", "",
     "a client's account sums every incident's ledger, as the ledger does: a deleted one's settled lines too"},
    {"SERVICE_OPERATION.INCIDENT_CHARGESUMMARY", "INCIDENT", "",
     "a client's account sums every incident's ledger, as the ledger does: a deleted one's settled lines too"},
    {"SERVICE_DOCUMENTATION.INCIDENTGOALS_CREATENEW", "INCIDENT_GOAL", "INCIDENT_GOAL",
     "a sheet whose goals were deleted keeps them deleted instead of filling up again from the sheet before"},
    {"SERVICE_LOOKUP.INVOICESCLIENTLIST", "INVOICE", "", "invoices named by their numbers, which are their keys"},
    {"SERVICE_LOOKUP.INVOICESTYLESETTINGS", "INVOICE", "", "an invoice named by its number, which is its key"},
    {"SERVICE_SECURITY.CHECKDUPLICATEDUSERS", "KALMORA_USERS", "",
     "a deleted user keeps his sign-in name: he may be restored"},
    {"SERVICE_LOOKUP.APPOINTMENTLENGTH", "RESOURCE", "R", "the resources the client's appointments were booked on"},
    {"SERVICE_OPERATION.UPDATE_INCIDENTMEASURES", "INCIDENT_MEASURE", "",
     "the incident's measures list shows retired measures beside the others, each with its mark", true},
};

// A function that reads a table's deleted rows on purpose, whatever the alias.
bool DeliberateFunction(const QString &AFunction, const QString &ATable)
{
    for (const TDeliberateRead &read : DeliberateReads)
        if (*read.Function && AFunction == QLatin1String(read.Function) && (!*read.Table || ATable == QLatin1String(read.Table)))
            return true;
    return false;
}

const TDeliberateRead *Deliberate(const QString &AFunction, const TTableUse &AUse)
{
    for (const TDeliberateRead &read : DeliberateReads)
        if ((!*read.Function || AFunction == QLatin1String(read.Function))
            && (!*read.Table || AUse.Table == QLatin1String(read.Table))
            && (!*read.Alias || AUse.Alias == QLatin1String(read.Alias)))
            return &read;
    return nullptr;
}

// ---------------------------------------------------------------- the run

// What one read function's statements read.
struct TFunctionReads
{
    QSet<QString> Statements;
    // The marked rows it answered: table and key.
    std::set<std::pair<QString, qint64>> Rows;
};

class TReadRun
{
public:
    explicit TReadRun(const TMarkedTables &AMarked)
        : FMarked(AMarked)
    {
    }

    // The seam's behaviour, on the database thread.
    void Trace(sqlite3_stmt *AStatement, bool ARow)
    {
        std::lock_guard lock(FLock);
        if (FFunction.isEmpty())
            return;
        TFunctionReads &reads = FReads[FFunction];
        if (!ARow) {
            const QString sql = QString::fromUtf8(sqlite3_sql(AStatement)).trimmed();
            if (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                || sql.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive))
                reads.Statements.insert(sql);
            return;
        }
        // A compound's rows all name the columns of its first part.
        if (QByteArray(sqlite3_sql(AStatement)).toUpper().contains("UNION"))
            return;
        for (int i = 0; i < sqlite3_column_count(AStatement); ++i) {
            const char *table = sqlite3_column_table_name(AStatement, i);
            const char *column = sqlite3_column_origin_name(AStatement, i);
            if (!table || !column || sqlite3_column_type(AStatement, i) != SQLITE_INTEGER)
                continue;
            const QString name = QString::fromUtf8(table).toUpper();
            if (const auto key = FMarked.constFind(name);
                key != FMarked.constEnd() && key->compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                reads.Rows.insert({name, sqlite3_column_int64(AStatement, i)});
        }
    }

    void Begin(const QString &AFunction)
    {
        std::lock_guard lock(FLock);
        FFunction = AFunction;
    }
    void End()
    {
        std::lock_guard lock(FLock);
        FFunction.clear();
    }
    QHash<QString, TFunctionReads> Reads() const
    {
        std::lock_guard lock(FLock);
        return FReads;
    }

private:
    TMarkedTables FMarked;
    mutable std::mutex FLock;
    QString FFunction;
    QHash<QString, TFunctionReads> FReads;
};

bool ReadFunction(TKalmoraServer &AServer, const QString &AKey)
{
    const qsizetype dot = AKey.indexOf(u'.');
    const TKalmoraFunctionKind kind = AServer.FunctionAccess(AKey.left(dot), AKey.mid(dot + 1)).Kind;
    return kind == TKalmoraFunctionKind::Read || kind == TKalmoraFunctionKind::Report
           || kind == TKalmoraFunctionKind::Open;
}

// Runs every read function of the server once as the demo administrator,
// as a call and as a query, each with its demo arguments.
QString AdminToken(TSOAConnectionPool &APool)
{
    return SendFunction(APool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                        {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                          QDateTime::currentDateTime(), 2},
                         {}},
                        TSOARequest::rkCall)
        .NewToken;
}

void RunEveryReadFunction(TKalmoraServer &AServer, TReadRun &ARun)
{
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, AServer.Port());
    auto signIn = [&] { return AdminToken(pool); };
    QString token = signIn();
    ASSERT_FALSE(token.isEmpty());
    const TServerFunctionValues values = DemoFunctionValues(AServer);
    for (const QString &key : AServer.FunctionKeys()) {
        if (SkippedFunctions().contains(key) || !ReadFunction(AServer, key))
            continue;
        TServerFunctionArguments args = FunctionArguments(key, values);
        const QList<QVariantList> rows = args.ArgRows.isEmpty() ? QList<QVariantList>{args.Args} : args.ArgRows;
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery})
            for (const QVariantList &row : rows) {
                args.Args = row;
                ARun.Begin(key);
                const TSOAReply reply = SendFunction(pool, key, token, args, kind);
                ARun.End();
                if (reply.ErrorCode == ESOAError::SessionGoneCode)
                    token = signIn();
            }
    }
}

} // namespace DeletedRowsServerTestLocal

using namespace DeletedRowsServerTestLocal;

TEST(DeletedRowsServerTest, EveryReadOfAMarkedTableFiltersTheMark)
{
    TReadRun *run = nullptr;
    TSeamOverride trace(StatementTraceSeam, std::function<void(sqlite3_stmt *, bool)>([&](sqlite3_stmt *s, bool row) {
                            if (run)
                                run->Trace(s, row);
                        }));
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    const TMarkedTables marked = MarkedTables(server);
    TReadRun reads(marked);
    run = &reads;
    RunEveryReadFunction(server, reads);
    run = nullptr;
    QStringList findings;
    QSet<const TDeliberateRead *> meant;
    int statements = 0, uses = 0, filtered = 0, byKey = 0, deliberate = 0;
    const auto all = reads.Reads();
    for (auto f = all.cbegin(); f != all.cend(); ++f)
        for (const QString &sql : f->Statements) {
            const TStatement statement(sql, marked);
            const QList<qsizetype> found = statement.MarkedUses();
            statements += found.isEmpty() ? 0 : 1;
            for (qsizetype at : found) {
                const TTableUse &use = statement.Use(at);
                ++uses;
                if (statement.ReadsMark(at)) {
                    ++filtered;
                } else if (statement.ReadByKey(at)) {
                    ++byKey;
                } else if (const TDeliberateRead *read = Deliberate(f.key(), use)) {
                    ++deliberate;
                    meant.insert(read);
                } else {
                    const QString name = use.Alias == use.Table ? use.Table : use.Table + u' ' + use.Alias;
                    findings << QStringLiteral("%1 reads %2 without its mark: %3").arg(f.key(), name, sql.simplified());
                }
            }
        }
    findings.removeDuplicates();
    findings.sort();
    std::printf("[ marked ] %lld tables with a deleted mark, %lld read functions run; %d statements read them: %d "
                "reads, %d filter the mark, %d by key, %d meant (%lld reasons), %lld unfiltered\n",
                qlonglong(marked.size()), qlonglong(all.size()), statements, uses, filtered, byKey, deliberate,
                qlonglong(meant.size()), qlonglong(findings.size()));
    // A reason no read needs any longer goes.
    for (const TDeliberateRead &read : DeliberateReads)
        if (!read.Shown && !meant.contains(&read))
            findings << QStringLiteral("No read needs the reason \"%1\" any longer.").arg(QLatin1String(read.Reason));
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}

// One demo row of each table the deleted items list restores, archived
// through "ArchiveRecord" as the screens delete it: every read function that
// listed the table (read it other than by key) and answered the row before
// answers it no longer. A row is picked among those most functions answered,
// and none the functions are called with (a record opened by its key).
TEST(DeletedRowsServerTest, ARowDeletedThroughTheServerLeavesEveryListThatShowedIt)
{
    TReadRun *run = nullptr;
    TSeamOverride trace(StatementTraceSeam, std::function<void(sqlite3_stmt *, bool)>([&](sqlite3_stmt *s, bool row) {
                            if (run)
                                run->Trace(s, row);
                        }));
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    const TMarkedTables marked = MarkedTables(server);
    TReadRun before(marked);
    run = &before;
    RunEveryReadFunction(server, before);
    run = nullptr;
    const QHash<QString, TFunctionReads> shown = before.Reads();

    // Which tables each function lists.
    QHash<QString, QSet<QString>> lists;
    for (auto f = shown.cbegin(); f != shown.cend(); ++f)
        for (const QString &sql : f->Statements) {
            const TStatement statement(sql, marked);
            for (qsizetype at : statement.MarkedUses())
                if (!statement.ReadByKey(at))
                    lists[f.key()] << statement.Use(at).Table;
        }
    // A table keyed by its contact's ID (a provider, a doctor) is answered
    // through the contact's ID as often as through its own.
    QSet<QString> halves;
    for (auto t = marked.cbegin(); t != marked.cend(); ++t)
        if (t.key() != QLatin1String("CONTACT") && t.value() == QLatin1String("ID")
            && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.key())).toInt() > 0
            && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE ID NOT IN (SELECT ID FROM CONTACT)")
                                 .arg(t.key()))
                       .toInt()
                   == 0)
            halves << t.key();
    const auto answered = [&](const TFunctionReads &AReads, const QString &ATable, qint64 AKey) {
        return AReads.Rows.count({ATable, AKey}) > 0
               || (halves.contains(ATable) && AReads.Rows.count({QStringLiteral("CONTACT"), AKey}) > 0);
    };
    QSet<qint64> arguments{1};
    const TServerFunctionValues values = DemoFunctionValues(server);
    for (const QVariant &value : values)
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            arguments << value.toLongLong();

    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = AdminToken(pool);
    ASSERT_FALSE(token.isEmpty());
    QHash<QString, qint64> archived;
    QStringList unshown, refused;
    for (const QString &tag : HousekeepingArchivedTags()) {
        const QString table = HousekeepingTableOfTag(tag).toUpper();
        if (!marked.contains(table) || archived.contains(table))
            continue;
        QHash<qint64, int> listedBy;
        for (auto f = shown.cbegin(); f != shown.cend(); ++f)
            if (lists.value(f.key()).contains(table))
                for (const auto &[rowTable, key] : f->Rows)
                    if ((rowTable == table || (halves.contains(table) && rowTable == QLatin1String("CONTACT")))
                        && !arguments.contains(key))
                        ++listedBy[key];
        QList<qint64> candidates = listedBy.keys();
        std::sort(candidates.begin(), candidates.end(),
                  [&](qint64 a, qint64 b) { return listedBy[a] != listedBy[b] ? listedBy[a] > listedBy[b] : a < b; });
        if (candidates.isEmpty())
            unshown << table;
        QString refusal;
        for (qint64 key : std::as_const(candidates)) {
            const TSOAReply reply = SendFunction(pool, QStringLiteral("SERVICE_HOUSEKEEPING.ArchiveRecord"), token,
                                                 {{tag, key}, {}}, TSOARequest::rkCall);
            if (reply.Ok) {
                archived.insert(table, key);
                break;
            }
            refusal = reply.ErrorText;
        }
        if (!candidates.isEmpty() && !archived.contains(table))
            refused << table + QStringLiteral(": ") + refusal;
    }
    ASSERT_GT(archived.size(), 20);

    TReadRun after(marked);
    run = &after;
    RunEveryReadFunction(server, after);
    run = nullptr;
    QStringList findings;
    int checked = 0;
    const QHash<QString, TFunctionReads> again = after.Reads();
    for (auto f = again.cbegin(); f != again.cend(); ++f)
        for (auto a = archived.cbegin(); a != archived.cend(); ++a) {
            if (!lists.value(f.key()).contains(a.key()) || !answered(shown.value(f.key()), a.key(), a.value())
                || DeliberateFunction(f.key(), a.key()))
                continue;
            ++checked;
            if (answered(*f, a.key(), a.value()))
                findings << QStringLiteral("%1 still lists %2 %3, deleted").arg(f.key(), a.key()).arg(a.value());
        }
    findings.sort();
    unshown.sort();
    std::printf("[ deleted ] %lld tables, a row each archived (%lld refused, %lld listed nowhere: %s); %d lists "
                "that showed the row read again, %lld still show it\n",
                qlonglong(archived.size()), qlonglong(refused.size()), qlonglong(unshown.size()),
                qPrintable(unshown.join(u' ')), checked, qlonglong(findings.size()));
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}
