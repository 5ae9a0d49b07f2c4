/*
 * Draws and runs a panel of clickable rows below a header and keeps its height in step with its
 * content. A collection owns the items; the bar adds FVisibleItems, a second list with the shown
 * ones in collection order, and painting, hover and clicks use indexes into that list. Item
 * setters that affect the display report through the collection to the bar, which repaints or
 * sizes itself again. A roll moves FRollOffset between 0 and FItemHeight, from which the bar's
 * height follows. Mouse handlers refresh FHitTest and FHoverIndex before Click acts on them.
 */
#include "Containers/OrbelWinXPBar.h"

#include "Containers/OrbelBitmaps.h"
#include "Containers/OrbelContainer.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

// ---- TKWinXPBarItem -------------------------------------------------------------------

TKWinXPBarItem::TKWinXPBarItem(TKWinXPBarItems *Collection) : FCollection(Collection) {}

TKWinXPBarItem::~TKWinXPBarItem() = default;

int TKWinXPBarItem::Index() const
{
    // A linear search in the collection, so the index stays right after inserts and deletes
    // without being stored.
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TKWinXPBarItem::Changed()
{
    if (FCollection && FCollection->Owner())
        FCollection->Owner()->StateChanged();
}

void TKWinXPBarItem::SetAction(QAction *Value)
{
    if (FAction == Value)
        return;
    // Without this the former action would go on calling ActionChange on an item that now follows
    // another one.
    if (FAction)
        QObject::disconnect(FAction, nullptr, this, nullptr);
    FAction = Value;
    if (Value) {
        // The snapshot is taken before the setters run, so right after binding the five properties
        // equal FLinked and follow the action. Binding to null skips this block: the item keeps
        // its present texts and states.
        FLinked = TActionValues{Value->text(), Value->toolTip(), Value->isEnabled(), Value->isVisible(),
                                Value->shortcut()};
        SetCaption(FLinked.Caption);
        SetEnabled(FLinked.Enabled);
        SetHint(FLinked.Hint);
        SetVisible(FLinked.Visible);
        SetShortCut(FLinked.ShortCut);
        QObject::connect(Value, &QAction::changed, this, [this] { ActionChange(); });
        // The group forgets an action that goes away.
        QObject::connect(Value, &QObject::destroyed, this, [this] {
            FAction = nullptr;
            Changed();
        });
    }
    Changed();
}

// Compares the item's properties with the action's previous values, not its new ones. If the
// action's text goes from "Open" to "Close", an item captioned "Open" becomes "Close", while one
// whose caption was set to "My files" keeps it.
void TKWinXPBarItem::ActionChange()
{
    if (!FAction)
        return;
    const TActionValues Now{FAction->text(), FAction->toolTip(), FAction->isEnabled(), FAction->isVisible(),
                            FAction->shortcut()};
    // Only what still equals the action's former value is linked.
    if (FCaption == FLinked.Caption)
        SetCaption(Now.Caption);
    if (FHint == FLinked.Hint)
        SetHint(Now.Hint);
    if (FEnabled == FLinked.Enabled)
        SetEnabled(Now.Enabled);
    if (FVisible == FLinked.Visible)
        SetVisible(Now.Visible);
    if (FShortCut == FLinked.ShortCut)
        SetShortCut(Now.ShortCut);
    // The snapshot moves on even for properties that were not copied. One that was set apart
    // follows the action again once the action itself takes on the same value.
    FLinked = Now;
}

void TKWinXPBarItem::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    Changed();
}

void TKWinXPBarItem::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Changed();
}

void TKWinXPBarItem::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TKWinXPBarItem::SetImageList(const QList<QImage> &Value)
{
    FImageList = Value;
    // Set even for an empty list: the item then shows no image at all instead of falling back to
    // the group's images. ClearImageList restores the fallback.
    FHasImageList = true;
    Changed();
}

void TKWinXPBarItem::ClearImageList()
{
    if (!FHasImageList)
        return;
    FImageList.clear();
    FHasImageList = false;
    Changed();
}

void TKWinXPBarItem::SetName(const QString &Value)
{
    if (FName == Value)
        return;
    // Non-empty names stay unique within a collection, which lets Find return the one item with
    // that name. Empty names may repeat, and an item without a collection is not checked.
    if (FCollection && !Value.isEmpty()) {
        TKWinXPBarItem *Other = FCollection->Find(Value);
        if (Other && Other != this)
            return;
    }
    FName = Value;
}

