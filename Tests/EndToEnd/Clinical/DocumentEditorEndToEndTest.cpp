// The clinical document editor base against the development server and its
// demo documents of Paul Anderson (client 101, incident 301, Claire Adams):
// loading, the status lists, signing and unsigning, locking and the
// read-only rules. The evaluation forms give the base its screens; here a
// small form of the test's own stands in for them.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "../../Support/ModalSteps.h"
#include "DocumentPrintStandIn.h"

#include "Clinical/KalmoraDocumentModule.h"
#include "Clinical/KalmoraParagraphTree.h"
#include "KalmoraClasses.Schedule.h"
#include "DB.h"
#include "Finally.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Seams.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Clinical/KalmoraSignatureDialog.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraBillBoardDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Images/OrbelImage.h"
#include "Variants.h"
#include "EditorEndToEnd.h"
#include "UserTyping.h"

#include <QApplication>
#include <QImage>
#include <QIODevice>
#include <memory>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QTreeWidget>

namespace {

// Demo documents: 801 complete unsigned, 802 incomplete, 804 signed and locked.
constexpr int UnsignedDocument = 801;
constexpr int IncompleteDocument = 802;
constexpr int LockedDocument = 804;
// The demo documents 801 and 802 name this provider as their primary one, so signing in as
// DemoProvider makes the user the documents' own provider. OtherProvider serves as the stranger to
// them, or as the co-provider a test adds.
constexpr int DemoProvider = 221;
constexpr int OtherProvider = 222;

class TTestDocumentForm : public TKalmoraDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TTestDocumentForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraDocumentModuleForm(AOwner, AParent)
    {
        // This runs after the base constructor, so it replaces a handler set there. Tests that use
        // this form read Printed; the test of the real forms goes through their own print action
        // instead.
        actPrint->OnExecute = [this](TCustomAction *) { ++Printed; };
    }
    int Printed = 0;
};

// Ties the test form to a module name, which lets Open show it through the module manager like a
// registered screen. The name has no built-in print kind: PrintCodeOf answers 0 for it in the last
// table of the print code test.
class TTestDocumentModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("T_DOCUMENT"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TTestDocumentForm>(); }
};
// A namespace-scope object, so the registration happens during static initialization, before a
// test body asks the manager for the name.
TKalmoraModuleRegistrar<TTestDocumentModule> TestDocumentRegistrar;

// The treatment entry another screen brings; here it keeps what it was opened with.
class TNewTreatmentStandInForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModuleForm::TKalmoraEmbeddedModuleForm;
};

// Each property is bound straight to a member, so a value set by property name lands in the field
// the test reads afterwards. The property names therefore have to match the parameter names the
// launching editor uses; renaming one here breaks the hand-over.
class TNewTreatmentStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int ContextID MEMBER ContextID)
    Q_PROPERTY(int ClientID MEMBER ClientID)
    Q_PROPERTY(int IncidentID MEMBER IncidentID)
    Q_PROPERTY(int TreatingProviderID MEMBER TreatingProviderID)
    Q_PROPERTY(int CoProviderID MEMBER CoProviderID)
    Q_PROPERTY(QVariant ServiceDate MEMBER ServiceDate)
    Q_PROPERTY(int TimeIn MEMBER TimeIn)
    Q_PROPERTY(int TimeOut MEMBER TimeOut)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static QString ModuleName() { return QStringLiteral("M_0_N"); }
    // The same number as the right that the new treatment test grants to the user.
    static int ID() { return 20101; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TNewTreatmentStandInForm>(); }
    // The zero defaults matter for the two times: the test expects -1 in both, so an editor that
    // did not pass them would be noticed.
    int ContextID = 0, ClientID = 0, IncidentID = 0, TreatingProviderID = 0, CoProviderID = 0, TimeIn = 0, TimeOut = 0;
    QVariant ServiceDate;
};
TKalmoraModuleRegistrar<TNewTreatmentStandIn> NewTreatmentStandInRegistrar;

// Shared ground of the editor tests. A test first signs in with UserIs or ClinicianIs, then calls
// Open, because both helpers start a new session and install the dialog recorder. From then on
// task dialogs are answered with Answer and noted in Asked, while Column reads the stored row so
// it can be compared with what the form holds.
class DocumentEditorEndToEnd : public TEditorEndToEnd
{
protected:
    void SetUp() override { StartAsEditor(); }

    // Signs in as the admin with this provider of his own and exactly these
    // rights besides the editor's.
    void UserIs(int AProvider, QList<int> ARights)
    {
        AdminIsProvider(AProvider);
        // A fatal failure ends just the function it happens in. Without this wrapper a failed
        // sign-in would still run the lines below; a caller that must stop as well wraps its own
        // call, as the refused transfer test does with ClinicianIs.
        ASSERT_NO_FATAL_FAILURE(SignInAfresh());
        // Answers task dialogs in place of a user and notes each as title|instruction|content. A
        // dialog without content leaves a trailing bar, as in the missing co-provider message. The
        // lambda captures the fixture, so a test can change Answer between two picks and the next
        // dialog uses the new value.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return Answer;
        };
        // The list is a copy, so the caller's table row is left as it was: {22601} goes to Rights
        // as {22601, 10017}. The editor's own right is added here so the tests name just what they
        // are about.
        ARights << 10017;
        Rights(ARights);
    }

    // Signs in as a clinician who is AProvider and holds the editor's rights
    // and ARights, at the main office only.
    void ClinicianIs(int AProvider, const QList<int> &ARights)
    {
        // Every right is paired with the same permission value, 0x8000 | 7 = 0x8007. The editor's
        // right comes first, then one pair for each entry of ARights.
        QList<QPair<int, int>> rights{{10017, 0x8000 | 7}};
        for (const int r : ARights)
            rights << qMakePair(r, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignInAsClinician(rights, AProvider, false));
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return Answer;
        };
    }

    // Shows the document and hands back its form once loaded; callers assert the pointer before
    // using it. With ANew set, an existing row is opened under the rules for a new document, which
    // is how the refused saves are provoked.
    TTestDocumentForm *Open(int ADocument, bool ANew = false)
    {
        // Names and values are matched by position, so DocumentID gets ADocument, ClientID gets -1
        // and NewDoc gets ANew. The predicate defines when loading is done: the form must report
        // this very document, not merely exist.
        return OpenLoadedEditor<TTestDocumentForm>(
            *Manager, TTestDocumentModule::ModuleName(),
            {QStringLiteral("DocumentID"), QStringLiteral("ClientID"), QStringLiteral("NewDoc")}, {ADocument, -1, ANew},
            [&](TTestDocumentForm *AForm) { return AForm->LoadedDocumentID() == ADocument; });
    }

    // Reads the stored value past the form, so a test can tell a saved change from one that is
    // still on the screen.
    QVariant Column(int ADocument, const char *AColumn)
    {
        // A column name cannot be a bound parameter in SQL, so it is put into the text, while the
        // ID is bound. Callers pass literal column names.
        return Server.Scalar(QStringLiteral("SELECT %1 FROM DOCUMENT WHERE ID = ?").arg(QLatin1String(AColumn)),
                             {ADocument});
    }

    // Entries pile up over the whole test, including over several sign-ins. A test that compares
    // the exact list or count after a second dialog has to clear it first.
    QStringList Asked;
    // By default questions are accepted, so a test that expects a refusal by the user sets mrNo
    // before the pick.
    int Answer = mrYes;
};

