/*
 * Builds a frameless about window and makes its body do the work of the missing title bar and
 * frame. The constructor creates the labels, then the button, then the layout that takes them in;
 * the logo alone stays outside the layout and is centred by hand on show, resize and DPI change.
 * Mouse presses are tested first for an edge that sizes and then for a spot that drags, while
 * clicks on links reach the event filter and open in the desktop's handler. The window state and
 * border style decide both the drag strips and the top margin.
 */
#include "Shell/KalmoraAboutModule.h"

#include "Application/OrbelVersionInfo.h"
#include "Graphics/OrbelGradient.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDate>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The web page is kept without a scheme, which LinkTarget adds, while the university address
// carries its own and is opened as it stands.
const QString WebPage = QStringLiteral("www.kalmora.example");
const QString SupportEmail = QStringLiteral("support@kalmora.example");
const QString SalesEmail = QStringLiteral("sales@kalmora.example");
const QString UniversityUrl = QStringLiteral("https://learn.kalmora.example");

// The transparent background lets the white of Shape1 behind the labels show through.
QLabel *MakeLabel(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(QString::fromLatin1(AName));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}
} // namespace

// Returns at the first address off the loopback. The first loopback address is only remembered on
// the way, so it is the answer when the whole list holds nothing better.
QString KalmoraLocalIPv4Address()
{
    QString loopback;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!address.isLoopback())
            return address.toString();
        if (loopback.isEmpty())
            loopback = address.toString();
    }
    return loopback;
}

TKalmoraAboutModuleForm::TKalmoraAboutModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraAboutModuleForm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    SetKeyPreview(true);
    TitleBar->hide();
    // Sizeable at its edges, the title bar hidden: the body is the drag surface.
    SetBorderStyle(bsSizeable);
    resize(470, 330);

    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    Shape1->setPalette(pal);
    // Lowered so that this background, which resizeEvent stretches over the whole form, lies
    // beneath the labels and the button.
    Shape1->lower();
    // The pointer shows where the frameless window sizes.
    Shape1->setMouseTracking(true);
    // Without tracking, move events come only while a button is held, and the sizing cursors would
    // not appear on a plain hover.
    setMouseTracking(true);
    CreateHeadingLabels();
    CreateContactLabels();

    btnOK = new QPushButton(QStringLiteral("Close"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    LayOutLabels();

    OnShow = [this](QObject *) { KCustomModuleFormShow(); };
}

// The logo, the version, the address and the copyright.
void TKalmoraAboutModuleForm::CreateHeadingLabels()
{
    imgKalmoraLogo = MakeLabel(this, "imgKalmoraLogo", QStringLiteral("Kalmora"));
    QFont logoFont = imgKalmoraLogo->font();
    logoFont.setPointSize(24);
    logoFont.setBold(true);
    imgKalmoraLogo->setFont(logoFont);
    // No layout sizes the logo, so it takes the size of its enlarged text here. LayOutLabels reads
    // its height and CenterLogo its width, so this has to come before both.
    imgKalmoraLogo->adjustSize();

    VersionInfo = new TKVersionInfo(this);
    VersionInfo->setObjectName(QStringLiteral("VersionInfo"));

    lblCopyright = MakeLabel(this, "lblCopyright",
                             QStringLiteral("Copyright \u00A9 1998-%1 Kalmora Systems Inc.\nAll rights reserved.")
                                 .arg(QDate::currentDate().year()));
    lblVersionInfo = MakeLabel(this, "lblVersionInfo", VersionText(VersionInfo->FileVersion(), VersionInfo->Comment()));
    lblVersionInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblIPAddress = MakeLabel(this, "lblIPAddress", IPAddressText(KalmoraLocalIPv4Address()));
    lblIPAddress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Where to find the makers: links open, phone and fax numbers are shown.
void TKalmoraAboutModuleForm::CreateContactLabels()
{
    lblWebPage = MakeLabel(this, "lblWebPage", QStringLiteral("Web Page:"));
    lblSupport = MakeLabel(this, "lblSupport", QStringLiteral("Support:"));
    lblSales = MakeLabel(this, "lblSales", QStringLiteral("Sales:"));
    lblUniversity = MakeLabel(this, "lblUniversity", QStringLiteral("University:"));
    lblWebPageURL = MakeLabel(this, "lblWebPageURL", WebPage);
    lblSupportEmail = MakeLabel(this, "lblSupportEmail", SupportEmail);
    lblSalesEmail = MakeLabel(this, "lblSalesEmail", SalesEmail);
    lblUniversityUrl = MakeLabel(this, "lblUniversityUrl", UniversityUrl);
    // A plain label has no click signal, so the form filters the events of these four and finds
    // the clicks in eventFilter. The style sheet replaces the one MakeLabel set, hence the
    // repeated transparent background.
    for (QLabel *link : {lblWebPageURL, lblSupportEmail, lblSalesEmail, lblUniversityUrl}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("background: transparent; color: #0645AD; text-decoration: underline;"));
        link->installEventFilter(this);
    }
    lblSupportPHone = MakeLabel(this, "lblSupportPHone", QStringLiteral("Phone: 1-800-555-0142"));
    lblSalesPhone = MakeLabel(this, "lblSalesPhone", QStringLiteral("Phone: 1-800-555-0143"));
    lblSupportFax = MakeLabel(this, "lblSupportFax", QStringLiteral("Fax: 1-800-555-0144"));
    lblSalesFax = MakeLabel(this, "lblSalesFax", QStringLiteral("Fax: 1-800-555-0145"));
}

void TKalmoraAboutModuleForm::LayOutLabels()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    // Keeps room for the logo, which floats above the layout: its own height plus 8 pixels of gap
    // before the version line.
    main->addSpacing(imgKalmoraLogo->height() + 8);
    main->addWidget(lblVersionInfo);
    main->addWidget(lblIPAddress);
    auto *grid = new QGridLayout;
    grid->addWidget(lblWebPage, 0, 0);
    grid->addWidget(lblWebPageURL, 0, 1, 1, 2);
    grid->addWidget(lblSupport, 1, 0);
    grid->addWidget(lblSupportEmail, 1, 1);
    grid->addWidget(lblSupportPHone, 1, 2);
    grid->addWidget(lblSupportFax, 1, 3);
    grid->addWidget(lblSales, 2, 0);
    grid->addWidget(lblSalesEmail, 2, 1);
    grid->addWidget(lblSalesPhone, 2, 2);
    grid->addWidget(lblSalesFax, 2, 3);
    grid->addWidget(lblUniversity, 3, 0);
    grid->addWidget(lblUniversityUrl, 3, 1, 1, 3);
    main->addLayout(grid);
    main->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCopyright, 1);
    bottom->addWidget(btnOK);
    main->addLayout(bottom);
}

