/*
 * Paints a container's background, border lines, glyph and caption, and keeps its children inside
 * what is left. ClientArea() is the source for the layout: UpdateMargins() turns it into contents
 * margins and then calls AdjustSize(), which fits the container to its children if that is
 * switched on. Changes reach this path from the setters, from the container's own resizing, and
 * from the children through childEvent() and an event filter placed on each child widget. Since
 * fitting resizes the container and resizing updates the margins, FAdjusting breaks the loop.
 */
#include "Containers/OrbelContainer.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Images/OrbelPicture.h"

#include <QChildEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TKCustomContainer::TKCustomContainer(QWidget *Parent) : TKCustomControlEx(Parent)
{
    FFont = DefaultKFont();
    setFocusPolicy(Qt::NoFocus);
    resize(185, 41);
    // A widget not yet shown gets its resize event later, so the margins are set directly here.
    UpdateMargins();
}

QRect TKCustomContainer::ClientArea() const
{
    QRect R = rect();
    DeflateBorderRect(quint8(FBorderWidth), FShowBoundLines, FBorders, R);
    // The glyph takes a column off the left side, whatever its vertical layout. A 16 pixel glyph
    // moves the left edge from 0 to 16.
    if (!FGlyph.isNull())
        R.setLeft(R.left() + FGlyph.width());
    return R;
}

void TKCustomContainer::UpdateMargins()
{
    const QRect R = ClientArea();
    setContentsMargins(R.left(), R.top(), width() - RectRight(R), height() - RectBottom(R));
    AdjustSize();
}

void TKCustomContainer::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    StateChanged();
}

void TKCustomContainer::SetBorderWidth(int Value)
{
    Value = qMax(0, Value);
    if (FBorderWidth == Value)
        return;
    FBorderWidth = Value;
    UpdateMargins();
    StateChanged();
}

void TKCustomContainer::SetBorderColor(TColor Value)
{
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    StateChanged();
}

void TKCustomContainer::SetBorders(quint8 Value)
{
    // Masked before the comparison, so bits outside the known sides do not count as a change.
    Value &= Sides::All;
    if (FBorders == Value)
        return;
    FBorders = Value;
    UpdateMargins();
    StateChanged();
}

void TKCustomContainer::SetEnabledMode(TKEnabledMode Value)
{
    if (FEnabledMode == Value)
        return;
    FEnabledMode = Value;
    // Applies the new mode at once: switching to kemAffectChilds passes the current state on to
    // the children. OnEnabledChanged fires too, although the container's own state is the same.
    EnabledChanged();
}

void TKCustomContainer::SetFocusable(bool Value)
{
    if (FFocusable == Value)
        return;
    FFocusable = Value;
    setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
}

void TKCustomContainer::SetGlyph(const QImage &Value)
{
    FGlyph = Value;
    UpdateMargins();
    StateChanged();
}

void TKCustomContainer::SetGlyphLayout(TKImageLayout Value)
{
    if (FGlyphLayout == Value)
        return;
    FGlyphLayout = Value;
    StateChanged();
}

void TKCustomContainer::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    StateChanged();
}

void TKCustomContainer::SetShowBoundLines(bool Value)
{
    if (FShowBoundLines == Value)
        return;
    FShowBoundLines = Value;
    UpdateMargins();
    StateChanged();
}

void TKCustomContainer::SetShowCaption(bool Value)
{
    if (FShowCaption == Value)
        return;
    FShowCaption = Value;
    StateChanged();
}

void TKCustomContainer::SetSpacing(int Value)
{
    Value = qBound(0, Value, 255);
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    StateChanged();
}

void TKCustomContainer::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    StateChanged();
}

void TKCustomContainer::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    StateChanged();
}

void TKCustomContainer::SetFont(const TKFont &Value)
{
    if (FFont == Value)
        return;
    FFont = Value;
    StateChanged();
}

// Takes R by value, because the vertical layout shifts it before the text is drawn.
void TKCustomContainer::DrawCaption(QPainter &P, QRect R)
{
    const QString Text = Caption();
    quint32 Flags = FAlignment == taRightJustify ? DT::Right : FAlignment == taCenter ? DT::Center : DT::Left;
    // A caption wider than its room starts at the left so its beginning shows.
    if (CanvasTextWidth(P, Text) > R.width())
        Flags = DT::Left;
    Flags |= DT::EndEllipsis;
    if (FWordWrap)
        Flags |= DT::WordBreak;
    else
        Flags |= DT::SingleLine;
    if (FLayout != tlTop) {
        QRect Measure = R;
        DrawCanvasText(P, Measure, Text, Flags | DT::CalcRect);
        // Free is the height left below the measured text. With room for 39 and text 15 high it is
        // 24, so centred text moves down by 12 and bottom text by 24. Text taller than the room
        // gives a negative value and moves up.
        const int Free = RectBottom(R) - RectBottom(Measure);
        R.translate(0, FLayout == tlCenter ? Free / 2 : Free);
    }
    FLastCaptionRect = R;
    FLastCaptionFlags = Flags;
    DrawCanvasText(P, R, Text, Flags);
}

