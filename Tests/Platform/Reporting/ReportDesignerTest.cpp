/*
 * Drives the report designer, the engine and the PDF export from template text to finished pages
 * and checks what comes out. The designer works on a TKReport it is given by pointer, so a test
 * sets datasets and functions on the report, edits and checks through the designer, and reads the
 * parsed template and prepared pages back from the report. Datasets are passed as plain pointers
 * and remain the test's own, so they are declared before the report and destroyed after it.
 * Positions in the PDF are compared with the engine's own layout, using external tools to read the
 * file.
 */
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "ReportTestSupport.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QListWidget>
#include <QRegularExpression>
#include <QTreeWidget>

#include <set>

#include <gtest/gtest.h>

namespace ReportDesignerTestLocal {

const char *const Statement = R"(<report version="1" name="Statement">
  <dataset name="Client.Charges" service="SERVICE_REPORT" function="ClientCharges"/>
  <page paper="Letter" units="in" left="0.75" top="0.6" right="0.75" bottom="0.6">
    <pageHeader height="0.5">
      <text left="0" top="0" width="4" height="0.3" size="14" bold="true">Statement of account</text>
      <text left="4" top="0" width="3" height="0.3" align="right">[Greeting('Smith')]</text>
    </pageHeader>
    <data dataset="Client.Charges" height="0.25">
      <text left="0" top="0" width="1.2" height="0.22" format="mm/dd/yyyy">[ds_Client_Charges.SERVICE_DATE]</text>
      <text left="1.3" top="0" width="3.5" height="0.22">[&lt;Client.Charges."DESCRIPTION"&gt;]</text>
      <text left="5" top="0" width="2" height="0.22" align="right" format="%m">[ds_Client_Charges.FEE]</text>
    </data>
    <pageFooter height="0.3">
      <text left="0" top="0" width="7" height="0.25" align="center">Page [Page] of [TotalPages]</text>
    </pageFooter>
  </page>
</report>)";

// The caller owns the table and must keep it alive as long as a report uses it. The 70 dates run
// from 2 January to 11 March 2024, and each description ends in its own number.
std::unique_ptr<TMemTable> Charges()
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("SERVICE_DATE"), ftDate);
    t->FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 60);
    t->FieldDefs().Add(QStringLiteral("FEE"), ftCurrency);
    t->CreateDataSet();
    for (int i = 0; i < 70; ++i)
        t->AppendRecord({QDate(2024, 1, 2).addDays(i), QStringLiteral("Therapeutic exercise unit %1").arg(i + 1),
                         CurrencyToVariant(Currency::FromRaw(450000 + i * 1275))});
    return t;
}

// Declares Greeting to the report by its signature and supplies the code that answers calls. The
// handler ignores the function name because only this one is registered; args.value(0) yields an
// empty value rather than failing when no argument comes.
void Register(TKReport &r)
{
    r.Functions().Register(QStringLiteral("function Greeting(Name: String; const Polite: Boolean = True): String;"),
                           QStringLiteral("ctOther"), QStringLiteral("The Greeting function greets"));
    r.Functions().OnCall = [](const QString &, const QVariantList &args) -> QVariant {
        return QStringLiteral("Dear ") + args.value(0).toString();
    };
}

} // namespace ReportDesignerTestLocal

TEST(ReportDesigner, ListsErrorsByLineAndPreviewsWithCurrentData)
{
    using namespace ReportDesignerTestLocal;
    auto charges = Charges();
    TKReport r;
    Register(r);
    r.AddDataSet(QStringLiteral("Client.Charges"), charges.get());
    TKReportDesigner designer(&r);
    QByteArray bad = Statement;
    bad.replace("[Greeting('Smith')]", "[Greting('Smith')]");
    designer.SetTemplateText(bad);
    EXPECT_FALSE(designer.Check());
    // Stops here if the count is wrong, as item(0) would be null on an empty list.
    ASSERT_EQ(designer.Errors()->count(), 1);
    EXPECT_EQ(designer.ErrorLine(0), 6);
    EXPECT_TRUE(designer.Errors()->item(0)->text().contains(QLatin1String("Greting")));

    // The good text must also clear the error left by the failed check.
    designer.SetTemplateText(Statement);
    ASSERT_TRUE(designer.PreviewReport());
    EXPECT_EQ(designer.Errors()->count(), 0);
    EXPECT_GE(designer.Preview()->PageCount(), 2);
    // Searches the whole tree, nested items included, for an exact caption in the first column; a
    // function is listed under its full signature.
    const auto has = [&](const QString &text) {
        return !designer.DataTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0).isEmpty();
    };
    EXPECT_TRUE(has(QStringLiteral("Client.Charges")));
    EXPECT_TRUE(has(QStringLiteral("DESCRIPTION")));
    EXPECT_TRUE(has(QStringLiteral("function Greeting(Name: String; const Polite: Boolean = True): String;")));
    EXPECT_TRUE(has(QStringLiteral("ctOther")));

    QByteArray saved;
    // Save hands the text to this callback. It must arrive byte for byte as it was set, so the
    // editor may not reformat a template.
    designer.OnSave = [&](const QByteArray &xml) {
        saved = xml;
        return true;
    };
    EXPECT_TRUE(designer.Save());
    EXPECT_EQ(saved, QByteArray(Statement));
}

