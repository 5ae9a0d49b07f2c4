// The tree grid: rows and cells live in the grid itself, in a cell store that
// follows the column collection (every column added, inserted, moved or
// removed adds, inserts, moves or removes a list of typed cells). Rows may
// form a tree: a child row sits after its parent's earlier descendants, one
// level deeper, and shows only while its parent is expanded; a tree column
// draws the expand boxes and lets the user toggle them. Screens fill the grid
// by code, read rows back through GetRows and walk the tree with
// GetFirstChild, GetNextSibling, GetPrevSibling and GetParent.
#pragma once

#include "Grid/OrbelCells.h"
#include "Grid/OrbelCustomGrid.h"

#include <QStringList>

class QVariant;

enum TKChildRowPosition { kcrFirst, kcrLast };
enum TKGridSearchOption {
    ksoCaseInsensitive, ksoContinueFromTop, ksoFromCurrent, ksoSearchInvisible, ksoExactMatch, ksoPartialMatch,
    ksoPatternMatch
};
using TKGridSearchOptions = TKEnumSet<TKGridSearchOption>;

using TKGridBeforeExpandEvent = std::function<void(QObject *Sender, int ARow, bool Expand, bool &Allow)>;
using TKGridExpandEvent = std::function<void(QObject *Sender, int ARow, bool Expand)>;
// Negative: Cell1 comes first; 0: equal; positive: Cell2 comes first.
using TKGridCompareEvent = std::function<void(QObject *Sender, TKCell *Cell1, TKCell *Cell2, int &Compare)>;
using TKGridDefaultValueEvent = std::function<void(QObject *Sender, int ACol, int ARow, QString &DefaultValue)>;
using TKGridReservingRowsEvent = std::function<void(QObject *Sender, int Count, bool &Allow)>;
using TKGridSwappingRowsEvent = std::function<void(QObject *Sender, int FromPos, int &ToPos, bool &Allow)>;

class TKGrid : public TKCustomGrid
{
    Q_OBJECT
public:
    explicit TKGrid(QWidget *Parent = nullptr);
    ~TKGrid() override;

    TKCells *CellStore() const { return FCells; }
    // The row index of the last row added by AddRow, InsertRow or AddChildRow.
    int LastAddedRow() const { return FLastAddedRow; }

    // ---- Rows and cells -------------------------------------------------------------------------
    // Null outside 0 .. RowCount - 1.
    TKRow *GetRows(int Index) const;
    // The store's cell; a bad index raises EListError.
    virtual TKCell *GetCell(int ACol, int ARow) const;
    // Column and row by name or number, as CellsByName resolves them.
    TKCell *GetCellByName(const QVariant &ACol, const QVariant &ARow) const;
    // The cell texts; outside the grid they raise "Cell out of bounds (c, r)".
    QString GetCells(int ACol, int ARow) const override;
    void SetCells(int ACol, int ARow, const QString &Value) override;
    bool RowExists(int Index) const { return Index >= 0 && Index < RowCount(); }
    bool GetExpanded(int Index) const;
    // Shows or hides the row's subtree. Runs the whole sequence (events
    // included) on every call, whatever the current state.
    void SetExpanded(int Index, bool Value);
    void SetRowVisible(int Index, bool Value);
    int GetLevel(int Index) const;
    bool HasChildren(int Index) const;

    // A child of the row at Index: right after it (kcrFirst) or after its
    // last descendant (kcrLast). Hidden unless the parent is expanded.
    virtual void AddChildRow(int Index, TKChildRowPosition Position, QObject *Data);
    // Count empty rows at once, without default values or the add-row events.
    virtual void ReserveRows(int Count);
    // One row per column count of values, filled in column index order.
    void AddCells(const QStringList &CellValues);
    void ClearRow(int Index);
    // Deletes the Index-th direct child (from 0) of the row at ParentIndex.
    void DeleteChildRow(int ParentIndex, int Index);
    // Sorts again by the sorted column, in its direction.
    void ResortGrid();
    // The first matching row, or -1.
    int SearchText(int ACol, const QString &S, TKGridSearchOptions Options);

