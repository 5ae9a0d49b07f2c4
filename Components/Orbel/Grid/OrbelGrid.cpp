/*
 * A grid that owns its cells: rows, texts and the tree live in the FCells store, and the methods
 * here change the store first, then bring the grid's indexes and the screen into line. FFirstRow,
 * FCurrentRow and FLastAddedRow count hidden rows too, so inserting or deleting rows has to shift
 * them before repainting. Most repainting goes through RowsChanged and InvalidateFromRow, which do
 * nothing while UpdateCount is above zero. Cell changes come back from the store through
 * OnCellChange, and sorting asks the grid through OnCompare.
 */
#include "Grid/OrbelGrid.h"

#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelVirtualColumn.h"

#include "Colors.h"
#include "Exceptions.h"
#include "LocaleFormat.h"

#include <QPainter>
#include <QSet>
#include <QVariant>

// ---- Creation --------------------------------------------------------------------------------

TKGrid::TKGrid(QWidget *Parent) : TKCustomGrid(Parent)
{
    FCells = new TKCells(this, Columns());
    FCells->SetRowHeight(RowHeight());
    // Columns made before the store get their cell lists now.
    for (int I = 0; I < Columns()->Count(); ++I)
        FCells->InsertColumn(I);
    // Attached after the cell lists are made, so building them reports no changes.
    FCells->OnCellChange = [this](TKCells *, int ACol, int ARow) { CellChanged(ACol, ARow); };
    FCells->OnCompare = [this](TKCells *, TKCell *Cell1, TKCell *Cell2, int &Compare) {
        DoCompare(Cell1, Cell2, Compare);
    };
}

TKGrid::~TKGrid()
{
    // The columns go with the grid control; their changes must not reach a
    // store that is gone.
    delete FCells;
    // ColumnsChanged, GetRowCount and GetVisibleRows test this pointer, so a late call finds no
    // store instead of a deleted one.
    FCells = nullptr;
}

// ---- Helpers ---------------------------------------------------------------------------------

int TKGrid::ShiftIndex(int Value, int Pos, int Count)
{
    // Tells where an index points after Count rows were inserted at Pos, or removed from there
    // when Count is negative. Inserting one row at 3 turns 3 into 4 and leaves 2. Removing two
    // rows at 3 turns 6 into 4, while 4, itself removed, becomes 3, the row that took its place.
    if (Count > 0)
        return Value >= Pos ? Value + Count : Value;
    const int Removed = -Count;
    if (Value >= Pos + Removed)
        return Value - Removed;
    if (Value >= Pos)
        return Pos;
    return Value;
}

// GetCells and SetCells pass through this check and throw; GetCell goes straight to the store
// without it.
void TKGrid::CheckCellBounds(int ACol, int ARow) const
{
    if (ARow < 0 || ARow > RowCount() - 1 || ACol < 0 || ACol > Columns()->Count() - 1)
        throw Exception(QStringLiteral("Cell out of bounds (%1, %2)").arg(ACol).arg(ARow));
}

// Finds the row's top by adding up the shown rows from FFirstRow on; -1 means that it lies above,
// below or past the rows in view. With rows 20 high and 1 of spacing, row 7 lies 42 below row 5,
// or 21 when row 6 is hidden. A hidden row gets the place of the next shown one.
int TKGrid::RowTopInView(int Index) const
{
    if (!FCells || Index < FFirstRow || Index >= RowCount())
        return -1;
    const QRect Body = GetBodyRect();
    const int Bottom = RectBottom(Body);
    const int Spaces = GetGridSpace(klpTopBottom);
    int Top = Body.y() + GetGridSpace(klpTop);
    for (int R = FFirstRow; R < Index; ++R) {
        if (!FCells->GetRow(R)->Visible())
            continue;
        Top += GetRowHeights(R) + Spaces;
        // Nothing further down can be in view, so the walk ends after one body's height however
        // many rows there are.
        if (Top >= Bottom)
            return -1;
    }
    return Top < Bottom ? Top : -1;
}

void TKGrid::InvalidateFromRow(int Index, bool RowOnly)
{
    if (UpdateCount() > 0)
        return;
    const int Top = RowTopInView(Index);
    if (Top < 0)
        return;
    int Bottom = RectBottom(GetBodyRect());
    // A last row that is cut off by the body's edge must not spread the repaint below the body.
    if (RowOnly)
        Bottom = qMin(Bottom, Top + GetRowHeights(Index) + GetGridSpace(klpBottom));
    // RowTopInView already includes the spacing above the row, so it is taken off again to repaint
    // the line there as well.
    InvalidateRectangle(RectFromEdges(0, Top - GetGridSpace(klpTop), ClientWidth(), Bottom));
}

