#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "ReportPrint.h"
#include "ReportTestSupport.h"
#include "RichTextConvert.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ReportOutputTestLocal {

// Nine pages, each saying its number; a page header and footer on each.
const char *const NinePages = R"(<report version="1" name="Nine">
  <page paper="A4">
    <pageHeader height="8"><text left="0" top="0" width="100" height="6">Clinic listing</text></pageHeader>
    <columnHeader height="6">
      <text left="0" top="0" width="40" height="5">Client</text>
      <text left="50" top="0" width="30" height="5">Visit</text>
      <text left="90" top="0" width="30" height="5">Fee</text>
    </columnHeader>
    <data dataset="Visits" height="6">
      <text left="0" top="0" width="40" height="5">[Visits.CLIENT]</text>
      <text left="50" top="0" width="30" height="5" format="mm/dd/yyyy">[Visits.VISIT]</text>
      <text left="90" top="0" width="30" height="5" format="#,##0.00">[Visits.FEE]</text>
    </data>
    <pageFooter height="8"><text left="0" top="0" width="100" height="6">Sheet [Page]</text></pageFooter>
  </page>
</report>)";

std::unique_ptr<TMemTable> Visits(int rows)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("CLIENT"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("VISIT"), ftDate);
    t->FieldDefs().Add(QStringLiteral("FEE"), ftCurrency);
    t->CreateDataSet();
    for (int i = 0; i < rows; ++i)
        t->AppendRecord({QStringLiteral("Client %1").arg(i + 1), QDate(2024, 3, 1).addDays(i),
                         CurrencyToVariant(Currency::FromRaw(1234500 + i * 100))});
    return t;
}

// Nine pages: one visit per page.
void Prepare(TKReport &r, TMemTable *visits)
{
    QByteArray xml = NinePages;
    // One row per page through a band as tall as the page's content.
    xml.replace("<data dataset=\"Visits\" height=\"6\"", "<data dataset=\"Visits\" height=\"250\"");
    r.AddDataSet(QStringLiteral("Visits"), visits);
    r.LoadFromXml(xml, QStringLiteral("Nine"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().Count(), 9);
}

QString Dir()
{
    const QString dir = ReportTestSupport::OutputDir();
    QDir().mkpath(dir);
    return dir;
}

QList<int> PrintedSheets(const QString &file)
{
    QList<int> out;
    static const QRegularExpression re(QStringLiteral("Sheet (\\d+)"));
    for (const QString &p : ReportTestSupport::PdfPages(file)) {
        const auto m = re.match(p);
        out << (m.hasMatch() ? m.captured(1).toInt() : -1);
    }
    return out;
}

} // namespace ReportOutputTestLocal

TEST(ReportOutput, PrintsRangesOddPagesReversedAndCollatedCopies)
{
    using namespace ReportOutputTestLocal;
    auto visits = Visits(9);
    TKReport r;
    Prepare(r, visits.get());
    struct Case { const char *ranges; TKPrintPages which; bool reverse; int copies; bool collate; QList<int> expected; };
    const Case cases[] = {
        {"1,3,5-7", TKPrintPages::All, false, 1, false, {1, 3, 5, 6, 7}},
        {"", TKPrintPages::Odd, true, 1, false, {9, 7, 5, 3, 1}},
        {"", TKPrintPages::All, false, 2, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"2-3", TKPrintPages::All, false, 2, false, {2, 2, 3, 3}},
    };
    for (const Case &c : cases) {
        TKPrintOptions o;
        o.PageNumbers = QString::fromLatin1(c.ranges);
        o.PrintPages = c.which;
        o.Reverse = c.reverse;
        o.Copies = c.copies;
        o.Collate = c.collate;
        o.OutputFileName = QDir(Dir()).filePath(QStringLiteral("printed.pdf"));
        ASSERT_TRUE(PrintReport(r.PreparedPages(), o));
        EXPECT_EQ(PrintedSheets(o.OutputFileName), c.expected) << c.ranges;
    }
    // Scaled onto A5 the whole page is still there, header to footer.
    TKPrintOptions o;
    o.Mode = TKPrintMode::Scale;
    o.PageSize = QStringLiteral("A5");
    o.PageNumbers = QStringLiteral("4");
    o.OutputFileName = QDir(Dir()).filePath(QStringLiteral("scaled.pdf"));
    ASSERT_TRUE(PrintReport(r.PreparedPages(), o));
    const QString info = ReportTestSupport::Run(QStringLiteral("pdfinfo"), {o.OutputFileName});
    EXPECT_TRUE(info.contains(QLatin1String("419.53 x 595.28")) || info.contains(QLatin1String("420 x 595"))) << info.toStdString();
    const QStringList text = ReportTestSupport::PdfPages(o.OutputFileName);
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text[0].contains(QLatin1String("Clinic listing")));
    EXPECT_TRUE(text[0].contains(QLatin1String("Client 4")));
    EXPECT_TRUE(text[0].contains(QLatin1String("Sheet 4")));
    TKPrintOptions badRange;
    badRange.PageNumbers = QStringLiteral("3-x");
    EXPECT_THROW(ReportPrintSequence(9, badRange), Exception);
}

