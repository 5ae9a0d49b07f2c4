// The customized document editor "M_X_E" against the development server:
// the body laid out from detail records (the demo knee assessment of Paul
// Anderson, document 60400, and detail sets of the test's own), saving each
// changed value, the read-only rules, printing and the note assistant.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/DisplayFormatCases.h"
#include "../../Support/EventLoopWait.h"
#include "DocumentPrintStandIn.h"
#include "DocumentPrintToPdf.h"

#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraCustomizedDocumentModule.h"
#include "DB.h"
#include "DateUtils.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "ListControls/OrbelComboBox.h"
#include "Grid/OrbelVirtualColumn.h"
#include "LocaleFormat.h"
#include "MemTable.h"
#include "Seams.h"
#include "Shell/KalmoraScale.h"
#include "Variants.h"
#include "EditorEndToEnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

namespace CustomizedDocumentEndToEndTest {

// The seeded document opened by the tests here. Stored() binds this ID too, so a test that looks
// at another document needs a query of its own.
constexpr int DemoDocument = 60400;
// The unsigned demo document opens for editing when the user is this provider. Signed in as
// OtherProvider, the same document opens locked.
constexpr int DemoProvider = 221;
constexpr int OtherProvider = 222;
// The fields of the detail sets the tests make (none is in a design).
constexpr int Section = 60498, Table = 60495;

// One detail record; what a test leaves out reads as empty.
struct TDetailRow
{
    // A plain field keeps ATable 0 and ARow 0; a table cell gives both, and AField 0 in a table is
    // the row's description. The types used here decide the control: S becomes a text edit, M a
    // calendar edit, X a check box and RV a memo.
    TDetailRow(int ASection, const QString &ASectionLabel, int ATable, int AField, int ARow = 0,
               const QString &AType = QStringLiteral("S"), const QString &AValue = QString(),
               const QString &ASameLine = QStringLiteral("N"), const QString &AReadOnly = QStringLiteral("N"))
        : Section(ASection), SectionLabel(ASectionLabel), Table(ATable), Field(AField), Row(ARow), Type(AType),
          Value(AValue), SameLine(ASameLine), ReadOnly(AReadOnly)
    {
    }
    int Section;
    QString SectionLabel;
    int Table, Field, Row;
    QString Type, Value, SameLine, ReadOnly;
    QString Label = QStringLiteral("Caption");
};

// Builds in memory the kind of detail set that BuildBody lays out, so a test can state its
// sections, tables and rows without touching the design in the database. The caller owns the
// result and passes BuildBody a plain pointer, so it has to outlive that call.
std::unique_ptr<TMemTable> DetailSet(const QList<TDetailRow> &ARows)
{
    auto t = std::make_unique<TMemTable>();
    for (const char *name : {"SECTION_LABEL", "FIELD_TYPE", "FIELD_VALUE", "SAMELINE_AS_PREVIOUS", "READ_ONLY",
                             "FIELD_LABEL", "TABLE_CAPTION"})
        t->FieldDefs().Add(QLatin1String(name), ftString, 4000);
    for (const char *name : {"SECTION_ID", "TABLE_ID", "FIELD_ID", "ROW_ID"})
        t->FieldDefs().Add(QLatin1String(name), ftInteger);
    // The field definitions have to be complete before this line, since the data set is created
    // from them.
    t->CreateDataSet();
    for (const TDetailRow &r : ARows) {
        t->Append();
        // Writes one field of the record being appended, so it works only between Append and Post.
        const auto set = [&](const char *AName, const QVariant &AValue) {
            t->FieldByName(QLatin1String(AName))->SetValue(AValue);
        };
        set("SECTION_ID", r.Section);
        set("SECTION_LABEL", r.SectionLabel);
        set("TABLE_ID", r.Table);
        set("TABLE_CAPTION", QStringLiteral("Table"));
        set("FIELD_ID", r.Field);
        set("ROW_ID", r.Row);
        set("FIELD_TYPE", r.Type);
        set("FIELD_VALUE", r.Value);
        set("SAMELINE_AS_PREVIOUS", r.SameLine);
        set("READ_ONLY", r.ReadOnly);
        set("FIELD_LABEL", r.Label);
        t->Post();
    }
    // The appends leave the cursor on the last record; the set is handed over standing on its
    // first one.
    t->First();
    return t;
}

// Fixture for the customized document screen. A test first chooses the user with UserIs or
// ClinicianIs, then opens the document, because provider and rights belong to the session the form
// is opened in. Field and Control then reach into the laid-out body, TypeAtEnd enters text by key
// events, and Stored reads back what the save left in the database.
class CustomizedDocumentEndToEnd : public TEditorEndToEnd
{
protected:
    void SetUp() override { StartAsEditor(); }

    // Makes the administrator the given provider and starts a new session, so that the session
    // begins with that link. A failed assertion in here returns from this method only and does not
    // by itself end the calling test.
    void UserIs(int AProvider, QList<int> ARights)
    {
        AdminIsProvider(AProvider);
        ASSERT_NO_FATAL_FAILURE(SignInAfresh());
        Res->LoadSettings();
        // ARights is the method's own copy, so adding the editor's right leaves the caller's list
        // as it was.
        Rights(ARights << 10017);
    }

    // Signs in as a clinician who is AProvider and holds the document
    // editor's rights and ARights, at the main office only.
    void ClinicianIs(int AProvider, const QList<int> &ARights)
    {
        // Starts with the editor's own right; the loop gives each further right the same flags.
        QList<QPair<int, int>> rights{{10017, 0x8000 | 7}};
        for (const int r : ARights)
            rights << qMakePair(r, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignInAsClinician(rights, AProvider, false));
        Res->LoadSettings();
    }

