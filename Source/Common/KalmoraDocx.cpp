/*
 * Fills the bookmarks of a Word template and saves the result as a new DOCX package. Opening a
 * file unpacks its main part and turns the XML into a flat list of tokens, which Link joins by
 * index: start to end, child to parent. A fill builds a new list around the replaced range and
 * links it again, because the indices only fit the list they were computed on. Saving writes the
 * tokens as XML into a copy of the opened file, so that file must still be on disk.
 */
#include "KalmoraDocx.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamWriter>

#include <zip.h>

namespace KalmoraDocx {

const QString MainNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString MainPart = QStringLiteral("word/document.xml");

bool IsBookmarkMark(const TKalmoraXmlToken &AToken, const QString &AStartName, const QString &AEndName)
{
    return AToken.Type == QXmlStreamReader::StartElement && (AToken.Name == AStartName || AToken.Name == AEndName);
}

// Characters XML 1.0 allows, surrogate pairs kept whole.
QString XmlSafe(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        // Both halves of a pair are copied in one step and the index moves past the second, which
        // would otherwise be dropped as a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate()) {
            out += c;
            out += AText.at(++i);
            continue;
        }
        const ushort u = c.unicode();
        // Drops a surrogate without its partner, 0xFFFE, 0xFFFF and control characters other than
        // tab, LF and CR: "A", 0x07, "B" becomes "AB".
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
            continue;
        out += c;
    }
    return out;
}

// Match and Parent stay -1 here and mean nothing until Link has run over the finished list.
TKalmoraXmlToken Element(QXmlStreamReader::TokenType AType, const QString &AName)
{
    TKalmoraXmlToken t;
    t.Type = AType;
    t.Name = AName;
    return t;
}

void AppendEmpty(std::vector<TKalmoraXmlToken> &AOut, const QString &AName)
{
    AOut.push_back(Element(QXmlStreamReader::StartElement, AName));
    AOut.push_back(Element(QXmlStreamReader::EndElement, AName));
}

// Discards instead of closing, so an archive left behind by an exception is dropped without
// writing changes to it. After a successful zip_close the handle must be released, since the
// archive no longer exists then.
struct TZipCloser
{
    void operator()(zip_t *AZip) const
    {
        if (AZip)
            zip_discard(AZip);
    }
};
using TZipHandle = std::unique_ptr<zip_t, TZipCloser>;

TZipHandle OpenZip(const QString &AFileName, int AFlags)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), AFlags, &error);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw Exception(QStringLiteral("The file \"%1\" is not a DOCX document: %2").arg(AFileName, reason));
    }
    return TZipHandle(zip);
}

} // namespace KalmoraDocx

// ------------------------------------------------------------------ document

void TKalmoraDocxDocument::Load(const QByteArray &AXml)
{
    FTokens.clear();
    QXmlStreamReader reader(AXml);
    // Names stay as written so that the copy keeps every prefix and declaration.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartDocument) {
            FVersion = reader.documentVersion().toString();
            // isStandaloneDocument gives false both for "no" and for a missing declaration, so the
            // head of the raw text decides whether Save writes one at all.
            FHasStandalone = AXml.left(200).contains("standalone");
            FStandalone = reader.isStandaloneDocument();
            continue;
        }
        if (type == QXmlStreamReader::Invalid || type == QXmlStreamReader::EndDocument || type == QXmlStreamReader::DTD)
            continue;
        TKalmoraXmlToken t;
        t.Type = type;
        // The reader's strings are views that last only until the next readNext, hence the copies.
        t.Name = reader.qualifiedName().toString();
        if (type == QXmlStreamReader::StartElement)
            t.Attributes = reader.attributes();
        if (type == QXmlStreamReader::Characters || type == QXmlStreamReader::Comment)
            t.Text = reader.text().toString();
        if (type == QXmlStreamReader::ProcessingInstruction) {
            t.Name = reader.processingInstructionTarget().toString();
            t.Text = reader.processingInstructionData().toString();
        }
        t.CData = reader.isCDATA();
        FTokens.push_back(std::move(t));
    }
    if (reader.hasError())
        throw Exception(QStringLiteral("The document part is not well-formed XML: %1 (line %2)")
                            .arg(reader.errorString())
                            .arg(reader.lineNumber()));
    Link(FTokens);
    FPrefix = QStringLiteral("w:");
    // The first token's declarations tell which prefix stands for the main namespace: xmlns:x
    // gives "x:" (6 is the length of "xmlns:"), and a plain xmlns gives an empty prefix. Without a
    // match "w:" stays.
    if (!FTokens.empty())
        for (const QXmlStreamAttribute &a : std::as_const(FTokens.front().Attributes))
            if (a.value() == KalmoraDocx::MainNamespace && a.qualifiedName().startsWith(QLatin1String("xmlns")))
                FPrefix = a.qualifiedName() == QLatin1String("xmlns") ? QString()
                                                                      : a.qualifiedName().mid(6).toString() + QLatin1Char(':');
}

