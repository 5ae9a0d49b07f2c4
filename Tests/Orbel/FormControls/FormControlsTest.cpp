/*
 * Drives form controls with synthesized mouse and key events, direct property calls and data
 * source messages, then checks their state, geometry, event counts and what they report back. The
 * fixture gives each test its own dialog. Tests that depend on focus or visibility finish setting
 * up their controls and then show the dialog, because Qt gives keyboard focus only within an
 * active window. Values travel both ways: Push imitates a source writing to a control, while a
 * bound TKCustomDataSource collects the changes a control makes.
 */
#include "DataSource/OrbelDBVersionControl.h"
#include "FormControls/OrbelButtons.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelGroupBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelPanel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "Messages.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <QVBoxLayout>

namespace {

class FormControlsTest : public ::testing::Test
{
protected:
    // Googletest builds a new fixture object for each test, so no control, focus or size carries
    // over from one test to the next.
    void SetUp() override
    {
        FForm = std::make_unique<QDialog>();
        FForm->resize(420, 320);
    }
    // Call this after the controls are set up. The wait is needed because activation arrives
    // through the event loop, and focus checks made before it would fail. A failed assertion
    // returns from this helper alone, so a caller that must stop as well wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void Show()
    {
        FForm->show();
        FForm->activateWindow();
        QApplication::setActiveWindow(FForm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }
    // A two-choice group ("Never" N, "Every" Y) bound to FREQ of the source,
    // on the shown form.
    void ShowFrequencyGroup(TKRadioGroup &AGroup, TKCustomDataSource &ASource)
    {
        AGroup.resize(200, 90);
        // Each line is a caption and a value joined by an equals sign. The group shows the
        // caption, while AsValue and the data source use the value.
        AGroup.Items().Add("Never=N");
        AGroup.Items().Add("Every=Y");
        AGroup.SetFieldName("FREQ");
        AGroup.SetDataSource(&ASource);
        AGroup.Loaded();
        Show();
    }
    // A value pushed by a data source, as its Refresh sends it.
    static void Push(QWidget *Control, int Msg, const QString &Tag, const QString &Value)
    {
        // An empty tag or value is sent as an invalid QVariant, so a test cannot push an empty
        // string as distinct from no value. A message without a tag still reaches a control that
        // has a field name, as the check box test relies on.
        SendMessage(Control, Msg, 0, 0, Tag.isEmpty() ? QVariant() : QVariant(Tag),
                    Value.isEmpty() ? QVariant() : QVariant(Value));
    }
    // Owns the dialog and, through Qt parenting, the controls created with new. Controls declared
    // as locals in a test are destroyed when its body ends, before this member, and detach
    // themselves from the dialog, so nothing is deleted twice.
    std::unique_ptr<QDialog> FForm;
};

// ---- control label --------------------------------------------------------------------

TEST_F(FormControlsTest, ControlLabelShowsCaptionWithoutOneTrailingColon)
{
    TKControlLabel label(FForm.get());
    // The doubled colon shows that a single one is removed: "Name::" keeps its first colon.
    const struct { const char *caption, *shown; } cases[] = {{"Name:", "Name"}, {"Name::", "Name:"}, {"Name", "Name"}};
    for (const auto &c : cases) {
        label.SetCaption(c.caption);
        EXPECT_EQ(label.DisplayText(), c.shown) << c.caption;
    }
}

TEST_F(FormControlsTest, ControlLabelFollowsItsControlAndTakesItAlong)
{
    auto *edit = new TKTextEdit(FForm.get());
    edit->setGeometry(150, 40, 120, 21);
    auto *label = new TKControlLabel(FForm.get());
    label->SetSpacing(4);
    label->SetAutoSize(true);
    label->SetFocusControl(edit);
    Show();
    // The label sits to the left of the edit, separated by the spacing: 150 - 96 - 4 gives x = 50.
    // It keeps its own width of 96 and takes the top and height of the edit.
    EXPECT_EQ(label->geometry(), QRect(150 - 96 - 4, 40, 96, 21));

    // Changes position and height together, so the label must follow both: its x becomes 60 and
    // its height 25.
    edit->setGeometry(160, 80, 120, 25);
    EXPECT_EQ(label->geometry(), QRect(160 - 96 - 4, 80, 96, 25));

    // Moving the label moves the control, and nothing bounces back.
    label->move(20, 120);
    // The reverse of the earlier sum: 20 + 96 + 4 puts the edit at x = 120. The label's own
    // position is checked next, because each of the two moves the other and an unguarded pair
    // could shift the label again.
    EXPECT_EQ(edit->pos(), QPoint(20 + 96 + 4, 120));
    EXPECT_EQ(label->pos(), QPoint(20, 120));

    // Above the control, the label takes the edit's left and width and keeps its height of 25, so
    // its top is 120 - 25 - 4 = 91. The edit stays where it is.
    label->SetPosition(TKLabelPosition::klpTop);
    EXPECT_EQ(label->geometry(), QRect(120, 120 - 25 - 4, 120, 25));
}

TEST_F(FormControlsTest, ControlLabelFollowsVisibilityEnabledStateAndFocus)
{
    auto *edit = new TKTextEdit(FForm.get());
    auto *other = new TKTextEdit(FForm.get());
    edit->move(120, 10);
    other->move(120, 60);
    // Hidden explicitly before the form is shown, since showing a parent leaves explicitly hidden
    // children hidden.
    edit->hide();
    auto *label = new TKControlLabel(FForm.get());
    label->SetFocusControl(edit);
    Show();
    EXPECT_FALSE(label->isVisible()) << "binding a hidden control hides the label at once";
    edit->show();
    EXPECT_TRUE(label->isVisible());
    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(label->isEnabled());
    edit->hide();
    EXPECT_FALSE(label->isVisible());
    edit->show();

    // A click on the label focuses the edit (whose inner window takes it).
    other->setFocus();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(label->ControlFocused());

    // The label outlives its control here and must drop its pointer, or later use would reach a
    // deleted widget.
    delete edit;
    EXPECT_EQ(label->FocusControl(), nullptr);
}

// ---- check box ----------------------------------------------------------------------------

TEST_F(FormControlsTest, ReadOnlyCheckBoxIgnoresTheUserButTakesPushedValues)
{
    auto *box = new TKCheckBox(FForm.get());
    box->resize(120, 17);
    box->SetFieldName("ACTIVE");
    int clicks = 0, changes = 0;
    // OnClick and OnChange are counted apart because read-only blocks the change but not the
    // click.
    box->OnClick = [&](QObject *) { ++clicks; };
    box->OnChange = [&](QObject *) { ++changes; };
    box->SetReadOnly(true);
    Show();
    box->setFocus();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::keyClick(box, Qt::Key_Space);
    QTest::keyClick(box, Qt::Key_Return);
    // Read-only refuses a change made by code as well as one made by the user. The three clicks
    // counted below are the mouse, Space and Return.
    box->SetChecked(true);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 3) << "OnClick still fires";
    EXPECT_EQ(changes, 0);

