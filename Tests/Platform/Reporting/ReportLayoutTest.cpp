/*
 * Checks how report bands are laid out on pages, from template and data to prepared objects and
 * exported PDF. A test fills an in-memory table, registers it under the dataset name its template
 * uses, loads the XML and calls PrepareReport; the pages can be read after that. Positions are
 * checked on the prepared objects, whose rectangles are in millimetres even when the template uses
 * inches. Text flow is checked on those pages or on text read back from a PDF written to the
 * output directory.
 */
#include "LocaleFormat.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "ReportTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ReportLayoutTestLocal {

// The same SUM and COUNT expressions stand in the group footer and in the summary: in the footer
// they cover one provider, in the summary the whole dataset. The format %m applies to the amount
// inside a mixed text, not to the provider's name beside it.
const char *const GroupedTemplate = R"(<report version="1" name="Revenue">
  <dataset name="Detail" service="SERVICE_REPORT" function="RevenueDetail"/>
  <page paper="Letter" left="15" top="12" right="15" bottom="12">
    <pageHeader height="10">
      <text left="0" top="0" width="120" height="7" size="12" bold="true">Revenue by provider</text>
    </pageHeader>
    <reportTitle height="9">
      <text left="0" top="0" width="120" height="8">Title [Title]</text>
    </reportTitle>
    <data name="DetailData" dataset="Detail" height="5">
      <text left="0" top="0" width="25" height="5">[Detail.ROWNO]</text>
      <text left="30" top="0" width="60" height="5">[Detail.CLIENT]</text>
      <text left="120" top="0" width="40" height="5" align="right" format="%m">[Detail.AMOUNT]</text>
      <group name="Provider" condition="Detail.PROVIDER" repeatHeader="true">
        <header height="8">
          <text left="0" top="1" width="150" height="6" bold="true">Provider: [Detail.PROVIDER]</text>
        </header>
        <footer height="8">
          <text left="0" top="1" width="100" height="6" format="%m">Total [Detail.PROVIDER]: [SUM(Detail.AMOUNT)]</text>
          <text left="120" top="1" width="60" height="6">Count: [COUNT()]</text>
        </footer>
      </group>
    </data>
    <reportSummary height="10">
      <text left="0" top="2" width="100" height="6" format="%m">Grand total: [SUM(Detail.AMOUNT)]</text>
      <text left="120" top="2" width="60" height="6">Rows: [COUNT()]</text>
    </reportSummary>
    <pageFooter height="8">
      <text left="0" top="2" width="180" height="5" align="center">Page [Page] of [TotalPages]</text>
    </pageFooter>
  </page>
</report>)";

// Adds to totals and grand rather than resetting them, so the caller must pass them empty and zero
// for the expected sums to match. Raw currency counts ten-thousandths: row 0 gives -2000000, which
// is -200.00, and row 1 gives -1208000, which is -120.80.
std::unique_ptr<TMemTable> Revenue(int rows, std::map<QString, Currency> &totals, Currency &grand)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("ROWNO"), ftString, 10);
    t->FieldDefs().Add(QStringLiteral("PROVIDER"), ftString, 30);
    t->FieldDefs().Add(QStringLiteral("CLIENT"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    t->CreateDataSet();
    const QStringList providers = {QStringLiteral("Adams"), QStringLiteral("Baker"), QStringLiteral("Chen"), QStringLiteral("Diaz")};
    for (int i = 0; i < rows; ++i) {
        // Integer division deals the rows out in equal, contiguous blocks: with 1200 rows, indexes
        // 0 to 299 are Adams and 300 to 599 Baker. The blocks must stay contiguous, because the
        // group breaks when the provider changes. With zero rows the loop is not entered, so there
        // is no division by zero.
        const QString provider = providers[i * providers.size() / rows];
        // Amounts with odd cents, some negative, so rounding faults show.
        const Currency amount = Currency::FromRaw(qint64((i * 7919) % 100000 - 20000) * 100 + (i % 3) * 100);
        totals[provider] += amount;
        grand += amount;
        // Values follow the order of the field definitions. The row number is padded to five
        // digits, as in R00001, so that the pattern in the PDF test can tell it from client
        // numbers and amounts.
        t->AppendRecord({QStringLiteral("R%1").arg(i + 1, 5, 10, QLatin1Char('0')), provider,
                         QStringLiteral("Client %1").arg(i + 1), CurrencyToVariant(amount)});
    }
    return t;
}

// The expected text must come out exactly as the template's %m prints it, so it is made with the
// regional money format and two decimals.
QString Money(const Currency &c)
{
    return LocaleFormat::FormatMoney(c, 2);
}

QString OutDir()
{
    const QString dir = ReportTestSupport::OutputDir();
    QDir().mkpath(dir);
    return dir;
}

} // namespace ReportLayoutTestLocal

