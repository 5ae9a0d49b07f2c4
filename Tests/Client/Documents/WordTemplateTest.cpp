// Word templates: the DOCX writer on small packages (read back by Python's
// docx package and xmllint), the expressions, the descriptors and the
// generation's automation steps through a recording processor.
#include "Clinical/KalmoraWordIntegration.h"

#include "DocxReadBack.h"
#include "Finally.h"
#include "KalmoraClasses.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "ServerlessResources.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each bookmark covers one shape the writer must handle: ClientName spans two runs with different
// formatting, Notes starts in one paragraph and ends in the next, Seen is empty, Inner lies within
// Outer, and Untouched is not filled. _GoBack is a bookmark Word keeps for itself.
const QString Paragraphs = QStringLiteral(
    "<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"ClientName\"/>"
    "<w:r><w:rPr><w:b/></w:rPr><w:t>Old</w:t></w:r><w:r><w:t xml:space=\"preserve\"> Name</w:t></w:r>"
    "<w:bookmarkEnd w:id=\"1\"/><w:r><w:t>,</w:t></w:r></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Notes: </w:t></w:r><w:bookmarkStart w:id=\"2\" w:name=\"Notes\"/>"
    "<w:r><w:t>first</w:t></w:r></w:p><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>second</w:t></w:r>"
    "<w:bookmarkEnd w:id=\"2\"/><w:r><w:t xml:space=\"preserve\"> end</w:t></w:r></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Seen: </w:t></w:r><w:bookmarkStart w:id=\"3\" w:name=\"Seen\"/>"
    "<w:bookmarkEnd w:id=\"3\"/></w:p>"
    "<w:p><w:bookmarkStart w:id=\"4\" w:name=\"Outer\"/><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"5\" "
    "w:name=\"Inner\"/><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"5\"/><w:r><w:t>c</w:t></w:r>"
    "<w:bookmarkEnd w:id=\"4\"/></w:p>"
    "<w:p><w:bookmarkStart w:id=\"6\" w:name=\"Untouched\"/><w:r><w:t>keep me</w:t></w:r><w:bookmarkEnd w:id=\"6\"/>"
    "<w:bookmarkStart w:id=\"7\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"7\"/></w:p>");

// These follow the order of the start tags in Paragraphs. The list is compared whole, so a lost,
// renamed or reordered bookmark fails the test.
const QStringList AllNames{QStringLiteral("ClientName"), QStringLiteral("Notes"), QStringLiteral("Seen"),
                           QStringLiteral("Outer"),      QStringLiteral("Inner"), QStringLiteral("Untouched"),
                           QStringLiteral("_GoBack")};

// Points the program folder at a temporary directory, so templates, descriptors and generated
// documents stay out of real folders. TearDown lifts the override while Dir still exists.
class TWordFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetProgramFolderOverride(Dir.path() + QLatin1Char('/'));
    }
    void TearDown() override { SetProgramFolderOverride(QString()); }
    QString Path(const QString &AName) const { return Dir.filePath(AName); }
    QTemporaryDir Dir;
};

// -------------------------------------------------------------- the writer

struct TFillCase
{
    const char *Title;
    // Bookmark name and new text, applied in this order; for nested bookmarks the order matters.
    std::vector<std::pair<QString, QString>> Fills;
    // Text expected inside the named bookmarks after saving.
    std::vector<std::pair<QString, QString>> Texts;
    // Expected paragraphs counted from the start of the document; an empty list skips this check.
    QStringList FirstParagraphs;
};

// Adds nothing to the folder fixture but gives the writer tests their own suite name.
class DocxWriterTest : public TWordFolder
{
};

