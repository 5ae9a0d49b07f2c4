// What other controls of the library derive from: the custom-drawn control
// with a draw state and see-through painting, the borderless pop-up window,
// the roll marker of wheel-button scrolling, and the wizard page control with
// its pages and optional page selector.
#pragma once

#include "Grid/OrbelGridTypes.h"
#include "Exceptions.h"

#include <QList>
#include <QWidget>

class QPainter;
class TKCustomWizardPage;
class TKCustomWizardPageControl;
class TKWizardPageSelector;

// Where a control docks inside its parent.
enum class TKAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Paints what lies behind Control into DC (Control's top-left is the origin):
// the parent's own painting and, with DrawSiblings, every visible sibling
// before Control that overlaps it. Nothing without a parent.
void PaintParentBackground(QWidget *Control, QPainter &DC, bool DrawSiblings);

// ---- Extended control base ------------------------------------------------------

class TKCustomControlEx : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomControlEx(QWidget *Parent = nullptr);
    ~TKCustomControlEx() override;

    TKDrawStates DrawState() const { return FDrawState; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool Locked() const { return FLocked; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);

    virtual void BeginUpdate();
    virtual void EndUpdate();
    // Repaints the control and every visible see-through child of this kind.
    virtual void Invalidate();

    // A dialog character: clicks the control when Char is the accelerator of
    // its caption and it may take the focus, and it has the focus or Alt is
    // down. Answers whether the character was consumed.
    bool DialogChar(QChar Char, bool AltDown);
    virtual void Click();

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnClick;

protected:
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void StateChanged();
    virtual void CaptionChanged() {}
    void DrawParentBackground(QPainter &DC, bool DrawSiblings);

    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;

    TKDrawStates FDrawState{kdsDefault};
    bool FTransparent = false;
    bool FLocked = false;
    bool FClicking = false;
    QString FCaption;
};

// ---- Pop-up windows -----------------------------------------------------------------

// A borderless top-level window floating above its owner; placed in screen
// coordinates.
class TKFlyoutControl : public QWidget
{
    Q_OBJECT
public:
    explicit TKFlyoutControl(QWidget *Owner = nullptr);
};

enum TKRollShadowKind { krkBoth, krkVertical, krkHorizontal };

// The grey marker shown where wheel-button rolling started: an up arrow, a
// down arrow and a dot between them.
class TKRollShadow : public TKFlyoutControl
{
    Q_OBJECT
public:
    explicit TKRollShadow(QWidget *Owner = nullptr);

    TKRollShadowKind Kind = krkVertical;
    QPoint Position() const { return FPosition; }
    // Screen point of the roll origin; the 32 x 32 window sits at (X - 7, Y - 11).
    void SetPosition(const QPoint &Value);
    virtual void UpdateRegion();
    static QRegion ShapeRegion();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QPoint FPosition;
};

// ---- Wizard page control ------------------------------------------------------------

class EKPageControl : public Exception
{
public:
    using Exception::Exception;
};

// The pages of a wizard page control in page order.
class TKWizardPages
{
public:
    int Count() const { return int(FItems.size()); }
    // Null for an index out of range.
    TKCustomWizardPage *GetPage(int Index) const;
    // Ignored for an index out of range.
    void SetPage(int Index, TKCustomWizardPage *Page);
    int IndexOf(const TKCustomWizardPage *Page) const { return int(FItems.indexOf(Page)); }
    void Add(TKCustomWizardPage *Page) { FItems.append(Page); }
    void Remove(TKCustomWizardPage *Page) { FItems.removeAll(Page); }
    void Move(int From, int To) { FItems.move(From, To); }
    void Clear() { FItems.clear(); }

private:
    QList<TKCustomWizardPage *> FItems;
};

using TkPaintPageEvent = std::function<void(QObject *Sender, QPainter &ACanvas, QRect &ARect)>;
using TkChangePageEvent = std::function<void(TKCustomWizardPage *Page)>;
using TkPageSelectorDisplayEvent = std::function<void(QObject *Sender, int AIndex, bool &AllowDisplay)>;

// Selector notifications.
enum TKPageSelectorChange { kpcAdded = 0, kpcRemoved = 1, kpcActivated = 2, kpcMoved = 3, kpcChanged = 4 };

class TKCustomWizardPage : public TKCustomControlEx
{
    Q_OBJECT
public:
    explicit TKCustomWizardPage(QWidget *Parent = nullptr);
    ~TKCustomWizardPage() override;

    TKCustomWizardPageControl *PageControl() const { return FPageControl; }
    void SetPageControl(TKCustomWizardPageControl *Value);
    // Place in the control's page list, -1 without a control.
    int PageIndex() const;
    void SetPageIndex(int Value);
    bool Actived() const;
    void SetActived(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // Whether ToPage comes after this page; both must share one control.
    bool IsForward(TKCustomWizardPage *ToPage) const;
    virtual bool CanSelect() const = 0;

    TkPaintPageEvent OnPaintPage;
    TkChangePageEvent OnEnterPage;
    TkChangePageEvent OnExitPage;
    TNotifyEvent OnPage;

protected:
    virtual void DrawPage(QPainter &ACanvas, const QRect &ARect) {}
    virtual void DrawBackground(QPainter &ACanvas, const QRect &ARect) {}
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void CaptionChanged() override;

private:
    friend class TKCustomWizardPageControl;
    TKCustomWizardPageControl *FPageControl = nullptr;
    TColor FColor = clBtnFace;
    bool FDrawing = false;
    bool FUpdating = false;
};

class TKCustomWizardPageControl : public TKCustomControlEx
{
    Q_OBJECT
public:
    explicit TKCustomWizardPageControl(QWidget *Parent = nullptr);
    ~TKCustomWizardPageControl() override;

    TKCustomWizardPage *ActivePage() const { return FActivePage; }
    void SetActivePage(TKCustomWizardPage *Page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    int PageCount() const { return FPages.Count(); }
    const TKWizardPages &Pages() const { return FPages; }
    TKCustomWizardPage *Page(int Index) const { return FPages.GetPage(Index); }
    TKWizardPageSelector *PageSelector() const { return FPageSelector; }
    void SetPageSelector(TKWizardPageSelector *Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TKCustomWizardPage *FindNextPage(int PageIndex, int Step) const;
    TKCustomWizardPage *GetFirstPage() const;
    TKCustomWizardPage *GetLastPage() const;
    TKCustomWizardPage *GetNextPage(int APageIndex) const;
    TKCustomWizardPage *GetPriorPage(int APageIndex) const;
    bool IsFirstPage(TKCustomWizardPage *APage) const;
    bool IsLastPage(TKCustomWizardPage *APage) const;
    void SelectFirstPage();
    void SelectLastPage();
    void SelectNextPage();
    void SelectPriorPage();

    // Called once the form has built the control: activates the first
    // selectable page.
    void Loaded();
    // Lays the selector and the pages out in the client area.
    void Realign();
    QRect PageRect() const;

protected:
    virtual void PageChanging(TKCustomWizardPage *Current, TKCustomWizardPage *&NewPage) {}
    virtual void PageChanged() {}
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void TellSelector(int Kind, int Index = -1, int Other = -1);

private:
    friend class TKCustomWizardPage;
    friend class TKWizardPageSelector;
    void InsertPage(TKCustomWizardPage *Page);
    void RemovePage(TKCustomWizardPage *Page);
    void FocusFirstControl(TKCustomWizardPage *Page);

    TKWizardPages FPages;
    TKCustomWizardPage *FActivePage = nullptr;
    TKWizardPageSelector *FPageSelector = nullptr;
    TColor FColor = clBtnFace;
    bool FActivating = false;
};

// A strip that shows the pages of a wizard page control (a route map, for
// instance); descendants draw it.
class TKWizardPageSelector : public TKCustomControlEx
{
    Q_OBJECT
public:
    explicit TKWizardPageSelector(QWidget *Parent = nullptr);
    ~TKWizardPageSelector() override;

    TKCustomWizardPageControl *PageControl() const { return FPageControl; }
    void SetPageControl(TKCustomWizardPageControl *Value);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    TKAlign Position() const { return FPosition; }
    void SetPosition(TKAlign Value);
    TKAlign Align() const { return FAlign; }
    bool AllowDragDrop = false;
    TColor Color = clBtnFace;

    TkPageSelectorDisplayEvent OnDisplaying;

    virtual void PagesChanged(int Kind, int Index, int OtherIndex);
    virtual int GetPageAt(const QPoint &P) const = 0;

protected:
    virtual void UpdatePosition();
    virtual void DrawPages(QPainter &ACanvas, const QRect &ARect) = 0;
    virtual void AdjustDrawRect(QRect &ARect) {}
    virtual bool DoDisplaying(int Index);
    void paintEvent(QPaintEvent *Event) override;

private:
    friend class TKCustomWizardPageControl;
    bool InsidePageControl() const;
    TKCustomWizardPageControl *FPageControl = nullptr;
    TKAlign FPosition = TKAlign::alTop;
    TKAlign FAlign = TKAlign::alTop;
};
