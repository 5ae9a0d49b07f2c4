// The multi-page wizard of dialog forms: a wizard page control whose pages
// decide which of the seven navigation buttons (Help, To Start Page, To Last
// Page on the left; Back, Next, Finish, Cancel on the right) are shown and
// enabled, may veto a button in their own click events, and draw a header,
// a watermark strip, a panel frame, a background picture and a caption.
#pragma once

#include "Containers/OrbelClasses.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelControls.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QPushButton>
#include <functional>
#include <memory>

// The classes here refer to one another: events name pages, titles point to the header that holds
// them, and buttons point to the wizard. These declarations break that circle.
class TKWizard;
class TKWizardCustomPage;
class TKWizardPageHeader;

// The values double as indexes: the wizard reaches a button with int(Kind) in FNavigateButtons.
// They must therefore stay contiguous from zero, and a new kind needs a matching entry in that
// vector.
enum class TKWizardButtonKind { bkStart, bkLast, bkBack, bkNext, bkFinish, bkCancel, bkHelp };
using TKWizardButtonSet = TKEnumSet<TKWizardButtonKind>;
// Serves both the button bar, where it is the side a button is placed on, and the watermark, where
// it is the page edge the strip takes.
enum class TKWizardLeftRight { alLeft, alRight };

using TKWizardButtonClickEvent = std::function<void(QObject *Sender, bool &Stop)>;
using TKWizardSelectPageEvent =
    std::function<void(QObject *Sender, TKWizardCustomPage *FromPage, TKWizardCustomPage *&ToPage)>;

TKWizardButtonSet AllWizardButtons();

// ---- Graphic objects of a page ------------------------------------------------------------

class TKWizardGraphicObject : public TKGraphicObject
{
public:
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Paints into ARect and narrows it by the room used.
    virtual void PaintTo(QPainter &ACanvas, QRect &ARect) = 0;

protected:
    // By default a change of visibility is just another reported change. The header and the
    // watermark override this, because showing or hiding them also moves the area left for child
    // controls.
    virtual void VisibleChanged() { Changed(); }
    bool FVisible = true;
};

// One text block of a header. It is not a page object and has no page pointer of its own, so
// whatever it needs from the page has to be reached through FHeader.
class TKWizardPageTitle : public TKWizardGraphicObject
{
public:
    // The header is optional, so a title may exist with a null Header() and code that follows the
    // pointer must allow for that.
    explicit TKWizardPageTitle(TKWizardPageHeader *AHeader = nullptr);

    QString Text() const { return FText; }
    void SetText(const QString &Value);
    // Sides the box keeps AnchorPlacement away from (Sides::Left ...).
    quint8 Anchors() const { return FAnchors; }
    void SetAnchors(quint8 Value);
    int AnchorPlacement() const { return FAnchorPlacement; }
    void SetAnchorPlacement(int Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    const TKFont &Font() const { return FFont; }
    // Ignored while the header takes the page's font.
    void SetFont(const TKFont &Value);
    TKWizardPageHeader *Header() const { return FHeader; }

    // Works out the box without narrowing ARect, which is const here, unlike the rectangle PaintTo
    // receives. Being virtual, it lets a descendant move the text without rewriting the painting.
    virtual QRect GetTextRect(QPainter &ACanvas, const QRect &ARect) const;
    void PaintTo(QPainter &ACanvas, QRect &ARect) override;

protected:
    void DoChange() override;

private:
    friend class TKWizardPageHeader;
    friend class TKWizardCustomPage;
    // A plain back pointer that owns nothing. The header holds its titles by value, so a title
    // must not outlive or be moved away from the header it points to.
    TKWizardPageHeader *FHeader;
    QString FText;
    // With these defaults the box keeps 4 away from the left and top edges only. The right and
    // bottom edges get no gap until their bits are added.
    quint8 FAnchors = Sides::Left | Sides::Top;
    int FAnchorPlacement = 4;
    int FIndent = 0;
    TAlignment FAlignment = taLeftJustify;
    TKFont FFont;
};

// Base of the parts that belong to one page. The page classes hold these parts as members, so the
// page owns the part and the part only points back.
class TKWizardPageObject : public TKWizardGraphicObject
{
public:
    TKWizardCustomPage *Page() const { return FPage; }
    void SetPage(TKWizardCustomPage *Value);

protected:
    // Hook for a part that depends on its page. The header overrides it, since its titles can
    // follow the page's font and that font is out of reach before a page is set.
    virtual void PageAttached() {}
    void DoChange() override;
    // Null until SetPage is given a page, so an override that uses it has to check first.
    TKWizardCustomPage *FPage = nullptr;
};

// Holds both titles by value and hands them out by reference, so callers edit them in place
// through the titles' own setters and never replace the objects.
class TKWizardPageHeader : public TKWizardPageObject
{
public:
    TKWizardPageHeader();

