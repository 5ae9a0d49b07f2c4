#include "FormControls/OrbelLabel.h"

#include "Editors/OrbelHintWindow.h"
#include "Graphics/OrbelGraphics.h"
#include "Messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

bool IsLightColor(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return 0.299 * r + 0.587 * g + 0.114 * b > 128;
}

TColor AverageColors(TColor Color1, TColor Color2)
{
    const TColor a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return result;
}

TKCustomControlLabel::TKCustomControlLabel(QWidget *Parent) : QWidget(Parent), FFont(DefaultKFont())
{
    resize(96, 21);
    setFont(FFont);
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { FocusChanged(); });
}

TKCustomControlLabel::~TKCustomControlLabel()
{
    disconnect(FFocusConnection);
    if (FFocusControl)
        FFocusControl->removeEventFilter(this);
}

// ---- binding and placement ------------------------------------------------------

void TKCustomControlLabel::SetFocusControl(QWidget *Value)
{
    if (Value != FFocusControl) {
        if (FFocusControl)
            FFocusControl->removeEventFilter(this);
        FFocusControl = Value;
        if (Value) {
            Value->installEventFilter(this);
            setVisible(!Value->isHidden());
        }
    }
    if (FFocusControl)
        PlaceLabel();
    update();
}

void TKCustomControlLabel::PlaceLabel()
{
    if (FUpdating || !FFocusControl || FScaling)
        return;
    const QRect c = FFocusControl->geometry();
    QRect r = geometry();
    int w = r.width(), h = r.height(), l = r.left(), t = r.top();
    switch (FPosition) {
    case TKLabelPosition::klpLeft:
        if (FAutoSize)
            h = c.height();
        l = c.left() - w - FSpacing;
        t = c.top();
        break;
    case TKLabelPosition::klpTop:
        if (FAutoSize)
            w = c.width();
        l = c.left();
        t = c.top() - h - FSpacing;
        break;
    case TKLabelPosition::klpRight:
        if (FAutoSize)
            h = c.height();
        l = c.left() + c.width() + FSpacing;
        t = c.top();
        break;
    case TKLabelPosition::klpBottom:
        if (FAutoSize)
            w = c.width();
        l = c.left();
        t = c.top() + c.height() + FSpacing;
        break;
    }
    const QRect n(l, t, w, h);
    if (n == r)
        return;
    FUpdating = true;
    setGeometry(n);
    FUpdating = false;
}

void TKCustomControlLabel::PlaceControl()
{
    if (FUpdating || !FFocusControl || FScaling)
        return;
    const QRect r = geometry();
    const QRect c = FFocusControl->geometry();
    int cl = c.left(), ct = c.top(), cw = c.width(), ch = c.height();
    switch (FPosition) {
    case TKLabelPosition::klpLeft:
        cl = r.left() + r.width() + FSpacing;
        ct = r.top();
        if (FAutoSize)
            ch = r.height();
        break;
    case TKLabelPosition::klpTop:
        cl = r.left();
        ct = r.top() + r.height() + FSpacing;
        if (FAutoSize)
            cw = r.width();
        break;
    case TKLabelPosition::klpRight:
        cl = r.left() - cw - FSpacing;
        ct = r.top();
        if (FAutoSize)
            ch = r.height();
        break;
    case TKLabelPosition::klpBottom:
        cl = r.left();
        ct = r.top() - ch - FSpacing;
        if (FAutoSize)
            cw = r.width();
        break;
    }
    const QRect n(cl, ct, cw, ch);
    if (n == c)
        return;
    FUpdating = true;
    FFocusControl->setGeometry(n);
    FUpdating = false;
}

void TKCustomControlLabel::LabelBoundsChanged()
{
    // A label moved by alignment takes its control along.
    PlaceControl();
}

void TKCustomControlLabel::moveEvent(QMoveEvent *Event)
{
    QWidget::moveEvent(Event);
    LabelBoundsChanged();
}

void TKCustomControlLabel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    LabelBoundsChanged();
}

bool TKCustomControlLabel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FFocusControl) {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            PlaceLabel();
            break;
        case QEvent::FocusIn:
            raise();
            update();
            break;
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::EnabledChange:
            setEnabled(FFocusControl->isEnabled());
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            setVisible(!FFocusControl->isHidden());
            break;
        case QEvent::Destroy:
            FFocusControl = nullptr;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TKCustomControlLabel::FocusChanged()
{
    // The edits hand the focus to a window inside them.
    if (FFocusControl) {
        if (ControlFocused())
            raise();
        update();
    }
}

bool TKCustomControlLabel::ControlFocused() const
{
    if (!FFocusControl)
        return false;
    QWidget *f = QApplication::focusWidget();
    return f && (f == FFocusControl || FFocusControl->isAncestorOf(f));
}

void TKCustomControlLabel::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    FScaling = true;
    FSpacing = KMulDiv(FSpacing, M, D);
    FCircleSize = KMulDiv(FCircleSize, M, D);
    const QRect r = geometry();
    setGeometry(KMulDiv(r.left(), M, D), KMulDiv(r.top(), M, D), KMulDiv(r.width(), M, D),
                KMulDiv(r.height(), M, D));
    FScaling = false;
}

