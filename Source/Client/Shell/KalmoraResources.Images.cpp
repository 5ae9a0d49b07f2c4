// The data module's image lists, built from the picture table at each size
// the display asks for (icons are rendered at that size, never resampled from
// a smaller picture). The glyphs drawn in code on a 16-unit grid here stand in
// only where the icon theme lacks a file.
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraImageTable.h"

#include "DisplayScale.h"
#include "Graphics/OrbelGraphics.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace {

using TGlyph = TKalmoraGlyph;

// The product's accent, its dark slate and three signal colours (RGB).
const QColor Accent(0x5E, 0x81, 0xAC);
const QColor Slate(0x4C, 0x56, 0x6A);
const QColor Green(0x3B, 0x8C, 0x5A);
const QColor Amber(0xD0, 0x87, 0x1E);
const QColor Red(0xC0, 0x3A, 0x3A);

// The yellow of warnings, stars and bells.
const QColor Gold(0xF5, 0xC2, 0x42);

QPen Stroke(const QColor &c, qreal w = 1.6)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A closed outline through the points.
QPainterPath Shape(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // The first point is read without a test, so the list must hold at least one. The last point
    // need not repeat the first, since closeSubpath draws the edge back to it.
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    path.closeSubpath();
    return path;
}

// An outline of colour line and width w around a fill.
void Outline(QPainter &p, const QColor &line, qreal w, const QBrush &fill)
{
    // Pen and brush stay set on the painter after the call, so the shapes drawn next share them
    // until one is replaced; GlyphPrinter, for one, changes only the brush and keeps the slate
    // line.
    p.setPen(Stroke(line, w));
    p.setBrush(fill);
}

// A white face with a slate outline: paper, dials, screens.
void Paper(QPainter &p, qreal w = 1)
{
    Outline(p, Slate, w, Qt::white);
}

// The round badge behind the error and question marks and the coin.
void Badge(QPainter &p, const QColor &line, const QColor &fill)
{
    Outline(p, line, 1, fill);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
}

// Two diagonals crossing in the centre, from (a, a) to (b, b).
void Diagonals(QPainter &p, qreal a, qreal b)
{
    // The cross is centred on the 16-unit grid only when a + b is 16, as with 4 and 12 in
    // GlyphCross.
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
}

// Two lines of writing, the second shorter, the first at y.
void Writing(QPainter &p, qreal y)
{
    p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    p.drawLine(QPointF(4.5, y + 2.5), QPointF(9.5, y + 2.5));
}

// The arrow is defined once, pointing right around the origin, then turned about the grid's
// centre. Positive angles turn clockwise because y grows downwards: the tip at (6, 0) lands on
// (14, 8) for 0, on (8, 14) for 90 and on (8, 2) for -90.
void Arrow(QPainter &p, const QColor &c, qreal angle)
{
    p.save();
    p.translate(8, 8);
    p.rotate(angle);
    Outline(p, c.darker(130), 1, c);
    p.drawPath(Shape({{-5, -1.5}, {1, -1.5}, {1, -5}, {6, 0}, {1, 5}, {1, 1.5}, {-5, 1.5}}));
    p.restore();
}

// The painters share one signature so that GlyphPainters can hold them all: g tells apart the
// glyphs that share a painter, c is the colour passed on by Paint.
void GlyphPlus(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Green, 3));
    p.drawLine(QPointF(8, 3), QPointF(8, 13));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void GlyphMinus(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Red, 3));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void GlyphCross(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Red, 2.6));
    Diagonals(p, 4, 12);
}

void GlyphPencil(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, Slate, 1, Amber);
    p.drawPath(Shape({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}}));
}

void GlyphFlag(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Slate, 1.4));
    p.drawLine(QPointF(4, 2), QPointF(4, 14));
    Outline(p, Red.darker(120), 1, Red);
    p.drawPolygon(QPolygonF({QPointF(4.5, 2.5), QPointF(13, 5), QPointF(4.5, 8.5)}));
}

void GlyphArrowLeft(QPainter &p, TGlyph g, const QColor &c)
{
    Arrow(p, c, 180);
}

void GlyphArrowRight(QPainter &p, TGlyph g, const QColor &c)
{
    Arrow(p, c, 0);
}

void GlyphArrowUp(QPainter &p, TGlyph g, const QColor &c)
{
    Arrow(p, c, -90);
}