// Fills bookmarks, saves, and reads the result back with an independent reader, so the writer is
// not judged by its own parser.
TEST_F(DocxWriterTest, FillsBookmarksAndKeepsTheRest)
{
    const QString Fourth = QStringLiteral("abc");
    // In the first case U+0001 vanishes because XML 1.0 does not allow it, while <, & and > must
    // come back intact. In the second, "\r\n" becomes a single line break. The filled text stays
    // in the first paragraph, and the rest of the second, " end", remains a paragraph of its own.
    // In the last case filling Outer wipes what Inner held, yet Inner must survive as an empty
    // bookmark.
    const TFillCase cases[] = {
        {"across runs, escaped, forbidden characters dropped",
         {{QStringLiteral("clientname"), QStringLiteral("St. Clair <&> \"Anne\"\x01")}},
         {{QStringLiteral("ClientName"), QStringLiteral("St. Clair <&> \"Anne\"")}},
         {QStringLiteral("Dear St. Clair <&> \"Anne\",")}},
        {"across paragraphs, line breaks",
         {{QStringLiteral("Notes"), QStringLiteral("line one\r\nline two")}},
         {{QStringLiteral("Notes"), QStringLiteral("line one\nline two")}},
         {QStringLiteral("Dear Old Name,"), QStringLiteral("Notes: line one\nline two"), QStringLiteral(" end")}},
        {"empty bookmark", {{QStringLiteral("Seen"), QStringLiteral("Yes")}}, {{QStringLiteral("Seen"), QStringLiteral("Yes")}}, {}},
        {"nested: the inner one",
         {{QStringLiteral("Inner"), QStringLiteral("B")}},
         {{QStringLiteral("Outer"), QStringLiteral("aBc")}, {QStringLiteral("Inner"), QStringLiteral("B")}},
         {}},
        {"nested: inner, then outer",
         {{QStringLiteral("Inner"), QStringLiteral("B")}, {QStringLiteral("Outer"), QStringLiteral("O")}},
         {{QStringLiteral("Outer"), QStringLiteral("O")}, {QStringLiteral("Inner"), QString()}},
         {}},
    };
    const QString source = Path(QStringLiteral("Fixture.docx"));
    ASSERT_TRUE(DocxReadBack::MakeDocx(source, Paragraphs));
    int n = 0;
    for (const TFillCase &c : cases) {
        SCOPED_TRACE(c.Title);
        // A new processor opens the unchanged source for each case, so no case sees the fills of
        // another.
        TKalmoraDocxProcessor processor;
        processor.Open(source);
        // Paragraphs holds seven bookmarks, but _GoBack is not offered for filling. It must still
        // be in the saved file, as the AllNames check shows.
        ASSERT_EQ(processor.BookmarkCount(), 6);
        for (const auto &[name, value] : c.Fills) {
            int index = 0;
            // Bookmarks are numbered from 1, which leaves 0 to mean not found. The index is looked
            // up anew for each fill, so it does not rely on numbers from before the previous one.
            // Case is ignored: "clientname" finds ClientName.
            for (int i = 1; i <= processor.BookmarkCount(); ++i)
                if (processor.BookmarkName(i).compare(name, Qt::CaseInsensitive) == 0)
                    index = i;
            ASSERT_GT(index, 0);
            processor.FillBookmark(index, value);
        }
        const QString output = Path(QStringLiteral("out%1.docx").arg(++n));
        processor.SaveAs(output);
        processor.Quit();
        EXPECT_TRUE(DocxReadBack::MainPartWellFormed(output));
        const QJsonObject read = DocxReadBack::Read(output);
        // The reader reports trouble under an "error" key; stopping here shows its message instead
        // of a row of empty texts.
        ASSERT_FALSE(read.contains(QStringLiteral("error"))) << read.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_EQ(DocxReadBack::Strings(read, QStringLiteral("names")), AllNames);
        const QJsonObject texts = read.value(QStringLiteral("texts")).toObject();
        for (const auto &[name, text] : c.Texts)
            EXPECT_EQ(texts.value(name).toString(), text) << name.toStdString();
        // Checked in every case, as none of them fills this bookmark.
        EXPECT_EQ(texts.value(QStringLiteral("Untouched")).toString(), QStringLiteral("keep me"));
        const QStringList paragraphs = DocxReadBack::Strings(read, QStringLiteral("paragraphs"));
        // value(i) gives an empty string past the end, so a document with too few paragraphs fails
        // the comparison instead of crashing.
        for (int i = 0; i < c.FirstParagraphs.size(); ++i)
            EXPECT_EQ(paragraphs.value(i), c.FirstParagraphs[i]);
    }
}

