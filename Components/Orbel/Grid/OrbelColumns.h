// The column model of every grid: the abstract column with its header and
// footer parts, the per-column cell render and cell handler, and the
// collection that keeps the columns in index order and in display order, lays
// them out from left to right, shares spare width among auto-sized columns
// and reports every change to its grid.
#pragma once

#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

// Declared by name only, since this header uses these types through pointers, references and
// QPointer. That also breaks the circle between columns, collection and grid; a source that calls
// their members must include the full definitions.
class QPainter;
class QWidget;
class TKColumns;
class TKCustomColumn;
class TKCustomEdit;
class TKCustomGridControl;

// A new column is kctText until its kind changes it through the protected SetColumnType; users of
// the column can only read the value.
enum TKColumnType { kctNone, kctGraphic, kctBoolean, kctDate, kctFloat, kctImage, kctInteger, kctText, kctLookup, kctVirtual };
// A fresh column starts with just kcoCanClick, kcoCanSort and kcoCanMove set, so editing,
// auto-sizing and the rest have to be switched on through SetOptions.
enum TKColumnOption {
    kcoAutoSize, kcoCanClick, kcoCanSort, kcoCanEdit, kcoCanMove, kcoEditorAutoSelect, kcoFixedSize,
    kcoImageForIcon, kcoDontHighlight, kcoSearchColumn, kcoShowTextFitHint, kcoTextForCaption
};
using TKColumnOptions = TKEnumSet<TKColumnOption>;
enum TKColumnStyleKind { kcsClickable, kcsCanEdit, kcsDisableSorting, kcsFitToLargest, kcsTextFitHint };
using TKColumnStyle = TKEnumSet<TKColumnStyleKind>;
enum TKColumnStateKind { kceEditable, kceCanInput };
using TKColumnState = TKEnumSet<TKColumnStateKind>;
enum TKColumnLocation { kclAlone, kclLeftSide, kclMiddle, kclRightSide };
enum TKColumnMemberKind { kckFooter, kckHeader, kckInactiveHeader, kckIndicator, kckInput };
// Travels from a column through Changed to the collection's OnColumnChange, together with an
// integer Param. It is a separate channel from TKColumnNotifyOperation, which goes to the objects
// registered on a single column.
enum TKColumnChangeKind {
    kccFieldName, kccHeader, kccInputChange, kccPosition, kccSorted, kccSortTypeChange, kccUndefined,
    kccVisible, kccUnsorted, kccWidth
};
// Reported with two integers, Value1 and Value2, through both the change event and the repaint
// event of the collection.
enum TKColumnsOperation { kopAdd, kopDelete, kopClear, kopInsert, kopMove };
// Passed to Notify and handed to the callbacks registered on that column, with the column as
// Sender; it does not carry the new value, so a listener reads that from the column.
enum TKColumnNotifyOperation {
    kcnAlignChange, kcnCaptionChange, kcnColorChange, kcnDrawingChange, kcnNameChange, kcnOptionsChange,
    kcnVisibleChange
};
enum TKSortKind { kskAscending, kskDescending };
enum TKSortType { kstAlphabetic, kstBoolean, kstCaseInsensitive, kstCustom, kstNumeric, kstDate, kstIP };
enum TKWrapKind { kwkNone, kwkEllipsis, kwkWordWrap };
enum TKDrawingOptions { kdoNormal, kdoBackgroundOnly, kdoCustom, kdoCustomOnly };
enum TKDisplayMode { kdmImageOnly, kdmTextAndImage, kdmTextOnly };
enum TKHeaderOrientation { khoHorizontal, khoVertical };
enum TKFormulaKind { kfkNone, kfkAverage, kfkCount, kfkDistinct, kfkMaximum, kfkMinimum, kfkSum, kfkCustom };
enum TKColumnRenderStateKind { krsExpanded, krsHighlighted, krsParentRow, krsSelected };
using TKColumnRenderState = TKEnumSet<TKColumnRenderStateKind>;

