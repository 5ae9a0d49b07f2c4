/*
 * Drives a TKComboBox with simulated keys, mouse clicks, clipboard text and direct calls, and
 * checks that the caption shown, the stored value and the item index still agree afterwards. Items
 * are "Caption=Value" strings: the caption is what the edit shows, the value is what AsValue() and
 * a bound data source report. A typical test builds its combo through the fixture, sets a starting
 * value, shows the form, focuses the inner edit and then acts on it. Event handlers write into
 * local lists or counters, and the point at which they are attached or cleared matters, because
 * opening the list already fires a cancelled close-up.
 */
#include "ListFixtures.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Graphics/OrbelPopupShadow.h"
#include "ListControls/OrbelComboBox.h"
#include "../../Support/UserTyping.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The helpers take a TKCustomEdit and send their input to its EditWindow(), the inner widget that
// receives the keys, so the combo's own key handling runs as it does for a user.
class ComboBoxTest : public ListControlTest
{
protected:
    // The style is set before the items, so the items arrive in a combo that already has its final
    // style. Combos come out with the same size, and a test that shows two of them at once moves
    // the second down to keep them from overlapping.
    TKComboBox *MakeCombo(const QStringList &Items, TKComboBoxStyle Style = kbsDropdown)
    {
        auto *combo = Add<TKComboBox>(10);
        combo->resize(150, 22);
        combo->SetStyle(Style);
        combo->SetItems(Items);
        return combo;
    }
    // With these items the combo shows "Yes" and reports "Y", or shows "No" and reports "N". Both
    // captions start with different letters, so one typed letter is enough to pick either.
    static QStringList YesNo() { return {QStringLiteral("Yes=Y"), QStringLiteral("No=N")}; }
    // keyClicks sends one press and release per character, so type-ahead runs after each letter:
    // "ma" is completed once for "m" and again for "ma".
    static void Type(TKCustomEdit *E, const QString &Text) { QTest::keyClicks(E->EditWindow(), Text); }
    static void Press(TKCustomEdit *E, Qt::Key Key, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QTest::keyClick(E->EditWindow(), Key, M);
    }
    // The cast is unchecked and relies on the edit window being a QLineEdit. After type-ahead the
    // selection is the part the user has not typed: "n" completed to "No" leaves "o" selected, and
    // the next key replaces it.
    static QString SelectedText(TKCustomEdit *E) { return static_cast<QLineEdit *>(E->EditWindow())->selectedText(); }
};