    // CheckBoxTrueString is shared by all check boxes, so it is saved here and put back at the end
    // for the tests that follow.
    const QString saved = CheckBoxTrueString;
    CheckBoxTrueString = "Y";
    // Both the field name and the value match without regard to case: "active" finds ACTIVE and
    // "y" equals "Y". A pushed value gets past read-only and does fire OnChange.
    Push(box, CM_DATASOURCEVALUE, "active", "y");
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(changes, 1);
    Push(box, CM_DATASOURCEVALUE, "active", "y");
    EXPECT_EQ(changes, 1) << "a push of the state it has fires nothing";
    // A change from another control goes through Checked, which read-only refuses.
    Push(box, CM_DATASOURCECHANGE, "", "N");
    EXPECT_TRUE(box->Checked());
    // Whatever differs from the true string clears the box, even "True" while that string is "Y".
    // Each round first checks the box again, which needs read-only off, so that a push with no
    // effect would be noticed.
    for (const char *v : {"N", "", "Yes", "True"}) {
        box->SetReadOnly(false);
        box->SetChecked(true);
        Push(box, CM_DATASOURCEVALUE, "", v);
        EXPECT_FALSE(box->Checked()) << v;
    }
    // The loop left the box cleared, so a push wrongly taken from another field would show as
    // checked.
    Push(box, CM_DATASOURCEVALUE, "OTHER", "Y");
    EXPECT_FALSE(box->Checked());
    CheckBoxTrueString = saved;
}

// A click's handler sees the new state already told: a screen that saves in
// it saves what the box shows.
TEST_F(FormControlsTest, ACheckBoxTellsItsChangeBeforeItsClickHandlerRuns)
{
    auto *box = new TKCheckBox(FForm.get());
    box->resize(120, 17);
    QStringList order;
    box->OnChange = [&](QObject *) { order << QStringLiteral("change"); };
    box->OnClick = [&](QObject *) { order << (box->Checked() ? QStringLiteral("click on") : QStringLiteral("click off")); };
    Show();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::keyClick(box, Qt::Key_Space);
    // The mouse click turns the box on and Space turns it off, each giving a change followed by a
    // click.
    EXPECT_EQ(order, (QStringList{"change", "click on", "change", "click off"}));
}

TEST_F(FormControlsTest, CheckBoxDoubleClickTogglesTwiceAndArrowsNeverChangeIt)
{
    auto *box = new TKCheckBox(FForm.get());
    box->resize(120, 17);
    Show();
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    // mouseDClick sends press, release, double-click, release.
    EXPECT_FALSE(box->Checked());
    // Checks the box before the arrow keys are sent, so that an arrow that toggled it would be
    // seen.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(box->Checked());
    box->setFocus();
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(box, k);
    EXPECT_TRUE(box->Checked());
}

TEST_F(FormControlsTest, CheckBoxReportsTrueAndFalseStringsToItsDataSource)
{
    TKCustomDataSource source;
    auto *box = new TKCheckBox(FForm.get());
    box->SetFieldName("ACTIVE");
    box->SetDataSource(&source);
    box->SetChecked(true);
    // Changes holds lines of the form FIELD=value, trimmed here of the surrounding line break.
    // After the second change the text has one line again, so a later value replaces the earlier
    // one for the same field.
    EXPECT_EQ(source.Changes().trimmed(), "ACTIVE=" + CheckBoxTrueString);
    box->SetChecked(false);
    EXPECT_EQ(source.Changes().trimmed(), "ACTIVE=" + CheckBoxFalseString);
}

// A form shrunk below its content: the layout keeps each box's caption whole,
// a changed caption asks for its new room, and a word-breaking caption may
// narrow down to its longest word.
TEST_F(FormControlsTest, CheckBoxInALayoutKeepsRoomForItsWholeCaption)
{
    auto *column = new QVBoxLayout(FForm.get());
    auto *box = new TKCheckBox(FForm.get());
    box->SetCaption(QStringLiteral("Preferred?"));
    auto *wrapping = new TKCheckBox(FForm.get());
    wrapping->SetWordBreak(true);
    wrapping->SetCaption(QStringLiteral("Do not count as available time"));
    column->addWidget(box);
    column->addWidget(wrapping);
    column->addWidget(new QLineEdit(FForm.get()), 1);
    // Far smaller than the content, so the widths measured below come from the minimum sizes the
    // layout enforces and not from spare room.
    FForm->resize(20, 20);
    FForm->show();
    QApplication::processEvents();
    const QFontMetrics fm = box->fontMetrics();
    // The width a caption needs: the check square, a gap of 4 pixels and the text in the box's
    // font.
    const auto need = [&](const QString &AText) { return box->CheckBoxSize() + 4 + fm.horizontalAdvance(AText); };
    EXPECT_GE(box->width(), need(QStringLiteral("Preferred?")));
    EXPECT_GE(box->height(), fm.height());
    box->SetCaption(QStringLiteral("Preferred middle name, shown on every letter"));
    // A new caption reaches the layout through a posted event, so the width is right only after
    // events are processed.
    QApplication::processEvents();
    EXPECT_GE(box->width(), need(QStringLiteral("Preferred middle name, shown on every letter")));
    // The word-breaking box must fit "available", its longest word, yet ask for less than the
    // whole sentence on one line.
    EXPECT_GE(wrapping->minimumSizeHint().width(), need(QStringLiteral("available")));
    EXPECT_LT(wrapping->minimumSizeHint().width(), need(QStringLiteral("Do not count as available time")));
}

// ---- group boxes -----------------------------------------------------------------------

TEST_F(FormControlsTest, ToplineGroupBoxReservesTheCaptionHeightEvenWithoutCaption)
{
    TKGroupBox box(FForm.get());
    box.SetStyle(kgbTopline);
    // The caption band is the font height plus one: a font 15 pixels high reserves 16, and the
    // group bar style below then starts its client area at 16 + 8 = 24.
    const int ch = QFontMetrics(box.Font()).height() + 1;
    EXPECT_EQ(box.ClientRect().top(), ch);
    EXPECT_EQ(box.contentsRect().top(), ch);
    box.SetStyle(kgbGroupBar);
    EXPECT_EQ(box.ClientRect(), box.rect().adjusted(1, ch + 8, -1, -1));
    box.SetStyle(kgbNone);
    EXPECT_EQ(box.ClientRect(), box.rect());
}

TEST_F(FormControlsTest, DisablingAllChildrenRestoresOnlyThoseThatWereEnabled)
{
    TKGroupBox box(FForm.get());
    box.SetDisableAllChild(true);
    auto *a = new QWidget(&box);
    auto *b = new QWidget(&box);
    // Disabled on its own before the box is, so enabling the box again must tell it from its
    // sibling, which was disabled only along with the box.
    b->setEnabled(false);
    box.setEnabled(false);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    box.setEnabled(true);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
}

// ---- radio group -----------------------------------------------------------------------

TEST_F(FormControlsTest, RadioGroupChoosesByValueWithoutRegardToCase)
{
    TKRadioGroup group(FForm.get());
    group.Items().Add("Never=N");
    group.Items().Add("Every=Y");
    group.Loaded();
    ASSERT_EQ(group.ButtonCount(), 2);
    group.SetAsValue("y");
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.GetButtons(1)->isChecked());
    EXPECT_FALSE(group.GetButtons(0)->isChecked());
    // The value comes back as the item spells it, not as it was passed in: "y" was set and "Y" is
    // read.
    EXPECT_EQ(group.AsValue(), "Y");
    // A value no item has clears the choice: the index becomes -1, no button stays checked and
    // AsValue is empty.
    group.SetAsValue("X");
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_FALSE(group.GetButtons(1)->isChecked());
    EXPECT_EQ(group.AsValue(), "");
}

