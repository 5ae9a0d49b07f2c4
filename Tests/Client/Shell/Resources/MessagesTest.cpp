// Standard messages and questions, the nested wait box, the comment dialog,
// the message board and the spelling checker.
#include "ResourcesTestSupport.h"

#include "Shell/KalmoraBillBoardDialog.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraProgressWaitDialog.h"
#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelFocusTools.h"
#include "Shell/KalmoraSpellCheck.h"
#include <QLineEdit>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Messages, TextsIconsAndButtons)
{
    TTestResources r;
    // Answers holds the results the dialogs will give, in order, and Shown records what each
    // dialog was asked to display.
    r.Answers = {mrOk};
    EXPECT_EQ(r.ShowMessage(mtWarning, QStringLiteral("T"), QStringLiteral("I"), QStringLiteral("C")), mrOk);
    r.ShowMessage(mtCustom, QStringLiteral("T"), QStringLiteral("I"), QString());
    ASSERT_EQ(r.Shown.size(), 2u);
    EXPECT_EQ(r.Shown[0].Icon, tiWarning);
    // Content gets a line break at its end; the second message shows that empty content stays
    // empty.
    EXPECT_EQ(r.Shown[0].Content, QStringLiteral("C\r\n"));
    EXPECT_EQ(r.Shown[0].MinFormWidth, 530);
    EXPECT_EQ(r.Shown[1].Icon, tiBlank);
    EXPECT_EQ(r.Shown[1].Content, QString()); // no line break without content

    // Works without a parent window, and its fixed texts go through the same recorded dialog as
    // the other messages.
    r.SpellCheckShowEndMessage(nullptr);
    EXPECT_EQ(r.Shown.back().Title, QStringLiteral("Spelling Check"));
    EXPECT_EQ(r.Shown.back().Instruction, QStringLiteral("The spelling check is completed"));
    EXPECT_EQ(r.Shown.back().Icon, tiInformation);
}

TEST(Messages, ConfirmationAnswers)
{
    struct TCase
    {
        bool Continue;
        int Answer;
        bool Expected;
    };
    // With Yes and No only mrYes confirms. With the Continue button only 100 does, the result of
    // the first custom button, so mrYes counts as a refusal there.
    for (const TCase &c : {TCase{false, mrYes, true}, TCase{false, mrNo, false}, TCase{false, mrCancel, false},
                           TCase{true, 100, true}, TCase{true, mrCancel, false}, TCase{true, mrYes, false}}) {
        TTestResources r;
        r.Answers = {c.Answer};
        EXPECT_EQ(r.ShowConfirmation(QStringLiteral("Delete"), QStringLiteral("Delete it?"), QStringLiteral("Sure?"),
                                     c.Continue),
                  c.Expected)
            << c.Continue << " " << c.Answer;
        const TShownDialog &d = r.Shown.at(0);
        EXPECT_EQ(d.Icon, tiQuestion);
        // The default button is the same in both forms of the question.
        EXPECT_EQ(d.DefaultButton, 1);
        if (c.Continue) {
            EXPECT_EQ(d.CustomButtons, QStringList{QStringLiteral("Continue")});
            EXPECT_EQ(d.CommonButtons, TTaskDialogCommonButtons{tcbCancel});
        } else {
            EXPECT_TRUE(d.CustomButtons.isEmpty());
            EXPECT_EQ(d.CommonButtons, (TTaskDialogCommonButtons{tcbYes, tcbNo}));
        }
    }
    TTestResources r;
    r.Answers = {mrYes};
    // With a single argument the text becomes the content, and title and instruction both fall
    // back to "Confirmation".
    EXPECT_TRUE(r.ShowConfirmation(QStringLiteral("Go on?")));
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Confirmation"));
    EXPECT_EQ(r.Shown[0].Instruction, QStringLiteral("Confirmation"));
    EXPECT_EQ(r.Shown[0].Content, QStringLiteral("Go on?\r\n"));
}

