// An interactive grid over rows held in memory, for the tests of the grid's
// mouse, keyboard, painting, layout files and exports.
#pragma once

#include "Grid/OrbelCustomGrid.h"
#include "Grid/OrbelVirtualColumn.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QVector>

// Supplies the data side that TKCustomGrid asks for through virtual methods and leaves mouse,
// keys, painting and files to the base class. The storage is public, so a test can set up cells
// and marks directly or check them afterwards. Marks runs parallel to Rows and holds the selection
// of each row.
class TMemoryGrid : public TKCustomGrid
{
public:
    explicit TMemoryGrid(QWidget *Parent = nullptr) : TKCustomGrid(Parent) {}

    QVector<QStringList> Rows;
    QVector<bool> Marks;
    // May be shorter than Rows: a row with no entry, or with 0, has the grid's RowHeight().
    QVector<int> Heights;

    // Rows of texts, one list per row.
    void SetData(const QVector<QStringList> &Data)
    {
        Rows = Data;
        // Renewed with the rows, so that old marks do not end up on new data.
        Marks = QVector<bool>(Data.size(), false);
        Heights.clear();
        UpdateVertScrollBar(true);
        viewport()->update();
    }
    // Count rows of "r<row>c<col>".
    void SetRowCount(int Count)
    {
        QVector<QStringList> Data;
        // The texts follow the number of columns at this moment, so columns have to be added
        // first; without any, the rows are empty lists.
        for (int R = 0; R < Count; ++R) {
            QStringList L;
            for (int C = 0; C < Columns()->Count(); ++C)
                L << QStringLiteral("r%1c%2").arg(R).arg(C);
            Data << L;
        }
        SetData(Data);
    }
    void ClearRows(bool ClearSelections) override
    {
        TKCustomGrid::ClearRows(ClearSelections);
        Rows.clear();
        Marks.clear();
        UpdateVertScrollBar(true);
    }
    // The client area painted into an image.
    QImage Paint()
    {
        QImage Image(ClientWidth(), ClientHeight(), QImage::Format_ARGB32_Premultiplied);
        // A colour no column uses by default, so places that PaintTo leaves out stand out in the
        // image.
        Image.fill(Qt::magenta);
        QPainter P(&Image);
        PaintTo(P, Image.rect());
        return Image;
    }
    using TKCustomGrid::EditorKeyDown;

protected:
    QString GetCells(int ACol, int ARow) const override
    {
        return ARow >= 0 && ARow < Rows.size() && ACol >= 0 && ACol < Rows[ARow].size() ? Rows[ARow][ACol]
                                                                                         : QString();
    }
    void SetCells(int ACol, int ARow, const QString &Value) override
    {
        if (ARow < 0 || ARow >= Rows.size() || ACol < 0)
            return;
        // Rows may be shorter than the grid is wide. Writing column 2 of an empty row first
        // appends three empty texts and then replaces the last.
        while (Rows[ARow].size() <= ACol)
            Rows[ARow].append(QString());
        Rows[ARow][ACol] = Value;
    }
    TColor GetCellColor(int ACol, int) const override
    {
        TKCustomColumn *C = Columns()->GetItem(ACol);
        return C ? C->Color() : clDefault;
    }
    int GetRowCount() const override { return int(Rows.size()); }
    int GetVisibleRows() const override { return int(Rows.size()); }
    int GetRowHeights(int Index) const override
    {
        return Index >= 0 && Index < Heights.size() && Heights[Index] > 0 ? Heights[Index] : RowHeight();
    }
    void SetRowHeights(int Index, int Value) override
    {
        // New entries are 0, so setting only row 3 leaves rows 0 to 2 at the normal height.
        if (Heights.size() <= Index)
            Heights.resize(Index + 1);
        Heights[Index] = Value;
    }
    bool PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState State) override
    {
        TKCustomGrid::PrepareCellCanvas(ACol, ARow, AData, AText, State);
        AText = GetCells(ACol, ARow);
        return true;
    }
    void DoGetSelected(int Index, bool &Selected) const override
    {
        // The stored mark goes in first; the base class gets it by reference and can still change
        // it.
        Selected = Index >= 0 && Index < Marks.size() && Marks[Index];
        TKCustomGrid::DoGetSelected(Index, Selected);
    }
    void DoSetSelected(int Index, bool Selected) override
    {
        if (Index >= 0 && Index < Marks.size())
            Marks[Index] = Selected;
        TKCustomGrid::DoSetSelected(Index, Selected);
    }
    void DoAddRows(int Count, QObject *, bool) override
    {
        for (int I = 0; I < Count; ++I) {
            // A new row has no cells yet. GetCells answers with empty texts until SetCells fills
            // it.
            Rows.append(QStringList());
            Marks.append(false);
        }
        UpdateVertScrollBar(true);
        FCurrentRow = int(Rows.size()) - 1;
    }
    void DoMoveRow(int FromPos, int ToPos) override
    {
        TKCustomGrid::DoMoveRow(FromPos, ToPos);
        Rows.move(FromPos, ToPos);
    }
    void SetupColumnHandler(TKColumnHandler *) override {}
    void CalculateFooter(bool) override {}
    void SwapRows(int, int) override {}
};
