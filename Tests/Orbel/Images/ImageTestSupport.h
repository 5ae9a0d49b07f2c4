// Helpers shared by the image control tests.
#pragma once

#include <QColor>
#include <QImage>

// A plain picture of one colour.
inline QImage Filled(int W, int H, QColor C)
{
    QImage I(W, H, QImage::Format_RGB32);
    I.fill(C);
    return I;
}
