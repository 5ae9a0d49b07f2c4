// The client documents screen and the storage export against the development
// server and Paul Anderson's demo documents (incident 301: the built-in forms
// 801-805 and the stored files 60601 packed PDF, 60602 JPEG, 60603 DOCX,
// 60604 WPD, 60605 program PDF, 60606 deleted, 60607 a locked customized
// document).
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/GridClicks.h"

#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "Clinical/KalmoraDocumentModule.h"
#include "Clinical/KalmoraStorageExportDialogModule.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraSettingsPreferences.h"
#include "Seams.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QComboBox>
#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace ClientDocumentsEndToEndLocal {

using TForm = TKalmoraClientActivityByDocumentModuleForm;
// The same number is written out in the SQL of SetUp, so both must change together. Choosing it in
// the document type box narrows the list to the seven stored files, which keeps the built-in forms
// out of the counts.
constexpr int TestType = 60630;

// The server keeps its data in memory and SetUp starts it again for each test, so a test may
// update or delete demo rows freely. The helpers read the open form, apart from Stored, which asks
// the server.
class ClientDocumentsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Seven stored files of one storage type on incident 301: the demo's
        // five live ones, a Publisher file and a text file.
        Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_TYPE (ID, DESCRIPTION) VALUES (60630, 'Test files')"));
        // The range takes in six IDs, but 60606 is deleted, so five live files get the type. With
        // the two inserted next that makes the 7 document(s) the first test expects.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DOCTYPE_ID = 60630 WHERE ID BETWEEN 60601 AND 60606"));
        Server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, FILE_TYPE, DESCRIPTION, "
                                   "DOC_DATE, STATUS_PRIMARY, STATUS, DOCTYPE_ID, COMPRESSED, DELETED) VALUES (60620, 101, "
                                   "301, 221, 'PUB', 'Flyer', '2026-11-01', 'C', 'C', 60630, 'N', 'N'), (60621, 101, 301, "
                                   "221, 'TXT', 'Phone notes', '2026-11-02', 'C', 'C', 60630, 'N', 'N')"));
        // A fatal failure inside SignIn returns from SignIn alone. The wrapper ends SetUp as well,
        // so no test goes on without a signed-in user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }

    // Names and values are matched by position, so a new parameter has to go into both lists at
    // the same place. 101 is the client of every list here. Without arguments the list opens on
    // the last incident with no narrowing by type and shows the live documents; the status "#"
    // shows the deleted ones.
    TForm *OpenList(int AIncident = -1, int ADocType = -9, const QString &AStatus = QStringLiteral("*"))
    {
        return ShowScreen<TForm>(QStringLiteral("M_0_O"),
                                 {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("DocTypeID"),
                                  QStringLiteral("Status")},
                                 {101, AIncident, ADocType, AStatus});
    }

    // Scans the grid from the top and gives -1 for a document that is not listed. A row number
    // holds only until the list reloads, so the tests ask again after a filter change, a delete or
    // a restore.
    static int RowOf(TForm *AForm, int AID)
    {
        for (int r = 0; r < AForm->grdDocuments->RowCount(); ++r)
            if (AForm->DocumentID(r) == AID)
                return r;
        return -1;
    }

    // The IDs come back in grid order, so comparing the result with a list checks the sorting as
    // well as the content.
    static QList<int> Listed(TForm *AForm)
    {
        QList<int> ids;
        for (int r = 0; r < AForm->grdDocuments->RowCount(); ++r)
            ids << AForm->DocumentID(r);
        return ids;
    }

    // Finds an action by its object name among the form's public actions. It takes the base form
    // class, so the progress note screen can be searched as well as the document list; the result
    // is null when no name matches.
    static TCustomAction *Action(TKalmoraEmbeddedModuleForm *AForm, const char *AName)
    {
        for (TCustomAction *a : AForm->actPublics->List())
            if (a->objectName() == QLatin1String(AName))
                return a;
        return nullptr;
    }

    // Update runs first so that the answer reflects the flags and the current row as they are now,
    // not as they were when the action was last refreshed. A missing action gives false, the same
    // answer as one that is turned off.
    static bool Enabled(TForm *AForm, const char *AAction)
    {
        TCustomAction *a = Action(AForm, AAction);
        if (!a)
            return false;
        a->Update();
        return a->Enabled();
    }

    // Reads the server's database past the form, so an expectation on it proves what was saved and
    // not merely what the grid shows.
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
};

