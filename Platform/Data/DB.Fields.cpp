// Fields: typed access to the current record and the text forms of values.
#include "DB.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "Variants.h"
#include "DateUtils.h"

#include <cmath>
#include <limits>

namespace {

// Raw forms of the integer-kept types: dates are days since 1899-12-30,
// times milliseconds of the day, date-times days * ms-per-day + ms. They
// order like the values they stand for.
qint64 DateToRaw(const QDate &d) { return d.toJulianDay() - ZeroJulianDay(); }
// Inverse of DateToRaw: raw 0 is 1899-12-30 and raw 2 is 1900-01-01. Negative values are the days
// before.
QDate RawToDate(qint64 raw) { return QDate::fromJulianDay(raw + ZeroJulianDay()); }
// An invalid time becomes 0, the same as midnight. A caller that must tell the two apart has to
// test the value itself, as NaturalToRaw does.
qint64 TimeToRaw(const QTime &t) { return t.isValid() ? t.msecsSinceStartOfDay() : 0; }
// QTime accepts only milliseconds within one day, so the value is split first and its day part
// dropped.
QTime RawToTime(qint64 raw) { return QTime::fromMSecsSinceStartOfDay(int(SplitDaysAndMSecs(raw).MSecs)); }
// Example: 1900-01-01 06:00 is 2 * 86400000 + 21600000 = 194400000. An invalid date must be ruled
// out beforehand, since its day number means nothing.
qint64 DateTimeToRaw(const QDateTime &dt) { return DateToRaw(dt.date()) * MSecsPerDay + TimeToRaw(dt.time()); }
QDateTime RawToDateTime(qint64 raw)
{
    // The split keeps the milliseconds a time of day even before the zero date: -64800000 is day
    // -1 plus 21600000, which is 1899-12-29 06:00.
    const TDaysAndMSecs split = SplitDaysAndMSecs(raw);
    return QDateTime(RawToDate(split.Days), QTime::fromMSecsSinceStartOfDay(int(split.MSecs)));
}

// Narrower than TStorageKind::Integer: Boolean, currency and date types are also kept as integers,
// but their raw number is not the value itself.
bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool IsTextVariant(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QChar;
}


} // namespace

// ---------------------------------------------------------------------------

void DatabaseError(const QString &message)
{
    // Never returns. Callers rely on this and put no return or else after an error.
    throw EDatabaseError(message);
}

QStringList SplitFieldNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        // Drops empty parts, so "Id; Name;;" gives just "Id" and "Name".
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The kind decides which typed read the getters use and what sort of raw value the setters must
// write. Currency, dates and times count as Integer because they are kept as scaled or counted
// whole numbers.
TStorageKind StorageKindOf(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftBoolean: case ftCurrency: case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return TStorageKind::Integer;
    case ftFloat: case ftBCD: case ftFMTBcd:
        return TStorageKind::Float;
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftFmtMemo: case ftGuid:
        return TStorageKind::String;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary:
    case ftOraBlob: case ftOraClob:
        return TStorageKind::Bytes;
    default:
        return TStorageKind::None;
    }
}

QString FieldTypeName(TFieldType type)
{
    // Indexed by the numeric value of TFieldType, so the order must follow the enum exactly and a
    // new type needs its name at the same position.
    static const char *const names[] = {
        "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
        "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar", "WideMemo", "Byte"};
    const int i = int(type);
    if (i < 0 || i >= int(std::size(names)))
        return QStringLiteral("Unknown");
    return QString::fromLatin1(names[i]);
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TFieldType type) : FDataType(type), FKind(StorageKindOf(type)) {}

TField::~TField()
{
    // Lets a field be deleted directly without leaving a dangling pointer in its dataset.
    // TFields::Clear sets FDataSet to null first, so this step is skipped there.
    if (FDataSet)
        FDataSet->ReleaseField(this);
}

TNumericField::TNumericField(TFieldType t) : TField(t)
{
    SetAlignment(taRightJustify);
}

// Related types share a class. The caller owns the new field until a dataset adopts it.
TField *TField::Create(TFieldType type)
{
    switch (type) {
    case ftString: case ftFixedChar: case ftGuid: return new TStringField();
    case ftWideString: case ftFixedWideChar: return new TWideStringField();
    case ftSmallint: return new TSmallintField();
    case ftInteger: return new TIntegerField();
    case ftWord: return new TWordField();
    case ftAutoInc: return new TAutoIncField();
    case ftLargeint: return new TLargeintField();
    case ftBoolean: return new TBooleanField();
    case ftFloat: return new TFloatField();
    case ftCurrency: return new TCurrencyField();
    case ftBCD: case ftFMTBcd: return new TBCDField();
    case ftDate: return new TDateField();
    case ftTime: return new TTimeField();
    case ftDateTime: case ftTimeStamp: return new TDateTimeField();
    case ftBlob: case ftTypedBinary: case ftOraBlob: case ftOraClob: return new TBlobField();
    case ftMemo: case ftFmtMemo: return new TMemoField();
    case ftWideMemo: return new TWideMemoField();
    case ftGraphic: return new TGraphicField();
    case ftBytes: case ftVarBytes: return new TBytesField();
    // Types without a field class give null, not an error, and CreateField passes that on to its
    // caller.
    default: return nullptr;
    }
}