    // The names and the values pair up by position, so {60400, false, 101} opens document 60400 as
    // an existing one of client 101. The condition at the end accepts the form only once it
    // reports the requested document as loaded. Callers check the result for null before using it.
    TKalmoraCustomizedDocumentModuleForm *Open(int ADocument)
    {
        return OpenLoadedEditor<TKalmoraCustomizedDocumentModuleForm>(
            *Manager, QStringLiteral("M_X_E"),
            {QStringLiteral("DocumentID"), QStringLiteral("NewDoc"), QStringLiteral("ClientID")},
            {ADocument, false, 101},
            [&](TKalmoraCustomizedDocumentModuleForm *AForm) { return AForm->LoadedDocumentID() == ADocument; });
    }

    // The field record of this ID and kind (the first when several).
    static TKalmoraCustomDocumentField *Field(TKalmoraCustomizedDocumentModuleForm *AForm, int AID,
                                              TKalmoraCustomDocumentField::TKind AKind =
                                                  TKalmoraCustomDocumentField::TKind::Field)
    {
        // The ID alone does not decide: a record with the right ID but another kind is passed
        // over, so sections and tables must be asked for by their kind. The form keeps the
        // ownership of the record returned.
        for (const auto &f : AForm->Fields())
            if (f->ID == AID && f->Kind == AKind)
                return f.get();
        return nullptr;
    }

    // Gives null both when the body has no such field and when its control is of another class, so
    // a non-null result also proves which control was built. It looks up plain fields only; a
    // table's grid is reached through Field with the kind Table.
    template <class T> static T *Control(TKalmoraCustomizedDocumentModuleForm *AForm, int AID)
    {
        TKalmoraCustomDocumentField *f = Field(AForm, AID);
        return f ? qobject_cast<T *>(f->Control.data()) : nullptr;
    }

    // Types at the end of an edit's text, as the user does.
    static void TypeAtEnd(TKCustomEdit *AEdit, const QString &AText)
    {
        // Keys must go to the inner window that does the editing when there is one, otherwise to
        // the edit itself. End comes first so that the text is added behind the existing value and
        // does not land at the caret's old place.
        QWidget *window = AEdit->EditWindow() ? AEdit->EditWindow() : AEdit;
        AEdit->setFocus();
        window->setFocus();
        QTest::keyClick(window, Qt::Key_End);
        QTest::keyClicks(window, AText);
    }

    // A value outside any table is stored under table -1 and row -1, although its detail record
    // carries 0 for both. Hence the defaults; a table cell needs all three arguments.
    QString Stored(int AField, int ATable = -1, int ARow = -1)
    {
        return Server
            .Scalar(QStringLiteral("SELECT FIELD_VALUE FROM CUSTOM_DOCUMENT_VALUE WHERE DOCUMENT_ID = ? AND FIELD_ID = ? "
                                   "AND TABLE_ID = ? AND ROW_ID = ?"),
                    {DemoDocument, AField, ATable, ARow})
            .toString();
    }

};

// Checks the flow of the body in exact pixels: where a line starts, how a same-line field
// continues it, and how the records of a table become rows and columns.
TEST_F(CustomizedDocumentEndToEnd, TheBodyFlowsLineByLineAndTablesTakeTheirColumnsFromTheFirstRow)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // The pixel figures hold at scale 1 only, so on another scale the test stops here instead of
    // reporting each position as wrong.
    ASSERT_DOUBLE_EQ(form->ScaleFactor(), 1.0) << "the positions below are at 96 dots per inch";
    const auto detail = DetailSet({
        {Section, QStringLiteral("History"), 0, 60491},
        {Section, QString(), 0, 60492, 0, QStringLiteral("S"), QString(), QStringLiteral("Y")},
        // A section with a blank heading: its same-line field continues the line.
        {60499, QStringLiteral("  "), 0, 60493, 0, QStringLiteral("S"), QString(), QStringLiteral("Y")},
        {60497, QStringLiteral("Range"), Table, 0, 1},
        {60497, QString(), Table, 60494, 1},
        {60497, QString(), Table, 60496, 1},
        {60497, QString(), Table, 0, 2},
        {60497, QString(), Table, 60494, 2},
        {60497, QString(), Table, 60496, 2},
        {60497, QString(), Table, 60490, 2}, // first met in the second row: no column
        {60497, QString(), Table, 0, 3},
        {60497, QString(), Table, 60494, 3},
    });
    // Lays out the made records in the open form, so the positions below come from them and not
    // from the seeded design.
    form->BuildBody(detail.get());
    using TKind = TKalmoraCustomDocumentField::TKind;
    const QRect heading = form->DocumentRect(Field(form, Section, TKind::Section)->Control);
    // The vertical figures follow from one another: the heading starts at 86 and is 23 high, which
    // ends it at 109. A gap of 10 puts the caption at 119, and the edit follows 15 below it at
    // 134.
    EXPECT_EQ(heading.topLeft(), QPoint(21, 86));
    EXPECT_EQ(heading.height(), 23);
    const TKalmoraCustomDocumentField *first = Field(form, 60491);
    EXPECT_EQ(form->DocumentRect(first->Caption).topLeft(), QPoint(21, 119));
    EXPECT_EQ(form->DocumentRect(first->Control).topLeft(), QPoint(21, 134));
    const TKalmoraCustomDocumentField *second = Field(form, 60492);
    const QRect firstEdit = form->DocumentRect(first->Control);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the edge and
    // 10 for the gap. The caption keeps the height of the line, 119.
    EXPECT_EQ(form->DocumentRect(second->Caption).topLeft(), QPoint(firstEdit.right() + 1 + 10, 119));
    // The label of two blanks counts as no heading. The heading's control exists but is hidden and
    // takes no line, which is why field 60493 still sits at height 119, to the right of 60492.
    EXPECT_TRUE(Field(form, 60499, TKind::Section)->Control->isHidden());
    EXPECT_EQ(form->DocumentRect(Field(form, 60493)->Caption).topLeft(),
              QPoint(form->DocumentRect(second->Control).right() + 1 + 10, 119));

