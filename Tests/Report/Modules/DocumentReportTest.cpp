// The document report job: reading a list entry, the server's print order
// with its locked documents, template names, and the customized document's
// long texts wrapped into continuation rows.
#include "../ReportJobSupport.h"

#include "DB.h"
#include "MemTable.h"
#include "Modules/Clinical/Report.Document.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace DocumentReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Wraps one answer as a query handler for the scripted resources: a table with the single column
// RESULT and a single row. The lambda holds its own copy of the string, so it stays valid after
// the caller's temporary is gone, and each call builds a new table.
std::function<TDataSet *()> Order(const QString &AResult)
{
    return [AResult] { return TScriptedResources::Table({QStringLiteral("RESULT")}, {{AResult}}); };
}

// Customized-document rows: SECTION_ID, LINE_TYPE, ENTITY_COUNT and 24 cells.
std::unique_ptr<TMemTable> Rows(const QList<std::pair<const char *, QMap<int, QString>>> &ARows)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("SECTION_ID"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("LINE_TYPE"), ftString, 1);
    t->FieldDefs().Add(QStringLiteral("ENTITY_COUNT"), ftInteger);
    // Column numbers are padded to two digits, COL01 to COL24. The cell loop below and Lines()
    // build or use the same names, so the padding has to match in all three places.
    for (int n = 1; n <= 24; ++n)
        t->FieldDefs().Add(QStringLiteral("COL%1").arg(n, 2, 10, QLatin1Char('0')), ftString, 4096);
    t->CreateDataSet();
    for (const auto &[type, cells] : ARows) {
        t->Append();
        // Each row belongs to section 7, and ENTITY_COUNT is left unset on purpose of the last
        // test: a value found there after the rewrite can only come from RewriteCustomizedRows.
        t->FieldByName(QStringLiteral("SECTION_ID"))->SetAsInteger(7);
        t->FieldByName(QStringLiteral("LINE_TYPE"))->SetAsString(QString::fromLatin1(type));
        // The map key is the column number from 1 to 24. Cells that are not given stay unset and
        // show up as empty text in Lines().
        for (auto it = cells.begin(); it != cells.end(); ++it)
            t->FieldByName(QStringLiteral("COL%1").arg(it.key(), 2, 10, QLatin1Char('0')))->SetAsString(it.value());
        t->Post();
    }
    return t;
}

// "type|COL01|COL02" per row, in order.
QStringList Lines(TDataSet &ARows)
{
    QStringList out;
    // This moves the table's own cursor and leaves it at the end, so a caller that reads fields
    // afterwards must call First() again.
    for (ARows.First(); !ARows.Eof(); ARows.Next())
        out << ARows.FieldByName(QStringLiteral("LINE_TYPE"))->AsString() + u'|'
                   + ARows.FieldByName(QStringLiteral("COL01"))->AsString() + u'|'
                   + ARows.FieldByName(QStringLiteral("COL02"))->AsString();
    return out;
}

} // namespace DocumentReportTestLocal

using namespace DocumentReportTestLocal;

TEST(DocumentReport, AListEntryNamesTheDocumentItsKindAndFileType)
{
    // An entry reads "document=kind.type". Blanks around the parts are dropped and the type is put
    // in capitals, so " 7 = 15 . docx " gives 7, 15 and "DOCX". Without a usable number before the
    // "=", or without the "=" itself, the result is -1, 0 and an empty type. A missing type alone
    // is accepted, as in "1234=-1".
    const struct
    {
        const char *Entry;
        int Document, Kind;
        const char *Type;
    } cases[] = {
        {"12=-2.pdf", 12, -2, "PDF"}, {" 7 = 15 . docx ", 7, 15, "DOCX"}, {"x=y", -1, 0, ""},
        {"15", -1, 0, ""},            {"=3", -1, 0, ""},                  {"1234=-1", 1234, -1, ""},
    };
    for (const auto &c : cases) {
        // The start values match no expected result, so the test also fails if ExtractPath returns
        // early and leaves an output unwritten.
        int document = 99, kind = 99;
        QString type = QStringLiteral("?");
        TKalmoraCustomDocumentReport::ExtractPath(QString::fromLatin1(c.Entry), document, kind, type);
        EXPECT_EQ(document, c.Document) << c.Entry;
        EXPECT_EQ(kind, c.Kind) << c.Entry;
        EXPECT_EQ(type, QString::fromLatin1(c.Type)) << c.Entry;
    }
}