TEST(ReportDesigner, PdfWordsLieWhereTheEngineLaidThemOut)
{
    using namespace ReportDesignerTestLocal;
    auto charges = Charges();
    TKReport r;
    Register(r);
    r.AddDataSet(QStringLiteral("Client.Charges"), charges.get());
    r.LoadFromXml(Statement);
    ASSERT_TRUE(r.PrepareReport());
    const QString dir = ReportTestSupport::OutputDir();
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("statement.pdf"));
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, TKPdfExportOptions()));
    // Pictures of the pages are kept to look at.
    ReportTestSupport::Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), file,
                                                        QDir(dir).filePath(QStringLiteral("statement"))});
    // With -bbox, pdftotext lists each page and its words with their boxes in points, measured
    // from the top left; the final dash sends the list to standard output.
    const QString html = ReportTestSupport::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    struct Word { double x0, y0, x1, y1; QString text; };
    std::vector<std::vector<Word>> pages;
    // Matches either a page's opening, which has no captures, or a word with its four edges and
    // its text. The text stays HTML-escaped.
    static const QRegularExpression tag(QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Points to millimetres, the engine's unit here: the 0.75 in margin is 54 points, or 19.05 mm.
    constexpr double mm = 25.4 / 72.0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A page tag opens a new list, and the words after it go into that list until the next
        // tag.
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
            continue;
        }
        pages.back().push_back({m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm, m.captured(3).toDouble() * mm,
                                m.captured(4).toDouble() * mm, m.captured(5)});
    }
    // The loop below uses one index for both page lists, so their sizes must agree before it
    // starts.
    ASSERT_EQ(int(pages.size()), r.PreparedPages().Count());
    int checked = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const TKPreparedPage &page = r.PreparedPages().Pages[p];
        for (const Word &w : pages[p]) {
            // Inside the margins (0.75 in left and right, 0.6 in top and bottom).
            EXPECT_GE(w.x0, 0.75 * 25.4 - 0.5) << w.text.toStdString();
            // Half a millimetre of play on each side: on Letter, 215.9 mm wide, a word may end at
            // 197.35 mm at most.
            EXPECT_LE(w.x1, page.Size.width() - 0.75 * 25.4 + 0.5) << w.text.toStdString();
            EXPECT_GE(w.y0, 0.6 * 25.4 - 0.5) << w.text.toStdString();
            EXPECT_LE(w.y1, page.Size.height() - 0.6 * 25.4 + 0.5) << w.text.toStdString();
        }
        for (const auto &o : page.Objects)
            for (const auto &l : o.Lines)
                for (const auto &run : l.Runs) {
                    // A run may hold several words while the PDF list has them one by one, so only
                    // the first is looked up; it starts where the run starts.
                    const QString first = run.Text.section(u' ', 0, 0, QString::SectionSkipEmpty);
                    // A run's place is relative to its object: the left edge plus the run's
                    // offset, and the top edge plus the line's baseline.
                    const double x = o.Rect.x() + run.X, base = o.Rect.y() + l.Baseline;
                    // The same word can occur many times on a page, such as Therapeutic in each
                    // row, so the nearest match is taken by the sum of horizontal and vertical
                    // distance. The run's word is escaped first to compare equal with the tool's
                    // text.
                    const Word *best = nullptr;
                    for (const Word &w : pages[p])
                        if (w.text == first.toHtmlEscaped()
                            && (!best || std::abs(w.x0 - x) + std::abs(w.y1 - base) < std::abs(best->x0 - x) + std::abs(best->y1 - base)))
                            best = &w;
                    ASSERT_NE(best, nullptr) << first.toStdString();
                    EXPECT_NEAR(best->x0, x, 0.5) << first.toStdString();
                    // The baseline is not an edge of the word's box, since letters reach below it,
                    // so it need only lie between top and bottom.
                    EXPECT_TRUE(base > best->y0 - 0.5 && base < best->y1 + 0.5) << first.toStdString();
                    ++checked;
                }
    }
    // Guards against loops that pass because they found nothing: 70 rows of three texts alone give
    // 210 runs.
    EXPECT_GT(checked, 200);
}

