// The engine under every grid: owns the column collection, keeps the current
// cell and the first displayed row, lays out the bands of the window (header,
// input row, body, footer, indicator strip), resolves the colour of every
// cell and paints only what is in view. It stores no rows: the row count,
// heights, visibility and cell texts are asked of the descendant.
#pragma once

#include "Grid/OrbelColumns.h"
#include "Grid/OrbelScrollControl.h"
#include "Seams.h"

#include <optional>

class QVariant;
class TKCustomEdit;
class TKStyleRender;
class TKDefaultStyleRender;
class TKCustomGridControl;

// The layout file that keeps the user's column widths of a grid (empty: the
// grid keeps none). Asked once, when the grid first paints its columns; the
// screens' base answers it.
constexpr TSeam<QString(const TKCustomGridControl *)> GridLayoutFileSeam{"Orbel.GridLayoutFile"};

enum TKGridOption {
    kgoAlwaysShowEditor, kgoCanHideColumn, kgoColumnMoving, kgoColumnResizing, kgoFooter, kgoGrid, kgoHeader,
    kgoIndicator, kgoInput, kgoLockFixedCols, kgoMultiSelect, kgoNavigateCell, kgoRowResizing, kgoRowMoving,
    kgoSelectRow, kgoUseDefaultValues
};
using TKGridOptions = TKEnumSet<TKGridOption>;
enum TKApperanceOption {
    kao3DGridLines, kaoAlphaBlendedSelection, kaoDrawFocusRect, kaoHideFocus, kaoHideSelection, kaoHideHighlight,
    kaoHintMarks, kaoIndicateSortedColumn
};
using TKApperanceOptions = TKEnumSet<TKApperanceOption>;
enum TKGridLinesStyle { klsNormal, klsActiveRows, klsFramed, klsHorizontalOnly, klsVerticalOnly };
enum TKSortedStyle { ksoDefault, ksoDarker, ksoWhite };
enum TKGridStateKind {
    kgtColumnResizing, kgtColumnHeaderDown, kgtColumnMoving, kgtDoubleClicking, kgtEditing, kgtEditorMoving,
    kgtIndicatorMouseDown, kgtMultiIndividualSelecting, kgtMultiRangeSelecting, kgtRolling, kgtRowMoving,
    kgtHorzScrolling, kgtUpdating
};
using TKGridState = TKEnumSet<TKGridStateKind>;
enum TKGridLinePosition { klpLeft, klpTop, klpRight, klpBottom, klpTopBottom };
enum TKSelectionMoveDirection { kmdNone, kmdUp, kmdDown, kmdLeft, kmdRight };
enum class TKBorderStyle { bsNone, bsSingle };
// Text file encodings of the delimited export: kekAnsi is written in the
// 8-bit code page (Windows-1252); the other two are UTF-16 with a byte-order mark.
enum TKEncodingKind { kekAnsi, kekUnicode, kekUnicodeBigEndian };

// Events of the grid; Sender is the grid.
using TKGridCellColoringEvent =
    std::function<void(QObject *Sender, int ACol, int ARow, TColor &CellColor, TColor &GridColor, TKCellState CellState)>;
using TKGridCellFormattingEvent = std::function<void(QObject *Sender, int ACol, int ARow, QString &AText,
                                                     TColor &TextColor, QFont &FontStyle, TKCellState CellState)>;
using TKGridDrawCellEvent = std::function<void(QObject *Sender, QPainter &ACanvas, int ACol, int ARow,
                                               const QRect &CellRect, const QString &AText, QObject *AData,
                                               TKCellState CellState, bool &Handled)>;
using TKGridDrawCellBackgroundEvent = std::function<void(QObject *Sender, QPainter &ACanvas, int ACol, int ARow,
                                                         const QRect &CellRect, TKCellState CellState,
                                                         bool &DefaultDrawing)>;
using TKGridCustomDrawCellEvent =
    std::function<void(QObject *Sender, QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect,
                       const QString &AText, QObject *AData, TKCellState CellState)>;
using TKGridPostDrawCellEvent = std::function<void(QObject *Sender, QPainter &ACanvas, int ACol, int ARow,
                                                   const QRect &CellRect, TColor CellColor, TKCellState CellState)>;
using TKGridPostDrawEvent = std::function<void(QObject *Sender, QPainter &ACanvas)>;
using TKGridDrawColumnHeaderEvent =
    std::function<void(QObject *Sender, QPainter &ACanvas, TKCustomColumn *AColumn, const QRect &ARect)>;
