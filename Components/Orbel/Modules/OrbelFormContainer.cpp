/*
 * Hosts one embedded form at a time in a frame widget and undoes everything done to that form when
 * it leaves. A change enters through ShowFormEx, which fires the host's events around two SetForm
 * calls: the first lets the old form go, the second takes the new one in. Taking it in moves its
 * handlers and placement into a TKFormData, positions and shows it, moves the focus, merges its
 * menu and hooks the outermost host form. FLocked keeps handlers from starting a nested change.
 * When a host or container is destroyed, CloseContainedForms walks the widget tree from the inside
 * out and sends each container through the same path with a null form.
 */
#include "Modules/OrbelFormContainer.h"

#include "Exceptions.h"
#include "Graphics/OrbelFocus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>

namespace {

QList<TKFormDestroyData *> &FormDestroyHooks()
{
    static QList<TKFormDestroyData *> hooks;
    return hooks;
}

// The embedded child widgets of AControl (top-level windows parented to it
// are not part of its tree).
QList<QPointer<QWidget>> ChildControls(QWidget *AControl)
{
    // Guarded pointers, because the handlers run during a walk over this list may delete widgets
    // that are still in it.
    QList<QPointer<QWidget>> controls;
    for (QObject *child : AControl->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow())
            controls.append(w);
    }
    return controls;
}

} // namespace

// ---------------------------------------------------------------------------
// TKFormData

TKFormData::TKFormData(TCustomForm *AForm)
    : FForm(AForm)
{
    // The originals are saved before the form is reset to poDesigned and wsNormal below.
    // EffectiveAlign later reads these saved values, since the form itself no longer shows them.
    FPosition = AForm->Position();
    FWindowState = AForm->WindowState();
    FOnHide = AForm->OnHide;
    FOnShow = AForm->OnShow;
    // With the form's own handlers emptied, Qt-level show and hide calls cannot fire them; DoShow
    // and DoHide call the saved copies instead.
    AForm->OnHide = nullptr;
    AForm->OnShow = nullptr;
    // An embedded form never becomes the active window: its activation logic
    // runs when the focus enters or leaves it.
    FFormOnEnter = AForm->OnEnter;
    FFormOnExit = AForm->OnExit;
    AForm->OnEnter = AForm->OnActivate;
    AForm->OnExit = AForm->OnDeactivate;
    AForm->SetPosition(poDesigned);
    AForm->SetWindowState(wsNormal);
}

TKFormData::~TKFormData()
{
    // A form that leaves the container hidden (not freed) may be shown again
    // and needs its own handlers and placement back.
    if (!FForm)
        return;
    FForm->OnHide = FOnHide;
    FForm->OnShow = FOnShow;
    FForm->OnEnter = FFormOnEnter;
    FForm->OnExit = FFormOnExit;
    FForm->SetPosition(FPosition);
    FForm->SetWindowState(FWindowState);
}

void TKFormData::DoHide()
{
    // FDoneShow pairs the two calls: OnHide runs only after a DoShow, and a repeated DoHide does
    // nothing.
    if (FDoneShow) {
        if (FOnHide)
            FOnHide(FForm);
        FDoneShow = false;
    }
}

void TKFormData::DoShow()
{
    if (!FDoneShow) {
        if (FOnShow)
            FOnShow(FForm);
        FDoneShow = true;
    }
}

// ---------------------------------------------------------------------------
// TKFormDestroyData

TKFormDestroyData::TKFormDestroyData(TCustomForm *AForm)
    : FForm(AForm)
    , FOnFormDestroy(AForm->OnDestroy)
{
}

void TKFormDestroyData::DoFormDestroy(QObject *Sender)
{
    // The embedded forms close first, so the host's own OnDestroy handler runs when they are
    // already gone or have refused.
    try {
        CloseContainedForms(FForm);
    } catch (...) {
        // A refusal cannot stop a window that is going anyway.
    }
    // Unlisted before the saved handler runs, so that FindFormDestroyHook no longer returns a hook
    // about to be deleted.
    FormDestroyHooks().removeAll(this);
    const TNotifyEvent saved = FOnFormDestroy;
    if (saved)
        saved(Sender);
    // The hook was allocated in HookHostDestroy and owns itself; no member may be used after this.
    delete this;
}

