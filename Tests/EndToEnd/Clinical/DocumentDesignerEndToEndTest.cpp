// The designer of customized documents against the development server and
// its demo design "Knee Assessment": the four lists from the menu, new rows'
// defaults, the delete question, the field list's order and searches, the
// caption button, and composing a document name in its dialog.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/ModalSteps.h"

#include "Clinical/KalmoraCustomDocumentLists.h"
#include "Clinical/KalmoraDocumentDesignDialogs.h"
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Seams.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraScale.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace DocumentDesignerEndToEndLocal {

// Keeps the designer's writing calls, "Function(argument, ...)", in the order sent.
class TRecordingResources : public TEndToEndResources
{
public:
    // Holds the calls across dialogs until a test clears it, so a test that lays a table out twice
    // empties it in between.
    QStringList Calls;
    using TEndToEndResources::CallFunc;
    // Notes the call before passing it on, so one the server refuses is listed as well. Declaring
    // this overload would hide the base's others, which is why the using line above brings them
    // back.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override
    {
        // Only these three functions are noted. Reads pass through unlisted, so an empty list
        // means that none of these writes was sent.
        static const QStringList writes{QStringLiteral("ArchiveRecord"), QStringLiteral("SetTableRow"),
                                        QStringLiteral("SetupTableField")};
        if (writes.contains(AFunc)) {
            QStringList args;
            for (const QVariant &a : Args)
                args << a.toString();
            // Arguments are joined by bare commas, as in "SetTableRow(31,7,Extension)"; a text
            // that itself holds a comma would look like two arguments.
            Calls << AFunc + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return TEndToEndResources::CallFunc(AServiceName, AFunc, Args);
    }
};

// Signs in through the recording resources and opens the design lists by module name. The tests
// change a list or a dialog, then compare the stored rows, the questions asked or the calls sent.
class DocumentDesignerEndToEnd : public TClientEndToEnd
{
protected:
    // Each entry is "Title|Instruction|Content"; an empty content still leaves its closing bar.
    QStringList Asked;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        Server.SetPrivilege(admin, 1, 10032, 0x8000 | 7);
        // Calls() casts Res to TRecordingResources unchecked, so the object handed over here has
        // to be of that type.
        ASSERT_NO_FATAL_FAILURE(
            SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, false, std::make_unique<TRecordingResources>()));
        GlobalSettings()->SetEMR(true);
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            // Questions titled "Confirmation" are answered Yes, other messages OK, so no dialog
            // waits for a user.
            return int(d.Title() == QLatin1String("Confirmation") ? mrYes : mrOk);
        };
    }

    TKalmoraGlobalSettings *GlobalSettings() { return Res->GlobalSettings(); }
    // Returns the list itself and not a copy, which lets a test clear it.
    QStringList &Calls() { return static_cast<TRecordingResources *>(Res.get())->Calls; }

    template <class TForm> TForm *Open(const QString &AName)
    {
        Manager->ShowModule(AName, {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        // Gives null both when no module is active and when the form is of another class, so
        // callers assert the result.
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }

    // Collects a field's text for each grid row in the order shown, so it serves for checks of
    // content and of sorting.
    static QStringList Column(TKalmoraListModuleForm *AForm, const QString &AField)
    {
        QStringList out;
        for (int r = 0; r < AForm->grdList->RowCount(); ++r)
            out << AForm->grdList->FieldByName(AField, r);
        return out;
    }

    static bool Go(TKalmoraListModuleForm *AForm, int AID)
    {
        // Moves the dataset to the record with this ID. The grid's current row goes along, which
        // the tests rely on when they select or act on that row.
        return AForm->dsGrid->DataSet()->Locate(QStringLiteral("ID"), AID);
    }
};

} // namespace DocumentDesignerEndToEndLocal

using DocumentDesignerEndToEnd = DocumentDesignerEndToEndLocal::DocumentDesignerEndToEnd;

TEST_F(DocumentDesignerEndToEnd, TheFourListsFromTheMenuShowTheDemoDesign)
{
    const struct
    {
        const char *Module, *Item, *Description;
    } screens[] = {
        {"M_3_1", "Document Names", "Knee Assessment"},
        {"M_3_3", "Sections", "Knee: examination"},
        {"M_3_4", "Tables", "Knee ROM"},
        {"M_3_2", "Fields", "Knee: swelling"},
    };
    for (const auto &s : screens) {
        // Goes by way of the menu entries, unlike Open(), so the path to each list is tested
        // together with its content.
        auto *list = OpenFromMenu<TKalmoraCustomDocumentListForm>(s.Module, "HOUSEKEEPING", "Customized Document", s.Item);
        ASSERT_TRUE(list) << s.Module;
        EXPECT_TRUE(Column(list, QStringLiteral("DESCRIPTION")).contains(QLatin1String(s.Description))) << s.Module;
        // The byte array behind constData() is a temporary that lives until the end of this
        // statement, long enough for the call.
        SaveShot(list, (QStringLiteral("designer-") + QLatin1String(s.Module)).toLatin1().constData(), QSize(1100, 600));
    }
}