TEST_F(ClientDocumentsEndToEnd, OpensOnTheLastIncidentAndCountsAndFlagsTheRows)
{
    TForm *form = OpenList();
    ASSERT_TRUE(form);
    // The expected incident is asked of the server instead of being written here as a number, so
    // the test still holds when the demo data gets a newer incident.
    std::unique_ptr<TDataSet> header(Res->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                    {QStringLiteral("ClientID")}, {101}));
    ASSERT_TRUE(header && !header->IsEmpty());
    const int last = header->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
    EXPECT_EQ(form->cbxIncidents->currentData().toInt(), last) << "-1 opens on the last incident, not on all";
    EXPECT_FALSE(form->colIncident->Visible());
    // Entry 0 is the choice for all incidents. The rows can then belong to different ones, which
    // is why the column hidden a moment ago has to appear.
    Choose(form->cbxIncidents, 0);
    EXPECT_TRUE(form->colIncident->Visible()) << "all incidents show the Incident column";
    SaveShot(form, "client-documents", QSize(1280, 560));
    EXPECT_FALSE(Listed(form).contains(60606)) << "a deleted document is not listed";

    Choose(form->cbxIncidents, 301);
    Choose(form->cbxDocTypes, TestType);
    ASSERT_EQ(form->StatusText(), QStringLiteral("7 document(s)"));
    // A stored file shows where it came from, a written document its status.
    EXPECT_EQ(form->grdDocuments->Cells(form->colStatus->Index(), RowOf(form, 60601)),
              QStringLiteral("/home/frontdesk/scans/referral.pdf"));
    // Only WordPerfect and Publisher files flagged: nothing to print, something to delete.
    form->SetFlag(RowOf(form, 60604), true);
    form->SetFlag(RowOf(form, 60620), true);
    EXPECT_EQ(form->StatusText(), QStringLiteral("7 document(s) (2 flagged)"));
    EXPECT_FALSE(Enabled(form, "actPrint"));
    EXPECT_TRUE(Enabled(form, "actDeleteDocuments"));
    // One printable file among the flags is enough to turn printing on. The WordPerfect and
    // Publisher files stay flagged but are left out of the printable selections, so of three flags
    // only 60601 remains.
    form->SetFlag(RowOf(form, 60601), true);
    EXPECT_TRUE(Enabled(form, "actPrint"));
    EXPECT_EQ(form->PrintableSelections()->CommaText(), QStringLiteral("60601=0.PDF"));

    // The type filter has to be lifted first: form 804 is a written document without the test
    // type, so RowOf would give -1 for it.
    Choose(form->cbxDocTypes, -9);
    Choose(form->cbxIncidents, 301);
    const int signedForm = RowOf(form, 804);
    ASSERT_GE(signedForm, 0);
    EXPECT_EQ(form->grdDocuments->Cells(form->colStatus->Index(), signedForm), QStringLiteral("Complete Signed"));
}

TEST_F(ClientDocumentsEndToEnd, TheNoteCellHintsTheCommentsOfTheRowUnderThePointer)
{
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET COMMENTS = 'Faxed to the surgeon' WHERE ID = 60601"));
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET COMMENTS = 'Blurred, scan again' WHERE ID = 60602"));
    TForm *form = OpenList(301, TestType);
    ASSERT_TRUE(form);
    TKGrid *grid = form->grdDocuments;
    const int faxed = RowOf(form, 60601), blurred = RowOf(form, 60602);
    ASSERT_GE(faxed, 0);
    ASSERT_GE(blurred, 0);
    // The current row is deliberately not the one the pointer goes to. A hint taken from the
    // current row would show the text about the fax here and fail the first expectation.
    grid->SetCurrentRow(faxed);
    MoveOverGridCell(grid, form->colNote->Index(), blurred);
    EXPECT_EQ(grid->HintWindow()->Text(), QStringLiteral("Blurred, scan again"));
    // Moving back within the same column shows that the hint changes with the row alone.
    MoveOverGridCell(grid, form->colNote->Index(), faxed);
    EXPECT_EQ(grid->HintWindow()->Text(), QStringLiteral("Faxed to the surgeon"));
}

