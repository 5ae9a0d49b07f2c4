/*
 * Holds a grid's cells as one list per column beside one list of row objects, converts cell values
 * between types, and sorts the rows. Cells do not know their own position: GetCell notes the
 * column and row it was asked for, and a cell's colours, its virtual text and its change report
 * all use that last position, so fetch a cell and use it before fetching another. Column lists
 * follow the column collection through ColumnsChange. Rows form a tree kept in display order, each
 * parent ahead of its subtree, with levels marking the depth.
 */
#include "Grid/OrbelCells.h"

#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelVirtualColumn.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"

#include <QFont>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Doubles leave for an Integer only through here, so a huge value saturates
// instead of overflowing.
int ClampToInt(double Value)
{
    // Tested first because comparisons with NaN are false, so it would slip past both limits into
    // the cast, and casting a value outside the range of int is undefined.
    if (!std::isfinite(Value))
        return 0;
    if (Value >= double(INT_MAX))
        return INT_MAX;
    if (Value <= double(INT_MIN))
        return INT_MIN;
    return int(Value);
}

// Round half to even, as the client's Round does.
int RoundToInt(double Value)
{
    return ClampToInt(std::nearbyint(Value));
}

int TruncToInt(double Value)
{
    // Cuts toward zero, so a day number loses its time of day: 2.75 gives 2 and -2.75 gives -2.
    return ClampToInt(std::trunc(Value));
}

double TextToFloat(const QString &Text)
{
    double V = 0;
    // Text that does not parse reads as 0, so callers cannot tell it from a real zero.
    return FieldFormat::ParseFloat(Text, V) ? V : 0;
}

int TextToInt(const QString &Text)
{
    bool Ok = false;
    // The whole trimmed text must be a decimal integer; "12.5" and "1,000" do not qualify and give
    // 0.
    const int V = Text.trimmed().toInt(&Ok);
    return Ok ? V : 0;
}

double TextToDateTime(const QString &Text)
{
    QDateTime D;
    if (!FieldFormat::ParseDateTime(Text.trimmed(), D))
        return 0;
    return DateTimeToDayNumber(D);
}

// The date part of a day number in the workstation's short form; day 0 is
// the zero date.
QString DateText(double DayNumber)
{
    QDate D = DayNumberToDate(DayNumber);
    if (!D.isValid())
        D = ZeroDate();
    return FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat, QDateTime(D, QTime(0, 0)));
}

// Date and, when there is one, time of day.
QString DateTimeText(double DayNumber)
{
    const QDateTime D = DayNumberToDateTime(DayNumber);
    // Midnight counts as no time of day, so such a value is written as a bare date. An invalid
    // value goes the same way, and DateText then puts in the zero date.
    if (!D.isValid() || D.time() == QTime(0, 0))
        return DateText(DayNumber);
    return FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat + QLatin1Char(' ') + FieldFormat::LongTimeFormat,
                                       D);
}

QString FloatText(double Value)
{
    return LocaleFormat::FloatToText(Value);
}

[[noreturn]] void ListIndexError(int Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

} // namespace

TKFontStyles FontStylesOf(const QFont &Font)
{
    TKFontStyles S;
    if (Font.bold())
        S.Include(TKFontStyle::fsBold);
    if (Font.italic())
        S.Include(TKFontStyle::fsItalic);
    if (Font.underline())
        S.Include(TKFontStyle::fsUnderline);
    if (Font.strikeOut())
        S.Include(TKFontStyle::fsStrikeOut);
    return S;
}

void ApplyFontStyles(QFont &Font, TKFontStyles Styles)
{
    // All four styles are set either way, so one missing from Styles is switched off rather than
    // left alone. Switching bold off also sets the normal weight, whatever weight the font had.
    Font.setBold(Styles.Contains(TKFontStyle::fsBold));
    Font.setItalic(Styles.Contains(TKFontStyle::fsItalic));
    Font.setUnderline(Styles.Contains(TKFontStyle::fsUnderline));
    Font.setStrikeOut(Styles.Contains(TKFontStyle::fsStrikeOut));
}

