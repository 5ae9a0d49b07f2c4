// Customized documents on the development server: a document made from the
// demo design (defaults, carried values, the client's record, system
// tables), the editor's detail, storing one value and the transcripts.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraGlobals.h"
#include "Variants.h"

#include <memory>

namespace CustomDocumentsServerTestLocal {

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
// Paul Anderson (101), incident 301 under Claire Adams (221); the demo's
// knee assessment of him and its design.
constexpr int DemoDocument = 60400;
// Create() makes documents from this design for the incident below, and the test of new documents
// expects 60300 and provider 221 in the stored row.
constexpr int Design = 60300;
constexpr int Incident = 301;
constexpr int DemoProvider = 221;

// One row of the document's detail. Table is 0 for a field outside a table, and Field is 0 for the
// description that leads a table's row. Detail() fills the members by position, so reordering the
// four integers would still compile but mix up the IDs.
struct TDetail
{
    int Section, Table, Field, Row;
    QString Type, Value, ReadOnly;
};

class CustomDocumentsServer : public TDemoServerTest
{
protected:
    // The base set-up runs before the first statement on Server. Each test then starts with the
    // admin user tied to provider 221.
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        FAdmin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {DemoProvider, FAdmin});
    }

    // Copies the rows into plain values, so the list outlives the dataset, and keeps the order in
    // which the server sent them, which the layout test relies on.
    QList<TDetail> Detail(int ADocument)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Documentation, QStringLiteral("CUSTOM_DOCUMENTDETAIL"),
                                                       {QStringLiteral("DocumentID"), QStringLiteral("CountryID")},
                                                       {ADocument, 2}));
        QList<TDetail> rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const auto s = [&](const char *AName) { return ds->FieldByName(QLatin1String(AName))->AsString(); };
            const auto i = [&](const char *AName) { return ds->FieldByName(QLatin1String(AName))->AsInteger(); };
            rows.append({i("SECTION_ID"), i("TABLE_ID"), i("FIELD_ID"), i("ROW_ID"), s("FIELD_TYPE"), s("FIELD_VALUE"),
                         s("READ_ONLY")});
        }
        return rows;
    }

    // Returns the first match, or null when there is none; ARow = -1 accepts any row. The pointer
    // leads into ARows, so it holds only as long as that list does. With a temporary list, as in
    // Find(Detail(id), ...), the value must be used within the same statement.
    static const TDetail *Find(const QList<TDetail> &ARows, int ATable, int AField, int ARow = -1)
    {
        for (const TDetail &d : ARows)
            if (d.Table == ATable && d.Field == AField && (ARow == -1 || d.Row == ARow))
                return &d;
        return nullptr;
    }

    // Reads the stored value past the client. Here -1 stands for "no table" and "no row", whereas
    // Detail() reports table 0 for the same field: 60310 is Find(rows, 0, 60310) but Stored(id,
    // 60310). A missing row and an empty value both give an empty string.
    QString Stored(int ADocument, int AField, int ATable = -1, int ARow = -1)
    {
        return Server
            .Scalar(QStringLiteral("SELECT FIELD_VALUE FROM CUSTOM_DOCUMENT_VALUE WHERE DOCUMENT_ID = ? AND FIELD_ID = ? "
                                   "AND TABLE_ID = ? AND ROW_ID = ?"),
                    {ADocument, AField, ATable, ARow})
            .toString();
    }

    // Returns the new document's ID. Values are filled in at creation, so whatever a test wants
    // carried over or defaulted has to be in the database before this call.
    int Create()
    {
        return VarToInt(Client->CallFunc(Documentation, QStringLiteral("CreateCustomDocument"), {Design, Incident, -1}));
    }

    int FAdmin = 0;
};

