// The column storage of TMemTable: included by MemTable.h so that bulk
// loaders write cells without a call per value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <type_traits>
#include <vector>

// Rows are kept in fixed chunks so that a growing table never moves what
// it already holds (no reallocation of a million strings on append). A
// table of one row still takes a whole chunk per column (16 or 32 KB of
// numbers): the many small tables behind a client record hold about 2 MB so,
// the price of finding a cell with a shift and a mask.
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

// The texts of one column, back to back in large shared blocks: a cell is a
// 32-bit reference, and a text read out is a QString that shares its block
// (a reference count on one block instead of a heap block per cell, which
// cost more than half of a row and most of a scan's cache misses). A text
// read out keeps its block alive after the table lets it go, and changes to
// it detach as to any shared QString. Each text is stored as its length (one
// UTF-16 unit, two for long texts), its units and a terminating 0, which
// QString expects after the data of a block it does not own alone.
class TTextStore
{
public:
    static constexpr quint32 NullRef = 0xFFFFFFFFu;  // QString()
    static constexpr quint32 EmptyRef = 0xFFFFFFFEu; // "" (not Null)

    TTextStore() = default;
    TTextStore(const TTextStore &) = delete;
    TTextStore &operator=(const TTextStore &) = delete;
    ~TTextStore() { Clear(); }

