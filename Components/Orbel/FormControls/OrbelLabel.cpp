/*
 * Provides a label bound to another control and a free label with a soft shadow. The bound label
 * watches its control through an event filter and the application's focus signal: PlaceLabel puts
 * it beside the control, PlaceControl moves the control when the label itself moves, and FUpdating
 * stops the two from calling each other in a circle. Its paintEvent picks colours by focus and
 * enabled state before it draws. The free label sends measuring and drawing through DoDrawText, so
 * that AdjustBounds and paintEvent agree on the size. DrawShadowText builds the shadow in a
 * picture of its own: mask, tint, two blurs, then the sharp text.
 */
#include "FormControls/OrbelLabel.h"

#include "Editors/OrbelHintWindow.h"
#include "Graphics/OrbelGraphics.h"
#include "Messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

bool IsLightColor(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Red is the lowest byte and blue the third. Yellow (255, 255, 0) weighs about 226 and is
    // light, pure blue about 29 and is dark.
    return 0.299 * r + 0.587 * g + 0.114 * b > 128;
}

TColor AverageColors(TColor Color1, TColor Color2)
{
    const TColor a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    TColor result = 0;
    // The channels are averaged one by one so that no carry runs into the next. The half is
    // dropped: 255 and 128 give 191.
    for (int shift = 0; shift <= 16; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return result;
}

TKCustomControlLabel::TKCustomControlLabel(QWidget *Parent) : QWidget(Parent), FFont(DefaultKFont())
{
    resize(96, 21);
    setFont(FFont);
    // The event filter sees only events sent to the control itself. This signal also reports focus
    // that goes to a widget inside it.
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { FocusChanged(); });
}

TKCustomControlLabel::~TKCustomControlLabel()
{
    // Left alone, the connection would last until ~QObject, and a focus change during ~QWidget
    // would then run FocusChanged on members already gone.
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
            // isHidden() rather than isVisible(): the latter is also false while a parent is not
            // on screen, which would hide the label of a control that is itself shown.
            setVisible(!Value->isHidden());
        }
    }
    // Also runs when the same control is set again, so such a call puts the label back in its
    // place.
    if (FFocusControl)
        PlaceLabel();
    update();
}

void TKCustomControlLabel::PlaceLabel()
{
    // FUpdating means that PlaceControl or this method is moving one of the two right now;
    // answering that move would start another.
    if (FUpdating || !FFocusControl || FScaling)
        return;
    // Both geometries are in parent coordinates, so label and control need the same parent for the
    // sums below to fit.
    const QRect c = FFocusControl->geometry();
    QRect r = geometry();
    int w = r.width(), h = r.height(), l = r.left(), t = r.top();
    switch (FPosition) {
    case TKLabelPosition::klpLeft:
        if (FAutoSize)
            h = c.height();
        // A control at (100, 40), 120 x 24, with a label 60 wide and a spacing of 4 puts the label
        // at (36, 40). With AutoSize it also takes the control's height of 24.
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
        // left + width, not right(), which is one pixel less. For the same control the label
        // starts at 100 + 120 + 4 = 224.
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
    // Setting equal bounds again is left out.
    if (n == r)
        return;
    // setGeometry on a shown label runs moveEvent and resizeEvent before it returns, and these
    // call PlaceControl, which gives up while the flag is set.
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
        // The reverse of PlaceLabel: a label at 36, 60 wide, with a spacing of 4 puts the control
        // back at 100. The two methods must stay exact opposites, or each move would shift the
        // pair a little.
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
    // The control's Move and Resize events reach eventFilter during this call; the flag keeps
    // PlaceLabel from answering them.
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
    // The filter runs before the control handles the event, but Qt sends Move, Resize and
    // EnabledChange after the change, so the control's new values can be read here.
    if (Watched == FFocusControl) {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            PlaceLabel();
            break;
        case QEvent::FocusIn:
            // The label comes to the front with its control, above siblings that overlap it.
            raise();
            update();
            break;
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::EnabledChange:
            setEnabled(FFocusControl->isEnabled());
            break;
        // These events tell of the control's own show and hide within its parent, not of the whole
        // form appearing or going.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            setVisible(!FFocusControl->isHidden());
            break;
        case QEvent::Destroy:
            // Sent from the control's destructor; from here on the label counts as unbound.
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
        // Both gain and loss of the focus end up here, so the raise needs the test while the
        // repaint below serves either case.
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
    // The control counts as focused when the focus is on it or on a widget inside it. isAncestorOf
    // stops at a window border, so focus in a separate popup does not count.
    return f && (f == FFocusControl || FFocusControl->isAncestorOf(f));
}

void TKCustomControlLabel::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    // Keeps PlaceLabel and PlaceControl quiet: the label scales only its own bounds, and without
    // the flag its setGeometry would drag the control along. From 96 to 144 a spacing of 4 becomes
    // 6.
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
    // A click is a left press and a left release that both fall on the label. FPressed is read
    // here because the next line clears it, before the handlers in Click can run.
    const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    QWidget::mouseReleaseEvent(Event);
    if (click)
        Click();
}

void TKCustomControlLabel::Click()
{
    // The first case is a control that takes the focus itself. The second is one with the policy
    // NoFocus that passes it on through a focus proxy. A hidden or disabled control gets no focus,
    // yet OnClick still runs, as it does without a control.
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
    // Pointing at the label brings up the hint of the control, as if the mouse were over the
    // control itself.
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
    // The label changes sides and the control stays where it is.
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
    // Clamped to the shorter side as it is now: on a label of 96 x 21 a value of 30 is stored as
    // 21. paintEvent clamps again, since the label may shrink later.
    const int v = qMin(qMin(width(), height()), Value);
    if (v == FCircleSize)
        return;
    FCircleSize = v;
    if (FShape == klsRoundRect)
        update();
}

// None of these values enters PlaceLabel, so the setters repaint without placing the label anew.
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
    // The colour shows only on a disabled label with ShowDisabled on, so other states need no
    // repaint.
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
    // Switching it on takes the control's width or height at once; switching it off leaves the
    // size as it is.
    if (Value)
        PlaceLabel();
}

