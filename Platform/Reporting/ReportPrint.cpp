/*
 * Turns prepared pages and print options into output on a QPrinter. The overload without a printer
 * creates one, lets the user adjust it if asked, and passes on to the other overload. That one
 * picks and orders the page indexes, sets up the printer, settles the paper, plans the sheets and
 * paints them. Planning works purely in millimetres; only painting converts to device pixels.
 */
#include "ReportPrint.h"

#include "ReportPages.h"
#include "ReportTemplate.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

#include <cmath>

namespace ReportPrintLocal {

// The CUPS job options of the print engine (InputSlot and the like).
const QPrintEngine::PrintEnginePropertyKey CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The size passed in is already turned, so a landscape sheet is a wide page size marked Portrait;
// marking it Landscape would turn it a second time.
QPageLayout LayoutFor(const QSizeF &mm)
{
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace ReportPrintLocal

// For "2-5" with Odd and Reverse, numbers 3 and 5 remain, as indexes 2 and 4, and are turned to 4,
// 2. Two copies then give 4, 2, 4, 2 collated and 4, 4, 2, 2 otherwise.
std::vector<int> ReportPrintSequence(int PageCount, const TKPrintOptions &Options)
{
    std::vector<int> pages;
    for (int p : ParsePageRanges(Options.PageNumbers, PageCount)) {
        // Odd and even go by the page's number in the report, not by its place in the selection.
        const int number = p + 1;
        if (Options.PrintPages == TKPrintPages::Odd && number % 2 == 0)
            continue;
        if (Options.PrintPages == TKPrintPages::Even && number % 2 == 1)
            continue;
        pages.push_back(p);
    }
    if (Options.Reverse)
        std::reverse(pages.begin(), pages.end());
    const int copies = qMax(1, Options.Copies);
    std::vector<int> out;
    if (Options.Collate) {
        for (int c = 0; c < copies; ++c)
            out.insert(out.end(), pages.begin(), pages.end());
    } else {
        for (int p : pages)
            for (int c = 0; c < copies; ++c)
                out.push_back(p);
    }
    return out;
}

namespace ReportPrintLocal {

// A page (or a part of it) on a sheet: where it goes and how large, in mm on the paper.
struct Placement
{
    int Page;
    // X and Y go negative when a later part of a big page is moved onto its sheet.
    double X, Y, Scale;
    // In millimetres from the page's own corner; a null rectangle means no clipping.
    QRectF Clip;
};
using Sheet = std::pair<QSizeF, std::vector<Placement>>;

void SetUpPrinter(QPrinter &Printer, const TKPreparedPages &Pages, const TKPrintOptions &Options, int firstPage)
{
    // Copies are laid out here so every printer (and a file) gets the same sheets.
    Printer.setCopyCount(1);
    Printer.setCollateCopies(false);
    switch (Options.Duplex) {
    case 1: Printer.setDuplex(QPrinter::DuplexLongSide); break;
    case 2: Printer.setDuplex(QPrinter::DuplexShortSide); break;
    case 3: Printer.setDuplex(QPrinter::DuplexNone); break;
    default: break;
    }
    // The paper source is set once for the job, so without an explicit bin the first page printed
    // decides for all sheets.
    const int bin = Options.Bin >= 0 ? Options.Bin : Pages.Pages[size_t(firstPage)].Bin;
    if (bin >= 0)
        Printer.setPaperSource(QPrinter::PaperSource(bin));
    if (!Options.BinName.isEmpty() && Printer.outputFormat() == QPrinter::NativeFormat)
        Printer.printEngine()->setProperty(CupsOptions, QStringList{QStringLiteral("InputSlot"), Options.BinName});
}

// The paper every sheet takes: the chosen page size, else the printer's; none (OwnSizes) when
// each page prints on paper of its own size.
QSizeF SheetPaper(QPrinter &Printer, const TKPrintOptions &Options, bool &ownSizes)
{
    bool fixedPaper = !Options.PageSize.isEmpty() && Options.PageSize.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0;
    QSizeF paper;
    if (fixedPaper) {
        bool known = false;
        paper = TKReportTemplate::PaperSize(Options.PageSize, &known);
        if (!known)
            fixedPaper = false;
    }
    // Only the Default mode can do without a common sheet, since the others scale, split or join
    // against one. An unknown paper name counts as none chosen. The returned size is unset when
    // ownSizes is true.
    ownSizes = !fixedPaper && Options.Mode == TKPrintMode::Default;
    if (!fixedPaper && !ownSizes)
        paper = Printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return paper;
}

// As many whole pages of one size as fit on the sheet, row by row, from sequence[i] on; i ends
// at the last page placed.
Sheet JoinedPages(const TKPreparedPages &Pages, const std::vector<int> &sequence, size_t &i, const QSizeF &sheet)
{
    const QSizeF size = Pages.Pages[size_t(sequence[i])].Size;
    // Labels of 28 x 89 on A4 give 7 across and 3 down, so 21 per sheet, and k = 8 lands in column
    // 1 of row 1. A page larger than the sheet still gets one place.
    const int nx = qMax(1, int(sheet.width() / size.width()));
    const int ny = qMax(1, int(sheet.height() / size.height()));
    std::vector<Placement> placed;
    for (int k = 0; k < nx * ny && i < sequence.size(); ++k) {
        const int q = sequence[i];
        placed.push_back({q, (k % nx) * size.width(), (k / nx) * size.height(), 1, QRectF()});
        // Moves i only when the next page really goes on this sheet; the loop in PlanSheets then
        // steps past the last one placed. A page of another size starts a new sheet.
        if (k + 1 < nx * ny && i + 1 < sequence.size() && Pages.Pages[size_t(sequence[i + 1])].Size == size)
            ++i;
        else
            break;
    }
    return {sheet, placed};
}

std::vector<Sheet> PlanSheets(const TKPreparedPages &Pages, const TKPrintOptions &Options, const std::vector<int> &sequence,
                              const QSizeF &paper, bool ownSizes)
{
    std::vector<Sheet> sheets;
    for (size_t i = 0; i < sequence.size(); ++i) {
        const int p = sequence[i];
        const QSizeF size = Pages.Pages[size_t(p)].Size;
        if (ownSizes) {
            sheets.push_back({size, {{p, 0, 0, 1, QRectF()}}});
            continue;
        }
        QSizeF sheet = paper;
        // Turn the paper when the page lies the other way.
        if ((size.width() > size.height()) != (sheet.width() > sheet.height()))
            sheet.transpose();
        switch (Options.Mode) {
        case TKPrintMode::Scale: {
            // The smaller ratio keeps the whole page on the sheet: A5 on A4 gives 1.419 across and
            // 1.414 down, so 1.414 is used.
            const double s = qMin(sheet.width() / size.width(), sheet.height() / size.height());
            sheets.push_back({sheet, {{p, 0, 0, s, QRectF()}}});
            break;
        }
        case TKPrintMode::SplitBigPages: {
            // The 0.001 keeps a rounding error from adding a sheet when the page just fits. A3 on
            // A4 gives 1.414 both ways, so 2 x 2 sheets; the second is shifted by -210 mm and
            // clipped from 210 mm on.
            const int nx = qMax(1, int(std::ceil(size.width() / sheet.width() - 0.001)));
            const int ny = qMax(1, int(std::ceil(size.height() / sheet.height() - 0.001)));
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    sheets.push_back({sheet, {{p, -x * sheet.width(), -y * sheet.height(), 1,
                                               QRectF(x * sheet.width(), y * sheet.height(), sheet.width(), sheet.height())}}});
            break;
        }
        case TKPrintMode::JoinSmallPages:
            sheets.push_back(JoinedPages(Pages, sequence, i, sheet));
            break;
        case TKPrintMode::Default:
            sheets.push_back({sheet, {{p, 0, 0, 1, QRectF()}}});
            break;
        }
    }
    return sheets;
}

bool PaintSheets(QPrinter &Printer, const TKPreparedPages &Pages, const std::vector<Sheet> &sheets)
{
    // Full page puts the origin at the paper's corner instead of the printable area, matching the
    // planned positions. The sheet list must not be empty here.
    Printer.setFullPage(true);
    Printer.setPageLayout(LayoutFor(sheets.front().first));
    QPainter painter;
    if (!painter.begin(&Printer))
        return false;
    const double pxPerMm = Printer.resolution() / 25.4;
    for (size_t s = 0; s < sheets.size(); ++s) {
        if (s > 0) {
            // A new layout takes effect with the next page, so it has to be set before newPage.
            Printer.setPageLayout(LayoutFor(sheets[s].first));
            if (!Printer.newPage())
                return false;
        }
        for (const Placement &pl : sheets[s].second) {
            // Saving and restoring keeps one placement's shift and clip from affecting the next.
            // The clip is set after the shift, so it moves with the page.
            painter.save();
            painter.translate(pl.X * pxPerMm, pl.Y * pxPerMm);
            if (!pl.Clip.isNull())
                painter.setClipRect(QRectF(pl.Clip.x() * pxPerMm, pl.Clip.y() * pxPerMm, pl.Clip.width() * pxPerMm,
                                           pl.Clip.height() * pxPerMm));
            PaintPreparedPage(painter, Pages.Pages[size_t(pl.Page)], pxPerMm * pl.Scale);
            painter.restore();
        }
    }
    return painter.end();
}

} // namespace ReportPrintLocal

bool PrintReport(const TKPreparedPages &Pages, QPrinter &Printer, const TKPrintOptions &Options)
{
    using namespace ReportPrintLocal;
    const std::vector<int> sequence = ReportPrintSequence(Pages.Count(), Options);
    // Happens, for example, when Even is asked of a one-page report; the calls below rely on a
    // first entry.
    if (sequence.empty())
        return false;
    SetUpPrinter(Printer, Pages, Options, sequence.front());
    bool ownSizes = false;
    const QSizeF paper = SheetPaper(Printer, Options, ownSizes);
    return PaintSheets(Printer, Pages, PlanSheets(Pages, Options, sequence, paper, ownSizes));
}

bool PrintReport(const TKPreparedPages &Pages, const TKPrintOptions &Options, QWidget *DialogParent)
{
    if (Pages.Count() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!Options.OutputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Options.OutputFileName);
    } else if (!Options.PrinterName.isEmpty() && Options.PrinterName.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0) {
        printer.setPrinterName(Options.PrinterName);
    }
    TKPrintOptions o = Options;
    if (Options.ShowDialog) {
        printer.setFromTo(1, Pages.Count());
        printer.setCopyCount(qMax(1, Options.Copies));
        printer.setCollateCopies(Options.Collate);
        QPrintDialog dialog(&printer, DialogParent);
        dialog.setMinMax(1, Pages.Count());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Only a range entered in the dialog replaces the caller's page numbers; any other choice
        // leaves them in force.
        if (printer.printRange() == QPrinter::PageRange)
            o.PageNumbers = QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage());
        // The count moves from the printer into the options, and SetUpPrinter sets the printer
        // back to 1. Otherwise 3 copies would be laid out and then printed 3 times.
        o.Copies = printer.copyCount();
        o.Collate = printer.collateCopies();
    }
    return PrintReport(Pages, printer, o);
}
