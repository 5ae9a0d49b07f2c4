/*
 * Runs the engine of a column grid: geometry, scrolling, selection, in-place editing, painting,
 * and storing layout and text. Cell text is read through GetCells and written through SetCells,
 * while FFirstRow, FCurrentColumn, FCurrentRow and FEditingCell hold the place on screen that
 * nearly every method consults. Setters change a field, then bring line spaces, clip rectangles,
 * editor bounds and scroll bars up to date, in that order. An edit runs from EditCell through
 * SetInplaceEdit to ApplyEditing and then EndEditing; the last two must keep this order, because
 * EndEditing forgets the editor and its cell. Column widths are fitted by timers queued from
 * painting and from arriving rows, so they change between paints. PaintTo lends its painter to the
 * drawing methods through FCanvas, which is null at other times.
 */
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelColumns.h"
#include "Finally.h"

#include "Editors/OrbelEdit.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelCellPaint.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Encoding.h"
#include "Exceptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVariant>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <limits>

namespace {

// Whether the editor or one of its parts has the keyboard focus.
bool EditorHasFocus(const QWidget *Editor)
{
    // The application may have no focus widget at all; that case and a null editor both answer
    // false, so callers can pass FInplaceEdit without a check of their own.
    const QWidget *F = QApplication::focusWidget();
    return Editor && F && (F == Editor || Editor->isAncestorOf(F));
}
} // namespace

namespace OrbelCustomGridControlUnit {
// Measures the widest line of the text and adds 12 pixels of margin. A caption broken over two
// lines of 20 and 45 pixels needs 57, while an empty text needs 0 rather than the bare margin, so
// an empty caption asks for no room.
int TextNeed(const TKFont &AFont, const QString &AText)
{
    const QFontMetrics M(AFont);
    int Need = 0;
    for (const QString &Line : QString(AText).remove(u'\r').split(u'\n'))
        Need = qMax(Need, M.horizontalAdvance(Line));
    return AText.isEmpty() ? 0 : Need + 12;
}

// The width a column needs for its header's caption and its footer's text
// whole; 0 for a hidden column (a picture-only header needs none).
int CaptionNeed(const TKCustomColumn *C)
{
    if (!C->Visible())
        return 0;
    // A picture-only header counts as 0 here, but the column may still need room for its footer's
    // text, so the method goes on instead of returning.
    const TKColumnHeader *H = C->Header();
    int Header = H->DisplayMode() == kdmImageOnly ? 0 : TextNeed(H->Font(), H->Caption());
    // The sort arrow stands right of the caption, never over it.
    if (Header > 0 && C->Sorted())
        Header += 10;
    // A column that belongs to no grid has no footer shown, and a grid without the footer option
    // does not draw one; both count 0. With a sorted header of 60 + 10 pixels and a footer of 85
    // the answer is 85.
    const TKCustomGridControl *G = C->Grid();
    const int Footer = G && G->Options().Contains(kgoFooter) ? TextNeed(C->Footer()->Font(), C->Footer()->Caption()) : 0;
    return qMax(Header, Footer);
}

// Widens a column whose header would cut its caption; a column that fills
// the rest is never shared out below it.
void WidenToCaption(TKCustomColumn *C)
{
    // Both steps only raise a value: a column 120 wide with a need of 90 stays at 120, and a
    // hidden column has a need of 0 and is left as it is. A filling column gets the need as its
    // ContentWidth as well, since that is the floor the later sharing respects.
    const int Need = CaptionNeed(C);
    if (C->Options().Contains(kcoAutoSize))
        C->SetContentWidth(qMax(C->ContentWidth(), Need));
    if (C->Width() < Need)
        C->SetWidth(Need);
}

// The narrowest the column taking the rest gets: its caption whole, and
// never so narrow that it reads as a gap.
int RestFloor(const TKCustomColumn *ARest)
{
    // Uses the bare caption, without the sort arrow or the footer that CaptionNeed counts. A
    // caption of 30 pixels needs 42 and is raised to 60; one of 100 pixels gives 112.
    return qMax(60, TextNeed(ARest->Header()->Font(), ARest->Header()->Caption()));
}

// The most a column's content claims as its floor: one very long memo or
// path must not make the grid a street wide.
int ContentCap(const TKCustomColumn *C)
{
    // The cap follows the column's own font: with an average character of 6 pixels it is 6 * 50 +
    // 10 = 310.
    return QFontMetrics(C->Font()).averageCharWidth() * 50 + 10;
}

// The description keeps the width its content needs (up to the cap) however
// narrow the pane: the grid scrolls sideways rather than cut it. One that
// shares out the rest by itself keeps it as its floor. Answers the floor.
int KeepDescriptionFloor(TKCustomColumn *C, int ANeed)
{
    // A need of 900 with a cap of 310 gives a floor of 310. A column that does not fill the rest
    // is not changed here; SurveyColumn stores the answer and StartFilling applies it.
    const int Floor = qMin(ANeed, ContentCap(C));
    if (C->Options().Contains(kcoAutoSize))
        C->SetContentWidth(qMax(C->ContentWidth(), Floor));
    return Floor;
}

// A column whose text is cut, with the width that shows it whole.
struct TCutColumn
{
    // The same pair also describes columns that are not cut: where Need is below the width, the
    // difference is the surplus NarrowToContent may take. Measured, Filling and Capped in the
    // survey use it that way. The column is only referred to, not owned.
    TKCustomColumn *Column;
    int Need;
};

// The room the cut columns lack to show their text whole.
int Lacking(const QList<TCutColumn> &ACut)
{
    // Each lack is held at 0 or above, so a column with surplus cannot hide another's need: widths
    // off by 40 and by -15 add up to 40, not 25. The sum is 64 bits wide and cut to the int range
    // at the end.
    qint64 Sum = 0;
    for (const TCutColumn &C : ACut)
        Sum += qMax(0, C.Need - C.Column->Width());
    return int(qMin<qint64>(Sum, std::numeric_limits<int>::max()));
}

// Widens the cut columns from the spare room: each to its content when the
// room suffices, else each by its share of the room, as much as it lacks.
// Answers the room used.
int WidenCutColumns(const QList<TCutColumn> &ACut, int ASpare)
{
    // The function has to be named with its namespace, because the variable being declared already
    // hides it by the same name.
    const qint64 Lacking = OrbelCustomGridControlUnit::Lacking(ACut);
    if (ASpare <= 0 || Lacking <= 0)
        return 0;
    int Used = 0;
    // The total lack is taken once before the loop, so every column's share is measured against
    // the same base. Lacks of 60 and 30 with 45 pixels to spare give 60 * 45 / 90 = 30 and 15. The
    // division rounds down, so the shares cannot add up to more than the room, and the product is
    // formed in 64 bits.
    for (const TCutColumn &C : ACut) {
        const int Lacks = C.Need - C.Column->Width();
        const int Given = Lacking <= ASpare ? Lacks : int(qint64(Lacks) * ASpare / Lacking);
        C.Column->SetWidth(C.Column->Width() + Given);
        Used += Given;
    }
    return Used;
}

// Narrows the columns wider than their content, in order, until the room
// wanted is found. Answers the room found.
int NarrowToContent(const QList<TCutColumn> &AColumns, int AWanted)
{
    // Columns give in list order, which is display order, until enough is found. With 50 wanted
    // and surpluses of 30, -10 and 40, the first gives 30, the second is passed over, the third
    // gives 20, and the answer is 50. No column drops below its Need.
    int Found = 0;
    for (const TCutColumn &C : AColumns) {
        if (Found >= AWanted)
            break;
        const int Spare = C.Column->Width() - C.Need;
        if (Spare <= 0)
            continue;
        const int Taken = qMin(Spare, AWanted - Found);
        C.Column->SetWidth(C.Column->Width() - Taken);
        Found += Taken;
    }
    return Found;
}

// Shares the room the columns leave (negative where the pane is too narrow):
// columns wider than their content give their surplus to a pane too narrow,
// to the cut columns and to the filling ones that lack AFillingLack first,
// and the cut columns get what they lack. Answers the room left for the
// column that takes the rest (negative where it must give some back).
int ShareTheRest(int ASpare, int AFillingLack, const QList<TCutColumn> &ACut, const QList<TCutColumn> &AMeasured)
{
    // With a spare of -20, cut columns lacking 30 and filling ones lacking 10, Wanted is 60. If
    // the measured columns can give 45, the spare becomes 25, the cut columns take all of it and 0
    // is left. If they can give nothing, the answer stays -20 and the column taking the rest has
    // to shrink.
    if (const int Wanted = Lacking(ACut) + AFillingLack - ASpare; Wanted > 0)
        ASpare += NarrowToContent(AMeasured, Wanted);
    return ASpare - WidenCutColumns(ACut, ASpare);
}

// The width the visible columns take at the least: a column that fills the
// rest counts with its content's floor.
int LeastColumnsWidth(const TKColumns *ACols)
{
    int Sum = 0;
    for (int P = 0; P < ACols->Count(); ++P)
        if (const TKCustomColumn *C = ACols->GetPositionItem(P); C->Visible())
            Sum += C->Options().Contains(kcoAutoSize) ? C->ContentWidth() : C->Width();
    return Sum;
}

// Where the grid scrolls sideways anyway, a wider column costs nothing more:
// each cut column shows its content whole (up to the cap its need carries).
void ShowCutColumnsWhole(const QList<TCutColumn> &ACut)
{
    for (const TCutColumn &C : ACut)
        if (C.Column->Width() < C.Need)
            C.Column->SetWidth(C.Need);
}

// Columns that fill the rest (a name and a description) share the room the
// others leave of ARoom: each its content's floor, then what its text lacks,
// then a share by its width.
void ShareFillingColumns(const QList<TCutColumn> &AFilling, const TKColumns *ACols, int ARoom)
{
    // A single filling column has nobody to share with, so its width is left to the column
    // collection.
    if (AFilling.size() < 2)
        return;
    for (int P = 0; P < ACols->Count(); ++P)
        if (const TKCustomColumn *C = ACols->GetPositionItem(P); C->Visible() && !C->Options().Contains(kcoAutoSize))
            ARoom -= C->Width();
    // Worked example: 500 pixels for two filling columns with floors 100 and 150, needs 160 and
    // 150, and widths of 200 each. Floors is 250, Lacks is 60 and Widths is 400. Given becomes 60
    // and Rest 190, so the first gets 100 + 60 + 95 = 255 and the second 150 + 0 + 95 = 245,
    // together 500.
    int Floors = 0;
    qint64 Lacks = 0, Widths = 0;
    for (const TCutColumn &F : AFilling) {
        Floors += F.Column->ContentWidth();
        Lacks += qMax(0, F.Need - F.Column->ContentWidth());
        Widths += F.Column->Width();
    }
    // Even where no text is cut, a share by width alone could drop a column
    // below its floor.
    if (Floors >= ARoom)
        return;
    // Given covers the cut text first; Rest is what remains to be shared by width. The return
    // above makes sure the floors leave some room, so neither value can be negative.
    const qint64 Given = qMin<qint64>(Lacks, ARoom - Floors);
    const qint64 Rest = ARoom - Floors - Given;
    for (const TCutColumn &F : AFilling) {
        const qint64 Lack = qMax(0, F.Need - F.Column->ContentWidth());
        // The divisors are held at 1 or more because Lacks is 0 when no text is cut; the numerator
        // is 0 then as well, so the term simply drops out.
        F.Column->SetWidth(int(F.Column->ContentWidth() + Lack * Given / qMax<qint64>(1, Lacks) +
                               F.Column->Width() * Rest / qMax<qint64>(1, Widths)));
    }
}
} // namespace OrbelCustomGridControlUnit

// ---- Creation --------------------------------------------------------------------------------

TKCustomGridControl::TKCustomGridControl(QWidget *Parent) : TKScrollControl(Parent), FFont(DefaultKFont())
{
    // ActiveStyle falls back to this renderer while no other style is set, which is why the
    // painting code can use the active style without a null check.
    FDefaultStyle = new TKDefaultStyleRender(this);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    viewport()->setFont(FFont);
    // The line spaces enter nearly every row and body computation, so they are worked out before
    // the scroll bar is touched and the first resize arrives.
    UpdateGridSpace();
    VertScrollBar()->SetAutoHide(FHideScrollBar);
    resize(250, 150);
}

TKCustomGridControl::~TKCustomGridControl()
{
    // Set before anything is taken apart, because the editor's exit handler, resizeEvent and
    // RowsArrived look at this flag and stay out of a grid that is going away.
    FDestroying = true;
    // The editor belongs to its column; it is only forgotten here.
    if (FInplaceEdit) {
        // These handlers capture this grid by pointer, and the editor is not owned by it, so they
        // are cut before the grid's members go.
        FInplaceEdit->OnChange = nullptr;
        FInplaceEdit->OnEnter = nullptr;
        FInplaceEdit->OnExit = nullptr;
        FInplaceEdit->OnKeyDown = nullptr;
    }
    FInplaceEdit = nullptr;
    delete FColumns;
    FColumns = nullptr;
}

TKColumns *TKCustomGridControl::Columns() const
{
    // The collection is made on first use, and FColumns is assigned before the callbacks are
    // wired, so a nested call finds it instead of making a second one. From then on a general
    // repaint goes to ColumnAppearanceChanged, a change of one column to InvalidateColumnArea, and
    // a change of the collection itself to ColumnsChanged.
    if (!FColumns) {
        auto *Self = const_cast<TKCustomGridControl *>(this);
        FColumns = Self->CreateColumns();
        FColumns->OnRepaint = [Self](QObject *, TKColumnsOperation, int, int) {
            Self->ColumnAppearanceChanged(nullptr, kccUndefined, -1);
        };
        FColumns->OnColumnChange = [Self](QObject *, TKCustomColumn *C, TKColumnChangeKind Kind, int Param) {
            Self->InvalidateColumnArea(C, Kind, Param);
        };
        FColumns->OnChange = [Self](QObject *, TKColumnsOperation Op, int V1, int V2) {
            Self->ColumnsChanged(Op, V1, V2);
        };
    }
    return FColumns;
}

TKColumns *TKCustomGridControl::CreateColumns()
{
    return new TKColumns(this);
}

TKStyleRender *TKCustomGridControl::Style() const
{
    return FStyle.data();
}

TKStyleRender *TKCustomGridControl::ActiveStyle() const
{
    if (FStyle)
        return FStyle.data();
    return FDefaultStyle;
}

// ---- Grid spaces and geometry -------------------------------------------------------------------

void TKCustomGridControl::UpdateGridSpace()
{
    // Must run again whenever the options, the appearance options or the line style change, since
    // row positions and the vertical page are computed from these values. Flat lines in both
    // directions give 1 pixel right and 1 below, so klpTopBottom is 1; 3D lines add left and top,
    // so it is 2; without kgoGrid everything is 0 and rows touch each other.
    for (int &S : FGridSpace)
        S = 0;
    if (FOptions.Contains(kgoGrid)) {
        const bool ThreeD = FAppearanceOptions.Contains(kao3DGridLines);
        if (FGridLinesStyle != klsHorizontalOnly) {
            FGridSpace[klpRight] = 1;
            if (ThreeD)
                FGridSpace[klpLeft] = 1;
        }
        if (FGridLinesStyle != klsVerticalOnly) {
            FGridSpace[klpBottom] = 1;
            if (ThreeD)
                FGridSpace[klpTop] = 1;
        }
    }
    FGridSpace[klpTopBottom] = FGridSpace[klpTop] + FGridSpace[klpBottom];
}

int TKCustomGridControl::InnerWidth() const
{
    // The width columns can use beside the indicator strip; without the strip it equals the client
    // width.
    return ClientWidth() - (FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0);
}

QRect TKCustomGridControl::GetBodyRect() const
{
    // The body lies right of the indicator, below the header and input bands and above the footer.
    // Its right edge is the end of the last column or the pane's edge, whichever comes first: with
    // an indicator of 12, columns of 400 and a scroll of 50, a pane of 300 ends it at 300 and one
    // of 500 at 362.
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    const int W = Columns()->ClientWidth();
    const int H = HorzOffset();
    int Top = FOptions.Contains(kgoHeader) ? FHeaderSize : 0;
    if (FOptions.Contains(kgoInput))
        Top += FInputSize + FInputSplitterSize + FGridSpace[klpBottom];
    const int Right = qMin(IL + W - H, ClientWidth());
    int Bottom = ClientHeight();
    if (FOptions.Contains(kgoFooter))
        Bottom -= FFooterSize + FFooterSplitterSize + FGridSpace[klpBottom];
    return RectFromEdges(IL, Top, Right, Bottom);
}

QRect TKCustomGridControl::GetHeaderRect() const
{
    // Only the right edge follows the horizontal scroll; the left one stays at the indicator.
    // Unlike the body, the band is not cut at the pane's right edge.
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    return RectFromEdges(IL, 0, IL + Columns()->ClientWidth() - HorzOffset(), FHeaderSize);
}

QRect TKCustomGridControl::GetInputRect() const
{
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    const int Top = FOptions.Contains(kgoHeader) ? FHeaderSize : 0;
    return RectFromEdges(IL, Top, IL + Columns()->ClientWidth() - HorzOffset(),
                         Top + FInputSize + FInputSplitterSize + FGridSpace[klpBottom]);
}

QRect TKCustomGridControl::GetFooterRect() const
{
    // The footer is measured up from the pane's bottom, with its splitter and the grid line on top
    // of it, the same sum that GetBodyRect takes off the body.
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    return RectFromEdges(IL, ClientHeight() - FFooterSize - FFooterSplitterSize - FGridSpace[klpBottom],
                         IL + Columns()->ClientWidth() - HorzOffset(), ClientHeight());
}

QRect TKCustomGridControl::GetIndicatorRect() const
{
    return QRect(0, 0, FIndicatorSize, ClientHeight());
}

QRect TKCustomGridControl::GetScrollRect() const
{
    // The part of the pane where scrolling columns can be seen: right of the indicator and the
    // fixed columns, over the full height. ScrollToColumn brings a column inside it.
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    return RectFromEdges(IL + GetFixedWidth(), 0, ClientWidth(), ClientHeight());
}

QRect TKCustomGridControl::GetFixedColumnsRect() const
{
    const QRect B = GetBodyRect();
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    return RectFromEdges(IL + GetFixedWidth(), B.y(), ClientWidth(), RectBottom(B));
}

QRect TKCustomGridControl::GetInputCellRect(int ACol) const
{
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C)
        return QRect();
    const QRect In = GetInputRect();
    const int L = C->Left() - HorzOffset();
    return RectFromEdges(L, In.y(), L + C->Width(), In.y() + FInputSize);
}

// Answers the y of a row's first pixel below its top grid line. The row being painted is known
// already, so the painter does not add up all rows above it for each cell. With FFirstRow 10, rows
// of 20 and 1 pixel of lines, row 12 lies 42 below the first row; if row 11 is hidden, it lies 21
// below.
int TKCustomGridControl::GetRowTop(int Index) const
{
    if (Index == FPaintRow)
        return FPaintRowTop;
    int Top = GetBodyRect().y() + FGridSpace[klpTop];
    // Rows scrolled off above have no place of their own and answer the first row's top, so a
    // caller that needs to know whether a row is in view has to compare it with FFirstRow.
    if (Index <= FFirstRow)
        return Top;
    const int Count = RowCount();
    // Indexes past the last row count with the default height, which gives the empty rows below
    // the data a position too.
    for (int R = FFirstRow; R < Index; ++R) {
        int H;
        if (R >= Count)
            H = FRowHeight;
        else
            H = GetRowVisible(R) ? GetRowHeights(R) : 0;
        if (H > 0)
            Top += H + FGridSpace[klpTopBottom];
    }
    return Top;
}