// ---- mouse ----------------------------------------------------------------------------

void TKCustomControlLabel::mousePressEvent(QMouseEvent *Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(Event);
}

void TKCustomControlLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    QWidget::mouseReleaseEvent(Event);
    if (click)
        Click();
}

void TKCustomControlLabel::Click()
{
    if (FFocusControl && FFocusControl->isEnabled() && FFocusControl->isVisible() &&
        FFocusControl->focusPolicy() != Qt::NoFocus)
        FFocusControl->setFocus(Qt::MouseFocusReason);
    else if (FFocusControl && FFocusControl->isEnabled() && FFocusControl->isVisible() &&
             FFocusControl->focusProxy())
        FFocusControl->setFocus(Qt::MouseFocusReason);
    if (OnClick)
        OnClick(this);
}

void TKCustomControlLabel::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    if (FFocusControl)
        PostMessage(FFocusControl, WM_SHOWEDITHINT);
}

void TKCustomControlLabel::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    if (FFocusControl)
        PostMessage(FFocusControl, WM_HIDEEDITHINT);
}

void TKCustomControlLabel::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange || Event->type() == QEvent::PaletteChange)
        repaint();
}

// ---- properties ------------------------------------------------------------------------

void TKCustomControlLabel::SetPosition(TKLabelPosition Value)
{
    if (FPosition == Value)
        return;
    FPosition = Value;
    PlaceLabel();
}

void TKCustomControlLabel::SetSpacing(int Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    update();
    PlaceLabel();
}

void TKCustomControlLabel::SetShape(TKLabelShape Value)
{
    if (FShape != Value) {
        FShape = Value;
        update();
    }
}

void TKCustomControlLabel::SetCircleSize(int Value)
{
    const int v = qMin(qMin(width(), height()), Value);
    if (v == FCircleSize)
        return;
    FCircleSize = v;
    if (FShape == klsRoundRect)
        update();
}

#define KLABEL_SETTER(Name, Type, Field)                                                                              \
    void TKCustomControlLabel::Set##Name(Type Value)                                                                  \
    {                                                                                                                 \
        if (Field != Value) {                                                                                         \
            Field = Value;                                                                                            \
            update();                                                                                                 \
        }                                                                                                             \
    }

KLABEL_SETTER(Alignment, TAlignment, FAlignment)
KLABEL_SETTER(Layout, TTextLayout, FLayout)
KLABEL_SETTER(ShowAccelChar, bool, FShowAccelChar)
KLABEL_SETTER(ShowDisabled, bool, FShowDisabled)
KLABEL_SETTER(TrailingString, const QString &, FTrailingString)
KLABEL_SETTER(Transparent, bool, FTransparent)
KLABEL_SETTER(HalfShade, bool, FHalfShade)
KLABEL_SETTER(Underline, bool, FUnderline)
KLABEL_SETTER(ImageIndex, int, FImageIndex)
KLABEL_SETTER(ScaleImages, bool, FScaleImages)
KLABEL_SETTER(Color, TColor, FColor)
#undef KLABEL_SETTER

void TKCustomControlLabel::SetUnderlineColor(TColor Value)
{
    if (FUnderlineColor == Value)
        return;
    FUnderlineColor = Value;
    if (FUnderline)
        update();
}

void TKCustomControlLabel::SetFocusedColor(TColor Value)
{
    if (FFocusedColor == Value)
        return;
    FFocusedColor = Value;
    if (ControlFocused())
        update();
}

void TKCustomControlLabel::SetFocusedFontColor(TColor Value)
{
    if (FFocusedFontColor == Value)
        return;
    FFocusedFontColor = Value;
    if (ControlFocused())
        update();
}

void TKCustomControlLabel::SetDisableColor(TColor Value)
{
    if (FDisableColor == Value)
        return;
    FDisableColor = Value;
    if (!isEnabled() && FShowDisabled)
        update();
}

void TKCustomControlLabel::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKCustomControlLabel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    if (Value)
        PlaceLabel();
}

