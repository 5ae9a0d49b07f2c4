// A small grid over rows held in memory, with a text column kind, for the
// engine's tests and benchmark.
#pragma once

#include "Editors/OrbelEdit.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"

#include <QPainter>
#include <QStringList>
#include <QVector>

// Passes the raw cell text through the column's GetDisplayText before drawing, so any display
// formatting the column applies shows up in the painted cell.
class TTestTextRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *) override
    {
        DrawCellText(ACanvas, FColumn->GetDisplayText(ARow, AText), GetTextRect(ARect));
    }
};

class TTestTextColumn : public TKCustomColumn
{
public:
    using TKCustomColumn::TKCustomColumn;
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsFitToLargest}; }

protected:
    TKColumnRender *CreateColumnRender() override { return new TTestTextRender(this); }
    TKCustomEdit *CreateCellEditor() override { return new TKCustomEdit; }
};

// A column kind that may never be sorted, as the tree column.
class TTestTreeColumn : public TKCustomColumn
{
public:
    using TKCustomColumn::TKCustomColumn;
    TKColumnStyle ColumnStyle() const override { return {kcsClickable, kcsDisableSorting}; }
};

class TTestGrid : public TKCustomGridControl
{
public:
    explicit TTestGrid(QWidget *Parent = nullptr) : TKCustomGridControl(Parent) {}

    // Rows are generated on demand when Texts is empty: "r<row>c<col>".
    int Rows = 0;
    // Outer index is the row, inner index the column, and rows may differ in length. The fallback
    // to a generated text is decided per cell, not for the whole grid.
    QVector<QStringList> Texts;
    // Indexed by row and may be shorter than Rows; a row past its end counts as visible.
    QVector<bool> Hidden;
    QVector<bool> Marks;

    void SetRows(int Count)
    {
        // The count must change before the scroll bar update, so that GetRowCount and
        // GetVisibleRows already answer with the new value.
        Rows = Count;
        UpdateVertScrollBar(true);
    }
    using TKCustomGridControl::DrawCell;
    using TKCustomGridControl::EditorKeyDown;

protected:
    QString GetCells(int ACol, int ARow) const override
    {
        // Only the upper bounds are checked, so indexes must not be negative. With Texts holding
        // the single row {"a"}, column 0 of row 0 gives "a" and column 1 gives "r0c1".
        if (ARow < Texts.size() && ACol < Texts[ARow].size())
            return Texts[ARow][ACol];
        return QStringLiteral("r%1c%2").arg(ARow).arg(ACol);
    }
    TColor GetCellColor(int ACol, int) const override
    {
        TKCustomColumn *C = Columns()->GetItem(ACol);
        return C ? C->Color() : clDefault;
    }
    QString GetCellHint(int, int) const override { return QString(); }
    int GetRowCount() const override { return Rows; }
    bool GetRowVisible(int Index) const override { return !(Index < Hidden.size() && Hidden[Index]); }
    // Counts hidden rows strictly before Index: with Hidden = {false, true, true}, Index 2 gives 1
    // and Index 3 gives 2.
    int GetHiddenRowCount(int Index) const override
    {
        int N = 0;
        for (int I = 0; I < Index && I < Hidden.size(); ++I)
            N += Hidden[I] ? 1 : 0;
        return N;
    }
    // Passing Rows as the bound leaves out flags kept for rows beyond the current count. Five rows
    // with two of them hidden give 3.
    int GetVisibleRows() const override { return Rows - GetHiddenRowCount(Rows); }
    bool PrepareCellCanvas(int ACol, int ARow, QObject *&AData, QString &AText, TKCellState State) override
    {
        TKCustomGridControl::PrepareCellCanvas(ACol, ARow, AData, AText, State);
        // Runs after the base call, so the stored or generated text replaces whatever text that
        // call left.
        AText = GetCells(ACol, ARow);
        return true;
    }
    void DoAddRows(int Count, QObject *, bool) override { SetRows(Rows + Count); }
    void SetCells(int ACol, int ARow, const QString &Value) override
    {
        // Grows the rows first, then the cells of that row. Writing column 2 of row 1 into an
        // empty Texts leaves row 0 without cells, still showing generated texts, while columns 0
        // and 1 of row 1 now read as empty. Rows is not raised here.
        if (Texts.size() <= ARow)
            Texts.resize(ARow + 1);
        while (Texts[ARow].size() <= ACol)
            Texts[ARow].append(QString());
        Texts[ARow][ACol] = Value;
    }
    void SetRowHeights(int, int) override {}
    void CalculateFooter(bool) override {}
    void SwapRows(int, int) override {}
};
