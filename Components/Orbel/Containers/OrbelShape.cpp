/*
 * Paints one of six shapes and, on top of it, an optional caption. The setters only store a value
 * and ask for a repaint; paintEvent() works out all geometry afresh from the widget size and the
 * pen width, so nothing has to be kept in step.
 */
#include "Containers/OrbelShape.h"

#include "Graphics/OrbelGraphics.h"

#include <QPainter>

TKShape::TKShape(QWidget *Parent) : QWidget(Parent)
{
    resize(65, 65);
    FFont = DefaultKFont();
}

void TKShape::SetShape(TKShapeType Value)
{
    if (FShape == Value)
        return;
    FShape = Value;
    update();
}

void TKShape::SetPenColor(TColor Value)
{
    if (FPenColor == Value)
        return;
    FPenColor = Value;
    update();
}

void TKShape::SetPenWidth(int Value)
{
    Value = qMax(0, Value);
    if (FPenWidth == Value)
        return;
    FPenWidth = Value;
    update();
}

void TKShape::SetBrushColor(TColor Value)
{
    if (FBrushColor == Value)
        return;
    FBrushColor = Value;
    update();
}

void TKShape::SetBrushClear(bool Value)
{
    if (FBrushClear == Value)
        return;
    FBrushClear = Value;
    update();
}

void TKShape::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    update();
}

void TKShape::SetFont(const TKFont &Value)
{
    if (FFont == Value)
        return;
    FFont = Value;
    update();
}

void TKShape::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    // The shape sits inside the pen so a wide pen is not cut off.
    int X = FPenWidth / 2, Y = X;
    // A pen 5 wide on a 65 pixel widget gives X = 2 and W = 61, so the outline runs from 2 to 62
    // and the pen reaches 0 and 64.
    int W = width() - FPenWidth + 1, H = height() - FPenWidth + 1;
    // Without a pen the +1 above is taken back, leaving the plain widget size.
    if (FPenWidth == 0) {
        --W;
        --H;
    }
    // The shorter side also sets the corner radius below. In 100 by 65 with a pen of 1, a square
    // gets side 65 and starts at X = 17.
    const int S = qMin(W, H);
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        X += (W - S) / 2;
        Y += (H - S) / 2;
        W = S;
        H = S;
    }
    if (FPenWidth > 0) {
        QPen Pen(ColorToQColor(FPenColor));
        Pen.setWidth(FPenWidth);
        // Keeps the corners of a wide outline pointed; Qt's default join would cut them off.
        Pen.setJoinStyle(Qt::MiterJoin);
        P.setPen(Pen);
    } else {
        P.setPen(Qt::NoPen);
    }
    P.setBrush(FBrushClear ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(FBrushColor)));
    // The pen's outline runs through the rect's edges, one pixel inside the far ones.
    const QRect R(X, Y, qMax(0, W - 1), qMax(0, H - 1));
    switch (FShape) {
    case stRectangle:
    case stSquare:
        P.drawRect(R);
        break;
    case stRoundRect:
    case stRoundSquare:
        P.setRenderHint(QPainter::Antialiasing);
        P.drawRoundedRect(R, S / 8.0, S / 8.0);
        break;
    case stEllipse:
    case stCircle:
        P.setRenderHint(QPainter::Antialiasing);
        P.drawEllipse(R);
        break;
    }
    if (FCaption.isEmpty())
        return;
    // Smoothing was switched on for the curved shapes only, so it is reset to draw the caption the
    // same way on all of them.
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setFont(FFont);
    P.setPen(ColorToQColor(FFont.Color));
    P.setBrush(Qt::NoBrush);
    // The text is centred on the whole widget, not on the shape's rectangle.
    QRect Text = rect();
    DrawCanvasText(P, Text, FCaption, DT::Center | DT::VCenter | DT::SingleLine);
}
