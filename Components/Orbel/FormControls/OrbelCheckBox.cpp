/*
 * Implements an owner-drawn check control and its data-bound check box. Mouse and keys end in
 * Click, which flips the state and calls the virtual Change; TKCheckBox tells its bound sources
 * there before the base fires OnChange. Values travel the other way as events, which
 * TKCheckBox::event turns into a new state. In paintEvent the base fills the background, the
 * derived DrawCheck draws the box and moves the rectangle past it, and the caption takes what is
 * left. Redraw drops its repaints between BeginUpdate and EndUpdate.
 */
#include "FormControls/OrbelCheckBox.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "DisplayScale.h"
#include "Graphics/OrbelGraphics.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TKCheckControl::TKCheckControl(QWidget *Parent) : QWidget(Parent)
{
    resize(17, 17);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    FFont = DefaultKFont();
    FFont.setFamily(QStringLiteral("Segoe UI"));
    FDisabledFont = TKFont(DefaultFontName, DefaultFontSize, clBtnShadow);
    // Qt's own font is set too, because the size hints measure through fontMetrics() and not
    // through FFont.
    setFont(FFont);
}

TKCheckControl::~TKCheckControl() = default;

// Setting the state from code obeys the read-only switch and is a no-op for an equal value, so
// Change runs only on a real transition.
void TKCheckControl::SetChecked(bool Value)
{
    if (Value == FChecked || FReadOnly)
        return;
    FChecked = Value;
    Change();
    Redraw();
}

// Neither notifies nor repaints: the caller must follow it with Change and Redraw where those are
// wanted.
void TKCheckControl::StoreChecked(bool Value)
{
    FChecked = Value;
}

void TKCheckControl::Click()
{
    // The data source hears of the new state first: a click handler that
    // saves at once saves what the box now shows.
    if (!FReadOnly) {
        FChecked = !FChecked;
        Change();
    }
    // OnClick fires on a read-only box as well, where the state has not moved, so a handler has to
    // read Checked() instead of assuming a flip. No repaint happens here; the key and mouse
    // handlers do that after the call.
    if (OnClick)
        OnClick(this);
}

void TKCheckControl::Change()
{
    if (OnChange)
        OnChange(this);
}

void TKCheckControl::Redraw()
{
    // A request made while locked is dropped, not remembered; EndUpdate makes up for it with one
    // repaint of its own.
    if (!FIsLocked)
        update();
}

void TKCheckControl::EndUpdate()
{
    FIsLocked = false;
    Redraw();
}

// Scales by M / D: with 2 and 1 the default 13 px box becomes 26 and the 4 px gap 8. The sizes are
// overwritten, so successive calls multiply.
void TKCheckControl::ChangeScale(int M, int D)
{
    if (M != D) {
        FDisabledFont.setPointSize(KMulDiv(FDisabledFont.pointSize(), M, D));
        FCheckBoxSize = KMulDiv(FCheckBoxSize, M, D);
        FSpace = KMulDiv(FSpace, M, D);
    }
    resize(KMulDiv(width(), M, D), KMulDiv(height(), M, D));
    Redraw();
}

// Stamps out setters for properties that can affect layout or painting: an equal value returns
// without effect, a new one makes the layout ask for the size hints again and then repaints.
#define KCHECK_SETTER(Name, Type, Field)                                                                              \
    void TKCheckControl::Set##Name(Type Value)                                                                        \
    {                                                                                                                 \
        if (Field != Value) {                                                                                         \
            Field = Value;                                                                                            \
            updateGeometry();                                                                                         \
            Redraw();                                                                                                 \
        }                                                                                                             \
    }
KCHECK_SETTER(CheckBoxSize, int, FCheckBoxSize)
KCHECK_SETTER(Space, int, FSpace)
KCHECK_SETTER(WordBreak, bool, FWordBreak)
KCHECK_SETTER(Caption, const QString &, FCaption)
KCHECK_SETTER(Color, TColor, FColor)
KCHECK_SETTER(ParentBackground, bool, FParentBackground)
#undef KCHECK_SETTER

QSize TKCheckControl::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // An empty caption takes no gap either. With the default sizes, a caption 50 px wide gives 13
    // + 4 + 50 + 2 = 69 px.
    const int text = FCaption.isEmpty() ? 0 : FSpace + fm.horizontalAdvance(FCaption) + 2;
    return {FCheckBoxSize + text, qMax(FCheckBoxSize, fm.height()) + 2};
}

QSize TKCheckControl::minimumSizeHint() const
{
    if (!FWordBreak || FCaption.isEmpty())
        return sizeHint();
    const QFontMetrics fm = fontMetrics();
    int word = 0;
    // The longest single word sets the narrowest width, since wrapping happens between words. The
    // height still counts one line only.
    for (const QString &w : FCaption.split(u' ', Qt::SkipEmptyParts))
        word = qMax(word, fm.horizontalAdvance(w));
    return {FCheckBoxSize + FSpace + word + 2, qMax(FCheckBoxSize, fm.height()) + 2};
}

