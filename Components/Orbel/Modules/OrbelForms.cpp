#include "Modules/OrbelForms.h"
#include "Grid/OrbelCustomGridControl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

TCustomForm::TCustomForm(QObject *AOwner, QWidget *AParent)
    : QWidget(AParent)
{
    SetOwner(AOwner);
    // Embedded forms never become the active window, so entering and leaving
    // them is told by the focus moving in and out.
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, &TCustomForm::FocusChanged);
}

TCustomForm::~TCustomForm()
{
    FDestroying = true;
    // Controls that go after this body give the focus up; the form that
    // would hear of it (here or in a derived form), and its handlers, are
    // gone by then.
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // A grid whose rows' flags the form keeps asks the form on the focus
    // change the closing window makes; the form's flag lists are gone by then.
    for (TKCustomGridControl *grid : findChildren<TKCustomGridControl *>()) {
        grid->OnGetSelected = nullptr;
        grid->OnSetSelected = nullptr;
    }
    if (OnDestroy) {
        // The handler may replace itself (the form container's hook does).
        const TNotifyEvent handler = OnDestroy;
        handler(this);
    }
}

QMenuBar *TCustomForm::Menu() const
{
    return FMenu;
}

void TCustomForm::SetMenu(QMenuBar *value)
{
    FMenu = value;
}

void TCustomForm::SetOwner(QObject *AOwner)
{
    if (FOwner == AOwner)
        return;
    if (FOwnerConnection)
        disconnect(FOwnerConnection);
    FOwner = AOwner;
    // An owner that is the parent widget frees the form anyway; any other
    // owner takes it along when it goes.
    if (AOwner)
        FOwnerConnection = connect(AOwner, &QObject::destroyed, this, [this] { delete this; });
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

TCloseAction TCustomForm::CloseAction(TCloseAction AAction)
{
    DoClose(AAction);
    return AAction;
}

void TCustomForm::Close()
{
    if (FClosing)
        return;
    FClosing = true;
    struct Reset
    {
        TCustomForm *Form;
        ~Reset() { Form->FClosing = false; }
    } reset{this};
    if (!CloseQuery())
        return;
    switch (CloseAction(caHide)) {
    case caHide:
        hide();
        break;
    case caFree:
        hide();
        Release();
        break;
    case caMinimize:
        showMinimized();
        break;
    case caNone:
        break;
    }
}

void TCustomForm::Release()
{
    deleteLater();
}

void TCustomForm::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TCustomForm::DoClose(TCloseAction &Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

bool TCustomForm::PressDefaultButton()
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->isDefault() && b->window() == window() && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

void TCustomForm::showEvent(QShowEvent *event)
{
    // Enter moves on to the next field in these forms, so the default button
    // of a form that is a window of its own takes Ctrl+Enter.
    if (isWindow() && !FDefaultKeys) {
        FDefaultKeys = true;
        const QKeyCombination keys[] = {QKeyCombination(Qt::ControlModifier, Qt::Key_Return),
                                        QKeyCombination(Qt::ControlModifier, Qt::Key_Enter),
                                        QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)};
        for (const QKeyCombination key : keys) {
            auto *shortcut = new QShortcut(QKeySequence(key), this);
            connect(shortcut, &QShortcut::activated, this, [this] { PressDefaultButton(); });
        }
    }
    QWidget::showEvent(event);
    if (!event->spontaneous())
        DoShow();
}

void TCustomForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        DoHide();
}

void TCustomForm::closeEvent(QCloseEvent *event)
{
    // Closing from the window system or QWidget::close() follows the same
    // protocol as Close(); the action decides what becomes of the window.
    event->ignore();
    Close();
}

void TCustomForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isWindow()) {
        if (isActiveWindow()) {
            if (OnActivate)
                OnActivate(this);
        } else if (OnDeactivate) {
            OnDeactivate(this);
        }
    }
}

void TCustomForm::FocusChanged(QWidget *old, QWidget *now)
{
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (wasInside && !isInside) {
        if (OnExit)
            OnExit(this);
    } else if (!wasInside && isInside) {
        if (OnEnter)
            OnEnter(this);
    }
}

TCustomForm *GetParentForm(const QWidget *AControl)
{
    for (QWidget *w = const_cast<QWidget *>(AControl); w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TCustomForm *>(w))
            return form;
    }
    return nullptr;
}
