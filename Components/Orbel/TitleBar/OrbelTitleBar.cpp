/*
 * Paints a caption bar with an icon, a title and a small arrow, and lets the user pick another
 * title from a drop-down list. The caption is one string, "title=id", which is split again
 * wherever a part is needed. DropDown builds the list in FList, lets OnListSource fill the rows
 * and pops it up; AcceptCaption or CloseUp ends it, both through FreeList. The list never takes
 * the focus, so the bar receives the keys and wheel turns and hands them on while FList is set.
 * Setters that alter the title's extent call UpdateTitleWidth before Change, which does nothing
 * while FUpdateCount is not zero.
 */
#include "TitleBar/OrbelTitleBar.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QtMath>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace {

// The name part of a list line; a line without "=" is all name.
QString LineName(const QString &Line)
{
    // Only the first "=" splits the line: "A=b=c" has the name "A" and the value "b=c".
    const int Eq = int(Line.indexOf(u'='));
    return Eq < 0 ? Line : Line.left(Eq);
}

// A line without "=" and a line ending in its only "=" both give an empty value.
QString LineValue(const QString &Line)
{
    const int Eq = int(Line.indexOf(u'='));
    return Eq < 0 ? QString() : Line.mid(Eq + 1);
}

// Plain text with a soft shadow behind it: the shadow in ShadowColor at
// Opaque percent, offset, then the text in the canvas pen colour.
void DrawShadowedText(QPainter &Canvas, const QRect &Rect, const QString &Text, quint32 Flags, int Opaque,
                      int VertOffset, int HorzOffset, TColor ShadowColor)
{
    const QPen Pen = Canvas.pen();
    QColor Shadow = ColorToQColor(ShadowColor);
    // The percentage is clamped first, then turned into an alpha in whole numbers: 50 gives 50 *
    // 255 / 100 = 127.
    Shadow.setAlpha(qBound(0, Opaque, 100) * 255 / 100);
    Canvas.setPen(Shadow);
    QRect R = Rect.translated(HorzOffset, VertOffset);
    DrawCanvasText(Canvas, R, Text, Flags);
    // The caller's pen must be back before the second pass, or the text itself would come out in
    // the shadow colour.
    Canvas.setPen(Pen);
    R = Rect;
    DrawCanvasText(Canvas, R, Text, Flags);
}

