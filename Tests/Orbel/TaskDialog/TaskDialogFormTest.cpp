// The task dialog as its callers use it: results of buttons, radio buttons
// and the verification box, default and cancel rules, line breaks, links,
// copying, live updates, and rendered dialogs in which nothing is cut off.
#include "DisplayFormatCases.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "TaskDialog/OrbelTaskDialogButton.h"
#include "TaskDialog/OrbelTaskDialogForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives whole task dialogs and checks what a caller gets back: the result, the radio and
// verification answers, the events and the input text. A test either executes the dialog through
// Run, whose callback acts on the form from inside the modal loop, or creates the form directly
// and inspects it without that loop. Custom buttons answer from 100 upwards and radio buttons from
// 200, while common buttons answer with the mr constants. The fixture sends web and mail links to
// a UrlCatcher, so a clicked link is recorded and no browser starts. The last test saves pictures
// of typical dialogs and checks their geometry.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QStringList Urls;
public slots:
    // Qt finds this slot by the name "Open" at run time, so the name, the QUrl parameter and the
    // Q_OBJECT macro belong together. After a rename the code would still compile, but no link
    // would arrive here.
    void Open(const QUrl &Url) { Urls << Url.toString(); }
};

using TForm = std::unique_ptr<TKTaskDialogCustomForm>;

class TaskDialogForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // URL handlers are registered for the whole process, not per test. TearDown therefore has
        // to remove the same three schemes before Catcher goes away with the fixture.
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &Catcher, "Open");
    }
    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // Executes the dialog and calls Act on the shown form; a dialog the test
    // leaves open is closed after a few seconds so that nothing hangs.
    int Run(TKTaskDialog &D, const std::function<void(TKTaskDialogCustomForm &)> &Act)
    {
        bool acted = false;
        // Execute blocks until the dialog closes, so Act is queued beforehand and runs once the
        // dialog's event loop turns. Act thus works on a live form, and the button it presses
        // there decides what Execute returns.
        QTimer::singleShot(0, [&] {
            acted = true;
            if (TKTaskDialogCustomForm *f = D.DialogForm())
                Act(*f);
        });
        // A local timer, so it dies when Run returns and cannot fire into a later dialog.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (TKTaskDialogCustomForm *f = D.DialogForm()) {
                ADD_FAILURE() << "dialog left open";
                // A close handler may veto, which would keep the dialog open despite done(-1), so
                // it is removed first.
                D.OnDialogClose = nullptr;
                f->done(-1);
            }
        });
        watchdog.start(5000);
        const int r = D.Execute();
        // Catches an Execute that returned before its event loop reached the queued call;
        // otherwise the expectations inside Act would be skipped silently.
        EXPECT_TRUE(acted);
        EXPECT_EQ(D.DialogForm(), nullptr);
        return r;
    }

    // Shows the form without a modal loop, so the test goes on at once and reads the outcome from
    // the form itself. The returned pointer owns the form. Callers declare the dialog before it,
    // so that the form, which refers back to its dialog, is destroyed first.
    static TForm Build(TKTaskDialog &D)
    {
        TForm f(CreateTaskDialogForm(&D));
        f->show();
        return f;
    }

    static QPushButton *Button(TKTaskDialogCustomForm &F, const char *Name)
    {
        // Common buttons are found by names such as "Yes" or "Close", custom ones as "Button" plus
        // their index from 0. The result is null when no QPushButton has that name.
        return F.findChild<QPushButton *>(QLatin1String(Name));
    }

    UrlCatcher Catcher;
};

} // namespace

TEST_F(TaskDialogForm, YesNoWithDefaultOneAndACustomButton)
{
    TKTaskDialog D;
    D.SetCommonButtons({tcbYes, tcbNo});
    D.SetDefaultButton(1);
    D.CustomButtons()->Add(QStringLiteral("Later"));
    // Collects over all the runs of this test, since the same dialog is executed again and again.
    QList<int> clicks;
    D.OnDialogButtonClick = [&](QObject *, int ID) {
        clicks << ID;
        EXPECT_TRUE(D.DialogForm() && D.DialogForm()->isVisible()); // fired before the form closes
    };

    EXPECT_EQ(Run(D,
                  [&](TKTaskDialogCustomForm &f) {
                      QPushButton *yes = Button(f, "Yes");
                      ASSERT_NE(yes, nullptr);
                      EXPECT_TRUE(yes->isDefault());
                      EXPECT_FALSE(Button(f, "No")->isDefault());
                      EXPECT_EQ(f.focusWidget(), yes);
                      // Button0 is the first custom button, and its ID is 100 + 0.
                      Button(f, "Button0")->click();
                  }),
              100);
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { Button(f, "Yes")->click(); }), mrYes);
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { Button(f, "No")->click(); }), mrNo);
    // No button is cancel-marked, yet Escape closes with Cancel.
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { QTest::keyClick(f.focusWidget(), Qt::Key_Escape); }), mrCancel);
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { QTest::keyClick(f.focusWidget(), Qt::Key_Return); }), mrYes);
    // A button's accelerator presses it, and so does ClickButton with its ID.
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { QTest::keyClick(f.focusWidget(), Qt::Key_N); }), mrNo);
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &) { D.ClickButton(mrNo); }), mrNo);
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &) { D.ClickButton(100); }), 100);
    // Of the eight runs just the first and the last press the custom button, one by click and one
    // by ID, which leaves two entries.
    EXPECT_EQ(clicks, (QList<int>{100, 100})); // common buttons fire no button event
}

