/*
 * Draws a scrolling list of text rows, lets keys, mouse and wheel select and scroll them, and
 * shows tooltips for rows too wide to read. A selection made by the user goes through OfferRow,
 * where OnChanging may refuse or redirect it, and ends in SetItemIndex, which scrolls the row into
 * view and raises OnChange. FTopIndex, the first drawn row, is shared by painting, hit testing and
 * the scroll bar, and UpdateView brings these back in step after a change. The list box class adds
 * a border, a focus frame and name-only rows on top of the base through its virtual methods.
 */
#include "ListControls/OrbelListBox.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Used as the contents margin on all four sides of the list box, so rows and scroll bar stay clear
// of the frame painted along the edge.
constexpr int BorderWidth = 2;

// Splits at the first bar only: "a|b|c" gives "a" and "b|c". Without a bar Second becomes a null
// string, which DrawItem tests to tell a one-column row from one whose second part is merely
// empty.
int SplitBar(const QString &Text, QString &First, QString &Second)
{
    const int bar = Text.indexOf(u'|');
    if (bar < 0) {
        First = Text;
        Second.clear();
    } else {
        First = Text.left(bar);
        Second = Text.mid(bar + 1);
    }
    return bar;
}

int SingleLineWidth(const QFont &Font, const QString &Text)
{
    return QFontMetrics(Font).horizontalAdvance(Text);
}

} // namespace

// ---- tooltips ------------------------------------------------------------------------

TKScrollListHintWindow::TKScrollListHintWindow(TKCustomScrollListControl *AList, bool Single)
    : QWidget(AList, Qt::ToolTip | Qt::FramelessWindowHint), FList(AList), FSingle(Single)
{
    // Showing the tooltip must not take activation from the window that holds the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();
}

// A single-line tip is as wide as its text plus 6 pixels, so a 100 pixel text gives 106, and it
// takes the row's height when one is passed. A wrapped tip is at least WrapWidth wide and as tall
// as the wrapped text plus 4; the 10000 only leaves room for measuring.
void TKScrollListHintWindow::ShowHint(int Index, int AColumn, const QString &Text, const QPoint &ScreenPos,
                                      int Height, int WrapWidth)
{
    FItemIndex = Index;
    FColumn = AColumn;
    FText = Text;
    // The font has to be taken over before measuring, or the size would not match the text drawn
    // in paintEvent.
    setFont(FList->font());
    const QFontMetrics fm(font());
    if (FSingle) {
        resize(fm.horizontalAdvance(Text) + 6, Height > 0 ? Height : fm.height() + 4);
    } else {
        const QRect r = fm.boundingRect(QRect(0, 0, qMax(1, WrapWidth), 10000), Qt::TextWordWrap, Text);
        resize(qMax(r.width() + 6, WrapWidth), r.height() + 4);
    }
    move(ScreenPos);
    show();
    update();
}

// Resetting row and column to -1 matters as much as hiding: UpdateHints compares them with the row
// under the mouse and would otherwise take the tip as still shown.
void TKScrollListHintWindow::HideHint()
{
    FItemIndex = -1;
    FColumn = -1;
    hide();
}

void TKScrollListHintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clInfoBk));
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(ColorToQColor(clInfoText));
    // Indented like the row itself, so that the tip's text lies over the row's text.
    QRect r = rect().adjusted(FList->Ident(), 0, 0, 0);
    if (FSingle)
        DrawCanvasText(p, r, FText, DT::SingleLine | DT::VCenter | DT::NoPrefix);
    else
        DrawCanvasText(p, r, FText, DT::WordBreak | DT::NoPrefix);
}

// ---- scroll list -----------------------------------------------------------------------

