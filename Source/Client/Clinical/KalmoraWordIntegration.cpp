/*
 * Fills the bookmarks of a DOCX template with incident data and keeps the XML descriptor that ties
 * each bookmark to an expression. GenerateWordDocument builds a TKalmoraWord, which reads the
 * descriptor, opens the data sets, opens the document, evaluates the expressions, fills the
 * bookmarks and saves the result under a new name. On the template side, LoadWordTemplate reads a
 * document's bookmarks and merges them with the stored expressions, and WriteTemplateDescriptor
 * stores the mapping. Both sides exchange the mapping as lines of bookmark name, "=" and
 * expression. The data sets must be registered before an expression can name one of their fields.
 */
#include "Clinical/KalmoraWordIntegration.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Graphics/OrbelUtils.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "RichTextConvert.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>

namespace KalmoraWordIntegrationLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString WarningTitle = QStringLiteral("MS Word Document");
const QString FileNotExists = QStringLiteral("The file \"%1\" does not exist!");

using TUserFunction = std::function<QVariant(const QVariantList &)>;

QString FirstText(const QVariantList &Args) { return Args.isEmpty() ? QString() : VarToStr(Args.first()); }

// A value read as a date: a date as it is, a text in the forms users type.
QDate FirstDate(const QVariantList &Args)
{
    // An invalid QDate stands for every failure here: no argument, an empty value or text that
    // does not parse. Callers test isValid() and turn it into an empty text, so a missing date
    // leaves a blank in the document instead of stopping it.
    if (Args.isEmpty())
        return QDate();
    const QVariant &v = Args.first();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    QDate date;
    return FieldFormat::ParseDate(VarToStr(v).trimmed(), date) ? date : QDate();
}

// The separator of the workstation's short date.
QString DateSeparator()
{
    // Takes the first character of the format that is not a letter: "M/d/yyyy" gives "/",
    // "dd.MM.yyyy" gives ".". The slash below serves a format made of letters alone.
    for (const QChar c : FormatSettings().ShortDateFormat)
        if (!c.isLetter())
            return QString(c);
    return QStringLiteral("/");
}

// Wraps a QDate getter as a user function. The parameter type also picks the overload without
// arguments, since QDate has year, month and day in a second form that takes a calendar.
TUserFunction DatePart(int (QDate::*APart)() const)
{
    return [APart](const QVariantList &Args) -> QVariant {
        const QDate d = FirstDate(Args);
        return d.isValid() ? QVariant((d.*APart)()) : QVariant(QString());
    };
}

// Builds a function that joins three date parts in a fixed order with the workstation's separator:
// "MM", "dd", "yyyy" turn 5 March 2024 into 03/05/2024 where the separator is "/". The closure
// keeps only the pointers, so the arguments must be string literals or live as long as the
// function table.
TUserFunction DateFormat(const char *AFirst, const char *ASecond, const char *AThird)
{
    // The separator is read on each call, not when the table is built, so a later change of the
    // short date format takes effect.
    return [=](const QVariantList &Args) -> QVariant {
        const QDate d = FirstDate(Args);
        if (!d.isValid())
            return QString();
        const QString sep = DateSeparator();
        return d.toString(QLatin1String(AFirst)) + sep + d.toString(QLatin1String(ASecond)) + sep
               + d.toString(QLatin1String(AThird));
    };
}

// The functions an expression may call, built once on first use. Keys must be upper-case, because
// Exists and Execute trim and upper-case the name before they look it up; a key in mixed case
// would never be found.
const std::map<QString, TUserFunction> &UserFunctions()
{
    static const std::map<QString, TUserFunction> functions{
        {QStringLiteral("YEAROF"), DatePart(&QDate::year)},
        {QStringLiteral("MONTHOF"), DatePart(&QDate::month)},
        {QStringLiteral("DAYOF"), DatePart(&QDate::day)},
        {QStringLiteral("UPPERCASE"), [](const QVariantList &Args) -> QVariant { return FirstText(Args).toUpper(); }},
        {QStringLiteral("LOWERCASE"), [](const QVariantList &Args) -> QVariant { return FirstText(Args).toLower(); }},
        {QStringLiteral("MMDDYYYY"), DateFormat("MM", "dd", "yyyy")},
        {QStringLiteral("DDMMYYYY"), DateFormat("dd", "MM", "yyyy")},
        {QStringLiteral("YYYYMMDD"), DateFormat("yyyy", "MM", "dd")},
        {QStringLiteral("FORMATPHONENUMBER"),
         [](const QVariantList &Args) -> QVariant { return FormatPhone(FirstText(Args)); }},
        {QStringLiteral("FORMATPOSTALCODE"),
         [](const QVariantList &Args) -> QVariant { return FormatPostalCode(FirstText(Args)); }},
    };
    return functions;
}