void GlyphArrowDown(QPainter &p, TGlyph g, const QColor &c)
{
    Arrow(p, c, 90);
}

void GlyphCheck(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Green, 2.6));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
}

void GlyphPrinter(QPainter &p, TGlyph g, const QColor &c)
{
    Paper(p);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void GlyphDisk(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, c.darker(140), 1, c);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 2.5, 6, 4));
    p.drawRect(QRectF(4.5, 9, 7, 4.5));
}

void GlyphMagnifier(QPainter &p, TGlyph g, const QColor &c)
{
    const QColor light = c.lighter(185);
    Outline(p, Slate, 1.6, light);
    p.drawEllipse(QPointF(6.5, 6.5), 4, 4);
    p.setPen(Stroke(Slate, 2.6));
    p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
}

void GlyphRefresh(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Green, 2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // runs from 30 to 310 degrees and leaves a gap of 80 on the right; the arrowhead sits over its
    // start, near (12.3, 5.5).
    p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawPolygon(QPolygonF({QPointF(10, 1.5), QPointF(14.5, 4.5), QPointF(10, 7)}));
}

void GlyphDocument(QPainter &p, TGlyph g, const QColor &c)
{
    Paper(p);
    p.drawPath(Shape({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}}));
    p.setPen(Stroke(c, 1));
    for (qreal y = 6; y <= 12; y += 2)
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    // Import and Export are the same sheet with a small arrow over its lower part. The shift
    // follows the scale and so counts in reduced units: the arrow's centre (8, 8) moved by (0, 11)
    // and scaled by 0.6 is (4.8, 11.4) for Import; moved by (11, 11) it is (11.4, 11.4) for
    // Export.
    if (g != TGlyph::Document) {
        p.save();
        p.scale(0.6, 0.6);
        p.translate(g == TGlyph::Import ? 0 : 11, 11);
        Arrow(p, g == TGlyph::Import ? Green : Amber, g == TGlyph::Import ? 0 : 180);
        p.restore();
    }
}

void GlyphFolder(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, Amber.darker(140), 1, Amber.lighter(140));
    p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(14.5, 5),
                             QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
}

void GlyphCalendar(QPainter &p, TGlyph g, const QColor &c)
{
    Paper(p);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    p.setBrush(c);
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
    // Without a pen the squares keep their 1.6 units; an outline would nearly close the gaps, 1.4
    // across and 0.9 down.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            p.drawRect(QRectF(3 + k * 3, 7 + r * 2.5, 1.6, 1.6));
}

void GlyphClock(QPainter &p, TGlyph g, const QColor &c)
{
    Paper(p, 1.2);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    p.setPen(Stroke(c, 1.6));
    p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(8, 8), QPointF(11, 9.5)}));
}

void GlyphPerson(QPainter &p, TGlyph g, const QColor &c)
{
    const QColor light = c.lighter(185);
    Outline(p, c.darker(140), 1, light);
    // The second figure is drawn first, smaller and in the lighter colour, so that the front one
    // covers part of it.
    if (g == TGlyph::People) {
        p.drawEllipse(QPointF(11, 5), 2.3, 2.3);
        p.drawChord(QRectF(7.5, 8, 7.5, 9), 0, 180 * 16);
    }
    p.setBrush(c);
    p.drawEllipse(QPointF(6.5, 5), 2.8, 2.8);
    p.drawChord(QRectF(1.5, 8.5, 10, 11), 0, 180 * 16);
}

void GlyphEnvelope(QPainter &p, TGlyph g, const QColor &c)
{
    Paper(p);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setPen(Stroke(c, 1.2));
    p.drawPolyline(QPolygonF({QPointF(2, 4), QPointF(8, 9), QPointF(14, 4)}));
}

void GlyphLock(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Slate, 1.6));
    // The half ellipse ends at y 5.5 and the two short lines carry it down to 7, where the body
    // begins; drawn last, the body covers their round ends.
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7));
    p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7));
    Outline(p, Amber.darker(140), 1, Amber);
    p.drawRoundedRect(QRectF(2.5, 7, 11, 7.5), 1.5, 1.5);
}

