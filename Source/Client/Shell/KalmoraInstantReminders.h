// Instant reminders: the reminder window that walks the user through his due
// reminders and collects an answer for each, and the scheduler of the main
// window that watches the earliest pending reminder, shows the window when it
// is due and sends the answers back.
//
// The main window owns one scheduler (TKalmoraInstantReminderScheduler) and
// tells it when a user signed in or out and when the link came back; the
// scheduler picks the push update out of the window's own messages.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TKModuleManager;

// The module ID of the reminder list, refreshed after the user answered.
constexpr int KalmoraReminderListModuleID = KalmoraScreens::Reminders;

// What the user chose for a reminder: 0 done, -15 later, above 0 the minutes
// of "remind me again in".
constexpr int ReminderAnswerDone = 0;
constexpr int ReminderAnswerLater = -15;

// One reminder in the reminder window.
struct TReminderInfo
{
    QString ID;
    QDateTime RemindTime; // invalid: none
    QString Notes;
    QString Recurrence;
    QString Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday;
    int RemindMonth = 0;
    int RemindDay = 0;
    QDateTime TriggerTime; // invalid: not given or not a time
    QDateTime NextTriggerTime; // worked out on close; invalid: none
    int Answer = ReminderAnswerDone;
    // The user took an option for it (or moved on past it); a reminder he
    // never got to comes back later instead of being taken as done.
    bool Answered = false;
    QDateTime ExpiryDate; // invalid: none
    QString EnterBy;
};

// The reminder list text as the server sends it, one entry per element; an
// unreadable text gives none.
QList<TReminderInfo> ParseReminders(const QString &AJson);
// The elements of the list text due at ANow: trigger time less than one
// second away. Elements without a readable trigger time are never due.
QString DueReminders(const QString &AJson, const QDateTime &ANow);
// The earliest readable trigger time of the list text; invalid when none.
QDateTime EarliestTrigger(const QString &AJson);
// The answer array sent back: {"id", "nexttriggertime"} per reminder, the
// ID 0 when it is no number, the time a day number (0: none).
QString ReminderAnswers(const QList<TReminderInfo> &AList);

class TKalmoraInstantRemindersForm : public QDialog
{
public:
    explicit TKalmoraInstantRemindersForm(QWidget *AParent = nullptr);

    QString Reminders() const { return FReminders; }
    // Reads the list and shows its first reminder.
    void SetReminders(const QString &Value);
    // The answers as JSON; empty until the window has closed.
    QString ResultList() const { return FResultList; }

    int Current() const { return FIndex; }
    int Count() const { return int(FList.size()); }
    const QList<TReminderInfo> &List() const { return FList; }

    // The option actions: answer the current reminder, then show the next
    // one or close.
    void actDontRemindExecute();
    void actRemindLaterExecute();
    void actRemindInExecute();
    void btnBackClick();
    void btnNextClick();

    QLabel *lblReminder = nullptr;
    QLabel *lblCounter = nullptr;
    QPlainTextEdit *memReminder = nullptr;
    QGroupBox *gbxOptions = nullptr;
    QRadioButton *rbDontRemind = nullptr;
    QRadioButton *rbRemindLater = nullptr;
    QRadioButton *rbRemindIn = nullptr;
    QComboBox *cbxMinutes = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;

    // Time source of the answers; the workstation's clock when empty.
    std::function<QDateTime()> Now;

protected:
    void done(int r) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *AWatched, QEvent *e) override;

private:
    void ShowReminder();
    void UpdateActions();
    int CheckedAnswer() const;
    void Answer(int AValue);
    void Finish();

    QString FReminders;
    QString FResultList;
    QList<TReminderInfo> FList;
    int FIndex = 0;
    int FBaseHeight = 0;
    bool FFinished = false;
    QPoint FDragOffset;
};

// Watches the signed-in user's pending reminders with one timer on the UI
// thread: while nothing is scheduled it looks at the (cached) list once a
// second; once the earliest reminder is known the same tick tests it and
// shows the due reminders when it is less than a second away.
class TKalmoraInstantReminderScheduler : public QObject
{
public:
    // AMainForm: the window the reminder window centres on and whose push
    // messages carry the updates; AModuleMgr: refreshes the reminder list
    // and restores the active screen afterwards (either may be null).
    explicit TKalmoraInstantReminderScheduler(QWidget *AMainForm, TKModuleManager *AModuleMgr = nullptr);
    ~TKalmoraInstantReminderScheduler() override;

    // ---- what the main window calls ------------------------------------
    // After the sign-in: loads the list afresh and schedules.
    void SignedIn();
    // At the sign-out: stops, and closes a reminder window still open.
    void SignedOut();
    // After the link came back: the list may have changed meanwhile.
    void ResumeAfterReconnect();

    // The push update for a user: only the signed-in user's reloads.
    void InstantRemindersChanged(int AUserID);
    void ScheduleNextReminder();
    void ShowDueReminders();
    // Forgets the reminder being waited for.
    void TerminateReminderThreads();

    bool ReadyForNewReminder() const { return FReadyForNewReminder; }
    bool ReminderActived() const { return FReminderActived; }
    // The trigger time waited for; invalid while nothing is scheduled.
    QDateTime ScheduledTime() const { return FScheduled; }
    bool TimerActive() const;
    // The reminder window while it is open.
    TKalmoraInstantRemindersForm *ReminderForm() const { return FForm; }

    // Time source; the workstation's clock when empty.
    std::function<QDateTime()> Now;

protected:
    bool eventFilter(QObject *AWatched, QEvent *e) override;

private:
    void Tick();
    // Runs a step started by an event: errors are reported, and nothing is
    // scheduled again until the next push update, reconnect or sign-in.
    void Guarded(const std::function<void()> &AStep);
    void Halt();
    QString ReminderText();
    void DropCache();
    void Bell();
    int SignedInUserID() const;
    QDateTime CurrentTime() const;

    QPointer<QWidget> FMainForm;
    QPointer<TKModuleManager> FModuleMgr;
    QTimer *FTimer = nullptr;
    QPointer<TKalmoraInstantRemindersForm> FForm;
    bool FReadyForNewReminder = true;
    bool FReminderActived = false;
    QDateTime FScheduled;
};
