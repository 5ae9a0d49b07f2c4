/*
 * Implements a tabbed page control: a strip of tabs, a page widget behind each tab, and styles
 * that measure and draw the tabs. Pages and styles report changes to the control, whose
 * TabsChanged lays out pages and navigation buttons again and schedules a repaint. Painting, hit
 * testing and scrolling share FFirstIndex, the first shown tab, and must walk the pages with the
 * same widths and spacing. Activation runs from SetActivePage, where a handler may redirect it, to
 * ChangeActivePage, which switches visibility and focus. Control, pages and styles point at one
 * another, so each destructor cuts the pointers that lead to it.
 */
#include "Pages/OrbelPageControl.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelFocus.h"
#include "Graphics/OrbelUtils.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The first image stands for the size of the whole list; an empty list measures 0, so a missing
// border or icon list takes no room in the layout.
int ListWidth(const QList<QImage> &List)
{
    return List.isEmpty() ? 0 : List.first().width();
}

int ListHeight(const QList<QImage> &List)
{
    return List.isEmpty() ? 0 : List.first().height();
}

// A list with fewer images shows the same look without hot.
int TabLookIndex(int Index, int Count)
{
    // Looks 3 to 5 are the hot forms of looks 0 to 2, so taking off 3 finds the plain one: with
    // three images look 4 becomes 1. With a single image look 1 becomes -2, which the clamp below
    // turns into 0.
    if (Index >= Count)
        Index -= 3;
    return Index < 0 ? 0 : Index;
}

// The grey arrow glyphs of the navigation buttons.
QImage NavGlyph(bool Left)
{
    // Both arrows are triangles in an 8 by 8 picture and mirror each other about x = 4: the left
    // tip at 1.5 answers to the right tip at 6.5, the left base at 6 to the right base at 2.
    QImage Glyph(8, 8, QImage::Format_ARGB32_Premultiplied);
    Glyph.fill(Qt::transparent);
    QPainter P(&Glyph);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x70, 0x70, 0x70));
    QPainterPath Path;
    if (Left) {
        Path.moveTo(6, 0);
        Path.lineTo(6, 8);
        Path.lineTo(1.5, 4);
    } else {
        Path.moveTo(2, 0);
        Path.lineTo(2, 8);
        Path.lineTo(6.5, 4);
    }
    Path.closeSubpath();
    P.drawPath(Path);
    return Glyph;
}

} // namespace

// ---- TKCustomTabBarStyle -----------------------------------------------------------------

TKCustomTabBarStyle::TKCustomTabBarStyle(QObject *AOwner) : QObject(AOwner) {}

// Tells the registered controls to drop their pointer to this style. The list is copied and
// emptied first, so the loop does not depend on FTabBars while the controls react.
TKCustomTabBarStyle::~TKCustomTabBarStyle()
{
    const QList<TKCustomPageControl *> Bars = FTabBars;
    FTabBars.clear();
    for (TKCustomPageControl *Bar : Bars)
        Bar->StyleDestroyed(this);
}

// The count does not go below zero, so an unmatched call is harmless to it. When it reaches zero
// Changed runs without asking whether a property was in fact altered.
void TKCustomTabBarStyle::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

// A control is listed once however often it registers, so a change reaches it once. The pointer is
// not owned; the control has to unregister before it goes.
void TKCustomTabBarStyle::RegisterChanges(TKCustomPageControl *AControl)
{
    if (AControl && !FTabBars.contains(AControl))
        FTabBars.append(AControl);
}

void TKCustomTabBarStyle::UnregisterChanges(TKCustomPageControl *AControl)
{
    FTabBars.removeAll(AControl);
}

void TKCustomTabBarStyle::SetInt(int &Field, int Value)
{
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

// Image lists are stored without being compared, so setting the same list again still makes the
// bars lay out anew.
void TKCustomTabBarStyle::SetList(QList<QImage> &Field, const QList<QImage> &Value)
{
    Field = Value;
    Changed();
}

void TKCustomTabBarStyle::SetAutoSize(bool Value)
{
    FAutoSize = Value;
}

void TKCustomTabBarStyle::SetPriority(TKTabPriority Value)
{
    if (FPriority == Value)
        return;
    FPriority = Value;
    Changed();
}

void TKCustomTabBarStyle::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    Changed();
}

// A picture without an alpha channel gets a transparent colour: the one of its bottom left pixel.
// Pixels of exactly that colour become fully transparent wherever they stand in the picture,
// inside the drawing as well.
void TKCustomTabBarStyle::SetBackground(const QImage &Value)
{
    FBackground = Value;
    if (!FBackground.isNull() && !FBackground.hasAlphaChannel()) {
        // The conversion has to come before the loop, which reads the scan lines as 32-bit QRgb
        // values; it also gives the pixels an alpha channel to clear.
        FBackground = FBackground.convertToFormat(QImage::Format_ARGB32);
        const QRgb Key = FBackground.pixel(0, FBackground.height() - 1);
        for (int y = 0; y < FBackground.height(); ++y) {
            auto *Line = reinterpret_cast<QRgb *>(FBackground.scanLine(y));
            for (int x = 0; x < FBackground.width(); ++x)
                if (Line[x] == Key)
                    Line[x] = 0;
        }
    }
    Changed();
}

// The height comes from the background picture, then from DefHeight, then from 28, each scaled.
// The top padding is taken off that height: with H 28 and a padding of 4 the top bar spans y 4 to
// 28, and in a control 200 high the bottom bar spans 176 to 200. Note that AHeight precedes AWidth
// in the arguments.
QRect TKCustomTabBarStyle::GetTabBarRect(TKTabPosition ATabPosition, int AHeight, int AWidth, int DefHeight,
                                         float Scale) const
{
    const float F = Factor(Scale);
    int H = ScaleByFactor(FBackground.height(), F);
    if (H <= 0)
        H = ScaleByFactor(DefHeight, F);
    if (H <= 0)
        H = ScaleByFactor(28, F);
    const int Bottom = ATabPosition == TKTabPosition::ktpTop ? H : AHeight;
    return RectFromEdges(ScaleByFactor(FPaddingLeft, F), Bottom + ScaleByFactor(FPaddingTop, F) - H, AWidth, Bottom);
}

// Places the button at the tab's right end, inside the right border and centred vertically, then
// shifts it by the text offsets. At scale 1, with the tab ending at x 120, a border of 10, a
// button of 16 and no offset, it starts at 94. Drawing and mouse handling both use this rectangle,
// so the picture and the area that reacts stay together.
QRect TKCustomTabBarStyle::GetTabCloseButtonRect(const QRect &ATabRect, float Scale) const
{
    if (FCloseButtons.isEmpty())
        return QRect();
    const float F = Factor(Scale);
    const int W = ScaleByFactor(ListWidth(FCloseButtons), F);
    const int H = ScaleByFactor(ListHeight(FCloseButtons), F);
    int R = RectRight(ATabRect);
    if (!FRightBorders.isEmpty())
        R -= ScaleByFactor(ListWidth(FRightBorders), F);
    const int Top = ATabRect.top() + (ATabRect.height() - H) / 2;
    return QRect(R - W, Top, W, H).translated(ScaleByFactor(FTextLeft, F), ScaleByFactor(FTextTop, F));
}

