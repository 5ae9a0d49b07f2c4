// The dataset layer the client is written against: fields, datasets with a
// cursor and browse/edit/insert states, data sources and data links for the
// data-aware controls. TDataSet keeps the cursor, the states, the events and
// the notifications; a concrete dataset (TMemTable) supplies the rows.
#pragma once

#include "Alignment.h"
#include "Currency.h"
#include "Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFilterExpression;

// The classic order: the numbers may travel in dataset streams.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    // Declared by catalogue entries only; its result field is a plain integer.
    ftByte
};

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
    deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};

enum TProviderFlag { pfInUpdate = 0x1, pfInWhere = 0x2, pfInKey = 0x4, pfHidden = 0x8 };
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

enum TDataAction { daFail, daAbort, daRetry };
enum TGetMode { gmCurrent, gmNext, gmPrior };

// A position that survives sorting and filtering while its row exists. Empty
// means no bookmark.
using TBookmark = QByteArray;

// How a field's value is kept: every field type maps to one of these.
enum class TStorageKind { Integer, Float, String, Bytes, None };
TStorageKind StorageKindOf(TFieldType type);
// "String", "Integer", ... as the classic field type names.
QString FieldTypeName(TFieldType type);

// ---------------------------------------------------------------------------
// Fields

class TField
{
public:
    explicit TField(TFieldType type);
    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    // A new field of the kind that holds the type (TIntegerField for
    // ftInteger, ...); nullptr for types without a field kind. The caller owns
    // it until it joins a dataset with SetDataSet.
    static TField *Create(TFieldType type);

    TDataSet *DataSet() const { return FDataSet; }
    // Joins the dataset, which then owns the field; nullptr leaves it (the
    // caller owns it again). Raises on an open dataset or a repeated name.
    void SetDataSet(TDataSet *dataSet);

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name);
    TFieldType DataType() const { return FDataType; }
    TStorageKind StorageKind() const { return FKind; }
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind) { FFieldKind = kind; }
    bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkInternalCalc; }
    bool Lookup() const { return FFieldKind == fkLookup; }
    // Position among the dataset's fields; setting moves the field.
    int Index() const;
    void SetIndex(int index);
    // The storage column of a data field, -1 for calculated and lookup fields.
    int FieldNo() const { return FFieldNo; }

    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &label) { FDisplayLabel = label; }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { FDisplayWidth = width; }
    const QString &Origin() const { return FOrigin; }
    void SetOrigin(const QString &origin) { FOrigin = origin; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool value) { FRequired = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags flags) { FProviderFlags = flags; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value) { FAlignment = value; }
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &format) { FDisplayFormat = format; }
    const QString &EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString &format) { FEditFormat = format; }
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &mask) { FEditMask = mask; }
    bool IsBlob() const;
    bool CanModify() const;

    // Lookup fields: the value of LookupResultField in LookupDataSet where
    // LookupKeyFields match this dataset's KeyFields.
    TDataSet *LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet *ds) { FLookupDataSet = ds; }
    QString KeyFields, LookupKeyFields, LookupResultField;

    // Values. Null is an invalid QVariant and reads as 0, false or "".
    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const;
    void Clear();
    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    // Date part only; cheaper than AsDateTime for date fields.
    QDate AsDate() const;
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);
    QVariant AsVariant() const { return Value(); }

    // The value before the current edit (as loaded when the row was changed
    // and not yet merged); NewValue is the value being edited.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }

    // Text shown in grids and labels (DisplayFormat), and the text an editor
    // shows and accepts (setting it parses).
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString &text);

    // Events.
    std::function<void(TField &)> OnChange;
    std::function<void(TField &)> OnValidate;
    std::function<void(TField &, QString &text, bool displayText)> OnGetText;
    std::function<void(TField &, const QString &text)> OnSetText;

    void FocusControl();

    // The value in the compact form it is kept in: qint64 for integers,
    // booleans, currency (ten-thousandths), dates (days since 1899-12-30),
    // times (ms of the day) and date-times (days * 86400000 + ms); double;
    // QString; QByteArray. Null is invalid.
    QVariant RawValue() const;
    // A value or a text turned into that form; raises on what the field
    // cannot hold.
    QVariant NaturalToRaw(const QVariant &value) const;
    QVariant ParseText(const QString &text) const;
    // The raw form back to the value's own type.
    QVariant ToNatural(const QVariant &raw) const;