TEST_F(DocumentEditorEndToEnd, LoadingShowsTheDocumentWithItsClientIncidentAndProviders)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ClientID(), 101);
    EXPECT_EQ(form->cbxIncidents->AsValue(), QStringLiteral("301"));
    // The incident cannot be changed on the page itself; the transfer action, tested further down,
    // is the way to move a document.
    EXPECT_FALSE(form->cbxIncidents->isEnabled());
    EXPECT_EQ(form->cbxPrimaryProviders->AsValue(), QString::number(DemoProvider));
    EXPECT_EQ(form->edtDescription->AsValue(), QStringLiteral("Initial Evaluation"));
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("U"));
    EXPECT_EQ(VarToInt(form->DocumentValue(QStringLiteral("DOCUMENTNAME_ID"))), -1);
    EXPECT_FALSE(form->IsModified());

    // A title edited on the page is saved under "Document.Base".
    form->edtDescription->setFocus();
    // Setting the value changes what the control shows, and NotifyChange then reports the edit to
    // the data source under its field name. The report alone is enough to make the form modified,
    // as the test of a refused new document shows.
    form->edtDescription->SetAsValue(QStringLiteral("Initial Evaluation - lumbar"));
    form->dsDocument->NotifyChange(form->edtDescription, QStringLiteral("DESCRIPTION"),
                                   QStringLiteral("Initial Evaluation - lumbar"));
    EXPECT_TRUE(form->IsModified(QStringLiteral("Document.Base")));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Column(UnsignedDocument, "DESCRIPTION").toString(), QStringLiteral("Initial Evaluation - lumbar"));

    // No record: the screen stays empty.
    Manager->ShowModule(TTestDocumentModule::ModuleName(), {QStringLiteral("DocumentID")}, {99999});
    // Open is not used here because its predicate waits for the requested ID, and 99999 does not
    // exist. The form is taken from the active module directly, and after pending events have run
    // it must still report -1, the value for no document loaded.
    auto *empty = qobject_cast<TTestDocumentForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(empty);
    QCoreApplication::processEvents();
    EXPECT_EQ(empty->LoadedDocumentID(), -1);
}

TEST_F(DocumentEditorEndToEnd, CompleteSignedIsOfferedOnlyWithTheSigningRights)
{
    // First is the expectation for the primary status list, Second for the co-provider's list. On
    // document 801, whose provider is DemoProvider, no right means neither list offers signing.
    // Right 22601 opens both for its own provider but just the second for OtherProvider, and 21501
    // added to it opens the primary list to him too.
    const struct
    {
        int Provider;
        QList<int> Rights;
        bool First, Second;
    } cases[] = {
        {DemoProvider, {}, false, false},
        {DemoProvider, {22601}, true, true},
        {OtherProvider, {22601}, false, true},
        {OtherProvider, {22601, 21501}, true, true},
    };
    for (const auto &c : cases) {
        UserIs(c.Provider, c.Rights);
        TTestDocumentForm *form = Open(UnsignedDocument);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->StatusChoices(true).contains(QStringLiteral("Complete Signed=C")), c.First) << c.Provider;
        EXPECT_EQ(form->StatusChoices(false).contains(QStringLiteral("Complete Signed=C")), c.Second) << c.Provider;
        // mid(size - 2) takes the last two entries, so the check holds whether or not "Complete
        // Signed" stands before them.
        EXPECT_EQ(form->StatusChoices(true).mid(form->StatusChoices(true).size() - 2),
                  (QStringList{QStringLiteral("Complete Unsigned=U"), QStringLiteral("Incomplete=X")}));
    }

    // Signing the co-provider's side without a co-provider is refused.
    UserIs(DemoProvider, {22601});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    // Document 801 has no co-provider, so the pick in the second status list has to be turned
    // back. Asked was not cleared after the loop, so the count of one below also shows that the
    // four cases opened no task dialog.
    PickFromList(form->cbxSecondaryStatus, QStringLiteral("C"));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), QStringLiteral("Complete document...|Missing Co-provider, must be entered in order to "
                                            "complete and sign the document.|"));
    // Both sides must stay empty: the control goes back to no status, and nothing is written to
    // the row.
    EXPECT_TRUE(form->cbxSecondaryStatus->AsValue().isEmpty());
    EXPECT_TRUE(Column(UnsignedDocument, "STATUS_SECONDARY").isNull());
}

TEST_F(DocumentEditorEndToEnd, SigningAttestsByNameAndYesAndPrintPrintsOnce)
{
    UserIs(DemoProvider, {22601, 32170});
    // Answer 100 is the dialog result that signs and prints, so document 801 expects one print.
    // The plain mrYes for document 802 signs as well and expects none.
    const struct
    {
        int Document, Answer, Printed;
    } cases[] = {{UnsignedDocument, 100, 1}, {IncompleteDocument, mrYes, 0}};
    for (const auto &c : cases) {
        TTestDocumentForm *form = Open(c.Document);
        ASSERT_TRUE(form);
        Asked.clear();
        Answer = c.Answer;
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_EQ(Asked.first(), QStringLiteral("Confirmation|Confirmation|I, Claire Adams, certify that the information "
                                                "given in this document is, to the best of my knowledge, correct and "
                                                "complete."));
        // Signing has to reach the server as a whole: the primary status, the overall status
        // derived for the document and the moment of signing. The form's own STATUS is compared
        // after them, because it must follow without a reload by the test.
        EXPECT_EQ(Column(c.Document, "STATUS_PRIMARY").toString(), QStringLiteral("C"));
        EXPECT_EQ(Column(c.Document, "STATUS").toString(), QStringLiteral("C"));
        EXPECT_FALSE(Column(c.Document, "SIGN_STAMP").isNull());
        EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("STATUS"))), QStringLiteral("C"));
        // The counter belongs to the form, and the second case expects 0 after the first has
        // printed once. That works as long as each Open yields a form with a fresh counter.
        EXPECT_EQ(form->Printed, c.Printed) << c.Document;
        EXPECT_TRUE(form->edtDescription->ReadOnly()) << "a signed document is read-only";
    }

    // Declining the attestation changes nothing.
    TTestDocumentForm *form = Open(LockedDocument - 1);
    ASSERT_TRUE(form);
    Answer = mrNo;
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("X"));
    EXPECT_EQ(Column(LockedDocument - 1, "STATUS_PRIMARY").toString(), QStringLiteral("X"));
}

// A provider who makes himself the document's provider may sign it at once:
// "Complete Signed", offered as soon as he is chosen, asks his attestation
// and signs, never taking the pick for another status.
TEST_F(DocumentEditorEndToEnd, AProviderWhoChoosesHimselfSignsWhatHePicks)
{
    // With 22601 alone OtherProvider is not offered "Complete Signed" on the primary side of
    // another provider's document, as the rights table above shows. The offer in this test
    // therefore comes from choosing himself as provider.
    UserIs(OtherProvider, {22601});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->cbxPrimaryProviders->AsValue(), QString::number(DemoProvider));
    PickFromList(form->cbxPrimaryProviders, QString::number(OtherProvider));
    ASSERT_TRUE(form->StatusChoices(true).contains(QStringLiteral("Complete Signed=C")));
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().startsWith(QStringLiteral("Confirmation|Confirmation|I, "))) << Asked.first().toStdString();
    // The provider picked a moment ago is stored along with the signature. Were it left unsaved,
    // the row would carry a signature while still naming DemoProvider.
    EXPECT_EQ(Column(IncompleteDocument, "PROVIDER_ID").toInt(), OtherProvider);
    EXPECT_EQ(Column(IncompleteDocument, "STATUS_PRIMARY").toString(), QStringLiteral("C"));
    // The shown text is checked besides the stored code, since a control could hold the right
    // value and still display another entry.
    EXPECT_EQ(form->cbxPrimaryStatus->Text(), QStringLiteral("Complete Signed"));
}