void TKWinXPBarItem::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // Takes its own route instead of Changed, because showing or hiding an item alters
    // FVisibleItems and the bar's height, not just its looks.
    if (FCollection && FCollection->Owner())
        FCollection->Owner()->ItemVisibilityChanged(this);
}

void TKWinXPBarItem::SetShortCut(const QKeySequence &Value)
{
    if (FShortCut == Value)
        return;
    FShortCut = Value;
    if (FCollection && FCollection->Owner())
        FCollection->Owner()->update();
}

void TKWinXPBarItem::Assign(const TKWinXPBarItem &Source)
{
    if (&Source == this)
        return;
    // Must come first: binding overwrites caption, hint, enabled state and visibility with the
    // action's values, and the lines below then put the source's own values over them.
    SetAction(Source.FAction);
    FHasImageList = Source.FHasImageList;
    FImageList = Source.FImageList;
    SetCaption(Source.FCaption);
    Data = Source.Data;
    DataObject = Source.DataObject;
    SetEnabled(Source.FEnabled);
    FHint = Source.FHint;
    SetImageIndex(Source.FImageIndex);
    // Within one collection a named source still holds its name, so SetName refuses it and this
    // item keeps its old one.
    SetName(Source.FName);
    FTag = Source.FTag;
    SetVisible(Source.FVisible);
    OnClick = Source.OnClick;
    // The image list was copied straight into the fields, so this call reports it even when no
    // setter above found a difference.
    Changed();
}

// A hidden item without a caption and named "a" gives "untitled [a]*".
QString TKWinXPBarItem::GetDisplayName() const
{
    QString Result = FCaption.isEmpty() ? QStringLiteral("untitled") : FCaption;
    if (!FName.isEmpty())
        Result += QStringLiteral(" [") + FName + QLatin1Char(']');
    if (!FVisible)
        Result += QLatin1Char('*');
    return Result;
}

// ---- TKWinXPBarItems --------------------------------------------------------------------

TKWinXPBarItems::~TKWinXPBarItems()
{
    // The list is emptied before the items die, so an item asked for its Index during its
    // destruction answers -1 instead of being found in a half-deleted list.
    const auto Items = FItems;
    FItems.clear();
    qDeleteAll(Items);
}

TKWinXPBarItem *TKWinXPBarItems::Items(int Index) const
{
    return Index >= 0 && Index < FItems.size() ? FItems.at(Index) : nullptr;
}

TKWinXPBarItem *TKWinXPBarItems::Add()
{
    return Insert(Count());
}

TKWinXPBarItem *TKWinXPBarItems::Add(QAction *Action)
{
    return Insert(Count(), Action);
}

TKWinXPBarItem *TKWinXPBarItems::Add(QObject *DataObject)
{
    return Insert(Count(), DataObject);
}

TKWinXPBarItem *TKWinXPBarItems::Insert(int Index)
{
    auto *Item = new TKWinXPBarItem(this);
    // The index is clamped: with three items, 99 inserts at 3 and -5 at 0.
    FItems.insert(qBound(0, Index, Count()), Item);
    if (FOwner) {
        // A new item is visible.
        FOwner->FVisibleItems.append(Item);
        // The item was appended to the visible list regardless of its index; the sort in Update
        // moves it to its place.
        Update();
    }
    return Item;
}

TKWinXPBarItem *TKWinXPBarItems::Insert(int Index, QAction *Action)
{
    TKWinXPBarItem *Item = Insert(Index);
    // The item is already in the visible list here, so binding a hidden action takes it out again
    // through SetVisible.
    Item->SetAction(Action);
    return Item;
}

TKWinXPBarItem *TKWinXPBarItems::Insert(int Index, QObject *DataObject)
{
    TKWinXPBarItem *Item = Insert(Index);
    Item->DataObject = DataObject;
    return Item;
}