// Filling a bookmark changes the main document part; the package's other entries must keep the
// same content.
TEST_F(DocxWriterTest, CopiesTheOtherPartsUnchanged)
{
    const QString source = Path(QStringLiteral("Fixture.docx"));
    ASSERT_TRUE(DocxReadBack::MakeDocx(source, Paragraphs));
    TKalmoraDocxProcessor processor;
    processor.Open(source);
    processor.FillBookmark(1, QStringLiteral("X"));
    processor.SaveAs(Path(QStringLiteral("copy.docx")));
    for (const char *part : {"[Content_Types].xml", "_rels/.rels"})
        EXPECT_EQ(ReadZipEntry(Path(QStringLiteral("copy.docx")), QLatin1String(part)),
                  ReadZipEntry(source, QLatin1String(part)))
            << part;
    // No partial file may remain beside the finished copy once SaveAs returns.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("copy.docx.part"))));
}

// ------------------------------------------------------------ expressions

TMemTable *Rows(const std::vector<std::pair<QString, TFieldType>> &AFields, const QList<QVariantList> &ARows)
{
    auto *t = new TMemTable;
    // Strings get a size of 128 and other types 0, so test strings should stay within that length.
    for (const auto &[name, type] : AFields)
        t->FieldDefs().Add(name, type, type == ftString ? 128 : 0);
    t->CreateDataSet();
    for (const QVariantList &row : ARows) {
        t->Append();
        // Values go in by position, so a row lists them in the order of AFields. A shorter row
        // leaves the remaining fields unset; a longer one would index past them.
        for (int i = 0; i < row.size(); ++i)
            t->Fields().Fields(i)->SetValue(row[i]);
        t->Post();
    }
    // The table is handed over open, as the last Post left it, with no move back to the first row.
    // Whoever reads it must position it first.
    return t;
}

TMemTable *IncidentRows(const QString &AName)
{
    // One client row with a string, a date and a memo. The memo holds RTF, so a test can tell
    // whether its markup is stripped: the result should be "Pain eased."
    return Rows({{QStringLiteral("DISPLAY_NAME"), ftString},
                 {QStringLiteral("BIRTH_DATE"), ftDate},
                 {QStringLiteral("LAST_SUBJECTIVE"), ftMemo}},
                {{AName, QDate(1961, 5, 14), QByteArray("{\\rtf1\\ansi Pain eased.\\par}")}});
}

// Records every automation call; bookmarks by name.
struct TFakeProcessor : TKalmoraWordProcessor
{
    // ALog is kept by reference, so the caller's list must outlive the processor and can be read
    // after the processor is gone. The names are the processor's own copy.
    TFakeProcessor(QStringList &ALog, QStringList ANames, bool AFailSave)
        : Log(ALog), Names(std::move(ANames)), FailSave(AFailSave)
    {
    }
    // Only the file name is logged, since the temporary folder differs from run to run.
    void Open(const QString &AFileName) override { Log << QStringLiteral("Open ") + QFileInfo(AFileName).fileName(); }
    // Not logged, so the expected logs contain no entry for counting.
    int BookmarkCount() override { return int(Names.size()); }
    QString BookmarkName(int AIndex) override
    {
        Log << QStringLiteral("Name %1").arg(AIndex);
        // AIndex counts from 1, so index 3 reads Names[2]; an index out of range gives an empty
        // name.
        return Names.value(AIndex - 1);
    }
    void FillBookmark(int AIndex, const QString &AValue) override { Log << QStringLiteral("Fill %1 %2").arg(AIndex).arg(AValue); }
    void SaveAs(const QString &AFileName) override
    {
        // The step is logged before the failure is raised, so successful and failing runs record
        // the same SaveAs entry.
        Log << QStringLiteral("SaveAs ") + QFileInfo(AFileName).fileName();
        if (FailSave)
            throw Exception(QStringLiteral("disk full"));
    }
    void Quit() override { Log << QStringLiteral("Quit"); }
    QStringList &Log;
    QStringList Names;
    bool FailSave;
};

