#include "Shell/KalmoraDialog.h"

#include "Catalogue/KalmoraServices.h"
#include "Graphics/OrbelGradient.h"
#include "Colors.h"
#include "Graphics/OrbelGraphics.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraScale.h"
#include "MemTable.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Finally.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QBoxLayout>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QWindow>

namespace {
// The title strip's colours, light to dark, as the dialogs of the program
// share them.
const char *const TitleColors[] = {"$FFC8B9", "$FFB09B", "$FF9274", "$FF815E", "$FF6940", "$EB5430", "$DB4729"};
constexpr TColor TitleColor = 6968908; // RGB(76, 86, 106)
constexpr TColor FormColor = 16052204; // RGB(236, 239, 244)
} // namespace

TKalmoraDialogForm::TKalmoraDialogForm(QObject *AOwner, QWidget *AParent)
    : TCustomForm(AOwner, AParent)
{
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    if (!AParent)
        setWindowFlag(Qt::Dialog);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);

    Gradient = new TKGradient(this);
    Gradient->setObjectName(QStringLiteral("Gradient"));
    Gradient->setGeometry(0, 0, 640, 58);
    Gradient->setFixedHeight(58);
    Gradient->SetGradientStyle(kgsLinear);
    Gradient->SetPoint1X(32);
    Gradient->SetPoint1Y(26);
    Gradient->SetPoint2X(591);
    Gradient->SetPoint2Y(26);
    TStringList colors;
    for (const char *c : TitleColors)
        colors.Add(QString::fromLatin1(c));
    Gradient->SetColors(colors);
    // A strip to look at: it takes no clicks or focus.
    Gradient->setEnabled(false);

    KFormCreate();
}

TKalmoraDialogForm::~TKalmoraDialogForm()
{
    if (FModalLoop)
        FModalLoop->exit(mrCancel);
}

void TKalmoraDialogForm::KFormCreate()
{
    Gradient->SetColor(TitleColor);
    ApplyKalmoraTheme(this, ScaleFactor());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(FormColor));
    setPalette(pal);
}

// ---- forwarders ------------------------------------------------------------

QVariant TKalmoraDialogForm::CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    if (!KalmoraCustomResources)
        return QVariant();
    return KalmoraCustomResources->CallFunc(AServiceName, AFunc, Args);
}

TDataSet *TKalmoraDialogForm::OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                        const QVariantList &Args)
{
    if (!KalmoraCustomResources)
        return nullptr;
    return KalmoraCustomResources->OpenQuery(AServiceName, AFunc, Params, Args);
}

TDataSet *TKalmoraDialogForm::CreateTable(const QString &AServiceName, const QString &AFunc)
{
    return ::CreateTable(AServiceName, AFunc, nullptr);
}

QString TKalmoraDialogForm::ApplyChangeName(const QString &AServiceName, const QString &AFunc)
{
    if (AServiceName.isEmpty())
        return AFunc;
    if (AFunc.isEmpty())
        return AServiceName;
    return AServiceName + QLatin1Char('.') + AFunc;
}

void TKalmoraDialogForm::ApplyChange(const QString &AServiceName, const QString &AFunc, TDataSet *ds)
{
    if (KalmoraGlobalResources && ds)
        KalmoraGlobalResources->ApplyChange(ApplyChangeName(AServiceName, AFunc), ds);
}

bool TKalmoraDialogForm::Granted(int AModuleID, int APermission, int ALocationID) const
{
    TKalmoraUser *user = LoginUser();
    return user && user->Granted(AModuleID, APermission, ALocationID);
}

QString TKalmoraDialogForm::GetCountryRegions(int ACountryID) const
{
    return KalmoraCustomResources ? KalmoraCustomResources->GetCountryRegions(ACountryID) : QString();
}

QString TKalmoraDialogForm::PostalCodeFormat(int ACountryID) const
{
    return KalmoraCustomResources ? KalmoraCustomResources->PostalCodeFormat(ACountryID) : QString();
}

QString TKalmoraDialogForm::LookUpFees(int ALocationID, bool AIncludePackages) const
{
    return KalmoraGlobalResources ? KalmoraGlobalResources->LookUpFees(ALocationID, AIncludePackages) : QString();
}