// The title typed on the page must go before the signature: when the
// server refuses that save (another user changed the title meanwhile), the
// document stays unsigned, the user reads why, and his text stays on screen.
TEST_F(DocumentEditorEndToEnd, ADocumentWhoseSaveTheServerRefusesStaysUnsignedWithItsTextOnScreen)
{
    UserIs(DemoProvider, {22601});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    // Keystrokes must go to the widget that takes them. If the control has an inner edit window
    // that one is used, otherwise the control itself.
    QWidget *title = form->edtDescription->EditWindow() ? form->edtDescription->EditWindow() : form->edtDescription;
    form->edtDescription->setFocus();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" - lumbar"));
    form->sbxPage->setFocus();
    // The row is changed after the form loaded it and before the form saves. The title the form
    // started from, "Initial Evaluation", then no longer matches the stored "Renamed elsewhere",
    // and the save runs into the conflict.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DESCRIPTION = 'Renamed elsewhere' WHERE ID = ?"), {UnsignedDocument});

    // Answer is still mrYes, so the user agrees to whatever is asked. What stops the signature is
    // the refused save, and the status control has to fall back from the picked C to U.
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    EXPECT_TRUE(Asked.join(u'\n').contains(QStringLiteral("changed by another user"))) << Asked.join(u'\n').toStdString();
    EXPECT_EQ(Column(UnsignedDocument, "STATUS_PRIMARY").toString(), QStringLiteral("U"));
    EXPECT_TRUE(Column(UnsignedDocument, "SIGN_STAMP").isNull());
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("U"));
    EXPECT_EQ(form->edtDescription->AsValue(), QStringLiteral("Initial Evaluation - lumbar"));
    EXPECT_FALSE(form->edtDescription->ReadOnly());
    EXPECT_TRUE(form->IsModified()) << "the text waits for the next save";
}

TEST_F(DocumentEditorEndToEnd, UnsigningALockedDocumentAsksFirstAndUnlocksIt)
{
    UserIs(DemoProvider, {22601});
    TTestDocumentForm *form = Open(LockedDocument);
    ASSERT_TRUE(form);
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), QStringLiteral("Y"));
    const QString question = QStringLiteral("Confirmation|Confirmation|Unsigning this document could potentially change "
                                            "the format and contents if Document changes have been made to this "
                                            "document type. Proceed?");
    // The No comes first because it must leave everything in place for the second try: the control
    // returns to C and the row stays locked.
    Answer = mrNo;
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("U"));
    EXPECT_EQ(Asked, QStringList{question});
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("C"));
    EXPECT_EQ(Column(LockedDocument, "LOCKED").toString(), QStringLiteral("Y"));

    // The list is compared as a whole, so the question of the declined try has to go before the
    // second one is recorded.
    Asked.clear();
    Answer = mrYes;
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("U"));
    EXPECT_EQ(Asked, QStringList{question});
    // Unsigning resets the status and both storage flags on the server. The form's own copies of
    // LOCKED and COMPRESSED are checked separately, because the page must become editable at once,
    // without being opened again.
    EXPECT_EQ(Column(LockedDocument, "STATUS").toString(), QStringLiteral("U"));
    EXPECT_EQ(Column(LockedDocument, "LOCKED").toString(), QStringLiteral("N"));
    EXPECT_EQ(Column(LockedDocument, "COMPRESSED").toString(), QStringLiteral("N"));
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), QStringLiteral("N"));
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("COMPRESSED"))), QStringLiteral("N"));
    EXPECT_FALSE(form->edtDescription->ReadOnly());
}

TEST_F(DocumentEditorEndToEnd, ReachingCompleteSignedLocksOnlyWhenTheLockReachedTheServer)
{
    UserIs(DemoProvider, {22601});
    Res->GlobalSettings()->SetEnableDocumentLock(true);
    // The order and the documents matter for the rest of the test. The first pass leaves 802
    // signed but unlocked and without a stored copy; the second leaves 801 signed and locked. The
    // print order, lock state and missing copy checks below build on exactly that.
    for (const bool stored : {false, true}) {
        const int document = stored ? UnsignedDocument : IncompleteDocument;
        QList<int> offered;
        // Replaces the step that produces and locks the report. The override is made anew in each
        // pass because it captures that pass's flag and list by reference, and its return value
        // tells the editor whether the lock succeeded.
        TSeamOverride lock(KalmoraDocumentSeams::Lock, std::function<bool(int)>([&](int ADocument) {
                               offered << ADocument;
                               if (!stored)
                                   return false;
                               // What the document report does: the packed PDF under the document's ID, then the lock.
                               Server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, STORAGE_CONTENT) "
                                                          "VALUES (?, X'789C')"),
                                           {ADocument});
                               // The copy has to be stored before this call, since the server
                               // refuses to lock a document without one, as the last check of this
                               // test shows.
                               Res->CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LockDocument"),
                                             {ADocument});
                               return true;
                           }));
        TTestDocumentForm *form = Open(document);
        ASSERT_TRUE(form);
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
        // Signing must offer the document for locking once, whether or not the lock then succeeds.
        EXPECT_EQ(offered, QList<int>{document});
        const QString locked = stored ? QStringLiteral("Y") : QStringLiteral("N");
        EXPECT_EQ(Column(document, "LOCKED").toString(), locked);
        EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), locked);
    }
    Res->GlobalSettings()->SetEnableDocumentLock(false);

    // The report's print order: by date, the locked document marked.
    const auto order = [&](const QString &AIDs) {
        // Takes ownership of the returned data set and reads its single RESULT value. No rows, or
        // more than one, give an empty string, which fails the comparison instead of reading a
        // wrong row.
        std::unique_ptr<TDataSet> rows(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("DocumentsInOrder"),
                                                      {QStringLiteral("DocumentIDs")}, {AIDs}));
        return rows && rows->RecordCount() == 1 ? rows->FieldByName(QStringLiteral("RESULT"))->AsString() : QString();
    };
    // The IDs go in as 805, 804, 801 and come back by date. 801 was locked by the second pass
    // above and 804 is locked in the demo data, so both carry a minus; 805 is unlocked and has
    // none.
    EXPECT_EQ(order(QStringLiteral("805,804,801")), QStringLiteral("-801,-804,805"));
    EXPECT_EQ(order(QStringLiteral("805,99999")), QStringLiteral("805")) << "an unknown document is left out";

    // The print screen's plain call of its entries answers the lock state: none, all or some locked.
    const std::pair<const char *, int> states[] = {{"805=-5", 0}, {"801=-1,804=-4", 1}, {"801=-1,805=-5.PDF", 2}};
    // An entry is a document ID, an equals sign and its print code, with an optional file suffix.
    // 805 alone is unlocked and gives 0; 801 and 804 are both locked and give 1; 801 with 805 is a
    // mixture and gives 2.
    for (const auto &[entries, state] : states)
        EXPECT_EQ(Res->CallFunc(QStringLiteral("SERVICE_REPORT"), QStringLiteral("DocumentsInOrder"),
                                {QLatin1String(entries)})
                      .toInt(),
                  state)
            << entries;

    // The server locks nothing whose copy is missing.
    EXPECT_ANY_THROW(Res->CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LockDocument"),
                                   {IncompleteDocument}));
    // Document 802 fits this check because its pass returned false before a copy was stored. The
    // refused call must leave its row unlocked.
    EXPECT_EQ(Column(IncompleteDocument, "LOCKED").toString(), QStringLiteral("N"));
}