// Called after the store has changed, with the first row affected. A change at or below the first
// displayed row repaints from that row on; one above it also moves the scroll position. An Index
// of -1 always takes the second way.
void TKGrid::RowsChanged(int Index)
{
    if (UpdateCount() > 0)
        return;
    if (GetVisibleRows() == 0)
        FFirstRow = 0;
    if (Index < FFirstRow || FFirstRow >= RowCount()) {
        // Rows above the first displayed row changed: the scroll position
        // counts the shown rows before it, so it is set again without
        // scrolling the window, and the whole body is repainted.
        if (FFirstRow >= RowCount())
            FFirstRow = qMax(0, RowCount() - 1);
        // The scroll bar counts shown rows only: with FFirstRow at 10 and three hidden rows before
        // it, the position is 7.
        const int Pos = FFirstRow - GetHiddenRowCount(FFirstRow);
        TKScrollBar *Bar = VertScrollBar();
        Bar->BeginUpdate();
        // The range still dates from before the change, so it is widened first where the new
        // position would lie outside it.
        Bar->SetMax(qMax(Bar->Max(), Pos));
        Bar->SetPosition(Pos);
        Bar->EndUpdate();
        const QRect Body = GetBodyRect();
        InvalidateRectangle(RectFromEdges(0, Body.y(), ClientWidth(), RectBottom(Body)));
    } else {
        InvalidateFromRow(Index);
    }
    UpdateVertScrollBar(true);
}

void TKGrid::CellChanged(int ACol, int ARow)
{
    if (UpdateCount() > 0)
        return;
    // Only the repaint depends on the row being in view; DoChange is reported for rows scrolled
    // away too. During an update neither happens.
    if (RowTopInView(ARow) >= 0)
        InvalidateCell(ACol, ARow);
    DoChange(ACol, ARow);
}

void TKGrid::ApplyDefaultValues(int ARow, bool WriteEmpty)
{
    for (int C = 0; C < Columns()->Count(); ++C) {
        // The column's default is the starting text for the event. WriteEmpty decides whether an
        // empty result is written as well: DoAddRows asks for it, AddChildRow leaves such cells
        // untouched.
        QString Text = Columns()->GetItem(C)->DefaultValue();
        if (OnDefaultValue)
            OnDefaultValue(this, C, ARow, Text);
        if (WriteEmpty || !Text.isEmpty())
            SetCells(C, ARow, Text);
    }
}

// ---- Rows and cells ---------------------------------------------------------------------------

TKRow *TKGrid::GetRows(int Index) const
{
    // Null for a row that does not exist, which the callers here test instead of checking the
    // index themselves.
    return RowExists(Index) ? FCells->GetRow(Index) : nullptr;
}

TKCell *TKGrid::GetCell(int ACol, int ARow) const
{
    return FCells->GetCell(ACol, ARow);
}

TKCell *TKGrid::GetCellByName(const QVariant &ACol, const QVariant &ARow) const
{
    const QPoint P = ResolveCellName(ACol, ARow);
    return GetCell(P.x(), P.y());
}

QString TKGrid::GetCells(int ACol, int ARow) const
{
    CheckCellBounds(ACol, ARow);
    return GetCell(ACol, ARow)->AsString();
}

void TKGrid::SetCells(int ACol, int ARow, const QString &Value)
{
    CheckCellBounds(ACol, ARow);
    GetCell(ACol, ARow)->SetAsString(Value);
}

bool TKGrid::GetExpanded(int Index) const
{
    return FCells->GetRow(Index)->Expanded;
}

int TKGrid::GetLevel(int Index) const
{
    return FCells->GetRow(Index)->Level();
}

bool TKGrid::HasChildren(int Index) const
{
    return FCells->GetRow(Index)->ChildCount() > 0;
}

