// The grid the user works with: mouse and keyboard on top of the grid engine.
// Clicking selects and opens the in-place editor; a header click toggles the
// sort; column edges can be dragged (or double-clicked to fit), headers
// dragged to a new place or off the band to hide the column, row heights
// dragged in the indicator strip; the grid shows header, footer, cell and
// text-does-not-fit hints, searches incrementally while the user types, and
// frames the sides of its border that Borders names.
#pragma once

#include "Grid/OrbelCustomGridControl.h"

#include <QWidget>

class TKColumnDragBox;
class TKDragArrow;
class TKTimer;

enum TKHintPosition { khpNone, khpFooter, khpHeader, khpTextFit, khpCellHint };

enum class TBevelEdge { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TKEnumSet<TBevelEdge>;

// Cursor numbers the grids use.
constexpr int crKGridHorzSplit = 3000;
constexpr int crKGridColumnNoDrag = 3001;
constexpr int crKGridVertSplit = 3003;
constexpr int crKGridIndicatorSelect = 3006;
QCursor KGridCursor(int Number);

// The grid's own hint window; Position says which kind of hint it shows.
class TKGridHintWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TKGridHintWindow(QWidget *Owner);

    TKHintPosition Position = khpNone;
    TColor Color = clInfoBk;
    const QString &Text() const { return FText; }
    // The rectangle the text needs, wrapped at MaxWidth (origin 0, 0).
    QRect CalcHintRect(int MaxWidth, const QString &AText) const;
    // Shows AText over Rect (screen coordinates).
    void ActivateHint(const QRect &Rect, const QString &AText);
    // Hides the window.
    void ReleaseHandle();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QString FText;
};

using TKBeforeMouseDownEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Mouse, TKShiftState Shift, int X, int Y, bool &Handled)>;
using TKCustomMouseDownEvent = TKBeforeMouseDownEvent;
using TKGridGetCellHintTextEvent = std::function<void(QObject *Sender, int ACol, int ARow, QString &AHintText)>;
using TKGridCheckTextFitEvent =
    std::function<void(QObject *Sender, int ACol, int ARow, int ATextWidth, const QRect &ARect, bool &Fit)>;
using TKGridKeyEvent = std::function<void(QObject *Sender, int &Key, TKShiftState Shift)>;
using TKGridKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
using TKGridMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, TKShiftState Shift, int X, int Y)>;
using TKGridMouseWheelEvent = std::function<void(QObject *Sender, TKShiftState Shift, const QPoint &MousePos,
                                                 bool &Handled)>;

class TKCustomGrid : public TKCustomGridControl
{
    Q_OBJECT
public:
    explicit TKCustomGrid(QWidget *Parent = nullptr);
    ~TKCustomGrid() override;

    // ---- Columns ------------------------------------------------------------------------------
    // A column of the given kind, owned by the grid's owner; freed again
    // when the collection refuses it.
    TKCustomColumn *AddColumn(TKColumnClass ColumnClass);
    TKCustomColumn *InsertColumn(TKColumnClass ColumnClass, int Pos);
    template <class T>
    T *AddColumn()
    {
        return static_cast<T *>(AddColumn(&CreateColumnOf<T>));
    }

    // ---- Hit tests (viewport coordinates) -------------------------------------------------------
    TKGridArea GetAreaAtPos(const QPoint &P) const;
    QPoint GetCellAtPos(const QPoint &APoint) const;
    TKCustomColumn *GetColumnAtPos(const QPoint &Point) const;
    TKCustomColumn *GetColumnSizeGripAtPos(int X, int Y) const;
    int GetRowAtPos(int X, int Y) const;
    int GetRowSizeGripAtPos(int X, int Y) const;
    int GetNearestRow(int Index, int X, int Y) const;
    int GetNearestPosition(TKCustomColumn *Column, const QPoint &Point) const;
    bool IsTextFit(int ACol, int ARow);

    // ---- Searching, hints, drag arrows ------------------------------------------------------------
    bool SearchNext(int ColumnIndex, const QString &Value);
    const QString &SearchBuffer() const { return FSearchBuffer; }
    bool ShowColumnHint(TKCustomColumn *AColumn, int X, int Y, int HintX, int HintY, const QString &Text);
    void UpdateArrows(int CurPosition, int NewPosition, bool UseSelf);
    void HideArrows();
    void HideHint();

    virtual QString GetCellDisplayText(int ACol, int ARow);
    // Applies the in-place editor's value and ends editing.
    virtual void ApplyChanges();

    // ---- Properties ---------------------------------------------------------------------------
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TBevelEdges Borders() const { return FBorders; }
    void SetBorders(TBevelEdges Value);
    // The next left-button release in the body clicks the cell pressed last.
    bool ForceCellClick = false;
    QPoint BodyMouse() const { return FBodyMouse; }
    QPoint HeaderMouse() const { return FHeaderMouse; }
    QPoint MouseOverCell() const { return FMouseOverCell; }
    TKGridHintWindow *HintWindow() const { return FHintWindow; }
    TKColumnDragBox *ColumnDragBox() const { return FColumnDragBox; }
    TKDragArrow *DownDragArrow() const { return FDownDragArrow; }
    TKDragArrow *UpDragArrow() const { return FUpDragArrow; }
    // The cursor the grid shows now (a grid cursor number, 0 for the default).
    int CursorNumber() const { return FCursorNumber; }
    int SizeDelta() const { return FSizeDelta; }

