// Free routines and global values shared by the runtime core and the screens:
// packing of stored documents, rich-text conversion, the next run of a
// recurring reminder, the workstation's public address and the server's Y/N
// flags.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QBuffer;
class QIODevice;

extern QString YesString; // "Y"
extern QString NoString;  // "N"

// Replaces the whole content by its zlib stream (RFC 1950). Level 0 stores,
// 1 is fastest, 2 is zlib's default, 3 and any other value best compression.
void CompressStream(QByteArray &Stream, int Level);
// Replaces the whole content by the unpacked bytes. Data that is not one
// complete zlib stream (not packed, damaged or cut short) raises EStreamError
// "data error" and leaves the content as it was; bytes after the end of a
// complete stream are ignored.
void DecompressStream(QByteArray &Stream);

// Rich-text conversions; each replaces the destination's whole content.
void HTMLToRTF(const QByteArray &Source, QByteArray &Dest);
void RTFToHTML(const QByteArray &Source, QByteArray &Dest);
// UTF-16 LE without byte-order mark, lines wrapped at 80 characters.
void RTFToText(const QByteArray &Source, QByteArray &Dest);

// The next run of a reminder; an invalid date-time stands for none (0).
// `ExpireDate` invalid means no expiry. `Now` defaults to the local time.
QDateTime NextReminderRun(const QDateTime &RemindTime, const QString &Recurrence, const QString &Monday,
                          const QString &Tuesday, const QString &Wednesday, const QString &Thursday,
                          const QString &Friday, const QString &Saturday, const QString &Sunday, int RemindMonth,
                          int RemindDay, int AfterMinutes, const QDateTime &ExpireDate,
                          const QDateTime &Now = QDateTime());

// Fetches a plain-text address from one echo service; throws on failure.
using TPublicIPFetch = std::function<QString(const QString &Url)>;
// The echo services asked in turn: the maker's own, then two public ones.
QStringList PublicIPServices();
// The workstation's public address, or "" when no service answers one.
QString GetPublicIPAddress();
QString GetPublicIPAddress(const QStringList &Services, const TPublicIPFetch &Fetch);

QString BoolToYN(bool Value);
// True only for exactly "Y".
bool YNToBool(const QString &Value);
// True for a flag written loosely: "Y", "T", "TRUE" or "1", in any case and
// with spaces around.
bool TextReadsTrue(const QString &AText);
inline int IfThen(bool Condition, int WhenTrue, int WhenFalse) { return Condition ? WhenTrue : WhenFalse; }
inline QString IfThen(bool Condition, const QString &WhenTrue, const QString &WhenFalse)
{
    return Condition ? WhenTrue : WhenFalse;
}

// The whole stream, read from its start, as a byte-array variant for a call
// argument; the stream's position is 0 afterwards.
void StreamToVarArray(QIODevice &Stream, QVariant &Value);
// A result stream of the transport client taken over as a memory stream at
// position 0; nullptr for none.
std::unique_ptr<QBuffer> AdoptMemoryStream(QIODevice *AStream);

// The address of an optional export; the library stays loaded. Null when the
// library or the export is missing.
void *GetDynamicProcAddress(const QString &ModuleName, const QString &ProcName);

#include "KalmoraGlobals.Colors.h"
#include "KalmoraGlobals.Errors.h"