TEST_F(CustomDocumentsServer, TheDemoDocumentsDetailFollowsItsDesignSectionByTableByRow)
{
    const QList<TDetail> rows = Detail(DemoDocument);
    // Stops here on an empty list, because first() on one is undefined.
    ASSERT_FALSE(rows.isEmpty());
    // Sections in design order; the record codes filled from Paul's record.
    EXPECT_EQ(rows.first().Section, 60301);
    const TDetail *first = Find(rows, 0, 60310);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Value, Server.Scalar(QStringLiteral("SELECT FIRST_NAME FROM CONTACT WHERE ID = 101")).toString());
    EXPECT_EQ(first->ReadOnly, QStringLiteral("Y"));
    EXPECT_EQ(Find(rows, 0, 60317)->Value, QStringLiteral("Knee pain")) << "the default text";
    EXPECT_EQ(Find(rows, 0, 60318)->Value, QStringLiteral("Twisted the right knee stepping off a ladder."));
    // The range-of-motion table: each row led by its description, then one
    // record per visible column in layout order.
    QList<std::pair<int, int>> rom;
    // Gathers row and field of the range-of-motion table in the order received. Comparing the
    // whole list catches a missing, surplus or misplaced cell: three rows, each with a description
    // (field 0) and three columns, make twelve pairs.
    for (const TDetail &d : rows)
        if (d.Table == 60330)
            rom.append({d.Row, d.Field});
    const QList<std::pair<int, int>> expected{{60340, 0}, {60340, 60323}, {60340, 60324}, {60340, 60325},
                                              {60341, 0}, {60341, 60323}, {60341, 60324}, {60341, 60325},
                                              {60342, 0}, {60342, 60323}, {60342, 60324}, {60342, 60325}};
    EXPECT_EQ(rom, expected);
    EXPECT_EQ(Find(rows, 60330, 0, 60340)->Value, QStringLiteral("Flexion"));
    EXPECT_EQ(Find(rows, 60330, 60323, 60340)->Value, QStringLiteral("110"));
    // The goals table holds the incident's latest goals, read-only.
    const TDetail *goal = Find(rows, 60331, 0);
    ASSERT_TRUE(goal);
    EXPECT_FALSE(goal->Value.isEmpty());
    EXPECT_EQ(goal->ReadOnly, QStringLiteral("Y"));
}

TEST_F(CustomDocumentsServer, ANewDocumentStartsFromDefaultsCarriedValuesAndTheClientsRecord)
{
    // The first payor's policy, group and adjuster, the age and a note's text that is rich.
    Server.Exec(QStringLiteral("INSERT INTO FIELDS (ID, DESCRIPTION, CAPTION, FIELD_TYPE) VALUES (60480, 'policy', "
                               "'Policy', 'N1'), (60481, 'age', 'Age', 'G'), (60484, 'group', 'Group', 'G1'), (60485, "
                               "'adjuster', 'Adjuster', 'A1')"));
    // The links place the four new fields in section 60301 of the design; without them a new
    // document would have no reason to hold these fields.
    Server.Exec(QStringLiteral("INSERT INTO SECTION_FIELDS (ID, SECTION_ID, ORDINAL, SAMELINE_AS_PREVIOUS, FIELD_ID, "
                               "DELETED) VALUES (60482, 60301, 10, 'N', 60480, 'N'), (60483, 60301, 11, 'N', 60481, 'N'), "
                               "(60486, 60301, 12, 'N', 60484, 'N'), (60487, 60301, 13, 'N', 60485, 'N')"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT_POLICYCLAIM SET ADJUSTER_ID = 261 WHERE INCIDENT_ID = 301 AND PAYOR_ID = "
                               "251"));
    // The client turns 40 tomorrow, so the age must come out as 39. Subtracting the years alone
    // would give 40.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET BIRTH_DATE = ? WHERE ID = 101"),
                {QDate::currentDate().addYears(-40).addDays(1).toString(Qt::ISODate)});
    // The service date lies far ahead, which makes this the incident's latest note, so its rich
    // text is the one expected in field 60315.
    Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, SERVICE_DATE, PROVIDER_ID, INCIDENT_ID, SUBJECTIVE, "
                               "DELETED) VALUES (60490, '2099-01-01', 221, 301, ?, 'N')"),
                {QStringLiteral("{\\rtf1\\ansi Knee hurts on stairs.}")});
    // The demo document said "Left" last: "Last use this document" carries it.
    Server.Exec(QStringLiteral("UPDATE CUSTOM_DOCUMENT_VALUE SET FIELD_VALUE = 'Left' WHERE DOCUMENT_ID = ? AND "
                               "FIELD_ID = 60319"),
                {DemoDocument});
    const int id = Create();
    ASSERT_GT(id, DemoDocument);
    // Five columns are joined into one text for a single comparison. In SQL a null part makes the
    // whole text null, so an unset column fails the check too.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DOCUMENTNAME_ID || '|' || CONTACT_ID || '|' || PROVIDER_ID || '|' || "
                                           "STATUS || '|' || DESCRIPTION FROM DOCUMENT WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("60300|101|221|X|Knee Assessment"));
    // Fields outside tables with the value expected in each. Names of contacts are read from the
    // database, so they follow the demo data; the adjuster's is the display name or, where that is
    // empty, first and last name joined and trimmed.
    const struct
    {
        int Field;
        QString Value;
    } cases[] = {
        {60317, QStringLiteral("Knee pain")},                                     // default
        {60318, QStringLiteral("Twisted the right knee stepping off a ladder.")}, // last of any document
        {60319, QStringLiteral("Left")},                                          // last of this design
        {60311, Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = 101")).toString()},
        {60481, QStringLiteral("39")},
        {60480, QStringLiteral("BPH-448120")},
        {60484, QStringLiteral("G-2210")},
        {60485, Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), TRIM(FIRST_NAME || ' ' || "
                                             "LAST_NAME)) FROM CONTACT WHERE ID = 261"))
                    .toString()},
        {60315, QStringLiteral("{\\rtf1\\ansi Knee hurts on stairs.}")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Stored(id, c.Field), c.Value) << c.Field;
    const QList<TDetail> rows = Detail(id);
    // The type reported depends on the text held: field 60315 goes out as RV while its value is
    // rich text, and as R4 once the value is plain, as the end of this test shows.
    EXPECT_EQ(Find(rows, 0, 60315)->Type, QStringLiteral("RV")) << "rich text goes as such";
    EXPECT_EQ(Find(rows, 0, 60317)->Type, QStringLiteral("S"));
    EXPECT_EQ(Find(rows, 60330, 0, 60342)->Value, QStringLiteral("Hyperextension"));

    // Once saved as plain text it is edited as what it is.
    Server.Exec(QStringLiteral("UPDATE CUSTOM_DOCUMENT_VALUE SET FIELD_VALUE = 'Knee hurts.' WHERE DOCUMENT_ID = ? AND "
                               "FIELD_ID = 60315"),
                {id});
    // Asks for the detail again, since rows still holds copies from before the update.
    EXPECT_EQ(Find(Detail(id), 0, 60315)->Type, QStringLiteral("R4"));
}