void TKCustomControlLabel::SetHighlight(bool Value)
{
    if (FHighlight == Value)
        return;
    FHighlight = Value;
    // With a bound control its real focus decides the colours and ChooseColors ignores this flag.
    if (!FFocusControl)
        update();
}

void TKCustomControlLabel::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    // sizeHint depends on the caption, so a layout holding the label must ask again.
    updateGeometry();
    repaint();
}

void TKCustomControlLabel::SetFont(const TKFont &Value)
{
    FFont = Value;
    setFont(Value);
    updateGeometry();
    update();
}

QString TKCustomControlLabel::DisplayText() const
{
    QString text = FCaption;
    // One trailing colon is left out of the display while FCaption keeps it: "Name:" shows as
    // "Name", and "Name::" as "Name:".
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

QSize TKCustomControlLabel::sizeHint() const
{
    const QFontMetrics fm(FFont); // the font the caption is painted in
    // For a text 50 wide and a circle size of 16 this gives 74, and a picture 16 wide makes it 94.
    // The 4 beside the picture is the same gap that paintEvent takes from the text.
    int w = fm.horizontalAdvance(DisplayText()) + FCircleSize + 8;
    if (FImageIndex >= 0 && FImageIndex < FImages.size())
        w += FImages.at(FImageIndex).width() + 4;
    return QSize(w, qMax(21, fm.height() + 4));
}

QSize TKCustomControlLabel::minimumSizeHint() const
{
    return sizeHint();
}

// ---- painting ---------------------------------------------------------------------------

void TKCustomControlLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect client = rect();
    // S is the shape's square part; T the text's box.
    QRect s = client, t = client;
    // Stays 0 for the other shapes, which gives FillShape square corners.
    int a = 0;
    if (FShape == klsRoundRect) {
        a = qMin(qMin(client.width(), client.height()), FCircleSize);
        InsetForCorners(a, s, t);
    }
    const bool hasImage = FImageIndex >= 0 && FImageIndex < FImages.size();
    int ih = 0;
    // Qt already draws in logical pixels; the pictures keep their size.
    const float factor = 1.0f;
    if (hasImage) {
        ih = FImages.at(FImageIndex).height();
        // On a label 96 wide a picture of 16 moves the text's right edge from 95 to 75. The
        // picture is drawn from column 78 to 93, which leaves 2 free on either side of it.
        t.setRight(t.right() - (FImages.at(FImageIndex).width() + 4));
    }
    const QString text = DisplayText();

    bool fill = !FTransparent;
    TColor k, fontColor;
    // May switch fill on for a transparent label, so the test has to come after it.
    ChooseColors(k, fontColor, fill);
    if (fill)
        FillShape(p, s, a, k);
    // Drawn after the background, which would cover it, and on the bottom row of the whole label,
    // not of the inset boxes.
    if (FUnderline) {
        const TColor lc = ControlFocused() && FFocusedColor != clNone ? FFocusedColor : FUnderlineColor;
        p.fillRect(QRect(client.left(), client.bottom(), client.width(), 1), ColorToQColor(lc));
    }

    const quint32 flags = CaptionFlags(text);
    p.setFont(FFont);
    p.setBrush(Qt::NoBrush);
    p.setPen(ColorToQColor(fontColor));
    // The trailing string is left out while the control has the focus.
    if (!FTrailingString.isEmpty() && !ControlFocused())
        PaintTrailingString(p, t, text, flags);
    // DrawCanvasText may change the rectangle it gets, and t is still needed for the picture.
    QRect tr = t;
    DrawCanvasText(p, tr, text, flags);

    if (hasImage && ih > 0)
        DrawScaledImageListImage(p, t.right() + 1 + 2, s.top() + (s.height() - ih) / 2, FImages, FImageIndex,
                                 isEnabled(), factor);
}

