// TDataSet: the cursor, the browse/edit/insert state machine, events and the
// notifications of the data-aware controls. Rows come from the subclass.
#include "DB.h"
#include "MemTable.h"

#include <QDataStream>
#include <QIODevice>
#include "FilterExpression.h"

#include <QDataStream>
#include <type_traits>

namespace {

const QString SNotEditing = QStringLiteral("Dataset not in edit or insert mode");
const QString SDataSetClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString SDataSetOpen = QStringLiteral("Cannot perform this operation on an open dataset");
const QString SDataSetEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");
const QString SDataSetReadOnly = QStringLiteral("Cannot modify a read-only dataset");
const QString SRecordNotFound = QStringLiteral("Record not found");

// Runs `fn` once, again while OnXxxError asks for a retry.
template <typename Fn>
void CheckOperation(TDataSet &ds, const std::function<void(TDataSet &, EDatabaseError &, TDataAction &)> &onError, Fn fn)
{
    // An error without a handler, or one answered with daFail, goes on to the caller unchanged.
    // daAbort calls Abort, and any other answer runs fn again, so fn must leave its input intact
    // when it fails.
    for (;;) {
        try {
            fn();
            return;
        } catch (EDatabaseError &e) {
            if (!onError)
                throw;
            TDataAction action = daFail;
            onError(ds, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void Fire(const TDataSet::TDataSetNotifyEvent &event, TDataSet &ds)
{
    if (event)
        event(ds);
}

} // namespace

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

// The sources are detached before the fields go, so controls switch to inactive while their TField
// pointers still point to live objects.
TDataSet::~TDataSet()
{
    DetachSources();
    FFields.Clear();
}

void TDataSet::DetachSources()
{
    // Sources often outlive their datasets; they forget this one and their
    // controls see it go inactive, without reading it any more.
    const auto sources = FDataSources;
    // The member list is emptied first and the loop uses the copy, so nothing raised by the
    // controls on the way reaches the sources through this dataset again.
    FDataSources.clear();
    for (const auto &s : sources)
        if (s) {
            s->FDataSet = nullptr;
            s->UpdateState();
        }
}

// ---------------------------------------------------------------------------
// Open / close

void TDataSet::CheckActive() const
{
    if (FState == dsInactive)
        DatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const
{
    if (FState != dsInactive)
        DatabaseError(SDataSetOpen);
}

void TDataSet::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

// Opens in a fixed order: fields, their numbering, index keys and filter, then the rows from
// InternalOpen. The keys and the filter expression look up fields, so they need the bound list.
// Calling it on an open dataset does nothing.
void TDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen, *this);
    if (FFields.Count() == 0) {
        for (const TFieldDef &def : FFieldDefs)
            def.CreateField(this);
        // Set after the loop because AdoptField clears the flag. It tells Close that these fields
        // came from the definitions and may be thrown away.
        FDefaultFields = true;
    }
    BindFields();
    FState = dsOpening;
    try {
        ParseIndexFieldNames();
        FFilterExpr.reset();
        if (!FFilterText.trimmed().isEmpty())
            FFilterExpr = std::make_shared<TFilterExpression>(FFilterText, *this);
        InternalOpen();
    } catch (...) {
        // A failed open puts the state back and drops the fields made for it, so the next Open
        // starts again from the definitions.
        FState = dsInactive;
        if (FDefaultFields) {
            FFields.Clear();
            FDefaultFields = false;
        }
        throw;
    }
    // A new epoch makes bookmarks taken during an earlier opening invalid, as their row numbers
    // may now mean other rows.
    ++FEpoch;
    BumpChangeStamp();
    FFirstBuf = 0;
    // Position -1 stands for no current record. An empty view therefore opens with FBof and FEof
    // both true.
    FCurPos = ViewCount() > 0 ? 0 : -1;
    FBof = true;
    FEof = ViewCount() == 0;
    FModified = false;
    InvalidateCalc();
    FState = dsInactive;
    SetState(dsBrowse);
    UpdateWindow(0);
    Fire(AfterOpen, *this);
    if (!IsEmpty())
        Fire(AfterScroll, *this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose, *this);
    FEditBuffer.clear();
    FChanged.clear();
    InternalClose();
    ++FEpoch;
    BumpChangeStamp();
    FCurPos = -1;
    FEditPos = -1;
    FFirstBuf = 0;
    FBof = FEof = true;
    // Dropped here and built again from FFilterText by the next Open, which may work with
    // different fields.
    FFilterExpr.reset();
    SetState(dsInactive);
    // Only fields created by Open are removed. Those added by hand stay for the next opening.
    if (FDefaultFields) {
        FFields.Clear();
        FDefaultFields = false;
        FDataFields.clear();
        FCalcFields.clear();
        FDataFieldCount = 0;
    }
    Fire(AfterClose, *this);
}

void TDataSet::CreateDataSet()
{
    Close();
    if (FFields.Count() > 0 && !FDefaultFields) {
        // The fields added by hand are the structure, completed by the
        // definitions that have no field yet (placed before the others).
        int at = 0;
        for (const TFieldDef &def : FFieldDefs) {
            // A definition whose field already exists is skipped and takes no place. With
            // hand-made field C and definitions A, B, C, the result is A, B, C.
            if (FFields.FindField(def.Name))
                continue;
            if (TField *f = def.CreateField(this))
                f->SetIndex(at++);
        }
        // Emptied so that BindFields, called by Open, writes the definitions anew from the
        // complete field list.
        FFieldDefs.Clear();
    } else {
        FFields.Clear();
        FDefaultFields = false;
    }
    Open();
}

// Numbers the fields afresh: data fields get a column in FFieldNo, the others a slot in
// FCalcBuffer, and the number that does not apply is -1. Fields data, lookup, data give FFieldNo
// 0, -1, 1 and FCalcIndex -1, 0, -1. The reading and writing methods tell the two kinds apart by
// FFieldNo < 0.
void TDataSet::BindFields()
{
    FDataFields.clear();
    FCalcFields.clear();
    for (TField *f : FFields) {
        if (f->FieldKind() == fkData) {
            f->FFieldNo = int(FDataFields.size());
            f->FCalcIndex = -1;
            FDataFields.push_back(f);
        } else {
            f->FFieldNo = -1;
            f->FCalcIndex = int(FCalcFields.size());
            FCalcFields.push_back(f);
        }
    }
    FDataFieldCount = int(FDataFields.size());
    FCalcBuffer = QVector<QVariant>(int(FCalcFields.size()));
    // Definitions that do not match the data fields in number are replaced by ones taken from the
    // fields. Only the count is compared, not names or types.
    if (FFieldDefs.Count() == 0 || FFieldDefs.Count() != FDataFieldCount) {
        FFieldDefs.Clear();
        for (TField *f : FDataFields)
            FFieldDefs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
}

void TDataSet::UnbindFields()
{
    FDataFields.clear();
    FCalcFields.clear();
    FDataFieldCount = 0;
}

// ---------------------------------------------------------------------------
// Fields

void TDataSet::AdoptField(TField *field)
{
    // A field without a name is let in unchecked, so several nameless ones can exist side by side.
    if (!field->FieldName().isEmpty() && FFields.FindField(field->FieldName()))
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()));
    FFields.FList.push_back(field);
    field->FDataSet = this;
    // A field added from outside makes the list a deliberate structure, which Close must then
    // keep.
    FDefaultFields = false;
}

// Only unlinks the field; it is not deleted here, and FDataFields and FCalcFields are left as they
// are.
void TDataSet::ReleaseField(TField *field)
{
    auto &list = FFields.FList;
    list.erase(std::remove(list.begin(), list.end(), field), list.end());
    field->FDataSet = nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FFields.FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

// Works only on a closed dataset, because the field numbers and buffers are laid out when it
// opens.
TField *TDataSet::CreateField(const QString &name, TFieldType type, int size, TFieldKind kind, bool required)
{
    CheckInactive();
    TField *f = TField::Create(type);
    if (!f)
        DatabaseError(QStringLiteral("Field '%1' is of an unsupported type").arg(name));
    f->SetFieldName(name);
    f->SetSize(size);
    f->SetFieldKind(kind);
    f->SetRequired(required);
    // Until SetDataSet succeeds the new field belongs to this method, which must delete it if
    // attaching fails.
    try {
        f->SetDataSet(this);
    } catch (...) {
        delete f;
        throw;
    }
    return f;
}

void TDataSet::DestroyFields()
{
    CheckInactive();
    FFields.Clear();
    FDefaultFields = false;
    UnbindFields();
}

QVector<TField *> TDataSet::GetFieldList(const QString &fieldNames) const
{
    QVector<TField *> out;
    for (const QString &n : SplitFieldNames(fieldNames))
        out << FieldByName(n);
    return out;
}

// A single field gives its plain value, while several fields, or none, give a list. SetFieldValues
// takes the same two shapes.
QVariant TDataSet::FieldValues(const QString &fieldNames) const
{
    const QVector<TField *> fields = GetFieldList(fieldNames);
    if (fields.size() == 1)
        return fields.first()->Value();
    QVariantList list;
    for (TField *f : fields)
        list << f->Value();
    return list;
}

void TDataSet::SetFieldValues(const QString &fieldNames, const QVariant &value)
{
    const QVector<TField *> fields = GetFieldList(fieldNames);
    if (fields.size() == 1) {
        fields.first()->SetValue(value);
        return;
    }
    const QVariantList list = value.toList();
    // A short list leaves the remaining fields with an invalid QVariant: three fields given two
    // values set the third to QVariant(). Surplus values are ignored.
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->SetValue(i < list.size() ? list[i] : QVariant());
}

// ---------------------------------------------------------------------------
// Reading values

TDataSet::Source TDataSet::ResolveSource(qint64 &row) const
{
    // A row forced from outside wins over cursor and edit buffer, which lets searches and filters
    // read other rows without moving the cursor.
    if (FOverrideRow >= 0) {
        row = FOverrideRow;
        return Source::Row;
    }
    // While calculated fields are computed FState is dsCalcFields, so the state from before
    // decides whether the edit buffer applies.
    const TDataSetState state = FCalculating ? FStateBeforeCalc : FState;
    if (state == dsInactive || FCurPos < 0)
        return Source::None;
    int pos = FCurPos;
    if (state == dsEdit || state == dsInsert) {
        if (pos == FEditPos)
            return Source::Edit;
        // The record being inserted occupies a position but has no row in the view yet, so the
        // positions after it are one too high. With an insert at 2, position 4 is view row 3.
        if (state == dsInsert && pos > FEditPos)
            --pos;
    }
    // Reading many fields of one record asks for the same row again and again. The cached row
    // counts only for the same position and the same view version.
    if (pos == FRowCachePos && FRowCacheVersion == FViewVersion) {
        row = FRowCache;
        return Source::Row;
    }
    if (pos >= ViewCount())
        return Source::None;
    row = RowAt(pos);
    FRowCachePos = pos;
    FRowCache = row;
    FRowCacheVersion = FViewVersion;
    return Source::Row;
}

namespace DBTypedReads {
// A calculated or edited value (a QVariant) as the type a reader asks for.
void FromVariant(const QVariant &AValue, qint64 &AOut)
{
    AOut = AValue.toLongLong();
}
void FromVariant(const QVariant &AValue, double &AOut)
{
    AOut = AValue.toDouble();
}
void FromVariant(const QVariant &AValue, QString &AOut)
{
    AOut = AValue.toString();
}
void FromVariant(const QVariant &AValue, QByteArray &AOut)
{
    AOut = AValue.toByteArray();
}
} // namespace DBTypedReads

// A field's current value as T: a calculated field from its value, else the
// edit buffer or the stored row, which ARowRead reads (row, column, value).
template <typename T, typename TRowRead>
bool TDataSet::ReadOf(const TField *field, T &value, TRowRead ARowRead) const
{
    const auto fromVariant = [&value](const QVariant &v) {
        // An invalid QVariant is how null is kept, so the reader returns false and leaves value
        // untouched.
        if (!v.isValid())
            return false;
        DBTypedReads::FromVariant(v, value);
        return true;
    };
    if (field->FFieldNo < 0)
        return fromVariant(CalcValue(field));
    qint64 row;
    switch (ResolveSource(row)) {
    case Source::Row:
        return ARowRead(row, field->FFieldNo, value);
    case Source::Edit:
        return fromVariant(FEditBuffer[field->FFieldNo]);
    default:
        return false;
    }
}

// A memory table's rows are read by its own (final) readers directly: the
// grids read every cell through here.
bool TDataSet::ReadIntOf(const TField *field, qint64 &value) const
{
    // The qualified call avoids virtual dispatch for a memory table; any other dataset goes
    // through its own override. The result is false for null.
    return ReadOf(field, value, [this](qint64 row, int col, qint64 &v) {
        return FMemTable ? static_cast<const TMemTable *>(this)->TMemTable::ReadInt(row, col, v) : ReadInt(row, col, v);
    });
}

bool TDataSet::ReadFloatOf(const TField *field, double &value) const
{
    return ReadOf(field, value, [this](qint64 row, int col, double &v) {
        return FMemTable ? static_cast<const TMemTable *>(this)->TMemTable::ReadFloat(row, col, v)
                         : ReadFloat(row, col, v);
    });
}

bool TDataSet::ReadStringOf(const TField *field, QString &value) const
{
    return ReadOf(field, value, [this](qint64 row, int col, QString &v) {
        return FMemTable ? static_cast<const TMemTable *>(this)->TMemTable::ReadString(row, col, v)
                         : ReadString(row, col, v);
    });
}

bool TDataSet::ReadBytesOf(const TField *field, QByteArray &value) const
{
    return ReadOf(field, value, [this](qint64 row, int col, QByteArray &v) { return ReadBytes(row, col, v); });
}

// Reads one stored column in the raw form of its storage kind. A reader that returns false gives
// an invalid QVariant, which is the form null takes in the edit buffer as well.
QVariant TDataSet::RawOfRow(qint64 row, int col, TStorageKind kind) const
{
    switch (kind) {
    case TStorageKind::Integer: {
        qint64 v;
        return ReadInt(row, col, v) ? QVariant(v) : QVariant();
    }
    case TStorageKind::Float: {
        double v;
        return ReadFloat(row, col, v) ? QVariant(v) : QVariant();
    }
    case TStorageKind::String: {
        QString v;
        return ReadString(row, col, v) ? QVariant(v) : QVariant();
    }
    case TStorageKind::Bytes: {
        QByteArray v;
        return ReadBytes(row, col, v) ? QVariant(v) : QVariant();
    }
    default:
        return QVariant();
    }
}

// Goes straight to the stored row, so it returns the value from before the edit even while
// FEditBuffer holds a new one. The column must be a valid index into FDataFields.
QVariant TDataSet::ReadOldRaw(qint64 row, int col) const
{
    return RawOfRow(row, col, FDataFields[size_t(col)]->StorageKind());
}

QVariant TDataSet::ReadRaw(const TField *field) const
{
    if (field->FFieldNo < 0)
        return CalcValue(field);
    qint64 row;
    switch (ResolveSource(row)) {
    case Source::Row:
        return RawOfRow(row, field->FFieldNo, field->StorageKind());
    case Source::Edit:
        return FEditBuffer[field->FFieldNo];
    default:
        return QVariant();
    }
}

QVariant TDataSet::CalcValue(const TField *field) const
{
    if (field->FCalcIndex < 0)
        return QVariant();
    // During a calculation the buffer is read as it stands; computing again here would recurse
    // without end when a handler reads another calculated field.
    if (!FCalculating) {
        qint64 row = -1;
        const Source s = ResolveSource(row);
        if (s == Source::None)
            return QVariant();
        // The edit buffer has no row number, so -1 serves as its key. Stored rows use their own
        // number, and the values are computed again when the key differs from the one in FCalcRow.
        const qint64 key = s == Source::Edit ? -1 : row;
        if (!FCalcValid || FCalcRow != key)
            ComputeCalcFields(key);
    }
    return FCalcBuffer[field->FCalcIndex];
}

void TDataSet::ComputeCalcFields(qint64 key) const
{
    auto *self = const_cast<TDataSet *>(this);
    // Every slot starts as null, so nothing from the previous record shows through where a lookup
    // finds nothing or the handler sets no value.
    for (QVariant &v : FCalcBuffer)
        v = QVariant();
    FCalcRow = key;
    FCalcValid = true;
    FStateBeforeCalc = FState;
    // This flag and the temporary state work together: CalcValue stops recomputing, and
    // ResolveSource falls back on FStateBeforeCalc. The guard below restores both even if
    // OnCalcFields throws.
    FCalculating = true;
    self->FState = dsCalcFields;
    struct Restore
    {
        TDataSet *ds;
        ~Restore()
        {
            ds->FState = ds->FStateBeforeCalc;
            ds->FCalculating = false;
        }
    } restore{self};
    // Lookup fields are filled before OnCalcFields runs, so the handler can use their results.
    for (TField *f : FCalcFields) {
        if (f->FieldKind() != fkLookup || !f->LookupDataSet())
            continue;
        const QVariant keys = FieldValues(f->KeyFields);
        bool hasNull = false;
        if (keys.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant &k : keys.toList())
                hasNull = hasNull || !k.isValid();
        } else {
            hasNull = !keys.isValid();
        }
        // A null in any key field skips the lookup and leaves the field null, rather than matching
        // a lookup record whose key is null too.
        if (!hasNull) {
            // Kept in the raw form of the lookup field's own type.
            const QVariant found = f->LookupDataSet()->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
            try {
                FCalcBuffer[f->FCalcIndex] = f->NaturalToRaw(found);
            } catch (const Exception &) {
                // A found value that the field's type cannot hold becomes null instead of breaking
                // the read that started the calculation.
                FCalcBuffer[f->FCalcIndex] = QVariant();
            }
        }
    }
    if (OnCalcFields)
        OnCalcFields(*self);
}

void TDataSet::WriteRaw(TField *field, const QVariant &raw)
{
    if (field->FFieldNo < 0) {
        // Calculated values go to their own buffer without validation, change marks or
        // notifications, and leave FModified alone, so computing them never counts as an edit.
        FCalcBuffer[field->FCalcIndex] = raw;
        return;
    }
    QVariant &slot = FEditBuffer[field->FFieldNo];
    // The new value is already in place when OnValidate runs, so the handler sees it through the
    // field. If it throws, the previous value returns and nothing is marked as changed.
    if (field->OnValidate) {
        const QVariant previous = slot;
        slot = raw;
        try {
            field->OnValidate(*field);
        } catch (...) {
            slot = previous;
            throw;
        }
    } else {
        slot = raw;
    }
    FChanged[size_t(field->FFieldNo)] = true;
    FModified = true;
    // Comes before the notification, since controls may read calculated fields that depend on this
    // one.
    InvalidateCalc();
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    if (field->OnChange)
        field->OnChange(*field);
}

// ---------------------------------------------------------------------------
// State

void TDataSet::SetState(TDataSetState state)
{
    if (FState == state)
        return;
    FState = state;
    // Cleared before the event, so a control that reacts to the new state does not see a leftover
    // modified mark.
    if (state == dsBrowse || state == dsInactive)
        FModified = false;
    DataEvent(deUpdateState);
}

void TDataSet::CheckEditing() const
{
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(SNotEditing);
}

// Counts the record being inserted, which the view does not hold yet: five rows plus an open
// insert give 6, while RecordCount stays at 5.
int TDataSet::TotalCount() const
{
    if (!Active())
        return 0;
    return ViewCount() + (FState == dsInsert ? 1 : 0);
}

int TDataSet::RecordCount() const
{
    return Active() ? ViewCount() : 0;
}

bool TDataSet::IsEmpty() const
{
    return TotalCount() == 0;
}

// Numbers run from 1, and -1 means there is no current record.
int TDataSet::RecNo() const
{
    if (!Active() || FCurPos < 0 || FCurPos >= TotalCount())
        return -1;
    return FCurPos + 1;
}

int TDataSet::BufferRecordCount() const
{
    return qMax(0, qMin(FBufferCount, TotalCount() - FFirstBuf));
}

// Shifts the window of visible records just far enough to contain the cursor. With 10 buffers,
// FFirstBuf 0 and the cursor at 12, the first becomes 3; a cursor at 1 would then pull it back to
// 1.
void TDataSet::UpdateWindow(int oldFirst)
{
    Q_UNUSED(oldFirst);
    const int total = TotalCount();
    const int bc = qMax(1, FBufferCount);
    if (FCurPos >= 0) {
        if (FCurPos < FFirstBuf)
            FFirstBuf = FCurPos;
        else if (FCurPos >= FFirstBuf + bc)
            FFirstBuf = FCurPos - bc + 1;
    }
    // Avoids blank space at the end after records have gone: with 11 records, 10 buffers and
    // FFirstBuf 3, the window moves back to 1. With 4 records the result is -6, which the next
    // test turns into 0.
    if (FFirstBuf > total - bc)
        FFirstBuf = total - bc;
    if (FFirstBuf < 0)
        FFirstBuf = 0;
}

void TDataSet::UpdateBufferCount()
{
    // The window must serve the most demanding link, so the largest FBufferCount wins and 1 is the
    // minimum. A link counts if it is active itself or its source is, because the source changes
    // state before its links do.
    int count = 1;
    for (const auto &s : FDataSources)
        if (s)
            for (TDataLink *link : s->FLinks)
                if (link->FActive || s->FState != dsInactive)
                    count = qMax(count, link->FBufferCount);
    FBufferCount = count;
    UpdateWindow(FFirstBuf);
}

void TDataSet::SetPosition(int pos)
{
    FCurPos = pos;
    InvalidateCalc();
}

void TDataSet::DoScrollNotify(int oldFirst)
{
    UpdateWindow(oldFirst);
    // The event carries how many records the window moved, not the cursor. A window going from 0
    // to 3 sends 3, and a cursor step inside the window sends 0.
    DataEvent(deDataSetScroll, FFirstBuf - oldFirst);
}

// ---------------------------------------------------------------------------
// Cursor

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll, *this);
    SetPosition(ViewCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = ViewCount() == 0;
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
    Fire(AfterScroll, *this);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll, *this);
    const int count = ViewCount();
    SetPosition(count - 1);
    FEof = true;
    FBof = count == 0;
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
    Fire(AfterScroll, *this);
}

