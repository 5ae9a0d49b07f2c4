// The appointment book as it reads: the time column in the settings' short
// time, a whole week across the window, and appointments that share a slot
// each leading with their start time.
#include "DisplayFormatCases.h"
#include "ScheduleFixture.h"

namespace ScheduleTest {

namespace {

QList<TColumnRow> WeekOf(int AResources)
{
    QList<TColumnRow> columns;
    for (int day = 0; day < 7; ++day)
        for (int r = 0; r < AResources; ++r)
            columns.append({11 + r, Monday.addDays(day)});
    return columns;
}

} // namespace

TEST_F(ScheduleBook, TimeColumnReadsTheSettingsShortTime)
{
    for (const DisplayFormatCases::TDisplayCase &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}}, {});
        ASSERT_TRUE(f);
        EXPECT_EQ(f->grdSchedules->Cells(0, 2), c.MorningSlot); // 8:00, 8:15, 8:30
        Host.Manager->ActiveModule()->Close();
        Pump();
    }
}

// At 1920 pixels a week of one or two resources shows Monday to Sunday
// without scrolling; three resources would fall below a readable width,
// so the columns keep that width and the grid scrolls sideways.
TEST_F(ScheduleBook, AWeekFitsTheWindowUntilColumnsGetTooNarrow)
{
    const struct
    {
        int Resources;
        bool Fits;
    } cases[] = {{1, true}, {2, true}, {3, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Resources);
        TKalmoraScheduleModuleForm *f = OpenBook(WeekOf(c.Resources), {});
        ASSERT_TRUE(f);
        f->resize(1920, 1080);
        f->show();
        Pump();
        TKColumns *columns = f->grdSchedules->Columns();
        ASSERT_EQ(columns->Count(), 1 + 7 * c.Resources);
        EXPECT_TRUE(columns->GetItem(1)->Header()->GroupTitle().startsWith(QStringLiteral("Monday")));
        EXPECT_TRUE(columns->GetItem(columns->Count() - 1)->Header()->GroupTitle().startsWith(QStringLiteral("Sunday")));
        int total = 0, narrowest = 1 << 30;
        for (int i = 0; i < columns->Count(); ++i) {
            total += columns->GetItem(i)->Width();
            if (i > 0)
                narrowest = qMin(narrowest, columns->GetItem(i)->Width());
        }
        EXPECT_EQ(total <= f->grdSchedules->contentsRect().width(), c.Fits) << total;
        EXPECT_GE(narrowest, 96);
        Host.Manager->ActiveModule()->Close();
        Pump();
    }
}

TEST_F(ScheduleBook, AppointmentsSharingASlotLeadWithTheirStart)
{
    TKalmoraScheduleModuleForm *f =
        OpenBook({{11, Monday}}, {{1, 11, Monday, 540, 30}, {2, 11, Monday, 540, 30}, {3, 11, Monday, 600, 30}});
    ASSERT_TRUE(f);
    auto text = [f](int ARow) {
        TKalmoraAppointment *a = f->AppointmentAt(1, ARow);
        return a ? f->AppointmentCellText(*a, ARow) : QString();
    };
    // 9:00 is row 4 with appointment 2 on its sub-row; 10:00 is row 9
    EXPECT_EQ(text(4), QStringLiteral("9:00 AM Appt 1"));
    EXPECT_EQ(text(5), QStringLiteral("9:00 AM Appt 2"));
    EXPECT_EQ(text(9), QStringLiteral("Appt 3")); // alone in its slot
}

} // namespace ScheduleTest