// Draws both border images, fills the gap between them with the face image and answers the
// rectangle left for icon and caption. A part whose image list is empty is skipped and its room
// goes to the rest.
QRect TKCustomTabBarStyle::DrawTab(QPainter &ACanvas, const QRect &ARect, int AImageIndex, bool Actived,
                                   bool ShowCloseButton, TKTabCloseStatus CloseStatus, float Scale) const
{
    const float F = Factor(Scale);
    int Left = ARect.left(), Top = ARect.top(), Right = RectRight(ARect), Bottom = RectBottom(ARect);
    if (!FLeftBorders.isEmpty()) {
        DrawScaledImageListImage(ACanvas, Left, Top, FLeftBorders, TabLookIndex(AImageIndex, FLeftBorders.size()),
                                 true, F);
        Left += ScaleByFactor(ListWidth(FLeftBorders), F);
    }
    if (!FRightBorders.isEmpty()) {
        const int W = ScaleByFactor(ListWidth(FRightBorders), F);
        DrawScaledImageListImage(ACanvas, Right - W, Top, FRightBorders,
                                 TabLookIndex(AImageIndex, FRightBorders.size()), true, F);
        Right -= W;
    }
    if (!FFaces.isEmpty()) {
        // The step is kept at 1 or more; a face whose scaled width came out as 0 would keep X in
        // place and the loop would not end.
        const int W = qMax(1, ScaleByFactor(ListWidth(FFaces), F));
        const int Index = TabLookIndex(AImageIndex, FFaces.size());
        ACanvas.save();
        // The last face tile may reach past the gap, so it is clipped there to spare the right
        // border already drawn. Intersecting keeps the clip the caller has set for the whole bar.
        ACanvas.setClipRect(RectFromEdges(Left, Top, Right, Bottom), Qt::IntersectClip);
        int X = Left;
        do {
            DrawScaledImageListImage(ACanvas, X, Top, FFaces, Index, true, F);
            X += W;
        } while (X < Right);
        ACanvas.restore();
    }
    QRect Text = RectFromEdges(Left, Top, Right, Bottom).translated(ScaleByFactor(FTextLeft, F),
                                                                     ScaleByFactor(FTextTop, F));
    if (ShowCloseButton && !FCloseButtons.isEmpty()) {
        const QRect Close = GetTabCloseButtonRect(ARect, Scale);
        if (!Close.isEmpty()) {
            // Button images are ordered idle, active tab, hovered, pressed. The mouse states win
            // over the active look, and a list too short for the wanted image falls back to the
            // first.
            int Index = Actived ? 1 : 0;
            if (CloseStatus == TKTabCloseStatus::ktcsHover)
                Index = 2;
            else if (CloseStatus == TKTabCloseStatus::ktcsPressed)
                Index = 3;
            if (Index >= FCloseButtons.size())
                Index = 0;
            DrawScaledImageListImage(ACanvas, Close.left(), Close.top(), FCloseButtons, Index, true, F);
            // The caption gives up the button's width at its right end; TabChromeWidth adds the
            // same width when it measures the tab.
            Text.setRight(Text.right() - ScaleByFactor(ListWidth(FCloseButtons), F));
        }
    }
    return Text;
}

// ---- TKPageBarStyle ---------------------------------------------------------------------------

void TKPageBarStyle::Changed()
{
    // While an update is open nothing is passed on; EndUpdate calls Changed again once the count
    // is back to zero.
    if (FUpdateCount > 0)
        return;
    for (TKCustomPageControl *Bar : FTabBars)
        Bar->TabsChanged();
}

void TKPageBarStyle::SetBackground(const QImage &Value)
{
    // The base method stores the picture first, so the controls already see it when their height
    // changes. The heights are set even while an update is open, and a null picture leaves them as
    // they are.
    TKCustomTabBarStyle::SetBackground(Value);
    if (Background().height() > 0)
        for (TKCustomPageControl *Bar : FTabBars)
            Bar->SetTabBarHeight(Bar->S(Background().height()));
}

// ---- TKCustomPage ---------------------------------------------------------------------------

TKCustomPage::TKCustomPage(QWidget *Parent) : QWidget(Parent)
{
    // paintEvent fills the whole rectangle, which this attribute requires, since Qt then no longer
    // erases the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // An explicitly hidden child is not shown along with its parent. The page therefore stays out
    // of sight until ChangeActivePage shows it.
    hide();
    if (auto *Control = qobject_cast<TKCustomPageControl *>(Parent))
        SetPageControl(Control);
}

// Leaving the control here keeps its page list, active page and hovered page from pointing at a
// freed widget. Code that deletes a page, such as the close button handling, relies on it.
TKCustomPage::~TKCustomPage()
{
    if (FPageControl)
        FPageControl->RemovePage(this);
}

// Moves the page from its old control to the new one, leaving the old list before entering the new
// so that it is not in both. With null it only leaves, and its parent widget stays what it was.
void TKCustomPage::SetPageControl(TKCustomPageControl *Value)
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

// Looked up in the control's list on each call rather than stored, so it stays right when pages
// are moved or removed; -1 means the page is in no control.
int TKCustomPage::PageIndex() const
{
    return FPageControl ? int(FPageControl->FPages.indexOf(const_cast<TKCustomPage *>(this))) : -1;
}

// The flag stops a nested call that arrives while the move is still laying out the tabs. Out of
// range values are clamped by MovePage.
void TKCustomPage::SetPageIndex(int Value)
{
    if (!FPageControl || FUpdating)
        return;
    FUpdating = true;
    FPageControl->MovePage(this, Value);
    FUpdating = false;
}

bool TKCustomPage::Actived() const
{
    return FPageControl && FPageControl->ActivePage() == this;
}

// Passes on changes that alter the tab, whose width or look the control has to work out again.
// SetColor does without it, as the colour shows only on the page itself.
void TKCustomPage::TellControl()
{
    if (FPageControl)
        FPageControl->TabsChanged();
}

void TKCustomPage::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    TellControl();
}

void TKCustomPage::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKCustomPage::SetAllowClose(bool Value)
{
    if (FAllowClose == Value)
        return;
    FAllowClose = Value;
    TellControl();
}

void TKCustomPage::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    TellControl();
}

void TKCustomPage::SetTabWidth(int Value)
{
    if (FTabWidth == Value)
        return;
    FTabWidth = Value;
    TellControl();
}

void TKCustomPage::SetTabVisible(bool Value)
{
    if (FTabVisible == Value)
        return;
    FTabVisible = Value;
    TellControl();
}

void TKCustomPage::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(FColor));
}

