// The progress note editor against the development server and its demo
// notes: opening from the client record, saving, the process lock, and
// completing and signing.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "../../Support/ModalSteps.h"
#include "../../Support/UserTyping.h"

#include "Catalogue/KalmoraActionRights.h"
#include "Clinical/KalmoraCustomDocumentDialogModule.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Clinical/KalmoraParagraphTree.h"
#include "Clinical/KalmoraSignatureDialog.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Images/OrbelImage.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Pages/OrbelPageControl.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraClientListModule.h"
#include "KalmoraClasses.Schedule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "Variants.h"
#include "EditorEndToEnd.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QSpinBox>
#include <QComboBox>

namespace {

// Demo notes of Paul Anderson (client 101, incident 301): 901 signed, 902
// complete unsigned, 903 without plain-text copies.
constexpr int SignedNote = 901;
constexpr int UnsignedNote = 902;
// Besides naming a note, this ID is the mark for new ones: tests that create a note expect an ID
// above it. The navigation test relies on 901, 902, 903 also being the notes' order by date.
constexpr int NoTextNote = 903;

// Every test gets its own server on an in-memory database and an admin signed in to it, so rows
// changed by one test never reach the next. Questions put to the user are not shown but written to
// Asked and answered with Answer. Tests then act through the forms and read the outcome straight
// from the database with NoteColumn or Server.Scalar.
class ProgressNoteEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        // Granted before the sign-in below. Tests further down that change the admin's rights sign
        // out and in again before they look at the effect, and new tests should do the same.
        for (int right : {22600, 21500, 21502, 23130})
            Server.SetPrivilege(admin, 1, right, 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Stands in for the modal task dialog, which would otherwise wait for a click. Answer is
        // read when the question comes, so a test may change it between two actions. Asked is not
        // emptied by itself; tests that count questions clear it first.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return Answer;
        };
    }

    // Opens the editor through the module manager for client 101 and waits until the form reports
    // the wanted note as loaded, because the form can exist before its data does. Callers assert
    // the result before using it. The form belongs to the manager, so nobody deletes it here.
    TKalmoraProgressNoteModuleForm *OpenNote(int ANote, bool AChargeable = true)
    {
        return OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
            *Manager, QStringLiteral("M_0_J"),
            {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"), QStringLiteral("Chargeable")},
            {ANote, 101, AChargeable},
            [&](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == ANote; });
    }

    // Reads the stored row, not the form, so it shows what really reached the server. A column
    // name cannot be a bound parameter and is put into the text instead; callers pass literals.
    // The note's ID is bound.
    QVariant NoteColumn(int ANote, const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM PROGRESS_NOTE WHERE ID = ?").arg(QLatin1String(AColumn)),
                             {ANote});
    }

    // Appends by real key events at the end of the text, so the editor's own change handling runs
    // as it does for a user. With an empty text it just gives the editor the focus and puts the
    // cursor at the end, which the spelling test uses.
    static void Type(QTextEdit *AEditor, const QString &AText)
    {
        AEditor->setFocus();
        AEditor->moveCursor(QTextCursor::End);
        QTest::keyClicks(AEditor, AText);
    }

    // The overall status as the screen holds it (the server's answer).
    static QString Overall(TKalmoraProgressNoteModuleForm *ANote)
    {
        TDataSet *ds = ANote->dsProgressNote->DataSet();
        // An editor whose data source has no data set yet gives an empty status here instead of a
        // crash, so a comparison simply fails.
        return ds ? ds->FieldByName(QStringLiteral("STATUS"))->AsString() : QString();
    }

    QStringList Asked;
    int Answer = mrYes;
};

TEST_F(ProgressNoteEndToEnd, TheClientRecordOpensANewNoteAndTypedTextSurvivesLeavingAndReturning)
{
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {101, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    record->NewProgressNote();
    auto *note = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(note) << "the record's action opens the editor";
    const int id = note->ProgressNoteID();
    // The note has its ID before anything is typed: the record's action creates the row at once,
    // and the check on STATUS_PRIMARY below finds it stored as X.
    ASSERT_GT(id, NoTextNote);
    note->show();
    ASSERT_TRUE(WaitFor([&] { return note->LoadedNoteID() == id; }));
    EXPECT_EQ(NoteColumn(id, "STATUS_PRIMARY").toString(), QStringLiteral("X"));
    // Sections run in the order subjective, objective, assessment, plan, so index 0 is stored in
    // SUBJECTIVE and SUBJECTIVE_TEXT and index 3 in PLAN_NOTE and PLAN_TEXT. Each section has two
    // editors for the same text: Soap on the common page and Single on a page of its own.
    Type(note->Sections[0].Soap, QStringLiteral("Walked in without a cane"));
    EXPECT_TRUE(note->IsModified());
    SaveShot(note, "progress-note-soap", QSize(1100, 760));

    // Nothing is saved by hand here. Going to another screen makes the editor send its changes,
    // and the two columns read next prove that both the formatted and the plain copy arrived.
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {101, 1});
    EXPECT_EQ(NoteColumn(id, "SUBJECTIVE_TEXT").toString(), QStringLiteral("Walked in without a cane"));
    EXPECT_TRUE(NoteColumn(id, "SUBJECTIVE").toString().startsWith(QStringLiteral("{\\rtf")));

    // The pointer is replaced by the form now loaded; the one from before leaving is not used
    // again.
    note = OpenNote(id);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Sections[0].Soap->toPlainText(), QStringLiteral("Walked in without a cane"));
    EXPECT_EQ(note->Sections[0].Single->toPlainText(), QStringLiteral("Walked in without a cane"));
    EXPECT_FALSE(note->IsModified()) << "a note loaded and left alone holds nothing to send";
    // Opening, leaving and opening again must end with a single lock row: the first one went when
    // the screen was left, or the count would not fit the one editor now open.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE PROCESS_ID = 10016 AND RECORD_ID "
                                           "= ?"),
                            {id})
                  .toInt(),
              1);
}

TEST_F(ProgressNoteEndToEnd, TheClientListsActionOpensTheEditorOnANewNote)
{
    Manager->ShowModule(QStringLiteral("M_A_1"));
    auto *list = qobject_cast<TKalmoraClientListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    list->show();
    QCoreApplication::processEvents();
    // The list fills after it is shown, so a search for the row before loading ends could find
    // nothing and fail by chance.
    ASSERT_TRUE(WaitFor([list] { return !list->Loading(); }));
    int row = -1;
    // The second condition ends the loop at the first row with the client's ID. If there is none,
    // row stays -1 and the ASSERT below stops the test before a wrong row is made current.
    for (int r = 0; r < list->grdList->RowCount() && row < 0; ++r)
        if (list->grdList->FieldByName(QStringLiteral("ID"), r) == QLatin1String("101"))
            row = r;
    ASSERT_GE(row, 0);
    // The action takes no client as an argument; it works on the current row, so the row has to be
    // set first.
    list->grdList->SetCurrentRow(row);
    list->actNewProgressNoteExecute();
    auto *note = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(note);
    note->show();
    ASSERT_TRUE(WaitFor([&] { return note->LoadedNoteID() > NoTextNote; }));
    EXPECT_EQ(note->ClientID(), 101);
    // Nobody chose an incident: the new note is expected on 301 from the client alone.
    EXPECT_EQ(NoteColumn(note->LoadedNoteID(), "INCIDENT_ID").toInt(), 301);
}

TEST_F(ProgressNoteEndToEnd, TheBooksActionOpensANewNoteOfTheProviderBooked)
{
    // The book's provider columns belong to the other demo provider.
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 222 WHERE RESOURCE_TYPE = 'P'"));
    // The context names the incident as well, so the book opens with 301 for the incident
    // selector. The provider columns were given to 222 just before, while the incident's own
    // provider is 221, so the two sources of a provider can be told apart.
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName(),
                        {QStringLiteral("ClientID"), QStringLiteral("LocationID"), QStringLiteral("IncidentID")},
                        {101, 1, 301});
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(book);
    book->resize(1600, 2600);
    book->show();
    QApplication::setActiveWindow(book->window());
    QCoreApplication::processEvents();
    book->ScheduleModule()->FResourceType = QStringLiteral("P");
    int column = -1, provider = 0;
    // Looks for a provider column and prefers one that is not provider 221. With columns of 221
    // and then 222, the first is taken, then replaced by the second because the provider held is
    // still 221; after that nothing replaces it. The search starts at column 1, and column keeps
    // -1 until something is found. WaitFor calls this again until the schedules have arrived.
    const auto findColumn = [&] {
        for (int c = 1; c < book->grdSchedules->Columns()->Count(); ++c)
            if (const TKalmoraResourceSchedule *rs = book->ScheduleOf(c);
                rs && book->ResourceTypeOf(rs->ResourceID) == 0 && (column < 0 || provider == 221)) {
                column = c;
                provider = rs->ProviderID;
            }
        return column > 0;
    };
    ASSERT_TRUE(WaitFor(findColumn));
    ASSERT_EQ(provider, 222) << "not the incident's own provider";
    // The new note is made from what the book shows at that moment, so the incident must have
    // reached its selector before the action runs.
    ASSERT_TRUE(WaitFor([&] { return book->IncidentSelectorValue() == 301; })) << book->IncidentSelectorValue();
    // This choice of column is what gives the note its provider; the two checks at the end compare
    // the stored row and the editor's box with the provider of exactly this column.
    book->grdSchedules->SetCurrentColumn(column);
    book->NewProgressNote();
    auto *note = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(note);
    note->show();
    ASSERT_TRUE(WaitFor([&] { return note->LoadedNoteID() > NoTextNote; }));
    EXPECT_EQ(NoteColumn(note->LoadedNoteID(), "PROVIDER_ID").toInt(), provider);
    EXPECT_EQ(note->cbxPrimaryProviders->AsValue(), QString::number(provider));
}

TEST_F(ProgressNoteEndToEnd, SavingWritesPlainTextClearsBlankSectionsAndChecksTheTimes)
{
    // A note without plain text gets it at the next save, though nothing was typed.
    TKalmoraProgressNoteModuleForm *note = OpenNote(NoTextNote);
    ASSERT_TRUE(note);
    EXPECT_TRUE(NoteColumn(NoTextNote, "SUBJECTIVE_TEXT").isNull());
    EXPECT_FALSE(note->IsModified());
    // The editor reports no modification, yet applying still writes the plain text made from the
    // stored formatted text. Code that skips the save because IsModified is false would leave such
    // notes without their plain copy.
    ASSERT_TRUE(note->ApplyChanges());
    EXPECT_EQ(NoteColumn(NoTextNote, "SUBJECTIVE_TEXT").toString(),
              QStringLiteral("Stiff in the morning, eases after walking."));
    EXPECT_TRUE(NoteColumn(NoTextNote, "OBJECTIVE_TEXT").isNull()) << "an empty section stays empty";

    // A section of blanks only is stored as nothing at all.
    note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    // The previous note's save must not spill over to this one: a note just opened starts without
    // changes.
    EXPECT_FALSE(note->IsModified());
    QTextEdit *plan = note->Sections[3].Soap;
    plan->selectAll();
    // The blanks replace the whole text through the cursor, so the editor sees a normal edit. Both
    // columns are then expected as NULL, not as formatted text around three spaces.
    plan->textCursor().insertText(QStringLiteral("   "));
    ASSERT_TRUE(note->ApplyChanges());
    EXPECT_TRUE(NoteColumn(UnsignedNote, "PLAN_NOTE").isNull());
    EXPECT_TRUE(NoteColumn(UnsignedNote, "PLAN_TEXT").isNull());

    // Time out before time in is refused with a hint at the time out.
    note->edtTimeIn->SetAsValue(QStringLiteral("600"));
    // Both values are counts of minutes, so 540 lies an hour before the 600 put into the time in.
    // The check compares the edits and needs no save to notice it.
    note->edtTimeout->SetAsValue(QStringLiteral("540"));
    EXPECT_FALSE(note->CheckDataIntegrity());
    EXPECT_EQ(Res->BalloonHint()->Hint(), QStringLiteral("The end time is less than the start time."));
    note->actSave->Execute();
    // The save action was run with the bad times still in the edits. The stored 585 shows that the
    // failed check held back the whole save.
    EXPECT_EQ(NoteColumn(UnsignedNote, "TIME_OUT").toInt(), 585) << "nothing saved";

    // The practice counts the visit from the times.
    Res->GlobalSettings()->SetAutoCalcDuration(true);
    note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    // SetAsValue alone changes just what the edit shows. The data source has to be told of the new
    // value, and the OnChange handler has to run, before the duration is worked out. From 495 to
    // 545 gives the 50 minutes expected below.
    for (const auto &[edit, minutes] : {std::pair{note->edtTimeIn, "495"}, std::pair{note->edtTimeout, "545"}}) {
        edit->SetAsValue(QString::fromLatin1(minutes));
        note->dsProgressNote->NotifyChange(edit, edit->FieldName(), QString::fromLatin1(minutes));
        edit->OnChange(edit);
    }
    EXPECT_EQ(note->edtTreatmentDuration->AsValue(), QStringLiteral("50"));
    Res->GlobalSettings()->SetAutoCalcDuration(false);
}

