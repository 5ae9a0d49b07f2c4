/*
 * Covers date entry from text to stored value: the shorthand parser and format helpers first, then
 * the date edit and the week edit with their drop-down calendars. Typed text is read when the
 * focus leaves the edit, so the tests need an active window and a second edit to move to. Keys for
 * an open calendar go to the edit's own window. The edits keep the shown text, which follows the
 * display format or program settings, apart from AsValue(), which stays in month/day/year form.
 * The last tests repeat this under several format settings and with a bound field.
 */
#include "Calendar/OrbelCalendars.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "DB.h"
#include "DisplayFormatCases.h"
#include "Finally.h"
#include "MemTable.h"
#include "Graphics/OrbelPopupShadow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Relative days go by weeks from Monday to Sunday. From Wednesday 10 April, "next sun" is the
// 21st, the end of next week, and not the 14th; "last sun" is the 7th. Two-digit years up to the
// limit 2029 fall in this century, so 29 gives 2029 and 30 gives 1930. A missing year is taken
// from today. Months need their three-letter form before the day, and a doubled blank inside the
// text makes it invalid.
TEST(DateShorthandTest, TypedFormsOnAWednesday)
{
    const QDate today(2024, 4, 10);
    struct Case
    {
        const char *Text;
        TKDateTextKind Kind;
        QDate Date;
    };
    const Case cases[] = {
        {"next mon", dtkDate, QDate(2024, 4, 15)},
        {"next sun", dtkDate, QDate(2024, 4, 21)},
        {"last mon", dtkDate, QDate(2024, 4, 1)},
        {"last sun", dtkDate, QDate(2024, 4, 7)},
        {"tomorrow", dtkDate, QDate(2024, 4, 11)},
        {"today ", dtkDate, today},
        {"030524", dtkDate, QDate(2024, 3, 5)},
        {"03/05/24", dtkDate, QDate(2024, 3, 5)},
        {"030529", dtkDate, QDate(2029, 3, 5)},
        {"030530", dtkDate, QDate(1930, 3, 5)},
        {"03052024", dtkDate, QDate(2024, 3, 5)},
        {"jan 15", dtkDate, QDate(2024, 1, 15)},
        {"JAN 15 2023", dtkDate, QDate(2023, 1, 15)},
        {"jan 15 24", dtkDate, QDate(2024, 1, 15)},
        {"2 weeks", dtkDate, today},
        {"", dtkEmpty, QDate()},
        {"january 15", dtkInvalid, QDate()},
        {"15 jan", dtkInvalid, QDate()},
        {"next  fri", dtkInvalid, QDate()},
        {"the day after tomorrow", dtkInvalid, QDate()},
        {"feb 30", dtkInvalid, QDate()},
        {"jan 0", dtkInvalid, QDate()},
        {"13/45/2024", dtkInvalid, QDate()},
        {"next xyz", dtkInvalid, QDate()},
    };
    for (const Case &c : cases) {
        // A new null date each round, so the empty and invalid cases also show that the parser
        // leaves no date behind.
        QDate result;
        EXPECT_EQ(ParseDateShorthand(QString::fromLatin1(c.Text), today, 2029, nullptr, result), c.Kind) << c.Text;
        EXPECT_EQ(result, c.Date) << c.Text;
    }
    QDate result;
    // The callback turns a number of days into a date, and 2 weeks arrives as 14. It counts from 1
    // April here, giving the 15th; counting from today would give the 24th. With no callback, as
    // in the table above, the result is today.
    ParseDateShorthand(QStringLiteral("2 weeks"), today, 2029,
                       [](int Days, QDate &R) { R = QDate(2024, 4, 1).addDays(Days); }, result);
    EXPECT_EQ(result, QDate(2024, 4, 15));
}

