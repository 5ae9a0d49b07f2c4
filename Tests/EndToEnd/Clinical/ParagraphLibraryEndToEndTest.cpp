// The note editor's paragraph library against the development server's demo
// library: the dialogs' checks, private paragraphs, inserting into a section
// with the paragraph's fees, and reordering.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "../../Support/ModalSteps.h"

#include "Clinical/KalmoraParagraphCategoryDialog.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "FormControls/OrbelBalloonHint.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Variants.h"
#include "EditorEndToEnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace ParagraphLibraryEndToEndTest {

// Demo library: categories 1 "Exercise" (paragraphs 1, with a fee, and 2),
// 2 "Education" (3), 3 "My phrases" (4, provider 221's own).
constexpr int UnsignedNote = 902;
// The provider that owns paragraph 4 in the demo library. SetUp links the admin account to it, so
// the signed-in user counts as the owner of "My phrases" and its row shows in the tree.
constexpr int DemoProvider = 221;

// Fixture for the tests that need a server and a signed-in therapist. SetUp runs before each test
// with an in-memory database, so a category renamed or moved in one test has its demo name and
// place again in the next.
class ParagraphLibraryEndToEnd : public TClientEndToEnd
{
protected:
    // The provider and the two rights are written to the account before SignIn, so that the
    // session starts with them. The last assertion stops the test if the user did not come up as
    // provider 221, since the ownership checks would then mean nothing.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE NAME = 'admin'"), {DemoProvider});
        const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        for (int right : {21400, 21401})
            Server.SetPrivilege(admin, 1, right, 0x8000);
        // A fatal failure inside SignIn returns only from SignIn itself. The wrapper makes SetUp
        // stop as well, before Res->User() is used.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        ASSERT_EQ(Res->User()->ProviderID(), DemoProvider);
    }

    // Names and values pair up by position, so note 902 opens with ProgressNoteID 902 and ClientID
    // 101. The wait ends once the form reports this very note as loaded. A wait that fails is
    // recorded as a non-fatal failure and the form is still returned; null means only that the
    // active screen is no progress note form.
    TKalmoraProgressNoteModuleForm *OpenNote(int ANote)
    {
        return OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
            *Manager, QStringLiteral("M_0_J"), {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID")},
            {ANote, 101}, [&](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == ANote; });
    }

    // Walks the tree depth first, so it finds categories and the paragraphs below them, expanded
    // or not. With equal texts the first one wins, and null means there is no such row. Look a row
    // up again after an action that reloads the tree instead of keeping the pointer.
    static QTreeWidgetItem *Row(QTreeWidget *ATree, const QString &AText)
    {
        for (QTreeWidgetItemIterator it(ATree); *it; ++it)
            if ((*it)->text(0) == AText)
                return *it;
        return nullptr;
    }

    // Takes the categories only, in the order the tree shows them, so that one comparison checks
    // both names and order.
    static QStringList TopRows(QTreeWidget *ATree)
    {
        QStringList out;
        for (int i = 0; i < ATree->topLevelItemCount(); ++i)
            out << ATree->topLevelItem(i)->text(0);
        return out;
    }
};