int TDataSet::MoveBy(int distance)
{
    // Returns the distance really covered, which is shorter than asked near either end. Pending
    // edits are settled first, so the count and the cursor below belong to the browse state.
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    Fire(BeforeScroll, *this);
    // Read after BeforeScroll, as the handler may have changed the view.
    const int count = ViewCount();
    const int oldFirst = FFirstBuf;
    int moved = 0;
    if (count == 0) {
        FBof = FEof = true;
    } else if (distance > 0) {
        const int target = qMin(FCurPos + distance, count - 1);
        moved = target - FCurPos;
        FBof = false;
        // FEof marks an attempt to pass the last record, not arrival on it. With 5 records and the
        // cursor at 3, MoveBy(1) reaches 4 with FEof false, and another MoveBy(1) moves 0 and sets
        // it. A loop that tests FEof after Next thus still handles the last record.
        FEof = moved < distance;
        SetPosition(target);
    } else {
        const int target = qMax(FCurPos + distance, 0);
        moved = target - FCurPos;
        FEof = false;
        // Both numbers are negative or zero here: asked for -3 from position 1, moved is -1, which
        // is greater than -3, so the beginning was hit.
        FBof = moved > distance;
        SetPosition(target);
    }
    if (moved != 0)
        DoScrollNotify(oldFirst);
    Fire(AfterScroll, *this);
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

void TDataSet::SetRecNo(int value)
{
    CheckActive();
    CheckBrowseMode();
    const int count = ViewCount();
    if (count == 0)
        return;
    // Out-of-range numbers are pulled to the nearest record: with 5 records, 0 gives position 0
    // and 99 gives position 4.
    const int target = qBound(1, value, count) - 1;
    if (target == FCurPos)
        return;
    Fire(BeforeScroll, *this);
    const int oldFirst = FFirstBuf;
    SetPosition(target);
    FBof = FEof = false;
    DoScrollNotify(oldFirst);
    Fire(AfterScroll, *this);
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::BeginInsertAt(int pos)
{
    // The buffer and change marks are prepared before SetState(dsInsert), because controls told of
    // the new state may read at once, and ResolveSource then sends them to FEditBuffer.
    FEditPos = pos;
    FEditRow = -1;
    SetPosition(pos);
    FEditBuffer.fill(QVariant(), FDataFieldCount); // keeps its storage from record to record
    FChanged.assign(size_t(FDataFieldCount), false);
    SetState(dsInsert);
    UpdateWindow(FFirstBuf);
    try {
        Fire(OnNewRecord, *this);
    } catch (...) {
        // If OnNewRecord throws, the insert is undone and the cursor goes back into the view: an
        // append at 5 with 5 rows ends at 4, and an empty view at -1.
        FEditBuffer.clear();
        SetState(dsBrowse);
        SetPosition(qMin(FEditPos, ViewCount() - 1));
        UpdateWindow(FFirstBuf);
        DataEvent(deDataSetChange);
        throw;
    }
    // Defaults set by OnNewRecord do not count as user input, so CheckBrowseMode cancels a new
    // record nobody touched instead of posting it.
    FModified = false;
    DataEvent(deDataSetChange);
    Fire(AfterInsert, *this);
    Fire(AfterScroll, *this);
}

// Append and Insert open alike; the before-handlers run ahead of choosing the place, as they
// may change the view.
void TDataSet::PrepareInsert()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(SDataSetReadOnly);
    Fire(BeforeInsert, *this);
    Fire(BeforeScroll, *this);
}

void TDataSet::Append()
{
    PrepareInsert();
    BeginInsertAt(ViewCount());
    FBof = false;
    FEof = true;
}

void TDataSet::Insert()
{
    PrepareInsert();
    const int count = ViewCount();
    // The new record takes the current position and pushes that record down by one. Without a
    // cursor it goes to position 0.
    BeginInsertAt(FCurPos < 0 ? 0 : qMin(FCurPos, count));
    FBof = FEof = false;
}

void TDataSet::LoadEditBuffer()
{
    FEditBuffer.fill(QVariant(), FDataFieldCount);
    for (int c = 0; c < FDataFieldCount; ++c)
        FEditBuffer[c] = RawOfRow(FEditRow, c, FDataFields[size_t(c)]->StorageKind());
    FChanged.assign(size_t(FDataFieldCount), false);
}

// Calling it again while already editing or inserting keeps the edit that is under way. In an
// empty dataset it starts an insert, as there is no record to edit.
void TDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(SDataSetReadOnly);
    Fire(BeforeEdit, *this);
    FEditPos = FCurPos;
    FEditRow = RowAt(FCurPos);
    // Filled before the state changes, since from dsEdit on the reads of this record come from
    // FEditBuffer.
    LoadEditBuffer();
    SetState(dsEdit);
    FModified = false;
    InvalidateCalc();
    DataEvent(deRecordChange);
    Fire(AfterEdit, *this);
}

