/*
 * Watches the signed-in user's reminders with a one-second timer and, when one falls due, asks the
 * user what to do with it and sends the answer to the server. The list travels as JSON text: the
 * scheduler caches it, picks the earliest trigger time, waits for it, then hands the due elements
 * to the modal window. The window collects one answer per reminder and, on closing, turns them
 * into next trigger times, again as JSON. FReadyForNewReminder, FScheduled and FReminderActived
 * together say whether the scheduler is looking for a list, waiting for a time or showing the
 * window. Nothing runs before SignedIn, a reconnect or a change message starts the timer.
 */
#include "Shell/KalmoraInstantReminders.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraSessionEvents.h"
#include "Messages.h"
#include "Modules/OrbelCustomModule.h"
#include "SOAClasses.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A reminder is due when its trigger time is less than this far away.
constexpr qint64 DueWindowMs = 1000;

// Text that cannot be parsed, or whose top level is not an array, gives an empty array, so callers
// simply loop zero times instead of handling an error.
QJsonArray ReadArray(const QString &AJson)
{
    return QJsonDocument::fromJson(AJson.toUtf8()).array();
}

QString WriteArray(const QJsonArray &AArray)
{
    return QString::fromUtf8(QJsonDocument(AArray).toJson(QJsonDocument::Compact));
}

// Takes a number or a numeral in a string, so 45.5 and " 45.5 " read alike. A string that is no
// number sets AValue to 0 and returns false; null, a boolean or a missing key leaves AValue
// untouched, which is why callers initialise it.
bool JsonNumber(const QJsonValue &v, double &AValue)
{
    if (v.isDouble()) {
        AValue = v.toDouble();
        return true;
    }
    if (v.isString()) {
        bool ok = false;
        AValue = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    return false;
}

// A day number as a date-time; 0 and anything unreadable give none.
QDateTime JsonTime(const QJsonValue &v)
{
    double d = 0;
    return JsonNumber(v, d) ? DayNumberToDateTime(d) : QDateTime();
}

// A trigger time that is 0 or unreadable is none: such a reminder is never due.
bool JsonTrigger(const QJsonValue &v, QDateTime &ATime)
{
    ATime = JsonTime(v);
    return ATime.isValid();
}

// Whole numbers are written out in digits: an id of 1234567 sent as a number becomes "1234567",
// not an exponent form. The 9e15 limit stays below 2^53, where a double still holds each integer
// exactly and the cast to qint64 cannot overflow. Null or a missing key gives an empty string.
QString JsonText(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::abs(d) < 9e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return v.toString();
}

// The fraction is cut off, not rounded (3.9 gives 3), and an unreadable value gives 0.
int JsonInt(const QJsonValue &v)
{
    double d = 0;
    return JsonNumber(v, d) ? int(d) : 0;
}

QString Key(const char *AName)
{
    return QString::fromLatin1(AName);
}

// The minutes combo: text=value.
const char *const MinuteItems[] = {"5 minutes=5",  "10 minutes=10", "15 minutes=15", "20 minutes=20",
                                   "30 minutes=30", "45 minutes=45", "60 minutes=60", "2 hours=120",
                                   "4 hours=240",   "8 hours=480",   "1 day=1440"};

// 12582911 in the 0x00BBGGRR form: a pale yellow.
const QColor ReminderColor(0xFF, 0xFF, 0xBF);

} // namespace