// Each case opens a new dialog, presses OK with something missing and expects three things: the
// hint text, the focus in the control at fault, and -1 from Execute after the cancel.
TEST_F(ParagraphLibraryEndToEnd, TheDialogsRefuseWhatIsMissingAtTheControl)
{
    struct TCase
    {
        const char *Description;
        bool NewCategory;
        const char *NewCategoryText;
        const char *Hint, *Control;
    };
    // The first case lacks a category too, because the step clears the combo every time. Its
    // expected hint therefore also fixes the order of the checks: description before category. The
    // third case uses two spaces, so a text of blanks has to count as missing.
    const TCase cases[] = {
        {"", false, "", "Paragraph description is missing.", "edtDescription"},
        {"Gait", false, "", "Paragraph category is missing.", "cbxCategory"},
        {"Gait", true, "  ", "Category description is missing.", "edtNewCategory"},
    };
    for (const TCase &c : cases) {
        QString hint;
        bool focused = false;
        // The step is registered before Execute, which does not return until the dialog is closed.
        // What it sees goes into locals declared outside it, so that it can be compared
        // afterwards.
        WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
            d->edtDescription->setText(QString::fromLatin1(c.Description));
            (c.NewCategory ? d->rbNewCategory : d->rbExistingCategory)->setChecked(true);
            // Without this a category preset by the dialog could satisfy the check that the second
            // case wants to fail.
            d->cbxCategory->ClearValue();
            d->edtNewCategory->setText(QString::fromLatin1(c.NewCategoryText));
            d->btnOK->click();
            hint = Res->BalloonHint()->Hint();
            // The focus is in the control (a combo's own edit counts).
            auto *want = d->findChild<QWidget *>(QString::fromLatin1(c.Control));
            // The dialog's own focusWidget() names the child that last took the focus within it,
            // so the check does not depend on the dialog being the active window.
            QWidget *focus = d->focusWidget();
            focused = want && focus && (want == focus || want->isAncestorOf(focus));
            // A refused OK leaves the dialog open. Without the cancel Execute would not return.
            d->btnCancel->click();
        });
        TKalmoraParagraphDialogForm dialog;
        EXPECT_EQ(dialog.Execute(-1, QStringLiteral("Walks 200 m"), true), -1) << c.Hint;
        EXPECT_EQ(hint, QString::fromLatin1(c.Hint));
        EXPECT_TRUE(focused) << c.Control;
    }

    // The category dialog reports a missing description in a label of its own, not in the balloon
    // hint, so the text is read from there before the cancel closes the dialog.
    QString error;
    WhenShown<TKalmoraParagraphCategoryDialogForm>([&](TKalmoraParagraphCategoryDialogForm *d) {
        d->edtDescription->clear();
        d->btnOK->click();
        error = d->lblError->text();
        d->btnCancel->click();
    });
    QString description = QStringLiteral("Exercise");
    int provider = -1;
    TKalmoraParagraphCategoryDialogForm category;
    EXPECT_FALSE(category.Edit(description, provider));
    EXPECT_EQ(error, QStringLiteral("Category description is missing."));
}

TEST_F(ParagraphLibraryEndToEnd, ATherapistWhoAddsOnlyOwnParagraphsMakesThemPrivate)
{
    Res->User()->Settings()->SetParagraphEditingOption(QStringLiteral("S"));
    // The starting values are the opposite of what is expected, so the test also fails if the step
    // never runs.
    bool checked = false, enabled = true;
    WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
        // Both states are read before anything is filled in: the box has to come up ticked and
        // locked by the setting alone, without the step touching it.
        checked = d->chkParagraphPrivate->isChecked();
        enabled = d->chkParagraphPrivate->isEnabled();
        d->edtDescription->setText(QStringLiteral("Gait"));
        d->cbxCategory->SetAsInteger(2);
        d->btnOK->click();
    });
    TKalmoraParagraphDialogForm dialog;
    // The -1 stands for a paragraph that does not exist yet. On OK the result is the id of the
    // stored row, which the queries below need, hence the ASSERT on it.
    const int id = dialog.Execute(-1, QStringLiteral("Gait pattern normalised."), true);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(enabled);
    // A private paragraph is one that carries its owner's provider id in its row, so the ticked
    // box has to arrive here as 221.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM PARAGRAPH_DETAIL WHERE ID = ?"), {id}).toInt(),
              DemoProvider);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CATEGORY_ID || ':' || PARAGRAPH_TEXT FROM PARAGRAPH_DETAIL WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("2:Gait pattern normalised."));
    // Another therapist's library does not show it.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 222 WHERE NAME = 'admin'"));
    // The lookup answers with one "name=id" line for each category. For provider 222 "My
    // phrases=3" is left out, because the paragraph in it belongs to 221.
    EXPECT_EQ(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ParagraphCategory"), {222})),
              QStringLiteral("Exercise=1\nEducation=2"));
}