// The round corners take A: the square part S gives up half of it on the
// side away from the control, the text box T a quarter.
void TKCustomControlLabel::InsetForCorners(int A, QRect &S, QRect &T) const
{
    // For A = 16 the square part gives up 8 and the text 5. Above or below the control both round
    // corners lie on the far edge, so there the text is inset on the left and on the right.
    const int b = A / 2, c = A / 4 + 1;
    switch (FPosition) {
    case TKLabelPosition::klpLeft:
        S.setLeft(S.left() + b);
        T.setLeft(T.left() + c);
        break;
    case TKLabelPosition::klpTop:
        S.setTop(S.top() + b);
        T.setLeft(T.left() + c);
        T.setRight(T.right() - c);
        break;
    case TKLabelPosition::klpRight:
        S.setRight(S.right() - b);
        T.setRight(T.right() - c);
        break;
    case TKLabelPosition::klpBottom:
        S.setBottom(S.bottom() - b);
        T.setLeft(T.left() + c);
        T.setRight(T.right() - c);
        break;
    }
}

// The background and text colours: the focus colours while the control has
// the focus (a focus background is filled even on a transparent label), the
// disabled ones while it is disabled.
void TKCustomControlLabel::ChooseColors(TColor &Back, TColor &FontColor, bool &Fill) const
{
    // HalfShade replaces the label's own colour with the one midway between face and shadow.
    Back = FHalfShade ? AverageColors(clBtnFace, clBtnShadow) : FColor;
    FontColor = FFont.Color;
    // Highlight stands in for the focus when there is no control to have it.
    const bool focused = ControlFocused() || (!FFocusControl && FHighlight);
    if (focused) {
        if (FFocusedColor != clNone) {
            Back = FFocusedColor;
            Fill = true;
        }
        if (FFocusedFontColor != clNone)
            FontColor = FFocusedFontColor;
    }
    // Comes last, so the disabled colours win over the focus colours. Fill is not touched: on a
    // transparent label without a focus background only the text colour changes.
    if (!isEnabled() && FShowDisabled) {
        Back = FDisableColor;
        FontColor = clBtnShadow;
    }
}

// The round corners lie on the far side; the side next to the control stays
// square because the plain rectangle S covers it.
void TKCustomControlLabel::FillShape(QPainter &P, const QRect &S, int A, TColor Back) const
{
    const QRect client = rect();
    QPainterPath path;
    // A radius of A / 2 makes the arcs end where S begins, at column 8 for A = 16 and a label on
    // the left. For A = 0 this is a plain rectangle.
    path.addRoundedRect(QRectF(client.left(), client.top(), client.width(), client.height()), A / 2.0, A / 2.0);
    QPainterPath square;
    square.addRect(QRectF(S));
    P.setRenderHint(QPainter::Antialiasing, A > 0);
    // United into one path so that the area shared by both shapes is painted once; with
    // antialiasing, two separate fills could leave a seam.
    P.fillPath(path.united(square), ColorToQColor(Back));
    P.setRenderHint(QPainter::Antialiasing, false);
}

