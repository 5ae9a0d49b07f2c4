// Page counts of attached PDFs: the structure scan must agree with the PDF
// library on every layout the scan reads, refuse what it cannot read, and
// never fall over on damaged files.
#include "Kit/KalmoraPdfPageCount.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

// qpdf's shared pointers are plain std::shared_ptr here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#undef POINTERHOLDER_TRANSITION

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

namespace PdfPageCountTestLocal {

// Builds PDF files in memory and compares the page count of CountPdfPagesByScan with the known
// number and with qpdf's own page list, which LibraryCount returns. PageObjects supplies the
// object bodies, TPdfBuilder writes them and notes their offsets, and ClassicFile or
// XrefStreamFile closes the file with a cross-reference table or stream. Written passes such a
// file through qpdf for layouts that only a real writer produces. The tests then cover agreement,
// refusal with -1 and random damage. Tables point at exact byte positions, so offsets must be
// taken before the bytes are appended.
int LibraryCount(const QByteArray &AData)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("t.pdf", AData.constData(), size_t(AData.size()));
    return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

QByteArray Deflate(const QByteArray &AData)
{
    // compressBound gives the worst-case size for the buffer; compress then sets size to the bytes
    // really used, and the buffer is cut to that.
    uLongf size = compressBound(uLong(AData.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(AData.constData()),
             uLong(AData.size()));
    out.resize(qsizetype(size));
    return out;
}

// Writes the lowest Width bytes of v, highest byte first: 300 in 4 bytes gives 00 00 01 2c. Higher
// bytes that do not fit are dropped.
QByteArray BigEndian(quint64 v, int Width)
{
    QByteArray r;
    for (int i = Width - 1; i >= 0; --i)
        r += char((v >> (8 * i)) & 0xff);
    return r;
}

// The object bodies of a document with APages pages (objects 1 catalog,
// 2 page tree, 3.. pages).
std::map<int, QByteArray> PageObjects(int APages)
{
    std::map<int, QByteArray> o;
    QByteArray kids;
    for (int i = 0; i < APages; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        o[3 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    }
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    // /Kids and /Count agree, so a reader that takes the count and one that walks the tree reach
    // the same number.
    o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(APages) + " >>";
    return o;
}

// Writes objects in order and records their offsets.
struct TPdfBuilder
{
    QByteArray Data = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::map<int, qsizetype> Offsets;

    void Add(int ANumber, const QByteArray &ABody, const QByteArray &AStream = QByteArray())
    {
        // The offset is noted before the object is written. Adding a number again leaves the old
        // bytes in place but keeps only the newer offset, as an incremental update needs.
        Offsets[ANumber] = Data.size();
        Data += QByteArray::number(ANumber) + " 0 obj\n" + ABody;
        // Tests for null, not empty: the default argument means no stream, while an empty but
        // non-null array would still write one.
        if (!AStream.isNull())
            Data += "\nstream\n" + AStream + "\nendstream";
        Data += "\nendobj\n";
    }

    // A classic table of the objects written since AFrom, with an optional older table.
    void ClassicXref(const std::map<int, qsizetype> &AEntries, int ASize, qsizetype APrev = -1)
    {
        const qsizetype at = Data.size();
        Data += "xref\n";
        // Object 0, the head of the free list, belongs in the first table only; an update finds it
        // through /Prev.
        if (APrev < 0)
            Data += "0 1\n0000000000 65535 f\r\n";
        // Each object gets a section of its own, so the numbers may have gaps. An entry must be
        // exactly 20 bytes long, which the zero padding and the "\r\n" ensure: the first object,
        // behind the 15-byte header, reads "0000000015 00000 n".
        for (const auto &[n, off] : AEntries)
            Data += QByteArray::number(n) + " 1\n" + QByteArray::number(off).rightJustified(10, '0') + " 00000 n\r\n";
        Data += "trailer\n<< /Size " + QByteArray::number(ASize) + " /Root 1 0 R";
        if (APrev >= 0)
            Data += " /Prev " + QByteArray::number(APrev);
        Data += " >>\nstartxref\n" + QByteArray::number(at) + "\n%%EOF\n";
    }
};

// A whole file with a classic table.
QByteArray ClassicFile(int APages)
{
    TPdfBuilder b;
    for (const auto &[n, body] : PageObjects(APages))
        b.Add(n, body);
    // /Size is the highest object number plus one: three pages use objects 1 to 5, so 6.
    b.ClassicXref(b.Offsets, 3 + APages);
    return b.Data;
}

// Rows of an xref stream with widths 1, 4, 2, filtered with PNG "Up" rows.
QByteArray XrefRows(const std::vector<QByteArray> &ARows, bool APredictor)
{
    // The row before the first counts as zeros, so the first row is stored unchanged apart from
    // its filter byte.
    QByteArray raw, prev(7, '\0');
    for (const QByteArray &row : ARows) {
        if (!APredictor) {
            raw += row;
            continue;
        }
        // Each row starts with its PNG filter type, 2 for "Up", followed by the byte-wise
        // difference from the row above, modulo 256. A reader adds the rows up again.
        raw += char(2);
        for (int i = 0; i < 7; ++i)
            raw += char(uchar(row[i]) - uchar(prev[i]));
        prev = row;
    }
    return raw;
}

// One table entry of 1 + 4 + 2 = 7 bytes. The widths must match /W [1 4 2] and /Columns 7 in
// XrefStreamFile. Type 1 holds an offset and a generation, type 2 the number of an object stream
// and the index in it.
QByteArray Row(int Type, quint64 Field2, int Field3)
{
    return BigEndian(quint64(Type), 1) + BigEndian(Field2, 4) + BigEndian(quint64(Field3), 2);
}

// A file whose table is a stream; with AObjStm the page tree root and the
// pages live in an object stream, the root at its last index; with
// ACatalogInStream the catalog lives there too.
QByteArray XrefStreamFile(int APages, bool AObjStm, bool ACatalogInStream = false,
                          const QByteArray &AFilter = "/FlateDecode")
{
    TPdfBuilder b;
    auto objects = PageObjects(APages);
    const int streamNo = 3 + APages, xrefNo = streamNo + 1;
    std::vector<int> inStream;
    if (AObjStm) {
        for (int i = 0; i < APages; ++i)
            inStream.push_back(3 + i);
        if (ACatalogInStream)
            inStream.push_back(1);
        inStream.push_back(2); // the page tree root last
        QByteArray head, body;
        // The head lists each object's number and its offset counted from /First, where the bodies
        // begin. A page body with its newline takes 56 bytes, so three pages start the head with
        // "3 0 4 56 5 112".
        for (int n : inStream) {
            head += QByteArray::number(n) + " " + QByteArray::number(body.size()) + " ";
            body += objects[n] + "\n";
        }
        const QByteArray data = head + body;
        const QByteArray packed = Deflate(data);
        // Objects left out of the stream are written plainly; with the catalog outside, that is
        // object 1.
        for (const auto &[n, text] : objects)
            if (std::find(inStream.begin(), inStream.end(), n) == inStream.end())
                b.Add(n, text);
        b.Add(streamNo,
              "<< /Type /ObjStm /N " + QByteArray::number(qsizetype(inStream.size())) + " /First "
                  + QByteArray::number(head.size()) + " /Filter /FlateDecode /Length "
                  + QByteArray::number(packed.size()) + " >>",
              packed);
    } else
        for (const auto &[n, text] : objects)
            b.Add(n, text);
    // Taken before the xref stream is added, because the table has to hold its own position.
    const qsizetype xrefAt = b.Data.size();
    std::vector<QByteArray> rows{Row(0, 0, 0xffff)};
    // The dictionary has no /Index, so a row's position is its object number: rows must run from 0
    // to xrefNo without a gap.
    for (int n = 1; n <= xrefNo; ++n) {
        auto idx = std::find(inStream.begin(), inStream.end(), n);
        if (n == xrefNo)
            rows.push_back(Row(1, quint64(xrefAt), 0));
        else if (idx != inStream.end())
            rows.push_back(Row(2, quint64(streamNo), int(idx - inStream.begin())));
        else
            rows.push_back(Row(1, quint64(b.Offsets[n]), 0));
    }
    // Any other filter name gets hex digits closed by ">", the end mark of ASCIIHexDecode, and no
    // predictor.
    const bool flate = AFilter == "/FlateDecode";
    QByteArray payload = XrefRows(rows, flate);
    payload = flate ? Deflate(payload) : payload.toHex() + ">";
    QByteArray dict = "<< /Type /XRef /Size " + QByteArray::number(xrefNo + 1) + " /Root 1 0 R /W [1 4 2] /Filter "
                      + AFilter;
    if (flate)
        dict += " /DecodeParms << /Columns 7 /Predictor 12 >>";
    dict += " /Length " + QByteArray::number(payload.size()) + " >>";
    b.Add(xrefNo, dict, payload);
    b.Data += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return b.Data;
}

// Rewrites a PDF with qpdf after ASetup has chosen the writer's options. ASource must stay alive
// until the write is done, since qpdf reads objects from it on demand.
QByteArray Written(const QByteArray &ASource, const std::function<void(QPDFWriter &)> &ASetup)
{
    QPDF pdf;
    pdf.processMemoryFile("s.pdf", ASource.constData(), size_t(ASource.size()));
    QPDFWriter w(pdf);
    w.setOutputMemory();
    ASetup(w);
    w.write();
    std::shared_ptr<Buffer> buf = w.getBufferSharedPointer();
    // Copied, because the buffer goes away with buf when the function returns.
    return QByteArray(reinterpret_cast<const char *>(buf->getBuffer()), qsizetype(buf->getSize()));
}

} // namespace PdfPageCountTestLocal

using namespace PdfPageCountTestLocal;

TEST(PdfPageCount, TheScanAgreesWithTheLibraryOnEveryLayoutItReads)
{
    // An incremental update: the newer table (via /Prev) replaces the page tree with one of 5 pages.
    TPdfBuilder inc;
    for (const auto &[n, body] : PageObjects(2))
        inc.Add(n, body);
    inc.ClassicXref(inc.Offsets, 5);
    // The search includes "0 1" because a plain "xref" would also match inside "startxref".
    const qsizetype firstXref = inc.Data.lastIndexOf("xref\n0 1");
    std::map<int, qsizetype> update;
    auto five = PageObjects(5);
    // The update replaces the page tree and adds pages 5 to 7; objects 1, 3 and 4 are listed only
    // in the older table. A reader that ignores /Prev misses the catalog, and one that prefers the
    // older table answers 2 instead of 5.
    for (int n : {2, 5, 6, 7}) {
        inc.Add(n, n == 2 ? five[2] : five[n]);
        update[n] = inc.Offsets[n];
    }
    inc.ClassicXref(update, 8, firstXref);

    const QByteArray linear = Written(ClassicFile(4), [](QPDFWriter &w) { w.setLinearization(true); });
    ASSERT_TRUE(linear.left(200).contains("/Linearized"));
    // Make the library-written file's table useless: the count must come from "/N ".
    QByteArray linearNoXref = linear;
    // The replacement has the same length, so no other byte of the file moves.
    linearNoXref.replace("startxref", "startxreF");

    struct TCase
    {
        const char *Name;
        QByteArray Data;
        int Expected;
    } cases[] = {
        {"classic", ClassicFile(3), 3},
        {"incremental update", inc.Data, 5},
        {"linearised", linear, 4},
        {"xref stream 1 4 2 with predictor 12", XrefStreamFile(3, false), 3},
        {"page tree root last in an object stream", XrefStreamFile(6, true), 6},
        {"library-written object streams, catalog outside",
         Written(ClassicFile(2), [](QPDFWriter &w) { w.setObjectStreamMode(qpdf_o_generate); }), -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int library = LibraryCount(c.Data);
        // -2 marks a layout the scan may refuse: it has to give the library's count or -1, never a
        // different number.
        if (c.Expected != -2) {
            EXPECT_EQ(library, c.Expected);
            EXPECT_EQ(CountPdfPagesByScan(c.Data), c.Expected);
        } else {
            const int scan = CountPdfPagesByScan(c.Data);
            EXPECT_TRUE(scan == library || scan == -1) << scan;
        }
    }
    EXPECT_EQ(CountPdfPagesByScan(linearNoXref), 4);

    QBuffer stream;
    stream.setData(XrefStreamFile(2, true));
    EXPECT_EQ(CountPdfPagesByScan(stream), 2);
}

TEST(PdfPageCount, UnreadableLayoutsAndMissingFilesAreReportedNotGuessed)
{
    EXPECT_EQ(CountPdfPagesByScan(XrefStreamFile(3, false, false, "/ASCIIHexDecode")), -1);
    EXPECT_EQ(CountPdfPagesByScan(XrefStreamFile(3, true, true)), -1);
    EXPECT_EQ(CountPdfPagesByScan(QByteArray()), -1);
    // The start offset lies far beyond the end of the data.
    EXPECT_EQ(CountPdfPagesByScan(QByteArray("%PDF-1.4\nstartxref\n999999\n%%EOF\n")), -1);
    // A /Prev chain pointing at itself ends instead of looping.
    QByteArray loop = ClassicFile(1);
    const qsizetype xref = loop.lastIndexOf("xref\n0 1");
    // The trailer comes after the table, so the inserted /Prev does not move the table that
    // startxref points at. The expected answer is -1, although the file has one readable page.
    loop.replace(" /Root 1 0 R", " /Root 1 0 R /Prev " + QByteArray::number(xref));
    EXPECT_EQ(CountPdfPagesByScan(loop), -1);

    QTemporaryDir dir;
    // A missing file has its own code, apart from the scan's -1.
    EXPECT_EQ(GetPdfPageCount(dir.filePath(QStringLiteral("gone.pdf"))), -999);
    QFile f(dir.filePath(QStringLiteral("three.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ClassicFile(3));
    // Closing writes out buffered data before the file is read by name.
    f.close();
    EXPECT_EQ(GetPdfPageCount(f.fileName()), 3);
    // The library gives up on a stream filter the scan does not read either; never a positive guess.
    QFile hex(dir.filePath(QStringLiteral("hex.pdf")));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write("not a pdf at all");
    hex.close();
    // Only the sign is checked, as the exact failure code is not fixed here.
    EXPECT_LE(GetPdfPageCount(hex.fileName()), 0);
    EXPECT_TRUE(PdfLibraryAvailable());
}

TEST(PdfPageCount, DamagedFilesGiveAFailureOrACountNeverACrash)
{
    const QByteArray seeds[] = {ClassicFile(3), XrefStreamFile(4, false), XrefStreamFile(5, true),
                                Written(ClassicFile(4), [](QPDFWriter &w) { w.setLinearization(true); })};
    // The fixed seed produces the same 3000 files on each run, so a failure can be repeated.
    QRandomGenerator rng(20261212);
    for (int round = 0; round < 3000; ++round) {
        QByteArray d = seeds[round % 4];
        const int edits = 1 + int(rng.bounded(6));
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = qsizetype(rng.bounded(quint32(d.size())));
            // The four kinds of damage overwrite a byte, cut off the tail, insert up to five
            // digits or remove up to 19 bytes. The last two shift what follows, so stored offsets
            // point to the wrong places.
            switch (rng.bounded(4)) {
            case 0: d[at] = char(rng.bounded(256)); break;
            case 1: d.truncate(at); break;
            case 2: d.insert(at, QByteArray::number(rng.bounded(100000))); break;
            default: d.remove(at, qsizetype(rng.bounded(20))); break;
            }
            // A cut at position 0 leaves nothing, and the next edit needs at least one byte to
            // pick a position from.
            if (d.isEmpty())
                break;
        }
        const int n = CountPdfPagesByScan(d);
        // No upper bound is checked, because the damage can hit the stored page count itself.
        EXPECT_GE(n, -1);
    }
}
