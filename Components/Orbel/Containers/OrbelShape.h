// A geometric shape with a caption centred on it.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QWidget>

// The square, round square and circle use equal sides and are centred; the others stretch with the
// widget.
enum TKShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TKShape : public QWidget
{
    Q_OBJECT
public:
    explicit TKShape(QWidget *Parent = nullptr);

    TKShapeType Shape() const { return FShape; }
    void SetShape(TKShapeType Value);
    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor Value);
    // Negative widths become 0, and 0 means no outline.
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value);
    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor Value);
    // A hollow brush leaves the inside unpainted.
    bool BrushClear() const { return FBrushClear; }
    void SetBrushClear(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TKShapeType FShape = stRectangle;
    TColor FPenColor = clBlack;
    int FPenWidth = 1;
    TColor FBrushColor = clWhite;
    // When true, FBrushColor is kept but not used, so the fill returns once this is cleared.
    bool FBrushClear = false;
    // Drawn on a single line; when empty, painting ends after the shape.
    QString FCaption;
    TKFont FFont;
};