TEST_F(ProgressNoteEndToEnd, ATimeThatIsNoTimeOfDayIsToldAndTheTimeBeforeItStays)
{
    // The note's clinician, who may edit notes and nothing more, types into
    // its times.
    const int ned = Server.AddUser(QStringLiteral("ned"), QStringLiteral("ned-pw1!"), QStringLiteral("Ned"), 1);
    Server.SetPrivilege(ned, 1, 10016, 0x8000 | 2);
    // The user is linked to the note's own provider, so the note counts as hers or his and is open
    // for editing without any right to other providers' notes.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"),
                {NoteColumn(UnsignedNote, "PROVIDER_ID"), ned});
    // The fixture signed in as admin; the same client now changes to the new user, so what follows
    // runs with that user's rights.
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("ned"), QStringLiteral("ned-pw1!"), 1), 0);
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QWidget *screen = note->window();
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    // Key events and focus changes reach an edit reliably only in an active window, and leaving
    // the edit is what triggers the check of the time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    const QVariant storedIn = NoteColumn(UnsignedNote, "TIME_IN");
    ASSERT_FALSE(storedIn.isNull());
    // Each of the two edits is tried with each of three inputs. The text before is taken once per
    // edit, so every round also proves that the round before it left the edit unchanged.
    for (TKTimeEdit *edit : {note->edtTimeIn, note->edtTimeout}) {
        const QString before = edit->Text();
        ASSERT_FALSE(before.isEmpty()) << edit->objectName().toStdString();
        // Two spellings of minute 75, with and without the colon, and an hour 25. All consist of
        // digits an edit would accept while typing, so the refusal can come only when the edit is
        // left.
        for (const char *typed : {"13:75", "1375", "2500"}) {
            TypeAsUser(edit, QString::fromLatin1(typed));
            // Leaving the edit, as a user does, for the note's text.
            TypeAsUser(note->Sections[0].Soap, QString());
            SCOPED_TRACE(edit->objectName().toStdString() + " " + typed);
            EXPECT_EQ(edit->Text(), before) << "the time before is back, not emptied";
            ASSERT_NE(edit->HintWindow(), nullptr);
            EXPECT_TRUE(edit->HintWindow()->isVisible());
            EXPECT_EQ(edit->HintWindow()->HintMessage(), SInvalidTime);
        }
    }
    // Saved with the digits still in the edit: nothing of them is stored,
    // the time before stays, and the user is told why.
    TypeAsUser(note->edtTimeIn, QStringLiteral("13:75"));
    // The focus is still in the edit, so nothing has checked the digits yet. The save itself has
    // to make the edit settle its text first, and must not take over the digits or empty the
    // stored time.
    note->actSave->Execute();
    EXPECT_EQ(NoteColumn(UnsignedNote, "TIME_IN"), storedIn);
    ASSERT_NE(note->edtTimeIn->HintWindow(), nullptr);
    EXPECT_EQ(note->edtTimeIn->HintWindow()->HintMessage(), SInvalidTime);
}

TEST_F(ProgressNoteEndToEnd, ANoteLockedElsewhereIsReadOnlyUntilTakenOverAndATakeoverElsewhereReloadsIt)
{
    const int bea = Server.AddUser(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), QStringLiteral("Bea"), 1);
    Server.SetPrivilege(bea, 1, 10016, 0x8000 | 2);
    Server.SetPrivilege(bea, 1, 23130, 0x8000); // she unlocks notes others edit
    // A second connection with its own session. Locks are held per user, so a second login is
    // needed to have somebody else hold the note.
    TKalmoraAppTransportClient other;
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), 1, 2).isEmpty());
    const QString security = QStringLiteral("SERVICE_SECURITY");
    // LockProcess answers with the name of the user already holding the record, or with an empty
    // text when the caller has the lock. The test reads this answer several times to find out who
    // holds the note.
    EXPECT_EQ(VarToStr(other.CallFunc(security, QStringLiteral("LockProcess"),
                                      {10016, UnsignedNote, QDateTime::currentDateTime()})),
              QString());

    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->LockedBy(), QStringLiteral("bea"));
    // The refusal has to reach both editors of every section, as text typed on either page belongs
    // to the same column.
    for (const auto &s : note->Sections) {
        EXPECT_TRUE(s.Soap->isReadOnly() && s.Single->isReadOnly()) << s.Caption.toStdString();
        EXPECT_EQ(s.SoapLabel->text(), QStringLiteral(" %1 (Locked by bea)").arg(s.Caption));
        EXPECT_EQ(s.SoapLabel->palette().color(QPalette::WindowText), QColor(191, 97, 106));
    }
    EXPECT_FALSE(note->cbxPrimaryStatus->isEnabled());
    EXPECT_FALSE(note->cbxSecondaryStatus->isEnabled());
    // Nor are a comment and the client's signature offered: the save would
    // be refused while she holds the note, what was typed lost.
    for (TCustomAction *a : {note->actComments, note->actClientSignature}) {
        // Update makes the action work out its enabled state anew. Without it the check could read
        // a state from before the note was loaded.
        a->Update();
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }

    // Unlocking asks first; no leaves the lock where it is.
    Answer = mrNo;
    // Execute runs the question through the fixture's runner. Answered with no, it must leave the
    // lock row alone, which the empty answer to the other user's LockProcess below confirms.
    note->actUnlock->Execute();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), QStringLiteral("Unlock progress note|Please note! If you unlock a note that another user is "
                                            "editing, they will lose all of their changes.|Are you sure you want to "
                                            "unlock the progress note?"));
    EXPECT_EQ(VarToStr(other.CallFunc(security, QStringLiteral("LockProcess"),
                                      {10016, UnsignedNote, QDateTime::currentDateTime()})),
              QString());
    Answer = mrYes;
    note->actUnlock->Execute();
    // The same call now returns a name instead of an empty text: the lock has changed hands and
    // the other user is told who has it.
    EXPECT_EQ(VarToStr(other.CallFunc(security, QStringLiteral("LockProcess"),
                                      {10016, UnsignedNote, QDateTime::currentDateTime()})),
              QStringLiteral("admin"));
    // The takeover's push message reloads the editor, now editable.
    ASSERT_TRUE(WaitFor([&] { return note->LockedBy().isEmpty(); })) << note->LockedBy().toStdString();
    // The form is fetched from the manager again after the reload, and the actions and editors are
    // then checked on what the manager holds.
    note = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
    EXPECT_FALSE(note->Sections[0].Soap->isReadOnly());
    for (TCustomAction *a : {note->actComments, note->actClientSignature}) {
        a->Update();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }

    // While a dialog holds the screen, a takeover waits for it to close.
    Manager->ActiveModule()->Suspend();
    // The module is suspended at this point, as it is under an open dialog. The takeover arrives
    // as a message, is noted in FStatusChanged and must not reload the form, or the dialog would
    // lose the record it works on.
    other.CallFunc(security, QStringLiteral("TakeoverProcess"), {10016, UnsignedNote, QDateTime::currentDateTime()});
    ASSERT_TRUE(WaitFor([&] { return note->FStatusChanged; }));
    EXPECT_TRUE(note->LockedBy().isEmpty()) << "not reloaded under the dialog";
    Manager->ActiveModule()->Resume();
    // Resume acts on the noted change: the editor reloads, finds the other user as holder and
    // clears the flag, so that a later Resume does not reload again without cause.
    ASSERT_TRUE(WaitFor([&] { return note->LockedBy() == QLatin1String("bea"); }));
    EXPECT_FALSE(note->FStatusChanged);
    // The lock is taken back so that the last part starts from an editable note. That part repeats
    // the takeover with no dialog open, where the reload has to come by itself.
    note->actUnlock->Execute();
    ASSERT_TRUE(WaitFor([&] { return note->LockedBy().isEmpty(); }));

    // Another user's takeover reloads this editor read-only.
    other.CallFunc(security, QStringLiteral("TakeoverProcess"), {10016, UnsignedNote, QDateTime::currentDateTime()});
    ASSERT_TRUE(WaitFor([&] { return note->LockedBy() == QLatin1String("bea"); }));
    EXPECT_TRUE(note->Sections[0].Soap->isReadOnly());
    other.Logout();
}

// The demo clinician meets her own note held by another user: "Unlock" is
// offered to her exactly when the server takes the takeover from her, under
// the one right both sides read.
TEST_F(ProgressNoteEndToEnd, TheCliniciansUnlockIsOfferedExactlyWhenTheServerTakesIt)
{
    // Unlike in the test above, this user gets no right to unlock. She merely has to hold the
    // lock; the right under test is the one of the clinician who meets it.
    const int bea = Server.AddUser(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), QStringLiteral("Bea"), 1);
    Server.SetPrivilege(bea, 1, 10016, 0x8000 | 2);
    TKalmoraAppTransportClient other;
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), 1, 2).isEmpty());
    other.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                   {10016, UnsignedNote, QDateTime::currentDateTime()});
    const int claire = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")));
    ASSERT_GT(claire, 0);
    // Asks the lock table for the holder's name. It does not go through either client, so it shows
    // the server's state whatever the editor believes.
    const auto holder = [&] {
        return Server
            .Scalar(QStringLiteral("SELECT U.NAME FROM PROCESS_LOCKS L JOIN KALMORA_USERS U ON U.ID = L.USER_ID "
                                   "WHERE L.PROCESS_ID = 10016 AND L.RECORD_ID = ?"),
                    {UnsignedNote})
            .toString();
    };
    // The order matters. The round without the right leaves the other user's lock in place, and
    // the second round needs that lock; after a successful takeover there would be nothing left to
    // unlock.
    for (const bool unlocks : {false, true}) {
        SCOPED_TRACE(unlocks ? "holding the unlock right" : "as the demo's clinician role has her");
        if (unlocks)
            Server.SetPrivilege(claire, 1, KalmoraActionRights::UnlockProgressNotes, 0x8000);
        // Closes the screens left from the previous round before the user changes. The limit of 20
        // keeps a screen that refuses to close from turning this into an endless loop.
        for (int i = 0; i < 20 && Manager->ActiveModule(); ++i)
            Manager->Close();
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1), 0);
        TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
        ASSERT_TRUE(note);
        ASSERT_EQ(note->LockedBy(), QStringLiteral("bea"));
        note->actUnlock->Update();
        EXPECT_EQ(note->actUnlock->Enabled(), unlocks);
        Answer = mrYes;
        if (unlocks) {
            note->actUnlock->Execute();
            EXPECT_EQ(holder(), QStringLiteral("cadams"));
        } else {
            // The disabled action cannot be used to ask the server, so the call is made directly.
            // The server has to refuse it on its own, and the holder must be unchanged afterwards.
            EXPECT_ANY_THROW(Res->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("TakeoverProcess"),
                                           {10016, UnsignedNote, QDateTime::currentDateTime()}));
            EXPECT_EQ(holder(), QStringLiteral("bea"));
        }
    }
    other.Logout();
}

// Another user holds a note that never had its plain text; this user opens it
// (read-only) and leaves: nothing of his reaches the note, so the holder's
// own save of the same section goes through.
TEST_F(ProgressNoteEndToEnd, LeavingANoteAnotherUserHoldsSendsNothingAndTheHoldersSaveGoesThrough)
{
    TOtherClinician bea(Server, QStringLiteral("bea"));
    ASSERT_TRUE(bea.Holds(NoTextNote));
    // The holder's copy is read before this user opens the note. If leaving the note wrote
    // anything to the row, her copy would be out of date and her save below would meet a conflict.
    // The unique_ptr owns the data set the query returns.
    std::unique_ptr<TDataSet> held(bea.Client.OpenQuery(QStringLiteral("SERVICE_DOCUMENTATION"),
                                                        QStringLiteral("PROGRESSNOTE_DETAIL"), {QStringLiteral("ID")},
                                                        {NoTextNote}));
    ASSERT_TRUE(held && !held->IsEmpty());
    // An image of the row serves for comparison, so a write to a column nobody thought of is
    // noticed too.
    const QString before = RowImage(Server, QStringLiteral("PROGRESS_NOTE"), NoTextNote);

    TKalmoraProgressNoteModuleForm *note = OpenNote(NoTextNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->LockedBy(), QStringLiteral("bea"));
    EXPECT_FALSE(note->Sections[0].Soap->toPlainText().isEmpty()) << "text without its plain copy";
    // Going to the client record is what normally triggers the save on leaving. The note's plain
    // text is absent, which is the very case where a save happens even without typing.
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {101, 1});
    EXPECT_EQ(RowImage(Server, QStringLiteral("PROGRESS_NOTE"), NoTextNote), before);

    held->Edit();
    held->FieldByName(QStringLiteral("SUBJECTIVE"))->SetAsString(QStringLiteral("{\\rtf1\\ansi Walks without a cane.}"));
    held->FieldByName(QStringLiteral("SUBJECTIVE_TEXT"))->SetAsString(QStringLiteral("Walks without a cane."));
    held->Post();
    // Her change covers the formatted text and its plain copy together, as the editor itself
    // stores them. It goes through because the row still matches what she read.
    EXPECT_NO_THROW(bea.Client.ApplyChange(QStringLiteral("PROGRESSNOTE"), held.get()));
    EXPECT_EQ(NoteColumn(NoTextNote, "SUBJECTIVE_TEXT").toString(), QStringLiteral("Walks without a cane."));
}