void GlyphGear(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Slate);
    p.save();
    p.translate(8, 8);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.3, -7, 2.6, 3));
        p.rotate(45);
    }
    // The disc and the hole are given in grid coordinates, so the shift to the centre has to be
    // undone first. The disc of radius 5 then covers the inner ends of the teeth, which reach in
    // to 4.
    p.restore();
    p.drawEllipse(QPointF(8, 8), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void GlyphNote(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, Amber.darker(150), 1, QColor(0xFF, 0xE8, 0x8A));
    p.drawPolygon(QPolygonF({QPointF(2.5, 2.5), QPointF(13.5, 2.5), QPointF(13.5, 10), QPointF(10, 13.5),
                             QPointF(2.5, 13.5)}));
    p.setPen(Stroke(Slate, 1));
    Writing(p, 6);
}

void GlyphBalloon(QPainter &p, TGlyph g, const QColor &c)
{
    const QColor light = c.lighter(185);
    QPainterPath b;
    b.addRoundedRect(QRectF(1.5, 1.5, 13, 9.5), 3, 3);
    Outline(p, c.darker(140), 1, light);
    // Merging the two outlines removes the edge between bubble and tail; drawn one after the
    // other, a line would run across the joint. The tail starts at y 10, one unit inside the
    // bubble, so that the two overlap.
    p.drawPath(b.united(Shape({{4, 10}, {3.5, 14.5}, {8, 10}})));
    p.setPen(Stroke(c, 1.4));
    Writing(p, 5);
}

void GlyphWarning(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, Amber.darker(150), 1, Gold);
    p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
    p.setPen(Stroke(Qt::black, 1.8));
    p.drawLine(QPointF(8, 6), QPointF(8, 10));
    p.drawPoint(QPointF(8, 12.5));
}

void GlyphError(QPainter &p, TGlyph g, const QColor &c)
{
    Badge(p, Red.darker(140), Red);
    p.setPen(Stroke(Qt::white, 2));
    Diagonals(p, 5.5, 10.5);
}

void GlyphQuestion(QPainter &p, TGlyph g, const QColor &c)
{
    Badge(p, c.darker(140), c);
    p.setPen(Stroke(Qt::white, 1.8));
    QPainterPath q;
    q.moveTo(5.8, 6);
    q.cubicTo(5.8, 3, 10.5, 3, 10.3, 6);
    q.cubicTo(10.2, 7.7, 8, 7.8, 8, 9.6);
    p.setBrush(Qt::NoBrush);
    p.drawPath(q);
    p.drawPoint(QPointF(8, 12));
}

void GlyphStar(QPainter &p, TGlyph g, const QColor &c)
{
    QPolygonF s;
    // Ten corners at steps of 36 degrees, starting straight up, with radii 6.8 and 2.8 in turn:
    // corner 0 is (8, 1.7), corner 5 the inner one at (8, 11.3). The centre lies at y 8.5 because
    // the lower tips reach down only to about 14.
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? 2.8 : 6.8;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        s << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
    }
    Outline(p, Amber.darker(140), 1, Gold);
    p.drawPolygon(s);
}

void GlyphPhone(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, Slate, 1, c);
    p.drawRoundedRect(QRectF(4.5, 1.5, 7, 13), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 3, 5, 8));
}

void GlyphChart(QPainter &p, TGlyph g, const QColor &c)
{
    p.setPen(Stroke(Slate, 1));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Each bar ends at y 14, the upper edge of the axis line: 8 + 6, 4 + 10, 6 + 8. A changed
    // height needs a changed top as well.
    p.drawRect(QRectF(2.5, 8, 3, 6));
    p.setBrush(Green);
    p.drawRect(QRectF(6.5, 4, 3, 10));
    p.setBrush(Amber);
    p.drawRect(QRectF(10.5, 6, 3, 8));
}

void GlyphList(QPainter &p, TGlyph g, const QColor &c)
{
    for (int r = 0; r < 4; ++r) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(2, 2.5 + r * 3.2, 2, 2));
        p.setPen(Stroke(Slate, 1.2));
        p.drawLine(QPointF(6, 3.5 + r * 3.2), QPointF(14, 3.5 + r * 3.2));
    }
}

void GlyphClipboard(QPainter &p, TGlyph g, const QColor &c)
{
    Outline(p, Amber.darker(160), 1, Amber.lighter(130));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12), 1.5, 1.5);
    Paper(p);
    p.drawRect(QRectF(4.5, 5.5, 7, 7.5));
    p.setBrush(Slate);
    p.drawRect(QRectF(5.5, 1.5, 5, 2.5));
}