TEST_F(CustomDocumentsServer, ANewDocumentsTableCellsStartFromDefaultsAndCarriedValuesRowByRow)
{
    // Degrees carry over from the last knee assessment; end feel starts "Firm".
    Server.Exec(QStringLiteral("UPDATE FIELDS SET CARRY_FORWARD = 'D' WHERE ID = 60323"));
    Server.Exec(QStringLiteral("UPDATE FIELDS SET DEFAULT_TEXT = 'Firm' WHERE ID = 60324"));
    Server.Exec(QStringLiteral("UPDATE CUSTOM_DOCUMENT_VALUE SET FIELD_VALUE = 'Soft' WHERE DOCUMENT_ID = ? AND FIELD_ID = "
                               "60324 AND ROW_ID = 60340"),
                {DemoDocument});
    const int id = Create();
    ASSERT_GT(id, DemoDocument);
    // Carried values go row by row: 110 to row 60340, -5 to 60341 and nothing to 60342, which was
    // blank before. The default "Firm" appears in both rows checked, and field 60325, given
    // neither here, starts empty.
    const struct
    {
        int Field, Row;
        const char *Value;
    } cells[] = {{60323, 60340, "110"},  {60323, 60341, "-5"},   {60323, 60342, ""},
                 {60324, 60340, "Firm"}, {60324, 60342, "Firm"}, {60325, 60341, ""}};
    const QList<TDetail> rows = Detail(id);
    for (const auto &c : cells) {
        EXPECT_EQ(Stored(id, c.Field, 60330, c.Row), QLatin1String(c.Value)) << c.Field << " " << c.Row;
        // A blank cell must still have its row in the detail. Stored() cannot tell blank from
        // missing, so the pointer is checked before its value is read.
        const TDetail *shown = Find(rows, 60330, c.Field, c.Row);
        ASSERT_TRUE(shown) << c.Field << " " << c.Row;
        EXPECT_EQ(shown->Value, QLatin1String(c.Value)) << c.Field << " " << c.Row;
    }
}

