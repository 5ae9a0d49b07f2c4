// Saves: the rows a client's change set (a resolve request) writes to a
// table, the rules areas keep on them, and saves answered once however often
// they arrive.
#include "Core/KalmoraServer.h"

#include "Catalogue/KalmoraSecretColumns.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Finally.h"
#include "SOADataStream.h"
#include "Variants.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <sqlite3.h>

thread_local int TKalmoraServer::FProbingFields = 0;

// ---------------------------------------------------------------- rules on a table's rows

void TKalmoraServer::AddSaveCheck(const QString &ATable, TSaveCheck ACheck)
{
    std::lock_guard g(FLock);
    FSaveChecks[ATable.toUpper()].append(std::move(ACheck));
}

void TKalmoraServer::AddSentSaveCheck(const QString &ATable, TSentSaveCheck ACheck)
{
    std::lock_guard g(FLock);
    FSentSaveChecks[ATable.toUpper()].append(std::move(ACheck));
}

void TKalmoraServer::CheckSentSave(const QString &ATable, const TSOAChangeSet &AHead, const QByteArray &AChanges)
{
    QList<TSentSaveCheck> checks;
    {
        std::lock_guard g(FLock);
        checks = FSentSaveChecks.value(ATable.trimmed().toUpper());
    }
    for (const TSentSaveCheck &check : std::as_const(checks))
        check(AHead, AChanges);
}

void TKalmoraServer::StoreListedRows(const QString &ATable)
{
    std::lock_guard g(FLock);
    FListedTables.insert(ATable.toUpper());
}

void TKalmoraServer::SetEditRule(const QString &ATable, TEditRule ARule, const std::vector<TKalmoraRight> &AEntry)
{
    std::lock_guard g(FLock);
    std::vector<TKalmoraRight> &entry = FEditRuleEntries[ATable.toUpper()];
    entry.insert(entry.end(), AEntry.begin(), AEntry.end());
    TEditRule &slot = FEditRules[ATable.toUpper()];
    if (!slot) {
        slot = std::move(ARule);
        return;
    }
    // Two areas leaving changes of one table to lesser rights: the rights
    // either of them names will do.
    slot = [first = slot, second = std::move(ARule)](TKalmoraServer &AServer, const TKalmoraServerSession &ASession,
                                                     const TSOAChangeSet &AChanges,
                                                     const TSOAChange &AChange) -> std::optional<std::vector<TKalmoraRight>> {
        std::optional<std::vector<TKalmoraRight>> a = first(AServer, ASession, AChanges, AChange);
        const std::optional<std::vector<TKalmoraRight>> b = second(AServer, ASession, AChanges, AChange);
        if (!a)
            return b;
        if (b)
            a->insert(a->end(), b->begin(), b->end());
        return a;
    };
}

TKalmoraServer::TEditRule TKalmoraServer::EditRule(const QString &ATable) const
{
    std::lock_guard g(FLock);
    return FEditRules.value(ATable.trimmed().toUpper());
}

std::vector<TKalmoraRight> TKalmoraServer::EditRuleEntry(const QString &ATable) const
{
    std::lock_guard g(FLock);
    return FEditRuleEntries.value(ATable.trimmed().toUpper());
}

void TKalmoraServer::GuardRows(const QString &ATable, TRowGuardMaker AMaker)
{
    std::lock_guard g(FLock);
    TRowGuardMaker &slot = FRowGuards[ATable.toUpper()];
    if (!slot) {
        slot = std::move(AMaker);
        return;
    }
    // Two areas keeping rules on one table: both hold, the earlier first.
    slot = [first = slot, second = std::move(AMaker)](TKalmoraServer &AServer, const TKalmoraServerSession &ASession) {
        TRowGuard a = first(AServer, ASession), b = second(AServer, ASession);
        if (!a || !b)
            return a ? a : b;
        return TRowGuard([a, b](QSqlDatabase &db, const TRowWrite &AWrite) {
            a(db, AWrite);
            b(db, AWrite);
        });
    };
}

TKalmoraServer::TRowGuard TKalmoraServer::RowGuard(const QString &ATable, const TKalmoraServerSession &ASession)
{
    TRowGuardMaker maker;
    {
        std::lock_guard g(FLock);
        maker = FRowGuards.value(ATable.trimmed().toUpper());
    }
    TRowGuard rules = maker ? maker(*this, ASession) : TRowGuard();
    TRowGuard locks = LockGuard(ATable, ASession);
    if (!locks)
        return rules;
    if (!rules)
        return locks;
    return [locks, rules](QSqlDatabase &db, const TRowWrite &AWrite) {
        locks(db, AWrite);
        rules(db, AWrite);
    };
}

// ---------------------------------------------------------------- the row a write touches

QString TKalmoraServer::TRowWrite::KeyCondition(const QStringList &AKeyColumns, const QVariantList &AKey,
                                                QVariantList &ABinds)
{
    QStringList w;
    for (qsizetype k = 0; k < AKeyColumns.size(); ++k) {
        const QVariant v = AKey.value(k);
        if (!v.isValid() || v.isNull()) {
            w << Quoted(AKeyColumns[k]) + QStringLiteral(" IS NULL");
        } else {
            w << Quoted(AKeyColumns[k]) + QStringLiteral(" = ?");
            ABinds << v;
        }
    }
    return w.join(QStringLiteral(" AND "));
}

