/*
 * Checks a month calendar at three levels: the date arithmetic behind its six-week grid, the
 * widget on its own, and the widget placed in a form with its month list and year editor. The
 * tests drive it with KeyDown or Qt mouse events and read back two separate states, the selected
 * date or range and the month on show, which can differ. Clicks on a day look its date up in
 * CalendarMonthInfo() and pass the index to CellRect(), so both must keep the same order.
 * Callbacks that are counted get attached after the starting date is set.
 */
#include "Calendar/OrbelCalendars.h"
#include "Graphics/OrbelPopupShadow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The grid runs 42 days from the last chosen weekday that lies before the 1st, so the 1st never
// opens it. September 2024 begins on a Sunday, and with Sunday first the grid still starts a full
// week earlier, on 25 August. December 2023 begins on a Friday and with Saturday first gets six
// leading days, 25 to 30 November.
TEST(MonthGridTest, SixWeeksFromTheFirstDayOfTheWeekWithAtLeastOneLeadingDay)
{
    struct Case
    {
        int Month, Year;
        TCalDayOfWeek First;
        QDate Begin, End;
    };
    const Case cases[] = {
        {2, 2024, dowMonday, QDate(2024, 1, 29), QDate(2024, 3, 10)},
        {9, 2024, dowSunday, QDate(2024, 8, 25), QDate(2024, 10, 5)},
        {1, 2024, dowMonday, QDate(2023, 12, 25), QDate(2024, 2, 4)},
        {12, 2023, dowSaturday, QDate(2023, 11, 25), QDate(2024, 1, 5)},
    };
    for (const Case &c : cases) {
        const QList<QDate> grid = MonthGridDates(c.Month, c.Year, c.First);
        // Stops the test on a wrong size, because first() and last() must not be called on an
        // empty list, which is what month 13 returns.
        ASSERT_EQ(grid.size(), 42);
        EXPECT_EQ(grid.first(), c.Begin) << c.Month << "/" << c.Year;
        EXPECT_EQ(grid.last(), c.End);
    }
    EXPECT_TRUE(MonthGridDates(13, 2024, dowMonday).isEmpty());
}

TEST(MonthGridTest, IsoWeekCounts)
{
    // An ISO year has 53 weeks when 1 January is a Thursday, or a Wednesday in a leap year. 2024
    // is also a leap year but begins on a Monday, so it has 52.
    EXPECT_EQ(IsoWeeksInYear(2020), 53); // leap year beginning on a Wednesday
    EXPECT_EQ(IsoWeeksInYear(2015), 53); // beginning on a Thursday
    EXPECT_EQ(IsoWeeksInYear(2024), 52);
}

// Starts each test on Wednesday 17 January 2024 with weeks beginning on Monday. OnChange is
// attached last, so FChanges counts only what the test body causes, not the SetDate in SetUp.
class CalendarTest : public ::testing::Test
{
protected:
    TKCalendar FCalendar;
    int FChanges = 0;
    void SetUp() override
    {
        FCalendar.SetFirstDayOfWeek(dowMonday);
        FCalendar.SetDate(QDate(2024, 1, 17));
        FCalendar.OnChange = [this](QObject *) { ++FChanges; };
    }
    // KeyDown sets the key to 0 once it has handled it, so a key the calendar ignores fails here
    // even when the test expects no change of date.
    void Key(int Key)
    {
        FCalendar.KeyDown(Key);
        EXPECT_EQ(Key, 0);
    }
};

TEST_F(CalendarTest, PagingBackFromJanuaryShowsDecemberAndKeepsTheDate)
{
    Key(Qt::Key_PageUp);
    EXPECT_EQ(FCalendar.CalendarMonth(), 12);
    EXPECT_EQ(FCalendar.CalendarYear(), 2023);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 17));
    EXPECT_EQ(FCalendar.StartDate(), QDate(2024, 1, 17));
    EXPECT_EQ(FChanges, 1);

    // In month kind the selection is the whole month on show. One page down and one up cancel out,
    // so the range is December 2023 although the date picked before was in January.
    FCalendar.SetKind(ckMonth);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(FCalendar.StartDate(), QDate(2023, 12, 1));
    EXPECT_EQ(FCalendar.EndDate(), QDate(2023, 12, 31));
}

