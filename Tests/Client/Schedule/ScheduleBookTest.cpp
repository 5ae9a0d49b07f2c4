// The appointment book without a server: the rows of a location's day,
// placing overlapping appointments on sub-rows, the push message's rules,
// the option bar's location line, navigation, the pop-up captions, the
// icons of an appointment and the painted current time and unavailable time.
#include "ScheduleFixture.h"

#include "Calendar/OrbelCalendars.h"

#include "Colors.h"
#include "Grid/OrbelRenders.h"
#include "KalmoraAppTransportClient.h"
#include "ListControls/OrbelComboBox.h"
#include "Messages.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "StringList.h"

#include <QImage>
#include <algorithm>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace ScheduleTest {

namespace {

struct TDayCase
{
    int Start, End, Interval;
    int Rows;
    int LastTime;
};

} // namespace

// Rows: (end + interval - start - 1) div interval + 1, the last one the end
// of the day without a time; an interval of 0 is 15; an end of 0 is the
// day's end.
TEST_F(ScheduleBook, RowsFollowTheLocationsDay)
{
    const TDayCase cases[] = {{450, 720, 30, 10, 720}, {450, 720, 0, 19, 720}, {480, 0, 15, 65, 1440},
                              {600, 540, 15, 57, 1440}};
    for (const TDayCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2/%3").arg(c.Start).arg(c.End).arg(c.Interval).toStdString());
        AnswerStart(QStringLiteral("Main=1"), LocationRow(c.Start, c.End, c.Interval), ResourcesJson({{-1, 0}}),
                    ColumnRows({}), nullptr);
        TKalmoraScheduleModuleForm *f = Open();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->grdSchedules->RowCount(), c.Rows);
        EXPECT_EQ(f->TimeSlots().back()->Time, c.LastTime);
        EXPECT_EQ(f->TimeSlots().front()->Time, c.Start);
        EXPECT_FALSE(f->grdSchedules->Cells(0, 0).isEmpty());
        EXPECT_TRUE(f->grdSchedules->Cells(0, c.Rows - 1).isEmpty());
        EXPECT_EQ(f->grdSchedules->Columns()->Count(), 1); // no resource columns
        Host.Manager->ActiveModule()->Close();
        Pump();
    }
}

// Two appointments of one slot: the second on a sub-row, a third on a
// further one; a second column's overlap reuses the sub-row where its own
// cell only continues the appointment above; 9:07 shows from 9:00 (a second
// one at 10:07 on a sub-row of its own) and an
// appointment before the first slot from the first row.
TEST_F(ScheduleBook, OverlapsGoOnSubRows)
{
    TKalmoraScheduleModuleForm *f =
        OpenBook({{11, Monday}, {12, Monday}, {13, Monday}},
                 {{1, 11, Monday, 540, 60}, {2, 11, Monday, 540, 30}, {3, 11, Monday, 540, 15},
                  {7, 12, Monday, 525, 30}, {8, 12, Monday, 540, 15}, {5, 13, Monday, 420, 60},
                  {6, 13, Monday, 547, 15}, {9, 13, Monday, 607, 15}, {10, 13, Monday, 607, 15}});
    ASSERT_TRUE(f);
    ASSERT_EQ(f->grdSchedules->Columns()->Count(), 4);
    ASSERT_EQ(f->grdSchedules->RowCount(), 37 + 3);
    auto id = [f](int c, int r) {
        TKalmoraAppointment *a = f->AppointmentAt(c, r);
        return a ? a->ID : 0;
    };
    // rows: 8:00 .. 8:45 are 0 .. 3, 9:00 is 4 with its sub-rows 5 and 6, 9:15 is 7
    EXPECT_EQ(id(1, 4), 1);
    EXPECT_EQ(id(1, 5), 2);
    EXPECT_EQ(id(1, 6), 3);
    EXPECT_TRUE(f->IsSubRow(5));
    EXPECT_TRUE(f->IsSubRow(6));
    EXPECT_FALSE(f->IsSubRow(7));
    EXPECT_EQ(f->SlotOf(6)->Time, 540);
    EXPECT_EQ(id(2, 3), 7);
    EXPECT_EQ(id(2, 4), 7);
    EXPECT_EQ(id(2, 5), 8); // reused: the cell only continued appointment 7
    EXPECT_EQ(id(2, 6), 8);
    EXPECT_EQ(id(3, 0), 5);
    EXPECT_EQ(id(3, 4), 6);
    // two at 10:07, where no column had a sub-row yet: the second gets one
    EXPECT_EQ(id(3, 10), 9);
    EXPECT_EQ(id(3, 11), 10);
    EXPECT_TRUE(f->IsSubRow(11));
    EXPECT_EQ(f->AppointmentCount(), 9);

    // appointment 2 runs on at 9:15 (row 7) below the sub-row appointment 3 took
    EXPECT_EQ(id(1, 7), 2);
    QRect r;
    int last, unbroken, first, column;
    f->GetAppointmentRect(1, 7, r, last, unbroken, first, column);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(unbroken, 7);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(column, 1);

    // A box ends with the slot its appointment ends in, where that end is no
    // slot's time: 9:07 to 9:22 with the 9:15 row, 7:00 to 8:00 (before the
    // day) with the first row; neither runs on to the end of the day.
    f->GetAppointmentRect(3, 4, r, last, unbroken, first, column);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 7);
    f->GetAppointmentRect(3, 0, r, last, unbroken, first, column);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(ScheduleBook, ColumnsOfADayAndTheirWorkingHours)
{
    const QDate tuesday = Monday.addDays(1);
    TKalmoraScheduleModuleForm *f =
        OpenBook({{11, Monday, 540, 720}, {12, Monday, 480, 0}, {11, tuesday}}, {});
    ASSERT_TRUE(f);
    const int monday = int(DateToDayNumber(Monday)), tue = int(DateToDayNumber(tuesday));
    EXPECT_EQ(f->FirstColumnOfDay(monday, 0), 1);
    EXPECT_EQ(f->LastColumnOfDay(monday, 0), 2);
    EXPECT_EQ(f->FirstColumnOfDay(0, 2), 1);
    EXPECT_EQ(f->LastColumnOfDay(tue, 0), 3);
    EXPECT_EQ(f->FirstColumnOfDay(int(DateToDayNumber(Monday.addDays(3))), 0), -1);
    EXPECT_EQ(f->ScheduleOf(2)->EndTime, 1020); // 0 works to the day's end
    EXPECT_EQ(f->ScheduleOf(1)->StartTime, 540);
    EXPECT_EQ(f->grdSchedules->Columns()->GetItem(1)->Header()->GroupTitle(), QStringLiteral("Monday[Mar 2, 2026]"));
}

