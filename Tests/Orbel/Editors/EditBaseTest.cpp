/*
 * Tests the behaviour shared by the edit controls: focus, keys, formatting, hints, colours and the
 * tie to a data source. The EditorTest fixture supplies a dialog and the helpers that add edits,
 * show the form, move the focus and send keys. A test adds its edits first, then calls Show and
 * Focus before it types, since much of the behaviour depends on which edit has the focus. Bound
 * edits pass user changes to a TKDataSource, which hands them to the other edits of the same
 * field.
 */
#include "EditorFixtures.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Messages.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using EditBaseTest = EditorTest;

// The mask is display only: 2125551234 shows as (212) 555-1234 without focus, while AsValue stays
// bare throughout. The character set of digits is what refuses the typed brackets.
TEST_F(EditBaseTest, MaskedValueShowsFormattedWithoutFocusAndBareWhileFocused)
{
    auto *phone = Add<TKTextEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    phone->SetCharSet(TKCharSet::Range(u'0', u'9'));
    phone->SetDisplayFormat("(999) 999-9999");
    phone->SetAsValue("2125551234");
    EXPECT_EQ(phone->Text(), "(212) 555-1234");
    EXPECT_EQ(phone->AsValue(), "2125551234");

    Show();
    Focus(phone);
    EXPECT_EQ(phone->Text(), "2125551234");
    EXPECT_EQ(phone->AsValue(), "2125551234");

    // Everything is selected on entry; typing replaces it, literals are refused.
    Type(phone, "(718)5559999");
    EXPECT_EQ(phone->Text(), "7185559999");
    Focus(other);
    EXPECT_EQ(phone->Text(), "(718) 555-9999");
    EXPECT_EQ(phone->AsValue(), "7185559999");
}

TEST_F(EditBaseTest, ATextTooLongForTheBoxReadsFromItsStartUnlessTheUserIsTyping)
{
    auto *other = Add<TKTextEdit>(10);
    auto *narrow = Add<TKTextEdit>(60);
    // Narrower than the text, so the cursor position decides which part is visible.
    narrow->setFixedWidth(60);
    Show();
    Focus(other);
    narrow->SetAsValue("Kalmora Demo Clinic");
    EXPECT_EQ(qobject_cast<QLineEdit *>(narrow->EditWindow())->cursorPosition(), 0);

    Focus(narrow);
    Press(narrow, Qt::Key_End);
    Type(narrow, " North");
    // While the user types, the cursor must stay behind the new text and not jump back to the
    // start.
    EXPECT_EQ(qobject_cast<QLineEdit *>(narrow->EditWindow())->cursorPosition(), narrow->Text().size());
}

// The first Escape is used up by restoring the text, so the dialog stays open. With nothing left
// to restore, the second one reaches the dialog and rejects it.
TEST_F(EditBaseTest, EscapeRevertsAChangeAndOtherwiseReachesTheDialog)
{
    auto *edit = Add<TKTextEdit>(10);
    edit->SetAsValue("Smith");
    int rejected = 0;
    QObject::connect(FForm.get(), &QDialog::rejected, [&] { ++rejected; });
    Show();
    Focus(edit);

    Type(edit, "Jones");
    Press(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "Smith");
    EXPECT_EQ(edit->AsValue(), "Smith");
    EXPECT_EQ(rejected, 0);

    Press(edit, Qt::Key_Escape);
    EXPECT_EQ(rejected, 1);
}

// On a changed edit Enter only accepts the text and moves the focus, so the dialog is not
// confirmed by accident. The same key on the now unchanged edit goes through to the default
// button.
TEST_F(EditBaseTest, EnterOnAChangedEditAcceptsAndMovesOnWhileAnUnchangedOneClicksTheDefaultButton)
{
    auto *first = Add<TKTextEdit>(10);
    auto *second = Add<TKTextEdit>(40);
    auto *ok = new QPushButton("OK", FForm.get());
    ok->move(10, 100);
    ok->setDefault(true);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    Show();
    Focus(first);

    Type(first, "abc");
    Press(first, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(HasFocus(second));

    // The typed text became the revert point: Escape has nothing to undo.
    Focus(first);
    Press(first, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(first->Text(), "abc");
}

TEST_F(EditBaseTest, AutoTabMovesOnWhenTheFieldIsFull)
{
    auto *code = Add<TKTextEdit>(10);
    auto *next = Add<TKTextEdit>(40);
    auto *explicitNext = Add<TKTextEdit>(70);
    code->SetMaxLength(3);
    code->SetAutoTab(true);
    Show();

    Focus(code);
    Type(code, "ab");
    // Lets any queued focus change happen before the check; two of three characters must not move
    // on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasFocus(code));
    Type(code, "c");
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasFocus(next));

    // A control set explicitly wins over the next one in order. The old text is selected on entry,
    // so the three new characters replace it and fill the field again.
    code->SetNextControl(explicitNext);
    Focus(code);
    Type(code, "xyz");
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasFocus(explicitNext));
}

