/*
 * Ties a grid to a dataset: the data link passes dataset events on to the grid, and the grid
 * reaches a cell's value by pointing the link's active record at the wanted row, mostly under a
 * TRowGuard that puts it back. FCurrentRecord is the grid's own note of the current buffer index
 * and has to be brought in line with ActiveRecord after the dataset moves. FUpdating marks moves
 * and writes the grid makes itself, so that their events do not scroll, repaint or close the
 * editor. In windowed mode the dataset buffers just the rows that fit the body, and FollowWindow
 * makes scroll bar and first row follow it.
 */
#include "Grid/OrbelDBGrid.h"
#include "Finally.h"

#include "Grid/OrbelDBRenders.h"

#include "Exceptions.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <functional>
#include <limits>


namespace OrbelDBGrid {
// The record number of the first record of the dataset's buffer window. The
// cursor may stand outside the window while a row is read.
int FirstBuffered(const TDataSet *DS)
{
    // RecNo counts from 1, grid rows from 0. With RecNo 12 and ActiveRecord 4 the cursor is row 11
    // and the window starts at row 7. No dataset, or a RecNo of 0, gives 0.
    const int Cursor = DS ? DS->RecNo() - 1 : -1;
    return Cursor < 0 ? 0 : qMax(0, Cursor - DS->ActiveRecord());
}
} // namespace OrbelDBGrid

// ---- Data link -----------------------------------------------------------------------------

int TKGridDataLink::RequiredCount() const
{
    if (!Active() || !DataSet())
        return 0;
    // A record being inserted is not yet in RecordCount but takes up a row; GetRowCount counts by
    // the same rule, and the two must stay in step.
    const int Records = DataSet()->RecordCount() + (DataSet()->State() == dsInsert ? 1 : 0);
    if (!FGrid->Windowed())
        return Records;
    // The rows that fit whole into the body from the first displayed row on;
    // rows past the last record count at the default height, so that a window
    // at the end still fills the body with the records above.
    const int Body = FGrid->GetBodyRect().height();
    const int Space = FGrid->GetGridSpace(klpTopBottom);
    int Sum = 0, N = 0;
    // N limits the loop, not R, which may run past the last record. With a body of 100 and rows of
    // 20 plus 1 spacing, four rows take 84 and a fifth would need 105, so the result is 4.
    for (int R = FGrid->FirstRow(); N < Records; ++R) {
        const int H = (R < Records ? FGrid->GetRowHeights(R) : FGrid->RowHeight()) + Space;
        // A height of zero or less would add nothing to Sum, and the count would run on to the
        // full number of records, so the loop stops there.
        if (H <= 0 || Sum + H > Body)
            break;
        Sum += H;
        ++N;
    }
    return N;
}

void TKGridDataLink::UpdateBufferCount()
{
    SetBufferCount(RequiredCount());
    // A new buffer size can give the same record another index, so the current index is read again
    // before the grid follows the window.
    if (DataSet())
        FCurrentRecord = ActiveRecord();
    FGrid->FollowWindow();
}

void TKGridDataLink::ActiveChanged()
{
    FGrid->LinkActiveChanged();
}

void TKGridDataLink::DataSetChanged()
{
    FGrid->LinkDataSetChanged();
}

void TKGridDataLink::DataSetScrolled(int)
{
    FGrid->LinkDataSetScrolled();
}

void TKGridDataLink::EditingChanged()
{
    FGrid->LinkEditingChanged();
}

void TKGridDataLink::LayoutChanged()
{
    FGrid->LinkLayoutChanged();
}

void TKGridDataLink::RecordChanged(TField *Field)
{
    FGrid->LinkRecordChanged(Field);
}

void TKGridDataLink::UpdateData()
{
    UpdateBufferCount();
}

void TKGridDataLink::DataEvent(TDataEvent Event, qintptr Info)
{
    // The base class goes first because it hands the event on to the grid's handlers; the scroll
    // bars are then worked out from the rows as they are after the event. Inside an update block
    // they are left alone.
    TDataLink::DataEvent(Event, Info);
    if (FGrid->UpdateCount() == 0) {
        FGrid->UpdateVertScrollBar(true);
        FGrid->UpdateHorzScrollBar(true);
    }
}

// ---- Row positioning -----------------------------------------------------------------------

// Remembers the link's active record, points it at a row and puts it back on
// leaving, also when the work in between raised.
class TKDBGrid::TRowGuard
{
public:
    // Row is a buffer index (NoRow: the link stays where it is). Windowed,
    // it may lie outside the window: the link reaches every record by its
    // distance from the window's first.
    static constexpr int NoRow = std::numeric_limits<int>::min();
    // Everything is remembered before the link is moved. FSavedRecord and FSavedTop are absolute
    // row numbers and are filled in windowed mode alone, because a buffer index loses its meaning
    // once the window moves.
    TRowGuard(TKGridDataLink *Link, int Row, bool RestoreCurrent = false, bool Windowed = false)
        : FLink(Link), FSaved(Link->ActiveRecord()), FSavedCurrent(Link->FCurrentRecord),
          FSavedRecord(Windowed && Link->Active() && Link->DataSet() ? Link->DataSet()->RecNo() - 1 : -1),
          FSavedTop(Windowed ? OrbelDBGrid::FirstBuffered(Link->DataSet()) : 0),
          FRestoreCurrent(RestoreCurrent), FWindowed(Windowed)
    {
        // Windowed, a negative Row is a real distance: -3 is the third record above the window.
        // NoRow is the one negative value that means "stay". Unwindowed, a negative Row moves
        // nothing.
        if (Row >= 0 || (Windowed && Row != NoRow))
            FLink->SetActiveRecord(Row);
    }
    ~TRowGuard()
    {
        if (FWindowed) {
            RestoreWindowed();
            return;
        }
        // The work in between may have removed records; an index past the end is not restored.
        if (FLink->Active() && FSaved < FLink->RecordCount())
            FLink->SetActiveRecord(FSaved);
        if (FRestoreCurrent)
            FLink->FCurrentRecord = FSavedCurrent;
    }
    TRowGuard(const TRowGuard &) = delete;
    TRowGuard &operator=(const TRowGuard &) = delete;

private:
    // A write outside the window moves the window to the written record:
    // the window goes back first (the cursor to its far edge), then the
    // cursor to the remembered record inside it.
    void RestoreWindowed()
    {
        TDataSet *DS = FLink->DataSet();
        if (!FLink->Active() || !DS || FSavedRecord < 0)
            return;
        const int Top = OrbelDBGrid::FirstBuffered(DS);
        // If the window did not move, the distance from its first record is enough to restore the
        // cursor. The same short way is taken while a record is being edited or inserted, since
        // MoveBy would leave that record.
        if (Top == FSavedTop || DS->State() != dsBrowse) {
            FLink->SetActiveRecord(FSavedRecord - Top);
        } else {
            // This runs inside a destructor, and an exception leaving a destructor ends the
            // program, so a refused scroll has to be caught here.
            try {
                // Window 20 to 24, remembered window from 10: Edge is 10, and moving there makes
                // 10 the first buffered row. The other way, from a window at 10 back to one at 20
                // with 5 records, Edge is 20 + 5 - 1 = 24, the last row of the wanted window.
                const int Edge = FSavedTop < Top ? FSavedTop : FSavedTop + FLink->RecordCount() - 1;
                FLink->MoveBy(Edge - (DS->RecNo() - 1));
                FLink->MoveBy(FSavedRecord - (DS->RecNo() - 1));
            } catch (...) {
                // The write itself is posted; a scroll handler refusing the
                // way back leaves the cursor where it stopped, and the grid
                // shows where that is.
            }
        }
        // FSavedCurrent is not used here: the way back may have stopped early, and the index must
        // fit the window as it now stands.
        if (FRestoreCurrent)
            FLink->FCurrentRecord = FLink->ActiveRecord();
    }