TEST_F(CustomDocumentsServer, ThePrintedRowsLeaveOutBlankFieldsAndRowsOnlyWhereTheDesignSaysSo)
{
    // Turns each printed line into one text: the line type, the section label for type T, then as
    // many cells as TOTAL_COLUMNS says. Empty cells keep their bars, so a movement without values
    // reads "D|Hyperextension|||".
    const auto printed = [this] {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("CustomizedDocument"),
            {QStringLiteral("DocumentID"), QStringLiteral("CountryID"), QStringLiteral("TodayGoalsOnly")},
            {DemoDocument, 2, QStringLiteral("N")}));
        QStringList lines;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells{ds->FieldByName(QStringLiteral("LINE_TYPE"))->AsString()};
            if (cells.first() == QLatin1String("T"))
                cells << ds->FieldByName(QStringLiteral("SECTION_LABEL"))->AsString();
            // The number is padded to two digits to match the column names: 1 gives COL01, 12
            // gives COL12.
            for (int n = 1; n <= ds->FieldByName(QStringLiteral("TOTAL_COLUMNS"))->AsInteger(); ++n)
                cells << ds->FieldByName(QStringLiteral("COL%1").arg(n, 2, 10, QLatin1Char('0')))->AsString();
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    };
    QStringList lines = printed();
    // A line of fields: its columns, captions, values and the line's end.
    const qsizetype complaint = lines.indexOf(QStringLiteral("C|Chief complaint"));
    // The line before the caption is needed too, so the index must be above 0; a caption that was
    // not found gives -1 and stops here as well.
    ASSERT_GT(complaint, 0) << lines.join(QLatin1Char('\n')).toStdString();
    // Four neighbouring lines are compared together, which fixes their order: the column layout,
    // the caption, the value, then the closing line with one empty cell.
    EXPECT_EQ(lines.mid(complaint - 1, 4), (QStringList{"W|T=S,W=700", "C|Chief complaint", "H|Knee pain", "B|"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("C|Date of onset")));
    EXPECT_TRUE(lines.contains(QStringLiteral("C|Movement|Degrees|End feel|Painful")));
    EXPECT_TRUE(lines.contains(QStringLiteral("D|Flexion|110|Firm|")));
    EXPECT_TRUE(lines.contains(QStringLiteral("D|Extension|-5||Yes")));
    EXPECT_TRUE(lines.contains(QStringLiteral("D|Hyperextension|||")));

    // Blank onset and blank rows of the range of motion are left out; a
    // complaint that is there prints whatever its flag says; the goals table
    // has no field columns and shows its rows.
    Server.Exec(QStringLiteral("UPDATE FIELDS SET DO_NOT_PRINT_IFBLANK = 'Y' WHERE ID IN (60321, 60317)"));
    Server.Exec(QStringLiteral("UPDATE TABLES SET SHOW_BLANKS = 'N' WHERE ID IN (60330, 60331)"));
    // The report is run again because lines holds the texts from before the two flags changed.
    lines = printed();
    EXPECT_FALSE(lines.contains(QStringLiteral("C|Date of onset")));
    EXPECT_TRUE(lines.contains(QStringLiteral("H|Knee pain")));
    EXPECT_TRUE(lines.contains(QStringLiteral("D|Flexion|110|Firm|")));
    EXPECT_FALSE(lines.contains(QStringLiteral("D|Hyperextension|||")));
    // The list from Detail() lives only to the end of this statement, so the value is copied out
    // of it. The check below then expects a line whose sole cell is that goal.
    const QString goal = Find(Detail(DemoDocument), 60331, 0)->Value;
    EXPECT_TRUE(lines.contains(QStringLiteral("D|") + goal));
}