TKCustomScrollListControl::TKCustomScrollListControl(QWidget *Parent)
    : QWidget(Parent)
{
    FItems = new TStringList();
    // Edits made directly through Items() arrive here too, so callers need not refresh the list
    // themselves.
    FItems->OnChange = [this](TStrings *) { ItemsChanged(); };
    FSingleHintWindow = new TKScrollListHintWindow(this, true);
    FMultipleHintWindow = new TKScrollListHintWindow(this, false);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->setRange(0, 0);
    FScrollBar->hide();
    // Dragging the bar scrolls the list. The opposite direction, in UpdateScrollBar, blocks this
    // signal so the two do not call each other.
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int v) { SetTopIndex(v); });
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse moves are needed without a pressed button, for hot tracking as well as for the
    // tooltips.
    setMouseTracking(true);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
}

TKCustomScrollListControl::~TKCustomScrollListControl()
{
    // The flag and the detached callback come before the delete, so a change notification cannot
    // reach a control that is being torn down. The tooltips and the scroll bar are child widgets
    // and are deleted by Qt.
    FDestroying = true;
    FItems->OnChange = nullptr;
    delete FItems;
}

// Calls nest: UpdateView does nothing until the count is back at 0. A surplus call leaves the
// count at 0 and just refreshes.
void TKCustomScrollListControl::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    UpdateView();
}

void TKCustomScrollListControl::SetItems(const TStrings &Value)
{
    FItems->Assign(Value);
}

int TKCustomScrollListControl::GetItemCount() const
{
    return FItems ? FItems->Count() : 0;
}

// The range is checked against FItems, not GetItemCount. A class that overrides the count to
// supply rows of its own must override this as well, or those rows come out empty.
void TKCustomScrollListControl::GetItemText(int Index, QString &Text) const
{
    Text = (Index >= 0 && Index < FItems->Count()) ? FItems->Strings(Index) : QString();
}

// The call is virtual, so a tooltip shows the text as a derived class presents it, for example
// without the value part of a name=value row.
void TKCustomScrollListControl::GetItemHint(int Index, QString &Text) const
{
    GetItemText(Index, Text);
}

// An index past the last row clears the selection to -1. Tooltips are hidden even if the index
// stays the same, but OnChange is raised only after the new index is stored and scrolled into
// view, so a handler sees the final state.
void TKCustomScrollListControl::SetItemIndex(int Value)
{
    HideHintWindows();
    if (Value == FItemIndex)
        return;
    if (Value >= GetItemCount())
        Value = -1;
    FItemIndex = Value;
    MakeItemVisible(Value);
    update();
    if (OnChange)
        OnChange(this);
}

void TKCustomScrollListControl::SetItemHeight(int Value)
{
    if (Value == FItemHeight)
        return;
    FItemHeight = Value;
    // The height decides how many rows fit, so the scroll bar range must follow; a plain repaint
    // would not be enough.
    UpdateView();
}

void TKCustomScrollListControl::SetIdent(int Value)
{
    if (Value != FIdent) {
        FIdent = Value;
        update();
    }
}

void TKCustomScrollListControl::SetHideSelectionWhenExit(bool Value)
{
    if (Value != FHideSelectionWhenExit) {
        FHideSelectionWhenExit = Value;
        update();
    }
}

void TKCustomScrollListControl::SetHighlightColor(TColor Value)
{
    if (Value != FHighlightColor) {
        FHighlightColor = Value;
        UpdateView();
    }
}

void TKCustomScrollListControl::SetParseHTMLTags(bool Value)
{
    if (Value != FParseHTMLTags) {
        FParseHTMLTags = Value;
        UpdateView();
    }
}

void TKCustomScrollListControl::SetScaleImages(bool Value)
{
    if (Value != FScaleImages) {
        FScaleImages = Value;
        UpdateView();
    }
}

void TKCustomScrollListControl::SetImageIndex(int Value)
{
    if (Value != FImageIndex) {
        FImageIndex = Value;
        update();
    }
}

void TKCustomScrollListControl::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    update();
}

void TKCustomScrollListControl::SetColumnWidth(int Value)
{
    if (Value != FColumnWidth) {
        FColumnWidth = Value;
        update();
    }
}

void TKCustomScrollListControl::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        update();
    }
}

// The bar counts as visible only while the list itself is on screen, so before the list is shown
// this returns the full width.
QRect TKCustomScrollListControl::ClientRect() const
{
    QRect r = contentsRect();
    if (FScrollBar->isVisible())
        r.setWidth(r.width() - FScrollBar->width());
    return r;
}