TEST_F(ComboBoxTest, ValueMatchesItemsCaseInsensitivelyAndKeepsItsSpelling)
{
    TKComboBox *combo = MakeCombo(YesNo());
    // Lower-case "n" finds "No=N", yet AsValue() returns "n" as it was assigned, not the spelling
    // in the list.
    combo->SetAsValue(QStringLiteral("n"));
    EXPECT_EQ(combo->Text(), QStringLiteral("No"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("n"));
    EXPECT_EQ(combo->ItemIndex(), 1);
    // "n" is not a number, and AsInteger() answers that with -1. This has nothing to do with the
    // item index, which is 1 here.
    EXPECT_EQ(combo->AsInteger(), -1);
    combo->SetItems(QStringList{QStringLiteral("One=1"), QStringLiteral("Two=2")});
    // The integer is looked up as a value, not as a position: 2 finds "Two=2", which stands at
    // index 1.
    combo->SetAsInteger(2);
    EXPECT_EQ(combo->Text(), QStringLiteral("Two"));
    EXPECT_EQ(combo->AsInteger(), 2);
}

TEST_F(ComboBoxTest, ValueNotInTheList)
{
    TKComboBox *combo = MakeCombo(YesNo());
    combo->SetAsValue(QStringLiteral("X"));
    // An unknown value is kept although there is no caption for it, so the empty text and the
    // index of -1 do not mean that the combo is empty.
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(combo->AsValue(), QStringLiteral("X"));
    EXPECT_EQ(combo->ItemIndex(), -1);

    // The handler supplies a caption through its reference parameter. The combo then appends
    // caption and value as a new item, so "Z" becomes "Other Z=Z" at index 2, after the two items
    // already there, and is selected.
    combo->OnItemNotFound = [](QObject *, const QString &Value, QString &Caption) { Caption = "Other " + Value; };
    combo->SetAsValue(QStringLiteral("Z"));
    EXPECT_EQ(combo->Items()->Count(), 3);
    EXPECT_EQ(combo->Items()->Strings(2), QStringLiteral("Other Z=Z"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Other Z"));
    EXPECT_EQ(combo->ItemIndex(), 2);

    TKComboBox *reset = MakeCombo(YesNo());
    // With this flag the same unknown "X" is dropped instead of being held without a caption.
    reset->SetResetValueWhenNotInList(true);
    reset->SetAsValue(QStringLiteral("X"));
    EXPECT_EQ(reset->AsValue(), QString());
}

TEST_F(ComboBoxTest, ItemsAssignedLaterShowTheCaptionOfTheValue)
{
    TKComboBox *combo = MakeCombo({});
    // No item can match yet, but the value has to survive, because the later SetItems() looks it
    // up again and only then finds the caption "No".
    combo->SetAsValue(QStringLiteral("N"));
    EXPECT_EQ(combo->Text(), QString());
    combo->SetItems(YesNo());
    EXPECT_EQ(combo->Text(), QStringLiteral("No"));
    EXPECT_TRUE(combo->ValueExists());
}

TEST_F(ComboBoxTest, TypingCompletesACaptionOrIsRefused)
{
    // "No" and "Never" share their first letter, which makes the list order visible: "n" takes
    // "No", the earlier item, and "ne" moves on to "Never". The value "V" is not a letter the user
    // typed, so it can only have come from the item.
    TKComboBox *combo = MakeCombo({QStringLiteral("Yes=Y"), QStringLiteral("No=N"), QStringLiteral("Never=V")});
    TKComboBox *text = MakeCombo({QStringLiteral("alpha"), QStringLiteral("beta")}, kbsText);
    text->move(10, 60);
    Show();
    Focus(combo->EditWindow());
    QStringList changes;
    combo->OnChangeValue = [&](QObject *, const QString &Old, const QString &New) { changes << Old + ">" + New; };
    // No caption starts with "x", so the key leaves no trace: the text and the value stay empty,
    // and the change list checked below starts with ">N", not with an entry for this key.
    Type(combo, QStringLiteral("x"));
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(combo->AsValue(), QString());

    Type(combo, QStringLiteral("n"));
    EXPECT_EQ(combo->Text(), QStringLiteral("No"));
    EXPECT_EQ(SelectedText(combo), QStringLiteral("o"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("N"));
    // The "e" replaces the selected "o", which makes the typed part "ne". "Never" is completed
    // from that, with "ver" selected.
    Type(combo, QStringLiteral("e"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Never"));
    EXPECT_EQ(SelectedText(combo), QStringLiteral("ver"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("V"));
    // Entries read old>new. The first has nothing before the sign because the combo was empty when
    // "n" gave it a value.
    EXPECT_EQ(changes, QStringList({QStringLiteral(">N"), QStringLiteral("N>V")}));

    // Escape brings back the item at entry and tells the change.
    Press(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(combo->AsValue(), QString());
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(changes.last(), QStringLiteral("V>"));

    Focus(text->EditWindow());
    // The kbsText style accepts text that matches no item, and the text itself becomes the value.
    Type(text, QStringLiteral("x"));
    EXPECT_EQ(text->Text(), QStringLiteral("x"));
    EXPECT_EQ(text->AsValue(), QStringLiteral("x"));
}

// Backspace steps back one letter through a completion: the caption typed so
// far completes again from one letter less, and the last letter empties it.
TEST_F(ComboBoxTest, BackspaceStepsBackThroughACompletion)
{
    TKComboBox *combo = MakeCombo({QStringLiteral("Yes=Y"), QStringLiteral("No=N"), QStringLiteral("Maria=M")});
    Show();
    Focus(combo->EditWindow());
    Type(combo, QStringLiteral("ma"));
    ASSERT_EQ(SelectedText(combo), QStringLiteral("ria"));
    // One Backspace removes the selected "ria" and also the typed "a". What is left, "m",
    // completes to "Maria" again, now with "aria" selected, so the value stays "M".
    Press(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->Text(), QStringLiteral("Maria"));
    EXPECT_EQ(SelectedText(combo), QStringLiteral("aria"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("M"));
    Press(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(combo->AsValue(), QString());

    // Here just one letter was typed, so a single Backspace leaves nothing to complete from and
    // must clear the text, the value and the index together.
    Type(combo, QStringLiteral("n"));
    ASSERT_EQ(combo->Text(), QStringLiteral("No"));
    Press(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(combo->AsValue(), QString());
    EXPECT_EQ(combo->ItemIndex(), -1);
}

// A caption cleared by either key takes the value with it, whatever the style:
// a drop-down-list combo that looked empty once kept its old value, which the
// record then saved (a payor's state) and a search went on filtering by.
TEST_F(ComboBoxTest, ACaptionClearedByDeleteOrBackspaceTakesTheValueWithIt)
{
    // Four combinations are run, each on a combo of its own that starts at "Y", so no pass depends
    // on what an earlier one left behind. The style and key streamed into the checks tell which
    // combination failed.
    for (TKComboBoxStyle style : {kbsDropdown, kbsDropdownList}) {
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            TKComboBox *combo = MakeCombo(YesNo(), style);
            combo->SetAsValue(QStringLiteral("Y"));
            QStringList told;
            // Attached after the starting value is set, so that assignment cannot appear among the
            // recorded changes.
            combo->OnChangeValue = [&](QObject *, const QString &Old, const QString &New) { told << Old + '>' + New; };
            Show();
            Focus(combo->EditWindow());
            // Selecting the whole caption first lets one key clear it. Without the selection, the
            // keys would act on a single character.
            Press(combo, Qt::Key_A, Qt::ControlModifier);
            Press(combo, key);
            EXPECT_EQ(combo->Text(), QString()) << int(style) << ' ' << key;
            EXPECT_EQ(combo->AsValue(), QString()) << int(style) << ' ' << key;
            EXPECT_EQ(combo->ItemIndex(), -1) << int(style) << ' ' << key;
            // Comparing the whole list also proves that the change is told once, not once for the
            // text and again for the value.
            EXPECT_EQ(told, QStringList{QStringLiteral("Y>")}) << int(style) << ' ' << key;
        }
    }
}

// The X selection pasted by the middle button is a pasted value, as Ctrl+V's:
// the caption and the value agree afterwards.
TEST_F(ComboBoxTest, AMiddleClickPasteSetsTheValueItShows)
{
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no X selection";
    TKComboBox *combo = MakeCombo(YesNo());
    combo->SetAsValue(QStringLiteral("Y"));
    Show();
    QApplication::clipboard()->setText(QStringLiteral("No"), QClipboard::Selection);
    // The pasted text replaces the caption instead of being inserted at the click position, so the
    // result is "No" and not a mix with the "Yes" that was there.
    QTest::mouseClick(combo->EditWindow(), Qt::MiddleButton);
    EXPECT_EQ(combo->Text(), QStringLiteral("No"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("N"));
}

// A read-only combo (a form made read-only by rights) keeps its value
// whatever key deletes: Delete as well as Backspace, selected or not.
TEST_F(ComboBoxTest, AReadOnlyComboKeepsItsValueUnderDeleteAndBackspace)
{
    for (TKComboBoxStyle style : {kbsDropdown, kbsText}) {
        TKComboBox *combo = MakeCombo(YesNo(), style);
        combo->SetAsValue(QStringLiteral("Y"));
        combo->SetReadOnly(true);
        // Read back from the combo instead of written out, so the check does not depend on what
        // each style shows for "Y".
        const QString shown = combo->Text();
        int changes = 0;
        combo->OnChange = [&](QObject *) { ++changes; };
        Show();
        Focus(combo->EditWindow());
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            // Home drops any selection and gives Delete a character to its right. Ctrl+A then
            // repeats the same key over a full selection, which takes a different path through an
            // edit.
            Press(combo, Qt::Key_Home);
            Press(combo, key);
            Press(combo, Qt::Key_A, Qt::ControlModifier);
            Press(combo, key);
        }
        EXPECT_EQ(combo->AsValue(), QStringLiteral("Y")) << int(style);
        EXPECT_EQ(combo->Text(), shown) << int(style);
        EXPECT_EQ(changes, 0) << int(style);
    }
}

// An untouched combo whose items carry a second column leaves Enter and
// Escape to the form's default and cancel buttons.
TEST_F(ComboBoxTest, AnUntouchedTwoColumnComboLeavesEnterAndEscapeToTheForm)
{
    // The bar separates the columns and the equals sign still starts the value. For value "2" the
    // edit shows the first column alone, "Beta", without "B2".
    TKComboBox *combo = MakeCombo({QStringLiteral("Alpha|A1=1"), QStringLiteral("Beta|B2=2")});
    combo->SetAsValue(QStringLiteral("2"));
    auto *ok = new QPushButton(QStringLiteral("OK"), FForm.get());
    // QDialog passes an unhandled Enter to its default button and turns an unhandled Escape into
    // reject(). The two counters therefore show whether the combo let the keys through.
    ok->move(10, 100);
    ok->setDefault(true);
    int clicks = 0, rejects = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(FForm.get(), &QDialog::rejected, [&] { ++rejects; });
    Show();
    Focus(combo->EditWindow());
    ASSERT_EQ(combo->Text(), QStringLiteral("Beta"));
    // Enter is tested before Escape because rejecting a QDialog hides it, and the form must still
    // be up for the first key.
    Press(combo, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    Press(combo, Qt::Key_Escape);
    EXPECT_EQ(rejects, 1);
}

// A refused key says why where the combo has a refusal hint, and only there;
// the next key that completes a caption takes the hint away.
TEST_F(ComboBoxTest, ARefusedKeyShowsTheCombosRefusalHint)
{
    TKComboBox *hinted = MakeCombo({QStringLiteral("1:00 PM=780"), QStringLiteral("1:15 PM=795")});
    hinted->SetRefusedKeyHint(QStringLiteral("Not a time."));
    TKComboBox *silent = MakeCombo({QStringLiteral("1:00 PM=780")});
    silent->move(10, 60);
    Show();
    Focus(silent->EditWindow());
    // "1" completes to "1:00 PM". No caption starts with "13", so the "3" is refused and the
    // completed caption stays. This combo has no hint text, hence no hint window.
    Type(silent, QStringLiteral("13"));
    EXPECT_EQ(silent->Text(), QStringLiteral("1:00 PM"));
    EXPECT_EQ(silent->HintWindow(), nullptr);

    Focus(hinted->EditWindow());
    Type(hinted, QStringLiteral("13"));
    EXPECT_EQ(hinted->AsValue(), QStringLiteral("780"));
    ASSERT_NE(hinted->HintWindow(), nullptr);
    EXPECT_EQ(hinted->HintWindow()->HintMessage(), QStringLiteral("Not a time."));
    // The refused "3" is not part of the typed text, so typing goes on from "1": the colon gives
    // "1:", and the next "1" gives "1:1", which fits "1:15 PM" alone.
    Type(hinted, QStringLiteral(":1"));
    EXPECT_EQ(hinted->AsValue(), QStringLiteral("795"));
    EXPECT_EQ(hinted->HintWindow(), nullptr);
}

// A grid cell that starts editing with a key hands it to the combo: the key
// goes through the type-ahead as if typed there, so the value follows it.
TEST_F(ComboBoxTest, AKeyThatStartsEditingInAGridCellGoesThroughTheTypeAhead)
{
    TKComboBox *combo = MakeCombo({QStringLiteral("Monday=1"), QStringLiteral("Tuesday=2")});
    TKComboBox *text = MakeCombo({QStringLiteral("alpha"), QStringLiteral("beta")}, kbsText);
    combo->SetAsValue(QStringLiteral("2"));
    QStringList changes;
    combo->OnChangeValue = [&](QObject *, const QString &Old, const QString &New) { changes << Old + ">" + New; };
    // Called directly, with the form neither shown nor focused. The "m" must replace the old
    // caption "Tuesday" as a whole; appended to it, it would match nothing.
    combo->KeyPressed(QLatin1Char('m'));
    EXPECT_EQ(combo->Text(), QStringLiteral("Monday"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("1"));
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(SelectedText(combo), QStringLiteral("onday"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("2>1")});

    text->KeyPressed(QLatin1Char('x'));
    EXPECT_EQ(text->Text(), QStringLiteral("x"));
    EXPECT_EQ(text->AsValue(), QStringLiteral("x"));
}

// Hiding the combo frees its open list; it then no longer reads as dropped
// down.
TEST_F(ComboBoxTest, HidingFreesTheListAndTheComboNoLongerReadsDroppedDown)
{
    TKComboBox *combo = MakeCombo(YesNo());
    Show();
    combo->DropDown();
    ASSERT_TRUE(combo->IsDropdown());
    combo->hide();
    // The list is asked for again after hide() because the object returned earlier is gone by now;
    // a pointer kept from before must not be used.
    EXPECT_FALSE(combo->DropDownList());
    EXPECT_FALSE(combo->IsDropdown());
}

TEST_F(ComboBoxTest, EscapeRestoresTheEntryItem)
{
    TKComboBox *combo = MakeCombo(YesNo());
    // Set before the edit gets the focus, so "Yes" is the item at entry, the one that Escape goes
    // back to.
    combo->SetAsValue(QStringLiteral("Y"));
    Show();
    Focus(combo->EditWindow());
    int valueChanges = 0;
    combo->OnChangeValue = [&](QObject *, const QString &, const QString &) { ++valueChanges; };
    Type(combo, QStringLiteral("n"));
    ASSERT_EQ(combo->AsValue(), QStringLiteral("N"));
    Press(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->Text(), QStringLiteral("Yes"));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("Y"));
    EXPECT_EQ(combo->ItemIndex(), 0);
    // One change for typing, Y to N, and one for Escape, N back to Y: a handler hears about the
    // restore as about any other change.
    EXPECT_EQ(valueChanges, 2);
}

TEST_F(ComboBoxTest, ListHeightFollowsTheRowCountAndDropdownCount)
{
    struct Case
    {
        int Items;
        int DropdownCount;
        int Rows;
    };
    // Fields are items, dropdown count and expected rows. A long list is cut to the count (30 with
    // 8 gives 8) and a short one shrinks to its items (10 with 12 gives 10). Five items with a
    // count of 3 still show five rows, and an empty list keeps one row.
    const Case cases[] = {{5, 3, 5}, {30, 8, 8}, {30, 12, 12}, {10, 12, 10}, {0, 8, 1}};
    for (const Case &c : cases) {
        QStringList items;
        // arg() replaces both %1 marks with the same number, so i = 3 gives "Item 3=3".
        for (int i = 0; i < c.Items; ++i)
            items << QStringLiteral("Item %1=%1").arg(i);
        TKComboBox *combo = MakeCombo(items);
        combo->SetDropdownCount(c.DropdownCount);
        combo->DropDown();
        ASSERT_TRUE(combo->DropDownList()) << c.Items;
        EXPECT_EQ(combo->DropDownList()->VisibleRowCount(), c.Rows) << c.Items << " items";
        // Rows are 16 pixels high, and 4 more pixels belong to the list but to no row: 8 rows give
        // 8 * 16 + 4 = 132.
        EXPECT_EQ(combo->DropDownList()->height(), c.Rows * 16 + 4);
        // DropDown() is a toggle: called on an open list, it closes it.
        combo->DropDown();
        EXPECT_FALSE(combo->DropDownList());
    }
}

TEST_F(ComboBoxTest, APickFiresItsEventsInOrderAndReportsTheValue)
{
    TKComboBox *combo = MakeCombo({QStringLiteral("Yes=Y"), QStringLiteral("No=N"), QStringLiteral("Maybe=M")});
    TKDataSource source;
    combo->SetDataSource(&source);
    combo->SetFieldName(QStringLiteral("ANSWER"));
    Show();
    Focus(combo->EditWindow());
    QStringList events;
    // Attached before the list opens to show that opening itself reports a close-up with Cancel
    // set. That entry is cleared afterwards, so the order checked below holds nothing but the
    // events of the pick.
    combo->OnCloseUp = [&](QObject *, bool Cancel) { events << QStringLiteral("CloseUp(%1)").arg(Cancel); };
    combo->DropDown();
    ASSERT_TRUE(combo->DropDownList());
    EXPECT_EQ(events, QStringList{"CloseUp(1)"});
    events.clear();
    combo->OnAcceptListItem = [&](QObject *, int, bool &) { events << "Accept"; };
    combo->OnChange = [&](QObject *) { events << "Change"; };
    combo->OnChangeValue = [&](QObject *, const QString &, const QString &New) { events << "ChangeValue " + New; };
    combo->OnListItemChange = [&](QObject *, const QString &Caption) { events << "ListItemChange " + Caption; };
    TKComboBoxDropDownList *list = combo->DropDownList();
    // Row 1 is the second item, "No". The rectangle is in the list's own coordinates, as the click
    // needs it.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(1).center());
    // Acceptance is asked before anything changes, and the close-up comes last with Cancel false.
    // A close-up handler can therefore tell a pick from a dismissal and already finds the new
    // value in place.
    EXPECT_EQ(events, QStringList({"Accept", "Change", "ChangeValue N", "ListItemChange No", "CloseUp(0)"}));
    EXPECT_EQ(combo->AsValue(), QStringLiteral("N"));
    EXPECT_EQ(combo->Text(), QStringLiteral("No"));
    EXPECT_FALSE(combo->DropDownList());
    // The data source reports its pending change as FIELD=value text; trimming removes the white
    // space around it.
    EXPECT_EQ(source.NewValueText().trimmed(), QStringLiteral("ANSWER=N"));
}

TEST_F(ComboBoxTest, TheButtonTogglesTheListWithTwoCancelledCloseUps)
{
    TKComboBox *combo = MakeCombo(YesNo());
    Show();
    int cancelled = 0;
    combo->OnCloseUp = [&](QObject *, bool Cancel) { cancelled += Cancel; };
    QTest::mousePress(combo->Button(), Qt::LeftButton);
    QTest::mouseRelease(combo->Button(), Qt::LeftButton);
    ASSERT_TRUE(combo->DropDownList());
    // Opening has already counted a cancelled close-up, so the counter starts again here. The 2
    // expected below belongs to the closing click alone.
    cancelled = 0;
    QTest::mousePress(combo->Button(), Qt::LeftButton);
    QTest::mouseRelease(combo->Button(), Qt::LeftButton);
    EXPECT_FALSE(combo->DropDownList());
    EXPECT_EQ(cancelled, 2);
}

TEST_F(ComboBoxTest, KeysWhileOpenMoveInTheListAndEnterAccepts)
{
    TKComboBox *combo = MakeCombo({QStringLiteral("Yes=Y"), QStringLiteral("No=N"), QStringLiteral("Maybe=M")});
    // The starting value decides which row is current when the list opens: "Y" gives row 0, and
    // two Downs from there reach row 2, "Maybe".
    combo->SetAsValue(QStringLiteral("Y"));
    Show();
    Focus(combo->EditWindow());
    combo->DropDown();
    ASSERT_TRUE(combo->DropDownList());
    EXPECT_EQ(combo->DropDownList()->ItemIndex(), 0);
    // The keys still go to the combo's edit while the list is open; the combo passes them on to
    // the list.
    Press(combo, Qt::Key_Down);
    Press(combo, Qt::Key_Down);
    Press(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->DropDownList());
    EXPECT_EQ(combo->AsValue(), QStringLiteral("M"));

    combo->DropDown();
    // Up moves the current row in the list without touching the value, so Escape has nothing to
    // undo and "M" stays.
    Press(combo, Qt::Key_Up);
    Press(combo, Qt::Key_Escape);
    EXPECT_FALSE(combo->DropDownList());
    EXPECT_EQ(combo->AsValue(), QStringLiteral("M"));
}

TEST_F(ComboBoxTest, PasteResolvesToAnItemAndReportsItsValue)
{
    TKComboBox *combo = MakeCombo({QStringLiteral("Yes=Y"), QStringLiteral("No=N")});
    TKDataSource source;
    combo->SetDataSource(&source);
    combo->SetFieldName(QStringLiteral("ANSWER"));
    Show();
    Focus(combo->EditWindow());
    struct Case
    {
        QString Pasted, Value, Shown;
    };
    // One combo takes these in turn, so each paste meets the caption left by the one before: "y"
    // over "No" must give "Yes", not a mix of both. The caption shown is spelled as in the list,
    // whatever the case of the pasted text.
    const Case cases[] = {{"No", "N", "No"}, {"y", "Y", "Yes"}, {"yes", "Y", "Yes"}};
    for (const Case &c : cases) {
        QApplication::clipboard()->setText(c.Pasted);
        Press(combo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(combo->AsValue(), c.Value) << c.Pasted.toStdString();
        EXPECT_EQ(combo->Text(), c.Shown);
        EXPECT_EQ(source.NewValueText().trimmed(), "ANSWER=" + c.Value);
    }
}

// The edit's right-click menu changes the value as the keys do: what the
// combo shows is what it reports, never a caption over another value.
TEST_F(ComboBoxTest, TheEditMenusPasteCutAndDeleteChangeTheValueShown)
{
    // Cut is the clipboard text expected afterwards. A paste leaves it as it was, so "yes" stays
    // lower-case though the combo shows "Yes"; a cut puts the old caption there; a delete leaves
    // it empty.
    const struct
    {
        const char *Item;
        const char *Clipboard;
        const char *Value, *Shown, *Cut;
    } cases[] = {
        {"edit-paste", "No", "N", "No", "No"},
        {"edit-paste", "yes", "Y", "Yes", "yes"},
        {"edit-delete", "", "", "", ""},
        {"edit-cut", "", "", "", "Yes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        TKComboBox *combo = MakeCombo(YesNo());
        TKDataSource source;
        combo->SetDataSource(&source);
        combo->SetFieldName(QStringLiteral("ANSWER"));
        combo->SetAsValue(QStringLiteral("Y"));
        Show();
        Focus(combo->EditWindow());
        // With the whole caption selected, paste replaces it and cut or delete removes it
        // entirely, which is what must empty the value too.
        static_cast<QLineEdit *>(combo->EditWindow())->selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(c.Clipboard));
        ASSERT_TRUE(ChooseFromEditMenu(combo->EditWindow(), QString::fromLatin1(c.Item)));
        EXPECT_EQ(combo->AsValue(), QString::fromLatin1(c.Value));
        EXPECT_EQ(combo->Text(), QString::fromLatin1(c.Shown));
        // A value emptied is no new value of the source's.
        if (*c.Value)
            EXPECT_EQ(source.NewValueText().trimmed(), QStringLiteral("ANSWER=") + QString::fromLatin1(c.Value));
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(c.Cut));
        // The combo goes while the data source it points to still exists, since the source ends
        // with this pass of the loop.
        delete combo;
    }
}

// Read-only, the menu offers nothing that changes the value.
TEST_F(ComboBoxTest, AReadOnlyCombosEditMenuChangesNothing)
{
    TKComboBox *combo = MakeCombo(YesNo());
    combo->SetAsValue(QStringLiteral("Y"));
    combo->SetReadOnly(true);
    Show();
    Focus(combo->EditWindow());
    static_cast<QLineEdit *>(combo->EditWindow())->selectAll();
    // Gives Paste something to insert, so a refusal must come from the combo being read-only and
    // not from an empty clipboard.
    QApplication::clipboard()->setText(QStringLiteral("No"));
    for (const char *item : {"edit-paste", "edit-cut", "edit-delete"})
        EXPECT_FALSE(ChooseFromEditMenu(combo->EditWindow(), QString::fromLatin1(item))) << item;
    EXPECT_EQ(combo->AsValue(), QStringLiteral("Y"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Yes"));
}

TEST_F(ComboBoxTest, ScaleChangeScalesDropdownWidthAndItemHeight)
{
    TKComboBox *combo = MakeCombo(YesNo());
    combo->SetDropdownWidth(200);
    combo->SetItemHeight(16);
    // The arguments are the new and the old scale, so sizes grow by 144 / 96 = 1.5: 200 becomes
    // 300 and 16 becomes 24. Swapping them must lead back to the exact starting sizes, without
    // rounding loss.
    combo->ChangeScale(144, 96);
    EXPECT_EQ(combo->DropdownWidth(), 300);
    EXPECT_EQ(combo->ItemHeight(), 24);
    combo->ChangeScale(96, 144);
    EXPECT_EQ(combo->DropdownWidth(), 200);
    EXPECT_EQ(combo->ItemHeight(), 16);
    combo->DropDown();
    ASSERT_TRUE(combo->DropDownList());
    // 120 / 96 is 1.25, which takes the row height from 16 to 20. The list must be open before
    // this call to show that it is rescaled in place.
    combo->ChangeScale(120, 96);
    EXPECT_EQ(combo->DropDownList()->ItemHeight(), 20) << "an open list follows";
}

// A window coming up over the combo's (a reminder) closes an open list
// without a pick, as a click elsewhere does; the value stays.
TEST_F(ComboBoxTest, AnotherWindowComingUpClosesTheOpenList)
{
    TKComboBox *combo = MakeCombo(YesNo());
    combo->SetAsValue(QStringLiteral("Y"));
    Show();
    Focus(combo->EditWindow());
    QList<bool> closeUps;
    combo->DropDown();
    ASSERT_TRUE(combo->DropDownList());
    // Attached after opening, which keeps the close-up fired by DropDown() out of the list.
    combo->OnCloseUp = [&](QObject *, bool Cancel) { closeUps << Cancel; };
    QWidget reminder;
    reminder.resize(200, 100);
    reminder.show();
    QApplication::setActiveWindow(&reminder);
    // The change of active window reaches the combo as events, so they have to be delivered before
    // the list can be expected to close.
    QApplication::processEvents();
    EXPECT_FALSE(combo->DropDownList());
    EXPECT_EQ(closeUps, QList<bool>{true});
    EXPECT_EQ(combo->AsValue(), QStringLiteral("Y"));
}

TEST_F(ComboBoxTest, TheListDropsAShadowThatFollowsAndHidesWithIt)
{
    TKComboBox *combo = MakeCombo(YesNo());
    Show();
    combo->DropDown();
    TKComboBoxDropDownList *list = combo->DropDownList();
    ASSERT_TRUE(list);
    // The shadow is found as a child object of the list, so Qt destroys it together with the list.
    auto *shadow = list->findChild<TKPopupShadow *>();
    ASSERT_TRUE(shadow);
    // Not before the list is on the screen: it shows with the list's first paint.
    EXPECT_FALSE(shadow->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(shadow->isVisible());
    const int s = shadow->Size();
    EXPECT_EQ(s, 4);
    // The shadow is as large as the list but shifted by 4 pixels right and down, so just a strip 4
    // pixels wide sticks out on those two sides.
    EXPECT_EQ(shadow->geometry(), list->frameGeometry().translated(s, s));
    // Only the band right of and below the list, never over it.
    EXPECT_FALSE(shadow->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(shadow->mask().contains(QPoint(shadow->width() - 1, shadow->height() - 1)));
    EXPECT_TRUE(shadow->mask().contains(QPoint(shadow->width() - 1, s)));
    // This point is the list's own bottom right pixel in shadow coordinates. With a width of 150,
    // the list ends at column 145 and the visible band covers columns 146 to 149.
    EXPECT_FALSE(shadow->mask().contains(QPoint(shadow->width() - s - 1, shadow->height() - s - 1)));
    const QImage look = shadow->grab().toImage();
    // Samples the first column of the right band at half height: the mask lets it show, and this
    // proves that something is painted there.
    EXPECT_GT(qAlpha(look.pixel(shadow->width() - s, shadow->height() / 2)), 0);

    // No events are processed between the move and the check, so the shadow has to follow during
    // the move itself.
    list->move(list->pos() + QPoint(7, 3));
    EXPECT_EQ(shadow->geometry(), list->frameGeometry().translated(s, s));
    list->hide();
    EXPECT_FALSE(shadow->isVisible());
}

// A free-text combo with a MaxLength: the value is the text shown, and a key
// past the limit is refused for both.
TEST_F(ComboBoxTest, AFreeTextComboKeepsItsValueAndTextWithinMaxLength)
{
    TKComboBox *text = MakeCombo({QStringLiteral("alpha"), QStringLiteral("beta")}, kbsText);
    text->SetMaxLength(6);
    Show();
    Focus(text->EditWindow());
    // Six of the ten letters fit, "gammad". Backspace then leaves "gamma", so "x" is accepted as
    // the sixth letter and "y" is refused.
    Type(text, QStringLiteral("gammadelta"));
    EXPECT_EQ(text->Text(), QStringLiteral("gammad"));
    EXPECT_EQ(text->AsValue(), QStringLiteral("gammad"));
    Press(text, Qt::Key_Backspace);
    Type(text, QStringLiteral("xy"));
    EXPECT_EQ(text->AsValue(), QStringLiteral("gammax"));
    EXPECT_EQ(text->Text(), text->AsValue());
}

} // namespace

// A disabled combo hides its button unless told to keep it; a kept button
// stays disabled, so a press opens nothing.
TEST_F(ComboBoxTest, ADisabledComboKeepsItsButtonOnlyWhenAsked)
{
    TKComboBox *combo = MakeCombo(YesNo());
    // The form must be on screen first: isVisible() is false for a child of a hidden window, which
    // would make the check on the hidden button meaningless.
    Show();
    combo->setEnabled(false);
    EXPECT_FALSE(combo->Button()->isVisible());
    // Takes effect at once on a combo that is already disabled; the button comes back without
    // another change of the enabled state.
    combo->SetKeepButtonWhenDisabled(true);
    EXPECT_TRUE(combo->Button()->isVisible());
    QTest::mouseClick(combo->Button(), Qt::LeftButton);
    EXPECT_FALSE(combo->DropDownList());
    combo->setEnabled(true);
    EXPECT_TRUE(combo->Button()->isVisible());
}