TEST_F(CustomDocumentsServer, SetFieldValueStoresAValueButNeverAReadOnlyOneNorIntoASignedDocument)
{
    // Sends one value and returns RESULT: 1 when it was stored, 0 when the field is read-only. A
    // table above 0 selects section 60303, where the range-of-motion cells are addressed; -1
    // selects 60302 for a plain field.
    const auto set = [&](int AField, int ATable, int ARow, const QString &AValue) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Documentation, QStringLiteral("SetFieldValue"),
            {QStringLiteral("DocumentID"), QStringLiteral("SectionID"), QStringLiteral("FieldID"),
             QStringLiteral("TableID"), QStringLiteral("RowID"), QStringLiteral("Value")},
            {DemoDocument, ATable > 0 ? 60303 : 60302, AField, ATable, ARow, AValue}));
        return ds->FieldByName(QStringLiteral("RESULT"))->AsInteger();
    };
    EXPECT_EQ(set(60317, -1, -1, QStringLiteral("Knee gives way")), 1);
    EXPECT_EQ(Stored(DemoDocument, 60317), QStringLiteral("Knee gives way"));
    EXPECT_EQ(set(60324, 60330, 60342, QStringLiteral("Soft")), 1);
    EXPECT_EQ(Stored(DemoDocument, 60324, 60330, 60342), QStringLiteral("Soft"));
    // The name is read before the attempt, so the comparison afterwards shows that the refused
    // value left no trace.
    const QString name = Stored(DemoDocument, 60310);
    EXPECT_EQ(set(60310, -1, -1, QStringLiteral("Someone else")), 0);
    EXPECT_EQ(Stored(DemoDocument, 60310), name);

    // A signed document is refused in another way than a read-only field: the call throws instead
    // of answering 0. The text stored earlier in this test must still be there afterwards.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS = 'C', STATUS_PRIMARY = 'C' WHERE ID = ?"), {DemoDocument});
    EXPECT_ANY_THROW(set(60317, -1, -1, QStringLiteral("after signing")));
    EXPECT_EQ(Stored(DemoDocument, 60317), QStringLiteral("Knee gives way"));
}

TEST_F(CustomDocumentsServer, TranscriptsComeBackAsTheAssistantStoredThem)
{
    QByteArray packed = QByteArrayLiteral("Patient reports knee pain.");
    // Replaces packed by its compressed form, which is binary and no longer readable text.
    CompressStream(packed, 3);
    // fromLatin1 maps each byte to the one character of the same number, so the binary data fits a
    // text column. toLatin1 below reverses this exactly; decoding as UTF-8 would damage bytes that
    // form no valid character.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_TRANSCRIPT (ID, DOCUMENT_ID, TRANSCRIPTS) VALUES (1, ?, ?)"),
                {DemoDocument, QString::fromLatin1(packed)});
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Documentation, QStringLiteral("DOCUMENT_TRANSCRIPTS"),
                                                   {QStringLiteral("DocumentID")}, {DemoDocument}));
    ASSERT_FALSE(ds->IsEmpty());
    QByteArray history = ds->FieldByName(QStringLiteral("TRANSCRIPTS"))->AsString().toLatin1();
    // Works in place like the compression, so history holds the original sentence afterwards.
    DecompressStream(history);
    EXPECT_EQ(history, QByteArrayLiteral("Patient reports knee pain."));
}


// "TodayGoalsOnly" leaves the goals not worked on today out of a goal table;
// "N" prints every goal of the sheet.
TEST_F(CustomDocumentsServer, TodaysGoalsOnlyLeavesTheOtherGoalsOut)
{
    // Collects the first cell of the D lines only. Rows of other tables come along as well, so the
    // checks look for one goal's text instead of comparing the whole list.
    const auto goals = [this](const char *ATodayOnly) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("CustomizedDocument"),
            {QStringLiteral("DocumentID"), QStringLiteral("CountryID"), QStringLiteral("TodayGoalsOnly")},
            {DemoDocument, 2, QLatin1String(ATodayOnly)}));
        QStringList lines;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("LINE_TYPE"))->AsString() == QLatin1String("D"))
                lines << ds->FieldByName(QStringLiteral("COL01"))->AsString();
        return lines;
    };
    const QList<TDetail> detail = Detail(DemoDocument);
    // row points into detail, which is why the list is kept in a variable for the whole test. For
    // the goals table the row ID is the goal's ID in INCIDENT_GOAL, and the updates below use it
    // as such.
    const TDetail *row = Find(detail, 60331, 0);
    ASSERT_TRUE(row);
    const QString goal = row->Value;
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET TODAY = 'N' WHERE ID = ?"), {row->Row});
    EXPECT_TRUE(goals("N").contains(goal));
    EXPECT_FALSE(goals("Y").contains(goal));
    // Switching the same goal back to today makes it print under "Y", so its absence before was
    // due to this flag alone.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET TODAY = 'Y' WHERE ID = ?"), {row->Row});
    EXPECT_TRUE(goals("Y").contains(goal));
}

} // namespace CustomDocumentsServerTestLocal