// Looks at the buffered values, so it also catches a required field emptied during the edit.
// Read-only fields are exempt, as the user could not fill them.
void TDataSet::CheckRequiredFields()
{
    for (TField *f : FDataFields)
        if (f->Required() && !f->ReadOnly() && !FEditBuffer[f->FFieldNo].isValid()) {
            f->FocusControl();
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
        }
}

void TDataSet::DoPost()
{
    // Painting a grid may have left the cursor on another record through SetActiveRecord, so it
    // returns to the edited one first.
    SetPosition(FEditPos);
    CheckRequiredFields();
    const bool inserting = FState == dsInsert;
    // An insert passes row -1 and its position, an edit passes its row and position -1. The
    // buffers are cleared only after this returns, so a failed post can be tried again or
    // cancelled with the values intact.
    const qint64 row = InternalPost(inserting ? -1 : FEditRow, inserting ? FEditPos : -1, FEditBuffer, FChanged);
    FEditBuffer.clear();
    FChanged.clear();
    BumpChangeStamp();
    FState = dsBrowse; // the notification follows once the cursor is placed
    // Sorting may have moved the posted record, so it is found again by row number. If the filter
    // now hides it, the cursor takes the record at the old position: 4 stays 4, or becomes 3 when
    // only 4 are left.
    const int pos = PositionOf(row);
    const int count = ViewCount();
    if (pos >= 0)
        SetPosition(pos);
    else
        SetPosition(qMin(FEditPos, count - 1)); // filtered out: its neighbour
    FEditPos = -1;
    FEditRow = -1;
    FBof = FEof = count == 0;
}

