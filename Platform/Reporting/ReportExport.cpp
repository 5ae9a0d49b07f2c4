/*
 * Writes prepared pages as PDF, XLSX, XLS or RTF, to a device or a file. A PDF is painted through
 * QPdfWriter and then reopened with qpdf, which puts in stored pages, document information and the
 * outline. Both sheet formats take their grid from Rows and their number formats from SheetFormat;
 * XLSX goes through libxlsxwriter, while XLS is assembled here as BIFF8 records inside a compound
 * file. RTF passes through a QTextDocument as a flow of tabbed lines. The PDF, XLS and RTF output
 * is complete in memory before a file is opened, whereas XLSX is written to a path first and its
 * device variant reads that file back.
 */
#include "ReportExport.h"

#include "Currency.h"
#include "IndexOrAppend.h"
#include "ReportExpression.h"
#include "ReportPages.h"
#include "RichTextConvert.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

// qpdf reads this macro while its headers are included, so it has to stand before them. The value
// 4 leaves out qpdf's old PointerHolder type in favour of std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <xlsxwriter.h>
#undef POINTERHOLDER_TRANSITION

#include <cmath>
#include <map>
#include <memory>

namespace ReportExportLocal {

// A device that is already open is written from its current position; one opened here is left
// open. A short write counts as failure.
bool WriteAll(QIODevice &device, const QByteArray &data)
{
    if (!device.isOpen() && !device.open(QIODevice::WriteOnly))
        return false;
    return device.write(data) == data.size();
}

// QSaveFile writes beside the target and replaces it on commit, so a failure leaves an existing
// file as it was. The result of write needs no test, because commit returns false after a write
// error.
bool SaveFile(const QString &fileName, const QByteArray &data)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

// A stream export written to a file only when it succeeded.
bool ToFile(const QString &fileName, const std::function<bool(QIODevice &)> &write)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!write(buffer))
        return false;
    return SaveFile(fileName, data);
}

// A tree node that points into the caller's item list; that list must not grow or go away while
// the tree is in use.
struct OutlineNode
{
    const TKOutlineItem *Item = nullptr;
    std::vector<OutlineNode> Children;
};

// newUnicodeString expects UTF-8 and picks the PDF string encoding itself.
QPDFObjectHandle Text(const QString &s)
{
    return QPDFObjectHandle::newUnicodeString(s.toStdString());
}

// Builds the document outline that QPdfWriter cannot write.
int AddOutline(QPDF &pdf, QPDFObjectHandle parent, std::vector<OutlineNode> &nodes, std::vector<QPDFPageObjectHelper> &pages,
               const std::vector<double> &heights)
{
    // Links the nodes of one level under parent and returns how many there are, without their
    // descendants. Each node's Page must already be an index into pages and heights, that is, an
    // exported page and not a report page.
    QPDFObjectHandle prev;
    QPDFObjectHandle first;
    int count = 0;
    for (auto &n : nodes) {
        auto dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        dict.replaceKey("/Title", Text(n.Item->Text));
        dict.replaceKey("/Parent", parent);
        const size_t page = size_t(n.Item->Page);
        auto dest = QPDFObjectHandle::newArray();
        dest.appendItem(pages[page].getObjectHandle());
        dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
        dest.appendItem(QPDFObjectHandle::newInteger(0));
        // Y is in millimetres from the top, PDF counts points from the bottom. On a page 279.4 mm
        // high (792 points) an item at 25.4 mm lands at 792 - 72 = 720.
        dest.appendItem(QPDFObjectHandle::newReal(heights[page] - n.Item->Y * 72.0 / 25.4, 2));
        // A null zoom keeps the magnification the reader has chosen.
        dest.appendItem(QPDFObjectHandle::newNull());
        dict.replaceKey("/Dest", dest);
        if (!n.Children.empty()) {
            const int c = AddOutline(pdf, dict, n.Children, pages, heights);
            // A negative count shows the entry closed. It covers what opening it would reveal, so
            // an entry with three children, one of which has two of its own, gets -3.
            dict.replaceKey("/Count", QPDFObjectHandle::newInteger(-c));
        }
        // Siblings form a doubly linked chain. The dictionaries are indirect objects, so keys
        // added to prev after it was linked still reach the file.
        if (prev.isInitialized()) {
            prev.replaceKey("/Next", dict);
            dict.replaceKey("/Prev", prev);
        } else {
            first = dict;
        }
        prev = dict;
        ++count;
    }
    if (first.isInitialized()) {
        parent.replaceKey("/First", first);
        parent.replaceKey("/Last", prev);
    }
    return count;
}

