/*
 * Turns dataset rows into comma-separated lines appended to a caller's string list.
 * KalmoraExportRows drives the work: it asks a callback for the values of the current row and
 * hands them to KalmoraExportLine, where each cell is quoted by its column's rule.
 * KalmoraExportQuery opens the rows beforehand, and its result may be null, so test it before
 * passing it on by reference.
 */
#include "Kit/Report.Export.h"

#include "DB.h"
#include "FieldValue.h"
#include "Kit/KalmoraCustomReport.h"
#include "StringList.h"

namespace ReportExportLocal {

QString Quoted(QString AText)
{
    // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled too:
    // 5" tape becomes "5"" tape".
    AText.replace(u'"', QStringLiteral("\"\""));
    return u'"' + AText + u'"';
}

bool NeedsQuotes(const QString &AText)
{
    for (const QChar c : AText)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

} // namespace ReportExportLocal

QString KalmoraExportCell(const QString &AText, TKalmoraExportQuoting AQuoting)
{
    using namespace ReportExportLocal;
    switch (AQuoting) {
    case TKalmoraExportQuoting::Quoted:
        return Quoted(AText);
    // Returned unchecked, so the caller must supply its own quotes around any comma.
    case TKalmoraExportQuoting::AsGiven:
        return AText;
    case TKalmoraExportQuoting::Bare:
        break;
    }
    return NeedsQuotes(AText) ? Quoted(AText) : AText;
}

QString KalmoraExportHeader(std::span<const TKalmoraExportColumn> AColumns)
{
    QStringList cells;
    for (const TKalmoraExportColumn &c : AColumns)
        cells << KalmoraExportCell(c.Title, c.TitleQuoting);
    return cells.join(u',');
}

QString KalmoraExportLine(std::span<const TKalmoraExportColumn> AColumns, const QStringList &AValues)
{
    QStringList cells;
    // The columns set the cell count: three bare columns with values a and b give "a,b,", and
    // surplus values are dropped.
    for (std::size_t i = 0; i < AColumns.size(); ++i)
        cells << KalmoraExportCell(AValues.value(qsizetype(i)), AColumns[i].ValueQuoting);
    return cells.join(u',');
}

QString KalmoraExportField(TDataSet &ARow, const char *AField)
{
    return FieldValue::Text(ARow, AField);
}

void KalmoraExportRows(TStrings &ALines, TDataSet &ARows, std::span<const TKalmoraExportColumn> AColumns,
                       const std::function<QStringList(TDataSet &)> &AValues)
{
    ALines.Add(KalmoraExportHeader(AColumns));
    for (ARows.First(); !ARows.Eof(); ARows.Next())
        ALines.Add(KalmoraExportLine(AColumns, AValues(ARows)));
}

std::unique_ptr<TDataSet> KalmoraExportQuery(TKalmoraCustomReport &AReport, const QString &AService, const QString &AFunc,
                                             const std::function<void(QStringList &, QVariantList &)> &AParams)
{
    if (!AReport.Resources())
        return nullptr;
    QStringList names;
    QVariantList values;
    // The callback must append names and values in step, since they are paired by position.
    AParams(names, values);
    return std::unique_ptr<TDataSet>(AReport.OpenQuery(AService, AFunc, names, values));
}