// A day whose columns are too narrow for its whole title (the grid would
// leave it blank) shows a shorter form of it, down to the month and day.
TEST_F(ScheduleBook, ADaysTitleShortensToFitItsColumnsInsteadOfGoingBlank)
{
    const QDate wednesday = Monday.addDays(2);
    TKalmoraScheduleModuleForm *f = OpenBook({{11, wednesday}}, {});
    ASSERT_TRUE(f);
    TKCustomColumn *day = f->grdSchedules->Columns()->GetItem(1);
    const QString title = day->Header()->GroupTitle();
    ASSERT_EQ(title, QStringLiteral("Wednesday[Mar 4, 2026]"));
    QFont bold = f->grdSchedules->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const struct
    {
        QString Shown;
    } cases[] = {{title}, {QStringLiteral("Wed[Mar 4, 2026]")}, {QStringLiteral("Wed[Mar 4]")}, {QStringLiteral("Mar 4")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shown.toStdString());
        day->SetWidth(metrics.horizontalAdvance(c.Shown) + 2);
        // As the book's header painting asks for the day's title.
        QImage canvas(8, 8, QImage::Format_RGB32);
        QPainter painter(&canvas);
        painter.setFont(bold);
        QString shown = title;
        f->ScheduleStyle->OnColumnHeaderFormatting(f->ScheduleStyle, day, painter, false, true, shown);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_LE(metrics.horizontalAdvance(shown) + 2, day->Width());
    }
}

// ---------------------------------------------------------------------------
// The schedule push message

class ScheduleBookPush : public ScheduleBook
{
protected:
    TKalmoraScheduleModuleForm *F = nullptr;

    void SetUp() override
    {
        ScheduleBook::SetUp();
        F = OpenBook({{11, Monday}}, {{1, 11, Monday, 540, 30}});
        ASSERT_TRUE(F);
        Pump();
    }
    int Loads() const { return Host.Resources.CallCount(QStringLiteral("GetScheduledResources")); }
    // Sends the message and lets a posted reload run; true when the book reloaded.
    bool Push(int ALocation, int ASession)
    {
        // a reload runs the view's start again
        AnswerStart(QStringLiteral("Main=1"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}, {11, 0}}),
                    ColumnRows({{11, Monday}}), ApptRows({{1, 11, Monday, 540, 30}}));
        const int before = Loads();
        SendMessage(F, WM_KALMORA_SCHEDULE_UPDATE, ALocation, ASession);
        Pump();
        return Loads() > before;
    }
};

TEST_F(ScheduleBookPush, AnotherSignInsChangeOfThisLocationReloads)
{
    TKalmoraScheduleModule *m = F->ScheduleModule();
    F->grdSchedules->SetCurrentColumn(1);
    F->grdSchedules->SetCurrentRow(4);
    m->FApptID = 1;
    m->FClientID = 100;
    EXPECT_TRUE(Push(1, Session + 1));
    EXPECT_FALSE(F->DataChanged());
    EXPECT_EQ(m->FApptID, 1);
    EXPECT_EQ(F->grdSchedules->CurrentRow(), 4);
    EXPECT_EQ(F->grdSchedules->CurrentColumn(), 1);
    ASSERT_TRUE(F->CurrentAppointment());
    EXPECT_EQ(F->CurrentAppointment()->ID, 1);
}

TEST_F(ScheduleBookPush, OtherLocationsAndOwnSessionAreIgnored)
{
    EXPECT_FALSE(Push(2, Session + 1));
    EXPECT_FALSE(Push(1, Session));
    EXPECT_FALSE(F->DataChanged());
}