// The stored PDFs whose pages the output takes over; they are read until
// the output is written.
using SourcePdfs = std::map<const QByteArray *, std::unique_ptr<QPDF>>;

// Pages that came whole from a stored PDF go into the output as that PDF's
// own pages, so their text stays text. A stored page that cannot be read
// keeps its picture.
void PlaceSourcePages(QPDF &pdf, const TKPreparedPages &pages, const std::vector<int> &order, SourcePdfs &sources)
{
    QPDFPageDocumentHelper helper(pdf);
    // Taken once before the changes, so that drawn[i] stays the page painted for order[i] while
    // pages are added and removed below.
    const std::vector<QPDFPageObjectHelper> drawn = helper.getAllPages();
    for (size_t i = 0; i < order.size() && i < drawn.size(); ++i) {
        const TKPreparedPage &p = pages.Pages[size_t(order[i])];
        if (!p.SourcePdf || p.SourcePage < 0)
            continue;
        try {
            // Keyed by the address of the stored bytes, so one PDF that supplies several pages is
            // parsed once. qpdf does not copy the buffer; the prepared pages must keep it alive
            // until the output is written.
            std::unique_ptr<QPDF> &source = sources[p.SourcePdf.get()];
            if (!source) {
                source = std::make_unique<QPDF>();
                source->setSuppressWarnings(true);
                source->processMemoryFile("stored", p.SourcePdf->constData(), size_t(p.SourcePdf->size()));
            }
            const std::vector<QPDFPageObjectHelper> stored = QPDFPageDocumentHelper(*source).getAllPages();
            if (size_t(p.SourcePage) >= stored.size())
                continue;
            // The stored page goes in after the drawn one, which is then removed. The drawn page
            // is the reference for the position, so the removal has to come second.
            helper.addPageAt(stored[size_t(p.SourcePage)], false, drawn[i]);
            helper.removePage(drawn[i]);
        } catch (const std::exception &) {
            continue;
        }
    }
}

QByteArray Finish(const QByteArray &raw, const TKPreparedPages &pages, const std::vector<int> &order, const TKPdfExportOptions &o)
{
    // Declared before pdf, so it outlives it: qpdf may read the streams of the taken-over pages as
    // late as the final write.
    SourcePdfs sources;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("report", raw.constData(), size_t(raw.size()));
    PlaceSourcePages(pdf, pages, order, sources);
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // The dictionary QPdfWriter wrote is reused if there is one; an empty option below leaves its
    // entry as it is.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    auto set = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            info.replaceKey(key, Text(value));
    };
    set("/Title", o.Title);
    set("/Author", o.Author);
    set("/Subject", o.Subject);
    set("/Creator", o.Creator);
    set("/Producer", o.Producer);
    if (o.Outline && !pages.Outline.empty()) {
        // emplace keeps the first position if a report page occurs twice in the order.
        std::map<int, int> position; // report page -> exported page
        for (size_t i = 0; i < order.size(); ++i)
            position.emplace(order[i], int(i));
        std::vector<TKOutlineItem> items;
        for (const auto &it : pages.Outline) {
            auto p = position.find(it.Page);
            // Entries of pages outside the export are dropped. With report pages 4 and 6 exported,
            // an entry on page 6 moves to exported page 1.
            if (p == position.end())
                continue;
            TKOutlineItem c = it;
            c.Page = p->second;
            items.push_back(c);
        }
        if (!items.empty()) {
            std::vector<OutlineNode> roots;
            // stack[k] is the list that takes the next entry of level k. An entry cuts the stack
            // back to its own level before it is added, so no pointer into a list that may
            // reallocate is left on the stack.
            std::vector<std::vector<OutlineNode> *> stack{&roots};
            for (const auto &it : items) {
                const size_t level = size_t(qMax(0, it.Level));
                while (stack.size() > level + 1)
                    stack.pop_back();
                while (stack.size() < level + 1) {
                    // A level that skips its parent is attached as deep as the tree allows: level
                    // 2 straight after level 0 becomes a child of that level 0 entry.
                    if (stack.back()->empty())
                        break;
                    stack.push_back(&stack.back()->back().Children);
                }
                stack.back()->push_back({&it, {}});
            }
            // Read after PlaceSourcePages, so the destinations name the pages that really stay in
            // the document.
            std::vector<QPDFPageObjectHelper> pdfPages = QPDFPageDocumentHelper(pdf).getAllPages();
            std::vector<double> heights;
            for (const auto &pg : order)
                heights.push_back(pages.Pages[size_t(pg)].Size.height() * 72.0 / 25.4);
            auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            // Children start closed, so the number of top-level entries is also the number of
            // visible ones that the root has to state.
            const int count = AddOutline(pdf, outlines, roots, pdfPages, heights);
            outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
            pdf.getRoot().replaceKey("/Outlines", outlines);
            pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        }
    }
    QPDFWriter w(pdf);
    w.setOutputMemory();
    if (o.PdfA)
        w.setObjectStreamMode(qpdf_o_disable); // PDF/A-1 has no object streams
    w.write();
    auto buffer = w.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// ---- Sheets --------------------------------------------------------------

