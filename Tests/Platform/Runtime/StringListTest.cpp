/*
 * Exercises TStringList and the encodings it loads and saves with. The same lines can be reached
 * as delimited text, as name=value pairs or as text with line breaks, and the tests often write
 * through one form and read through another. Sorting, duplicate handling, case sensitivity and the
 * delimiter are settings of the list that change what later calls do, so the order of calls within
 * a test matters.
 */
#include "Encoding.h"
#include "Exceptions.h"
#include "StringList.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Copies the lines out so that one comparison covers their count, order and text.
QStringList Lines(const TStrings &l)
{
    return l.ToQStringList();
}

} // namespace

TEST(StringList, CommaTextRoundTrips)
{
    const QStringList tricky = {QStringLiteral("plain"), QStringLiteral("two words"), QStringLiteral("a,b"),
                                QStringLiteral("say \"hi\""), QString(), QStringLiteral(" lead"),
                                QStringLiteral("tab\there"), QStringLiteral("\""), QStringLiteral("last")};
    TStringList l(tricky);
    const QString text = l.CommaText();
    // Blanks, tabs, commas and quotes force quoting, and a quote inside is doubled, so a line that
    // is a single quote becomes four. The empty line in the middle needs no quotes: it is the
    // nothing between two commas.
    EXPECT_EQ(text, QStringLiteral("plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",,\" lead\",\"tab\there\",\"\"\"\",last"));
    TStringList back;
    back.SetCommaText(text);
    EXPECT_EQ(Lines(back), tricky);

    // Edge shapes: one empty line, trailing empty line, empty list.
    for (const QStringList &shape : {QStringList{QString()}, QStringList{QStringLiteral("a"), QString()},
                                     QStringList{QString(), QString()}, QStringList{}}) {
        // A list with one empty line and a list with none must give different texts, or reading
        // could not tell them apart.
        TStringList s(shape), r;
        r.SetCommaText(s.CommaText());
        EXPECT_EQ(Lines(r), shape) << s.CommaText().toStdString();
    }
}

TEST(StringList, DelimitedTextReading)
{
    TStringList l;
    l.SetCommaText(QStringLiteral("  a b ,\"c d\"e, ,x"));
    // Unquoted blanks separate; text after a closing quote starts a new line.
    EXPECT_EQ(Lines(l), (QStringList{"a", "b", "c d", "e", "", "x"}));

    l.SetDelimiter(u'|');
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(QStringLiteral("a b| c |\"q|x\""));
    // In strict mode only the delimiter separates, so blanks stay part of the line; quotes still
    // protect a delimiter inside them.
    EXPECT_EQ(Lines(l), (QStringList{"a b", " c ", "q|x"}));
    EXPECT_EQ(l.DelimitedText(), QStringLiteral("a b| c |\"q|x\""));
}

TEST(StringList, NamesAndValuesIgnoreCase)
{
    TStringList l;
    l.SetText(QStringLiteral("UserID=7\r\nToken=abc=def\r\nplain\r\n"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("userid")), 0);
    // Only the first "=" separates the name from the value, so later ones belong to the value.
    EXPECT_EQ(l.Values(QStringLiteral("TOKEN")), QStringLiteral("abc=def"));
    EXPECT_EQ(l.Names(1), QStringLiteral("Token"));
    EXPECT_EQ(l.Names(2), QString());
    EXPECT_EQ(l.ValueFromIndex(2), QString());
    EXPECT_EQ(l.IndexOfName(QStringLiteral("plain")), -1);
    EXPECT_EQ(l.IndexOf(QStringLiteral("PLAIN")), 2);

    l.SetValues(QStringLiteral("userid"), QStringLiteral("8"));
    // The whole line is rewritten, so the name takes the spelling of the call: "UserID=7" becomes
    // "userid=8".
    EXPECT_EQ(l.Strings(0), QStringLiteral("userid=8"));
    l.SetValues(QStringLiteral("New"), QStringLiteral("1"));
    EXPECT_EQ(l.Strings(3), QStringLiteral("New=1"));
    l.SetValues(QStringLiteral("token"), QString()); // empty value removes the line
    EXPECT_EQ(l.IndexOfName(QStringLiteral("Token")), -1);
    EXPECT_EQ(l.Count(), 3);

    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOfName(QStringLiteral("USERID")), -1);
}