std::optional<QHash<QString, QVariant>> TKalmoraServer::TRowWrite::Stored(QSqlDatabase &db,
                                                                          const QStringList &AColumns) const
{
    if (Kind == TKind::Insert || KeyColumns.isEmpty() || AColumns.isEmpty())
        return std::nullopt;
    QStringList select;
    for (const QString &c : AColumns)
        select << Quoted(c);
    QVariantList binds;
    const QString where = KeyCondition(binds);
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(select.join(QStringLiteral(", ")), Quoted(Table), where),
                          binds);
    if (!q.next())
        return std::nullopt;
    QHash<QString, QVariant> row;
    for (qsizetype i = 0; i < AColumns.size(); ++i)
        row.insert(AColumns[i].toUpper(), q.value(int(i)));
    return row;
}

QVariant TKalmoraServer::TRowWrite::StoredValue(QSqlDatabase &db, const QString &AColumn) const
{
    const std::optional<QHash<QString, QVariant>> row = Stored(db, {AColumn});
    return row ? row->value(AColumn.toUpper()) : QVariant();
}

QVariant TKalmoraServer::TRowWrite::WrittenOrStored(QSqlDatabase &db, const QString &AColumn) const
{
    const qsizetype at = ColumnAt(Columns, AColumn);
    return at >= 0 ? Values.value(at) : StoredValue(db, AColumn);
}

QStringList TKalmoraServer::TableKey(QSqlDatabase &db, const QString &ATable)
{
    const QString table = ATable.trimmed().toUpper();
    const QStringList columns = TableColumns(db, table);
    if (columns.contains(QLatin1String("ID")))
        return {QStringLiteral("ID")};
    if (const TCatalogueTable *declared = ServerCataloguePlan().FindTable(table);
        declared && !declared->Keys.isEmpty()
        && std::all_of(declared->Keys.begin(), declared->Keys.end(),
                       [&](const QString &AKey) { return columns.contains(AKey); }))
        return declared->Keys;
    // A table of an area's own: the primary key SQLite keeps for it.
    QStringList key;
    if (columns.isEmpty())
        return key;
    QList<std::pair<int, QString>> primary;
    QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (info.next())
        if (const int at = info.value(5).toInt(); at > 0)
            primary.append({at, info.value(1).toString().toUpper()});
    std::sort(primary.begin(), primary.end());
    for (const auto &p : std::as_const(primary))
        key << p.second;
    return key;
}

// ---------------------------------------------------------------- saves applied once

namespace KalmoraServerReplies {

QByteArray ChangesHash(const QByteArray &AChanges)
{
    return QCryptographicHash::hash(AChanges, QCryptographicHash::Sha256);
}

} // namespace KalmoraServerReplies

bool TKalmoraServer::StoredReply(QSqlDatabase &db, int ASessionID, const QString &ARequestID,
                                 const QByteArray &AChangesHash, TSOAReply &AReply, const QString &AConflict)
{
    QSqlQuery q = SQLExec(
        db, QStringLiteral("SELECT REPLY, CHANGES_HASH FROM KALMORA_REPLIES WHERE SESSION_ID = ? AND REQUEST_ID = ?"),
        {ASessionID, ARequestID});
    if (!q.next())
        return false;
    // A resend is the same save to the byte; other changes under a used ID
    // would be answered OK without ever being applied.
    if (q.value(1).toByteArray() != AChangesHash)
        throw Exception(AConflict);
    AReply = TSOAReply::Decode(q.value(0).toByteArray());
    return true;
}

void TKalmoraServer::StoreReply(QSqlDatabase &db, int ASessionID, const QString &ARequestID,
                                const QByteArray &AChangesHash, const TSOAReply &AReply)
{
    // A session keeps the replies of its last saves only: a resend comes
    // within seconds, long before a hundred more saves.
    constexpr int Kept = 100;
    SQLExec(db,
            QStringLiteral("INSERT INTO KALMORA_REPLIES (SESSION_ID, REQUEST_ID, REPLY, CHANGES_HASH) VALUES (?, ?, ?, ?)"),
            {ASessionID, ARequestID, AReply.Encode(), AChangesHash});
    SQLExec(db,
            QStringLiteral("DELETE FROM KALMORA_REPLIES WHERE SESSION_ID = ? AND ROWID <= (SELECT ROWID FROM "
                           "KALMORA_REPLIES WHERE SESSION_ID = ? ORDER BY ROWID DESC LIMIT 1 OFFSET ?)"),
            {ASessionID, ASessionID, Kept});
}