TEST_F(ClientDocumentsEndToEnd, AFormThatCameInOverTheWebIsUnderlinedApartFromWhatTheClientUploaded)
{
    // The demo's intake questionnaire, filled in on the portal, attached to
    // Paul Anderson's incident as its import does; his brace photo marked
    // as uploaded by him.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CONTACT_ID = 101, INCIDENT_ID = 301, PROVIDER_ID = 221, STATUS_PRIMARY = "
                               "'C' WHERE ID = 60901"));
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET BY_CLIENT = 'Y' WHERE ID = 60602"));
    TForm *form = OpenList(301);
    ASSERT_TRUE(form);
    // Calls the grid's formatting handler directly and reads what it did to the font passed in, so
    // nothing has to be painted. The font is new on each call, so an underline from one row can't
    // carry over to the next.
    const auto underlined = [form](int ARow) {
        QFont font;
        QString text;
        TColor colour = clBlack;
        form->grdDocuments->OnCellFormatting(form->grdDocuments, form->colDescription->Index(), ARow, text, colour, font,
                                             TKCellState());
        return font.underline();
    };
    // The three rows cover a web form, a client's upload and a file that is neither. As the first
    // two differ in both columns, mixing up the two marks would fail on either row.
    const struct
    {
        int ID;
        const char *Web, *ByClient;
    } cases[] = {{60901, "Y", "N"}, {60602, "N", "Y"}, {60601, "N", "N"}};
    for (const auto &c : cases) {
        const int row = RowOf(form, c.ID);
        ASSERT_GE(row, 0) << c.ID;
        EXPECT_EQ(form->grdDocuments->Cells(form->colWeb->Index(), row), QString::fromLatin1(c.Web)) << c.ID;
        EXPECT_EQ(form->grdDocuments->Cells(form->colByClient->Index(), row), QString::fromLatin1(c.ByClient)) << c.ID;
        // Only the web mark may underline: 60901 with Y is underlined, while 60602 is not,
        // although its client mark is Y.
        EXPECT_EQ(underlined(row), *c.Web == 'Y') << c.ID;
    }
}

TEST_F(ClientDocumentsEndToEnd, TheDeletedViewRestoresInFlagOrder)
{
    // Gives the deleted view a second row beside the demo's 60606, since an order can't be tested
    // with one.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y' WHERE ID = 60602"));
    TForm *form = OpenList(301, -9, QStringLiteral("#"));
    ASSERT_TRUE(form);
    EXPECT_EQ(Listed(form), (QList<int>{60606, 60602}));
    EXPECT_EQ(form->actDeleteDocuments->Caption(), QStringLiteral("Restore document(s)"));
    form->SetFlag(RowOf(form, 60606), true);
    form->SetFlag(RowOf(form, 60602), true);
    // The selections keep the order in which the rows were flagged. Sorted by ID the text would
    // read 60602,60606.
    EXPECT_EQ(form->Selections()->CommaText(), QStringLiteral("60606,60602"));
    for (const char *action : {"actNewDocument", "actEditDocument", "actViewDoc", "actScanner"})
        EXPECT_FALSE(Enabled(form, action)) << action;
    QStringList asked;
    // Answers Yes in place of the dialog and keeps the question. It stays in force for the delete
    // further down, so the list of questions is cleared before that step.
    Res->TaskDialogRunner = [&asked](TKTaskDialog &d) {
        asked << d.Content().trimmed();
        return int(mrYes);
    };
    form->actDeleteDocuments->Execute();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Are you sure you want to restore the document(s)?")}) << asked.join('\n').toStdString();
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID IN (60602, 60606) AND DELETED = 'N'")).toInt(), 2);
    // The restored rows are live again and no longer belong in this view, so an empty list also
    // shows that the form reloaded after the action.
    EXPECT_TRUE(Listed(form).isEmpty());

    // Back in the live view the same action deletes.
    Choose(form->cbxStatus, QStringLiteral("*"));
    EXPECT_EQ(form->actDeleteDocuments->Caption(), QStringLiteral("Delete document(s)"));
    form->SetFlag(RowOf(form, 60602), true);
    asked.clear();
    form->actDeleteDocuments->Execute();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Are you sure you want to delete selected document(s)?")})
        << asked.join('\n').toStdString();
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM DOCUMENT WHERE ID = 60602")).toString(), QStringLiteral("Y"));
}

