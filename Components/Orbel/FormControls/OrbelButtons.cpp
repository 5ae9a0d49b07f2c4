/*
 * Three button families share one pattern: event handlers and setters change state fields and ask
 * for a repaint, and paintEvent works out the look from those fields. The speed and glass buttons
 * keep one button down or selected by walking their parent's children, so a group reaches only
 * siblings under the same parent widget. The image button turns its state into a look number and
 * hands it to a style object, its own or a shared one, which composes borders and face. A style
 * holds a list of its buttons and repaints them when it changes, so a button has to be registered
 * with the style it draws with.
 */
#include "FormControls/OrbelButtons.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Walks the three low bytes at shifts 0, 8 and 16 and leaves the top byte as ColorToRGB gave it.
// Results are cut to 8 bits, not clamped, so Percent belongs in 0..100.
static TColor MapChannels(TColor Color, int (*Map)(int, int), int Percent)
{
    const TColor c = ColorToRGB(Color);
    TColor result = c & TColor(0xFF000000u);
    for (int shift = 0; shift <= 16; shift += 8)
        result |= (Map((c >> shift) & 0xFF, Percent) & 0xFF) << shift;
    return result;
}

// Integer division rounds down: a channel of 200 darkened by 10 gives 200 * 90 / 100 = 180. 0
// changes nothing and 100 gives black.
TColor DarkenColor(TColor Color, int Percent)
{
    return MapChannels(Color, [](int ch, int p) { return ch * (100 - p) / 100; }, Percent);
}

// Shrinks the distance to 255: a channel of 180 lightened by 40 gives 255 - 75 * 60 / 100 = 210.
// 100 gives white.
TColor LightenColor(TColor Color, int Percent)
{
    return MapChannels(Color, [](int ch, int p) { return 255 - (255 - ch) * (100 - p) / 100; }, Percent);
}

// ---- TKSpeedButton ------------------------------------------------------------------------

TKSpeedButton::TKSpeedButton(QWidget *Parent) : QWidget(Parent), FFont(DefaultKFont())
{
    setFont(FFont);
    resize(23, 22);
    setAttribute(Qt::WA_Hover);
}

// The down state changes before OnClick runs, so a handler reads the new Down(). In a group,
// clicking a button that is already down raises it only with AllowAllUp; otherwise it stays down,
// and OnClick still fires.
void TKSpeedButton::Click()
{
    if (FGroupIndex != 0)
        SetDown(FAllowAllUp ? !FDown : true);
    if (OnClick)
        OnClick(this);
}

// Only a grouped button can be down, so index 0 turns a request for true into false. No OnClick is
// fired here, neither for this button nor for the siblings it raises.
void TKSpeedButton::SetDown(bool Value)
{
    if (FGroupIndex == 0)
        Value = false;
    if (FDown == Value)
        return;
    FDown = Value;
    // Only going down touches the siblings. Their field is cleared directly, without a nested
    // SetDown, so each one just needs its own repaint.
    if (Value && parentWidget())
        for (QObject *o : parentWidget()->children())
            if (auto *b = qobject_cast<TKSpeedButton *>(o); b && b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
                b->FDown = false;
                b->update();
            }
    update();
}

void TKSpeedButton::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    // An ungrouped button may not stay down. The new index is already stored, so the sibling walk
    // is not reached.
    if (Value == 0)
        SetDown(false);
    update();
}

void TKSpeedButton::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && isEnabled()) {
        FPressed = true;
        FPressedOutside = false;
        update();
    }
}

void TKSpeedButton::mouseMoveEvent(QMouseEvent *Event)
{
    if (!FPressed)
        return;
    // While a button is held, Qt keeps sending moves to the widget that got the press, so points
    // outside rect() arrive here too. The repaint comes only when the mouse crosses the edge.
    const bool outside = !rect().contains(Event->position().toPoint());
    if (outside != FPressedOutside) {
        FPressedOutside = outside;
        update();
    }
}

void TKSpeedButton::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton || !FPressed)
        return;
    // The pressed state is cleared before Click, so a handler sees the button released. A release
    // outside the button ends the press without a click.
    FPressed = false;
    FPressedOutside = false;
    update();
    if (rect().contains(Event->position().toPoint()))
        Click();
}