TKFormDestroyData *FindFormDestroyHook(TCustomForm *AForm)
{
    for (TKFormDestroyData *hook : std::as_const(FormDestroyHooks())) {
        if (hook->FForm == AForm)
            return hook;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TKFormContainer

TKFormContainer::TKFormContainer(QWidget *AParent)
    : QFrame(AParent)
{
    resize(185, 41);
    // Qt does not erase the background for this widget, so Paint has to cover the whole client
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetBorderStyle(bsNone);
}

TKFormContainer::~TKFormContainer()
{
    // Set before closing, because BeingDestroyed reads it: OnFormBeforeShow is then skipped and a
    // freed form is deleted at once instead of being released later.
    FDestroying = true;
    try {
        CloseContainedForms(this);
    } catch (...) {
        // Nothing may stop the destruction; the children go with the widget.
    }
    // A form that refused to close is still connected here. It dies with the base widget, when
    // FormDestroyed could no longer use this object's members.
    if (FFormConnection)
        disconnect(FFormConnection);
}

TCustomForm *TKFormContainer::CreateForm(TCustomFormClass AClass, QObject *AOwner)
{
    if (FLocked || !AClass)
        return nullptr;
    // Until the guard releases it, also on an exception, a handler that calls CreateForm gets null
    // and SetForm returns without a change.
    FLocked = true;
    const auto unlock = qScopeGuard([this] { FLocked = false; });

    TCustomForm *form = AClass->Create(AOwner ? AOwner : this, this);
    // An embedded form is a plain, borderless child.
    if (form->BorderStyle() != bsNone)
        form->SetBorderStyle(bsNone);
    if (form->FormStyle() != fsNormal)
        form->SetFormStyle(fsNormal);
    if (form->WindowState() == wsMinimized)
        form->SetWindowState(wsNormal);
    // The form's owner may be another object, but its parent widget has to be this container for
    // coordinates and tree walks to work.
    if (form->isWindow() || form->parentWidget() != this)
        form->setParent(this);
    if (!form->isHidden())
        form->hide();
    form->raise();
    if (OnFormCreate)
        OnFormCreate(this, form);
    return form;
}

void TKFormContainer::ShowFormEx(TCustomForm *AForm, TKFormAlign AAlign)
{
    // Showing the current form again fires no events, and neither does closing an empty container.
    if (AForm == FForm)
        return;
    if (!BeingDestroyed() && OnFormBeforeShow)
        OnFormBeforeShow(this, AForm);
    // The host plays its transition in OnFormAfterShow, whatever happened.
    const auto afterShow = [this, AForm] {
        FDoCheckOnClose = false;
        if (OnFormAfterShow)
            OnFormAfterShow(this, AForm);
    };
    try {
        bool canChange = true;
        if (OnFormChange)
            OnFormChange(this, FForm, AForm, canChange);
        // Leaves through the catch block, so a vetoed change still reaches OnFormAfterShow before
        // the exception goes on to the caller.
        if (!canChange)
            Abort();
        SetForm(nullptr, true);
        if (OnFormShow)
            OnFormShow(this, AForm);
        // Stored in a member because SetForm copies it into the new form's data; it must be set
        // before that call.
        FShowAlign = AAlign;
        SetForm(AForm, false);
    } catch (...) {
        afterShow();
        throw;
    }
    afterShow();
}

TCustomForm *TKFormContainer::CreateShowForm(TCustomFormClass AClass, QObject *AOwner)
{
    TCustomForm *form = CreateForm(AClass, AOwner);
    ShowForm(form);
    return form;
}

TCustomForm *TKFormContainer::CreateShowFormEx(TCustomFormClass AClass, QObject *AOwner, TKFormAlign AAlign)
{
    // A null class gives a null form, which ShowFormEx takes as a request to close the one shown.
    TCustomForm *form = CreateForm(AClass, AOwner);
    ShowFormEx(form, AAlign);
    return form;
}

void TKFormContainer::SetForm(TCustomForm *AForm, bool AFree)
{
    if (FLocked || AForm == FForm)
        return;
    FLocked = true;
    const auto unlock = qScopeGuard([this] { FLocked = false; });
    if (FForm && !LetGoOfForm(AFree))
        return;

    FForm = AForm;
    if (!AForm)
        return;
    // Comes before the bounds are read and before show(): the constructor returns the form to
    // wsNormal and empties OnShow, so the saved handler runs from DoShow alone.
    FFormData = std::make_unique<TKFormData>(AForm);
    FFormData->FAlign = FShowAlign;
    FFormData->FLeft = AForm->x();
    FFormData->FTop = AForm->y();
    FFormData->FWidth = AForm->width();
    FFormData->FHeight = AForm->height();
    FFormData->DoShow();
    // The form may still be hidden, and passing true would skip it. Placing it now means it
    // appears in its final position.
    AdjustForm(false);

    FFormConnection = connect(AForm, &QObject::destroyed, this, &TKFormContainer::FormDestroyed);
    AForm->show();
    FocusShownForm(AForm);
    if (AForm->Menu() && AForm->AutoMerge())
        MergeMenu(AForm);
    HookHostDestroy();
}

// The form shown goes: hidden, or freed when AFree (or its close action)
// says so. False when it refuses to close.
bool TKFormContainer::LetGoOfForm(bool AFree)
{
    TCustomForm *old = FForm;
    if (!old->CloseQuery())
        return false;
    // The answer counts only when CheckOnClose was called during this change. With AFree true,
    // caHide then keeps the form alive, caFree frees it, and another action leaves AFree to
    // decide.
    const TCloseAction action = old->CloseAction(AFree ? caFree : caHide);
    bool free = AFree;
    if (FDoCheckOnClose) {
        if (action == caHide)
            free = false;
        else if (action == caFree)
            free = true;
    }
    // Cut before the form can be deleted below, so that a deliberate free does not also run
    // FormDestroyed.
    disconnect(FFormConnection);
    FForm = nullptr;
    if (free) {
        if (OnFormDestroy)
            OnFormDestroy(this, old);
        CloseContainedForms(old);
    }
    old->hide();
    if (FFormData)
        FFormData->DoHide();
    UnmergeMenu();
    // Destroying the data hands handlers and placement back, which has to happen while the form
    // still exists.
    FFormData.reset();
    if (free) {
        // While the window tree is being torn down the form goes at once;
        // otherwise after the events already queued for it.
        if (BeingDestroyed())
            delete old;
        else
            old->Release();
    }
    return true;
}

// The focus goes to the form's active control (or its first one) when the
// container shows; otherwise the host form remembers it.
void TKFormContainer::FocusShownForm(TCustomForm *AForm)
{
    QWidget *activeControl = AForm->ActiveControl();
    if (isVisible()) {
        if (CanTakeFocus(activeControl))
            activeControl->setFocus(Qt::OtherFocusReason);
        else
            FocusFirstChild(AForm);
    } else if (TCustomForm *host = HostForm()) {
        // Not shown yet: the control could take the focus once the host shows.
        if (activeControl && activeControl->isVisibleTo(host) && activeControl->isEnabled() &&
            activeControl->focusPolicy() != Qt::NoFocus)
            host->SetActiveControl(activeControl);
        else if (host->isVisible() && AForm->isVisible())
            FocusFirstChild(AForm);
    }
}

// A top-level host form tells the containers inside it when it goes (once per host).
void TKFormContainer::HookHostDestroy()
{
    TCustomForm *host = HostForm();
    if (host && !host->parentWidget() && !FindFormDestroyHook(host)) {
        // The constructor saves the host's present OnDestroy, so the hook must be built before
        // that handler is replaced; otherwise it would call itself.
        auto *hook = new TKFormDestroyData(host);
        FormDestroyHooks().append(hook);
        host->OnDestroy = [hook](QObject *Sender) { hook->DoFormDestroy(Sender); };
    }
}

void TKFormContainer::FormDestroyed()
{
    // Freed by somebody else: forget it without touching it.
    FFormConnection = {};
    if (FFormData)
        FFormData->FForm.clear();
    // With its form pointer cleared, the data's destructor returns early and restores nothing to a
    // form already being destroyed.
    FFormData.reset();
    FForm = nullptr;
    UnmergeMenu();
}

TKFormAlign TKFormContainer::EffectiveAlign() const
{
    if (!FFormData)
        return kfaNone;
    // An alignment given by the caller wins, then a maximized state, then the form's Position. A
    // form with poScreenCenter shown through ShowForm therefore ends up as kfaCenter.
    if (FFormData->FAlign != kfaDefault)
        return FFormData->FAlign;
    if (FFormData->FWindowState == wsMaximized)
        return kfaClient;
    switch (FFormData->FPosition) {
    case poDesigned:
        return kfaNone;
    case poScreenCenter:
    case poDesktopCenter:
    case poOwnerFormCenter:
        return kfaCenter;
    case poMainFormCenter:
        return kfaMainFormCenter;
    default:
        return kfaTopLeft;
    }
}

void TKFormContainer::AdjustForm(bool CheckVisible)
{
    if (!FForm || !FFormData || (CheckVisible && FForm->isHidden()))
        return;
    const QRect area = contentsRect().marginsRemoved(FMargin);
    // The size recorded at showing time is used, not the current one, so repeated adjustments
    // start from the same values.
    const int width = FFormData->FWidth;
    const int height = FFormData->FHeight;
    QRect target;
    switch (EffectiveAlign()) {
    case kfaClient:
        // This rule fills the whole contents rectangle; FMargin is not applied.
        FForm->SetAlign(TFormAlign::alClient);
        if (FForm->geometry() != contentsRect())
            FForm->setGeometry(contentsRect());
        return;
    case kfaCenter: {
        // A form larger than the area keeps to its left and top edges.
        const int left = area.width() >= width ? area.left() + (area.width() - width) / 2 : area.left();
        const int top = area.height() >= height ? area.top() + (area.height() - height) / 2 : area.top();
        target = QRect(left, top, width, height);
        break;
    }
    case kfaMainFormCenter: {
        QWidget *host = HostForm();
        if (!host)
            host = window();
        // The point is in host coordinates. A host 1000 wide and a form 400 wide give x = 300; if
        // the container starts at x = 200 in the host, mapFrom turns that into 100.
        QPoint point((host->width() - width) / 2, (host->height() - height) / 2);
        if (host != this)
            point = mapFrom(host, point);
        target = QRect(area.left() + point.x(), area.top() + point.y(), width, height);
        break;
    }
    case kfaTopLeft:
        target = QRect(area.left(), area.top(), width, height);
        break;
    case kfaNone:
    // EffectiveAlign never returns kfaDefault; the label only completes the switch.
    case kfaDefault:
        target = QRect(area.left() + FFormData->FLeft, area.top() + FFormData->FTop, width, height);
        break;
    }
    if (target != FForm->geometry())
        FForm->setGeometry(target);
}

bool TKFormContainer::CloseQuery()
{
    return !FForm || FForm->CloseQuery();
}

bool TKFormContainer::CheckOnClose(bool Default)
{
    FDoCheckOnClose = true;
    return Default;
}

void TKFormContainer::SetMargin(const QMargins &value)
{
    if (FMargin == value)
        return;
    FMargin = value;
    AdjustForm(true);
}

void TKFormContainer::SetBackground(const QPixmap &value)
{
    FBackground = value;
    update();
}

void TKFormContainer::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    if (value == bsNone)
        setFrameStyle(QFrame::NoFrame);
    else
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // A frame changes contentsRect, so the shown form has to be placed again.
    AdjustForm(true);
}

void TKFormContainer::SetColor(const QColor &value)
{
    if (FColor == value)
        return;
    FColor = value;
    update();
}

void TKFormContainer::SetCaption(const QString &value)
{
    if (FCaption == value)
        return;
    FCaption = value;
    update();
}

void TKFormContainer::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QFrame opens its own, as a widget can have only
        // one active painter at a time.
        QPainter canvas(this);
        Paint(canvas);
    }
    QFrame::paintEvent(event);
}