TSOAReply TKalmoraServer::ActOnce(const TCall &ACall, const QString &ARequestID, const QVariantList &AArguments,
                                  const std::function<TSOAReply()> &AAct)
{
    if (ARequestID.isEmpty() || ACall.Session.ID <= 0)
        return AAct();
    if (ARequestID.size() > SOAMaxRequestIDLength)
        throw Exception(QStringLiteral("The request ID is too long."));
    // Kept beside the replies of saves; the function's name keeps its IDs apart from theirs.
    const QString key = ACall.Request.Func.toUpper() + QLatin1Char(':') + ARequestID;
    QByteArray arguments;
    {
        QDataStream stream(&arguments, QIODevice::WriteOnly);
        stream << AArguments;
    }
    const QString acting = QString::number(ACall.Session.ID) + QLatin1Char('/') + key;
    {
        std::unique_lock g(FActingLock);
        FActingDone.wait(g, [&] { return !FActing.contains(acting); });
        FActing.insert(acting);
    }
    TFinally done{[&] {
        {
            std::lock_guard g(FActingLock);
            FActing.remove(acting);
        }
        FActingDone.notify_all();
    }};
    TSOAReply reply;
    bool stored = false;
    const QByteArray hash = KalmoraServerReplies::ChangesHash(arguments);
    Run([&](QSqlDatabase &db) {
        stored = StoredReply(db, ACall.Session.ID, key, hash, reply,
                             QStringLiteral("This request was already made with other values."));
    });
    if (stored)
        return reply;
    reply = AAct();
    Run([&](QSqlDatabase &db) { StoreReply(db, ACall.Session.ID, key, hash, reply); });
    return reply;
}

// ---------------------------------------------------------------- generic saves