void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    // Checked before the old dataset lets go of the field: if this throws, the field is still
    // where it was.
    if (dataSet)
        dataSet->CheckInactive();
    if (FDataSet)
        FDataSet->ReleaseField(this);
    if (dataSet)
        dataSet->AdoptField(this);
}

void TField::SetFieldName(const QString &name)
{
    FFieldName = name;
}

int TField::Index() const
{
    return FDataSet ? FDataSet->FFields.IndexOf(this) : -1;
}

void TField::SetIndex(int index)
{
    if (!FDataSet)
        return;
    auto &list = FDataSet->FFields.FList;
    const int from = FDataSet->FFields.IndexOf(this);
    // Positions out of range are clamped, so a large number means last.
    index = qBound(0, index, int(list.size()) - 1);
    if (from < 0 || from == index)
        return;
    // The target is the position after removal. Moving A from 0 to 2 in A, B, C first leaves B, C
    // and then gives B, C, A.
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, this);
    FDataSet->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const
{
    // A width set explicitly wins. Otherwise text uses its size, or 20 when that is unknown, and
    // other types use a fixed number of characters.
    if (FDisplayWidth > 0)
        return FDisplayWidth;
    switch (FDataType) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar:
        return FSize > 0 ? FSize : 20;
    case ftSmallint: return 6;
    case ftWord: return 5;
    case ftInteger: case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDateTime: return 18;
    default: return 10;
    }
}

void TField::SetVisible(bool value)
{
    // Without this test, setting the same value again would make listeners lay out their columns
    // for nothing.
    if (FVisible == value)
        return;
    FVisible = value;
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange);
}