// The rectangle holds the cell without the horizontal lines above and below it; callers that
// repaint or draw lines add FGridSpace themselves. Fixed columns ignore the horizontal scroll,
// rows past the end take the default height, and an unknown column gives an empty rectangle.
QRect TKCustomGridControl::GetCellRect(int ACol, int ARow) const
{
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C)
        return QRect();
    int L = C->Left();
    if (C->Position() >= FixedCols())
        L -= HorzOffset();
    const int Top = GetRowTop(ARow);
    const int H = ARow >= RowCount() ? FRowHeight : GetRowHeights(ARow);
    return QRect(L, Top, C->Width(), H);
}

// Starts at x 0, so it takes in the indicator strip, and reaches down over the row's bottom line,
// unlike GetCellRect.
QRect TKCustomGridControl::GetRowRect(int Index) const
{
    const int Top = GetRowTop(Index);
    const int H = Index >= RowCount() ? FRowHeight : GetRowHeights(Index);
    return RectFromEdges(0, Top, RectRight(GetBodyRect()), Top + H + FGridSpace[klpBottom]);
}

// Counts the shown rows that fit whole, starting at FFirstRow. A body of 100 pixels with rows of
// 20 and 1 pixel of lines holds 4: four take 84, and the fifth would end at 105. A row that is cut
// at the bottom does not count, and ScrollToRow relies on that to bring it fully into view.
int TKCustomGridControl::GetVisibleCount() const
{
    const int BodyHeight = GetBodyRect().height();
    const int Count = RowCount();
    int Sum = 0, N = 0;
    for (int R = FFirstRow; R < Count; ++R) {
        if (!GetRowVisible(R))
            continue;
        Sum += GetRowHeights(R) + FGridSpace[klpTopBottom];
        if (Sum > BodyHeight)
            break;
        ++N;
    }
    return N;
}

// Takes off the vertical lines only: a cell rectangle spans the full column width, lines included,
// but its height is already free of the horizontal ones.
void TKCustomGridControl::ExcludeGrid(QRect &CellRect) const
{
    CellRect.setLeft(CellRect.left() + FGridSpace[klpLeft]);
    CellRect.setRight(CellRect.right() - FGridSpace[klpRight]);
}

void TKCustomGridControl::UpdateScrollRect()
{
    // Sideways scrolling moves the area right of the fixed columns over the full height, so header
    // and footer go along. Vertical scrolling moves the body over the full width, so the indicator
    // strip goes along and the bands stay put.
    const QRect B = GetBodyRect();
    HorzScrollClipRect = RectFromEdges(B.x() + GetFixedWidth(), 0, ClientWidth(), ClientHeight());
    VertScrollClipRect = RectFromEdges(0, B.y(), ClientWidth(), RectBottom(B));
}

bool TKCustomGridControl::CellBounds(int ACol, int ARow) const
{
    return ACol >= 0 && ACol < Columns()->Count() && ARow >= 0 && ARow < RowCount();
}

bool TKCustomGridControl::RowExist(int Index) const
{
    const int Count = RowCount();
    return Count > 0 && Index >= 0 && Index < Count;
}

int TKCustomGridControl::SelectedCount() const
{
    // Asks GetSelected for every row, hidden ones included, so the cost grows with the row count
    // and an assigned OnGetSelected handler is called once per row.
    int N = 0;
    const int Count = RowCount();
    for (int I = 0; I < Count; ++I)
        if (GetSelected(I))
            ++N;
    return N;
}

// ---- Scroll ranges ------------------------------------------------------------------------------

void TKCustomGridControl::UpdateHorzScrollBar(bool Redraw)
{
    const int IL = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    int Range = Columns()->ClientWidth() + IL;
    // Columns that fill the rest end at the right edge unless their floors
    // (content, caption) push the others out: then the grid scrolls like any
    // other.
    bool Fills = false;
    // Floors is the width the visible columns cannot go below. A filling column now 300 wide with
    // a content floor of 120 beside a plain one of 200 counts 320: in a pane of 400 the grid needs
    // no horizontal bar although the present widths add up to 500.
    int Floors = IL;
    for (int I = 0; I < Columns()->Count(); ++I) {
        const TKCustomColumn *C = Columns()->GetItem(I);
        if (!C->Visible())
            continue;
        const bool Auto = C->Options().Contains(kcoAutoSize);
        Fills = Fills || Auto;
        Floors += Auto ? C->ContentWidth() : C->Width();
    }
    if (Range <= ClientWidth() || (Fills && Floors <= ClientWidth()))
        Range = 0;
    TKScrollBar *Bar = HorzScrollBar();
    // A range of 0 tells the bar that there is nothing to scroll; otherwise the range is in pixels
    // and the page is the pane's width.
    Bar->SetMax(Range);
    Bar->SetPageSize(ClientWidth() + 1);
    Bar->SetLargeChange(KRound(ClientWidth() * 0.05));
    Bar->UpdateScrollBar(Redraw);
    // A wider window leaves no columns scrolled out beyond the last one.
    if (Bar->Visible() && Bar->Position() > Bar->MaxPosition())
        Bar->SetPosition(Bar->MaxPosition());
}

void TKCustomGridControl::UpdateVertScrollBar(bool Redraw)
{
    // The vertical bar counts shown rows, not pixels. With 100 rows its maximum is 99; a body of
    // 210 pixels with rows of 20 and 1 pixel of lines gives a page of 10 and a large step of 9, so
    // one row stays in sight as a guide. A grid without columns has nothing to scroll.
    const int Rows = GetVisibleRows();
    const int Max = (Rows - 1 < 0 || Columns()->Count() == 0) ? 0 : Rows - 1;
    TKScrollBar *Bar = VertScrollBar();
    Bar->SetMax(Max);
    if (FRowHeight > 0) {
        const int Page = GetBodyRect().height() / (FRowHeight + FGridSpace[klpTopBottom]);
        Bar->SetPageSize(qMax(0, Page));
        Bar->SetLargeChange(Page - 1);
    }
    Bar->UpdateScrollBar(Redraw);
    if (Bar->Visible() && Bar->Position() > Bar->MaxPosition())
        Bar->SetPosition(Bar->MaxPosition());
    // Comes last, when range and position are final, because it moves FFirstRow to wherever the
    // bar now stands.
    SyncFirstRow();
}

// The bar's position counts shown rows while FFirstRow is a real row index, so hidden rows have to
// be taken off before they are compared. With FFirstRow 12 and 4 hidden rows before it, Shown is
// 8; a bar at 5 moves the first row back over 3 shown rows. During an update nothing is done,
// since EndUpdate comes through here again.
void TKCustomGridControl::SyncFirstRow()
{
    if (UpdateCount() > 0)
        return;
    const int Pos = VertScrollBar()->Position();
    const int Count = RowCount();
    if (FFirstRow > Count)
        FFirstRow = 0;
    const int Shown = FFirstRow - GetHiddenRowCount(FFirstRow);
    if (Shown == Pos)
        return;
    if (Pos == 0) {
        FFirstRow = 0;
    } else if (FFirstRow >= Count) {
        // The first row has fallen off the end, so the walk starts again at the top and steps down
        // as many shown rows as the bar says.
        FFirstRow = 0;
        GetVertScrollDelta(0, Pos);
    } else {
        GetVertScrollDelta(Shown, Pos);
    }
    InvalidateBody();
}

int TKCustomGridControl::GetHorzScrollDelta(int OldPos, int NewPos)
{
    // Moving the bar right moves the content left: from 0 to 40 the content shifts by -40.
    return OldPos - NewPos;
}

// Not a plain query: besides answering the pixels to shift, it moves FFirstRow to the new first
// row. Going from position 3 to 5 over rows of 20 with 1 pixel of lines answers -42. Hidden rows
// are stepped over without being counted, and the real height of each row is used.
int TKCustomGridControl::GetVertScrollDelta(int OldPos, int NewPos)
{
    int N = NewPos - OldPos;
    int Delta = 0;
    int R = FFirstRow;
    const int Count = RowCount();
    const int Spaces = FGridSpace[klpTop] + FGridSpace[klpBottom];
    if (N > 0) {
        while (N > 0 && R < Count) {
            if (GetRowVisible(R)) {
                Delta -= GetRowHeights(R) + Spaces;
                --N;
            }
            ++R;
        }
        // After the counted steps the row reached may be hidden; the walk goes on so that
        // FFirstRow rests on a shown row, or on the row count when none is left.
        while (R < Count && !GetRowVisible(R))
            ++R;
    } else if (N < 0) {
        // The first row may lie beyond the end after rows went away; without this the walk back
        // would ask for rows that do not exist.
        if (R > Count)
            R = Count;
        while (N < 0 && R > 0) {
            --R;
            if (GetRowVisible(R)) {
                Delta += GetRowHeights(R) + Spaces;
                ++N;
            }
        }
    }
    FFirstRow = R;
    return Delta;
}

void TKCustomGridControl::DoBeforeScroll(TKScrollBarKind)
{
    // Fixed width and body may have changed since the last scroll, and the scroll shifts exactly
    // what these clip rectangles cover.
    UpdateScrollRect();
}

void TKCustomGridControl::ScrollWindowContent(TKCustomScrollBar *Bar, int DeltaX, int DeltaY)
{
    // A transparent grid shows its parent's background, which must not travel with the rows, so
    // everything is painted anew instead of shifting pixels.
    if (FTransparent) {
        viewport()->update();
        return;
    }
    TKScrollControl::ScrollWindowContent(Bar, DeltaX, DeltaY);
}

void TKCustomGridControl::DoAfterScroll(TKScrollBarKind Kind)
{
    // The editor is a widget of its own over the cell, so it has to be moved along before
    // OnAfterScroll is told.
    UpdateEditorBounds();
    if (OnAfterScroll)
        OnAfterScroll(this, Kind);
}

void TKCustomGridControl::BeginUpdate()
{
    TKScrollControl::BeginUpdate();
}

void TKCustomGridControl::EndUpdate()
{
    TKScrollControl::EndUpdate();
    // Scroll bars are brought up to date when the outermost EndUpdate is reached; inner ones still
    // have a count above 0 and change nothing.
    if (UpdateCount() == 0) {
        UpdateHorzScrollBar(true);
        UpdateVertScrollBar(true);
    }
}

void TKCustomGridControl::ChangeScale(int M, int D)
{
    // An open edit is dropped, not applied, and that happens even when the scale stays the same.
    EndEditing();
    if (M == D)
        return;
    // Declared before Unlock so that it runs after it: guards run in reverse order, and the scroll
    // bars can follow the new sizes only once EndUpdate has brought the count down again. Both run
    // on an exception too.
    TFinally After{[this, M, D] {
        if (OnChangeScale)
            OnChangeScale(this, M, D);
        UpdateScrollRect();
        UpdateHorzScrollBar(true);
        UpdateVertScrollBar(true);
    }};
    BeginUpdate();
    TFinally Unlock{[this] { EndUpdate(); }};
    Columns()->ChangeScale(M, D);
    FFont.Scale(M, D);
    viewport()->setFont(FFont);
    // The factor is cumulative over calls. Going from 96 to 144 multiplies it by 1.5 and takes a
    // row height of 20 to 30; DrawCell hands the factor on to the column renderers.
    FScaleFactor = FScaleFactor * float(M) / float(D);
    FHeaderSize = KMulDiv(FHeaderSize, M, D);
    FFooterSize = KMulDiv(FFooterSize, M, D);
    FRowHeight = KMulDiv(FRowHeight, M, D);
    FInputSize = KMulDiv(FInputSize, M, D);
}

// ---- Property setters -----------------------------------------------------------------------------

void TKCustomGridControl::SetOptions(TKGridOptions Value)
{
    if (FOptions == Value)
        return;
    // Compared before FOptions is overwritten. Showing or hiding the strip shifts every column
    // sideways, which is why that case alone asks for the columns to be updated.
    const bool IndicatorSwitched = FOptions.Contains(kgoIndicator) != Value.Contains(kgoIndicator);
    FOptions = Value;
    // Has to come before the editor and the scroll bars, because kgoGrid changes the space between
    // rows that both are computed from.
    UpdateGridSpace();
    viewport()->update();
    UpdateEditorBounds();
    if (IndicatorSwitched)
        DoUpdateColumns();
    UpdateScrollRect();
    UpdateHorzScrollBar(true);
    // Header, input row and footer take their share of the body's height.
    UpdateVertScrollBar(true);
}

void TKCustomGridControl::SetAppearanceOptions(TKApperanceOptions Value)
{
    if (FAppearanceOptions == Value)
        return;
    FAppearanceOptions = Value;
    // 3D lines add a pixel above each row and left of each cell, so the row pitch, and with it the
    // vertical page, changes along with the look.
    UpdateGridSpace();
    RedrawFrame();
    viewport()->update();
    UpdateVertScrollBar(true);
}

void TKCustomGridControl::SetStyle(TKStyleRender *Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RedrawFrame();
    viewport()->update();
}

void TKCustomGridControl::SetRowHeight(int Value)
{
    // Heights of 0 or less are refused: the row pitch divides the body's height in
    // UpdateVertScrollBar and advances the painting loop.
    if (Value <= 0 || Value == FRowHeight)
        return;
    FRowHeight = Value;
    RefreshArea(kgaBody);
    RefreshArea(kgaInput);
    RefreshArea(kgaIndicator);
    UpdateEditorBounds();
    UpdateVertScrollBar(true);
}

namespace {
// Shared tail of the size setters; the field must hold its new value already. The clip rectangles
// come first, then the caller's own step, and the vertical bar last, since each of these sizes
// takes its share of the body's height.
template <class Fn>
void SizeChanged(TKCustomGridControl *G, Fn &&After)
{
    G->UpdateScrollRect();
    After();
    G->viewport()->update();
    G->UpdateVertScrollBar(true);
}
} // namespace

void TKCustomGridControl::SetHeaderSize(int Value)
{
    if (FHeaderSize == Value)
        return;
    FHeaderSize = Value;
    SizeChanged(this, [this] { UpdateEditorBounds(); });
}

void TKCustomGridControl::SetFooterSize(int Value)
{
    if (FFooterSize == Value)
        return;
    FFooterSize = Value;
    SizeChanged(this, [this] { UpdateEditorBounds(); });
}

void TKCustomGridControl::SetFooterSplitterSize(int Value)
{
    if (FFooterSplitterSize == Value)
        return;
    FFooterSplitterSize = Value;
    SizeChanged(this, [this] { UpdateEditorBounds(); });
}

void TKCustomGridControl::SetInputSize(int Value)
{
    if (FInputSize == Value)
        return;
    FInputSize = Value;
    SizeChanged(this, [] {});
}

void TKCustomGridControl::SetInputSplitterSize(int Value)
{
    if (FInputSplitterSize == Value)
        return;
    FInputSplitterSize = Value;
    SizeChanged(this, [] {});
}

void TKCustomGridControl::SetIndicatorSize(int Value)
{
    if (FIndicatorSize == Value)
        return;
    FIndicatorSize = Value;
    UpdateScrollRect();
    // While the strip is hidden its size moves nothing on screen, so only the clip rectangles are
    // refreshed and the new size waits for the option.
    if (FOptions.Contains(kgoIndicator)) {
        DoUpdateColumns();
        viewport()->update();
        UpdateHorzScrollBar(true);
    }
}

void TKCustomGridControl::SetFixedCols(int Value)
{
    Columns()->SetFixedCols(Value);
    viewport()->update();
}

// Each use below defines one setter that writes the field named F plus the given name and repaints
// when the value differs. A colour that needs more than a full repaint has its own setter, as
// SetHighlightedTextColor does.
#define KGRID_COLOR_SETTER(Name)                                                                                 \
    void TKCustomGridControl::Set##Name(TColor Value)                                                            \
    {                                                                                                            \
        if (F##Name == Value)                                                                                    \
            return;                                                                                              \
        F##Name = Value;                                                                                         \
        viewport()->update();                                                                                    \
    }

KGRID_COLOR_SETTER(Color)
KGRID_COLOR_SETTER(GridLinesColor)
KGRID_COLOR_SETTER(HeaderColor)
KGRID_COLOR_SETTER(FooterColor)
KGRID_COLOR_SETTER(FooterSplitterColor)
KGRID_COLOR_SETTER(IndicatorColor)
KGRID_COLOR_SETTER(InputSplitterColor)
KGRID_COLOR_SETTER(InputColor)
KGRID_COLOR_SETTER(HighlightedColor)
KGRID_COLOR_SETTER(InactiveHighlightColor)
KGRID_COLOR_SETTER(InactiveHighlightTextColor)
KGRID_COLOR_SETTER(SelectionTextColor)
KGRID_COLOR_SETTER(FocusedCellColor)
KGRID_COLOR_SETTER(FocusedCellTextColor)
#undef KGRID_COLOR_SETTER

void TKCustomGridControl::SetHighlightedTextColor(TColor Value)
{
    if (FHighlightedTextColor == Value)
        return;
    FHighlightedTextColor = Value;
    RefreshHighlight();
}

void TKCustomGridControl::SetGridLinesStyle(TKGridLinesStyle Value)
{
    if (FGridLinesStyle == Value)
        return;
    FGridLinesStyle = Value;
    UpdateGridSpace();
    viewport()->update();
    UpdateVertScrollBar(true);
}

void TKCustomGridControl::SetSortedStyle(TKSortedStyle Value)
{
    if (FSortedStyle == Value)
        return;
    FSortedStyle = Value;
    viewport()->update();
}

void TKCustomGridControl::SetBorderStyle(TKBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    if (Value == TKBorderStyle::bsSingle) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        // Without a frame RedrawFrame has nothing to do, so later style changes repaint the
        // viewport only.
        setFrameStyle(QFrame::NoFrame);
    }
}

void TKCustomGridControl::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    viewport()->update();
}

void TKCustomGridControl::SetEnableVisualStyles(bool Value)
{
    if (FEnableVisualStyles == Value)
        return;
    FEnableVisualStyles = Value;
    RedrawFrame();
}

void TKCustomGridControl::SetHideScrollBar(bool Value)
{
    FHideScrollBar = Value;
    VertScrollBar()->SetAutoHide(Value);
}

void TKCustomGridControl::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    // The caption is drawn in the body of a grid without rows and is centred over the whole pane,
    // so the band is repainted up to the pane's edge, not just up to the last column.
    const QRect B = GetBodyRect();
    InvalidateRectangle(RectFromEdges(B.x(), B.y(), ClientWidth(), RectBottom(B)));
}

void TKCustomGridControl::SetFont(const TKFont &Value)
{
    if (FFont == Value)
        return;
    FFont = Value;
    viewport()->setFont(FFont);
    // Columns that follow the grid's font take the new one.
    for (int I = 0; I < Columns()->Count(); ++I) {
        TKCustomColumn *C = Columns()->GetItem(I);
        // ParentFont is set again after SetFont, so the column goes on following the grid's font
        // whatever setting a font does to that flag.
        if (C->ParentFont()) {
            C->SetFont(Value);
            C->SetParentFont(true);
        }
    }
    viewport()->update();
}

void TKCustomGridControl::SetFocusedColumn(TKCustomColumn *Value)
{
    FFocusedColumn = Value;
}

void TKCustomGridControl::SetHoverColumn(TKCustomColumn *Value)
{
    FHoverColumn = Value;
}

// ---- Repainting -----------------------------------------------------------------------------------

void TKCustomGridControl::InvalidateRectangle(const QRect &R)
{
    if (!R.isEmpty())
        viewport()->update(R);
}

