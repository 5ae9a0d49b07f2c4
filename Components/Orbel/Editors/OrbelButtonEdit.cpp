/*
 * Builds an edit box with a button at its right end from three nested widgets: the edit, a square
 * container inside its border, and the button that fills the container. Sizes flow inwards, from
 * the edit's resize to the container and on to its buttons, and the text area gives up the
 * container's width. A click flows outwards: the button's mouse release calls Click, whose OnClick
 * leads to DoButtonClick, which focuses the edit and fires OnButtonClick. Exceptions from the
 * press, repeat and click handlers are caught in the mouse and timer code and passed to
 * HandleEditException, since they must not travel through Qt's event delivery.
 */
#include "Editors/OrbelButtonEdit.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// ---- TKEditButton ----------------------------------------------------------------------

TKEditButton::TKEditButton(QWidget *AOwner)
    : QWidget(AOwner)
{
    // A press on the button does not take the focus itself; DoButtonClick gives it to the edit.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    if (qobject_cast<TKEditButtonContainer *>(AOwner))
        resize(AOwner->height() - 1, AOwner->height() - 1);
    else
        resize(17, 21);
}

TKEditButton::~TKEditButton() = default;

float TKEditButton::ScaleFactor() const
{
    // 1.0 at 96 dpi, 1.5 at 144 dpi.
    return float(logicalDpiX()) / 96.0f;
}

void TKEditButton::SetDown(bool Value)
{
    if (FDown != Value) {
        FDown = Value;
        update();
    }
}

void TKEditButton::SetFlat(bool Value)
{
    if (FFlat != Value) {
        FFlat = Value;
        update();
    }
}

void TKEditButton::SetThemed(bool Value)
{
    if (FThemed != Value) {
        FThemed = Value;
        update();
    }
}

void TKEditButton::SetGlyph(const QImage &Value)
{
    FGlyph = Value;
    update();
}

void TKEditButton::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKEditButton::SetImageIndex(int Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        update();
    }
}

void TKEditButton::SetScaleImages(bool Value)
{
    if (FScaleImages != Value) {
        FScaleImages = Value;
        update();
    }
}

void TKEditButton::SetColor(TColor Value)
{
    if (FColor != Value) {
        FColor = Value;
        update();
    }
}

void TKEditButton::SetButtonBounds(int AWidth, int AHeight)
{
    setGeometry(0, 0, AWidth, AHeight);
}

void TKEditButton::Click()
{
    if (OnClick)
        OnClick(this);
}

// Rect is narrowed to the area inside the frame. paintEvent passes the result to DrawGlyph, so the
// background has to be drawn first.
void TKEditButton::DrawBackground(QPainter &Canvas, QRect &Rect)
{
    if (FThemed && ThemesActive()) {
        // Disabled wins over pressed, and pressed over hovered.
        const int state = !isEnabled() ? 4 : FDown ? 3 : FMouseOverButton ? 2 : 1;
        // The face's own border is cut off: it reaches past the button's
        // edges (1 pixel at the left, 2 elsewhere).
        Canvas.save();
        // Without the clip the enlarged face would paint outside Rect: for 20 by 20 pixels it is
        // drawn 23 wide and 24 high.
        Canvas.setClipRect(Rect);
        DrawThemedBackground(this, Canvas, Rect.adjusted(-1, -2, 2, 2), QStringLiteral("button"), 1, state);
        Canvas.restore();
        Rect.adjust(2, 2, -2, -2);
        return;
    }
    TColor fill = FColor;
    // A default colour follows the edit the button belongs to, or the window colour when no edit
    // is set.
    if (fill == clDefault)
        fill = FEdit ? FEdit->Color() : clWindow;
    if (FFlat) {
        // A flat button shows a frame only while it is pressed or, if enabled, hovered; otherwise
        // the fill covers the whole rectangle.
        if (FDown || (FMouseOverButton && isEnabled())) {
            QRect inner;
            DrawColorFrame(Canvas, Rect, FDown ? kfsLowered : kfsRaised, clBtnShadow, 1, Sides::All, inner);
            Rect = inner;
        }
        Canvas.fillRect(Rect, ColorToQColor(fill));
        return;
    }
    QRect inner;
    DrawControlFrame(Canvas, Rect, FDown ? kfsLowered : kfsRaised, clBtnFace, clBtnFace, Sides::All, inner);
    Rect = inner;
    Canvas.fillRect(Rect, ColorToQColor(FColor == clDefault ? fill : FColor));
}

