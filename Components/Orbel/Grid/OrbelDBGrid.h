// The grid behind every list: rows are the records of a dataset held whole in
// the data link's buffer. Painting and reading a row only re-point the link's
// active record; every operation that does so puts it back afterwards.
// Without kdoBufferRecords the buffer holds only the rows that fit into the
// body (the dataset's window): rows stay record numbers, the first displayed
// row and the vertical position are the window's first record, and scrolling
// moves the dataset.
#pragma once

#include "DB.h"
#include "Grid/OrbelCustomGrid.h"
#include "Grid/OrbelDBColumns.h"

class TKDBFieldData;
class TKDBGrid;
class TStringList;

enum TKDBOption {
    kdoAddColumns, kdoAutoAssignFieldName, kdoBufferRecords, kdoClearColumnsOnDeactivate, kdoRetrieveRecords,
    kdoSetColumnWidth
};
using TKDBOptions = TKEnumSet<TKDBOption>;

class TKGridDataLink : public TDataLink
{
public:
    explicit TKGridDataLink(TKDBGrid *AGrid) : FGrid(AGrid) {}
    // The buffer the grid needs: every record, plus the one being inserted;
    // windowed, the rows that fit into the body.
    int RequiredCount() const;
    void UpdateBufferCount();

    int FCurrentRecord = 0;
    bool FModified = false;
    bool FAppended = false;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *Field) override;
    void UpdateData() override;
    void DataEvent(TDataEvent Event, qintptr Info) override;

private:
    TKDBGrid *FGrid;
};

using TKColumnAddedEvent = std::function<void(QObject *Sender, TKDBCustomColumn *Column)>;
using TKColumnCreateEvent =
    std::function<void(QObject *Sender, TField *Field, TKColumnClass &ColumnClass, bool &AddColumn)>;
using TKDBDataSetChangeEvent = std::function<void(QObject *Sender, TDataSet *ADataSet, bool Actived)>;
using TKDBDefaultValueEvent = std::function<void(QObject *Sender, const QString &FieldName, QString &DefaultValue)>;
using TKDBRetrieveRecords = std::function<void(QObject *Sender, TDataSet *ADataSet)>;
using TKSwappingRowEvent = std::function<void(QObject *Sender, int FromRow, int ToRow, const QString &AFieldName,
                                              QString &AFieldValue, bool &Allow)>;
using TKSwapRowEvent = std::function<void(QObject *Sender, int FromRow, int ToRow, bool &Allow)>;
using TKChangeRowHeightEvent = std::function<void(QObject *Sender, int Index, int Height)>;

class TKDBGrid : public TKCustomGrid
{
    Q_OBJECT
public:
    explicit TKDBGrid(QWidget *Parent = nullptr);
    ~TKDBGrid() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    TKDBOptions DBOptions() const { return FDBOptions; }
    void SetDBOptions(TKDBOptions Value) { FDBOptions = Value; }
    TKDBColumns *Columns() const { return static_cast<TKDBColumns *>(TKCustomGrid::Columns()); }
    // Lines "FIELDNAME=value" for new records.
    QStringList DefaultValues;
    bool AutoAppendAtEof = true;
    bool Modified() const { return FDataLink->FModified; }
    void SetModified(bool Value) { FDataLink->FModified = Value; }
    bool Appended() const { return FDataLink->FAppended; }
    TKGridDataLink *DataLink() const { return FDataLink; }

    bool IsDataSetAvailable() const;
    bool IsEmpty() const;
    TField *FieldByName(const QString &AFieldName) const;
    QString FieldByName(const QString &AFieldName, int ARow) const;
    void ApplyChange(const QString &AFieldName, int ARow, const QString &Value);
    double CalculateColumn(TKCustomColumn *Column, TKFormulaKind FormulaKind, bool VisibleOnly);
    void DisableControls();
    void EnableControls();
    // One column per field, from the field at the current column count on.
    virtual void CreateFieldColumns();
    void FieldToCell(TField *Field, int &ACol, int &ARow) const;

