/*
 * Provides the base of a family of custom-drawn Qt controls, a small marker window, and a wizard
 * made of pages, a page control and an optional selector strip. State changes go through
 * StateChanged to Invalidate, which also refreshes transparent children because they paint their
 * parent's background. Page control and selector point at each other, and
 * TKWizardPageSelector::SetPageControl keeps the two pointers paired. Page switches run through
 * SetActivePage, which hides the former page, shows the new one and then reports to the selector
 * through TellSelector. Destructors cut these links, so either side may go first.
 */
#include "Grid/OrbelControls.h"

#include "Finally.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelFocus.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

// ---- Parent background -------------------------------------------------------------

void PaintParentBackground(QWidget *Control, QPainter &DC, bool DrawSiblings)
{
    if (!Control)
        return;
    QWidget *Parent = Control->parentWidget();
    if (!Parent)
        return;
    const QPoint Offset = Control->pos();
    const QRect ParentClient = Parent->rect().translated(-Offset);

    DC.save();
    // Intersecting keeps whatever clip the caller has already set on the painter.
    DC.setClipRect(ParentClient, Qt::IntersectClip);
    // The parent's own painting only: its children are not part of it.
    Parent->render(&DC, QPoint(0, 0), QRegion(Control->geometry()), QWidget::DrawWindowBackground);
    DC.restore();

    if (!DrawSiblings)
        return;
    // Qt keeps child widgets in stacking order, lowest first. Stopping at Control therefore draws
    // just the siblings beneath it and leaves out those that cover it.
    for (QObject *Child : Parent->children()) {
        if (Child == Control)
            break;
        auto *Sibling = qobject_cast<QWidget *>(Child);
        if (!Sibling || Sibling->isWindow() || !Sibling->isVisible())
            continue;
        if (!Sibling->geometry().intersects(Control->geometry()))
            continue;
        DC.save();
        // With Control at (10, 20), a sibling at (4, 6) is drawn from (-6, -14), so only its
        // overlapping part shows.
        const QPoint At = Sibling->pos() - Offset;
        DC.setClipRect(QRect(At, Sibling->size()), Qt::IntersectClip);
        Sibling->render(&DC, At, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        DC.restore();
    }
}

// ---- TKCustomControlEx ----------------------------------------------------------------

TKCustomControlEx::TKCustomControlEx(QWidget *Parent) : QWidget(Parent)
{
    // Without this attribute Qt does not repaint the widget by itself when the pointer enters or
    // leaves. The highlight state is tracked in MouseEnter and MouseLeave instead.
    setAttribute(Qt::WA_Hover, false);
}

TKCustomControlEx::~TKCustomControlEx() = default;

void TKCustomControlEx::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Invalidate();
}

// The repaint respects BeginUpdate, but CaptionChanged runs even while locked, so a page's
// selector still hears of the new caption.
void TKCustomControlEx::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    StateChanged();
    CaptionChanged();
}

// The lock is a flag and not a counter: one EndUpdate releases it however many BeginUpdate calls
// came before. While it is set, StateChanged requests no repaint, though direct calls to
// Invalidate still do.
void TKCustomControlEx::BeginUpdate()
{
    FLocked = true;
}

void TKCustomControlEx::EndUpdate()
{
    FLocked = false;
}

// Transparent children hold a copy of this control's background in their own pixels, so they would
// look stale if only the parent were repainted. Only direct children are visited.
void TKCustomControlEx::Invalidate()
{
    update();
    for (QObject *Child : children()) {
        auto *C = qobject_cast<TKCustomControlEx *>(Child);
        if (C && C->FTransparent && C->isVisible())
            C->update();
    }
}

namespace {
// The character after a single "&" of a caption ("&&" is a literal ampersand).
QChar AcceleratorOf(const QString &Caption)
{
    // For "R&&D &Run" the pair at 1 and 2 is skipped, and the "&" at 5 yields "R". The bound i + 1
    // keeps a trailing "&" from reading past the end; a caption without an accelerator yields a
    // null QChar.
    for (int i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption.at(i) != QLatin1Char('&'))
            continue;
        if (Caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return Caption.at(i + 1);
    }
    return QChar();
}
} // namespace