TEST_F(CalendarTest, ArrowsFollowTheKind)
{
    Key(Qt::Key_Right);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 18));
    Key(Qt::Key_Down);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 25));

    FCalendar.SetKind(ckWeek);
    EXPECT_EQ(FCalendar.StartDate(), QDate(2024, 1, 22));
    EXPECT_EQ(FCalendar.EndDate(), QDate(2024, 1, 28));
    // Left keeps the date in week kind, yet the key still counts as handled. Up goes back seven
    // days, from the 25th to the 18th, and the range follows to the week from the 15th.
    Key(Qt::Key_Left);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 25));
    Key(Qt::Key_Up);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 18));
    EXPECT_EQ(FCalendar.StartDate(), QDate(2024, 1, 15));

    // Down in month kind moves only the month on show, so the date stays in January. End then
    // picks the last day of that shown month, 29 February in the leap year 2024.
    FCalendar.SetKind(ckMonth);
    Key(Qt::Key_Down);
    EXPECT_EQ(FCalendar.CalendarMonth(), 2);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 18));
    Key(Qt::Key_End);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 2, 29));
}

TEST_F(CalendarTest, WeekRangesWithTheFirstDayOfTheWeek)
{
    FCalendar.SetKind(ckWeek);
    FCalendar.SetFirstDayOfWeek(dowSunday);
    EXPECT_EQ(FCalendar.StartDate(), QDate(2024, 1, 14));
    // Week 1 of 2025 begins in the old year. The date becomes its ISO Monday, 30 December 2024,
    // even though the calendar's own weeks start on Sunday here.
    FCalendar.SetNthWeekOfYear(2025, 1);
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 12, 30));
    FCalendar.SetNthWeekOfYear(2024, 53); // 2024 has 52 weeks
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 12, 30));
}

TEST_F(CalendarTest, DateRangeStrings)
{
    // Without coMultiSelect the calendar refuses ranges. The text drops whatever both ends share:
    // one day is written in numbers, one month names the month once, and the first year appears
    // only when the years differ.
    FCalendar.SetOptions(FCalendar.Options() | coMultiSelect);
    struct Case
    {
        QDate From, To;
        const char *Text;
    };
    const Case cases[] = {
        {QDate(2024, 3, 5), QDate(2024, 3, 5), "3/5/2024"},
        {QDate(2024, 3, 4), QDate(2024, 3, 10), "Mar 4 - 10, 2024"},
        {QDate(2024, 2, 26), QDate(2024, 3, 3), "Feb 26 - Mar 3, 2024"},
        {QDate(2024, 12, 30), QDate(2025, 1, 5), "Dec 30,2024 - Jan 5, 2025"},
    };
    for (const Case &c : cases) {
        FCalendar.SetDateRange(c.From, c.To, c.From);
        EXPECT_EQ(FCalendar.DateRangeString(), QString::fromLatin1(c.Text));
    }
}

TEST_F(CalendarTest, OneDayCalendarRefusesARange)
{
    // Three different days are passed without coMultiSelect, and the date set in SetUp must
    // survive.
    FCalendar.SetDateRange(QDate(2024, 3, 5), QDate(2024, 3, 1), QDate(2024, 3, 9));
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 17));
}

TEST_F(CalendarTest, ClickOnADaySetsTheDateOnReleaseAndReportsOnce)
{
    FCalendar.show();
    const QList<QDate> &grid = FCalendar.CalendarMonthInfo();
    // The grid starts on 25 December, so 1 January is cell 7 and 10 January is cell 16. indexOf
    // gives -1 for a day outside the grid, hence the check before CellRect.
    const int cell = int(grid.indexOf(QDate(2024, 1, 10)));
    ASSERT_GE(cell, 0);
    QTest::mouseClick(&FCalendar, Qt::LeftButton, {}, FCalendar.CellRect(cell).center());
    EXPECT_EQ(FCalendar.Date(), QDate(2024, 1, 10));
    EXPECT_EQ(FChanges, 1);
    EXPECT_EQ(FCalendar.State(), 0);

    // Paging happens on the press, not the release. The button then repeats for as long as it is
    // held, and the release has to end that.
    QTest::mousePress(&FCalendar, Qt::LeftButton, {}, FCalendar.NextButtonRect().center());
    EXPECT_EQ(FCalendar.CalendarMonth(), 2);
    EXPECT_TRUE(FCalendar.IsRepeating());
    QTest::mouseRelease(&FCalendar, Qt::LeftButton, {}, FCalendar.NextButtonRect().center());
    EXPECT_FALSE(FCalendar.IsRepeating());
}

} // namespace

