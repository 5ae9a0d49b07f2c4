/*
 * Turns datasets and change sets into compact binary streams and back. Both kinds carry a magic, a
 * list of fields and then rows, each row a null bitmap followed by its non-null values; the width
 * of a value is not written but follows from its field type through WireKindOf, so writers and
 * readers must agree on that mapping. TSOADataStreamWriter leaves a row count open in the header
 * and patches it in Finish, while TSOADataStreamReader checks that count before handing out rows.
 * TSOAStreamTable bypasses variants where it can and fills its columns directly from the reader's
 * bytes. Decoding helpers throw ESOAStreamError on malformed input, which the dataset reader, the
 * table loader and the change decoders pass on as ESOAError.
 */
#include "SOADataStream.h"

#include "SOABinary.h"
#include "DateUtils.h"
#include "Variants.h"

#include <QDate>
#include <QStringDecoder>
#include <QTime>

#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// An empty text that is not Null, made once for every load.
const QString EmptyStreamText = QStringLiteral("");
// All four bytes are compared, so the last one works as the layout number: change streams with and
// without a request ID differ in that byte alone.
constexpr char DataMagic[4] = {'K', 'D', 'S', 1};
constexpr char ChangeMagic[4] = {'K', 'C', 'S', 1};
// The same with the save's request ID after the magic.
constexpr char ChangeMagicWithID[4] = {'K', 'C', 'S', 2};

using TWireKind = TSOAWireKind;

// The kind never travels in the stream: each end derives it from the field type. Moving a type to
// another kind therefore changes the layout, and two ends with different mappings would read every
// following value from the wrong place. ftWord, for example, takes four bytes because it shares
// wkInt32.
TWireKind WireKindOf(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        return wkInt32;
    case ftLargeint:
        return wkInt64;
    case ftBoolean:
        return wkBool;
    case ftFloat: case ftBCD: case ftFMTBcd:
        return wkDouble;
    case ftCurrency:
        return wkCurrency;
    case ftDate:
        return wkDate;
    case ftTime:
        return wkTime;
    case ftDateTime: case ftTimeStamp:
        return wkDateTime;
    default:
        return StorageKindOf(t) == TStorageKind::Bytes ? wkBytes : wkString;
    }
}

// The column kind that holds a wire kind's raw form.
TStorageKind StorageOfWire(TWireKind kind)
{
    switch (kind) {
    case wkDouble:
        return TStorageKind::Float;
    case wkString:
        return TStorageKind::String;
    case wkBytes:
        return TStorageKind::Bytes;
    // Booleans, currencies, dates and times are integers in raw form: 0 or 1, the scaled amount, a
    // day count, or milliseconds.
    default:
        return TStorageKind::Integer;
    }
}

// UTF-8 into UTF-16 at `out` (room for `n` units): the units written.
// ASCII, nearly all of a result set's text, is widened sixteen bytes at a
// time; the rest goes through Qt's decoder, which writes in place as well.
qsizetype Utf8ToUtf16(const char *p, qsizetype n, char16_t *out)
{
    // Room for n units is enough because UTF-8 never takes fewer bytes than UTF-16 takes units:
    // sequences of one to three bytes give one unit, and four bytes give two.
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // A block with any non-ASCII byte is left whole to the loop below, which finds the exact
        // byte. With 20 bytes and a two-byte letter at 17, the first 16 are widened here, byte 16
        // is copied singly, and the decoder starts at 17; the result is 19 units.
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
    }
#endif
    for (; i < n; ++i) {
        const uchar c = uchar(p[i]);
        if (c >= 0x80) {
            // Everything before i was ASCII, so the decoder starts on the first byte of a sequence
            // and can take all the rest in one call. The units written are counted from out, not
            // from out + i, to include the part already copied.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out + i), QByteArrayView(p + i, n - i));
            return qsizetype(reinterpret_cast<char16_t *>(end) - out);
        }
        out[i] = c;
    }
    return n;
}

// DateDays and DaysDate are inverses and must share the same zero day. An invalid date has no
// meaningful Julian day, so callers test isValid before they convert.
int64_t DateDays(const QDate &d) { return d.toJulianDay() - ZeroJulianDay(); }
QDate DaysDate(int64_t days) { return QDate::fromJulianDay(days + ZeroJulianDay()); }
QDateTime MsDateTime(int64_t ms)
{
    // Undoes days * MSecsPerDay + milliseconds: 90000000 splits into day 1 and 3600000 ms, which
    // is 01:00 on that day.
    const TDaysAndMSecs split = SplitDaysAndMSecs(ms);
    return QDateTime(DaysDate(split.Days), QTime::fromMSecsSinceStartOfDay(int(split.MSecs)));
}

bool IsNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Yields an invalid time when nothing fits, which the callers turn into Null. Texts are tried as
// ISO with milliseconds, then plain ISO, then as a full date and time of which only the time is
// kept. Types not listed are taken as a day number.
QTime ToTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QTime:
        return v.toTime();
    case QMetaType::QDateTime:
        return v.toDateTime().time();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        QTime t = QTime::fromString(s, Qt::ISODateWithMs);
        if (!t.isValid())
            t = QTime::fromString(s, Qt::ISODate);
        if (!t.isValid())
            t = VarToDateTime(v).time();
        return t;
    }
    default:
        return DayNumberToTime(VarToFloat(v));
    }
}

