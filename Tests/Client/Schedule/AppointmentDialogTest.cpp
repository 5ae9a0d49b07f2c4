// The appointment and blocking editor without a server: the time lists of an
// office's hours, the OK checks in their order with the server's warnings,
// the minimum duration of a fee, the recurrence page and the other
// resources. A test answers the modal run in place of the user.
#include "AppointmentEditorFixture.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DateUtils.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "KalmoraClasses.Schedule.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "StringList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>

namespace AppointmentDialogTestLocal {

using TDialog = TKalmoraAppointmentDialogForm;

// The dialog takes its server answers from the host's queue and its user from the
// AppointmentDialogModal seam. A test therefore queues the answers, installs the handler and only
// then calls the dialog, which runs the handler where it would otherwise wait for input.
class AppointmentDialog : public ::testing::Test
{
protected:
    TScreenHost Host;
    // A Thursday, and so an open day under the default opening days.
    QDate Day{2026, 3, 19};

    void SetUp() override { Host.Resources.SignInWith({{21011, 0x8000}}); }
    // The seam outlives the fixture, while the handlers capture the tests' local variables by
    // reference. A handler left behind would reach into a finished test.
    void TearDown() override { Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {}); }

    // Start and end are minutes from midnight: 480 to 1020 is 8:00 to 17:00. AOpenDays has one
    // letter per weekday from Monday on, so the default closes Saturday and Sunday.
    TMemTable *Location(int AStart, int AEnd, int AInterval, const QString &AOpenDays = QStringLiteral("YYYYYNN"))
    {
        return EditorAnswers::Location(AStart, AEnd, AInterval, AOpenDays);
    }
    static TMemTable *Rows(const QString &AService, const QString &AFunc, const QList<QVariantHash> &ARows)
    {
        return EditorAnswers::Rows(AService, AFunc, ARows);
    }
    // Queues what the dialog asks for while it opens. It has to be called anew for each run, which
    // is why the loops below call it in every pass.
    void AnswerOpening(TMemTable *ALocation, bool AWithIncident = true)
    {
        EditorAnswers::Opening(Host.Resources, ALocation, AWithIncident);
    }
    // An appointment that passes the dialog's own checks as it stands, so a test changes only the
    // field it is about. -1 means that no resource of that kind is booked.
    TKalmoraAppointment Proposed(int AProvider = 11, int ARoom = -1)
    {
        TKalmoraAppointment a;
        a.ClientID = 100;
        a.IncidentID = 200;
        a.ProviderResourceID = AProvider;
        a.RoomResourceID = ARoom;
        a.EquipmentResourceID = -1;
        a.StartDate = Day;
        // 10:00, for half an hour.
        a.StartTime = 600;
        a.Duration = 30;
        a.ColorID = 3;
        a.RecurrenceType = QStringLiteral("1");
        return a;
    }
    // The result codes for the server's CheckAppointment; an empty list means there is nothing to
    // warn about.
    void AnswerChecks(const QList<int> &AResults) { EditorAnswers::Checks(Host.Resources, AResults); }
    // New Appointment of Dr Lee (11) in a column of AType, with its other
    // resources when given, run to its end.
    bool AddProposed(const QString &AType = QStringLiteral("P"), TStringList *AOthers = nullptr)
    {
        // A new dialog for each call, destroyed on return along with the appointment. Handlers
        // have to copy out whatever the test wants to look at afterwards.
        TDialog dlg;
        QString option;
        bool copy = false;
        TKalmoraAppointment a = Proposed();
        return dlg.AddAppointment(1, AType, option, copy, AOthers, &a);
    }
    bool AddWithOthers(const QString &AType, TStringList &AOthers) { return AddProposed(AType, &AOthers); }
    // The items are pairs of a shown time and its minutes from midnight; this collects the minutes
    // in list order.
    static QList<int> Values(TKComboBox *ACombo)
    {
        QList<int> out;
        for (int i = 0; i < ACombo->Items()->Count(); ++i)
            out << ACombo->Items()->ValueFromIndex(i).toInt();
        return out;
    }
};

} // namespace AppointmentDialogTestLocal

using namespace AppointmentDialogTestLocal;