// Evaluates expressions against datasets registered by hand, with neither a document nor a
// database behind them.
TEST(WordExpressionTest, ValuesAndErrors)
{
    QStringList log;
    // The fake stands in for the real processor and needs no bookmarks, as nothing is opened. It
    // writes to log, which is declared first and so is destroyed last.
    const TSeamOverride processor(KalmoraWordSeams::NewProcessor, std::function<std::unique_ptr<TKalmoraWordProcessor>()>([&] {
                                      return std::make_unique<TFakeProcessor>(log, QStringList(), false);
                                  }));
    TKalmoraWord word(nullptr, QString());
    // Registered in lower case but used as INCIDENT below, so dataset names must match regardless
    // of case.
    word.RegisterDataSet(QStringLiteral("incident"), IncidentRows(QStringLiteral("St. Clair, Anne-Marie")));
    word.RegisterDataSet(QStringLiteral("INCIDENT_DIAGNOSIS"),
                         Rows({{QStringLiteral("CODE"), ftString}, {QStringLiteral("DESCRIPTION"), ftString}},
                              {{QStringLiteral("M54.5"), QStringLiteral("Low back pain")}}));
    word.RegisterDataSet(QStringLiteral("INCIDENT_GOALS"), Rows({{QStringLiteral("DESCRIPTION"), ftString}},
                                                                {{QStringLiteral("Walk 1 km")}, {QStringLiteral("Climb stairs")}}));
    // The number in parentheses is a row counted from 1. With one diagnosis row, CODE(2) is empty,
    // while 0, a non-number or no number at all gives the first row. Nested functions work from
    // the inside out: 14 May 1961 becomes "05/14/1961", which @UpperCase then leaves as it is.
    // "@uppercase" shows that function names ignore case as well.
    const std::pair<const char *, QString> values[] = {
        {"INCIDENT_DIAGNOSIS.CODE(2)", QString()},
        {"INCIDENT_DIAGNOSIS.CODE(0)", QStringLiteral("M54.5")},
        {"INCIDENT_DIAGNOSIS.CODE(x)", QStringLiteral("M54.5")},
        {"INCIDENT_DIAGNOSIS.DESCRIPTION", QStringLiteral("Low back pain")},
        {"INCIDENT_GOALS.DESCRIPTION(2)", QStringLiteral("Climb stairs")},
        {"INCIDENT_GOALS.DESCRIPTION(3)", QString()},
        {"@UpperCase(@MMDDYYYY(INCIDENT.BIRTH_DATE))", QStringLiteral("05/14/1961")},
        {"@uppercase(INCIDENT.DISPLAY_NAME)", QStringLiteral("ST. CLAIR, ANNE-MARIE")},
        {"#YearOf(INCIDENT.BIRTH_DATE)", QStringLiteral("1961")},
        {"@YYYYMMDD(INCIDENT.BIRTH_DATE)", QStringLiteral("1961/05/14")},
        {"@UpperCase()", QString()},
        {"INCIDENT.LAST_SUBJECTIVE", QStringLiteral("Pain eased.")},
        {"CurrentDate", TKalmoraWord::CurrentDate()},
        {"", QString()},
    };
    for (const auto &[expression, expected] : values)
        EXPECT_EQ(word.Evaluate(QLatin1String(expression)), expected) << expression;
    // The four failures are an unknown function, dataset, plain name and field. The texts are
    // compared exactly, down to the two periods that end the first one.
    const std::pair<const char *, const char *> errors[] = {
        {"@Foo(INCIDENT.DISPLAY_NAME)", "Executing Func: Foo was failed at Node: INCIDENT.DISPLAY_NAME, reason: Invalid "
                                        "function Foo, function is not defined.."},
        {"X.Y", "Invalid dataset name X at Node: Y."},
        {"Foo", "Invalid/Unknown variable name: Foo"},
        {"INCIDENT.NOPE", "Invalid dataset field name NOPE at Node: NOPE."},
    };
    for (const auto &[expression, message] : errors) {
        try {
            word.Evaluate(QLatin1String(expression));
            // Without this line an expression that raised nothing would pass unnoticed.
            ADD_FAILURE() << expression << " did not raise";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QLatin1String(message)) << expression;
        }
    }
}

// ------------------------------------------------------------ descriptors

class WordDescriptorTest : public TWordFolder
{
};