TKalmoraUser *TKalmoraDialogForm::LoginUser() const
{
    return KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
}

TKalmoraGlobalSettings *TKalmoraDialogForm::GlobalSettings() const
{
    return KalmoraCustomResources ? KalmoraCustomResources->GlobalSettings() : nullptr;
}

TKalmoraUserSettings *TKalmoraDialogForm::UserSettings() const
{
    TKalmoraUser *user = LoginUser();
    return user ? user->Settings() : nullptr;
}

TKalmoraLocalCaches *TKalmoraDialogForm::Caches() const
{
    return KalmoraCustomResources ? KalmoraCustomResources->Caches() : nullptr;
}

// ---- modal run -----------------------------------------------------------

TModalResult TKalmoraDialogForm::ShowModal()
{
    if (FModalLoop)
        return mrNone;
    FModalResult = mrNone;
    // Shown modally, a form is a window of its own over its parent, never a
    // child painted inside it (modality holds for windows only).
    if (!isWindow())
        setWindowFlag(Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    FitToContent();
    CenterOnMainForm();
    QEventLoop loop;
    FModalLoop = &loop;
    QPointer<TKalmoraDialogForm> self(this);
    show();
    raise();
    activateWindow();
    // A result set while showing (an OnShow handler) ends the run at once.
    if (FModalResult == mrNone && isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel;
    FModalLoop = nullptr;
    if (isVisible())
        hide();
    return FModalResult;
}

void TKalmoraDialogForm::SetModalResult(TModalResult Value)
{
    FModalResult = Value;
    if (Value == mrNone || !FModalLoop)
        return;
    Close();
    // A refusing CloseQuery keeps the dialog open and without a result.
    if (isVisible())
        FModalResult = mrNone;
}

void TKalmoraDialogForm::DoClose(TCloseAction &Action)
{
    // Closing the window of a running dialog cancels it.
    if (FModalLoop && FModalResult == mrNone)
        FModalResult = mrCancel;
    TCustomForm::DoClose(Action);
    if (FModalLoop && Action == caFree)
        Action = caHide;
}

void TKalmoraDialogForm::DoHide()
{
    TCustomForm::DoHide();
    if (FModalLoop)
        FModalLoop->quit();
}

QPushButton *TKalmoraDialogForm::CancelButton(QWidget *AWindow)
{
    if (!AWindow)
        return nullptr;
    for (QPushButton *button : AWindow->findChildren<QPushButton *>(QStringLiteral("btnCancel")))
        if (button->window() == AWindow && button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

void TKalmoraDialogForm::PressCancel()
{
    // Cancel gives back what the dialog holds on the server (a batch, an
    // unsaved record): ending it any other way would leave that behind.
    // Cancel refusing (its clean-up failed) keeps the dialog open.
    QPushButton *cancel = FCancelling ? nullptr : CancelButton(this);
    if (!cancel) {
        SetModalResult(mrCancel);
        return;
    }
    FCancelling = true;
    QPointer<TKalmoraDialogForm> self(this);
    TFinally back{[self] {
        if (self)
            self->FCancelling = false;
    }};
    cancel->click();
}

void TKalmoraDialogForm::closeEvent(QCloseEvent *event)
{
    if (FModalLoop && FModalResult == mrNone && !FCancelling) {
        event->ignore();
        PressCancel();
        return;
    }
    TCustomForm::closeEvent(event);
}

void TKalmoraDialogForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && FModalLoop) {
        PressCancel();
        return;
    }
    // Enter presses the default button (OK), as in every dialog of the
    // desktop. A list or tree has acted on it already (it opens or inserts
    // its item, the text often taking the focus) and passes it on, and in a
    // text of several lines it is a line break: there it stays theirs.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = focusWidget();
    const bool theirs = qobject_cast<QAbstractItemView *>(focus) || qobject_cast<QPlainTextEdit *>(focus)
                        || qobject_cast<QTextEdit *>(focus);
    if (enter && FModalLoop && !theirs && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
        for (QPushButton *button : findChildren<QPushButton *>())
            if (button->isDefault() && button->isVisible() && button->isEnabled() && button->window() == window()) {
                event->accept();
                button->click();
                return;
            }
    TCustomForm::keyPressEvent(event);
}

void TKalmoraDialogForm::resizeEvent(QResizeEvent *event)
{
    TCustomForm::resizeEvent(event);
    // The title strip outside the dialog's layout spans the dialog's width.
    if (Gradient && Gradient->parentWidget() == this && !InLayout(layout(), Gradient))
        Gradient->resize(width(), Gradient->height());
}

bool TKalmoraDialogForm::IsButtonRow(QLayoutItem *AItem)
{
    if (!AItem)
        return false;
    if (QWidget *w = AItem->widget())
        return qobject_cast<QPushButton *>(w) != nullptr;
    QLayout *row = AItem->layout();
    if (!row)
        return false;
    int buttons = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (item->spacerItem())
            continue;
        if (!item->widget() || !qobject_cast<QPushButton *>(item->widget()))
            return false;
        ++buttons;
    }
    return buttons > 0;
}

bool TKalmoraDialogForm::InLayout(QLayout *ALayout, QWidget *AWidget)
{
    if (!ALayout)
        return false;
    for (int i = 0; i < ALayout->count(); ++i) {
        QLayoutItem *item = ALayout->itemAt(i);
        if (item->widget() == AWidget || InLayout(item->layout(), AWidget))
            return true;
    }
    return false;
}

void TKalmoraDialogForm::FitToContent()
{
    FitToScreen(this);
}

QSize TKalmoraDialogForm::ScreenRoom(QWidget *AWindow)
{
    QScreen *screen = AWindow->screen() ? AWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window manager's frame is known once the window was shown; before
    // that a title bar as tall as the usual desktops draw it and thin
    // borders are reckoned with.
    QMargins frame = AWindow->windowHandle() ? AWindow->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        const int border = 4;
        const int title = qMax(AWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight), 30);
        frame = QMargins(border, title + border, border, border);
    }
    return screen->availableGeometry().size().shrunkBy(frame).expandedTo(QSize(100, 100));
}

