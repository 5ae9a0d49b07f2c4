/*
 * Turns scroll requests into a clamped position, keeps the native Qt bars in step with it and
 * moves the viewport's content. Slider actions pass through BarAction and ScrollMessage to
 * SetPosition, which writes the position back to the QScrollBar and then asks the control to
 * scroll. Nested BeginUpdate and EndUpdate calls hold back the native bars and the content
 * scrolling until the outermost EndUpdate. A depth counter and a stale flag deal with bars that
 * appear or vanish during a layout. Rolling with the middle button uses a timer that sends line
 * steps through the same path until a button is released or the control is hidden.
 */
#include "Grid/OrbelScrollControl.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScrollBar>
#include <QTimer>

// ---- Cursors of rolling --------------------------------------------------------------------

namespace {
// Draws a dot with an arrow above it, below it or both. The hot spot (16, 16) is the middle of the
// dot, so the cursor turns around the point the mouse marks when the arrows change.
QCursor MakeRollCursor(bool Up, bool Down)
{
    QPixmap Pix(32, 32);
    // A new pixmap has undefined contents, so it has to be cleared before anything is drawn.
    Pix.fill(Qt::transparent);
    QPainter P(&Pix);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setPen(Qt::white);
    P.setBrush(Qt::black);
    if (Up)
        P.drawPolygon(QPolygon({QPoint(16, 3), QPoint(23, 10), QPoint(9, 10)}));
    if (Down)
        P.drawPolygon(QPolygon({QPoint(16, 29), QPoint(23, 22), QPoint(9, 22)}));
    P.drawEllipse(QRect(13, 13, 6, 6));
    // The painter must let go of the pixmap before the cursor is made from it.
    P.end();
    return QCursor(Pix, 16, 16);
}
} // namespace

QCursor RollCursor(int Number)
{
    // Built on the first call and kept from then on. Pixmaps need a running GUI application, so
    // this function must not be called before one exists.
    static const QCursor Origin = MakeRollCursor(true, true);
    static const QCursor RollUp = MakeRollCursor(true, false);
    static const QCursor RollDown = MakeRollCursor(false, true);
    switch (Number) {
    case crRollUp:
        return RollUp;
    case crRollDown:
        return RollDown;
    case crRoll:
        return Origin;
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// ---- TKCustomScrollBar ---------------------------------------------------------------------

TKCustomScrollBar::TKCustomScrollBar(TKCustomScrollControl *AOwner, QPainter *ACanvas)
    : FOwner(AOwner), FCanvas(ACanvas)
{
}

TKCustomScrollBar::~TKCustomScrollBar() = default;

// Copies the settings and then the position. The kind is not copied, so a horizontal bar stays
// horizontal; visibility is not copied either but follows from the new range, page size and
// auto-hide flag.
void TKCustomScrollBar::Assign(const TKCustomScrollBar &Source)
{
    if (&Source == this)
        return;
    // Keeps the native bar from being written with half of the new settings after each setter.
    BeginUpdate();
    FSmallChange = Source.FSmallChange;
    FLargeChange = Source.FLargeChange;
    FManualScroll = Source.FManualScroll;
    SetMin(Source.FMin);
    SetMax(Source.FMax);
    SetPageSize(Source.FPageSize);
    SetAutoHide(Source.FAutoHide);
    SetEnabled(Source.FEnabled);
    EndUpdate();
    // Comes after EndUpdate because SetPosition clamps to the new range and, while an update is
    // open, would change the position without scrolling the content.
    SetPosition(Source.FPosition);
}

void TKCustomScrollBar::BeginUpdate()
{
    ++FUpdateCount;
}

// An unmatched call is ignored, so the counter cannot go negative. Only the call that brings it to
// zero passes the visibility and the range on to the native bar.
void TKCustomScrollBar::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount > 0)
        return;
    // Catch up with what was held back meanwhile.
    if (FOwner && FBarKind >= 0)
        FOwner->ShowSystemBar(FKind, FVisible);
    UpdateScrollBar(true);
}