void TKCustomGridControl::InvalidateBody()
{
    // Runs from x 0 to the pane's right edge, so the indicator strip and the empty margin right of
    // the columns are repainted with the rows.
    const QRect B = GetBodyRect();
    InvalidateRectangle(RectFromEdges(0, B.y(), ClientWidth(), RectBottom(B)));
}

void TKCustomGridControl::RefreshArea(TKGridArea Area)
{
    // Requests during an update are dropped, not remembered, and an area whose option is off is
    // passed over.
    if (UpdateCount() > 0)
        return;
    switch (Area) {
    case kgaBody:
        InvalidateRectangle(GetBodyRect());
        break;
    case kgaFooter:
        if (FOptions.Contains(kgoFooter))
            InvalidateRectangle(GetFooterRect());
        break;
    case kgaHeader:
        if (FOptions.Contains(kgoHeader))
            InvalidateRectangle(GetHeaderRect());
        break;
    case kgaIndicator:
        if (FOptions.Contains(kgoIndicator))
            InvalidateRectangle(GetIndicatorRect());
        break;
    case kgaInput:
        if (FOptions.Contains(kgoInput))
            InvalidateRectangle(GetInputRect());
        break;
    default:
        break;
    }
}

void TKCustomGridControl::RefreshColumn(TKCustomColumn *AColumn, TKGridArea Area)
{
    if (UpdateCount() > 0 || !AColumn)
        return;
    QRect R;
    switch (Area) {
    case kgaBody:
        R = GetBodyRect();
        break;
    case kgaFooter:
        R = GetFooterRect();
        break;
    case kgaHeader:
        R = GetHeaderRect();
        break;
    case kgaIndicator:
        R = GetIndicatorRect();
        break;
    case kgaInput:
        R = GetInputRect();
        break;
    default:
        R = ClientRect();
        break;
    }
    // The column gives the horizontal extent and the area the vertical one; an area without a case
    // of its own, such as kgaNone, yields the column's strip over the full height of the pane.
    const int L = AColumn->AbsoluteLeft();
    InvalidateRectangle(RectFromEdges(L, R.y(), L + AColumn->Width(), RectBottom(R)));
}

void TKCustomGridControl::InvalidateCell(int ACol, int ARow)
{
    if (!CellBounds(ACol, ARow))
        return;
    // The lines right of and below the cell are drawn together with it, so they are repainted too.
    InvalidateRectangle(GetCellRect(ACol, ARow).adjusted(0, 0, FGridSpace[klpRight], FGridSpace[klpBottom]));
}

void TKCustomGridControl::InvalidateRowIndicator(int Index)
{
    if (!RowExist(Index))
        return;
    const QRect R = GetRowRect(Index);
    InvalidateRectangle(RectFromEdges(0, R.y() - FGridSpace[klpTop], FIndicatorSize,
                                      RectBottom(R) + FGridSpace[klpBottom]));
}

void TKCustomGridControl::RefreshRow(int Index, bool BorderOnly)
{
    // A row index that does not exist is ignored, which lets the selection code pass the former
    // row even when it has been deleted meanwhile.
    if (UpdateCount() > 0 || !RowExist(Index))
        return;
    const QRect R = GetRowRect(Index);
    // With BorderOnly the repainted region is the one-pixel ring around the row: the row's
    // rectangle less the same rectangle drawn in by a pixel on each side.
    const QRect Row = RectFromEdges(0, R.y(), RectRight(GetBodyRect()), RectBottom(R));
    if (BorderOnly)
        viewport()->update(QRegion(Row).subtracted(QRegion(Row.adjusted(1, 1, -1, -1))));
    else
        InvalidateRectangle(Row);
}

void TKCustomGridControl::RefreshRowGrid(int Index)
{
    if (UpdateCount() > 0 || !RowExist(Index))
        return;
    const QRect R = GetRowRect(Index);
    InvalidateRectangle(QRect(0, RectBottom(R) - 1, RectRight(GetBodyRect()), FGridSpace[klpBottom]));
}

void TKCustomGridControl::InvalidateRows(int FromIndex, int ToIndex)
{
    if (!RowExist(FromIndex))
        return;
    const QRect B = GetBodyRect();
    const int Top = GetRowTop(FromIndex);
    int Bottom = Top;
    // Stops at the first row that starts below the body, so a long range costs no more than the
    // rows on screen, and Bottom stays at the end of the last one reached.
    for (int I = FromIndex; I <= ToIndex && I < RowCount(); ++I) {
        const QRect R = GetRowRect(I);
        if (R.y() >= RectBottom(B))
            break;
        Bottom = RectBottom(R);
    }
    InvalidateRectangle(RectFromEdges(0, Top, ClientWidth(), Bottom));
}

void TKCustomGridControl::RefreshHighlight()
{
    if (Columns()->Count() == 0 || RowCount() == 0)
        return;
    // Without row selection the highlight is a single cell; with it the selected rows around the
    // visible range are repainted.
    if (!FOptions.Contains(kgoSelectRow)) {
        InvalidateCell(FCurrentColumn, CurrentRow());
        return;
    }
    const int Last = FFirstRow + GetVisibleCount();
    for (int I = FFirstRow; I <= Last && I < RowCount(); ++I)
        if (GetSelected(I))
            RefreshRow(I, false);
}

void TKCustomGridControl::RedrawFrame()
{
    if (FBorderStyle == TKBorderStyle::bsSingle)
        update();
}

// ---- Column widths ----------------------------------------------------------------------------------

void TKCustomGridControl::BestFitColumn(int Index)
{
    TKCustomColumn *C = Columns()->GetItem(Index);
    if (!C || !C->ColumnStyle().Contains(kcsFitToLargest))
        return;
    // The column measures through a painter, and no paint is under way here, so a painter on a
    // one-pixel image stands in; nothing is drawn to the screen.
    QImage Scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter P(&Scratch);
    P.setFont(C->Font());
    // The fit reads every row, not just the shown ones, and never goes below 8 pixels. Columns
    // without kcsFitToLargest have left before this.
    int W = 8;
    const int Count = RowCount();
    for (int R = 0; R < Count; ++R)
        W = qMax(W, C->GetCellBestFit(P, GetCells(Index, R)));
    P.end();
    if (W != C->Width())
        C->SetWidth(W);
}

// What the content fitting learns of the columns, in display order.
struct TKCustomGridControl::TContentSurvey
{
    using TCutColumn = OrbelCustomGridControlUnit::TCutColumn;
    TKCustomColumn *Description = nullptr;
    int DescriptionFloor = 0;
    int DescriptionNeed = 0;
    // Without a description column, the last column of plain text takes the
    // rest, so a list never cuts a name while part of the pane stays empty;
    // without one either (a list of names), the last text column of a key.
    TKCustomColumn *LastOther = nullptr;
    TKCustomColumn *LastKey = nullptr;
    // Descriptions and plain text columns that cut their text get the room
    // they lack before the description takes the rest; when the pane is too
    // narrow, columns wider than their content give the surplus back first.
    // Text longer than the cap gets the room the description does not need.
    QList<TCutColumn> Cut, Measured, Filling, Capped;
    // Fills tells that at least one visible column has kcoAutoSize. Total adds up the widths the
    // columns are counted with, and FillingLack what the filling ones lack beyond that;
    // ShareTheRest starts from both.
    bool Fills = false;
    int Total = 0;
    int FillingLack = 0;
};

void TKCustomGridControl::FitContentColumns()
{
    // Marked before any width changes, so that a paint caused by the fitting does not queue
    // another one.
    FContentFitted = true;
    FFittedRows = RowCount();
    TKColumns *Cols = Columns();
    // The column that took the rest last time goes back to its own width first; measured at the
    // stretched width it would seem to have surplus or claim room it does not need.
    StopFilling();
    const int Rows = qMin(RowCount(), 200); // enough rows to know the content, few enough to stay quick
    TContentSurvey S;
    for (int P = 0; P < Cols->Count(); ++P)
        if (TKCustomColumn *C = Cols->GetPositionItem(P); C->Visible())
            SurveyColumn(C, Rows, S);
    // The stand-in only widens: it has no room of its own to give. A column
    // that fills the rest already takes what is left.
    const bool StandIn = !S.Description;
    if (StandIn)
        S.Description = S.Fills ? nullptr : (S.LastOther ? S.LastOther : S.LastKey);
    // Widths the user dragged or had stored stay as they are; in that case the survey changes
    // alignments at most, and just the header height and the sharing by the column collection
    // still run.
    if (!FUserWidths)
        ShareContentRoom(S, StandIn);
    FitHeaderToCaptions();
    // A column widened right of one that fills the rest shares the width out
    // anew, as a resize does.
    Columns()->ResizeColumns(nullptr, false);
    Columns()->UpdateColumns(false);
    UpdateHorzScrollBar(true);
    viewport()->update();
}

// One visible column of the fitting: its kind's alignment, its width fitted
// to the first ARows rows (unless the user's widths hold), and what it adds
// to the survey.
void TKCustomGridControl::SurveyColumn(TKCustomColumn *C, int ARows, TContentSurvey &S)
{
    using namespace OrbelCustomGridControlUnit;
    // Called in display order by FitContentColumns, which is why the last plain text column and
    // the last key seen are the rightmost ones, while the first description found is kept.
    const TKColumnContent Kind = C->ContentKind();
    const bool Auto = C->Options().Contains(kcoAutoSize);
    // A tree column draws its buttons, not text: it keeps its width.
    const bool Plain =
        Kind == TKColumnContent::Other && C->ColumnType() == kctText && !dynamic_cast<const TKTreeColumn *>(C);
    S.Fills = S.Fills || Auto;
    if (Kind == TKColumnContent::Description && !S.Description)
        S.Description = C;
    if (Plain)
        S.LastOther = C;
    if (Kind == TKColumnContent::Key && C->ColumnType() == kctText)
        S.LastKey = C;
    // Figures are moved right only from the default left alignment, so a centred amount column
    // keeps what the screen chose.
    if (Kind == TKColumnContent::Amount && C->Alignment() == taLeftJustify)
        C->SetAlignment(taRightJustify);
    // A caption stands over its figures: right where an amount's are.
    if (C->Alignment() == taRightJustify && C->Header()->Alignment() == taLeftJustify &&
        C->Header()->DisplayMode() == kdmTextOnly)
        C->Header()->SetAlignment(taRightJustify);
    // Stays 0 for a column whose content is not measured and for all columns once the user's
    // widths hold; such a column is neither narrowed nor widened by the sharing.
    int Need = 0;
    if ((Kind == TKColumnContent::Key || Kind == TKColumnContent::Amount) && !FUserWidths) {
        Need = FitKeyToContent(C, ARows);
    } else if (!FUserWidths) {
        WidenToCaption(C);
        if (Kind == TKColumnContent::Description || Plain || Auto)
            Need = ContentNeed(C, ARows);
        // By now the first description is recorded in the survey, so a second one does not pass
        // this test and is treated like any other column whose text may be cut.
        if (C == S.Description) {
            S.DescriptionFloor = KeepDescriptionFloor(C, Need);
            S.DescriptionNeed = Need;
        }
        // Beyond the cap a column takes only what the pane spares.
        if (!Auto && Need > C->Width())
            S.Cut.append({C, qMin(Need, qMax(C->Width(), ContentCap(C)))});
        if (!Auto && C != S.Description && Need > qMax(C->Width(), ContentCap(C)))
            S.Capped.append({C, Need});
    }
    // Only measured columns can give surplus away. A picture or check column that was not measured
    // would otherwise look as if it needed no width at all.
    if (Need > 0)
        (Auto ? S.Filling : S.Measured).append({C, Need});
    // A column that fills the rest gives up the room its content does not need.
    const int Counted = Auto ? qMax(C->ContentWidth(), qMin(C->Width(), Need)) : C->Width();
    // A filling column counts with what it needs, not with what it happens to have. With a floor
    // of 80 and a need of 150, a width of 200 counts as 150 with no lack, and a width of 100
    // counts as 100 with a lack of 50.
    S.FillingLack += Auto ? qMax(0, Need - Counted) : 0;
    S.Total += Counted;
}

// Shares the pane's room out among the surveyed columns: the cut ones, the
// capped ones, the column that takes the rest and those that fill it.
void TKCustomGridControl::ShareContentRoom(const TContentSurvey &S, bool AStandIn)
{
    using namespace OrbelCustomGridControlUnit;
    TKColumns *Cols = Columns();
    TKCustomColumn *Description = S.Description;
    const int Room = InnerWidth() - (FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0);
    // The result may be negative in a narrow pane. Capped columns come next and get only what the
    // description leaves: with a description 200 wide that needs 300 and a spare of 150, they may
    // share 200 + 150 - 300 = 50.
    int Spare = ShareTheRest(Room - S.Total, S.FillingLack, S.Cut, S.Measured);
    // Columns that fill the rest are counted at their need already.
    if (S.Fills)
        Spare -= WidenCutColumns(S.Capped, Spare - S.FillingLack);
    else if (Description && !AStandIn)
        Spare -= WidenCutColumns(S.Capped, Description->Width() + Spare -
                                               qMax(S.DescriptionNeed, RestFloor(Description)));
    if (Description && !Description->Options().Contains(kcoAutoSize))
        StartFilling(Description, AStandIn, Spare, AStandIn ? 0 : S.DescriptionFloor);
    // Comes after the other columns have their widths, since it takes those off the room before
    // sharing what remains.
    ShareFillingColumns(S.Filling, Cols, Room);
    // Content that does not fit the pane is scrolled to, not cut.
    if (LeastColumnsWidth(Cols) > Room || Lacking(S.Cut) > 0)
        ShowCutColumnsWhole(S.Cut);
}

// A key or an amount is widened to its content, its header's caption and
// its footer's total included, and keeps it as its floor: rows fitted again
// never lower the floor the first ones set. Answers the need.
int TKCustomGridControl::FitKeyToContent(TKCustomColumn *C, int ARows)
{
    const int Need = qMax(C->ContentWidth(), ContentNeed(C, ARows));
    // The floor is raised before the width, and to the same value, so later sharing cannot cut the
    // figures. A first fitting at 90 followed by rows that need 70 leaves it at 90.
    C->SetContentWidth(Need);
    if (C->Width() < Need)
        C->SetWidth(Need);
    return Need;
}

void TKCustomGridControl::RowsArrived()
{
    // Before the first fitting the first paint fits; a burst of rows (a
    // reload, a tree filled row by row) is fitted once, after it.
    if (!FFitOnShow || !FContentFitted || FRefitQueued || FUserWidths || FDestroying)
        return;
    // While this flag stands, further rows return at the test above, so a thousand AddRow calls in
    // a row lead to one fitting.
    FRefitQueued = true;
    // The grid is the timer's context, so the call is dropped if the grid is gone by then. The
    // flag falls first, which lets rows that arrive during the fitting queue the next one. The
    // conditions are asked again because an edit may have begun or a width been dragged in the
    // meantime; fitting during an edit would move the editor under the user.
    QTimer::singleShot(0, this, [this] {
        FRefitQueued = false;
        if (!FUserWidths && RowCount() > 0 && !FGridState.Contains(kgtEditing))
            FitContentColumns();
    });
}

// The width a column needs for its caption and its first rows whole, the
// rows as the screen formats them, with the cell's margins.
int TKCustomGridControl::ContentNeed(TKCustomColumn *C, int ARows)
{
    // A drop-down cell draws its picture left of the text and, where it can
    // be edited, its arrow right of it.
    int Parts = 0;
    // Example: a picture 16 pixels wide adds 27, and the arrow of an editable cell adds the row
    // height, say 20. A text of 80 pixels then needs 80 + 10 + 47 = 137.
    if (const auto *List = dynamic_cast<const TKColumnDropDownList *>(C)) {
        if (!List->Images().isEmpty() && List->DisplayMode() != kdmTextOnly)
            Parts += KCellPaint::ImageListSize(List->Images()).width() + 11;
        if (C->Options().Contains(kcoCanEdit))
            Parts += RowHeight();
    }
    const int Index = C->Index();
    int Need = OrbelCustomGridControlUnit::CaptionNeed(C);
    for (int R = 0; R < ARows; ++R) {
        // Goes through the same formatting events as painting, because a handler may replace the
        // text or make the font bold. Those handlers therefore also run outside a paint, once per
        // measured row.
        QString Text = GetCells(Index, R);
        TColor TextColor = GetActualCellFontColor(Index, R);
        QFont Style = C->Font();
        DoCellFormatting(Index, R, Text, TextColor, Style, GetCellState(Index, R));
        const QFontMetrics Body(Style);
        // Each line of a multi-line value is measured by itself; the widest one decides.
        for (const QString &Line : C->GetDisplayText(R, Text).remove(u'\r').split(u'\n'))
            Need = qMax(Need, Body.horizontalAdvance(Line) + 10 + Parts);
    }
    return Need;
}

void TKCustomGridControl::FitHeaderToCaptions()
{
    if (!FOptions.Contains(kgoHeader))
        return;
    int Need = 0;
    for (int I = 0; I < Columns()->Count(); ++I) {
        const TKCustomColumn *C = Columns()->GetItem(I);
        if (!C->Visible())
            continue;
        const TKColumnHeader *H = C->Header();
        // One grouped header, or a column in a group, ends the whole method: there the header's
        // height is divided between group titles and captions, and a height from captions alone
        // would not fit.
        if (H->GroupID() >= 0 || C->GroupID() >= 0 || !H->GroupTitle().isEmpty())
            return;
        if (H->DisplayMode() == kdmImageOnly || !H->Caption().contains(u'\n'))
            continue;
        const qsizetype Lines = QString(H->Caption()).remove(u'\r').count(u'\n') + 1;
        // Two lines at a spacing of 14 need 2 * 14 + 6 = 34. One-line captions are passed over,
        // and the header is only ever raised, so a greater height set by the screen stays.
        Need = qMax(Need, int(Lines) * QFontMetrics(H->Font()).lineSpacing() + 6);
    }
    if (Need > FHeaderSize)
        SetHeaderSize(Need);
}

void TKCustomGridControl::FillRest()
{
    // Runs on every resize. It does nothing without a filling column, once the user's own widths
    // hold, or when the column shares out the rest through kcoAutoSize.
    TKCustomColumn *D = FFillColumn;
    if (!D || !D->Visible() || FUserWidths || D->Options().Contains(kcoAutoSize))
        return;
    // A width the screen set since is the column's own width now.
    if (FFillWidth >= 0 && D->Width() != FFillWidth)
        FFillBase = D->Width();
    // The room the other visible columns take. A filling column among them counts with at least
    // its content floor, so the rest handed out here cannot push it below that.
    int Others = 0;
    TKColumns *Cols = Columns();
    for (int P = 0; P < Cols->Count(); ++P) {
        const TKCustomColumn *C = Cols->GetPositionItem(P);
        if (C->Visible() && C != D)
            Others += C->Options().Contains(kcoAutoSize) ? qMax(C->Width(), C->ContentWidth()) : C->Width();
    }
    const int Indicator = FOptions.Contains(kgoIndicator) ? FIndicatorSize : 0;
    FillRest(InnerWidth() - Indicator - Others - FFillBase);
}

// A fitting again starts from the filling column's own width, not from the
// rest it was given last time.
void TKCustomGridControl::StopFilling()
{
    // The own width is restored only if the column still has exactly the width the filling gave
    // it; any other width was set by someone since and is kept.
    if (FFillColumn && FFillColumn->Width() == FFillWidth)
        FFillColumn->SetWidth(FFillBase);
    FFillColumn = nullptr;
}

