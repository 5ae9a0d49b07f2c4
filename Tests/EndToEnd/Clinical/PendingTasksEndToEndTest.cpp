// Pending Task(s) against the development server's demo: provider 221's open
// notes and documents on Paul Anderson's low back pain, this week's visits
// without a note and the waiting intake form. A provider who chose start-up
// screen "T" lands on the list, adds a visit's note, opens records by kind,
// views and imports the form; a user who is no provider cannot add notes.
#include "EditorEndToEnd.h"
#include "GridClicks.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "Clinical/KalmoraPendingTasksModule.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Clinical/KalmoraReEvaluationModule.h"
#include "DB.h"
#include "Finally.h"
#include "Seams.h"
#include "Grid/OrbelDBGrid.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraMain.h"
#include "Variants.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <tuple>
#include <utility>

namespace {

// Stands in for the customized document editor until it lands.
class TCustomDocumentStandInForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModuleForm::TKalmoraEmbeddedModuleForm;
};

// The Q_PROPERTY is what lets a test read back which document was opened: the first test asks the
// active module for "DocumentID" through GetContexts and expects 60802. Q_OBJECT in a .cpp file is
// also why the .moc include further down is needed.
class TCustomDocumentStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int DocumentID MEMBER FDocumentID)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    // It starts at -1, which matches no document, so a module shown without its document cannot
    // pass the DocumentID check.
    int FDocumentID = -1;
    // SetUp grants the provider rights on this same number; change it here and the grant follows,
    // because the list there calls ID().
    static int ID() { return 99860; }
    // This has to equal what DocumentModuleName answers for customized documents (kind 7 gives
    // "M_X_E"), or the list's View would not reach this class.
    static QString ModuleName() { return QStringLiteral("M_X_E"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TCustomDocumentStandInForm>(); }
};

// SetUp builds the whole scene for each test: server, provider, rights and module classes. The
// static helpers then drive the list through its dataset rather than the grid, so a test usually
// calls GoTo to choose a row, Update to refresh an action's state, and only then checks or
// executes that action.
class PendingTasksEndToEnd : public TClientEndToEnd
{
protected:
    // The order matters: AddUser must come first because the statements after it need the new ID
    // in FProvider, and all of it must be done before a test signs in.
    void SetUp() override
    {
        // The database lives in memory and is started anew for each test, so notes added or forms
        // imported in one test are not there in the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Set before any record is opened, because the first test counts the rows of
        // DOCUMENT_VIEW_LOG.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET RECORD_VIEWLOG = 'Y'"));
        FProvider = Server.AddUser(QStringLiteral("claire"), QStringLiteral("Secret-1"), QStringLiteral("Claire"), 1);
        // This link makes claire a provider: the notes she adds are looked up with PROVIDER_ID =
        // 221, and admin, who is no provider, finds New disabled.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {FProvider});
        Server.Exec(QStringLiteral("INSERT INTO USER_SETTINGS (USERID, STARTUP_SCREEN) VALUES (?, 'T')"), {FProvider});
        for (int module : {10016, 10017, 10080, TCustomDocumentStandIn::ID()})
            Server.SetPrivilege(FProvider, 1, module, 0x8000 | 7);
        // Attaching a waiting form to a chart is the import's right.
        Server.SetPrivilege(FProvider, 1, KalmoraActionRights::ImportPendingForms, KALMORA_PERMISSION_ACCESS);
        (void)ModuleClassOf<TKalmoraPendingTasksModule>();
        (void)ModuleClassOf<TKalmoraProgressNoteModule>();
        (void)ModuleClassOf<TKalmoraReEvaluationModule>();
        if (!IsModuleNameRegistered(TCustomDocumentStandIn::ModuleName())) {
            RegisterModuleClass(ModuleClassOf<TCustomDocumentStandIn>());
            FStandIn = true;
        }
    }
    void TearDown() override
    {
        // googletest runs TearDown after a failed ASSERT too, so the registration does not leak
        // into the next test, whose fresh fixture starts with FStandIn false.
        if (FStandIn)
            UnregisterModuleClass(ModuleClassOf<TCustomDocumentStandIn>());
    }