namespace KalmoraServerResolve {

// A save this large (a stored file) waits for the one before it.
constexpr qsizetype LargeSaveBytes = qsizetype(4) << 20;

QString QuotedList(const QStringList &ANames)
{
    QStringList q;
    for (const QString &n : ANames)
        q << Quoted(n);
    return q.join(QStringLiteral(", "));
}

// Where the fields of a change set are written: the changed fields' positions
// in the rows and their columns, and the same for the key.
struct TChangeColumns
{
    std::vector<int> FieldIdx;
    QStringList FieldCol;
    std::vector<int> FieldSize; // declared characters of a text column; 0: no bound
    std::vector<TKalmoraArgKind> FieldKind; // a date or an amount column's bounds; Unchecked: none
    std::vector<bool> FieldSecret; // a secret column: its mask sent back is no new value
    std::vector<int> KeyIdx;
    QStringList KeyCols;
    // The insert of the save's rows, prepared once for all of them: SQLite
    // parsing the statement (and its table's triggers) again for every row
    // was most of a large save's time on the database thread.
    mutable QString InsertSql;
    mutable std::optional<QSqlQuery> Insert;
};

// The declared sizes of a table's text columns ("VARCHAR(64)" -> 64), and
// which columns hold dates, amounts and counts.
QHash<QString, int> TextColumnSizes(QSqlDatabase &db, const QString &ATable, QHash<QString, TKalmoraArgKind> &AKinds)
{
    static const QRegularExpression sized(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QHash<QString, int> sizes;
    QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(ATable));
    const TServerRow row(info);
    while (info.next()) {
        const QString type = row.Str(QStringLiteral("type")).trimmed().toUpper();
        const QString name = row.Str(QStringLiteral("name")).toUpper();
        if (const QRegularExpressionMatch m = sized.match(type); m.hasMatch())
            sizes.insert(name, m.captured(1).toInt());
        else if (type == QLatin1String("DATE") || type == QLatin1String("DATETIME"))
            AKinds.insert(name, TKalmoraArgKind::Date);
        else if (type == QLatin1String("CURRENCY"))
            AKinds.insert(name, TKalmoraArgKind::Amount);
        // A count (visits, units, a quantity) stays within what is counted.
        else if (KalmoraServerArguments::SchemaArgument(name, type).Kind == TKalmoraArgKind::Quantity)
            AKinds.insert(name, TKalmoraArgKind::Quantity);
    }
    return sizes;
}

// A text longer than its column declares is refused, not stored: a field
// of 64 characters must not come to hold a megabyte.
void CheckTextSize(const TChangeColumns &ACols, size_t AColumn, const QVariant &AValue, const QString &ATable)
{
    if (const TKalmoraArgKind kind = ACols.FieldKind[AColumn]; kind != TKalmoraArgKind::Unchecked) {
        // A date reads as a day of 1900 to 2100, an amount stays below the ledger's limit.
        const TKalmoraArgument column{ACols.FieldCol[qsizetype(AColumn)], kind, 0, {}, {}};
        if (const QString why = KalmoraServerArguments::Fault(column, AValue); !why.isEmpty())
            throw Exception(QStringLiteral("Your changes were not saved: the %1 %2.")
                                .arg(KalmoraServerArguments::PlainName(column.Name), why));
        return;
    }
    const int size = ACols.FieldSize[AColumn];
    if (size <= 0 || (AValue.typeId() != QMetaType::QString && AValue.typeId() != QMetaType::QByteArray))
        return;
    const qsizetype length =
        AValue.typeId() == QMetaType::QString ? AValue.toString().size() : AValue.toByteArray().size();
    if (length > size)
        throw Exception(QStringLiteral("Your changes were not saved: the %1 takes at most %2 characters (%3 given).")
                            .arg(KalmoraServerArguments::PlainName(ACols.FieldCol[qsizetype(AColumn)]))
                            .arg(size)
                            .arg(length));
}

// Field -> column: the origin's column when the origin names this table (or
// none); fields without an origin are columns when one has their name, else
// computed values that are not stored. Keys go by field name, else by column.
TChangeColumns ChangeColumns(QSqlDatabase &db, const TSOAChangeSet &AChanges, const QString &ATable,
                             const QStringList &AKeys, const QHash<QString, QString> &AServed,
                             const QSet<QString> &AComputed)
{
    const QStringList columns = TKalmoraServer::TableColumns(db, ATable);
    if (columns.isEmpty())
        throw Exception(QStringLiteral("Cannot apply changes: unknown table <%1>.").arg(ATable));
    QHash<QString, TKalmoraArgKind> kinds;
    const QHash<QString, int> sizes = TextColumnSizes(db, ATable, kinds);
    TChangeColumns out;
    for (int i = 0; i < AChanges.Fields.size(); ++i) {
        const TSOAFieldInfo &f = AChanges.Fields[i];
        QString col = f.Name.toUpper();
        if (AComputed.contains(col))
            continue; // not stored by the function that served it
        const QString fieldOrigin = AServed.value(col, f.Origin);
        if (!fieldOrigin.isEmpty()) {
            const QString origin = fieldOrigin.toUpper();
            const int dot = origin.indexOf(QLatin1Char('.'));
            if (dot > 0 && origin.left(dot).trimmed() != ATable)
                continue; // a column of another table
            col = origin.mid(dot + 1).trimmed();
            if (!columns.contains(col))
                throw Exception(QStringLiteral("Cannot apply changes: unknown column <%1> in <%2>.").arg(col, ATable));
        } else if (!columns.contains(col)) {
            continue;
        }
        if (HiddenColumnName(col))
            throw Exception(QStringLiteral("Cannot apply changes: column <%1> cannot be written.").arg(col));
        out.FieldIdx.push_back(i);
        out.FieldCol << col;
        out.FieldSize.push_back(sizes.value(col));
        out.FieldKind.push_back(kinds.value(col, TKalmoraArgKind::Unchecked));
        out.FieldSecret.push_back(KalmoraSecretColumn(col));
    }
    for (const QString &k : AKeys) {
        int at = -1;
        for (size_t j = 0; j < out.FieldIdx.size() && at < 0; ++j)
            if (AChanges.Fields[out.FieldIdx[j]].Name.toUpper() == k)
                at = int(j);
        if (at < 0)
            at = int(out.FieldCol.indexOf(k));
        if (at < 0)
            throw Exception(QStringLiteral("Cannot apply changes: unknown key field <%1> in <%2>.").arg(k, ATable));
        out.KeyCols << out.FieldCol[at];
        out.KeyIdx.push_back(out.FieldIdx[size_t(at)]);
    }
    if (out.KeyCols.isEmpty())
        throw Exception(QStringLiteral("Cannot apply changes to <%1>: no key fields.").arg(ATable));
    return out;
}

// The key's values of a row (its values before the change, or after).
QVariantList KeyValues(const TChangeColumns &ACols, const QVariantList &AValues)
{
    QVariantList key;
    for (const int at : ACols.KeyIdx)
        key << AValues.value(at);
    return key;
}

// Where a change row finds its row: the condition the rules read it by too
// (TRowWrite::KeyCondition).
QString KeyWhere(const TChangeColumns &ACols, const QVariantList &AValues, QVariantList &ABinds)
{
    return TKalmoraServer::TRowWrite::KeyCondition(ACols.KeyCols, KeyValues(ACols, AValues), ABinds);
}

// A save names its rows by the table's key and by nothing else: a row found
// by another column may be many rows, or none the rules could read.
void CheckSavedByKey(QSqlDatabase &db, const QString &ATable, const TChangeColumns &ACols)
{
    QStringList key = TKalmoraServer::TableKey(db, ATable), named = ACols.KeyCols;
    key.sort();
    named.sort();
    if (key.isEmpty() || named != key)
        throw Exception(QStringLiteral("Records of <%1> are saved by their key.").arg(ATable));
}

// How many rows a change row's key finds: 0, 1, or 2 for more than one.
int StoredRows(QSqlDatabase &db, const QString &ATable, const TChangeColumns &ACols, const TSOAChange &AChange)
{
    QVariantList binds;
    const QString where = KeyWhere(ACols, AChange.OriginalValues, binds);
    return SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT 2)").arg(Quoted(ATable), where),
                     binds)
        .toInt();
}

// A changed or deleted row is exactly one stored row, or the whole save is refused.
void CheckOneRow(int AStored, const QString &ATable, TUpdateStatus AKind)
{
    if (AStored == 0)
        throw Exception(QStringLiteral("Cannot apply changes: the record to %1 in <%2> is gone.")
                            .arg(AKind == usDeleted ? QStringLiteral("delete") : QStringLiteral("update"), ATable));
    if (AStored > 1)
        throw Exception(QStringLiteral("Cannot apply changes: a row of the save names more than one record of <%1>.")
                            .arg(ATable));
}