    quint32 Add(QStringView s)
    {
        if (s.isEmpty())
            return s.isNull() ? NullRef : EmptyRef;
        const qsizetype n = s.size();
        // The same text as the last one, or as a recent short one, is shared.
        if (FLast != NullRef && ViewOf(FLast) == s)
            return FLast;
        // Short texts are looked up among recent ones while that pays: a
        // column of names that never repeat stops looking.
        const bool recent = n <= RecentMaxLength && (FTries < RecentTrial || FHits * 8 >= FTries);
        size_t slot = 0;
        if (recent) {
            slot = qHash(s) & (RecentSlots - 1);
            if (FRecent.empty())
                FRecent.assign(RecentSlots, NullRef);
            ++FTries;
            const quint32 r = FRecent[slot];
            if (r != NullRef && ViewOf(r) == s) {
                ++FHits;
                return FLast = r;
            }
        }
        char16_t *p = Reserve(n);
        std::memcpy(p, s.utf16(), size_t(n) * sizeof(char16_t));
        const quint32 r = Commit(n);
        if (recent)
            FRecent[slot] = r;
        return FLast = r;
    }
    // Commit for bulk loads: a text equal to the last one is shared.
    quint32 CommitShared(qsizetype n)
    {
        if (FLast != NullRef) {
            const QStringView last = ViewOf(FLast);
            const char16_t *p = FBlocks.back().Base + FUsed + (FLongHead ? 2 : 1);
            if (last.size() == n && last.back() == p[n - 1] && last.front() == p[0]
                && std::memcmp(last.utf16(), p, size_t(n) * sizeof(char16_t)) == 0)
                return FLast;
        }
        return FLast = Commit(n);
    }
    // Room for a text of `n` units, then Commit(n): a writer that converts
    // straight into the store (UTF-8 from a stream).
    char16_t *Reserve(qsizetype n)
    {
        const qsizetype need = n + (n < 0x8000 ? 2 : 3);
        if (FUsed + need > FBlockSize) [[unlikely]]
            NewBlock(need);
        FLongHead = n >= 0x8000;
        return FBlocks.back().Base + FUsed + (FLongHead ? 2 : 1);
    }
    Q_NEVER_INLINE void NewBlock(qsizetype need)
    {
        // Blocks start small and double up to the full size: a dataset of
        // one record took a 64 KB block per text column (1.4 MB for one
        // of the client record's datasets of 21 text columns), which was
        // most of the heap a first client record added; the list, the
        // record and the in-process server of the end-to-end test peak at
        // 20 MB of heap now, 24 MB before.
        const qsizetype room = FBlocks.empty() ? FirstBlockUnits : std::min(FBlockSize * 2, BlockUnits);
        const qsizetype size = need > room / 4 ? std::max(need, room) : room;
        auto block = QTypedArrayData<char16_t>::allocate(size);
        if (!block.first)
            qBadAlloc();
        if (FBlocks.size() >= MaxBlocks) {
            QTypedArrayData<char16_t>::deallocate(block.first);
            qBadAlloc();
        }
        FBlocks.push_back({block.first, block.second});
        FUsed = 0;
        FBlockSize = size;
    }
    // `n` is at most what was reserved.
    quint32 Commit(qsizetype n)
    {
        char16_t *p = FBlocks.back().Base + FUsed;
        const qsizetype head = FLongHead ? 2 : 1;
        if (FLongHead) {
            p[0] = char16_t(0x8000 | (n >> 16));
            p[1] = char16_t(n & 0xFFFF);
        } else {
            p[0] = char16_t(n);
        }
        p[head + n] = 0;
        const quint32 r = quint32((FBlocks.size() - 1) << OffsetBits) | quint32(FUsed);
        FUsed += head + n + 1;
        if (FUsed > OffsetMask) // the next text starts in a new block
            FUsed = FBlockSize;
        FUnits += size_t(n);
        return r;
    }
    QStringView ViewOf(quint32 r) const
    {
        if (r >= EmptyRef)
            return r == NullRef ? QStringView() : QStringView(u"", 0);
        const char16_t *p = FBlocks[r >> OffsetBits].Base + (r & OffsetMask);
        if (!(p[0] & 0x8000))
            return QStringView(p + 1, p[0]);
        return QStringView(p + 2, (qsizetype(p[0] & 0x7FFF) << 16) | p[1]);
    }
    QString Get(quint32 r) const
    {
        if (r >= EmptyRef)
            return r == NullRef ? QString() : QStringLiteral("");
        const Block &b = FBlocks[r >> OffsetBits];
        char16_t *p = b.Base + (r & OffsetMask);
        qsizetype n = p[0];
        if (!(n & 0x8000)) {
            ++p;
        } else {
            n = (qsizetype(n & 0x7FFF) << 16) | p[1];
            p += 2;
        }
        b.Data->ref();
        return QString(QString::DataPointer(b.Data, p, n));
    }
    void Clear()
    {
        for (const Block &b : FBlocks)
            if (!b.Data->deref())
                QTypedArrayData<char16_t>::deallocate(b.Data);
        FBlocks.clear();
        FBlocks.shrink_to_fit();
        FRecent = {};
        FUsed = FBlockSize = 0;
        FLast = NullRef;
        FUnits = 0;
        FTries = FHits = 0;
    }
    void Swap(TTextStore &other) noexcept
    {
        std::swap(FBlocks, other.FBlocks);
        std::swap(FRecent, other.FRecent);
        std::swap(FUsed, other.FUsed);
        std::swap(FBlockSize, other.FBlockSize);
        std::swap(FLast, other.FLast);
        std::swap(FUnits, other.FUnits);
        std::swap(FTries, other.FTries);
        std::swap(FHits, other.FHits);
    }
    // Units written since the last Clear, shared texts counted once.
    size_t Units() const { return FUnits; }
    qint64 Bytes() const
    {
        qint64 bytes = qint64(FBlocks.capacity() * sizeof(Block) + FRecent.capacity() * sizeof(quint32));
        for (const Block &b : FBlocks)
            bytes += 32 + qint64(b.Data->constAllocatedCapacity()) * 2;
        return bytes;
    }

private:
    static constexpr int OffsetBits = 15;
    static constexpr quint32 OffsetMask = (1u << OffsetBits) - 1;
    static constexpr qsizetype BlockUnits = qsizetype(1) << OffsetBits;
    static constexpr qsizetype FirstBlockUnits = 256;
    static constexpr size_t MaxBlocks = (size_t(1) << (32 - OffsetBits)) - 2;
    static constexpr qsizetype RecentMaxLength = 24;
    static constexpr size_t RecentSlots = 1024;
    static constexpr size_t RecentTrial = 4096;