// Follows a descriptor from writing to listing, merging and loading, then tries a document that
// does not exist.
TEST_F(WordDescriptorTest, WritesInBookmarkOrderAndMerges)
{
    const QString doc = Path(QStringLiteral("Work Note.2024.docx"));
    ASSERT_TRUE(DocxReadBack::MakeDocx(doc, Paragraphs));
    // Seen comes before Notes here, the reverse of the document. The file must keep the order of
    // this list.
    WriteTemplateDescriptor(doc, QStringLiteral("Work Note"),
                            {QStringLiteral("ClientName=INCIDENT.DISPLAY_NAME"), QStringLiteral("Seen="),
                             QStringLiteral("Notes=@UpperCase()")});
    // Only the last extension is replaced, so ".2024" stays in the descriptor's name.
    QFile file(GetTemplatesFolder() + QStringLiteral("Work Note.2024.kmd"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Seen has no expression but is still written as an empty element, so the bookmark is not lost
    // from the list.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Document Caption=\"Work Note\" DocFile=\"%1\">"
                             "<BookmarkList><ClientName>INCIDENT.DISPLAY_NAME</ClientName><Seen></Seen>"
                             "<Notes>@UpperCase()</Notes></BookmarkList></Document>")
                  .arg(doc));
    EXPECT_EQ(ReadTemplateDescriptorAttribute(file.fileName(), QStringLiteral("Caption")), QStringLiteral("Work Note"));
    TKalmoraWordDocuments list;
    list.Build();
    ASSERT_EQ(list.Count(), 1);
    // The list shows the caption, not the file name, which would be "Work Note.2024".
    EXPECT_EQ(list.GetNames(0), QStringLiteral("Work Note"));

    // Writing again replaces the earlier mapping; from here on the descriptor knows just A and B.
    WriteTemplateDescriptor(doc, QStringLiteral("Work Note"), {QStringLiteral("A=INCIDENT.AGE"), QStringLiteral("B=INCIDENT.SSN")});
    // The names passed in decide the result: B picks up its saved expression, C is new and stays
    // empty, and A is dropped because it is not asked for.
    EXPECT_EQ(MergeBookmarkMapping(doc, QStringLiteral("B\nC\n")), QStringLiteral("B=INCIDENT.SSN\nC=\n"));
    // With no descriptor for this document, a bare name gains "=" and a line that already has a
    // value keeps it.
    EXPECT_EQ(MergeBookmarkMapping(Path(QStringLiteral("Other.docx")), QStringLiteral("X\nY=Z\n")), QStringLiteral("X=\nY=Z\n"));
    QString caption;
    // The names now come from the document itself, without _GoBack. All are empty because the
    // saved A and B match none of them, while the caption is still taken from the descriptor.
    EXPECT_EQ(LoadWordTemplate(nullptr, doc, caption),
              QStringLiteral("ClientName=\nNotes=\nSeen=\nOuter=\nInner=\nUntouched=\n"));
    EXPECT_EQ(caption, QStringLiteral("Work Note"));

    const QString gone = Path(QStringLiteral("Gone.docx"));
    WriteTemplateDescriptor(gone, QStringLiteral("Gone"), {QStringLiteral("A=")});
    // A descriptor is not written for a document that is missing.
    EXPECT_FALSE(QFile::exists(TemplateDescriptorFileName(gone)));
}

// ------------------------------------------------------------- generation

class TWordResources : public TServerlessResources
{
public:
    // Answers the generator's queries from memory and logs each as the function name, a space and
    // its arguments joined by commas. Functions not named here get a table with columns but no
    // rows, so their expressions have something to look up and come out empty.
    TDataSet *OpenQuery(const QString &, const QString &AFunc, const QStringList &, const QVariantList &Args) override
    {
        Calls << AFunc + QLatin1Char(' ') + QVariant(Args).toStringList().join(QLatin1Char(','));
        if (AFunc == QLatin1String("WORD_INCIDENT"))
            return IncidentRows(Name);
        if (AFunc == QLatin1String("WORD_INCIDENTGOALS"))
            return Rows({{QStringLiteral("DESCRIPTION"), ftString}}, {{QStringLiteral("Walk 1 km")}});
        return Rows({{QStringLiteral("CODE"), ftString}, {QStringLiteral("DESCRIPTION"), ftString}}, {});
    }
    int ShowMessage(TMsgDlgType, const QString &, const QString &AInstruction, const QString &AContent) override
    {
        // Messages are collected as "instruction|content" instead of being shown, so a test does
        // not wait for a user.
        Messages << AInstruction + QLatin1Char('|') + AContent;
        return 1;
    }
    // Read on every WORD_INCIDENT query, so a test can change the client between two generations.
    QString Name = QStringLiteral("St. Clair, Anne-Marie");
    QStringList Calls, Messages;
};