// A note the user may only read: leaving it writes nothing, not even the
// plain-text copies a note without them otherwise gets on leaving.
TEST_F(ProgressNoteEndToEnd, LeavingANoteTheUserMayNotEditWritesNothing)
{
    const int own = Res->User()->ProviderID();
    // The cases below use 222 and 223 as strangers to the signed-in user. Were the user linked to
    // one of them, the third case would be the user's own note and could be edited.
    ASSERT_TRUE(own != 222 && own != 223);
    const QList<int> editing{10011, 10016, 22600, 21500};
    // Each case closes the note for a different reason: a signature by the provider, one by the
    // co-provider, a note of two other people, and a user without right 10016. In the last case
    // the note itself is unsigned and its provider is 221, so the rights list alone makes the
    // difference.
    const struct
    {
        const char *What;
        const char *Primary, *Secondary;
        int Provider, CoProvider;
        QList<int> Rights;
    } cases[] = {
        {"signed by its provider", "C", nullptr, 221, 0, editing},
        {"signed by its co-provider", "U", "C", 221, 222, editing},
        {"another provider's and co-provider's", "U", nullptr, 222, 223, editing},
        {"opened without the edit right", "U", nullptr, 221, 0, {10011, 22600}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Turns an absent value into an invalid QVariant, which is bound as SQL NULL. A zero as
        // co-provider or an empty second status would be a value of its own and a different case.
        const auto orNull = [](const QVariant &AValue, bool ASet) { return ASet ? AValue : QVariant(); };
        // Without its plain-text copies, as the demo note came.
        Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = ?, STATUS_SECONDARY = ?, PROVIDER_ID = ?, "
                                   "CO_PROVIDERID = ?, SUBJECTIVE_TEXT = NULL, OBJECTIVE_TEXT = NULL, "
                                   "ASSESSMENT_TEXT = NULL, PLAN_TEXT = NULL WHERE ID = ?"),
                    {QLatin1String(c.Primary), orNull(QLatin1String(c.Secondary), c.Secondary != nullptr), c.Provider,
                     orNull(c.CoProvider, c.CoProvider > 0), NoTextNote});
        Rights(c.Rights);
        // Taken after the row was prepared and before the editor opens, so any difference later
        // comes from the editor.
        const QString before = RowImage(Server, QStringLiteral("PROGRESS_NOTE"), NoTextNote);
        TKalmoraProgressNoteModuleForm *note = OpenNote(NoTextNote);
        ASSERT_TRUE(note);
        // Editable covers the note as a whole; the section is checked as well, because typing into
        // an open editor would leave text that could never be saved.
        EXPECT_FALSE(note->Editable());
        EXPECT_TRUE(note->Sections[0].Soap->isReadOnly());
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {101, 1});
        EXPECT_EQ(RowImage(Server, QStringLiteral("PROGRESS_NOTE"), NoTextNote), before);
    }
}

// The save on leaving fails (another user changed the section meanwhile):
// the user is told, his text stays on screen and marked, and the note's lock
// goes all the same.
TEST_F(ProgressNoteEndToEnd, TheLockGoesWhenTheSaveOnLeavingFailsAndTheTextStays)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    // Counts the lock rows of this note, whoever holds them: 1 while it is edited, 0 after
    // leaving.
    const auto locks = [this] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE PROCESS_ID = 10016 AND RECORD_ID = ?"),
                             {UnsignedNote})
            .toInt();
    };
    ASSERT_EQ(locks(), 1);
    Type(note->Sections[1].Soap, QStringLiteral(" Typed before leaving."));
    // Changes the same column behind the editor's back, straight in the database. The editor still
    // has the old value as its starting point, so its save must be refused as a conflict.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET OBJECTIVE = '{\\rtf1\\ansi Changed elsewhere.}' WHERE ID = ?"),
                {UnsignedNote});
    // Deactivate is called directly, so the failed save comes out as an exception the test can
    // catch. Releasing the lock must not depend on the save having worked, or the note would stay
    // locked for everybody after this.
    EXPECT_ANY_THROW(Manager->ActiveModule()->Deactivate());
    EXPECT_TRUE(Asked.join(u'\n').contains(QStringLiteral("changed by another user"))) << Asked.join(u'\n').toStdString();
    EXPECT_EQ(locks(), 0);
    EXPECT_TRUE(note->Sections[1].Soap->toPlainText().endsWith(QStringLiteral("Typed before leaving.")));
    EXPECT_TRUE(note->IsModified());

    // Back on the screen: the lock again, and the text still there to be saved.
    Manager->ActiveModule()->Activate();
    // Activate takes the lock again but must not load the record anew: the unsaved text exists on
    // the screen alone, and a reload would throw it away.
    EXPECT_EQ(locks(), 1);
    EXPECT_TRUE(note->LockedBy().isEmpty());
    EXPECT_TRUE(note->Sections[1].Soap->toPlainText().endsWith(QStringLiteral("Typed before leaving.")));
    EXPECT_FALSE(note->Sections[1].Soap->isReadOnly());
    EXPECT_TRUE(note->IsModified());
}

TEST_F(ProgressNoteEndToEnd, SigningStopsAtTheFirstFailedCheckInOrder)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    // The first argument of AcceptStatus chooses the signature: true for the provider and
    // STATUS_PRIMARY, false for the co-provider and STATUS_SECONDARY. The code C stands for
    // complete and signed, U for complete but unsigned.
    const auto sign = [&] { return note->AcceptStatus(true, QStringLiteral("C")); };
    // Sets a value the way a user's entry arrives: first in the edit, then as a change reported to
    // the data source. Without the second step the record would still hold the old value when it
    // is signed.
    const auto setValue = [&](TKCustomEdit *AEdit, const QString &AValue) {
        AEdit->SetAsValue(AValue);
        note->dsProgressNote->NotifyChange(AEdit, AEdit->FieldName(), AEdit->AsValue());
    };

    // A future note asks first; no stops there.
    const auto setDate = [&](const QDate &ADate) {
        note->edtServiceDate->SetAsDate(ADate);
        note->dsProgressNote->NotifyChange(note->edtServiceDate, QStringLiteral("SERVICE_DATE"),
                                           note->edtServiceDate->AsValue());
    };
    setDate(QDate::currentDate().addDays(1));
    Answer = mrNo;
    EXPECT_FALSE(sign());
    // Exactly one question proves that the no ended the signing there, before any of the later
    // checks could ask or complain.
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().contains(QStringLiteral("Are you sure you want to complete and sign a future progress "
                                                      "note?")))
        << Asked.first().toStdString();
    setDate(QDate::currentDate());
    Asked.clear();
    Answer = mrYes;

    // One check that must stop the signing. Prepare changes the note or the settings, and Expected
    // is the last message, written as title, instruction and content.
    struct TCase
    {
        const char *What;
        std::function<void()> Prepare;
        QString Expected;
    };
    const TCase cases[] = {
        {"no provider",
         [&] {
             note->cbxPrimaryProviders->ClearValue();
             note->dsProgressNote->NotifyChange(note->cbxPrimaryProviders, QStringLiteral("PROVIDER_ID"), QString());
         },
         QStringLiteral("Complete daily note...|Missing provider, must be entered in order to complete and sign the "
                        "daily note.|")},
        {"sections against the visit",
         [&] {
             // The cases run in order on the same note, so each first removes the obstacle of the
             // one before: here the provider comes back, and the next case switches the
             // cross-check off again.
             setValue(note->cbxPrimaryProviders, QStringLiteral("221"));
             Res->GlobalSettings()->SetTimeCrossChecking(true);
             Res->GlobalSettings()->SetSubjectiveTimed(true);
             for (QWidget *w : note->Sections[0].DurationParts)
                 w->setVisible(true);
             // The sections add up to 15 + 10 + 10 + 10 = 45 minutes against a visit of 40, so the
             // totals differ by 5.
             const char *minutes[4] = {"15", "10", "10", "10"};
             for (int i = 0; i < 4; ++i)
                 setValue(note->Sections[i].SoapDuration, QString::fromLatin1(minutes[i]));
             setValue(note->edtTreatmentDuration, QStringLiteral("40"));
         },
         QStringLiteral("Time cross checking|The duration total from all note sections does not equal the total "
                        "duration of the visit.|")},
        {"services against the note",
         [&] {
             Res->GlobalSettings()->SetTimeCrossChecking(false);
             // This setting is changed in the database and not in the client, because the
             // comparison with the services is made by the server when the status is sent.
             Server.Exec(QStringLiteral("UPDATE KALMORA SET FORCE_DURATION_MATCH = 'Y' WHERE ID = 1"));
         },
         QStringLiteral("Complete daily note...|The daily note and service durations do not match.|")},
    };
    for (const TCase &c : cases) {
        c.Prepare();
        Asked.clear();
        EXPECT_FALSE(sign()) << c.What;
        // The attestation comes before the server's own check.
        ASSERT_FALSE(Asked.isEmpty()) << c.What;
        // Only the last message is compared. In the third case the user has already confirmed the
        // attestation when the server refuses, so Asked holds more than one entry.
        EXPECT_EQ(Asked.last(), c.Expected) << c.What;
        // A refused signature must leave the stored status at U, including the case where the
        // refusal comes from the server.
        EXPECT_EQ(NoteColumn(UnsignedNote, "STATUS_PRIMARY").toString(), QStringLiteral("U")) << c.What;
    }

    // With the durations matching, an empty section warns and yes signs.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET FORCE_DURATION_MATCH = 'N' WHERE ID = 1"));
    Asked.clear();
    EXPECT_TRUE(sign());
    // The warning about the empty section and the attestation share one dialog, so a single
    // question is expected.
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().startsWith(QStringLiteral("Warning & Confirmation|WARNING! One or more sections of your "
                                                        "Progress Note contain no information.|I, Claire Adams, certify")))
        << Asked.first().toStdString();
    EXPECT_EQ(NoteColumn(UnsignedNote, "STATUS_PRIMARY").toString(), QStringLiteral("C"));
    EXPECT_EQ(Overall(note), QStringLiteral("C"));
    EXPECT_FALSE(note->FAutoPrint);
    Res->GlobalSettings()->SetSubjectiveTimed(false);

    // The co-provider signs too (one chosen before the provider signed: a
    // signed note takes none): "Yes && Print" is offered while the note can
    // be printed, and asks for the print.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET CO_PROVIDERID = 222, STATUS_SECONDARY = 'X' WHERE ID = ?"),
                {UnsignedNote});
    // Co-provider and second status were written directly to the database, so the note is loaded
    // again before the co-provider signs.
    note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QStringList buttons;
    // Takes the place of the fixture's runner for the rest of the test, because it has to look at
    // the custom buttons. Questions asked from here on no longer appear in Asked.
    Res->TaskDialogRunner = [&](TKTaskDialog &d) {
        buttons.clear();
        for (int i = 0; i < d.CustomButtons()->Count(); ++i)
            buttons << d.CustomButtons()->Strings(i);
        // Answers with 100 instead of mrYes, the result that belongs to the custom button;
        // FAutoPrint being set below shows it was understood as a request to print.
        return 100;
    };
    // The button depends on printing being possible, so the print action is enabled by hand before
    // the signature is given.
    note->actPrint->SetEnabled(true);
    EXPECT_TRUE(note->AcceptStatus(false, QStringLiteral("C")));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Yes && Print")});
    EXPECT_TRUE(note->FAutoPrint);
}

TEST_F(ProgressNoteEndToEnd, ACoProviderGetsAnIncompleteStatusAndSignedIsOfferedOnlyWithTheRight)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    note->cbxCoProviders->SetAsValue(QStringLiteral("222"));
    note->dsProgressNote->NotifyChange(note->cbxCoProviders, QStringLiteral("CO_PROVIDERID"), QStringLiteral("222"));
    // The reaction to a new co-provider is called directly, after the edit and the data source
    // both hold the value it looks at.
    note->CoProviderChanged();
    EXPECT_EQ(VarToStr(note->NoteValue(QStringLiteral("STATUS_SECONDARY"))), QStringLiteral("X"));
    // The overall status follows the less finished of the two: the provider's U with the
    // co-provider's X gives X. Without a co-provider, below, the provider's U counts alone.
    EXPECT_EQ(Overall(note), QStringLiteral("X"));

    note->cbxCoProviders->SetAsValue(QString());
    note->dsProgressNote->NotifyChange(note->cbxCoProviders, QStringLiteral("CO_PROVIDERID"), QString());
    note->CoProviderChanged();
    // Removing the co-provider has to empty the second status as well. A leftover X would keep the
    // note incomplete with nobody able to finish it.
    EXPECT_EQ(VarToStr(note->NoteValue(QStringLiteral("STATUS_SECONDARY"))), QString());
    EXPECT_EQ(Overall(note), QStringLiteral("U"));
    ASSERT_TRUE(note->ApplyChanges());

    EXPECT_TRUE(note->StatusChoices(true).contains(QStringLiteral("Complete Signed=C")));
    const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
    // Taking the row away from the table is not enough for the client, so the user signs in again.
    // The note's form stays open, which shows that the choices are worked out for the user signed
    // in at the time of the call.
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND ACTION_ID = 22600"), {admin});
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
    // Without right 22600 neither the provider's nor the co-provider's list may offer the
    // signature.
    for (bool provider : {true, false})
        EXPECT_FALSE(note->StatusChoices(provider).contains(QStringLiteral("Complete Signed=C")));
}