TEST(ReportDesigner, InsertsTheKindsMadeAvailableWithItsDefaultsAndThePlainCrossTabTakesTheProgramsValues)
{
    using namespace ReportDesignerTestLocal;
    auto charges = Charges();
    TKReport r;
    r.AddDataSet(QStringLiteral("Client.Charges"), charges.get());
    TKReportDesigner designer(&r);
    // Out of the box only the basic kinds.
    EXPECT_TRUE(designer.ObjectAvailable(TKDesignerObject::Text));
    // A kind that is not available must be refused by InsertObject and must also be absent from
    // the menu.
    for (TKDesignerObject kind : {TKDesignerObject::Check, TKDesignerObject::Rich, TKDesignerObject::CrossTab,
                                  TKDesignerObject::DBCrossTab, TKDesignerObject::PdfPage}) {
        EXPECT_FALSE(designer.InsertObject(kind));
        for (QAction *a : designer.InsertMenu()->actions())
            EXPECT_NE(a->text(), TKReportDesigner::ObjectCaption(kind));
    }

    // Paper, landscape, font name and font size; the parsed template is checked against these
    // values further down.
    designer.SetDefaults({QStringLiteral("A4"), false, QStringLiteral("Arial"), 9});
    const TKDesignerObject all[] = {TKDesignerObject::Text,     TKDesignerObject::Picture,    TKDesignerObject::Line,
                                    TKDesignerObject::Rect,     TKDesignerObject::Check,      TKDesignerObject::Rich,
                                    TKDesignerObject::CrossTab, TKDesignerObject::DBCrossTab, TKDesignerObject::PdfPage};
    for (TKDesignerObject kind : all)
        designer.SetObjectAvailable(kind, true);
    EXPECT_EQ(designer.InsertMenu()->actions().size(), 2 + int(std::size(all))) << "Page, separator, the kinds";

    designer.NewTemplate(QStringLiteral("Kinds"));
    // Into the data band, after its opening line.
    QTextCursor c(designer.Editor()->document()->findBlockByNumber(3));
    // Blocks count from 0, so 3 is the fourth line. The cursor stands at its start, and what is
    // inserted goes in front of that line.
    designer.Editor()->setTextCursor(c);
    for (TKDesignerObject kind : all) {
        if (kind == TKDesignerObject::PdfPage)
            continue;
        ASSERT_TRUE(designer.InsertObject(kind)) << TKReportDesigner::ObjectCaption(kind).toStdString();
        // Gives each object a line of its own before the next one is inserted.
        designer.Editor()->insertPlainText(QStringLiteral("\n"));
    }
    designer.InsertObject(TKDesignerObject::Text); // a second one gets a name of its own
    // A PDF document's pages stand for its band: on a page of its own.
    designer.Editor()->moveCursor(QTextCursor::End);
    designer.Editor()->moveCursor(QTextCursor::PreviousBlock);
    designer.InsertPage();
    // Insertion happens at the cursor, so it is walked back from where InsertPage left it into the
    // new page's data band. The checks below for one data band per page and for all kinds depend
    // on this landing place.
    designer.Editor()->moveCursor(QTextCursor::PreviousBlock);
    designer.Editor()->moveCursor(QTextCursor::PreviousBlock);
    designer.Editor()->moveCursor(QTextCursor::EndOfBlock);
    ASSERT_TRUE(designer.InsertObject(TKDesignerObject::PdfPage));
    ASSERT_TRUE(designer.Check()) << designer.Errors()->item(0)->text().toStdString();
    const QString text = QString::fromUtf8(designer.TemplateText());
    EXPECT_TRUE(text.contains(QLatin1String("name=\"Text2\"")));
    // The dataset cross-tab comes filled in from the table's fields: date for rows, description
    // for columns, fee for cells.
    EXPECT_TRUE(text.contains(QLatin1String(
        "dataset=\"Client.Charges\" row=\"ds_Client_Charges.SERVICE_DATE\" column=\"ds_Client_Charges.DESCRIPTION\" "
        "cell=\"ds_Client_Charges.FEE\"")));

    // Read from the report, since the designer loads its text there. One page comes from
    // NewTemplate, the other from InsertPage.
    ASSERT_EQ(r.Template().Pages.size(), 2u) << text.toStdString();
    std::set<TKObjectKind> kinds;
    for (const auto &page : r.Template().Pages) {
        EXPECT_EQ(page->Paper, QStringLiteral("A4"));
        EXPECT_FALSE(page->Landscape);
        ASSERT_EQ(page->DataBands.size(), 1u);
        for (const auto &o : page->DataBands[0]->Objects) {
            kinds.insert(o.Kind);
            if (o.Kind == TKObjectKind::Text || o.Kind == TKObjectKind::Rich || o.Kind == TKObjectKind::CrossTab) {
                EXPECT_EQ(o.Font.Name, QStringLiteral("Arial")) << o.Name.toStdString();
                EXPECT_EQ(o.Font.Size, 9);
            }
        }
    }
    // Nine designer kinds make eight object kinds, because the plain and the dataset cross-tab are
    // both CrossTab in the template.
    EXPECT_EQ(kinds.size(), 8u) << "every object kind";

    // The plain cross-tab shows what the program added under its name, summed.
    r.AddCrossTabValue(QStringLiteral("CrossTab1"), QStringLiteral("Hart"), QStringLiteral("Jan"), 2);
    r.AddCrossTabValue(QStringLiteral("CrossTab1"), QStringLiteral("Hart"), QStringLiteral("Jan"), 3);
    r.AddCrossTabValue(QStringLiteral("CrossTab1"), QStringLiteral("Okafor"), QStringLiteral("Feb"), 4);
    // No cross-tab has this name, so its value must not show up on the pages.
    r.AddCrossTabValue(QStringLiteral("Other"), QStringLiteral("Nobody"), QStringLiteral("Mar"), 9);
    ASSERT_TRUE(designer.PreviewReport()) << designer.Errors()->item(0)->text().toStdString();
    const QString pages = ReportTestSupport::AllText(r.PreparedPages());
    EXPECT_TRUE(pages.contains(QLatin1String("Okafor"))) << pages.toStdString();
    EXPECT_FALSE(pages.contains(QLatin1String("Nobody")));

    // Without a dataset a cross-tab takes no row expression, and needs a name.
    QByteArray bad = designer.TemplateText();
    // One replacement breaks both rules at once: the name goes and a row expression comes in its
    // place.
    bad.replace("<crosstab name=\"CrossTab1\"", "<crosstab row=\"1\"");
    designer.SetTemplateText(bad);
    EXPECT_FALSE(designer.Check());
}