bool TKCustomPage::event(QEvent *Event)
{
    // The control's size hints follow its pages' layouts.
    if (Event->type() == QEvent::LayoutRequest && FPageControl)
        FPageControl->updateGeometry();
    return QWidget::event(Event);
}

// The tab of a disabled page is drawn with another look and font, so the control has to hear of
// the change.
void TKCustomPage::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange)
        TellControl();
}

// ---- Navigation buttons ---------------------------------------------------------------------

TKCustomPageControlNavButton::TKCustomPageControlNavButton(QWidget *Parent) : TKSpeedButton(Parent)
{
    resize(18, 18);
    SetFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

// Images take precedence over the glyph, and a disabled button uses its own image when an index is
// set for it. Images grow with the screen's resolution only if ScaleImages is on, whereas the
// glyph is scaled in either case.
bool TKCustomPageControlNavButton::CustomDrawContent(QPainter &Canvas, const QRect &Rect)
{
    const float Factor = float(logicalDpiX()) / 96.0f;
    if (!Images().isEmpty()) {
        int Index = ImageIndex();
        if (!isEnabled() && DisabledImageIndex() >= 0)
            Index = DisabledImageIndex();
        const float F = ScaleImages() ? Factor : 1.0f;
        const int W = ScaleByFactor(ListWidth(Images()), F), H = ScaleByFactor(ListHeight(Images()), F);
        int X = Rect.left() + (Rect.width() - W) / 2, Y = Rect.top() + (Rect.height() - H) / 2;
        // An image larger than the button would start outside it. With a rectangle from 0 to 18
        // and an image 24 wide X comes out as -3, so drawing starts at the left edge and the
        // overhang is on the right.
        if (X <= 0)
            X = Rect.left();
        if (Y <= 0)
            Y = Rect.top();
        if (Index >= 0 && Index < Images().size())
            DrawScaledImageListImage(Canvas, X, Y, Images(), Index, isEnabled(), F);
    } else if (!Glyph().isNull()) {
        const int W = ScaleByFactor(Glyph().width(), Factor), H = ScaleByFactor(Glyph().height(), Factor);
        int X = Rect.left() + (Rect.width() - W) / 2, Y = Rect.top() + (Rect.height() - H) / 2;
        if (X < 0)
            X = Rect.left();
        if (Y < 0)
            Y = Rect.top();
        DrawScaledGraphic(Canvas, X, Y, Glyph(), isEnabled(), Factor);
    }
    return true;
}

TKPageControlNavLeftButton::TKPageControlNavLeftButton(QWidget *Parent) : TKCustomPageControlNavButton(Parent)
{
    SetGlyph(NavGlyph(true));
}

TKPageControlNavRightButton::TKPageControlNavRightButton(QWidget *Parent) : TKCustomPageControlNavButton(Parent)
{
    SetGlyph(NavGlyph(false));
}

// ---- TKCustomPageControl ----------------------------------------------------------------------

TKCustomPageControl::TKCustomPageControl(QWidget *Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and tabs could not react
    // to hovering.
    setMouseTracking(true);
    resize(300, 200);
    // The default style exists from the start, so Style() has something to answer when no other
    // style is assigned. The navigation buttons follow, and TabsChanged does nothing until both
    // are there.
    FDefPageBarStyle = new TKPageBarStyle(this);
    FDefPageBarStyle->RegisterChanges(this);
    FNavLeftButton = new TKPageControlNavLeftButton(this);
    FNavRightButton = new TKPageControlNavRightButton(this);
    FNavLeftButton->hide();
    FNavRightButton->hide();
    FNavLeftButton->OnClick = [this](QObject *) { NavLeftClick(); };
    FNavRightButton->OnClick = [this](QObject *) { NavRightClick(); };
}

// Qt deletes child widgets after this body has run, and the pages are normally among them. Their
// pointer to the control is cleared first so that their destructors do not call RemovePage on it.
// Unregistering likewise keeps a style that goes later from calling StyleDestroyed on a control
// that is gone.
TKCustomPageControl::~TKCustomPageControl()
{
    FDestroying = true;
    // Pages are freed by their owner, not through the control.
    for (TKCustomPage *Page : FPages)
        Page->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
    FHoverPage = nullptr;
    if (FPageBarStyle)
        FPageBarStyle->UnregisterChanges(this);
    if (FDefPageBarStyle)
        FDefPageBarStyle->UnregisterChanges(this);
}

TKCustomPage *TKCustomPageControl::Pages(int Index) const
{
    return Index >= 0 && Index < FPages.size() ? FPages.at(Index) : nullptr;
}

// The assigned style wins over the default one. Callers ask anew each time, as the assigned style
// can be freed or replaced at run time.
TKCustomTabBarStyle *TKCustomPageControl::Style() const
{
    return FPageBarStyle ? static_cast<TKCustomTabBarStyle *>(FPageBarStyle) : FDefPageBarStyle;
}

TKCustomPage *TKCustomPageControl::AddPage(bool Active)
{
    auto *Page = new TKPage(this);
    try {
        // A page normally joins while it is constructed with the control as parent; this covers
        // the case where it has not.
        if (Page->PageControl() != this)
            Page->SetPageControl(this);
        if (Active)
            SetActivePage(Page);
    } catch (...) {
        // Activation runs outside handlers that may throw. Deleting the page also takes it out of
        // the list, so a failed call leaves no half added page behind.
        delete Page;
        throw;
    }
    return Page;
}

// Walks from PageIndex in strides of Step, which may be negative, and answers the first enabled
// page, or null past either end. From index 1 with step 1 and page 2 disabled it answers page 3. A
// step of 0 would loop forever on a disabled page, hence the early exit.
TKCustomPage *TKCustomPageControl::FindNextPage(int PageIndex, int Step) const
{
    if (Step == 0)
        return nullptr;
    int I = PageIndex;
    for (;;) {
        I += Step;
        if (I < 0 || I >= FPages.size())
            return nullptr;
        if (FPages.at(I)->isEnabled())
            return FPages.at(I);
    }
}

// Layout is not held back during an update, only the repaint is. TabsChanged therefore runs here
// even if an outer update is still open, and schedules the repaint once the count is zero.
void TKCustomPageControl::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    TabsChanged();
}

void TKCustomPageControl::ShowControl(QWidget *AControl)
{
    if (auto *Page = qobject_cast<TKCustomPage *>(AControl); Page && Page->FPageControl == this)
        SetActivePage(Page);
}

// Appends the page and sizes it to the page area but does not activate it; it stays hidden until
// SetActivePage picks it.
void TKCustomPageControl::InsertPage(TKCustomPage *Page)
{
    Page->FPageControl = this;
    FPages.append(Page);
    Page->setGeometry(PageRect());
    TabsChanged();
}