// Writes a non-null value in its wire kind; false when the value is empty in
// a way that means Null (an invalid date).
bool WriteValue(TSOAWriter &w, uint8_t kind, const QVariant &v)
{
    // The common natural kinds go straight through; anything else converts.
    const int id = v.data_ptr().typeId();
    switch (kind) {
    case wkInt32:
        w.WriteI32(id == QMetaType::Int ? v.toInt() : id == QMetaType::LongLong ? int32_t(v.toLongLong())
                                                                                 : int32_t(VarToInt(v)));
        return true;
    case wkInt64:
        w.WriteI64(id == QMetaType::LongLong || id == QMetaType::Int ? v.toLongLong() : VarToInt64(v));
        return true;
    case wkBool:
        w.WriteU8((id == QMetaType::Bool ? v.toBool() : id == QMetaType::LongLong ? v.toLongLong() != 0 : VarToBool(v))
                      ? 1 : 0);
        return true;
    case wkDouble:
        w.WriteDouble(id == QMetaType::Double ? v.toDouble() : VarToFloat(v));
        return true;
    case wkCurrency:
        // Currency is not a built-in Qt type and so has no constant id to compare with; its meta
        // type is compared instead.
        if (v.metaType() == QMetaType::fromType<Currency>())
            w.WriteI64(v.value<Currency>().Raw());
        else if (id == QMetaType::Double)
            w.WriteI64(Currency::FromDouble(v.toDouble()).Raw());
        else
            w.WriteI64(VarToCurrency(v).Raw());
        return true;
    case wkDate: {
        const QDate d = id == QMetaType::QDate ? v.toDate()
                        : id == QMetaType::QDateTime ? v.toDateTime().date()
                                                     : VarToDate(v);
        // The check has to come before any byte is written. On false the caller only sets the null
        // bit, and a reader takes no bytes for a null value, so a half-written one would shift the
        // rest of the stream.
        if (!d.isValid())
            return false;
        w.WriteI32(int32_t(DateDays(d)));
        return true;
    }
    case wkTime: {
        const QTime t = ToTime(v);
        if (!t.isValid())
            return false;
        w.WriteI32(t.msecsSinceStartOfDay());
        return true;
    }
    case wkDateTime: {
        const QDateTime dt = id == QMetaType::QDateTime ? v.toDateTime() : VarToDateTime(v);
        if (!dt.isValid())
            return false;
        // Day 2 at 01:00 becomes 2 * 86400000 + 3600000 = 176400000. The date and the time are
        // taken as they read in the value's own time zone; the zone itself is not written.
        w.WriteI64(DateDays(dt.date()) * MSecsPerDay + dt.time().msecsSinceStartOfDay());
        return true;
    }
    case wkBytes:
        if (id == QMetaType::QString)
            w.WriteBytes(v.toString().toUtf8());
        else
            w.WriteBytes(v.toByteArray());
        return true;
    default:
        w.WriteString(id == QMetaType::QString ? v.toString() : VarToStr(v));
        return true;
    }
}

// The value in natural form, or in the dataset layer's storage form when raw.
QVariant ReadValue(TSOAReader &r, uint8_t kind, bool raw)
{
    // Each case must take exactly as many bytes as WriteValue puts out for that kind, since
    // nothing in the stream marks where a value ends. In raw form the small kinds are all widened
    // to qlonglong, the one integer type the storage form uses.
    switch (kind) {
    case wkInt32: {
        const int32_t v = r.ReadI32();
        return raw ? QVariant(qlonglong(v)) : QVariant(int(v));
    }
    case wkInt64:
        return QVariant(qlonglong(r.ReadI64()));
    case wkBool: {
        const bool b = r.ReadU8() != 0;
        return raw ? QVariant(qlonglong(b ? 1 : 0)) : QVariant(b);
    }
    case wkDouble:
        return QVariant(r.ReadDouble());
    case wkCurrency: {
        const int64_t c = r.ReadI64();
        return raw ? QVariant(qlonglong(c)) : CurrencyToVariant(Currency::FromRaw(c));
    }
    case wkDate: {
        const int32_t d = r.ReadI32();
        return raw ? QVariant(qlonglong(d)) : QVariant(DaysDate(d));
    }
    case wkTime: {
        const int32_t ms = r.ReadI32();
        // The range is checked before the raw branch as well, as a raw number would otherwise go
        // into storage without ever passing through QTime.
        if (ms < 0 || ms >= MSecsPerDay)
            throw ESOAStreamError("bad time value");
        return raw ? QVariant(qlonglong(ms)) : QVariant(QTime::fromMSecsSinceStartOfDay(ms));
    }
    case wkDateTime: {
        const int64_t ms = r.ReadI64();
        return raw ? QVariant(qlonglong(ms)) : QVariant(MsDateTime(ms));
    }
    case wkBytes:
        return QVariant(r.ReadBytes());
    default: {
        QString s = r.ReadString();
        // Null is carried by the bitmap alone, so a text that is present but has no characters
        // must come back as an empty text and not as a null one.
        return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
    }
    }
}

// A natural value in the storage form of a field type (for columns whose
// stream type differs from the field's).
QVariant NaturalToRaw(TFieldType t, const QVariant &v)
{
    if (IsNullValue(v))
        return QVariant();
    // Goes by the type of the receiving field, not the stream's. A stream integer 5 meant for a
    // currency field becomes the raw amount of 5, which is 5 times the currency scale. An invalid
    // variant stands for Null, also where a date or time does not convert.
    switch (WireKindOf(t)) {
    case wkInt32: case wkInt64:
        return QVariant(qlonglong(VarToInt64(v)));
    case wkBool:
        return QVariant(qlonglong(VarToBool(v) ? 1 : 0));
    case wkDouble:
        return QVariant(VarToFloat(v));
    case wkCurrency:
        return QVariant(qlonglong(VarToCurrency(v).Raw()));
    case wkDate: {
        const QDate d = VarToDate(v);
        return d.isValid() ? QVariant(qlonglong(DateDays(d))) : QVariant();
    }
    case wkTime: {
        const QTime tm = ToTime(v);
        return tm.isValid() ? QVariant(qlonglong(tm.msecsSinceStartOfDay())) : QVariant();
    }
    case wkDateTime: {
        const QDateTime dt = VarToDateTime(v);
        return dt.isValid() ? QVariant(qlonglong(DateDays(dt.date()) * MSecsPerDay + dt.time().msecsSinceStartOfDay()))
                            : QVariant();
    }
    case wkBytes:
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    default:
        return QVariant(VarToStr(v));
    }
}

// ReadFieldInfos reads these in the same order, so the two change together. The flags byte has bit
// 0 for key and bit 1 for required: a required key field writes 3.
void WriteFieldInfos(TSOAWriter &w, const QList<TSOAFieldInfo> &fields)
{
    w.WriteU16(uint16_t(fields.size()));
    for (const TSOAFieldInfo &f : fields) {
        w.WriteString(f.Name);
        w.WriteU16(uint16_t(f.DataType));
        w.WriteI32(f.Size);
        w.WriteString(f.Origin);
        w.WriteU8(uint8_t((f.Key ? 1 : 0) | (f.Required ? 2 : 0)));
    }
}

