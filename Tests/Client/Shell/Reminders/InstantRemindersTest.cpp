// Instant reminders without a server: reading the list and writing the
// answers, the reminder window driven by clicks, and the scheduler with a
// resources module that answers from the test.
#include "DateUtils.h"
#include "Exceptions.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraInstantReminders.h"
#include "Messages.h"

#include "EventLoopWait.h"
#include "ServerlessResources.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A Tuesday morning; every test runs on this clock.
const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0));

// Converts with the client's own function, the counterpart of DayNumberToDateTime in Answers, so
// the tests compare times and not raw day numbers.
double Day(const QDateTime &t)
{
    return DateTimeToDayNumber(t);
}

// One element of the server's list: a one-time reminder unless told.
QJsonObject Reminder(int AID, const QString &ANotes, const QDateTime &ATrigger, const QString &AFrom = QString())
{
    // remind_time and trigger_time get the same value. Tests that need another recurrence, weekday
    // or expiry overwrite single keys of the returned object, as the weekly reminder below does.
    return QJsonObject{{"id", AID},
                       {"notes", ANotes},
                       {"remind_time", Day(ATrigger)},
                       {"recurrence", "1"},
                       {"monday", "N"},
                       {"tuesday", "N"},
                       {"wednesday", "N"},
                       {"thursday", "N"},
                       {"friday", "N"},
                       {"saturday", "N"},
                       {"sunday", "N"},
                       {"remind_month", 0},
                       {"remind_day", 0},
                       {"trigger_time", Day(ATrigger)},
                       {"entered_by", AFrom},
                       {"expiry_date", 0}};
}

// Gives the text form that ParseReminders, DueReminders, EarliestTrigger and the window's
// SetReminders take; the scheduler tests use it as the reply to a load.
QString List(const QJsonArray &AItems)
{
    return QString::fromUtf8(QJsonDocument(AItems).toJson(QJsonDocument::Compact));
}

// The answers sent back, as id -> next trigger time (invalid: none).
QMap<int, QDateTime> Answers(const QString &AJson)
{
    // Keyed by number, so two answers with the same id would collapse into the later one. Text
    // that is no JSON array gives an empty map.
    QMap<int, QDateTime> m;
    for (const QJsonValue &v : QJsonDocument::fromJson(AJson.toUtf8()).array()) {
        const double d = v.toObject().value("nexttriggertime").toDouble();
        m.insert(v.toObject().value("id").toInt(), d > 0 ? DayNumberToDateTime(d) : QDateTime());
    }
    return m;
}