// Returns true only when the key was used for a click, so the caller can offer it elsewhere
// otherwise. Letters match regardless of case. Without Alt the key counts only if this control
// already has the focus.
bool TKCustomControlEx::DialogChar(QChar Char, bool AltDown)
{
    const QChar Accel = AcceleratorOf(FCaption);
    if (Accel.isNull() || Accel.toUpper() != Char.toUpper())
        return false;
    const bool CanFocus = focusPolicy() != Qt::NoFocus && isEnabled() && isVisible();
    if (!CanFocus)
        return false;
    if (hasFocus() || AltDown) {
        Click();
        return true;
    }
    return false;
}

void TKCustomControlEx::Click()
{
    if (OnClick)
        OnClick(this);
}

// Records the highlight and fires the handler but requests no repaint. It is also called directly
// from another control's mouseReleaseEvent, so it must not rely on a real enter event.
void TKCustomControlEx::MouseEnter()
{
    FDrawState.Include(kdsHighlight);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKCustomControlEx::MouseLeave()
{
    FDrawState.Exclude(kdsHighlight);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKCustomControlEx::StateChanged()
{
    if (!FLocked)
        Invalidate();
}

void TKCustomControlEx::DrawParentBackground(QPainter &DC, bool DrawSiblings)
{
    PaintParentBackground(this, DC, DrawSiblings);
}

void TKCustomControlEx::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    MouseEnter();
}

void TKCustomControlEx::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    MouseLeave();
}

void TKCustomControlEx::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    FDrawState.Include(kdsFocused);
    StateChanged();
}

void TKCustomControlEx::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    FDrawState.Exclude(kdsFocused);
    // A control that loses the focus in mid-press also gives up its pressed look.
    FDrawState.Exclude(kdsClicked);
    StateChanged();
}

void TKCustomControlEx::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    if (!hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
    FDrawState.Include(kdsClicked);
    StateChanged();
}

void TKCustomControlEx::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    if (!FClicking)
        return;
    FDrawState.Exclude(kdsClicked);
    StateChanged();
    // The control under the pointer missed its enter notification while this
    // one held the mouse.
    auto *Other = qobject_cast<TKCustomControlEx *>(QApplication::widgetAt(QCursor::pos()));
    if (Other && Other != this)
        Other->MouseEnter();
}

void TKCustomControlEx::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    switch (Event->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        StateChanged();
        break;
    default:
        break;
    }
}

void TKCustomControlEx::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    StateChanged();
}

// A move alone changes what lies behind a transparent control, so its background has to be drawn
// again.
void TKCustomControlEx::moveEvent(QMoveEvent *Event)
{
    QWidget::moveEvent(Event);
    StateChanged();
}

// ---- TKFlyoutControl ----------------------------------------------------------------

TKFlyoutControl::TKFlyoutControl(QWidget *Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    // The window can appear without taking activation from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt does not erase the window before painting, so a subclass's paintEvent has to fill every
    // visible pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

// ---- TKRollShadow -----------------------------------------------------------------------

TKRollShadow::TKRollShadow(QWidget *Owner) : TKFlyoutControl(Owner)
{
    resize(32, 32);
    UpdateRegion();
}

// Joins three shapes in window coordinates: an upper one with vertices from y -1 to 7, a 5 by 5
// dot at rows 9 to 13, and a lower one with vertices from y 14 to 22. Points at -1 lie outside the
// window and serve only to shape the edges.
QRegion TKRollShadow::ShapeRegion()
{
    const QPolygon Up({QPoint(-1, 7), QPoint(7, -1), QPoint(8, 0), QPoint(14, 7), QPoint(0, 6)});
    const QPolygon Down({QPoint(-1, 15), QPoint(14, 15), QPoint(6, 22), QPoint(6, 22), QPoint(-1, 14)});
    QRegion R(Up, Qt::WindingFill);
    R += QRegion(Down, Qt::WindingFill);
    R += QRegion(QRect(5, 9, 5, 5), QRegion::Ellipse);
    return R;
}

void TKRollShadow::UpdateRegion()
{
    setMask(ShapeRegion());
}

// Value is the point the dot is centred on. The dot starts at (5, 9) and is 5 wide and high, so
// its middle pixel is (7, 11), the same offsets subtracted here. For (100, 50) the window goes to
// (93, 39).
void TKRollShadow::SetPosition(const QPoint &Value)
{
    UpdateRegion();
    FPosition = Value;
    setGeometry(Value.x() - 7, Value.y() - 11, 32, 32);
}

void TKRollShadow::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    // The whole rectangle is filled because the window mask cuts out the visible shape.
    P.fillRect(rect(), ColorToQColor(clGrayText));
}

