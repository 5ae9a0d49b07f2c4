// The cell store of the tree grid: one row object per row and, for every
// column, one typed cell per row. A cell keeps its value in the type its
// column asks for and converts it to and from the other types on demand; rows
// carry the tree (level, parent, number of children, expanded flag),
// visibility, height, selection and free slots for the program.
//
// A cell does not know where it sits: GetCell remembers the position it was
// asked for, and every later question of any cell about its position (its
// actual colours, a virtual cell's text, the change notification) uses that
// remembered position. Fetch a cell and use it at once.
#pragma once

#include "Grid/OrbelColumns.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QFont;
class TKCell;
class TKCells;
class TKVirtualColumn;

// Text styles of a cell.
enum class TKFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TKFontStyles = TKEnumSet<TKFontStyle>;
TKFontStyles FontStylesOf(const QFont &Font);
void ApplyFontStyles(QFont &Font, TKFontStyles Styles);

// The sort key of a dotted address: every segment gets a leading character
// holding its length ('0' + length), so "10.2.30.4" becomes "210.12.230.14"
// and addresses compare segment by segment by value.
QString IPSortKey(const QString &Text);

// ---- Row ------------------------------------------------------------------------------------

class TKRow
{
public:
    explicit TKRow(int ARowHeight = 0, QObject *AData = nullptr) : RowHeight(ARowHeight), Data(AData) {}

    // Direct children; kept by the store.
    int ChildCount() const { return FChildCount; }
    void AddChild() { ++FChildCount; }
    void DeleteChild()
    {
        if (FChildCount > 0)
            --FChildCount;
    }
    void Clear() { FChildCount = 0; }

    // Depth in the tree: 0 for a top-level row.
    int Level() const { return FLevel; }
    TKRow *ParentRow() const { return FParentRow; }
    // Whether the row is shown; changed through the store so that its count
    // of visible rows stays right.
    bool Visible() const { return FVisible; }

    bool Expanded = false;
    bool Selected = false;
    int RowHeight;
    // Free slots for the program; Data is not owned.
    QObject *Data;
    int Tag = 0;
    QString TagStr;

private:
    friend class TKCells;
    int FChildCount = 0;
    int FLevel = 0;
    TKRow *FParentRow = nullptr;
    bool FVisible = true;
};

// ---- Cells ----------------------------------------------------------------------------------

class TKCell
{
public:
    explicit TKCell(TKCells *Cells);
    virtual ~TKCell();
    TKCell(const TKCell &) = delete;
    TKCell &operator=(const TKCell &) = delete;

    TKCells *Cells() const { return FCells; }
    TKFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TKFontStyles Value);
    // The cell's own background; clDefault leaves it to the grid.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const QString &Hint() const { return FHint; }
    void SetHint(const QString &Value);
    bool Locked = true;
    // False refuses editing of the cell.
    bool Enabled = true;
    QObject *Data = nullptr;
    int Tag = 0;

    // The store's last position and what the grid says about it.
    int ColumnIndex() const;
    int RowIndex() const;
    TColor ActualColor() const { return GetActualColor(); }
    TColor ActualFontColor() const { return GetActualFontColor(); }
    bool Highlighted() const;

    // Typed access.
    bool AsBoolean() const { return GetAsBoolean(); }
    double AsDateTime() const { return GetAsDateTime(); } // a day number
    double AsFloat() const { return GetAsFloat(); }
    int AsInteger() const { return GetAsInteger(); }
    QString AsString() const { return GetAsString(); }

    virtual TColor GetActualColor() const;
    virtual TColor GetActualFontColor() const;
    virtual bool GetAsBoolean() const = 0;
    virtual double GetAsDateTime() const = 0;
    virtual double GetAsFloat() const = 0;
    virtual int GetAsInteger() const = 0;
    virtual QString GetAsString() const = 0;
    virtual void SetAsBoolean(bool Value) = 0;
    virtual void SetAsDateTime(double Value) = 0;
    virtual void SetAsFloat(double Value) = 0;
    virtual void SetAsInteger(int Value) = 0;
    virtual void SetAsString(const QString &Value) = 0;
    // Back to the kind's empty value.
    virtual void Clear() = 0;

    // Tells the store that the cell at its last position changed.
    void Changed();

protected:
    friend class TKCells;
    // The grid's true and false strings.
    QString TrueString() const;
    QString FalseString() const;
    bool IsTrueString(const QString &Text) const;

    TKCells *FCells;
    TKFontStyles FFontStyle;
    TColor FColor = clDefault;
    QString FHint;
};

