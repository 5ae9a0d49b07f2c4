// Cell renders of the data-aware columns: the interactive grid's renders
// paint only their own column kinds, so the data-aware family has its own.
#pragma once

#include "Grid/OrbelRenders.h"

class TKDBTextColumnRender : public TKTextColumnRender
{
public:
    using TKTextColumnRender::TKTextColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

using TKDBNumberColumnRender = TKDBTextColumnRender;
using TKDBDateColumnRender = TKDBTextColumnRender;
using TKDBComboBoxColumnRender = TKDBTextColumnRender;

// A box, checked when the cell holds the grid's true string.
class TKDBCheckBoxColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};
