#include "MemTable.h"

#include <algorithm>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)
// Result sets of many megabytes are loaded and dropped over and over. The C
// library hands freed heap back to the system as soon as 128 KB lie free at
// its top, and faulting those pages in again for the next result set cost
// several times the load itself; so the process keeps up to 256 MB of free
// heap for reuse (a million rows of ten fields take about 125 MB: with 64 MB
// such a table went back to the system whenever its blocks ended up at the
// top of the heap, and the next load faulted every page in again, a third of
// the client's time), and only blocks of 16 MB and more are mapped on their own.
const bool HeapKeptForReuse = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    return true;
}();
#endif

// Natural-order keys leave room for inserts between neighbours; when two
// neighbours run out of room every row is renumbered.
constexpr qint64 SeqGap = qint64(1) << 32;

} // namespace

TMemTable::TMemTable(QObject *owner) : TDataSet(owner)
{
    FMemTable = true;
}

TMemTable::~TMemTable()
{
    DetachSources();
    FColumns.clear();
}

// ---------------------------------------------------------------------------
// Structure

void TMemTable::CreateDataSet()
{
    TDataSet::CreateDataSet();
}

void TMemTable::BuildColumns()
{
    FColumns.clear();
    FColumnRows = 0;
    for (TField *f : DataFields())
        FColumns.push_back(std::make_unique<Column>(f->StorageKind(), f->DataType()));
}

void TMemTable::InternalOpen()
{
    BuildColumns();
    ClearRows();
}

void TMemTable::InternalClose()
{
    ClearRows();
    FColumns.clear();
}

void TMemTable::ClearRows()
{
    ViewChanged();
    for (auto &c : FColumns)
        c->Clear();
    FColumnRows = 0;
    FSeq = {};
    FRowState = {};
    FOrder = {};
    FView = {};
    FViewIsOrder = !Sorted() && !FilterActive();
    FOriginals.clear();
    FChangeOrder = {};
}

void TMemTable::EmptyTable()
{
    if (!Active())
        return;
    Cancel();
    ClearRows();
    AfterRowsReplaced();
}

void TMemTable::CopyStructure(TDataSet *source)
{
    CheckInactive();
    DestroyFields();
    FieldDefs().Clear();
    if (!source)
        return;
    for (TField *s : source->Fields()) {
        TField *f = TField::Create(s->DataType());
        if (!f)
            continue;
        f->SetFieldName(s->FieldName());
        f->SetSize(s->Size());
        f->SetDisplayLabel(s->DisplayLabel());
        f->SetDisplayWidth(s->DisplayWidth());
        f->SetDisplayFormat(s->DisplayFormat());
        f->SetEditFormat(s->EditFormat());
        f->SetEditMask(s->EditMask());
        f->SetOrigin(s->Origin());
        f->SetVisible(s->Visible());
        f->SetReadOnly(s->ReadOnly());
        f->SetRequired(s->Required());
        f->SetAlignment(s->Alignment());
        f->SetProviderFlags(s->ProviderFlags());
        // Calculated and lookup values are copied as plain data.
        f->SetFieldKind(fkData);
        try {
            f->SetDataSet(this);
        } catch (...) {
            delete f;
            throw;
        }
    }
}

void TMemTable::LoadFromDataSet(TDataSet *source, bool copyStructure)
{
    if (!source)
        return;
    if (!source->Active())
        source->Open();
    if (copyStructure && FieldCount() == 0) {
        Close();
        CopyStructure(source);
    }
    if (!Active())
        Open();
    CheckBrowseMode();

    // Field pairs by name; a source field of another storage kind goes
    // through its value.
    struct Pair
    {
        int Col;
        TField *Target;
        TField *Source;
        bool SameKind;
    };
    std::vector<Pair> pairs;
    for (TField *f : DataFields())
        if (TField *s = source->FindField(f->FieldName()))
            pairs.push_back({f->FieldNo(), f, s, s->StorageKind() == f->StorageKind() && s->DataType() == f->DataType()});

    ViewChanged();
    source->DisableControls();
    const TBookmark mark = source->GetBookmark();
    try {
        source->First();
        while (!source->Eof()) {
            const quint32 row = NewRow();
            for (const Pair &p : pairs)
                WriteCell(row, p.Col, p.SameKind ? p.Source->RawValue() : p.Target->NaturalToRaw(p.Source->Value()));
            FSeq[row] = FOrder.empty() ? SeqGap : FSeq[FOrder.back()] + SeqGap;
            FOrder.push_back(row);
            source->Next();
        }
    } catch (...) {
        if (source->BookmarkValid(mark))
            source->GotoBookmark(mark);
        source->EnableControls();
        throw;
    }
    if (source->BookmarkValid(mark))
        source->GotoBookmark(mark);
    source->EnableControls();
    InternalRefreshView();
    AfterRowsReplaced();
}