// A value as it goes into the document: dates in the workstation's short form.
QString ValueText(const QVariant &AValue)
{
    switch (AValue.metaType().id()) {
    case QMetaType::QDate:
        return FieldFormat::DisplayDate(AValue.toDate());
    case QMetaType::QDateTime:
        return FieldFormat::DisplayDate(AValue.toDateTime().date());
    default:
        return VarToStr(AValue);
    }
}

// Stored notes are rich text; the document gets their plain text.
QString PlainText(const QByteArray &ARichText)
{
    if (ARichText.isEmpty())
        return QString();
    // A note that cannot be loaded counts as empty, so one damaged note does not stop the whole
    // document.
    try {
        QTextDocument document;
        RichText::LoadRichText(ARichText, document);
        // The note's closing paragraph mark is no line of its own.
        QString text = document.toPlainText();
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    } catch (const std::exception &) {
        return QString();
    }
}

// The client's name as a file name part: blanks, commas and the letters A to Z only.
QString FileNamePart(const QString &AName)
{
    // The filter drops characters a file name cannot hold, such as slashes and colons, together
    // with digits, hyphens and accented letters: "A-1, b." becomes "A, b". The result can be
    // empty, and OutputName then leaves out the parentheses.
    QString kept;
    for (const QChar c : AName)
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            kept += c;
    return kept.trimmed();
}

void Warn(const QString &AInstruction, const QString &AContent = QString())
{
    // Without the resources object there is nowhere to show a message, so the warning is dropped
    // and the caller still returns its empty result.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, WarningTitle, AInstruction, AContent);
}

bool IsDocx(const QString &AFileName) { return QFileInfo(AFileName).suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0; }

// Only DOCX packages can be filled; anything else is refused before the word
// processor opens it.
void CheckFormat(const QString &ADocFileName)
{
    if (!IsDocx(ADocFileName))
        throw EWordNotExists(QStringLiteral("This file format is not supported.\nOnly DOCX templates can be filled."));
}

// The descriptor's root element, null when the file cannot be read.
QDomElement DescriptorRoot(const QString &AFileName, QDomDocument &ADocument)
{
    // The caller supplies the document because it holds the tree the returned element belongs to,
    // so it must outlive the element. A null element answers every attribute with an empty text
    // and has no children, which lets callers read on without a check: an unreadable descriptor
    // looks like one without DocFile or Caption.
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly) || !ADocument.setContent(&file))
        return QDomElement();
    return ADocument.documentElement();
}

// Lines of bookmark name "=" expression from a descriptor, in element order.
QStringList DescriptorMapping(const QDomElement &ARoot)
{
    // The element's tag is the bookmark name and its text the expression, so
    // <ClientName>INCIDENT.DISPLAY_NAME</ClientName> gives "ClientName=INCIDENT.DISPLAY_NAME". A
    // descriptor without BookmarkList gives no lines.
    QStringList lines;
    const QDomElement list = ARoot.firstChildElement(QStringLiteral("BookmarkList"));
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        lines << e.tagName() + QLatin1Char('=') + e.text();
    return lines;
}

// Bookmark names become element tags, so they must fit this pattern: a letter A to Z or an
// underscore first, then also digits, dots and hyphens. "_Start" passes, "2nd" does not. It is
// narrower than XML itself, which also admits letters outside ASCII.
const QRegularExpression &XmlName()
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return name;
}

} // namespace KalmoraWordIntegrationLocal

// ---------------------------------------------------------------- functions

bool TKalmoraDocUserFunctions::Exists(const QString &Func)
{
    return KalmoraWordIntegrationLocal::UserFunctions().count(Func.trimmed().toUpper()) > 0;
}

QVariant TKalmoraDocUserFunctions::Execute(const QString &Func, const QVariantList &Args) const
{
    const auto &functions = KalmoraWordIntegrationLocal::UserFunctions();
    const auto found = functions.find(Func.trimmed().toUpper());
    if (found == functions.end())
        throw Exception(QStringLiteral("Invalid function %1, function is not defined.").arg(Func));
    return found->second(Args);
}

