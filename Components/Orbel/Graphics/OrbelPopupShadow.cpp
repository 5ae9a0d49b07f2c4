#include "Graphics/OrbelPopupShadow.h"

#include "DisplayScale.h"

#include <QEvent>
#include <QPainter>

TKPopupShadow::TKPopupShadow(QWidget *Popup)
    : QWidget(Popup, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      FPopup(Popup)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (Popup) {
        Popup->installEventFilter(this);
        if (Popup->isVisible())
            Follow();
    }
}

int TKPopupShadow::Size() const
{
    const QWidget *W = FPopup ? FPopup.data() : this;
    return ScaleByFactor(ShadowSize, float(W->logicalDpiX()) / 96.0f);
}

QRect TKPopupShadow::ShadowGeometry() const
{
    if (!FPopup)
        return QRect();
    const int S = Size();
    return FPopup->frameGeometry().translated(S, S);
}

void TKPopupShadow::Follow()
{
    if (!FPopup || !FPopup->isVisible()) {
        hide();
        return;
    }
    const QRect G = ShadowGeometry();
    setGeometry(G);
    // Only the band right of and below the pop-up: the rest lies under it.
    const int S = Size();
    setMask(QRegion(0, 0, G.width(), G.height()) - QRegion(-S, -S, G.width(), G.height()));
    // The mask keeps it off the pop-up, so the stacking order never matters.
    if (!isVisible())
        show();
    update();
}

bool TKPopupShadow::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FPopup) {
        switch (Event->type()) {
        // The band first shows once the pop-up paints, that is once it is on
        // the screen where the window manager put it: following its first
        // placements showed the band, black without a compositor, at the
        // screen's corner for a moment.
        case QEvent::Paint:
            if (!isVisible())
                Follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible())
                Follow();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TKPopupShadow::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.setCompositionMode(QPainter::CompositionMode_Source);
    P.fillRect(rect(), Qt::transparent);
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Line I = 0 is the outer edge, the lightest; the darkest lies next to
    // the pop-up.
    const int S = Size();
    for (int I = 0; I < S; ++I) {
        const QRect R = rect().adjusted(0, 0, -I, -I);
        P.setPen(QColor(0, 0, 0, 12 + 48 * (I + 1) / S));
        P.drawLine(R.right(), R.top() + S, R.right(), R.bottom());
        P.drawLine(R.left() + S, R.bottom(), R.right() - 1, R.bottom());
    }
}