TEST(ReportOutput, PdfCarriesDocumentInformationFontsAndRanges)
{
    using namespace ReportOutputTestLocal;
    auto visits = Visits(9);
    TKReport r;
    Prepare(r, visits.get());
    TKPdfExportOptions o;
    o.Title = QStringLiteral("Visit listing");
    o.Author = QStringLiteral("Quorvane");
    o.Subject = QStringLiteral("PDF Export");
    o.Creator = QStringLiteral("Quorvane EMR & Vuvoziduze Software");
    o.Producer = QStringLiteral("Kalmora Practice Vuvoziduze");
    o.PageNumbers = QStringLiteral("2,4-5");
    const QString file = QDir(Dir()).filePath(QStringLiteral("info.pdf"));
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, o));
    const QString info = ReportTestSupport::Run(QStringLiteral("pdfinfo"), {file});
    for (const QString &line : {QStringLiteral("Title:\\s+Visit listing"), QStringLiteral("Author:\\s+Quorvane"),
                                QStringLiteral("Subject:\\s+PDF Export"), QStringLiteral("Creator:\\s+Quorvane EMR & Vuvoziduze Software"),
                                QStringLiteral("Producer:\\s+Kalmora Practice Vuvoziduze"), QStringLiteral("Pages:\\s+3")})
        EXPECT_TRUE(info.contains(QRegularExpression(line))) << line.toStdString() << "\n" << info.toStdString();
    EXPECT_EQ(PrintedSheets(file), (QList<int>{2, 4, 5}));
    const QStringList fonts = ReportTestSupport::Run(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (int i = 2; i < fonts.size(); ++i) {
        // name type encoding emb sub uni object ID: "emb" is the fifth column from the end.
        const QStringList cols = fonts[i].split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7);
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    }
    // PDF/A-1b, into a stream.
    o.PdfA = true;
    o.PageNumbers.clear();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), buffer, o));
    ASSERT_TRUE(data.startsWith("%PDF-1.4"));
    const QString pdfa = QDir(Dir()).filePath(QStringLiteral("pdfa.pdf"));
    QFile f(pdfa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    const QString meta = ReportTestSupport::Run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdfa});
    EXPECT_TRUE(meta.contains(QLatin1String("pdfaid:part>1<")) || meta.contains(QLatin1String("pdfaid:part=\"1\""))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QLatin1String("pdfaid:conformance>B<")) || meta.contains(QLatin1String("pdfaid:conformance=\"B\"")));
    EXPECT_EQ(ReportTestSupport::PdfPageCount(pdfa), 9);
}