void TKFormContainer::Paint(QPainter &Canvas)
{
    const QRect client = contentsRect();
    if (!FBackground.isNull())
        Canvas.drawPixmap(client, FBackground);
    else
        Canvas.fillRect(client, FColor.isValid() ? FColor : palette().color(QPalette::Window));
    if (!FCaption.isEmpty()) {
        Canvas.setFont(font());
        Canvas.setPen(palette().color(QPalette::WindowText));
        const QString text = fontMetrics().elidedText(FCaption, Qt::ElideRight, client.width());
        Canvas.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

void TKFormContainer::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    AdjustForm(true);
    update();
}

TCustomForm *TKFormContainer::HostForm() const
{
    TCustomForm *host = nullptr;
    // The loop does not stop at the first match, so with nested containers the outermost form is
    // the host.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TCustomForm *>(w))
            host = form;
    }
    return host;
}

QMenuBar *TKFormContainer::HostMenu() const
{
    if (TCustomForm *host = HostForm(); host && host->Menu())
        return host->Menu();
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window()))
        return mainWindow->menuBar();
    return nullptr;
}

bool TKFormContainer::BeingDestroyed() const
{
    if (FDestroying)
        return true;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *container = qobject_cast<TKFormContainer *>(w); container && container->Destroying())
            return true;
        if (auto *form = qobject_cast<TCustomForm *>(w); form && form->Destroying())
            return true;
    }
    return false;
}