void GlyphPaperclip(QPainter &p, TGlyph g, const QColor &c)
{
    QPainterPath clip;
    clip.moveTo(10, 5);
    clip.lineTo(10, 11);
    clip.cubicTo(10, 14, 5, 14, 5, 11);
    clip.lineTo(5, 4);
    clip.cubicTo(5, 1.5, 8.5, 1.5, 8.5, 4);
    clip.lineTo(8.5, 10.5);
    // The brush is not set here: the open curve stays unfilled because Paint has cleared the
    // brush.
    p.setPen(Stroke(Slate, 1.3));
    p.drawPath(clip);
}

void GlyphBell(QPainter &p, TGlyph g, const QColor &c)
{
    QPainterPath b;
    b.moveTo(3, 12);
    b.cubicTo(5, 10, 3.5, 3, 8, 3);
    b.cubicTo(12.5, 3, 11, 10, 13, 12);
    b.closeSubpath();
    Outline(p, Amber.darker(150), 1, Gold);
    p.drawPath(b);
    p.setBrush(Amber.darker(150));
    p.drawEllipse(QPointF(8, 13.3), 1.5, 1.5);
}

void GlyphCoin(QPainter &p, TGlyph g, const QColor &c)
{
    Badge(p, Green.darker(150), Green.lighter(150));
    p.setPen(Stroke(Green.darker(160), 1.6));
    p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
    // The two arcs form an S: the upper runs from 30 degrees over the top and left to its lowest
    // point (8, 8.2), the lower from 210 degrees over the bottom and right to its highest point
    // (8, 7.8), so the ends meet in the middle.
    p.drawArc(QRectF(5.5, 4.8, 5, 3.4), 30 * 16, 240 * 16);
    p.drawArc(QRectF(5.5, 7.8, 5, 3.4), 210 * 16, 240 * 16);
}

void GlyphEye(QPainter &p, TGlyph g, const QColor &c)
{
    Paper(p, 1.2);
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 8), 2.6, 2.6);
}

using TGlyphPainter = void (*)(QPainter &p, TGlyph g, const QColor &c);

// The drawing of each glyph; the empty ones draw nothing.
const std::pair<TGlyph, TGlyphPainter> GlyphPainters[] = {
    {TGlyph::Blank, nullptr},
    {TGlyph::CheckMark, nullptr},
    {TGlyph::CheckMarkGrey, nullptr},
    {TGlyph::HotFrame, nullptr},
    {TGlyph::Plus, GlyphPlus},
    {TGlyph::Minus, GlyphMinus},
    {TGlyph::Cross, GlyphCross},
    {TGlyph::Pencil, GlyphPencil},
    {TGlyph::Flag, GlyphFlag},
    {TGlyph::ArrowLeft, GlyphArrowLeft},
    {TGlyph::ArrowRight, GlyphArrowRight},
    {TGlyph::ArrowUp, GlyphArrowUp},
    {TGlyph::ArrowDown, GlyphArrowDown},
    {TGlyph::Check, GlyphCheck},
    {TGlyph::Printer, GlyphPrinter},
    {TGlyph::Disk, GlyphDisk},
    {TGlyph::Magnifier, GlyphMagnifier},
    {TGlyph::Refresh, GlyphRefresh},
    {TGlyph::Document, GlyphDocument},
    {TGlyph::Import, GlyphDocument},
    {TGlyph::Export, GlyphDocument},
    {TGlyph::Folder, GlyphFolder},
    {TGlyph::Calendar, GlyphCalendar},
    {TGlyph::Clock, GlyphClock},
    {TGlyph::Person, GlyphPerson},
    {TGlyph::People, GlyphPerson},
    {TGlyph::Envelope, GlyphEnvelope},
    {TGlyph::Lock, GlyphLock},
    {TGlyph::Gear, GlyphGear},
    {TGlyph::Note, GlyphNote},
    {TGlyph::Balloon, GlyphBalloon},
    {TGlyph::Warning, GlyphWarning},
    {TGlyph::Error, GlyphError},
    {TGlyph::Question, GlyphQuestion},
    {TGlyph::Star, GlyphStar},
    {TGlyph::Phone, GlyphPhone},
    {TGlyph::Chart, GlyphChart},
    {TGlyph::List, GlyphList},
    {TGlyph::Clipboard, GlyphClipboard},
    {TGlyph::Paperclip, GlyphPaperclip},
    {TGlyph::Bell, GlyphBell},
    {TGlyph::Coin, GlyphCoin},
    {TGlyph::Eye, GlyphEye},
};