// ---- TKWizardPages --------------------------------------------------------------------------

TKCustomWizardPage *TKWizardPages::GetPage(int Index) const
{
    return Index >= 0 && Index < FItems.size() ? FItems.at(Index) : nullptr;
}

// Replaces the entry only. It neither links the new page to a page control nor tells the selector,
// and an index out of range is ignored.
void TKWizardPages::SetPage(int Index, TKCustomWizardPage *Page)
{
    if (Index >= 0 && Index < FItems.size())
        FItems[Index] = Page;
}

// ---- TKCustomWizardPage -------------------------------------------------------------------

TKCustomWizardPage::TKCustomWizardPage(QWidget *Parent) : TKCustomControlEx(Parent)
{
    // An explicit hide keeps Qt from showing the page together with its parent; it stays hidden
    // until it is activated.
    hide();
    if (auto *Control = qobject_cast<TKCustomWizardPageControl *>(Parent))
        SetPageControl(Control);
}

TKCustomWizardPage::~TKCustomWizardPage()
{
    if (FPageControl)
        FPageControl->RemovePage(this);
}

// Leaves the old control before joining the new one, so a page is listed in one control at a time.
// InsertPage and RemovePage are what set and clear FPageControl. Passing null only takes the page
// off the list; its parent widget stays the same.
void TKCustomWizardPage::SetPageControl(TKCustomWizardPageControl *Value)
{
    if (FPageControl == Value)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    if (Value) {
        if (parentWidget() != Value) {
            setParent(Value);
            hide();
        }
        Value->InsertPage(this);
    }
}

int TKCustomWizardPage::PageIndex() const
{
    return FPageControl ? FPageControl->FPages.IndexOf(this) : -1;
}

// Valid positions run from 0 to Count - 1: with three pages, 3 throws and the message names 2 as
// the limit. A page without a control ignores the call.
void TKCustomWizardPage::SetPageIndex(int Value)
{
    if (!FPageControl)
        return;
    const int Old = PageIndex();
    if (Value == Old)
        return;
    const int Count = FPageControl->PageCount();
    if (Value < 0 || Value >= Count)
        throw EKPageControl(QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be between 0 and %2")
                                .arg(Value)
                                .arg(Count - 1));
    // The selector hears of the move while the list still has the old order, unlike additions and
    // removals, which are reported once the list has changed.
    FPageControl->TellSelector(kpcMoved, Old, Value);
    FPageControl->FPages.Move(Old, Value);
}

bool TKCustomWizardPage::Actived() const
{
    return FPageControl && FPageControl->ActivePage() == this;
}

// Switching off the active page hands over to the next selectable page, or failing that to the
// nearest one before it. With neither, SetActivePage receives null and refuses it, since this page
// is still listed, so the page stays active.
void TKCustomWizardPage::SetActived(bool Value)
{
    if (!FPageControl)
        return;
    if (Value) {
        FPageControl->SetActivePage(this);
        return;
    }
    if (!Actived())
        return;
    const int I = PageIndex();
    TKCustomWizardPage *Next = FPageControl->FindNextPage(I, 1);
    if (!Next)
        Next = FPageControl->FindNextPage(I, -1);
    FPageControl->SetActivePage(Next);
}

void TKCustomWizardPage::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    // A transparent page does not paint FColor, so a new value needs no repaint.
    if (!FTransparent)
        Invalidate();
}

// Compares positions in the list, so both pages must share a control. A null page or one from
// another control throws.
bool TKCustomWizardPage::IsForward(TKCustomWizardPage *ToPage) const
{
    if (!ToPage || ToPage->FPageControl != FPageControl)
        throw EKPageControl(QStringLiteral("Both Pages are in the different page control."));
    return ToPage->PageIndex() > PageIndex();
}