TEST_F(TaskDialogForm, DefaultAndCancelRules)
{
    // The default decides more than the highlighted button. Yes and No answer Escape with mrNo at
    // default 0, but with mrCancel at default 7. A default can also name a button by its result: 7
    // picks No. In the row with OK and Close, 6 matches neither button and the default falls to
    // OK. Close alone gets no default, and Escape then gives mrCancel, although a click on Close
    // gives mrClose.
    struct Case
    {
        TTaskDialogCommonButtons Buttons;
        int Default;
        const char *DefaultName; // "" for none
        int Escape;              // result of Escape
    } cases[] = {
        {{tcbOk, tcbCancel}, 0, "OK", mrCancel},
        {{tcbYes, tcbNo}, 0, "Yes", mrNo},
        {{tcbYes, tcbNo, tcbCancel}, 2, "Cancel", mrCancel},
        {{tcbYes, tcbNo}, 7, "No", mrCancel},
        {{tcbRetry, tcbCancel}, 0, "Retry", mrCancel},
        {{tcbOk, tcbClose}, 6, "OK", mrOk},
        {{tcbClose}, 0, "", mrCancel},
    };
    for (const Case &c : cases) {
        TKTaskDialog D;
        D.SetCommonButtons(c.Buttons);
        D.SetDefaultButton(c.Default);
        TForm f = Build(D);
        QWidget *def = f->DefaultCommonButton();
        // A missing default becomes an empty string, which equals the "" of the last row.
        EXPECT_EQ(def ? def->objectName() : QString(), QLatin1String(c.DefaultName)) << c.Default;
        QTest::keyClick(f.get(), Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
        // No Execute is involved here, so the answer is read from the form after Escape has hidden
        // it.
        EXPECT_EQ(f->result(), c.Escape) << c.DefaultName;
    }
    // The close button answers 8, as the component promises.
    TKTaskDialog D;
    D.SetCommonButtons({tcbClose});
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { Button(f, "Close")->click(); }), mrClose);
}

TEST_F(TaskDialogForm, WithoutButtonsASingleOkIsDefaultAndAnswersEscape)
{
    TKTaskDialog D;
    D.SetContent(QStringLiteral("The export is complete."));
    EXPECT_EQ(Run(D,
                  [&](TKTaskDialogCustomForm &f) {
                      // No common buttons were set, so this one was supplied by the form.
                      ASSERT_EQ(f.CommonButtonList().size(), 1);
                      auto *ok = qobject_cast<QPushButton *>(f.CommonButtonList().first());
                      EXPECT_EQ(ok->text(), QStringLiteral("OK"));
                      EXPECT_TRUE(ok->isDefault());
                      EXPECT_EQ(f.focusWidget(), ok);
                      // There is no cancel button to answer Escape, so the lone OK does and the
                      // run ends with mrOk instead of mrCancel.
                      QTest::keyClick(&f, Qt::Key_Escape);
                  }),
              mrOk);
}

TEST_F(TaskDialogForm, DefaultButtonMinusOneMakesNoDefaultNoTabStopsNoFocus)
{
    // Custom buttons are built differently as command links, so the rule is tried in both styles.
    for (bool links : {false, true}) {
        TKTaskDialog D;
        D.SetCommonButtons({tcbYes, tcbNo});
        D.CustomButtons()->Add(QStringLiteral("Other"));
        D.SetDefaultButton(-1);
        if (links)
            D.SetOptions({doCommandLinks});
        EXPECT_EQ(Run(D,
                      [&](TKTaskDialogCustomForm &f) {
                          for (QWidget *b : f.CommonButtonList() + f.CustomButtonList()) {
                              EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
                              // Just a QPushButton can be asked for isDefault; other kinds of
                              // button get the focus check alone.
                              if (auto *pb = qobject_cast<QPushButton *>(b)) {
                                  EXPECT_FALSE(pb->isDefault());
                              }
                          }
                          EXPECT_EQ(f.focusWidget(), nullptr);
                          // Nothing holds the focus, so the key goes to the form itself.
                          QTest::keyClick(&f, Qt::Key_Return); // no default: Enter does nothing
                          EXPECT_TRUE(f.isVisible());
                          // Enter left the dialog open, so a click has to end it or the watchdog
                          // would report a failure. Buttons without focus still take clicks.
                          Button(f, "No")->click();
                      }),
                  mrNo);
    }
}