// Three words are asked about and each gets a different answer: the first is changed, the second
// ignored, the third added. The steps are nested because each has to register the one for the next
// word before its own button lets the check go on.
TEST_F(ParagraphLibraryEndToEnd, SpellCheckWalksTheMisspeltWordsAndEndsWithAMessage)
{
    QTemporaryDir words;
    Res->SpellCheck()->SetDictionaryFolder(words.path());
    // Needs the en_US Hunspell dictionary installed at this path; without it the test stops here.
    ASSERT_TRUE(Res->SpellCheck()->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    QStringList asked;
    QString text;
    bool visible = false;
    // Records each question as "word>replacement" before the click closes it. The first entry
    // becomes "pateint>patient", as the step has already typed its correction by then.
    const auto answer = [&asked](TKalmoraSpellingDialogForm *d, QPushButton *AButton) {
        asked << d->edtNotFound->text() + QLatin1Char('>') + d->edtChangeTo->text();
        AButton->click();
    };
    WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
        visible = d->btnSpellCheck->isVisible() && d->btnSpellCheck->isEnabled();
        d->edtParagraph->setPlainText(QStringLiteral("The pateint walked with Thera-Band, no kinesiophobia."));
        WhenShown<TKalmoraSpellingDialogForm>([&](TKalmoraSpellingDialogForm *s) {
            s->edtChangeTo->setText(QStringLiteral("patient"));
            WhenShown<TKalmoraSpellingDialogForm>([&](TKalmoraSpellingDialogForm *s2) {
                WhenShown<TKalmoraSpellingDialogForm>([&](TKalmoraSpellingDialogForm *s3) { answer(s3, s3->btnAdd); });
                answer(s2, s2->btnIgnore);
            });
            answer(s, s->btnChange);
        });
        d->btnSpellCheck->click();
        // The click returns only after the last spelling dialog is answered, so the memo already
        // holds the corrected text. It has to be read before the cancel.
        text = d->edtParagraph->toPlainText();
        d->btnCancel->click();
    });
    TKalmoraParagraphDialogForm dialog;
    dialog.Execute(-1, QString(), false);
    EXPECT_TRUE(visible) << "offered with dictionaries";
    ASSERT_EQ(asked.size(), 3) << asked.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("pateint>")));
    EXPECT_EQ(text, QStringLiteral("The patient walked with Thera-Band, no kinesiophobia."));
    // The part before the first '>' is the word itself. Taking it from the third entry tests
    // whichever word was really added.
    EXPECT_TRUE(Res->SpellCheck()->Check(asked[2].section(QLatin1Char('>'), 0, 0))) << "an added word is known";
    // removeAll returns how many entries it took out, so 1 means the end message came exactly
    // once.
    EXPECT_EQ(Res->Shown.removeAll(QStringLiteral("The spelling check is completed|")), 1);
}

