/*
 * Lets the user drag a bar to resize the neighbouring widget, and paints a panel whose header
 * strip reacts to clicks. The splitter looks up its neighbour afresh on each left press, remembers
 * the size and mouse position of that moment, and works out each later move from those two values
 * until the release ends the drag. The panel keeps its border and header in the contents margins,
 * so a setter that changes their size must call UpdateMargins() before repainting. Its painting
 * and its hit tests share HeaderRect() and GlyphRect(), which leave out the border offset.
 */
#include "Containers/OrbelCollection.h"

#include "Containers/OrbelBitmaps.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QMouseEvent>
#include <QPainter>

// ---- TKSplitter ------------------------------------------------------------------

TKSplitter::TKSplitter(QWidget *Parent) : QWidget(Parent)
{
    resize(3, 100);
    setCursor(Qt::SplitHCursor);
    // Callers can edit the picture through HandleGlyph(), so this callback is how the splitter
    // learns of a change. Testing Transparent() first means that a repeated call caused by
    // SetTransparent() goes straight on to update().
    FHandleGlyph.OnChange = [this] {
        // A bitmap grip shows through where its corner colour is.
        if (FHandleGlyph.Kind() == TKGraphicKind::gkBitmap && !FHandleGlyph.Transparent())
            FHandleGlyph.SetTransparent(true);
        update();
    };
}

void TKSplitter::SetAlign(TKAlign Value)
{
    if (FAlign == Value)
        return;
    FAlign = Value;
    // Horizontal() reads FAlign, so the cursor can be chosen only after the new value is stored.
    setCursor(Horizontal() ? Qt::SplitVCursor : Qt::SplitHCursor);
    update();
}

void TKSplitter::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKSplitter::SetFromColor(TColor Value)
{
    if (FFromColor == Value)
        return;
    FFromColor = Value;
    update();
}

void TKSplitter::SetToColor(TColor Value)
{
    if (FToColor == Value)
        return;
    FToColor = Value;
    update();
}

void TKSplitter::SetScaleFactor(float Value)
{
    if (FScaleFactor == Value)
        return;
    FScaleFactor = Value;
    update();
}

// A picture set by the user wins; otherwise the built-in grip for the current direction is used.
QImage TKSplitter::HandleImage() const
{
    if (!FHandleGlyph.Empty())
        return FHandleGlyph.DrawImage();
    return MakeTransparentBitmap(OrbelBitmap(Horizontal() ? QStringLiteral("SPLITHANDLE")
                                                          : QStringLiteral("VERTSPLITHANDLE")));
}

// Centres the grip on the bar. Only a user picture is scaled by FScaleFactor; the built-in grip
// keeps its own size, which matches how paintEvent() draws the two.
QRect TKSplitter::HandleRect() const
{
    int W, H;
    if (!FHandleGlyph.Empty()) {
        W = ScaleByFactor(FHandleGlyph.Width(), FScaleFactor);
        H = ScaleByFactor(FHandleGlyph.Height(), FScaleFactor);
    } else {
        const QImage Grip = HandleImage();
        W = Grip.width();
        H = Grip.height();
    }
    int X = (width() - W) / 2, Y = (height() - H) / 2;
    // One pixel towards the start across the bar, so the grip sits on the
    // bar's lit half.
    if (Horizontal())
        --Y;
    else
        --X;
    // A grip larger than the bar would get a negative start, so it is held at 0. On a bar 3 wide,
    // a grip 3 wide gives X = 0, then -1, then 0 again; on a bar 9 wide, a grip 5 wide gives 2,
    // then 1.
    return QRect(qMax(0, X), qMax(0, Y), W, H);
}

void TKSplitter::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    // FColor affects only the start of the gradient, where it is mixed into FFromColor; the far
    // end is plain FToColor.
    const TColor Start = BlendColors(FFromColor, FColor, 159);
    if (Horizontal())
        DrawVerticalGradient(P, rect(), Start, FToColor);
    else
        DrawHorizontalGradient(P, rect(), Start, FToColor);
    const QRect R = HandleRect();
    if (!FHandleGlyph.Empty())
        DrawScaledGraphic(P, R.x(), R.y(), FHandleGlyph.DrawImage(), isEnabled(), FScaleFactor);
    else
        P.drawImage(R.topLeft(), HandleImage());
}

// Searches the siblings in child order and returns the first whose edge touches the bar exactly
// and which shares some length with it; a gap of one pixel, or touching only at a corner, does not
// count. Hidden widgets and separate windows are passed over. Returns null without a parent,
// without a match, or for an alignment other than the four sides.
QWidget *TKSplitter::ResizeControl() const
{
    QWidget *Parent = parentWidget();
    if (!Parent)
        return nullptr;
    const QRect G = geometry();
    for (QObject *Child : Parent->children()) {
        auto *W = qobject_cast<QWidget *>(Child);
        if (!W || W == this || W->isWindow() || !W->isVisible())
            continue;
        const QRect O = W->geometry();
        bool Beside = false;
        switch (FAlign) {
        case TKAlign::alLeft: Beside = RectRight(O) == G.x() && O.y() < RectBottom(G) && RectBottom(O) > G.y(); break;
        case TKAlign::alRight: Beside = O.x() == RectRight(G) && O.y() < RectBottom(G) && RectBottom(O) > G.y(); break;
        case TKAlign::alTop: Beside = RectBottom(O) == G.y() && O.x() < RectRight(G) && RectRight(O) > G.x(); break;
        case TKAlign::alBottom: Beside = O.y() == RectBottom(G) && O.x() < RectRight(G) && RectRight(O) > G.x(); break;
        default: break;
        }
        if (Beside)
            return W;
    }
    return nullptr;
}