void TDataSet::Post()
{
    CheckActive();
    // Controls hand over the value still being typed first. This raises an error when there is no
    // edit or insert to post.
    UpdateRecord();
    // Checked after the hand-over, because a handler may already have ended the edit.
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    Fire(BeforePost, *this);
    CheckOperation(*this, OnPostError, [this] { DoPost(); });
    // DoPost switched the state quietly; tell the links now.
    FModified = false;
    // SetState ignores a state that is already set, so the old one is put back for a moment to
    // make it send deUpdateState.
    FState = dsEdit;
    SetState(dsBrowse);
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
    Fire(AfterPost, *this);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    Fire(BeforeCancel, *this);
    // Remembered now, because the state is already dsBrowse when the insert's own clean-up and
    // scroll events are due.
    const bool wasInsert = FState == dsInsert;
    if (wasInsert)
        Fire(BeforeScroll, *this);
    FEditBuffer.clear();
    FChanged.clear();
    SetPosition(FEditPos);
    FEditPos = -1;
    FEditRow = -1;
    SetState(dsBrowse);
    if (wasInsert) {
        // The unposted record has disappeared, so a cursor left after the last row steps back: a
        // cancelled append at 5 with 5 rows ends at 4.
        const int count = ViewCount();
        if (FCurPos >= count)
            SetPosition(count - 1);
        FBof = FEof = count == 0;
    }
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
    Fire(AfterCancel, *this);
    if (wasInsert)
        Fire(AfterScroll, *this);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record not yet posted has nothing stored to delete, so deleting it means cancelling the
    // insert.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (ViewCount() == 0)
        DatabaseError(SDataSetEmpty);
    if (!CanModify())
        DatabaseError(SDataSetReadOnly);
    DataEvent(deCheckBrowseMode);
    Fire(BeforeDelete, *this);
    Fire(BeforeScroll, *this);
    if (FState == dsEdit) {
        // Deleting the record being edited drops the edit.
        SetPosition(FEditPos);
        FEditBuffer.clear();
        FChanged.clear();
        FEditPos = -1;
        FEditRow = -1;
    }
    // Taken once before the attempts, so a retry deletes the same row even if OnDeleteError moved
    // the cursor.
    const qint64 row = RowAt(FCurPos);
    CheckOperation(*this, OnDeleteError, [this, row] { InternalDelete(row); });
    BumpChangeStamp();
    SetState(dsBrowse);
    // The cursor keeps its position, where the following record has moved up. Only when the last
    // one went, such as position 4 of 5, does it step back to 3.
    const int count = ViewCount();
    if (FCurPos >= count)
        SetPosition(count - 1);
    else
        InvalidateCalc();
    FBof = count == 0 || FBof;
    FEof = count == 0;
    if (count > 0)
        FBof = false;
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
    Fire(AfterDelete, *this);
    Fire(AfterScroll, *this);
}