// The large values of a write (stored files) go into the row after it, in
// slices (SQLSlicedValue): their marks make room for them instead.
struct TSlicedValues
{
    QStringList Columns;
    QList<QByteArray> Values;
    // The mark of a value in the statement, with the bind it takes.
    QString Mark(bool ASliced, const QString &AColumn, const QVariant &AValue, QVariantList &ABinds)
    {
        if (!ASliced) {
            ABinds << AValue;
            return QStringLiteral("?");
        }
        Columns << AColumn;
        Values << AValue.toByteArray();
        ABinds << AValue.toByteArray().size();
        return QStringLiteral("zeroblob(?)");
    }
    void Write(QSqlDatabase &db, const QString &ATable, qint64 ARowID) const
    {
        for (qsizetype i = 0; i < Columns.size(); ++i)
            SQLWriteSlices(db, ATable, Columns[i], ARowID, Values[i]);
    }
};

void InsertRow(QSqlDatabase &db, const QString &ATable, const TChangeColumns &ACols, const TSOAChange &AChange)
{
    QStringList marks;
    QVariantList binds;
    TSlicedValues sliced;
    std::optional<bool> rowID;
    for (size_t j = 0; j < ACols.FieldIdx.size(); ++j) {
        QVariant v = AChange.Values.value(ACols.FieldIdx[j]);
        // A copy of a record whose secret its writer could not see gets none.
        if (ACols.FieldSecret[j] && v == KalmoraSecretMask())
            v = QVariant();
        CheckTextSize(ACols, j, v, ATable);
        const bool slice = SQLSlicedValue(v) && (rowID ? *rowID : *(rowID = SQLHasRowID(db, ATable)));
        marks << sliced.Mark(slice, ACols.FieldCol[qsizetype(j)], v, binds);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Quoted(ATable), QuotedList(ACols.FieldCol), marks.join(QStringLiteral(", ")));
    if (!ACols.Insert || ACols.InsertSql != sql) {
        ACols.Insert.reset();
        CheckJobDeadline();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw Exception(SQLErrorText(q.lastError().text()));
        ACols.Insert = std::move(q);
        ACols.InsertSql = sql;
    }
    QSqlQuery &q = *ACols.Insert;
    for (qsizetype i = 0; i < binds.size(); ++i)
        q.bindValue(int(i), SQLValue(binds[i]));
    CheckJobDeadline();
    if (!q.exec()) {
        if (q.lastError().nativeErrorCode() == QString::number(SQLITE_INTERRUPT))
            throw Exception(StatementStoppedText());
        throw Exception(SQLErrorText(q.lastError().text()));
    }
    if (!sliced.Columns.isEmpty())
        sliced.Write(db, ATable, sqlite3_last_insert_rowid(SQLiteHandle(db)));
}

// The changed fields another user changed as well since the row was read:
// their columns; the row's key must still find it.
QStringList ConflictingColumns(QSqlDatabase &db, const QString &ATable, const TChangeColumns &ACols,
                               const TSOAChange &AChange, const std::vector<size_t> &AChanged)
{
    QStringList cols;
    for (size_t j : AChanged)
        cols << Quoted(ACols.FieldCol[qsizetype(j)]);
    QVariantList binds;
    const QString where = KeyWhere(ACols, AChange.OriginalValues, binds);
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), Quoted(ATable), where),
                          binds);
    if (!q.next())
        throw Exception(QStringLiteral("Cannot apply changes: the record to update in <%1> is gone.").arg(ATable));
    QStringList clashes;
    for (size_t i = 0; i < AChanged.size(); ++i) {
        const int at = ACols.FieldIdx[AChanged[i]];
        const QVariant stored = q.value(int(i));
        if (!SameStoredValue(stored, AChange.OriginalValues.value(at)) && !SameStoredValue(stored, AChange.Values.value(at)))
            clashes << ACols.FieldCol[qsizetype(AChanged[i])];
    }
    return clashes;
}

// Writes only the fields that changed, so that two users editing different
// fields of one record both keep theirs. A field another user changed since
// the row was read is not overwritten: the save fails and the editor keeps
// the user's change. A row someone else deleted fails the save.
// The fields an update writes: those the client changed; a secret sent back
// as its mask keeps the stored one.
std::vector<size_t> WrittenFields(const TChangeColumns &ACols, const TSOAChange &AChange)
{
    std::vector<size_t> written;
    for (size_t j = 0; j < ACols.FieldIdx.size(); ++j) {
        const QVariant now = AChange.Values.value(ACols.FieldIdx[j]);
        const QVariant was = AChange.OriginalValues.value(ACols.FieldIdx[j]);
        if (now == was && now.isValid() == was.isValid())
            continue;
        if (ACols.FieldSecret[j] && now == KalmoraSecretMask())
            continue; // the stored secret stays
        written.push_back(j);
    }
    return written;
}