TEST(Messages, ValidationKeepsTheWaitBox)
{
    TTestResources r;
    r.BeginWait(QStringLiteral("Working"));
    // The results of the two custom buttons in their order: 100 for "Fix NOW" gives true, 101 for
    // "Fix LATER" gives false.
    r.Answers = {100, 101};
    EXPECT_TRUE(r.ShowValidation(QStringLiteral("Date missing"), QStringLiteral("Enter a date")));
    EXPECT_FALSE(r.ShowValidation(QStringLiteral("Date missing"), QString()));
    // Two validations were shown and the level is still open, unlike ShowMessage and
    // ShowConfirmation, which each close one.
    EXPECT_EQ(r.WaitCount(), 1);
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Validating..."));
    EXPECT_EQ(r.Shown[0].Icon, tiWarning);
    EXPECT_EQ(r.Shown[0].CustomButtons, (QStringList{QStringLiteral("Fix NOW"), QStringLiteral("Fix LATER")}));
    r.EndWait();
}

TEST(WaitBox, NestsAndEveryMessageClosesOneLevel)
{
    TTestResources r;
    r.BeginWait(QStringLiteral("First"));
    r.BeginWait(QStringLiteral("Second"));
    ASSERT_NE(r.ProgressDialog(), nullptr);
    // The inner level does not replace the text: the box keeps what the outermost caller gave it.
    EXPECT_EQ(r.ProgressDialog()->ProgressLabel()->text(), QStringLiteral("First"));
    EXPECT_TRUE(r.ProgressDialog()->isVisible());
    r.EndWait();
    EXPECT_NE(r.ProgressDialog(), nullptr);
    r.EndWait();
    EXPECT_EQ(r.ProgressDialog(), nullptr);
    // The count stops at zero. If it went to -1, the next BeginWait would only bring it back to 0
    // and the levels would be off by one.
    r.EndWait(); // a third changes nothing
    EXPECT_EQ(r.WaitCount(), 0);

    r.BeginWait(QStringLiteral("A"));
    r.BeginWait(QStringLiteral("B"));
    r.ShowMessage(mtInformation, QStringLiteral("T"), QStringLiteral("I"), QString());
    // The level is closed before the dialog appears: the count was 2 and is already 1 while the
    // message is up. The question after it takes the last level.
    EXPECT_EQ(r.Shown.back().WaitCountWhenShown, 1);
    r.ShowConfirmation(QStringLiteral("?"));
    EXPECT_EQ(r.WaitCount(), 0);
    EXPECT_EQ(r.ProgressDialog(), nullptr);

    r.BeginWait(QStringLiteral("A"));
    r.BeginWait(QStringLiteral("B"));
    // With true all open levels end at once, so one call is enough after two BeginWait calls.
    r.EndWait(true);
    EXPECT_EQ(r.WaitCount(), 0);
    EXPECT_EQ(r.ProgressDialog(), nullptr);
}

TEST(WaitBox, InactiveApplicationNeitherShowsNorCounts)
{
    TTestResources r;
    r.BeginWait(QStringLiteral("Outer"));
    r.Active = false;
    // Begun while the application is inactive, so it adds no level and the count stays at 1.
    r.BeginWait(QStringLiteral("Inner"));
    r.Active = true;
    EXPECT_EQ(r.WaitCount(), 1);
    r.EndWait(); // the inner EndWait closes the outer level
    EXPECT_EQ(r.ProgressDialog(), nullptr);
}

TEST(WaitBox, ProgressCountsUpToTheMaximum)
{
    TTestResources r;
    // Counts from 0 to 2 with both the bar and the "n of m" text. The calls further down turn off
    // the text alone and then both.
    r.BeginWait(QStringLiteral("Posting"), 0, 2, true, true);
    // Good only until EndWait closes the last level, since the dialog is gone after that.
    TKalmoraProgressWaitDialogForm *f = r.ProgressDialog();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ProgressBar()->isHidden());
    EXPECT_FALSE(f->Progress()->isHidden());
    // The count text stays empty until the first step, so "0 of 2" is not shown.
    EXPECT_EQ(f->Progress()->text(), QString());
    r.WaitForNext();
    EXPECT_EQ(f->Progress()->text(), QStringLiteral("1 of 2"));
    r.WaitForNext();
    // One step more than the maximum: value and text stay at 2 instead of running on to "3 of 2".
    r.WaitForNext();
    EXPECT_EQ(f->ProgressBar()->value(), 2);
    EXPECT_EQ(f->Progress()->text(), QStringLiteral("2 of 2"));
    r.EndWait();

    r.BeginWait(QStringLiteral("Plain"), 0, 5, true, false);
    EXPECT_TRUE(r.ProgressDialog()->Progress()->isHidden());
    r.EndWait();
    r.BeginWait(QStringLiteral("No bar"));
    EXPECT_TRUE(r.ProgressDialog()->ProgressBar()->isHidden());
    r.EndWait();
}