void TKSplitter::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    FDragControl = ResizeControl();
    // Global coordinates are needed because the bar moves under the mouse during the drag, which
    // would shift positions measured relative to it.
    FDownPos = Event->globalPosition().toPoint();
    FDownSelf = pos();
    if (FDragControl)
        FDownSize = FDragControl->size();
}

void TKSplitter::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    // FDragControl is a QPointer, so it turns null if the control is deleted during a drag, and
    // later moves are then ignored.
    if (!FDragControl || !(Event->buttons() & Qt::LeftButton))
        return;
    const QPoint D = Event->globalPosition().toPoint() - FDownPos;
    QRect R = FDragControl->geometry();
    switch (FAlign) {
    case TKAlign::alLeft: {
        // Works from the size at the press rather than the current one, so the clamp adds no
        // drift. With 200 at the press and a minimum of 30, dragging 190 to the left gives 10,
        // held at 30; coming back follows the mouse again.
        const int W = qMax(FMinSize, FDownSize.width() + D.x());
        R.setWidth(W);
        move(RectRight(R), y());
        break;
    }
    case TKAlign::alRight: {
        const int W = qMax(FMinSize, FDownSize.width() - D.x());
        // The control lies to the right of the bar, so its right edge stays put and its left edge
        // moves. A drag of -40 from width 200 gives 240, and the bar is placed just before the new
        // left edge.
        R.setLeft(RectRight(R) - W);
        move(R.x() - width(), y());
        break;
    }
    case TKAlign::alTop: {
        const int H = qMax(FMinSize, FDownSize.height() + D.y());
        R.setHeight(H);
        move(x(), RectBottom(R));
        break;
    }
    case TKAlign::alBottom: {
        const int H = qMax(FMinSize, FDownSize.height() - D.y());
        R.setTop(RectBottom(R) - H);
        move(x(), R.y() - height());
        break;
    }
    default:
        return;
    }
    FDragControl->setGeometry(R);
}

void TKSplitter::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton || !FDragControl)
        return;
    // Cleared before the callback, so a handler already sees the drag as finished. OnMoved also
    // fires for a press and release without movement, provided a control was found.
    FDragControl = nullptr;
    if (OnMoved)
        OnMoved(this);
}

// ---- TKHeaderPanel ------------------------------------------------------------

TKHeaderPanel::TKHeaderPanel(QWidget *Parent) : QWidget(Parent)
{
    // Qt no longer erases the background with this attribute set, so paintEvent() has to cover the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FHeaderFont = TKFont(QStringLiteral("Arial"), 12, clWindow);
    FHeaderFont.setBold(true);
    resize(245, 245);
    UpdateMargins();
}

void TKHeaderPanel::UpdateMargins()
{
    const int B = FBorderWidth;
    // The extra 1 keeps a row free for the line under the strip, even when no line colour is set.
    // With border 1 and header size 24, the top margin is 26 and the others are 1.
    setContentsMargins(B, B + (FShowHeader ? FHeaderSize + 1 : 0), B, B);
}

QRect TKHeaderPanel::ClientArea() const
{
    return contentsRect();
}

QRect TKHeaderPanel::HeaderRect() const
{
    return QRect(0, 0, width() - 2 * FBorderWidth, FHeaderSize);
}

// Places the glyph 4 pixels from the right end of the strip and centres it vertically. With width
// 245, border 1, header size 24 and a 16 by 16 glyph, it starts at (223, 4).
QRect TKHeaderPanel::GlyphRect() const
{
    const int ClientWidth = width() - 2 * FBorderWidth;
    return QRect(ClientWidth - FGlyph.width() - 4, FHeaderSize / 2 - FGlyph.height() / 2, FGlyph.width(),
                 FGlyph.height());
}

void TKHeaderPanel::SetBorderColor(TColor Value)
{
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    update();
}

void TKHeaderPanel::SetBorderWidth(int Value)
{
    Value = qMax(0, Value);
    if (FBorderWidth == Value)
        return;
    FBorderWidth = Value;
    UpdateMargins();
    update();
}

void TKHeaderPanel::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    // Only the strip shows the caption.
    update(HeaderRect().translated(FBorderWidth, FBorderWidth));
}

void TKHeaderPanel::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKHeaderPanel::SetGlyph(const QImage &Value)
{
    // The glyph lies within the strip, so the margins need no update.
    FGlyph = MakeTransparentBitmap(Value);
    update();
}