void TKalmoraDocxDocument::Link(std::vector<TKalmoraXmlToken> &ATokens)
{
    // Holds the start indices of the elements still open. For p start, r start, r end, p end,
    // numbered 0 to 3, Match pairs 0 with 3 and 1 with 2; Parent is 0 for tokens 1 and 2, and -1
    // for 0 and 3.
    std::vector<int> open;
    for (int i = 0; i < int(ATokens.size()); ++i) {
        TKalmoraXmlToken &t = ATokens[size_t(i)];
        t.Parent = open.empty() ? -1 : open.back();
        t.Match = -1;
        if (t.Type == QXmlStreamReader::StartElement) {
            open.push_back(i);
        } else if (t.Type == QXmlStreamReader::EndElement && !open.empty()) {
            t.Parent = ATokens[size_t(open.back())].Parent;
            t.Match = open.back();
            ATokens[size_t(open.back())].Match = i;
            open.pop_back();
        }
    }
}

QByteArray TKalmoraDocxDocument::Save() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    if (FHasStandalone)
        writer.writeStartDocument(FVersion, FStandalone);
    else
        writer.writeStartDocument(FVersion);
    for (const TKalmoraXmlToken &t : FTokens) {
        switch (t.Type) {
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(t.Name);
            for (const QXmlStreamAttribute &a : t.Attributes)
                writer.writeAttribute(a.qualifiedName().toString(), KalmoraDocx::XmlSafe(a.value().toString()));
            break;
        case QXmlStreamReader::EndElement:
            // The writer closes the innermost open element whatever the token's name, so starts
            // and ends in the list must balance.
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (t.CData)
                writer.writeCDATA(t.Text);
            else
                writer.writeCharacters(KalmoraDocx::XmlSafe(t.Text));
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(t.Text);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(t.Name, t.Text);
            break;
        default:
            break;
        }
    }
    writer.writeEndDocument();
    return out;
}

QStringList TKalmoraDocxDocument::BookmarkNames() const
{
    QStringList names;
    const QString start = W("bookmarkStart"), name = W("name");
    for (const TKalmoraXmlToken &t : FTokens)
        if (t.Type == QXmlStreamReader::StartElement && t.Name == start) {
            const QString n = t.Attributes.value(name).toString();
            if (!n.isEmpty() && !n.startsWith(QLatin1Char('_')))
                names << n;
        }
    return names;
}

// Returns the index of the start token, or -1. With several matches the first in document order
// wins.
int TKalmoraDocxDocument::FindBookmarkStart(const QString &AName) const
{
    const QString start = W("bookmarkStart"), name = W("name"), wanted = AName.toUpper();
    for (int i = 0; i < int(FTokens.size()); ++i) {
        const TKalmoraXmlToken &t = FTokens[size_t(i)];
        if (t.Type == QXmlStreamReader::StartElement && t.Name == start
            && t.Attributes.value(name).toString().toUpper() == wanted)
            return i;
    }
    return -1;
}

