/*
 * Checks the edits that give typed text a meaning: numbers, times, phone numbers, memos, passwords
 * and plain text with a length limit. Most tests follow one path: focus the edit, type or paste,
 * look at text and value, then move the focus to a second edit and look again, because leaving is
 * when the text is put into its final form. Values set from code and values reported to a data
 * source are compared with the same results. The last test fixes the number formatting that the
 * numeric expectations lean on.
 */
#include "EditorFixtures.h"

#include "Editors/OrbelEdits.h"
#include "LocaleFormat.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "MemTable.h"
#include "../../Support/UserTyping.h"

#include <QClipboard>

#include <QBuffer>
#include <functional>
#include <QLineEdit>
#include <QPushButton>

namespace {

using TypedEditTest = EditorTest;

// Expected texts come from the formatter itself; its exact output is pinned down in NumberTextTest
// below.
QString Money(double Value)
{
    return LocaleFormat::FormatMoney(Value, 2);
}

TEST_F(TypedEditTest, NumericEditReadsTypedTextWithItsPrecision)
{
    // Value is what the edit returns while it still has the focus, Shown the amount once it is
    // left.
    struct Case
    {
        const char *Typed;
        const char *Value;
        double Shown;
    };
    // While typing, the value stays close to the keys: 5.5 is returned as 5.5 and becomes 5.50 on
    // leaving. A whole number already gets its zeros, and the third decimal of 0.125 is refused,
    // leaving 0.12.
    const Case cases[] = {
        {"5", "5.00", 5.0},       {"5.", "5.00", 5.0},       {".5", "0.5", 0.5},
        {"5.5", "5.5", 5.5},      {"1234.5", "1234.5", 1234.5}, {"0.125", "0.12", 0.12},
    };
    auto *edit = Add<TKNumericEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    Show();
    for (const Case &c : cases) {
        Focus(edit);
        // Empties the edit as a user would, so the next number does not join the last.
        edit->SetSelection(0, int(edit->Text().size()));
        Press(edit, Qt::Key_Backspace);
        Type(edit, c.Typed);
        EXPECT_EQ(edit->AsValue(), c.Value) << c.Typed;
        Focus(other);
        EXPECT_EQ(edit->Text(), Money(c.Shown)) << c.Typed;
        EXPECT_EQ(edit->AsValue(), LocaleFormat::FormatFixed(c.Shown, 2)) << c.Typed;
    }
}

// A number pasted with more places than the edit takes, by the keys or the
// edit's menu: the value reported is the one shown once the edit is left.
TEST_F(TypedEditTest, NumericEditReportsThePastedNumberAsShown)
{
    const struct
    {
        const char *How;
        std::function<void(TKCustomEdit *)> Paste;
    } ways[] = {
        // The key as the keyboard sends it: its text the control character.
        {"Ctrl+V",
         [](TKCustomEdit *E) {
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
         }},
        {"menu", [](TKCustomEdit *E) { ASSERT_TRUE(ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-paste"))); }},
    };
    // Each of the six rounds has its own edits and source, so nothing reported in one can be read
    // in the next.
    for (const auto &way : ways)
        for (const double pasted : {12.345, 0.125, 7.9999}) {
            SCOPED_TRACE(way.How);
            auto *edit = Add<TKNumericEdit>(10);
            auto *other = Add<TKTextEdit>(40);
            TKDataSource source;
            edit->SetDataSource(&source);
            edit->SetFieldName(QStringLiteral("AMOUNT"));
            Show();
            Focus(edit);
            // Written with four places, for example 12.3450, which is more than the edit keeps.
            QApplication::clipboard()->setText(LocaleFormat::FormatFixed(pasted, 4));
            way.Paste(edit);
            // Read before the focus leaves: the value reported at the paste must already be the
            // final one, not a longer number put right later.
            const QString reported = source.NewValueText().trimmed();
            Focus(other);
            const QString shown = edit->Text();
            double value = 0;
            ASSERT_TRUE(LocaleFormat::TextToFloat(edit->AsValue(), value)) << edit->AsValue().toStdString();
            // Compares value and text with each other, not with a fixed result, so the test does
            // not say how the extra places go, only that both agree.
            EXPECT_EQ(Money(value), shown) << pasted;
            EXPECT_EQ(reported, QStringLiteral("AMOUNT=") + edit->AsValue()) << pasted;
            // Goes before the source it is bound to, which ends with this round.
            delete edit;
            delete other;
        }
}

TEST_F(TypedEditTest, NumericEditRefusesWhatItsPrecisionAndSignRulesForbid)
{
    auto *edit = Add<TKNumericEdit>(10);
    Show();
    Focus(edit);
    Type(edit, "-5-");
    // Negative numbers are off by default, so both signs are dropped and the digit stays.
    EXPECT_EQ(edit->Text(), "5");

    edit->SetAllowNegative(true);
    // Selects the 5, so the next keys replace it.
    edit->SetSelection(0, 1);
    Type(edit, "--5-");
    // One sign is taken at the front; the second and the one after the digit are refused.
    EXPECT_EQ(edit->Text(), "-5");
    EXPECT_EQ(edit->AsValue(), "-5.00");

    // Two decimals at most; digits before the separator stay possible.
    edit->SetSelection(0, 2);
    Type(edit, "1.2345");
    EXPECT_EQ(edit->Text(), "1.23");
    // With the caret at the front, the new digit comes before the separator and does not count
    // against the two decimals already there.
    edit->SetSelection(0, 0);
    Type(edit, "9");
    EXPECT_EQ(edit->Text(), "91.23");
    // A selected decimal may be typed over.
    edit->SetSelection(4, 1);
    // Position 4 of 91.23 is the 3; as it is selected, the 7 takes its place and the decimals stay
    // at two.
    Type(edit, "7");
    EXPECT_EQ(edit->Text(), "91.27");

    edit->SetPrecision(0);
    edit->SetSelection(0, int(edit->Text().size()));
    Type(edit, "12.7");
    // Keys are judged one by one, so the separator is refused and the 7 after it still joins: 127.
    // A whole text given to FilterChars is cut at the separator instead, as 127 would be a
    // different number from the 12.7 handed in.
    EXPECT_EQ(edit->Text(), "127");
    EXPECT_EQ(edit->FilterChars("12.7"), "12");
}

TEST_F(TypedEditTest, NumericEditMovesOnAfterTheLastDecimal)
{
    auto *edit = Add<TKNumericEdit>(10);
    auto *next = Add<TKTextEdit>(40);
    edit->SetAutoTab(true);
    Show();
    Focus(edit);
    Type(edit, "12.3");
    // The move may be waiting in the event queue, so it is given its chance before the check that
    // it did not happen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasFocus(edit));
    // The second of two decimals leaves room for no further digit at the end, and this sends the
    // focus on.
    Type(edit, "4");
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasFocus(next));
}

TEST_F(TypedEditTest, NumericEditValuesFromCode)
{
    auto *edit = Add<TKNumericEdit>(10);
    edit->SetAllowNegative(true);
    edit->SetAsValue("-12.5");
    EXPECT_EQ(edit->Text(), Money(-12.5));
    EXPECT_EQ(edit->AsValue(), "-12.50");
    // The raw number counts ten-thousandths: -12.5 times 10000 is -125000.
    EXPECT_EQ(edit->AsCurrency(), Currency::FromRaw(-125000));

    edit->SetAsValue("12");
    EXPECT_EQ(edit->AsValue(), "12.00");
    EXPECT_EQ(edit->AsInteger(), 12);
    edit->SetAsValue("12.5");
    // A value that is not whole gives 0 as an integer; it is neither cut to 12 nor rounded to 13.
    EXPECT_EQ(edit->AsInteger(), 0);
    // Raw 1234567 is 123.4567, which the two places of the edit round to 123.46.
    edit->SetAsCurrency(Currency::FromRaw(1234567));
    EXPECT_EQ(edit->AsValue(), "123.46");
    edit->SetAsValue("");
    EXPECT_EQ(edit->Text(), "");
    // No text reads as zero money, although the text itself stays empty and does not turn into
    // 0.00.
    EXPECT_EQ(edit->AsCurrency(), Currency());

    // The display format changes the text alone: one number is filled in and the doubled percent
    // sign gives a single one.
    edit->SetDisplayFormat("%2.2f %%");
    edit->SetAsValue("7");
    EXPECT_EQ(edit->Text(), "7.00 %");
    // Conversions that take no number are shown as they stand, and the value does not appear.
    edit->SetDisplayFormat("%s %n");
    edit->SetAsValue("8");
    EXPECT_EQ(edit->Text(), "%s %n");
}

// Without a display format the amount shows every place the edit takes, the
// trailing zeros of a four-place rate included.
TEST_F(TypedEditTest, NumericEditShowsAllItsPlaces)
{
    struct Case
    {
        int Precision;
        const char *Value;
        double Amount;
    } const cases[] = {{4, "12.5", 12.5}, {3, "1.2", 1.2}, {4, "7", 7}, {2, "12.5", 12.5}};
    auto *edit = Add<TKNumericEdit>(10);
    for (const Case &c : cases) {
        edit->SetPrecision(c.Precision);
        // Cleared first, so the text checked was made by the next value at the new precision and
        // is not left from the case before.
        edit->SetAsValue(QString());
        edit->SetAsValue(QString::fromLatin1(c.Value));
        EXPECT_EQ(edit->Text(), LocaleFormat::FormatMoney(c.Amount, c.Precision)) << c.Value << " at " << c.Precision;
    }
}

TEST_F(TypedEditTest, TimeEditShowsTypedDigitsAsATimeAndKeepsMinutes)
{
    // The last two of three or four digits are minutes, so 930 is 9:30 and 1230 is 12:30; a lone 9
    // is a full hour.
    const std::pair<const char *, const char *> cases[] = {{"9", "9:00"}, {"930", "9:30"}, {"1230", "12:30"},
                                                           {"0", "0:00"}, {"2359", "23:59"}};
    auto *edit = Add<TKTimeEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    Show();
    for (const auto &[typed, shown] : cases) {
        Focus(edit);
        // No clearing is needed, as getting the focus selects the old text and typing replaces it.
        Type(edit, typed);
        Focus(other);
        EXPECT_EQ(edit->Text(), shown) << typed;
    }
    // The value counts minutes from midnight: 9 times 60 and 30 make 570.
    edit->SetAsValue("570");
    EXPECT_EQ(edit->Text(), "9:30");
    EXPECT_EQ(edit->AsValue(), "570");
    EXPECT_EQ(edit->AsDateTime().time(), QTime(9, 30));
    // More than a day wraps round: 1500 less the 1440 minutes of a day is 60, one o'clock.
    edit->SetAsValue("1500");
    EXPECT_EQ(edit->Text(), "1:00");
    // Text that is no number counts as 0 minutes, unlike the empty text below, which stays without
    // a value.
    edit->SetAsValue("not a number");
    EXPECT_EQ(edit->Text(), "0:00");
    // Only the time of day is taken over; the date plays no part in the text.
    edit->SetAsDateTime(QDateTime(QDate(2024, 5, 1), QTime(14, 5)));
    EXPECT_EQ(edit->Text(), "14:05");
    edit->SetAsValue("");
    EXPECT_EQ(edit->AsValue(), "");
}

TEST_F(TypedEditTest, TimeEditRefusesDigitsThatMakeNoTime)
{
    auto *edit = Add<TKTimeEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    edit->SetAsValue("570");
    Show();

    Focus(edit);
    Type(edit, "12345");
    // The fifth digit is refused, since a time has four at most.
    EXPECT_EQ(edit->Text(), "1234");
    Focus(other);
    EXPECT_EQ(edit->Text(), "12:34");

    // A fourth digit past 23:59 is kept and marked with a hint: the digits
    // are no time, never the other time the first three would make.
    Focus(edit);
    Type(edit, "2575");
    EXPECT_EQ(edit->Text(), "2575");
    // While the digits make no time the value is empty, so the earlier 754 cannot pass for what is
    // shown.
    EXPECT_EQ(edit->AsValue(), "");
    EXPECT_FALSE(edit->IsTextValid());
    ASSERT_NE(edit->HintWindow(), nullptr);
    EXPECT_EQ(edit->HintWindow()->HintMessage(), SInvalidTime);

    // Leaving with an hour past 23 puts the time at entry back.
    edit->SetSelection(0, 4);
    Type(edit, "24");
    EXPECT_EQ(edit->AsValue(), "");
    Focus(other);
    EXPECT_EQ(edit->Text(), "12:34");
    // 12 times 60 and 34 are 754 minutes, the time the edit held when it got the focus.
    EXPECT_EQ(edit->AsValue(), "754");
    // The hint outlives the correction, so the user can see why the typed digits have gone.
    ASSERT_NE(edit->HintWindow(), nullptr);

    Focus(edit);
    edit->SetSelection(0, 4);
    Press(edit, Qt::Key_Backspace);
    Focus(other);
    // Emptying is a valid entry and stays; only digits that make no time bring the old one back.
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(edit->AsValue(), "");
}

TEST_F(TypedEditTest, PhoneEditKeepsDigitsAndATail)
{
    auto *edit = Add<TKPhoneEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    edit->SetAsValue("2125551234");
    EXPECT_EQ(edit->Text(), "(212) 555-1234");
    EXPECT_EQ(edit->AsValue(), "2125551234");
    Show();
    Focus(edit);
    // With the focus the edit shows the plain digits for editing; brackets, dash and spaces return
    // when it is left.
    EXPECT_EQ(edit->Text(), "2125551234");

    // Letters turn into the digits of a phone's keys, so FLOWERS gives 3569377, but those of an
    // extension add nothing and Ext 56 leaves just 56. Typed brackets and dashes are dropped,
    // while a space among the first ten digits stays.
    const std::pair<const char *, const char *> typed[] = {
        {"555 123 4567", "555 123 4567"}, {"2125551234 Ext 56", "212555123456"}, {"(212) 555-1234", "212 5551234"},
        {"1-800-FLOWERS", "18003569377"}};
    for (const auto &[text, value] : typed) {
        edit->SetSelection(0, int(edit->Text().size()));
        Press(edit, Qt::Key_Backspace);
        Type(edit, text);
        EXPECT_EQ(edit->AsValue(), value) << text;
    }
    // Filtering a whole text removes the space too, which typing the same characters keeps.
    EXPECT_EQ(edit->FilterChars("(212) 555-1234"), "2125551234");

    Focus(other);
    edit->SetAsValue("212555123456");
    // The first ten digits form the number and the rest the extension; the value stays one run of
    // digits.
    EXPECT_EQ(edit->Text(), "(212) 555-1234 Ext. 56");
    EXPECT_EQ(edit->AsValue(), "212555123456");
    // Without a style the shown text is only filtered.
    edit->SetFormatStyle(TKPhoneFormatStyle::kfsNone);
    // The filter works on the formatted text that was showing: brackets, dash and full stop go,
    // while spaces and Ext stay.
    EXPECT_EQ(edit->Text(), "212 5551234 Ext 56");
    // Without a style the value is the text itself and no longer digits alone.
    EXPECT_EQ(edit->AsValue(), edit->Text());
}

TEST_F(TypedEditTest, MemoTakesEnterOnceChangedAndItsLinesFollowOnExit)
{
    auto *memo = Add<TKMemo>(10);
    auto *other = Add<TKTextEdit>(200);
    memo->resize(200, 100);
    auto *ok = new QPushButton("OK", FForm.get());
    ok->move(250, 250);
    // The default button takes Enter whenever the focused widget leaves it unhandled, so its
    // clicks show who got the key.
    ok->setDefault(true);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    int changes = 0;
    memo->OnChange = [&](QObject *) { ++changes; };

    memo->Lines().Add("first");
    memo->Lines().Add("second");
    // Lines are joined by a carriage return and line feed, with none after the last. Each Add
    // above counts as one change.
    EXPECT_EQ(memo->Text(), "first\r\nsecond");
    EXPECT_EQ(changes, 2);

    Show();
    Focus(memo);
    Press(memo, Qt::Key_Return);
    // The memo has not been edited by the user yet, so it lets Enter through to the button.
    EXPECT_EQ(clicks, 1);
    // The point is column, then line, both from 0: this is the end of \"second\", which has six
    // letters.
    memo->SetCaretPos(QPoint(6, 1));
    Type(memo, "!");
    Press(memo, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(HasFocus(memo));
    // Once a letter has been typed, Enter belongs to the memo and the button stays at one click.
    EXPECT_EQ(memo->Text(), "first\r\nsecond!\r\n");
    EXPECT_EQ(memo->CaretPos(), QPoint(0, 2));
    // Lines still holds the state from before the typing; only leaving the memo brings it up to
    // date.
    EXPECT_EQ(memo->Lines().Count(), 2);

    Focus(other);
    EXPECT_EQ(memo->Lines().ToQStringList(), (QStringList{"first", "second!"}));
    // The empty last line left by Enter is dropped when the lines are taken over.
    EXPECT_EQ(memo->Text(), "first\r\nsecond!");

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    memo->SaveMemoToStream(buffer);
    memo->Lines().Clear();
    EXPECT_EQ(memo->Text(), "");
    // Writing left the buffer at its end, so reading has to start again from the front.
    buffer.seek(0);
    memo->LoadMemoFromStream(buffer);
    // Loading ends the last line with a break too, unlike the text that was saved, so a round trip
    // adds two characters.
    EXPECT_EQ(memo->Text(), "first\r\nsecond!\r\n");
}

TEST_F(TypedEditTest, PasswordEditMasksAndShowsWithoutLosingTheText)
{
    auto *edit = Add<TKPasswordEdit>(10);
    edit->SetAsValue("secret");
    // The echo mode belongs to the inner line edit; the value has to stay the same whichever mode
    // is set.
    auto *window = qobject_cast<QLineEdit *>(edit->EditWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->echoMode(), QLineEdit::Password);
    edit->SetShowPassword(true);
    EXPECT_EQ(window->echoMode(), QLineEdit::Normal);
    edit->SetShowPassword(false);
    EXPECT_EQ(edit->AsValue(), "secret");
}

TEST_F(TypedEditTest, TextEditInAGridCellFollowsItsTextWithinItsLimits)
{
    auto *edit = Add<TKTextEdit>(10);
    edit->SetInplaceEdit(true);
    edit->SetAlignment(taRightJustify);
    // The right edge is at 100 plus 60, which is 160.
    edit->SetBounds(100, 10, 60, 20);
    edit->SetMinWidth(50);
    edit->SetMaxWidth(200);
    Show();
    Focus(edit);

    Type(edit, "a");
    EXPECT_EQ(edit->width(), qMax(50, edit->GetTextWidth()));
    // Right-aligned text grows to the left, so the edit moves its left side and keeps the right
    // edge at 160.
    EXPECT_EQ(edit->x() + edit->width(), 160);
    // Sixty wide letters need more than 200 pixels, which brings the upper limit into play.
    Type(edit, QString(60, u'W'));
    const int last = edit->width();
    EXPECT_LE(last, 200);
    EXPECT_EQ(edit->x() + last, 160);
}

// A memo of ten characters holding eight: whichever way the user adds text,
// it holds ten at most (a line break is stored as two).
TEST_F(TypedEditTest, MemoTakesNoMoreThanItsMaxLengthTypedPastedOrByEnter)
{
    // Each way starts from eight characters, so two places are free. The line break of
    // \"\\r\\nxy\" uses both and xy is dropped; a second Enter finds no room. After one more
    // letter a single place is free, and Enter is refused whole instead of storing half a break.
    const struct
    {
        const char *How;
        std::function<void(TKCustomEdit *)> Add;
        const char *Left;
    } ways[] = {
        {"typed", [](TKCustomEdit *E) { Type(E, QStringLiteral("abcd")); }, "12345678ab"},
        {"pasted",
         [](TKCustomEdit *E) {
             QApplication::clipboard()->setText(QStringLiteral("abcd"));
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
         },
         "12345678ab"},
        {"a pasted line",
         [](TKCustomEdit *E) {
             QApplication::clipboard()->setText(QStringLiteral("\r\nxy"));
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
         },
         "12345678\r\n"},
        {"Enter twice", [](TKCustomEdit *E) { Press(E, Qt::Key_Return), Press(E, Qt::Key_Return); }, "12345678\r\n"},
        {"Enter after a letter", [](TKCustomEdit *E) { Type(E, QStringLiteral("a")), Press(E, Qt::Key_Return); },
         "12345678a"},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.How);
        auto *memo = Add<TKMemo>(10);
        memo->resize(200, 100);
        memo->SetMaxLength(10);
        Show();
        Focus(memo);
        // Typed, so that the memo takes Enter as a new line.
        Type(memo, QStringLiteral("12345678"));
        way.Add(memo);
        // Both characters of a line break count, so every text expected here except the last is
        // exactly ten long.
        EXPECT_EQ(memo->Text().toStdString(), std::string(way.Left));
        // The next way adds a new memo at the same place, with the full limit free again.
        delete memo;
    }
}

// A value set from code (a record loaded) longer than the edit's MaxLength
// shows whole and is the value; the user may shorten it but not lengthen it,
// and once it fits the limit holds again.
TEST_F(TypedEditTest, ATextLongerThanMaxLengthFromCodeShowsWholeAndOnlyShrinks)
{
    auto *edit = Add<TKTextEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    edit->SetMaxLength(5);
    edit->SetAsValue(QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit->Text(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit->AsValue(), QStringLiteral("abcdefgh"));
    // A limit set after the value (a screen sizes its edits once loaded) cuts nothing either.
    auto *late = Add<TKTextEdit>(70);
    late->SetAsValue(QStringLiteral("abcdefgh"));
    late->SetMaxLength(5);
    EXPECT_EQ(late->AsValue(), QStringLiteral("abcdefgh"));
    Show();
    Focus(edit);
    // Puts the caret at the end and clears the selection; with the text selected, the typed letter
    // would replace it instead of lengthening it.
    static_cast<QLineEdit *>(edit->EditWindow())->end(false);
    Type(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->AsValue(), QStringLiteral("abcdefgh"));
    // Four times Backspace brings eight characters down to four, one below the limit.
    for (int i = 0; i < 4; ++i)
        Press(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->AsValue(), QStringLiteral("abcd"));
    Type(edit, QStringLiteral("xyz"));
    // One place was free, so the x is taken and y and z are refused.
    EXPECT_EQ(edit->AsValue(), QStringLiteral("abcdx"));
    Focus(other);
    EXPECT_EQ(edit->Text(), QStringLiteral("abcdx"));
}

// An edit bound to a text field of a declared size takes no more than the
// field holds, under whatever larger limit it had; a note field (a memo
// type) sets none.
TEST_F(TypedEditTest, ABoundEditTakesNoMoreThanItsTextFieldHolds)
{
    TMemTable table;
    // The size of 6 is the limit the bound edit has to take over.
    table.FieldDefs().Add(QStringLiteral("NAME"), ftString, 6);
    table.FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
    table.CreateDataSet();
    table.Append();
    table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Ann"));
    table.Post();
    TKDataSource source;
    auto *name = Add<TKTextEdit>(10);
    name->SetMaxLength(64);
    name->SetDataSource(&source);
    name->SetFieldName(QStringLiteral("NAME"));
    auto *note = Add<TKMemo>(40);
    note->SetDataSource(&source);
    note->SetFieldName(QStringLiteral("NOTE"));
    // The table comes last, after the edits are bound, so the field sizes must reach edits that
    // already have their field names.
    source.SetDataSet(&table);
    Show();
    Focus(name);
    // New letters have to follow the stored Ann and not replace it.
    static_cast<QLineEdit *>(name->EditWindow())->end(false);
    Type(name, QStringLiteral("abcdef"));
    // Three of the six places are taken by Ann, so abc fits and def is refused, although the
    // edit's own limit was 64.
    EXPECT_EQ(name->AsValue(), QStringLiteral("Annabc"));
    // A MaxLength of 0 means no limit.
    EXPECT_EQ(note->MaxLength(), 0);
}

} // namespace

namespace {

TEST(NumberTextTest, MoneyFixedAndParsingFollowTheWorkstationFormats)
{
    // The texts below are written with a point as separator; under other settings they would all
    // fail, and this line tells why.
    EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
    // Negative money stands in brackets, but -0.001 rounds to nothing and loses its sign. 0.125 is
    // exact in binary, a true tie, and goes to the even digit: 0.12.
    const std::pair<double, const char *> money[] = {
        {5, "$5.00"}, {1234567.5, "$1,234,567.50"}, {-12.5, "($12.50)"}, {-0.001, "$0.00"}, {0.125, "$0.12"}};
    for (const auto &[value, text] : money)
        EXPECT_EQ(LocaleFormat::FormatMoney(value, 2), text) << value;
    // Another tie: 2.5 goes to the even 2, not up to 3.
    EXPECT_EQ(LocaleFormat::FormatFixed(2.5, 0), "2");
    EXPECT_EQ(LocaleFormat::FormatFixed(-0.004, 2), "0.00");
    // The sum is 0.30000000000000004 in binary; the text must not show that tail.
    EXPECT_EQ(LocaleFormat::FloatToText(0.1 + 0.2), "0.3");
    double v = 0;
    // Spaces at the ends and thousands separators are accepted.
    EXPECT_TRUE(LocaleFormat::TextToFloat(" -1,234.5 ", v));
    EXPECT_EQ(v, -1234.5);
    // An exponent, a currency sign, a minus inside the number, letters and empty text are all
    // refused, so money text does not read back as a number.
    for (const char *bad : {"", "1e5", "$5", "1-2", "abc"})
        EXPECT_FALSE(LocaleFormat::TextToFloat(bad, v)) << bad;
}

} // namespace