TEST_F(DocumentDesignerEndToEnd, NewRowsStartWithTheirDefaultsAndTheLayoutActionFollowsTheTableKind)
{
    auto *fields = Open<TKalmoraFieldListModuleForm>(QStringLiteral("M_3_2"));
    ASSERT_TRUE(fields);
    // The new row is not yet saved; the defaults are read from the grid as the user would see
    // them.
    fields->actNewRecord->Execute();
    const int row = fields->grdList->CurrentRow();
    EXPECT_EQ(fields->grdList->FieldByName(QStringLiteral("FIELD_TYPE"), row), QStringLiteral("S"));
    for (const char *flag : {"BOLD", "UNDER_LINE", "ITALIC", "DO_NOT_PRINT_IFBLANK"})
        EXPECT_EQ(fields->grdList->FieldByName(QLatin1String(flag), row), QStringLiteral("N")) << flag;
    // A description typed into a row without caption becomes its caption too.
    QString typed = QStringLiteral("Knee: effusion");
    bool accept = true;
    // Calls the grid's accept handler directly, as if the text had just been typed into the
    // description cell.
    fields->grdListEditAccept(fields->ColumnIndexOf(QStringLiteral("DESCRIPTION")), row, typed, accept);
    EXPECT_EQ(fields->dsGrid->DataSet()->FieldByName(QStringLiteral("CAPTION"))->AsString(), typed);
    // Drops the unsaved row before the next list is opened.
    fields->dsGrid->DataSet()->Cancel();

    // Goals (with and without met ones), diagnoses and test results are filled by the server.
    Server.Exec(QStringLiteral("INSERT INTO TABLES (ID, DESCRIPTION, TABLE_TYPE) VALUES (61001, 'g', 'G'), (61002, 'o', "
                               "'O'), (61003, 'c', 'C'), (61004, 't', 'T')"));
    auto *tables = Open<TKalmoraTableListModuleForm>(QStringLiteral("M_3_4"));
    ASSERT_TRUE(tables);
    // One table of each kind inserted above; the layout action has to be off for all four.
    for (const int id : {61001, 61002, 61003, 61004}) {
        ASSERT_TRUE(Go(tables, id));
        // The enabled state is recomputed only by Update, so it follows each move to another
        // record.
        tables->actExtra->Update();
        EXPECT_FALSE(tables->actExtra->isEnabled()) << id;
    }
    // The counterpart: a demo table whose columns the user lays out, so the action comes back on.
    ASSERT_TRUE(Go(tables, 60330));
    tables->actExtra->Update();
    EXPECT_TRUE(tables->actExtra->isEnabled());
    tables->actNewRecord->Execute();
    EXPECT_EQ(tables->grdList->FieldByName(QStringLiteral("TABLE_TYPE"), tables->grdList->CurrentRow()), "X");
    EXPECT_EQ(tables->grdList->FieldByName(QStringLiteral("SHOW_BLANKS"), tables->grdList->CurrentRow()), "Y");
}

TEST_F(DocumentDesignerEndToEnd, DeletingFlaggedSectionsAsksAndArchivesThem)
{
    // Inserted before the list is opened, since the list shows what it loaded.
    Server.Exec(QStringLiteral("INSERT INTO SECTIONS (ID, DESCRIPTION) VALUES (4, 'Four'), (9, 'Nine')"));
    auto *sections = Open<TKalmoraSectionListModuleForm>(QStringLiteral("M_3_3"));
    ASSERT_TRUE(sections);
    for (const int id : {4, 9}) {
        ASSERT_TRUE(Go(sections, id));
        // Flags the row that Go() has just made current. The deletion works on the flagged rows,
        // so both sections are archived although only the second is current.
        sections->grdList->SetSelected(sections->grdList->CurrentRow(), true);
    }
    sections->actDeleteRecords->Execute();
    EXPECT_EQ(Asked, QStringList{"Confirmation|Confirmation|Are you sure you want to delete selected section(s)?"});
    // Lists all archived sections, so one archived by mistake would show up here as well.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM SECTIONS WHERE DELETED = 'Y'")).toString(),
              QStringLiteral("4,9"));
    // The archived section also has to leave the open list.
    EXPECT_FALSE(Column(sections, QStringLiteral("DESCRIPTION")).contains(QStringLiteral("Four")));
}