    struct Block
    {
        QTypedArrayData<char16_t> *Data;
        char16_t *Base;
    };
    std::vector<Block> FBlocks;
    std::vector<quint32> FRecent; // recent short texts by hash
    qsizetype FUsed = 0;
    qsizetype FBlockSize = 0;
    quint32 FLast = NullRef;
    bool FLongHead = false; // the reserved text's length takes two units
    size_t FUnits = 0;
    size_t FTries = 0, FHits = 0;
};

struct TMemTable::Column
{
    TStorageKind Kind;
    // Integers of the narrow field types (integer, boolean, date, time) take
    // 32 bits until a value needs more; the column then widens for good.
    bool Wide = true;
    TChunked<qint32> Ints32;
    TChunked<qint64> Ints;
    TChunked<double> Floats;
    TChunked<quint32> Texts; // references into Store
    TTextStore Store;
    TChunked<QByteArray> Bytes;
    std::vector<quint64> Nulls; // one bit per row, set = Null
    // Units of texts no cell refers to any more (edits, deletes): the store
    // is compacted once they outweigh the live ones.
    size_t DeadUnits = 0;

    Column(TStorageKind kind, TFieldType type) : Kind(kind)
    {
        switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftBoolean: case ftDate: case ftTime:
            Wide = false;
            break;
        default:
            break;
        }
    }

    bool IsNull(quint32 row) const { return (Nulls[row >> 6] >> (row & 63)) & 1u; }
    void SetNull(quint32 row, bool null)
    {
        const quint64 bit = quint64(1) << (row & 63);
        if (null)
            Nulls[row >> 6] |= bit;
        else
            Nulls[row >> 6] &= ~bit;
    }
    qint64 Int(size_t row) const { return Wide ? Ints[row] : qint64(Ints32[row]); }
    void SetInt(size_t row, qint64 value)
    {
        if (Wide) {
            Ints[row] = value;
        } else if (value == qint64(qint32(value))) {
            Ints32[row] = qint32(value);
        } else {
            Widen();
            Ints[row] = value;
        }
    }
    void Widen()
    {
        Ints.GrowBy(Ints32.Size());
        for (size_t i = 0; i < Ints32.Size(); ++i)
            Ints[i] = Ints32[i];
        Ints32.Clear();
        Wide = true;
    }
    QStringView Text(size_t row) const { return Store.ViewOf(Texts[row]); }
    // The new text is stored before the old one is let go: `s` may be a
    // text of this column, and letting go may compact the store.
    void SetText(size_t row, QStringView s) { SetTextRef(row, Store.Add(s)); }
    void SetTextRef(size_t row, quint32 ref)
    {
        const quint32 old = Texts[row];
        Texts[row] = ref;
        Release(old);
    }
    void ReleaseText(size_t row) { SetTextRef(row, TTextStore::NullRef); }
    void Release(quint32 old)
    {
        if (old < TTextStore::EmptyRef) {
            DeadUnits += size_t(Store.ViewOf(old).size());
            if (DeadUnits > 65536 && DeadUnits > Store.Units() / 2)
                CompactTexts();
        }
    }
    // Rewrites the live texts into a new store (shared ones stay shared).
    void CompactTexts()
    {
        auto fresh = std::make_unique<TTextStore>();
        std::unordered_map<quint32, quint32> moved;
        for (size_t i = 0; i < Texts.Size(); ++i) {
            const quint32 r = Texts[i];
            if (r >= TTextStore::EmptyRef)
                continue;
            auto [it, added] = moved.try_emplace(r, 0);
            if (added)
                it->second = fresh->Add(Store.ViewOf(r));
            Texts[i] = it->second;
        }
        Store.Swap(*fresh);
        DeadUnits = 0;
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
        case TStorageKind::Integer:
            if (Wide)
                Ints.GrowBy(count);
            else
                Ints32.GrowBy(count);
            break;
        case TStorageKind::Float: Floats.GrowBy(count); break;
        case TStorageKind::String:
            Texts.GrowBy(count);
            for (size_t r = first; r < end; ++r)
                Texts[r] = TTextStore::NullRef;
            break;
        case TStorageKind::Bytes: Bytes.GrowBy(count); break;
        default: break;
        }
    }
    void Set(quint32 row, const QVariant &raw)
    {
        if (!raw.isValid()) {
            switch (Kind) {
            case TStorageKind::String: ReleaseText(row); break;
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
            SetInt(row, type == QMetaType::LongLong ? *static_cast<const qint64 *>(raw.constData())
                                                    : raw.toLongLong());
            break;
        case TStorageKind::Float:
            Floats[row] = type == QMetaType::Double ? *static_cast<const double *>(raw.constData())
                                                    : raw.toDouble();
            break;
        case TStorageKind::String:
            if (type == QMetaType::QString)
                SetText(row, *static_cast<const QString *>(raw.constData()));
            else
                SetText(row, raw.toString());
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
        case TStorageKind::Integer: return QVariant(Int(row));
        case TStorageKind::Float: return QVariant(Floats[row]);
        case TStorageKind::String: return QVariant(Store.Get(Texts[row]));
        case TStorageKind::Bytes: return QVariant(Bytes[row]);
        default: return QVariant();
        }
    }
    void Free(quint32 row)
    {
        if (Kind == TStorageKind::String)
            ReleaseText(row);
        else if (Kind == TStorageKind::Bytes)
            Bytes[row] = QByteArray();
    }
    void Clear()
    {
        Ints32.Clear();
        Ints.Clear();
        Floats.Clear();
        Texts.Clear();
        Store.Clear();
        Bytes.Clear();
        Nulls = {};
        DeadUnits = 0;
    }
    qint64 Bytes_() const
    {
        qint64 bytes = qint64(Ints32.Capacity() * sizeof(qint32) + Ints.Capacity() * sizeof(qint64)
                              + Floats.Capacity() * sizeof(double) + Texts.Capacity() * sizeof(quint32)
                              + Bytes.Capacity() * sizeof(QByteArray) + Nulls.capacity() * sizeof(quint64));
        bytes += Store.Bytes();
        for (size_t i = 0; i < Bytes.Size(); ++i)
            if (!Bytes[i].isNull())
                bytes += 16 + Bytes[i].capacity() + 1;
        return bytes;
    }
};