protected:
    // The text of the value; displayText picks the display rather than the
    // edit form. Overridden by kinds that format differently.
    virtual QString GetText(bool displayText) const;
    // Raises the classic error for text the field cannot hold.
    [[noreturn]] void InvalidText(const QString &text, const char *what) const;

private:
    friend class TDataSet;
    friend class TFields;
    void SetRaw(const QVariant &raw);
    void CheckCanModify() const;

    TDataSet *FDataSet = nullptr;
    QString FFieldName;
    QString FDisplayLabel;
    QString FOrigin;
    QString FDisplayFormat, FEditFormat, FEditMask;
    TFieldType FDataType;
    TStorageKind FKind;
    TFieldKind FFieldKind = fkData;
    TAlignment FAlignment = taLeftJustify;
    TProviderFlags FProviderFlags = TProviderFlags(pfInUpdate | pfInWhere);
    TDataSet *FLookupDataSet = nullptr;
    int FSize = 0;
    int FDisplayWidth = 0;
    int FFieldNo = -1;   // storage column (data fields)
    int FCalcIndex = -1; // slot in the calculated-value buffer
    bool FReadOnly = false;
    bool FRequired = false;
    bool FVisible = true;
};

class TStringField : public TField
{
public:
    TStringField() : TField(ftString) {}
protected:
    explicit TStringField(TFieldType t) : TField(t) {}
};
class TWideStringField : public TStringField
{
public:
    TWideStringField() : TStringField(ftWideString) {}
};
class TNumericField : public TField
{
protected:
    explicit TNumericField(TFieldType t);
};
class TIntegerField : public TNumericField
{
public:
    TIntegerField() : TNumericField(ftInteger) {}
protected:
    explicit TIntegerField(TFieldType t) : TNumericField(t) {}
};
class TSmallintField : public TIntegerField
{
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField
{
public:
    TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField
{
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};
class TLargeintField : public TNumericField
{
public:
    TLargeintField() : TNumericField(ftLargeint) {}
};
class TFloatField : public TNumericField
{
public:
    TFloatField() : TNumericField(ftFloat) {}
    int Precision = 15;
protected:
    explicit TFloatField(TFieldType t) : TNumericField(t) {}
    QString GetText(bool displayText) const override;
};
class TCurrencyField : public TFloatField
{
public:
    TCurrencyField() : TFloatField(ftCurrency) {}
    // Shown as money ("$1,234.50", negatives in parentheses) unless a
    // DisplayFormat says otherwise.
    bool CurrencyFormat = true;
protected:
    QString GetText(bool displayText) const override;
};
class TBCDField : public TFloatField
{
public:
    TBCDField() : TFloatField(ftBCD) {}
};
class TBooleanField : public TField
{
public:
    TBooleanField() : TField(ftBoolean) {}
    // "True;False" by default: the texts shown and accepted.
    QString DisplayValues() const { return FTrueText + ';' + FFalseText; }
    void SetDisplayValues(const QString &values);
    const QString &TrueText() const { return FTrueText; }
    const QString &FalseText() const { return FFalseText; }
private:
    QString FTrueText = QStringLiteral("True");
    QString FFalseText = QStringLiteral("False");
};
class TDateTimeField : public TField
{
public:
    TDateTimeField() : TField(ftDateTime) {}
protected:
    explicit TDateTimeField(TFieldType t) : TField(t) {}
};
class TDateField : public TDateTimeField
{
public:
    TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField
{
public:
    TTimeField() : TDateTimeField(ftTime) {}
};
class TBlobField : public TField
{
public:
    TBlobField() : TField(ftBlob) {}
protected:
    explicit TBlobField(TFieldType t) : TField(t) {}
    QString GetText(bool displayText) const override;
};
class TMemoField : public TBlobField
{
public:
    TMemoField() : TBlobField(ftMemo) {}
protected:
    explicit TMemoField(TFieldType t) : TBlobField(t) {}
};
class TWideMemoField : public TMemoField
{
public:
    TWideMemoField() : TMemoField(ftWideMemo) {}
};
class TGraphicField : public TBlobField
{
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};
class TBytesField : public TField
{
public:
    TBytesField() : TField(ftBytes) {}
};

// The fields of a dataset, in order; owns them.
class TFields
{
public:
    TFields() = default;
    ~TFields();
    TFields(const TFields &) = delete;
    TFields &operator=(const TFields &) = delete;

    int Count() const { return int(FList.size()); }
    TField *operator[](int index) const { return FList.at(size_t(index)); }
    TField *Fields(int index) const { return FList.at(size_t(index)); }
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const;
    int IndexOf(const TField *field) const;
    void Clear();

    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }

private:
    friend class TDataSet;
    friend class TField;
    std::vector<TField *> FList;
};

// ---------------------------------------------------------------------------
// Field definitions: what CreateDataSet builds fields from.

class TFieldDef
{
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    int Precision = 0;

    TField *CreateField(TDataSet *dataSet) const;
};

class TFieldDefs
{
public:
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    TFieldDef &AddFieldDef();
    void Clear() { FList.clear(); }
    int Count() const { return int(FList.size()); }
    TFieldDef &operator[](int index) { return FList.at(size_t(index)); }
    const TFieldDef &operator[](int index) const { return FList.at(size_t(index)); }
    TFieldDef &Items(int index) { return FList.at(size_t(index)); }
    int IndexOf(const QString &name) const;
    TFieldDef *Find(const QString &name);
    auto begin() { return FList.begin(); }
    auto end() { return FList.end(); }
    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }

private:
    std::vector<TFieldDef> FList;
};

// ---------------------------------------------------------------------------
// Datasets

class TDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool value);
    TDataSetState State() const { return FState; }
    void CheckActive() const;
    void CheckInactive() const;
    // Builds the fields (from the fields added, else from FieldDefs) and opens.
    virtual void CreateDataSet();

    // Fields.
    TFields &Fields() { return FFields; }
    const TFields &Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TFieldDefs &FieldDefs() { return FFieldDefs; }
    TField *FindField(const QString &name) const { return FFields.FindField(name); }
    // Raises "Field 'X' not found".
    TField *FieldByName(const QString &name) const;
    // Adds a new field of the type (dataset closed).
    TField *CreateField(const QString &name, TFieldType type, int size = 0,
                        TFieldKind kind = fkData, bool required = false);
    void DestroyFields();
    // One value, or a list for ";"-separated names.
    QVariant FieldValues(const QString &fieldNames) const;
    void SetFieldValues(const QString &fieldNames, const QVariant &value);
    QVector<TField *> GetFieldList(const QString &fieldNames) const;

    // Cursor.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const;
    // Records visible through the current filter (the one being inserted not
    // counted).
    int RecordCount() const;
    // 1-based position, -1 without a current record.
    int RecNo() const;
    void SetRecNo(int value);
    bool IsSequenced() const { return true; }
    bool IsUniDirectional() const { return false; }
    bool CanModify() const { return !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList &values);
    void InsertRecord(const QVariantList &values);
    // Sends pending edits of the data-aware controls into the fields.
    void UpdateRecord();
    // Posts a modified record, cancels an untouched one.
    void CheckBrowseMode();
    bool Modified() const { return FModified; }

    // Searching.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // Filtering: OnFilterRecord and/or the Filter expression, while Filtered.
    const QString &Filter() const { return FFilterText; }
    void SetFilter(const QString &text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions options);
    void SetOnFilterRecord(std::function<void(TDataSet &, bool &accept)> handler);

    // ";"-separated; a field followed by ":D" (or " DESC") sorts descending.
    const QString &IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString &names);

    // Bookmarks.
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark) const;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;
    void FreeBookmark(TBookmark &bookmark) { bookmark.clear(); }

    // Data-aware controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    void Resync();
    // Tells the linked controls that every record may have changed.
    void Refresh();

    // Bumped by every change of the rows or of the view (filter, index);
    // local SQL uses it to copy a dataset again.
    quint64 ChangeStamp() const { return FChangeStamp; }
    // Bumped when the rows are read anew (opened, closed, replaced), not by
    // an edit or a move: controls that measure the rows measure again.
    quint32 Epoch() const { return FEpoch; }

    using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    std::function<void(TDataSet &, EDatabaseError &, TDataAction &)> OnPostError;
    std::function<void(TDataSet &, EDatabaseError &, TDataAction &)> OnDeleteError;
    std::function<void(TDataSet &, EDatabaseError &, TDataAction &)> OnEditError;

    // Sent to the data sources (and their links); public for the links.
    void DataEvent(TDataEvent event, qintptr info = 0);

    // The buffer window of the data-aware controls: ActiveRecord is the
    // current record's index inside the window of BufferCount records.
    int ActiveRecord() const { return FCurPos - FFirstBuf; }
    int BufferCount() const { return FBufferCount; }
    int BufferRecordCount() const;