// Searches the table in order and draws at the first match. A null painter and a glyph without an
// entry both leave the picture transparent, so a new TKalmoraGlyph value passed here shows nothing
// until it has a line in GlyphPainters.
void Paint(QPainter &p, TGlyph g, const QColor &c)
{
    p.setBrush(Qt::NoBrush);
    for (const auto &[glyph, paint] : GlyphPainters)
        if (glyph == g) {
            if (paint)
                paint(p, g, c);
            return;
        }
}

// A transparent square of ASize pixels with antialiased drawing by draw.
template <class TDraw>
QImage DrawImage(int ASize, TDraw draw)
{
    // A new QImage has undefined pixels, hence the fill before painting. draw starts in pixels;
    // each caller sets the scale for its own grid.
    QImage img(ASize, ASize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

// Check marks that sit inside a 13-pixel box drawn by the control.
QImage CheckMark(const QColor &AColor, bool AChecked, bool AHot, int ASize)
{
    return DrawImage(ASize, [&](QPainter &p) {
        // These marks use a grid of 13 units, not 16, to match the box: at size 26 a unit is two
        // pixels. The half coordinates of the hot frame make its 1-unit line cover whole pixels at
        // size 13.
        p.scale(ASize / 13.0, ASize / 13.0);
        if (AHot) {
            p.setPen(QPen(AColor, 1));
            p.drawRect(QRectF(2.5, 2.5, 8, 8));
        }
        if (AChecked) {
            p.setPen(Stroke(AColor, 2));
            p.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.8)}));
        }
    });
}

}

QImage KalmoraGlyphPicture(TKalmoraGlyph AGlyph, int ASize)
{
    using G = TKalmoraGlyph;
    // These three have null painters in the table and would come out blank from Paint, so they are
    // taken out first. Just one of the two flags given to CheckMark is true: the frame for
    // HotFrame, the mark for the other two.
    if (AGlyph == G::CheckMark || AGlyph == G::CheckMarkGrey || AGlyph == G::HotFrame) {
        const QColor colour = AGlyph == G::CheckMarkGrey ? QColor(0xA0, 0xA0, 0xA0) : Accent;
        return CheckMark(colour, AGlyph != G::HotFrame, AGlyph == G::HotFrame, ASize);
    }
    return DrawImage(ASize, [&](QPainter &p) {
        p.scale(ASize / 16.0, ASize / 16.0);
        Paint(p, AGlyph, Accent);
    });
}

namespace KalmoraResourcesImagesLocal {

// A list at its base size, drawn once per process when first read; every
// data module shares it.
const QList<QImage> &BaseImageList(TKalmoraImageList AList)
{
    // std::map does not move its elements, so a reference handed out earlier stays valid while
    // further lists are added.
    static std::map<TKalmoraImageList, QList<QImage>> lists;
    auto it = lists.find(AList);
    if (it == lists.end())
        it = lists.emplace(AList, KalmoraBuildImageList(AList, KalmoraImageListBaseSize(AList))).first;
    return it->second;
}

// Only the list's name is captured; nothing is drawn until the returned function runs. It returns
// a QList by value, which shares its data with the stored list until one of them is changed, so no
// pixels are copied.
std::function<QList<QImage>()> DrawnAtBase(TKalmoraImageList AList)
{
    return [AList] { return BaseImageList(AList); };
}

} // namespace KalmoraResourcesImagesLocal

// Prefers the data module's list at its current size and falls back to the shared base list when
// there is no module, when AList has no case below or when the module's list is empty. The
// fallback has the base size whatever the display scale, so a caller should take the size from the
// pictures it gets.
QList<QImage> KalmoraResourceImages(TKalmoraImageList AList)
{
    using L = TKalmoraImageList;
    if (const TKalmoraGlobalResources *res = KalmoraGlobalResources) {
        const TKalmoraLazyImageList *list = nullptr;
        switch (AList) {
        case L::ToolBars: list = std::addressof(res->imgToolBars); break;
        case L::Editor: list = std::addressof(res->imgEditor); break;
        case L::Modules: list = std::addressof(res->imgModules); break;
        case L::Modules32: list = std::addressof(res->imgModules32); break;
        case L::Schedule: list = std::addressof(res->imgSchedule); break;
        case L::CheckBoxes: list = std::addressof(res->imgCheckBoxes); break;
        case L::Notes: list = std::addressof(res->imgNotes); break;
        case L::Password: list = std::addressof(res->imgPassword); break;
        case L::Status: list = std::addressof(res->imgStatus); break;
        default: break;
        }
        if (list && !list->isEmpty())
            return list->List();
    }
    return KalmoraResourcesImagesLocal::BaseImageList(AList);
}