void TKWinXPBarItems::Delete(int Index)
{
    TKWinXPBarItem *Item = Items(Index);
    if (!Item)
        return;
    // A destroyed item first leaves the visible list.
    Item->SetVisible(false);
    FItems.removeAt(Index);
    if (FOwner) {
        FOwner->FVisibleItems.removeAll(Item);
        if (FOwner->FHoverIndex >= FOwner->VisibleCount())
            FOwner->FHoverIndex = -1;
    }
    // Deleted after both lists have let go of it, because Update sorts FVisibleItems and reads the
    // items in it.
    delete Item;
    Update();
}

void TKWinXPBarItems::Clear()
{
    // Going from the end shifts none of the remaining items.
    while (Count() > 0)
        Delete(Count() - 1);
}

// An empty name finds the first unnamed item.
TKWinXPBarItem *TKWinXPBarItems::Find(const QString &AName) const
{
    for (TKWinXPBarItem *Item : FItems)
        if (Item->FName == AName)
            return Item;
    return nullptr;
}

// Null finds the first item without an action, which includes items whose action has been
// destroyed, since FAction is a QPointer.
TKWinXPBarItem *TKWinXPBarItems::Find(QAction *Action) const
{
    for (TKWinXPBarItem *Item : FItems)
        if (Item->FAction == Action)
            return Item;
    return nullptr;
}

TKWinXPBarItem *TKWinXPBarItems::Find(QObject *DataObject) const
{
    for (TKWinXPBarItem *Item : FItems)
        if (Item->DataObject == DataObject)
            return Item;
    return nullptr;
}

void TKWinXPBarItems::Update()
{
    if (!FOwner)
        return;
    FOwner->SortVisibleItems(true);
    FOwner->AdjustHeight();
}

// ---- TKFadeThread ---------------------------------------------------------------------

TKFadeThread::TKFadeThread(TKCustomWinXPBar *WinXPBar, TKWinXPBarRollDirection RollDirection)
    : QObject(WinXPBar), FWinXPBar(WinXPBar), FDirection(RollDirection), FTimer(new QTimer(this))
{
    FTimer->setInterval(StepInterval);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (!Execute())
            Finish();
    });
}

// Moves the offset by one step and clamps it to 0..FItemHeight. With a height of 20 an expanding
// roll goes 3, 6, 9, 12, 15, 18, 20 and a collapsing one 17, 14, 11, 8, 5, 2, 0: seven steps
// either way. The height is read anew each time, so a change during the roll moves the target.
bool TKFadeThread::Execute()
{
    TKCustomWinXPBar *Bar = FWinXPBar;
    int Offset = Bar->FRollOffset + (FDirection == TKWinXPBarRollDirection::krdCollapse ? -StepPixels : StepPixels);
    Offset = qBound(0, Offset, Bar->FItemHeight);
    Bar->SetRollOffset(Offset);
    return FDirection == TKWinXPBarRollDirection::krdCollapse ? Offset > 0 : Offset < Bar->FItemHeight;
}

void TKFadeThread::Finish()
{
    FTimer->stop();
    TKCustomWinXPBar *Bar = FWinXPBar;
    Bar->FCollapsed = FDirection == TKWinXPBarRollDirection::krdCollapse;
    // Both fields are settled before AdjustHeight, because ContentHeight reads them to decide
    // whether the bottom margin counts.
    Bar->FFadeThread = nullptr;
    Bar->AdjustHeight();
    Bar->update();
    // Finish can run inside this object's own timer handler, so deletion waits for the event loop.
    deleteLater();
}

// ---- TKCustomWinXPBar ------------------------------------------------------------------

TKCustomWinXPBar::TKCustomWinXPBar(QWidget *Parent) : TKCustomControlEx(Parent), FItems(this)
{
    FFont = DefaultKFont();
    FHeaderFont = TKFont(DefaultFontName, 10, 0xE75100);
    FHeaderFont.setBold(true);
    FIcon.OnChange = [this] { StateChanged(); };
    // Hover needs move events while no button is held.
    setMouseTracking(true);
    // paintEvent fills the whole client area, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(153, 46);
    AdjustHeight();
}

TKCustomWinXPBar::~TKCustomWinXPBar()
{
    // The roll object is a child of the bar and would otherwise live until the QObject base is
    // destroyed, after the bar's own fields are gone.
    if (FFadeThread)
        delete FFadeThread.data();
}