// Rows selected with Ctrl and Shift, as a user selects them, are the rows
// "Delete document(s)" asks about and deletes; a flag set before the range
// and a row selected and deselected again are not among them.
TEST_F(ClientDocumentsEndToEnd, RowsSelectedWithCtrlAndShiftAreTheOnesDeleted)
{
    TForm *form = OpenList(301);
    ASSERT_TRUE(form);
    // The clicks below are aimed at cells by their place on the screen, so the form needs a real
    // size and has to be shown, with its pending events handled, before the first one.
    form->resize(1200, 700);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_GE(form->grdDocuments->RowCount(), 4);
    const QList<int> listed = Listed(form);
    // Column 0 holds the flag. Row 3 is flagged first so that the plain click on row 0 has
    // something to drop.
    ClickGridCell(form->grdDocuments, 0, 3);
    ASSERT_EQ(form->Selections()->Count(), 1) << "a click on the flag cell flags the row";
    // The plain click starts a new selection at row 0 and Shift extends it to row 1. The first
    // Ctrl click adds row 2 and the second takes it out again, which leaves rows 0 and 1.
    ClickGridCell(form->grdDocuments, 2, 0);
    ClickGridCell(form->grdDocuments, 2, 1, Qt::ShiftModifier);
    ClickGridCell(form->grdDocuments, 2, 2, Qt::ControlModifier);
    ClickGridCell(form->grdDocuments, 2, 2, Qt::ControlModifier);
    QStringList expected{QString::number(listed.at(0)), QString::number(listed.at(1))};
    QStringList flagged;
    for (int i = 0; i < form->Selections()->Count(); ++i)
        flagged << form->Selections()->Strings(i);
    // Sorts by number because the selections and the grid each have their own order. Compared as
    // text, 60601 would come before 801, and the result would not match the ORDER BY ID of the
    // query below.
    const auto numerically = [](QStringList AIDs) {
        std::sort(AIDs.begin(), AIDs.end(), [](const QString &A, const QString &B) { return A.toInt() < B.toInt(); });
        return AIDs;
    };
    flagged = numerically(flagged);
    expected = numerically(expected);
    ASSERT_EQ(flagged, expected);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(form->grdDocuments->GetSelected(r), r < 2) << "row " << r;

    Res->TaskDialogRunner = [](TKTaskDialog &) { return int(mrYes); };
    form->actDeleteDocuments->Execute();
    // Asks about all four rows that were clicked, not just the two expected ones, so a wrongly
    // deleted row 2 or 3 would turn up in the result.
    EXPECT_EQ(Stored(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM DOCUMENT WHERE DELETED = 'Y' AND ID IN (%1) "
                                    "ORDER BY ID)")
                         .arg(QStringList({QString::number(listed.at(0)), QString::number(listed.at(1)),
                                           QString::number(listed.at(2)), QString::number(listed.at(3))})
                                  .join(u','))).toString(),
              expected.join(u','));
}