using TKGridGetSelectedEvent = std::function<void(QObject *Sender, int Index, bool &Selected)>;
using TKGridSetSelectedEvent = std::function<void(QObject *Sender, int Index, bool Selected)>;
using TKGridSelectRowEvent = std::function<void(QObject *Sender, int AIndex, bool Selected, bool &Allow)>;
using TKGridBeforeChangeRowEvent = std::function<void(QObject *Sender, int FromRow, int &ToRow, bool &Allow)>;
using TKGridBeforeSelectCellEvent =
    std::function<void(QObject *Sender, int FromCol, int FromRow, int &ToCol, int &ToRow, bool &Allow)>;
using TKGridCellEvent = std::function<void(QObject *Sender, int ACol, int ARow)>;
using TKGridAfterChangeRowEvent = std::function<void(QObject *Sender, int OldRow)>;
using TKGridChangingRowEvent = std::function<void(QObject *Sender, TKShiftState Shift, int FromRow, int &ToRow)>;
using TKGridBeforeEditEvent = std::function<void(QObject *Sender, int ACol, int ARow, bool &Accept)>;
using TKGridEditEvent = std::function<void(QObject *Sender, int ACol, int ARow, const QString &Value)>;
using TKGridEditAcceptEvent =
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Value, bool &Accept)>;
using TKGridEditExitEvent = std::function<void(QObject *Sender, int ACol, int ARow, const QString &OldValue,
                                               const QString &NewValue, bool Accept)>;
using TKGridApplyCellEvent = std::function<void(QObject *Sender, int ACol, int ARow, QString &Value)>;
using TKGridAddRowEvent = std::function<void(QObject *Sender, int &Count, QObject *&RowData, bool &Allow)>;
using TKGridInsertRowEvent = std::function<void(QObject *Sender, int &Pos, QObject *&RowData, bool &Allow)>;
using TKGridDeleteRowEvent = std::function<void(QObject *Sender, int Index, bool &Allow)>;
using TKGridMovingRowEvent = std::function<void(QObject *Sender, int FromPos, int &ToPos, bool &Allow)>;
using TKGridColumnEvent = std::function<void(QObject *Sender, int ACol)>;
using TKGridHeaderMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, TKShiftState Shift, int X, int Y, int ACol)>;
using TKGridSortColumnEvent = std::function<void(QObject *Sender, int ACol, bool Ascending)>;
using TKGridColumnMoveEvent = std::function<void(QObject *Sender, int ACol, int FromPos, int ToPos)>;
using TKGridScrollColumnEvent =
    std::function<void(QObject *Sender, const QRect &ScrollRect, TKCustomColumn *AColumn, int &Delta)>;
using TKGridAfterScrollEvent = std::function<void(QObject *Sender, TKScrollBarKind ScrollBarKind)>;
using TKGridMeasuringRowHeightEvent = std::function<void(QObject *Sender, int AIndex, int &ARowHeight)>;
using TKGridChangeScaleEvent = std::function<void(QObject *Sender, int M, int D)>;

class TKCustomGridControl : public TKScrollControl
{
    Q_OBJECT
public:
    explicit TKCustomGridControl(QWidget *Parent = nullptr);
    ~TKCustomGridControl() override;