void TKSpeedButton::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    FMouseOver = true;
    update();
}

void TKSpeedButton::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    FMouseOver = false;
    update();
}

void TKSpeedButton::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange)
        update();
}

void TKSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // ShowDisabled changes the look only: the mouse handlers test isEnabled(), so such a button
    // still clicks.
    const bool disabled = !isEnabled() || FShowDisabled;
    const bool pressed = FPressed && !FPressedOutside;
    const bool up = !disabled && !FDown && !pressed;
    QRect r = rect();
    QRect inner = r;
    if (FThemed && ThemesActive()) {
        // The style's toolbar button for a flat one, its push button otherwise.
        if (!FTransparent)
            p.fillRect(r, ColorToQColor(FColor));
        // The first match wins: disabled beats down or pressed, which beats the mouse being over.
        const int state = disabled ? 4 : (FDown || pressed) ? 3 : FMouseOver ? 2 : 1;
        DrawThemedBackground(this, p, r, FFlat ? QStringLiteral("toolbar") : QStringLiteral("button"), 1, state);
    } else {
        DrawPlainFace(p, up, inner);
    }
    QRect content = inner;
    // Image and caption shift one pixel to the right, and one down as well unless flat, whenever
    // the button is not up; that includes the disabled look.
    if (!up)
        content.translate(1, FFlat ? 0 : 1);
    DrawContent(p, content, disabled);
}

void TKSpeedButton::DrawPlainFace(QPainter &p, bool up, QRect &inner)
{
    // The shades build on each other. A channel of 255 becomes 229 at rest, 240 under the mouse
    // (255 - 26 * 60 / 100) and 183 when not up (229 * 80 / 100). Hover lightening applies only to
    // an up button.
    TColor face = DarkenColor(FColor, 10);
    if (FMouseOver && up)
        face = LightenColor(face, 40);
    if (!up)
        face = DarkenColor(face, 20);
    const QRect r = rect();
    if (FFlat) {
        DrawRectSides(p, r, FFlatBorderColor, FFlatBorderColor, Sides::All, inner);
    } else {
        // Each ring is drawn inside the one before with less contrast: 50, 33, then 25 percent for
        // i = 1, 2, 3. Swapping light and dark makes the frame look sunken when the button is not
        // up. A width of 0 draws no ring and leaves inner as the full rect.
        for (int i = 1; i <= FBorderWidth; ++i) {
            const int pc = 100 / (i + 1);
            const TColor light = LightenColor(face, pc), dark = DarkenColor(face, pc);
            QRect next;
            DrawRectSides(p, inner, up ? light : dark, up ? dark : light, Sides::All, next);
            inner = next;
        }
    }
    // With DarkenFaceColor off the fill is the plain colour in every state, and only the shaded
    // frame still follows the state.
    p.fillRect(inner, ColorToQColor(FDarkenFaceColor ? face : FColor));
}

void TKSpeedButton::DrawContent(QPainter &p, QRect content, bool disabled)
{
    // A descendant that answers true replaces everything below, the caption included.
    if (CustomDrawContent(p, content))
        return;
    int w = 0;
    if (!FImages.isEmpty()) {
        int index = FImageIndex;
        bool enabledLook = !disabled;
        // A dedicated disabled image is drawn in its enabled look when the button only pretends to
        // be disabled through ShowDisabled. A really disabled button gets the disabled look on
        // that image too.
        if (disabled && FDisabledImageIndex >= 0) {
            index = FDisabledImageIndex;
            enabledLook = isEnabled();
        }
        // The width is taken before the index is checked, so the caption keeps its place even when
        // the index selects no image. Images win over the glyph: with a non-empty list the glyph
        // is not drawn.
        w = FImages.first().width();
        if (index >= 0 && index < FImages.size()) {
            const int ih = FImages.first().height();
            DrawScaledImageListImage(p, content.left() + 4, content.top() + (content.height() - ih) / 2, FImages,
                                     index, enabledLook, 1.0f);
        }
    } else if (!FGlyph.isNull()) {
        int y = content.top() + (content.height() - FGlyph.height()) / 2;
        // A glyph too tall for the content would start above the widget; it is pinned to the top
        // edge instead.
        if (y < 1)
            y = 0;
        DrawScaledGraphic(p, content.left() + 4, y, FGlyph, !disabled, 1.0f);
        w = FGlyph.width();
    }
    // The caption is centred in the space that remains beside the image, not in the whole button.
    content.setLeft(content.left() + w);
    p.setFont(FFont);
    p.setPen(ColorToQColor(disabled ? clBtnShadow : FFont.Color));
    DrawMarkupText(&p, content, FCaption, DT::Center | DT::VCenter | DT::SingleLine);
}