void TKalmoraDialogForm::FitToScreen(QWidget *AWindow)
{
    QSize size = FittedSize(AWindow);
    const QSize room = ScreenRoom(AWindow);
    if (QLayout *l = AWindow->layout()) {
        const QSize least = l->totalMinimumSize();
        if (least.height() > room.height() || least.width() > room.width()) {
            ScrollContent(AWindow);
            // Room for the scroll bar beside the content, where there is some.
            if (least.height() > room.height())
                size.rwidth() += AWindow->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        }
    }
    AWindow->resize(size.boundedTo(room));
}

void TKalmoraDialogForm::ScrollContent(QWidget *AWindow)
{
    QLayout *content = AWindow->layout();
    if (!content || AWindow->findChild<QScrollArea *>(QStringLiteral("scbDialogContent"), Qt::FindDirectChildrenOnly))
        return;
    // Controls placed beside the layout (a title strip) stay where they are, over the content.
    QList<QWidget *> placed;
    for (QWidget *w : AWindow->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && !InLayout(content, w))
            placed << w;
    // The row of buttons at the foot (OK, Cancel) stays in view below the
    // scrolled content: the user never scrolls to find OK.
    QLayoutItem *foot = nullptr;
    if (auto *box = qobject_cast<QBoxLayout *>(content);
        box && box->direction() == QBoxLayout::TopToBottom && box->count() > 1 && IsButtonRow(box->itemAt(box->count() - 1)))
        foot = box->takeAt(box->count() - 1);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("pnlDialogContent"));
    // Takes the layout over from the window, with the controls it holds.
    inner->setLayout(content);
    auto *scroll = new QScrollArea(AWindow);
    scroll->setObjectName(QStringLiteral("scbDialogContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto *root = new QVBoxLayout(AWindow);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);
    if (foot) {
        if (QLayout *row = foot->layout()) {
            root->addLayout(row);
        } else {
            if (QWidget *w = foot->widget())
                root->addWidget(w);
            delete foot;
        }
    }
    // Made while the window shows (a dialog screen fits itself then): a child
    // added to a shown window stays hidden unless shown.
    inner->show();
    scroll->show();
    for (QWidget *w : placed)
        w->raise();
    root->activate();
    // A least size the dialog asked for itself gives way to the screen too.
    AWindow->setMinimumSize(AWindow->minimumSize().boundedTo(ScreenRoom(AWindow)));
}

QSize TKalmoraDialogForm::FittedSize(QWidget *AWindow)
{
    // The sizes dialogs ask for were measured with narrower fonts: the
    // content's own hint wins where it needs more, the screen caps both.
    if (QLayout *l = AWindow->layout())
        l->activate();
    QSize s = AWindow->sizeHint().expandedTo(AWindow->minimumSizeHint());
    s.rwidth() += GridsWidthLack(AWindow, s.width());
    if (AWindow->testAttribute(Qt::WA_Resized))
        s = s.expandedTo(AWindow->size());
    s = s.expandedTo(AWindow->minimumSize()).boundedTo(AWindow->maximumSize());
    return s.boundedTo(ScreenRoom(AWindow));
}

int TKalmoraDialogForm::ColumnContentNeed(TKCustomGridControl *AGrid, TKCustomColumn *AColumn)
{
    // Keys, amounts and descriptions are the columns the grid fits to their
    // content; the others keep the width the form gave them.
    int need = AColumn->Width();
    if (AColumn->ContentKind() == TKColumnContent::Other)
        return need;
    const int rows = qMin(AGrid->RowCount(), 200);
    for (int row = 0; row < rows; ++row)
        need = qMax(need, AGrid->MeasureCellText(AColumn->Index(), row) + 10);
    return need;
}

int TKalmoraDialogForm::GridsWidthLack(QWidget *AWindow, int AWidth)
{
    // The widest lack among the window's grids at AWidth; grids on pages
    // not shown count too, so the dialog keeps its width whichever page
    // the user opens.
    int lack = 0;
    for (TKCustomGridControl *grid : AWindow->findChildren<TKCustomGridControl *>()) {
        if (grid->isHidden())
            continue;
        int total = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width() +
                    (grid->Options().Contains(kgoIndicator) ? grid->IndicatorSize() : 0);
        TKColumns *columns = grid->Columns();
        for (int i = 0; i < columns->Count(); ++i)
            if (TKCustomColumn *column = columns->GetItem(i); column && column->Visible())
                total += ColumnContentNeed(grid, column);
        // A grid laid out grows with the window; one on a page not shown
        // yet has only its hint to go by.
        int room = grid->sizeHint().width();
        if (grid->isVisibleTo(AWindow))
            room = qMax(room, grid->width() + AWidth - AWindow->width());
        lack = qMax(lack, total - room);
    }
    return lack;
}

void TKalmoraDialogForm::CenterOnMainForm()
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host)
        if (auto *owner = qobject_cast<QWidget *>(Owner()))
            host = owner->window();
    if (!host || host == this || !host->isVisible())
        host = QApplication::activeWindow();
    CenterOn(this, host == this ? nullptr : host);
}