TEST_F(AppointmentDialog, TimeListsFollowTheOfficesHours)
{
    struct TCase
    {
        // The first three describe the office, the others the list expected from it.
        int Start, End, Interval, Count, First, Last;
    };
    // twelve hours from the start when the end is 0; the last full slot
    // before midnight when the end is not after the start; never the end
    // (also with an interval that does not divide an hour)
    const TCase cases[] = {{420, 0, 30, 24, 420, 1110},
                           {420, 0, 25, 29, 420, 1120},
                           {480, 300, 15, 64, 480, 1425},
                           {480, 1020, 15, 36, 480, 1005}};
    for (const TCase &c : cases) {
        AnswerOpening(Location(c.Start, c.End, c.Interval));
        QList<int> starts, ends;
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
                   std::function<TModalResult(TDialog &)>([&](TDialog &d) {
            starts = Values(d.cbxStartTime);
            ends = Values(d.cbxEndTime);
            return mrCancel;
        }));
        EXPECT_FALSE(AddProposed());
        // Stops the test on a wrong count, since first and last must not be called on an empty
        // list.
        ASSERT_EQ(starts.size(), c.Count) << c.Start << "-" << c.End;
        EXPECT_EQ(starts.first(), c.First);
        EXPECT_EQ(starts.last(), c.Last);
        // The end box offers the same times as the start box, the office's opening time included.
        EXPECT_EQ(ends, starts);
    }
}

// "13:75" typed into a time box of the book's 12-hour list: the keys no time
// starts with are refused, and the box says what a time must be, as the
// time edit does, in place of turning silently into another time.
TEST_F(AppointmentDialog, ATimeTypedThatTheListHasNotIsRefusedWithTheTimeHint)
{
    AnswerOpening(Location(480, 1020, 15));
    QStringList seen;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([&](TDialog &d) {
        // Key presses and focus need a shown dialog in the active window, so the handler provides
        // both before typing.
        d.show();
        QApplication::setActiveWindow(&d);
        for (TKComboBox *box : {d.cbxStartTime, d.cbxBlockStartTime}) {
            // A disabled box takes no focus, and which boxes are enabled depends on the page in
            // use.
            box->setEnabled(true);
            box->EditWindow()->setFocus(Qt::TabFocusReason);
            // The change of focus has to be delivered before the first key arrives.
            QCoreApplication::processEvents();
            QTest::keyClicks(box->EditWindow(), QStringLiteral("13:75"));
            // Noted with the box's name, so that a failure tells which of the two gave no hint.
            seen << box->objectName() + QLatin1Char('=')
                        + (box->HintWindow() ? box->HintWindow()->HintMessage() : QStringLiteral("no hint"));
        }
        return mrCancel;
    }));
    EXPECT_FALSE(AddProposed());
    EXPECT_EQ(seen.join(u'\n').toStdString(),
              (QStringLiteral("cbxStartTime=") + SInvalidTime + QStringLiteral("\ncbxBlockStartTime=") + SInvalidTime).toStdString());
}