void TKEditButton::DrawGlyph(QPainter &Canvas, const QRect &Content)
{
    const float factor = ScaleFactor();
    // The image list takes precedence over the glyph. An index outside the list falls through to
    // the glyph.
    if (!FImages.isEmpty() && FImageIndex >= 0 && FImageIndex < FImages.size()) {
        // The first image's size is used to centre whichever image is drawn, so the images are
        // expected to be equally large.
        QSize size = FImages.first().size();
        if (FScaleImages)
            size = QSize(qRound(size.width() * factor), qRound(size.height() * factor));
        // With content from x = 2 and 16 wide, a 10 pixel image starts at 2 + 3 = 5. A 24 pixel
        // image would start at -2 and is moved to 0, so it loses its right part rather than its
        // left.
        const int x = qMax(0, Content.x() + (Content.width() - size.width()) / 2);
        const int y = qMax(0, Content.y() + (Content.height() - size.height()) / 2);
        if (FScaleImages)
            DrawScaledImageListImage(Canvas, x, y, FImages, FImageIndex, true, factor);
        else
            Canvas.drawImage(x, y, FImages.at(FImageIndex));
        return;
    }
    if (FGlyph.isNull())
        return;
    // The glyph is scaled with the screen resolution whatever FScaleImages says; that flag
    // concerns the image list alone.
    const QSize size(qRound(FGlyph.width() * factor), qRound(FGlyph.height() * factor));
    const int x = qMax(0, Content.x() + (Content.width() - size.width()) / 2);
    const int y = qMax(0, Content.y() + (Content.height() - size.height()) / 2);
    DrawScaledGraphic(Canvas, x, y, FGlyph, true, factor);
}

void TKEditButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    DrawBackground(p, r);
    DrawGlyph(p, r);
}

void TKEditButton::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton || !isEnabled())
        return;
    SetDown(true);
    FDragging = true;
    if (FRepeatClicks) {
        // Created on the first press that needs it and reused afterwards; as a child it is deleted
        // with the button.
        if (!FRepeatTimer) {
            FRepeatTimer = new QTimer(this);
            connect(FRepeatTimer, &QTimer::timeout, this, [this] {
                try {
                    RepeatTimerTick();
                } catch (...) {
                    HandleEditException();
                }
            });
        }
        // Set on each press, because RepeatTimerTick leaves the shorter or longer repeat interval
        // behind.
        FRepeatTimer->setInterval(FInitialDelay);
        FRepeatTimer->start();
    }
    if (OnMouseDown) {
        try {
            OnMouseDown(this);
        } catch (...) {
            HandleEditException();
        }
    }
}

void TKEditButton::RepeatTimerTick()
{
    // The first tick comes after FInitialDelay, and from here on ticks follow at FDelay.
    FRepeatTimer->setInterval(FDelay);
    if (FDown && FDragging) {
        try {
            Click();
        } catch (...) {
            // Stopped before the exception goes on, or the failing handler would be called again
            // at every tick.
            FRepeatTimer->stop();
            throw;
        }
    }
}