TEST(DocumentReport, TheServerOrdersTheBatchAndMarksLockedDocuments)
{
    // 900 numbers of four digits and 899 commas make 4499 characters, which is past the 4096 limit
    // tested at the end.
    const QString longText = [] {
        QStringList ids;
        for (int i = 1000; i < 1900; ++i)
            ids << QString::number(i);
        return ids.join(u',');
    }();
    // The answer lists the document numbers in print order, and a minus sign marks a locked one.
    // "7,-5" therefore moves "7=-1" to the front and locks 5, while each entry keeps its kind. The
    // answer "7" names one document where two were given, so it is ignored as a whole.
    const struct
    {
        const char *What;
        QStringList Given;
        QString Answer;
        QStringList Expected, Locked;
        bool Asked;
    } cases[] = {
        {"ordered, one locked", {"5=-4", "7=-1"}, "7,-5", {"7=-1", "5=-4"}, {"5"}, true},
        {"an answer that does not fit", {"5=-4", "7=-1"}, "7", {"5=-4", "7=-1"}, {}, true},
    };
    for (const auto &c : cases) {
        TScriptedResources R;
        R.DataSets.insert(QStringLiteral("DocumentsInOrder"), Order(c.Answer));
        TKalmoraDocumentReport report;
        report.SetResources(&R);
        report.Documents = c.Given;
        // An answer that cannot be used does not stop the job: BeforePrepare still returns true
        // and the batch keeps its given order.
        EXPECT_TRUE(report.BeforePrepare()) << c.What;
        EXPECT_EQ(report.Documents, c.Expected) << c.What;
        EXPECT_EQ(report.LockedDocuments(), c.Locked) << c.What;
        EXPECT_EQ(report.BatchCount(), c.Expected.size());
        // Last() is dereferenced in the next check, so the test has to stop here if the query was
        // not sent.
        ASSERT_TRUE(R.Last(QStringLiteral("DocumentsInOrder")));
        EXPECT_EQ(TScriptedResources::Pairs(*R.Last(QStringLiteral("DocumentsInOrder"))),
                  QStringList{QStringLiteral("DocumentIDs=5,7")});
    }

    // IDs past 4096 characters are not sent: the batch prints as given, nothing locked.
    TScriptedResources R;
    // This answer would lock document 1 if it were used, but it should never be fetched.
    R.DataSets.insert(QStringLiteral("DocumentsInOrder"), Order(QStringLiteral("-1")));
    TKalmoraDocumentReport report;
    report.SetResources(&R);
    for (const QString &id : longText.split(u','))
        report.Documents << id + QStringLiteral("=-1");
    // Copied before the call, because BeforePrepare may rewrite Documents in place.
    const QStringList given = report.Documents;
    EXPECT_TRUE(report.BeforePrepare());
    EXPECT_EQ(report.Documents, given);
    EXPECT_TRUE(report.LockedDocuments().isEmpty());
    EXPECT_FALSE(R.Last(QStringLiteral("DocumentsInOrder")));
}

TEST(DocumentReport, EachItemPrintsWithTheTemplateOfItsKind)
{
    TScriptedResources R;
    // Only 6 is locked. Its kind is -4, the same as that of item 4, so the two show that the lock
    // takes precedence over the kind when the template is chosen.
    R.DataSets.insert(QStringLiteral("DocumentsInOrder"), Order(QStringLiteral("1,2,3,4,5,-6,7,8,9")));
    TKalmoraDocumentReport report;
    report.SetResources(&R);
    // 9 is a stored file that is not locked: no template, so nothing prints.
    report.Documents = {QStringLiteral("1=-1"), QStringLiteral("2=-2"), QStringLiteral("3=-3"),
                        QStringLiteral("4=-4"), QStringLiteral("5=-5"), QStringLiteral("6=-4"),
                        QStringLiteral("7=12"), QStringLiteral("8=-9"), QStringLiteral("9=0.PDF")};
    // The locks come from the server's answer, so this has to run before ReportName is asked for
    // item 6.
    ASSERT_TRUE(report.BeforePrepare());
    // Kinds -1 to -5 have a template each, and the positive kind 12 gets the customized one. The
    // unknown kind -9 gives an empty name, as the unlocked stored file does.
    const QStringList expected{QStringLiteral("InitialEvaluation"), QStringLiteral("CervicalEvaluation"),
                               QStringLiteral("LumbarEvaluation"),  QStringLiteral("ReEvaluation"),
                               QStringLiteral("DischargeSummary"),  QStringLiteral("DocLockedPDF"),
                               QStringLiteral("CustomizedDocument"), QString(), QString()};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report.ReportName(i), expected[i]) << i;
    // Index -1 stands for no single item and gives the template of the list itself.
    EXPECT_EQ(report.ReportName(-1), QStringLiteral("DocumentList"));
}

