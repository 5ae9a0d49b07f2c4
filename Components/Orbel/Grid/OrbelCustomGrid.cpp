/*
 * Turns window events into grid actions: moving the current cell, starting edits, searching as you
 * type, resizing and dragging columns and rows, showing hints and scrolling. The Qt event handlers
 * convert modifiers and positions and hand over to KeyDown, KeyPress, MouseDown, MouseMove,
 * MouseUp and WheelStep, which find the part of the grid concerned through the hit tests near the
 * top. A press records what was hit in FGridState and in the pressed column, row and point; moves
 * read that state, and the release, the drop or ResetMouseStates clears it. Guides and markers are
 * not drawn at once: the handlers invalidate narrow strips and paintEvent draws from the recorded
 * state. Hit tests work in viewport pixels, while the drag box, arrows and hint window are placed
 * in screen coordinates.
 */
#include "Grid/OrbelCustomGrid.h"
#include "Finally.h"

#include "Colors.h"
#include "DisplayScale.h"
#include "Editors/OrbelEdit.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelTimer.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelColumnDragBox.h"
#include "Grid/OrbelRenders.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
// Qt reports Shift+Tab as Key_Backtab, so testing Key_Tab alone would let the backward move slip
// past the grid.
bool IsHorzMoveKey(int Key)
{
    return Key == Qt::Key_Tab || Key == Qt::Key_Backtab;
}
} // namespace

