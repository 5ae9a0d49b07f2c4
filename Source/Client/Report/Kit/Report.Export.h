// Lines of a comma-separated export file. Each column says whether its title
// and its values are written bare or between double quotes; whatever the
// column says, a cell stays one cell: a quote inside a quoted cell is
// doubled, and a bare cell holding a comma, quote or line break is quoted.
// A value that brings its own quotes (the ="0..." postal code form) is
// written as it is.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

class TDataSet;
class TStrings;

enum class TKalmoraExportQuoting
{
    Bare,
    Quoted,
    AsGiven // the value brings its own quotes
};

struct TKalmoraExportColumn
{
    QString Title;
    TKalmoraExportQuoting TitleQuoting;
    TKalmoraExportQuoting ValueQuoting;
};

// One cell, written as the quoting says.
QString KalmoraExportCell(const QString &AText, TKalmoraExportQuoting AQuoting);
// The header line of the columns.
QString KalmoraExportHeader(std::span<const TKalmoraExportColumn> AColumns);
// A line of values, one per column in column order (missing values are empty).
QString KalmoraExportLine(std::span<const TKalmoraExportColumn> AColumns, const QStringList &AValues);
// A field's text on the current row; empty for a field the row does not have.
QString KalmoraExportField(TDataSet &ARow, const char *AField);

// The header line, then one line per row of ARows from its first, each of
// the values AValues reads from the row.
void KalmoraExportRows(TStrings &ALines, TDataSet &ARows, std::span<const TKalmoraExportColumn> AColumns,
                       const std::function<QStringList(TDataSet &)> &AValues);

class TKalmoraCustomReport;

// The rows an export writes: AFunc of AService with the parameters AParams
// fills, in its order; null without the report's resources or rows.
std::unique_ptr<TDataSet> KalmoraExportQuery(TKalmoraCustomReport &AReport, const QString &AService, const QString &AFunc,
                                             const std::function<void(QStringList &, QVariantList &)> &AParams);
