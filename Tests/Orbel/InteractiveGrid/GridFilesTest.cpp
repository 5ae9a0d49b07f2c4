/*
 * Checks how the grid finds cells by name and how it writes and reads its layout, delimited text
 * and HTML files. Each test starts from three named columns and three rows, works on files in a
 * temporary folder of its own, and compares either the raw bytes or the state of a grid after
 * loading. Loading tests first put the grid into a state that differs from the expected one, so
 * that a load which does nothing cannot pass.
 */
#include "InteractiveGridFixtures.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <utility>

namespace {
struct GridFilesTest : ::testing::Test
{
    TMemoryGrid Grid;
    QTemporaryDir Dir;
    void SetUp() override
    {
        // The object name is part of the error texts that BadCellNamesRaise compares.
        Grid.setObjectName(QStringLiteral("VisitGrid"));
        const QStringList Names{"first", "middle", "last"};
        for (const QString &N : Names) {
            auto *C = Grid.AddColumn<TKTextColumn>();
            // Names are upper case and captions lower case, so a lookup by "middle" also shows
            // that case does not matter.
            C->SetName(N.toUpper());
            C->Header()->SetCaption(N);
        }
        // The letter gives the column and the digit the row, so a wrong result shows at once which
        // of the two went astray.
        Grid.SetData({{"a0", "b0", "c0"}, {"a1", "b1", "c1"}, {"a2", "b2", "c2"}});
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    QByteArray Bytes(const QString &Name) const
    {
        // Opened without text mode, so that \r\n reaches the comparisons unchanged on any
        // platform.
        QFile F(Path(Name));
        F.open(QIODevice::ReadOnly);
        return F.readAll();
    }
};
} // namespace

TEST_F(GridFilesTest, CellsByNameResolvesNamesAndNumbers)
{
    // "Selected" stands for the current row or column, so these two lines decide that the third
    // case is b2. Numbers work as integers and as text: row "1" is the second row.
    Grid.SetCurrentRow(2);
    Grid.SetCurrentColumn(1);
    struct
    {
        QVariant Col, Row;
        const char *Expected;
    } Cases[] = {{"last", "first", "c0"},   {"FIRST", "Last", "a2"},    {"Selected", "selected", "b2"},
                 {"middle", 1, "b1"},        {2, "1", "c1"},             {"Last", "Selected", "c2"}};
    for (const auto &C : Cases)
        EXPECT_EQ(Grid.CellsByName(C.Col, C.Row), QString::fromLatin1(C.Expected)) << C.Expected;
    Grid.SetCellsByName("middle", "first", QStringLiteral("new"));
    EXPECT_EQ(Grid.Rows[0][1], QStringLiteral("new"));
}

TEST_F(GridFilesTest, BadCellNamesRaise)
{
    try {
        // The column is valid here and the row is valid in the second block, so each message can
        // come only from the one bad name.
        Grid.CellsByName("first", "second");
        // FAIL returns from the test and throws nothing, so the catch below does not hide it.
        FAIL();
    } catch (const Exception &E) {
        // The class shown is TKCustomGrid, although the object is a TMemoryGrid.
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid Row name 'second' for 'TKCustomGrid:VisitGrid'."));
    }
    try {
        Grid.CellsByName("nosuch", 0);
        FAIL();
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid Columnname 'nosuch' for 'TKCustomGrid:VisitGrid'."));
    }
}

TEST_F(GridFilesTest, LayoutFileKeepsItsSectionOrder)
{
    Grid.Columns()->GetItem(0)->SetWidth(120);
    Grid.Columns()->GetItem(1)->SetVisible(false);
    Grid.Columns()->GetItem(2)->SetSorted(true);
    Grid.Columns()->GetItem(2)->SetSortKind(kskDescending);
    Grid.SaveToIni(Path("layout.ini"));
    // The file is compared as a whole, so the order of the sections, the line ends and the blank
    // line between sections are all fixed, with no blank line after the last. Columns nobody
    // resized are written with the default width of 80.
    EXPECT_EQ(QString::fromUtf8(Bytes("layout.ini")),
              QStringLiteral("[Common]\r\nColumnsCount=3\r\n\r\n"
                             "[Columns Sort Kind]\r\nColumn0=Ascending\r\nColumn1=Ascending\r\nColumn2=Descending\r\n\r\n"
                             "[Visible Columns]\r\nColumn0=1\r\nColumn1=0\r\nColumn2=1\r\n\r\n"
                             "[Sorted]\r\nColumn0=0\r\nColumn1=0\r\nColumn2=1\r\n\r\n"
                             "[Positions]\r\nColumn0=0\r\nColumn1=1\r\nColumn2=2\r\n\r\n"
                             "[Columns Sizes]\r\nColumn0=120\r\nColumn1=80\r\nColumn2=80\r\n"));
}

TEST_F(GridFilesTest, LayoutLoadsIntoWiderAndNarrowerGrids)
{
    Grid.Columns()->GetItem(0)->SetWidth(120);
    Grid.Columns()->GetItem(2)->SetSorted(true);
    // Changes positions but not indexes: GetItem(2) is still the same column and now stands at
    // position 0, which moves column 0 to position 1 and column 1 to position 2.
    Grid.Columns()->ChangePosition(2, 0);
    Grid.SaveToIni(Path("layout.ini"));

    TMemoryGrid Wide;
    // The values given here all differ from the defaults. The file knows columns 0 to 2 only, so
    // the checks on columns 3 and 4 show that loading resets a column the file does not mention
    // instead of leaving it as it was.
    for (int I = 0; I < 5; ++I) {
        auto *C = Wide.AddColumn<TKTextColumn>();
        C->SetWidth(150);
        C->SetSortKind(kskDescending);
    }
    Wide.Columns()->GetItem(4)->SetVisible(false);
    Wide.Columns()->GetItem(3)->SetSorted(true);
    Wide.LoadFromIni(Path("layout.ini"));
    EXPECT_EQ(Wide.Columns()->GetItem(0)->Width(), 120);
    EXPECT_TRUE(Wide.Columns()->GetItem(2)->Sorted());
    EXPECT_EQ(Wide.Columns()->GetItem(2)->Position(), 0);
    for (int I = 3; I < 5; ++I) {
        const TKCustomColumn *C = Wide.Columns()->GetItem(I);
        EXPECT_EQ(C->Width(), 80) << I;
        EXPECT_TRUE(C->Visible()) << I;
        EXPECT_FALSE(C->Sorted()) << I;
        EXPECT_EQ(C->SortKind(), kskAscending) << I;
        EXPECT_EQ(C->Position(), I) << I;
    }

    TMemoryGrid Narrow;
    Narrow.AddColumn<TKTextColumn>()->SetWidth(150);
    Narrow.AddColumn<TKTextColumn>()->SetWidth(150);
    Narrow.LoadFromIni(Path("layout.ini")); // position 2 does not exist here: skipped, not raised
    EXPECT_EQ(Narrow.Columns()->GetItem(0)->Width(), 120);

    // A sort kind written any other way than "Ascending" reads as descending.
    QFile F(Path("odd.ini"));
    F.open(QIODevice::WriteOnly);
    // The lower-case word does not match and so reads as descending. Column 1 has no entry at all,
    // which gives ascending.
    F.write("[Columns Sort Kind]\r\nColumn0=ascending\r\n");
    F.close();
    Narrow.LoadFromIni(Path("odd.ini"));
    EXPECT_EQ(Narrow.Columns()->GetItem(0)->SortKind(), kskDescending);
    EXPECT_EQ(Narrow.Columns()->GetItem(1)->SortKind(), kskAscending);
}

TEST_F(GridFilesTest, DelimitedTextQuotesAndRoundTrips)
{
    Grid.SetData({{"a\"b", "a;b", "line1\r\nline2"}, {"", "plain", "ünïcödé €"}});
    Grid.Columns()->GetItem(1)->SetVisible(false);
    // The ANSI file is in the 8-bit code page: one byte a character, the euro sign 0x80.
    Grid.SaveToTextFile(Path("out.txt"), QLatin1Char(';'), kekAnsi);
    // A text is quoted when it holds a quote, the separator or a line break, and inner quotes are
    // doubled. The hidden column is written too. The literal is split after each \x escape because
    // a following letter such as c or d would be read as another hex digit.
    EXPECT_EQ(Bytes("out.txt"), QByteArray("\"a\"\"b\";\"a;b\";\"line1\r\nline2\"\r\n;plain;"
                                           "\xFC" "n" "\xEF" "c" "\xF6" "d" "\xE9" " " "\x80" "\r\n"));

    const QVector<QStringList> Saved = Grid.Rows;
    for (TKEncodingKind Kind : {kekAnsi, kekUnicode, kekUnicodeBigEndian}) {
        Grid.SetData(Saved);
        Grid.SaveToTextFile(Path("out.txt"), QLatin1Char(';'), Kind);
        // Emptied first, so that the rows compared below come from the file. The load is not told
        // the encoding and has to recognise it from the file's content.
        Grid.SetData({});
        Grid.LoadFromTextFile(Path("out.txt"), QLatin1Char(';'));
        EXPECT_EQ(Grid.Rows, Saved) << int(Kind);
    }
    // The loop ends with the big-endian kind, so this file must open with that byte order mark.
    EXPECT_TRUE(Bytes("out.txt").startsWith("\xFE\xFF"));
}

TEST_F(GridFilesTest, ImportSkipsRowsThatAddRowRefuses)
{
    QFile F(Path("in.txt"));
    F.open(QIODevice::WriteOnly);
    F.write("1,one\r\n2,two\r\n3,three\r\n");
    F.close();
    int Asked = 0;
    // Refuses the second of three rows. The third must then arrive complete in the next free row,
    // and the rows from SetUp must be gone.
    Grid.OnBeforeAddRow = [&](QObject *, int &, QObject *&, bool &Allow) { Allow = ++Asked != 2; };
    Grid.LoadFromTextFile(Path("in.txt"), QLatin1Char(','));
    EXPECT_EQ(Grid.Rows, (QVector<QStringList>{{"1", "one"}, {"3", "three"}}));
    // A file written in the old ANSI code page still reads.
    F.open(QIODevice::WriteOnly);
    // A lone E9 byte followed by a line end is not valid UTF-8, so the text can be read only as
    // the 8-bit code page.
    F.write("caf\xE9\r\n");
    F.close();
    Grid.OnBeforeAddRow = nullptr;
    Grid.LoadFromTextFile(Path("in.txt"), QLatin1Char(','));
    EXPECT_EQ(Grid.Rows, (QVector<QStringList>{{QStringLiteral("café")}}));
}

TEST_F(GridFilesTest, HtmlIsEscapedWellFormedAndInDisplayOrder)
{
    Grid.SetData({{"<b>&", "hidden", "say \"hi\""}});
    Grid.Columns()->GetItem(1)->SetVisible(false);
    Grid.Columns()->ChangePosition(2, 0);
    Grid.Columns()->GetItem(0)->SetAlignment(taRightJustify);
    Grid.SaveToHTML(Path("out.html"));
    const QByteArray Html = Bytes("out.html");
    EXPECT_TRUE(Html.endsWith("</table>\r\n</body></html>\r\n"));
    EXPECT_FALSE(Html.contains("hidden"));
    // An XML reader stops with an error at an unclosed tag or a bare < or &, so reading to the end
    // shows that the page is well formed and its texts escaped.
    QXmlStreamReader Xml(Html);
    QStringList Texts;
    QString Text;
    // The reader may deliver one text in several pieces. They are gathered until an element ends,
    // then stored and the buffer emptied for the next one. Entities arrive decoded, so
    // &lt;b&gt;&amp; is compared as <b>&.
    while (!Xml.atEnd()) {
        const auto Token = Xml.readNext();
        if (Token == QXmlStreamReader::Characters && !Xml.isWhitespace())
            Text += Xml.text();
        else if (Token == QXmlStreamReader::EndElement && !Text.trimmed().isEmpty())
            Texts << std::exchange(Text, QString()).trimmed();
    }
    EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    // Captions come first, then the cells, both in display order: column 2 was moved to the front,
    // and hidden column 1 appears in neither.
    EXPECT_EQ(Texts, (QStringList{"last", "first", "say \"hi\"", "<b>&"}));
    EXPECT_TRUE(Html.contains("<td bgcolor=\"#ffffff\" align=\"right\" width=\"80\">"));
}

// The user's stored widths come only from a layout of these very columns:
// any other file, a damaged one or none at all leaves the widths alone.
TEST_F(GridFilesTest, StoredWidthsLoadOnlyFromALayoutOfTheseColumns)
{
    const QByteArray Good = "[Common]\r\nColumnsCount=3\r\n[Columns Sizes]\r\nColumn0=120\r\nColumn1=40\r\nColumn2=200\r\n";
    // Loading is all or nothing. In the case with "wide" the widths 120 and 200 are good, yet no
    // column may take them. The byte case passes its length because its first byte is zero and
    // would otherwise end the text.
    const struct
    {
        const char *Name;
        QByteArray Text;
        bool Loads;
    } Cases[] = {
        {"saved from these columns", Good, true},
        {"other sections around", "[Positions]\r\nColumn0=2\r\n" + Good + "[Extra]\r\nx=1\r\n", true},
        {"a grid of two columns", QByteArray(Good).replace("ColumnsCount=3", "ColumnsCount=2"), false},
        {"no column count", QByteArray(Good).replace("ColumnsCount=3", ""), false},
        {"a width missing", QByteArray(Good).replace("Column2=200\r\n", ""), false},
        {"a width no number", QByteArray(Good).replace("Column1=40", "Column1=wide"), false},
        {"a width below eight pixels", QByteArray(Good).replace("Column1=40", "Column1=0"), false},
        {"a width beyond any screen", QByteArray(Good).replace("Column1=40", "Column1=99999999"), false},
        {"bytes of no layout", QByteArray("\x00\xff\xfe[[==\n\x01", 10), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &C : Cases) {
        // Back to 80 before each case, since one that loads leaves its widths behind for the next.
        for (int I = 0; I < 3; ++I)
            Grid.Columns()->GetItem(I)->SetWidth(80);
        QFile F(Path("user.ini"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(C.Text);
        F.close();
        EXPECT_EQ(Grid.LoadStoredWidths(Path("user.ini")), C.Loads) << C.Name;
        const QList<int> Expected = C.Loads ? QList<int>{120, 40, 200} : QList<int>{80, 80, 80};
        for (int I = 0; I < 3; ++I)
            EXPECT_EQ(Grid.Columns()->GetItem(I)->Width(), Expected[I]) << C.Name << ' ' << I;
    }
    // No file, or a folder where the file should be.
    EXPECT_FALSE(Grid.LoadStoredWidths(Path("missing.ini")));
    // The path then exists but cannot be read as a file, which must end in false just like a
    // missing one.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.ini")));
    EXPECT_FALSE(Grid.LoadStoredWidths(Path("folder.ini")));
    EXPECT_EQ(Grid.Columns()->GetItem(0)->Width(), 80);
}