bool TField::IsBlob() const
{
    switch (FDataType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftWideMemo: case ftTypedBinary:
    case ftOraBlob: case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool TField::CanModify() const
{
    if (FReadOnly || !FDataSet || !FDataSet->CanModify())
        return false;
    // Calculated and lookup fields answer false here, though CheckCanModify lets them be written
    // while the dataset is calculating.
    return FFieldKind == fkData || FFieldKind == fkInternalCalc;
}

void TField::FocusControl()
{
    if (FDataSet && FDataSet->Active()) {
        // Listeners get the address of this local pointer, which is valid only during the call and
        // must not be stored.
        TField *self = this;
        FDataSet->DataEvent(deFocusControl, reinterpret_cast<qintptr>(&self));
    }
}

// ---- raw values -----------------------------------------------------------

QVariant TField::RawValue() const
{
    // An invalid QVariant stands for null, both for a null value and for a field without a
    // dataset. IsNull rests on this.
    return FDataSet ? FDataSet->ReadRaw(this) : QVariant();
}

void TField::CheckCanModify() const
{
    if (!FDataSet)
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    FDataSet->CheckActive();
    // Computed fields follow another rule: they may be written only during the dataset's
    // calculation, and then the edit state does not matter.
    if (Calculated() || Lookup()) {
        if (!FDataSet->FCalculating)
            DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
        return;
    }
    if (FDataSet->FState != dsEdit && FDataSet->FState != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}

// The setters write through here, so the check and the write stay in one place. Their argument is
// converted first, so unreadable text is reported before a wrong dataset state.
void TField::SetRaw(const QVariant &raw)
{
    CheckCanModify();
    FDataSet->WriteRaw(this, raw);
}

// Inverse of NaturalToRaw. Null stays an invalid QVariant, and types whose raw form already is the
// value pass through unchanged.
QVariant TField::ToNatural(const QVariant &raw) const
{
    if (!raw.isValid())
        return QVariant();
    switch (FDataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        return int(raw.toLongLong());
    case ftLargeint:
        return raw.toLongLong();
    case ftBoolean:
        return raw.toLongLong() != 0;
    case ftCurrency:
        return CurrencyToVariant(Currency::FromRaw(raw.toLongLong()));
    case ftDate:
        return RawToDate(raw.toLongLong());
    case ftTime:
        return RawToTime(raw.toLongLong());
    case ftDateTime: case ftTimeStamp:
        return RawToDateTime(raw.toLongLong());
    default:
        return raw; // double, QString, QByteArray as kept
    }
}

void TField::InvalidText(const QString &text, const char *what) const
{
    // Always throws through DatabaseError, so the code after a call to InvalidText runs only for
    // good input.
    DatabaseError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// ---- Value ----------------------------------------------------------------

QVariant TField::Value() const
{
    return ToNatural(RawValue());
}

bool TField::IsNull() const
{
    return !RawValue().isValid();
}

void TField::Clear()
{
    SetRaw(QVariant());
}

void TField::SetValue(const QVariant &value)
{
    SetRaw(NaturalToRaw(value));
}

// Turns a caller's variant into the kind of raw value StorageKindOf names for this field. Null
// input gives null, and an invalid date or time also becomes null instead of a wrong number.
QVariant TField::NaturalToRaw(const QVariant &value) const
{
    if (VarIsNull(value))
        return QVariant();
    // Text goes through the field's own parsing, with its messages.
    if (IsTextVariant(value) && FKind != TStorageKind::String)
        return ParseText(value.toString());
    QVariant raw;
    try {
        switch (FKind) {
        case TStorageKind::String:
            raw = VarToStr(value);
            break;
        case TStorageKind::Bytes:
            // A byte array is stored as it is. Anything else is first turned into text and kept as
            // UTF-8, the encoding AsString assumes when it reads the bytes back.
            raw = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray()
                                                                   : VarToStr(value).toUtf8();
            break;
        case TStorageKind::Float:
            // Currency is a custom metatype, so it is recognised by comparing types and converted
            // by its own method.
            raw = value.metaType() == QMetaType::fromType<Currency>() ? value.value<Currency>().ToDouble()
                                                                      : VarToFloat(value);
            break;
        case TStorageKind::Integer:
            switch (FDataType) {
            case ftBoolean:
                // Stored as exactly 0 or 1, whatever nonzero number came in.
                raw = qint64(VarToBool(value) ? 1 : 0);
                break;
            case ftCurrency:
                raw = VarToCurrency(value).Raw();
                break;
            case ftDate: {
                QDate d;
                // Three sources are accepted: a date, the date part of a date-time, or a number
                // counted in days.
                if (value.metaType().id() == QMetaType::QDate)
                    d = value.toDate();
                else if (value.metaType().id() == QMetaType::QDateTime)
                    d = value.toDateTime().date();
                else
                    d = DayNumberToDate(VarToFloat(value)); // day 0 is no date
                // DateToRaw has no sensible result for an invalid date, so that case is stored as
                // null.
                raw = d.isValid() ? QVariant(DateToRaw(d)) : QVariant();
                break;
            }
            case ftTime:
                if (value.metaType().id() == QMetaType::QTime)
                    raw = TimeToRaw(value.toTime());
                else if (value.metaType().id() == QMetaType::QDateTime)
                    raw = TimeToRaw(value.toDateTime().time());
                else
                    raw = TimeToRaw(DayNumberToTime(VarToFloat(value)));
                break;
            case ftDateTime: case ftTimeStamp: {
                QDateTime dt;
                // A bare date becomes midnight of that day. Its validity is tested first so that
                // an invalid date ends as null below.
                if (value.metaType().id() == QMetaType::QDate)
                    dt = value.toDate().isValid() ? QDateTime(value.toDate(), QTime(0, 0)) : QDateTime();
                else if (value.metaType().id() == QMetaType::QDateTime)
                    dt = value.toDateTime();
                else
                    dt = DayNumberToDateTime(VarToFloat(value));
                raw = dt.isValid() ? QVariant(DateTimeToRaw(dt)) : QVariant();
                break;
            }
            default:
                raw = VarToInt64(value);
                break;
            }
            break;
        case TStorageKind::None:
            DatabaseError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
        }
    } catch (const EConvertError &) {
        // Conversion failures leave here as EDatabaseError naming the field, so callers have one
        // exception type to handle.
        DatabaseError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
    }
    // TimeToRaw has already turned an invalid QTime into 0. Without this step such a value would
    // be stored as midnight instead of null.
    if (FDataType == ftTime && value.metaType().id() == QMetaType::QTime && !value.toTime().isValid())
        raw = QVariant();
    return raw;
}

// ---- typed getters --------------------------------------------------------

QString TField::AsString() const
{
    // Without a dataset there is nothing to read, so the getters return their empty or zero value
    // and do not throw.
    if (!FDataSet)
        return QString();
    switch (FKind) {
    case TStorageKind::String:
        // Read straight into the result: a named local returned from one of
        // several branches is moved, and the move reloads the text's parts
        // in a way the store that wrote them could not forward.
        return [this] {
            QString s;
            FDataSet->ReadStringOf(this, s);
            return s;
        }();
    case TStorageKind::Bytes: {
        QByteArray b;
        // The result of the read is ignored: b starts empty, so a null value yields an empty
        // string.
        FDataSet->ReadBytesOf(this, b);
        return QString::fromUtf8(b);
    }
    case TStorageKind::Float: {
        double d;
        return FDataSet->ReadFloatOf(this, d) ? FieldFormat::FloatToStr(d) : QString();
    }
    case TStorageKind::Integer: {
        qint64 v;
        if (!FDataSet->ReadIntOf(this, v))
            return QString();
        switch (FDataType) {
        case ftBoolean: {
            // Valid because Create makes only a TBooleanField for ftBoolean. A field class that
            // reports this type must derive from it.
            const auto *b = static_cast<const TBooleanField *>(this);
            return v ? b->TrueText() : b->FalseText();
        }
        case ftCurrency:
            return Currency::FromRaw(v).ToString();
        case ftDate:
            return FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat, QDateTime(RawToDate(v), QTime(0, 0)));
        case ftTime:
            // The formatter wants a full date-time, so the time is placed on the zero date. The
            // format shows only the time.
            return FieldFormat::FormatDateTime(FieldFormat::LongTimeFormat, QDateTime(ZeroDate(), RawToTime(v)));
        case ftDateTime: case ftTimeStamp:
            return FieldFormat::FormatDateTime(QStringLiteral("c"), RawToDateTime(v));
        default:
            return QString::number(v);
        }
    }
    case TStorageKind::None:
        break;
    }
    return QString();
}

// Null reads as 0, so a caller that must tell null from zero has to ask IsNull first.
qint64 TField::AsLargeInt() const
{
    if (!FDataSet)
        return 0;
    switch (FKind) {
    case TStorageKind::Integer: {
        qint64 v;
        if (!FDataSet->ReadIntOf(this, v))
            return 0;
        switch (FDataType) {
        case ftCurrency:
            // Taken through a double so that currency converts to a whole number by the same
            // routine as a float field.
            return VarToInt64(Currency::FromRaw(v).ToDouble());
        case ftTime:
            // A time lies within one day and has no whole days. SetAsLargeInt is the counterpart
            // and stores midnight.
            return 0;
        case ftDateTime: case ftTimeStamp:
            // Rounds down, not toward zero. For 1899-12-29 06:00 the raw value is -64800000, or
            // -0.75 days, and the floor gives the correct day -1.
            return qint64(std::floor(double(v) / MSecsPerDay));
        default:
            return v;
        }
    }
    case TStorageKind::Float: {
        double d;
        return FDataSet->ReadFloatOf(this, d) ? VarToInt64(d) : 0;
    }
    case TStorageKind::String: {
        const QString s = AsString().trimmed();
        // Blank text counts as 0, while other text that is no integer raises an error.
        if (s.isEmpty())
            return 0;
        bool ok;
        const qint64 v = s.toLongLong(&ok);
        if (!ok)
            InvalidText(s, "integer value");
        return v;
    }
    default:
        return 0;
    }
}

int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // The wide value is checked before narrowing, so 3000000000 raises an error and does not wrap
    // to a negative int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        InvalidText(QString::number(v), "integer value");
    return int(v);
}

// Dates and times come back as day numbers, the form SetAsFloat accepts. As in AsLargeInt, null
// reads as 0.
double TField::AsFloat() const
{
    if (!FDataSet)
        return 0;
    switch (FKind) {
    case TStorageKind::Float: {
        double d;
        return FDataSet->ReadFloatOf(this, d) ? d : 0.0;
    }
    case TStorageKind::Integer: {
        qint64 v;
        if (!FDataSet->ReadIntOf(this, v))
            return 0;
        switch (FDataType) {
        case ftCurrency: return Currency::FromRaw(v).ToDouble();
        case ftDate: return double(v);
        // The fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
        case ftTime: return double(v) / MSecsPerDay;
        case ftDateTime: case ftTimeStamp: {
            // Straight from the raw form: before the zero date the whole part
            // counts back while the fraction stays the time of day.
            const TDaysAndMSecs split = SplitDaysAndMSecs(v);
            const double frac = double(split.MSecs) / MSecsPerDay;
            // Example before the zero date: day -1 at 06:00 gives -1 - 0.25 = -1.25. Adding the
            // fraction would give -0.75, which in this notation is not the same moment.
            return split.Days >= 0 ? double(split.Days) + frac : double(split.Days) - frac;
        }
        default: return double(v);
        }
    }
    case TStorageKind::String: {
        const QString s = AsString();
        if (s.trimmed().isEmpty())
            return 0;
        double d;
        if (!FieldFormat::ParseFloat(s, d))
            InvalidText(s, "floating point value");
        return d;
    }
    default:
        return 0;
    }
}

Currency TField::AsCurrency() const
{
    if (!FDataSet)
        return Currency();
    if (FDataType == ftCurrency) {
        qint64 v;
        // Read straight from the raw integer, so no decimal place goes through a double.
        return FDataSet->ReadIntOf(this, v) ? Currency::FromRaw(v) : Currency();
    }
    // Whole numbers skip the double as well, since a double holds integers exactly only up to
    // 2^53.
    if (IsIntegerType(FDataType))
        return Currency(AsLargeInt());
    if (FKind == TStorageKind::String) {
        const QString s = AsString();
        if (s.trimmed().isEmpty())
            return Currency();
        Currency c;
        if (Currency::TryParse(s, c))
            return c;
        InvalidText(s, "floating point value");
    }
    // The remaining types go through AsFloat, so a date, for example, yields its day number.
    return Currency::FromDouble(AsFloat());
}

QDateTime TField::AsDateTime() const
{
    if (!FDataSet)
        return QDateTime();
    switch (FDataType) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
        qint64 v;
        if (!FDataSet->ReadIntOf(this, v))
            return QDateTime();
        // A date gets midnight as its time. A bare time, below, gets the zero date, so its date
        // part carries no information.
        if (FDataType == ftDate)
            return QDateTime(RawToDate(v), QTime(0, 0));
        if (FDataType == ftTime)
            return QDateTime(ZeroDate(), RawToTime(v));
        return RawToDateTime(v);
    }
    default:
        break;
    }
    if (FKind == TStorageKind::String) {
        const QString s = AsString();
        if (s.trimmed().isEmpty())
            return QDateTime();
        QDateTime dt;
        if (!FieldFormat::ParseDateTime(s, dt))
            InvalidText(s, "date and time");
        return dt;
    }
    // Must be asked before AsFloat, which returns 0 for null and would make a null number look
    // like day 0.
    if (IsNull())
        return QDateTime();
    return DayNumberToDateTime(AsFloat());
}