quint32 TKCustomControlLabel::CaptionFlags(const QString &Text) const
{
    quint32 flags = DT::EndEllipsis;
    if (FLayout == tlCenter)
        flags |= DT::VCenter;
    else if (FLayout == tlBottom)
        flags |= DT::Bottom;
    if (FAlignment == taRightJustify)
        flags |= DT::Right;
    else if (FAlignment == taCenter)
        flags |= DT::Center;
    // Without this flag an ampersand marks the next letter as the accelerator; with it the
    // ampersand is shown.
    if (!FShowAccelChar)
        flags |= DT::NoPrefix;
    // Only the pair "\r\n" makes the caption multi-line; a lone "\n" does not.
    if (!Text.contains(QStringLiteral("\r\n")))
        flags |= DT::SingleLine;
    return flags;
}

// The trailing string repeated over the room right of the caption (leader dots).
void TKCustomControlLabel::PaintTrailingString(QPainter &P, const QRect &T, const QString &Text, quint32 Flags) const
{
    QRect m = T;
    // With CalcRect the call draws nothing and writes the caption's measured size into m.
    DrawCanvasText(P, m, Text, Flags | DT::CalcRect);
    // In a box from 0 to 95 with a caption 50 wide the filler starts at 50 and is 46 wide. A
    // string 4 wide fits 11 times, and being right-aligned it leaves the 2 spare pixels next to
    // the caption.
    QRect filler(T.left() + m.width(), T.top(), T.right() - (T.left() + m.width()) + 1, m.height());
    const int one = CanvasTextWidth(P, FTrailingString);
    // A string without width would divide by zero. A caption wider than the box makes the filler
    // negative, n is then not above 0 and nothing is drawn.
    const int n = one > 0 ? filler.width() / one : 0;
    if (n > 0)
        DrawCanvasText(P, filler, FTrailingString.repeated(n), DT::SingleLine | DT::Bottom | DT::Right);
}

// ---- shadow text ------------------------------------------------------------------

namespace {

// The four-corner averages of the channel blurs, on all four bytes of a
// premultiplied picture so the shadow layer keeps its coverage.
void SplitBlurImage(QImage &Image, const QRect &Area, int A, const QImage *Mask)
{
    // Mask, if given, is read at the same coordinates as Image and must be at least as large as
    // this area. Both are read as 32-bit pixels.
    const QRect R = Area.intersected(Image.rect());
    if (A == 0 || R.isEmpty())
        return;
    // The averages need the untouched neighbours; reading from Image would mix in pixels blurred a
    // moment ago.
    const QImage Source = Image.copy();
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        // At the top edge the pixel's own row stands in for the one above, at the bottom the last
        // row for the one below. Columns are treated alike.
        const int YU = R.top() < Y - A ? Y - A : Y, YD = std::min(Y + A, R.bottom());
        const QRgb *Up = reinterpret_cast<const QRgb *>(Source.constScanLine(YU));
        const QRgb *Down = reinterpret_cast<const QRgb *>(Source.constScanLine(YD));
        QRgb *Line = reinterpret_cast<QRgb *>(Image.scanLine(Y));
        const QRgb *MaskLine = Mask ? reinterpret_cast<const QRgb *>(Mask->constScanLine(Y)) : nullptr;
        for (int X = R.left(); X <= R.right(); ++X) {
            if (MaskLine) {
                // Only the grey, not white, pixels of the mask: the text's edges.
                const QRgb M = MaskLine[X];
                // Black passes this test too, so fully covered pixels are averaged along with the
                // grey ones. White and coloured pixels stay as they are.
                if (!(qRed(M) == qGreen(M) && qGreen(M) == qBlue(M)) || qRed(M) == 255)
                    continue;
            }
            const int XL = R.left() < X - A ? X - A : X, XR = std::min(X + A, R.right());
            const QRgb P[4] = {Up[XL], Up[XR], Down[XL], Down[XR]};
            int C[4] = {0, 0, 0, 0};
            for (QRgb V : P) {
                C[0] += qAlpha(V);
                C[1] += qRed(V);
                C[2] += qGreen(V);
                C[3] += qBlue(V);
            }
            // A shift by 2 divides the sum of four by 4, rounding down: one corner with alpha 102
            // and three with 0 give 25. No colour exceeds its alpha in the corners, so none does
            // in the average, as a premultiplied picture requires.
            Line[X] = qRgba(C[1] >> 2, C[2] >> 2, C[3] >> 2, C[0] >> 2);
        }
    }
}

} // namespace

