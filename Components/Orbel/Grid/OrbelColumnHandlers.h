// Cell handlers: what a click or a key does to a cell of a column kind. The
// check box toggles between the grid's true and false strings, the square at
// the right end of combo-box, date and button cells opens the editor (with
// its list or calendar dropped, or the column's button fired), and the tree
// box expands or collapses its row. The grid binds the handler to the cell
// before each event and stores whatever the handler reports through OnChange.
#pragma once

#include "Grid/OrbelColumns.h"

// The square at the right end of a cell (cell-relative): as wide as the cell
// is high plus 2 pixels.
QRect ColumnHandlerArrowRect(const QRect &CellRect);

class TKCheckBoxColumnHandler : public TKColumnHandler
{
public:
    using TKColumnHandler::TKColumnHandler;
    void KeyPress(QChar &Key) override;
    bool MouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) override;

    // Whether the bound row shows a box at all.
    bool BoxVisible() const;
    // Where the box sits in the bound cell (cell-relative).
    QRect BoxRect() const;
    // The true string becomes the false string, anything else the true string.
    void Toggle();
};

class TKDBCheckBoxColumnHandler : public TKCheckBoxColumnHandler
{
public:
    using TKCheckBoxColumnHandler::TKCheckBoxColumnHandler;
};

class TKComboBoxColumnHandler : public TKColumnHandler
{
public:
    using TKColumnHandler::TKColumnHandler;
    void MouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) override;
    bool MouseUp(Qt::MouseButton, TKShiftState, int, int) override { return true; }
};

class TKDBComboBoxColumnHandler : public TKComboBoxColumnHandler
{
public:
    using TKComboBoxColumnHandler::TKComboBoxColumnHandler;
};

class TKDateColumnHandler : public TKColumnHandler
{
public:
    using TKColumnHandler::TKColumnHandler;
    void MouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) override;
};

class TKDBDateColumnHandler : public TKDateColumnHandler
{
public:
    using TKDateColumnHandler::TKDateColumnHandler;
};

class TKDBButtonColumnHandler : public TKColumnHandler
{
public:
    using TKColumnHandler::TKColumnHandler;
    void MouseDown(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) override;
};

class TKTreeColumnHandler : public TKColumnHandler
{
public:
    using TKColumnHandler::TKColumnHandler;
    void KeyPress(QChar &Key) override;
    bool MouseUp(Qt::MouseButton Button, TKShiftState Shift, int X, int Y) override;
    // The expand box of a level within a cell-sized rectangle at (0, 0).
    QRect GetButtonRect(const QRect &ARect, int ALevel) const;
};