// Takes a page out, whether it moves elsewhere or is being destroyed, and activates a neighbour if
// it was the active one. An unknown page is ignored, so a second call does nothing.
void TKCustomPageControl::RemovePage(TKCustomPage *Page)
{
    const int Index = int(FPages.indexOf(Page));
    if (Index < 0)
        return;
    // The replacement is sought while the page is still in the list, because Index refers to that
    // order; the following page is preferred to the preceding one.
    TKCustomPage *Next = GetNextPage(Index);
    if (!Next)
        Next = GetPriorPage(Index);
    Page->FPageControl = nullptr;
    FPages.removeAt(Index);
    if (FHoverPage == Page)
        FHoverPage = nullptr;
    if (FDestroying)
        return;
    TabsChanged();
    if (FActivePage == Page) {
        // The leaving page must never stay active, also when OnChanging
        // refuses the replacement.
        FActivePage = nullptr;
        SetActivePage(Next);
    } else {
        MakeTabVisible();
    }
}

// NewIndex is the position after the move, clamped to the list: with three pages 9 becomes 2. The
// active page is held as a pointer, so it stays active wherever it goes.
void TKCustomPageControl::MovePage(TKCustomPage *Page, int NewIndex)
{
    const int Old = int(FPages.indexOf(Page));
    if (Old < 0)
        return;
    NewIndex = qBound(0, NewIndex, int(FPages.size()) - 1);
    if (NewIndex == Old)
        return;
    FPages.move(Old, NewIndex);
    TabsChanged();
}

void TKCustomPageControl::StyleDestroyed(TKCustomTabBarStyle *AStyle)
{
    if (AStyle == FPageBarStyle) {
        // The pointer is dropped before TabsChanged, which measures the tabs through Style(); that
        // must already answer the default style, not the one being destroyed.
        FPageBarStyle = nullptr;
        if (!FDestroying)
            TabsChanged();
    }
    if (AStyle == FDefPageBarStyle)
        FDefPageBarStyle = nullptr;
}

void TKCustomPageControl::SetPageBarStyle(TKPageBarStyle *Value)
{
    if (FPageBarStyle == Value)
        return;
    if (FPageBarStyle)
        FPageBarStyle->UnregisterChanges(this);
    FPageBarStyle = Value;
    if (Value)
        Value->RegisterChanges(this);
    TabsChanged();
}

// ---- Activation ----

void TKCustomPageControl::SetActivePage(TKCustomPage *Value)
{
    if (Value && (Value->FPageControl != this || !Value->isEnabled()))
        return;
    // OnChanging works on a copy: it may put another page there or null to refuse. What it leaves
    // is checked again, as it could name a page of a different control.
    TKCustomPage *ToPage = Value;
    if (OnChanging)
        OnChanging(this, FActivePage, ToPage);
    if (ToPage && ToPage->FPageControl != this)
        ToPage = nullptr;
    // A null target is carried out only when no pages are left; otherwise the current page stays.
    // The tab is scrolled into view either way, so clicking the active tab when it is partly cut
    // off brings it in fully.
    if (ToPage || FPages.isEmpty())
        ChangeActivePage(ToPage);
    MakeTabVisible();
}

// Switches pages in a fixed order: focus out of the old page, hide it, show the new one, move the
// focus there, then record it and report the change.
void TKCustomPageControl::ChangeActivePage(TKCustomPage *Page)
{
    if (Page == FActivePage)
        return;
    QWidget *Form = window();
    QWidget *Focused = Form ? Form->focusWidget() : nullptr;
    // A field with the focus loses it to its own page first. Its focus-out handling thus runs
    // while the old page is still shown and still the active one.
    if (FActivePage && Focused && FActivePage->isAncestorOf(Focused))
        FActivePage->setFocus(Qt::OtherFocusReason);
    if (FActivePage)
        FActivePage->hide();
    if (Page) {
        Page->setGeometry(PageRect());
        Page->raise();
        Page->show();
        // Only a shown form can give the new page the focus.
        if (Form && Form->isVisible()) {
            if (Page->isVisible() && Page->isEnabled())
                Page->setFocus(Qt::OtherFocusReason);
            else if (isVisible() && isEnabled())
                setFocus(Qt::OtherFocusReason);
        }
    }
    // Recorded only after showing and focusing, so code that runs during those steps still finds
    // the old page active.
    FActivePage = Page;
    // OnChange is fired only if the new page really took the focus in a visible window; switching
    // pages in a window not yet shown passes silently. The handler may switch pages again, hence
    // the second look at FActivePage before a child is focused.
    if (Page && Form && Form->isVisible() && Form->focusWidget() == Page) {
        if (OnChange)
            OnChange(this);
        if (FActivePage == Page)
            FocusFirstChild(Page);
    }
}

// ---- Measures and layout ----

int TKCustomPageControl::GetPageTabWidth(const TKCustomPage *Page) const
{
    int W = Page ? S(Page->TabWidth()) : 0;
    if (W <= 0)
        W = S(Style()->Width());
    if (W <= 0)
        W = S(128);
    // A tab is never narrower than its caption: a fixed width would cut a
    // long caption or let it run into the next tab.
    return Page ? qMax(W, CaptionTabWidth(Page)) : W;
}

// Sums up what a tab needs besides its caption text: offset, margin, overlap, borders, icon and
// close button. With a text offset of 6, a spacing of -10, two borders of 12 and no images it
// gives 6 + 8 + 10 + 24 = 48 at scale 1. It has to follow what the drawing code takes off, or
// captions get cut.
int TKCustomPageControl::TabChromeWidth(const TKCustomPage *Page) const
{
    const TKCustomTabBarStyle *St = Style();
    const float F = ScaleFactor();
    // Overlapping tabs hide the right end of the one behind.
    int W = S(St->TextLeft()) + S(8) + qMax(0, -Spacing());
    if (!St->LeftBorders().isEmpty())
        W += ScaleByFactor(ListWidth(St->LeftBorders()), F);
    if (!St->RightBorders().isEmpty())
        W += ScaleByFactor(ListWidth(St->RightBorders()), F);
    if (!FTabImages.isEmpty()) {
        const float IF = St->ScaleImages() ? F : 1.0f;
        W += ScaleByFactor(ListWidth(FTabImages), IF) + 4;
    }
    if (FShowTabCloseButton && Page && Page->AllowClose() && !St->CloseButtons().isEmpty())
        W += ScaleByFactor(ListWidth(St->CloseButtons()), F);
    return W;
}

// Adds up widths from the first shown tab, so a page scrolled off to the left gets an empty
// rectangle, like one whose tab is hidden. With tabs of 100 and a spacing of -10 the second starts
// 90 after the first.
QRect TKCustomPageControl::GetTabRect(const TKCustomPage *Page) const
{
    if (!Page || !Page->TabVisible())
        return QRect();
    const QRect Bar = GetTabBarRect();
    const int Sp = Spacing();
    int X = Bar.left();
    for (int I = qMax(0, FFirstIndex); I < FPages.size(); ++I) {
        const TKCustomPage *P = FPages.at(I);
        if (!P->TabVisible())
            continue;
        const int W = GetPageTabWidth(P);
        if (P == Page)
            return QRect(X, Bar.top(), W, Bar.height());
        X += W + Sp;
    }
    return QRect();
}

