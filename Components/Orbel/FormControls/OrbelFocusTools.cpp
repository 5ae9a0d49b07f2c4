/*
 * Draws a soft coloured frame around a control in a separate top-level window that ignores input.
 * SetFocus picks the control and watches it and its window; Update then builds a grey mask, blurs
 * it, tints it into an alpha map and hands that to the halo window, and Move places and shows it.
 * Afterwards the event filter follows resizes and window moves, while the application's focus
 * signal hides and shows the halo.
 */
#include "FormControls/OrbelFocusTools.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

// A click-through window that never takes the focus, so showing it leaves the framed control
// active. It paints Map as it is; whoever changes Map must also resize and update the window.
class TKHaloWindow : public QWidget
{
public:
    TKHaloWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("ORBEL_CONTROLFOCUSCLASS"));
    }
    QImage Map;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Source mode replaces the pixels together with their alpha instead of blending the map
        // over what was there.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, Map);
    }
};

TKControlFocus::TKControlFocus(QObject *AOwner) : QObject(AOwner), FWindow(new TKHaloWindow)
{
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
        if (!FControl)
            return;
        // Shown while the focus stays in this program on the control itself,
        // again when it comes back.
        SetVisible(Now && (Now == FControl || FControl->isAncestorOf(Now)));
    });
}

TKControlFocus::~TKControlFocus()
{
    // The focus connection goes first: a late signal could reach SetVisible, whose call to Halo
    // would create a window again.
    disconnect(FFocusConnection);
    Watch(FControl, false);
    delete FWindow.data();
}

QWidget *TKControlFocus::Handle() const
{
    return FWindow;
}

// Creates the window on demand, so callers here get a valid one, whereas Handle may return null.
TKHaloWindow *TKControlFocus::Halo()
{
    if (!FWindow)
        FWindow = new TKHaloWindow;
    return FWindow;
}

void TKControlFocus::Watch(QWidget *Control, bool On)
{
    if (!Control)
        return;
    if (On) {
        Control->installEventFilter(this);
        // The window is remembered because the filter has to come off this same one later, even if
        // the control has moved to another window by then.
        FWatchedWindow = Control->window();
        AttachPopupWindow(Halo(), Control);
        if (FWatchedWindow && FWatchedWindow != Control)
            FWatchedWindow->installEventFilter(this);
    } else {
        Control->removeEventFilter(this);
        if (FWatchedWindow)
            FWatchedWindow->removeEventFilter(this);
        FWatchedWindow = nullptr;
    }
}

// ARect is in the control's own coordinates and is mapped to the screen here. Passing the current
// control again does nothing, even with another rectangle; null ends the framing. The old control
// is unwatched before FControl changes.
void TKControlFocus::SetFocus(QWidget *AControl, const QRect *ARect)
{
    if (AControl == FControl)
        return;
    Watch(FControl, false);
    FControl = AControl;
    if (FWindow)
        FWindow->hide();
    if (!AControl)
        return;
    Watch(AControl, true);
    if (!ARect) {
        Update();
        return;
    }
    const QPoint origin = AControl->mapToGlobal(QPoint(0, 0));
    const QRect r(origin + ARect->topLeft(), ARect->size());
    Update(&r);
}

// Needs a non-null FControl; callers check first.
QRect TKControlFocus::ControlScreenRect() const
{
    return QRect(FControl->mapToGlobal(QPoint(0, 0)), FControl->size());
}