void TKCustomWizardPage::paintEvent(QPaintEvent *)
{
    // Drawing the background or running a paint handler can lead back here; the flag stops such a
    // nested paint from recursing.
    if (FDrawing)
        return;
    FDrawing = true;
    QPainter P(this);
    QRect R = rect();
    if (FTransparent)
        DrawParentBackground(P, false);
    else
        P.fillRect(R, ColorToQColor(FColor));
    // DrawBackground runs in both cases, whereas OnPaintPage takes the place of DrawPage.
    DrawBackground(P, R);
    if (OnPaintPage)
        OnPaintPage(this, P, R);
    else
        DrawPage(P, R);
    FDrawing = false;
}

// The selector is told of any enabled change. If the active page was the one disabled, the nearest
// selectable page after it takes over, then the nearest before it; if there is none, it stays
// active. FUpdating blocks a nested change raised by the switch.
void TKCustomWizardPage::changeEvent(QEvent *Event)
{
    TKCustomControlEx::changeEvent(Event);
    if (Event->type() != QEvent::EnabledChange || FUpdating || !FPageControl)
        return;
    FUpdating = true;
    FPageControl->TellSelector(kpcChanged, PageIndex(), -1);
    if (Actived() && !isEnabled()) {
        const int I = PageIndex();
        TKCustomWizardPage *Next = FPageControl->FindNextPage(I, 1);
        if (!Next)
            Next = FPageControl->FindNextPage(I, -1);
        if (Next)
            FPageControl->SetActivePage(Next);
    }
    FUpdating = false;
}

void TKCustomWizardPage::showEvent(QShowEvent *Event)
{
    TKCustomControlEx::showEvent(Event);
    // A page shown from outside becomes the active one.
    if (FPageControl && !FPageControl->FActivating && FPageControl->ActivePage() != this && !isHidden())
        FPageControl->SetActivePage(this);
}

void TKCustomWizardPage::CaptionChanged()
{
    if (FPageControl)
        FPageControl->TellSelector(kpcChanged, PageIndex(), -1);
}

// ---- TKCustomWizardPageControl -------------------------------------------------------------

TKCustomWizardPageControl::TKCustomWizardPageControl(QWidget *Parent) : TKCustomControlEx(Parent)
{
    resize(300, 200);
}

// Pages are child widgets that QWidget's destructor deletes later, when FPages no longer exists.
// With their links cleared here, their destructors skip RemovePage.
TKCustomWizardPageControl::~TKCustomWizardPageControl()
{
    for (int i = 0; i < FPages.Count(); ++i)
        if (TKCustomWizardPage *P = FPages.GetPage(i))
            P->FPageControl = nullptr;
    FPages.Clear();
    FActivePage = nullptr;
    if (FPageSelector) {
        TKWizardPageSelector *S = FPageSelector;
        FPageSelector = nullptr;
        S->FPageControl = nullptr;
    }
}

// The page is linked and listed before the selector is told, so the reported index, Count - 1, is
// already valid.
void TKCustomWizardPageControl::InsertPage(TKCustomWizardPage *Page)
{
    Page->FPageControl = this;
    FPages.Add(Page);
    Page->setGeometry(PageRect());
    TellSelector(kpcAdded, FPages.Count() - 1, -1);
}

void TKCustomWizardPageControl::RemovePage(TKCustomWizardPage *Page)
{
    const int Index = FPages.IndexOf(Page);
    if (Index < 0)
        return;
    // The replacement is looked up while Index still matches the list. Its own index is read again
    // after the removal: taking B out of A, B, C picks C, which was at 2 and is reported as 1.
    TKCustomWizardPage *Replacement = FindNextPage(Index, 1);
    if (!Replacement)
        Replacement = FindNextPage(Index, -1);
    if (Replacement == Page)
        Replacement = nullptr;
    Page->FPageControl = nullptr;
    FPages.Remove(Page);
    TellSelector(kpcRemoved, Index, Replacement ? FPages.IndexOf(Replacement) : -1);
    if (FActivePage == Page) {
        // The removed page must not stay active when nothing can replace it.
        FActivePage = nullptr;
        if (Replacement)
            SetActivePage(Replacement);
        else {
            TellSelector(kpcActivated, -1, -1);
            PageChanged();
        }
    }
}