QList<TSOAFieldInfo> ReadFieldInfos(TSOAReader &r)
{
    // The 15 bytes are the two text lengths at 4 each, 2 for the type, 4 for the size and 1 for
    // the flags. Checking the count first keeps a short stream from reserving a list it cannot
    // fill.
    const uint16_t n = r.ReadU16();
    // name, type, size, origin and flags take 15 bytes at the least
    if (qsizetype(n) * 15 > r.Remaining())
        throw ESOAStreamError("field count beyond the stream");
    QList<TSOAFieldInfo> fields;
    fields.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
        TSOAFieldInfo f;
        f.Name = r.ReadString();
        const uint16_t t = r.ReadU16();
        // ftWideMemo is the highest type number accepted. Anything above it would be cast to a
        // value outside the known types, and WireKindOf would then guess a width for its column.
        if (t > ftWideMemo)
            throw ESOAStreamError("unknown field type");
        f.DataType = TFieldType(t);
        f.Size = r.ReadI32();
        f.Origin = r.ReadString();
        const uint8_t flags = r.ReadU8();
        f.Key = flags & 1;
        f.Required = flags & 2;
        fields.append(f);
    }
    return fields;
}

// Writes a value whose variant holds exactly the wire kind's natural type
// (what result rows hold); false when it needs the general conversion. The
// variant is read in place: a row of ten values otherwise cost ten calls
// into the variant code for its type and ten for its null state.
inline bool WriteNatural(TSOAWriter &w, uint8_t kind, const QVariant &v)
{
    // The type each wire kind takes as is, compared by its type record: no
    // call and no look-up per value.
    static const quintptr Natural[] = {
        quintptr(QMetaType::fromType<int>().iface()),       quintptr(QMetaType::fromType<qlonglong>().iface()),
        quintptr(QMetaType::fromType<bool>().iface()),      quintptr(QMetaType::fromType<double>().iface()),
        quintptr(QMetaType::fromType<Currency>().iface()),  quintptr(QMetaType::fromType<QDate>().iface()),
        quintptr(QMetaType::fromType<QTime>().iface()),     quintptr(QMetaType::fromType<QDateTime>().iface()),
        quintptr(QMetaType::fromType<QString>().iface()),   quintptr(QMetaType::fromType<QByteArray>().iface())};
    // The table is indexed by wire kind, so its order must follow the enum. This check catches a
    // missing or surplus entry, but not two that are swapped.
    static_assert(sizeof Natural / sizeof Natural[0] == wkBytes + 1);
    const QVariant::Private &d = v.data_ptr();
    // Qt keeps the address of the type record shifted right by two bits, so shifting it back gives
    // the address to compare. This depends on the inner layout of QVariant in Qt 6. A value that
    // does not match is not lost: WriteRow sends it through WriteValue.
    if ((quintptr(d.packedType) << 2) != Natural[kind])
        return false;
    const void *p = d.storage();
    switch (kind) {
    case wkInt32:
        w.WriteI32(*static_cast<const int *>(p));
        return true;
    case wkInt64:
        w.WriteI64(*static_cast<const qlonglong *>(p));
        return true;
    case wkBool:
        w.WriteU8(*static_cast<const bool *>(p) ? 1 : 0);
        return true;
    case wkDouble:
        w.WriteDouble(*static_cast<const double *>(p));
        return true;
    case wkCurrency:
        w.WriteI64(static_cast<const Currency *>(p)->Raw());
        return true;
    case wkDate: {
        const QDate &day = *static_cast<const QDate *>(p);
        // Nothing has been written yet, so false is harmless: WriteValue gets the same value,
        // refuses it too, and WriteRow marks it Null.
        if (!day.isValid())
            return false;
        w.WriteI32(int32_t(DateDays(day)));
        return true;
    }
    case wkDateTime: {
        const QDateTime &dt = *static_cast<const QDateTime *>(p);
        if (!dt.isValid())
            return false;
        w.WriteI64(DateDays(dt.date()) * MSecsPerDay + dt.time().msecsSinceStartOfDay());
        return true;
    }
    case wkString:
        w.WriteString(*static_cast<const QString *>(p));
        return true;
    case wkBytes: {
        const QByteArray &b = *static_cast<const QByteArray *>(p);
        w.WriteBytes(b.constData(), b.size());
        return true;
    }
    // Times end up here although the table has an entry for them; WriteValue checks and writes
    // them.
    default:
        return false;
    }
}

// Row: null bitmap, then the non-null values.
void WriteRow(TSOAWriter &w, const std::vector<uint8_t> &kinds, const QVariant *values)
{
    const size_t n = kinds.size();
    // An offset is kept, not a pointer, because the buffer may move as values are appended. The
    // bitmap goes out as zeros first, since whether a value counts as Null may only show when it
    // is written.
    const qsizetype maskAt = w.Size();
    w.WriteZeros(qsizetype((n + 7) / 8));
    for (size_t i = 0; i < n; ++i) {
        const QVariant &v = values[i];
        // A variant made from a null pointer or without a type is Null.
        if (v.data_ptr().is_null || !v.data_ptr().packedType) {
            // Field 10 of a row has its bit in byte 1 at position 2, so the byte gets 4. A null
            // field adds no bytes after the bitmap.
            w.OrU8(maskAt + qsizetype(i / 8), uint8_t(1u << (i % 8)));
            continue;
        }
        if (WriteNatural(w, kinds[i], v))
            continue;
        if (IsNullValue(v) || !WriteValue(w, kinds[i], v))
            w.OrU8(maskAt + qsizetype(i / 8), uint8_t(1u << (i % 8)));
    }
}

bool ReadRow(TSOAReader &r, const std::vector<uint8_t> &kinds, QVariant *values, bool raw)
{
    const size_t n = kinds.size();
    // The bitmap is used in place while the values behind it are read, so the stream's bytes must
    // stay put for the whole row.
    const char *mask = r.Skip(qsizetype((n + 7) / 8));
    for (size_t i = 0; i < n; ++i) {
        if (mask[i / 8] & (1u << (i % 8)))
            values[i] = QVariant();
        else
            values[i] = ReadValue(r, kinds[i], raw);
    }
    // Bad input leaves by exception, so the result carries no information of its own.
    return true;
}

std::vector<uint8_t> KindsOf(const QList<TSOAFieldInfo> &fields)
{
    std::vector<uint8_t> kinds;
    kinds.reserve(size_t(fields.size()));
    for (const TSOAFieldInfo &f : fields)
        kinds.push_back(WireKindOf(f.DataType));
    return kinds;
}