QCursor KGridCursor(int Number)
{
    switch (Number) {
    case crKGridHorzSplit:
        return QCursor(Qt::SplitHCursor);
    case crKGridColumnNoDrag:
        return QCursor(Qt::ForbiddenCursor);
    case crKGridVertSplit:
        return QCursor(Qt::SplitVCursor);
    case crKGridIndicatorSelect:
        return QCursor(Qt::PointingHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// ---- TKGridHintWindow -------------------------------------------------------------------------

TKGridHintWindow::TKGridHintWindow(QWidget *Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Showing the hint must not activate it: a change of activation reaches the grid's
    // changeEvent, which resets all mouse states when its window is no longer the active one.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A text-fit hint lies right over the cell it explains, so mouse input is meant for the grid
    // below it; a leave event there would hide the hint again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// Measures the wrapped text and returns a rectangle at the origin, which callers move into place.
// A MaxWidth of zero or less counts as 1. The margins match those paintEvent takes off again: text
// of 100 x 16 gives 108 x 20, which is 4 pixels left and right and 2 above and below.
QRect TKGridHintWindow::CalcHintRect(int MaxWidth, const QString &AText) const
{
    const QFontMetrics M(font());
    QRect R = M.boundingRect(QRect(0, 0, qMax(1, MaxWidth), 100000), Qt::TextWordWrap | Qt::AlignLeft, AText);
    // Room for the border and a little air around the text.
    return QRect(0, 0, R.width() + 8, R.height() + 4);
}

void TKGridHintWindow::ActivateHint(const QRect &Rect, const QString &AText)
{
    FText = AText;
    setGeometry(Rect);
    show();
    // When the hint is already visible with the same geometry, neither setGeometry nor show causes
    // a repaint, so the new text needs its own update.
    update();
}

void TKGridHintWindow::ReleaseHandle()
{
    hide();
    FText.clear();
}

void TKGridHintWindow::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(Color));
    P.setPen(ColorToQColor(clInfoText));
    P.drawText(rect().adjusted(4, 2, -4, -2), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, FText);
    P.setPen(ColorToQColor(clWindowFrame));
    P.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the given width and height,
    // hence the minus 1 to keep the right and bottom edges inside the window.
    P.drawRect(0, 0, width() - 1, height() - 1);
}

// ---- Creation --------------------------------------------------------------------------------

TKCustomGrid::TKCustomGrid(QWidget *Parent) : TKCustomGridControl(Parent)
{
    FDownDragArrow = new TKDragArrow(this);
    FDownDragArrow->SetArrowKind(kakDown);
    FUpDragArrow = new TKDragArrow(this);
    FUpDragArrow->SetArrowKind(kakUp);
    FHintWindow = new TKGridHintWindow(this);
    FColumnDragBox = new TKColumnDragBox(this);
    FColumnDragBox->OnDragBoxMove = [this](QObject *, int X, int Y) { ColumnDragBoxMove(X, Y); };
    FColumnDragBox->OnDragBoxDrop = [this](QObject *, int X, int Y) { ColumnDragBoxDrop(X, Y); };
    // Ends a typed search word: the handler empties the buffer and turns its own timer off, so it
    // fires once per pause. KeyPress restarts it with each searched key.
    FSearchTimer = new TKTimer(500, [this](QObject *) {
        FSearchBuffer.clear();
        FSearchTimer->SetEnabled(false);
    });
    // Hover, hints and the resize cursors depend on moves made with no button down, which Qt
    // delivers only with tracking on.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    HorzScrollBar()->SetSmallChange(5);
}

TKCustomGrid::~TKCustomGrid()
{
    // The timer is created without a parent and its handler captures this grid, so it has to go
    // before the grid does.
    delete FSearchTimer;
    FSearchTimer = nullptr;
}

// Creates a column owned by the grid's parent, or by the grid when it has none, and appends it. If
// adding it or setting its font throws, the column is deleted and the exception passes on, so the
// caller gets either a listed column or nothing.
TKCustomColumn *TKCustomGrid::AddColumn(TKColumnClass ColumnClass)
{
    TKCustomColumn *C = ColumnClass(parent() ? parent() : this);
    try {
        Columns()->AddColumn(C);
        if (C->ParentFont()) {
            C->SetFont(Font());
            // Set again after SetFont so that the column goes on following the grid's font,
            // whatever SetFont did to the flag; changeEvent relies on it for later font changes.
            C->SetParentFont(true);
        }
    } catch (...) {
        delete C;
        throw;
    }
    return C;
}

// Works as AddColumn does, with the same owner and the same clean-up on an exception, but places
// the column at Pos.
TKCustomColumn *TKCustomGrid::InsertColumn(TKColumnClass ColumnClass, int Pos)
{
    TKCustomColumn *C = ColumnClass(parent() ? parent() : this);
    try {
        Columns()->InsertColumn(C, Pos);
        if (C->ParentFont()) {
            C->SetFont(Font());
            C->SetParentFont(true);
        }
    } catch (...) {
        delete C;
        throw;
    }
    return C;
}

int TKCustomGrid::S(int Value) const
{
    return ScaleByFactor(Value, ScaleFactor());
}

// Pixels to take off a column's Left to get its place in the viewport. Columns at positions below
// FixedCols do not scroll and give 0, as does null. With HorzOffset 50, a scrolling column with
// Left 200 is found at 150.
int TKCustomGrid::ScrollOf(const TKCustomColumn *Column) const
{
    return Column && Column->Position() >= FixedCols() ? HorzOffset() : 0;
}

// ---- Properties -------------------------------------------------------------------------------

void TKCustomGrid::SetBorderColor(TColor Value)
{
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    update();
}

void TKCustomGrid::SetBorders(TBevelEdges Value)
{
    if (FBorders == Value)
        return;
    FBorders = Value;
    update();
}

// ---- Hit tests ------------------------------------------------------------------------------------

TKGridArea TKCustomGrid::GetAreaAtPos(const QPoint &P) const
{
    // The first match wins where rectangles overlap, in the order below. Header, input, footer and
    // indicator count only while their option is on; the body is tested regardless.
    const TKGridOptions O = Options();
    if (O.Contains(kgoHeader) && GetHeaderRect().contains(P))
        return kgaHeader;
    if (O.Contains(kgoInput) && GetInputRect().contains(P))
        return kgaInput;
    if (GetBodyRect().contains(P))
        return kgaBody;
    if (O.Contains(kgoFooter) && GetFooterRect().contains(P))
        return kgaFooter;
    if (O.Contains(kgoIndicator) && GetIndicatorRect().contains(P))
        return kgaIndicator;
    return kgaNone;
}

// Answers the column's Index, not its Position, as x and the row as y. Neither need be a real
// cell: x is -1 beside the columns, and y equals RowCount below the last row, so callers check the
// result before using it.
QPoint TKCustomGrid::GetCellAtPos(const QPoint &APoint) const
{
    TKCustomColumn *C = GetColumnAtPos(APoint);
    return QPoint(C ? C->Index() : -1, GetRowAtPos(APoint.x(), APoint.y()));
}

TKCustomColumn *TKCustomGrid::GetColumnAtPos(const QPoint &Point) const
{
    // Walks the columns by position, so fixed ones are met first and win over scrolled ones lying
    // under them. With a fixed column at 0 to 100 and the next at Left 100 with HorzOffset 50, x =
    // 80 falls in both and gives the fixed one. Both edges count as inside, so a shared edge pixel
    // belongs to the left column. The y coordinate plays no part.
    TKColumns *Cols = Columns();
    for (int P = 0; P < Cols->Count(); ++P) {
        TKCustomColumn *C = Cols->GetPositionItem(P);
        if (!C->Visible())
            continue;
        const int Sc = ScrollOf(C);
        if (C->Left() - Sc <= Point.x() && Point.x() <= C->Left() + C->Width() - Sc)
            return C;
    }
    return nullptr;
}

TKCustomColumn *TKCustomGrid::GetColumnSizeGripAtPos(int X, int) const
{
    TKColumns *Cols = Columns();
    for (int P = 0; P < Cols->Count(); ++P) {
        TKCustomColumn *C = Cols->GetPositionItem(P);
        if (!C->Visible() || C->Options().Contains(kcoFixedSize))
            continue;
        // The grip reaches from 3 pixels before the column's right edge to 2 past it: an edge at
        // 100 answers to 97 through 102. Hidden and fixed-size columns have no grip.
        const int E = C->Left() + C->Width() - ScrollOf(C);
        if (E - 3 <= X && X <= E + 2)
            return C;
    }
    return nullptr;
}

int TKCustomGrid::GetRowAtPos(int, int Y) const
{
    // Adds up row heights from FirstRow on, skipping hidden rows. A point above the body gives
    // FirstRow and one below the last shown row gives RowCount, which is not a valid row.
    const QRect Body = GetBodyRect();
    if (Y < Body.y())
        return FirstRow();
    const int Count = RowCount();
    int Top = Body.y();
    for (int R = FirstRow(); R < Count; ++R) {
        if (!GetRowVisible(R))
            continue;
        const int H = GetRowHeights(R);
        if (Top + H + GetGridSpace(klpTop) >= Y)
            return R;
        Top += H + GetGridSpace(klpTopBottom);
    }
    return Count;
}

int TKCustomGrid::GetRowSizeGripAtPos(int X, int Y) const
{
    // Rows are resized from the indicator strip alone, so a point to the right of it finds no
    // edge.
    const QRect Body = GetBodyRect();
    if (Y < Body.y() || Y >= RectBottom(Body) || X > IndicatorSize())
        return -1;
    const int Count = RowCount();
    int Top = Body.y();
    for (int R = FirstRow(); R < Count && Top < RectBottom(Body); ++R) {
        if (!GetRowVisible(R))
            continue;
        const int H = GetRowHeights(R);
        const int Bottom = Top + H + GetGridSpace(klpRight);
        // Three pixels count as the edge: with Bottom 60 these are 58, 59 and 60.
        if (Bottom - 3 < Y && Y < Bottom + 1)
            return R;
        Top += H + GetGridSpace(klpTopBottom);
    }
    return -1;
}

// Finds the gap between rows nearest to Y, given as the row the gap lies before; the lower half of
// a row gives the next one, so the result can equal RowCount. For row 4 at 100 with a height of
// 20, Y 110 gives 4 and Y 111 gives 5. Where Y meets no shown row the answer is Index.
int TKCustomGrid::GetNearestRow(int Index, int, int Y) const
{
    const QRect Body = GetBodyRect();
    const int Count = RowCount();
    int Top = Body.y();
    for (int R = FirstRow(); R < Count && Top < RectBottom(Body); ++R) {
        if (!GetRowVisible(R))
            continue;
        const int H = GetRowHeights(R) + GetGridSpace(klpTopBottom);
        if (Y >= Top && Y < Top + H)
            return Y > Top + H / 2 ? R + 1 : R;
        Top += H;
    }
    return Index;
}

// Answers the position Column would take if dropped at Point, ready for ChangePosition. Over no
// column, or over Column itself, that is its own position, meaning no move; a null Column gives
// -1.
int TKCustomGrid::GetNearestPosition(TKCustomColumn *Column, const QPoint &Point) const
{
    if (!Column)
        return -1;
    TKColumns *Cols = Columns();
    const int Own = Column->Position();
    TKCustomColumn *Previous = nullptr;
    for (int I = 0; I < Cols->Count(); ++I) {
        TKCustomColumn *P = Cols->GetPositionItem(I);
        // Hidden columns cannot be aimed at, but the moved column itself is still considered so
        // that its own place is recognised.
        if (!P->Visible() && P != Column)
            continue;
        const int Sc = ScrollOf(P);
        const int L = P->Left() - Sc, R = P->Left() + P->Width() - Sc;
        if (!(L <= Point.x() && Point.x() <= R)) {
            Previous = P;
            continue;
        }
        if (P == Column)
            return Own;
        const int PPos = P->Position();
        // The half of the target under the pointer decides on which side the column lands,
        // corrected for the gap it leaves behind. Moving position 1 over position 3 gives 3 on the
        // right half and the shown column before it, 2, on the left half. Moving 3 over 1 gives 1
        // on the left half and 2 on the right.
        const bool RightHalf = Point.x() >= L + P->Width() / 2;
        int Result = PPos;
        if (RightHalf && PPos >= Own)
            Result = PPos;
        else if (RightHalf && Own > PPos)
            Result = PPos + 1;
        else if (!RightHalf && PPos <= Own)
            Result = PPos;
        else if (!RightHalf && PPos > Own)
            Result = Previous ? Previous->Position() : PPos;
        // A scrolled column hidden under the fixed ones is no target.
        if (Result >= FixedCols() && PPos >= FixedCols() && L < GetBodyRect().x() + GetFixedWidth())
            return Own;
        return Result;
    }
    return Own;
}

// Compares the measured text width with the area the column's render leaves for text. The text
// must be strictly narrower to fit, a column that does not exist counts as fitting, and
// OnCheckTextFit has the last word.
bool TKCustomGrid::IsTextFit(int ACol, int ARow)
{
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C)
        return true;
    const int W = MeasureCellText(ACol, ARow);
    QRect R = GetCellRect(ACol, ARow);
    if (TKColumnRender *Render = C->Render())
        R = Render->GetTextRect(R);
    bool Fit = W < R.width();
    if (OnCheckTextFit)
        OnCheckTextFit(this, ACol, ARow, W, R, Fit);
    return Fit;
}

// ---- Searching, hints, arrows ----------------------------------------------------------------------

bool TKCustomGrid::SearchNext(int ColumnIndex, const QString &Value)
{
    const int Count = RowCount();
    if (Count == 0)
        return false;
    const QString Wanted = Value.toUpper();
    const int Current = CurrentRow();
    auto Matches = [&](int R) { return Cells(ColumnIndex, R).left(Value.size()).toUpper() == Wanted; };
    int Found = -1;
    for (int R = Current + 1; R < Count && Found < 0; ++R)
        if (Matches(R))
            Found = R;
    for (int R = 0; R <= Current && R < Count && Found < 0; ++R)
        if (Matches(R))
            Found = R;
    if (Found < 0)
        return false;
    SetCurrentRow(Found);
    ScrollToRow(Found);
    return true;
}

bool TKCustomGrid::ShowColumnHint(TKCustomColumn *AColumn, int X, int Y, int HintX, int HintY,
                                  const QString &Text)
{
    // The caller sets Position to khpHeader or khpFooter before calling; with another value
    // nothing is shown.
    if (FHintWindow->Position != khpHeader && FHintWindow->Position != khpFooter)
        return false;
    QRect R = FHintWindow->CalcHintRect(250, Text);
    R.moveTo(viewport()->mapToGlobal(QPoint(HintX, HintY)));
    QString T = Text;
    if (AColumn)
        AColumn->GetHint(X, Y, R, T);
    // Tested after the column's GetHint has been given the rectangle and text, so a hint left
    // empty there is not shown.
    if (T.isEmpty() || R.isEmpty())
        return false;
    FHintWindow->ActivateHint(R, T);
    return true;
}

void TKCustomGrid::HideHint()
{
    FHintWindow->ReleaseHandle();
    FHintWindow->Position = khpNone;
    // Forgetting the cell and the position lets ShowCellHint show the same cell's hint again later
    // instead of taking it for already shown.
    FHintCell = QPoint(-1, -1);
}

void TKCustomGrid::ShowCellHint(int ACol, int ARow, bool TextFit)
{
    const TKHintPosition Kind = TextFit ? khpTextFit : khpCellHint;
    // BodyMove comes here for each mouse move over the cell; returning early spares measuring and
    // placing a hint that is already up.
    if (FHintWindow->Position == Kind && FHintCell == QPoint(ACol, ARow) && FHintWindow->isVisible())
        return;
    const QString Text = TextFit ? GetCellDisplayText(ACol, ARow) : GetCellHint(ACol, ARow);
    const QRect Cell = GetCellRect(ACol, ARow);
    QRect R = FHintWindow->CalcHintRect(ClientWidth(), Text);
    // Keeps the hint at least as wide as the cell, so that a text-fit hint covers the cut-off text
    // below it.
    if (R.width() < Cell.width())
        R.setWidth(Cell.width());
    FHintWindow->Position = Kind;
    FHintWindow->Color = clInfoBk;
    if (TextFit) {
        // The full text lies over the cell.
        R.moveTo(viewport()->mapToGlobal(Cell.topLeft()) + QPoint(-1, 1));
    } else {
        // A plain cell hint stands to the right of the cell, starting 8 scaled pixels above its
        // top, and leaves the cell's own text readable.
        TKCustomColumn *C = Columns()->GetItem(ACol);
        const int W = C ? C->Width() : Cell.width();
        R.moveTo(viewport()->mapToGlobal(QPoint(Cell.x() + W, Cell.y() - S(8))));
    }
    FHintWindow->ActivateHint(R, Text);
    FHintCell = QPoint(ACol, ARow);
}

// Points the arrow pair at the edge where a dragged column would land. Going right, that is the
// far edge of the target, going left its near edge: from position 1 to 3 the arrows stand right of
// column 3, from 3 to 1 left of column 1. A target out of range, or the column's own place without
// UseSelf, hides them.
void TKCustomGrid::UpdateArrows(int CurPosition, int NewPosition, bool UseSelf)
{
    TKColumns *Cols = Columns();
    if (NewPosition < 0 || NewPosition >= Cols->Count()) {
        HideArrows();
        return;
    }
    TKCustomColumn *Target = Cols->GetPositionItem(NewPosition);
    int X;
    if (CurPosition == NewPosition) {
        if (!UseSelf) {
            HideArrows();
            return;
        }
        X = Target->Left();
    } else {
        const TKCustomColumn *Moving = CurPosition >= 0 && CurPosition < Cols->Count() ? Cols->GetPositionItem(CurPosition) : nullptr;
        const bool Right = CurPosition < NewPosition;
        if (Moving && Moving->Visible()) {
            const TKColumnLocation L = Target->Location();
            X = Right && (L == kclMiddle || L == kclRightSide) ? Target->Left() + Target->Width() : Target->Left();
        } else {
            X = Right ? Target->Left() + Target->Width() : Target->Left();
        }
    }
    // Left counts from the unscrolled start, so the scroll offset comes off before mapping to the
    // screen, where the arrow windows are placed.
    X -= ScrollOf(Target);
    const QPoint P = viewport()->mapToGlobal(QPoint(X, 0));
    // The down arrow ends 3 pixels above the viewport and the up arrow begins just under the
    // header, so the header lies between the two tips.
    FDownDragArrow->move(P.x() - 4, P.y() - FDownDragArrow->height() - 3);
    FUpDragArrow->move(P.x() - 4, P.y() + HeaderSize() + 1);
    FDownDragArrow->show();
    FUpDragArrow->show();
}

void TKCustomGrid::HideArrows()
{
    FDownDragArrow->hide();
    FUpDragArrow->hide();
}

// ---- Values and handlers --------------------------------------------------------------------------

QString TKCustomGrid::GetCellHint(int ACol, int ARow) const
{
    QString Text;
    // The event takes a non-const sender, hence the cast. Without a handler the text stays empty,
    // which BodyMove reads as no hint.
    if (OnGetCellHintText)
        OnGetCellHintText(const_cast<TKCustomGrid *>(this), ACol, ARow, Text);
    return Text;
}

// Gives the text as the cell shows it, after the column and DoCellFormatting have had their say.
// The colour and font are there because formatting takes them; just the text is kept.
QString TKCustomGrid::GetCellDisplayText(int ACol, int ARow)
{
    QString Text = Cells(ACol, ARow);
    TKCustomColumn *C = Columns()->GetItem(ACol);
    if (!C)
        return Text;
    Text = C->GetHintText(ARow, Text);
    TColor TextColor = GetActualCellFontColor(ACol, ARow);
    QFont Style = C->Font();
    DoCellFormatting(ACol, ARow, Text, TextColor, Style, GetCellState(ACol, ARow));
    return Text;
}

void TKCustomGrid::ApplyChanges()
{
    // The order matters: the typed value has to be applied while the edit is still running.
    ApplyEditing();
    EndEditing();
}

// Fills the column's handler with the cell it is to act for; its KeyPress and MouseDown are called
// after this has answered true. One handler serves the whole column, so place, text and callbacks
// are set anew each time. False means that DoBeforeEdit refused or that the column has no handler.
bool TKCustomGrid::PrepareColumnHandler(int ACol, int ARow, const QRect &Rect)
{
    bool Accept = true;
    DoBeforeEdit(ACol, ARow, Accept);
    if (!Accept)
        return false;
    TKCustomColumn *C = Columns()->GetItem(ACol);
    TKColumnHandler *H = C ? C->Handler() : nullptr;
    if (!H)
        return false;
    H->Col = ACol;
    H->Row = ARow;
    H->ClientRect = Rect;
    H->Text = Cells(ACol, ARow);
    H->ScaleFactor = ScaleFactor();
    H->OnChange = [this, H](QObject *) { ColumnHandlerChange(H); };
    H->OnExpand = [this, H](QObject *) { ColumnHandlerExpand(H); };
    SetupColumnHandler(H);
    return true;
}

// ---- Keyboard --------------------------------------------------------------------------------------

void TKCustomGrid::KeyDown(int &Key, TKShiftState Shift)
{
    // Passes the key on to OnKeyDown unless it was set to 0, the sign that it is used up.
    auto Inherited = [&] {
        if (OnKeyDown && Key != 0)
            OnKeyDown(this, Key, Shift);
    };
    // With no cell to move from, the key goes to the event handler alone.
    if (Columns()->Count() == 0 || RowCount() == 0) {
        Inherited();
        return;
    }
    // A page, End or Home key that finds no shown row to go to ends here.
    bool Moved = true;
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        TabKey(Key == Qt::Key_Backtab || Shift.Contains(ssShift));
        break;
    case Qt::Key_Escape:
        if (GridState().Contains(kgtColumnMoving)) {
            // Escape breaks off a column drag. Key becomes 0 so that keyPressEvent stops there and
            // leaves the event accepted, which keeps the Escape from also reaching the surrounding
            // dialog.
            ResetMouseStates();
            Key = 0;
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        Moved = PageKey(Key == Qt::Key_PageDown, Shift);
        break;
    case Qt::Key_End:
        Moved = EndKey(Shift);
        break;
    case Qt::Key_Home:
        HomeKey(Shift);
        break;
    case Qt::Key_Left:
        PriorCell(false);
        break;
    case Qt::Key_Right:
        NextCell(false);
        break;
    case Qt::Key_Up:
        PriorRow(Shift);
        break;
    case Qt::Key_Down:
        NextRow(Shift);
        break;
    default:
        break;
    }
    if (Moved)
        Inherited();
}

// Tab moves along the cells and off the grid past its first or last one.
void TKCustomGrid::TabKey(bool Back)
{
    TKCustomColumn *Current = Columns()->GetItem(CurrentColumn());
    const TKColumnLocation L = Current ? Current->Location() : kclAlone;
    if (Back) {
        // Going back stays in the grid unless the current cell is in the first row and its column
        // has none to its left. The focus change is queued so that it runs after this key event
        // has been dealt with.
        if (CurrentRow() > 0 || L == kclMiddle || L == kclRightSide)
            PriorCell(true);
        else
            QMetaObject::invokeMethod(this, [this] { focusNextPrevChild(false); }, Qt::QueuedConnection);
    } else {
        if (CurrentRow() != RowCount() - 1 || L == kclLeftSide || L == kclMiddle)
            NextCell(true);
        else
            QMetaObject::invokeMethod(this, [this] { focusNextPrevChild(true); }, Qt::QueuedConnection);
    }
}

// A page is as many shown rows as the body shows. False when no shown row lies that way.
bool TKCustomGrid::PageKey(bool Down, TKShiftState Shift)
{
    // True here means that the key still goes on to OnKeyDown although nothing moved.
    if (!Columns()->GetItem(CurrentColumn()))
        return true;
    const int Count = RowCount();
    const int Wanted = GetVisibleCount();
    int Walked = 0, Last = -1;
    // Counts shown rows and remembers the last one reached, so hidden rows do not shorten a page.
    // From row 10 with a page of 5 and row 12 hidden, the walk is 11, 13, 14, 15, 16 and ends on
    // 16. Near the end of the grid it stops on the last shown row instead.
    for (int R = CurrentRow() + (Down ? 1 : -1); R >= 0 && R < Count && Walked < Wanted; R += Down ? 1 : -1) {
        if (!GetRowVisible(R))
            continue;
        ++Walked;
        Last = R;
    }
    if (Last < 0)
        return false;
    if (SelectCell(CurrentColumn(), Last, Shift))
        ScrollToRow(CurrentRow());
    return true;
}

// End goes to the last column, with Ctrl (or where rows are selected without
// a focused cell) to the last shown row. False when no row is shown.
bool TKCustomGrid::EndKey(TKShiftState Shift)
{
    int Target = -1;
    // Searches backwards, because the last rows may be hidden.
    for (int R = RowCount() - 1; R >= 0 && Target < 0; --R)
        if (GetRowVisible(R))
            Target = R;
    if (Target < 0)
        return false;
    // With whole rows selected and no focused cell a column move would show nothing, so End moves
    // by rows and keeps the column.
    if (Options().Contains(kgoSelectRow) && AppearanceOptions().Contains(kaoHideFocus)) {
        if (SelectCell(CurrentColumn(), Target, Shift))
            ScrollToRow(CurrentRow());
        return true;
    }
    HorzScrollBar()->SetPosition(HorzScrollBar()->MaxPosition());
    TKCustomColumn *LastCol = Columns()->Last();
    const int LastIndex = LastCol ? LastCol->Index() : Columns()->Count() - 1;
    if (Shift.Contains(ssCtrl)) {
        if (SelectCell(LastIndex, Target, Shift))
            ScrollToRow(CurrentRow());
    } else {
        SelectCell(LastIndex, CurrentRow(), Shift);
    }
    return true;
}

// Home goes to the first column, with Ctrl (or where rows are selected
// without a focused cell) to the first row.
void TKCustomGrid::HomeKey(TKShiftState Shift)
{
    UpdateScrollRect();
    bool RowZero = false;
    if (Options().Contains(kgoSelectRow) && AppearanceOptions().Contains(kaoHideFocus)) {
        RowZero = SelectCell(CurrentColumn(), 0, Shift);
    } else {
        HorzScrollBar()->SetPosition(0);
        TKCustomColumn *FirstCol = Columns()->First();
        const int FirstIndex = FirstCol ? FirstCol->Index() : 0;
        if (!Shift.Contains(ssCtrl)) {
            SelectCell(FirstIndex, CurrentRow(), Shift);
            return;
        }
        RowZero = SelectCell(FirstIndex, 0, Shift);
    }
    // Scrolls to the top only when SelectCell accepted row 0; a refused selection leaves the rows
    // where they are.
    if (RowZero)
        VertScrollBar()->SetPosition(0);
}

void TKCustomGrid::KeyPress(QChar &Key)
{
    // The handler gets Key by reference and can set it to null to stop further handling.
    if (OnKeyPress)
        OnKeyPress(this, Key);
    if (Key.isNull() || Key == QLatin1Char('\t') || Key == QChar(0x1B))
        return;
    if (!RowExist(CurrentRow()))
        return;
    if (Key == QLatin1Char('\r')) {
        // Without WantReturns the key is swallowed.
        if (WantReturns)
            MoveByDirection({});
        return;
    }
    const int Col = CurrentColumn(), Row = CurrentRow();
    TKCustomColumn *C = Columns()->GetItem(Col);
    if (!C)
        return;
    // The column's handler sees the key before the editor does. It can use the key up by making it
    // null, which the next test picks up.
    if (C->Handler() && (C->Options().Contains(kcoCanEdit) || C->ColumnStyle().Contains(kcsClickable)))
        if (PrepareColumnHandler(Col, Row, GetCellRect(Col, Row)))
            C->Handler()->KeyPress(Key);
    if (Key.isNull())
        return;
    // Backspace opens the editor even when the column does not count it among its valid
    // characters.
    if (C->IsKeyValid(Key) || Key == QChar(0x08))
        EditCellKey(Col, Row, Key, true);
    // In a column that cannot be edited, typing searches instead, in the first column marked
    // kcoSearchColumn. Keys typed in quick succession build up one word: "a" and then "b" search
    // for "a" and then "ab".
    if (!C->Options().Contains(kcoCanEdit)) {
        TKCustomColumn *Search = nullptr;
        for (int I = 0; I < Columns()->Count() && !Search; ++I)
            if (Columns()->GetItem(I)->Options().Contains(kcoSearchColumn))
                Search = Columns()->GetItem(I);
        if (Search && RowCount() > 0) {
            // Each key restarts the pause after which a new word begins.
            FSearchTimer->SetEnabled(false);
            FSearchTimer->SetEnabled(true);
            FSearchBuffer.append(Key);
            SearchNext(Search->Index(), FSearchBuffer);
        }
    }
}

bool TKCustomGrid::event(QEvent *Event)
{
    // Qt's own event handling uses Tab to change the focus before keyPressEvent would see it, so a
    // grid with WantTabs has to catch the key here.
    if (Event->type() == QEvent::KeyPress) {
        auto *K = static_cast<QKeyEvent *>(Event);
        // The grid takes Tab only when it wants tabs; otherwise Tab moves the focus.
        if (IsHorzMoveKey(K->key()) && WantTabs) {
            keyPressEvent(K);
            return true;
        }
    }
    // Accepting the override makes Qt deliver Escape as an ordinary key press rather than trigger
    // a shortcut, and so it reaches KeyDown and ends the drag.
    if (Event->type() == QEvent::ShortcutOverride) {
        auto *K = static_cast<QKeyEvent *>(Event);
        if (K->key() == Qt::Key_Escape && GridState().Contains(kgtColumnMoving)) {
            Event->accept();
            return true;
        }
    }
    const bool Result = TKCustomGridControl::event(Event);
    // Painted after the base class has handled the event, so the edge colours lie over whatever it
    // drew there.
    if (Event->type() == QEvent::Paint)
        PaintFrame();
    return Result;
}

void TKCustomGrid::keyPressEvent(QKeyEvent *Event)
{
    int Key = Event->key();
    KeyDown(Key, KShiftState(Event->modifiers()));
    if (Key == 0)
        return;
    // An Escape the grid had no use for still reaches the dialog.
    if (Key == Qt::Key_Escape) {
        Event->ignore();
        return;
    }
    const QString Text = Event->text();
    // Keys such as the arrows carry no text and end here; KeyPress takes one character at a time.
    if (Text.size() != 1)
        return;
    QChar Ch = Text.at(0);
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Ch = QLatin1Char('\r');
        KeyPress(Ch);
        // A grid that does not want returns leaves Enter to its window: a dialog's default button.
        if (!WantReturns && !Ch.isNull())
            Event->ignore();
        return;
    }
    // Drops characters made with Ctrl, such as 0x03 from Ctrl+C, and lets return, backspace, tab
    // and escape through.
    const bool Control = Ch.unicode() < 0x20;
    if (Control && Ch != QLatin1Char('\r') && Ch != QChar(0x08) && Ch != QLatin1Char('\t') && Ch != QChar(0x1B))
        return;
    KeyPress(Ch);
}

