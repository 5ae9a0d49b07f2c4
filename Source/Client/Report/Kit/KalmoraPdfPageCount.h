// Page counts of PDF files the user attaches to e-mails and faxes (fax cover
// pages state how many pages follow). The PDF library answers first; when it
// gives no positive count, a structure scan of our own reads the
// cross-reference data, so damaged or unusual files still count.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The PDF library is linked in, so the e-mail jobs can always join PDFs.
bool PdfLibraryAvailable();

// The page count of a file; -999 when the file does not exist, 0 or less
// when no count can be found. Never raises.
int GetPdfPageCount(const QString &AFileName);

// The structure scan alone on the whole stream; -1 when it fails. Never raises.
int CountPdfPagesByScan(QIODevice &AStream);
int CountPdfPagesByScan(const QByteArray &AData);