[[noreturn]] void StreamError(const char *what, const std::exception &e)
{
    // Callers of the public functions get one exception type, with the kind of stream named in
    // front of the detail.
    throw ESOAError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
}

} // namespace

QList<TSOAFieldInfo> SOAFieldInfos(const TDataSet *ds, const QString &keyFields)
{
    QList<TSOAFieldInfo> out;
    QStringList keys = SplitFieldNames(keyFields);
    for (QString &k : keys)
        k = k.toUpper();
    for (TField *f : ds->Fields()) {
        // Only data fields travel. SOADataSetToStream picks its values with the same test, and the
        // two must stay alike, as values are matched to fields by position.
        if (f->FieldKind() != fkData)
            continue;
        TSOAFieldInfo i;
        i.Name = f->FieldName();
        i.DataType = f->DataType();
        i.Size = f->Size();
        i.Origin = f->Origin();
        i.Required = f->Required();
        // Named key fields replace the fields' own flags entirely: a field flagged pfInKey is no
        // key here when keyFields is given and does not list it. Names are compared in upper case.
        i.Key = keyFields.isEmpty() ? bool(f->ProviderFlags() & pfInKey)
                                    : keys.contains(f->FieldName().toUpper());
        out.append(i);
    }
    return out;
}

// ---------------------------------------------------------------- writer

TSOADataStreamWriter::TSOADataStreamWriter(const QList<TSOAFieldInfo> &fields, qsizetype reserve)
    : FFields(fields), FReserve(reserve), FKinds(KindsOf(fields)), FMaskBytes(qsizetype((FKinds.size() + 7) / 8))
{
    Start();
}

// Begins a fresh stream with a complete header. The row count is unknown at this point, so a zero
// holds its place and FCountAt remembers the offset at which Finish patches it.
void TSOADataStreamWriter::Start()
{
    W = std::make_unique<TSOAWriter>(FReserve);
    W->WriteRaw(DataMagic, 4);
    WriteFieldInfos(*W, FFields);
    FCountAt = W->Size();
    W->WriteU32(0);
    FRows = 0;
}

qsizetype TSOADataStreamWriter::Size() const
{
    return W->Size();
}

// Each part is a full stream with its own magic, fields and row count, so a reader can take it
// without the parts before it. The new header is written at once, ready for further rows. Call it
// between rows: Finish neither completes nor counts a row still being filled.
QByteArray TSOADataStreamWriter::TakePart()
{
    QByteArray part = Finish();
    Start();
    return part;
}

TSOADataStreamWriter::~TSOADataStreamWriter() = default;

void TSOADataStreamWriter::AddRow(const QVariant *values)
{
    WriteRow(*W, FKinds, values);
    ++FRows;
}

void TSOADataStreamWriter::AddRow(const QVariantList &values)
{
    // WriteRow reads one value per field without knowing the list's length, so a short list is
    // filled up with Nulls on a copy. Values beyond the last field are ignored.
    if (values.size() < qsizetype(FKinds.size())) {
        QVariantList padded = values;
        padded.resize(qsizetype(FKinds.size()));
        AddRow(padded.constData());
        return;
    }
    AddRow(values.constData());
}

void TSOADataStreamWriter::MarkNull()
{
    // FMaskAt is where the current row's bitmap starts and FCol the column being filled, so this
    // must run before FCol moves on.
    W->OrU8(FMaskAt + qsizetype(FCol / 8), uint8_t(1u << (FCol % 8)));
}

void TSOADataStreamWriter::AddNull()
{
    // A value past the last field is dropped, as in the other Add methods: no field describes it,
    // and its bytes would be read as the start of the next row.
    if (FCol >= FKinds.size())
        return;
    MarkNull();
    ++FCol;
}

void TSOADataStreamWriter::AddValue(const QVariant &value)
{
    if (FCol >= FKinds.size())
        return;
    // WriteValue returns false without having written anything, so marking the column Null
    // afterwards leaves bitmap and bytes in agreement.
    if (IsNullValue(value) || !WriteValue(*W, FKinds[FCol], value))
        MarkNull();
    ++FCol;
}

void TSOADataStreamWriter::AddIntegerAs(qint64 value)
{
    if (FCol >= FKinds.size())
        return;
    switch (FKinds[FCol]) {
    case wkInt32:
        W->WriteI32(int32_t(value));
        break;
    case wkInt64:
        W->WriteI64(value);
        break;
    case wkBool:
        W->WriteU8(value != 0 ? 1 : 0);
        break;
    case wkDouble:
        W->WriteDouble(double(value));
        break;
    case wkCurrency:
        // A whole number of currency units becomes the scaled raw amount without passing through a
        // double.
        W->WriteI64(value * Currency::Scale);
        break;
    default:
        // AddValue moves to the next column itself, hence the return: leaving through break would
        // advance FCol twice and skip a column. AddFloatAs, AddUtf8As and AddDateTime do the same
        // in their fallbacks.
        AddValue(QVariant(qlonglong(value)));
        return;
    }
    ++FCol;
}

void TSOADataStreamWriter::AddFloatAs(double value)
{
    if (FCol >= FKinds.size())
        return;
    switch (FKinds[FCol]) {
    case wkDouble:
        W->WriteDouble(value);
        break;
    case wkCurrency:
        // Amounts are kept to four places: scaling is exact for them.
        W->WriteI64(std::llround(value * Currency::Scale));
        break;
    default:
        AddValue(QVariant(value));
        return;
    }
    ++FCol;
}

void TSOADataStreamWriter::AddUtf8As(const char *text, qsizetype size)
{
    if (FCol >= FKinds.size())
        return;
    // Only a text column can take the bytes as they are; other kinds need a decoded value to
    // convert from. The length written below counts bytes, not characters, and the bytes are not
    // checked for being valid UTF-8.
    if (FKinds[FCol] != wkString) {
        AddValue(QVariant(QString::fromUtf8(text, size)));
        return;
    }
    W->WriteU32(uint32_t(size));
    W->WriteRaw(text, size);
    ++FCol;
}