bool TKCustomScrollListControl::AllRowsFit() const
{
    return GetItemCount() <= ItemsPerPage();
}

// A partly visible row is not counted: a height of 100 with rows of 16 gives 6. A row height of 0
// or less gives 0, and callers have to cope with a page of 0.
int TKCustomScrollListControl::ItemsPerPage(int Height) const
{
    if (Height <= 0)
        Height = contentsRect().height();
    if (FItemHeight <= 0)
        return 0;
    return Height / FItemHeight;
}

// ItemRect and ItemAtPos build on this rectangle, while paintEvent computes its rows from
// ClientRect. An override therefore moves hit testing and tooltips but not the drawing.
void TKCustomScrollListControl::GetTopItemRect(QRect &Rect) const
{
    const QRect c = ClientRect();
    Rect = QRect(c.left(), c.top(), c.width(), FItemHeight);
    if (!AllRowsFit())
        Rect.setWidth(Rect.width() + 2);
}

// Rows below the visible area still get a rectangle: with top row 5 and height 16, row 7 starts 32
// pixels down, whether or not that is inside the control.
QRect TKCustomScrollListControl::ItemRect(int Index) const
{
    if (Index < FTopIndex || Index >= GetItemCount())
        return QRect();
    QRect r;
    GetTopItemRect(r);
    r.translate(0, (Index - FTopIndex) * FItemHeight);
    return r;
}

// Walks down from the top row, giving AdjustItemRect a chance to change each rectangle before the
// test. The stop condition uses the unadjusted top, so an override must not move a row above it.
int TKCustomScrollListControl::ItemAtPos(const QPoint &Pos) const
{
    const int count = GetItemCount();
    for (int i = FTopIndex; i < count; ++i) {
        QRect r, adjusted;
        GetTopItemRect(r);
        r.translate(0, (i - FTopIndex) * FItemHeight);
        AdjustItemRect(i, r, adjusted);
        if (adjusted.contains(Pos))
            return i;
        if (r.top() > Pos.y())
            break;
    }
    return -1;
}

// The upper limit is applied first and the lower one second, as a short list makes the first
// negative. With 6 rows to a page, 20 rows allow a top of at most 14, while 4 rows give -2 and
// then 0.
void TKCustomScrollListControl::SetTopIndex(int Value)
{
    const int page = ItemsPerPage();
    if (Value > GetItemCount() - page)
        Value = GetItemCount() - page;
    if (Value < 0 || page <= 0)
        Value = 0;
    if (Value == FTopIndex)
        return;
    FTopIndex = Value;
    HideHintWindows();
    UpdateView();
}

// Scrolls as little as possible. With top 0 and a page of 6, row 8 moves the top to 3, so rows 3
// to 8 show; a row above the top becomes the top itself.
void TKCustomScrollListControl::MakeItemVisible(int Index)
{
    const int page = ItemsPerPage();
    if (page < 1 || Index < 0)
        return;
    int top = FTopIndex;
    if (Index >= FTopIndex + page - 1 && Index > FTopIndex)
        top = Index - page + 1;
    else if (Index < FTopIndex)
        top = Index;
    if (top < 0)
        top = 0;
    if (top != FTopIndex) {
        FTopIndex = top;
        HideHintWindows();
    }
    UpdateView();
}

// The scroll bar is brought up to date even between BeginUpdate and EndUpdate; only the UpdateView
// calls wait for the end.
void TKCustomScrollListControl::ItemsChanged()
{
    if (FDestroying)
        return;
    UpdateScrollBar();
    MakeItemVisible(FItemIndex);
    UpdateView();
}

void TKCustomScrollListControl::UpdateView()
{
    if (FUpdateCount > 0)
        return;
    update();
    UpdateScrollBar();
}