// Gives one entry per array element, in the same order. Missing keys leave empty texts, zeros or
// invalid times, and an element that is no object still yields an entry with nothing in it.
QList<TReminderInfo> ParseReminders(const QString &AJson)
{
    QList<TReminderInfo> list;
    for (const QJsonValue &v : ReadArray(AJson)) {
        const QJsonObject o = v.toObject();
        TReminderInfo r;
        r.ID = JsonText(o.value(Key("id")));
        r.Notes = o.value(Key("notes")).toString();
        r.RemindTime = JsonTime(o.value(Key("remind_time")));
        r.Recurrence = o.value(Key("recurrence")).toString();
        r.Monday = o.value(Key("monday")).toString();
        r.Tuesday = o.value(Key("tuesday")).toString();
        r.Wednesday = o.value(Key("wednesday")).toString();
        r.Thursday = o.value(Key("thursday")).toString();
        r.Friday = o.value(Key("friday")).toString();
        r.Saturday = o.value(Key("saturday")).toString();
        r.Sunday = o.value(Key("sunday")).toString();
        r.RemindMonth = JsonInt(o.value(Key("remind_month")));
        r.RemindDay = JsonInt(o.value(Key("remind_day")));
        // The result can be ignored: without a usable time TriggerTime is simply invalid.
        JsonTrigger(o.value(Key("trigger_time")), r.TriggerTime);
        r.EnterBy = o.value(Key("entered_by")).toString();
        r.ExpiryDate = JsonTime(o.value(Key("expiry_date")));
        list << r;
    }
    return list;
}

// Due elements are copied whole, so fields not read here survive. At 10:00:00.000 a trigger at
// 10:00:00.999 is due (999 ms) and one at 10:00:01.000 is not; overdue ones have a negative
// distance and are due as well. With nothing due the result is an empty string, not "[]", and
// ShowDueReminders relies on that to skip the window.
QString DueReminders(const QString &AJson, const QDateTime &ANow)
{
    QJsonArray due;
    for (const QJsonValue &v : ReadArray(AJson)) {
        QDateTime t;
        if (JsonTrigger(v.toObject().value(Key("trigger_time")), t) && ANow.msecsTo(t) < DueWindowMs)
            due.append(v);
    }
    return due.isEmpty() ? QString() : WriteArray(due);
}

// The earliest time may already be past, in which case the next tick finds it due. An invalid
// result means that no reminder has a usable trigger time.
QDateTime EarliestTrigger(const QString &AJson)
{
    QDateTime first;
    for (const QJsonValue &v : ReadArray(AJson)) {
        QDateTime t;
        if (JsonTrigger(v.toObject().value(Key("trigger_time")), t) && (!first.isValid() || t < first))
            first = t;
    }
    return first;
}

// The answers keep the order of AList. An id that is not an integer is sent as 0, and a reminder
// without a next run gets day number 0, the same value JsonTime reads back as no time.
QString ReminderAnswers(const QList<TReminderInfo> &AList)
{
    QJsonArray a;
    for (const TReminderInfo &r : AList) {
        bool ok = false;
        const int id = r.ID.trimmed().toInt(&ok);
        a.append(QJsonObject{
            {Key("id"), ok ? id : 0},
            {Key("nexttriggertime"), r.NextTriggerTime.isValid() ? DateTimeToDayNumber(r.NextTriggerTime) : 0.0}});
    }
    return WriteArray(a);
}

// ---------------------------------------------------------------------------
// The reminder window.

