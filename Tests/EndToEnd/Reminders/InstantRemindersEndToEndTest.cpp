// Instant reminders against the development server in-process: a colleague
// writes reminders through the reminder functions, the server's push update
// reaches the signed-in user's scheduler (and only for his own ID), the due
// reminders come up in one window and the answers are stored.
#include "Catalogue/KalmoraServices.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraInstantReminders.h"
#include "Core/KalmoraServer.h"
#include "Messages.h"

#include "EventLoopWait.h"
#include "TransportResources.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Topic = QStringLiteral("MSG.KALMORA.CLIENT.INSTANTREMINDERS.UPDATE");
const QString Stamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// The request API over a transport client of its own; counts the list loads.
class TLinkedResources : public TLinkedTransportResources
{
public:
    using TLinkedTransportResources::TLinkedTransportResources;

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        if (F == QLatin1String("InstantReminders"))
            ++Loads;
        return TLinkedTransportResources::CallFunc(S, F, Args);
    }
    int Loads = 0;
};

// Sees the window's push messages before the scheduler takes them.
class TPushRecorder : public QObject
{
public:
    QList<qintptr> Users;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (auto *m = TMessageEvent::Cast(e, WM_KALMORA_INSTANTREMINDERS_UPDATE))
            Users << m->WParam;
        return false;
    }
};

class InstantRemindersEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TLinkedResources> Res;
    std::unique_ptr<QWidget> MainForm;
    TKalmoraInstantReminderScheduler *Scheduler = nullptr;
    TPushRecorder Recorder;
    int Office = 0, Ann = 0, Bea = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Ann = Server.AddUser(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), QStringLiteral("Ann Admin"), Office);
        Bea = Server.AddUser(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), QStringLiteral("Bea Billing"), Office);
        // Bea writes reminders for other users.
        for (int module : KalmoraTableModules(QStringLiteral("USER_REMINDERS")))
            Server.SetPrivilege(Bea, Office, module, 0x8000 | 1 | 2);
        Res = std::make_unique<TLinkedResources>(Server.Port());
        ASSERT_EQ(Res->SignIn(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), Office), Ann);
        MainForm = std::make_unique<QWidget>();
        Scheduler = new TKalmoraInstantReminderScheduler(MainForm.get());
        MainForm->installEventFilter(&Recorder); // installed last: sees the messages first
        Res->TransportClient()->SubscribeMessage(Topic, MainForm.get());
        ASSERT_TRUE(WaitFor([&] { return Res->TransportClient()->MessagingActive(); }));
        // The subscription reaches the server.
        ASSERT_TRUE(WaitFor([&] { return Server.MessagingSubscriberCount(Topic) > 0; }));
    }
    void TearDown() override
    {
        MainForm.reset();
        Res.reset();
        Server.Stop();
    }

    // A one-time reminder written by another user's client, as the reminder
    // dialog sends it.
    static void CreateReminder(TKalmoraAppTransportClient &AClient, int AUser, const QString &AText,
                               const QDateTime &ATime)
    {
        const QString n = QStringLiteral("N");
        AClient.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateUpdateReminder"),
                         {-1, -1, AUser, ATime, AText, QStringLiteral("1"), n, n, n, n, n, n, n, 0, 0, ATime, 0,
                          QDateTime::currentDateTime()});
    }
    QVariant Column(const QString &AColumn, const QString &AText)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM USER_REMINDERS WHERE NOTES = ?").arg(AColumn), {AText});
    }
};

} // namespace

TEST_F(InstantRemindersEndToEnd, PushedRemindersComeUpTogetherAndTheAnswersAreStored)
{
    Scheduler->SignedIn();
    EXPECT_EQ(Res->Loads, 1);
    EXPECT_TRUE(Scheduler->ReadyForNewReminder()); // nothing pending yet

    TKalmoraAppTransportClient bea;
    bea.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(bea.Login(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), Office, 2).isEmpty());

    // A reminder for someone else: its update names that user and changes nothing here.
    CreateReminder(bea, Bea, QStringLiteral("Bea's own"), QDateTime::currentDateTime().addSecs(-60));
    ASSERT_TRUE(WaitFor([&] { return Recorder.Users.contains(Bea); }));
    EXPECT_EQ(Res->Loads, 1);

    // Two for Ann, first an hour ahead: each update reloads her list.
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    CreateReminder(bea, Ann, QStringLiteral("Call Ann Smith back"), later);
    CreateReminder(bea, Ann, QStringLiteral("Order resistance bands"), later.addSecs(60));
    ASSERT_TRUE(WaitFor([&] { return Recorder.Users.count(Ann) == 2 && Res->Loads == 3; }));
    EXPECT_FALSE(Scheduler->ReadyForNewReminder());
    EXPECT_LE(std::abs(Scheduler->ScheduledTime().secsTo(later)), 1);

    // Both fall due; the server's own update makes the window come up.
    QString counter, next;
    bool backEnabled = true;
    auto *poll = new QTimer(MainForm.get());
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        TKalmoraInstantRemindersForm *f = Scheduler->ReminderForm();
        if (!f || !f->isVisible())
            return;
        poll->stop();
        counter = f->lblCounter->text();
        next = f->btnNext->text();
        backEnabled = f->btnBack->isEnabled();
        QTest::mouseClick(f->rbRemindLater, Qt::LeftButton);  // the first: later
        QTest::mouseClick(f->btnNext, Qt::LeftButton);        // "Finish": the second is done
    });
    poll->start(20);
    QTimer::singleShot(15000, MainForm.get(), [&] {
        if (Scheduler->ReminderForm())
            Scheduler->ReminderForm()->reject();
    });
    const QString due = QDateTime::currentDateTime().addSecs(-30).toString(Stamp);
    Server.Exec(QStringLiteral("UPDATE USER_REMINDERS SET TRIGGER_TIME = ? WHERE REMIND_TO = ?"), {due, Ann});
    Server.Publish(Topic, {Ann});
    const QDateTime answered = QDateTime::currentDateTime();
    ASSERT_TRUE(WaitFor([&] { return Column("COMPLETED", QStringLiteral("Order resistance bands")).toString() == "Y"; }));

    EXPECT_EQ(counter, QStringLiteral("1 of 2"));
    EXPECT_EQ(next, QStringLiteral("Next >"));
    EXPECT_FALSE(backEnabled);
    const QDateTime again =
        QDateTime::fromString(Column("TRIGGER_TIME", QStringLiteral("Call Ann Smith back")).toString(), Qt::ISODateWithMs);
    EXPECT_EQ(Column("COMPLETED", QStringLiteral("Call Ann Smith back")).toString(), QStringLiteral("N"));
    EXPECT_LE(std::abs(again.secsTo(answered.addSecs(15 * 60))), 15);
    EXPECT_EQ(Column("COMPLETED", QStringLiteral("Bea's own")).toString(), QStringLiteral("N")); // not Ann's to answer

    // The answers' update brings the scheduler back to the reminder still pending.
    EXPECT_TRUE(WaitFor([&] {
        return !Scheduler->ReminderActived() && Scheduler->ScheduledTime().isValid()
            && std::abs(Scheduler->ScheduledTime().secsTo(again)) <= 1;
    }));
    EXPECT_TRUE(Res->Errors.isEmpty()) << Res->Errors.join(QStringLiteral("; ")).toStdString();
}