// -------------------------------------------------------------------- engine

TKalmoraWord::TKalmoraWord(QWidget *AOwner, const QString &ADocFileName)
    : FOwner(AOwner)
{
    // The file is checked before a word processor is created, so a wrong name or format costs
    // nothing. An empty name is allowed: GenerateWordDocument passes one and GenerateWordDoc opens
    // the document later.
    if (!ADocFileName.isEmpty()) {
        if (!QFileInfo::exists(ADocFileName))
            throw EXMLFileNotExists(KalmoraWordIntegrationLocal::FileNotExists.arg(ADocFileName));
        KalmoraWordIntegrationLocal::CheckFormat(ADocFileName);
    }
    // The seam can supply another processor; the lambda makes the DOCX one as the default.
    FWordCOMObj = Seams::Call(KalmoraWordSeams::NewProcessor,
                              []() -> std::unique_ptr<TKalmoraWordProcessor> { return std::make_unique<TKalmoraDocxProcessor>(); });
    if (!FWordCOMObj)
        throw EWordNotExists(QStringLiteral("Microsoft Word does not exist!"));
    if (!ADocFileName.isEmpty())
        FWordCOMObj->Open(ADocFileName);
}

TKalmoraWord::~TKalmoraWord()
{
    FDataSets.clear();
    if (FWordCOMObj) {
        // An exception that leaves a destructor ends the program, so a failing Quit must be caught
        // here.
        try {
            FWordCOMObj->Quit();
        } catch (const std::exception &) {
            // Quitting is the last step; nothing is left to save.
        }
    }
}