TKalmoraInstantRemindersForm::TKalmoraInstantRemindersForm(QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("KalmoraInstantRemindersForm"));
    setWindowTitle(QStringLiteral("Reminder"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ReminderColor);
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 10);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    lblReminder = new QLabel(this);
    QFont bold = lblReminder->font();
    bold.setBold(true);
    lblReminder->setFont(bold);
    lblCounter = new QLabel(this);
    auto *head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(lblReminder, 1);
    head->addWidget(lblCounter);
    root->addLayout(head);

    memReminder = new QPlainTextEdit(this);
    memReminder->setReadOnly(true);
    memReminder->setMinimumHeight(64);
    root->addWidget(memReminder, 1);

    gbxOptions = new QGroupBox(this);
    auto *opts = new QVBoxLayout(gbxOptions);
    rbDontRemind = new QRadioButton(QStringLiteral(" Don't tell me about this again"), gbxOptions);
    rbRemindLater = new QRadioButton(QStringLiteral(" Remind me again later"), gbxOptions);
    rbRemindIn = new QRadioButton(QStringLiteral(" Remind me again in "), gbxOptions);
    cbxMinutes = new QComboBox(gbxOptions);
    for (const char *item : MinuteItems) {
        const QString line = QString::fromLatin1(item);
        // "2 hours=120" splits into the shown text "2 hours" and the integer 120 as item data.
        // CheckedAnswer returns that data and ShowReminder searches for it, so it has to stay an
        // integer.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        cbxMinutes->addItem(line.left(eq), line.mid(eq + 1).toInt());
    }
    // The three buttons share gbxOptions as their parent, which makes them exclusive: checking one
    // clears the others, although rbRemindIn sits in a nested layout.
    rbDontRemind->setChecked(true);
    opts->addWidget(rbDontRemind);
    opts->addWidget(rbRemindLater);
    auto *in = new QHBoxLayout;
    in->addWidget(rbRemindIn);
    in->addWidget(cbxMinutes);
    in->addStretch();
    opts->addLayout(in);
    root->addWidget(gbxOptions);

    auto *nav = new QHBoxLayout;
    btnBack = new QPushButton(QStringLiteral("< Back"), this);
    btnNext = new QPushButton(QStringLiteral("Next >"), this);
    btnNext->setDefault(true);
    nav->addStretch();
    nav->addWidget(btnBack);
    nav->addWidget(btnNext);
    root->addLayout(nav);
    resize(440, 300);

    // A press on an option answers at once; the keyboard only moves the
    // check, and Next takes what is checked.
    for (QRadioButton *rb : {rbDontRemind, rbRemindLater, rbRemindIn})
        rb->installEventFilter(this);
    cbxMinutes->installEventFilter(this);
    // The activated signal comes only from a choice by the user, so setting the combo's index in
    // code does not move the check to this option.
    connect(cbxMinutes, QOverload<int>::of(&QComboBox::activated), this, [this] { rbRemindIn->setChecked(true); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
}

// Starts a fresh round and has to run before the window is shown with exec. The height at this
// moment becomes the base that ShowReminder starts from for each reminder, so a long note does not
// leave the window tall for a short one after it.
void TKalmoraInstantRemindersForm::SetReminders(const QString &Value)
{
    FReminders = Value;
    FList = ParseReminders(Value);
    FIndex = 0;
    FResultList.clear();
    FFinished = false;
    FBaseHeight = height();
    const bool many = FList.size() > 1;
    btnBack->setVisible(many);
    // A single reminder keeps "Finish": the window has no other button, and a
    // delay chosen in the combo needs one to be taken.
    btnNext->setVisible(!FList.isEmpty());
    lblCounter->setVisible(many);
    cbxMinutes->setCurrentIndex(0);
    if (!FList.isEmpty())
        ShowReminder();
}

// Needs a non-empty FList and FIndex inside it; the callers check both. It puts the reminder's
// stored answer back on the buttons, so going back shows what was chosen before.
void TKalmoraInstantRemindersForm::ShowReminder()
{
    const TReminderInfo &r = FList[FIndex];
    lblReminder->setText(r.EnterBy.isEmpty() ? QStringLiteral("  Reminder")
                                             : QStringLiteral("  Reminder (from %1)").arg(r.EnterBy));
    memReminder->setPlainText(r.Notes);
    // A long text makes the window taller, never beyond the screen (the memo
    // scrolls); a short one keeps the base height.
    const int wanted = memReminder->document()->blockCount() * 16;
    // The text is estimated at 16 pixels per paragraph; wrapped lines are not counted. With 20
    // paragraphs, options 110 high and a base of 300, the window becomes 320 + 300 - 110 = 510
    // high, before the limit of four fifths of the screen.
    int h = FBaseHeight;
    if (gbxOptions->height() < wanted)
        h = wanted + FBaseHeight - gbxOptions->height();
    if (const QScreen *s = screen())
        h = std::min(h, s->availableGeometry().height() * 4 / 5);
    if (h > 0)
        resize(width(), std::max(h, minimumSizeHint().height()));
    if (r.Answer == ReminderAnswerDone)
        rbDontRemind->setChecked(true);
    else if (r.Answer == ReminderAnswerLater)
        rbRemindLater->setChecked(true);
    else {
        rbRemindIn->setChecked(true);
        // Any other answer is a number of minutes. One that is not in the list leaves the combo at
        // its current item.
        const int i = cbxMinutes->findData(r.Answer);
        if (i >= 0)
            cbxMinutes->setCurrentIndex(i);
    }
    UpdateActions();
}

void TKalmoraInstantRemindersForm::UpdateActions()
{
    lblCounter->setText(QStringLiteral("%1 of %2").arg(FIndex + 1).arg(FList.size()));
    btnBack->setEnabled(FIndex > 0);
    btnNext->setText(FIndex < FList.size() - 1 ? QStringLiteral("Next >") : QStringLiteral("Finish"));
}

// The result is one of the two fixed answers or the minutes from the combo, for example 120 for "2
// hours"; it is -1 when the combo has no current item.
int TKalmoraInstantRemindersForm::CheckedAnswer() const
{
    if (rbRemindLater->isChecked())
        return ReminderAnswerLater;
    if (rbRemindIn->isChecked())
        return cbxMinutes->currentIndex() >= 0 ? cbxMinutes->currentData().toInt() : -1;
    return ReminderAnswerDone;
}

// Going back records nothing; an answer is stored only by Answer, on the way forward.
void TKalmoraInstantRemindersForm::btnBackClick()
{
    if (FIndex > 0) {
        --FIndex;
        ShowReminder();
    }
}

void TKalmoraInstantRemindersForm::btnNextClick()
{
    if (FList.isEmpty())
        return;
    // Moving on takes the option shown for this reminder, also when the
    // keyboard changed it.
    Answer(CheckedAnswer());
}

// Stores the answer before moving, since ShowReminder reads the stored value of the reminder it
// shows. With three reminders, answering at index 2 fails the test 2 < 2 and closes the window;
// accept then leads through done to Finish.
void TKalmoraInstantRemindersForm::Answer(int AValue)
{
    if (FList.isEmpty()) {
        accept();
        return;
    }
    FList[FIndex].Answer = AValue;
    FList[FIndex].Answered = true;
    if (FIndex < FList.size() - 1) {
        ++FIndex;
        ShowReminder();
    } else
        accept();
}

// The check is set in code because eventFilter swallows the mouse press, so the button never
// checks itself.
void TKalmoraInstantRemindersForm::actDontRemindExecute()
{
    rbDontRemind->setChecked(true);
    Answer(ReminderAnswerDone);
}

void TKalmoraInstantRemindersForm::actRemindLaterExecute()
{
    rbRemindLater->setChecked(true);
    Answer(ReminderAnswerLater);
}

// The check must come first: CheckedAnswer looks at the buttons and would otherwise return the
// option checked before.
void TKalmoraInstantRemindersForm::actRemindInExecute()
{
    rbRemindIn->setChecked(true);
    Answer(CheckedAnswer());
}

// Every way of closing ends here. A reminder the user never answered (the
// window was closed from outside, by Escape or by the idle sign-out) comes
// back later; it is never taken as "don't remind again".
void TKalmoraInstantRemindersForm::Finish()
{
    // Answers are worked out once per SetReminders, even if the window is told to close again.
    if (FFinished)
        return;
    FFinished = true;
    // One moment serves the whole list, so equal delays are counted from the same time. Now
    // replaces the system clock when it is set.
    const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
    for (TReminderInfo &r : FList) {
        // Answered decides here, not the value of Answer, because Answer holds a value even for a
        // reminder the user never reached.
        if (!r.Answered)
            r.Answer = ReminderAnswerLater;
        r.NextTriggerTime = NextReminderRun(r.RemindTime, r.Recurrence, r.Monday, r.Tuesday, r.Wednesday,
                                            r.Thursday, r.Friday, r.Saturday, r.Sunday, r.RemindMonth, r.RemindDay,
                                            r.Answer, r.ExpiryDate, now);
    }
    FResultList = FList.isEmpty() ? QString() : ReminderAnswers(FList);
}

// Both accept and reject pass through here, Escape included. The results must be ready before
// QDialog::done, since that ends exec and the scheduler then reads ResultList.
void TKalmoraInstantRemindersForm::done(int r)
{
    try {
        Finish();
    } catch (const std::exception &) {
        // A reminder whose recurrence cannot be worked out (a stored day or
        // month out of range) must not keep the window from closing; no
        // answers go back, so the reminders stay as they were.
        FResultList.clear();
    }
    QDialog::done(r);
}

void TKalmoraInstantRemindersForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centred on the main window (or the screen without one).
    QRect area;
    if (QWidget *p = parentWidget(); p && p->isVisible())
        area = p->frameGeometry();
    else if (const QScreen *s = screen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

// A thin frame without a caption: one-pixel lines in the grey-text colour.
void TKalmoraInstantRemindersForm::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    // A one-pixel outline reaches one pixel past the rectangle's width and height. In a 440 by 300
    // window the rectangle is cut to 439 by 299, so the right and bottom lines fall on the last
    // visible pixels.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// No caption: a press anywhere on the window drags it.
void TKalmoraInstantRemindersForm::mousePressEvent(QMouseEvent *e)
{
    // Keeps the distance from the window's corner to the cursor. With the window at (500, 300) and
    // a press at (510, 320) it is (10, 20); moving the cursor to (600, 400) then puts the window
    // at (590, 380).
    if (e->button() == Qt::LeftButton)
        FDragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(e);
}

void TKalmoraInstantRemindersForm::mouseMoveEvent(QMouseEvent *e)
{
    // Move events report no single button, so the held buttons are tested instead.
    if (e->buttons() & Qt::LeftButton)
        move(e->globalPosition().toPoint() - FDragOffset);
    QDialog::mouseMoveEvent(e);
}

bool TKalmoraInstantRemindersForm::eventFilter(QObject *AWatched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        // The option runs on the press and the press stays ours, so the
        // release cannot check the button again on the next reminder.
        if (AWatched == rbDontRemind) {
            actDontRemindExecute();
            return true;
        }
        if (AWatched == rbRemindLater) {
            actRemindLaterExecute();
            return true;
        }
        if (AWatched == rbRemindIn) {
            actRemindInExecute();
            return true;
        }
        // This press is passed on, so the combo still opens its list; the delay is taken only when
        // the user presses Next or the option itself.
        if (AWatched == cbxMinutes)
            rbRemindIn->setChecked(true);
    }
    return QDialog::eventFilter(AWatched, e);
}

// ---------------------------------------------------------------------------
// The scheduler.

TKalmoraInstantReminderScheduler::TKalmoraInstantReminderScheduler(QWidget *AMainForm, TKModuleManager *AModuleMgr)
    : QObject(AMainForm), FMainForm(AMainForm), FModuleMgr(AModuleMgr)
{
    setObjectName(QStringLiteral("InstantReminders"));
    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    // Each tick goes through Guarded because an exception must not escape from a slot into Qt's
    // event loop. The timer is only prepared here, not started.
    connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { Tick(); }); });
    if (AMainForm)
        AMainForm->installEventFilter(this);
}

