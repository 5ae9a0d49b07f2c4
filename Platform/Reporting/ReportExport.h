// Exports of prepared pages: PDF (what the page shows), and the data
// exports XLSX, XLS and RTF, where the text objects of each band become one
// row and the page header and footer appear once.
#pragma once

#include <QDateTime>
#include <QString>

class QIODevice;
class TKPreparedPages;

struct TKPdfExportOptions
{
    QString PageNumbers; // "1,3,5-12"; empty: all
    QString Title, Author, Subject, Creator, Producer;
    bool Outline = true;
    bool Background = true;
    bool PdfA = false;   // PDF/A-1b
    int Resolution = 1200;
};

struct TKSheetExportOptions
{
    QString PageNumbers;
    QDateTime CreationTime; // XLSX; invalid: now
    QString SheetName = QStringLiteral("Report");
    QString Title, Author;
};

// Each returns false when the output could not be written.
bool ExportReportPDF(const TKPreparedPages &Pages, QIODevice &Device, const TKPdfExportOptions &Options);
bool ExportReportPDF(const TKPreparedPages &Pages, const QString &FileName, const TKPdfExportOptions &Options);
bool ExportReportXLSX(const TKPreparedPages &Pages, const QString &FileName, const TKSheetExportOptions &Options);
bool ExportReportXLSX(const TKPreparedPages &Pages, QIODevice &Device, const TKSheetExportOptions &Options);
bool ExportReportXLS(const TKPreparedPages &Pages, const QString &FileName, const TKSheetExportOptions &Options);
bool ExportReportXLS(const TKPreparedPages &Pages, QIODevice &Device, const TKSheetExportOptions &Options);
bool ExportReportRTF(const TKPreparedPages &Pages, QIODevice &Device, const QString &PageNumbers = QString());
bool ExportReportRTF(const TKPreparedPages &Pages, const QString &FileName, const QString &PageNumbers = QString());