// Generates setters that repaint only on a real change. A property that needs more than a repaint,
// such as GroupIndex, has a setter written out by hand.
#define KSPEED_SETTER(Name, Type, Field)                                                                              \
    void TKSpeedButton::Set##Name(Type Value)                                                                         \
    {                                                                                                                 \
        if (Field != Value) {                                                                                         \
            Field = Value;                                                                                            \
            update();                                                                                                 \
        }                                                                                                             \
    }
KSPEED_SETTER(Flat, bool, FFlat)
KSPEED_SETTER(Themed, bool, FThemed)
KSPEED_SETTER(Transparent, bool, FTransparent)
KSPEED_SETTER(BorderWidth, int, FBorderWidth)
KSPEED_SETTER(ShowDisabled, bool, FShowDisabled)
KSPEED_SETTER(DarkenFaceColor, bool, FDarkenFaceColor)
KSPEED_SETTER(FlatBorderColor, TColor, FFlatBorderColor)
KSPEED_SETTER(Color, TColor, FColor)
KSPEED_SETTER(ScaleImages, bool, FScaleImages)
KSPEED_SETTER(ImageIndex, int, FImageIndex)
KSPEED_SETTER(DisabledImageIndex, int, FDisabledImageIndex)
KSPEED_SETTER(Caption, const QString &, FCaption)
#undef KSPEED_SETTER

void TKSpeedButton::SetGlyph(const QImage &Value)
{
    // Stored without a comparison, because comparing two QImages can mean going through their
    // pixels; each call therefore repaints.
    FGlyph = Value;
    update();
}

void TKSpeedButton::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKSpeedButton::SetFont(const TKFont &Value)
{
    // Painting uses FFont, including its colour, while setFont keeps the widget's own font in
    // step. Both have to change together.
    FFont = Value;
    setFont(Value);
    update();
}

// ---- TKGlassButton ------------------------------------------------------------------------

TKGlassButton::TKGlassButton(QWidget *Parent) : QWidget(Parent), FFont(QStringLiteral("Tahoma"), DefaultFontSize)
{
    setFont(FFont);
    resize(105, 24);
}

// Unlike the speed button, index 0 counts as a group here: glass buttons left at the default index
// exclude each other. SetSelected(false) does not call back into this method, so the walk cannot
// recurse.
void TKGlassButton::DeselectOthers()
{
    if (!parentWidget())
        return;
    for (QObject *o : parentWidget()->children())
        if (auto *b = qobject_cast<TKGlassButton *>(o); b && b != this && b->FGroupIndex == FGroupIndex)
            b->SetSelected(false);
}

// Selecting clears the siblings, but deselecting picks no replacement, so a group can end up with
// nothing selected. OnClick is not fired; only Click does that.
void TKGlassButton::SetSelected(bool Value)
{
    if (Value) {
        if (FSelected)
            return;
        FSelected = true;
        update();
        DeselectOthers();
    } else {
        FSelected = false;
        update();
    }
}

void TKGlassButton::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    update();
    // A selected button that moves into another group takes the selection over from that group's
    // members.
    if (FSelected)
        DeselectOthers();
}

void TKGlassButton::Toggle()
{
    if (!FSelected)
        Click();
}

void TKGlassButton::Click()
{
    SetSelected(true);
    if (OnClick)
        OnClick(this);
}

void TKGlassButton::mousePressEvent(QMouseEvent *Event)
{
    // A press with another mouse button clears the flag, so a following left release no longer
    // counts as begun here.
    FDown = Event->button() == Qt::LeftButton;
}