// Prints 1200 rows in four groups, then reads the finished PDF back, so that losses in layout and
// in export both show. The expected sums come from Revenue, which adds them up independently of
// the report.
TEST(ReportLayout, GroupedReportToPdfKeepsEveryRowAndTotal)
{
    using namespace ReportLayoutTestLocal;
    std::map<QString, Currency> totals;
    Currency grand;
    auto ds = Revenue(1200, totals, grand);
    TKReport r;
    r.AddDataSet(QStringLiteral("Detail"), ds.get());
    // The inner quotes make the value a text literal; as a bare expression 2024 would be a number.
    r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("Title"), QStringLiteral("'2024'"));
    r.LoadFromXml(GroupedTemplate);
    ASSERT_TRUE(r.PrepareReport());
    const QString file = QDir(OutDir()).filePath(QStringLiteral("grouped.pdf"));
    TKPdfExportOptions o;
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, o));
    const int pages = ReportTestSupport::PdfPageCount(file);
    // Letter is 279.4 mm high; less 24 mm of margins, the 10 mm page header and the 8 mm footer,
    // at most 47 rows of 5 mm fit. So 1200 rows need at least 26 pages, and the bound of 10 merely
    // guards against a nearly empty file.
    ASSERT_GT(pages, 10);
    EXPECT_EQ(pages, r.PreparedPages().Count());
    const QStringList texts = ReportTestSupport::PdfPages(file);
    // Must hold before the loops below, which index texts by page number up to pages.
    ASSERT_EQ(texts.size(), pages);

    // Every row once and in order.
    QStringList rows;
    static const QRegularExpression rowRe(QStringLiteral("\\bR(\\d{5})\\b"));
    for (const QString &t : texts)
        for (auto it = rowRe.globalMatch(t); it.hasNext();)
            rows << it.next().captured(1);
    ASSERT_EQ(rows.size(), 1200);
    // Comparing each number with its position catches a row that is lost, doubled or moved at a
    // page break; the count alone would miss one row lost and another doubled.
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].toInt(), i + 1) << "row " << i;

    const QString all = texts.join(u'\n');
    for (const auto &[provider, total] : totals)
        EXPECT_TRUE(all.contains(QStringLiteral("Total %1: %2").arg(provider, Money(total))))
            << provider.toStdString() << " " << Money(total).toStdString();
    // 1200 rows over four providers make 300 per group, so the text appears once in each of the
    // four group footers.
    EXPECT_EQ(all.count(QStringLiteral("Count: 300")), 4);
    EXPECT_TRUE(all.contains(QStringLiteral("Grand total: ") + Money(grand))) << Money(grand).toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Rows: 1200")));
    // The title band belongs to the start of the report, unlike the page header, so its text must
    // occur once in the whole document.
    EXPECT_EQ(all.count(QStringLiteral("Title 2024")), 1);

    // One outline entry per provider, written into the PDF.
    ASSERT_EQ(r.PreparedPages().Outline.size(), 4u);
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The outline is looked for in the raw bytes, not through a PDF reader. This relies on the
    // titles being written uncompressed as plain literal strings such as /Title (Adams); another
    // valid encoding would fail here although the outline is right.
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.contains("/Outlines"));
    for (const auto &[provider, total] : totals)
        EXPECT_TRUE(bytes.contains("/Title (" + provider.toLatin1() + ")")) << provider.toStdString();

    // Page N of M with M the real count; the group header atop every page
    // that continues a group.
    for (int p = 0; p < pages; ++p) {
        EXPECT_TRUE(texts[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages))) << p;
        // Compares character positions in the extracted text, so it relies on the header being
        // extracted before the rows beneath it. A page that holds no rows, for instance one with
        // just a footer or the summary, has no header to check.
        const int firstRow = texts[p].indexOf(rowRe);
        if (firstRow < 0)
            continue;
        const int header = texts[p].indexOf(QLatin1String("Provider: "));
        EXPECT_TRUE(header >= 0 && header < firstRow) << "page " << p + 1;
    }
}