void TKCustomScrollListControl::UpdateScrollBar()
{
    if (FDestroying)
        return;
    const int count = GetItemCount();
    const bool fits = count <= ItemsPerPage();
    // Without the blocker, setRange and setValue would emit valueChanged and re-enter SetTopIndex
    // while the bar is half updated.
    const QSignalBlocker block(FScrollBar);
    if (count > 0 && !fits)
        FScrollBar->setRange(0, qMax(0, count - ItemsPerPage()));
    else
        FScrollBar->setRange(0, 0);
    FScrollBar->setPageStep(qMax(1, ItemsPerPage()));
    FScrollBar->setValue(FTopIndex);
    const QRect c = contentsRect();
    const int w = FScrollBar->sizeHint().width();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to make the bar end
    // exactly there.
    FScrollBar->setGeometry(c.right() - w + 1, c.top(), w, c.height());
    FScrollBar->setVisible(count > 0 && !fits);
    AdjustTopIndex();
}

void TKCustomScrollListControl::AdjustTopIndex()
{
    if (GetItemCount() == 0 || AllRowsFit())
        FTopIndex = 0;
}

// Clearing FHintRow makes the next mouse move ask for the row hint again, even over the same row.
void TKCustomScrollListControl::HideHintWindows()
{
    FSingleHintWindow->HideHint();
    FMultipleHintWindow->HideHint();
    FHintRow = -1;
}

// The first image stands for the whole list, so all rows reserve the same width. With no images
// the size is invalid, and callers check for that case first.
QSize TKCustomScrollListControl::ImageSize() const
{
    if (FImages.isEmpty())
        return QSize();
    QSize s = FImages.first().size();
    if (FScaleImages) {
        const float f = ImageScaleFactor();
        s = QSize(ScaleByFactor(s.width(), f), ScaleByFactor(s.height(), f));
    }
    return s;
}

// 1.0 at 96 dpi, 1.25 at 120 dpi.
float TKCustomScrollListControl::ImageScaleFactor() const
{
    return float(logicalDpiX()) / 96.0f;
}

// ---- painting ------------------------------------------------------------------------

void TKCustomScrollListControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect client = ClientRect();
    p.fillRect(contentsRect(), ColorToQColor(FColor));
    QRect row(client.left(), client.top(), client.width(), FItemHeight);
    const int count = GetItemCount();
    // A row cut off by the bottom edge is still drawn. The height test is needed because rows of
    // height 0 would never move down past that edge.
    for (int i = FTopIndex; i < count && row.top() <= client.bottom() && FItemHeight > 0; ++i) {
        bool handled = false;
        int image = FImageIndex;
        const bool selected = i == FItemIndex;
        // Font, brush and pen are set anew for each row, since an OnDrawItem handler may have
        // changed them on the shared painter.
        p.setFont(font());
        TColor back = FColor;
        // Unselected rows in the colour of the list's font.
        QColor text = palette().color(foregroundRole());
        // Only the colours change when the selection is hidden; the handler and DrawItem still
        // receive the row as selected.
        if (selected && !(FHideSelectionWhenExit && !hasFocus())) {
            back = FHighlightColor;
            text = ColorToQColor(clHighlightText);
        }
        // The brush carries the row's background to DrawItem, which fills the row with it.
        p.setBrush(ColorToQColor(back));
        p.setPen(text);
        // The handler works on a copy: it may alter the rectangle or image and leave the rest to
        // DrawItem, without shifting the rows that follow.
        QRect r = row;
        if (OnDrawItem)
            OnDrawItem(this, p, i, selected, r, image, handled);
        if (!handled)
            DrawItem(p, i, image, selected, r);
        row.translate(0, FItemHeight);
    }
    if (FColumnWidth > 0) {
        p.setPen(ColorToQColor(clBtnFace));
        // The line falls in the gap between the columns. With a column width of 100, the default
        // indent of 2 and no images, it is at 109 and the second text starts at 118.
        const int x = client.left() + FColumnWidth + 9;
        p.drawLine(x, client.top() + 1, x, client.bottom() - 1);
    }
}