// The last position that still fills a page. With FMax 99 and a page of 10 it is 90, which shows
// 90 to 99. With FMax 5 and the same page the sum gives -4, so FMin is returned.
int TKCustomScrollBar::MaxPosition() const
{
    const int M = FPageSize > 0 ? FMax - FPageSize + 1 : FMax;
    return qMax(FMin, M);
}

// Both values set here pass the FBarKind >= 0 tests that guard the calls to the native bar.
void TKCustomScrollBar::SetKind(TKScrollBarKind Value)
{
    FKind = Value;
    FBarKind = Value == kskHorizontal ? 0 : 1;
}

void TKCustomScrollBar::SetMin(int Value)
{
    FMin = qMax(0, Value);
    UpdateScrollBar(true);
}

void TKCustomScrollBar::UpdateVisibility()
{
    // FMax is the last position, not a count: with a page of 10, FMax 9 fits completely and hides
    // an auto-hiding bar, while FMax 10 shows it.
    SetVisible(!(FAutoHide && FMax < FPageSize));
    // A hidden bar leaves nothing scrolled away out of reach.
    if (!FVisible && FPosition != 0)
        SetPosition(0);
}

void TKCustomScrollBar::SetMax(int Value)
{
    if (Value < 0)
        Value = 0;
    if (Value == FMax)
        return;
    FMax = Value;
    if (FMax == 0)
        SetPosition(0);
    // Runs before the position check below, because a bar that becomes hidden resets the position
    // to 0 by itself.
    UpdateVisibility();
    UpdateScrollBar(true);
    if (FPosition > FMax)
        SetPosition(FMax);
}

void TKCustomScrollBar::SetPageSize(int Value)
{
    if (Value == FPageSize)
        return;
    FPageSize = Value;
    // A larger page can hide the bar: with auto-hide on and FMax 9, going from 5 to 10 hides it
    // and moves the position back to 0.
    UpdateVisibility();
    UpdateScrollBar(true);
}

void TKCustomScrollBar::SetAutoHide(bool Value)
{
    FAutoHide = Value;
    UpdateVisibility();
    UpdateScrollBar(true);
}

void TKCustomScrollBar::SetEnabled(bool Value)
{
    FEnabled = Value;
    if (FOwner && FBarKind >= 0)
        FOwner->EnableSystemBar(FKind, Value);
    // Comes last because it works out the enabled state again: a bar that stays in view with
    // nothing to scroll is disabled even when Value is true.
    UpdateScrollBar(true);
}

// The one place where the position changes. The upper limit is applied after the lower one, so
// FMax wins if FMin is larger.
void TKCustomScrollBar::SetPosition(int Value)
{
    if (!FVisible)
        Value = 0;
    if (Value == FPosition)
        return;
    if (Value < FMin)
        Value = FMin;
    if (Value > FMax)
        Value = FMax;
    if (Value < 0)
        Value = 0;
    // Compared again after clamping: at position 20 with FMax 20, a request for 25 becomes 20 and
    // must not scroll anything.
    if (Value == FPosition)
        return;
    // Saved before the change because the scroll deltas below are computed from the old and the
    // new position.
    FOldPosition = FPosition;
    FPosition = Value;
    UpdateScrollBar(true);
    // The position is stored in these cases too, but the content is not moved. With FManualScroll
    // set, whoever uses the bar has to do that.
    if (FMax == 0 || FUpdateCount > 0 || FManualScroll || !FOwner)
        return;
    if (FKind == kskHorizontal)
        FOwner->ScrollContent(this, FOwner->GetHorzScrollDelta(FOldPosition, FPosition), 0);
    else
        FOwner->ScrollContent(this, 0, FOwner->GetVertScrollDelta(FOldPosition, FPosition));
}

// Only stores the flag; TKScrollBar overrides it to switch the native bar and notify the owner.
void TKCustomScrollBar::SetVisible(bool Value)
{
    FVisible = Value;
}

void TKCustomScrollBar::UpdateScrollBar(bool) {}

void TKCustomScrollBar::First()
{
    SetPosition(0);
}

void TKCustomScrollBar::Last()
{
    SetPosition(FMax);
}