void TSOADataStreamWriter::AddDateTime(qint64 days, int msecs)
{
    if (FCol >= FKinds.size())
        return;
    // days counts from the same zero day as DateDays, and msecs is the time within that day. A
    // date column drops the time and a time column drops the day; a combined one turns day 1 and
    // 3600000 ms into 90000000. Keep msecs below one day, as readers refuse a wkTime value outside
    // that range.
    switch (FKinds[FCol]) {
    case wkDate:
        W->WriteI32(int32_t(days));
        break;
    case wkTime:
        W->WriteI32(msecs);
        break;
    case wkDateTime:
        W->WriteI64(days * MSecsPerDay + msecs);
        break;
    default:
        AddValue(QVariant(QDateTime(DaysDate(days), QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC)));
        return;
    }
    ++FCol;
}

void TSOADataStreamWriter::EndRowNulls()
{
    // AddNull moves FCol on, which ends the loop. A row filled value by value needs this when it
    // may stop early; otherwise its missing columns have neither bytes nor a null bit.
    while (FCol < FKinds.size())
        AddNull();
}

QByteArray TSOADataStreamWriter::Finish()
{
    // The count has to be patched before Take, while the buffer still belongs to the writer. More
    // rows need a new header first, which is what TakePart adds.
    W->PatchU32(FCountAt, FRows);
    return W->Take();
}

// ---------------------------------------------------------------- reader

TSOADataStreamReader::TSOADataStreamReader(const QByteArray &bytes) : FBytes(bytes)
{
    try {
        R = std::make_unique<TSOAReader>(FBytes);
        // The magic is checked before anything else is read, so a change stream or other data is
        // turned away without its bytes being taken for fields.
        if (std::memcmp(R->Skip(4), DataMagic, 4) != 0)
            throw ESOAStreamError("not a dataset stream");
        FFields = ReadFieldInfos(*R);
        FKinds = KindsOf(FFields);
        FRowCount = R->ReadU32();
        // Every row takes at least its null bitmap: a count beyond that is a lie.
        const size_t minRow = std::max<size_t>(1, (FKinds.size() + 7) / 8);
        // Dividing the bytes left avoids the overflow that multiplying count by row size could
        // bring. With 10 fields a row takes at least 2 bytes, so 100 bytes left allow 50 rows at
        // most. The minimum of 1 also covers a stream without fields, whose bitmap is empty, and
        // keeps the divisor above zero.
        if (FRowCount > 0 && size_t(R->Remaining()) / minRow < FRowCount)
            throw ESOAStreamError("row count beyond the stream");
    } catch (const ESOAStreamError &e) {
        StreamError("Invalid dataset stream", e);
    }
}

TSOADataStreamReader::~TSOADataStreamReader() = default;

bool TSOADataStreamReader::NextRowWire(QVariant *values, bool raw)
{
    // False means that the announced rows are used up; a stream that ends too soon throws instead.
    // After a throw the caller's array may be partly filled, and the row is not counted as read.
    if (FRead >= FRowCount)
        return false;
    try {
        ReadRow(*R, FKinds, values, raw);
    } catch (const ESOAStreamError &e) {
        StreamError("Invalid dataset stream", e);
    }
    ++FRead;
    return true;
}

bool TSOADataStreamReader::NextRow(QVariant *values)
{
    return NextRowWire(values, false);
}

QByteArray SOADataSetToStream(TDataSet *ds, const QString &keyFields)
{
    const QList<TSOAFieldInfo> infos = SOAFieldInfos(ds, keyFields);
    std::vector<TField *> fields;
    for (TField *f : ds->Fields())
        if (f->FieldKind() == fkData)
            fields.push_back(f);
    TSOADataStreamWriter w(infos, 4096);
    // A closed dataset still gives a valid stream, with its fields and a row count of 0.
    if (ds->Active()) {
        // Reading walks the dataset's own cursor, so the position is remembered and the controls
        // are held back until it is restored. An empty or no longer valid bookmark is not
        // followed, and the cursor then stays at the end.
        const TBookmark mark = ds->GetBookmark();
        ds->DisableControls();
        QVector<QVariant> row(qsizetype(fields.size()));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            for (size_t i = 0; i < fields.size(); ++i)
                row[qsizetype(i)] = fields[i]->Value();
            w.AddRow(row.constData());
        }
        if (!mark.isEmpty() && ds->BookmarkValid(mark))
            ds->GotoBookmark(mark);
        ds->EnableControls();
    }
    return w.Finish();
}

// ---------------------------------------------------------------- table

TSOAStreamTable::TSOAStreamTable(QObject *owner) : TMemTable(owner) {}

void TSOAStreamTable::LoadFromStream(const QByteArray &bytes, bool createFields)
{
    // A whole stream is the case of a single part that is also the first, so both ways of loading
    // share one code path.
    LoadFromStreamParts([&](const TSOAPartSink &sink) { sink(bytes, true); }, createFields);
}