    auto *grid = qobject_cast<TKGrid *>(Field(form, Table, TKind::Table)->Control.data());
    ASSERT_TRUE(grid);
    // Rows are counted by their ROW_ID, here 1, 2 and 3. The third has no record for field 60496
    // and is a row all the same.
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(form->DocumentRect(grid).height(), 97);
    EXPECT_EQ(grid->Columns()->Count(), 3) << "the description and the two fields of the first row";
    // The place in this list is the grid's column number: column 0 holds the description (field
    // 0), column 1 field 60494 and column 2 field 60496.
    EXPECT_EQ(Field(form, Table, TKind::Table)->ColumnFields, (QList<int>{0, 60494, 60496}));
    EXPECT_TRUE(form->ModifiedFields().isEmpty()) << "filling the controls changes nothing";
}

// A text pasted into a table's text cell takes at most the 4000 characters a
// document value stores, as the body's edits do.
TEST_F(CustomizedDocumentEndToEnd, ATablesTextCellTakesNoMoreThanAValueStores)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // Two records with the same ROW_ID make one row: the description in column 0 and the text cell
    // in column 1, the one edited below.
    const auto detail = DetailSet({{Section, QStringLiteral("Range"), Table, 0, 1},
                                   {Section, QString(), Table, 60494, 1, QStringLiteral("S")}});
    form->BuildBody(detail.get());
    auto *grid = qobject_cast<TKGrid *>(Field(form, Table, TKalmoraCustomDocumentField::TKind::Table)->Control.data());
    ASSERT_TRUE(grid);
    // The form has to be visible, as the cell's editor needs the keyboard focus to take the paste.
    form->show();
    grid->setFocus();
    grid->SetCurrentRow(0);
    grid->SetCurrentColumn(1);
    // The column comes first and the row second, so this opens the text cell of the first row.
    grid->EditCell(1, 0, true);
    TKCustomEdit *editor = grid->InplaceEdit();
    ASSERT_TRUE(editor);
    // 100 characters more than the limit, so an edit without a limit would show 4100 below.
    QApplication::clipboard()->setText(QString(4100, u'k'));
    editor->EditWindow()->setFocus();
    // Ctrl+V is sent as a real key press with its control character 0x16, so the text takes the
    // user's way through the editor. Setting the text from code would not show that pasting is
    // limited.
    QTest::sendKeyEvent(QTest::Press, editor->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, editor->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    EXPECT_EQ(editor->Text().size(), 4000);
}

// Works on the demo document's own body, without BuildBody, so the controls checked are those the
// form built while loading.
TEST_F(CustomizedDocumentEndToEnd, ListsCalendarsAndTablesOfTheBodyWearTheDocumentsColours)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // One colour shared by the drop-down lists, the calendar and the table's list column; a change
    // of the scheme has to reach all of them.
    const TColor list = 11305310;
    auto *side = Control<TKComboBox>(form, 60319);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->ItemHighlightColor(), list);
    EXPECT_EQ(side->DropdownBorderColor(), list);
    EXPECT_EQ(side->ItemHeight(), 18);
    auto *onset = Control<TKCalendarEdit>(form, 60321);
    ASSERT_TRUE(onset);
    EXPECT_EQ(onset->CalendarColors().TitleBackColor, list);
    EXPECT_EQ(onset->CalendarColors().SelectedBackColor, list);
    auto *grid = qobject_cast<TKGrid *>(Field(form, 60330, TKalmoraCustomDocumentField::TKind::Table)->Control.data());
    ASSERT_TRUE(grid);
    // The grid points to the form's shared style object, so the cell colours checked on gstTables
    // next are those this grid uses.
    EXPECT_EQ(grid->Style(), form->gstTables);
    EXPECT_EQ(form->gstTables->FocusedCellColor(), TColor(6968908));
    EXPECT_EQ(form->gstTables->FocusedCellTextColor(), clHighlightText);
    // Columns count from 0, so this is the third one. The cast gives null if the column is not a
    // drop-down, and the assertion then stops the test before its colours are read.
    auto *feel = dynamic_cast<TKComboBoxColumn *>(grid->Columns()->GetItem(2));
    ASSERT_TRUE(feel) << "end feel is a drop-down column";
    EXPECT_EQ(feel->DropDownHighlightColor, list);
    EXPECT_EQ(feel->DropDownBorderColor, list);
    EXPECT_EQ(feel->ItemHeight(), 18);
}

// The area's minimum width depends on the screen's width and on the room in the parent, of which
// the notes keep 168 pixels.
TEST_F(CustomizedDocumentEndToEnd, TheDocumentAreaTakesThePagesWidthOnAWideScreenAndLeavesTheNotesTheirRoom)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // The page's own preferred width plus 32 and 41 pixels beside it. It is taken from the form at
    // run time, so a change of the page's design does not break the cases.
    const int wanted = 32 + form->pnlPage->sizeHint().width() + 41;
    // A parent of -1 stands for no width given, and then the full width is asked for. With wanted
    // + 168 both parts just fit. With wanted + 100 the notes still keep their 168, so the document
    // area gets 68 less than it wants.
    const struct
    {
        const char *What;
        int Screen, Parent, Width;
    } cases[] = {
        {"a screen of 1024 pixels keeps its layout", 1024, -1, 0},
        {"after a build on a wide screen", 1280, -1, wanted},
        {"shown with room for the notes", 1280, wanted + 168, wanted},
        {"shown in a narrower window", 1280, wanted + 100, wanted + 100 - 168},
    };
    for (const auto &c : cases) {
        // Each case starts from no minimum, so a width left by the case before cannot make the
        // next one pass.
        form->sbxPage->setMinimumWidth(0);
        form->FitDocumentArea(c.Screen, c.Parent);
        EXPECT_EQ(form->sbxPage->minimumWidth(), c.Width) << c.What;
    }
    form->sbxPage->setMinimumWidth(0);
}