void UpdateRow(QSqlDatabase &db, const QString &ATable, const TChangeColumns &ACols, const TSOAChange &AChange)
{
    QStringList sets;
    QVariantList binds;
    std::vector<size_t> changed;
    TSlicedValues sliced;
    std::optional<bool> rowID;
    for (size_t j : WrittenFields(ACols, AChange)) {
        const QVariant now = AChange.Values.value(ACols.FieldIdx[j]);
        CheckTextSize(ACols, j, now, ATable);
        const bool slice = SQLSlicedValue(now) && (rowID ? *rowID : *(rowID = SQLHasRowID(db, ATable)));
        sets << Quoted(ACols.FieldCol[qsizetype(j)]) + QStringLiteral(" = ") +
                    sliced.Mark(slice, ACols.FieldCol[qsizetype(j)], now, binds);
        // A secret read as the mask cannot be compared with the stored one:
        // the new value replaces whatever is stored.
        if (!(ACols.FieldSecret[j] && AChange.OriginalValues.value(ACols.FieldIdx[j]) == KalmoraSecretMask()))
            changed.push_back(j);
    }
    // Nothing to write: the row was found, exactly one, before the rules ran
    // (ResolveSave), so an unchanged row that is not stored (a new record
    // sent as an edit) has been refused already.
    if (sets.isEmpty())
        return;
    const QStringList clashes =
        changed.empty() ? QStringList() : ConflictingColumns(db, ATable, ACols, AChange, changed);
    if (!clashes.isEmpty())
        throw Exception(QStringLiteral("The record was changed by another user since you opened it (%1 of <%2>). "
                                       "Your changes were not saved; reopen the record to see the other change.")
                            .arg(clashes.join(QStringLiteral(", ")), ATable));
    const QString where = KeyWhere(ACols, AChange.OriginalValues, binds);
    QSqlQuery q = SQLExec(
        db, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(Quoted(ATable), sets.join(QStringLiteral(", ")), where), binds);
    CheckOneRow(q.numRowsAffected(), ATable, AChange.Kind);
    if (sliced.Columns.isEmpty())
        return;
    // The rows as their key reads now; rows left without their value would
    // keep the room made for it, so the save fails instead.
    QVariantList keyBinds;
    const QString key = KeyWhere(ACols, AChange.Values, keyBinds);
    QSqlQuery rows = SQLExec(db, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(Quoted(ATable), key), keyBinds);
    QList<qint64> written;
    while (rows.next())
        written << rows.value(0).toLongLong();
    if (written.size() != q.numRowsAffected())
        throw Exception(QStringLiteral("Cannot apply changes: the record to update in <%1> is gone.").arg(ATable));
    for (const qint64 row : std::as_const(written))
        sliced.Write(db, ATable, row);
}

// A row as the table's rules see it before it is written: an insert with
// every column it writes, an update with the columns it changes, a delete
// with its key alone.
TKalmoraServer::TRowWrite RowWrite(const QString &ATable, const TChangeColumns &ACols, const TSOAChange &AChange,
                                   bool AInsert)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    TKalmoraServer::TRowWrite w;
    w.Table = ATable;
    w.Kind = AInsert ? TKind::Insert : AChange.Kind == usDeleted ? TKind::Delete : TKind::Update;
    w.KeyColumns = ACols.KeyCols;
    w.Key = KeyValues(ACols, AInsert ? AChange.Values : AChange.OriginalValues);
    if (w.Kind == TKind::Delete)
        return w;
    std::vector<size_t> fields;
    if (AInsert)
        for (size_t j = 0; j < ACols.FieldIdx.size(); ++j)
            fields.push_back(j);
    else
        fields = WrittenFields(ACols, AChange);
    for (size_t j : fields) {
        w.Columns << ACols.FieldCol[qsizetype(j)];
        w.Values << AChange.Values.value(ACols.FieldIdx[j]);
    }
    return w;
}

void DeleteRow(QSqlDatabase &db, const QString &ATable, const TChangeColumns &ACols, const TSOAChange &AChange)
{
    QVariantList binds;
    const QString where = KeyWhere(ACols, AChange.OriginalValues, binds);
    CheckOneRow(SQLExec(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(Quoted(ATable), where), binds).numRowsAffected(),
                ATable, AChange.Kind);
}