TEST_F(FormControlsTest, RadioGroupClampsColumnsAndItemIndex)
{
    TKRadioGroup group(FForm.get());
    for (const char *l : {"A=1", "B=2", "C=3"})
        group.Items().Add(l);
    // Column counts are held between 1 and 16, so 0 reads back as 1 and 20 as 16.
    const struct { int set, read; } columns[] = {{0, 1}, {20, 16}, {3, 3}};
    for (const auto &c : columns) {
        group.SetColumns(c.set);
        EXPECT_EQ(group.Columns(), c.read) << c.set;
    }
    // With three items, an index past the end becomes the last one, 2, and a negative index
    // becomes -1, meaning no choice.
    group.SetItemIndex(10);
    EXPECT_EQ(group.ItemIndex(), 2);
    group.SetItemIndex(-5);
    EXPECT_EQ(group.ItemIndex(), -1);
    // The two accessors treat a bad index differently: GetButtons throws, while GetButtonEnabled
    // answers false.
    EXPECT_THROW(group.GetButtons(3), EListError);
    EXPECT_FALSE(group.GetButtonEnabled(7));

    int changes = 0;
    group.OnChange = [&](QObject *) { ++changes; };
    group.SetItemIndex(2);
    EXPECT_EQ(changes, 1);
    group.Items().Delete(2);
    EXPECT_EQ(group.ItemIndex(), 1) << "moves to the last line";
    EXPECT_EQ(changes, 1) << "without OnChange";
}