void TKCustomGridControl::StartFilling(TKCustomColumn *ARest, bool AStandIn, int ASpare, int AFloor)
{
    // FFillBase remembers the column's own width before anything is added, so repeated resizes
    // start from the same base and do not pile up. FFillWidth at -1 says that no width has been
    // handed out yet.
    FFillColumn = ARest;
    FFillStandIn = AStandIn;
    FFillFloor = AFloor;
    FFillBase = ARest->Width();
    FFillWidth = -1;
    FillRest(ASpare);
}

void TKCustomGridControl::FillRest(int ASpare)
{
    TKCustomColumn *D = FFillColumn;
    const int Floor = qMax(OrbelCustomGridControlUnit::RestFloor(D), FFillFloor);
    int Width = FFillBase;
    if (ASpare > 0)
        Width += ASpare;
    else if (ASpare < 0 && !FFillStandIn && FFillBase > Floor)
        Width = qMax(Floor, FFillBase + ASpare);
    Width = qMax(Width, FFillFloor);
    if (Width != D->Width())
        D->SetWidth(Width);
    // Remembered so that the next resize can tell a width given here from one set by the screen or
    // the user.
    FFillWidth = Width;
}

void TKCustomGridControl::FitToLargest(int, TKCustomColumn *Column)
{
    if (!Column)
        return;
    const QFontMetrics M(Column->Font());
    int W = 0;
    const int Count = RowCount();
    // Each row's value is converted as that row's text.
    for (int R = 0; R < Count; ++R)
        W = qMax(W, M.horizontalAdvance(Column->GetDisplayText(R, GetCells(Column->Index(), R))));
    W += 6;
    if (W != Column->Width())
        Column->SetWidth(W);
}

int TKCustomGridControl::MeasureCellText(int ACol, int ARow)
{
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C)
        return 0;
    // Measures the text as it is painted, after the formatting events, but without cell margins,
    // so the answer is the bare text width and not the column width it needs.
    QString Text = GetCells(ACol, ARow);
    TColor TextColor = GetActualCellFontColor(ACol, ARow);
    QFont Style = C->Font();
    DoCellFormatting(ACol, ARow, Text, TextColor, Style, GetCellState(ACol, ARow));
    return QFontMetrics(Style).horizontalAdvance(C->GetDisplayText(ARow, Text));
}

// ---- Colours and cell state ---------------------------------------------------------------------

bool TKCustomGridControl::Focused() const
{
    // An open editor is a separate widget with the focus of its own; counting it keeps the active
    // colours on the row while a cell is edited.
    if (hasFocus() || viewport()->hasFocus())
        return true;
    return EditorHasFocus(FInplaceEdit);
}

bool TKCustomGridControl::IsCellFocused(int ACol, int ARow) const
{
    // The cell being edited is not drawn as focused, because its editor lies over it and carries
    // the focus.
    if (ACol != FCurrentColumn || ARow != CurrentRow())
        return false;
    return !(FEditingCell.x() == ACol && FEditingCell.y() == ARow);
}

bool TKCustomGridControl::IsCellHighlighted(int ACol, int ARow) const
{
    // Highlight means the current row under row selection; marked rows are the separate
    // kcsSelected state. Without the focus the highlight stays visible unless one of the two hide
    // options is set, and single columns can opt out with kcoDontHighlight.
    if (!FOptions.Contains(kgoSelectRow) || ARow != CurrentRow())
        return false;
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (C && C->Options().Contains(kcoDontHighlight))
        return false;
    return Focused() ||
           !(FAppearanceOptions.Contains(kaoHideSelection) || FAppearanceOptions.Contains(kaoHideHighlight));
}

TKCellState TKCustomGridControl::GetCellState(int ACol, int ARow) const
{
    // The states add up: the current cell of a marked row in a focused grid is selected,
    // highlighted and focused at once. GetActualCellColor settles which of them wins.
    TKCellState S;
    if (FOptions.Contains(kgoSelectRow) && GetSelected(ARow))
        S.Include(kcsSelected);
    if (IsCellHighlighted(ACol, ARow))
        S.Include(kcsHighlighted);
    if (Focused() && IsCellFocused(ACol, ARow) && !FAppearanceOptions.Contains(kaoHideFocus))
        S.Include(kcsFocused);
    return S;
}

TColor TKCustomGridControl::GetActualCellColor(int ACol, int ARow) const
{
    // The colour is built in layers, each later one replacing the earlier: the cell's own, the
    // style's or the grid's background, the sorted tint, the selection, the highlight and last the
    // focused cell.
    const TKStyleRender *St = ActiveStyle();
    const bool HasFocus = Focused();
    TColor C = GetCellColor(ACol, ARow);
    if (ColorUnset(C))
        C = St->GridColor();
    if (ColorUnset(C))
        C = FColor;
    TKCustomColumn *Col = Columns()->GetItem(ACol);
    if (FAppearanceOptions.Contains(kaoIndicateSortedColumn) && Col && Col->Sorted())
        C = BlendColors(clBlack, C, 10);
    if (FOptions.Contains(kgoSelectRow) && GetSelected(ARow)) {
        TColor S = St->SelectionColor();
        if (ColorUnset(S))
            S = FSelectionColor;
        // Marked rows fade towards white while the grid lacks the focus, so the user sees that
        // keys go elsewhere.
        if (!ColorUnset(S))
            C = HasFocus ? S : InterpolateColor(clWhite, S, 0.75);
    }
    if (IsCellHighlighted(ACol, ARow)) {
        // The renderer's answer is kept apart from H because blending applies to the grid's own
        // colours only; a colour the style chose is used exactly as given.
        const TColor RenderColor = HasFocus ? St->HighlightColor() : St->InactiveHighlightColor();
        TColor H = RenderColor;
        if (H == clDefault)
            H = HasFocus ? FHighlightedColor : FInactiveHighlightColor;
        if (RenderColor == clDefault && H != clNone && FAppearanceOptions.Contains(kaoAlphaBlendedSelection))
            H = HasFocus ? InterpolateColor(H, clHighlight, 0.25) : InterpolateColor(clWhite, FInactiveHighlightColor, 0.55);
        C = H;
    }
    if (HasFocus && IsCellFocused(ACol, ARow) && !FAppearanceOptions.Contains(kaoHideFocus)) {
        TColor F = St->FocusedCellColor();
        if (ColorUnset(F))
            F = FFocusedCellColor;
        if (!ColorUnset(F))
            C = F;
    }
    return C;
}

TColor TKCustomGridControl::GetActualCellFontColor(int ACol, int ARow) const
{
    // Follows the same order of layers as GetActualCellColor, so text and background come from the
    // same state. Unlike there, clNone for the highlight leaves the colour below it in force,
    // since text has to have some colour.
    const TKStyleRender *St = ActiveStyle();
    const bool HasFocus = Focused();
    TKCustomColumn *Col = Columns()->GetItem(ACol);
    TColor C = Col ? Col->Font().Color : FFont.Color;
    if (FOptions.Contains(kgoSelectRow) && GetSelected(ARow)) {
        TColor S = St->SelectionTextColor();
        if (ColorUnset(S))
            S = FSelectionTextColor;
        if (!ColorUnset(S))
            C = S;
    }
    if (IsCellHighlighted(ACol, ARow)) {
        TColor H;
        if (HasFocus) {
            H = St->HighlightTextColor();
            if (H == clDefault)
                H = FHighlightedTextColor;
        } else {
            H = St->InactiveHighlightTextColor();
            if (H == clDefault)
                H = FInactiveHighlightTextColor;
        }
        if (H != clNone)
            C = H;
    }
    if (HasFocus && IsCellFocused(ACol, ARow) && !FAppearanceOptions.Contains(kaoHideFocus)) {
        TColor F = St->FocusedCellTextColor();
        if (ColorUnset(F))
            F = FFocusedCellTextColor;
        if (!ColorUnset(F))
            C = F;
    }
    if (ColorUnset(C))
        C = FFont.Color;
    return C;
}

// ---- Selection and navigation -------------------------------------------------------------------------

bool TKCustomGridControl::GetSelected(int Index) const
{
    // The answer starts as false and is filled in by DoGetSelected; at this level there is no
    // store of marked rows, only the event.
    bool S = false;
    DoGetSelected(Index, S);
    return S;
}

void TKCustomGridControl::DoGetSelected(int Index, bool &Selected) const
{
    if (OnGetSelected)
        OnGetSelected(const_cast<TKCustomGridControl *>(this), Index, Selected);
}

void TKCustomGridControl::DoSetSelected(int Index, bool Selected)
{
    if (OnSetSelected)
        OnSetSelected(this, Index, Selected);
    // Inside an update the repaint is skipped, which matters when SelectAll or NoSelection come
    // through here once per row.
    if (UpdateCount() == 0)
        RefreshArea(kgaBody);
}

void TKCustomGridControl::SetSelected(int Index, bool Value)
{
    // A row already in the wanted state is left alone without any event, so loops over all rows
    // tell the handlers about real changes only.
    if (!FOptions.Contains(kgoSelectRow) || !RowExist(Index) || GetSelected(Index) == Value)
        return;
    // Both events work on the same Allow, so the second handler sees the first one's answer and
    // has the last word.
    bool Allow = true;
    if (OnBeforeSelectRow)
        OnBeforeSelectRow(this, Index, Value, Allow);
    if (OnSelectingRow)
        OnSelectingRow(this, Index, Value, Allow);
    if (Allow)
        DoSetSelected(Index, Value);
}

void TKCustomGridControl::SelectAll()
{
    if (!FOptions.Contains(kgoMultiSelect) || !FOptions.Contains(kgoSelectRow))
        return;
    // The update lock holds back the body repaint DoSetSelected would request for each row.
    BeginUpdate();
    TFinally Unlock{[this] { EndUpdate(); }};
    const int Count = RowCount();
    for (int I = 0; I < Count; ++I)
        SetSelected(I, true);
}

void TKCustomGridControl::NoSelection()
{
    // Declared first and therefore run last: the multi-select states fall after EndUpdate, even if
    // a handler throws while rows are being unmarked.
    TFinally Done{[this] { EndSelecting(); }};
    BeginUpdate();
    TFinally Unlock{[this] { EndUpdate(); }};
    const int Count = RowCount();
    for (int I = 0; I < Count; ++I)
        SetSelected(I, false);
}

void TKCustomGridControl::EndSelecting()
{
    FGridState.Exclude(kgtMultiIndividualSelecting);
    FGridState.Exclude(kgtMultiRangeSelecting);
}

bool TKCustomGridControl::MultiSelecting() const
{
    // True from the first Ctrl or Shift click until EndSelecting. SelectCell uses it to know that
    // a plain move has to unmark the rows first.
    return FGridState.Contains(kgtMultiIndividualSelecting) || FGridState.Contains(kgtMultiRangeSelecting);
}

bool TKCustomGridControl::SelectCell(int ACol, int ARow, TKShiftState Shift)
{
    // Answers false when the move is refused: by either event, for a row past the end, or for a
    // column that is missing, disabled or hidden. Nothing has changed by then, so callers can
    // simply stop.
    bool Allow = true;
    const int OldRowNow = CurrentRow();
    const bool RowChanged = ARow != OldRowNow;
    if (RowChanged && OnBeforeChangeRow) {
        OnBeforeChangeRow(this, OldRowNow, ARow, Allow);
        if (!Allow)
            return false;
    }
    const int OldCol = FCurrentColumn;
    const int OldRow = OldRowNow;
    if (OnBeforeSelectCell)
        OnBeforeSelectCell(this, OldCol, OldRow, ACol, ARow, Allow);
    TKCustomColumn *Column = Columns()->GetItem(ACol);
    if (!Allow || ARow >= RowCount() || !Column || !Column->Enabled() || !Column->Visible())
        return false;

    // Fires OnAfterChangeRow on each way out from here on, after the body of the method has
    // finished, with the row that was left. The refusals above do not reach it.
    TFinally AfterRow{[this, RowChanged, OldRow] {
        if (RowChanged && OnAfterChangeRow)
            OnAfterChangeRow(this, OldRow);
    }};
    if (MultiSelecting() && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl))
        NoSelection();
    // Both fields are set before the events and the scrolling below, so a handler that asks for
    // the current cell sees the new one; the old one is passed to it as arguments.
    FCurrentColumn = ACol;
    FCurrentRow = ARow;
    const bool CellChanged = ACol != OldCol || ARow != OldRow;
    if (CellChanged)
        DoDeselectCell(OldCol, OldRow);
    if (AutoScroll) {
        ScrollToRow(ARow);
        ScrollToColumn(Column);
    }
    if (RowCount() == 0)
        return true;

    if (!FOptions.Contains(kgoSelectRow)) {
        MoveFocusedCell(ACol, ARow, OldCol, OldRow, RowChanged);
        return true;
    }
    if (!Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) {
        MoveSelectedRow(ACol, ARow, OldCol, OldRow, RowChanged);
        return true;
    }
    // The key state has to match exactly, left button included. Shift with an arrow key lacks
    // ssLeft and so moves the cell without marking rows, and so does Ctrl with Shift and the
    // button together.
    const bool Multi = FOptions.Contains(kgoMultiSelect);
    const bool Toggle = Multi && Shift == TKShiftState{ssCtrl, ssLeft};
    const bool Range = Multi && Shift == TKShiftState{ssShift, ssLeft};
    if (!Toggle && !Range) {
        // Any other combination moves the cell without marking rows.
        RefreshRow(OldRow, false);
        RefreshRow(ARow, false);
        return true;
    }
    if (Toggle) {
        FGridState.Include(kgtMultiIndividualSelecting);
        SetSelected(ARow, !GetSelected(ARow));
    } else {
        FGridState.Include(kgtMultiRangeSelecting);
        SelectRowRange(ARow);
    }
    if (RowChanged) {
        RefreshRow(OldRow, false);
        RefreshRow(ARow, false);
    }
    // The row becomes the start for the next Shift-click, after SelectRowRange has used the former
    // start.
    FFromSelected = ARow;
    DoSelectCell(ACol, ARow);
    return true;
}

// Without row selection: the focused cell moves, its old and new places
// repaint. RowChanged tells the row asked for before the events' say.
void TKCustomGridControl::MoveFocusedCell(int ACol, int ARow, int OldCol, int OldRow, bool RowChanged)
{
    if (ACol != OldCol || ARow != OldRow) {
        if (RowChanged) {
            InvalidateRowIndicator(OldRow);
            InvalidateRowIndicator(ARow);
        }
        InvalidateCell(OldCol, OldRow);
        InvalidateCell(ACol, ARow);
    }
    // The select event fires even when the cell stayed the same, for instance on a click into the
    // current cell.
    DoSelectCell(ACol, ARow);
    RefreshRow(OldRow, false);
    RefreshRow(ARow, false);
}

// Row selection without keys: the row under the cell becomes the range's start.
void TKCustomGridControl::MoveSelectedRow(int ACol, int ARow, int OldCol, int OldRow, bool RowChanged)
{
    if (RowChanged)
        RefreshRow(OldRow, false);
    else if (!FAppearanceOptions.Contains(kaoHideFocus) && ACol != OldCol) {
        InvalidateCell(OldCol, OldRow);
        InvalidateCell(ACol, ARow);
    }
    FFromSelected = ARow;
    DoSelectCell(ACol, ARow);
    RefreshRow(OldRow, false);
    RefreshRow(ARow, false);
}

// Shift-click: only the shown rows between the range's start and ARow stay selected.
void TKCustomGridControl::SelectRowRange(int ARow)
{
    // The lock holds back the repaints while rows are being marked; its end brings the scroll bars
    // up to date.
    BeginUpdate();
    TFinally Unlock{[this] { EndUpdate(); }};
    const int Count = RowCount();
    if (FFromSelected < ARow) {
        for (int I = ARow + 1; I < Count; ++I)
            SetSelected(I, false);
        for (int I = qMax(0, FFromSelected); I <= ARow; ++I)
            if (GetRowShown(I))
                SetSelected(I, true);
    } else {
        // Marking upwards: with the start at 7 and a click on row 3, rows 0 to 2 and from 8 on are
        // unmarked, then 3 to 7 are marked. Hidden rows inside the range are left out, so the user
        // does not mark rows that cannot be seen.
        for (int I = 0; I < ARow; ++I)
            SetSelected(I, false);
        for (int I = FFromSelected + 1; I < Count; ++I)
            SetSelected(I, false);
        for (int I = ARow; I <= FFromSelected && I < Count; ++I)
            if (GetRowShown(I))
                SetSelected(I, true);
    }
}

void TKCustomGridControl::DoSetCurrentRow(int Value)
{
    // A value past the end moves to the last row, a negative one is ignored. In an empty grid the
    // limit itself is -1, so nothing is selected.
    const int Count = RowCount();
    if (Value > Count - 1)
        Value = Count - 1;
    if (Value >= 0 && Value < Count)
        SelectCell(FCurrentColumn, Value, {});
}

void TKCustomGridControl::SetCurrentColumn(int Value)
{
    SelectCell(Value, CurrentRow(), {});
}

void TKCustomGridControl::RestoreRow(int ARow)
{
    // Puts the current row back without asking or telling any event and without scrolling;
    // SelectCell is the way for a move the user makes.
    if (!RowExist(ARow))
        return;
    FCurrentRow = ARow;
    RefreshArea(kgaBody);
}

void TKCustomGridControl::SelectLastRow()
{
    const int Last = RowCount() - 1;
    if (Last < 0)
        return;
    // The explicit scroll below is needed because SelectCell scrolls only with AutoScroll on, and
    // a refused move should still show the last row.
    DoSetCurrentRow(Last);
    ScrollToRow(Last);
}

void TKCustomGridControl::NextRow(TKShiftState Shift)
{
    const int Count = RowCount();
    const int Current = CurrentRow();
    // On the last row the method ends without an event. Otherwise hidden rows are passed over; if
    // just hidden ones follow, there is no target and no event either.
    if (Current >= Count - 1)
        return;
    int Target = -1;
    for (int I = Current + 1; I < Count; ++I)
        if (GetRowVisible(I)) {
            Target = I;
            break;
        }
    if (Target >= 0)
        MoveToRow(Current, Target, Shift);
}

void TKCustomGridControl::PriorRow(TKShiftState Shift)
{
    const int Current = CurrentRow();
    int Target = -1;
    // The start is limited to the row count, so a current row left beyond the end after deletions
    // still finds the last shown row. Without an earlier row Target stays -1, and MoveToRow still
    // lets OnChangingRow hear of the attempt.
    for (int I = qMin(Current, RowCount()) - 1; I >= 0; --I)
        if (GetRowVisible(I)) {
            Target = I;
            break;
        }
    MoveToRow(Current, Target, Shift);
}

// The row a key moves to, once OnChangingRow had its say (-1: none).
void TKCustomGridControl::MoveToRow(int Current, int Target, TKShiftState Shift)
{
    if (OnChangingRow)
        OnChangingRow(this, Shift, Current, Target);
    if (Target == -1)
        return;
    // After the move CurrentRow is read anew instead of using Target, so a handler that moved on
    // during the selection decides where the grid scrolls and where the editor opens.
    if (SelectCell(FCurrentColumn, Target, Shift)) {
        ScrollToRow(CurrentRow());
        if (FOptions.Contains(kgoAlwaysShowEditor))
            SetEditingCell(QPoint(FCurrentColumn, CurrentRow()));
    }
}

void TKCustomGridControl::NextCell(bool CheckTabStop)
{
    StepCell(true, CheckTabStop);
}

void TKCustomGridControl::PriorCell(bool CheckTabStop)
{
    StepCell(false, CheckTabStop);
}

