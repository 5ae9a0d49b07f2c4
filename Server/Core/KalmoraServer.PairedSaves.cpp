// Saves that make one record between them, sent one after the other: a
// stored file's content first, then its document row under the same key.
// A refused second save takes back what the same session's first save
// stored, so no content stays behind without its record.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerDB.h"
#include "SOADataStream.h"
#include "Variants.h"

namespace KalmoraServerPairedSaves {

// A session that starts many records and completes none keeps this many.
constexpr int MaxUnpairedRows = 1000;

// The ID of each row the save inserts (AInserted) or writes at all, as
// text: the two saves of a pair share it. None for a save keyed otherwise
// (refused: a save names its rows by their key).
QStringList SavedKeys(const TSOAChangeSet &AChanges, bool AInserted)
{
    const QStringList key = SplitFieldNames(AChanges.KeyFields);
    QStringList keys;
    if (key.size() != 1 || key.first().compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        return keys;
    qsizetype at = -1;
    for (qsizetype i = 0; i < AChanges.Fields.size() && at < 0; ++i)
        if (AChanges.Fields[i].Name.compare(key.first(), Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        return keys;
    for (const TSOAChange &c : AChanges.Changes)
        if ((!AInserted || c.Kind == usInserted) && !VarToStr(c.Values.value(at)).isEmpty())
            keys << VarToStr(c.Values.value(at));
    return keys;
}

} // namespace KalmoraServerPairedSaves

void TKalmoraServer::PairSaves(const QString &AFirst, const QString &AThen)
{
    std::lock_guard g(FLock);
    FPairedSaves.insert(AFirst.trimmed().toUpper(), AThen.trimmed().toUpper());
}

void TKalmoraServer::KeepPairedSave(const TCall &ACall, const QString &ATable, TSOAChangeSet AChanges, bool ASaved)
{
    using namespace KalmoraServerPairedSaves;
    const int session = ACall.Session.ID;
    if (ATable.isEmpty() || session <= 0)
        return;
    QString first;
    {
        std::lock_guard g(FLock);
        if (FPairedSaves.contains(ATable)) {
            // A first row stored: its record is not complete yet.
            if (!ASaved)
                return;
            QSet<QString> &rows = FUnpairedRows[session][ATable];
            if (rows.size() > MaxUnpairedRows)
                rows.clear();
            for (const QString &key : SavedKeys(AChanges, true))
                rows.insert(key);
            return;
        }
        first = FPairedSaves.key(ATable);
        // Only a session with first rows waiting has its refused save read.
        if (first.isEmpty() || FUnpairedRows.value(session).value(first).isEmpty())
            return;
    }
    try {
        if (AChanges.Changes.empty())
            AChanges = SOADecodeChanges(ACall.Request.Changes, ACall.Request.DecodeBudget);
        QStringList taken;
        {
            std::lock_guard g(FLock);
            QSet<QString> &rows = FUnpairedRows[session][first];
            for (const QString &key : SavedKeys(AChanges, !ASaved))
                if (rows.remove(key) && !ASaved)
                    taken << key;
        }
        // Refused: the content the session inserted goes, by its key, unless
        // the record was stored after all; the table's rules hold as for any
        // delete (a row they keep stays).
        const TRowGuard guard = taken.isEmpty() ? TRowGuard() : RowGuard(first, ACall.Session);
        Run([&](QSqlDatabase &db) {
            for (const QString &key : std::as_const(taken)) {
                TRowWrite w;
                w.Kind = TRowWrite::TKind::Delete;
                w.Table = first;
                w.KeyColumns = QStringList{QStringLiteral("ID")};
                w.Key = QVariantList{key};
                try {
                    if (guard)
                        guard(db, w);
                } catch (const std::exception &) {
                    continue;
                }
                SQLExec(db,
                        QStringLiteral("DELETE FROM %1 WHERE ID = ? AND NOT EXISTS (SELECT 1 FROM %2 WHERE ID = ?)")
                            .arg(first, ATable),
                        {key, key});
            }
        });
    } catch (const std::exception &) {
        // The refusal the caller reads is the save's own.
    }
}