QDate TField::AsDate() const
{
    // Shortcut for plain dates that avoids building a date-time. Other types take the date part of
    // AsDateTime.
    if (FDataType == ftDate && FDataSet) {
        qint64 v;
        return FDataSet->ReadIntOf(this, v) ? RawToDate(v) : QDate();
    }
    return AsDateTime().date();
}

bool TField::AsBoolean() const
{
    if (!FDataSet)
        return false;
    switch (FKind) {
    case TStorageKind::Integer: {
        qint64 v;
        // Null counts as false, and any nonzero raw value as true.
        return FDataSet->ReadIntOf(this, v) && v != 0;
    }
    case TStorageKind::Float: {
        double d;
        return FDataSet->ReadFloatOf(this, d) && d != 0;
    }
    case TStorageKind::String:
        return VarToBool(AsString());
    default:
        return false;
    }
}

QByteArray TField::AsBytes() const
{
    if (!FDataSet)
        return QByteArray();
    if (FKind == TStorageKind::Bytes) {
        QByteArray b;
        FDataSet->ReadBytesOf(this, b);
        return b;
    }
    // Other kinds give their text form in UTF-8, not the bytes of the raw value.
    return AsString().toUtf8();
}

// ---- typed setters --------------------------------------------------------

void TField::SetAsString(const QString &value)
{
    // Parsing comes before the check in SetRaw, so a failed parse leaves the record untouched.
    SetRaw(ParseText(value));
}

