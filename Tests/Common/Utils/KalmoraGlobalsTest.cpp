/*
 * Tests stream packing, yes/no flags, copying a stream into a variant, the calculation of the next
 * reminder run and the lookup of the public IP address. Packing and unpacking replace the contents
 * of the byte array they are given. The reminder tests pass the current time as an argument and
 * the address tests pass their own fetch function, so neither depends on the clock or the network.
 */
#include "Exceptions.h"
#include "KalmoraGlobals.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

TEST(KalmoraPacking, EmptyStreamAtBestLevel)
{
    QByteArray s;
    CompressStream(s, 3);
    // 78 da is the zlib header for best compression, 03 00 an empty final block, and 00 00 00 01
    // the Adler-32 checksum of no data, which starts at 1.
    EXPECT_EQ(s.toHex(' '), "78 da 03 00 00 00 00 01");
    QByteArray empty;
    // Empty input is accepted as an empty document, although it is not a valid zlib stream.
    DecompressStream(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(KalmoraPacking, EveryLevelRoundTrips)
{
    QByteArray doc;
    // One byte in seven is random and the others repeat the letters a to m, so the data can be
    // compressed but not trivially.
    for (int i = 0; i < 20000; ++i)
        doc.append(char(i % 7 == 0 ? QRandomGenerator::global()->bounded(256) : 'a' + i % 13));
    // 7 and -1 lie outside the range 0 to 3 and are treated as the best level; the comparison
    // after the loop confirms that 7 and 3 give identical bytes.
    for (int level : {0, 1, 2, 3, 7, -1}) {
        QByteArray s = doc;
        CompressStream(s, level);
        if (level == 3 || level == 7 || level == -1) {
            EXPECT_TRUE(s.startsWith("\x78\xDA")) << level;
        }
        DecompressStream(s);
        EXPECT_EQ(s, doc) << level;
    }
    QByteArray a = doc, b = doc;
    CompressStream(a, 7);
    CompressStream(b, 3);
    EXPECT_EQ(a, b);
}

TEST(KalmoraPacking, DamagedDataIsAnErrorAndKeepsTheBytes)
{
    QByteArray doc(5000, 'q');
    doc += "tail of the document";
    QByteArray packed = doc;
    CompressStream(packed, 3);

    QByteArray plain("%PDF-1.4 stored unpacked");
    EXPECT_THROW(DecompressStream(plain), EStreamError);
    EXPECT_EQ(plain, "%PDF-1.4 stored unpacked");

    // Removes the four checksum bytes and the last two bytes of compressed data, so the stream
    // ends before its final block is complete.
    QByteArray cut = packed.left(packed.size() - 6);
    const QByteArray before = cut;
    try {
        DecompressStream(cut);
        FAIL() << "a cut-short stream must not pass as the document";
    } catch (const EStreamError &e) {
        EXPECT_EQ(e.Message(), "data error");
    }
    EXPECT_EQ(cut, before);

    // Bytes after the end of the zlib stream are ignored, not treated as damage.
    QByteArray trailing = packed + "garbage";
    DecompressStream(trailing);
    EXPECT_EQ(trailing, doc);
}

TEST(KalmoraGlobals, YNFlags)
{
    EXPECT_EQ(BoolToYN(true), "Y");
    EXPECT_EQ(BoolToYN(false), "N");
    EXPECT_TRUE(YNToBool("Y"));
    // YNToBool accepts exactly a capital Y. TextReadsTrue below ignores case and surrounding
    // blanks and also takes t, true and 1, yet both refuse Yes.
    for (const char *s : {"y", "Yes", "", "N"})
        EXPECT_FALSE(YNToBool(s)) << s;
    for (const char *s : {"Y", " y ", "t", "True", "1"})
        EXPECT_TRUE(TextReadsTrue(s)) << s;
    for (const char *s : {"", "N", "Yes", "0", "F", "11"})
        EXPECT_FALSE(TextReadsTrue(s)) << s;
    EXPECT_EQ(IfThen(true, 1, 2), 1);
    EXPECT_EQ(IfThen(false, QString("a"), QString("b")), "b");
}

TEST(KalmoraGlobals, StreamToVarArray)
{
    QByteArray data("\x01\x02\x03", 3);
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    // Starting at offset 2 shows that the whole stream is copied whatever its position, and that
    // it is left rewound to 0.
    buf.seek(2);
    QVariant v;
    StreamToVarArray(buf, v);
    EXPECT_EQ(v.toByteArray(), data);
    EXPECT_EQ(buf.pos(), 0);
    // A library that cannot be loaded gives null, not an exception.
    EXPECT_EQ(GetDynamicProcAddress("NoSuchLibrary.dll", "Nothing"), nullptr);
}

// ------------------------------------------------------------- reminders

namespace {
const QString Y = "Y", N = "N";
QDateTime At(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Holds the arguments of one reminder with defaults for a single run, so a test sets only what it
// is about. Days starts with Monday at index 0, and After is a snooze in minutes.
struct TRule
{
    QString Recurrence = "1";
    QString Days[7] = {N, N, N, N, N, N, N};
    int Month = 1, Day = 1, After = 0;
    QDateTime Expire;
};

QDateTime Next(const QDateTime &remind, const TRule &r, const QDateTime &now)
{
    return NextReminderRun(remind, r.Recurrence, r.Days[0], r.Days[1], r.Days[2], r.Days[3], r.Days[4], r.Days[5],
                           r.Days[6], r.Month, r.Day, r.After, r.Expire, now);
}
} // namespace

TEST(KalmoraReminder, Weekly)
{
    // 2024-06-03 is a Monday.
    const QDateTime monday = At(2024, 6, 3, 9);
    const QDateTime remind = At(2024, 5, 1, 14, 30);
    TRule r;
    r.Recurrence = "W";
    r.Days[0] = Y;
    r.Days[3] = Y;
    // Monday is marked and 14:30 is still ahead, yet the answer is Thursday: today counts only
    // when the reminder's own date and time lie later today, as in the 16:00 case below.
    EXPECT_EQ(Next(remind, r, monday), At(2024, 6, 6, 14, 30));

    TRule wed;
    wed.Recurrence = "W";
    wed.Days[2] = Y;
    // Asked on a Wednesday with no other day marked, the search goes round the full week to the
    // next one.
    EXPECT_EQ(Next(remind, wed, At(2024, 6, 5, 9)), At(2024, 6, 12, 14, 30));
    // Created on a marked weekday for later that day: that later time today.
    EXPECT_EQ(Next(At(2024, 6, 5, 16), wed, At(2024, 6, 5, 9)), At(2024, 6, 5, 16));
    // No weekday marked: no run of its own.
    TRule none;
    none.Recurrence = "W";
    EXPECT_FALSE(Next(remind, none, monday).isValid());
}

TEST(KalmoraReminder, MonthlyAndYearly)
{
    const QDateTime remind = At(2023, 1, 1, 10);
    TRule d;
    // D repeats monthly on Day, while M further down repeats yearly on Month and Day. Both take
    // the time of day from the reminder, here 10:00.
    d.Recurrence = "D";
    d.Day = 31;
    EXPECT_EQ(Next(remind, d, At(2024, 4, 10, 8)), At(2024, 4, 30, 10));
    // On the lowered last day after the reminder's time: next month, not earlier today.
    EXPECT_EQ(Next(remind, d, At(2024, 4, 30, 11)), At(2024, 5, 31, 10));
    // A day beyond any month's length is lowered the same way.
    d.Day = 40;
    EXPECT_EQ(Next(remind, d, At(2024, 2, 10, 8)), At(2024, 2, 29, 10));
    d.Day = 15;
    EXPECT_EQ(Next(remind, d, At(2025, 1, 15, 9)), At(2025, 1, 15, 10));
    // At the exact minute of the run the monthly rule already moves on to the next month; the
    // yearly rule below still answers today at that instant.
    EXPECT_EQ(Next(remind, d, At(2025, 1, 15, 10)), At(2025, 2, 15, 10));
    EXPECT_EQ(Next(remind, d, At(2025, 1, 15, 11)), At(2025, 2, 15, 10));

    TRule m;
    m.Recurrence = "M";
    m.Month = 2;
    m.Day = 29;
    EXPECT_EQ(Next(remind, m, At(2025, 1, 20)), At(2025, 2, 28, 10));
    m.Month = 6;
    m.Day = 15;
    EXPECT_EQ(Next(remind, m, At(2025, 6, 15, 10)), At(2025, 6, 15, 10)); // at that instant: today
    EXPECT_EQ(Next(remind, m, At(2025, 6, 15, 10, 1)), At(2026, 6, 15, 10));
    EXPECT_EQ(Next(remind, m, At(2025, 7, 1)), At(2026, 6, 15, 10));

    // A month of 13 and a day of 0 raise an error, unlike a day that is too large, which is
    // lowered to the month's last day.
    m.Month = 13;
    EXPECT_THROW(Next(remind, m, At(2025, 1, 1)), EConvertError);
    d.Day = 0;
    EXPECT_THROW(Next(remind, d, At(2025, 1, 1)), EConvertError);
}

TEST(KalmoraReminder, SnoozeOnceAndExpiry)
{
    const QDateTime now = At(2025, 3, 3, 9);
    TRule once;
    EXPECT_FALSE(Next(At(2025, 3, 1, 8), once, now).isValid());
    once.After = 5;
    // The snooze counts from now, 9:00 + 5 minutes, not from the missed time. If the reminder's
    // own time is still ahead and earlier, as 9:02 is, that one wins.
    EXPECT_EQ(Next(At(2025, 3, 1, 8), once, now), At(2025, 3, 3, 9, 5));
    EXPECT_EQ(Next(At(2025, 3, 3, 9, 2), once, now), At(2025, 3, 3, 9, 2));
    once.After = -10;
    // The sign of the snooze is dropped, so -10 gives 9:10.
    EXPECT_EQ(Next(At(2025, 3, 1, 8), once, now), At(2025, 3, 3, 9, 10));

    TRule d;
    d.Recurrence = "D";
    d.Day = 4;
    // 7200 minutes from now is 8 March 9:00, after the regular run on 4 March, and the earlier of
    // the two is returned.
    d.After = 60 * 24 * 5; // a snooze later than the run is ignored
    EXPECT_EQ(Next(At(2025, 1, 1, 10), d, now), At(2025, 3, 4, 10));
    d.After = 0;
    // Expiry is compared by date: midnight on 4 March still allows the 10:00 run of that day,
    // while 3 March rules it out.
    d.Expire = At(2025, 3, 4);
    EXPECT_EQ(Next(At(2025, 1, 1, 10), d, now), At(2025, 3, 4, 10));
    d.Expire = At(2025, 3, 3);
    EXPECT_FALSE(Next(At(2025, 1, 1, 10), d, now).isValid());
}

TEST(KalmoraPublicIP, FallsThroughServices)
{
    QStringList asked;
    // The three services stand for a reply that is not an address, a failed request, and an
    // address with surrounding blanks that must be trimmed.
    auto fetch = [&asked](const QString &url) -> QString {
        asked << url;
        if (url == "one")
            return "<html>502 Bad Gateway</html>";
        if (url == "two")
            throw Exception("unreachable");
        return " 203.0.113.7\r\n";
    };
    EXPECT_EQ(GetPublicIPAddress({"one", "two", "three"}, fetch), "203.0.113.7");
    EXPECT_EQ(asked, QStringList({"one", "two", "three"}));
    asked.clear();
    EXPECT_EQ(GetPublicIPAddress({"three", "one"}, fetch), "203.0.113.7");
    // The first usable answer ends the search, so the second service is not asked.
    EXPECT_EQ(asked.size(), 1);
    auto down = [](const QString &) -> QString { throw Exception("down"); };
    // When no service answers, the result is an empty string and the exceptions stay inside.
    EXPECT_EQ(GetPublicIPAddress({"a", "b", "c"}, down), "");
    EXPECT_EQ(GetPublicIPAddress({"one"}, fetch), "");
}