TEST_F(DocumentDesignerEndToEnd, TheCaptionButtonWarnsOnAnythingButALabel)
{
    auto *fields = Open<TKalmoraFieldListModuleForm>(QStringLiteral("M_3_2"));
    ASSERT_TRUE(fields);
    ASSERT_TRUE(Go(fields, 60319)); // a drop-down
    fields->EditCaption();
    EXPECT_EQ(Asked, QStringList{"Document field|Only Label type Fields support multiple lines.|"});
}

TEST_F(DocumentDesignerEndToEnd, TheFieldListSortsByItsHeaderAndSearchesByIDAndDescription)
{
    auto *fields = Open<TKalmoraFieldListModuleForm>(QStringLiteral("M_3_2"));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->OrderBy(), 0);
    // The focus can be checked only in an active window, which not every test platform grants.
    EXPECT_TRUE(fields->edtID->hasFocus() || !fields->isActiveWindow());
    // The header holds the search boxes' row beneath it and "Label" over B, U and I.
    EXPECT_EQ(fields->grdList->HeaderSize(), 48);
    for (const char *flag : {"BOLD", "UNDER_LINE", "ITALIC"}) {
        TKCustomColumn *c = fields->grdList->Columns()->GetItem(fields->ColumnIndexOf(QLatin1String(flag)));
        ASSERT_TRUE(c) << flag;
        EXPECT_EQ(c->Header()->GroupTitle(), QStringLiteral("Label")) << flag;
        // Starts as the column's whole header, 48 high; GetGroupHeaderRect then narrows it to the
        // part the group title takes.
        QRect group = c->GetMemberRect(kckHeader);
        bool focused = false;
        ASSERT_TRUE(c->GetGroupHeaderRect(group, focused)) << flag;
        EXPECT_EQ(group.height(), 24) << "the title takes the upper half";
    }
    const int idColumn = fields->ColumnIndexOf(QStringLiteral("ID"));
    // Calls the grid's header handler directly instead of aiming a mouse click at the column.
    fields->grdList->OnHeaderClick(fields->grdList, idColumn);
    EXPECT_EQ(fields->OrderBy(), 1);
    QStringList ids = Column(fields, QStringLiteral("ID"));
    // The IDs are compared as numbers, and strictly, so a row listed twice fails too.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1].toInt(), ids[i].toInt());
    // A second click on the sorted column reloads nothing: a row added on the server stays unseen.
    Server.Exec(QStringLiteral("INSERT INTO FIELDS (ID, DESCRIPTION, FIELD_TYPE) VALUES (60398, 'Knee: extra', 'S')"));
    // Had the list been loaded again, the row just inserted would appear in it.
    fields->grdList->OnHeaderClick(fields->grdList, idColumn);
    EXPECT_FALSE(Column(fields, QStringLiteral("ID")).contains(QStringLiteral("60398")));

    // Part of an ID is enough: "6032" finds seven rows, and the current row moves to 60320, the
    // first of them in the ID order set above.
    EXPECT_TRUE(fields->SearchByID(QStringLiteral("6032")));
    EXPECT_EQ(fields->SearchResults()->Count(), 7);
    EXPECT_EQ(VarToInt(fields->grdList->FieldByName(QStringLiteral("ID"), fields->grdList->CurrentRow())), 60320);
    // The search ignores case: "knee: s" finds descriptions such as "Knee: swelling".
    EXPECT_TRUE(fields->SearchByDescription(QStringLiteral("knee: s")));
    EXPECT_EQ(fields->SearchResults()->Count(), 3);
    EXPECT_FALSE(fields->SearchByDescription(QStringLiteral("no such field")));
    // The module's context holds the kind of search used last, here the one by description.
    EXPECT_EQ(Manager->ActiveModule()->GetContexts(QStringLiteral("SearchBy")).toInt(), 1);
}