// "Complete Signed" is the note's provider's to choose, or a user's who may
// sign for others; anyone else who may sign is offered the other statuses.
TEST_F(ProgressNoteEndToEnd, SignedIsOfferedOnlyToTheNotesProviderOrOneWhoMaySignForOthers)
{
    const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
    const int provider = VarToInt(NoteColumn(UnsignedNote, "PROVIDER_ID"));
    ASSERT_GT(provider, 0);
    // Any provider other than the note's will do; the lowest ID makes the choice the same on every
    // run.
    const int other = VarToInt(Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER WHERE ID <> ?"), {provider}));
    ASSERT_GT(other, 0);
    const struct
    {
        const char *Who;
        int Own;        // the user's provider, 0: none
        bool ForOthers; // right 21500
        bool Offered;
    } cases[] = {
        {"the note's provider", provider, false, true},
        {"another provider", other, false, false},
        {"a user who is no provider", 0, false, false},
        {"another provider who may sign for others", other, true, true},
    };
    // Opened once for all cases. The user's provider and rights change underneath it, and
    // StatusChoices is asked again after each new sign-in.
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    ASSERT_EQ(note->cbxPrimaryProviders->AsValue(), QString::number(provider));
    for (const auto &c : cases) {
        // A user without a provider gets NULL in the column, not 0, because 0 would be compared as
        // if it were a provider's ID.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"),
                    {c.Own > 0 ? QVariant(c.Own) : QVariant(), admin});
        // The right is removed in every round and given back just where the case asks for it, so
        // no case inherits it from the fixture or from the round before.
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND ACTION_ID = 21500"), {admin});
        if (c.ForOthers)
            Server.SetPrivilege(admin, 1, 21500, 0x8000);
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
        EXPECT_EQ(note->StatusChoices(true).contains(QStringLiteral("Complete Signed=C")), c.Offered) << c.Who;
    }
}

TEST_F(ProgressNoteEndToEnd, NavigationStepsThroughTheClientsNotesByDate)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    const struct
    {
        // Starting at 902: back to 901, back again stays at 901, then forward through 902 to 903,
        // where another step forward stays. The repeated steps check that navigation stops at both
        // ends instead of wrapping round or leaving the editor empty.
        int Direction, Expected;
    } steps[] = {{-1, SignedNote}, {-1, SignedNote}, {1, UnsignedNote}, {1, NoTextNote}, {1, NoTextNote}};
    for (const auto &step : steps) {
        note->Navigate(step.Direction);
        // The form is asked for again after every step, since moving to another note may put a
        // different form in its place. The wait covers the loading.
        note = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
        ASSERT_TRUE(WaitFor([&] { return note->LoadedNoteID() == step.Expected; }))
            << step.Direction << " " << note->LoadedNoteID();
    }
    // The lock follows the note shown.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(RECORD_ID) FROM PROCESS_LOCKS WHERE PROCESS_ID = "
                                           "10016"))
                  .toString(),
              QString::number(NoTextNote));
}

TEST_F(ProgressNoteEndToEnd, TheDocumentationSettingsSaveBothRecordsAndKeepEmptyTitlesEmpty)
{
    TKalmoraCustomDocumentDialogModuleForm dialog;
    // The form is built without the module manager, so its initialisation has to be started by
    // hand; it loads the two data sets checked next, the practice's record and the user's.
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Documentation.GlobalSetting")), nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Documentation.UserSetting")), nullptr);
    // Empty settings show in grey what they stand for.
    const std::pair<TKCustomEdit *, const char *> greyed[] = {{dialog.edtProgressNoteTitle, "PROGRESS NOTE"},
                                                              {dialog.edtTreatmentNoteTitle, "TREATMENT NOTE"},
                                                              {dialog.cbxTimeInOut, "Check In/Check Out"}};
    for (const auto &[edit, grey] : greyed) {
        auto *line = edit->findChild<QLineEdit *>();
        ASSERT_TRUE(line) << grey;
        // The grey text must be a placeholder and not the edit's content. As content it would be
        // saved, and the title column checked further down would no longer be NULL.
        EXPECT_TRUE(line->text().isEmpty()) << grey;
        EXPECT_EQ(line->placeholderText(), QString::fromLatin1(grey));
    }
    for (const char *name : {"chkTIME_CROSS_CHECKING", "chkENABLE_FEERECOGNITION"}) {
        auto *check = dialog.findChild<TKCheckBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(check) << name;
        check->Click();
    }
    // A size that is no font size (0) shows the sample at 10; an empty one leaves it as it is.
    dialog.edtFontSize->SetAsValue(QStringLiteral("14"));
    dialog.UpdateSample();
    EXPECT_EQ(dialog.lblSampleText->font().pointSize(), 14);
    dialog.edtFontSize->SetAsValue(QString());
    dialog.UpdateSample();
    // An empty size is a state the user passes through while retyping, so the sample keeps the 14
    // from before. The 0 tested next is a complete entry without meaning and falls back to 10.
    EXPECT_EQ(dialog.lblSampleText->font().pointSize(), 14) << "an empty size";
    dialog.edtFontSize->SetAsValue(QStringLiteral("0"));
    dialog.UpdateSample();
    EXPECT_EQ(dialog.lblSampleText->font().pointSize(), 10);
    dialog.edtFontSize->SetAsValue(QStringLiteral("10"));
    dialog.cbxReportStyle->SetItemIndex(1);
    // Choosing an item by index changes the box alone; the data source is then told the code to
    // store. The report style stores 1 for its item, the time option the letter S for item 2.
    dialog.dsGlobalSettings->NotifyChange(dialog.cbxReportStyle, QStringLiteral("PROGRESSNOTE_REPORT_STYLE"),
                                          QStringLiteral("1"));
    dialog.cbxTimeInOut->SetItemIndex(2);
    dialog.dsUserSettings->NotifyChange(dialog.cbxTimeInOut, QStringLiteral("PROGRESSNOTE_TIMEINOUT_OPTION"),
                                        QStringLiteral("S"));

    dialog.show();
    // One click has to send both records: the checks below read the practice's row in KALMORA and
    // the user's row in USER_SETTINGS.
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT TIME_CROSS_CHECKING FROM KALMORA WHERE ID = 1")).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ENABLE_FEERECOGNITION FROM USER_SETTINGS WHERE USERID = (SELECT ID "
                                           "FROM KALMORA_USERS WHERE NAME = 'admin')"))
                  .toString(),
              QStringLiteral("Y"));
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT PROGRESSNOTE_REPORT_TITLE FROM KALMORA WHERE ID = 1")).isNull());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROGRESSNOTE_REPORT_STYLE FROM KALMORA WHERE ID = 1")).toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROGRESSNOTE_TIMEINOUT_OPTION FROM USER_SETTINGS WHERE USERID = "
                                           "(SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin')"))
                  .toString(),
              QStringLiteral("S"));
    // The sign-in's settings read the fee recognition back.
    Res->LoadSettings();
    // Settings can be absent on the user object, so they are checked before being used.
    ASSERT_NE(Res->User()->Settings(), nullptr);
    EXPECT_TRUE(Res->User()->Settings()->FeeAssociatedEnabled());
}

// A caption or title longer than its column, typed into the documentation
// settings: the edit takes what the column stores, and OK saves it.
TEST_F(ProgressNoteEndToEnd, TheDocumentationSettingsTakeNoLongerCaptionsAndTitlesThanTheyStore)
{
    TKalmoraCustomDocumentDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.resize(900, 700);
    dialog.show();
    auto *caption = dialog.findChild<TKCustomEdit *>(QStringLiteral("SUBJECTIVE_CAPTION"));
    ASSERT_TRUE(caption);
    // The title edit lies on this page, and an edit on a hidden page cannot take the focus or the
    // keys typed next.
    dialog.pgcPages->SetActivePage(dialog.tshProgressNotes);
    QCoreApplication::processEvents();
    // 17 characters more than the 128 a column takes. Should the edit let them through, the excess
    // would show in the size checked below or as an error on OK.
    const QString typed = QString(145, u'w');
    for (TKCustomEdit *edit : {caption, static_cast<TKCustomEdit *>(dialog.edtProgressNoteTitle)}) {
        // The keys go to the inner window of the edit, not to the edit itself, and the focus is
        // given as if the user had come with the Tab key.
        edit->EditWindow()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(edit->EditWindow(), typed);
        EXPECT_EQ(edit->AsValue().size(), 128) << edit->objectName().toStdString();
    }
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUBJECTIVE_CAPTION || '|' || PROGRESSNOTE_REPORT_TITLE FROM KALMORA "
                                           "WHERE ID = 1"))
                  .toString(),
              QString(128, u'w') + u'|' + QString(128, u'w'));
}

// Typed on the "Subjective" page, then "Objective" clicked and "Subjective"
// again: the typed text is what both views show and what the save stores,
// the other sections as they were.
TEST_F(ProgressNoteEndToEnd, TextTypedOnASinglePageSurvivesAnotherSinglePageAndIsSaved)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    note->resize(1100, 760);
    // Joins the other sections' columns into one text for comparison. The quote call turns NULL
    // into the word NULL; without it a single empty column would make the whole concatenation
    // NULL, and before and after would match whatever the rest holds.
    const auto others = [&] {
        return Server.Scalar(QStringLiteral("SELECT quote(OBJECTIVE) || quote(OBJECTIVE_TEXT) || quote(ASSESSMENT) || "
                                            "quote(ASSESSMENT_TEXT) || quote(PLAN_NOTE) || quote(PLAN_TEXT) FROM "
                                            "PROGRESS_NOTE WHERE ID = ?"),
                             {UnsignedNote})
            .toString();
    };
    const QString othersBefore = others();
    // Clicks the tab as a user would. Setting the page by code would leave out the change of focus
    // that comes with a click, where typed text could get lost.
    const auto clickPage = [&](int AIndex) {
        QTabBar *bar = note->pgcSOAP->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(AIndex).center());
        EXPECT_EQ(note->pgcSOAP->currentIndex(), AIndex);
    };
    const QString typed = QStringLiteral("Pain 2/10 after the weekend");
    // Page 0 shows all sections together, page 1 is the subjective section and page 2 the
    // objective one.
    clickPage(1);
    QTextEdit *subjective = note->Sections[0].Single;
    subjective->setFocus();
    // With everything selected, the first key replaces the old text, so the result has to equal
    // the typed text and not just end with it.
    subjective->selectAll();
    QTest::keyClicks(subjective, typed);
    clickPage(2);
    clickPage(1);
    EXPECT_EQ(subjective->toPlainText(), typed);
    clickPage(0);
    // The common page has a different editor for the same section; equal text in both shows that
    // typing on the single page is carried over.
    EXPECT_EQ(note->Sections[0].Soap->toPlainText(), typed);
    clickPage(1);
    // Brings the save action up to date with the changed note first; Execute is then expected to
    // run and return true.
    note->actSave->Update();
    ASSERT_TRUE(note->actSave->Execute());
    EXPECT_EQ(NoteColumn(UnsignedNote, "SUBJECTIVE_TEXT").toString(), typed);
    EXPECT_EQ(others(), othersBefore);
}

// The documentation settings closing with OK reload the note: what was typed
// is sent first, so it is still there, and stored.
TEST_F(ProgressNoteEndToEnd, TheDocumentationSettingsClosingWithOKKeepWhatWasTyped)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    const QString typed = QStringLiteral("Reports less stiffness in the mornings");
    note->Sections[1].Soap->setFocus();
    note->Sections[1].Soap->selectAll();
    QTest::keyClicks(note->Sections[1].Soap, typed);
    // As the main window tells the screen when the dialog closed with OK.
    note->EventOccurred(TKalmoraCustomDocumentDialogModule::ID(), 1);
    // Lets whatever the event left in the queue run, reload included, before the text is compared.
    QApplication::processEvents();
    // The order inside the event is what counts: sending first and loading second. The other way
    // round, the reload would replace the typed text with the stored one.
    EXPECT_EQ(NoteColumn(UnsignedNote, "OBJECTIVE_TEXT").toString(), typed);
    EXPECT_EQ(note->Sections[1].Soap->toPlainText(), typed);
    EXPECT_FALSE(note->IsModified());
}