// The caller's fetch drives the load: it calls the sink once per part, in order, and each part is
// decoded and stored before the sink returns. If fetch or a part throws, the rows already complete
// stay, the view is put back and the exception goes on to the caller.
void TSOAStreamTable::LoadFromStreamParts(const std::function<void(const TSOAPartSink &)> &fetch,
                                          bool createFields)
{
    bool begun = false;
    QString index;
    bool filtered = false;
    // The first part gives the fields and opens the table.
    auto begin = [&](const TSOADataStreamReader &reader) {
        const QList<TSOAFieldInfo> &infos = reader.Fields();
        // A table that already has fields keeps them unless createFields is set; the stream's
        // columns are then matched to them by name in LoadRows.
        if (createFields || FieldCount() == 0) {
            Close();
            DestroyFields();
            FieldDefs().Clear();
            for (const TSOAFieldInfo &i : infos) {
                // The probe only finds out whether this type has a field class. A column dropped
                // here is still in the stream, where LoadRows reads past it for want of a target.
                std::unique_ptr<TField> probe(TField::Create(i.DataType));
                if (!probe) // a kind without a field is dropped
                    continue;
                TField *f = CreateField(i.Name, i.DataType, i.Size, fkData, i.Required);
                f->SetOrigin(i.Origin);
                if (i.Key)
                    f->SetProviderFlags(f->ProviderFlags() | pfInKey);
            }
        }
        if (!Active()) {
            // The flag is up only while the table is being opened, and the failure path lowers it
            // too, so that a later ordinary open is not taken for a load.
            FLoadingStream = true;
            try {
                CreateDataSet();
            } catch (...) {
                FLoadingStream = false;
                throw;
            }
            FLoadingStream = false;
        } else {
            EmptyTable();
        }
        // A sorted or filtered view is rebuilt once at the end, not row by row.
        index = IndexFieldNames();
        filtered = Filtered();
        DisableControls();
        // Set right after DisableControls, because from here on a failure must go through restore.
        // Before this point there is nothing to put back, and restore would enable controls that
        // were never disabled.
        begun = true;
        if (!index.isEmpty())
            SetIndexFieldNames(QString());
        if (filtered)
            SetFiltered(false);
    };
    // Runs once per load, after success or failure. Surplus rows go first, then sorting and
    // filtering are switched on again over the final rows, and the controls come last so that they
    // only see the finished view.
    auto restore = [&] {
        TrimLoadedRows();
        if (!index.isEmpty())
            SetIndexFieldNames(index);
        if (filtered)
            SetFiltered(true);
        AfterRowsReplaced();
        EnableControls();
    };
    try {
        fetch([&](const QByteArray &part, bool first) {
            TSOADataStreamReader reader(part);
            if (!begun) {
                begin(reader);
            } else if (first) {
                // A part marked first after loading has begun means that the fetch started over:
                // all rows loaded so far are dropped, or they would appear twice. The table's
                // fields stay as the earlier first part left them.
                DiscardLoadedRows(0);
                EndLoadedRows();
            }
            LoadRows(reader);
        });
    } catch (...) {
        // As with a stream cut short: the whole rows loaded stay.
        if (begun)
            restore();
        throw;
    }
    // A fetch that delivers no part leaves the table exactly as it was, with its old rows and
    // fields.
    if (!begun)
        return;
    restore();
    First();
}

// Stream column -> storage column, and whether the stream's raw form fits as is.
void TSOAStreamTable::MatchStreamColumns(const QList<TSOAFieldInfo> &infos, std::vector<int> &target,
                                         std::vector<bool> &direct) const
{
    // The caller fills target with -1 and direct with false beforehand, so a stream column without
    // a field of its name is left that way. Names are compared without regard to case, and the
    // first match wins.
    const std::vector<TField *> &stored = StoredFields();
    const int columns = int(stored.size());
    for (int j = 0; j < infos.size(); ++j) {
        for (int c = 0; c < columns; ++c) {
            if (stored[size_t(c)]->FieldName().compare(infos[j].Name, Qt::CaseInsensitive) == 0) {
                target[size_t(j)] = c;
                const TWireKind kind = WireKindOf(infos[j].DataType);
                // All three conditions must hold before bytes go into a column unconverted. An
                // ftSmallint stream column fits an ftInteger field, since both are wkInt32; an
                // ftInteger one does not fit an ftLargeint field, whose kind is wkInt64, and is
                // converted.
                direct[size_t(j)] = WireKindOf(stored[size_t(c)]->DataType()) == kind
                                    && StorageKindOf(infos[j].DataType) != TStorageKind::None
                                    && stored[size_t(c)]->StorageKind() == StorageOfWire(kind);
                break;
            }
        }
    }
}

// One value from the bytes straight into its column, in the raw form the stream and the
// column share. Always inlined: it runs once per value of the load loop.
Q_ALWAYS_INLINE void TSOAStreamTable::LoadDirectValue(TSOAReader &r, uint8_t kind, quint32 row, int c)
{
    // The widths must stay the same as in ReadValue, because LoadRows switches between the two
    // from one column to the next within a row.
    switch (kind) {
    case wkInt32: case wkDate:
        SetLoadedInt(row, c, r.ReadI32());
        break;
    case wkInt64: case wkCurrency: case wkDateTime:
        SetLoadedInt(row, c, r.ReadI64());
        break;
    case wkBool:
        SetLoadedInt(row, c, r.ReadU8() != 0 ? 1 : 0);
        break;
    case wkTime: {
        const int32_t ms = r.ReadI32();
        // The number goes into storage without a QTime ever being made of it, so the range has to
        // be checked here.
        if (ms < 0 || ms >= MSecsPerDay)
            throw ESOAStreamError("bad time value");
        SetLoadedInt(row, c, ms);
        break;
    }
    case wkDouble:
        SetLoadedFloat(row, c, r.ReadDouble());
        break;
    case wkBytes:
        SetLoadedBytes(row, c, r.ReadBytes());
        break;
    default: {
        // An empty text is a text, not Null.
        const uint32_t len = r.ReadU32();
        if (len == 0) {
            SetLoadedString(row, c, QString(EmptyStreamText));
        } else {
            // Decoded straight into the column's text storage.
            const char *text = r.Skip(qsizetype(len));
            // The byte length is an upper bound for the UTF-16 units, so this reserves enough;
            // EndLoadedText is then told how many were really written.
            char16_t *out = BeginLoadedText(c, qsizetype(len));
            EndLoadedText(row, c, Utf8ToUtf16(text, qsizetype(len), out));
        }
    }
    }
}