// OnBeforeExpand is asked before the test for children, so it also fires for a row with nothing to
// expand. OnExpand comes last, when the subtree, the current row and the first displayed row are
// settled.
void TKGrid::SetExpanded(int Index, bool Value)
{
    TKRow *Row = FCells->GetRow(Index);
    bool Allow = true;
    if (OnBeforeExpand)
        OnBeforeExpand(this, Index, Value, Allow);
    if (!Allow || Row->ChildCount() == 0)
        return;

    // The subtree: every child is shown or hidden; an expanded child takes
    // its own children along, a collapsed one keeps its subtree hidden. A
    // row that is itself out of view only records the state: its children
    // appear when it comes into view through its own parent.
    const int Level = Row->Level();
    const int Count = RowCount();
    // Ends up as the last row of the subtree walked, skipped rows included, and is used below to
    // see whether the current or first displayed row lay inside it.
    int Last = Index;
    if (!Value || Row->Visible()) {
        int I = Index + 1;
        while (I < Count) {
            TKRow *Child = FCells->GetRow(I);
            if (Child->Level() <= Level)
                break;
            FCells->ShowRow(I, Value);
            Last = I;
            ++I;
            // Take levels 0, 1, 2, 2, 1 with row 1 collapsed. Expanding row 0 shows rows 1 and 4;
            // rows 2 and 3 are passed over and stay hidden, and Last becomes 4.
            if (Child->ChildCount() > 0 && !Child->Expanded) {
                while (I < Count && FCells->GetRow(I)->Level() > Child->Level())
                    Last = I++;
            }
        }
    }
    Row->Expanded = Value;

    // A current row that disappeared under the collapsed row moves up to it.
    if (!Value && CurrentRow() > Index && CurrentRow() <= Last) {
        // Editing ends while the current row is still the edited one, before the index moves to
        // the collapsed row.
        EndEditing();
        SetCurrentRow(Index);
    }
    if (UpdateCount() == 0) {
        // The first displayed row was inside the subtree just hidden, so the view now starts at
        // the collapsed row.
        if (Index < FFirstRow && FFirstRow <= Last && !Value)
            FFirstRow = Index;
        RowsChanged(Index);
    }
    if (Value)
        RowsArrived();
    if (OnExpand)
        OnExpand(this, Index, Value);
}

void TKGrid::SetRowVisible(int Index, bool Value)
{
    if (FCells->GetRow(Index)->Visible() == Value)
        return;
    FCells->ShowRow(Index, Value);
    RowsChanged(Index);
}

void TKGrid::AddChildRow(int Index, TKChildRowPosition Position, QObject *Data)
{
    TKRow *Parent = FCells->GetRow(Index);
    // The store's child count covers the whole subtree. Under row 4 with three rows below it,
    // kcrFirst gives 5 and the other position gives 8, the place after the last descendant.
    const int Pos = Position == kcrFirst ? Index + 1 : Index + FCells->GetChildCount(Index) + 1;
    FCells->AddChildRow(Index, Pos, Data);
    // Indexes at and after the new row now point one further.
    if (RowCount() > 1)
        FCurrentRow = ShiftIndex(FCurrentRow, Pos, 1);
    if (FFirstRow > 0)
        FFirstRow = ShiftIndex(FFirstRow, Pos, 1);
    // Done after the indexes are shifted, so a handler that looks at the current row sees it under
    // its new number.
    if (Options().Contains(kgoUseDefaultValues))
        ApplyDefaultValues(Pos, false);
    FLastAddedRow = Pos;
    RowsArrived();
    if (UpdateCount() > 0)
        return;
    // A child of a collapsed parent is hidden and needs no repaint, unless it lies at or before
    // the first displayed row, whose number and scroll position it affects.
    if (FCells->GetRow(Pos)->Visible() || Pos <= FFirstRow)
        RowsChanged(Pos);
    else
        UpdateVertScrollBar(true);
    // The parent's first child gives it an expand box.
    if (Parent->ChildCount() == 1)
        InvalidateFromRow(Index, true);
}

// Adds rows without going through DoAddRows: no default values are applied, and neither the
// current row nor FLastAddedRow moves. OnReservingRows may refuse the whole request.
void TKGrid::ReserveRows(int Count)
{
    if (ReadOnly || Count <= 0)
        return;
    bool Allow = true;
    if (OnReservingRows)
        OnReservingRows(this, Count, Allow);
    if (!Allow)
        return;
    FCells->AddRow(Count, nullptr);
    viewport()->update();
    if (UpdateCount() == 0)
        UpdateVertScrollBar(true);
    if (Options().Contains(kgoAlwaysShowEditor))
        UpdateEditorBounds();
}