protected:
    // ---- what a concrete dataset supplies ----
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Rows visible through filter and index, in view order.
    virtual int ViewCount() const = 0;
    // The row handle at a view position (0 <= pos < ViewCount()).
    virtual qint64 RowAt(int pos) const = 0;
    // The view position of a row, -1 when it is not visible.
    virtual int PositionOf(qint64 row) const = 0;
    virtual bool RowExists(qint64 row) const = 0;
    // Values of stored rows: false for Null.
    virtual bool ReadInt(qint64 row, int col, qint64 &value) const = 0;
    virtual bool ReadFloat(qint64 row, int col, double &value) const = 0;
    virtual bool ReadString(qint64 row, int col, QString &value) const = 0;
    virtual bool ReadBytes(qint64 row, int col, QByteArray &value) const = 0;
    // The value before the row's first unmerged change (Null when inserted).
    virtual QVariant ReadOldRaw(qint64 row, int col) const;
    // Stores the edit buffer: a new row (before view position `insertPos`,
    // or appended when it is ViewCount()) or an edited one. Answers the row.
    virtual qint64 InternalPost(qint64 row, int insertPos, const QVector<QVariant> &buffer,
                                const std::vector<bool> &changed) = 0;
    virtual void InternalDelete(qint64 row) = 0;
    // Rebuilds the view after the filter or the index changed.
    virtual void InternalRefreshView() = 0;
    // After a post: whether the row still passes the filter (the view keeps
    // or drops it accordingly).
    bool RecordMatchesFilter(qint64 row);
    bool FilterActive() const;
    // Column count for the edit buffer (one per data field).
    int DataFieldCount() const { return FDataFieldCount; }
    const std::vector<TField *> &DataFields() const { return FDataFields; }
    // Sort keys as parsed from IndexFieldNames.
    struct TIndexKey
    {
        TField *Field;
        bool Descending;
        bool CaseInsensitive;
    };
    const std::vector<TIndexKey> &IndexKeys() const { return FIndexKeys; }
    void BumpChangeStamp()
    {
        ++FChangeStamp;
        ++FViewVersion;
    }
    // A concrete dataset bumps this whenever rows enter, leave or move in
    // its view; the position-to-row cache of field reads relies on it.
    void ViewChanged() { ++FViewVersion; }
    // For datasets that rebuild rows outside Post (EmptyTable, loads).
    void AfterRowsReplaced();
    // Rebuilds the view (filter, index) keeping the cursor on its record.
    void RefreshView();
    // Lets the data sources go; a concrete dataset calls it first thing in
    // its destructor, while its rows can still be read.
    void DetachSources();
    // Calls `fn` with the dataset reading `row` (filter and copy helpers).
    template <typename Fn> auto WithRow(qint64 row, Fn fn) const
    {
        qint64 saved = FOverrideRow;
        FOverrideRow = row;
        struct Restore
        {
            const TDataSet *ds;
            qint64 saved;
            ~Restore() { ds->FOverrideRow = saved; }
        } restore{this, saved};
        return fn();
    }
    bool ReadingOverride() const { return FOverrideRow >= 0; }

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataLink;
    friend class TFields;
    friend class TMemTable; // sets FMemTable

    enum class Source { None, Edit, Row };
    Source ResolveSource(qint64 &row) const;
    QVariant ReadRaw(const TField *field) const;
    bool ReadIntOf(const TField *field, qint64 &value) const;
    bool ReadFloatOf(const TField *field, double &value) const;
    bool ReadStringOf(const TField *field, QString &value) const;
    bool ReadBytesOf(const TField *field, QByteArray &value) const;
    template <typename T, typename TRowRead>
    bool ReadOf(const TField *field, T &value, TRowRead ARowRead) const;
    void PostNewRecord(const QVariantList &values);
    void WriteRaw(TField *field, const QVariant &raw);
    QVariant CalcValue(const TField *field) const;
    void ComputeCalcFields(qint64 row) const;
    void InvalidateCalc() const { FCalcValid = false; }
    QVariant RawOfRow(qint64 row, int col, TStorageKind kind) const;

    void SetState(TDataSetState state);
    void BindFields();
    void UnbindFields();
    void CheckEditing() const;
    int TotalCount() const; // ViewCount plus the record being inserted
    void SetPosition(int pos);
    void UpdateWindow(int oldFirst);
    void DoScrollNotify(int oldFirst);
    void PrepareInsert();
    void BeginInsertAt(int pos);
    void LoadEditBuffer();
    void DoPost();
    void CheckRequiredFields();
    bool MatchesAt(qint64 row, const QVector<TField *> &fields, const QVariantList &values,
                   TLocateOptions options) const;
    int FindRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    void ParseIndexFieldNames();
    void AddLink(TDataSource *source);
    void RemoveLink(TDataSource *source);
    void UpdateBufferCount();
    void AdoptField(TField *field);
    void ReleaseField(TField *field);

    TFields FFields;
    TFieldDefs FFieldDefs;
    std::vector<TField *> FDataFields;
    std::vector<TField *> FCalcFields;
    int FDataFieldCount = 0;
    bool FDefaultFields = false;

    TDataSetState FState = dsInactive;
    int FCurPos = -1;     // view position (the inserted record counts in dsInsert)
    int FEditPos = -1;    // position of the record being edited or inserted
    qint64 FEditRow = -1; // row being edited (-1 while inserting)
    int FFirstBuf = 0;
    int FBufferCount = 1;
    bool FBof = true;
    bool FEof = true;
    bool FModified = false;
    bool FReadOnly = false;
    QVector<QVariant> FEditBuffer;
    std::vector<bool> FChanged;

    mutable QVector<QVariant> FCalcBuffer;
    mutable qint64 FCalcRow = -2;
    mutable bool FCalcValid = false;
    mutable bool FCalculating = false;
    mutable TDataSetState FStateBeforeCalc = dsInactive;
    mutable qint64 FOverrideRow = -1;
    // Set by TMemTable (a friend): its cell readers are called without the
    // virtual call.
    bool FMemTable = false;
    quint64 FViewVersion = 0;
    mutable quint64 FRowCacheVersion = ~quint64(0);
    mutable int FRowCachePos = -1;
    mutable qint64 FRowCache = -1;

    QString FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    std::function<void(TDataSet &, bool &)> FOnFilterRecord;
    std::shared_ptr<TFilterExpression> FFilterExpr;
    QString FIndexFieldNames;
    std::vector<TIndexKey> FIndexKeys;

    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
    quint64 FChangeStamp = 0;
    quint32 FEpoch = 0;

    QVector<QPointer<TDataSource>> FDataSources;
};