// A save's writes in one transaction: all of them, or none.
void WriteInTransaction(QSqlDatabase &db, const std::function<void(QSqlDatabase &)> &AWrite)
{
    if (!db.transaction())
        throw Exception(QStringLiteral("Cannot start a transaction"));
    try {
        AWrite(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    CommitTransaction(db);
}

// While a save over several tables makes its tables ready one by one, the
// writes of each wait here; they run together once every table has passed
// its checks, so that a table refused leaves the others unwritten.
struct TJoinedSave
{
    std::vector<std::function<void(QSqlDatabase &)>> Writes;
};
thread_local TJoinedSave *JoinedSave = nullptr;

} // namespace KalmoraServerResolve

// Rows declared over two tables with a key each ("CONTACT;PAYOR_ADJUSTER"
// keyed "ID;ADJUSTER_ID": an adjuster and its link) are written table by
// table, each under its own key; a table's fields of the other are skipped.
// The tables are written in one transaction: one refused refuses them all.
TSOAReply TKalmoraServer::ResolveByTable(TCall &ACall, const TSOAChangeSet &AChanges, const QStringList &ATables)
{
    using namespace KalmoraServerResolve;
    const QStringList keys = SplitFieldNames(AChanges.KeyFields);
    TSOAReply reply;
    TJoinedSave joined;
    JoinedSave = &joined;
    TFinally made{[] { JoinedSave = nullptr; }};
    for (qsizetype i = 0; i < ATables.size(); ++i) {
        TSOAChangeSet part = AChanges;
        part.TableName = ATables[i].trimmed();
        part.KeyFields = keys[i];
        if (!part.RequestID.isEmpty())
            part.RequestID += QLatin1Char('.') + part.TableName;
        TSOARequest request = ACall.Request;
        request.Changes = SOAEncodeChanges(part);
        TCall call{request, ACall.Session};
        reply = Resolve(call);
        if (!reply.Ok)
            return reply;
    }
    JoinedSave = nullptr;
    Run([&](QSqlDatabase &db) {
        WriteInTransaction(db, [&](QSqlDatabase &) {
            for (const auto &write : joined.Writes)
                write(db);
        });
    });
    return reply;
}

// The client names the table its declarations bind the function to, but a
// handler may keep a declared function's rows elsewhere. The function that
// served the rows decides: its own field origins (asked for without rows) say
// where each field is stored. AServed gets field name -> "TABLE.COLUMN",
// AComputed the fields it answers without storing them (all upper-cased).
void TKalmoraServer::ServedFields(TCall &ACall, QHash<QString, QString> &AServed, QSet<QString> &AComputed)
{
    // Only a read the caller may make is asked: a save naming any other
    // function (a write, a queue, a lock) must not run it.
    if (!MayProbeFields(ACall))
        return;
    THandler handler;
    {
        std::lock_guard g(FLock);
        auto it = FFunctions.constFind(FunctionKey(ACall.Request.Service, ACall.Request.Func));
        if (it != FFunctions.constEnd())
            handler = it->Handler;
    }
    if (!handler)
        return;
    ++FProbingFields;
    TFinally probed{[] { --FProbingFields; }};
    TSOARequest probe = ACall.Request;
    probe.Kind = TSOARequest::rkQuery;
    probe.Options |= TSOARequest::roDefinitionsOnly;
    probe.Changes.clear();
    TCall probeCall{probe, ACall.Session};
    try {
        const TSOAReply defs = handler(*this, probeCall);
        if (defs.Ok && !defs.ResultStream.isEmpty()) {
            const TSOADataStreamReader reader(defs.ResultStream);
            for (const TSOAFieldInfo &f : reader.Fields())
                if (f.Origin.indexOf(QLatin1Char('.')) > 0)
                    AServed.insert(f.Name.toUpper(), f.Origin.toUpper());
                else
                    AComputed.insert(f.Name.toUpper());
        }
    } catch (...) {
        AServed.clear();
    }
}

TSOAReply TKalmoraServer::Resolve(TCall &ACall)
{
    QString table;
    TSOAChangeSet changes;
    // A table of a save over several pairs with no other save.
    if (KalmoraServerResolve::JoinedSave)
        return ResolveSave(ACall, table, changes);
    TSOAReply reply;
    try {
        reply = ResolveSave(ACall, table, changes);
    } catch (...) {
        KeepPairedSave(ACall, table, changes, false);
        throw;
    }
    KeepPairedSave(ACall, table, changes, reply.Ok);
    return reply;
}

TSOAReply TKalmoraServer::ResolveSave(TCall &ACall, QString &ATable, TSOAChangeSet &AChanges)
{
    using namespace KalmoraServerResolve;
    // A save naming a declared action writes under it (ActionDecides).
    ACall.Session.Action = NamedAction(ACall.Request);
    // Rows are decoded only for a session that may write the table at all.
    const TSOAChangeSet head = SOADecodeChangesHead(ACall.Request.Changes);
    if (const QStringList tables = head.TableName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        tables.size() > 1 && SplitFieldNames(head.KeyFields).size() == tables.size()) {
        // A save names each table once: one request must not write its rows
        // again and again.
        QSet<QString> named;
        for (const QString &t : tables) {
            const QString name = t.trimmed().toUpper();
            if (named.contains(name))
                return TSOAReply::Error(
                    QStringLiteral("Cannot apply changes: a save names each table once (<%1> more often).").arg(name));
            named.insert(name);
        }
        for (const QString &t : tables)
            GateActionSave(ACall, t.trimmed().toUpper(), {}, true);
        for (const QString &t : tables)
            CheckAnyWriteRight(ACall.Session, t);
        for (const QString &t : tables)
            CheckSentSave(t, head, ACall.Request.Changes);
        return ResolveByTable(ACall, SOADecodeChanges(ACall.Request.Changes, ACall.Request.DecodeBudget), tables);
    }
    // The origin of the first key field names the table. A function that
    // describes no stored fields leaves the client's table in charge.
    QHash<QString, QString> served;
    QSet<QString> computed;
    ServedFields(ACall, served, computed);
    const QStringList changeKeys = SplitFieldNames(head.KeyFields.toUpper());
    QString table = head.TableName.trimmed().toUpper();
    if (!changeKeys.isEmpty() && served.contains(changeKeys.first())) {
        const QString origin = served.value(changeKeys.first());
        table = origin.left(origin.indexOf(QLatin1Char('.'))).trimmed();
    } else {
        served.clear();
        computed.clear();
    }
    if (table.contains(QLatin1Char(';')) || !PlainSQLName(table))
        return TSOAReply::Error(QStringLiteral("Cannot apply changes: unknown table <%1>.").arg(head.TableName));
    ATable = table;
    bool listed = false;
    {
        std::lock_guard g(FLock);
        if (!FWritableTables.contains(table))
            return TSOAReply::Error(QStringLiteral("Cannot apply changes: unknown table <%1>.").arg(table));
        listed = FListedTables.contains(table);
    }
    // A user's own settings row is his to write without a screen's right.
    GateActionSave(ACall, table, {}, true);
    if (table != QLatin1String("USER_SETTINGS") || ACall.Session.Action)
        CheckAnyWriteRight(ACall.Session, table);
    CheckSentSave(table, head, ACall.Request.Changes);
    const TSOAChangeSet changes = SOADecodeChanges(ACall.Request.Changes, ACall.Request.DecodeBudget);
    AChanges = changes;
    GateActionSave(ACall, table, changes);
    GateSave(ACall.Session, table, changes);
    QList<TSaveCheck> checks;
    {
        std::lock_guard g(FLock);
        checks = FSaveChecks.value(table);
    }
    for (const TSaveCheck &check : std::as_const(checks))
        check(changes);
    // Large saves (stored files) go to the database one at a time: the
    // calls of other users queue behind one of them at most.
    std::unique_lock largeTurn(FLargeSaves, std::defer_lock);
    const bool large = ACall.Request.Changes.size() > LargeSaveBytes;
    if (large)
        largeTurn.lock();
    const TRowGuard guard = RowGuard(table, ACall.Session);
    // A save seen before is not applied again: its first reply answers.
    const bool once = !changes.RequestID.isEmpty() && ACall.Session.ID > 0;
    // Hashed before the database's turn: a stored file's megabytes take a while.
    const QByteArray hash = once ? KalmoraServerReplies::ChangesHash(ACall.Request.Changes) : QByteArray();
    const auto reply = std::make_shared<TSOAReply>();
    const int session = ACall.Session.ID;
    // A new row keyed by its ID is noted as the session's (AddedBySession).
    TKalmoraServer *const server = this;
    int added = -1;
    if (changeKeys == QStringList{QStringLiteral("ID")})
        for (qsizetype i = 0; i < changes.Fields.size() && added < 0; ++i)
            if (changes.Fields[i].Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                added = int(i);
    // Within one transaction; it may run again from the start (a large save
    // that gave way), so it sets what it answers, never adds to it. It keeps
    // what it needs: a save over several tables runs it later.
    const std::function<void(QSqlDatabase &)> apply = [=](QSqlDatabase &db) {
        *reply = TSOAReply();
        const TChangeColumns cols = ChangeColumns(db, changes, table, changeKeys, served, computed);
        CheckSavedByKey(db, table, cols);
        if (once && StoredReply(db, session, changes.RequestID, hash, *reply))
            return;
        for (const TSOAChange &c : changes.Changes) {
            if (c.Kind != usInserted && c.Kind != usModified && c.Kind != usDeleted)
                continue;
            // The rules read the row the write touches, which must be one.
            const int stored = c.Kind == usInserted ? 0 : StoredRows(db, table, cols, c);
            // A listed row saved the first time is stored now.
            const bool insert = c.Kind == usInserted || (c.Kind == usModified && listed && stored == 0);
            if (!insert)
                CheckOneRow(stored, table, c.Kind);
            if (guard)
                guard(db, RowWrite(table, cols, c, insert));
            if (insert) {
                InsertRow(db, table, cols, c);
                if (added >= 0)
                    server->NoteAdded(session, table, VarToInt(c.Values.value(added)));
            }
            else if (c.Kind == usModified)
                UpdateRow(db, table, cols, c);
            else if (c.Kind == usDeleted)
                DeleteRow(db, table, cols, c);
        }
        if (once)
            StoreReply(db, session, changes.RequestID, hash, *reply);
    };
    if (JoinedSave) {
        JoinedSave->Writes.push_back(apply);
        return TSOAReply();
    }
    // A stored file's megabytes are written on a connection of their own,
    // while the other users' calls go on; a table with triggers of the
    // database thread's own connection is written there, and so is the file
    // of a caller whose view leaves clients out (the view's triggers).
    const TKalmoraDatabaseCall *request = TKalmoraDatabaseCall::Current();
    const bool limited = request && request->HiddenClients && !request->HiddenClients->isEmpty();
    if (large && !limited && FDB->WritesApart()
        && Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ? "
                                 "COLLATE NOCASE AND name NOT LIKE 'KALMORA\\_VIEW\\_%' ESCAPE '\\'"),
                  {table})
                   .toInt()
               == 0) {
        FDB->RunWriteApart(apply);
        return *reply;
    }
    Run([&](QSqlDatabase &db) { WriteInTransaction(db, apply); });
    return *reply;
}

void TKalmoraServer::NoteAdded(int ASession, const QString &ATable, int AID)
{
    if (AID <= 0)
        return;
    std::lock_guard g(FAddedLock);
    FAddedRows[ASession].insert(ATable.toUpper() + QLatin1Char(':') + QString::number(AID));
}

bool TKalmoraServer::AddedBySession(const TKalmoraServerSession &ASession, const QString &ATable, int AID)
{
    std::lock_guard g(FAddedLock);
    return FAddedRows.value(ASession.ID).contains(ATable.toUpper() + QLatin1Char(':') + QString::number(AID));
}