void TKGrid::AddCells(const QStringList &CellValues)
{
    const int ColCount = Columns()->Count();
    if (ColCount == 0)
        return;
    // Starting with a full row makes the first value open a new one. Seven values in three columns
    // give three rows, the last with one cell written; an empty list adds none. When AddRow
    // refuses, the remaining values are dropped.
    int Col = ColCount;
    int Row = -1;
    for (const QString &Value : CellValues) {
        if (Col >= ColCount) {
            if (!AddRow(1, nullptr, false))
                return;
            Row = RowCount() - 1;
            Col = 0;
        }
        SetCells(Col++, Row, Value);
    }
}

void TKGrid::ClearRow(int Index)
{
    if (!RowExists(Index))
        return;
    for (int C = 0; C < FCells->ColCount(); ++C)
        GetCell(C, Index)->Clear();
    InvalidateFromRow(Index, true);
}

void TKGrid::DeleteChildRow(int ParentIndex, int Index)
{
    // Index counts within the parent, while DeleteRow wants a row number of the grid; a negative
    // result means no such child and deletes nothing.
    const int Row = FCells->GetAbsoluteIndex(ParentIndex, Index);
    if (Row >= 0)
        DeleteRow(Row);
}

void TKGrid::ResortGrid()
{
    for (int I = 0; I < Columns()->Count(); ++I) {
        TKCustomColumn *C = Columns()->GetItem(I);
        // Only the first column marked as sorted, in column order, is used, with the direction it
        // already has.
        if (C->Sorted()) {
            SortColumn(C, C->SortKind() == kskAscending);
            return;
        }
    }
}

int TKGrid::SearchText(int ACol, const QString &S, TKGridSearchOptions Options)
{
    const int Count = RowCount();
    if (Count == 0)
        return -1;
    const bool NoCase = Options.Contains(ksoCaseInsensitive);
    const QString Wanted = NoCase ? S.toLower() : S;
    const Qt::CaseSensitivity Sensitivity = NoCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The modes are tried in order of precedence: pattern, exact, start of text, and without a
    // mode, anywhere in the text. Ignoring case, "an" finds "Anna" by its start but "Ivan" only in
    // the last way. A row's visibility is tested first, so hidden rows need ksoSearchInvisible.
    auto Matches = [&](int R) {
        if (!Options.Contains(ksoSearchInvisible) && !FCells->GetRow(R)->Visible())
            return false;
        const QString Text = GetCells(ACol, R);
        if (Options.Contains(ksoPatternMatch))
            return MatchesWildcard(Wanted, NoCase ? Text.toLower() : Text);
        if (Options.Contains(ksoExactMatch))
            return QString::compare(Text, S, Sensitivity) == 0;
        if (Options.Contains(ksoPartialMatch))
            return Text.startsWith(S, Sensitivity);
        return (NoCase ? Text.toLower() : Text).contains(Wanted);
    };
    // The current row itself is never tested, so repeating the search moves on to the next match.
    // With row 5 current among 8 rows, rows 6 and 7 are tried, then 0 to 4 if ksoContinueFromTop
    // is set.
    if (Options.Contains(ksoFromCurrent)) {
        const int Current = CurrentRow();
        for (int R = Current + 1; R < Count; ++R)
            if (Matches(R))
                return R;
        if (Options.Contains(ksoContinueFromTop))
            for (int R = 0; R < qMin(Current, Count); ++R)
                if (Matches(R))
                    return R;
        return -1;
    }
    for (int R = 0; R < Count; ++R)
        if (Matches(R))
            return R;
    return -1;
}

// ---- Tree queries -----------------------------------------------------------------------------

int TKGrid::GetChildCount(int Index, bool Recurse) const
{
    // With Recurse the whole subtree is counted, otherwise only the rows directly below this one.
    return Recurse ? FCells->GetChildCount(Index) : FCells->GetDirectChildCount(Index);
}

int TKGrid::GetFirstChild(int Index) const
{
    // A subtree is stored directly after its parent, so the first child, if there is one, is the
    // next row.
    return FCells->GetChildCount(Index) > 0 ? Index + 1 : -1;
}

int TKGrid::GetLastChild(int Index) const
{
    const int N = FCells->GetChildCount(Index);
    return N > 0 ? Index + N : -1;
}