QString IPSortKey(const QString &Text)
{
    QString Key;
    Key.reserve(Text.size() + 8);
    const QStringList Parts = Text.split(QLatin1Char('.'));
    for (int I = 0; I < Parts.size(); ++I) {
        if (I > 0)
            Key += QLatin1Char('.');
        Key += QChar(ushort('0' + Parts[I].size()));
        Key += Parts[I];
    }
    return Key;
}

// ---- TKCell ---------------------------------------------------------------------------------

TKCell::TKCell(TKCells *Cells) : FCells(Cells) {}

TKCell::~TKCell() = default;

void TKCell::SetFontStyle(TKFontStyles Value)
{
    FFontStyle = Value;
    Changed();
}

void TKCell::SetColor(TColor Value)
{
    FColor = Value;
    Changed();
}

void TKCell::SetHint(const QString &Value)
{
    FHint = Value;
    Changed();
}

int TKCell::ColumnIndex() const
{
    // The position of the last GetCell call, not one stored in the cell; once another cell has
    // been fetched, this answers for that one.
    return FCells ? FCells->LastCol() : -1;
}

int TKCell::RowIndex() const
{
    return FCells ? FCells->LastRow() : -1;
}

TColor TKCell::GetActualColor() const
{
    // Without a grid there are no grid-wide colour rules to ask, so the cell's own colour stands.
    if (!FCells || !FCells->Grid())
        return FColor;
    return FCells->Grid()->GetActualCellColor(FCells->LastCol(), FCells->LastRow());
}

TColor TKCell::GetActualFontColor() const
{
    if (!FCells || !FCells->Grid())
        return clWindowText;
    return FCells->Grid()->GetActualCellFontColor(FCells->LastCol(), FCells->LastRow());
}

bool TKCell::Highlighted() const
{
    return FCells && FCells->Grid() && FCells->Grid()->IsCellHighlighted(FCells->LastCol(), FCells->LastRow());
}

void TKCell::Changed()
{
    // The report carries the position of the last GetCell call and also marks the rows as no
    // longer sorted. A cell without an owner changes silently.
    if (FCells)
        FCells->DoCellChange();
}

QString TKCell::TrueString() const
{
    return FCells && FCells->Grid() ? FCells->Grid()->TrueString : QStringLiteral("True");
}

QString TKCell::FalseString() const
{
    return FCells && FCells->Grid() ? FCells->Grid()->FalseString : QStringLiteral("False");
}

bool TKCell::IsTrueString(const QString &Text) const
{
    // Case is ignored, and everything but the grid's true string counts as false, not just the
    // false string.
    return QString::compare(Text, TrueString(), Qt::CaseInsensitive) == 0;
}

// ---- String ---------------------------------------------------------------------------------

bool TKStringCell::GetAsBoolean() const
{
    return IsTrueString(FValue);
}

double TKStringCell::GetAsDateTime() const
{
    return TextToDateTime(FValue);
}

double TKStringCell::GetAsFloat() const
{
    return TextToFloat(FValue);
}

int TKStringCell::GetAsInteger() const
{
    return TextToInt(FValue);
}

void TKStringCell::SetAsBoolean(bool Value)
{
    Store(Value ? TrueString() : FalseString());
}

void TKStringCell::SetAsDateTime(double Value)
{
    // Only the date part is kept here; the virtual cell's setter writes the time of day as well.
    Store(DateText(Value));
}

void TKStringCell::SetAsFloat(double Value)
{
    Store(FloatText(Value));
}

void TKStringCell::SetAsInteger(int Value)
{
    Store(QString::number(Value));
}

// ---- Integer --------------------------------------------------------------------------------

void TKIntegerCell::SetAsDateTime(double Value)
{
    // A day number is cut while SetAsFloat rounds: 2.75 is stored as 2 when set as a date and as 3
    // when set as a float.
    Store(TruncToInt(Value));
}

void TKIntegerCell::SetAsFloat(double Value)
{
    Store(RoundToInt(Value));
}

void TKIntegerCell::SetAsString(const QString &Value)
{
    Store(TextToInt(Value));
}

// ---- Float ----------------------------------------------------------------------------------