TEST_F(ClientDocumentsEndToEnd, ViewingALockedDocumentWritesItsPdfAndLogsOnlyWhenAsked)
{
    QStringList opened;
    // The opener is global and holds a reference to a local list. It therefore has to be cleared
    // on every way out, a failed ASSERT included, which is what the TFinally on the next line
    // does.
    KalmoraDocumentOpener() = [&opened](QWidget *, const QString &AFile) { opened << AFile; };
    const TFinally reset([] { KalmoraDocumentOpener() = nullptr; });
    TForm *form = OpenList(301);
    ASSERT_TRUE(form);
    const auto view = [&](bool ALog) {
        // The setting is changed in the client's loaded settings only, between two views of the
        // same document, so the log count is the one thing that may differ.
        Res->GlobalSettings()->SetRecordViewLog(ALog);
        form->grdDocuments->SetCurrentRow(RowOf(form, 60607));
        ASSERT_TRUE(Enabled(form, "actViewDoc")) << "a locked customized document can be viewed";
        form->actViewDoc->Execute();
    };
    const QString logged = QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_VIEW_LOG WHERE PROGRESSNOTE_ID = -1 AND "
                                          "DOCUMENT_ID = 60607 AND ACTION = 0");
    view(false);
    EXPECT_EQ(Stored(logged).toInt(), 0);
    view(true);
    EXPECT_EQ(Stored(logged).toInt(), 1);
    // Both views must have opened a file: the setting governs the logging and not the viewing.
    ASSERT_EQ(opened.size(), 2);
    const QFileInfo copy(opened.last());
    // The name is DOC, seventeen digits and an optional number after a hyphen. It doesn't contain
    // the document's ID, so the test takes the path from the opener instead of building it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DOC\\d{17}(-\\d+)?\\.PDF$")).match(copy.fileName()).hasMatch())
        << copy.fileName().toStdString();
    EXPECT_EQ(copy.absolutePath() + QLatin1Char('/'), ViewedDocumentsFolder()) << "the owner-only folder";
    QFile file(copy.absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF")) << "inflated";
}

TEST_F(ClientDocumentsEndToEnd, ViewsAreLoggedAsThePracticeSettingsSay)
{
    QStringList opened;
    KalmoraDocumentOpener() = [&opened](QWidget *, const QString &AFile) { opened << AFile; };
    const TFinally reset([] { KalmoraDocumentOpener() = nullptr; });
    // The main window reads the practice settings again when a settings
    // screen asks it to, as it does after signing in.
    OnHostCall = [this](const QString &AFunc, const QVariantList &) {
        if (AFunc == QLatin1String("UpdateSettings"))
            Res->LoadSettings();
    };
    const QString logged = QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_VIEW_LOG WHERE DOCUMENT_ID = 60607");
    // On comes before off, so the second round proves that the settings screen can turn logging
    // off again after it has worked.
    for (const bool on : {true, false}) {
        // Settings > Other Settings...: "Log viewing and editing of clients,
        // daily notes, documents & reports".
        Manager->ShowModule(QStringLiteral("M_Z_8"));
        auto *preferences = Manager->ActiveModule()
                                ? qobject_cast<TKalmoraCustomPreferenceDialogModuleForm *>(Manager->ActiveModule()->Form())
                                : nullptr;
        ASSERT_TRUE(preferences);
        // Click toggles the box, so it is pressed only when its state differs from the wanted one.
        // An unconditional click would give the opposite setting whenever the box already stood
        // right.
        if (preferences->chkRecordViewLog->Checked() != on)
            preferences->chkRecordViewLog->Click();
        preferences->btnOK->click();
        ASSERT_TRUE(preferences->LastError().isEmpty()) << preferences->LastError().toStdString();
        ASSERT_EQ(Stored(QStringLiteral("SELECT RECORD_VIEWLOG FROM KALMORA")).toString(), QLatin1String(on ? "Y" : "N"));
        TForm *form = OpenList(301);
        ASSERT_TRUE(form);
        // The view logged in the first round stays in the table, so each round counts from its own
        // start: 0 to 1 with logging on, then 1 to 1 with it off.
        const int before = Stored(logged).toInt();
        form->grdDocuments->SetCurrentRow(RowOf(form, 60607));
        form->actViewDoc->Execute();
        EXPECT_EQ(Stored(logged).toInt() - before, on ? 1 : 0) << on;
    }
    EXPECT_EQ(opened.size(), 2) << "viewed either way";
}