TEST(DocumentReport, OptionsAreSavedInTheirOrder)
{
    TKalmoraDocumentReport report;
    // Only these two are switched on, so a pair of swapped tags among the written options would
    // show up as a misplaced Y.
    report.ShowTimeInOut = true;
    report.IncludeProviderNameInFooter = true;
    QDomDocument doc;
    QDomElement node = doc.createElement(QStringLiteral("options"));
    ASSERT_TRUE(report.WriteOptions(node));
    QStringList written;
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        written << e.tagName() + u'=' + e.text();
    // Only the last eleven elements are compared. Options written ahead of them are not checked
    // here.
    const QStringList tail = written.mid(written.size() - 11);
    EXPECT_EQ(tail, (QStringList{"showservicesperformed=N", "includesignaturedate=N", "showtimeinout=Y",
                                  "includepayorid=N", "todaygoalsonly=N", "includefilenumberinheader=N",
                                  "includephysiciansignature=N", "includefilenumberinfooter=N",
                                  "includeclientsignature=N", "noproviderfooter=N", "includeprovidernameinfooter=Y"}));
}

TEST(DocumentReport, CellOptionsDeclareLongTextColumnsAndTheirWidths)
{
    using R = TKalmoraCustomDocumentReport;
    EXPECT_EQ(R::CellOption(QStringLiteral("T=L,W=200"), QStringLiteral("T")), QStringLiteral("L"));
    EXPECT_EQ(R::CellOption(QStringLiteral("T=L,W=200"), QStringLiteral("W")), QStringLiteral("200"));
    EXPECT_EQ(R::CellOption(QStringLiteral("T=L"), QStringLiteral("W")), QString());
    // The key must match as a whole: "TT" does not answer for "T", and a key that is absent gives
    // an empty string.
    EXPECT_EQ(R::CellOption(QStringLiteral("TT=L"), QStringLiteral("T")), QString());
    // No width wraps at 121 pixels, as a width of 121 does.
    const QString text = QStringLiteral("Ankle dorsiflexion limited by pain at end of range");
    EXPECT_EQ(R::WrapFirstLine(text, QString()), R::WrapFirstLine(text, QStringLiteral("121")));
    EXPECT_NE(R::WrapFirstLine(text, QString()), R::WrapFirstLine(text, QStringLiteral("200")));
    // A type marker with nothing but white space around it counts as finished, while any text
    // after the marker is still waiting to be printed.
    EXPECT_TRUE(R::NoPendingText(QStringLiteral(" \n<$TYPE=L$>\n ")));
    EXPECT_FALSE(R::NoPendingText(QStringLiteral("<$TYPE=L$>\nleft")));
}

TEST(DocumentReport, ALongTextGivesItsRowTheFirstLineAndContinuationRowsInOrder)
{
    using R = TKalmoraCustomDocumentReport;
    // Three display lines at 121 pixels.
    const QString text = QStringLiteral("First line here.\nSecond line here.\nThird line here.");
    // The expected rows below rest on this break, so the test stops here if the text wraps
    // differently.
    ASSERT_EQ(R::WrapFirstLine(text, QStringLiteral("121")), QStringLiteral("First line here."));
    // A W row sets the options of the rows after it. In the first group COL01 is long (T=L) and
    // COL02 is not, so "Left" stays on the H row and the R rows leave COL02 empty. In the second
    // group a W row follows the H row directly, and the expected list has no R rows there.
    auto rows = Rows({{"W", {{1, QStringLiteral("T=L")}, {2, QStringLiteral("T=S,W=80")}}},
                      {"H", {{1, text}, {2, QStringLiteral("Left")}}},
                      {"D", {{1, QStringLiteral("next")}}},
                      {"W", {{1, QStringLiteral("T=L,W=200")}}},
                      {"H", {{1, text}}},
                      {"W", {}},
                      {"D", {{1, QStringLiteral("after")}}}});
    R::RewriteCustomizedRows(*rows);
    EXPECT_EQ(Lines(*rows), (QStringList{"W|T=L|T=S,W=80", "H|First line here.|Left", "R|Second line here.|",
                                         "R|Third line here.|", "D|next|", "W|T=L,W=200|", "H|First line here.|",
                                         "W||", "D|after|"}));
    // Lines() left the cursor at the end. Two steps from the first row lead to the first R row.
    rows->First();
    rows->Next();
    rows->Next();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("SECTION_ID"))->AsInteger(), 7);
    // Rows() never fills this field, so the -1 is set by the rewrite and tells a continuation row
    // from a given one, whereas the section number is carried over.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("ENTITY_COUNT"))->AsInteger(), -1);
}