namespace {

TEST(PlacedCalendarTest, MonthListAndYearEditorChangeTheShownMonth)
{
    QWidget form;
    form.resize(300, 250);
    // The form owns the calendar as its Qt parent and deletes it when the test ends.
    auto *calendar = new TKCalendar(&form);
    calendar->SetDate(QDate(2024, 1, 17));
    form.show();
    QRect monthArea, yearArea;
    calendar->TitleTextRect(&monthArea, &yearArea);

    QTest::mousePress(calendar, Qt::LeftButton, {}, monthArea.center());
    TKCalendarMonthDropdownList *list = calendar->MonthDropDownList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ItemIndex(), 0);
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, monthArea.center());
    // List items count from 0 while CalendarMonth counts from 1, so item 2 is March. Picking it
    // closes the list and leaves the date alone.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(2).center());
    EXPECT_FALSE(calendar->MonthDropDownList());
    EXPECT_EQ(calendar->CalendarMonth(), 3);
    EXPECT_EQ(calendar->Date(), QDate(2024, 1, 17));

    // The areas are read again because the title now shows another month name, which may move the
    // year.
    calendar->TitleTextRect(&monthArea, &yearArea);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, yearArea.center());
    TKCalendarYearEdit *editor = calendar->YearEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("0000"));
    EXPECT_EQ(calendar->CalendarYear(), 2024);
    editor->selectAll();
    // The letter is dropped and the digits around it make 2031. selectAll comes first so that the
    // typing replaces the old text.
    QTest::keyClicks(editor, QStringLiteral("20x31"));
    EXPECT_EQ(calendar->CalendarYear(), 2031);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(calendar->CalendarYear(), 2032);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
}

TEST(PlacedCalendarTest, ScaleChangeFreesTheMonthListAndTheYearEditor)
{
    QWidget form;
    form.resize(300, 250);
    auto *calendar = new TKCalendar(&form);
    calendar->SetDate(QDate(2024, 1, 17));
    form.show();
    QRect monthArea, yearArea;
    calendar->TitleTextRect(&monthArea, &yearArea);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, yearArea.center());
    ASSERT_TRUE(calendar->YearEditor());
    calendar->OpenMonthList();
    TKCalendarMonthDropdownList *list = calendar->MonthDropDownList();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->findChild<TKPopupShadow *>()) << "the month list casts no shadow";

    // The factor is 144/96, or 1.5. Both pointers must read null afterwards, so code that holds
    // the list or editor across a scale change has to ask the calendar for them again.
    calendar->ChangeScale(144, 96);
    EXPECT_FALSE(calendar->MonthDropDownList());
    EXPECT_FALSE(calendar->YearEditor());
    // The same scale again changes nothing.
    calendar->OpenMonthList();
    calendar->ChangeScale(96, 96);
    EXPECT_TRUE(calendar->MonthDropDownList());
}

} // namespace

namespace {

// The range grows from the pressed day to the day under the pointer, and the date ends up where
// the drag ended. The whole gesture gives two selection changes but only one OnChange.
TEST(MultiSelectCalendarTest, DraggingSelectsARunOfDays)
{
    TKCalendar calendar;
    calendar.SetFirstDayOfWeek(dowMonday);
    calendar.SetDate(QDate(2024, 1, 17));
    calendar.SetOptions(calendar.Options() | coMultiSelect);
    calendar.show();
    int selectionChanges = 0, changes = 0;
    calendar.OnSelectionChange = [&](QObject *) { ++selectionChanges; };
    calendar.OnChange = [&](QObject *) { ++changes; };
    const QList<QDate> &grid = calendar.CalendarMonthInfo();
    const QPoint from = calendar.CellRect(int(grid.indexOf(QDate(2024, 1, 8)))).center();
    const QPoint to = calendar.CellRect(int(grid.indexOf(QDate(2024, 1, 11)))).center();
    QTest::mousePress(&calendar, Qt::LeftButton, {}, from);
    // A drag move names no button as its cause but carries the left button as held, so the event
    // is built that way by hand.
    QMouseEvent move(QEvent::MouseMove, to, calendar.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&calendar, &move);
    QTest::mouseRelease(&calendar, Qt::LeftButton, {}, to);
    EXPECT_EQ(calendar.StartDate(), QDate(2024, 1, 8));
    EXPECT_EQ(calendar.EndDate(), QDate(2024, 1, 11));
    EXPECT_EQ(calendar.Date(), QDate(2024, 1, 11));
    EXPECT_EQ(selectionChanges, 2);
    EXPECT_EQ(changes, 1);
}

} // namespace