void TKalmoraDialogForm::CenterOn(QWidget *AWindow, QWidget *AHost)
{
    QScreen *screen = AHost && AHost->isVisible() ? AHost->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    const QRect around = AHost && AHost->isVisible() ? AHost->frameGeometry() : work;
    if (!around.isValid())
        return;
    QRect r(QPoint(0, 0), AWindow->frameGeometry().size());
    r.moveCenter(around.center());
    if (work.isValid()) {
        // Right and bottom first: a window larger than the screen keeps its
        // top left corner, with the title bar, on it.
        r.moveRight(qMin(r.right(), work.right()));
        r.moveBottom(qMin(r.bottom(), work.bottom()));
        r.moveLeft(qMax(r.left(), work.left()));
        r.moveTop(qMax(r.top(), work.top()));
    }
    AWindow->move(r.topLeft());
}

// ---- display scale ---------------------------------------------------------

double TKalmoraDialogForm::ScaleFactor() const
{
    return KalmoraScale::FormScale(this);
}

void TKalmoraDialogForm::FormBeforeMonitorDpiChanged()
{
    setUpdatesEnabled(false);
}

void TKalmoraDialogForm::FormAfterMonitorDpiChanged()
{
    setUpdatesEnabled(true);
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ResizeImages(ScaleFactor());
    if (layout())
        layout()->activate();
    updateGeometry();
    update();
}
