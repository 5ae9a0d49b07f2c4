/*
 * Converts rich text between RTF, HTML and plain text, with a QTextDocument as the meeting point
 * of every conversion. Reading walks the RTF bytes once: a stack holds the character format of the
 * open groups, text gathers in buffers, and a buffer goes into the document just before the format
 * it was written under changes. Writing goes block by block and run by run, noting fonts and
 * colours in tables as they turn up, so the header with those tables is built last and put in
 * front. Loading tells RTF from plain text by its opening bytes.
 */
#include "RichTextConvert.h"

#include "Encoding.h"
#include "Exceptions.h"
#include "IndexOrAppend.h"

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVector>
#include <cmath>

namespace RichText {

// ------------------------------------------------------------------ reader

namespace {

// The settings a group can change. An opening brace pushes a copy and the closing brace drops it,
// so the outer values return by themselves; Skip and Destination pass into nested groups the same
// way. The defaults are also what \plain goes back to.
struct TRtfState
{
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    // RTF counts font sizes in half points, so 24 is 12 pt.
    int HalfPoints = 24;
    // AddFont stores no negative number, so -1 finds no entry and the run gets no font family.
    int Font = -1;
    int Color = 0;
    int UnicodeSkip = 1;
    bool Skip = false;      // inside a destination whose text is not document text
    int Destination = 0;    // 0 text, 1 font table, 2 colour table
};

class TRtfReader
{
public:
    TRtfReader(const QByteArray &Rtf, QTextDocument &Document) : FSrc(Rtf), FCursor(&Document) {}

    // Replaces whatever the document held. The cursor is taken anew after clear(), and TEndEdit
    // refers to that same member, so the edit block is closed and the undo setting restored on
    // every way out, an exception included.
    void Run()
    {
        // One edit block for the whole note: the document lays itself out
        // once at the end instead of after every run, which made a note with
        // many format changes quadratic. Loading is no step the user undoes.
        QTextDocument *doc = FCursor.document();
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        doc->clear();
        FCursor = QTextCursor(doc);
        FCursor.beginEditBlock();
        struct TEndEdit
        {
            QTextCursor &Cursor;
            bool Undo;
            ~TEndEdit()
            {
                Cursor.endEditBlock();
                Cursor.document()->setUndoRedoEnabled(Undo);
            }
        } endEdit{FCursor, undo};
        // The base state lies under all groups, so State() has something to return even before the
        // first brace.
        FStack.push_back(TRtfState());
        while (FPos < FSrc.size()) {
            const char c = FSrc.at(FPos);
            if (c == '{') {
                ++FPos;
                // Pending text needs no flush here: the copy has the same format, and the words
                // that change it flush first.
                FStack.push_back(FStack.back());
                FGroupStart = true;
                continue;
            }
            if (c == '}') {
                ++FPos;
                EndGroup();
                continue;
            }
            if (c == '\\') {
                ControlWord();
                FGroupStart = false;
                continue;
            }
            FGroupStart = false;
            ++FPos;
            // Line ends in RTF source merely break up the file; paragraphs come from control
            // words.
            if (c == '\r' || c == '\n')
                continue;
            Text(QChar::fromLatin1(c));
        }
        // The last paragraph need not end in \par, and WriteRTF writes none there, so its text and
        // block format are put in place here.
        FlushText();
        ApplyBlockFormat();
    }

private:
    TRtfState &State() { return FStack.back(); }

    void EndGroup()
    {
        // Must come before the pop, while the state still has the format this text was written
        // under.
        FlushText();
        // Takes a font entry that closes without a semicolon. After a semicolon AddFont has
        // already reset the index to -1, so this second call stores nothing.
        if (State().Destination == 1 && FStack.size() >= 2)
            AddFont();
        // A surplus closing brace is ignored, which keeps the base state in place.
        if (FStack.size() > 1)
            FStack.pop_back();
    }

    // Ends one font table entry: "{\f2 Arial;}" stores "Arial" under 2. Text has already added the
    // semicolon to the name, so it is cut off here.
    void AddFont()
    {
        QString name = FFontName.trimmed();
        if (name.endsWith(QLatin1Char(';')))
            name.chop(1);
        if (FFontIndex >= 0 && !name.isEmpty())
            FFonts[FFontIndex] = name;
        FFontName.clear();
        FFontIndex = -1;
    }

