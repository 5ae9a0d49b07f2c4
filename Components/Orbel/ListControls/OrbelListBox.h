// The library's owner-drawn scrolling list: rows of text from a string list,
// a vertical scroll bar, an optional image per row, an optional second column
// after a "|", mini-markup text, hot tracking and tooltips for truncated rows
// and row hints. The same base is the drop-down list of the combo box and of
// the calendar's month list, which rely on its virtual operations.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "StringList.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;
class QScrollBar;
class TKCustomScrollListControl;

using TKCustomScrollListChangingEvent =
    std::function<void(QObject *Sender, int FromIndex, int &ToIndex, bool &Accept)>;
using TKCustomScrollListDrawItemEvent = std::function<void(QObject *Sender, QPainter &ACanvas, int Index,
                                                           bool Selected, QRect &ARect, int &ImageIndex, bool &Handled)>;
using TKCustomScrollListItemHintEvent = std::function<void(QObject *Sender, int Index, QString &AHint)>;
using TKCustomScrollListDisplayCaptionEvent = std::function<void(QObject *Sender, int Index, QString &ACaption)>;

// A tooltip over a row: Single shows a truncated row on one line, the other
// kind a word-wrapped row hint.
class TKScrollListHintWindow : public QWidget
{
public:
    TKScrollListHintWindow(TKCustomScrollListControl *AList, bool Single);

    int ItemIndex() const { return FItemIndex; }
    int Column() const { return FColumn; }
    QString HintText() const { return FText; }
    // Shows Text at the screen point; Width is used for word-wrapping.
    void ShowHint(int Index, int AColumn, const QString &Text, const QPoint &ScreenPos, int Height, int WrapWidth);
    void HideHint();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TKCustomScrollListControl *FList;
    bool FSingle;
    int FItemIndex = -1;
    int FColumn = -1;
    QString FText;
};

class TKCustomScrollListControl : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomScrollListControl(QWidget *Parent = nullptr);
    ~TKCustomScrollListControl() override;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    TStringList *Items() const { return FItems; }
    void SetItems(const TStrings &Value);
    int ItemCount() const { return GetItemCount(); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int Value);
    int Ident() const { return FIdent; }
    void SetIdent(int Value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    bool HideSelectionWhenExit() const { return FHideSelectionWhenExit; }
    void SetHideSelectionWhenExit(bool Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value);
    bool ParseHTMLTags() const { return FParseHTMLTags; }
    void SetParseHTMLTags(bool Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // The row whose rectangle holds the point, -1 when none.
    int ItemAtPos(const QPoint &Pos) const;
    // Empty above TopIndex or beyond the rows.
    QRect ItemRect(int Index) const;
    // Whole rows in Height (the client height when Height <= 0).
    int ItemsPerPage(int Height = 0) const;
    void MakeItemVisible(int Index);
    // The area the rows are drawn in: inside the border, left of the bar.
    QRect ClientRect() const;
    QScrollBar *VertScrollBar() const { return FScrollBar; }
    // Where the text after "|" starts, relative to the start of the text
    // before it.
    int SecondColumnOffset() const { return FColumnWidth + 16; }
    TKScrollListHintWindow *SingleHintWindow() const { return FSingleHintWindow; }
    TKScrollListHintWindow *MultipleHintWindow() const { return FMultipleHintWindow; }
    void HideHintWindows();

    // The navigation keys (also forwarded by a combo box while its list is
    // open); the key becomes 0 when taken.
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift);

    TKCustomScrollListChangingEvent OnChanging;
    std::function<void(QObject *Sender)> OnChange;
    TKCustomScrollListDrawItemEvent OnDrawItem;
    TKCustomScrollListItemHintEvent OnItemHint;
    TKCustomScrollListDisplayCaptionEvent OnDisplayCaption;

    virtual int GetItemCount() const;
    virtual void GetItemText(int Index, QString &Text) const;
    virtual void GetItemHint(int Index, QString &Text) const;

protected:
    virtual void DrawItem(QPainter &Canvas, int Index, int AImageIndex, bool Selected, QRect Rect);
    virtual void ItemsChanged();
    virtual void AdjustItemRect(int Index, const QRect &Rect, QRect &Result) const { Result = Rect; }
    virtual void GetTopItemRect(QRect &Rect) const;
    virtual void UpdateScrollBar();
    virtual void AdjustTopIndex();
    virtual void UpdateView();
    // Offers the candidates in turn to OnChanging; the first accepted one
    // becomes ItemIndex.
    bool SelectFirstAccepted(const QList<int> &Candidates);
    // Offers one row; true when it became selected.
    bool OfferRow(int Row);
    void UpdateHints(const QPoint &Pos);
    QSize ImageSize() const;
    // The display scale row images are drawn at when ScaleImages is on.
    float ImageScaleFactor() const;
    bool AllRowsFit() const;

    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

    int FItemIndex = -1;
    int FItemHeight = 16;
    int FTopIndex = 0;
    TStringList *FItems = nullptr;
    int FUpdateCount = 0;
    int FIdent = 2;
    bool FHotTrack = false;
    TKScrollListHintWindow *FSingleHintWindow = nullptr;
    TKScrollListHintWindow *FMultipleHintWindow = nullptr;
    bool FHideSelectionWhenExit = false;
    TColor FHighlightColor = clHighlight;
    bool FParseHTMLTags = false;
    bool FScaleImages = true;
    int FImageIndex = -1;
    QList<QImage> FImages;
    int FColumnWidth = 0;
    TColor FColor = clWindow;
    QScrollBar *FScrollBar = nullptr;
    bool FDestroying = false;
    bool FClicked = false;
    int FHintRow = -1;
};

class TKCustomListBox : public TKCustomScrollListControl
{
    Q_OBJECT
public:
    explicit TKCustomListBox(QWidget *Parent = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TColor FlatBorderColor() const { return FFlatBorderColor; }
    void SetFlatBorderColor(TColor Value);
    bool DrawFocusRect() const { return FDrawFocusRect; }
    void SetDrawFocusRect(bool Value);
    bool NameValuePair() const { return FNameValuePair; }
    void SetNameValuePair(bool Value);

    void GetItemText(int Index, QString &Text) const override;

protected:
    void DrawItem(QPainter &Canvas, int Index, int AImageIndex, bool Selected, QRect Rect) override;
    void AdjustTopIndex() override;
    // The row rectangle gets the focus frame.
    virtual bool WantsFocusRect(bool Selected) const;
    void paintEvent(QPaintEvent *Event) override;

    bool FFlat = true;
    TColor FFlatBorderColor = clBtnShadow;
    bool FDrawFocusRect = true;
    bool FNameValuePair = false;
};

class TKListBox : public TKCustomListBox
{
    Q_OBJECT
public:
    explicit TKListBox(QWidget *Parent = nullptr) : TKCustomListBox(Parent) {}
};