TEST_F(ScheduleBookPush, ABusyBookDefersTheReload)
{
    // updating: the next end of update reloads
    F->BeginUpdate();
    EXPECT_FALSE(Push(1, 9));
    EXPECT_TRUE(F->DataChanged());
    const int updating = Loads();
    F->EndUpdate();
    Pump();
    EXPECT_FALSE(F->DataChanged());
    EXPECT_EQ(Loads(), updating + 1);

    // a drag in progress: a drop-down closed by cancelling reloads
    F->SetDragState(TKalmoraApptDragState::adsMoving);
    EXPECT_FALSE(Push(1, 9));
    EXPECT_TRUE(F->DataChanged());
    F->SetDragState(TKalmoraApptDragState::adsNone);
    const int before = Loads();
    F->DropDownCloseUp(false);
    EXPECT_EQ(Loads(), before);
    F->DropDownCloseUp(true);
    EXPECT_GT(Loads(), before);
    EXPECT_FALSE(F->DataChanged());

    // a drop-down open (a list or the week picker): closing it without a pick reloads
    for (TKCustomPopupEdit *e :
         {static_cast<TKCustomPopupEdit *>(F->cbxResources), static_cast<TKCustomPopupEdit *>(F->edtWeekCalendar)}) {
        SCOPED_TRACE(e->objectName().toStdString());
        e->DropDown();
        ASSERT_TRUE(e->IsDropdown());
        EXPECT_FALSE(Push(1, 9));
        EXPECT_TRUE(F->DataChanged());
        const int dropped = Loads();
        e->CloseUp(true);
        Pump();
        EXPECT_GT(Loads(), dropped);
        EXPECT_FALSE(F->DataChanged());
    }

    // suspended: resuming reloads
    TKCustomModule *module = F->Module();
    module->Suspend();
    EXPECT_FALSE(Push(1, 9));
    EXPECT_TRUE(F->DataChanged());
    const int suspended = Loads();
    module->Resume();
    Pump();
    EXPECT_GT(Loads(), suspended);
    EXPECT_FALSE(F->DataChanged());
}

TEST_F(ScheduleBook, AllLocationsViewIgnoresPushMessages)
{
    Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(true);
    SignIn({{10030, 0x8007}}, {1, 2});
    Host.Resources.User()->SetScheduleLastLocationID(-1);
    AnswerStart(QStringLiteral("Main=1\r\nNorth=2"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}}),
                ColumnRows({{11, Monday}}), ApptRows({}));
    TKalmoraScheduleModuleForm *f = Open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->cbxLocations->GetAsValue(), QStringLiteral("-1"));
    const int loads = Host.Resources.CallCount(QStringLiteral("GetScheduledResources"));
    for (int location : {1, 2, -1})
        SendMessage(f, WM_KALMORA_SCHEDULE_UPDATE, location, 9);
    Pump();
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("GetScheduledResources")), loads);
    EXPECT_FALSE(f->DataChanged());
}

// ---------------------------------------------------------------------------
// Option bar

// A kept location the user may no longer open forgets the kept client
// entirely: no name of theirs stays for the caption bar.
TEST_F(ScheduleBook, AnUnlistedKeptLocationForgetsTheClientsName)
{
    Host.Resources.User()->SetScheduleLastLocationID(9);
    Host.Resources.User()->SetScheduleLastClientID(100);
    Host.Resources.Answer(QStringLiteral("UpdateLastScheduleClient"), QVariant(),
                          TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"),
                                                QStringLiteral("UpdateLastScheduleClient"),
                                                {{{QStringLiteral("DISPLAY_FULLNAME"), QStringLiteral("Ann Lee")},
                                                  {QStringLiteral("GENDER"), QStringLiteral("F")}}}));
    AnswerStart(QStringLiteral("Main=1"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}}), ColumnRows({}),
                nullptr);
    TKalmoraScheduleModuleForm *f = Open();
    ASSERT_TRUE(f);
    TKalmoraScheduleModule *m = f->ScheduleModule();
    EXPECT_EQ(m->FClientID, -1);
    EXPECT_EQ(m->FIncidentID, -1);
    QString option;
    int image = -1;
    f->ModuleOptions(0, option, image);
    EXPECT_EQ(option, QStringLiteral("=0"));
    EXPECT_EQ(image, 18);
}

// Without "All Locations", a user whose book right holds at one office opens
// the book on that office, whether all locations (-1) or another office was
// kept: never on all of them; the book's reads name that office.
TEST_F(ScheduleBook, WithoutAllLocationsTheBookOpensOnAnOfficeOfTheList)
{
    Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(false);
    SignIn({{10030, 0x8007}}, {1});
    for (const int kept : {-1, 2}) {
        SCOPED_TRACE(kept);
        Host.Resources.User()->SetScheduleLastLocationID(kept);
        AnswerStart(QStringLiteral("Main=1"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}}),
                    ColumnRows({{11, Monday}}), ApptRows({}));
        TKalmoraScheduleModuleForm *f = Open();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->cbxLocations->GetAsValue(), QStringLiteral("1"));
        EXPECT_EQ(f->ScheduleModule()->FLocationID, 1);
        const TScreenCall *read = Host.Resources.LastCall(QStringLiteral("GetScheduledResources"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Args.value(0).toInt(), 1);
        Host.Manager->ActiveModule()->Close();
        Pump();
    }
}

TEST_F(ScheduleBook, AllLocationsLineNeedsThePracticeSettingAndTwoLocations)
{
    struct TCase
    {
        bool Allowed;
        QString Locations;
        int Items;
        bool Enabled;
    };
    const TCase cases[] = {{true, QStringLiteral("Main=1\r\nNorth=2"), 3, true},
                           {false, QStringLiteral("Main=1\r\nNorth=2"), 2, true},
                           {true, QStringLiteral("Main=1"), 1, false}};
    for (const TCase &c : cases) {
        Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(c.Allowed);
        AnswerStart(c.Locations, LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}}), ColumnRows({}), nullptr);
        TKalmoraScheduleModuleForm *f = Open();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->cbxLocations->Items()->Count(), c.Items);
        EXPECT_EQ(f->cbxLocations->isEnabled(), c.Enabled);
        if (c.Items == 3) {
            EXPECT_EQ(f->cbxLocations->Items()->Strings(0), QStringLiteral("<All Locations, View Only>=-1"));
        }
        Host.Manager->ActiveModule()->Close();
        Pump();
    }
}

