// Our binary dataset stream and change stream.
//
// Dataset stream: "KDS" and a version byte, the field definitions (name, type
// word, size, origin, key and required flags), the row count, then each row as
// a null bitmap followed by the values of its non-null fields. Every kind is
// exact: integers as they are, currency as ten-thousandths, dates as days and
// date-times as milliseconds from 1899-12-30, floats as IEEE doubles, text as
// UTF-8, blobs as bytes.
//
// Change stream: "KCS" (version 2 followed by the save's request ID), the
// table names and key fields, the field definitions, then the inserted,
// modified (with original values) and deleted rows of a table's change log.
#pragma once

#include "MemTable.h"
#include "SOABinary.h"
#include "SOAProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TSOAReader;

// How a field's values travel.
enum TSOAWireKind : uint8_t {
    wkInt32, wkInt64, wkBool, wkDouble, wkCurrency, wkDate, wkTime, wkDateTime, wkString, wkBytes
};

struct TSOAFieldInfo
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    // Brace-initialised so that rows naming only name, type and size are complete.
    QString Origin{};
    bool Key = false;
    bool Required = false;
};

// The definitions of a dataset's data fields; key flags from `keyFields`
// (";"-separated), else from the fields' pfInKey provider flag.
QList<TSOAFieldInfo> SOAFieldInfos(const TDataSet *ds, const QString &keyFields = QString());

class TSOADataStreamWriter
{
public:
    explicit TSOADataStreamWriter(const QList<TSOAFieldInfo> &fields, qsizetype reserve = 4096);
    ~TSOADataStreamWriter();

    // One value per field, in field order: Null, the field's natural value
    // (int, qlonglong, bool, double, Currency, QDate, QTime, QDateTime,
    // QString, QByteArray) or text that converts to it.
    void AddRow(const QVariant *values);
    void AddRow(const QVariantList &values);

    // A row value by value in field order, for writers that hold values in
    // their own form (the server's SQLite rows): no variant per value where
    // the value already has the field's wire form. Values past the last
    // field are ignored; fields left out at EndRow are Null.
    // The common cases are inline: a large result set makes a million calls.
    void BeginRow()
    {
        FMaskAt = W->Size();
        W->WriteZeros(FMaskBytes);
        FCol = 0;
    }
    void AddNull();
    void AddInteger(qint64 value)
    {
        if (FCol < FKinds.size()) {
            if (FKinds[FCol] == wkInt32) {
                W->WriteI32(int32_t(value));
                ++FCol;
                return;
            }
            if (FKinds[FCol] == wkInt64) {
                W->WriteI64(value);
                ++FCol;
                return;
            }
        }
        AddIntegerAs(value);
    }
    void AddFloat(double value)
    {
        if (FCol < FKinds.size() && FKinds[FCol] == wkDouble) {
            W->WriteDouble(value);
            ++FCol;
            return;
        }
        AddFloatAs(value);
    }
    void AddUtf8(const char *text, qsizetype size) // text in UTF-8
    {
        if (FCol < FKinds.size() && FKinds[FCol] == wkString) {
            W->WriteU32(uint32_t(size));
            W->WriteRaw(text, size);
            ++FCol;
            return;
        }
        AddUtf8As(text, size);
    }
    // A wall-clock date-time as days from 1899-12-30 and milliseconds into
    // the day: date fields take the day, time fields the time.
    void AddDateTime(qint64 days, int msecs);
    void AddValue(const QVariant &value);
    void EndRow()
    {
        if (FCol < FKinds.size())
            EndRowNulls();
        ++FRows;
    }

    int RowCount() const { return int(FRows); }
    // Bytes written since the stream (or the last part) began.
    qsizetype Size() const;
    QByteArray Finish();
    // The rows so far as a whole stream of their own (a part of a reply sent
    // in parts); the writer goes on with a new stream of the same fields.
    QByteArray TakePart();

private:
    void MarkNull();
    void Start();
    void AddIntegerAs(qint64 value);
    void AddFloatAs(double value);
    void AddUtf8As(const char *text, qsizetype size);
    void EndRowNulls();

    QList<TSOAFieldInfo> FFields;
    qsizetype FReserve = 0;
    std::unique_ptr<TSOAWriter> W;
    std::vector<uint8_t> FKinds;
    qsizetype FMaskBytes = 0;
    qsizetype FCountAt = 0;
    uint32_t FRows = 0;
    qsizetype FMaskAt = 0;
    size_t FCol = 0;
};