struct SheetCell
{
    // Zero-based and already final. Format is still the template's mask, which SheetFormat
    // translates when the cell is written.
    int Column = 0;
    QVariant Value;
    QString Format;
};
using SheetRow = std::vector<SheetCell>;

// Rows of the exported pages: page header from the first page only, page
// footer from the last only; columns from the cells' left edges.
std::vector<SheetRow> Rows(const TKPreparedPages &pages, const QString &ranges)
{
    const std::vector<int> order = ParsePageRanges(ranges, pages.Count());
    std::vector<const TKExportRow *> rows;
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto &r : pages.Pages[size_t(order[i])].Rows) {
            // i is the position within the export: if the third to fifth pages are exported, the
            // third page's header is the one kept.
            if (r.Kind == TKExportRowKind::PageHeader && i != 0)
                continue;
            if (r.Kind == TKExportRowKind::PageFooter && i + 1 != order.size())
                continue;
            // A row without cells would leave an empty line in the sheet.
            if (!r.Cells.empty())
                rows.push_back(&r);
        }
    std::vector<double> xs;
    for (const auto *r : rows)
        for (const auto &c : r->Cells)
            xs.push_back(c.X);
    // The scan below needs ascending edges. It measures from the edge that opened a column, not
    // from the previous cell: 10, 11.5 and 12.5 give columns at 10 and 12.5.
    std::sort(xs.begin(), xs.end());
    std::vector<double> columns; // left edges, cells within 2 mm share a column
    for (double x : xs)
        if (columns.empty() || x - columns.back() > 2.0)
            columns.push_back(x);
    std::vector<SheetRow> out;
    for (const auto *r : rows) {
        SheetRow row;
        for (const auto &c : r->Cells) {
            const auto it = std::upper_bound(columns.begin(), columns.end(), c.X + 2.0);
            const int col = qMax(0, int(it - columns.begin()) - 1);
            // Two cells in one column: the second goes to the next free one.
            int target = col;
            // Each taken column met moves the target on by one, so three cells that belong to
            // column 0 land in 0, 1 and 2.
            for (const auto &existing : row)
                if (existing.Column >= target && existing.Column == target)
                    ++target;
            row.push_back({target, c.Value, c.Format});
        }
        out.push_back(std::move(row));
    }
    return out;
}

bool IsDateValue(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime;
}

double NumberValue(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return VariantToCurrency(v).ToDouble();
    return v.toDouble();
}

// The sheet's number format for a template mask.
QString SheetFormat(const QVariant &v, const QString &mask)
{
    if (IsDateValue(v)) {
        // Without a usable mask, a date and a date-time at midnight show the day alone; other
        // times add hours and minutes.
        if (mask.isEmpty() || mask.startsWith(u'%'))
            return v.metaType().id() == QMetaType::QDate || v.toDateTime().time() == QTime(0, 0) ? QStringLiteral("mm/dd/yyyy")
                                                                                               : QStringLiteral("mm/dd/yyyy hh:mm");
        QString m = mask;
        // Template masks write minutes as nn, sheets as mm next to the hours: "hh:nn" becomes
        // "hh:mm".
        m.replace(QLatin1String("nn"), QLatin1String("mm"));
        return m;
    }
    // The part after the semicolon is for negative values: -1234.5 shows as ($1,234.50).
    if (mask == QLatin1String("%m"))
        return QStringLiteral("$#,##0.00;($#,##0.00)");
    // Other masks that start with % are not passed to the sheet. An empty result means the general
    // format, for which both writers set no number format.
    if (mask.isEmpty() || mask.startsWith(u'%'))
        return v.metaType() == QMetaType::fromType<Currency>() ? QStringLiteral("#,##0.00") : QString();
    return mask;
}