void TKCustomScrollListControl::DrawItem(QPainter &Canvas, int Index, int AImageIndex, bool Selected, QRect Rect)
{
    Canvas.fillRect(Rect, Canvas.brush());
    Rect.setLeft(Rect.left() + FIdent);
    if (!FImages.isEmpty()) {
        const QSize s = ImageSize();
        if (AImageIndex >= 0 && AImageIndex < FImages.size()) {
            // Centres a lower image, so 16 pixels in a row of 20 start 2 down; a taller one starts
            // at the row's top.
            const int top = s.height() < Rect.height() ? Rect.top() + (Rect.height() - s.height()) / 2 : Rect.top();
            // A disabled list shows its images greyed, scaled or not.
            DrawScaledImageListImage(Canvas, Rect.left(), top, FImages, AImageIndex, isEnabled(),
                                     FScaleImages ? ImageScaleFactor() : 1.0f);
        }
        // The space is taken even if this row has no valid image, which keeps the captions
        // aligned.
        Rect.setLeft(Rect.left() + s.width() + 2);
    }
    QString caption;
    GetItemText(Index, caption);
    // Called before the split, so a handler can add or remove the "|" as well as change the words.
    if (OnDisplayCaption)
        OnDisplayCaption(this, Index, caption);
    QString first, second;
    SplitBar(caption, first, second);
    const quint32 flags = DT::SingleLine | DT::VCenter | DT::NoPrefix | DT::EndEllipsis;
    auto drawPart = [&](QRect R, const QString &Text) {
        if (Text.trimmed().isEmpty())
            return;
        if (FParseHTMLTags)
            DrawMarkupText(&Canvas, R, Text, flags);
        else
            DrawCanvasText(Canvas, R, Text, flags);
    };
    drawPart(Rect, first);
    if (!second.isNull()) {
        QRect r2 = Rect;
        r2.setLeft(Rect.left() + SecondColumnOffset());
        drawPart(r2, second);
    }
}

// ---- keys and mouse ------------------------------------------------------------------

bool TKCustomScrollListControl::OfferRow(int Row)
{
    // The handler gets the target by reference and may replace the row, in which case the replaced
    // one is selected. Without a handler the row is accepted.
    int to = Row;
    bool accept = true;
    if (OnChanging)
        OnChanging(this, FItemIndex, to, accept);
    if (!accept)
        return false;
    SetItemIndex(to);
    return true;
}

bool TKCustomScrollListControl::SelectFirstAccepted(const QList<int> &Candidates)
{
    for (int c : Candidates)
        if (OfferRow(c))
            return true;
    return false;
}

// The key is set to 0 once it is known to be a navigation key, even if the list is empty or no row
// is accepted, so it does not travel on. Each key yields rows in order of preference, and refused
// rows, such as separators, are skipped.
void TKCustomScrollListControl::KeyDown(int &Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        break;
    default:
        return;
    }
    const int key = Key;
    Key = 0;
    const int count = GetItemCount();
    if (count == 0)
        return;
    const int page = ItemsPerPage();
    QList<int> rows;
    switch (key) {
    case Qt::Key_PageUp:
        // Moves by one less than a page: from row 10 with a page of 6 it tries 5, then 4 and so on
        // up to 0.
        for (int i = qMax(0, FItemIndex - page + 1); i >= 0; --i)
            rows << i;
        break;
    case Qt::Key_PageDown:
        // The start is capped at the last row, so a jump past the end still offers that one.
        for (int i = qMin(count - 1, FItemIndex + page - 1); i < count; ++i)
            rows << i;
        break;
    case Qt::Key_End:
        for (int i = count - 1; i >= 0; --i)
            rows << i;
        break;
    case Qt::Key_Home:
        for (int i = 0; i < count; ++i)
            rows << i;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // With nothing selected, or on row 0, no candidates arise and the selection stays.
        for (int i = FItemIndex - 1; i >= 0 && FItemIndex > 0; --i)
            rows << i;
        break;
    default:
        // An index of -1 makes this start at row 0, so Down selects the first row when none is
        // selected.
        for (int i = FItemIndex + 1; i < count; ++i)
            rows << i;
        break;
    }
    SelectFirstAccepted(rows);
}