void TKGlassButton::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const bool inside = rect().contains(Event->position().toPoint());
    const bool wasDown = FDown;
    FDown = false;
    if (!inside)
        return;
    // Every left release inside clicks (and so selects); a press that began
    // here also toggles, which clicks only a button not yet selected.
    Click();
    // After Click the button is normally selected and Toggle does nothing. It clicks a second time
    // only if the button was deselected meanwhile, for instance by an OnClick handler.
    if (wasDown)
        Toggle();
}

void TKGlassButton::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    FMouseOver = true;
    update();
}

void TKGlassButton::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    FMouseOver = false;
    update();
}

void TKGlassButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres; on whole coordinates
    // antialiasing would smear it over two pixels.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);
    p.fillPath(path, ColorToQColor(FSelected ? SelectColor : FButtonColor));
    p.setPen(ColorToQColor(FBorderColor));
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);
    // One pixel is left out on each side so that the gradient does not paint over the border just
    // drawn.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (FSelected && FMouseOver && ShineWhenMouseOver)
        DrawGlassGlow(p, inner, SelectColor, SelectForeColor, SelectGlowColor, SelectShineColor, 127, FGlowHeight);
    else if (FSelected)
        DrawGlassGradient(p, inner, SelectColor, SelectForeColor, SelectGlowColor, FGlowHeight);
    else if (FMouseOver && ShineWhenMouseOver)
        DrawGlassGlow(p, inner, FButtonColor, FForeColor, FGlowColor, ShineColor, 127, FGlowHeight);
    else
        DrawGlassGradient(p, inner, FButtonColor, FForeColor, FGlowColor, FGlowHeight);
    p.setFont(FFont);
    p.setPen(ColorToQColor(FFont.Color));
    p.setBrush(Qt::NoBrush);
    DrawMarkupText(&p, inner, FCaption, DT::Center | DT::VCenter | DT::SingleLine | DT::EndEllipsis);
}

// Only these properties repaint by themselves. The public fields, such as SelectColor and
// ShineColor, are plain members, so a change to them shows at the next repaint.
#define KGLASS_SETTER(Name, Type, Field)                                                                              \
    void TKGlassButton::Set##Name(Type Value)                                                                         \
    {                                                                                                                 \
        if (Field != Value) {                                                                                         \
            Field = Value;                                                                                            \
            update();                                                                                                 \
        }                                                                                                             \
    }
KGLASS_SETTER(BorderColor, TColor, FBorderColor)
KGLASS_SETTER(ButtonColor, TColor, FButtonColor)
KGLASS_SETTER(ForeColor, TColor, FForeColor)
KGLASS_SETTER(GlowColor, TColor, FGlowColor)
KGLASS_SETTER(GlowHeight, int, FGlowHeight)
KGLASS_SETTER(Caption, const QString &, FCaption)
#undef KGLASS_SETTER

void TKGlassButton::SetFont(const TKFont &Value)
{
    FFont = Value;
    setFont(Value);
    update();
}

// ---- image buttons ------------------------------------------------------------------------

namespace {

// The first image stands for the whole list, so images in one list should share a size. An empty
// list gives an invalid QSize of -1 by -1, so callers test for emptiness or for a width above 0.
QSize ListSize(const QList<QImage> &List) { return List.isEmpty() ? QSize() : List.first().size(); }

// An index outside the list draws nothing, so a list with fewer than five images just lacks those
// looks.
void DrawListImage(QPainter &Canvas, int X, int Y, const QList<QImage> &List, int Index)
{
    if (Index >= 0 && Index < List.size())
        Canvas.drawImage(X, Y, List.at(Index));
}

} // namespace

TKCustomImageButtonStyle::TKCustomImageButtonStyle(QObject *Owner) : QObject(Owner) {}

TKCustomImageButtonStyle::~TKCustomImageButtonStyle() = default;

void TKCustomImageButtonStyle::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Changed();
}

void TKCustomImageButtonStyle::SetLeftBorders(const QList<QImage> &Value)
{
    FLeftBorders = Value;
    Changed();
}

void TKCustomImageButtonStyle::SetFaces(const QList<QImage> &Value)
{
    FFaces = Value;
    Changed();
}

void TKCustomImageButtonStyle::SetRightBorders(const QList<QImage> &Value)
{
    FRightBorders = Value;
    Changed();
}