    // ---- Model -----------------------------------------------------------------------------
    TKColumns *Columns() const;
    TKGridOptions Options() const { return FOptions; }
    void SetOptions(TKGridOptions Value);
    TKApperanceOptions AppearanceOptions() const { return FAppearanceOptions; }
    void SetAppearanceOptions(TKApperanceOptions Value);
    // The render in use: the assigned one, else the grid's own default render.
    TKStyleRender *ActiveStyle() const;
    TKStyleRender *Style() const;
    void SetStyle(TKStyleRender *Value);
    int RowHeight() const { return FRowHeight; }
    void SetRowHeight(int Value);
    int HeaderSize() const { return FHeaderSize; }
    void SetHeaderSize(int Value);
    int FooterSize() const { return FFooterSize; }
    void SetFooterSize(int Value);
    int FooterSplitterSize() const { return FFooterSplitterSize; }
    void SetFooterSplitterSize(int Value);
    int InputSize() const { return FInputSize; }
    void SetInputSize(int Value);
    int InputSplitterSize() const { return FInputSplitterSize; }
    void SetInputSplitterSize(int Value);
    int IndicatorSize() const { return FIndicatorSize; }
    void SetIndicatorSize(int Value);
    int FixedCols() const { return Columns()->FixedCols(); }
    void SetFixedCols(int Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor GridLinesColor() const { return FGridLinesColor; }
    void SetGridLinesColor(TColor Value);
    TKGridLinesStyle GridLinesStyle() const { return FGridLinesStyle; }
    void SetGridLinesStyle(TKGridLinesStyle Value);
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor Value);
    TColor FooterColor() const { return FFooterColor; }
    void SetFooterColor(TColor Value);
    TColor FooterSplitterColor() const { return FFooterSplitterColor; }
    void SetFooterSplitterColor(TColor Value);
    TColor IndicatorColor() const { return FIndicatorColor; }
    void SetIndicatorColor(TColor Value);
    TColor InputSplitterColor() const { return FInputSplitterColor; }
    void SetInputSplitterColor(TColor Value);
    TColor InputColor() const { return FInputColor; }
    void SetInputColor(TColor Value);
    TColor HighlightedColor() const { return FHighlightedColor; }
    void SetHighlightedColor(TColor Value);
    TColor HighlightedTextColor() const { return FHighlightedTextColor; }
    void SetHighlightedTextColor(TColor Value);
    TColor InactiveHighlightColor() const { return FInactiveHighlightColor; }
    void SetInactiveHighlightColor(TColor Value);
    TColor InactiveHighlightTextColor() const { return FInactiveHighlightTextColor; }
    void SetInactiveHighlightTextColor(TColor Value);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor Value) { FSelectionColor = Value; }
    TColor SelectionTextColor() const { return FSelectionTextColor; }
    void SetSelectionTextColor(TColor Value);
    TColor FocusedCellColor() const { return FFocusedCellColor; }
    void SetFocusedCellColor(TColor Value);
    TColor FocusedCellTextColor() const { return FFocusedCellTextColor; }
    void SetFocusedCellTextColor(TColor Value);
    TKSortedStyle SortedStyle() const { return FSortedStyle; }
    void SetSortedStyle(TKSortedStyle Value);
    TKBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TKBorderStyle Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool EnableVisualStyles() const { return FEnableVisualStyles; }
    void SetEnableVisualStyles(bool Value);
    bool HideScrollBar() const { return FHideScrollBar; }
    void SetHideScrollBar(bool Value);
    bool AutoScroll = false;
    bool ReadOnly = false;
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString TrueString = QStringLiteral("True");
    QString FalseString = QStringLiteral("False");
    bool WantTabs = false;
    bool WantReturns = false;
    TKSelectionMoveDirection SelectionMoveDirection = kmdDown;
    // The grid's font with its text colour.
    const TKFont &Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    float ScaleFactor() const { return FScaleFactor; }

    TKCustomEdit *InplaceEdit() const;
    QPoint EditingCell() const { return FEditingCell; }
    void SetEditingCell(const QPoint &P) { EditCell(P.x(), P.y(), true); }
    int CurrentColumn() const { return FCurrentColumn; }
    void SetCurrentColumn(int Value);
    int CurrentRow() const { return GetCurrentRow(); }
    int FirstRow() const { return FFirstRow; }
    int FromSelected() const { return FFromSelected; }
    TKGridState GridState() const { return FGridState; }
    TKCustomColumn *FocusedColumn() const { return FFocusedColumn; }
    void SetFocusedColumn(TKCustomColumn *Value);
    TKCustomColumn *HoverColumn() const { return FHoverColumn; }
    void SetHoverColumn(TKCustomColumn *Value);
    QPoint MouseDownCell{-1, -1};

    int RowCount() const { return GetRowCount(); }
    int SelectedCount() const;
    int InnerWidth() const;
    QString Cells(int ACol, int ARow) const { return GetCells(ACol, ARow); }
    void SetCell(int ACol, int ARow, const QString &Value) { SetCells(ACol, ARow, Value); }
    bool Selected(int Index) const { return GetSelected(Index); }
    int RowHeights(int Index) const { return GetRowHeights(Index); }
    bool RowVisible(int Index) const { return GetRowVisible(Index); }

    // Whether the grid is being built from a stored layout, or destroyed.
    bool Loading() const { return FLoading; }
    void SetLoading(bool Value) { FLoading = Value; }
    bool Destroying() const { return FDestroying; }

    // ---- Geometry ----------------------------------------------------------------------------
    QRect GetBodyRect() const;
    QRect GetHeaderRect() const;
    QRect GetInputRect() const;
    QRect GetFooterRect() const;
    QRect GetIndicatorRect() const;
    QRect GetScrollRect() const;
    // From the end of the fixed columns to the client's right edge, over the
    // body's height.
    QRect GetFixedColumnsRect() const;
    QRect GetInputCellRect(int ACol) const;
    QRect GetCellRect(int ACol, int ARow) const;
    QRect GetRowRect(int Index) const;
    int GetRowTop(int Index) const;
    int GetCellTop(int ACol, int ARow) const { return GetRowTop(ARow); }
    int GetVisibleCount() const;
    int GetFixedWidth() const { return Columns()->FixedWidth(); }
    int GetActualRowHeight(int Index) const { return GetRowHeights(Index); }
    int GetGridSpace(TKGridLinePosition Index) const { return FGridSpace[Index]; }
    void ExcludeGrid(QRect &CellRect) const;
    void UpdateScrollRect();
    bool CellBounds(int ACol, int ARow) const;
    bool RowExist(int Index) const;
    int HorzOffset() const { return HorzScrollBar()->Position(); }

    // ---- Colour and state ----------------------------------------------------------------------
    TColor GetActualCellColor(int ACol, int ARow) const;
    TColor GetActualCellFontColor(int ACol, int ARow) const;
    TKCellState GetCellState(int ACol, int ARow) const;
    bool IsCellFocused(int ACol, int ARow) const;
    bool IsCellHighlighted(int ACol, int ARow) const;
    // The grid or its attached editor has the keyboard focus.
    bool Focused() const;

    // ---- Repainting ----------------------------------------------------------------------------
    void RefreshArea(TKGridArea Area);
    virtual void RefreshColumn(TKCustomColumn *AColumn, TKGridArea Area);
    void RefreshRow(int Index, bool BorderOnly);
    void RefreshRowGrid(int Index);
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRowIndicator(int Index);
    void InvalidateRows(int FromIndex, int ToIndex);
    void InvalidateRectangle(const QRect &R);
    void RefreshHighlight();
    void RedrawFrame();

    // ---- Column widths -------------------------------------------------------------------------
    void BestFitColumn(int Index);
    // Key columns and amounts widened to their content (header included),
    // amounts right-aligned, the width left over given to the description
    // column; done when the grid first paints rows, and again (widening
    // only) when rows arrive later.
    void FitContentColumns();
    // Rows arrived after the first fitting (added, a node expanded, the
    // dataset reopened): the columns are fitted again once, after the
    // changes of this turn of the event loop, unless the widths are the
    // user's or the data's.
    void RowsArrived();
    // The rows the last fitting saw.
    int FittedRowCount() const { return FFittedRows; }
    // Off where the column widths are the data itself (a layout the user
    // designs and saves), so showing them never changes what is saved; such
    // a grid keeps no user layout file either.
    void SetFitContentOnShow(bool Value)
    {
        FContentFitted = !Value;
        FFitOnShow = Value;
        SetKeepUserWidths(Value);
    }
    // Off where the screen sizes the columns itself (to the window, say):
    // the grid then neither reads nor writes a user layout file.
    void SetKeepUserWidths(bool Value) { FLayoutSettled = !Value; }
    void FitToLargest(int ARow, TKCustomColumn *Column);
    TKCustomColumn *GetColumnByName(const QString &Value) const { return Columns()->GetColumn(Value); }
    int MeasureCellText(int ACol, int ARow);

    // ---- Selection and scrolling ---------------------------------------------------------------
    virtual bool SelectCell(int ACol, int ARow, TKShiftState Shift);
    void SetCurrentRow(int Value) { DoSetCurrentRow(Value); }
    void RestoreRow(int ARow);
    void SelectLastRow();
    virtual void NextRow(TKShiftState Shift);
    virtual void PriorRow(TKShiftState Shift);
    void NextCell(bool CheckTabStop);
    void PriorCell(bool CheckTabStop);
    void ScrollToRow(int Index);
    void JumpToRow(int Index);
    void ScrollToColumn(TKCustomColumn *AColumn);
    bool GetSelected(int Index) const;
    void SetSelected(int Index, bool Value);
    void SelectAll();
    void NoSelection();
    void EndSelecting();
    bool MultiSelecting() const;

    // ---- Editing and rows (the editors attach through these) --------------------------------
    virtual void EditCell(int ACol, int ARow, bool ASelectAll);
    // Editing started by typing Key on a cell.
    virtual void EditCellKey(int ACol, int ARow, QChar Key, bool ASelectAll);
    virtual bool ApplyEditing();
    void EndEditing();
    void UpdateEditorBounds();
    bool AddRow(int Count, QObject *RowData, bool ShowEditor);
    bool InsertRow(int Pos, QObject *RowData);
    bool DeleteRow(int Index);
    bool MoveRow(int FromPos, int ToPos);
    // Asks OnMovingRow whether FromPos may move (to a possibly changed ToPos).
    bool CanMoveRow(int FromPos, int &ToPos);
    virtual void ClearRows(bool ClearSelections);

    // ---- Cell names, layout files and exports -----------------------------------------------
    // A cell addressed by names: the row "First", "Last", "Selected" or a
    // number; the column the same or a column name. Bad names raise.
    QString CellsByName(const QVariant &ACol, const QVariant &ARow);
    void SetCellsByName(const QVariant &ACol, const QVariant &ARow, const QString &Value);
    QPoint ResolveCellName(const QVariant &ACol, const QVariant &ARow) const;
    // The column layout (sort kind, visibility, sorting, position, width).
    void SaveToIni(const QString &FileName);
    void LoadFromIni(const QString &FileName);
    // The widths of a layout file saved from these very columns (as many, each
    // width a sane number); false, with nothing changed, for any other file.
    bool LoadStoredWidths(const QString &FileName);
    // The user's layout file (GridLayoutFileSeam), once the grid has painted.
    QString LayoutFile() const { return FLayoutFile; }
    // The widths are the user's: dragged, or read from the layout file. They
    // win over content fitting.
    bool UserWidths() const { return FUserWidths; }
    // Writes the layout file when the widths are the user's; a file that
    // cannot be written is reported in the log, never to the user.
    void SaveLayout();
    // The visible columns and every row as an HTML table (UTF-8).
    void SaveToHTML(const QString &FileName);
    // Every column (hidden ones too) of every row, one line a row.
    void SaveToTextFile(const QString &FileName, QChar Separator, TKEncodingKind EncodingKind);
    void LoadFromTextFile(const QString &FileName, QChar Separator);
    // Doubles quotes; quotes a text holding the separator, a quote or a line break.
    static QString QuoteTextField(const QString &Text, QChar Separator);

    // ---- Painting ------------------------------------------------------------------------------
    // Paints the parts of the client area inside Clip; the window's paint
    // handler and off-screen rendering both come here.
    void PaintTo(QPainter &Canvas, const QRect &Clip);
    // The painter of the pass under way (null outside painting).
    QPainter *Canvas() const { return FCanvas; }

    void BeginUpdate() override;
    void EndUpdate() override;
    // A change of screen density: sizes scale by M / D.
    virtual void ChangeScale(int M, int D);

    virtual void UpdateHorzScrollBar(bool Redraw);
    virtual void UpdateVertScrollBar(bool Redraw);
    int GetHorzScrollDelta(int OldPos, int NewPos) override;
    int GetVertScrollDelta(int OldPos, int NewPos) override;

    // The column collection's hook for kgoIndicator switches.
    void SetUpdateColumnsHook(std::function<void()> Hook) { FUpdateColumnsHook = std::move(Hook); }

    // ---- Events --------------------------------------------------------------------------------
    TKGridCellColoringEvent OnCellColoring;
    TKGridCellFormattingEvent OnCellFormatting;
    TKGridDrawCellEvent OnDrawCell;
    TKGridDrawCellBackgroundEvent OnDrawCellBackground;
    TKGridCustomDrawCellEvent OnCustomDrawCell;
    TKGridPostDrawCellEvent OnPostDrawCell;
    TKGridPostDrawEvent OnPostDraw;
    TKGridDrawColumnHeaderEvent OnDrawColumnHeader;
    TKGridGetSelectedEvent OnGetSelected;
    TKGridSetSelectedEvent OnSetSelected;
    TKGridSelectRowEvent OnBeforeSelectRow;
    TKGridSelectRowEvent OnSelectingRow;
    TKGridBeforeChangeRowEvent OnBeforeChangeRow;
    TKGridBeforeSelectCellEvent OnBeforeSelectCell;
    TKGridCellEvent OnSelectCell;
    TKGridCellEvent OnDeselectCell;
    TKGridCellEvent OnCellClick;
    TKGridCellEvent OnChange;
    TKGridAfterChangeRowEvent OnAfterChangeRow;
    TKGridChangingRowEvent OnChangingRow;
    TKGridBeforeEditEvent OnBeforeEdit;
    TKGridEditEvent OnEdit;
    TKGridEditEvent OnAfterEdit;
    TKGridEditEvent OnEndEdit;
    TKGridEditAcceptEvent OnEditAccept;
    TKGridEditExitEvent OnEditExit;
    TKGridApplyCellEvent OnApplyCell;
    TKGridAddRowEvent OnBeforeAddRow;
    TKGridAddRowEvent OnAddingRow;
    TKGridInsertRowEvent OnInsertingRow;
    TKGridDeleteRowEvent OnBeforeDeleteRow;
    TKGridDeleteRowEvent OnDeletingRow;
    TKGridMovingRowEvent OnMovingRow;
    TNotifyEvent OnAfterAddRow;
    TNotifyEvent OnAfterInsertRow;
    TNotifyEvent OnAfterDeleteRow;
    TKGridColumnEvent OnHeaderClick;
    TKGridColumnEvent OnHeaderDblClick;
    TKGridColumnEvent OnFooterClick;
    TKGridHeaderMouseEvent OnHeaderMouseDown;
    TKGridHeaderMouseEvent OnHeaderMouseUp;
    TKGridSortColumnEvent OnSortColumn;
    TKGridColumnMoveEvent OnColumnMove;
    TKGridColumnEvent OnColumnResize;
    TKGridScrollColumnEvent OnScrollColumn;
    TKGridAfterScrollEvent OnAfterScroll;
    TKGridMeasuringRowHeightEvent OnMeasuringRowHeight;
    TNotifyEvent OnUpdateColumns;
    TKGridChangeScaleEvent OnChangeScale;