double TKFloatCell::GetAsFloat() const
{
    return TextToFloat(FValue);
}

int TKFloatCell::GetAsInteger() const
{
    // The value is held as text, so each read parses it again; rounding then follows the
    // half-to-even rule.
    return RoundToInt(GetAsFloat());
}

void TKFloatCell::SetAsDateTime(double Value)
{
    // Zero and negative day numbers are stored as empty text, which TextToFloat reads back as 0.
    Store(Value > 0 ? FloatText(Value) : QString());
}

void TKFloatCell::SetAsFloat(double Value)
{
    Store(FloatText(Value));
}

// ---- Date -----------------------------------------------------------------------------------

int TKDateCell::GetAsInteger() const
{
    return TruncToInt(FValue);
}

QString TKDateCell::GetAsString() const
{
    // Day 0 stands for no date and shows as empty text. SetAsString closes the circle, since text
    // that is no date is stored as 0.
    return FValue != 0 ? DateText(FValue) : QString();
}

void TKDateCell::SetAsString(const QString &Value)
{
    Store(TextToDateTime(Value));
}

// ---- Boolean --------------------------------------------------------------------------------

QString TKBooleanCell::GetAsString() const
{
    return FValue ? TrueString() : FalseString();
}

void TKBooleanCell::SetAsString(const QString &Value)
{
    Store(IsTrueString(Value));
}

// ---- Virtual --------------------------------------------------------------------------------

QString TKVirtualCell::GetAsString() const
{
    QString Value;
    // The column supplies the text for the position of the last GetCell call. Without a column or
    // an owner the text stays empty, and the typed getters turn that into false or 0.
    if (FColumn && FCells)
        FColumn->DoGetText(FCells->LastCol(), FCells->LastRow(), Value);
    return Value;
}

bool TKVirtualCell::GetAsBoolean() const
{
    return IsTrueString(GetAsString());
}

double TKVirtualCell::GetAsDateTime() const
{
    return TextToDateTime(GetAsString());
}

double TKVirtualCell::GetAsFloat() const
{
    return TextToFloat(GetAsString());
}

int TKVirtualCell::GetAsInteger() const
{
    return TextToInt(GetAsString());
}

void TKVirtualCell::SetAsString(const QString &Value)
{
    if (FColumn && FCells)
        FColumn->DoSetText(FCells->LastCol(), FCells->LastRow(), Value);
    // Virtual cells store nothing themselves, so the change is reported on every write, without
    // comparing old and new text.
    Changed();
}

void TKVirtualCell::SetAsBoolean(bool Value)
{
    SetAsString(Value ? TrueString() : FalseString());
}

void TKVirtualCell::SetAsDateTime(double Value)
{
    SetAsString(DateTimeText(Value));
}

void TKVirtualCell::SetAsFloat(double Value)
{
    SetAsString(FloatText(Value));
}

void TKVirtualCell::SetAsInteger(int Value)
{
    SetAsString(QString::number(Value));
}

// ---- TKCells --------------------------------------------------------------------------------

TKCells::TKCells(TKCustomGridControl *AGrid, TKColumns *AColumns) : FGrid(AGrid), FColumns(AColumns) {}

TKCells::~TKCells()
{
    // Deletes the cells and rows and empties the lists, so ClearColumns finds nothing left to free
    // twice and merely drops the column lists.
    ClearRows();
    ClearColumns();
}

void TKCells::CheckRow(int Index) const
{
    if (Index < 0 || Index >= FRows.size())
        ListIndexError(Index);
}

void TKCells::CheckCol(int Index) const
{
    if (Index < 0 || Index >= int(FCols.size()))
        ListIndexError(Index);
}

void TKCells::SetRowHeight(int Value)
{
    // Setting the current value again returns here and leaves heights given to single rows alone;
    // a new value overwrites them all.
    if (Value == FRowHeight)
        return;
    FRowHeight = Value;
    for (TKRow *R : std::as_const(FRows))
        R->RowHeight = Value;
}