// Shared by SetAsString and by NaturalToRaw for text input, so both accept the same spellings and
// raise the same messages.
QVariant TField::ParseText(const QString &value) const
{
    switch (FKind) {
    case TStorageKind::String:
        // Text is stored untrimmed. An empty string stays an empty string here, while in the
        // numeric, Boolean and date branches below blank input means null.
        return QVariant(value);
    case TStorageKind::Bytes:
        return QVariant(value.toUtf8());
    case TStorageKind::None:
        DatabaseError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
    default:
        break;
    }
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        return QVariant();
    }
    if (FKind == TStorageKind::Float) {
        double d;
        // The trimmed text is parsed, but the message quotes what the user typed.
        if (!FieldFormat::ParseFloat(text, d))
            InvalidText(value, "floating point value");
        return QVariant(d);
    }
    switch (FDataType) {
    case ftBoolean: {
        // A prefix of either text counts ("T", "fal"), any case.
        const auto *b = static_cast<const TBooleanField *>(this);
        // The false text is tried first, so a prefix common to both means false. With "On;Off",
        // "O" gives 0, while "On" is no prefix of "Off" and gives 1.
        if (b->FalseText().startsWith(text, Qt::CaseInsensitive))
            return QVariant(qint64(0));
        else if (b->TrueText().startsWith(text, Qt::CaseInsensitive))
            return QVariant(qint64(1));
        else
            InvalidText(value, "boolean value");
    }
    case ftCurrency: {
        // Also takes back what the display shows: "$1,234.50", "($12.00)".
        Currency c;
        if (!LocaleFormat::TextToMoney(text, c))
            InvalidText(value, "floating point value");
        return QVariant(c.Raw());
    }
    case ftDate: {
        QDate d;
        QDateTime dt;
        // Text with a time is accepted for a date field too. It goes through the date-time parser
        // and the time is dropped.
        if (FieldFormat::ParseDate(text, d))
            return QVariant(DateToRaw(d));
        else if (FieldFormat::ParseDateTime(text, dt))
            return QVariant(DateToRaw(dt.date()));
        else
            InvalidText(value, "date");
    }
    case ftTime: {
        QTime t;
        QDateTime dt;
        // The mirror case: a full date and time is accepted and only its time is kept.
        if (FieldFormat::ParseTime(text, t))
            return QVariant(TimeToRaw(t));
        else if (FieldFormat::ParseDateTime(text, dt))
            return QVariant(TimeToRaw(dt.time()));
        else
            InvalidText(value, "time");
    }
    case ftDateTime: case ftTimeStamp: {
        QDateTime dt;
        if (!FieldFormat::ParseDateTime(text, dt))
            InvalidText(value, "date and time");
        return QVariant(DateTimeToRaw(dt));
    }
    default: {
        bool ok;
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            InvalidText(value, "integer value");
        // Types other than ftLargeint are held to the int range, because ToNatural returns them as
        // int. So 3000000000 is refused for ftInteger and accepted for ftLargeint.
        if (FDataType != ftLargeint && (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()))
            InvalidText(value, "integer value");
        return QVariant(v);
    }
    }
}