// Days since 30 December 1899, with the time as a fraction of the day: noon on 1 March 1900 is
// 61.5. From that date on the count agrees with the sheet's 1900 date system.
double SerialDate(const QVariant &v)
{
    const QDateTime d = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(d.date());
    return double(days) + d.time().msecsSinceStartOfDay() / 86400000.0;
}

// ---- BIFF8 ---------------------------------------------------------------

class Biff
{
public:
    // The stream so far. Its size is the position of the next record, which Xls relies on to patch
    // the sheet's offset.
    QByteArray Data;
    void Record(quint16 type, const QByteArray &body)
    {
        // Type, body length, body. The length has 16 bits and BIFF8 allows at most 8224 bytes in a
        // body, so callers must keep theirs below that.
        U16(Data, type);
        U16(Data, quint16(body.size()));
        Data += body;
    }
    // BIFF8 beginning of a substream of the given kind.
    void Bof(quint16 kind)
    {
        QByteArray b;
        U16(b, 0x0600);
        U16(b, kind);
        U16(b, 0x0DBB);
        U16(b, 0x07CC);
        U32(b, 0);
        U32(b, 0x06);
        Record(0x0809, b);
    }
    static void U16(QByteArray &b, quint16 v)
    {
        char c[2];
        // The format is little-endian whatever the host is.
        qToLittleEndian(v, c);
        b.append(c, 2);
    }
    static void U32(QByteArray &b, quint32 v)
    {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    }
    static void F64(QByteArray &b, double v)
    {
        quint64 bits;
        // Copies the bits of the double unchanged, without reading it through a pointer of another
        // type.
        memcpy(&bits, &v, 8);
        char c[8];
        qToLittleEndian(bits, c);
        b.append(c, 8);
    }
    // Unicode string, 16-bit characters, with an 8- or 16-bit length.
    static void Str(QByteArray &b, const QString &s, bool longLength)
    {
        // Cut so that the record fits: 4000 characters take 8000 bytes, and a text cell adds 9 for
        // position, format, length and flag. The short form is bound by its one-byte length.
        const QString t = s.left(longLength ? 4000 : 255);
        if (longLength)
            U16(b, quint16(t.size()));
        else
            b.append(char(t.size()));
        // This flag marks the characters as 16-bit, which is why the loop below writes two bytes
        // for each.
        b.append(char(1));
        for (QChar ch : t)
            U16(b, ch.unicode());
    }
};

