/*
 * Shows a frameless wait box whose progress is driven by the code doing the long work. The
 * constructor builds the child widgets, and Start sets the texts and range, lays the parts out,
 * places the window and shows it. NextStep and SetPosition then move the bar, whose value is the
 * single source of the "n of m" counter. Each of these calls ends in repaint, which draws at once
 * instead of waiting for an event loop that the running work may not return to.
 */
#include "Shell/KalmoraProgressWaitDialog.h"

#include "DisplayScale.h"
#include "Shell/KalmoraImageTable.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace KalmoraProgressWaitDialogLocal {
int Scaled(int v, double s)
{
    return ScaleByFactor(v, float(s));
}
} // namespace KalmoraProgressWaitDialogLocal

TKalmoraProgressWaitDialogForm::TKalmoraProgressWaitDialogForm(QWidget *AParent, double AScale)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FScale(AScale)
{
    setObjectName(QStringLiteral("KalmoraProgressWaitDialogForm"));
    // Closing the window also deletes it, so a pointer kept by a caller must not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(KalmoraProgressWaitDialogLocal::Scaled(495, FScale), KalmoraProgressWaitDialogLocal::Scaled(97, FScale));

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("Image1"));
    FImage->setGeometry(KalmoraProgressWaitDialogLocal::Scaled(12, FScale), KalmoraProgressWaitDialogLocal::Scaled(24, FScale), KalmoraProgressWaitDialogLocal::Scaled(36, FScale), KalmoraProgressWaitDialogLocal::Scaled(32, FScale));
    // The picture at the left says that the program is busy.
    const int side = KalmoraProgressWaitDialogLocal::Scaled(32, FScale);
    QImage busy = KalmoraThemeIcon(QStringLiteral("chronometer"), side);
    // If the theme has no usable icon of that name, a drawn clock of the same size takes its
    // place.
    if (!KalmoraHasPicture(busy))
        busy = KalmoraGlyphPicture(TKalmoraGlyph::Clock, side);
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setPixmap(QPixmap::fromImage(busy));

    FProgressLabel = new QLabel(this);
    FProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    QFont f(QStringLiteral("Segoe UI"), 11);
    f.setBold(true);
    FProgressLabel->setFont(f);

    FProgress = new QLabel(this);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f9(QStringLiteral("Segoe UI"), 9);
    f9.setBold(true);
    FProgress->setFont(f9);

    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setTextVisible(false);
}

void TKalmoraProgressWaitDialogForm::Start(const QString &Prompt, int Min, int Max, bool ShowProgressBar,
                                           bool ShowProgress)
{
    FProgressLabel->setText(Prompt);
    // A Max below Min is raised to Min, giving a range without steps. With both at 0, Qt shows its
    // moving busy indicator instead of a share done.
    FProgressBar->setRange(Min, qMax(Min, Max));
    FProgressBar->setValue(Min);
    FProgress->clear();
    FProgressBar->setVisible(ShowProgressBar);
    // The counter needs the bar: asking for the counter alone shows neither.
    FProgress->setVisible(ShowProgressBar && ShowProgress);

    const int left = KalmoraProgressWaitDialogLocal::Scaled(60, FScale);
    const int right = width() - KalmoraProgressWaitDialogLocal::Scaled(12, FScale);
    const int top = KalmoraProgressWaitDialogLocal::Scaled(ShowProgressBar ? 20 : 30, FScale);
    FProgressLabel->setGeometry(left, top, right - left, KalmoraProgressWaitDialogLocal::Scaled(24, FScale));
    // At scale 1 the text area runs from 60 to 483. The counter takes the last 120 pixels, from
    // 363, and the bar is 423 - 126 = 297 wide and ends at 357, which leaves a gap of 6 between
    // them.
    FProgress->setGeometry(right - KalmoraProgressWaitDialogLocal::Scaled(120, FScale), top + KalmoraProgressWaitDialogLocal::Scaled(26, FScale), KalmoraProgressWaitDialogLocal::Scaled(120, FScale),
                           KalmoraProgressWaitDialogLocal::Scaled(18, FScale));
    FProgressBar->setGeometry(left, top + KalmoraProgressWaitDialogLocal::Scaled(28, FScale), right - left - KalmoraProgressWaitDialogLocal::Scaled(126, FScale),
                              KalmoraProgressWaitDialogLocal::Scaled(14, FScale));

    // Centred on the main window, else on the screen.
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    // A hidden main window is passed over for the primary screen; with no screen either, the box's
    // own size at the origin is used, which puts it at 0, 0.
    const QRect area = main && main->isVisible() ? main->frameGeometry()
                       : QApplication::primaryScreen()   ? QApplication::primaryScreen()->availableGeometry()
                                                         : QRect(0, 0, width(), height());
    move(area.center() - rect().center());
    show();
    repaint();
}

void TKalmoraProgressWaitDialogForm::NextStep()
{
    // Steps past the maximum change nothing, so a caller that counts too many stays at "5 of 5".
    // The counter is empty until the first step, which reads "1 of 5" for a range of 0 to 5.
    if (FProgressBar->value() < FProgressBar->maximum()) {
        FProgressBar->setValue(FProgressBar->value() + 1);
        FProgress->setText(QStringLiteral("%1 of %2").arg(FProgressBar->value()).arg(FProgressBar->maximum()));
    }
    repaint();
}

void TKalmoraProgressWaitDialogForm::SetPosition(int APosition)
{
    // Positions outside the range are clamped: with 0 to 10, a call with 25 shows "10 of 10".
    FProgressBar->setValue(qBound(FProgressBar->minimum(), APosition, FProgressBar->maximum()));
    FProgress->setText(QStringLiteral("%1 of %2").arg(FProgressBar->value()).arg(FProgressBar->maximum()));
    repaint();
}

void TKalmoraProgressWaitDialogForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The gray line along the top edge stands in for the missing caption bar.
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawLine(0, 0, width() - 1, 0);
}

// Without a caption bar the whole surface drags the window.
void TKalmoraProgressWaitDialogForm::mousePressEvent(QMouseEvent *e)
{
    // Remembers where inside the window the button went down. With the window at 100, 100 and a
    // press at 130, 110 the offset is 30, 10; moving the mouse to 150, 120 then puts the window at
    // 120, 110.
    if (e->button() == Qt::LeftButton)
        FDragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TKalmoraProgressWaitDialogForm::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() & Qt::LeftButton)
        move(e->globalPosition().toPoint() - FDragOffset);
}