TKCell *TKCells::GetCell(int ACol, int ARow) const
{
    CheckCol(ACol);
    CheckRow(ARow);
    // Stored after both checks, so a failed call leaves the remembered position as it was. Cells
    // depend on these two values, which is why reading a cell has a side effect even though the
    // method is const.
    FLastCol = ACol;
    FLastRow = ARow;
    return FCols[size_t(ACol)].at(ARow);
}

TKRow *TKCells::GetRow(int Index) const
{
    CheckRow(Index);
    return FRows.at(Index);
}

int TKCells::GetRowIndex(const TKRow *ARow) const
{
    // A linear search; -1 means the row is not in this table.
    return int(FRows.indexOf(const_cast<TKRow *>(ARow)));
}

TKCell *TKCells::CreateCell(TKCustomColumn *Column)
{
    TKCell *Cell;
    // A missing column falls through to the default and gets a string cell, so each position still
    // holds an object.
    switch (Column ? Column->ColumnType() : kctNone) {
    case kctBoolean:
        Cell = new TKBooleanCell(this);
        break;
    case kctDate:
        Cell = new TKDateCell(this);
        break;
    case kctFloat:
        Cell = new TKFloatCell(this);
        break;
    case kctImage:
        Cell = new TKImageCell(this);
        break;
    case kctInteger:
        Cell = new TKIntegerCell(this);
        break;
    case kctVirtual:
        // The cast gives null when the column reports the virtual type but is of another class;
        // the cell then reads as empty text.
        Cell = new TKVirtualCell(this, dynamic_cast<TKVirtualColumn *>(Column));
        break;
    default:
        Cell = new TKStringCell(this);
        break;
    }
    // Set directly: a new cell is no change anybody needs to hear of.
    if (Column) {
        Cell->FFontStyle = FontStylesOf(Column->Font());
        Cell->FColor = Column->Color();
    }
    Cell->Locked = false;
    return Cell;
}

void TKCells::InsertRowObject(int Pos, TKRow *Row)
{
    // Rows and cells grow together here: each column list must have exactly one entry per row, at
    // the same index. FVisible has to be final before this call, because the visible count is
    // taken from it below.
    FRows.insert(Pos, Row);
    for (size_t C = 0; C < FCols.size(); ++C)
        FCols[C].insert(Pos, CreateCell(FColumns ? FColumns->GetItem(int(C)) : nullptr));
    if (Row->FVisible)
        ++FVisibleCount;
}

void TKCells::AddRow(int Count, QObject *Data)
{
    for (int I = 0; I < Count; ++I)
        InsertRowObject(int(FRows.size()), new TKRow(FRowHeight, Data));
    FSorted = false;
}

void TKCells::InsertRow(int Pos)
{
    // A position equal to the row count is allowed and appends the row.
    if (Pos < 0 || Pos > FRows.size())
        ListIndexError(Pos);
    auto *Row = new TKRow(FRowHeight, nullptr);
    // Inside a subtree the new row becomes a sibling of the row it pushes
    // down, so that every row still follows its parent.
    if (Pos < FRows.size()) {
        if (TKRow *Parent = FRows.at(Pos)->FParentRow) {
            Row->FParentRow = Parent;
            Row->FLevel = Parent->FLevel + 1;
            Row->FVisible = Parent->Expanded && Parent->FVisible;
            Parent->AddChild();
        }
    }
    InsertRowObject(Pos, Row);
    FSorted = false;
}

void TKCells::AddChildRow(int Index, int Position, QObject *Data)
{
    TKRow *Parent = GetRow(Index);
    // Position is an index in the whole table. It must lie behind the parent, and inside its block
    // of descendants or directly after it, because child counts and sorting read the tree from row
    // order and levels. A parent at 3 with two leaf children accepts 4 to 6.
    if (Position <= Index || Position > FRows.size())
        ListIndexError(Position);
    auto *Row = new TKRow(FRowHeight, Data);
    // Shown only where the parent's children are shown: under an expanded
    // parent that is itself in view.
    Row->FVisible = Parent->Expanded && Parent->FVisible;
    Row->FParentRow = Parent;
    Row->FLevel = Parent->FLevel + 1;
    Parent->AddChild();
    InsertRowObject(Position, Row);
    FSorted = false;
}