// A cell whose value is one T; Clear sets T's empty value.
template <class T>
class TKValueCell : public TKCell
{
public:
    using TKCell::TKCell;
    void Clear() override { FValue = T(); }

protected:
    // Stores Value and tells the store.
    void Store(const T &Value)
    {
        FValue = Value;
        Changed();
    }
    // The same for the kind's own type: an equal value is no change.
    void StoreIfChanged(const T &Value)
    {
        if (!(FValue == Value))
            Store(Value);
    }

    T FValue = T();
};

class TKStringCell : public TKValueCell<QString>
{
public:
    using TKValueCell::TKValueCell;
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    double GetAsFloat() const override;
    int GetAsInteger() const override;
    QString GetAsString() const override { return FValue; }
    void SetAsBoolean(bool Value) override;
    void SetAsDateTime(double Value) override;
    void SetAsFloat(double Value) override;
    void SetAsInteger(int Value) override;
    void SetAsString(const QString &Value) override { StoreIfChanged(Value); }
};

class TKIntegerCell : public TKValueCell<int>
{
public:
    using TKValueCell::TKValueCell;
    bool GetAsBoolean() const override { return FValue != 0; }
    double GetAsDateTime() const override { return FValue; }
    double GetAsFloat() const override { return FValue; }
    int GetAsInteger() const override { return FValue; }
    QString GetAsString() const override { return QString::number(FValue); }
    void SetAsBoolean(bool Value) override { Store(Value ? 1 : 0); }
    void SetAsDateTime(double Value) override;
    void SetAsFloat(double Value) override;
    void SetAsInteger(int Value) override { StoreIfChanged(Value); }
    void SetAsString(const QString &Value) override;
};

// An image index; -1 shows no image.
class TKImageCell : public TKIntegerCell
{
public:
    explicit TKImageCell(TKCells *Cells) : TKIntegerCell(Cells) { FValue = -1; }
    void Clear() override { FValue = -1; }
};

// Keeps the number as text in the workstation's format.
class TKFloatCell : public TKValueCell<QString>
{
public:
    using TKValueCell::TKValueCell;
    bool GetAsBoolean() const override { return false; }
    double GetAsDateTime() const override { return GetAsFloat(); }
    double GetAsFloat() const override;
    int GetAsInteger() const override;
    QString GetAsString() const override { return FValue; }
    void SetAsBoolean(bool) override { Store(QString()); }
    void SetAsDateTime(double Value) override;
    void SetAsFloat(double Value) override;
    void SetAsInteger(int Value) override { Store(QString::number(Value)); }
    void SetAsString(const QString &Value) override { Store(Value); }
};

// A day number; 0 is no date.
class TKDateCell : public TKValueCell<double>
{
public:
    using TKValueCell::TKValueCell;
    bool GetAsBoolean() const override { return false; }
    double GetAsDateTime() const override { return FValue; }
    double GetAsFloat() const override { return FValue; }
    int GetAsInteger() const override;
    QString GetAsString() const override;
    void SetAsBoolean(bool) override { Store(0); }
    void SetAsDateTime(double Value) override { StoreIfChanged(Value); }
    void SetAsFloat(double Value) override { StoreIfChanged(Value); }
    void SetAsInteger(int Value) override { Store(Value); }
    void SetAsString(const QString &Value) override;
};

class TKBooleanCell : public TKValueCell<bool>
{
public:
    using TKValueCell::TKValueCell;
    bool GetAsBoolean() const override { return FValue; }
    double GetAsDateTime() const override { return 0; }
    double GetAsFloat() const override { return FValue ? 1 : 0; }
    int GetAsInteger() const override { return FValue ? 1 : 0; }
    QString GetAsString() const override;
    void SetAsBoolean(bool Value) override { StoreIfChanged(Value); }
    void SetAsDateTime(double) override { Store(false); }
    void SetAsFloat(double Value) override { Store(Value > 0); }
    void SetAsInteger(int Value) override { Store(Value > 0); }
    void SetAsString(const QString &Value) override;
};

// Holds nothing: its column answers the text of the store's last position.
class TKVirtualCell : public TKCell
{
public:
    TKVirtualCell(TKCells *Cells, TKVirtualColumn *AColumn) : TKCell(Cells), FColumn(AColumn) {}
    TKVirtualColumn *Column() const { return FColumn; }
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    double GetAsFloat() const override;
    int GetAsInteger() const override;
    QString GetAsString() const override;
    void SetAsBoolean(bool Value) override;
    void SetAsDateTime(double Value) override;
    void SetAsFloat(double Value) override;
    void SetAsInteger(int Value) override;
    void SetAsString(const QString &Value) override;
    void Clear() override { Changed(); }

private:
    TKVirtualColumn *FColumn;
};