// One record holds a 300-line memo and a rich text with 120 bullets, each taller than a page. The
// numbered lines make a loss or a repeat at a page break visible in the text of the PDF.
TEST(ReportLayout, MemoAndRichTextSplitAcrossPagesWithoutLoss)
{
    using namespace ReportLayoutTestLocal;
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("MEMO"), ftMemo);
    t->FieldDefs().Add(QStringLiteral("RTF"), ftMemo);
    t->CreateDataSet();
    QStringList memo;
    for (int i = 1; i <= 300; ++i)
        memo << QStringLiteral("Memo line %1").arg(i, 3, 10, QLatin1Char('0'));
    // The braces around the heading limit \b to it, so the bullets that follow are not bold. In
    // RTF \fs20 counts half points, which makes the text 10 points high.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 {\\b Bold heading}\\par ";
    for (int i = 1; i <= 120; ++i)
        rtf += QStringLiteral("\\bullet\\tab Bullet item %1\\par ").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
    rtf += "}";
    t->AppendRecord({memo.join(u'\n'), QString::fromLatin1(rtf)});
    // The memo is filled through brackets in its text, the rich text through its value attribute,
    // and its child band follows the data band. The summary is 60 high with texts at 0 and 54, so
    // a break inside it would put them on different pages.
    const QByteArray xml = R"(<report version="1">
      <page paper="A5">
        <data dataset="Notes" height="10" stretch="true">
          <text name="Memo" left="0" top="0" width="100" height="6" stretch="true" frame="all">[Notes.MEMO]</text>
          <child height="10" stretch="true">
            <rich name="Rich" left="0" top="0" width="100" height="6" stretch="true" value="Notes.RTF"/>
          </child>
        </data>
        <reportSummary height="60" keepTogether="true">
          <text left="0" top="0" width="100" height="5">Summary start</text>
          <text left="0" top="54" width="100" height="5">Summary end</text>
        </reportSummary>
      </page>
    </report>)";
    TKReport r;
    r.AddDataSet(QStringLiteral("Notes"), t.get());
    r.LoadFromXml(xml, QStringLiteral("Notes"));
    ASSERT_TRUE(r.PrepareReport());
    const QString file = QDir(OutDir()).filePath(QStringLiteral("memo.pdf"));
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, TKPdfExportOptions()));
    const QStringList pages = ReportTestSupport::PdfPages(file);
    ASSERT_GT(pages.size(), 5);
    const QString all = pages.join(u'\n');
    static const QRegularExpression memoRe(QStringLiteral("Memo line (\\d{3})"));
    static const QRegularExpression bulletRe(QStringLiteral("Bullet item (\\d{3})"));
    // The counter ends one past the last match, hence 301 after 300 lines and 121 after 120
    // bullets. If nothing matched, the loop would not run and the counter would stay at 1, so the
    // check after the loop is needed to notice that.
    int expected = 1;
    for (auto it = memoRe.globalMatch(all); it.hasNext(); ++expected)
        ASSERT_EQ(it.next().captured(1).toInt(), expected);
    EXPECT_EQ(expected, 301);
    expected = 1;
    for (auto it = bulletRe.globalMatch(all); it.hasNext(); ++expected)
        ASSERT_EQ(it.next().captured(1).toInt(), expected);
    EXPECT_EQ(expected, 121);
    EXPECT_EQ(all.count(QStringLiteral("Bold heading")), 1);
    // The bold run keeps its font.
    bool bold = false;
    // A run holds no font of its own but an index into the Fonts of its object, so the lookup must
    // use the object that contains the run.
    for (const auto &p : r.PreparedPages().Pages)
        for (const auto &o : p.Objects)
            for (const auto &l : o.Lines)
                for (const auto &run : l.Runs)
                    if (run.Text.contains(QLatin1String("Bold heading")))
                        bold = o.Fonts[size_t(run.Font)].Bold;
    EXPECT_TRUE(bold);
    // The keep-together summary lies whole on one page.
    for (const QString &p : pages)
        EXPECT_EQ(p.contains(QLatin1String("Summary start")), p.contains(QLatin1String("Summary end")));
    // The comparison in the loop also holds when neither text is present on a page, so this line
    // is needed to prove that the summary was printed, and at the end.
    EXPECT_TRUE(pages.back().contains(QLatin1String("Summary start")));
}

// Starts a sheet of labels at position 8, once filled across and once down. Both rounds share one
// table, so each preparation has to read it again from its first row.
TEST(ReportLayout, LabelSheetStartsAtTheGivenLabel)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    t->CreateDataSet();
    for (int i = 1; i <= 5; ++i)
        t->AppendRecord({QStringLiteral("Label %1").arg(i)});
    for (const bool across : {true, false}) {
        // The height between the margins is 11 - 0.5 - 0.5 = 10 in, which gives ten labels of 1 in
        // per column. startPosition is an expression, here the name of the variable set below.
        const QByteArray xml = QStringLiteral(R"(<report version="1">
          <page paper="Letter" units="in" left="0.19" top="0.5" right="0.19" bottom="0.5">
            <data dataset="Labels" height="1" columns="3" columnWidth="2.63" columnGap="0.12" columnOrder="%1" startPosition="StartAt">
              <text left="0.1" top="0.1" width="2.4" height="0.3">[Labels.NAME]</text>
            </data>
          </page>
        </report>)").arg(across ? QStringLiteral("across") : QStringLiteral("down")).toUtf8();
        TKReport r;
        r.AddDataSet(QStringLiteral("Labels"), t.get());
        r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("StartAt"), 8);
        r.LoadFromXml(xml, QStringLiteral("Labels"));
        ASSERT_TRUE(r.PrepareReport());
        // Five labels from position 8 take up positions 8 to 12 of 30, so one sheet is enough.
        ASSERT_EQ(r.PreparedPages().Count(), 1);
        const auto &objects = r.PreparedPages().Pages[0].Objects;
        // Skipped positions leave no objects behind, which is why objects[0] is the first printed
        // label.
        ASSERT_EQ(objects.size(), 5u);
        // Subtracting the page margin and the text's own 0.1 in inset leaves whole label steps.
        // Position 8 is index 7: across, 7 mod 3 = 1 and 7 div 3 = 2; down, 7 div 10 = 0 and 7 mod
        // 10 = 7. Filled across, x is (0.19 + 2.75 + 0.1) * 25.4 = 77.216 mm, which gives column
        // 1.
        const QRectF first = objects[0].Rect;
        // Label 8 of a 3 x 10 sheet: across is column 2, row 3; down is column 1, row 8.
        const double col = (first.x() - 0.19 * 25.4 - 0.1 * 25.4) / ((2.63 + 0.12) * 25.4);
        const double row = (first.y() - 0.5 * 25.4 - 0.1 * 25.4) / 25.4;
        EXPECT_NEAR(col, across ? 1 : 0, 0.01);
        EXPECT_NEAR(row, across ? 2 : 7, 0.01);
    }
}

