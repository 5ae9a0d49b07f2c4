/*
 * Turns values into the tagged, length-prefixed byte form of the middleware streams and back. The
 * writer appends to one buffer grown ahead of need; WriteVariant puts a kind byte first and the
 * payload after it, and ReadVariant picks the matching read from that byte. The two switches must
 * therefore agree on tag and payload width. On the reading side lengths are checked against the
 * remaining bytes, then charged to the optional memory budget, and only then is a text or byte
 * array allocated. Failures leave as ESOAStreamError.
 */
#include "SOABinary.h"

#include "Currency.h"
#include "DateUtils.h"

#include <QDateTime>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int64_t SOADateTimeToWire(const QDateTime &dt)
{
    // Takes the date and clock reading as dt shows them. Julian day 2440588 at 01:00 gives 2440588
    // * 86400000 + 3600000 = 210866806800000.
    return int64_t(dt.date().toJulianDay()) * MSecsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime SOAWireToDateTime(int64_t ms)
{
    const TDaysAndMSecs split = SplitDaysAndMSecs(ms);
    // The time zone is not on the wire: the result has the same clock reading but is a local-time
    // value, even if a UTC one was sent.
    return QDateTime(QDate::fromJulianDay(split.Days), QTime::fromMSecsSinceStartOfDay(int(split.MSecs)));
}

void TSOAWriter::Grow(qsizetype more)
{
    // The byte array grows by its own rule (doubling, in place where the C
    // library can), and all of the room it took is used.
    FBuffer.resize(FSize + more);
    FBuffer.resize(FBuffer.capacity());
    // Resizing may move the block, so a pointer into the buffer taken before Grow is stale
    // afterwards; positions are kept as offsets for that reason.
    FData = FBuffer.data();
    FCap = FBuffer.size();
}

void TSOAWriter::WriteBytes(const char *data, qsizetype size)
{
    WriteU32(uint32_t(size));
    Append(data, size);
}

void TSOAWriter::WriteString(const QString &s)
{
    // Length first, UTF-8 written in place: no temporary byte array for the
    // common short texts.
    const qsizetype count = s.size();
    // One UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units),
    // so a single room check covers the whole text and the loops below need none.
    const qsizetype maxBytes = count * 3;
    if (4 + maxBytes > FCap - FSize)
        Grow(4 + maxBytes);
    const qsizetype lenAt = FSize;
    char *out = FData + lenAt + 4;
    const char16_t *in = reinterpret_cast<const char16_t *>(s.constData());
    qsizetype n = 0;
#if defined(__SSE2__)
    // Eight characters at a time while they are ASCII.
    const __m128i high = _mm_set1_epi16(short(0xff80));
    for (; n + 8 <= count; n += 8) {
        // A character is ASCII when no bit of 0xff80 is set, and the mask is 0xffff only if all
        // eight are. Packing then narrows them to eight bytes without loss. A mixed group is left
        // to the loop below, which copies up to the first character beyond ASCII.
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + n));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chars, high), _mm_setzero_si128())) != 0xffff)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + n), _mm_packus_epi16(chars, chars));
    }
#endif
    for (; n < count; ++n) {
        const char16_t c = in[n];
        if (c >= 0x80)
            break;
        out[n] = char(c);
    }
    if (n < count) {
        // Anything beyond ASCII goes through Qt's encoder.
        const QByteArray utf8 = s.toUtf8();
        // The encoded text replaces the ASCII prefix already copied. For "héllo" the loop stops at
        // n = 1, the encoder returns 6 bytes, and FSize advances by 4 + 6 = 10.
        n = utf8.size();
        std::memcpy(out, utf8.constData(), size_t(n));
    }
    const uint32_t len = uint32_t(n);
    std::memcpy(FData + lenAt, &len, 4);
    FSize = lenAt + 4 + n;
}

// A date, time or date-time; an invalid one travels as Null.
void TSOAWriter::WriteDateOrTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Validity is tested before a tag goes out, because Null is a lone tag without payload.
        if (!dt.isValid()) {
            WriteU8(vtNull);
            return;
        }
        WriteU8(vtDateTime);
        WriteI64(SOADateTimeToWire(dt));
        return;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            WriteU8(vtNull);
            return;
        }
        WriteU8(vtDate);
        WriteI64(d.toJulianDay());
        return;
    }
    default: {
        const QTime t = v.toTime();
        if (!t.isValid()) {
            WriteU8(vtNull);
            return;
        }
        WriteU8(vtTime);
        WriteI32(t.msecsSinceStartOfDay());
        return;
    }
    }
}