void TKHeaderPanel::SetHeaderColor(TColor Value)
{
    if (FHeaderColor == Value)
        return;
    FHeaderColor = Value;
    update();
}

void TKHeaderPanel::SetHeaderFont(const TKFont &Value)
{
    FHeaderFont = Value;
    update();
}

void TKHeaderPanel::SetHeaderSize(int Value)
{
    if (FHeaderSize == Value)
        return;
    FHeaderSize = Value;
    UpdateMargins();
    update();
}

void TKHeaderPanel::SetHeaderLineColor(TColor Value)
{
    if (FHeaderLineColor == Value)
        return;
    FHeaderLineColor = Value;
    update();
}

void TKHeaderPanel::SetHeaderBlend(int Value)
{
    Value = qBound(0, Value, 255);
    if (FHeaderBlend == Value)
        return;
    FHeaderBlend = Value;
    update();
}

void TKHeaderPanel::SetShowHeader(bool Value)
{
    if (FShowHeader == Value)
        return;
    FShowHeader = Value;
    UpdateMargins();
    update();
}

void TKHeaderPanel::SetThemed(bool Value)
{
    if (FThemed == Value)
        return;
    FThemed = Value;
    update();
}

// Equal values change nothing, and a zero D is refused because it is the divisor. Scaling by 120 /
// 96 turns a header size of 24 into 30; the border width is not scaled.
void TKHeaderPanel::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    FHeaderSize = KMulDiv(FHeaderSize, M, D);
    FHeaderFont.Scale(M, D);
    UpdateMargins();
    update();
}

void TKHeaderPanel::GlyphClick()
{
    if (OnGlyphClick)
        OnGlyphClick(this);
}

void TKHeaderPanel::HeaderClick()
{
    if (OnHeaderClick)
        OnHeaderClick(this);
}

// Draws nested frames one pixel thick, each one pixel further in. The -1 is there because
// drawRect() with such a pen covers one pixel more than the rectangle's width and height.
void TKHeaderPanel::PaintBorder(QPainter &P)
{
    QRect R = rect();
    for (int i = 0; i < FBorderWidth; ++i) {
        P.setPen(ColorToQColor(FBorderColor));
        P.setBrush(Qt::NoBrush);
        P.drawRect(R.adjusted(0, 0, -1, -1));
        R.adjust(1, 1, -1, -1);
    }
}

void TKHeaderPanel::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    PaintBorder(P);
    // From here on the origin is inside the border, the system HeaderRect() and GlyphRect() use.
    P.translate(FBorderWidth, FBorderWidth);
    const int CW = width() - 2 * FBorderWidth, CH = height() - 2 * FBorderWidth;
    const QRect Client(0, 0, CW, CH);
    // Without a header the whole inside takes FHeaderColor, and FColor, caption, glyph and line
    // play no part.
    if (!FShowHeader) {
        P.fillRect(Client, ColorToQColor(FHeaderColor));
        return;
    }
    const QRect Strip(0, 0, CW, FHeaderSize);
    if (FThemed)
        DrawVerticalGradient(P, Strip, FHeaderColor, BlendColors(FHeaderColor, clBlack, FHeaderBlend));
    else
        P.fillRect(Client, ColorToQColor(FHeaderColor));
    P.setFont(FHeaderFont);
    P.setPen(ColorToQColor(FHeaderFont.Color));
    P.setBrush(Qt::NoBrush);
    QRect Text(4, 0, CW - 4, FHeaderSize);
    DrawCanvasText(P, Text, FCaption, DT::Left | DT::VCenter | DT::SingleLine | DT::NoPrefix);
    // Filling the body after the caption covers text that spills below the strip. The fill
    // includes the row of the header line, so that line has to be drawn later.
    P.fillRect(QRect(0, FHeaderSize, CW, CH - FHeaderSize), ColorToQColor(FColor));
    // Drawn after the caption, so the glyph covers the end of a long text.
    if (!FGlyph.isNull()) {
        const QRect G = GlyphRect();
        P.drawImage(G.topLeft(), FGlyph);
    }
    if (FHeaderLineColor != clNone) {
        P.setPen(ColorToQColor(FHeaderLineColor));
        P.drawLine(0, FHeaderSize, CW - 1, FHeaderSize);
    }
}

void TKHeaderPanel::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    const QPoint At = Event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    if (FShowHeader && HeaderRect().contains(At))
        FHeaderMouseDown = true;
}

void TKHeaderPanel::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    const QPoint At = Event->position().toPoint() - QPoint(FBorderWidth, FBorderWidth);
    // A click needs both press and release inside the strip. The flag is reset on every release,
    // so one that ends elsewhere leaves nothing behind for the next click.
    const bool WasDown = FHeaderMouseDown;
    FHeaderMouseDown = false;
    if (!WasDown || !FShowHeader || !HeaderRect().contains(At))
        return;
    HeaderClick();
    // A click on the glyph is also a click on the strip, so both notifications fire, the header's
    // first.
    if (!FGlyph.isNull() && GlyphRect().contains(At))
        GlyphClick();
}