// One cell on (Forward) or back, past columns that are no tab stops when
// asked; navigating cells, the row's end wraps to the next row's first cell
// (its start to the previous row's last one).
void TKCustomGridControl::StepCell(bool Forward, bool CheckTabStop)
{
    TKCustomColumn *Current = Columns()->GetItem(FCurrentColumn);
    // Without the tab stop check the column comes back as it is. With it the walk may run off the
    // row's end and answer null, which the callers below treat as no cell found.
    auto SkipTabStops = [CheckTabStop, Forward](TKCustomColumn *C) {
        while (CheckTabStop && C && !C->TabStop())
            C = Forward ? C->NextColumn(false) : C->PrevColumn(false);
        return C;
    };
    auto StepRow = [this, Forward] {
        if (Forward)
            NextRow({});
        else
            PriorRow({});
    };
    auto RowStart = [this, Forward] { return Forward ? Columns()->First() : Columns()->Last(); };
    const bool Wrap = FOptions.Contains(kgoNavigateCell);
    const TKColumnLocation End = Forward ? kclRightSide : kclLeftSide;
    // A lone column is both the first and the last one, so it wraps in either direction.
    if (Current && Wrap && (Current->Location() == End || Current->Location() == kclAlone)) {
        if (!Forward)
            StepRow();
        // Forward, the row's first cell is selected before the row moves on, so on the last row,
        // where NextRow does nothing, the cell wraps to the start of the same row. Backward, the
        // row has been moved already and its last cell is selected.
        if (TKCustomColumn *C = SkipTabStops(RowStart())) {
            SelectCell(C->Index(), CurrentRow(), {});
            if (Forward)
                StepRow();
        }
    } else if (Current) {
        // Inside a row the next column is taken. If the rest of the row holds no tab stop, the
        // step wraps to the next row as at the row's end, provided cells are navigated; otherwise
        // the cell stays where it is.
        TKCustomColumn *C = SkipTabStops(Forward ? Current->NextColumn(false) : Current->PrevColumn(false));
        if (!C && Wrap) {
            StepRow();
            C = SkipTabStops(RowStart());
        }
        if (C && SelectCell(C->Index(), CurrentRow(), {}))
            ScrollToColumn(Columns()->GetItem(FCurrentColumn));
    }
    if (FOptions.Contains(kgoAlwaysShowEditor))
        SetEditingCell(QPoint(FCurrentColumn, CurrentRow()));
}

void TKCustomGridControl::ScrollToRow(int Index)
{
    if (UpdateCount() > 0)
        return;
    if (Index < 0)
        Index = CurrentRow();
    // Works in shown rows, like the bar. With position 10 and 8 whole rows in view, rows 10 to 17
    // are visible. Row 20 moves the bar by 20 + 1 - 8 - 10 = 3, which makes it the last whole row;
    // a row above the view moves the bar until it is the first.
    const int I = Index - GetHiddenRowCount(Index);
    const int V = GetVisibleCount();
    const int P = VertScrollBar()->Position();
    if (P <= I && I < V + P)
        return;
    if (I < P)
        VertScrollBar()->MoveBy(I - P);
    else
        VertScrollBar()->MoveBy(I + 1 - V - P);
}

void TKCustomGridControl::JumpToRow(int Index)
{
    if (Index < 0)
        Index = CurrentRow();
    // Unlike ScrollToRow this moves even when the row is in view, placing it second from the top.
    // With a maximum of 99 and 10 rows in view, row 40 sets position 39. Row 89 sets 89, and
    // anything further down sets 90, the last full page.
    const int I = Index - GetHiddenRowCount(Index);
    const int V = GetVisibleCount();
    const int M = VertScrollBar()->Max();
    if (I < M - V)
        VertScrollBar()->SetPosition(I - 1);
    else if (I == M - V)
        VertScrollBar()->SetPosition(M - V);
    else
        VertScrollBar()->SetPosition(M - V + 1);
}

void TKCustomGridControl::ScrollToColumn(TKCustomColumn *AColumn)
{
    // Fixed columns are always in place and have nothing to scroll to.
    if (!AColumn || AColumn->Position() < FixedCols())
        return;
    const QRect Area = GetScrollRect();
    const int X = AColumn->Left() - HorzOffset();
    // Example: the scrolling area runs from 100 to 500; a column at 460 that is 80 wide ends at
    // 540 and moves the bar by 40. One that starts left of the area moves it back by the
    // difference. The left edge is tested first, so it wins for a column wider than the area.
    int Delta = 0;
    if (X < Area.x())
        Delta = X - Area.x();
    else if (X + AColumn->Width() > RectRight(Area))
        Delta = X + AColumn->Width() - RectRight(Area);
    // Told on each call, even when the column is in view and Delta is 0.
    if (OnScrollColumn)
        OnScrollColumn(this, Area, AColumn, Delta);
    if (Delta != 0)
        HorzScrollBar()->MoveBy(Delta);
}

// ---- Editing --------------------------------------------------------------------------------------

TKCustomEdit *TKCustomGridControl::InplaceEdit() const
{
    return FInplaceEdit.data();
}

void TKCustomGridControl::SetInplaceEdit(TKCustomEdit *Value)
{
    if (FInplaceEdit == Value)
        return;
    // The former editor lives on with its column. Cutting its handlers keeps a late change or
    // focus event from reaching the grid for a cell that is no longer edited.
    if (FInplaceEdit) {
        FInplaceEdit->OnChange = nullptr;
        FInplaceEdit->OnEnter = nullptr;
        FInplaceEdit->OnExit = nullptr;
        FInplaceEdit->OnKeyDown = nullptr;
    }
    FInplaceEdit = Value;
    if (!Value)
        return;
    // The editor's bounds come from GetCellRect, which works in viewport coordinates, so the
    // viewport has to be its parent.
    Value->setParent(viewport());
    Value->setLayoutDirection(layoutDirection());
    // Changes count only while kgtEditing is set. EditCell loads the cell's text before it sets
    // that state, so loading is not reported as the user's edit.
    Value->OnChange = [this](QObject *) {
        if (FGridState.Contains(kgtEditing) && FInplaceEdit)
            DoEdit(FEditingCell.x(), FEditingCell.y(), FInplaceEdit->AsValue());
    };
    auto Repaint = [this](QObject *) {
        // While the focus stays with the grid or its editor the look does not change; only
        // arriving from or leaving to the outside switches between active and inactive colours.
        if (!hasFocus() && !EditorHasFocus(FInplaceEdit))
            viewport()->update();
    };
    Value->OnEnter = Repaint;
    Value->OnExit = [this, Repaint](QObject *Sender) {
        // The focus went past the grid (a click on another field or a
        // button): the typed or picked value is applied (or refused by the
        // grid's checks) now, as when the grid itself loses the focus, so it
        // is never left behind in a closed editor.
        const QWidget *F = QApplication::focusWidget();
        if (FGridState.Contains(kgtEditing) && !FDestroying && !(F && (F == this || isAncestorOf(F)))) {
            ApplyEditing();
            EndEditing();
        }
        Repaint(Sender);
    };
    // A key the grid has taken is set to 0, which tells the editor not to handle it as well.
    Value->OnKeyDown = [this](QObject *, int &Key, Qt::KeyboardModifiers Shift) {
        if (EditorKeyDown(Key, Shift))
            Key = 0;
    };
}

namespace {
// Attaches the column's editor with the column's look and the cell's colour.
TKCustomEdit *PrepareEditor(TKCustomColumn *C, TColor CellColor)
{
    TKCustomEdit *E = C->Editor();
    if (!E)
        return nullptr;
    // The column sets up its editor first, then the cell's colour is laid over it, so the editor
    // blends in with the cell it covers.
    C->BeginEditing();
    E->SetColor(CellColor);
    return E;
}
} // namespace

void TKCustomGridControl::EditCell(int ACol, int ARow, bool ASelectAll)
{
    // Only a cell of the current row can be opened, so a caller has to select it first.
    if (!CellBounds(ACol, ARow) || ARow != CurrentRow() || ReadOnly)
        return;
    // Opening the same cell again would reload its text and lose what the user has typed so far.
    if (FEditingCell == QPoint(ACol, ARow) && FGridState.Contains(kgtEditing))
        return;
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C->ColumnState().Contains(kceEditable))
        return;
    bool Accept = true;
    DoBeforeEdit(ACol, ARow, Accept);
    if (!Accept)
        return;
    const QString Text = GetCells(ACol, ARow);
    // Another cell may still be open; its value is applied before EndEditing lets go of it.
    ApplyEditing();
    EndEditing();
    TKCustomEdit *E = C->Editor();
    SetInplaceEdit(E);
    if (!E)
        return;
    PrepareEditor(C, GetCellColor(ACol, ARow));
    E->OnKeyPress = C->OnEditKeyPress;
    FEditingCell = QPoint(ACol, ARow);
    // The order matters: the text is loaded while kgtEditing is off, so no edit event fires.
    // FEditorLoaded then records what the editor made of the text, which may differ from the
    // cell's, for example by rounding; ApplyEditing compares against it.
    E->SetAsValue(Text);
    FEditorLoaded = E->AsValue();
    FGridState.Include(kgtEditing);
    UpdateEditorBounds();
    // Without selecting everything the caret goes to the text's end, with an empty selection.
    if (ASelectAll && C->Options().Contains(kcoEditorAutoSelect))
        E->SelectAll();
    else
        E->SetSelection(int(E->AsValue().size()), 0);
}

void TKCustomGridControl::EditCellKey(int ACol, int ARow, QChar Key, bool)
{
    if (!CellBounds(ACol, ARow) || ReadOnly)
        return;
    // A cell already being edited takes the key in its editor, never a fresh one.
    if (FEditingCell == QPoint(ACol, ARow) && FGridState.Contains(kgtEditing))
        return;
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C->ColumnState().Contains(kceEditable))
        return;
    bool Accept = true;
    DoBeforeEdit(ACol, ARow, Accept);
    if (!Accept)
        return;
    // As in EditCell, a cell that is still open is applied and closed before the column's editor
    // is fetched.
    ApplyEditing();
    EndEditing();
    TKCustomEdit *E = C->Editor();
    SetInplaceEdit(E);
    if (!E)
        return;
    PrepareEditor(C, GetCellColor(ACol, ARow));
    // Set before the key is passed on, unlike in EditCell, so that the typed character is reported
    // as an edit.
    FGridState.Include(kgtEditing);
    FEditingCell = QPoint(ACol, ARow);
    // No cell text was loaded, so there is nothing the editor could have been left at;
    // ApplyEditing then compares the typed text with the cell's value directly.
    FEditorLoaded.reset();
    UpdateEditorBounds();
    // Comes last, when the editor is in place, shown and focused, since the key replaces the load
    // and starts the new text.
    E->KeyPressed(Key);
}

void TKCustomGridControl::UpdateEditorBounds()
{
    // Called after nearly every change of geometry; without an open edit it returns at once. The
    // edit state stays untouched here, whether the editor is shown or hidden.
    if (!FGridState.Contains(kgtEditing) || !FInplaceEdit)
        return;
    if (!CellBounds(FEditingCell.x(), FEditingCell.y()))
        return;
    QRect R = GetCellRect(FEditingCell.x(), FEditingCell.y());
    const QRect B = GetBodyRect();
    // A cell scrolled up behind the header hides its editor but does not end the edit; scrolling
    // back shows it again with its text.
    if (R.y() < B.y()) {
        FInplaceEdit->hide();
        return;
    }
    // One pixel is left on each side for the cell's lines. The left edge is held at the body's
    // start, so the editor of a partly scrolled cell does not cover the indicator strip.
    R.adjust(1, 1, -1, -1);
    R.setLeft(qMax(R.left(), qMax(0, B.x())));
    FInplaceEdit->SetInplaceEdit(true);
    FInplaceEdit->SetBrowseKeys({});
    FInplaceEdit->SetBounds(R.x(), R.y(), R.width(), R.height());
    FInplaceEdit->show();
    FInplaceEdit->setFocus(Qt::OtherFocusReason);
    FInplaceEdit->update();
}

// Writes the editor's value back and answers whether the cell changed; false also stands for an
// unchanged or a refused value. The editor stays open, so callers go on with EndEditing.
bool TKCustomGridControl::ApplyEditing()
{
    if (!FInplaceEdit || !FGridState.Contains(kgtEditing) || RowCount() == 0 || Columns()->Count() == 0)
        return false;
    const int ACol = FEditingCell.x(), ARow = FEditingCell.y();
    if (!CellBounds(ACol, ARow))
        return false;
    const QString OldValue = GetCells(ACol, ARow);
    QString NewValue = FInplaceEdit->AsValue();
    bool Accept = true;
    bool Applied = false;
    // An editor left as it was loaded changes nothing: one showing fewer decimals than the cell
    // holds would otherwise write its rounded text back on a mere visit.
    if (FEditorLoaded && NewValue == *FEditorLoaded)
        NewValue = OldValue;
    if (OldValue != NewValue) {
        // The value is passed by reference and may be rewritten by the column's or the grid's
        // handler; the rewritten text is what gets stored and reported.
        DoEditAccept(ACol, ARow, NewValue, Accept);
        if (Accept) {
            SetCells(ACol, ARow, NewValue);
            DoAfterEdit(ACol, ARow, NewValue);
            Applied = true;
        }
    }
    // Told on every pass that got this far, changed or not and accepted or not, with both values,
    // so a handler can compare them itself.
    DoEditExit(ACol, ARow, OldValue, NewValue, Accept);
    return Applied;
}

void TKCustomGridControl::EndEditing()
{
    // The state falls before the editor is hidden: hiding moves the focus, and the exit handler
    // and focusOutEvent would otherwise apply the value a second time.
    FGridState.Exclude(kgtEditing);
    if (TKCustomEdit *E = FInplaceEdit) {
        // Read before the editor goes away, for OnEndEdit. That event fires before FEditingCell is
        // reset, so it still gets the cell that was edited.
        const QString Value = E->AsValue();
        E->hide();
        if (QWidget::mouseGrabber() == this || QWidget::mouseGrabber() == viewport())
            setFocus(Qt::OtherFocusReason);
        if (OnEndEdit)
            OnEndEdit(this, FEditingCell.x(), FEditingCell.y(), Value);
    }
    // Detaches the handlers after the event. Called without an open edit, the method just leaves
    // the state empty, so callers need not ask first.
    SetInplaceEdit(nullptr);
    FEditingCell = QPoint(-1, -1);
}

void TKCustomGridControl::MoveByDirection(TKShiftState Shift)
{
    switch (SelectionMoveDirection) {
    case kmdUp:
        PriorRow(Shift);
        break;
    case kmdDown:
        NextRow(Shift);
        break;
    case kmdLeft:
        PriorCell(false);
        break;
    case kmdRight:
        NextCell(false);
        break;
    default:
        break;
    }
}

bool TKCustomGridControl::EditorKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Answers true when the grid has taken the key, also for Enter and Down while no edit is open.
    // Left, Right, Home and the like fall through to false and keep moving the caret in the text.
    const TKShiftState Shift = KShiftState(Modifiers);
    const bool Editing = FGridState.Contains(kgtEditing);
    // Applies, closes and takes the focus back, in this order; the focus must be on the grid
    // before the row moves, since the next keys belong to it.
    auto Close = [this] {
        ApplyEditing();
        EndEditing();
        setFocus(Qt::OtherFocusReason);
    };
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // The edit is closed before the key is sent again, so the grid handles the Tab as if no
        // editor had been there.
        Close();
        // The grid's own key handling takes the Tab on.
        QKeyEvent Tab(QEvent::KeyPress, Key, Modifiers);
        QApplication::sendEvent(this, &Tab);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Editing) {
            Close();
            MoveByDirection(Shift);
        }
        return true;
    case Qt::Key_Escape:
        // EndEditing without ApplyEditing throws the typed text away; the cell was not written
        // before, so there is nothing to restore.
        EndEditing();
        setFocus(Qt::OtherFocusReason);
        DoEditCancel();
        return true;
    case Qt::Key_Up:
        Close();
        PriorRow({});
        return true;
    case Qt::Key_Down:
        if (Editing) {
            Close();
            NextRow({});
        }
        return true;
    default:
        return false;
    }
}

// ---- Rows -------------------------------------------------------------------------------------------

void TKCustomGridControl::CanAddRow(int &Count, QObject *&RowData, bool &Allow)
{
    // Each event gets fresh copies of the count and the data, so what the first handler writes
    // into them does not reach the second. Allow is shared, and the second handler has the last
    // word.
    int C = Count;
    QObject *D = RowData;
    if (OnBeforeAddRow)
        OnBeforeAddRow(this, C, D, Allow);
    C = Count;
    D = RowData;
    if (OnAddingRow)
        OnAddingRow(this, C, D, Allow);
}

bool TKCustomGridControl::AddRow(int Count, QObject *RowData, bool ShowEditor)
{
    // A read-only grid still takes rows inside BeginUpdate and EndUpdate: that is how a program
    // fills a grid the user cannot extend.
    if (ReadOnly && UpdateCount() == 0)
        return false;
    bool Allow = true;
    CanAddRow(Count, RowData, Allow);
    if (!Allow || Count <= 0)
        return false;
    DoAddRows(Count, RowData, ShowEditor);
    RowsArrived();
    // In a batch the rows are in, but no cell is selected, nothing scrolls and OnAfterAddRow does
    // not fire.
    if (UpdateCount() > 0)
        return true;
    // The first visible and enabled column marked as default becomes current, so that the editor
    // opens where entry is meant to begin. Without one the current column stays.
    for (int I = 0; I < Columns()->Count(); ++I) {
        TKCustomColumn *C = Columns()->GetItem(I);
        if (C->Default() && C->Visible() && C->Enabled()) {
            FCurrentColumn = I;
            break;
        }
    }
    if (CellBounds(FCurrentColumn, CurrentRow())) {
        if (RectBottom(GetCellRect(FCurrentColumn, CurrentRow())) > RectBottom(GetBodyRect()))
            ScrollToRow(CurrentRow());
        if (ShowEditor)
            SetEditingCell(QPoint(FCurrentColumn, CurrentRow()));
        DoSelectCell(FCurrentColumn, CurrentRow());
    }
    if (OnAfterAddRow)
        OnAfterAddRow(this);
    return true;
}

bool TKCustomGridControl::InsertRow(int Pos, QObject *RowData)
{
    if (ReadOnly)
        return false;
    bool Allow = true;
    if (OnInsertingRow)
        OnInsertingRow(this, Pos, RowData, Allow);
    if (!Allow)
        return false;
    // The row is put in by DoInsertRow; the events around it can refuse it beforehand and are told
    // afterwards. Unlike AddRow, a read-only grid refuses here even inside an update.
    DoInsertRow(Pos, RowData);
    RowsArrived();
    if (OnAfterInsertRow)
        OnAfterInsertRow(this);
    return true;
}

bool TKCustomGridControl::DeleteRow(int Index)
{
    if (ReadOnly || !RowExist(Index))
        return false;
    // Two events share one Allow, so the later handler can also revoke the earlier one's refusal.
    bool Allow = true;
    if (OnBeforeDeleteRow)
        OnBeforeDeleteRow(this, Index, Allow);
    if (OnDeletingRow)
        OnDeletingRow(this, Index, Allow);
    if (!Allow)
        return false;
    DoDeleteRow(Index);
    if (OnAfterDeleteRow)
        OnAfterDeleteRow(this);
    return true;
}

bool TKCustomGridControl::MoveRow(int FromPos, int ToPos)
{
    if (ReadOnly)
        return false;
    bool Allow = true;
    if (OnMovingRow)
        OnMovingRow(this, FromPos, ToPos, Allow);
    if (!Allow)
        return false;
    DoMoveRow(FromPos, ToPos);
    return true;
}