    // Reads one backslash sequence and leaves FPos behind it. A non-letter is a symbol of a single
    // character; letters form a word with an optional signed number, which goes to Word.
    void ControlWord()
    {
        ++FPos; // backslash
        if (FPos >= FSrc.size())
            return;
        const char c = FSrc.at(FPos);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++FPos;
            switch (c) {
            case '\\': case '{': case '}':
                Text(QChar::fromLatin1(c));
                break;
            case '\'': {
                const bool ok = FPos + 2 <= FSrc.size();
                const int value = ok ? FSrc.mid(FPos, 2).toInt(nullptr, 16) : 0;
                FPos += 2;
                if (FPendingSkip > 0) {
                    --FPendingSkip;
                    break;
                }
                // The byte waits undecoded, so neighbouring bytes reach the code page together.
                FAnsi.append(static_cast<char>(value));
                break;
            }
            case '*':
                State().Skip = true; // an optional destination we do not know
                break;
            case '~':
                Text(QChar(0x00A0));
                break;
            case '-':
                break;
            case '_':
                Text(QChar(0x2011));
                break;
            // A backslash before a line end means \par. With CR LF the CR makes the paragraph and
            // Run then passes over the LF, so there is just one.
            case '\r': case '\n':
                Paragraph();
                break;
            default:
                break;
            }
            return;
        }
        const auto start = FPos;
        while (FPos < FSrc.size() && std::isalpha(static_cast<unsigned char>(FSrc.at(FPos))))
            ++FPos;
        const QByteArray word = FSrc.mid(start, FPos - start);
        bool hasParam = false;
        int param = 0;
        const auto numStart = FPos;
        if (FPos < FSrc.size() && (FSrc.at(FPos) == '-' || std::isdigit(static_cast<unsigned char>(FSrc.at(FPos))))) {
            ++FPos;
            while (FPos < FSrc.size() && std::isdigit(static_cast<unsigned char>(FSrc.at(FPos))))
                ++FPos;
            // "\fs28" gives the word "fs" with 28. A lone minus sign or a number too large for int
            // leaves hasParam false and param 0.
            param = FSrc.mid(numStart, FPos - numStart).toInt(&hasParam);
        }
        // Just one space is swallowed; a second one is document text.
        if (FPos < FSrc.size() && FSrc.at(FPos) == ' ')
            ++FPos; // the delimiter belongs to the word
        Word(word, hasParam, param);
    }

