// The column storage of TMemTable: included by MemTable.h so that bulk
// loaders write cells without a call per value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <type_traits>
#include <vector>

// Rows are kept in fixed chunks so that a growing table never moves what
// it already holds (no reallocation of a million strings on append).
template <typename T>
class TChunked
{
public:
    static constexpr int Shift = 12;
    static constexpr size_t ChunkRows = size_t(1) << Shift;
    static constexpr size_t Mask = ChunkRows - 1;

    T &operator[](size_t i) { return FChunks[i >> Shift][i & Mask]; }
    const T &operator[](size_t i) const { return FChunks[i >> Shift][i & Mask]; }
    size_t Size() const { return FSize; }
    void Grow()
    {
        if ((FSize & Mask) == 0 && (FSize >> Shift) >= FChunks.size())
            FChunks.emplace_back(NewChunk());
        ++FSize;
    }
    void GrowBy(size_t count)
    {
        FSize += count;
        while (FChunks.size() * ChunkRows < FSize)
            FChunks.emplace_back(NewChunk());
    }
    void Clear()
    {
        FChunks.clear();
        FChunks.shrink_to_fit();
        FSize = 0;
    }
    size_t Capacity() const { return FChunks.size() * ChunkRows; }

private:
    // Numbers are left as they come: a cell is read only once written (its
    // Null bit says so), and clearing every new chunk cost a twentieth of
    // an append.
    static T *NewChunk()
    {
        if constexpr (std::is_trivially_default_constructible_v<T>)
            return new T[ChunkRows];
        else
            return new T[ChunkRows]();
    }

    std::vector<std::unique_ptr<T[]>> FChunks;
    size_t FSize = 0;
};

struct TMemTable::Column
{
    TStorageKind Kind;
    TChunked<qint64> Ints;
    TChunked<double> Floats;
    TChunked<QString> Strings;
    TChunked<QByteArray> Bytes;
    std::vector<quint64> Nulls; // one bit per row, set = Null

    explicit Column(TStorageKind kind) : Kind(kind) {}

    bool IsNull(quint32 row) const { return (Nulls[row >> 6] >> (row & 63)) & 1u; }
    void SetNull(quint32 row, bool null)
    {
        const quint64 bit = quint64(1) << (row & 63);
        if (null)
            Nulls[row >> 6] |= bit;
        else
            Nulls[row >> 6] &= ~bit;
    }
    // `count` Null rows from `first`, the new end of the column.
    void PushNulls(quint32 first, size_t count)
    {
        const size_t end = size_t(first) + count;
        Nulls.resize((end + 63) / 64, 0);
        for (size_t r = first; r < end && (r & 63); ++r)
            Nulls[r >> 6] |= quint64(1) << (r & 63);
        for (size_t w = (size_t(first) + 63) / 64; w < Nulls.size(); ++w)
            Nulls[w] = ~quint64(0);
        if (end & 63) // no bits for rows that do not exist
            Nulls.back() &= (quint64(1) << (end & 63)) - 1;
        switch (Kind) {
        case TStorageKind::Integer: Ints.GrowBy(count); break;
        case TStorageKind::Float: Floats.GrowBy(count); break;
        case TStorageKind::String: Strings.GrowBy(count); break;
        case TStorageKind::Bytes: Bytes.GrowBy(count); break;
        default: break;
        }
    }
    void PushNull(quint32 row)
    {
        if ((row >> 6) >= Nulls.size())
            Nulls.push_back(0);
        switch (Kind) {
        case TStorageKind::Integer: Ints.Grow(); break;
        case TStorageKind::Float: Floats.Grow(); break;
        case TStorageKind::String: Strings.Grow(); break;
        case TStorageKind::Bytes: Bytes.Grow(); break;
        default: break;
        }
        SetNull(row, true);
    }
    void Set(quint32 row, const QVariant &raw)
    {
        if (!raw.isValid()) {
            switch (Kind) {
            case TStorageKind::String: Strings[row] = QString(); break;
            case TStorageKind::Bytes: Bytes[row] = QByteArray(); break;
            default: break;
            }
            SetNull(row, true);
            return;
        }
        // Values mostly arrive in their storage type: take them without
        // the conversion machinery.
        const int type = raw.typeId();
        switch (Kind) {
        case TStorageKind::Integer:
            Ints[row] = type == QMetaType::LongLong ? *static_cast<const qint64 *>(raw.constData())
                                                    : raw.toLongLong();
            break;
        case TStorageKind::Float:
            Floats[row] = type == QMetaType::Double ? *static_cast<const double *>(raw.constData())
                                                    : raw.toDouble();
            break;
        case TStorageKind::String:
            if (type == QMetaType::QString)
                Strings[row] = QString(*static_cast<const QString *>(raw.constData())); // inline share
            else
                Strings[row] = raw.toString();
            break;
        case TStorageKind::Bytes: Bytes[row] = raw.toByteArray(); break;
        default: break;
        }
        SetNull(row, false);
    }
    QVariant Get(quint32 row) const
    {
        if (IsNull(row))
            return QVariant();
        switch (Kind) {
        case TStorageKind::Integer: return QVariant(Ints[row]);
        case TStorageKind::Float: return QVariant(Floats[row]);
        case TStorageKind::String: return QVariant(Strings[row]);
        case TStorageKind::Bytes: return QVariant(Bytes[row]);
        default: return QVariant();
        }
    }
    void Free(quint32 row)
    {
        if (Kind == TStorageKind::String)
            Strings[row] = QString();
        else if (Kind == TStorageKind::Bytes)
            Bytes[row] = QByteArray();
    }
    void Clear()
    {
        Ints.Clear();
        Floats.Clear();
        Strings.Clear();
        Bytes.Clear();
        Nulls = {};
    }
    qint64 Bytes_() const
    {
        qint64 bytes = qint64(Ints.Capacity() * sizeof(qint64) + Floats.Capacity() * sizeof(double)
                              + Strings.Capacity() * sizeof(QString) + Bytes.Capacity() * sizeof(QByteArray)
                              + Nulls.capacity() * sizeof(quint64));
        for (size_t i = 0; i < Strings.Size(); ++i)
            if (!Strings[i].isNull())
                bytes += 16 + (Strings[i].capacity() + 1) * 2;
        for (size_t i = 0; i < Bytes.Size(); ++i)
            if (!Bytes[i].isNull())
                bytes += 16 + Bytes[i].capacity() + 1;
        return bytes;
    }
};

inline void TMemTable::SetLoadedInt(quint32 row, int col, qint64 value)
{
    Column &c = *FColumns[size_t(col)];
    c.Ints[row] = value;
    c.SetNull(row, false);
}

inline void TMemTable::SetLoadedFloat(quint32 row, int col, double value)
{
    Column &c = *FColumns[size_t(col)];
    c.Floats[row] = value;
    c.SetNull(row, false);
}

inline void TMemTable::SetLoadedString(quint32 row, int col, QString &&value)
{
    Column &c = *FColumns[size_t(col)];
    c.Strings[row] = std::move(value);
    c.SetNull(row, false);
}

inline void TMemTable::SetLoadedBytes(quint32 row, int col, QByteArray &&value)
{
    Column &c = *FColumns[size_t(col)];
    c.Bytes[row] = std::move(value);
    c.SetNull(row, false);
}
