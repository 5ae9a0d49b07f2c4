/*
 * Shows prepared report pages in a scrolling view and passes the same pages on to the printer and
 * the file exporters. Setting a report or a page list stores a borrowed pointer and refreshes,
 * which brings the current page into range, rebuilds the side lists and hands the page to the
 * view. Page moves from the toolbar, page edit, thumbnails and outline meet in SetCurrentPage,
 * zoom steps in SetZoom, and both end in UpdateView. The pages must stay alive while shown, and
 * Refresh has to follow a change to them, because the view points into their storage.
 */
#include "ReportPreview.h"

#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "ReportTemplate.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The current page at the preview's zoom.
class TKReportPageView : public QWidget
{
public:
    explicit TKReportPageView(TKReportPreview *preview) : QWidget(nullptr), FPreview(preview)
    {
        // paintEvent fills the whole widget, so Qt need not erase it first; a paint path that left
        // part of rect() uncovered would show stale pixels.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Borrowed from the preview's page list and set by UpdateView; after the list is rebuilt it
    // may not be used until Refresh has run.
    const TKPreparedPage *Page = nullptr;
    // At 96 dpi and zoom 1 this is 96 / 25.4, about 3.78 pixels per millimetre.
    double PixelsPerMm() const { return FPreview->Zoom() * logicalDpiX() / 25.4; }
    void UpdateSize()
    {
        // Without a page the view takes the size of an upright A4 sheet: at 96 dpi and zoom 1, 794
        // x 1123 pixels plus 10 on each side.
        const QSizeF mm = Page ? Page->Size : QSizeF(210, 297);
        resize(qRound(mm.width() * PixelsPerMm()) + 2 * Margin, qRound(mm.height() * PixelsPerMm()) + 2 * Margin);
        // A resize to the same size paints nothing, so moving between two equally large pages
        // needs this call.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (!Page)
            return;
        const double px = PixelsPerMm();
        const QRectF paper(Margin, Margin, Page->Size.width() * px, Page->Size.height() * px);
        p.fillRect(paper.translated(3, 3), Qt::darkGray);
        p.fillRect(paper, Qt::white);
        p.translate(Margin, Margin);
        PaintPreparedPage(p, *Page, px);
    }

private:
    static constexpr int Margin = 10;
    TKReportPreview *FPreview;
};

TKReportPreview::TKReportPreview(QWidget *Parent) : QWidget(Parent)
{
    setWindowTitle(QStringLiteral("Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    bar->addAction(QStringLiteral("Print"), this, &TKReportPreview::Print);
    bar->addAction(QStringLiteral("PDF"), this, &TKReportPreview::ExportPDF);
    bar->addAction(QStringLiteral("XLS"), this, &TKReportPreview::ExportXLS);
    bar->addAction(QStringLiteral("XLSX"), this, &TKReportPreview::ExportXLSX);
    bar->addAction(QStringLiteral("Page setup"), this, &TKReportPreview::PageSetup);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Zoom in"), this, &TKReportPreview::ZoomIn);
    bar->addAction(QStringLiteral("Zoom out"), this, &TKReportPreview::ZoomOut);
    bar->addAction(QStringLiteral("Page width"), this, &TKReportPreview::ZoomPageWidth);
    bar->addSeparator();
    bar->addAction(QStringLiteral("First"), this, &TKReportPreview::FirstPage);
    bar->addAction(QStringLiteral("Prior"), this, &TKReportPreview::PriorPage);
    FPageEdit = new QLineEdit(bar);
    FPageEdit->setObjectName(QStringLiteral("PageEdit"));
    FPageEdit->setMaximumWidth(60);
    FPageEdit->setValidator(new QIntValidator(1, 999999, FPageEdit));
    bar->addWidget(FPageEdit);
    FPageCountLabel = new QLabel(bar);
    bar->addWidget(FPageCountLabel);
    bar->addAction(QStringLiteral("Next"), this, &TKReportPreview::NextPage);
    bar->addAction(QStringLiteral("Last"), this, &TKReportPreview::LastPage);
    // The edit is 1-based and the index 0-based. With 10 pages, a typed 50 becomes index 49, is
    // clamped to 9, and UpdateView writes 10 back. The validator keeps returnPressed from firing
    // on an empty edit or 0.
    connect(FPageEdit, &QLineEdit::returnPressed, this, [this] { SetCurrentPage(FPageEdit->text().toInt() - 1); });

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    auto *side = new QTabWidget(split);
    FThumbnails = new QListWidget(side);
    FThumbnails->setViewMode(QListView::IconMode);
    FThumbnails->setIconSize(QSize(96, 120));
    FThumbnails->setMovement(QListView::Static);
    FThumbnails->setResizeMode(QListView::Adjust);
    side->addTab(FThumbnails, QStringLiteral("Thumbnails"));
    FOutline = new QTreeWidget(side);
    FOutline->setHeaderHidden(true);
    side->addTab(FOutline, QStringLiteral("Outline"));
    // Row -1 means no current item, as when the list is emptied. Passed on, it would be clamped to
    // 0 and Refresh would lose the page in view.
    connect(FThumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            SetCurrentPage(row);
    });
    connect(FOutline, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            SetCurrentPage(item->data(0, Qt::UserRole).toInt());
    });
    FScroll = new QScrollArea(split);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FScroll->setObjectName(QStringLiteral("PageScroll"));
    // The argument is the preview whose zoom the view reads, not a Qt parent; setWidget below
    // takes ownership.
    FView = new TKReportPageView(this);
    FView->setObjectName(QStringLiteral("PageView"));
    FScroll->setWidget(FView);
    split->setStretchFactor(1, 1);
    // The side pane starts wide enough to show both of its tabs' names.
    const int sideWidth = std::max(160, side->tabBar()->sizeHint().width() + 8);
    split->setSizes({sideWidth, 800 - sideWidth});
    resize(900, 700);
}

// The widgets are deleted through their Qt parents; the report and the pages are not owned and are
// left alone.
TKReportPreview::~TKReportPreview() = default;

QWidget *TKReportPreview::PageView() const
{
    return FView;
}

void TKReportPreview::SetReport(TKReport *Report)
{
    FReport = Report;
    // Keeps the address of the report's own list, so pages prepared again later appear after a
    // Refresh.
    FPages = Report ? &Report->PreparedPages() : nullptr;
    Refresh();
}

void TKReportPreview::SetPages(const TKPreparedPages *Pages)
{
    FReport = nullptr;
    FPages = Pages;
    Refresh();
}

const TKPreparedPage *TKReportPreview::ShownPage() const
{
    return FPages && FCurrent >= 0 && FCurrent < FPages->Count() ? &FPages->Pages[size_t(FCurrent)] : nullptr;
}

int TKReportPreview::PageCount() const
{
    return FPages ? FPages->Count() : 0;
}

QString TKReportPreview::CurrentPageNumber() const
{
    return PageCount() ? QString::number(FCurrent + 1) : QString();
}

void TKReportPreview::Refresh()
{
    // Comes before UpdateView, which indexes with FCurrent unchecked. On index 9 of a list that
    // shrank to 4 pages this gives 3; on an empty list it gives 0. CurrentPageChanged is not
    // emitted for this move.
    FCurrent = qBound(0, FCurrent, qMax(0, PageCount() - 1));
    FPageCountLabel->setText(QStringLiteral(" of %1 ").arg(PageCount()));
    BuildThumbnails();
    BuildOutline();
    UpdateView();
}

void TKReportPreview::UpdateView()
{
    FView->Page = PageCount() ? &FPages->Pages[size_t(FCurrent)] : nullptr;
    FView->UpdateSize();
    FPageEdit->setText(CurrentPageNumber());
}

void TKReportPreview::SetCurrentPage(int Index)
{
    if (!PageCount())
        return;
    Index = qBound(0, Index, PageCount() - 1);
    // Compared before FCurrent is overwritten. The view is updated even when nothing changed, so
    // that a rejected number in the page edit is replaced by the real one.
    const bool changed = Index != FCurrent;
    FCurrent = Index;
    UpdateView();
    if (FThumbnails->currentRow() != Index) {
        // Without the block the list would report the new row and call SetCurrentPage again.
        const QSignalBlocker block(FThumbnails);
        FThumbnails->setCurrentRow(Index);
    }
    if (changed)
        emit CurrentPageChanged(Index);
}

void TKReportPreview::FirstPage() { SetCurrentPage(0); }
// Stepping past either end is harmless, as SetCurrentPage clamps the index.
void TKReportPreview::PriorPage() { SetCurrentPage(FCurrent - 1); }
void TKReportPreview::NextPage() { SetCurrentPage(FCurrent + 1); }
void TKReportPreview::LastPage() { SetCurrentPage(PageCount() - 1); }

void TKReportPreview::SetZoom(double Zoom)
{
    FZoom = qBound(0.1, Zoom, 8.0);
    UpdateView();
}

// The two steps undo each other except at the limits: from 7, zooming in stops at 8 and zooming
// out then gives 6.4.
void TKReportPreview::ZoomIn() { SetZoom(FZoom * 1.25); }
void TKReportPreview::ZoomOut() { SetZoom(FZoom / 1.25); }

void TKReportPreview::ZoomPageWidth()
{
    if (!PageCount())
        return;
    // The page's width in pixels at zoom 1. An A4 page at 96 dpi is about 794 wide, so a viewport
    // of 1000 gives 976 / 794, about 1.23; the 24 pixels cover the view's two margins and 4 to
    // spare.
    const double width = FPages->Pages[size_t(FCurrent)].Size.width() * FView->logicalDpiX() / 25.4;
    SetZoom((FScroll->viewport()->width() - 24) / width);
}

void TKReportPreview::BuildThumbnails()
{
    FThumbnails->clear();
    for (int i = 0; i < PageCount(); ++i) {
        auto *item = new QListWidgetItem(QString::number(i + 1), FThumbnails);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    // Thumbnails are drawn a few at a time after the first page shows.
    FNextThumbnail = 0;
    // A zero timer lets the event loop run first. If a second Refresh starts another chain of
    // calls, both advance the same FNextThumbnail, so they share the work instead of repeating it.
    QTimer::singleShot(0, this, &TKReportPreview::RenderSomeThumbnails);
}

void TKReportPreview::RenderSomeThumbnails()
{
    // Draws at most 8 per call to keep the window responsive: 20 pages take three calls of 8, 8
    // and 4.
    for (int n = 0; n < 8 && FNextThumbnail < PageCount() && FNextThumbnail < FThumbnails->count(); ++n, ++FNextThumbnail) {
        const TKPreparedPage &p = FPages->Pages[size_t(FNextThumbnail)];
        // Chosen so that the longer side comes out at 120 pixels: for A4, 120 * 25.4 / 297 is
        // about 10.3 dpi, giving roughly 85 x 120.
        const double dpi = 120 * 25.4 / qMax(p.Size.width(), p.Size.height());
        FThumbnails->item(FNextThumbnail)->setIcon(QIcon(QPixmap::fromImage(RenderPreparedPage(p, dpi))));
    }
    if (FNextThumbnail < PageCount())
        QTimer::singleShot(0, this, &TKReportPreview::RenderSomeThumbnails);
}

void TKReportPreview::BuildOutline()
{
    FOutline->clear();
    if (!FPages)
        return;
    std::vector<QTreeWidgetItem *> stack;
    for (const TKOutlineItem &o : FPages->Outline) {
        // Cuts the stack to the ancestors of this item, so its top is the parent. For levels 0, 1,
        // 1, 0 the second 1 drops the first and hangs under the same 0, and the last 0 empties the
        // stack and becomes a top item. A jump from 0 to 2 hangs under the 0.
        while (int(stack.size()) > o.Level)
            stack.pop_back();
        auto *item = stack.empty() ? new QTreeWidgetItem(FOutline) : new QTreeWidgetItem(stack.back());
        item->setText(0, o.Text);
        item->setData(0, Qt::UserRole, o.Page);
        stack.push_back(item);
    }
}

void TKReportPreview::ExportFile(const std::function<void()> &AHook, const QString &Filter, const QString &Suffix,
                                 const std::function<void(const QString &)> &AWrite)
{
    // A hook replaces everything below, including the check for pages, so it can be called with no
    // pages set.
    if (AHook) {
        AHook();
        return;
    }
    if (!PageCount())
        return;
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export"), QString(), Filter);
    if (name.isEmpty())
        return;
    if (!name.endsWith(Suffix, Qt::CaseInsensitive))
        name += Suffix;
    AWrite(name);
}

void TKReportPreview::ExportPDF()
{
    // The lambda may dereference FPages because ExportFile calls it only after PageCount proved
    // non-zero.
    ExportFile(OnExportPDF, QStringLiteral("PDF files (*.pdf)"), QStringLiteral(".pdf"),
               [this](const QString &AName) { ExportReportPDF(*FPages, AName, TKPdfExportOptions()); });
}

void TKReportPreview::ExportXLS()
{
    ExportFile(OnExportXLS, QStringLiteral("Excel 97-2003 files (*.xls)"), QStringLiteral(".xls"),
               [this](const QString &AName) { ExportReportXLS(*FPages, AName, TKSheetExportOptions()); });
}

void TKReportPreview::ExportXLSX()
{
    ExportFile(OnExportXLSX, QStringLiteral("Excel files (*.xlsx)"), QStringLiteral(".xlsx"),
               [this](const QString &AName) { ExportReportXLSX(*FPages, AName, TKSheetExportOptions()); });
}

void TKReportPreview::Print()
{
    if (OnPrint) {
        OnPrint();
        return;
    }
    if (!PageCount())
        return;
    // A copy, so that forcing the dialog does not change the options the owner set.
    TKPrintOptions o = FPrintOptions;
    o.ShowDialog = true; // the user prints from the preview
    PrintReport(*FPages, o, this);
}

void TKReportPreview::PageSetup()
{
    if (OnPageSetup) {
        OnPageSetup();
        return;
    }
    if (!FReport || FReport->Template().Pages.empty())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Page setup"));
    auto *form = new QFormLayout(&dialog);
    auto *paper = new QComboBox(&dialog);
    paper->addItems({QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"), QStringLiteral("A5"),
                     QStringLiteral("A3"), QStringLiteral("Executive")});
    const TKReportPage &first = *FReport->Template().Pages.front();
    paper->setCurrentText(first.Paper);
    auto *orientation = new QComboBox(&dialog);
    orientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    orientation->setCurrentIndex(first.Landscape ? 1 : 0);
    form->addRow(QStringLiteral("Paper"), paper);
    form->addRow(QStringLiteral("Orientation"), orientation);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FReport->SetPaper(paper->currentText(), orientation->currentIndex() == 1);
    // The order matters: the new paper has to be set before the pages are prepared, and Refresh
    // must follow because the view still points at a page of the old run.
    FReport->PrepareReport();
    Refresh();
}