    // ---- Events -------------------------------------------------------------------------------
    TKBeforeMouseDownEvent OnBeforeMouseDown;
    // Published for forms that assign it; the grid never fires it.
    TKCustomMouseDownEvent OnCustomMouseDown;
    TKGridGetCellHintTextEvent OnGetCellHintText;
    TKGridCheckTextFitEvent OnCheckTextFit;
    TKGridKeyEvent OnKeyDown;
    TKGridKeyPressEvent OnKeyPress;
    TNotifyEvent OnDblClick;
    TKGridMouseEvent OnMouseDown;
    TKGridMouseEvent OnMouseUp;
    TKGridMouseWheelEvent OnMouseWheelDown;
    TKGridMouseWheelEvent OnMouseWheelUp;

    // ---- Input (viewport coordinates); the window's events come here ------------------------
    virtual void KeyDown(int &Key, TKShiftState Shift);
    virtual void KeyPress(QChar &Key);
    virtual void MouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    virtual void MouseMove(TKShiftState Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    virtual void DblClick();
    virtual bool DoMouseWheelDown(TKShiftState Shift, const QPoint &MousePos);
    virtual bool DoMouseWheelUp(TKShiftState Shift, const QPoint &MousePos);

    void ScrollMessage(TKScrollBarKind Kind, int Code) override;

protected:
    QString GetCellHint(int ACol, int ARow) const override;
    virtual void SetupColumnHandler(TKColumnHandler *Handler) = 0;
    // A click released on a row's expand box (AInCell: the point within the
    // cell) opens or closes the row; true when it did. Opening a row changes
    // no data, so it works on grids and columns that take no edits.
    virtual bool ToggleExpandAt(int, int, const QPoint &) { return false; }
    virtual bool PrepareColumnHandler(int ACol, int ARow, const QRect &Rect);
    virtual void ColumnHandlerChange(TKColumnHandler *Handler) {}
    virtual void ColumnHandlerExpand(TKColumnHandler *Handler) {}

    // The drag box's reports (screen coordinates).
    void ColumnDragBoxMove(int X, int Y);
    void ColumnDragBoxDrop(int X, int Y);
    // Ends every press, drag and resize under way.
    void ResetMouseStates();

    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    // Steps of KeyDown.
    void TabKey(bool Back);
    bool PageKey(bool Down, TKShiftState Shift);
    bool EndKey(TKShiftState Shift);
    void HomeKey(TKShiftState Shift);
    // Steps of MouseDown.
    void StartColumnResizing(TKCustomColumn *C);
    void AreaPress(Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    void CellPress(Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    void HeaderPress(Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    void CellRelease(Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    void HeaderRelease(TKCustomColumn *Pressed, Qt::MouseButton Button, TKShiftState Shift, int X, int Y);
    void HeaderMove(int X, int Y);
    void FooterMove(int X, int Y);
    void BodyMove(int X, int Y);
    void ShowCellHint(int ACol, int ARow, bool TextFit);
    void SetGridCursor(int Number);
    void InvalidateGuide(int X);
    void InvalidateRowGuide(int Y);
    void InvalidateRowMarker(int Row);
    void StartRowMove(int X, int Y);
    void TrackRowMove(int X, int Y);
    void FinishRowMove();
    bool WheelStep(bool Down, TKShiftState Shift, const QPoint &MousePos);
    void PaintFrame();
    // Horizontal scroll of a column: 0 for fixed columns.
    int ScrollOf(const TKCustomColumn *Column) const;
    int S(int Value) const;

    TColor FBorderColor = clBtnFace;
    TBevelEdges FBorders{TBevelEdge::beLeft, TBevelEdge::beTop};
    TKColumnDragBox *FColumnDragBox = nullptr;
    TKDragArrow *FDownDragArrow = nullptr;
    TKDragArrow *FUpDragArrow = nullptr;
    QPointer<TKCustomColumn> FDragDropColumn;
    QPointer<TKCustomColumn> FFooterHintColumn;
    QPointer<TKCustomColumn> FHeaderHintColumn;
    int FLeftResizingGuide = -1;
    int FRightResizingGuide = -1;
    QPointer<TKCustomColumn> FMouseDownColumn;
    QPoint FMouseDownPoint{-1, -1};
    int FMouseDownRow = -1;
    int FMoveRow = -1;
    int FOldHeight = 0;
    int FOldWidth = 0;
    int FOldRowPosition = -1;
    int FResizingRow = -1;
    QPoint FRowSizingPos{-1, -1};
    QString FSearchBuffer;
    TKTimer *FSearchTimer = nullptr;
    int FSizeDelta = 0;
    QPointer<TKCustomColumn> FSizeProgressColumn;
    QPointer<TKCustomColumn> FSizeReadyColumn;
    TKGridHintWindow *FHintWindow = nullptr;
    QPoint FHintCell{-1, -1};
    QPoint FMouseOverCell{-1, -1};
    QPoint FBodyMouse{-1, -1};
    QPoint FHeaderMouse{-1, -1};
    int FCursorNumber = 0;
    bool FGuidesShown = false;
};