TEST_F(ProgressNoteEndToEnd, SpellingCheckAsksEachWordOnceAndKeepsBothViewsEqual)
{
    // Starts from a known state without dictionaries, whatever the sign-in loaded, so the first
    // check sees the action hidden for that reason.
    Res->SpellCheck()->ClearMainDictionaries();
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->actSpellCheck->Visible()) << "no dictionaries, no spelling";

    QTemporaryDir words;
    Res->SpellCheck()->SetDictionaryFolder(words.path());
    ASSERT_TRUE(Res->SpellCheck()->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    note = OpenNote(SignedNote);
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->actSpellCheck->Visible()) << "a signed note is not checked";
    // Hiding the action is not enough: a signed note's editors must not be attached to the spell
    // checker at all.
    EXPECT_FALSE(Res->SpellCheck()->Attached(note->Sections[0].Soap));

    note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->actSpellCheck->Visible());
    for (const auto &s : note->Sections)
        EXPECT_TRUE(Res->SpellCheck()->Attached(s.Soap) && Res->SpellCheck()->Attached(s.Single))
            << s.Caption.toStdString();
    // Both misspelled texts are put into the common page's editors, in sections 0 and 3. The
    // comparisons after the check look at the single pages as well, which have to follow.
    note->Sections[0].Soap->setPlainText(QStringLiteral("The pateint walks"));
    note->Sections[3].Soap->setPlainText(QStringLiteral("Continue exercizes"));
    Type(note->Sections[0].Soap, QString());

    QStringList asked;
    // The handlers must be in place before the action runs, because the action does not return
    // until spelling is finished. The second one is registered inside the first, before the click
    // on Change, as that click leads straight to the next word's dialog.
    WhenShown<TKalmoraSpellingDialogForm>([&](TKalmoraSpellingDialogForm *first) {
        asked << first->edtNotFound->text();
        WhenShown<TKalmoraSpellingDialogForm>([&](TKalmoraSpellingDialogForm *second) {
            asked << second->edtNotFound->text();
            second->btnIgnore->click();
        });
        first->edtChangeTo->setText(QStringLiteral("patient"));
        first->btnChange->click();
    });
    Asked.clear();
    EXPECT_TRUE(note->actSpellCheck->Execute());
    // Two questions for two words. Each section exists in two editors, so a check that walked
    // through both would ask for the same word twice.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("pateint"), QStringLiteral("exercizes")}));
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Spelling Check|The spelling check is completed|")});
    for (QTextEdit *editor : {note->Sections[0].Soap, note->Sections[0].Single})
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("The patient walks"));
    // The ignored word stays as typed, while the changed one was replaced in both views.
    EXPECT_EQ(note->Sections[3].Single->toPlainText(), QStringLiteral("Continue exercizes"));
    ASSERT_TRUE(note->ApplyChanges());
    EXPECT_EQ(NoteColumn(UnsignedNote, "SUBJECTIVE_TEXT").toString(), QStringLiteral("The patient walks"));
    // The dictionaries are taken out again at the end, as they were put in for this test.
    Res->SpellCheck()->ClearMainDictionaries();
}

TEST_F(ProgressNoteEndToEnd, DocumentationSettingsReloadTheSettingsOnOKAndOnlyCancelWithoutTheEditRight)
{
    // The main window reloads the settings when a dialog asks it to.
    QStringList hostCalls;
    // Plays the main window's part: it notes each call a dialog makes to its host and reloads the
    // settings on request. Without it the request would be made but the user's settings would keep
    // their old values.
    OnHostCall = [&](const QString &AFunc, const QVariantList &) {
        hostCalls << AFunc;
        if (AFunc == QLatin1String("UpdateSettings"))
            Res->LoadSettings();
    };
    const auto open = [this] {
        Manager->ShowModule(QStringLiteral("M_Z_5"));
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraCustomDocumentDialogModuleForm *>(module->Form()) : nullptr;
    };
    TKalmoraCustomDocumentDialogModuleForm *dialog = open();
    ASSERT_TRUE(dialog);
    // The starting state is asserted, otherwise the check after OK could pass without the dialog
    // having done anything.
    ASSERT_FALSE(Res->User()->Settings()->FeeAssociatedEnabled());
    auto *fees = dialog->findChild<TKCheckBox *>(QStringLiteral("chkENABLE_FEERECOGNITION"));
    ASSERT_TRUE(fees);
    EXPECT_TRUE(dialog->btnOK->isEnabled());
    fees->Click();
    dialog->btnOK->click();
    EXPECT_TRUE(hostCalls.contains(QStringLiteral("UpdateSettings"))) << hostCalls.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(Res->User()->Settings()->FeeAssociatedEnabled()) << "read back without signing in again";
    bool feeGrid = false;
    // The paragraph dialog is another reader of the same setting. It is opened just to see whether
    // the fee grid and its button are usable, then cancelled.
    WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
        feeGrid = d->grdFees->isEnabled() && d->btnAddFee->isEnabled();
        d->btnCancel->click();
    });
    TKalmoraParagraphDialogForm paragraph;
    paragraph.Execute(-1, QString(), true);
    EXPECT_TRUE(feeGrid) << "the paragraph dialog offers associated fees";

    // A user who may only look sees the values and can only cancel.
    const int viewer = Server.AddUser(QStringLiteral("vera"), QStringLiteral("vera-pw1!"), QStringLiteral("Vera"), 1);
    // The viewer gets right 40020 with none of the lower bits that are set where a user may also
    // change things.
    Server.SetPrivilege(viewer, 1, 40020, 0x8000);
    // Set directly in the database, so the ticked box proves that the stored values are shown even
    // to a user who cannot change them.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET TIME_CROSS_CHECKING = 'Y' WHERE ID = 1"));
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("vera"), QStringLiteral("vera-pw1!"), 1), 0);
    dialog = open();
    ASSERT_TRUE(dialog);
    auto *cross = dialog->findChild<TKCheckBox *>(QStringLiteral("chkTIME_CROSS_CHECKING"));
    ASSERT_TRUE(cross);
    EXPECT_TRUE(cross->Checked()) << "the values show";
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    EXPECT_TRUE(dialog->btnCancel->isEnabled());
    // Clicks in spite of the missing right: the box must stay ticked and the dialog unmodified, or
    // Cancel would have something to ask about.
    cross->Click();
    EXPECT_TRUE(cross->Checked()) << "nothing can be changed";
    EXPECT_FALSE(dialog->IsModified());
    dialog->btnCancel->click();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT TIME_CROSS_CHECKING FROM KALMORA WHERE ID = 1")).toString(),
              QStringLiteral("Y"));
}

TEST_F(ProgressNoteEndToEnd, DeletingAsksFirstArchivesAndClosesAndANoteGoneElsewhereClosesAtTheNextEvent)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    // A QPointer turns null when the module is destroyed. A plain pointer would dangle after the
    // deletion and could even match a new module at the same address.
    QPointer<TKCustomModule> module = Manager->ActiveModule();
    // Closed means either destroyed or no longer the active one, since the manager may put another
    // screen in front before the object itself goes.
    const auto closed = [&] { return !module || Manager->ActiveModule() != module; };
    Answer = mrNo;
    note->actDelete->Execute();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().contains(QStringLiteral("Are you sure you want to delete this progress note?")))
        << Asked.first().toStdString();
    EXPECT_NE(NoteColumn(UnsignedNote, "DELETED").toString(), QStringLiteral("Y"));
    EXPECT_FALSE(closed());
    Answer = mrYes;
    note->actDelete->Execute();
    // Deleting sets a flag and keeps the row, which is why the column can still be read here.
    EXPECT_EQ(NoteColumn(UnsignedNote, "DELETED").toString(), QStringLiteral("Y"));
    // The screen may close after the action has returned, so the test waits for it instead of
    // looking once.
    EXPECT_TRUE(WaitFor(closed));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE PROCESS_ID = 10016")).toInt(), 0);

    // Archived by someone else: the next event closes the editor.
    note = OpenNote(NoTextNote);
    ASSERT_TRUE(note);
    module = Manager->ActiveModule();
    // The arguments are arbitrary on purpose of the check: an ordinary event, unrelated to the
    // note, is enough to find out that the note is gone. The first call shows that it does no harm
    // while the note exists.
    note->EventOccurred(1, 0);
    EXPECT_FALSE(closed()) << "the note is still there";
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET DELETED = 'Y' WHERE ID = ?"), {NoTextNote});
    note->EventOccurred(1, 0);
    EXPECT_TRUE(WaitFor(closed));
}

TEST_F(ProgressNoteEndToEnd, SigningEitherStatusSavesWhatWasTypedBeforeTheSignature)
{
    for (bool provider : {true, false}) {
        TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
        ASSERT_TRUE(note);
        // The new co-provider is left unsaved, so signing has to send the co-provider and the
        // typed text before it sets the second status.
        if (!provider) {
            note->cbxCoProviders->SetAsValue(QStringLiteral("222"));
            note->dsProgressNote->NotifyChange(note->cbxCoProviders, QStringLiteral("CO_PROVIDERID"),
                                               QStringLiteral("222"));
        }
        const QString typed = provider ? QStringLiteral(" Signed by the provider.") : QStringLiteral(" And the co-provider.");
        Type(note->Sections[3].Soap, typed);
        const QString field = provider ? QStringLiteral("STATUS_PRIMARY") : QStringLiteral("STATUS_SECONDARY");
        ASSERT_TRUE(note->AcceptStatus(provider, QStringLiteral("C"))) << provider;
        // The typed text is compared without its leading blank. It has to be in the database once
        // the status is set, since a signed note takes no more changes to its sections.
        EXPECT_TRUE(NoteColumn(UnsignedNote, "PLAN_TEXT").toString().endsWith(typed.trimmed())) << provider;
        EXPECT_EQ(NoteColumn(UnsignedNote, field.toLatin1().constData()).toString(), QStringLiteral("C")) << provider;
        // Takes the first round's signature back, so that the second round opens an unsigned note
        // which can still be typed into and given a co-provider.
        if (provider)
            Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = 'U' WHERE ID = ?"), {UnsignedNote});
    }
}

// A note signed without a treatment duration keeps none, not 0 minutes.
TEST_F(ProgressNoteEndToEnd, SigningANoteWithoutADurationStoresNoDuration)
{
    Server.Exec(
        QStringLiteral("UPDATE PROGRESS_NOTE SET TREATMENT_DURATION = NULL, TIME_IN = NULL, TIME_OUT = NULL WHERE "
                       "ID = ?"),
        {UnsignedNote});
    // The times were emptied together with the duration, because a duration could otherwise be
    // worked out from them and the case would not arise.
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    ASSERT_TRUE(note->edtTreatmentDuration->AsValue().trimmed().isEmpty());
    ASSERT_TRUE(note->AcceptStatus(true, QStringLiteral("C")));
    EXPECT_EQ(NoteColumn(UnsignedNote, "STATUS_PRIMARY").toString(), QStringLiteral("C"));
    // NULL and 0 say different things here: no duration was recorded, as against a visit of no
    // length. An empty edit must not be turned into a number on the way to the server.
    EXPECT_TRUE(NoteColumn(UnsignedNote, "TREATMENT_DURATION").isNull());
}

TEST_F(ProgressNoteEndToEnd, CompletingAsksForTodaysGoalsAndSigningForBothTimesWhenThePracticeRequiresThem)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    // The earliest goal sheet still in use. Taking the minimum means that the day before it
    // certainly has none, which gives the refused case below.
    const QDate goalDay = Server.Scalar(QStringLiteral("SELECT MIN(SERVICE_DATE) FROM INCIDENT_GOAL_HEADER WHERE "
                                                       "INCIDENT_ID = 301 AND COALESCE(DELETED, 'N') <> 'Y'"))
                              .toDate();
    ASSERT_TRUE(goalDay.isValid()) << "the demo's goal sheet";
    const auto setDate = [&](const QDate &ADate) {
        note->edtServiceDate->SetAsDate(ADate);
        note->dsProgressNote->NotifyChange(note->edtServiceDate, QStringLiteral("SERVICE_DATE"),
                                           note->edtServiceDate->AsValue());
    };
    Res->GlobalSettings()->SetRequiredTodayGoals(true);
    // The same note is completed twice, first a day before the goal sheet and then on its day. The
    // first is refused with a message, the second goes through without any question, as completing
    // with U asks for no attestation.
    for (const auto &[day, accepted] : {std::pair{goalDay.addDays(-1), false}, std::pair{goalDay, true}}) {
        setDate(day);
        Asked.clear();
        EXPECT_EQ(note->AcceptStatus(true, QStringLiteral("U")), accepted) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(Asked, accepted ? QStringList{}
                                  : QStringList{QStringLiteral("Complete daily note...|Today's goal(s) must be entered "
                                                               "in order to complete the daily note.|")});
    }
    Res->GlobalSettings()->SetRequiredTodayGoals(false);

    // Signing asks for the time in, then the time out, at their edits.
    Res->GlobalSettings()->SetTimeinoutRequired(true);
    // Each case leaves one of the two times empty and fills the other, so the hint names the one
    // at fault. A filled pair would pass this check.
    const struct
    {
        const char *In, *Out, *Hint;
    } times[] = {{"", "545", "Time in is required."}, {"495", "", "Time out is required."}};
    for (const auto &t : times) {
        note->edtTimeIn->SetAsValue(QString::fromLatin1(t.In));
        note->edtTimeout->SetAsValue(QString::fromLatin1(t.Out));
        EXPECT_FALSE(note->AcceptStatus(true, QStringLiteral("C"))) << t.Hint;
        EXPECT_EQ(Res->BalloonHint()->Hint(), QString::fromLatin1(t.Hint));
        // The hint must stop the signing before anything is sent, so the status stays at U from
        // the first part.
        EXPECT_EQ(NoteColumn(UnsignedNote, "STATUS_PRIMARY").toString(), QStringLiteral("U")) << t.Hint;
    }
    Res->GlobalSettings()->SetTimeinoutRequired(false);
}