QByteArray CompoundFile(QByteArray stream)
{
    // One stream ("Workbook") in a version 3 compound file; 4096 bytes at
    // least so it lives in regular sectors.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // Taken after the padding to 4096 but before the padding to whole sectors: a stream of 5000
    // bytes is recorded as 5000 and stored as 5120, so n is 10.
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % 512)
        stream.append(QByteArray(512 - stream.size() % 512, '\0'));
    const quint32 n = quint32(stream.size() / 512);
    quint32 f = 1;
    // The allocation table has one entry per sector, its own sectors included, and 128 entries fit
    // in a sector; hence the search for an f that covers itself. n = 126 needs 126 + 1 + 1 = 128
    // entries and f = 1, n = 127 needs f = 2.
    while ((n + 1 + f + 127) / 128 > f)
        ++f;
    // Sectors are numbered from the end of the header: the stream has 0 to n - 1, the directory n,
    // the table n + 1 onwards. The final concatenation must keep this order.
    const quint32 dirSector = n;
    const quint32 fatStart = n + 1;
    const quint32 End = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatSect = 0xFFFFFFFD;
    QByteArray h;
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(QByteArray(16, '\0'));
    Biff::U16(h, 0x003E);
    Biff::U16(h, 0x0003);
    Biff::U16(h, 0xFFFE);
    Biff::U16(h, 9);
    Biff::U16(h, 6);
    h.append(QByteArray(6, '\0'));
    Biff::U32(h, 0);         // directory sectors (version 3: 0)
    Biff::U32(h, f);         // FAT sectors
    Biff::U32(h, dirSector); // first directory sector
    Biff::U32(h, 0);
    Biff::U32(h, 4096);      // mini stream cutoff
    Biff::U32(h, End);       // mini FAT
    Biff::U32(h, 0);
    Biff::U32(h, End);       // DIFAT
    Biff::U32(h, 0);
    // The header names the table's sectors: with n = 10 and f = 1 the first slot holds 11 and the
    // rest are free.
    for (quint32 i = 0; i < 109; ++i)
        Biff::U32(h, i < f ? fatStart + i : Free);
    QByteArray dir;
    // Appends one directory entry of 128 bytes. The name sits in a fixed field of 64 bytes, and
    // its length counts bytes with the closing zero, so "Workbook" has 18.
    auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            Biff::U16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        Biff::U16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1)); // black
        Biff::U32(e, Free);
        Biff::U32(e, Free);
        Biff::U32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        Biff::U32(e, start);
        Biff::U32(e, size);
        Biff::U32(e, 0);
        dir += e;
    };
    // The root's child is given as an index into the directory; 1 is the workbook entry that
    // follows.
    entry(QStringLiteral("Root Entry"), 5, 1, End, 0);
    entry(QStringLiteral("Workbook"), 2, Free, 0, streamSize);
    // Two empty entries bring the directory to four, exactly one sector of 512 bytes.
    entry(QString(), 0, Free, Free, 0);
    entry(QString(), 0, Free, Free, 0);
    QByteArray fat;
    // Each stream sector names its successor and the last one ends the chain.
    for (quint32 i = 0; i < n; ++i)
        Biff::U32(fat, i + 1 < n ? i + 1 : End);
    Biff::U32(fat, End); // directory
    for (quint32 i = 0; i < f; ++i)
        Biff::U32(fat, FatSect);
    // The table must fill its sectors completely; entries without a sector are marked free.
    while (fat.size() < qsizetype(f * 512))
        Biff::U32(fat, Free);
    return h + stream + dir + fat;
}

// Formats in use, numbered from 164 (the first custom number).
std::vector<QString> SheetFormats(const std::vector<SheetRow> &rows)
{
    // Collected in order of first use. XlsCells looks the formats up again, so its test for
    // numbers and dates must match this one; a format first met there would have no record in the
    // globals.
    std::vector<QString> formats;
    for (const auto &r : rows)
        for (const auto &c : r)
            if (ReportValues::IsNumber(c.Value) || IsDateValue(c.Value)) {
                const QString f = SheetFormat(c.Value, c.Format);
                if (!f.isEmpty())
                    IndexOrAppend(formats, f);
            }
    return formats;
}

// Writes five equal fonts; no cell asks for another, so the whole sheet has one typeface.
void XlsFonts(Biff &g)
{
    for (int i = 0; i < 5; ++i) {
        QByteArray b;
        Biff::U16(b, 200);
        Biff::U16(b, 0);
        Biff::U16(b, 0x7FFF);
        Biff::U16(b, 400);
        Biff::U16(b, 0);
        b.append(char(0));
        b.append(char(0));
        b.append(char(0));
        b.append(char(0));
        Biff::Str(b, QStringLiteral("Arial"), false);
        g.Record(0x0031, b);
    }
}

// fmt is a number format index: 0 for general, 164 and up for those XlsFormats has written.
void XlsCellFormat(Biff &g, quint16 fmt, bool style)
{
    QByteArray b;
    Biff::U16(b, 0);
    Biff::U16(b, fmt);
    Biff::U16(b, style ? 0xFFF5 : 0x0001);
    b.append(char(0x20));
    b.append(char(0));
    b.append(char(0));
    b.append(char(style ? 0 : 0xF8));
    Biff::U32(b, 0);
    Biff::U32(b, 0);
    Biff::U16(b, 0x20C0);
    g.Record(0x00E0, b);
}