TEST_F(DocumentDesignerEndToEnd, ComposingADocumentNameSavesAddsMarksAndMovesOnlyOnOK)
{
    // The only section the document does not use yet, which is why the dialog offers exactly one
    // below.
    Server.Exec(QStringLiteral("INSERT INTO SECTIONS (ID, DESCRIPTION) VALUES (60305, 'Knee: extra notes')"));
    // Yields one "ID:section:ordinal:deleted" group for each link in ordinal order, separated by
    // spaces, with a missing DELETED read as "N". A single string thus shows additions, moves and
    // marks at once.
    const QString links = QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || SECTION_ID || ':' || ORDINAL || ':' || "
                                         "COALESCE(DELETED, 'N'), ' ') FROM (SELECT * FROM DOCUMENT_SECTIONS WHERE "
                                         "DOCUMENTNAME_ID = 60300 ORDER BY ORDINAL, ID)");
    const QString before = Server.Scalar(links).toString();
    // Cancel after changes sends nothing.
    WhenShown<TKalmoraDocumentSectionDialogForm>([](TKalmoraDocumentSectionDialogForm *d) {
        d->lstAvailable[0]->setCurrentRow(0);
        d->AddItem(0);
        d->btnCancel->click();
    });
    {
        // The block destroys this dialog before the next one is made, so nothing of the cancelled
        // changes is carried over.
        TKalmoraDocumentSectionDialogForm dialog;
        EXPECT_FALSE(dialog.Execute(60300, QStringLiteral("Knee Assessment")));
    }
    EXPECT_EQ(Server.Scalar(links).toString(), before);

    WhenShown<TKalmoraDocumentSectionDialogForm>([](TKalmoraDocumentSectionDialogForm *d) {
        EXPECT_EQ(d->lblTitle->text(), QStringLiteral("Setup sections for document Knee Assessment"));
        ASSERT_EQ(d->lstAvailable[0]->count(), 1);
        EXPECT_EQ(d->lstAvailable[0]->item(0)->text(), QStringLiteral("60305 Knee: extra notes"));
        // Nothing has changed yet, so there is nothing to confirm.
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->lstAvailable[0]->setCurrentRow(0);
        d->AddItem(0);
        // The only available section has just been added, leaving nothing for the button to add.
        EXPECT_FALSE(d->btnAdd[0]->isEnabled());
        TDataSet *rows = d->Links();
        // A new link goes to the end, so the last row is the one just added.
        rows->Last();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("SECTION"))->AsString(), QStringLiteral("Knee: extra notes"));
        // Marking a flagged row twice takes the mark back.
        d->Selections()->Add(QStringLiteral("60350"));
        d->DeleteFlagged();
        // The ID has to be added anew for the second call, which then undoes the mark; the stamp
        // and the user have to be cleared along with the flag.
        d->Selections()->Add(QStringLiteral("60350"));
        d->DeleteFlagged();
        rows->Locate(QStringLiteral("ID"), 60350);
        EXPECT_EQ(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
        EXPECT_TRUE(rows->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_TRUE(rows->FieldByName(QStringLiteral("DELETED_BY"))->IsNull());
        // This mark is left standing and comes back as "60353:60304:4:Y" after OK.
        d->Selections()->Add(QStringLiteral("60353"));
        d->DeleteFlagged();
        // Row 2 up: the IDs and ordinals stay where they are.
        rows->SetRecNo(2);
        d->Move(false);
        SaveShot(d, "designer-document-sections");
        d->btnOK->click();
    });
    TKalmoraDocumentSectionDialogForm dialog;
    EXPECT_TRUE(dialog.Execute(60300, QStringLiteral("Knee Assessment")));
    const QString after = Server.Scalar(links).toString();
    // The closing space makes sure that another link follows the four original ones.
    EXPECT_TRUE(after.startsWith(QStringLiteral("60350:60302:1:N 60351:60301:2:N 60352:60303:3:N 60353:60304:4:Y ")))
        << after.toStdString();
    // The new link's ID and ordinal are not known beforehand. The ordinal is taken from the result
    // itself, the second part from the end, so only the section and the "N" are really compared.
    EXPECT_TRUE(after.endsWith(QStringLiteral(":60305:") + after.section(QLatin1Char(':'), -2, -2) + QStringLiteral(":N")))
        << after.toStdString();
}

