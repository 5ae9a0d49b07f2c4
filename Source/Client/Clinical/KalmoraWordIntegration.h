// Word templates: the descriptor a template import writes (menu caption,
// document, one expression per bookmark), the expression language and the
// generation of a client's document from a template.
#pragma once

#include "Exceptions.h"
#include "KalmoraDocx.h"
#include "Seams.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

class QWidget;
class TDataSet;

// The word processor is missing or cannot fill this kind of document.
class EWordNotExists : public Exception
{
public:
    using Exception::Exception;
};
// The given document file is missing.
class EXMLFileNotExists : public Exception
{
public:
    using Exception::Exception;
};
// Saving the generated document failed.
class EFaidledToCreateFile : public Exception
{
public:
    using Exception::Exception;
};

namespace KalmoraWordSeams {
// The word processor a job starts; our own DOCX writer unless a test swaps it.
constexpr TSeam<std::unique_ptr<TKalmoraWordProcessor>()> NewProcessor{"Clinical.Word.NewProcessor"};
} // namespace KalmoraWordSeams

// The functions expressions may call, found by name in any letter case;
// each takes one value (none for an empty argument) and answers one.
class TKalmoraDocUserFunctions
{
public:
    QVariant Execute(const QString &Func, const QVariantList &Args) const;
    static bool Exists(const QString &Func);
};

class TKalmoraWord
{
public:
    // Starts the word processor and, with a document name, opens it.
    TKalmoraWord(QWidget *AOwner, const QString &ADocFileName);
    ~TKalmoraWord();
    TKalmoraWord(const TKalmoraWord &) = delete;
    TKalmoraWord &operator=(const TKalmoraWord &) = delete;

    // The saved document's full name, empty when nothing was saved (the
    // reason was shown as a warning).
    QString GenerateWordDoc(QWidget *AOwner, int IncidentID, int PayorID, int Payor2ID, const QString &itdFile);

    // The published values expressions may name.
    QString BookmarkList() const;
    static QString CurrentDate();
    static QString CurrentTime();

    // Registers a dataset under an expression name (upper-cased); the object
    // owns it, and a second one of that name replaces the first.
    void RegisterDataSet(const QString &AName, TDataSet *ADataSet);
    // An expression's value as it goes into the document.
    QString Evaluate(const QString &AExpression);

private:
    QVariant EvaluateValue(const QString &AExpression);
    QVariant FieldValue(const QString &AExpression);
    bool OpenDataSets(int IncidentID, int PayorID, int Payor2ID);
    void FillBookmarks(const QStringList &AValues);
    QString OutputName(const QString &ADocFile);

    QPointer<QWidget> FOwner;
    std::unique_ptr<TKalmoraWordProcessor> FWordCOMObj;
    std::map<QString, std::unique_ptr<TDataSet>> FDataSets;
};

// Fills a template for an incident and its payors as GenerateWordDoc does; a
// failure is shown to the user. The saved document's full name, or empty.
QString GenerateWordDocument(QWidget *AOwner, int IncidentID, int PayorID, int Payor2ID, const QString &itdFile);

// The Word file's descriptor: its name without folder and last extension,
// then the descriptor extension, in the templates folder.
QString TemplateDescriptorFileName(const QString &ADocFileName);
// A template descriptor's attribute of its first element; empty without.
QString ReadTemplateDescriptorAttribute(const QString &AFileName, const QString &AAttribute);
// Writes the descriptor of an existing Word document from lines of bookmark
// name, "=" and expression, in their order.
void WriteTemplateDescriptor(const QString &ADocFileName, const QString &ACaption, const QStringList &AMapping);
// Bookmark names (one a line) as lines of name "=" expression from the
// document's descriptor (name "=" alone without a descriptor entry).
QString MergeBookmarkMapping(const QString &ADocFileName, const QString &ABookmarkList);
// Reads the document's bookmarks and its descriptor: the caption and the
// merged mapping.
QString LoadWordTemplate(QWidget *AOwner, const QString &ADocFileName, QString &ACaption);