class TSOADataStreamReader
{
public:
    // Raises ESOAError for a stream that is not a dataset stream.
    explicit TSOADataStreamReader(const QByteArray &bytes);
    ~TSOADataStreamReader();

    const QList<TSOAFieldInfo> &Fields() const { return FFields; }
    uint32_t RowCount() const { return FRowCount; }
    // The next row's values in natural form (one per field); false at the end.
    bool NextRow(QVariant *values);

    // Values in the dataset layer's storage form when raw.
    bool NextRowWire(QVariant *values, bool raw);

private:
    friend class TSOAStreamTable; // loads rows straight from the bytes

    QByteArray FBytes;
    std::unique_ptr<TSOAReader> R;
    QList<TSOAFieldInfo> FFields;
    std::vector<uint8_t> FKinds;
    uint32_t FRowCount = 0;
    uint32_t FRead = 0;
};

// Every row of a dataset from its first record (the cursor is restored).
QByteArray SOADataSetToStream(TDataSet *ds, const QString &keyFields = QString());

// An in-memory table that loads dataset streams: the middleware's client
// datasets derive from it.
class TSOAStreamTable : public TMemTable
{
    Q_OBJECT
public:
    explicit TSOAStreamTable(QObject *owner = nullptr);

    // Loads the rows of a stream into the table, which ends open on its first
    // record with an empty change log. A table without fields (or with
    // createFields) takes the stream's field definitions; otherwise stream
    // columns go into the fields of the same name and the rest are dropped.
    void LoadFromStream(const QByteArray &bytes, bool createFields = false);
    // The same for a result set that arrives in parts, each a whole stream
    // with the same fields: `fetch` hands every part to the sink it is given
    // as it comes, and rows are loaded while the rest is on its way. Nothing
    // changes when no part comes; a part marked first starts the rows over.
    void LoadFromStreamParts(const std::function<void(const TSOAPartSink &)> &fetch, bool createFields = false);

protected:
    // Appends the stream's rows to the open columns without logging them;
    // stream columns go into the fields of the same name.
    void LoadRows(TSOADataStreamReader &reader);
    // True while LoadFromStream opens the table: no rows are to be fetched then.
    bool FLoadingStream = false;

private:
    void MatchStreamColumns(const QList<TSOAFieldInfo> &infos, std::vector<int> &target, std::vector<bool> &direct) const;
    void LoadDirectValue(TSOAReader &r, uint8_t kind, quint32 row, int c);
};

struct TSOAChange
{
    TUpdateStatus Kind = usUnmodified;
    QVariantList Values;         // the row now (deleted rows: as deleted)
    QVariantList OriginalValues; // modified and deleted rows: as loaded
};

struct TSOAChangeSet
{
    // Names one save: a resend of the same save carries the same ID, so the
    // server applies it once and answers the resend with the first reply.
    QString RequestID;
    QString TableName;
    QString KeyFields;
    QList<TSOAFieldInfo> Fields;
    std::vector<TSOAChange> Changes;
};

// The change log of a table with its TableName and KeyFields.
QByteArray SOAEncodeChanges(const TMemTable *table, const QString &requestID = QString());
QByteArray SOAEncodeChanges(const TSOAChangeSet &changes);
// The request ID of a change stream without decoding the rest; empty when it has none.
QString SOAChangesRequestID(const QByteArray &bytes);
// Longest request ID a change stream may carry (a GUID is 36).
constexpr int SOAMaxRequestIDLength = 128;
// Decoded rows may take at most this many bytes of memory per byte received
// (above a few megabytes every save may use).
constexpr int SOAChangeMemoryPerByte = 6;
// Raises ESOAError for a malformed stream, or one whose rows would take more
// than the budget (bytes of memory; below 0: what the stream's size allows).
TSOAChangeSet SOADecodeChanges(const QByteArray &bytes, int64_t budget = -1);
// Only what stands before the rows (no Changes): enough to check rights
// before the rows are decoded.
TSOAChangeSet SOADecodeChangesHead(const QByteArray &bytes);
// The encoded sizes of the values a change stream writes into one of its
// fields (an index into its Fields): of added rows, and of changed rows whose
// value is not the one loaded; a null writes none. Texts and bytes count
// their bytes on the wire, as decoded (UTF-8). Read in place, no value
// decoded: a save can be refused for its size before its megabytes are
// copied. Raises ESOAError for a malformed stream.
QList<qsizetype> SOAChangesWrittenSizes(const QByteArray &bytes, qsizetype field);