TEST(Hints, FrameAndBalloonAtTheControlAndFocusForValidation)
{
    TTestResources r;
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *other = new QLineEdit(&form);
    form.show();
    // Puts the focus on the other field first, so that finding it on edit below proves the hint
    // moved it.
    other->setFocus();
    r.ShowHintAt(mtWarning, edit, nullptr, QStringLiteral("Date of birth"), QStringLiteral("Enter a date."));
    EXPECT_EQ(r.ControlFocus()->Control(), edit);
    EXPECT_TRUE(r.ControlFocus()->Visible());
    EXPECT_TRUE(r.BalloonHint()->Active());
    EXPECT_EQ(r.BalloonHint()->HideTimer()->interval(), 8000);
    // Asks the form and not the application, because this answer does not depend on the window
    // being the active one.
    EXPECT_EQ(form.focusWidget(), edit);
    r.HideMessage();
    EXPECT_FALSE(r.BalloonHint()->Active());
    EXPECT_FALSE(r.ControlFocus()->Visible()); // the balloon's close hides the frame
}

TEST(Hints, ASecondHintWhileTheFirstIsUpKeepsItsHaloOnItsOwnControl)
{
    TTestResources r;
    QWidget form;
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    form.show();
    r.ShowHintAt(mtWarning, first, nullptr, QStringLiteral("Last name"), QStringLiteral("Enter a name."));
    ASSERT_TRUE(r.BalloonHint()->Active());
    // Closing a balloon hides the frame, as the test above shows. Replacing the first balloon must
    // therefore not take away the frame that now belongs to the second field.
    r.ShowHintAt(mtWarning, second, nullptr, QStringLiteral("Date of birth"), QStringLiteral("Enter a date."));
    EXPECT_TRUE(r.BalloonHint()->Active());
    EXPECT_EQ(r.ControlFocus()->Control(), second);
    EXPECT_TRUE(r.ControlFocus()->Visible());
    // A second hint on the same control keeps its halo too.
    r.ShowHintAt(mtWarning, second, nullptr, QStringLiteral("Date of birth"), QStringLiteral("Not in the future."));
    EXPECT_EQ(r.ControlFocus()->Control(), second);
    EXPECT_TRUE(r.ControlFocus()->Visible());
    // The frame still follows the balloon after two replacements, so the link between them was not
    // lost on the way.
    r.HideMessage();
    EXPECT_FALSE(r.ControlFocus()->Visible());
}