TEST_F(ClientDocumentsEndToEnd, TransferMovesTheFlaggedDocumentsToTheChosenIncident)
{
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, PRIMARY_PROVIDERID) VALUES (60640, 101, "
                               "'Right shoulder', 221)"));
    TForm *form = OpenList(301);
    ASSERT_TRUE(form);
    QStringList sent;
    // Taken as a copy before the handler is replaced. The new handler notes the transfer call and
    // passes every call on through this copy, so the transfer is really carried out.
    const auto forward = Manager->OnModuleCallFunc;
    Manager->OnModuleCallFunc = [&sent, forward](TKModuleManager *AManager, TKCustomModule *AModule, const QString &AService,
                                                 const QString &AFunc, const QVariantList &Args, QVariant &Result) {
        if (AFunc == QLatin1String("TransferDocument"))
            sent << QStringLiteral("%1|%2").arg(Args.value(0).toString(), Args.value(1).toString());
        forward(AManager, AModule, AService, AFunc, Args, Result);
    };
    EXPECT_FALSE(form->TransferProgressNoteOrDocuments({-1}).toBool()) << "nothing flagged";
    // The higher ID is flagged first so that flag order and ID order differ. The expected
    // 60602,60601 could not come from a sorted list.
    form->SetFlag(RowOf(form, 60602), true);
    form->SetFlag(RowOf(form, 60601), true);
    EXPECT_TRUE(form->TransferProgressNoteOrDocuments({-1}).toBool());
    // The transfer sub-menu's entry of the shoulder incident.
    TCustomActionList *targets = form->ModuleActions(90001, nullptr);
    ASSERT_TRUE(targets);
    // Each entry of the sub-menu carries its incident's ID as data, so the entry is found by 60640
    // and not by its caption or position.
    TCustomAction *shoulder = nullptr;
    for (TCustomAction *a : targets->List())
        if (a->data().toInt() == 60640)
            shoulder = a;
    ASSERT_TRUE(shoulder);
    shoulder->Update();
    ASSERT_TRUE(shoulder->Enabled());
    shoulder->Execute();
    EXPECT_EQ(sent, QStringList{QStringLiteral("60640|60602,60601")}) << "the flagged IDs in flag order";
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID IN (60601, 60602) AND INCIDENT_ID = 60640")).toInt(), 2);
    // 60603 was not flagged and has to stay on its incident, which shows that the transfer is
    // limited to the flagged rows.
    EXPECT_EQ(Stored(QStringLiteral("SELECT INCIDENT_ID FROM DOCUMENT WHERE ID = 60603")).toInt(), 301);
    EXPECT_FALSE(Listed(form).contains(60601)) << "reloaded";
}

TEST_F(ClientDocumentsEndToEnd, ThePortalCellFollowsTheDialogAndTextsTheClient)
{
    // The location's ID is given out by the server, so it is passed on as a bind and put into the
    // expected text instead of being written as a number.
    const int eastside = Server.AddLocation(QStringLiteral("Eastside"), QStringLiteral("EAST"));
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO LOCATION (ID, WC_BRANCH_ACCT) VALUES (?, 'ACCT-EAST')"), {eastside});
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE ID = 301"), {eastside});
    Server.Exec(QStringLiteral("UPDATE CONTACT SET FIRST_NAME = 'Dana', WC_ID = 77 WHERE ID = 101"));
    Server.Exec(QStringLiteral("UPDATE KALMORA SET WC_TEXT_CLIENT_DOC = 'Y'"));
    QList<int> toggled;
    // Stands in for the portal dialog and answers true both times. The cell goes from N to Y and
    // then back to N, so true means that the change was made and not that the document is now on
    // the portal.
    TSeamOverride portal(KalmoraDocumentSeams::PortalToggle, std::function<bool(int)>([&toggled](int ADocument) {
                             toggled << ADocument;
                             return true;
                         }));
    QStringList texts;
    // Joins everything the form hands over into one string, so a single comparison checks client,
    // incident, location and wording.
    TSeamOverride text(KalmoraClientDocumentSeams::TextClient,
                       std::function<void(int, int, int, const QString &)>(
                           [&texts](int AClient, int AIncident, int ALocation, const QString &AText) {
                               texts << QStringLiteral("%1/%2/%3 %4").arg(AClient).arg(AIncident).arg(ALocation).arg(AText);
                           }));
    TForm *form = OpenList(301);
    ASSERT_TRUE(form);
    const int row = RowOf(form, 60603);
    const int portalColumn = form->colClientPortal->Index();
    ASSERT_EQ(form->grdDocuments->Cells(portalColumn, row), QStringLiteral("N"));
    form->ToggleClientPortal(row);
    EXPECT_EQ(toggled, QList<int>{60603});
    EXPECT_EQ(form->grdDocuments->Cells(portalColumn, row), QStringLiteral("Y"));
    EXPECT_EQ(texts, QStringList{QStringLiteral("101/301/%1 Dear Dana. A document has been uploaded to your Eastside "
                                                "client portal.")
                                     .arg(eastside)});
    form->ToggleClientPortal(row);
    EXPECT_EQ(form->grdDocuments->Cells(portalColumn, row), QStringLiteral("N"));
    EXPECT_EQ(texts.size(), 1) << "withdrawing sends no text";

    // A client outside the user's own is refused at Enter.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', VIEW_SELF_CLIENTS = 'Y', PROVIDER_ID = 60699 "
                               "WHERE NAME = 'admin'"));
    // Emptied just before the key press, so the single message counted below can only be the
    // refusal.
    Res->Shown.clear();
    // The key goes straight to the grid and is handled before sendEvent returns, so the test needs
    // neither keyboard focus nor a wait.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form->grdDocuments, &enter);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().trimmed(), QStringLiteral("Access denied.|Your can only access your own patients' information."));
    Res->Shown.clear();
}