// Reads the number in the field's own terms: whole units for currency, days for dates, and plain
// text for string fields.
void TField::SetAsLargeInt(qint64 value)
{
    switch (FKind) {
    case TStorageKind::Integer:
        switch (FDataType) {
        case ftBoolean: SetRaw(qint64(value != 0)); return;
        // Converted to the scaled raw form. Writing the number itself would store a different
        // amount.
        case ftCurrency: SetRaw(Currency(value).Raw()); return;
        // Day 0 is no date.
        case ftDate: SetRaw(value ? QVariant(value) : QVariant()); return;
        case ftTime: SetRaw(qint64(0)); return;
        // Day 2 becomes 2 * 86400000 = 172800000, midnight of 1900-01-01. Zero is stored as null,
        // as for plain dates.
        case ftDateTime: case ftTimeStamp: SetRaw(value ? QVariant(value * MSecsPerDay) : QVariant()); return;
        default: SetRaw(value); return;
        }
    case TStorageKind::Float:
        SetRaw(double(value));
        return;
    default:
        SetAsString(QString::number(value));
    }
}

void TField::SetAsInteger(int value)
{
    SetAsLargeInt(value);
}

void TField::SetAsFloat(double value)
{
    // Tested before the branches, so NaN and infinities are refused for every kind, including
    // fields that would only store them as text.
    if (!std::isfinite(value))
        DatabaseError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
    switch (FKind) {
    case TStorageKind::Float:
        SetRaw(value);
        return;
    case TStorageKind::Integer:
        switch (FDataType) {
        case ftBoolean: SetRaw(qint64(value != 0)); return;
        case ftCurrency: SetRaw(Currency::FromDouble(value).Raw()); return;
        case ftDate: case ftDateTime: case ftTimeStamp:
            // Goes through NaturalToRaw for its null rule. A direct conversion here would have to
            // repeat the validity test.
            SetRaw(NaturalToRaw(value)); // day 0 is no date
            return;
        case ftTime: SetRaw(TimeToRaw(DayNumberToTime(value))); return;
        default: SetRaw(VarToInt64(value)); return;
        }
    default:
        SetAsString(FieldFormat::FloatToStr(value));
    }
}

void TField::SetAsCurrency(Currency value)
{
    // A currency field takes the raw value unchanged. String fields get its text, and the rest go
    // through a double.
    if (FDataType == ftCurrency)
        SetRaw(value.Raw());
    else if (FKind == TStorageKind::String)
        SetRaw(value.ToString());
    else
        SetAsFloat(value.ToDouble());
}