// Keys that end the typed search. Backspace is among them, so it drops the whole search text and
// not just its last character.
bool IsSearchClearingKey(int Key)
{
    switch (Key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- TKCaptionDropDownList ------------------------------------------------------------------

TKCaptionDropDownList::TKCaptionDropDownList(TKCustomCaptionBar *AControl)
    : TKCustomListBox(AControl), FControl(AControl)
{
    // A pop-up window of the bar that never takes the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // The bar must keep the focus while the list is up: it passes the keys on, and its
    // focusOutEvent closes the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// Measures the rows for Popup. A name may hold two columns parted by "|", and each column is
// measured on its own, so the widest left and right parts may come from different rows: 40 and 30
// pixels give 40 + 30 + 16 = 86. Tags are stripped first because they take no room.
void TKCaptionDropDownList::ItemsChanged()
{
    TKCustomListBox::ItemsChanged();
    const QFontMetrics Metrics(font(), this);
    int LeftWidth = 0, RightWidth = 0;
    bool AnyRight = false;
    for (int I = 0; I < FItems->Count(); ++I) {
        const QString Name = LineName(FItems->Strings(I));
        const int Bar = int(Name.indexOf(u'|'));
        const QString Left = Bar < 0 ? Name : Name.left(Bar);
        LeftWidth = qMax(LeftWidth, Metrics.horizontalAdvance(StripMarkupTags(Left)));
        if (Bar >= 0) {
            AnyRight = true;
            RightWidth = qMax(RightWidth, Metrics.horizontalAdvance(StripMarkupTags(Name.mid(Bar + 1))));
        }
    }
    FDropDownWidth = LeftWidth;
    if (AnyRight) {
        FDropDownWidth += RightWidth + 16;
        SetColumnWidth(LeftWidth);
    }
    // The first image's width is added once for all rows, so the images are expected to be equally
    // wide.
    if (!Images().isEmpty())
        FDropDownWidth += Images().first().width();
}

bool TKCaptionDropDownList::WantsFocusRect(bool Selected) const
{
    // The list never holds the focus, yet its selection is framed.
    return DrawFocusRect() && Selected;
}

void TKCaptionDropDownList::Popup(int X, int Y)
{
    // The minimum is applied before the maximum, so MaxWidth wins when the two conflict. A limit
    // of zero or less is not applied.
    int W = Ident() + FDropDownWidth + 4;
    if (MinWidth > 0)
        W = qMax(W, MinWidth);
    if (MaxWidth > 0)
        W = qMin(W, MaxWidth);
    if (W <= 0)
        return;
    // A count of zero or less falls back to 8 rows, and the window is never taller than its items
    // need: 20 items of height 20 give 8 * 20 + 4 = 164 pixels.
    int Rows = DropDownCount > 0 ? DropDownCount : 8;
    Rows = qMin(Rows, ItemCount());
    const int H = Rows * ItemHeight() + 4;
    const int ScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for the scroll bar is added only when some rows are out of view and the bar would cover
    // text. With W 100, a scroll bar of 17 and text of 90, 90 >= 83 holds and W becomes 119.
    if (Rows < ItemCount() && FDropDownWidth >= W - ScrollBarWidth)
        W += ScrollBarWidth + 2;
    setGeometry(X, Y, W, H);
    show();
    // Comes after setGeometry, since which rows are visible depends on the final height.
    MakeItemVisible(ItemIndex());
}

void TKCaptionDropDownList::SearchKey(QChar Key)
{
    // Only printable ASCII extends the search; the control characters that Backspace or Tab
    // deliver as text are dropped here.
    if (Key.unicode() < 32 || Key.unicode() > 126)
        return;
    // The character stays in the search text even when no row matches, so further typing finds
    // nothing until the search is cleared.
    FSearchString += Key;
    const int Count = ItemCount();
    // The search begins at the selected row itself, not the one after it, so typing "e" after "R"
    // stays on "Red" instead of jumping to the next match.
    const int Start = ItemIndex() < 0 ? 0 : ItemIndex();
    auto Matches = [&](int Row) {
        QString Text;
        GetItemText(Row, Text);
        return StripMarkupTags(Text).startsWith(FSearchString, Qt::CaseInsensitive);
    };
    for (int Row = Start; Row < Count; ++Row)
        if (Matches(Row)) {
            SetItemIndex(Row);
            return;
        }
    // Nothing matched from the selection down, so the search wraps round to the rows above it.
    for (int Row = 0; Row < Start && Row < Count; ++Row)
        if (Matches(Row)) {
            SetItemIndex(Row);
            return;
        }
}

void TKCaptionDropDownList::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (IsSearchClearingKey(Key))
        ClearSearch();
    TKCustomListBox::KeyDown(Key, Shift);
}

void TKCaptionDropDownList::mousePressEvent(QMouseEvent *Event)
{
    ClearSearch();
    const int Row = ItemAtPos(Event->position().toPoint());
    // Taken before the base handler runs, because that may move the selection; afterwards a first
    // click on a row could not be told from a click on the row already selected.
    const bool WasSelected = Row >= 0 && Row == ItemIndex();
    TKCustomListBox::mousePressEvent(Event);
    if (WasSelected && Event->button() == Qt::LeftButton && OnClickListBox)
        OnClickListBox(this);
}

// ---- TKCustomCaptionBar ---------------------------------------------------------------------------

TKCustomCaptionBar::TKCustomCaptionBar(QWidget *Parent)
    : QWidget(Parent), FItems(std::make_unique<TStringList>()), FFont(DefaultKFont()),
      FTitleItemFont(DefaultKFont())
{
    // Qt does not clear the background with this attribute set, so paintEvent has to cover the
    // whole rectangle itself; its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    FGradient = std::make_unique<TKControlGradient>(this, std::vector<TColor>{FColor});
    FGradient->OnChange = [this](TKColorGradient *) { update(); };
    setFont(FFont);
}

TKCustomCaptionBar::~TKCustomCaptionBar()
{
    // Unhooked first, so that the gradient cannot call update() on a bar that is being destroyed.
    FGradient->OnChange = nullptr;
    delete FList;
    FList = nullptr;
}

// Calls nest: only the one that brings the count to zero refreshes the bar. A surplus call leaves
// the count at zero and still refreshes.
void TKCustomCaptionBar::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    Change();
}

void TKCustomCaptionBar::Change()
{
    if (FUpdateCount != 0)
        return;
    AlignControls();
    update();
}

void TKCustomCaptionBar::Clear()
{
    // Ends any update block still open, so that the Change below takes effect.
    FUpdateCount = 0;
    FCaption.clear();
    FDisplayFormat.clear();
    FImageIndex = -1;
    FItems->Clear();
    UpdateTitleWidth();
    Change();
}

void TKCustomCaptionBar::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    // Another screen's caption: the list of the last one's rows goes.
    CloseUp();
    FCaption = Value;
    UpdateTitleWidth();
    Change();
}