void TKCells::RemoveRowAt(int Pos)
{
    // Takes out a single row with its cells and knows nothing of the tree; DeleteRow looks after
    // descendants and the parent's child counter.
    for (auto &List : FCols)
        delete List.takeAt(Pos);
    TKRow *Row = FRows.takeAt(Pos);
    if (Row->FVisible)
        --FVisibleCount;
    delete Row;
}

void TKCells::DeleteRow(int ARow)
{
    TKRow *Row = GetRow(ARow);
    // Counted before anything changes, since GetChildCount needs the child counter and the levels
    // below. For row 4 with three descendants Count is 4, and the loop removes rows 7 down to 4.
    // FSorted stays, as removal leaves the others in order.
    const int Count = 1 + GetChildCount(ARow);
    Row->Clear();
    // Only this row's parent survives the deletion, so it is the one counter that needs
    // correcting; descendants go together with their own parents.
    if (Row->FParentRow)
        Row->FParentRow->DeleteChild();
    // From the end, so each removal moves as few entries as possible.
    for (int I = ARow + Count - 1; I >= ARow; --I)
        RemoveRowAt(I);
}

void TKCells::MoveRow(int FromPos, int ToPos)
{
    CheckRow(FromPos);
    CheckRow(ToPos);
    // Moves one row and its cells. Child rows stay where they are, and neither the level nor the
    // parent changes, so keeping a subtree together is up to the caller.
    FRows.move(FromPos, ToPos);
    for (auto &List : FCols)
        List.move(FromPos, ToPos);
    FSorted = false;
}

void TKCells::SwapRows(int FromPos, int ToPos)
{
    CheckRow(FromPos);
    CheckRow(ToPos);
    FRows.swapItemsAt(FromPos, ToPos);
    for (auto &List : FCols)
        List.swapItemsAt(FromPos, ToPos);
}

void TKCells::ClearRows()
{
    for (auto &List : FCols) {
        qDeleteAll(List);
        // The lists are emptied but kept, so the column count survives and new rows can be added
        // straight away.
        List.clear();
    }
    qDeleteAll(FRows);
    FRows.clear();
    FVisibleCount = 0;
    FSorted = false;
}

void TKCells::ShowRow(int Index, bool Value)
{
    TKRow *Row = GetRow(Index);
    // Leaving early on an unchanged flag keeps FVisibleCount exact. The flag of this row alone
    // changes; child rows keep theirs.
    if (Row->FVisible == Value)
        return;
    Row->FVisible = Value;
    FVisibleCount += Value ? 1 : -1;
}

int TKCells::GetChildCount(int Index) const
{
    const TKRow *Row = GetRow(Index);
    if (Row->ChildCount() == 0)
        return 0;
    const int Level = Row->Level();
    const int Count = int(FRows.size());
    // Counts descendants of every depth by walking until the level falls back. With levels 0, 1,
    // 2, 1, 0 and Index 0 the walk stops at 4, giving 4 - 0 - 1 = 3.
    int I = Index + 1;
    while (I < Count && FRows.at(I)->Level() > Level)
        ++I;
    return I - Index - 1;
}

int TKCells::GetDirectChildCount(int Index) const
{
    const TKRow *Row = GetRow(Index);
    if (Row->ChildCount() == 0)
        return 0;
    const int Level = Row->Level();
    const int Count = int(FRows.size());
    // Deeper rows are walked over but not counted: levels 0, 1, 2, 1, 0 give 2 for the first row,
    // where GetChildCount gives 3.
    int N = 0;
    for (int I = Index + 1; I < Count && FRows.at(I)->Level() > Level; ++I)
        if (FRows.at(I)->Level() == Level + 1)
            ++N;
    return N;
}