TKalmoraInstantReminderScheduler::~TKalmoraInstantReminderScheduler()
{
    if (FForm)
        FForm->reject();
}

bool TKalmoraInstantReminderScheduler::TimerActive() const
{
    return FTimer->isActive();
}

// Returns 0 when nobody is signed in, including when the resources or the user object are missing,
// so callers can test it as a condition.
int TKalmoraInstantReminderScheduler::SignedInUserID() const
{
    TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    return user && user->ID() > 0 ? user->ID() : 0;
}

QDateTime TKalmoraInstantReminderScheduler::CurrentTime() const
{
    return Now ? Now() : QDateTime::currentDateTime();
}

// The cache holds the whole JSON text as its first string, and the server is asked only when that
// is missing or empty. An empty result therefore means there are no caches to use, while "[]"
// means there are no reminders.
QString TKalmoraInstantReminderScheduler::ReminderText()
{
    TKalmoraLocalCaches *caches = KalmoraCustomResources ? KalmoraCustomResources->Caches() : nullptr;
    if (!caches)
        return QString();
    TSOAThreadStringList *cache = caches->Reminders();
    QString text = cache->Count() > 0 ? cache->Strings(0) : QString();
    if (text.isEmpty()) {
        text = VarToStr(KalmoraCustomResources->CallFunc(QLatin1String(KalmoraServiceNames::Lookup),
                                                         QStringLiteral("InstantReminders"), {}));
        // An empty answer is kept as an empty list, so the server is not
        // asked again every second.
        if (text.trimmed().isEmpty())
            text = QStringLiteral("[]");
        cache->Clear();
        cache->Add(text);
    }
    return text;
}