QString TKCustomCaptionBar::Title() const
{
    return LineName(FCaption);
}

QString TKCustomCaptionBar::TitleID() const
{
    return LineValue(FCaption);
}

// Builds the text shown on the bar: the caption "Files|12=7" has the title "Files|12", of which
// "Files" is shown. "<equal>" stands for an equals sign in a title, because a real one would start
// the id.
QString TKCustomCaptionBar::DisplayTitle() const
{
    QString Shown = Title();
    const int Bar = int(Shown.indexOf(u'|'));
    if (Bar >= 0)
        Shown.truncate(Bar);
    Shown.replace(QStringLiteral("<equal>"), QStringLiteral("="), Qt::CaseInsensitive);
    if (FDisplayFormat.isEmpty())
        return Shown;
    QString Formatted = FDisplayFormat;
    const int At = int(Formatted.indexOf(QStringLiteral("%s")));
    // Only the first "%s" is replaced: "Open: %s" gives "Open: Files". A format without "%s" is
    // shown as it is, without the title.
    if (At >= 0)
        Formatted.replace(At, 2, Shown);
    return Formatted;
}

void TKCustomCaptionBar::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKCustomCaptionBar::SetFont(const TKFont &Value)
{
    FFont = Value;
    setFont(FFont);
    UpdateTitleWidth();
    Change();
}

void TKCustomCaptionBar::SetDisplayFormat(const QString &Value)
{
    if (FDisplayFormat == Value)
        return;
    FDisplayFormat = Value;
    UpdateTitleWidth();
    Change();
}

void TKCustomCaptionBar::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    AlignControls();
    repaint();
}

void TKCustomCaptionBar::SetDefaultTitleWidth(int Value)
{
    // Negative widths become zero, which means no default: GetTitleArea then runs to the right
    // margin if no title was measured either.
    Value = qMax(0, Value);
    if (FDefaultTitleWidth == Value)
        return;
    FDefaultTitleWidth = Value;
    UpdateTitleWidth();
    Change();
}

void TKCustomCaptionBar::SetGradient(const TKColorGradient &Value)
{
    FGradient->Assign(Value);
    update();
}

void TKCustomCaptionBar::SetBackground(const QImage &Value)
{
    FBackground = Value;
    Change();
}

void TKCustomCaptionBar::SetTitleGlyph(const QImage &Value)
{
    FTitleGlyph = Value;
    update();
}