    // Acts on one control word. The order of the branches matters: words for the font and colour
    // tables come before the test that ignores everything else inside a skipped group.
    void Word(const QByteArray &w, bool hasParam, int param)
    {
        // The reference holds for the whole method because nothing called from here pushes or pops
        // a state.
        TRtfState &s = State();
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !hasParam || param != 0;
        // A bulleted paragraph says so inside its optional numbering group,
        // which is otherwise skipped.
        if (w == "pnlvlblt") {
            // Kept in the reader and not in the group state, so it outlives the numbering group
            // and still holds when the paragraph ends.
            FBullet = true;
            return;
        }
        static const char *const skipped[] = {"stylesheet", "info", "pict", "header", "footer", "headerl",
                                              "headerr", "headerf", "footerl", "footerr", "footerf", "object",
                                              "listtable", "listoverridetable", "rsidtbl", "generator",
                                              "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
                                              "datastore", "fldinst", "nonshppict", "shp", "filetbl",
                                              "revtbl", "pntext", "pntxta", "pntxtb", "bkmkstart", "bkmkend"};
        for (const char *name : skipped)
            if (w == name) {
                // Has to run before Skip is set: FlushAnsi discards its bytes in a skipped group,
                // and these may belong to the text before the group.
                FlushText();
                s.Skip = true;
                return;
            }
        if (w == "fonttbl") {
            FlushText();
            s.Destination = 1;
            // Text looks at Destination before Skip, so font names are still collected while
            // nothing reaches the document.
            s.Skip = true;
        } else if (w == "colortbl") {
            FlushText();
            s.Destination = 2;
            s.Skip = true;
            FColors.clear();
            FColorHave = false;
        } else if (s.Destination == 1 && w == "f") {
            FFontIndex = param;
            FFontName.clear();
        } else if (s.Destination == 2 && (w == "red" || w == "green" || w == "blue")) {
            FColorHave = true;
            if (w == "red") FRed = param;
            else if (w == "green") FGreen = param;
            else FBlue = param;
        } else if (s.Destination != 0 || s.Skip) {
            // From here on the words apply to document text alone, so Skip is false and
            // Destination is 0 in all branches below.
            return;
        } else if (w == "par" || w == "sect" || w == "page") {
            Paragraph();
        } else if (w == "line") {
            Text(QChar::LineSeparator);
        } else if (w == "tab") {
            Text(QLatin1Char('\t'));
        } else if (w == "cell" || w == "row") {
            // Tables are flattened: each cell becomes a paragraph, and the end of the row adds one
            // more.
            Paragraph();
        } else if (w == "pard") {
            FlushText();
            // Alignment and bullet belong to the paragraph and last until changed; closing a group
            // does not bring back earlier values.
            FAlign = Qt::AlignLeft;
            FBullet = false;
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            FlushText();
            FAlign = w == "qc" ? Qt::AlignHCenter : w == "qr" ? Qt::AlignRight : w == "qj" ? Qt::AlignJustify : Qt::AlignLeft;
        } else if (w == "plain") {
            FlushText();
            const int uc = s.UnicodeSkip;
            s = TRtfState();
            s.UnicodeSkip = uc;
        } else if (w == "b") {
            // Here and in the branches below, the flush comes first so that text already gathered
            // keeps the old format.
            FlushText(); s.Bold = on;
        } else if (w == "i") {
            FlushText(); s.Italic = on;
        } else if (w == "ul") {
            FlushText(); s.Underline = on;
        } else if (w == "ulnone") {
            FlushText(); s.Underline = false;
        } else if (w == "strike") {
            FlushText(); s.Strike = on;
        } else if (w == "fs") {
            // A missing, zero or negative size falls back to 12 pt.
            FlushText(); s.HalfPoints = hasParam && param > 0 ? param : 24;
        } else if (w == "f") {
            FlushText(); s.Font = param;
        } else if (w == "cf") {
            FlushText(); s.Color = param;
        } else if (w == "uc") {
            s.UnicodeSkip = std::max(0, param);
        } else if (w == "u") {
            FlushText();
            int code = param;
            // RTF writes the code as a signed 16-bit number: -255 becomes 65281, which is U+FF01.
            if (code < 0)
                code += 65536;
            TextNow(QChar(static_cast<char16_t>(code)));
            FPendingSkip = s.UnicodeSkip;
        } else if (w == "emdash") {
            Text(QChar(0x2014));
        } else if (w == "endash") {
            Text(QChar(0x2013));
        } else if (w == "bullet") {
            Text(QChar(0x2022));
        } else if (w == "lquote") {
            Text(QChar(0x2018));
        } else if (w == "rquote") {
            Text(QChar(0x2019));
        } else if (w == "ldblquote") {
            Text(QChar(0x201C));
        } else if (w == "rdblquote") {
            Text(QChar(0x201D));
        }
    }

    // Bytes of the ANSI code page gather until the format changes.
    void Text(QChar c)
    {
        if (FPendingSkip > 0) {
            --FPendingSkip;
            return;
        }
        TRtfState &s = State();
        if (s.Destination == 1) {
            FFontName += c;
            if (c == QLatin1Char(';'))
                AddFont();
            return;
        }
        if (s.Destination == 2) {
            if (c == QLatin1Char(';')) {
                // A semicolon closes an entry even when it is empty. ";\red255\green0\blue0;"
                // gives an invalid colour at 0, meaning automatic, and red at 1, so the indexes
                // match \cf.
                FColors.push_back(FColorHave ? QColor(FRed, FGreen, FBlue) : QColor());
                FColorHave = false;
                FRed = FGreen = FBlue = 0;
            }
            return;
        }
        if (s.Skip)
            return;
        if (c.unicode() < 128 && FAnsi.isEmpty()) {
            FText += c;
            return;
        }
        // While bytes wait to be decoded, later characters below 256 queue behind them; going
        // straight to FText they would end up in front.
        if (c.unicode() < 256 && !FAnsi.isEmpty()) {
            FAnsi.append(static_cast<char>(c.unicode()));
            return;
        }
        FlushAnsi();
        FText += c;
    }