void TKCustomScrollListControl::keyPressEvent(QKeyEvent *Event)
{
    int key = Event->key();
    KeyDown(key, Event->modifiers());
    if (key == 0)
        Event->accept();
    else
        QWidget::keyPressEvent(Event);
}

void TKCustomScrollListControl::mousePressEvent(QMouseEvent *Event)
{
    if (parentWidget() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const int count = GetItemCount();
    if (count > 0) {
        int row = ItemAtPos(Event->position().toPoint());
        // A press in the empty space below the rows counts as one on the last row.
        if (row < 0)
            row = count - 1;
        FClicked = OfferRow(row);
    }
    QWidget::mousePressEvent(Event);
}

void TKCustomScrollListControl::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    if (FHotTrack && ClientRect().contains(pos) && GetItemCount() > 0) {
        int row = ItemAtPos(pos);
        if (row < 0)
            row = GetItemCount() - 1;
        // Skipping the current row keeps OnChanging from being asked at every pixel of movement.
        if (row != FItemIndex)
            OfferRow(row);
    }
    // Must follow the selection, because SetItemIndex hides the tooltips.
    UpdateHints(pos);
    QWidget::mouseMoveEvent(Event);
}

void TKCustomScrollListControl::leaveEvent(QEvent *Event)
{
    HideHintWindows();
    QWidget::leaveEvent(Event);
}

void TKCustomScrollListControl::UpdateHints(const QPoint &Pos)
{
    const int row = ItemAtPos(Pos);
    // Truncated-row tooltip, per column when the rows have two.
    int column = -1;
    if (row >= 0 && FColumnWidth > 0)
        column = Pos.x() - ClientRect().left() < FColumnWidth + 2 ? 0 : 1;
    // The tip already belongs to this row and column, or there is none and no row; leaving it
    // alone avoids flicker.
    if (!(row == FSingleHintWindow->ItemIndex() && column == FSingleHintWindow->Column())) {
        FSingleHintWindow->HideHint();
        if (row >= 0) {
            QString text;
            GetItemHint(row, text);
            QString first, second;
            SplitBar(text, first, second);
            const QRect rr = ItemRect(row);
            int avail = rr.width();
            int offset = 0;
            QString shown = text;
            if (column == 0) {
                shown = first;
                avail = FColumnWidth + 4;
            } else if (column == 1) {
                shown = second;
                offset = FColumnWidth + 16;
                avail = rr.width() - offset;
            }
            // Tags take no space when drawn, so they must not count in the width either.
            if (FParseHTMLTags)
                shown = StripMarkupTags(shown);
            const int imageWidth = FImages.isEmpty() ? 0 : ImageSize().width() + 4;
            // With a column width of 100, an indent of 2 and no images, the first column gets a
            // tip once its text is wider than 102 pixels.
            if (SingleLineWidth(font(), shown) + FIdent > avail - imageWidth) {
                const QPoint at = mapToGlobal(rr.topLeft()) + QPoint(offset - 1 + imageWidth, 0);
                FSingleHintWindow->ShowHint(row, column, shown, at, rr.height(), 0);
            }
        }
    }
    // Row hint.
    if (row != FHintRow) {
        FMultipleHintWindow->HideHint();
        // Remembered even if there is no hint to show, so OnItemHint is asked once on entering a
        // row and not at every move.
        FHintRow = row;
        if (row >= 0 && OnItemHint) {
            QString hint;
            OnItemHint(this, row, hint);
            if (!hint.trimmed().isEmpty()) {
                const QRect rr = ItemRect(row);
                FMultipleHintWindow->ShowHint(row, -1, hint, mapToGlobal(QPoint(rr.left() + 1, rr.bottom() + 3)), 0,
                                              width());
            }
        }
    }
}

// Each event scrolls 3 rows, whatever the size of the delta; SetTopIndex limits the step at the
// bottom. At either end the event is ignored, so a parent can scroll instead.
void TKCustomScrollListControl::wheelEvent(QWheelEvent *Event)
{
    const int delta = Event->angleDelta().y();
    if (delta < 0 && FTopIndex + ItemsPerPage() < GetItemCount()) {
        SetTopIndex(FTopIndex + 3);
        Event->accept();
    } else if (delta > 0 && FTopIndex > 0) {
        SetTopIndex(qMax(0, FTopIndex - 3));
        Event->accept();
    } else {
        Event->ignore();
    }
}