// Updates nest: only the call that brings the count back to 0 repaints, and a surplus call is
// ignored instead of driving the count negative.
void TKCustomImageButtonStyle::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

// Registering twice has no effect, so a single UnregisterChanges is enough. The list does not own
// the buttons.
void TKCustomImageButtonStyle::RegisterChanges(TKCustomImageButton *Item)
{
    if (Item && !FButtons.contains(Item))
        FButtons.append(Item);
}

void TKCustomImageButtonStyle::UnregisterChanges(TKCustomImageButton *Item)
{
    FButtons.removeAll(Item);
}

void TKCustomImageButtonStyle::Changed()
{
    if (FUpdateCount > 0)
        return;
    // An entry turns null when its button is destroyed, hence the test before use.
    for (const QPointer<TKCustomImageButton> &B : std::as_const(FButtons))
        if (B)
            B->update();
}

// Widths add up while the height comes from the first non-empty list in the order faces, left,
// right. Borders of 4 and a face of 24 by 32 in a 100 by 40 rect give W = 32 and H = 32, placed at
// x = (100 - 32) / 2 = 34 and y = (40 - 32) / 2 = 4.
QRect TKCustomImageButtonStyle::GetButtonRect(const QRect &ARect) const
{
    int W = 0;
    for (const QList<QImage> *L : {&FLeftBorders, &FFaces, &FRightBorders})
        if (!L->isEmpty())
            W += ListSize(*L).width();
    const int H = !FFaces.isEmpty()         ? ListSize(FFaces).height()
                  : !FLeftBorders.isEmpty() ? ListSize(FLeftBorders).height()
                  : !FRightBorders.isEmpty() ? ListSize(FRightBorders).height()
                                            : 0;
    if (W <= 0 || H <= 0)
        return ARect;
    return QRect(ARect.left() + (ARect.width() - W) / 2, ARect.top() + (ARect.height() - H) / 2, W, H);
}

// The background fills all of ARect, but the images go into the centred button rect. Each border
// is drawn and then cut off R, so that R ends up as the space for the face.
void TKCustomImageButtonStyle::PaintTo(QPainter &ACanvas, const QRect &ARect, int AImageIndex) const
{
    if (FColor != clNone)
        ACanvas.fillRect(ARect, ColorToQColor(FColor));
    QRect R = GetButtonRect(ARect);
    if (!FLeftBorders.isEmpty()) {
        DrawListImage(ACanvas, R.left(), R.top(), FLeftBorders, AImageIndex);
        // setLeft keeps the right edge in place and so narrows R, whereas setWidth below keeps the
        // left edge. A border's width is cut off even if its list has no image for this look.
        R.setLeft(R.left() + ListSize(FLeftBorders).width());
    }
    if (!FRightBorders.isEmpty()) {
        const int W = ListSize(FRightBorders).width();
        // Computed from left and width because QRect::right() is left + width - 1, which would put
        // the border one pixel off.
        DrawListImage(ACanvas, R.left() + R.width() - W, R.top(), FRightBorders, AImageIndex);
        R.setWidth(R.width() - W);
    }
    // An empty face list gives -1 here, and the test for a positive width also keeps the loop
    // below from running without advancing.
    const int FaceWidth = ListSize(FFaces).width();
    if (FaceWidth > 0 && AImageIndex >= 0 && AImageIndex < FFaces.size()) {
        ACanvas.save();
        // Intersecting keeps whatever clip the canvas already has; save and restore undo the
        // narrowing for the caller.
        ACanvas.setClipRect(R, Qt::IntersectClip);
        // At least once, then while the next copy still starts inside.
        int X = R.left();
        do {
            ACanvas.drawImage(X, R.top(), FFaces.at(AImageIndex));
            X += FaceWidth;
        } while (X < R.left() + R.width());
        ACanvas.restore();
    }
}

TKCustomImageButton::TKCustomImageButton(QWidget *Parent)
    : QWidget(Parent), FDefButtonStyle(new TKCustomImageButtonStyle(this)), FFont(DefaultKFont())
{
    setFont(FFont);
    resize(32, 32);
    // Without tracking, Qt reports moves only while a mouse button is held, and the hot look would
    // not follow the mouse.
    setMouseTracking(true);
    // The own style is a child of the button and dies with it. Registering makes setters such as
    // SetFaces, which go straight to the style, repaint the button.
    FDefButtonStyle->RegisterChanges(this);
}