TEST(DateShorthandTest, DisplayFormatsAlwaysShowFourDigitYears)
{
    EXPECT_EQ(ExpandYearFormat(QStringLiteral("M/d/yy")), QStringLiteral("M/d/yyyy"));
    EXPECT_EQ(ExpandYearFormat(QStringLiteral(" dd.MM.yy ")), QStringLiteral("dd.MM.yyyy"));
    // A format with no year gets yyyy put in front, with no separator between.
    EXPECT_EQ(ExpandYearFormat(QStringLiteral("dd.MM")), QStringLiteral("yyyydd.MM"));
    EXPECT_EQ(FormatDateText(QDate(2024, 3, 5), ExpandYearFormat(QStringLiteral("dd.MM.yy"))),
              QStringLiteral("05.03.2024"));
}

// The dialog is the Qt parent of the edits and deletes those still alive when it goes. Tests
// therefore create edits with new and do not free them unless they need to earlier.
class DateEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FForm = std::make_unique<QDialog>();
        FForm->resize(300, 200);
    }
    void TearDown() override
    {
        FForm.reset();
        // Runs deletions that were posted with deleteLater, so that no object from this test is
        // left for the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Qt gives keyboard focus only inside the active window, and reading typed text depends on
    // focus changes. Waiting here keeps tests from typing before the window is ready.
    void Show()
    {
        FForm->show();
        QApplication::setActiveWindow(FForm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }
    std::unique_ptr<QDialog> FForm;
};

TEST_F(DateEditTest, ImpossibleOrUnknownTextIsKeptAndMarked)
{
    auto *edit = new TKCalendarEdit(FForm.get());
    auto *other = new TKCalendarEdit(FForm.get());
    other->move(0, 50);
    Show();
    edit->EditWindow()->setFocus();
    QTest::keyClicks(edit->EditWindow(), QStringLiteral("feb 30"));
    // Taking the focus away makes the edit read its text. 30 February does not exist, so the text
    // stays for the user to correct while the value and date read as empty.
    other->EditWindow()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->Text(), QStringLiteral("feb 30"));
    EXPECT_FALSE(edit->IsTextValid());
    EXPECT_FALSE(edit->ValidationMessage().isEmpty());
    EXPECT_EQ(edit->AsValue(), QString());
    EXPECT_FALSE(edit->AsDate().isValid());

    // The format asks for two year digits, but the edit widens it and shows 2024. Setting a date
    // from code also clears the invalid mark, and ZeroDate() empties the text.
    edit->SetDisplayFormat(QStringLiteral("dd.MM.yy"));
    edit->SetAsDate(QDate(2024, 3, 5));
    EXPECT_EQ(edit->Text(), QStringLiteral("05.03.2024"));
    EXPECT_TRUE(edit->IsTextValid());
    edit->SetAsDate(ZeroDate());
    EXPECT_EQ(edit->Text(), QString());
}

TEST_F(DateEditTest, CalendarPicksWithEnterAndCancelsWithEscape)
{
    auto *edit = new TKCalendarEdit(FForm.get());
    Show();
    edit->EditWindow()->setFocus();
    QCoreApplication::processEvents();
    edit->SetAsDate(QDate(2024, 3, 5));
    QList<bool> closeUps;
    // Records the Cancel flag of each close-up in order. The list is cleared after each opening,
    // so it holds only what the following keys cause.
    edit->OnCloseUp = [&](QObject *, bool Cancel) { closeUps << Cancel; };

    edit->DropDown();
    ASSERT_TRUE(edit->Calendar());
    EXPECT_EQ(edit->Calendar()->Date(), QDate(2024, 3, 5));
    closeUps.clear();
    QTest::keyClick(edit->EditWindow(), Qt::Key_Right);
    QTest::keyClick(edit->EditWindow(), Qt::Key_Return);
    EXPECT_FALSE(edit->Calendar());
    EXPECT_EQ(edit->AsDate(), QDate(2024, 3, 6));
    // Enter reports two close-ups, neither cancelled, while Escape below reports a single
    // cancelled one. A handler must therefore cope with being called twice for one pick.
    EXPECT_EQ(closeUps, QList<bool>({false, false}));

    edit->DropDown();
    closeUps.clear();
    QTest::keyClick(edit->EditWindow(), Qt::Key_Right);
    QTest::keyClick(edit->EditWindow(), Qt::Key_Escape);
    EXPECT_FALSE(edit->Calendar());
    EXPECT_EQ(edit->AsDate(), QDate(2024, 3, 6));
    EXPECT_EQ(closeUps, QList<bool>({true}));

    // The handler can veto a pick by clearing Accept. Enter on 7 March then leaves the 6th in
    // place.
    edit->OnAcceptDate = [](QObject *, const QDate &, bool &Accept) { Accept = false; };
    edit->DropDown();
    QTest::keyClick(edit->EditWindow(), Qt::Key_Right);
    QTest::keyClick(edit->EditWindow(), Qt::Key_Return);
    EXPECT_EQ(edit->AsDate(), QDate(2024, 3, 6));
}