int TKCells::GetAbsoluteIndex(int ParentRow, int Index) const
{
    if (Index < 0)
        return -1;
    // Without a parent row: the top-level rows.
    int Level = 0, I = 0;
    if (ParentRow >= 0) {
        Level = GetRow(ParentRow)->Level() + 1;
        I = ParentRow + 1;
    }
    const int Count = int(FRows.size());
    // Index counts down only on rows of the wanted level, because && skips the decrement for
    // deeper ones. With levels 0, 1, 2, 1, 0, ParentRow 0 and Index 1, row 1 uses up the count,
    // row 2 is passed over and row 3 is returned.
    for (; I < Count && FRows.at(I)->Level() >= Level; ++I)
        if (FRows.at(I)->Level() == Level && Index-- == 0)
            return I;
    return -1;
}

// ---- Columns --------------------------------------------------------------------------------

void TKCells::ColumnsChange(TKColumnsOperation ChangeOpearation, int Value1, int Value2)
{
    // Mirrors a change of the column collection. For an added or inserted column the collection
    // must already hold it, since the new cells take their type, font styles and colour from it. A
    // move passes the old index and then the new one.
    switch (ChangeOpearation) {
    case kopAdd:
        AddColumn();
        break;
    case kopDelete:
        DeleteColumn(Value1);
        break;
    case kopClear:
        ClearColumns();
        break;
    case kopInsert:
        InsertColumn(Value1);
        break;
    case kopMove:
        MoveColumn(Value1, Value2);
        break;
    }
}

void TKCells::AddColumn()
{
    TKCustomColumn *Column = FColumns ? FColumns->Last() : nullptr;
    QList<TKCell *> List;
    List.reserve(FRows.size());
    for (int R = 0; R < FRows.size(); ++R)
        List.append(CreateCell(Column));
    // The table grows with the collection: a cell list for every column.
    FCols.push_back(std::move(List));
}

void TKCells::InsertColumn(int Pos)
{
    // A position out of range is pulled to the nearest end instead of raising an error.
    Pos = qBound(0, Pos, ColCount());
    TKCustomColumn *Column = FColumns ? FColumns->GetItem(Pos) : nullptr;
    QList<TKCell *> List;
    List.reserve(FRows.size());
    for (int R = 0; R < FRows.size(); ++R)
        List.append(CreateCell(Column));
    FCols.insert(FCols.begin() + Pos, std::move(List));
    // FSortIndex is not shifted here, so the sorted mark is dropped instead. AddColumn can keep
    // the mark, as a column at the end moves no other.
    FSorted = false;
}

void TKCells::DeleteColumn(int Index)
{
    if (Index < 0 || Index >= ColCount())
        return;
    qDeleteAll(FCols[size_t(Index)]);
    FCols.erase(FCols.begin() + Index);
    // Without its sort column the order has no meaning any more. Columns behind the deleted one
    // move up, so a sort index of 3 becomes 2 when column 1 goes.
    if (FSortIndex == Index)
        FSorted = false;
    else if (FSortIndex > Index)
        --FSortIndex;
    // Rows cannot outlive the last column; they are freed along with it.
    if (FCols.empty())
        ClearRows();
}

void TKCells::MoveColumn(int CurIndex, int NewIndex)
{
    if (CurIndex < 0 || CurIndex >= ColCount() || NewIndex < 0 || NewIndex >= ColCount() || CurIndex == NewIndex)
        return;
    QList<TKCell *> List = std::move(FCols[size_t(CurIndex)]);
    FCols.erase(FCols.begin() + CurIndex);
    // NewIndex is the final position, counted after the erase: moving column 0 of A B C D to 2
    // gives B C A D.
    FCols.insert(FCols.begin() + NewIndex, std::move(List));
    // Keeps FSortIndex on the same column. When column 1 moves to 4, a sort index of 3 drops to 2,
    // because the columns between slide one place left; a move to the left raises it instead.
    if (FSortIndex == CurIndex)
        FSortIndex = NewIndex;
    else if (FSortIndex > CurIndex && FSortIndex <= NewIndex)
        --FSortIndex;
    else if (FSortIndex < CurIndex && FSortIndex >= NewIndex)
        ++FSortIndex;
}

void TKCells::ClearColumns()
{
    for (auto &List : FCols)
        qDeleteAll(List);
    FCols.clear();
    qDeleteAll(FRows);
    FRows.clear();
    FVisibleCount = 0;
    FSorted = false;
}