// The number formats and the cell formats: 15 style formats, 15 for general cells, 16 + i for
// format i.
void XlsFormats(Biff &g, const std::vector<QString> &formats)
{
    for (size_t i = 0; i < formats.size(); ++i) {
        QByteArray b;
        Biff::U16(b, quint16(164 + i));
        Biff::Str(b, formats[i], true);
        g.Record(0x041E, b);
    }
    // A cell format carries no number; its place in the stream is its index. A record added or
    // dropped here would shift the indexes that XlsCells writes.
    for (int i = 0; i < 15; ++i)
        XlsCellFormat(g, 0, true);
    XlsCellFormat(g, 0, false); // 15: general cells
    for (size_t i = 0; i < formats.size(); ++i)
        XlsCellFormat(g, quint16(164 + i), false); // 16 + i
}

// The workbook globals up to the sheet's entry, whose stream position the caller patches.
void XlsGlobals(Biff &g, const std::vector<QString> &formats)
{
    g.Bof(0x0005); // workbook globals
    {
        QByteArray b;
        Biff::U16(b, 1200);
        g.Record(0x0042, b); // CODEPAGE: UTF-16
    }
    {
        QByteArray b;
        for (int v : {0x0168, 0x001E, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258})
            Biff::U16(b, quint16(v));
        g.Record(0x003D, b); // WINDOW1
    }
    XlsFonts(g);
    XlsFormats(g, formats);
    {
        QByteArray b;
        Biff::U16(b, 0x8000);
        b.append(char(0));
        b.append(char(0xFF));
        g.Record(0x0293, b); // STYLE: Normal
    }
}

// The sheet's size, then its cells: numbers and dates with their format, everything else as text.
void XlsCells(Biff &g, const std::vector<SheetRow> &rows, std::vector<QString> &formats)
{
    // One past the last used column, which is how the size record states its upper bounds.
    int maxCol = 0;
    for (const auto &r : rows)
        for (const auto &c : r)
            maxCol = qMax(maxCol, c.Column + 1);
    {
        QByteArray b;
        Biff::U32(b, 0);
        Biff::U32(b, quint32(rows.size()));
        Biff::U16(b, 0);
        Biff::U16(b, quint16(maxCol));
        Biff::U16(b, 0);
        g.Record(0x0200, b); // DIMENSIONS
    }
    // A BIFF8 sheet ends at 65536 rows and 256 columns; cells beyond that are left out.
    for (size_t ri = 0; ri < rows.size() && ri < 65536; ++ri)
        for (const auto &c : rows[ri]) {
            if (c.Column > 255)
                continue;
            QByteArray b;
            Biff::U16(b, quint16(ri));
            Biff::U16(b, quint16(c.Column));
            if (ReportValues::IsNumber(c.Value) || IsDateValue(c.Value)) {
                const QString f = SheetFormat(c.Value, c.Format);
                // The first collected format is number format 164 and cell format 16, the second
                // 165 and 17; 15 is the general cell.
                Biff::U16(b, quint16(f.isEmpty() ? 15 : 16 + IndexOrAppend(formats, f)));
                Biff::F64(b, IsDateValue(c.Value) ? SerialDate(c.Value) : NumberValue(c.Value));
                g.Record(0x0203, b);
            } else {
                Biff::U16(b, 15);
                Biff::Str(b, ReportValues::ToText(c.Value), true);
                g.Record(0x0204, b);
            }
        }
}

QByteArray Xls(const TKPreparedPages &pages, const TKSheetExportOptions &o)
{
    const std::vector<SheetRow> rows = Rows(pages, o.PageNumbers);
    // The cells come after the globals in the stream, but the globals must list the formats, so
    // the rows are scanned for them first.
    std::vector<QString> formats = SheetFormats(rows);
    Biff g;
    XlsGlobals(g, formats);
    const qsizetype boundSheetPos = g.Data.size();
    {
        QByteArray b;
        Biff::U32(b, 0); // patched below
        Biff::U16(b, 0);
        Biff::Str(b, o.SheetName.left(31), false);
        g.Record(0x0085, b);
    }
    g.Record(0x000A, QByteArray());
    // Measured after the record that closes the globals, so it is the position of the worksheet's
    // opening record.
    const quint32 sheetPos = quint32(g.Data.size());
    char pos[4];
    qToLittleEndian(sheetPos, pos);
    // The offset is the first field of the sheet entry, behind 4 bytes of record type and length.
    // An entry at 1000 is patched at 1004 to 1007, and the size stays the same, so later positions
    // hold.
    g.Data.replace(boundSheetPos + 4, 4, QByteArray(pos, 4));
    g.Bof(0x0010); // worksheet
    XlsCells(g, rows, formats);
    {
        QByteArray b;
        for (int v : {0x06B6, 0, 0, 64, 0, 0, 0, 0, 0})
            Biff::U16(b, quint16(v));
        g.Record(0x023E, b); // WINDOW2
    }
    g.Record(0x000A, QByteArray());
    return CompoundFile(g.Data);
}

} // namespace ReportExportLocal