TEST_F(DocumentDesignerEndToEnd, TheTableLayoutSavesMovedRowTextsColumnsAndWidths)
{
    // A table with its own description heading, which the dialog has to show above the row texts.
    Server.Exec(QStringLiteral("INSERT INTO TABLES (ID, DESCRIPTION, TABLE_TYPE, DESCRIPTION_HEADING) VALUES (31, "
                               "'Shoulder ROM', 'X', 'Motion')"));
    Server.Exec(QStringLiteral("INSERT INTO TABLE_ROW (ID, TABLE_ID, DESCRIPTION, ORDINAL, DELETED) VALUES (7, 31, "
                               "'Flexion = 90\u00b0', 1, 'N'), (8, 31, 'Extension', 2, 'N'), (9, 31, 'Abduction', 3, 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO TABLE_FIELD (TABLE_ID, FIELD_ID, ORDINAL, VISIBLE, WIDTH) VALUES (31, 60323, "
                               "1, 'Y', 70), (31, 60325, 2, 'Y', 60)"));
    auto *tables = Open<TKalmoraTableListModuleForm>(QStringLiteral("M_3_4"));
    ASSERT_TRUE(tables);
    ASSERT_TRUE(Go(tables, 31));
    WhenShown<TKalmoraTableFieldDialgForm>([this](TKalmoraTableFieldDialgForm *d) {
        EXPECT_EQ(d->lblTitle->text(), QStringLiteral("Setup fields for table Shoulder ROM"));
        EXPECT_EQ(d->grdTable->Columns()->GetItem(1)->Header()->Caption(), QStringLiteral("Motion"));
        ASSERT_EQ(d->grdTable->RowCount(), 3);
        // The text holds an equals sign itself, so it also shows that splitting text from row ID
        // does not cut it short.
        EXPECT_EQ(d->grdTable->Cells(1, 0), QStringLiteral("Flexion = 90\u00b0"));
        // The first row's text goes down; the row IDs stay in their places.
        d->grdTable->SetCurrentRow(0);
        d->MoveRow(true);
        // The last row goes; a new one comes and goes again.
        d->Flagged() << 9;
        d->DeleteFlaggedRows();
        d->NewRow();
        // The new row's ID is needed to flag it again and to look for it in the database later.
        const int added = d->RowIDs().last();
        d->Flagged() << added;
        d->DeleteFlaggedRows();
        // A hidden column comes back rather than twice; another is added.
        TKCustomColumn *painful = d->FieldColumn(60325);
        // A failed assertion here leaves only this handler, not the test around it.
        ASSERT_TRUE(painful);
        d->HideColumn(painful);
        EXPECT_FALSE(painful->Visible());
        // Choosing a field whose column is merely hidden has to show that column again, not add a
        // second one.
        d->cmbField->setCurrentIndex(d->cmbField->findData(60325));
        d->CreateColumn();
        EXPECT_TRUE(painful->Visible());
        d->cmbField->setCurrentIndex(d->cmbField->findData(60324));
        d->CreateColumn();
        d->HideColumn(d->FieldColumn(60323));
        SaveShot(d, "designer-table-layout");
        // Carries the new row's ID out of the handler by way of a column of the table; it is read
        // back once the dialog has closed.
        Server.Exec(QStringLiteral("UPDATE TABLES SET TABLE_LABEL = ? WHERE ID = 31"), {added});
        d->btnOK->click();
    });
    tables->SetupFields();
    const int added = Server.Scalar(QStringLiteral("SELECT TABLE_LABEL FROM TABLES WHERE ID = 31")).toInt();
    // Row 9 is only marked as deleted and keeps its text; rows 7 and 8 show the swapped texts
    // under their old IDs.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || '=' || DESCRIPTION || '=' || COALESCE(DELETED, "
                                           "'N'), '|') FROM (SELECT * FROM TABLE_ROW WHERE TABLE_ID = 31 ORDER BY ID)"))
                  .toString(),
              QStringLiteral("7=Extension=N|8=Flexion = 90\u00b0=N|9=Abduction=Y"));
    // A row added and deleted before OK must leave no trace, not even an archived one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TABLE_ROW WHERE ID = ?"), {added}).toInt(), 0);
    // A hidden column is stored as not visible and keeps its ordinal, while the added field 60324
    // comes last.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(FIELD_ID || ':' || ORDINAL || ':' || VISIBLE, '|') FROM "
                                           "(SELECT * FROM TABLE_FIELD WHERE TABLE_ID = 31 ORDER BY ORDINAL)"))
                  .toString(),
              QStringLiteral("60323:1:N|60325:2:Y|60324:3:Y"));
    // The list keeps what the dialog answered, sent with the list.
    TDataSet *row = tables->dsGrid->DataSet();
    // Counts what is left to see: rows 7 and 8, and the columns 60325 and 60324 without the hidden
    // 60323.
    EXPECT_EQ(row->FieldByName(QStringLiteral("TABLE_ROWS"))->AsInteger(), 2);
    EXPECT_EQ(row->FieldByName(QStringLiteral("TABLE_COLUMNS"))->AsInteger(), 2);
    EXPECT_GT(row->FieldByName(QStringLiteral("LABEL_WIDTH"))->AsInteger(), 0);
    // The dialog has written rows and columns itself; the counts and the label width wait in the
    // list's record until this save.
    ASSERT_TRUE(tables->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT TABLE_ROWS FROM TABLES WHERE ID = 31")).toInt(), 2);
    // Opened again, the dialog shows the stored layout.
    WhenShown<TKalmoraTableFieldDialgForm>([](TKalmoraTableFieldDialgForm *d) {
        EXPECT_EQ(d->grdTable->Cells(1, 0), QStringLiteral("Extension"));
        // A column stored as hidden is not loaded into the grid, so no column is found for its
        // field.
        EXPECT_FALSE(d->FieldColumn(60323));
        EXPECT_TRUE(d->FieldColumn(60324));
        d->btnCancel->click();
    });
    tables->SetupFields();
}