namespace {
// The nearest row of the same level in direction Step (1 or -1) before a
// row of a lower level ends the parent's subtree; -1 when there is none.
int SiblingRow(const TKCells &Cells, int RowCount, int Index, int Step)
{
    const int Level = Cells.GetRow(Index)->Level();
    for (int I = Index + Step; I >= 0 && I < RowCount; I += Step) {
        // Deeper rows are neither siblings nor an end and are passed over. With levels 0, 1, 2, 1,
        // row 1 finds row 3 going forward, while going back it meets row 0 and gives -1.
        const int L = Cells.GetRow(I)->Level();
        if (L < Level)
            return -1;
        if (L == Level)
            return I;
    }
    return -1;
}
} // namespace

int TKGrid::GetNextSibling(int Index) const
{
    return SiblingRow(*FCells, RowCount(), Index, 1);
}

int TKGrid::GetPrevSibling(int Index) const
{
    return SiblingRow(*FCells, RowCount(), Index, -1);
}

int TKGrid::GetParent(int Index) const
{
    const TKRow *Row = FCells->GetRow(Index);
    if (Row->Level() == 0 || !Row->ParentRow())
        return -1;
    // A parent always stands before its children, so searching upwards is enough.
    for (int I = Index - 1; I >= 0; --I)
        if (FCells->GetRow(I) == Row->ParentRow())
            return I;
    return -1;
}

// ---- Row set ----------------------------------------------------------------------------------

void TKGrid::DoAddRows(int Count, QObject *RowData, bool ShowEditor)
{
    // Kept because the rows from this number on are the new ones, which alone receive default
    // values.
    const int Old = RowCount();
    FCells->AddRow(Count, RowData);
    if (Options().Contains(kgoUseDefaultValues))
        for (int R = Old; R < RowCount(); ++R)
            ApplyDefaultValues(R, true);
    FLastAddedRow = RowCount() - 1;
    if (ShowEditor)
        FCurrentRow = FLastAddedRow;
    if (UpdateCount() > 0)
        return;
    // From the old last row, whose bottom line may change with the new ones.
    InvalidateFromRow(qMax(0, Old - 1));
    UpdateVertScrollBar(true);
}

void TKGrid::DoInsertRow(int Pos, QObject *RowData)
{
    TKCustomGrid::DoInsertRow(Pos, RowData);
    FCells->InsertRow(Pos);
    // InsertRow takes no data object, so it is attached to the new row afterwards.
    if (TKRow *Row = FCells->GetRow(Pos))
        Row->Data = RowData;
    // The very first row does not shift the current index: 0 would become 1 in a grid of one row.
    if (RowCount() > 1)
        FCurrentRow = ShiftIndex(FCurrentRow, Pos, 1);
    // A view that starts at the top stays there, so a row inserted at 0 comes into sight instead
    // of being pushed above it.
    if (FFirstRow > 0)
        FFirstRow = ShiftIndex(FFirstRow, Pos, 1);
    FLastAddedRow = Pos;
    RowsChanged(Pos);
}

void TKGrid::DoDeleteRow(int Index)
{
    TKCustomGrid::DoDeleteRow(Index);
    // Counted before the deletion, since the children go with the row. Deleting row 4 with two
    // children removes three rows: current row 9 becomes 6, and 5 becomes 4.
    const int Removed = 1 + FCells->GetChildCount(Index);
    FCells->DeleteRow(Index);
    // The limit is needed when the last rows go: with row 9 of ten deleted, index 9 would point
    // past the end and becomes 8. An empty grid gets 0.
    FFirstRow = qMin(ShiftIndex(FFirstRow, Index, -Removed), qMax(0, RowCount() - 1));
    FCurrentRow = qMin(ShiftIndex(FCurrentRow, Index, -Removed), qMax(0, RowCount() - 1));
    // The rows below move up; the first row's place in the scroll range is
    // set again from the rows left.
    if (UpdateCount() == 0) {
        // -1 lies before any first row, so the scroll position is always set again, even for a
        // deletion further down.
        RowsChanged(-1);
        viewport()->update();
    }
}

void TKGrid::DoMoveRow(int FromPos, int ToPos)
{
    TKCustomGrid::DoMoveRow(FromPos, ToPos);
    FCells->MoveRow(FromPos, ToPos);
    InvalidateFromRow(FromPos, true);
    InvalidateFromRow(ToPos, true);
}

void TKGrid::SwapRows(int FromPos, int ToPos)
{
    if (ReadOnly)
        return;
    bool Allow = true;
    if (OnSwappingRows)
        OnSwappingRows(this, FromPos, ToPos, Allow);
    if (!Allow)
        return;
    FCells->SwapRows(FromPos, ToPos);
    InvalidateFromRow(FromPos, true);
    InvalidateFromRow(ToPos, true);
}