    TKGridDataLink *FLink;
    int FSaved;
    int FSavedCurrent;
    int FSavedRecord;
    int FSavedTop;
    bool FRestoreCurrent;
    bool FWindowed;
};

// ---- Grid ----------------------------------------------------------------------------------

TKDBGrid::TKDBGrid(QWidget *Parent)
    : TKCustomGrid(Parent), FDataLink(new TKGridDataLink(this)), FFieldData(new TKDBFieldData(this))
{
    // The grid's own handling first: it repaints and reports sorting, resizing and moving.
    Columns()->OnColumnChange = [this](QObject *, TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param) {
        InvalidateColumnArea(AColumn, ChangeKind, Param);
        if (ChangeKind == 1 || ChangeKind == 2)
            EndEditing();
        UpdateHorzScrollBar(true);
    };
}

TKDBGrid::~TKDBGrid()
{
    // The form that hooked this event may already be half gone.
    OnDataSetChange = nullptr;
    // Detaching can call back into the grid through the link, so it happens while the link and the
    // grid's members still exist. The event was cleared above, so LinkActiveChanged cannot reach
    // the form.
    FDataLink->SetDataSource(nullptr);
    delete FDataLink;
}

TKColumns *TKDBGrid::CreateColumns()
{
    return new TKDBColumns(this);
}

void TKDBGrid::SetDataSource(TDataSource *Value)
{
    // Setting the same source again must not rebuild columns or send the cursor back to the first
    // record, which a change of activity does.
    if (FDataSource == Value)
        return;
    FDataLink->SetBufferCount(0);
    EndEditing();
    // This also removes the destroyed handler connected below. Left in place, it would clear the
    // new source when the old one is destroyed later.
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    // Leaving the old source first drops what the grid took from its dataset
    // before anything of the new one is taken up, also when both are active;
    // the link reports each change of activity.
    FDataLink->SetDataSource(nullptr);
    FDataSource = Value;
    FDataLink->SetDataSource(Value);
    if (Value)
        connect(Value, &QObject::destroyed, this, [this] {
            // The source is already being destroyed when this runs, so the pointer is dropped
            // before the link is detached and its events reach the grid.
            FDataSource = nullptr;
            FDataLink->SetDataSource(nullptr);
        });
}

bool TKDBGrid::IsDataSetAvailable() const
{
    return FDataSource && FDataSource->DataSet() && FDataLink->Active() && FDataSource->DataSet()->Active() &&
           !FDataSource->DataSet()->IsUniDirectional();
}

bool TKDBGrid::IsEmpty() const
{
    if (!IsDataSetAvailable())
        return true;
    TDataSet *DS = FDataLink->DataSet();
    // An active index at or past the record count means that no record stands under the cursor,
    // which counts as empty too.
    return DS->IsEmpty() || DS->ActiveRecord() >= DS->RecordCount();
}

TField *TKDBGrid::FieldByName(const QString &AFieldName) const
{
    TDataSet *DS = FDataLink->DataSet();
    return DS ? DS->FindField(AFieldName) : nullptr;
}

QString TKDBGrid::FieldByName(const QString &AFieldName, int ARow) const
{
    // A negative row stands for the current row. A row past the end, a closed link and an unknown
    // field each give an empty string, so a caller cannot tell these from an empty value.
    if (!FDataLink->Active() || ARow >= RowCount())
        return QString();
    TField *F = FieldByName(AFieldName);
    if (!F)
        return QString();
    // The row is worked out before the guard moves the link. The returned text is built before the
    // guard's destructor puts the record back.
    TRowGuard Guard(FDataLink, BufferRow(ARow < 0 ? GetCurrentRow() : ARow), false, Windowed());
    return F->AsString();
}

void TKDBGrid::ApplyChange(const QString &AFieldName, int ARow, const QString &Value)
{
    if (!FDataLink->Active() || ARow >= RowCount())
        return;
    TField *F = FieldByName(AFieldName);
    if (!F)
        return;
    // Passing true also restores FCurrentRecord, because Edit and Post raise events whose handlers
    // overwrite it.
    TRowGuard Guard(FDataLink, BufferRow(ARow < 0 ? GetCurrentRow() : ARow), true, Windowed());
    TDataSet *DS = FDataLink->DataSet();
    DS->Edit();
    try {
        if (Value.isEmpty())
            F->Clear();
        else
            F->SetAsString(Value);
    } catch (...) {
        // The record is taken out of edit state before the error goes on to the caller; the guard
        // then restores the cursor as usual.
        DS->Post();
        throw;
    }
    DS->Post();
}

void TKDBGrid::DisableControls()
{
    if (IsDataSetAvailable())
        FDataLink->DataSet()->DisableControls();
}

void TKDBGrid::EnableControls()
{
    if (!IsDataSetAvailable())
        return;
    FDataLink->DataSet()->EnableControls();
    // Nothing was painted while the controls were disabled, so the body is refreshed once for
    // whatever changed meanwhile.
    RefreshArea(kgaBody);
}

// ---- Columns -------------------------------------------------------------------------------

namespace {
TKColumnClass ColumnClassOf(TField *F)
{
    // The kind of field is checked before its type: an integer field that is not fkData gets a
    // text column, not a number column.
    if (F->FieldKind() != fkData)
        return &CreateColumnOf<TKDBTextColumn>;
    switch (F->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return &CreateColumnOf<TKDBNumberColumn>;
    case ftBoolean:
        return &CreateColumnOf<TKDBCheckBoxColumn>;
    case ftDate:
    case ftDateTime:
        return &CreateColumnOf<TKDBDateColumn>;
    case ftBytes:
    case ftVarBytes:
    case ftGraphic:
        return &CreateColumnOf<TKDBGraphicColumn>;
    default:
        return &CreateColumnOf<TKDBTextColumn>;
    }
}
} // namespace