void TKFormContainer::MergeMenu(TCustomForm *AForm)
{
    QMenuBar *hostMenu = HostMenu();
    if (!hostMenu || hostMenu == AForm->Menu())
        return;
    // FMergedActions describes a single merge, so an earlier one is removed before its record is
    // overwritten.
    UnmergeMenu();
    FMergedInto = hostMenu;
    const QList<QAction *> actions = AForm->Menu()->actions();
    for (QAction *action : actions) {
        // The action is shared, not moved: it stays in the form's own menu, and UnmergeMenu only
        // has to remove it from the host's bar.
        hostMenu->addAction(action);
        FMergedActions.append(action);
    }
}

void TKFormContainer::UnmergeMenu()
{
    if (FMergedInto) {
        for (const QPointer<QAction> &action : std::as_const(FMergedActions)) {
            // Actions that died with their form have become null and are skipped. Calling this
            // with nothing merged is harmless.
            if (action)
                FMergedInto->removeAction(action);
        }
    }
    FMergedActions.clear();
    FMergedInto = nullptr;
}

void DispatchKeyDown(QWidget *AControl, int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == 0 || !AControl)
        return;
    for (const QPointer<QWidget> &child : ChildControls(AControl)) {
        if (Key == 0)
            return;
        if (!child || child->isHidden() || !child->isEnabled())
            continue;
        // The subtree goes first, so an inner form sees the key before the form around it, and can
        // set it to 0 to keep it from the outer one.
        DispatchKeyDown(child, Key, Shift);
        auto *form = qobject_cast<TCustomForm *>(child.data());
        if (form && form->KeyPreview() && Key != 0)
            form->KeyDown(Key, Shift);
    }
}

void CloseContainedForms(QWidget *AControl)
{
    if (!AControl)
        return;
    const QList<QPointer<QWidget>> children = ChildControls(AControl);
    // Works on a snapshot, since closing a form can remove children. An exception from a vetoed
    // change ends the walk, which is why the destruction paths catch it.
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        if (children[i])
            CloseContainedForms(children[i]);
    }
    if (auto *container = qobject_cast<TKFormContainer *>(AControl))
        container->ShowForm(nullptr);
}
