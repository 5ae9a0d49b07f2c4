// Clicking a grid's headers and rows as a user does (real mouse events on the
// viewport), for end-to-end tests whose faults only show through the grid's
// own handling of a click.
#pragma once

#include "Grid/OrbelCustomGridControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// A click on the header of column ACol.
inline void ClickGridHeader(TKCustomGridControl *AGrid, int ACol)
{
    const QRect header = AGrid->GetHeaderRect();
    const QRect cell = AGrid->GetCellRect(ACol, 0);
    const QPoint at(cell.isEmpty() ? header.left() + 4 : cell.center().x(), header.bottom() - 3);
    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// A click on a cell, with Ctrl or Shift held where a test selects several rows.
inline void ClickGridCell(TKCustomGridControl *AGrid, int ACol, int ARow, Qt::KeyboardModifiers AKeys = {})
{
    AGrid->ScrollToRow(ARow);
    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, AKeys, AGrid->GetCellRect(ACol, ARow).center());
    QCoreApplication::processEvents();
}

// The pointer moved over a cell without a button held: the grid's own hover
// step (its cell hints) runs for the row under that point, not the current one.
inline void MoveOverGridCell(TKCustomGridControl *AGrid, int ACol, int ARow)
{
    AGrid->ScrollToRow(ARow);
    const QPoint at = AGrid->GetCellRect(ACol, ARow).center();
    QMouseEvent move(QEvent::MouseMove, at, AGrid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(AGrid->viewport(), &move);
}