void TKCustomCaptionBar::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    FDefaultTitleWidth = KMulDiv(FDefaultTitleWidth, M, D);
    FTitleLeft = KMulDiv(FTitleLeft, M, D);
    FTitleTop = KMulDiv(FTitleTop, M, D);
    FTitleRight = KMulDiv(FTitleRight, M, D);
    FTitleBottom = KMulDiv(FTitleBottom, M, D);
    FTitleHeight = KMulDiv(FTitleHeight, M, D);
    FSpace = KMulDiv(FSpace, M, D);
    FIdent = KMulDiv(FIdent, M, D);
    FArrowSpace = KMulDiv(FArrowSpace, M, D);
    FTitleItemFont.Scale(M, D);
    FPixelsPerInch = KMulDiv(FPixelsPerInch, M, D);
    // FTitleWidth is not scaled like the other sizes but derived again, from the new default width
    // or from the text.
    UpdateTitleWidth();
    Change();
}

// ---- Geometry ----

int TKCustomCaptionBar::IconWidth() const
{
    // An image at a valid index goes before the glyph, and zero means no icon. paintEvent makes
    // the same choice with the same factors; if the two differed, the title would overlap the icon
    // or stand away from it.
    if (!FImages.isEmpty() && FImageIndex >= 0 && FImageIndex < FImages.size())
        return FScaleImages ? ScaleByFactor(FImages.first().width(), ScaleFactor()) : FImages.first().width();
    if (!FTitleGlyph.isNull())
        return ScaleByFactor(FTitleGlyph.width(), ScaleFactor());
    return 0;
}

// The title's place before any shift for the icon; callers move it right by IconWidth() + FSpace.
// A fixed FTitleHeight overrides the bottom margin. The right edge comes from the measured width,
// else the default width, else the right margin.
QRect TKCustomCaptionBar::GetTitleArea(const QRect &R) const
{
    const int Left = R.left() + FTitleLeft;
    const int Top = R.top() + FTitleTop;
    const int Bottom = FTitleHeight > 0 ? Top + FTitleHeight : RectBottom(R) - FTitleBottom;
    int Right;
    if (FTitleWidth > 0)
        Right = Left + FTitleWidth;
    else if (FDefaultTitleWidth > 0)
        Right = Left + FDefaultTitleWidth;
    else
        Right = RectRight(R) - FTitleRight;
    return RectFromEdges(Left, Top, Right, Bottom);
}

void TKCustomCaptionBar::UpdateTitleWidth()
{
    // An empty caption keeps the default width; otherwise the measured width replaces it, even
    // when it is narrower.
    FTitleWidth = FDefaultTitleWidth;
    if (FCaption.isEmpty())
        return;
    // Tags take no room on the screen, so they are not measured; the width is
    // rounded up so the text is not cut short by its fraction of a pixel.
    FTitleWidth = qCeil(QFontMetricsF(FFont, this).horizontalAdvance(StripMarkupTags(DisplayTitle())));
}

// The area that opens the list when clicked: the title moved past the icon, widened by the arrow
// and cut at the right margin. With a bar 400 wide, an icon of 16, FSpace 4 and FTitleRight 10, it
// ends at 370 at the latest.
QRect TKCustomCaptionBar::TitleRect() const
{
    const int W = IconWidth();
    QRect R = GetTitleArea(rect()).translated(W + FSpace, 0);
    int Right = RectRight(R);
    if (HasTitleID())
        Right += ArrowRoom();
    Right = qMin(Right, width() - W - FSpace - FTitleRight);
    return RectFromEdges(R.left(), R.top(), Right, RectBottom(R));
}

QRect TKCustomCaptionBar::AlignmentRect() const
{
    return RectFromEdges(FTitleLeft + FSpace + FIdent + IconWidth(), FTitleTop + FTitleHeight,
                         width() - FTitleRight, height() - FTitleBottom);
}

void TKCustomCaptionBar::AlignControls()
{
    // Child controls are placed by the host inside AlignmentRect; the bar
    // only keeps itself up to date.
    updateGeometry();
}

// ---- Painting ----