void TKDBGrid::CreateFieldColumns()
{
    TDataSet *DS = FDataLink->DataSet();
    if (!DS)
        return;
    // Columns already there are taken to stand for the first fields. With 2 columns and 5 fields,
    // the fields 2 to 4 get new ones. RebindColumns calls this with no columns, so it starts at
    // field 0.
    for (int I = Columns()->Count(); I < DS->FieldCount(); ++I) {
        TField *F = DS->Fields()[I];
        TKColumnClass Class = ColumnClassOf(F);
        bool Add = F->Visible();
        // The handler can replace the column class or turn the field down. Visibility is just the
        // starting value of Add, so a hidden field can still be given a column here.
        if (OnColumnCreate)
            OnColumnCreate(this, F, Class, Add);
        if (!Add || !Class)
            continue;
        TKCustomColumn *Made = Class(parent());
        auto *C = qobject_cast<TKDBCustomColumn *>(Made);
        // The class may come from the handler and need not make a database column. Such an object
        // cannot hold a field and is thrown away.
        if (!C) {
            delete Made;
            continue;
        }
        try {
            Columns()->AddColumn(C, true);
            QString Base = QString::fromLatin1(C->metaObject()->className());
            C->SetName(Columns()->UniqueName(Base));
            C->SetField(F);
            C->Header()->SetCaption(F->DisplayName());
            C->SetParentFont(true);
            if (FDBOptions.Contains(kdoSetColumnWidth)) {
                const QFontMetrics FM(Font());
                // The width is that of the digits the field displays plus 4 pixels: with a digit 7
                // pixels wide and a DisplayWidth of 10 this gives 74.
                C->SetWidth(FM.horizontalAdvance(QLatin1Char('0')) * F->DisplayWidth() + 4);
            }
            if (OnColumnAdded)
                OnColumnAdded(this, C);
        } catch (const std::exception &) {
            // A field whose column cannot be set up loses just that column; the loop goes on with
            // the next field.
            delete C;
        }
    }
}

void TKDBGrid::FieldToCell(TField *Field, int &ACol, int &ARow) const
{
    // When no column shows the field, ACol keeps the value the caller gave it. LinkRecordChanged
    // passes -1 and tests for it afterwards. The row is that of the active record, which need not
    // be the current row.
    for (int I = 0; I < Columns()->Count(); ++I)
        if (TKDBCustomColumn *C = Columns()->Items(I); C && C->Field() == Field) {
            ACol = I;
            break;
        }
    ARow = WindowTop() + FDataLink->ActiveRecord();
}

// ---- Link notifications ----------------------------------------------------------------------

void TKDBGrid::RebindColumns(TDataSet *DS)
{
    // The drawing helper may still hold a field of the dataset being left, so it is cleared before
    // the columns are released.
    FFieldData->Field = nullptr;
    // Counting down keeps the remaining indices valid when Delete closes the gap. Columns without
    // kdaAutoDelete stay and just let go of their field, to be bound again by name below.
    for (int I = Columns()->Count() - 1; I >= 0; --I) {
        TKDBCustomColumn *C = Columns()->Items(I);
        if (!C)
            continue;
        if (C->DBOptions().Contains(kdaAutoDelete))
            Columns()->Delete(I);
        else
            C->SetField(nullptr);
    }
    if (!DS)
        return;
    if (FDBOptions.Contains(kdoAddColumns) && Columns()->Count() == 0)
        CreateFieldColumns();
    else
        for (int I = 0; I < Columns()->Count(); ++I)
            if (TKDBCustomColumn *C = Columns()->Items(I); C && !C->FieldName().isEmpty())
                C->SetField(DS->FindField(C->FieldName()));
    if (FDBOptions.Contains(kdoAutoAssignFieldName)) {
        // F advances for columns with kdaAutoAssign alone. If columns 0 and 2 have the flag, they
        // get fields 0 and 1, and this replaces a binding made by name above.
        int F = 0;
        for (int I = 0; I < Columns()->Count() && F < DS->FieldCount(); ++I)
            if (TKDBCustomColumn *C = Columns()->Items(I); C && C->DBOptions().Contains(kdaAutoAssign))
                C->SetField(DS->Fields()[F++]);
    }
}

void TKDBGrid::UpdateFormulaFooters()
{
    for (int I = 0; I < Columns()->Count(); ++I)
        if (TKCustomColumn *C = Columns()->GetItem(I); C && C->Footer()->FormulaKind() != kfkNone) {
            // CalculateFooter goes through the columns itself, so finding one formula is enough.
            CalculateFooter(false);
            return;
        }
}

void TKDBGrid::LinkActiveChanged()
{
    // An added row and its edit state belong to the rows shown before; if kept, ApplyChanges could
    // delete a record of the newly opened dataset.
    FDataLink->FAppended = false;
    FDataLink->FModified = false;
    EndEditing();
    TDataSet *DS = FDataLink->DataSet();
    if (FDataLink->Active() && DS) {
        // Whatever is still bound belongs to an earlier dataset.
        RebindColumns(DS);
        if (FDBOptions.Contains(kdoRetrieveRecords)) {
            // Going to the last record makes the dataset fetch its rows before the buffer is
            // sized. The cursor returns to the first record below.
            DS->Last();
            if (OnRetrieveRecords)
                OnRetrieveRecords(this, DS);
        }
        FDataLink->UpdateBufferCount();
        DS->First();
        FDataLink->SetActiveRecord(0);
        FDataLink->FCurrentRecord = 0;
        // The epoch is noted before fitting, so that a following LinkDataSetChanged with the same
        // epoch and row count does not fit the rows again.
        FFittedEpoch = DS->Epoch();
        RowsArrived();
    } else {
        FDataLink->SetBufferCount(0);
        FDataLink->FCurrentRecord = 0;
        RebindColumns(nullptr);
    }
    UpdateFormulaFooters();
    UpdateVertScrollBar(true);
    UpdateHorzScrollBar(true);
    viewport()->update();
    if (OnDataSetChange)
        OnDataSetChange(this, DS, FDataLink->Active());
}

void TKDBGrid::LinkLayoutChanged()
{
    // The fields were shown, hidden or moved, or the dataset was closed and
    // opened again while its controls were disabled: then the fields the
    // columns hold are gone and new ones stand in their place.
    EndEditing();
    FDataLink->FAppended = false;
    FDataLink->FModified = false;
    RebindColumns(FDataLink->DataSet());
    UpdateFormulaFooters();
    LinkDataSetChanged();
}