// Needs no server and no sign-in, only a checker with a dictionary, so it runs outside the
// fixture.
TEST(SpellCheckRun, CancelEndsTheSequenceWithoutTheEndMessage)
{
    TKalmoraSpellChecker checker;
    ASSERT_TRUE(checker.AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    QTextEdit first, second;
    first.setPlainText(QStringLiteral("Wrng"));
    second.setPlainText(QStringLiteral("Mispeled"));
    int shown = 0;
    WhenShown<TKalmoraSpellingDialogForm>([&](TKalmoraSpellingDialogForm *d) {
        ++shown;
        d->btnCancel->click();
    });
    // One run spans several editors between Start and Stop and remembers a cancel. Both texts are
    // misspelt, yet after the cancel in the first the second Check returns false without opening a
    // dialog, so the count stays at 1. Cancelled() still holds after Stop.
    TKalmoraSpellCheckRun run(checker);
    run.Start();
    EXPECT_FALSE(run.Check(&first));
    EXPECT_FALSE(run.Check(&second)) << "the rest of the sequence is skipped";
    run.Stop();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(first.toPlainText(), QStringLiteral("Wrng"));
}

TEST_F(ParagraphLibraryEndToEnd, TheFeeGridFollowsTheSettingAndStoresTheFeesWithTheParagraph)
{
    // Borrows a fee that is known to exist from paragraph 1 instead of fixing its id here.
    // Paragraph 3, edited below, gets this fee.
    const int fee = Server.Scalar(QStringLiteral("SELECT FEE_ID FROM PARAGRAPH_FEE WHERE PARAGRAPH_ID = 1")).toInt();
    ASSERT_GT(fee, 0);
    bool enabledWithout = true;
    WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
        // The "or" makes the flag true if either control is enabled, so the later EXPECT_FALSE
        // demands that both are disabled.
        enabledWithout = d->grdFees->isEnabled() || d->btnAddFee->isEnabled();
        d->btnCancel->click();
    });
    TKalmoraParagraphDialogForm first;
    EXPECT_EQ(first.Execute(3, QString(), true), -1);
    EXPECT_FALSE(enabledWithout);

    // Switched on between the two dialogs, so the same paragraph is opened once without the
    // setting and once with it.
    Res->User()->Settings()->SetFeeAssociatedEnabled(true);
    WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
        d->btnAddFee->click();
        // The added fee is row 0: a combo for the code in column 0, the description as plain text
        // in column 1 and a spin box for the units in column 2.
        auto *code = qobject_cast<QComboBox *>(d->grdFees->cellWidget(0, 0));
        ASSERT_TRUE(code);
        // The combo keeps the fee id as item data, so the entry is found by id and not by its
        // visible code. Choosing it has to fill in the description beside it.
        code->setCurrentIndex(code->findData(fee));
        EXPECT_FALSE(d->grdFees->item(0, 1)->text().isEmpty()) << "the fee's description";
        qobject_cast<QSpinBox *>(d->grdFees->cellWidget(0, 2))->setValue(2);
        d->btnOK->click();
    });
    TKalmoraParagraphDialogForm second;
    // Editing an existing paragraph returns its own id, here 3, where a cancel gives -1.
    ASSERT_EQ(second.Execute(3, QString(), true), 3);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FEE_ID || ':' || UNITS FROM PARAGRAPH_FEE WHERE PARAGRAPH_ID = 3"))
                  .toString(),
              QStringLiteral("%1:2").arg(fee));
}

TEST_F(ParagraphLibraryEndToEnd, InsertingReplacesTheSelectedWordAndAddsTheParagraphsFees)
{
    Res->User()->Settings()->SetAutoExpandPhrases(true);
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QTextEdit *editor = note->Sections[0].Soap;
    ASSERT_EQ(editor->toPlainText(), QStringLiteral("Pain down to 4/10, sleeping better."));
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    // Selects from position 0 to the end of the first word, "Pain", without the space after it.
    // That space stays in the text, which is why the expected result reads "technique. down to
    // 4/10".
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    ASSERT_EQ(editor->textCursor().selectedText(), QStringLiteral("Pain"));

    QTreeWidgetItem *program = Row(note->grdCategory, QStringLiteral("Home exercise program"));
    ASSERT_TRUE(program);
    ASSERT_TRUE(Row(note->grdCategory, QStringLiteral("Tolerated well"))) << "the therapist's own paragraph";
    // The focus moves to the tree before the key is pressed, yet the paragraph has to go into the
    // section that was being edited and replace the selection left there.
    note->grdCategory->setFocus();
    note->grdCategory->setCurrentItem(program);
    ASSERT_TRUE(note->grdCategory->hasFocus());
    QTest::keyClick(note->grdCategory, Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Home exercise program reviewed and updated; client demonstrated "
                                                    "correct technique. down to 4/10, sleeping better."));
    // Counts the note's service rows whose fee belongs to paragraph 1. This is checked before
    // ApplyChanges, so the fee row has to be in the database by the time the text is inserted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_SERVICE S JOIN PARAGRAPH_FEE P ON P.FEE_ID "
                                           "= S.FEE_ID WHERE S.PROGRESSNOTE_ID = ? AND P.PARAGRAPH_ID = 1"),
                            {UnsignedNote})
                  .toInt(),
              1);
    ASSERT_TRUE(note->ApplyChanges());
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?"), {UnsignedNote})
                    .toString()
                    .startsWith(QLatin1String("Home exercise program reviewed")));
}