// Converts a measure given for scale 1 to the present scale: at 1.5, S(28) is 42.
int TKCustomWinXPBar::S(int N) const
{
    return FScaleFactor == 1.0f ? N : KRound(N * double(FScaleFactor));
}

TKWinXPBarItem *TKCustomWinXPBar::VisibleItem(int Index) const
{
    return Index >= 0 && Index < FVisibleItems.size() ? FVisibleItems.at(Index) : nullptr;
}

void TKCustomWinXPBar::SetBorderColor(TColor Value)
{
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    update();
}

void TKCustomWinXPBar::SetBodyColor(TColor Value)
{
    if (FBodyColor == Value)
        return;
    FBodyColor = Value;
    update();
}

void TKCustomWinXPBar::SetCollapsed(bool Value)
{
    if (FCollapsed == Value || FFadeThread)
        return;
    auto *Fade = new TKFadeThread(this, Value ? TKWinXPBarRollDirection::krdCollapse
                                                : TKWinXPBarRollDirection::krdExpand);
    // Stored before the first step, because that step reaches ContentHeight, which asks
    // FFadeThread for the direction.
    FFadeThread = Fade;
    // The first step at once, the others on the timer.
    if (Fade->Execute())
        Fade->FTimer->start();
    else
        Fade->Finish();
}

void TKCustomWinXPBar::SetFont(const TKFont &Value)
{
    FFont = Value;
    update();
}

void TKCustomWinXPBar::SetHeaderFont(const TKFont &Value)
{
    FHeaderFont = Value;
    update();
}

void TKCustomWinXPBar::SetHeaderFromColor(TColor Value)
{
    if (FHeaderFromColor == Value)
        return;
    FHeaderFromColor = Value;
    update();
}

void TKCustomWinXPBar::SetHeaderToColor(TColor Value)
{
    if (FHeaderToColor == Value)
        return;
    FHeaderToColor = Value;
    update();
}

void TKCustomWinXPBar::SetHotTrack(bool Value)
{
    if (FHotTrack == Value)
        return;
    FHotTrack = Value;
    update();
}

void TKCustomWinXPBar::SetHotTrackColor(TColor Value)
{
    if (FHotTrackColor == Value)
        return;
    FHotTrackColor = Value;
    update();
}

void TKCustomWinXPBar::SetImageList(const QList<QImage> &Value)
{
    FImageList = Value;
    update();
}

void TKCustomWinXPBar::SetItemHeight(int Value)
{
    Value = qMax(0, Value);
    if (FItemHeight == Value)
        return;
    FItemHeight = Value;
    // An expanded bar at rest keeps FRollOffset equal to FItemHeight. A collapsed one stays at its
    // offset and grows to the new height at the next expand; a running roll takes the new limit in
    // its next step.
    if (!FCollapsed && !FFadeThread)
        SetRollOffset(Value);
    AdjustHeight();
    update();
}

void TKCustomWinXPBar::SetRollMode(TKWinXPBarRollMode Value)
{
    if (FRollMode == Value)
        return;
    FRollMode = Value;
    update();
}

void TKCustomWinXPBar::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    update();
}

void TKCustomWinXPBar::SetSeperatorLine(TColor Value)
{
    if (FSeperatorLine == Value)
        return;
    FSeperatorLine = Value;
    update();
}

void TKCustomWinXPBar::SetShowRollButton(bool Value)
{
    if (FShowRollButton == Value)
        return;
    FShowRollButton = Value;
    update();
}

void TKCustomWinXPBar::SetShowHeader(bool Value)
{
    if (FShowHeader == Value)
        return;
    FShowHeader = Value;
    AdjustHeight();
    update();
}

void TKCustomWinXPBar::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    // The offset is scaled together with the item height so that an expanded bar stays fully
    // expanded: 3 / 2 turns 20 and 20 into 30 and 30, and a factor of 1 into 1.5.
    FScaleFactor = FScaleFactor * float(M) / float(D);
    FItemHeight = KMulDiv(FItemHeight, M, D);
    FRollOffset = KMulDiv(FRollOffset, M, D);
    FHeaderFont.Scale(M, D);
    AdjustHeight();
    update();
}

QRect TKCustomWinXPBar::GetHeaderRect() const
{
    // Without a header the rectangle is empty and contains no point, so GetHitTestAt answers
    // khtNone.
    return FShowHeader ? QRect(0, S(5), width(), S(28)) : QRect();
}