void TKCustomCaptionBar::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    const QRect Client = rect();
    P.fillRect(Client, ColorToQColor(FColor));
    // A background image takes the place of the gradient and is stretched over the bar. A gradient
    // with fewer than two colour keys is skipped, leaving the plain fill.
    if (FBackground.isNull()) {
        if (FGradient->Enabled() && FGradient->ColorKeyCount() > 1)
            FGradient->Draw(P, Client);
    } else {
        P.drawImage(Client, FBackground);
    }
    if (FBorderColor != clNone && FBorderColor != clDefault) {
        QRect Inner;
        DrawRectSides(P, Client, FBorderColor, FBorderColor, Sides::All, Inner);
    }

    const QRect A = GetTitleArea(Client);
    P.setBrush(Qt::NoBrush);
    const int W = IconWidth();
    if (!FImages.isEmpty() && FImageIndex >= 0 && FImageIndex < FImages.size()) {
        const float F = FScaleImages ? ScaleFactor() : 1.0f;
        const int H = ScaleByFactor(FImages.first().height(), F);
        DrawScaledImageListImage(P, A.left(), A.top() + (A.height() - H) / 2, FImages, FImageIndex, isEnabled(), F);
    } else if (!FTitleGlyph.isNull()) {
        const int H = ScaleByFactor(FTitleGlyph.height(), ScaleFactor());
        DrawScaledGraphic(P, A.left(), A.top() + (A.height() - H) / 2, FTitleGlyph, true, ScaleFactor());
    }

    const bool WithID = HasTitleID();
    QRect T = A.translated(W + FSpace, 0);
    int Limit = width() - (W + FSpace + FTitleRight);
    if (WithID)
        Limit -= ArrowRoom();
    // Room for the arrow is taken off the limit first, so a long title ends in an ellipsis before
    // it. The 1 is subtracted because QRect's right edge is the last pixel inside the rectangle.
    if (RectRight(T) > Limit)
        T.setRight(Limit - 1);
    P.setFont(FFont);
    P.setPen(ColorToQColor(FFont.Color));
    const quint32 Flags = DT::SingleLine | DT::VCenter | DT::NoPrefix | DT::EndEllipsis;
    // The shadowed text is drawn plain, so markup in the title has an effect only without a shadow
    // colour.
    if (FShadowColor == clNone)
        DrawMarkupText(&P, T, DisplayTitle(), Flags);
    else
        DrawShadowedText(P, T, StripMarkupTags(DisplayTitle()), Flags, FShadowOpaque, FShadowVertOffset,
                         FShadowHorzOffset, FShadowColor);

    if (WithID) {
        const int s = S(3);
        const int Right = RectRight(T) + s + FArrowSpace;
        // A triangle pointing down, 2 * s + 1 pixels wide. With s = 3 it spans 7 pixels from X0 to
        // X0 + 6, its tip 3 below Y0; in a title 30 high Y0 lies (30 - 3 - 1) / 2 = 13 below the
        // top.
        const int X0 = Right - (2 * s + 1);
        const int Y0 = T.top() + (T.height() - s - 1) / 2;
        const QColor Arrow = ColorToQColor(FArrowColor);
        P.setPen(Arrow);
        P.setBrush(Arrow);
        P.drawPolygon(QPolygon({QPoint(X0, Y0), QPoint(X0 + s, Y0 + s), QPoint(X0 + 2 * s, Y0)}));
    }
}

void TKCustomCaptionBar::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (FGradient->Stretch() != gsCustom)
        FGradient->UpdateStretch();
    update();
}

// ---- The list ----

void TKCustomCaptionBar::FreeList()
{
    if (!FList)
        return;
    TKCaptionDropDownList *List = FList;
    // Cleared before the list is hidden, so that events caused by hiding find no open list and
    // cannot close it a second time.
    FList = nullptr;
    qApp->removeEventFilter(this);
    List->hide();
    // The list may be inside its own mouse handler.
    List->deleteLater();
}