void TKDBGrid::LinkDataSetChanged()
{
    // The buffer is brought up to date first, because the row count, the current row and the
    // scrolling below depend on it. This also happens while FUpdating is set.
    FDataLink->UpdateBufferCount();
    // Scrolling and edits land here too: only other rows (more or fewer, or
    // rows read anew by a reload or a reopen) are fitted again.
    const TDataSet *DS = FDataLink->DataSet();
    const quint32 Epoch = DS ? DS->Epoch() : 0;
    if (Epoch != FFittedEpoch) {
        // Rows read anew: an open editor and a row the grid added belong to
        // the rows that went, and would write into whatever record now has
        // their row number.
        EndEditing();
        FDataLink->FAppended = false;
        FDataLink->FModified = false;
    }
    // Posting an edited value leaves row count and epoch as they were and skips this. An added
    // record changes the count, and a reload that brings the same number of rows is recognised by
    // its epoch.
    if (RowCount() != FittedRowCount() || Epoch != FFittedEpoch) {
        FFittedEpoch = Epoch;
        RowsArrived();
    }
    // While the grid itself moves or writes, the method that set FUpdating does its own
    // repainting. Scrolling here as well would move the view in the middle of that work.
    if (FUpdating || UpdateCount() > 0)
        return;
    if (AutoScroll && RowCount() > 0)
        ScrollToRow(GetCurrentRow());
    viewport()->update();
}

void TKDBGrid::LinkDataSetScrolled()
{
    // FCurrentRecord still holds the index from before the scroll. While the window stays where it
    // is, this repaints the row being left; the new row is covered by LinkDataSetChanged below.
    if (UpdateCount() == 0) {
        if (Options().Contains(kgoSelectRow)) {
            // Whole rows show the selection: every selected row on screen may change.
            const int Last = qMin(RowCount(), FirstRow() + GetVisibleCount() + 1);
            for (int R = qMax(0, FirstRow()); R < Last; ++R)
                if (R == GetCurrentRow() || GetSelected(R))
                    RefreshRow(R, false);
        } else {
            InvalidateCell(CurrentColumn(), GetCurrentRow());
        }
        InvalidateRowIndicator(GetCurrentRow());
    }
    LinkDataSetChanged();
    FDataLink->FCurrentRecord = FDataLink->ActiveRecord();
}

void TKDBGrid::LinkEditingChanged()
{
    // SetCells calls Edit and Post with FUpdating set. Without this test those state changes would
    // close the editor the value came from.
    if (FUpdating)
        return;
    EndEditing();
    if (UpdateCount() == 0)
        RefreshArea(kgaBody);
}

void TKDBGrid::LinkRecordChanged(TField *Field)
{
    if (!Field)
        return;
    // This is what makes a freshly added row count as used, so that ApplyChanges and PriorRow do
    // not remove it again.
    FDataLink->FModified = true;
    int ACol = -1, ARow = -1;
    FieldToCell(Field, ACol, ARow);
    if (ACol >= 0 && UpdateCount() == 0)
        InvalidateCell(ACol, ARow);
}

// ---- Rows ----------------------------------------------------------------------------------

int TKDBGrid::GetRowCount() const
{
    // Without columns the grid reports no rows, even if the dataset has records.
    if (!FDataLink->Active() || Columns()->Count() == 0 || !FDataLink->DataSet() || !FDataLink->DataSet()->Active())
        return 0;
    TDataSet *DS = FDataLink->DataSet();
    return DS->RecordCount() + (DS->State() == dsInsert ? 1 : 0);
}

int TKDBGrid::GetCurrentRow() const
{
    // The absolute row is the window's first row plus the index in it: 7 + 4 = 11. Unwindowed,
    // WindowTop is 0 and the two are the same.
    return WindowTop() + FDataLink->FCurrentRecord;
}

int TKDBGrid::GetVisibleRows() const
{
    if (!IsDataSetAvailable())
        return 0;
    // Windowed, the vertical range spans every record and its position is
    // the first buffered one.
    return RowsReached();
}

int TKDBGrid::GetRowHeights(int Index) const
{
    // No height is stored here: each call starts from the default and lets the measuring step
    // change it. SetRowHeights likewise just passes the wish on to its event.
    int H = RowHeight();
    const_cast<TKDBGrid *>(this)->DoMeasuringRowHeight(Index, H);
    return H;
}

void TKDBGrid::SetRowHeights(int Index, int Value)
{
    if (OnChangeRowHeight)
        OnChangeRowHeight(this, Index, Value);
}

void TKDBGrid::MoveToRow(int R)
{
    if (R < 0 || !FDataLink->Active())
        return;
    if (Windowed()) {
        // The window follows the cursor; the grid follows the window.
        const int Active = WindowTop() + FDataLink->ActiveRecord();
        if (R != Active)
            FDataLink->MoveBy(R - Active);
        // After a scroll the record may have another index in the window, so the index is read
        // back and not worked out from R.
        FDataLink->FCurrentRecord = FDataLink->ActiveRecord();
        FollowWindow();
        return;
    }
    const int Active = FDataLink->ActiveRecord();
    if (R != Active) {
        FDataLink->MoveBy(R - Active);
        // Unwindowed, grid row and buffer index are the same, so R can be set directly once the
        // cursor has moved. The test covers a move that left R outside the buffer.
        if (R < FDataLink->RecordCount())
            FDataLink->SetActiveRecord(R);
    }
    FDataLink->FCurrentRecord = FDataLink->ActiveRecord();
}

QString TKDBGrid::GetCells(int ACol, int ARow) const
{
    auto *C = qobject_cast<TKDBCustomColumn *>(Columns()->GetItem(ACol));
    if (!FDataLink->Active() || !C || !C->Field() || ARow < 0 || ARow >= RowsReached())
        return QString();
    // The link points at ARow until the text has been read; painting and measuring can therefore
    // ask for other rows without moving the user's cursor.
    TRowGuard Guard(FDataLink, BufferRow(ARow), false, Windowed());
    TField *F = C->Field();
    // A text column shows strings and memos as stored and other types, such as numbers, in the
    // field's display format. Other column types get the plain text from AsString.
    if (C->ColumnType() == kctText) {
        switch (F->DataType()) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
        case ftFixedChar:
        case ftFixedWideChar:
            return F->AsString();
        default:
            return F->DisplayText();
        }
    }
    return F->AsString();
}

TColor TKDBGrid::GetCellColor(int ACol, int) const
{
    TKCustomColumn *C = Columns()->GetItem(ACol);
    return C ? C->Color() : clDefault;
}