QString TKalmoraWord::BookmarkList() const
{
    QStringList names;
    const int count = FWordCOMObj->BookmarkCount();
    // The processor numbers bookmarks from 1. Each name is closed by a line feed, the last one
    // too: two bookmarks A and B give "A\nB\n", none gives an empty text.
    for (int i = 1; i <= count; ++i)
        names << FWordCOMObj->BookmarkName(i);
    return names.isEmpty() ? QString() : names.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TKalmoraWord::CurrentDate() { return FieldFormat::DisplayDate(QDate::currentDate()); }

QString TKalmoraWord::CurrentTime() { return FieldFormat::DisplayTime(QTime::currentTime()); }

void TKalmoraWord::RegisterDataSet(const QString &AName, TDataSet *ADataSet)
{
    // Takes ownership of the data set, so the caller must not delete it. Registering a name again
    // releases the data set held before. The key is upper-case because FieldValue looks it up that
    // way.
    FDataSets[AName.toUpper()].reset(ADataSet);
}

QString TKalmoraWord::Evaluate(const QString &AExpression)
{
    // Text is made only here, at the outermost level. Nested calls pass typed values through
    // EvaluateValue, so YEAROF receives a real date and not its display form.
    return KalmoraWordIntegrationLocal::ValueText(EvaluateValue(AExpression));
}

QVariant TKalmoraWord::EvaluateValue(const QString &AExpression)
{
    const QString expression = AExpression.trimmed();
    if (expression.isEmpty())
        return QString();
    // A call starts with "@" or "#" and takes at most one argument, itself an expression. The name
    // ends at the first "(" and the last character is taken to be the closing ")". In
    // "@UPPERCASE(INCIDENT.DISPLAY_NAME)", 33 characters with "(" at index 10, the name is mid(1,
    // 9) and the argument mid(11, 21).
    if (expression.startsWith(QLatin1Char('@')) || expression.startsWith(QLatin1Char('#'))) {
        const qsizetype open = expression.indexOf(QLatin1Char('('));
        const QString name = expression.mid(1, open < 0 ? -1 : open - 1).trimmed();
        const QString argument = open < 0 ? QString() : expression.mid(open + 1, expression.size() - open - 2);
        QVariantList args;
        // The argument is evaluated outside the try below, so an error in it, such as an unknown
        // field, keeps its own message and is not wrapped again by each enclosing call.
        if (!argument.trimmed().isEmpty())
            args << EvaluateValue(argument);
        const TKalmoraDocUserFunctions functions;
        // An unknown name is a failure of the call too: the message names the node.
        try {
            return functions.Execute(name, args);
        } catch (const std::exception &e) {
            throw Exception(QStringLiteral("Executing Func: %1 was failed at Node: %2, reason: %3.")
                                .arg(name, argument, ExceptionMessage(e)));
        }
    }
    // Without a dot only the three built-in variables are known, in any case. Other text raises an
    // error, so a literal cannot stand as an expression or as an argument.
    if (!expression.contains(QLatin1Char('.'))) {
        const QString upper = expression.toUpper();
        if (upper == QLatin1String("BOOKMARKLIST"))
            return BookmarkList();
        if (upper == QLatin1String("CURRENTDATE"))
            return CurrentDate();
        if (upper == QLatin1String("CURRENTTIME"))
            return CurrentTime();
        throw Exception(QStringLiteral("Invalid/Unknown variable name: %1").arg(expression));
    }
    return FieldValue(expression);
}

QVariant TKalmoraWord::FieldValue(const QString &AExpression)
{
    // Splits "SET.FIELD(n)" at the first dot and the first parenthesis; n is a row counted from 1.
    // "INCIDENT_GOALS.X(3)" reads field X of the third record, while "X" and "X()" both read the
    // first.
    const qsizetype dot = AExpression.indexOf(QLatin1Char('.'));
    const QString setName = AExpression.left(dot), rest = AExpression.mid(dot + 1);
    QString fieldName = rest;
    int row = 1;
    const qsizetype open = rest.indexOf(QLatin1Char('('));
    if (open >= 0) {
        fieldName = rest.left(open);
        QString n = rest.mid(open + 1);
        if (n.endsWith(QLatin1Char(')')))
            n.chop(1);
        bool ok = true;
        row = n.trimmed().isEmpty() ? 1 : n.trimmed().toInt(&ok);
        if (!ok)
            row = -1;
    }
    const auto found = FDataSets.find(setName.trimmed().toUpper());
    if (found == FDataSets.end() || !found->second)
        throw Exception(QStringLiteral("Invalid dataset name %1 at Node: %2.").arg(setName, rest));
    TDataSet *ds = found->second.get();
    // A data set may be registered closed; it is opened on first use and stays open for the
    // expressions that follow.
    if (!ds->Active())
        ds->Open();
    TField *field = ds->FindField(fieldName.trimmed());
    if (!field)
        throw Exception(QStringLiteral("Invalid dataset field name %1 at Node: %1.").arg(fieldName));
    // Expressions share the data set and leave its cursor wherever they read, so each one starts
    // again from the first record. MoveBy below is relative and depends on this.
    ds->First();
    // A row past the end gives an empty text, not an error: a template with five diagnosis lines
    // also serves an incident with two.
    if (ds->IsEmpty() || row - 1 >= ds->RecordCount())
        return QString();
    if (row >= 2)
        ds->MoveBy(row - 1);
    if (field->IsNull())
        return QString();
    if (field->IsBlob())
        return KalmoraWordIntegrationLocal::PlainText(field->AsBytes());
    // Returned as a date so that date functions can work on it; the time of day is lost here.
    if (field->DataType() == ftDate || field->DataType() == ftDateTime)
        return field->AsDate();
    return field->AsString();
}

bool TKalmoraWord::OpenDataSets(int IncidentID, int PayorID, int Payor2ID)
{
    struct TSource
    {
        const char *Name, *Func;
        bool Payors;
    };
    // Name is the prefix expressions use and Func the query behind it. Only the incident query
    // takes the two payors, and params and args must stay in step, since they match by position.
    static const TSource sources[] = {{"INCIDENT", "WORD_INCIDENT", true},
                                      {"INCIDENT_DIAGNOSIS", "WORD_INCIDENTDIAGNOSIS", false},
                                      {"INCIDENT_BODYPARTS", "WORD_INCIDENTBODYPART", false},
                                      {"INCIDENT_GOALS", "WORD_INCIDENTGOALS", false}};
    for (const TSource &source : sources) {
        QStringList params{QStringLiteral("IncidentID")};
        QVariantList args{IncidentID};
        if (source.Payors) {
            params << QStringLiteral("PayorID") << QStringLiteral("Payor2ID");
            args << PayorID << Payor2ID;
        }
        TDataSet *ds = KalmoraCustomResources ? KalmoraCustomResources->OpenQuery(
                                                    KalmoraWordIntegrationLocal::Documentation,
                                                    QLatin1String(source.Func), params, args)
                                              : nullptr;
        if (!ds)
            return false;
        RegisterDataSet(QLatin1String(source.Name), ds);
    }
    return true;
}

// Last to first, as the word processor numbers them; a name is compared upper-case.
void TKalmoraWord::FillBookmarks(const QStringList &AValues)
{
    std::map<QString, QString> values;
    for (const QString &line : AValues) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // emplace keeps the first line of a name, so later duplicates are ignored. Keys are stored
        // as they come and must already be upper-case, because only the document's names are
        // converted for the lookup below.
        values.emplace(line.left(eq), line.mid(eq + 1));
    }
    const int count = FWordCOMObj->BookmarkCount();
    for (int i = count; i >= 1; --i) {
        // The count is asked again on each pass in case filling has removed bookmarks: with 5 at
        // the start and 3 left, index 4 is skipped.
        if (i > FWordCOMObj->BookmarkCount())
            continue;
        const auto found = values.find(FWordCOMObj->BookmarkName(i).toUpper());
        if (found != values.end())
            FWordCOMObj->FillBookmark(i, found->second);
    }
}

