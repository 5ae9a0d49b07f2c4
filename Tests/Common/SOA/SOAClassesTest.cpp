/*
 * Exercises a string list that detects encoding and line breaks while loading, the UTF-8 and ANSI
 * checks, a string list shared between threads, and the starting state of a session. The load
 * tests send bytes through one helper that reads them from a memory buffer, writes them back and
 * returns what it observed, so a table of inputs can be checked in a single loop. The save tests
 * drive the list through its information-loss callback, which can stop the write or replace the
 * encoding. The thread test has four workers fill one list and counts its entries after they have
 * been joined.
 */
#include "Exceptions.h"
#include "SOAClasses.h"

#include <QBuffer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Loaded
{
    QStringList lines;
    TSOAStringsFileFormat format;
    // Compared by address in the tests, so the expectations hold only while TEncoding::ANSI() and
    // its siblings return the same object on repeated calls.
    const TEncoding *encoding;
    QByteArray saved;
};

// The save names no encoding, so the bytes written show what the list remembered from the load.
Loaded LoadAndSave(const QByteArray &bytes)
{
    TSOAStringList l;
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    l.LoadFromStream(in);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    l.SaveToStream(out);
    return {l.ToQStringList(), l.FileFormat(), l.Encoding(), out.data()};
}

// Taking ints lets values above 0x7F stand in a braced list without a narrowing error. Zero bytes
// are kept too, whereas a QByteArray built from a plain literal ends at the first one.
QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int c : b)
        r.append(char(c));
    return r;
}

} // namespace

TEST(SOAStringList, LoadsAndWritesBackByteForByte)
{
    const QByteArray bom("\xEF\xBB\xBF");
    // Some literals are split because a hex escape swallows the hex digits after it: \x9F followed
    // directly by e would be read as \x9Fe. In the expected lines, a final break leaves an empty
    // last entry, so "a\nb\n" gives three lines, while empty input gives none.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList lines;
        TSOAStringsFileFormat format;
        const TEncoding *encoding;
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b", ""}, sffUnix, TEncoding::ANSI()},
        {"UTF-8 with mark, CR LF", bom + "Gr\xC3\xBC\xC3\x9F" "e\r\nx\r\n", {"Grüße", "x", ""}, sffDos, TEncoding::UTF8()},
        {"UTF-8 without mark, LF", "caf\xC3\xA9\nna\xC3\xAFve", {"café", "naïve"}, sffUnix, TEncoding::UTF8()},
        {"ANSI, CR only", "caf\xE9\r\x80 5\r", {"café", "€ 5", ""}, sffMac, TEncoding::ANSI()},
        {"no break", "single", {"single"}, sffDos, TEncoding::ANSI()},
        {"mixed breaks", "a\r\nb\nc", {"a", "b", "c"}, sffDos, TEncoding::ANSI()},
        {"empty lines", "\n\n", {"", "", ""}, sffUnix, TEncoding::ANSI()},
        {"line separator", "a\xE2\x80\xA8" "b\r\nc", {"a", "b", "c"}, sffUnicode, TEncoding::UTF8()},
        {"UTF-16 with mark", Bytes({0xFF, 0xFE, 'h', 0, 'i', 0, '\r', 0, '\n', 0}), {"hi", ""}, sffDos, TEncoding::Unicode()},
        {"empty", "", {}, sffDos, TEncoding::ANSI()},
    };
    for (const auto &c : cases) {
        const Loaded r = LoadAndSave(c.bytes);
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.format, c.format) << c.name;
        EXPECT_EQ(r.encoding, c.encoding) << c.name;
        // Mixed breaks are normalised to the detected style; all others come
        // back unchanged.
        if (QByteArray(c.name) != "mixed breaks" && QByteArray(c.name) != "line separator") {
            EXPECT_EQ(r.saved, c.bytes) << c.name;
        }
    }
    // The detected style here is CR LF, so the lone LF between b and c is written as CR LF as
    // well.
    EXPECT_EQ(LoadAndSave("a\r\nb\nc").saved, QByteArray("a\r\nb\r\nc"));
}

TEST(SOAStringList, NulEndsTheText)
{
    // The explicit length of 7 carries the zero byte and the text after it into the array; without
    // it the array would already end at b and the test would prove nothing.
    const Loaded r = LoadAndSave(QByteArray("a\nb\0c\nd", 7));
    EXPECT_EQ(r.lines, (QStringList{"a", "b"}));
    EXPECT_EQ(r.format, sffUnix);
}

