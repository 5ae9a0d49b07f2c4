/*
 * Paints a 16 by 16 picture for each of 13 kind indexes on the first call and returns the same
 * list from then on.
 */
#include "Accounts/KalmoraTransactionKindImages.h"

#include <QColor>
#include <QFont>
#include <QPainter>

const QList<QImage> &KalmoraTransactionKindImages()
{
    // Text is drawn here, which Qt allows only once the GUI application exists, so the first call
    // must not come from a static initialiser.
    static const QList<QImage> images = [] {
        const struct
        {
            const char *Letter;
            QRgb Color;
        } kinds[] = {{"", 0},          {"S", 0xFF4A7DB8}, {"F", 0xFF5A9E5A}, {"T", 0xFF9A8A3A}, {"\u2190", 0xFF8A5AB8},
                     {"I", 0xFF2F6FA8}, {"P", 0xFF3A9A6A}, {"U", 0xFFB87A2A}, {"O", 0xFFC89A4A}, {"\u2192", 0xFF8A5AB8},
                     {"", 0},          {"R", 0xFFB84A4A}, {"X", 0xFF6A6A6A}};
        QList<QImage> list;
        for (const auto &k : kinds) {
            QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Colour 0 marks an index without a picture. Its transparent image still joins the
            // list, or later kinds would shift: index 10 is blank so that "R" stays at 11.
            if (k.Color != 0) {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(k.Color));
                p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
                QFont f = p.font();
                f.setPixelSize(10);
                f.setBold(true);
                p.setFont(f);
                p.setPen(Qt::white);
                p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(k.Letter));
            }
            list << image;
        }
        return list;
    }();
    return images;
}