// A read-only cell grid still clears: its rows are what the program shows,
// and refusing the program's own reload showed every row again after it (a
// screen turned read-only for a user without the edit right reloads too).
void TKGrid::ClearRows(bool ClearSelections)
{
    TKCustomGrid::ClearRows(ClearSelections);
    FCells->ClearRows();
    // The store is emptied in one go without DoDeleteRow, so the indexes that it would have
    // shifted are reset here.
    FFirstRow = 0;
    FLastAddedRow = -1;
    if (UpdateCount() > 0)
        return;
    RefreshArea(kgaBody);
    RefreshArea(kgaIndicator);
    UpdateHorzScrollBar(true);
    UpdateVertScrollBar(true);
}

// ---- Heights and scale ------------------------------------------------------------------------

void TKGrid::SetRowHeights(int Index, int Value)
{
    // Compared with the height as measured for painting, not with the one stored in the row.
    if (!RowExists(Index) || Value == GetRowHeights(Index))
        return;
    FCells->GetRow(Index)->RowHeight = Value;
    // From this row to the end of the body, since every row below it moves.
    InvalidateFromRow(Index);
    if (UpdateCount() == 0)
        UpdateVertScrollBar(true);
}

void TKGrid::SetRowHeight(int Value)
{
    TKCustomGrid::SetRowHeight(Value);
    // Read back from the grid rather than taken from Value, so the store follows whatever height
    // the base class settled on.
    FCells->SetRowHeight(RowHeight());
}

void TKGrid::ChangeScale(int M, int D)
{
    // The store keeps a default row height of its own, which has to be scaled along with the
    // grid's: 20 with M 3 and D 2 becomes 30. Equal values or a zero divisor leave it alone.
    if (M != D && D != 0)
        FCells->SetRowHeight(KMulDiv(FCells->RowHeight(), M, D));
    TKCustomGrid::ChangeScale(M, D);
}

// ---- Sorting and footers ----------------------------------------------------------------------

void TKGrid::SortColumn(TKCustomColumn *AColumn, bool Ascending)
{
    TKCustomGrid::SortColumn(AColumn, Ascending);
    if (!AColumn || !AColumn->Options().Contains(kcoCanSort))
        return;
    const int Index = AColumn->Index();
    if (Index < 0 || Index >= FCells->ColCount())
        return;
    // Sorting renumbers the rows, so the current one is remembered as an object and looked up
    // again afterwards; the same record stays current and is scrolled to.
    TKRow *Current = GetRows(CurrentRow());
    FCells->SortColumn(Index, AColumn->SortType(), Ascending ? kskAscending : kskDescending);
    if (Current)
        FCurrentRow = FCells->GetRowIndex(Current);
    ScrollToRow(CurrentRow());
    RefreshArea(kgaBody);
    RefreshArea(kgaIndicator);
    DoSortColumn(Index, AColumn->SortKind() == kskAscending);
}

void TKGrid::DoCompare(TKCell *Cell1, TKCell *Cell2, int &Compare)
{
    if (OnCompare)
        OnCompare(this, Cell1, Cell2, Compare);
}

void TKGrid::CalculateFooter(bool VisibleOnly)
{
    const int Count = RowCount();
    for (int I = 0; I < Columns()->Count(); ++I) {
        TKCustomColumn *C = Columns()->GetItem(I);
        const TKFormulaKind Kind = C->Footer()->FormulaKind();
        if (Kind == kfkNone)
            continue;
        if (Count == 0) {
            C->Footer()->SetFormulaValue(0);
            C->Footer()->SetCaption(QStringLiteral("0"));
            continue;
        }
        // Only the counted rows take part: every row, or with VisibleOnly the
        // visible ones, in the sum, the extremes and the average's divisor.
        double Sum = 0, Max = 0, Min = 0;
        int N = 0;
        QSet<QString> Texts;
        for (int R = 0; R < Count; ++R) {
            if (VisibleOnly && !FCells->GetRow(R)->Visible())
                continue;
            if (Kind == kfkDistinct) {
                // Distinct texts are counted without regard to case: "Oslo" and "oslo" are one.
                Texts.insert(GetCells(I, R).toLower());
            } else if (Kind != kfkCount && Kind != kfkCustom) {
                const double V = GetCell(I, R)->AsFloat();
                Sum += V;
                // N is still 0 only at the first counted row, whose value starts both extremes.
                // Starting from 0 instead would give a maximum of 0 for a column of negative
                // numbers.
                Max = N == 0 ? V : qMax(Max, V);
                Min = N == 0 ? V : qMin(Min, V);
            }
            ++N;
        }
        double X = 0;
        switch (Kind) {
        case kfkSum:
            X = Sum;
            break;
        case kfkAverage:
            // N can be 0 in a filled grid when VisibleOnly is set and all rows are hidden. For the
            // values 4, 10 and 6 with the 10 hidden, the average is 10 / 2 = 5.
            X = N > 0 ? Sum / N : 0;
            break;
        case kfkMaximum:
            X = Max;
            break;
        case kfkMinimum:
            X = Min;
            break;
        case kfkCount:
            X = N;
            break;
        case kfkDistinct:
            X = Texts.size();
            break;
        default:
            break;
        }
        C->Footer()->SetFormulaValue(X);
        // The result is formatted like the column's cells; -1 stands for the row, as a footer
        // belongs to none.
        C->Footer()->SetCaption(C->GetDisplayText(-1, LocaleFormat::FloatToText(X)));
    }
}