// The lists whose names end in 16 and the check boxes are set here and not touched by
// DrawImageListsAt, so they keep the base size through later scale changes. The other lists follow
// FScaleFactor.
void TKalmoraGlobalResources::CreateImageLists()
{
    using L = TKalmoraImageList;
    using KalmoraResourcesImagesLocal::DrawnAtBase;
    imgToolBars16.Rebuild(DrawnAtBase(L::ToolBars));
    imgEditor16.Rebuild(DrawnAtBase(L::Editor));
    imgModules16.Rebuild(DrawnAtBase(L::Modules));
    imgSchedule16.Rebuild(DrawnAtBase(L::Schedule));
    imgCheckBoxes.Rebuild(DrawnAtBase(L::CheckBoxes));
    // Called directly, because ResizeImages returns at once when the factor equals FScaleFactor,
    // and the scaled lists would be left without a source.
    DrawImageListsAt(FScaleFactor);
}

void TKalmoraGlobalResources::ScaleImageList(const QList<QImage> &ASource, QList<QImage> &ATarget, double AFactor)
{
    // Built aside and assigned once, so a reader never meets a half-filled list.
    QList<QImage> list;
    list.reserve(ASource.size());
    // The test for an empty source also protects first() below. At factor 1 the target shares the
    // source's pictures without resampling.
    if (qFuzzyCompare(AFactor, 1.0) || ASource.isEmpty()) {
        list = ASource;
    } else {
        // The first picture sets the size for the whole list; one with other proportions would be
        // stretched to it.
        const QSize size = ASource.first().size();
        const int w = ScaleByFactor(size.width(), float(AFactor));
        const int h = ScaleByFactor(size.height(), float(AFactor));
        for (const QImage &img : ASource)
            list << ResampleMitchell(img.convertToFormat(QImage::Format_ARGB32), w, h);
    }
    ATarget = std::move(list);
}

// Besides the lists, FScaleFactor also sets the scale of a wait box that BeginWait creates later.
// Lists already handed out by KalmoraResourceImages are separate values and keep their old
// pictures, so their holders have to fetch them again.
void TKalmoraGlobalResources::ResizeImages(double Scale)
{
    if (qFuzzyCompare(Scale, FScaleFactor))
        return;
    FScaleFactor = Scale;
    DrawImageListsAt(Scale);
}

void TKalmoraGlobalResources::DrawImageListsAt(double Scale)
{
    // Every list is drawn again at its new size from the icon files when it
    // is next read; at scale 1 the originals come back unchanged.
    using L = TKalmoraImageList;
    // The size is worked out now and captured, so a later read uses the scale of this call until
    // the next rebuild. At scale 1 the base list of the process is reused instead of being drawn
    // anew for this module.
    const auto rebuild = [Scale](TKalmoraLazyImageList &ATarget, L AList) {
        if (qFuzzyCompare(Scale, 1.0)) {
            ATarget.Rebuild(KalmoraResourcesImagesLocal::DrawnAtBase(AList));
            return;
        }
        const int size = ScaleByFactor(KalmoraImageListBaseSize(AList), float(Scale));
        ATarget.Rebuild([AList, size] { return KalmoraBuildImageList(AList, size); });
    };
    // A new list that should follow the display scale needs a line here and a case in
    // KalmoraResourceImages; without this line a scale change passes it by.
    rebuild(imgToolBars, L::ToolBars);
    rebuild(imgEditor, L::Editor);
    rebuild(imgModules, L::Modules);
    rebuild(imgSchedule, L::Schedule);
    rebuild(imgModules32, L::Modules32);
    rebuild(imgNotes, L::Notes);
    rebuild(imgStatus, L::Status);
    rebuild(imgPassword, L::Password);
}