void TSOAStreamTable::LoadRows(TSOADataStreamReader &reader)
{
    const QList<TSOAFieldInfo> &infos = reader.Fields();
    const std::vector<TField *> &stored = StoredFields();
    // Works on the reader's own cursor and row counter, so it picks up wherever the reader stands.
    // The two lists are indexed by stream column, and -1 marks a column the table does not have.
    std::vector<int> target(size_t(infos.size()), -1);
    std::vector<bool> direct(size_t(infos.size()), false);
    MatchStreamColumns(infos, target, direct);
    // Rows go straight from the bytes into the columns: no variant per value
    // and no change-log or view work per row. Columns whose stream type
    // differs from the field's convert through the natural value.
    const std::vector<uint8_t> &kinds = reader.FKinds;
    const size_t n = kinds.size();
    const qsizetype maskBytes = qsizetype((n + 7) / 8);
    TSOAReader &r = *reader.R;

    // Loaded rows are not edits, so change logging is off meanwhile. finish puts back the earlier
    // setting, whatever it was, and is called on every way out.
    const bool logging = LogChanges();
    SetLogChanges(false);
    auto finish = [&] {
        EndLoadedRows();
        SetLogChanges(logging);
    };
    // Every row is made at once, Null, and filled in place; the count was
    // checked against the bytes, and rows a broken stream leaves unfilled
    // are dropped again.
    quint32 row = AppendLoadedRows(qsizetype(reader.FRowCount - reader.FRead));
    // row is captured by reference and moves with the loop, so this drops the row being filled and
    // those after it. If the first of 100 rows lands at 0 and the one at 40 breaks off, 0 to 39
    // stay and 40 to 99 go.
    auto discard = [&] { DiscardLoadedRows(row); };
    try {
        for (; reader.FRead < reader.FRowCount; ++reader.FRead, ++row) {
            const char *mask = r.Skip(maskBytes);
            for (size_t i = 0; i < n; ++i) {
                // The cell was created Null, so there is nothing to store.
                if (mask[i / 8] & (1u << (i % 8)))
                    continue;
                const int c = target[i];
                // A column without a target is still read, because only reading it brings the
                // cursor to the next value. Where a conversion gives no valid value, the cell
                // keeps the Null it was made with.
                if (c < 0 || !direct[i]) {
                    const QVariant v = ReadValue(r, kinds[i], false);
                    if (c >= 0) {
                        const QVariant raw = NaturalToRaw(stored[size_t(c)]->DataType(), v);
                        if (raw.isValid())
                            SetLoadedRaw(row, c, raw);
                    }
                    continue;
                }
                LoadDirectValue(r, kinds[i], row, c);
            }
        }
    } catch (const ESOAStreamError &e) {
        // The unfilled rows must be gone before finish closes the load, or they would remain in
        // the table as rows of Nulls.
        discard();
        finish();
        StreamError("Invalid dataset stream", e);
    } catch (...) {
        discard();
        finish();
        throw;
    }
    finish();
}

// ---------------------------------------------------------------- changes

QByteArray SOAEncodeChanges(const TSOAChangeSet &changes)
{
    TSOAWriter w(1024);
    // The ID is announced by the magic, so a change set without one keeps the plain layout with no
    // empty field in its place.
    if (changes.RequestID.isEmpty()) {
        w.WriteRaw(ChangeMagic, 4);
    } else {
        w.WriteRaw(ChangeMagicWithID, 4);
        w.WriteString(changes.RequestID);
    }
    w.WriteString(changes.TableName);
    w.WriteString(changes.KeyFields);
    WriteFieldInfos(w, changes.Fields);
    const std::vector<uint8_t> kinds = KindsOf(changes.Fields);
    const qsizetype n = changes.Fields.size();
    w.WriteU32(uint32_t(changes.Changes.size()));
    QVariantList padded;
    // Brings every row to exactly one value per field, as WriteRow reads that many without
    // checking. The list is shared by all rows to save building a new one each time.
    auto row = [&](const QVariantList &values) {
        padded = values;
        padded.resize(n);
        WriteRow(w, kinds, padded.constData());
    };
    for (const TSOAChange &c : changes.Changes) {
        w.WriteU8(uint8_t(c.Kind));
        switch (c.Kind) {
        case usInserted:
            row(c.Values);
            break;
        case usModified:
            row(c.Values);
            // The new values come first and the original ones second; both SOADecodeChanges and
            // SOAChangesWrittenSizes rely on that order.
            row(c.OriginalValues);
            break;
        case usDeleted:
            // A deletion carries a single row, the one that identifies the record: the original
            // values when there are any, otherwise the current ones.
            row(c.OriginalValues.isEmpty() ? c.Values : c.OriginalValues);
            break;
        default:
            throw ESOAError(QStringLiteral("Invalid change kind"));
        }
    }
    return w.Take();
}

QByteArray SOAEncodeChanges(const TMemTable *table, const QString &requestID)
{
    TSOAChangeSet set;
    set.RequestID = requestID;
    set.TableName = table->TableName;
    set.KeyFields = table->KeyFields;
    set.Fields = SOAFieldInfos(table, table->KeyFields);
    for (const TChangeLogEntry &e : table->ChangeLog()) {
        // Entries without a change have no form on the wire; the encoder would throw on their
        // kind.
        if (e.Kind == usUnmodified)
            continue;
        TSOAChange c;
        c.Kind = e.Kind;
        c.Values = QVariantList(e.Values.begin(), e.Values.end());
        c.OriginalValues = QVariantList(e.OriginalValues.begin(), e.OriginalValues.end());
        set.Changes.push_back(std::move(c));
    }
    return SOAEncodeChanges(set);
}

QString SOAChangesRequestID(const QByteArray &bytes)
{
    // A stream too short or of another layout simply has no ID. Only the start of the stream is
    // read here, and a damaged one gives an empty text too, so errors surface only when the
    // changes are really decoded.
    if (bytes.size() < 4 || std::memcmp(bytes.constData(), ChangeMagicWithID, 4) != 0)
        return QString();
    try {
        TSOAReader r(bytes);
        r.Skip(4);
        return r.ReadString();
    } catch (const ESOAStreamError &) {
        return QString();
    }
}

namespace SOADataStreamChanges {

// What stands before the rows: request ID, table, key and the fields.
void ReadChangeHead(TSOAReader &r, TSOAChangeSet &set)
{
    const char *magic = r.Skip(4);
    if (std::memcmp(magic, ChangeMagicWithID, 4) == 0)
        set.RequestID = r.ReadString();
    else if (std::memcmp(magic, ChangeMagic, 4) != 0)
        throw ESOAStreamError("not a change stream");
    // The limit counts UTF-16 units of the decoded text. It is checked before the field list is
    // read, and also holds for a stream without an ID, whose length is 0.
    if (set.RequestID.size() > SOAMaxRequestIDLength)
        throw ESOAStreamError("request ID too long");
    set.TableName = r.ReadString();
    set.KeyFields = r.ReadString();
    set.Fields = ReadFieldInfos(r);
}

// A value's bytes in the stream, passed over without decoding it.
struct TValueSpan
{
    // Points into the stream and owns nothing, so a span is only good as long as the stream's
    // bytes. Null starts out true, so a field that is null in the row needs no special handling.
    const char *Data = nullptr;
    qsizetype Size = 0;
    bool Null = true;
};

TValueSpan SkipValue(TSOAReader &r, uint8_t kind)
{
    // These widths mirror ReadValue and must follow it: one wrong size would put all later values
    // out of step.
    qsizetype size = 0;
    switch (kind) {
    case wkBool:
        size = 1;
        break;
    case wkInt32: case wkDate: case wkTime:
        size = 4;
        break;
    case wkInt64: case wkDouble: case wkCurrency: case wkDateTime:
        size = 8;
        break;
    default: // texts and bytes: their length, then themselves
        size = qsizetype(r.ReadU32());
        break;
    }
    return {r.Skip(size), size, false};
}

// The span of one field of a row, the row passed over.
TValueSpan RowSpan(TSOAReader &r, const std::vector<uint8_t> &kinds, size_t AField)
{
    // The row is always read to its end, even after the wanted field is found, because the next
    // change starts right behind it.
    const size_t n = kinds.size();
    const char *mask = r.Skip(qsizetype((n + 7) / 8));
    TValueSpan span;
    for (size_t i = 0; i < n; ++i) {
        if (mask[i / 8] & (1u << (i % 8)))
            continue;
        const TValueSpan v = SkipValue(r, kinds[i]);
        if (i == AField)
            span = v;
    }
    return span;
}

} // namespace SOADataStreamChanges