// The quick service screen comes with the billing screens; this one keeps
// the contexts it was opened with.
class TFakeQuickServiceModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(QVariant ContextID MEMBER FContextID)
    Q_PROPERTY(QVariant ClientID MEMBER FClientID)
    Q_PROPERTY(QVariant IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QVariant TreatingProviderID MEMBER FTreatingProviderID)
    Q_PROPERTY(QVariant CoProviderID MEMBER FCoProviderID)
    Q_PROPERTY(QVariant ServiceDate MEMBER FServiceDate)
    Q_PROPERTY(QVariant TimeIn MEMBER FTimeIn)
    Q_PROPERTY(QVariant TimeOut MEMBER FTimeOut)
    Q_PROPERTY(QVariant TreatmentDuration MEMBER FTreatmentDuration)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 20100; }
    // The same name as the real screen's. Modules are found by name, so the test that uses this
    // class has to take the real one out of the register first.
    static QString ModuleName() { return QStringLiteral("M_0_M"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
    // The properties above write into these members by name. They stay QVariant, so a value
    // arrives as it was passed and the test can see the -1 used for an empty time.
    QVariant FContextID, FClientID, FIncidentID, FTreatingProviderID, FCoProviderID, FServiceDate, FTimeIn, FTimeOut,
        FTreatmentDuration;
};

// The note editor with the rights its further actions need. It keeps the base fixture's questions
// and answers and adds the admin's ID, so that single tests can give or take a right and then call
// ReSignIn.
class ProgressNoteActionsEndToEnd : public ProgressNoteEndToEnd
{
protected:
    void SetUp() override
    {
        // The base has to run first: it starts the server and signs in, and both the lookup and
        // the grants below need them.
        ProgressNoteEndToEnd::SetUp();
        Admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        for (int right : {10016, 10029, 20100, 21200, 22012, 30181})
            Server.SetPrivilege(Admin, 1, right, 0x8000 | 7);
        // This right is withheld on purpose. The test of the new treatment first expects to be
        // refused over another provider's note and then grants it.
        Server.SetPrivilege(Admin, 1, 23110, 0);
        ReSignIn();
    }

    void ReSignIn()
    {
        Res->SignOut();
        // A failure leaves this helper alone, not the test that called it; the test then goes on
        // without a user and fails at its next step.
        ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
    }

    int Admin = 0;
};

TEST_F(ProgressNoteActionsEndToEnd, CommentsSignatureAndBodyChartAreStoredAndClearedWithTheNote)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    // Opens the comment dialog through the action and fills it in. The handler is registered first
    // because Execute returns only after the dialog has closed, and it holds its own copy of the
    // text.
    const auto comment = [&](const QString &AText) {
        WhenShown<TKalmoraCommentDialogForm>([AText](TKalmoraCommentDialogForm *d) {
            EXPECT_EQ(d->lblTitle->text(), QStringLiteral("Comments"));
            d->edtComments->setPlainText(AText);
            d->btnOK->click();
        });
        EXPECT_TRUE(note->actComments->Execute());
    };
    comment(QStringLiteral("Call after the scan."));
    EXPECT_EQ(NoteColumn(UnsignedNote, "COMMENTS").toString(), QStringLiteral("Call after the scan."));
    // The image tells the user whether there is a comment: 66 with one, 65 once it has been
    // cleared. It has to follow the saved value without the note being opened again.
    EXPECT_EQ(note->actComments->ImageIndex(), 66);
    comment(QStringLiteral("   "));
    EXPECT_TRUE(NoteColumn(UnsignedNote, "COMMENTS").isNull()) << "blanks clear the comment";
    EXPECT_EQ(note->actComments->ImageIndex(), 65);

    // Signed on the pad, then cleared and signed again: no signature, no stamp.
    const auto sign = [&](bool AClear) {
        // With AClear false a stroke is drawn and signed; with AClear true the stored signature is
        // expected on the pad, cleared, and the empty pad signed. Signing an empty pad is the way
        // to remove a signature.
        WhenShown<TKalmoraSignatureDialogForm>([AClear](TKalmoraSignatureDialogForm *d) {
            if (AClear) {
                EXPECT_FALSE(d->Signature->Empty()) << "the stored signature is shown";
                d->btnClear->click();
            } else {
                // Press, move and release make up one stroke. A click without movement might leave
                // nothing the pad counts as a signature.
                QTest::mousePress(d->Signature, Qt::LeftButton, {}, QPoint(20, 40));
                QTest::mouseMove(d->Signature, QPoint(120, 80));
                QTest::mouseRelease(d->Signature, Qt::LeftButton, {}, QPoint(200, 50));
            }
            d->btnSign->click();
        });
        EXPECT_TRUE(note->actClientSignature->Execute());
    };
    sign(false);
    // Decoding the bytes as an image is a stronger check than looking for a value, as it also
    // rules out damaged data.
    EXPECT_FALSE(QImage::fromData(NoteColumn(UnsignedNote, "SIGNATURE").toByteArray()).isNull());
    EXPECT_FALSE(NoteColumn(UnsignedNote, "SIGNATURE_STAMP").isNull());
    sign(true);
    EXPECT_TRUE(NoteColumn(UnsignedNote, "SIGNATURE").isNull());
    EXPECT_TRUE(NoteColumn(UnsignedNote, "SIGNATURE_STAMP").isNull());

    // The first visit's mark: a chart is stored while a mark is left, none once every mark is gone.
    note = OpenNote(SignedNote, true);
    ASSERT_TRUE(note);
    // Opens the body map, deletes its single mark if asked to, and saves in both cases. An empty
    // map is saved like any other, and that save has to remove the chart.
    const auto chart = [&](bool ADeleteAll) {
        WhenShown<TKalmoraBodyMapDialogForm>([ADeleteAll](TKalmoraBodyMapDialogForm *d) {
            EXPECT_TRUE(d->lblTitle->text().startsWith(QStringLiteral("Progress Note Body Map for ")));
            EXPECT_EQ(d->BodyMap->ItemCount(), 1);
            if (ADeleteAll) {
                // The mark has to be selected before it can be deleted. Its place is given as a
                // share of the widget's size, so the click hits it whatever size the dialog has.
                QTest::mouseClick(d->BodyMap, Qt::LeftButton, {},
                                  QPoint(int(0.375 * d->BodyMap->width()), int(0.47 * d->BodyMap->height())));
                d->btnDeleteClick();
            }
            d->btnSave->click();
        });
        EXPECT_TRUE(note->actBodyMap->Execute());
    };
    chart(false);
    EXPECT_FALSE(NoteColumn(SignedNote, "BODY_MAP").isNull());
    chart(true);
    EXPECT_TRUE(NoteColumn(SignedNote, "BODY_MAP").isNull());
    // The marks lie in a table of their own, so emptying the note's column is not enough; rows
    // left there would bring them back at the next opening.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_BODYMAP WHERE PROGRESSNOTE_ID = ?"),
                            {SignedNote})
                  .toInt(),
              0);
}

// The body map is saved with the note: once saved, a letter typed and taken
// back leaves nothing waiting to be sent.
TEST_F(ProgressNoteActionsEndToEnd, ABodyMapSavedWithTheNoteLeavesNothingWaiting)
{
    // The note's clinician, given the body map's right.
    const int clinician = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")));
    Server.SetPrivilege(clinician, 1, 10029, 0x8000 | 7);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1), 0);
    TKalmoraProgressNoteModuleForm *note = OpenNote(NoTextNote, true);
    ASSERT_TRUE(note);
    // Saves the body map as it is, without touching a mark, which still sends the map with the
    // note.
    WhenShown<TKalmoraBodyMapDialogForm>([](TKalmoraBodyMapDialogForm *d) { d->btnSave->click(); });
    ASSERT_TRUE(note->actBodyMap->Execute());
    EXPECT_FALSE(note->IsModified());
    QTextEdit *editor = note->Sections[0].Soap;
    // The letter makes the note modified and the backspace restores the loaded text. IsModified
    // can then be false only if nothing else is waiting, so a body map wrongly kept as unsent
    // would show here.
    Type(editor, QStringLiteral("x"));
    ASSERT_TRUE(note->IsModified()) << "the section takes typing";
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_FALSE(note->IsModified()) << "the body map went with the record";
}

TEST_F(ProgressNoteActionsEndToEnd, RecentNotesOfferTheSectionsWithTextAndPasteOne)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(NoTextNote, true);
    ASSERT_TRUE(note);
    // Fills the menu for one section and returns the captions. FillRecentNotes takes no argument;
    // it goes by the editor the user is in, so focus and cursor are set first.
    const auto items = [&](int ASection) {
        QTextEdit *editor = note->Sections[ASection].Soap;
        editor->setFocus();
        editor->moveCursor(QTextCursor::Start);
        editor->moveCursor(QTextCursor::End);
        note->FillRecentNotes();
        QStringList captions;
        for (QAction *a : note->mnuRecentNotes->actions())
            captions << a->text();
        return captions;
    };
    const QString day = FieldFormat::DisplayDate(QDate::currentDate().addDays(-7));
    const QStringList subjective = items(0);
    ASSERT_EQ(subjective.size(), 2);
    // A caption is the note's date in brackets followed by the beginning of the text and three
    // dots. The text ends with a full stop of its own, which makes four in a row.
    EXPECT_EQ(subjective.first(), QStringLiteral("(%1) Pain down to 4/10, sleeping better....").arg(day));
    EXPECT_TRUE(items(1).isEmpty()) << "no recent note has an objective section";
    // Note 902 loses its plain copy but keeps the formatted text, so its caption has to be made
    // from that. Note 901 gets blanks and no formatted text, so it must drop out of the menu: two
    // entries become one.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET SUBJECTIVE_TEXT = NULL WHERE ID = 902"));
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET SUBJECTIVE_TEXT = '  ', SUBJECTIVE = NULL WHERE ID = 901"));
    EXPECT_EQ(items(0), QStringList{QStringLiteral("(%1) Pain down to 4/10, sleeping better....").arg(day)})
        << "the text made from the RTF, without the blank one";

    QTextEdit *editor = note->Sections[0].Soap;
    editor->moveCursor(QTextCursor::End);
    items(0);
    // Triggering an entry inserts the note's whole text at the cursor, without the date and the
    // dots of the caption.
    note->mnuRecentNotes->actions().first()->trigger();
    EXPECT_TRUE(editor->toPlainText().endsWith(QStringLiteral("Pain down to 4/10, sleeping better.")));
    EXPECT_TRUE(note->IsModified());
}