// The next ReminderText then asks the server again; without this, changed trigger times would go
// unnoticed.
void TKalmoraInstantReminderScheduler::DropCache()
{
    if (TKalmoraLocalCaches *caches = KalmoraCustomResources ? KalmoraCustomResources->Caches() : nullptr)
        caches->Reminders()->Clear();
}

void TKalmoraInstantReminderScheduler::Bell()
{
    TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    if (user && user->Settings() && user->Settings()->BellOnReminders())
        QApplication::beep();
}

// The cached list is dropped first so that one left by an earlier session is not used.
// FReadyForNewReminder must be set before ScheduleNextReminder, which otherwise returns at once.
void TKalmoraInstantReminderScheduler::SignedIn()
{
    Guarded([this] {
        DropCache();
        TerminateReminderThreads();
        FReadyForNewReminder = true;
        FTimer->start();
        ScheduleNextReminder();
    });
}

void TKalmoraInstantReminderScheduler::SignedOut()
{
    // Rejecting the window only asks its exec to end. ShowDueReminders carries on after this
    // method has returned, and there starts the timer again only if a user is still signed in.
    FTimer->stop();
    TerminateReminderThreads();
    FReadyForNewReminder = true;
    // The window's answers still go back while the session lasts; after it
    // the reminders stay due on the server.
    if (FForm)
        FForm->reject();
}

