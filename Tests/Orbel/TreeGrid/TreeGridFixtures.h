// A tree grid with a tree column, a text column and a number column, filled
// by a compact outline: each entry is "<depth dots><text>=<number>", so
// ".a=2" is a child of the row before it at depth 0.
#pragma once

#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

class TTreeGrid : public TKGrid
{
public:
    TKTreeColumn *Tree;
    TKTextColumn *Text;
    TKNumberColumn *Number;

    explicit TTreeGrid(QWidget *Parent = nullptr) : TKGrid(Parent)
    {
        Tree = AddColumn<TKTreeColumn>();
        Tree->SetWidth(80);
        Text = AddColumn<TKTextColumn>();
        Text->SetWidth(100);
        Number = AddColumn<TKNumberColumn>();
        Number->SetWidth(100);
        resize(402, 302);
    }

    // Adds the outline; answers the row index of every entry.
    QList<int> Fill(const QStringList &Outline)
    {
        QList<int> Rows;
        QList<int> Path; // the last row of every depth
        for (const QString &Entry : Outline) {
            int Depth = 0;
            while (Entry.at(Depth) == QLatin1Char('.'))
                ++Depth;
            const QStringList Parts = Entry.mid(Depth).split(QLatin1Char('='));
            if (Depth == 0)
                AddRow(1, nullptr, false);
            else
                AddChildRow(Path.at(Depth - 1), kcrLast, nullptr);
            const int Row = LastAddedRow();
            // Earlier rows after the new one moved down by one.
            for (int &P : Path)
                if (P >= Row)
                    ++P;
            for (int &R : Rows)
                if (R >= Row)
                    ++R;
            Path = Path.mid(0, Depth);
            Path.append(Row);
            Rows.append(Row);
            SetCell(1, Row, Parts.at(0));
            if (Parts.size() > 1)
                SetCell(2, Row, Parts.at(1));
        }
        return Rows;
    }
    // The text column from top to bottom; with VisibleOnly only shown rows.
    QStringList Texts(bool VisibleOnly = false) const
    {
        QStringList L;
        for (int R = 0; R < RowCount(); ++R)
            if (!VisibleOnly || RowVisible(R))
                L << Cells(1, R);
        return L;
    }
    int VisibleCount() const { return GetVisibleRows(); }
    using TKGrid::GetCellColor;
    using TKGrid::GetRowShown;
    using TKGrid::SetRowHeights;
    QImage Paint()
    {
        QImage Image(ClientWidth(), ClientHeight(), QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::magenta);
        QPainter P(&Image);
        PaintTo(P, Image.rect());
        return Image;
    }
};
