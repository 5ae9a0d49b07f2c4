// A data-aware grid over a small in-memory table.
#pragma once

#include "Grid/OrbelDBGrid.h"
#include "MemTable.h"

#include <QImage>
#include <QPainter>
#include <memory>

// Grid for the tests: the using-declaration makes GetCells callable from them, and Paint renders
// into an image, so what the grid draws can be checked without a window on screen.
class TTestDBGrid : public TKDBGrid
{
public:
    using TKDBGrid::TKDBGrid;
    using TKDBGrid::GetCells;
    QImage Paint()
    {
        QImage Image(ClientWidth(), ClientHeight(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, so the fill gives a known background for
        // whatever PaintTo leaves untouched.
        Image.fill(Qt::magenta);
        QPainter P(&Image);
        PaintTo(P, Image.rect());
        return Image;
    }
};

struct TGridTable
{
    // Members are destroyed in reverse order: the grid goes first, then the source, then the
    // table, so neither outlives what it points to. Keep this order.
    std::unique_ptr<TMemTable> Table = std::make_unique<TMemTable>();
    std::unique_ptr<TDataSource> Source = std::make_unique<TDataSource>();
    std::unique_ptr<TTestDBGrid> Grid = std::make_unique<TTestDBGrid>();

    // NAME string, AGE integer, FEE float, PAID boolean, SEEN date; Rows rows. Without
    // Open the source gets the table only when Activate runs.
    explicit TGridTable(int Rows = 3, bool Open = true)
    {
        Table->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
        Table->FieldDefs().Add(QStringLiteral("AGE"), ftInteger);
        Table->FieldDefs().Add(QStringLiteral("FEE"), ftFloat);
        Table->FieldDefs().Add(QStringLiteral("PAID"), ftBoolean);
        Table->FieldDefs().Add(QStringLiteral("SEEN"), ftDate);
        Table->CreateDataSet();
        for (int I = 0; I < Rows; ++I) {
            Table->Append();
            Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Name %1").arg(I));
            Table->FieldByName(QStringLiteral("AGE"))->SetAsInteger(20 + I);
            // Row 0 gets 10.5, row 1 21 and row 2 31.5, values that tests rely on; PAID and SEEN
            // are left unset.
            Table->FieldByName(QStringLiteral("FEE"))->SetAsFloat(10.5 * (I + 1));
            Table->Post();
        }
        Table->First();
        Grid->resize(600, 400);
        if (Open)
            Source->SetDataSet(Table.get());
    }
    void Attach() { Grid->SetDataSource(Source.get()); }
    void Activate() { Source->SetDataSet(Table.get()); }
    void Deactivate() { Source->SetDataSet(nullptr); }
    QString Names() const
    {
        QStringList L;
        // Reads through the grid by row number rather than walking the table, so a wrong row
        // mapping in the grid shows up in the result.
        for (int R = 0; R < Grid->RowCount(); ++R)
            L << Grid->FieldByName(QStringLiteral("NAME"), R);
        return L.join(QLatin1Char(','));
    }
};