// At 144 dots per inch every distance of the layout grows by half.
TEST_F(CustomizedDocumentEndToEnd, TheLayoutsDistancesFollowTheFormsScale)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // The override lasts as long as this object, so it needs a name and must stand before
    // BuildBody, which is the call that has to see the scale of 1.5.
    const TSeamOverride scale(KalmoraScale::ScaleSeam, std::function<double(const QWidget *)>([](const QWidget *) {
                                  return 1.5;
                              }));
    const auto detail = DetailSet({{Section, QStringLiteral("History"), 0, 60491}});
    form->BuildBody(detail.get());
    using TKind = TKalmoraCustomDocumentField::TKind;
    const QRect heading = form->DocumentRect(Field(form, Section, TKind::Section)->Control);
    // The distances of the unscaled layout times 1.5, with halves rounded up: 21 gives 31.5 and so
    // 32, 86 gives 129, and the height 23 gives 34.5 and so 35.
    EXPECT_EQ(heading.topLeft(), QPoint(32, 129));
    EXPECT_EQ(heading.height(), 35);
    const TKalmoraCustomDocumentField *first = Field(form, 60491);
    const QRect caption = form->DocumentRect(first->Caption);
    // Each distance is rounded by itself and then added: the heading's top 129, its height 35 and
    // the gap of 10 grown to 15 make 179. The 15 between caption and edit becomes 22.5 and so 23.
    EXPECT_EQ(caption.topLeft(), QPoint(32, 129 + 35 + 15));
    EXPECT_EQ(form->DocumentRect(first->Control).topLeft(), caption.topLeft() + QPoint(0, 23));
}

// Changes one value of each kind and compares the stored text. A date is stored differently inside
// and outside a table, text is trimmed, and one edited cell sends its whole table.
TEST_F(CustomizedDocumentEndToEnd, SavingSendsEachChangedValueInItsOwnFormat)
{
    // The format settings are shared by the whole program, so a copy is kept and put back when the
    // test ends, also when an assertion leaves it early.
    const TFormatSettings saved = FormatSettings();
    const TFinally restore{[saved] { SetFormatSettings(saved); }};
    // The dates of the table cells are stored as they are displayed, so the expected 10/17/2023
    // depends on this setting.
    SetFormatSettings(DisplayFormatCases::UnitedStates());
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // One field for each kind of control: an empty date, a ticked box, a read-only text and a rich
    // text.
    QList<TDetailRow> rows{
        {Section, QStringLiteral("Saving"), 0, 60491, 0, QStringLiteral("M")},
        {Section, QString(), 0, 60492, 0, QStringLiteral("X"), QStringLiteral("Y")},
        {Section, QString(), 0, 60493, 0, QStringLiteral("S"), QStringLiteral("kept"), QStringLiteral("N"),
         QStringLiteral("Y")},
        {Section, QString(), 0, 60490, 0, QStringLiteral("RV"), QStringLiteral("{\\rtf1\\ansi Knee {\\b hurts}}")},
    };
    // Both rows get the same content, but only the first is edited later. The second shows what
    // happens to a row nobody touched.
    for (const int row : {60496, 60497}) {
        rows << TDetailRow{Section, QString(), Table, 0, row, QStringLiteral("S"), QStringLiteral("Row")};
        rows << TDetailRow{Section, QString(), Table, 60480, row, QStringLiteral("S"), QStringLiteral(" a ")};
        rows << TDetailRow{Section, QString(), Table, 60481, row, QStringLiteral("X"), QStringLiteral("Y")};
        rows << TDetailRow{Section, QString(), Table, 60482, row, QStringLiteral("M"), QStringLiteral("45216")};
    }
    const auto detail = DetailSet(rows);
    form->BuildBody(detail.get());

    auto *date = Control<TKCalendarEdit>(form, 60491);
    ASSERT_TRUE(date);
    date->SetAsDate(QDate(2023, 10, 17));
    date->ChangeValue(date->AsValue());
    // The box starts ticked from its value Y, so one click turns it to N.
    Control<QCheckBox>(form, 60492)->click();
    auto *kept = Control<TKTextEdit>(form, 60493);
    EXPECT_TRUE(kept->ReadOnly());
    // Setting the value from code gets past the edit's read-only state, which stops the user's
    // typing only. The save itself must therefore leave the field out.
    kept->ChangeValue(QStringLiteral("changed"));
    auto *memo = Control<TKMemo>(form, 60490);
    ASSERT_TRUE(memo) << "rich text is edited as plain text";
    EXPECT_EQ(memo->AsValue().trimmed(), QStringLiteral("Knee hurts"));
    // The blank at the end is there on purpose: the stored text is expected without it.
    memo->ChangeValue(QStringLiteral("Knee hurts less "));
    auto *grid = qobject_cast<TKGrid *>(Field(form, Table, TKalmoraCustomDocumentField::TKind::Table)->Control.data());
    ASSERT_TRUE(grid);
    grid->SetCells(1, 0, QStringLiteral("b"));
    // Setting a cell from code is not a user's edit, so the handler that runs after an edit is
    // called by hand; it tells the form that the table changed.
    grid->OnAfterEdit(grid, 1, 0, QStringLiteral("b"));
    EXPECT_TRUE(form->actSave->Execute());

    // Outside a table a date is stored as its day number. Counted from 30 December 1899, 17
    // October 2023 is day 45216.
    EXPECT_EQ(Stored(60491), QStringLiteral("45216"));
    EXPECT_EQ(Stored(60492), QStringLiteral("N"));
    // The query names no document, so it shows that the field was not written to this or any other
    // one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOM_DOCUMENT_VALUE WHERE FIELD_ID = 60493")).toInt(),
              0)
        << "a read-only value is never sent";
    EXPECT_EQ(Stored(60490), QStringLiteral("Knee hurts less"));
    // Two rows of three fields make six values. The descriptions (field 0) are only shown and are
    // not stored.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOM_DOCUMENT_VALUE WHERE DOCUMENT_ID = ? AND "
                                           "TABLE_ID = ?"),
                            {DemoDocument, Table})
                  .toInt(),
              6);
    // The edited cell holds b, and the untouched row shows a without its blanks. The day number
    // 45216 given for the date cells arrives as the displayed date.
    const struct
    {
        int Field, Row;
        const char *Value;
    } cells[] = {{60480, 60496, "b"},  {60480, 60497, "a"},         {60481, 60496, "Y"},
                 {60481, 60497, "Y"}, {60482, 60496, "10/17/2023"}, {60482, 60497, "10/17/2023"}};
    for (const auto &c : cells)
        EXPECT_EQ(Stored(c.Field, Table, c.Row), QLatin1String(c.Value)) << c.Field << " " << c.Row;
    EXPECT_TRUE(form->ModifiedFields().isEmpty());
    EXPECT_FALSE(form->IsModified());
}