// ---- Mouse -----------------------------------------------------------------------------------------

void TKCustomGrid::SetGridCursor(int Number)
{
    // Called on nearly every mouse move; an unchanged number costs nothing. Number 0 hands the
    // viewport back its default cursor.
    if (FCursorNumber == Number)
        return;
    FCursorNumber = Number;
    if (Number == 0)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(KGridCursor(Number));
}

void TKCustomGrid::InvalidateGuide(int X)
{
    // Repaints the guide line with one pixel on either side. Callers invalidate the old place
    // before moving a guide and the new one after, or a stale line would stay behind.
    viewport()->update(QRect(X - 1, 0, 3, ClientHeight()));
}

void TKCustomGrid::InvalidateRowGuide(int Y)
{
    viewport()->update(QRect(0, Y - 1, ClientWidth(), 3));
}

void TKCustomGrid::MouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    const bool Double = Shift.Contains(ssDouble);
    // Stays set until the end of MouseUp, so that the header code can tell the second release of a
    // double click from a plain click.
    if (Double)
        FGridState.Include(kgtDoubleClicking);
    if (window()->isActiveWindow() && focusPolicy() != Qt::NoFocus && isEnabled() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (Columns()->Count() == 0)
        return;
    // A running edit is applied and closed before the press can change the selection.
    if (GridState().Contains(kgtEditing)) {
        ApplyEditing();
        EndEditing();
    }
    bool Handled = false;
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(this, Button, Shift, X, Y, Handled);
    // A handler that reports the press as handled stops everything below, OnMouseDown included.
    if (Handled)
        return;
    // Both column and row dragging measure their starting distance from this point.
    FMouseDownPoint = QPoint(X, Y);
    const QPoint P(X, Y);
    const bool PairedButton = Button == Qt::LeftButton || (Button == Qt::RightButton && !MultiSelecting());
    if (PairedButton) {
        // A grip counts only inside the header and with kgoColumnResizing on. When one is hit, the
        // press belongs to the resizing and AreaPress is not called.
        FSizeProgressColumn = nullptr;
        if (Options().Contains(kgoHeader) && GetHeaderRect().contains(P) && Options().Contains(kgoColumnResizing))
            FSizeProgressColumn = GetColumnSizeGripAtPos(X, Y);
        if (TKCustomColumn *C = FSizeProgressColumn) {
            if (Double) {
                // A double click on an edge fits the column instead.
                FSizeProgressColumn = nullptr;
                BestFitColumn(C->Index());
                return;
            }
            StartColumnResizing(C);
        } else {
            AreaPress(Button, Shift, X, Y);
            if (GridState().Contains(kgtIndicatorMouseDown))
                CellPress(Button, Shift, X, Y);
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

// The resizing guides go up at the column's edges.
void TKCustomGrid::StartColumnResizing(TKCustomColumn *C)
{
    // Places the guides in viewport pixels. For a scrolling column with Left 100, width 80 and a
    // scroll offset of 30 they stand at 69 and 149. The left guide keeps its place while MouseMove
    // drags the right one.
    FGridState.Include(kgtColumnResizing);
    FSizeDelta = 0;
    const int Sc = ScrollOf(C);
    FLeftResizingGuide = (C->Position() == 0 ? C->Left() : C->Left() - 1) - Sc;
    FRightResizingGuide = C->Left() + C->Width() - 1 - Sc;
    FGuidesShown = true;
    InvalidateGuide(FLeftResizingGuide);
    InvalidateGuide(FRightResizingGuide);
}

// A press on the body, the header or the indicator (a row's edge there
// starts resizing the row, a row there may be dragged).
void TKCustomGrid::AreaPress(Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    const QPoint P(X, Y);
    switch (GetAreaAtPos(P)) {
    case kgaBody:
        CellPress(Button, Shift, X, Y);
        break;
    case kgaHeader:
        HeaderPress(Button, Shift, X, Y);
        break;
    case kgaIndicator: {
        // A row's lower edge is tested first: a press there starts resizing, and neither picks the
        // row for dragging nor selects it.
        const int Edge = Options().Contains(kgoRowResizing) ? GetRowSizeGripAtPos(X, Y) : -1;
        if (Edge >= 0) {
            FResizingRow = Edge;
            FRowSizingPos = P;
            InvalidateRowGuide(Y);
            break;
        }
        if (Options().Contains(kgoRowMoving) && Button == Qt::LeftButton) {
            const int R = GetRowAtPos(X, Y);
            if (RowExist(R))
                FMouseDownRow = R;
        }
        CellPress(Button, Shift, X, Y);
        break;
    }
    case kgaFooter:
    case kgaInput:
        break;
    case kgaNone:
        if (GridState().Contains(kgtEditing)) {
            ApplyEditing();
            EndEditing();
        }
        break;
    }
}

void TKCustomGrid::CellPress(Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    if (GridState().Contains(kgtEditing)) {
        ApplyEditing();
        EndEditing();
    }
    const QPoint P(X, Y);
    const QPoint Cell = GetCellAtPos(P);
    // Kept as it was hit, before the fallbacks below, because CellRelease compares the cell under
    // the release with it.
    MouseDownCell = Cell;
    if (RowCount() == 0)
        return;
    int C = Cell.x(), R = Cell.y();
    // A press beside the rows or columns falls back to the current row or column, so SelectCell
    // gets usable numbers.
    if (R < 0 || R >= RowCount())
        R = CurrentRow();
    if (C < 0 || C >= Columns()->Count())
        C = CurrentColumn();
    // Goes no further when the selection was refused or when the point lies on no column, as the
    // column number may then come from the fallback.
    if (!SelectCell(C, R, Shift) || !GetColumnAtPos(P))
        return;
    TKCustomColumn *Col = Columns()->GetItem(C);
    ScrollToColumn(Col);
    TKCustomColumn *Cur = Columns()->GetItem(CurrentColumn());
    if (Col->Handler() &&
        (Col->Options().Contains(kcoCanEdit) || (Cur && Cur->ColumnStyle().Contains(kcsClickable)))) {
        // Read after ScrollToColumn, which may have moved the cell. The handler gets the pointer
        // relative to the cell's corner.
        const QRect CellRect = GetCellRect(C, R);
        if (PrepareColumnHandler(C, R, CellRect))
            Col->Handler()->MouseDown(Button, Shift, X - CellRect.x(), Y - CellRect.y());
    }
}

void TKCustomGrid::HeaderPress(Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    // The second press of a double click does nothing here; DblClick reports it.
    if (Shift.Contains(ssDouble) || GridState().Contains(kgtDoubleClicking))
        return;
    TKCustomColumn *C = GetColumnAtPos(QPoint(X, Y));
    if (!C)
        return;
    // Only a column with kcoCanClick is remembered as pressed. Dragging starts from that same
    // field, so a column without the option cannot be moved by its header either.
    if (C->Options().Contains(kcoCanClick)) {
        FMouseDownColumn = C;
        FGridState.Include(kgtColumnHeaderDown);
        SetFocusedColumn(C);
        RefreshColumn(C, kgaHeader);
    } else {
        FMouseDownColumn = nullptr;
    }
    if (FMouseDownColumn)
        DoHeaderMouseDown(Button, Shift, X, Y, C->Index());
    ScrollToColumn(FocusedColumn());
}

void TKCustomGrid::MouseMove(TKShiftState, int X, int Y)
{
    FMouseOverCell = QPoint(-1, -1);
    if (Columns()->Count() == 0 || ViewState().Contains(kvsRolling))
        return;
    const QPoint P(X, Y);
    // While a column is resized, nothing else reacts to the move. The column keeps its width until
    // MouseUp; only the guide follows the pointer.
    if (FSizeProgressColumn && GridState().Contains(kgtColumnResizing)) {
        if (!Options().Contains(kgoColumnResizing))
            return;
        TKCustomColumn *C = FSizeProgressColumn;
        const int Sc = ScrollOf(C);
        InvalidateGuide(FRightResizingGuide);
        // Change in width that brings the column's right edge to the pointer. With Left 100, width
        // 80, no scrolling and X 200 this is 20, and the guide goes to 199. The limit below stops
        // at -72, which leaves the 8 pixels.
        FSizeDelta = X + Sc - C->Left() - C->Width();
        // A column never gets narrower than 8 pixels.
        if (FSizeDelta < 8 - C->Width())
            FSizeDelta = 8 - C->Width();
        FRightResizingGuide = C->Left() + C->Width() + FSizeDelta - 1 - Sc;
        InvalidateGuide(FRightResizingGuide);
        return;
    }
    if (FResizingRow >= 0 && Options().Contains(kgoRowResizing)) {
        InvalidateRowGuide(FRowSizingPos.y());
        // The guide stops 8 pixels below the row's top, the same minimum MouseUp applies to the
        // new height.
        const int Min = GetRowTop(FResizingRow) + 8;
        FRowSizingPos = QPoint(X, qMax(Y, Min));
        InvalidateRowGuide(FRowSizingPos.y());
        return;
    }
    const TKGridArea Area = GetAreaAtPos(P);
    if (Area == kgaHeader) {
        HeaderMove(X, Y);
    } else {
        if (FHintWindow->Position == khpHeader)
            HideHint();
        FHeaderHintColumn = nullptr;
        // Leaving the header removes the hover look there. This comes before FooterMove, which
        // sets a hover column of its own.
        if (TKCustomColumn *Old = HoverColumn()) {
            SetHoverColumn(nullptr);
            RefreshColumn(Old, kgaHeader);
        }
    }
    if (Area == kgaFooter) {
        FooterMove(X, Y);
    } else {
        if (FHintWindow->Position == khpFooter)
            HideHint();
        FFooterHintColumn = nullptr;
    }
    if (Area == kgaBody) {
        BodyMove(X, Y);
    } else if (FHintWindow->Position == khpTextFit || FHintWindow->Position == khpCellHint) {
        HideHint();
    }
    if (Area == kgaIndicator) {
        // Finds the bottom of the last shown row, so that the empty indicator below the rows does
        // not get the row selection cursor.
        const QRect Body = GetBodyRect();
        int LastBottom = Body.y();
        for (int R = FirstRow(); R < RowCount() && LastBottom < RectBottom(Body); ++R)
            if (GetRowVisible(R))
                LastBottom += GetRowHeights(R) + GetGridSpace(klpTopBottom);
        if (Options().Contains(kgoRowResizing) && GetRowSizeGripAtPos(X, Y) >= 0)
            SetGridCursor(crKGridVertSplit);
        else if (Y > Body.y() && Y < qMin(LastBottom, RectBottom(Body)))
            SetGridCursor(crKGridIndicatorSelect);
        else
            SetGridCursor(0);
        // BodyMove tracks the row move as well, so a drag begun in the indicator carries on over
        // the cells.
        TrackRowMove(X, Y);
    } else if (Area == kgaNone) {
        HideHint();
        SetGridCursor(0);
    }
}

void TKCustomGrid::HeaderMove(int X, int Y)
{
    const QPoint P(X, Y);
    FHeaderMouse = P;
    FSizeReadyColumn = GetColumnSizeGripAtPos(X, Y);
    SetGridCursor(FSizeReadyColumn && Options().Contains(kgoColumnResizing) ? crKGridHorzSplit : 0);
    TKCustomColumn *Pressed = FMouseDownColumn;
    // A pressed column starts moving once the pointer is more than 3 pixels from where it was
    // pressed, which keeps a slightly shaky click a click. The drag box then opens over the
    // column's header, and its callbacks follow the pointer from there.
    if (Options().Contains(kgoColumnMoving) && Pressed && !GridState().Contains(kgtDoubleClicking) &&
        Pressed->Options().Contains(kcoCanMove) && !GridState().Contains(kgtColumnMoving) &&
        PointMovedBeyond(FMouseDownPoint, P, 3)) {
        FGridState.Include(kgtColumnMoving);
        HideHint();
        FColumnDragBox->setFont(Font());
        const QPoint Corner = viewport()->mapToGlobal(QPoint(Pressed->AbsoluteLeft(), 0));
        FColumnDragBox->setGeometry(Corner.x(), Corner.y(), Pressed->Width(), HeaderSize());
        const QPoint G = viewport()->mapToGlobal(P);
        FColumnDragBox->Show(G.x(), G.y(), Pressed, false);
        return;
    }
    // During a drag the header shows neither hover nor hints; ColumnDragBoxMove does the work.
    if (GridState().Contains(kgtColumnMoving))
        return;
    TKCustomColumn *OldHover = HoverColumn();
    TKCustomColumn *C = GetColumnAtPos(P);
    SetHoverColumn(C);
    if (!C || C->Header()->Hint().isEmpty()) {
        if (FHintWindow->Position == khpHeader)
            HideHint();
        FHeaderHintColumn = nullptr;
    } else if (FHeaderHintColumn != C) {
        // Set before the call because ShowColumnHint refuses unless the position says header or
        // footer.
        FHintWindow->Position = khpHeader;
        if (ShowColumnHint(C, X, Y, C->AbsoluteLeft(), Y + S(18), C->Header()->Hint()))
            FHeaderHintColumn = C;
    }
    if (ActiveStyle()->StyleAttributes().Contains(ksdaHoverEnabled) && OldHover != C) {
        if (C)
            RefreshColumn(C, kgaHeader);
        if (OldHover)
            RefreshColumn(OldHover, kgaHeader);
    }
}

void TKCustomGrid::FooterMove(int X, int Y)
{
    TKCustomColumn *C = GetColumnAtPos(QPoint(X, Y));
    SetHoverColumn(C);
    if (C && !C->Footer()->Hint().isEmpty()) {
        // The hint for this column is already up and is not placed again with each move.
        if (FFooterHintColumn == C && FHintWindow->Position == khpFooter)
            return;
        FHintWindow->Position = khpFooter;
        if (ShowColumnHint(C, X, Y, C->AbsoluteLeft(), Y + S(18), C->Footer()->Hint()))
            FFooterHintColumn = C;
    } else {
        if (FHintWindow->Position == khpFooter)
            HideHint();
        FFooterHintColumn = nullptr;
    }
}

void TKCustomGrid::BodyMove(int X, int Y)
{
    const QPoint P(X, Y);
    FBodyMouse = P;
    const QPoint Cell = GetCellAtPos(P);
    FMouseOverCell = Cell;
    // GetCellAtPos can answer column -1 or a row equal to RowCount, so the cell is checked before
    // its column is used.
    if (!CellBounds(Cell.x(), Cell.y())) {
        SetGridCursor(0);
        HideHint();
        return;
    }
    TrackRowMove(X, Y);
    TKCustomColumn *C = Columns()->GetItem(Cell.x());
    QRect TextRect = GetCellRect(Cell.x(), Cell.y());
    if (TKColumnRender *Render = C->Render())
        TextRect = Render->GetTextRect(TextRect);
    if (Cell == EditingCell() && GridState().Contains(kgtEditing)) {
        HideHint();
        return;
    }
    const bool Inside = TextRect.contains(P);
    if (Inside) {
        viewport()->setCursor(C->Cursor());
        // The column's own cursor has no number. Storing 0 makes sure that a numbered cursor asked
        // for next is really set.
        FCursorNumber = 0;
        // Text that is cut off takes precedence over the cell's own hint, so with both the full
        // text is shown.
        if (C->Options().Contains(kcoShowTextFitHint) && !IsTextFit(Cell.x(), Cell.y())) {
            ShowCellHint(Cell.x(), Cell.y(), true);
            return;
        }
        if (!GetCellHint(Cell.x(), Cell.y()).isEmpty()) {
            ShowCellHint(Cell.x(), Cell.y(), false);
            return;
        }
    }
    if (FHintWindow->Position != khpNone)
        HideHint();
}

void TKCustomGrid::MouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    // The handler runs before any state is cleared and still finds the grid as it was during the
    // drag.
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
    // Kept aside because the field is cleared before the header is dealt with below.
    TKCustomColumn *Pressed = FMouseDownColumn;
    FMouseDownColumn = nullptr;
    FMouseDownPoint = QPoint(-1, -1);
    // Has to come before the next line, as it reads the picked row from FMouseDownRow.
    FinishRowMove();
    FMouseDownRow = -1;
    FGridState.Exclude(kgtColumnHeaderDown);
    FGridState.Exclude(kgtIndicatorMouseDown);
    const QPoint P(X, Y);
    if (FSizeProgressColumn && GridState().Contains(kgtColumnResizing)) {
        TKCustomColumn *C = FSizeProgressColumn;
        // Cleared before the strips are repainted, since paintEvent draws the guides for as long
        // as this is set.
        FGuidesShown = false;
        InvalidateGuide(FLeftResizingGuide);
        InvalidateGuide(FRightResizingGuide);
        FSizeProgressColumn = nullptr;
        FSizeReadyColumn = nullptr;
        FGridState.Exclude(kgtColumnResizing);
        if (FSizeDelta != 0) {
            // The dragged change takes effect here, in one step: 80 pixels with a change of 20
            // become 100. A click on the grip without a move changes nothing and does not report a
            // drag.
            C->SetWidth(C->Width() + FSizeDelta);
            ColumnWidthDragged();
        }
        FSizeDelta = 0;
    } else {
        FGridState.Exclude(kgtColumnResizing);
        FSizeProgressColumn = nullptr;
        if (FResizingRow >= 0) {
            const int Row = FResizingRow;
            FResizingRow = -1;
            InvalidateRowGuide(FRowSizingPos.y());
            // The height is the distance from the row's top to the pointer, at least 8: a top of
            // 100 and a release at 150 give 50.
            SetRowHeights(Row, qMax(8, Y - GetRowTop(Row)));
            UpdateVertScrollBar(true);
            viewport()->update();
        } else if (Button == Qt::LeftButton) {
            switch (GetAreaAtPos(P)) {
            case kgaBody:
                CellRelease(Button, Shift, X, Y);
                break;
            case kgaFooter:
                if (TKCustomColumn *C = GetColumnAtPos(P))
                    DoFooterClick(C->Index());
                break;
            case kgaHeader:
                HeaderRelease(Pressed, Button, Shift, X, Y);
                break;
            default:
                break;
            }
        }
    }
    // A header pressed but released elsewhere no longer shows pressed.
    if (Pressed && FocusedColumn() == Pressed && !GridState().Contains(kgtColumnMoving)) {
        SetFocusedColumn(nullptr);
        RefreshColumn(Pressed, kgaHeader);
    }
    // Cleared last, because HeaderRelease above still needs it to leave the sorting alone on a
    // double click.
    FGridState.Exclude(kgtDoubleClicking);
}

void TKCustomGrid::HeaderRelease(TKCustomColumn *Pressed, Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    TKCustomColumn *C = GetColumnAtPos(QPoint(X, Y));
    // A click counts only when the button goes up over the same column it went down on.
    if (!C || C != Pressed)
        return;
    // The first click sorts by the column, and later clicks switch between ascending and
    // descending.
    if (!GridState().Contains(kgtDoubleClicking) && C->Options().Contains(kcoCanSort)) {
        if (C->Sorted())
            C->SetSortKind(C->SortKind() == kskAscending ? kskDescending : kskAscending);
        else
            C->SetSorted(true);
    }
    DoHeaderMouseUp(Button, Shift, X, Y, C->Index());
    // HeaderPress made the pressed column the focused one; the click is reported for it and the
    // pressed look then removed.
    if (TKCustomColumn *F = FocusedColumn()) {
        DoHeaderClick(F->Index());
        SetFocusedColumn(nullptr);
        RefreshColumn(F, kgaHeader);
    }
}

void TKCustomGrid::CellRelease(Qt::MouseButton Button, TKShiftState Shift, int X, int Y)
{
    const QPoint P(X, Y);
    const QPoint Cell = GetCellAtPos(P);
    const int C = Cell.x(), R = Cell.y();
    // A click needs press and release in the same cell. ForceCellClick lifts that for one release
    // and reports the cell that was pressed.
    if (C >= 0 && RowExist(R) && (Cell == MouseDownCell || ForceCellClick)) {
        const QPoint Target = ForceCellClick ? MouseDownCell : Cell;
        ForceCellClick = false;
        DoCellClick(Target.x(), Target.y());
    }
    TKCustomColumn *Col = Columns()->GetItem(C);
    if (!Col || MultiSelecting() || Cell != MouseDownCell)
        return;
    // A click that expands or collapses something is used up and does not open an editor as well.
    if (Button == Qt::LeftButton && RowExist(R) && ToggleExpandAt(C, R, P - GetCellRect(C, R).topLeft()))
        return;
    if (Col->Handler() && (Col->Options().Contains(kcoCanEdit) || Col->ColumnStyle().Contains(kcsClickable))) {
        if (RowExist(R) && !ReadOnly) {
            const QRect CellRect = GetCellRect(C, R);
            // Offers the release to the column's handler first. If it does not use it, the editor
            // opens, after checking that the cell still exists now that the handler's code has
            // run.
            const bool Consumed = Col->Handler()->MouseUp(Button, Shift, X - CellRect.x(), Y - CellRect.y());
            if (!Consumed && CellBounds(C, R))
                EditCell(C, R, true);
        }
        return;
    }
    if (!CellBounds(C, R))
        return;
    const QRect CellRect = GetCellRect(C, R);
    int W = MeasureCellText(C, R);
    // Only a click on (or near) the text opens the editor; the blank rest of
    // a wide cell just selects it.
    QRect Strip;
    // Builds the strip that opens the editor: the text plus 16 pixels of margin, on the side the
    // text is aligned to. In a cell from 0 to 200 with text 40 wide, that is 144 to 200 on the
    // right, 72 to 128 in the centre and 0 to 56 on the left. An empty left-aligned cell answers
    // on its left half, 0 to 100.
    switch (Col->Alignment()) {
    case taRightJustify:
        if (W < 1)
            W = CellRect.width() / 2 + 16;
        Strip = RectFromEdges(RectRight(CellRect) - W - 16, CellRect.y(), RectRight(CellRect), RectBottom(CellRect));
        break;
    case taCenter: {
        const int L = CellRect.x() + (CellRect.width() - W) / 2 - 8;
        Strip = RectFromEdges(L, CellRect.y(), L + W + 16, RectBottom(CellRect));
        break;
    }
    default:
        if (W < 1)
            W = CellRect.width() / 2 - 16;
        Strip = RectFromEdges(CellRect.x(), CellRect.y(), CellRect.x() + W + 16, RectBottom(CellRect));
        break;
    }
    if (Strip.contains(P))
        EditCell(C, R, true);
}

void TKCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
    const QPoint P = viewport()->mapFromGlobal(QCursor::pos());
    // Prefers the point recorded by MouseDown, as the pointer may have moved on since; the live
    // cursor position is used when no press is recorded.
    const QPoint Where = FMouseDownPoint.x() >= 0 ? FMouseDownPoint : P;
    if (GetHeaderRect().contains(Where))
        if (TKCustomColumn *C = GetColumnAtPos(Where))
            DoHeaderDblClick(C->Index());
}

bool TKCustomGrid::DoMouseWheelDown(TKShiftState Shift, const QPoint &MousePos)
{
    return WheelStep(true, Shift, MousePos);
}

bool TKCustomGrid::DoMouseWheelUp(TKShiftState Shift, const QPoint &MousePos)
{
    return WheelStep(false, Shift, MousePos);
}

// The wheel scrolls the rows (the columns where no rows scroll) a line, with
// Ctrl a page. The grid keeps the wheel while it edits.
bool TKCustomGrid::WheelStep(bool Down, TKShiftState Shift, const QPoint &MousePos)
{
    // False makes wheelEvent ignore the event, so that it is left to the grid's parent.
    if (GridState().Contains(kgtEditing))
        return false;
    HideHint();
    bool Handled = false;
    if (const auto &Event = Down ? OnMouseWheelDown : OnMouseWheelUp)
        Event(this, Shift, MousePos, Handled);
    // The vertical bar is used when it has a range to scroll, otherwise the horizontal one.
    // Outside editing the answer is true even when neither bar can move, so the parent does not
    // scroll in the grid's place.
    TKScrollBar *Bar = VertScrollBar()->Max() >= 1 ? VertScrollBar() : HorzScrollBar();
    if (Bar == VertScrollBar() || HorzScrollBar()->Max() >= 1) {
        const bool Page = Shift.Contains(ssCtrl);
        if (Down && Page)
            Bar->PageDown();
        else if (Down)
            Bar->Next();
        else if (Page)
            Bar->PageUp();
        else
            Bar->Prior();
    }
    return true;
}

// ---- Column moving ----------------------------------------------------------------------------------

void TKCustomGrid::ColumnDragBoxMove(int X, int Y)
{
    if (!GridState().Contains(kgtColumnMoving) || !FMouseDownColumn)
        return;
    // The drag box reports screen coordinates, while the header band and the columns are in
    // viewport pixels.
    const QPoint P = viewport()->mapFromGlobal(QPoint(X, Y));
    const QRect Band = RectFromEdges(0, 0, qMin(RectRight(GetHeaderRect()), ClientWidth()), GetBodyRect().y());
    TKCustomColumn *Moved = FMouseDownColumn;
    const int Target = GetNearestPosition(Moved, P);
    // With the option on, fixed columns can neither leave their places nor receive others. With
    // two fixed columns, position 1 cannot be dragged away and position 4 cannot be dropped on 0
    // or 1.
    const bool Locked = Options().Contains(kgoLockFixedCols) &&
                        (Target < FixedCols() || Moved->Position() < FixedCols());
    if (!Band.contains(P) || Locked) {
        HideArrows();
        SetGridCursor(crKGridColumnNoDrag);
        return;
    }
    if (Target >= 0 && Target < Columns()->Count() && Columns()->GetPositionItem(Target)->Visible())
        UpdateArrows(Moved->Position(), Target, false);
    SetGridCursor(0);
}

void TKCustomGrid::ColumnDragBoxDrop(int X, int Y)
{
    if (!GridState().Contains(kgtColumnMoving))
        return;
    SetGridCursor(0);
    if (TKCustomColumn *Moved = FMouseDownColumn) {
        FDragDropColumn = Moved;
        const QPoint P = viewport()->mapFromGlobal(QPoint(X, Y));
        const QRect Band =
            RectFromEdges(0, 0, qMin(RectRight(GetHeaderRect()), ClientWidth()), GetBodyRect().y());
        if (Band.contains(P)) {
            // The target is worked out again from the drop point under the same rules as during
            // the move, so what the arrows last showed does not matter.
            const int From = Moved->Position();
            const int Target = GetNearestPosition(Moved, P);
            const bool Locked =
                Options().Contains(kgoLockFixedCols) && (Target < FixedCols() || From < FixedCols());
            if (!Locked && Target >= 0 && Target < Columns()->Count() && Target != From)
                Columns()->ChangePosition(From, Target);
        } else if (Options().Contains(kgoCanHideColumn)) {
            // Dropping a column outside the header band hides it when the grid allows that;
            // otherwise the drop has no effect.
            Moved->SetVisible(false);
        }
        RefreshColumn(Moved, kgaNone);
    }
    // Everything the press and the drag recorded is cleared, so the next move starts with no
    // column pressed.
    FMouseDownColumn = nullptr;
    SetFocusedColumn(nullptr);
    FDragDropColumn = nullptr;
    FMouseDownPoint = QPoint(-1, -1);
    HideArrows();
    FGridState.Exclude(kgtColumnMoving);
    FGridState.Exclude(kgtColumnHeaderDown);
    viewport()->update();
}

// Breaks off whatever the mouse has under way without applying it: a half-done column or row
// resize leaves the size unchanged and a dragged row or column stays put. It runs on Escape during
// a column drag, on losing the focus and when the window is deactivated.
void TKCustomGrid::ResetMouseStates()
{
    FGridState.Exclude(kgtColumnResizing);
    FGridState.Exclude(kgtColumnHeaderDown);
    FGridState.Exclude(kgtColumnMoving);
    FGridState.Exclude(kgtRolling);
    FGridState.Exclude(kgtRowMoving);
    if (FGuidesShown) {
        FGuidesShown = false;
        InvalidateGuide(FLeftResizingGuide);
        InvalidateGuide(FRightResizingGuide);
    }
    // The guide and the marker are invalidated while their rows are still known; once the fields
    // are -1 their places could no longer be worked out.
    if (FResizingRow >= 0)
        InvalidateRowGuide(FRowSizingPos.y());
    if (FMoveRow >= 0)
        InvalidateRowMarker(FMoveRow);
    FMouseDownRow = -1;
    FMoveRow = -1;
    FOldRowPosition = -1;
    FResizingRow = -1;
    FSizeProgressColumn = nullptr;
    FSizeReadyColumn = nullptr;
    FMouseDownColumn = nullptr;
    FDragDropColumn = nullptr;
    FMouseDownPoint = QPoint(-1, -1);
    MouseDownCell = QPoint(-1, -1);
    if (TKCustomColumn *H = HoverColumn()) {
        SetHoverColumn(nullptr);
        RefreshColumn(H, kgaHeader);
    }
    if (TKCustomColumn *F = FocusedColumn()) {
        SetFocusedColumn(nullptr);
        RefreshColumn(F, kgaHeader);
    }
    HideArrows();
    FColumnDragBox->Cancel();
    SetGridCursor(0);
}

// ---- Row moving ----------------------------------------------------------------------------------
// A press on a row in the indicator strip (with kgoRowMoving) picks the row;
// moving the pointer more than 5 pixels starts the move.

void TKCustomGrid::InvalidateRowMarker(int Row)
{
    // A marker at RowCount means after the last row and lies on that row's lower edge. The
    // 13-pixel band covers the triangles, which reach 4 pixels up and down, even when paintEvent
    // draws them one pixel higher.
    const int Top = Row >= RowCount() ? GetRowTop(RowCount() - 1) + GetRowHeights(RowCount() - 1)
                                      : GetRowTop(Row);
    viewport()->update(QRect(0, Top - 6, ClientWidth() + 1, 13));
}

void TKCustomGrid::StartRowMove(int X, int Y)
{
    if (FMouseDownRow < 0 || !Options().Contains(kgoRowMoving) || GridState().Contains(kgtRowMoving))
        return;
    if (!PointMovedBeyond(FMouseDownPoint, QPoint(X, Y), S(5)))
        return;
    FGridState.Include(kgtRowMoving);
    FOldRowPosition = -1;
}

void TKCustomGrid::TrackRowMove(int X, int Y)
{
    StartRowMove(X, Y);
    if (!GridState().Contains(kgtRowMoving))
        return;
    const int Target = GetNearestRow(FMouseDownRow, X, Y);
    // The marker is redrawn only when it moves to another gap.
    if (Target == FMoveRow)
        return;
    if (FMoveRow >= 0)
        InvalidateRowMarker(FMoveRow);
    FOldRowPosition = FMoveRow;
    FMoveRow = Target;
    // Reaching the topmost row in view scrolls up one step, so a row can be carried to rows above
    // the view.
    if (Target == FirstRow() && FirstRow() > 0)
        VertScrollBar()->Prior();
    InvalidateRowMarker(FMoveRow);
}

void TKCustomGrid::FinishRowMove()
{
    if (!GridState().Contains(kgtRowMoving))
        return;
    FGridState.Exclude(kgtRowMoving);
    const int From = FMouseDownRow;
    int To = FMoveRow;
    if (FMoveRow >= 0)
        InvalidateRowMarker(FMoveRow);
    FMoveRow = -1;
    FOldRowPosition = -1;
    if (From < 0 || To < 0)
        return;
    // The marker names a gap, and taking the row out first closes up the rows below it. Moving row
    // 2 to the gap before row 5 therefore ends at 4, and the gap before row 3 gives 2, which is no
    // move.
    if (To > From)
        --To;
    if (To == From || ReadOnly || !CanMoveRow(From, To))
        return;
    DoMoveRow(From, To);
    // The current row follows the moved one to its new place.
    SetCurrentRow(To);
}

// ---- Window events ------------------------------------------------------------------------------

void TKCustomGrid::mousePressEvent(QMouseEvent *Event)
{
    const QPoint P = Event->position().toPoint();
    MouseDown(Event->button(), KShiftState(Event->modifiers(), Event->buttons()), P.x(), P.y());
    TKCustomGridControl::mousePressEvent(Event);
}

void TKCustomGrid::mouseDoubleClickEvent(QMouseEvent *Event)
{
    const QPoint P = Event->position().toPoint();
    // Qt sends this event in place of the second press. Adding ssDouble lets MouseDown handle it
    // as a press, and it must run before DblClick, which uses the recorded point.
    MouseDown(Event->button(), KShiftState(Event->modifiers(), Event->buttons()) + ssDouble, P.x(), P.y());
    TKCustomGridControl::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton)
        DblClick();
}