inline bool TMemTable::ReadInt(qint64 row, int col, qint64 &value) const
{
    const Column &c = *FColumns[size_t(col)];
    if (c.IsNull(quint32(row)))
        return false;
    value = c.Int(size_t(row));
    return true;
}

inline bool TMemTable::ReadFloat(qint64 row, int col, double &value) const
{
    const Column &c = *FColumns[size_t(col)];
    if (c.IsNull(quint32(row)))
        return false;
    value = c.Floats[size_t(row)];
    return true;
}

inline bool TMemTable::ReadString(qint64 row, int col, QString &value) const
{
    const Column &c = *FColumns[size_t(col)];
    if (c.IsNull(quint32(row)))
        return false;
    value = c.Store.Get(c.Texts[size_t(row)]);
    return true;
}

inline void TMemTable::SetLoadedInt(quint32 row, int col, qint64 value)
{
    Column &c = *FColumns[size_t(col)];
    c.SetInt(row, value);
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
    c.SetText(row, value);
    c.SetNull(row, false);
}

inline char16_t *TMemTable::BeginLoadedText(int col, qsizetype size)
{
    return FColumns[size_t(col)]->Store.Reserve(size);
}

inline void TMemTable::EndLoadedText(quint32 row, int col, qsizetype size)
{
    Column &c = *FColumns[size_t(col)];
    c.SetTextRef(row, c.Store.CommitShared(size));
    c.SetNull(row, false);
}

inline void TMemTable::SetLoadedBytes(quint32 row, int col, QByteArray &&value)
{
    Column &c = *FColumns[size_t(col)];
    c.Bytes[row] = std::move(value);
    c.SetNull(row, false);
}