// All locations: 64-pixel headers, the location in the caption, and the
// columns and appointments of a location the user may not open left out.
TEST_F(ScheduleBook, AllLocationsViewShowsOnlyLocationsTheUserMayOpen)
{
    Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(true);
    SignIn({{10030, 0x8007}}, {1}); // no right at office 2
    Host.Resources.User()->SetScheduleLastLocationID(-1);
    AnswerStart(QStringLiteral("Main=1\r\nNorth=2"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}}),
                ColumnRows({{11, Monday}, {21, Monday, 480, 1020, 2, QString(), QStringLiteral("North")}}),
                ApptRows({{1, 11, Monday, 540, 30}, {2, 21, Monday, 540, 30, QStringLiteral("P"), 100, 2}}));
    TKalmoraScheduleModuleForm *f = Open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->grdSchedules->HeaderSize(), 64);
    ASSERT_EQ(f->grdSchedules->Columns()->Count(), 2);
    EXPECT_TRUE(f->grdSchedules->Columns()->GetItem(1)->Header()->Caption().endsWith(QStringLiteral("(Main)")));
    EXPECT_EQ(f->AppointmentCount(), 1);
    EXPECT_FALSE(f->LocateAppointment(2));
}

TEST_F(ScheduleBook, NextDayFollowsTheServerWithinTheShownWeek)
{
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}, {11, Monday.addDays(2)}, {11, Monday.addDays(3)}}, {});
    ASSERT_TRUE(f);
    const int loads = Host.Resources.CallCount(QStringLiteral("GetScheduledResources"));
    Host.Resources.Answer(QStringLiteral("NextDate"), DateToDayNumber(Monday.addDays(2)));
    f->Action(QStringLiteral("actNextDay"))->trigger();
    EXPECT_EQ(f->ScheduleModule()->CurrentDate(), Monday.addDays(2));
    EXPECT_EQ(f->grdSchedules->CurrentColumn(), 2);
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("GetScheduledResources")), loads); // same week: no reload
    const TFakeCall *call = Host.Resources.LastCall(QStringLiteral("NextDate"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Args.value(3).toInt(), 1);

    Host.Resources.Answer(QStringLiteral("NextDate"), 0); // none: one day on
    f->Action(QStringLiteral("actNextDay"))->trigger();
    EXPECT_EQ(f->ScheduleModule()->CurrentDate(), Monday.addDays(3));
    EXPECT_FALSE(f->ScheduleModule()->FShift);
}

TEST_F(ScheduleBook, LocationChangeClearsTheClientAndStartsTopLeft)
{
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}}, {{1, 11, Monday, 540, 30}});
    ASSERT_TRUE(f);
    TKalmoraScheduleModule *m = f->ScheduleModule();
    m->FClientID = 100;
    m->FIncidentID = 5;
    m->FApptID = 1;
    f->BeginUpdate();
    f->cbxLocations->SetItems(QStringList{QStringLiteral("Main=1"), QStringLiteral("North=2")});
    f->cbxLocations->SetAsValue(QStringLiteral("2"));
    f->EndUpdate();
    Host.Resources.Answer(QStringLiteral("Resources"), ResourcesJson({{-1, 0}}));
    Host.Resources.Answer(QStringLiteral("LOCATION_SCHEDULE"), QVariant(), LocationRow(600, 540, 15));
    AnswerLoad(ColumnRows({{31, Monday, 480, 1020, 2}}), ApptRows({}));
    f->LocationChange();
    EXPECT_EQ(m->FLocationID, 2);
    EXPECT_EQ(m->FClientID, -1);
    EXPECT_EQ(m->FIncidentID, -1);
    EXPECT_EQ(m->FApptID, -1);
    EXPECT_EQ(f->cbxIncidents->Items()->Count(), 0);
    // an end not after the start: the day's end, so the book keeps its rows
    EXPECT_EQ(f->EndTime(), 1440);
    EXPECT_EQ(f->grdSchedules->RowCount(), (1440 - 600) / 15 + 1);
    EXPECT_EQ(f->grdSchedules->CurrentRow(), 0);
    EXPECT_EQ(f->grdSchedules->CurrentColumn(), 1);
    EXPECT_TRUE(std::any_of(Host.HostCalls.begin(), Host.HostCalls.end(),
                            [](const THostCall &c) { return c.Func == QLatin1String("ClearCaptions"); }));
}

TEST_F(ScheduleBook, OneResourceShowsAWeekAndATypeLineADay)
{
    Host.Resources.User()->Settings()->SetScheduleShowOneDayAtTime(true);
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}}, {});
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->DayMode()); // the user's default resource is none: all providers
    AnswerLoad(ColumnRows({{11, Monday}}), ApptRows({}));
    f->BeginUpdate();
    f->cbxResources->SetAsValue(QStringLiteral("11"));
    f->EndUpdate();
    f->ResourceChange();
    EXPECT_FALSE(f->DayMode());
    EXPECT_EQ(f->ScheduleModule()->FResourceType, QStringLiteral("P"));
    const TFakeCall *call = Host.Resources.LastCall(QStringLiteral("GetScheduledResources"));
    ASSERT_TRUE(call);
    // the week from Monday: without the practice's first day the week
    // picker keeps its own, as its drop-down calendar does
    EXPECT_EQ(call->Args.value(2).toDateTime().date(), Monday);
    EXPECT_EQ(call->Args.value(3).toDateTime().date(), Monday.addDays(6));

    // a day of the shown week: its first column, without a reload
    AnswerLoad(ColumnRows({{11, Monday}, {11, Monday.addDays(1)}, {11, Monday.addDays(2)}}), ApptRows({}));
    f->RefreshSchedule();
    ASSERT_EQ(f->grdSchedules->Columns()->Count(), 4);
    const int loads = f->LoadCount();
    f->GotoDate(Monday.addDays(2));
    EXPECT_EQ(f->LoadCount(), loads);
    EXPECT_EQ(f->grdSchedules->CurrentColumn(), 3);
    EXPECT_EQ(f->ScheduleModule()->FCurrentDate, Monday.addDays(2));
}

