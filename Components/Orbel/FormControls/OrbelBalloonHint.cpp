/*
 * Shows a balloon with a header, text, icon and close button whose stem points at a control, a
 * point or a rectangle. The three activation methods end the current hint, store the new contents
 * and anchor, and call Show. Show has the window lay itself out, picks a position that fits the
 * screen, lets the window arrange its parts for it, and then installs the event filters, focus
 * connection and timer. CancelHint undoes all of that and is the common end for the timer, the
 * close button, focus changes and the anchor window's events. The window keeps no copy of the
 * texts or colours but reads them from its owner.
 */
#include "FormControls/OrbelBalloonHint.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

// Distance from the body's side edge to the stem's tip. Arrange and the placement code must use
// the same value, or the painted tip misses the anchor.
constexpr int StemDelta = 16;
constexpr int CloseSize = 16;
// Shared by measuring and painting, so that the text wraps in paintEvent exactly as it did when
// its rectangle was sized.
constexpr quint32 MeasureFlags = DT::WordBreak | DT::NoPrefix | DT::ExpandTabs;

// The painted window of a balloon. Layout computes its parts with the stem below the body, and
// Arrange then shifts them in place for the final position, so each Arrange needs a fresh Layout
// before it.
class TKBalloonWindowEx : public QWidget
{
public:
    explicit TKBalloonWindowEx(TKBalloonHint *Owner)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus),
          FOwner(Owner)
    {
        // The area around the rounded body and beside the stem has to show what lies behind the
        // window.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Without tracking, move events arrive only while a button is held, and the close button
        // would not light up under the pointer.
        setMouseTracking(true);
    }

    // Lays the balloon out for the owner's texts; answers the window size.
    QSize Layout(int MaxWidth)
    {
        FHeaderFont = QApplication::font("QToolTip");
        FHeaderFont.setBold(true);
        FMessageFont = QApplication::font("QToolTip");
        // An index outside the list, such as the -1 of a hint without a picture, simply means no
        // icon.
        const bool icon = FOwner->FImageIndex >= 0 && FOwner->FImageIndex < FOwner->Images.size();
        const QSize imageSize = icon ? FOwner->Images.at(FOwner->FImageIndex).size() : QSize(16, 16);
        FImageSize = QSize(FOwner->ScaleValue(imageSize.width()), FOwner->ScaleValue(imageSize.height()));
        FShowIcon = icon;
        const QString &header = FOwner->FHeader, &hint = FOwner->FHint;
        // What a screen reader reads: the balloon is painted, not made of labels.
        setAccessibleName(header);
        setAccessibleDescription(hint);
        FHeaderRect = Measure(FHeaderFont, header, MaxWidth);
        FMessageRect = Measure(FMessageFont, hint, MaxWidth);
        FIconPos = QPoint(12, 12);
        if (!header.isEmpty())
            FHeaderRect.moveTo(12, 9);
        if (!hint.isEmpty())
            FMessageRect.moveTo(12, qMax(header.isEmpty() ? 0 : FHeaderRect.bottom() + 1, 9));
        if (FShowIcon) {
            FHeaderRect.translate(FImageSize.width() + 5, 0);
            FMessageRect.translate(FImageSize.width() + 5, 0);
        }
        const bool multiLine = TKBalloonHint::IsMultiLineText(hint);
        FStemSize = header.isEmpty() ? 12 : (multiLine ? 21 : 19);
        FShowClose = FOwner->Options.Contains(boShowCloseBtn);
        if (FShowClose && !header.isEmpty())
            FHeaderRect.setWidth(FHeaderRect.width() + CloseSize);
        const int right = qMax(FHeaderRect.isEmpty() ? 0 : FHeaderRect.right() + 1, FMessageRect.right() + 1);
        const int bottom = qMax(FHeaderRect.isEmpty() ? 0 : FHeaderRect.bottom() + 1, FMessageRect.bottom() + 1);
        // A single message line of 100 by 15 without header or icon sits at (12, 9), so right is
        // 112 and bottom 24. The body becomes 141 by 34, the close button starts at x 113, just
        // past the text, and with a stem of 12 the window is 141 by 45.
        FBody = QRect(0, 0, right + 13 + 16, bottom + 10);
        // The stem starts on the body's last row. This shared row lets the two outlines merge, and
        // is why the window height is one less than the sum.
        FStem = QRect(StemDelta, FBody.bottom(), FStemSize, FStemSize);
        FClose = QRect(FBody.right() + 1 - (CloseSize + 1) - 11, 6, CloseSize + 1, CloseSize + 1);
        return QSize(FBody.width(), FBody.height() + FStemSize - 1);
    }

    // Moves the inner parts for a final position: Down positions carry the
    // stem on top, Left positions stand it D from the body's right edge.
    void Arrange(TKBalloonPosition Position)
    {
        FPosition = Position;
        const bool down = Position == bpLeftDown || Position == bpRightDown || Position == bpAuto;
        if (down) {
            // One less than the stem's height keeps the shared row with the stem on top: a stem of
            // 12 fills rows 0 to 11 and the body starts at row 11.
            const int d = FStemSize - 1;
            FBody.moveTop(d);
            FMessageRect.translate(0, d);
            FHeaderRect.translate(0, d);
            FClose.translate(0, FStemSize);
            FIconPos.ry() += FStemSize;
            FStem.moveTop(0);
        }
        if (Position == bpLeftDown || Position == bpLeftUp || Position == bpAuto)
            FStem.moveLeft(FBody.right() + 1 - StemDelta - FStem.width());
        update();
    }

    // The stem is a right-angled triangle whose upright side carries the tip: its right side for
    // the Left positions, its left side for the Right ones.
    QPainterPath Shape() const
    {
        QPainterPath body;
        const qreal c = FOwner->RoundCircleSize / 2.0;
        // The half-pixel inset puts the one-pixel border on pixel centres, which keeps the
        // straight edges sharp under antialiasing.
        body.addRoundedRect(QRectF(FBody).adjusted(0.5, 0.5, -0.5, -0.5), c, c);
        QPolygonF tri;
        const QRectF s(FStem);
        switch (FPosition) {
        case bpAuto:
        case bpLeftDown:
            tri << s.topRight() << s.bottomRight() << s.bottomLeft();
            break;
        case bpRightDown:
            tri << s.topLeft() << s.bottomLeft() << s.bottomRight();
            break;
        case bpLeftUp:
            tri << s.bottomRight() << s.topRight() << s.topLeft();
            break;
        case bpRightUp:
            tri << s.bottomLeft() << s.topLeft() << s.topRight();
            break;
        }
        QPainterPath stem;
        stem.addPolygon(tri);
        stem.closeSubpath();
        // Uniting the two paths removes the line between them, so the border runs around the whole
        // balloon.
        return body.united(stem);
    }

    QRect FClose;
    bool FCloseHot = false, FClosePushed = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Shape();
        p.fillPath(shape, ColorToQColor(FOwner->Color));
        p.setPen(ColorToQColor(FOwner->BorderColor));
        p.drawPath(shape);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (FShowIcon)
            DrawScaledImageListImage(p, FIconPos.x(), FIconPos.y(), FOwner->Images, FOwner->FImageIndex, true,
                                     FOwner->ScaleImages ? float(FOwner->ScaleFactor) : 1.0f);
        if (FShowClose) {
            if (FCloseHot || FClosePushed)
                p.fillRect(FClose, ColorToQColor(FClosePushed ? clBtnShadow : clBtnFace));
            p.setPen(QPen(ColorToQColor(clBtnText), 1.5));
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF x = QRectF(FClose).adjusted(5, 5, -5, -5);
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        p.setPen(ColorToQColor(clInfoText));
        if (!FOwner->FHeader.isEmpty()) {
            p.setFont(FHeaderFont);
            QRect r = FHeaderRect;
            DrawCanvasText(p, r, FOwner->FHeader, MeasureFlags);
        }
        p.setFont(FMessageFont);
        QRect r = FMessageRect;
        DrawCanvasText(p, r, FOwner->FHint, MeasureFlags);
    }
    // The owner's OnMouseDown runs for each press; OnBalloonClick runs only for a press outside a
    // visible close button.
    void mousePressEvent(QMouseEvent *Event) override
    {
        if (FOwner->OnMouseDown)
            FOwner->OnMouseDown(FOwner, Event);
        if (FShowClose && FClose.contains(Event->position().toPoint())) {
            FClosePushed = true;
            update(FClose);
        } else if (FOwner->OnBalloonClick) {
            FOwner->OnBalloonClick(FOwner);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (FOwner->OnDblClick)
            FOwner->OnDblClick(FOwner);
    }
    void mouseReleaseEvent(QMouseEvent *Event) override
    {
        if (FOwner->OnMouseUp)
            FOwner->OnMouseUp(FOwner, Event);
        if (!FClosePushed)
            return;
        // The flag is cleared before the owner is told, since closing can run handlers that show
        // this window again. Releasing outside the button abandons the click.
        FClosePushed = false;
        update(FClose);
        if (FClose.contains(Event->position().toPoint()))
            FOwner->CloseButtonClicked();
    }
    void mouseMoveEvent(QMouseEvent *Event) override
    {
        if (FOwner->OnMouseMove)
            FOwner->OnMouseMove(FOwner, Event);
        const bool hot = FClose.contains(Event->position().toPoint());
        // Repaints only when the pointer enters or leaves the button, not on each move.
        if (hot != FCloseHot) {
            FCloseHot = hot;
            update(FClose);
        }
    }

private:
    QRect Measure(const QFont &Font, const QString &Text, int MaxWidth)
    {
        if (Text.isEmpty())
            return QRect();
        // Layout runs outside a paint event, so the text is measured with a painter on a throwaway
        // image. DrawCanvasText writes the needed size back into r; the caller moves the result
        // into place.
        QImage scratch(1, 1, QImage::Format_ARGB32);
        QPainter p(&scratch);
        p.setFont(Font);
        QRect r(0, 0, MaxWidth, 0);
        DrawCanvasText(p, r, Text, MeasureFlags | DT::CalcRect);
        return QRect(0, 0, r.width(), r.height());
    }

    // Not owned. The owner deletes this window in its destructor, so the pointer stays valid for
    // the window's lifetime.
    TKBalloonHint *FOwner;
    TKBalloonPosition FPosition = bpAuto;
    QFont FHeaderFont, FMessageFont;
    QRect FHeaderRect, FMessageRect, FBody, FStem;
    QSize FImageSize;
    QPoint FIconPos;
    int FStemSize = 12;
    bool FShowIcon = false, FShowClose = true;
};