void TKCustomScrollListControl::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // Comes first, since the new height changes the page size and the bar.
    UpdateScrollBar();
    if (FItemIndex < 0)
        return;
    const int page = ItemsPerPage();
    if (FItemIndex < FTopIndex)
        SetTopIndex(FItemIndex);
    else if (FItemIndex == FTopIndex) {
        // The selected row is on top and too few rows follow to fill the page, so earlier ones are
        // pulled in: with 20 rows, a page of 6 and row 17 on top, the top becomes 14.
        if (GetItemCount() - FItemIndex + 1 <= page)
            SetTopIndex(GetItemCount() - page);
    } else if (FItemIndex >= FTopIndex + page)
        SetTopIndex(FItemIndex - page + 1);
}

void TKCustomScrollListControl::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    // The selection colour and the list box's focus frame depend on the focus.
    update();
}

void TKCustomScrollListControl::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    update();
}

// ---- list box --------------------------------------------------------------------------

TKCustomListBox::TKCustomListBox(QWidget *Parent)
    : TKCustomScrollListControl(Parent)
{
    setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    // Replaces the click-only policy of the base, so the list box can also be reached with Tab.
    setFocusPolicy(Qt::StrongFocus);
    resize(200, 300);
}

void TKCustomListBox::SetFlat(bool Value)
{
    if (Value != FFlat) {
        FFlat = Value;
        update();
    }
}

void TKCustomListBox::SetFlatBorderColor(TColor Value)
{
    if (Value != FFlatBorderColor) {
        FFlatBorderColor = Value;
        update();
    }
}

void TKCustomListBox::SetDrawFocusRect(bool Value)
{
    if (Value != FDrawFocusRect) {
        FDrawFocusRect = Value;
        // The frame is only drawn with the focus, so otherwise nothing visible changes.
        if (hasFocus())
            update();
    }
}

void TKCustomListBox::SetNameValuePair(bool Value)
{
    if (Value != FNameValuePair) {
        FNameValuePair = Value;
        update();
    }
}

// Cuts at the first "=": "Name=Value" is shown as "Name". The string in Items() keeps its value
// part.
void TKCustomListBox::GetItemText(int Index, QString &Text) const
{
    TKCustomScrollListControl::GetItemText(Index, Text);
    if (FNameValuePair) {
        const int eq = Text.indexOf(u'=');
        if (eq >= 0)
            Text.truncate(eq);
    }
}

bool TKCustomListBox::WantsFocusRect(bool Selected) const
{
    return FDrawFocusRect && hasFocus() && Selected;
}

void TKCustomListBox::DrawItem(QPainter &Canvas, int Index, int AImageIndex, bool Selected, QRect Rect)
{
    // The base fills the whole row, so the frame has to come after it. Rect is passed by value,
    // and the frame therefore surrounds the full row, not the indented text area.
    TKCustomScrollListControl::DrawItem(Canvas, Index, AImageIndex, Selected, Rect);
    if (WantsFocusRect(Selected))
        DrawFocusFrame(Canvas, Rect, false);
}

void TKCustomListBox::AdjustTopIndex()
{
    // Runs with each scroll bar update, so scrolling, resizing or changing rows also removes
    // tooltips that would no longer match their row.
    HideHintWindows();
    TKCustomScrollListControl::AdjustTopIndex();
}

void TKCustomListBox::paintEvent(QPaintEvent *Event)
{
    // The base's painter has ended when this returns, which lets a second one open on the same
    // widget.
    TKCustomScrollListControl::paintEvent(Event);
    QPainter p(this);
    QRect inner;
    if (FFlat)
        DrawControlFrame(p, rect(), kfsFlat, FColor, FFlatBorderColor, Sides::All, inner);
    else
        DrawControlFrame(p, rect(), kfsLowered, FColor, clBtnFace, Sides::All, inner);
}