TKCustomImageButton::~TKCustomImageButton()
{
    // Only the shared style may outlive the button. The pointer is already null if that style was
    // destroyed first.
    if (FButtonStyle)
        FButtonStyle->UnregisterChanges(this);
}

// The button leaves the old style's list before joining the new one, so changes to the old style
// no longer repaint it. Null returns to the button's own style.
void TKCustomImageButton::SetButtonStyle(TKCustomImageButtonStyle *Value)
{
    if (FButtonStyle == Value)
        return;
    if (FButtonStyle)
        FButtonStyle->UnregisterChanges(this);
    FButtonStyle = Value;
    if (Value)
        Value->RegisterChanges(this);
    update();
}

const TKCustomImageButtonStyle &TKCustomImageButton::ActiveStyle() const
{
    // A shared style that has been destroyed reads as null, so painting and hit testing fall back
    // to the own style.
    return FButtonStyle ? *FButtonStyle : *FDefButtonStyle;
}

int TKCustomImageButton::LookIndex() const
{
    // Dragging a pressed button's mouse outside clears FMouseInControl, so the look drops to 0
    // while FDown stays set; coming back gives 4 again.
    if (FDown && FMouseInControl)
        return 4;
    return (FMouseInControl ? 1 : 0) + (isEnabled() ? 0 : 2);
}

void TKCustomImageButton::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    update();
}

void TKCustomImageButton::SetFont(const TKFont &Value)
{
    FFont = Value;
    setFont(Value);
    update();
}

void TKCustomImageButton::SetMouseInControl(bool Value)
{
    if (FMouseInControl == Value)
        return;
    FMouseInControl = Value;
    update();
}

void TKCustomImageButton::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    ActiveStyle().PaintTo(P, rect(), LookIndex());
}

void TKCustomImageButton::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    // Hits are tested against the composed button, which can be smaller than the widget; a press
    // on the background around it does nothing.
    if (Event->button() == Qt::LeftButton && isEnabled() && ButtonRect().contains(Event->position().toPoint())) {
        FDown = true;
        FMouseInControl = true;
        FState = kbsDown;
        update();
    }
}

void TKCustomImageButton::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    if (ButtonRect().contains(Event->position().toPoint())) {
        if (FDown && FState != kbsDown)
            FState = kbsDown;
        SetMouseInControl(true);
    } else {
        SetMouseInControl(false);
    }
}

void TKCustomImageButton::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    // A release counts only after a press that was accepted here, so a press that began beside the
    // button cannot end in a click.
    if (!FDown || Event->button() != Qt::LeftButton)
        return;
    FDown = false;
    FState = kbsUp;
    update();
    if (ButtonRect().contains(Event->position().toPoint()) && OnClick)
        OnClick(this);
}

void TKCustomImageButton::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // A double click starts with a press of its own.
    mousePressEvent(Event);
    // FDown tells whether the press hit the button. The release that follows clicks as usual, so a
    // double click ordinarily gives OnClick, OnDblClick and OnClick again.
    if (FDown && OnDblClick)
        OnDblClick(this);
}

void TKCustomImageButton::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    if (isEnabled())
        SetMouseInControl(false);
}

void TKCustomImageButton::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange)
        update();
}

void TKImageButton::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKImageButton::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    update();
}

void TKImageButton::paintEvent(QPaintEvent *Event)
{
    // The base class paints first, so the image lies on top of the face. Its painter is gone when
    // the call returns, which matters because a widget can have only one active QPainter.
    TKCustomImageButton::paintEvent(Event);
    if (FImages.isEmpty() || FImageIndex < 0 || FImageIndex >= FImages.size())
        return;
    const QRect R = ButtonRect();
    const QSize S = ListSize(FImages);
    QPainter P(this);
    // Centred in the composed button, not in the widget: a 16 by 16 image in a 32 by 32 button
    // starts 8 pixels in from its left and top.
    DrawScaledImageListImage(P, R.left() + (R.width() - S.width()) / 2, R.top() + (R.height() - S.height()) / 2,
                             FImages, FImageIndex, isEnabled(), 1.0f);
}