void TKCustomScrollBar::MoveBy(int Distance)
{
    SetPosition(FPosition + Distance);
}

// Goes through the owner instead of calling SetPosition, so that a step sets the scroll kind and
// raises the scroll event just as a click on the native bar does. Does nothing while the range is
// empty.
void TKCustomScrollBar::SendScroll(int Code)
{
    if (FMax < 1 || !FOwner)
        return;
    FOwner->ScrollMessage(FKind, Code);
}

void TKCustomScrollBar::Next()
{
    SendScroll(SB::LineDown);
}

void TKCustomScrollBar::Prior()
{
    SendScroll(SB::LineUp);
}

void TKCustomScrollBar::PageDown()
{
    SendScroll(SB::PageDown);
}

void TKCustomScrollBar::PageUp()
{
    SendScroll(SB::PageUp);
}

// ---- TKScrollBar --------------------------------------------------------------------------

void TKScrollBar::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // During an update only the flag changes, and EndUpdate shows or hides the native bar later.
    // The owner below is notified at once in both cases.
    if (FUpdateCount == 0 && FOwner && FBarKind >= 0)
        FOwner->ShowSystemBar(FKind, Value);
    if (FOwner)
        FOwner->ScrollBarVisibleChanged(this, Value);
}

void TKScrollBar::UpdateScrollBar(bool)
{
    // FUpdating stops a nested call that arrives while the native bar is being written.
    if (FUpdating || FUpdateCount > 0 || !FOwner || FBarKind < 0)
        return;
    QScrollBar *Bar = FOwner->SystemBar(FKind);
    if (!Bar)
        return;
    FUpdating = true;
    {
        // Without this, setting the value would emit the same signals as a scroll by the user.
        const QSignalBlocker Block(Bar);
        // The range comes before the value because Qt clamps the value to the range in force at
        // that moment.
        Bar->setRange(FMin, MaxPosition());
        Bar->setPageStep(qMax(0, FPageSize));
        Bar->setSingleStep(qMax(1, FSmallChange));
        Bar->setValue(FPosition);
        // A bar that does not hide itself stays in view, disabled while
        // there is nothing to scroll.
        const bool CanScroll = MaxPosition() > FMin;
        Bar->setEnabled(FEnabled && (FAutoHide || CanScroll));
    }
    FUpdating = false;
}

// ---- TKCustomScrollControl ----------------------------------------------------------------

