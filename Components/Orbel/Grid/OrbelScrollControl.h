// A window that scrolls its content itself. The scroll bars are plain objects
// that keep position, range and page in the control's own units and drive the
// window's scroll bars; a position change moves the pixels inside two clip
// rectangles and lets only the uncovered strip repaint. The middle button
// "rolls": press it and move the pointer above or below the press point to
// scroll continuously, faster the farther away.
#pragma once

#include "Grid/OrbelControls.h"

#include <QAbstractScrollArea>
#include <QPointer>

class QScrollBar;
class QTimer;
class TKCustomScrollControl;

enum TKScrollBarKind { kskHorizontal, kskVertical };
enum TKScrollKind { krkIdle, krkLine, krkPage, krkThumb, krkTopBottom };
enum TKScrollStyleKind { krsRoll };
using TKScrollStyle = TKEnumSet<TKScrollStyleKind>;
enum TKViewStateKind { kvsRolling };
using TKViewState = TKEnumSet<TKViewStateKind>;
enum TKRollDirectionKind { krdUp, krdDown };
using TKRollDirection = TKEnumSet<TKRollDirectionKind>;

// Which scroll bars a control names: a named bar shows only when needed, an
// unnamed one always.
enum class TKScrollBars { ssNone, ssHorizontal, ssVertical, ssBoth };

// Scroll request codes, as a click on a scroll bar sends them.
namespace SB {
constexpr int LineUp = 0;
constexpr int LineDown = 1;
constexpr int PageUp = 2;
constexpr int PageDown = 3;
constexpr int ThumbPosition = 4;
constexpr int ThumbTrack = 5;
constexpr int Top = 6;
constexpr int Bottom = 7;
constexpr int EndScroll = 8;
} // namespace SB

// Cursor numbers of rolling.
constexpr int crRoll = 4003;
constexpr int crRollUp = 4004;
constexpr int crRollDown = 4005;
QCursor RollCursor(int Number);

class TKCustomScrollBar
{
public:
    TKCustomScrollBar(TKCustomScrollControl *AOwner, QPainter *ACanvas = nullptr);
    virtual ~TKCustomScrollBar();
    TKCustomScrollBar(const TKCustomScrollBar &) = delete;
    TKCustomScrollBar &operator=(const TKCustomScrollBar &) = delete;

    // Takes the range, steps and switches of Source; the position follows
    // through its own setter.
    void Assign(const TKCustomScrollBar &Source);

    void BeginUpdate();
    void EndUpdate();
    void First();
    void Last();
    void Next();
    void Prior();
    virtual void PageDown();
    virtual void PageUp();
    void MoveBy(int Distance);
    virtual void UpdateScrollBar(bool Redraw);

    TKCustomScrollControl *Owner() const { return FOwner; }
    QPainter *Canvas() const { return FCanvas; }
    TKScrollBarKind Kind() const { return FKind; }
    void SetKind(TKScrollBarKind Value);
    int BarKind() const { return FBarKind; }
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int OldPosition() const { return FOldPosition; }
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value) { FSmallChange = Value; }
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int Value) { FLargeChange = Value; }
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool ManualScroll() const { return FManualScroll; }
    void SetManualScroll(bool Value) { FManualScroll = Value; }
    bool Visible() const { return FVisible; }
    TKScrollKind ScrollKind() const { return FScrollKind; }
    void SetScrollKind(TKScrollKind Value) { FScrollKind = Value; }
    int UpdateCount() const { return FUpdateCount; }
    bool Updating() const { return FUpdating; }
    // The largest position the bar can reach with its page in view.
    int MaxPosition() const;

protected:
    friend class TKScrollControl;
    virtual void SetVisible(bool Value);
    void UpdateVisibility();
    void SendScroll(int Code);

    TKCustomScrollControl *FOwner;
    QPainter *FCanvas;
    TKScrollBarKind FKind = kskHorizontal;
    int FBarKind = -1;
    int FMin = 0;
    int FMax = 100;
    int FPageSize = 0;
    int FPosition = 0;
    int FOldPosition = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
    bool FAutoHide = true;
    bool FEnabled = true;
    bool FManualScroll = false;
    bool FVisible = false;
    TKScrollKind FScrollKind = krkIdle;
    int FUpdateCount = 0;
    bool FUpdating = false;
};

// Acts on the window's own scroll bar.
class TKScrollBar : public TKCustomScrollBar
{
public:
    using TKCustomScrollBar::TKCustomScrollBar;
    void UpdateScrollBar(bool Redraw) override;

protected:
    friend class TKScrollControl;
    void SetVisible(bool Value) override;
};