bool ExportReportPDF(const TKPreparedPages &Pages, QIODevice &Device, const TKPdfExportOptions &Options)
{
    // Indexes into Pages.Pages in the order of output. With no page selected the export fails
    // before anything is written.
    const std::vector<int> order = ParsePageRanges(Options.PageNumbers, Pages.Count());
    if (order.empty())
        return false;
    QByteArray raw;
    {
        QBuffer buffer(&raw);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(Options.Resolution);
        writer.setTitle(Options.Title);
        writer.setCreator(Options.Creator);
        if (Options.PdfA)
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        auto layoutOf = [](const TKPreparedPage &p) {
            // Portrait for every page, because Size already has the width and height as printed
            // and Landscape would swap them. ExactMatch keeps an unusual size from being rounded
            // to a standard one.
            return QPageLayout(QPageSize(p.Size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                               QMarginsF(0, 0, 0, 0));
        };
        // begin opens the first page, so its layout must be set before; for later pages it is set
        // before newPage.
        writer.setPageLayout(layoutOf(Pages.Pages[size_t(order.front())]));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        TKPaintOptions paint;
        paint.Background = Options.Background;
        for (size_t i = 0; i < order.size(); ++i) {
            const TKPreparedPage &p = Pages.Pages[size_t(order[i])];
            if (i > 0) {
                writer.setPageLayout(layoutOf(p));
                writer.newPage();
            }
            // The scale is dots per millimetre: 300 dpi gives about 11.8.
            PaintPreparedPage(painter, p, Options.Resolution / 25.4, paint);
        }
        // Completes the PDF in raw, which Finish then parses.
        painter.end();
    }
    QByteArray out;
    // qpdf reports failure by exception; the caller gets false and the device has not been
    // written.
    try {
        out = ReportExportLocal::Finish(raw, Pages, order, Options);
    } catch (const std::exception &) {
        return false;
    }
    return ReportExportLocal::WriteAll(Device, out);
}

bool ExportReportPDF(const TKPreparedPages &Pages, const QString &FileName, const TKPdfExportOptions &Options)
{
    return ReportExportLocal::ToFile(FileName, [&](QIODevice &d) { return ExportReportPDF(Pages, d, Options); });
}

bool ExportReportXLSX(const TKPreparedPages &Pages, const QString &FileName, const TKSheetExportOptions &Options)
{
    using namespace ReportExportLocal;
    const std::vector<SheetRow> rows = Rows(Pages, Options.PageNumbers);
    // The library takes the path as plain char text, hence the local encoding.
    const QByteArray name = FileName.toLocal8Bit();
    lxw_workbook *wb = workbook_new(name.constData());
    if (!wb)
        return false;
    lxw_doc_properties props = {};
    const QByteArray title = Options.Title.toUtf8(), author = Options.Author.toUtf8();
    // The struct wants non-const pointers. The byte arrays behind them live until the function
    // returns, after the workbook is closed.
    props.title = const_cast<char *>(title.constData());
    props.author = const_cast<char *>(author.constData());
    // A valid CreationTime replaces the clock, so the stamp in the file can be set by the caller.
    const QDateTime created = Options.CreationTime.isValid() ? Options.CreationTime : QDateTime::currentDateTime();
    props.created = time_t(created.toSecsSinceEpoch());
    workbook_set_properties(wb, &props);
    // Sheet names are limited to 31 characters, not bytes, so the cut comes before the conversion
    // to UTF-8.
    const QByteArray sheetName = Options.SheetName.left(31).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.constData());
    std::map<QString, lxw_format *> formats;
    // Creates one workbook format per distinct format text and shares it between cells; null
    // selects the default. The workbook owns the formats and frees them on closing.
    auto format = [&](const QString &f) -> lxw_format * {
        if (f.isEmpty())
            return nullptr;
        auto it = formats.find(f);
        if (it != formats.end())
            return it->second;
        lxw_format *fmt = workbook_add_format(wb);
        format_set_num_format(fmt, f.toUtf8().constData());
        formats.emplace(f, fmt);
        return fmt;
    };
    for (size_t ri = 0; ri < rows.size(); ++ri)
        for (const auto &c : rows[ri]) {
            const lxw_row_t r = lxw_row_t(ri);
            const lxw_col_t col = lxw_col_t(c.Column);
            if (IsDateValue(c.Value)) {
                const QDateTime d = c.Value.metaType().id() == QMetaType::QDate ? QDateTime(c.Value.toDate(), QTime(0, 0))
                                                                                : c.Value.toDateTime();
                // Whole seconds; milliseconds are dropped here, while SerialDate keeps them for
                // XLS.
                lxw_datetime dt = {d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                                   double(d.time().second())};
                worksheet_write_datetime(ws, r, col, &dt, format(SheetFormat(c.Value, c.Format)));
            } else if (ReportValues::IsNumber(c.Value)) {
                worksheet_write_number(ws, r, col, NumberValue(c.Value), format(SheetFormat(c.Value, c.Format)));
            } else {
                worksheet_write_string(ws, r, col, ReportValues::ToText(c.Value).toUtf8().constData(), nullptr);
            }
        }
    // The file is assembled and written at this point, and the workbook is freed whether that
    // succeeds or not.
    return workbook_close(wb) == LXW_NO_ERROR;
}