TEST_F(AppointmentDialog, OkStopsAtTheFirstFailingCheck)
{
    struct TCase
    {
        // The hint expected when Break has spoilt the one field it is named for.
        const char *Message;
        std::function<void(TDialog &)> Break;
    };
    // One field is spoilt at a time, in the order the dialog checks them. In the last case the
    // office's interval is 15 minutes: 20 is no multiple of it, while the 30 and 45 used elsewhere
    // are.
    const TCase cases[] = {
        {"Patient is missing.", [](TDialog &d) { d.cbxClients->ClearValue(); }},
        {"Incident is missing.", [](TDialog &d) { d.cbxIncidents->ClearValue(); }},
        {"Provider is missing.", [](TDialog &d) { d.cbxProviders->ClearValue(); }},
        {"Appointment date is missing.", [](TDialog &d) { d.edtDate->SetAsValue(QString()); }},
        {"Appointment time is missing.", [](TDialog &d) { d.cbxStartTime->ClearValue(); }},
        {"Duration is missing.", [](TDialog &d) { d.edtDuration->SetAsValue(QString()); }},
        {"Incorrect duration.", [](TDialog &d) { d.edtDuration->SetAsValue(QStringLiteral("20")); }},
    };
    for (const TCase &c : cases) {
        AnswerOpening(Location(480, 1020, 15));
        QString hint;
        // Starts at -1 so that a handler that never ran cannot pass for zero calls.
        int checks = -1;
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
                   std::function<TModalResult(TDialog &)>([&](TDialog &d) {
            c.Break(d);
            // a later check failing too changes nothing
            d.edtDuration->SetAsValue(d.edtDuration->AsValue().isEmpty() ? QString() : d.edtDuration->AsValue());
            d.btnOKClick();
            // Read while the dialog still exists; AddProposed destroys it on return.
            hint = d.LastHint();
            checks = Host.Resources.CallCount(QStringLiteral("CheckAppointment"));
            // A refused OK leaves the modal result unset, which would not end a real modal run. It
            // is turned into Cancel here.
            return d.ModalResult() == mrOk ? mrOk : mrCancel;
        }));
        EXPECT_FALSE(AddProposed()) << c.Message;
        EXPECT_EQ(hint, QLatin1String(c.Message));
        EXPECT_EQ(checks, 0) << "the server is asked only after the dialog's own checks";
    }

    // A room alone passes, and the server's check gets no provider.
    AnswerOpening(Location(480, 1020, 15));
    AnswerChecks({});
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([](TDialog &d) {
        d.btnOKClick();
        return d.ModalResult();
    }));
    TDialog dlg;
    QString option;
    bool copy = false;
    QStringList others;
    // No provider, only room 21, opened from a column of type "R".
    TKalmoraAppointment a = Proposed(-1, 21);
    TStringList extra;
    ASSERT_TRUE(dlg.AddAppointment(1, QStringLiteral("R"), option, copy, &extra, &a));
    const TScreenCall *check = Host.Resources.LastCall(QStringLiteral("CheckAppointment"));
    ASSERT_TRUE(check);
    // The check gets -1 for the missing provider rather than one filled in by the dialog.
    EXPECT_EQ(check->Args.value(1).toInt(), -1);
    EXPECT_EQ(check->Args.value(4).toInt(), 0);
    EXPECT_EQ(a.RoomResourceID, 21);
    EXPECT_EQ(a.ProviderResourceID, -1);
    // Her name without the birth date the list shows beside it.
    EXPECT_EQ(a.Description.toStdString(), "Stone, Ida");
    EXPECT_EQ(dlg.lblTitle->text().toStdString(), "Appointment Details for Stone, Ida");
    // Neither this nor AtHome was set in the proposal; the dialog fills them in.
    EXPECT_EQ(a.TreatmentLocationID, 5);
    EXPECT_TRUE(a.AtHome);
    // "0" is the plain case; the series test gets "1" when overbooking is allowed.
    EXPECT_EQ(option, QStringLiteral("0"));
    // Without a series the appointment ends on the day it starts.
    EXPECT_EQ(a.EndDate, a.StartDate);
}

TEST_F(AppointmentDialog, FeeMinimumDurationOpensAndIsEnforced)
{
    // The fee's minimum counts only with this setting on. It is switched off again at the end of
    // the test.
    Host.Resources.GlobalSettings()->SetEnforceMinimumDuration(true);
    AnswerOpening(Location(480, 1020, 15));
    // Fee 7 takes 25 minutes. In an office with slots of 15 minutes this is rounded up to two
    // slots, 30 minutes, the figure expected below.
    Host.Resources.Answer(QStringLiteral("FEE_DETAIL"), QVariant(),
                          Rows(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("FEE_DETAIL"),
                               {{{"ID", 7}, {"DURATION", 25}}}));
    QString opened, hint;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([&](TDialog &d) {
        // Taken before anything is typed: the dialog has already raised the proposed 15 minutes to
        // the fee's 30.
        opened = d.edtDuration->AsValue();
        // The list needs an entry for fee 7, or the next line would have nothing to select.
        d.cbxFeeCodes->SetItems(QStringList{QStringLiteral("PT-TX=7")});
        d.cbxFeeCodes->SetAsInteger(7);
        // Back below the minimum, as a user might do after opening; OK has to refuse it.
        d.edtDuration->SetAsValue(QStringLiteral("15"));
        d.btnOKClick();
        hint = d.LastHint();
        return mrCancel;
    }));
    TDialog dlg;
    QString option;
    bool copy = false;
    TKalmoraAppointment a = Proposed();
    a.FeeID = 7;
    a.Duration = 15;
    dlg.AddAppointment(1, QStringLiteral("P"), option, copy, nullptr, &a);
    EXPECT_EQ(dlg.FeeDuration(), 30);
    EXPECT_EQ(opened, QStringLiteral("30"));
    EXPECT_EQ(hint, QStringLiteral("The appointment is required at least 30 min(s) long."));
    Host.Resources.GlobalSettings()->SetEnforceMinimumDuration(false);
}