void TKCustomGrid::mouseMoveEvent(QMouseEvent *Event)
{
    TKCustomGridControl::mouseMoveEvent(Event);
    const QPoint P = Event->position().toPoint();
    MouseMove(KShiftState(Event->modifiers(), Event->buttons()), P.x(), P.y());
}

void TKCustomGrid::mouseReleaseEvent(QMouseEvent *Event)
{
    TKCustomGridControl::mouseReleaseEvent(Event);
    const QPoint P = Event->position().toPoint();
    MouseUp(Event->button(), KShiftState(Event->modifiers(), Event->buttons()), P.x(), P.y());
}

void TKCustomGrid::wheelEvent(QWheelEvent *Event)
{
    // Falls back to the horizontal delta when there is no vertical one, as some devices and
    // modifier keys send only that. A negative delta scrolls down.
    const int Delta = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
    if (Delta == 0) {
        Event->ignore();
        return;
    }
    const TKShiftState Shift = KShiftState(Event->modifiers(), Event->buttons());
    const QPoint P = Event->position().toPoint();
    const bool Handled = Delta < 0 ? DoMouseWheelDown(Shift, P) : DoMouseWheelUp(Shift, P);
    Event->setAccepted(Handled);
}

void TKCustomGrid::leaveEvent(QEvent *Event)
{
    TKCustomGridControl::leaveEvent(Event);
    HideHint();
    FHeaderHintColumn = nullptr;
    if (TKCustomColumn *H = HoverColumn()) {
        SetHoverColumn(nullptr);
        RefreshColumn(H, kgaHeader);
    }
}