// ---------------------------------------------------------------------------
// Rows

quint32 TMemTable::NewRow()
{
    const quint32 row = quint32(FSeq.size());
    // Columns grow by whole words of Null rows: one call per column and
    // 64 rows instead of one per cell.
    if (row >= FColumnRows) {
        for (auto &c : FColumns)
            c->PushNulls(FColumnRows, 64);
        FColumnRows += 64;
    }
    FSeq.push_back(0);
    FRowState.push_back(rsLoaded);
    return row;
}

quint32 TMemTable::AppendLoadedRows(qsizetype ACount)
{
    const quint32 first = quint32(FSeq.size());
    if (ACount <= 0)
        return first;
    const size_t n = size_t(ACount);
    // Rows the columns already hold (NewRow's reserve) are Null.
    if (first + n > FColumnRows) {
        for (auto &c : FColumns)
            c->PushNulls(FColumnRows, first + n - FColumnRows);
        FColumnRows = quint32(first + n);
    }
    qint64 seq = FOrder.empty() ? 0 : FSeq[FOrder.back()];
    // A result set arrives in hundreds of parts: each vector grows to at
    // least twice its room, so a million rows copy it a few times and not
    // once per part (resize grows that way by itself, reserve does not).
    if (FOrder.size() + n > FOrder.capacity())
        FOrder.reserve(std::max(FOrder.size() + n, FOrder.capacity() * 2));
    FSeq.resize(first + n);
    FRowState.resize(first + n, rsLoaded);
    const size_t at = FOrder.size();
    FOrder.resize(at + n);
    for (size_t i = 0; i < n; ++i) {
        seq += SeqGap;
        FSeq[first + i] = seq;
        FOrder[at + i] = quint32(first + i);
    }
    return first;
}

void TMemTable::DiscardLoadedRows(quint32 AFrom)
{
    for (size_t r = AFrom; r < FRowState.size(); ++r) {
        FreeRow(quint32(r));
        FRowState[r] = rsGone;
    }
    while (!FOrder.empty() && FOrder.back() >= AFrom)
        FOrder.pop_back();
}

void TMemTable::EndLoadedRows()
{
    ViewChanged();
    if (!FViewIsOrder)
        InternalRefreshView();
}

void TMemTable::TrimLoadedRows()
{
    // Only where the slack is worth a copy: after a load of many parts it
    // is up to half the vector; a table that grew by single rows keeps its room.
    const auto trim = [](auto &v) {
        if (v.capacity() - v.size() > v.size() / 8 + 64)
            v.shrink_to_fit();
    };
    trim(FSeq);
    trim(FRowState);
    trim(FOrder);
    for (auto &c : FColumns)
        trim(c->Nulls);
}

void TMemTable::WriteCell(quint32 row, int col, const QVariant &raw)
{
    FColumns[size_t(col)]->Set(row, raw);
}

QVariant TMemTable::CellRaw(quint32 row, int col) const
{
    return FColumns[size_t(col)]->Get(row);
}

QVector<QVariant> TMemTable::RowRaw(quint32 row) const
{
    QVector<QVariant> out(int(FColumns.size()));
    for (int c = 0; c < int(FColumns.size()); ++c)
        out[c] = CellRaw(row, c);
    return out;
}

QVector<QVariant> TMemTable::RowNatural(const QVector<QVariant> &raw) const
{
    QVector<QVariant> out(raw.size());
    const auto &fields = DataFields();
    for (int c = 0; c < raw.size(); ++c)
        out[c] = fields[size_t(c)]->ToNatural(raw[c]);
    return out;
}

void TMemTable::FreeRow(quint32 row)
{
    for (auto &c : FColumns)
        c->Free(row);
}

int TMemTable::ViewCount() const
{
    return int(View().size());
}

qint64 TMemTable::RowAt(int pos) const
{
    return View()[size_t(pos)];
}

