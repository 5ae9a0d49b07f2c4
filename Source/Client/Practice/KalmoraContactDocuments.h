// What the storage dialog and the documents views of a contact and of a
// client share: the file-type pictures, the copies written for viewing a
// stored file (in a folder of this user and this run that goes when the
// program ends), the two outside steps tests replace (opening a file with
// its program and choosing a file to import) and the lists' date text.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class TField;

// The picture index of a file type (compared exactly): 1 PDF, 2 word
// processing, 3 spreadsheets, 4 pictures, 5 WPD, 6 PUB, 7 TXT, 8 web pages,
// 9 movies and sound; AOther for anything else.
int DocumentFileTypeImage(const QString &AFileType, int AOther = -1);
// The pictures of those indexes (index 0 a blank page).
const QList<QImage> &DocumentFileTypeImages();
// A page picture of that look marked with a short text (blank without one).
QImage DocumentBadge(const QString &AText, const QColor &AColor);

// The folder the copies go to, with a trailing "/": created on first use
// readable by this user only; empty when it cannot be made.
QString ViewedDocumentsFolder();
// Removes the folder and every copy in it (done when the program ends).
void RemoveViewedDocuments();
// Writes a stored file's content (inflated first when ACompressed) as
// APrefix ("DOC", or "WIBBI" for a home-exercise program) + the time to the
// millisecond + "." + the type (its ASCII letters and digits, at most 16)
// into the folder (with "-2", "-3" ... before
// the type when that name is taken), in blocks of 1 MB; answers the file
// name, empty when it could not be written.
QString WriteViewedDocument(const QByteArray &AContent, bool ACompressed, const QString &AFileType,
                            const QString &APrefix = QStringLiteral("DOC"));

// Opens a file with its associated program.
using TKalmoraDocumentOpener = std::function<void(QWidget *AParent, const QString &AFileName)>;
TKalmoraDocumentOpener &KalmoraDocumentOpener();
void OpenDocumentFile(QWidget *AParent, const QString &AFileName);

// The import's file choice: the start file (its folder is where the dialog
// opens) and the filter; the chosen existing file, empty when cancelled.
using TKalmoraDocumentFileChooser =
    std::function<QString(QWidget *AParent, const QString &AStartFile, const QString &AFilter)>;
TKalmoraDocumentFileChooser &KalmoraDocumentFileChooser();

// The documents views' date column text: blank for Null, the field's own
// text when it holds no date.
QString DocumentListDateText(const TField *AField);