QRect TKCustomPageControl::GetTabBarRect() const
{
    return Style()->GetTabBarRect(FTabPosition, height(), width(), FTabBarHeight, ScaleFactor());
}

// A control without pages still shows its bar; the bar goes only when there are pages and none of
// them shows its tab.
bool TKCustomPageControl::ShowsTabs() const
{
    return FPages.isEmpty() ||
           std::any_of(FPages.cbegin(), FPages.cend(), [](const TKCustomPage *P) { return P->TabVisible(); });
}

// The area left for pages after the tab bar, the input strip and one pixel for each border that is
// set. In a control 200 high with a top bar of 28 and no input strip it starts at y 28, or 29 with
// a top border.
QRect TKCustomPageControl::PageRect() const
{
    QRect R = rect();
    // Pages whose tabs are all hidden keep no room for an empty bar.
    int H = ShowsTabs() ? FTabBarHeight + FInputSize : FInputSize;
    if (H < 1 && ShowsTabs())
        H = S(28);
    if (FTabPosition == TKTabPosition::ktpTop)
        R.setTop(R.top() + H);
    else
        R.setBottom(R.bottom() - H);
    if (FBorders & Sides::Left)
        R.setLeft(R.left() + 1);
    if (FBorders & Sides::Top)
        R.setTop(R.top() + 1);
    if (FBorders & Sides::Right)
        R.setRight(R.right() - 1);
    if (FBorders & Sides::Bottom)
        R.setBottom(R.bottom() - 1);
    return R;
}

namespace OrbelPageControlUnit {
// Adds what the control keeps around its pages to a page-sized need.
QSize AroundPages(const TKCustomPageControl *AControl, QSize APages)
{
    // The difference between control and page area does not depend on the current size, so it can
    // be added to a wanted size. A 300 by 200 control with a bar of 28 has a page area of 300 by
    // 172, which adds 0 by 28.
    const QRect page = AControl->PageRect();
    return APages + QSize(AControl->width() - page.width(), AControl->height() - page.height());
}
} // namespace OrbelPageControlUnit

QSize TKCustomPageControl::sizeHint() const
{
    // Hidden pages count too, so the wanted size stays the same when the user switches between
    // them.
    QSize need(0, 0);
    for (const TKCustomPage *Page : FPages)
        need = need.expandedTo(Page->sizeHint()).expandedTo(Page->minimumSizeHint());
    // Room for every tab too, so a dialog opens without cut tabs where the
    // screen allows; a narrower control scrolls its tabs.
    int tabs = 0;
    for (int I = 0; I < FPages.size(); ++I)
        tabs += (FPages.at(I)->TabVisible() ? GetPageTabWidth(FPages.at(I)) : 0) + (I > 0 ? Spacing() : 0);
    const QSize around = OrbelPageControlUnit::AroundPages(this, need);
    return {qMax(around.width(), tabs + width() - GetTabBarRect().width()), around.height()};
}

QSize TKCustomPageControl::minimumSizeHint() const
{
    // Tabs are left out here, unlike in sizeHint: a control narrower than its tabs remains usable
    // through the navigation buttons.
    QSize need(0, 0);
    for (const TKCustomPage *Page : FPages)
        need = need.expandedTo(Page->minimumSizeHint()).expandedTo(Page->minimumSize());
    return OrbelPageControlUnit::AroundPages(this, need);
}

int TKCustomPageControl::TabStripHeight() const
{
    return FTabBarHeight > 0 ? FTabBarHeight : S(28);
}

void TKCustomPageControl::RealignPages()
{
    const QRect R = PageRect();
    for (TKCustomPage *Page : FPages)
        Page->setGeometry(R);
}

void TKCustomPageControl::PlaceInputControl()
{
    if (!FInputControl)
        return;
    QPoint At(0, FTabBarHeight + 1);
    // An input control that is not a child of this control is placed as its sibling, in the
    // parent's coordinates. With the control at 10, 20 and a bar of 28 it goes to 10, 49 instead
    // of 0, 29.
    if (FInputControl->parentWidget() != this)
        At = pos() + At;
    FInputControl->setGeometry(At.x(), At.y(), width(), FInputSize);
}

// Measures from the first shown tab to the last, not the whole row. It thus tells whether anything
// is still cut off at the right, which is what NavRightClick asks.
int TKCustomPageControl::TotalTabWidth() const
{
    const int Sp = Spacing();
    int Total = 0;
    const int Last = int(FPages.size()) - 1;
    for (int I = qMax(FFirstIndex, 0); I <= Last; ++I) {
        if (FPages.at(I)->TabVisible())
            Total += GetPageTabWidth(FPages.at(I));
        if (I < Last)
            Total += Sp;
    }
    return Total;
}

// The common end of changes that touch tabs or layout. It renews the size hints, fits the pages,
// decides on the navigation buttons and schedules a repaint unless an update is open.
void TKCustomPageControl::TabsChanged()
{
    if (!FDefPageBarStyle || !FNavRightButton)
        return;
    // A caption set after the page joined changes the room the tabs ask for;
    // hiding the last shown tab gives its bar to the pages.
    updateGeometry();
    RealignPages();
    // Once the row is scrolled the buttons stay, even if the remaining tabs fit; without them the
    // user could not get back to the first ones.
    if (FFirstIndex <= 0)
        ShowNavButtons(TotalTabWidth() > GetTabBarRect().width());
    else
        ShowNavButtons(true);
    if (FUpdateCount == 0)
        update();
}

void TKCustomPageControl::ShowNavButtons(bool Show)
{
    if (!Show) {
        FNavLeftButton->hide();
        FNavRightButton->hide();
        return;
    }
    // The buttons sit side by side in the bar's lower right corner: with the bar ending at x 300
    // and buttons of 18 they start at 264 and 282. They are raised because they lie over the tabs
    // and ChangeActivePage raises pages.
    const QRect Bar = GetTabBarRect();
    FNavLeftButton->resize(S(18), S(18));
    FNavRightButton->resize(S(18), S(18));
    const int Right = RectRight(Bar), Bottom = RectBottom(Bar);
    FNavLeftButton->move(Right - FNavLeftButton->width() - FNavRightButton->width(),
                         Bottom - FNavLeftButton->height() - S(4));
    FNavRightButton->move(Right - FNavRightButton->width(), Bottom - FNavRightButton->height() - S(4));
    FNavLeftButton->show();
    FNavRightButton->show();
    FNavLeftButton->raise();
    FNavRightButton->raise();
}

void TKCustomPageControl::NavLeftClick()
{
    if (FFirstIndex > 0)
        --FFirstIndex;
    TabsChanged();
}