protected:
    // ---- What a descendant supplies ---------------------------------------------------------
    virtual bool GetRowShown(int Index) const { return true; }
    virtual bool PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState CellState);
    virtual QString GetCells(int ACol, int ARow) const = 0;
    virtual TColor GetCellColor(int ACol, int ARow) const = 0;
    virtual QString GetCellHint(int ACol, int ARow) const = 0;
    virtual TKColumns *CreateColumns();
    virtual int GetCurrentRow() const { return FCurrentRow; }
    virtual int GetHiddenRowCount(int Index) const { return 0; }
    virtual int GetRowCount() const = 0;
    virtual int GetRowHeights(int Index) const { return FRowHeight; }
    virtual bool GetRowVisible(int Index) const { return true; }
    virtual int GetVisibleRows() const = 0;
    virtual bool GetScrollsDataSet() const { return false; }
    virtual void ColumnsChanged(TKColumnsOperation Operation, int Value1, int Value2);
    virtual void CanAddRow(int &Count, QObject *&RowData, bool &Allow);
    virtual void DoGetSelected(int Index, bool &Selected) const;
    virtual void InvalidateColumnArea(TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param);
    virtual void ColumnAppearanceChanged(TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param);
    virtual void DoSetSelected(int Index, bool Selected);
    virtual void DrawCell(int ACol, int ARow);
    virtual void DoAddRows(int Count, QObject *RowData, bool ShowEditor) = 0;
    virtual void DoDeleteRow(int Index);
    virtual void DoInsertRow(int Pos, QObject *RowData);
    virtual void DoMoveRow(int FromPos, int ToPos);
    virtual void SetCells(int ACol, int ARow, const QString &Value) = 0;
    virtual void SetRowHeights(int Index, int Value) = 0;
    virtual void DoSetCurrentRow(int Value);
    virtual void SortColumn(TKCustomColumn *AColumn, bool Ascending);
    virtual void PrepareCellRender(int ACol, int ARow, TKColumnRender *ARender);
    virtual void CalculateFooter(bool VisibleOnly) = 0;
    virtual void SwapRows(int FromPos, int ToPos) = 0;

    // ---- Event firers --------------------------------------------------------------------------
    virtual void DoAfterEdit(int ACol, int ARow, const QString &Value);
    virtual void DoApplyCell(int ACol, int ARow, QString &Value);
    virtual void DoBeforeEdit(int ACol, int ARow, bool &Accept);
    virtual void DoCellClick(int ACol, int ARow);
    virtual void DoCellColoring(int ACol, int ARow, TKCellState CellState, TColor &CellColor, TColor &GridColor);
    virtual void DoCellFormatting(int ACol, int ARow, QString &AText, TColor &TextColor, QFont &FontStyle,
                                  TKCellState CellState);
    virtual void DoChange(int ACol, int ARow);
    virtual void DoColumnMove(int ACol, int FromPos, int ToPos);
    virtual void DoColumnResize(int ACol);
    // The user dragged a column's edge: the widths are the user's from now on.
    void ColumnWidthDragged();
    virtual void DoCustomDrawCell(QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect, const QString &AText,
                                  QObject *AData, TKCellState CellState);
    virtual void DoDeselectCell(int ACol, int ARow);
    virtual void DoDrawCell(QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect, const QString &AText,
                            QObject *AData, TKCellState CellState, bool &Handled);
    virtual void DoDrawCellBackground(QPainter &ACanvas, int ACol, int ARow, const QRect &CellRect,
                                      TKCellState CellState, bool &DefaultDrawing);
    virtual void DoEdit(int ACol, int ARow, const QString &Value);
    virtual void DoEditAccept(int ACol, int ARow, QString &Value, bool &Accept);
    virtual void DoEditExit(int ACol, int ARow, const QString &OldValue, const QString &NewValue, bool Accept);
    // Escape closed the cell's editor without taking its text.
    virtual void DoEditCancel() {}
    virtual void DoFooterClick(int ACol);
    virtual void DoHeaderClick(int ACol);
    virtual void DoHeaderDblClick(int ACol);
    virtual void DoHeaderMouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y, int ACol);
    virtual void DoHeaderMouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y, int ACol);
    virtual void DoMeasuringRowHeight(int AIndex, int &ARowHeight);
    virtual void DoSelectCell(int ACol, int ARow);
    virtual void DoSortColumn(int ACol, bool Ascending);
    virtual void DoUpdateColumns();

    // ---- Painting steps ------------------------------------------------------------------------
    void PaintBackground(const QRect &Clip);
    void PaintColumnParts();
    void PaintSplittersAndIndicatorBoxes();
    void PaintRowAreas(const QRect &Body, const QRect &Clip);
    void PaintRows(int FromPos, int ToPos);
    void PaintRightMargin(const QRect &Body, const QRect &Clip);
    void PaintEmptyCaption(const QRect &Body);
    void PostDrawBody(const QRect &Body);
    void DrawEmptyCell(int ACol, int ARow);
    void DrawCellGrid(int ACol, int ARow, TColor GridColor, const QRect &R);
    void DrawFocusRect();
    void DrawRowIndicator(int Index, bool IsCurrent, bool Marked);
    void PostDrawCells();
    bool ColumnInView(const TKCustomColumn *Column) const;

    // ---- Window ---------------------------------------------------------------------------------
    void DoAfterScroll(TKScrollBarKind Kind) override;
    void DoBeforeScroll(TKScrollBarKind Kind) override;
    void ScrollWindowContent(TKCustomScrollBar *Bar, int DeltaX, int DeltaY) override;
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

    void UpdateGridSpace();
    void SetInplaceEdit(TKCustomEdit *Value);
    // Moves one row or cell the way SelectionMoveDirection points.
    void MoveByDirection(TKShiftState Shift);
    // Keys of the attached editor; answers whether the key was consumed.
    bool EditorKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

    TKGridState FGridState;
    int FCurrentRow = 0;
    int FFirstRow = 0;