TEST_F(DateEditTest, ScaleChangeFreesAnOpenCalendarWithoutACloseUp)
{
    auto *edit = new TKCalendarEdit(FForm.get());
    Show();
    edit->SetAsDate(QDate(2024, 3, 5));
    QList<bool> closeUps;
    edit->DropDown();
    ASSERT_TRUE(edit->Calendar());
    // The drop-down calendar casts its shadow while open.
    auto *shadow = edit->Calendar()->findChild<TKPopupShadow *>();
    ASSERT_TRUE(shadow);
    QApplication::processEvents();
    EXPECT_TRUE(shadow->isVisible());
    // The shadow has the size of the calendar's frame, moved right and down by its own Size(), so
    // it shows along two edges.
    EXPECT_EQ(shadow->geometry(), edit->Calendar()->frameGeometry().translated(shadow->Size(), shadow->Size()));
    // Attached after the opening, so an entry in the list could only come from the scale change,
    // which must free the calendar silently and keep the date.
    edit->OnCloseUp = [&](QObject *, bool Cancel) { closeUps << Cancel; };
    edit->ChangeScale(120, 96);
    EXPECT_FALSE(edit->Calendar());
    EXPECT_FALSE(edit->IsDropdown());
    EXPECT_TRUE(closeUps.isEmpty());
    EXPECT_EQ(edit->AsDate(), QDate(2024, 3, 5));
    // The next opening makes a new calendar.
    edit->DropDown();
    EXPECT_TRUE(edit->Calendar());
}

// Leaving the edit frees an open calendar without a close-up; the edit then
// no longer reads as dropped down (a screen holds its refreshes while one is).
TEST_F(DateEditTest, LeavingFreesTheCalendarAndTheEditNoLongerReadsDroppedDown)
{
    auto *edit = new TKCalendarEdit(FForm.get());
    auto *other = new TKCalendarEdit(FForm.get());
    other->move(0, 50);
    Show();
    edit->EditWindow()->setFocus();
    QCoreApplication::processEvents();
    QList<bool> closeUps;
    edit->DropDown();
    ASSERT_TRUE(edit->IsDropdown());
    edit->OnCloseUp = [&](QObject *, bool Cancel) { closeUps << Cancel; };
    // Only the focus moves; no key or click closes the calendar. The calendar has to be gone and
    // IsDropdown() false by the time pending events have run.
    other->EditWindow()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(edit->Calendar());
    EXPECT_FALSE(edit->IsDropdown());
    EXPECT_TRUE(closeUps.isEmpty());
}