// Asks the same event as MoveRow but moves nothing. ToPos is passed by reference, so the caller
// sees a target that the event has changed.
bool TKCustomGridControl::CanMoveRow(int FromPos, int &ToPos)
{
    bool Allow = true;
    if (OnMovingRow)
        OnMovingRow(this, FromPos, ToPos, Allow);
    return Allow;
}

void TKCustomGridControl::DoDeleteRow(int)
{
    // At this level there is no row store: the open edit is dropped and the bar re-reads the row
    // count. A descendant has to take its row out before calling this, or the bar still counts it.
    EndEditing();
    UpdateVertScrollBar(true);
}

void TKCustomGridControl::DoInsertRow(int, QObject *)
{
    EndEditing();
    UpdateVertScrollBar(true);
}

void TKCustomGridControl::DoMoveRow(int, int)
{
    viewport()->update();
    EndEditing();
}

void TKCustomGridControl::ClearRows(bool ClearSelections)
{
    // Puts the view back to the first row and cell, then drops the edit and, if asked, the marks.
    // Taking the rows themselves out is left to the descendants.
    FFirstRow = 0;
    FCurrentRow = 0;
    FCurrentColumn = 0;
    EndEditing();
    if (ClearSelections)
        NoSelection();
}

void TKCustomGridControl::SortColumn(TKCustomColumn *AColumn, bool)
{
    // Rows are about to change places, so an edit tied to a row index cannot stay open. The
    // sorting itself is not done at this level.
    if (AColumn && AColumn->Options().Contains(kcoCanSort))
        EndEditing();
}

void TKCustomGridControl::PrepareCellRender(int, int, TKColumnRender *ARender)
{
    ARender->Handle = this;
    ARender->BidiMode = layoutDirection() == Qt::RightToLeft;
    ARender->HighlightedTextColor = FHighlightedTextColor;
}

bool TKCustomGridControl::PrepareCellCanvas(int ACol, int ARow, QObject *&, QString &, TKCellState)
{
    // Sets font and colour for the cell's text and answers false, which tells DrawCell to paint no
    // content; a descendant that has data answers true and fills in the text.
    if (FCanvas) {
        if (TKCustomColumn *C = Columns()->GetItem(ACol))
            FCanvas->setFont(C->Font());
        FCanvas->setPen(ColorToQColor(GetActualCellFontColor(ACol, ARow)));
    }
    return false;
}

// ---- Column collection reactions ------------------------------------------------------------------

void TKCustomGridControl::ColumnsChanged(TKColumnsOperation Operation, int, int)
{
    if (UpdateCount() > 0)
        return;
    // The edited cell is known by its column index, which may be gone or belong to another column
    // now.
    if (Operation == kopDelete || Operation == kopClear)
        EndEditing();
    UpdateHorzScrollBar(true);
    UpdateVertScrollBar(true);
}

void TKCustomGridControl::ColumnAppearanceChanged(TKCustomColumn *, TKColumnChangeKind ChangeKind, int)
{
    if (UpdateCount() > 0)
        return;
    if (ChangeKind != kccHeader && ChangeKind != kccInputChange)
        UpdateEditorBounds();
    viewport()->update();
}

void TKCustomGridControl::InvalidateColumnArea(TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param)
{
    if (UpdateCount() > 0 || !AColumn)
        return;
    switch (ChangeKind) {
    case kccHeader:
        RefreshArea(kgaHeader);
        break;
    case kccPosition:
        UpdateEditorBounds();
        // Param is the position the column came from, and its present position is the target.
        DoColumnMove(AColumn->Index(), Param, AColumn->Position());
        viewport()->update();
        break;
    case kccSorted:
    case kccSortTypeChange:
        // Sorting starts here only for a column that is sorted now; a changed sort kind on an
        // unsorted column is stored without touching the rows.
        if (AColumn->Sorted()) {
            UpdateEditorBounds();
            RefreshColumn(AColumn, kgaHeader);
            SortColumn(AColumn, AColumn->SortKind() == kskAscending);
        }
        break;
    case kccUndefined:
        RefreshColumn(AColumn, kgaNone);
        break;
    case kccVisible:
        UpdateEditorBounds();
        UpdateVertScrollBar(true);
        UpdateHorzScrollBar(true);
        viewport()->update();
        break;
    case kccUnsorted:
        RefreshColumn(AColumn, kgaHeader);
        break;
    case kccWidth:
        // The editor moves first, then OnColumnResize is told, and the horizontal range is
        // recomputed last, so a handler that sets further widths is included.
        UpdateEditorBounds();
        viewport()->update();
        DoColumnResize(AColumn->Index());
        UpdateHorzScrollBar(true);
        break;
    default:
        break;
    }
}

// ---- Event firers ---------------------------------------------------------------------------------

void TKCustomGridControl::DoAfterEdit(int ACol, int ARow, const QString &Value)
{
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoAfterEdit(ARow, Value);
    if (OnAfterEdit)
        OnAfterEdit(this, ACol, ARow, Value);
}

void TKCustomGridControl::DoApplyCell(int ACol, int ARow, QString &Value)
{
    if (OnApplyCell)
        OnApplyCell(this, ACol, ARow, Value);
}

void TKCustomGridControl::DoBeforeEdit(int ACol, int ARow, bool &Accept)
{
    // As in the other events shared with the column, the column's handler runs first and the
    // grid's second, on the same variables, so the grid has the last word.
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoBeforeEdit(ARow, Accept);
    if (OnBeforeEdit)
        OnBeforeEdit(this, ACol, ARow, Accept);
}

void TKCustomGridControl::DoCellClick(int ACol, int ARow)
{
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoCellClick(ARow);
    if (OnCellClick)
        OnCellClick(this, ACol, ARow);
}

void TKCustomGridControl::DoCellColoring(int ACol, int ARow, TKCellState CellState, TColor &CellColor,
                                         TColor &GridColor)
{
    // Both colours are passed by reference. DrawCell calls this before it fills the cell and draws
    // the lines, so a change shows at once.
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoCellColoring(ARow, CellColor, GridColor, CellState);
    if (OnCellColoring)
        OnCellColoring(this, ACol, ARow, CellColor, GridColor, CellState);
}

void TKCustomGridControl::DoCellFormatting(int ACol, int ARow, QString &AText, TColor &TextColor, QFont &FontStyle,
                                           TKCellState CellState)
{
    // Also reached from ContentNeed and MeasureCellText, when no paint is under way, so a handler
    // cannot count on a current painter.
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoCellFormatting(ARow, AText, TextColor, FontStyle, CellState);
    if (OnCellFormatting)
        OnCellFormatting(this, ACol, ARow, AText, TextColor, FontStyle, CellState);
}

void TKCustomGridControl::DoChange(int ACol, int ARow)
{
    if (OnChange)
        OnChange(this, ACol, ARow);
}

void TKCustomGridControl::DoColumnMove(int ACol, int FromPos, int ToPos)
{
    if (OnColumnMove)
        OnColumnMove(this, ACol, FromPos, ToPos);
}

void TKCustomGridControl::DoColumnResize(int ACol)
{
    if (OnColumnResize)
        OnColumnResize(this, ACol);
}

void TKCustomGridControl::DoCustomDrawCell(QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect,
                                           const QString &AText, QObject *AData, TKCellState CellState)
{
    if (OnCustomDrawCell)
        OnCustomDrawCell(this, ACanvas, ACol, ARow, CellRect, AText, AData, CellState);
}

void TKCustomGridControl::DoDeselectCell(int ACol, int ARow)
{
    if (OnDeselectCell)
        OnDeselectCell(this, ACol, ARow);
}

void TKCustomGridControl::DoDrawCell(QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect,
                                     const QString &AText, QObject *AData, TKCellState CellState, bool &Handled)
{
    if (OnDrawCell)
        OnDrawCell(this, ACanvas, ACol, ARow, CellRect, AText, AData, CellState, Handled);
}

void TKCustomGridControl::DoDrawCellBackground(QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect,
                                               TKCellState CellState, bool &DefaultDrawing)
{
    if (OnDrawCellBackground)
        OnDrawCellBackground(this, ACanvas, ACol, ARow, CellRect, CellState, DefaultDrawing);
}

void TKCustomGridControl::DoEdit(int ACol, int ARow, const QString &Value)
{
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoEdit(ARow, Value);
    if (OnEdit)
        OnEdit(this, ACol, ARow, Value);
}

void TKCustomGridControl::DoEditAccept(int ACol, int ARow, QString &Value, bool &Accept)
{
    // Either handler may correct the value as well as refuse it; ApplyEditing stores whatever
    // stands here afterwards.
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoEditAccept(ARow, Value, Accept);
    if (OnEditAccept)
        OnEditAccept(this, ACol, ARow, Value, Accept);
}

void TKCustomGridControl::DoEditExit(int ACol, int ARow, const QString &OldValue, const QString &NewValue,
                                     bool Accept)
{
    if (TKCustomColumn *C = Columns()->GetItem(ACol))
        C->DoEditExit(ARow, OldValue, NewValue, Accept);
    if (OnEditExit)
        OnEditExit(this, ACol, ARow, OldValue, NewValue, Accept);
}

void TKCustomGridControl::DoFooterClick(int ACol)
{
    if (OnFooterClick)
        OnFooterClick(this, ACol);
}

void TKCustomGridControl::DoHeaderClick(int ACol)
{
    if (OnHeaderClick)
        OnHeaderClick(this, ACol);
}

void TKCustomGridControl::DoHeaderDblClick(int ACol)
{
    if (OnHeaderDblClick)
        OnHeaderDblClick(this, ACol);
}

void TKCustomGridControl::DoHeaderMouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y, int ACol)
{
    if (OnHeaderMouseDown)
        OnHeaderMouseDown(this, Button, Shift, X, Y, ACol);
}

void TKCustomGridControl::DoHeaderMouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y, int ACol)
{
    if (OnHeaderMouseUp)
        OnHeaderMouseUp(this, Button, Shift, X, Y, ACol);
}

void TKCustomGridControl::DoMeasuringRowHeight(int AIndex, int &ARowHeight)
{
    if (OnMeasuringRowHeight)
        OnMeasuringRowHeight(this, AIndex, ARowHeight);
}

void TKCustomGridControl::DoSelectCell(int ACol, int ARow)
{
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow);
}

void TKCustomGridControl::DoSortColumn(int ACol, bool Ascending)
{
    if (OnSortColumn)
        OnSortColumn(this, ACol, Ascending);
}

void TKCustomGridControl::DoUpdateColumns()
{
    // The hook runs before the event, so a handler of OnUpdateColumns finds whatever the hook has
    // prepared.
    if (FUpdateColumnsHook)
        FUpdateColumnsHook();
    if (OnUpdateColumns)
        OnUpdateColumns(this);
}

// ---- Window ----------------------------------------------------------------------------------------

void TKCustomGridControl::resizeEvent(QResizeEvent *Event)
{
    TKScrollControl::resizeEvent(Event);
    UpdateScrollRect();
    if (FLoading || FDestroying)
        return;
    // The column that takes the rest is set first, then the filling columns share out the new
    // width, and the bars come last, when all widths are final. While loading or being destroyed
    // just the clip rectangles follow.
    FillRest();
    Columns()->ResizeColumns(nullptr, false);
    Columns()->UpdateColumns(false);
    UpdateHorzScrollBar(true);
    UpdateVertScrollBar(true);
    if (FTransparent)
        viewport()->update();
}

void TKCustomGridControl::focusInEvent(QFocusEvent *Event)
{
    TKScrollControl::focusInEvent(Event);
    viewport()->update();
}

void TKCustomGridControl::focusOutEvent(QFocusEvent *Event)
{
    TKScrollControl::focusOutEvent(Event);
    // Leaving the grid (not for its own editor) applies and closes an open edit.
    if (FGridState.Contains(kgtEditing) && !EditorHasFocus(FInplaceEdit)) {
        ApplyEditing();
        EndEditing();
    }
    viewport()->update();
}

void TKCustomGridControl::paintEvent(QPaintEvent *Event)
{
    if (!FLayoutSettled && !FLayoutPending && Columns()->Count() > 0) {
        // After this paint, ahead of the content fitting.
        FLayoutPending = true;
        // Timers with a delay of 0 run in the order they were queued, so the stored layout is in
        // place before the fitting below looks at FUserWidths.
        QTimer::singleShot(0, this, [this] {
            FLayoutPending = false;
            ApplyUserLayout();
        });
    }
    if (!FHeaderFitted && Columns()->Count() > 0) {
        FHeaderFitted = true;
        QTimer::singleShot(0, this, [this] { FitHeaderToCaptions(); });
    }
    if (!FContentFitted && RowCount() > 0 && Columns()->Count() > 0) {
        // After this paint: widths changed while painting would paint twice.
        FContentFitted = true;
        QTimer::singleShot(0, this, [this] { FitContentColumns(); });
    } else if (!FContentFitted) {
        // An empty grid still shows its header whole; its content is fitted
        // once rows come.
        bool Cut = false;
        // Looks for the first column that is narrower than its caption; once the queued fitting
        // has widened it, later paints find none and queue nothing.
        for (int I = 0; I < Columns()->Count() && !Cut; ++I)
            Cut = Columns()->GetItem(I)->Width() < OrbelCustomGridControlUnit::CaptionNeed(Columns()->GetItem(I));
        if (Cut)
            QTimer::singleShot(0, this, [this] {
                FitContentColumns();
                // The fitting has marked itself as done although there was no content; taking that
                // back without rows lets the first real rows be fitted.
                FContentFitted = RowCount() > 0;
            });
    }
    QPainter P(viewport());
    PaintTo(P, Event->rect());
}

// ---- Painting --------------------------------------------------------------------------------------

bool TKCustomGridControl::ColumnInView(const TKCustomColumn *Column) const
{
    if (!Column || !Column->Visible())
        return false;
    // A scrolling column that has moved entirely behind the fixed ones is not in view, although
    // its coordinates still lie inside the pane.
    if (Column->Position() >= FixedCols() && Column->Left() + Column->Width() - HorzOffset() < GetFixedWidth())
        return false;
    const int L = Column->AbsoluteLeft();
    return L <= ClientWidth() && L + Column->Width() >= 0;
}

void TKCustomGridControl::PaintTo(QPainter &Canvas, const QRect &Clip)
{
    if (Clip.isEmpty())
        return;
    // The painter is lent for the time of this call. The guard below drops it again even if a
    // handler throws, and resets FPaintRow, so GetRowTop goes back to adding up the rows.
    FCanvas = &Canvas;
    TFinally Done{[this] {
        FCanvas = nullptr;
        FPaintRow = -1;
        if (TKStyleRender *St = ActiveStyle())
            St->Canvas = nullptr;
    }};
    Canvas.save();
    Canvas.setClipRect(Clip, Qt::IntersectClip);
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    FClipBox = Clip;
    PaintBackground(Clip);

    TKStyleRender *St = ActiveStyle();
    St->Canvas = &Canvas;
    St->EnableThemes = FEnableVisualStyles && ThemesActive();
    St->BiDiMode = layoutDirection() == Qt::RightToLeft;

    const QRect Body = GetBodyRect();
    // Header, input row, footer and the boxes beside them are painted only when the clip reaches
    // above or below the body; repainting a single cell skips them.
    if (Clip.y() < Body.y() || RectBottom(Clip) > RectBottom(Body)) {
        PaintColumnParts();
        PaintSplittersAndIndicatorBoxes();
    }
    PaintRowAreas(Body, Clip);
    // PaintRowAreas narrows the clip box to the area it paints, so it is put back for what
    // follows.
    FClipBox = Clip;
    PaintRightMargin(Body, Clip);
    if (RowCount() == 0 && !FCaption.isEmpty())
        PaintEmptyCaption(Body);
    if (OnPostDraw || OnPostDrawCell)
        PostDrawBody(Body);
    Canvas.restore();
}

void TKCustomGridControl::PaintBackground(const QRect &Clip)
{
    QPainter &Canvas = *FCanvas;
    if (FTransparent) {
        // The parent's painting is placed at the grid's corner, outside the frame.
        Canvas.save();
        Canvas.translate(-viewport()->pos());
        PaintParentBackground(this, Canvas, true);
        Canvas.restore();
    } else
        Canvas.fillRect(Clip, ColorToQColor(FColor));
}

// The input and footer splitters and the indicator's boxes beside the header, input and footer.
void TKCustomGridControl::PaintSplittersAndIndicatorBoxes()
{
    TKStyleRender *St = ActiveStyle();
    const int H = HorzOffset();
    if (FOptions.Contains(kgoInput) && FInputSplitterSize > 0) {
        const QRect In = GetInputRect();
        St->DrawInputSplitter(this, RectFromEdges(In.x() - H, RectBottom(In) - FInputSplitterSize,
                                                  RectRight(In), RectBottom(In)));
    }
    if (FOptions.Contains(kgoFooter) && FFooterSplitterSize > 0) {
        const QRect Ft = GetFooterRect();
        St->DrawFooterSplitter(this, RectFromEdges(Ft.x() - H, Ft.y(), RectRight(Ft), Ft.y() + FFooterSplitterSize));
    }
    if (!FOptions.Contains(kgoIndicator) || FIndicatorSize <= 0)
        return;
    if (FOptions.Contains(kgoInput)) {
        const QRect In = GetInputRect();
        St->DrawIndicatorBox(this, RectFromEdges(0, In.y(), FIndicatorSize, RectBottom(In)));
    }
    if (FOptions.Contains(kgoFooter)) {
        const QRect Ft = GetFooterRect();
        St->DrawIndicatorBox(this, RectFromEdges(0, Ft.y(), FIndicatorSize, RectBottom(Ft)));
    }
    if (FOptions.Contains(kgoHeader))
        St->DrawIndicatorBox(this, QRect(0, 0, FIndicatorSize, FHeaderSize));
}

// Rows of the fixed and of the scrolling columns, each under its own clip;
// the scrolling part also draws the row indicators.
void TKCustomGridControl::PaintRowAreas(const QRect &Body, const QRect &Clip)
{
    QPainter &Canvas = *FCanvas;
    // Fixed and scrolling columns are painted in two passes with separate clips, so a scrolling
    // column that is half covered cannot paint over the fixed ones.
    const int Fixed = GetFixedWidth();
    const int Count = Columns()->Count();
    if (FixedCols() > 0) {
        const QRect Area = RectFromEdges(Body.x(), Body.y(), Body.x() + Fixed, RectBottom(Body)).intersected(Clip);
        if (!Area.isEmpty()) {
            Canvas.save();
            Canvas.setClipRect(Area, Qt::IntersectClip);
            FClipBox = Area;
            FPaintIndicators = false;
            PaintRows(0, qMin(FixedCols(), Count) - 1);
            Canvas.restore();
        }
    }
    const QRect Area = RectFromEdges(Body.x() + Fixed, Body.y(), RectRight(Body), RectBottom(Body)).intersected(Clip);
    // The strip may need painting although no scrolling column does, for instance when just a
    // row's indicator was invalidated. The rows are walked in that case too, with an empty clip
    // for the cells.
    const bool Indicators = FOptions.Contains(kgoIndicator) && Clip.x() < FIndicatorSize && Clip.y() < RectBottom(Body);
    if (!Area.isEmpty() || Indicators) {
        Canvas.save();
        Canvas.setClipRect(Area, Qt::IntersectClip);
        FClipBox = Area;
        // Only the second pass draws the strip, so it is not painted twice when there are fixed
        // columns.
        FPaintIndicators = Indicators;
        PaintRows(FixedCols(), Count - 1);
        FPaintIndicators = false;
        Canvas.restore();
    }
}