class WordGenerationTest : public TWordFolder
{
protected:
    // Creates the document before its descriptor, since none is written for a missing file, and
    // returns the descriptor's path, which is what GenerateWordDoc takes. The caption is "Work
    // Note" for every template, whatever its file name.
    QString Template(const QString &AName, const QStringList &AMapping)
    {
        const QString doc = Path(AName);
        // An expect, because an assert returns without a value and so cannot be used in a function
        // that returns a string.
        EXPECT_TRUE(DocxReadBack::MakeDocx(doc, Paragraphs));
        WriteTemplateDescriptor(doc, QStringLiteral("Work Note"), AMapping);
        return TemplateDescriptorFileName(doc);
    }
    TWordResources Resources;
};

// Runs the whole path with the real processor: descriptor, queries, evaluation, filling and
// saving.
TEST_F(WordGenerationTest, FillsTheTemplateForTheClient)
{
    const QString itd = Template(QStringLiteral("Work Note.2024.docx"),
                                 {QStringLiteral("ClientName=INCIDENT.DISPLAY_NAME"), QStringLiteral("Notes=INCIDENT_GOALS.DESCRIPTION(1)"),
                                  QStringLiteral("Seen="), QStringLiteral("Outer="), QStringLiteral("Inner="),
                                  QStringLiteral("Untouched=")});
    QString output;
    {
        // The inner block destroys the generator before the output is opened for reading.
        TKalmoraWord word(nullptr, QString());
        output = word.GenerateWordDoc(nullptr, 304, 7, -1, itd);
    }
    // The name starts with the document's file name up to its first dot, so ".2024" is gone. The
    // client's name follows without its period and hyphen: "St. Clair, Anne-Marie" becomes "St
    // Clair, AnneMarie".
    EXPECT_EQ(output, GetDocumentsFolder() + QStringLiteral("Work Note (St Clair, AnneMarie).docx"));
    // The order counts too. Only the incident query receives all three numbers; the other three
    // get the first one alone.
    EXPECT_EQ(Resources.Calls, QStringList({QStringLiteral("WORD_INCIDENT 304,7,-1"), QStringLiteral("WORD_INCIDENTDIAGNOSIS 304"),
                                            QStringLiteral("WORD_INCIDENTBODYPART 304"), QStringLiteral("WORD_INCIDENTGOALS 304")}));
    EXPECT_TRUE(DocxReadBack::MainPartWellFormed(output));
    const QJsonObject read = DocxReadBack::Read(output);
    EXPECT_EQ(DocxReadBack::Strings(read, QStringLiteral("names")), AllNames);
    const QJsonObject texts = read.value(QStringLiteral("texts")).toObject();
    EXPECT_EQ(texts.value(QStringLiteral("ClientName")).toString(), QStringLiteral("St. Clair, Anne-Marie"));
    EXPECT_EQ(texts.value(QStringLiteral("Notes")).toString(), QStringLiteral("Walk 1 km"));
    // An empty mapping means leave alone, not clear: the template's own text stays.
    EXPECT_EQ(texts.value(QStringLiteral("Untouched")).toString(), QStringLiteral("keep me"));
    // Joining the paragraphs lets one count cover the whole document, so a name written to a
    // second place would show.
    EXPECT_EQ(DocxReadBack::Strings(read, QStringLiteral("paragraphs")).join(QLatin1Char('|')).count(QStringLiteral("St. Clair")), 1);

    // A client name made of digits adds nothing to the file name, and the parentheses are left out
    // with it.
    Resources.Name = QStringLiteral("12345");
    TKalmoraWord word(nullptr, QString());
    EXPECT_EQ(word.GenerateWordDoc(nullptr, 304, -1, -1, itd), GetDocumentsFolder() + QStringLiteral("Work Note.docx"));
}