void TKCustomContainer::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (Transparent())
        DrawParentBackground(P, false);
    else
        P.fillRect(rect(), ColorToQColor(FColor));
    P.setBrush(Qt::NoBrush);
    QRect R = rect();
    if (FShowBoundLines && FBorders != 0) {
        QRect Inner;
        DrawRectSides(P, R, FBorderColor, FBorderColor, FBorders, Inner);
    }
    // The same deflation as in ClientArea(), which keeps the painted area in step with the
    // margins.
    DeflateBorderRect(quint8(FBorderWidth), FShowBoundLines, FBorders, R);
    QFont Font = FFont;
    // The handler gets R by reference: if it changes the rectangle, the glyph and caption below
    // follow, while the children's margins do not.
    if (OnPaint)
        OnPaint(this, R, P, Font);
    if (!FGlyph.isNull()) {
        const QImage G = MakeTransparentBitmap(FGlyph);
        int Y;
        switch (FGlyphLayout) {
        case kilTop: Y = R.top(); break;
        case kilBottom: Y = RectBottom(R) - G.height(); break;
        // Centred, then one pixel lower: a 16 high glyph in a height of 41 starts at 12 + 1 = 13.
        default: Y = R.top() + (R.height() - G.height()) / 2 + 1; break;
        }
        P.drawImage(R.left(), Y, G);
        R.setLeft(R.left() + G.width());
    }
    if (FShowCaption) {
        P.setFont(FFont);
        P.setPen(ColorToQColor(isEnabled() ? FFont.Color : clGrayText));
        R.adjust(FSpacing, 1, -FSpacing, -1);
        DrawCaption(P, R);
    }
}

// Sets the state on direct child widgets, leaving separate windows alone. Enabling the container
// therefore also enables a child that had been disabled on its own.
void TKCustomContainer::EnabledChanged()
{
    if (FEnabledMode == TKEnabledMode::kemAffectChilds) {
        const bool On = isEnabled();
        for (QObject *Child : children())
            if (auto *W = qobject_cast<QWidget *>(Child); W && !W->isWindow())
                W->setEnabled(On);
    }
    if (OnEnabledChanged)
        OnEnabledChanged(this);
}

void TKCustomContainer::changeEvent(QEvent *Event)
{
    TKCustomControlEx::changeEvent(Event);
    // Qt also sends this event when a parent's state changes the container's, so the children
    // follow in that case as well.
    if (Event->type() == QEvent::EnabledChange)
        EnabledChanged();
}

void TKCustomContainer::mousePressEvent(QMouseEvent *Event)
{
    TKCustomControlEx::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton && !FFocusable) {
        FDrawState.Include(kdsClicked);
        StateChanged();
    }
}

void TKCustomContainer::mouseDoubleClickEvent(QMouseEvent *Event)
{
    TKCustomControlEx::mouseDoubleClickEvent(Event);
    if (OnDblClick)
        OnDblClick(this);
}

void TKCustomContainer::resizeEvent(QResizeEvent *Event)
{
    TKCustomControlEx::resizeEvent(Event);
    // Margins come first so that an OnResize handler sees the new layout. If the fit changes the
    // size of a visible container, a nested resize event raises OnResize before this call does.
    UpdateMargins();
    if (OnResize)
        OnResize(this);
}

void TKCustomContainer::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustSize();
}

void TKCustomContainer::AdjustSize()
{
    if (!FAutoSize || FAdjusting)
        return;
    QRect Children;
    for (QObject *O : children()) {
        auto *W = qobject_cast<QWidget *>(O);
        // isVisibleTo() also counts children that would show once the container does, so fitting
        // works before it is first shown.
        if (W && !W->isWindow() && W->isVisibleTo(this))
            Children = Children.united(W->geometry());
    }
    if (Children.isEmpty())
        return;
    // The margins outside the client area (borders, bound lines, glyph) stay.
    const QRect R = ClientArea();
    // Measured from the container's own left edge, so the space before the children is included.
    // Children ending at pixel 99 with a right margin of 5 give a width of 105.
    const int W = Children.right() + 1 + (width() - RectRight(R));
    const int H = Children.bottom() + 1 + (height() - RectBottom(R));
    FAdjusting = true;
    resize(W, H);
    FAdjusting = false;
}

void TKCustomContainer::childEvent(QChildEvent *Event)
{
    TKCustomControlEx::childEvent(Event);
    // A child that is just being added may not be fully constructed, so it is asked only whether
    // it is a widget.
    if (!Event->child()->isWidgetType())
        return;
    // The filter reports later moves and resizes of the child. It is taken off on removal, so a
    // child moved to another parent no longer affects this size.
    if (Event->added())
        Event->child()->installEventFilter(this);
    else if (Event->removed())
        Event->child()->removeEventFilter(this);
    AdjustSize();
}

bool TKCustomContainer::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        AdjustSize();
        break;
    default:
        break;
    }
    // The filter only watches; whether the event goes on to the child is left to the base class.
    return TKCustomControlEx::eventFilter(Watched, Event);
}
