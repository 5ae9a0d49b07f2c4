/*
 * Paints the dialog's pictures with QPainter when they are asked for, with no image files behind
 * them. The main and footer lookups map their separate enums to one set of kind numbers, so icons
 * of the same meaning share their drawing code and differ only in size. Icons are laid out in
 * fractions of the requested size, while arrows and round buttons use fixed pixel coordinates.
 * Nothing is cached, so each request paints a new pixmap. QPixmap needs a running QGuiApplication,
 * so these functions must not be called before it exists.
 */
#include "TaskDialog/OrbelTaskDialogGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap NewPixmap(int Size)
{
    QPixmap pm(Size, Size);
    // A new QPixmap holds undefined pixels, so without this fill garbage would show around the
    // drawn shape.
    pm.fill(Qt::transparent);
    return pm;
}

void DrawDisc(QPainter &P, const QRectF &R, const QColor &Top, const QColor &Bottom, const QColor &Edge)
{
    QLinearGradient g(R.topLeft(), R.bottomLeft());
    g.setColorAt(0, Top);
    g.setColorAt(1, Bottom);
    P.setBrush(g);
    // The pen straddles the ellipse's edge, so half its width falls outside R and the caller has
    // to leave a margin.
    P.setPen(QPen(Edge, qMax(1.0, R.width() / 24)));
    P.drawEllipse(R);
}

// A glyph of the form's own font family, centred and scaled to the box.
void DrawSign(QPainter &P, const QRectF &R, const QString &Sign, const QColor &Color, double Scale)
{
    QFont f = P.font();
    f.setBold(true);
    // The size is truncated to whole pixels and held at 6 or more: a 16 pixel icon has a box 14
    // high, and 14 * 0.72 = 10.08 gives 10.
    f.setPixelSize(qMax(6, int(R.height() * Scale)));
    P.setFont(f);
    P.setPen(Color);
    P.drawText(R, Qt::AlignCenter, Sign);
}

void DrawShield(QPainter &P, const QRectF &R)
{
    QPainterPath path;
    const double w = R.width(), h = R.height(), x = R.left(), y = R.top();
    path.moveTo(x + w / 2, y + h * 0.04);
    path.cubicTo(x + w * 0.7, y + h * 0.14, x + w * 0.85, y + h * 0.16, x + w * 0.92, y + h * 0.16);
    path.cubicTo(x + w * 0.92, y + h * 0.6, x + w * 0.75, y + h * 0.85, x + w / 2, y + h * 0.97);
    path.cubicTo(x + w * 0.25, y + h * 0.85, x + w * 0.08, y + h * 0.6, x + w * 0.08, y + h * 0.16);
    path.cubicTo(x + w * 0.15, y + h * 0.16, x + w * 0.3, y + h * 0.14, x + w / 2, y + h * 0.04);
    // The clip trims the four rectangles to the shield's shape. It has to be gone before the
    // outline is stroked, or the outer half of that stroke would be cut off.
    P.save();
    P.setClipPath(path);
    P.fillRect(QRectF(x, y, w / 2, h / 2), QColor(0x1F, 0x5F, 0xC8));
    P.fillRect(QRectF(x + w / 2, y, w / 2, h / 2), QColor(0xF2, 0xC2, 0x1B));
    P.fillRect(QRectF(x, y + h / 2, w / 2, h / 2), QColor(0xF2, 0xC2, 0x1B));
    P.fillRect(QRectF(x + w / 2, y + h / 2, w / 2, h / 2), QColor(0x1F, 0x5F, 0xC8));
    P.restore();
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(0x33, 0x33, 0x55), qMax(1.0, w / 24)));
    P.drawPath(path);
}