TEST(OpenFile, MissingFileIsReported)
{
    TTestResources r;
    // Opening would succeed here, so the message can only come from the check that the file
    // exists.
    r.ShellOpen = [](const QString &) { return true; };
    r.OpenFile(nullptr, QStringLiteral("/nonexistent/report.pdf"));
    ASSERT_EQ(r.Shown.size(), 1u);
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Open document"));
    EXPECT_EQ(r.Shown[0].Instruction, QStringLiteral("Failed to open the document."));
    EXPECT_EQ(r.Shown[0].Content,
              QStringLiteral("The specified file was not found: /nonexistent/report.pdf\r\n"));

    QTemporaryDir dir;
    QString opened;
    // From here on the desktop refuses: opened shows whether it was asked at all, and false leads
    // to the "no application" message.
    r.ShellOpen = [&](const QString &f) {
        opened = f;
        return false;
    };
    // The extension in mixed case must be recognised like ".txt".
    const QString file = dir.filePath(QStringLiteral("a.Txt"));
    QFile(file).open(QIODevice::WriteOnly);
    // Spaces around the name are removed before the file is looked up; opened is compared with the
    // bare path.
    r.OpenFile(nullptr, QStringLiteral("  ") + file + QStringLiteral(" "));
    EXPECT_EQ(opened, file);
    EXPECT_EQ(r.Shown.back().Content,
              QStringLiteral("There is no application associated with the given file name extension.\r\n"));

    // A stored file of a kind no clinic document has is never handed to the desktop.
    for (const char *name : {"a.desktop", "run.sh", "a.xyz", "noextension"}) {
        // Emptied for each name, because the path left from an earlier call would look like a
        // hand-over.
        opened.clear();
        const QString other = dir.filePath(QString::fromLatin1(name));
        // The file really exists, so the refusal is due to its kind and not to the missing-file
        // check.
        QFile(other).open(QIODevice::WriteOnly);
        r.OpenFile(nullptr, other);
        EXPECT_TRUE(opened.isEmpty()) << name;
        // The message names the file without its folder, unlike the one for a missing file, which
        // gives the whole path.
        EXPECT_EQ(r.Shown.back().Content,
                  QStringLiteral("Files of this kind are not opened: ") + QString::fromLatin1(name) + QStringLiteral("\r\n"));
    }
}

// Web pages and mail and phone addresses (help pages, a contact's e-mail and
// web links, the telehealth link) go to the desktop as they are; other
// schemes are not handed on.
TEST(OpenFile, WebAndMailAddressesGoToTheDesktopOtherSchemesDoNot)
{
    TTestResources r;
    QStringList opened;
    r.ShellOpen = [&](const QString &f) {
        opened << f;
        return true;
    };
    // One address for each accepted scheme. They must arrive unchanged and in order, without being
    // looked up as files.
    const QStringList addresses{QStringLiteral("https://example.test/help"), QStringLiteral("http://example.test"),
                                QStringLiteral("mailto:front@clinic.test"), QStringLiteral("tel:+15550100")};
    for (const QString &a : addresses)
        r.OpenFile(nullptr, a);
    EXPECT_EQ(opened, addresses);
    EXPECT_TRUE(r.Shown.empty());
    for (const char *other : {"javascript:alert(1)", "smb://server/share/run.exe"}) {
        r.OpenFile(nullptr, QString::fromLatin1(other));
        EXPECT_EQ(opened.size(), addresses.size()) << other;
    }
    // One message for each refused address, so the user is told and the click does not just do
    // nothing.
    EXPECT_EQ(r.Shown.size(), 2u);
}

// Presses a button of the next modal dialog once it is shown.
void PressLater(const std::function<void()> &AAction)
{
    // A timer of 0 ms waits for the next event loop, which is the dialog's own. So this is called
    // before Execute, and the action has to close the dialog or Execute does not return.
    QTimer::singleShot(0, AAction);
}