TEST_F(ProgressNoteActionsEndToEnd, NewTreatmentChecksTheProviderAndOpensTheQuickServiceScreen)
{
    // The real quick service screen is a modal dialog: a stand-in takes its
    // name for this test, to read the contexts it was opened with.
    const TKCustomModuleClass real = TKModuleManager::ModuleByName(TFakeQuickServiceModule::ModuleName());
    if (real)
        UnregisterModuleClass(real);
    RegisterModuleClass(ModuleClassOf<TFakeQuickServiceModule>());
    // Runs on every way out of the test, including an ASSERT that returns early, so later tests
    // find the real screen again.
    TFinally restore([real] {
        UnregisterModuleClass(ModuleClassOf<TFakeQuickServiceModule>());
        if (real)
            RegisterModuleClass(real);
    });
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, false);
    ASSERT_TRUE(note);
    note->actNewTreatment->Update();
    EXPECT_FALSE(note->actNewTreatment->Enabled()) << "a note opened not chargeable";

    note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    note->actNewTreatment->Update();
    EXPECT_TRUE(note->actNewTreatment->Enabled());
    note->cbxPrimaryProviders->SetAsValue(QString());
    // Execute returns true although no screen opens: the action ran and answered with a hint. The
    // hint, and the active screen checked further down, tell the two apart.
    EXPECT_TRUE(note->actNewTreatment->Execute());
    EXPECT_EQ(Res->BalloonHint()->Hint(), QStringLiteral("Provider is missing."));
    note->cbxPrimaryProviders->SetAsValue(QStringLiteral("221"));
    // The refusal needs a note of another provider; if the admin were provider 221, the next
    // action would be allowed.
    ASSERT_NE(Res->User()->ProviderID(), 221);
    EXPECT_TRUE(note->actNewTreatment->Execute());
    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allowed to create/modify services for other providers"));
    EXPECT_EQ(qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form()), note);

    Server.SetPrivilege(Admin, 1, 23110, 0x8000);
    ReSignIn();
    // Emptied to see how an absent time is handed over. The time out is left alone, so one call
    // shows both cases: -1 for the empty one and 585 for the stored one.
    note->edtTimeIn->SetAsValue(QString());
    EXPECT_TRUE(note->actNewTreatment->Execute());
    auto *quick = qobject_cast<TFakeQuickServiceModule *>(Manager->ActiveModule());
    ASSERT_TRUE(quick) << "the quick service screen opens";
    EXPECT_EQ(quick->FContextID.toInt(), UnsignedNote);
    EXPECT_EQ(quick->FClientID.toInt(), 101);
    EXPECT_EQ(quick->FIncidentID.toInt(), 301);
    EXPECT_EQ(quick->FTreatingProviderID.toInt(), 221);
    // No co-provider is handed over as -1, not as 0 or an invalid value.
    EXPECT_EQ(quick->FCoProviderID.toInt(), -1);
    EXPECT_EQ(quick->FTimeIn.toInt(), -1) << "an empty time in goes as -1";
    EXPECT_EQ(quick->FTimeOut.toInt(), 585);
}

TEST_F(ProgressNoteActionsEndToEnd, AnAnnotationOfANoteWithoutADateIsOfTodayAndATransferMovesTheNote)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    // Without a date in the note there is nothing to take over, so both the question and the new
    // note have to use today.
    note->edtServiceDate->SetAsValue(QString());
    Asked.clear();
    Answer = mrYes;
    EXPECT_TRUE(note->actAnnotation->Execute());
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().contains(
        QStringLiteral("You have asked to create an Annotated Progress Note for %1, Continue to process?")
            .arg(FieldFormat::DisplayDate(QDate::currentDate()))))
        << Asked.first().toStdString();
    auto *annotation = qobject_cast<TKalmoraProgressNoteModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(annotation);
    const int id = annotation->ProgressNoteID();
    ASSERT_GT(id, 905);
    // The four values are joined so that one comparison covers them: the original's incident and
    // provider, the annotation mark and today's date in ISO form.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INCIDENT_ID || '/' || PROVIDER_ID || '/' || ANNOTATION || '/' || "
                                           "SERVICE_DATE FROM PROGRESS_NOTE WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("301/221/Y/") + QDate::currentDate().toString(Qt::ISODate));

    // Moving the note: one action per active incident of the client.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE) VALUES (399, 101, 'Right "
                               "knee', ?)"),
                {QDate::currentDate().toString(Qt::ISODate)});
    note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    // The actions are made for the menu of right 90001, one per incident the note could be moved
    // to.
    TCustomActionList *targets = note->ModuleActions(90001, nullptr);
    ASSERT_TRUE(targets);
    TCustomAction *other = nullptr;
    // The same lookup the menu is compared with. Each line ends in the incident's ID after an
    // equals sign, and the loop below relies on both lists having the same order.
    const QStringList incidents = VarToLines(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"),
                                                           QStringLiteral("ClientActiveIncidents"),
                                                           {101, QStringLiteral("N"), -1, FieldFormat::ShortDateFormat}));
    ASSERT_EQ(targets->Count(), incidents.size());
    int target = -1;
    for (int i = 0; i < targets->Count(); ++i)
        if (!incidents[i].endsWith(QStringLiteral("=301"))) {
            // Takes an incident other than 301, where the note already is. If there were several,
            // the last one would win; action and ID are kept together, so either is fine.
            other = targets->Actions(i);
            target = incidents[i].section(QLatin1Char('='), -1).toInt();
        }
    ASSERT_TRUE(other) << incidents.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(other->Execute());
    EXPECT_EQ(NoteColumn(UnsignedNote, "INCIDENT_ID").toInt(), target);
    EXPECT_TRUE(WaitFor([&] { return note->NoteValue(QStringLiteral("INCIDENT_ID")).toInt() == target; }))
        << "the note reloads on its new incident";
}

// A clinician holding the transfer right but not the right to other
// providers' notes moves a colleague's signed note from its editor (whose
// provider box the signature disables) to another incident of the client.
TEST_F(ProgressNoteActionsEndToEnd, TheTransferRightMovesAColleaguesSignedNoteFromItsEditor)
{
    const int mover = Server.AddUser(QStringLiteral("mover"), QStringLiteral("Mover#2026!"), QStringLiteral("Moe"), 1);
    // Rights for the notes and for the transfer, but not 21502, the right to other providers'
    // notes. The move therefore cannot succeed by that route.
    for (const int right : {10015, 10016, 21200, 90001})
        Server.SetPrivilege(mover, 1, right, 0x8000);
    // Provider 225 is somebody other than the note's provider 221, which the assertion below
    // confirms.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 225 WHERE ID = ?"), {mover});
    Server.Exec(
        QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE) VALUES (399, 101, 'Right "
                       "knee', ?)"),
        {QDate::currentDate().toString(Qt::ISODate)});
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("mover"), QStringLiteral("Mover#2026!"), 1), 0);
    TKalmoraProgressNoteModuleForm *note = OpenNote(SignedNote, true);
    ASSERT_TRUE(note);
    ASSERT_EQ(NoteColumn(SignedNote, "PROVIDER_ID").toInt(), 221);
    TCustomActionList *targets = note->ModuleActions(90001, nullptr);
    ASSERT_TRUE(targets);
    TCustomAction *knee = nullptr;
    // Finds the action by the incident ID it carries as data, which does not depend on the order
    // or wording of the menu.
    for (int i = 0; i < targets->Count(); ++i)
        if (targets->Actions(i)->data().toInt() == 399)
            knee = targets->Actions(i);
    ASSERT_TRUE(knee);
    // The enabled state is worked out again before it is read. It has to come from the transfer
    // right, as the signature has disabled the note's own fields.
    knee->Update();
    EXPECT_TRUE(knee->Enabled());
    EXPECT_TRUE(knee->Execute());
    EXPECT_EQ(NoteColumn(SignedNote, "INCIDENT_ID").toInt(), 399);
}

// A clinician with the notes' add and edit rights is offered a comment and
// the client's signature on her own note, on a colleague's without a
// co-provider, and on one with a colleague as co-provider only with the
// right to other providers' notes: exactly where the server takes them,
// so nothing typed is lost at the save.
TEST_F(ProgressNoteActionsEndToEnd, ACommentAndTheClientsSignatureAreOfferedExactlyWhereTheServerTakesThem)
{
    const int clara = Server.AddUser(QStringLiteral("clara"), QStringLiteral("Clara#2026!"), QStringLiteral("Clara"), 1);
    // The low bits 1 and 2 together are the add and edit rights; the right to other providers'
    // notes is set per case below.
    Server.SetPrivilege(clara, 1, 10016, 0x8000 | 3);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {clara});
    const struct
    {
        const char *What;
        int Provider, CoProvider;
        bool OthersRight;
        bool Offered;
    } cases[] = {
        {"her own note", 221, 0, false, true},
        // Without a co-provider a colleague's note is open to the edit right.
        {"a colleague's note without a co-provider", 222, 0, false, true},
        {"a colleague's note with a co-provider", 222, 223, false, false},
        {"a colleague's note, with the right to others' notes", 222, 223, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Comment and signature are emptied in every round, otherwise the values saved in an
        // earlier case would satisfy the checks of a later one.
        Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET PROVIDER_ID = ?, CO_PROVIDERID = ?, COMMENTS = NULL, "
                                   "SIGNATURE = NULL WHERE ID = ?"),
                    {c.Provider, c.CoProvider > 0 ? QVariant(c.CoProvider) : QVariant(), UnsignedNote});
        // A case without the right writes 0 explicitly, so that the order of the cases does not
        // matter. The sign-in that follows makes the client read it.
        Server.SetPrivilege(clara, 1, 21502, c.OthersRight ? 0x8000 : 0);
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QStringLiteral("clara"), QStringLiteral("Clara#2026!"), 1), 0);
        TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
        ASSERT_TRUE(note);
        for (TCustomAction *a : {note->actComments, note->actClientSignature}) {
            a->Update();
            EXPECT_EQ(a->Enabled(), c.Offered) << a->objectName().toStdString();
        }
        // Where the actions are not offered there is nothing more to try; the other cases go on to
        // prove that the server really accepts both.
        if (!c.Offered)
            continue;
        WhenShown<TKalmoraCommentDialogForm>([](TKalmoraCommentDialogForm *d) {
            d->edtComments->setPlainText(QStringLiteral("Call after the scan."));
            d->btnOK->click();
        });
        EXPECT_TRUE(note->actComments->Execute());
        EXPECT_EQ(NoteColumn(UnsignedNote, "COMMENTS").toString(), QStringLiteral("Call after the scan."));
        WhenShown<TKalmoraSignatureDialogForm>([](TKalmoraSignatureDialogForm *d) {
            QTest::mousePress(d->Signature, Qt::LeftButton, {}, QPoint(20, 40));
            QTest::mouseMove(d->Signature, QPoint(120, 80));
            QTest::mouseRelease(d->Signature, Qt::LeftButton, {}, QPoint(200, 50));
            d->btnSign->click();
        });
        EXPECT_TRUE(note->actClientSignature->Execute());
        EXPECT_FALSE(NoteColumn(UnsignedNote, "SIGNATURE").isNull());
    }
}

TEST_F(ProgressNoteActionsEndToEnd, PortalAvailabilityIsOfferedForASignedNoteAndFollowsTheServersAnswer)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    note->actClientPortal->Update();
    EXPECT_FALSE(note->actClientPortal->Enabled()) << "not signed";
    note = OpenNote(SignedNote, true);
    ASSERT_TRUE(note);
    note->actClientPortal->Update();
    EXPECT_TRUE(note->actClientPortal->Enabled());
    QList<int> toggled;
    bool changed = false;
    TSeamOverride guard(KalmoraProgressNoteSeams::PortalToggle, std::function<bool(int, int)>([&](int ANote, int) {
                            toggled << ANote;
                            return changed;
                        }));
    EXPECT_TRUE(note->actClientPortal->Execute());
    const auto portal = [note] {
        return note->dsProgressNote->DataSet()->FieldByName(QStringLiteral("CLIENT_PORTAL"))->AsString();
    };
    // The editor must go by the answer and not by the click: after a refusal the field still reads
    // N.
    EXPECT_EQ(portal(), QStringLiteral("N")) << "a refused toggle changes nothing";
    changed = true;
    EXPECT_TRUE(note->actClientPortal->Execute());
    // Both clicks reached the toggle, the refused one too, and each with the note's own ID.
    EXPECT_EQ(toggled, (QList<int>{SignedNote, SignedNote}));
    EXPECT_EQ(portal(), QStringLiteral("Y"));
    EXPECT_EQ(note->actClientPortal->ImageIndex(), 109);
}

TEST_F(ProgressNoteActionsEndToEnd, ShortcutsSaveTheNoteAndOpenTheClientsOtherScreensForItsIncident)
{
    // Each row pairs an action with the screen it opens, its key and the right that screen needs.
    // A key of 0 means the action has no shortcut.
    const struct
    {
        const char *Action, *Module;
        int Key, Right;
    } cases[] = {
        {"actActivityByService", "M_0_3", Qt::Key_F5, 10013},
        {"actActivityByInvoice", "M_0_2", Qt::Key_F6, 10012},
        {"actActivityByProgressNote", "M_0_I", Qt::Key_F7, 10015},
        {"actActivityByGoal", "M_X_C", 0, 10700},
    };
    // The rights are taken away first, because the fixture's admin may hold them already and the
    // actions would then be enabled from the start.
    for (const auto &c : cases)
        Server.SetPrivilege(Admin, 1, c.Right, 0);
    ReSignIn();
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    for (const auto &c : cases) {
        auto *action = note->findChild<TCustomAction *>(QLatin1String(c.Action));
        ASSERT_TRUE(action) << c.Action;
        EXPECT_EQ(action->shortcut(), c.Key ? QKeySequence(c.Key) : QKeySequence()) << c.Action;
        action->Update();
        EXPECT_FALSE(action->Enabled()) << "not without the screen's right: " << c.Action;
    }
    for (const auto &c : cases)
        Server.SetPrivilege(Admin, 1, c.Right, 0x8000 | 7);
    ReSignIn();
    for (const auto &c : cases) {
        // Every round leaves the editor for another screen, so the note is opened afresh each
        // time.
        note = OpenNote(UnsignedNote, true);
        ASSERT_TRUE(note);
        // The text carries the screen's name and differs in each round. A sentence saved in an
        // earlier round can therefore not pass for the one just typed.
        const QString typed = QStringLiteral(" Seen before %1.").arg(QLatin1String(c.Module));
        Type(note->Sections[0].Soap, typed);
        auto *action = note->findChild<TCustomAction *>(QLatin1String(c.Action));
        ASSERT_TRUE(action->Execute()) << c.Action;
        EXPECT_TRUE(NoteColumn(UnsignedNote, "SUBJECTIVE_TEXT").toString().endsWith(typed))
            << "the note is saved before the other screen reads it: " << c.Action;
        ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnDemoIncident(Manager->ActiveModule(), c.Module, c.Action));
    }
}