QString TKalmoraWord::OutputName(const QString &ADocFile)
{
    const QFileInfo info(ADocFile);
    const QString fileName = info.fileName();
    // The name is cut at the first dot but the suffix is what follows the last one:
    // "Intake.v2.docx" becomes "Intake (client).docx". The folder is joined by plain
    // concatenation, so it must end with a separator.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    QString name = dot < 0 ? fileName : fileName.left(dot).trimmed();
    QString client;
    const auto incident = FDataSets.find(QStringLiteral("INCIDENT"));
    if (incident != FDataSets.end() && incident->second && !incident->second->IsEmpty()) {
        // Evaluating expressions may have moved the cursor, so the name is taken from the first
        // record again.
        incident->second->First();
        if (TField *f = incident->second->FindField(QStringLiteral("DISPLAY_NAME")))
            client = KalmoraWordIntegrationLocal::FileNamePart(f->AsString());
    }
    if (!client.isEmpty())
        name += QStringLiteral(" (") + client + QLatin1Char(')');
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return GetDocumentsFolder() + name;
}

QString TKalmoraWord::GenerateWordDoc(QWidget *AOwner, int IncidentID, int PayorID, int Payor2ID, const QString &itdFile)
{
    using namespace KalmoraWordIntegrationLocal;
    FOwner = AOwner;
    if (!QFileInfo::exists(itdFile)) {
        Warn(QStringLiteral("Kalmora Import File Not Found"), FileNotExists.arg(itdFile));
        return QString();
    }
    QDomDocument descriptor;
    const QDomElement root = DescriptorRoot(itdFile, descriptor);
    const QString docFile = root.attribute(QStringLiteral("DocFile"));
    const QStringList mapping = DescriptorMapping(root);
    // This also catches a descriptor that could not be read or parsed, since its null root yields
    // an empty DocFile.
    if (docFile.isEmpty()) {
        Warn(QStringLiteral("Word document file is missing."));
        return QString();
    }
    if (!QFileInfo::exists(docFile)) {
        Warn(QStringLiteral("Word Document File Not Found"), FileNotExists.arg(docFile));
        return QString();
    }
    CheckFormat(docFile);
    // Set only after the warnings above, so that their message boxes do not appear under a wait
    // cursor. The guard restores the cursor on each way out, exceptions included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    if (!OpenDataSets(IncidentID, PayorID, Payor2ID))
        return QString();
    // The document must be open before the expressions are evaluated, because BOOKMARKLIST reads
    // the names from it.
    FWordCOMObj->Open(docFile);
    QStringList values;
    for (const QString &line : mapping) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString expression = line.mid(eq + 1);
        // A blank expression leaves its bookmark as it is in the template, while an expression
        // with an empty result still fills it with empty text. An expression that fails throws,
        // and nothing is saved.
        if (!expression.trimmed().isEmpty())
            values << line.left(eq).toUpper() + QLatin1Char('=') + Evaluate(expression);
    }
    if (!values.isEmpty()) {
        values.sort();
        FillBookmarks(values);
    }
    const QString output = OutputName(docFile);
    try {
        QDir().mkpath(QFileInfo(output).absolutePath());
        FWordCOMObj->SaveAs(output);
    } catch (const std::exception &) {
        throw EFaidledToCreateFile(QStringLiteral("Failed to create file \"%1\"!").arg(output));
    }
    return output;
}