namespace OrbelLabel {

// The text drawn three times, moved by the offsets, black (grey for a light
// shadow) on white: where the shadow falls.
QImage ShadowMask(const QFont &Font, const QString &Text, int W, int H, quint32 Format, int VertOffset,
                  int HorzOffset, TColor ShadowColor)
{
    QImage Mask(W, H, QImage::Format_RGB32);
    Mask.fill(Qt::white);
    QPainter M(&Mask);
    M.setFont(Font);
    M.setPen(IsLightColor(ShadowColor) ? QColor(0x7F, 0x7F, 0x7F) : QColor(Qt::black));
    M.setBrush(Qt::NoBrush);
    const QRect Base(0, 0, W, H);
    // Offsets of 2 and 2 put the copies at 1, 2 and 3 along the diagonal. If either offset is 0,
    // the first copy is left out and two remain.
    if (HorzOffset != 0 && VertOffset != 0) {
        QRect R = Base.translated(HorzOffset - 1, VertOffset - 1);
        DrawCanvasText(M, R, Text, Format);
    }
    QRect R = Base.translated(HorzOffset, VertOffset);
    DrawCanvasText(M, R, Text, Format);
    R = Base.translated(HorzOffset + 1, VertOffset + 1);
    DrawCanvasText(M, R, Text, Format);
    return Mask;
}

// Tints the picture under the fully covered mask pixels: mixed with what lies
// under it on a picture, as a layer of Opaque percent coverage otherwise.
void TintUnderMask(QImage &Picture, const QImage &Mask, TColor ShadowColor, int Opaque, bool OnPicture)
{
    const TColor S = ColorToRGB(ShadowColor);
    const int SR = S & 0xFF, SG = (S >> 8) & 0xFF, SB = (S >> 16) & 0xFF;
    // Opaque must lie within 0 to 100, which DrawShadowText sees to. 40 percent gives 102, and a
    // red of 255 is stored as 102 because the layer is premultiplied. On a picture, 40 percent of
    // black over 200 gives 120.
    const int LayerAlpha = 255 * Opaque / 100;
    for (int Y = 0; Y < Picture.height(); ++Y) {
        const QRgb *MaskLine = reinterpret_cast<const QRgb *>(Mask.constScanLine(Y));
        QRgb *Line = reinterpret_cast<QRgb *>(Picture.scanLine(Y));
        for (int X = 0; X < Picture.width(); ++X) {
            // Only full coverage brings blue down to 0. The half-covered edge pixels are skipped
            // here and get their shade from the blur.
            if (qBlue(MaskLine[X]) != 0)
                continue;
            const QRgb P = Line[X];
            if (OnPicture)
                Line[X] = qRgb(((100 - Opaque) * qRed(P) + Opaque * SR) / 100,
                               ((100 - Opaque) * qGreen(P) + Opaque * SG) / 100,
                               ((100 - Opaque) * qBlue(P) + Opaque * SB) / 100);
            else // on a layer the same mix is the shadow at Opaque percent coverage
                Line[X] = qRgba(SR * LayerAlpha / 255, SG * LayerAlpha / 255, SB * LayerAlpha / 255, LayerAlpha);
        }
    }
}

} // namespace OrbelLabel