TEST_F(DocumentEditorEndToEnd, OtherProvidersDocumentsAreReadOnlyOnlyWhenBothSidesAreOthers)
{
    // The user is no party to the document in any row. With a co-provider both sides belong to
    // others and the page is read-only; without one it stays editable; right 21503 lifts the
    // restriction even when both sides are others.
    const struct
    {
        QVariant CoProvider;
        bool OthersRight, ReadOnly;
    } cases[] = {
        {OtherProvider, false, true},
        {QVariant(), false, false},
        {OtherProvider, true, false},
    };
    for (const auto &c : cases) {
        // The second status is written together with the co-provider, X for one and null for none.
        // That is the same pairing the editor keeps when a co-provider is chosen or cleared.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CO_PROVIDERID = ?, STATUS_SECONDARY = ? WHERE ID = ?"),
                    {c.CoProvider, c.CoProvider.isValid() ? QVariant(QStringLiteral("X")) : QVariant(), IncompleteDocument});
        // The user is neither the provider nor the co-provider.
        UserIs(0, c.OthersRight ? QList<int>{21503} : QList<int>{});
        TTestDocumentForm *form = Open(IncompleteDocument);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->edtDescription->ReadOnly(), c.ReadOnly) << c.CoProvider.toInt() << c.OthersRight;
        EXPECT_EQ(form->cbxPrimaryProviders->isEnabled(), !c.ReadOnly);
    }
}

TEST_F(DocumentEditorEndToEnd, ANewDocumentOfAnotherProviderIsRefusedBeforeItIsSaved)
{
    UserIs(OtherProvider, {});
    // The row is an existing one that names DemoProvider, but NewDoc makes the form treat it as
    // new. The provider rule for new documents then meets a user who is OtherProvider.
    TTestDocumentForm *form = Open(IncompleteDocument, true);
    ASSERT_TRUE(form);
    form->dsDocument->NotifyChange(form->edtDescription, QStringLiteral("DESCRIPTION"), QStringLiteral("Mine now"));
    ASSERT_TRUE(form->IsModified());
    form->ApplyChanges();
    // The reason appears in the balloon hint and not in a task dialog, so Asked would not show it.
    // The stored title below confirms that nothing was written.
    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allow to create/modify documents for other providers."));
    EXPECT_EQ(Column(IncompleteDocument, "DESCRIPTION").toString(), QStringLiteral("Cervical Evaluation"));
    EXPECT_FALSE(form->CheckDataIntegrity());

    // Reopened as an existing document, the rule no longer applies.
    form = Open(IncompleteDocument, false);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->CheckDataIntegrity());
}

TEST_F(DocumentEditorEndToEnd, AParagraphReplacesOnlyTheSelectedTextOfTheFieldBeingEdited)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    ASSERT_GT(form->grdCategory->topLevelItemCount(), 0) << "the library's categories";
    form->edtDescription->setFocus();
    auto *line = qobject_cast<QLineEdit *>(form->edtDescription->EditWindow());
    ASSERT_TRUE(line);
    line->selectAll();
    // insert replaces the current selection, here the whole title, so the positions used next are
    // known exactly.
    line->insert(QStringLiteral("Cervical XX Evaluation"));
    // "Cervical " is nine characters long, so position 9 with length 2 selects just the "XX".
    line->setSelection(9, 2);
    EXPECT_EQ(form->FCurrentEditor, form->edtDescription);
    form->grdCategory->setFocus();
    EXPECT_EQ(form->FCurrentEditor, form->edtDescription) << "the pane keeps the field being edited";
    // Selects the paragraph by its tag kind and ID. The insertion must go into the remembered
    // FCurrentEditor, because the keyboard focus is in the paragraph pane by now.
    form->FParagraphs->Select(TKalmoraParagraphTree::ParagraphTag, 3);
    EXPECT_TRUE(form->actInsertParagraph->Execute());
    // Only "XX" is replaced, so the spaces on both sides of it survive and separate the paragraph
    // from "Cervical" and "Evaluation".
    const QString inserted =
        QStringLiteral("Cervical Educated client on sitting posture and workstation set-up. Evaluation");
    EXPECT_EQ(line->text(), inserted);
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Column(IncompleteDocument, "DESCRIPTION").toString(), inserted);

    // A category row inserts nothing.
    form->grdCategory->setFocus();
    form->FParagraphs->Select(TKalmoraParagraphTree::CategoryTag, 1);
    EXPECT_FALSE(form->actInsertParagraph->Execute());
}

// Adding a paragraph asks only for text in the field being edited; the
// paragraph library's rights are the server's to apply when it is saved.
TEST_F(DocumentEditorEndToEnd, AddingAParagraphNeedsOnlyTextInTheFieldBeingEdited)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    form->edtDescription->setFocus();
    auto *line = qobject_cast<QLineEdit *>(form->edtDescription->EditWindow());
    ASSERT_TRUE(line);
    ASSERT_EQ(form->FCurrentEditor, form->edtDescription);
    const struct
    {
        const char *Text;
        bool Enabled;
    } cases[] = {{"Cervical Evaluation", true}, {"", false}};
    for (const auto &c : cases) {
        line->selectAll();
        // Clearing first and then inserting makes the empty case work too, since inserting an
        // empty string leaves the field blank. The selection is dropped before the check, so the
        // action's state rests on the text alone.
        line->del();
        line->insert(QString::fromLatin1(c.Text));
        line->deselect();
        // The enabled state is worked out in Update, so it has to run before isEnabled is read.
        form->actAddParagraph->Update();
        EXPECT_EQ(form->actAddParagraph->isEnabled(), c.Enabled) << '"' << c.Text << '"';
    }
}

