// Conversion of the rich text the client stores between RTF, HTML and plain
// text, on QTextDocument. The RTF side is a small reader/writer of our own
// for what the client writes: paragraphs with alignment and bullets, fonts, sizes, bold,
// italic, underline, strike-out, colours, tabs and line breaks, any Unicode
// text. Other RTF destinations (pictures, style sheets, headers) are skipped.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace RichText {

// Fills the document from RTF text.
void ReadRTF(const QByteArray &Rtf, QTextDocument &Document);
// The whole document as RTF (7-bit text; other characters as \u escapes).
QByteArray WriteRTF(const QTextDocument &Document);

// Loads RTF, or plain text whose encoding is recognised (byte-order mark,
// else UTF-8 when valid, else the ANSI code page).
void LoadRichText(const QByteArray &Source, QTextDocument &Document);

// HTML with CSS in UTF-8; paragraphs are written as div elements.
QByteArray DocumentToHTML(const QTextDocument &Document);
// The document's text with lines wrapped at Width characters.
QString DocumentToText(const QTextDocument &Document, int Width = 80);

// The conversions the client uses; each answers the destination's whole content.
QByteArray HTMLToRTF(const QByteArray &Html);
QByteArray RTFToHTML(const QByteArray &Source);
// UTF-16 LE without byte-order mark, wrapped at 80 characters.
QByteArray RTFToText(const QByteArray &Source);

} // namespace RichText