// Cells across of a stretched band: a long text grows its row, the next row
// starts below its tallest cell, and rows of short texts keep the band's height.
TEST(ReportLayout, AStretchedCellGrowsItsRowAcross)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 200);
    t->CreateDataSet();
    // With two columns the names fall into three rows: Short beside the long text, Next row beside
    // Short again, and Third row alone.
    for (const QString &name : {QStringLiteral("Short"),
                                QStringLiteral("A long text that wraps over several lines of its narrow cell, well past one"),
                                QStringLiteral("Next row"), QStringLiteral("Short again"), QStringLiteral("Third row")})
        t->AppendRecord({name});
    const QByteArray xml = QByteArrayLiteral(R"(<report version="1">
      <page paper="Letter" units="mm" left="10" top="10" right="10" bottom="10">
        <data dataset="Cells" height="6" stretch="true" columns="2" columnWidth="40" columnGap="4">
          <text left="0" top="0" width="40" height="6" stretch="true">[Cells.NAME]</text>
        </data>
      </page>
    </report>)");
    TKReport r;
    r.AddDataSet(QStringLiteral("Cells"), t.get());
    r.LoadFromXml(xml, QStringLiteral("Cells"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().Count(), 1);
    const auto &objects = r.PreparedPages().Pages[0].Objects;
    ASSERT_EQ(objects.size(), 5u);
    const QRectF tall = objects[1].Rect;
    // Without growth beyond the band's 6 mm the checks that follow would pass for an ordinary grid
    // and prove nothing.
    ASSERT_GT(tall.height(), 6);
    EXPECT_DOUBLE_EQ(objects[0].Rect.top(), tall.top());
    // The row's height comes from its tallest cell, not from the first one, so the short neighbour
    // must not pull the next row up.
    EXPECT_NEAR(objects[2].Rect.top(), tall.bottom(), 0.001);
    EXPECT_DOUBLE_EQ(objects[3].Rect.top(), objects[2].Rect.top());
    EXPECT_NEAR(objects[4].Rect.top(), objects[2].Rect.top() + 6, 0.001);
}

// An empty dataset suppresses the title and summary bands as well, yet PrepareReport still returns
// true: no data is a normal result, not a failure. Callers must therefore look at the page count
// before they use a page.
TEST(ReportLayout, NoDataRowNoPage)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    t->CreateDataSet();
    const QByteArray xml = R"(<report version="1">
      <page paper="A4">
        <reportTitle height="10"><text left="0" top="0" width="50" height="5">Title</text></reportTitle>
        <data dataset="Empty" height="5"><text left="0" top="0" width="50" height="5">[Empty.NAME]</text></data>
        <reportSummary height="10"><text left="0" top="0" width="50" height="5">[COUNT()]</text></reportSummary>
      </page>
    </report>)";
    TKReport r;
    r.AddDataSet(QStringLiteral("Empty"), t.get());
    r.LoadFromXml(xml);
    EXPECT_TRUE(r.PrepareReport());
    EXPECT_EQ(r.PreparedPages().Count(), 0);
    // A batch appended to pages of an earlier one adds nothing either.
    t->AppendRecord({QStringLiteral("One")});
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().Count(), 1);
    t->EmptyTable();
    // With true the pages of the earlier run are kept and new ones added, so the count staying at
    // 1 shows that the empty run contributed none. Both runs use the same loaded template.
    ASSERT_TRUE(r.PrepareReport(true));
    EXPECT_EQ(r.PreparedPages().Count(), 1);
}