// Also brings the scheduler back after Halt, as SignedIn and a change message do.
void TKalmoraInstantReminderScheduler::ResumeAfterReconnect()
{
    if (!SignedInUserID())
        return;
    Guarded([this] {
        DropCache();
        if (FReminderActived)
            return; // rescheduled when the window closes
        TerminateReminderThreads();
        FReadyForNewReminder = true;
        FTimer->start();
        ScheduleNextReminder();
    });
}

// Messages about another user are ignored. There is no guard in here because eventFilter already
// calls it through Guarded.
void TKalmoraInstantReminderScheduler::InstantRemindersChanged(int AUserID)
{
    const int user = SignedInUserID();
    if (!user || AUserID != user)
        return;
    DropCache();
    if (FReminderActived)
        return; // the window's close reloads and reschedules
    TerminateReminderThreads();
    FReadyForNewReminder = true;
    FTimer->start();
    ScheduleNextReminder();
}

// Waiting is nothing more than a time in FScheduled, so clearing it cancels the wait.
void TKalmoraInstantReminderScheduler::TerminateReminderThreads()
{
    FScheduled = QDateTime();
}

// With triggers at 09:00 and 08:30 it schedules 08:30 and clears FReadyForNewReminder, so ticks
// now wait for that time. With no usable trigger the flag stays true and each tick looks at the
// cached list again.
void TKalmoraInstantReminderScheduler::ScheduleNextReminder()
{
    if (!SignedInUserID() || !FReadyForNewReminder)
        return;
    const QString text = ReminderText();
    if (text.isEmpty())
        return;
    const QDateTime first = EarliestTrigger(text);
    FReadyForNewReminder = !first.isValid();
    FScheduled = first;
    // The same tick looks for a list while idle and tests the due time while
    // waiting.
    FTimer->start();
}