// Day numbers keep milliseconds; compare to the second.
::testing::AssertionResult SameTime(const QDateTime &a, const QDateTime &b)
{
    // Two invalid times count as equal, and one valid against one invalid does not. A gap of 999
    // ms still passes, 1000 ms fails. The validity tests come first so that msecsTo is not asked
    // about invalid times.
    if (a.isValid() == b.isValid() && (!a.isValid() || std::abs(a.msecsTo(b)) < 1000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.toString(Qt::ISODateWithMs).toStdString() << " vs "
                                         << b.toString(Qt::ISODateWithMs).toStdString();
}

// ---------------------------------------------------------------------------

TEST(InstantReminderList, ReadsTheServerKeysAndWritesTheAnswers)
{
    // The weekly element covers the keys that differ from the defaults of Reminder; the second
    // element has nothing usable but its id and notes, and still has to come through as an entry
    // of its own.
    QJsonObject weekly = Reminder(12, "Team meeting", T0, "bea");
    weekly["recurrence"] = "W";
    weekly["monday"] = "Y";
    weekly["remind_day"] = "9"; // numbers may come as text
    weekly["expiry_date"] = Day(T0.addDays(30));
    const QJsonObject odd{{"id", "x7"}, {"notes", "no time"}, {"trigger_time", "soon"}};
    const QList<TReminderInfo> list = ParseReminders(List({weekly, odd}));
    // Asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].ID, "12");
    EXPECT_EQ(list[0].Notes, "Team meeting");
    EXPECT_EQ(list[0].Recurrence, "W");
    EXPECT_EQ(list[0].Monday, "Y");
    EXPECT_EQ(list[0].Tuesday, "N");
    EXPECT_EQ(list[0].RemindDay, 9);
    EXPECT_EQ(list[0].EnterBy, "bea");
    EXPECT_TRUE(SameTime(list[0].TriggerTime, T0));
    EXPECT_TRUE(SameTime(list[0].ExpiryDate, T0.addDays(30)));
    EXPECT_EQ(list[1].ID, "x7");
    EXPECT_FALSE(list[1].TriggerTime.isValid());
    EXPECT_FALSE(list[1].ExpiryDate.isValid()); // missing: no expiry
    // Unreadable text gives an empty list, not an exception.
    EXPECT_TRUE(ParseReminders("not json").isEmpty());

    // Only the first entry gets a next time. The second keeps its invalid one, which shows that
    // ReminderAnswers writes an element for it too instead of leaving it out.
    QList<TReminderInfo> answered = list;
    answered[0].NextTriggerTime = T0.addSecs(15 * 60);
    const QMap<int, QDateTime> sent = Answers(ReminderAnswers(answered));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(SameTime(sent.value(12), T0.addSecs(15 * 60)));
    EXPECT_TRUE(sent.contains(0)); // an ID that is no number goes as 0
    EXPECT_FALSE(sent.value(0).isValid());
}

TEST(InstantReminderList, DueMeansLessThanOneSecondAway)
{
    // The limit is exclusive: 990 ms ahead is due, 1000 ms is not. Times already past are due
    // however old they are, here by one hour.
    const struct
    {
        qint64 AwayMs;
        bool Due;
    } cases[] = {{-3600000, true}, {0, true}, {500, true}, {990, true}, {1000, false}, {1500, false}, {60000, false}};
    for (const auto &c : cases) {
        // With nothing due the result is an empty string and not "[]", so isEmpty is enough to
        // tell whether a window is needed.
        const QString due = DueReminders(List({Reminder(1, "a", T0.addMSecs(c.AwayMs))}), T0);
        EXPECT_EQ(!due.isEmpty(), c.Due) << c.AwayMs << " ms away";
    }
    // A trigger time given as text cannot be read. Such an element is not due, and EarliestTrigger
    // passes over it instead of taking it as a very early time.
    const QJsonObject unreadable{{"id", 2}, {"trigger_time", "later"}};
    EXPECT_TRUE(DueReminders(List({unreadable}), T0).isEmpty());
    // The earliest readable time, whatever the order.
    EXPECT_TRUE(SameTime(
        EarliestTrigger(List({Reminder(1, "a", T0.addSecs(600)), unreadable, Reminder(3, "c", T0.addSecs(60))})),
        T0.addSecs(60)));
    // With no readable time at all the result is an invalid QDateTime, which callers have to check
    // before scheduling on it.
    EXPECT_FALSE(EarliestTrigger(List({unreadable})).isValid());
}

// ---------------------------------------------------------------------------
// The reminder window.

class ReminderWindow : public ::testing::Test
{
protected:
    TKalmoraInstantRemindersForm Form;
    // The window works out its next times from Now, so with the clock fixed "later" is exactly
    // 09:15 in every run.
    void SetUp() override { Form.Now = [] { return T0; }; }
    // The list goes in before the window is shown, so the first reminder and the buttons are
    // already set when a test looks at them.
    void Open(const QJsonArray &AItems)
    {
        Form.SetReminders(List(AItems));
        Form.show();
    }
    // The click is delivered before the call returns, so the effect can be checked on the next
    // line.
    void Press(QWidget *AButton) { QTest::mouseClick(AButton, Qt::LeftButton); }
    // Of use only once the window has closed: until then ResultList is empty and the map has no
    // entries.
    QMap<int, QDateTime> Sent() const { return Answers(Form.ResultList()); }
};

TEST_F(ReminderWindow, TwoDueRemindersWalkFromNextToFinish)
{
    Open({Reminder(1, "Call Ann back", T0, "bea"), Reminder(2, "Order bands", T0)});
    EXPECT_EQ(Form.lblCounter->text(), "1 of 2");
    EXPECT_TRUE(Form.lblCounter->isVisible());
    EXPECT_TRUE(Form.btnBack->isVisible());
    // Back is shown for a list of several but disabled on the first, so the layout stays the same
    // while walking.
    EXPECT_FALSE(Form.btnBack->isEnabled());
    EXPECT_EQ(Form.btnNext->text(), "Next >");
    EXPECT_EQ(Form.lblReminder->text(), "  Reminder (from bea)");
    EXPECT_EQ(Form.memReminder->toPlainText(), "Call Ann back");
    EXPECT_TRUE(Form.rbDontRemind->isChecked());
    // Nothing is handed out while the window is still open.
    EXPECT_EQ(Form.ResultList(), QString());

    // " Remind me again later" on the first moves on to the second.
    Press(Form.rbRemindLater);
    EXPECT_EQ(Form.lblCounter->text(), "2 of 2");
    EXPECT_TRUE(Form.btnBack->isEnabled());
    EXPECT_EQ(Form.btnNext->text(), "Finish");
    EXPECT_EQ(Form.lblReminder->text(), "  Reminder");
    EXPECT_TRUE(Form.rbDontRemind->isChecked()); // the second's own answer

    // Back shows the first with its answer; Next takes it again.
    Press(Form.btnBack);
    EXPECT_EQ(Form.lblCounter->text(), "1 of 2");
    EXPECT_TRUE(Form.rbRemindLater->isChecked());
    // Next takes the option checked on the page. The first reminder keeps "later", and the window
    // stays open because the second has yet to be answered.
    Press(Form.btnNext);
    EXPECT_TRUE(Form.isVisible());
    Press(Form.btnNext); // "Finish": the checked " Don't tell me about this again"
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Accepted);

    const QMap<int, QDateTime> sent = Sent();
    EXPECT_TRUE(SameTime(sent.value(1), T0.addSecs(15 * 60)));
    // value() gives an invalid time for a missing key too, so the line below proves something only
    // together with this one.
    EXPECT_TRUE(sent.contains(2));
    EXPECT_FALSE(sent.value(2).isValid()); // a one-time reminder is done
}

TEST_F(ReminderWindow, OneReminderAnswersWithOnePress)
{
    // Each row gives the choice to make and the next time expected from it, an invalid time
    // meaning that the reminder is done. From 09:00 the rows expect 09:15, nothing and 11:00.
    const struct
    {
        const char *Name;
        std::function<void(TKalmoraInstantRemindersForm &)> Choose;
        QDateTime Next;
    } cases[] = {
        {"later", [](TKalmoraInstantRemindersForm &f) { QTest::mouseClick(f.rbRemindLater, Qt::LeftButton); },
         T0.addSecs(15 * 60)},
        {"done", [](TKalmoraInstantRemindersForm &f) { QTest::mouseClick(f.rbDontRemind, Qt::LeftButton); },
         QDateTime()},
        {"in 2 hours",
         [](TKalmoraInstantRemindersForm &f) {
             // setCurrentIndex from code does not emit activated, so this only sets the delay; the
             // click that follows is what answers with it.
             f.cbxMinutes->setCurrentIndex(f.cbxMinutes->findText("2 hours"));
             QTest::mouseClick(f.rbRemindIn, Qt::LeftButton);
         },
         T0.addSecs(120 * 60)},
    };
    for (const auto &c : cases) {
        // A new window for every row, since the answer to a single reminder closes it.
        TKalmoraInstantRemindersForm form;
        form.Now = [] { return T0; };
        form.SetReminders(List({Reminder(5, "Sign the notes", T0)}));
        form.show();
        // One reminder: no counter and no Back.
        EXPECT_FALSE(form.lblCounter->isVisible()) << c.Name;
        EXPECT_FALSE(form.btnBack->isVisible()) << c.Name;
        EXPECT_EQ(form.cbxMinutes->currentText(), "5 minutes") << c.Name;
        c.Choose(form);
        EXPECT_FALSE(form.isVisible()) << c.Name;
        const QMap<int, QDateTime> sent = Answers(form.ResultList());
        // Without this the "done" row would pass even if no answer was written for the reminder,
        // because a missing key also gives an invalid time.
        ASSERT_TRUE(sent.contains(5)) << c.Name;
        EXPECT_TRUE(SameTime(sent.value(5), c.Next)) << c.Name;
    }
}

// The window has no caption buttons: a single reminder still offers
// "Finish", which takes a delay chosen in the combo.
TEST_F(ReminderWindow, OneReminderOffersFinishForTheChosenDelay)
{
    Open({Reminder(5, "Sign the notes", T0)});
    ASSERT_TRUE(Form.btnNext->isVisible());
    EXPECT_EQ(Form.btnNext->text(), "Finish");
    Form.cbxMinutes->setCurrentIndex(Form.cbxMinutes->findText("2 hours"));
    // activated is emitted by hand because Qt sends it for a user's choice and not for
    // setCurrentIndex. It is the signal that checks the option belonging to the combo.
    emit Form.cbxMinutes->activated(Form.cbxMinutes->currentIndex());
    EXPECT_TRUE(Form.isVisible()) << "choosing a delay only checks its option";
    Press(Form.btnNext);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    // Two hours after the fixed 09:00, so 11:00: Finish used the delay from the combo and not the
    // option checked at the start.
    EXPECT_TRUE(SameTime(Sent().value(5), T0.addSecs(120 * 60)));
}

TEST_F(ReminderWindow, TheKeyboardMovesTheCheckAndNextTakesIt)
{
    Open({Reminder(1, "a", T0), Reminder(2, "b", T0)});
    // Choosing in the combo checks " Remind me again in " without answering.
    Form.cbxMinutes->setCurrentIndex(Form.cbxMinutes->findText("1 day"));
    // Emitted by hand for the same reason as above; the counter still reading "1 of 2" shows that
    // the first reminder is not answered by it.
    emit Form.cbxMinutes->activated(Form.cbxMinutes->currentIndex());
    EXPECT_TRUE(Form.rbRemindIn->isChecked());
    EXPECT_EQ(Form.lblCounter->text(), "1 of 2");
    Press(Form.btnNext);
    // setChecked emits no clicked signal, so the option is checked but the answer is still open
    // until Next is pressed.
    Form.rbRemindLater->setChecked(true);
    Press(Form.btnNext);
    const QMap<int, QDateTime> sent = Sent();
    EXPECT_TRUE(SameTime(sent.value(1), T0.addDays(1)));
    EXPECT_TRUE(SameTime(sent.value(2), T0.addSecs(15 * 60)));
}

TEST_F(ReminderWindow, ClosedFromOutsideNeverTakesAnUnansweredReminderAsDone)
{
    // Three reminders give the three states at the moment of closing: answered, on display and not
    // yet seen.
    Open({Reminder(1, "a", T0), Reminder(2, "b", T0), Reminder(3, "c", T0)});
    Press(Form.rbDontRemind); // the first is done
    Form.close();             // as the idle sign-out does
    EXPECT_FALSE(Form.isVisible());
    const QMap<int, QDateTime> sent = Sent();
    // All three are in the result, so nothing gets lost by closing early.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent.value(1).isValid());
    // The second was on display with its "don't remind" option checked from the start. That
    // default is not taken as an answer; it comes back after 15 minutes like the unseen third.
    EXPECT_TRUE(SameTime(sent.value(2), T0.addSecs(15 * 60)));
    EXPECT_TRUE(SameTime(sent.value(3), T0.addSecs(15 * 60)));

    // Escape before any answer: every reminder comes back later.
    TKalmoraInstantRemindersForm other;
    other.Now = [] { return T0; };
    other.SetReminders(List({Reminder(4, "d", T0)}));
    other.show();
    // Escape goes through the dialog's reject and not through close, so this second way out is
    // tried on its own.
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(SameTime(Answers(other.ResultList()).value(4), T0.addSecs(15 * 60)));
}

// ---------------------------------------------------------------------------
// The scheduler.

// Answers "InstantReminders" and "UpdateReminder" from the test and keeps
// every call; errors the scheduler reports are kept too.
class TReminderResources : public TServerlessResources
{
public:
    QStringList Lists; // answered in turn; the last one repeats
    QStringList Sent;  // the answers of "UpdateReminder"
    int Loads = 0;
    QString Failure; // when set, loading the list fails with it
    QStringList Errors;

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &A) override
    {
        if (F == "InstantReminders" && S == "SERVICE_LOOKUP") {
            // Counted before the failure is thrown, so Loads holds the attempts and not the
            // successes.
            ++Loads;
            if (!Failure.isEmpty())
                throw Exception(Failure);
            // Takes replies from the front until one is left, then keeps giving that one. With
            // {due list, "[]"} the first load gets the due list and each later one "[]". An empty
            // Lists gives an empty string.
            return Lists.size() > 1 ? Lists.takeFirst() : Lists.value(0);
        }
        if (F == "UpdateReminder" && S == "SERVICE_OPERATION") {
            Sent << A.value(0).toString();
            return QVariant();
        }
        return QVariant();
    }
    void LoadSettings() override {}
    // Keeps the text instead of showing it, so a test can compare what the scheduler reported.
    void RaiseException(const std::exception &E) override { Errors << QString::fromUtf8(E.what()); }
};