TKCustomScrollControl::TKCustomScrollControl(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    // Every pixel is painted by the control itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    // Both bars start hidden and are switched between always on and always off by ShowSystemBar,
    // so Qt does not decide on their visibility itself.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TKCustomScrollControl::~TKCustomScrollControl() = default;

QScrollBar *TKCustomScrollControl::SystemBar(TKScrollBarKind Kind) const
{
    return Kind == kskHorizontal ? horizontalScrollBar() : verticalScrollBar();
}

void TKCustomScrollControl::ShowSystemBar(TKScrollBarKind Kind, bool Show)
{
    const Qt::ScrollBarPolicy Policy = Show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // A depth above zero means that an outer layout is still running and may undo this change, so
    // another layout is requested for later.
    if (FBarLayoutDepth > 0)
        FBarsStale = true;
    // Setting the policy can lay out the control and resize the viewport, which may lead back into
    // this method. The raised depth makes such inner calls mark the bars stale.
    ++FBarLayoutDepth;
    if (Kind == kskHorizontal)
        setHorizontalScrollBarPolicy(Policy);
    else
        setVerticalScrollBarPolicy(Policy);
    --FBarLayoutDepth;
    SettleSystemBars();
}

bool TKCustomScrollControl::event(QEvent *Event)
{
    if (Event->type() != QEvent::Resize)
        return QAbstractScrollArea::event(Event);
    // Qt lays out the bars while it handles the resize, so calls to ShowSystemBar made meanwhile
    // are counted as nested and settled afterwards.
    ++FBarLayoutDepth;
    const bool Result = QAbstractScrollArea::event(Event);
    --FBarLayoutDepth;
    SettleSystemBars();
    return Result;
}

void TKCustomScrollControl::SettleSystemBars()
{
    // A layout decides a bar once and keeps that decision for its second
    // pass, so a bar the viewport's resize showed or hid in between comes
    // back as it was. Laying out again once the outer layout is done sees
    // the bars as they now are; a few rounds settle bars that show each other.
    for (int Round = 0; Round < 3 && FBarLayoutDepth == 0 && FBarsStale; ++Round) {
        // Cleared before the new layout, so a bar that changes during this round sets it again and
        // gets another one.
        FBarsStale = false;
        ++FBarLayoutDepth;
        // Sets the policy it already has, which changes nothing but makes the scroll area lay
        // itself out again.
        setHorizontalScrollBarPolicy(horizontalScrollBarPolicy());
        --FBarLayoutDepth;
    }
}

void TKCustomScrollControl::EnableSystemBar(TKScrollBarKind Kind, bool Enable)
{
    if (QScrollBar *Bar = SystemBar(Kind))
        Bar->setEnabled(Enable);
}

int TKCustomScrollControl::ClientWidth() const
{
    return viewport()->width();
}

int TKCustomScrollControl::ClientHeight() const
{
    return viewport()->height();
}

QRect TKCustomScrollControl::ClientRect() const
{
    return viewport()->rect();
}

void TKCustomScrollControl::ScrollContent(TKCustomScrollBar *Bar, int DeltaX, int DeltaY)
{
    DoBeforeScroll(Bar->Kind());
    ScrollWindowContent(Bar, DeltaX, DeltaY);
    DoAfterScroll(Bar->Kind());
}

// Shifts the pixels inside the clip rectangle, so that only the uncovered strip needs painting.
// With an empty rectangle the whole viewport is repainted, and with both deltas zero nothing
// happens.
void TKCustomScrollControl::ScrollWindowContent(TKCustomScrollBar *, int DeltaX, int DeltaY)
{
    QWidget *V = viewport();
    if (DeltaX != 0) {
        if (HorzScrollClipRect.isEmpty())
            V->update();
        else
            V->scroll(DeltaX, DeltaY, HorzScrollClipRect);
    } else if (DeltaY != 0) {
        if (VertScrollClipRect.isEmpty())
            V->update();
        else
            V->scroll(0, DeltaY, VertScrollClipRect);
    }
}

// ---- TKScrollControl -------------------------------------------------------------------------

TKScrollControl::TKScrollControl(QWidget *Parent) : TKCustomScrollControl(Parent)
{
    FHorzScrollBar = new TKScrollBar(this);
    FHorzScrollBar->SetKind(kskHorizontal);
    FVertScrollBar = new TKScrollBar(this);
    FVertScrollBar->SetKind(kskVertical);
    FRollShadow = new TKRollShadow(this);
    FRollShadow->hide();
    FRollTimer = new QTimer(this);
    FRollTimer->setInterval(1);
    // Reads the mouse position on each tick, so the speed follows the distance even when no move
    // event arrives.
    connect(FRollTimer, &QTimer::timeout, this,
            [this] { RollTick(viewport()->mapFromGlobal(QCursor::pos()).y()); });

    // Qt emits this signal once the slider position has moved but before the value follows, so
    // ScrollMessage can read the target and BarAction can still correct it.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int Action) { BarAction(kskHorizontal, Action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int Action) { BarAction(kskVertical, Action); });
    // The final thumb position is applied first. EndScroll then carries no target and only raises
    // the scroll event once more.
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        ScrollMessage(kskHorizontal, SB::ThumbPosition);
        ScrollMessage(kskHorizontal, SB::EndScroll);
    });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        ScrollMessage(kskVertical, SB::ThumbPosition);
        ScrollMessage(kskVertical, SB::EndScroll);
    });

    FHorzScrollBar->UpdateScrollBar(false);
    FVertScrollBar->UpdateScrollBar(false);
}