TEST_F(ParagraphLibraryEndToEnd, SelectedNoteTextBecomesAParagraphAndDeletingTakesItAway)
{
    Res->User()->Settings()->SetFeeAssociatedEnabled(true);
    const int fee = Server.Scalar(QStringLiteral("SELECT FEE_ID FROM PARAGRAPH_FEE WHERE PARAGRAPH_ID = 1")).toInt();
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QTextEdit *plan = note->Sections[3].Soap;
    // The click goes to the viewport, which is the part of a QTextEdit that receives the mouse. It
    // has to come before selectAll, because a click sets the cursor anew and would drop the
    // selection.
    QTest::mouseClick(plan->viewport(), Qt::LeftButton, {}, QPoint(40, 8));
    plan->selectAll();
    WhenShown<TKalmoraParagraphDialogForm>([&](TKalmoraParagraphDialogForm *d) {
        EXPECT_EQ(d->edtParagraph->toPlainText(), QStringLiteral("Progress to bridging."));
        d->edtDescription->setText(QStringLiteral("Bridging"));
        d->cbxCategory->SetAsInteger(1);
        d->btnAddFee->click();
        auto *code = qobject_cast<QComboBox *>(d->grdFees->cellWidget(0, 0));
        code->setCurrentIndex(code->findData(fee));
        d->btnOK->click();
    });
    // Runs the dialog step above from start to end, so when it returns the paragraph is stored and
    // the queries below can look for it.
    ASSERT_TRUE(note->actNewParagraph->Execute());
    QTreeWidgetItem *bridging = Row(note->grdCategory, QStringLiteral("Bridging"));
    ASSERT_TRUE(bridging) << "the tree reloads";
    const int id = Server.Scalar(QStringLiteral("SELECT ID FROM PARAGRAPH_DETAIL WHERE DESCRIPTION = 'Bridging'")).toInt();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_SERVICE WHERE PROGRESSNOTE_ID = ? AND "
                                           "FEE_ID = ?"),
                            {UnsignedNote, fee})
                  .toInt(),
              1)
        << "the new paragraph's fee goes to the note";

    // The dialog took the activation. A widget gets the keyboard focus only in the active window,
    // so the note's window is made active again before the tree is focused.
    QApplication::setActiveWindow(note->window());
    note->grdCategory->setFocus();
    note->grdCategory->setCurrentItem(bridging);
    ASSERT_TRUE(note->actDeleteParagraph->Execute());
    EXPECT_FALSE(Row(note->grdCategory, QStringLiteral("Bridging")));
    // Deleting only marks the row: it leaves the tree but stays in the table with DELETED set to
    // "Y".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM PARAGRAPH_DETAIL WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Y"));
}

TEST_F(ParagraphLibraryEndToEnd, MovingKeepsTheExpandedCategoriesAndTheMovedRowCurrent)
{
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QTreeWidget *tree = note->grdCategory;
    ASSERT_EQ(TopRows(tree), (QStringList{QStringLiteral("Exercise"), QStringLiteral("Education"),
                                          QStringLiteral("My phrases")}));
    Row(tree, QStringLiteral("Exercise"))->setExpanded(true);
    tree->setFocus();

    tree->setCurrentItem(Row(tree, QStringLiteral("Education")));
    // Exercise slips from the first place to the second and must still be expanded, while
    // Education, now first, must still be collapsed. An expansion state kept by position would
    // swap the two.
    ASSERT_TRUE(note->actMoveParagraphUp->Execute());
    EXPECT_EQ(TopRows(tree), (QStringList{QStringLiteral("Education"), QStringLiteral("Exercise"),
                                          QStringLiteral("My phrases")}));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Education"));
    EXPECT_TRUE(Row(tree, QStringLiteral("Exercise"))->isExpanded());
    EXPECT_FALSE(Row(tree, QStringLiteral("Education"))->isExpanded());

    tree->setCurrentItem(Row(tree, QStringLiteral("Core stability")));
    // A move that is not possible makes Execute return false, which shows that a paragraph does
    // not pass into the next category.
    EXPECT_FALSE(note->actMoveParagraphDown->Execute()) << "the last paragraph of its category";
    ASSERT_TRUE(note->actMoveParagraphUp->Execute());
    // Looked up anew after the move, so that the child and the current item are compared in the
    // tree as it is now.
    QTreeWidgetItem *exercise = Row(tree, QStringLiteral("Exercise"));
    EXPECT_EQ(exercise->child(0)->text(0), QStringLiteral("Core stability"));
    EXPECT_EQ(tree->currentItem(), exercise->child(0));
    EXPECT_TRUE(exercise->isExpanded());
}