// File version "3.1" with comment "beta" gives "Version 3.1 (beta)"; an empty comment leaves out
// the brackets too.
QString TKalmoraAboutModuleForm::VersionText(const QString &AFileVersion, const QString &AComment)
{
    QString text = QStringLiteral("Version %1").arg(AFileVersion);
    if (!AComment.isEmpty())
        text += QStringLiteral(" (") + AComment + QStringLiteral(")");
    return text;
}

QString TKalmoraAboutModuleForm::IPAddressText(const QString &AAddress)
{
    return QStringLiteral("The computer's IP address is %1").arg(AAddress);
}

// Labels are told apart by pointer, not by text. A label that is none of the named ones gives its
// text unchanged, and null gives an empty string.
QString TKalmoraAboutModuleForm::LinkTarget(QLabel *ALabel) const
{
    if (ALabel == lblWebPageURL)
        return QStringLiteral("https://") + ALabel->text();
    if (ALabel == lblSupportEmail || ALabel == lblSalesEmail)
        return QStringLiteral("mailto:") + ALabel->text();
    return ALabel ? ALabel->text() : QString();
}

bool TKalmoraAboutModuleForm::DragsAt(const QPoint &APos) const
{
    // The strip along the top edge stands in for the hidden title bar.
    constexpr int TopFrame = 4;
    // Rows 0 to 3 drag whatever lies there, but only in a sizeable window that is neither
    // maximised nor minimised. Further down, the child under the point decides.
    if (BorderStyle() == bsSizeable && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        && APos.y() >= 0 && APos.y() < TopFrame)
        return true;
    // Shape1 fills the form, so a press on the bare background finds it as the child and drags.
    // Null means that no visible child lies at the point.
    QWidget *control = childAt(APos);
    if (!control)
        return false;
    // The Close button and the links keep their clicks; any other part drags.
    return control != btnOK && control != lblWebPageURL && control != lblSupportEmail && control != lblSalesEmail
           && control != lblUniversityUrl;
}

Qt::Edges TKalmoraAboutModuleForm::ResizeEdgesAt(const QPoint &APos) const
{
    // The window has no frame of its own: its left, right and bottom strips
    // size it, the top strip drags it.
    constexpr int Frame = 4;
    Qt::Edges edges;
    if (BorderStyle() != bsSizeable || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        || !rect().contains(APos))
        return edges;
    // At a width of 470 the left strip is x 0 to 3 and the right one x 466 to 469. The tests are
    // separate so that a bottom corner returns two edges together.
    if (APos.x() < Frame)
        edges |= Qt::LeftEdge;
    if (APos.x() >= width() - Frame)
        edges |= Qt::RightEdge;
    if (APos.y() >= height() - Frame)
        edges |= Qt::BottomEdge;
    return edges;
}