// ---- Sorting --------------------------------------------------------------------------------

void TKCells::Reorder(const std::vector<int> &Order)
{
    // Order lists, for each new position, the old row index. It must name every row exactly once:
    // a row left out would be lost without being freed, and one named twice would be freed twice
    // later. Only pointers move, so row and cell objects stay valid.
    QList<TKRow *> Rows;
    Rows.reserve(FRows.size());
    for (int I : Order)
        Rows.append(FRows.at(I));
    FRows = std::move(Rows);
    for (auto &List : FCols) {
        QList<TKCell *> Cells;
        Cells.reserve(List.size());
        for (int I : Order)
            Cells.append(List.at(I));
        List = std::move(Cells);
    }
}

namespace OrbelCells {

// The tree as sibling groups: the children of every row (and of the root,
// slot Count) in display order, laid out one group after another.
class TSiblingGroups
{
public:
    explicit TSiblingGroups(const QList<TKRow *> &Rows)
        : FCount(int(Rows.size()))
        , FStart(size_t(FCount) + 2, 0)
        , FKids(size_t(FCount))
    {
        // The parent is worked out from the levels alone, with the row count standing for the
        // root. Levels 0, 1, 1, 0 give the parents 4, 0, 0, 4.
        std::vector<int> Parent(size_t(FCount), FCount);
        std::vector<int> Stack;
        for (int I = 0; I < FCount; ++I) {
            const int Level = Rows.at(I)->Level();
            // The stack holds the open ancestors; rows at the same or a deeper level are finished,
            // so the one left on top is the parent.
            while (!Stack.empty() && Rows.at(Stack.back())->Level() >= Level)
                Stack.pop_back();
            Parent[size_t(I)] = Stack.empty() ? FCount : Stack.back();
            Stack.push_back(I);
        }
        // Counts the children one slot further on, so that the running sum turns the counts into
        // start offsets. For the parents 4, 0, 0, 4 the result is 0, 2, 2, 2, 2, 4: row 0 owns
        // entries 0 and 1, the root entries 2 and 3.
        for (int P : Parent)
            ++FStart[size_t(P) + 1];
        for (size_t I = 1; I < FStart.size(); ++I)
            FStart[I] += FStart[I - 1];
        // A working copy of the offsets as write positions. Rows are placed in rising order, so
        // each group starts out in display order, which the stable sort and the reversal depend
        // on.
        std::vector<int> Fill(FStart.begin(), FStart.end() - 1);
        for (int I = 0; I < FCount; ++I)
            FKids[size_t(Fill[size_t(Parent[size_t(I)])]++)] = I;
    }

    // The children of row P (of the root for P = the row count).
    auto Group(int P)
    {
        return std::pair(FKids.begin() + FStart[size_t(P)], FKids.begin() + FStart[size_t(P) + 1]);
    }

    // Applies Step to the range of every group, the root's included.
    template <typename TStep>
    void ForEachGroup(TStep Step)
    {
        // Groups are keyed by the old row index, not by position, so reordering one group does not
        // disturb another and each subtree stays with its parent.
        for (int P = 0; P <= FCount; ++P) {
            auto [B, E] = Group(P);
            Step(B, E);
        }
    }

    // Back to display order: every row followed by its subtree.
    std::vector<int> DisplayOrder()
    {
        std::vector<int> Order;
        Order.reserve(size_t(FCount));
        std::vector<int> Stack;
        auto PushChildren = [&](int P) {
            auto [B, E] = Group(P);
            // Pushed from last to first, so the first child comes off the stack first and its
            // whole subtree is written out before the next sibling.
            for (auto It = E; It != B;)
                Stack.push_back(*--It);
        };
        PushChildren(FCount);
        while (!Stack.empty()) {
            const int I = Stack.back();
            Stack.pop_back();
            Order.push_back(I);
            PushChildren(I);
        }
        return Order;
    }

private:
    // Declared ahead of the vectors because their initialisers take their sizes from it.
    int FCount;
    std::vector<int> FStart;
    std::vector<int> FKids;
};

} // namespace OrbelCells