// Compares the exact sequence of processor calls, once with a working save and once with a failing
// one.
TEST_F(WordGenerationTest, AutomationStepsInOrderAndQuitAfterFailure)
{
    const QString itd = Template(QStringLiteral("Letter.docx"),
                                 {QStringLiteral("Seen=CurrentDate"), QStringLiteral("ClientName=INCIDENT.DISPLAY_NAME"),
                                  QStringLiteral("Notes=")});
    for (const bool failSave : {false, true}) {
        SCOPED_TRACE(failSave);
        QStringList log;
        // Created inside the loop because the factory captures this round's log and failSave by
        // reference.
        const TSeamOverride processor(KalmoraWordSeams::NewProcessor,
                                      std::function<std::unique_ptr<TKalmoraWordProcessor>()>([&] {
                                          return std::make_unique<TFakeProcessor>(
                                              log, QStringList{QStringLiteral("CLIENTNAME"), QStringLiteral("Notes"), QStringLiteral("seen")},
                                              failSave);
                                      }));
        try {
            // The generator is destroyed at the end of the try block, or during unwinding before
            // the handler runs. Either way its last call to the processor is in the log when that
            // is compared.
            TKalmoraWord word(nullptr, QString());
            word.GenerateWordDoc(nullptr, 304, -1, -1, itd);
            // Reached just when nothing was raised, so a swallowed save error fails here.
            EXPECT_FALSE(failSave);
        } catch (const EFaidledToCreateFile &e) {
            EXPECT_TRUE(failSave);
            // The processor's "disk full" is replaced by a message naming the target file.
            EXPECT_EQ(e.Message(), QStringLiteral("Failed to create file \"%1\"!")
                                       .arg(GetDocumentsFolder() + QStringLiteral("Letter (St Clair, AnneMarie).docx")));
        }
        // Bookmarks are visited from last to first, not in mapping order. Number 2, Notes, is
        // looked up but not filled because its expression is empty. Both rounds expect this same
        // list, so Quit must follow even a failed SaveAs.
        EXPECT_EQ(log, QStringList({QStringLiteral("Open Letter.docx"), QStringLiteral("Name 3"),
                                    QStringLiteral("Fill 3 ") + TKalmoraWord::CurrentDate(), QStringLiteral("Name 2"),
                                    QStringLiteral("Name 1"), QStringLiteral("Fill 1 St. Clair, Anne-Marie"),
                                    QStringLiteral("SaveAs Letter (St Clair, AnneMarie).docx"), QStringLiteral("Quit")}));
    }
}

// Separates three refusals: a wrong extension and a missing document raise different exceptions,
// while a missing descriptor gives a message and an empty result.
TEST_F(WordGenerationTest, RefusesOtherFormatsAndMissingFiles)
{
    QStringList log;
    const TSeamOverride processor(KalmoraWordSeams::NewProcessor, std::function<std::unique_ptr<TKalmoraWordProcessor>()>([&] {
                                      // Marks the moment a processor is created, which the fake
                                      // itself does not log.
                                      log << QStringLiteral("start");
                                      return std::make_unique<TFakeProcessor>(log, QStringList(), false);
                                  }));
    const QString doc = Path(QStringLiteral("Old.doc"));
    // The content is a valid package, so the refusal below rests on the ".doc" name alone.
    ASSERT_TRUE(DocxReadBack::MakeDocx(doc, Paragraphs));
    EXPECT_THROW(TKalmoraWord(nullptr, doc), EWordNotExists);
    // The extension is checked before a processor is created.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_THROW(TKalmoraWord(nullptr, Path(QStringLiteral("Missing.docx"))), EXMLFileNotExists);

    WriteTemplateDescriptor(doc, QStringLiteral("Old"), {QStringLiteral("ClientName=INCIDENT.DISPLAY_NAME")});
    {
        TKalmoraWord word(nullptr, QString());
        EXPECT_THROW(word.GenerateWordDoc(nullptr, 304, -1, -1, TemplateDescriptorFileName(doc)), EWordNotExists);
        EXPECT_EQ(word.GenerateWordDoc(nullptr, 304, -1, -1, Path(QStringLiteral("none.kmd"))), QString());
    }
    // One processor is started for the generator and ended with it, and there is no Open in
    // between: the ".doc" is refused before it is opened.
    EXPECT_EQ(log, QStringList({QStringLiteral("start"), QStringLiteral("Quit")}));
    // Neither attempt may query the client's data, as both stop before that step.
    EXPECT_TRUE(Resources.Calls.isEmpty());
    ASSERT_EQ(Resources.Messages.size(), 1);
    // Just the start is compared, because the message goes on with a path in the temporary folder.
    EXPECT_TRUE(Resources.Messages[0].startsWith(QStringLiteral("Kalmora Import File Not Found|The file \"")));
}

} // namespace