// May be called at any time: without an open list it does nothing and OnCloseUp does not fire.
void TKCustomCaptionBar::CloseUp()
{
    if (!FList)
        return;
    FreeList();
    if (OnCloseUp)
        OnCloseUp(this);
}

void TKCustomCaptionBar::DropDown()
{
    // A second call closes the list, which makes a click on the title work as a toggle.
    if (FList) {
        CloseUp();
        return;
    }
    QString CurTitle = Title();
    const QString CurTitleID = TitleID();

    auto *List = new TKCaptionDropDownList(this);
    List->SetItemHeight(FTitleHeight);
    List->SetFlat(true);
    List->SetFlatBorderColor(FDropDownBorderColor);
    List->SetColor(FDropDownColor);
    List->SetNameValuePair(true);
    // Titles carry the same markup as the caption.
    List->SetParseHTMLTags(true);
    List->setFont(FTitleItemFont);
    List->SetHighlightColor(FDropDownHighlightColor);
    List->OnClickListBox = [this](QObject *) { AcceptCaption(); };
    FList = List;
    // Installed on the application to notice mouse presses in its other windows too; FreeList
    // removes it.
    qApp->installEventFilter(this);

    const int W = IconWidth();
    const QRect A = GetTitleArea(rect()).translated(W + FSpace, 0);
    const int Limit = width() - W - FSpace - FTitleRight;
    const int Right = qMin(RectRight(A) + ArrowRoom(), Limit);
    // The list is at least as wide as the title with its arrow. Unless FDropDownWidth is set, it
    // may grow only to the bar's right margin.
    List->MinWidth = Right - A.left();
    List->MaxWidth = FDropDownWidth > 0 ? FDropDownWidth : Limit - A.left();
    List->DropDownCount = FDropDownCount;

    // FItems is not emptied beforehand, so rows from an earlier drop-down are still there unless
    // the handler replaces them.
    if (OnListSource)
        OnListSource(this, CurTitle, CurTitleID, FItems.get());
    // The handler may have closed the list, for example by setting another caption, and List must
    // not be used after that.
    if (!FList)
        return;
    if (FItems->Count() > 0)
        List->SetItems(*FItems);

    TStringList *Rows = List->Items();
    int Selected = -1;
    // The current row is found by its id, ignoring case, not by its title.
    for (int I = 0; I < Rows->Count(); ++I)
        if (LineValue(Rows->Strings(I)).compare(CurTitleID, Qt::CaseInsensitive) == 0) {
            Selected = I;
            CurTitle = LineName(Rows->Strings(I));
            break;
        }
    // A current title missing from the rows is put on top and selected, so the list can show what
    // the bar shows. With no title either, nothing is selected.
    if (Selected < 0 && !CurTitle.isEmpty()) {
        Rows->Insert(0, CurTitle + u'=' + CurTitleID);
        Selected = 0;
    }
    List->SetItemIndex(Selected);
    List->Popup(mapToGlobal(QPoint(A.left() - 2, RectBottom(A))).x(),
                mapToGlobal(QPoint(A.left() - 2, RectBottom(A))).y());
    if (OnDropdown)
        OnDropdown(this);
}

// Takes over the selected row. The row is read before FreeList, which clears FList; with no row
// selected both strings stay empty. OnAcceptCaption can refuse the choice, and then the caption
// stays as it was.
void TKCustomCaptionBar::AcceptCaption()
{
    QString NewTitle, NewTitleID;
    if (FList && FList->ItemIndex() >= 0 && FList->ItemIndex() < FList->Items()->Count()) {
        const QString Line = FList->Items()->Strings(FList->ItemIndex());
        NewTitle = LineName(Line);
        NewTitleID = LineValue(Line);
    }
    // Not CloseUp, because OnCloseUp has to wait until the choice is refused or OnCaptionChange
    // has run.
    FreeList();
    bool Accept = true;
    if (OnAcceptCaption)
        OnAcceptCaption(this, NewTitle, NewTitleID, Accept);
    if (!Accept) {
        if (OnCloseUp)
            OnCloseUp(this);
        return;
    }
    // FCaption still holds the old caption while this handler runs; the chosen one is stored
    // further down and replaces whatever the handler set.
    if (OnCaptionChange)
        OnCaptionChange(this, NewTitle, NewTitleID);
    if (OnCloseUp)
        OnCloseUp(this);
    // The "=" is written only when both parts exist: "Files" and "7" give "Files=7", while a title
    // without an id is stored alone.
    const QString Value = !NewTitle.isEmpty() && !NewTitleID.isEmpty() ? NewTitle + u'=' + NewTitleID : NewTitle;
    if (Value != FCaption) {
        FCaption = Value;
        UpdateTitleWidth();
    }
    Change();
}