// Bands of a grid window.
enum TKGridArea { kgaNone, kgaBody, kgaFooter, kgaHeader, kgaIndicator, kgaInput };
// State of a painted cell.
enum TKCellStateKind { kcsEmpty, kcsFocused, kcsHighlighted, kcsSelected };
using TKCellState = TKEnumSet<TKCellStateKind>;

// Declared without its enumerators, which is legal because an enum class without a stated base has
// int underneath. Columns can therefore store the value here, and the full definition must keep
// that underlying type.
enum class TEditCharCase; // the edits' character case

// ---- Header and footer parts ---------------------------------------------------------------

class TKColumnPart
{
public:
    // The default colour comes from the derived part, so header and footer can start with
    // different ones. AColumn is kept as a plain back pointer, and the part must not outlive that
    // column.
    explicit TKColumnPart(TKCustomColumn *AColumn, TColor AColor);
    // Virtual because parts can be deleted through a base pointer, and the derived footer holds a
    // string of its own that must be released.
    virtual ~TKColumnPart();
    // A part is tied to one column by its back pointer and may carry an OnChange handler, neither
    // of which should be duplicated. Settings are carried over with Assign instead.
    TKColumnPart(const TKColumnPart &) = delete;
    TKColumnPart &operator=(const TKColumnPart &) = delete;

    // Alignment, caption, colour, display mode and both fonts.
    virtual void Assign(const TKColumnPart &Source);

    TKCustomColumn *Column() const { return FColumn; }
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TKVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TKVerticalAlignment Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TKDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TKDisplayMode Value);
    const TKFont &Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &Value);
    const QString &GroupTitle() const { return FGroupTitle; }
    void SetGroupTitle(const QString &Value);
    const TKFont &GroupTitleFont() const { return FGroupTitleFont; }
    void SetGroupTitleFont(const TKFont &Value);
    int GroupID() const { return FGroupID; }
    void SetGroupID(int Value);
    const QString &Hint() const { return FHint; }
    // Stores the text and nothing more: no DoChange and no repaint follow, unlike a setter that
    // has to make a new look visible.
    void SetHint(const QString &Value) { FHint = Value; }
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // The part's image list (empty when none is assigned).
    const QList<QImage> &Images() const { return FImages; }
    bool HasImages() const { return !FImages.isEmpty(); }
    // QList and QImage share their data until one side writes, so handing the same list to many
    // parts does not copy pixels.
    void SetImages(const QList<QImage> &Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);

    // A free slot for the user of the part. It is a plain pointer, neither owned nor cleared when
    // the object is deleted, so whoever sets it must reset it in time.
    QObject *Data = nullptr;
    TNotifyEvent OnChange;

    // Virtual so that a derived part can add its own reaction to a change; callers should go
    // through this rather than call OnChange directly.
    virtual void DoChange();
    // Scales the fonts by M / D.
    void ScaleFonts(int M, int D);

protected:
    void RefreshColumn();

    TKCustomColumn *FColumn;
    QString FCaption;
    TAlignment FAlignment = taLeftJustify;
    TKVerticalAlignment FVerticalAlignment = kvaMiddle;
    TColor FColor;
    TKDisplayMode FDisplayMode = kdmTextOnly;
    TKFont FFont;
    QImage FPicture;
    QString FGroupTitle;
    TKFont FGroupTitleFont;
    // Starts at -1, below the usual zero-based numbers. The column has a group number of its own
    // with the same start value, and the two are stored separately.
    int FGroupID = -1;
    QString FHint;
    int FMargin = 2;
    // Starts at -1, which is no index into FImages, so code that draws must check the range before
    // it takes an image from the list.
    int FImageIndex = -1;
    QList<QImage> FImages;
    bool FScaleImages = true;
};

