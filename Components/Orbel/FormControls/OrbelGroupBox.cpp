/*
 * Paints two captioned container widgets and switches their children on and off with them. In
 * TKGroupBox the style decides two things that must agree: ClientRect, which AdjustClientRect
 * turns into contents margins, and the frame step that paintEvent runs. That step may narrow the
 * rectangles it is given, and the gradient, the picture and the caption then follow, in this
 * order, on what it left. TKGroupBoxEx shares the frame and picture functions but has only the one
 * look. Both boxes react to EnabledChange by handing their children to a TKChildEnabler.
 */
#include "FormControls/OrbelGroupBox.h"

#include "Graphics/OrbelGradient.h"
#include "Graphics/OrbelGraphics.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

// ---- children's enabling ----------------------------------------------------------

void TKChildEnabler::Disable(QWidget *Box)
{
    // Disable and Enable must take turns: after one Disable the children are force-disabled, so a
    // second would empty the list here and find nothing to put back in it.
    FEnabledList.clear();
    // When changeEvent calls this, Qt has already passed the box's disabled state down and
    // isEnabled() is false for the children. Only WA_ForceDisabled still tells which of them were
    // disabled by their own setEnabled(false).
    for (QObject *o : Box->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // children() also returns layouts and other objects that are not widgets. Dialogs and
        // popups owned by the box keep their own state.
        if (!w || w->isWindow())
            continue;
        // A child disabled on its own account stays off the list.
        if (!w->testAttribute(Qt::WA_ForceDisabled))
            FEnabledList.append(w);
        // This sets WA_ForceDisabled, so the child stays disabled until Enable releases it, even
        // once the box itself is enabled again.
        w->setEnabled(false);
    }
}

void TKChildEnabler::Enable(QWidget *Box)
{
    for (QObject *o : Box->children()) {
        // The null test must come first: a deleted child leaves a null QPointer in the list, and
        // an object that is no widget, also null here, would match it.
        auto *w = qobject_cast<QWidget *>(o);
        if (w && FEnabledList.contains(w))
            w->setEnabled(true);
    }
}

void DrawDefaultGroupFrame(QPainter &Canvas, const QRect &Rect, const QString &Caption, const QFont &Font,
                           bool Enabled)
{
    const QFontMetrics fm(Font);
    const int h = fm.height();
    // With Rect 185 x 105 and a font height of 16 the frame is (0, 8) to (183, 103). drawRect
    // strokes one pixel beyond the size it is given, so the shadow lines fall on columns 0 and 183
    // and the highlight lines on 1 and 184, the last column of Rect.
    QRect frame = Rect.adjusted(0, h / 2, -1, -1);
    Canvas.save();
    QRect cr;
    if (!Caption.isEmpty()) {
        // The box is 4 wider than the text, which starts 2 inside it, so a gap of 2 stays between
        // the frame line and the caption on both sides.
        cr = QRect(Rect.left() + 8, Rect.top(), fm.horizontalAdvance(Caption) + 4, h);
        Canvas.setClipRegion(QRegion(Rect).subtracted(QRegion(cr)));
    }
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setPen(ColorToQColor(clBtnShadow));
    Canvas.drawRect(frame.adjusted(0, 0, -1, -1));
    Canvas.setPen(ColorToQColor(clBtnHighlight));
    Canvas.drawRect(frame.adjusted(1, 1, 0, 0));
    // The clip that broke the frame lines covers just the caption's box and would swallow the text
    // as well.
    Canvas.setClipping(false);
    if (!Caption.isEmpty()) {
        Canvas.setFont(Font);
        Canvas.setPen(ColorToQColor(Enabled ? clWindowText : clGrayText));
        QRect tr = cr.adjusted(2, 0, 0, 0);
        DrawCanvasText(Canvas, tr, Caption, DT::SingleLine | DT::NoPrefix);
    }
    Canvas.restore();
}

// The list's image at the control's scale when ScaleImages is on, at its own
// size otherwise; a glyph always at the control's scale.
static void DrawBoxPicture(QPainter &p, int X, int Y, const QList<QImage> &Images, int ImageIndex,
                           const QImage &Glyph, const QWidget *Control, bool ScaleImages)
{
    // 96 dots per inch is scale 1, so 120 give 1.25. A valid ImageIndex wins over the glyph; with
    // -1 or an index past the list the glyph is drawn.
    const float factor = float(Control->logicalDpiX()) / 96.0f;
    if (ImageIndex >= 0 && ImageIndex < Images.size())
        DrawScaledImageListImage(p, X, Y, Images, ImageIndex, Control->isEnabled(), ScaleImages ? factor : 1.0f);
    else if (!Glyph.isNull())
        DrawScaledGraphic(p, X, Y, Glyph, Control->isEnabled(), factor);
}

