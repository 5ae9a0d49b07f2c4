// A message in a balloon that points with a stem at a control, a rectangle or
// a point: an optional bold header, an optional image, the text and a close
// button, for a set time. The balloon flips to stay on the work area, follows
// its form when the form moves, and closes when the focus leaves the control.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QMouseEvent;
class QTimer;
class TKBalloonWindowEx;

enum TKBalloonPosition { bpAuto, bpLeftDown, bpRightDown, bpLeftUp, bpRightUp };
enum TKAnimationStyle {
    atNone, atSlide, atRoll, atRollHorNeg, atRollHorPos, atRollVerNeg, atRollVerPos,
    atSlideHorNeg, atSlideHorPos, atSlideVerNeg, atSlideVerPos, atCenter, atBlend
};
enum TKBallonOption { boShowCloseBtn, boCustomAnimation, boAllowHTMLTag, boCustomDraw };
using TKBalloonOptions = TKEnumSet<TKBallonOption>;

using TCloseQueryEvent = std::function<void(QObject *Sender, bool &CanClose)>;

class TKBalloonHint : public QObject
{
    Q_OBJECT
public:
    explicit TKBalloonHint(QObject *AOwner = nullptr);
    ~TKBalloonHint() override;

    // At ACtrl, or at ARect within it (control coordinates); VisibleTime in
    // milliseconds, 0 or less stays until closed.
    void ActivateHint(QWidget *ACtrl, const QRect *ARect, const QString &AHint, int AImageIndex,
                      const QString &AHeader, int VisibleTime);
    void ActivateHint(QWidget *ACtrl, const QRect *ARect, const QString &AHint, const QString &AHeader,
                      int VisibleTime);
    // At a point in AAnchorWindow's client coordinates.
    void ActivateHintPos(QWidget *AAnchorWindow, const QPoint &AAnchorPosition, const QString &AHeader,
                         const QString &AHint, int VisibleTime, int AImageIndex = -1);
    // Under the middle of a screen rectangle.
    void ActivateHintRect(const QRect &ARect, const QString &AHeader, const QString &AHint, int VisibleTime,
                          int AImageIndex = -1);
    void CancelHint();
    bool Active() const { return FActive; }
    // What the last activation shows.
    const QString &Header() const { return FHeader; }
    const QString &Hint() const { return FHint; }
    int ShownImageIndex() const { return FImageIndex; }

    TKBalloonOptions Options{boShowCloseBtn};
    TKBalloonPosition BalloonPosition = bpAuto;
    TKAnimationStyle AnimationStyle = atBlend;
    int AnimationTime = 100;
    QList<QImage> Images;
    int ImageIndex = -1;
    bool ScaleImages = true;
    double ScaleFactor = 1.0;
    int RoundCircleSize = 6;
    // The balloon is filled in this colour.
    TColor Color = clInfoBk;
    TColor BorderColor = clBlack;
    // Wrap width of header and text; 0: the width of the anchor's screen
    // (less the balloon's frame, so that it fits on it).
    int MaxWidth = 0;

    // Rescales the corner radius when the form's scale changes from D to M.
    void ChangeScale(int M, int D);
    // Value at ScaleFactor.
    int ScaleValue(int Value) const;
    // True when a line break (LF, VT, FF, CR, CR LF, U+2028, U+2029) is
    // followed by more text.
    static bool IsMultiLineText(const QString &Text);

    TNotifyEvent OnBalloonClick;
    TNotifyEvent OnDblClick;
    // The balloon's mouse events, with the component as the sender.
    std::function<void(QObject *Sender, QMouseEvent *Event)> OnMouseDown, OnMouseMove, OnMouseUp;
    TCloseQueryEvent OnCloseBtnClick;
    TNotifyEvent OnClose;

    // Where the last balloon went (after the flips) and its window.
    TKBalloonPosition CurrentPosition() const { return FPosition; }
    QWidget *Window() const;
    QTimer *HideTimer() const { return FTimer; }

    // Moves R (the window rect, placed for Position) so that it stays on the
    // work area, flipping Position as needed. D is the stem's distance from
    // the body's corner, SwitchHeight the anchor's height.
    static void PlaceBalloon(QRect &R, TKBalloonPosition &Position, const QRect &WorkArea, int D, int SwitchHeight);
    // The shift that puts the stem's tip of a W x H window on the anchor.
    static QPoint StemOffset(TKBalloonPosition Position, int W, int H, int D, int SwitchHeight);
    static QPoint StemTip(TKBalloonPosition Position, const QRect &R, int D);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    friend class TKBalloonWindowEx;
    void Show(const QPoint &AnchorScreen, int VisibleTime);
    // Stays on top while this application is active; behind other programs'
    // windows otherwise.
    void KeepOnTop(bool OnTop);
    // Hidden while its form is minimised, back when the form is restored.
    void FollowAnchorState();
    void CloseButtonClicked();

    bool FActive = false;
    TKBalloonPosition FPosition = bpAuto;
    QPointer<QWidget> FControl;
    QPointer<QWidget> FAnchorWindow;
    QPoint FAnchorPosition;  // the balloon's top-left in the anchor window
    QPoint FStemPoint;
    int FSwitchHeight = 0;
    QString FHeader, FHint;
    int FImageIndex = -1;
    // The balloon belongs to the window it points into and dies with it;
    // the next activation makes a new one.
    QPointer<TKBalloonWindowEx> FWindow;
    TKBalloonWindowEx *BalloonWindow();
    QTimer *FTimer = nullptr;
    QMetaObject::Connection FFocusConnection;
};
