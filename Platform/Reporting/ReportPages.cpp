/*
 * Draws prepared pages through a QPainter, turns them into images, cuts a page set short and reads
 * page-range text. RenderPreparedPage sets up a white image and hands its painter to
 * PaintPreparedPage, which scales the painter to 0.01 mm units and takes the page's objects in
 * order: fill, content, then frame. Millimetre values are therefore multiplied by 100 before
 * drawing. One TPaintFonts serves the whole page and remembers the font last set, so code that
 * changes the pen has to be followed by Forget before more text is drawn.
 */
#include "ReportPages.h"

#include "ReportError.h"
#include "ReportTemplate.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>

// A negative Index empties the set. With five pages, Truncate(3) keeps pages 0 to 2 and drops
// outline items whose Page is 3 or more. Outline items are filtered even when no page is erased.
void TKPreparedPages::Truncate(int Index)
{
    if (Index < 0)
        Index = 0;
    if (Index < Count())
        Pages.erase(Pages.begin() + Index, Pages.end());
    Outline.erase(std::remove_if(Outline.begin(), Outline.end(), [Index](const TKOutlineItem &o) { return o.Page >= Index; }),
                  Outline.end());
}

// PaintFont starts from this font too, so a setting changed here affects both measured widths and
// painted text.
QFont ReportMeasure::MeasureFont(const TKPreparedFont &Font)
{
    QFont f(Font.Family);
    f.setPointSizeF(Font.Size);
    f.setBold(Font.Bold);
    f.setItalic(Font.Italic);
    f.setUnderline(Font.Underline);
    // Kerning and hinting would make widths depend on the device.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace ReportPagesLocal {

// A font for a painter whose user unit is 0.01 mm: the point size is scaled so
// that the glyphs come out at their printed size whatever the device's dpi.
QFont PaintFont(const TKPreparedFont &Font, int deviceDpi)
{
    QFont f = ReportMeasure::MeasureFont(Font);
    // Qt turns points into pixels with dpi / 72. At 96 dpi, 10 pt becomes 264.6 pt, which is 352.8
    // units or 3.53 mm, the true height of 10 pt.
    f.setPointSizeF(Font.Size * 2540.0 / double(deviceDpi));
    return f;
}

void DrawFrame(QPainter &p, const QRectF &r, int frame, double width, const QColor &color)
{
    if (!frame)
        return;
    QPen pen(color);
    pen.setWidthF(width * 100);
    // Square caps run half a pen width past each end, so sides drawn as separate lines close at
    // the corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (frame == (fsLeft | fsTop | fsRight | fsBottom)) {
        // drawRect also fills with the current brush, which would cover the content already drawn.
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (frame & fsLeft) p.drawLine(r.topLeft(), r.bottomLeft());
    if (frame & fsTop) p.drawLine(r.topLeft(), r.topRight());
    if (frame & fsRight) p.drawLine(r.topRight(), r.bottomRight());
    if (frame & fsBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

QRectF Units(const QRectF &mm)
{
    return QRectF(mm.x() * 100, mm.y() * 100, mm.width() * 100, mm.height() * 100);
}

} // namespace ReportPagesLocal

namespace ReportPagesLocal {

// Fonts and pens change rarely between runs: the painter's font is set only when it changes.
class TPaintFonts
{
public:
    TPaintFonts(QPainter &p, int dpi) : P(p), Dpi(dpi) { Fonts.reserve(16); }
    void Use(const TKPreparedFont &f)
    {
        // Current points into Fonts. It stays valid because only emplace_back can move the
        // entries, and that path clears it.
        if (Current && *Current == f)
            return;
        for (auto &e : Fonts)
            if (e.first == f) {
                P.setFont(e.second);
                P.setPen(f.Color);
                Current = &e.first;
                return;
            }
        Fonts.emplace_back(f, PaintFont(f, Dpi));
        P.setFont(Fonts.back().second);
        P.setPen(f.Color);
        Current = nullptr; // the vector may move; compare by value next time
    }
    // The pen changed: the next text sets its font and colour again.
    void Forget() { Current = nullptr; }

private:
    QPainter &P;
    int Dpi;
    std::vector<std::pair<TKPreparedFont, QFont>> Fonts;
    const TKPreparedFont *Current = nullptr;
};

void DrawText(QPainter &p, const TKPreparedObject &o, const QRectF &r, TPaintFonts &fonts)
{
    for (const TKTextLine &line : o.Lines)
        for (const TKTextRun &run : line.Runs) {
            // An index past the end keeps whatever font and pen the painter has.
            if (run.Font < int(o.Fonts.size()))
                fonts.Use(o.Fonts[size_t(run.Font)]);
            p.drawText(QPointF(r.x() + run.X * 100, r.y() + line.Baseline * 100), run.Text);
        }
}

void DrawPicture(QPainter &p, const TKPreparedObject &o, const QRectF &r)
{
    if (o.Picture.isNull())
        return;
    QRectF target = r;
    if (o.Scale == 0) {
        // Fits the picture inside the box at its top-left: 200 x 100 pixels in a 5000 x 5000 box
        // is drawn 5000 x 2500.
        QSizeF s = QSizeF(o.Picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.topLeft(), s);
    } else if (o.Scale == 2) {
        // Unscaled at 96 dpi, clipped to the box.
        const QSizeF s(o.Picture.width() * 2540.0 / 96.0, o.Picture.height() * 2540.0 / 96.0);
        target = QRectF(r.topLeft(), s).intersected(r);
        // The source is cut to match the clipped target, so the scale holds: a box 4000 units wide
        // shows the first 151.2 pixels.
        p.drawImage(target, o.Picture, QRectF(0, 0, target.width() * 96 / 2540, target.height() * 96 / 2540));
        return;
    }
    p.drawImage(target, o.Picture);
}

void DrawCheck(QPainter &p, const TKPreparedObject &o, const QRectF &r)
{
    const double side = qMin(r.width(), r.height());
    const QRectF box(r.x(), r.y(), side, side);
    QPen pen(o.FrameColor);
    pen.setWidthF(20);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (o.Checked) {
        // With a side of 500 the tick runs from (100, 275) down to (210, 400) and up to (400,
        // 100), relative to the box.
        const double m = side * 0.2;
        p.drawLine(QPointF(box.left() + m, box.top() + side * 0.55), QPointF(box.left() + side * 0.42, box.bottom() - m));
        p.drawLine(QPointF(box.left() + side * 0.42, box.bottom() - m), QPointF(box.right() - m, box.top() + m));
    }
}

void DrawObject(QPainter &p, const TKPreparedObject &o, const QRectF &r, TPaintFonts &fonts)
{
    switch (o.Kind) {
    case TKPreparedKind::Text:
        DrawText(p, o, r, fonts);
        break;
    case TKPreparedKind::Rect:
        // Nothing to draw here: PaintPreparedPage does the fill before and the outline after.
        break;
    case TKPreparedKind::Line: {
        QPen pen(o.FrameColor);
        pen.setWidthF(o.FrameWidth * 100);
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    case TKPreparedKind::Picture:
        DrawPicture(p, o, r);
        break;
    case TKPreparedKind::Check:
        DrawCheck(p, o, r);
        break;
    }
}

} // namespace ReportPagesLocal

void PaintPreparedPage(QPainter &p, const TKPreparedPage &Page, double PixelsPerMm, const TKPaintOptions &Options)
{
    using namespace ReportPagesLocal;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Multiplies into the transform the caller set, so a translated painter places the page at its
    // own origin.
    p.scale(PixelsPerMm / 100.0, PixelsPerMm / 100.0);
    const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
    if (Options.Background && Page.Background.isValid())
        p.fillRect(QRectF(0, 0, Page.Size.width() * 100, Page.Size.height() * 100), Page.Background);
    TPaintFonts fonts(p, dpi);
    for (const TKPreparedObject &o : Page.Objects) {
        if (o.Background && !Options.Background)
            continue;
        const QRectF r = Units(o.Rect);
        if (o.Fill.isValid() && Options.Background)
            p.fillRect(r, o.Fill);
        DrawObject(p, o, r, fonts);
        // A Rect without frame bits gets all four sides; other kinds without them get no frame.
        DrawFrame(p, r, o.Kind == TKPreparedKind::Rect && !o.Frame ? (fsLeft | fsTop | fsRight | fsBottom) : o.Frame,
                  o.FrameWidth, o.FrameColor);
        if (o.Frame || o.Kind != TKPreparedKind::Text)
            fonts.Forget(); // the pen changed
    }
    p.restore();
}

QImage RenderPreparedPage(const TKPreparedPage &Page, double Dpi, const TKPaintOptions &Options)
{
    const double pxPerMm = Dpi / 25.4;
    // At least one pixel each way, so an empty size still gives a usable image. A4 at 96 dpi comes
    // to 794 x 1123.
    QImage img(qMax(1, qRound(Page.Size.width() * pxPerMm)), qMax(1, qRound(Page.Size.height() * pxPerMm)),
               QImage::Format_ARGB32_Premultiplied);
    // Must be set before painting: PaintPreparedPage reads the dpi back from the image to size its
    // fonts.
    img.setDotsPerMeterX(qRound(Dpi / 0.0254));
    img.setDotsPerMeterY(qRound(Dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPreparedPage(p, Page, pxPerMm, Options);
    p.end();
    return img;
}

// Repeats are kept: "3,1-2,3" with five pages gives 2, 0, 1, 2.
std::vector<int> ParsePageRanges(const QString &Ranges, int Count)
{
    std::vector<int> out;
    if (Ranges.trimmed().isEmpty()) {
        for (int i = 0; i < Count; ++i)
            out.push_back(i);
        return out;
    }
    for (const QString &part0 : Ranges.split(u',', Qt::SkipEmptyParts)) {
        const QString part = part0.trimmed();
        bool ok1 = true, ok2 = true;
        int from, to;
        const int dash = part.indexOf(u'-');
        if (dash >= 0) {
            // An open start means page 1 and an open end means Count, so "-" alone selects every
            // page.
            from = dash == 0 ? 1 : part.left(dash).trimmed().toInt(&ok1);
            to = dash == part.size() - 1 ? Count : part.mid(dash + 1).trimmed().toInt(&ok2);
        } else {
            from = to = part.toInt(&ok1);
        }
        // Pages above Count are no error in themselves: with three pages "5-9" adds nothing. "5-"
        // does raise, since its end becomes 3.
        if (!ok1 || !ok2 || from < 1 || to < from)
            throw EReportError(QStringLiteral("\"%1\" is no valid page range").arg(Ranges));
        for (int i = from; i <= qMin(to, Count); ++i)
            out.push_back(i - 1);
    }
    return out;
}