// What Index and Other mean depends on Kind. A move passes the old and new positions, a removal
// the lost index and the replacement's index or -1; the remaining kinds pass -1 as Other.
void TKCustomWizardPageControl::TellSelector(int Kind, int Index, int Other)
{
    if (FPageSelector)
        FPageSelector->PagesChanged(Kind, Index, Other);
}

int TKCustomWizardPageControl::ActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TKCustomWizardPageControl::SetActivePageIndex(int Value)
{
    SetActivePage(FPages.GetPage(Value));
}

void TKCustomWizardPageControl::FocusFirstControl(TKCustomWizardPage *Page)
{
    FocusFirstChild(Page, Qt::OtherFocusReason);
}

// Switches pages in a fixed order: the former page's exit handler and hide, the new page's enter
// handler, geometry, show and focus, then FActivePage, the selector and PageChanged. Pages of
// another control and pages that cannot be selected are ignored. Null is accepted only when the
// list is empty.
void TKCustomWizardPageControl::SetActivePage(TKCustomWizardPage *Page)
{
    if (Page && (Page->FPageControl != this || !Page->CanSelect()))
        return;
    // Handlers run in the middle of the switch, so a request made from one of them is dropped
    // instead of starting a second switch.
    if (FActivating)
        return;
    TFlagScope activating(FActivating);
    // This hook comes before the next two checks, so it also sees requests that end up changing
    // nothing.
    PageChanging(FActivePage, Page);
    if (!Page && FPages.Count() > 0)
        return;
    if (Page == FActivePage)
        return;

    // Focus held inside the page that goes away moves to that page first.
    QWidget *Active = window()->focusWidget();
    if (FActivePage && Active && FActivePage->isAncestorOf(Active))
        FActivePage->setFocus(Qt::OtherFocusReason);

    TKCustomWizardPage *Former = FActivePage;
    if (Former) {
        if (Former->OnExitPage && Former->CanSelect())
            Former->OnExitPage(Page);
        Former->hide();
    }

    if (Page && !Page->isEnabled()) {
        const int From = ActivePageIndex();
        Page = FindNextPage(From, Page->PageIndex() < From ? 1 : -1);
    }

    if (Page) {
        if (Page->OnEnterPage)
            Page->OnEnterPage(Former);
        // The page may have missed nothing, but it gets its size before it is shown, so it first
        // appears in place.
        Page->setGeometry(PageRect());
        Page->raise();
        Page->show();
        // A page takes the focus though it is no tab stop: the active control must be the
        // new page for it to say it is shown and focus its first field.
        if (Page->isEnabled())
            Page->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }

    // Set only after the page is shown. Until here ActivePageIndex and Actived still describe the
    // former page, also inside OnEnterPage.
    FActivePage = Page;
    TellSelector(kpcActivated, ActivePageIndex(), -1);
    PageChanged();

    // PageChanged may have moved the focus or the page may not have received it. OnPage and the
    // jump to the first field happen only if the page itself still holds the focus.
    if (Page && window()->focusWidget() == Page) {
        Page->update();
        if (Page->OnPage && Page->CanSelect())
            Page->OnPage(Page);
        FocusFirstControl(Page);
    }
}

// Walks from PageIndex in steps of Step without testing the starting page, and does not wrap
// round. With four pages and page 2 not selectable, a search from 1 with step 1 returns page 3.
// The start may lie just outside the list: -1 going up begins at 0, Count going down at the last
// page.
TKCustomWizardPage *TKCustomWizardPageControl::FindNextPage(int PageIndex, int Step) const
{
    // A step of zero would stay on the same index and the loop might not end.
    if (Step == 0)
        return nullptr;
    const int Count = FPages.Count();
    int I = PageIndex;
    for (;;) {
        I += Step;
        if (I < 0 || I >= Count)
            break;
        TKCustomWizardPage *P = FPages.GetPage(I);
        if (P && P->CanSelect())
            return P;
    }
    return nullptr;
}

TKCustomWizardPage *TKCustomWizardPageControl::GetFirstPage() const
{
    return FindNextPage(-1, 1);
}

