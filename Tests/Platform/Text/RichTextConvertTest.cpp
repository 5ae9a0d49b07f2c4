/*
 * Checks the conversions between RTF, QTextDocument, HTML and plain text. Handwritten notes are
 * read into a document and inspected by block and character format, while documents built with a
 * cursor are written to RTF and read back for comparison. A large generated note checks that many
 * short runs keep their formats, and damaged notes check that reading does not throw. The tests
 * are independent of one another, as each builds its own documents.
 */
#include "RichTextConvert.h"
#include "RichTextSamples.h"
#include "Exceptions.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

static QString FromUtf16(const QByteArray &b)
{
    // The size is in bytes and fromUtf16 wants code units, hence the division by 2. Without a
    // byte-order mark the units are taken in the machine's own byte order.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
}

TEST(RichTextConvert, ReadsWhatTheClientStores)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}"
        "{\\*\\generator Some Writer;}{\\info{\\title Hidden}}"
        "\\pard\\qc\\f0\\fs20 Plain {\\b bold} {\\i\\cf1 red} caf\\'e9 \\u8364?\\par\n"
        "\\pard Line\\line two\\tab x \\{brace\\}\\par\n"
        "{\\pict\\pngblip 89504e47}last}";
    QTextDocument doc;
    RichText::ReadRTF(rtf, doc);
    // Two \par marks close two paragraphs, and "last" after the picture forms the third.
    ASSERT_EQ(doc.blockCount(), 3);
    const QTextBlock first = doc.firstBlock();
    EXPECT_EQ(first.text(), QString::fromUtf8("Plain bold red caf\u00e9 \u20ac"));
    EXPECT_TRUE(first.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(first.next().text(), QString("Line") + QChar::LineSeparator + "two\tx {brace}");
    EXPECT_EQ(doc.lastBlock().text(), "last");
    EXPECT_FALSE(doc.toPlainText().contains("Hidden"));

    QTextCursor c(doc.firstBlock());
    // A cursor reports the format of the character before it. "Plain " fills offsets 0 to 5, so
    // offset 7 reports the "b" of "bold"; offset 13 likewise reports the "e" of "red".
    c.setPosition(first.position() + 7); // inside "bold"
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 10.0);
    c.setPosition(first.position() + 13); // inside "red"
    EXPECT_TRUE(c.charFormat().fontItalic());
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
}

TEST(RichTextConvert, WriteThenReadKeepsTextAndFormat)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontUnderline(true);
    bold.setForeground(QColor(0, 128, 0));
    // The text mixes a Latin letter, Chinese, a character beyond 16 bits that needs a surrogate
    // pair, and the braces and backslash that RTF reserves for itself.
    c.insertText(QString::fromUtf8("Zo\u00eb \u4e2d\u6587 \U0001F600 {x}\\ "));
    c.insertText("strong", bold);
    c.insertBlock();
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.setBlockFormat(right);
    c.insertText("second");

    const QByteArray rtf = RichText::WriteRTF(doc);
    // The written RTF must be plain 7-bit ASCII. The cast matters because char may be signed, and
    // a byte such as 0xE9 would then be negative and pass the comparison.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 128);
    QTextDocument back;
    RichText::ReadRTF(rtf, back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_TRUE(back.lastBlock().blockFormat().alignment() & Qt::AlignRight);
    QTextCursor bc(back.firstBlock());
    // A block's length includes its paragraph separator, so length minus 2 is the position just
    // before the final "g" of "strong", still within the bold run.
    bc.setPosition(back.firstBlock().length() - 2);
    EXPECT_EQ(bc.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(bc.charFormat().fontUnderline());
    EXPECT_EQ(bc.charFormat().foreground().color(), QColor(0, 128, 0));
}

TEST(RichTextConvert, HtmlAndTextConversions)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b world}\\par Second}";
    const QByteArray html = RichText::RTFToHTML(rtf);
    // Paragraphs are expected as div elements, not as the p elements with attributes that Qt's own
    // HTML export writes.
    EXPECT_TRUE(html.contains("<div")) << html.constData();
    EXPECT_FALSE(html.contains("<p ")) << html.constData();
    EXPECT_TRUE(html.contains("font-weight"));

    const QByteArray back = RichText::HTMLToRTF(html);
    QTextDocument doc;
    RichText::ReadRTF(back, doc);
    EXPECT_EQ(doc.toPlainText(), "Hello world\nSecond");

    // Text: UTF-16 without byte-order mark, wrapped at 80 characters.
    QByteArray longRtf = "{\\rtf1 ";
    // Ten words of 6 characters and twenty of 7, spaces included, make 200 characters, enough to
    // force wrapping at 80.
    for (int i = 0; i < 30; ++i)
        longRtf += "word" + QByteArray::number(i) + ' ';
    longRtf += '}';
    const QString text = FromUtf16(RichText::RTFToText(longRtf));
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    for (const QString &line : text.split("\r\n"))
        EXPECT_LE(line.size(), 80);
    EXPECT_TRUE(text.startsWith("word0 word1"));

    // Plain text sources are recognised by their encoding.
    EXPECT_EQ(FromUtf16(RichText::RTFToText(QString::fromUtf8("caf\u00e9").toUtf8())), QString::fromUtf8("caf\u00e9"));
    // A lone 0xE9 at the end is not valid UTF-8, so these bytes must be read in a single-byte
    // encoding.
    EXPECT_EQ(FromUtf16(RichText::RTFToText("caf\xE9")), QString::fromUtf8("caf\u00e9"));
}

