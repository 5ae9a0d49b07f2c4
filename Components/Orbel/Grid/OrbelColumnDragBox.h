// The floating header image that follows the pointer while a column header
// is dragged to a new place, and the two small arrows that mark where the
// column would be inserted.
#pragma once

#include "Grid/OrbelControls.h"

#include <QPointer>

class TKCustomColumn;
class TKStyleRender;

// Colour of every drag marker (column arrows, the row-move marker).
constexpr TColor KDragMarkerColor = clRed;

using TKDragBoxEvent = std::function<void(QObject *Sender, int X, int Y)>;

class TKColumnDragBox : public TKFlyoutControl
{
    Q_OBJECT
public:
    // Owner is the grid: its font is used for the caption.
    explicit TKColumnDragBox(QWidget *Owner);
    ~TKColumnDragBox() override;

    TKCustomColumn *Column() const { return FColumn; }
    TKStyleRender *ColumnRender() const { return FColumnRender; }
    QFont Font() const;

    // Shows the box for AColumn and takes over the mouse; the caller sizes
    // and places the box first. X, Y (the pointer on screen) do not move it.
    void Show(int X, int Y, TKCustomColumn *AColumn, bool Hide);
    // Ends a drag without a drop (hidden, mouse released).
    void Cancel();

    // The pointer moved to the screen point P while the box is dragged.
    void DragMove(const QPoint &P);
    // A button was released at the screen point P.
    void DragRelease(Qt::MouseButton Button, const QPoint &P);

    TKDragBoxEvent OnDragBoxDrop;
    TKDragBoxEvent OnDragBoxMove;

protected:
    virtual void DoDragBoxDrop(int X, int Y);
    virtual void DoDragBoxMove(int X, int Y);
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    QPointer<QWidget> FOwner;
    QPointer<TKCustomColumn> FColumn;
    TKStyleRender *FColumnRender = nullptr;
};

enum TKArrowKind { kakNone, kakUp, kakDown };

class TKDragArrow : public TKFlyoutControl
{
    Q_OBJECT
public:
    explicit TKDragArrow(QWidget *Owner);

    TKArrowKind ArrowKind() const { return FArrowKind; }
    // Stores the kind (also an unchanged one) and reshapes the window.
    void SetArrowKind(TKArrowKind Value);
    void UpdateShape() { UpdateRegion(); }
    // The arrow's outline for a kind at scale s (5 at 96 dots per inch).
    static QPolygon ArrowPolygon(TKArrowKind Kind, int S);

protected:
    virtual void UpdateRegion();
    void paintEvent(QPaintEvent *Event) override;

private:
    TKArrowKind FArrowKind = kakNone;
};
