// Little-endian binary writer and reader under every frame, dataset and change
// stream of the middleware. The reader checks every length against the bytes it
// holds: a stream from the wire is never trusted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <cstring>

class TSOAWriter
{
public:
    explicit TSOAWriter(qsizetype reserve = 256) { FBuffer.reserve(reserve); }

    void WriteU8(uint8_t v) { Append(&v, 1); }
    void WriteU16(uint16_t v) { Append(&v, 2); }
    void WriteU32(uint32_t v) { Append(&v, 4); }
    void WriteI32(int32_t v) { Append(&v, 4); }
    void WriteI64(int64_t v) { Append(&v, 8); }
    void WriteDouble(double v) { Append(&v, 8); }
    void WriteBytes(const char *data, qsizetype size);
    void WriteBytes(const QByteArray &bytes) { WriteBytes(bytes.constData(), bytes.size()); }
    void WriteString(const QString &s);
    void WriteRaw(const void *data, qsizetype size) { Append(data, size); }

    // Every variant kind the client sends; anything else travels as its text.
    void WriteVariant(const QVariant &v);

    qsizetype Size() const { return FBuffer.size(); }
    QByteArray &Buffer() { return FBuffer; }
    QByteArray Take() { return std::move(FBuffer); }
    // Overwrites 4 bytes written earlier (counts known only at the end).
    void PatchU32(qsizetype at, uint32_t v) { std::memcpy(FBuffer.data() + at, &v, 4); }

private:
    void Append(const void *data, qsizetype size)
    {
        const qsizetype old = FBuffer.size();
        FBuffer.resize(old + size);
        std::memcpy(FBuffer.data() + old, data, size_t(size));
    }
    QByteArray FBuffer;
};

class TSOAReader
{
public:
    TSOAReader(const char *data, qsizetype size) : FPos(data), FEnd(data + size) {}
    explicit TSOAReader(const QByteArray &bytes) : TSOAReader(bytes.constData(), bytes.size()) {}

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
    const char *Skip(qsizetype n);

    qsizetype Remaining() const { return FEnd - FPos; }
    bool AtEnd() const { return FPos == FEnd; }

private:
    void Take(void *dst, qsizetype n)
    {
        std::memcpy(dst, Skip(n), size_t(n));
    }
    const char *FPos;
    const char *FEnd;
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
