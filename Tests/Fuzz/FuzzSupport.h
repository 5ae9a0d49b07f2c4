// Shared pieces of the fuzz harnesses: the input as Qt bytes, and the Qt
// application some decoders need (fonts for rich text).
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

class TMemTable;

namespace KalmoraFuzz {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The memory one input makes a harness hold, counted through the
// sanitizer's allocation hooks: the most bytes allocated and not yet freed
// while the meter lives, above what was held when it started. A decoder that
// trusts a count makes a small input hold gigabytes without one allocation
// large enough for -malloc_limit_mb; the meter aborts (a finding) when an
// input held more than perByte times its size plus a fixed allowance (the
// decoders' own per-message allowance and first-use statics). With the
// environment variable KALMORA_FUZZ_MEMORY=1 it prints its figures for
// every input (scripts/fuzz.sh does so for its large samples).
class TMemoryMeter
{
public:
    TMemoryMeter(const char *AHarness, size_t AInputSize, size_t APerByte = 16);
    ~TMemoryMeter();
    TMemoryMeter(const TMemoryMeter &) = delete;
    TMemoryMeter &operator=(const TMemoryMeter &) = delete;

    // Bytes of the fixed allowance.
    static constexpr size_t Allowance = size_t(6) << 20;

private:
    const char *FHarness;
    size_t FInputSize;
    size_t FPerByte;
};

// An offscreen QGuiApplication for the life of the process.
void StartGuiApplication();

// A table with a field of every storage kind (ID, BIG, NAME, AMOUNT, RATE,
// VISIT, START, AT, ACTIVE, PHOTO): one row of values, one of nulls.
std::unique_ptr<TMemTable> NewSampleTable();

} // namespace KalmoraFuzz