// ---- Store ----------------------------------------------------------------------------------

using TKCellChangeEvent = std::function<void(TKCells *Sender, int ACol, int ARow)>;
// Negative: Cell1 comes first; 0: equal; positive: Cell2 comes first.
using TKCellCompareEvent = std::function<void(TKCells *Sender, TKCell *Cell1, TKCell *Cell2, int &Compare)>;

class TKCells
{
public:
    TKCells(TKCustomGridControl *AGrid, TKColumns *AColumns);
    virtual ~TKCells();
    TKCells(const TKCells &) = delete;
    TKCells &operator=(const TKCells &) = delete;

    TKCustomGridControl *Grid() const { return FGrid; }
    TKColumns *Columns() const { return FColumns; }
    int ColCount() const { return int(FCols.size()); }
    int RowCount() const { return int(FRows.size()); }
    int VisibleRowCount() const { return FVisibleCount; }
    int RowHeight() const { return FRowHeight; }
    // Also sets the height of every row.
    void SetRowHeight(int Value);
    int LastCol() const { return FLastCol; }
    int LastRow() const { return FLastRow; }

    // Whether the rows are in the order of a sort, by which column and in
    // which direction; any change of a cell, the row order or the row set
    // clears Sorted.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value) { FSorted = Value; }
    int SortIndex() const { return FSortIndex; }
    TKSortKind SortKind() const { return FSortKind; }

    TKCellChangeEvent OnCellChange;
    TKCellCompareEvent OnCompare;

    // Remembers (ACol, ARow) as the last position and answers the cell.
    // Indexes out of range raise EListError.
    TKCell *GetCell(int ACol, int ARow) const;
    TKRow *GetRow(int Index) const;
    // -1 when the row is not in the store.
    int GetRowIndex(const TKRow *ARow) const;

    // Rows.
    void AddRow(int Count, QObject *Data);
    void InsertRow(int Pos);
    // A child of the row at Index placed at Position (which the grid
    // computes); hidden unless the parent is expanded.
    void AddChildRow(int Index, int Position, QObject *Data);
    // Removes the row with all its descendants.
    void DeleteRow(int ARow);
    void MoveRow(int FromPos, int ToPos);
    void SwapRows(int FromPos, int ToPos);
    void ClearRows();
    void ShowRow(int Index, bool Value);
    // All descendants of the row.
    int GetChildCount(int Index) const;
    // The direct children of the row (those one level deeper in its subtree).
    int GetDirectChildCount(int Index) const;
    // The row index of the Index-th direct child (from 0) of the row at
    // ParentRow; -1 when there is none.
    int GetAbsoluteIndex(int ParentRow, int Index) const;

    // Columns, following the grid's column collection.
    void ColumnsChange(TKColumnsOperation ChangeOpearation, int Value1, int Value2);
    void AddColumn();
    void InsertColumn(int Pos);
    void DeleteColumn(int Index);
    void MoveColumn(int CurIndex, int NewIndex);
    void ClearColumns();

    // Sorts the rows by the cells of column ACol. Siblings are ordered within
    // their parent and every row takes its subtree along. Asked again for
    // the other direction of the current sort, the sibling order is reversed.
    void SortColumn(int ACol, TKSortType ASortType, TKSortKind ASortKind);

    virtual void DoCellChange();
    virtual void DoCompare(TKCell *Cell1, TKCell *Cell2, int &Compare);

protected:
    // A new cell of the kind the column asks for, with its font style and
    // colour.
    virtual TKCell *CreateCell(TKCustomColumn *Column);

private:
    void CheckRow(int Index) const;
    void CheckCol(int Index) const;
    void InsertRowObject(int Pos, TKRow *Row);
    void RemoveRowAt(int Pos);
    // Puts the rows into the order given by old row indexes.
    void Reorder(const std::vector<int> &Order);
    void ReadSortKeys(int ACol, TKSortType ASortType, std::vector<QString> &Texts, std::vector<double> &Numbers) const;

    TKCustomGridControl *FGrid;
    TKColumns *FColumns;
    std::vector<QList<TKCell *>> FCols;
    QList<TKRow *> FRows;
    int FVisibleCount = 0;
    int FRowHeight = 23;
    mutable int FLastCol = -1;
    mutable int FLastRow = -1;
    bool FSorted = false;
    int FSortIndex = -1;
    TKSortKind FSortKind = kskAscending;
    TKSortType FSortType = kstAlphabetic;
};