TEST(ReportOutput, SheetsHoldOneTypedRowPerBand)
{
    using namespace ReportOutputTestLocal;
    auto visits = Visits(60);
    TKReport r;
    r.AddDataSet(QStringLiteral("Visits"), visits.get());
    QByteArray xml = NinePages;
    r.LoadFromXml(xml, QStringLiteral("Listing"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_GT(r.PreparedPages().Count(), 1);
    const QString xlsx = QDir(Dir()).filePath(QStringLiteral("listing.xlsx"));
    const QString xls = QDir(Dir()).filePath(QStringLiteral("listing.xls"));
    TKSheetExportOptions o;
    o.CreationTime = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15), Qt::UTC);
    ASSERT_TRUE(ExportReportXLSX(r.PreparedPages(), xlsx, o));
    ASSERT_TRUE(ExportReportXLS(r.PreparedPages(), xls, o));
    // Both files read back the same: kind and value of every cell.
    const QString script = QStringLiteral(R"(
import sys, datetime
kind, path = sys.argv[1], sys.argv[2]
rows = []
if kind == 'xlsx':
    import openpyxl
    wb = openpyxl.load_workbook(path)
    print('created', wb.properties.created.strftime('%Y-%m-%d %H:%M:%S'))
    for row in wb.active.iter_rows(values_only=True):
        rows.append(row)
else:
    import xlrd
    wb = xlrd.open_workbook(path)
    sh = wb.sheet_by_index(0)
    for r in range(sh.nrows):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_DATE:
                row.append(datetime.datetime(*xlrd.xldate_as_tuple(cell.value, wb.datemode)))
            elif cell.ctype == xlrd.XL_CELL_EMPTY:
                row.append(None)
            else:
                row.append(cell.value)
        rows.append(tuple(row))
for row in rows:
    row = list(row)
    while row and row[-1] is None:
        row.pop()
    print('|'.join('' if v is None else ('num:' + repr(float(v)) if isinstance(v, (int, float)) else type(v).__name__ + ':' + str(v)) for v in row))
)");
    for (const QString &kind : {QStringLiteral("xlsx"), QStringLiteral("xls")}) {
        int code = 0;
        const QStringList lines = ReportTestSupport::Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, kind,
                                                                                     kind == QLatin1String("xlsx") ? xlsx : xls},
                                                         &code)
                                      .split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(code, 0) << kind.toStdString();
        int i = 0;
        if (kind == QLatin1String("xlsx")) {
            EXPECT_EQ(lines.value(i++), QStringLiteral("created 2024-03-05 09:30:15"));
        }
        EXPECT_EQ(lines.value(i++), QStringLiteral("str:Clinic listing")) << kind.toStdString();
        EXPECT_EQ(lines.value(i++), QStringLiteral("str:Client|str:Visit|str:Fee")) << kind.toStdString();
        EXPECT_EQ(lines.value(i++), QStringLiteral("str:Client 1|datetime:2024-03-01 00:00:00|num:123.45")) << kind.toStdString();
        EXPECT_EQ(lines.value(i++), QStringLiteral("str:Client 2|datetime:2024-03-02 00:00:00|num:123.46")) << kind.toStdString();
        int dataRows = 0, headers = 0;
        for (const QString &l : lines) {
            EXPECT_FALSE(l.isEmpty() || l == QLatin1String("||"));
            dataRows += l.startsWith(QLatin1String("str:Client ")) ? 1 : 0;
            headers += l.startsWith(QLatin1String("str:Clinic listing")) ? 1 : 0;
        }
        EXPECT_EQ(dataRows, 60) << kind.toStdString();
        EXPECT_EQ(headers, 1) << kind.toStdString();
        EXPECT_EQ(lines.back(), QStringLiteral("str:Sheet %1").arg(r.PreparedPages().Count())) << kind.toStdString();
    }
    // RTF: the same rows as a text flow, a page break between pages.
    QByteArray rtf;
    QBuffer rtfBuffer(&rtf);
    rtfBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ExportReportRTF(r.PreparedPages(), rtfBuffer));
    EXPECT_EQ(rtf.count("\\page "), r.PreparedPages().Count() - 1);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(RichText::RTFToText(rtf).constData()),
                                            RichText::RTFToText(rtf).size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Client 60\t04/29/2024\t124.04"))) << text.toStdString();
}