QRect TKCustomWinXPBar::GetRollButtonRect() const
{
    return FShowHeader ? QRect(width() - S(24), S(10), S(18), S(18)) : QRect();
}

TKWinXPBarHitTest TKCustomWinXPBar::GetHitTestAt(int X, int Y) const
{
    const QPoint P(X, Y);
    // The button lies within the header's rectangle, so it has to be tested first.
    if (GetRollButtonRect().contains(P))
        return TKWinXPBarHitTest::khtRollButton;
    if (GetHeaderRect().contains(P))
        return TKWinXPBarHitTest::khtHeader;
    return TKWinXPBarHitTest::khtNone;
}

QRect TKCustomWinXPBar::GetItemRect(int Index) const
{
    // In shrink mode rows are spaced by the roll offset and slide over each other; in fixed mode
    // they keep their places and the shrinking bar cuts them off. With a header at scale 1, row 2
    // starts at 34 + 4 + 2 * 20 + 1 = 79; at offset 10 it starts at 59 in shrink mode and still at
    // 79 in fixed mode. The row's own height does not change.
    const int Step = FRollMode == TKWinXPBarRollMode::krmShrink ? FRollOffset : FItemHeight;
    const int Top = (FShowHeader ? S(34) : 0) + S(8) / 2 + Index * Step + 1;
    return RectFromEdges(S(3), Top, width() - S(8), Top + FItemHeight);
}

int TKCustomWinXPBar::ContentHeight() const
{
    const int Count = VisibleCount();
    // Three rows of 20 under a header at scale 1 give 34 + 60 + 8 + 1 = 103. Collapsed, the offset
    // is 0 and the margin of 8 is dropped, which leaves 35.
    int H = (FShowHeader ? S(34) : 0) + Count * FRollOffset + S(8) + 1;
    const bool Expanding = FFadeThread && FFadeThread->Direction() == TKWinXPBarRollDirection::krdExpand;
    // A collapsing roll keeps the margin until Finish, and an expanding one gains it there.
    // FCollapsed still holds the old state during a roll, hence the separate test for the
    // direction.
    if (Expanding || (FCollapsed && !FFadeThread) || Count == 0)
        H -= S(8);
    return H;
}

QSize TKCustomWinXPBar::sizeHint() const
{
    return {TKCustomControlEx::sizeHint().width(), ContentHeight()};
}

QSize TKCustomWinXPBar::minimumSizeHint() const
{
    return {TKCustomControlEx::minimumSizeHint().width(), ContentHeight()};
}

void TKCustomWinXPBar::AdjustHeight()
{
    // Skipped sizing is caught up by EndUpdate, which calls this again.
    if (Locked())
        return;
    const int H = ContentHeight();
    updateGeometry();
    // A layout or a resizing scroll area sizes the bar from its hints; resizing it here would fight them.
    QWidget *Parent = parentWidget();
    const bool LaidOut = Parent && Parent->layout() && Parent->layout()->indexOf(this) >= 0;
    // A scroll area's widget is a child of its viewport, so the area itself is the grandparent.
    auto *Scroll = Parent ? qobject_cast<QScrollArea *>(Parent->parentWidget()) : nullptr;
    const bool Scrolled = Scroll && Scroll->widget() == this && Scroll->widgetResizable();
    // Posted, not sent, so the area lays out again after the current change is complete; the event
    // queue deletes the event.
    if (Scrolled && height() != H)
        QCoreApplication::postEvent(Scroll, new QEvent(QEvent::LayoutRequest));
    else if (!LaidOut && height() != H)
        resize(width(), H);
    if (auto *Container = qobject_cast<TKCustomContainer *>(parentWidget()))
        if (Container->height() != H)
            Container->resize(Container->width(), H);
}

void TKCustomWinXPBar::EndUpdate()
{
    // The base call comes first, because AdjustHeight does nothing while Locked() holds.
    TKCustomControlEx::EndUpdate();
    AdjustHeight();
    update();
}