// The home-exercise launch needs a client, not a provider: without one it
// goes on with the incident's own and reaches the office's settings (none
// complete here, so the notice about them).
TEST_F(DocumentEditorEndToEnd, HomeExercisesLaunchWithoutAProviderOnTheIncidentsOwn)
{
    // The privilege is written to the server before UserIs signs in, so the new session begins
    // with it in place.
    Server.SetPrivilege(FAdmin, 1, 20180, 0x8000);
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET PROVIDER_ID = NULL WHERE ID = ?"), {IncompleteDocument});
    // The office is set up without its account: the launch stops at the notice, before any network.
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PHYSIOTEC (LOCATION_ID, USER_NAME, PW, FACILITY_NUMBER) "
                               "SELECT SERVICELOCATION_ID, 'frontdesk', '', '' FROM INCIDENT WHERE ID = 301"));
    UserIs(DemoProvider, {20180});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    // Confirms the starting point: a value of 0 or less means no provider is chosen on the page.
    ASSERT_LE(KalmoraComboAsValue(form->cbxPrimaryProviders), 0);
    QStringList notices;
    QTimer closer;
    closer.setInterval(10);
    // The notice is modal, so Execute does not return until it is closed. The timer keeps firing
    // inside the dialog's event loop, looks for a visible notice every 10 ms, notes its text and
    // rejects it. A rejected board is hidden, so the visibility test keeps it from being counted
    // twice.
    QObject::connect(&closer, &QTimer::timeout, [&notices] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *board = qobject_cast<TKalmoraBillBoardDialogForm *>(w); board && board->isVisible()) {
                notices << board->Label1->text();
                board->reject();
            }
    });
    closer.start();
    auto *launch = form->findChild<TCustomAction *>(QStringLiteral("actLaunchPhysiotec"));
    ASSERT_TRUE(launch);
    EXPECT_TRUE(launch->Execute());
    closer.stop();
    EXPECT_NE(Res->BalloonHint()->Hint(), QStringLiteral("Provider is missing."));
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join(u'\n').toStdString();
    ASSERT_EQ(notices.size(), 1) << "the launch reached the office's settings";
    EXPECT_TRUE(notices.first().contains(QLatin1String("Wibbi")));
}

// The check reads the page's one-line library edits as well as its memos.
TEST_F(DocumentEditorEndToEnd, SpellingCheckAsksAboutTheWordsOfTheLineEditsToo)
{
    UserIs(DemoProvider, {});
    // The dictionary folder is a temporary directory of this test, removed when it goes out of
    // scope.
    QTemporaryDir words;
    Res->SpellCheck()->ClearMainDictionaries();
    Res->SpellCheck()->SetDictionaryFolder(words.path());
    // Needs the English hunspell dictionary installed at this path; without it the test stops
    // here.
    ASSERT_TRUE(Res->SpellCheck()->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    // Runs on each way out of the test, including a failed ASSERT, so the dictionary is not left
    // loaded in the shared spell checker.
    const TFinally noDictionaries{[this] { Res->SpellCheck()->ClearMainDictionaries(); }};
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    auto *line = qobject_cast<QLineEdit *>(form->edtDescription->EditWindow());
    ASSERT_TRUE(line);
    line->selectAll();
    line->insert(QStringLiteral("Cervical evalution"));
    QStringList asked;
    // Declared as std::function so the lambda can name itself. Other unknown words are ignored,
    // and the handler arms itself again before pressing Ignore, so that a question about a
    // following word is answered too. The wanted word is corrected without arming again, which
    // ends the chain.
    std::function<void(TKalmoraSpellingDialogForm *)> answer = [&](TKalmoraSpellingDialogForm *d) {
        asked << d->edtNotFound->text();
        if (d->edtNotFound->text() == QLatin1String("evalution")) {
            d->edtChangeTo->setText(QStringLiteral("evaluation"));
            d->btnChange->click();
            return;
        }
        WhenShown<TKalmoraSpellingDialogForm>(answer);
        d->btnIgnore->click();
    };
    WhenShown<TKalmoraSpellingDialogForm>(answer);
    EXPECT_TRUE(form->actSpellCheck->Execute());
    EXPECT_TRUE(asked.contains(QStringLiteral("evalution"))) << asked.join(u',').toStdString();
    EXPECT_EQ(line->text(), QStringLiteral("Cervical evaluation"));
}

TEST_F(DocumentEditorEndToEnd, DeletingTheDocumentAsksOnceAndClosesWithoutSaving)
{
    UserIs(DemoProvider, {10014});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    // Leaves an unsaved title behind on purpose: deleting must neither store it nor ask whether to
    // store it.
    form->dsDocument->NotifyChange(form->edtDescription, QStringLiteral("DESCRIPTION"), QStringLiteral("Never saved"));
    Answer = mrNo;
    form->actDeleteDocument->Execute();
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Confirmation|Confirmation|Are you sure you want to delete this document?")});
    EXPECT_NE(Column(IncompleteDocument, "DELETED").toString(), QStringLiteral("Y"));
    Asked.clear();
    Answer = mrYes;
    // The form may be destroyed while the screen closes, and a QPointer turns null in that case,
    // where a plain pointer would dangle.
    QPointer<TTestDocumentForm> alive(form);
    form->actDeleteDocument->Execute();
    EXPECT_EQ(Asked.size(), 1) << "closing asks nothing more";
    EXPECT_EQ(Column(IncompleteDocument, "DELETED").toString(), QStringLiteral("Y"));
    EXPECT_EQ(Column(IncompleteDocument, "DESCRIPTION").toString(), QStringLiteral("Cervical Evaluation"));
    // Closing may finish in a later turn of the event loop, so the test waits. Either no module is
    // active any more or the active one shows a different form.
    EXPECT_TRUE(WaitFor([&] { return !Manager->ActiveModule() || Manager->ActiveModule()->Form() != alive; }));
}

TEST_F(DocumentEditorEndToEnd, NewTreatmentOpensTheServiceEntryForTheDocumentsDay)
{
    UserIs(DemoProvider, {20101});
    // Written before the document is opened, so the form loads the co-provider it is expected to
    // hand on.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CO_PROVIDERID = ?, STATUS_SECONDARY = 'X' WHERE ID = ?"),
                {OtherProvider, IncompleteDocument});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->actNewTreatment->Execute());
    auto *entry = qobject_cast<TNewTreatmentStandIn *>(Manager->ActiveModule());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->ContextID, IncompleteDocument);
    EXPECT_EQ(entry->ClientID, 101);
    EXPECT_EQ(entry->IncidentID, 301);
    EXPECT_EQ(entry->TreatingProviderID, DemoProvider);
    EXPECT_EQ(entry->CoProviderID, OtherProvider);
    const QDateTime day = VarToDateTime(entry->ServiceDate);
    // The demo document is dated 29 days before today. The entry must get the day alone, so the
    // time part is checked to be midnight.
    EXPECT_EQ(day.date(), QDate::currentDate().addDays(-29));
    EXPECT_EQ(day.time(), QTime(0, 0));
    EXPECT_EQ(entry->TimeIn, -1);
    EXPECT_EQ(entry->TimeOut, -1);

    // Another provider's document needs the right to enter others' services.
    UserIs(OtherProvider, {20101});
    form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    form->actNewTreatment->Execute();
    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allowed to create/modify services for other providers"));
    // The refusal must leave the document's own screen active.
    EXPECT_EQ(Manager->ActiveModule()->Form(), form);
}

TEST_F(DocumentEditorEndToEnd, TransferMovesTheDocumentToAnotherIncidentOfItsClient)
{
    UserIs(DemoProvider, {21600});
    // Gives client 101 a second incident to move to, before the document is opened. The ID 399 is
    // fixed so its action can be recognised in the list.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE) VALUES (399, 101, "
                               "'Right shoulder', ?)"),
                {QDate::currentDate().toString(Qt::ISODate)});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->TransferProgressNoteOrDocuments({-1}).toBool());
    TCustomActionList *transfer = form->ModuleActions(90001, nullptr);
    ASSERT_TRUE(transfer);
    TCustomAction *target = nullptr;
    // The transfer list holds one action per offered incident and carries the incident's ID in its
    // data, so the target is found by ID and not by its caption.
    for (TCustomAction *a : transfer->List())
        if (a->data().toInt() == 399)
            target = a;
    ASSERT_TRUE(target) << "the client's new incident is offered";
    EXPECT_TRUE(target->Execute());
    EXPECT_EQ(Column(IncompleteDocument, "INCIDENT_ID").toInt(), 399);
    // The row has already changed at this point, but the editor reloads through the event loop, so
    // the new incident is waited for.
    EXPECT_TRUE(WaitFor([&] { return form->cbxIncidents->AsValue() == QLatin1String("399"); }))
        << "the editor reloads";
}