    // ---- Tree -------------------------------------------------------------------------------------
    // All descendants with Recurse, otherwise the direct children.
    int GetChildCount(int Index, bool Recurse) const;
    int GetFirstChild(int Index) const;
    // The last descendant (which may be a grandchild).
    int GetLastChild(int Index) const;
    int GetNextSibling(int Index) const;
    int GetParent(int Index) const;
    int GetPrevSibling(int Index) const;

    // ---- Overrides made public ----------------------------------------------------------------------
    void ClearRows(bool ClearSelections) override;
    void SwapRows(int FromPos, int ToPos) override;
    void CalculateFooter(bool VisibleOnly) override;
    void ChangeScale(int M, int D) override;
    // Also sets the height of every row.
    void SetRowHeight(int Value);

    // ---- Events ----------------------------------------------------------------------------------
    TKGridBeforeExpandEvent OnBeforeExpand;
    TKGridExpandEvent OnExpand;
    TKGridCompareEvent OnCompare;
    TKGridDefaultValueEvent OnDefaultValue;
    TKGridReservingRowsEvent OnReservingRows;
    TKGridSwappingRowsEvent OnSwappingRows;

protected:
    virtual void DoCompare(TKCell *Cell1, TKCell *Cell2, int &Compare);

    void DoAfterScroll(TKScrollBarKind Kind) override;
    bool GetRowShown(int Index) const override;
    bool PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState CellState) override;
    TColor GetCellColor(int ACol, int ARow) const override;
    QString GetCellHint(int ACol, int ARow) const override;
    int GetHiddenRowCount(int Index) const override;
    int GetRowCount() const override;
    int GetRowHeights(int Index) const override;
    bool GetRowVisible(int Index) const override;
    int GetVisibleRows() const override;
    void ColumnsChanged(TKColumnsOperation Operation, int Value1, int Value2) override;
    void DoGetSelected(int Index, bool &Selected) const override;
    void DoSetSelected(int Index, bool Selected) override;
    void DoAddRows(int Count, QObject *RowData, bool ShowEditor) override;
    void DoDeleteRow(int Index) override;
    void DoInsertRow(int Pos, QObject *RowData) override;
    void DoMoveRow(int FromPos, int ToPos) override;
    void SetRowHeights(int Index, int Value) override;
    void SortColumn(TKCustomColumn *AColumn, bool Ascending) override;
    void PrepareCellRender(int ACol, int ARow, TKColumnRender *ARender) override;
    void SetupColumnHandler(TKColumnHandler *Handler) override;
    bool ToggleExpandAt(int ACol, int ARow, const QPoint &AInCell) override;
    void ColumnHandlerChange(TKColumnHandler *Handler) override;
    void ColumnHandlerExpand(TKColumnHandler *Handler) override;
    void DoBeforeEdit(int ACol, int ARow, bool &Accept) override;

private:
    void CellChanged(int ACol, int ARow);
    void CheckCellBounds(int ACol, int ARow) const;
    // The default value of every column of a new row; empty texts are
    // written only when WriteEmpty.
    void ApplyDefaultValues(int ARow, bool WriteEmpty);
    // The row's top when it can be on screen: at or after the first displayed
    // row and above the body's bottom; -1 otherwise. Bounded by what fits on
    // screen, so it stays cheap in grids of any length.
    int RowTopInView(int Index) const;
    // Repaints from the row's top to the bottom of the body (or only the row).
    void InvalidateFromRow(int Index, bool RowOnly = false);
    // After rows at Index were shown, hidden, added or removed: keeps the
    // scroll position in step with the first displayed row, repaints what
    // moved and updates the scroll range. Nothing while updating.
    void RowsChanged(int Index);
    // Keeps a row index pointing at the same row after Count rows were
    // inserted (Count > 0) or removed (Count < 0) at Pos.
    static int ShiftIndex(int Value, int Pos, int Count);

    TKCells *FCells = nullptr;
    int FLastAddedRow = -1;
};