void TSOAWriter::WriteVariant(const QVariant &v)
{
    // A null QString also ends here and is read back as an invalid QVariant, while an empty but
    // non-null one keeps its vtString tag.
    if (!v.isValid() || v.isNull()) {
        WriteU8(vtNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        WriteU8(vtBoolean);
        WriteU8(v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        WriteU8(vtInteger);
        WriteI32(v.toInt());
        return;
    // Unsigned 32-bit values need the wide form: 4000000000 does not fit the 32-bit payload of
    // vtInteger.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        WriteU8(vtLargeint);
        WriteI64(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        WriteU8(vtFloat);
        WriteDouble(v.toDouble());
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        WriteDateOrTime(v);
        return;
    case QMetaType::QByteArray:
        WriteU8(vtBytes);
        WriteBytes(v.toByteArray());
        return;
    case QMetaType::QString:
        WriteU8(vtString);
        WriteString(v.toString());
        return;
    default:
        break;
    }
    // Currency is not a built-in Qt type with a constant to switch on, so it is compared here. Its
    // raw 64-bit value travels, with no detour through double or text.
    if (v.metaType() == QMetaType::fromType<Currency>()) {
        WriteU8(vtCurrency);
        WriteI64(v.value<Currency>().Raw());
        return;
    }
    WriteU8(vtString);
    WriteString(v.toString());
}

void TSOAReader::Truncated()
{
    throw ESOAStreamError("truncated stream");
}

void TSOADecodeBudget::Charge(int64_t bytes)
{
    // Comparing before subtracting leaves Left untouched when the charge is refused.
    if (bytes > Left)
        throw ESOAStreamError("the message decodes beyond its size");
    Left -= bytes;
}

void TSOADecodeBudget::ChargeText(int64_t bytes)
{
    // Texts must fit both limits. TextLeft is lowered only after Charge has accepted the bytes, so
    // a refusal by either limit changes neither.
    if (bytes > TextLeft)
        throw ESOAStreamError("the message's texts decode beyond its size");
    Charge(bytes);
    TextLeft -= bytes;
}

namespace SOABinaryLocal {
// What a heap block costs beyond its bytes (header and rounding).
constexpr int64_t BlockOverhead = 32;
} // namespace SOABinaryLocal

QByteArray TSOAReader::ReadBytes()
{
    const uint32_t n = ReadU32();
    // Skip comes before the charge and the copy, so a length larger than the stream holds fails
    // without allocating.
    const char *p = Skip(qsizetype(n));
    Charge(int64_t(n) + SOABinaryLocal::BlockOverhead);
    return QByteArray(p, qsizetype(n));
}

QString TSOAReader::ReadString()
{
    const uint32_t n = ReadU32();
    if (n == 0)
        return QString();
    const char *p = Skip(qsizetype(n));
    // UTF-8 never takes fewer bytes than UTF-16 units: two bytes per byte at most.
    ChargeText(2 * int64_t(n) + SOABinaryLocal::BlockOverhead);
    return QString::fromUtf8(p, qsizetype(n));
}

QVariant TSOAReader::ReadVariant()
{
    // Charged for Null too: a one-byte tag still becomes a whole QVariant in memory. Texts and
    // byte arrays add their own charge on top.
    Charge(int64_t(sizeof(QVariant)));
    const uint8_t tag = ReadU8();
    switch (tag) {
    case vtNull:
        return QVariant();
    case vtBoolean:
        return QVariant(ReadU8() != 0);
    case vtInteger:
        return QVariant(int(ReadI32()));
    case vtLargeint:
        return QVariant(qlonglong(ReadI64()));
    case vtFloat:
        return QVariant(ReadDouble());
    case vtCurrency:
        return QVariant::fromValue(Currency::FromRaw(ReadI64()));
    case vtDateTime:
        return QVariant(SOAWireToDateTime(ReadI64()));
    case vtDate:
        return QVariant(QDate::fromJulianDay(ReadI64()));
    case vtTime: {
        const int32_t ms = ReadI32();
        // A day has 86400000 ms, so 86399999 is the last value accepted.
        if (ms < 0 || ms >= 86400000)
            throw ESOAStreamError("bad time value");
        return QVariant(QTime::fromMSecsSinceStartOfDay(ms));
    }
    case vtString: {
        QString s = ReadString();
        // An empty text stays a text, not Null.
        return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
    }
    case vtBytes:
        return QVariant(ReadBytes());
    default:
        throw ESOAStreamError("unknown value kind");
    }
}