void TField::SetAsDateTime(const QDateTime &value)
{
    // An invalid value clears the field. Without this exit the branches below would compute a raw
    // number from an invalid date.
    if (!value.isValid()) {
        Clear();
        return;
    }
    switch (FDataType) {
    // Only the part the type can hold is stored: the date here, the time of day in the next case.
    case ftDate: SetRaw(DateToRaw(value.date())); return;
    case ftTime: SetRaw(TimeToRaw(value.time())); return;
    case ftDateTime: case ftTimeStamp: SetRaw(DateTimeToRaw(value)); return;
    default: break;
    }
    // Text fields get the same "c" format that AsString uses for date-times, and numeric fields
    // get the day number.
    if (FKind == TStorageKind::String)
        SetRaw(FieldFormat::FormatDateTime(QStringLiteral("c"), value));
    else
        SetAsFloat(DateTimeToDayNumber(value));
}

void TField::SetAsBoolean(bool value)
{
    switch (FKind) {
    case TStorageKind::Integer:
        // A currency raw value is scaled, so a plain 1 would not mean one unit. Currency does the
        // conversion.
        if (FDataType == ftCurrency)
            SetRaw(Currency(value ? 1 : 0).Raw());
        else
            SetRaw(qint64(value ? 1 : 0));
        return;
    case TStorageKind::Float:
        SetRaw(value ? 1.0 : 0.0);
        return;
    case TStorageKind::String:
        SetRaw(value ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    default:
        DatabaseError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
    }
}

void TField::SetAsBytes(const QByteArray &value)
{
    // For other kinds the bytes are read as UTF-8 text and then parsed, the reverse of AsBytes.
    if (FKind == TStorageKind::Bytes)
        SetRaw(value);
    else
        SetAsString(QString::fromUtf8(value));
}

QVariant TField::OldValue() const
{
    // A negative FFieldNo marks a field with no column to read an earlier value from, so the
    // answer is null.
    if (!FDataSet || FFieldNo < 0)
        return QVariant();
    qint64 row = -1;
    switch (FDataSet->ResolveSource(row)) {
    case TDataSet::Source::None:
        return QVariant();
    case TDataSet::Source::Edit:
        // The edit buffer has no stored row behind it in this case, so there is no earlier value.
        // Otherwise the old value comes from the row being edited.
        if (FDataSet->FEditRow < 0)
            return QVariant();
        row = FDataSet->FEditRow;
        break;
    case TDataSet::Source::Row:
        break;
    }
    return ToNatural(FDataSet->ReadOldRaw(row, FFieldNo));
}

// ---- text -----------------------------------------------------------------

QString TField::GetText(bool displayText) const
{
    // Null has no text in any format. Testing it first keeps the getters' 0 from being formatted.
    if (IsNull())
        return QString();
    switch (FDataType) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
        // Only display text honours the format property here. Edit text uses the fixed formats
        // below, the same ones AsString produces.
        QString fmt = displayText ? FDisplayFormat : QString();
        if (fmt.isEmpty() && displayText) {
            // What a grid or label shows: the settings' formats, no seconds.
            const QDateTime v = AsDateTime();
            // A date-time at exactly midnight is shown as a date alone, so such a time is not
            // visible in the display text.
            if (FDataType == ftDate || (FDataType != ftTime && v.time() == QTime(0, 0)))
                return FieldFormat::DisplayDate(v.date());
            return FDataType == ftTime ? FieldFormat::DisplayTime(v.time()) : FieldFormat::DisplayDateTime(v);
        }
        // Reached only for edit text: a display text without a format has already returned above.
        if (fmt.isEmpty())
            fmt = FDataType == ftDate ? FieldFormat::ShortDateFormat
                : FDataType == ftTime ? FieldFormat::LongTimeFormat : QStringLiteral("c");
        return FieldFormat::FormatDateTime(fmt, AsDateTime());
    }
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
        const QString &fmt = displayText ? FDisplayFormat : FEditFormat;
        if (!fmt.isEmpty())
            return FieldFormat::FormatFloat(fmt, double(AsLargeInt()));
        return AsString();
    }
    default:
        return AsString();
    }
}

QString TFloatField::GetText(bool displayText) const
{
    if (IsNull())
        return QString();
    const double d = AsFloat();
    const QString &fmt = displayText ? DisplayFormat() : EditFormat();
    if (!fmt.isEmpty())
        return FieldFormat::FormatFloat(fmt, d);
    // Without a format the Precision property governs both texts, unlike AsString, which passes
    // none.
    return FieldFormat::FloatToStr(d, Precision);
}