TEST(ReportLayout, TotalPagesCountingKeepsTablesClosedAtTheEndFilledForTheOutput)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    t->CreateDataSet();
    t->AppendRecord({QStringLiteral("Edited row")});
    const QByteArray xml = R"(<report version="1">
      <page paper="A4">
        <data dataset="Rows" height="5"><text left="0" top="0" width="50" height="5">[Rows.NAME]</text></data>
        <pageFooter height="6"><text left="0" top="0" width="50" height="5">Page [Page] of [TotalPages]</text></pageFooter>
      </page>
    </report>)";
    TKReport r;
    // The third argument hands the closing of the table to the report, as the last check shows.
    // The row exists nowhere but in this table, so closing it before the output pages are made
    // could leave them without the row. The footer's TotalPages matters here, because the total
    // has to be known before the page text is final.
    r.AddDataSet(QStringLiteral("Rows"), t.get(), true);
    r.LoadFromXml(xml);
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().Count(), 1);
    const QStringList lines = ReportTestSupport::PageLines(r.PreparedPages().Pages.front());
    EXPECT_TRUE(lines.contains(QStringLiteral("Edited row"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_FALSE(t->Active()) << "closed once the output is made";
}

// Covers a cross table, pictures, check boxes and the run events with one dataset. The title's
// cross table and the data band both read Fees, so reading it for the first must not use up the
// rows of the second.
TEST(ReportLayout, CrossTabPictureCheckBoxAndRunControl)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("PROVIDER"), ftString, 20);
    t->FieldDefs().Add(QStringLiteral("MONTH"), ftString, 10);
    t->FieldDefs().Add(QStringLiteral("FEE"), ftCurrency);
    t->FieldDefs().Add(QStringLiteral("PAID"), ftBoolean);
    t->FieldDefs().Add(QStringLiteral("LOGO"), ftBlob);
    t->CreateDataSet();
    // The unusual size of 40 by 20 serves as the picture's mark: the check below recognises the
    // decoded image by its dimensions.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    logo.save(&pngBuffer, "PNG");
    // The rows are deliberately unsorted, and Adams has two fees in Jan, so the cross table has to
    // sort and add up: 2000 + 1 cents become 20.01.
    const struct { const char *p, *m; int cents; } rows[] = {
        {"Baker", "Feb", 1050}, {"Adams", "Jan", 2000}, {"Baker", "Jan", 125}, {"Adams", "Jan", 1}, {"Adams", "Feb", 999}};
    // Cents times 100 give the raw ten-thousandths, so 1050 becomes 10.50. PAID is true above 1000
    // cents, which holds for 1050 and 2000 alone and explains the two checked boxes expected
    // below.
    for (const auto &r : rows)
        t->AppendRecord({QString::fromLatin1(r.p), QString::fromLatin1(r.m), CurrencyToVariant(Currency::FromRaw(r.cents * 100)),
                         r.cents > 1000, png});
    const QByteArray xml = R"(<report version="1">
      <page paper="A4">
        <reportTitle height="30" stretch="true">
          <crosstab left="0" top="0" width="100" height="20" dataset="Fees" row="Fees.PROVIDER" column="Fees.MONTH"
                    cell="Fees.FEE" cellFormat="#,##0.00" rowHeaderWidth="30" cellWidth="25" rowHeight="6"/>
        </reportTitle>
        <data dataset="Fees" height="12">
          <picture left="0" top="0" width="20" height="10" value="Fees.LOGO"/>
          <check left="30" top="0" width="5" height="5" value="Fees.PAID"/>
        </data>
      </page>
    </report>)";
    TKReport r;
    r.AddDataSet(QStringLiteral("Fees"), t.get());
    r.LoadFromXml(xml);
    int begins = 0, ends = 0;
    r.OnBeginDoc = [&] { ++begins; };
    r.OnEndDoc = [&] { ++ends; };
    ASSERT_TRUE(r.PrepareReport());
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    const QStringList lines = ReportTestSupport::PageLines(r.PreparedPages().Pages[0]);
    // Header, two providers sorted, totals: Feb before Jan (sorted), totals last.
    const QString grid = lines.mid(0, 16).join(u' ');
    // The grid has three column headings and three rows of four texts, 15 in all; taking 16 lines
    // leaves room for one more, such as a corner cell. The totals agree both ways: 30.00 + 11.75
    // and 20.49 + 21.26 both give 41.75.
    EXPECT_TRUE(grid.contains(QLatin1String("Feb Jan Total Adams 9.99 20.01 30.00 Baker 10.50 1.25 11.75 Total 20.49 21.26 41.75")))
        << grid.toStdString();
    int pictures = 0, checked = 0, boxes = 0;
    for (const auto &o : r.PreparedPages().Pages[0].Objects) {
        if (o.Kind == TKPreparedKind::Picture && o.Picture.size() == QSize(40, 20))
            ++pictures;
        if (o.Kind == TKPreparedKind::Check) {
            ++boxes;
            checked += o.Checked ? 1 : 0;
        }
    }
    EXPECT_EQ(pictures, 5);
    EXPECT_EQ(boxes, 5);
    EXPECT_EQ(checked, 2);

    // Cancelling from a progress handler stops between bands.
    for (int i = 0; i < 400; ++i)
        t->AppendRecord({QStringLiteral("Chen"), QStringLiteral("Mar"), CurrencyToVariant(Currency(1)), false, QVariant()});
    // The table now has 405 rows of 12 mm. At most 24 fit on the 297 mm of an A4 page, so the run
    // would fill at least 17 pages and is certain to reach page 2, where the handler cancels it.
    r.OnProgress = [&](TKReportProgress kind, int value) {
        if (kind == TKReportProgress::Page && value == 2)
            r.Cancel();
    };
    // A cancelled run reports false and may leave the pages made so far. OnEndDoc fires for it
    // too, which takes ends from 1 to 2, so clean-up placed in that handler also runs after a
    // cancel.
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_LE(r.PreparedPages().Count(), 2);
    EXPECT_EQ(ends, 2);
}