bool TKDBGrid::PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState CellState)
{
    // The field is read from the link's active record, and ARow does not move it. DrawCell has to
    // position the link first, or the cell would show another row's value. A null field leaves the
    // text empty.
    TKCustomGrid::PrepareCellCanvas(ACol, ARow, AData, AText, CellState);
    AText.clear();
    auto *C = qobject_cast<TKDBCustomColumn *>(Columns()->GetItem(ACol));
    if (C && C->Field() && !C->Field()->IsNull()) {
        TField *F = C->Field();
        switch (C->ColumnType()) {
        case kctGraphic:
            // The graphic render reads the picture from the field itself.
            if (auto *G = qobject_cast<TKDBGraphicColumn *>(C); G && F->IsBlob() && G->BlobType == btDefault) {
                // One FFieldData object serves all graphic cells. AData is good just until the
                // next such cell replaces the field in it.
                FFieldData->Field = F;
                AData = FFieldData;
            }
            break;
        case kctBoolean:
        case kctDate:
        case kctFloat:
        case kctInteger:
            AText = F->AsString();
            break;
        default:
            AText = F->AsString();
        }
    }
    if (Canvas()) {
        // The colour and font set by the base class are the starting values; what the formatting
        // step makes of them is put back on the canvas before the text is drawn.
        TColor TextColor = QColorToColor(Canvas()->pen().color());
        QFont FontStyle = Canvas()->font();
        DoCellFormatting(ACol, ARow, AText, TextColor, FontStyle, CellState);
        Canvas()->setPen(ColorToQColor(TextColor));
        Canvas()->setFont(FontStyle);
    }
    return true;
}

void TKDBGrid::DrawCell(int ACol, int ARow)
{
    if (ARow < 0 || ARow >= RowsReached()) {
        TKCustomGrid::DrawCell(ACol, ARow);
        return;
    }
    // Keeps the link on this row for the whole of the base drawing, because PrepareCellCanvas
    // takes its values from the active record.
    TRowGuard Guard(FDataLink, BufferRow(ARow), false, Windowed());
    TKCustomGrid::DrawCell(ACol, ARow);
}

void TKDBGrid::SetCells(int ACol, int ARow, const QString &Value)
{
    if (ReadOnly || !FDataLink->Active())
        return;
    auto *C = qobject_cast<TKDBCustomColumn *>(Columns()->GetItem(ACol));
    // Writing is stricter than reading: GetCells reaches records outside the window, whereas a row
    // that is not buffered is refused here.
    const int Buffered = BufferRow(ARow);
    if (!C || ARow < 0 || Buffered < 0 || Buffered >= FDataLink->RecordCount())
        return;
    TDataSet *DS = FDataLink->DataSet();
    // If someone else already has the record in edit or insert state, the value joins that edit
    // and posting is left to them. Otherwise the write is opened and posted here.
    const bool WasEditing = DS->State() == dsEdit || DS->State() == dsInsert;
    FUpdating = true;
    // Declared before the guard and therefore destroyed after it, so the events raised while the
    // guard restores the record still find FUpdating set.
    TFinally Done{[this] { FUpdating = false; }};
    TRowGuard Guard(FDataLink, Buffered, true, Windowed());
    if (!WasEditing)
        DS->Edit();
    try {
        C->ApplyField(Value);
    } catch (...) {
        if (!WasEditing)
            DS->Post();
        throw;
    }
    if (!WasEditing)
        DS->Post();
    if (UpdateCount() == 0)
        InvalidateCell(ACol, ARow);
    DoChange(ACol, ARow);
}

void TKDBGrid::DoAfterEdit(int ACol, int ARow, const QString &Value)
{
    // Set before the base class runs, so that code called from there already sees an added row as
    // used.
    FDataLink->FModified = true;
    TKCustomGrid::DoAfterEdit(ACol, ARow, Value);
}

void TKDBGrid::DoSelectCell(int ACol, int ARow)
{
    // The old value is kept because this can run inside another update, which must not find the
    // flag cleared. The flag is back to it before the base class selects the cell.
    const bool Was = FUpdating;
    FUpdating = true;
    {
        TFinally Done{[this, Was] { FUpdating = Was; }};
        MoveToRow(ARow);
    }
    TKCustomGrid::DoSelectCell(ACol, ARow);
}

void TKDBGrid::ColumnHandlerChange(TKColumnHandler *Handler)
{
    if (!Handler)
        return;
    QString NewText = Handler->Text;
    const int ACol = Handler->Col, ARow = Handler->Row;
    bool Accept = true;
    // The handler may change the text or refuse it. A refusal leaves dataset and handler as they
    // were; an accepted text goes to the handler first, then to the field.
    DoEditAccept(ACol, ARow, NewText, Accept);
    if (!Accept)
        return;
    Handler->Text = NewText;
    SetCells(ACol, ARow, NewText);
    DoAfterEdit(ACol, ARow, NewText);
}

bool TKDBGrid::SelectCell(int ACol, int ARow, TKShiftState Shift)
{
    if (ARow != GetCurrentRow()) {
        // Leaving a row settles it first. This can delete an untouched added row, so the target is
        // checked against the new count: with 5 rows shrinking to 4, a wish for row 4 becomes row
        // 3.
        ApplyChanges();
        FDataLink->FModified = false;
        if (ARow >= RowCount())
            ARow = RowCount() - 1;
    }
    return TKCustomGrid::SelectCell(ACol, ARow, Shift);
}

void TKDBGrid::ApplyChanges()
{
    if (OnApplyChanges)
        OnApplyChanges(this);
    TKCustomGrid::ApplyChanges();
    // Tested after the base class has applied its changes, as these may set FModified and thereby
    // keep the row. An added row in which nothing was entered is deleted.
    if (FDataLink->FAppended && !FDataLink->FModified && RowCount() > 0) {
        FDataLink->FAppended = false;
        DeleteRow(RowCount() - 1);
    }
    FDataLink->FAppended = false;
    // Cleared at the end, because DoDeleteRow sets FModified on its way.
    FDataLink->FModified = false;
}

void TKDBGrid::ApplyDefaultValues()
{
    TDataSet *DS = FDataLink->DataSet();
    for (int I = 0; I < DS->FieldCount(); ++I) {
        TField *F = DS->Fields()[I];
        QString Value;
        for (int J = 0; J < Columns()->Count(); ++J) {
            TKDBCustomColumn *C = Columns()->Items(J);
            // The first column with this field name ends the search, even if its default is empty;
            // the DefaultValues list is asked next.
            if (C && C->FieldName().compare(F->FieldName(), Qt::CaseInsensitive) == 0) {
                Value = C->DefaultValue();
                break;
            }
        }
        if (Value.isEmpty()) {
            // The comparison is case-sensitive and the key is in upper case: for a field City the
            // line CITY=Rome gives Rome, while City=Rome is passed over.
            const QString Key = F->FieldName().toUpper() + QLatin1Char('=');
            for (const QString &Line : DefaultValues)
                if (Line.startsWith(Key)) {
                    Value = Line.mid(Key.size());
                    break;
                }
        }
        // The handler comes last and sees the value found so far, so it can overrule both sources.
        // What is empty after that clears the field.
        if (OnDefaultValue)
            OnDefaultValue(this, F->FieldName(), Value);
        if (Value.isEmpty())
            F->Clear();
        else
            F->SetAsString(Value);
    }
}