class TKCustomScrollControl : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TKCustomScrollControl(QWidget *Parent = nullptr);
    ~TKCustomScrollControl() override;

    QRect HorzScrollClipRect;
    QRect VertScrollClipRect;
    bool MouseEnteredControl = false;
    int UpdateCount() const { return FUpdateCount; }

    virtual int GetHorzScrollDelta(int OldPos, int NewPos) { return 0; }
    virtual int GetVertScrollDelta(int OldPos, int NewPos) { return 0; }
    virtual void ScrollContent(TKCustomScrollBar *Bar, int DeltaX, int DeltaY);
    // A scroll request as a click on the bar of Kind sends it.
    virtual void ScrollMessage(TKScrollBarKind Kind, int Code) {}

    // The window's scroll bar behind a bar object.
    QScrollBar *SystemBar(TKScrollBarKind Kind) const;
    void ShowSystemBar(TKScrollBarKind Kind, bool Show);
    void EnableSystemBar(TKScrollBarKind Kind, bool Enable);

    int ClientWidth() const;
    int ClientHeight() const;
    QRect ClientRect() const;

protected:
    friend class TKCustomScrollBar;
    friend class TKScrollBar;
    virtual void DoAfterScroll(TKScrollBarKind Kind) {}
    virtual void DoBeforeScroll(TKScrollBarKind Kind) {}
    virtual void ScrollBarVisibleChanged(TKCustomScrollBar *ScrollBar, bool Visible) {}
    virtual void ScrollWindowContent(TKCustomScrollBar *Bar, int DeltaX, int DeltaY);
    // The bars are driven by the bar objects; the area's own offset is unused.
    void scrollContentsBy(int, int) override {}
    bool event(QEvent *Event) override;

    int FUpdateCount = 0;

private:
    void SettleSystemBars();

    // Layouts of the area running: a bar shown or hidden from within one
    // (the viewport's resize) is outvoted by that layout's second pass.
    int FBarLayoutDepth = 0;
    bool FBarsStale = false;
};

using TKScrollEvent = std::function<void(QObject *Sender, int Position)>;
using TKScrollBarVisibleChangeEvent =
    std::function<void(QObject *Sender, TKCustomScrollBar *AScrollBar, bool Visible)>;

class TKScrollControl : public TKCustomScrollControl
{
    Q_OBJECT
public:
    explicit TKScrollControl(QWidget *Parent = nullptr);
    ~TKScrollControl() override;

    TKScrollBar *HorzScrollBar() const { return FHorzScrollBar; }
    TKScrollBar *VertScrollBar() const { return FVertScrollBar; }
    void SetHorzScrollBar(const TKCustomScrollBar &Value) { FHorzScrollBar->Assign(Value); }
    void SetVertScrollBar(const TKCustomScrollBar &Value) { FVertScrollBar->Assign(Value); }
    TKScrollBars ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TKScrollBars Value);
    TKScrollStyle ScrollStyle{krsRoll};
    TKViewState ViewState() const { return FViewState; }
    TKRollDirection RollDirection() const { return FRollDirection; }
    QPoint RollPoint() const { return FRollPoint; }
    TKRollShadow *RollShadow() const { return FRollShadow; }
    QTimer *RollTimer() const { return FRollTimer; }

    virtual void BeginUpdate();
    virtual void EndUpdate();

    void ScrollMessage(TKScrollBarKind Kind, int Code) override;

    TKScrollEvent OnHorizontalScroll;
    TKScrollEvent OnVerticalScroll;
    TKScrollBarVisibleChangeEvent OnScrollBarVisibleChange;

protected:
    void ScrollBarVisibleChanged(TKCustomScrollBar *ScrollBar, bool Visible) override;
    // One tick of rolling with the pointer at CursorY (viewport coordinates).
    void RollTick(int CursorY);
    void RollMove(int Y);
    void StopRolling();

    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    // A control hidden while the middle button is held gets no release.
    void hideEvent(QHideEvent *Event) override;

private:
    void BarAction(TKScrollBarKind Kind, int Action);

    TKScrollBar *FHorzScrollBar = nullptr;
    TKScrollBar *FVertScrollBar = nullptr;
    TKScrollBars FScrollBars = TKScrollBars::ssNone;
    TKViewState FViewState;
    TKRollDirection FRollDirection;
    QPoint FRollPoint;
    TKRollShadow *FRollShadow = nullptr;
    QTimer *FRollTimer = nullptr;
    bool FOverrideCursor = false;
};
