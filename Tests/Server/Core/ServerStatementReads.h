// What the development server's own SQL reads, for tests that check it over
// every function of the registry: the statements each function runs and the
// rows they answer, seen through the database's trace seam, and a reader of
// a statement's tables, aliases and comparisons. A reader, not a parser: it
// follows the forms the server's statements take.
#pragma once

#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerDB.h"
#include "SOAPool.h"

#include <QDateTime>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>

namespace ServerStatementReads {

// Tables with a deleted mark, each with its key column.
using TMarkedTables = QHash<QString, QString>;

inline TMarkedTables MarkedTables(TKalmoraServer &AServer)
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

inline QList<TToken> Tokens(const QString &ASql)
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

inline bool Keyword(const QString &AWord)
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

    // The columns compared with the value AValue ("= value", "IN (..., value"):
    // "TABLE.COLUMN" each, every column of an expression compared whole
    // (the keys it looks its rows up by left out).
    QStringList ColumnsComparedWith(const QString &AValue) const
    {
        QStringList columns;
        const auto add = [&](const TOperand &AColumn, qsizetype AScope) {
            for (qsizetype u : Named(AColumn, AScope, false))
                if (!FUses.at(u).Table.isEmpty())
                    columns << FUses.at(u).Table + u'.' + AColumn.Column;
        };
        for (qsizetype i = 2; i < FTokens.size(); ++i) {
            if (FTokens.at(i).Text != AValue)
                continue;
            qsizetype op = i - 1;
            while (op > 0 && (FTokens.at(op).Text == QLatin1String(",") || FTokens.at(op).Text == QLatin1String("(")
                              || (FTokens.at(op).Name && FTokens.at(op).Text.at(0).isDigit())))
                --op; // back over the list "IN (1, 2, value"
            if (FTokens.at(op).Text != QLatin1String("=") && FTokens.at(op).Text != QLatin1String("IN"))
                continue;
            if (const TOperand left = ColumnEndingAt(op - 1); left.IsColumn()) {
                add(left, FScope.at(op));
            } else if (FTokens.at(op - 1).Text == QLatin1String(")")) {
                int depth = 0;
                for (qsizetype j = op - 1; j >= 0; --j) {
                    depth += FTokens.at(j).Text == QLatin1String(")") ? 1 : FTokens.at(j).Text == QLatin1String("(") ? -1 : 0;
                    if (depth == 0)
                        break;
                    if (const TOperand column = ColumnEndingAt(j);
                        column.IsColumn() && !column.Qualifier.isEmpty() && column.Column != QLatin1String("ID"))
                        add(column, FScope.at(j));
                }
            }
        }
        columns.removeDuplicates();
        return columns;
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

// ---------------------------------------------------------------- the run

// What one read function's statements read.
struct TFunctionReads
{
    QSet<QString> Statements;
    // The same with their values in place (TReadRun's AExpanded).
    QSet<QString> Expanded;
    // The marked rows it answered: table and key.
    std::set<std::pair<QString, qint64>> Rows;
};

class TReadRun
{
public:
    explicit TReadRun(const TMarkedTables &AMarked, bool AExpanded = false)
        : FMarked(AMarked), FExpanded(AExpanded)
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
                || sql.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive)) {
                reads.Statements.insert(sql);
                if (FExpanded) {
                    char *expanded = sqlite3_expanded_sql(AStatement);
                    reads.Expanded.insert(QString::fromUtf8(expanded));
                    sqlite3_free(expanded);
                }
            }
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
    bool FExpanded = false;
    mutable std::mutex FLock;
    QString FFunction;
    QHash<QString, TFunctionReads> FReads;
};

inline bool ReadFunction(TKalmoraServer &AServer, const QString &AKey)
{
    const qsizetype dot = AKey.indexOf(u'.');
    const TKalmoraFunctionKind kind = AServer.FunctionAccess(AKey.left(dot), AKey.mid(dot + 1)).Kind;
    return kind == TKalmoraFunctionKind::Read || kind == TKalmoraFunctionKind::Report
           || kind == TKalmoraFunctionKind::Open;
}

// A demo server whose every statement reaches the read run set in Run (read
// on the database thread); the trace is in place before the server starts.
struct TTracedServer
{
    std::atomic<TReadRun *> Run{nullptr};
    TSeamOverride Trace{StatementTraceSeam,
                        std::function<void(sqlite3_stmt *, bool)>([this](sqlite3_stmt *AStatement, bool ARow) {
                            if (TReadRun *reads = Run.load())
                                reads->Trace(AStatement, ARow);
                        })};
    TKalmoraServer Server;
    TTracedServer() { Server.Start(QStringLiteral(":memory:"), 0, true); }
};

// Runs every read function of the server once as the demo administrator,
// as a call and as a query, each with its demo arguments.
inline QString AdminToken(TSOAConnectionPool &APool)
{
    return SendFunction(APool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                        {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                          QDateTime::currentDateTime(), 2},
                         {}},
                        TSOARequest::rkCall)
        .NewToken;
}

inline void RunEveryReadFunction(TKalmoraServer &AServer, TReadRun &ARun)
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

} // namespace ServerStatementReads