void TKCustomPageControl::NavRightClick()
{
    // Scrolling stops as soon as the rest fits. Four tabs of 100 without spacing in a bar of 250
    // measure 400, then 300, then 200, so the third click no longer moves the row.
    if (TotalTabWidth() > GetTabBarRect().width())
        ++FFirstIndex;
    TabsChanged();
}

TKCustomPage *TKCustomPageControl::TabAtPos(const QPoint &Pos, QRect *TabRect) const
{
    // Finds the tab under Pos by laying the tabs out as PaintTabs does, taking the first that
    // contains it. TabRect, if given, is set only when a tab is found.
    const QRect Bar = GetTabBarRect();
    const int Sp = Spacing();
    int X = Bar.left();
    int Found = -1;
    QRect R;
    for (int I = qMax(FFirstIndex, 0); I < FPages.size(); ++I) {
        TKCustomPage *Page = FPages.at(I);
        if (!Page->TabVisible())
            continue;
        const int W = GetPageTabWidth(Page);
        R = QRect(X, Bar.top(), W, Bar.height());
        if (R.contains(Pos)) {
            Found = I;
            break;
        }
        X += W + Sp;
    }
    if (Found < 0)
        return nullptr;
    auto Answer = [&](TKCustomPage *Page, const QRect &Rect) {
        if (TabRect)
            *TabRect = Rect;
        return Page;
    };
    if (Sp >= 0)
        return Answer(FPages.at(Found), R);
    // Overlapping tabs: the neighbour in front takes the shared strip.
    if (Found > 0 && (FPages.at(Found - 1) == FActivePage ||
                      (Found == FFirstIndex && Style()->Priority() == TKTabPriority::ktpLeft))) {
        // Covers the tab that peeks in from before the first shown one. With tabs of 100, a
        // spacing of -20 and R starting at 0, its rectangle runs from -80 to 20, so a click at x
        // 10 goes to it.
        TKCustomPage *Left = FPages.at(Found - 1);
        const int W = GetPageTabWidth(Left);
        const QRect LR(R.left() - (W + Sp), R.top(), W, R.height());
        if (Left->TabVisible() && LR.contains(Pos))
            return Answer(Left, LR);
    } else if (Found + 1 < FPages.size() && FPages.at(Found + 1) == FActivePage) {
        TKCustomPage *Right = FPages.at(Found + 1);
        // The active tab is drawn last and so covers its left neighbour's end. With tabs of 100
        // from x 0 and a spacing of -20 it starts at 80, and a click at 90 belongs to it.
        const QRect RR(R.left() + R.width() + Sp, R.top(), GetPageTabWidth(Right), R.height());
        if (Right->TabVisible() && RR.contains(Pos))
            return Answer(Right, RR);
    }
    return Answer(FPages.at(Found), R);
}

// Scrolls the row no further than needed to show the page's tab in full; null stands for the
// active page. A tab at or before the first shown one becomes the first, and one already inside
// the bar leaves the row alone.
void TKCustomPageControl::MakeTabVisible(TKCustomPage *Page)
{
    if (!Page)
        Page = FActivePage;
    if (!Page)
        return;
    const int Index = Page->PageIndex();
    if (Index < 0)
        return;
    const int OldFirst = FFirstIndex;
    if (Index <= FFirstIndex || !Page->TabVisible()) {
        if (Page->TabVisible())
            FFirstIndex = Index;
        TabsChanged();
        return;
    }
    const QRect Bar = GetTabBarRect();
    const int BarRight = RectRight(Bar);
    const int Sp = Spacing();
    int X = Bar.left();
    bool Inside = false;
    for (int I = qMax(FFirstIndex, 0); I <= Index; ++I) {
        TKCustomPage *P = FPages.at(I);
        if (!P->TabVisible())
            continue;
        const int W = GetPageTabWidth(P);
        if (I == Index)
            Inside = X + W <= BarRight;
        X += W + Sp;
        if (X > BarRight)
            break;
    }
    if (Inside)
        return;
    // The page flush against the right edge; walk left while tabs still fit.
    int NewFirst = 0;
    // With four tabs of 100, no spacing and a bar from 0 to 250, page 3 takes the position from
    // 250 to 150, page 2 to 50 and page 1 to -50. Page 1 no longer fits, so the row starts at page
    // 2.
    int Position = BarRight;
    for (int I = Index; I >= 0; --I) {
        TKCustomPage *P = FPages.at(I);
        if (!P->TabVisible())
            continue;
        Position -= GetPageTabWidth(P);
        if (Position < Bar.left()) {
            NewFirst = I + 1;
            break;
        }
        Position -= Sp;
    }
    // A tab wider than the bar fails at once and would give Index + 1; the limit makes the row
    // start at the tab itself.
    FFirstIndex = qMin(NewFirst, Index);
    if (FFirstIndex != OldFirst)
        TabsChanged();
}

// A visible control repaints at once, so hover and pressed looks follow the mouse without waiting
// for the event loop.
void TKCustomPageControl::RepaintTabBar()
{
    const int H = TabStripHeight();
    const QRect Strip = FTabPosition == TKTabPosition::ktpTop ? QRect(0, 0, width(), H)
                                                               : QRect(0, height() - H, width(), H);
    if (isVisible())
        repaint(Strip);
    else
        update(Strip);
}

// ---- Setters ----

void TKCustomPageControl::SetBorderColor(TColor Value)
{
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    if (FBorders != 0)
        TabsChanged();
}

void TKCustomPageControl::SetBorders(quint8 Value)
{
    if (FBorders == Value)
        return;
    FBorders = Value;
    RealignPages();
    TabsChanged();
}

void TKCustomPageControl::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKCustomPageControl::SetTabBarHeight(int Value)
{
    // Zero or less asks for a height taken from a background picture: the assigned style's, then
    // the default style's, then 28. It is resolved before the comparison, so a request that ends
    // at the current height changes nothing.
    if (Value <= 0) {
        if (FPageBarStyle && FPageBarStyle->Background().height() > 0)
            Value = FPageBarStyle->Background().height();
        else if (FDefPageBarStyle->Background().height() > 0)
            Value = FDefPageBarStyle->Background().height();
        else
            Value = 28;
    }
    if (FTabBarHeight == Value)
        return;
    FTabBarHeight = Value;
    RealignPages();
    PlaceInputControl();
    TabsChanged();
}

// The picture goes to the control's own default style, not to an assigned one that other controls
// may share. An empty picture leaves the height alone.
void TKCustomPageControl::SetTabBarBackground(const QImage &Value)
{
    if (Value.height() > 0)
        SetTabBarHeight(S(Value.height()));
    FDefPageBarStyle->SetBackground(Value);
}

void TKCustomPageControl::SetTabPosition(TKTabPosition Value)
{
    if (FTabPosition == Value)
        return;
    FTabPosition = Value;
    RealignPages();
    PlaceInputControl();
    TabsChanged();
}

void TKCustomPageControl::SetTabImages(const QList<QImage> &Value)
{
    FTabImages = Value;
    TabsChanged();
}