QString TCurrencyField::GetText(bool displayText) const
{
    if (IsNull())
        return QString();
    const Currency c = AsCurrency();
    const QString &fmt = displayText ? DisplayFormat() : EditFormat();
    if (!fmt.isEmpty())
        return c.FormatFloat(fmt);
    // The money form is for display only. The editor gets a plain number with two to four
    // decimals, so 12.5 appears as "12.50" and 1.2345 keeps all its places.
    if (displayText && CurrencyFormat)
        return LocaleFormat::FormatMoney(c, 2);
    // The editor shows every stored place so that saving it back loses none.
    return c.FormatFloat(QStringLiteral("0.00##"));
}

QString TBlobField::GetText(bool displayText) const
{
    if (!displayText)
        return AsString();
    const QString name = FieldTypeName(DataType());
    // The letter case tells whether there is content: a memo field shows "(Memo)" when null and
    // "(MEMO)" otherwise. The content itself is never put in a grid cell.
    return QLatin1Char('(') + (IsNull() ? name : name.toUpper()) + QLatin1Char(')');
}

void TBooleanField::SetDisplayValues(const QString &values)
{
    // Splits at the first semicolon: "Yes;No" gives "Yes" and "No". Without one the whole text is
    // the true text and the false text is empty.
    const int semi = values.indexOf(QLatin1Char(';'));
    if (semi < 0) {
        FTrueText = values;
        FFalseText.clear();
    } else {
        FTrueText = values.left(semi);
        FFalseText = values.mid(semi + 1);
    }
}

QString TField::DisplayText() const
{
    // A handler replaces GetText completely. The text starts empty, so a handler that assigns
    // nothing yields an empty display, and it is called for null values too.
    if (OnGetText) {
        QString text;
        // The method is const but the event hands out a modifiable field, hence the cast. The last
        // argument tells the handler that display text is wanted.
        OnGetText(const_cast<TField &>(*this), text, true);
        return text;
    }
    return GetText(true);
}

QString TField::Text() const
{
    if (OnGetText) {
        QString text;
        // Here false asks the handler for the text to edit, the counterpart of what SetText takes
        // back.
        OnGetText(const_cast<TField &>(*this), text, false);
        return text;
    }
    return GetText(false);
}

void TField::SetText(const QString &text)
{
    // With a handler set, nothing is stored here. The handler must assign the value itself.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

// ---------------------------------------------------------------------------
// TFields, TFieldDefs

TFields::~TFields()
{
    // The list owns its fields and deletes them.
    Clear();
}

void TFields::Clear()
{
    std::vector<TField *> list;
    // The list is emptied before the first deletion, so code that runs during a destructor finds
    // no half-deleted fields in it.
    list.swap(FList);
    for (TField *f : list) {
        // Cleared so that the destructor does not call ReleaseField on a dataset that may itself
        // be going away.
        f->FDataSet = nullptr;
        delete f;
    }
}

// Ignores case and returns the first match, so with duplicate names the later fields can be
// reached only by position.
TField *TFields::FindField(const QString &name) const
{
    for (TField *f : FList)
        if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// For callers that need the field: it throws and never returns null, where FindField returns null.
TField *TFields::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

int TFields::IndexOf(const TField *field) const
{
    // Compares addresses, not names, so it finds this very field object or gives -1.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i] == field)
            return int(i);
    return -1;
}

TField *TFieldDef::CreateField(TDataSet *dataSet) const
{
    // Null for a type without a field class, so callers must test the result.
    TField *f = TField::Create(DataType);
    if (!f)
        return nullptr;
    f->SetFieldName(Name);
    f->SetSize(Size);
    f->SetRequired(Required);
    // Precision exists only on float fields, and a definition that leaves it at 0 keeps the
    // field's own default.
    if (auto *ff = dynamic_cast<TFloatField *>(f); ff && Precision > 0)
        ff->Precision = Precision;
    if (dataSet) {
        // SetDataSet throws if the dataset refuses the field, and at that point nobody owns the
        // field yet. It is deleted here before the error goes on.
        try {
            f->SetDataSet(dataSet);
        } catch (...) {
            delete f;
            throw;
        }
    }
    return f;
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    FList.push_back(def);
    // Refers to the stored definition, not to def, so the caller can go on setting properties such
    // as Precision through it.
    return FList.back();
}

TFieldDef &TFieldDefs::AddFieldDef()
{
    // Appends a definition with default values for the caller to fill in. Its name and type are
    // not checked.
    FList.emplace_back();
    return FList.back();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    // Matches names without regard to case, like TFields::FindField, so a definition and its field
    // are found by the same spelling.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TFieldDef *TFieldDefs::Find(const QString &name)
{
    const int i = IndexOf(name);
    // Points into the list itself, so changes made through it alter the stored definition. Null
    // means no such name.
    return i < 0 ? nullptr : &FList[size_t(i)];
}