bool TMemTable::RowExists(qint64 row) const
{
    if (row < 0 || row >= qint64(FRowState.size()))
        return false;
    const quint8 s = FRowState[size_t(row)];
    return s == rsLoaded || s == rsModified || s == rsInserted;
}

int TMemTable::PositionOf(qint64 row) const
{
    if (!RowExists(row))
        return -1;
    const auto &view = View();
    const quint32 r = quint32(row);
    // A row just appended is last: no search.
    if (!view.empty() && view.back() == r)
        return int(view.size() - 1);
    // The view is ordered by CompareRows, a total order: binary search.
    auto it = std::lower_bound(view.begin(), view.end(), r,
                               [this](quint32 a, quint32 b) { return CompareRows(a, b) < 0; });
    if (it != view.end() && *it == r)
        return int(it - view.begin());
    return -1;
}

bool TMemTable::ReadBytes(qint64 row, int col, QByteArray &value) const
{
    const Column &c = *FColumns[size_t(col)];
    if (c.IsNull(quint32(row)))
        return false;
    value = QByteArray(c.Bytes[size_t(row)]);
    return true;
}

QVariant TMemTable::ReadOldRaw(qint64 row, int col) const
{
    auto it = FOriginals.find(quint32(row));
    if (it != FOriginals.end())
        return it->second[col];
    if (row >= 0 && row < qint64(FRowState.size()) && FRowState[size_t(row)] == rsInserted)
        return QVariant();
    return CellRaw(quint32(row), col);
}

// ---------------------------------------------------------------------------
// Ordering

