// The owner-drawn page control: pages stacked in the client area, one shown
// at a time, and a tab bar drawn from the image lists of a tab-bar style.
// Tabs have a fixed width, may overlap (negative space), carry an icon and a
// close button; when they do not fit, two navigation buttons scroll the first
// shown tab. A style may be shared by several page controls.
//
// An image list is a list of equally sized images (QList<QImage>); an empty
// list stands for no list.
#pragma once

#include "FormControls/OrbelButtons.h"
#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;
class TKCustomPage;
class TKCustomPageControl;

// Which of two overlapping neighbours is in front.
enum class TKTabPriority { ktpLeft, ktpRight };
enum class TKTabPosition { ktpTop, ktpBottom };
enum class TKTabCloseStatus { ktcsNone, ktcsHover, ktcsPressed };

using TKPageChangingEvent = std::function<void(QObject *Sender, TKCustomPage *FromPage, TKCustomPage *&ToPage)>;
using TKPageClosingEvent = std::function<void(QObject *Sender, TKCustomPage *APage, bool &AllowClose)>;
using TKPageCloseEvent = std::function<void(QObject *Sender)>;

// ---- Tab-bar style -------------------------------------------------------------------

class TKCustomTabBarStyle : public QObject
{
    Q_OBJECT
public:
    explicit TKCustomTabBarStyle(QObject *AOwner = nullptr);
    ~TKCustomTabBarStyle() override;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Registered users of the style, each once.
    void RegisterChanges(TKCustomPageControl *AControl);
    void UnregisterChanges(TKCustomPageControl *AControl);
    const QList<TKCustomPageControl *> &TabBars() const { return FTabBars; }

