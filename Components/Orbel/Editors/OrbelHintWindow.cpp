/*
 * Shows a small tool-tip window for the control that owns it, without taking the focus, and hides
 * it again when an interval is set and has passed. The setters only store and repaint; Popup works
 * out size and place, shows the window and starts the timer, so message and font must be set
 * before it to count in the height. Hiding a window that has a timer sends the owner a message, on
 * which it can free the window.
 */
#include "Editors/OrbelHintWindow.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Messages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

TKHintWindow::TKHintWindow(QWidget *AOwner)
    : QWidget(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , FOwnerControl(AOwner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    FFont.setFamily(QStringLiteral("Tahoma"));
    FFont.setPointSize(8);
    resize(200, 24);
}

TKHintWindow::~TKHintWindow()
{
    if (FTimer)
        FTimer->stop();
}

float TKHintWindow::ScaleFactor() const
{
    return float(logicalDpiX()) / 96.0f;
}

int TKHintWindow::Scaled(int Value) const
{
    // At 144 dpi the factor is 1.5, so Scaled(12) is 18.
    return qRound(Value * ScaleFactor());
}

void TKHintWindow::SetHintMessage(const QString &Value)
{
    if (FHintMessage != Value) {
        FHintMessage = Value;
        update();
    }
}

void TKHintWindow::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKHintWindow::SetImageIndex(int Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        update();
    }
}

void TKHintWindow::SetImageLeft(int Value)
{
    if (FImageLeft != Value) {
        FImageLeft = Value;
        update();
    }
}

void TKHintWindow::SetImageTop(int Value)
{
    if (FImageTop != Value) {
        FImageTop = Value;
        update();
    }
}

void TKHintWindow::SetScaleImages(bool Value)
{
    if (FScaleImages != Value) {
        FScaleImages = Value;
        update();
    }
}

void TKHintWindow::SetHintMargin(const QMargins &Value)
{
    if (FHintMargin != Value) {
        FHintMargin = Value;
        update();
    }
}

void TKHintWindow::SetFlat(bool Value)
{
    if (FFlat != Value) {
        FFlat = Value;
        update();
    }
}

void TKHintWindow::SetColor(TColor Value)
{
    if (FColor != Value) {
        FColor = Value;
        update();
    }
}

void TKHintWindow::SetFont(const QFont &Value)
{
    FFont = Value;
    update();
}

void TKHintWindow::Popup(int X, int Y)
{
    int w = width(), h = height();
    if (FAutoSize) {
        w = width() + Scaled(12);
        // The height follows the message, wrapped to the width less 30 scaled pixels and measured
        // without its markup tags. At 96 dpi a window 200 wide becomes 212 and leaves 182 for the
        // text.
        const QRect room(Scaled(30), Scaled(6), qMax(0, w - Scaled(30)), qMax(0, h - Scaled(6)));
        const QRect need = QFontMetrics(FFont).boundingRect(room, Qt::TextWordWrap, StripMarkupTags(FHintMessage));
        h = need.height() + Scaled(12);
    }
    // Only -1 for both asks for a place by the owner; a single -1 is taken as a real coordinate.
    // The height must be settled by now, as the position is worked out with it.
    if (X == -1 && Y == -1) {
        const QPoint p = DropDownPosition(FOwnerControl, Scaled(200), h);
        X = p.x();
        Y = p.y() + FSpacing;
    }
    setGeometry(X, Y, w, h);
    setObjectName(QString());
    show();
    if (FInterval > 0) {
        if (!FTimer) {
            FTimer = new QTimer(this);
            FTimer->setSingleShot(true);
            connect(FTimer, &QTimer::timeout, this, &TKHintWindow::TimerExpired);
        }
        // Starting a running timer begins the count anew, so a second Popup prolongs the hint.
        // Without an interval the window stays until something else hides it.
        FTimer->start(FInterval);
    }
}

void TKHintWindow::AdjustBounds()
{
    const QPoint p = DropDownPosition(FOwnerControl, 200, 48);
    move(p.x(), p.y() + FSpacing);
}

void TKHintWindow::TimerExpired()
{
    hide();
}

void TKHintWindow::showEvent(QShowEvent *Event)
{
    // A tool-tip window stays on top by itself.
    QWidget::showEvent(Event);
}

void TKHintWindow::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    // The window may be hidden before its time is up; a timer left running would then cut short a
    // later showing.
    if (FTimer)
        FTimer->stop();
    // The owner frees the window on this; it must not do so synchronously.
    if (FOwnerControl && FTimer)
        SendMessage(FOwnerControl, WM_HIDEEDITHINT);
}

void TKHintWindow::paintEvent(QPaintEvent *)
{
    if (FPainting)
        return;
    FPainting = true;
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, ColorToQColor(FColor));
    QRect inner;
    if (FFlat)
        DrawRectSides(p, client, cl3DDkShadow, cl3DDkShadow, Sides::All, inner);
    else
        DrawRectSides(p, client, cl3DLight, cl3DDkShadow, Sides::All, inner);

    const bool hasImages = !FImages.isEmpty();
    if (hasImages && FImageIndex >= 0 && FImageIndex < FImages.size()) {
        if (FScaleImages)
            DrawScaledImageListImage(p, FImageLeft, FImageTop, FImages, FImageIndex, true, ScaleFactor());
        else
            p.drawImage(FImageLeft, FImageTop, FImages.at(FImageIndex));
    }

    QRect text = client;
    if (hasImages) {
        // Room is kept by the first picture's width even when FImageIndex is out of range and no
        // picture is drawn.
        const int iw = FImages.first().width();
        text.setLeft(text.left() + (FScaleImages ? ScaleByFactor(iw, ScaleFactor()) : iw));
    } else {
        text.setLeft(text.left() + Scaled(16));
    }
    text = text.marginsRemoved(FHintMargin);

    if (!FHintMessage.trimmed().isEmpty()) {
        p.setFont(FFont);
        p.setPen(ColorToQColor(clInfoText));
        p.setBrush(Qt::NoBrush);
        const int lineHeight = QFontMetrics(FFont).height();
        // The pair comes first in the pattern, so a CR LF counts as one break and not as two with
        // an empty line between.
        const QStringList lines = FHintMessage.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        for (const QString &line : lines) {
            DrawMarkupText(&p, text, line, DT::VCenter | DT::SingleLine);
            text.setTop(text.top() + lineHeight);
        }
    }
    FPainting = false;
}