TEST(ReportLayout, GroupsRestartPageNumbersAndOffsetsMoveContent)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("PROVIDER"), ftString, 20);
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    t->CreateDataSet();
    // A5 is 210 mm high, about 8.27 in; after margins, footer and group header at most 26 rows of
    // 0.25 in fit. So 70 rows need at least three pages and 40 at least two, while 5 can do with
    // one.
    const int counts[] = {70, 5, 40};
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < counts[g]; ++i)
            t->AppendRecord({QStringLiteral("P%1").arg(g + 1), QStringLiteral("N%1").arg(i + 1)});
    const QByteArray xml = R"(<report version="1">
      <page paper="A5" units="in" left="0.5" top="0.5" right="0.5" bottom="0.5" offsetX="ShiftX" offsetY="0.25">
        <data dataset="Rows" height="0.25">
          <text left="0" top="0" width="2" height="0.2">[Rows.NAME]</text>
          <group condition="Rows.PROVIDER" resetPageNumbers="true">
            <header height="0.3"><text left="0" top="0" width="3" height="0.25">Group [Rows.PROVIDER]</text></header>
          </group>
        </data>
        <pageFooter height="0.3"><text left="0" top="0" width="4" height="0.25">Page [Page] of [TotalPages]</text></pageFooter>
      </page>
    </report>)";
    TKReport r;
    r.AddDataSet(QStringLiteral("Rows"), t.get());
    // The value is an expression, so the offset becomes 0.1 + 0.15 = 0.25 in.
    r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("ShiftX"), QStringLiteral("0.1 + 0.15"));
    r.LoadFromXml(xml);
    ASSERT_TRUE(r.PrepareReport());
    QStringList footers, groups;
    for (const auto &p : r.PreparedPages().Pages) {
        const QStringList lines = ReportTestSupport::PageLines(p);
        // value(0) gives an empty string when no line matches. For groups that is expected: the
        // header is not repeated, so an empty entry marks a page that continues a group.
        footers << lines.filter(QStringLiteral("Page ")).value(0);
        groups << lines.filter(QStringLiteral("Group ")).value(0);
    }
    // P1 needs several pages, P2 one, P3 two or more; each counts from 1.
    ASSERT_GE(footers.size(), 4);
    int groupStart = 0;
    // Runs one step past the last page so that the final group is checked too. The size test must
    // come first, because it keeps groups[i] from being read out of range, and i > 0 keeps page 0
    // from closing a group that has no pages yet.
    for (int i = 0; i <= footers.size(); ++i) {
        if (i == footers.size() || (i > 0 && !groups[i].isEmpty())) {
            const int n = i - groupStart;
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(footers[groupStart + k], QStringLiteral("Page %1 of %2").arg(k + 1).arg(n)) << i;
            groupStart = i;
        }
    }
    // The offsets move the content: 0.25 in right and down from the margins.
    const TKPreparedObject &first = r.PreparedPages().Pages[0].Objects.front();
    EXPECT_NEAR(first.Rect.x(), 0.75 * 25.4, 0.01);
    EXPECT_NEAR(first.Rect.y(), 0.75 * 25.4, 0.01);
}