void TKCustomControlLabel::SetHighlight(bool Value)
{
    if (FHighlight == Value)
        return;
    FHighlight = Value;
    if (!FFocusControl)
        update();
}

void TKCustomControlLabel::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    repaint();
}

void TKCustomControlLabel::SetFont(const TKFont &Value)
{
    FFont = Value;
    setFont(Value);
    update();
}

QString TKCustomControlLabel::DisplayText() const
{
    QString text = FCaption;
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

// ---- painting ---------------------------------------------------------------------------

void TKCustomControlLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect client = rect();
    QRect s = client, t = client;
    bool fill = !FTransparent;
    int a = 0;
    if (FShape == klsRoundRect) {
        a = qMin(qMin(client.width(), client.height()), FCircleSize);
        const int b = a / 2, c = a / 4 + 1;
        switch (FPosition) {
        case TKLabelPosition::klpLeft:
            s.setLeft(s.left() + b);
            t.setLeft(t.left() + c);
            break;
        case TKLabelPosition::klpTop:
            s.setTop(s.top() + b);
            t.setLeft(t.left() + c);
            t.setRight(t.right() - c);
            break;
        case TKLabelPosition::klpRight:
            s.setRight(s.right() - b);
            t.setRight(t.right() - c);
            break;
        case TKLabelPosition::klpBottom:
            s.setBottom(s.bottom() - b);
            t.setLeft(t.left() + c);
            t.setRight(t.right() - c);
            break;
        }
    }
    const bool hasImage = FImageIndex >= 0 && FImageIndex < FImages.size();
    int ih = 0, iw = 0;
    // Qt already draws in logical pixels; the pictures keep their size.
    const float factor = 1.0f;
    if (hasImage) {
        iw = FImages.at(FImageIndex).width();
        ih = FImages.at(FImageIndex).height();
        t.setRight(t.right() - (iw + 4));
    }
    const QString text = DisplayText();

    TColor k = FHalfShade ? AverageColors(clBtnFace, clBtnShadow) : FColor;
    TColor fontColor = FFont.Color;
    const bool focused = ControlFocused() || (!FFocusControl && FHighlight);
    if (focused) {
        if (FFocusedColor != clNone) {
            k = FFocusedColor;
            fill = true;
        }
        if (FFocusedFontColor != clNone)
            fontColor = FFocusedFontColor;
    }
    if (!isEnabled() && FShowDisabled) {
        k = FDisableColor;
        fontColor = clBtnShadow;
    }

    if (fill) {
        // The round corners lie on the far side; the side next to the control
        // stays square because the plain rectangle S covers it.
        QPainterPath path;
        path.addRoundedRect(QRectF(client.left(), client.top(), client.width(), client.height()), a / 2.0, a / 2.0);
        QPainterPath square;
        square.addRect(QRectF(s));
        p.setRenderHint(QPainter::Antialiasing, a > 0);
        p.fillPath(path.united(square), ColorToQColor(k));
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    if (FUnderline) {
        const TColor lc = ControlFocused() && FFocusedColor != clNone ? FFocusedColor : FUnderlineColor;
        p.fillRect(QRect(client.left(), client.bottom(), client.width(), 1), ColorToQColor(lc));
    }

    quint32 flags = DT::EndEllipsis;
    if (FLayout == tlCenter)
        flags |= DT::VCenter;
    else if (FLayout == tlBottom)
        flags |= DT::Bottom;
    if (FAlignment == taRightJustify)
        flags |= DT::Right;
    else if (FAlignment == taCenter)
        flags |= DT::Center;
    if (!FShowAccelChar)
        flags |= DT::NoPrefix;
    if (!text.contains(QStringLiteral("\r\n")))
        flags |= DT::SingleLine;

    p.setFont(FFont);
    p.setBrush(Qt::NoBrush);
    p.setPen(ColorToQColor(fontColor));

    if (!FTrailingString.isEmpty() && !ControlFocused()) {
        QRect m = t;
        DrawCanvasText(p, m, text, flags | DT::CalcRect);
        QRect filler(t.left() + m.width(), t.top(), t.right() - (t.left() + m.width()) + 1, m.height());
        const int one = CanvasTextWidth(p, FTrailingString);
        const int n = one > 0 ? filler.width() / one : 0;
        if (n > 0)
            DrawCanvasText(p, filler, FTrailingString.repeated(n), DT::SingleLine | DT::Bottom | DT::Right);
    }
    QRect tr = t;
    DrawCanvasText(p, tr, text, flags);

    if (hasImage && ih > 0)
        DrawScaledImageListImage(p, t.right() + 1 + 2, s.top() + (s.height() - ih) / 2, FImages, FImageIndex,
                                 isEnabled(), factor);
}