// Draws onto whatever P already holds; a kind without a case leaves the picture untouched, hence
// fully transparent when called from IconOfKind.
void PaintIcon(QPainter &P, int Kind, int Size)
{
    // Kind: 1 warning, 2 question, 3 error, 4 information, 6 shield.
    P.setRenderHint(QPainter::Antialiasing);
    P.setRenderHint(QPainter::TextAntialiasing);
    // One sixteenth of the size is the margin that keeps the disc's outline inside the picture: at
    // 32 pixels m is 2 and the disc is 28 wide.
    const double m = Size / 16.0;
    const QRectF r(m, m, Size - 2 * m, Size - 2 * m);
    switch (Kind) {
    case 1: {
        QPainterPath tri;
        tri.moveTo(Size / 2.0, m * 0.5);
        tri.lineTo(Size - m * 0.5, Size - m * 1.2);
        tri.lineTo(m * 0.5, Size - m * 1.2);
        tri.closeSubpath();
        QLinearGradient g(0, 0, 0, Size);
        g.setColorAt(0, QColor(0xFF, 0xE0, 0x6A));
        g.setColorAt(1, QColor(0xF0, 0xB0, 0x00));
        P.setBrush(g);
        // The round join stops the outline from running out into a spike at the apex, which lies
        // only half a margin below the top edge.
        P.setPen(QPen(QColor(0xA0, 0x70, 0x00), qMax(1.0, Size / 24.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPath(tri);
        // The box starts 22% down so that the sign sits in the wide part of the triangle, not at
        // the centre of the picture.
        DrawSign(P, QRectF(0, Size * 0.22, Size, Size * 0.72), QStringLiteral("!"), Qt::black, 0.8);
        break;
    }
    case 2:
        DrawDisc(P, r, QColor(0x5B, 0x9B, 0xEA), QColor(0x1A, 0x5C, 0xC4), QColor(0x12, 0x45, 0x9A));
        DrawSign(P, r, QStringLiteral("?"), Qt::white, 0.72);
        break;
    case 3: {
        DrawDisc(P, r, QColor(0xF0, 0x5A, 0x4E), QColor(0xC0, 0x1E, 0x14), QColor(0x8A, 0x10, 0x0A));
        P.setPen(QPen(Qt::white, qMax(1.5, Size / 9.0), Qt::SolidLine, Qt::RoundCap));
        // The two ends mirror each other about the centre, 10.24 and 21.76 at 32 pixels, which
        // keeps the cross centred on the disc.
        const double a = Size * 0.32, b = Size * 0.68;
        P.drawLine(QPointF(a, a), QPointF(b, b));
        P.drawLine(QPointF(b, a), QPointF(a, b));
        break;
    }
    case 4:
        DrawDisc(P, r, QColor(0x6A, 0xA8, 0xF0), QColor(0x1F, 0x63, 0xCC), QColor(0x14, 0x4A, 0x9E));
        DrawSign(P, r, QStringLiteral("i"), Qt::white, 0.72);
        break;
    case 6:
        DrawShield(P, QRectF(0, 0, Size, Size));
        break;
    default:
        break;
    }
}

QPixmap IconOfKind(int Kind, int Size)
{
    QPixmap pm = NewPixmap(Size);
    // Declared after the pixmap, so the painter is destroyed first; a paint device has to outlive
    // its painter.
    QPainter p(&pm);
    PaintIcon(p, Kind, Size);
    return pm;
}

// The outline is symmetric about y = 8 and fits only the 16 pixel canvas, so another size needs
// new coordinates.
QPixmap Arrow(const QColor &Color)
{
    QPixmap pm = NewPixmap(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(8, 6);
    path.lineTo(8, 2.5);
    path.lineTo(14, 8);
    path.lineTo(8, 13.5);
    path.lineTo(8, 10);
    path.lineTo(2, 10);
    path.closeSubpath();
    p.setPen(QPen(Color.darker(130), 1));
    p.setBrush(Color);
    p.drawPath(path);
    return pm;
}

QPixmap RoundButton(bool Up, int State)
{
    // State: 0 normal, 1 hot, 2 pressed.
    QPixmap pm = NewPixmap(19);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Any state other than 0 or 1 gets the pressed face. Hot and pressed share their edge and
    // chevron colours, so the face alone tells them apart.
    const QColor face = State == 0 ? QColor(0xFA, 0xFA, 0xFA) : State == 1 ? QColor(0xE5, 0xF3, 0xFF) : QColor(0xCC, 0xE4, 0xF7);
    const QColor edge = State == 0 ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x3C, 0x7F, 0xB1);
    p.setBrush(face);
    p.setPen(QPen(edge, 1));
    p.drawEllipse(QRectF(1, 1, 17, 17));
    // The chevron is an open path, and a brush would fill it as if it were closed, giving a
    // triangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(State == 0 ? QColor(0x40, 0x40, 0x40) : QColor(0x1C, 0x4E, 0x80), 1.6, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    QPainterPath chevron;
    if (Up) {
        chevron.moveTo(6, 11);
        chevron.lineTo(9.5, 7.5);
        chevron.lineTo(13, 11);
    } else {
        chevron.moveTo(6, 8);
        chevron.lineTo(9.5, 11.5);
        chevron.lineTo(13, 8);
    }
    p.drawPath(chevron);
    return pm;
}

} // namespace

QPixmap TaskDialogIconPixmap(TKTaskDialogIcon Icon, int Size)
{
    switch (Icon) {
    case tiBlank: {
        QPixmap pm(Size, Size);
        pm.fill(Qt::white);
        return pm;
    }
    case tiWarning: return IconOfKind(1, Size);
    case tiQuestion: return IconOfKind(2, Size);
    case tiError: return IconOfKind(3, Size);
    case tiInformation: return IconOfKind(4, Size);
    case tiShield: return IconOfKind(6, Size);
    case tiNotUsed: break;
    }
    // Reached by tiNotUsed and, as the switch has no default, by any value outside the listed
    // ones.
    return QPixmap();
}

QPixmap TaskDialogFooterIconPixmap(TKTaskDialogFooterIcon Icon, int Size)
{
    switch (Icon) {
    case tfiWarning: return IconOfKind(1, Size);
    case tfiQuestion: return IconOfKind(2, Size);
    case tfiError: return IconOfKind(3, Size);
    case tfiInformation: return IconOfKind(4, Size);
    case tfiShield: return IconOfKind(6, Size);
    case tfiBlank: break;
    }
    return QPixmap();
}

// Names are compared whole and case-sensitively, so the order of the tests does not matter
// although "TD_ARW" begins several other names.
QPixmap TaskDialogBitmap(const QString &Name)
{
    if (Name == QLatin1String("TD_ARW"))
        return Arrow(QColor(0x2E, 0x9B, 0x4F));
    if (Name == QLatin1String("TD_ARWHOT"))
        return Arrow(QColor(0x3C, 0xC8, 0x66));
    if (Name == QLatin1String("TD_ARWDOWN"))
        return Arrow(QColor(0x1E, 0x6E, 0x38));
    if (Name == QLatin1String("TD_ARWDIS"))
        return Arrow(QColor(0xB0, 0xB0, 0xB0));
    if (Name == QLatin1String("TD_COLP"))
        return RoundButton(true, 0);
    if (Name == QLatin1String("TD_COLPHOT"))
        return RoundButton(true, 1);
    if (Name == QLatin1String("TD_COLPDOWN"))
        return RoundButton(true, 2);
    if (Name == QLatin1String("TD_EXP"))
        return RoundButton(false, 0);
    if (Name == QLatin1String("TD_EXPHOT"))
        return RoundButton(false, 1);
    if (Name == QLatin1String("TD_EXPDOWN"))
        return RoundButton(false, 2);
    if (Name == QLatin1String("TD_SHIELD"))
        return IconOfKind(6, 32);
    return QPixmap();
}
