// The in-memory table that holds result sets, empty tables for new records
// and the caches. Rows live column by column (one typed array per field), so
// a million rows stay compact and scans touch only what they read. Every
// insert, edit and delete since the last merge is kept in a change log that
// the middleware sends to the server.
#pragma once

#include "DB.h"

#include <unordered_map>

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// One logged change. Values follow the table's data fields (DataFields(), the
// order of FieldDefs); Null is an invalid QVariant.
struct TChangeLogEntry
{
    TUpdateStatus Kind = usUnmodified;
    // The row as it is now; for a deleted row, as it was when deleted.
    QVector<QVariant> Values;
    // The row as loaded (modified and deleted rows; empty for inserted ones).
    QVector<QVariant> OriginalValues;
};

class TMemTable : public TDataSet
{
    Q_OBJECT
public:
    explicit TMemTable(QObject *owner = nullptr);
    ~TMemTable() override;

    void CreateDataSet() override;
    // Drops every row (and the change log); stays open.
    void EmptyTable();
    // Takes the field structure of `source` (closed table only).
    void CopyStructure(TDataSet *source);
    // Structure (when this table has no fields yet) and rows of `source` as
    // the source's cursor sees them; the rows are not logged as changes.
    void LoadFromDataSet(TDataSet *source, bool copyStructure = true);

    // The fields of the stored columns, in column order.
    const std::vector<TField *> &StoredFields() const { return DataFields(); }

    // Change log.
    bool LogChanges() const { return FLogChanges; }
    void SetLogChanges(bool value) { FLogChanges = value; }
    int ChangeCount() const;
    bool UpdatesPending() const { return ChangeCount() > 0; }
    // Entries in the order their rows were first changed.
    std::vector<TChangeLogEntry> ChangeLog() const;
    // Accepts every change: the current rows become the loaded state.
    void MergeChangeLog();
    // Restores the loaded state.
    void CancelUpdates();
    // The change state of the current record.
    TUpdateStatus UpdateStatus() const;

    // Where changes are applied (set by the service catalogue; read by the
    // middleware): table names (";"-separated), key and index fields.
    QString TableName;
    QString KeyFields;
    QString IndexFields;

    // Bytes held by the rows (columns, strings, view), for the benchmarks.
    qint64 MemoryUsage() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int ViewCount() const override;
    qint64 RowAt(int pos) const override;
    int PositionOf(qint64 row) const override;
    bool RowExists(qint64 row) const override;
    bool ReadInt(qint64 row, int col, qint64 &value) const final;
    bool ReadFloat(qint64 row, int col, double &value) const final;
    bool ReadString(qint64 row, int col, QString &value) const final;
    bool ReadBytes(qint64 row, int col, QByteArray &value) const override;
    QVariant ReadOldRaw(qint64 row, int col) const override;
    qint64 InternalPost(qint64 row, int insertPos, const QVector<QVariant> &buffer,
                        const std::vector<bool> &changed) override;
    void InternalDelete(qint64 row) override;
    void InternalRefreshView() override;

    // Bulk loading of rows that are not changes (result sets): `ACount` rows
    // go to the end of the natural order at once with every cell Null (the
    // first one's number is returned), and their cells are written in
    // storage form, without the change log, the per-row view work and the
    // variants of Post. EndLoadedRows rebuilds a sorted or filtered view
    // once; the caller then tells the data sources (AfterRowsReplaced).
    quint32 AppendLoadedRows(qsizetype ACount);
    // Drops the loaded rows from `AFrom` on (a load that failed half-way).
    void DiscardLoadedRows(quint32 AFrom);
    void SetLoadedInt(quint32 row, int col, qint64 value);
    void SetLoadedFloat(quint32 row, int col, double value);
    void SetLoadedString(quint32 row, int col, QString &&value);
    void SetLoadedBytes(quint32 row, int col, QByteArray &&value);
    void SetLoadedRaw(quint32 row, int col, const QVariant &raw) { WriteCell(row, col, raw); }
    // A text written straight into the column's storage: room for `size`
    // UTF-16 units, filled by the caller, then EndLoadedText with the same
    // size (or fewer units, never more). No other text of the column may be
    // written in between.
    char16_t *BeginLoadedText(int col, qsizetype size);
    void EndLoadedText(quint32 row, int col, qsizetype size);
    void EndLoadedRows();
    // After the last part of a load: gives back the room the row vectors
    // grew ahead by, so a table keeps the same bytes a row at any size.
    void TrimLoadedRows();

private:
    friend class TDataSet; // calls the cell readers directly
    struct Column;
    enum RowState : quint8 { rsLoaded, rsModified, rsInserted, rsDeleted, rsGone };

    void BuildColumns();
    void ClearRows();
    quint32 NewRow();
    void WriteCell(quint32 row, int col, const QVariant &raw);
    QVariant CellRaw(quint32 row, int col) const;
    QVector<QVariant> RowRaw(quint32 row) const;
    QVector<QVariant> RowNatural(const QVector<QVariant> &raw) const;
    void NoteChanged(quint32 row);
    void ForgetChanged(quint32 row);
    void FreeRow(quint32 row);
    int CompareRows(quint32 a, quint32 b) const;
    int CompareKey(const TIndexKey &key, quint32 a, quint32 b) const;
    int CompareTail(quint32 a, quint32 b) const;
    quint64 KeyImage(const TIndexKey &key, quint32 row, bool &exact) const;
    void SortRows(std::vector<quint32> &rows) const;
    bool Sorted() const { return !IndexKeys().empty(); }
    const std::vector<quint32> &View() const { return FViewIsOrder ? FOrder : FView; }
    std::vector<quint32> &View() { return FViewIsOrder ? FOrder : FView; }
    qint64 SeqBetween(int orderPos);
    void Renumber();
    int OrderInsertPos(qint64 seq) const;
    int ViewInsertPos(quint32 row) const;

    std::vector<std::unique_ptr<Column>> FColumns;
    quint32 FColumnRows = 0;         // rows the columns hold (a few past the last)
    std::vector<qint64> FSeq;        // natural order key per row
    std::vector<quint8> FRowState;   // RowState per row
    std::vector<quint32> FOrder;     // live rows in natural order
    std::vector<quint32> FView;      // rows through filter and index
    bool FViewIsOrder = true;
    std::unordered_map<quint32, QVector<QVariant>> FOriginals; // first values of changed rows
    std::vector<quint32> FChangeOrder; // rows in the order of their first change
    bool FLogChanges = true;
    mutable int FPosHint = -1;
};

#include "MemTable.Columns.h"