// ---------------------------------------------------------------------------
// Pop-up captions and the appointment's icons

TEST_F(ScheduleBook, PopupCaptionsFollowTheCell)
{
    TKalmoraScheduleModuleForm *f =
        OpenBook({{11, Monday}}, {{1, 11, Monday, 540, 30, QStringLiteral("B")},
                                  {2, 11, Monday, 600, 30, QStringLiteral("P"), 100, 1, true}});
    ASSERT_TRUE(f);
    auto caption = [f](const char *name) { return f->Action(QString::fromLatin1(name))->Caption(); };
    f->grdSchedules->SetCurrentColumn(1);
    f->grdSchedules->SetCurrentRow(4); // the blocking
    f->PreparePopupMenu();
    f->EndUpdate();
    EXPECT_EQ(caption("actPasteAppointmentBlocking"), QStringLiteral("(Nothing can be pasted)"));
    EXPECT_EQ(caption("actDeleteAppointmentBlocking"), QStringLiteral("Delete Blocking"));
    EXPECT_EQ(caption("actEditAppointment"), QStringLiteral("Edit Blocking"));
    EXPECT_EQ(caption("actCutAppointmentBlocking"), QStringLiteral("Cut Blocking"));
    EXPECT_EQ(caption("actCopyAppointmentBlocking"), QStringLiteral("Copy Blocking"));
    EXPECT_EQ(caption("actRecurAppointment"), QStringLiteral("Recur Blocking"));
    EXPECT_EQ(caption("actConfirmAppointment"), QStringLiteral("Confirm Appointment by Phone"));
    EXPECT_EQ(caption("actAddEditSchedulingNote"), QStringLiteral("Add Daily Scheduling Note"));

    f->grdSchedules->SetCurrentRow(8); // the confirmed appointment at 10:00
    f->PreparePopupMenu();
    f->EndUpdate();
    EXPECT_EQ(caption("actConfirmAppointment"), QStringLiteral("Unconfirm Appointment"));
    EXPECT_EQ(caption("actEditAppointment"), QStringLiteral("Edit Appointment"));

    // over an empty cell only the note and paste captions change
    f->SetClipBoard(*f->LocateAppointment(1), TKalmoraApptDragState::adsCopying);
    f->grdSchedules->SetCurrentRow(0);
    f->PreparePopupMenu();
    f->EndUpdate();
    EXPECT_EQ(caption("actEditAppointment"), QStringLiteral("Edit Appointment"));
    EXPECT_EQ(caption("actPasteAppointmentBlocking"), QStringLiteral("Paste Blocking Here"));
}

TEST(ScheduleAppointmentIcons, FromTheRightStatusThenFlags)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TKalmoraAppointment &)> Set;
        QList<int> Icons;
        // The user's switch for the e-mailed mark.
        bool EmailFlags = true;
    };
    const TCase cases[] = {
        {"note, rule with payment, all three contacts",
         [](TKalmoraAppointment &a) {
             a.Notes = QStringLiteral("n");
             a.ClientBillingRuleExists = true;
             a.ClientPaymentExists = true;
             a.PhoneCalled = a.Confirmed = a.Emailed = true;
         },
         {TKalmoraAppointment::StatusImageOf(QStringLiteral("A")), 9, 15, 22}},
        {"confirmed and e-mailed",
         [](TKalmoraAppointment &a) { a.Confirmed = a.Emailed = true; },
         {TKalmoraAppointment::StatusImageOf(QStringLiteral("A")), 18}},
        {"rule without payment, messaging client",
         [](TKalmoraAppointment &a) {
             a.ClientBillingRuleExists = true;
             a.WiredClientID = 4;
             a.WiredClient = true;
             a.PhoneCalled = true;
         },
         {TKalmoraAppointment::StatusImageOf(QStringLiteral("A")), 10, 29}},
        {"e-mailed, the user hides e-mail flags: confirmed only",
         [](TKalmoraAppointment &a) { a.Confirmed = a.Emailed = true; },
         {TKalmoraAppointment::StatusImageOf(QStringLiteral("A")), 11},
         false},
        {"messaging client the book sends without the messaging flag: the contact flags",
         [](TKalmoraAppointment &a) {
             a.WiredClientID = 4;
             a.WiredClient = false;
             a.PhoneCalled = true;
         },
         {TKalmoraAppointment::StatusImageOf(QStringLiteral("A")), 20}},
        {"pending, booked on the web",
         [](TKalmoraAppointment &a) {
             a.SetStatus(QStringLiteral("P"));
             a.BookedByClient = true;
         },
         {28}},
        {"web-booked, arrived", [](TKalmoraAppointment &a) { a.BookedByClient = true; },
         {TKalmoraAppointment::StatusImageOf(QStringLiteral("A"))}},
        {"blocking with a note",
         [](TKalmoraAppointment &a) {
             a.SetStatus(QStringLiteral("B"));
             a.Notes = QStringLiteral("n");
             a.Confirmed = true;
         },
         {9}},
    };
    for (const TCase &c : cases) {
        TKalmoraAppointment a;
        a.SetStatus(QStringLiteral("A"));
        c.Set(a);
        TKalmoraUserSettings user;
        user.SetScheduleShowEmailFlags(c.EmailFlags);
        EXPECT_EQ(TKalmoraScheduleModuleForm::AppointmentIcons(a, &user), c.Icons) << c.Name;
    }
}