private:
    // Steps of the row and cell keys.
    void MoveToRow(int Current, int Target, TKShiftState Shift);
    void StepCell(bool Forward, bool CheckTabStop);
    // Steps of SelectCell.
    void MoveFocusedCell(int ACol, int ARow, int OldCol, int OldRow, bool RowChanged);
    void MoveSelectedRow(int ACol, int ARow, int OldCol, int OldRow, bool RowChanged);
    void SelectRowRange(int ARow);
    // The vertical position counts shown rows; after range changes the first
    // displayed row follows the position again.
    void SyncFirstRow();
    void InvalidateBody();

    mutable TKColumns *FColumns = nullptr;
    TKGridOptions FOptions{kgoColumnResizing, kgoHeader};
    TKApperanceOptions FAppearanceOptions{kaoHideSelection, kaoHideHighlight};
    QPointer<TKStyleRender> FStyle;
    TKDefaultStyleRender *FDefaultStyle = nullptr;
    int FRowHeight = 23;
    int FHeaderSize = 23;
    int FFooterSize = 23;
    int FFooterSplitterSize = 5;
    int FInputSize = 23;
    int FInputSplitterSize = 6;
    int FIndicatorSize = 12;
    TColor FColor = clWindow;
    TColor FGridLinesColor = clBtnFace;
    TKGridLinesStyle FGridLinesStyle = klsNormal;
    TColor FHeaderColor = clBtnFace;
    TColor FFooterColor = clBtnFace;
    TColor FFooterSplitterColor = clBtnFace;
    TColor FIndicatorColor = clBtnFace;
    TColor FInputSplitterColor = clBtnFace;
    TColor FInputColor = clWhite;
    TColor FHighlightedColor = clHighlight;
    TColor FHighlightedTextColor = clHighlightText;
    TColor FInactiveHighlightColor = clInactiveCaption;
    TColor FInactiveHighlightTextColor = clInactiveCaptionText;
    TColor FSelectionColor = clHighlight;
    TColor FSelectionTextColor = clHighlightText;
    TColor FFocusedCellColor = clHighlight;
    TColor FFocusedCellTextColor = clHighlightText;
    TKSortedStyle FSortedStyle = ksoDefault;
    TKBorderStyle FBorderStyle = TKBorderStyle::bsSingle;
    bool FTransparent = false;
    bool FEnableVisualStyles = true;
    bool FHideScrollBar = true;
    QString FCaption;
    TKFont FFont;
    float FScaleFactor = 1.0f;
    QPointer<TKCustomEdit> FInplaceEdit;
    QPoint FEditingCell{-1, -1};
    // What the editor showed when it was opened on the cell's value (none when a typed key opened it).
    std::optional<QString> FEditorLoaded;
    int FCurrentColumn = 0;
    int FFromSelected = -1;
    QPointer<TKCustomColumn> FFocusedColumn;
    QPointer<TKCustomColumn> FHoverColumn;
    int FGridSpace[5] = {0, 0, 0, 0, 0};
    bool FLoading = false;
    bool FDestroying = false;
    std::function<void()> FUpdateColumnsHook;
    QPainter *FCanvas = nullptr;
    QRect FClipBox;
    bool FPaintIndicators = false;
    // Row top cache of the paint pass under way.
    bool FContentFitted = false;
    bool FFitOnShow = true;
    bool FRefitQueued = false;
    int FFittedRows = 0;
    // The user's layout file: asked, applied (or found unusable), widths the user's.
    void ApplyUserLayout();
    QString FLayoutFile;
    bool FLayoutAsked = false;
    bool FLayoutSettled = false;
    bool FLayoutPending = false;
    bool FUserWidths = false;
    // The column the content fitting gave the rest of the width: it keeps
    // filling it as the grid is resized (a dialog often grows after its grids
    // first show rows), from its width before it took the rest.
    // FillRest(ASpare) gives it ASpare more (or takes some back, down to
    // its floor: its caption and AFloor of its content; a stand-in for a
    // missing description gives nothing back).
    void StartFilling(TKCustomColumn *ARest, bool AStandIn, int ASpare, int AFloor);
    void StopFilling();
    void FillRest();
    void FillRest(int ASpare);
    // The header grows to show captions of several lines whole (at the first
    // paint and at each fitting); grouped headers are laid out by their screen.
    void FitHeaderToCaptions();
    bool FHeaderFitted = false;
    // The width a column needs for its caption and its first ARows rows whole.
    int ContentNeed(TKCustomColumn *C, int ARows);
    int FitKeyToContent(TKCustomColumn *C, int ARows);
    // Steps of FitContentColumns.
    struct TContentSurvey;
    void SurveyColumn(TKCustomColumn *C, int ARows, TContentSurvey &S);
    void ShareContentRoom(const TContentSurvey &S, bool AStandIn);
    QPointer<TKCustomColumn> FFillColumn;
    int FFillBase = 0;
    int FFillWidth = -1;
    bool FFillStandIn = false;
    int FFillFloor = 0;
    mutable int FPaintRow = -1;
    mutable int FPaintRowTop = 0;
};
