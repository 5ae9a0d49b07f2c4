// What a stored file of a client or contact may be: one of the kinds the
// program hands to the desktop to open (any other, a launcher or a script,
// the desktop would run), and no larger than a clinic's scanned documents
// need. The server refuses any other when it is saved; the client opens no
// other.
#pragma once

#include <QString>
#include <QtGlobal>

// A file's type as the program keeps it: the extension without its dot, any case.
bool KalmoraOpenableFileType(const QString &AType);
// The largest stored file the server keeps, as it is sent (packed).
constexpr qint64 KalmoraStoredFileLimit = qint64(50) << 20;
