// A collapsible group of link items under a gradient header with an icon, a
// caption and a roll button, as in a task pane. Collapsing and expanding roll
// the items in or out in 3-pixel steps every 25 ms, driven by a timer on the
// user-interface thread; the group sizes itself (and a container around it)
// to its content.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelControls.h"
#include "Grid/OrbelGridTypes.h"
#include "Images/OrbelPicture.h"

#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QAction;
class QTimer;
class TKCustomWinXPBar;
class TKWinXPBarItems;

enum class TKWinXPBarRollDirection { krdExpand, krdCollapse };
enum class TKWinXPBarRollMode { krmFixed, krmShrink };
enum class TKWinXPBarHitTest { khtNone, khtHeader, khtRollButton };

class TKWinXPBarItem : public QObject
{
public:
    explicit TKWinXPBarItem(TKWinXPBarItems *Collection);
    ~TKWinXPBarItem() override;

    TKWinXPBarItems *Collection() const { return FCollection; }
    // Place in the collection.
    int Index() const;

    QAction *Action() const { return FAction; }
    // Binds the item to an action: its caption, enabled state, hint,
    // visibility and shortcut follow the action while they equal the action's.
    void SetAction(QAction *Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // The item's own images; without them the group's are used.
    bool HasImageList() const { return FHasImageList; }
    const QList<QImage> &ImageList() const { return FImageList; }
    void SetImageList(const QList<QImage> &Value);
    void ClearImageList();
    QString Name() const { return FName; }
    // Ignored (the old name stays) when another item has the name.
    void SetName(const QString &Value);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    QKeySequence ShortCut() const { return FShortCut; }
    void SetShortCut(const QKeySequence &Value);

    // Caller's payload, not owned.
    void *Data = nullptr;
    QPointer<QObject> DataObject;
    TNotifyEvent OnClick;

    // Copies references, texts, states, data and the click handler.
    void Assign(const TKWinXPBarItem &Source);
    // Caption (or "untitled"), " [name]" when named, "*" when hidden.
    QString GetDisplayName() const;

private:
    friend class TKCustomWinXPBar;
    friend class TKWinXPBarItems;
    void ActionChange();
    void Changed();

    TKWinXPBarItems *FCollection;
    QPointer<QAction> FAction;
    QString FCaption;
    bool FEnabled = true;
    QString FHint;
    int FImageIndex = -1;
    bool FHasImageList = false;
    QList<QImage> FImageList;
    QString FName;
    int FTag = 0;
    bool FVisible = true;
    QKeySequence FShortCut;
    // The action's values when last seen: a property equal to them follows the action.
    struct TActionValues
    {
        QString Caption, Hint;
        bool Enabled = true, Visible = true;
        QKeySequence ShortCut;
    } FLinked;
};

class TKWinXPBarItems
{
public:
    explicit TKWinXPBarItems(TKCustomWinXPBar *Owner) : FOwner(Owner) {}
    ~TKWinXPBarItems();
    TKWinXPBarItems(const TKWinXPBarItems &) = delete;
    TKWinXPBarItems &operator=(const TKWinXPBarItems &) = delete;

    TKCustomWinXPBar *Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    // Null for an index out of range.
    TKWinXPBarItem *Items(int Index) const;
    TKWinXPBarItem *operator[](int Index) const { return Items(Index); }

    TKWinXPBarItem *Add();
    TKWinXPBarItem *Add(QAction *Action);
    TKWinXPBarItem *Add(QObject *DataObject);
    TKWinXPBarItem *Insert(int Index);
    TKWinXPBarItem *Insert(int Index, QAction *Action);
    TKWinXPBarItem *Insert(int Index, QObject *DataObject);
    void Delete(int Index);
    void Clear();
    int IndexOf(const TKWinXPBarItem *Item) const { return int(FItems.indexOf(Item)); }

    // The first match or null; names compare with letter case.
    TKWinXPBarItem *Find(const QString &AName) const;
    TKWinXPBarItem *Find(QAction *Action) const;
    TKWinXPBarItem *Find(QObject *DataObject) const;

private:
    friend class TKWinXPBarItem;
    void Update();

    TKCustomWinXPBar *FOwner;
    QList<TKWinXPBarItem *> FItems;
};

using TKWinXPBarOnCanChangeEvent = std::function<void(QObject *Sender, TKWinXPBarItem *Item, bool &AllowChange)>;
using TKWinXPBarOnDrawItemEvent =
    std::function<void(QObject *Sender, QPainter &ACanvas, QRect &Rect, TKDrawStates State, TKWinXPBarItem *Item)>;
using TKWinXPBarOnItemClickEvent = std::function<void(QObject *Sender, TKWinXPBarItem *Item)>;

// The roll animation. Named after the worker of old; each step runs on the
// user-interface thread from a 25 ms timer, so the group is only ever touched
// there.
class TKFadeThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int StepPixels = 3;
    static constexpr int StepInterval = 25;