    void ApplyChanges() override;
    void ClearRows(bool ClearSelections) override;
    void NextRow(TKShiftState Shift) override;
    void PriorRow(TKShiftState Shift) override;
    bool SelectCell(int ACol, int ARow, TKShiftState Shift) override;
    void SwapRows(int FromPos, int ToPos) override;
    void CalculateFooter(bool VisibleOnly) override;
    void ScrollMessage(TKScrollBarKind Kind, int Code) override;
    int GetVertScrollDelta(int OldPos, int NewPos) override;
    void UpdateVertScrollBar(bool Redraw) override;

    TNotifyEvent OnApplyChanges;
    TKChangeRowHeightEvent OnChangeRowHeight;
    TKColumnAddedEvent OnColumnAdded;
    TKColumnCreateEvent OnColumnCreate;
    TKDBDataSetChangeEvent OnDataSetChange;
    TKDBDefaultValueEvent OnDefaultValue;
    TKDBRetrieveRecords OnRetrieveRecords;
    TKSwappingRowEvent OnSwappingRows;
    TKSwapRowEvent OnSwapRows;

protected:
    friend class TKGridDataLink;
    TKColumns *CreateColumns() override;
    bool PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState CellState) override;
    QString GetCells(int ACol, int ARow) const override;
    TColor GetCellColor(int ACol, int ARow) const override;
    int GetCurrentRow() const override;
    int GetRowCount() const override;
    int GetRowHeights(int Index) const override;
    int GetVisibleRows() const override;
    bool GetScrollsDataSet() const override { return Windowed(); }
    void DoBeforeScroll(TKScrollBarKind Kind) override;
    void resizeEvent(QResizeEvent *Event) override;
    void CanAddRow(int &Count, QObject *&RowData, bool &Allow) override;
    void DrawCell(int ACol, int ARow) override;
    void DoAddRows(int Count, QObject *RowData, bool ShowEditor) override;
    void DoDeleteRow(int Index) override;
    void DoInsertRow(int Pos, QObject *RowData) override;
    void DoMoveRow(int, int) override {}
    void SetCells(int ACol, int ARow, const QString &Value) override;
    void SetRowHeights(int Index, int Value) override;
    void SortColumn(TKCustomColumn *AColumn, bool Ascending) override;
    void SetupColumnHandler(TKColumnHandler *) override {}
    void ColumnHandlerChange(TKColumnHandler *Handler) override;
    void DoAfterEdit(int ACol, int ARow, const QString &Value) override;
    void DoEditCancel() override;
    void DoSelectCell(int ACol, int ARow) override;

    // Link notifications.
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkDataSetScrolled();
    void LinkEditingChanged();
    void LinkLayoutChanged();
    void LinkRecordChanged(TField *Field);

    // Applies the default values to the current record.
    void ApplyDefaultValues();
    // Moves the dataset itself to row R.
    void MoveToRow(int R);

private:
    // Points the link at row R for the life of the guard.
    class TRowGuard;
    // Drops every column binding (and the columns made from fields) without
    // reading the fields, then binds the columns to DS's fields (none: only
    // drops).
    void RebindColumns(TDataSet *DS);
    // Formula footers follow the rows shown.
    void UpdateFormulaFooters();
    // The buffer holds only the rows that fit (kdoBufferRecords off).
    bool Windowed() const { return !FDBOptions.Contains(kdoBufferRecords); }
    // The rows a grid row may name: every record when windowed, the
    // buffered ones otherwise.
    int RowsReached() const;
    // The record number of the first buffered record (0 when buffered).
    int WindowTop() const;
    // The link's buffer index of grid row Row.
    int BufferRow(int Row) const { return Windowed() ? Row - WindowTop() : Row; }
    // Windowed: moves the dataset so that its window starts at record Top.
    void ScrollWindowTo(int Top);
    // Windowed: the first displayed row, the vertical position and the
    // current row follow the dataset's window.
    void FollowWindow();

    TKGridDataLink *FDataLink;
    // The blob field of the picture cell being painted.
    TKDBFieldData *FFieldData;
    QPointer<TDataSource> FDataSource;
    TKDBOptions FDBOptions{kdoAddColumns, kdoBufferRecords};
    bool FUpdating = false;
    // Windowed: the grid itself is moving the dataset's window.
    bool FScrollingWindow = false;
    // The dataset's epoch of the rows last fitted (see LinkDataSetChanged).
    quint32 FFittedEpoch = 0;
};