// A note of 450 KB with a format change every few characters, read into a
// document laid out as in the editor: every run arrives with its format.
// (A reader that re-lays out the paragraph per run takes minutes here.)
TEST(RichTextConvert, LargeNoteOfShortRuns)
{
    int runs = 0;
    const QByteArray rtf = RichTextSamples::AlternatingBoldRuns(450 * 1024, &runs);
    QTextDocument doc;
    doc.setTextWidth(600);
    // Asking for the layout ensures that one exists before reading, so the insertions run against
    // a document that is laid out.
    ASSERT_NE(doc.documentLayout(), nullptr);
    RichText::ReadRTF(rtf, doc);
    QString expected;
    // Mirrors the generator: even runs are bold. The space after \b0 only ends the control word,
    // so the text reads "boldplain boldplain ".
    for (int i = 0; i < runs; ++i)
        expected += i % 2 == 0 ? QStringLiteral("bold") : QStringLiteral("plain ");
    EXPECT_EQ(doc.firstBlock().text(), expected);
    // Loading a note must not leave a step that the user could undo.
    EXPECT_FALSE(doc.isUndoAvailable());
    int boldRuns = 0;
    for (auto it = doc.firstBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().fontWeight() == QFont::Bold) {
            ++boldRuns;
            EXPECT_EQ(it.fragment().text(), QStringLiteral("bold"));
        }
    // Bold comes first, so an odd count has one bold run more: 5 runs give (5 + 1) / 2 = 3.
    EXPECT_EQ(boldRuns, (runs + 1) / 2);
    EXPECT_GT(doc.documentLayout()->documentSize().height(), 0);

    // As text the one paragraph wraps into short lines, losing no word.
    const QStringList lines = RichText::DocumentToText(doc, 80).split(QStringLiteral("\r\n"));
    // A bold and plain pair takes 17 bytes of RTF and yields 10 characters. 460800 bytes thus give
    // about 271000 characters, or nearly 3400 lines of 80.
    EXPECT_GT(lines.size(), 3000);
    for (const QString &line : lines)
        ASSERT_LE(line.size(), 80);
    // Spaces are removed on both sides because a line break may take the place of one.
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')));
}

// Cut-off escapes, stray and deeply nested groups: each note reads without fault.
TEST(RichTextConvert, MalformedNotesRead)
{
    const QByteArray notes[] = {
        "{\\rtf",
        "{\\rtf1 \\'",
        "{\\rtf1 \\u-70000?\\u99999999999 x}",
        "{\\rtf1 }}}}}}{{{{",
        QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep",
    };
    for (const QByteArray &rtf : notes) {
        QTextDocument doc;
        EXPECT_NO_THROW(RichText::ReadRTF(rtf, doc)) << rtf.left(40).toStdString();
    }
}

TEST(RichTextConvert, BulletedParagraphsSurviveWritingAndReading)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Plan:"));
    c.insertBlock();
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    c.createList(bullets);
    c.insertText(QStringLiteral("Bridging 3x10"));
    c.insertBlock();
    c.insertText(QStringLiteral("Walk daily"));
    c.insertBlock();
    // insertBlock carries the list membership on to the new paragraph; a blank block format takes
    // this one out of the list again.
    c.setBlockFormat(QTextBlockFormat());
    c.insertText(QStringLiteral("Review in a week"));

    const QByteArray rtf = RichText::WriteRTF(doc);
    QTextDocument back;
    RichText::ReadRTF(rtf, back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Plan:\nBridging 3x10\nWalk daily\nReview in a week"));
    const bool listed[] = {false, true, true, false};
    int i = 0;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next(), ++i) {
        // Stops before the index can run past the four entries of listed, should reading produce
        // extra paragraphs.
        ASSERT_LT(i, 4);
        EXPECT_EQ(b.textList() != nullptr, listed[i]) << i;
    }
    // Both bullets must share one QTextList object; two lists of one item each would look alike
    // but count as separate lists.
    EXPECT_EQ(back.findBlockByNumber(1).textList(), back.findBlockByNumber(2).textList()) << "one list";
    // Stored text is compared with what the writer makes of it again: the
    // same document must always give the same bytes.
    EXPECT_EQ(RichText::WriteRTF(back), rtf);
    EXPECT_EQ(RichText::WriteRTF(doc), rtf);
}