// Lists the byte size of one field's new value for each change that really writes it, without
// decoding any row. A field index outside the stream's fields gives an empty list.
QList<qsizetype> SOAChangesWrittenSizes(const QByteArray &bytes, qsizetype field)
{
    using namespace SOADataStreamChanges;
    QList<qsizetype> sizes;
    try {
        TSOAReader r(bytes);
        TSOAChangeSet head;
        ReadChangeHead(r, head);
        if (field < 0 || field >= head.Fields.size())
            return sizes;
        const std::vector<uint8_t> kinds = KindsOf(head.Fields);
        const uint32_t count = r.ReadU32();
        for (uint32_t i = 0; i < count; ++i) {
            switch (r.ReadU8()) {
            case usInserted:
                if (const TValueSpan now = RowSpan(r, kinds, size_t(field)); !now.Null)
                    sizes << now.Size;
                break;
            case usModified: {
                const TValueSpan now = RowSpan(r, kinds, size_t(field));
                // This read must follow the one for now, matching the order of the two rows in the
                // stream. Equal sizes are not enough to call a value unchanged: "abc" turned into
                // "abd" differs only in its bytes and is listed with 3. A value set to Null is not
                // listed.
                const TValueSpan was = RowSpan(r, kinds, size_t(field));
                if (!now.Null
                    && (was.Null || was.Size != now.Size || std::memcmp(was.Data, now.Data, size_t(now.Size)) != 0))
                    sizes << now.Size;
                break;
            }
            case usDeleted:
                // Nothing is written by a deletion, but its row has to be passed over to reach the
                // next change.
                RowSpan(r, kinds, size_t(field));
                break;
            default:
                throw ESOAStreamError("unknown change kind");
            }
        }
    } catch (const ESOAStreamError &e) {
        StreamError("Invalid change stream", e);
    }
    return sizes;
}

TSOAChangeSet SOADecodeChangesHead(const QByteArray &bytes)
{
    // Stops before the change count, so the rows are neither decoded nor checked: a stream
    // accepted here can still fail in SOADecodeChanges.
    TSOAChangeSet set;
    try {
        TSOAReader r(bytes);
        SOADataStreamChanges::ReadChangeHead(r, set);
    } catch (const ESOAStreamError &e) {
        StreamError("Invalid change stream", e);
    }
    return set;
}

TSOAChangeSet SOADecodeChanges(const QByteArray &bytes, int64_t requestBudget)
{
    TSOAChangeSet set;
    try {
        TSOAReader r(bytes);
        SOADataStreamChanges::ReadChangeHead(r, set);
        const std::vector<uint8_t> kinds = KindsOf(set.Fields);
        const uint32_t count = r.ReadU32();
        // Each change takes its kind and a row's null bitmap at the least.
        const size_t minChange = 1 + std::max<size_t>(1, (kinds.size() + 7) / 8);
        if (count > 0 && set.Fields.isEmpty())
            throw ESOAStreamError("changes without fields");
        // With 10 fields a change takes at least 3 bytes, one for the kind and two for the bitmap,
        // so 30 bytes left allow 10 changes at most.
        if (size_t(count) > size_t(r.Remaining()) / minChange)
            throw ESOAStreamError("bad change count");
        const qsizetype n = set.Fields.size();
        // A null field is one bit on the wire but a whole QVariant decoded: the
        // decoded rows may cost only a small multiple of the stream's bytes, so
        // a small save cannot grow the server by gigabytes.
        const size_t budget = requestBudget >= 0
                                  ? size_t(requestBudget)
                                  : size_t(SOAChangeMemoryPerByte) * size_t(bytes.size()) + 4 * 1024 * 1024;
        // Counts the estimated memory of everything decoded so far. It is held against the
        // caller's budget, or, when that is negative, against one that grows with the stream's
        // size.
        size_t spent = 0;
        QVector<QVariant> values(n);
        auto row = [&]() {
            // The cost is added and compared before the row is decoded, so the row that would
            // break the budget is never built. It depends on the number of fields alone; the
            // contents of texts and byte values are not counted.
            spent += size_t(n) * sizeof(QVariant) + 64;
            if (spent > budget)
                throw ESOAStreamError("change stream decodes beyond its size");
            ReadRow(r, kinds, values.data(), false);
            // values is reused for every row, so the change gets a list of its own.
            return QVariantList(values.begin(), values.end());
        };
        for (uint32_t i = 0; i < count; ++i) {
            TSOAChange c;
            spent += sizeof(TSOAChange);
            const uint8_t kind = r.ReadU8();
            c.Kind = TUpdateStatus(kind);
            switch (kind) {
            case usInserted:
                c.Values = row();
                break;
            case usModified:
                c.Values = row();
                c.OriginalValues = row();
                break;
            case usDeleted:
                c.OriginalValues = row();
                // The stream holds one row for a deletion, and both lists receive it, so code that
                // reads either finds the record.
                c.Values = c.OriginalValues;
                break;
            default:
                throw ESOAStreamError("unknown change kind");
            }
            set.Changes.push_back(std::move(c));
        }
        // Bytes left after the last change mean that the count and the contents disagree, so the
        // whole set is refused rather than applied in part.
        if (!r.AtEnd())
            throw ESOAStreamError("trailing bytes");
    } catch (const ESOAStreamError &e) {
        StreamError("Invalid change stream", e);
    }
    return set;
}