// One index field of two rows: Null first, text without regard to case.
int TMemTable::CompareKey(const TIndexKey &key, quint32 a, quint32 b) const
{
    const Column &c = *FColumns[size_t(key.Field->FieldNo())];
    const bool na = c.IsNull(a), nb = c.IsNull(b);
    int r = 0;
    if (na || nb) {
        r = na == nb ? 0 : (na ? -1 : 1);
    } else {
        switch (c.Kind) {
        case TStorageKind::Integer: {
            const qint64 x = c.Int(a), y = c.Int(b);
            r = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case TStorageKind::Float: {
            const double x = c.Floats[a], y = c.Floats[b];
            r = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case TStorageKind::String:
            r = c.Text(a).compare(c.Text(b), key.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            r = r < 0 ? -1 : (r > 0 ? 1 : 0);
            break;
        case TStorageKind::Bytes:
            r = c.Bytes[a] < c.Bytes[b] ? -1 : (c.Bytes[a] == c.Bytes[b] ? 0 : 1);
            break;
        default:
            break;
        }
    }
    return key.Descending ? -r : r;
}

// What decides between rows equal on every index field: the letter case of
// their texts, then the natural order. The result is a total order, which
// the binary searches of the view rely on.
int TMemTable::CompareTail(quint32 a, quint32 b) const
{
    for (const TIndexKey &key : IndexKeys()) {
        const Column &c = *FColumns[size_t(key.Field->FieldNo())];
        if (c.Kind != TStorageKind::String || c.IsNull(a) || c.IsNull(b))
            continue;
        const int r = c.Text(a).compare(c.Text(b));
        if (r != 0)
            return (r < 0) != key.Descending ? -1 : 1;
    }
    const qint64 sa = FSeq[a], sb = FSeq[b];
    if (sa != sb)
        return sa < sb ? -1 : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int TMemTable::CompareRows(quint32 a, quint32 b) const
{
    if (a == b)
        return 0;
    for (const TIndexKey &key : IndexKeys())
        if (const int r = CompareKey(key, a, b))
            return r;
    return CompareTail(a, b);
}

int TMemTable::OrderInsertPos(qint64 seq) const
{
    auto it = std::lower_bound(FOrder.begin(), FOrder.end(), seq,
                               [this](quint32 r, qint64 s) { return FSeq[r] < s; });
    return int(it - FOrder.begin());
}

int TMemTable::ViewInsertPos(quint32 row) const
{
    const auto &view = View();
    auto it = std::lower_bound(view.begin(), view.end(), row,
                               [this](quint32 a, quint32 b) { return CompareRows(a, b) < 0; });
    return int(it - view.begin());
}

void TMemTable::Renumber()
{
    std::vector<quint32> rows;
    rows.reserve(FSeq.size());
    for (quint32 r = 0; r < FSeq.size(); ++r)
        if (FRowState[r] != rsGone)
            rows.push_back(r);
    std::stable_sort(rows.begin(), rows.end(), [this](quint32 a, quint32 b) { return FSeq[a] < FSeq[b]; });
    qint64 seq = 0;
    for (quint32 r : rows)
        FSeq[r] = (seq += SeqGap);
}

// A key for a new row placed before FOrder[orderPos] (or at the end).
qint64 TMemTable::SeqBetween(int orderPos)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (orderPos >= int(FOrder.size()))
            return FOrder.empty() ? SeqGap : FSeq[FOrder.back()] + SeqGap;
        const qint64 next = FSeq[FOrder[size_t(orderPos)]];
        const qint64 prev = orderPos > 0 ? FSeq[FOrder[size_t(orderPos) - 1]] : next - 2 * SeqGap;
        if (next - prev >= 2)
            return prev + (next - prev) / 2;
        Renumber();
    }
    return FSeq[FOrder[size_t(orderPos)]] - 1;
}

void TMemTable::InternalRefreshView()
{
    ViewChanged();
    FViewIsOrder = !Sorted() && !FilterActive();
    FView.clear();
    if (FViewIsOrder) {
        FView.shrink_to_fit();
        return;
    }
    FView.reserve(FOrder.size());
    if (FilterActive()) {
        for (quint32 r : FOrder)
            if (RecordMatchesFilter(r))
                FView.push_back(r);
    } else {
        FView = FOrder;
    }
    if (Sorted())
        SortRows(FView);
}

// An order-keeping 64-bit image of one index field. Equal images mean equal
// values unless `exact` comes back false (text longer than the image holds).
quint64 TMemTable::KeyImage(const TIndexKey &key, quint32 row, bool &exact) const
{
    const Column &c = *FColumns[size_t(key.Field->FieldNo())];
    quint64 k = 0;
    exact = true;
    if (!c.IsNull(row)) {
        switch (c.Kind) {
        case TStorageKind::Integer:
            // Null is 0; the smallest integer shares it and is told apart by
            // the full comparison.
            k = quint64(c.Int(row)) ^ (quint64(1) << 63);
            exact = k != 0;
            break;
        case TStorageKind::Float: {
            double d = c.Floats[row];
            if (d == 0)
                d = 0; // -0.0 compares equal to 0.0
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            k = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
            exact = k != 0 && d == d;
            break;
        }
        case TStorageKind::String: {
            const QStringView s = c.Text(row);
            for (int i = 0; i < 4; ++i) {
                const char16_t ch = i < s.size() ? QChar(s.at(i)).toCaseFolded().unicode() : 0;
                k = (k << 16) | ch;
            }
            exact = !s.isEmpty() && s.size() <= 4 && key.CaseInsensitive; // "" is not Null
            break;
        }
        default:
            exact = false;
            break;
        }
    }
    return key.Descending ? ~k : k;
}

namespace MemTableLocal {

// The first four UTF-16 units of a text as one number, in text order; Exact when they are the
// whole text and hold no zero unit.
quint64 TextImage(QStringView s, bool &exact)
{
    quint64 image = 0;
    exact = s.size() <= 4;
    for (qsizetype j = 0; j < 4; ++j) {
        const char16_t ch = j < s.size() ? s.at(j).unicode() : 0;
        exact = exact && (j >= s.size() || ch != 0);
        image = (image << 16) | ch;
    }
    return image;
}

} // namespace MemTableLocal

void TMemTable::SortRows(std::vector<quint32> &rows) const
{
    // Most comparisons of a sort are settled by the integer images of the
    // first index fields; the rest go to the full comparison.
    constexpr size_t Images = 3;
    struct Item
    {
        quint64 Key[Images];
        // Rows equal on every index field are told apart by the letter case
        // of their texts, then by natural order: with a single text field,
        // its exact image (short texts) and the natural-order key settle
        // that without comparing the texts again.
        quint64 Tail;
        qint64 Seq;
        quint32 Row;
        quint8 Inexact;
        bool TailExact;
    };
    const auto &keys = IndexKeys();
    const size_t imaged = std::min(keys.size(), Images);
    const TIndexKey *textKey = nullptr;
    int textKeys = 0;
    for (const TIndexKey &key : keys)
        if (FColumns[size_t(key.Field->FieldNo())]->Kind == TStorageKind::String && textKeys++ == 0)
            textKey = &key;
    const Column *text = textKeys == 1 ? FColumns[size_t(textKey->Field->FieldNo())].get() : nullptr;
    const bool tailDescending = text && textKey->Descending;
    std::vector<Item> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        Item &it = items[i];
        const quint32 row = rows[i];
        it.Row = row;
        it.Seq = FSeq[row];
        it.Inexact = 0;
        for (size_t k = 0; k < imaged; ++k) {
            bool exact;
            it.Key[k] = KeyImage(keys[k], row, exact);
            if (!exact)
                it.Inexact |= quint8(1u << k);
        }
        it.Tail = 0;
        it.TailExact = textKeys == 0;
        if (text) {
            // Null texts take no part in the tail comparison: image 0.
            it.TailExact = true;
            if (!text->IsNull(row))
                it.Tail = MemTableLocal::TextImage(text->Text(row), it.TailExact);
        }
    }
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        for (size_t k = 0; k < imaged; ++k) {
            if (a.Key[k] != b.Key[k])
                return a.Key[k] < b.Key[k];
            if ((a.Inexact | b.Inexact) & (1u << k))
                if (const int r = CompareKey(keys[k], a.Row, b.Row))
                    return r < 0;
        }
        for (size_t k = imaged; k < keys.size(); ++k)
            if (const int r = CompareKey(keys[k], a.Row, b.Row))
                return r < 0;
        if (a.TailExact && b.TailExact) {
            // Both texts Null or short: their images order them as the full
            // comparison would, and only one of them can be Null when the
            // other's image is not 0 (a Null or "" image is 0 for both).
            if (a.Tail != b.Tail && text && !text->IsNull(a.Row) && !text->IsNull(b.Row))
                return (a.Tail < b.Tail) != tailDescending;
            if (a.Tail == b.Tail || !text) {
                if (a.Seq != b.Seq)
                    return a.Seq < b.Seq;
                return a.Row < b.Row;
            }
        }
        return CompareTail(a.Row, b.Row) < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = items[i].Row;
}

// ---------------------------------------------------------------------------
// Post and delete

qint64 TMemTable::InternalPost(qint64 row, int insertPos, const QVector<QVariant> &buffer,
                               const std::vector<bool> &changed)
{
    ViewChanged();
    if (row < 0) {
        // Natural place: before the view's record at insertPos, or last.
        int orderPos = int(FOrder.size());
        if (insertPos >= 0 && insertPos < ViewCount())
            orderPos = OrderInsertPos(FSeq[View()[size_t(insertPos)]]);
        const qint64 seq = SeqBetween(orderPos);
        const quint32 r = NewRow();
        for (int c = 0; c < buffer.size(); ++c)
            WriteCell(r, c, buffer[c]);
        FSeq[r] = seq;
        // Appending (the load of a whole table) needs no search for the place.
        if (orderPos >= int(FOrder.size()))
            FOrder.push_back(r);
        else
            FOrder.insert(FOrder.begin() + OrderInsertPos(seq), r);
        if (FLogChanges) {
            FRowState[r] = rsInserted;
            NoteChanged(r);
        }
        if (!FViewIsOrder && RecordMatchesFilter(r))
            FView.insert(FView.begin() + ViewInsertPos(r), r);
        return r;
    }

    const quint32 r = quint32(row);
    const bool anyChange = std::find(changed.begin(), changed.end(), true) != changed.end();
    if (anyChange && FLogChanges && FRowState[r] == rsLoaded) {
        // The first change keeps the values as loaded; later ones keep them.
        FOriginals[r] = RowRaw(r);
        FRowState[r] = rsModified;
        NoteChanged(r);
    }
    int oldPos = -1;
    if (!FViewIsOrder)
        oldPos = PositionOf(r);
    for (int c = 0; c < buffer.size(); ++c)
        if (changed[size_t(c)])
            WriteCell(r, c, buffer[c]);
    if (!FViewIsOrder) {
        if (oldPos >= 0)
            FView.erase(FView.begin() + oldPos);
        if (RecordMatchesFilter(r))
            FView.insert(FView.begin() + ViewInsertPos(r), r);
    }
    return r;
}

void TMemTable::InternalDelete(qint64 row)
{
    ViewChanged();
    const quint32 r = quint32(row);
    if (!FViewIsOrder) {
        const int pos = PositionOf(r);
        if (pos >= 0)
            FView.erase(FView.begin() + pos);
    }
    const int orderPos = OrderInsertPos(FSeq[r]);
    if (orderPos < int(FOrder.size()) && FOrder[size_t(orderPos)] == r)
        FOrder.erase(FOrder.begin() + orderPos);
    else
        FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), r), FOrder.end());

    switch (FRowState[r]) {
    case rsInserted:
        // Inserted and deleted again: nothing ever reaches the server.
        FRowState[r] = rsGone;
        ForgetChanged(r);
        FreeRow(r);
        break;
    case rsModified:
        FRowState[r] = rsDeleted;
        break;
    default:
        if (FLogChanges) {
            FRowState[r] = rsDeleted;
            NoteChanged(r);
        } else {
            FRowState[r] = rsGone;
            FreeRow(r);
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Change log

void TMemTable::NoteChanged(quint32 row)
{
    FChangeOrder.push_back(row);
}

void TMemTable::ForgetChanged(quint32 row)
{
    FChangeOrder.erase(std::remove(FChangeOrder.begin(), FChangeOrder.end(), row), FChangeOrder.end());
    FOriginals.erase(row);
}

int TMemTable::ChangeCount() const
{
    return int(FChangeOrder.size());
}

std::vector<TChangeLogEntry> TMemTable::ChangeLog() const
{
    std::vector<TChangeLogEntry> log;
    log.reserve(FChangeOrder.size());
    for (quint32 r : FChangeOrder) {
        TChangeLogEntry e;
        e.Values = RowNatural(RowRaw(r));
        auto it = FOriginals.find(r);
        switch (FRowState[r]) {
        case rsInserted:
            e.Kind = usInserted;
            break;
        case rsModified:
            e.Kind = usModified;
            e.OriginalValues = it != FOriginals.end() ? RowNatural(it->second) : e.Values;
            break;
        case rsDeleted:
            e.Kind = usDeleted;
            e.OriginalValues = it != FOriginals.end() ? RowNatural(it->second) : e.Values;
            break;
        default:
            continue;
        }
        log.push_back(std::move(e));
    }
    return log;
}

void TMemTable::MergeChangeLog()
{
    for (quint32 r : FChangeOrder) {
        if (FRowState[r] == rsDeleted) {
            FRowState[r] = rsGone;
            FreeRow(r);
        } else {
            FRowState[r] = rsLoaded;
        }
    }
    FOriginals.clear();
    FChangeOrder.clear();
}

void TMemTable::CancelUpdates()
{
    if (!Active())
        return;
    Cancel();
    ViewChanged();
    for (auto it = FChangeOrder.rbegin(); it != FChangeOrder.rend(); ++it) {
        const quint32 r = *it;
        auto orig = FOriginals.find(r);
        switch (FRowState[r]) {
        case rsInserted: {
            const int pos = OrderInsertPos(FSeq[r]);
            if (pos < int(FOrder.size()) && FOrder[size_t(pos)] == r)
                FOrder.erase(FOrder.begin() + pos);
            FRowState[r] = rsGone;
            FreeRow(r);
            break;
        }
        case rsModified:
            if (orig != FOriginals.end())
                for (int c = 0; c < orig->second.size(); ++c)
                    WriteCell(r, c, orig->second[c]);
            FRowState[r] = rsLoaded;
            break;
        case rsDeleted:
            if (orig != FOriginals.end())
                for (int c = 0; c < orig->second.size(); ++c)
                    WriteCell(r, c, orig->second[c]);
            FRowState[r] = rsLoaded;
            FOrder.insert(FOrder.begin() + OrderInsertPos(FSeq[r]), r);
            break;
        default:
            break;
        }
    }
    FOriginals.clear();
    FChangeOrder.clear();
    BumpChangeStamp();
    RefreshView();
}

TUpdateStatus TMemTable::UpdateStatus() const
{
    if (!Active() || State() == dsInsert || RecNo() < 1)
        return State() == dsInsert ? usInserted : usUnmodified;
    const qint64 row = RowAt(RecNo() - 1);
    switch (FRowState[size_t(row)]) {
    case rsModified: return usModified;
    case rsInserted: return usInserted;
    default: return usUnmodified;
    }
}

qint64 TMemTable::MemoryUsage() const
{
    qint64 bytes = 0;
    for (const auto &c : FColumns)
        bytes += c->Bytes_();
    bytes += qint64(FSeq.capacity() * sizeof(qint64) + FRowState.capacity() + FOrder.capacity() * sizeof(quint32)
                    + FView.capacity() * sizeof(quint32));
    return bytes;
}