void TKEditButton::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    // Stopped before Click, so that no tick can arrive while the handler runs, for instance inside
    // a dialog's event loop.
    if (FRepeatTimer)
        FRepeatTimer->stop();
    // True only after a left press on the enabled button; other releases end here.
    if (!FDragging)
        return;
    FDragging = false;
    // The pressed look is dropped before the handler runs, so the button does not stay down while
    // a long handler is busy.
    FDown = false;
    FMouseOverButton = false;
    update();
    const bool inside = rect().contains(Event->position().toPoint());
    // The click handler may delete the button, and nothing of it may be touched after that.
    QPointer<TKEditButton> self(this);
    if (inside) {
        try {
            Click();
        } catch (...) {
            HandleEditException();
        }
    }
    if (!self)
        return;
    if ((FFlat || ThemesActive()) && isEnabled()) {
        // Reads the cursor's present position, because the pointer may have moved on while the
        // handler ran.
        if (rect().contains(mapFromGlobal(QCursor::pos())) && inside)
            DoMouseEnter();
        else
            DoMouseLeave();
    }
}

void TKEditButton::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    DoMouseEnter();
}

void TKEditButton::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    DoMouseLeave();
}

void TKEditButton::DoMouseEnter()
{
    FMouseOverButton = true;
    if (OnMouseEnter)
        OnMouseEnter(this);
    // The classic raised frame looks the same hovered or not, so only flat or themed buttons need
    // a repaint.
    if (FFlat || ThemesActive())
        update();
}

void TKEditButton::DoMouseLeave()
{
    FMouseOverButton = false;
    if (OnMouseLeave)
        OnMouseLeave(this);
    if (FFlat || ThemesActive())
        update();
}

// ---- TKEditButtonContainer ----------------------------------------------------------------

TKEditButtonContainer::TKEditButtonContainer(QWidget *AOwner)
    : QWidget(AOwner)
{
    setFocusPolicy(Qt::NoFocus);
    if (auto *edit = qobject_cast<TKCustomButtonEdit *>(AOwner))
        resize(qMax(1, edit->height() - 4), qMax(1, edit->height() - 4));
    else
        resize(17, 21);
}

QList<TKEditButton *> TKEditButtonContainer::Buttons() const
{
    // Only direct children count, so buttons nested deeper in another widget are not resized or
    // recoloured.
    return findChildren<TKEditButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void TKEditButtonContainer::SetFlat(bool Value)
{
    FFlat = Value;
    for (TKEditButton *b : Buttons())
        b->SetFlat(Value);
}

void TKEditButtonContainer::SetThemed(bool Value)
{
    FThemed = Value;
    for (TKEditButton *b : Buttons())
        b->SetThemed(Value);
    UpdateButtonWidths();
    ArrangeButtons();
}

void TKEditButtonContainer::SetColor(TColor Value)
{
    FColor = Value;
    for (TKEditButton *b : Buttons())
        b->SetColor(Value);
    update();
}

void TKEditButtonContainer::ArrangeButtons()
{
    // Buttons are square and one pixel smaller than the container: a height of 20 gives 19 by 19.
    const int size = height() - 1;
    for (TKEditButton *b : Buttons())
        b->SetButtonBounds(size, size);
}

void TKEditButtonContainer::UpdateButtonWidths()
{
    const int w = ThemesActive() && FThemed ? height() - 2 : height() - 1;
    for (TKEditButton *b : Buttons())
        b->resize(w, b->height());
}

void TKEditButtonContainer::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    ArrangeButtons();
}

void TKEditButtonContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FColor));
}

// ---- TKCustomButtonEdit ----------------------------------------------------------------------

TKCustomButtonEdit::TKCustomButtonEdit(QWidget *Parent)
    : TKCustomEdit(Parent)
{
    FButtonContainer = new TKEditButtonContainer(this);
    FButtonContainer->SetThemed(FThemed);
    FButtonContainer->SetColor(FColor);
    UpdateButtonLayout();
}

TKCustomButtonEdit::~TKCustomButtonEdit() = default;

