/*
 * Gathers helpers that work independently of each other: zlib packing of byte arrays in place,
 * rich text conversion, the next run of a reminder, the lookup of the public IP address, and small
 * conversions for flags, streams and library functions. The packing pair shares one format, so
 * what CompressStream writes DecompressStream reads. Failures in packing raise, while the address
 * lookup answers with an empty string.
 */
#include "KalmoraGlobals.h"

#include "Exceptions.h"
#include "KalmoraHTTPS.h"
#include "RichTextConvert.h"

#include <QBuffer>
#include <QIODevice>
#include <QLibrary>
#include <memory>
#include <zlib.h>

QString YesString = QStringLiteral("Y");
QString NoString = QStringLiteral("N");

// ------------------------------------------------------------------ packing

static int ZlibLevel(int Level)
{
    // Level 2 is zlib's own default; 3 and values outside 0 to 2 give the strongest, 9.
    switch (Level) {
    case 0: return 0;
    case 1: return 1;
    case 2: return Z_DEFAULT_COMPRESSION;
    default: return 9;
    }
}

void CompressStream(QByteArray &Stream, int Level)
{
    z_stream zs{};
    if (deflateInit2(&zs, ZlibLevel(Level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EStreamError(QStringLiteral("Out of memory"));
    QByteArray out;
    // deflateBound is the worst case for this input, so one deflate call with Z_FINISH has room to
    // end the stream, and another result than Z_STREAM_END is a failure.
    out.resize(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(Stream.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(Stream.data());
    zs.avail_in = static_cast<uInt>(Stream.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto written = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EStreamError(QStringLiteral("Out of memory"));
    out.truncate(written);
    // Assigned last, so the caller's data is unchanged when an error is raised.
    Stream = out;
}

void DecompressStream(QByteArray &Stream)
{
    if (Stream.isEmpty())
        return; // nothing stored, nothing to unpack
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK)
        throw EStreamError(QStringLiteral("Out of memory"));
    QByteArray out;
    // The unpacked size is not known beforehand, so output is collected in pieces: 40000 bytes
    // arrive as 16384, 16384 and 7232.
    char piece[16384];
    zs.next_in = reinterpret_cast<Bytef *>(Stream.data());
    zs.avail_in = static_cast<uInt>(Stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(piece);
        zs.avail_out = sizeof(piece);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_OK || rc == Z_STREAM_END)
            out.append(piece, static_cast<qsizetype>(sizeof(piece) - zs.avail_out));
        // Spare output room with no input left means inflate has nothing more to give. With a full
        // piece the loop goes on, as output may still be pending.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            rc = Z_BUF_ERROR; // input ended before the stream did
    }
    inflateEnd(&zs);
    if (rc == Z_MEM_ERROR)
        throw EStreamError(QStringLiteral("Out of memory"));
    // A damaged or cut-short stream is never taken for the document.
    if (rc != Z_STREAM_END)
        throw EStreamError(QStringLiteral("data error"));
    Stream = out;
}

// ------------------------------------------------------------------ rich text

void HTMLToRTF(const QByteArray &Source, QByteArray &Dest) { Dest = RichText::HTMLToRTF(Source); }
void RTFToHTML(const QByteArray &Source, QByteArray &Dest) { Dest = RichText::RTFToHTML(Source); }
void RTFToText(const QByteArray &Source, QByteArray &Dest) { Dest = RichText::RTFToText(Source); }

// ------------------------------------------------------------------ reminders

static QDateTime AtTimeOf(const QDate &Date, const QTime &Time)
{
    return QDateTime(Date, Time.isValid() ? Time : QTime(0, 0));
}

static QDate ClampedDate(int Year, int Month, int Day)
{
    // Needs a month from 1 to 12 and a day of at least 1. Day 31 in February 2023 becomes the
    // 28th.
    const int last = QDate(Year, Month, 1).daysInMonth();
    return QDate(Year, Month, std::min(Day, last));
}

// Takes the earlier of the snooze and the run the recurrence gives, lets a RemindTime still ahead
// bring that forward, and last applies the expiry. An invalid result means there is no further
// run. RemindTime alone does not produce one.
QDateTime NextReminderRun(const QDateTime &RemindTime, const QString &Recurrence, const QString &Monday,
                          const QString &Tuesday, const QString &Wednesday, const QString &Thursday,
                          const QString &Friday, const QString &Saturday, const QString &Sunday, int RemindMonth,
                          int RemindDay, int AfterMinutes, const QDateTime &ExpireDate, const QDateTime &Now)
{
    const QDateTime now = Now.isValid() ? Now : QDateTime::currentDateTime();
    const QTime remindClock = RemindTime.isValid() ? RemindTime.time() : QTime(0, 0);
    QDateTime snooze;
    // The sign is ignored: -15 and 15 both mean 15 minutes from now; 0 means no snooze.
    if (AfterMinutes != 0)
        snooze = now.addSecs(qint64(std::abs(AfterMinutes)) * 60);
    QDateTime result = snooze;

    QDateTime candidate;
    if (Recurrence == QLatin1String("W")) {
        const QString *days[] = {&Monday, &Tuesday, &Wednesday, &Thursday, &Friday, &Saturday, &Sunday};
        // Days run from Monday = 1. The search goes from tomorrow to Sunday, then from Monday to
        // today in the next week. On a Wednesday (3) with only Monday marked the offset is 1 - 3 +
        // 7 = 5; with only Wednesday marked it is 7, never 0.
        const int t = now.date().dayOfWeek();
        int offset = 0;
        for (int d = t + 1; d <= 7 && !offset; ++d)
            if (*days[d - 1] == QLatin1String("Y"))
                offset = d - t;
        for (int d = 1; d <= t && !offset; ++d)
            if (*days[d - 1] == QLatin1String("Y"))
                offset = d - t + 7;
        // A weekly rule without a marked weekday has no run of its own.
        if (offset)
            candidate = AtTimeOf(now.date().addDays(offset), remindClock);
    } else if (Recurrence == QLatin1String("D")) {
        // A day past the month's length is lowered to it, like 31 in April.
        if (RemindDay < 1)
            throw EConvertError(QStringLiteral("Invalid argument to date encode"));
        const QDate today = now.date();
        QDate base = today;
        if (RemindDay < today.day() || (RemindDay == today.day() && remindClock <= now.time()))
            base = today.addMonths(1);
        candidate = AtTimeOf(ClampedDate(base.year(), base.month(), RemindDay), remindClock);
        // On the last day of a shorter month the lowered day may lie earlier
        // today: the next run is then next month's.
        if (candidate <= now) {
            // Day 31 at 09:00, asked on 30 April at 10:00, is first lowered to 30 April 09:00.
            // That has passed, so the result is 31 May 09:00.
            base = QDate(base.year(), base.month(), 1).addMonths(1);
            candidate = AtTimeOf(ClampedDate(base.year(), base.month(), RemindDay), remindClock);
        }
    } else if (Recurrence == QLatin1String("M")) {
        if (RemindMonth < 1 || RemindMonth > 12 || RemindDay < 1)
            throw EConvertError(QStringLiteral("Invalid argument to date encode"));
        // A yearly rule. For 29 February at 09:00, asked on 28 February 2023 at 10:00, the year
        // stays 2023, the day is lowered to the 28th and has passed, so 29 February 2024 follows.
        const QDate today = now.date();
        int year = today.year();
        if (today.month() > RemindMonth || (today.month() == RemindMonth && RemindDay < today.day()) ||
            (today.month() == RemindMonth && RemindDay == today.day() && now.time() > remindClock))
            ++year;
        candidate = AtTimeOf(ClampedDate(year, RemindMonth, RemindDay), remindClock);
        // 29 February lowered to the 28th may lie earlier today.
        if (candidate < now)
            candidate = AtTimeOf(ClampedDate(year + 1, RemindMonth, RemindDay), remindClock);
    }
    if (candidate.isValid())
        result = (snooze.isValid() && snooze < candidate) ? snooze : candidate;

    if (RemindTime.isValid() && result.isValid() && RemindTime < result && RemindTime > now)
        result = RemindTime;

    // The day after ExpireDate is the limit: with 10 May 00:00 a run at 18:00 that day stays, one
    // at 11 May 00:00 is dropped.
    if (ExpireDate.isValid() && result.isValid() && result >= ExpireDate.addDays(1))
        result = QDateTime();
    return result;
}

// ------------------------------------------------------------------ public IP

QStringList PublicIPServices()
{
    return {QStringLiteral("https://app.quorvane.com/qvemrip"), QStringLiteral("https://ifconfig.me/ip"),
            QStringLiteral("https://ipecho.net/plain")};
}

static QString TrimControls(const QString &S)
{
    // Strips spaces and control characters at both ends, such as the line break closing a plain
    // text reply.
    qsizetype b = 0, e = S.size();
    while (b < e && S.at(b).unicode() <= 32)
        ++b;
    while (e > b && S.at(e - 1).unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

static bool StartsWithDigit(const QString &S)
{
    return !S.isEmpty() && S.at(0) >= QLatin1Char('0') && S.at(0) <= QLatin1Char('9');
}

QString GetPublicIPAddress(const QStringList &Services, const TPublicIPFetch &Fetch)
{
    QString result;
    for (const QString &url : Services) {
        // Tests the answer of the previous round, so the first one starting with a digit ends the
        // search. An HTML page, starting with "<", leads to the next service, as does an
        // exception.
        if (StartsWithDigit(result))
            break;
        try {
            result = TrimControls(Fetch(url));
        } catch (...) {
            result.clear();
        }
    }
    // The last service's answer has not been tested by the loop.
    if (!StartsWithDigit(result))
        result.clear();
    return TrimControls(result);
}

QString GetPublicIPAddress()
{
    TKalmoraHTTPSClient client;
    return GetPublicIPAddress(PublicIPServices(), [&client](const QString &url) {
        return client.Get(url, QStringLiteral("text/plain"), QString());
    });
}

// ------------------------------------------------------------------ small ones

QString BoolToYN(bool Value) { return Value ? QStringLiteral("Y") : QStringLiteral("N"); }
// Exact match: "y" reads as false here, while TextReadsTrue ignores case and outer spaces.
bool YNToBool(const QString &Value) { return Value == QLatin1String("Y"); }

bool TextReadsTrue(const QString &AText)
{
    const QString t = AText.trimmed().toUpper();
    return t == QLatin1String("Y") || t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("1");
}

void StreamToVarArray(QIODevice &Stream, QVariant &Value)
{
    // Read from the start wherever the position was, and left at the start for the next reader.
    Stream.seek(0);
    Value = QVariant(Stream.readAll());
    Stream.seek(0);
}

std::unique_ptr<QBuffer> AdoptMemoryStream(QIODevice *AStream)
{
    // Takes ownership at once, so a stream that is not a QBuffer is deleted on return. A QBuffer
    // is handed on itself, rewound and not copied; other streams are copied from their current
    // position. Null gives null.
    std::unique_ptr<QIODevice> owned(AStream);
    if (auto *buffer = qobject_cast<QBuffer *>(owned.get())) {
        owned.release();
        buffer->seek(0);
        return std::unique_ptr<QBuffer>(buffer);
    }
    if (!owned)
        return nullptr;
    auto copy = std::make_unique<QBuffer>();
    copy->setData(owned->readAll());
    copy->open(QIODevice::ReadWrite);
    return copy;
}

void *GetDynamicProcAddress(const QString &ModuleName, const QString &ProcName)
{
    // Never unloaded: callers keep the address for the life of the program.
    auto *lib = new QLibrary(ModuleName);
    // resolve loads the library when needed, so null covers both a missing library and a missing
    // function.
    QFunctionPointer f = lib->resolve(ProcName.toLatin1().constData());
    if (!f) {
        delete lib; // the destructor leaves a loaded library loaded
        return nullptr;
    }
    return reinterpret_cast<void *>(f);
}