// The data fields, in order, take the values of a row just appended or
// inserted, which is then posted (or cancelled when a value is refused).
void TDataSet::PostNewRecord(const QVariantList &values)
{
    try {
        int i = 0;
        for (TField *f : FFields) {
            if (i >= values.size())
                break;
            if (f->FieldKind() == fkData)
                f->SetValue(values[i]);
            ++i;
        }
        Post();
    } catch (...) {
        // Takes the half-filled record away again; Cancel does nothing if the dataset has already
        // left the insert state.
        Cancel();
        throw;
    }
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    PostNewRecord(values);
}

void TDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    PostNewRecord(values);
}

// Asks the controls to write their pending input into the fields. It does not store anything; that
// is left to Post.
void TDataSet::UpdateRecord()
{
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(SNotEditing);
    DataEvent(deUpdateRecord);
}

// Settles an open edit before anything that moves the cursor or rebuilds the view. Input is
// collected first, as it may set FModified: a changed record is posted, an unchanged one
// cancelled. An error from Post reaches the caller and stops its operation.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

// ---------------------------------------------------------------------------
// Searching

bool TDataSet::MatchesAt(qint64 row, const QVector<TField *> &fields, const QVariantList &values,
                         TLocateOptions options) const
{
    // Whether the field's stored value of one kind, read by ARead, equals AWant.
    const auto storedEquals = [this](const TField *AField, auto ARead, const auto &AWant) {
        std::remove_cvref_t<decltype(AWant)> have;
        (this->*ARead)(AField, have);
        return have == AWant;
    };
    return WithRow(row, [&] {
        // The record matches if every field does. The wanted values must be in raw form and line
        // up with fields, which FindRow sees to.
        for (int i = 0; i < fields.size(); ++i) {
            TField *f = fields[i];
            const QVariant &want = values[i];
            // Null matches null and nothing else, so an empty string or a zero in the record is
            // not found by a null key.
            if (f->IsNull()) {
                if (want.isValid())
                    return false;
                continue;
            }
            if (!want.isValid())
                return false;
            switch (f->StorageKind()) {
            case TStorageKind::String: {
                QString have;
                ReadStringOf(f, have);
                const QString w = want.toString();
                const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // With loPartialKey the wanted text need only begin the stored one: "Sm" finds
                // "Smith". The options have no effect on numbers and bytes, which must be equal.
                if (options.testFlag(loPartialKey) ? !have.startsWith(w, cs) : have.compare(w, cs) != 0)
                    return false;
                break;
            }
            case TStorageKind::Integer:
                if (!storedEquals(f, &TDataSet::ReadIntOf, want.toLongLong()))
                    return false;
                break;
            case TStorageKind::Float:
                if (!storedEquals(f, &TDataSet::ReadFloatOf, want.toDouble()))
                    return false;
                break;
            case TStorageKind::Bytes:
                if (!storedEquals(f, &TDataSet::ReadBytesOf, want.toByteArray()))
                    return false;
                break;
            default:
                return false;
            }
        }
        return true;
    });
}