TEST_F(ClientDocumentsEndToEnd, WithoutThePortalRightTheCellIsRefused)
{
    Rights({10014, 10017});
    int calls = 0;
    // Counts the call and would answer true. If the check of rights let the click through, both
    // expectations below would fail: the count would be 1 and the cell would turn to Y.
    TSeamOverride portal(KalmoraDocumentSeams::PortalToggle, std::function<bool(int)>([&calls](int) { return ++calls > 0; }));
    TForm *form = OpenList(301);
    ASSERT_TRUE(form);
    const int row = RowOf(form, 60603);
    ASSERT_GE(row, 0);
    form->ToggleClientPortal(row);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(form->grdDocuments->Cells(form->colClientPortal->Index(), row), QStringLiteral("N"));
}

TEST_F(ClientDocumentsEndToEnd, ActivityByDocumentOfAnotherScreenOpensTheList)
{
    // The progress note screen is opened with a client and an incident, because the list it leads
    // to has to show that client's documents without being given any parameters here.
    Manager->ShowModule(QStringLiteral("M_0_I"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {101, 301});
    auto *notes = Manager->ActiveModule() ? qobject_cast<TKalmoraClientActivityByProgressNoteModuleForm *>(
                                                Manager->ActiveModule()->Form())
                                          : nullptr;
    ASSERT_TRUE(notes);
    TCustomAction *open = Action(notes, "actActivityByDocument");
    ASSERT_TRUE(open);
    open->Execute();
    ASSERT_TRUE(Manager->ActiveModule());
    EXPECT_EQ(Manager->ActiveModule()->ClassType()->ModuleName(), QStringLiteral("M_0_O"));
    // The action has replaced the active module, so the form is fetched again. The pointer to the
    // notes form is not used after this point.
    auto *form = qobject_cast<TForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ClientName().isEmpty(), false);
    EXPECT_TRUE(Listed(form).contains(60601));
}