// Locks the document in three ways and checks that its inputs refuse the user, and that a value
// changed from code is still not sent.
TEST_F(CustomizedDocumentEndToEnd, ASignedOrAnotherProvidersDocumentIsReadOnlyAndSendsNothing)
{
    // Looks at the kind of control, as each shows its lock differently. Headings and labels match
    // no branch and are not counted.
    const auto readOnlyEverywhere = [](TKalmoraCustomizedDocumentModuleForm *AForm) {
        int inputs = 0;
        for (const auto &f : AForm->Fields()) {
            QWidget *c = f->Control;
            if (auto *edit = qobject_cast<TKCustomEdit *>(c)) {
                EXPECT_TRUE(edit->ReadOnly()) << f->ID;
                ++inputs;
            } else if (auto *box = qobject_cast<QCheckBox *>(c)) {
                // A Qt check box has no read-only state, so a locked one is disabled.
                EXPECT_FALSE(box->isEnabled()) << f->ID;
                ++inputs;
            } else if (auto *grid = qobject_cast<TKGrid *>(c)) {
                EXPECT_TRUE(grid->ReadOnly) << f->ID;
                ++inputs;
            }
        }
        // Without this count a body that failed to build would pass, since no input would have
        // been looked at.
        EXPECT_GT(inputs, 5);
    };
    // A missing secondary status also means no co-provider. The overall status written is the
    // secondary letter where there is one, otherwise the primary: the second case gives U, C and
    // C.
    const struct
    {
        const char *What;
        int Provider;
        const char *Primary, *Secondary;
    } cases[] = {{"signed by the provider", DemoProvider, "C", nullptr},
                 {"signed by the co-provider", DemoProvider, "U", "C"},
                 {"another provider's", OtherProvider, "X", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Sets all four columns each time, so nothing of the case before is left in the document.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS_PRIMARY = ?, STATUS_SECONDARY = ?, CO_PROVIDERID = ?, "
                                   "STATUS = ? WHERE ID = ?"),
                    {QLatin1String(c.Primary), c.Secondary ? QVariant(QLatin1String(c.Secondary)) : QVariant(),
                     c.Secondary ? QVariant(OtherProvider) : QVariant(),
                     QLatin1String(c.Secondary ? c.Secondary : c.Primary), DemoDocument});
        // A new session for each case, as the last one needs another provider than the first two.
        UserIs(c.Provider, {});
        TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->Locked());
        readOnlyEverywhere(form);
        const QString before = Stored(60317);
        // The lock stops typing, not a change made from code, so this tests that the save itself
        // holds back a locked document's values.
        Control<TKTextEdit>(form, 60317)->ChangeValue(QStringLiteral("typed anyway"));
        form->ApplyChanges();
        EXPECT_EQ(Stored(60317), before);
    }
}

// A clinician without the right to other providers' documents picks another
// provider on her own document: the page stays open, the pick can be taken
// back, and the save stores what she typed with the document.
TEST_F(CustomizedDocumentEndToEnd, PickingAnotherProviderKeepsThePageOpenAndTheTypedValuesAreSaved)
{
    ASSERT_NO_FATAL_FAILURE(ClinicianIs(DemoProvider, {}));
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    ASSERT_FALSE(form->Locked());
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    // Worked out before the keys are sent, so the stored text is compared with what should have
    // been typed and not with whatever the edit took.
    const QString typed = complaint->AsValue() + QStringLiteral(" worse at night");
    TypeAtEnd(complaint, QStringLiteral(" worse at night"));
    // Chooses a provider through the drop-down list as the user does. Assertions need a function
    // without a result and leave only this lambda, so each call is wrapped to stop the test as
    // well.
    const auto pick = [form](int AProvider) {
        TKComboBox *box = form->cbxPrimaryProviders;
        box->DropDown();
        ASSERT_TRUE(box->DropDownList());
        const TStrings *shown = box->DropDownList()->Items();
        int row = 0;
        // The entries end in the provider's ID after an equals sign. Searching with that sign
        // keeps 221 from matching an entry that ends in 1221.
        while (row < shown->Count() && !shown->Strings(row).endsWith(QLatin1Char('=') + QString::number(AProvider)))
            ++row;
        ASSERT_LT(row, shown->Count()) << shown->Text().toStdString();
        box->DropDownList()->SetItemIndex(row);
        box->AcceptListSelection();
        ASSERT_EQ(box->AsInteger(), AProvider);
    };
    ASSERT_NO_FATAL_FAILURE(pick(OtherProvider));

    EXPECT_FALSE(form->Locked()) << "a pick not yet saved locks nothing";
    EXPECT_FALSE(complaint->ReadOnly());
    EXPECT_TRUE(form->cbxPrimaryProviders->isEnabled()) << "the pick can be taken back";
    // Going back and then forth again shows that the pick can be changed freely until it is saved;
    // the last choice is the one that counts.
    ASSERT_NO_FATAL_FAILURE(pick(DemoProvider));
    ASSERT_NO_FATAL_FAILURE(pick(OtherProvider));
    EXPECT_TRUE(form->actSave->Execute());

    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM DOCUMENT WHERE ID = ?"), {DemoDocument}).toInt(),
              OtherProvider);
    // Changing the provider and the typed value belong to one save, so the value must not be
    // dropped because the document now belongs to someone else.
    EXPECT_EQ(Stored(60317), typed.trimmed()) << "the typed value went with the save";
    EXPECT_FALSE(form->IsModified());
}