    // Makes the first row of that kind (and ID, when given) current.
    static bool GoTo(TKalmoraPendingTasksModuleForm *AForm, int AKind, int AID = 0)
    {
        // The search moves the dataset's own cursor and leaves it on the match; Current and the
        // form's actions then work on that row.
        TDataSet *ds = AForm->dsGrid->DataSet();
        // An AID of 0 means any row of the kind, so GoTo(form, -9) stops at the first visit, while
        // GoTo(form, -8, 903) passes note 902 and stops at 903.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("DOCUMENTNAME_ID"))->AsInteger() == AKind
                && (AID == 0 || ds->FieldByName(QStringLiteral("ID"))->AsInteger() == AID))
                return true;
        // After a miss the cursor stands past the last row, so Current has no row to read. Callers
        // that go on to use the row therefore wrap GoTo in ASSERT_TRUE.
        return false;
    }
    static QVariant Current(TKalmoraPendingTasksModuleForm *AForm, const char *AField)
    {
        // Reads whatever row the cursor is on, so call GoTo first and copy the values before
        // anything moves the cursor or reloads the list.
        return AForm->dsGrid->DataSet()->FieldByName(QString::fromLatin1(AField))->Value();
    }
    static void Update(TCustomAction *AAction)
    {
        // Runs the handler directly instead of waiting for the application to do it; without this
        // isEnabled() could still describe the row chosen before. An action without a handler
        // keeps its state.
        if (AAction->OnUpdate)
            AAction->OnUpdate(AAction);
    }
    static QString ActiveName(TKModuleManager *AManager)
    {
        // With no active module the name is empty, so a comparison fails with a readable message
        // instead of dereferencing null.
        TKCustomModule *m = AManager->ActiveModule();
        return m ? m->ClassType()->ModuleName() : QString();
    }
    int Logged(const char *AColumn, int AID, int AAction)
    {
        // A placeholder can bind a value but not a column name, so the column is put into the text
        // and must come from a literal in the test. The tests expect action 0 for a record opened
        // from the list and 1 for a note just created.
        return VarToInt(Server.Scalar(
            QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_VIEW_LOG WHERE %1 = ? AND ACTION = ?").arg(QLatin1String(AColumn)),
            {AID, AAction}));
    }

    int FProvider = 0;
    bool FStandIn = false;
};

} // namespace