TEST_F(FormControlsTest, ReadOnlyRadioGroupKeepsTheUsersHandsOff)
{
    TKCustomDataSource source;
    TKRadioGroup group(FForm.get());
    ASSERT_NO_FATAL_FAILURE(ShowFrequencyGroup(group, source));
    group.SetReadOnly(true);
    int changes = 0;
    group.OnChange = [&](QObject *) { ++changes; };
    QTest::mouseClick(group.GetButtons(1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_FALSE(group.GetButtons(1)->isChecked());

    // Unlike the check box, a read-only group accepts an index set by code and reports it to the
    // source, but without firing OnChange.
    group.SetItemIndex(0);
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(source.Changes().trimmed(), "FREQ=N");

    Push(&group, CM_DATASOURCEVALUE, "OTHER", "Y");
    EXPECT_EQ(group.ItemIndex(), 0);
    // A push for the group's own field gets past read-only and leaves OnChange silent, so the
    // count of 1 at the end belongs to the later click.
    Push(&group, CM_DATASOURCEVALUE, "freq", "y");
    EXPECT_EQ(group.ItemIndex(), 1);

    group.SetReadOnly(false);
    QTest::mouseClick(group.GetButtons(0), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(changes, 1);
}

// A click on the button already checked changes nothing: no change, click or
// data-source notice.
TEST_F(FormControlsTest, ClickingTheCheckedRadioButtonFiresNothing)
{
    // Declared before the group so that it is destroyed after it, and the group's pointer to it
    // stays valid throughout.
    TKCustomDataSource source;
    TKRadioGroup group(FForm.get());
    ASSERT_NO_FATAL_FAILURE(ShowFrequencyGroup(group, source));
    int changes = 0, clicks = 0;
    group.OnChange = [&](QObject *) { ++changes; };
    group.OnClick = [&](QObject *) { ++clicks; };
    QTest::mouseClick(group.GetButtons(1), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(group.ItemIndex(), 1);
    // The first click has already been reported, so the text is kept for comparison instead of
    // being expected empty.
    const QString reported = source.Changes();
    QTest::mouseClick(group.GetButtons(1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(source.Changes(), reported);
}

// A data source made read-only passes it to every bound control that has the
// switch, radio groups included.
TEST_F(FormControlsTest, AReadOnlyDataSourceMakesItsRadioGroupReadOnly)
{
    TKCustomDataSource source;
    TKRadioGroup group(FForm.get());
    ASSERT_NO_FATAL_FAILURE(ShowFrequencyGroup(group, source));
    source.SetReadOnly(true);
    EXPECT_TRUE(group.ReadOnly());
    QTest::mouseClick(group.GetButtons(1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(group.ItemIndex(), -1);
    // The refused click must leave no trace in the source either, or it would count an edit that
    // no control shows.
    EXPECT_EQ(source.ChangeCount(), 0);
    source.SetReadOnly(false);
    EXPECT_FALSE(group.ReadOnly());
}

// The arrow keys move among the buttons of the group and choose the one they
// reach, round the ends and past disabled buttons, as in any radio group;
// a read-only group lets the focus move but keeps its choice.
TEST_F(FormControlsTest, ArrowKeysMoveTheChoiceAmongTheButtonsOfTheGroup)
{
    TKRadioGroup group(FForm.get());
    group.resize(200, 110);
    for (const char *line : {"Never=N", "Daily=D", "Weekly=W", "Monthly=M"})
        group.Items().Add(line);
    group.Loaded();
    // Disables Weekly, index 2, which lies in the path of both directions.
    group.SetButtonEnabled(2, false);
    Show();
    int changes = 0;
    group.OnChange = [&](QObject *) { ++changes; };
    QTest::mouseClick(group.GetButtons(0), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(group.ItemIndex(), 0);
    struct TStep
    {
        Qt::Key Key;
        int Index;
    };
    // Down and Right step forward, Up and Left step back. From 0: Down reaches 1, Right skips 2 to
    // 3, Down wraps to 0, Up wraps back to 3 and Left skips 2 to 1.
    for (const TStep &step : {TStep{Qt::Key_Down, 1}, TStep{Qt::Key_Right, 3}, TStep{Qt::Key_Down, 0},
                              TStep{Qt::Key_Up, 3}, TStep{Qt::Key_Left, 1}}) {
        // Sent to whichever button has the focus, since each step moves it.
        QTest::keyClick(QApplication::focusWidget(), step.Key);
        EXPECT_EQ(group.ItemIndex(), step.Index) << step.Key;
        EXPECT_EQ(QApplication::focusWidget(), group.GetButtons(step.Index)) << step.Key;
    }
    // The opening click and five key steps each changed the choice once.
    EXPECT_EQ(changes, 6);
    group.SetReadOnly(true);
    // From 1 the focus skips the disabled button and lands on 3, while the index and the checked
    // button stay at 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), group.GetButtons(3));
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.GetButtons(1)->isChecked());
    EXPECT_FALSE(group.GetButtons(3)->isChecked());
}

TEST_F(FormControlsTest, RadioGroupBlockAlignmentCentresEachButtonInItsShare)
{
    TKRadioGroup group(FForm.get());
    group.resize(200, 120);
    for (const char *l : {"A=1", "B=2", "C=3", "D=4", "E=5"})
        group.Items().Add(l);
    group.SetColumns(2);
    group.SetButtonAlignment(kraBlock);
    const QRect c = group.ClientRect();
    // Five buttons in two columns need three rows. A sixth of the usable height is the middle of
    // the first row, and the button's top lies 10 above it: a client height of 100 gives 96 / 6 -
    // 10 = 6 below the client top.
    const int expected = c.top() + (c.height() - 4) / 6 - 10;
    EXPECT_EQ(group.GetButtons(0)->y(), expected);
    // Buttons fill a column downwards before starting the next, so 0 to 2 stand on the left and
    // button 3 heads the second column, level with button 0.
    EXPECT_EQ(group.GetButtons(3)->y(), expected);
    EXPECT_GT(group.GetButtons(3)->x(), group.GetButtons(0)->x());
}

// ---- panel and buttons -----------------------------------------------------------------

TEST_F(FormControlsTest, PanelKeepsChildrenInsideItsBorderSides)
{
    TKPanel panel(FForm.get());
    panel.resize(100, 40);
    panel.SetBorders(Sides::Bottom);
    // Only the bottom side has a border, so the height loses one pixel and the width none. With a
    // bevel width of 0 even that side takes no room.
    EXPECT_EQ(panel.contentsRect(), QRect(0, 0, 100, 39));
    panel.SetBevelWidth(0);
    EXPECT_EQ(panel.contentsRect(), QRect(0, 0, 100, 40));
}

// SetFocus goes to the panel's first focusable child, never past the panel to
// the form's next control.
TEST_F(FormControlsTest, PanelSetFocusStaysInsideThePanel)
{
    // This edit and the one created last surround the panels in tab order, so focus that slipped
    // out of a panel would have somewhere to land.
    new QLineEdit(FForm.get());
    auto *panel = new TKPanel(FForm.get());
    auto *inner = new QLineEdit(panel);
    auto *empty = new TKPanel(FForm.get());
    empty->move(0, 100);
    new QLineEdit(FForm.get());
    Show();
    panel->SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), inner);
    // With no child to take it, the focus stays on the panel itself.
    empty->SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), empty);
}

TEST_F(FormControlsTest, ShadingRoutinesWorkPerChannelAndKeepTheTopByte)
{
    // Darkening by 50 halves each channel: 200, 100 and 60 become 100, 50 and 30.
    EXPECT_EQ(DarkenColor(0x00C8643C, 50), 0x0064321E);
    // Lightening moves each channel half of the way to 255, with halves ending up rounded upwards:
    // 200 + 27.5 gives 228, 100 + 77.5 gives 178 and 60 + 97.5 gives 158.
    EXPECT_EQ(LightenColor(0x00C8643C, 50), 0x00E4B29E);
    EXPECT_EQ(DarkenColor(clWhite, 0), clWhite);
}

TEST_F(FormControlsTest, GlassButtonsOfOneGroupAreExclusive)
{
    // The buttons have a parent of their own that is not shown, since these clicks are sent
    // straight to the widgets and need no focus.
    QWidget parent;
    auto *a = new TKGlassButton(&parent);
    auto *b = new TKGlassButton(&parent);
    auto *other = new TKGlassButton(&parent);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    // Selected in another group beforehand, to show that choosing in group 1 leaves group 2 alone.
    other->SetSelected(true);
    int clicks = 0;
    a->OnClick = [&](QObject *) { ++clicks; };
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Selected());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(other->Selected());
    QTest::mouseClick(a, Qt::LeftButton);
    // A second click on the selected button neither clears it nor goes unheard: OnClick fires
    // again, making three for this button.
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(a->Selected());
}

} // namespace