TEST_F(DocumentEditorEndToEnd, ATransferWhoseSaveIsRefusedLeavesTheDocumentWithItsTypedTitle)
{
    // A new document still naming another provider: its save is refused.
    ASSERT_NO_FATAL_FAILURE(ClinicianIs(OtherProvider, {21600}));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE) VALUES (399, 101, "
                               "'Right shoulder', ?)"),
                {QDate::currentDate().toString(Qt::ISODate)});
    // Remembered from the server before the attempt, so the test does not depend on which incident
    // the demo data uses.
    const int incident = Column(IncompleteDocument, "INCIDENT_ID").toInt();
    TTestDocumentForm *form = Open(IncompleteDocument, true);
    ASSERT_TRUE(form);
    TypeAsUser(form->edtDescription, QStringLiteral("Mine now"));
    // Applies the typed text at the data source, which is not yet a save of the form: the next
    // line requires that the form still counts as modified. The transfer then has something to
    // save and is refused at that point.
    form->dsDocument->ApplyChanges();
    ASSERT_TRUE(form->IsModified());
    TCustomActionList *transfer = form->ModuleActions(90001, nullptr);
    ASSERT_TRUE(transfer);
    TCustomAction *target = nullptr;
    for (TCustomAction *a : transfer->List())
        if (a->data().toInt() == 399)
            target = a;
    ASSERT_TRUE(target);

    target->Execute();

    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allow to create/modify documents for other providers."));
    EXPECT_EQ(Column(IncompleteDocument, "INCIDENT_ID").toInt(), incident) << "the document stays where it was";
    EXPECT_EQ(form->edtDescription->Text(), QStringLiteral("Mine now")) << "the typed title stays on the screen";
    EXPECT_TRUE(form->IsModified()) << "and waits to be saved";
}

TEST_F(DocumentEditorEndToEnd, CommentsAreSavedAndBlanksClearThem)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    // The order counts: the second case types blanks over the comment stored by the first, which
    // must come out as null. Image 66 marks a document with comments, 65 one without.
    const struct
    {
        const char *Typed;
        QVariant Stored;
        int Image;
    } cases[] = {{"Seen with her daughter.", QStringLiteral("Seen with her daughter."), 66}, {"   ", QVariant(), 65}};
    for (const auto &c : cases) {
        // The handler is armed before the action runs, because the dialog is modal and Execute
        // returns after it has been closed.
        WhenShown<TKalmoraCommentDialogForm>([&](TKalmoraCommentDialogForm *ADialog) {
            ADialog->edtComments->setPlainText(QString::fromLatin1(c.Typed));
            ADialog->btnOK->click();
        });
        form->actComments->Execute();
        EXPECT_EQ(form->actComments->ImageIndex(), c.Image);
        ASSERT_TRUE(form->ApplyChanges());
        const QVariant stored = Column(IncompleteDocument, "COMMENTS");
        // The null state is compared on its own, as a null value and an empty string both turn
        // into the same empty text in the next check.
        EXPECT_EQ(stored.isNull(), c.Stored.isNull()) << c.Typed;
        EXPECT_EQ(stored.toString(), c.Stored.toString());
    }
}

// The client signs on the pad even on a signed, locked document the user may
// not edit; clearing the pad removes the signature and its moment.
TEST_F(DocumentEditorEndToEnd, TheClientSignsOnThePadWhateverTheLock)
{
    UserIs(OtherProvider, {});
    TTestDocumentForm *form = Open(LockedDocument);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->edtDescription->ReadOnly());
    EXPECT_EQ(form->actClientSignature->ImageIndex(), 98);
    // One pass on the signature pad. Signing drags the mouse from (20, 40) over (120, 80) to (200,
    // 50) to draw a line; clearing first requires that a stored signature is shown. Both end with
    // the Sign button, so an emptied pad is confirmed in the same way as a drawn one.
    const auto sign = [&](bool AClear) {
        WhenShown<TKalmoraSignatureDialogForm>([AClear](TKalmoraSignatureDialogForm *d) {
            if (AClear) {
                EXPECT_FALSE(d->Signature->Empty()) << "the stored signature is shown";
                d->btnClear->click();
            } else {
                QTest::mousePress(d->Signature, Qt::LeftButton, {}, QPoint(20, 40));
                QTest::mouseMove(d->Signature, QPoint(120, 80));
                QTest::mouseRelease(d->Signature, Qt::LeftButton, {}, QPoint(200, 50));
            }
            d->btnSign->click();
        });
        form->actClientSignature->Update();
        ASSERT_TRUE(form->actClientSignature->isEnabled());
        EXPECT_TRUE(form->actClientSignature->Execute());
    };
    sign(false);
    // Decoding the stored bytes shows that they are a readable picture, not just that the column
    // is filled.
    EXPECT_FALSE(QImage::fromData(Column(LockedDocument, "SIGNATURE").toByteArray()).isNull());
    EXPECT_FALSE(Column(LockedDocument, "SIGNATURE_STAMP").isNull());
    EXPECT_EQ(form->actClientSignature->ImageIndex(), 99);
    EXPECT_EQ(Column(LockedDocument, "LOCKED").toString(), QStringLiteral("Y"));
    // The signature is stored right away and leaves the form with nothing to save, which matters
    // on a document whose page is read-only.
    EXPECT_FALSE(form->IsModified());

    // The document is closed and opened again so the signature shown in the second pass comes from
    // the server and not from the form's memory.
    Manager->ActiveModule()->Close();
    form = Open(LockedDocument);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->actClientSignature->ImageIndex(), 99);
    sign(true);
    EXPECT_TRUE(Column(LockedDocument, "SIGNATURE").isNull());
    EXPECT_TRUE(Column(LockedDocument, "SIGNATURE_STAMP").isNull());
    EXPECT_EQ(form->actClientSignature->ImageIndex(), 98);
}

TEST_F(DocumentEditorEndToEnd, PortalAvailabilityFollowsTheToggleOfASignedDocument)
{
    UserIs(DemoProvider, {22012});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->actPortal->Execute()) << "only a completed and signed document";
    form = Open(LockedDocument);
    ASSERT_TRUE(form);
    bool changed = false;
    QList<int> toggled;
    // Replaces the portal call. It records the document and answers with the current value of
    // changed, which the loop sets before each run.
    TSeamOverride toggle(KalmoraDocumentSeams::PortalToggle, std::function<bool(int)>([&](int ADocument) {
                             toggled << ADocument;
                             return changed;
                         }));
    // The first answer is false, so the flag must stay. The two true answers flip it one way and
    // back again, which covers both pictures, 109 for Y and 108 otherwise, whatever the flag was
    // at the start.
    for (const bool answer : {false, true, true}) {
        changed = answer;
        const QString before = VarToStr(form->DocumentValue(QStringLiteral("CLIENT_PORTAL")));
        EXPECT_TRUE(form->actPortal->Execute());
        const QString after = VarToStr(form->DocumentValue(QStringLiteral("CLIENT_PORTAL")));
        EXPECT_EQ(after != before, answer);
        EXPECT_EQ(form->actPortal->ImageIndex(), after == QLatin1String("Y") ? 109 : 108);
    }
    // The portal is asked on each run, also on the one that changes nothing.
    EXPECT_EQ(toggled, (QList<int>{LockedDocument, LockedDocument, LockedDocument}));
}

