/*
 * Carries the header image of a column being dragged and shapes the arrows that mark the insertion
 * point. Once shown, the box holds the mouse, so pointer moves and the button release arrive here
 * and leave again through OnDragBoxMove and OnDragBoxDrop, whose handlers decide what a drop
 * means. Cancel ends the drag without the drop event. An arrow's kind selects a polygon that
 * becomes the window mask, and painting then just fills the window with the marker colour.
 */
#include "Grid/OrbelColumnDragBox.h"

#include "Colors.h"
#include "DisplayScale.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelRenders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

// ---- TKColumnDragBox ------------------------------------------------------------------------

TKColumnDragBox::TKColumnDragBox(QWidget *Owner) : TKFlyoutControl(Owner), FOwner(Owner)
{
    FColumnRender = new TKDefaultStyleRender(this);
    hide();
}

TKColumnDragBox::~TKColumnDragBox() = default;

QFont TKColumnDragBox::Font() const
{
    if (auto *G = qobject_cast<TKCustomGridControl *>(FOwner.data()))
        return G->Font();
    return FOwner ? FOwner->font() : font();
}

void TKColumnDragBox::Show(int, int, TKCustomColumn *AColumn, bool Hide)
{
    // The image shows the caption only: no sort arrow, no focus inversion.
    FColumnRender->DefaultDrawing = false;
    setFont(Font());
    setVisible(!Hide);
    FColumn = AColumn;
    // The press happened on the grid; from now on the box hears the mouse.
    if (isVisible())
        grabMouse();
}

void TKColumnDragBox::Cancel()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    hide();
}

// The move event goes out before the box itself moves. With a box of 100 by 20 and the pointer at
// (300, 200), the top left corner lands at (250, 184).
void TKColumnDragBox::DragMove(const QPoint &P)
{
    DoDragBoxMove(P.x(), P.y());
    // Centred on the pointer, the bottom edge 4 pixels below it.
    move(P.x() - width() / 2, P.y() - height() + 4);
}

// Other buttons leave the drag running. The mouse is given back and the box hidden before the drop
// event, so the handler runs when the drag is already over.
void TKColumnDragBox::DragRelease(Qt::MouseButton Button, const QPoint &P)
{
    if (Button != Qt::LeftButton)
        return;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    setVisible(false);
    DoDragBoxDrop(P.x(), P.y());
}

void TKColumnDragBox::DoDragBoxDrop(int X, int Y)
{
    if (OnDragBoxDrop)
        OnDragBoxDrop(this, X, Y);
}

void TKColumnDragBox::DoDragBoxMove(int X, int Y)
{
    if (OnDragBoxMove)
        OnDragBoxMove(this, X, Y);
}

void TKColumnDragBox::mouseMoveEvent(QMouseEvent *Event)
{
    DragMove(Event->globalPosition().toPoint());
}

void TKColumnDragBox::mouseReleaseEvent(QMouseEvent *Event)
{
    DragRelease(Event->button(), Event->globalPosition().toPoint());
}

void TKColumnDragBox::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(clBtnFace));
    P.setFont(Font());
    // FColumn is a QPointer: a column deleted during the drag reads as null, and just the framed,
    // empty box is painted. Canvas borrows the local painter, so it has to be cleared before P
    // goes out of scope.
    if (FColumn) {
        FColumnRender->Canvas = &P;
        FColumnRender->DrawHeader(FColumn, rect());
        FColumnRender->Canvas = nullptr;
    }
    P.setPen(Qt::black);
    P.setBrush(Qt::NoBrush);
    P.drawRect(0, 0, width() - 1, height() - 1);
}

// ---- TKDragArrow -----------------------------------------------------------------------------

TKDragArrow::TKDragArrow(QWidget *Owner) : TKFlyoutControl(Owner)
{
    resize(9, 9);
    hide();
}

void TKDragArrow::SetArrowKind(TKArrowKind Value)
{
    FArrowKind = Value;
    UpdateRegion();
}

// For S = 5 the up arrow has its tip at (4, -1), its barbs at x -1 and 9, and a stem from x 3 to 6
// that ends at y 9.
QPolygon TKDragArrow::ArrowPolygon(TKArrowKind Kind, int S)
{
    switch (Kind) {
    case kakUp:
        return QPolygon({QPoint(-1, S), QPoint(S - 1, -1), QPoint(2 * S - 1, S), QPoint(S + 1, S),
                         QPoint(S + 1, 2 * S - 1), QPoint(S - 2, 2 * S - 1), QPoint(S - 2, S - 1), QPoint(0, S)});
    case kakDown:
        return QPolygon({QPoint(S, 0), QPoint(S - 2, 0), QPoint(S - 2, S - 1), QPoint(0, S - 1),
                         QPoint(S - 1, 2 * S - 1), QPoint(2 * S - 1, S - 1), QPoint(S + 1, S - 1), QPoint(S + 1, 0)});
    default:
        return QPolygon();
    }
}

void TKDragArrow::UpdateRegion()
{
    // An arrow without a kind has no shape: it shows nothing.
    const QPolygon Shape = ArrowPolygon(FArrowKind, ScaleByFactor(5, logicalDpiX() / 96.0f));
    if (Shape.isEmpty()) {
        clearMask();
        hide();
    } else {
        setMask(QRegion(Shape, Qt::WindingFill));
    }
    update();
}

void TKDragArrow::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(KDragMarkerColor));
}