void TKDBGrid::CanAddRow(int &Count, QObject *&RowData, bool &Allow)
{
    // One untouched added row at a time: a second is refused until something has been entered in
    // the first.
    if (FDataLink->FAppended && !FDataLink->FModified) {
        Allow = false;
        return;
    }
    TKCustomGrid::CanAddRow(Count, RowData, Allow);
}

void TKDBGrid::DoAddRows(int Count, QObject *, bool)
{
    TDataSet *DS = FDataLink->DataSet();
    if (!IsDataSetAvailable() || !DS->CanModify() || ReadOnly)
        return;
    DS->DisableControls();
    {
        // The inner block ends the disabled state before the buffer is counted again, also when
        // Append or Post raised.
        TFinally Enable{[DS] { DS->EnableControls(); }};
        NoSelection();
        for (int I = 0; I < Count; ++I) {
            DS->Append();
            if (Options().Contains(kgoUseDefaultValues))
                ApplyDefaultValues();
            DS->Post();
        }
    }
    FDataLink->UpdateBufferCount();
    // Both flags are set after the controls are enabled. Default values can mark the row as
    // modified, and LinkDataSetChanged clears FAppended when the epoch changes; set earlier, the
    // flags could be lost.
    FDataLink->FModified = false;
    FDataLink->FAppended = true;
    UpdateVertScrollBar(true);
    RefreshArea(kgaBody);
}

void TKDBGrid::DoInsertRow(int Pos, QObject *)
{
    TDataSet *DS = FDataLink->DataSet();
    if (!IsDataSetAvailable() || !DS->CanModify() || ReadOnly || !FDBOptions.Contains(kdoBufferRecords))
        return;
    FUpdating = true;
    TFinally Done{[this] { FUpdating = false; }};
    // Insert works at the active record, so the link is pointed at Pos first. No guard is used,
    // since the new row is to become the current one.
    if (Pos >= 0 && Pos < FDataLink->RecordCount())
        FDataLink->SetActiveRecord(Pos);
    FDataLink->FCurrentRecord = Pos;
    DS->Insert();
    if (Options().Contains(kgoUseDefaultValues))
        ApplyDefaultValues();
    DS->Post();
    FDataLink->UpdateBufferCount();
    // Filling in default values may have set this; they do not count as input by the user.
    FDataLink->FModified = false;
    UpdateVertScrollBar(true);
    RefreshArea(kgaBody);
}

void TKDBGrid::DoDeleteRow(int Index)
{
    TDataSet *DS = FDataLink->DataSet();
    if (!IsDataSetAvailable() || !DS->CanModify() || ReadOnly)
        return;
    // The cursor is moved without a guard: the record it would go back to may be the very one
    // deleted.
    if (Index >= 0 && Index < RowsReached())
        FDataLink->SetActiveRecord(BufferRow(Index));
    FDataLink->FCurrentRecord = FDataLink->ActiveRecord();
    DS->Delete();
    FDataLink->UpdateBufferCount();
    FDataLink->FModified = true;
    TKCustomGrid::DoDeleteRow(Index);
    RefreshArea(kgaBody);
}

void TKDBGrid::ClearRows(bool ClearSelections)
{
    if (ReadOnly)
        return;
    TKCustomGrid::ClearRows(ClearSelections);
    if (!FDataLink->Active() || !FDBOptions.Contains(kdoBufferRecords))
        return;
    TDataSet *DS = FDataLink->DataSet();
    DS->DisableControls();
    FUpdating = true;
    {
        // FUpdating is cleared before the controls are enabled, so that the event raised by
        // enabling is handled in full and the grid shows the empty dataset.
        TFinally Done{[this, DS] {
            FUpdating = false;
            DS->EnableControls();
        }};
        DS->First();
        // After a deletion the cursor stands on a remaining record, so the loop needs no step of
        // its own; it ends when the dataset is empty.
        while (!DS->IsEmpty())
            DS->Delete();
        FDataLink->SetBufferCount(0);
        FDataLink->FCurrentRecord = 0;
    }
    UpdateVertScrollBar(true);
    RefreshArea(kgaBody);
}

void TKDBGrid::NextRow(TKShiftState Shift)
{
    if (GetCurrentRow() < RowCount() - 1) {
        TKCustomGrid::NextRow(Shift);
        return;
    }
    // On the last row, moving down adds a row if AutoAppendAtEof is set. CanAddRow can still
    // refuse when the last row is itself new and untouched.
    if (IsDataSetAvailable() && AutoAppendAtEof)
        AddRow(1, nullptr, true);
}

void TKDBGrid::DoEditCancel()
{
    // A row the grid added and nothing was entered in: Escape takes it away.
    if (!IsDataSetAvailable() || !Appended() || Modified() || RowCount() == 0)
        return;
    // Cleared before the deletion, so that an ApplyChanges reached from it does not delete a
    // second row. FModified is reset after it, because DoDeleteRow sets it.
    FDataLink->FAppended = false;
    DeleteRow(RowCount() - 1);
    FDataLink->FModified = false;
    if (const int Row = qMin(GetCurrentRow(), RowCount() - 1); Row >= 0) {
        // The selection is moved directly and not through SelectCell, which would apply changes
        // for a row that is gone.
        FCurrentRow = Row;
        DoSelectCell(CurrentColumn(), Row);
    }
}

void TKDBGrid::PriorRow(TKShiftState Shift)
{
    const int Last = RowCount() - 1;
    if (GetCurrentRow() == Last && IsDataSetAvailable() && Appended() && !Modified()) {
        // A single added row is kept, as there is no row above to go to.
        if (GetCurrentRow() > 0) {
            FDataLink->FAppended = false;
            DeleteRow(GetCurrentRow());
        }
        // The deletion already does the step up: from row 4 of 5, four rows remain and row 3 is
        // selected. Calling the base class too would go one row further.
        const int Row = qMin(GetCurrentRow(), RowCount() - 1);
        if (Row >= 0) {
            FCurrentRow = Row;
            DoSelectCell(CurrentColumn(), Row);
        }
        return;
    }
    TKCustomGrid::PriorRow(Shift);
}