void TKCustomButtonEdit::SetButtonColor(TColor Value)
{
    FButtonColor = Value;
    // The default stands for the edit's own colour, and the container hands the resolved colour to
    // its buttons.
    FButtonContainer->SetColor(Value == clDefault ? FColor : Value);
}

void TKCustomButtonEdit::SetButtonEnabled(bool Value)
{
    FButtonEnabled = Value;
    // Qt disables child widgets along with their parent, so the buttons need no call of their own.
    FButtonContainer->setEnabled(Value);
}

void TKCustomButtonEdit::DoButtonClick()
{
    // Focus moves before the event fires, so the control that had it has handled its focus loss by
    // the time OnButtonClick runs.
    if (!Focused() && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (OnButtonClick)
        OnButtonClick(this);
}

void TKCustomButtonEdit::UpdateButtonLayout()
{
    if (!FButtonContainer)
        return;
    const int minimum = FontLineHeight(FFont);
    if (height() < minimum) {
        // The resize lays out again.
        resize(width(), minimum);
        return;
    }
    const int b = BorderWidth();
    // The container is a square inside the border: an edit of 120 by 24 with a border of 2 gives a
    // side of 20 at x = 98, y = 2. The minimum of 1 covers an edit lower than its borders.
    const int side = qMax(1, height() - 2 * b);
    FButtonContainer->setGeometry(width() - b - side, b, side, side);
    // Has to follow setGeometry, because GetEditingRect subtracts the container's current width.
    UpdateEditRect();
}

QRect TKCustomButtonEdit::GetEditingRect() const
{
    QRect r = TKCustomEdit::GetEditingRect();
    // isHidden tells whether the container itself was hidden. isVisible would also be false while
    // the edit is not yet on screen, and the text would then run under the button.
    if (FButtonContainer && !FButtonContainer->isHidden())
        r.setRight(r.right() - FButtonContainer->width());
    return r;
}

void TKCustomButtonEdit::ColorChanged()
{
    if (FButtonContainer)
        FButtonContainer->SetColor(FColor);
}

void TKCustomButtonEdit::FlatChanged(bool Value)
{
    FButtonContainer->SetFlat(Value);
}

void TKCustomButtonEdit::ThemedChanged(bool Value)
{
    FButtonContainer->SetThemed(Value);
}

void TKCustomButtonEdit::resizeEvent(QResizeEvent *Event)
{
    TKCustomEdit::resizeEvent(Event);
    UpdateButtonLayout();
}

// ---- TKButtonEdit ------------------------------------------------------------------------------

TKButtonEdit::TKButtonEdit(QWidget *Parent)
    : TKCustomButtonEdit(Parent)
{
    // Must come first: SetGlyph below and the other setters use FButton without a null test.
    CreateButtons(FButtonContainer);
    FButton->SetGlyph(FGlyph);
}

void TKButtonEdit::CreateButtons(TKEditButtonContainer *Container)
{
    FButton = new TKEditButton(Container);
    // Gives the button the edit whose colour it takes when its own is the default.
    FButton->SetEdit(this);
    FButton->OnClick = [this](QObject *) { DoButtonClick(); };
    FButton->SetThemed(FThemed);
    FButton->setEnabled(true);
    // Qt does not show a child added to an already visible parent by itself.
    FButton->show();
    FButton->SetColor(FButtonColor);
    // Needed here because the container otherwise arranges its buttons only on a resize or a theme
    // change.
    Container->ArrangeButtons();
}

void TKButtonEdit::SetGlyph(const QImage &Value)
{
    FGlyph = Value;
    FButton->SetGlyph(FGlyph);
}

void TKButtonEdit::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    FButton->SetImages(Value);
}

void TKButtonEdit::SetImageIndex(int Value)
{
    FImageIndex = Value;
    FButton->SetImageIndex(Value);
}

void TKButtonEdit::SetScaleImages(bool Value)
{
    FScaleImages = Value;
    FButton->SetScaleImages(Value);
}