// ---- TKGroupBox -------------------------------------------------------------------------

TKGroupBox::TKGroupBox(QWidget *Parent) : QWidget(Parent), FFont(DefaultKFont())
{
    // Qt does not erase the background before paintEvent; the fill at the start of that method
    // takes its place.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(FFont);
    // Must exist before the first resize or paint, as both handlers use it without a null test.
    FGradient = new TKControlGradient(this, {FColor});
    resize(185, 105);
    // A hidden widget gets its resizeEvent only when it is shown, so the margins are set here by
    // hand.
    AdjustClientRect();
}

TKGroupBox::~TKGroupBox()
{
    delete FGradient;
}

QRect TKGroupBox::CaptionRect(int X, int Y) const
{
    const QFontMetrics fm(FFont);
    const QString text = FCaption.isEmpty() ? QStringLiteral("Pg") : FCaption;
    const int w = fm.horizontalAdvance(text), h = fm.height();
    // Both corners are inclusive. A caption 40 wide in a font 16 high, at (2, 0), gives columns 0
    // to 43 and rows 0 to 16, that is 44 x 17. The height comes from the font alone, whatever the
    // caption says.
    return QRect(QPoint(X - 2, Y), QPoint(X + w + 2 - 1, Y + h + 1 - 1));
}

QRect TKGroupBox::ClientRect() const
{
    const QRect r = rect();
    const int ch = CaptionRect(0, 0).height();
    switch (FStyle) {
    case kgbDefault: {
        const int h = QFontMetrics(FFont).height();
        return r.adjusted(2, h, -2, -2);
    }
    case kgbTopline:
        return r.adjusted(0, ch, 0, 0);
    case kgbGroupBar:
    case kgbLabelBar:
        // The bar of PaintGroupBar is ch + 8 rows high, so with ch 17 it fills rows 0 to 24 and
        // the children start at row 25.
        return r.adjusted(1, ch + 8, -1, -1);
    // These styles reserve no room, although paintEvent still draws a caption on them.
    case kgbNoBorders:
    case kgbNone:
        break;
    }
    return r;
}

void TKGroupBox::AdjustClientRect()
{
    const QRect c = ClientRect();
    // right() and bottom() are the last pixels inside, hence the extra 1: a width of 185 with
    // right() at 182 leaves a margin of 2.
    setContentsMargins(c.left(), c.top(), width() - c.right() - 1, height() - c.bottom() - 1);
}

void TKGroupBox::ChangeScale(int M, int D)
{
    if (M != D) {
        FGlyphLeft = KMulDiv(FGlyphLeft, M, D);
        FGlyphTop = KMulDiv(FGlyphTop, M, D);
    }
    // Position and size are scaled together, so from 96 to 192 a box of 185 x 105 becomes 370 x
    // 210. The font is not touched here.
    setGeometry(KMulDiv(x(), M, D), KMulDiv(y(), M, D), KMulDiv(width(), M, D), KMulDiv(height(), M, D));
}

void TKGroupBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // R is the framed area, C the client area below the caption, CR the caption's box.
    QRect r = rect();
    QRect c = r, cr = r;
    // kgbNone is filled with the box's own colour even when ParentBackground is set.
    if (!FParentBackground || FStyle == kgbNone)
        p.fillRect(r, ColorToQColor(FColor));
    else if (parentWidget())
        p.fillRect(r, parentWidget()->palette().window());
    p.setBrush(Qt::NoBrush);
    p.setFont(FFont);
    QRect inner;
    // Each style leaves in c the area for the gradient and in cr the caption's place. Styles that
    // do not change them keep the whole widget for both.
    switch (FStyle) {
    case kgbDefault:
        DrawDefaultGroupFrame(p, r, FCaption, FFont, isEnabled());
        break;
    case kgbTopline:
        PaintTopline(p, r, c, cr);
        break;
    case kgbGroupBar:
        PaintGroupBar(p, r, cr);
        c = r;
        break;
    case kgbNoBorders:
        break;
    case kgbNone:
        if (FFlatBorderColor != clNone)
            DrawRectSides(p, r, FFlatBorderColor, FFlatBorderColor, FBorders, inner);
        cr = CaptionRect(2, 0);
        break;
    case kgbLabelBar:
        PaintLabelBar(p, r, cr);
        c = r;
        break;
    }
    // PaintTopline leaves its clip on, and the caption drawn below lies exactly in the part it
    // cuts out.
    p.setClipping(false);
    if (FGradient->Enabled())
        FGradient->Draw(p, c);
    // The offsets count from r as the frame step left it: in a group bar with ch 17, r starts at
    // row 24, so the default offset of 15 puts the picture at row 39.
    DrawBoxPicture(p, r.left() + FGlyphLeft, r.top() + FGlyphTop, FImages, FImageIndex, FGlyph, this, FScaleImages);
    // DrawDefaultGroupFrame has already written the caption of the default style.
    if (!FCaption.isEmpty() && FStyle != kgbDefault) {
        QRect tr = cr.adjusted(2, 0, 0, 0);
        p.setBrush(Qt::NoBrush);
        p.setPen(ColorToQColor(isEnabled() ? FFont.Color : clGrayText));
        DrawCanvasText(p, tr, FCaption, DT::SingleLine | DT::NoPrefix);
    }
}