TEST_F(TaskDialogForm, RadioButtonsAndVerificationResults)
{
    TKTaskDialog D;
    D.SetRadioButtons({QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly")});
    // Radio IDs are 200 plus the index, so 201 is "Weekly". The click on index 2 below turns the
    // result into 202.
    D.SetDefaultRadioButton(201);
    D.SetVerificationText(QStringLiteral("Do not ask again"));
    QList<int> radioEvents;
    QList<bool> verifyEvents;
    D.OnDialogRadioClick = [&](QObject *, int ID) { radioEvents << ID; };
    D.OnDialogVerifyClick = [&](QObject *, bool Checked) { verifyEvents << Checked; };

    Run(D, [&](TKTaskDialogCustomForm &f) {
        ASSERT_EQ(f.RadioList().size(), 3);
        EXPECT_EQ(f.RadioList().at(2)->objectName(), QStringLiteral("Radio2"));
        EXPECT_TRUE(f.RadioList().at(1)->isChecked());
        f.RadioList().at(2)->click();
        f.VerificationCheck()->click();
        f.ClickButton(mrOk);
    });
    EXPECT_EQ(D.RadioButtonResult(), 202);
    EXPECT_TRUE(D.VerifyResult());
    // One entry: checking the default while the dialog opens fires no event, just the user's click
    // does.
    EXPECT_EQ(radioEvents, QList<int>{202});
    EXPECT_EQ(verifyEvents, QList<bool>{true});

    // Untouched, the results are what the dialog showed.
    Run(D, [&](TKTaskDialogCustomForm &f) { f.ClickButton(mrOk); });
    EXPECT_EQ(D.RadioButtonResult(), 201);
    EXPECT_FALSE(D.VerifyResult());

    // The default ID is still 201 here, but the first option overrides it, so nothing is checked
    // and the result is 0. The second option starts the box checked, and untouched it comes back
    // as true.
    D.SetOptions({doNoDefaultRadioButton, doVerificationChecked});
    Run(D, [&](TKTaskDialogCustomForm &f) {
        for (QRadioButton *rb : f.RadioList())
            EXPECT_FALSE(rb->isChecked());
        f.ClickButton(mrOk);
    });
    EXPECT_EQ(D.RadioButtonResult(), 0);
    EXPECT_TRUE(D.VerifyResult());

    // A default below 1 checks the first radio button, and the result says so.
    D.SetOptions({});
    D.SetDefaultRadioButton(0);
    Run(D, [&](TKTaskDialogCustomForm &f) {
        EXPECT_TRUE(f.RadioList().at(0)->isChecked());
        f.ClickButton(mrOk);
    });
    EXPECT_EQ(D.RadioButtonResult(), 200);

    // A default that names none of the radio buttons checks none and is the result.
    D.SetDefaultRadioButton(205);
    // The three radio buttons have the IDs 200 to 202, so 205 matches none of them. It is still
    // returned unchanged, unlike the 0 above, which was turned into 200.
    Run(D, [&](TKTaskDialogCustomForm &f) {
        for (QRadioButton *rb : f.RadioList())
            EXPECT_FALSE(rb->isChecked());
        f.ClickButton(mrOk);
    });
    EXPECT_EQ(D.RadioButtonResult(), 205);
}

TEST_F(TaskDialogForm, LineBreakMarkersInTextsTitleAndCommandLinks)
{
    // Measures a form that is created but not shown, so the content rectangle must be ready right
    // after creation.
    auto contentHeight = [](const QString &Content, TKTaskDialogOptions Options) {
        TKTaskDialog D;
        D.SetContent(Content);
        D.SetOptions(Options);
        TForm f(CreateTaskDialogForm(&D));
        return f->ContentRect().height();
    };
    const int one = contentHeight(QStringLiteral("First Second"), {});
    EXPECT_GT(one, 0);
    // The 4 pixels are slack for padding that does not double with the lines. If one line is 17
    // high, two must reach 30 and the CR LF case must stay below 47. A CR LF counted as two breaks
    // would give about 51 and fail.
    EXPECT_GE(contentHeight(QStringLiteral("First\\nSecond"), {}), 2 * one - 4);
    EXPECT_GE(contentHeight(QStringLiteral("First\\nSecond"), {doHyperLinks}), 2 * one - 4);
    EXPECT_GE(contentHeight(QStringLiteral("First\r\nSecond"), {doHyperLinks}), 2 * one - 4);
    EXPECT_LT(contentHeight(QStringLiteral("First\r\nSecond"), {doHyperLinks}), 3 * one - 4); // CR LF is one break
    EXPECT_EQ(contentHeight(QStringLiteral("Saved to C:\\new"), {}), one);

    // A window title has one line, so a marker turns into a space. Doubling the backslash escapes
    // it: the title then holds two backslashes and an n, and one backslash and the n are shown.
    struct TitleCase
    {
        QString Title;
        QString Shown;
    } titles[] = {
        {QStringLiteral("Literal \\\\n here"), QStringLiteral("Literal \\n here")},
        {QStringLiteral("Two\\nParts"), QStringLiteral("Two Parts")},
        {QStringLiteral("Plain"), QStringLiteral("Plain")},
    };
    for (const TitleCase &c : titles) {
        TKTaskDialog D;
        D.SetTitle(c.Title);
        TForm f(CreateTaskDialogForm(&D));
        EXPECT_EQ(f->windowTitle(), c.Shown);
    }

    TKTaskDialog D;
    D.SetOptions({doCommandLinks});
    D.SetCustomButtons({QStringLiteral("Word\\nSentence"), QStringLiteral("C:\\new")});
    TForm f(CreateTaskDialogForm(&D));
    // With doCommandLinks the custom buttons are TKTaskDialogButton objects; if the option had no
    // effect, the cast could give null and the check below would stop the test.
    auto *twoLines = qobject_cast<TKTaskDialogButton *>(f->CustomButtonList().at(0));
    auto *oneLine = qobject_cast<TKTaskDialogButton *>(f->CustomButtonList().at(1));
    ASSERT_TRUE(twoLines && oneLine);
    EXPECT_TRUE(twoLines->HeadingFont().bold());
    const QSize block = MeasureCommandLinkText(twoLines->Caption(), twoLines->HeadingFont(), twoLines->font());
    // The block is measured with the button's own fonts, so the check holds whichever fonts the
    // form chose.
    EXPECT_GE(twoLines->height(), block.height());
    EXPECT_GT(twoLines->height(), oneLine->height());
}

TEST_F(TaskDialogForm, FooterLinksOpenOnlyWithoutAHandler)
{
    TKTaskDialog D;
    D.SetFooter(QStringLiteral("Read <a href=\"https://example.org/Help\">the guide</a> or <a href=\"topic-12\">topic</a>"));
    D.SetFooterIcon(tfiInformation);
    TForm f = Build(D);
    const QRect r = f->FooterTextRect();
    const QFontMetrics fm(f->font());
    const int y = r.top() + fm.lineSpacing() / 2;
    const QPoint guide(r.left() + 1 + fm.horizontalAdvance(QStringLiteral("Read ")) + 3, y);
    // The text before the link is measured as it appears, without tags, because tags take up no
    // room. The 3 extra pixels move the point off the edge and into the link's first letter.
    const QPoint topic(r.left() + 1 + fm.horizontalAdvance(QStringLiteral("Read the guide or ")) + 3, y);
    EXPECT_EQ(f->GetLinkAt(guide.x(), guide.y()), QStringLiteral("https://example.org/Help"));
    // The target is reported exactly as written in the markup, even when it is no address.
    EXPECT_EQ(f->GetLinkAt(topic.x(), topic.y()), QStringLiteral("topic-12"));

    QTest::mouseClick(f.get(), Qt::LeftButton, {}, guide);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, topic); // no "://": nothing opens
    EXPECT_EQ(Catcher.Urls, QStringList{QStringLiteral("https://example.org/Help")});

    QStringList handled;
    // Set while the form is already shown, so the form must look for the handler at the time of
    // the click.
    D.OnDialogHyperlinkClick = [&](QObject *, const QString &HRef) { handled << HRef; };
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, guide);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, topic);
    EXPECT_EQ(handled, (QStringList{QStringLiteral("https://example.org/Help"), QStringLiteral("topic-12")}));
    // Still the one address from before: a handler takes over the link completely, and nothing is
    // opened in addition.
    EXPECT_EQ(Catcher.Urls.size(), 1);
}