// Walks the view from the start and returns the position of the first match, or -1. Only records
// that pass the filter are searched, in the current order, and the cost grows with the number of
// rows.
int TDataSet::FindRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    CheckActive();
    const QVector<TField *> fields = GetFieldList(keyFields);
    if (fields.isEmpty())
        return -1;
    QVariantList values;
    if (fields.size() == 1) {
        // For a single field, a list of one value is accepted as well as the value itself.
        if (keyValues.metaType().id() == QMetaType::QVariantList && keyValues.toList().size() == 1)
            values << keyValues.toList().first();
        else
            values << keyValues;
    } else {
        values = keyValues.toList();
        if (values.size() != fields.size())
            DatabaseError(QStringLiteral("Invalid number of key values for '%1'").arg(keyFields));
    }
    // The searched values in the fields' raw forms, converted once; a value
    // the field cannot hold matches nothing.
    QVariantList raw;
    for (int i = 0; i < fields.size(); ++i) {
        TField *f = fields[i];
        const QVariant &v = values[i];
        if (!v.isValid() || v.isNull()) {
            raw << QVariant();
            continue;
        }
        // Strings are compared as plain text and skip the field's own conversion.
        if (f->StorageKind() == TStorageKind::String) {
            raw << QVariant(v.toString());
            continue;
        }
        try {
            raw << f->NaturalToRaw(v);
        } catch (const Exception &) {
            return -1;
        }
    }
    const int count = ViewCount();
    for (int pos = 0; pos < count; ++pos)
        if (MatchesAt(RowAt(pos), fields, raw, options))
            return pos;
    return -1;
}

