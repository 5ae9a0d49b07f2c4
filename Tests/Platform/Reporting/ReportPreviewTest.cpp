#include "ReportEngine.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ReportPreviewTestLocal {

const char *const Listing = R"(<report version="1" name="Listing">
  <page paper="A5">
    <pageHeader height="8"><text left="0" top="0" width="100" height="6">Clients by provider</text></pageHeader>
    <data dataset="Rows" height="6">
      <text left="0" top="0" width="60" height="5">[Rows.NAME]</text>
      <group condition="Rows.PROVIDER" repeatHeader="true">
        <header height="8"><text left="0" top="0" width="100" height="6" bold="true">[Rows.PROVIDER]</text></header>
      </group>
    </data>
    <pageFooter height="6"><text left="0" top="0" width="100" height="5">Page [Page]</text></pageFooter>
  </page>
</report>)";

} // namespace ReportPreviewTestLocal

TEST(ReportPreview, NavigatesZoomsAndRunsReplacedExports)
{
    using namespace ReportPreviewTestLocal;
    auto rows = std::make_unique<TMemTable>();
    rows->FieldDefs().Add(QStringLiteral("PROVIDER"), ftString, 30);
    rows->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    rows->CreateDataSet();
    for (int i = 0; i < 90; ++i)
        rows->AppendRecord({QStringLiteral("Provider %1").arg(i / 30 + 1), QStringLiteral("Client %1").arg(i + 1)});
    TKReport report;
    report.AddDataSet(QStringLiteral("Rows"), rows.get());
    report.LoadFromXml(Listing);
    ASSERT_TRUE(report.PrepareReport());
    const int pages = report.PreparedPages().Count();
    ASSERT_GE(pages, 4);

    TKReportPreview preview;
    preview.SetReport(&report);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.PageCount(), pages);
    EXPECT_EQ(preview.CurrentPageNumber(), QStringLiteral("1"));

    // Zoom doubles the page on screen.
    preview.SetZoom(1);
    const int width1 = preview.PageView()->width();
    preview.SetZoom(2);
    EXPECT_NEAR(preview.PageView()->width() - 20, 2 * (width1 - 20), 2);

    preview.NextPage();
    EXPECT_EQ(preview.CurrentPage(), 1);
    preview.LastPage();
    EXPECT_EQ(preview.CurrentPage(), pages - 1);
    EXPECT_EQ(preview.PageEdit()->text(), QString::number(pages));
    preview.PageEdit()->setText(QStringLiteral("3"));
    QTest::keyClick(preview.PageEdit(), Qt::Key_Return);
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_EQ(preview.CurrentPageNumber(), QStringLiteral("3"));
    preview.Thumbnails()->setCurrentRow(1);
    EXPECT_EQ(preview.CurrentPage(), 1);
    // Thumbnails are drawn after the first page shows.
    for (int i = 0; i < 100 && preview.Thumbnails()->item(pages - 1)->icon().isNull(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(preview.Thumbnails()->item(pages - 1)->icon().isNull());

    // The outline has one entry per provider and leads to its page.
    ASSERT_EQ(preview.Outline()->topLevelItemCount(), 3);
    QTreeWidgetItem *third = preview.Outline()->topLevelItem(2);
    EXPECT_EQ(third->text(0), QStringLiteral("Provider 3"));
    preview.Outline()->setCurrentItem(third);
    const int page = preview.CurrentPage();
    EXPECT_EQ(page, report.PreparedPages().Outline[2].Page);
    EXPECT_TRUE(ReportTestSupport::PageLines(report.PreparedPages().Pages[size_t(page)]).contains(QStringLiteral("Provider 3")));

    // The current page can be read off the screen.
    preview.SetZoom(1);
    const QImage shot = preview.PageView()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 50);

    // A replaced PDF export runs instead of the built-in one (no file dialog).
    int exported = 0;
    preview.OnExportPDF = [&] { ++exported; };
    QAction *pdf = nullptr;
    for (QAction *a : preview.findChild<QToolBar *>()->actions())
        if (a->text() == QLatin1String("PDF"))
            pdf = a;
    ASSERT_NE(pdf, nullptr);
    pdf->trigger();
    EXPECT_EQ(exported, 1);
}