// The band right of the last column, in the grid lines' colour.
void TKCustomGridControl::PaintRightMargin(const QRect &Body, const QRect &Clip)
{
    // Nothing is left to fill when the columns reach the pane's right edge, and a transparent grid
    // lets its parent show there.
    if (Columns()->ClientWidth() - HorzOffset() >= ClientWidth() || FTransparent)
        return;
    TColor C = ActiveStyle()->GridColor();
    if (ColorUnset(C))
        C = FColor;
    const QRect Margin = RectFromEdges(RectRight(Body) + 1, 0, ClientWidth(), ClientHeight()).intersected(Clip);
    if (!Margin.isEmpty())
        FCanvas->fillRect(Margin, ColorToQColor(C));
}

// The caption of a grid without rows, centred at the body's top.
void TKCustomGridControl::PaintEmptyCaption(const QRect &Body)
{
    QPainter &Canvas = *FCanvas;
    Canvas.setFont(FFont);
    Canvas.setPen(ColorToQColor(FFont.Color));
    const int TextHeight = QFontMetrics(FFont).height();
    DrawAlignedText(Canvas, QRect(0, Body.y() + 4, ClientWidth(), TextHeight), taCenter, kvaMiddle, FCaption,
                    layoutDirection() == Qt::RightToLeft);
}

// The screen's own drawing over the body, after the grid's.
void TKCustomGridControl::PostDrawBody(const QRect &Body)
{
    QPainter &Canvas = *FCanvas;
    // The painter's state is saved around the handlers, so a font, pen or clip they set does not
    // leak out. The clip reaches from the top of the pane to the body's bottom, so the footer is
    // kept out.
    Canvas.save();
    Canvas.setClipRect(RectFromEdges(Body.x(), 0, RectRight(Body), RectBottom(Body)), Qt::IntersectClip);
    if (OnPostDraw)
        OnPostDraw(this, Canvas);
    PostDrawCells();
    Canvas.restore();
}

void TKCustomGridControl::PaintColumnParts()
{
    QPainter &C = *FCanvas;
    TKStyleRender *St = ActiveStyle();
    const int H = HorzOffset();
    const int Fixed = GetFixedWidth();
    const bool Grid = FOptions.Contains(kgoGrid);
    TKColumns *Cols = Columns();
    // Goes from the last position to the first, so the fixed columns come last and cover whatever
    // a scrolled header has painted beneath them.
    for (int P = Cols->Count() - 1; P >= 0; --P) {
        TKCustomColumn *Col = Cols->GetPositionItem(P);
        if (!Col->Visible() || Col->Left() < 0)
            continue;
        if (P >= FixedCols() && Col->Left() + Col->Width() - H < Fixed)
            continue;
        // Set anew for each column, since a renderer or handler may have left another font or pen
        // behind.
        C.setFont(FFont);
        C.setPen(ColorToQColor(FFont.Color));
        if (FOptions.Contains(kgoHeader)) {
            const QRect R = Col->GetMemberRect(kckHeader);
            if (R.intersects(FClipBox)) {
                St->DrawHeader(Col, R);
                if (OnDrawColumnHeader)
                    OnDrawColumnHeader(this, C, Col, R);
            }
        }
        if (FOptions.Contains(kgoInput)) {
            const QRect R = Col->GetMemberRect(kckInput);
            if (R.intersects(FClipBox))
                St->DrawInput(Col, R, Grid, false, Focused());
        }
        if (FOptions.Contains(kgoFooter)) {
            const QRect R = Col->GetMemberRect(kckFooter);
            if (R.intersects(FClipBox))
                St->DrawFooter(Col, R, Grid);
        }
    }
}

void TKCustomGridControl::PaintRows(int FromPos, int ToPos)
{
    const QRect Body = GetBodyRect();
    const int Count = RowCount();
    const int Spaces = FGridSpace[klpTopBottom];
    const bool ScrollsDataSet = GetScrollsDataSet();
    TKColumns *Cols = Columns();

    // The columns of the range that are in view, once for all rows.
    QVarLengthArray<int, 64> InView;
    // Which columns are in view does not depend on the row, so it is found out once; the position
    // range lets the caller paint fixed and scrolling columns separately.
    for (int P = qMax(0, FromPos); P <= ToPos && P < Cols->Count(); ++P) {
        TKCustomColumn *Col = Cols->GetPositionItem(P);
        if (ColumnInView(Col))
            InView.append(Col->Index());
    }
    const int ClipTop = FClipBox.y(), ClipBottom = RectBottom(FClipBox);
    int Top = Body.y();
    int R = FFirstRow;
    // Goes on past the last row until the body is full: empty rows of the default height carry the
    // column colours and lines down to the footer. Rows outside the clip are not drawn, but they
    // still advance Top.
    while (Top < RectBottom(Body)) {
        if (R >= Count) {
            const int RowBottom = Top + FRowHeight + Spaces;
            FPaintRow = R;
            FPaintRowTop = Top + FGridSpace[klpTop];
            if (RowBottom > ClipTop && Top < ClipBottom)
                for (int ACol : InView)
                    DrawEmptyCell(ACol, R);
            if (FPaintIndicators)
                DrawRowIndicator(R, false, false);
            Top = RowBottom;
            ++R;
            continue;
        }
        if (!GetRowVisible(R)) {
            ++R;
            continue;
        }
        const int H = GetRowHeights(R);
        const int RowBottom = Top + H + Spaces;
        // Set before any cell is drawn: GetCellRect asks GetRowTop for this row and gets the
        // answer without a walk over the rows above.
        FPaintRow = R;
        FPaintRowTop = Top + FGridSpace[klpTop];
        if (RowBottom > ClipTop && Top < ClipBottom) {
            // A grid that scrolls its data set shows no half rows. In a body of 100 pixels with
            // rows of 20 and 1 pixel of lines, the fifth row starts at 84 and would end at 104, so
            // it is drawn empty.
            const bool CutOff = ScrollsDataSet && Top + FGridSpace[klpTop] + H > RectBottom(Body);
            for (int ACol : InView) {
                if (CutOff)
                    DrawEmptyCell(ACol, R);
                else
                    DrawCell(ACol, R);
            }
        }
        if (FPaintIndicators) {
            const bool Current = R == CurrentRow();
            DrawRowIndicator(R, Current, Current || GetSelected(R));
        }
        Top = RowBottom;
        ++R;
    }
    // The remembered top is given up before the focus frame asks for the position of the current
    // row.
    FPaintRow = -1;
    if (FAppearanceOptions.Contains(kaoDrawFocusRect))
        DrawFocusRect();
}

void TKCustomGridControl::DrawRowIndicator(int Index, bool IsCurrent, bool Marked)
{
    const int Top = GetRowTop(Index);
    const int H = Index >= RowCount() ? FRowHeight : GetRowHeights(Index);
    // The full rectangle goes to the renderer and only the clip is cut to the body, so a mark in a
    // half visible row is cut off instead of squeezed.
    const QRect R = RectFromEdges(0, Top - FGridSpace[klpTop], FIndicatorSize, Top + H + FGridSpace[klpBottom]);
    const QRect Visible = R.intersected(RectFromEdges(0, GetBodyRect().y(), FIndicatorSize, RectBottom(GetBodyRect())));
    if (!FCanvas || Visible.isEmpty())
        return;
    // The strip lies outside the body's clip: it gets its own.
    FCanvas->save();
    FCanvas->setClipRect(Visible, Qt::ReplaceClip);
    ActiveStyle()->DrawIndicator(this, R, Index, IsCurrent, Marked);
    FCanvas->restore();
}

void TKCustomGridControl::DrawCell(int ACol, int ARow)
{
    TKCustomColumn *Col = Columns()->GetItem(ACol);
    if (!Col || !Col->Visible() || !FCanvas)
        return;
    QPainter &C = *FCanvas;
    TKStyleRender *St = ActiveStyle();
    TColor GridColor = St->GridLineColor();
    if (GridColor == clDefault)
        GridColor = FGridLinesColor;
    QRect CellRect = GetCellRect(ACol, ARow);
    // The test includes the lines, because a repaint of the line alone also has to draw this cell.
    const QRect WithLines =
        CellRect.adjusted(-FGridSpace[klpLeft], -FGridSpace[klpTop], FGridSpace[klpRight], FGridSpace[klpBottom]);
    if (!WithLines.intersects(FClipBox))
        return;
    C.setFont(Col->Font());
    // Colour and state are fixed before the handlers run; DoCellColoring may then change the fill
    // and the line colour. The sorted tint comes after it, so it also darkens a colour from a
    // handler.
    TColor CellColor = GetActualCellColor(ACol, ARow);
    const TKCellState State = GetCellState(ACol, ARow);
    DoCellColoring(ACol, ARow, State, CellColor, GridColor);
    TKColumnRender *Render = Col->Render();
    if (Render) {
        Render->Highlighted = IsCellHighlighted(ACol, ARow);
        Render->TextBkColor = Col->TextBkColor();
        Render->Selected = ACol == FCurrentColumn && ARow == CurrentRow() &&
                           (Focused() || !(FAppearanceOptions.Contains(kaoHideSelection) ||
                                           FAppearanceOptions.Contains(kaoHideHighlight)));
        Render->ScaleFactor = FScaleFactor;
    }
    // The tint for sorted columns is left out on marked and highlighted cells, where it would
    // falsify the selection colours.
    if (Col->Sorted() && !State.Contains(kcsSelected) && !State.Contains(kcsHighlighted) && !ColorUnset(CellColor)) {
        if (FSortedStyle == ksoDarker)
            CellColor = BlendColors(clBlack, CellColor, 10);
        else if (FSortedStyle == ksoWhite)
            CellColor = clWhite;
    }
    if (Render)
        Render->BkColor = CellColor;
    if (FOptions.Contains(kgoGrid) && GridColor != clNone)
        DrawCellGrid(ACol, ARow, GridColor, CellRect);
    // From here on the rectangle is free of the vertical lines just drawn, so handlers and the
    // fill do not paint over them.
    ExcludeGrid(CellRect);

    // A handler that sets Handled takes over background and content; the grid lines are already
    // drawn. DoDrawCellBackground below replaces the fill only.
    bool Handled = false;
    DoDrawCell(C, ACol, ARow, CellRect, QString(), nullptr, State, Handled);
    if (Handled)
        return;
    bool DefaultDrawing = true;
    DoDrawCellBackground(C, ACol, ARow, CellRect, State, DefaultDrawing);
    if (Render)
        PrepareCellRender(ACol, ARow, Render);
    if (DefaultDrawing && !ColorUnset(CellColor))
        C.fillRect(CellRect, ColorToQColor(CellColor));
    const TKDrawingOptions Drawing = Col->DrawingOptions();
    QString AText;
    QObject *AData = nullptr;
    // In normal mode the renderer draws alone; in custom mode the renderer draws and the event
    // adds to it; in any other mode the event alone draws, with an empty text. PrepareCellCanvas
    // decides whether there is content to render.
    if (Drawing == kdoNormal || Drawing == kdoCustom) {
        if (PrepareCellCanvas(ACol, ARow, AData, AText, State) && Render)
            Render->Paint(C, ARow, CellRect, AText, AData);
    }
    if (Drawing != kdoNormal)
        DoCustomDrawCell(C, ACol, ARow, CellRect, AText, AData, State);
}

void TKCustomGridControl::DrawEmptyCell(int ACol, int ARow)
{
    TKCustomColumn *Col = Columns()->GetItem(ACol);
    if (!Col || !FCanvas)
        return;
    QPainter &C = *FCanvas;
    TKStyleRender *St = ActiveStyle();
    TColor CellColor = Col->Color();
    // The column's own colour comes first, then the style's, then the grid's, the same fallback a
    // filled cell has.
    if (ColorUnset(CellColor))
        CellColor = St->GridColor();
    if (ColorUnset(CellColor))
        CellColor = FColor;
    if (FAppearanceOptions.Contains(kaoIndicateSortedColumn) && Col->Sorted())
        CellColor = BlendColors(clBlack, CellColor, 10);
    // With lines on active rows only, the lines of empty rows take the cell's colour and so cannot
    // be seen, while the spacing stays the same.
    TColor LineColor = FGridLinesStyle == klsActiveRows ? CellColor : FGridLinesColor;
    QRect R = GetCellRect(ACol, ARow);
    if (FOptions.Contains(kgoGrid))
        DrawCellGrid(ACol, ARow, LineColor, R);
    ExcludeGrid(R);
    DoCellColoring(ACol, ARow, {kcsEmpty}, CellColor, LineColor);
    bool DefaultDrawing = true;
    DoDrawCellBackground(C, ACol, ARow, R, {kcsEmpty}, DefaultDrawing);
    if (DefaultDrawing && !ColorUnset(CellColor))
        C.fillRect(R, ColorToQColor(CellColor));
}

void TKCustomGridControl::DrawCellGrid(int ACol, int ARow, TColor GridColor, const QRect &R)
{
    QPainter &C = *FCanvas;
    const int L = R.x(), T = R.y(), Rt = RectRight(R), B = RectBottom(R);
    // In the framed style the last row's bottom line and the right line of the rightmost column
    // turn black and close the frame; the other lines keep the given colour.
    const bool Framed = FGridLinesStyle == klsFramed;
    // A space of 0 means that the line is not drawn, so the same settings decide geometry and
    // drawing. The horizontal lines lie outside R, in the rows reserved above and below; the
    // vertical ones lie on its first and last pixel column, which ExcludeGrid takes off
    // afterwards.
    if (FGridSpace[klpBottom] > 0) {
        const TColor Line = Framed && ARow == RowCount() - 1 ? clBlack : GridColor;
        C.fillRect(QRect(L, B, Rt + 1 - L, 1), ColorToQColor(Line));
    }
    if (FGridSpace[klpTop] > 0)
        C.fillRect(QRect(L, T - 1, Rt + 1 - L, 1), ColorToQColor(clBtnHighlight));
    if (FGridSpace[klpLeft] > 0)
        C.fillRect(QRect(L, T - 1, 1, B + 2 - T), ColorToQColor(clBtnHighlight));
    if (FGridSpace[klpRight] > 0) {
        TColor Line = GridColor;
        if (Framed && RowExist(ARow)) {
            TKCustomColumn *Col = Columns()->GetItem(ACol);
            if (Col && Col->Location() == kclRightSide)
                Line = clBlack;
        }
        C.fillRect(QRect(Rt - 1, T - 1, 1, B + 2 - T), ColorToQColor(Line));
    }
}

void TKCustomGridControl::DrawFocusRect()
{
    if (!FAppearanceOptions.Contains(kaoDrawFocusRect) || !FCanvas)
        return;
    const int Row = CurrentRow();
    // No frame without the focus, for a row scrolled off above, or while the current cell lies
    // outside the grid.
    if (!CellBounds(FCurrentColumn, Row) || Row < FFirstRow || RowCount() == 0 || !Focused())
        return;
    const QRect Body = GetBodyRect();
    QRect R;
    // With row selection and a hidden cell focus the frame goes around the whole row; otherwise it
    // goes around the current cell, whose left edge is kept right of the fixed columns.
    if (FOptions.Contains(kgoSelectRow) && FAppearanceOptions.Contains(kaoHideFocus)) {
        const int H = HorzOffset();
        const QRect Row_ = GetRowRect(Row);
        R = RectFromEdges(qMax(Body.x() - H, Body.x()), Row_.y(),
                          Body.x() + Columns()->ClientWidth() - H - FGridSpace[klpRight],
                          RectBottom(Row_) - FGridSpace[klpBottom]);
    } else {
        R = GetCellRect(FCurrentColumn, Row);
        TKCustomColumn *Col = Columns()->GetItem(FCurrentColumn);
        if (Col && Col->Position() >= FixedCols())
            R.setLeft(qMax(R.left(), GetScrollRect().x()));
        ExcludeGrid(R);
    }
    if (!R.intersects(Body))
        return;
    DrawFocusFrame(*FCanvas, R, FAppearanceOptions.Contains(kaoAlphaBlendedSelection));
}

void TKCustomGridControl::PostDrawCells()
{
    if (!OnPostDrawCell || !FCanvas)
        return;
    const QRect Body = GetBodyRect();
    const int Count = RowCount();
    const bool ScrollsDataSet = GetScrollsDataSet();
    TKColumns *Cols = Columns();
    int Top = Body.y();
    // Walks the rows exactly as PaintRows does: hidden rows take no room, empty ones take the
    // default height, and rows cut off in a data set grid are skipped. A change to the row pitch
    // there has to be made here too, or the handler's drawing slips off its cells.
    for (int R = FFirstRow; Top < RectBottom(Body); ++R) {
        if (R >= Count) {
            Top += FRowHeight + FGridSpace[klpTopBottom];
            continue;
        }
        if (!GetRowVisible(R))
            continue;
        const int H = GetRowHeights(R);
        FPaintRow = R;
        FPaintRowTop = Top + FGridSpace[klpTop];
        if (!(ScrollsDataSet && Top + FGridSpace[klpTop] + H > RectBottom(Body))) {
            for (int P = 0; P < Cols->Count(); ++P) {
                TKCustomColumn *Col = Cols->GetPositionItem(P);
                if (!ColumnInView(Col))
                    continue;
                const int ACol = Col->Index();
                OnPostDrawCell(this, *FCanvas, ACol, R, GetCellRect(ACol, R), GetActualCellColor(ACol, R),
                               GetCellState(ACol, R));
            }
        }
        Top += H + FGridSpace[klpTopBottom];
    }
    FPaintRow = -1;
}

// ---- Cell names ----------------------------------------------------------------------------------------

namespace {
// A cell name as text; numbers as their digits.
QString NameText(const QVariant &V)
{
    return V.toString();
}

bool NameToInt(const QVariant &V, int &Value)
{
    // Whole number types are converted directly; anything else has to read as a whole number in
    // text form, with spaces around it allowed. " 3 " gives 3, while 2.5 is refused.
    bool Ok = false;
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        Value = V.toInt(&Ok);
        return Ok;
    default:
        Value = V.toString().trimmed().toInt(&Ok);
        return Ok;
    }
}
} // namespace

QPoint TKCustomGridControl::ResolveCellName(const QVariant &ACol, const QVariant &ARow) const
{
    // The words First, Last and Selected are tried first, without regard to case, and a number
    // last. The answer is not checked against the grid, so "Last" in an empty grid gives -1 and
    // the callers test the bounds. A name that fits nothing raises an exception naming the grid.
    const QString GridClass = QString::fromLatin1(metaObject()->className());
    int Row = 0;
    const QString RowName = NameText(ARow);
    if (RowName.compare(QLatin1String("First"), Qt::CaseInsensitive) == 0)
        Row = 0;
    else if (RowName.compare(QLatin1String("Last"), Qt::CaseInsensitive) == 0)
        Row = RowCount() - 1;
    else if (RowName.compare(QLatin1String("Selected"), Qt::CaseInsensitive) == 0)
        Row = CurrentRow();
    else if (!NameToInt(ARow, Row))
        throw Exception(QStringLiteral("Invalid Row name '%1' for '%2:%3'.").arg(RowName, GridClass, objectName()));

    int Col = 0;
    // A column's name is looked up before the text is read as a number, so a column that is named
    // with digits is found by its name and not by its index.
    const QString ColName = NameText(ACol);
    if (ColName.compare(QLatin1String("First"), Qt::CaseInsensitive) == 0)
        Col = 0;
    else if (ColName.compare(QLatin1String("Last"), Qt::CaseInsensitive) == 0)
        Col = Columns()->Count() - 1;
    else if (ColName.compare(QLatin1String("Selected"), Qt::CaseInsensitive) == 0)
        Col = FCurrentColumn;
    else if (TKCustomColumn *C = Columns()->GetColumn(ColName))
        Col = C->Index();
    else if (!NameToInt(ACol, Col))
        throw Exception(
            QStringLiteral("Invalid Columnname '%1' for '%2:%3'.").arg(ColName, GridClass, objectName()));
    return QPoint(Col, Row);
}