// Current-client mode dims blockings and other clients' appointments; the
// text is bold for the remembered appointment, struck out for a deleted
// client, italic without future appointments, "@" before teletherapy.
TEST_F(ScheduleBook, AppointmentTextAndDimming)
{
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}}, {});
    ASSERT_TRUE(f);
    TKalmoraScheduleModule *m = f->ScheduleModule();
    m->FApptID = 40;
    auto appt = [](int AID, int AClient, const char *AStatus) {
        TKalmoraAppointment a;
        a.ID = AID;
        a.ClientID = AClient;
        a.SetStatus(QString::fromLatin1(AStatus));
        a.FutureAppointmentExists = true;
        a.Description = QStringLiteral("Hale, Marcus");
        return a;
    };
    const TKalmoraAppointment own = appt(40, 5, "P"), other = appt(41, 6, "P"), block = appt(42, 0, "B");
    EXPECT_EQ(f->AppointmentFade(other, false), 0); // not in current-client mode
    m->FCurrentClientMode = true;
    m->FClientID = 5;
    EXPECT_EQ(f->AppointmentFade(own, false), 0);
    EXPECT_EQ(f->AppointmentFade(other, false), 64);
    EXPECT_EQ(f->AppointmentFade(block, false), 64);

    const QFont base;
    EXPECT_TRUE(f->AppointmentFont(own, base).bold());
    EXPECT_FALSE(f->AppointmentFont(other, base).bold());
    EXPECT_FALSE(f->AppointmentFont(other, base).italic());
    TKalmoraAppointment last = other;
    last.FutureAppointmentExists = false;
    EXPECT_TRUE(f->AppointmentFont(last, base).italic());
    TKalmoraAppointment deleted = other;
    deleted.ClientIsDeleted = true;
    EXPECT_TRUE(f->AppointmentFont(deleted, base).strikeOut());
    TKalmoraAppointment remote = other;
    remote.TeleHealth = true;
    EXPECT_EQ(TKalmoraScheduleModuleForm::AppointmentCaption(remote), QStringLiteral("@Hale, Marcus"));
    EXPECT_EQ(TKalmoraScheduleModuleForm::AppointmentCaption(other), QStringLiteral("Hale, Marcus"));
}

// ---------------------------------------------------------------------------
// Painting

class ScheduleBookPaint : public ScheduleBook
{
protected:
    // The grid painted off screen, as the grid benchmarks paint it.
    static QImage Paint(TKalmoraScheduleModuleForm *f)
    {
        QImage img(f->grdSchedules->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        f->grdSchedules->PaintTo(p, img.rect());
        return img;
    }
    QImage Grab(TKalmoraScheduleModuleForm *f)
    {
        f->resize(1200, 1400);
        f->show();
        Pump();
        return Paint(f);
    }
    static bool HasColour(const QImage &img, int x, int y0, int y1, TColor c)
    {
        const QColor want = ColorToQColor(c);
        for (int y = y0; y <= y1; ++y)
            if (img.pixelColor(x, y).rgb() == want.rgb())
                return true;
        return false;
    }
};

TEST_F(ScheduleBookPaint, UnavailableTimeAndTheCurrentTimeLine)
{
    Host.Resources.User()->Settings()->SetScheduleShowCurrentTime(true);
    Host.Resources.GlobalSettings()->SetDefaultUnavailableColor(0xD8D8D8); // as the practice settings read it
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday, 540, 720}, {12, Monday}}, {});
    ASSERT_TRUE(f);
    f->NowMinutes = [] { return 10 * 60 + 7; };
    f->grdSchedules->SetCurrentColumn(2);
    const QImage img = Grab(f);
    const TColor unavailable = 0xD8D8D8;
    auto centre = [f](int c, int r) { return f->grdSchedules->GetCellRect(c, r).center(); };
    for (int row : {0, 3, 16, 30}) { // 8:00, 8:45, 12:00, 15:30
        const QPoint p = centre(1, row);
        EXPECT_EQ(img.pixelColor(p).rgb(), ColorToQColor(unavailable).rgb()) << row;
    }
    const QPoint working = centre(1, 6);
    EXPECT_NE(img.pixelColor(working).rgb(), ColorToQColor(unavailable).rgb());

    // 10:07 in 15-minute slots: 7/15 of the 10:00 row below its top
    const QRect row10 = f->grdSchedules->GetCellRect(2, 8);
    const int y = row10.top() + qRound(7.0 / 15 * row10.height());
    EXPECT_TRUE(HasColour(img, row10.center().x(), y - 1, y + 2, 0x6A61BF));
    EXPECT_FALSE(HasColour(img, row10.center().x(), row10.top() + 2, y - 3, 0x6A61BF));

    Host.Resources.User()->Settings()->SetScheduleShowCurrentTime(false);
    const QImage off = Paint(f);
    EXPECT_FALSE(HasColour(off, row10.center().x(), y - 1, y + 2, 0x6A61BF));
}

