// Shared pieces of the fuzz harnesses: the input as Qt bytes, and the Qt
// application some decoders need (fonts for rich text).
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace KalmoraFuzz {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// An offscreen QGuiApplication for the life of the process.
void StartGuiApplication();

} // namespace KalmoraFuzz