QString TKCustomGridControl::CellsByName(const QVariant &ACol, const QVariant &ARow)
{
    const QPoint P = ResolveCellName(ACol, ARow);
    // A name that resolves outside the grid (an empty grid's "Last") reads nothing.
    return CellBounds(P.x(), P.y()) ? GetCells(P.x(), P.y()) : QString();
}

void TKCustomGridControl::SetCellsByName(const QVariant &ACol, const QVariant &ARow, const QString &Value)
{
    // An unknown name raises an exception here as well, but a name that resolves to a place
    // outside the grid is ignored without writing.
    const QPoint P = ResolveCellName(ACol, ARow);
    if (CellBounds(P.x(), P.y()))
        SetCells(P.x(), P.y(), Value);
}

// ---- Layout files -------------------------------------------------------------------------------------

namespace {
// The layout file: sections and keys keep the order in which they were
// first written, so a saved layout always reads the same way. Sections and
// keys match without regard to case.
class TLayoutIniFile
{
public:
    explicit TLayoutIniFile(const QString &FileName) : FFileName(FileName)
    {
        // A file that is not there yet is an empty layout, not an error; one that exists but
        // cannot be opened raises EFOpenError.
        QFile F(FileName);
        if (!F.exists())
            return;
        if (!F.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
        const QString Text = QString::fromUtf8(F.readAll());
        TSection *Current = nullptr;
        for (QString Line : Text.split(QLatin1Char('\n'))) {
            if (Line.endsWith(QLatin1Char('\r')))
                Line.chop(1);
            // The trimmed copy serves to recognise the kind of line; the value is later taken from
            // the untrimmed line, so its spaces survive.
            const QString T = Line.trimmed();
            if (T.isEmpty())
                continue;
            if (T.startsWith(QLatin1Char('[')) && T.endsWith(QLatin1Char(']'))) {
                // Section may append to FSections and so move its elements; the pointer is good
                // until the next call and is replaced with each heading. A heading that comes
                // twice continues the first section.
                Current = &Section(T.mid(1, T.size() - 2));
                continue;
            }
            // Entries before the first heading and comment lines are not kept, so they are gone
            // after the next UpdateFile.
            if (!Current || T.startsWith(QLatin1Char(';')))
                continue;
            // The first equals sign divides the line: A=b=c gives the key A with the value b=c.
            const int Eq = Line.indexOf(QLatin1Char('='));
            if (Eq < 0)
                continue;
            Current->Keys.append({Line.left(Eq).trimmed(), Line.mid(Eq + 1)});
        }
    }

    QString ReadString(const QString &Section, const QString &Key, const QString &Default) const
    {
        // The first matching key wins. WriteString replaces that same first one, so a doubled key
        // in a file still reads back what was written last.
        for (const TSection &S : FSections)
            if (S.Name.compare(Section, Qt::CaseInsensitive) == 0)
                for (const auto &K : S.Keys)
                    if (K.first.compare(Key, Qt::CaseInsensitive) == 0)
                        return K.second;
        return Default;
    }
    int ReadInteger(const QString &Section, const QString &Key, int Default) const
    {
        bool Ok = false;
        // A missing key and a text that is no number both lead to the default, so a damaged entry
        // does not raise.
        const int V = ReadString(Section, Key, QString()).trimmed().toInt(&Ok);
        return Ok ? V : Default;
    }
    bool ReadBool(const QString &Section, const QString &Key, bool Default) const
    {
        return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
    }

    void WriteString(const QString &SectionName, const QString &Key, const QString &Value)
    {
        // Replaces in place or appends at the end, which is what keeps the order of the file
        // stable from one save to the next.
        TSection &S = Section(SectionName);
        for (auto &K : S.Keys)
            if (K.first.compare(Key, Qt::CaseInsensitive) == 0) {
                K.second = Value;
                return;
            }
        S.Keys.append({Key, Value});
    }
    void WriteInteger(const QString &Section, const QString &Key, int Value)
    {
        WriteString(Section, Key, QString::number(Value));
    }
    void WriteBool(const QString &Section, const QString &Key, bool Value)
    {
        WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void UpdateFile() const
    {
        // Sections are separated by an empty line and all lines end in CR LF; the constructor
        // reads both back.
        QByteArray Out;
        for (int I = 0; I < FSections.size(); ++I) {
            if (I > 0)
                Out += "\r\n";
            Out += '[' + FSections[I].Name.toUtf8() + "]\r\n";
            for (const auto &K : FSections[I].Keys)
                Out += K.first.toUtf8() + '=' + K.second.toUtf8() + "\r\n";
        }
        // QSaveFile writes beside the target and swaps on commit, so a failed write leaves the
        // former layout as it was.
        QSaveFile F(FFileName);
        if (!F.open(QIODevice::WriteOnly) || F.write(Out) != Out.size() || !F.commit())
            throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, F.errorString()));
    }

private:
    struct TSection
    {
        QString Name;
        QList<QPair<QString, QString>> Keys;
    };
    TSection &Section(const QString &Name)
    {
        for (TSection &S : FSections)
            if (S.Name.compare(Name, Qt::CaseInsensitive) == 0)
                return S;
        FSections.append({Name, {}});
        return FSections.last();
    }

    QString FFileName;
    QList<TSection> FSections;
};

// These names are the section headings in files users already have; a changed one would make the
// stored values unreadable as missing keys.
const QString SCommon = QStringLiteral("Common");
const QString SSortKind = QStringLiteral("Columns Sort Kind");
const QString SVisible = QStringLiteral("Visible Columns");
const QString SSorted = QStringLiteral("Sorted");
const QString SPositions = QStringLiteral("Positions");
const QString SSizes = QStringLiteral("Columns Sizes");

QString ColumnKey(int Index)
{
    // The key is built from the column's index in the collection, not from its position on screen,
    // so moving a column does not change which entry belongs to it.
    return QStringLiteral("Column") + QString::number(Index);
}

void WriteFileBytes(const QString &FileName, const QByteArray &Bytes)
{
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size() || !F.commit())
        throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, F.errorString()));
}

QString HtmlEscaped(const QString &Text)
{
    // Escapes the four characters that could end a text or an attribute early, in a single pass,
    // so an ampersand produced here is not escaped again.
    QString R;
    R.reserve(Text.size());
    for (const QChar C : Text) {
        switch (C.unicode()) {
        case '&':
            R += QLatin1String("&amp;");
            break;
        case '<':
            R += QLatin1String("&lt;");
            break;
        case '>':
            R += QLatin1String("&gt;");
            break;
        case '"':
            R += QLatin1String("&quot;");
            break;
        default:
            R += C;
        }
    }
    return R;
}
} // namespace

void TKCustomGridControl::SaveToIni(const QString &FileName)
{
    // The existing file is read first and then overwritten key by key, so sections and keys that
    // do not belong to this layout are kept.
    TLayoutIniFile Ini(FileName);
    Ini.WriteInteger(SCommon, QStringLiteral("ColumnsCount"), Columns()->Count());
    for (int I = 0; I < Columns()->Count(); ++I) {
        const TKCustomColumn *C = Columns()->GetItem(I);
        const QString Key = ColumnKey(I);
        Ini.WriteString(SSortKind, Key,
                        C->SortKind() == kskAscending ? QStringLiteral("Ascending") : QStringLiteral("Descending"));
        Ini.WriteBool(SVisible, Key, C->Visible());
        Ini.WriteBool(SSorted, Key, C->Sorted());
        Ini.WriteInteger(SPositions, Key, C->Position());
        Ini.WriteInteger(SSizes, Key, C->Width());
    }
    Ini.UpdateFile();
}

void TKCustomGridControl::LoadFromIni(const QString &FileName)
{
    const TLayoutIniFile Ini(FileName);
    for (int I = 0; I < Columns()->Count(); ++I) {
        TKCustomColumn *C = Columns()->GetItem(I);
        const QString Key = ColumnKey(I);
        // Missing entries give an ascending, visible, unsorted column at its own index with a
        // width of 80. The sort kind is set before the sorted flag, because setting that flag
        // starts the sort with the kind it finds.
        const QString Kind = Ini.ReadString(SSortKind, Key, QStringLiteral("Ascending"));
        C->SetSortKind(Kind == QLatin1String("Ascending") ? kskAscending : kskDescending);
        C->SetVisible(Ini.ReadBool(SVisible, Key, true));
        C->SetSorted(Ini.ReadBool(SSorted, Key, false));
        // A position from a layout of a wider grid is ignored, not raised.
        const int Position = Ini.ReadInteger(SPositions, Key, I);
        if (Position >= 0 && Position < Columns()->Count())
            C->SetPosition(Position);
        C->SetWidth(Ini.ReadInteger(SSizes, Key, 80));
    }
}

bool TKCustomGridControl::LoadStoredWidths(const QString &FileName)
{
    // All widths are read and checked before the first one is applied; a single bad entry refuses
    // the whole file and leaves the columns untouched.
    QList<int> Widths;
    try {
        const TLayoutIniFile Ini(FileName);
        // A layout of other columns (an older or a wider screen) says nothing of these.
        if (Ini.ReadInteger(SCommon, QStringLiteral("ColumnsCount"), -1) != Columns()->Count())
            return false;
        for (int I = 0; I < Columns()->Count(); ++I) {
            const int W = Ini.ReadInteger(SSizes, ColumnKey(I), -1);
            if (W < 8 || W > 10000) // missing or damaged
                return false;
            Widths << W;
        }
    } catch (const Exception &) {
        return false; // unreadable: the grid keeps its own widths
    }
    for (int I = 0; I < Widths.size(); ++I)
        Columns()->GetItem(I)->SetWidth(Widths[I]);
    return true;
}

void TKCustomGridControl::ApplyUserLayout()
{
    // The file's name is asked for once; without an answer it stays empty, and the grid neither
    // loads nor saves a layout.
    if (!FLayoutAsked) {
        FLayoutAsked = true;
        FLayoutFile = Seams::Call(GridLayoutFileSeam, [](const TKCustomGridControl *) { return QString(); }, this);
        // Widths kept for the user are widths the user can drag.
        if (!FLayoutFile.isEmpty() && FOptions.Contains(kgoHeader))
            FOptions.Include(kgoColumnResizing);
    }
    if (FLayoutFile.isEmpty() || !QFile::exists(FLayoutFile)) {
        // Settled means that paintEvent stops asking. As long as it is not set, each paint queues
        // another try, which is what lets a screen add columns after its first paint.
        FLayoutSettled = true;
        return;
    }
    if (LoadStoredWidths(FLayoutFile)) {
        FLayoutSettled = true;
        // From here on the content fitting leaves the widths alone, and SaveLayout is allowed to
        // write.
        FUserWidths = true;
        return;
    }
    // Columns a screen adds once its rows are known may still make the file
    // fit; with rows shown the grid has all it will have.
    if (RowCount() > 0)
        FLayoutSettled = true;
}

void TKCustomGridControl::ColumnWidthDragged()
{
    // A drag makes the present widths the user's own: fitting and filling stop, and a stored file
    // still waiting to be read can no longer replace them.
    FUserWidths = true;
    FLayoutSettled = true;
    SaveLayout();
}

void TKCustomGridControl::SaveLayout()
{
    if (!FUserWidths || FLayoutFile.isEmpty())
        return;
    // A lost preference is not worth interrupting the user for.
    if (!QDir().mkpath(QFileInfo(FLayoutFile).absolutePath())) {
        qWarning("Cannot make the folder of the grid layout file \"%s\"", qUtf8Printable(FLayoutFile));
        return;
    }
    try {
        SaveToIni(FLayoutFile);
    } catch (const Exception &E) {
        qWarning("%s", qUtf8Printable(E.Message()));
    }
}

// ---- HTML and delimited text --------------------------------------------------------------------------

void TKCustomGridControl::SaveToHTML(const QString &FileName)
{
    static const QString FontLine = QStringLiteral(
        "<font color=\"#000000\" face=\"Verdana, Tahoma, Arial, Helvetica, sans-serif\" style=\"font-size: 10px\">");
    QStringList L;
    L << QStringLiteral("<html><head><meta charset=\"utf-8\"/></head><body><table width=\"100%\" cellspacing=\"0\" "
                        "cellpadding=\"1\" border=\"1\" style=\"border-collapse: collapse; border: 1px solid "
                        "#666666\">");
    // Visible columns in display order, so the page shows what the screen shows; SaveToTextFile
    // below goes by index instead.
    QList<TKCustomColumn *> Shown;
    for (int P = 0; P < Columns()->Count(); ++P)
        if (TKCustomColumn *C = Columns()->GetPositionItem(P); C->Visible())
            Shown.append(C);
    L << QStringLiteral("<tr>");
    for (TKCustomColumn *C : Shown) {
        L << QStringLiteral("<td bgcolor=\"#ffffff\" width=\"%1\">").arg(C->Width()) << FontLine
          << QStringLiteral("<b>") << HtmlEscaped(C->Header()->Caption()) << QStringLiteral("</b>")
          << QStringLiteral("</font>") << QStringLiteral("</td>");
    }
    L << QStringLiteral("</tr>");
    const int Count = RowCount();
    for (int R = 0; R < Count; ++R) {
        L << QStringLiteral("<tr>");
        for (TKCustomColumn *C : Shown) {
            // The cell's own colour is taken, not the one from GetActualCellColor, so selection,
            // highlight and focus do not end up in the page.
            TColor Color = GetCellColor(C->Index(), R);
            if (Color == clNone || Color == clDefault)
                Color = clWindow;
            const QString Align = C->Alignment() == taRightJustify ? QStringLiteral("right")
                                  : C->Alignment() == taCenter     ? QStringLiteral("center")
                                                                   : QStringLiteral("left");
            // The first arg call fills in %1 and %2 in one pass, the second the remaining %3 with
            // the width.
            L << QStringLiteral("<td bgcolor=\"%1\" align=\"%2\" width=\"%3\">")
                     .arg(ColorToHTMLColor(Color).toLower(), Align)
                     .arg(C->Width())
              << FontLine << HtmlEscaped(GetCells(C->Index(), R)) << QStringLiteral("</font>")
              << QStringLiteral("</td>");
        }
        L << QStringLiteral("</tr>");
    }
    L << QStringLiteral("</table>") << QStringLiteral("</body></html>");
    WriteFileBytes(FileName, (L.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
}

QString TKCustomGridControl::QuoteTextField(const QString &Text, QChar Separator)
{
    // Quotes are doubled, and a text that holds a quote, a separator or a line break is put in
    // quotes: 5" pipe becomes "5"" pipe". A plain text comes back unchanged. LoadFromTextFile
    // undoes exactly this.
    QString R = Text;
    R.replace(QLatin1String("\""), QLatin1String("\"\""));
    if (Text.contains(Separator) || Text.contains(QLatin1Char('"')) || Text.contains(QLatin1Char('\n')) ||
        Text.contains(QLatin1Char('\r')))
        R = QLatin1Char('"') + R + QLatin1Char('"');
    return R;
}

void TKCustomGridControl::SaveToTextFile(const QString &FileName, QChar Separator, TKEncodingKind EncodingKind)
{
    // Writes all columns by index, hidden ones included, and no caption line, so LoadFromTextFile
    // can put each value back by its place in the line.
    QString Text;
    const int Count = RowCount(), Cols = Columns()->Count();
    for (int R = 0; R < Count; ++R) {
        for (int C = 0; C < Cols; ++C) {
            if (C > 0)
                Text += Separator;
            Text += QuoteTextField(GetCells(C, R), Separator);
        }
        Text += QLatin1String("\r\n");
    }
    QByteArray Bytes;
    // The two Unicode kinds begin with their byte order mark, by which LoadFromTextFile tells them
    // apart; the ANSI text carries none.
    switch (EncodingKind) {
    case kekUnicode:
        Bytes = TEncoding::Unicode()->GetPreamble() + TEncoding::Unicode()->GetBytes(Text);
        break;
    case kekUnicodeBigEndian:
        Bytes = TEncoding::BigEndianUnicode()->GetPreamble() + TEncoding::BigEndianUnicode()->GetBytes(Text);
        break;
    default:
        // The 8-bit code page programs that read ANSI text expect.
        Bytes = TEncoding::ANSI()->GetBytes(Text);
        break;
    }
    WriteFileBytes(FileName, Bytes);
}

void TKCustomGridControl::LoadFromTextFile(const QString &FileName, QChar Separator)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    // The file is read whole before the grid is cleared, so a file that cannot be opened leaves
    // the rows as they are.
    const QByteArray Bytes = F.readAll();
    F.close();
    ClearRows(true);

    QString Text;
    // The mark is cut off before decoding, so it does not turn up as a character in the first
    // cell.
    if (Bytes.startsWith("\xFF\xFE"))
        Text = TEncoding::Unicode()->GetString(Bytes.mid(2));
    else if (Bytes.startsWith("\xFE\xFF"))
        Text = TEncoding::BigEndianUnicode()->GetString(Bytes.mid(2));
    else if (Bytes.startsWith("\xEF\xBB\xBF"))
        Text = QString::fromUtf8(Bytes.mid(3));
    else {
        // UTF-8 without a mark where it reads as such, else the ANSI code page.
        QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        Text = Utf8.decode(Bytes);
        if (Utf8.hasError())
            Text = TEncoding::ANSI()->GetString(Bytes);
    }

    // Row is -1 until a row has been accepted and then counts only accepted ones. Quotes counts
    // the quote characters of the current value: an odd number means that the text is inside
    // quotes, where separators and line ends are ordinary characters.
    int Row = -1, Col = 0, Quotes = 0;
    bool NewLine = true, RowRefused = false;
    QString Field;
    auto StoreField = [&] {
        // A row is added when the first value of its line is stored, not when the former line
        // ends, so a line end at the very end of the file does not leave an empty row behind.
        if (NewLine) {
            NewLine = false;
            Col = 0;
            // A refused row is skipped; its values go nowhere.
            RowRefused = !AddRow(1, nullptr, false);
            if (!RowRefused)
                ++Row;
        }
        if (!RowRefused && Row >= 0)
            SetCells(Col, Row, Field);
        ++Col;
        Field.clear();
        Quotes = 0;
    };
    for (const QChar Ch : Text) {
        // Decided before the character is handled, so a quote that opens or closes the value takes
        // effect with the next character.
        const bool Inside = Quotes % 2 == 1;
        if (Ch == Separator && !Inside) {
            StoreField();
        } else if (Ch == QLatin1Char('"')) {
            ++Quotes;
            // Opening and closing quotes are dropped, and a doubled one yields one. In "a""b" the
            // third quote finds the text a and is kept, giving a"b. In """a" the text is still
            // empty at the third quote, and the test for 3 keeps it, giving "a.
            if (Quotes % 2 == 1 && (!Field.isEmpty() || Quotes == 3))
                Field += Ch;
        } else if (Ch == QLatin1Char('\n') && !Inside) {
            // The last value of the line is stored before NewLine is set, because StoreField
            // starts a new row when it finds that flag.
            StoreField();
            NewLine = true;
        } else if (Ch == QLatin1Char('\r') && !Inside) {
            // Line ends are CR LF; the CR outside a value means nothing.
        } else {
            // Line breaks inside a quoted value belong to the value.
            Field += Ch;
        }
    }
    // A last line without a line end still holds its final value here; after a proper line end the
    // text is empty and nothing is added.
    if (!Field.isEmpty())
        StoreField();
}