bool ExportReportXLSX(const TKPreparedPages &Pages, QIODevice &Device, const TKSheetExportOptions &Options)
{
    // The library is given a path to write to, so the device variant goes through a temporary
    // directory that is removed on return.
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    if (!ExportReportXLSX(Pages, path, Options))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return ReportExportLocal::WriteAll(Device, f.readAll());
}

bool ExportReportXLS(const TKPreparedPages &Pages, QIODevice &Device, const TKSheetExportOptions &Options)
{
    return ReportExportLocal::WriteAll(Device, ReportExportLocal::Xls(Pages, Options));
}

bool ExportReportXLS(const TKPreparedPages &Pages, const QString &FileName, const TKSheetExportOptions &Options)
{
    return ReportExportLocal::SaveFile(FileName, ReportExportLocal::Xls(Pages, Options));
}

bool ExportReportRTF(const TKPreparedPages &Pages, QIODevice &Device, const QString &PageNumbers)
{
    // A text flow: each band's cells on one paragraph, separated by tabs, and
    // a page break after every page.
    QTextDocument doc;
    QTextCursor cur(&doc);
    bool firstBlock = true;
    const std::vector<int> order = ParsePageRanges(PageNumbers, Pages.Count());
    for (size_t i = 0; i < order.size(); ++i) {
        const TKPreparedPage &p = Pages.Pages[size_t(order[i])];
        // Unlike the sheets, the text keeps the page header and footer rows of each exported page,
        // and a row without cells becomes an empty paragraph.
        for (const auto &r : p.Rows) {
            QStringList cells;
            for (const auto &c : r.Cells)
                cells << ReportValues::FormatValue(c.Format, c.Value);
            // A new document already has one empty block; the first row uses it, so the text does
            // not begin with a blank line.
            if (!firstBlock)
                cur.insertBlock();
            firstBlock = false;
            cur.insertText(cells.join(u'\t'));
        }
        if (i + 1 < order.size()) {
            // A marker the RTF writer escapes, turned into a page break below.
            cur.insertBlock();
            cur.insertText(QString(QChar(0xE000)));
        }
    }
    QByteArray rtf = RichText::WriteRTF(doc);
    // RTF writes a character as a signed 16-bit number, so the marker 0xE000 (57344) appears as
    // 57344 - 65536 = -8192. The replacement depends on WriteRTF using exactly this spelling with
    // "?" as the fallback.
    rtf.replace("\\u-8192?", "\\page ");
    return ReportExportLocal::WriteAll(Device, rtf);
}

bool ExportReportRTF(const TKPreparedPages &Pages, const QString &FileName, const QString &PageNumbers)
{
    return ReportExportLocal::ToFile(FileName, [&](QIODevice &d) { return ExportReportRTF(Pages, d, PageNumbers); });
}