void TKCustomGrid::focusInEvent(QFocusEvent *Event)
{
    TKCustomGridControl::focusInEvent(Event);
    RefreshHighlight();
}

void TKCustomGrid::focusOutEvent(QFocusEvent *Event)
{
    TKCustomGridControl::focusOutEvent(Event);
    // Focus going to the grid's own editor is no focus loss.
    if (InplaceEdit() && InplaceEdit()->isAncestorOf(QApplication::focusWidget()))
        return;
    ResetMouseStates();
    if (!Destroying())
        RefreshHighlight();
}

void TKCustomGrid::changeEvent(QEvent *Event)
{
    TKCustomGridControl::changeEvent(Event);
    // A drag cannot go on once the window has lost activation, and the selection is refreshed on
    // either change.
    if (Event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow())
            ResetMouseStates();
        RefreshHighlight();
    } else if (Event->type() == QEvent::FontChange) {
        for (int I = 0; I < Columns()->Count(); ++I) {
            TKCustomColumn *C = Columns()->GetItem(I);
            if (C->ParentFont()) {
                C->SetFont(Font());
                C->SetParentFont(true);
            }
        }
    }
}

void TKCustomGrid::resizeEvent(QResizeEvent *Event)
{
    TKCustomGridControl::resizeEvent(Event);
    if (Options().Contains(kgoFooter)) {
        // The footer keeps to the bottom edge, so a change of height moves it. The strip from the
        // old bottom or the new footer top, whichever is higher, is repainted; the old height is
        // stored only afterwards because it is needed here.
        const QRect F = GetFooterRect();
        viewport()->update(RectFromEdges(0, qMin(FOldHeight, F.y()) - 1, ClientWidth(), ClientHeight()));
    }
    FOldHeight = ClientHeight();
    FOldWidth = ClientWidth();
    // The cell moved under a running edit: what was typed is kept, not lost.
    if (GridState().Contains(kgtEditing))
        ApplyChanges();
}