    int Height() const { return FHeight; }
    void SetHeight(int Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TKWizardPageTitle &Title() { return FTitle; }
    TKWizardPageTitle &Subtitle() { return FSubtitle; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int ImageOffset() const { return FImageOffset; }
    void SetImageOffset(int Value);
    TKImageAlignment ImageAlignment() const { return FImageAlignment; }
    void SetImageAlignment(TKImageAlignment Value);
    bool ShowDivider() const { return FShowDivider; }
    void SetShowDivider(bool Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);

    // Where the header image goes in the header box; empty without one.
    virtual QRect GetImageRect(const QRect &ABox) const;
    // The narrowed ARect is the header's way of telling the next painting step where it may draw,
    // so the order of the steps decides who gets which room.
    void PaintTo(QPainter &ACanvas, QRect &ARect) override;
    // Takes the page's font name for both titles.
    void ApplyPageFont();

protected:
    void PageAttached() override;
    // Overridden because the page's ClientRect lies below a visible header: toggling it shifts the
    // child controls and is more than a repaint.
    void VisibleChanged() override;

private:
    friend class TKWizardCustomPage;
    friend class TKWizardPageTitle;
    int FHeight = 70;
    // On by default, so a font given to either title is ignored until this is switched off.
    bool FParentFont = true;
    TKWizardPageTitle FTitle;
    TKWizardPageTitle FSubtitle;
    // The default of -1 is no valid list index, so a new header starts without a picture.
    int FImageIndex = -1;
    int FImageOffset = 0;
    TKImageAlignment FImageAlignment = kiaRight;
    bool FShowDivider = true;
    bool FScaleImages = true;
};

// A vertical strip along one side of the page. Only the welcome page and its descendant hold one,
// which is why the plain page knows nothing of it.
class TKWizardWaterMark : public TKWizardPageObject
{
public:
    TKWizardWaterMark();

    TKWizardLeftRight Align() const { return FAlign; }
    void SetAlign(TKWizardLeftRight Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TKImageObject &Image() { return FImage; }

    void PaintTo(QPainter &ACanvas, QRect &ARect) override;

protected:
    // Overridden for the same reason as in the header: the strip takes width from the client area,
    // so showing it changes where child controls go.
    void VisibleChanged() override;

private:
    TKWizardLeftRight FAlign = TKWizardLeftRight::alLeft;
    int FWidth = 164;
    int FBorderWidth = 1;
    TKImageObject FImage;
};

// Unlike the header and the watermark, the panel keeps the inherited VisibleChanged, so toggling
// it reports a change and nothing further.
class TKWizardPagePanel : public TKWizardPageObject
{
public:
    TKWizardPagePanel();

    int BorderPlacement() const { return FBorderPlacement; }
    void SetBorderPlacement(int Value);
    TKFrame &Frame() { return FFrame; }
    // Goes through Assign instead of replacing the member, so a reference obtained earlier from
    // Frame() still names the same object.
    void SetFrame(const TKFrame &Value) { FFrame.Assign(Value); }

    void PaintTo(QPainter &ACanvas, QRect &ARect) override;

private:
    int FBorderPlacement = 7;
    TKFrame FFrame;
};

// ---- Pages ------------------------------------------------------------------------------------

class TKWizardCustomPage : public TKCustomWizardPage
{
    Q_OBJECT
public:
    explicit TKWizardCustomPage(QWidget *Parent = nullptr);
    ~TKWizardCustomPage() override;

    TKWizard *Wizard() const;
    TKWizardPageHeader &Header() { return FHeader; }
    TKImageObject &Image() { return FImage; }
    TKWizardPagePanel &Panel() { return FPanel; }
    TKWizardButtonSet EnabledButtons() const { return FEnabledButtons; }
    void SetEnabledButtons(TKWizardButtonSet Value);
    TKWizardButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TKWizardButtonSet Value);
    TAlignment CaptionAlignment() const { return FCaptionAlignment; }
    void SetCaptionAlignment(TAlignment Value);
    TTextLayout CaptionLayout() const { return FCaptionLayout; }
    void SetCaptionLayout(TTextLayout Value);
    int CaptionPlacement() const { return FCaptionPlacement; }
    // Values below 0 are refused.
    void SetCaptionPlacement(int Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    TKFont PageFont() const { return FFont; }
    void SetPageFont(const TKFont &Value);

    // Ties selection to Qt's enabled state: disabling a page is enough to make it unselectable,
    // for instance when Loaded looks for its first page.
    bool CanSelect() const override { return isEnabled(); }
    // Where child controls go: below a visible header (and beside a watermark).
    virtual QRect ClientRect() const;
    // Relative to 96 pixels per inch: at 120 the factor is 120 / 96 = 1.25.
    float ScaleFactor() const { return float(FPixelsPerInch) / 96.0f; }
    // The change is given as the ratio M / D, so 120 over 96 enlarges by a quarter. It is virtual
    // because the welcome page has a watermark to scale as well.
    virtual void ChangeScale(int M, int D);
    // Uses Qt's update(), which queues the painting and merges repeated calls, so nothing has been
    // redrawn yet when this returns.
    void Repaint() { update(); }

    // The page's own click events. A handler vetoes the button by setting Stop to true. Any of
    // them may be empty and has to be tested before the call. There are six for seven buttons, as
    // Help has none.
    TKWizardButtonClickEvent OnStartButtonClick;
    TKWizardButtonClickEvent OnLastButtonClick;
    TKWizardButtonClickEvent OnNextButtonClick;
    TKWizardButtonClickEvent OnBackButtonClick;
    TKWizardButtonClickEvent OnCancelButtonClick;
    TKWizardButtonClickEvent OnFinishButtonClick;

protected:
    void DrawBackground(QPainter &ACanvas, const QRect &ARect) override;
    void DrawPage(QPainter &ACanvas, const QRect &ARect) override;
    void CaptionChanged() override;
    void DrawCaption(QPainter &ACanvas, const QRect &ARect);

    // The rectangle the painting steps narrow in turn.
    QRect FPaintRect;
    // The page keeps its own resolution apart from the wizard's field of the same name, so a
    // change of scale has to reach both.
    int FPixelsPerInch = 96;

private:
    friend class TKWizard;
    // The graphic parts are members, not heap objects, so they live exactly as long as the page
    // and references from the accessors must not be kept beyond it.
    TKWizardPageHeader FHeader;
    TKImageObject FImage;
    TKWizardPagePanel FPanel;
    TKWizardButtonSet FEnabledButtons;
    // Unless a page says otherwise it shows these three. Finish, Help and the two jump buttons
    // have to be added to the set explicitly.
    TKWizardButtonSet FVisibleButtons{TKWizardButtonKind::bkBack, TKWizardButtonKind::bkNext,
                                      TKWizardButtonKind::bkCancel};
    TAlignment FCaptionAlignment = taCenter;
    TTextLayout FCaptionLayout = tlCenter;
    int FCaptionPlacement = 4;
    bool FShowCaption = false;
    TKFont FFont;
};

// A page with a watermark. It overrides the three steps the strip affects: the room for children,
// scaling and the background.
class TKWizardWelcomePage : public TKWizardCustomPage
{
    Q_OBJECT
public:
    explicit TKWizardWelcomePage(QWidget *Parent = nullptr);
    ~TKWizardWelcomePage() override;

    TKWizardWaterMark &WaterMark() { return FWaterMark; }
    QRect ClientRect() const override;
    void ChangeScale(int M, int D) override;

protected:
    void DrawBackground(QPainter &ACanvas, const QRect &ARect) override;

private:
    TKWizardWaterMark FWaterMark;
};

// Adds nothing but a constructor, so it can differ from a welcome page only in the values it
// starts with.
class TKWizardCompletePage : public TKWizardWelcomePage
{
    Q_OBJECT
public:
    explicit TKWizardCompletePage(QWidget *Parent = nullptr);
};

// ---- Buttons ------------------------------------------------------------------------------------

class TKWizardButtonControl : public QPushButton
{
    Q_OBJECT
public:
    TKWizardButtonControl(TKWizard *AWizard, TKWizardButtonKind AKind);

    TKWizard *Wizard() const { return FWizard; }
    TKWizardButtonKind Kind() const { return FKind; }
    TKWizardLeftRight Alignment() const { return FAlignment; }
    int ModalResult = 0;
    // The wizard's handler of this button.
    TNotifyEvent OnClick;

protected:
    TKWizard *FWizard;
    // Set when the control is made and without a setter. The wizard finds the button by this kind,
    // so it must agree with the control's place in FNavigateButtons.
    TKWizardButtonKind FKind;
    TKWizardLeftRight FAlignment = TKWizardLeftRight::alRight;
};

// Published face of one button control.
class TKWizardNavigateButton
{
public:
    // Wraps a control without taking ownership. The control may be null, so the accessors cannot
    // count on one.
    explicit TKWizardNavigateButton(TKWizardButtonControl *AControl = nullptr) : FControl(AControl) {}

    TKWizardButtonControl *Control() const { return FControl; }
    QString Caption() const;
    void SetCaption(const QString &Value);
    int ModalResult() const;
    void SetModalResult(int Value);
    int Width() const;
    // Re-lays out the bar.
    void SetWidth(int Value);

private:
    TKWizardButtonControl *FControl;
};

// ---- Wizard -------------------------------------------------------------------------------------

class TKWizard : public TKCustomWizardPageControl
{
    Q_OBJECT
public:
    explicit TKWizard(QWidget *Parent = nullptr);
    ~TKWizard() override;

    // This and the accessors below dereference the vector's entry unchecked, so they may be used
    // only once FNavigateButtons holds an entry for the kind asked for.
    TKWizardNavigateButton &ButtonStart() { return *FNavigateButtons[int(TKWizardButtonKind::bkStart)]; }
    TKWizardNavigateButton &ButtonLast() { return *FNavigateButtons[int(TKWizardButtonKind::bkLast)]; }
    TKWizardNavigateButton &ButtonBack() { return *FNavigateButtons[int(TKWizardButtonKind::bkBack)]; }
    TKWizardNavigateButton &ButtonNext() { return *FNavigateButtons[int(TKWizardButtonKind::bkNext)]; }
    TKWizardNavigateButton &ButtonFinish() { return *FNavigateButtons[int(TKWizardButtonKind::bkFinish)]; }
    TKWizardNavigateButton &ButtonCancel() { return *FNavigateButtons[int(TKWizardButtonKind::bkCancel)]; }
    TKWizardNavigateButton &ButtonHelp() { return *FNavigateButtons[int(TKWizardButtonKind::bkHelp)]; }
    TKWizardButtonControl *ButtonControl(TKWizardButtonKind Kind) const;

    int ButtonBarHeight() const { return FButtonBarHeight; }
    void SetButtonBarHeight(int Value);
    // The bar counts as hidden at 25 scaled pixels or less. At 96 per inch the default 42 is
    // visible, 26 still is and 25 is not; at 120 the limit becomes 31. FButtonBarHeight is thus
    // compared as an already scaled value.
    bool ButtonBarVisible() const { return FButtonBarHeight > S(25); }
    bool ShowDivider() const { return FShowDivider; }
    void SetShowDivider(bool Value);
    // The page selector's visibility; false without one.
    bool ShowRouteMap() const;
    void SetShowRouteMap(bool Value);
    TKImageObject &Image() { return FImage; }
    const QList<QImage> &HeaderImages() const { return FHeaderImages; }
    void SetHeaderImages(const QList<QImage> &Value);
    TKWizardCustomPage *ActiveWizardPage() const;

    // Activates the first selectable page, then lays the bar out.
    void Loaded();
    // Lays the buttons out along the bar.
    void LayoutButtons();
    // Visibility, enabling and the default button from the active page.
    void UpdateButtons();
    // The page area: the page control's less the button bar.
    QRect WizardPageRect() const;
    // Presses a button as a click would.
    void ButtonClick(TKWizardButtonKind Kind);

    float ScaleFactor() const { return float(FPixelsPerInch) / 96.0f; }
    // Converts a 96-per-inch measure to the current resolution: at 144, S(42) gives 42 * 144 / 96
    // = 63.
    int S(int Value) const { return KMulDiv(Value, FPixelsPerInch, 96); }
    void ChangeScale(int M, int D);

    // ToPage is passed by reference, so a handler can send the user to another page than the one
    // proposed.
    TKWizardSelectPageEvent OnSelectPage;
    // The six setters only pick the kind and pass the handler on. There is none for Help.
    void SetOnStartButtonClick(TNotifyEvent Value) { SetButtonClick(TKWizardButtonKind::bkStart, std::move(Value)); }
    void SetOnLastButtonClick(TNotifyEvent Value) { SetButtonClick(TKWizardButtonKind::bkLast, std::move(Value)); }
    void SetOnBackButtonClick(TNotifyEvent Value) { SetButtonClick(TKWizardButtonKind::bkBack, std::move(Value)); }
    void SetOnNextButtonClick(TNotifyEvent Value) { SetButtonClick(TKWizardButtonKind::bkNext, std::move(Value)); }
    void SetOnFinishButtonClick(TNotifyEvent Value)
    {
        SetButtonClick(TKWizardButtonKind::bkFinish, std::move(Value));
    }
    void SetOnCancelButtonClick(TNotifyEvent Value)
    {
        SetButtonClick(TKWizardButtonKind::bkCancel, std::move(Value));
    }

protected:
    // The button of a kind; a descendant may make its own.
    virtual TKWizardButtonControl *CreateButton(TKWizardButtonKind Kind);
    // NewPage is a reference to a base class pointer, while OnSelectPage takes one to a
    // TKWizardCustomPage pointer. The two cannot bind directly, so a handler's choice has to go
    // through a local variable and be written back.
    void PageChanging(TKCustomWizardPage *Current, TKCustomWizardPage *&NewPage) override;
    void PageChanged() override;
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    friend class TKWizardCustomPage;
    friend class TKWizardNavigateButton;
    void SetButtonClick(TKWizardButtonKind Kind, TNotifyEvent Value);
    void RealignWizardPages();
    void StandardClick(TKWizardButtonControl *Button);
    void ActivePageButtonsChanged(TKWizardCustomPage *Page, bool VisibleSet);

    // Indexed by int(TKWizardButtonKind). The wizard owns these wrappers, and each wrapper merely
    // points to its control.
    std::vector<std::unique_ptr<TKWizardNavigateButton>> FNavigateButtons;
    int FButtonBarHeight = 42;
    bool FShowDivider = true;
    TKImageObject FImage;
    QList<QImage> FHeaderImages;
    int FPixelsPerInch = 96;
};