// ---- Input ----

void TKCustomCaptionBar::mousePressEvent(QMouseEvent *Event)
{
    // Without the focus the bar would get no keys for the list, nor the focus loss that closes it.
    setFocus(Qt::MouseFocusReason);
    const QPoint P = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton && HasTitleID() && TitleRect().contains(P))
        DropDown();
    else
        CloseUp();
}

void TKCustomCaptionBar::keyPressEvent(QKeyEvent *Event)
{
    if (!FList) {
        QWidget::keyPressEvent(Event);
        return;
    }
    const int Key = Event->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        AcceptCaption();
    } else if (Key == Qt::Key_Escape) {
        CloseUp();
    } else {
        int K = Key;
        // KeyDown goes first, since it clears the search on moving keys before a character is
        // added. It may also lead to the list being closed, hence the second test of FList.
        FList->KeyDown(K, Event->modifiers());
        const QString Text = Event->text();
        if (Text.size() == 1 && FList)
            FList->SearchKey(Text.at(0));
    }
    // Accepted even if the list had no use for the key, so that it does not travel on to the
    // parent widget.
    Event->accept();
}

void TKCustomCaptionBar::wheelEvent(QWheelEvent *Event)
{
    if (FList)
        QApplication::sendEvent(FList, Event);
    else
        QWidget::wheelEvent(Event);
}

void TKCustomCaptionBar::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    // A pop-up such as a context menu takes the focus only for a while, so the list stays open for
    // it.
    if (Event->reason() != Qt::PopupFocusReason)
        CloseUp();
}

void TKCustomCaptionBar::hideEvent(QHideEvent *Event)
{
    // The list is a window of its own and would stay on the screen when the bar is hidden.
    CloseUp();
    QWidget::hideEvent(Event);
}

bool TKCustomCaptionBar::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type Type = Event->type();
    // The application filter also sees objects that are not widgets, which the cast below could
    // not take.
    if (FList && Watched->isWidgetType()
        && (Type == QEvent::MouseButtonPress || Type == QEvent::NonClientAreaMouseButtonPress)) {
        auto *W = static_cast<QWidget *>(Watched);
        // Presses on the bar are left to mousePressEvent. Closing the list here as well would make
        // DropDown open a new one instead of toggling.
        if (W != this && W != FList && !FList->isAncestorOf(W))
            CloseUp();
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TKCustomCaptionBar::event(QEvent *Event)
{
    // While the list is open every key, Tab included, belongs to it.
    if (FList && Event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(Event));
        return true;
    }
    // Accepting the override makes Qt deliver the key as an ordinary key press instead of
    // triggering a shortcut that uses it.
    if (FList && Event->type() == QEvent::ShortcutOverride) {
        Event->accept();
        return true;
    }
    return QWidget::event(Event);
}

// ---- TKCaptionBar ----------------------------------------------------------------------------------

TKCaptionBar::TKCaptionBar(QWidget *Parent) : TKCustomCaptionBar(Parent)
{
    // The changes go through SetFont, so that the widget's font and the measured title width
    // follow them.
    TKFont F = Font();
    F.setPointSize(12);
    F.setBold(true);
    F.Color = clWhite;
    SetFont(F);
    resize(400, 30);
}