// Blurs in place, rows first and then columns, which equals a two-dimensional Gaussian at far less
// cost. Gray must hold one byte per pixel and Sigma must not be 0.
void TKControlFocus::GaussianBlur(QImage &Gray, double Sigma)
{
    std::vector<double> k(201);
    double sum = 0;
    for (int i = 0; i <= 200; ++i) {
        const double x = (i - 100) / Sigma;
        k[i] = std::exp(-x * x / 2);
        sum += k[i];
    }
    for (double &v : k)
        v /= sum;
    // Shrink the kernel while both cut-off tails together weigh under half a
    // grey step.
    int r = 100;
    double tails = 0;
    while (r > 1) {
        // With Sigma 1 the weights from 4 outward total about 0.0003, under the limit of 1/510,
        // while adding those at 3 passes it; r ends at 3, leaving 7 weights. They are then
        // normalised again to sum to 1.
        const double next = tails + k[100 - r] + k[100 + r];
        if (next >= 1.0 / 510)
            break;
        tails = next;
        --r;
    }
    std::vector<double> kk(2 * r + 1);
    double s2 = 0;
    for (int i = -r; i <= r; ++i)
        s2 += kk[i + r] = k[100 + i];
    for (double &v : kk)
        v /= s2;
    const int w = Gray.width(), h = Gray.height();
    std::vector<quint8> line(qMax(w, h)), out(qMax(w, h));
    auto pass = [&](int n, auto get, auto set) {
        for (int i = 0; i < n; ++i) {
            double acc = 0;
            // Pixels beyond either end repeat the border pixel. Results go to a second buffer, so
            // each sum reads unblurred input from the current pass.
            for (int j = -r; j <= r; ++j)
                acc += kk[j + r] * line[qBound(0, i + j, n - 1)];
            // The epsilon keeps a white run white despite rounding in the weights.
            out[i] = quint8(qBound(0, int(acc + 1e-6), 255));
        }
        for (int i = 0; i < n; ++i)
            set(i, out[i]);
        (void)get;
    };
    for (int y = 0; y < h; ++y) {
        quint8 *row = Gray.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = row[x];
        pass(w, 0, [&](int i, quint8 v) { row[i] = v; });
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[y] = Gray.scanLine(y)[x];
        pass(h, 0, [&](int i, quint8 v) { Gray.scanLine(i)[x] = v; });
    }
}

QRect TKControlFocus::HaloShapeRect(int W, int H, int Thickness, double Blur)
{
    const int c = int(std::lround(Blur * 4)) + 1;
    const int a = Thickness + c / 2;
    // Both corners are inclusive, so the shape is W - Thickness wide whatever the blur. For W 100,
    // Thickness 2 and Blur 1, c is 5, a is 4 and the right edge is 101: 98 px.
    return QRect(QPoint(a, a), QPoint(W + c / 2 - 1, H + c / 2 - 1));
}

QImage TKControlFocus::BuildMask(int W, int H, int Thickness, int Radius, double Blur)
{
    // Must match the c in HaloShapeRect, or the shape sits off centre in the mask. The example
    // there gives a mask 100 + 5 + 2 = 107 px wide.
    const int c = int(std::lround(Blur * 4)) + 1;
    QImage mask(W + c + Thickness, H + c + Thickness, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter p(&mask);
        const QRect r = HaloShapeRect(W, H, Thickness, Blur);
        QPainterPath path;
        // Radius acts as a corner diameter, hence the halving.
        path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height()), Radius / 2.0, Radius / 2.0);
        if (Thickness < 1) {
            p.fillPath(path, Qt::white);
        } else {
            p.setPen(QPen(Qt::white, Thickness));
            p.drawPath(path);
        }
    }
    // The threshold also keeps a Sigma of 0 out of the division in GaussianBlur.
    if (Blur >= 0.01)
        GaussianBlur(mask, Blur);
    return mask;
}

QImage TKControlFocus::MaskToAlphaMap(const QImage &Mask, TColor Color)
{
    const QColor q = ColorToQColor(Color);
    QImage map(Mask.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < Mask.height(); ++y) {
        const quint8 *in = Mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(map.scanLine(y));
        for (int x = 0; x < Mask.width(); ++x) {
            const int v = in[x];
            // Up to 160 the colour is scaled by the alpha: red 200 at 128 gives 100. Above that it
            // stays at full strength, capped by the alpha: at 180 it gives 180 where scaling would
            // give 141.
            if (v == 0)
                out[x] = 0;
            else if (v <= 160)
                out[x] = qRgba(int(std::lround(q.red() * v / 255.0)), int(std::lround(q.green() * v / 255.0)),
                               int(std::lround(q.blue() * v / 255.0)), v);
            else // premultiplied pixels keep channels at or under alpha
                out[x] = qRgba(qMin(q.red(), v), qMin(q.green(), v), qMin(q.blue(), v), v);
        }
    }
    return map;
}