class ReminderScheduler : public ::testing::Test
{
protected:
    // Declared before MainForm and therefore destroyed after it, so the resources are still there
    // while the window goes down.
    TReminderResources Res;
    QWidget MainForm;
    TKalmoraInstantReminderScheduler *Scheduler = nullptr;

    void SetUp() override
    {
        // The user is number 7, which is what Push has to carry for the scheduler to react.
        Res.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}});
        Scheduler = new TKalmoraInstantReminderScheduler(&MainForm);
        // Set before any test calls SignedIn, since that already compares trigger times with the
        // clock.
        Scheduler->Now = [] { return T0; };
    }
    // The push message as the transport client posts it to the main window.
    void Push(int AUserID)
    {
        // sendEvent handles the message before it returns and does not take ownership, so the
        // event can live on the stack and the tests can check the result right after Push.
        TMessageEvent e(WM_KALMORA_INSTANTREMINDERS_UPDATE, AUserID);
        QCoreApplication::sendEvent(&MainForm, &e);
    }
    // Acts on the reminder window once it is up; a window still open after
    // five seconds is closed so no test hangs.
    void WhenWindowShows(std::function<void(TKalmoraInstantRemindersForm &)> AAction)
    {
        // Owned by the scheduler, so a poll still running at the end of a test goes away with it.
        auto *poll = new QTimer(Scheduler);
        // Shared because this method returns long before the timer first fires; the copy held by
        // the lambda keeps the clock alive.
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(poll, &QTimer::timeout, Scheduler, [this, poll, started, AAction] {
            TKalmoraInstantRemindersForm *f = Scheduler->ReminderForm();
            if (f && f->isVisible()) {
                poll->deleteLater();
                // Stopped before the action runs, so the action is not started a second time if it
                // lets events through.
                poll->stop();
                AAction(*f);
            } else if (started->elapsed() > 5000) {
                // Gives up without running the action when no window came within five seconds; the
                // test then fails on its own wait.
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(20);
        // Fires once, eight seconds after the call and whether or not the action ran. Rejecting a
        // window that is still up lets the code waiting for its result go on.
        QTimer::singleShot(8000, Scheduler, [this] {
            if (Scheduler->ReminderForm())
                Scheduler->ReminderForm()->reject();
        });
    }
};

TEST_F(ReminderScheduler, DueRemindersShowTogetherAndTheAnswersGoBack)
{
    // The second reply is empty so that the load after the answers does not bring the same two
    // reminders up again.
    Res.Lists = {List({Reminder(1, "Call Ann back", T0.addSecs(-60)), Reminder(2, "Order bands", T0)}), "[]"};
    QString counter, next;
    bool backEnabled = true;
    // Set up before SignedIn so that the poll is running when the window appears. What the window
    // shows is only recorded here and checked after it has closed.
    WhenWindowShows([&](TKalmoraInstantRemindersForm &f) {
        counter = f.lblCounter->text();
        next = f.btnNext->text();
        backEnabled = f.btnBack->isEnabled();
        QTest::mouseClick(f.rbRemindLater, Qt::LeftButton);
        QTest::mouseClick(f.btnNext, Qt::LeftButton); // "Finish"
    });
    Scheduler->SignedIn();
    EXPECT_EQ(Res.Loads, 1);
    // SignedIn loads the list itself but leaves the window to the timer, so the state between the
    // two can be checked here before events run.
    EXPECT_FALSE(Scheduler->ReadyForNewReminder());
    // The earliest time is kept as it is, 08:59 and thus already past, and not moved up to the
    // present.
    EXPECT_TRUE(SameTime(Scheduler->ScheduledTime(), T0.addSecs(-60)));
    EXPECT_TRUE(Scheduler->TimerActive());

    // Timers fire only while events are processed, so the window comes up, is answered and closes
    // inside this wait.
    ASSERT_TRUE(WaitFor([&] { return !Res.Sent.isEmpty(); }, 5000));
    EXPECT_EQ(counter, "1 of 2");
    EXPECT_EQ(next, "Next >");
    EXPECT_FALSE(backEnabled);
    const QMap<int, QDateTime> sent = Answers(Res.Sent.value(0));
    EXPECT_TRUE(SameTime(sent.value(1), T0.addSecs(15 * 60)));
    EXPECT_TRUE(sent.contains(2));
    EXPECT_FALSE(sent.value(2).isValid());
    // Idle again: the cache was dropped and the next tick asks once more.
    EXPECT_TRUE(Scheduler->ReadyForNewReminder());
    EXPECT_FALSE(Scheduler->ReminderActived());
    EXPECT_TRUE(Scheduler->TimerActive());
    EXPECT_TRUE(WaitFor([&] { return Res.Loads == 2; }, 5000));
    // Both answers went in one call, and the empty second list caused no further one.
    EXPECT_EQ(Res.Sent.size(), 1);
}

TEST_F(ReminderScheduler, APushUpdateReloadsOnlyForTheSignedInUser)
{
    // Both times are far enough ahead that no window comes up. They differ, 10:00 and then 09:30,
    // so a reload shows in the scheduled time as well as in the count.
    Res.Lists = {List({Reminder(1, "later today", T0.addSecs(3600))}),
                 List({Reminder(1, "later today", T0.addSecs(1800))})};
    Scheduler->SignedIn();
    ASSERT_EQ(Res.Loads, 1);
    ASSERT_TRUE(SameTime(Scheduler->ScheduledTime(), T0.addSecs(3600)));

    Push(8); // another user's reminders changed
    EXPECT_EQ(Res.Loads, 1);
    EXPECT_TRUE(SameTime(Scheduler->ScheduledTime(), T0.addSecs(3600)));
    EXPECT_FALSE(Scheduler->ReadyForNewReminder());

    // The list is fetched again within the message itself, so no wait is needed before the checks.
    Push(7);
    EXPECT_EQ(Res.Loads, 2);
    EXPECT_TRUE(SameTime(Scheduler->ScheduledTime(), T0.addSecs(1800)));
}

TEST_F(ReminderScheduler, AWindowClosedFromOutsideSendsUnansweredRemindersLater)
{
    // Neither reminder is answered before the close, so both have to be sent with 09:15 instead of
    // being dropped or marked done.
    Res.Lists = {List({Reminder(1, "a", T0), Reminder(2, "b", T0)}), "[]"};
    WhenWindowShows([](TKalmoraInstantRemindersForm &f) { f.close(); });
    Scheduler->SignedIn();
    ASSERT_TRUE(WaitFor([&] { return !Res.Sent.isEmpty(); }, 5000));
    const QMap<int, QDateTime> sent = Answers(Res.Sent.value(0));
    EXPECT_TRUE(SameTime(sent.value(1), T0.addSecs(15 * 60)));
    EXPECT_TRUE(SameTime(sent.value(2), T0.addSecs(15 * 60)));
}

TEST_F(ReminderScheduler, AfterTheSignOutNothingIsSentOrScheduled)
{
    Res.Lists = {List({Reminder(1, "a", T0)})};
    // Signs out while the window is open, which is the hard case: the window has to go down
    // without its result being sent.
    WhenWindowShows([this](TKalmoraInstantRemindersForm &) {
        Res.SignOut();
        Scheduler->SignedOut();
    });
    Scheduler->SignedIn();
    // Does not hold straight away, because a due list leaves the timer running after SignedIn.
    // Both parts are needed: window gone and nothing scheduled.
    ASSERT_TRUE(WaitFor([&] { return !Scheduler->ReminderActived() && !Scheduler->TimerActive(); }, 5000));
    EXPECT_TRUE(Res.Sent.isEmpty()); // no session to send to: they stay due on the server
    // The same user number as before, but with nobody signed in the message must not load the
    // list.
    Push(7);
    EXPECT_EQ(Res.Loads, 1);
}

TEST_F(ReminderScheduler, AFailedLoadWaitsForThePushUpdate)
{
    Res.Failure = "connection refused";
    Scheduler->SignedIn();
    // The exception is caught inside SignedIn and goes to RaiseException, so the sign-in itself
    // carries on.
    EXPECT_EQ(Res.Errors, QStringList{"connection refused"});
    // A failed load does not start a timer to try again; the next attempt comes from the push
    // message below.
    EXPECT_FALSE(Scheduler->TimerActive());
    EXPECT_FALSE(Scheduler->ScheduledTime().isValid());

    Res.Failure.clear();
    Res.Lists = {List({Reminder(1, "a", T0.addSecs(600))})};
    Push(7);
    EXPECT_TRUE(Scheduler->TimerActive());
    EXPECT_TRUE(SameTime(Scheduler->ScheduledTime(), T0.addSecs(600)));
}

} // namespace