// An object's own offsets move it alone, by a parameter the program sets
// (text with the regional decimal comma included) or by a field of the row
// being printed, in page units and on top of the page's offsets.
TEST(ReportLayout, AnObjectsOffsetsMoveItAloneByAParameterOrAField)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    t->FieldDefs().Add(QStringLiteral("SHIFT"), ftCurrency);
    t->CreateDataSet();
    t->AppendRecord({QStringLiteral("first"), CurrencyToVariant(Currency())});
    t->AppendRecord({QStringLiteral("second"), CurrencyToVariant(Currency::FromRaw(5000))});
    // The raw string needs its own delimiter, because StrToFloat(Margin) is followed by a quote
    // and that pair would end a plain raw string early. Margin has the default '0' here, and a
    // value set by the program before the load takes precedence over it.
    const QByteArray xml = R"xml(<report version="1">
      <variable category="Parameters" name="Margin" value="'0'"/>
      <page paper="Letter" units="in" left="0.5" top="0.5" right="0.5" bottom="0.5" offsetY="0.1">
        <data dataset="Rows" height="2">
          <text left="1" top="0.2" width="2" height="0.2">Box [Rows.NAME]</text>
          <text left="4" top="0.2" width="2" height="0.2" offsetY="StrToFloat(Margin)">Address [Rows.NAME]</text>
          <text left="1" top="1" width="2" height="0.2" offsetX="Rows.SHIFT">Shifted [Rows.NAME]</text>
        </data>
      </page>
    </report>)xml";
    // Finds an object by the exact text of its first run and returns its top left corner in
    // millimetres. A missing text is recorded as a failure, but the test goes on with the point
    // (0, 0), so position checks that fail afterwards may be mere consequences.
    const auto objectTop = [](const TKPreparedPages &APages, const QString &AText) {
        for (const TKPreparedObject &o : APages.Pages.front().Objects)
            if (!o.Lines.empty() && !o.Lines.front().Runs.empty() && o.Lines.front().Runs.front().Text == AText)
                return o.Rect.topLeft();
        ADD_FAILURE() << AText.toStdString() << " was not printed";
        return QPointF();
    };
    const struct
    {
        const char *Margin;
        double Inches;
    } cases[] = {{"0", 0}, {"0.5", 0.5}, {"-0.25", -0.25}, {"0,75", 0.75}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Margin);
        // The parameter comes as the workstation writes decimals.
        const TFormatSettings saved = FormatSettings();
        if (QByteArray(c.Margin).contains(',')) {
            TFormatSettings comma = saved;
            comma.DecimalSeparator = u',';
            comma.ThousandSeparator = u'.';
            SetFormatSettings(comma);
        }
        TKReport r;
        r.AddDataSet(QStringLiteral("Rows"), t.get());
        r.SetVariable(QStringLiteral("Parameters"), QStringLiteral("Margin"), QStringLiteral("'%1'").arg(QLatin1String(c.Margin)));
        r.LoadFromXml(xml);
        const bool prepared = r.PrepareReport();
        // Must come before ASSERT_TRUE, which leaves the test at once when it fails; later tests
        // would then run with a decimal comma.
        SetFormatSettings(saved);
        ASSERT_TRUE(prepared);
        const TKPreparedPages &pages = r.PreparedPages();
        const QPointF box = objectTop(pages, QStringLiteral("Box first")), address = objectTop(pages, QStringLiteral("Address first"));
        // The page's offset moves both; the margin only the address.
        EXPECT_NEAR(box.y(), 0.8 * 25.4, 0.01);
        EXPECT_NEAR(address.y() - box.y(), c.Inches * 25.4, 0.01);
        EXPECT_NEAR(address.x(), 4.5 * 25.4, 0.01);
        // Comparing two objects of the same row cancels out the row's own position, so the second
        // row can be checked without knowing where it starts.
        EXPECT_NEAR(objectTop(pages, QStringLiteral("Address second")).y() - objectTop(pages, QStringLiteral("Box second")).y(),
                    c.Inches * 25.4, 0.01);
    }
    // A field's offset is read for each row.
    TKReport r;
    r.AddDataSet(QStringLiteral("Rows"), t.get());
    r.LoadFromXml(xml);
    ASSERT_TRUE(r.PrepareReport());
    // Left edge and margin make 1.5 in. The first row's SHIFT is zero and the second's is raw
    // 5000, which is 0.5, hence 2.0 in. Margin is not set on this report, so the template's
    // default applies.
    EXPECT_NEAR(objectTop(r.PreparedPages(), QStringLiteral("Shifted first")).x(), 1.5 * 25.4, 0.01);
    EXPECT_NEAR(objectTop(r.PreparedPages(), QStringLiteral("Shifted second")).x(), 2.0 * 25.4, 0.01);
    // An offset that is no expression fails the load with its line.
    TKReport bad;
    // The edited copy ends in a dangling plus sign, so the expression cannot be parsed. The fault
    // comes at load, before a dataset is registered or a row read.
    EXPECT_THROW(bad.LoadFromXml(QByteArray(xml).replace("offsetX=\"Rows.SHIFT\"", "offsetX=\"Rows.SHIFT +\"")), EReportError);
}

namespace ReportLayoutTestPdfPages {

// A two-page PDF made here with Qt, its words on each page.
QByteArray TwoPagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPointF(200, 400), QStringLiteral("Stored page one"));
    writer.newPage();
    painter.drawText(QPointF(200, 400), QStringLiteral("Stored page two"));
    // Ending the painter makes the writer finish the file. Left to the destructors this would
    // happen after the return value had been formed, and the caller could get an incomplete PDF.
    painter.end();
    return bytes;
}

} // namespace ReportLayoutTestPdfPages

// A stored PDF's pages are exported as themselves: their text stays text,
// in place between the report's own pages.
TEST(ReportLayout, StoredPdfPagesExportAsTextInPlace)
{
    using namespace ReportLayoutTestLocal;
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("CONTENT"), ftBlob);
    t->CreateDataSet();
    t->AppendRecord({ReportLayoutTestPdfPages::TwoPagePdf()});
    TKReport r;
    r.AddDataSet(QStringLiteral("Stored"), t.get());
    // The pdf object is declared just 1 by 1 mm, yet the stored pages come out as full pages
    // rather than being drawn into that box. newPageBefore keeps them off the title page.
    r.LoadFromXml(R"(<report version="1" name="Stored">
  <dataset name="Stored" fields="CONTENT"/>
  <page paper="Letter" left="10" top="10" right="10" bottom="10">
    <reportTitle height="10"><text left="0" top="0" width="100" height="6">Own title page</text></reportTitle>
    <data name="Copy" dataset="Stored" height="1" newPageBefore="true">
      <pdf name="StoredPDF" left="0" top="0" width="1" height="1" value="Stored.CONTENT"/>
    </data>
  </page>
</report>)");
    ASSERT_TRUE(r.PrepareReport());
    const QString file = QDir(OutDir()).filePath(QStringLiteral("stored-pages.pdf"));
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, TKPdfExportOptions()));
    const QStringList texts = ReportTestSupport::PdfPages(file);
    // One title page and two stored pages; the checks by index below also fix their order.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Own title page")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Stored page one")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("Stored page two")));
}