TKCustomWizardPage *TKCustomWizardPageControl::GetLastPage() const
{
    return FindNextPage(FPages.Count(), -1);
}

TKCustomWizardPage *TKCustomWizardPageControl::GetNextPage(int APageIndex) const
{
    return FindNextPage(APageIndex, 1);
}

TKCustomWizardPage *TKCustomWizardPageControl::GetPriorPage(int APageIndex) const
{
    return FindNextPage(APageIndex, -1);
}

// Pages that cannot be selected do not count, so a page behind a disabled one can be first. If
// nothing is selectable the answer is true for whatever page is passed.
bool TKCustomWizardPageControl::IsFirstPage(TKCustomWizardPage *APage) const
{
    TKCustomWizardPage *P = GetFirstPage();
    return !P || P == APage;
}

bool TKCustomWizardPageControl::IsLastPage(TKCustomWizardPage *APage) const
{
    TKCustomWizardPage *P = GetLastPage();
    return !P || P == APage;
}

void TKCustomWizardPageControl::SelectFirstPage()
{
    if (TKCustomWizardPage *P = GetFirstPage())
        SetActivePage(P);
}

void TKCustomWizardPageControl::SelectLastPage()
{
    if (TKCustomWizardPage *P = GetLastPage())
        SetActivePage(P);
}

// With no active page the search starts at -1, so this selects the first selectable page, while
// SelectPriorPage finds nothing. At the last page it does nothing.
void TKCustomWizardPageControl::SelectNextPage()
{
    if (TKCustomWizardPage *P = GetNextPage(ActivePageIndex()))
        SetActivePage(P);
}

void TKCustomWizardPageControl::SelectPriorPage()
{
    if (TKCustomWizardPage *P = GetPriorPage(ActivePageIndex()))
        SetActivePage(P);
}

void TKCustomWizardPageControl::Loaded()
{
    if (FPages.Count() > 0)
        SetActivePage(GetFirstPage());
}

// The work is left to the selector's SetPageControl, which updates the pointers on both sides.
void TKCustomWizardPageControl::SetPageSelector(TKWizardPageSelector *Value)
{
    if (FPageSelector == Value)
        return;
    if (Value) {
        Value->SetPageControl(this);
        return;
    }
    if (FPageSelector)
        FPageSelector->SetPageControl(nullptr);
}

void TKCustomWizardPageControl::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Invalidate();
}

// The area left for pages. In a 300 by 200 control, a selector 32 high at the top leaves rows 32
// to 199, and at the bottom rows 0 to 167, 168 rows either way. A selector that is hidden, has
// another parent or sits on no edge takes no room.
QRect TKCustomWizardPageControl::PageRect() const
{
    QRect R = rect();
    // isVisibleTo ignores whether the control itself is on screen, so the space is already
    // reserved before the window is first shown.
    if (!FPageSelector || FPageSelector->parentWidget() != this || !FPageSelector->isVisibleTo(this))
        return R;
    const int H = FPageSelector->height();
    const int W = FPageSelector->width();
    switch (FPageSelector->Align()) {
    case TKAlign::alTop:
        R.setTop(R.top() + H);
        break;
    case TKAlign::alBottom:
        R.setBottom(R.bottom() - H);
        break;
    case TKAlign::alLeft:
        R.setLeft(R.left() + W);
        break;
    case TKAlign::alRight:
        R.setRight(R.right() - W);
        break;
    default:
        break;
    }
    return R;
}

// The selector keeps its thickness and is stretched along its edge: 32 high at the bottom of a 300
// by 200 control, it goes to y 168 with width 300. Hidden pages are resized as well, so they are
// ready when activated.
void TKCustomWizardPageControl::Realign()
{
    if (FPageSelector && FPageSelector->parentWidget() == this) {
        const QRect C = rect();
        const int H = FPageSelector->height();
        const int W = FPageSelector->width();
        switch (FPageSelector->Align()) {
        case TKAlign::alTop:
            FPageSelector->setGeometry(0, 0, C.width(), H);
            break;
        case TKAlign::alBottom:
            FPageSelector->setGeometry(0, C.height() - H, C.width(), H);
            break;
        case TKAlign::alLeft:
            FPageSelector->setGeometry(0, 0, W, C.height());
            break;
        case TKAlign::alRight:
            FPageSelector->setGeometry(C.width() - W, 0, W, C.height());
            break;
        default:
            break;
        }
    }
    const QRect R = PageRect();
    for (int i = 0; i < FPages.Count(); ++i)
        if (TKCustomWizardPage *P = FPages.GetPage(i))
            P->setGeometry(R);
}