// Expects FVisible to be set already. The contains test keeps an item from being listed twice, and
// a hover index past the end of the shortened list is dropped.
void TKCustomWinXPBar::ItemVisibilityChanged(TKWinXPBarItem *Item)
{
    if (Item->FVisible) {
        if (!FVisibleItems.contains(Item))
            FVisibleItems.append(Item);
    } else {
        FVisibleItems.removeAll(Item);
        if (FHoverIndex >= VisibleCount())
            FHoverIndex = -1;
    }
    SortVisibleItems(true);
    AdjustHeight();
}

void TKCustomWinXPBar::SortVisibleItems(bool Repaint)
{
    // Orders by place in the collection. Each comparison makes two linear searches through Index,
    // so the cost grows quickly with long lists.
    std::stable_sort(FVisibleItems.begin(), FVisibleItems.end(),
                     [](const TKWinXPBarItem *A, const TKWinXPBarItem *B) { return A->Index() < B->Index(); });
    if (Repaint)
        update();
}

void TKCustomWinXPBar::SetRollOffset(int Value)
{
    if (FRollOffset == Value)
        return;
    FRollOffset = Value;
    // Sizing the bar at each offset is what makes a roll visible as movement.
    AdjustHeight();
    update();
}

void TKCustomWinXPBar::DrawItem(QPainter &P, int Index, TKDrawStates State)
{
    // Index counts visible items, not places in the collection.
    TKWinXPBarItem *Item = VisibleItem(Index);
    if (!Item)
        return;
    QRect R = GetItemRect(Index);
    // A copy, so the underline of a highlighted row does not stay in FFont.
    TKFont F = FFont;
    TColor TextColor = F.Color;
    if (!Item->FEnabled)
        TextColor = 0x808080;
    if (State.Contains(kdsHighlight)) {
        TextColor = FHotTrackColor;
        F.setUnderline(true);
    }
    P.setFont(F);
    P.setPen(ColorToQColor(TextColor));
    P.setBrush(Qt::NoBrush);
    // Font and pen are already set for the handler, which replaces the whole drawing of the row:
    // image, caption and shortcut. R is a local copy, so changing it moves nothing else.
    if (OnDrawItem) {
        OnDrawItem(this, P, R, State, Item);
        return;
    }
    const QList<QImage> &Images = Item->FHasImageList ? Item->FImageList : FImageList;
    int TextLeft = R.left() + S(8);
    // An index outside the list, such as the default -1, draws the caption alone.
    if (Item->FImageIndex >= 0 && Item->FImageIndex < Images.size()) {
        const QImage &Image = Images.at(Item->FImageIndex);
        if (FScaleImages) {
            // Centres the image in the row: at scale 1, an image 16 high in a row of 20 starts 2
            // pixels down.
            const int H = ScaleByFactor(Image.height(), FScaleFactor);
            DrawScaledImageListImage(P, R.left(), R.top() + (FItemHeight - H) / 2, Images, Item->FImageIndex,
                                     Item->FEnabled, FScaleFactor);
            // Here the image width is scaled with the gap: 16 pixels at 1.5 put the text at S(24)
            // = 36. In the other branch the image keeps its size and the text starts at 12 + 16 =
            // 28.
            TextLeft = R.left() + S(Image.width() + 8);
        } else {
            P.drawImage(R.left(), R.top() + (FItemHeight - Image.height()) / 2, Image);
            TextLeft = R.left() + S(8) + Image.width();
        }
    }
    QRect Text = RectFromEdges(TextLeft, R.top(), RectRight(R), R.top() + FItemHeight);
    const QString Caption =
        Item->FCaption.isEmpty() ? QStringLiteral("(untitled %1)").arg(Index) : Item->FCaption;
    DrawCanvasText(P, Text, Caption, DT::Left | DT::VCenter | DT::SingleLine | DT::EndEllipsis | DT::NoPrefix);
    if (!Item->FShortCut.isEmpty()) {
        // In a highlighted row the caption is underlined but the shortcut is not.
        F.setUnderline(false);
        P.setFont(F);
        QRect Short = RectFromEdges(TextLeft, R.top(), RectRight(R), R.top() + FItemHeight);
        DrawCanvasText(P, Short, Item->FShortCut.toString(QKeySequence::NativeText),
                       DT::Right | DT::VCenter | DT::SingleLine | DT::NoPrefix);
    }
}

