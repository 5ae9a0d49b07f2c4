// Little-endian binary writer and reader under every frame, dataset and change
// stream of the middleware. The reader checks every length against the bytes it
// holds: a stream from the wire is never trusted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <algorithm>
#include <cstring>

class TSOAWriter
{
public:
    // The buffer is grown ahead and filled through a plain pointer: a
    // QByteArray resize per value cost more than the values themselves.
    explicit TSOAWriter(qsizetype reserve = 256) { Grow(std::max<qsizetype>(reserve, 16)); }

    void WriteU8(uint8_t v) { Put(v); }
    void WriteU16(uint16_t v) { Put(v); }
    void WriteU32(uint32_t v) { Put(v); }
    void WriteI32(int32_t v) { Put(v); }
    void WriteI64(int64_t v) { Put(v); }
    void WriteDouble(double v) { Put(v); }
    void WriteBytes(const char *data, qsizetype size);
    void WriteBytes(const QByteArray &bytes) { WriteBytes(bytes.constData(), bytes.size()); }
    void WriteString(const QString &s);
    void WriteRaw(const void *data, qsizetype size) { Append(data, size); }
    // n zero bytes (null bitmaps filled in later).
    void WriteZeros(qsizetype n)
    {
        if (n > FCap - FSize)
            Grow(n);
        std::memset(FData + FSize, 0, size_t(n));
        FSize += n;
    }

    // Every variant kind the client sends; anything else travels as its text.
    void WriteVariant(const QVariant &v);

    qsizetype Size() const { return FSize; }
    // Sets bits in a byte written earlier (a row's null bitmap).
    void OrU8(qsizetype at, uint8_t bits) { FData[at] = char(uchar(FData[at]) | bits); }
    QByteArray Take()
    {
        FBuffer.resize(FSize);
        FData = nullptr;
        FSize = FCap = 0;
        return std::move(FBuffer);
    }
    // Overwrites 4 bytes written earlier (counts known only at the end).
    void PatchU32(qsizetype at, uint32_t v) { std::memcpy(FData + at, &v, 4); }

private:
    void WriteDateOrTime(const QVariant &v);
    template <typename T>
    void Put(T v)
    {
        if (qsizetype(sizeof(T)) > FCap - FSize)
            Grow(qsizetype(sizeof(T)));
        std::memcpy(FData + FSize, &v, sizeof(T));
        FSize += qsizetype(sizeof(T));
    }
    void Append(const void *data, qsizetype size)
    {
        if (size > FCap - FSize)
            Grow(size);
        std::memcpy(FData + FSize, data, size_t(size));
        FSize += size;
    }
    // Room for at least `more` bytes past the written ones.
    void Grow(qsizetype more);

    QByteArray FBuffer; // sized to the capacity; bytes past FSize are not yet written
    char *FData = nullptr;
    qsizetype FSize = 0;
    qsizetype FCap = 0;
};

// Memory the values decoded from one message may take. Every value is charged
// before it is allocated, so a message that would decode beyond its budget is
// refused before it grows the reader's process.
struct TSOADecodeBudget
{
    int64_t Left = 0;
    // What texts may take of it: a text costs twice its bytes (UTF-16).
    int64_t TextLeft = INT64_MAX;
    // Raise ESOAStreamError when the bytes are not left.
    void Charge(int64_t bytes);
    void ChargeText(int64_t bytes);
};

class TSOAReader
{
public:
    TSOAReader(const char *data, qsizetype size) : FPos(data), FEnd(data + size) {}
    explicit TSOAReader(const QByteArray &bytes) : TSOAReader(bytes.constData(), bytes.size()) {}
    // Texts, byte arrays and variants read from here on are charged to the
    // budget (null: none), which must outlive the reads.
    void SetBudget(TSOADecodeBudget *budget) { FBudget = budget; }

    uint8_t ReadU8() { uint8_t v; Take(&v, 1); return v; }
    uint16_t ReadU16() { uint16_t v; Take(&v, 2); return v; }
    uint32_t ReadU32() { uint32_t v; Take(&v, 4); return v; }
    int32_t ReadI32() { int32_t v; Take(&v, 4); return v; }
    int64_t ReadI64() { int64_t v; Take(&v, 8); return v; }
    double ReadDouble() { double v; Take(&v, 8); return v; }
    QByteArray ReadBytes();
    QString ReadString();
    QVariant ReadVariant();
    // A pointer to the next n bytes, which are skipped.
    const char *Skip(qsizetype n)
    {
        if (n < 0 || n > FEnd - FPos)
            Truncated();
        const char *p = FPos;
        FPos += n;
        return p;
    }

    qsizetype Remaining() const { return FEnd - FPos; }
    bool AtEnd() const { return FPos == FEnd; }

private:
    [[noreturn]] static void Truncated();
    void Take(void *dst, qsizetype n)
    {
        std::memcpy(dst, Skip(n), size_t(n));
    }
    void Charge(int64_t bytes)
    {
        if (FBudget)
            FBudget->Charge(bytes);
    }
    void ChargeText(int64_t bytes)
    {
        if (FBudget)
            FBudget->ChargeText(bytes);
    }
    const char *FPos;
    const char *FEnd;
    TSOADecodeBudget *FBudget = nullptr;
};

// Variant tags on the wire.
enum TSOAVariantTag : uint8_t {
    vtNull = 0,
    vtBoolean = 1,
    vtInteger = 2,
    vtLargeint = 3,
    vtFloat = 4,
    vtCurrency = 5,
    vtDateTime = 6,
    vtDate = 7,
    vtTime = 8,
    vtString = 9,
    vtBytes = 10,
};

// Thrown for a malformed stream; the caller turns it into its own error.
class ESOAStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Date-times travel exactly: whole milliseconds counted from the Julian day 0,
// without any time-zone conversion (the value is the local wall-clock time).
int64_t SOADateTimeToWire(const QDateTime &dt);
QDateTime SOAWireToDateTime(int64_t ms);