TEST_F(ParagraphLibraryEndToEnd, ThePreviewShowsTheChosenParagraphAndEditingStoresWhatTheDialogsChange)
{
    Res->User()->Settings()->SetShowParagraphPreviews(true);
    TKalmoraProgressNoteModuleForm *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QTreeWidget *tree = note->grdCategory;
    // isHidden() tells whether the memo itself was hidden, regardless of whether its parents are
    // on the screen.
    EXPECT_FALSE(note->memPreview->isHidden());
    const QString text = Server.Scalar(QStringLiteral("SELECT PARAGRAPH_TEXT FROM PARAGRAPH_DETAIL WHERE DESCRIPTION = "
                                                      "'Core stability'"))
                             .toString();
    // An empty text would let the preview comparisons below pass without showing anything.
    ASSERT_FALSE(text.isEmpty());
    tree->setCurrentItem(Row(tree, QStringLiteral("Core stability")));
    EXPECT_EQ(note->memPreview->toPlainText(), text);
    tree->setCurrentItem(Row(tree, QStringLiteral("Education")));
    EXPECT_TRUE(note->memPreview->toPlainText().isEmpty()) << "a category has no text to show";

    // The preview follows the focus: leaving the tree for the memo keeps it,
    // leaving either for the note empties it, entering the tree shows it again.
    QApplication::setActiveWindow(note->window());
    QWidget *soap = note->Sections[0].Soap;
    tree->setFocus();
    tree->setCurrentItem(Row(tree, QStringLiteral("Core stability")));
    ASSERT_EQ(note->memPreview->toPlainText(), text);
    // Each step starts from the focus the previous one left, so the order matters: tree to memo,
    // memo to note, note to tree, tree to note.
    const struct
    {
        QWidget *Focus;
        bool Shown;
        const char *Step;
    } steps[] = {{note->memPreview, true, "into the memo"}, {soap, false, "from the memo to the note"},
                 {tree, true, "into the tree"},            {soap, false, "from the tree to the note"}};
    for (const auto &step : steps) {
        step.Focus->setFocus();
        // Without this a focus change that did not happen could look like a preview that was
        // rightly kept.
        ASSERT_TRUE(step.Focus->hasFocus()) << step.Step;
        EXPECT_EQ(note->memPreview->toPlainText(), step.Shown ? text : QString()) << step.Step;
    }

    // A paragraph row opens the paragraph dialog, a category row the category's.
    tree->setFocus();
    tree->setCurrentItem(Row(tree, QStringLiteral("Core stability")));
    WhenShown<TKalmoraParagraphDialogForm>([](TKalmoraParagraphDialogForm *d) {
        d->edtDescription->setText(QStringLiteral("Core stability, seated"));
        d->btnOK->click();
    });
    // The same action serves both kinds of row, and the current row decides which dialog opens.
    // The step must therefore wait for the matching dialog type.
    ASSERT_TRUE(note->actEditParagraph->Execute());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAGRAPH_DETAIL WHERE DESCRIPTION = 'Core stability, "
                                           "seated'"))
                  .toInt(),
              1);
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Core stability, seated")) << "the edited row stays current";

    QApplication::setActiveWindow(note->window()); // back from the dialog
    tree->setFocus();
    tree->setCurrentItem(Row(tree, QStringLiteral("Education")));
    WhenShown<TKalmoraParagraphCategoryDialogForm>([](TKalmoraParagraphCategoryDialogForm *d) {
        d->edtDescription->setText(QStringLiteral("Home programme"));
        d->btnOK->click();
    });
    ASSERT_TRUE(note->actEditParagraph->Execute());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM PARAGRAPH_CATEGORY WHERE ID = 2")).toString(),
              QStringLiteral("Home programme"));
    // The new name appears in the old place, between Exercise and My phrases, so renaming a
    // category does not reorder the tree.
    EXPECT_EQ(TopRows(tree), (QStringList{QStringLiteral("Exercise"), QStringLiteral("Home programme"),
                                          QStringLiteral("My phrases")}));
}

} // namespace ParagraphLibraryEndToEndTest