// One long walk through the list as the provider: landing on it at sign-in, the status of each
// kind of row, opening notes and documents, and adding a visit's note. The form pointer taken at
// the start is used throughout, so showing M_A_A again has to bring back the same form.
TEST_F(PendingTasksEndToEnd, StartUpScreenTOpensTheProvidersTasksAndEachKindOpensItsRecord)
{
    // An ASSERT inside SignIn only returns from SignIn; this wrapper ends the test as well, so
    // nothing below runs without a user.
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("claire"), QStringLiteral("Secret-1"), 1));
    TKalmoraMainForm w;
    w.show();
    // As after signing in: the user's settings, then the start-up screen.
    w.UpdateSettings({});
    // Checked before the screen is shown, so a setting that was not loaded is told apart from a
    // setting that was ignored.
    ASSERT_EQ(Res->User()->Settings()->StartUpScreen(), QStringLiteral("T"));
    w.ShowSignedInLook();
    ASSERT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_A_A"));
    auto *form = qobject_cast<TKalmoraPendingTasksModuleForm *>(w.ModuleMgr->ActiveModule()->Form());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pending Tasks"));
    QCoreApplication::processEvents();

    // Every kind is listed with its status: the unsigned note 902, the
    // re-evaluation and customized report to finish, a visit, the form.
    struct TRow
    {
        // Kind is compared with DOCUMENTNAME_ID. The fixed kinds are 0 or negative, while a
        // customized document carries a positive number, here 60802, which happens to equal its
        // ID.
        int Kind, ID;
        const char *Status;
    };
    for (const TRow &r : {TRow{-8, 902, "U"}, TRow{-8, 903, "X"}, TRow{-4, 60801, "X"}, TRow{60802, 60802, "U"},
                          TRow{-1, 801, "U"}, TRow{0, 60803, "P"}}) {
        ASSERT_TRUE(GoTo(form, r.Kind, r.ID)) << r.Kind << " " << r.ID;
        EXPECT_EQ(VarToStr(Current(form, "STATUS")), QLatin1String(r.Status)) << r.ID;
    }
    EXPECT_FALSE(GoTo(form, -8, 901)) << "a signed note is done";
    EXPECT_FALSE(GoTo(form, -4, 804)) << "a signed document is done";
    // No ID is given because any visit without a note will do. Its status "?" is the letter that
    // StatusText turns into "Missing".
    ASSERT_TRUE(GoTo(form, -9));
    EXPECT_EQ(VarToStr(Current(form, "STATUS")), QStringLiteral("?"));
    SaveShot(&w, "pending-tasks", QSize(1280, 720));

    // Enter on the waiting form does nothing; on a note it opens the editor.
    ASSERT_TRUE(GoTo(form, 0));
    // The key goes straight to the grid; the waiting form has no editor, so the list must stay the
    // active screen.
    QTest::keyClick(form->grdList, Qt::Key_Return);
    EXPECT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_A_A"));
    ASSERT_TRUE(GoTo(form, -8, 903));
    QTest::keyClick(form->grdList, Qt::Key_Return);
    ASSERT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_0_J"));
    EXPECT_EQ(VarToInt(w.ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ProgressNoteID"))), 903);
    // Exactly one entry: opening the note must be logged, and not twice.
    EXPECT_EQ(Logged("PROGRESSNOTE_ID", 903, 0), 1);

    // Documents open in the screen of their kind.
    for (const auto &[id, name] : {std::pair{60801, "M_0_S"}, std::pair{60802, "M_X_E"}}) {
        w.ModuleMgr->ShowModule(QStringLiteral("M_A_A"));
        ASSERT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_A_A"));
        // Document 60801 is listed under the fixed kind -4, but 60802 under its own number, so the
        // kind has to be chosen along with the ID.
        ASSERT_TRUE(GoTo(form, id == 60801 ? -4 : 60802, id));
        Update(form->actView);
        ASSERT_TRUE(form->actView->isEnabled());
        form->actView->Execute();
        ASSERT_EQ(ActiveName(w.ModuleMgr), QLatin1String(name));
        EXPECT_EQ(VarToInt(w.ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("DocumentID"))), id);
        EXPECT_EQ(Logged("DOCUMENT_ID", id, 0), 1);
    }

    // A visit's note: made for the visit's day and this provider, then opened.
    w.ModuleMgr->ShowModule(QStringLiteral("M_A_A"));
    ASSERT_TRUE(GoTo(form, -9));
    // The visit's values are copied now, because New switches to another screen and the reload
    // later drops this row from the list.
    const int visit = VarToInt(Current(form, "ID"));
    const int incident = VarToInt(Current(form, "INCIDENT_ID"));
    const QDate day = VarToDateTime(Current(form, "SERVICE_DATE")).date();
    Update(form->actView);
    EXPECT_FALSE(form->actView->isEnabled()) << "a visit has nothing to view";
    Update(form->actNewRecord);
    ASSERT_TRUE(form->actNewRecord->isEnabled());
    form->actNewRecord->Execute();
    // MAX(ID) picks the newest note for that incident, day and provider. The query gives NULL when
    // there is none, which the check for an ID above 0 is meant to catch.
    const int note = VarToInt(Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND "
                                                           "SERVICE_DATE = ? AND PROVIDER_ID = 221"),
                                            {incident, day.toString(Qt::ISODate)}));
    ASSERT_GT(note, 0);
    ASSERT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_0_J"));
    EXPECT_EQ(VarToInt(w.ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ProgressNoteID"))), note);
    // A new note is logged with action 1, where opening an existing one gave 0.
    EXPECT_EQ(Logged("PROGRESSNOTE_ID", note, 1), 1);
    // The rows were read before the note existed; only after a reload can the visit be gone and
    // the note be listed.
    form->Reload();
    EXPECT_FALSE(GoTo(form, -9, visit)) << "the visit has its note now";
    EXPECT_TRUE(GoTo(form, -8, note)) << "and the new note is still to finish";
    // Shown collects the messages put to the user, so an empty list means that no step above
    // raised one; if one did, its text is printed.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
}

TEST_F(PendingTasksEndToEnd, TheWaitingFormIsViewedAndImported)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("claire"), QStringLiteral("Secret-1"), 1));
    Manager->ShowModule(QStringLiteral("M_A_A"));
    auto *form = qobject_cast<TKalmoraPendingTasksModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    ASSERT_TRUE(GoTo(form, 0, 60803));
    Update(form->actImportForm);
    EXPECT_TRUE(form->actImportForm->isEnabled());

    QStringList opened;
    // The opener is replaced so that the test receives the file's path and no PDF viewer is
    // started.
    KalmoraDocumentOpener() = [&opened](QWidget *, const QString &AFile) { opened << AFile; };
    // The lambda holds a reference to the local list, so it must not outlive the test. Declared
    // after that list, this guard is destroyed before it, and it also runs when an ASSERT returns
    // early.
    const TFinally restore([] { KalmoraDocumentOpener() = nullptr; });
    form->actView->Execute();
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo file(opened.first());
    // absolutePath() has no trailing slash but the folder's name does, hence the one added here.
    EXPECT_EQ(file.absolutePath() + QLatin1Char('/'), ViewedDocumentsFolder());
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("Form"))) << file.fileName().toStdString();
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".PDF")));
    QFile pdf(file.absoluteFilePath());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF")) << "the stored stream is inflated";

    // Attached by the import dialog, the form leaves the list.
    int imported = 0;
    // This takes the place of the import dialog: it notes which form was asked for, gives the
    // document a client and an incident as a real import would, and returns true for success.
    TSeamOverride importer(KalmoraPendingTasksSeams::ImportForm, std::function<bool(QWidget *, int)>([&](QWidget *, int AID) {
                               imported = AID;
                               Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CONTACT_ID = 101, INCIDENT_ID = 301 WHERE "
                                                          "ID = ?"),
                                           {AID});
                               return true;
                           }));
    form->actImportForm->Execute();
    EXPECT_EQ(imported, 60803);
    // Unlike the test that adds a note, this one does not call Reload: the import action itself
    // must refresh the list.
    EXPECT_FALSE(GoTo(form, 0, 60803));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
}