TEST(StringList, SortedDuplicates)
{
    TStringList l;
    l.SetSorted(true);
    // A sorted list picks the position itself and Add answers it, so "a" also gets 0 and pushes
    // "b" to 1.
    EXPECT_EQ(l.Add(QStringLiteral("b")), 0);
    EXPECT_EQ(l.Add(QStringLiteral("a")), 0);
    EXPECT_EQ(l.Add(QStringLiteral("B")), 1); // dupIgnore answers the existing line
    EXPECT_EQ(Lines(l), (QStringList{"a", "b"}));

    l.SetDuplicates(dupError);
    try {
        l.Add(QStringLiteral("A"));
        FAIL() << "duplicate accepted";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("String list does not allow duplicates"));
    }
    l.SetDuplicates(dupAccept);
    int a1 = 0;
    l.AddObject(QStringLiteral("A"), &a1);
    // An accepted duplicate goes behind the line it equals, and its object lands at the same
    // index.
    EXPECT_EQ(Lines(l), (QStringList{"a", "A", "b"}));
    EXPECT_EQ(l.Objects(1), &a1);

    // Both calls name a position, which could break the sort order, so a sorted list refuses them
    // whatever the text.
    EXPECT_THROW(l.Insert(0, QStringLiteral("z")), EListError);
    EXPECT_THROW(l.SetStrings(0, QStringLiteral("z")), EListError);
    EXPECT_THROW(l.Strings(3), EListError);

    int index = -1;
    EXPECT_TRUE(l.Find(QStringLiteral("B"), index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(l.Find(QStringLiteral("ab"), index));
    EXPECT_EQ(index, 2); // where it would go
}

TEST(StringList, SortingKeepsObjectsWithTheirLines)
{
    TStringList l;
    int x = 0, y = 0, z = 0;
    l.AddObject(QStringLiteral("pear"), &x);
    l.AddObject(QStringLiteral("Apple"), &y);
    l.AddObject(QStringLiteral("fig"), &z);
    l.Sort();
    EXPECT_EQ(Lines(l), (QStringList{"Apple", "fig", "pear"}));
    EXPECT_EQ(l.Objects(0), &y);
    EXPECT_EQ(l.Objects(2), &x);
    // The comparison gets two indexes into the list, not the lines themselves, and a negative
    // answer puts the first one ahead. Here the lengths 3, 4 and 5 decide.
    l.CustomSort([](TStringList &list, int a, int b) { return int(list.Strings(a).size() - list.Strings(b).size()); });
    EXPECT_EQ(Lines(l), (QStringList{"fig", "pear", "Apple"}));
    // Move takes "fig" out and puts it at index 2, giving pear, Apple, fig; Exchange then swaps
    // the first two.
    l.Move(0, 2);
    l.Exchange(0, 1);
    EXPECT_EQ(Lines(l), (QStringList{"Apple", "pear", "fig"}));
    EXPECT_EQ(l.IndexOfObject(&z), 2);
    // A sorted list refuses Move up front instead of losing the line.
    l.SetSorted(true);
    EXPECT_THROW(l.Move(0, 2), EListError);
    EXPECT_EQ(l.Count(), 3);
}

TEST(StringList, TextSplitsOnAnyBreak)
{
    TStringList l;
    l.SetText(QStringLiteral("a\r\nb\nc\rd\n\ne\r\n"));
    // "\r\n" counts as one break, two breaks in a row leave an empty line, and the break at the
    // very end starts no further line.
    EXPECT_EQ(Lines(l), (QStringList{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(l.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"));
    l.SetTrailingLineBreak(false);
    // Only the break after the last line goes; those between lines stay.
    EXPECT_EQ(l.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne"));
    l.SetText(QString());
    EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, ChangeNotifications)
{
    TStringList l;
    int changes = 0;
    l.OnChange = [&](TStrings *sender) {
        EXPECT_EQ(sender, &l);
        ++changes;
    };
    l.Add(QStringLiteral("a"));
    EXPECT_EQ(changes, 1);
    l.BeginUpdate();
    l.Add(QStringLiteral("b"));
    l.Add(QStringLiteral("c"));
    // Updates nest: the inner EndUpdate stays silent, and the outer one reports the two adds and
    // the delete as a single change.
    l.BeginUpdate();
    l.Delete(0);
    l.EndUpdate();
    EXPECT_EQ(changes, 1);
    l.EndUpdate();
    EXPECT_EQ(changes, 2);
    l.BeginUpdate();
    l.EndUpdate();
    EXPECT_EQ(changes, 2); // nothing changed, nothing reported
}

TEST(StringList, FilesAndStreams)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    TStringList l(QStringList{QStringLiteral("Grüße"), QStringLiteral("€ 5")});
    l.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saved as UTF-8 without a byte-order mark, with "\r\n" after the last line too. The literal
    // is split before "e" because a hex escape would otherwise swallow that letter as another
    // digit.
    EXPECT_EQ(f.readAll(), QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x82\xAC 5\r\n"));

    TStringList back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.Equals(l));
    EXPECT_EQ(back.Encoding(), TEncoding::UTF8());

    // A byte-order mark picks the encoding.
    QBuffer buf;
    // The mark FF FE means little-endian UTF-16. The size of 8 is given because the data holds
    // zero bytes, at which a plain C string would end.
    buf.setData(QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8));
    buf.open(QIODevice::ReadOnly);
    back.LoadFromStream(buf);
    EXPECT_EQ(Lines(back), QStringList{QStringLiteral("a")});
    EXPECT_EQ(back.Encoding(), TEncoding::Unicode());

    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}

TEST(Encoding, Windows1252)
{
    const TEncoding *ansi = TEncoding::ANSI();
    const QString text = QStringLiteral("\u20AC\u201Cx\u201D \u00E9\u00FF");
    // In this code page the euro sign and the curly quotes sit at 0x80, 0x93 and 0x94, where
    // Latin-1 has control characters.
    EXPECT_EQ(ansi->GetBytes(text), QByteArray("\x80\x93x\x94 \xE9\xFF"));
    EXPECT_EQ(ansi->GetString(QByteArray("\x80\x93x\x94 \xE9\xFF")), text);
    EXPECT_TRUE(ansi->CanEncode(text));
    EXPECT_FALSE(ansi->CanEncode(QStringLiteral("\u0101")));
    // The emoji takes two UTF-16 units but is one character, so it must become a single "?".
    EXPECT_EQ(ansi->GetBytes(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    // Every byte survives a round trip, the undefined ones too.
    QByteArray all(256, 0);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // Byte 0 is among them, so both conversions have to go by length and not stop at a zero.
    EXPECT_EQ(ansi->GetBytes(ansi->GetString(all)), all);
}