TEST_F(DocumentEditorEndToEnd, ChoosingACoProviderStartsTheSecondStatusAndClearingItEndsIt)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    // Three steps take the place of a user's pick: the control gets the value, the data source is
    // told, and CoProviderChanged applies the consequences. Leaving out the last one would leave
    // the second status untouched.
    form->cbxCoProviders->SetAsInteger(OtherProvider);
    form->dsDocument->NotifyChange(form->cbxCoProviders, QStringLiteral("CO_PROVIDERID"), QString::number(OtherProvider));
    form->CoProviderChanged();
    EXPECT_EQ(form->cbxSecondaryStatus->AsValue(), QStringLiteral("X"));
    // The primary side is still U, but the new co-provider side starts as X, and the overall
    // status follows the less finished side. Once the co-provider is cleared below, the overall
    // status returns to U.
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("STATUS"))), QStringLiteral("X"));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Column(UnsignedDocument, "STATUS_SECONDARY").toString(), QStringLiteral("X"));
    EXPECT_EQ(Column(UnsignedDocument, "CO_PROVIDERID").toInt(), OtherProvider);

    form->cbxCoProviders->SetAsValue(QString());
    form->dsDocument->NotifyChange(form->cbxCoProviders, QStringLiteral("CO_PROVIDERID"), QString());
    form->CoProviderChanged();
    EXPECT_TRUE(form->cbxSecondaryStatus->AsValue().isEmpty());
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("STATUS"))), QStringLiteral("U"));
}

TEST_F(DocumentEditorEndToEnd, BodyMapMarksAreSavedAndThePictureFollowsThem)
{
    Server.SetPrivilege(FAdmin, 1, 10034, 0x8000 | 7);
    UserIs(DemoProvider, {10034});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    int shown = 0;
    // Takes the place of the body map dialog. The handler may edit the list of marks, writes the
    // picture to AChart and returns true to accept, after which the editor stores both.
    form->OnBodyMapDialog = [&](const QString &ACaption, std::vector<std::unique_ptr<TKalmoraBodyMap>> &AMarks, int,
                                QIODevice *AChart) {
        EXPECT_EQ(ACaption, QStringLiteral("Document Body Map"));
        // The first call must find no marks and adds one. The second must get that mark back from
        // the server and then removes it.
        if (shown++ == 0) {
            EXPECT_TRUE(AMarks.empty());
            auto mark = std::make_unique<TKalmoraBodyMap>();
            mark->XRatio = 0.5;
            mark->YRatio = 0.25;
            mark->PainLevel = 6;
            mark->SymptomSharp = true;
            mark->Description = QStringLiteral("Right lower back");
            AMarks.push_back(std::move(mark));
            // A small white PNG is enough, since the test asks whether a picture is stored and not
            // what it shows.
            QImage picture(20, 10, QImage::Format_RGB32);
            picture.fill(Qt::white);
            picture.save(AChart, "PNG");
        } else {
            EXPECT_EQ(AMarks.size(), 1u);
            EXPECT_EQ(AMarks.front()->Description, QStringLiteral("Right lower back"));
            // A ratio of -1 in both directions takes the mark off the map: after this call the
            // table holds no row for the document.
            AMarks.front()->XRatio = AMarks.front()->YRatio = -1;
        }
        return true;
    };
    ASSERT_TRUE(form->actBodyMap->Execute());
    // Pain level 6, sharp set and numb left alone are joined into "6YN", so a symptom that was not
    // marked is stored as N and not as null.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PAIN_LEVEL || SYMPTOM_SHARP || SYMPTOM_NUMB FROM DOCUMENT_BODYMAP "
                                           "WHERE DOCUMENT_ID = ?"),
                            {IncompleteDocument})
                  .toString(),
              QStringLiteral("6YN"));
    EXPECT_FALSE(Column(IncompleteDocument, "BODY_MAP").isNull());
    ASSERT_TRUE(form->actBodyMap->Execute());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_BODYMAP WHERE DOCUMENT_ID = ?"),
                            {IncompleteDocument})
                  .toInt(),
              0);
    EXPECT_TRUE(Column(IncompleteDocument, "BODY_MAP").isNull()) << "no marks left, no picture";
}

TEST_F(DocumentEditorEndToEnd, LaunchersOpenTheClientsOtherScreensForTheDocumentsIncident)
{
    const struct
    {
        const char *Action, *Module;
        int Right;
    } cases[] = {
        {"actActivityByService", "M_0_3", 10013},
        {"actActivityByInvoice", "M_0_2", 10012},
        {"actActivityByProgressNote", "M_0_I", 10015},
        {"actClientSchedule", "M_A_3", 10030},
    };
    for (const auto &c : cases) {
        // Signing in again for each case takes away the right given to the case before, so each
        // launcher is first seen refusing.
        UserIs(DemoProvider, {});
        TTestDocumentForm *form = Open(IncompleteDocument);
        ASSERT_TRUE(form);
        auto *action = form->findChild<TCustomAction *>(QLatin1String(c.Action));
        ASSERT_TRUE(action) << c.Action;
        EXPECT_FALSE(action->Execute()) << "not without the screen's right: " << c.Action;
        // The right is given while the document is open, and the same action must now work without
        // reopening it. The editor's own right is listed again because the call states the whole
        // set.
        Rights({10017, c.Right});
        ASSERT_TRUE(action->Execute()) << c.Action;
        ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnDemoIncident(Manager->ActiveModule(), c.Module, c.Action));
    }
}

// A launcher runs the save first; a refused save keeps the user on the
// document with what he typed, instead of showing the stored one elsewhere.
TEST_F(DocumentEditorEndToEnd, ALauncherWhoseSaveIsRefusedStaysOnTheDocument)
{
    // A new document still naming another provider: its save is refused.
    UserIs(OtherProvider, {10013});
    TTestDocumentForm *form = Open(IncompleteDocument, true);
    ASSERT_TRUE(form);
    TypeAsUser(form->edtDescription, QStringLiteral("Mine now"));
    form->dsDocument->ApplyChanges();
    ASSERT_TRUE(form->IsModified());
    // Kept from before the launch, so that staying on the document can be checked by comparing the
    // active module afterwards.
    TKCustomModule *shown = Manager->ActiveModule();
    auto *action = form->findChild<TCustomAction *>(QStringLiteral("actActivityByService"));
    ASSERT_TRUE(action);

    action->Execute();

    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allow to create/modify documents for other providers."));
    EXPECT_EQ(Manager->ActiveModule(), shown) << "no other screen opened";
    EXPECT_EQ(form->edtDescription->Text(), QStringLiteral("Mine now"));
    EXPECT_TRUE(form->IsModified());
}

