// The caption bar above the main window's module area: an icon, the active
// screen's title in a display format with markup, and, when the caption
// carries an identifier ("Title=ID"), a drop-down arrow that opens a list of
// other titles to pick from. The bar knows nothing of modules; the host fills
// the list and accepts the pick through the events.
#pragma once

#include "Graphics/OrbelGradient.h"
#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"
#include "ListControls/OrbelListBox.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// The list and the bar refer to each other: the list stores a pointer to the bar, and the bar
// hands out a pointer to its list. The bar's name must therefore be known before the list class.
class TKCustomCaptionBar;

using TKCaptionListSourceEvent =
    std::function<void(QObject *Sender, const QString &CurTitle, const QString &CurTitleID, TStrings *AListSource)>;
using TKAcceptCaptionEvent =
    std::function<void(QObject *Sender, const QString &Title, const QString &TitleID, bool &Accept)>;
using TKCaptionChangeEvent = std::function<void(QObject *Sender, QString &Title, QString &TitleID)>;

// The pop-up list of the caption bar: never activated, fed with keys by the
// bar, with type-ahead search over the row texts.
class TKCaptionDropDownList : public TKCustomListBox
{
    Q_OBJECT
public:
    explicit TKCaptionDropDownList(TKCustomCaptionBar *AControl);

    // The bar this list belongs to, as set at construction; there is no setter.
    TKCustomCaptionBar *Control() const { return FControl; }
    int DropDownCount = 0;
    // Measured content width.
    int DropDownWidth() const { return FDropDownWidth; }
    int MinWidth = 0;
    int MaxWidth = 0;
    TNotifyEvent OnClickListBox;

    void Popup(int X, int Y);
    void SearchKey(QChar Key);
    void ClearSearch() { FSearchString.clear(); }
    QString SearchString() const { return FSearchString; }
    // The list does not hold the keyboard focus, so this is public for the bar to call. Key is
    // passed by reference, which lets the method change it for the caller.
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

protected:
    void ItemsChanged() override;
    bool WantsFocusRect(bool Selected) const override;
    void mousePressEvent(QMouseEvent *Event) override;

private:
    // Has no initializer here, unlike the counters and widths, so the constructor has to set it.
    TKCustomCaptionBar *FControl;
    QString FSearchString;
    int FDropDownWidth = 0;
};