TKScrollControl::~TKScrollControl()
{
    // Override cursors form an application-wide stack, so the one pushed by RollMove has to be
    // popped if the control goes away while rolling.
    if (FOverrideCursor)
        QGuiApplication::restoreOverrideCursor();
    delete FHorzScrollBar;
    delete FVertScrollBar;
}

void TKScrollControl::SetScrollBars(TKScrollBars Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    if (Value == TKScrollBars::ssNone) {
        FHorzScrollBar->SetVisible(false);
        FVertScrollBar->SetVisible(false);
        return;
    }
    FHorzScrollBar->SetAutoHide(Value == TKScrollBars::ssHorizontal || Value == TKScrollBars::ssBoth);
    FVertScrollBar->SetAutoHide(Value == TKScrollBars::ssVertical || Value == TKScrollBars::ssBoth);
}

void TKScrollControl::BeginUpdate()
{
    ++FUpdateCount;
    FHorzScrollBar->BeginUpdate();
    FVertScrollBar->BeginUpdate();
}

// Ignores an unmatched call as a whole, so the counters of the two bars stay in step with this
// one.
void TKScrollControl::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    FHorzScrollBar->EndUpdate();
    FVertScrollBar->EndUpdate();
    // Positions set during the update did not scroll the content, so the viewport is repainted in
    // full at the end.
    if (FUpdateCount == 0)
        viewport()->update();
}

void TKScrollControl::ScrollBarVisibleChanged(TKCustomScrollBar *ScrollBar, bool Visible)
{
    if (OnScrollBarVisibleChange)
        OnScrollBarVisibleChange(this, ScrollBar, Visible);
}

void TKScrollControl::BarAction(TKScrollBarKind Kind, int Action)
{
    int Code;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
        Code = SB::LineDown;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        Code = SB::LineUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        Code = SB::PageDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        Code = SB::PageUp;
        break;
    case QAbstractSlider::SliderToMinimum:
        Code = SB::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        Code = SB::Bottom;
        break;
    case QAbstractSlider::SliderMove:
        Code = SB::ThumbTrack;
        break;
    default:
        return;
    }
    ScrollMessage(Kind, Code);
    // The bar shows where the position really went.
    TKScrollBar *Bar = Kind == kskHorizontal ? FHorzScrollBar : FVertScrollBar;
    // Qt takes the bar's value from the slider position once this slot returns, so a clamped or
    // refused move must be written back here.
    SystemBar(Kind)->setSliderPosition(Bar->Position());
}

void TKScrollControl::ScrollMessage(TKScrollBarKind Kind, int Code)
{
    TKScrollBar *Bar = Kind == kskHorizontal ? FHorzScrollBar : FVertScrollBar;
    // The kind is recorded before the position changes, so code called while scrolling can already
    // see it. EndScroll leaves the previous kind in place.
    switch (Code) {
    case SB::LineUp:
    case SB::LineDown:
        Bar->SetScrollKind(krkLine);
        break;
    case SB::PageUp:
    case SB::PageDown:
        Bar->SetScrollKind(krkPage);
        break;
    case SB::ThumbPosition:
    case SB::ThumbTrack:
        Bar->SetScrollKind(krkThumb);
        break;
    case SB::Top:
    case SB::Bottom:
        Bar->SetScrollKind(krkTopBottom);
        break;
    default:
        break;
    }

    bool HasTarget = true;
    int Target = 0;
    switch (Code) {
    case SB::LineUp:
        Target = Bar->Position() - Bar->SmallChange();
        break;
    case SB::LineDown:
        Target = Bar->Position() + Bar->SmallChange();
        break;
    case SB::PageUp:
        Target = Bar->Position() - Bar->LargeChange();
        break;
    case SB::PageDown:
        Target = Bar->Position() + Bar->LargeChange();
        break;
    case SB::ThumbPosition:
    case SB::ThumbTrack:
        // During a drag the slider position is the current one; the bar's value may still be
        // behind.
        Target = SystemBar(Kind)->sliderPosition();
        break;
    case SB::Top:
        Target = 0;
        break;
    case SB::Bottom:
        Target = Bar->Max();
        break;
    default:
        HasTarget = false;
        break;
    }
    // Limits the target to the last full page. With Max 99 and a page of 10, 89 is kept and 95
    // becomes 90. If the page exceeds the range the result can be negative, and SetPosition then
    // raises it to the minimum.
    if (HasTarget) {
        if (Target < 0)
            Target = 0;
        else if (Target > Bar->Max() - Bar->PageSize())
            Target = Bar->Max() - Bar->PageSize() + 1;
        Bar->SetPosition(Target);
    }
    // Raised for every code that gets here, even if the position stayed the same, so a handler
    // must not take it as proof of movement.
    if (Kind == kskHorizontal) {
        if (OnHorizontalScroll)
            OnHorizontalScroll(this, Bar->Position());
    } else if (OnVerticalScroll) {
        OnVerticalScroll(this, Bar->Position());
    }
}

