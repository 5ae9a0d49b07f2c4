// The focus halo: a soft coloured glow round a control, shown in a
// click-through, never-activated, top-most translucent window. The halo
// follows the control's size and its form's moves, and hides when the focus
// goes elsewhere.
#pragma once

#include "Graphics/OrbelTypes.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class TKHaloWindow;

class TKControlFocus : public QObject
{
    Q_OBJECT
public:
    explicit TKControlFocus(QObject *AOwner = nullptr);
    ~TKControlFocus() override;

    int Border = 15;
    // 0: a filled rounded rectangle; above 0: its outline this wide.
    int Thickness = 0;
    TColor Color = clHighlight;
    quint8 Opacity = 64;
    int Radius = 15;
    // Standard deviation of the blur; below 0.01 no blur.
    double Blur = 2.0;
    // Cuts the control's own rectangle out of the halo.
    bool Clipped = false;

    QWidget *Control() const { return FControl; }
    // Surrounds AControl, or with ARect (control coordinates) that part of it.
    // The current control again changes nothing.
    void SetFocus(QWidget *AControl, const QRect *ARect = nullptr);
    // Rebuilds the halo for the control or for NewRect (screen coordinates),
    // places and shows it.
    void Update(const QRect *NewRect = nullptr);
    // To NewPoint (screen), or centred on the control.
    void Move(const QPoint *NewPoint = nullptr);
    bool Visible() const;
    void SetVisible(bool Value);
    // The halo window.
    QWidget *Handle() const;

    // The grey mask of a W x H halo: black, the rounded rectangle white, then
    // blurred; (W + c + Thickness) x (H + c + Thickness) with c = Round(4 Blur) + 1.
    // Where the rounded rectangle lies in that mask.
    static QRect HaloShapeRect(int W, int H, int Thickness, double Blur);
    static QImage BuildMask(int W, int H, int Thickness, int Radius, double Blur);
    // Colour by mask value: 0 transparent, up to 160 the colour scaled by the
    // mask, above it the full colour; alpha is the mask value (premultiplied).
    static QImage MaskToAlphaMap(const QImage &Mask, TColor Color);
    // Separable Gaussian blur of a grey image; edges repeat the edge pixel.
    static void GaussianBlur(QImage &Gray, double Sigma);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Watch(QWidget *Control, bool On);
    QRect ControlScreenRect() const;

    QPointer<QWidget> FControl;
    QPointer<QWidget> FWatchedWindow;
    // The halo belongs to the watched control's window and dies with it;
    // Halo makes a new one when needed.
    QPointer<TKHaloWindow> FWindow;
    TKHaloWindow *Halo();
    int FLeftOffset = 0, FTopOffset = 0, FRightOffset = 0, FBottomOffset = 0;
    QMetaObject::Connection FFocusConnection;
};
