#include "Shell/KalmoraSplashScreen.h"

#include "Application/OrbelVersionInfo.h"
#include "Colors.h"
#include "Containers/OrbelShape.h"

#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {
constexpr int SplashWidth = 370;
constexpr int SplashHeight = 292;
// Frame height plus padded border of a sizeable window: the strip that drags.
constexpr int FrameHeight = 4;
// Together with FrameHeight this gives a strip of 8 pixels, so a press at y 0 to 7 starts a drag.
constexpr int PaddedBorder = 4;

QLabel *MakeLabel(QWidget *AParent, const char *AName, int APointSize, bool ABold, const QColor &AColor)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(QLatin1String(AName));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(APointSize);
    f.setBold(ABold);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, AColor);
    label->setPalette(pal);
    return label;
}
}

TKalmoraSplashForm::TKalmoraSplashForm(QWidget *AParent)
    : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("KalmoraSplashForm"));
    setFixedSize(SplashWidth, SplashHeight);
    // One pixel at the top for the line along the top edge.
    setContentsMargins(0, 1, 0, 0);

    // Created before the labels because later siblings stack above earlier ones; created after
    // them, it would cover them.
    Background = new TKShape(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->SetPenColor(clNone);
    Background->SetPenWidth(0);
    Background->SetBrushColor(clWhite);
    Background->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The low byte is red, so this is red 76, green 86, blue 106.
    const QColor slate = ColorToQColor(0x6A564C);
    const QColor grey = ColorToQColor(clGrayText);

    lblCopyright = MakeLabel(this, "lblCopyright", 8, false, grey);
    lblCopyright->setGeometry(16, 12, SplashWidth - 32, 36);
    lblCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    imgKalmoraLogo = new QLabel(this);
    imgKalmoraLogo->setObjectName(QStringLiteral("imgKalmoraLogo"));
    // Drawn before the label is placed, because the width depends on the measured text and the
    // centring needs it.
    const QImage logo = LogoImage();
    imgKalmoraLogo->setPixmap(QPixmap::fromImage(logo));
    imgKalmoraLogo->setGeometry((SplashWidth - logo.width()) / 2, 92, logo.width(), logo.height());

    lblInitialization = MakeLabel(this, "lblInitialization", 9, false, slate);
    lblInitialization->setText(QStringLiteral("Connecting to ..."));
    lblInitialization->setGeometry(16, SplashHeight - 64, SplashWidth - 32, 20);

    lblVersionInfo = MakeLabel(this, "lblVersionInfo", 8, false, grey);
    lblVersionInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersionInfo->setGeometry(16, SplashHeight - 32, SplashWidth - 32, 18);

    // Without this a press on a label would go to the label first instead of straight to the
    // form's drag handlers.
    for (QLabel *l : {lblCopyright, lblInitialization, lblVersionInfo, imgKalmoraLogo})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);

    VersionInfo = new TKVersionInfo(this);
    lblCopyright->setText(CopyrightText(QDate::currentDate().year()));
    SetVersion(VersionInfo->FileVersion(), VersionInfo->Comment());

    // With no screen the window keeps its default position. The available area leaves out task
    // bars and docks.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TKalmoraSplashForm::~TKalmoraSplashForm() = default;

QString TKalmoraSplashForm::VersionText(const QString &AFileVersion, const QString &AComment)
{
    QString text = QStringLiteral("Version %1").arg(AFileVersion);
    if (!AComment.isEmpty())
        text += QStringLiteral(" (") + AComment + QLatin1Char(')');
    return text;
}

QString TKalmoraSplashForm::CopyrightText(int AYear)
{
    return QStringLiteral("Copyright \u00A9 %1 Kalmora. All rights reserved.").arg(AYear) + QLatin1Char('\n') +
           QStringLiteral("Records and practice management for therapy clinics.");
}

QImage TKalmoraSplashForm::LogoImage()
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(34);
    f.setBold(true);
    const QString name = QStringLiteral("Kalmora");
    // The word is measured: a stand-in font may be wider than the designed one.
    const int textWidth = QFontMetrics(f).horizontalAdvance(name) + 4;
    // The badge ends at x 64 and the word starts at 74, which leaves a gap of 10 pixels.
    QImage img(74 + textWidth, 72, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ColorToQColor(0xAC815E);
    const QColor slate = ColorToQColor(0x6A564C);
    // A rounded badge with a stroke-drawn letter.
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(4, 6, 60, 60), 14, 14);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(24, 20), QPointF(24, 52));
    p.drawPolyline(QPolygonF({QPointF(46, 20), QPointF(27, 36), QPointF(46, 52)}));
    p.setFont(f);
    p.setPen(slate);
    p.drawText(QRectF(74, 0, textWidth, 72), Qt::AlignLeft | Qt::AlignVCenter, name);
    return img;
}

void TKalmoraSplashForm::SetVersion(const QString &AFileVersion, const QString &AComment)
{
    lblVersionInfo->setText(VersionText(AFileVersion, AComment));
}

void TKalmoraSplashForm::ShowProgress(const QString &AText)
{
    lblInitialization->setText(AText);
    // repaint draws immediately, where update would wait for an event loop that may not be
    // running. A hidden form needs no painting, as the label already holds the text for the first
    // show.
    if (isVisible())
        repaint();
}

int TKalmoraSplashForm::DragStripHeight() const
{
    return FrameHeight + PaddedBorder;
}

void TKalmoraSplashForm::resizeEvent(QResizeEvent *AEvent)
{
    // Qt holds back resize events until a window is shown, so setFixedSize in the constructor does
    // not get here before Background exists.
    QWidget::resizeEvent(AEvent);
    // Inside the thin frame, below the one-pixel line of the top edge.
    Background->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void TKalmoraSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(ColorToQColor(clBtnShadow));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1. The
    // frame stays visible because Background is inset by a pixel.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(ColorToQColor(clGrayText));
    // Drawn after the frame, so it replaces the frame's colour along the top edge.
    p.drawLine(0, 0, width() - 1, 0);
}

void TKalmoraSplashForm::mousePressEvent(QMouseEvent *AEvent)
{
    // The top strip stands in for the caption bar.
    if (AEvent->button() == Qt::LeftButton && AEvent->position().y() < DragStripHeight()) {
        FDragging = true;
        // Keeps the pointer's distance from the window corner. With the window at (500, 300) and a
        // press at (620, 304) the offset is (120, 4); moving to (650, 310) puts the window at
        // (530, 306).
        FDragOffset = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
        AEvent->accept();
        return;
    }
    QWidget::mousePressEvent(AEvent);
}

void TKalmoraSplashForm::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (FDragging) {
        move(AEvent->globalPosition().toPoint() - FDragOffset);
        AEvent->accept();
        return;
    }
    QWidget::mouseMoveEvent(AEvent);
}

void TKalmoraSplashForm::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // Releasing any button ends the drag, not just the left one.
    FDragging = false;
    QWidget::mouseReleaseEvent(AEvent);
}