void TKalmoraInstantReminderScheduler::Tick()
{
    if (!SignedInUserID()) {
        FTimer->stop();
        return;
    }
    // The timer keeps firing inside the window's own event loop; this keeps those ticks from
    // scheduling or opening a second window.
    if (FReminderActived)
        return;
    if (FReadyForNewReminder) {
        ScheduleNextReminder();
        return;
    }
    // For a reminder at 10:00:00 a tick at 09:59:59.400 is 600 ms away and shows it. DueReminders
    // uses the same limit, so the reminder that ended the wait is also in the list shown.
    if (FScheduled.isValid() && CurrentTime().msecsTo(FScheduled) < DueWindowMs) {
        FScheduled = QDateTime();
        ShowDueReminders();
    }
}

// Shows all the reminders due at this moment in one window, not just the one that was scheduled.
// FReminderActived stays set from before the list is read until the answers are sent.
void TKalmoraInstantReminderScheduler::ShowDueReminders()
{
    if (!SignedInUserID() || FReminderActived)
        return;
    FReminderActived = true;
    try {
        const QString due = DueReminders(ReminderText(), CurrentTime());
        if (!due.isEmpty()) {
            if (FMainForm) {
                if (FMainForm->isMinimized() || !FMainForm->isVisible())
                    FMainForm->showNormal();
                FMainForm->raise();
                FMainForm->activateWindow();
            }
            Bell();
            FForm = new TKalmoraInstantRemindersForm(FMainForm);
            // The window gets the same clock, so that its next trigger times and the due test here
            // agree.
            FForm->Now = Now;
            FForm->SetReminders(due);
            // This runs a nested event loop, so a sign-out, a change message or the end of the
            // main window can happen before it returns. That is why the window and the user are
            // tested again below.
            FForm->exec();
            // The window may have gone with its parent meanwhile.
            const QString result = FForm ? FForm->ResultList() : QString();
            delete FForm.data();
            // After a sign-out while the window was open there is no session
            // to send to; the reminders stay due on the server.
            if (!result.isEmpty() && SignedInUserID()) {
                KalmoraCustomResources->CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("UpdateReminder"),
                                                 {result});
                // The cached text still has the old trigger times; keeping it would make the
                // answered reminders due again.
                DropCache();
            }
            if (FModuleMgr) {
                if (TKCustomModule *active = FModuleMgr->ActiveModule();
                    active && active->ID() == KalmoraReminderListModuleID)
                    active->Refresh();
                FModuleMgr->Restore();
            }
        }
    } catch (...) {
        // Left set, this flag would block each later tick. The exception goes on to Guarded, which
        // halts the scheduler.
        FReminderActived = false;
        throw;
    }
    // Returns to looking for a list, so the next tick schedules the earliest remaining reminder.
    // This also covers change messages that arrived while the window was open, since those only
    // dropped the cache.
    FReadyForNewReminder = true;
    FScheduled = QDateTime();
    if (SignedInUserID())
        FTimer->start();
    FReminderActived = false;
}

// With no scheduled time and the flag false, a tick would find nothing to do. The scheduler stays
// idle until a method that sets the flag again is called.
void TKalmoraInstantReminderScheduler::Halt()
{
    FTimer->stop();
    FScheduled = QDateTime();
    FReadyForNewReminder = false;
}

// The scheduler is halted before the error is reported, so a failing step is not repeated every
// second, even if the report itself lets events run. Exceptions not derived from std::exception
// halt it without a report.
void TKalmoraInstantReminderScheduler::Guarded(const std::function<void()> &AStep)
{
    try {
        AStep();
    } catch (const std::exception &e) {
        Halt();
        KalmoraHandleApplicationException(e);
    } catch (...) {
        Halt();
    }
}

bool TKalmoraInstantReminderScheduler::eventFilter(QObject *AWatched, QEvent *e)
{
    // The update message is addressed to the main window and carries the user's ID in WParam. It
    // is consumed here and does not reach the window's own handlers.
    if (AWatched == FMainForm) {
        if (auto *m = TMessageEvent::Cast(e, WM_KALMORA_INSTANTREMINDERS_UPDATE)) {
            const int user = int(m->WParam);
            Guarded([this, user] { InstantRemindersChanged(user); });
            return true;
        }
    }
    return QObject::eventFilter(AWatched, e);
}