// The launchers that open a dialog follow their rights; "Incident Measure"
// is always there; the ICD conversion needs an incident too.
TEST_F(DocumentEditorEndToEnd, DialogLaunchersFollowTheirRights)
{
    // Permission is the value written for that right on the server. Most rows use 0x8000, while
    // the goals action is given 1, so the two kinds of check are both covered.
    const struct
    {
        const char *Action;
        int Right, Permission;
    } cases[] = {
        {"actPrintStatement", 31010, 0x8000}, {"actPrintLabel", 33010, 0x8000},   {"actProduceInvoice", 20021, 0x8000},
        {"actMakePayment", 20030, 0x8000},    {"actGoals", 10700, 1},              {"actICD9ToICD10", 22900, 0x8000},
        {"actSearchAppointments", 21070, 0x8000}, {"actLaunchPhysiotec", 20180, 0x8000},
    };
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    const int admin = FAdmin;
    for (const auto &c : cases) {
        auto *action = form->findChild<TCustomAction *>(QLatin1String(c.Action));
        ASSERT_TRUE(action) << c.Action;
        action->Update();
        EXPECT_FALSE(action->isEnabled()) << c.Action;
        // The right is given in two places, on the server and in the running session, and the
        // action is updated afterwards so it looks at its rights again.
        Server.SetPrivilege(admin, 1, c.Right, c.Permission);
        Rights({10017, c.Right});
        action->Update();
        EXPECT_TRUE(action->isEnabled()) << c.Action;
    }
    auto *measure = form->findChild<TCustomAction *>(QStringLiteral("actIncidentMeasure"));
    ASSERT_TRUE(measure);
    measure->Update();
    EXPECT_TRUE(measure->isEnabled());
}

TEST_F(DocumentEditorEndToEnd, TheRingMarksTheFieldWhileTheParagraphsHaveTheFocusAndTheWheelScrollsThePage)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(IncompleteDocument);
    ASSERT_TRUE(form);
    form->edtDescription->setFocus();
    ASSERT_TRUE(WaitFor([&] { return form->FCurrentEditor == form->edtDescription; }));
    // While the field has the focus itself no ring is needed; it appears when the focus moves to
    // the paragraph pane and the field is merely remembered.
    EXPECT_FALSE(form->FFocusRing->isVisible());
    form->grdCategory->setFocus();
    ASSERT_TRUE(WaitFor([&] { return form->FFocusRing->isVisible(); }));
    // The field's rectangle is converted to coordinates of pnlPage before it is compared with the
    // ring's geometry, because the field may sit inside nested panels.
    const QRect field(form->edtDescription->mapTo(form->pnlPage, QPoint(0, 0)), form->edtDescription->size());
    EXPECT_TRUE(form->FFocusRing->geometry().contains(field));
    // Moving on to another control of the page, here a list, has to take the ring away again.
    form->cbxPrimaryProviders->setFocus();
    EXPECT_TRUE(WaitFor([&] { return !form->FFocusRing->isVisible(); }));

    // A page 3000 high in a window 500 high guarantees a scroll range, whatever the screen's
    // natural size is.
    form->pnlPage->setMinimumHeight(3000);
    form->resize(900, 500);
    QApplication::processEvents();
    QScrollBar *bar = form->sbxPage->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    // An angle delta of -120 is one notch of a common mouse wheel, turned down. Sent to the page
    // panel with the bar at 0, it must move the bar to 120.
    QWheelEvent down(QPointF(10, 10), form->pnlPage->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->pnlPage, &down);
    EXPECT_EQ(bar->value(), 120);
}

// The real forms print through the document print screen as their kind.
TEST_F(DocumentEditorEndToEnd, EachFormPrintsItsDocumentAsItsKind)
{
    // Has to outlive the loop, since each case opens the print screen it stands in for.
    const TDocumentPrintStandInScope printScreen;
    const struct
    {
        const char *Module;
        int Document;
        const char *Entry;
    } cases[] = {{"M_0_R", 803, "803=-3"}, {"M_0_T", 805, "805=-5"}};
    for (const auto &c : cases) {
        UserIs(DemoProvider, {32170});
        Manager->ShowModule(QLatin1String(c.Module), {QStringLiteral("DocumentID")}, {c.Document});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraDocumentModuleForm *>(module->Form()) : nullptr;
        ASSERT_TRUE(form) << c.Module;
        // The print entry is made from the loaded document, so the load is awaited before the
        // action runs.
        ASSERT_TRUE(WaitFor([&] { return form->LoadedDocumentID() == c.Document; })) << c.Module;
        ASSERT_TRUE(form->actPrint->Execute()) << c.Module;
        auto *print = qobject_cast<TDocumentPrintStandIn *>(Manager->ActiveModule());
        ASSERT_TRUE(print) << c.Module;
        // The entry joins the document ID and the print code of its module: M_0_R has code -3 and
        // M_0_T has -5, as in the table of the next test.
        EXPECT_EQ(print->Documents, QLatin1String(c.Entry));
        EXPECT_EQ(print->ClientID, 101);
        EXPECT_EQ(print->IncidentID, 301);
    }
}

// Needs neither server nor sign-in, because PrintCodeOf is a static lookup by module name. Names
// without a built-in kind, such as the test form's, give 0.
TEST(DocumentPrintCodes, EachBuiltInFormPrintsAsItsKind)
{
    const std::pair<const char *, int> cases[] = {{"M_0_P", -1}, {"M_0_Q", -2}, {"M_0_R", -3}, {"M_0_S", -4},
                                                  {"M_0_T", -5}, {"M_X_E", 0},  {"T_DOCUMENT", 0}};
    for (const auto &[name, code] : cases)
        EXPECT_EQ(TKalmoraDocumentModuleForm::PrintCodeOf(QLatin1String(name)), code) << name;
}

} // namespace

#include "DocumentEditorEndToEndTest.moc"

// Right after signing, every input of the open document takes no key: Delete,
// Backspace and typing in each leave nothing to save, Save goes through and
// the screen closes; the stored document is the one signed.
TEST_F(DocumentEditorEndToEnd, ASignedDocumentTakesNoKeyInAnyFieldAndClosesFreely)
{
    UserIs(DemoProvider, {22601, 32170});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    int tried = 0;
    // Checks the probe itself: on the unsigned document it must find inputs that take keys.
    // Otherwise the empty result after signing would prove nothing.
    EXPECT_FALSE(InputsTakingKeys(form, tried).isEmpty()) << "the unsigned document takes the keys";
    Answer = 100;
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    ASSERT_EQ(Column(UnsignedDocument, "STATUS_PRIMARY").toString(), QStringLiteral("C"));
    // Taken after the signature and before the second round of keys, so the comparison at the end
    // covers the signed row alone.
    const QString signedRow = RowImage(Server, QStringLiteral("DOCUMENT"), UnsignedDocument);
    Asked.clear();
    const QStringList taken = InputsTakingKeys(form, tried);
    std::printf("inputs of the signed document tried: %d\n", tried);
    EXPECT_TRUE(taken.isEmpty()) << "inputs that took a key: " << taken.join(QStringLiteral(", ")).toStdString();
    // With nothing to save, the call must succeed and must not raise a question; Asked was cleared
    // after the attestation for that reason.
    EXPECT_TRUE(form->SendChanges());
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join(u'\n').toStdString();
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Close();
    QCoreApplication::processEvents();
    // Just the address is compared, as the module may already be gone once the pending events have
    // run.
    EXPECT_NE(Manager->ActiveModule(), module) << "the screen closes";
    EXPECT_EQ(RowImage(Server, QStringLiteral("DOCUMENT"), UnsignedDocument), signedRow);
}