TEST_F(AppointmentDialog, ServerWarningsAskToContinueAndCancelKeepsTheEditorOpen)
{
    // Negative codes are warnings that ask for confirmation; 0 and positive codes let the
    // appointment pass. Each code is tried with both answers.
    for (int code : {-1, -2, -3, -4, -5, -6, 0, 4}) {
        for (bool answer : {false, true}) {
            AnswerOpening(Location(480, 1020, 15));
            AnswerChecks({code});
            // The host collects questions across passes, so the count below needs an empty list.
            Host.Resources.Questions.clear();
            Host.Resources.ConfirmAnswer = answer;
            TModalResult result = mrNone;
            QString duration;
            Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
                       std::function<TModalResult(TDialog &)>([&](TDialog &d) {
                // Differs from the proposed 30, so the check at the end can tell kept input from a
                // reset field.
                d.edtDuration->SetAsValue(QStringLiteral("45"));
                d.btnOKClick();
                // After a No this is still mrNone, which keeps the dialog open.
                result = d.ModalResult();
                duration = d.edtDuration->AsValue();
                // Ends the run in every case. What OK led to is judged by the captured result, not
                // by what AddAppointment returns.
                return mrCancel;
            }));
            TDialog dlg;
            QString option;
            bool copy = false;
            TKalmoraAppointment a = Proposed();
            dlg.AddAppointment(1, QStringLiteral("P"), option, copy, nullptr, &a);
            const bool asks = code < 0;
            ASSERT_EQ(Host.Resources.Questions.size(), asks ? 1 : 0) << code;
            if (asks) {
                EXPECT_EQ(Host.Resources.Questions.first(), KalmoraCheckAppointmentQuestion(code));
            }
            // OK goes through when nothing was asked or the question was answered with Yes.
            EXPECT_EQ(result == mrOk, !asks || answer) << code << answer;
            EXPECT_EQ(duration, QStringLiteral("45")); // the input stays
        }
    }
    EXPECT_TRUE(KalmoraCheckAppointmentQuestion(-4).contains(
        QStringLiteral("discharged incident,\nDo you want to continue to process?")));
    // Leaves the host answering No.
    Host.Resources.ConfirmAnswer = false;
}

TEST_F(AppointmentDialog, SeriesEndsByCountOrDate)
{
    // Three weeks are 21 days, from the 2nd to the 23rd.
    EXPECT_EQ(KalmoraSeriesEndDate(QDate(2026, 3, 2), 3, QStringLiteral("W")), QDate(2026, 3, 23));
    // February has no 31st, so the date falls back to the month's last day.
    EXPECT_EQ(KalmoraSeriesEndDate(QDate(2026, 1, 31), 1, QStringLiteral("M")), QDate(2026, 2, 28));
    EXPECT_EQ(KalmoraSeriesEndDate(QDate(2026, 3, 2), 2, QStringLiteral("D")), QDate(2026, 3, 4));

    // Weekly on Monday and Wednesday for three weeks, no conflicts allowed;
    // then overbooking replaces that option.
    AnswerOpening(Location(480, 1020, 15, QStringLiteral("YYYYYNN")));
    AnswerChecks({});
    QStringList hints;
    // Preset to the opposite of what is expected, so the checks fail if the handler never runs.
    bool saturdayEnabled = true, stopEnabled = true, stopChecked = true;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([&](TDialog &d) {
        d.rbxRecurrDayOfWeek->setChecked(true);
        // Setting a button by code sends no click, so the click handler is called directly, here
        // and further down.
        d.rbxRecurrDayOfWeekClick();
        saturdayEnabled = d.chkWeekdays[idwSaturday]->isEnabled();
        // The first OK fails because no weekday is ticked yet.
        d.btnOKClick();
        hints << d.LastHint();
        d.chkWeekdays[idwMonday]->setChecked(true);
        d.chkWeekdays[idwWednesday]->setChecked(true);
        // With weekdays ticked but no way to end the series chosen, the second OK stops at the
        // next check. Its hint is attached to the group rather than to a single field.
        d.rbxEnd->setChecked(false);
        d.btnOKClick();
        hints << d.LastHint() + (d.LastHintControl() == d.gbxOccurs ? QStringLiteral(" @group") : QString());
        d.rbxEndClick();
        d.edtEndDuration->SetAsValue(QStringLiteral("3"));
        d.cbxEndPeriod->SetAsValue(QStringLiteral("W"));
        // Ticked first, so that the overbooking click has something to take back: it must both
        // clear and disable this box.
        d.chkStopWhenError->setChecked(true);
        d.chkAllowOverbooking->setChecked(true);
        d.chkAllowOverbookingClick();
        stopEnabled = d.chkStopWhenError->isEnabled();
        stopChecked = d.chkStopWhenError->isChecked();
        // The third OK finds everything in order and closes the dialog.
        d.btnOKClick();
        return d.ModalResult();
    }));
    TDialog dlg;
    QString option;
    bool copy = false;
    TKalmoraAppointment a = Proposed();
    // A Monday, so the series starts on one of its own weekdays.
    a.StartDate = QDate(2026, 3, 2);
    ASSERT_TRUE(dlg.AddAppointment(1, QStringLiteral("P"), option, copy, nullptr, &a));
    // The office is closed on Saturdays, so that day cannot be chosen.
    EXPECT_FALSE(saturdayEnabled);
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Please select at least one recurrance week."),
                                  QStringLiteral("Please select an expiration option. @group")}));
    EXPECT_FALSE(stopEnabled);
    EXPECT_FALSE(stopChecked);
    EXPECT_EQ(option, QStringLiteral("1"));
    EXPECT_EQ(a.RecurrenceType, QStringLiteral("W"));
    EXPECT_TRUE(a.Monday && a.Wednesday);
    EXPECT_FALSE(a.Tuesday || a.Saturday);
    EXPECT_EQ(a.EndDuration, 3);
    EXPECT_EQ(a.EndPeriod, QStringLiteral("W"));
    // Three weeks from 2 March, as worked out by KalmoraSeriesEndDate at the top.
    EXPECT_EQ(a.EndDate, QDate(2026, 3, 23));
}

