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

// An offscreen QGuiApplication for the life of the process.
void StartGuiApplication();

// A table with a field of every storage kind (ID, BIG, NAME, AMOUNT, RATE,
// VISIT, START, AT, ACTIVE, PHOTO): one row of values, one of nulls.
std::unique_ptr<TMemTable> NewSampleTable();

} // namespace KalmoraFuzz