TEST_F(EditBaseTest, ArrowsAndTabBrowseUnlessTheEditIsInAGridCell)
{
    auto *first = Add<TKTextEdit>(10);
    auto *second = Add<TKTextEdit>(40);
    auto *cell = Add<TKTextEdit>(70);
    // In a grid cell Tab and the arrows belong to the grid, so the edit must not move the focus
    // itself.
    cell->SetInplaceEdit(true);
    cell->SetDisplayFormat("999-999");
    Show();

    Focus(first);
    Press(first, Qt::Key_Down);
    EXPECT_TRUE(HasFocus(second));
    Press(second, Qt::Key_Up);
    EXPECT_TRUE(HasFocus(first));
    Press(first, Qt::Key_Tab);
    EXPECT_TRUE(HasFocus(second));
    Press(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(HasFocus(first));

    Focus(cell);
    Type(cell, "123456");
    Press(cell, Qt::Key_Tab);
    Press(cell, Qt::Key_Down);
    EXPECT_TRUE(HasFocus(cell));
    Focus(first);
    // The display format is not applied to a cell edit on leaving, or the text would read 123-456.
    EXPECT_EQ(cell->Text(), "123456");
}

TEST_F(EditBaseTest, BackspaceOverTheWholeTextEmptiesItOnce)
{
    auto *edit = Add<TKTextEdit>(10);
    edit->SetAsValue("abc");
    Show();
    Focus(edit);
    int changes = 0;
    edit->OnChange = [&](QObject *) { ++changes; };
    // The focus has selected the whole text, so one key removes three characters and must give one
    // OnChange, not one per character.
    Press(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(changes, 1);
}

// Typing reports to the edit's own event first and then to the source, once per character.
// ChangeValue also counts as a user change but reports in the opposite order, and SetAsValue
// reports nothing.
TEST_F(EditBaseTest, BoundEditsReportUserChangesOnlyAndFollowEachOther)
{
    TKDataSource source;
    QStringList log;
    source.OnChange = [&](QObject *) { log << "source"; };
    auto *first = Add<TKTextEdit>(10);
    auto *second = Add<TKTextEdit>(40);
    // The casts give the initializer list one common element type.
    for (TKCustomEdit *e : {static_cast<TKCustomEdit *>(first), static_cast<TKCustomEdit *>(second)}) {
        e->SetFieldName("NAME");
        e->SetDataSource(&source);
    }
    first->OnChange = [&](QObject *) { log << "edit"; };
    Show();
    Focus(first);

    Type(first, "Al");
    EXPECT_EQ(log, (QStringList{"edit", "source", "edit", "source"}));
    EXPECT_EQ(second->AsValue(), "Al");
    EXPECT_EQ(first->Text(), "Al");
    EXPECT_EQ(source.NewValues(0), "Al");

    log.clear();
    first->SetAsValue("Bert");
    EXPECT_TRUE(log.isEmpty());
    // The first edit now shows Bert, while the source and the second edit still hold Al.
    EXPECT_EQ(source.NewValues(0), "Al");
    EXPECT_EQ(second->AsValue(), "Al");

    first->ChangeValue("Carl");
    EXPECT_EQ(log, (QStringList{"source", "edit"}));
    EXPECT_EQ(source.NewValues(0), "Carl");
    EXPECT_EQ(second->AsValue(), "Carl");

    // Clearing empties both without a report.
    log.clear();
    source.Clear();
    EXPECT_EQ(first->AsValue(), "");
    EXPECT_EQ(second->AsValue(), "");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(EditBaseTest, EscapeTellsTheDataSourceThatTheValueIsBack)
{
    TKDataSource source;
    auto *edit = Add<TKTextEdit>(10);
    edit->SetFieldName("NAME");
    edit->SetDataSource(&source);
    // Applied without a dataset, the value becomes the loaded one.
    edit->ChangeValue("Ann");
    source.ApplyChanges();
    EXPECT_FALSE(source.Modified());
    Show();
    Focus(edit);
    Type(edit, "Bob");
    EXPECT_TRUE(source.Modified("NAME"));
    // Escape puts Ann back and reports it; as that equals the loaded value, the source drops the
    // pending Bob.
    Press(edit, Qt::Key_Escape);
    EXPECT_FALSE(source.Modified());
}

// An edit belongs to one source at a time, so setting another, or null, takes it out of the former
// one's list.
TEST_F(EditBaseTest, ASecondDataSourceTakesTheEditFromTheFirst)
{
    TKDataSource a, b;
    auto *edit = Add<TKTextEdit>(10);
    edit->SetDataSource(&a);
    edit->SetDataSource(&b);
    EXPECT_TRUE(a.Controls().isEmpty());
    EXPECT_EQ(b.Controls(), QList<QWidget *>{edit});
    edit->SetDataSource(nullptr);
    EXPECT_TRUE(b.Controls().isEmpty());

    // A freed source is forgotten; a freed edit leaves its source.
    {
        TKDataSource temporary;
        edit->SetDataSource(&temporary);
    }
    // The source went out of scope while still set; the edit must not keep a pointer to it.
    EXPECT_EQ(edit->DataSource(), nullptr);
    edit->SetDataSource(&a);
    delete edit;
    EXPECT_TRUE(a.Controls().isEmpty());
}

TEST_F(EditBaseTest, TheFocusHintShowsOnEntryAndGoesWithTheFirstKey)
{
    auto *edit = Add<TKTextEdit>(10);
    auto *quiet = Add<TKTextEdit>(40);
    edit->SetHint("Last name as on the card");
    quiet->SetHint("suppressed");
    // A handler that empties the message stops the hint, so no window is made at all.
    quiet->OnShowHint = [](QObject *, QList<QImage> &, int &, QString &Message) { Message.clear(); };
    Show();

    Focus(edit);
    ASSERT_NE(edit->HintWindow(), nullptr);
    EXPECT_TRUE(edit->HintWindow()->isVisible());
    EXPECT_EQ(edit->HintWindow()->HintMessage(), "Last name as on the card");
    Type(edit, "x");
    // HintWindow returns null once the hint is gone, so null and not a hidden window is what to
    // test for.
    EXPECT_EQ(edit->HintWindow(), nullptr);

    Focus(quiet);
    EXPECT_EQ(quiet->HintWindow(), nullptr);
    // A label asks for the hint on mouse enter and leave.
    SendMessage(edit, WM_SHOWEDITHINT);
    ASSERT_NE(edit->HintWindow(), nullptr);
    SendMessage(edit, WM_HIDEEDITHINT);
    EXPECT_EQ(edit->HintWindow(), nullptr);
}

// The colour follows the state: the focus colour on entry, clWindow after leaving, and the
// disabled colour and font once disabled. Read-only alone changes none of these, but it refuses
// both typing and Backspace.
TEST_F(EditBaseTest, ReadOnlyRefusesTypingAndStateColoursFollowFocusAndEnabled)
{
    auto *edit = Add<TKTextEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    edit->SetAsValue("fixed");
    edit->SetReadOnly(true);
    edit->SetFocusColor(clYellow);
    edit->SetDisabledColor(clSilver);
    Show();
    Focus(edit);
    Type(edit, "x");
    Press(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "fixed");
    EXPECT_EQ(edit->Color(), clYellow);
    Focus(other);
    EXPECT_EQ(edit->Color(), clWindow);
    edit->setEnabled(false);
    EXPECT_EQ(edit->Color(), clSilver);
    EXPECT_EQ(edit->Font().Color, edit->DisabledFont().Color);
}

TEST_F(EditBaseTest, ADisabledEmptyEditShowsItsPlaceholderInTheDisabledLook)
{
    auto *edit = Add<TKTextEdit>(10);
    edit->resize(160, 24);
    edit->SetEmptyString("Search");
    edit->SetDisabledColor(clYellow);
    // The font is taken as a copy, changed in its colour only and set again.
    TKFont font = edit->DisabledFont();
    font.Color = clBlue;
    edit->SetDisabledFont(font);
    edit->setEnabled(false);
    Show();
    const QImage image = edit->EditWindow()->grab().toImage();
    bool background = false, text = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            background |= c == QColor(Qt::yellow);
            // Smoothed text seldom has pure blue pixels, so a range is accepted. The yellow
            // background cannot pass, having no blue, nor can white or grey.
            text |= c.blue() > 200 && c.red() < 80 && c.green() < 80;
        }
    EXPECT_TRUE(background);
    EXPECT_TRUE(text);
}

} // namespace