TEST(SOAStringList, InfoLossCanCancelOrSwitchEncoding)
{
    TSOAStringList l;
    l.SetText(QStringLiteral("\u0101bc")); // not in the ANSI code page
    int calls = 0;
    // Both parameters are references, so the handler answers by changing them. Cancelling must
    // leave the stream without a single byte, not with a partly converted text.
    l.OnInfoLoss = [&](const TEncoding *&encoding, bool &cancel) {
        ++calls;
        EXPECT_EQ(encoding, TEncoding::ANSI());
        cancel = true;
    };
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    l.SaveToStream(out, TEncoding::ANSI());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(out.data().isEmpty());

    // Leaving cancel alone and replacing the encoding lets the save go on in UTF-8, and the list
    // then reports that encoding as its own. The same buffer can be reused because the cancelled
    // save left it empty.
    l.OnInfoLoss = [](const TEncoding *&encoding, bool &) { encoding = TEncoding::UTF8(); };
    l.SaveToStream(out, TEncoding::ANSI());
    EXPECT_EQ(out.data(), QByteArray("\xC4\x81" "bc"));
    EXPECT_EQ(l.Encoding(), TEncoding::UTF8());

    // Text the code page holds never asks.
    l.SetText(QStringLiteral("caf\u00E9"));
    // FAIL() returns from the handler alone, not from the test, so the checks below still run.
    l.OnInfoLoss = [&](const TEncoding *&, bool &) { FAIL() << "asked without loss"; };
    QBuffer ansi;
    ansi.open(QIODevice::WriteOnly);
    l.SaveToStream(ansi, TEncoding::ANSI());
    EXPECT_EQ(ansi.data(), QByteArray("caf\xE9"));
}

// True means that a complete multi-byte sequence was found, not merely that the bytes are well
// formed, so plain ASCII and empty input give false. The first such sequence decides: C3 A9 FF
// passes although FF cannot occur in UTF-8, while C3 A9 A9 fails because a stray continuation byte
// follows directly.
TEST(SOAGlobalsUTF8, IsValidUTF8)
{
    const struct { QByteArray bytes; bool valid; } cases[] = {
        {Bytes({0xC0, 0x80}), false},             // overlong
        {Bytes({0xE0, 0x80, 0x80}), false},       // overlong
        {Bytes({0xED, 0xA0, 0x80}), false},       // surrogate
        {Bytes({0xC3, 0xA9, 0xA9}), false},       // one continuation byte too many
        {Bytes({0xC3, 0xA9}), true},              // at the end of the range
        {Bytes({0xC3, 0xA9, 'x'}), true},
        {Bytes({0xC3, 0xA9, 0xFF}), true},        // the rest is not examined
        {Bytes({'a', 'b', 0xE2, 0x82, 0xAC}), true},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), true},
        {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), false}, // overlong 4-byte
        {Bytes({0xF4, 0x90, 0x80, 0x80}), false}, // beyond U+10FFFF
        {Bytes({0xF5, 0x80, 0x80, 0x80}), false},
        {Bytes({0x80}), false},
        {Bytes({0xE2, 0x82}), false},             // cut short
        {Bytes({0xC3}), false},                   // lead byte at the end
        {Bytes({0xE9, 'a'}), false},              // an ANSI e-acute
        {"plain ASCII", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << c.bytes.toHex(' ').toStdString();

    // Start and count limit the scan, never beyond the end.
    const QByteArray b = Bytes({0xC3, 0xA9, 'x', 0xFF});
    // A count of 1 leaves the lead byte C3 without its partner, a start of 1 lands on the
    // continuation byte A9, and a start of 2 meets x and then FF, which cannot begin a sequence.
    // The count of 100 is cut to the four bytes present.
    EXPECT_FALSE(IsValidUTF8(b, 0, 1));
    EXPECT_FALSE(IsValidUTF8(b, 1));
    EXPECT_FALSE(IsValidUTF8(b, 2, 100));
    EXPECT_TRUE(IsValidUTF8(b, 0, 100));
}

TEST(SOAGlobalsUTF8, CanEncodeAnsi)
{
    EXPECT_TRUE(CanEncodeAnsi(QStringLiteral("Grüße € ÿ")));
    EXPECT_FALSE(CanEncodeAnsi(QStringLiteral("Ā")));
    EXPECT_FALSE(CanEncodeAnsi(QStringLiteral("\U0001F600")));
}

TEST(SOAThreadStringList, SerialisesWorkersAndKeepsOneCopy)
{
    TSOAThreadStringList list;
    list.SetSorted(true); // duplicates ignored from the start
    std::vector<QThread *> workers;
    for (int t = 0; t < 4; ++t)
        workers.push_back(QThread::create([&list] {
            // The workers add the same 500 values, so 2000 calls must leave 500 entries.
            for (int i = 0; i < 500; ++i)
                list.Add(QString::number(i));
        }));
    for (QThread *w : workers)
        w->start();
    for (QThread *w : workers) {
        // A QThread must have finished before it is deleted; destroying a running one aborts the
        // program.
        w->wait();
        delete w;
    }
    EXPECT_EQ(list.Count(), 500);
    EXPECT_EQ(list.Duplicates(), dupIgnore);

    // The lock is re-entrant and is released when an operation throws.
    TStringList *inner = list.LockList();
    // Count() takes the lock this thread already holds, so a lock that is not re-entrant would
    // hang here.
    EXPECT_EQ(list.Count(), inner->Count());
    list.UnlockList();
    EXPECT_THROW(list.Delete(10000), EListError);
    // Clearing from a second thread is what proves the release: this thread could re-enter a lock
    // it still held and notice nothing. The wait is bounded so that a held lock does not block
    // forever.
    QThread *other = QThread::create([&list] { list.Clear(); });
    other->start();
    EXPECT_TRUE(other->wait(5000));
    delete other;
    EXPECT_EQ(list.Count(), 0);
}

TEST(SOASession, StartsSignedOut)
{
    TSOASession s;
    EXPECT_EQ(s.ID, -1);
    EXPECT_EQ(s.UserID, -1);
    EXPECT_TRUE(s.Token.isEmpty());
}