// The cursor and scroll events are left alone when nothing is found, though a pending edit has
// been posted or cancelled by then.
bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const int pos = FindRow(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    Fire(BeforeScroll, *this);
    const int oldFirst = FFirstBuf;
    SetPosition(pos);
    FBof = FEof = false;
    UpdateWindow(oldFirst);
    DataEvent(deDataSetChange);
    Fire(AfterScroll, *this);
    return true;
}

// Reads the result from the found row without moving the cursor, settling a pending edit or firing
// scroll events. A closed dataset or a missing key gives an invalid QVariant.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    if (!Active())
        return QVariant();
    const int pos = FindRow(keyFields, keyValues, {});
    if (pos < 0)
        return QVariant();
    return WithRow(RowAt(pos), [&] { return FieldValues(resultFields); });
}

// ---------------------------------------------------------------------------
// Filter and index

void TDataSet::SetFilter(const QString &text)
{
    if (FFilterText == text)
        return;
    std::shared_ptr<TFilterExpression> expr;
    // Built before any member changes, so text that fails to parse leaves the old filter in force.
    // On a closed dataset just the text is kept, and Open builds the expression.
    if (Active() && !text.trimmed().isEmpty())
        expr = std::make_shared<TFilterExpression>(text, *this);
    FFilterText = text;
    FFilterExpr = expr;
    if (Active() && FFiltered)
        RefreshView();
}

void TDataSet::SetFiltered(bool value)
{
    if (FFiltered == value)
        return;
    FFiltered = value;
    if (Active())
        RefreshView();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (FFilterOptions == options)
        return;
    FFilterOptions = options;
    if (Active() && FFiltered)
        RefreshView();
}

void TDataSet::SetOnFilterRecord(std::function<void(TDataSet &, bool &)> handler)
{
    FOnFilterRecord = std::move(handler);
    if (Active() && FFiltered)
        RefreshView();
}

// FFiltered alone is not enough: without a handler or an expression, every record passes.
bool TDataSet::FilterActive() const
{
    return FFiltered && (FOnFilterRecord || FFilterExpr);
}

bool TDataSet::RecordMatchesFilter(qint64 row)
{
    if (!FilterActive())
        return true;
    return WithRow(row, [&] {
        const TDataSetState saved = FState;
        // The handler and the expression run in state dsFilter, which the guard puts back even if
        // one of them throws.
        FState = dsFilter;
        struct Restore
        {
            TDataSet *ds;
            TDataSetState state;
            ~Restore() { ds->FState = state; }
        } restore{this, saved};
        // Calculated values are dropped before the test, so they are computed for the row being
        // judged, and again after it, so they do not linger for later reads.
        InvalidateCalc();
        bool accept = true;
        if (FOnFilterRecord)
            FOnFilterRecord(*this, accept);
        // A record must pass both the handler and the expression. The expression is not evaluated
        // once the handler has refused.
        if (accept && FFilterExpr)
            accept = FFilterExpr->Evaluate(*this, FFilterOptions);
        InvalidateCalc();
        return accept;
    });
}

void TDataSet::SetIndexFieldNames(const QString &names)
{
    if (FIndexFieldNames == names)
        return;
    const QString previous = FIndexFieldNames;
    FIndexFieldNames = names;
    if (!Active())
        return;
    // A list naming an unknown or unsuitable field is rejected as a whole: the previous names and
    // keys return and the view keeps its order.
    try {
        ParseIndexFieldNames();
    } catch (...) {
        FIndexFieldNames = previous;
        ParseIndexFieldNames();
        throw;
    }
    RefreshView();
}

