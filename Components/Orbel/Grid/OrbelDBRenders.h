// Cell renders of the data-aware columns: display texts, check boxes, list
// images, drop-down arrows, cell buttons, colour swatches and pictures kept in
// blob fields. Each paints only cells of its own column kind; any other
// column's cell stays as the grid prepared it.
#pragma once

#include "Grid/OrbelRenders.h"

#include <QObject>

class TField;

// The blob field of a picture cell, handed to the graphic render as the
// cell's data (fields are not objects of their own).
class TKDBFieldData : public QObject
{
public:
    using QObject::QObject;
    TField *Field = nullptr;
};

// The picture stored in a blob field, recognised by its first two bytes (PNG,
// bitmap, icon, placeable metafile, JPEG); a null image for anything else or
// for bytes that do not load.
QImage LoadBlobGraphic(TField *Field);

class TKDBTextColumnRender : public TKTextColumnRender
{
public:
    using TKTextColumnRender::TKTextColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

class TKDBNumberColumnRender : public TKNumericColumnRender
{
public:
    using TKNumericColumnRender::TKNumericColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

// The cell-grid date render as it is: display text and the calendar glyph.
class TKDBDateColumnRender : public TKDateColumnRender
{
public:
    using TKDateColumnRender::TKDateColumnRender;
};

// A box, checked when the cell holds the grid's true string.
class TKDBCheckBoxColumnRender : public TKCheckBoxColumnRender
{
public:
    using TKCheckBoxColumnRender::TKCheckBoxColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

// The list image whose index the cell holds.
class TKDBImageColumnRender : public TKImageColumnRender
{
public:
    using TKImageColumnRender::TKImageColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

// The picture of the cell's blob field.
class TKDBGraphicColumnRender : public TKGraphicColumnRender
{
public:
    using TKGraphicColumnRender::TKGraphicColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

class TKDBComboBoxColumnRender : public TKDBTextColumnRender
{
public:
    using TKDBTextColumnRender::TKDBTextColumnRender;
    QRect GetTextRect(const QRect &ARect) override;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

class TKDBButtonColumnRender : public TKDBTextColumnRender
{
public:
    using TKDBTextColumnRender::TKDBTextColumnRender;
    QRect GetTextRect(const QRect &ARect) override;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;

protected:
    // The column's image or glyph centred in the square at the right end;
    // false when there was nothing to draw.
    bool DrawButton(QPainter &ACanvas, const QRect &ARect);
};

class TKDBColorColumnRender : public TKDBButtonColumnRender
{
public:
    using TKDBButtonColumnRender::TKDBButtonColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};