TEST(CommentDialog, CounterLimitAndResult)
{
    TTestResources r;
    TKalmoraCommentDialogForm dlg;
    QString comments = QStringLiteral("old");
    bool attachment = false;
    // Written before Execute but run inside it, so it already sees the cleared comments from below
    // and starts at 0 of 300.
    PressLater([&] {
        EXPECT_EQ(dlg.lblTitle->text(), QStringLiteral("Visit notes"));
        EXPECT_FALSE(dlg.lblCharCount->isHidden());
        EXPECT_EQ(dlg.lblCharCount->text(), QStringLiteral("0/300 Characters"));
        EXPECT_TRUE(r.SpellCheck()->Attached(dlg.edtComments));
        // 310 characters are cut to 300, also for text set from code and not only for typed text.
        dlg.edtComments->setPlainText(QString(310, QLatin1Char('x')) );
        EXPECT_EQ(dlg.edtComments->toPlainText().size(), 300);
        EXPECT_EQ(dlg.lblCharCount->text(), QStringLiteral("300/300 Characters"));
        // Blanks and the line break around the text are there to be trimmed: "new text" is what
        // comes back.
        dlg.edtComments->setPlainText(QStringLiteral("  new text \n"));
        dlg.chkAttachmentIncluded->setChecked(true);
        dlg.accept();
    });
    comments.clear();
    EXPECT_TRUE(dlg.Execute(QStringLiteral("Visit notes"), true, comments, attachment, 300));
    EXPECT_EQ(comments, QStringLiteral("new text"));
    EXPECT_TRUE(attachment);
    // The spelling checker is attached only while the dialog runs, so it is not left with an
    // editor it no longer serves.
    EXPECT_FALSE(r.SpellCheck()->Attached(dlg.edtComments));

    QString kept = QStringLiteral("keep");
    bool att = true;
    // The same dialog a second time with a limit of 0, no attachment box and read-only, so
    // settings left from the first run would show up here.
    PressLater([&] {
        EXPECT_TRUE(dlg.lblCharCount->isHidden());
        EXPECT_TRUE(dlg.chkAttachmentIncluded->isHidden());
        EXPECT_TRUE(dlg.edtComments->isReadOnly());
        // Read-only stops the user's typing but not setPlainText, so the text can still be changed
        // to test the missing limit.
        dlg.edtComments->setPlainText(QString(2000, QLatin1Char('y')));
        EXPECT_EQ(dlg.edtComments->toPlainText().size(), 2000); // no limit
        dlg.reject();
    });
    // Rejected after the editor's text was replaced: both variables must keep the caller's values.
    EXPECT_FALSE(dlg.Execute(QStringLiteral("Read"), false, kept, att, 0, true));
    EXPECT_EQ(kept, QStringLiteral("keep"));
    EXPECT_TRUE(att);
}

TEST(BillBoard, ShowsTheTextAndOkClosesIt)
{
    TKalmoraBillBoardDialogForm dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Kalmora"));
    PressLater([&] {
        // Checked while the dialog is open; the click then ends Execute, which would otherwise
        // block the test.
        EXPECT_EQ(dlg.Label1->text(), QStringLiteral("Welcome back"));
        dlg.btnOK->click();
    });
    dlg.Execute(QStringLiteral("Welcome back"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(SpellCheck, DictionariesAndUserWords)
{
    QTemporaryDir dir;
    TKalmoraSpellChecker s;
    // A temporary folder, so the words added here do not end up among the real user's words.
    s.SetDictionaryFolder(dir.path());
    EXPECT_TRUE(s.Check(QStringLiteral("Zzyqx"))); // no dictionary: nothing is flagged
    // Needs the hunspell en_US dictionary installed at this path. Asserted because without it
    // nothing is flagged and the checks below would mean nothing.
    ASSERT_TRUE(s.AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    EXPECT_FALSE(s.AddMainDictionary(dir.filePath(QStringLiteral("missing.dic"))));
    EXPECT_TRUE(s.Check(QStringLiteral("therapy")));
    EXPECT_FALSE(s.Check(QStringLiteral("theraphy")));
    EXPECT_TRUE(s.Suggest(QStringLiteral("theraphy")).contains(QStringLiteral("therapy")));
    // Must accept the word at once and also save it in the folder, which the second checker relies
    // on.
    s.AddWord(QStringLiteral("Kinesiotape"));
    EXPECT_TRUE(s.Check(QStringLiteral("Kinesiotape")));

    // The user's words come back with the folder.
    TKalmoraSpellChecker again;
    // The first checker still exists at this point, so the word must have been saved when it was
    // added and not when the checker is destroyed.
    again.SetDictionaryFolder(dir.path());
    again.AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    EXPECT_TRUE(again.Check(QStringLiteral("Kinesiotape")));

    // Dictionaries are read on first use: a word added before then counts.
    TKalmoraSpellChecker unread;
    // No word has been checked yet, so the dictionary is still unread when AddWord is called on
    // the next line.
    ASSERT_TRUE(unread.AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    unread.AddWord(QStringLiteral("Dryneedling"));
    EXPECT_TRUE(unread.Check(QStringLiteral("Dryneedling")));
    // Shows that the dictionary was read in the end; without it every word would pass, including
    // the one just added.
    EXPECT_FALSE(unread.Check(QStringLiteral("theraphy")));
}

}