// Adds only an orientation to the common part. Assign is not overridden, so copying a header uses
// the base version, which does not know about the orientation.
class TKColumnHeader : public TKColumnPart
{
public:
    explicit TKColumnHeader(TKCustomColumn *AColumn);
    TKHeaderOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TKHeaderOrientation Value);

private:
    TKHeaderOrientation FOrientation = khoHorizontal;
};

// Adds a formula kind, its value and a display format to the common part. The value is set from
// outside through SetFormulaValue; the footer has no access to rows of its own from which to
// gather it.
class TKColumnFooter : public TKColumnPart
{
public:
    explicit TKColumnFooter(TKCustomColumn *AColumn);
    // The parameter stays the base type, so a header can be passed as well. The formula settings
    // are reachable only after a cast, and that cast must allow for a source that is not a footer.
    void Assign(const TKColumnPart &Source) override;
    TKFormulaKind FormulaKind() const { return FFormulaKind; }
    void SetFormulaKind(TKFormulaKind Value);
    double FormulaValue() const { return FFormulaValue; }
    void SetFormulaValue(double Value);
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &Value);

private:
    TKFormulaKind FFormulaKind = kfkNone;
    double FFormulaValue = 0;
    QString FDisplayFormat;
};

// ---- Cell render and cell handler ------------------------------------------------------------

class TKColumnElement
{
public:
    explicit TKColumnElement(TKCustomColumn *AColumn) : FColumn(AColumn) {}
    // Virtual because renders and handlers are held through base pointers; without it, deleting a
    // derived one that way would be undefined behaviour.
    virtual ~TKColumnElement();
    TKCustomColumn *Column() const { return FColumn; }
    float ScaleFactor = 1.0f;

protected:
    TKCustomColumn *FColumn;
};

// Draws the cells of one column. The grid fills the public fields before
// each cell.
class TKColumnRender : public TKColumnElement
{
public:
    using TKColumnElement::TKColumnElement;

    // One render serves all rows of its column, so these fields keep their values from cell to
    // cell. A field not refilled would show the state of the cell painted before, for instance a
    // selection carried into the next row.
    bool BidiMode = false; // right-to-left
    int ChildCount = 0;
    bool Expanded = false;
    QWidget *Handle = nullptr;
    bool Highlighted = false;
    TColor HighlightedTextColor = clHighlightText;
    int Level = 0;
    bool Selected = false;
    // Stored beside the Expanded, Highlighted and Selected flags without any link between them:
    // setting the flag does not change the set, so code that fills a render has to write both.
    TKColumnRenderState State;
    TColor TextBkColor = clNone;
    TColor BkColor = clNone;

    virtual void DrawCellText(QPainter &ACanvas, const QString &AText, const QRect &ARect);
    virtual QRect GetTextRect(const QRect &ARect);
    virtual void DrawHintMark(QPainter &ACanvas, const QRect &ARect);
    // Pure virtual, so each drawable kind must supply its own render class. The text arrives ready
    // in AText, and the row number and data object come along for kinds that draw more than text.
    virtual void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) = 0;
    // Fills (ClientCell) or frames the rectangle; nothing for an unset colour.
    void DrawBackground(QPainter &ACanvas, const QRect &ARect, TColor CellColor, bool ClientCell);
};

// Turns mouse and key input on a cell into a value change.
class TKColumnHandler : public TKColumnElement
{
public:
    using TKColumnElement::TKColumnElement;

    // Input state is kept in fields because the mouse and key methods carry no cell of their own.
    // Rectangle, column, row and text must describe the cell concerned before one of those methods
    // is called.
    QRect ClientRect;
    int Col = -1;
    int Row = -1;
    int Level = 0;
    QString Text;
    TNotifyEvent OnChange;
    TNotifyEvent OnExpand;

