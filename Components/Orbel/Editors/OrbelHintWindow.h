// A small top-most popup under a control with an optional picture and a few
// lines of mini-markup text; it never takes the focus and hides itself after
// Interval milliseconds. The edits show their focus hint in one.
#pragma once

#include "Graphics/OrbelTypes.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

// Sent to the owner control when the window hides after its timer was created.
constexpr int WM_HIDEEDITHINT = 0x069E;
// Posted to an edit to show its focus hint.
constexpr int WM_SHOWEDITHINT = 0x069D;

class TKHintWindow : public QWidget
{
    Q_OBJECT
public:
    // AOwner: the control the window pops up under (and belongs to).
    explicit TKHintWindow(QWidget *AOwner = nullptr);
    ~TKHintWindow() override;

    // Sizes, places (X and Y both -1: under the owner) and shows the window,
    // and starts the hide timer. Screen coordinates.
    void Popup(int X, int Y);
    // Places the window under the owner as Popup(-1, -1) would, keeping its size.
    void AdjustBounds();

    QString HintMessage() const { return FHintMessage; }
    void SetHintMessage(const QString &Value);
    // An image list: equally sized pictures. Empty means none.
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int ImageLeft() const { return FImageLeft; }
    void SetImageLeft(int Value);
    int ImageTop() const { return FImageTop; }
    void SetImageTop(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    QMargins HintMargin() const { return FHintMargin; }
    void SetHintMargin(const QMargins &Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }
    // 0 or less keeps the window up until it is hidden from outside.
    int Interval() const { return FInterval; }
    void SetInterval(int Value) { FInterval = Value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    QFont Font() const { return FFont; }
    void SetFont(const QFont &Value);

    QWidget *OwnerControl() const { return FOwnerControl; }
    // The hide timer; null until the window was first shown with an Interval.
    QTimer *HideTimer() const { return FTimer; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    int Scaled(int Value) const;
    float ScaleFactor() const;
    void TimerExpired();

    QPointer<QWidget> FOwnerControl;
    QString FHintMessage;
    QList<QImage> FImages;
    int FImageIndex = -1;
    int FImageLeft = 6;
    int FImageTop = 4;
    bool FScaleImages = true;
    QMargins FHintMargin{16, 6, 4, 4};
    int FSpacing = 2;
    int FInterval = 4000;
    bool FFlat = false;
    bool FAutoSize = true;
    TColor FColor = clInfoBk;
    QFont FFont;
    QTimer *FTimer = nullptr;
    bool FPainting = false;
};