TEST(ReportDesigner, APlainCrossTabSumsTheValuesAddedUnderItsName)
{
    TKReport r;
    // The page has only a title band and no dataset, so the values can come from nowhere but
    // AddCrossTabValue.
    r.LoadFromXml(R"(<report version="1"><page paper="A4"><reportTitle height="30">
      <crosstab name="Visits" left="0" top="0" width="100" height="20" cellFormat="#,##0.00"/>
    </reportTitle></page></report>)");
    // Spelt in lower case on purpose: the 5.50 expected for Hart is 2 + 3.5, which comes out only
    // if names match regardless of case.
    r.AddCrossTabValue(QStringLiteral("visits"), QStringLiteral("Hart"), QStringLiteral("Jan"), 2);
    r.AddCrossTabValue(QStringLiteral("Visits"), QStringLiteral("Hart"), QStringLiteral("Jan"), 3.5);
    r.AddCrossTabValue(QStringLiteral("Visits"), QStringLiteral("Okafor"), QStringLiteral("Feb"), 4);
    r.AddCrossTabValue(QStringLiteral("Other"), QStringLiteral("Nobody"), QStringLiteral("Mar"), 9);
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().Pages.size(), 1u);
    // Columns come out sorted, Feb before Jan, though Jan was added first. Hart has nothing in Feb
    // and Okafor nothing in Jan; simplified() swallows such blank cells, leaving two figures per
    // row. The 9 added under Other would have made the grand total 18.50.
    EXPECT_EQ(ReportTestSupport::PageLines(r.PreparedPages().Pages[0]).join(u' ').simplified(),
              QStringLiteral("Feb Jan Total Hart 5.50 5.50 Okafor 4.00 4.00 Total 4.00 5.50 9.50"));
    // After clearing, the same report is prepared again; the cross-tab is still drawn, but only
    // the captions of its total row and total column remain.
    r.ClearCrossTabValues();
    ASSERT_TRUE(r.PrepareReport());
    EXPECT_EQ(ReportTestSupport::PageLines(r.PreparedPages().Pages[0]).join(u' ').simplified(), QStringLiteral("Total Total"));
}