// The table "Shoulder ROM" (31) of two rows, "Flexion = 90°" (7) sent as
// "Flexion ~~ 90°=7" and "Extension" (8), and two columns, 70 and 60 pixels
// wide at 96 dots per inch.
void ShoulderTable(TKalmoraServer &AServer)
{
    // Adds the rows directly to the database, so they do not appear among the recorded calls. It
    // has to run before the layout dialog is opened.
    AServer.Exec(QStringLiteral("INSERT INTO TABLES (ID, DESCRIPTION, TABLE_TYPE) VALUES (31, 'Shoulder ROM', 'X')"));
    AServer.Exec(QStringLiteral("INSERT INTO TABLE_ROW (ID, TABLE_ID, DESCRIPTION, ORDINAL, DELETED) VALUES (7, 31, "
                                "'Flexion = 90\u00b0', 1, 'N'), (8, 31, 'Extension', 2, 'N')"));
    AServer.Exec(QStringLiteral("INSERT INTO TABLE_FIELD (TABLE_ID, FIELD_ID, ORDINAL, VISIBLE, WIDTH) VALUES (31, "
                                "60323, 1, 'Y', 70), (31, 60325, 2, 'Y', 60)"));
}

TEST_F(DocumentDesignerEndToEnd, TheTableLayoutSendsRowsThenColumnsInGridOrderAndArchivesOnlyAfterDeletions)
{
    ShoulderTable(Server);
    // The last equals sign parts the text from the row ID, so one inside the text is sent as "~~".
    ASSERT_EQ(VarToLines(Res->CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("TableRows"), {31})),
              (QStringList{QStringLiteral("Flexion ~~ 90\u00b0=7"), QStringLiteral("Extension=8")}));
    // The label width starts at -1 to tell "never answered" from a real width; the dialog fills in
    // all three values on OK.
    int labelWidth = -1, rows = 0, columns = 0;
    // Makes a fresh dialog on each call, so the second one loads what the first has stored.
    const auto layOut = [&] {
        TKalmoraTableFieldDialgForm dialog;
        return dialog.Execute(31, QStringLiteral("Shoulder ROM"), QString(), labelWidth, rows, columns);
    };
    WhenShown<TKalmoraTableFieldDialgForm>([](TKalmoraTableFieldDialgForm *d) {
        EXPECT_EQ(d->grdTable->Cells(1, 0), QStringLiteral("Flexion = 90\u00b0"));
        d->grdTable->SetCurrentRow(0);
        d->MoveRow(true);
        d->btnOK->click();
    });
    ASSERT_TRUE(layOut());
    // Rows come first, then columns, each in grid order. Row 7 is sent with the text that moved
    // into it, and without a deletion there is no ArchiveRecord.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("SetTableRow(31,7,Extension)"),
                                    QStringLiteral("SetTableRow(31,8,Flexion = 90\u00b0)"),
                                    QStringLiteral("SetupTableField(31,60323,1,Y,70)"),
                                    QStringLiteral("SetupTableField(31,60325,2,Y,60)")}));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 2);

    // At 1.5 times 96 dots per inch: widths show half as wide again and are
    // stored as they were; a column dragged to 150 pixels is stored as 100.
    // The description column was never sized: it answers its default width.
    const TSeamOverride scale(KalmoraScale::ScaleSeam, std::function<double(const QWidget *)>([](const QWidget *) {
                                  return 1.5;
                              }));
    // Forgets the first layout's calls, so the list below holds those of the second alone.
    Calls().clear();
    int defaultWidth = 0;
    WhenShown<TKalmoraTableFieldDialgForm>([&defaultWidth](TKalmoraTableFieldDialgForm *d) {
        EXPECT_DOUBLE_EQ(d->ScaleFactor(), 1.5);
        TKCustomColumn *flexion = d->FieldColumn(60323);
        ASSERT_TRUE(flexion);
        // The stored 70 pixels times 1.5.
        EXPECT_EQ(flexion->Width(), 105);
        defaultWidth = d->grdTable->Columns()->GetItem(1)->DefaultWidth();
        EXPECT_EQ(d->grdTable->Columns()->GetItem(1)->Width(), defaultWidth * 3 / 2);
        // The second column goes before the first; the first widens; a row goes.
        TKColumns *grid = d->grdTable->Columns();
        // Puts the column of field 60325 where that of 60323 stands, so the two swap their
        // ordinals.
        grid->ChangePosition(grid->PositionOf(d->FieldColumn(60325)), grid->PositionOf(flexion));
        flexion->SetWidth(150);
        d->Flagged() << 8;
        d->DeleteFlaggedRows();
        d->btnOK->click();
    });
    ASSERT_TRUE(layOut());
    // The archiving goes out before the remaining row and the columns. Field 60325, shown 90 wide,
    // is stored as 60 again, and the 150 of 60323 as 100.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("ArchiveRecord(TBL_TABLEROW,8)"),
                                    QStringLiteral("SetTableRow(31,7,Extension)"),
                                    QStringLiteral("SetupTableField(31,60325,1,Y,60)"),
                                    QStringLiteral("SetupTableField(31,60323,2,Y,100)")}));
    EXPECT_GT(defaultWidth, 0);
    EXPECT_EQ(labelWidth, defaultWidth) << "a label width never set is the default at 96 dots per inch, not 0";
    // Only the row left after the deletion is counted.
    EXPECT_EQ(rows, 1);
}