    void TextNow(QChar c)
    {
        TRtfState &s = State();
        if (s.Skip || s.Destination != 0)
            return;
        FlushAnsi();
        FText += c;
    }

    // Decodes the waiting bytes into the place the current state names: the font name, the
    // document text or, in a skipped group, nowhere.
    void FlushAnsi()
    {
        if (FAnsi.isEmpty())
            return;
        const TRtfState &s = State();
        const QString decoded = TEncoding::ANSI()->GetString(FAnsi);
        FAnsi.clear();
        if (s.Destination == 1) {
            FFontName += decoded;
            return;
        }
        if (s.Skip || s.Destination != 0)
            return;
        FText += decoded;
    }

    // Inserts the gathered text as one run in the format of the current state, so it must be
    // called before that state changes.
    void FlushText()
    {
        FlushAnsi();
        if (FText.isEmpty())
            return;
        const TRtfState &s = State();
        QTextCharFormat f;
        f.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.Italic);
        f.setFontUnderline(s.Underline);
        f.setFontStrikeOut(s.Strike);
        f.setFontPointSize(s.HalfPoints / 2.0);
        if (FFonts.contains(s.Font))
            f.setFontFamilies({FFonts.value(s.Font)});
        // Index 0, an index outside the table and an empty entry all leave the run without a
        // colour of its own.
        if (s.Color > 0 && s.Color < FColors.size() && FColors.at(s.Color).isValid())
            f.setForeground(FColors.at(s.Color));
        FCursor.insertText(FText, f);
        FText.clear();
    }

    // Gives the current block its alignment and list membership. It runs when the paragraph ends,
    // because the words that set these may come anywhere before that.
    void ApplyBlockFormat()
    {
        QTextBlockFormat bf = FCursor.blockFormat();
        bf.setAlignment(FAlign);
        FCursor.setBlockFormat(bf);
        // Consecutive bulleted paragraphs form one list.
        if (!FBullet) {
            // A new paragraph takes over the list of the one before it.
            if (QTextList *inherited = FCursor.block().textList()) {
                inherited->remove(FCursor.block());
                QTextBlockFormat plain = FCursor.blockFormat();
                // QTextList::remove adds the list's indent to the block to keep it where it stood,
                // so the indent is set back to 0.
                plain.setIndent(0);
                FCursor.setBlockFormat(plain);
            }
            // The next bulleted paragraph then starts a list of its own.
            FList = nullptr;
        } else if (FList) {
            FList->add(FCursor.block());
        } else {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            FList = FCursor.createList(list);
        }
    }

    void Paragraph()
    {
        // ControlWord calls this directly for a backslash at a line end, without passing the test
        // in Word.
        if (State().Skip || State().Destination != 0)
            return;
        FlushText();
        ApplyBlockFormat();
        // Comes last, since the new block copies the format and list of the one just finished.
        FCursor.insertBlock();
    }

    // Held by reference: the bytes must outlive the reader.
    const QByteArray &FSrc;
    qsizetype FPos = 0;
    QTextCursor FCursor;
    QVector<TRtfState> FStack;
    QString FText;
    QByteArray FAnsi;
    int FPendingSkip = 0;
    bool FGroupStart = false;
    Qt::Alignment FAlign = Qt::AlignLeft;
    bool FBullet = false;
    QTextList *FList = nullptr;
    // Keyed by the number in \f, which need not be consecutive.
    QHash<int, QString> FFonts;
    QString FFontName;
    int FFontIndex = -1;
    QVector<QColor> FColors;
    bool FColorHave = false;
    int FRed = 0, FGreen = 0, FBlue = 0;
};

} // namespace