TKBalloonHint::TKBalloonHint(QObject *AOwner) : QObject(AOwner)
{
    FWindow = new TKBalloonWindowEx(this);
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] { CancelHint(); });
}

TKBalloonHint::~TKBalloonHint()
{
    // Ends an active hint while the timer and window still exist. OnClose can therefore run during
    // destruction.
    CancelHint();
    delete FWindow.data();
}

void TKBalloonHint::ChangeScale(int M, int D)
{
    if (M != D && D != 0)
        RoundCircleSize = KMulDiv(RoundCircleSize, M, D);
}

int TKBalloonHint::ScaleValue(int Value) const
{
    // The factor is used in whole hundredths: 1.25 becomes 125, and 16 scales to 20.
    return KMulDiv(Value, qRound(ScaleFactor * 100), 100);
}

// A break counts only if text follows it, so a trailing line end still makes a single line.
bool TKBalloonHint::IsMultiLineText(const QString &Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text.at(i).unicode();
        if (c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r' && c != 0x2028 && c != 0x2029)
            continue;
        // A carriage return and line feed are one break. Taken separately, the line feed would
        // count as text after the return and a trailing pair would answer true.
        if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n')
            ++i;
        if (i + 1 < Text.size())
            return true;
    }
    return false;
}

QWidget *TKBalloonHint::Window() const
{
    return FWindow;
}