void DrawShadowText(QPainter &Canvas, const QString &Text, const QRect &Rect, quint32 Format, int Opaque,
                    int VertOffset, int HorzOffset, TColor ShadowColor)
{
    const int W = Rect.width(), H = Rect.height();
    if (W <= 0 || H <= 0)
        return;
    Opaque = qBound(0, Opaque, 100);
    // With CalcRect left in, the calls below would measure instead of draw.
    const quint32 DrawFormat = Format & ~DT::CalcRect;

    // The picture: the canvas pixels under Rect when the canvas is a picture
    // without a rotation or scale, else an empty layer.
    QImage *Target = Canvas.device() && Canvas.device()->devType() == QInternal::Image
                         ? static_cast<QImage *>(Canvas.device())
                         : nullptr;
    const QTransform &T = Canvas.worldTransform();
    // A scaled or rotated canvas does not match Rect pixel by pixel, so its pixels cannot be
    // copied out and put back.
    if (Target && T.type() > QTransform::TxTranslate)
        Target = nullptr;
    // Rect is in the painter's coordinates, the picture's pixels are not; the shift between them
    // is added here, without its fraction.
    const QPoint Origin = Rect.topLeft() + QPoint(int(T.dx()), int(T.dy()));
    QImage Picture(W, H, QImage::Format_ARGB32_Premultiplied);
    Picture.fill(Qt::transparent);
    if (Target) {
        QPainter Copy(&Picture);
        Copy.setCompositionMode(QPainter::CompositionMode_Source);
        Copy.drawImage(QPoint(0, 0), *Target, QRect(Origin, QSize(W, H)));
    }

    // Right and bottom edges inclusive; the blur clips the rectangle to the picture.
    const QRect Blur(QPoint(0, 0), QPoint(W + HorzOffset + 1, H + VertOffset + 1));
    const QImage Mask =
        OrbelLabel::ShadowMask(Canvas.font(), Text, W, H, DrawFormat, VertOffset, HorzOffset, ShadowColor);
    // The order matters from here: tint, a blur held to the mask, a blur over the whole picture,
    // and the text last so that it stays sharp.
    OrbelLabel::TintUnderMask(Picture, Mask, ShadowColor, Opaque, Target != nullptr);
    SplitBlurImage(Picture, Blur, 1, &Mask);
    SplitBlurImage(Picture, Blur, 1, nullptr);

    {
        // Font and pen are the canvas's own, so the caller must set both beforehand. The braces
        // end this painter before Picture is drawn.
        QPainter P(&Picture);
        P.setFont(Canvas.font());
        P.setPen(Canvas.pen());
        P.setBrush(Qt::NoBrush);
        QRect R(0, 0, W, H);
        DrawCanvasText(P, R, Text, DrawFormat);
    }
    // Back through the canvas itself: a picture takes one painter at a time.
    Canvas.save();
    // Picture already contains what was on the canvas, so it replaces those pixels instead of
    // blending with them a second time. An empty layer is blended as usual.
    if (Target)
        Canvas.setCompositionMode(QPainter::CompositionMode_Source);
    Canvas.drawImage(Rect.topLeft(), Picture);
    Canvas.restore();
}

// ---- label with shadow ---------------------------------------------------------------

TKCustomLabel::TKCustomLabel(QWidget *Parent) : QWidget(Parent), FFont(DefaultKFont())
{
    setFont(FFont);
    setGeometry(0, 0, 77, 20);
    AdjustBounds();
}

// After runs once the field is set and before the repaint. It is AdjustBounds for values that can
// change the measured size and (void)0 for the rest.
#define KLABEL_SETTER(Name, Type, Field, After)                                                                  \
    void TKCustomLabel::Set##Name(Type Value)                                                                    \
    {                                                                                                            \
        if (Field == Value)                                                                                      \
            return;                                                                                              \
        Field = Value;                                                                                           \
        After;                                                                                                   \
        update();                                                                                                \
    }

// The colour counts for the size too: clNone means no shadow, and DoDrawText then adds no room for
// one.
KLABEL_SETTER(ShadowColor, TColor, FShadowColor, AdjustBounds())
KLABEL_SETTER(ShadowHorzOffset, int, FShadowHorzOffset, AdjustBounds())
KLABEL_SETTER(ShadowVertOffset, int, FShadowVertOffset, AdjustBounds())
KLABEL_SETTER(ShadowOpaque, int, FShadowOpaque, (void)0)
KLABEL_SETTER(Caption, const QString &, FCaption, AdjustBounds())
KLABEL_SETTER(Alignment, TAlignment, FAlignment, AdjustBounds())
KLABEL_SETTER(Layout, TTextLayout, FLayout, (void)0)
KLABEL_SETTER(AutoSize, bool, FAutoSize, AdjustBounds())
KLABEL_SETTER(ShowAccelChar, bool, FShowAccelChar, AdjustBounds())
KLABEL_SETTER(Transparent, bool, FTransparent, (void)0)
KLABEL_SETTER(Color, TColor, FColor, (void)0)

#undef KLABEL_SETTER

void TKCustomLabel::SetFont(const TKFont &Value)
{
    if (FFont == Value)
        return;
    FFont = Value;
    setFont(FFont);
    AdjustBounds();
    update();
}