void TKCheckControl::SetDisabledFont(const TKFont &Value)
{
    // No updateGeometry here: the size hints never measure the disabled font.
    FDisabledFont = Value;
    Redraw();
}

void TKCheckControl::SetFont(const TKFont &Value)
{
    FFont = Value;
    // FFont keeps the colour that paintEvent reads, while the widget font feeds the metrics, so
    // both have to change together.
    setFont(Value);
    updateGeometry();
    Redraw();
}

// ---- input --------------------------------------------------------------------------------

void TKCheckControl::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Event->accept();
        if (isEnabled())
            Click();
        update();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Arrows are consumed even when their option is off, so they do not travel on to the
        // parent. The focus move is queued and runs after this handler has returned; Qt drops it
        // if the control is destroyed first.
        Event->accept();
        if (FOptions.Contains(coKeyUp))
            QMetaObject::invokeMethod(this, [this] { focusPreviousChild(); }, Qt::QueuedConnection);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        Event->accept();
        if (FOptions.Contains(coKeyDown))
            QMetaObject::invokeMethod(this, [this] { focusNextChild(); }, Qt::QueuedConnection);
        return;
    default:
        QWidget::keyPressEvent(Event);
    }
}

void TKCheckControl::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    // Remembers that the press began here; the release counts as a click only with this flag set.
    FClicking = true;
    if (!hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
    Redraw();
}

// The box takes no double clicks: a fast second click is a second press.
void TKCheckControl::mouseDoubleClickEvent(QMouseEvent *Event)
{
    mousePressEvent(Event);
}

void TKCheckControl::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    // A click needs press and release both on the control, so dragging off before letting go
    // cancels it. The flag is cleared before Click, so a handler that runs its own event loop
    // finds no press pending.
    const bool click = FClicking && rect().contains(Event->position().toPoint());
    FClicking = false;
    if (click && isEnabled())
        Click();
    Redraw();
}

void TKCheckControl::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    Redraw();
}

void TKCheckControl::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    Redraw();
}

void TKCheckControl::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    Redraw();
}

void TKCheckControl::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    Redraw();
}

void TKCheckControl::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange || Event->type() == QEvent::FontChange ||
        Event->type() == QEvent::PaletteChange)
        Redraw();
}

void TKCheckControl::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    Redraw();
}

void TKCheckControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    if (!FParentBackground)
        p.fillRect(r, ColorToQColor(FColor));
    // DrawCheck advances r.left() past the box; a control too narrow for more than the box skips
    // the caption.
    DrawCheck(p, r);
    if (r.left() < width() && !FCaption.isEmpty()) {
        const TKFont &font = isEnabled() ? FFont : FDisabledFont;
        p.setFont(font);
        p.setPen(ColorToQColor(font.Color));
        p.setBrush(Qt::NoBrush);
        r.setLeft(r.left() + FSpace);
        quint32 flags = DT::NoPrefix;
        if (FWordBreak)
            flags |= DT::WordBreak;
        // The text is measured in a copy, so r keeps its full size, and then moved down by half
        // the spare height: 17 px with text 13 px high gives a shift of 2.
        QRect m = r;
        const int h = DrawCanvasText(p, m, FCaption, flags | DT::CalcRect);
        r.translate(0, (r.height() - h) / 2);
        // The ellipsis applies only to a caption on one line; a word-breaking one wraps instead.
        if (!FWordBreak)
            flags |= DT::EndEllipsis | DT::SingleLine;
        DrawCanvasText(p, r, FCaption, flags);
    }
}

// ---- TKCheckBox ---------------------------------------------------------------------------

TKCheckBox::TKCheckBox(QWidget *Parent) : TKCheckControl(Parent) {}

// Takes the control off both sources so that neither keeps a pointer to it. The members are
// QPointers and read null if a source was destroyed first.
TKCheckBox::~TKCheckBox()
{
    if (FDataSource)
        FDataSource->UnregisterControl(this);
    if (FVersionControl)
        FVersionControl->UnregisterControl(this);
}