TEST_F(AppointmentDialog, RecurringAnExistingAppointmentOnOneWeekday)
{
    // Only the office's hours are queued here, not the full set of answers that a new appointment
    // opens with.
    Host.Resources.Answer(QStringLiteral("LOCATION_SCHEDULE"), QVariant(), Location(480, 1020, 15));
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([](TDialog &d) {
        // Recurrence type "2" opens the page with the weekday choice already set.
        EXPECT_TRUE(d.rbxRecurrDayOfWeek->isChecked());
        d.chkWeekdays[idwMonday]->setChecked(true);
        d.WeekdayClick(idwMonday);
        // Ticking Tuesday takes Monday back: here the weekdays exclude each other, unlike in a new
        // weekly series. The click handler does this, so it is called after each tick.
        d.chkWeekdays[idwTuesday]->setChecked(true);
        d.WeekdayClick(idwTuesday);
        d.rbxExpiryDate->setChecked(true);
        d.edtExpiryDate->SetAsDate(QDate(2026, 6, 1));
        d.btnOKClick();
        return d.ModalResult();
    }));
    TDialog dlg;
    QString option;
    bool copy = false;
    TKalmoraAppointment a = Proposed();
    a.RecurrenceType = QStringLiteral("2");
    a.Description = QStringLiteral("Stone, Ida");
    ASSERT_TRUE(dlg.RecurAppointment(1, option, copy, &a));
    EXPECT_EQ(dlg.lblTitle->text(), QStringLiteral("Recurr appointment for Stone, Ida"));
    EXPECT_EQ(a.RecurrenceType, QStringLiteral("2"));
    EXPECT_FALSE(a.Monday);
    EXPECT_TRUE(a.Tuesday);
    EXPECT_EQ(a.ExpiryDate, QDate(2026, 6, 1));
    // With an expiry date chosen, the series ends on that very date.
    EXPECT_EQ(a.EndDate, QDate(2026, 6, 1));
}

// A member of a series stored without fee or colour (Null, read as 0) and
// closed unchanged asks nothing, so that a Yes cannot copy it over the series;
// a changed note does ask.
TEST_F(AppointmentDialog, ASeriesIsAskedAboutOnlyWhenTheFeeColourOrNoteChanged)
{
    // Each case makes one change to the open dialog and gives the number of questions that must
    // follow.
    const struct
    {
        const char *Name;
        std::function<void(TDialog &)> Change;
        int Questions;
    } cases[] = {{"unchanged", [](TDialog &) {}, 0},
                 {"note", [](TDialog &d) { d.memApptNotes->SetAsValue(QStringLiteral("Bring shoes")); }, 1}};
    for (const auto &c : cases) {
        AnswerOpening(Location(480, 1020, 15));
        Host.Resources.Questions.clear();
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([&](TDialog &d) {
                       c.Change(d);
                       // Returned without going through btnOKClick, so the dialog's checks do not
                       // run. The question counted below is therefore asked by EditAppointment
                       // after the modal run.
                       return mrOk;
                   }));
        TDialog dlg;
        TKalmoraAppointment a = Proposed();
        // Makes the appointment a member of a series; the question is about the rest of that
        // series.
        a.RecurrenceID = 7;
        // Fee and colour 0 are what a stored Null reads as. If the dialog compared them with the
        // Null of its empty boxes, it would see a change where there is none.
        a.FeeID = 0;
        a.ColorID = 0;
        bool update = false;
        ASSERT_TRUE(dlg.EditAppointment(1, update, &a)) << c.Name;
        EXPECT_EQ(Host.Resources.Questions.size(), c.Questions) << c.Name;
    }
}