void TDataSet::ParseIndexFieldNames()
{
    std::vector<TIndexKey> keys;
    for (QString item : SplitFieldNames(FIndexFieldNames)) {
        bool desc = false;
        const int colon = item.lastIndexOf(QLatin1Char(':'));
        // A colon suffix containing a D in either case means descending: "Name:d" gives Name,
        // descending. Otherwise a trailing " DESC" or " ASC" is cut off, so "Name DESC" loses 5
        // characters and "Name ASC" loses 4.
        if (colon > 0) {
            desc = item.mid(colon + 1).contains(QLatin1Char('D'), Qt::CaseInsensitive);
            item = item.left(colon).trimmed();
        } else if (item.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            item = item.left(item.size() - 5).trimmed();
        } else if (item.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            item = item.left(item.size() - 4).trimmed();
        }
        TField *field = FieldByName(item);
        if (field->FieldKind() != fkData)
            DatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(field->FieldName()));
        keys.push_back({field, desc, true});
    }
    // Replaced only once all items are resolved, so an error halfway leaves the old keys whole.
    FIndexKeys = std::move(keys);
}

void TDataSet::RefreshView()
{
    if (!Active())
        return;
    CheckBrowseMode();
    // The row number is remembered because positions change when the view is filtered or sorted
    // anew. If the row is no longer in the view, the cursor goes to the first record.
    qint64 row = -1;
    if (FCurPos >= 0 && FCurPos < ViewCount())
        row = RowAt(FCurPos);
    InternalRefreshView();
    BumpChangeStamp();
    const int count = ViewCount();
    int pos = row >= 0 ? PositionOf(row) : -1;
    if (pos < 0)
        pos = count > 0 ? 0 : -1;
    SetPosition(pos);
    FBof = pos <= 0;
    FEof = count == 0;
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
}

// For use once the stored rows have been exchanged as a whole. The new epoch makes old bookmarks
// invalid, and an open edit is dropped without posting or cancel events, because the row it
// belonged to is gone.
void TDataSet::AfterRowsReplaced()
{
    ++FEpoch;
    BumpChangeStamp();
    const int count = ViewCount();
    if (FState == dsEdit || FState == dsInsert) {
        FEditBuffer.clear();
        FChanged.clear();
        SetState(dsBrowse);
    }
    SetPosition(count > 0 ? 0 : -1);
    FBof = true;
    FEof = count == 0;
    FFirstBuf = 0;
    UpdateWindow(0);
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() const
{
    qint64 row = -1;
    if (!Active() || FCurPos < 0 || ResolveSource(row) != Source::Row) {
        // The record being edited is read from the buffer, but it still has a stored row to mark.
        // A record being inserted has none and gives an empty bookmark.
        if (FState == dsEdit && FEditRow >= 0)
            row = FEditRow;
        else
            return TBookmark();
    }
    TBookmark bm;
    QDataStream out(&bm, QIODevice::WriteOnly);
    out << FEpoch << row;
    return bm;
}

namespace {
bool DecodeBookmark(const TBookmark &bm, quint32 &epoch, qint64 &row)
{
    // 4 bytes of epoch and 8 of row number make 12; an empty bookmark fails here.
    if (bm.size() != 12)
        return false;
    QDataStream in(bm);
    in >> epoch >> row;
    return in.status() == QDataStream::Ok;
}
} // namespace

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    quint32 epoch;
    qint64 row;
    if (!Active() || !DecodeBookmark(bookmark, epoch, row) || epoch != FEpoch)
        return false;
    // The row must still exist and also be in the view, so a record hidden by the filter counts as
    // not found.
    return RowExists(row) && PositionOf(row) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    // Settled before the check, since posting can sort or filter the view and so decide whether
    // the bookmark can be reached.
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        DatabaseError(SRecordNotFound);
    quint32 epoch;
    qint64 row;
    DecodeBookmark(bookmark, epoch, row);
    Fire(BeforeScroll, *this);
    const int oldFirst = FFirstBuf;
    SetPosition(PositionOf(row));
    FBof = FEof = false;
    UpdateWindow(oldFirst);
    DataEvent(deDataSetChange);
    Fire(AfterScroll, *this);
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    quint32 ea, eb;
    qint64 ra, rb;
    const bool va = DecodeBookmark(a, ea, ra);
    const bool vb = DecodeBookmark(b, eb, rb);
    // An unreadable bookmark sorts before a readable one, and two unreadable ones count as equal.
    if (!va || !vb)
        return va == vb ? 0 : (va ? 1 : -1);
    if (ra == rb)
        return 0;
    const int pa = PositionOf(ra), pb = PositionOf(rb);
    if (pa >= 0 && pb >= 0)
        return pa < pb ? -1 : 1;
    // Reached when at least one row is outside the view; row numbers then give a stable order.
    return ra < rb ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Notifications

void TDataSet::DisableControls()
{
    // Calls nest, and only the outermost one records the state that EnableControls later compares
    // with.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount > 0)
        return;
    // The links first learn of a changed state, so they are active before the one catch-up event
    // arrives. That event stands for everything suppressed meanwhile, and is left out if the
    // dataset was or is closed.
    if (FDisableState != FState)
        DataEvent(deUpdateState);
    if (FDisableState != dsInactive && FState != dsInactive)
        DataEvent(FEnableEvent);
}

void TDataSet::Resync()
{
    DataEvent(deDataSetChange);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    UpdateWindow(FFirstBuf);
    DataEvent(deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    if (FDisableCount == 0) {
        // Copied because a control's reaction may attach or detach sources during the loop.
        const auto sources = FDataSources;
        for (const auto &s : sources)
            if (s)
                s->DataEvent(event, info);
    } else if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange) {
        // Closing while controls are disabled may mean other fields on reopening. The catch-up
        // event then becomes a layout change, even if the state ends up the same as before.
        FEnableEvent = deLayoutChange;
    }
}

void TDataSet::AddLink(TDataSource *source)
{
    if (!FDataSources.contains(source))
        FDataSources.append(source);
}

void TDataSet::RemoveLink(TDataSource *source)
{
    FDataSources.removeAll(source);
    // Entries whose source has gone are swept out at the same time, and the window shrinks if the
    // departing source had the largest link.
    FDataSources.removeAll(nullptr);
    UpdateBufferCount();
}