void TKDBGrid::SortColumn(TKCustomColumn *AColumn, bool)
{
    if (AColumn)
        DoSortColumn(AColumn->Index(), AColumn->SortKind() == kskAscending);
}

void TKDBGrid::SwapRows(int FromPos, int ToPos)
{
    if (!FDataLink->Active() || FromPos == ToPos || FromPos < 0 || ToPos < 0 ||
        FromPos >= FDataLink->RecordCount() || ToPos >= FDataLink->RecordCount())
        return;
    // A pending edit is settled first, so that the values read below are those the user sees.
    ApplyChanges();
    bool Allow = true;
    if (OnSwapRows)
        OnSwapRows(this, FromPos, ToPos, Allow);
    if (!Allow)
        return;
    FUpdating = true;
    TFinally Done{[this] { FUpdating = false; }};
    // The OnSwapRows handler has run by now, so without kdoBufferRecords the exchange is left to
    // it and the grid writes nothing.
    if (!FDBOptions.Contains(kdoBufferRecords))
        return;
    TDataSet *DS = FDataLink->DataSet();
    // Each value travels with an explicit null flag, so that no text a user
    // may really have typed stands for "empty".
    struct TValue
    {
        TField *Field;
        QString Text;
        bool Null;
    };
    QList<TValue> Values;
    {
        TRowGuard Guard(FDataLink, FromPos, true);
        for (int I = 0; I < DS->FieldCount(); ++I) {
            TField *F = DS->Fields()[I];
            QString Value = F->AsString();
            bool Ok = true;
            if (OnSwappingRows)
                OnSwappingRows(this, FromPos, ToPos, F->FieldName(), Value, Ok);
            // A field the handler refuses stays in its row while the others change places. An
            // empty text is treated as null.
            if (Ok)
                Values.append({F, Value, Value.isEmpty()});
        }
        if (!Values.isEmpty()) {
            auto Write = [](const TValue &V) {
                if (V.Null)
                    V.Field->Clear();
                else
                    V.Field->SetAsString(V.Text);
            };
            FDataLink->SetActiveRecord(ToPos);
            DS->Edit();
            for (TValue &V : Values) {
                const QString Old = V.Field->AsString();
                // The copy is needed because V takes up the old value of the target before New is
                // written. With A in FromPos and B in ToPos, A goes to ToPos, V then holds B, and
                // the second pass writes B to FromPos.
                const TValue New = V;
                V.Text = Old;
                V.Null = Old.isEmpty();
                Write(New);
            }
            DS->Post();
            FDataLink->SetActiveRecord(FromPos);
            DS->Edit();
            for (const TValue &V : Values)
                Write(V);
            DS->Post();
        }
    }
    RefreshArea(kgaBody);
    // The current row goes along with its values to the new position.
    if (!Values.isEmpty() && GetCurrentRow() == FromPos)
        SetCurrentRow(ToPos);
}

double TKDBGrid::CalculateColumn(TKCustomColumn *Column, TKFormulaKind FormulaKind, bool VisibleOnly)
{
    auto *C = qobject_cast<TKDBCustomColumn *>(Column);
    if (!C || C->Footer()->FormulaKind() == kfkNone || !FDataLink->Active())
        return 0;
    const int Count = FDataLink->BufferCount() > 0 ? qMin(FDataLink->BufferCount(), FDataLink->RecordCount()) : 0;
    // NoRow leaves the link where it is; the guard is here to put the record back after the loop,
    // also when a field's conversion raises.
    TRowGuard Guard(FDataLink, TRowGuard::NoRow);
    auto Counted = [&](int R) { return !VisibleOnly || GetRowVisible(R); };
    int N = 0;
    for (int R = 0; R < Count; ++R)
        N += Counted(R) ? 1 : 0;
    // Counting needs no field value and therefore comes before the test for a bound field.
    if (FormulaKind == kfkCount)
        return VisibleOnly ? N : FDataLink->RequiredCount();
    TField *F = C->Field();
    if (!F || Count == 0)
        return 0;
    double Result = 0;
    bool First = true;
    QSet<QString> Seen;
    for (int R = 0; R < Count; ++R) {
        if (!Counted(R))
            continue;
        FDataLink->SetActiveRecord(R);
        switch (FormulaKind) {
        case kfkSum:
        case kfkAverage:
            Result += F->AsFloat();
            break;
        case kfkMaximum:
            // The first counted row sets the result. Starting from 0 instead, a column of -5 and
            // -3 would have a maximum of 0 and not -3.
            Result = First ? F->AsFloat() : qMax(Result, F->AsFloat());
            break;
        case kfkMinimum:
            Result = First ? F->AsFloat() : qMin(Result, F->AsFloat());
            break;
        case kfkDistinct:
            // Values are told apart by their displayed text, so two numbers that look the same
            // after rounding count once.
            Seen.insert(F->DisplayText());
            break;
        default:
            return 0;
        }
        First = false;
    }
    // N was counted with the same test as the rows added up: 4 and 8 give 12 / 2 = 6. No counted
    // row gives 0 and no division.
    if (FormulaKind == kfkAverage)
        return N > 0 ? Result / N : 0;
    if (FormulaKind == kfkDistinct)
        return Seen.size();
    return Result;
}

void TKDBGrid::CalculateFooter(bool VisibleOnly)
{
    if (!FDBOptions.Contains(kdoBufferRecords))
        return;
    for (int I = 0; I < Columns()->Count(); ++I) {
        TKCustomColumn *C = Columns()->GetItem(I);
        if (!C || C->Footer()->FormulaKind() == kfkNone)
            continue;
        const double V = CalculateColumn(C, C->Footer()->FormulaKind(), VisibleOnly);
        C->Footer()->SetFormulaValue(V);
        // Plain float text: the column's own display rules must be able to read it back.
        QLocale L(QLocale::English, QLocale::UnitedStates); // the program's format, not the desktop's
        // Without this 1234.5 would become 1,234.5, and the separator could not be read back as a
        // number.
        L.setNumberOptions(QLocale::OmitGroupSeparator);
        C->Footer()->SetCaption(C->GetDisplayText(-1, L.toString(V, 'g', QLocale::FloatingPointShortest)));
    }
}

// ---- Windowed mode -------------------------------------------------------------------------

int TKDBGrid::RowsReached() const
{
    // Windowed, a guard can take the link to records outside the buffer, so every row can be read;
    // otherwise reading ends with the buffered records.
    return Windowed() ? RowCount() : FDataLink->RecordCount();
}

int TKDBGrid::WindowTop() const
{
    if (!Windowed() || !FDataLink->Active())
        return 0;
    return OrbelDBGrid::FirstBuffered(FDataLink->DataSet());
}