class TKCustomCaptionBar : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomCaptionBar(QWidget *Parent = nullptr);
    ~TKCustomCaptionBar() override;

    // A count rather than a flag lets update blocks nest: two calls make it 2, and one EndUpdate
    // must not end the outer block. Each call needs its own EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Realigns and repaints unless an update is open.
    void Change();
    void Clear();
    int UpdateCount() const { return FUpdateCount; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // The caption's parts: before the first "=" and after it.
    QString Title() const;
    QString TitleID() const;
    // Looks for the sign alone, so "Title=" has an identifier part, though an empty one, and
    // "Title" has none. A title that is to show an equals sign must spell it "<equal>", or the
    // rest is taken for the identifier.
    bool HasTitleID() const { return FCaption.contains(u'='); }
    // The title as shown: cut at "|", "<equal>" as "=", put into DisplayFormat.
    QString DisplayTitle() const;

    QRect TitleRect() const;
    // QRect::contains counts the edge pixels: a rectangle starting at 0 with width 10 holds x from
    // 0 to 9.
    bool PtInTitle(int X, int Y) const { return TitleRect().contains(X, Y); }
    // Where aligned child controls go.
    QRect AlignmentRect() const;
    // The open list, or null.
    TKCaptionDropDownList *List() const { return FList; }
    // The open state is not stored on its own but read from FList, so FList must be null whenever
    // no list is open.
    bool Dropped() const { return FList != nullptr; }
    // Opens the list, or closes it when open.
    void DropDown();
    void CloseUp();
    // Takes the selected row as the new caption (through the events).
    void AcceptCaption();

    // The bar keeps ownership; callers may change the strings but must not delete the list or keep
    // the pointer longer than the bar.
    TStringList *Items() const { return FItems.get(); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value) { SetChange(FArrowColor, Value); }
    int ArrowSpace() const { return FArrowSpace; }
    // The value is part of ArrowRoom, so a change can alter the layout and goes through Change,
    // not just a repaint.
    void SetArrowSpace(int Value) { SetChange(FArrowSpace, Value); }
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &Value);
    int DropDownCount() const { return FDropDownCount; }
    // This and the other drop-down setters below just store the value. The bar is neither
    // realigned nor repainted, and a list that is already open is not told.
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    TColor DropDownColor() const { return FDropDownColor; }
    void SetDropDownColor(TColor Value) { FDropDownColor = Value; }
    TColor DropDownBorderColor() const { return FDropDownBorderColor; }
    void SetDropDownBorderColor(TColor Value) { FDropDownBorderColor = Value; }
    TColor DropDownHighlightColor() const { return FDropDownHighlightColor; }
    void SetDropDownHighlightColor(TColor Value) { FDropDownHighlightColor = Value; }
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value) { SetRepaint(FScaleImages, Value); }
    int ImageIndex() const { return FImageIndex; }
    // The index is not checked against Images, so index and images can be set in either order;
    // code that reads an image has to check the range itself.
    void SetImageIndex(int Value) { SetChange(FImageIndex, Value); }
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value) { SetRepaint(FShadowColor, Value); }
    int ShadowHorzOffset() const { return FShadowHorzOffset; }
    void SetShadowHorzOffset(int Value) { SetRepaint(FShadowHorzOffset, Value); }
    int ShadowVertOffset() const { return FShadowVertOffset; }
    void SetShadowVertOffset(int Value) { SetRepaint(FShadowVertOffset, Value); }
    int ShadowOpaque() const { return FShadowOpaque; }
    void SetShadowOpaque(int Value) { SetRepaint(FShadowOpaque, Value); }
    int Space() const { return FSpace; }
    void SetSpace(int Value) { SetRealign(FSpace, Value); }
    int Ident() const { return FIdent; }
    void SetIdent(int Value) { SetRealign(FIdent, Value); }
    int TitleLeft() const { return FTitleLeft; }
    void SetTitleLeft(int Value) { SetRealign(FTitleLeft, Value); }
    int TitleTop() const { return FTitleTop; }
    void SetTitleTop(int Value) { SetRealign(FTitleTop, Value); }
    int TitleRight() const { return FTitleRight; }
    void SetTitleRight(int Value) { SetRealign(FTitleRight, Value); }
    int TitleBottom() const { return FTitleBottom; }
    void SetTitleBottom(int Value) { SetRealign(FTitleBottom, Value); }
    int TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int Value) { SetRealign(FTitleHeight, Value); }
    int DefaultTitleWidth() const { return FDefaultTitleWidth; }
    void SetDefaultTitleWidth(int Value);
    const TKFont &TitleItemFont() const { return FTitleItemFont; }
    void SetTitleItemFont(const TKFont &Value) { FTitleItemFont = Value; }
    // Gives write access to the bar's own object, not to a copy. FGradient is dereferenced without
    // a test, so it must exist before the first call.
    TKControlGradient &Gradient() { return *FGradient; }
    void SetGradient(const TKColorGradient &Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { SetChange(FBorderColor, Value); }
    const QImage &Background() const { return FBackground; }
    void SetBackground(const QImage &Value);
    const QImage &TitleGlyph() const { return FTitleGlyph; }
    void SetTitleGlyph(const QImage &Value);

    // 96 pixels per inch is scale 1; 144 gives 1.5.
    float ScaleFactor() const { return float(FPixelsPerInch) / 96.0f; }
    // Scales a length given for 96 pixels per inch: S(8) is 8 at 96 and 12 at 144.
    int S(int Value) const { return KMulDiv(Value, FPixelsPerInch, 96); }
    void ChangeScale(int M, int D);

    // This and the events below may be empty. Calling an empty std::function throws, so test it
    // before each call.
    TNotifyEvent OnDropdown;
    TNotifyEvent OnCloseUp;
    TKCaptionListSourceEvent OnListSource;
    // The handler answers through Accept. Title and identifier are const, so it can refuse the
    // pick but not rewrite it.
    TKAcceptCaptionEvent OnAcceptCaption;
    // Here both strings are changeable references, so a handler can replace the title or the
    // identifier.
    TKCaptionChangeEvent OnCaptionChange;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool event(QEvent *Event) override;
    // While the list is open: a press anywhere but the bar and its list
    // closes it, as a click on Back or a toolbar action takes no focus.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // For values that affect layout. It goes through Change, so an open update holds the work
    // back. The field is written first because the work that follows reads it. T is deduced from
    // both arguments, so field and value must have the same type.
    template <typename T> void SetChange(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Change();
    }
    // For values that affect looks alone. update() queues a paint event, and Qt merges several
    // requests into one.
    template <typename T> void SetRepaint(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        update();
    }
    // For the title's geometry. It realigns at once and does not go through Change, so BeginUpdate
    // does not hold it back; repaint() also paints immediately, where update() would wait.
    template <typename T> void SetRealign(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        AlignControls();
        repaint();
    }
    QRect GetTitleArea(const QRect &R) const;
    int IconWidth() const;
    // Only the 6 passes through S; FArrowSpace is added as stored. With the default values this
    // gives 6 + 16 = 22.
    int ArrowRoom() const { return S(6) + FArrowSpace; }
    void UpdateTitleWidth();
    void AlignControls();
    void FreeList();

    QString FCaption;
    std::unique_ptr<TStringList> FItems;
    TColor FColor = clBtnShadow;
    TKFont FFont;
    TColor FArrowColor = clWhite;
    int FArrowSpace = 16;
    QString FDisplayFormat;
    int FDropDownCount = 0;
    TColor FDropDownColor = clWhite;
    TColor FDropDownBorderColor = clBtnShadow;
    TColor FDropDownHighlightColor = clHighlight;
    int FDropDownWidth = 0;
    bool FScaleImages = true;
    // -1 lies outside any list, so no image is chosen at first.
    int FImageIndex = -1;
    QList<QImage> FImages;
    TColor FShadowColor = clBlack;
    int FShadowHorzOffset = 2;
    int FShadowVertOffset = 2;
    int FShadowOpaque = 50;
    int FSpace = 8;
    int FIdent = 4;
    int FTitleLeft = 2;
    int FTitleTop = 2;
    int FTitleRight = 2;
    int FTitleBottom = 2;
    int FTitleHeight = 24;
    int FDefaultTitleWidth = 0;
    TKFont FTitleItemFont;
    std::unique_ptr<TKControlGradient> FGradient;
    TColor FBorderColor = clNone;
    QImage FBackground;
    QImage FTitleGlyph;
    int FTitleWidth = 0;
    int FUpdateCount = 0;
    int FPixelsPerInch = 96;
    // A plain pointer that Qt does not clear when the list is destroyed. Whoever frees the list
    // must reset it, since List and Dropped rely on it.
    TKCaptionDropDownList *FList = nullptr;
};

// Adds nothing but its constructor; the behaviour is all in the base class.
class TKCaptionBar : public TKCustomCaptionBar
{
    Q_OBJECT
public:
    explicit TKCaptionBar(QWidget *Parent = nullptr);
};