// A line across the top, broken by the caption (the clip stays on until the frame is done).
void TKGroupBox::PaintTopline(QPainter &p, QRect &r, QRect &c, QRect &cr)
{
    cr = CaptionRect(2, 0);
    r.setTop(cr.height() / 2);
    if (!FCaption.isEmpty())
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(cr)));
    if (FFlatBorderColor != clNone) {
        QRect inner;
        DrawSystemFrame(p, r, kfsFlat, FFlatBorderColor, Sides::Top, inner);
        c = r.adjusted(0, 1, 0, 0);
    } else {
        c = r;
    }
}

// A bar in the border colour across the top, the caption on it.
void TKGroupBox::PaintGroupBar(QPainter &p, QRect &r, QRect &cr)
{
    p.fillRect(r, ColorToQColor(FColor));
    // With ch 17 the caption's box takes rows 4 to 20 of a bar ending at row 24, so 4 rows stay
    // free above and below it.
    cr = CaptionRect(8, 4);
    const int ch = cr.height();
    if (FFlatBorderColor != clNone) {
        QRect inner;
        DrawRectSides(p, r, FFlatBorderColor, FFlatBorderColor, Sides::All, inner);
        p.fillRect(QRect(r.left(), r.top(), r.width(), ch + 8), ColorToQColor(FFlatBorderColor));
    }
    r.setTop(r.top() + ch + 7);
}

// A slanted tab in the label colour at the top left, the caption on it.
void TKGroupBox::PaintLabelBar(QPainter &p, QRect &r, QRect &cr)
{
    p.fillRect(r, ColorToQColor(FColor));
    cr = CaptionRect(4, 2);
    const int ch = cr.height(), cw = cr.width();
    if (FFlatBorderColor != clNone) {
        QRect inner;
        DrawRectSides(p, r, FFlatBorderColor, FFlatBorderColor, Sides::All, inner);
    }
    p.setBrush(ColorToQColor(FLabelColor));
    p.setPen(ColorToQColor(FFlatBorderColor != clNone ? FFlatBorderColor : FLabelColor));
    QPolygon tab;
    // With ch 17 and cw 44 the corners are (0, 0), (0, 21), (46, 21) and (67, 0). The right edge
    // runs 21 across and 21 down, a slope of 45 degrees at any font size.
    tab << QPoint(r.left(), r.top()) << QPoint(r.left(), r.top() + ch + 4) << QPoint(r.left() + cw + 2, r.top() + ch + 4)
        << QPoint(r.left() + cw + ch + 6, r.top());
    p.drawPolygon(tab);
    p.setBrush(Qt::NoBrush);
    r.setTop(r.top() + ch + 7);
}

void TKGroupBox::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange) {
        update();
        // The flag is read only when the enabled state changes, so it should be set while the box
        // is enabled; children disabled under it are released only if it is still on.
        if (FDisableAllChild) {
            if (isEnabled())
                FEnabler.Enable(this);
            else
                FEnabler.Disable(this);
        }
    } else if (Event->type() == QEvent::FontChange) {
        AdjustClientRect();
    }
}

void TKGroupBox::resizeEvent(QResizeEvent *Event)
{
    // The stretch depends on the box's size, except for gsCustom, which is left as it was set.
    if (FGradient->Stretch() != gsCustom)
        FGradient->UpdateStretch();
    QWidget::resizeEvent(Event);
    AdjustClientRect();
}