void TKControlFocus::Update(const QRect *NewRect)
{
    if (!FControl)
        return;
    const QRect ctrl = ControlScreenRect();
    const QRect target = NewRect ? *NewRect : ctrl;
    const int w = target.width() + Border + Thickness, h = target.height() + Border + Thickness;
    TKHaloWindow *halo = Halo();
    halo->Map = MaskToAlphaMap(BuildMask(w, h, Thickness, Radius, Blur), Color);
    halo->resize(halo->Map.size());
    halo->setWindowOpacity(Opacity / 255.0);
    if (Clipped) {
        const QSize m = halo->Map.size(), s = target.size();
        // An odd difference is rounded up: a 107 px map around a 94 px target leaves 13, so the
        // hole starts at 7. It keeps the halo from covering the target itself.
        const int px = (m.width() - s.width()) % 2 != 0 ? 1 : 0, py = (m.height() - s.height()) % 2 != 0 ? 1 : 0;
        const QRect hole((m.width() - s.width() + px) / 2, (m.height() - s.height() + py) / 2, s.width(), s.height());
        halo->setMask(QRegion(QRect(QPoint(), m)).subtracted(QRegion(hole)));
    } else {
        halo->clearMask();
    }
    if (NewRect) {
        // Half of each edge's shift is stored, and Move adds opposite halves to get the shift of
        // the centre: left +10 and right -20 give 5 - 10 = -5. Without a rectangle the halo
        // centres on the control.
        FLeftOffset = (target.left() - ctrl.left()) / 2;
        FTopOffset = (target.top() - ctrl.top()) / 2;
        FRightOffset = (target.right() - ctrl.right()) / 2;
        FBottomOffset = (target.bottom() - ctrl.bottom()) / 2;
    } else {
        FLeftOffset = FTopOffset = FRightOffset = FBottomOffset = 0;
    }
    halo->update();
    Move();
}

void TKControlFocus::Move(const QPoint *NewPoint)
{
    TKHaloWindow *halo = Halo();
    if (NewPoint) {
        halo->move(*NewPoint);
    } else if (FControl) {
        const QRect c = ControlScreenRect();
        // Halves round to even, so an odd difference of -17 centres at -8.
        const int x = c.left() + int(std::nearbyint((c.width() - halo->width()) / 2.0)) + FLeftOffset + FRightOffset;
        const int y = c.top() + int(std::nearbyint((c.height() - halo->height()) / 2.0)) + FTopOffset + FBottomOffset;
        halo->move(x, y);
    }
    // Every path ends by showing the window, so a caller that must not reveal a hidden halo has to
    // test Visible() first, as eventFilter does.
    halo->show();
}

bool TKControlFocus::Visible() const
{
    return FWindow && FWindow->isVisible();
}

void TKControlFocus::SetVisible(bool Value)
{
    // Without a control there is nothing to frame, so a request to show turns into a hide.
    if (!FControl)
        Value = false;
    if (Value != Visible())
        Halo()->setVisible(Value);
}

bool TKControlFocus::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FControl && Event->type() == QEvent::Resize && Visible())
        Update();
    else if (Watched == FControl && Event->type() == QEvent::Destroy) {
        // Cleared at once, so later signals and moves do not map coordinates through a dying
        // control.
        FControl = nullptr;
        if (FWindow)
            FWindow->hide();
    } else if (Watched == FWatchedWindow && Event->type() == QEvent::Move && Visible())
        Move();
    return QObject::eventFilter(Watched, Event);
}
