// Prepared pages: what a report run produces, independent of any device.
// Text is already broken into lines (measured at one fixed resolution), so the
// screen, the printer, PDF and images all show the same words on each line.
// One routine paints a page on any QPainter.
#pragma once

#include <QColor>
#include <QImage>
#include <memory>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <vector>

class QPainter;
class QFont;

struct TKPreparedFont
{
    QString Family;
    double Size = 10; // points
    bool Bold = false, Italic = false, Underline = false;
    QColor Color = Qt::black;
    bool operator==(const TKPreparedFont &o) const
    {
        return Family == o.Family && Size == o.Size && Bold == o.Bold && Italic == o.Italic && Underline == o.Underline
            && Color == o.Color;
    }
};

struct TKTextRun
{
    QString Text;
    int Font = 0;  // index into the object's fonts
    double X = 0;  // mm from the object's left edge
};

struct TKTextLine
{
    double Top = 0;      // mm from the object's top
    double Baseline = 0; // mm from the object's top
    double Height = 0;   // mm
    std::vector<TKTextRun> Runs;
};

enum class TKPreparedKind { Text, Rect, Line, Picture, Check };

struct TKPreparedObject
{
    TKPreparedKind Kind = TKPreparedKind::Text;
    QRectF Rect; // mm on the page
    QColor Fill;
    int Frame = 0; // TKFrameSide bits
    double FrameWidth = 0.2;
    QColor FrameColor = Qt::black;
    std::vector<TKPreparedFont> Fonts;
    std::vector<TKTextLine> Lines;
    QImage Picture;
    int Scale = 0; // 0 fit, 1 stretch, 2 none
    bool Checked = false;
    bool Background = false; // drawn only when backgrounds are on
};

// One band's text objects as a row of cells for the data exports.
struct TKExportCell
{
    double X = 0;   // mm from the page's left edge
    double Width = 0;
    QVariant Value; // typed: number, Currency, date; or the text
    QString Format; // the object's mask, for number formats in the sheet
};

enum class TKExportRowKind { PageHeader, PageFooter, Other };

struct TKExportRow
{
    TKExportRowKind Kind = TKExportRowKind::Other;
    std::vector<TKExportCell> Cells;
};

struct TKPreparedPage
{
    QSizeF Size;       // mm as printed (landscape already turned)
    bool Landscape = false;
    int Bin = -1;
    int PageNo = 0;    // the number shown (restarts with a group that asks)
    QColor Background;
    std::vector<TKPreparedObject> Objects;
    std::vector<TKExportRow> Rows;
    // A page taken whole from a stored PDF: that document and the page's
    // index in it. The PDF export places the page itself, so its text stays
    // text; screen and printer draw the page's picture.
    std::shared_ptr<const QByteArray> SourcePdf;
    int SourcePage = -1;
};

struct TKOutlineItem
{
    QString Text;
    int Level = 0;
    int Page = 0;  // 0-based index into the page set
    double Y = 0;  // mm from the page's top
};

class TKPreparedPages
{
public:
    std::vector<TKPreparedPage> Pages;
    std::vector<TKOutlineItem> Outline;

    int Count() const { return int(Pages.size()); }
    void Clear()
    {
        Pages.clear();
        Outline.clear();
    }
    // Drops pages from Index on (and their outline entries).
    void Truncate(int Index);
};

struct TKPaintOptions
{
    bool Background = true;
};

// Paints Page with its top-left corner at the painter's origin, at PixelsPerMm
// device pixels per millimetre of the page.
void PaintPreparedPage(QPainter &Painter, const TKPreparedPage &Page, double PixelsPerMm,
                       const TKPaintOptions &Options = TKPaintOptions());
// The page as an image at Dpi (thumbnails, tests, pictures of pages).
QImage RenderPreparedPage(const TKPreparedPage &Page, double Dpi, const TKPaintOptions &Options = TKPaintOptions());

// "1,3,5-12": 0-based indexes of the listed pages not above Count, in
// listed order; empty text: every page. Raises EReportError on bad text.
std::vector<int> ParsePageRanges(const QString &Ranges, int Count);

namespace ReportMeasure {
// The fixed device text is measured on: 1 pixel = 0.01 mm.
constexpr double UnitsPerMm = 100.0;
QFont MeasureFont(const TKPreparedFont &Font);
} // namespace ReportMeasure