void ReadRTF(const QByteArray &Rtf, QTextDocument &Document)
{
    // Checked before the reader clears anything, so the document is unchanged when this throws.
    // White space in front is allowed.
    if (!Rtf.trimmed().startsWith("{\\rtf"))
        throw EConvertError(QStringLiteral("Not an RTF document"));
    TRtfReader(Rtf, Document).Run();
}

// ------------------------------------------------------------------ writer

static QByteArray EscapeRTF(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            // The space ends the control word; without it a following letter would be read as part
            // of the word.
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 32 && u < 128) {
            out += static_cast<char>(u);
        } else if (u < 32) {
            // The remaining control characters have no counterpart here and are dropped.
            continue;
        } else {
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

namespace RichTextConvertLocal {

// The font and colour tables a document's runs name, in order of first use.
struct TRtfTables
{
    QStringList Fonts;
    QList<QRgb> Colors;

    int FontIndex(const QString &family) { return IndexOrAppend(Fonts, family); }
    int ColorIndex(const QColor &c) { return IndexOrAppend(Colors, c.rgb()) + 1; } // entry 0 is the automatic colour
    // Call it after the body is finished, when the tables are complete. It leaves the outermost
    // group open for WriteRTF to close. The first semicolon in the colour table is the empty entry
    // 0, which is why ColorIndex starts at 1.
    QByteArray Header() const
    {
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
        for (int i = 0; i < Fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + ' ' + EscapeRTF(Fonts.at(i)) + ";}";
        out += "}\r\n{\\colortbl ;";
        for (const QRgb c : Colors)
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                   QByteArray::number(qBlue(c)) + ';';
        out += "}\r\n";
        return out;
    }
};

// A paragraph's opening: alignment and, for a list item, its bullet.
QByteArray ParagraphOpening(const QTextBlock &block, TRtfTables &tables)
{
    // \pard clears the previous paragraph's settings, so left alignment needs no word.
    QByteArray body = "\\pard";
    const Qt::Alignment a = block.blockFormat().alignment();
    if (a & Qt::AlignHCenter)
        body += "\\qc";
    else if (a & Qt::AlignRight)
        body += "\\qr";
    else if (a & Qt::AlignJustify)
        body += "\\qj";
    if (block.textList()) {
        // A bullet as word processors write one: the numbering group for
        // readers that know it, the bullet's text for those that do not.
        const QByteArray symbol = QByteArray::number(tables.FontIndex(QStringLiteral("Symbol")));
        // Our own reader skips the \pntext group and recognises the bullet by \pnlvlblt. The text
        // is indented by 720 twips, and the first line starts 360 further left to make room for
        // the bullet.
        body += "{\\pntext\\f" + symbol + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + symbol +
                "\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720";
    }
    body += ' ';
    return body;
}

// One run of text as a group of its own with its font, size, style and colour.
QByteArray FragmentRTF(const QTextFragment &frag, const QTextDocument &Document, const QString &defaultFamily,
                       TRtfTables &tables)
{
    const QTextCharFormat f = frag.charFormat();
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? defaultFamily : families.first();
    double size = f.fontPointSize();
    // A run without a point size takes the document's default; that is -1 when the default font is
    // set in pixels, and then 12 is used.
    if (size <= 0)
        size = Document.defaultFont().pointSizeF() > 0 ? Document.defaultFont().pointSizeF() : 12;
    QByteArray body = "{\\f" + QByteArray::number(tables.FontIndex(family));
    // Rounded to whole half points: 10.5 pt gives \fs21.
    body += "\\fs" + QByteArray::number(static_cast<int>(std::lround(size * 2)));
    if (f.fontWeight() >= QFont::Bold)
        body += "\\b";
    if (f.fontItalic())
        body += "\\i";
    if (f.fontUnderline())
        body += "\\ul";
    if (f.fontStrikeOut())
        body += "\\strike";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        body += "\\cf" + QByteArray::number(tables.ColorIndex(f.foreground().color()));
    body += ' ';
    QString text = frag.text();
    text.remove(QChar::ObjectReplacementCharacter); // pictures are not carried
    body += EscapeRTF(text);
    body += '}';
    return body;
}

} // namespace RichTextConvertLocal

QByteArray WriteRTF(const QTextDocument &Document)
{
    using namespace RichTextConvertLocal;
    TRtfTables tables;
    const QString defaultFamily = Document.defaultFont().family();
    // Registered first so that it becomes font 0, the one \deff0 names.
    tables.FontIndex(defaultFamily);

    QByteArray body;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        body += ParagraphOpening(block, tables);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                body += FragmentRTF(frag, Document, defaultFamily, tables);
        }
        // \par stands between paragraphs; one after the last would add an empty paragraph on
        // reading.
        if (block.next().isValid())
            body += "\\par\r\n";
    }
    return tables.Header() + body + "}\r\n";
}