// On a new document the save refuses another provider: the clinician puts
// her own back and the save then stores what she typed.
TEST_F(CustomizedDocumentEndToEnd, OnANewDocumentAnotherProvidersPickIsRefusedAndCanBeTakenBack)
{
    // Opens the form directly, because Open() always passes false for NewDoc and this rule
    // concerns new documents. The data is still that of the demo document.
    ASSERT_NO_FATAL_FAILURE(ClinicianIs(DemoProvider, {}));
    auto *form = OpenLoadedEditor<TKalmoraCustomizedDocumentModuleForm>(
        *Manager, QStringLiteral("M_X_E"), {QStringLiteral("DocumentID"), QStringLiteral("NewDoc"), QStringLiteral("ClientID")},
        {DemoDocument, true, 101},
        [&](TKalmoraCustomizedDocumentModuleForm *AForm) { return AForm->LoadedDocumentID() == DemoDocument; });
    ASSERT_TRUE(form);
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    TypeAtEnd(complaint, QStringLiteral(" worse at night"));
    // Read back after the typing, so it is what the edit really holds; it must be the same after
    // the refused save.
    const QString typed = complaint->AsValue();
    TKComboBox *box = form->cbxPrimaryProviders;
    const auto pick = [box](int AProvider) {
        box->DropDown();
        ASSERT_TRUE(box->DropDownList());
        const TStrings *shown = box->DropDownList()->Items();
        int row = 0;
        while (row < shown->Count() && !shown->Strings(row).endsWith(QLatin1Char('=') + QString::number(AProvider)))
            ++row;
        ASSERT_LT(row, shown->Count());
        box->DropDownList()->SetItemIndex(row);
        box->AcceptListSelection();
    };
    ASSERT_NO_FATAL_FAILURE(pick(OtherProvider));
    form->ApplyChanges();
    // The refusal comes as a balloon hint. The checks after it matter as much: the text is kept,
    // the edit can still be typed in and the provider list is open for a correction.
    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allow to create/modify documents for other providers."));
    EXPECT_EQ(complaint->AsValue(), typed);
    EXPECT_FALSE(complaint->ReadOnly());
    ASSERT_TRUE(box->isEnabled()) << "the clinician can put her own provider back";
    ASSERT_NO_FATAL_FAILURE(pick(DemoProvider));
    // The second attempt succeeds with no retyping, so the refused one must have left the value
    // marked as changed.
    EXPECT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Stored(60317), typed.trimmed());
    EXPECT_FALSE(form->IsModified());
}

// A typed body value is a change of the screen like any other: when the
// server refuses it (the document was signed meanwhile) the save says so,
// nothing that needs the save first goes ahead, and the value stays typed.
TEST_F(CustomizedDocumentEndToEnd, ARefusedBodyValueStaysPendingAndStopsWhatNeedsTheSave)
{
    ASSERT_NO_FATAL_FAILURE(ClinicianIs(DemoProvider, {22601}));
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    const QString before = Stored(60317);
    TypeAtEnd(complaint, QStringLiteral(" worse at night"));
    const QString typed = complaint->AsValue();
    EXPECT_TRUE(form->IsModified()) << "the typed value waits to be saved";
    // The widget's state may be older than the typing. Only when it says disabled does the right
    // side run: it refreshes the action first and then asks the action itself.
    EXPECT_TRUE(form->actSave->isEnabled() || (form->actSave->Update(), form->actSave->Enabled()));
    // Signs the document behind the open form, which still takes it for unsigned. The refusal
    // therefore has to come from the server and not from the form's own lock.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS_PRIMARY = 'C', STATUS = 'C' WHERE ID = ?"), {DemoDocument});

    EXPECT_FALSE(form->SendChanges()) << "the send before signing or the assistant fails";
    EXPECT_FALSE(Res->Shown.isEmpty()) << "the user is told";
    Res->Shown.clear();
    EXPECT_EQ(Stored(60317), before);
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(complaint->AsValue(), typed);
    // The list holds the form's own field records, so finding this pointer shows that this very
    // field waits to be sent again.
    EXPECT_TRUE(form->ModifiedFields().contains(Field(form, 60317)));
}

// Two reasons can make a field read-only, its own record and the lock of the page. Lifting the
// second must not lift the first.
TEST_F(CustomizedDocumentEndToEnd, ReadOnlyValuesStayReadOnlyWhenThePageIsUnlocked)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    auto *name = Control<TKTextEdit>(form, 60310); // the client's first name, from his record
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(name && complaint);
    // Locks first and unlocks second, as the unlocking is the step that could open a field which
    // must stay closed.
    for (const bool locked : {true, false}) {
        form->SetDocumentReadOnly(locked);
        EXPECT_TRUE(name->ReadOnly()) << locked;
        EXPECT_EQ(complaint->ReadOnly(), locked);
    }
}

TEST_F(CustomizedDocumentEndToEnd, CompletingWithoutTodaysGoalsIsRefusedWhenThePracticeRequiresThem)
{
    UserIs(DemoProvider, {22601});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    Res->GlobalSettings()->SetRequiredTodayGoals(true);
    // Switches the practice setting off again when the test ends, also after a failed check, so it
    // does not reach beyond this test.
    const TFinally off{[this] { Res->GlobalSettings()->SetRequiredTodayGoals(false); }};
    // The pick alone starts the completion, with no separate save, so the message must be there
    // directly after it.
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    // Compares the whole list, so a second message would fail as well as a missing one.
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Today's goal(s) must be entered in order to complete the "
                                                     "document.|")});
    Res->Shown.clear();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM DOCUMENT WHERE ID = ?"), {DemoDocument}).toString(),
              QStringLiteral("X"));
}