// Builds a new window if the previous one has been destroyed, so the hint object stays usable.
TKBalloonWindowEx *TKBalloonHint::BalloonWindow()
{
    if (!FWindow)
        FWindow = new TKBalloonWindowEx(this);
    return FWindow;
}

// Answers where the balloon's top left corner lies relative to the anchor, which is the bottom
// centre of the target. The Up positions also climb SwitchHeight to clear the target: for an
// anchor at y 200, a balloon 45 high and a target 20 high, the top is at 135 and the bottom at
// 180, the target's upper edge.
QPoint TKBalloonHint::StemOffset(TKBalloonPosition Position, int W, int H, int D, int SwitchHeight)
{
    switch (Position) {
    case bpAuto:
    case bpLeftDown:
        return QPoint(D - W, 0);
    case bpRightDown:
        return QPoint(-D, 0);
    case bpLeftUp:
        return QPoint(D - W, -H - SwitchHeight);
    case bpRightUp:
        return QPoint(-D, -H - SwitchHeight);
    }
    return QPoint();
}

QPoint TKBalloonHint::StemTip(TKBalloonPosition Position, const QRect &R, int D)
{
    // Left plus width is the outer edge; QRect::right() would be one pixel short and the tip would
    // no longer match StemOffset.
    const int right = R.left() + R.width(), bottom = R.top() + R.height();
    switch (Position) {
    case bpAuto:
    case bpLeftDown:
        return QPoint(right - D, R.top());
    case bpRightDown:
        return QPoint(R.left() + D, R.top());
    case bpLeftUp:
        return QPoint(right - D, bottom);
    case bpRightUp:
        return QPoint(R.left() + D, bottom);
    }
    return QPoint();
}