    QRect GetTabBarRect(TKTabPosition ATabPosition, int AHeight, int AWidth, int DefHeight, float Scale) const;
    // Empty without close-button images.
    QRect GetTabCloseButtonRect(const QRect &ATabRect, float Scale) const;
    // Draws borders, face and close button of one tab; answers the rect left
    // for the icon and the caption. Looks: 0 normal, 1 active, 2 disabled,
    // 3 hot, 4 hot active, 5 hot disabled.
    QRect DrawTab(QPainter &ACanvas, const QRect &ARect, int AImageIndex, bool Actived, bool ShowCloseButton,
                  TKTabCloseStatus CloseStatus, float Scale) const;

    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    int PaddingLeft() const { return FPaddingLeft; }
    void SetPaddingLeft(int Value) { SetInt(FPaddingLeft, Value); }
    int PaddingTop() const { return FPaddingTop; }
    void SetPaddingTop(int Value) { SetInt(FPaddingTop, Value); }
    int Space() const { return FSpace; }
    void SetSpace(int Value) { SetInt(FSpace, Value); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { SetInt(FWidth, Value); }
    int TextLeft() const { return FTextLeft; }
    void SetTextLeft(int Value) { SetInt(FTextLeft, Value); }
    int TextTop() const { return FTextTop; }
    void SetTextTop(int Value) { SetInt(FTextTop, Value); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { SetInt(FColor, Value); }
    TKTabPriority Priority() const { return FPriority; }
    void SetPriority(TKTabPriority Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);

    const QImage &Background() const { return FBackground; }
    // Copies the picture; a picture without alpha becomes transparent in the
    // colour of its bottom-left pixel.
    virtual void SetBackground(const QImage &Value);

    const QList<QImage> &LeftBorders() const { return FLeftBorders; }
    void SetLeftBorders(const QList<QImage> &Value) { SetList(FLeftBorders, Value); }
    const QList<QImage> &Faces() const { return FFaces; }
    void SetFaces(const QList<QImage> &Value) { SetList(FFaces, Value); }
    const QList<QImage> &RightBorders() const { return FRightBorders; }
    void SetRightBorders(const QList<QImage> &Value) { SetList(FRightBorders, Value); }
    const QList<QImage> &CloseButtons() const { return FCloseButtons; }
    void SetCloseButtons(const QList<QImage> &Value) { SetList(FCloseButtons, Value); }
    // Kept for forms that set it; the navigation buttons draw their own glyphs.
    const QList<QImage> &NavButtons() const { return FNavButtons; }
    void SetNavButtons(const QList<QImage> &Value) { SetList(FNavButtons, Value); }

protected:
    virtual void Changed() {}

    QList<TKCustomPageControl *> FTabBars;
    int FUpdateCount = 0;

private:
    void SetInt(int &Field, int Value);
    void SetList(QList<QImage> &Field, const QList<QImage> &Value);
    float Factor(float Scale) const { return FScaleImages ? Scale : 1.0f; }

    bool FAutoSize = false;
    int FPaddingLeft = 0;
    int FPaddingTop = 1;
    int FSpace = 0;
    int FWidth = 128;
    int FTextLeft = 0;
    int FTextTop = 0;
    QImage FBackground;
    TColor FColor = clNone;
    QList<QImage> FLeftBorders;
    QList<QImage> FFaces;
    QList<QImage> FRightBorders;
    QList<QImage> FCloseButtons;
    QList<QImage> FNavButtons;
    TKTabPriority FPriority = TKTabPriority::ktpLeft;
    bool FScaleImages = true;
};

// A style a form places once and several page controls share.
class TKPageBarStyle : public TKCustomTabBarStyle
{
    Q_OBJECT
public:
    using TKCustomTabBarStyle::TKCustomTabBarStyle;
    void SetBackground(const QImage &Value) override;

protected:
    void Changed() override;
};

// ---- Pages -----------------------------------------------------------------------------

class TKCustomPage : public QWidget
{
    Q_OBJECT
public:
    // A page created with a page control as parent joins it.
    explicit TKCustomPage(QWidget *Parent = nullptr);
    ~TKCustomPage() override;

    TKCustomPageControl *PageControl() const { return FPageControl; }
    void SetPageControl(TKCustomPageControl *Value);
    int PageIndex() const;
    void SetPageIndex(int Value);
    bool Actived() const;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool AllowClose() const { return FAllowClose; }
    void SetAllowClose(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // 0: the style's width.
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    TKTabCloseStatus CloseStatus() const { return FCloseStatus; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    friend class TKCustomPageControl;
    void TellControl();

    TKCustomPageControl *FPageControl = nullptr;
    int FTabWidth = 0;
    bool FTabVisible = true;
    int FImageIndex = -1;
    bool FAllowClose = false;
    bool FUpdating = false;
    TKTabCloseStatus FCloseStatus = TKTabCloseStatus::ktcsNone;
    TColor FColor = clWhite;
    QString FCaption;
};

class TKPage : public TKCustomPage
{
    Q_OBJECT
public:
    using TKCustomPage::TKCustomPage;
};

// ---- Navigation buttons ------------------------------------------------------------------

class TKCustomPageControlNavButton : public TKSpeedButton
{
    Q_OBJECT
public:
    explicit TKCustomPageControlNavButton(QWidget *Parent = nullptr);

protected:
    // Only a picture, centred: the image of Images or the glyph.
    bool CustomDrawContent(QPainter &Canvas, const QRect &Rect) override;
};

class TKPageControlNavLeftButton : public TKCustomPageControlNavButton
{
    Q_OBJECT
public:
    explicit TKPageControlNavLeftButton(QWidget *Parent = nullptr);
};

class TKPageControlNavRightButton : public TKCustomPageControlNavButton
{
    Q_OBJECT
public:
    explicit TKPageControlNavRightButton(QWidget *Parent = nullptr);
};

// ---- Page control ----------------------------------------------------------------------

class TKCustomPageControl : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomPageControl(QWidget *Parent = nullptr);
    ~TKCustomPageControl() override;

    // A new page owned by the control, activated with Active.
    TKCustomPage *AddPage(bool Active);
    TKCustomPage *FindNextPage(int PageIndex, int Step) const;
    TKCustomPage *GetNextPage(int APageIndex) const { return FindNextPage(APageIndex, 1); }
    TKCustomPage *GetPriorPage(int APageIndex) const { return FindNextPage(APageIndex, -1); }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Activates AControl when it is one of the pages.
    void ShowControl(QWidget *AControl);

    int PageCount() const { return int(FPages.size()); }
    // Null outside the range.
    TKCustomPage *Pages(int Index) const;
    TKCustomPage *ActivePage() const { return FActivePage; }
    void SetActivePage(TKCustomPage *Value);
    int ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
    void SetActivePageIndex(int Value) { SetActivePage(Pages(Value)); }

    // The shared style when one is set, else the control's own.
    TKCustomTabBarStyle *Style() const;
    TKPageBarStyle *PageBarStyle() const { return FPageBarStyle; }
    void SetPageBarStyle(TKPageBarStyle *Value);
    TKPageBarStyle *DefPageBarStyle() const { return FDefPageBarStyle; }

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    quint8 Borders() const { return FBorders; }
    void SetBorders(quint8 Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int TabBarHeight() const { return FTabBarHeight; }
    // 0 or less: the height of the style's background, else 28.
    void SetTabBarHeight(int Value);
    TKTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TKTabPosition Value);
    const QList<QImage> &TabImages() const { return FTabImages; }
    void SetTabImages(const QList<QImage> &Value);
    int InputSize() const { return FInputSize; }
    void SetInputSize(int Value);
    QWidget *InputControl() const { return FInputControl; }
    void SetInputControl(QWidget *Value);
    bool ShowTabCloseButton() const { return FShowTabCloseButton; }
    void SetShowTabCloseButton(bool Value);
    TColor TabBarColor() const { return FTabBarColor; }
    void SetTabBarColor(TColor Value);

    // The control's own style.
    const QList<QImage> &TabLeftBorders() const { return FDefPageBarStyle->LeftBorders(); }
    void SetTabLeftBorders(const QList<QImage> &Value) { FDefPageBarStyle->SetLeftBorders(Value); }
    const QList<QImage> &TabRightBorders() const { return FDefPageBarStyle->RightBorders(); }
    void SetTabRightBorders(const QList<QImage> &Value) { FDefPageBarStyle->SetRightBorders(Value); }
    const QList<QImage> &TabFaces() const { return FDefPageBarStyle->Faces(); }
    void SetTabFaces(const QList<QImage> &Value) { FDefPageBarStyle->SetFaces(Value); }
    const QList<QImage> &TabCloseButtons() const { return FDefPageBarStyle->CloseButtons(); }
    void SetTabCloseButtons(const QList<QImage> &Value) { FDefPageBarStyle->SetCloseButtons(Value); }
    const QImage &TabBarBackground() const { return FDefPageBarStyle->Background(); }
    void SetTabBarBackground(const QImage &Value);
    int PaddingLeft() const { return FDefPageBarStyle->PaddingLeft(); }
    void SetPaddingLeft(int Value) { FDefPageBarStyle->SetPaddingLeft(Value); }
    int PaddingTop() const { return FDefPageBarStyle->PaddingTop(); }
    void SetPaddingTop(int Value) { FDefPageBarStyle->SetPaddingTop(Value); }
    int TabSpace() const { return FDefPageBarStyle->Space(); }
    void SetTabSpace(int Value) { FDefPageBarStyle->SetSpace(Value); }
    int TabWidth() const { return FDefPageBarStyle->Width(); }
    void SetTabWidth(int Value) { FDefPageBarStyle->SetWidth(Value); }
    TKTabPriority TabPriority() const { return FDefPageBarStyle->Priority(); }
    void SetTabPriority(TKTabPriority Value) { FDefPageBarStyle->SetPriority(Value); }
    int TextLeft() const { return FDefPageBarStyle->TextLeft(); }
    void SetTextLeft(int Value) { FDefPageBarStyle->SetTextLeft(Value); }
    int TextTop() const { return FDefPageBarStyle->TextTop(); }
    void SetTextTop(int Value) { FDefPageBarStyle->SetTextTop(Value); }
    bool ScaleImages() const { return FDefPageBarStyle->ScaleImages(); }
    void SetScaleImages(bool Value) { FDefPageBarStyle->SetScaleImages(Value); }

    TKPageControlNavLeftButton *LeftNavButton() const { return FNavLeftButton; }
    TKPageControlNavRightButton *RightNavButton() const { return FNavRightButton; }
    // Index of the first tab shown.
    int FirstIndex() const { return FFirstIndex; }
    TKCustomPage *HoverPage() const { return FHoverPage; }

    // Display scaling: factor of 96 dots per inch, and n at that scale.
    float ScaleFactor() const { return float(FPixelsPerInch) / 96.0f; }
    int S(int Value) const { return KMulDiv(Value, FPixelsPerInch, 96); }
    // Resolution change from D to M dots per inch.
    virtual void ChangeScale(int M, int D);

    virtual QRect GetTabBarRect() const;
    // The pages' needs plus the tab strip and borders: a layout never
    // squeezes a page below what its own layout needs.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the pages are aligned.
    QRect PageRect() const;
    // False when every page hides its tab: there is no tab bar then.
    bool ShowsTabs() const;
    int GetPageTabWidth(const TKCustomPage *Page) const;
    // Where the tab of Page is drawn (empty when the tab is hidden or
    // scrolled out of the bar).
    QRect GetTabRect(const TKCustomPage *Page) const;
    // The page whose tab holds the point (and that tab's rect), or null.
    TKCustomPage *TabAtPos(const QPoint &Pos, QRect *TabRect = nullptr) const;
    void MakeTabVisible(TKCustomPage *Page = nullptr);
    // Re-lays out the tabs: navigation buttons, then a repaint.
    void TabsChanged();
    void RepaintTabBar();
    void PlaceInputControl();

    TKPageChangingEvent OnChanging;
    TNotifyEvent OnChange;
    TKPageClosingEvent OnClosingPage;
    TKPageCloseEvent OnClosePage;

protected:
    virtual void DrawTab(QPainter &Canvas, int PageIndex, const QRect &Rect, TKCustomPage *Page) {}
    // The width the tab of Page needs to show its picture and caption whole;
    // 0 when the control draws no captions.
    virtual int CaptionTabWidth(const TKCustomPage *Page) const { return 0; }
    // The parts of a tab around its caption: borders, text offset, picture
    // and close button, at the control's scale.
    int TabChromeWidth(const TKCustomPage *Page) const;
    virtual void ChangeActivePage(TKCustomPage *Page);
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    friend class TKCustomPage;
    friend class TKPageBarStyle;
    friend class TKCustomTabBarStyle;
    void InsertPage(TKCustomPage *Page);
    void RemovePage(TKCustomPage *Page);
    void MovePage(TKCustomPage *Page, int NewIndex);
    void StyleDestroyed(TKCustomTabBarStyle *AStyle);
    void RealignPages();
    void ResetCloseStatus();
    void ShowNavButtons(bool Show);
    int Spacing() const { return S(Style()->Space()); }
    int TabStripHeight() const;
    // Steps of paintEvent.
    void PaintTabBarBackground(QPainter &P, bool Top);
    void PaintTabs(QPainter &P);
    // Sum of tab widths and spaces from the first shown tab.
    int TotalTabWidth() const;
    void NavLeftClick();
    void NavRightClick();

    QList<TKCustomPage *> FPages;
    TKPageBarStyle *FPageBarStyle = nullptr;
    TKPageBarStyle *FDefPageBarStyle = nullptr;
    TKCustomPage *FActivePage = nullptr;
    TColor FBorderColor = clBtnFace;
    quint8 FBorders = 0;
    TColor FColor = clWhite;
    int FTabBarHeight = 28;
    TKTabPosition FTabPosition = TKTabPosition::ktpTop;
    QList<QImage> FTabImages;
    int FInputSize = 0;
    bool FShowTabCloseButton = false;
    TColor FTabBarColor = clNone;
    QPointer<QWidget> FInputControl;
    int FFirstIndex = 0;
    TKPageControlNavLeftButton *FNavLeftButton = nullptr;
    TKPageControlNavRightButton *FNavRightButton = nullptr;
    TKCustomPage *FHoverPage = nullptr;
    int FUpdateCount = 0;
    int FPixelsPerInch = 96;
    bool FDestroying = false;
};

class TKPageControl : public TKCustomPageControl
{
    Q_OBJECT
public:
    explicit TKPageControl(QWidget *Parent = nullptr);

    const TKFont &TabHighlightFont() const { return FTabHighlightFont; }
    void SetTabHighlightFont(const TKFont &Value);
    const TKFont &TabEnabledFont() const { return FTabEnabledFont; }
    void SetTabEnabledFont(const TKFont &Value);
    const TKFont &TabDisabledFont() const { return FTabDisabledFont; }
    void SetTabDisabledFont(const TKFont &Value);

protected:
    int CaptionTabWidth(const TKCustomPage *Page) const override;
public:

    void ChangeScale(int M, int D) override;

protected:
    void DrawTab(QPainter &Canvas, int PageIndex, const QRect &Rect, TKCustomPage *Page) override;

private:
    TKFont FTabHighlightFont;
    TKFont FTabEnabledFont;
    TKFont FTabDisabledFont;
};