void TKGroupBox::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    // The box passes the focus straight on to the next widget in the tab order.
    focusNextChild();
}

void TKGroupBox::SetStyle(TKGroupBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    AdjustClientRect();
    update();
}

// For values that ClientRect does not use, so a repaint is enough. A value that moves the client
// area needs AdjustClientRect too, as in SetStyle.
#define KGROUP_SETTER(Name, Type, Field)                                                                              \
    void TKGroupBox::Set##Name(Type Value)                                                                            \
    {                                                                                                                 \
        if (Field != Value) {                                                                                         \
            Field = Value;                                                                                            \
            update();                                                                                                 \
        }                                                                                                             \
    }
KGROUP_SETTER(Borders, quint8, FBorders)
KGROUP_SETTER(FlatBorderColor, TColor, FFlatBorderColor)
KGROUP_SETTER(ImageIndex, int, FImageIndex)
KGROUP_SETTER(GlyphLeft, int, FGlyphLeft)
KGROUP_SETTER(GlyphTop, int, FGlyphTop)
KGROUP_SETTER(ScaleImages, bool, FScaleImages)
KGROUP_SETTER(ParentBackground, bool, FParentBackground)
#undef KGROUP_SETTER

void TKGroupBox::SetLabelColor(TColor Value)
{
    if (FLabelColor == Value)
        return;
    FLabelColor = Value;
    if (FStyle == kgbLabelBar)
        update();
}

void TKGroupBox::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    // A gradient without colours takes the new one as its first; one that has colours keeps them.
    if (FGradient->Colors().Count() == 0)
        FGradient->Colors().Add(ColorToString(Value));
    update();
}

void TKGroupBox::SetGlyph(const QImage &Value)
{
    FGlyph = Value;
    update();
}

void TKGroupBox::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKGroupBox::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    // Here the client area depends on the font and style only, but ClientRect is virtual and a
    // descendant may measure the caption.
    AdjustClientRect();
    update();
}

void TKGroupBox::SetFont(const TKFont &Value)
{
    // FFont comes first: setFont can send FontChange, whose handler measures with FFont.
    FFont = Value;
    setFont(Value);
    AdjustClientRect();
    update();
}

// ---- TKGroupBoxEx -----------------------------------------------------------------------

TKGroupBoxEx::TKGroupBoxEx(QWidget *Parent) : QWidget(Parent)
{
    setFont(DefaultKFont());
    resize(185, 105);
    const int h = QFontMetrics(font()).height();
    // The same client area as kgbDefault in TKGroupBox: one text line at the top, 2 on the other
    // sides.
    setContentsMargins(2, h, 2, 2);
}

void TKGroupBoxEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawDefaultGroupFrame(p, rect(), FCaption, font(), isEnabled());
    const int zero = QFontMetrics(font()).height();
    // With a font height of 16 this starts at (1, 17), so the default offsets of 15 put the
    // picture at (16, 32).
    const QRect r = rect().adjusted(1, zero + 1, -1, -1);
    DrawBoxPicture(p, r.left() + FGlyphLeft, r.top() + FGlyphTop, FImages, FImageIndex, FGlyph, this, FScaleImages);
}

void TKGroupBoxEx::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange) {
        update();
        if (isEnabled())
            FEnabler.Enable(this);
        else
            FEnabler.Disable(this);
    }
}

void TKGroupBoxEx::ChangeScale(int M, int D)
{
    if (M != D) {
        FGlyphLeft = KMulDiv(FGlyphLeft, M, D);
        FGlyphTop = KMulDiv(FGlyphTop, M, D);
    }
    setGeometry(KMulDiv(x(), M, D), KMulDiv(y(), M, D), KMulDiv(width(), M, D), KMulDiv(height(), M, D));
}

void TKGroupBoxEx::SetGlyph(const QImage &Value)
{
    FGlyph = Value;
    update();
}

void TKGroupBoxEx::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKGroupBoxEx::SetImageIndex(int Value)
{
    FImageIndex = Value;
    update();
}

void TKGroupBoxEx::SetGlyphLeft(int Value)
{
    FGlyphLeft = Value;
    update();
}

void TKGroupBoxEx::SetGlyphTop(int Value)
{
    FGlyphTop = Value;
    update();
}

void TKGroupBoxEx::SetScaleImages(bool Value)
{
    if (FScaleImages != Value) {
        FScaleImages = Value;
        update();
    }
}

void TKGroupBoxEx::SetCaption(const QString &Value)
{
    FCaption = Value;
    update();
}