void TKCustomWinXPBar::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    const QRect Client = rect();
    P.fillRect(Client, ColorToQColor(FBodyColor));
    if (FShowHeader) {
        QImage Header;
        MakeGradientBitmap(width(), S(28), FHeaderFromColor, FHeaderToColor, 32, 0, true, Header);
        P.drawImage(0, 0, Header);
    }
    P.setPen(ColorToQColor(FBorderColor));
    P.setBrush(Qt::NoBrush);
    P.drawRect(Client.adjusted(0, 0, -1, -1));
    if (FShowHeader) {
        // Rounded top corners: the parent shows through.
        const QColor Back = parentWidget() ? parentWidget()->palette().color(parentWidget()->backgroundRole())
                                           : palette().color(QPalette::Window);
        P.fillRect(0, 0, 2, 2, Back);
        P.fillRect(width() - 2, 0, 2, 2, Back);
        int TextRight = width();
        // In a narrow bar the button is left out and the caption gets its room.
        if (FShowRollButton && width() >= S(115)) {
            int State = 0;
            if (FHitTest == TKWinXPBarHitTest::khtRollButton) {
                const bool Pressed = FDrawState.Contains(kdsClicked);
                const bool Hot = FDrawState.Contains(kdsHighlight);
                // 2 while pressed under the pointer, 1 while merely hot, 0 otherwise, also when
                // the pointer has left during a press. It ends the bitmap's name, as in
                // ORBEL_EXPAND1 for a collapsed bar with a hot button.
                State = Pressed ? (Hot ? 2 : 0) : (Hot ? 1 : 0);
            }
            const QString Name =
                (FCollapsed ? QStringLiteral("ORBEL_EXPAND") : QStringLiteral("ORBEL_COLLAPSE")) + QString::number(State);
            P.drawImage(width() - S(24), S(5), MakeTransparentBitmap(OrbelBitmap(Name)));
            TextRight -= S(25);
        }
        P.setPen(ColorToQColor(FSeperatorLine));
        P.drawLine(1, S(28), width() - 2, S(28));
        int TextLeft = S(8);
        if (!FIcon.Empty()) {
            DrawScaledGraphic(P, S(2), 0, FIcon.DrawImage(), isEnabled(), FScaleFactor);
            TextLeft = S(FIcon.Width() + 8);
        }
        TKFont F = FHeaderFont;
        TColor Color = F.Color;
        if (FHotTrack && FDrawState.Contains(kdsHighlight) && FHitTest != TKWinXPBarHitTest::khtNone)
            Color = FHotTrackColor;
        P.setFont(F);
        P.setPen(ColorToQColor(Color));
        P.setBrush(Qt::NoBrush);
        // At scale 1 a bar 153 wide with a button ends its caption at 153 - 25 - 3 = 125.
        QRect Text = RectFromEdges(TextLeft, 0, TextRight - S(3), S(28));
        DrawCanvasText(P, Text, Caption(), DT::Left | DT::VCenter | DT::SingleLine | DT::NoPrefix | DT::EndEllipsis);
    }
    // During an expanding roll FCollapsed is still true, so the test for FFadeThread is needed for
    // the rows to be seen rolling out.
    if (FCollapsed && !FFadeThread)
        return;
    // Rows keep their full height during a roll and can reach beyond the shrunken bar; the clip
    // keeps them off the header, the separator and the border.
    P.setClipRect(Client.adjusted(1, FShowHeader ? S(29) : 1, -1, -1));
    for (int i = 0; i < VisibleCount(); ++i) {
        const bool Hot = i == FHoverIndex && FDrawState.Contains(kdsHighlight);
        DrawItem(P, i, Hot ? TKDrawStates{kdsHighlight} : TKDrawStates{});
    }
}