TEST_F(PendingTasksEndToEnd, AUserWhoIsNoProviderSeesEveryonesTasksButAddsNoNote)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    Manager->ShowModule(QStringLiteral("M_A_A"));
    auto *form = qobject_cast<TKalmoraPendingTasksModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    ASSERT_TRUE(GoTo(form, -9));
    Update(form->actNewRecord);
    EXPECT_FALSE(form->actNewRecord->isEnabled());
    // Executed although disabled, to show that the action adds nothing even when it is triggered
    // some other way.
    form->actNewRecord->Execute();
    EXPECT_EQ(ActiveName(Manager.get()), QStringLiteral("M_A_A"));
    ASSERT_TRUE(GoTo(form, -8, 902));
    Update(form->actView);
    EXPECT_FALSE(form->actView->isEnabled()) << "viewing is for providers";
}

// The demo's clinician, who is provider 221, adds his visit's note from the
// list; a step the user may not take says why instead of doing nothing.
TEST_F(PendingTasksEndToEnd, TheDemoClinicianAddsHisVisitsNoteAndARefusedStepSaysWhy)
{
    // His role without the right on documents.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 10017 AND USER_ID = "
                               "(SELECT ROLE_ID FROM KALMORA_USERS WHERE NAME = 'cadams')"));
    // The sign-in comes after the role was changed, so the session starts without the right on
    // documents.
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    Manager->ShowModule(QStringLiteral("M_A_A"));
    auto *form = qobject_cast<TKalmoraPendingTasksModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    ASSERT_TRUE(GoTo(form, -9));
    const int incident = VarToInt(Current(form, "INCIDENT_ID"));
    Update(form->actNewRecord);
    ASSERT_TRUE(form->actNewRecord->isEnabled());
    form->actNewRecord->Execute();
    EXPECT_EQ(ActiveName(Manager.get()), QStringLiteral("M_0_J"));
    EXPECT_GT(VarToInt(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND PROVIDER_ID = 221 "
                                                    "AND SERVICE_DATE >= DATE('now', '-7 days')"),
                                     {incident})),
              0);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();

    // Without the right on documents a document's View is refused with a word.
    Manager->ShowModule(QStringLiteral("M_A_A"));
    ASSERT_TRUE(GoTo(form, -4, 60801));
    Update(form->actView);
    // View stays enabled without the right; the refusal comes only on Execute, so that the user
    // gets a reason and not just a grey button.
    ASSERT_TRUE(form->actView->isEnabled());
    form->actView->Execute();
    EXPECT_EQ(ActiveName(Manager.get()), QStringLiteral("M_A_A"));
    // All messages are joined before comparing, so a second, unexpected message would fail this
    // line too.
    EXPECT_EQ(Res->Shown.join(u'\n').trimmed().toStdString(), "Access denied.|You have no right to open documents.");
    Res->Shown.clear();
}