quint32 TKCustomLabel::TextFlags() const
{
    // The vertical layout is not among the flags; paintEvent handles it by moving the top of the
    // rectangle.
    quint32 Flags = 0;
    if (FAlignment == taRightJustify)
        Flags |= DT::Right;
    else if (FAlignment == taCenter)
        Flags |= DT::Center;
    if (layoutDirection() == Qt::RightToLeft)
        Flags |= DT::RtlReading;
    return Flags;
}

void TKCustomLabel::DoDrawText(QPainter &Canvas, QRect &Rect, quint32 Flags)
{
    QString Text = FCaption;
    // A measure is never empty.
    if ((Flags & DT::CalcRect) && (Text.isEmpty() || (FShowAccelChar && Text == QStringLiteral("&"))))
        Text += QLatin1Char(' ');
    // Works in two modes: with CalcRect it returns the size in Rect and draws nothing, without it
    // it draws inside Rect.
    quint32 F = Flags;
    if (!FShowAccelChar)
        F |= DT::NoPrefix;
    Canvas.setFont(FFont);
    QRect R = Rect;
    DrawCanvasText(Canvas, R, Text, F | DT::CalcRect);
    if (FShadowColor != clNone) {
        // An offset of 2 adds 4: the farthest copy in the shadow mask is moved by 3, and the blur
        // spreads it by one more pixel.
        R.setRight(R.right() + std::abs(FShadowHorzOffset) + 2);
        R.setBottom(R.bottom() + std::abs(FShadowVertOffset) + 2);
    }
    if (F & DT::CalcRect) {
        Rect = R;
        return;
    }
    // Set before either way of drawing, because DrawShadowText takes its pen from the canvas.
    Canvas.setPen(ColorToQColor(isEnabled() ? FFont.Color : clGrayText));
    if (FShadowColor == clNone)
        DrawCanvasText(Canvas, Rect, Text, F);
    else
        DrawShadowText(Canvas, Text, Rect, F, FShadowOpaque, FShadowVertOffset, FShadowHorzOffset, FShadowColor);
}

void TKCustomLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    // A picture of one pixel is enough, as the painter is used only to measure; the label need not
    // be on screen for it.
    QImage Probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter P(&Probe);
    QRect R(0, 0, width(), height());
    DoDrawText(P, R, TextFlags() | DT::CalcRect);
    P.end();
    // Example for the right-aligned case: at 100 with a width of 77, a new width of 50 moves the
    // label to 127 and the edge stays at 177.
    int X = x();
    // A right-aligned label keeps its right edge.
    if (FAlignment == taRightJustify)
        X = x() + width() - R.width();
    if (QRect(X, y(), R.width(), R.height()) != geometry())
        setGeometry(X, y(), R.width(), R.height());
}

void TKCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (!FTransparent)
        P.fillRect(rect(), ColorToQColor(FColor));
    QRect R = rect();
    const quint32 Flags = TextFlags();
    if (FLayout != tlTop) {
        // Measured in a copy, since CalcRect overwrites the rectangle and R must keep the label's
        // full size.
        QRect M = R;
        DoDrawText(P, M, Flags | DT::CalcRect);
        // For a label 40 high and a text of 16, shadow room included, 24 rows are free: the text
        // starts at row 24 for tlBottom and at 12 when centred.
        const int Free = R.height() - M.height();
        R.setTop(R.top() + (FLayout == tlBottom ? Free : Free / 2));
    }
    DoDrawText(P, R, Flags);
}

void TKCustomLabel::mousePressEvent(QMouseEvent *Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(Event);
}

void TKCustomLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    // The press must have begun on this label as well. The flag is cleared before OnClick, which
    // may run code of any kind.
    const bool Click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    QWidget::mouseReleaseEvent(Event);
    if (Click && OnClick)
        OnClick(this);
}

void TKCustomLabel::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // Qt's base handler passes a double click on to mousePressEvent, which sets FPressed again.
    // The second release therefore counts as a click too: OnClick, OnDblClick, OnClick.
    QWidget::mouseDoubleClickEvent(Event);
    if (Event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TKCustomLabel::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    // The enabled state decides between the font's colour and grey, so the text must be drawn
    // again.
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::EnabledChange)
        update();
}