// R must already stand at the offset of Position. Each flip takes that offset off and adds the new
// one, so the anchor stays fixed without being passed in.
void TKBalloonHint::PlaceBalloon(QRect &R, TKBalloonPosition &Position, const QRect &WorkArea, int D,
                                 int SwitchHeight)
{
    const int w = R.width(), h = R.height();
    auto change = [&](TKBalloonPosition To) {
        if (To == Position)
            return;
        R.translate(-StemOffset(Position, w, h, D, SwitchHeight));
        R.translate(StemOffset(To, w, h, D, SwitchHeight));
        Position = To;
    };
    const int left = WorkArea.left(), top = WorkArea.top();
    const int right = WorkArea.left() + WorkArea.width(), bottom = WorkArea.top() + WorkArea.height();
    if (Position == bpAuto) {
        // bpAuto and bpLeftDown share the same offset, so this renaming does not move R.
        Position = bpLeftDown;
        const QPoint tip = StemTip(Position, R, D);
        // Doubling the tip compares it with the middle of the area without a rounding division.
        const bool upper = 2 * tip.y() < top + bottom, leftHalf = 2 * tip.x() < left + right;
        change(upper ? (leftHalf ? bpLeftUp : bpRightUp) : (leftHalf ? bpLeftDown : bpRightDown));
    }
    const auto rRight = [&] { return R.left() + R.width(); };
    const auto rBottom = [&] { return R.top() + R.height(); };
    if (rBottom() > bottom)
        change(Position == bpLeftDown ? bpLeftUp : Position == bpRightDown ? bpRightUp : Position);
    if (rRight() > right)
        change(Position == bpRightDown ? bpLeftDown : Position == bpRightUp ? bpLeftUp : Position);
    // Left and top are tested after right and bottom and so have the last word: where neither side
    // has room, the balloon ends in a Right or Down position, and Show then passes it through
    // KeptInArea.
    if (R.left() < left)
        change(Position == bpLeftDown ? bpRightDown : Position == bpLeftUp ? bpRightUp : Position);
    if (R.top() < top)
        change(Position == bpLeftUp ? bpLeftDown : Position == bpRightUp ? bpRightDown : Position);
    if (R.left() < left)
        change(Position == bpLeftDown ? bpRightDown : Position == bpLeftUp ? bpRightUp : Position);
    if (R.top() < top)
        change(Position == bpLeftUp ? bpLeftDown : Position == bpRightUp ? bpRightDown : Position);
}

void TKBalloonHint::ActivateHint(QWidget *ACtrl, const QRect *ARect, const QString &AHint, const QString &AHeader,
                                 int VisibleTime)
{
    // Here the text comes before the header; ActivateHintPos and ActivateHintRect take the header
    // first.
    ActivateHint(ACtrl, ARect, AHint, -1, AHeader, VisibleTime);
}