// The demo's clinician, with his role as the demo sets it, signs the note he
// just added by picking "Complete Signed" from the provider status's list:
// he certifies it, the server holds it signed by his provider, and the note
// shows as signed when he comes back to it.
TEST_F(PendingTasksEndToEnd, TheDemoClinicianSignsTheNoteHeAddedFromTheStatusList)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    QStringList asked;
    // Only a dialog titled as a confirmation is answered Yes; others are cancelled. Every text is
    // recorded first, so the later check for exactly one also catches a dialog nobody expected.
    Res->TaskDialogRunner = [&](TKTaskDialog &d) {
        asked << d.Content().trimmed();
        return d.Title().contains(QLatin1String("Confirmation")) ? int(mrYes) : int(mrCancel);
    };
    Manager->ShowModule(QStringLiteral("M_A_A"));
    auto *tasks = qobject_cast<TKalmoraPendingTasksModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(tasks);
    ASSERT_TRUE(GoTo(tasks, -9));
    const int incident = VarToInt(Current(tasks, "INCIDENT_ID"));
    Update(tasks->actNewRecord);
    tasks->actNewRecord->Execute();
    ASSERT_EQ(ActiveName(Manager.get()), QStringLiteral("M_0_J"));
    auto *note = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(note);
    const int id = note->ProgressNoteID();
    // As on his screen: the editor loads the note once it is shown.
    note->show();
    QApplication::setActiveWindow(note->window());
    // Typing must wait until this note is loaded, or the loading could overwrite the words.
    ASSERT_TRUE(WaitFor([&] { return note->LoadedNoteID() == id; })) << id;
    note->Sections[0].Soap->setFocus();
    QTest::keyClicks(note->Sections[0].Soap, QStringLiteral("Neck stiff since Monday."));

    // The list is picked by its letter: "C" is the value behind "Complete Signed". No save is
    // called after the typing, so signing has to store the text as well.
    PickFromList(note->cbxPrimaryStatus, QStringLiteral("C"));
    ASSERT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("I, Claire Adams, certify"))) << asked.first().toStdString();
    // One string checks four things: provider 221, status C, 1 for a timestamp that is set, and
    // the typed text. In SQL a NULL in any part makes the whole result NULL, so a missing value
    // fails the comparison too.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID || '/' || STATUS_PRIMARY || '/' || (SIGN_TIMESTAMP IS NOT NULL) || "
                                           "'/' || SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("221/C/1/Neck stiff since Monday."));
    EXPECT_EQ(note->cbxPrimaryStatus->Text(), QStringLiteral("Complete Signed"));

    // Back on it from the list, it reads as signed.
    Manager->ShowModule(QStringLiteral("M_A_A"));
    // The variable is pointed at the editor as it is opened this time, and the wait for
    // LoadedNoteID keeps the status from being read before the note has arrived.
    note = OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
        *Manager, QStringLiteral("M_0_J"), {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID")},
        {id, Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident})},
        [&](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == id; });
    ASSERT_TRUE(note);
    EXPECT_EQ(note->cbxPrimaryStatus->Text(), QStringLiteral("Complete Signed"));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
}