void TKCustomWizardPageControl::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(FColor));
}

void TKCustomWizardPageControl::resizeEvent(QResizeEvent *Event)
{
    TKCustomControlEx::resizeEvent(Event);
    Realign();
}

// ---- TKWizardPageSelector ---------------------------------------------------------------

TKWizardPageSelector::TKWizardPageSelector(QWidget *Parent) : TKCustomControlEx(Parent)
{
    // The strip takes no focus, so using it leaves the focus with the page.
    setFocusPolicy(Qt::NoFocus);
    // The height has to be set before SetPageControl, because Realign reads it to lay out the
    // pages.
    resize(width(), 32);
    if (auto *Control = qobject_cast<TKCustomWizardPageControl *>(Parent))
        SetPageControl(Control);
}

TKWizardPageSelector::~TKWizardPageSelector()
{
    if (FPageControl && FPageControl->FPageSelector == this)
        FPageControl->FPageSelector = nullptr;
}

bool TKWizardPageSelector::InsidePageControl() const
{
    return qobject_cast<TKCustomWizardPageControl *>(parentWidget()) != nullptr;
}

// Keeps one selector per control: the old control is released, and a selector already attached to
// the new one loses its link.
void TKWizardPageSelector::SetPageControl(TKCustomWizardPageControl *Value)
{
    if (FPageControl == Value)
        return;
    if (FPageControl) {
        if (FPageControl->FPageSelector == this)
            FPageControl->FPageSelector = nullptr;
        // With the pointer already cleared, the old control gives its pages the full area again.
        FPageControl->Realign();
        FPageControl->Invalidate();
    }
    FPageControl = Value;
    if (Value) {
        if (Value->FPageSelector && Value->FPageSelector != this)
            Value->FPageSelector->FPageControl = nullptr;
        // Must come before Realign, which finds the selector through this pointer.
        Value->FPageSelector = this;
        Value->Realign();
        Value->Invalidate();
    }
    Invalidate();
}

int TKWizardPageSelector::ActivePageIndex() const
{
    return FPageControl ? FPageControl->ActivePageIndex() : -1;
}

void TKWizardPageSelector::SetActivePageIndex(int Value)
{
    if (FPageControl)
        FPageControl->SetActivePageIndex(Value);
}

void TKWizardPageSelector::SetPosition(TKAlign Value)
{
    // Inside a page control the strip has to sit on one of the four edges, as the layout reserves
    // no space for other alignments.
    if ((Value == TKAlign::alNone || Value == TKAlign::alClient) && InsidePageControl())
        return;
    if (FPosition == Value)
        return;
    FPosition = Value;
    // The alignment has to be updated before Realign lays out the control by it.
    UpdatePosition();
    Invalidate();
    if (FPageControl) {
        FPageControl->Realign();
        FPageControl->Invalidate();
    }
}

void TKWizardPageSelector::UpdatePosition()
{
    FAlign = FPosition;
}

// The details of the change are not used here; whatever happened, the whole strip is repainted.
void TKWizardPageSelector::PagesChanged(int, int, int)
{
    Invalidate();
}

// Without a handler every index is allowed.
bool TKWizardPageSelector::DoDisplaying(int Index)
{
    bool Allow = true;
    if (OnDisplaying)
        OnDisplaying(this, Index, Allow);
    return Allow;
}

void TKWizardPageSelector::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    QRect R = rect();
    if (FTransparent)
        DrawParentBackground(P, !InsidePageControl());
    else
        P.fillRect(R, ColorToQColor(Color));
    AdjustDrawRect(R);
    // The background covers the full rectangle, while DrawPages is confined to the adjusted one.
    P.setClipRect(R);
    DrawPages(P, R);
}