QImage TKCheckBox::CheckMarkImage()
{
    // A 7 x 7 tick: a short stroke down to the lowest point, a long one up.
    static const char *const rows[7] = {
        "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
    };
    QImage img(7, 7, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (rows[y][x] == '#')
                img.setPixel(x, y, qRgba(0, 0, 0, 255));
    return img;
}

void TKCheckBox::DrawCheck(QPainter &Canvas, QRect &Rect)
{
    const int ch = height();
    const int a = qMin(FCheckBoxSize, ch);
    // The box shrinks to the control's height and is centred: 13 px in 17 px starts at y = 2. With
    // a box size of 0 no frame is drawn, and a square as high as the control serves to place the
    // glyph.
    QRect b = a > 0 ? QRect(Rect.left(), (ch - a) / 2, a, a) : QRect(Rect.left(), 0, ch, ch);
    if (a > 0) {
        Canvas.setBrush(ColorToQColor(isEnabled() ? FEnableColor : FDisableColor));
        Canvas.setPen(ColorToQColor(isEnabled() && hasFocus() ? FFocusedBorderColor : FBorderColor));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so 12 x
        // 12 is passed to cover 13 x 13.
        Canvas.drawRect(b.adjusted(0, 0, -1, -1));
    }
    const float factor = float(logicalDpiX()) / 96.0f;
    if (!FImages.isEmpty()) {
        const float imageFactor = FScaleImages ? factor : 1.0f;
        const QSize g(ScaleByFactor(FImages.first().width(), imageFactor),
                      ScaleByFactor(FImages.first().height(), imageFactor));
        // Centring uses the first image's size for the whole list. A glyph larger than the box is
        // pinned to its top left corner instead of starting at a negative offset.
        const int x = b.left() + qMax(0, (b.width() - g.width()) / 2);
        const int y = b.top() + qMax(0, (b.height() - g.height()) / 2);
        // Only the checked state has a separate disabled glyph. An index of -1, the default, draws
        // nothing, and the built-in mark does not step in while the list has images.
        const int index = FChecked ? (isEnabled() ? FCheckImageIndex : FCheckDisabledImageIndex) : FImageIndex;
        if (index >= 0 && index < FImages.size())
            DrawScaledImageListImage(Canvas, x, y, FImages, index, isEnabled(), imageFactor);
    } else if (FChecked) {
        const QImage mark = CheckMarkImage();
        const int w = ScaleByFactor(mark.width(), factor), h = ScaleByFactor(mark.height(), factor);
        DrawScaledGraphic(Canvas, b.left() + (b.width() - w) / 2, b.top() + (b.height() - h) / 2, mark, isEnabled(),
                          factor);
    }
    Rect.setLeft(Rect.left() + FCheckBoxSize);
}

void TKCheckBox::Change()
{
    // Version control hears of the value before the data source, and OnChange handlers run last.
    // Without a field name only OnChange fires.
    const QString v = FChecked ? CheckBoxTrueString : CheckBoxFalseString;
    if (FVersionControl && !FDataField.isEmpty())
        FVersionControl->NotifyChange(this, FDataField, v);
    if (FDataSource && !FDataField.isEmpty())
        FDataSource->NotifyChange(this, FDataField, v);
    TKCheckControl::Change();
}

bool TKCheckBox::event(QEvent *Event)
{
    QString tag, value;
    bool pushed = false;
    if (ReadDataSourceMessage(Event, tag, value, pushed)) {
        if (DataSourceTagMatches(tag, FDataField)) {
            // Any text other than the true string, compared without regard to case, means
            // unchecked. An equal state is ignored, which stops a message that echoes the box's
            // own change from starting another round.
            const bool state = value.compare(CheckBoxTrueString, Qt::CaseInsensitive) == 0;
            if (state != FChecked) {
                if (pushed) {
                    // A loaded value shows even on a read-only box.
                    StoreChecked(state);
                    // Repeats what SetChecked does after storing, since StoreChecked skips it.
                    Change();
                    Redraw();
                } else {
                    SetChecked(state);
                }
            }
        }
        // The message is consumed even when its tag names another field.
        return true;
    }
    return TKCheckControl::event(Event);
}

void TKCheckBox::SetDataSource(TKCustomDataSource *Value)
{
    RebindControl(FDataSource, Value, this);
}

void TKCheckBox::SetVersionControl(TKCustomDataSource *Value)
{
    RebindControl(FVersionControl, Value, this);
}

void TKCheckBox::SetEnableColor(TColor Value)
{
    if (FEnableColor == Value)
        return;
    FEnableColor = Value;
    // DrawCheck uses this colour only while enabled, so a disabled box needs no repaint.
    if (isEnabled())
        Redraw();
}

void TKCheckBox::SetDisableColor(TColor Value)
{
    if (FDisableColor == Value)
        return;
    FDisableColor = Value;
    if (!isEnabled())
        Redraw();
}

void TKCheckBox::SetBorderColor(TColor Value)
{
    if (FBorderColor != Value) {
        FBorderColor = Value;
        Redraw();
    }
}

void TKCheckBox::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    if (!Value.isEmpty()) {
        const QSize s = Value.first().size();
        // Grows the control to the first image's unscaled size but never shrinks it: 17 x 17 with
        // a 24 x 16 image becomes 24 x 17.
        resize(qMax(width(), s.width()), qMax(height(), s.height()));
    }
    Redraw();
}

void TKCheckBox::SetImageIndex(int Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        Redraw();
    }
}

void TKCheckBox::SetCheckImageIndex(int Value)
{
    if (FCheckImageIndex == Value)
        return;
    FCheckImageIndex = Value;
    // An unchecked box is drawn with FImageIndex, so this index is not on screen then.
    if (FChecked)
        Redraw();
}

void TKCheckBox::SetCheckDisabledImageIndex(int Value)
{
    if (FCheckDisabledImageIndex != Value) {
        FCheckDisabledImageIndex = Value;
        Redraw();
    }
}

void TKCheckBox::SetScaleImages(bool Value)
{
    if (FScaleImages != Value) {
        FScaleImages = Value;
        Redraw();
    }
}