TEST_F(DateEditTest, WeekEditShowsTheWeekOfItsDate)
{
    auto *edit = new TKWeekCalendarEdit(FForm.get());
    EXPECT_EQ(edit->AsValue(), QString());
    // 1 January 2025 is a Wednesday, so the week from Monday spans two years and both are written
    // out. Day number 1 means Sunday and 2 means Monday; changing it redraws the text at once,
    // moving the week to 29 December.
    edit->SetAsValue(QStringLiteral("1/1/2025"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Dec 30,2024-Jan 5,2025"));
    edit->SetFirstDayOfWeek(1);
    EXPECT_EQ(edit->Text(), QStringLiteral("Dec 29,2024-Jan 4,2025"));
    EXPECT_EQ(edit->FirstDateOfWeek(), QDate(2024, 12, 29));
    edit->SetFirstDayOfWeek(2);
    edit->SetAsValue(QStringLiteral("3/6/2024"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Mar 4-10,2024"));
    edit->SetAsValue(QStringLiteral("2/28/2024"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Feb 26-Mar 3,2024"));
    // The value stays the date that was set, Wednesday 28 February, and is not moved to the first
    // day of its week.
    EXPECT_EQ(edit->AsValue(), QStringLiteral("2/28/2024"));
}

TEST_F(DateEditTest, WeekEditNamesMonthsByTheFormatSettings)
{
    // DateFormatSettings() hands out shared settings by reference. A copy is put back when the
    // scope ends, also after an early return, or later tests would see the changed names. The
    // names count from 0, so index 1 is February.
    const TKDateFormatSettings kept = DateFormatSettings();
    const TFinally restore([&] { DateFormatSettings() = kept; });
    DateFormatSettings().ShortMonthNames[1] = QStringLiteral("Feb.");
    DateFormatSettings().ShortMonthNames[2] = QStringLiteral("M\u00e4rz");
    auto *edit = new TKWeekCalendarEdit(FForm.get());
    edit->SetFirstDayOfWeek(2);
    edit->SetAsValue(QStringLiteral("2/28/2024"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Feb. 26-M\u00e4rz 3,2024"));
}

} // namespace

namespace {

TEST_F(DateEditTest, WeekEditOpensAtItsWeekAndTakesThePickedWeek)
{
    auto *edit = new TKWeekCalendarEdit(FForm.get());
    Show();
    edit->EditWindow()->setFocus();
    QCoreApplication::processEvents();
    // With no value the calendar opens at the current day. A second DropDown closes it again.
    edit->DropDown();
    ASSERT_TRUE(edit->Calendar());
    EXPECT_EQ(edit->Calendar()->Date(), QDate::currentDate());
    edit->DropDown();
    EXPECT_FALSE(edit->Calendar());

    edit->SetAsValue(QStringLiteral("3/6/2024"));
    edit->DropDown();
    ASSERT_TRUE(edit->Calendar());
    EXPECT_EQ(edit->Calendar()->Kind(), ckWeek);
    EXPECT_EQ(edit->Calendar()->StartDate(), QDate(2024, 3, 4));
    // Down moves one week, from 6 to 13 March. The edit shows the whole week of 11 to 17 March but
    // stores the 13th, which keeps the weekday of the old value.
    QTest::keyClick(edit->EditWindow(), Qt::Key_Down);
    QTest::keyClick(edit->EditWindow(), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("Mar 11-17,2024"));
    EXPECT_EQ(edit->AsValue(), QStringLiteral("3/13/2024"));
    // Typing changes nothing.
    QTest::keyClicks(edit->EditWindow(), QStringLiteral("abc"));
    QTest::keyClick(edit->EditWindow(), Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), QStringLiteral("Mar 11-17,2024"));
}

} // namespace

namespace {

TEST_F(DateEditTest, NoEntryRefusesTypingButTakesAPickedDay)
{
    auto *edit = new TKCalendarEdit(FForm.get());
    edit->SetNoEntry(true);
    Show();
    edit->EditWindow()->setFocus();
    QCoreApplication::processEvents();
    // The word would be read as a date in an ordinary edit, so an empty text shows that the typing
    // itself was refused.
    QTest::keyClicks(edit->EditWindow(), QStringLiteral("today"));
    EXPECT_EQ(edit->Text(), QString());

    edit->SetAsDate(QDate(2024, 3, 5));
    // Goes through the button, because with typing refused the mouse must still be able to open
    // the calendar and pick a day.
    QTest::mousePress(edit->Button(), Qt::LeftButton);
    QTest::mouseRelease(edit->Button(), Qt::LeftButton);
    TKCustomDropdownCalendar *calendar = edit->Calendar();
    ASSERT_TRUE(calendar);
    const int cell = int(calendar->CalendarMonthInfo().indexOf(QDate(2024, 3, 20)));
    // The click picks the day and closes the calendar, so the local pointer must not be used after
    // it. The checks ask the edit instead.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->CellRect(cell).center());
    EXPECT_FALSE(edit->Calendar());
    EXPECT_EQ(edit->AsDate(), QDate(2024, 3, 20));
    EXPECT_EQ(edit->SelectedDate(), QDate(2024, 3, 20));
}

} // namespace

namespace DateEditFormatsLocal {

using DisplayFormatCases::TDisplayCase;

// Under each of the program's format settings a date edit shows and reads
// typed dates in the settings' short date, while its value, which datasets
// and grids store, stays the same date.
TEST_F(DateEditTest, DateEditShowsAndReadsTheProgramsShortDateAndKeepsTheValue)
{
    const QDate day = DisplayFormatCases::Sample.date();
    for (const TDisplayCase &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        // Must exist before the edits are created and lives to the end of the round, so creation,
        // display and typing all happen under the same settings.
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        auto *edit = new TKCalendarEdit(FForm.get());
        auto *other = new TKCalendarEdit(FForm.get());
        other->move(0, 50);
        Show();
        // The value as datasets hand it over, with a time part or in ISO form.
        for (const char *value : {"3/5/2026", "03/05/2026", "3/5/2026 10:30:00 AM", "2026-03-05", "2026-03-05T10:30:00"}) {
            edit->SetAsValue(QString::fromLatin1(value));
            EXPECT_EQ(edit->Text(), c.Date) << value;
            EXPECT_EQ(edit->SelectedDate(), day) << value;
            EXPECT_EQ(edit->AsDate(), day) << value;
            EXPECT_EQ(edit->AsValue(), QStringLiteral("3/5/2026")) << value;
        }
        // Clears the text first, so the next check cannot pass on what the loop above left.
        edit->SetAsValue(QString());
        edit->SetAsDate(day);
        EXPECT_EQ(edit->Text(), c.Date);

        // Typed as the screens show it, or as its digits, the bound field gets the same day.
        const QString digits = c.Settings.ShortDateFormat.startsWith(u'd') ? QStringLiteral("05032026")
                                                                            : QStringLiteral("03052026");
        for (const QString &typed : {c.Date, digits}) {
            SCOPED_TRACE(typed.toStdString());
            TMemTable table;
            table.FieldDefs().Add(QStringLiteral("VISIT"), ftDate);
            table.CreateDataSet();
            // Gives the table one posted row with no date, so the field can get its day only
            // through the edit.
            table.Append();
            table.Post();
            TKDataSource source;
            source.SetDataSet(&table);
            edit->SetDataSource(&source);
            edit->SetFieldName(QStringLiteral("VISIT"));
            edit->SetAsValue(QString());
            edit->EditWindow()->setFocus();
            QTest::keyClicks(edit->EditWindow(), typed);
            // Leaving the edit reads the typed text, and ApplyChanges below then carries the date
            // into the field. The order matters, since before the focus change there is only text.
            other->EditWindow()->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(edit->Text(), c.Date);
            EXPECT_EQ(edit->AsDate(), day);
            source.ApplyChanges();
            EXPECT_EQ(table.FieldByName(QStringLiteral("VISIT"))->AsDateTime().date(), day);
            // The table and source end with this round of the loop but the edit is used again, so
            // it must let go of the source first.
            edit->SetDataSource(nullptr);
            edit->SetAsValue(QString());
        }
        // Deleted here, not left to the form, so the next round builds new edits under its own
        // settings and no old ones stay on the form.
        delete edit;
        delete other;
    }
}

// The calendar's locale default column follows the settings' first day.
TEST(CalendarFirstDayTest, LocaleDefaultStartsTheWeekOnTheSettingsFirstDay)
{
    for (const TDisplayCase &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        // February 2024 began on a Thursday.
        const QList<QDate> cells = MonthGridDates(2, 2024, dowLocaleDefault);
        ASSERT_EQ(cells.size(), 42);
        // QDate and Qt::DayOfWeek both count Monday as 1 and Sunday as 7, so the numbers compare
        // directly. With Sunday first the grid begins on 28 January, one day before the Monday
        // grid.
        EXPECT_EQ(cells.first().dayOfWeek(), int(c.Settings.FirstDayOfWeek));
        EXPECT_EQ(cells.first(), c.Settings.FirstDayOfWeek == Qt::Monday ? QDate(2024, 1, 29) : QDate(2024, 1, 28));
    }
}

} // namespace DateEditFormatsLocal