QString GenerateWordDocument(QWidget *AOwner, int IncidentID, int PayorID, int Payor2ID, const QString &itdFile)
{
    // The boundary for callers: errors thrown during generation become a message and an empty file
    // name, so an empty result means that no document was made.
    try {
        TKalmoraWord word(AOwner, QString());
        return word.GenerateWordDoc(AOwner, IncidentID, PayorID, Payor2ID, itdFile);
    } catch (const std::exception &e) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("MS Word Document"), ExceptionMessage(e), QString());
    }
    return QString();
}

// --------------------------------------------------------------- descriptors

QString TemplateDescriptorFileName(const QString &ADocFileName)
{
    // Only the last suffix is removed, so "Intake.v2.docx" keeps "Intake.v2". The document's
    // folder plays no part: documents with the same base name share one descriptor.
    return GetTemplatesFolder() + QFileInfo(ADocFileName).completeBaseName() + QLatin1Char('.')
           + QLatin1String(TemplateDescriptorExtension);
}

QString ReadTemplateDescriptorAttribute(const QString &AFileName, const QString &AAttribute)
{
    QDomDocument document;
    return KalmoraWordIntegrationLocal::DescriptorRoot(AFileName, document).attribute(AAttribute);
}

void WriteTemplateDescriptor(const QString &ADocFileName, const QString &ACaption, const QStringList &AMapping)
{
    if (!QFileInfo::exists(ADocFileName))
        return;
    QByteArray body;
    {
        // The inner block ends the writer before body is used. Attributes must be written before
        // BookmarkList is started, since they belong to the open Document tag.
        QXmlStreamWriter writer(&body);
        writer.setAutoFormatting(false);
        writer.writeStartElement(QStringLiteral("Document"));
        writer.writeAttribute(QStringLiteral("Caption"), ACaption);
        writer.writeAttribute(QStringLiteral("DocFile"), ADocFileName);
        writer.writeStartElement(QStringLiteral("BookmarkList"));
        for (const QString &line : AMapping) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? line : line.left(eq);
            // A name XML cannot carry would make the whole descriptor unreadable.
            if (!KalmoraWordIntegrationLocal::XmlName().match(name).hasMatch())
                continue;
            writer.writeTextElement(name, eq < 0 ? QString() : line.mid(eq + 1));
        }
        writer.writeEndElement();
        writer.writeEndElement();
    }
    // The declaration as the list of templates has always read it.
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + body;
    const QString target = TemplateDescriptorFileName(ADocFileName);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier descriptor intact.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw EFaidledToCreateFile(QStringLiteral("Failed to create file \"%1\"!").arg(target));
}

QString MergeBookmarkMapping(const QString &ADocFileName, const QString &ABookmarkList)
{
    const QStringList names = VarToLines(ABookmarkList);
    const QString descriptorName = TemplateDescriptorFileName(ADocFileName);
    QStringList lines;
    // With no descriptor yet, each bookmark gets an empty expression: "A" becomes "A=".
    if (!QFileInfo::exists(descriptorName)) {
        for (const QString &line : names)
            lines << (line.contains(QLatin1Char('=')) ? line : line + QLatin1Char('='));
        return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    QDomDocument document;
    const QDomElement list =
        KalmoraWordIntegrationLocal::DescriptorRoot(descriptorName, document).firstChildElement(QStringLiteral("BookmarkList"));
    for (const QString &line : names) {
        if (list.isNull()) {
            lines << line;
            continue;
        }
        const QString name = line.section(QLatin1Char('='), 0, 0);
        // The document decides which bookmarks appear and in what order. With A and B in the
        // document and B=CURRENTDATE and C stored, the result is "A=" and "B=CURRENTDATE"; C is
        // dropped. Tags are compared case-sensitively here, unlike when bookmarks are filled.
        lines << name + QLatin1Char('=') + list.firstChildElement(name).text();
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString LoadWordTemplate(QWidget *AOwner, const QString &ADocFileName, QString &ACaption)
{
    QString bookmarks;
    {
        // The block ends the word processor as soon as the names are read. A missing file or one
        // that is not DOCX throws from the constructor, and the caller has to handle it.
        TKalmoraWord word(AOwner, ADocFileName);
        bookmarks = word.BookmarkList();
    }
    // The caption is empty when the document has no descriptor yet.
    ACaption = ReadTemplateDescriptorAttribute(TemplateDescriptorFileName(ADocFileName), QStringLiteral("Caption"));
    return MergeBookmarkMapping(ADocFileName, bookmarks);
}
