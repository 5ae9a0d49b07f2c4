// Painting steps the cell renders of the cell grid and of the data-aware grid
// share. Only the two render units include this.
#pragma once

#include "DisplayScale.h"
#include "Grid/OrbelColumns.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

class QPainter;
class TKCheckBoxLook;
class TKColumnDropDownList;

namespace KCellPaint {

// A length at the render's display scale.
inline int S(const TKColumnRender *R, int Value)
{
    return ScaleByFactor(Value, R->ScaleFactor);
}

// The size of a list's images (all have the first one's); empty for no images.
inline QSize ImageListSize(const QList<QImage> &Images)
{
    return Images.isEmpty() ? QSize() : Images.first().size();
}

// A check-box cell of R's column: the framed box, the list image of the
// state, or the check mark when the text is the grid's true string.
void PaintCheckBox(const TKColumnRender *R, QPainter &ACanvas, const QRect &ARect, const QString &AText,
                   const TKCheckBoxLook &Box);

// A drop-down cell's text rectangle: TextRect less the list image in front
// and, in an editable column, the arrow square at the right end.
QRect DropDownTextRect(const TKColumnRender *R, QRect TextRect, const QRect &ARect, const TKColumnDropDownList &List);

// A drop-down cell's list image and, in an editable column, its arrow.
void PaintDropDownParts(const TKColumnRender *R, QPainter &ACanvas, const QRect &ARect,
                        const TKColumnDropDownList &List, int ImageIndex);

} // namespace KCellPaint