// ---- What the grid control asks -----------------------------------------------------------------

void TKGrid::DoAfterScroll(TKScrollBarKind Kind)
{
    if (!Destroying())
        InvalidateRectangle(GetScrollRect());
    TKCustomGrid::DoAfterScroll(Kind);
}

bool TKGrid::GetRowShown(int Index) const
{
    const TKRow *Row = GetRows(Index);
    // Looks at the direct parent's Expanded state, whereas GetRowVisible reads the visible state
    // of the row itself.
    return Row && (!Row->ParentRow() || Row->ParentRow()->Expanded);
}

bool TKGrid::PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState CellState)
{
    // The base class goes first, because the pen and font it leaves on the canvas are the starting
    // point for the cell's own formatting below.
    TKCustomGrid::PrepareCellCanvas(ACol, ARow, AData, AText, CellState);
    TKCustomColumn *Column = Columns()->GetItem(ACol);
    TKCell *Cell = GetCell(ACol, ARow);
    // A graphic cell hands its render an object and leaves the text as it was; any other column
    // gets the cell's text.
    if (Column && Column->ColumnType() == kctGraphic)
        AData = Cell->Data;
    else
        AText = Cell->AsString();
    QPainter *P = Canvas();
    if (!P)
        return true;
    if (!Cell->Hint().isEmpty() && AppearanceOptions().Contains(kaoHintMarks) && Column && Column->Render()) {
        QRect R = GetCellRect(ACol, ARow);
        ExcludeGrid(R);
        Column->Render()->DrawHintMark(*P, R);
    }
    // Colour and font are read from the canvas, the cell's font style is added, DoCellFormatting
    // gets the result, and only then is it put back. The order lets formatting override the cell's
    // style.
    TColor TextColor = QColorToColor(P->pen().color());
    QFont Font = P->font();
    ApplyFontStyles(Font, Cell->FontStyle());
    DoCellFormatting(ACol, ARow, AText, TextColor, Font, CellState);
    P->setPen(ColorToQColor(TextColor));
    P->setFont(Font);
    return true;
}

TColor TKGrid::GetCellColor(int ACol, int ARow) const
{
    if (!CellBounds(ACol, ARow))
        return clDefault;
    return GetCell(ACol, ARow)->Color();
}

QString TKGrid::GetCellHint(int ACol, int ARow) const
{
    if (CellBounds(ACol, ARow)) {
        const QString Hint = GetCell(ACol, ARow)->Hint();
        // An empty hint counts as none and leaves the answer to the base class.
        if (!Hint.isEmpty())
            return Hint;
    }
    return TKCustomGrid::GetCellHint(ACol, ARow);
}

int TKGrid::GetHiddenRowCount(int Index) const
{
    int N = 0;
    // Index itself is not counted, and a value past the end counts the hidden rows of the whole
    // grid. The walk starts at row 0, so its cost grows with Index.
    const int Count = qMin(Index, RowCount());
    for (int I = 0; I < Count; ++I)
        if (!FCells->GetRow(I)->Visible())
            ++N;
    return N;
}

int TKGrid::GetRowCount() const
{
    return FCells ? FCells->RowCount() : 0;
}