TEST_F(CustomizedDocumentEndToEnd, PrintOpensTheDocumentListAndTheAssistantWaitsWhileUnsigned)
{
    // Has to live until the print action has run, as it stands in for the print screen that the
    // action opens.
    const TDocumentPrintStandInScope printScreen;
    // The update below changes nothing without a record for this user. The insert makes one where
    // it is missing and leaves an existing one alone.
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {FAdmin});
    Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET AI_ENABLED = 'Y' WHERE USERID = ?"), {FAdmin});
    UserIs(DemoProvider, {32170});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // The actions work out their enabled state in Update, so it is called before the state is
    // read.
    for (TCustomAction *a : {form->actScrivoMic, form->actTranscripts, form->actPrint})
        a->Update();
    EXPECT_TRUE(form->actScrivoMic->Enabled());
    EXPECT_TRUE(form->actTranscripts->Enabled());
    ASSERT_TRUE(form->actPrint->Execute());
    auto *print = qobject_cast<TDocumentPrintStandIn *>(Manager->ActiveModule());
    ASSERT_TRUE(print);
    EXPECT_EQ(print->Documents, QStringLiteral("60400=60300"));
    EXPECT_EQ(print->IncidentID, 301);
    EXPECT_EQ(print->ClientID, 101);

    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS = 'C', STATUS_PRIMARY = 'C' WHERE ID = ?"), {DemoDocument});
    // The document was signed in the database only, so it is opened again for the form to learn of
    // it.
    form = Open(DemoDocument);
    ASSERT_TRUE(form);
    form->actScrivoMic->Update();
    EXPECT_FALSE(form->actScrivoMic->Enabled());
}

// Printed as the user prints it, the document shows its values and tables
// and leaves out a blank field marked so and the blank rows of a table that
// hides them.
TEST_F(CustomizedDocumentEndToEnd, ThePrintedDocumentLeavesOutWhatItsDesignHidesWhenBlank)
{
    // Both fields are marked, but only 60321 is blank. The complaint in 60317 has a value and must
    // still be printed, which shows that the mark alone hides nothing.
    Server.Exec(QStringLiteral("UPDATE FIELDS SET DO_NOT_PRINT_IFBLANK = 'Y' WHERE ID IN (60321, 60317)"));
    Server.Exec(QStringLiteral("UPDATE TABLES SET SHOW_BLANKS = 'N' WHERE ID = 60330"));
    // A history longer than a printed line goes on in the lines after it.
    const QString history = QStringLiteral(
        "Pain began two weeks ago while climbing a ladder at work. It is worse going down stairs and when kneeling. "
        "Ice and rest help a little. No locking or giving way reported. Sleep is disturbed when turning onto the "
        "right side at night.");
    Server.Exec(QStringLiteral("UPDATE CUSTOM_DOCUMENT_VALUE SET FIELD_VALUE = ? WHERE DOCUMENT_ID = ? AND FIELD_ID = "
                               "60318"),
                {history, DemoDocument});
    UserIs(DemoProvider, {32170});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    const QTemporaryDir dir;
    const QString printed = DocumentPrintToPdf::PrintToPdf(*Manager, form, dir);
    // A table row is looked for as its cells in order with a blank between them. An empty cell
    // adds nothing, so the extension without an end feel reads "Extension -5 Yes".
    for (const char *shown : {"Knee Assessment", "Chief complaint", "Knee pain", "History of the present condition",
                              "Range of motion",
                              "Movement Degrees End feel Painful", "Flexion 110 Firm", "Extension -5 Yes"})
        EXPECT_TRUE(printed.contains(QLatin1String(shown))) << shown << "\n" << printed.toStdString();
    // The text is searched in one piece, so a word lost or cut where the printed line wraps would
    // fail here.
    EXPECT_TRUE(printed.contains(history)) << printed.toStdString();
    // The first is the caption of the blank marked field, the second the description of a blank
    // table row. Neither may be printed, not even without its value.
    for (const char *left : {"Date of onset", "Hyperextension"})
        EXPECT_FALSE(printed.contains(QLatin1String(left))) << left;
}

// Findings typed and then signed at once, as a clinician finishes a
// document: what was on screen goes with the signature, so the signed
// document holds it and prints it.
TEST_F(CustomizedDocumentEndToEnd, FindingsTypedBeforeCompleteSignedAreStoredAndPrinted)
{
    UserIs(DemoProvider, {22601, 32170});
    Res->AnswerQuestions = true; // the attestation
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    // The text is neither saved nor is the edit left before the status is picked, so the signing
    // has to collect it by itself.
    TypeAtEnd(complaint, QStringLiteral(" when kneeling"));
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));

    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM DOCUMENT WHERE ID = ?"), {DemoDocument}).toString(),
              QStringLiteral("C"));
    EXPECT_EQ(Stored(60317), QStringLiteral("Knee pain when kneeling"));
    // The order inside the signing counts: a document already locked sends no values, so the text
    // has to go out before the lock.
    EXPECT_TRUE(form->Locked());
    EXPECT_FALSE(form->IsModified()) << "the signed document holds nothing more to send, its status letter included";
    const QTemporaryDir dir;
    const QString printed = DocumentPrintToPdf::PrintToPdf(*Manager, form, dir);
    EXPECT_TRUE(printed.contains(QStringLiteral("Knee pain when kneeling"))) << printed.toStdString();
    // Asked again after the print, since printing may send pending changes first and must find
    // none here.
    EXPECT_EQ(Stored(60317), QStringLiteral("Knee pain when kneeling")) << "printing sends nothing more";
}

