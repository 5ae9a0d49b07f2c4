#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QRegularExpression>
#include <QTreeWidget>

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
    ASSERT_EQ(designer.Errors()->count(), 1);
    EXPECT_EQ(designer.ErrorLine(0), 6);
    EXPECT_TRUE(designer.Errors()->item(0)->text().contains(QLatin1String("Greting")));

    designer.SetTemplateText(Statement);
    ASSERT_TRUE(designer.PreviewReport());
    EXPECT_EQ(designer.Errors()->count(), 0);
    EXPECT_GE(designer.Preview()->PageCount(), 2);
    const auto has = [&](const QString &text) {
        return !designer.DataTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0).isEmpty();
    };
    EXPECT_TRUE(has(QStringLiteral("Client.Charges")));
    EXPECT_TRUE(has(QStringLiteral("DESCRIPTION")));
    EXPECT_TRUE(has(QStringLiteral("function Greeting(Name: String; const Polite: Boolean = True): String;")));
    EXPECT_TRUE(has(QStringLiteral("ctOther")));

    QByteArray saved;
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
    const QString dir = QDir::temp().filePath(QStringLiteral("kalmora-report-tests"));
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("statement.pdf"));
    ASSERT_TRUE(ExportReportPDF(r.PreparedPages(), file, TKPdfExportOptions()));
    // Pictures of the pages are kept to look at.
    ReportTestSupport::Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), file,
                                                        QDir(dir).filePath(QStringLiteral("statement"))});
    const QString html = ReportTestSupport::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    struct Word { double x0, y0, x1, y1; QString text; };
    std::vector<std::vector<Word>> pages;
    static const QRegularExpression tag(QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    constexpr double mm = 25.4 / 72.0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
            continue;
        }
        pages.back().push_back({m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm, m.captured(3).toDouble() * mm,
                                m.captured(4).toDouble() * mm, m.captured(5)});
    }
    ASSERT_EQ(int(pages.size()), r.PreparedPages().Count());
    int checked = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const TKPreparedPage &page = r.PreparedPages().Pages[p];
        for (const Word &w : pages[p]) {
            // Inside the margins (0.75 in left and right, 0.6 in top and bottom).
            EXPECT_GE(w.x0, 0.75 * 25.4 - 0.5) << w.text.toStdString();
            EXPECT_LE(w.x1, page.Size.width() - 0.75 * 25.4 + 0.5) << w.text.toStdString();
            EXPECT_GE(w.y0, 0.6 * 25.4 - 0.5) << w.text.toStdString();
            EXPECT_LE(w.y1, page.Size.height() - 0.6 * 25.4 + 0.5) << w.text.toStdString();
        }
        for (const auto &o : page.Objects)
            for (const auto &l : o.Lines)
                for (const auto &run : l.Runs) {
                    const QString first = run.Text.section(u' ', 0, 0, QString::SectionSkipEmpty);
                    const double x = o.Rect.x() + run.X, base = o.Rect.y() + l.Baseline;
                    const Word *best = nullptr;
                    for (const Word &w : pages[p])
                        if (w.text == first.toHtmlEscaped()
                            && (!best || std::abs(w.x0 - x) + std::abs(w.y1 - base) < std::abs(best->x0 - x) + std::abs(best->y1 - base)))
                            best = &w;
                    ASSERT_NE(best, nullptr) << first.toStdString();
                    EXPECT_NEAR(best->x0, x, 0.5) << first.toStdString();
                    EXPECT_TRUE(base > best->y0 - 0.5 && base < best->y1 + 0.5) << first.toStdString();
                    ++checked;
                }
    }
    EXPECT_GT(checked, 200);
}
