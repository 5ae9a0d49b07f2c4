// The word processor behind Word templates: the steps a template fill takes
// (open, bookmark count and names, fill a bookmark, save as, quit) and our
// own implementation of them on DOCX packages.
#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

// The automation steps, in the terms the template engine uses. Bookmarks are
// counted from 1 in document order.
class TKalmoraWordProcessor
{
public:
    virtual ~TKalmoraWordProcessor() = default;
    virtual void Open(const QString &AFileName) = 0;
    virtual int BookmarkCount() = 0;
    virtual QString BookmarkName(int AIndex) = 0;
    // Replaces the bookmark's content by AValue; the bookmark stays.
    virtual void FillBookmark(int AIndex, const QString &AValue) = 0;
    virtual void SaveAs(const QString &AFileName) = 0;
    virtual void Quit() = 0;
};

// One node event of an XML document as read, with the positions of its
// partner (start <-> end) and its parent element's start.
struct TKalmoraXmlToken
{
    QXmlStreamReader::TokenType Type = QXmlStreamReader::NoToken;
    QString Name;
    QXmlStreamAttributes Attributes;
    QString Text;
    bool CData = false;
    int Match = -1;
    int Parent = -1;
};

// The main part of a DOCX package ("word/document.xml") as tokens, and the
// bookmark edits on it. Bookmarks whose names start with "_" are the word
// processor's own (the last edit position, tables of contents) and are not
// listed.
class TKalmoraDocxDocument
{
public:
    // Raises on text that is not well-formed XML.
    void Load(const QByteArray &AXml);
    QByteArray Save() const;

    QStringList BookmarkNames() const;
    // Replaces the content between the bookmark's start and end by one run
    // holding AValue (line breaks become breaks, tabs tabs, characters XML
    // forbids are dropped). Other bookmarks' marks inside are kept, and so
    // are the paragraphs and cells the range starts or ends in. False when the
    // document has no bookmark of that name (compared upper-case).
    bool FillBookmark(const QString &AName, const QString &AValue);

private:
    QString W(const char *ALocalName) const { return FPrefix + QLatin1String(ALocalName); }
    int FindBookmarkStart(const QString &AName) const;
    int FindBookmarkEnd(int AStart) const;
    bool InsideParagraph(int AIndex) const;
    void AppendRun(std::vector<TKalmoraXmlToken> &AOut, int ARangeStart, int ARangeEnd, const QString &AValue,
                   bool AWrapInParagraph) const;
    void AppendRange(std::vector<TKalmoraXmlToken> &AOut, int ARangeStart, int ARangeEnd) const;
    static void Link(std::vector<TKalmoraXmlToken> &ATokens);

    std::vector<TKalmoraXmlToken> FTokens;
    QString FVersion = QStringLiteral("1.0");
    bool FStandalone = false;
    bool FHasStandalone = false;
    // The prefix of the word processing namespace with its ":".
    QString FPrefix = QStringLiteral("w:");
};

// Fills templates itself: reads the package with libzip, edits its main part
// and writes a copy in which every other part is carried over unchanged.
class TKalmoraDocxProcessor : public TKalmoraWordProcessor
{
public:
    void Open(const QString &AFileName) override;
    int BookmarkCount() override;
    QString BookmarkName(int AIndex) override;
    void FillBookmark(int AIndex, const QString &AValue) override;
    void SaveAs(const QString &AFileName) override;
    void Quit() override;

private:
    void CheckOpen() const;
    QString FFileName;
    std::unique_ptr<TKalmoraDocxDocument> FDocument;
};

// Reads one part of a ZIP package; raises when the package or part is missing.
QByteArray ReadZipEntry(const QString &AFileName, const QString &AEntry);