void TKBalloonHint::ActivateHint(QWidget *ACtrl, const QRect *ARect, const QString &AHint, int AImageIndex,
                                 const QString &AHeader, int VisibleTime)
{
    if (!ACtrl)
        return;
    // Must come before the new values are stored, because it clears FControl, and OnClose should
    // still find the old hint's texts. A null control returns earlier and leaves the current hint
    // up.
    CancelHint();
    FControl = ACtrl;
    FHint = AHint;
    FHeader = AHeader;
    FImageIndex = AImageIndex;
    FAnchorWindow = ACtrl->window();
    QPoint anchor;
    if (ARect) {
        // ARect is in the control's coordinates. A rectangle at (10, 20) of 100 by 30 gives the
        // anchor (60, 50) and a switch height of 30.
        anchor = QPoint(ARect->left() + ARect->width() / 2, ARect->top() + ARect->height());
        FSwitchHeight = ARect->height();
    } else {
        anchor = QPoint(ACtrl->width() / 2, ACtrl->height());
        FSwitchHeight = ACtrl->height();
    }
    Show(ACtrl->mapToGlobal(anchor), VisibleTime);
}

void TKBalloonHint::ActivateHintPos(QWidget *AAnchorWindow, const QPoint &AAnchorPosition, const QString &AHeader,
                                    const QString &AHint, int VisibleTime, int AImageIndex)
{
    CancelHint();
    FAnchorWindow = AAnchorWindow;
    FHeader = AHeader;
    FHint = AHint;
    FImageIndex = AImageIndex;
    // A point has no height to clear, so an Up position ends right at it. FControl is not set
    // here, which means focus changes do not close this hint.
    FSwitchHeight = 0;
    Show(AAnchorWindow ? AAnchorWindow->mapToGlobal(AAnchorPosition) : AAnchorPosition, VisibleTime);
}

void TKBalloonHint::ActivateHintRect(const QRect &ARect, const QString &AHeader, const QString &AHint,
                                     int VisibleTime, int AImageIndex)
{
    CancelHint();
    // ARect is in screen coordinates. Without an anchor window the balloon does not follow any
    // form and stays where it was placed.
    FAnchorWindow = nullptr;
    FHeader = AHeader;
    FHint = AHint;
    FImageIndex = AImageIndex;
    FSwitchHeight = ARect.height();
    Show(QPoint(ARect.left() + ARect.width() / 2, ARect.top() + ARect.height()), VisibleTime);
}

void TKBalloonHint::Show(const QPoint &AnchorScreen, int VisibleTime)
{
    FActive = true;
    FPosition = BalloonPosition;
    TKBalloonWindowEx *window = BalloonWindow();
    AttachPopupWindow(window, FAnchorWindow);
    // The screen the balloon points into holds it whole.
    QRect work = OwnerWorkArea(FAnchorWindow);
    if (!FAnchorWindow)
        if (const QScreen *screen = QGuiApplication::screenAt(AnchorScreen))
            work = screen->availableGeometry();
    // Wrapped at the screen's width, the frame would still push it off:
    // the text wraps narrower until the whole balloon fits.
    int wrap = MaxWidth > 0 ? MaxWidth : work.width();
    QSize size = window->Layout(wrap);
    for (int tries = 0; size.width() > work.width() && wrap > 1 && tries < 4; ++tries) {
        // Takes off exactly the excess. With 1000 pixels available and text that fills the wrap
        // width, the frame's 41 make the window 1041 wide, so the next try wraps at 959. The last
        // Layout call must be the one that gave size, as Arrange works on its rectangles.
        wrap = qMax(1, wrap - (size.width() - work.width()));
        size = window->Layout(wrap);
    }
    QRect r(QPoint(), size);
    r.translate(StemOffset(FPosition, size.width(), size.height(), StemDelta, FSwitchHeight));
    r.translate(AnchorScreen);
    PlaceBalloon(r, FPosition, work, StemDelta, FSwitchHeight);
    r = KeptInArea(r, work);
    const QPoint tip = StemTip(FPosition, r, StemDelta);
    // Both points are kept relative to the anchor window: Move events use the first to carry the
    // balloon along, Resize events use the second to see whether its target is still inside.
    FAnchorPosition = FAnchorWindow ? FAnchorWindow->mapFromGlobal(r.topLeft()) : r.topLeft();
    FStemPoint = FAnchorWindow ? FAnchorWindow->mapFromGlobal(tip) : tip;
    window->Arrange(FPosition);
    window->setGeometry(r);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, QGuiApplication::applicationState() == Qt::ApplicationActive);
    // Over a minimised window the hint is active but hidden; FollowAnchorState shows it once the
    // window is back.
    if (!FAnchorWindow || !FAnchorWindow->isMinimized())
        window->show();
    if (FAnchorWindow)
        FAnchorWindow->installEventFilter(this);
    // The application filter also sees the anchor window's events, so eventFilter can get one of
    // them twice. Its handlers have to bear that: repeating a move changes nothing, and a second
    // CancelHint returns at once.
    qApp->installEventFilter(this);
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
        // Focus may move within the control or into the balloon. A null Now, as when the
        // application loses the focus, keeps the hint up as well.
        if (FControl && Now && Now != FControl && !FControl->isAncestorOf(Now) && Now->window() != FWindow)
            CancelHint();
    });
    // Zero or less leaves the hint up until something else cancels it.
    if (VisibleTime > 0)
        FTimer->start(VisibleTime);
}