void TKCustomPageControl::SetInputSize(int Value)
{
    if (FInputSize == Value)
        return;
    FInputSize = Value;
    RealignPages();
    PlaceInputControl();
    TabsChanged();
}

void TKCustomPageControl::SetInputControl(QWidget *Value)
{
    if (FInputControl == Value)
        return;
    // Not owned; a freed input control clears itself through the guard.
    FInputControl = Value;
    PlaceInputControl();
}

void TKCustomPageControl::SetShowTabCloseButton(bool Value)
{
    if (FShowTabCloseButton == Value)
        return;
    FShowTabCloseButton = Value;
    TabsChanged();
}

void TKCustomPageControl::SetTabBarColor(TColor Value)
{
    if (FTabBarColor == Value)
        return;
    FTabBarColor = Value;
    TabsChanged();
}

// Rescales the stored measures by M / D: going from 96 to 144 turns a bar height of 28 into 42. A
// zero divisor is ignored, and so are equal values.
void TKCustomPageControl::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    FTabBarHeight = KMulDiv(FTabBarHeight, M, D);
    FInputSize = KMulDiv(FInputSize, M, D);
    FPixelsPerInch = KMulDiv(FPixelsPerInch, M, D);
    RealignPages();
    PlaceInputControl();
    TabsChanged();
}

void TKCustomPageControl::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A new width can make the tabs fit or overflow, so the navigation buttons are decided on
    // again along with the page and input areas.
    RealignPages();
    PlaceInputControl();
    TabsChanged();
}

// ---- Mouse ----

void TKCustomPageControl::ResetCloseStatus()
{
    for (TKCustomPage *Page : FPages)
        Page->FCloseStatus = TKTabCloseStatus::ktcsNone;
}

void TKCustomPageControl::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint P = Event->position().toPoint();
    if (!GetTabBarRect().contains(P))
        return;
    QRect R;
    TKCustomPage *Page = TabAtPos(P, &R);
    if (!Page)
        return;
    // The button must have been hovered before, a state set by mouseMoveEvent. Pressing it returns
    // without activating the page, so a background tab can be closed without being opened first.
    if (FShowTabCloseButton && Page->AllowClose() &&
        Style()->GetTabCloseButtonRect(R, ScaleFactor()).contains(P) &&
        Page->FCloseStatus == TKTabCloseStatus::ktcsHover) {
        Page->FCloseStatus = TKTabCloseStatus::ktcsPressed;
        RepaintTabBar();
        return;
    }
    SetActivePage(Page);
}

void TKCustomPageControl::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    const QPoint P = Event->position().toPoint();
    const bool Pressed = Event->buttons() & Qt::LeftButton;
    // A pressed close button keeps its state while the button is held.
    TKCustomPage *PressedPage = nullptr;
    if (Pressed)
        for (TKCustomPage *Page : FPages)
            if (Page->FCloseStatus == TKTabCloseStatus::ktcsPressed)
                PressedPage = Page;
    // The states are cleared after the pressed page has been noted, then that one is restored.
    // While it is held no other button gets the hover look.
    ResetCloseStatus();
    if (PressedPage)
        PressedPage->FCloseStatus = TKTabCloseStatus::ktcsPressed;
    const bool HadHover = FHoverPage != nullptr;
    FHoverPage = nullptr;
    QRect R;
    TKCustomPage *Page = GetTabBarRect().contains(P) ? TabAtPos(P, &R) : nullptr;
    if (Page) {
        if (!PressedPage && FShowTabCloseButton && Page->TabVisible() && Page->AllowClose() &&
            Style()->GetTabCloseButtonRect(R, ScaleFactor()).contains(P))
            Page->FCloseStatus = TKTabCloseStatus::ktcsHover;
        // A disabled page does not become the hovered one, though its close button can still light
        // up.
        if (Page->isEnabled()) {
            if (!Page->TabVisible())
                return;
            FHoverPage = Page;
        }
        RepaintTabBar();
    } else if (HadHover) {
        RepaintTabBar();
    }
}

void TKCustomPageControl::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    const QPoint P = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton && FShowTabCloseButton) {
        QRect R;
        TKCustomPage *Page = GetTabBarRect().contains(P) ? TabAtPos(P, &R) : nullptr;
        // Closing takes a press and a release on the same button: the pressed state belongs to the
        // page, so letting go over another tab or outside the button cancels it.
        if (Page && Page->AllowClose() && Page->FCloseStatus == TKTabCloseStatus::ktcsPressed &&
            Style()->GetTabCloseButtonRect(R, ScaleFactor()).contains(P)) {
            bool AllowClose = true;
            if (OnClosingPage)
                OnClosingPage(this, Page, AllowClose);
            // The handler can veto the close or may itself have moved the page to another control,
            // in which case it is not this control's to delete.
            if (AllowClose && Page->FPageControl == this) {
                // The page's destructor calls RemovePage, which activates a neighbour. OnClosePage
                // therefore finds the list and the active page already up to date.
                delete Page;
                if (OnClosePage)
                    OnClosePage(this);
            }
        }
    }
    ResetCloseStatus();
    FHoverPage = nullptr;
    RepaintTabBar();
}

void TKCustomPageControl::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    ResetCloseStatus();
    FHoverPage = nullptr;
    RepaintTabBar();
}

// ---- Painting ----

void TKCustomPageControl::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(FColor));
    const bool Top = FTabPosition == TKTabPosition::ktpTop;
    PaintTabBarBackground(P, Top);
    PaintTabs(P);
    // The frame goes around the page area, leaving out the tab strip, and is painted last so that
    // it lies on top of the background.
    if (FBorderColor != clNone && FBorders != 0) {
        const int H = TabStripHeight();
        QRect R = rect();
        if (Top)
            R.setTop(R.top() + H);
        else
            R.setBottom(R.bottom() - H);
        QRect Inner;
        DrawColorFrame(P, R, kfsFlat, FBorderColor, 1, FBorders, Inner);
    }
}

// Tab-bar background: a tiled picture, or the bar colour.
void TKCustomPageControl::PaintTabBarBackground(QPainter &P, bool Top)
{
    // A bar colour replaces the picture altogether; clNone lets the picture show.
    if (FTabBarColor != clNone) {
        const int H = TabStripHeight();
        P.fillRect(QRect(0, Top ? 0 : height() - H, width(), H), ColorToQColor(FTabBarColor));
        return;
    }
    const QImage *Picture = nullptr;
    if (FDefPageBarStyle->Background().height() >= 1)
        Picture = &FDefPageBarStyle->Background();
    else if (FPageBarStyle && FPageBarStyle->Background().height() > 0)
        Picture = &FPageBarStyle->Background();
    if (Picture && Picture->width() > 0) {
        // Kept at 1 or more, since a picture scaled down to width 0 would keep the loop from
        // moving on.
        const int Step = qMax(1, S(Picture->width()));
        const int H = S(Picture->height());
        const int Y = Top ? 0 : height() - H;
        for (int X = 0; X < width(); X += Step)
            DrawScaledGraphic(P, X, Y, *Picture, true, ScaleFactor());
    }
}