int TKGrid::GetRowHeights(int Index) const
{
    int H = RowExists(Index) ? FCells->GetRow(Index)->RowHeight : RowHeight();
    // The measuring step is not const while this query is, hence the cast. It runs at each call,
    // so painting and hit positions use the same measured height.
    const_cast<TKGrid *>(this)->DoMeasuringRowHeight(Index, H);
    return H;
}

bool TKGrid::GetRowVisible(int Index) const
{
    // A row that does not exist counts as visible.
    return !RowExists(Index) || FCells->GetRow(Index)->Visible();
}

int TKGrid::GetVisibleRows() const
{
    return FCells ? FCells->VisibleRowCount() : 0;
}

void TKGrid::ColumnsChanged(TKColumnsOperation Operation, int Value1, int Value2)
{
    TKCustomGrid::ColumnsChanged(Operation, Value1, Value2);
    // Columns can change before the store is made; the constructor then adds their cell lists
    // itself.
    if (FCells)
        FCells->ColumnsChange(Operation, Value1, Value2);
}

void TKGrid::DoGetSelected(int Index, bool &Selected) const
{
    // The row's own mark is only the starting value; the base class is called after it and has the
    // last word.
    if (const TKRow *Row = GetRows(Index))
        Selected = Row->Selected;
    TKCustomGrid::DoGetSelected(Index, Selected);
}

void TKGrid::DoSetSelected(int Index, bool Selected)
{
    if (TKRow *Row = GetRows(Index))
        Row->Selected = Selected;
    TKCustomGrid::DoSetSelected(Index, Selected);
}

void TKGrid::PrepareCellRender(int ACol, int ARow, TKColumnRender *ARender)
{
    TKCustomGrid::PrepareCellRender(ACol, ARow, ARender);
    if (const TKRow *Row = GetRows(ARow)) {
        ARender->ChildCount = Row->ChildCount();
        ARender->Level = Row->Level();
        ARender->Expanded = Row->Expanded;
    }
}

// ---- Handlers and editing -----------------------------------------------------------------------

bool TKGrid::ToggleExpandAt(int ACol, int ARow, const QPoint &AInCell)
{
    auto *T = dynamic_cast<TKTreeColumn *>(Columns()->GetItem(ACol));
    // Without a tree column Row stays null as well, so the next test leaves before T is used.
    const TKRow *Row = T ? GetRows(ARow) : nullptr;
    if (!Row || !T->CheckVisibility(Row->ChildCount(), ARow))
        return false;
    const QRect Cell = GetCellRect(ACol, ARow);
    // AInCell is measured from the cell's corner, so the box is asked for in a cell rectangle
    // placed at 0, 0.
    if (!T->GetTreeBoxRect(QRect(0, 0, Cell.width(), Cell.height()), Row->Level()).contains(AInCell))
        return false;
    if (T->AllowExpand(ARow))
        SetExpanded(ARow, !GetExpanded(ARow));
    // True means that the point was on the box, even when AllowExpand refused and nothing changed.
    return true;
}

void TKGrid::SetupColumnHandler(TKColumnHandler *Handler)
{
    if (Handler && dynamic_cast<TKTreeColumn *>(Handler->Column()))
        if (const TKRow *Row = GetRows(Handler->Row))
            Handler->Level = Row->Level();
}

void TKGrid::ColumnHandlerChange(TKColumnHandler *Handler)
{
    if (!Handler || !CellBounds(Handler->Col, Handler->Row))
        return;
    QString Text = Handler->Text;
    bool Accept = true;
    // Acceptance is asked before anything is written: a refusal leaves both the cell and the
    // handler as they were. The accepted text goes back to the handler too, so both show the same.
    DoEditAccept(Handler->Col, Handler->Row, Text, Accept);
    if (!Accept)
        return;
    Handler->Text = Text;
    GetCell(Handler->Col, Handler->Row)->SetAsString(Text);
    DoAfterEdit(Handler->Col, Handler->Row, Text);
}

void TKGrid::ColumnHandlerExpand(TKColumnHandler *Handler)
{
    if (Handler && RowExists(Handler->Row))
        SetExpanded(Handler->Row, !GetExpanded(Handler->Row));
}

void TKGrid::DoBeforeEdit(int ACol, int ARow, bool &Accept)
{
    // A disabled cell refuses at once and the base class is not asked; for an enabled one the base
    // class may still refuse.
    if (CellBounds(ACol, ARow))
        Accept = GetCell(ACol, ARow)->Enabled;
    if (Accept)
        TKCustomGrid::DoBeforeEdit(ACol, ARow, Accept);
}