    TKFadeThread(TKCustomWinXPBar *WinXPBar, TKWinXPBarRollDirection RollDirection);
    TKWinXPBarRollDirection Direction() const { return FDirection; }

private:
    friend class TKCustomWinXPBar;
    // One step; true while more are to come.
    bool Execute();
    void Finish();

    TKCustomWinXPBar *FWinXPBar;
    TKWinXPBarRollDirection FDirection;
    QTimer *FTimer;
};

class TKCustomWinXPBar : public TKCustomControlEx
{
    Q_OBJECT
public:
    explicit TKCustomWinXPBar(QWidget *Parent = nullptr);
    ~TKCustomWinXPBar() override;

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor BodyColor() const { return FBodyColor; }
    void SetBodyColor(TColor Value);
    bool Collapsed() const { return FCollapsed; }
    // Starts the roll towards the other state; Collapsed changes when it
    // ends. Ignored while a roll is running.
    void SetCollapsed(bool Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    TKFont HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const TKFont &Value);
    TColor HeaderFromColor() const { return FHeaderFromColor; }
    void SetHeaderFromColor(TColor Value);
    TColor HeaderToColor() const { return FHeaderToColor; }
    void SetHeaderToColor(TColor Value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    TColor HotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor Value);
    TKPicture &Icon() { return FIcon; }
    void SetIcon(const TKPicture &Value) { FIcon.Assign(Value); }
    const QList<QImage> &ImageList() const { return FImageList; }
    void SetImageList(const QList<QImage> &Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    TKWinXPBarItems &Items() { return FItems; }
    TKWinXPBarRollMode RollMode() const { return FRollMode; }
    void SetRollMode(TKWinXPBarRollMode Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    TColor SeperatorLine() const { return FSeperatorLine; }
    void SetSeperatorLine(TColor Value);
    bool ShowLinkCursor() const { return FShowLinkCursor; }
    void SetShowLinkCursor(bool Value) { FShowLinkCursor = Value; }
    bool ShowRollButton() const { return FShowRollButton; }
    void SetShowRollButton(bool Value);
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool Value);
    float ScaleFactor() const { return FScaleFactor; }
    // Multiplies item height, roll offset and header font size by M / D.
    void ChangeScale(int M, int D);

    // Geometry, in client coordinates.
    QRect GetHeaderRect() const;
    QRect GetRollButtonRect() const;
    TKWinXPBarHitTest GetHitTestAt(int X, int Y) const;
    QRect GetItemRect(int Index) const;
    // The visible items in collection order.
    int VisibleCount() const { return int(FVisibleItems.size()); }
    TKWinXPBarItem *VisibleItem(int Index) const;
    int HoverIndex() const { return FHoverIndex; }
    int RollOffset() const { return FRollOffset; }
    bool Rolling() const { return FFadeThread != nullptr; }
    void AdjustHeight();
    // The height that shows the header and every visible item.
    int ContentHeight() const;
    // Layouts and scroll areas give the bar at least its content's height, so no item is cut.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void EndUpdate() override;

    TKWinXPBarOnCanChangeEvent OnCanChange;
    TKWinXPBarOnDrawItemEvent OnDrawItem;
    TKWinXPBarOnItemClickEvent OnItemClick;

protected:
    int S(int N) const;
    void DrawItem(QPainter &P, int Index, TKDrawStates State);
    void ItemVisibilityChanged(TKWinXPBarItem *Item);
    void SortVisibleItems(bool Repaint);
    void SetRollOffset(int Value);
    void UpdateHover(const QPoint &At);
    void Click() override;

    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    friend class TKFadeThread;
    friend class TKWinXPBarItem;
    friend class TKWinXPBarItems;

    TColor FBorderColor = 0xFFFFFF;
    TColor FBodyColor = 0xF7DFD6;
    bool FCollapsed = false;
    TKFont FFont;
    TKFont FHeaderFont;
    TColor FHeaderFromColor = 0xFFFFFF;
    TColor FHeaderToColor = 0xF7D7C6;
    bool FHotTrack = true;
    TColor FHotTrackColor = 0xFF7C35;
    TKPicture FIcon;
    QList<QImage> FImageList;
    int FItemHeight = 20;
    TKWinXPBarItems FItems;
    TKWinXPBarRollMode FRollMode = TKWinXPBarRollMode::krmShrink;
    bool FScaleImages = true;
    TColor FSeperatorLine = 0xF7D7C6;
    bool FShowLinkCursor = true;
    bool FShowRollButton = true;
    bool FShowHeader = true;
    float FScaleFactor = 1.0f;

    TKWinXPBarHitTest FHitTest = TKWinXPBarHitTest::khtNone;
    int FHoverIndex = -1;
    int FRollOffset = 20;
    QList<TKWinXPBarItem *> FVisibleItems;
    QPointer<TKFadeThread> FFadeThread;
};

class TKWinXPBar : public TKCustomWinXPBar
{
    Q_OBJECT
public:
    using TKCustomWinXPBar::TKCustomWinXPBar;
};