// The current cell of an empty slot is filled with the highlight colour
// inside its dotted focus frame, which once filled it with the brush the
// painter had left.
TEST_F(ScheduleBookPaint, TheCurrentEmptyCellShowsTheHighlightColour)
{
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}, {12, Monday}}, {{1, 12, Monday, 540, 30}});
    ASSERT_TRUE(f);
    f->grdSchedules->SetCurrentColumn(1);
    f->grdSchedules->SetCurrentRow(4);
    const QImage img = Grab(f);
    EXPECT_EQ(img.pixelColor(f->grdSchedules->GetCellRect(1, 4).center()).rgb(), ColorToQColor(0xAC815E).rgb());
}

// Appointments whose times overlap stand side by side from the top of their
// slot, each in its own lane and each leading with its start time; a press
// selects the one drawn under the pointer, whichever the cell there holds.
TEST_F(ScheduleBookPaint, OverlapsStandSideBySideAndAPressPicksTheOneUnderThePointer)
{
    TKalmoraScheduleModuleForm *f =
        OpenBook({{11, Monday}, {12, Monday}}, {{1, 11, Monday, 540, 60}, {2, 11, Monday, 540, 30},
                                                {3, 11, Monday, 540, 15}, {4, 12, Monday, 540, 30}});
    ASSERT_TRUE(f);
    const QImage img = Grab(f);
    TKGrid *g = f->grdSchedules;
    // rows: 9:00 is 4 with its sub-rows 5 and 6, then 9:15 .. 9:45 are 7 .. 9
    const QRect slot = g->GetCellRect(1, 4);
    QRect box[4];
    for (int id = 1; id <= 3; ++id) {
        const TKalmoraApptLane *lane = f->LaneOf(1, id);
        ASSERT_TRUE(lane) << id;
        EXPECT_EQ(lane->Lanes, 3) << id;
        EXPECT_EQ(lane->Lane, id - 1) << id;
        box[id] = f->LaneRect(1, *lane);
        EXPECT_EQ(box[id].top(), slot.top()) << id;
    }
    EXPECT_EQ(box[1].left(), slot.left());
    EXPECT_LT(box[1].right(), box[2].left());
    EXPECT_LT(box[2].right(), box[3].left());
    EXPECT_EQ(box[3].right(), slot.right());
    EXPECT_EQ(box[1].bottom(), g->GetCellRect(1, 9).bottom());
    EXPECT_EQ(box[2].bottom(), g->GetCellRect(1, 7).bottom());
    EXPECT_EQ(box[3].bottom(), g->GetCellRect(1, 6).bottom());
    // alone in its column, an appointment keeps the whole width
    const TKalmoraApptLane *alone = f->LaneOf(2, 4);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->Lanes, 1);
    EXPECT_EQ(f->LaneRect(2, *alone).width(), g->GetCellRect(2, 4).width());
    // the box the editing uses is the lane's
    QRect r;
    int last, unbroken, first, column;
    f->GetAppointmentRect(1, 7, r, last, unbroken, first, column);
    EXPECT_EQ(r, box[2]);

    // At 9:30 only appointment 1 runs on: its lane is filled, the others empty.
    const int y930 = g->GetCellRect(1, 8).center().y();
    const QRgb fill = ColorToQColor(0x80FFFF).rgb();
    EXPECT_EQ(img.pixelColor(box[1].center().x(), y930).rgb(), fill);
    EXPECT_NE(img.pixelColor(box[3].center().x(), y930).rgb(), fill);
    EXPECT_EQ(img.pixelColor(box[3].center().x(), slot.top() + 2).rgb(), fill);

    struct TPress
    {
        int Lane, Row, Selected;
    };
    // row 7's cell holds appointment 2, row 4's appointment 1
    for (const TPress &p : {TPress{1, 7, 1}, TPress{3, 5, 3}, TPress{2, 4, 2}, TPress{1, 4, 1}}) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(box[p.Lane].left() + 6, g->GetCellRect(1, p.Row).center().y()));
        Pump();
        ASSERT_TRUE(f->CurrentAppointment()) << p.Lane << "," << p.Row;
        EXPECT_EQ(f->CurrentAppointment()->ID, p.Selected) << p.Lane << "," << p.Row;
        EXPECT_EQ(f->AppointmentAt(g->CurrentColumn(), g->CurrentRow())->ID, p.Selected);
    }
}

// A start time in a lane narrower than it takes a smaller type, down to
// three quarters of the size, before the lane cuts it.
TEST(ScheduleTimeFont, ATimeShrinksToItsLaneDownToThreeQuarters)
{
    QFont base;
    base.setPointSizeF(9);
    const QString time = QStringLiteral("12:45 PM");
    const int whole = QFontMetrics(base).horizontalAdvance(time);
    EXPECT_EQ(TKalmoraScheduleModuleForm::FittedTimeFont(base, time, whole).pointSizeF(), 9);
    for (int width : {whole * 95 / 100, whole * 85 / 100}) {
        const QFont f = TKalmoraScheduleModuleForm::FittedTimeFont(base, time, width);
        EXPECT_LT(f.pointSizeF(), 9) << width;
        EXPECT_GE(f.pointSizeF(), 9 * 0.75) << width;
        EXPECT_LE(QFontMetrics(f).horizontalAdvance(time), width) << width;
    }
    EXPECT_GE(TKalmoraScheduleModuleForm::FittedTimeFont(base, time, whole / 3).pointSizeF(), 9 * 0.75);
    QFont italic = base; // leaning past its advance, it needs a little more room
    italic.setItalic(true);
    const int leaning = QFontMetrics(italic).horizontalAdvance(time);
    EXPECT_LT(TKalmoraScheduleModuleForm::FittedTimeFont(italic, time, leaning).pointSizeF(), 9);
    EXPECT_EQ(TKalmoraScheduleModuleForm::FittedTimeFont(italic, time, leaning + 2).pointSizeF(), 9);
}