// "Customize Progress Notes/Documentations..." closing with OK reloads the
// document: the value typed before is sent first, so it is shown again and
// stored, and the document's other values are as they were.
TEST_F(CustomizedDocumentEndToEnd, TheDocumentationSettingsClosingWithOKKeepATypedValue)
{
    UserIs(DemoProvider, {});
    // The inner query fixes the order, so two readings of the same values give the same text. In
    // SQL a null joined to a text gives null, which GROUP_CONCAT skips; COALESCE turns it into an
    // empty text, so a value lost or emptied stays visible as its ID.
    const QString others = QStringLiteral(
        "SELECT GROUP_CONCAT(FIELD_ID || '=' || COALESCE(FIELD_VALUE, ''), '|') FROM (SELECT * FROM "
        "CUSTOM_DOCUMENT_VALUE WHERE DOCUMENT_ID = ? AND FIELD_ID <> 60317 ORDER BY FIELD_ID, TABLE_ID, ROW_ID)");
    // Read before the form is opened, so a change made by the loading itself would show up too.
    const QString othersBefore = Server.Scalar(others, {DemoDocument}).toString();
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    TypeAtEnd(complaint, QStringLiteral(" at night"));
    form->sbxPage->setFocus();
    // As the main window tells the screen when the dialog closed with OK.
    form->EventOccurred(40020, 1);
    // Lets events that are still queued run, so the checks look at the document after its reload.
    QApplication::processEvents();
    EXPECT_EQ(Stored(60317), QStringLiteral("Knee pain at night"));
    // The reload builds the body anew, so the edit is looked up again and the old pointer is not
    // used any more.
    complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    EXPECT_EQ(complaint->AsValue(), QStringLiteral("Knee pain at night"));
    EXPECT_FALSE(form->IsModified());
    EXPECT_EQ(Server.Scalar(others, {DemoDocument}).toString(), othersBefore);
}

// As a user does it: open the demo document, type into a field, save, and
// find the value again when the document is opened anew.
TEST_F(CustomizedDocumentEndToEnd, AnEditedValueOfTheDemoDocumentSavesAndReloads)
{
    UserIs(DemoProvider, {});
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    // At the smaller screen the pictures are checked at: narrower, the bar
    // shares too little width for the provider's name.
    SaveShot(form->window(), "customized-document", QSize(1366, 768));
    auto *complaint = Control<TKTextEdit>(form, 60317);
    ASSERT_TRUE(complaint);
    // The demo value the other tests build on; they expect this text with their own words added.
    EXPECT_EQ(complaint->AsValue(), QStringLiteral("Knee pain"));
    TypeAtEnd(complaint, QStringLiteral(" on stairs"));
    // Moves the focus off the edit, so its value counts as finished, as when the user goes on to
    // the Save button.
    form->sbxPage->setFocus();
    ASSERT_FALSE(form->ModifiedFields().isEmpty());
    form->actSave->Update();
    EXPECT_TRUE(form->actSave->Enabled());
    ASSERT_TRUE(form->actSave->Execute());
    EXPECT_EQ(Stored(60317), QStringLiteral("Knee pain on stairs"));

    form->Module()->Update();
    // The text is read from a newly opened document, so it comes from the database and not from
    // the edit it was typed into.
    form = Open(DemoDocument);
    ASSERT_TRUE(form);
    EXPECT_EQ(Control<TKTextEdit>(form, 60317)->AsValue(), QStringLiteral("Knee pain on stairs"));
    auto *grid = qobject_cast<TKGrid *>(Field(form, 60330, TKalmoraCustomDocumentField::TKind::Table)->Control.data());
    ASSERT_TRUE(grid);
    // The column is given first and the row second: column 0 is the row's description and column 1
    // its first value.
    EXPECT_EQ(grid->GetCells(0, 0), QStringLiteral("Flexion"));
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("110"));
}

// Right after signing, every input of the open customized document (its
// findings among them) takes no key: Delete, Backspace and typing leave
// nothing to save, Save goes through and the screen closes; the stored
// document and its values are those signed.
TEST_F(CustomizedDocumentEndToEnd, ASignedCustomizedDocumentTakesNoKeyInAnyFieldAndClosesFreely)
{
    UserIs(DemoProvider, {22601, 32170});
    Res->AnswerQuestions = true; // the attestation
    TKalmoraCustomizedDocumentModuleForm *form = Open(DemoDocument);
    ASSERT_TRUE(form);
    int tried = 0;
    // Proves that the probe works: if it found no input here, the empty result after signing would
    // mean nothing. The keys it sends may change values, so the later comparisons start from the
    // state at signing and not from the demo data.
    EXPECT_FALSE(InputsTakingKeys(form, tried).isEmpty()) << "the unsigned document takes the keys";
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    ASSERT_EQ(
        Server.Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM DOCUMENT WHERE ID = ?"), {DemoDocument}).toString(),
        QStringLiteral("C"));
    const QString values = QStringLiteral("SELECT GROUP_CONCAT(FIELD_ID || '=' || COALESCE(FIELD_VALUE, ''), '|') FROM "
                                          "CUSTOM_DOCUMENT_VALUE WHERE DOCUMENT_ID = ?");
    // The image of the record is taken after signing and before any further key, so whatever the
    // keys, the save or the closing change will differ from it.
    const QString signedRow = RowImage(Server, QStringLiteral("DOCUMENT"), DemoDocument);
    const QString signedValues = Server.Scalar(values, {DemoDocument}).toString();
    const QStringList taken = InputsTakingKeys(form, tried);
    std::printf("inputs of the signed customized document tried: %d\n", tried);
    EXPECT_TRUE(taken.isEmpty()) << "inputs that took a key: " << taken.join(QStringLiteral(", ")).toStdString();
    // With nothing to send the call still has to report success, as a failure would keep the user
    // from leaving the screen.
    EXPECT_TRUE(form->SendChanges());
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Close();
    // Closing may finish through queued events, so they run before the active module is asked for.
    QCoreApplication::processEvents();
    // The old pointer is only compared and not used, as the module may be gone by now.
    EXPECT_NE(Manager->ActiveModule(), module) << "the screen closes";
    EXPECT_EQ(RowImage(Server, QStringLiteral("DOCUMENT"), DemoDocument), signedRow);
    EXPECT_EQ(Server.Scalar(values, {DemoDocument}).toString(), signedValues);
}

} // namespace CustomizedDocumentEndToEndTest