// ---------------------------------------------------------------------------
// Data sources and links

class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // The dataset's state, dsInactive without an active dataset or while
    // disabled.
    TDataSetState State() const { return FState; }
    // Puts the dataset into edit state when AutoEdit allows it.
    void Edit();
    bool IsLinkedTo(TDataSet *dataSet) const;

    std::function<void(TDataSource &, TField *)> OnDataChange;
    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &)> OnUpdateData;

    const QVector<TDataLink *> &DataLinks() const { return FLinks; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, qintptr info);
    void NotifyLinks(TDataEvent event, qintptr info);
    void UpdateState();
    void AddDataLink(TDataLink *link);
    void RemoveDataLink(TDataLink *link);

    QPointer<TDataSet> FDataSet;
    QVector<TDataLink *> FLinks;
    TDataSetState FState = dsInactive;
    bool FEnabled = true;
    bool FAutoEdit = true;
};

// Base of what data-aware controls hold: follows one data source and hears
// about its dataset through the virtual notifications.
class TDataLink
{
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    // The record the fields read, as an index into this link's buffer.
    int ActiveRecord() const;
    void SetActiveRecord(int value);
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int value);
    // Records held in the buffer.
    int RecordCount() const;

    bool Edit();
    void UpdateRecord();
    int MoveBy(int distance);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField *field) {}
    virtual void UpdateData() {}
    virtual void FocusControl(TField **field) {}
    // Every notification arrives here first; overrides call the base.
    virtual void DataEvent(TDataEvent event, qintptr info);

private:
    friend class TDataSource;
    friend class TDataSet;
    void UpdateState();

    TDataSource *FDataSource = nullptr;
    int FBufferCount = 1;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

// Helpers shared by the dataset layer and its callers.
[[noreturn]] void DatabaseError(const QString &message);
// Splits "A;B; C" into trimmed names, empty ones dropped.
QStringList SplitFieldNames(const QString &names);