// ------------------------------------------------------------------ loading

static QString DecodePlainText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return TEncoding::Unicode()->GetString(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return TEncoding::BigEndianUnicode()->GetString(bytes.mid(2));
    // Valid UTF-8 survives the round trip; a cut-off sequence at the end does not.
    const QString text = QString::fromUtf8(bytes);
    // A lone byte E9 decodes to U+FFFD, which encodes as EF BF BD and so differs, and the text is
    // then read in the ANSI code page. Plain ASCII passes here.
    if (text.toUtf8() == bytes)
        return text;
    return TEncoding::ANSI()->GetString(bytes);
}

void LoadRichText(const QByteArray &Source, QTextDocument &Document)
{
    // The same test as in ReadRTF, so its exception cannot arise from here.
    if (Source.trimmed().startsWith("{\\rtf"))
        ReadRTF(Source, Document);
    else
        Document.setPlainText(DecodePlainText(Source));
}

QByteArray DocumentToHTML(const QTextDocument &Document)
{
    QString html = Document.toHtml();
    // Paragraphs travel as div elements everywhere the client writes HTML.
    static const QRegularExpression open(QStringLiteral("<p(\\s|>)"));
    // The character after "<p" must be a space or the closing bracket, and \1 puts it back: "<p
    // style" becomes "<div style", while "<pre" stays as it is.
    html.replace(open, QStringLiteral("<div\\1"));
    html.replace(QStringLiteral("</p>"), QStringLiteral("</div>"));
    return html.toUtf8();
}

// Walks the line by position: cutting off the rest at every wrap made one
// long paragraph quadratic.
static void WrapLine(const QString &line, int width, QStringList &out)
{
    // A view into the caller's line; each piece is copied out by toString. Width must be above 0
    // or the loop would not advance, which DocumentToText ensures.
    QStringView rest(line);
    while (rest.size() > width) {
        // Looks one character past the width so that a word ending exactly there still fits:
        // "hello world" at 5 finds the space at 5 and gives "hello" and "world".
        auto cut = rest.left(width + 1).lastIndexOf(QLatin1Char(' '));
        // With no space, or just one at the very start, the line is cut at full width and no
        // character is lost.
        if (cut <= 0) {
            out.append(rest.left(width).toString());
            rest = rest.mid(width);
            continue;
        }
        out.append(rest.left(cut).toString());
        rest = rest.mid(cut + 1);
    }
    // Also appends an empty rest, so blank lines of the document survive.
    out.append(rest.toString());
}

QString DocumentToText(const QTextDocument &Document, int Width)
{
    QString plain = Document.toPlainText();
    plain.remove(QChar::ObjectReplacementCharacter);
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::Nbsp, QLatin1Char(' '));
    QStringList lines;
    for (const QString &line : plain.split(QLatin1Char('\n')))
        WrapLine(line, Width > 0 ? Width : 80, lines);
    // CR LF stands between lines, with none after the last.
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray HTMLToRTF(const QByteArray &Html)
{
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(Html));
    return WriteRTF(doc);
}

QByteArray RTFToHTML(const QByteArray &Source)
{
    QTextDocument doc;
    // Plain text is accepted here as well, since LoadRichText decides by content.
    LoadRichText(Source, doc);
    return DocumentToHTML(doc);
}

QByteArray RTFToText(const QByteArray &Source)
{
    QTextDocument doc;
    LoadRichText(Source, doc);
    const QString text = DocumentToText(doc, 80);
    return TEncoding::Unicode()->GetBytes(text);
}

} // namespace RichText