void TKCells::SortColumn(int ACol, TKSortType ASortType, TKSortKind ASortKind)
{
    CheckCol(ACol);
    // When only the direction changes and nothing has disturbed the order since, turning each
    // group round replaces a new sort. Rows with equal keys are turned round as well, whereas a
    // full sort keeps them in their present order.
    const bool Reverse = FSorted && FSortIndex == ACol && FSortType == ASortType && FSortKind != ASortKind;
    OrbelCells::TSiblingGroups Groups(FRows);
    if (Reverse) {
        Groups.ForEachGroup([](auto B, auto E) { std::reverse(B, E); });
    } else {
        std::vector<QString> Texts;
        std::vector<double> Numbers;
        ReadSortKeys(ACol, ASortType, Texts, Numbers);
        const QList<TKCell *> &Column = FCols[size_t(ACol)];
        const bool Descending = ASortKind == kskDescending;
        auto Before = [&](int A, int B) {
            // Descending swaps the operands instead of negating the result: equal keys must
            // compare false both ways, as stable_sort requires, and so they keep their order.
            if (Descending)
                std::swap(A, B);
            if (!Texts.empty())
                return QString::compare(Texts[size_t(A)], Texts[size_t(B)], Qt::CaseSensitive) < 0;
            if (!Numbers.empty())
                return Numbers[size_t(A)] < Numbers[size_t(B)];
            // Reached for a custom sort, which has no keys. Without an OnCompare handler this
            // stays 0, all rows count as equal and the order is kept.
            int Compare = 0;
            DoCompare(Column.at(A), Column.at(B), Compare);
            return Compare < 0;
        };
        Groups.ForEachGroup([&](auto B, auto E) {
            if (E - B > 1)
                std::stable_sort(B, E, Before);
        });
    }
    // Rows and cells change places only here, after sorting is done; until then the comparisons
    // use old row indexes.
    Reorder(Groups.DisplayOrder());

    FSortKind = ASortKind;
    FSortType = ASortType;
    FSortIndex = ACol;
    FSorted = true;
}

// The sort keys of every row, read once per row, each cell at its own
// position (virtual cells ask their column for the text of that position):
// texts or numbers by the sort type, neither for a custom sort.
void TKCells::ReadSortKeys(int ACol, TKSortType ASortType, std::vector<QString> &Texts,
                           std::vector<double> &Numbers) const
{
    const int Count = int(FRows.size());
    switch (ASortType) {
    case kstAlphabetic:
    case kstCaseInsensitive:
    case kstIP:
        Texts.resize(size_t(Count));
        for (int I = 0; I < Count; ++I) {
            const QString S = GetCell(ACol, I)->AsString();
            // Lower case and address keys are built once per row here, not at each comparison.
            Texts[size_t(I)] = ASortType == kstCaseInsensitive ? S.toLower()
                               : ASortType == kstIP            ? IPSortKey(S)
                                                               : S;
        }
        break;
    case kstBoolean:
    case kstNumeric:
    case kstDate:
        Numbers.resize(size_t(Count));
        for (int I = 0; I < Count; ++I) {
            TKCell *C = GetCell(ACol, I);
            // False becomes 0 and true 1, so false rows come first in ascending order.
            Numbers[size_t(I)] = ASortType == kstBoolean ? (C->AsBoolean() ? 1 : 0)
                                 : ASortType == kstDate  ? C->AsDateTime()
                                                         : C->AsFloat();
        }
        break;
    case kstCustom:
        break;
    }
}

void TKCells::DoCellChange()
{
    if (OnCellChange)
        OnCellChange(this, FLastCol, FLastRow);
    // Cleared after the handler has run, so the next SortColumn sorts afresh instead of merely
    // reversing.
    FSorted = false;
}

void TKCells::DoCompare(TKCell *Cell1, TKCell *Cell2, int &Compare)
{
    // A negative Compare places Cell1 first. For a descending sort the two cells arrive already
    // swapped, so a handler always compares as for ascending order.
    if (OnCompare)
        OnCompare(this, Cell1, Cell2, Compare);
}