// Within 5 pixels of the starting point there is no direction: an offset of -5 rests, -6 rolls up
// and 6 rolls down.
void TKScrollControl::RollMove(int Y)
{
    const int Dy = Y - FRollPoint.y();
    int Cursor = crRoll;
    if (Dy < -5) {
        Cursor = crRollUp;
        FRollDirection = {krdUp};
    } else if (Dy > 5) {
        Cursor = crRollDown;
        FRollDirection = {krdDown};
    } else {
        FRollDirection = {};
    }
    // The first move pushes an override cursor and later ones replace it, so a single restore in
    // StopRolling is enough.
    if (FOverrideCursor)
        QGuiApplication::changeOverrideCursor(RollCursor(Cursor));
    else {
        QGuiApplication::setOverrideCursor(RollCursor(Cursor));
        FOverrideCursor = true;
    }
    FRollShadow->setCursor(RollCursor(Cursor));
}

void TKScrollControl::RollTick(int CursorY)
{
    // The farther the mouse is from the starting point, the shorter the wait: 30 pixels give 70
    // ms, and from 99 pixels on it is 1 ms. In the resting zone the timer keeps running without
    // scrolling.
    FRollTimer->setInterval(qMax(1, 100 - qAbs(CursorY - FRollPoint.y())));
    if (FRollDirection.Contains(krdUp))
        FVertScrollBar->Prior();
    else if (FRollDirection.Contains(krdDown))
        FVertScrollBar->Next();
}

void TKScrollControl::StopRolling()
{
    FRollTimer->stop();
    FViewState.Exclude(kvsRolling);
    FRollDirection = {};
    FRollShadow->hide();
    // If the mouse never moved, no override cursor was set and there is none to restore.
    if (FOverrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        FOverrideCursor = false;
    }
}

void TKScrollControl::mousePressEvent(QMouseEvent *Event)
{
    TKCustomScrollControl::mousePressEvent(Event);
    if (Event->button() != Qt::MiddleButton || !ScrollStyle.Contains(krsRoll))
        return;
    FViewState.Include(kvsRolling);
    FRollShadow->setCursor(RollCursor(crRoll));
    // Kept in viewport coordinates, like the positions in RollMove and RollTick; only the shadow
    // needs it in global ones.
    FRollPoint = Event->position().toPoint();
    FRollShadow->SetPosition(viewport()->mapToGlobal(FRollPoint));
    FRollShadow->show();
    FRollTimer->setInterval(1);
    FRollTimer->start();
    Event->accept();
}

void TKScrollControl::mouseMoveEvent(QMouseEvent *Event)
{
    TKCustomScrollControl::mouseMoveEvent(Event);
    if (FViewState.Contains(kvsRolling))
        RollMove(Event->position().toPoint().y());
}

// The release of any button ends the rolling, not just that of the middle one.
void TKScrollControl::mouseReleaseEvent(QMouseEvent *Event)
{
    TKCustomScrollControl::mouseReleaseEvent(Event);
    if (FViewState.Contains(kvsRolling))
        StopRolling();
}

void TKScrollControl::hideEvent(QHideEvent *Event)
{
    TKCustomScrollControl::hideEvent(Event);
    // The roll cursor is application-wide: it must not outlive the control's view.
    if (FViewState.Contains(kvsRolling))
        StopRolling();
}
