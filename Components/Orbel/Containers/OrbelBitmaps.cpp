/*
 * Draws the library's small bitmaps in code and hands them out by name. OrbelBitmap looks in its
 * cache first, then picks a painter from the name and keeps the result. Both painters fill the
 * image with Key and draw over it, leaving the bottom-left pixel in that colour. The cache is a
 * plain static hash without a lock, so calls must not overlap between threads.
 */
#include "Containers/OrbelBitmaps.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor Key(255, 0, 255);

// A row of raised dots along the bar.
QImage MakeGrip(bool Vertical)
{
    const int Long = 36, Short = 5;
    QImage Image(Vertical ? Short : Long, Vertical ? Long : Short, QImage::Format_RGB32);
    Image.fill(Key);
    QPainter P(&Image);
    // Each dot with its shadow covers three pixels and starts four after the last: i runs 1, 5 ...
    // 33, so nine dots fit and the last ends at pixel 35 of 0..35.
    for (int i = 1; i + 2 <= Long; i += 4) {
        const QPoint At = Vertical ? QPoint(1, i) : QPoint(i, 1);
        // The grey square goes first; the white one then covers its overlap, leaving grey showing
        // only below and to the right.
        P.fillRect(QRect(At + QPoint(1, 1), QSize(2, 2)), QColor(128, 128, 128));
        P.fillRect(QRect(At, QSize(2, 2)), QColor(255, 255, 255));
    }
    return Image;
}

// A round button with two chevrons, pointing down to expand and up to collapse.
QImage MakeRollButton(bool Expand, int State)
{
    QImage Image(18, 18, QImage::Format_RGB32);
    Image.fill(Key);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    const QColor Face = State == 2 ? QColor(0xC6, 0xD3, 0xF7) : QColor(255, 255, 255);
    const QColor Edge = State == 0 ? QColor(0xC6, 0xD3, 0xF7) : QColor(0x7B, 0xA2, 0xE7);
    P.setPen(QPen(Edge, 1));
    P.setBrush(Face);
    P.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    P.setPen(QPen(State == 0 ? QColor(0x21, 0x5D, 0xC6) : QColor(0x42, 0x8E, 0xFF), 1.6));
    P.setBrush(Qt::NoBrush);
    for (int k = 0; k < 2; ++k) {
        const double Y = 6.5 + k * 4;
        QPainterPath Path;
        if (Expand) {
            Path.moveTo(5.5, Y - 1.5);
            Path.lineTo(9, Y + 1.5);
            Path.lineTo(12.5, Y - 1.5);
        } else {
            Path.moveTo(5.5, Y + 1.5);
            Path.lineTo(9, Y - 1.5);
            Path.lineTo(12.5, Y + 1.5);
        }
        P.drawPath(Path);
    }
    P.end();
    // The antialiased edge must not leave key-coloured fringes: the corner
    // pixel stays the key.
    Image.setPixel(0, 17, Key.rgb());
    return Image;
}
} // namespace

QImage OrbelBitmap(const QString &Name)
{
    static QHash<QString, QImage> Cache;
    auto It = Cache.constFind(Name);
    if (It != Cache.constEnd())
        return It.value();
    QImage Image;
    if (Name == QLatin1String("SPLITHANDLE"))
        Image = MakeGrip(false);
    else if (Name == QLatin1String("VERTSPLITHANDLE"))
        Image = MakeGrip(true);
    else if (Name.startsWith(QLatin1String("ORBEL_EXPAND")) || Name.startsWith(QLatin1String("ORBEL_COLLAPSE"))) {
        bool Ok = false;
        // The last character is the state: "ORBEL_EXPAND2" gives 2, while "ORBEL_EXPAND" ends in a
        // letter, fails the conversion and stays null.
        const int State = Name.right(1).toInt(&Ok);
        if (Ok && State >= 0 && State <= 2)
            Image = MakeRollButton(Name.startsWith(QLatin1String("ORBEL_EXPAND")), State);
    }
    // Unknown names are not stored, so they cannot grow the cache.
    if (!Image.isNull())
        Cache.insert(Name, Image);
    return Image;
}