// Tabs: laid out from the first shown one, the active tab drawn last. Where
// tabs overlap and the left one lies in front, they are drawn right to left
// and the tab before the first shown one peeks in.
void TKCustomPageControl::PaintTabs(QPainter &P)
{
    const QRect Bar = GetTabBarRect();
    const int Sp = Spacing();
    struct TTab
    {
        int Index;
        QRect Rect;
    };
    QList<TTab> Tabs;
    int X = Bar.left();
    // Layout stops at the bar's right edge, so tabs beyond it cost no drawing.
    for (int I = qMax(FFirstIndex, 0); I < FPages.size() && X < RectRight(Bar); ++I) {
        TKCustomPage *Page = FPages.at(I);
        if (!Page->TabVisible())
            continue;
        const int W = GetPageTabWidth(Page);
        Tabs.append({I, QRect(X, Bar.top(), W, Bar.height())});
        X += W + Sp;
    }
    P.save();
    P.setClipRect(Bar);
    if (Sp < 0 && Style()->Priority() == TKTabPriority::ktpLeft) {
        if (FFirstIndex > 0 && !Tabs.isEmpty()) {
            int Prior = FFirstIndex - 1;
            while (Prior >= 0 && !FPages.at(Prior)->TabVisible())
                --Prior;
            if (Prior >= 0) {
                const int W = GetPageTabWidth(FPages.at(Prior));
                // With the first tab at x 0, a width of 100 and a spacing of -20 the prior tab
                // starts at -80, so 20 pixels of it show and the clip hides the rest.
                Tabs.prepend({Prior, QRect(Tabs.first().Rect.left() - W - Sp, Bar.top(), W, Bar.height())});
            }
        }
        // Later drawing covers earlier, so reversing the order puts the left tab of each pair in
        // front.
        std::reverse(Tabs.begin(), Tabs.end());
    }
    const TTab *ActiveTab = nullptr;
    for (const TTab &Tab : Tabs) {
        if (FPages.at(Tab.Index) == FActivePage) {
            // The pointer leads into Tabs, so the list must not be altered from here until the
            // active tab has been drawn.
            ActiveTab = &Tab;
            continue;
        }
        DrawTab(P, Tab.Index, Tab.Rect, FPages.at(Tab.Index));
    }
    if (ActiveTab)
        DrawTab(P, ActiveTab->Index, ActiveTab->Rect, FActivePage);
    P.restore();
}

// ---- TKPageControl ----------------------------------------------------------------------------

TKPageControl::TKPageControl(QWidget *Parent)
    : TKCustomPageControl(Parent), FTabHighlightFont(DefaultKFont()), FTabEnabledFont(DefaultKFont()),
      FTabDisabledFont(DefaultKFont())
{
    FTabHighlightFont.setBold(true);
    FTabDisabledFont.Color = clGrayText;
}

void TKPageControl::SetTabHighlightFont(const TKFont &Value)
{
    // A font change can widen captions and with them the tabs, so a repaint alone would not do.
    FTabHighlightFont = Value;
    TabsChanged();
}

void TKPageControl::SetTabEnabledFont(const TKFont &Value)
{
    FTabEnabledFont = Value;
    TabsChanged();
}

void TKPageControl::SetTabDisabledFont(const TKFont &Value)
{
    FTabDisabledFont = Value;
    TabsChanged();
}

void TKPageControl::ChangeScale(int M, int D)
{
    if (M != D && D != 0) {
        // The fonts are scaled before the base method runs, because that lays the tabs out and
        // measures captions with them. The test repeats the base's, so that fonts and sizes scale
        // together or not at all.
        FTabHighlightFont.Scale(M, D);
        FTabEnabledFont.Scale(M, D);
        FTabDisabledFont.Scale(M, D);
    }
    TKCustomPageControl::ChangeScale(M, D);
}

int TKPageControl::CaptionTabWidth(const TKCustomPage *Page) const
{
    // With 0 for an empty caption the tab keeps its fixed or default width, without the room for
    // borders and icons added.
    if (Page->Caption().isEmpty())
        return 0;
    // The widest of the fonts a tab is drawn in, so hovering or activating a
    // tab never cuts its caption.
    int Text = 0;
    // If the three fonts measure 72, 60 and 60 and the rest of the tab needs 48, the answer is
    // 120.
    for (const TKFont *Font : {&FTabHighlightFont, &FTabEnabledFont, &FTabDisabledFont})
        Text = qMax(Text, QFontMetrics(*Font).horizontalAdvance(Page->Caption()));
    return Text + TabChromeWidth(Page);
}

void TKPageControl::DrawTab(QPainter &Canvas, int PageIndex, const QRect &Rect, TKCustomPage *Page)
{
    if (!Page)
        return;
    const bool Active = Page == ActivePage();
    const bool Enabled = Page->isEnabled();
    // Looks are numbered 0 enabled, 1 active and 2 disabled, with 3 to 5 for the same states
    // hovered, though hovered looks run enabled, active, disabled in that order. TabLookIndex
    // relies on this distance of 3.
    int Look;
    if (Page == HoverPage())
        Look = Active ? 4 : Enabled ? 3 : 5;
    else
        Look = Active ? 1 : Enabled ? 0 : 2;
    QRect Text = Style()->DrawTab(Canvas, Rect, Look, Active, ShowTabCloseButton() && Page->AllowClose(),
                                  Page->CloseStatus(), ScaleFactor());
    if (!TabImages().isEmpty()) {
        const float F = Style()->ScaleImages() ? ScaleFactor() : 1.0f;
        const int W = ScaleByFactor(ListWidth(TabImages()), F), H = ScaleByFactor(ListHeight(TabImages()), F);
        if (Page->ImageIndex() >= 0)
            DrawScaledImageListImage(Canvas, Text.left(), Text.top() + (Text.height() - H) / 2, TabImages(),
                                     Page->ImageIndex(), Enabled, F);
        // The caption moves over even when this page has no icon, since TabChromeWidth reserves
        // the room for it whenever the control has tab images; captions thus start at the same
        // offset in every tab.
        Text.setLeft(Text.left() + W + 4);
    }
    if (Page->Caption().isEmpty())
        return;
    // Disabled comes first: a page disabled while it is active keeps the active tab look but gets
    // the disabled font.
    const TKFont &Font = !Enabled ? FTabDisabledFont : Active ? FTabHighlightFont : FTabEnabledFont;
    Canvas.save();
    Canvas.setFont(Font);
    Canvas.setPen(ColorToQColor(Font.Color));
    Canvas.setBrush(Qt::NoBrush);
    QRect R = Text;
    DrawCanvasText(Canvas, R, Page->Caption(), DT::SingleLine | DT::VCenter | 0x200);
    Canvas.restore();
}
