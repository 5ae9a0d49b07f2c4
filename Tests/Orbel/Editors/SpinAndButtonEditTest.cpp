/*
 * Checks how the spin edit limits, steps and reports its number, and how the button beside an edit
 * clicks, repeats and takes focus. Steps are started by direct calls, arrow keys or mouse clicks
 * and seen in the text, in OnChange and in the new values of a bound data source. Counters are set
 * to zero after the preparation, because setting limits can itself change and report a value.
 */
#include "EditorFixtures.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"

#include <QTimer>

namespace {

using SpinEditTest = EditorTest;

TEST_F(SpinEditTest, TypedValuesAreLimitedAtOnce)
{
    auto *spin = Add<TKSpinEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    spin->SetMax(10);
    Show();
    Focus(spin);
    Type(spin, "15");
    // The limit acts on the value while typing; the text is compared with it only after the focus
    // has left.
    EXPECT_EQ(spin->AsValue(), "10");
    Focus(other);
    EXPECT_EQ(spin->Text(), "10");

    // Neither a sign nor, for whole numbers, a separator can be typed.
    Focus(spin);
    Type(spin, "-7.5");
    // The digits replace the earlier 10, which getting the focus by Tab has selected. The text may
    // pass Max while it is being typed, so 75 stands here although Max is 10.
    EXPECT_EQ(spin->Text(), "75");
}

TEST_F(SpinEditTest, ArrowsStepWithinTheLimitsAndReportOnce)
{
    struct Case
    {
        int Precision;
        // A limit of 0 is no limit: with both at 0, stepping down from 0 gives -1 and up from 999
        // gives 1000. With Min 1 and Max 0 only the lower one holds.
        double Min, Max, Step;
        const char *Start;
        bool Up;
        const char *Result;
    };
    // Stepping 9.5 up by 1 under Max 10 stops at 10.0. Adding 0.1 to 0.7 gives slightly less than
    // 0.8 in binary, yet must show 0.80 and not 0.79. Without decimals, 3 less 0.5 is 2.5 and is
    // cut to 2.
    const Case cases[] = {
        {2, 0, 0, 1, "3", true, "4.00"},     {0, 0, 0, 1, "0", false, "-1"},  {0, 1, 0, 1, "1", false, "1"},
        {1, 0, 10, 1, "9.5", true, "10.0"},  {0, 0, 0, 1, "999", true, "1000"}, {1, 0, 0, 0.1, "0.2", true, "0.3"},
        {2, 0, 0, 0.1, "0.7", true, "0.80"}, {0, 0, 0, 0.5, "3", false, "2"},
    };
    auto *spin = Add<TKSpinEdit>(10);
    TKDataSource source;
    spin->SetFieldName("COUNT");
    spin->SetDataSource(&source);
    int changes = 0, reports = 0;
    spin->OnChange = [&](QObject *) { ++changes; };
    source.OnChange = [&](QObject *) { ++reports; };
    Show();
    for (const Case &c : cases) {
        spin->SetPrecision(c.Precision);
        spin->SetMin(c.Min);
        spin->SetMax(c.Max);
        spin->SetStep(c.Step);
        spin->SetAsValue(c.Start);
        // Cleared only now, as the setters above may have moved the previous case's value.
        changes = reports = 0;
        if (c.Up)
            spin->StepUp();
        else
            spin->StepDown();
        EXPECT_EQ(spin->Text(), c.Result) << c.Start;
        // One step counts once, even in the case held at Min 1, where the text stays as it was.
        EXPECT_EQ(changes, 1) << c.Start;
        EXPECT_EQ(reports, 1) << c.Start;
        // The source gets the text as shown, with its decimals; index 0 is the only field bound.
        EXPECT_EQ(source.NewValues(0), c.Result) << c.Start;
    }
    // Whole numbers cut a fractional step off: 3 stays 3 on the way up.
    spin->SetPrecision(0);
    spin->SetMin(0);
    spin->SetMax(0);
    spin->SetStep(0.5);
    spin->SetAsValue("3");
    spin->StepUp();
    EXPECT_EQ(spin->Text(), "3");
}

// A read-only spin edit keeps its value: its arrows and the arrow keys step
// nothing and report nothing to its data source.
TEST_F(SpinEditTest, AReadOnlySpinEditIgnoresItsArrowsAndKeys)
{
    auto *spin = Add<TKSpinEdit>(10);
    TKDataSource source;
    spin->SetFieldName("RENEW_DAY");
    spin->SetDataSource(&source);
    spin->SetAsValue("5");
    spin->SetReadOnly(true);
    int changes = 0, reports = 0;
    spin->OnChange = [&](QObject *) { ++changes; };
    source.OnChange = [&](QObject *) { ++reports; };
    Show();
    // Called directly first, so the refusal is shown to lie in the steps themselves and not only
    // in the arrows or keys.
    spin->StepUp();
    spin->StepDown();
    Focus(spin);
    QTest::keyClick(spin->EditWindow(), Qt::Key_Up);
    QTest::keyClick(spin->EditWindow(), Qt::Key_Down);
    EXPECT_EQ(spin->AsValue(), "5");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(reports, 0);
}

TEST_F(SpinEditTest, AnEmptySpinEditIgnoresItsArrowsAndAClickFocusesItFirst)
{
    auto *spin = Add<TKSpinEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    int changes = 0;
    spin->OnChange = [&](QObject *) { ++changes; };
    Show();
    Focus(other);
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(HasFocus(spin));
    // Empty is not taken as 0: the click moves the focus but starts no number.
    EXPECT_EQ(spin->Text(), "");
    EXPECT_EQ(changes, 0);

    Type(spin, "3");
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    // Two steps up and one down from 3.
    EXPECT_EQ(spin->Text(), "4");
}

TEST_F(SpinEditTest, PrecisionTwoShowsDecimalsAfterTypingAndLoweringMaxReports)
{
    auto *spin = Add<TKSpinEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    spin->SetPrecision(2);
    Show();
    Focus(spin);
    Type(spin, "3");
    Focus(other);
    EXPECT_EQ(spin->Text(), "3.00");
    spin->StepUp();
    EXPECT_EQ(spin->Text(), "4.00");

    TKDataSource source;
    spin->SetFieldName("HOURS");
    spin->SetDataSource(&source);
    int changes = 0;
    spin->OnChange = [&](QObject *) { ++changes; };
    // The value 4.00 is above the new limit, so it drops to 3.50 at once and is reported like a
    // change by the user.
    spin->SetMax(3.5);
    EXPECT_EQ(spin->Text(), "3.50");
    EXPECT_EQ(source.NewValues(0), "3.50");
    EXPECT_EQ(changes, 1);
    spin->SetMax(0);
    // Max 0 lifts the limit; read as a real limit it would pull 3.50 down to 0 and count a second
    // change.
    EXPECT_EQ(changes, 1);
}

TEST_F(SpinEditTest, ArrowsSplitTheButtonColumn)
{
    auto *spin = Add<TKSpinEdit>(10);
    spin->resize(80, 25);
    Show();
    const QRect up = spin->UpButton()->geometry(), down = spin->DownButton()->geometry();
    EXPECT_EQ(up.top(), 0);
    // QRect::bottom is the last row inside the rectangle, so the lower arrow starts one below it,
    // without gap or overlap.
    EXPECT_EQ(down.top(), up.bottom() + 1);
    EXPECT_GE(up.height(), down.height());
    // An odd height gives its spare pixel to the upper arrow: 25 rows split into 13 and 12.
    EXPECT_LE(up.height() - down.height(), 1);
}

using ButtonEditTest = EditorTest;

// Makes the timer's handler callable, so the test can tick by hand and need not wait for real
// time.
class TTestButton : public TKEditButton
{
public:
    using TKEditButton::RepeatTimerTick;
};

TEST_F(ButtonEditTest, RepeatClicksStartAfterTheInitialDelayThenFollowTheDelay)
{
    TTestButton button;
    button.resize(20, 20);
    button.SetRepeatClicks(true);
    int clicks = 0;
    button.OnClick = [&](QObject *) { ++clicks; };
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(button.RepeatTimer(), nullptr);
    EXPECT_TRUE(button.RepeatTimer()->isActive());
    // The press itself does not click; the first click comes with the first tick after 400 ms, and
    // that tick shortens the interval to 100.
    EXPECT_EQ(button.RepeatTimer()->interval(), 400);
    EXPECT_TRUE(button.Down());
    button.RepeatTimerTick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.RepeatTimer()->interval(), 100);
    button.RepeatTimerTick();
    EXPECT_EQ(clicks, 2);
    // Released outside the 20 by 20 button, which ends the repeating and adds no third click.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(button.RepeatTimer()->isActive());
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonEditTest, ReleasingOutsideDoesNotClick)
{
    TKEditButton button;
    button.resize(20, 20);
    int clicks = 0;
    button.OnClick = [&](QObject *) { ++clicks; };
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.Down());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // A button that does not repeat never gets a timer, even after a full click.
    EXPECT_EQ(button.RepeatTimer(), nullptr);
}

TEST_F(ButtonEditTest, TheButtonFocusesTheEditBeforeOnButtonClick)
{
    auto *edit = Add<TKButtonEdit>(10);
    auto *other = Add<TKTextEdit>(40);
    bool focusedAtClick = false;
    // Taken inside the handler, because after the click the focus would be there whichever came
    // first.
    edit->OnButtonClick = [&](QObject *) { focusedAtClick = HasFocus(edit); };
    Show();
    Focus(other);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_TRUE(focusedAtClick);

    // The button sits inside the right edge and the text stops before it.
    EXPECT_LE(edit->Button()->mapTo(edit, QPoint(edit->Button()->width(), 0)).x(), edit->width());
    EXPECT_LE(edit->EditWindow()->geometry().right(), edit->ButtonContainer()->geometry().left());
}

TEST_F(ButtonEditTest, AnEditLowerThanItsFontGrows)
{
    auto *edit = Add<TKButtonEdit>(10);
    edit->resize(100, 5);
    Show();
    // Lets any posted layout work run before the height is read.
    QCoreApplication::processEvents();
    EXPECT_GE(edit->height(), QFontMetrics(edit->Font()).height());
}

} // namespace