void TKCustomGrid::ScrollMessage(TKScrollBarKind Kind, int Code)
{
    // Scrolling would carry the cell away from under its editor, so the edit is applied and closed
    // first.
    if (GridState().Contains(kgtEditing))
        ApplyChanges();
    TKCustomGridControl::ScrollMessage(Kind, Code);
    // Header and footer cells move sideways with the body and have to be repainted with it.
    if (Kind == kskHorizontal) {
        RefreshArea(kgaHeader);
        RefreshArea(kgaFooter);
    }
}

void TKCustomGrid::paintEvent(QPaintEvent *Event)
{
    // The cells are painted first, then the guides and the marker over them. The inverted lines
    // rely on this: inverting needs a fresh background each time, and the clip keeps the drawing
    // to the area just repainted.
    TKCustomGridControl::paintEvent(Event);
    const bool Guides = FGuidesShown && GridState().Contains(kgtColumnResizing);
    const bool RowGuide = FResizingRow >= 0;
    const bool Marker = GridState().Contains(kgtRowMoving) && FMoveRow >= 0;
    if (!Guides && !RowGuide && !Marker)
        return;
    QPainter P(viewport());
    P.setClipRect(Event->rect());
    if (Guides || RowGuide) {
        // Inverted lines, as a drag guide always looked.
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        P.setPen(Qt::white);
        if (Guides) {
            P.drawLine(FLeftResizingGuide, 0, FLeftResizingGuide, ClientHeight());
            P.drawLine(FRightResizingGuide, 0, FRightResizingGuide, ClientHeight());
        }
        if (RowGuide)
            P.drawLine(0, FRowSizingPos.y(), ClientWidth(), FRowSizingPos.y());
        // Back to normal drawing, as the row marker would otherwise be mixed with the cells below
        // it instead of showing plain red.
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (Marker) {
        const QColor Red = ColorToQColor(KDragMarkerColor);
        int Top = FMoveRow >= RowCount() ? GetRowTop(RowCount() - 1) + GetRowHeights(RowCount() - 1)
                                         : GetRowTop(FMoveRow);
        // Lifts the marker by a pixel onto the line between two rows; at the first row in view it
        // stays, so as not to leave the body.
        if (FMoveRow != FirstRow())
            --Top;
        const int Right = GetBodyRect().x() + Columns()->ClientWidth() - HorzOffset();
        P.setPen(Red);
        P.setBrush(Red);
        P.drawPolygon(QPolygon({QPoint(0, Top - 4), QPoint(4, Top), QPoint(0, Top + 4)}));
        P.drawPolygon(QPolygon({QPoint(Right, Top - 4), QPoint(Right - 4, Top), QPoint(Right, Top + 4)}));
        P.drawLine(8, Top, Right - 8, Top);
    }
}

// Draws the four edges one pixel wide over the frame. Edges not in FBorders get the grid's own
// colour, so they blend into it. Without a border style or frame width there is no room for the
// edges and nothing is drawn.
void TKCustomGrid::PaintFrame()
{
    if (BorderStyle() == TKBorderStyle::bsNone || frameWidth() <= 0)
        return;
    QPainter P(this);
    const QColor Own = ColorToQColor(Color()), Border = ColorToQColor(FBorderColor);
    const int W = width(), H = height();
    auto Side = [&](TBevelEdge E, const QRect &Line) { P.fillRect(Line, FBorders.Contains(E) ? Border : Own); };
    Side(TBevelEdge::beLeft, QRect(0, 0, 1, H));
    Side(TBevelEdge::beTop, QRect(0, 0, W, 1));
    Side(TBevelEdge::beRight, QRect(W - 1, 0, 1, H));
    Side(TBevelEdge::beBottom, QRect(0, H - 1, W, 1));
}