TEST_F(AppointmentDialog, OtherResourcesLeaveOutTheBookedOneAndSelectAllChecksEvery)
{
    AnswerOpening(Location(480, 1020, 15));
    AnswerChecks({});
    QStringList lines, afterSelect, afterDeselect;
    QString caption;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([&](TDialog &d) {
        // The lines are copied first, before the ticks are changed.
        for (int i = 0; i < d.chklstResources->count(); ++i)
            lines << d.chklstResources->item(i)->text();
        caption = d.pgcAppointment->tabText(d.pgcAppointment->indexOf(d.tsResources));
        // One character per line, "x" for ticked and "-" for not, followed by the button's text,
        // so state and caption are compared in one string.
        auto marks = [&] {
            QStringList out;
            for (int i = 0; i < d.chklstResources->count(); ++i)
                out << (d.chklstResources->item(i)->checkState() == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-"));
            return out.join(QString()) + QLatin1Char(' ') + d.btnSelectAll->text();
        };
        d.chklstResources->item(0)->setCheckState(Qt::Checked);
        // The same button works both ways: the first click ticks every line and turns the text to
        // "Deselect All", the second undoes both.
        d.btnSelectAllClick();
        afterSelect << marks();
        d.btnSelectAllClick();
        afterDeselect << marks();
        // Ticked again after the two clicks, so that OK has a resource to hand back.
        d.chklstResources->item(0)->setCheckState(Qt::Checked);
        d.btnOKClick();
        return d.ModalResult();
    }));
    TStringList others;
    ASSERT_TRUE(AddWithOthers(QStringLiteral("G"), others));
    EXPECT_EQ(caption, QStringLiteral("Book for other provider(s)"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("Dr Ann")}); // providers only, without Dr Lee himself
    EXPECT_EQ(afterSelect, QStringList{QStringLiteral("x Deselect All")});
    EXPECT_EQ(afterDeselect, QStringList{QStringLiteral("- Select All")});
    // The ticked resource comes back by its ID: 12 is Dr Ann.
    EXPECT_EQ(others.Text().trimmed(), QStringLiteral("12"));
    // the list was asked for providers ("G" as "P")
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("Resources"))->Args.value(1).toString(), QStringLiteral("P"));
}

TEST_F(AppointmentDialog, OtherResourcesSortByTextWithoutRegardToCase)
{
    // Has to come first: it queues the list that the next statement replaces.
    AnswerOpening(Location(480, 1020, 15));
    // the other resources' answer, the second of the opening's lists
    Host.Resources.Answers[QStringLiteral("Resources")].back().Value = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonObject{{"id", 13}, {"description", "dr bo"}, {"resourcetype", 0}},
                                 QJsonObject{{"id", 14}, {"description", "Dr Cy"}, {"resourcetype", 0}},
                                 QJsonObject{{"id", 12}, {"description", "Dr Ann"}, {"resourcetype", 0}}})
            .toJson(QJsonDocument::Compact));
    // Filled by the handler, because the list is gone once the call returns.
    QStringList lines;
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, std::function<TModalResult(TDialog &)>([&](TDialog &d) {
        for (int i = 0; i < d.chklstResources->count(); ++i)
            lines << d.chklstResources->item(i)->text();
        return mrCancel;
    }));
    TStringList others;
    EXPECT_FALSE(AddWithOthers(QStringLiteral("P"), others));
    // The answer came as bo, Cy, Ann. Sorted by character code "dr bo" would stand last, since
    // small letters follow capitals; without regard to case it belongs between Ann and Cy.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Dr Ann"), QStringLiteral("dr bo"), QStringLiteral("Dr Cy")}));
}