void TKCustomWinXPBar::UpdateHover(const QPoint &At)
{
    const TKWinXPBarHitTest Hit = GetHitTestAt(At.x(), At.y());
    if (Hit != FHitTest) {
        FHitTest = Hit;
        update(GetHeaderRect());
        if (FShowLinkCursor)
            setCursor(Hit != TKWinXPBarHitTest::khtNone ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The item drawn under the pointer: a bar stretched taller than its items
    // (a resizing scroll area) must not spread the hot rows over its height.
    int Hover = -1;
    const int Count = VisibleCount();
    // The first match wins, which matters while rows overlap in a roll: at offset 10 rows 0 and 1
    // start at 39 and 49, and a pointer at 55 takes row 0. The horizontal position is not tested.
    for (int i = 0; i < Count && Hover < 0; ++i) {
        const QRect R = GetItemRect(i);
        if (At.y() >= R.top() && At.y() <= R.bottom())
            Hover = i;
    }
    // Collapsed rows still have rectangles, so the hover has to be ruled out explicitly.
    if (FCollapsed && !FFadeThread)
        Hover = -1;
    if (Hover == FHoverIndex)
        return;
    // The old row is repainted before FHoverIndex changes, otherwise its highlight would stay on
    // screen.
    if (FHoverIndex >= 0)
        update(GetItemRect(FHoverIndex));
    FHoverIndex = Hover;
    if (Hover >= 0) {
        update(GetItemRect(Hover));
        if (FShowLinkCursor)
            setCursor(FVisibleItems.at(Hover)->FEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void TKCustomWinXPBar::mouseMoveEvent(QMouseEvent *Event)
{
    UpdateHover(Event->position().toPoint());
    TKCustomControlEx::mouseMoveEvent(Event);
}

void TKCustomWinXPBar::leaveEvent(QEvent *Event)
{
    // Replaces the whole state, so a press still pending is forgotten along with the highlight.
    FDrawState = TKDrawStates{kdsDefault};
    update(GetHeaderRect());
    if (FHoverIndex >= 0)
        update(GetItemRect(FHoverIndex));
    FHoverIndex = -1;
    FHitTest = TKWinXPBarHitTest::khtNone;
    TKCustomControlEx::leaveEvent(Event);
}

void TKCustomWinXPBar::mousePressEvent(QMouseEvent *Event)
{
    UpdateHover(Event->position().toPoint());
    TKCustomControlEx::mousePressEvent(Event);
    if (FHitTest == TKWinXPBarHitTest::khtRollButton)
        update(GetRollButtonRect());
}

void TKCustomWinXPBar::mouseReleaseEvent(QMouseEvent *Event)
{
    // Goes straight to QWidget, past TKCustomControlEx, since this method clears kdsClicked and
    // calls Click itself.
    QWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    const bool WasPressed = FDrawState.Contains(kdsClicked);
    FDrawState.Exclude(kdsClicked);
    update();
    // Clicks need no prior move: the point of release decides.
    UpdateHover(Event->position().toPoint());
    // Releasing outside the bar cancels the click.
    if (WasPressed && rect().contains(Event->position().toPoint()))
        Click();
}

void TKCustomWinXPBar::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // No double clicks: the second press is a press of its own.
    mousePressEvent(Event);
}

void TKCustomWinXPBar::resizeEvent(QResizeEvent *Event)
{
    TKCustomControlEx::resizeEvent(Event);
    // Undoes a height that does not fit the content, unless a layout or scroll area decides it.
    // The nested resize settles because ContentHeight does not depend on the bar's size.
    AdjustHeight();
}

void TKCustomWinXPBar::Click()
{
    // The whole header toggles the bar, but not when the roll button is switched off. During a
    // roll SetCollapsed ignores the request.
    if (FShowRollButton &&
        (FHitTest == TKWinXPBarHitTest::khtHeader || FHitTest == TKWinXPBarHitTest::khtRollButton))
        SetCollapsed(!FCollapsed);
    if (TKWinXPBarItem *Item = VisibleItem(FHoverIndex); Item && Item->FEnabled) {
        bool AllowChange = true;
        if (OnCanChange)
            OnCanChange(this, Item, AllowChange);
        // A refusal ends the click here, so the inherited Click is skipped too.
        if (!AllowChange)
            return;
        // OnItemClick may delete the item; the guard then turns null and the item's own handler is
        // passed over. That handler takes precedence over triggering the action and receives the
        // action, if there is one, as its sender.
        QPointer<TKWinXPBarItem> Guard(Item);
        if (OnItemClick)
            OnItemClick(this, Item);
        if (Guard) {
            if (Item->OnClick)
                Item->OnClick(Item->FAction ? static_cast<QObject *>(Item->FAction.data()) : Item);
            else if (Item->FAction)
                Item->FAction->trigger();
        }
    }
    TKCustomControlEx::Click();
}