TEST(DocumentDesignerWidths, ShownWidthsAreStoredAt96DotsPerInch)
{
    // The stored width is the shown one divided by the scale, as a whole number: 92 at 1.5 is
    // 61.33 and gives 61. A width of 0 stays 0.
    const struct
    {
        int Shown;
        double Scale;
        int Stored;
    } cases[] = {{150, 1.5, 100}, {100, 1.0, 100}, {125, 1.25, 100}, {92, 1.5, 61}, {0, 1.5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraTableFieldDialgForm::WidthAt96(c.Shown, c.Scale), c.Stored) << c.Shown << " @" << c.Scale;
}

TEST_F(DocumentDesignerEndToEnd, ATableJoinsASectionUnderItsNameAndNumber)
{
    Server.Exec(QStringLiteral("INSERT INTO TABLES (ID, DESCRIPTION, TABLE_TYPE) VALUES (31, 'Shoulder ROM', 'X')"));
    WhenShown<TKalmoraSectionFieldTableDialogForm>([](TKalmoraSectionFieldTableDialogForm *d) {
        EXPECT_EQ(d->lblTitle->text(), QStringLiteral("Setup fields or tables for section Knee: history"));
        // Index 0 is the list of fields and index 1 that of tables; AddItem and btnAdd use the
        // same numbering.
        QListWidget *tables = d->lstAvailable[1];
        // The entry reads as the ID followed by the description, and the exact match makes sure
        // that neither is missing.
        const QList<QListWidgetItem *> found = tables->findItems(QStringLiteral("31 Shoulder ROM"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        tables->setCurrentItem(found.first());
        d->AddItem(1);
        TDataSet *rows = d->Links();
        // The new entry is appended, so it is the last row.
        rows->Last();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("FIELD_NAME"))->AsString(), QStringLiteral("Shoulder ROM (Table)"));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("TABLE_ID"))->AsInteger(), 31);
        EXPECT_EQ(rows->FieldByName(QStringLiteral("SAMELINE_AS_PREVIOUS"))->AsString(), QStringLiteral("N"));
        d->btnOK->click();
    });
    TKalmoraSectionFieldTableDialogForm dialog;
    EXPECT_TRUE(dialog.Execute(60302, QStringLiteral("Knee: history")));
    // A table entry carries no field, stored either as null or as 0, and both are accepted.
    // Counting exactly one also rules out a double insert.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SECTION_FIELDS WHERE SECTION_ID = 60302 AND TABLE_ID = "
                                           "31 AND COALESCE(FIELD_ID, 0) = 0 AND DELETED = 'N'"))
                  .toInt(),
              1);
}

// Of the two add buttons only the one beside the focused list works: pressing
// it leaves the focus on that list.
TEST_F(DocumentDesignerEndToEnd, OnlyTheAddButtonOfTheFocusedListIsEnabled)
{
    // Makes sure the list of tables has an entry, since an empty list would have nothing to add.
    Server.Exec(QStringLiteral("INSERT INTO TABLES (ID, DESCRIPTION, TABLE_TYPE) VALUES (31, 'Shoulder ROM', 'X')"));
    WhenShown<TKalmoraSectionFieldTableDialogForm>([](TKalmoraSectionFieldTableDialogForm *d) {
        QListWidget *fields = d->lstAvailable[0];
        QListWidget *tables = d->lstAvailable[1];
        ASSERT_GT(fields->count(), 0);
        ASSERT_GT(tables->count(), 0);
        // Widgets get the keyboard focus only in the active window.
        d->activateWindow();
        // Holds whichever widget has the focus at first: the two buttons are never enabled
        // together.
        EXPECT_FALSE(d->btnAdd[0]->isEnabled() && d->btnAdd[1]->isEnabled());
        tables->setFocus();
        // Lets the pending focus events arrive before the buttons are read.
        QApplication::processEvents();
        EXPECT_FALSE(d->btnAdd[0]->isEnabled());
        EXPECT_TRUE(d->btnAdd[1]->isEnabled());
        fields->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(d->btnAdd[0]->isEnabled());
        EXPECT_FALSE(d->btnAdd[1]->isEnabled());
        const int before = fields->count();
        fields->setCurrentRow(0);
        d->btnAdd[0]->click();
        // The added field leaves the list of available ones.
        EXPECT_EQ(fields->count(), before - 1);
        // The button must not take the focus from the list, or it would disable itself; an emptied
        // list is allowed to lose it.
        EXPECT_TRUE(fields->hasFocus() || fields->count() == 0);
        d->btnCancel->click();
    });
    TKalmoraSectionFieldTableDialogForm dialog;
    EXPECT_FALSE(dialog.Execute(60302, QStringLiteral("Knee: history")));
}