// A Null field joined to text reads as empty text wherever the expression
// stands: in the data band, in its child band and in a child's visibility.
TEST(ReportLayout, NullFieldJoinedToTextReadsAsEmptyInDataAndChildBands)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    t->FieldDefs().Add(QStringLiteral("NOTE"), ftString, 30);
    t->FieldDefs().Add(QStringLiteral("SEEN"), ftDate);
    t->FieldDefs().Add(QStringLiteral("VISITS"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("OWING"), ftCurrency);
    t->CreateDataSet();
    // Adams has Null in each field but the name, Baker in OWING alone, so text, date, integer and
    // currency fields are all joined as Null at least once.
    t->AppendRecord({QStringLiteral("Adams"), QVariant(), QVariant(), QVariant(), QVariant()});
    t->AppendRecord({QStringLiteral("Baker"), QStringLiteral("called"), QDate(2026, 3, 4), 3, QVariant()});
    // The child's condition is true for both rows, by its first half for Adams and by its second
    // for Baker. If Null made the whole expression Null, the Adams child would vanish and its
    // checks below would fail.
    const QByteArray xml = R"(<report version="1">
      <page paper="A4">
        <data dataset="Rows" height="6">
          <text left="0" top="0" width="100" height="5">[Rows.NAME + ' / ' + Rows.NOTE]</text>
          <child height="6" visible="Rows.NOTE + '' = '' or Rows.NOTE + 'x' = 'calledx'">
            <text left="10" top="0" width="150" height="5">[Rows.NAME + ' note: ' + Rows.NOTE + ' seen: ' + Rows.SEEN + '.']</text>
            <text left="10" top="5" width="150" height="5">[Rows.VISITS + Rows.OWING + ' counted ' + Rows.NAME + ' ' + Rows.OWING + Rows.NOTE + '|']</text>
          </child>
        </data>
      </page>
    </report>)";
    TKReport r;
    r.AddDataSet(QStringLiteral("Rows"), t.get());
    r.LoadFromXml(xml, QStringLiteral("Rows"));
    ASSERT_TRUE(r.PrepareReport());
    const QString text = ReportTestSupport::AllText(r.PreparedPages());
    EXPECT_TRUE(text.contains(QLatin1String("Adams /"))) << qPrintable(text);
    // The two blanks after the colon are intended: one ends ' note: ' and one begins ' seen: ',
    // with nothing between them for the Null note.
    EXPECT_TRUE(text.contains(QLatin1String("Adams note:  seen: ."))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("Baker / called"))) << qPrintable(text);
    // Stops before the date, whose printed form is not fixed by this template.
    EXPECT_TRUE(text.contains(QLatin1String("Baker note: called seen: "))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String(" counted Adams |"))) << qPrintable(text);
    // VISITS + OWING is 3 + Null and must print 3, so a Null operand does not wipe out the number
    // beside it.
    EXPECT_TRUE(text.contains(QLatin1String("3 counted Baker called|"))) << qPrintable(text);
}

// A page footer belongs to the page it ends: with a page per group, each
// footer shows the last row printed on its page and that page's sum, though
// the next group's first row is already current when the page ends.
TEST(ReportLayout, APageFooterShowsTheLastRowPrintedOnItsPage)
{
    // The group has neither header nor footer and serves just to start a new page when the claim
    // changes. The word Footer in the text lets the checks tell the footer from the data rows,
    // which print claim and amount too.
    const char *const xml = R"(<report version="1" name="Claims">
  <page paper="Letter" left="15" top="12" right="15" bottom="12">
    <data name="Lines" dataset="Detail" height="5">
      <text left="0" top="0" width="60" height="5">[Detail.CLAIM] [Detail.AMOUNT]</text>
      <group name="Claim" condition="Detail.CLAIM" newPageBefore="true"/>
    </data>
    <pageFooter height="8">
      <text left="0" top="0" width="180" height="6" format="%.2f">Footer [Detail.CLAIM] [SUM(Detail.AMOUNT)]</text>
    </pageFooter>
  </page>
</report>)";
    TMemTable ds;
    ds.FieldDefs().Add(QStringLiteral("CLAIM"), ftString, 10);
    ds.FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    ds.CreateDataSet();
    for (const auto &[claim, amount] : {std::pair{"A", 10}, {"A", 20}, {"B", 5}, {"B", 6}, {"B", 7}})
        ds.AppendRecord({QString::fromLatin1(claim), CurrencyToVariant(Currency(amount))});
    TKReport r;
    r.AddDataSet(QStringLiteral("Detail"), &ds);
    r.LoadFromXml(xml);
    ASSERT_TRUE(r.PrepareReport());
    const QString file = QDir(ReportLayoutTestLocal::OutDir()).filePath(QStringLiteral("page-footer-rows.pdf"));
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, TKPdfExportOptions()));
    const QStringList pages = ReportTestSupport::PdfPages(file);
    // Two claims give two pages, so newPageBefore adds no blank page ahead of the first group. The
    // sums start afresh per page: 10 + 20 = 30 for A and 5 + 6 + 7 = 18 for B, where a running sum
    // would show 48.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Footer A 30.00"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Footer B 18.00"))) << pages[1].toStdString();
}