// A start time too wide for its lane even in the smallest type goes without
// its day period rather than being cut; a time without one stays as it is.
TEST(ScheduleTimeFont, ATimeWithoutItsDayPeriod)
{
    const struct
    {
        const char *Time, *Shown;
    } cases[] = {{"8:30 AM", "8:30"}, {"12:45 p.m.", "12:45"}, {"14:30", "14:30"}, {"AM", "AM"}};
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraScheduleModuleForm::WithoutDayPeriod(QString::fromLatin1(c.Time)), QString::fromLatin1(c.Shown))
            << c.Time;
}

// Side by side, icons share the time's line only while the whole time and
// one icon fit; else they go below the box's text when the box is tall
// enough for one more line, else they are left out.
TEST(ScheduleIconLine, IconsLeaveTheTimesLineWhenBothDoNotFit)
{
    struct TCase
    {
        const char *Name;
        int TextWidth, Height, TextLines, Line;
    };
    // a 50-pixel time, 16-pixel icons, 19-pixel lines
    const TCase cases[] = {
        {"wide: beside the time", 90, 40, 2, 0},
        {"just wide enough", 66, 40, 2, 0},
        {"narrow and tall: below the client", 60, 60, 2, 2},
        {"narrow, tall, a treatment location too", 60, 80, 3, 3},
        {"narrow, no line to spare", 60, 50, 2, -1},
        {"narrow, the location takes the spare line", 60, 60, 3, -1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TKalmoraScheduleModuleForm::SideBySideIconLine(c.TextWidth, 50, 16, c.Height, 19, c.TextLines), c.Line)
            << c.Name;
}

// The resource selector draws an all-of-a-type line as a section header (a
// line across, the bold name on the background) and other lines with their
// type's picture; marked incidents are greyed.
TEST_F(ScheduleBookPaint, SelectorLinesOfTheDropDowns)
{
    AnswerStart(QStringLiteral("Main=1"), LocationRow(480, 1020, 15),
                ResourcesJson({{-1, 0}, {11, 0}, {-2, 1}, {21, 1}, {31, 2}}), ColumnRows({{11, Monday}}),
                ApptRows({}));
    TKalmoraScheduleModuleForm *f = Open();
    ASSERT_TRUE(f);
    const QRect line(0, 0, 200, 20);
    auto draw = [&](int AIndex, bool ASelected, int &AImage, bool &AHandled) {
        QImage img(line.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::red);
        QPainter p(&img);
        QRect r = line;
        AImage = -1;
        AHandled = false;
        f->DrawResourceListItem(p, AIndex, ASelected, r, AImage, AHandled);
        return img;
    };
    int image = -1;
    bool handled = false;
    for (const auto &[index, want] : std::vector<std::pair<int, int>>{{1, 35}, {3, 36}, {4, 37}}) {
        draw(index, false, image, handled);
        EXPECT_FALSE(handled) << index;
        EXPECT_EQ(image, want) << index;
    }
    QImage header = draw(2, false, image, handled); // "R-2": all rooms
    EXPECT_TRUE(handled);
    EXPECT_EQ(header.pixelColor(line.width() - 3, 2), QColor(Qt::white));
    EXPECT_EQ(header.pixelColor(line.width() - 3, line.height() / 2), QColor(Qt::black)); // the line across
    QImage selected = draw(2, true, image, handled);
    EXPECT_EQ(selected.pixelColor(line.width() - 3, 2), ColorToQColor(f->cbxResources->ItemHighlightColor()));

    // incidents: a marked line is greyed
    TStringList lines;
    lines.SetText(QStringLiteral("Back pain=5\r\n{*Knee (discharged)*}=6"));
    StripItemMarkers(lines);
    f->cbxIncidents->SetItems(lines);
    auto textColour = [&](int AIndex) {
        QImage img(line.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(Qt::black);
        QRect r = line;
        bool h = false;
        f->DrawIncidentListItem(p, AIndex, false, r, h);
        EXPECT_TRUE(h);
        p.end();
        // the darkest pixel of the text
        int darkest = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                darkest = qMin(darkest, qGray(img.pixel(x, y)));
        return darkest;
    };
    EXPECT_LT(textColour(0), textColour(1));
}

// The drag frame is drawn after the cells, inverting them; drawn again it
// is gone.
TEST_F(ScheduleBookPaint, DragFrameInvertsAndTogglesOff)
{
    TKalmoraScheduleModuleForm *f = OpenBook({{11, Monday}}, {});
    ASSERT_TRUE(f);
    const QImage before = Grab(f);
    const QRect cell = f->grdSchedules->GetCellRect(1, 4);
    f->DrawDragFrame(cell, false);
    EXPECT_EQ(f->DragFrame(), cell);
    const QImage framed = Paint(f);
    const QPoint onLeft(cell.left(), cell.center().y());
    EXPECT_NE(framed.pixelColor(onLeft), before.pixelColor(onLeft));
    EXPECT_EQ(framed.pixelColor(cell.center()), before.pixelColor(cell.center()));
    f->DrawDragFrame(cell, false);
    EXPECT_TRUE(f->DragFrame().isEmpty());
    EXPECT_EQ(Paint(f).pixelColor(onLeft), before.pixelColor(onLeft));
}

} // namespace ScheduleTest