// The picture is worked out by static functions from the two values alone, so this is a plain TEST
// without a server or a sign-in.
TEST(ClientDocumentPictures, EachKindAndFileTypeHasItsPicture)
{
    // In these cases a negative kind gives picture 0 even with a file type, as -5 with PDF shows,
    // and 60690 without a type gives 9. Kind 0 goes by the file type, and a type that is unknown
    // or empty gives -1 for no picture.
    const struct
    {
        int Kind;
        const char *Type;
        int Image;
    } cases[] = {{-1, "", 0}, {-5, "PDF", 0}, {60690, "", 9}, {0, "PDF", 1}, {0, "DOCX", 2}, {0, "XLSX", 3},
                 {0, "JPEG", 4}, {0, "WPD", 5}, {0, "PUB", 6}, {0, "TXT", 7}, {0, "HTML", 8}, {0, "MP4", 10},
                 {0, "ZIP", -1}, {0, "", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(TForm::DocumentTypeImage(c.Kind, QString::fromLatin1(c.Type)), c.Image) << c.Kind << c.Type;
    // The pictures are numbered 0 to 10, so the list must hold eleven. A new picture needs a case
    // above and a higher count here.
    EXPECT_EQ(TForm::DocumentTypeImages().size(), 11);
}

// ---- the storage export ---------------------------------------------------------------------

class StorageExportEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    // Gives null when no module is active or when the active one has another form, so the caller
    // has to check before using it.
    TKalmoraStorageExportDialogModuleForm *Open()
    {
        Manager->ShowModule(QStringLiteral("M_C_E"));
        return Manager->ActiveModule() ? qobject_cast<TKalmoraStorageExportDialogModuleForm *>(Manager->ActiveModule()->Form())
                                       : nullptr;
    }
    // A file that can't be opened gives a marker text instead of empty bytes, so a missing file is
    // not mistaken for one written empty.
    static QByteArray Read(const QString &APath)
    {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<none>");
    }
};

TEST_F(StorageExportEndToEnd, WritesEachStoredFileUnpackedUnderItsIDAndLogsOnlyFailures)
{
    // A plain JPEG typed " Jpeg ", a file without a type, a damaged packed file.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET FILE_TYPE = ' Jpeg ' WHERE ID = 60602"));
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET FILE_TYPE = '  ' WHERE ID = 60603"));
    // Cutting the content down to four bytes makes 60605 the one file that fails to unpack, which
    // is why the log is expected to hold a single line beginning with its ID.
    Server.Exec(QStringLiteral("UPDATE DOC_STORAGE SET STORAGE_CONTENT = X'78DA0102' WHERE ID = 60605"));
    TKalmoraStorageExportDialogModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Storage Export"));
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The folder is entered without a closing slash, so the form has to add the separator itself.
    // The variable with the slash serves only the paths checked below.
    form->edtExportFolder()->SetText(dir.path());
    SaveShot(form, "storage-export");
    form->btnExportClick();

    QByteArray pdf = Server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = 60601")).toByteArray();
    // Unpacks the stored bytes in place, so the exported file is compared with the database's own
    // content and not with a copy kept in the test.
    DecompressStream(pdf);
    EXPECT_EQ(Read(folder + QStringLiteral("60601.PDF")), pdf) << "packed: written inflated";
    EXPECT_EQ(Read(folder + QStringLiteral("60602.Jpeg")),
              Server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = 60602")).toByteArray())
        << "plain: written as stored, the type trimmed and as given";
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("60603*")}).isEmpty()) << "no type, no file";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("60606.JPEG"))) << "a deleted document";
    const QString log = QString::fromUtf8(Read(folder + QStringLiteral("ExportlogErr.log")));
    EXPECT_TRUE(log.startsWith(QStringLiteral("60605="))) << log.toStdString();
    EXPECT_EQ(log.count(QLatin1Char('\n')), 1) << "the blank type is not logged";
    EXPECT_EQ(Read(folder + QStringLiteral("60604.WPD")), QByteArrayLiteral("\xff" "WPC demo intake")) << "the run went on";
    std::unique_ptr<TDataSet> clients(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("CLIENT_EXPORT"), {}, {}));
    // Counted from the query CLIENT_EXPORT, since the number of demo clients may change. The label
    // pattern uses the same argument twice, so with 12 clients it would have to read 12/12 at the
    // end.
    int count = 0;
    for (clients->First(); !clients->Eof(); clients->Next())
        ++count;
    EXPECT_EQ(form->lblProgress()->text(), QStringLiteral("%1/%1").arg(count)) << "the counter counts clients";

    // A clean run deletes the old log and writes none.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y' WHERE ID = 60605"));
    // Runs into the same folder, where the log of the first run still lies. With 60605 deleted
    // nothing fails any more, so the log can be gone only if this run removed it.
    form->btnExportClick();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("ExportlogErr.log")));
}

} // namespace ClientDocumentsEndToEndLocal