void TKBalloonHint::CancelHint()
{
    if (!FActive)
        return;
    // Cleared first, so that a nested call from any step below returns immediately.
    FActive = false;
    FTimer->stop();
    disconnect(FFocusConnection);
    if (FAnchorWindow)
        FAnchorWindow->removeEventFilter(this);
    qApp->removeEventFilter(this);
    FControl = nullptr;
    if (FWindow)
        FWindow->hide();
    // Comes last, when everything is unhooked, so a handler can activate the next hint from here.
    if (OnClose)
        OnClose(this);
}

void TKBalloonHint::CloseButtonClicked()
{
    // A handler can keep the balloon open by setting this to false; without a handler the click
    // closes it.
    bool canClose = true;
    if (OnCloseBtnClick)
        OnCloseBtnClick(this, canClose);
    if (canClose)
        CancelHint();
}

void TKBalloonHint::KeepOnTop(bool OnTop)
{
    // Runs when the application becomes active or inactive, so that the balloon does not stay
    // above other programs' windows in the background.
    if (!FWindow || FWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == OnTop)
        return;
    // Changing the flag hides the window; shown again it lies just above the
    // window that was active.
    const bool shown = FWindow->isVisible();
    FWindow->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    if (shown)
        FWindow->show();
}

// Hiding here leaves FActive set and the timer running. A hint whose time runs out while the form
// is minimised is cancelled and does not come back with it.
void TKBalloonHint::FollowAnchorState()
{
    if (!FWindow || !FAnchorWindow)
        return;
    if (FAnchorWindow->isMinimized())
        FWindow->hide();
    else if (FAnchorWindow->isVisible() && FWindow->isHidden())
        FWindow->show();
}

bool TKBalloonHint::eventFilter(QObject *Watched, QEvent *Event)
{
    if (FActive && Watched == qApp && Event->type() == QEvent::ApplicationStateChange)
        KeepOnTop(static_cast<QApplicationStateChangeEvent *>(Event)->applicationState() == Qt::ApplicationActive);
    if (FActive && Watched == FAnchorWindow) {
        switch (Event->type()) {
        case QEvent::Move:
            if (FWindow)
                FWindow->move(FAnchorWindow->mapToGlobal(FAnchorPosition));
            break;
        case QEvent::Resize:
            // Once the window has shrunk past the stem's target, the balloon would point at
            // nothing.
            if (!FAnchorWindow->rect().contains(FStemPoint))
                CancelHint();
            break;
        case QEvent::WindowStateChange:
        case QEvent::Show:
            FollowAnchorState();
            break;
        case QEvent::Hide:
            // Minimising hides the balloon until the form comes back.
            if (FAnchorWindow->isMinimized())
                FollowAnchorState();
            else
                CancelHint();
            break;
        case QEvent::Close:
            // The filter sees the event before the form does, so the hint ends even if the form
            // then refuses to close.
            CancelHint();
            break;
        default:
            break;
        }
    }
    // The events are only observed; the anchor window and application still handle them.
    return QObject::eventFilter(Watched, Event);
}