// An end mark carries the id of its start but no name, so the pair is matched by id. The search
// begins behind the start mark's own end token; -1 means no matching end follows.
int TKalmoraDocxDocument::FindBookmarkEnd(int AStart) const
{
    const QString end = W("bookmarkEnd"), id = W("id");
    const QString wanted = FTokens[size_t(AStart)].Attributes.value(id).toString();
    for (int i = FTokens[size_t(AStart)].Match + 1; i < int(FTokens.size()); ++i) {
        const TKalmoraXmlToken &t = FTokens[size_t(i)];
        if (t.Type == QXmlStreamReader::StartElement && t.Name == end && t.Attributes.value(id).toString() == wanted)
            return i;
    }
    return -1;
}

// Climbs the Parent links to the root. A bookmark can also start between paragraphs, where a bare
// run is not allowed; FillBookmark then asks for a wrapping paragraph.
bool TKalmoraDocxDocument::InsideParagraph(int AIndex) const
{
    for (int p = FTokens[size_t(AIndex)].Parent; p >= 0; p = FTokens[size_t(p)].Parent)
        if (FTokens[size_t(p)].Name == W("p"))
            return true;
    return false;
}

// The run takes the formatting of the first run the bookmark held.
void TKalmoraDocxDocument::AppendRun(std::vector<TKalmoraXmlToken> &AOut, int ARangeStart, int ARangeEnd,
                                     const QString &AValue, bool AWrapInParagraph) const
{
    using Token = QXmlStreamReader::TokenType;
    // AOut must be another list than FTokens, since tokens are inserted from one into the other.
    // The copies carry old indices until Link runs.
    if (AWrapInParagraph)
        AOut.push_back(KalmoraDocx::Element(Token::StartElement, W("p")));
    AOut.push_back(KalmoraDocx::Element(Token::StartElement, W("r")));
    for (int i = ARangeStart; i < ARangeEnd; ++i) {
        const TKalmoraXmlToken &t = FTokens[size_t(i)];
        // Only properties directly under a run count: a paragraph's own rPr sits in pPr and
        // describes the paragraph mark. They go first in the run, as the format demands.
        if (t.Type == Token::StartElement && t.Name == W("rPr") && t.Parent >= 0 && FTokens[size_t(t.Parent)].Name == W("r")) {
            AOut.insert(AOut.end(), FTokens.begin() + i, FTokens.begin() + t.Match + 1);
            break;
        }
    }
    QString value = KalmoraDocx::XmlSafe(AValue);
    // CR LF is folded first; the other way round it would become two breaks.
    value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The value A, tab, B, CR LF, C gives text A, a tab element, text B, a break, text C. An empty
    // value gives a run without text, which empties the bookmark.
    const QStringList lines = value.split(QLatin1Char('\n'));
    for (int l = 0; l < lines.size(); ++l) {
        if (l > 0)
            KalmoraDocx::AppendEmpty(AOut, W("br"));
        const QStringList pieces = lines[l].split(QLatin1Char('\t'));
        for (int p = 0; p < pieces.size(); ++p) {
            if (p > 0)
                KalmoraDocx::AppendEmpty(AOut, W("tab"));
            if (pieces[p].isEmpty())
                continue;
            TKalmoraXmlToken text = KalmoraDocx::Element(Token::StartElement, W("t"));
            // Without this Word drops leading and trailing spaces of the text.
            text.Attributes.append(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            AOut.push_back(text);
            TKalmoraXmlToken chars = KalmoraDocx::Element(Token::Characters, QString());
            chars.Text = pieces[p];
            AOut.push_back(chars);
            AOut.push_back(KalmoraDocx::Element(Token::EndElement, W("t")));
        }
    }
    AOut.push_back(KalmoraDocx::Element(Token::EndElement, W("r")));
    if (AWrapInParagraph)
        AOut.push_back(KalmoraDocx::Element(Token::EndElement, W("p")));
}

// What of the old content stays: the elements the range only partly covers
// (the paragraph or cell it ends in, with their properties), and every other
// bookmark's marks.
void TKalmoraDocxDocument::AppendRange(std::vector<TKalmoraXmlToken> &AOut, int ARangeStart, int ARangeEnd) const
{
    using Token = QXmlStreamReader::TokenType;
    const QString start = W("bookmarkStart"), end = W("bookmarkEnd");
    const auto keptAncestor = [&](int AIndex) {
        return AIndex >= ARangeStart && AIndex < ARangeEnd && FTokens[size_t(AIndex)].Match >= ARangeEnd;
    };
    // A range from the middle of paragraph 1 into paragraph 3 keeps the end of 1, the start of 3
    // and the pPr of 3. Paragraph 2 and the runs in the range go, apart from bookmark marks in
    // them. Starts and ends thus stay balanced.
    for (int i = ARangeStart; i < ARangeEnd; ++i) {
        const TKalmoraXmlToken &t = FTokens[size_t(i)];
        if (t.Type == Token::EndElement) {
            // Elements wholly inside the range are jumped over below, so an end met here belongs
            // to a start before the range.
            if (t.Match < ARangeStart) // closes an element the bookmark starts in
                AOut.push_back(t);
            continue;
        }
        if (t.Type != Token::StartElement)
            continue;
        if (t.Match >= ARangeEnd) { // opens the element the bookmark ends in
            AOut.push_back(t);
            continue;
        }
        // Properties such as pPr or tcPr survive only for an element that itself survives; those
        // of a removed paragraph go with it.
        const bool properties = t.Name.endsWith(QLatin1String("Pr")) && keptAncestor(t.Parent);
        if (properties) {
            AOut.insert(AOut.end(), FTokens.begin() + i, FTokens.begin() + t.Match + 1);
        } else {
            // The scan includes the element itself, so a mark lying directly in the range is kept
            // as well.
            for (int j = i; j <= t.Match; ++j)
                if (KalmoraDocx::IsBookmarkMark(FTokens[size_t(j)], start, end))
                    AOut.insert(AOut.end(), FTokens.begin() + j, FTokens.begin() + FTokens[size_t(j)].Match + 1);
        }
        i = t.Match;
    }
}

bool TKalmoraDocxDocument::FillBookmark(const QString &AName, const QString &AValue)
{
    const int start = FindBookmarkStart(AName);
    if (start < 0)
        return false;
    // The bookmark's own marks lie outside the replaced range, so they remain and the bookmark can
    // be filled again.
    const int afterStart = FTokens[size_t(start)].Match + 1;
    int end = FindBookmarkEnd(start);
    // Without an end mark the range is empty: the run is inserted behind the start mark and
    // nothing is removed.
    if (end < 0)
        end = afterStart;
    std::vector<TKalmoraXmlToken> out(FTokens.begin(), FTokens.begin() + afterStart);
    // The run comes before the kept marks, so a bookmark lying wholly in the range ends up empty
    // behind it.
    AppendRun(out, afterStart, end, AValue, !InsideParagraph(start));
    AppendRange(out, afterStart, end);
    out.insert(out.end(), FTokens.begin() + end, FTokens.end());
    // Indices shift with the replaced part; relinking before the swap keeps stale links out of
    // FTokens.
    Link(out);
    FTokens = std::move(out);
    return true;
}

// ---------------------------------------------------------------- processor

QByteArray ReadZipEntry(const QString &AFileName, const QString &AEntry)
{
    KalmoraDocx::TZipHandle zip = KalmoraDocx::OpenZip(AFileName, ZIP_RDONLY);
    const QByteArray entry = AEntry.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_file_t *file = zip_stat(zip.get(), entry.constData(), 0, &stat) == 0 ? zip_fopen(zip.get(), entry.constData(), 0)
                                                                            : nullptr;
    if (!file || !(stat.valid & ZIP_STAT_SIZE))
        throw Exception(QStringLiteral("The file \"%1\" has no part \"%2\".").arg(AFileName, AEntry));
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    // Closed before the length check, so a short read that raises does not leave the entry open.
    zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        throw Exception(QStringLiteral("The part \"%2\" of \"%1\" could not be read.").arg(AFileName, AEntry));
    return data;
}

void TKalmoraDocxProcessor::Open(const QString &AFileName)
{
    // Loaded into a new object first: when reading or parsing raises, the document open before and
    // its name stay in place.
    auto document = std::make_unique<TKalmoraDocxDocument>();
    document->Load(ReadZipEntry(AFileName, KalmoraDocx::MainPart));
    FDocument = std::move(document);
    FFileName = AFileName;
}

void TKalmoraDocxProcessor::CheckOpen() const
{
    if (!FDocument)
        throw Exception(QStringLiteral("No document is open."));
}

int TKalmoraDocxProcessor::BookmarkCount()
{
    CheckOpen();
    return int(FDocument->BookmarkNames().size());
}

QString TKalmoraDocxProcessor::BookmarkName(int AIndex)
{
    CheckOpen();
    const QStringList names = FDocument->BookmarkNames();
    if (AIndex < 1 || AIndex > names.size())
        throw Exception(QStringLiteral("The requested member of the collection does not exist."));
    return names[AIndex - 1];
}

void TKalmoraDocxProcessor::FillBookmark(int AIndex, const QString &AValue)
{
    // A fill keeps the start marks in their order, so positions stay valid while a caller works
    // through them.
    FDocument->FillBookmark(BookmarkName(AIndex), AValue);
}

// The copy is made next to the target and renamed into place, so a failed
// save never leaves half a document under the target's name.
void TKalmoraDocxProcessor::SaveAs(const QString &AFileName)
{
    CheckOpen();
    const QByteArray xml = FDocument->Save();
    const QString part = AFileName + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover from an earlier attempt has to go first.
    QFile::remove(part);
    if (!QFile::copy(FFileName, part))
        throw Exception(QStringLiteral("The document could not be copied to \"%1\".").arg(part));
    // A filled document holds a client's particulars: readable by this user only.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    // Errors are gathered as text so that the archive is closed at the end of the block, before
    // the part file is renamed or removed.
    QString failure;
    {
        KalmoraDocx::TZipHandle zip = KalmoraDocx::OpenZip(part, 0);
        const zip_int64_t index = zip_name_locate(zip.get(), KalmoraDocx::MainPart.toUtf8().constData(), 0);
        // The buffer is not copied (last argument 0) and is read during zip_close, so xml must
        // outlive the handle.
        zip_source_t *source = zip_source_buffer(zip.get(), xml.constData(), zip_uint64_t(xml.size()), 0);
        if (index < 0 || !source || zip_file_replace(zip.get(), zip_uint64_t(index), source, 0) != 0) {
            // The archive takes over the source only when the replacement succeeds.
            if (source)
                zip_source_free(source);
            failure = QString::fromUtf8(zip_strerror(zip.get()));
        } else if (zip_close(zip.get()) != 0) {
            // A failed zip_close leaves the archive for the handle to discard; after a successful
            // one it is gone, so the handle lets go of it.
            failure = QString::fromUtf8(zip_strerror(zip.get()));
        } else {
            (void)zip.release();
        }
    }
    // QFile::rename refuses an existing target, so that is removed first, and only once the new
    // archive is written without error.
    if (failure.isEmpty() && QFileInfo::exists(AFileName) && !QFile::remove(AFileName))
        failure = QStringLiteral("the existing file could not be replaced");
    if (failure.isEmpty() && !QFile::rename(part, AFileName))
        failure = QStringLiteral("the file could not be renamed");
    if (!failure.isEmpty()) {
        QFile::remove(part);
        throw Exception(QStringLiteral("The document could not be saved as \"%1\": %2").arg(AFileName, failure));
    }
}

void TKalmoraDocxProcessor::Quit()
{
    FDocument.reset();
    FFileName.clear();
}