TEST_F(TaskDialogForm, ContentLinksAreLiveOnlyAsMarkup)
{
    for (bool markup : {false, true}) {
        TKTaskDialog D;
        D.SetContent(QStringLiteral("<a href=\"https://example.org/\">Portal</a> is down"));
        if (markup)
            D.SetOptions({doHyperLinks});
        TForm f = Build(D);
        const QRect r = f->ContentRect();
        const QPoint p(r.left() + 4, r.top() + QFontMetrics(f->font()).lineSpacing() / 2);
        // Without doHyperLinks the tags are plain text, so there is no link under the point. The
        // footer test sets no such option and its links work all the same.
        EXPECT_EQ(f->GetLinkAt(p.x(), p.y()).isEmpty(), !markup);
    }
}

TEST(TaskDialogHyperlink, OnlyWebAndMailAddressesAreHandedOn)
{
    UrlCatcher catcher;
    // The schemes to be refused get a handler too. If one slipped through, it would be recorded
    // and break the count of 3 below, instead of launching something on the machine.
    for (const char *scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "Open");
    EXPECT_TRUE(OpenHyperlink(QStringLiteral("https://example.org/a")));
    EXPECT_TRUE(OpenHyperlink(QStringLiteral("http://example.org/b")));
    EXPECT_TRUE(OpenHyperlink(QStringLiteral("mailto:front@example.org")));
    EXPECT_FALSE(OpenHyperlink(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(OpenHyperlink(QStringLiteral("ftp://example.org/x")));
    EXPECT_FALSE(OpenHyperlink(QStringLiteral("javascript://alert(1)")));
    // A bare path has no scheme and is refused as well.
    EXPECT_FALSE(OpenHyperlink(QStringLiteral("/usr/bin/xterm")));
    EXPECT_EQ(catcher.Urls.size(), 3);
    // The catcher is local to this test, which runs without the fixture's TearDown, so the
    // handlers must be removed here.
    for (const char *scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

TEST_F(TaskDialogForm, CloseVetoKeepsTheDialogOpen)
{
    TKTaskDialog D;
    D.SetCommonButtons({tcbYes, tcbNo});
    D.CustomButtons()->Add(QStringLiteral("Custom"));
    // The custom button and Escape use up the two vetoes, 2 and then 1. At 0 the third attempt,
    // Yes, gets through and gives the result.
    int vetoes = 2;
    QList<int> order;
    D.OnDialogButtonClick = [&](QObject *, int ID) { order << ID; };
    D.OnDialogClose = [&](QObject *Sender, bool &CanClose) {
        EXPECT_EQ(Sender, &D);
        // Marks a close query among the button IDs.
        order << -1;
        if (vetoes-- > 0)
            CanClose = false;
    };
    EXPECT_EQ(Run(D,
                  [&](TKTaskDialogCustomForm &f) {
                      Button(f, "Button0")->click();
                      EXPECT_TRUE(f.isVisible());
                      QTest::keyClick(&f, Qt::Key_Escape);
                      EXPECT_TRUE(f.isVisible());
                      Button(f, "Yes")->click();
                  }),
              mrYes);
    // 100 is the custom button's event, and it comes before its close query. Escape and Yes add a
    // query each but no button event.
    EXPECT_EQ(order, (QList<int>{100, -1, -1, -1}));
}

TEST_F(TaskDialogForm, CtrlCCopiesTitleInstructionAndContent)
{
    TKTaskDialog D;
    D.SetTitle(QStringLiteral("Kalmora"));
    D.SetInstruction(QStringLiteral("Save changes?"));
    D.SetContent(QStringLiteral("The record was edited."));
    D.SetCommonButtons({tcbYes, tcbNo});
    TForm f = Build(D);
    // Real key presses go to the focused child, so the shortcut has to work from there and not
    // just when the form gets the key itself.
    QTest::keyClick(f->focusWidget() ? f->focusWidget() : f.get(), Qt::Key_C, Qt::ControlModifier);
    // The parts are joined by CR LF, whatever the platform, and the button captions are left out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Kalmora\r\nSave changes?\r\nThe record was edited."));
    EXPECT_TRUE(f->isVisible());
}

TEST_F(TaskDialogForm, LiveTextChangesRelayTheShownForm)
{
    TKTaskDialog D;
    D.SetInstruction(QStringLiteral("Posting"));
    D.SetContent(QStringLiteral("Step 1"));
    D.SetRadioButtons({QStringLiteral("A"), QStringLiteral("B")});
    Run(D, [&](TKTaskDialogCustomForm &f) {
        const int before = f.height();
        f.RadioList().at(1)->click();
        // The setter is called on the component, and f has to remain the same form: the reference
        // is used again after the new layout.
        D.SetContent(QStringLiteral("Step 1\\nStep 2\\nStep 3\\nStep 4"));
        EXPECT_GT(f.height(), before);
        EXPECT_EQ(D.RadioButtonResult(), 201); // the user's choice survives the change
        D.SetFooter(QStringLiteral("Almost done"));
        // There was no footer when the form was created, so its area has to be made while the
        // dialog is open.
        EXPECT_GT(f.FooterTextRect().height(), 0);
        f.ClickButton(mrOk);
    });
    EXPECT_EQ(D.RadioButtonResult(), 201);
}

TEST_F(TaskDialogForm, ClearEmptiesEverythingIncludingOptions)
{
    TKTaskDialog D;
    D.SetTitle(QStringLiteral("T"));
    D.SetContent(QStringLiteral("C"));
    D.SetCommonButtons({tcbOk});
    D.CustomButtons()->Add(QStringLiteral("X"));
    D.SetDefaultButton(100);
    D.SetIcon(tiError);
    D.Clear();
    EXPECT_TRUE(D.Title().isEmpty());
    EXPECT_TRUE(D.Content().isEmpty());
    EXPECT_TRUE(D.CommonButtons().IsEmpty());
    EXPECT_EQ(D.CustomButtons()->Count(), 0);
    EXPECT_EQ(D.DefaultButton(), 0);
    EXPECT_EQ(D.Icon(), tiBlank);
    EXPECT_TRUE(D.Options().IsEmpty());
    // The dialog form allows cancelling anyway.
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }), mrOk);
    // Creating the form adds this option to the component's own set, so the set is no longer empty
    // after a run.
    EXPECT_TRUE(D.Options().Contains(doAllowDialogCancellation));
}

TEST_F(TaskDialogForm, OwnerCentredOnItsModalParent)
{
    QWidget owner;
    owner.setGeometry(40, 30, 700, 500);
    owner.show();
    TKTaskDialog D;
    D.SetModalParent(&owner);
    D.SetDialogPosition(dpOwnerFormCenter);
    D.SetContent(QStringLiteral("Centred"));
    Run(D, [&](TKTaskDialogCustomForm &f) {
        EXPECT_EQ(f.parentWidget(), &owner);
        // The distance is |dx| + |dy|, so being off by 2 both ways still passes. This leaves room
        // for rounding when sizes are halved.
        EXPECT_LE((f.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);
        f.ClickButton(mrOk);
    });

    // The parent going away while the dialog runs ends it without a crash.
    auto *doomed = new QWidget;
    // Allocated on the heap because it is deleted while the dialog runs.
    doomed->show();
    D.SetModalParent(doomed);
    // The deletion is queued, not done in the callback, so it happens from the dialog's event loop
    // after the callback has returned. Execute must notice that the parent is gone, return
    // mrCancel and leave no form pointer behind, which Run checks.
    EXPECT_EQ(Run(D, [&](TKTaskDialogCustomForm &) { QTimer::singleShot(0, [doomed] { delete doomed; }); }), mrCancel);
}

TEST_F(TaskDialogForm, InputIsTakenOnARealCloseAndACallersControlGoesBack)
{
    TKTaskDialog D;
    D.SetInstruction(QStringLiteral("Reason for the change"));
    D.FInputType = itEdit;
    D.FInputText = QStringLiteral("old");
    EXPECT_EQ(Run(D,
                  [&](TKTaskDialogCustomForm &f) {
                      auto *edit = f.findChild<QLineEdit *>();
                      ASSERT_NE(edit, nullptr);
                      EXPECT_EQ(edit->text(), QStringLiteral("old"));
                      // The edit has the focus, not the OK button, so the Return below has to pass
                      // through the edit to reach the default button.
                      EXPECT_EQ(f.focusWidget(), edit);
                      edit->setText(QStringLiteral("Typo in the address"));
                      QTest::keyClick(edit, Qt::Key_Return); // Enter still presses the default OK
                  }),
              mrOk);
    EXPECT_EQ(D.FInputText, QStringLiteral("Typo in the address"));

    QWidget home;
    // The control belongs to home. The dialog borrows it by making it a child of the form for the
    // time it is open.
    auto *own = new QLineEdit(&home);
    TKTaskDialog C;
    C.FInputType = itCustom;
    C.FInputControl = own;
    C.FInputText = QStringLiteral("given");
    int vetoes = 1;
    // The first query compares 1 <= 0 and vetoes, the second compares 0 <= 0 and lets the dialog
    // close.
    C.OnDialogClose = [&](QObject *, bool &CanClose) { CanClose = vetoes-- <= 0; };
    Run(C, [&](TKTaskDialogCustomForm &f) {
        EXPECT_EQ(own->parentWidget(), &f);
        EXPECT_EQ(own->text(), QStringLiteral("given"));
        own->setText(QStringLiteral("typed"));
        f.ClickButton(mrOk);
        EXPECT_EQ(own->parentWidget(), &f); // a vetoed close keeps it in the dialog
        f.ClickButton(mrOk);
    });
    // Had it stayed a child of the form, Qt would have destroyed it together with the form. Back
    // under home, it is deleted by home.
    EXPECT_EQ(own->parentWidget(), &home);
    EXPECT_EQ(C.FInputText, QStringLiteral("typed"));
}

// A date asked for comes back, and shows, in the program's short date.
TEST_F(TaskDialogForm, DateInputFollowsTheProgramsShortDate)
{
    for (const auto &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        // Lives for the whole pass, so the dialog is created, shown and read back under the same
        // settings.
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        TKTaskDialog D;
        D.SetInstruction(QStringLiteral("Date of the visit"));
        D.FInputType = itDate;
        Run(D, [&](TKTaskDialogCustomForm &f) {
            auto *edit = f.findChild<QDateEdit *>();
            ASSERT_NE(edit, nullptr);
            // The shared sample date is set as a date, not typed, so the text checked next comes
            // purely from the edit's display format.
            edit->setDate(DisplayFormatCases::Sample.date());
            EXPECT_EQ(edit->text(), c.Date);
            f.ClickButton(mrOk);
        });
        // The result is the formatted text, so it changes with the settings just as the edit does.
        EXPECT_EQ(D.FInputText, c.Date);
    }
}

namespace {

// Every visible child lies inside the form, no two overlap, and every text
// fits the place it was given.
void ExpectNothingClipped(TKTaskDialogCustomForm &F, const std::string &Name)
{
    const QRect client = F.rect();
    QList<QWidget *> shown;
    // Geometry is relative to a widget's parent, so just direct children can be compared with the
    // form and with one another. Hidden ones are skipped, which means the form must be shown
    // before this is called.
    for (QWidget *w : F.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            shown << w;
    for (QWidget *w : shown) {
        EXPECT_TRUE(client.contains(w->geometry())) << Name << ": " << w->objectName().toStdString();
        if (auto *pb = qobject_cast<QPushButton *>(w)) {
            // The flag keeps the & of an accelerator out of the width. Beyond the text, a button
            // needs 8 more pixels across and 4 more down.
            const QSize text = QFontMetrics(pb->font()).size(Qt::TextShowMnemonic, pb->text());
            EXPECT_GE(pb->width(), text.width() + 8) << Name << ": " << pb->text().toStdString();
            EXPECT_GE(pb->height(), text.height() + 4) << Name << ": " << pb->text().toStdString();
        }
        if (auto *link = qobject_cast<TKTaskDialogButton *>(w); link && !link->Caption().isEmpty()) {
            // A block 200 wide needs a link of at least 223; the height just has to hold the
            // block.
            const QSize block = MeasureCommandLinkText(link->Caption(), link->HeadingFont(), link->font());
            EXPECT_GE(link->width(), block.width() + 23) << Name;
            EXPECT_GE(link->height(), block.height()) << Name;
        }
        if (auto *cb = qobject_cast<QCheckBox *>(w)) {
            EXPECT_GE(cb->width(), cb->sizeHint().width()) << Name;
        }
        if (auto *rb = qobject_cast<QRadioButton *>(w)) {
            EXPECT_GE(rb->width(), rb->sizeHint().width()) << Name;
        }
    }
    // Starting j at i + 1 compares each pair once and no widget with itself.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << Name << ": " << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();

    TKCustomTaskDialog *D = F.TaskDialog();
    if (F.Message && !D->Instruction().isEmpty()) {
        // Measured at the label's actual width, so an instruction that wraps needs the height of
        // its wrapped lines.
        EXPECT_GE(F.Message->height(), F.Message->MeasureCaption(F.Message->Caption(), F.Message->width()).height()) << Name;
    }
    // Texts drawn on the form stay clear of the controls below them.
    auto expectAboveControls = [&](const QRect &R, const char *What) {
        EXPECT_TRUE(client.contains(R)) << Name << ": " << What;
        // Widgets that start above the text are left out, and so are the message and the icon. The
        // rest must not begin before the text's last row: for a text at y 40 that is 20 high,
        // bottom() is 59, so a control at 59 passes and one at 58 fails.
        for (QWidget *w : shown)
            if (w != F.Message && w != F.Icon() && w->y() >= R.top()) {
                EXPECT_GE(w->y(), R.bottom()) << Name << ": " << What << " over " << w->objectName().toStdString();
            }
    };
    if (!D->Content().isEmpty())
        expectAboveControls(F.ContentRect(), "content");
    if (F.ExpandButton() && F.Expanded())
        expectAboveControls(F.ExpandedTextRect(), "expanded text");
    if (!D->Footer().isEmpty()) {
        const QRect footer = F.FooterTextRect();
        EXPECT_TRUE(client.contains(footer)) << Name;
        // The footer is the lowest part of the form, so this covers the icon and the message too.
        for (QWidget *w : shown)
            EXPECT_LE(w->geometry().bottom(), footer.top()) << Name << ": footer under " << w->objectName().toStdString();
    }
}

} // namespace

TEST_F(TaskDialogForm, RenderedDialogsShowEverything)
{
    // Each shot sets up a different mix: a verification box, custom buttons beside a common one,
    // command links with a footer link, and expanded details. The name becomes part of the
    // picture's file name, so it has to be unique.
    struct Shot
    {
        const char *Name;
        std::function<void(TKTaskDialog &)> Setup;
    } shots[] = {
        {"warning",
         [](TKTaskDialog &D) {
             D.SetTitle(QStringLiteral("Kalmora"));
             D.SetIcon(tiWarning);
             D.SetInstruction(QStringLiteral("The appointment overlaps another booking"));
             // Mixes a marker between the sentences with a real line feed at the end.
             D.SetContent(QStringLiteral("Dr. Reyes already sees a client in Room 2 at 10:30 AM.\\nBook this appointment anyway?\n"));
             D.SetCommonButtons({tcbYes, tcbNo});
             D.SetDefaultButton(1);
             D.SetNonNativeMinFormWidth(450);
             D.SetVerificationText(QStringLiteral("Do not warn me again today"));
         }},
        {"question",
         [](TKTaskDialog &D) {
             D.SetTitle(QStringLiteral("Client Record"));
             D.SetIcon(tiQuestion);
             D.SetInstruction(QStringLiteral("Save the changes to this client record?"));
             D.SetContent(QStringLiteral("You changed the address, the primary policy and two contacts of Margaret O'Neill-Fitzgerald."));
             D.SetCustomButtons({QStringLiteral("&Save"), QStringLiteral("&Don't Save"), QStringLiteral("Review Changes...")});
             D.SetCommonButtons({tcbCancel});
             // 100 makes the first custom button, Save, the default instead of the common Cancel.
             D.SetDefaultButton(100);
             D.SetNonNativeMinFormWidth(530);
         }},
        {"question-links",
         [](TKTaskDialog &D) {
             D.SetTitle(QStringLiteral("Incident"));
             D.SetIcon(tiQuestion);
             D.SetInstruction(QStringLiteral("How should the new incident be billed?"));
             D.SetOptions({doCommandLinks});
             D.SetCustomButtons({QStringLiteral("&Primary policy\\nBill Northwind Mutual first, then the client"),
                                 QStringLiteral("&Client pays\\nNo insurance claim is produced"),
                                 QStringLiteral("&Decide later")});
             D.SetCommonButtons({tcbCancel});
             D.SetFooter(QStringLiteral("See <a href=\"https://example.org/billing\">billing rules</a> for details."));
             D.SetFooterIcon(tfiInformation);
         }},
        {"error",
         [](TKTaskDialog &D) {
             D.SetTitle(QStringLiteral("Claims"));
             D.SetIcon(tiError);
             D.SetInstruction(QStringLiteral("The claim file could not be sent"));
             D.SetContent(QStringLiteral("The clearing house refused the connection."));
             D.SetExpandedText(QStringLiteral("SFTP upload to sftp.example.org:22 failed\\nServer said: authentication failed for user \"clinic42\"\\nFile: 837P_20240105_0003.txt"));
             D.SetExpandControlText(QStringLiteral("Hide &details"));
             D.SetCollapsControlText(QStringLiteral("Show &details"));
             // Starts the dialog open, so the first picture shows the details and the check below
             // can collapse them.
             D.SetOptions({doExpandedByDefault});
             D.SetCommonButtons({tcbOk, tcbRetry});
             D.SetFooter(QStringLiteral("Error code 0x2F"));
             D.SetFooterIcon(tfiWarning);
         }},
    };
    for (const Shot &s : shots) {
        TKTaskDialog D;
        s.Setup(D);
        TForm f = Build(D);
        // Lets pending layout and paint events run before the picture is taken and the geometry is
        // read.
        QApplication::processEvents();
        const QString file = QStringLiteral("/tmp/taskdialog-%1.png").arg(QLatin1String(s.Name));
        // A picture that cannot be saved ends the test here, and the remaining shots are not
        // checked.
        ASSERT_TRUE(f->grab().save(file)) << file.toStdString();
        ExpectNothingClipped(*f, s.Name);
        if (f->ExpandButton()) {
            // Collapsed, the details leave and the form shrinks.
            const int expanded = f->height();
            // Click returns with the new layout in place, since the height is compared without
            // running the event loop again.
            f->ExpandButton()->Click();
            EXPECT_FALSE(f->Expanded());
            EXPECT_LT(f->height(), expanded);
            // Checks the moved controls and footer again; the details are skipped there because
            // Expanded is now false.
            ExpectNothingClipped(*f, std::string(s.Name) + "-collapsed");
            f->grab().save(QStringLiteral("/tmp/taskdialog-%1-collapsed.png").arg(QLatin1String(s.Name)));
        }
    }
}

#include "TaskDialogFormTest.moc"