    // Does nothing by default, so a kind overrides only the input it reacts to. The key is passed
    // by reference, which lets an override change it for the caller.
    virtual void KeyPress(QChar &Key) {}
    virtual void MouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) {}
    virtual void MouseLeave() {}
    virtual void MouseMove(TKShiftState Shift, int X, int Y) {}
    // The only mouse method with a result; false here means that a handler which does not override
    // it reports nothing done.
    virtual bool MouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) { return false; }
    virtual void DoChange();
    virtual void DoExpand();
};

// ---- Column --------------------------------------------------------------------------------

using TKColumnNotifyProc = std::function<void(TKCustomColumn *Sender, TKColumnNotifyOperation Operation)>;
using TKColumnCellEvent = std::function<void(TKCustomColumn *Sender, int ARow)>;
using TKColumnCellColoringEvent =
    std::function<void(TKCustomColumn *Sender, int ARow, TColor &CellColor, TColor &GridColor, TKCellState CellState)>;
using TKColumnCellFormattingEvent = std::function<void(TKCustomColumn *Sender, int ARow, QString &AText,
                                                       TColor &TextColor, QFont &FontStyle, TKCellState CellState)>;
using TKColumnEditEvent = std::function<void(TKCustomColumn *Sender, int ARow, const QString &Value)>;
using TKColumnEditAcceptEvent =
    std::function<void(TKCustomColumn *Sender, int ARow, QString &Value, bool &Accept)>;
using TKColumnEditExitEvent = std::function<void(TKCustomColumn *Sender, int ARow, const QString &OldValue,
                                                 const QString &NewValue, bool Accept)>;
using TKColumnEditKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
using TKColumnBeforeEditEvent = std::function<void(QObject *Sender, int ARow, bool &Accept)>;
using TKColumnHintEvent = std::function<void(TKCustomColumn *Sender, int X, int Y, QRect &ARect, QString &AHint)>;
using TKColumnDisplayTextEvent = std::function<void(QObject *Sender, int ARow, QString &AText)>;

// What a column shows, for sizing it when its grid first shows rows: key
// columns (dates, times, codes, names) and amounts keep their content's
// width, the description column takes what is left.
enum class TKColumnContent { Other, Key, Amount, Description };

// The kind a column's name or caption suggests ("colServiceDate", "Code",
// "Description"), Other when none.
TKColumnContent KColumnContentByName(const QString &AName);

// Holds the settings, header, footer and events of one column, and creates its editor, render and
// handler through three factory methods. Nothing is pure virtual, so the class can be
// instantiated, but those factories return null here; a usable kind overrides the ones it needs
// and often ContentKind and ColumnStyle too.
class TKCustomColumn : public QObject
{
    Q_OBJECT
public:
    explicit TKCustomColumn(QObject *AOwner = nullptr);
    ~TKCustomColumn() override;

    virtual TKColumnContent ContentKind() const { return TKColumnContent::Other; }
    // The width its content needs, once measured (0 before); an autosized
    // column never gets less.
    int ContentWidth() const { return FContentWidth; }
    // Only records the measured width; no layout follows, so the caller must have the columns laid
    // out afterwards for it to take effect.
    void SetContentWidth(int Value) { FContentWidth = Value; }

    // Copies the settings a layout needs from another column.
    virtual void Assign(const TKCustomColumn &Source);
    // What a check cell of the column holds ticked and unticked: the grid's
    // strings, unless the column knows better (the field it is bound to).
    virtual QString CheckedText() const;
    // Virtual together with CheckedText; a kind that overrides one should override the other, or
    // the ticked and unticked strings could come from different sources.
    virtual QString UncheckedText() const;