// Without add or edit on the designer the table layout is shown as it is:
// columns are neither moved, resized nor hidden, rows keep their texts, OK
// stays disabled and nothing is written.
TEST_F(DocumentDesignerEndToEnd, TheTableLayoutIsReadOnlyWithoutAddOrEdit)
{
    ShoulderTable(Server);
    // Takes the user's rights away before the dialog is made, so the dialog comes up read-only.
    Rights({});
    int labelWidth = -1, rows = 0, columns = 0;
    WhenShown<TKalmoraTableFieldDialgForm>([](TKalmoraTableFieldDialgForm *d) {
        EXPECT_FALSE(d->grdTable->Options().Contains(kgoColumnMoving));
        EXPECT_FALSE(d->grdTable->Options().Contains(kgoColumnResizing));
        TKCustomColumn *flexion = d->FieldColumn(60323);
        ASSERT_TRUE(flexion);
        // Called directly, past the menus and buttons: the method itself has to refuse, not just
        // the controls leading to it.
        d->HideColumn(flexion);
        EXPECT_TRUE(flexion->Visible());
        d->grdTable->SetCurrentRow(0);
        d->actMoveDown->Update();
        EXPECT_FALSE(d->actMoveDown->isEnabled());
        // The same for moving a row: the disabled action is one barrier, the method's own check
        // the other.
        d->MoveRow(true);
        EXPECT_EQ(d->grdTable->Cells(1, 0), QStringLiteral("Flexion = 90\u00b0"));
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->btnCancel->click();
    });
    TKalmoraTableFieldDialgForm dialog;
    EXPECT_FALSE(dialog.Execute(31, QStringLiteral("Shoulder ROM"), QString(), labelWidth, rows, columns));
    // The list covers all three writing functions, so an empty one means that neither rows nor
    // columns were sent.
    EXPECT_TRUE(Calls().isEmpty()) << Calls().join(u' ').toStdString();
}

// A description typed into a row of each design list reaches its table with
// the save, and nothing waits unsent afterwards.
TEST_F(DocumentDesignerEndToEnd, ADescriptionTypedIntoEachDesignListIsStored)
{
    const struct
    {
        const char *Module, *Table;
    } lists[] = {
        {"M_3_1", "DOCUMENT_NAMES"},
        {"M_3_3", "SECTIONS"},
        {"M_3_4", "TABLES"},
        {"M_3_2", "FIELDS"},
    };
    for (const auto &l : lists) {
        // Adds the module to the message of any failure in this pass, as the assertions do not
        // name it themselves.
        SCOPED_TRACE(l.Module);
        auto *list = Open<TKalmoraCustomDocumentListForm>(QLatin1String(l.Module));
        ASSERT_TRUE(list);
        // Takes the last row shown; the next check guards against an empty list, where this would
        // be -1.
        const int row = list->grdList->RowCount() - 1;
        ASSERT_GE(row, 0);
        const int id = list->grdList->FieldByName(QStringLiteral("ID"), row).toInt();
        // The text differs for each module, so a value stored by one pass cannot satisfy another.
        const QString typed = QStringLiteral("Typed %1").arg(QLatin1String(l.Module));
        // Enters the text through the grid, the way an edit in the cell does, so the list itself
        // has to notice the change.
        list->grdList->ApplyChange(QStringLiteral("DESCRIPTION"), row, typed);
        ASSERT_TRUE(list->IsModified());
        ASSERT_TRUE(list->ApplyChanges());
        // A table name cannot be bound as a parameter, so it is put into the statement; the ID is
        // bound.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM %1 WHERE ID = ?").arg(QLatin1String(l.Table)), {id})
                      .toString(),
                  typed);
        EXPECT_FALSE(list->IsModified());
    }
}