void TKDBGrid::FollowWindow()
{
    if (!Windowed() || !FDataLink->Active() || !FDataLink->DataSet())
        return;
    const int Top = WindowTop();
    TKScrollBar *Bar = VertScrollBar();
    if (Bar->Position() != Top) {
        // Only the position: the rows already are where the window is.
        Bar->BeginUpdate();
        Bar->SetPosition(Top);
        Bar->EndUpdate();
    }
    // The first row is set directly, without the base class scrolling, and repainted only when it
    // really changed. This also ends the chain of calls between scroll bar, dataset and grid.
    if (FFirstRow != Top) {
        FFirstRow = Top;
        viewport()->update();
    }
}

void TKDBGrid::ScrollWindowTo(int Top)
{
    const int Pos = WindowTop();
    const int Count = FDataLink->RecordCount();
    if (Top == Pos || Count == 0)
        return;
    const bool WasUpdating = FUpdating, WasScrolling = FScrollingWindow;
    // FScrollingWindow tells GetVertScrollDelta that a change of position comes from this move, so
    // that it does not ask for another one.
    FUpdating = FScrollingWindow = true;
    TFinally Done{[this, WasUpdating, WasScrolling] {
        FUpdating = WasUpdating;
        FScrollingWindow = WasScrolling;
    }};
    // The cursor goes past the window's edge to the record that makes the
    // dataset's window start at Top: above it, Top itself; below it, the
    // record that ends a window starting at Top.
    const int Cursor = Pos + FDataLink->ActiveRecord();
    // Window 10 to 14 with the cursor on 12: for Top 9 the move is 9 - 12 = -3, and row 9 becomes
    // the first. For Top 11 it is 11 + 5 - 1 - 12 = 3, and row 15 becomes the last.
    FDataLink->MoveBy(Top < Pos ? Top - Cursor : Top + Count - 1 - Cursor);
}

void TKDBGrid::ScrollMessage(TKScrollBarKind Kind, int Code)
{
    if (Kind != kskVertical || !Windowed() || !IsDataSetAvailable()) {
        TKCustomGrid::ScrollMessage(Kind, Code);
        return;
    }
    // Scrolling moves the dataset's cursor in this mode, so an open edit is applied while the
    // cursor is still on its record.
    if (GridState().Contains(kgtEditing))
        ApplyChanges();
    TKScrollBar *Bar = VertScrollBar();
    TDataSet *DS = FDataLink->DataSet();
    const int Pos = WindowTop();
    switch (Code) {
    case SB::LineUp:
        Bar->SetScrollKind(krkLine);
        ScrollWindowTo(Pos - 1);
        break;
    case SB::LineDown:
        Bar->SetScrollKind(krkLine);
        ScrollWindowTo(Pos + 1);
        break;
    case SB::PageUp:
        Bar->SetScrollKind(krkPage);
        ScrollWindowTo(qMax(0, Pos - qMax(1, Bar->LargeChange())));
        break;
    case SB::PageDown:
        Bar->SetScrollKind(krkPage);
        ScrollWindowTo(Pos + qMax(1, Bar->LargeChange()));
        break;
    case SB::ThumbPosition:
    case SB::ThumbTrack:
        Bar->SetScrollKind(krkThumb);
        // The position is taken from the system scroll bar, as that is where the user drags; the
        // grid's own bar follows after the window has moved.
        if (const QScrollBar *System = SystemBar(kskVertical))
            ScrollWindowTo(qMax(0, System->sliderPosition()));
        break;
    case SB::Top:
    case SB::Bottom: {
        Bar->SetScrollKind(krkTopBottom);
        const bool WasUpdating = FUpdating;
        // First and Last go straight to the dataset and not through ScrollWindowTo, so the flag
        // has to be set here.
        FUpdating = true;
        TFinally Done{[this, WasUpdating] { FUpdating = WasUpdating; }};
        if (Code == SB::Top)
            DS->First();
        else
            DS->Last();
        break;
    }
    default:
        return;
    }
    // The cursor has gone along with the window, so the current row is now another record. The
    // index is updated before the bar, the body and the handlers ask for it.
    FDataLink->FCurrentRecord = FDataLink->ActiveRecord();
    FollowWindow();
    RefreshArea(kgaBody);
    DoAfterScroll(kskVertical);
    if (OnVerticalScroll)
        OnVerticalScroll(this, Bar->Position());
}

int TKDBGrid::GetVertScrollDelta(int OldPos, int NewPos)
{
    if (!Windowed() || !IsDataSetAvailable())
        return TKCustomGrid::GetVertScrollDelta(OldPos, NewPos);
    // A position set from outside (bringing a row into view, the wheel)
    // asks for another window: the dataset moves there and the body shows
    // its rows; nothing is shifted on screen.
    if (!FScrollingWindow) {
        // Skipped when the change comes from the grid's own scrolling or range update, where the
        // dataset is already in place and a second move would shift it again.
        ScrollWindowTo(NewPos);
        FDataLink->FCurrentRecord = FDataLink->ActiveRecord();
    }
    FollowWindow();
    RefreshArea(kgaBody);
    // Zero tells the caller that there is nothing to shift; the body is painted anew instead.
    return 0;
}

void TKDBGrid::UpdateVertScrollBar(bool Redraw)
{
    if (!Windowed()) {
        TKCustomGrid::UpdateVertScrollBar(Redraw);
        return;
    }
    // The range follows the records; the position follows the dataset's
    // window, never the other way round.
    {
        const bool Was = FScrollingWindow;
        // Setting the range can change the position. The flag keeps GetVertScrollDelta from taking
        // that for a wish to scroll and moving the dataset.
        FScrollingWindow = true;
        TFinally Done{[this, Was] { FScrollingWindow = Was; }};
        TKCustomGrid::UpdateVertScrollBar(Redraw);
    }
    FollowWindow();
}

void TKDBGrid::DoBeforeScroll(TKScrollBarKind Kind)
{
    // Row heights may have changed since the last count, and with them the number of rows that
    // fit.
    if (Windowed())
        FDataLink->UpdateBufferCount();
    TKCustomGrid::DoBeforeScroll(Kind);
}

void TKDBGrid::resizeEvent(QResizeEvent *Event)
{
    if (!Windowed()) {
        TKCustomGrid::resizeEvent(Event);
        return;
    }
    // A taller body buffers more rows, a shorter one fewer.
    FDataLink->UpdateBufferCount();
    RefreshArea(kgaBody);
    TKCustomGrid::resizeEvent(Event);
    // Counted again because the base class may show or hide a scroll bar, which changes the height
    // of the body.
    FDataLink->UpdateBufferCount();
}
