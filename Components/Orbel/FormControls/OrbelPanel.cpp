/*
 * Paints a panel's background, flat border and caption from stored properties, and turns the
 * border's thickness into contents margins so that a layout keeps children off it. Setters that
 * change the border's geometry go through Realign before repainting; the others only repaint.
 * ClientRect is the single source for the margins, computed afresh from the current size on each
 * call.
 */
#include "FormControls/OrbelPanel.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelFocus.h"

#include <QPainter>

TKPanel::TKPanel(QWidget *Parent) : QWidget(Parent), FFont(DefaultKFont())
{
    setFont(FFont);
    // Qt holds back the resize event of a widget not yet shown, so the margins are set here by
    // hand rather than left to resizeEvent.
    resize(185, 41);
    Realign();
}

QRect TKPanel::ClientRect() const
{
    // Without the flat border the panel's bevels are none: the whole rect.
    if (!FFlat)
        return rect();
    return InsetRectSides(rect(), FBorders, FBevelWidth);
}

void TKPanel::Realign()
{
    const QRect c = ClientRect();
    // QRect::right() is left + width - 1, hence the extra - 1. With a width of 185 and a one pixel
    // border on both sides, right() is 183 and the margin is 185 - 183 - 1 = 1.
    setContentsMargins(c.left(), c.top(), width() - c.right() - 1, height() - c.bottom() - 1);
}

void TKPanel::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
    // The first child in tab order that takes the focus; none leaves it on
    // the panel rather than on a control outside.
    FocusFirstChild(this);
}

void TKPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    // With ParentBackground on nothing is filled, so what lies behind the panel shows through.
    if (!FParentBackground)
        p.fillRect(r, ColorToQColor(FColor));
    if (FFlat && FBevelWidth > 0) {
        QRect inner;
        DrawColorFrame(p, r, kfsFlat, FFlatBorderColor, FBevelWidth, FBorders, inner);
        // The caption is aligned within what the border leaves free, so it must be drawn after
        // this.
        r = inner;
    }
    if (!FCaption.isEmpty()) {
        p.setFont(FFont);
        p.setPen(ColorToQColor(FFont.Color));
        p.setBrush(Qt::NoBrush);
        // NoPrefix keeps an ampersand in the caption as a plain character. Left and top alignment
        // add no flag below.
        quint32 flags = DT::SingleLine | DT::NoPrefix | DT::ExpandTabs;
        if (FAlignment == taCenter)
            flags |= DT::Center;
        else if (FAlignment == taRightJustify)
            flags |= DT::Right;
        if (FVerticalAlignment == kvaMiddle)
            flags |= DT::VCenter;
        else if (FVerticalAlignment == kvaBottom)
            flags |= DT::Bottom;
        if (layoutDirection() == Qt::RightToLeft)
            flags |= DT::RtlReading;
        DrawCanvasText(p, r, FCaption, flags);
    }
}

void TKPanel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The handler runs before the margins are renewed, but ClientRect already answers for the new
    // size.
    if (OnResize)
        OnResize(this);
    Realign();
}

void TKPanel::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    Realign();
    update();
}

void TKPanel::SetBorders(quint8 Value)
{
    if (FBorders == Value)
        return;
    FBorders = Value;
    Realign();
    update();
}

void TKPanel::SetBevelWidth(int Value)
{
    if (FBevelWidth == Value)
        return;
    FBevelWidth = Value;
    Realign();
    update();
}

// For properties that leave the margins alone: an unchanged value costs no repaint, and Realign
// isn't needed.
#define KPANEL_SETTER(Name, Type, Field)                                                                              \
    void TKPanel::Set##Name(Type Value)                                                                               \
    {                                                                                                                 \
        if (Field != Value) {                                                                                         \
            Field = Value;                                                                                            \
            update();                                                                                                 \
        }                                                                                                             \
    }
KPANEL_SETTER(FlatBorderColor, TColor, FFlatBorderColor)
KPANEL_SETTER(Color, TColor, FColor)
KPANEL_SETTER(ParentBackground, bool, FParentBackground)
KPANEL_SETTER(Caption, const QString &, FCaption)
KPANEL_SETTER(Alignment, TAlignment, FAlignment)
KPANEL_SETTER(VerticalAlignment, TKVerticalAlignment, FVerticalAlignment)
#undef KPANEL_SETTER

void TKPanel::SetFont(const TKFont &Value)
{
    // Kept twice: paintEvent takes the text colour from FFont, while the widget's own font passes
    // down to children.
    FFont = Value;
    setFont(Value);
    update();
}