TEST_F(ProgressNoteActionsEndToEnd, GoalsAndIncidentMeasureAskForTheIncidentAndTheServiceDate)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    auto *goals = note->findChild<TCustomAction *>(QStringLiteral("actGoals"));
    auto *measure = note->findChild<TCustomAction *>(QStringLiteral("actIncidentMeasure"));
    ASSERT_TRUE(goals && measure);
    bool shown = false;
    // Registered for the goals dialog, which blocks until it is closed. The flag is needed because
    // Execute returning true does not say that the dialog appeared.
    WhenShown<TKalmoraIncidentGoalsDialogForm>([&](TKalmoraIncidentGoalsDialogForm *d) {
        shown = true;
        d->btnCancel->click();
    });
    EXPECT_TRUE(goals->Execute());
    EXPECT_TRUE(shown) << "the incident's goals of the service date";

    // Each refusal follows another one, so the hint seen is the action's own.
    for (TCustomAction *action : {goals, measure}) {
        note->cbxIncidents->SetAsValue(QStringLiteral("301"));
        note->edtServiceDate->SetAsValue(QString());
        EXPECT_TRUE(goals->Execute());
        EXPECT_EQ(Res->BalloonHint()->Hint(), QStringLiteral("Service date is missing."));
        // Now both the incident and the date are absent, and the hint names the incident: it is
        // checked before the service date.
        note->cbxIncidents->SetAsValue(QString());
        EXPECT_TRUE(action->Execute());
        EXPECT_EQ(Res->BalloonHint()->Hint(), QStringLiteral("Incident is missing.")) << action->objectName().toStdString();
    }
}

TEST_F(ProgressNoteActionsEndToEnd, TheFormattingBarFormatsTheSelectionAndFollowsTheTextUnderTheCursor)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    QTextEdit *editor = note->Sections[2].Soap;
    Type(editor, QStringLiteral(" Gait steady."));
    EXPECT_TRUE(note->actBold->isEnabled()) << "a current editor and the edit right";
    QTextCursor cursor = editor->textCursor();
    // Selects 12 characters back from the end, which is the typed sentence without its leading
    // blank. The text before it stays unformatted and serves for comparison later.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 12);
    editor->setTextCursor(cursor);
    // Clicks the real tool button, so the connection between button and action is tested and not
    // just the action.
    const auto click = [note](const char *AButton) {
        auto *button = note->findChild<QToolButton *>(QLatin1String(AButton));
        ASSERT_TRUE(button) << AButton;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    for (const char *button : {"btnBold", "btnItalic", "btnUnderline", "btnStrikeOut", "btnAlignCenter", "btnNumbering"})
        click(button);
    note->edtFontSize->setValue(18);
    note->cbxFontColor->setCurrentIndex(note->cbxFontColor->findText(QStringLiteral("Red")));
    QTextCursor last = editor->textCursor();
    // The format read from a cursor is that of the character before it, so the end of the
    // selection gives the last formatted character. Its start would give the plain blank in front.
    last.setPosition(last.selectionEnd());
    const QTextCharFormat format = last.charFormat();
    EXPECT_TRUE(format.font().bold() && format.fontItalic() && format.fontUnderline() && format.fontStrikeOut());
    EXPECT_EQ(format.fontPointSize(), 18);
    EXPECT_EQ(format.foreground().color(), QColor(Qt::red));
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(editor->textCursor().currentList());
    EXPECT_FALSE(note->actAlignLeft->isChecked()) << "the alignments are one radio group";

    // Into the plain text before it: the bar shows that text's format.
    editor->moveCursor(QTextCursor::Start);
    EXPECT_FALSE(note->actBold->isChecked());
    EXPECT_EQ(note->cbxFontColor->currentText(), QStringLiteral("Black"));
    editor->moveCursor(QTextCursor::End);
    // One step back from the end puts the cursor inside the formatted sentence, coming from plain
    // text at the start; the bar has to change with each move.
    editor->moveCursor(QTextCursor::Left);
    EXPECT_TRUE(note->actBold->isChecked() && note->actStrikeOut->isChecked() && note->actNumbering->isChecked());
    EXPECT_EQ(note->edtFontSize->value(), 18);
    EXPECT_EQ(note->cbxFontColor->currentText(), QStringLiteral("Red"));
    // The second click on the same button takes the paragraph out of the list again, so numbering
    // is off before the note is saved.
    click("btnNumbering");
    EXPECT_FALSE(editor->textCursor().currentList()) << "numbering toggles off";

    EXPECT_TRUE(note->actSave->Execute());
    const QString rtf = NoteColumn(UnsignedNote, "ASSESSMENT").toString();
    // Looks for the control words for bold and strike-through in the stored text, which shows that
    // the formatting is saved and not just displayed.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\b")) && rtf.contains(QStringLiteral("\\strike"))) << rtf.toStdString();

    // Leaves the right to the note editor but drops the edit bit, keeping the add bit, so the note
    // opens and the bar must stay disabled.
    Server.SetPrivilege(Admin, 1, 10016, 0x8000 | 1);
    ReSignIn();
    note = OpenNote(UnsignedNote, true);
    ASSERT_TRUE(note);
    note->Sections[2].Soap->setFocus();
    note->Sections[2].Soap->moveCursor(QTextCursor::End);
    EXPECT_FALSE(note->actBold->isEnabled()) << "not without the edit right";
    EXPECT_FALSE(note->edtFontSize->isEnabled());
}

TEST(ProgressNoteSigner, SurnameFirstNamesReadGivenNameFirst)
{
    // Pairs of shown name and expected signer. A comma splits surname from given names, which
    // change places; a name without one stays as it is, blanks around the parts are dropped, and
    // an empty name stays empty without a stray blank.
    const std::pair<const char *, const char *> cases[] = {
        {"Nguyen, Anh Thu", "Anh Thu Nguyen"},
        {"Claire Adams", "Claire Adams"},
        {" Müller ,  Jörg ", "Jörg Müller"},
        {"", ""},
    };
    for (const auto &[shown, signer] : cases)
        EXPECT_EQ(KalmoraSignerName(QString::fromUtf8(shown)), QString::fromUtf8(signer)) << shown;
}

// The note editor as the clinician who wrote the demo notes, holding only the
// note editor's rights (and the right to sign).
class ProgressNoteAsClinician : public TEditorEndToEnd
{
protected:
    // The provider is read from note 902, so the clinician signed in is the writer of the demo
    // notes and may edit them without any right to other people's notes.
    void SetUp() override
    {
        StartAsEditor();
        ASSERT_NO_FATAL_FAILURE(SignInAsClinician({{10016, 0x8000 | 7}, {21500, 0x8000}},
                                                  VarToInt(Server.Scalar(QStringLiteral(
                                                      "SELECT PROVIDER_ID FROM PROGRESS_NOTE WHERE ID = 902")))));
    }

    TKalmoraProgressNoteModuleForm *OpenNote(int ANote)
    {
        return OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
            *Manager, QStringLiteral("M_0_J"),
            {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"), QStringLiteral("Chargeable")},
            {ANote, 101, true}, [&](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == ANote; });
    }

    // Asserts inside a helper end the helper alone, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    static void ShowPage(TKalmoraProgressNoteModuleForm *ANote, int APage)
    {
        QTabBar *bar = ANote->pgcSOAP->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(APage).center());
        ASSERT_EQ(ANote->pgcSOAP->currentIndex(), APage);
    }
};

// The cursor left in the SOAP page's Subjective, the paragraph library taking
// the focus, then the Subjective page shown: what a paragraph or a recent note inserts lands on the page the user
// sees, stays when the SOAP page shows again and is saved.
TEST_F(ProgressNoteAsClinician, InsertsLandInTheEditorShownAndAreSaved)
{
    // The two ways of inserting share one course of steps: each case brings its own action and the
    // text it is expected to add.
    const struct
    {
        const char *Name;
        std::function<void(TKalmoraProgressNoteModuleForm *)> Insert;
        const char *Inserted;
    } inserts[] = {
        {"paragraph",
         [](TKalmoraProgressNoteModuleForm *ANote) {
             ANote->FParagraphs->Select(TKalmoraParagraphTree::ParagraphTag, 3);
             EXPECT_TRUE(ANote->actInsertParagraph->Execute());
         },
         "Educated client on sitting posture and workstation set-up."},
        {"recent note",
         [](TKalmoraProgressNoteModuleForm *ANote) {
             ANote->FillRecentNotes();
             // Checked before first is called, as an empty list has no first element.
             ASSERT_FALSE(ANote->mnuRecentNotes->actions().isEmpty());
             ANote->mnuRecentNotes->actions().first()->trigger();
         },
         "Pain down to 4/10, sleeping better."},
    };
    for (const auto &insert : inserts) {
        SCOPED_TRACE(insert.Name);
        TKalmoraProgressNoteModuleForm *note = OpenNote(NoTextNote);
        ASSERT_TRUE(note);
        ASSERT_NO_FATAL_FAILURE(ShowPage(note, 0));
        QTextEdit *soap = note->Sections[0].Soap;
        // Leaves the cursor in the common page's editor. An insert that goes to the editor last
        // used, instead of the one shown, would end up there and be caught below.
        soap->setFocus();
        soap->moveCursor(QTextCursor::End);
        // The user turns to the paragraph library, then to the Subjective page.
        note->FParagraphs->Tree->setFocus();
        ASSERT_NO_FATAL_FAILURE(ShowPage(note, 1));
        QTextEdit *single = note->Sections[0].Single;
        single->moveCursor(QTextCursor::End);
        insert.Insert(note);
        const QString inserted = QString::fromLatin1(insert.Inserted);
        EXPECT_TRUE(single->toPlainText().contains(inserted)) << single->toPlainText().toStdString();
        ASSERT_NO_FATAL_FAILURE(ShowPage(note, 0));
        // The common page is shown again before anything is saved, so the inserted text has to be
        // carried from one view to the other on screen. The check on the column then covers the
        // save.
        EXPECT_TRUE(soap->toPlainText().contains(inserted)) << soap->toPlainText().toStdString();
        ASSERT_TRUE(note->ApplyChanges());
        EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?"), {NoTextNote})
                        .toString()
                        .contains(inserted));
        // Empties the section for the next case after this one's changes have been applied.
        // Closing the editor afterwards makes the next round load the note anew from the changed
        // row.
        Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET SUBJECTIVE = NULL, SUBJECTIVE_TEXT = NULL WHERE ID = ?"),
                    {NoTextNote});
        note->Module()->Close();
        QApplication::processEvents();
    }
}

// An older signed note with its times and no duration, opened while the
// practice calculates durations: nothing of the row is pending, so the
// comment saved next goes through and the signed row keeps its duration empty.
TEST_F(ProgressNoteAsClinician, ASignedNoteWithoutADurationTakesACommentWhileDurationsAreCalculated)
{
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET TIME_IN = 540, TIME_OUT = 600, TREATMENT_DURATION = NULL "
                               "WHERE ID = ?"),
                {SignedNote});
    // Switched on before the note is opened, because loading is the moment at which a duration
    // could be filled in. The times 540 and 600 would give 60 minutes.
    Res->GlobalSettings()->SetAutoCalcDuration(true);
    TKalmoraProgressNoteModuleForm *note = OpenNote(SignedNote);
    ASSERT_TRUE(note);
    // A duration worked out while loading would count as a change to a signed row, and it would go
    // to the server together with the comment.
    EXPECT_FALSE(note->IsModified()) << "loading changed the signed note";
    WhenShown<TKalmoraCommentDialogForm>([](TKalmoraCommentDialogForm *d) {
        d->edtComments->setPlainText(QStringLiteral("Seen by the surgeon."));
        d->btnOK->click();
    });
    EXPECT_TRUE(note->actComments->Execute());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENTS FROM PROGRESS_NOTE WHERE ID = ?"), {SignedNote}).toString(),
              QStringLiteral("Seen by the surgeon."));
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT TREATMENT_DURATION FROM PROGRESS_NOTE WHERE ID = ?"), {SignedNote})
                    .isNull());
    // No message came up during the save, so the comment was taken by the server without complaint
    // and not merely kept on screen.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    Res->GlobalSettings()->SetAutoCalcDuration(false);
}

} // namespace

#include "ProgressNoteEndToEndTest.moc"