// As a user's hands do it: a double click on a note's row (on the grid's
// viewport, where the mouse lands) opens the note, and so does Enter on the
// row clicked first; the window's key goes to whatever holds the focus.
TEST_F(PendingTasksEndToEnd, ADoubleClickOrEnterOnANoteRowOpensTheNote)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("claire"), QStringLiteral("Secret-1"), 1));
    TKalmoraMainForm w;
    w.resize(1280, 720);
    w.show();
    QApplication::setActiveWindow(&w);
    // The two passes use different notes, 902 for the double click and 903 for Enter, so the
    // second cannot succeed on what the first left open.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "double click");
        w.ModuleMgr->ShowModule(QStringLiteral("M_A_A"));
        ASSERT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_A_A"));
        auto *form = qobject_cast<TKalmoraPendingTasksModuleForm *>(w.ModuleMgr->ActiveModule()->Form());
        ASSERT_TRUE(form);
        // The list shown again restores its row once its events have run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const int note = byKey ? 903 : 902;
        ASSERT_TRUE(GoTo(form, -8, note));
        const int row = form->grdList->CurrentRow();
        const int column = form->colDescription->Index();
        // Scroll first: the cell's rectangle is taken next, and a click can only land on a row
        // that is in view.
        form->grdList->ScrollToRow(row);
        const QPoint at = form->grdList->GetCellRect(column, row).center();
        if (byKey) {
            ClickGridCell(form->grdList, column, row);
            ASSERT_EQ(VarToInt(Current(form, "ID")), note) << "the click chose the note's row";
            // The key is sent to the widget that really holds the focus after the click, so the
            // test fails if the click leaves the focus somewhere that ignores Enter.
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, Qt::Key_Return);
        } else {
            QTest::mouseDClick(form->grdList->viewport(), Qt::LeftButton, {}, at);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(ActiveName(w.ModuleMgr), QStringLiteral("M_0_J"));
        EXPECT_EQ(VarToInt(w.ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ProgressNoteID"))), note);
    }
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
}

// These are static functions, so no server, sign-in or fixture is needed.
TEST(PendingTasksTexts, StatusLettersKindPicturesAndScreens)
{
    // The last pair shows the fallback: an unknown letter such as "Q" comes back unchanged.
    for (const auto &[letter, text] : {std::pair{"C", "Complete Signed"}, std::pair{"U", "Complete Unsigned"},
                                       std::pair{"X", "Incomplete"}, std::pair{"P", "Pending"}, std::pair{"?", "Missing"},
                                       std::pair{"S", "\"Client/Authorized Signature\" missing"}, std::pair{"Q", "Q"}})
        EXPECT_EQ(TKalmoraPendingTasksModuleForm::StatusText(QString::fromLatin1(letter)), QLatin1String(text));
    // Pictures are compared by their distance from that of kind -1, so the test holds wherever the
    // group starts in the image list. For kind 0, for example, the index minus this base must be
    // 4.
    const int first = TKalmoraPendingTasksModuleForm::KindImageIndex(-1);
    // Kind 7 stands for any customized document and -12 for a negative kind with no case of its
    // own, which gets picture 3 and no screen. The kinds with an empty name have no document
    // screen, and that includes notes (-8).
    for (const auto &[kind, image, screen] :
         {std::tuple{7, 1, "M_X_E"}, std::tuple{-1, 0, "M_0_P"}, std::tuple{-2, 0, "M_0_Q"}, std::tuple{-3, 0, "M_0_R"},
          std::tuple{-4, 0, "M_0_S"}, std::tuple{-5, 0, "M_0_T"}, std::tuple{-6, 3, ""}, std::tuple{-7, 3, ""},
          std::tuple{-8, 2, ""}, std::tuple{-9, 3, ""}, std::tuple{0, 4, ""}, std::tuple{-12, 3, ""}}) {
        EXPECT_EQ(TKalmoraPendingTasksModuleForm::KindImageIndex(kind) - first, image) << kind;
        EXPECT_EQ(TKalmoraPendingTasksModuleForm::DocumentModuleName(kind), QLatin1String(screen)) << kind;
    }
}

#include "PendingTasksEndToEndTest.moc"

TEST_F(PendingTasksEndToEnd, EveryTaskOfTheDemoClinicianShowsAStatusWord)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("claire"), QStringLiteral("Secret-1"), 1));
    auto *form = ShowScreen<TKalmoraPendingTasksModuleForm>(QStringLiteral("M_A_A"));
    ASSERT_TRUE(form);
    TDataSet *ds = form->dsGrid->DataSet();
    ASSERT_TRUE(ds);
    int rows = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++rows) {
        const QString letter = ds->FieldByName(QStringLiteral("STATUS"))->AsString();
        // StatusText hands back a letter it does not know, so text equal to the letter means that
        // the user would see a bare letter in the list.
        EXPECT_NE(TKalmoraPendingTasksModuleForm::StatusText(letter), letter)
            << "task " << ds->FieldByName(QStringLiteral("DOCUMENTNAME_ID"))->AsInteger() << "/"
            << ds->FieldByName(QStringLiteral("ID"))->AsInteger() << " shows the bare letter " << letter.toStdString();
    }
    // With an empty list the loop would check nothing and still pass.
    EXPECT_GT(rows, 0);
}