    // Published properties.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    Qt::CursorShape Cursor() const { return FCursor; }
    void SetCursor(Qt::CursorShape Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    const QString &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const QString &Value) { FDefaultValue = Value; }
    int DefaultWidth() const { return FDefaultWidth; }
    // Changes only the stored default; the current width, held in another field, stays as it is.
    void SetDefaultWidth(int Value) { FDefaultWidth = Value; }
    TKDrawingOptions DrawingOptions() const { return FDrawingOptions; }
    void SetDrawingOptions(TKDrawingOptions Value);
    bool Enabled() const { return FEnabled; }
    // Stores the flag without any repaint or report. Code that needs the new state on screen has
    // to ask for it, for instance through Refresh.
    void SetEnabled(bool Value) { FEnabled = Value; }
    const TKFont &Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    TKColumnFooter *Footer() const { return FFooter; }
    TKColumnHeader *Header() const { return FHeader; }
    int GroupID() const { return FGroupID; }
    void SetGroupID(int Value);
    // Null when no control was set, and also once the control has been destroyed, because it is
    // held in a QPointer. Check the result on each use instead of keeping it.
    QWidget *InplaceControl() const { return FInplaceControl; }
    void SetInplaceControl(QWidget *Value);
    TColor InputColor() const { return FInputColor; }
    void SetInputColor(TColor Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value; }
    TKColumnOptions Options() const { return FOptions; }
    void SetOptions(TKColumnOptions Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TKSortKind SortKind() const { return FSortKind; }
    void SetSortKind(TKSortKind Value);
    TKSortType SortType() const { return FSortType; }
    void SetSortType(TKSortType Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    TColor TextBkColor() const { return FTextBkColor; }
    void SetTextBkColor(TColor Value);
    TKVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TKVerticalAlignment Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TKWrapKind WrapKind() const { return FWrapKind; }
    void SetWrapKind(TKWrapKind Value) { FWrapKind = Value; }
    // The component name; a rename is reported as a caption change.
    QString Name() const { return objectName(); }
    void SetName(const QString &Value);

    // Published events.
    TKColumnCellEvent OnCellClick;
    // Both colours are references: the handler changes what will be drawn by writing to them, and
    // leaving them alone keeps the colours passed in.
    TKColumnCellColoringEvent OnCellColoring;
    TKColumnCellFormattingEvent OnCellFormatting;
    TKColumnEditEvent OnEdit;
    // The handler can replace the text through Value or turn it down through Accept, as both are
    // references.
    TKColumnEditAcceptEvent OnEditAccept;
    TKColumnEditExitEvent OnEditExit;
    // These events are std::function objects, and calling an empty one throws
    // std::bad_function_call. Fire them through the matching Do methods, or test them first.
    TKColumnEditKeyPressEvent OnEditKeyPress;
    TKColumnEditEvent OnAfterEdit;
    TKColumnBeforeEditEvent OnBeforeEdit;
    TKColumnHintEvent OnHint;
    TKColumnDisplayTextEvent OnDisplayText;

    // Public properties.
    TKColumns *Columns() const { return FColumns; }
    TKCustomGridControl *Grid() const;
    // The place in the collection's index order. It can differ from Position, the place in display
    // order, and from VisibleIndex, which is stored separately.
    int Index() const;
    void SetIndex(int Value);
    int Left() const { return FLeft; }
    // Read from a stored value that starts at -1 and has no public setter, so it is only as fresh
    // as the last update by the collection.
    int VisibleIndex() const { return FVisibleIndex; }
    int AbsoluteLeft() const;
    QRect ClientRect() const;
    TKColumnLocation Location() const;
    bool Focused() const;
    bool Hover() const;
    bool Selected() const;
    // Empty by default, so a kind has to announce by overriding this that it is, for example,
    // clickable or editable.
    virtual TKColumnStyle ColumnStyle() const { return {}; }
    virtual TKColumnState ColumnState() const;
    TKColumnType ColumnType() const { return FColumnType; }
    // The cell editor, made on first use (null when the kind has none); the
    // column owns it.
    TKCustomEdit *Editor();
    // The cell render and handler, made on first use.
    TKColumnRender *Render();
    // May be null for a kind that overrides no handler factory, so callers must test the result,
    // and likewise that of Render.
    TKColumnHandler *Handler();
    QObject *Data = nullptr;

    // The factor is the ratio of M to D, as for the parts' fonts: with 120 and 96, a size of 8
    // becomes 10. Virtual so that a kind can scale measures of its own as well.
    virtual void ChangeScale(int M, int D);
    virtual int GetCellBestFit(QPainter &ACanvas, const QString &Value);
    virtual QString GetDisplayText(int ARow, const QString &Value);
    virtual QString GetHintText(int ARow, const QString &Value);
    virtual void BeginEditing();

    TKCustomColumn *NextColumn(bool AllowDisabled) const;
    TKCustomColumn *PrevColumn(bool AllowDisabled) const;
    // One column has a rectangle in each band of the grid; the member kind chooses between them,
    // and indicator and input are addressed in the same way as header and footer.
    QRect GetMemberRect(TKColumnMemberKind ColumnMemberKind) const;
    // Besides its bool result it hands back two values through references, so look at the result
    // before using ARect or Focused.
    bool GetGroupHeaderRect(QRect &ARect, bool &Focused) const;
    bool IsAlone() const;
    bool IsClipped() const;
    void GetHint(int X, int Y, QRect &ARect, QString &Text);
    bool IsKeyValid(QChar Key);
    void Refresh(TKGridArea GridArea);

    // Notification methods; an object registers and unregisters its own.
    void RegisterNotification(const void *Object, const TKColumnNotifyProc &ANotify);
    // The object's address is the key because std::function objects cannot be compared. An object
    // must unregister before it dies, or its callback would later run against a deleted object.
    void UnregisterNotification(const void *Object);
    void Notify(TKColumnNotifyOperation Operation);

    // Event firers.
    virtual void DoCellClick(int ARow);
    // The firers are virtual, so a kind can adjust the values before or after the user's event. An
    // override that leaves out the base call also takes the event away from the user.
    virtual void DoCellColoring(int ARow, TColor &CellColor, TColor &GridColor, TKCellState CellState);
    virtual void DoCellFormatting(int ARow, QString &AText, TColor &TextColor, QFont &FontStyle,
                                  TKCellState CellState);
    virtual void DoEdit(int ARow, const QString &Value);
    virtual void DoEditAccept(int ARow, QString &Value, bool &Accept);
    virtual void DoEditExit(int ARow, const QString &OldValue, const QString &NewValue, bool Accept);
    virtual void DoAfterEdit(int ARow, const QString &Value);
    virtual void DoBeforeEdit(int ARow, bool &Accept);

    // Whether the column is being built from a stored layout; width and
    // visibility changes then neither lay out nor report.
    bool Reading() const { return FReading; }
    // Only flips the flag. Width and visibility changes held back while it was on are not replayed
    // when it goes off, so the code that loads a layout must lay out the columns at the end.
    void SetReading(bool Value) { FReading = Value; }

    void UpdateInplaceControl();

protected:
    // What a column kind is made of: its editor, render and handler.
    virtual TKCustomEdit *CreateCellEditor() { return nullptr; }
    // Null unless a kind overrides it. The factories are virtual, so they must not be relied on in
    // the base constructor, where the derived override is not yet active.
    virtual TKColumnRender *CreateColumnRender() { return nullptr; }
    virtual TKColumnHandler *CreateColumnHandler() { return nullptr; }
    virtual void SetColumnType(TKColumnType Value) { FColumnType = Value; }
    // Param carries an extra number for the kinds of change that have one; -1 stands in when the
    // caller gives none.
    void Changed(TKColumnChangeKind ChangeKind, int Param = -1);
    void SetSilentWidth(int Value);
    bool GridReading() const;

private:
    // The collection needs this access because fields such as FLeft, FVisibleIndex and FColumns
    // have no public setter.
    friend class TKColumns;
    // Lets a header or footer reach the private PartChanged of its column.
    friend class TKColumnPart;
    void PartChanged(TKColumnPart *Part);

    // Null until a collection takes the column in, so each use must allow for a column that stands
    // alone.
    TKColumns *FColumns = nullptr;
    int FContentWidth = 0;
    TAlignment FAlignment = taLeftJustify;
    // Braces give the zero value; no enumerator can be named because the type is only declared
    // here.
    TEditCharCase FCharCase{};
    TColor FColor = clDefault;
    Qt::CursorShape FCursor = Qt::ArrowCursor;
    bool FDefault = false;
    QString FDefaultValue;
    int FDefaultWidth = 80;
    TKDrawingOptions FDrawingOptions = kdoNormal;
    bool FEnabled = true;
    TKFont FFont;
    TKColumnFooter *FFooter = nullptr;
    TKColumnHeader *FHeader = nullptr;
    int FGroupID = -1;
    // A QPointer, since the control is a widget that others may destroy; it then turns null
    // instead of dangling.
    QPointer<QWidget> FInplaceControl;
    TColor FInputColor = clDefault;
    int FMaxLength = 0;
    TKColumnOptions FOptions{kcoCanClick, kcoCanSort, kcoCanMove};
    bool FParentFont = true;
    int FPosition = -1;
    bool FSorted = false;
    // Sort kind and sort type are stored apart from FSorted, so an unsorted column still remembers
    // a direction and a way of comparing.
    TKSortKind FSortKind = kskAscending;
    TKSortType FSortType = kstAlphabetic;
    bool FTabStop = true;
    TColor FTextBkColor = clNone;
    TKVerticalAlignment FVerticalAlignment = kvaMiddle;
    bool FVisible = true;
    int FWidth = 80;
    // Starts equal to FWidth and FDefaultWidth, at 80. Changing one of the three starting values
    // alone would make a new column begin with widths that disagree.
    int FSilentWidth = 80;
    TKWrapKind FWrapKind = kwkEllipsis;
    int FLeft = 0;
    int FVisibleIndex = -1;
    TKColumnType FColumnType = kctText;
    QPointer<TKCustomEdit> FEditor;
    // Tells "not asked yet" from "asked, and this kind has no editor". A null FEditor cannot do
    // that, since the factory may return null and the QPointer also clears itself when the editor
    // is destroyed.
    bool FEditorMade = false;
    // Render and handler are not QObjects, so neither Qt's parent ownership nor QPointer covers
    // them; they have to be deleted explicitly.
    TKColumnRender *FRender = nullptr;
    bool FRenderMade = false;
    TKColumnHandler *FHandler = nullptr;
    bool FHandlerMade = false;
    bool FReading = false;
    // Pairs a callback with the object that registered it, since the object's address is what
    // finds the record again when it unregisters.
    struct TNotifyRecord
    {
        const void *Object;
        TKColumnNotifyProc Proc;
    };
    QList<TNotifyRecord> FNotifications;
};

// Creates a column of one kind for its owner.
using TKColumnClass = TKCustomColumn *(*)(QObject *AOwner);
// Turns a column class into a plain function pointer, so that the collection can create kinds it
// does not know. T must derive from TKCustomColumn and have a constructor that accepts a QObject
// pointer.
template <class T>
TKCustomColumn *CreateColumnOf(QObject *AOwner)
{
    return new T(AOwner);
}

// ---- Collection -------------------------------------------------------------------------------

using TKColumnChangeEvent =
    std::function<void(QObject *Sender, TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param)>;
using TKColumnsEvent =
    std::function<void(QObject *Sender, TKColumnsOperation ChangeOperation, int Value1, int Value2)>;

// Keeps the same column pointers in two lists, one in index order and one in display order, and
// passes events on to its grid. Index-based methods such as GetItem and Delete use the first
// order, position-based ones such as GetPositionItem and ChangePosition the second, so the two
// numbers must not be mixed.
class TKColumns : public QObject
{
    Q_OBJECT
public:
    // The owner is the grid whose columns these are.
    explicit TKColumns(TKCustomGridControl *AOwner);
    ~TKColumns() override;

    TKCustomGridControl *Grid() const { return FGrid; }
    int Count() const { return int(FItems.size()); }
    bool Empty() const { return FItems.isEmpty(); }
    // Leaves hidden columns out, whereas Count includes them; a loop over indexes has to run to
    // Count.
    int VisibleCount() const;
    // Sum of the widths of the visible columns.
    int ClientWidth() const;
    TKCustomColumn *First() const;
    TKCustomColumn *Last() const;
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedWidth() const { return FFixedWidth; }

    // Null for an index out of range.
    virtual TKCustomColumn *GetItem(int Index) const;
    // Goes through the virtual GetItem, so an override there also governs the brackets, and an
    // index out of range gives null here too.
    TKCustomColumn *operator[](int Index) const { return GetItem(Index); }
    virtual void AddColumn(TKCustomColumn *AColumn);
    TKCustomColumn *Add(TKColumnClass ColumnClass, const QString &ACaption = QString());
    template <class T>
    T *Add(const QString &ACaption = QString())
    {
        // The cast rests on Add returning the very column that the factory made, which is a T
        // because CreateColumnOf<T> built it.
        return static_cast<T *>(Add(&CreateColumnOf<T>, ACaption));
    }
    TKCustomColumn *Insert(TKColumnClass ColumnClass, int Pos);
    void InsertColumn(TKCustomColumn *Column, int Pos);
    void RemoveColumn(TKCustomColumn *Column);
    void Delete(int Index);
    void Clear();
    // Takes places in index order; ChangePosition is the counterpart for display order.
    void MoveColumn(int CurIndex, int NewIndex);
    void ChangePosition(int CurPosition, int NewPosition);
    void HideAll();
    void UpdateColumn(TKCustomColumn *AColumn, TKGridArea GridArea);
    void UpdateColumns(bool UpdatePosition);
    void ResizeColumns(TKCustomColumn *Column, bool IncludeSelf);
    void ChangeScale(int M, int D);
    // Gives -1 for a column that is not in the collection. GetItem turns that into null, so the
    // two can be chained with a single null check.
    int IndexOf(const TKCustomColumn *Column) const { return int(FItems.indexOf(Column)); }
    // With three columns, 0 to 2 exist, while -1 and 3 do not; in an empty collection no index
    // does.
    bool Exists(int Index) const { return Index >= 0 && Index < FItems.size(); }
    // The column at a display position; raises EListError out of range.
    TKCustomColumn *GetPositionItem(int Index) const;
    // Gives -1 for a column that is not listed. Unlike GetItem, GetPositionItem raises on such a
    // value, so test the result before passing it on.
    int PositionOf(const TKCustomColumn *Column) const { return int(FPositions.indexOf(Column)); }
    TKCustomColumn *GetColumn(const QString &Value) const;
    QString UniqueName(const QString &BaseName) const;
    bool Clipped(const TKCustomColumn *Column) const;

    TKColumnChangeEvent OnColumnChange;
    TKColumnsEvent OnChange;
    TKColumnsEvent OnRepaint;

    void DoColumnChange(TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param);
    virtual void DoChange(TKColumnsOperation Operation, int Value1, int Value2);
    virtual void DoRepaint(TKColumnsOperation Operation, int Value1, int Value2);

private:
    friend class TKCustomColumn;
    bool OwnerGoing() const;

    TKCustomGridControl *FGrid;
    QList<TKCustomColumn *> FItems;
    // Holds the same pointers as FItems in display order. If FItems is A, B, C and this list is C,
    // A, B, then IndexOf(C) is 2 and PositionOf(C) is 0. An addition or removal must reach both
    // lists, or the two lookups would disagree about which columns exist.
    QList<TKCustomColumn *> FPositions;
    int FFixedCols = 0;
    int FFixedWidth = 0;
    bool FDestroying = false;
};