void TKalmoraAboutModuleForm::KCustomModuleFormShow()
{
    CenterLogo();
}

void TKalmoraAboutModuleForm::KCustomModuleFormAfterMonitorDpiChanged(QObject *Sender)
{
    // The base handler goes first, so the logo is centred on the width the form has after it.
    TKalmoraDialogModuleForm::KCustomModuleFormAfterMonitorDpiChanged(Sender);
    CenterLogo();
}

void TKalmoraAboutModuleForm::btnOKClick()
{
    // The form is only hidden, not destroyed, so the result can still be read from the property
    // afterwards.
    setProperty("ModalResult", int(mrOk));
    hide();
}

void TKalmoraAboutModuleForm::LinkClick(QLabel *ALabel)
{
    QDesktopServices::openUrl(QUrl(LinkTarget(ALabel)));
}

bool TKalmoraAboutModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        auto *label = qobject_cast<QLabel *>(AWatched);
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        // The release must still lie inside the label, so sliding off a link before letting go
        // opens nothing. The position is relative to the label, as is its rect.
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            LinkClick(label);
            return true;
        }
    }
    return TKalmoraDialogModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraAboutModuleForm::mousePressEvent(QMouseEvent *event)
{
    // Edges are tested before dragging because DragsAt also accepts points in the side and bottom
    // strips. In the top left corner, where the strips overlap, the left edge wins and the press
    // sizes the window.
    if (const Qt::Edges edges = ResizeEdgesAt(event->position().toPoint());
        edges && event->button() == Qt::LeftButton && windowHandle()) {
        // The window system carries out the sizing and moving, which needs the native window;
        // windowHandle is null until that exists, and the press then goes on to the base class.
        windowHandle()->startSystemResize(edges);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && windowHandle() && DragsAt(event->position().toPoint())) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    TKalmoraDialogModuleForm::mousePressEvent(event);
}

void TKalmoraAboutModuleForm::mouseMoveEvent(QMouseEvent *event)
{
    // The two corners are compared first, since the looser side test below would also match them.
    // What is left for the vertical cursor is the bottom edge alone.
    const Qt::Edges edges = ResizeEdgesAt(event->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    TKalmoraDialogModuleForm::mouseMoveEvent(event);
}

void TKalmoraAboutModuleForm::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier
        && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        btnOKClick();
        event->accept();
        return;
    }
    TKalmoraDialogModuleForm::keyPressEvent(event);
}

// One rule shared by paintEvent and UpdateTopMargin, so that the line and the pixel reserved for
// it follow the same states.
bool TKalmoraAboutModuleForm::ShowsTopLine() const
{
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) && BorderStyle() != bsNone;
}

void TKalmoraAboutModuleForm::paintEvent(QPaintEvent *event)
{
    TKalmoraDialogModuleForm::paintEvent(event);
    if (!ShowsTopLine())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawLine(0, 0, width(), 0);
}

void TKalmoraAboutModuleForm::resizeEvent(QResizeEvent *event)
{
    TKalmoraDialogModuleForm::resizeEvent(event);
    // The constructor sets a size before Shape1, the logo and the layout exist. This test and
    // those in UpdateTopMargin and CenterLogo let a size event do without them.
    if (Shape1)
        Shape1->setGeometry(rect());
    UpdateTopMargin();
    CenterLogo();
}

void TKalmoraAboutModuleForm::changeEvent(QEvent *event)
{
    TKalmoraDialogModuleForm::changeEvent(event);
    // Maximising may keep the size the window had: the line follows the state.
    if (event->type() == QEvent::WindowStateChange) {
        UpdateTopMargin();
        update();
    }
}

void TKalmoraAboutModuleForm::UpdateTopMargin()
{
    if (!layout())
        return;
    QMargins margins = layout()->contentsMargins();
    // The base of 12 must match the top margin in LayOutLabels: the result is 13 with the line and
    // 12 without.
    margins.setTop(12 + (ShowsTopLine() ? 1 : 0));
    layout()->setContentsMargins(margins);
}

void TKalmoraAboutModuleForm::CenterLogo()
{
    if (!imgKalmoraLogo)
        return;
    // A logo 150 pixels wide in a form of 470 starts at x 160. It is raised because no layout
    // keeps it clear of its neighbours.
    imgKalmoraLogo->move((width() - imgKalmoraLogo->width()) / 2, 12);
    imgKalmoraLogo->raise();
}

namespace {
TKalmoraModuleRegistrar<TKalmoraAboutModule> AboutRegistrar;
} // namespace
